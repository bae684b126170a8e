#include "platform/db/Error.h"

namespace quendal::db {

DbError::DbError(const QString& message, const QString& sqlState, const QString& statement)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_sqlState(sqlState)
    , m_statement(statement)
{
}

RowGoneError::RowGoneError(const QString& statement)
    : DbError(QString::fromUtf8(kRowGoneMessage), {}, statement)
{
}

} // namespace quendal::db
