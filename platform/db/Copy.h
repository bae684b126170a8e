#pragma once

// COPY streams over a connection, for the callers that move whole tables as
// COPY text themselves (the dump). Rows are lines of COPY text: fields
// separated by tabs, "\N" for NULL, backslash escapes.

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quendal::db {

// A COPY the server refused. `row()` is the 1-based row of the stream the
// server named in its message, 0 when it named none.
class CopyError : public DbError {
public:
    // The failure `error` (one met on a lost connection included), at `row`.
    CopyError(const DbError& error, qint64 row) : DbError(error), m_row(row) {}
    qint64 row() const { return m_row; }

private:
    qint64 m_row;
};

// "COPY ... FROM STDIN": start() sends the statement, put() the rows,
// finish() ends the stream and raises the server's error. Any other
// statement run on the connection meanwhile first finishes the stream.
// A stream still open when the object dies is abandoned (the server then
// fails the statement, which fails the transaction it belongs to).
class CopyIn final : private ConnectionUser {
public:
    explicit CopyIn(Connection& connection);
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // Raises DbError when the statement is refused or is not a COPY FROM STDIN.
    void start(const QString& sql);
    bool isActive() const { return m_active; }
    const QString& statement() const { return m_sql; }

    // Appends COPY text (whole lines, each ended by "\n"); sent by large chunks.
    void put(QByteArrayView data);
    // One row: its COPY text without the line end.
    void putRow(QByteArrayView row);

    // Ends the stream; returns the rows the server stored. Raises CopyError.
    qint64 finish();
    // Ends the stream with a failure; never raises.
    void abandon(const char* reason);

private:
    void releaseConnection() override;
    void send();

    Connection& m_connection;
    QString m_sql;
    QByteArray m_buffer;
    bool m_active = false;
};

// "COPY ... TO STDOUT", read line by line.
class CopyOut final : private ConnectionUser {
public:
    // Raises DbError when the statement is refused or is not a COPY TO STDOUT.
    CopyOut(Connection& connection, const QString& sql);
    ~CopyOut();
    CopyOut(const CopyOut&) = delete;
    CopyOut& operator=(const CopyOut&) = delete;

    // The next row, without its line end; valid until the next call. False
    // at the end of the data, after which the statement's outcome was
    // checked (raises DbError when it failed).
    bool next(QByteArrayView& row);

private:
    void releaseConnection() override;
    void freeRow();
    void end();

    Connection& m_connection;
    QString m_sql;
    char* m_row = nullptr;
    bool m_active = false;
};

} // namespace quendal::db
