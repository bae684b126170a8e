#pragma once

// The write of a table element's rows: a row whose key exists updates that
// row, any other row is inserted, in the order of the file. The work is
// batched: one look-up of the keys, the new rows written with COPY, the
// existing ones updated by one statement per thousand rows or so. A row the
// database refuses is undone alone (the batch is then retried row by row,
// each in a savepoint) and reported with "Erreur sur la table %s (%s)"; the
// others are kept.
//
// A key met again in the same element is written after its first row, in
// rounds: the first row of each key in one batch, the second in the next,
// so that the second row of a key updates what the first wrote, as when the
// rows are written one by one.

#include "exchange/parametrisation/core/Rows.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>

namespace quendal::parametrisation {

// A row to write: its values in the order of the WriteSpec's columns, and
// its position in the file (to report in the file's order).
struct PreparedRow {
    qint64 order = 0;
    QVariantList values;
};

struct Refusal {
    qint64 order = 0;
    QString message;
};

// "Erreur sur la table %1 (%2)"
QString tableError(const QString& table, const QString& message);

// Sorts refusals into the order of the file (stable for one row).
void sortRefusals(QList<Refusal>& refusals);

// The rows as the writer's pieces take them.
QList<const PreparedRow*> pointersTo(const QList<PreparedRow>& rows);

class TableWriter {
public:
    TableWriter(db::Connection& connection, WriteSpec spec);

    const WriteSpec& spec() const { return m_spec; }

    // The whole cycle over rows of the table, in the order of the file.
    QList<Refusal> upsert(const QList<PreparedRow>& rows);

    // The rows by round: each round holds at most one row per key.
    static QList<QList<const PreparedRow*>> rounds(const QList<PreparedRow>& rows,
                                                   const std::function<QString(const PreparedRow&)>& keyOf);
    // The key of a row, as one text (key columns in order).
    QString keyOf(const PreparedRow& row) const;
    // The keys among the rows' that the table holds.
    QSet<QString> existingKeys(const QList<const PreparedRow*>& rows);
    // INSERT of every column (keys, values and insert-only ones).
    QList<Refusal> insert(const QList<const PreparedRow*>& rows);
    // UPDATE of the value columns of the rows found by their keys; nothing
    // when the table has no value column.
    QList<Refusal> update(const QList<const PreparedRow*>& rows);

private:
    QList<Refusal> updateChunk(const QList<const PreparedRow*>& rows);
    QString updateSql(int rowCount) const;
    void appendUpdateValues(const PreparedRow& row, QVariantList& values) const;

    db::Connection& m_connection;
    WriteSpec m_spec;
    QList<int> m_keys;
    QList<int> m_sets;
};

} // namespace quendal::parametrisation
