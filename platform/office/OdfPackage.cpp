/*
 * Opens an OpenDocument zip package and keeps the bytes of every entry that is not a directory in
 * memory. XML parts are parsed with libxml2 only when first asked for, then cached in m_parts, and
 * the package owns the cached trees. save() writes the mimetype entry first and uncompressed,
 * serialises each parsed part again from its tree so edits are kept, and copies every other entry
 * as read. The free helpers find and edit libxml2 nodes by namespace URI and local name, and
 * convert between ODF inline markup (text:s, text:tab, text:line-break) and plain strings. Every
 * failure is raised as a DocumentError carrying French text.
 */
#include "platform/office/OdfPackage.h"

#include "platform/zip/Zip.h"

#include <QDir>
#include <QSet>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace quendal::office::odf {

namespace {

// Path separators are shown in the platform's native form inside the French text.
QString damaged(const QString& path, const QString& reason)
{
    return QStringLiteral("le fichier %1 est endommagé (%2)").arg(QDir::toNativeSeparators(path), reason);
}

// The first error libxml2 reports while it parses, instead of its printing
// on the standard error output.
class ErrorCapture {
public:
    // Registers this object as libxml2's structured error handler for as long as it lives, and the
    // destructor clears the handler again; copying is deleted because `this` is the context handed
    // to libxml2.
    ErrorCapture() { xmlSetStructuredErrorFunc(this, &ErrorCapture::handle); }
    ~ErrorCapture() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    const QString& first() const { return m_first; }

private:
    // Keeps only the first error; later ones are dropped. libxml2 messages end in a newline, hence
    // trimmed(), which gives for instance "ligne 3 : ...".
    static void handle(void* self, xmlErrorPtr error)
    {
        auto* capture = static_cast<ErrorCapture*>(self);
        if (capture->m_first.isEmpty() && error && error->message)
            capture->m_first = QStringLiteral("ligne %1 : %2")
                                   .arg(error->line)
                                   .arg(QString::fromUtf8(error->message).trimmed());
    }
    QString m_first;
};

} // namespace

// A null libxml2 string becomes a null QString.
QString toQString(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// xmlNodeGetContent returns a newly allocated concatenation of the node's text; it is copied, then
// freed.
QString contentOf(const xmlNode* node)
{
    xmlChar* text = node ? xmlNodeGetContent(node) : nullptr;
    const QString out = toQString(text);
    xmlFree(text);
    return out;
}

// Parses with XML_PARSE_NONET only, then applies three checks, each with its own French text:
// unparsable bytes (with the first libxml2 error, or "XML mal formé" when none was captured), any
// document type declaration, and a document without a root element.
XmlDocPtr parseXml(const QByteArray& bytes, const QString& name)
{
    ErrorCapture errors;
    // No entity substitution (XML_PARSE_NOENT is not given), no external
    // subset loaded, no network.
    XmlDocPtr doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    if (!doc)
        throw DocumentError(QStringLiteral("%1 illisible (%2)")
                                .arg(name, errors.first().isEmpty() ? QStringLiteral("XML mal formé") : errors.first()));
    // Any internal or external subset is refused, even though entities are not substituted.
    if (doc->intSubset || doc->extSubset)
        throw DocumentError(QStringLiteral("%1 contient une déclaration de type de document, refusée").arg(name));
    if (!xmlDocGetRootElement(doc.get()))
        throw DocumentError(QStringLiteral("%1 est vide").arg(name));
    return doc;
}

// libxml2 allocates the dump buffer; its bytes are copied into a QByteArray before it is freed.
QByteArray serialiseXml(xmlDoc* doc)
{
    xmlChar* memory = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &memory, &size, "UTF-8");
    if (!memory)
        throw DocumentError(QStringLiteral("écriture XML impossible"));
    QByteArray bytes(reinterpret_cast<const char*>(memory), size);
    xmlFree(memory);
    return bytes;
}

// Reads every entry into m_entries and refuses the package on an entry that zip::refusedEntry
// rejects or one larger than kMaxPartBytes. It then checks the mimetype entry and parses
// content.xml, styles.xml and meta.xml at once, so a damaged part shows when the package is opened
// rather than while it is being filled.
Package::Package(const QString& path, const char* mimetype) : m_path(path), m_mimetype(mimetype)
{
    try {
        zip::ZipReader archive(path);
        // Iterates by index because ZipReader::read takes the entry's index.
        for (int i = 0; i < archive.entries().size(); ++i) {
            const zip::Entry& e = archive.entries()[i];
            if (const auto refused = zip::refusedEntry(e))
                throw DocumentError(damaged(path, QStringLiteral("entrée « %1 » refusée : %2").arg(e.name, *refused)));
            if (e.isDirectory)
                continue;
            // The size is checked before read(), so an oversized entry is refused without being
            // read.
            if (e.size > kMaxPartBytes)
                throw DocumentError(damaged(path, QStringLiteral("entrée « %1 » trop grande").arg(e.name)));
            m_entries.append({e.name, archive.read(i)});
        }
    } catch (const zip::ZipError& e) {
        throw DocumentError(damaged(path, e.message()));
    }
    const auto mime = std::find_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& e) { return e.name == QLatin1String("mimetype"); });
    // The content is compared after trimming, so a trailing newline is accepted; a missing
    // mimetype entry gives the same refusal. The expected kind is chosen by comparing m_mimetype
    // with kSpreadsheetMime.
    if (mime == m_entries.end() || mime->bytes.trimmed() != m_mimetype)
        throw DocumentError(QStringLiteral("le fichier %1 n'est pas un document %2")
                                .arg(QDir::toNativeSeparators(path),
                                     m_mimetype == kSpreadsheetMime ? QStringLiteral("OpenDocument classeur (.ods)")
                                                                    : QStringLiteral("OpenDocument texte (.odt)")));
    // The parts every filling reads are checked at once.
    for (const char* name : {"content.xml", "styles.xml", "meta.xml"})
        part(QString::fromLatin1(name));
    // content.xml must exist while styles.xml and meta.xml may be missing; this call is served
    // from the cache filled just above.
    if (!part(QStringLiteral("content.xml")))
        throw DocumentError(damaged(path, QStringLiteral("content.xml absent")));
}

// Returns the cached tree when there is one; otherwise the first entry with that name is parsed
// and cached. A parse error is raised again as a damaged file naming the package path, and nothing
// is cached, so a later call throws again. An absent part gives nullptr.
xmlDoc* Package::part(const QString& name)
{
    if (const auto it = m_parts.find(name); it != m_parts.end())
        return it->second.get();
    for (const Entry& e : m_entries) {
        if (e.name != name)
            continue;
        try {
            XmlDocPtr doc = parseXml(e.bytes, name);
            xmlDoc* raw = doc.get();
            m_parts.emplace(name, std::move(doc));
            return raw;
        } catch (const DocumentError& error) {
            throw DocumentError(damaged(m_path, error.message()));
        }
    }
    return nullptr;
}

// Returns the existing part, or appends a new entry holding `xml` and parses it, so invalid xml
// throws like a damaged part. Because save() walks m_entries, the new part is written after the
// others.
xmlDoc* Package::partOrNew(const QString& name, const QByteArray& xml)
{
    if (xmlDoc* existing = part(name))
        return existing;
    m_entries.append({name, xml});
    xmlDoc* doc = part(name);
    // Declared in the manifest, as the format asks of every part.
    if (xmlDoc* manifest = part(QStringLiteral("META-INF/manifest.xml"))) {
        xmlNode* root = xmlDocGetRootElement(manifest);
        xmlNode* entry = newElement(manifest, kManifest, "manifest", "file-entry");
        setAttr(entry, kManifest, "manifest", "full-path", name);
        setAttr(entry, kManifest, "manifest", "media-type", QStringLiteral("text/xml"));
        xmlAddChild(root, entry);
    }
    return doc;
}

// Reads dc:subject inside office:meta of meta.xml; any missing step gives an empty string.
// paragraphsText accepts both paragraph markup and plain text.
QString Package::subject()
{
    xmlDoc* meta = part(QStringLiteral("meta.xml"));
    if (!meta)
        return QString();
    const xmlNode* properties = child(xmlDocGetRootElement(meta), kOffice, "meta");
    const xmlNode* subject = properties ? child(properties, kDc, "subject") : nullptr;
    return subject ? paragraphsText(subject).trimmed() : QString();
}

// Writes mimetype first and stored uncompressed, as OpenDocument packages require, and skips the
// read copy so it is not written twice. Write failures are not called damaged, since the error
// comes from the output.
void Package::save(const QString& path)
{
    try {
        zip::ZipWriter archive(path);
        archive.addData(QStringLiteral("mimetype"), m_mimetype, zip::Compression::Store);
        for (const Entry& e : m_entries) {
            if (e.name == QLatin1String("mimetype"))
                continue;
            const auto parsed = m_parts.find(e.name);
            // A part that was parsed is written from its tree, so edits are kept; an unparsed
            // entry is copied byte for byte.
            archive.addData(e.name, parsed != m_parts.end() ? serialiseXml(parsed->second.get()) : e.bytes);
        }
        archive.commit();
    } catch (const zip::ZipError& e) {
        throw DocumentError(e.message());
    }
}

// --- tree helpers ------------------------------------------------------------

bool isElement(const xmlNode* node, const char* ns, const char* local)
{
    // Compares the namespace URI, not the prefix, so any prefix bound to the same URI matches; an
    // element without a namespace never matches.
    return node && node->type == XML_ELEMENT_NODE && node->ns && node->ns->href
        && xmlStrEqual(node->ns->href, BAD_CAST ns) && xmlStrEqual(node->name, BAD_CAST local);
}

// Only direct children are searched; the first match in document order is returned.
xmlNode* child(const xmlNode* parent, const char* ns, const char* local)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (isElement(n, ns, local))
            return n;
    return nullptr;
}

QList<xmlNode*> children(const xmlNode* parent, const char* ns, const char* local)
{
    QList<xmlNode*> out;
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (isElement(n, ns, local))
            out.append(n);
    return out;
}

// Every element child whatever its name; text and comment nodes are skipped.
QList<xmlNode*> elementChildren(const xmlNode* parent)
{
    QList<xmlNode*> out;
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            out.append(n);
    return out;
}

// Depth-first in document order; it does not look inside an element that already matches.
xmlNode* descendant(const xmlNode* parent, const char* ns, const char* local)
{
    for (xmlNode* n = parent ? parent->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(n, ns, local))
            return n;
        if (xmlNode* found = descendant(n, ns, local))
            return found;
    }
    return nullptr;
}

// Stops at the first parent that is not an element, that is the document node, so the search never
// goes past the root.
xmlNode* ancestor(const xmlNode* node, const char* ns, const char* local)
{
    for (xmlNode* n = node ? node->parent : nullptr; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        if (isElement(n, ns, local))
            return n;
    return nullptr;
}

bool hasAttr(const xmlNode* node, const char* ns, const char* local)
{
    return xmlHasNsProp(node, BAD_CAST local, BAD_CAST ns) != nullptr;
}

// xmlGetNsProp returns a copy that is freed after conversion; a missing attribute gives a null
// QString.
QString attr(const xmlNode* node, const char* ns, const char* local)
{
    xmlChar* value = xmlGetNsProp(node, BAD_CAST local, BAD_CAST ns);
    const QString text = toQString(value);
    xmlFree(value);
    return text;
}

// Reuses any declaration of the URI visible from the root. Otherwise the prefix is declared on the
// root, with a number added while the prefix is taken by another URI: "text" in use gives "text1",
// then "text2".
xmlNs* namespaceOf(xmlDoc* doc, const char* ns, const char* prefix)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (xmlNs* found = xmlSearchNsByHref(doc, root, BAD_CAST ns))
        return found;
    // The prefix may be taken by another namespace: a free one is chosen.
    QByteArray name(prefix);
    for (int i = 1; xmlSearchNs(doc, root, BAD_CAST name.constData()); ++i)
        name = QByteArray(prefix) + QByteArray::number(i);
    return xmlNewNs(root, BAD_CAST ns, BAD_CAST name.constData());
}

// The namespace is declared on the root when needed; an existing attribute of the same name and
// namespace is replaced.
void setAttr(xmlNode* node, const char* ns, const char* prefix, const char* local, const QString& value)
{
    xmlNs* n = namespaceOf(node->doc, ns, prefix);
    xmlSetNsProp(node, n, BAD_CAST local, BAD_CAST value.toUtf8().constData());
}

void removeAttr(xmlNode* node, const char* ns, const char* local)
{
    // xmlHasNsProp can also return an attribute declaration from a DTD, which is not a removable
    // node; only a real attribute node is removed.
    if (xmlAttr* a = xmlHasNsProp(node, BAD_CAST local, BAD_CAST ns); a && a->type == XML_ATTRIBUTE_NODE)
        xmlRemoveProp(a);
}

// The element is created unattached; the caller links it into the tree.
xmlNode* newElement(xmlDoc* doc, const char* ns, const char* prefix, const char* local)
{
    return xmlNewDocNode(doc, namespaceOf(doc, ns, prefix), BAD_CAST local, nullptr);
}

// Searches style:style under office:<container> of the root (for example "styles" or
// "automatic-styles") by style:name; a null family accepts any family. An empty name or a null
// document finds nothing.
xmlNode* findStyle(xmlDoc* doc, const char* container, const QString& name, const char* family)
{
    if (!doc || name.isEmpty())
        return nullptr;
    for (xmlNode* s : children(child(xmlDocGetRootElement(doc), kOffice, container), kStyle, "style"))
        if (attr(s, kStyle, "name") == name && (!family || attr(s, kStyle, "family") == QLatin1String(family)))
            return s;
    return nullptr;
}

// When absent, office:automatic-styles is created and placed before office:body, else before
// office:master-styles, else appended, which keeps the element order the format expects.
xmlNode* automaticStyles(xmlDoc* doc)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (xmlNode* a = child(root, kOffice, "automatic-styles"))
        return a;
    xmlNode* a = newElement(doc, kOffice, "office", "automatic-styles");
    xmlNode* before = child(root, kOffice, "body");
    if (!before)
        before = child(root, kOffice, "master-styles");
    if (before)
        xmlAddPrevSibling(before, a);
    else
        xmlAddChild(root, a);
    return a;
}

// Collects the names used in both style containers of every given part, then tries prefix plus
// ++counter until a free name comes up. The caller keeps counter, so successive calls do not hand
// out the same name: prefix "P" with counter 0 and P1 taken returns P2 and leaves counter at 2.
QString unusedStyleName(const QList<xmlDoc*>& parts, const QString& prefix, int& counter)
{
    QSet<QString> taken;
    for (xmlDoc* doc : parts) {
        if (!doc)
            continue;
        for (const char* container : {"automatic-styles", "styles"})
            for (xmlNode* s : children(child(xmlDocGetRootElement(doc), kOffice, container), kStyle, "style"))
                taken.insert(attr(s, kStyle, "name"));
    }
    QString name;
    do
        name = prefix + QString::number(++counter);
    while (taken.contains(name));
    return name;
}

// The node is unlinked, then freed with its subtree; the pointer must not be used afterwards.
void removeNode(xmlNode* node)
{
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Flattens inline markup to a string: text and CDATA are copied, tabs and line breaks become
// characters, annotations and notes are skipped, and any other element, such as a span, is entered
// recursively.
QString inlineText(const xmlNode* node)
{
    QString out;
    for (const xmlNode* n = node ? node->children : nullptr; n; n = n->next) {
        if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
            out += toQString(n->content);
        } else if (isElement(n, kText, "s")) {
            const QString c = attr(n, kText, "c");
            // c="3" gives three spaces; an absent c gives one, and so do "0" or a value that is
            // not a number, since toInt gives 0 and qMax raises it to 1.
            out += QString(c.isEmpty() ? 1 : qMax(1, c.toInt()), QLatin1Char(' '));
        } else if (isElement(n, kText, "tab")) {
            out += QLatin1Char('\t');
        } else if (isElement(n, kText, "line-break")) {
            out += QLatin1Char('\n');
        } else if (isElement(n, kOffice, "annotation") || isElement(n, kText, "note")) {
            // a comment is not part of the text
        } else if (n->type == XML_ELEMENT_NODE) {
            out += inlineText(n);
        }
    }
    return out;
}

// Each text:p or text:h gives one line, and lists, list items and sections are entered
// recursively; the lines are joined with '\n'. Other children, tables for example, are ignored. A
// node holding none of these falls back to inlineText of the node itself.
QString paragraphsText(const xmlNode* node)
{
    QStringList paragraphs;
    bool any = false;
    for (const xmlNode* n = node ? node->children : nullptr; n; n = n->next) {
        if (isElement(n, kText, "p") || isElement(n, kText, "h")) {
            paragraphs.append(inlineText(n));
            any = true;
        } else if (isElement(n, kText, "list") || isElement(n, kText, "list-item") || isElement(n, kText, "section")) {
            paragraphs.append(paragraphsText(n));
            any = true;
        }
    }
    return any ? paragraphs.join(QLatin1Char('\n')) : inlineText(node);
}

// Drops what XML 1.0 cannot hold: lone surrogates, U+FFFE, U+FFFF and controls below 0x20 other
// than tab, LF and CR; a proper surrogate pair is kept whole. "a\x01b" becomes "ab".
QString xmlSafeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c.isSurrogate() || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            continue;
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        out += c;
    }
    return out;
}

// Inserts the text as nodes right after `after`, or at the very start of the paragraph when
// `after` is null. It returns the last node inserted, or `after` when the text added nothing, so
// successive calls can be chained.
xmlNode* insertInlineText(xmlNode* paragraph, xmlNode* after, const QString& rawText)
{
    const QString text = xmlSafeText(rawText);
    xmlDoc* doc = paragraph->doc;
    xmlNode* last = after;
    const auto place = [&](xmlNode* node) {
        if (last)
            xmlAddNextSibling(last, node);
        else if (paragraph->children)
            xmlAddPrevSibling(paragraph->children, node);
        else
            xmlAddChild(paragraph, node);
        last = node;
    };
    QString run;
    // Turns the pending plain characters into a single text node before any element is placed,
    // which keeps the output in order.
    const auto flush = [&] {
        if (!run.isEmpty())
            place(xmlNewDocText(doc, BAD_CAST run.toUtf8().constData()));
        run.clear();
    };
    for (int i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ')) {
            int n = 1;
            while (i + n < text.size() && text[i + n] == QLatin1Char(' '))
                ++n;
            // One blank after other text stays a blank; a leading one or a
            // run of several is kept by text:s, which readers never collapse.
            const bool leading = run.isEmpty() && (i == 0 || text[i - 1] == QLatin1Char('\n') || text[i - 1] == QLatin1Char('\t'));
            if (n == 1 && !leading) {
                run += c;
            } else {
                flush();
                xmlNode* s = newElement(doc, kText, "text", "s");
                // A text:s without c stands for one space.
                if (n > 1)
                    setAttr(s, kText, "text", "c", QString::number(n));
                place(s);
            }
            i += n;
            continue;
        }
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            flush();
            // CR LF becomes a single line-break; a lone CR also becomes one.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            place(newElement(doc, kText, "text", c == QLatin1Char('\t') ? "tab" : "line-break"));
            ++i;
            continue;
        }
        run += c;
        ++i;
    }
    flush();
    return last;
}

} // namespace quendal::office::odf
