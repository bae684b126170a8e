#pragma once

// What the steps of the results computation share: the progress display, the
// run's selection of plants and parameters with the plants it finds, the
// rebuilding of one plant's rows in one transaction with rejected rows
// logged, the reading of daily flows, SQL-like aggregates, a few rules on
// dates and numbers.

#include "engine/results/CodeList.h"

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quendal::db {
class Field;
struct RejectedRow;
} // namespace quendal::db

namespace quendal::ui {
class Progress;
}

namespace quendal::results {

class CalcLogSection;

// A progress display that counts steps; the bar is moved at most a hundred
// times over the run so that a long walk does not spend its time repainting.
class StepProgress {
public:
    StepProgress(const QString& caption, int maximum, const QString& text);
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    void step();
    // Changes the text shown under the caption.
    void setText(const QString& text);
    void end();

private:
    std::unique_ptr<ui::Progress> m_progress;
    int m_maximum;
    int m_position = 0;
    int m_shown = 0;
    int m_stride;
};

// The plant selection as an array parameter value.
inline QVariant codesParam(const CodeList& codes)
{
    return QVariant(codes);
}

// The bound values and filters of a run over the plant results (the plants'
// own rows, TYPE_OUVRAGE 'STEP' and TYPE_OUVRAGE_LOC '3'): the period's values
// and, when there is a selection, the plants as :STEPS and the parameters as
// :PARAMS.
struct RunScope {
    db::Params params;
    QString paramFilter;   // " AND (CODE_PARAM = ANY(:PARAMS))", empty for every parameter
    QString plantFilter;   // " AND (CODE_OUVR = ANY(:STEPS))", empty for every plant
};
RunScope runScope(db::Params period, const CodeList& plants, const CodeList& params);

// The whole years from `firstYear` to `lastYear`: :FIRST (1 January of the
// first year), :END (1 January after the last, excluded), :A1 and :A2.
db::Params wholeYears(int firstYear, int lastYear);

// Adds to `found` the plants with daily results (T_RESULT_J) from :FIRST to
// before :END within the scope, and returns their number of plant and
// parameter pairs.
int plantsWithDailyResults(db::Connection& connection, const RunScope& scope, std::set<QString>& found);

// Adds to `found` the plants with rows of `table` under `condition` within
// the scope.
void plantsWithRows(db::Connection& connection, const RunScope& scope, const QString& table,
                    const QString& condition, std::set<QString>& found);

// Deletes the rows of `plant` in `table` under `condition` within the scope's
// parameters.
void deletePlantRows(db::Connection& connection, const RunScope& scope, const QString& table,
                     const QString& condition, const QString& plant);

// Count, sum, minimum and maximum of the present values (NaN is NULL), as SQL
// aggregates give them (a sum, minimum or maximum of no value reads as 0).
struct Aggregate {
    int count = 0;
    double sum = 0;
    double min = 0;
    double max = 0;

    void add(double v)
    {
        if (std::isnan(v))
            return;
        min = count == 0 ? v : std::min(min, v);
        max = count == 0 ? v : std::max(max, v);
        sum += v;
        ++count;
    }
};

// A number read from a row, NULL as NaN.
double nullableNumber(const db::Field& field);

// The condition on the finality of the rows of `column` ("A.FINALITE"): the
// one given, bound as :FINALITE, or the four of the computations ("1", "2",
// "9", "11") when it is empty.
QString finalityCondition(const QString& column, const QString& finalite);

// The plants a step rebuilds, in code order: those it found `found` (rows to
// write or old rows to delete), kept to the selection when there is one.
QStringList plantsToRebuild(const std::set<QString>& found, const CodeList& selection);

// Rebuilds one plant's rows in one transaction, so that readers never see the
// period deleted and not yet rebuilt: `clear` deletes the old rows, `write`
// writes the new ones. When `clear` fails, the plant keeps its old rows, the
// failure is logged as a line of the step's section and the function returns
// false. Failures of `write` go to the caller (the transaction is rolled back).
bool rebuildPlant(db::Connection& connection, CalcLogSection& log, const QString& table, const QString& plant,
                  const std::function<void()>& clear, const std::function<void()>& write);

// A reject handler for a batch writer: each row the server refuses becomes a
// line of the section, "Erreur lors de l'insertion dans <table> (<key>) [<message>]",
// the key being the values of the given columns (dates as dd/MM/yyyy).
std::function<void(const db::RejectedRow&)> logRejects(CalcLogSection& log, const QString& table,
                                                       const QList<int>& keyColumns);

// Updates rows of one table in batches (10,000 rows by default): each batch
// is one UPDATE joined to the rows' values sent as arrays, inside a
// savepoint. When a batch fails, its rows are updated one by one, each in a
// savepoint of its own, and each row the server refuses goes to the reject
// handler with the server's message: good rows are never lost because one row
// is bad. Runs inside the caller's transaction.
//
//     BatchUpdater u(conn, "t_result_j", {{"code_ouvr", "text"}, {"date_mesure", "timestamp"}},
//                    {{"conform", "text"}});
//     u.addRow({plant, day}, {code});
//     u.finish();
//
// Values are sent as their text forms and cast to the column types given
// (never NULL).
class BatchUpdater {
public:
    struct Column {
        QString name;
        QString sqlType;
    };

    BatchUpdater(db::Connection& connection, const QString& table, QList<Column> keys, QList<Column> values,
                 int batchSize = 10000);
    BatchUpdater(const BatchUpdater&) = delete;
    BatchUpdater& operator=(const BatchUpdater&) = delete;

    // Receives the key of each row the server refuses, with its message.
    void setRejectHandler(std::function<void(const QVariantList& key, const QString& message)> handler)
    {
        m_onReject = std::move(handler);
    }
    // `key` and `values` in the order of the columns. A row whose key or
    // values do not have one entry per column raises std::invalid_argument
    // and is not added.
    void addRow(const QVariantList& key, const QVariantList& values);
    // Writes the pending rows.
    void finish();

    qint64 updated() const { return m_updated; }
    qint64 rejected() const { return m_rejected; }
    int batches() const { return m_batches; }

private:
    void flush();
    void rowByRow();

    db::Connection& m_connection;
    QString m_table;
    QList<Column> m_keys;
    QList<Column> m_values;
    int m_batchSize;
    QString m_batchSql;
    QString m_rowSql;
    std::vector<QStringList> m_columns;   // text forms, keys then values
    std::vector<QVariantList> m_rows;     // the pending rows as given, for the row-by-row fallback
    std::function<void(const QVariantList&, const QString&)> m_onReject;
    qint64 m_updated = 0;
    qint64 m_rejected = 0;
    int m_batches = 0;
};

// The line of a failed statement on one row: "<what> (<key>) [<message>]".
QString errorLine(const QString& what, const QStringList& key, const QString& message);

// Daily flows (parameter 1552, raw water, value not "not made", not excluded)
// of plant points, by plant, location and timestamp. When several rows give
// a flow for the same point location and timestamp, a campaign flow
// (finality "11") is preferred to a self-monitoring one ("1").
class DailyFlows {
public:
    // Reads the flows of `locations` of the plants (all plants when empty)
    // from `debut` to `fin` included.
    void read(db::Connection& connection, const CodeList& plants, const QStringList& locations,
              const QDateTime& debut, const QDateTime& fin);
    // The flow of the day, 0 when none.
    double at(const QString& plant, const QString& location, const QDateTime& day) const;
    // The sum of the flows at the timestamps `first`, `first` + 1 day, ...
    // up to `last` included.
    double sumDays(const QString& plant, const QString& location, const QDateTime& first,
                   const QDateTime& last) const;

private:
    // Key: plant + '\n' + location.
    QHash<QString, std::map<qint64, double>> m_flows;
};

// The reference inflows of one plant (kinds "L" and "E") by year, as the
// installed GetValeurReference gives them, asked once per year.
class ReferenceInflows {
public:
    ReferenceInflows(db::Connection& connection, const QString& plant) : m_connection(connection), m_plant(plant) {}
    // {local, national}.
    std::pair<double, double> of(int year);

private:
    db::Connection& m_connection;
    QString m_plant;
    std::map<int, std::pair<double, double>> m_cache;
};

// A naive timestamp as a map key.
inline qint64 timeKey(const QDateTime& dt)
{
    return dt.toMSecsSinceEpoch();
}

// Overseas départements, which have their own micropollutant lists.
bool isOverseas(const QString& dep);

// Rounds to the nearest integer, an exact half going to the even neighbour.
double roundHalfEven(double x);

// Number of days of a year (365 or 366).
int daysInYear(int year);

// True when `month` (1 to 12) falls in the seasonal period from `firstMonth`
// to `lastMonth` included. A period whose start is after its end spans the new
// year (November to February holds 11, 12, 1 and 2). An unset bound (0, or
// anything outside 1 to 12) makes no period.
bool monthInSeason(int month, int firstMonth, int lastMonth);

} // namespace quendal::results
