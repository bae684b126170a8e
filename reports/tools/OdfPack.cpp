// Packs a report template written as XML into its OpenDocument file:
//
//     quendal-odf-pack <output .ods or .odt> <folder of the parts>
//
// The folder holds content.xml, styles.xml and meta.xml (settings.xml when
// the template has view settings). The archive starts with "mimetype",
// stored, as the format asks; its manifest lists the parts. A part that is
// not well-formed XML stops the build.

#include "platform/zip/Zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "quendal-odf-pack: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(QStringLiteral("usage : quendal-odf-pack <sortie .ods|.odt> <dossier>"));
    const QString output = args[1];
    const QDir source(args[2]);
    const QString suffix = QFileInfo(output).suffix();
    QByteArray mime;
    if (suffix == QLatin1String("ods"))
        mime = "application/vnd.oasis.opendocument.spreadsheet";
    else if (suffix == QLatin1String("odt"))
        mime = "application/vnd.oasis.opendocument.text";
    else
        return fail(QStringLiteral("extension inconnue : %1").arg(output));

    QStringList parts;
    for (const char* name : {"content.xml", "styles.xml", "meta.xml", "settings.xml"}) {
        const QString part = QString::fromLatin1(name);
        if (source.exists(part))
            parts.append(part);
        else if (part != QLatin1String("settings.xml"))
            return fail(QStringLiteral("%1 manque dans %2").arg(part, source.path()));
    }
    QByteArray manifest = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
                          " manifest:version=\"1.3\">\n <manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\""
        + mime + "\"/>\n";
    for (const QString& part : parts)
        manifest += " <manifest:file-entry manifest:full-path=\"" + part.toUtf8() + "\" manifest:media-type=\"text/xml\"/>\n";
    manifest += "</manifest:manifest>\n";

    try {
        quendal::zip::ZipWriter archive(output);
        archive.addData(QStringLiteral("mimetype"), mime, quendal::zip::Compression::Store);
        for (const QString& part : parts) {
            QFile f(source.filePath(part));
            if (!f.open(QIODevice::ReadOnly))
                return fail(QStringLiteral("%1 illisible").arg(f.fileName()));
            const QByteArray bytes = f.readAll();
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd())
                xml.readNext();
            if (xml.hasError())
                return fail(QStringLiteral("%1, ligne %2 : %3").arg(f.fileName()).arg(xml.lineNumber()).arg(xml.errorString()));
            archive.addData(part, bytes);
        }
        archive.addData(QStringLiteral("META-INF/manifest.xml"), manifest);
        archive.commit();
    } catch (const quendal::zip::ZipError& e) {
        return fail(e.message());
    }
    return 0;
}
