#pragma once

// A series of statements over one plant that must all be tried, the failing
// ones skipped, and that commits as a whole: one transaction, one savepoint
// per statement. A crash or a lost connection never leaves half a plant.

#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <QStringList>

namespace quendal {

class Cascade {
public:
    explicit Cascade(db::Connection& connection);

    // Runs one statement in its own savepoint; a failure is recorded and the
    // cascade goes on. Returns the rows affected, or -1 on failure.
    qint64 run(const QString& sql, const db::Params& params = {});
    // Commits everything that succeeded (raises, everything undone, when the
    // transaction was spoilt all the same).
    void commit();

    db::Connection& connection() { return m_connection; }
    // "statement : message" of each failed statement.
    const QStringList& failures() const { return m_failures; }
    // The server's message of the last statement that failed.
    const QString& lastError() const { return m_lastError; }

private:
    db::Connection& m_connection;
    db::Transaction m_transaction;
    QStringList m_failures;
    QString m_lastError;
};

} // namespace quendal
