#include "shell/core/Cascade.h"

#include <QDebug>

namespace quendal {

Cascade::Cascade(db::Connection& connection) : m_connection(connection), m_transaction(connection) {}

qint64 Cascade::run(const QString& sql, const db::Params& params)
{
    db::Savepoint sp(m_connection);
    try {
        const qint64 n = m_connection.exec(sql, params);
        sp.release();
        return n;
    } catch (const db::DbError& e) {
        sp.rollback();
        m_failures.append(sql + QStringLiteral(" : ") + e.message());
        qWarning().noquote() << "Instruction ignorée :" << sql << ":" << e.message();
        return -1;
    }
}

void Cascade::commit()
{
    m_transaction.commit();
}

} // namespace quendal
