// Time of the overflow computations of a generated plant and collection
// system over one and five years, each against its I/O floor: reading the
// rows the computation reads and COPYing as many rows as it writes (its
// scratch rows included). Run by hand (scripts/run-bench.sh bench_networks).
//
//   bench_networks [repetitions]
//
// The plant and its collection system: NetworkBench.h.
//
// Three computations, in their order on the road: the collection system's
// regulatory points, its days with their conformity (one plant-year judged
// for each year, over its five-year window), the plant's overflows.

#include "engine/formulas/NetworkDays.h"
#include "engine/formulas/NetworkPoints.h"
#include "engine/formulas/NetworkSteps.h"
#include "engine/formulas/OverflowScratch.h"
#include "engine/formulas/PlantOverflows.h"
#include "engine/formulas/bench/NetworkBench.h"

#include "engine/results/CalcLog.h"
#include "engine/results/InstallSteps.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/testsupport/BenchSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;
using namespace quendal::benchnetworks;

namespace {

// Rows of a table as read back.
struct Rows {
    // Column names in the query's order, matching each row's value positions, so copyRows can hand
    // them straight to BatchWriter.
    QStringList columns;
    std::vector<QVariantList> rows;
};

// Loads the whole result into memory, so the callers read it before their timers start.
Rows rowsOf(db::Connection& c, const QString& sql, const db::Params& params = {})
{
    db::Query q(c, sql);
    q.bind(params);
    q.open();
    Rows out;
    for (int i = 0; i < q.fieldCount(); ++i)
        out.columns << q.fieldInfo(i).name;
    for (int r = 0; r < q.rowCount(); ++r) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.append(q.value(r, i));
        out.rows.push_back(std::move(row));
    }
    return out;
}

// COPYs `times` copies of the rows into a floor table.
qint64 copyRows(db::Connection& c, const QString& table, const Rows& rows, int times = 1)
{
    // Adds every row `times` times; for example, 300 rows with times = 5 give 1500 rows. Returns
    // the count that finish() reports.
    db::BatchWriter w(c, table, rows.columns);
    for (int t = 0; t < times; ++t)
        for (const QVariantList& row : rows.rows)
            w.addRow(row);
    return w.finish();
}

struct Result {
    double first = 0, rerun = 0, floor = 0;
    qint64 inputs = 0, outputs = 0;
};

// Times a computation (its first run, then the median of its reruns) and its
// floor.
Result time(int repetitions, const std::function<void()>& run, const std::function<double(Result&)>& floor)
{
    // Times one first run, then `repetitions` reruns. The floors run only after every rerun, so
    // they see what the last rerun left.
    Result r;
    QElapsedTimer t;
    t.start();
    run();
    r.first = seconds(t);
    std::vector<double> reruns, floors;
    for (int i = 0; i < repetitions; ++i) {
        t.restart();
        run();
        reruns.push_back(seconds(t));
    }
    // floor fills r.inputs and r.outputs itself, and the last repetition's counts remain.
    for (int i = 0; i < repetitions; ++i)
        floors.push_back(floor(r));
    r.rerun = median(reruns);
    r.floor = median(floors);
    return r;
}

// Each floor calls this before its timer starts, so every repetition writes into empty tables.
void truncateFloors(db::Connection& c)
{
    c.exec(QStringLiteral("TRUNCATE floor_mesures, floor_reseau, floor_p_do, floor_p_do_an, floor_conf, floor_devers"));
}

Result networkPoints(db::Connection& c, int firstYear, int repetitions)
{
    const db::Params p = span(firstYear, kLastYear);
    const auto debut = p[QStringLiteral("D1")].toDateTime();
    const auto fin = p[QStringLiteral("D2")].toDateTime();
    // Removes the computed rows of every date so the first run writes from none. VACUUM ANALYZE
    // then clears the dead rows and refreshes the statistics.
    c.exec(QStringLiteral("DELETE FROM t_mesures_step WHERE par_calcul = 'O'"));
    c.exec(QStringLiteral("VACUUM ANALYZE t_mesures_step"));
    return time(
        repetitions,
        [&] { formulas::PtPhysique_To_PtLogique_ReglementaireRes(c, {kPlant}, QString(), 0, 0, debut, fin, false, false); },
        [&](Result& r) {
            // Read before the truncation and the timer, so only the reading of inputs and the COPY
            // are timed.
            const Rows out = rowsOf(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE par_calcul = 'O'"
                                                      " AND date_mesure BETWEEN :D1 AND :D2"),
                                    p);
            truncateFloors(c);
            QElapsedTimer t;
            t.start();
            // The physical points' rows, the plant's rain, the rows held.
            r.inputs = readAll(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm BETWEEN 101 AND 110"
                                                 " AND date_mesure BETWEEN :D1 AND :D2"),
                               p)
                + readAll(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm = 6"
                                            " AND date_mesure BETWEEN :D1 AND :D2"),
                          p);
            db::Transaction tx(c);
            // outputs counts the computed rows, copied once.
            r.outputs = copyRows(c, QStringLiteral("floor_mesures"), out);
            tx.commit();
            // Returns the seconds spent on the reads and on the committed COPY.
            return seconds(t);
        });
}

Result networkDays(db::Connection& c, int firstYear, int repetitions)
{
    const db::Params p = span(firstYear, kLastYear);
    const auto debut = p[QStringLiteral("D1")].toDateTime();
    const auto fin = p[QStringLiteral("D2")].toDateTime();
    // The number of plant-years judged, 1 or 5, used below as the copy count of the scratch rows.
    const int years = kLastYear - firstYear + 1;
    return time(
        repetitions,
        [&] {
            formulas::UpdateTMESURESRESEAU(c, {kPlant}, debut, fin, true, true);
        },
        [&](Result& r) {
            // What one plant-year's judgement writes: its combined-network
            // days, their years, its separate-network days.
            const Rows reseau = rowsOf(c, QStringLiteral("SELECT * FROM t_mesures_reseau WHERE date_mesure BETWEEN :D1"
                                                         " AND :D2"),
                                       p);
            // Fill_P_DO and Fill_P_DOS run for kLastYear only, inside one transaction. p_do is
            // read after each fill and p_do_an after the first, all under the kPoste name.
            Rows combined, separate, counts;
            {
                db::Transaction tx(c);
                formulas::Fill_P_DO(c, kLastYear, kSystem, kPlant, kPoste);
                combined = rowsOf(c, QStringLiteral("SELECT * FROM p_do WHERE nom_poste = :N"),
                                  {{QStringLiteral("N"), kPoste}});
                counts = rowsOf(c, QStringLiteral("SELECT * FROM p_do_an WHERE nom_poste = :N"),
                                {{QStringLiteral("N"), kPoste}});
                // Fill_P_DOS is given the year, the system and the poste, but no plant id.
                formulas::Fill_P_DOS(c, kLastYear, kSystem, kPoste);
                separate = rowsOf(c, QStringLiteral("SELECT * FROM p_do WHERE nom_poste = :N"),
                                  {{QStringLiteral("N"), kPoste}});
                tx.commit();
            }
            // Reads the conformity rows of every year judged, from firstYear to kLastYear.
            const Rows conf = rowsOf(c, QStringLiteral("SELECT * FROM t_conf_res_a WHERE annee BETWEEN :A1 AND :A2"),
                                     {{QStringLiteral("A1"), firstYear}, {QStringLiteral("A2"), kLastYear}});
            truncateFloors(c);
            QElapsedTimer t;
            t.start();
            // The overflow points' measurements of the period (and the two
            // days before), the plant's inflow BOD5; for each year judged,
            // the window's rainy days and plant values.
            r.inputs = readAll(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm BETWEEN 201 AND 210"
                                                 " AND date_mesure BETWEEN CAST(:D1 AS timestamp) - interval '2 days'"
                                                 " AND :D2"),
                               p)
                + readAll(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm = 2 AND code_param = '1313'"),
                          {});
            // Each judged year reads a five-year window, year − 4 to year. The five-year run reads
            // 2015–2019 through 2019–2023, overlapping windows whose rows are counted once per
            // year; generated measurements start in 2019.
            for (int year = firstYear; year <= kLastYear; ++year) {
                const db::Params window = span(year - 4, year);
                r.inputs += readAll(c, QStringLiteral("SELECT * FROM t_mesures_reseau WHERE date_mesure BETWEEN :D1"
                                                      " AND :D2"),
                                    window)
                    + readAll(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm IN (1, 2)"
                                                " AND code_param IN ('1552', '1313') AND date_mesure BETWEEN :D1 AND :D2"),
                              window);
            }
            db::Transaction tx(c);
            // The scratch rows of the one year filled are copied `years` times, once per year
            // judged, while the days and conformity rows are copied once. floor_p_do takes both
            // the combined and the separate rows.
            r.outputs = copyRows(c, QStringLiteral("floor_reseau"), reseau)
                + copyRows(c, QStringLiteral("floor_p_do"), combined, years)
                + copyRows(c, QStringLiteral("floor_p_do_an"), counts, years)
                + copyRows(c, QStringLiteral("floor_p_do"), separate, years)
                + copyRows(c, QStringLiteral("floor_conf"), conf);
            tx.commit();
            return seconds(t);
        });
}

// Nothing is deleted before the first run here, unlike in networkPoints, so the five-year pass
// finds the one-year pass's t_devers_j rows.
Result plantOverflows(db::Connection& c, int firstYear, int repetitions)
{
    const db::Params p = span(firstYear, kLastYear);
    const auto debut = p[QStringLiteral("D1")].toDateTime();
    const auto fin = p[QStringLiteral("D2")].toDateTime();
    return time(
        repetitions, [&] { formulas::CalculDEVERS_J(c, {kPlant}, debut, fin); },
        [&](Result& r) {
            // Reads every t_devers_j row of the period before the truncation and the timer.
            const Rows out = rowsOf(c, QStringLiteral("SELECT * FROM t_devers_j WHERE date_mesure BETWEEN :D1 AND :D2"),
                                    p);
            truncateFloors(c);
            QElapsedTimer t;
            t.start();
            // The plant's flows and the five parameters of the whole years,
            // its obligations.
            r.inputs = readAll(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm BETWEEN 1 AND 5"
                                                 " AND date_mesure BETWEEN :D1 AND :D2"),
                               p)
                + readAll(c, QStringLiteral("SELECT * FROM t_oblig_l"), {})
                + readAll(c, QStringLiteral("SELECT * FROM t_oblig_e"), {});
            db::Transaction tx(c);
            r.outputs = copyRows(c, QStringLiteral("floor_devers"), out);
            tx.commit();
            return seconds(t);
        });
}

void print(const char* name, int years, const Result& r)
{
    // rows/s is outputs over the median rerun; first/f and rerun/f are those times divided by the
    // floor.
    std::printf("%-22s %-6d %9lld %9lld %9.3f %9.3f %9.3f %7.2f %7.2f %10.0f\n", name, years,
                static_cast<long long>(r.inputs), static_cast<long long>(r.outputs), r.first, r.rerun, r.floor,
                r.first / r.floor, r.rerun / r.floor, double(r.outputs) / r.rerun);
}

} // namespace

int main(int argc, char** argv)
{
    // A missing argument gives 3; a zero, negative or non-numeric one gives 1.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    return runInOwnDatabase(QStringLiteral("bench_networks"), [&](db::Connection& c) {
        // INCLUDING ALL copies indexes and constraints, so COPY into these floors pays the same
        // upkeep as the real tables.
        c.exec(QStringLiteral("CREATE TABLE floor_mesures (LIKE t_mesures_step INCLUDING ALL)"));
        c.exec(QStringLiteral("CREATE TABLE floor_reseau (LIKE t_mesures_reseau INCLUDING ALL)"));
        // The scratch rows of every year judged share their keys.
        c.exec(QStringLiteral("CREATE TABLE floor_p_do (LIKE p_do INCLUDING DEFAULTS)"));
        // Copies the defaults only: without the source's keys and indexes, the same scratch rows
        // can be copied `years` times into one table.
        c.exec(QStringLiteral("CREATE TABLE floor_p_do_an (LIKE p_do_an INCLUDING DEFAULTS)"));
        c.exec(QStringLiteral("CREATE TABLE floor_conf (LIKE t_conf_res_a INCLUDING ALL)"));
        c.exec(QStringLiteral("CREATE TABLE floor_devers (LIKE t_devers_j INCLUDING ALL)"));
        // The steps of the road, with the real reference inflow.
        results::installAnnualSteps();
        formulas::installNetworkSteps();

        // The log folder lives in a temporary directory that is removed when logs goes out of
        // scope at the end of the lambda.
        QTemporaryDir logs;
        const QString folder = logs.path() + QLatin1Char('/');
        // The scope lives until the lambda ends, over every computation. Its callbacks return the
        // temporary folder twice and the current time.
        results::CalcLogSettingsScope logScope(results::CalcLogSettings{
            [folder] { return folder; }, [folder] { return folder; }, [] { return QDateTime::currentDateTime(); }});

        QElapsedTimer t;
        t.start();
        generate(c);
        std::printf("Generated %lld measurements (%d physical and %d overflow points, plant A2 to A7, %d to %d)"
                    " in %.1f s\n",
                    static_cast<long long>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong()),
                    kPoints, kPoints, kFirstYear, kLastYear, seconds(t));
        std::printf("\n%-22s %-6s %9s %9s %9s %9s %9s %7s %7s %10s\n", "computation", "years", "inputs", "outputs",
                    "first s", "rerun s", "floor s", "first/f", "rerun/f", "rows/s");
        // Row i is the computation in names order; column k is the span, 0 for one year and 1 for
        // five.
        Result results[3][2];
        const char* names[3] = {"regulatory points", "days and conformity", "plant overflows"};
        for (int k = 0; k < 2; ++k) {
            const int years = k == 0 ? 1 : 5;
            const int firstYear = kLastYear - years + 1;
            // Order matters: the points run computes overflow points 201 to 210, and the days run
            // reads them. The plant overflows come last, as on the road.
            results[0][k] = networkPoints(c, firstYear, repetitions);
            results[1][k] = networkDays(c, firstYear, repetitions);
            results[2][k] = plantOverflows(c, firstYear, repetitions);
            for (int i = 0; i < 3; ++i)
                print(names[i], years, results[i][k]);
        }
        std::printf("\n5 years / 1 year (rerun, floor):\n");
        // Prints the five-year time over the one-year time, for the median rerun and for the
        // floor.
        for (int i = 0; i < 3; ++i)
            std::printf("  %-22s %.2f %.2f\n", names[i], results[i][1].rerun / results[i][0].rerun,
                        results[i][1].floor / results[i][0].floor);
    });
}
