/*
 * Implements the transaction guards: Transaction issues BEGIN or, when a transaction is already
 * open, a numbered savepoint, and Savepoint always uses one. Both finish pending streamed rows
 * before checking whether the server marked the transaction failed, in which case they roll back
 * and raise instead of committing. Destructors undo unfinished work through quietly, which
 * swallows DbError so no exception leaves a destructor.
 */
#include "platform/db/Transaction.h"

#include <libpq-fe.h>

#include <optional>

namespace quendal::db {

namespace {

// Runs a control statement without raising from a destructor.
void quietly(Connection& c, const QString& sql)
{
    try {
        // A closed connection is skipped rather than sent a statement.
        if (c.isOpen())
            c.exec(sql);
    } catch (const DbError&) {
    }
}

bool inError(const Connection& c)
{
    // A failed statement puts the transaction in this state; the server then rejects everything
    // until a rollback. No handle counts as not in error.
    return c.handle() && PQtransactionStatus(c.handle()) == PQTRANS_INERROR;
}

DbError rolledBack(const QString& reason, const QString& statement)
{
    // The reason, when present, goes in parentheses at the end of the message.
    const QString text = reason.isEmpty()
        ? QStringLiteral("Les modifications ont été annulées : une instruction a échoué dans la transaction.")
        : QStringLiteral("Les modifications ont été annulées : une instruction a échoué dans la transaction (%1).")
              .arg(reason);
    return DbError(text, {}, statement);
}

const QString kCommit = QStringLiteral("COMMIT");

} // namespace

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
    // inTransaction() lets a streaming batch finish first: a batch writer's
    // own transaction ends there and this guard must then begin its own.
    if (m_connection.inTransaction()) {
        m_savepoint = m_connection.nextSavepointName();
        m_connection.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        m_connection.exec(QStringLiteral("BEGIN"));
    }
}

Transaction::~Transaction()
{
    if (m_active)
        rollbackQuietly();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    // Rows a batch still streams belong to this work: written (or refused) first.
    m_connection.releaseHolder();
    // The check comes before COMMIT or RELEASE, so a failed unit is reported as rolled back,
    // naming the statement that would have ended it.
    if (inError(m_connection)) {
        const QString reason = m_connection.abortReason();
        rollbackQuietly();
        throw rolledBack(reason, m_savepoint.isEmpty() ? kCommit : QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
    // Cleared before the statement runs, so if it throws the destructor does not roll back again.
    m_active = false;
    if (m_savepoint.isEmpty()) {
        // The server answers a COMMIT it could not honour with ROLLBACK.
        const detail::ResultPtr r = m_connection.execRaw(kCommit, kCommit, {});
        if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw rolledBack({}, kCommit);
    } else {
        m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_savepoint.isEmpty()) {
        m_connection.exec(QStringLiteral("ROLLBACK"));
    } else {
        m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        // ROLLBACK TO keeps the savepoint defined, so it is released afterwards.
        m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}

// Used by destructors and by failed commits; every statement it sends goes through quietly, so a
// rollback on a broken connection raises nothing.
void Transaction::rollbackQuietly()
{
    m_active = false;
    if (m_savepoint.isEmpty()) {
        quietly(m_connection, QStringLiteral("ROLLBACK"));
    } else {
        quietly(m_connection, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        quietly(m_connection, QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}

Savepoint::Savepoint(Connection& connection)
    : m_connection(connection)
    , m_name(connection.nextSavepointName())
{
    m_connection.exec(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    if (m_active)
        rollbackQuietly();
}

void Savepoint::release()
{
    if (!m_active)
        return;
    m_connection.releaseHolder();
    // Same order as Transaction::commit: streamed rows first, then the error check.
    if (inError(m_connection)) {
        const QString reason = m_connection.abortReason();
        rollbackQuietly();
        throw rolledBack(reason, QStringLiteral("RELEASE SAVEPOINT ") + m_name);
    }
    m_active = false;
    m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

void Savepoint::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

void Savepoint::rollbackQuietly()
{
    m_active = false;
    quietly(m_connection, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    quietly(m_connection, QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

bool trySavepoint(Connection& connection, const std::function<void()>& fn, QString* error)
{
    std::optional<Transaction> unit;
    try {
        // Built inside the try, so a failing BEGIN or SAVEPOINT also yields false, with unit left
        // empty.
        unit.emplace(connection);
        fn();
        unit->commit();
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.message();
        // Undone by the guard; should even that fail, the enclosing
        // transaction stays in error and its own commit will say so.
        unit.reset();
        return false;
    }
}

} // namespace quendal::db
