/*
 * Manages the staging tables that every workstation shares. A session advisory lock held by
 * StagingGuard keeps two imports from staging at once. emptyStagingTables truncates the nine
 * listed tables in order while that guard is held, and stops at the first one that fails. Each
 * StagingBatch buffers one table's rows for the bulk writer and keeps the key of every row since
 * the last flush, so that a row the writer rejects by its running number can be logged and its key
 * passed to onRefused.
 */
#include "exchange/sandre/core/ImportStaging.h"

#include "exchange/sandre/core/ImportRun.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"
#include "shell/core/PlantLock.h"

#include <algorithm>
#include <utility>

namespace quendal::sandre {

namespace {

// The advisory lock of the staging tables, the same for every workstation.
constexpr qint64 kStagingLock = 0x51534E5354414745; // "QSNSTAGE"

} // namespace

const QStringList& stagingTables()
{
    static const QStringList tables = {
        QStringLiteral("P_INTERVENANT"), QStringLiteral("P_MESURES_STEP"), QStringLiteral("P_ODP_SCL"),
        QStringLiteral("P_PT_MESURE"),   QStringLiteral("P_COMMENTAIRE"),  QStringLiteral("P_EVENEMENT"),
        QStringLiteral("P_EVT_PTM"),     QStringLiteral("P_VLC"),          QStringLiteral("P_REUT"),
    };
    return tables;
}

StagingBusy::StagingBusy(std::optional<QString> holder)
    : std::runtime_error("staging tables busy")
    , m_holder(std::move(holder))
{
}

QString StagingBusy::message(const QString& workstation) const
{
    if (!m_holder)
        return QStringLiteral("Une importation SANDRE est déjà en cours.");
    if (*m_holder == workstation)
        return QStringLiteral("Une importation SANDRE est déjà en cours sur ce poste.");
    return QStringLiteral("Une importation SANDRE est déjà en cours sur le poste %1.").arg(*m_holder);
}

StagingGuard::StagingGuard(db::Connection& connection)
    : m_connection(connection)
{
    const db::Params key{{QStringLiteral("KEY"), kStagingLock}};
    // pg_try_advisory_lock returns at once without waiting; a session that already holds the lock
    // gets it again, which is why guards on one connection nest.
    if (m_connection.scalar(QStringLiteral("SELECT pg_try_advisory_lock(:KEY)"), key).toBool())
        return;
    // Who stages, when the copy that does can be told.
    std::optional<QString> holder;
    // The holder lookup runs in a savepoint so that a failure there leaves the caller's open
    // transaction usable; holder then stays unset and message() names no workstation.
    db::trySavepoint(m_connection, [&] { holder = workstationHoldingLock(m_connection, kStagingLock); });
    throw StagingBusy(holder);
}

StagingGuard::~StagingGuard()
{
    // A session lock: it outlives transactions, and ends with the
    // connection when it cannot be released here (a transaction in error
    // refuses every statement; callers let it end first).
    try {
        // Each unlock releases one hold of the nested session lock; errors are swallowed because a
        // destructor must not throw.
        m_connection.scalar(QStringLiteral("SELECT pg_advisory_unlock(:KEY)"),
                            {{QStringLiteral("KEY"), kStagingLock}});
    } catch (const std::exception&) {
    }
}

bool DeleteTable(db::Connection& connection, const QString& aTable, QString* error)
{
    // TRUNCATE cannot take its table as a bound parameter, so only the names in stagingTables()
    // are ever concatenated into the statement.
    if (!stagingTables().contains(aTable)) {
        if (error)
            *error = QStringLiteral("%1 n'est pas une table de l'importation").arg(aTable);
        return false;
    }
    return db::trySavepoint(connection, [&] { connection.exec(QStringLiteral("TRUNCATE ") + aTable); }, error);
}

void emptyStagingTables(db::Connection& connection, const StagingGuard&)
{
    for (const QString& table : stagingTables()) {
        QString error;
        if (!DeleteTable(connection, table, &error))
            throw db::DbError(QStringLiteral("La table %1 de l'importation ne peut pas être vidée (%2).").arg(table, error));
    }
}

QString duplicateMessage(const QString& table, const QString& serverMessage)
{
    return QStringLiteral("Doublon dans la table %1 (%2)").arg(table, serverMessage);
}

QString stagingKey(const QStringList& parts)
{
    // The U+001F separator keeps ("AB","C") and ("A","BC") as distinct keys, provided no part
    // contains that character.
    return parts.join(QChar(0x1F));
}

// ----------------------------------------------------------------- batches

StagingBatch::StagingBatch(ImportRun& run, const QString& table, const QStringList& columns)
    : m_run(run)
    , m_table(table)
    , m_writer(std::make_unique<db::BatchWriter>(run.connection(), table, columns, std::max(run.MAX_BATCH, 1)))
    , m_batchRows(std::max(run.MAX_BATCH, 1))
{
    m_writer->setRejectHandler([this](const db::RejectedRow& row) {
        m_run.WriteLog(duplicateMessage(m_table, row.message));
        // rowNumber counts the writer's rows from 1 over its whole life, and m_firstRow is the
        // number of the first row since the last flush: after one 10,000-row flush m_firstRow is
        // 10,001, so rejected row 10,003 maps to index 2.
        const qint64 index = row.rowNumber - m_firstRow;
        // A rejection outside the current key list is still logged, but onRefused is not called
        // for it.
        if (onRefused && index >= 0 && index < qint64(m_rowKeys.size()))
            onRefused(m_rowKeys[size_t(index)]);
    });
}

StagingBatch::~StagingBatch() = default;

void StagingBatch::append(const QVariantList& values, const QString& key)
{
    startRow(key);
    for (const QVariant& value : values)
        *m_writer << value;
    endRow();
}

void StagingBatch::startRow(const QString& key)
{
    m_rowKeys.push_back(key);
    // With twin search off the key is still recorded in m_rowKeys, so onRefused still gets it even
    // though pending() stays false.
    if (m_searchTwins && !key.isEmpty())
        m_pendingKeys.insert(key);
}

void StagingBatch::endRow()
{
    m_writer->endRow();
    if (++m_pendingRows >= m_batchRows)
        flush();
}

void StagingBatch::flush()
{
    m_writer->flush();
    // Advancing by the number of rows just flushed keeps the next batch's indexes aligned with the
    // writer's row numbers.
    m_firstRow += qint64(m_rowKeys.size());
    m_rowKeys.clear();
    m_pendingKeys.clear();
    m_pendingRows = 0;
}

bool insertAlone(ImportRun& run, const QString& sql, const db::Params& params, const QString& failure)
{
    QString error;
    db::Connection& connection = run.connection();
    if (db::trySavepoint(connection, [&] { connection.exec(sql, params); }, &error))
        return true;
    run.WriteLog(failure.arg(error));
    return false;
}

} // namespace quendal::sandre
