/*
 * Supplies the application's base schema from SQL files built in as Qt resources and runs it
 * against a connection. schemaResource loads a script by name, and baseSchemaStatements splits the
 * base one into statements. ProbeQuendalTables tells whether two of the application's tables can
 * be read. RunBaseSchemaScript checks that the user owns the database before running every
 * statement, and gathers the failures in a BaseScriptRun.
 */
#include "shell/schema/BaseSchema.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/ui/Prompts.h"

#include <QFile>

#include <stdexcept>

// The SQL files are compiled into this static library as Qt resources.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(shell_schema_sql);
}

namespace quendal::schema {

QString schemaResource(const QString& name)
{
    // The function-local static runs the resource registration once, on first use, before any file
    // is opened.
    static const bool initialised = (initSchemaResources(), true);
    (void)initialised;
    QFile file(QStringLiteral(":/schema/%1.sql").arg(name));
    // A missing resource is raised as std::runtime_error, not as a database error.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing schema resource " + name.toStdString());
    return QString::fromUtf8(file.readAll());
}

QString baseSchemaScript()
{
    return schemaResource(QStringLiteral("base"));
}

QStringList baseSchemaStatements()
{
    return db::splitStatements(baseSchemaScript());
}

bool ProbeQuendalTables(db::Connection& connection)
{
    try {
        // Rolled back whatever happens: a failed probe inside the caller's
        // transaction must not spoil it.
        db::Transaction guard(connection);
        for (const char* sql : {"SELECT * FROM BASE_STATUT", "SELECT * FROM C_CONFORMITE_T1"}) {
            db::Query q(connection, QString::fromLatin1(sql));
            q.open();
            q.close();
        }
        return true;
    } catch (const db::DbError&) {
        return false;
    }
}

std::optional<QString> schemaOwnershipProblem(db::Connection& connection)
{
    db::Query q(connection,
                QStringLiteral("SELECT pg_catalog.pg_has_role(current_user, d.datdba, 'USAGE') AS OWNS, "
                               "pg_catalog.pg_get_userbyid(d.datdba) AS OWNER, current_user AS USR, "
                               "current_database() AS DB "
                               "FROM pg_catalog.pg_database d WHERE d.datname = current_database()"));
    q.open();
    // A missing catalogue row for the current database is not reported as a problem. Otherwise
    // pg_has_role with USAGE accepts the owner or any role that inherits the owner's rights.
    if (q.eof() || q["OWNS"].toBool())
        return std::nullopt;
    return QStringLiteral("L'utilisateur [%1] n'est pas le propriétaire de la base de données [%2] "
                          "(propriétaire : %3) : il ne peut pas y créer les tables de l'application.\n"
                          "Connectez-vous avec le propriétaire de la base, ou faites de [%1] son "
                          "propriétaire (ALTER DATABASE %2 OWNER TO %1).")
        .arg(q["USR"].toString(), q["DB"].toString(), q["OWNER"].toString());
}

void showScriptError(const db::ScriptError& error)
{
    ui::error(error.message);
}

BaseScriptRun RunBaseSchemaScript(db::Connection& connection, const ScriptErrorHandler& onError)
{
    BaseScriptRun run;
    try {
        // Checked before any statement runs: a user who does not own the database gets one
        // warning, and no statement is attempted.
        if (auto problem = schemaOwnershipProblem(connection)) {
            run.BaseScriptError = true;
            run.failure = *problem;
            ui::warning(*problem);
            return run;
        }
        db::ScriptRunner runner(connection);
        runner.setErrorHandler([&](const db::ScriptError& e) {
            run.BaseScriptError = true;
            if (onError)
                onError(e);
            else
                showScriptError(e);
            // Each failing statement marks the run and is reported, then the runner goes on, so
            // one bad statement does not stop the rest of the script.
            return db::ScriptAction::Continue;
        });
        run.result = runner.run(baseSchemaStatements());
    } catch (const db::DbError& e) {
        // The run itself failed (the connection was lost, for instance).
        run.BaseScriptError = true;
        // Errors raised by the ownership query also end up here.
        run.failure = e.message();
        ui::warning(QStringLiteral("Erreur lors de l'execution du script de création de la base [%1]").arg(e.message()));
    }
    return run;
}

} // namespace quendal::schema
