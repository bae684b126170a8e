/*
 * Builds the journal's listing query and deletes journal rows over a half-open range on
 * DATE_IMPORT, whose end is excluded. Both deletions use the same statement; only the bounds
 * differ.
 */
#include "exchange/sandre/core/ImportJournal.h"

#include "platform/db/Connection.h"

namespace quendal::sandre {

QString importJournalQuery()
{
    return QStringLiteral("SELECT * FROM T_LOG_IMPORTS ORDER BY DATE_IMPORT DESC");
}

void deleteImport(db::Connection& connection, const QDateTime& moment)
{
    // The end bound is one millisecond past `moment`. A stored value of 10:15:03.4567 listed as
    // 10:15:03.456 still falls inside, and the next millisecond does not.
    connection.exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS WHERE (DATE_IMPORT >= :DEBUT) AND (DATE_IMPORT < :FIN)"),
                    {{QStringLiteral("DEBUT"), moment}, {QStringLiteral("FIN"), moment.addMSecs(1)}});
}

void deleteImports(db::Connection& connection, const QDate& first, const QDate& last)
{
    // The end is midnight after `last`, so a range of one day has `first` equal to `last`.
    connection.exec(QStringLiteral("DELETE FROM T_LOG_IMPORTS WHERE (DATE_IMPORT >= :DEBUT) AND (DATE_IMPORT < :FIN)"),
                    {{QStringLiteral("DEBUT"), QDateTime(first, QTime(0, 0))},
                     {QStringLiteral("FIN"), QDateTime(last.addDays(1), QTime(0, 0))}});
}

} // namespace quendal::sandre
