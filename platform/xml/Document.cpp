/*
 * Wraps libxml2 trees behind two light types. Element holds a bare node pointer and walks element
 * nodes only, skipping any other node between them. It compares names and reads text and
 * attributes straight from libxml2's UTF-8 bytes, copying only when a value spans several nodes.
 * fromFile reads the whole file and hands it to fromMemory, which parses it with a guarded context
 * and then checks refusal, well-formedness and the root, in that order. rootElementName runs a
 * separate push parse that stops at the first start tag.
 */
#include "platform/xml/Document.h"

#include "platform/xml/ParseGuards.h"

#include <QFile>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstring>
#include <mutex>

namespace quendal::xml {

namespace {

const char* chars(const xmlChar* s)
{
    // xmlChar is unsigned char; Qt and the C string functions want plain char.
    return reinterpret_cast<const char*>(s);
}

QByteArrayView view(const xmlChar* s)
{
    // A null string gives a null view. The view borrows the node's bytes and is only valid while
    // the node lives.
    return s ? QByteArrayView(chars(s), qsizetype(std::strlen(chars(s)))) : QByteArrayView();
}

QString qstring(const xmlChar* s)
{
    return s ? QString::fromUtf8(chars(s)) : QString();
}

bool isBlank(char c)
{
    // Only these four ASCII bytes count as blank, so any other byte, including a UTF-8
    // non-breaking space, makes a text non-blank.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isElement(const xmlNode* node)
{
    return node->type == XML_ELEMENT_NODE;
}

// Returns `node` itself when it is an element, else the first element among its following
// siblings, or null. It is given `children` to find a first child and `next` to find a sibling.
xmlNode* firstElementFrom(xmlNode* node)
{
    while (node && !isElement(node))
        node = node->next;
    return node;
}

} // namespace

// Without a parser reason, the reason repeats the message, and code and column stay 0.
XmlError::XmlError(const QString& message, int line)
    : std::runtime_error(message.toStdString()), m_message(message), m_reason(message), m_line(line)
{
}

XmlError::XmlError(const QString& message, const QString& reason, int code, int line, int column)
    : std::runtime_error(message.toStdString()), m_message(message), m_reason(reason), m_line(line), m_code(code),
      m_column(column)
{
}

// --- Element -------------------------------------------------------------

QString Element::name() const
{
    if (!m_node)
        return QString();
    // A prefixed element reads as, say, "sa:code". An element in a default namespace has no prefix
    // and reads as its local name.
    if (m_node->ns && m_node->ns->prefix)
        return qstring(m_node->ns->prefix) + QLatin1Char(':') + qstring(m_node->name);
    return qstring(m_node->name);
}

QString Element::localName() const
{
    return m_node ? qstring(m_node->name) : QString();
}

QString Element::namespaceUri() const
{
    return m_node && m_node->ns ? qstring(m_node->ns->href) : QString();
}

bool Element::hasName(QByteArrayView name) const
{
    if (!m_node)
        return false;
    const QByteArrayView local = view(m_node->name);
    // With no prefix, only the local name is compared, whatever the namespace.
    if (!m_node->ns || !m_node->ns->prefix)
        return local == name;
    const QByteArrayView prefix = view(m_node->ns->prefix);
    // Checked piece by piece so that no string is built. For prefix "sa" and local "code", `name`
    // must be 7 bytes long, start with "sa", hold ':' at index 2 and end with "code".
    return name.size() == prefix.size() + 1 + local.size() && name.startsWith(prefix)
        && name[prefix.size()] == ':' && name.endsWith(local);
}

bool Element::hasLocalName(QByteArrayView localName) const
{
    return m_node && view(m_node->name) == localName;
}

bool Element::inNamespace(QByteArrayView namespaceUri) const
{
    if (!m_node)
        return false;
    // An element with no namespace compares as an empty URI.
    return (m_node->ns ? view(m_node->ns->href) : QByteArrayView()) == namespaceUri;
}

QByteArrayView Element::localNameBytes() const
{
    return m_node ? view(m_node->name) : QByteArrayView();
}

QByteArrayView Element::unprefixedName() const
{
    if (!m_node || (m_node->ns && m_node->ns->prefix))
        return {};
    return view(m_node->name);
}

int Element::line() const
{
    if (!m_node)
        return 0;
    // xmlGetLineNo returns a long. Anything outside 1..INT_MAX-1, such as a negative value,
    // becomes 0.
    const long line = xmlGetLineNo(m_node);
    return line > 0 && line < INT_MAX ? int(line) : 0;
}

Element Element::firstChild() const
{
    return Element(m_node ? firstElementFrom(m_node->children) : nullptr);
}

Element Element::nextSibling() const
{
    return Element(m_node ? firstElementFrom(m_node->next) : nullptr);
}

QList<Element> Element::children() const
{
    QList<Element> list;
    for (Element e = firstChild(); e; e = e.nextSibling())
        list.append(e);
    return list;
}

Element Element::child(QByteArrayView name) const
{
    // Only the first match is returned; later children with the same name are never seen.
    for (Element e = firstChild(); e; e = e.nextSibling())
        if (e.hasName(name))
            return e;
    return Element();
}

Element Element::childByLocalName(QByteArrayView localName) const
{
    for (Element e = firstChild(); e; e = e.nextSibling())
        if (e.hasLocalName(localName))
            return e;
    return Element();
}

bool Element::holdsElements() const
{
    return m_node && firstElementFrom(m_node->children);
}

QString Element::text() const
{
    if (!m_node)
        return QString();
    // Most values are one text node: read it without a copy in between.
    const xmlNode* only = nullptr;
    int pieces = 0;
    // First pass: any child element is an error, and text and CDATA nodes are counted. Comments
    // and processing instructions are passed over.
    for (const xmlNode* n = m_node->children; n; n = n->next) {
        if (isElement(n))
            throw XmlError(QStringLiteral("l'élément « %1 » contient d'autres éléments au lieu d'une valeur").arg(name()),
                           line());
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content) {
            only = n;
            ++pieces;
        }
    }
    QByteArray joined;
    QByteArrayView bytes;
    // One piece is viewed in place. With several, for example text "a", CDATA "b", text "c", the
    // pieces are joined into "abc". With none, `bytes` stays empty and the result is a null
    // QString.
    if (pieces == 1) {
        bytes = view(only->content);
    } else if (pieces > 1) {
        for (const xmlNode* n = m_node->children; n; n = n->next)
            if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content)
                joined.append(chars(n->content));
        bytes = joined;
    }
    bool blank = true;
    for (char c : bytes)
        if (!isBlank(c)) {
            blank = false;
            break;
        }
    // A text that is all blanks gives a null QString. Any other text keeps its leading and
    // trailing blanks.
    return blank ? QString() : QString::fromUtf8(bytes);
}

std::optional<QString> Element::attribute(QByteArrayView name, QByteArrayView namespaceUri) const
{
    if (!m_node)
        return std::nullopt;
    for (xmlAttr* a = m_node->properties; a; a = a->next) {
        if (view(a->name) != name)
            continue;
        // An attribute without namespace has an empty URI here, so it matches only an empty
        // `namespaceUri`.
        const QByteArrayView uri = a->ns ? view(a->ns->href) : QByteArrayView();
        if (uri != namespaceUri)
            continue;
        // Most values are one text node: read it without a copy in between.
        const xmlNode* only = a->children;
        // The attribute exists, so a text node with no content still gives an empty string, never
        // nothing.
        if (only && !only->next && only->type == XML_TEXT_NODE)
            return only->content ? QString::fromUtf8(view(only->content)) : QString(QLatin1String(""));
        // Several child nodes, such as text split around a reference, are joined by libxml2 into
        // one string that must be freed with xmlFree once copied.
        xmlChar* value = xmlNodeListGetString(m_node->doc, a->children, 1);
        QString result = value ? QString::fromUtf8(chars(value)) : QString(QLatin1String(""));
        xmlFree(value);
        return result;
    }
    return std::nullopt;
}

// --- Document ------------------------------------------------------------

void Document::Free::operator()(_xmlDoc* doc) const
{
    // unique_ptr calls this only for a non-null document, so a released or moved-from Document
    // frees nothing.
    xmlFreeDoc(doc);
}

Document::Document(_xmlDoc* doc, QString fileName) : m_doc(doc), m_fileName(std::move(fileName)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Element Document::root() const
{
    // A moved-from or released Document has no tree and gives a null root.
    return Element(m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr);
}

Document Document::fromFile(const QString& path, Entities entities)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XmlError(QStringLiteral("Le fichier « %1 » ne peut pas être ouvert (%2)").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    // readAll returns what it got even on failure, so the device's error is checked afterwards.
    if (file.error() != QFileDevice::NoError)
        throw XmlError(QStringLiteral("Le fichier « %1 » ne peut pas être lu (%2)").arg(path, file.errorString()));
    return fromMemory(data, path, entities);
}

Document Document::fromMemory(const QByteArray& data, const QString& name, Entities entities)
{
    return fromMemory(data, name, entities, nullptr);
}

Document Document::fromMemory(const QByteArray& data, const QString& name, Entities entities, _xmlDict* dictionary)
{
    detail::initialiseParser();
    // libxml2 takes the length as an int.
    if (data.size() > INT_MAX)
        throw XmlError(QStringLiteral("Le document « %1 » est trop grand pour être lu.").arg(name));
    // The context is freed when this scope ends, on every throw below as well.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt || !ctxt->sax)
        throw std::bad_alloc();
    if (dictionary) {
        // The context's own dictionary is dropped for the caller's. The extra reference means
        // freeing the context releases only the share it holds, and the caller keeps theirs.
        xmlDictFree(ctxt->dict);
        ctxt->dict = dictionary;
        xmlDictReference(dictionary);
    }
    // Filled in during the parse and examined after it, so it must live until the checks below.
    detail::Refusal refusal;
    refusal.entities = entities;
    detail::guardParser(ctxt.get(), refusal);

    const QByteArray url = QFile::encodeName(name);
    // An empty name passes no URL, so the document has no base address.
    xmlDocPtr parsed = xmlCtxtReadMemory(ctxt.get(), data.constData(), int(data.size()),
                                         url.isEmpty() ? nullptr : url.constData(), nullptr,
                                         detail::parseOptions(entities));
    // The tree is owned before any check, so that every throw below frees it.
    Document doc(parsed, name);
    // The refusal is examined before well-formedness, so it is checked first when a refused
    // declaration also broke the parse.
    detail::raiseRefusedEntity(refusal);
    // A tree is refused even when libxml2 built one, if the parse met a well-formedness or
    // namespace error.
    if (!parsed || !ctxt->wellFormed || !ctxt->nsWellFormed)
        detail::raiseMalformed(ctxt.get(), refusal);
    // Data holding only a prolog, or nothing, parses without a root.
    if (!doc.root())
        throw XmlError(QStringLiteral("le document n'a pas d'élément racine"));
    return doc;
}

namespace {

// The root's name, and the parse stopped at its start tag.
void keepRootName(void* context, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int,
                  const xmlChar**, int, int, const xmlChar**)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
    // With no user data given, libxml2 hands the context itself to the callback, and _private
    // carries the caller's optional.
    auto* name = static_cast<std::optional<QString>*>(ctxt->_private);
    *name = prefix ? qstring(prefix) + QLatin1Char(':') + qstring(localName) : qstring(localName);
    // Stopping here means that whatever follows the root's start tag, even if malformed, has no
    // effect on the result.
    xmlStopParser(ctxt);
}

} // namespace

std::optional<QString> rootElementName(const QByteArray& data)
{
    detail::initialiseParser();
    if (data.size() > INT_MAX)
        return std::nullopt;
    // A parser that only hears of the first start tag: the declarations of
    // a prolog are read and none is kept, nothing is loaded, and whatever
    // follows the root's start tag is never read.
    xmlSAXHandler sax{};
    // The SAX2 marker makes libxml2 call startElementNs, the only handler set.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = keepRootName;
    // An empty structured handler keeps parse errors from being printed; they only leave `name`
    // unset.
    sax.serror = [](void*, xmlErrorPtr) {};
    std::optional<QString> name;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(
        xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr), xmlFreeParserCtxt);
    if (!ctxt)
        throw std::bad_alloc();
    // Set before parsing, since the callback reads it on the first start tag.
    ctxt->_private = &name;
    xmlCtxtUseOptions(ctxt.get(), detail::parseOptions(Entities::Refused));
    // The whole document goes in one chunk, marked as the last.
    xmlParseChunk(ctxt.get(), data.constData(), int(data.size()), 1);
    // Still nothing when the parse failed or the data ended before any start tag.
    return name;
}

} // namespace quendal::xml
