/*
 * Writes prepared rows into one table as an upsert ruled by a WriteSpec. The constructor splits
 * the spec's columns into key and value indices. upsert groups the rows into rounds so that no
 * round holds a key twice, then splits each round into inserts and updates with one key look-up.
 * Inserts go through a BatchWriter whose reject handler maps each refused row back to its file
 * order. Updates run as one UPDATE … FROM (VALUES …) per chunk and fall back to one savepoint per
 * row when the chunk fails.
 */
#include "exchange/parametrisation/core/TableWriter.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace quendal::parametrisation {

namespace {

// Put after each key column's text, so ("ab","c") and ("a","bc") give different keys. existingKeys
// must build its keys the same way, or the contains() test in upsert never matches.
const QChar kKeySeparator(0x1F);

QString sqlType(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer: return QStringLiteral("integer");
    case ValueKind::Decimal: return QStringLiteral("double precision");
    case ValueKind::Date: return QStringLiteral("timestamp");
    default: return QStringLiteral("text");
    }
}

// Parameters per statement: well below PostgreSQL's 65535.
constexpr int kParametersPerStatement = 20000;

} // namespace

QString tableError(const QString& table, const QString& message)
{
    return QStringLiteral("Erreur sur la table %1 (%2)").arg(table, message);
}

void sortRefusals(QList<Refusal>& refusals)
{
    // Stable, so two refusals of one row keep the order in which they were appended.
    std::stable_sort(refusals.begin(), refusals.end(),
                     [](const Refusal& a, const Refusal& b) { return a.order < b.order; });
}

QList<const PreparedRow*> pointersTo(const QList<PreparedRow>& rows)
{
    QList<const PreparedRow*> out;
    out.reserve(rows.size());
    for (const PreparedRow& r : rows)
        out.append(&r);
    return out;
}

TableWriter::TableWriter(db::Connection& connection, WriteSpec spec)
    : m_connection(connection), m_spec(std::move(spec))
{
    // Columns of any other use join neither list: update never sets them, while insert still
    // writes every column.
    for (int i = 0; i < m_spec.columns.size(); ++i) {
        if (m_spec.columns[i].use == Use::Key)
            m_keys.append(i);
        else if (m_spec.columns[i].use == Use::Value)
            m_sets.append(i);
    }
}

QString TableWriter::keyOf(const PreparedRow& row) const
{
    QString key;
    for (int i : m_keys) {
        key += row.values[i].toString();
        key += kKeySeparator;
    }
    return key;
}

QList<QList<const PreparedRow*>> TableWriter::rounds(const QList<PreparedRow>& rows,
                                                     const std::function<QString(const PreparedRow&)>& keyOf)
{
    QList<QList<const PreparedRow*>> result;
    QHash<QString, int> seen;
    for (const PreparedRow& row : rows) {
        // seen counts the earlier rows of the same key, so a key's first row goes to round 0 and
        // its second to round 1. A row's round is at most result.size(), so appending one list is
        // enough. Example: keys A, B, A, A give rounds [A,B], [A], [A].
        const int round = seen[keyOf(row)]++;
        if (round == result.size())
            result.append(QList<const PreparedRow*>());
        result[round].append(&row);
    }
    return result;
}

QList<Refusal> TableWriter::upsert(const QList<PreparedRow>& rows)
{
    QList<Refusal> refusals;
    // Each round is fully written before the next round's look-up, so a second row of a key finds
    // the key its first row inserted and becomes an update.
    const auto byRound = rounds(rows, [this](const PreparedRow& r) { return keyOf(r); });
    for (const QList<const PreparedRow*>& round : byRound) {
        const QSet<QString> existing = existingKeys(round);
        QList<const PreparedRow*> toInsert, toUpdate;
        for (const PreparedRow* row : round)
            (existing.contains(keyOf(*row)) ? toUpdate : toInsert).append(row);
        refusals += insert(toInsert);
        refusals += update(toUpdate);
    }
    sortRefusals(refusals);
    return refusals;
}

QSet<QString> TableWriter::existingKeys(const QList<const PreparedRow*>& rows)
{
    QSet<QString> keys;
    if (rows.isEmpty())
        return keys;
    QStringList columns, arrays;
    db::Params params;
    // Each key column becomes one array parameter K0, K1, …. Integer keys are sent as bigint[] and
    // the others as text[]. unnest over several arrays yields one tuple per row, which (cols) IN
    // compares against the table's rows.
    for (int k = 0; k < m_keys.size(); ++k) {
        const WriteColumn& col = m_spec.columns[m_keys[k]];
        const QString name = QStringLiteral("K%1").arg(k);
        columns.append(col.name);
        if (col.kind == ValueKind::Integer) {
            QList<qint64> list;
            list.reserve(rows.size());
            for (const PreparedRow* r : rows)
                list.append(r->values[m_keys[k]].toLongLong());
            params.insert(name, QVariant::fromValue(list));
            arrays.append(QStringLiteral(":%1::bigint[]").arg(name));
        } else {
            QStringList list;
            list.reserve(rows.size());
            for (const PreparedRow* r : rows)
                list.append(r->values[m_keys[k]].toString());
            params.insert(name, list);
            arrays.append(QStringLiteral(":%1::text[]").arg(name));
        }
    }
    const QString cols = columns.join(QLatin1Char(','));
    db::Query q(m_connection,
                QStringLiteral("SELECT %1 FROM %2 WHERE (%1) IN (SELECT * FROM unnest(%3))")
                    .arg(cols, m_spec.table, arrays.join(QLatin1Char(','))));
    q.bind(params);
    q.open();
    // The read-back keys are rebuilt from each column's text, as keyOf does, so an integer key
    // 2024 gives "2024" on both sides.
    for (int r = 0; r < q.rowCount(); ++r) {
        QString key;
        for (int k = 0; k < m_keys.size(); ++k) {
            key += q.value(r, k).toString();
            key += kKeySeparator;
        }
        keys.insert(key);
    }
    return keys;
}

QList<Refusal> TableWriter::insert(const QList<const PreparedRow*>& rows)
{
    QList<Refusal> refusals;
    if (rows.isEmpty())
        return refusals;
    QStringList columns;
    for (const WriteColumn& c : m_spec.columns)
        columns.append(c.name);
    db::BatchWriter writer(m_connection, m_spec.table, columns);
    writer.setRejectHandler([&](const db::RejectedRow& rejected) {
        // rowNumber counts from 1 in addRow order, so rowNumber 1 is rows[0].
        refusals.append({rows[int(rejected.rowNumber - 1)]->order, tableError(m_spec.table, rejected.message)});
    });
    for (const PreparedRow* row : rows)
        writer.addRow(row->values);
    writer.finish();
    return refusals;
}

QString TableWriter::updateSql(int rowCount) const
{
    // Example with value columns A (text), B (integer) and key K for 2 rows: UPDATE T AS t SET A =
    // v.A,B = v.B FROM (VALUES ($1::text,$2::integer,$3::text),($4::text,$5::integer,$6::text)) AS
    // v(A,B,K) WHERE (t.K = v.K). The parameters are numbered values first, then keys, matching
    // appendUpdateValues.
    QStringList sets, names, conditions, tuples;
    for (int i : m_sets) {
        const QString& name = m_spec.columns[i].name;
        sets.append(QStringLiteral("%1 = v.%1").arg(name));
        names.append(name);
    }
    for (int i : m_keys) {
        const QString& name = m_spec.columns[i].name;
        conditions.append(QStringLiteral("(t.%1 = v.%1)").arg(name));
        names.append(name);
    }
    const QList<int> order = m_sets + m_keys;
    int n = 0;
    for (int r = 0; r < rowCount; ++r) {
        QStringList cells;
        for (int i : order)
            cells.append(QStringLiteral("$%1::%2").arg(++n).arg(sqlType(m_spec.columns[i].kind)));
        tuples.append(QLatin1Char('(') + cells.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
    return QStringLiteral("UPDATE %1 AS t SET %2 FROM (VALUES %3) AS v(%4) WHERE %5")
        .arg(m_spec.table, sets.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')), names.join(QLatin1Char(',')),
             conditions.join(QStringLiteral(" AND ")));
}

void TableWriter::appendUpdateValues(const PreparedRow& row, QVariantList& values) const
{
    for (int i : m_sets)
        values.append(row.values[i]);
    for (int i : m_keys)
        values.append(row.values[i]);
}

QList<Refusal> TableWriter::update(const QList<const PreparedRow*>& rows)
{
    QList<Refusal> refusals;
    if (m_sets.isEmpty())
        return refusals;
    // Rows per statement keep the parameter count under kParametersPerStatement. For example, 3
    // value and 2 key columns give 20000/5 = 4000 rows. max(1, …) keeps the step positive for a
    // very wide table.
    const int perChunk = std::max(1, kParametersPerStatement / int(m_sets.size() + m_keys.size()));
    for (qsizetype at = 0; at < rows.size(); at += perChunk)
        refusals += updateChunk(rows.mid(at, perChunk));
    return refusals;
}

QList<Refusal> TableWriter::updateChunk(const QList<const PreparedRow*>& rows)
{
    QList<Refusal> refusals;
    if (rows.isEmpty())
        return refusals;
    QVariantList values;
    for (const PreparedRow* row : rows)
        appendUpdateValues(*row, values);
    const QString sql = updateSql(int(rows.size()));
    if (db::trySavepoint(m_connection, [&] { m_connection.execRaw(sql, sql, values); }))
        return refusals;
    // One row spoilt the statement: each row alone, the refused ones reported.
    const QString one = updateSql(1);
    for (const PreparedRow* row : rows) {
        QVariantList single;
        appendUpdateValues(*row, single);
        QString error;
        // Each row runs in its own savepoint, so a refused row undoes only itself, and error
        // receives the message that is reported.
        if (!db::trySavepoint(m_connection, [&] { m_connection.execRaw(one, one, single); }, &error))
            refusals.append({row->order, tableError(m_spec.table, error)});
    }
    return refusals;
}

} // namespace quendal::parametrisation
