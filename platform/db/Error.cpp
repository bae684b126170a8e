/*
 * Builds the data layer's exceptions: each keeps its message, SQLSTATE and statement; the
 * lost-connection form prefixes a fixed notice and sets the lost flag.
 */
#include "platform/db/Error.h"

namespace quendal::db {

namespace {

QString lostConnectionText(const QString& reason)
{
    const QString lost = QString::fromUtf8(kConnectionLostMessage);
    return reason.isEmpty() ? lost : lost + QStringLiteral("\n(") + reason + QLatin1Char(')');
}

} // namespace

DbError::DbError(const QString& message, const QString& sqlState, const QString& statement)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_sqlState(sqlState)
    , m_statement(statement)
{
}

DbError::DbError(Lost, const QString& reason, const QString& sqlState, const QString& statement)
    : DbError(lostConnectionText(reason), sqlState, statement)
{
    // Set in the body because a delegating constructor can initialize no other member.
    m_connectionLost = true;
}

RowGoneError::RowGoneError(const QString& statement)
    : DbError(QString::fromUtf8(kRowGoneMessage), {}, statement)
{
}

} // namespace quendal::db
