#pragma once

// What the transfers of the SANDRE import share: the progress of a transfer
// in the window, the keys of stored rows held in memory, the batches that
// log each refused row.

#include "exchange/sandre/core/ImportRun.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace quendal::sandre {

// The progress line and bar of one transfer: "Transfert des données <%s>"
// at its start, then "Transfert des données <%s> (%d sur %d)" every
// `every` rows.
class TransferProgress {
public:
    TransferProgress(ImportRun& run, const QString& name, int every = 1);
    void setMaximum(int maximum);
    // Before the row `position` (0 for the first).
    void step(int position);
    // Every row done.
    void finish();

private:
    ImportRun& m_run;
    QString m_name;
    int m_every;
    int m_maximum = 0;
};

// A key of several parts as one text, NULL told apart from an empty text.
QString joinKey(const QVariantList& parts);
// A staged or stored date as the key part.
QString dayKey(const QDateTime& dt);

// A batch of rows into one table (COPY, 10,000 rows a batch) whose refused
// rows are each written to the import log as `failure` ("%1" the row count,
// 1, and "%2" the server's message).
class LoggedBatch {
public:
    LoggedBatch(ImportRun& run, const QString& table, const QStringList& columns, const QString& failure);
    ~LoggedBatch();
    LoggedBatch(const LoggedBatch&) = delete;
    LoggedBatch& operator=(const LoggedBatch&) = delete;

    void add(const QVariantList& values) { m_writer->addRow(values); }
    // Told of the number (1-based, in the order added) of each refused row.
    std::function<void(qint64 row)> onRefused;
    // Writes the pending rows; returns the rows written in all.
    qint64 finish();

private:
    std::unique_ptr<db::BatchWriter> m_writer;
};

// The rows of a statement, read in blocks through a cursor of the open
// transaction, so that a large staging table is never held whole.
class StagedRows {
public:
    StagedRows(db::Connection& connection, const QString& select, int block = 10000);
    ~StagedRows();
    StagedRows(const StagedRows&) = delete;
    StagedRows& operator=(const StagedRows&) = delete;

    // The next block, empty at the end.
    db::Query& next();

private:
    db::Connection& m_connection;
    QString m_name;
    std::unique_ptr<db::Query> m_fetch;
    bool m_open = false;
};

// The number of rows of a staging table.
int stagedCount(db::Connection& connection, const QString& table, const QString& where = {});

} // namespace quendal::sandre
