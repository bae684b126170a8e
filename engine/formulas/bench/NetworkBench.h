#pragma once

// The plant and collection system of the overflow benchmarks, over five
// years: the collection system has 10 physical points measuring every day a
// volume, a BOD5, an overflow duration and a rainfall, and 10 overflow
// points (A1) computed from them by formulas (8 of the combined network,
// classes B and C, 2 of the separate network counted in the conformity); one
// of them receives the plant's rainfall. The plant has its points A2 to A7
// with daily flows and the five parameters of the overflow balance (an
// outlet BOD5 one day a week), head and in-process bypasses on a third and a
// fifth of the days, and yearly settings with local and national
// obligations. Header only: the drivers are built without the tests.

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>

namespace quendal::benchnetworks {

inline const QString kPlant = QStringLiteral("BENCH0000001");
inline const QString kSystem = QStringLiteral("SYBENCH00001");
inline const QString kPoste = QStringLiteral("BENCH");
inline constexpr int kFirstYear = 2019;
inline constexpr int kLastYear = 2023;
inline constexpr int kPoints = 10;

inline db::Params span(int firstYear, int lastYear)
{
    return {{QStringLiteral("D1"), db::naiveDateTime(QDate(firstYear, 1, 1))},
            {QStringLiteral("D2"), db::naiveDateTime(QDate(lastYear, 12, 31))}};
}

inline void generate(db::Connection& c)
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

} // namespace quendal::benchnetworks
