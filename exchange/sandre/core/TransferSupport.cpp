/*
 * Shared helpers of the import transfers. TransferProgress drives the run's message line and bar,
 * and joinKey and dayKey make text keys for in-memory lookups. LoggedBatch logs each row that a
 * db::BatchWriter refuses, and StagedRows reads a query in blocks through a cursor that lives only
 * in the open transaction. step and finish show the maximum set last, which is 0 until setMaximum
 * is called.
 */
#include "exchange/sandre/core/TransferSupport.h"

#include "platform/db/Query.h"

namespace quendal::sandre {

// ---------------------------------------------------------------- progress

TransferProgress::TransferProgress(ImportRun& run, const QString& name, int every)
    : m_run(run)
    , m_name(name)
    , m_every(std::max(1, every))
{
    // m_every was clamped to at least 1, so the modulo in step never divides by zero.
    m_run.UpdateMessage(QStringLiteral("Transfert des données <%1>").arg(m_name));
    m_run.moveBar(0, 0);
}

void TransferProgress::setMaximum(int maximum)
{
    m_maximum = maximum;
    m_run.moveBar(0, m_maximum);
}

void TransferProgress::step(int position)
{
    // Position 0 always shows; with every set to 100, positions 0, 100 and 200 update the window.
    if (position % m_every != 0)
        return;
    m_run.UpdateMessage(QStringLiteral("Transfert des données <%1> (%2 sur %3)").arg(m_name).arg(position).arg(m_maximum));
    m_run.moveBar(position, m_maximum);
}

void TransferProgress::finish()
{
    m_run.UpdateMessage(
        QStringLiteral("Transfert des données <%1> (%2 sur %3)").arg(m_name).arg(m_maximum).arg(m_maximum));
    m_run.moveBar(m_maximum, m_maximum);
}

// -------------------------------------------------------------------- keys

QString joinKey(const QVariantList& parts)
{
    QString key;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            key += QChar(0x1F);
        // A null part becomes U+001E and parts are split by U+001F, so {null, "a"} and {"", "a"}
        // differ. Integer 5 and text "5" give the same part.
        key += parts[i].isNull() ? QString(QChar(0x1E)) : parts[i].toString();
    }
    return key;
}

QString dayKey(const QDateTime& dt)
{
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
}

// ----------------------------------------------------------------- batches

LoggedBatch::LoggedBatch(ImportRun& run, const QString& table, const QStringList& columns, const QString& failure)
    : m_writer(std::make_unique<db::BatchWriter>(run.connection(), table, columns))
{
    m_writer->setRejectHandler([&run, failure, this](const db::RejectedRow& row) {
        run.refusedRow(failure.arg(1).arg(row.message));
        // onRefused is read at each refusal, so it must be set before any row can be refused.
        if (onRefused)
            onRefused(row.rowNumber);
    });
}

LoggedBatch::~LoggedBatch() = default;

qint64 LoggedBatch::finish()
{
    return m_writer->finish();
}

// ------------------------------------------------------------- staged rows

StagedRows::StagedRows(db::Connection& connection, const QString& select, int block)
    : m_connection(connection)
    , m_name(QStringLiteral("imp_") + connection.nextSavepointName())
{
    m_connection.exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR %2").arg(m_name, select));
    m_open = true;
    m_fetch = std::make_unique<db::Query>(m_connection, QStringLiteral("FETCH %1 FROM %2").arg(block).arg(m_name));
}

StagedRows::~StagedRows()
{
    if (!m_open)
        return;
    try {
        m_connection.exec(QStringLiteral("CLOSE ") + m_name);
    } catch (const db::DbError&) {
        // The transaction ended or failed: the cursor went with it.
    }
}

db::Query& StagedRows::next()
{
    // Reopening the FETCH query moves the cursor on by block rows. The returned reference is
    // refilled by the next call.
    m_fetch->close();
    m_fetch->open();
    return *m_fetch;
}

int stagedCount(db::Connection& connection, const QString& table, const QString& where)
{
    // where is appended as it stands, so a nonempty one must begin with a space.
    return connection.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + where).toInt();
}

} // namespace quendal::sandre
