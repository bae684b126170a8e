#pragma once

// The version patches 2 to 28, as data: what each runs and the version row
// it records. The runner (VersionChain.h) gives them their frame.

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>

#include <vector>

namespace quendal::schema {

// The version this program expects: the number of the last patch.
inline constexpr int kCurrentVersion = 28;

// One step of a statement patch.
struct PatchStep {
    enum class Kind {
        Statement,   // runs `sql`, logged first
        ColumnProbe, // asks whether `table`.`column` exists and runs a branch
    };
    Kind kind = Kind::Statement;

    // Statement: a kept statement decides whether the following steps run;
    // the failure of one that is not kept is only logged. Its values are
    // bound, never written into the text.
    QString sql;
    db::Params params;
    bool kept = true;
    // Advance the progress bar by one after the statement.
    bool advance = false;

    // ColumnProbe: the branch for a present column and the one for a
    // missing column; the first failing kept step of a branch fails the probe.
    QString table;
    QString column;
    std::vector<PatchStep> whenPresent;
    std::vector<PatchStep> whenMissing;
};

PatchStep kept(const QString& sql, const db::Params& params = {});
PatchStep notKept(const QString& sql);
PatchStep probe(const QString& table, const QString& column, std::vector<PatchStep> whenPresent,
                std::vector<PatchStep> whenMissing);

struct PatchDefinition {
    int number = 0;
    QDate date;         // the fixed date written to BASE_STATUT.BASE_DATE (time 00:00)
    int progress = 1;   // maximum of the progress bar
    // A statement patch has steps; a script patch names its script (a SQL
    // file shipped with the schema, run statement by statement).
    std::vector<PatchStep> steps;
    QString script;

    bool isScript() const { return !script.isEmpty(); }
    // "1.0." followed by number - 2 and number - 1.
    QString fromVersion() const;
    QString toVersion() const;
};

// Version text of patch N: "1.0." followed by N - 1 ("1.0.0" for patch 1).
QString versionOf(int patchNumber);

// Patches 2 to 28, in order.
const std::vector<PatchDefinition>& versionPatches();
// Patch N (2 to 28). Raises std::out_of_range for another number.
const PatchDefinition& versionPatch(int number);

} // namespace quendal::schema
