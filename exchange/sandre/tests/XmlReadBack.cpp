/*
 * Parses the bytes in memory with libxml2, once, in the constructor, and keeps the document until
 * the destructor frees it. A failed parse leaves no document and keeps libxml2's last error with
 * its line. Every query answers empty when there is no document or no root. values() runs XPath
 * with the root's namespace bound to "s", and count() counts what it returns.
 */
#include "exchange/sandre/tests/XmlReadBack.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace quendal::sandretest {

namespace {

// The header holds the document as void*; this casts it back to libxml2's type.
xmlDocPtr docOf(void* p)
{
    return static_cast<xmlDocPtr>(p);
}

// A null libxml2 string gives a null QString.
QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

} // namespace

XmlReadBack::XmlReadBack(const QByteArray& bytes)
{
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    // No network, no DTD, entities left as they are.
    m_doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), "document.xml", nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!m_doc) {
        // The last error of this context, if any, gives the line and the message, trimmed of its
        // ending line break.
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        m_error = e ? QStringLiteral("line %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed())
                    : QStringLiteral("unreadable");
    }
    // The context is freed on both paths; the document outlives it.
    xmlFreeParserCtxt(ctxt);
}

XmlReadBack::~XmlReadBack()
{
    if (m_doc)
        xmlFreeDoc(docOf(m_doc));
}

QString XmlReadBack::rootName() const
{
    const xmlNodePtr root = m_doc ? xmlDocGetRootElement(docOf(m_doc)) : nullptr;
    return root ? fromXml(root->name) : QString();
}

QString XmlReadBack::rootNamespace() const
{
    const xmlNodePtr root = m_doc ? xmlDocGetRootElement(docOf(m_doc)) : nullptr;
    return root && root->ns ? fromXml(root->ns->href) : QString();
}

QString XmlReadBack::schemaLocation() const
{
    const xmlNodePtr root = m_doc ? xmlDocGetRootElement(docOf(m_doc)) : nullptr;
    if (!root)
        return QString();
    // xmlGetNsProp returns a new copy, freed once it is converted.
    xmlChar* value = xmlGetNsProp(root, BAD_CAST "schemaLocation", BAD_CAST "http://www.w3.org/2001/XMLSchema-instance");
    const QString text = fromXml(value).simplified();
    xmlFree(value);
    return text;
}

QStringList XmlReadBack::values(const QString& xpath) const
{
    QStringList out;
    if (!m_doc)
        return out;
    xmlXPathContextPtr ctx = xmlXPathNewContext(docOf(m_doc));
    const QByteArray ns = rootNamespace().toUtf8();
    xmlXPathRegisterNs(ctx, BAD_CAST "s", BAD_CAST ns.constData());
    const QByteArray expr = xpath.toUtf8();
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expr.constData(), ctx);
    // An expression that yields no node set, such as a count() or a string, gives an empty list.
    if (result && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar* content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            out.append(fromXml(content));
            xmlFree(content);
        }
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return out;
}

int XmlReadBack::count(const QString& xpath) const
{
    // The number of nodes that values() selects.
    return int(values(xpath).size());
}

} // namespace quendal::sandretest
