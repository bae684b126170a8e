#pragma once

#include "platform/db/Connection.h"

#include <functional>

namespace quendal::db {

struct ScriptError {
    int index = 0;          // 0-based position of the statement in the script
    QString statement;
    QString message;        // the server's message
    QString sqlState;
};

enum class ScriptAction { Continue, Stop };

struct ScriptResult {
    int executed = 0;       // statements that succeeded
    int failed = 0;
    bool stopped = false;   // the error handler asked to stop
    QList<ScriptError> errors;
    bool ok() const { return failed == 0; }
};

// Runs a script statement by statement. Outside a transaction each statement
// commits on its own (autocommit); inside one, each runs in a savepoint so a
// failed statement does not spoil the others. After a failure the error
// handler decides whether to go on (the default) or stop.
class ScriptRunner {
public:
    explicit ScriptRunner(Connection& connection) : m_connection(connection) {}

    void setErrorHandler(std::function<ScriptAction(const ScriptError&)> handler)
    {
        m_onError = std::move(handler);
    }
    // Called before each statement runs.
    void setStatementHandler(std::function<void(int index, const QString& statement)> handler)
    {
        m_onStatement = std::move(handler);
    }

    ScriptResult run(const QString& script);
    ScriptResult run(const QStringList& statements);

private:
    Connection& m_connection;
    std::function<ScriptAction(const ScriptError&)> m_onError;
    std::function<void(int, const QString&)> m_onStatement;
};

} // namespace quendal::db
