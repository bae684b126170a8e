/*
 * Builds and parses the dump's closing line, so that the writer and the restorer agree on one
 * format.
 */
#include "platform/db/dump/DumpFormat.h"

#include <QRegularExpression>

namespace quendal::db {

DumpError::DumpError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

QByteArray dumpClosingLine(const DumpTotals& totals)
{
    return "-- Fin de la sauvegarde : " + QByteArray::number(totals.tables) + " tables, "
           + QByteArray::number(totals.rows) + " lignes.";
}

std::optional<DumpTotals> parseDumpClosingLine(QByteArrayView line)
{
    // Each count is limited to 18 digits so toLongLong cannot overflow qint64. Trailing CR and
    // spaces are trimmed first, so a file with CRLF line endings still matches.
    static const QRegularExpression re(QStringLiteral("^-- Fin de la sauvegarde : (\\d{1,18}) tables, (\\d{1,18}) lignes\\.$"));
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == ' '))
        line.chop(1);
    const auto m = re.match(QString::fromUtf8(line));
    if (!m.hasMatch())
        return std::nullopt;
    return DumpTotals{m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

} // namespace quendal::db
