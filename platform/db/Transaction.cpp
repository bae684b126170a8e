#include "platform/db/Transaction.h"

namespace quendal::db {

namespace {

// Runs a control statement without raising from a destructor.
void quietly(Connection& c, const QString& sql)
{
    try {
        if (c.isOpen())
            c.exec(sql);
    } catch (const DbError&) {
    }
}

} // namespace

Transaction::Transaction(Connection& connection) : m_connection(connection)
{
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
    m_active = false;
    if (m_savepoint.isEmpty())
        m_connection.exec(QStringLiteral("COMMIT"));
    else
        m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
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
        m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
}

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
    if (!m_active)
        return;
    m_active = false;
    quietly(m_connection, QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_name);
    quietly(m_connection, QStringLiteral("RELEASE SAVEPOINT ") + m_name);
}

void Savepoint::release()
{
    if (!m_active)
        return;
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

} // namespace quendal::db
