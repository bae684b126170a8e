// Time of the overflow computations of a generated plant and collection
// system over one and five years, each against its I/O floor: reading the
// rows the computation reads and COPYing as many rows as it writes (its
// scratch rows included). Run by hand (scripts/run-bench.sh bench_networks).
//
//   bench_networks [repetitions]
//
// The collection system has 10 physical points measuring every day a
// volume, a BOD5, an overflow duration and a rainfall, and 10 overflow
// points (A1) computed from them by formulas (8 of the combined network,
// classes B and C, 2 of the separate network counted in the conformity); one
// of them receives the plant's rainfall. The plant has its points A2 to A7
// with daily flows and the five parameters of the overflow balance (an
// outlet BOD5 one day a week), head and in-process bypasses on a third and a
// fifth of the days, and yearly settings with local and national
// obligations.
//
// Three computations, in their order on the road: the collection system's
// regulatory points, its days with their conformity (one plant-year judged
// for each year, over its five-year window), the plant's overflows.

#include "engine/formulas/NetworkDays.h"
#include "engine/formulas/NetworkPoints.h"
#include "engine/formulas/NetworkSteps.h"
#include "engine/formulas/OverflowScratch.h"
#include "engine/formulas/PlantOverflows.h"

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

namespace {

const QString kPlant = QStringLiteral("BENCH0000001");
const QString kSystem = QStringLiteral("SYBENCH00001");
const QString kPoste = QStringLiteral("BENCH");
constexpr int kFirstYear = 2019;
constexpr int kLastYear = 2023;
constexpr int kPoints = 10;

db::Params span(int firstYear, int lastYear)
{
    return {{QStringLiteral("D1"), db::naiveDateTime(QDate(firstYear, 1, 1))},
            {QStringLiteral("D2"), db::naiveDateTime(QDate(lastYear, 12, 31))}};
}

void generate(db::Connection& c)
{
    c.exec(QStringLiteral("INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES"
                          " ('2', 'P', 'E', '23', '3'), ('A1', 'R', 'R', '23', '3'), ('A2', 'R', 'E', '23', '3'),"
                          " ('A3', 'R', 'E', '23', '3'), ('A4', 'R', 'E', '23', '3'), ('A5', 'R', 'E', '23', '3'),"
                          " ('A7', 'R', 'M', '23', '3')"));
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, type_param, insituanalyse) VALUES ('1552', 'D', '1'),"
                          " ('1313', 'C', '2'), ('1314', 'C', '2'), ('1305', 'C', '2'), ('1350', 'C', '2'),"
                          " ('1551', 'C', '2'), ('1782', 'A', '1'), ('1553', 'G', '1')"));
    c.exec(QStringLiteral("INSERT INTO l_unites (code_unite, libelle, coef_flux) VALUES ('175', 'mg/L', 1000),"
                          " ('27', 'm3/j', 1)"));
    c.exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm)"
                          " SELECT code, '175', '175', '175', '175' FROM l_param_as"));
    c.exec(QStringLiteral("INSERT INTO l_type_evt (type_ev, nature) VALUES ('10', 'E')"));
    const db::Params ids{{QStringLiteral("S"), kPlant}, {QStringLiteral("SY"), kSystem}};
    c.exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom, sy_sandre) VALUES (:S, 'Station de mesure', :SY)"), ids);
    // Settings of every year judged and of the four years before.
    c.exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_cap_eh, a_pol_p, flux_ref_e, s_j2,"
                          " pmo_surveillance, pmo_psurv, pmo_obj) SELECT :S, y, 5000, 5000, 1500,"
                          " CASE WHEN y % 2 = 0 THEN 'O' ELSE 'N' END, 'V', 100, 90"
                          " FROM generate_series(:Y1 - 4, :Y2) y"),
           {{QStringLiteral("S"), kPlant}, {QStringLiteral("Y1"), kFirstYear}, {QStringLiteral("Y2"), kLastYear}});
    // The plant: points A2, A3, A4, A5, A7 and a rain gauge.
    c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                          " type_ouvrage_loc, pmo_loc_globale) VALUES (1, 'A2', 'A2', :S, 'STEP', '3', 'A2'),"
                          " (2, 'A3', 'A3', :S, 'STEP', '3', 'A3'), (3, 'A4', 'A4', :S, 'STEP', '3', 'A4'),"
                          " (4, 'A5', 'A5', :S, 'STEP', '3', 'A5'), (5, 'A7', 'A7', :S, 'STEP', '3', 'A7'),"
                          " (6, 'PLUVIO', 'Pluviomètre', :S, 'STEP', '3', '2')"),
           ids);
    // The collection system: physical points 101 to 110, overflow points
    // 201 to 210 (209 and 210 on the separate network), 201 receiving the
    // plant's rain.
    c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                          " type_ouvrage_loc, pmo_loc_globale) SELECT 100 + i, 'PH' || i, 'Physique ' || i, :SY,"
                          " 'COLL', '2', '2' FROM generate_series(1, :N) i"),
           {{QStringLiteral("SY"), kSystem}, {QStringLiteral("N"), kPoints}});
    c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                          " type_ouvrage_loc, pmo_loc_globale, pmo_taille, pmo_type_do, pmo_actif, pmo_120,"
                          " pmo_pluvio_a3, pmo_calc_debit, pmo_calc_con, pmo_calc_autre)"
                          " SELECT 200 + i, 'DO' || i, 'Déversoir ' || i, :SY, 'COLL', '2', 'A1',"
                          " CASE WHEN i % 2 = 0 THEN 'C' ELSE 'B' END, CASE WHEN i > :N - 2 THEN 'S' ELSE 'U' END,"
                          " 'O', 'O', CASE WHEN i = 1 THEN 'O' ELSE 'N' END,"
                          " '[' || (100 + i) || '].[D]', '[' || (100 + i) || '].[C]', '[' || (100 + i) || '].[A]'"
                          " FROM generate_series(1, :N) i"),
           {{QStringLiteral("SY"), kSystem}, {QStringLiteral("N"), kPoints}});
    const db::Params all = span(kFirstYear, kLastYear);
    // Every day at each physical point: a volume (0 one day in four), a BOD5,
    // an overflow duration and a rainfall.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " methode, qualif, laboratoire, finalite)"
               " SELECT p, d, code, CASE code WHEN '1552' THEN CASE WHEN extract(doy FROM d)::int % 4 = 0 THEN 0"
               "  ELSE 10 * p + extract(doy FROM d) END"
               "  WHEN '1313' THEN 50 + (p + extract(doy FROM d)::int) % 200"
               "  WHEN '1782' THEN (p + extract(doy FROM d)::int) % 12"
               "  ELSE (p * 3 + extract(doy FROM d)::int) % 7 END,"
               " '1', '175', '23', 'M' || (p % 2), '1', 100 + p % 3, '1'"
               " FROM generate_series(101, 100 + :N) p,"
               " generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '1 day') d,"
               " (VALUES ('1552'), ('1313'), ('1782'), ('1553')) codes(code)"),
           {{QStringLiteral("N"), kPoints},
            {QStringLiteral("D1"), all[QStringLiteral("D1")]},
            {QStringLiteral("D2"), all[QStringLiteral("D2")]}});
    // The plant: daily flows and the five parameters at A3, A4 (the outlet
    // BOD5 on Mondays only), A7, bypasses at A2 every third day and A5 every
    // fifth day; the rain gauge every day.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " qualif, finalite)"
               " SELECT p, d, code, CASE WHEN code = '1552' THEN 400 * p + extract(doy FROM d)"
               "  ELSE 5 + (p * 11 + extract(doy FROM d)::int) % 300 END, '1', '175', '23', '1', '1'"
               " FROM generate_series(1, 5) p,"
               " generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '1 day') d,"
               " (VALUES ('1552'), ('1313'), ('1314'), ('1305'), ('1350'), ('1551')) codes(code)"
               " WHERE (p <> 1 OR extract(doy FROM d)::int % 3 = 0) AND (p <> 4 OR extract(doy FROM d)::int % 5 = 0)"
               " AND NOT (p = 3 AND code = '1313' AND extract(isodow FROM d) <> 1)"
               " AND NOT (p IN (1, 4) AND code <> '1552' AND extract(doy FROM d)::int % 2 = 0)"),
           all);
    c.exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u,"
                          " f_analysee, qualif, finalite) SELECT 6, d, '1553', extract(doy FROM d)::int % 9, '1', '175',"
                          " '23', '1', '1' FROM generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp),"
                          " interval '1 day') d"),
           all);
    // Obligations of every year, with a winter special case.
    c.exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, annee_validite, code_param, etou, r_elim_min, c_max_s,"
                          " f_max_s, cas_particulier1, etou_ex1, c_max_s_ex1) SELECT :S, y, code, 'Ou', 80, 35, 50, 'O',"
                          " 'Et', 25 FROM generate_series(:Y1, :Y2) y, (VALUES ('1313'), ('1314'), ('1305'), ('1350'),"
                          " ('1551')) codes(code)"),
           {{QStringLiteral("S"), kPlant}, {QStringLiteral("Y1"), kFirstYear}, {QStringLiteral("Y2"), kLastYear}});
    c.exec(QStringLiteral("INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex1, mois_fin_ex1)"
                          " SELECT :S, y, 11, 2 FROM generate_series(:Y1, :Y2) y"),
           {{QStringLiteral("S"), kPlant}, {QStringLiteral("Y1"), kFirstYear}, {QStringLiteral("Y2"), kLastYear}});
    c.exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min, c_max_s, c_redhib_s)"
                          " SELECT :S, code, y, 70, 25, 50 FROM generate_series(:Y1, :Y2) y,"
                          " (VALUES ('1313'), ('1314'), ('1305')) codes(code)"),
           {{QStringLiteral("S"), kPlant}, {QStringLiteral("Y1"), kFirstYear}, {QStringLiteral("Y2"), kLastYear}});
    // A few exceptional events of the collection system.
    c.exec(QStringLiteral("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev,"
                          " finalite, declass_evt) SELECT :SY, 'COLL', '2', d, '10', '1', 'N'"
                          " FROM generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '37 days') d"),
           {{QStringLiteral("SY"), kSystem},
            {QStringLiteral("D1"), all[QStringLiteral("D1")]},
            {QStringLiteral("D2"), all[QStringLiteral("D2")]}});
    c.exec(QStringLiteral("ANALYZE"));
}

// Rows of a table as read back.
struct Rows {
    QStringList columns;
    std::vector<QVariantList> rows;
};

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
    for (int i = 0; i < repetitions; ++i)
        floors.push_back(floor(r));
    r.rerun = median(reruns);
    r.floor = median(floors);
    return r;
}

void truncateFloors(db::Connection& c)
{
    c.exec(QStringLiteral("TRUNCATE floor_mesures, floor_reseau, floor_p_do, floor_p_do_an, floor_conf, floor_devers"));
}

Result networkPoints(db::Connection& c, int firstYear, int repetitions)
{
    const db::Params p = span(firstYear, kLastYear);
    const auto debut = p[QStringLiteral("D1")].toDateTime();
    const auto fin = p[QStringLiteral("D2")].toDateTime();
    c.exec(QStringLiteral("DELETE FROM t_mesures_step WHERE par_calcul = 'O'"));
    c.exec(QStringLiteral("VACUUM ANALYZE t_mesures_step"));
    return time(
        repetitions,
        [&] { formulas::PtPhysique_To_PtLogique_ReglementaireRes(c, {kPlant}, QString(), 0, 0, debut, fin, false, false); },
        [&](Result& r) {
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
            r.outputs = copyRows(c, QStringLiteral("floor_mesures"), out);
            tx.commit();
            return seconds(t);
        });
}

Result networkDays(db::Connection& c, int firstYear, int repetitions)
{
    const db::Params p = span(firstYear, kLastYear);
    const auto debut = p[QStringLiteral("D1")].toDateTime();
    const auto fin = p[QStringLiteral("D2")].toDateTime();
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
            Rows combined, separate, counts;
            {
                db::Transaction tx(c);
                formulas::Fill_P_DO(c, kLastYear, kSystem, kPlant, kPoste);
                combined = rowsOf(c, QStringLiteral("SELECT * FROM p_do WHERE nom_poste = :N"),
                                  {{QStringLiteral("N"), kPoste}});
                counts = rowsOf(c, QStringLiteral("SELECT * FROM p_do_an WHERE nom_poste = :N"),
                                {{QStringLiteral("N"), kPoste}});
                formulas::Fill_P_DOS(c, kLastYear, kSystem, kPoste);
                separate = rowsOf(c, QStringLiteral("SELECT * FROM p_do WHERE nom_poste = :N"),
                                  {{QStringLiteral("N"), kPoste}});
                tx.commit();
            }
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
            r.outputs = copyRows(c, QStringLiteral("floor_reseau"), reseau)
                + copyRows(c, QStringLiteral("floor_p_do"), combined, years)
                + copyRows(c, QStringLiteral("floor_p_do_an"), counts, years)
                + copyRows(c, QStringLiteral("floor_p_do"), separate, years)
                + copyRows(c, QStringLiteral("floor_conf"), conf);
            tx.commit();
            return seconds(t);
        });
}

Result plantOverflows(db::Connection& c, int firstYear, int repetitions)
{
    const db::Params p = span(firstYear, kLastYear);
    const auto debut = p[QStringLiteral("D1")].toDateTime();
    const auto fin = p[QStringLiteral("D2")].toDateTime();
    return time(
        repetitions, [&] { formulas::CalculDEVERS_J(c, {kPlant}, debut, fin); },
        [&](Result& r) {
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
    std::printf("%-22s %-6d %9lld %9lld %9.3f %9.3f %9.3f %7.2f %7.2f %10.0f\n", name, years,
                static_cast<long long>(r.inputs), static_cast<long long>(r.outputs), r.first, r.rerun, r.floor,
                r.first / r.floor, r.rerun / r.floor, double(r.outputs) / r.rerun);
}

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    return runInOwnDatabase(QStringLiteral("bench_networks"), [&](db::Connection& c) {
        c.exec(QStringLiteral("CREATE TABLE floor_mesures (LIKE t_mesures_step INCLUDING ALL)"));
        c.exec(QStringLiteral("CREATE TABLE floor_reseau (LIKE t_mesures_reseau INCLUDING ALL)"));
        // The scratch rows of every year judged share their keys.
        c.exec(QStringLiteral("CREATE TABLE floor_p_do (LIKE p_do INCLUDING DEFAULTS)"));
        c.exec(QStringLiteral("CREATE TABLE floor_p_do_an (LIKE p_do_an INCLUDING DEFAULTS)"));
        c.exec(QStringLiteral("CREATE TABLE floor_conf (LIKE t_conf_res_a INCLUDING ALL)"));
        c.exec(QStringLiteral("CREATE TABLE floor_devers (LIKE t_devers_j INCLUDING ALL)"));
        // The steps of the road, with the real reference inflow.
        results::installAnnualSteps();
        formulas::installNetworkSteps();

        QTemporaryDir logs;
        const QString folder = logs.path() + QLatin1Char('/');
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
        Result results[3][2];
        const char* names[3] = {"regulatory points", "days and conformity", "plant overflows"};
        for (int k = 0; k < 2; ++k) {
            const int years = k == 0 ? 1 : 5;
            const int firstYear = kLastYear - years + 1;
            results[0][k] = networkPoints(c, firstYear, repetitions);
            results[1][k] = networkDays(c, firstYear, repetitions);
            results[2][k] = plantOverflows(c, firstYear, repetitions);
            for (int i = 0; i < 3; ++i)
                print(names[i], years, results[i][k]);
        }
        std::printf("\n5 years / 1 year (rerun, floor):\n");
        for (int i = 0; i < 3; ++i)
            std::printf("  %-22s %.2f %.2f\n", names[i], results[i][1].rerun / results[i][0].rerun,
                        results[i][1].floor / results[i][0].floor);
    });
}
