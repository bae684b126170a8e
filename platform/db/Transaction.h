#pragma once

#include "platform/db/Connection.h"

#include <functional>

namespace quendal::db {

// A transaction for the life of the guard: BEGIN at construction, COMMIT by
// commit(), ROLLBACK when the guard dies uncommitted (an exception passing
// through, an early return). When the connection is already in a transaction
// the guard works as a savepoint inside it, so guards nest. A batch still
// streaming its rows on the connection is written first.
//
// A statement that fails inside the guard leaves the transaction in error:
// PostgreSQL then undoes everything at COMMIT. commit() never hides that: it
// rolls the guard's work back and raises a DbError. A failure the caller
// expects goes through trySavepoint() (or a Savepoint) instead of a bare catch.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Keeps the work; raises a DbError, the work undone, when a statement
    // failed inside the guard.
    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    void rollbackQuietly();

    Connection& m_connection;
    QString m_savepoint; // empty for a top-level transaction
    bool m_active = true;
};

// A savepoint inside the current transaction: release() keeps its work,
// rollback() (or the guard dying unreleased) undoes it and leaves the
// transaction usable. Like Transaction::commit(), release() of a savepoint
// whose work failed undoes it and raises.
class Savepoint {
public:
    explicit Savepoint(Connection& connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release();
    void rollback();

private:
    void rollbackQuietly();

    Connection& m_connection;
    QString m_name;
    bool m_active = true;
};

// Runs `fn` as one unit that may fail: inside a savepoint when a transaction
// is open (a transaction of its own otherwise). On success its work is kept
// and the result is true. When it raises a DbError, its work is undone, the
// enclosing transaction stays usable, `error` receives the server's message
// and the result is false. Other exceptions pass through, the work undone.
bool trySavepoint(Connection& connection, const std::function<void()>& fn, QString* error = nullptr);

} // namespace quendal::db
