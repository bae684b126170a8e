#pragma once

// An OpenDocument file (.ods, .odt) opened for editing: a ZIP archive whose
// XML parts are parsed with libxml2 and written back. Internal to the
// spreadsheet and text documents of this layer.
//
// A file is hostile until checked: it must be a consistent archive within
// the bounds of a whole archive (platform/zip: its entries' declared total,
// their data apart from each other) whose "mimetype" says the kind
// expected, hold no entry with an absolute path, a ".." step or a link, no
// part larger than kMaxPartBytes, and XML parts without any document type
// declaration (so neither external nor internal entities); libxml2 never
// goes to the network. Whatever fails raises DocumentError with the French
// reason.
//
// Written back, the archive starts with "mimetype" stored, as the format
// asks, followed by the other entries in their order, the parts changed
// serialised again; it replaces its file at once (a failed write leaves the
// former file whole).

#include "platform/office/DocumentError.h"
#include "platform/zip/Zip.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <libxml/tree.h>

#include <map>
#include <memory>

namespace quendal::office::odf {

// Namespaces of the format.
inline constexpr const char* kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr const char* kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
inline constexpr const char* kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr const char* kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr const char* kFo = "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0";
inline constexpr const char* kMeta = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
inline constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
inline constexpr const char* kConfig = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";
inline constexpr const char* kManifest = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
inline constexpr const char* kCalcExt = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

inline constexpr const char* kSpreadsheetMime = "application/vnd.oasis.opendocument.spreadsheet";
inline constexpr const char* kTextMime = "application/vnd.oasis.opendocument.text";

// The largest part read (uncompressed), the bound of every archive entry: a
// report template is a few hundred kilobytes; a part claiming more, or
// expanding beyond the archive layer's ratio, is refused rather than read
// into memory, and a part that gives more than it claims is refused as it
// is read.
inline constexpr qint64 kMaxPartBytes = zip::kMaxEntryBytes;

struct XmlDocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

// Parses one XML part: no network, no entity substitution, and a document
// type declaration is refused. `name` names the part in the error.
XmlDocPtr parseXml(const QByteArray& bytes, const QString& name);
QByteArray serialiseXml(xmlDoc* doc);

class Package {
public:
    // Opens `path`, which must carry `mimetype`. Raises DocumentError.
    Package(const QString& path, const char* mimetype);

    const QString& path() const { return m_path; }

    // A parsed part ("content.xml", "styles.xml", "meta.xml",
    // "settings.xml"), parsed on first use; nullptr when the file has none.
    xmlDoc* part(const QString& name);
    // The part, created from `xml` (and declared in the manifest) when the
    // file has none.
    xmlDoc* partOrNew(const QString& name, const QByteArray& xml);

    // The document property "Subject" (meta.xml dc:subject), trimmed.
    QString subject();

    // Writes the archive to `path` (the parts parsed, changed or not, are
    // serialised again). Raises DocumentError.
    void save(const QString& path);

private:
    struct Entry {
        QString name;
        QByteArray bytes;
    };
    QString m_path;
    QByteArray m_mimetype;
    QList<Entry> m_entries;
    std::map<QString, XmlDocPtr> m_parts;
};

// --- helpers over libxml2's tree -------------------------------------------

bool isElement(const xmlNode* node, const char* ns, const char* local);
// The first element child of that name, or nullptr.
xmlNode* child(const xmlNode* parent, const char* ns, const char* local);
// Every element child of that name, in order.
QList<xmlNode*> children(const xmlNode* parent, const char* ns, const char* local);
// Every element child.
QList<xmlNode*> elementChildren(const xmlNode* parent);
// The first descendant of that name (depth first), or nullptr.
xmlNode* descendant(const xmlNode* parent, const char* ns, const char* local);
// The nearest ancestor of that name, or nullptr (the node itself excluded).
xmlNode* ancestor(const xmlNode* node, const char* ns, const char* local);

bool hasAttr(const xmlNode* node, const char* ns, const char* local);
QString attr(const xmlNode* node, const char* ns, const char* local);
// Sets the attribute, declaring the namespace on the root with `prefix` when
// the document does not declare it yet.
void setAttr(xmlNode* node, const char* ns, const char* prefix, const char* local, const QString& value);
void removeAttr(xmlNode* node, const char* ns, const char* local);

// A new element of the document, not linked.
xmlNode* newElement(xmlDoc* doc, const char* ns, const char* prefix, const char* local);
// The namespace `ns` as the document declares it (declared on the root
// with `prefix` when missing).
xmlNs* namespaceOf(xmlDoc* doc, const char* ns, const char* prefix);

// A style of the part's office:automatic-styles or office:styles
// (`container`) by its name, and its family when one is given; nullptr when
// none.
xmlNode* findStyle(xmlDoc* doc, const char* container, const QString& name, const char* family = nullptr);
// The part's office:automatic-styles, made (before the body or the master
// styles) when missing.
xmlNode* automaticStyles(xmlDoc* doc);
// A name of `prefix` followed by a number that no style of these parts has.
QString unusedStyleName(const QList<xmlDoc*>& parts, const QString& prefix, int& counter);

// Unlinks and frees the node.
void removeNode(xmlNode* node);

// The text of a paragraph-like element as a reader sees it: text:s as its
// spaces, text:tab as a tab, text:line-break as a line feed, other
// elements by their text (bookmarks, spans...).
QString inlineText(const xmlNode* node);
// The text of an element holding paragraphs (a cell): the paragraphs'
// texts joined by line feeds.
QString paragraphsText(const xmlNode* node);

// The text without the characters XML cannot carry (control characters
// other than tab, line feed and carriage return; unpaired surrogates).
QString xmlSafeText(const QString& text);

// Inserts `text` into a paragraph, after `after` (a child of `paragraph`),
// or as its first content when `after` is nullptr: runs of blanks become
// text:s, tabs text:tab and line feeds text:line-break, so that the reader
// finds the text as it was. Returns the last node inserted (or `after`
// when the text is empty). Characters XML cannot carry are left out.
xmlNode* insertInlineText(xmlNode* paragraph, xmlNode* after, const QString& text);

QString toQString(const xmlChar* text);
// The text content of a node and its descendants.
QString contentOf(const xmlNode* node);

} // namespace quendal::office::odf
