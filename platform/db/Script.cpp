/*
 * Runs a script's statements one at a time, recording each success or failure and consulting the
 * error handler after every failure.
 */
#include "platform/db/Script.h"

#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

namespace quendal::db {

ScriptResult ScriptRunner::run(const QString& script)
{
    return run(splitStatements(script));
}

ScriptResult ScriptRunner::run(const QStringList& statements)
{
    ScriptResult result;
    // Read once before the loop, so a script statement that opens or ends a transaction does not
    // change how later ones are wrapped.
    const bool inTransaction = m_connection.inTransaction();
    for (int i = 0; i < statements.size(); ++i) {
        const QString& sql = statements[i];
        if (m_onStatement)
            m_onStatement(i, sql);
        try {
            if (inTransaction) {
                // If the statement throws, the savepoint's destructor undoes it, keeping the
                // transaction usable for the next one.
                Savepoint sp(m_connection);
                m_connection.execRaw(sql, sql, {});
                sp.release();
            } else {
                // Text with ":name" is sent as it stands: scripts carry no parameters.
                m_connection.execRaw(sql, sql, {});
            }
            ++result.executed;
        } catch (const DbError& e) {
            ++result.failed;
            ScriptError err{i, sql, e.message(), e.sqlState()};
            result.errors.append(err);
            if (m_onError && m_onError(err) == ScriptAction::Stop) {
                result.stopped = true;
                break;
            }
        }
    }
    return result;
}

} // namespace quendal::db
