#pragma once

// Replays a dump (see DumpFormat.h), or any plain-SQL file of the statements
// a dump holds (see StatementCheck.h), in one transaction.
//
// The file is read twice. The first reading checks it and changes nothing:
// every statement must be one a dump holds, and a file that opens with the
// program's opening line must end with its closing line and hold the tables
// and rows it announces. The second reading replays it; the single-row
// inserts of a table go to the server as one COPY stream.

#include "platform/db/Connection.h"
#include "platform/db/dump/DumpFormat.h"

#include <QString>

#include <functional>

class QIODevice;

namespace quendal::db::dump {

using RestoreProgress = std::function<void(int percent)>;

struct RestoreResult {
    DumpTotals totals;      // tables created and rows inserted
    qint64 statements = 0;  // statements run, rows included
    qint64 bytes = 0;       // bytes read by the replay
};

// `in` must allow going back to its start. `name` names the file in the
// messages. Raises DumpError with a French message (the server's message
// and the file's line for a failed statement); the database is then as it
// was before. Transaction statements of the file (BEGIN, COMMIT...) are
// skipped so that they cannot split it. Runs inside a savepoint when the
// connection is already in a transaction.
RestoreResult restoreDump(Connection& connection, QIODevice& in, const QString& name,
                          const RestoreProgress& progress);

} // namespace quendal::db::dump
