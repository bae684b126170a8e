#pragma once

#include <QString>
#include <stdexcept>

namespace quendal::db {

// The text that comes first in the error of a statement met on a connection
// that is lost (its server restarted, its server process ended): nothing
// more can be done on it, and the program does not open it again itself.
inline constexpr char kConnectionLostMessage[] =
    "La connexion au serveur de base de données est perdue : fermez le programme et relancez-le pour continuer.";

// Every failure of the data layer: a refused connection, a statement the
// server rejected, a missing parameter or field. `message()` is the text a
// window shows to the user (the server's own message when there is one).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, const QString& sqlState = {},
                     const QString& statement = {});

    // Marks a failure met on a lost connection.
    struct Lost {};
    // A failure met on a lost connection: `message()` says so first, in
    // French, then gives `reason`, libpq's or the server's own message, in
    // parentheses on a line of its own.
    DbError(Lost, const QString& reason, const QString& sqlState = {}, const QString& statement = {});

    const QString& message() const { return m_message; }
    // Five-character SQLSTATE of a server error, empty otherwise.
    const QString& sqlState() const { return m_sqlState; }
    // The statement that failed, as written by the caller.
    const QString& statement() const { return m_statement; }
    // True when the connection was lost: only a new start of the program
    // lets the user work on.
    bool connectionLost() const { return m_connectionLost; }

private:
    QString m_message;
    QString m_sqlState;
    QString m_statement;
    bool m_connectionLost = false;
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
