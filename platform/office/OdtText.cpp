/*
 * Edits an OpenDocument text package in place, working on its content and styles parts through one
 * cursor. The constructor loads both parts and puts the cursor at the body's start. goToBookmark,
 * goToHeader, goToBody and nextCell move the cursor; typeText, shadeCell and deleteRow act where
 * it stands. A table the cursor enters has its repeated rows and cells written out one by one
 * first, so that each node is one position. Shaded cell styles are cached by part, base style and
 * shade. The read-back methods serve to inspect the result, and tableTexts honours repeats without
 * expanding them.
 */
#include "platform/office/OdtText.h"

#include "platform/office/OdfPackage.h"

#include <QDir>
#include <QHash>

namespace quendal::office {

using namespace odf;

namespace {

// Row groups that may wrap table rows; collectRows descends into them so that header rows and
// grouped rows keep their place in document order.
bool isRowContainer(const xmlNode* n)
{
    return isElement(n, kTable, "table-header-rows") || isElement(n, kTable, "table-rows")
        || isElement(n, kTable, "table-row-group");
}

bool isCell(const xmlNode* n)
{
    return isElement(n, kTable, "table-cell") || isElement(n, kTable, "covered-table-cell");
}

// Depth-first, so the list follows document order. It never descends into a row, so the rows of a
// table nested in a cell are left out.
void collectRows(xmlNode* parent, QList<xmlNode*>& rows)
{
    for (xmlNode* n = parent->children; n; n = n->next) {
        if (isRowContainer(n))
            collectRows(n, rows);
        else if (isElement(n, kTable, "table-row"))
            rows.append(n);
    }
}

QList<xmlNode*> rowsOf(xmlNode* table)
{
    QList<xmlNode*> rows;
    collectRows(table, rows);
    return rows;
}

// Only direct children, covered cells included, so an index counts the positions that a merge
// hides too.
QList<xmlNode*> cellsOf(const xmlNode* row)
{
    QList<xmlNode*> cells;
    for (xmlNode* n = row->children; n; n = n->next)
        if (isCell(n))
            cells.append(n);
    return cells;
}

// Rows and cells stored once for several are written out one by one, so
// that the cursor can go through them.
void expandRepeats(xmlNode* table)
{
    // Both lists are taken before any copy is added, so copies are not processed again. A row is
    // copied after its cells are expanded, so each copy already holds single cells.
    for (xmlNode* row : rowsOf(table)) {
        for (xmlNode* cell : cellsOf(row)) {
            const int n = attr(cell, kTable, "number-columns-repeated").toInt();
            // The attribute goes before copying so that no copy carries it. A missing attribute
            // reads as 0 and adds nothing; "3" leaves the cell plus two copies after it.
            removeAttr(cell, kTable, "number-columns-repeated");
            for (int i = 1; i < n; ++i)
                xmlAddNextSibling(cell, xmlDocCopyNode(cell, cell->doc, 1));
        }
        const int n = attr(row, kTable, "number-rows-repeated").toInt();
        removeAttr(row, kTable, "number-rows-repeated");
        for (int i = 1; i < n; ++i)
            xmlAddNextSibling(row, xmlDocCopyNode(row, row->doc, 1));
    }
}

// Elements that hold the bookmarks a template may name: the body's and the
// page headers' content.
void findAll(xmlNode* parent, const char* ns, const char* local, const QString& name, QList<xmlNode*>& out)
{
    // Depth-first over elements, inside matches too, so the list follows document order; a null
    // parent yields nothing.
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(n, ns, local) && attr(n, kText, "name") == name)
            out.append(n);
        findAll(n, ns, local, name, out);
    }
}

// The first match in document order, or nullptr when there is none.
xmlNode* firstNamed(xmlNode* root, const char* local, const QString& name)
{
    QList<xmlNode*> found;
    findAll(root, kText, local, name, found);
    return found.isEmpty() ? nullptr : found.first();
}

// Tables nested in cells are collected too, after the table that holds them; a null parent yields
// nothing.
void collectTables(xmlNode* parent, QList<xmlNode*>& out)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(n, kTable, "table"))
            out.append(n);
        collectTables(n, out);
    }
}

} // namespace

struct OdtText::Impl {
    explicit Impl(const QString& path) : package(path, kTextMime) {}

    struct Cursor {
        xmlNode* cell = nullptr;      // the table cell, when in a table
        xmlNode* paragraph = nullptr; // where text goes
        xmlNode* after = nullptr;     // text goes after it (nullptr: first)
        bool atEnd = false;           // text goes at the paragraph's end
        xmlNode* selectionEnd = nullptr; // a bookmark's end: its text is replaced
    };

    Package package;
    xmlDoc* content = nullptr;
    xmlDoc* styles = nullptr;
    xmlNode* body = nullptr;
    Cursor cursor;
    // A cached name is reused, so shading many cells of one base style in one way makes a single
    // style.
    QHash<QString, QString> shades; // (document, style, grey) -> style made
    // Passed on to unusedStyleName on each call, so that the numbering carries over from one style
    // to the next.
    int styleCounter = 0;

    // Raises DocumentError naming the path when content.xml has no office:text body, as with a
    // spreadsheet package.
    void load()
    {
        content = package.part(QStringLiteral("content.xml"));
        styles = package.part(QStringLiteral("styles.xml"));
        body = child(child(xmlDocGetRootElement(content), kOffice, "body"), kOffice, "text");
        if (!body)
            throw DocumentError(QStringLiteral("le fichier %1 n'est pas un texte").arg(QDir::toNativeSeparators(package.path())));
    }

    // Null when the styles part is absent; every caller skips a null root.
    xmlNode* masterStyles() const
    {
        return styles ? child(xmlDocGetRootElement(styles), kOffice, "master-styles") : nullptr;
    }

    // The bookmark's node (a point, or the start of a range): the body's
    // first, then the page headers'.
    xmlNode* bookmark(const QString& name) const
    {
        for (xmlNode* root : {body, masterStyles()}) {
            if (!root)
                continue;
            if (xmlNode* n = firstNamed(root, "bookmark", name))
                return n;
            if (xmlNode* n = firstNamed(root, "bookmark-start", name))
                return n;
        }
        return nullptr;
    }

    // Only the following siblings are searched, so an end in another paragraph is not found and
    // nullptr comes back, as it does for a point.
    static xmlNode* rangeEnd(xmlNode* start)
    {
        if (!isElement(start, kText, "bookmark-start"))
            return nullptr;
        const QString name = attr(start, kText, "name");
        for (xmlNode* n = start->next; n; n = n->next)
            if (isElement(n, kText, "bookmark-end") && attr(n, kText, "name") == name)
                return n;
        return nullptr;
    }

    // The caller must pass a later sibling as `to`: the loop stops only at it or at the end of the
    // siblings.
    static void removeBetween(xmlNode* from, xmlNode* to)
    {
        while (from->next && from->next != to)
            removeNode(from->next);
    }

    // A cell without a paragraph or heading as a direct child gets an empty text:p, so the cursor
    // always has somewhere to write.
    static xmlNode* firstParagraph(xmlNode* cell)
    {
        for (xmlNode* n = cell->children; n; n = n->next)
            if (isElement(n, kText, "p") || isElement(n, kText, "h"))
                return n;
        xmlNode* p = newElement(cell->doc, kText, "text", "p");
        xmlAddChild(cell, p);
        return p;
    }

    // atEnd makes typed text follow whatever the cell already holds.
    void enterCell(xmlNode* cell)
    {
        cursor = Cursor{};
        cursor.cell = cell;
        cursor.paragraph = firstParagraph(cell);
        cursor.atEnd = true;
    }

    // Only direct children are scanned; whichever comes first wins, a table that has a cell or a
    // paragraph. When neither is found the cursor stays empty and typeText raises.
    void enterStart(xmlNode* container)
    {
        cursor = Cursor{};
        for (xmlNode* n = container ? container->children : nullptr; n; n = n->next) {
            if (isElement(n, kTable, "table")) {
                expandRepeats(n);
                const QList<xmlNode*> rows = rowsOf(n);
                if (!rows.isEmpty() && !cellsOf(rows.first()).isEmpty()) {
                    enterCell(cellsOf(rows.first()).first());
                    return;
                }
            }
            if (isElement(n, kText, "p") || isElement(n, kText, "h")) {
                cursor.paragraph = n;
                return;
            }
        }
    }

    // Raises when the cursor is not in a cell; nextCell and deleteRow rely on this before they
    // look up rows.
    xmlNode* table() const
    {
        if (!cursor.cell)
            throw DocumentError(QStringLiteral("le curseur n'est pas dans un tableau"));
        return ancestor(cursor.cell, kTable, "table");
    }

    // The row after the table's last, made like it: its formats, its cells
    // with one empty paragraph each, no bookmark.
    static xmlNode* appendRowLikeLast(xmlNode* table)
    {
        const QList<xmlNode*> rows = rowsOf(table);
        xmlNode* last = rows.last();
        // A deep copy keeps the row's style and its cells' count, styles and spans. The copy is
        // added as the last row's sibling, so inside the same row group.
        xmlNode* row = xmlDocCopyNode(last, last->doc, 1);
        for (xmlNode* cell : cellsOf(row)) {
            // Value and formula attributes go so that the empty cell does not show the old value
            // or type.
            for (const char* a : {"value-type", "value", "date-value", "time-value", "boolean-value", "string-value", "currency"})
                removeAttr(cell, kOffice, a);
            removeAttr(cell, kTable, "formula");
            xmlNode* kept = nullptr;
            // The first paragraph or heading is kept but emptied; every other child of the cell is
            // removed.
            for (xmlNode* n : elementChildren(cell)) {
                if (!kept && (isElement(n, kText, "p") || isElement(n, kText, "h"))) {
                    kept = n;
                    for (xmlNode* c = n->children; c;) {
                        xmlNode* next = c->next;
                        removeNode(c);
                        c = next;
                    }
                } else {
                    removeNode(n);
                }
            }
            // Covered cells stay empty; an open cell left without a paragraph gets one.
            if (!kept && isElement(cell, kTable, "table-cell"))
                xmlAddChild(cell, newElement(cell->doc, kText, "text", "p"));
        }
        xmlAddNextSibling(last, row);
        return row;
    }

    // Covered cells are skipped; a start past the end gives nullptr.
    static xmlNode* firstOpenCell(xmlNode* row, int from = 0)
    {
        const QList<xmlNode*> cells = cellsOf(row);
        for (int i = from; i < cells.size(); ++i)
            if (isElement(cells[i], kTable, "table-cell"))
                return cells[i];
        return nullptr;
    }

    // --- shading ----------------------------------------------------------------
    QString shadedStyle(xmlDoc* doc, const QString& base, bool grey)
    {
        // The base is the cell's current style, so shading a cell shaded before builds on the
        // style made then.
        const QString key = QStringLiteral("%1|%2|%3").arg(doc == content ? 'c' : 's').arg(base).arg(grey);
        if (const auto it = shades.constFind(key); it != shades.constEnd())
            return *it;
        // An automatic style of the base is copied with all its properties. Otherwise a new
        // table-cell style inherits from the base, or from nothing when the base is empty.
        xmlNode* own = findStyle(doc, "automatic-styles", base);
        xmlNode* style = nullptr;
        if (own) {
            style = xmlDocCopyNode(own, doc, 1);
        } else {
            style = newElement(doc, kStyle, "style", "style");
            setAttr(style, kStyle, "style", "family", QStringLiteral("table-cell"));
            if (!base.isEmpty())
                setAttr(style, kStyle, "style", "parent-style-name", base);
        }
        // The name is checked against both parts, so that it is unique wherever the style ends up.
        const QString name = unusedStyleName({content, styles}, QStringLiteral("QuendalCe"), styleCounter);
        setAttr(style, kStyle, "style", "name", name);
        xmlNode* properties = child(style, kStyle, "table-cell-properties");
        if (!properties)
            properties = xmlAddChild(style, newElement(doc, kStyle, "style", "table-cell-properties"));
        setAttr(properties, kFo, "fo", "background-color", grey ? QStringLiteral("#e6e6e6") : QStringLiteral("transparent"));
        // Any background image goes so that the colour just set shows.
        for (xmlNode* image : children(properties, kStyle, "background-image"))
            removeNode(image);
        // Added to the automatic styles of the part holding the cell, since a part uses only its
        // own automatic styles: content.xml for the body, styles.xml for page headers.
        xmlAddChild(automaticStyles(doc), style);
        shades.insert(key, name);
        return name;
    }

    // Looks in the part's automatic styles, then the common styles, and climbs parent styles until
    // one sets a colour. An automatic style with no colour whose parent sets "transparent" gives
    // "transparent"; when none sets one the result is empty.
    QString backgroundOf(xmlDoc* doc, const QString& name) const
    {
        const xmlNode* style = findStyle(doc, "automatic-styles", name);
        if (!style)
            style = findStyle(styles, "styles", name);
        const xmlNode* properties = child(style, kStyle, "table-cell-properties");
        if (properties && hasAttr(properties, kFo, "background-color"))
            return attr(properties, kFo, "background-color");
        const QString parent = style ? attr(style, kStyle, "parent-style-name") : QString();
        return parent.isEmpty() || parent == name ? QString() : backgroundOf(doc, parent);
    }

    // The body's tables come before the headers'; the first with the name wins.
    xmlNode* namedTable(const QString& name) const
    {
        QList<xmlNode*> tables;
        collectTables(body, tables);
        collectTables(masterStyles(), tables);
        for (xmlNode* t : tables)
            if (attr(t, kTable, "name") == name)
                return t;
        return nullptr;
    }
};

OdtText::OdtText(const QString& path) : d(std::make_unique<Impl>(path))
{
    d->load();
    d->enterStart(d->body);
}

OdtText::~OdtText() = default;

QString OdtText::subject() const
{
    return d->package.subject();
}

bool OdtText::hasBookmark(const QString& name) const
{
    return d->bookmark(name) != nullptr;
}

// The cursor is not moved; only a cursor placed after a replaced point is kept pointing at a live
// node.
void OdtText::setBookmarkText(const QString& name, const QString& text)
{
    xmlNode* mark = d->bookmark(name);
    if (!mark)
        throw DocumentError(QStringLiteral("le signet « %1 » n'existe pas").arg(name));
    xmlNode* start = mark;
    xmlNode* end = nullptr;
    if (isElement(mark, kText, "bookmark")) {
        // A point gets the text as its range, so that it can be written
        // again or cleared.
        xmlDoc* doc = mark->doc;
        // The point becomes a start and an end side by side, so the text lands between them.
        start = newElement(doc, kText, "text", "bookmark-start");
        setAttr(start, kText, "text", "name", name);
        end = newElement(doc, kText, "text", "bookmark-end");
        setAttr(end, kText, "text", "name", name);
        xmlAddPrevSibling(mark, start);
        xmlAddNextSibling(start, end);
        if (d->cursor.after == mark)
            d->cursor.after = start;
        removeNode(mark);
    } else {
        end = Impl::rangeEnd(start);
        if (!end)
            throw DocumentError(QStringLiteral("le signet « %1 » s'étend sur plusieurs paragraphes").arg(name));
        // For a range, the old text between start and end goes first.
        Impl::removeBetween(start, end);
    }
    xmlNode* paragraph = start->parent;
    insertInlineText(paragraph, start, text);
}

// Returns false and leaves the cursor where it was when no bookmark has the name.
bool OdtText::goToBookmark(const QString& name)
{
    xmlNode* mark = d->bookmark(name);
    if (!mark)
        return false;
    if (xmlNode* table = ancestor(mark, kTable, "table"))
        expandRepeats(table);
    Impl::Cursor c;
    c.cell = ancestor(mark, kTable, "table-cell");
    c.paragraph = mark->parent;
    c.after = mark;
    // For a range, the first typeText replaces its contents; for a point this is nullptr and text
    // goes after the mark.
    c.selectionEnd = Impl::rangeEnd(mark);
    d->cursor = c;
    return true;
}

// Only style:header is looked at. The first master page whose header has an element wins, and the
// cursor goes to that header's first table cell or paragraph.
void OdtText::goToHeader()
{
    for (xmlNode* page : children(d->masterStyles(), kStyle, "master-page")) {
        if (xmlNode* header = child(page, kStyle, "header"); header && !elementChildren(header).isEmpty()) {
            d->enterStart(header);
            return;
        }
    }
    throw DocumentError(QStringLiteral("le document n'a pas d'en-tête de page"));
}

void OdtText::goToBody()
{
    d->enterStart(d->body);
}

void OdtText::typeText(const QString& text)
{
    // Empty text changes nothing, so a pending selection stays as it is.
    if (text.isEmpty())
        return;
    Impl::Cursor& c = d->cursor;
    if (!c.paragraph) {
        if (!c.cell)
            throw DocumentError(QStringLiteral("le curseur n'est dans aucun paragraphe"));
        c.paragraph = Impl::firstParagraph(c.cell);
        c.atEnd = true;
    }
    // The selection is replaced only once; from then on the cursor stands after the new text, so
    // further calls add to it.
    if (c.selectionEnd) {
        Impl::removeBetween(c.after, c.selectionEnd);
        c.after = insertInlineText(c.paragraph, c.after, text);
        c.selectionEnd = nullptr;
        return;
    }
    // With atEnd, text goes after the paragraph's current last child. Keeping the returned node
    // makes "a" then "b" read "ab".
    xmlNode* after = c.atEnd ? c.paragraph->last : c.after;
    c.after = insertInlineText(c.paragraph, after, text);
    c.atEnd = false;
}

// Raises when the cursor is not in a cell. cell->doc picks the part whose automatic styles receive
// the shaded style.
void OdtText::shadeCell(bool grey)
{
    xmlNode* cell = d->cursor.cell;
    if (!cell)
        throw DocumentError(QStringLiteral("le curseur n'est pas dans un tableau"));
    const QString style = d->shadedStyle(cell->doc, attr(cell, kTable, "style-name"), grey);
    setAttr(cell, kTable, "table", "style-name", style);
}

// Goes to the next open cell of the row, then to the first open cell of the following rows. From
// the last cell of the last row, a row made like the last is appended and the cursor enters its
// first open cell.
void OdtText::nextCell()
{
    xmlNode* table = d->table();
    xmlNode* row = ancestor(d->cursor.cell, kTable, "table-row");
    const QList<xmlNode*> rows = rowsOf(table);
    qsizetype r = rows.indexOf(row);
    xmlNode* next = Impl::firstOpenCell(row, int(cellsOf(row).indexOf(d->cursor.cell)) + 1);
    while (!next && ++r < rows.size())
        next = Impl::firstOpenCell(rows[r]);
    if (!next)
        next = Impl::firstOpenCell(Impl::appendRowLikeLast(table));
    if (!next)
        throw DocumentError(QStringLiteral("la dernière ligne du tableau n'a aucune cellule"));
    d->enterCell(next);
}

// The cursor goes to the same column of the next row, or of the row before when the last row is
// deleted. With three rows and the cursor in column 4 of the third, it lands in rows[1], column 3
// when that row has three cells.
void OdtText::deleteRow()
{
    xmlNode* table = d->table();
    xmlNode* row = ancestor(d->cursor.cell, kTable, "table-row");
    const QList<xmlNode*> rows = rowsOf(table);
    const qsizetype r = rows.indexOf(row);
    const qsizetype column = cellsOf(row).indexOf(d->cursor.cell);
    // A lone row takes its table with it. The cursor goes to the next paragraph or heading after
    // the table, or else to the start of the table's parent.
    if (rows.size() <= 1) {
        // The table goes with its last row; the cursor to what follows it.
        xmlNode* parent = table->parent;
        xmlNode* following = table->next;
        removeNode(table);
        d->cursor = Impl::Cursor{};
        for (xmlNode* n = following; n; n = n->next) {
            if (isElement(n, kText, "p") || isElement(n, kText, "h")) {
                d->cursor.paragraph = n;
                return;
            }
        }
        d->enterStart(parent);
        return;
    }
    xmlNode* target = rows[r + 1 < rows.size() ? r + 1 : r - 1];
    xmlNode* container = row->parent;
    removeNode(row);
    // A row group left without any element is removed too.
    if (container != table && !child(container, kTable, "table-row") && elementChildren(container).isEmpty())
        removeNode(container);
    const QList<xmlNode*> cells = cellsOf(target);
    xmlNode* cell = cells.isEmpty() ? nullptr : cells[qMin(column, cells.size() - 1)];
    // A covered cell in that column gives way to the row's first open cell.
    if (cell && !isElement(cell, kTable, "table-cell"))
        cell = Impl::firstOpenCell(target);
    if (cell)
        d->enterCell(cell);
}

void OdtText::save(const QString& path)
{
    d->package.save(path);
}

// Only a range whose end shares its start's parent gives text; a point or a missing name gives an
// empty string.
QString OdtText::bookmarkText(const QString& name) const
{
    xmlNode* start = d->bookmark(name);
    xmlNode* end = Impl::rangeEnd(start);
    QString out;
    for (xmlNode* n = start && end ? start->next : nullptr; n && n != end; n = n->next) {
        if (n->type == XML_TEXT_NODE) {
            out += toQString(n->content);
        } else {
            // The node's text as a paragraph's child reads.
            xmlNode* holder = xmlNewDocNode(n->doc, nullptr, BAD_CAST "holder", nullptr);
            xmlAddChild(holder, xmlDocCopyNode(n, n->doc, 1));
            out += inlineText(holder);
            xmlFreeNode(holder);
        }
    }
    return out;
}

// The body's tables come before the headers', nested ones included, in document order.
QStringList OdtText::tableNames() const
{
    QList<xmlNode*> tables;
    collectTables(d->body, tables);
    collectTables(d->masterStyles(), tables);
    QStringList names;
    for (xmlNode* t : tables)
        names.append(attr(t, kTable, "name"));
    return names;
}

// A cell stored for three columns gives three entries; a row stored for two gives two equal lists.
// An unknown table gives an empty list.
QList<QStringList> OdtText::tableTexts(const QString& table) const
{
    QList<QStringList> out;
    xmlNode* t = d->namedTable(table);
    if (!t)
        return out;
    for (xmlNode* row : rowsOf(t)) {
        QStringList cells;
        for (xmlNode* cell : cellsOf(row)) {
            const int repeat = qMax(1, attr(cell, kTable, "number-columns-repeated").toInt());
            for (int i = 0; i < repeat; ++i)
                cells.append(paragraphsText(cell));
        }
        const int repeat = qMax(1, attr(row, kTable, "number-rows-repeated").toInt());
        for (int i = 0; i < repeat; ++i)
            out.append(cells);
    }
    return out;
}

// Positions start at 1 and count the nodes as stored, covered cells included; a repeated cell that
// was never expanded counts once. A position out of range gives an empty string.
QString OdtText::cellBackground(const QString& table, int row, int column) const
{
    xmlNode* t = d->namedTable(table);
    if (!t)
        return QString();
    const QList<xmlNode*> rows = rowsOf(t);
    if (row < 1 || row > rows.size())
        return QString();
    const QList<xmlNode*> cells = cellsOf(rows[row - 1]);
    if (column < 1 || column > cells.size())
        return QString();
    return d->backgroundOf(t->doc, attr(cells[column - 1], kTable, "style-name"));
}

// Only the body's direct paragraphs and headings; text in tables, lists or sections is not read.
QStringList OdtText::paragraphs() const
{
    QStringList out;
    for (xmlNode* n = d->body->children; n; n = n->next)
        if (isElement(n, kText, "p") || isElement(n, kText, "h"))
            out.append(inlineText(n));
    return out;
}

} // namespace quendal::office
