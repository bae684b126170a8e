#pragma once

// The staging tables of the SANDRE import: the readers copy a fct_assain file
// into nine database-wide tables (P_INTERVENANT ... P_REUT), which the
// transfers then merge into the plant tables.
//
// The tables are shared by every workstation: an import holds the staging
// guard (one advisory lock of the database) from before it empties them until
// its transfers are done, so that two workstations never stage at once.
//
// Rows are staged in batches of 10,000 per table. A batch the database
// refuses is written row by row: each refused row is one line of the import
// log, "Doublon dans la table P_xxx (<the server's message>)", and the other
// rows are staged.

#include "platform/db/Connection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quendal::db {
class BatchWriter;
}

namespace quendal::sandre {

class ImportRun;

// The nine staging tables, in the order an import empties them.
const QStringList& stagingTables();

// Another import is staging a file: in another copy of the program, on this
// workstation or another.
class StagingBusy : public std::runtime_error {
public:
    // `holder`: the workstation of the import under way, when it is known.
    explicit StagingBusy(std::optional<QString> holder);
    const std::optional<QString>& holder() const { return m_holder; }
    // The refusal, said from `workstation`: "Une importation SANDRE est déjà
    // en cours sur le poste X.", "... sur ce poste." when X is
    // `workstation`, and without a workstation when it is not known.
    QString message(const QString& workstation) const;

private:
    std::optional<QString> m_holder;
};

// Holds the staging tables for the life of the guard (a session advisory
// lock, taken without waiting). Raises StagingBusy when another connection
// holds them, with the workstation of the copy that holds them. Guards of one connection nest.
class StagingGuard {
public:
    explicit StagingGuard(db::Connection& connection);
    ~StagingGuard();
    StagingGuard(const StagingGuard&) = delete;
    StagingGuard& operator=(const StagingGuard&) = delete;

private:
    db::Connection& m_connection;
};

// Empties one staging table, inside a savepoint when a transaction is open:
// false, with the server's message in `error`, when it failed. Only the nine
// tables are accepted. The table is truncated (the guard keeps every other
// import away from it): an earlier file's rows leave no dead index entries
// behind, against which the keys of the next file's rows, often the same,
// would be checked one by one.
bool DeleteTable(db::Connection& connection, const QString& aTable, QString* error = nullptr);
// Empties the nine tables in their order; the guard must be held. A table
// that cannot be emptied would hand an earlier import's rows to the
// transfers: raises DbError ("La table %1 de l'importation ne peut pas être
// vidée (%2).").
void emptyStagingTables(db::Connection& connection, const StagingGuard& guard);

// One staging table's batch of pending rows, with the keys of those rows for
// the search of a pending twin. The batch is written when it holds the run's
// MAX_BATCH rows (10,000), and by flush().
class StagingBatch {
public:
    StagingBatch(ImportRun& run, const QString& table, const QStringList& columns);
    ~StagingBatch();
    StagingBatch(const StagingBatch&) = delete;
    StagingBatch& operator=(const StagingBatch&) = delete;

    const QString& table() const { return m_table; }

    // Whether a row with that key is pending (appended since the batch was
    // last written). Unless twins are searched by another way
    // (searchTwins(false): pending() is then never true).
    bool pending(const QString& key) const { return m_pendingKeys.contains(key); }
    void searchTwins(bool search) { m_searchTwins = search; }
    int pendingRows() const { return m_pendingRows; }

    // Appends a row, its values in the order of the columns; `key` is what a
    // later twin is searched by (empty for a table without key).
    void append(const QVariantList& values, const QString& key = {});
    // The same, the row's values given to the writer by `write`, each as
    // its own type (no list of variants in between): they are written as
    // the same values in a list would be.
    template <typename Write>
    void appendWith(Write&& write, const QString& key = {})
    {
        startRow(key);
        write(*m_writer);
        endRow();
    }
    // Writes the pending rows.
    void flush();

    // Told of each row the database refused (after its log line), with the
    // key it was appended with.
    std::function<void(const QString& key)> onRefused;

private:
    void startRow(const QString& key);
    void endRow();

    ImportRun& m_run;
    QString m_table;
    std::unique_ptr<db::BatchWriter> m_writer;
    QSet<QString> m_pendingKeys;
    bool m_searchTwins = true;
    int m_pendingRows = 0;
    // Keys of the rows appended since the last flush, by their number in the
    // writer (from m_firstRow).
    std::vector<QString> m_rowKeys;
    qint64 m_firstRow = 1;
    int m_batchRows;
};

// "Doublon dans la table %1 (%2)"
QString duplicateMessage(const QString& table, const QString& serverMessage);

// Runs one insert of its own (the emitter, a work): in a savepoint, so that
// its failure leaves the import going; a failure is written to the import
// log as `failure` with the server's message in place of its "%1".
bool insertAlone(ImportRun& run, const QString& sql, const db::Params& params, const QString& failure);

// Joins the parts of a key.
QString stagingKey(const QStringList& parts);

} // namespace quendal::sandre
