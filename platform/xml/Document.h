#pragma once

// XML documents read through libxml2, safely, into a tree that the readers of
// exchange files walk: the parametrisation files, the SANDRE files, the
// laboratory results.
//
// Reading never reaches outside the document: no network access, no external
// DTD or entity is loaded, no entity is substituted, and a document that
// declares any entity (internal, external or parameter) is refused as soon as
// the declaration is met, so that no entity bomb is ever expanded. Character
// references and the five predefined entities (&amp; ...) are read as usual.
//
// The tree shows elements only: comments, processing instructions and the
// blanks of indentation are passed over, so an indented document reads like
// a compact one.
//
//     const xml::Document doc = xml::Document::fromFile(path);
//     for (xml::Element row = doc.root().firstChild(); row; row = row.nextSibling())
//         if (row.hasName("DATA"))
//             code = row.child("s_id").text();
//
// An Element is a light handle into its document and lives no longer than it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

struct _xmlDict;
struct _xmlDoc;
struct _xmlNode;

namespace quendal::xml {

// A document that cannot be read, or a value that is not what the reader
// asked for. `message()` is in French; `line()` is the line of the fault in
// the document, 0 when none applies (a file that cannot be opened).
// A document refused by the parser also tells the parser's own words
// (`reason()`, the message without the French frame), its error code
// (libxml2's) and the column of the fault, 0 when unknown.
class XmlError : public std::runtime_error {
public:
    explicit XmlError(const QString& message, int line = 0);
    XmlError(const QString& message, const QString& reason, int code, int line, int column);

    const QString& message() const { return m_message; }
    int line() const { return m_line; }
    const QString& reason() const { return m_reason; }
    int code() const { return m_code; }
    int column() const { return m_column; }

private:
    QString m_message;
    QString m_reason;
    int m_line;
    int m_code = 0;
    int m_column = 0;
};

// What a document may declare. Exchange files and answers of services
// declare no entity at all. The control files of the exchange formats
// (schemas, rule sheets) may declare internal general entities, which are
// then substituted within libxml2's limits (an entity bomb is refused, never
// expanded); an external or parameter entity is still refused.
enum class Entities { Refused, InternalOnly };

class Element {
public:
    Element() = default;
    explicit Element(_xmlNode* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }

    // The name as written: "prefix:local", or "local" without a prefix.
    QString name() const;
    // The name without its prefix, and the namespace the prefix (or the
    // default namespace) stands for, empty when none.
    QString localName() const;
    QString namespaceUri() const;
    // Exact comparisons, case included, without building a QString.
    bool hasName(QByteArrayView name) const;
    bool hasLocalName(QByteArrayView localName) const;
    // Whether the element's namespace is `namespaceUri` (empty: none),
    // without building a QString.
    bool inNamespace(QByteArrayView namespaceUri) const;
    // The local name's UTF-8 bytes when the element has no prefix, else an
    // empty view: the fast key of readers that compare names as written.
    QByteArrayView unprefixedName() const;
    // The local name's UTF-8 bytes, prefix or not.
    QByteArrayView localNameBytes() const;

    // The line of the start tag (1-based).
    int line() const;

    // Element children only, in document order.
    Element firstChild() const;
    Element nextSibling() const;
    QList<Element> children() const;
    // The first child whose name as written is `name`, or a null element.
    Element child(QByteArrayView name) const;
    // The first child whose local name is `localName`, in any namespace.
    Element childByLocalName(QByteArrayView localName) const;

    // Whether the element holds child elements (it then has no single text).
    bool holdsElements() const;
    // The element's text: its text and CDATA sections joined, character
    // references read; a text made of blanks only (space, tab, line ends)
    // is empty; any other text is kept as it stands, blanks included.
    // Raises XmlError when the element holds elements.
    QString text() const;

    // The attribute's value, or nothing when the element has no such
    // attribute: `name` is the local name; with an empty `namespaceUri` only
    // an attribute without namespace matches.
    std::optional<QString> attribute(QByteArrayView name, QByteArrayView namespaceUri = {}) const;

    // libxml2's node, for the validation and transformation layers.
    _xmlNode* handle() const { return m_node; }

private:
    _xmlNode* m_node = nullptr;
};

class Document {
public:
    // Reads a file; raises XmlError when it cannot be read or is refused.
    static Document fromFile(const QString& path, Entities entities = Entities::Refused);
    // Reads a document held in memory; `name` is used in messages and as the
    // base of the relative addresses the document holds.
    static Document fromMemory(const QByteArray& data, const QString& name = {},
                               Entities entities = Entities::Refused);
    // The same, the document's names kept in libxml2's `dictionary` (libxslt
    // wants the documents it loads to share its own).
    static Document fromMemory(const QByteArray& data, const QString& name, Entities entities,
                               _xmlDict* dictionary);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // The root element.
    Element root() const;
    // The path the document was read from (or the name given), as given.
    const QString& fileName() const { return m_fileName; }

    // libxml2's document, for the validation and transformation layers.
    _xmlDoc* handle() const { return m_doc.get(); }
    // Hands libxml2's document over to its new owner (a library that frees
    // it); this object is then empty.
    _xmlDoc* release() { return m_doc.release(); }

private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    Document(_xmlDoc* doc, QString fileName);

    std::unique_ptr<_xmlDoc, Free> m_doc;
    QString m_fileName;
};

// The name, as written, of the root element of a document held in memory,
// read without going past the root's start tag: nothing is loaded and no
// entity is expanded. Nothing when the document cannot be read that far.
std::optional<QString> rootElementName(const QByteArray& data);

} // namespace quendal::xml
