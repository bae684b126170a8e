/*
 * Reads and edits an OpenDocument spreadsheet held in an odf::Package, working on content.xml,
 * styles.xml and settings.xml with libxml2. The format stores rows, columns and cells once for a
 * run of equal positions, with a repeat attribute. So every lookup first turns the elements into
 * Runs (element, first position, count) and finds the run of a position by binary search. Every
 * write first splits that run so that only the one position changes. Impl caches each sheet's row
 * runs and marks them stale whenever rowForWrite may reshape the rows; cell and column runs are
 * rebuilt on each call. The constructor loads content.xml and its sheets, and save resets the view
 * settings before the package writes the archive.
 */
#include "platform/office/OdsSpreadsheet.h"

#include "platform/office/OdfPackage.h"

#include <QDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <vector>

namespace quendal::office {

using namespace odf;

namespace {

// The largest row and column numbers accepted, both by checkCell and by the address parser.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// Letters of a column numbered from 1 ("A", "Z", "AA"...).
QString letters(int column)
{
    // Bijective base 26: 28 gives (27 % 26) = 1, "B", then n = 27 / 26 = 1 gives "A", so "AB"; 26
    // gives "Z" alone; 0 or less gives an empty string.
    QString out;
    for (int n = column; n > 0; n = (n - 1) / 26)
        out.prepend(QChar(QLatin1Char('A').unicode() + (n - 1) % 26));
    return out;
}

// The shortest text that reads back as the same double.
QString numberText(double value)
{
    char buffer[64];
    // Without a format argument std::to_chars writes the shortest form that parses back to the
    // same double, so 0.1 gives "0.1" rather than a long expansion; 64 bytes hold any double.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// The repeat count of an element: a missing, unparsable, zero or negative value gives 1, so every
// run covers at least one position.
int repeatOf(const xmlNode* node, const char* attribute)
{
    const QString text = attr(node, kTable, attribute);
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 1 ? n : 1;
}

void setRepeat(xmlNode* node, const char* attribute, int count)
{
    // A count of 1 is written by removing the attribute, whose absence already means one.
    if (count > 1)
        setAttr(node, kTable, "table", attribute, QString::number(count));
    else
        removeAttr(node, kTable, attribute);
}

// A run of rows, columns or cells stored once for `count` positions from
// `first`.
struct Run {
    // The stored element; for a cell it may also be a covered cell.
    xmlNode* node;
    // The position numbered from 1 that the element starts at; the runs of one list are in
    // strictly increasing order of `first`.
    int first;
    int count;
};

// Rows may sit inside these grouping elements, and collect descends into them so that the
// numbering runs on through them.
bool isRowContainer(const xmlNode* n)
{
    return isElement(n, kTable, "table-header-rows") || isElement(n, kTable, "table-rows")
        || isElement(n, kTable, "table-row-group");
}

// The column counterpart of isRowContainer.
bool isColumnContainer(const xmlNode* n)
{
    return isElement(n, kTable, "table-header-columns") || isElement(n, kTable, "table-columns")
        || isElement(n, kTable, "table-column-group");
}

bool isCell(const xmlNode* n)
{
    // Covered cells, the ones hidden under a spanned cell, take column positions too, so they
    // count like ordinary cells.
    return isElement(n, kTable, "table-cell") || isElement(n, kTable, "covered-table-cell");
}

// Walks the children in document order, descends into containers and numbers each element from
// `next`. Because `next` is passed by reference, the numbering carries on across nested groups,
// e.g. a group holding rows 1-3 followed by a row repeated twice gives runs at 1, 2, 3 and 4
// (count 2).
void collect(const xmlNode* parent, bool (*container)(const xmlNode*), const char* local, const char* repeat,
             std::vector<Run>& out, int& next)
{
    for (xmlNode* n = parent->children; n; n = n->next) {
        if (container(n)) {
            collect(n, container, local, repeat, out, next);
        } else if (isElement(n, kTable, local)) {
            const int count = repeatOf(n, repeat);
            out.push_back({n, next, count});
            next += count;
        }
    }
}

// Only the row's direct children are cells, so no recursion is needed here; numbering starts at
// column 1.
std::vector<Run> cellRuns(const xmlNode* row)
{
    std::vector<Run> runs;
    int next = 1;
    for (xmlNode* n = row->children; n; n = n->next) {
        if (isCell(n)) {
            const int count = repeatOf(n, "number-columns-repeated");
            runs.push_back({n, next, count});
            next += count;
        }
    }
    return runs;
}

const Run* findRun(const std::vector<Run>& runs, int position)
{
    // upper_bound gives the first run starting after `position`, so the run before it is the only
    // one that can hold it.
    const auto it = std::upper_bound(runs.begin(), runs.end(), position,
                                     [](int p, const Run& r) { return p < r.first; });
    if (it == runs.begin())
        return nullptr;
    const Run& r = *std::prev(it);
    // With runs at 1 (count 3) and 4 (count 2), position 5 falls in the second run (5 < 6), while
    // position 7 gives nullptr since 7 is not below 6.
    return position < r.first + r.count ? &r : nullptr;
}

// Splits a run so that `position` has an element of its own; returns it.
xmlNode* isolate(const Run& run, int position, const char* repeat)
{
    // For a run covering 3..7 and position 5, before = 2 and after = 2: a deep copy repeated twice
    // goes before it and another after, and the element itself keeps position 5 alone, with its
    // content and style.
    const int before = position - run.first;
    const int after = run.first + run.count - 1 - position;
    if (before > 0) {
        // A deep copy keeps the cell's value, paragraphs and style for the split-off positions.
        xmlNode* copy = xmlDocCopyNode(run.node, run.node->doc, 1);
        setRepeat(copy, repeat, before);
        xmlAddPrevSibling(run.node, copy);
    }
    if (after > 0) {
        xmlNode* copy = xmlDocCopyNode(run.node, run.node->doc, 1);
        setRepeat(copy, repeat, after);
        xmlAddNextSibling(run.node, copy);
    }
    setRepeat(run.node, repeat, 1);
    return run.node;
}

// The child of `top` that holds `node` (or `node` itself).
xmlNode* topChild(xmlNode* top, xmlNode* node)
{
    // Climbs to the table's direct child, so a new row goes after a whole row group rather than
    // into it; a node outside `top` climbs to its topmost ancestor.
    while (node->parent && node->parent != top)
        node = node->parent;
    return node;
}

// The element of `position` alone among the runs: split out of the run
// that holds it, or added past the last one (after `after`, or by `first`
// when there is none), one element made for the positions in between.
// `make` makes an element standing for `count` positions.
xmlNode* isolateOrAppend(const std::vector<Run>& runs, int position, const char* repeat,
                         const std::function<xmlNode*(int count)>& make, xmlNode* after,
                         const std::function<void(xmlNode*)>& first)
{
    // The run list is not updated here; callers recompute it after any change.
    if (const Run* r = findRun(runs, position))
        return r->count == 1 ? r->node : isolate(*r, position, repeat);
    // The last position stored, 0 when there are none.
    const int stored = runs.empty() ? 0 : runs.back().first + runs.back().count - 1;
    // The target goes in first; the filler for the gap is then put just before it, so it lands
    // between the last run and the target. With 3 positions stored and position 6 asked, one
    // element repeated twice stands for 4 and 5.
    xmlNode* target = make(1);
    if (after)
        xmlAddNextSibling(after, target);
    else
        first(target);
    if (position - stored > 1)
        xmlAddPrevSibling(target, make(position - stored - 1));
    return target;
}

} // namespace

QString quotedSheetName(const QString& name)
{
    // A name of letters, digits and underscores that does not start with a digit is used bare;
    // anything else is quoted with inner quotes doubled, so "Q1 report" gives "'Q1 report'" and
    // "it's" gives "'it''s'".
    const bool plain = !name.isEmpty() && !name[0].isDigit()
        && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); });
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

namespace {

// One end of an address: "[$]sheet.[$]COL[$]ROW", the sheet optional.
std::optional<CellAddress> parseOne(QStringView text)
{
    CellAddress a;
    int i = 0;
    // A '$' may mark the sheet part as absolute; it is skipped and not recorded.
    if (i < text.size() && text[i] == QLatin1Char('$'))
        ++i;
    QStringView cell = text.mid(i);
    // A quoted sheet name ends at a single quote, with a doubled quote standing for one quote, and
    // must be followed by a dot; an unclosed quote fails.
    if (i < text.size() && text[i] == QLatin1Char('\'')) {
        QString name;
        int j = i + 1;
        for (;; ++j) {
            if (j >= text.size())
                return std::nullopt;
            if (text[j] == QLatin1Char('\'')) {
                if (j + 1 < text.size() && text[j + 1] == QLatin1Char('\'')) {
                    name += QLatin1Char('\'');
                    ++j;
                    continue;
                }
                break;
            }
            name += text[j];
        }
        if (j + 1 >= text.size() || text[j + 1] != QLatin1Char('.'))
            return std::nullopt;
        a.sheet = name;
        cell = text.mid(j + 2);
    } else {
        // An unquoted sheet name runs to the last dot; ".C4" gives an empty sheet, which is
        // handled as no sheet.
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            a.sheet = text.mid(i, dot - i).toString();
            cell = text.mid(dot + 1);
        }
    }
    int k = 0;
    if (k < cell.size() && cell[k] == QLatin1Char('$'))
        ++k;
    int column = 0;
    const int lettersStart = k;
    // Letters are read without regard to case, in base 26: "AB" gives 1 × 26 + 2 = 28. Stopping as
    // soon as the value passes kMaxColumns also keeps it from overflowing on a long run of
    // letters.
    while (k < cell.size() && cell[k].toUpper() >= QLatin1Char('A') && cell[k].toUpper() <= QLatin1Char('Z')) {
        column = column * 26 + (cell[k].toUpper().unicode() - 'A' + 1);
        if (column > kMaxColumns)
            return std::nullopt;
        ++k;
    }
    // Letters are required; a bare row number such as "12" fails.
    if (k == lettersStart)
        return std::nullopt;
    if (k < cell.size() && cell[k] == QLatin1Char('$'))
        ++k;
    bool ok = false;
    const int row = cell.mid(k).toInt(&ok);
    // The rest must be a whole number from 1 to kMaxRows with nothing after it; a leading '+' is
    // refused explicitly, and zero or negative rows fail the range check.
    if (!ok || row < 1 || row > kMaxRows || cell.mid(k).startsWith(QLatin1Char('+')))
        return std::nullopt;
    a.row = row;
    a.column = column;
    return a;
}

} // namespace

std::optional<CellAddress> parseCellAddress(const QString& text)
{
    // Accepts one cell, or a range whose two ends are the same cell; anything else gives nullopt.
    const QString t = text.trimmed();
    // The colon of a range lies outside any quoted sheet name.
    int colon = -1;
    bool quoted = false;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == QLatin1Char('\''))
            quoted = !quoted;
        else if (t[i] == QLatin1Char(':') && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return parseOne(t);
    const auto first = parseOne(QStringView(t).left(colon));
    auto second = parseOne(QStringView(t).mid(colon + 1));
    if (!first || !second)
        return std::nullopt;
    // A second end without a sheet takes the first end's sheet, so "Sheet1.B2:.B2" compares equal
    // and is accepted.
    if (second->sheet.isEmpty())
        second->sheet = first->sheet;
    if (!(*first == *second))
        return std::nullopt; // a range of several cells
    return first;
}

// The editing state behind OdsSpreadsheet: the package, the parsed content part and the sheets in
// document order.
struct OdsSpreadsheet::Impl {
    explicit Impl(const QString& path) : package(path, kSpreadsheetMime) {}

    // One table:table. `rows` caches its row runs and is valid only while `rowsValid` is set.
    struct Sheet {
        xmlNode* table;
        QString name;
        std::vector<Run> rows;
        bool rowsValid = false;
    };

    Package package;
    // Owned by `package`; it is set by load before any other member uses it.
    xmlDoc* content = nullptr;
    xmlNode* spreadsheet = nullptr;
    std::vector<Sheet> sheets;
    // Passed by reference to unusedStyleName on each call, so the next style name carries on from
    // the last number used.
    int styleCounter = 0;

    void load()
    {
        // The part must hold office:body/office:spreadsheet, and at least one table, or the file
        // is refused.
        content = package.part(QStringLiteral("content.xml"));
        xmlNode* body = child(xmlDocGetRootElement(content), kOffice, "body");
        spreadsheet = child(body, kOffice, "spreadsheet");
        if (!spreadsheet)
            throw DocumentError(QStringLiteral("le fichier %1 n'est pas un classeur").arg(QDir::toNativeSeparators(package.path())));
        // The sheets are recorded in document order, and that order gives the indexes from 1 used
        // by the public methods.
        for (xmlNode* t : children(spreadsheet, kTable, "table"))
            sheets.push_back({t, attr(t, kTable, "name"), {}, false});
        if (sheets.empty())
            throw DocumentError(QStringLiteral("le classeur %1 n'a aucune feuille").arg(QDir::toNativeSeparators(package.path())));
    }

    // Indexes run from 1; anything outside 1..sheetCount raises DocumentError.
    Sheet& sheet(int index)
    {
        if (index < 1 || index > int(sheets.size()))
            throw DocumentError(QStringLiteral("la feuille n° %1 n'existe pas").arg(index));
        return sheets[size_t(index - 1)];
    }
    const Sheet& sheet(int index) const { return const_cast<Impl*>(this)->sheet(index); }

    static void checkCell(const Sheet& s, int row, int column)
    {
        // Only the bounds are checked; a cell beyond the rows or cells stored is valid, and
        // writing it creates it.
        if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
            throw DocumentError(QStringLiteral("la cellule ligne %1, colonne %2 est hors de la feuille « %3 »")
                                    .arg(row)
                                    .arg(column)
                                    .arg(s.name));
    }

    const std::vector<Run>& rows(Sheet& s)
    {
        // Rebuilt lazily after rowForWrite has marked the cache stale.
        if (!s.rowsValid) {
            s.rows.clear();
            int next = 1;
            collect(s.table, isRowContainer, "table-row", "number-rows-repeated", s.rows, next);
            s.rowsValid = true;
        }
        return s.rows;
    }

    // The element holding row `row` (stored for several rows or not);
    // nullptr beyond the rows stored.
    xmlNode* rowNode(const Sheet& s, int row) const
    {
        // Filling the cache changes the sheet, hence the const_casts in this read-only accessor.
        Sheet& m = const_cast<Sheet&>(s);
        const Run* r = findRun(const_cast<Impl*>(this)->rows(m), row);
        return r ? r->node : nullptr;
    }

    static xmlNode* cellNode(const xmlNode* row, int column)
    {
        if (!row)
            return nullptr;
        // Cell runs are not cached; each lookup rebuilds them from the row.
        const std::vector<Run> runs = cellRuns(row);
        const Run* r = findRun(runs, column);
        return r ? r->node : nullptr;
    }

    // Where new rows (or columns) go when the table has none: before its
    // named expressions and after everything else.
    static void appendToTable(xmlNode* table, xmlNode* node, bool column)
    {
        // Rows stop before table:named-expressions. Columns also stop before the first row or row
        // container, so they stay ahead of the rows; when neither is found the node goes last.
        for (xmlNode* n = table->children; n; n = n->next) {
            const bool later = isElement(n, kTable, "named-expressions")
                || (column && (isElement(n, kTable, "table-row") || isRowContainer(n)));
            if (later) {
                xmlAddPrevSibling(n, node);
                return;
            }
        }
        xmlAddChild(table, node);
    }

    xmlNode* newRow(int repeat)
    {
        xmlNode* row = newElement(content, kTable, "table", "table-row");
        setRepeat(row, "number-rows-repeated", repeat);
        // Each new row, filler rows included, is given one empty cell.
        xmlAddChild(row, newElement(content, kTable, "table", "table-cell"));
        return row;
    }

    // The element of row `row` alone, split out of the row stored for
    // several, or added after the last row stored.
    xmlNode* rowForWrite(Sheet& s, int row)
    {
        const std::vector<Run>& runs = rows(s);
        // Fast path: a row already stored alone needs no split and leaves the cache valid.
        if (const Run* r = findRun(runs, row); r && r->count == 1)
            return r->node;
        // The runs are copied and the cache marked stale before the tree changes, since a split or
        // an appended row shifts the stored runs; the next rows() call rebuilds them from the
        // tree.
        const std::vector<Run> copy = runs;
        s.rowsValid = false;
        return isolateOrAppend(
            copy, row, "number-rows-repeated", [this](int count) { return newRow(count); },
            copy.empty() ? nullptr : topChild(s.table, copy.back().node),
            [&](xmlNode* target) { appendToTable(s.table, target, false); });
    }

    xmlNode* newCell(int count)
    {
        xmlNode* cell = newElement(content, kTable, "table", "table-cell");
        setRepeat(cell, "number-columns-repeated", count);
        return cell;
    }

    // The element of cell `column` of the row alone.
    xmlNode* cellForWrite(xmlNode* row, int column)
    {
        // New cells are appended at the end of the row, after its last stored cell.
        const std::vector<Run> runs = cellRuns(row);
        return isolateOrAppend(
            runs, column, "number-columns-repeated", [this](int count) { return newCell(count); },
            runs.empty() ? nullptr : runs.back().node, [row](xmlNode* target) { xmlAddChild(row, target); });
    }

    // The elements covering exactly the cells [first, first + count - 1] of
    // the row, split at both ends only.
    std::vector<xmlNode*> cellsForRange(xmlNode* row, int first, int count)
    {
        {
            // The row reaches the range's end.
            const std::vector<Run> runs = cellRuns(row);
            // When the row stops short of the range's end, the last cell of the range is made,
            // with filler for the gap, so that both boundaries fall inside stored runs.
            const int stored = runs.empty() ? 0 : runs.back().first + runs.back().count - 1;
            if (stored < first + count - 1)
                cellForWrite(row, first + count - 1);
        }
        // Splitting at `first` and at one past the end isolates the range. For a row holding one
        // cell repeated for 1..10 and the range 3..6, the cut at 3 leaves a copy for 1..2 and the
        // element for 3..10; the cut at 7 leaves a copy for 3..6 and the element for 7..10. Runs
        // are recomputed at each boundary because the first cut changed them.
        for (int boundary : {first, first + count}) {
            const std::vector<Run> runs = cellRuns(row);
            const Run* r = findRun(runs, boundary);
            if (r && r->first < boundary) {
                // [r.first, boundary - 1] and [boundary, end]
                xmlNode* copy = xmlDocCopyNode(r->node, r->node->doc, 1);
                setRepeat(copy, "number-columns-repeated", boundary - r->first);
                xmlAddPrevSibling(r->node, copy);
                setRepeat(r->node, "number-columns-repeated", r->first + r->count - boundary);
            }
        }
        std::vector<xmlNode*> out;
        // Only the runs lying wholly inside the range are returned; in the example above that is
        // the copy for 3..6.
        for (const Run& r : cellRuns(row))
            if (r.first >= first && r.first + r.count <= first + count)
                out.push_back(r.node);
        return out;
    }

    bool declares(const char* ns) const
    {
        // The namespace counts as declared when it is declared on the root element of content.xml.
        return xmlSearchNsByHref(content, xmlDocGetRootElement(content), BAD_CAST ns) != nullptr;
    }

    void clearValue(xmlNode* cell)
    {
        // Every value attribute and the formula are removed, together with paragraph, heading and
        // list content; the style, spans and any other children of the cell stay.
        for (const char* a : {"value-type", "value", "date-value", "time-value", "boolean-value", "string-value", "currency"})
            removeAttr(cell, kOffice, a);
        removeAttr(cell, kCalcExt, "value-type");
        removeAttr(cell, kTable, "formula");
        for (xmlNode* n : elementChildren(cell))
            if (isElement(n, kText, "p") || isElement(n, kText, "h") || isElement(n, kText, "list"))
                removeNode(n);
    }

    void setValueType(xmlNode* cell, const QString& type)
    {
        setAttr(cell, kOffice, "office", "value-type", type);
        // The calcext copy of the type is written only when the document already declares that
        // namespace, so no new namespace declaration is added to the root.
        if (declares(kCalcExt))
            setAttr(cell, kCalcExt, "calcext", "value-type", type);
    }

    // --- columns -------------------------------------------------------------
    std::vector<Run> columns(const Sheet& s) const
    {
        // Column runs are rebuilt on every call, unlike the cached row runs.
        std::vector<Run> runs;
        int next = 1;
        collect(s.table, isColumnContainer, "table-column", "number-columns-repeated", runs, next);
        return runs;
    }

    xmlNode* columnForWrite(Sheet& s, int column)
    {
        const std::vector<Run> runs = columns(s);
        const auto make = [this](int count) {
            xmlNode* c = newElement(content, kTable, "table", "table-column");
            setRepeat(c, "number-columns-repeated", count);
            return c;
        };
        return isolateOrAppend(runs, column, "number-columns-repeated", make,
                               runs.empty() ? nullptr : topChild(s.table, runs.back().node),
                               [&](xmlNode* target) { appendToTable(s.table, target, true); });
    }

    // --- styles ---------------------------------------------------------------
    QString newStyleName()
    {
        // The name is checked against the styles of both parts, so it is unused in content.xml and
        // in styles.xml alike.
        return unusedStyleName({content, package.part(QStringLiteral("styles.xml"))}, QStringLiteral("QuendalTa"), styleCounter);
    }

    xmlNode* tableStyle(const Sheet& s) const
    {
        // The automatic styles of content.xml are searched first, then the common styles of
        // styles.xml; nullptr when the name is in neither.
        const QString name = attr(s.table, kTable, "style-name");
        if (xmlNode* st = findStyle(content, "automatic-styles", name, "table"))
            return st;
        return findStyle(const_cast<Impl*>(this)->package.part(QStringLiteral("styles.xml")), "styles", name, "table");
    }

    // --- view ------------------------------------------------------------------
    static xmlNode* configChild(xmlNode* parent, const char* local, const QString& name)
    {
        // The first child element of that kind whose config:name matches exactly.
        for (xmlNode* n : children(parent, kConfig, local))
            if (attr(n, kConfig, "name") == name)
                return n;
        return nullptr;
    }

    xmlNode* configItem(xmlNode* parent, const QString& name, const QString& type, bool create)
    {
        // With `create` false this only looks the item up; `type` is used only for an item it
        // creates.
        if (xmlNode* n = configChild(parent, "config-item", name))
            return n;
        if (!create)
            return nullptr;
        xmlDoc* doc = parent->doc;
        xmlNode* n = newElement(doc, kConfig, "config", "config-item");
        setAttr(n, kConfig, "config", "name", name);
        setAttr(n, kConfig, "config", "type", type);
        xmlAddChild(parent, n);
        return n;
    }

    static void setItemText(xmlNode* item, const QString& text)
    {
        // Clearing the content first makes the item hold this text alone.
        xmlNodeSetContent(item, nullptr);
        xmlAddChild(item, xmlNewDocText(item->doc, BAD_CAST text.toUtf8().constData()));
    }

    xmlNode* viewEntry(bool create)
    {
        static const QByteArray empty =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
            " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\" office:version=\"1.3\">"
            "<office:settings/></office:document-settings>";
        // With `create`, a file without settings.xml gets one from this minimal document; without
        // it, a missing part gives nullptr.
        xmlDoc* settings = create ? package.partOrNew(QStringLiteral("settings.xml"), empty)
                                  : package.part(QStringLiteral("settings.xml"));
        if (!settings)
            return nullptr;
        xmlNode* root = xmlDocGetRootElement(settings);
        xmlNode* all = child(root, kOffice, "settings");
        if (!all) {
            if (!create)
                return nullptr;
            all = xmlAddChild(root, newElement(settings, kOffice, "office", "settings"));
        }
        // Each level of office:settings / "ooo:view-settings" / "Views" is found by name, or made
        // when `create` is set; otherwise the first missing level ends the search with nullptr.
        const auto named = [&](xmlNode* parent, const char* local, const QString& name) -> xmlNode* {
            if (xmlNode* n = configChild(parent, local, name))
                return n;
            if (!create)
                return nullptr;
            xmlNode* n = newElement(settings, kConfig, "config", local);
            setAttr(n, kConfig, "config", "name", name);
            return xmlAddChild(parent, n);
        };
        xmlNode* set = named(all, "config-item-set", QStringLiteral("ooo:view-settings"));
        xmlNode* views = set ? named(set, "config-item-map-indexed", QStringLiteral("Views")) : nullptr;
        if (!views)
            return nullptr;
        // Only the first view entry is used; a new one is given the ViewId "view1".
        xmlNode* entry = child(views, kConfig, "config-item-map-entry");
        if (!entry && create) {
            entry = xmlAddChild(views, newElement(settings, kConfig, "config", "config-item-map-entry"));
            setItemText(configItem(entry, QStringLiteral("ViewId"), QStringLiteral("string"), true),
                        QStringLiteral("view1"));
        }
        return entry;
    }

    // The file opens on the top-left cell of its first visible sheet.
    void showFirstCell()
    {
        QString first;
        // ActiveTable is set to the name of the first sheet that is not hidden; it is left empty
        // when every sheet is hidden.
        for (int i = 1; i <= int(sheets.size()); ++i) {
            if (!isHidden(i)) {
                first = sheets[size_t(i - 1)].name;
                break;
            }
        }
        xmlNode* entry = viewEntry(true);
        setItemText(configItem(entry, QStringLiteral("ActiveTable"), QStringLiteral("string"), true), first);
        xmlNode* tables = configChild(entry, "config-item-map-named", QStringLiteral("Tables"));
        // For each sheet's view entry, the cursor and the scroll positions are set to 0, and only
        // where these items already exist; none are created.
        for (xmlNode* t : children(tables, kConfig, "config-item-map-entry")) {
            const auto splitMode = [&](const QString& name) {
                const xmlNode* item = configItem(t, name, {}, false);
                return item ? contentOf(item).trimmed() : QString();
            };
            const bool hSplit = !splitMode(QStringLiteral("HorizontalSplitMode")).isEmpty()
                && splitMode(QStringLiteral("HorizontalSplitMode")) != QLatin1String("0");
            const bool vSplit = !splitMode(QStringLiteral("VerticalSplitMode")).isEmpty()
                && splitMode(QStringLiteral("VerticalSplitMode")) != QLatin1String("0");
            QStringList zero = {QStringLiteral("CursorPositionX"), QStringLiteral("CursorPositionY"),
                                QStringLiteral("PositionLeft"), QStringLiteral("PositionTop")};
            // PositionRight and PositionBottom are reset only where that axis's split mode is
            // missing or "0".
            if (!hSplit)
                zero << QStringLiteral("PositionRight");
            if (!vSplit)
                zero << QStringLiteral("PositionBottom");
            for (const QString& name : zero)
                if (xmlNode* item = configItem(t, name, {}, false))
                    setItemText(item, QStringLiteral("0"));
        }
    }

    bool isHidden(int index) const
    {
        const xmlNode* style = tableStyle(sheet(index));
        const xmlNode* properties = child(style, kStyle, "table-properties");
        // A sheet counts as hidden only when its table style's table-properties carry
        // table:display="false".
        return properties && attr(properties, kTable, "display") == QLatin1String("false");
    }

    // The named cell on the sheet: a name of the sheet first, then one of
    // the workbook.
    std::optional<CellAddress> named(int index, const QString& cellName) const
    {
        const Sheet& s = sheet(index);
        // Names defined on the sheet are searched before the workbook's. The first name that
        // matches, compared without regard to case, decides the result, even when its address
        // fails to parse.
        for (const xmlNode* scope : {static_cast<const xmlNode*>(s.table), static_cast<const xmlNode*>(spreadsheet)}) {
            for (xmlNode* n : children(child(scope, kTable, "named-expressions"), kTable, "named-range")) {
                if (attr(n, kTable, "name").compare(cellName, Qt::CaseInsensitive) != 0)
                    continue;
                auto a = parseCellAddress(attr(n, kTable, "cell-range-address"));
                if (!a)
                    return std::nullopt;
                // A range without a sheet takes its sheet from base-cell-address. A name pointing
                // at another sheet gives nullopt, so a name is only found on its own sheet.
                if (a->sheet.isEmpty()) {
                    const auto base = parseCellAddress(attr(n, kTable, "base-cell-address"));
                    a->sheet = base ? base->sheet : QString();
                }
                if (!a->sheet.isEmpty() && a->sheet != s.name)
                    return std::nullopt;
                return a;
            }
        }
        return std::nullopt;
    }
};

OdsSpreadsheet::OdsSpreadsheet(const QString& path) : d(std::make_unique<Impl>(path))
{
    // load throws on a file that is not a spreadsheet, so the object is never built for one.
    d->load();
}

OdsSpreadsheet::~OdsSpreadsheet() = default;

QString OdsSpreadsheet::subject() const
{
    return d->package.subject();
}

int OdsSpreadsheet::sheetCount() const
{
    return int(d->sheets.size());
}

int OdsSpreadsheet::sheetIndex(const QString& name) const
{
    // Names are compared exactly, case included, and the first match wins.
    for (size_t i = 0; i < d->sheets.size(); ++i)
        if (d->sheets[i].name == name)
            return int(i) + 1;
    throw DocumentError(QStringLiteral("la feuille « %1 » n'existe pas").arg(name));
}

QString OdsSpreadsheet::sheetName(int sheet) const
{
    return d->sheet(sheet).name;
}

int OdsSpreadsheet::namedRow(int sheet, const QString& cellName) const
{
    // -1 when the sheet has no usable name of that kind.
    const auto a = d->named(sheet, cellName);
    return a ? a->row : -1;
}

int OdsSpreadsheet::namedColumn(int sheet, const QString& cellName) const
{
    const auto a = d->named(sheet, cellName);
    return a ? a->column : -1;
}

void OdsSpreadsheet::writeText(int sheet, int row, int column, const QString& value)
{
    Impl::Sheet& s = d->sheet(sheet);
    Impl::checkCell(s, row, column);
    xmlNode* cell = d->cellForWrite(d->rowForWrite(s, row), column);
    d->clearValue(cell);
    // An empty value leaves the cell without a type and without paragraphs, i.e. empty.
    if (value.isEmpty())
        return;
    d->setValueType(cell, QStringLiteral("string"));
    QString text = value;
    // CRLF is replaced before lone CRs, so that one line break does not become two. "a\r\nb" then
    // gives the two paragraphs "a" and "b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        xmlNode* p = newElement(d->content, kText, "text", "p");
        xmlAddChild(cell, p);
        insertInlineText(p, nullptr, line);
    }
}

void OdsSpreadsheet::writeNumber(int sheet, int row, int column, double value)
{
    Impl::Sheet& s = d->sheet(sheet);
    Impl::checkCell(s, row, column);
    // NaN and infinities are refused; the error names the cell in letters, so column 3 and row 7
    // read "C7".
    if (!std::isfinite(value))
        throw DocumentError(QStringLiteral("valeur non numérique refusée dans la cellule %1%2 de la feuille « %3 »")
                                .arg(letters(column))
                                .arg(row)
                                .arg(s.name));
    xmlNode* cell = d->cellForWrite(d->rowForWrite(s, row), column);
    d->clearValue(cell);
    d->setValueType(cell, QStringLiteral("float"));
    setAttr(cell, kOffice, "office", "value", numberText(value));
}

void OdsSpreadsheet::hideColumn(int sheet, int column)
{
    Impl::Sheet& s = d->sheet(sheet);
    // Row 1 is passed only so that checkCell tests the column bound.
    Impl::checkCell(s, 1, column);
    setAttr(d->columnForWrite(s, column), kTable, "table", "visibility", QStringLiteral("collapse"));
}

void OdsSpreadsheet::hideSheet(int sheet)
{
    Impl::Sheet& s = d->sheet(sheet);
    // Hiding a hidden sheet does nothing, and the last visible sheet cannot be hidden.
    if (d->isHidden(sheet))
        return;
    int visible = 0;
    for (int i = 1; i <= sheetCount(); ++i)
        visible += d->isHidden(i) ? 0 : 1;
    if (visible <= 1)
        throw DocumentError(QStringLiteral("la feuille « %1 » est la dernière visible : elle ne peut pas être masquée").arg(s.name));
    xmlNode* current = d->tableStyle(s);
    xmlNode* style = nullptr;
    // An automatic style of content.xml is copied rather than edited, so that other sheets sharing
    // it keep their look. A style from styles.xml, or no style at all, gives a new automatic style
    // that inherits from the common one when there is one.
    if (current && current->doc == d->content) {
        style = xmlDocCopyNode(current, d->content, 1);
    } else {
        style = newElement(d->content, kStyle, "style", "style");
        setAttr(style, kStyle, "style", "family", QStringLiteral("table"));
        if (current)
            setAttr(style, kStyle, "style", "parent-style-name", attr(current, kStyle, "name"));
    }
    // The style always gets a fresh name, so the copy never collides with the original.
    setAttr(style, kStyle, "style", "name", d->newStyleName());
    xmlNode* properties = child(style, kStyle, "table-properties");
    if (!properties)
        properties = xmlAddChild(style, newElement(d->content, kStyle, "style", "table-properties"));
    setAttr(properties, kTable, "table", "display", QStringLiteral("false"));
    xmlAddChild(automaticStyles(d->content), style);
    setAttr(s.table, kTable, "table", "style-name", attr(style, kStyle, "name"));
}

void OdsSpreadsheet::setPrintArea(int sheet, int endColumn, int endRow)
{
    Impl::Sheet& s = d->sheet(sheet);
    Impl::checkCell(s, endRow, endColumn);
    const QString name = quotedSheetName(s.name);
    // Sheet 'Q1 report' with endColumn 3 and endRow 20 gives "'Q1 report'.A1:'Q1 report'.C20"; any
    // former print ranges are replaced.
    setAttr(s.table, kTable, "table", "print-ranges",
            QStringLiteral("%1.A1:%1.%2%3").arg(name, letters(endColumn)).arg(endRow));
}

void OdsSpreadsheet::copyRow(int sheet, int from, int to, RowCopy what)
{
    Impl::Sheet& s = d->sheet(sheet);
    Impl::checkCell(s, from, 1);
    Impl::checkCell(s, to, 1);
    if (from == to)
        return;
    // The target first: isolating it may split the row stored with the
    // source, whose element is then looked up again.
    xmlNode* target = d->rowForWrite(s, to);
    const xmlNode* source = d->rowNode(s, from);
    // The row style is copied, or removed when the source has none or lies beyond the stored rows;
    // in the latter case nothing else is copied.
    const QString rowStyle = source ? attr(source, kTable, "style-name") : QString();
    if (rowStyle.isEmpty())
        removeAttr(target, kTable, "style-name");
    else
        setAttr(target, kTable, "table", "style-name", rowStyle);
    if (!source)
        return;
    // RowCopy::All replaces every target cell with a deep copy of the source cells: values,
    // formulas, spans and styles.
    if (what == RowCopy::All) {
        for (xmlNode* n : elementChildren(target))
            if (isCell(n))
                removeNode(n);
        for (xmlNode* n = source->children; n; n = n->next)
            if (isCell(n))
                xmlAddChild(target, xmlDocCopyNode(n, d->content, 1));
        return;
    }
    // Otherwise only cell styles are copied, run by run over the same column range of the target,
    // which cellsForRange extends and splits; the target's values stay.
    for (const Run& r : cellRuns(source)) {
        const QString style = attr(r.node, kTable, "style-name");
        for (xmlNode* cell : d->cellsForRange(target, r.first, r.count)) {
            if (style.isEmpty())
                removeAttr(cell, kTable, "style-name");
            else
                setAttr(cell, kTable, "table", "style-name", style);
        }
    }
}

void OdsSpreadsheet::setHeader(const QString& left, const QString& right)
{
    xmlDoc* styles = d->package.part(QStringLiteral("styles.xml"));
    if (!styles)
        throw DocumentError(QStringLiteral("le classeur n'a pas de styles de page"));
    xmlNode* master = child(xmlDocGetRootElement(styles), kOffice, "master-styles");
    // Each master page gets the same left and right header text.
    for (xmlNode* page : children(master, kStyle, "master-page")) {
        xmlNode* header = child(page, kStyle, "header");
        if (!header) {
            header = newElement(styles, kStyle, "style", "header");
            xmlNode* before = nullptr;
            for (xmlNode* n : elementChildren(page)) {
                // A new header goes before the first child that is neither office:forms nor
                // style:style, or last when there is no such child.
                if (!isElement(n, kOffice, "forms") && !isElement(n, kStyle, "style")) {
                    before = n;
                    break;
                }
            }
            if (before)
                xmlAddPrevSibling(before, header);
            else
                xmlAddChild(page, header);
        }
        // Paragraphs straight in the header are its centre part.
        const QList<xmlNode*> loose = children(header, kText, "p");
        // Paragraphs directly in the header are kept by moving them into a new centre region. When
        // a centre region already exists they are dropped by the loop below instead.
        if (!loose.isEmpty() && !child(header, kStyle, "region-center")) {
            xmlNode* centre = newElement(styles, kStyle, "style", "region-center");
            xmlAddPrevSibling(loose.first(), centre);
            for (xmlNode* p : loose) {
                xmlUnlinkNode(p);
                xmlAddChild(centre, p);
            }
        }
        for (xmlNode* p : children(header, kText, "p"))
            removeNode(p);
        // Each region's former content is replaced by one paragraph holding `text`; a missing left
        // region is put first in the header and a missing right region last.
        const auto region = [&](const char* local, bool first, const QString& text) {
            xmlNode* r = child(header, kStyle, local);
            if (!r) {
                r = newElement(styles, kStyle, "style", local);
                if (first && header->children)
                    xmlAddPrevSibling(header->children, r);
                else
                    xmlAddChild(header, r);
            }
            for (xmlNode* n : elementChildren(r))
                removeNode(n);
            xmlNodeSetContent(r, nullptr);
            xmlNode* p = xmlAddChild(r, newElement(styles, kText, "text", "p"));
            insertInlineText(p, nullptr, text);
        };
        region("region-left", true, left);
        region("region-right", false, right);
    }
}

void OdsSpreadsheet::save(const QString& path)
{
    // Every saved file opens on the top-left cell of its first visible sheet, whatever view it was
    // saved with.
    d->showFirstCell();
    d->package.save(path);
}

QVariant OdsSpreadsheet::value(int sheet, int row, int column) const
{
    // A row or cell beyond those stored gives a null QVariant.
    const xmlNode* cell = Impl::cellNode(d->rowNode(d->sheet(sheet), row), column);
    if (!cell)
        return {};
    const QString type = attr(cell, kOffice, "value-type");
    // Number, percentage and currency cells give a double, a date gives the text of date-value and
    // a boolean gives a bool. Every other cell gives the text of its paragraphs, so a string cell
    // with no text gives an empty string, not null.
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency"))
        return attr(cell, kOffice, "value").toDouble();
    if (type == QLatin1String("date"))
        return attr(cell, kOffice, "date-value");
    if (type == QLatin1String("boolean"))
        return attr(cell, kOffice, "boolean-value") == QLatin1String("true");
    const QString text = paragraphsText(cell);
    if (type.isEmpty() && text.isEmpty())
        return {};
    return text;
}

QString OdsSpreadsheet::cellStyle(int sheet, int row, int column) const
{
    const xmlNode* cell = Impl::cellNode(d->rowNode(d->sheet(sheet), row), column);
    return cell ? attr(cell, kTable, "style-name") : QString();
}

QString OdsSpreadsheet::rowStyle(int sheet, int row) const
{
    const xmlNode* r = d->rowNode(d->sheet(sheet), row);
    return r ? attr(r, kTable, "style-name") : QString();
}

std::pair<int, int> OdsSpreadsheet::span(int sheet, int row, int column) const
{
    const xmlNode* cell = Impl::cellNode(d->rowNode(d->sheet(sheet), row), column);
    if (!cell)
        return {1, 1};
    // A missing or non-numeric span attribute reads as 0 and comes back as 1.
    return {qMax(1, attr(cell, kTable, "number-columns-spanned").toInt()),
            qMax(1, attr(cell, kTable, "number-rows-spanned").toInt())};
}

bool OdsSpreadsheet::isColumnHidden(int sheet, int column) const
{
    const std::vector<Run> runs = d->columns(d->sheet(sheet));
    const Run* r = findRun(runs, column);
    // Only the "collapse" visibility counts as hidden here.
    return r && attr(r->node, kTable, "visibility") == QLatin1String("collapse");
}

bool OdsSpreadsheet::isSheetHidden(int sheet) const
{
    return d->isHidden(sheet);
}

QString OdsSpreadsheet::printArea(int sheet) const
{
    const QString ranges = attr(d->sheet(sheet).table, kTable, "print-ranges").trimmed();
    if (ranges.isEmpty())
        return QString();
    // The first range of the list (ranges are separated by blanks outside
    // quoted sheet names); its end may leave the sheet out (".C4").
    int colon = -1;
    int end = int(ranges.size());
    bool quoted = false;
    // The scan ignores quoted text, notes the first colon and stops at the first blank, which ends
    // the first range of the list.
    for (int i = 0; i < ranges.size(); ++i) {
        if (ranges[i] == QLatin1Char('\''))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (ranges[i] == QLatin1Char(':') && colon < 0)
            colon = i;
        else if (ranges[i] == QLatin1Char(' ')) {
            end = i;
            break;
        }
    }
    // "'Q1 report'.A1:'Q1 report'.C20 Other.A1:B2" gives "A1:C20": only the first range is kept,
    // and its sheet names are dropped.
    const QString range = ranges.left(end);
    if (colon >= end)
        colon = -1;
    const auto first = parseCellAddress(colon < 0 ? range : range.left(colon));
    const auto last = colon < 0 ? first : parseCellAddress(range.mid(colon + 1));
    // When either end fails to parse, the attribute is returned as it is written.
    if (!first || !last)
        return ranges;
    return QStringLiteral("%1%2:%3%4").arg(letters(first->column)).arg(first->row).arg(letters(last->column)).arg(last->row);
}

QList<std::pair<QString, QString>> OdsSpreadsheet::headers() const
{
    QList<std::pair<QString, QString>> out;
    xmlDoc* styles = d->package.part(QStringLiteral("styles.xml"));
    if (!styles)
        return out;
    const xmlNode* master = child(xmlDocGetRootElement(styles), kOffice, "master-styles");
    // One pair of left and right region text per master page, in document order.
    for (const xmlNode* page : children(master, kStyle, "master-page")) {
        const xmlNode* header = child(page, kStyle, "header");
        out.append({paragraphsText(child(header, kStyle, "region-left")),
                    paragraphsText(child(header, kStyle, "region-right"))});
    }
    return out;
}

QString OdsSpreadsheet::activeSheet() const
{
    // Only reads: neither settings.xml nor the view entry is created here, and an empty string
    // comes back when any of them is missing.
    xmlNode* entry = d->viewEntry(false);
    const xmlNode* item = entry ? d->configItem(entry, QStringLiteral("ActiveTable"), {}, false) : nullptr;
    return item ? contentOf(item).trimmed() : QString();
}

} // namespace quendal::office
