#pragma once

// The journal of SANDRE imports (T_LOG_IMPORTS): one row per imported file,
// keyed by the moment of its import. The journal window lists them and
// deletes one or those of a period.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::sandre {

// The journal, newest first.
QString importJournalQuery();

// Deletes the import made at `moment`: the moment as the list reads it
// (to the millisecond) stands for the stored one, whatever finer part it
// holds. Raises DbError.
void deleteImport(db::Connection& connection, const QDateTime& moment);

// Deletes the imports made from the first day, at midnight, to the end of
// the last (before midnight of the next day). Raises DbError.
void deleteImports(db::Connection& connection, const QDate& first, const QDate& last);

} // namespace quendal::sandre
