#pragma once

#include "platform/db/Error.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace quendal::db {

struct ConnectionParams {
    QString server = QStringLiteral("localhost");
    int port = 5432;
    QString user;
    // Empty: libpq looks in the user's password file (~/.pgpass) itself.
    QString password;
    QString database;
    QString applicationName;
    int connectTimeoutSeconds = 10;
};

// Parameters of one statement, by upper-cased name (":s_id" and ":S_ID" are
// the same parameter).
using Params = QHash<QString, QVariant>;

namespace detail {
struct ResultDeleter {
    void operator()(pg_result* r) const;
};
using ResultPtr = std::shared_ptr<pg_result>;
} // namespace detail

// Something that holds the connection between statements (a COPY streaming
// its rows). Before any other statement runs, the connection asks it to
// finish what it started.
class ConnectionUser {
public:
    virtual void releaseConnection() = 0;

protected:
    ~ConnectionUser() = default;
};

// One PostgreSQL connection. Not copyable; every query of the program is
// created on the connection it runs on. Errors raise DbError; once the
// connection is lost, every statement's error says so (connectionLost()).
class Connection {
public:
    Connection();
    explicit Connection(const ConnectionParams& params);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setParams(const ConnectionParams& params);
    const ConnectionParams& params() const { return m_params; }

    void open();
    void close();
    bool isOpen() const;

    // The server-side process of this connection (as in pg_stat_activity).
    int backendPid() const;

    // Sets the application name seen by the server in pg_stat_activity, on the
    // live connection when open, and for the next opening in any case. On a
    // connection lost, raises the DbError that says so (after keeping the
    // name).
    void setApplicationName(const QString& name);
    QString applicationName() const { return m_params.applicationName; }

    // Runs one statement; returns the number of rows it affected (or returned).
    qint64 exec(const QString& sql, const Params& params = {});
    // Runs a statement meant for exactly one existing row (the save of a row
    // read earlier). Raises RowGoneError when it touched none (another
    // workstation deleted the row meanwhile) and a DbError when it touched
    // several; inside a transaction guard, the work is then undone.
    void execOne(const QString& sql, const Params& params = {});
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});

    // Whether a transaction is open, once a holder of the connection (a batch
    // streaming its rows) has let go of it: a batch writer's own transaction
    // ends then and does not count.
    bool inTransaction();
    // The server's message of the last statement that failed on this
    // connection while a transaction was open and left it in error; empty
    // when unknown or when the transaction is no longer in error.
    QString abortReason() const;

    // Databases of the server, sorted by name (templates excluded).
    QStringList listDatabases();
    // CREATE DATABASE "name" in UTF-8 with the ICU French collation fr-FR
    // (the name is a quoted identifier).
    void createDatabase(const QString& name);

    // The raw libpq handle, for the few places that need it (COPY).
    pg_conn* handle() const { return m_conn; }

    // Runs a statement whose text already holds $n placeholders, with its
    // parameters in order. Used by Query, BatchWriter and Connection itself.
    detail::ResultPtr execRaw(const QString& originalSql, const QString& text,
                              const QVariantList& values);

    // Raises a DbError for the connection's last error.
    [[noreturn]] void throwLastError(const QString& statement) const;

    // A fresh savepoint name, unique on this connection.
    QString nextSavepointName();

    // Registers the one holder of the connection (nullptr to clear). Any
    // statement, and closing, first makes the holder release it.
    void setHolder(ConnectionUser* holder) { m_holder = holder; }
    ConnectionUser* holder() const { return m_holder; }
    // Makes the holder, if any, finish what it started (a transaction guard
    // does so before it looks at the transaction state).
    void releaseHolder();

private:

    ConnectionParams m_params;
    pg_conn* m_conn = nullptr;
    int m_savepointCounter = 0;
    ConnectionUser* m_holder = nullptr;
    QString m_abortReason;
};

struct ParsedSql;
// The values of a parsed statement's parameters, in placeholder order.
// Raises DbError for a parameter without a value.
QVariantList orderedParameterValues(const ParsedSql& parsed, const Params& params, const QString& sql);

// Checks a result of a statement run on `conn` for failure and raises the
// server's error when it failed (see failureOn).
void checkResult(const pg_conn* conn, pg_result* result, const QString& statement);

// libpq's message for the last failure on `conn`; for no connection at all,
// that it is not open.
QString lastErrorText(const pg_conn* conn);

// The error of a statement that failed on `conn` with `message`, the
// server's or libpq's own: that message as it stands while the connection is
// sound; once libpq finds the connection bad (the failure lost it, or it was
// lost before), an error that says first that it is lost.
DbError failureOn(const pg_conn* conn, const QString& message, const QString& sqlState, const QString& statement);

} // namespace quendal::db
