/*
 * Builds rows as PostgreSQL COPY text in one buffer: each << appends one tab-separated, escaped
 * value, and endRow either closes the row or discards it. Each complete row is recorded by its
 * offset and its number. A full batch is written with COPY inside a savepoint, and while a batch
 * fills, whole rows are streamed in chunks once enough bytes are ready. When the server rejects a
 * batch, the savepoint is rolled back and each row is decoded back into values and inserted alone,
 * with failures passed to the reject handler. The connection calls releaseConnection when another
 * statement needs it, which ends the open COPY as a batch and turns off streaming.
 */
#include "platform/db/BatchWriter.h"

#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Wire.h"

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <utility>

namespace quendal::db {

namespace {

// Rows are sent as soon as this much of them is ready: the server works
// on them while the batch fills, and what is left for it when the batch
// ends, and the writer waits, is small.
constexpr qsizetype StreamChunk = 32 * 1024;

// Writes v as exactly two decimal digits and returns the position after them; this holds only for
// 0..99, so 7 gives "07".
char* twoDigits(char* p, int v)
{
    *p++ = char('0' + v / 10);
    *p++ = char('0' + v % 10);
    return p;
}

// Writes YYYY-MM-DD in ten characters, with the year zero-padded to four digits: year 987, month
// 3, day 5 gives "0987-03-05". Callers send years outside 1..9999 elsewhere because only four
// digits are written.
char* writeDate(char* p, const QDate& d)
{
    const int y = d.year();
    *p++ = char('0' + y / 1000 % 10);
    *p++ = char('0' + y / 100 % 10);
    *p++ = char('0' + y / 10 % 10);
    *p++ = char('0' + y % 10);
    *p++ = '-';
    p = twoDigits(p, d.month());
    *p++ = '-';
    return twoDigits(p, d.day());
}

} // namespace

// Each dot-separated part is trimmed, lower-cased and quoted on its own, then the parts are joined
// with '.': " Usine . T_Res" gives the quoted "usine" and "t_res".
QString quoteTableName(const QString& table)
{
    QStringList parts;
    for (const QString& p : table.split(QLatin1Char('.')))
        parts.append(quoteIdentifier(p.trimmed().toLower()));
    return parts.join(QLatin1Char('.'));
}

// A batchSize of zero or less falls back to DefaultBatchSize. COPY and the row-by-row INSERT share
// one quoted column list, so each decoded COPY line matches the placeholders: three columns give
// "VALUES ($1,$2,$3)".
BatchWriter::BatchWriter(Connection& connection, const QString& table, const QStringList& columns,
                         int batchSize)
    : m_connection(connection)
    , m_columnCount(int(columns.size()))
    , m_batchSize(batchSize > 0 ? batchSize : DefaultBatchSize)
{
    QStringList quoted;
    QStringList placeholders;
    for (int i = 0; i < columns.size(); ++i) {
        m_columns.append(columns[i].trimmed().toLower());
        quoted.append(quoteIdentifier(columns[i].trimmed().toLower()));
        placeholders.append(QLatin1Char('$') + QString::number(i + 1));
    }
    const QString target = quoteTableName(table) + QStringLiteral(" (") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
    m_copySql = QStringLiteral("COPY ") + target + QStringLiteral(" FROM STDIN");
    m_insertSql = QStringLiteral("INSERT INTO ") + target + QStringLiteral(" VALUES (")
        + placeholders.join(QLatin1Char(',')) + QLatin1Char(')');
    m_buffer.reserve(1 << 20);
}

BatchWriter::~BatchWriter()
{
    // A COPY still open at destruction is cancelled, so pending rows are dropped rather than
    // written.
    if (m_copyActive)
        abandonCopy();
}

// ------------------------------------------------------------ row building

void BatchWriter::beginValue()
{
    // Every value except the first of a row is preceded by a tab. The count lets endRow check the
    // row against the column count and lets refuseValue name the current column.
    if (m_valuesInRow > 0)
        m_buffer.append('\t');
    ++m_valuesInRow;
}

void BatchWriter::appendEscaped(const char* data, qsizetype size)
{
    // Only the backslash and the three characters that COPY text treats as separators are escaped;
    // every other byte, including UTF-8 sequences, passes through unchanged.
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        switch (c) {
        case '\\': m_buffer.append("\\\\", 2); break;
        case '\t': m_buffer.append("\\t", 2); break;
        case '\n': m_buffer.append("\\n", 2); break;
        case '\r': m_buffer.append("\\r", 2); break;
        default: m_buffer.append(c);
        }
    }
}

BatchWriter& BatchWriter::operator<<(std::nullptr_t)
{
    beginValue();
    // \N is the NULL marker of COPY text, and decodeLine reads it back as a null QVariant.
    appendRaw("\\N", 2);
    return *this;
}

BatchWriter& BatchWriter::operator<<(int v)
{
    return *this << qint64(v);
}

BatchWriter& BatchWriter::operator<<(qint64 v)
{
    beginValue();
    // Any qint64 fits in 24 bytes, since its decimal form has at most 20 characters with the sign.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    appendRaw(buf, res.ptr - buf);
    return *this;
}

void BatchWriter::refuseValue(const QByteArray& text)
{
    // Only the first refusal of a row is kept. m_valuesInRow - 1 is the current column's index
    // because beginValue has already counted it.
    if (m_rowRefusal.isEmpty())
        m_rowRefusal = QStringLiteral("Valeur non finie (%1) refusée pour la colonne %2")
                           .arg(QString::fromLatin1(text), m_columns.value(m_valuesInRow - 1));
}

BatchWriter& BatchWriter::operator<<(double v)
{
    beginValue();
    if (std::isfinite(v)) {
        char buf[32];
        // to_chars without a format gives the shortest text that reads back as the same double, so
        // 0.1 is written as "0.1".
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        appendRaw(buf, res.ptr - buf);
    } else {
        // Kept in the row's text for the reject handler; the row goes no
        // further.
        const QByteArray text = formatDouble(v);
        // The text goes into the buffer so that decodeLine hands it to the reject handler; endRow
        // then removes the row.
        m_buffer.append(text);
        refuseValue(text);
    }
    return *this;
}

BatchWriter& BatchWriter::operator<<(bool v)
{
    beginValue();
    m_buffer.append(v ? 't' : 'f');
    return *this;
}

BatchWriter& BatchWriter::operator<<(QStringView v)
{
    beginValue();
    // UTF-16 to UTF-8 with COPY escapes, straight into the buffer.
    const qsizetype n = v.size();
    // A valid surrogate pair is combined into one code point and both units are consumed. A lone
    // surrogate cannot be encoded in UTF-8 and becomes U+FFFD.
    for (qsizetype i = 0; i < n; ++i) {
        char32_t u = v[i].unicode();
        if (u < 0x80) {
            switch (u) {
            case '\\': appendRaw("\\\\", 2); break;
            case '\t': appendRaw("\\t", 2); break;
            case '\n': appendRaw("\\n", 2); break;
            case '\r': appendRaw("\\r", 2); break;
            default: m_buffer.append(char(u));
            }
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && v[i + 1].isLowSurrogate()) {
            u = QChar::surrogateToUcs4(char16_t(u), v[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(u)) {
            u = 0xFFFD;
        }
        char buf[4];
        int len;
        // Example: é (U+00E9) gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
        if (u < 0x800) {
            buf[0] = char(0xC0 | (u >> 6));
            buf[1] = char(0x80 | (u & 0x3F));
            len = 2;
        } else if (u < 0x10000) {
            buf[0] = char(0xE0 | (u >> 12));
            buf[1] = char(0x80 | ((u >> 6) & 0x3F));
            buf[2] = char(0x80 | (u & 0x3F));
            len = 3;
        } else {
            buf[0] = char(0xF0 | (u >> 18));
            buf[1] = char(0x80 | ((u >> 12) & 0x3F));
            buf[2] = char(0x80 | ((u >> 6) & 0x3F));
            buf[3] = char(0x80 | (u & 0x3F));
            len = 4;
        }
        appendRaw(buf, len);
    }
    return *this;
}

BatchWriter& BatchWriter::operator<<(const QDate& v)
{
    // An invalid date becomes a null QVariant and so NULL. A valid date outside 1..9999 falls to
    // the QVariant overload, which has no QDate case and sends it to wire::encode.
    if (!v.isValid() || v.year() < 1 || v.year() > 9999)
        return *this << QVariant(v.isValid() ? QVariant(v) : QVariant());
    beginValue();
    char buf[10];
    appendRaw(buf, writeDate(buf, v) - buf);
    return *this;
}

BatchWriter& BatchWriter::operator<<(const QDateTime& v)
{
    // A valid date-time out of range reaches the QDateTime case of the QVariant overload, fails
    // the same range check there, and goes on to wire::encode, so the two overloads never call
    // each other in a loop.
    if (!v.isValid() || v.date().year() < 1 || v.date().year() > 9999)
        return *this << QVariant(v.isValid() ? QVariant(v) : QVariant());
    beginValue();
    const QTime t = v.time();
    // The longest form fits: 10 date + 1 space + 8 time + 4 for ".mmm" = 23 bytes. No zone or
    // offset is appended.
    char buf[24];
    char* p = writeDate(buf, v.date());
    *p++ = ' ';
    p = twoDigits(p, t.hour());
    *p++ = ':';
    p = twoDigits(p, t.minute());
    *p++ = ':';
    p = twoDigits(p, t.second());
    // Milliseconds are written only when nonzero, always as three digits: 45 ms gives ".045".
    if (const int ms = t.msec()) {
        *p++ = '.';
        *p++ = char('0' + ms / 100);
        p = twoDigits(p, ms % 100);
    }
    appendRaw(buf, p - buf);
    return *this;
}

BatchWriter& BatchWriter::operator<<(const QVariant& v)
{
    // A null variant becomes NULL whatever its type, before the switch is reached.
    if (v.isNull())
        return *this << nullptr;
    // The usual types written straight, as wire::encode would write them.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return *this << v.toDouble();
    // The QString is read in place through constData rather than through a QString conversion.
    case QMetaType::QString: return *this << QStringView(*static_cast<const QString*>(v.constData()));
    case QMetaType::Int:
    case QMetaType::LongLong: return *this << v.toLongLong();
    case QMetaType::QDateTime: {
        const QDateTime& dt = *static_cast<const QDateTime*>(v.constData());
        if (dt.isValid() && dt.date().year() >= 1 && dt.date().year() <= 9999)
            return *this << dt;
        break;
    }
    default: break;
    }
    // Any other type goes through wire::encode, the encoder used for query parameters. If it
    // yields no text the value is NULL; otherwise the text is escaped for COPY.
    const std::optional<QByteArray> text = wire::encode(v);
    if (!text)
        return *this << nullptr;
    beginValue();
    appendEscaped(text->constData(), text->size());
    return *this;
}

void BatchWriter::endRow()
{
    // A row with the wrong number of values is cut from the buffer, and its counters and refusal
    // are reset before throwing, so the next row starts clean: 2 values for 3 columns gives "2
    // valeurs pour 3 colonnes".
    if (m_valuesInRow != m_columnCount) {
        const int got = m_valuesInRow;
        m_buffer.truncate(m_rowStart);
        m_valuesInRow = 0;
        m_rowRefusal.clear();
        throw DbError(QStringLiteral("Ligne incomplète : %1 valeurs pour %2 colonnes.").arg(got).arg(m_columnCount),
                      {}, m_copySql);
    }
    if (!m_rowRefusal.isEmpty()) {
        // The refused row is decoded before the buffer is truncated so the handler gets its
        // values. It still takes a row number, so later rows keep numbers that match the order of
        // adding, but it never enters m_rowStarts.
        const QVariantList values = decodeLine(m_rowStart, m_buffer.size());
        const QString message = std::exchange(m_rowRefusal, {});
        m_buffer.truncate(m_rowStart);
        m_valuesInRow = 0;
        ++m_rowsAdded;
        ++m_rejected;
        if (m_onReject)
            m_onReject(RejectedRow{m_rowsAdded, values, message});
        return;
    }
    m_buffer.append('\n');
    m_rowStarts.push_back(m_rowStart);
    m_rowNumbers.push_back(m_rowsAdded + 1);
    m_rowStart = m_buffer.size();
    m_valuesInRow = 0;
    ++m_rowsAdded;
    // A full batch is flushed. Otherwise, while streaming, COPY is started on demand once at least
    // StreamChunk bytes of complete rows are unsent: with 40 KiB unsent, sendPending sends 32 KiB,
    // then 8 KiB.
    if (int(m_rowStarts.size()) >= m_batchSize) {
        flush();
    } else if (m_streaming && m_rowStart - m_sent >= StreamChunk) {
        if (!m_copyActive)
            startCopy();
        sendPending();
    }
}

void BatchWriter::addRow(const QVariantList& values)
{
    for (const QVariant& v : values)
        *this << v;
    endRow();
}

// ----------------------------------------------------------------- writing

qint64 BatchWriter::finish()
{
    // m_written counts the rows written across all batches; rejected rows are not included.
    flush();
    return m_written;
}

void BatchWriter::flush()
{
    // A half-built row sits in the buffer after m_rowStart, and writeBatch clears the whole
    // buffer, so flushing now would lose it.
    if (m_valuesInRow != 0)
        throw DbError(QStringLiteral("Une ligne est commencée et non terminée."), {}, m_copySql);
    if (m_rowStarts.empty())
        return;
    writeBatch();
}

void BatchWriter::startCopy()
{
    // Statements of our own must not release us: register only once started.
    m_ownTransaction = !m_connection.inTransaction();
    // BEGIN is issued only when the connection has no transaction; in that case the whole writing
    // commits or rolls back on its own.
    if (m_ownTransaction)
        m_connection.exec(QStringLiteral("BEGIN"));
    m_savepoint = m_connection.nextSavepointName();
    try {
        m_connection.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
        // Any status other than COPY_IN becomes the server's error through checkResult. The throw
        // after it covers statuses that checkResult accepts, such as COMMAND_OK.
        PGresult* r = PQexec(m_connection.handle(), m_copySql.toUtf8().constData());
        if (!r)
            m_connection.throwLastError(m_copySql);
        const detail::ResultPtr started(r, detail::ResultDeleter());
        if (PQresultStatus(r) != PGRES_COPY_IN) {
            checkResult(m_connection.handle(), r, m_copySql); // raises with the server's message
            throw DbError(QStringLiteral("COPY n'a pas démarré."), {}, m_copySql);
        }
    } catch (...) {
        // Only a transaction begun here is rolled back, and errors from that rollback are
        // swallowed so the original exception propagates.
        if (m_ownTransaction) {
            m_ownTransaction = false;
            try {
                m_connection.exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
        }
        throw;
    }
    m_copyActive = true;
    m_sent = 0;
    // The writer becomes the holder only after COPY has started. From then on, any statement sent
    // through the connection ends this COPY first, since the server accepts no other command
    // during a COPY.
    m_connection.setHolder(this);
}

void BatchWriter::sendPending()
{
    // Only whole rows are sent: the row being built may still be cancelled.
    PGconn* conn = m_connection.handle();
    // Sends from m_sent up to the end of the last complete row, in pieces of at most StreamChunk,
    // so the int cast cannot overflow. Any return other than 1 from PQputCopyData is raised as the
    // connection's error.
    while (m_sent < m_rowStart) {
        const int len = int(std::min<qsizetype>(StreamChunk, m_rowStart - m_sent));
        if (PQputCopyData(conn, m_buffer.constData() + m_sent, len) != 1)
            m_connection.throwLastError(m_copySql);
        m_sent += len;
    }
}

void BatchWriter::releaseConnection()
{
    // Another statement wants the connection: the rows so far make a batch,
    // and from now on batches are sent whole.
    m_streaming = false;
    // With no COPY open the connection is already free; only streaming is turned off.
    if (!m_copyActive)
        return;
    // The half-built row is set aside. The complete rows are written as a batch, or the COPY is
    // cancelled when there are none, and the row is then put back at offset 0 so building it can
    // continue.
    const QByteArray partial = m_buffer.mid(m_rowStart);
    const int partialValues = m_valuesInRow;
    m_buffer.truncate(m_rowStart);
    m_valuesInRow = 0;
    if (!m_rowStarts.empty())
        writeBatch();
    else
        abandonCopy();
    m_buffer = partial;
    m_rowStart = 0;
    m_valuesInRow = partialValues;
}

void BatchWriter::abandonCopy()
{
    // The holder is cleared first so that the statements below, going through the connection, do
    // not call back into releaseConnection.
    if (m_connection.holder() == this)
        m_connection.setHolder(nullptr);
    m_copyActive = false;
    PGconn* conn = m_connection.handle();
    if (conn) {
        // Ending COPY with an error message makes the server fail it. Every result must be drained
        // before the connection accepts another command.
        PQputCopyEnd(conn, "abandon");
        while (PGresult* res = PQgetResult(conn))
            PQclear(res);
    }
    // Nothing of the abandoned rows is kept: a transaction of our own holds
    // only them and simply ends.
    try {
        if (m_ownTransaction) {
            m_connection.exec(QStringLiteral("ROLLBACK"));
        } else {
            m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        }
    } catch (const DbError&) {
        // A caller's transaction left in error says so at its commit.
    }
    m_ownTransaction = false;
}

void BatchWriter::writeBatch()
{
    if (!m_copyActive)
        startCopy();
    // From here on the connection is ours again: our own statements must
    // not release us.
    if (m_connection.holder() == this)
        m_connection.setHolder(nullptr);
    // Counts every batch sent, whether its COPY succeeded or its rows fell back to one-by-one
    // inserts.
    ++m_batches;
    const qint64 rows = qint64(m_rowStarts.size());
    PGconn* conn = m_connection.handle();

    // A send failure does not throw here. The COPY is still ended, with an error message so the
    // server aborts it, and its results are drained. Only the first error, from sending, ending or
    // the server, is kept.
    std::optional<QString> failure;
    try {
        sendPending();
    } catch (const DbError& e) {
        failure = e.message();
    }
    if (PQputCopyEnd(conn, failure ? "envoi interrompu" : nullptr) != 1 && !failure)
        failure = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    while (PGresult* res = PQgetResult(conn)) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK && !failure) {
            const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
            failure = QString::fromUtf8(primary ? primary : PQresultErrorMessage(res));
        }
        PQclear(res);
    }
    m_copyActive = false;

    // The flag is cleared because this batch's own transaction ends below either way, by COMMIT or
    // by ROLLBACK.
    const bool ownTransaction = m_ownTransaction;
    m_ownTransaction = false;
    try {
        // A connection lost ends the writing with the failure that lost it:
        // nothing more can be tried on it.
        if (failure) {
            // failureOn marks the error as lost when libpq reports the connection bad. Rolling
            // back to the savepoint is then impossible, so the error is raised at once.
            if (const DbError lost = failureOn(conn, *failure, {}, m_copySql); lost.connectionLost())
                throw lost;
        }
        if (!failure) {
            m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
            m_written += rows;
        } else {
            // The savepoint undoes the whole batch, and the buffer, which still holds every row,
            // is retried row by row. With 3 rows and row 2 bad, rows 1 and 3 are written,
            // m_written grows by 2, and row 2 is reported.
            m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            m_connection.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
            writeRowByRow(m_rowStart);
        }
        if (ownTransaction)
            m_connection.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        if (ownTransaction) {
            try {
                m_connection.exec(QStringLiteral("ROLLBACK"));
            } catch (const DbError&) {
            }
        }
        // The buffer and offsets are cleared on both paths, so a batch that fails is not sent
        // again by the next flush.
        m_buffer.clear();
        m_rowStarts.clear();
        m_rowNumbers.clear();
        m_rowStart = m_sent = 0;
        throw;
    }
    m_buffer.clear();
    m_rowStarts.clear();
    m_rowNumbers.clear();
    m_rowStart = m_sent = 0;
}

QVariantList BatchWriter::decodeLine(qsizetype begin, qsizetype end) const
{
    QVariantList values;
    QByteArray current;
    bool isNull = false;
    auto push = [&] {
        values.append(isNull ? QVariant() : QVariant(QString::fromUtf8(current)));
        current.clear();
        isNull = false;
    };
    for (qsizetype i = begin; i < end; ++i) {
        const char c = m_buffer[i];
        if (c == '\t') {
            push();
        } else if (c == '\\' && i + 1 < end) {
            const char e = m_buffer[++i];
            switch (e) {
            case 'N': isNull = true; break;
            case 't': current.append('\t'); break;
            case 'n': current.append('\n'); break;
            case 'r': current.append('\r'); break;
            default: current.append(e);
            }
        } else {
            current.append(c);
        }
    }
    push();
    return values;
}

void BatchWriter::writeRowByRow(qsizetype end)
{
    for (size_t i = 0; i < m_rowStarts.size(); ++i) {
        const qsizetype begin = m_rowStarts[i];
        // Each row runs from its own offset to the next row's offset (or to end), less its
        // trailing newline.
        const qsizetype stop = (i + 1 < m_rowStarts.size() ? m_rowStarts[i + 1] : end) - 1; // drop '\n'
        const QVariantList values = decodeLine(begin, stop);
        // Each insert has its own Savepoint, released when the row succeeds and rolled back when
        // it fails. A lost connection stops the whole loop.
        Savepoint sp(m_connection);
        try {
            // Values go as text of unknown type, read by the server as COPY would.
            m_connection.execRaw(m_insertSql, m_insertSql, values);
            sp.release();
            ++m_written;
        } catch (const DbError& e) {
            if (e.connectionLost())
                throw;
            sp.rollback();
            ++m_rejected;
            if (m_onReject)
                m_onReject(RejectedRow{m_rowNumbers[i], values, e.message()});
        }
    }
}

} // namespace quendal::db
