// Time of CalculGlobal's whole road, as the program runs it (every step the
// program installs, the collection-system days included), over one and five
// years of a generated plant with its collection system, against the strict
// I/O floor: the road's inputs read once over COPY and its output rows
// written once with COPY, in one transaction. Run by hand:
//
//   scripts/run-bench.sh bench_calcul_global [pairs] [plants]
//
// `pairs` (default 7): runs of the road and of the floor, interleaved (the
// order swapped every pair), of which the medians are printed; each pair also
// runs the road step by step to time each step. `plants` (default 50, 0 to
// skip): the general recalculation of that many generated plants over the
// five years, as the tools window runs it (no plant, no period).
//
// Beside the clock, which a shared machine makes noisy, the driver counts
// what the road does on the server: rows read and written by table and the
// statements issued (when the server loads pg_stat_statements).

#include "engine/formulas/NetworkSteps.h"
#include "engine/formulas/testsupport/RoadFixture.h"

#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/DayCompliance.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/NationalObligations.h"
#include "engine/results/ResultSteps.h"
#include "engine/results/RsdeAnnual.h"
#include "engine/results/RsdeDaily.h"

#include "platform/db/Connection.h"
#include "platform/db/Copy.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/testsupport/BenchSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;

namespace {

// The tables the road writes.
const QStringList kOutputs{QStringLiteral("t_oblig_e"),        QStringLiteral("t_oblig_e_m"),
                           QStringLiteral("t_rsde_j"),         QStringLiteral("t_rsde_a"),
                           QStringLiteral("t_result_j"),       QStringLiteral("t_devers_j"),
                           QStringLiteral("t_mesures_reseau"), QStringLiteral("t_conf_res_a"),
                           QStringLiteral("t_result_m"),       QStringLiteral("t_result_a"),
                           QStringLiteral("t_conform_a")};

// The steps of the road, in its order.
const char* const kSteps[] = {"national obligations", "micropollutants daily", "micropollutants annual",
                              "daily results",        "overflows",             "collection-system days",
                              "exceedances",          "monthly results",       "annual results",
                              "conformity"};
constexpr int kStepCount = int(sizeof(kSteps) / sizeof(kSteps[0]));

QDateTime firstDay(int year)
{
    return db::naiveDateTime(QDate(year, 1, 1));
}

QDateTime lastDay(int year)
{
    return db::naiveDateTime(QDate(year, 12, 31));
}

// The processor time of this process, in seconds.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The road as CalculGlobal runs it with a period, each step timed (the
// exceedances then only write their log section): its
// elapsed time, then the processor time this process spent in it.
std::vector<std::pair<double, double>> stepByStep(db::Connection& c, const results::CodeList& plants, const QDateTime& debut,
                               const QDateTime& fin)
{
    const results::ResultSteps steps = results::resultSteps();
    // The days judged as the daily step writes them, as CalculGlobal runs it.
    const results::DaysJudgedAheadScope judgedAhead;
    // The daily micropollutant rows handed to the annual step, as CalculGlobal runs them.
    const results::RsdeDaysHandedOverScope handedOver;
    std::vector<std::function<void()>> road{
        [&] { results::CalculObligationEur(c, plants, debut, fin); },
        [&] { results::CalculRSDEJ(c, plants, debut, fin); },
        [&] { results::CalculRSDEA(c, plants, debut.date().year(), fin.date().year()); },
        [&] {
            results::CodeList params;
            steps.CalculResultJ(c, plants, params, QString(), debut, fin);
        },
        [&] { steps.CalculDEVERS_J(c, plants, debut, fin); },
        [&] { steps.UpdateTMESURESRESEAU(c, plants, debut, fin, true, true); },
        [&] { steps.CalculDepassement(c, plants, {}, QString(), debut, fin); },
        [&] { steps.CalculResultM(c, plants, {}, debut, fin); },
        [&] { steps.CalculResultA(c, plants, {}, debut, fin); },
        [&] { steps.CalculConformA(c, plants, debut, fin); },
    };
    std::vector<std::pair<double, double>> times;
    QElapsedTimer t;
    for (const auto& step : road) {
        const double cpu = cpuSeconds();
        t.start();
        step();
        times.emplace_back(seconds(t), cpuSeconds() - cpu);
    }
    return times;
}

// The rows of a table as COPY text.
QByteArray copyText(db::Connection& c, const QString& table)
{
    db::CopyOut out(c, QStringLiteral("COPY %1 TO STDOUT").arg(table));
    QByteArray text;
    QByteArrayView row;
    while (out.next(row)) {
        text += row;
        text += '\n';
    }
    return text;
}

qint64 countRows(db::Connection& c, const QString& sql)
{
    db::CopyOut out(c, sql);
    qint64 n = 0;
    QByteArrayView row;
    while (out.next(row))
        ++n;
    return n;
}

// The floor of a span: the road's inputs (the plant's and its collection
// system's points, settings, obligations and events, their measurements of
// the span) read once over COPY, its output rows (`outputs`, by table)
// copied into tables shaped as the real ones, in one transaction. The plant
// and the span are in the session's settings bench.works, bench.d1, bench.d2.
double floorOf(db::Connection& c, const std::map<QString, QByteArray>& outputs, qint64* inputRows)
{
    QStringList floors;
    for (const QString& table : kOutputs)
        floors << QStringLiteral("floor_") + table;
    c.exec(QStringLiteral("TRUNCATE ") + floors.join(QStringLiteral(", ")));
    const QString works = QStringLiteral("current_setting('bench.works')::text[]");
    const QString plant = QStringLiteral("(current_setting('bench.works')::text[])[1]");
    QElapsedTimer t;
    t.start();
    qint64 n = 0;
    n += countRows(c, QStringLiteral("COPY (SELECT A.* FROM t_mesures_step A JOIN t_pt_mesure B USING (code_ptm)"
                                     " WHERE B.code_ouvrage = ANY(%1) AND A.date_mesure"
                                     " BETWEEN current_setting('bench.d1')::timestamp"
                                     " AND current_setting('bench.d2')::timestamp) TO STDOUT")
                          .arg(works));
    n += countRows(c, QStringLiteral("COPY (SELECT * FROM t_pt_mesure WHERE code_ouvrage = ANY(%1)) TO STDOUT")
                          .arg(works));
    n += countRows(c, QStringLiteral("COPY (SELECT * FROM t_evenement WHERE code_ouvr = ANY(%1)) TO STDOUT")
                          .arg(works));
    for (const char* table : {"t_step", "t_hist_step", "t_rejet", "t_oblig_l_cp"})
        n += countRows(c, QStringLiteral("COPY (SELECT * FROM %1 WHERE s_id = %2) TO STDOUT")
                              .arg(QLatin1String(table), plant));
    n += countRows(c, QStringLiteral("COPY (SELECT * FROM t_oblig_l WHERE code_step = %1) TO STDOUT").arg(plant));
    db::Transaction tx(c);
    for (const auto& [table, text] : outputs) {
        db::CopyIn in(c);
        in.start(QStringLiteral("COPY floor_%1 FROM STDIN").arg(table));
        in.put(text);
        in.finish();
    }
    tx.commit();
    *inputRows = n;
    return seconds(t);
}

// Whether the server counts statements: pg_stat_statements is loaded with
// the server (scripts/run-bench.sh loads it); without it the view exists
// once the extension is created but cannot be read.
bool g_countsStatements = false;

// What the server counted: rows read and written by table, statements.
struct Counts {
    std::map<QString, std::array<qint64, 4>> tables; // read, inserted, updated, deleted
    qint64 statements = -1;
    qint64 tempBytes = 0; // written by sorts and hashes that overflowed their memory
};

Counts serverCounts(db::Connection& c)
{
    // The backend's counters reach the shared statistics when it goes idle.
    c.exec(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    c.exec(QStringLiteral("SELECT 1"));
    c.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
    Counts counts;
    db::Query q(c, QStringLiteral("SELECT relname, COALESCE(seq_tup_read, 0) + COALESCE(idx_tup_fetch, 0) AS r,"
                                  " n_tup_ins, n_tup_upd, n_tup_del FROM pg_stat_user_tables"));
    q.open();
    for (q.first(); !q.eof(); q.next())
        counts.tables[q["RELNAME"].toString()] = {q["R"].toLongLong(), q["N_TUP_INS"].toLongLong(),
                                                  q["N_TUP_UPD"].toLongLong(), q["N_TUP_DEL"].toLongLong()};
    counts.tempBytes = c.scalar(QStringLiteral("SELECT temp_bytes FROM pg_stat_database"
                                               " WHERE datname = current_database()"))
                           .toLongLong();
    if (g_countsStatements)
        counts.statements =
            c.scalar(QStringLiteral("SELECT COALESCE(SUM(calls), 0) FROM pg_stat_statements"
                                    " WHERE dbid = (SELECT oid FROM pg_database WHERE datname = current_database())"
                                    " AND query NOT LIKE '%pg_stat%' AND query NOT LIKE '%pg_extension%'"
                                    " AND query <> 'SELECT $1'"))
                .toLongLong();
    return counts;
}

// The differences of the counters over one run of the road, by table, and
// the statements.
void printCounts(const Counts& before, const Counts& after)
{
    std::printf("%-22s %10s %10s %10s %10s\n", "table", "read", "inserted", "updated", "deleted");
    for (const auto& [table, a] : after.tables) {
        const auto it = before.tables.find(table);
        std::array<qint64, 4> d = a;
        if (it != before.tables.end())
            for (int i = 0; i < 4; ++i)
                d[i] -= it->second[i];
        if (d[0] || d[1] || d[2] || d[3])
            std::printf("%-22s %10lld %10lld %10lld %10lld\n", qPrintable(table), static_cast<long long>(d[0]),
                        static_cast<long long>(d[1]), static_cast<long long>(d[2]), static_cast<long long>(d[3]));
    }
    std::printf("temporary bytes written by the server: %lld\n",
                static_cast<long long>(after.tempBytes - before.tempBytes));
    if (after.statements >= 0)
        std::printf("statements issued: %lld\n", static_cast<long long>(after.statements - before.statements));
    else
        std::printf("statements issued: not counted (the server does not load pg_stat_statements)\n");
}

struct Span {
    int years = 0;
    qint64 inputs = 0, outputs = 0;
    double first = 0, road = 0, floor = 0;
    std::vector<double> steps, stepsCpu;
};

Span measure(db::Connection& c, int years, int pairs)
{
    const QString plant = roadPlant(1);
    const results::CodeList plants{plant};
    const QDateTime debut = firstDay(kRoadLastYear - years + 1);
    const QDateTime fin = lastDay(kRoadLastYear);
    c.exec(QStringLiteral("SELECT set_config('bench.works', :W, false), set_config('bench.d1', :D1, false),"
                          " set_config('bench.d2', :D2, false)"),
           {{QStringLiteral("W"), QStringLiteral("{%1,%2}").arg(plant, roadSystem(1))},
            {QStringLiteral("D1"), debut.toString(Qt::ISODate)},
            {QStringLiteral("D2"), fin.toString(Qt::ISODate)}});
    c.exec(QStringLiteral("TRUNCATE ") + kOutputs.join(QStringLiteral(", ")));

    Span s;
    s.years = years;
    const auto road = [&] { results::CalculGlobal(c, plants, {}, QString(), debut, fin, false, true); };
    QElapsedTimer t;
    t.start();
    road();
    s.first = seconds(t);

    // What one run of the road reads and writes.
    std::printf("\nOne run of the road over %d year(s), counted by the server\n", years);
    const Counts before = serverCounts(c);
    road();
    printCounts(before, serverCounts(c));

    std::map<QString, QByteArray> outputs;
    for (const QString& table : kOutputs) {
        outputs[table] = copyText(c, table);
        s.outputs += outputs[table].count('\n');
    }

    std::vector<double> roads, floors;
    std::vector<std::vector<double>> steps(kStepCount), stepsCpu(kStepCount);
    for (int i = 0; i < pairs; ++i) {
        const auto runRoad = [&] {
            t.restart();
            road();
            roads.push_back(seconds(t));
        };
        const auto runFloor = [&] { floors.push_back(floorOf(c, outputs, &s.inputs)); };
        if (i % 2 == 0) {
            runRoad();
            runFloor();
        } else {
            runFloor();
            runRoad();
        }
        const auto times = stepByStep(c, plants, debut, fin);
        for (int k = 0; k < kStepCount; ++k) {
            steps[k].push_back(times[size_t(k)].first);
            stepsCpu[k].push_back(times[size_t(k)].second);
        }
    }
    s.road = median(roads);
    s.floor = median(floors);
    for (int k = 0; k < kStepCount; ++k) {
        s.steps.push_back(median(steps[k]));
        s.stepsCpu.push_back(median(stepsCpu[k]));
    }
    return s;
}

// The peak resident memory of a process, in MiB: this one, or the server
// process of the connection (read from /proc, when allowed).
double peakMiB(const QString& pid = QStringLiteral("self"))
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

void generalRecalculation(db::Connection& c, int plants, const Span& five)
{
    QElapsedTimer t;
    t.start();
    generateRoadPlants(c, 2, plants);
    std::printf("\nGenerated plants 2 to %d in %.1f s\n", plants, seconds(t));
    c.exec(QStringLiteral("TRUNCATE ") + kOutputs.join(QStringLiteral(", ")));
    const QString backend = c.scalar(QStringLiteral("SELECT pg_backend_pid()")).toString();
    // The tools window's recalculation: every plant, the measurements' span,
    // the log shown at the end.
    results::LogOpenerScope opener([](const QString&) {});
    t.restart();
    results::CalculGlobal(c, {}, {}, QString(), std::nullopt, std::nullopt, true, true);
    const double elapsed = seconds(t);
    qint64 rows = 0;
    for (const QString& table : kOutputs)
        rows += c.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    const qint64 measures = c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong();
    std::printf("\nGeneral recalculation, %d plants x %d years\n", plants, kRoadLastYear - kRoadFirstYear + 1);
    std::printf("%12s %12s %10s %12s %14s %14s %16s\n", "measures", "rows out", "seconds", "s/plant",
                "x 1 plant", "client MiB", "server MiB");
    std::printf("%12lld %12lld %10.1f %12.3f %14.2f %14.0f %16.0f\n", static_cast<long long>(measures),
                static_cast<long long>(rows), elapsed, elapsed / plants, elapsed / plants / five.road, peakMiB(),
                peakMiB(backend));
}

} // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const int plants = argc > 2 ? std::max(0, atoi(argv[2])) : 50;
    return runInOwnDatabase(QStringLiteral("bench_results"), [&](db::Connection& c) {
        for (const QString& table : kOutputs)
            c.exec(QStringLiteral("CREATE TABLE floor_%1 (LIKE %1 INCLUDING ALL)").arg(table));
        try {
            c.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_stat_statements"));
            c.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_statements"));
            g_countsStatements = true;
        } catch (const db::DbError&) {
        }

        // Every step, as the program installs them.
        results::installDailyAndMonthlySteps();
        results::installAnnualSteps();
        formulas::installNetworkSteps();

        QTemporaryDir logs;
        const QString folder = logs.path() + QLatin1Char('/');
        results::CalcLogSettingsScope logScope(results::CalcLogSettings{
            [folder] { return folder; }, [folder] { return folder; }, [] { return QDateTime::currentDateTime(); }});

        QElapsedTimer t;
        t.start();
        generateRoadFixture(c, 1);
        const qint64 measures = c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong();
        std::printf("Generated one plant and its collection system, %lld measurements (%d to %d), in %.1f s\n",
                    static_cast<long long>(measures), kRoadFirstYear, kRoadLastYear, seconds(t));

        const Span one = measure(c, 1, pairs);
        const Span five = measure(c, 5, pairs);

        std::printf("\nWhole road against its floor (medians of %d interleaved pairs)\n", pairs);
        std::printf("%-14s %10s %10s %10s %10s %10s %8s\n", "span", "inputs", "outputs", "floor s", "first s",
                    "road s", "ratio");
        for (const Span* s : {&one, &five})
            std::printf("%-14s %10lld %10lld %10.3f %10.3f %10.3f %8.2f\n",
                        qPrintable(QStringLiteral("%1 plant-year%2").arg(s->years).arg(s->years > 1 ? "s" : "")),
                        static_cast<long long>(s->inputs), static_cast<long long>(s->outputs), s->floor, s->first,
                        s->road, s->road / s->floor);
        std::printf("5 years / 1 year: road %.2f, floor %.2f\n", five.road / one.road, five.floor / one.floor);

        std::printf("\nStep by step (seconds, medians; client: this process's processor time)\n");
        std::printf("%-24s %10s %10s %10s %10s\n", "step", "1 year", "client", "5 years", "client");
        double sum[4] = {};
        for (int k = 0; k < kStepCount; ++k) {
            const double v[4] = {one.steps[k], one.stepsCpu[k], five.steps[k], five.stepsCpu[k]};
            std::printf("%-24s %10.3f %10.3f %10.3f %10.3f\n", kSteps[k], v[0], v[1], v[2], v[3]);
            for (int i = 0; i < 4; ++i)
                sum[i] += v[i];
        }
        std::printf("%-24s %10.3f %10.3f %10.3f %10.3f\n", "sum", sum[0], sum[1], sum[2], sum[3]);

        if (plants > 1)
            generalRecalculation(c, plants, five);
    });
}
