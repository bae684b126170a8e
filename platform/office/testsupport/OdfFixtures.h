#pragma once

// Small OpenDocument files written by the tests: the XML given, wrapped in
// the parts and archive the format asks for.

#include <QByteArray>
#include <QList>
#include <QString>

namespace quendal::office::fixtures {

// The namespace declarations every part of the fixtures carries.
QString namespaces();

struct Parts {
    QString automaticStyles; // content.xml's office:automatic-styles inner XML
    QString body;            // office:spreadsheet or office:text inner XML
    QString styles;          // styles.xml's office:styles inner XML
    QString masterStyles;    // styles.xml's office:master-styles inner XML
    QString subject = QStringLiteral("1.0");
    QString settings;        // settings.xml whole, none when empty
    // Extra entries, stored as they are, after the parts.
    QList<std::pair<QString, QByteArray>> extra;
};

// Writes a spreadsheet (.ods) or a text (.odt) holding the parts.
void writeOds(const QString& path, const Parts& parts);
void writeOdt(const QString& path, const Parts& parts);

// The bytes of one entry of an archive (empty when absent).
QByteArray entry(const QString& archive, const QString& name);

} // namespace quendal::office::fixtures
