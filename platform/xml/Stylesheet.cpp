/*
 * Compiles XSLT sheets and applies them with libxslt. Process-wide settings are installed once:
 * EXSLT extensions, a document loader limited to local paths, and security preferences that forbid
 * network access, file writes and directory creation. Each compile or apply empties the libxml2
 * loader scope and points the libraries' error reporters at a Capture; when a step fails, the
 * captured text becomes the XmlError. Script elements in the Microsoft XSLT namespace among the
 * root's children are refused before compiling. apply returns the serialised result as bytes.
 */
#include "platform/xml/Stylesheet.h"

#include "platform/xml/LocalLoader.h"

#include <QFile>
#include <QStringList>

#include <libexslt/exslt.h>
#include <libxml/globals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace quendal::xml {

namespace {

const char* const kMicrosoftXslt = "urn:schemas-microsoft-com:xslt";

// The documents a sheet reads (document(), xsl:include, xsl:import): local
// files only, read with internal entities at most, in libxslt's dictionary.
xmlDocPtr loadLocal(const xmlChar* address, xmlDictPtr dictionary, int, void*, xsltLoadType)
{
    const QString path = detail::localFile(reinterpret_cast<const char*>(address));
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    try {
        Document doc = Document::fromMemory(file.readAll(), path, Entities::InternalOnly, dictionary);
        return doc.release();
    } catch (const XmlError&) {
        return nullptr;
    }
}

xsltSecurityPrefsPtr securityPrefs()
{
    // Built once on first use and never freed; the default preferences and each transform context
    // share this one object.
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        for (xsltSecurityOption option :
             {XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK, XSLT_SECPREF_WRITE_FILE,
              XSLT_SECPREF_CREATE_DIRECTORY})
            xsltSetSecurityPrefs(p, option, xsltSecurityForbid);
        return p;
    }();
    return prefs;
}

void initialiseOnce()
{
    static std::once_flag once;
    // call_once keeps concurrent first calls from registering twice. xsltSetLoaderFunc replaces
    // libxslt's loader for every sheet in the process.
    std::call_once(once, [] {
        xmlInitParser();
        exsltRegisterAll();
        xsltSetLoaderFunc(loadLocal);
        xsltSetDefaultSecurityPrefs(securityPrefs());
    });
}

// What libxml2 and libxslt say while a sheet compiles or runs. Their
// process-wide reporters are pointed here for the scope and put back after.
class Capture {
public:
    // All six reporter settings are saved before being replaced, so the destructor restores
    // exactly the previous state and captures can nest.
    Capture()
        : m_xsltError(xsltGenericError), m_xsltContext(xsltGenericErrorContext), m_xmlError(xmlGenericError),
          m_xmlContext(xmlGenericErrorContext), m_structured(xmlStructuredError),
          m_structuredContext(xmlStructuredErrorContext)
    {
        xsltSetGenericErrorFunc(this, generic);
        xmlSetGenericErrorFunc(this, generic);
        xmlSetStructuredErrorFunc(this, structured);
    }
    ~Capture()
    {
        xsltSetGenericErrorFunc(m_xsltContext, m_xsltError);
        xmlSetGenericErrorFunc(m_xmlContext, m_xmlError);
        xmlSetStructuredErrorFunc(m_structuredContext, m_structured);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    static void generic(void* context, const char* format, ...)
    {
        // vsnprintf cuts longer messages at 2047 bytes plus the terminator.
        char buffer[2048];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        static_cast<Capture*>(context)->m_text.append(buffer);
    }
    static void structured(void* context, xmlErrorPtr error)
    {
        if (error && error->message)
            static_cast<Capture*>(context)->m_text.append(error->message).append('\n');
    }

    // The lines said, trimmed, joined with "; ".
    QString text() const
    {
        // For example, captured text "a\n  \n b \n" gives "a; b".
        QStringList lines;
        for (const QByteArray& line : m_text.split('\n'))
            if (!line.trimmed().isEmpty())
                lines.append(QString::fromUtf8(line.trimmed()));
        return lines.join(QStringLiteral("; "));
    }

private:
    xmlGenericErrorFunc m_xsltError;
    void* m_xsltContext;
    xmlGenericErrorFunc m_xmlError;
    void* m_xmlContext;
    xmlStructuredErrorFunc m_structured;
    void* m_structuredContext;
    QByteArray m_text;
};

// The captured text wins; the fallback is used only when the libraries said nothing.
[[noreturn]] void fail(const Capture& capture, const QString& fallback)
{
    const QString said = capture.text();
    throw XmlError(said.isEmpty() ? fallback : said);
}

} // namespace

void Stylesheet::Free::operator()(_xsltStylesheet* sheet) const
{
    xsltFreeStylesheet(sheet);
}

Stylesheet::Stylesheet(_xsltStylesheet* sheet) : m_sheet(sheet) {}
Stylesheet::Stylesheet(Stylesheet&&) noexcept = default;
Stylesheet& Stylesheet::operator=(Stylesheet&&) noexcept = default;
Stylesheet::~Stylesheet() = default;

Stylesheet Stylesheet::compile(const Document& sheet)
{
    initialiseOnce();
    // Only the root's direct children are checked. A script found there stops the compile before
    // libxslt ever sees the sheet.
    for (Element e = sheet.root().firstChild(); e; e = e.nextSibling())
        if (e.hasLocalName("script") && e.namespaceUri() == QLatin1String(kMicrosoftXslt))
            throw XmlError(QStringLiteral("la feuille contient un script (%1, ligne %2) : les scripts ne sont pas "
                                          "exécutés")
                               .arg(e.name())
                               .arg(e.line()));
    const detail::LocalLoaderScope nothing{QString()};
    Capture capture;
    // libxslt owns the document it compiles: it is given a copy.
    xmlDocPtr copy = xmlCopyDoc(sheet.handle(), 1);
    if (!copy)
        throw std::bad_alloc();
    xsltStylesheetPtr compiled = xsltParseStylesheetDoc(copy);
    if (!compiled) {
        xmlFreeDoc(copy);
        fail(capture, QStringLiteral("la feuille « %1 » ne peut pas être compilée").arg(sheet.fileName()));
    }
    // A sheet can come back with errors counted. It is then freed and refused like a failed parse,
    // and the copy goes with it.
    if (compiled->errors > 0) {
        xsltFreeStylesheet(compiled);
        fail(capture, QStringLiteral("la feuille « %1 » ne peut pas être compilée").arg(sheet.fileName()));
    }
    return Stylesheet(compiled);
}

QByteArray Stylesheet::apply(const Document& input) const
{
    initialiseOnce();
    const detail::LocalLoaderScope nothing{QString()};
    Capture capture;
    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> ctxt(
        xsltNewTransformContext(m_sheet.get(), input.handle()), xsltFreeTransformContext);
    if (!ctxt)
        throw std::bad_alloc();
    // The context is given the same forbidding preferences explicitly, and transform errors are
    // sent to the capture.
    xsltSetCtxtSecurityPrefs(securityPrefs(), ctxt.get());
    xsltSetTransformErrorFunc(ctxt.get(), &capture, Capture::generic);
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> result(
        xsltApplyStylesheetUser(m_sheet.get(), input.handle(), nullptr, nullptr, nullptr, ctxt.get()), xmlFreeDoc);
    // Getting a result document is not enough: a transform that ended in error or was stopped, for
    // example by xsl:message terminate, is refused with what was captured.
    if (!result || ctxt->state == XSLT_STATE_ERROR || ctxt->state == XSLT_STATE_STOPPED)
        fail(capture, QStringLiteral("la transformation a échoué"));
    // No encoder: the text stays in UTF-8 whatever the sheet declares.
    xmlOutputBufferPtr buffer = xmlAllocOutputBuffer(nullptr);
    if (!buffer)
        throw std::bad_alloc();
    // The bytes are copied out before the buffer is closed, because closing frees its content. The
    // buffer is closed on both paths before fail can throw.
    const int written = xsltSaveResultTo(buffer, result.get(), m_sheet.get());
    QByteArray text;
    if (written >= 0)
        text = QByteArray(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer)),
                          qsizetype(xmlOutputBufferGetSize(buffer)));
    xmlOutputBufferClose(buffer);
    if (written < 0)
        fail(capture, QStringLiteral("le résultat de la transformation ne peut pas être écrit"));
    return text;
}

} // namespace quendal::xml
