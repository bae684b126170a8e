#pragma once

// The generated plants that the results benchmark and the results' reference
// comparison compute, and that the workbooks' and the consultation window's
// benchmarks read: each plant with its collection system, measured every
// day from `kRoadFirstYear` to `kRoadLastYear`, so that every step of
// CalculGlobal's road has work. Header only, so that the benchmark drivers
// (built without the tests) share it with the tests.
//
// Each plant ("BENCH0000001", "BENCH0000002"...) has:
// - the points A2 to A7 and a rain gauge (location "2"); daily flows at
//   every point (self-monitoring), and campaign flows (finality "11") at A3
//   and A4;
// - 30 micropollutants daily at every point: campaign at A3 and A4, some
//   below their quantification limit, self-monitoring elsewhere;
// - 15 conventional parameters daily at A2, A3, A4, A5 and A7 (the outlet
//   BOD5 on Mondays only, so that the other days count the bypasses), the
//   outlet far below the inlet, the filtered outlet of BOD5, COD, nitrogen and
//   phosphorus every third day; local obligations with a summer special case
//   and an exceptional event every 17 days;
// - yearly settings of the years measured and of the four years before;
// - a collection system ("SYBENCH00001"...) with 10 physical points measuring
//   every day a volume (none one day in four), a BOD5, an overflow duration
//   and a rainfall, and 10 overflow points computed from them by formulas
//   (8 of the combined network, classes B and C, 2 of the separate network),
//   one receiving the plant's rainfall; an exceptional event every 37 days.
//
// generateRoadFixture() also computes the collection systems' regulatory
// points over the whole span, as the save of their months does; the results
// are left to the caller.

#include "engine/formulas/NetworkPoints.h"

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace quendal::testsupport {

constexpr int kRoadFirstYear = 2019;
constexpr int kRoadLastYear = 2023;
constexpr int kRoadMicropollutants = 30;
constexpr int kRoadNetworkPoints = 10;

// The code of the n-th generated plant (from 1), and of its collection system.
inline QString roadPlant(int n)
{
    return QStringLiteral("BENCH%1").arg(n, 7, 10, QLatin1Char('0'));
}

inline QString roadSystem(int n)
{
    return QStringLiteral("SYBENCH%1").arg(n, 5, 10, QLatin1Char('0'));
}

inline QStringList roadPlants(int count)
{
    QStringList plants;
    for (int n = 1; n <= count; ++n)
        plants << roadPlant(n);
    return plants;
}

namespace detail {

// The conventional parameters of the daily results.
inline QStringList roadConventional()
{
    return {QStringLiteral("1313"), QStringLiteral("1314"), QStringLiteral("1305"), QStringLiteral("1551"),
            QStringLiteral("1350"), QStringLiteral("1335"), QStringLiteral("1339"), QStringLiteral("1340"),
            QStringLiteral("1319"), QStringLiteral("1433"), QStringLiteral("1302"), QStringLiteral("1311"),
            QStringLiteral("1841"), QStringLiteral("1447"), QStringLiteral("1449")};
}

// The reference rows every plant shares.
inline void generateRoadReference(db::Connection& c)
{
    const db::Params codes{{QStringLiteral("CODES"), QVariant(roadConventional())},
                           {QStringLiteral("N"), kRoadMicropollutants}};
    c.exec(QStringLiteral("INSERT INTO l_unites (code_unite, libelle, coef_flux) VALUES ('133', 'µg/L', 1000),"
                          " ('27', 'm3/j', 1), ('175', 'mg/L', 1000)"));
    c.exec(QStringLiteral("INSERT INTO l_type_evt (type_ev, nature) VALUES ('9', 'E'), ('10', 'E')"));
    c.exec(QStringLiteral("INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES"
                          " ('2', 'P', 'E', '23', '3'), ('A1', 'R', 'R', '23', '3'), ('A2', 'R', 'E', '23', '3'),"
                          " ('A3', 'R', 'E', '23', '3'), ('A4', 'R', 'E', '23', '3'), ('A5', 'R', 'E', '23', '3'),"
                          " ('A7', 'R', 'M', '23', '3')"));
    c.exec(QStringLiteral("INSERT INTO l_communes (numero, dep) VALUES ('33063', '33')"));
    c.exec(QStringLiteral(
        "INSERT INTO l_zs (zs_id, zs_trait_n, zs_trait_p, zs_ar_n) VALUES ('ZONE', 'O', 'N', '2010-01-01')"));
    c.exec(QStringLiteral(
        "INSERT INTO l_directives (ar_code, ar_n, ar_p, ar_m, ar_ppa_min, ar_ppa_max, ar_pe_min, ar_pe_max,"
        " ar_capn_min, ar_capn_max, ar_r_dbo, ar_c_dbo, ar_r_dco, ar_c_dco, ar_r_mes, ar_c_mes, ar_r_n, ar_c_n,"
        " ar_e_m) VALUES ('1', 'O', 'N', 'N', -1, 1000000, -1, 1000000, 9999, 100000, '80', '25', '75', '125',"
        " '90', '35', '70', '15', 'N')"));
    c.exec(QStringLiteral(
        "INSERT INTO l_nb_echant (param, cap_eh_min, cap_eh_max, sensibilite, nb_echant) VALUES"
        " ('1313', 10000, 49999, '-', 104), ('1314', 10000, 49999, '-', 104), ('1305', 10000, 49999, '-', 104),"
        " ('1319', 10000, 49999, 'N', 24)"));
    // The substances in a few families, some with family standards.
    c.exec(QStringLiteral(
               "INSERT INTO l_param_as (code, substances, famille, subentree, subsortie, c_famille_nqe, c_famille_gerep,"
               " nqe_ma_i, nqe_cma_i, nqe_ma_i_f, nqe_cma_i_f, flux_gerep, flux_gerep_f, lq_es_sans)"
               " SELECT (5000 + i)::text, 'Substance ' || i,"
               "  CASE i % 4 WHEN 0 THEN 'PBDE' WHEN 1 THEN 'Métaux' WHEN 2 THEN 'HAP' ELSE 'PBDE 1' END,"
               "  'O', 'O', CASE WHEN i % 2 = 0 THEN 'O' ELSE 'N' END, 'O', 0.1 * i, i, 0.5, 5, 10 * i, 100, 0.2"
               " FROM generate_series(1, :N) i"),
           codes);
    // The conventional parameters, the flow, the overflow duration, the rainfall.
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, nature, type_param, type_algo, insituanalyse)"
                          " SELECT code, 'P' || code, 'Chimique', 'C', 'E', '2' FROM unnest(:CODES::text[]) code"),
           codes);
    c.exec(QStringLiteral("INSERT INTO l_param_as (code, type_param, insituanalyse) VALUES ('1552', 'D', '1'),"
                          " ('1782', 'A', '1'), ('1553', 'G', '1')"));
    c.exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm)"
                          " SELECT code, '175', '175', '175', '175' FROM l_param_as WHERE code < '5000'"));
}

// One plant and its collection system.
inline void generateRoadPlant(db::Connection& c, int n)
{
    const QString plant = roadPlant(n);
    const QString system = roadSystem(n);
    const db::Params ids{{QStringLiteral("S"), plant},
                         {QStringLiteral("SY"), system},
                         {QStringLiteral("A1"), kRoadFirstYear},
                         {QStringLiteral("A2"), kRoadLastYear},
                         {QStringLiteral("D1"), db::naiveDateTime(QDate(kRoadFirstYear, 1, 1))},
                         {QStringLiteral("D2"), db::naiveDateTime(QDate(kRoadLastYear, 12, 31))},
                         {QStringLiteral("N"), kRoadMicropollutants},
                         {QStringLiteral("NP"), kRoadNetworkPoints},
                         {QStringLiteral("CODES"), QVariant(roadConventional())}};
    const auto run = [&](const char* sql) { c.exec(QString::fromUtf8(sql), ids); };

    run("INSERT INTO t_step (s_id, s_nom, s_c_insee, sy_sandre) VALUES (:S, 'Station de mesure', '33063', :SY)");
    run("INSERT INTO t_rejet (s_id, r_type, classe, flux, zs_id) VALUES (:S, '2', 3, 2000, 'ZONE')");
    run("INSERT INTO t_hist_step (s_id, annee_validite, s_ar_nat, a_pol_p, s_cap_eh, s_sens_m, flux_ref_e, s_j2,"
        " pmo_surveillance, pmo_psurv, pmo_obj)"
        " SELECT :S, y, '1', 20000, 20000, 'N', 3300, CASE WHEN y % 2 = 0 THEN 'O' ELSE 'N' END, 'V', 100, 90"
        " FROM generate_series(:A1::int - 4, :A2::int) y");
    run("INSERT INTO l_j_param_rejet (s_id, code_param) VALUES (:S, '5003'), (:S, '9998')");
    run("INSERT INTO t_pt_mesure (pmo_code, pmo_libelle, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
        " pmo_loc_globale) SELECT loc, loc, :S, 'STEP', '3', loc FROM unnest(ARRAY['A2','A3','A4','A5','A6','A7']) loc"
        " UNION ALL SELECT 'PLUVIO', 'Pluviomètre', :S, 'STEP', '3', '2'");

    // Daily flows at every balance point (self-monitoring), and campaign
    // flows at A3 and A4.
    run("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
        " qualif, statut, finalite)"
        " SELECT p.code_ptm, d, '1552', 1000 + extract(doy FROM d), '1', '27', '23', '1', 'A', '1'"
        " FROM t_pt_mesure p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d"
        " WHERE p.code_ouvrage = :S AND p.pmo_loc_globale <> '2'");
    run("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
        " qualif, statut, finalite)"
        " SELECT p.code_ptm, d, '1552', 1100 + extract(doy FROM d), '1', '27', '23', '1', 'A', '11'"
        " FROM t_pt_mesure p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d"
        " WHERE p.code_ouvrage = :S AND p.pmo_loc_globale IN ('A3','A4')");
    // The micropollutants.
    run("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
        " qualif, statut, lqana, finalite)"
        " SELECT p.code_ptm, d, (5000 + i)::text, (i + extract(doy FROM d) % 17) / 10.0,"
        "  CASE WHEN (i + extract(doy FROM d)::int) % 7 = 0 THEN '10' ELSE '1' END, '133', '23', '1', '1', 0.3,"
        "  CASE WHEN p.pmo_loc_globale IN ('A3','A4') THEN '11' ELSE '1' END"
        " FROM t_pt_mesure p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d,"
        "  generate_series(1, :N) i WHERE p.code_ouvrage = :S AND p.pmo_loc_globale <> '2'");
    // The conventional parameters.
    run("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
        " qualif, statut, finalite)"
        " SELECT pt.code_ptm, d, code,"
        "  CASE WHEN pt.pmo_loc_globale = 'A4' THEN 5 + ord + extract(doy FROM d) % 11"
        "   ELSE 100 + 10 * ord + extract(doy FROM d) % 37 END,"
        "  '1', '175', '23', '1', 'A', '1'"
        " FROM t_pt_mesure pt, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d,"
        "  unnest(:CODES::text[]) WITH ORDINALITY AS u(code, ord)"
        " WHERE pt.code_ouvrage = :S AND pt.pmo_loc_globale IN ('A2','A3','A4','A5','A7')"
        " AND NOT (pt.pmo_loc_globale = 'A4' AND code = '1313' AND extract(isodow FROM d) <> 1)");
    run("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
        " qualif, statut, finalite)"
        " SELECT pt.code_ptm, d, code, 3 + extract(doy FROM d) % 5, '1', '175', '3', '1', 'A', '1'"
        " FROM t_pt_mesure pt, generate_series(:D1::timestamp, :D2::timestamp, interval '3 day') d,"
        "  unnest(ARRAY['1313','1314','1551','1350']) code"
        " WHERE pt.code_ouvrage = :S AND pt.pmo_loc_globale = 'A4'");
    // The plant's rainfall.
    run("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
        " qualif, finalite)"
        " SELECT p.code_ptm, d, '1553', extract(doy FROM d)::int % 9, '1', '175', '23', '1', '1'"
        " FROM t_pt_mesure p, generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d"
        " WHERE p.code_ouvrage = :S AND p.pmo_loc_globale = '2'");
    run("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, r_elim_min, c_max_s, f_max_s,"
        " c_redhib_s, etou, etou_f, cas_particulier2, r_elim_min_ex2, c_max_s_ex2, f_max_s_ex2, etou_ex2,"
        " etou_ex2_f)"
        " SELECT :S, code, y, 'E', 90, 12, 20, 40, 'Ou', 'Et', 'O', 80, 15, 25, 'Et', 'Ou'"
        " FROM unnest(:CODES::text[]) code, generate_series(:A1::int, :A2::int) y");
    run("INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex2, mois_fin_ex2)"
        " SELECT :S, y, 6, 8 FROM generate_series(:A1::int, :A2::int) y");
    run("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev, finalite, declass_evt)"
        " SELECT :S, 'STEP', '3', d, '9', '1', 'N'"
        " FROM generate_series(:D1::timestamp, :D2::timestamp, interval '17 day') d");

    // The collection system: its physical points, then its overflow points
    // computed from them (the last two on the separate network, the first
    // receiving the plant's rain).
    run("INSERT INTO t_pt_mesure (pmo_code, pmo_libelle, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
        " pmo_loc_globale) SELECT 'PH' || i, 'Physique ' || i, :SY, 'COLL', '2', '2'"
        " FROM generate_series(1, :NP) i");
    run("INSERT INTO t_pt_mesure (pmo_code, pmo_libelle, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
        " pmo_loc_globale, pmo_taille, pmo_type_do, pmo_actif, pmo_120, pmo_pluvio_a3, pmo_calc_debit, pmo_calc_con,"
        " pmo_calc_autre)"
        " SELECT 'DO' || i, 'Déversoir ' || i, :SY, 'COLL', '2', 'A1',"
        "  CASE WHEN i % 2 = 0 THEN 'C' ELSE 'B' END, CASE WHEN i > :NP - 2 THEN 'S' ELSE 'U' END,"
        "  'O', 'O', CASE WHEN i = 1 THEN 'O' ELSE 'N' END,"
        "  '[' || ph.code_ptm || '].[D]', '[' || ph.code_ptm || '].[C]', '[' || ph.code_ptm || '].[A]'"
        " FROM generate_series(1, :NP) i JOIN t_pt_mesure ph ON ph.code_ouvrage = :SY AND ph.pmo_code = 'PH' || i"
        " ORDER BY i");
    run("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u, f_analysee,"
        " methode, qualif, laboratoire, finalite)"
        " SELECT ph.code_ptm, d, code, CASE code WHEN '1552' THEN CASE WHEN extract(doy FROM d)::int % 4 = 0 THEN 0"
        "  ELSE 10 * (100 + i) + extract(doy FROM d) END"
        "  WHEN '1313' THEN 50 + (100 + i + extract(doy FROM d)::int) % 200"
        "  WHEN '1782' THEN (100 + i + extract(doy FROM d)::int) % 12"
        "  ELSE ((100 + i) * 3 + extract(doy FROM d)::int) % 7 END,"
        " '1', '175', '23', 'M' || (i % 2), '1', 100 + (100 + i) % 3, '1'"
        " FROM generate_series(1, :NP) i JOIN t_pt_mesure ph ON ph.code_ouvrage = :SY AND ph.pmo_code = 'PH' || i,"
        " generate_series(:D1::timestamp, :D2::timestamp, interval '1 day') d,"
        " (VALUES ('1552'), ('1313'), ('1782'), ('1553')) codes(code)");
    run("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev, finalite, declass_evt)"
        " SELECT :SY, 'COLL', '2', d, '10', '1', 'N'"
        " FROM generate_series(:D1::timestamp, :D2::timestamp, interval '37 days') d");
}

} // namespace detail

// Adds the plants `first` to `last` with their collection systems, and
// computes the systems' regulatory points; the reference rows come with the
// first plant (the database holds the base schema and nothing else then).
inline void generateRoadPlants(db::Connection& c, int first, int last)
{
    if (first == 1)
        detail::generateRoadReference(c);
    QStringList plants;
    for (int n = first; n <= last; ++n) {
        detail::generateRoadPlant(c, n);
        plants << roadPlant(n);
    }
    c.exec(QStringLiteral("ANALYZE"));
    formulas::PtPhysique_To_PtLogique_ReglementaireRes(c, plants, QString(), 0, 0,
                                                       db::naiveDateTime(QDate(kRoadFirstYear, 1, 1)),
                                                       db::naiveDateTime(QDate(kRoadLastYear, 12, 31)), false, false);
    c.exec(QStringLiteral("ANALYZE"));
}

inline void generateRoadFixture(db::Connection& c, int plants)
{
    generateRoadPlants(c, 1, plants);
}

} // namespace quendal::testsupport
