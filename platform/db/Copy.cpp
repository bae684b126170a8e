/*
 * Streams COPY text to and from the server over a Connection's libpq handle. CopyIn collects rows
 * in a buffer and sends them in chunks of about one megabyte. CopyOut hands out one row at a time
 * straight from libpq's memory. While either stream is active it registers itself as the
 * connection's holder, so any other statement first makes CopyIn finish or makes CopyOut read and
 * drop the rest. Every end of a stream reads all pending results with drain() so the connection
 * accepts the next statement, and failures pass through failureOn.
 */
#include "platform/db/Copy.h"

#include <libpq-fe.h>

#include <QRegularExpression>

namespace quendal::db {

namespace {

// Buffer size that triggers a send; a chunk can exceed it by whatever the last append added.
constexpr qsizetype kChunk = 1 << 20;

// The server's message of a failed result: the primary text (or the whole error message when there
// is none), trimmed, followed by the detail on a second line when present.
QString resultMessage(const PGresult* r)
{
    const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    QString msg = QString::fromUtf8(primary ? primary : PQresultErrorMessage(r)).trimmed();
    if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL))
        msg += QLatin1Char('\n') + QString::fromUtf8(detail);
    return msg;
}

// Reads and frees every result still pending; libpq takes no new statement until PQgetResult
// returns null.
void drain(pg_conn* pg)
{
    while (PGresult* r = PQgetResult(pg))
        PQclear(r);
}

} // namespace

// ---------------------------------------------------------------- CopyIn

CopyIn::CopyIn(Connection& connection) : m_connection(connection)
{
    // Room for a chunk plus 64 KiB, so the append that crosses the chunk size usually needs no
    // reallocation.
    m_buffer.reserve(kChunk + (64 << 10));
}

CopyIn::~CopyIn()
{
    abandon("flux interrompu");
}

void CopyIn::start(const QString& sql)
{
    // A COPY still active is ended first, so its errors are raised here, before the new statement
    // runs.
    if (m_active)
        finish();
    m_sql = sql;
    m_buffer.clear();
    const auto r = m_connection.execRaw(sql, sql, {});
    // The statement ran without error but was not a COPY FROM STDIN; its results are drained
    // before refusing it.
    if (PQresultStatus(r.get()) != PGRES_COPY_IN) {
        drain(m_connection.handle());
        throw DbError(QStringLiteral("L'instruction n'est pas une copie vers la base de données."), {}, sql);
    }
    m_active = true;
    m_connection.setHolder(this);
}

void CopyIn::put(QByteArrayView data)
{
    m_buffer.append(data);
    if (m_buffer.size() >= kChunk)
        send();
}

void CopyIn::putRow(QByteArrayView row)
{
    m_buffer.append(row);
    m_buffer.append('\n');
    if (m_buffer.size() >= kChunk)
        send();
}

void CopyIn::send()
{
    if (m_buffer.isEmpty())
        return;
    // Any return other than 1 counts as a failure of the connection.
    if (PQputCopyData(m_connection.handle(), m_buffer.constData(), int(m_buffer.size())) != 1)
        throw failureOn(m_connection.handle(), lastErrorText(m_connection.handle()), {}, m_sql);
    m_buffer.clear();
}

qint64 CopyIn::finish()
{
    if (!m_active)
        return 0;
    pg_conn* pg = m_connection.handle();
    // The holder is cleared first, so nothing re-enters finish() through releaseConnection().
    if (m_connection.holder() == this)
        m_connection.setHolder(nullptr);
    try {
        send();
    } catch (...) {
        abandon("envoi interrompu");
        throw;
    }
    m_active = false;
    if (PQputCopyEnd(pg, nullptr) != 1) {
        const DbError failure = failureOn(pg, lastErrorText(pg), {}, m_sql);
        drain(pg);
        throw failure;
    }
    // After the end marker the server sends one result: COMMAND_OK with the stored row count, or
    // the refusal of the COPY.
    PGresult* r = PQgetResult(pg);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    qint64 rows = 0;
    QString message;
    QString state;
    qint64 failedRow = 0;
    if (ok) {
        const char* tuples = PQcmdTuples(r);
        // The count comes as text, e.g. "1500" gives 1500; empty or missing text gives 0.
        rows = tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
    } else if (r) {
        message = resultMessage(r);
        if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE))
            state = QString::fromLatin1(s);
        // "COPY t, line 12, column x: ..." names the row of the stream.
        static const QRegularExpression rowRe(QStringLiteral("\\bline (\\d+)"));
        const auto m = rowRe.match(QString::fromUtf8(PQresultErrorField(r, PG_DIAG_CONTEXT)));
        if (m.hasMatch())
            failedRow = m.captured(1).toLongLong();
    } else {
        // No result at all: libpq's own message explains why.
        message = lastErrorText(pg);
    }
    if (r)
        PQclear(r);
    // Drained before raising, so the connection can serve the caller's next statement.
    drain(pg);
    if (!ok)
        throw CopyError(failureOn(pg, message, state, m_sql), failedRow);
    return rows;
}

void CopyIn::abandon(const char* reason)
{
    if (!m_active)
        return;
    // Cleared first, so a second call (the destructor after a failed finish) does nothing.
    m_active = false;
    m_buffer.clear();
    if (m_connection.holder() == this)
        m_connection.setHolder(nullptr);
    if (pg_conn* pg = m_connection.handle()) {
        // Ending with a reason makes the server fail the COPY; its outcome is drained and
        // discarded, so nothing raises here.
        PQputCopyEnd(pg, reason);
        drain(pg);
    }
}

void CopyIn::releaseConnection()
{
    finish();
}

// ---------------------------------------------------------------- CopyOut

CopyOut::CopyOut(Connection& connection, const QString& sql) : m_connection(connection), m_sql(sql)
{
    const auto r = m_connection.execRaw(sql, sql, {});
    if (PQresultStatus(r.get()) != PGRES_COPY_OUT) {
        drain(m_connection.handle());
        throw DbError(QStringLiteral("L'instruction n'est pas une copie depuis la base de données."), {}, sql);
    }
    m_active = true;
    m_connection.setHolder(this);
}

CopyOut::~CopyOut()
{
    // The last row handed out by next() is libpq memory and is freed here.
    freeRow();
    if (m_active) {
        // Reads what is left, so that the connection serves again.
        m_active = false;
        if (m_connection.holder() == this)
            m_connection.setHolder(nullptr);
        if (pg_conn* pg = m_connection.handle()) {
            char* data = nullptr;
            // Synchronous reads (async flag 0) until PQgetCopyData returns -1 at the end or -2 on
            // error.
            while (PQgetCopyData(pg, &data, 0) >= 0)
                PQfreemem(data);
            drain(pg);
        }
    }
}

void CopyOut::freeRow()
{
    if (m_row) {
        PQfreemem(m_row);
        m_row = nullptr;
    }
}

bool CopyOut::next(QByteArrayView& row)
{
    // Freeing the previous row here is what limits the view given by the last call to that call.
    freeRow();
    if (!m_active)
        return false;
    pg_conn* pg = m_connection.handle();
    const int length = PQgetCopyData(pg, &m_row, 0);
    if (length >= 0) {
        qsizetype n = length;
        // Server rows end with a newline, which is dropped: "a\tb\n" (4 bytes) becomes "a\tb" (3
        // bytes).
        if (n > 0 && m_row[n - 1] == '\n')
            --n;
        row = QByteArrayView(m_row, n);
        return true;
    }
    // On -1 or -2 no buffer was given; end() reads the statement's result and may raise its error
    // first, otherwise -2 raises libpq's message.
    m_row = nullptr;
    end();
    if (length == -2)
        throw failureOn(pg, lastErrorText(pg), {}, m_sql);
    return false;
}

void CopyOut::end()
{
    m_active = false;
    if (m_connection.holder() == this)
        m_connection.setHolder(nullptr);
    pg_conn* pg = m_connection.handle();
    // The result after the data tells whether the statement succeeded; no result at all is a
    // failure with libpq's message.
    PGresult* r = PQgetResult(pg);
    const bool ok = r && PQresultStatus(r) == PGRES_COMMAND_OK;
    QString message;
    QString state;
    if (!ok && r) {
        message = resultMessage(r);
        if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE))
            state = QString::fromLatin1(s);
    } else if (!ok) {
        message = lastErrorText(pg);
    }
    if (r)
        PQclear(r);
    drain(pg);
    if (!ok)
        throw failureOn(pg, message, state, m_sql);
}

void CopyOut::releaseConnection()
{
    // Another statement cannot run in the middle of the data: the rest is
    // read and dropped.
    m_active = false;
    // Any view handed out by next() becomes invalid here.
    freeRow();
    if (pg_conn* pg = m_connection.handle()) {
        char* data = nullptr;
        while (PQgetCopyData(pg, &data, 0) >= 0)
            PQfreemem(data);
        drain(pg);
    }
}

} // namespace quendal::db
