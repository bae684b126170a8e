// Time of the plant card's annual indicators tab refreshed over five years
// of a generated plant (the figures, the percentile, the weekly maxima and
// the three charts' series, plant/core/Indicators.h), against its I/O
// floor: reading once every row the refresh reads. Run by hand
// (scripts/run-bench.sh bench_indicators).
//
//   bench_indicators [repetitions]
//
// The plant has inflow points A2, A3 and A7 measuring the six parameters of
// the balances every day (the flow at each point, a rainfall at A3), six
// years of daily results of those parameters, the annual results of the
// year, yearly settings, and a few exceptional events.

#include "plant/core/Indicators.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "shell/testsupport/BenchSupport.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quendal;
using namespace quendal::testsupport;

namespace {

// Plant id under which every generated row is stored and by which every timed read filters.
const QString kPlant = QStringLiteral("BENCH0000001");
// The year the card shows: the floor reads only its annual results, and the span ends with its
// last day.
constexpr int kYear = 2023;
// Years before kYear that the data reaches: generation runs from 2018 to 2023, so both the
// five-year span ending with 2023 and the five years before 2023 have rows.
constexpr int kSpan = 5;

void generate(db::Connection& c)
{
    // `plant` binds only the plant; `all` adds the first and last day of the generated period
    // (2018-01-01 and 2023-12-31, both included by generate_series) and the same period as years.
    const db::Params plant{{QStringLiteral("S"), kPlant}};
    const db::Params all{{QStringLiteral("S"), kPlant},
                         {QStringLiteral("D1"), db::naiveDateTime(QDate(kYear - kSpan, 1, 1))},
                         {QStringLiteral("D2"), db::naiveDateTime(QDate(kYear, 12, 31))},
                         {QStringLiteral("Y1"), kYear - kSpan},
                         {QStringLiteral("Y2"), kYear}};
    // Location types for A2, A3, A4 and A7; A4 gets a point and measurements below but is not
    // among the points the floor reads (IN ('A2','A3','A7')).
    c.exec(QStringLiteral("INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES"
                          " ('A2', 'R', 'E', '23', '3'), ('A3', 'R', 'E', '23', '3'), ('A4', 'R', 'E', '23', '3'),"
                          " ('A7', 'R', 'M', '23', '3')"));
    c.exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom, s_a2) VALUES (:S, 'Station de mesure', 'N')"), plant);
    // One settings row per year from Y1 to Y2, with the same figures every year; the floor reads
    // all six rows, with no year filter.
    c.exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_cap_eh, s_cap_kg, s_debit_n, a_pol_p,"
                          " flux_ref_e) SELECT :S, y, 20000, 1200, 4000, 18000, 3500 FROM generate_series(:Y1, :Y2) y"),
           all);
    // Point ids 1 to 4 are the values that generate_series(1, 4) gives the measurements below, so
    // p = 1 is A2, 2 is A3, 3 is A4 and 4 is A7.
    c.exec(QStringLiteral("INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage,"
                          " type_ouvrage_loc, pmo_loc_globale) VALUES (1, 'A2', 'A2', :S, 'STEP', '3', 'A2'),"
                          " (2, 'A3', 'A3', :S, 'STEP', '3', 'A3'), (3, 'A4', 'A4', :S, 'STEP', '3', 'A4'),"
                          " (4, 'A7', 'A7', :S, 'STEP', '3', 'A7')"),
           plant);
    // Every day at each point: the flow and the five other balance
    // parameters (the head bypass one day in three), a rainfall at A3.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " qualif, finalite)"
               " SELECT p, d, code, CASE WHEN code = '1552' THEN 300 * p + 500 * sin(extract(doy FROM d) / 20.0) + 1000"
               "  WHEN code = '1553' THEN (extract(doy FROM d)::int * 7) % 13"
               "  ELSE 5 + (p * 11 + extract(doy FROM d)::int) % 300 END, '1', '175', '23', '1', '1'"
               " FROM generate_series(1, 4) p,"
               " generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '1 day') d,"
               " (VALUES ('1552'), ('1313'), ('1314'), ('1305'), ('1350'), ('1551'), ('1553')) codes(code)"
               " WHERE (p <> 1 OR extract(doy FROM d)::int % 3 = 0) AND (code <> '1553' OR p = 2)"),
           all);
    // The daily results of the six parameters.
    c.exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, flux_entree,"
                          " flux_entree_eu, da2, da3, da4) SELECT :S, d, code, '1', 400 + 300 * sin(extract(doy FROM d)"
                          " / 15.0), 400 + 300 * sin(extract(doy FROM d) / 15.0), 10, 1500, 1400"
                          " FROM generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '1 day') d,"
                          " (VALUES ('1313'), ('1314'), ('1305'), ('1350'), ('1551'), ('1319')) codes(code)"),
           all);
    // Annual results for every year and each of the six parameters, once with finalite1 'O' and
    // once with 'N': 6 x 6 x 2 = 72 rows, of which the floor reads the 6 of kYear with 'O'.
    c.exec(QStringLiteral("INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, moy_r, moy_f, moy_f_t_in,"
                          " moy_f_t_e, nb_mes_hcn, nb_mes_rt, qte_ms_prod, qte_ms_e, qte_ms_i, qte_ms_a)"
                          " SELECT :S, y, code, f, 92, 12, 400, 388, 3, 52, 120, 60, 40, 20"
                          " FROM generate_series(:Y1, :Y2) y, (VALUES ('1313'), ('1314'), ('1305'), ('1350'),"
                          " ('1551'), ('1319')) codes(code), (VALUES ('O'), ('N')) fin(f)"),
           all);
    // One event every 41 days from D1: 2018-01-01 and 2023-12-31 are 2190 days apart, so offsets 0
    // to 2173 give 54 events, all of which the floor reads.
    c.exec(QStringLiteral("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev,"
                          " finalite, declass_evt) SELECT :S, 'STEP', '3', d, '3', '1', 'N'"
                          " FROM generate_series(CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '41 days') d"),
           all);
    // Refreshes the planner statistics after the bulk inserts, so the timed queries are planned on
    // the generated tables rather than on their empty state.
    c.exec(QStringLiteral("ANALYZE"));
}

// Every row the refresh reads, once, with the columns it uses: the plant
// and its settings, the year's annual results, the events, the inflows of
// the span and of the five years before the year (the percentile), the
// rainfall of the span, the daily BOD5 loads of the span.
qint64 floorRead(db::Connection& c)
{
    // Bounds of the reads: D0 is 2018-01-01, D1 is 2019-01-01 and D2 is 2024-01-01, exclusive.
    // D1..D2 is the five-year span 2019..2023; the inflows start at D0 so they also cover
    // 2018..2022, the five years before 2023 that the percentile uses.
    const db::Params p{{QStringLiteral("S"), kPlant},
                       {QStringLiteral("A"), kYear},
                       {QStringLiteral("D0"), db::naiveDateTime(QDate(kYear - kSpan, 1, 1))},
                       {QStringLiteral("D1"), db::naiveDateTime(QDate(kYear - kSpan + 1, 1, 1))},
                       {QStringLiteral("D2"), db::naiveDateTime(QDate(kYear + 1, 1, 1))}};
    // The seven reads' results are added into one count, which main prints as the rows of the
    // floor.
    return readAll(c, QStringLiteral("SELECT s_a2, s_date_m_e_s FROM t_step WHERE s_id = :S"), p)
        + readAll(c, QStringLiteral("SELECT annee_validite, s_cap_eh, s_cap_kg, s_debit_n, a_pol_p, flux_ref_e"
                                    " FROM t_hist_step WHERE s_id = :S"),
                  p)
        + readAll(c, QStringLiteral("SELECT code_param, qte_ms_prod, qte_sprod, qte_mat_ext, qte_ms_e, qte_ms_i,"
                                    " qte_ms_d, qte_ms_c, qte_ms_p, qte_ms_s, qte_ms_t, qte_ms_a, qte_ms_c1, qte_ms_c2,"
                                    " qte_ms_vi, qte_ms_mh, qte_ms_ef, qte_ms_sh, qte_ms_utsp, moy_r, moy_f, moy_f_t_in,"
                                    " moy_f_t_e, nb_mes_hcn, nb_mes_rt FROM t_result_a WHERE code_ouvr = :S"
                                    " AND annee = :A AND finalite1 = 'O'"),
                  p)
        + readAll(c, QStringLiteral("SELECT date_ev, type_ev, declass_evt, finalite FROM t_evenement"
                                    " WHERE code_ouvr = :S"),
                  p)
        + readAll(c, QStringLiteral("SELECT b.pmo_loc_globale, a.date_mesure, a.valeur, a.code_rem, a.qualif,"
                                    " a.f_analysee, a.finalite FROM t_mesures_step a JOIN t_pt_mesure b"
                                    " ON a.code_ptm = b.code_ptm WHERE b.code_ouvrage = :S"
                                    " AND b.pmo_loc_globale IN ('A2','A3','A7') AND a.code_param = '1552'"
                                    " AND a.date_mesure >= :D0 AND a.date_mesure < :D2"),
                  p)
        + readAll(c, QStringLiteral("SELECT a.date_mesure, a.valeur FROM t_mesures_step a JOIN t_pt_mesure b"
                                    " ON a.code_ptm = b.code_ptm WHERE b.code_ouvrage = :S"
                                    " AND b.pmo_loc_globale = 'A3' AND a.code_param = '1553'"
                                    " AND a.date_mesure >= :D1 AND a.date_mesure < :D2"),
                  p)
        + readAll(c, QStringLiteral("SELECT date_mesure, flux_entree, flux_entree_eu FROM t_result_j"
                                    " WHERE code_ouvr = :S AND code_param = '1313'"
                                    " AND date_mesure >= :D1 AND date_mesure < :D2"),
                  p);
}

} // namespace

int main(int argc, char** argv)
{
    // Repetitions of each timed pass, 5 by default; a zero, negative or non-numeric argument (atoi
    // gives 0) is raised to 1.
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    return runInOwnDatabase(QStringLiteral("bench_indicators"), [&](db::Connection& c) {
        QElapsedTimer t;
        t.start();
        generate(c);
        // The counts are queried after generation, so they report what the inserts produced rather
        // than a figure computed here.
        std::printf("Generated %lld measurements and %lld daily results (%d to %d) in %.1f s\n",
                    static_cast<long long>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step")).toLongLong()),
                    static_cast<long long>(c.scalar(QStringLiteral("SELECT COUNT(*) FROM t_result_j")).toLongLong()),
                    kYear - kSpan, kYear, seconds(t));

        // Seconds of each timed run; their medians are compared, so one slow run does not move the
        // result.
        std::vector<double> refreshes, floors;
        qint64 rows = 0;
        size_t points = 0;
        t.restart();
        // The first refresh is timed on its own and kept out of the median; its figures are the
        // ones printed below.
        plant::IndicatorsView first = plant::readIndicators(c, kPlant, kYear, kSpan, false);
        const double firstRun = seconds(t);
        for (int i = 0; i < repetitions; ++i) {
            t.restart();
            // The last argument alternates and is true on even runs: with 5 repetitions, three
            // runs pass true and two pass false, and the median is taken over both.
            const plant::IndicatorsView v = plant::readIndicators(c, kPlant, kYear, kSpan, i % 2 == 0);
            refreshes.push_back(seconds(t));
            // Overwritten on every run, so the printed count is the last run's: the sizes of the
            // five chart series plus the frequency curve.
            points = v.load.daily.size() + v.load.mean.size() + v.flow.daily.size() + v.flow.mean.size()
                + v.flow.rainfall.size() + v.frequency.curve.size();
        }
        // The floor passes run after all the refreshes, the same number of times.
        for (int i = 0; i < repetitions; ++i) {
            t.restart();
            // Kept from the last pass; every pass runs the same seven reads with the same bounds.
            rows = floorRead(c);
            floors.push_back(seconds(t));
        }
        const double refresh = median(refreshes);
        const double floor = median(floors);
        std::printf("Refresh of %d years: PC95 %s %s, CBPO %s, max inflow %s, %zu chart points\n", kSpan,
                    qPrintable(first.pc95), qPrintable(first.pc95Cause), qPrintable(first.loadMaximum),
                    qPrintable(first.flowMaximum), points);
        std::printf("\n%-24s %9s %9s %9s %9s\n", "", "first s", "median s", "floor s", "ratio");
        // Ratio of the median refresh to the median floor: for example, 0.600 s against 0.200 s
        // prints 3.00, the refresh costing three times one read of its rows.
        std::printf("%-24s %9.3f %9.3f %9.3f %9.2f\n", "indicators tab, 5 years", firstRun, refresh, floor,
                    refresh / floor);
        std::printf("(floor: %lld rows read once)\n", static_cast<long long>(rows));
    });
}
