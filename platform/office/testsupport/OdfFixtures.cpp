#include "platform/office/testsupport/OdfFixtures.h"

#include "platform/zip/Zip.h"

namespace quendal::office::fixtures {

QString namespaces()
{
    return QStringLiteral(
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
        " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
        " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
        " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
        " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
        " xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
        " xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\"");
}

namespace {

void write(const QString& path, const Parts& p, const char* mime, const char* bodyElement)
{
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const QString content = head
        + QStringLiteral("<office:document-content %1 office:version=\"1.3\"><office:automatic-styles>%2"
                         "</office:automatic-styles><office:body><office:%3>%4</office:%3></office:body>"
                         "</office:document-content>")
              .arg(namespaces(), p.automaticStyles, QLatin1String(bodyElement), p.body);
    const QString styles = head
        + QStringLiteral("<office:document-styles %1 office:version=\"1.3\"><office:styles>%2</office:styles>"
                         "<office:master-styles>%3</office:master-styles></office:document-styles>")
              .arg(namespaces(), p.styles, p.masterStyles);
    const QString meta = head
        + QStringLiteral("<office:document-meta %1 office:version=\"1.3\"><office:meta>%2</office:meta>"
                         "</office:document-meta>")
              .arg(namespaces(), p.subject.isNull() ? QString() : QStringLiteral("<dc:subject>%1</dc:subject>").arg(p.subject));
    QString manifest = head
        + QStringLiteral("<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
                         " manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"%1\"/>")
              .arg(QLatin1String(mime));
    for (const char* part : {"content.xml", "styles.xml", "meta.xml"})
        manifest += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"text/xml\"/>")
                        .arg(QLatin1String(part));
    if (!p.settings.isEmpty())
        manifest += QStringLiteral("<manifest:file-entry manifest:full-path=\"settings.xml\" manifest:media-type=\"text/xml\"/>");
    manifest += QStringLiteral("</manifest:manifest>");

    zip::ZipWriter archive(path);
    archive.addData(QStringLiteral("mimetype"), QByteArray(mime), zip::Compression::Store);
    archive.addData(QStringLiteral("content.xml"), content.toUtf8());
    archive.addData(QStringLiteral("styles.xml"), styles.toUtf8());
    archive.addData(QStringLiteral("meta.xml"), meta.toUtf8());
    if (!p.settings.isEmpty())
        archive.addData(QStringLiteral("settings.xml"), p.settings.toUtf8());
    archive.addData(QStringLiteral("META-INF/manifest.xml"), manifest.toUtf8());
    for (const auto& [name, bytes] : p.extra)
        archive.addData(name, bytes);
    archive.commit();
}

} // namespace

void writeOds(const QString& path, const Parts& parts)
{
    write(path, parts, "application/vnd.oasis.opendocument.spreadsheet", "spreadsheet");
}

void writeOdt(const QString& path, const Parts& parts)
{
    write(path, parts, "application/vnd.oasis.opendocument.text", "text");
}

QByteArray entry(const QString& archive, const QString& name)
{
    zip::ZipReader reader(archive);
    return reader.indexOf(name) < 0 ? QByteArray() : reader.read(name);
}

} // namespace quendal::office::fixtures
