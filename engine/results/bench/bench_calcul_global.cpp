// Time of CalculGlobal over one and five years of a generated plant, against
// the I/O floor: reading the same inputs and COPYing the same number of output
// rows. Run by hand (scripts/run-bench.sh bench_calcul_global).
//
//   bench_calcul_global [repetitions]
//
// The plant is the five-year plant of FiveYearPlant.h (the micropollutant
// steps must skip its self-monitoring measurements of the substances).
//
// The first table times the whole road, every step installed, with the
// reference inflow of the plant's settings and flows; the second the daily
// results, the exceedances and the monthly results one by one, the third the
// annual results and the plant conformity, each with its own floor.

#include "engine/results/AnnualResults.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/DailyResults.h"
#include "engine/results/DayCompliance.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/MonthlyResults.h"
#include "engine/results/PlantConformity.h"
#include "engine/results/bench/FiveYearPlant.h"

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
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;
using namespace quendal::benchplant;

namespace {

struct Outputs {
    std::vector<QVariantList> rsdeJ, rsdeA, obligE, obligEM, resultJ, resultM, resultA, conformA;
    // Rows inserted; the exceedance step also rewrites every daily row.
    qint64 rows() const
    {
        return qint64(rsdeJ.size() + rsdeA.size() + obligE.size() + obligEM.size() + resultJ.size() + resultM.size()
                      + resultA.size() + conformA.size());
    }
    qint64 rowsWritten() const { return rows() + qint64(resultJ.size()); }
};

std::vector<QVariantList> readRows(db::Connection& c, const QString& sql, const db::Params& p)
{
    db::Query q(c, sql);
    q.bind(p);
    q.open();
    std::vector<QVariantList> out;
    for (q.first(); !q.eof(); q.next()) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.append(q.field(i).value());
        out.push_back(std::move(row));
    }
    return out;
}

void copyRows(db::Connection& c, const QString& table, const QStringList& columns,
              const std::vector<QVariantList>& rows)
{
    db::BatchWriter w(c, table, columns);
    for (const QVariantList& r : rows)
        w.addRow(r);
    w.finish();
}

QStringList columnsOf(db::Connection& c, const QString& table)
{
    QStringList cols;
    db::Query q(c, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = :T"
                                  " ORDER BY ordinal_position"));
    q.bind(QStringLiteral("T"), table);
    q.open();
    for (q.first(); !q.eof(); q.next())
        cols << q["COLUMN_NAME"].toString();
    return cols;
}

db::Params floorParams(int firstYear, int lastYear)
{
    return db::Params{{QStringLiteral("S"), QStringList{kPlant}},
                      {QStringLiteral("D1"), db::naiveDateTime(QDate(firstYear, 1, 1))},
                      {QStringLiteral("D2"), db::naiveDateTime(QDate(lastYear, 12, 31))},
                      {QStringLiteral("W"), db::naiveDateTime(QDate(firstYear, 1, 1)).addDays(-400)},
                      {QStringLiteral("E"), db::naiveDateTime(QDate(lastYear + 1, 1, 1))}};
}

// The floors of the daily, exceedance and monthly steps: each reads what it
// reads and copies as many rows as it writes (the exceedances rewrite every
// daily row).
struct DailyFloor {
    double daily = 0, exceedances = 0, monthly = 0;
    qint64 inputs = 0;
    double total() const { return daily + exceedances + monthly; }
};

DailyFloor dailyFloor(db::Connection& c, int firstYear, int lastYear, const Outputs& out)
{
    const db::Params p = floorParams(firstYear, lastYear);
    c.exec(QStringLiteral("TRUNCATE floor_result_j, floor_result_j2, floor_result_m"));
    DailyFloor f;
    QElapsedTimer t;
    t.start();
    // Daily results: the measurements of both passes and the flows.
    f.inputs += readAll(c, QStringLiteral(
                               "SELECT A.code_param, A.valeur, A.finalite, A.date_mesure, B.pmo_loc_globale, C.lib_court,"
                               " A.code_rem, D.coef_flux, C.nature FROM t_mesures_step A, t_pt_mesure B, l_param_as C,"
                               " l_unites D WHERE A.code_ptm = B.code_ptm AND A.code_param = C.code"
                               " AND A.code_u = D.code_unite AND B.code_ouvrage = ANY(:S)"
                               " AND A.date_mesure BETWEEN :D1 AND :D2"
                               " AND ((C.type_param = 'C' AND A.f_analysee = '23')"
                               "  OR (A.code_param IN ('1313','1314','1551','1350')"
                               "      AND (A.f_analysee = '3' OR B.pmo_loc_globale <> 'A4')))"
                               " AND B.pmo_loc_globale IN ('A2','A3','A4','A5','A7')"),
                        p);
    f.inputs += readAll(c, QStringLiteral(
                               "SELECT A.finalite, A.date_mesure, B.pmo_loc_globale, A.valeur, A.code_rem"
                               " FROM t_mesures_step A, t_pt_mesure B WHERE A.code_ptm = B.code_ptm"
                               " AND B.code_ouvrage = ANY(:S) AND A.code_param = '1552'"
                               " AND B.pmo_loc_globale IN ('A2','A3','A4','A5','A7')"
                               " AND A.date_mesure BETWEEN :D1 AND :D2"),
                        p);
    {
        db::Transaction tx(c);
        copyRows(c, QStringLiteral("floor_result_j"), columnsOf(c, QStringLiteral("t_result_j")), out.resultJ);
        tx.commit();
    }
    f.daily = seconds(t);

    t.restart();
    f.inputs += readAll(c, QStringLiteral(
                               "SELECT code_param, finalite, date_mesure, da3, rendement, concentration, flux_sortie,"
                               " rendement_eu, concentration_eu FROM t_result_j WHERE code_ouvr = ANY(:S)"
                               " AND date_mesure BETWEEN :D1 AND :D2"),
                        p);
    {
        db::Transaction tx(c);
        copyRows(c, QStringLiteral("floor_result_j2"), columnsOf(c, QStringLiteral("t_result_j")), out.resultJ);
        tx.commit();
    }
    f.exceedances = seconds(t);

    t.restart();
    f.inputs += readAll(c, QStringLiteral(
                               "SELECT code_param, finalite, date_mesure, concentration, rendement, flux_sortie,"
                               " debit_sortie, flux_entree, debit_sortie_s, flux_sortie_s, fa3, rendement_s"
                               " FROM t_result_j WHERE code_ouvr = ANY(:S) AND date_mesure BETWEEN :D1 AND :D2"),
                        p);
    {
        db::Transaction tx(c);
        copyRows(c, QStringLiteral("floor_result_m"), columnsOf(c, QStringLiteral("t_result_m")), out.resultM);
        tx.commit();
    }
    f.monthly = seconds(t);
    return f;
}

// The floor of the annual results and the plant conformity: reading the
// years' daily and monthly results, copying as many annual and conformity rows.
struct AnnualFloor {
    double annual = 0, conformity = 0;
    qint64 inputs = 0;
    double total() const { return annual + conformity; }
};

AnnualFloor annualFloor(db::Connection& c, int firstYear, int lastYear, const Outputs& out)
{
    const db::Params p = floorParams(firstYear, lastYear);
    c.exec(QStringLiteral("TRUNCATE floor_result_a, floor_conform_a"));
    AnnualFloor f;
    QElapsedTimer t;
    t.start();
    f.inputs += readAll(c, QStringLiteral(
                               "SELECT code_param, finalite, date_mesure, concentration, flux_sortie, debit_sortie,"
                               " flux_entree, rendement, condition_normale, conform, condition_normale_eu, conform_eu,"
                               " debit_sortie_eu, flux_sortie_eu, flux_entree_eu FROM t_result_j"
                               " WHERE code_ouvr = ANY(:S) AND date_mesure BETWEEN :D1 AND :D2"),
                        p);
    f.inputs += readAll(c, QStringLiteral("SELECT * FROM t_result_m WHERE code_ouvr = ANY(:S)"
                                          " AND annee BETWEEN EXTRACT(YEAR FROM :D1::timestamp)"
                                          " AND EXTRACT(YEAR FROM :D2::timestamp)"),
                        p);
    {
        db::Transaction tx(c);
        copyRows(c, QStringLiteral("floor_result_a"), columnsOf(c, QStringLiteral("t_result_a")), out.resultA);
        tx.commit();
    }
    f.annual = seconds(t);
    t.restart();
    {
        db::Transaction tx(c);
        copyRows(c, QStringLiteral("floor_conform_a"), columnsOf(c, QStringLiteral("t_conform_a")), out.conformA);
        tx.commit();
    }
    f.conformity = seconds(t);
    return f;
}

// The I/O floor of a run over the years: the inputs read, the outputs copied.
double ioFloor(db::Connection& c, int firstYear, int lastYear, const Outputs& out, qint64* inputRows)
{
    const db::Params p = floorParams(firstYear, lastYear);
    c.exec(QStringLiteral("TRUNCATE floor_rsde_j, floor_rsde_a, floor_oblig_e, floor_oblig_e_m"));
    QElapsedTimer t;
    t.start();
    qint64 n = 0;
    // Inputs: the yearly rows, the campaign measurements, the flows, the daily rows.
    n += readAll(c, QStringLiteral("SELECT * FROM t_hist_step WHERE s_id = ANY(:S)"), p);
    n += readAll(c, QStringLiteral(
                        "SELECT A.* FROM t_mesures_step A, t_pt_mesure B WHERE A.code_ptm = B.code_ptm"
                        " AND B.code_ouvrage = ANY(:S) AND B.pmo_loc_globale IN ('A3','A4') AND A.finalite = '11'"
                        " AND A.code_param <> '1552' AND A.date_mesure BETWEEN :D1 AND :D2"),
                 p);
    n += readAll(c, QStringLiteral(
                        "SELECT A.date_mesure, A.valeur FROM t_mesures_step A, t_pt_mesure B WHERE A.code_ptm = B.code_ptm"
                        " AND B.code_ouvrage = ANY(:S) AND B.pmo_loc_globale IN ('A3','A4') AND A.code_param = '1552'"
                        " AND A.date_mesure BETWEEN :D1 AND :D2"),
                 p);
    n += readAll(c, QStringLiteral("SELECT * FROM t_rsde_j WHERE s_id = ANY(:S) AND date_mesure >= :W AND date_mesure < :E"),
                 p);
    // Outputs.
    {
        db::Transaction tx(c);
        copyRows(c, QStringLiteral("floor_rsde_j"), columnsOf(c, QStringLiteral("t_rsde_j")), out.rsdeJ);
        copyRows(c, QStringLiteral("floor_rsde_a"), columnsOf(c, QStringLiteral("t_rsde_a")), out.rsdeA);
        copyRows(c, QStringLiteral("floor_oblig_e"), columnsOf(c, QStringLiteral("t_oblig_e")), out.obligE);
        copyRows(c, QStringLiteral("floor_oblig_e_m"), columnsOf(c, QStringLiteral("t_oblig_e_m")), out.obligEM);
        tx.commit();
    }
    double total = seconds(t);
    const DailyFloor daily = dailyFloor(c, firstYear, lastYear, out);
    const AnnualFloor annual = annualFloor(c, firstYear, lastYear, out);
    *inputRows = n + daily.inputs + annual.inputs;
    return total + daily.total() + annual.total();
}

Outputs outputsOf(db::Connection& c, int firstYear, int lastYear)
{
    const db::Params p{{QStringLiteral("D1"), db::naiveDateTime(QDate(firstYear, 1, 1))},
                       {QStringLiteral("D2"), db::naiveDateTime(QDate(lastYear, 12, 31))},
                       {QStringLiteral("A1"), firstYear},
                       {QStringLiteral("A2"), lastYear}};
    Outputs o;
    o.rsdeJ = readRows(c, QStringLiteral("SELECT * FROM t_rsde_j WHERE date_mesure BETWEEN :D1 AND :D2"), p);
    o.rsdeA = readRows(c, QStringLiteral("SELECT * FROM t_rsde_a WHERE annee BETWEEN :A1 AND :A2"), p);
    o.obligE = readRows(c, QStringLiteral("SELECT * FROM t_oblig_e WHERE annee_validite BETWEEN :A1 AND :A2"), p);
    o.obligEM = readRows(c, QStringLiteral("SELECT * FROM t_oblig_e_m WHERE annee_validite BETWEEN :A1 AND :A2"), p);
    o.resultJ = readRows(c, QStringLiteral("SELECT * FROM t_result_j WHERE date_mesure BETWEEN :D1 AND :D2"), p);
    o.resultM = readRows(c, QStringLiteral("SELECT * FROM t_result_m WHERE annee BETWEEN :A1 AND :A2"), p);
    o.resultA = readRows(c, QStringLiteral("SELECT * FROM t_result_a WHERE annee BETWEEN :A1 AND :A2"), p);
    o.conformA = readRows(c, QStringLiteral("SELECT * FROM t_conform_a WHERE annee BETWEEN :A1 AND :A2"), p);
    return o;
}

struct Result {
    double first = 0, rerun = 0, floor = 0;
    qint64 inputs = 0, outputs = 0, written = 0;
    // The daily, exceedance and monthly steps alone.
    double daily = 0, exceedances = 0, monthly = 0;
    DailyFloor dailyFloor;
    qint64 rowsJ = 0, rowsM = 0;
    // The annual results and the plant conformity alone.
    double annual = 0, conformity = 0;
    AnnualFloor annualFloor;
    qint64 rowsA = 0, rowsC = 0;
};

Result measure(db::Connection& c, int firstYear, int lastYear, int repetitions)
{
    const auto debut = db::naiveDateTime(QDate(firstYear, 1, 1));
    const auto fin = db::naiveDateTime(QDate(lastYear, 12, 31));
    const results::CodeList plants{kPlant};
    c.exec(QStringLiteral("TRUNCATE t_rsde_j, t_rsde_a, t_oblig_e, t_oblig_e_m, t_result_j, t_result_m, t_result_a,"
                          " t_conform_a"));
    Result r;
    QElapsedTimer t;
    t.start();
    results::CalculGlobal(c, plants, {}, {}, debut, fin, false, false);
    r.first = seconds(t);

    std::vector<double> reruns, floors, daily, exceedances, monthly, annual, conformity;
    for (int i = 0; i < repetitions; ++i) {
        t.restart();
        results::CalculGlobal(c, plants, {}, {}, debut, fin, false, false);
        reruns.push_back(seconds(t));
    }
    for (int i = 0; i < repetitions; ++i) {
        results::CodeList params;
        t.restart();
        results::CalculResultJ(c, plants, params, {}, debut, fin);
        daily.push_back(seconds(t));
        t.restart();
        results::CalculDepassement(c, plants, params, {}, debut, fin);
        exceedances.push_back(seconds(t));
        t.restart();
        results::CalculResultM(c, plants, params, debut, fin);
        monthly.push_back(seconds(t));
        t.restart();
        results::CalculResultA(c, plants, params, debut, fin);
        annual.push_back(seconds(t));
        t.restart();
        results::CalculConformA(c, plants, debut, fin);
        conformity.push_back(seconds(t));
    }
    const Outputs out = outputsOf(c, firstYear, lastYear);
    r.outputs = out.rows();
    r.written = out.rowsWritten();
    r.rowsJ = qint64(out.resultJ.size());
    r.rowsM = qint64(out.resultM.size());
    r.rowsA = qint64(out.resultA.size());
    r.rowsC = qint64(out.conformA.size());
    std::vector<DailyFloor> dailyFloors;
    std::vector<AnnualFloor> annualFloors;
    for (int i = 0; i < repetitions; ++i) {
        floors.push_back(ioFloor(c, firstYear, lastYear, out, &r.inputs));
        dailyFloors.push_back(dailyFloor(c, firstYear, lastYear, out));
        annualFloors.push_back(annualFloor(c, firstYear, lastYear, out));
    }
    r.rerun = median(reruns);
    r.floor = median(floors);
    r.daily = median(daily);
    r.exceedances = median(exceedances);
    r.monthly = median(monthly);
    r.annual = median(annual);
    r.conformity = median(conformity);
    std::sort(annualFloors.begin(), annualFloors.end(),
              [](const AnnualFloor& a, const AnnualFloor& b) { return a.total() < b.total(); });
    r.annualFloor = annualFloors[annualFloors.size() / 2];
    std::sort(dailyFloors.begin(), dailyFloors.end(),
              [](const DailyFloor& a, const DailyFloor& b) { return a.total() < b.total(); });
    r.dailyFloor = dailyFloors[dailyFloors.size() / 2];
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    return runInOwnDatabase(QStringLiteral("bench_results"), [&](db::Connection& c) {
        for (const char* t : {"rsde_j", "rsde_a", "oblig_e", "oblig_e_m", "result_j", "result_m", "result_a", "conform_a"})
            c.exec(QStringLiteral("CREATE TABLE floor_%1 (LIKE t_%1 INCLUDING ALL)").arg(QLatin1String(t)));
        c.exec(QStringLiteral("CREATE TABLE floor_result_j2 (LIKE t_result_j INCLUDING ALL)"));

        // Every step, with the real reference inflow: the percentile of the
        // year before for the national side, the larger declared value for
        // the local one; both cap the larger days.
        results::installDailyAndMonthlySteps();
        results::installAnnualSteps();

        QElapsedTimer t;
        t.start();
        generate(c);
        const qint64 measures = c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong();
        std::printf("Generated %lld measurements (%d micropollutants, %d conventional parameters, points A2 to A7,"
                    " %d to %d) in %.1f s\n",
                    static_cast<long long>(measures), kParams, int(kConventional.size()), kFirstYear, kLastYear,
                    seconds(t));

        QTemporaryDir logs;
        const QString folder = logs.path() + QLatin1Char('/');
        results::CalcLogSettingsScope logScope(results::CalcLogSettings{
            [folder] { return folder; }, [folder] { return folder; }, [] { return QDateTime::currentDateTime(); }});

        std::printf("\nWhole road (CalculGlobal)\n");
        std::printf("%-8s %10s %10s %10s %10s %10s %10s %8s %10s\n", "years", "inputs", "outputs", "written",
                    "first s", "rerun s", "floor s", "ratio", "rows/s");
        Result one, five;
        for (int years : {1, 5}) {
            const Result r = measure(c, kLastYear - years + 1, kLastYear, repetitions);
            (years == 1 ? one : five) = r;
            std::printf("%-8d %10lld %10lld %10lld %10.3f %10.3f %10.3f %8.2f %10.0f\n", years,
                        static_cast<long long>(r.inputs), static_cast<long long>(r.outputs),
                        static_cast<long long>(r.written), r.first, r.rerun, r.floor, r.rerun / r.floor,
                        double(r.written) / r.rerun);
        }
        std::printf("\n5 years / 1 year: rerun %.2f, floor %.2f\n", five.rerun / one.rerun, five.floor / one.floor);

        std::printf("\nDaily results, exceedances, monthly results (seconds, floor in brackets)\n");
        std::printf("%-6s %8s %6s %17s %17s %17s %9s %9s %7s %9s\n", "years", "rows J", "rows M", "daily",
                    "exceedances", "monthly", "total s", "floor s", "ratio", "rows/s");
        for (const Result* r : {&one, &five}) {
            const double total = r->daily + r->exceedances + r->monthly;
            const double floor = r->dailyFloor.total();
            // Written: the daily rows inserted, then rewritten, and the monthly rows.
            const double written = double(2 * r->rowsJ + r->rowsM);
            std::printf("%-6d %8lld %6lld %7.3f (%7.3f) %7.3f (%7.3f) %7.3f (%7.3f) %9.3f %9.3f %7.2f %9.0f\n",
                        r == &one ? 1 : 5, static_cast<long long>(r->rowsJ), static_cast<long long>(r->rowsM),
                        r->daily, r->dailyFloor.daily, r->exceedances, r->dailyFloor.exceedances, r->monthly,
                        r->dailyFloor.monthly, total, floor, total / floor, written / total);
        }
        std::printf("\n5 years / 1 year: steps %.2f, floor %.2f\n",
                    (five.daily + five.exceedances + five.monthly) / (one.daily + one.exceedances + one.monthly),
                    five.dailyFloor.total() / one.dailyFloor.total());

        std::printf("\nAnnual results, plant conformity (seconds, floor in brackets)\n");
        std::printf("%-6s %8s %6s %17s %17s %9s %9s %7s %9s\n", "years", "rows A", "rows C", "annual", "conformity",
                    "total s", "floor s", "ratio", "rows/s");
        for (const Result* r : {&one, &five}) {
            const double total = r->annual + r->conformity;
            const double floor = r->annualFloor.total();
            std::printf("%-6d %8lld %6lld %7.3f (%7.3f) %7.3f (%7.3f) %9.3f %9.3f %7.2f %9.0f\n", r == &one ? 1 : 5,
                        static_cast<long long>(r->rowsA), static_cast<long long>(r->rowsC), r->annual,
                        r->annualFloor.annual, r->conformity, r->annualFloor.conformity, total, floor, total / floor,
                        double(r->rowsA + r->rowsC) / total);
        }
        std::printf("\n5 years / 1 year: steps %.2f, floor %.2f\n",
                    (five.annual + five.conformity) / (one.annual + one.conformity),
                    five.annualFloor.total() / one.annualFloor.total());
    });
}
