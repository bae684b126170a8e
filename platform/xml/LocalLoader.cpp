/*
 * Confines libxml2's process-wide loader of external resources to local files inside one folder
 * while a LocalLoaderScope lives. The scope saves the previous loader and folder, installs
 * loadFromFolder, and puts both back when destroyed, so scopes nest; the folder is thread_local
 * while the loader is process-wide. loadFromFolder turns an address into a path with localFile,
 * checks it with isInside, then opens its canonical path.
 */
#include "platform/xml/LocalLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

namespace quendal::xml::detail {

namespace {

// The folder the loader serves, canonical; empty: nothing is served.
thread_local QString t_folder;

// Returning null refuses the resource; an empty folder, an unusable address or a file outside the
// folder all end here.
xmlParserInputPtr loadFromFolder(const char* address, const char*, xmlParserCtxtPtr ctxt)
{
    const QString path = localFile(address);
    if (t_folder.isEmpty() || path.isEmpty() || !isInside(path, t_folder))
        return nullptr;
    const QByteArray encoded = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    return xmlNewInputFromFile(ctxt, encoded.constData());
}

} // namespace

QString localFile(const char* address)
{
    if (!address || !*address)
        return QString();
    const QString text = QString::fromUtf8(address);
    if (text.startsWith(QLatin1Char('/')))
        return text;
    const QUrl url(text);
    if (url.isValid() && url.scheme() == QLatin1String("file") && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return url.toLocalFile();
    return QString();
}

bool isInside(const QString& path, const QString& folder)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (file.isEmpty() || root.isEmpty() || !QFileInfo(file).isFile())
        return false;
    // The root gets a trailing slash so that /data/xsd2/a.xsd does not pass for a file inside
    // /data/xsd.
    return file.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

LocalLoaderScope::LocalLoaderScope(const QString& folder)
    : m_previousLoader(reinterpret_cast<void*>(xmlGetExternalEntityLoader())), m_previousFolder(t_folder)
{
    // canonicalFilePath is empty for a folder that does not exist, so such a scope serves nothing.
    t_folder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    xmlSetExternalEntityLoader(loadFromFolder);
}

LocalLoaderScope::~LocalLoaderScope()
{
    t_folder = m_previousFolder;
    xmlSetExternalEntityLoader(reinterpret_cast<xmlExternalEntityLoader>(m_previousLoader));
}

} // namespace quendal::xml::detail
