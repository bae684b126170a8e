/*
 * Runs each statement inside its own savepoint of one transaction opened at construction. A
 * failing statement is undone alone and recorded, while the others wait for commit().
 */
#include "shell/core/Cascade.h"

#include <QDebug>

namespace quendal {

Cascade::Cascade(db::Connection& connection) : m_connection(connection), m_transaction(connection) {}

qint64 Cascade::run(const QString& sql, const db::Params& params)
{
    qint64 rows = -1;
    QString error;
    // trySavepoint reports the failure through its return value and the error text, which keeps
    // the cascade going.
    if (db::trySavepoint(m_connection, [&] { rows = m_connection.exec(sql, params); }, &error))
        return rows;
    m_lastError = error;
    m_failures.append(sql + QStringLiteral(" : ") + error);
    qWarning().noquote() << "Instruction ignorée :" << sql << ":" << error;
    return -1;
}

void Cascade::commit()
{
    m_transaction.commit();
}

} // namespace quendal
