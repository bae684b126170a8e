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

struct _xmlDoc;
struct _xmlNode;

namespace quendal::xml {

// A document that cannot be read, or a value that is not what the reader
// asked for. `message()` is in French; `line()` is the line of the fault in
// the document, 0 when none applies (a file that cannot be opened).
class XmlError : public std::runtime_error {
public:
    explicit XmlError(const QString& message, int line = 0);

    const QString& message() const { return m_message; }
    int line() const { return m_line; }

private:
    QString m_message;
    int m_line;
};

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
    // The local name's UTF-8 bytes when the element has no prefix, else an
    // empty view: the fast key of readers that compare names as written.
    QByteArrayView unprefixedName() const;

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
    static Document fromFile(const QString& path);
    // Reads a document held in memory; `name` is used in messages.
    static Document fromMemory(const QByteArray& data, const QString& name = {});

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // The root element.
    Element root() const;
    // The path the document was read from (or the name given), as given.
    const QString& fileName() const { return m_fileName; }

    // libxml2's document, for the validation and transformation layers.
    _xmlDoc* handle() const { return m_doc.get(); }

private:
    struct Free {
        void operator()(_xmlDoc* doc) const;
    };
    Document(_xmlDoc* doc, QString fileName);

    std::unique_ptr<_xmlDoc, Free> m_doc;
    QString m_fileName;
};

} // namespace quendal::xml
