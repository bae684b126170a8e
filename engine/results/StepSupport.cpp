/*
 * Shared helpers for the result-calculation steps. Scope helpers build SQL filter fragments and
 * their parameters, and these are then used to find plants with rows, delete one plant's rows and
 * rebuild it inside a transaction. BatchUpdater gathers rows into per-column text arrays and sends
 * them as a single UNNEST update. If that fails, it retries row by row under savepoints and
 * reports each rejected key. DailyFlows keeps one flow per plant, location and timestamp for
 * lookups and sums. The remaining functions handle rounding, days in a year and month ranges.
 */
#include "engine/results/StepSupport.h"

#include "engine/results/CalcLog.h"
#include "engine/results/ResultSteps.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "platform/ui/Prompts.h"

#include <QDate>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quendal::results {

// The progress bar is redrawn at most about once per hundredth of the total. For example, a
// maximum of 250 gives a stride of 2, so the bar updates every second step and on the last one.
StepProgress::StepProgress(const QString& caption, int maximum, const QString& text)
    : m_progress(ui::prompts().progress())
    , m_maximum(maximum)
    , m_stride(std::max(1, maximum / 100))
{
    m_progress->begin(caption, maximum, text);
}

StepProgress::~StepProgress()
{
    end();
}

void StepProgress::step()
{
    ++m_position;
    // The final position is always shown, even when it does not fall on a stride boundary.
    if (m_position - m_shown >= m_stride || m_position >= m_maximum) {
        m_shown = m_position;
        m_progress->setPosition(m_position);
    }
}

void StepProgress::setText(const QString& text)
{
    if (m_progress)
        m_progress->setText(text);
}

void StepProgress::end()
{
    if (m_progress)
        m_progress->end();
    // Resetting the pointer makes end() safe to call more than once, including from the destructor
    // after an explicit call.
    m_progress.reset();
}

QString finalityCondition(const QString& column, const QString& finalite)
{
    if (finalite.isEmpty())
        return QStringLiteral("(%1 IN ('1','2','9','11'))").arg(column);
    // The caller must bind :FINALITE whenever `finalite` is not empty.
    return QStringLiteral("(%1 = :FINALITE)").arg(column);
}

QStringList plantsToRebuild(const std::set<QString>& found, const CodeList& selection)
{
    // `found` is a std::set, so the returned list is sorted and has no duplicates.
    QStringList plants;
    for (const QString& plant : found)
        if (selection.isEmpty() || selection.contains(plant))
            plants.append(plant);
    return plants;
}

RunScope runScope(db::Params period, const CodeList& plants, const CodeList& params)
{
    // Each filter begins with " AND", so it can only be appended after an existing WHERE
    // condition. The parameters it adds, PARAMS and STEPS, sit alongside the period parameters.
    RunScope scope{std::move(period), {}, {}};
    if (!params.isEmpty()) {
        scope.paramFilter = QStringLiteral(" AND (CODE_PARAM = ANY(:PARAMS))");
        scope.params.insert(QStringLiteral("PARAMS"), codesParam(params));
    }
    if (!plants.isEmpty()) {
        scope.plantFilter = QStringLiteral(" AND (CODE_OUVR = ANY(:STEPS))");
        scope.params.insert(QStringLiteral("STEPS"), codesParam(plants));
    }
    return scope;
}

db::Params wholeYears(int firstYear, int lastYear)
{
    // FIRST is inclusive and END exclusive, which covers whole calendar years. For example, 2020
    // to 2021 gives FIRST at the start of 2020 and END at the start of 2022.
    return {{QStringLiteral("FIRST"), db::naiveDateTime(QDate(firstYear, 1, 1))},
            {QStringLiteral("END"), db::naiveDateTime(QDate(lastYear + 1, 1, 1))},
            {QStringLiteral("A1"), firstYear},
            {QStringLiteral("A2"), lastYear}};
}

int plantsWithDailyResults(db::Connection& connection, const RunScope& scope, std::set<QString>& found)
{
    int pairs = 0;
    // The query uses :FIRST and :END, so the scope's period must contain them, as wholeYears
    // provides.
    db::Query q(connection, QStringLiteral("SELECT CODE_OUVR,COUNT(DISTINCT CODE_PARAM) AS N FROM T_RESULT_J "
                                           "WHERE (DATE_MESURE >= :FIRST) AND (DATE_MESURE < :END) "
                                           "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')")
                                + scope.paramFilter + scope.plantFilter + QStringLiteral(" GROUP BY CODE_OUVR"));
    q.bind(scope.params);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        found.insert(q["CODE_OUVR"].toString());
        // The returned count is the number of plant–parameter pairs with daily results. `found` is
        // added to, not cleared.
        pairs += q["N"].toInt();
    }
    return pairs;
}

void plantsWithRows(db::Connection& connection, const RunScope& scope, const QString& table,
                    const QString& condition, std::set<QString>& found)
{
    db::Query q(connection, QStringLiteral("SELECT DISTINCT CODE_OUVR FROM ") + table + QStringLiteral(" WHERE ")
                                + condition + scope.paramFilter + scope.plantFilter);
    q.bind(scope.params);
    q.open();
    for (q.first(); !q.eof(); q.next())
        found.insert(q["CODE_OUVR"].toString());
}

void deletePlantRows(db::Connection& connection, const RunScope& scope, const QString& table,
                     const QString& condition, const QString& plant)
{
    db::Params d = scope.params;
    d.insert(QStringLiteral("S_ID"), plant);
    // The plant filter is left out because the plant is bound directly as S_ID. The parameter
    // filter stays, so only the selected parameters' rows are deleted.
    connection.exec(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE (CODE_OUVR = :S_ID) AND ")
                        + condition + scope.paramFilter,
                    d);
}

double nullableNumber(const db::Field& field)
{
    // NaN lets callers tell a NULL column apart from a stored zero.
    return field.isNull() ? std::numeric_limits<double>::quiet_NaN() : field.toDouble();
}

bool rebuildPlant(db::Connection& connection, CalcLogSection& log, const QString& table, const QString& plant,
                  const std::function<void()>& clear, const std::function<void()>& write)
{
    db::Transaction transaction(connection);
    try {
        // Only failures of `clear` are caught here; exceptions from `write` propagate to the
        // caller. A failed deletion rolls back, logs the plant and returns false, so the plant
        // keeps its old rows.
        clear();
    } catch (const db::DbError& e) {
        transaction.rollback();
        log.add(errorLine(QStringLiteral("Erreur lors de la suppression dans ") + table, {plant}, e.message()));
        return false;
    }
    write();
    transaction.commit();
    return true;
}

namespace {

QString textForm(const QVariant& v)
{
    // Every value is turned into text so that each column can travel as one text array and be cast
    // by the ::type[] in the SQL. Dates and doubles use the database's own formatting.
    switch (v.typeId()) {
    case QMetaType::QDateTime: return QString::fromLatin1(db::formatDateTime(v.toDateTime()));
    case QMetaType::QDate: return QString::fromLatin1(db::formatDate(v.toDate()));
    case QMetaType::Double: return QString::fromLatin1(db::formatDouble(v.toDouble()));
    default: return v.toString();
    }
}

} // namespace

BatchUpdater::BatchUpdater(db::Connection& connection, const QString& table, QList<Column> keys,
                           QList<Column> values, int batchSize)
    : m_connection(connection)
    , m_table(table)
    , m_keys(std::move(keys))
    , m_values(std::move(values))
    , m_batchSize(std::max(1, batchSize))
    , m_columns(size_t(m_keys.size() + m_values.size()))
{
    const QString target = db::quoteTableName(table);
    QStringList arrays, names, sets, joins, rowSets, rowWhere;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const QString name = db::quoteIdentifier(m_keys[i].name);
        arrays << QStringLiteral(":K%1::%2[]").arg(i).arg(m_keys[i].sqlType);
        names << name;
        joins << QStringLiteral("(T.%1 = B.%1)").arg(name);
        rowWhere << QStringLiteral("(%1 = :K%2::%3)").arg(name).arg(i).arg(m_keys[i].sqlType);
    }
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        const QString name = db::quoteIdentifier(m_values[i].name);
        arrays << QStringLiteral(":V%1::%2[]").arg(i).arg(m_values[i].sqlType);
        names << name;
        sets << QStringLiteral("%1 = B.%1").arg(name);
        rowSets << QStringLiteral("%1 = :V%2::%3").arg(name).arg(i).arg(m_values[i].sqlType);
    }
    // With key A and value B (quoting omitted), this gives UPDATE t AS T SET B = B.B FROM
    // UNNEST(:K0::type[],:V0::type[]) AS B(A,B) WHERE (T.A = B.A). The arrays line up by index, so
    // the i-th entry of each array forms one row.
    m_batchSql = QStringLiteral("UPDATE %1 AS T SET %2 FROM UNNEST(%3) AS B(%4) WHERE %5")
                     .arg(target, sets.join(QLatin1Char(',')), arrays.join(QLatin1Char(',')),
                          names.join(QLatin1Char(',')), joins.join(QStringLiteral(" AND ")));
    // A one-row form of the same update, used only when a batch fails.
    m_rowSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                   .arg(target, rowSets.join(QLatin1Char(',')), rowWhere.join(QStringLiteral(" AND ")));
}

void BatchUpdater::addRow(const QVariantList& key, const QVariantList& values)
{
    // A row of another shape would shift the columns of the whole batch.
    if (key.size() != m_keys.size() || values.size() != m_values.size())
        throw std::invalid_argument(
            QStringLiteral("Mise à jour de %1 : une ligne de %2 clé(s) et %3 valeur(s) pour %4 colonne(s) clé et "
                           "%5 colonne(s) valeur")
                .arg(m_table)
                .arg(key.size())
                .arg(values.size())
                .arg(m_keys.size())
                .arg(m_values.size())
                .toStdString());
    // Each row is stored twice: as variants for the row-by-row retry, and as text appended to each
    // column array for the batch statement.
    QVariantList row = key;
    row.append(values);
    for (qsizetype i = 0; i < row.size(); ++i)
        m_columns[size_t(i)].append(textForm(row[i]));
    m_rows.push_back(std::move(row));
    if (int(m_rows.size()) >= m_batchSize)
        flush();
}

void BatchUpdater::finish()
{
    flush();
}

void BatchUpdater::flush()
{
    if (m_rows.empty())
        return;
    db::Params params;
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        params.insert(QStringLiteral("K%1").arg(i), QVariant(m_columns[size_t(i)]));
    for (qsizetype i = 0; i < m_values.size(); ++i)
        params.insert(QStringLiteral("V%1").arg(i), QVariant(m_columns[size_t(m_keys.size() + i)]));
    // The savepoint keeps a failed batch from aborting the surrounding transaction. The batch is
    // then retried one row at a time, so only the rows that fail are rejected.
    db::Savepoint sp(m_connection);
    try {
        m_updated += m_connection.exec(m_batchSql, params);
        sp.release();
    } catch (const db::DbError&) {
        sp.rollback();
        rowByRow();
    }
    // The batch counter goes up even when the batch fell back to row-by-row updates.
    ++m_batches;
    m_rows.clear();
    for (QStringList& c : m_columns)
        c.clear();
}

void BatchUpdater::rowByRow()
{
    for (const QVariantList& row : m_rows) {
        db::Params params;
        for (qsizetype i = 0; i < m_keys.size(); ++i)
            params.insert(QStringLiteral("K%1").arg(i), textForm(row[i]));
        for (qsizetype i = 0; i < m_values.size(); ++i)
            params.insert(QStringLiteral("V%1").arg(i), textForm(row[m_keys.size() + i]));
        db::Savepoint sp(m_connection);
        try {
            m_updated += m_connection.exec(m_rowSql, params);
            sp.release();
        } catch (const db::DbError& e) {
            sp.rollback();
            ++m_rejected;
            if (m_onReject)
                m_onReject(row.mid(0, m_keys.size()), e.message());
        }
    }
}

QString errorLine(const QString& what, const QStringList& key, const QString& message)
{
    // For example, a description, the keys a and b, and message m give "description (a, b) [m]".
    return QStringLiteral("%1 (%2) [%3]").arg(what, key.join(QStringLiteral(", ")), message);
}

std::function<void(const db::RejectedRow&)> logRejects(CalcLogSection& log, const QString& table,
                                                       const QList<int>& keyColumns)
{
    // The log is captured by reference and must outlive the returned function. Key values whose
    // first 19 characters parse as a timestamp are shown as day/month/year.
    return [&log, table, keyColumns](const db::RejectedRow& row) {
        QStringList key;
        for (int column : keyColumns) {
            const QString value = row.values.value(column).toString();
            const QDateTime dt = QDateTime::fromString(value.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            key.append(dt.isValid() ? dt.toString(QStringLiteral("dd/MM/yyyy")) : value);
        }
        log.add(errorLine(QStringLiteral("Erreur lors de l'insertion dans ") + table, key, row.message));
    };
}

void DailyFlows::read(db::Connection& connection, const CodeList& plants, const QStringList& locations,
                      const QDateTime& debut, const QDateTime& fin)
{
    // One row per point location and timestamp: the campaign flow first, then
    // the point code so that the choice never depends on the server's mood.
    QString sql = QStringLiteral(
        "SELECT DISTINCT ON (B.CODE_OUVRAGE,B.PMO_LOC_GLOBALE,A.DATE_MESURE) "
        "B.CODE_OUVRAGE,B.PMO_LOC_GLOBALE,A.DATE_MESURE,A.VALEUR "
        "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.QUALIF <> '2') "
        "AND (A.CODE_PARAM = '1552') AND (A.CODE_REM NOT IN ('0','5')) AND (A.FINALITE IN ('11','1')) "
        "AND (A.F_ANALYSEE = '23') AND (B.PMO_LOC_GLOBALE = ANY(:LOCS)) "
        "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) "
        "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3')");
    if (!plants.isEmpty())
        sql += QStringLiteral(" AND (B.CODE_OUVRAGE = ANY(:STEPS))");
    // DISTINCT ON keeps the first row of each plant, location and timestamp in this order.
    // Finality "11" sorts ahead of "1", and the lowest CODE_PTM breaks any remaining tie.
    sql += QStringLiteral(" ORDER BY B.CODE_OUVRAGE,B.PMO_LOC_GLOBALE,A.DATE_MESURE,"
                          "TO_NUMBER(A.FINALITE,'00') DESC,A.CODE_PTM");
    db::Query q(connection, sql);
    q.bind(QStringLiteral("LOCS"), QVariant(locations));
    q.bind(QStringLiteral("DEBUT"), debut);
    q.bind(QStringLiteral("FIN"), fin);
    if (!plants.isEmpty())
        q.bind(QStringLiteral("STEPS"), codesParam(plants));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString key = q["CODE_OUVRAGE"].toString() + QLatin1Char('\n') + q["PMO_LOC_GLOBALE"].toString();
        // emplace does not overwrite an entry that already exists, so the first row read for a
        // time key is kept.
        m_flows[key].emplace(timeKey(q["DATE_MESURE"].toDateTime()), q["VALEUR"].toDouble());
    }
}

double DailyFlows::at(const QString& plant, const QString& location, const QDateTime& day) const
{
    const auto it = m_flows.constFind(plant + QLatin1Char('\n') + location);
    if (it == m_flows.constEnd())
        return 0;
    const auto f = it->find(timeKey(day));
    // A missing plant, location or day returns 0, the same as a stored zero flow.
    return f == it->end() ? 0 : f->second;
}

double DailyFlows::sumDays(const QString& plant, const QString& location, const QDateTime& first,
                           const QDateTime& last) const
{
    const auto it = m_flows.constFind(plant + QLatin1Char('\n') + location);
    if (it == m_flows.constEnd())
        return 0;
    // Only the timestamps one whole number of days after `first` are days of
    // the walk (flows stored at another time of day are not).
    constexpr qint64 day = 24LL * 3600 * 1000;
    const qint64 from = timeKey(first);
    double total = 0;
    // The range runs from `first` to `last` inclusive. The modulo compares key differences with a
    // day in milliseconds, so a flow stored at noon is skipped when `first` is at midnight.
    for (auto f = it->lower_bound(from), end = it->upper_bound(timeKey(last)); f != end; ++f)
        if ((f->first - from) % day == 0)
            total += f->second;
    return total;
}

std::pair<double, double> ReferenceInflows::of(int year)
{
    const auto it = m_cache.find(year);
    if (it != m_cache.end())
        return it->second;
    // The result is cached per year, including the zeros returned when no reference hook is set,
    // so each year is looked up at most once per object. The pair holds the "L" value first and
    // the "E" value second.
    std::pair<double, double> r{0, 0};
    if (const auto& reference = resultSteps().GetValeurReference)
        r = {reference(m_connection, m_plant, year, QStringLiteral("L")),
             reference(m_connection, m_plant, year, QStringLiteral("E"))};
    m_cache.emplace(year, r);
    return r;
}

bool isOverseas(const QString& dep)
{
    return dep == QLatin1String("971") || dep == QLatin1String("972") || dep == QLatin1String("973")
        || dep == QLatin1String("974");
}

double roundHalfEven(double x)
{
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff > 0.5)
        return floor + 1;
    if (diff < 0.5)
        return floor;
    // Exact halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -0.5 gives 0 because
    // fmod(-1, 2) is -1.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

int daysInYear(int year)
{
    return QDate::isLeapYear(year) ? 366 : 365;
}

bool monthInSeason(int month, int firstMonth, int lastMonth)
{
    // Any bound outside 1 to 12 puts no month in the season. `month` itself is not range-checked.
    if (firstMonth < 1 || firstMonth > 12 || lastMonth < 1 || lastMonth > 12)
        return false;
    if (firstMonth <= lastMonth)
        return firstMonth <= month && month <= lastMonth;
    // When the first month comes after the last, the season wraps past year end. For example, 11
    // to 2 covers months 11, 12, 1 and 2.
    return month >= firstMonth || month <= lastMonth;
}

} // namespace quendal::results
