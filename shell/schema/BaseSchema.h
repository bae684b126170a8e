#pragma once

// The base schema script: every table of the current version, created empty,
// and the probe that tells start-up whether a database holds the schema.

#include "platform/db/Connection.h"
#include "platform/db/Script.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quendal::schema {

// The text of the base schema script (shipped inside the program).
QString baseSchemaScript();
// Its statements, in order.
QStringList baseSchemaStatements();

// The text of a SQL file shipped with the schema ("base", "L_PARAM_AS3"...).
// Raises std::runtime_error when there is no such file.
QString schemaResource(const QString& name);

// True when the connection can read BASE_STATUT and C_CONFORMITE_T1: the
// probe of the schema check at start-up. A failed probe leaves the
// connection usable.
bool ProbeQuendalTables(db::Connection& connection);

// The French message to show when the connecting user cannot create the
// schema because it does not own the database (PostgreSQL 15 lets only the
// owner create in "public"); nothing when it may.
std::optional<QString> schemaOwnershipProblem(db::Connection& connection);

// Outcome of a run of the base schema script.
struct BaseScriptRun {
    // The error flag of the run: a statement failed, the run itself failed,
    // or the user does not own the database and nothing was run.
    bool BaseScriptError = false;
    db::ScriptResult result;
    // Why the run failed as a whole (the user does not own the database, the
    // connection was lost); empty when it ran to its end.
    QString failure;
    bool ok() const { return !BaseScriptError; }
};

// Runs the base schema script statement by statement in autocommit. Each
// failing statement is passed to `onError` (by default shown in the standard
// error box through ui::prompts()) and the script goes on with the next one.
// When the user does not own the database, the script is not run: the
// ownership message is shown as a warning and the run counts as failed. An
// error of the run itself is shown as "Erreur lors de l'execution du script
// de création de la base [...]".
using ScriptErrorHandler = std::function<void(const db::ScriptError&)>;
BaseScriptRun RunBaseSchemaScript(db::Connection& connection, const ScriptErrorHandler& onError = {});

// The standard handler: the server's message in the error box.
void showScriptError(const db::ScriptError& error);

} // namespace quendal::schema
