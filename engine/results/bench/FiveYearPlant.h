/*
 * Fills an empty schema with one synthetic plant over 2019 to 2023, for the benchmark drivers to
 * compute and read. `generate` writes the reference rows first (units, commune, plant, zone,
 * discharge, yearly history, directive, sample counts, substances), then the six measuring points,
 * then the flows and micropollutant results on those points. It ends with `generateConventional`,
 * which reads the points back through `t_pt_mesure`, so it needs them to exist. Every date series
 * runs from `D1` to `D2` of the shared `period` parameters.
 */
#pragma once

// The plant the benchmark drivers compute and read: the points A2 to A7, 30
// micropollutants measured daily at A3 and A4 (campaign finality "11"), the
// same 30 parameters daily at the other points (self-monitoring), 15
// conventional parameters daily at A2, A3, A4, A5 and A7 (self-monitoring,
// the filtered outlet of BOD5, COD, nitrogen and phosphorus every third day),
// daily flows at every point, local obligations with a summer special case
// and a few exceptional events, over 2019 to 2023. Header only, for the
// drivers, which are built without the tests.

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace quendal::benchplant {

// Plant code, used as `s_id`, `code_ouvrage`, `code_ouvr` and `code_step`, so every generated row
// hangs on this one plant.
inline const QString kPlant = QStringLiteral("BENCH0000001");
inline constexpr int kFirstYear = 2019;
// Inclusive last year; the series of years run from `kFirstYear` to this one, five years.
inline constexpr int kLastYear = 2023;
// Substance count, bound as `N`: the substances get the codes 5001 to 5030.
inline constexpr int kParams = 30;
// The conventional parameters of the daily results.
inline const QStringList kConventional{QStringLiteral("1313"), QStringLiteral("1314"), QStringLiteral("1305"),
                                       QStringLiteral("1551"), QStringLiteral("1350"), QStringLiteral("1335"),
                                       QStringLiteral("1339"), QStringLiteral("1340"), QStringLiteral("1319"),
                                       QStringLiteral("1433"), QStringLiteral("1302"), QStringLiteral("1311"),
                                       QStringLiteral("1841"), QStringLiteral("1447"), QStringLiteral("1449")};

// The conventional parameters, their local obligations and a few events.
inline void generateConventional(db::Connection& c, const db::Params& period)
{
    // Copy of the period so that the day bounds `D1` and `D2` stay and the codes, plant and year
    // bounds can be added for the statements below.
    db::Params p = period;
    p.insert(QStringLiteral("CODES"), QVariant(kConventional));
    p.insert(QStringLiteral("S"), kPlant);
    p.insert(QStringLiteral("A1"), kFirstYear);
    p.insert(QStringLiteral("A2"), kLastYear);
    // Unit '175' is the `code_u` of every conventional result and both units of each conventional
    // parameter.
    c.exec(QStringLiteral("INSERT INTO l_unites VALUES ('175', 'mg/L', 1000)"));
    // Event type '9', which each event inserted at the end of this function carries.
    c.exec(QStringLiteral("INSERT INTO l_type_evt (type_ev, nature) VALUES ('9', 'E')"));
    // One parameter row per conventional code, with a short label made of 'P' and the code, such
    // as "P1313".
    c.exec(QStringLiteral(
               "INSERT INTO l_param_as (code, lib_court, nature, type_param, type_algo)"
               " SELECT code, 'P' || code, 'Chimique', 'C', 'E' FROM unnest(:CODES::text[]) code"),
           p);
    c.exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t)"
                          " SELECT code, '175', '175' FROM unnest(:CODES::text[]) code"),
           p);
    // Concentrations at every balance point; the outlet far below the inlet.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " qualif, statut, finalite)"
               " SELECT pt.code_ptm, d, code,"
               "  CASE WHEN pt.pmo_loc_globale = 'A4' THEN 5 + ord + extract(doy FROM d) % 11"
               "   ELSE 100 + 10 * ord + extract(doy FROM d) % 37 END,"
               "  '1', '175', '23', '1', 'A', '1'"
               " FROM t_pt_mesure pt, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d,"
               "  unnest(:CODES::text[]) WITH ORDINALITY AS u(code, ord)"
               " WHERE pt.pmo_loc_globale IN ('A2','A3','A4','A5','A7')"),
           p);
    // Extra results at A4 only, for four of the codes, every third day counted from D1 across year
    // ends. Their value 3 + doy % 5 stays between 3 and 7, with `f_analysee` '3' instead of '23'.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " qualif, statut, finalite)"
               " SELECT pt.code_ptm, d, code, 3 + extract(doy FROM d) % 5, '1', '175', '3', '1', 'A', '1'"
               " FROM t_pt_mesure pt, generate_series(:D1::timestamp, :D2::timestamp, interval '3 day') d,"
               "  unnest(ARRAY['1313','1314','1551','1350']) code"
               " WHERE pt.pmo_loc_globale = 'A4'"),
           p);
    // One local obligation per code and year: 15 × 5 = 75 rows. The columns ending in `_ex2` hold
    // a second set of limits (80, 15, 25) beside the normal ones (90, 12, 20).
    c.exec(QStringLiteral(
               "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, r_elim_min, c_max_s, f_max_s,"
               " c_redhib_s, etou, etou_f, cas_particulier2, r_elim_min_ex2, c_max_s_ex2, f_max_s_ex2, etou_ex2,"
               " etou_ex2_f)"
               " SELECT :S, code, y, 'E', 90, 12, 20, 40, 'Ou', 'Et', 'O', 80, 15, 25, 'Et', 'Ou'"
               " FROM unnest(:CODES::text[]) code, generate_series(:A1::int, :A2::int) y"),
           p);
    // One row per year setting months 6 to 8 as the span of that second set of limits.
    c.exec(QStringLiteral("INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex2, mois_fin_ex2)"
                          " SELECT :S, y, 6, 8 FROM generate_series(:A1::int, :A2::int) y"),
           p);
    // An event every 17 days from 2019-01-01. The 1,826 days give offsets 0 to 1,825, so
    // floor(1825 / 17) + 1 = 108 events.
    c.exec(QStringLiteral("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev,"
                          " finalite, declass_evt)"
                          " SELECT :S, 'STEP', '3', d, '9', '1', 'N'"
                          " FROM generate_series(:D1::timestamp, :D2::timestamp, interval '17 day') d"),
           p);
}

// Must run once on an empty schema; it calls `generateConventional` itself and analyses the tables
// at the end.
inline void generate(db::Connection& c)
{
    // Unit '133' for the micropollutant results and '27' for the flows.
    c.exec(QStringLiteral("INSERT INTO l_unites VALUES ('133', 'µg/L', 1000), ('27', 'm3/j', 1)"));
    c.exec(QStringLiteral("INSERT INTO l_communes (numero, dep) VALUES ('33063', '33')"));
    // The plant sits in the commune inserted just before.
    c.exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom, s_c_insee) VALUES (:S, 'Station de mesure', '33063')"),
           {{QStringLiteral("S"), kPlant}});
    c.exec(QStringLiteral("INSERT INTO l_zs (zs_id, zs_trait_n, zs_trait_p, zs_ar_n) VALUES ('ZONE', 'O', 'N', '2010-01-01')"));
    // Discharge of the plant into zone 'ZONE', which must already exist.
    c.exec(QStringLiteral("INSERT INTO t_rejet (s_id, r_type, classe, flux, zs_id) VALUES (:S, '2', 3, 2000, 'ZONE')"),
           {{QStringLiteral("S"), kPlant}});
    // One history row per year, capacity 20000, with `s_ar_nat` '1', the `ar_code` of the
    // directive row below.
    c.exec(QStringLiteral(
               "INSERT INTO t_hist_step (s_id, annee_validite, s_ar_nat, a_pol_p, s_cap_eh, s_sens_m, flux_ref_e)"
               " SELECT :S, y, '1', 20000, 20000, 'N', 3300 FROM generate_series(:A1::int, :A2::int) y"),
           {{QStringLiteral("S"), kPlant}, {QStringLiteral("A1"), kFirstYear}, {QStringLiteral("A2"), kLastYear}});
    c.exec(QStringLiteral(
        "INSERT INTO l_directives (ar_code, ar_n, ar_p, ar_m, ar_ppa_min, ar_ppa_max, ar_pe_min, ar_pe_max,"
        " ar_capn_min, ar_capn_max, ar_r_dbo, ar_c_dbo, ar_r_dco, ar_c_dco, ar_r_mes, ar_c_mes, ar_r_n, ar_c_n,"
        " ar_e_m) VALUES ('1', 'O', 'N', 'N', -1, 1000000, -1, 1000000, 9999, 100000, '80', '25', '75', '125',"
        " '90', '35', '70', '15', 'N')"));
    // Sample counts for capacities 10000 to 49999, a band that holds the plant's 20000.
    c.exec(QStringLiteral(
        "INSERT INTO l_nb_echant (param, cap_eh_min, cap_eh_max, sensibilite, nb_echant) VALUES"
        " ('1313', 10000, 49999, '-', 104), ('1314', 10000, 49999, '-', 104), ('1305', 10000, 49999, '-', 104),"
        " ('1319', 10000, 49999, 'N', 24)"));
    // 30 substances in a few families, some with family standards.
    c.exec(QStringLiteral(
        "INSERT INTO l_param_as (code, substances, famille, subentree, subsortie, c_famille_nqe, c_famille_gerep,"
        " nqe_ma_i, nqe_cma_i, nqe_ma_i_f, nqe_cma_i_f, flux_gerep, flux_gerep_f, lq_es_sans)"
        " SELECT (5000 + i)::text, 'Substance ' || i,"
        "  CASE i % 4 WHEN 0 THEN 'PBDE' WHEN 1 THEN 'Métaux' WHEN 2 THEN 'HAP' ELSE 'PBDE 1' END,"
        "  'O', 'O', CASE WHEN i % 2 = 0 THEN 'O' ELSE 'N' END, 'O', 0.1 * i, i, 0.5, 5, 10 * i, 100, 0.2"
        " FROM generate_series(1, :N) i"),
           {{QStringLiteral("N"), kParams}});
    // Links two parameters to the plant's discharge: '5003' is one of the generated substances,
    // '9998' is not among them.
    c.exec(QStringLiteral("INSERT INTO l_j_param_rejet (s_id, code_param) VALUES (:S, '5003'), (:S, '9998')"),
           {{QStringLiteral("S"), kPlant}});
    // Six points, A2 to A7. A6 receives flows and micropollutants but no conventional results,
    // whose statements select only A2, A3, A4, A5 and A7.
    c.exec(QStringLiteral(
               "INSERT INTO t_pt_mesure (pmo_code, code_ouvrage, type_ouvrage, type_ouvrage_loc, pmo_loc_globale)"
               " SELECT loc, :S, 'STEP', '3', loc FROM unnest(ARRAY['A2','A3','A4','A5','A6','A7']) loc"),
           {{QStringLiteral("S"), kPlant}});
    // Bounds at midnight of 2019-01-01 and 2023-12-31, which the daily series include. Over those
    // 1,826 days, the flow statement yields 6 × 1,826 = 10,956 rows and the micropollutant
    // statement 6 × 1,826 × 30 = 328,680 rows.
    const db::Params period{{QStringLiteral("D1"), db::naiveDateTime(QDate(kFirstYear, 1, 1))},
                            {QStringLiteral("D2"), db::naiveDateTime(QDate(kLastYear, 12, 31))},
                            {QStringLiteral("N"), kParams}};
    // Daily flows at every point (self-monitoring), and campaign flows at A3 and A4.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " qualif, statut, finalite)"
               " SELECT p.code_ptm, d, '1552', 1000 + extract(doy FROM d), '1', '27', '23', '1', 'A', '1'"
               " FROM t_pt_mesure p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d"),
           period);
    // Campaign flows (finality '11') at A3 and A4, 100 above the self-monitoring flow of the same
    // day. On day of year 32 that gives 1132 against 1032.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " qualif, statut, finalite)"
               " SELECT p.code_ptm, d, '1552', 1100 + extract(doy FROM d), '1', '27', '23', '1', 'A', '11'"
               " FROM t_pt_mesure p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d"
               " WHERE p.pmo_loc_globale IN ('A3','A4')"),
           period);
    // The 30 parameters, daily at every point: campaign at A3 and A4, some
    // below their quantification limit, self-monitoring elsewhere.
    c.exec(QStringLiteral(
               "INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
               " qualif, statut, lqana, finalite)"
               " SELECT p.code_ptm, d, (5000 + i)::text, (i + extract(doy FROM d) % 17) / 10.0,"
               "  CASE WHEN (i + extract(doy FROM d)::int) % 7 = 0 THEN '10' ELSE '1' END, '133', '23', '1', '1', 0.3,"
               "  CASE WHEN p.pmo_loc_globale IN ('A3','A4') THEN '11' ELSE '1' END"
               " FROM t_pt_mesure p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d,"
               "  generate_series(1, :N) i"),
           period);
    // Comes after the points are inserted, since its results are built from `t_pt_mesure`.
    generateConventional(c, period);
    // Refreshes the planner statistics after the bulk inserts, so the timed queries are not
    // planned on empty-table estimates.
    c.exec(QStringLiteral("ANALYZE"));
}

} // namespace quendal::benchplant
