#pragma once

#include "platform/db/Connection.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace quendal::db {

struct RejectedRow {
    qint64 rowNumber = 0;   // 1-based, in the order rows were added
    QVariantList values;    // text forms as sent, NULL as a null QVariant
    QString message;        // the server's message
};

// Writes many rows into one table in batches (10,000 rows by default) with
// COPY. Each batch runs inside a savepoint (inside a transaction of its own
// when the connection has none). When a batch fails, its rows are written one
// by one, each rejected row is reported to the reject handler with the
// server's message, and only the rows written are counted: good rows are
// never lost because one row is bad.
//
//     BatchWriter w(conn, "t_result_j", {"s_id", "date_mesure", "valeur"});
//     for (...) {
//         w << code << day << value;
//         w.endRow();
//     }
//     w.finish();
//
// Rows stream to the server while the batch fills. Running another statement
// on the connection meanwhile is allowed: the rows so far are then written as
// a batch of their own, and the writer keeps later batches whole until they
// are full. Rows still pending when the writer dies are not written: call
// finish().
//
// A number that is not finite (an infinity, NaN) is never written: its row
// is refused at once, reported to the reject handler ("Valeur non finie
// (Infinity) refusée pour la colonne valeur") and counted as rejected.
class BatchWriter final : private ConnectionUser {
public:
    static constexpr int DefaultBatchSize = 10000;

    BatchWriter(Connection& connection, const QString& table, const QStringList& columns,
                int batchSize = DefaultBatchSize);
    ~BatchWriter();
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    void setRejectHandler(std::function<void(const RejectedRow&)> handler)
    {
        m_onReject = std::move(handler);
    }

    // Values of the current row, in column order. Invalid dates are NULL.
    BatchWriter& operator<<(std::nullptr_t);
    BatchWriter& operator<<(int v);
    BatchWriter& operator<<(qint64 v);
    BatchWriter& operator<<(double v);
    BatchWriter& operator<<(bool v);
    BatchWriter& operator<<(QStringView v);
    BatchWriter& operator<<(const QString& v) { return *this << QStringView(v); }
    BatchWriter& operator<<(const char* v) { return *this << QString::fromUtf8(v); }
    BatchWriter& operator<<(const QDate& v);
    BatchWriter& operator<<(const QDateTime& v);
    BatchWriter& operator<<(const QVariant& v);
    // Ends the current row; a full batch is written at once.
    void endRow();

    // A whole row at once.
    void addRow(const QVariantList& values);

    // Writes the pending rows.
    void flush();
    // Writes the pending rows and returns the number of rows written in all.
    qint64 finish();

    qint64 written() const { return m_written; }
    qint64 rejected() const { return m_rejected; }
    // Batches written so far.
    int batches() const { return m_batches; }
    int pendingRows() const { return int(m_rowStarts.size()); }

private:
    void releaseConnection() override;
    void beginValue();
    // Refuses the row being built because of the value of the current column.
    void refuseValue(const QByteArray& text);
    void appendRaw(const char* data, qsizetype size) { m_buffer.append(data, size); }
    void appendEscaped(const char* data, qsizetype size);
    void startCopy();
    void sendPending();
    void writeBatch();
    void abandonCopy();
    void writeRowByRow(qsizetype end);
    QVariantList decodeLine(qsizetype begin, qsizetype end) const;

    Connection& m_connection;
    QString m_copySql;
    QString m_insertSql;
    int m_columnCount;
    QStringList m_columns;               // lower-cased, for the messages
    QString m_rowRefusal;                // why the row being built is refused
    int m_batchSize;
    std::function<void(const RejectedRow&)> m_onReject;

    QByteArray m_buffer;                 // COPY text of the batch being written
    std::vector<qsizetype> m_rowStarts;  // offset of each complete row of the batch
    std::vector<qint64> m_rowNumbers;    // its number among the rows added
    qsizetype m_rowStart = 0;            // offset of the row being built
    qsizetype m_sent = 0;                // bytes of the buffer already streamed
    int m_valuesInRow = 0;
    qint64 m_rowsAdded = 0;              // rows ended so far (pending included)
    qint64 m_written = 0;
    qint64 m_rejected = 0;
    int m_batches = 0;

    bool m_streaming = true;             // stream rows while the batch fills
    bool m_copyActive = false;
    bool m_ownTransaction = false;
    QString m_savepoint;
};

// "schema.table" or "table" as quoted identifiers (names are lower-cased, as
// PostgreSQL folds unquoted names).
QString quoteTableName(const QString& table);

} // namespace quendal::db
