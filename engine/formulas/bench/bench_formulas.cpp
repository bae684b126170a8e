// Time of the regulatory point computation of a generated plant over one and
// five years, against the I/O floor: reading the rows the formulas cite and
// COPYing as many rows as the run writes. Run by hand
// (scripts/run-bench.sh bench_formulas).
//
//   bench_formulas [repetitions]
//
// The plant has 6 physical points (location "2") measuring 30 parameters
// every day (the flow, 24 concentrations, 3 other parameters and 2
// quantities, with their analysis metadata) and 5 regulatory points (A2, A3,
// A4, A5, A7) with 4 formulas each: sums and flow-weighted means over two
// points, copies, scalings. A2's concentrations are computed on the days
// its computed flow is positive; A7 reads every raw-water fraction.

#include "engine/formulas/RegulatoryPoints.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/Value.h"
#include "shell/testsupport/BenchSupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;

namespace {

// The plant that generate gives its six physical and five regulatory points, and the only plant
// measure asks the computation to run on.
const QString kPlant = QStringLiteral("BENCH0000001");
constexpr int kLastYear = 2023;
// The generated span, 2019 to 2023, holds 1826 days because 2020 is a leap year. measure counts
// back from kLastYear, so one year is 2023 alone and five years is the whole span.
constexpr int kFirstYear = 2019;

// Loads the reference tables before the plant, since the unit join reads l_param_as. At the end
// t_mesures_step holds 6 points × 30 parameters × 1826 days = 328,680 raw rows, each dated at
// midnight.
void generate(db::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES"
                          " ('2', 'P', 'E', '23', '3'), ('A2', 'R', 'E', '23', '3'), ('A3', 'R', 'E', '23', '3'),"
                          " ('A4', 'R', 'E', '23', '3'), ('A5', 'R', 'E', '23', '3'), ('A7', 'R', 'M', '23', '3')"));
    // The flow, 24 concentrations, 3 other parameters, 2 quantities.
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, type_param) VALUES ('1552', 'D')"));
    // Adds codes 6001 to 6029: i = 1..24 gives concentrations ('C'), 25..27 other parameters
    // ('A'), and 28 and 29 quantities ('Q'). With '1552' that makes the 30 parameters.
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, type_param) SELECT (6000 + i)::text,"
                          " CASE WHEN i <= 24 THEN 'C' WHEN i <= 27 THEN 'A' ELSE 'Q' END FROM generate_series(1, 29) i"));
    c.exec(QStringLiteral("INSERT INTO l_unites (code_unite, libelle, coef_flux) VALUES ('175', 'mg/L', 1000),"
                          " ('27', 'm3/j', 1)"));
    // Reads l_param_as, so it must follow both parameter inserts. Every code, the flow included,
    // gets unit '175' in all four unit columns.
    c.exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm)"
                          " SELECT code, '175', '175', '175', '175' FROM l_param_as"));
    c.exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom) VALUES (:S, 'Station de mesure')"),
           {{QStringLiteral("S"), kPlant}});
    // Adds physical points 1 to 6 at location '2'. Their code_ptm values are the numbers the
    // formulas below cite as [1] to [6].
    c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                          " type_ouvrage_loc, pmo_loc_globale) SELECT i, 'P' || i, 'Point ' || i, :S, 'STEP', '3', '2'"
                          " FROM generate_series(1, 6) i"),
           {{QStringLiteral("S"), kPlant}});
    // Adds one regulatory point whose location code is also its pmo_code, label and global
    // location, with one formula string each for flow, concentration, other parameters and
    // quantities.
    const auto point = [&c](int ptm, const char* location, const char* debit, const char* conc, const char* autre,
                            const char* quant) {
        c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                              " type_ouvrage_loc, pmo_loc_globale, pmo_calc_debit, pmo_calc_con, pmo_calc_autre,"
                              " pmo_calc_quant) VALUES (:P, :L, :L, :S, 'STEP', '3', :L, :D, :C, :A, :Q)"),
               {{QStringLiteral("P"), ptm},
                {QStringLiteral("L"), QString::fromLatin1(location)},
                {QStringLiteral("S"), kPlant},
                {QStringLiteral("D"), QString::fromLatin1(debit)},
                {QStringLiteral("C"), QString::fromLatin1(conc)},
                {QStringLiteral("A"), QString::fromLatin1(autre)},
                {QStringLiteral("Q"), QString::fromLatin1(quant)}});
    };
    // The concentration is a flow-weighted mean over points 1 and 2. With C1 = 10, D1 = 100, C2 =
    // 20 and D2 = 300 it is (1000 + 6000) / 400 = 17.5.
    point(11, "A3", "[1].[D]+[2].[D]", "([1].[C]*[1].[D]+[2].[C]*[2].[D])/([1].[D]+[2].[D])", "[1].[A]",
          "[1].[Q]+[2].[Q]");
    point(12, "A4", "[3].[D]", "[3].[C]", "[3].[A]*2", "[3].[Q]");
    // The flow scales point 4's by 0,5, written with a decimal comma. Point 4's generated flows
    // are 1040 + day of year, all positive, so A2's computed flow is positive and its
    // concentrations are computed every day.
    point(13, "A2", "[4].[D]*0,5", "[4].[C]", "[4].[A]", "[4].[Q]");
    point(14, "A5", "[5].[D]", "[5].[C]+[6].[C]", "[5].[A]", "[5].[Q]");
    point(15, "A7", "[6].[D]", "[6].[C]", "[6].[A]", "[6].[Q]");
    // Every parameter every day at every physical point, with a
    // laboratory, a method and an analysis date per point and day.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " methode, qualif, statut, laboratoire, dhanalyse, lqana, finalite)"
               " SELECT p, d, code, CASE WHEN code = '1552' THEN 1000 + 10 * p + extract(doy FROM d)"
               "  ELSE 1 + (p * 7 + extract(doy FROM d)::int) % 50 END,"
               "  CASE WHEN (p + extract(doy FROM d)::int) % 9 = 0 THEN '10' ELSE '1' END,"
               "  CASE WHEN code = '1552' THEN '27' ELSE '175' END, '23', 'M' || (p % 2), '1', 'A', 100 + p % 3,"
               "  d + interval '1 day', 0.5, '1'"
               " FROM generate_series(1, 6) p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d,"
               "  (SELECT code FROM l_param_as) codes"),
           {{QStringLiteral("D1"), db::naiveDateTime(QDate(kFirstYear, 1, 1))},
            {QStringLiteral("D2"), db::naiveDateTime(QDate(kLastYear, 12, 31))}});
    // Refreshes the planner statistics after the bulk load, before any timed run.
    c.exec(QStringLiteral("ANALYZE"));
}

// D2 is midnight of 31 December, which still matches the last day's rows because every generated
// date is a midnight.
db::Params period(int firstYear)
{
    return {{QStringLiteral("D1"), db::naiveDateTime(QDate(firstYear, 1, 1))},
            {QStringLiteral("D2"), db::naiveDateTime(QDate(kLastYear, 12, 31))}};
}

// The rows written by the run, as read back.
std::vector<QVariantList> computedRows(db::Connection& c, int firstYear, QStringList* columns)
{
    // Selects the rows the computation marked par_calcul = 'O' within the measured period.
    db::Query q(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE par_calcul = 'O'"
                                  " AND date_mesure BETWEEN :D1 AND :D2"));
    q.bind(period(firstYear));
    q.open();
    // Takes the column names in the query's order so that ioFloor's BatchWriter receives the
    // values in matching positions.
    columns->clear();
    for (int i = 0; i < q.fieldCount(); ++i)
        *columns << q.fieldInfo(i).name;
    std::vector<QVariantList> out;
    for (int r = 0; r < q.rowCount(); ++r) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.append(q.value(r, i));
        out.push_back(std::move(row));
    }
    return out;
}

// Reads the cited rows (every value touched) and COPYs the output rows.
double ioFloor(db::Connection& c, int firstYear, const std::vector<QVariantList>& out, const QStringList& columns,
               qint64* inputs)
{
    // Empties the floor table before the timer starts, so each repetition COPYs into an empty
    // table and the truncation itself is not timed.
    c.exec(QStringLiteral("TRUNCATE floor_mesures"));
    QElapsedTimer t;
    t.start();
    db::Params p = period(firstYear);
    // Lists exactly the six physical points the formulas cite; regulatory points 11 to 15 are left
    // out.
    p.insert(QStringLiteral("P"), QVariant::fromValue(QList<qint64>{1, 2, 3, 4, 5, 6}));
    *inputs = readAll(c, QStringLiteral("SELECT * FROM t_mesures_step WHERE code_ptm = ANY(:P)"
                                        " AND date_mesure BETWEEN :D1 AND :D2"),
                      p);
    // The COPY runs in a transaction that is committed, so the floor time includes the commit.
    db::Transaction tx(c);
    db::BatchWriter w(c, QStringLiteral("floor_mesures"), columns);
    for (const QVariantList& row : out)
        w.addRow(row);
    w.finish();
    tx.commit();
    return seconds(t);
}

// first is the run made after the computed rows are deleted. rerun and floor are medians over the
// repetitions. inputs counts the rows the floor read, and outputs the computed rows read back.
struct Result {
    double first = 0, rerun = 0, floor = 0;
    qint64 inputs = 0, outputs = 0;
};

Result measure(db::Connection& c, int years, int repetitions)
{
    const int firstYear = kLastYear - years + 1;
    const auto debut = db::naiveDateTime(QDate(firstYear, 1, 1));
    const auto fin = db::naiveDateTime(QDate(kLastYear, 12, 31));
    // Removes the computed rows of every date, not only this period's, so the first run writes
    // from none. VACUUM ANALYZE then clears the dead rows and refreshes the statistics before
    // timing.
    c.exec(QStringLiteral("DELETE FROM t_mesures_step WHERE par_calcul = 'O'"));
    c.exec(QStringLiteral("VACUUM ANALYZE t_mesures_step"));
    Result r;
    QElapsedTimer t;
    t.start();
    formulas::PtPhysique_To_PtLogique_Reglementaire(c, {kPlant}, QString(), 0, 0, debut, fin, false);
    r.first = seconds(t);

    std::vector<double> reruns, floors;
    for (int i = 0; i < repetitions; ++i) {
        t.restart();
        // Each rerun finds the first run's rows already present.
        formulas::PtPhysique_To_PtLogique_Reglementaire(c, {kPlant}, QString(), 0, 0, debut, fin, false);
        reruns.push_back(seconds(t));
    }
    QStringList columns;
    // Read after the reruns, so out holds what the last run left in place.
    const std::vector<QVariantList> out = computedRows(c, firstYear, &columns);
    r.outputs = qint64(out.size());
    // Each floor repetition overwrites r.inputs with the count from the same query over the same
    // rows.
    for (int i = 0; i < repetitions; ++i)
        floors.push_back(ioFloor(c, firstYear, out, columns, &r.inputs));
    r.rerun = median(reruns);
    r.floor = median(floors);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    // A missing argument gives 3. A zero, negative or non-numeric one makes atoi return at most 0,
    // which is raised to 1.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    return runInOwnDatabase(QStringLiteral("bench_formulas"), [&](db::Connection& c) {
        // INCLUDING ALL copies t_mesures_step's defaults, constraints and indexes, so the floor's
        // COPY pays the same index upkeep as writes to the real table.
        c.exec(QStringLiteral("CREATE TABLE floor_mesures (LIKE t_mesures_step INCLUDING ALL)"));
        QElapsedTimer t;
        t.start();
        generate(c);
        std::printf("Generated %lld measurements (6 physical points, 30 daily parameters, %d to %d) in %.1f s\n",
                    static_cast<long long>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong()),
                    kFirstYear, kLastYear, seconds(t));
        std::printf("\n%-6s %10s %10s %9s %9s %9s %7s %7s %10s\n", "years", "inputs", "outputs", "first s", "rerun s",
                    "floor s", "first/f", "rerun/f", "rows/s");
        Result one, five;
        // Measures one year first, then five; each measure clears the computed rows before its
        // first run.
        for (int years : {1, 5}) {
            const Result r = measure(c, years, repetitions);
            (years == 1 ? one : five) = r;
            std::printf("%-6d %10lld %10lld %9.3f %9.3f %9.3f %7.2f %7.2f %10.0f\n", years,
                        static_cast<long long>(r.inputs), static_cast<long long>(r.outputs), r.first, r.rerun,
                        r.floor, r.first / r.floor, r.rerun / r.floor, double(r.outputs) / r.rerun);
        }
        std::printf("\n5 years / 1 year: first %.2f, rerun %.2f, floor %.2f\n", five.first / one.first,
                    five.rerun / one.rerun, five.floor / one.floor);
    });
}
