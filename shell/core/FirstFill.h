#pragma once

// The first fill of a new database: patch 1 of the version chain. The user
// chooses the source: an older Access database (its tables are copied one
// by one) or a dump written by this program (restored whole, after which
// the program stops).

#include "platform/mdb/TableSource.h"
#include "shell/core/Dump.h"
#include "shell/schema/VersionChain.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quendal {

struct FirstFillHooks {
    // Opens the older database chosen by the user; raises mdb::SourceError.
    // By default the .mdb reader.
    std::function<std::unique_ptr<mdb::TableSource>(const QString& fileName)> openAccess;
    // The general recalculation run after a successful Access copy when the
    // computed tables were not copied (PATCH0 other than "ALL"): CalculGlobal
    // with no plant, no parameter, no finality, both dates 0, Verbose and
    // DoRes true. Nothing is run while it is not given.
    std::function<void()> calculGlobal;
    // Ends the program after a dump was restored. It must not return in the
    // program: the chain cannot go on over a restored database. When it does
    // return (tests), the patch reports false without a further line.
    ProgramExit exitProgram;
};

// The version that an older Access database must have.
inline constexpr char kAccessSourceVersion[] = "1.10.120";

// The tables copied from the older database, in order, and the ones emptied
// between them. `copyComputed`: PATCH0 is "ALL", the nine computed tables are
// copied too.
struct FirstFillStep {
    enum class Kind { Copy, Empty };
    Kind kind;
    QString table;
};
QList<FirstFillStep> firstFillSteps(bool copyComputed);

// The patch itself, framed by StartPatch / EndPatch from "0.0.0" to "1.0.0".
// PATCH0 is read from the globals.
bool _Patch_1(schema::PatchContext& context, const FirstFillHooks& hooks);

// The routine to give the version chain as its patch 1.
schema::PatchRoutine makeFirstFill(FirstFillHooks hooks);

// --- the nested routines, for their callers' tests ------------------------

// Empties a table of the database ("DELETE FROM %s"), logged; false with the
// database's message logged when it fails.
bool DeleteTable(schema::PatchContext& context, const QString& Tablename);

// The outcome of one table's copy.
struct TableCopy {
    bool ok = false;
    qint64 written = 0;
    QList<int> executions; // rows per execution sent to the database
};

// Empties the table, then copies the source table of the same name into it
// in executions of 10,000 rows. The source's column names are checked
// against the table's columns: an unknown one is reported and nothing is
// copied. A rejected row is logged with the database's message and ends the
// copy with a failure.
TableCopy UpdateTable(schema::PatchContext& context, mdb::TableSource& source, const QString& Tablename);

// The version of an older database: BASE_VERSION of its BASE_STATUT row of
// highest ID ("" when the table is empty). Raises mdb::SourceError when the
// table cannot be read.
QString accessSourceVersion(mdb::TableSource& source);

} // namespace quendal
