#pragma once

#include <QString>
#include <stdexcept>

namespace quendal::db {

// Every failure of the data layer: a refused connection, a statement the
// server rejected, a missing parameter or field. `message()` is the text a
// window shows to the user (the server's own message when there is one).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& sqlState = {},
                     const QString& statement = {});

    const QString& message() const { return m_message; }
    // Five-character SQLSTATE of a server error, empty otherwise.
    const QString& sqlState() const { return m_sqlState; }
    // The statement that failed, as written by the caller.
    const QString& statement() const { return m_statement; }

private:
    QString m_message;
    QString m_sqlState;
    QString m_statement;
};

// The text of a save meant for one existing row that found none: another
// workstation deleted the row, or changed its key, since it was read.
inline constexpr char kRowGoneMessage[] =
    "L'enregistrement n'existe plus : il a été modifié ou supprimé sur un autre poste.";

// Raised by Connection::execOne when the statement touched no row.
class RowGoneError : public DbError {
public:
    explicit RowGoneError(const QString& statement = {});
};

} // namespace quendal::db
