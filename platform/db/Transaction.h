#pragma once

#include "platform/db/Connection.h"

namespace quendal::db {

// A transaction for the life of the guard: BEGIN at construction, COMMIT by
// commit(), ROLLBACK when the guard dies uncommitted (an exception passing
// through, an early return). When the connection is already in a transaction
// the guard works as a savepoint inside it, so guards nest.
class Transaction {
public:
    explicit Transaction(Connection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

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
// transaction usable.
class Savepoint {
public:
    explicit Savepoint(Connection& connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release();
    void rollback();

private:
    Connection& m_connection;
    QString m_name;
    bool m_active = true;
};

} // namespace quendal::db
