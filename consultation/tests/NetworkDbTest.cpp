/*
 * Loads the network data that the overflow, collection-system and micropollutant tests read into
 * the consultation test database. SetUp runs the base consultation fixture first and then a script
 * that empties the network tables and inserts day-code labels, extra measurement points, their
 * network days, one system event and some plant measures. Tests then call addOverflowDays or
 * addCampaign to append further rows. The helpers only insert, so calling one twice in a test
 * inserts its rows twice. Its tables of daily overflows, yearly and daily assessments and
 * obligations start empty because SetUp truncates them.
 */
#include "consultation/tests/NetworkDbTest.h"

namespace quendal::consultationtest {

namespace {

// Truncates nine tables, including the label table it refills, so each test starts from the same
// rows. It then sets points 4 and 6 to type 'U' and adds points 7 to 9. Point 8 is typed 'S' and
// point 9 has no size or type. The script adds network days that use all seven day codes and an
// event of S1 with DECLASS_EVT 'N' on the day of point 6's last measure. It also adds plant
// measures of points 9 and 4, one of them timed late in the evening before the series' first day.
const char* kNetworkFixture = R"SQL(
TRUNCATE t_mesures_reseau, t_devers_j, t_rsde_a, t_rsde_j, t_synthese_annuelle, l_lib_spe, t_oblig_e, t_oblig_l,
  l_j_param_rejet;
INSERT INTO L_LIB_SPE (LIB_ID, LIB_LIBELLE) VALUES ('O', 'Oui'), ('N', 'Non'), ('S', 'Sans objet'),
  ('D', 'Déclassé (Oui)'), ('R', 'Déclassé (Non)'), ('P', 'Oui (utilisateur)'), ('Q', 'Non (utilisateur)');
UPDATE T_PT_MESURE SET PMO_TYPE_DO = 'U' WHERE CODE_PTM IN (4, 6);
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_LIBELLE,
  PMO_TAILLE, PMO_TYPE_DO) VALUES
  (7, 'A1', 'S1', 'COLL', '2', 'A1', 'Déversoir Nord', 'A', 'U'),
  (8, 'A1', 'S1', 'COLL', '2', 'A1', 'Déversoir Sud', 'B', 'S'),
  (9, 'A2', 'P1', 'STEP', '3', 'A2', 'By-pass tête', NULL, NULL);
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE) VALUES ('A2', 'Déversoir en tête de station', 'R', 'E');
INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE, VALEUR, FLUX, CONC, TPS, PLUIE, DEVERS, COMMENTAIRE) VALUES
  (4, '2024-03-04', '1', 80, 4, 50, 60, 'O', 'O', NULL),
  (4, '2024-03-05', '1', 0, 0, 0, 0, 'N', 'N', NULL),
  (4, '2024-03-06', '1', 20, 1, 50, 10, 'N', 'O', NULL),
  (6, '2024-03-04', '1', 100, 6, 60, 90, 'P', 'D', 'Erreur de capteur'),
  (6, '2024-03-12', '1', 50, 2, 40, 30, 'O', 'O', NULL),
  (6, '2024-03-20', '1', 30, 1.5, 50, 20, 'O', 'O', NULL),
  (7, '2024-03-04', '1', 5, 0.25, 50, 5, 'O', 'O', NULL),
  (8, '2024-03-07', '1', 10, 0.5, 50, 15, 'Q', 'R', 'Vanne');
INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV, FINALITE, DECLASS_EVT) VALUES
  ('S1', 'COLL', '2', '2024-03-20', '1A', 'Orage exceptionnel', '1', 'N');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U, F_ANALYSEE, METHODE, QUALIF,
  STATUT, LABORATOIRE, PRODUCTEUR, FINALITE) VALUES
  (9, '2024-03-04', '1552', 20, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-02-29 23:00', '1553', 9, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-01', '1553', 2.5, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-02', '1553', 0, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-02', '1305', 5, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-03', '1313', 120, '10', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-05', '1553', 1, '1', '27', '23', '0', '1', 'A', 7, 7, '1');
)SQL";

// The two P1 rows of the same day, typed A2 and A5, swap VOLUME with DEBIT_AX and FLUX_DBO5 with
// FLUX_AX_DBO5: 120.004 against 35.006 and 30 against 7. A test can therefore tell which bypass's
// figures a view took. The following day's row is a balance day (BILAN_AS 'O'), and P2's row
// (volume 999) checks filtering by plant. Both local special cases are set with months 3–5 and
// 2–3. For March both hold, and the rules test shows governingCase taking case 2 first when both
// hold.
const char* kOverflowDays = R"SQL(
INSERT INTO T_DEVERS_J (CODE_OUVR, TYPE_OUVRAGE_LOC, TYPE_OUVRAGE, DATE_MESURE, TYPE_DEV, BILAN_AS, VOLUME, DEBIT_AX,
  DEBIT_A3, DEBIT_A4, DEBIT_A7, FLUX_DBO5, FLUX_AX_DBO5, FLUX_A3_DBO5, FLUX_A4_DBO5, FLUX_A7_DBO5, FLUX_E_DBO5,
  FLUX_S_DBO5, DEBIT_S_DBO5, CONC_DBO5, REND_DBO5, DEBIT_REFERENCE) VALUES
  ('P1', '3', 'STEP', '2024-03-04', 'A2', 'N', 120.004, 35.006, 1500.004, 1400, 10.004, 30, 7, 300, 14, 2, 332, 51,
   1555, 32.8, 84.6, 1800),
  ('P1', '3', 'STEP', '2024-03-04', 'A5', 'N', 35.006, 120.004, 1500.004, 1400, 10.004, 7, 30, 300, 14, 2, 332, 51,
   1555, 32.8, 84.6, 1800),
  ('P1', '3', 'STEP', '2024-03-05', 'A2', 'O', 50, 0, 1500, 1400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1800),
  ('P2', '3', 'STEP', '2024-03-04', 'A2', 'N', 999, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, R_ELIM_MIN, C_REDHIB_S, C_MAX_S) VALUES
  ('P1', '1313', 2024, 80, 0, 25);
INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, R_ELIM_MIN, C_MAX_S, C_REDHIB_S, ETOU, CAS_PARTICULIER1,
  R_ELIM_MIN_EX1, C_MAX_S_EX1, C_REDHIB_S_EX1, ETOU_EX1, CAS_PARTICULIER2, R_ELIM_MIN_EX2, C_MAX_S_EX2, C_REDHIB_S_EX2,
  ETOU_EX2) VALUES ('P1', '1313', 2024, 70, 35, 50, 'Ou', 'O', 60, 40, 0, 'Et', 'O', 50, 45, 70, 'Et');
INSERT INTO T_OBLIG_L_CP (S_ID, ANNEE_VALIDITE, MOIS_DEBUT_EX1, MOIS_FIN_EX1, MOIS_DEBUT_EX2, MOIS_FIN_EX2) VALUES
  ('P1', 2024, 3, 5, 2, 3);
)SQL";

// Parameter 7012 has an empty SUBSTANCES and a NULL FAMILLE. Point 1's measures pair FINALITE '11'
// with '1' on the same dates, as with the 1300 and 1350 rows of 1552 on one day, so a query's
// filter on finalité is visible in its result. One 7012 row carries QUALIF '2'. The daily RSDE
// rows include a second 2023 cadmium row with much larger flows, a P2 lead row, and a 7012 row
// whose NULL family matches its yearly row.
const char* kCampaign = R"SQL(
INSERT INTO L_PARAM_AS (CODE, LIB_COURT, LIB_LONG, SUBSTANCES, SUBDOM, FAMILLE, C_FAMILLE_NQE, C_FAMILLE_GEREP) VALUES
  ('1388', 'Cd', 'Cadmium', 'Cadmium', '', 'Métaux', 'O', 'N'),
  ('1382', 'Pb', 'Plomb', 'Plomb', '', 'Métaux', 'O', 'N'),
  ('7012', 'Chlord', 'Chlordécone', '', 'Chlordécone', NULL, 'N', 'N');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U, F_ANALYSEE, METHODE, QUALIF,
  STATUT, LABORATOIRE, PRODUCTEUR, FINALITE) VALUES
  (1, '2024-05-10', '1388', 0.5, '1', '175', '23', '0', '1', 'A', 7, 7, '11'),
  (1, '2024-05-10', '7012', 0.1, '1', '175', '23', '0', '1', 'A', 7, 7, '11'),
  (1, '2024-05-10', '1552', 1400, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (1, '2024-05-10', '1305', 40, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (1, '2024-06-01', '1552', 1300, '1', '27', '23', '0', '1', 'A', 7, 7, '11'),
  (1, '2024-06-01', '1552', 1350, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (1, '2024-07-01', '7012', 0.2, '1', '175', '23', '0', '2', 'A', 7, 7, '11'),
  (1, '2024-07-01', '1552', 1250, '1', '27', '23', '0', '1', 'A', 7, 7, '1');
INSERT INTO T_RSDE_A (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, CODE_PARAM, ANNEE, SIGNIFICATIVITE_G, FAMILLE, CAUSE,
  MAX_DATE_MESURE, MAX_DATE_MESURE_F, NB_VAL_E, NB_VAL_S) VALUES
  ('P1', 'STEP', '3', '1388', 2023, 'O', 'Métaux', 'CMP S', '2023-05-01', '2023-05-01', 1, 1),
  ('P1', 'STEP', '3', '1388', 2024, 'N', 'Métaux', '', '2024-05-10', '2024-05-12', 2, 2),
  ('P1', 'STEP', '3', '7012', 2023, 'X', NULL, '', NULL, NULL, 0, 0);
INSERT INTO T_RSDE_J (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_MESURE, CODE_PARAM, FAMILLE, UNITE, COEF_FLUX, DEBIT_E,
  DEBIT_S) VALUES
  ('P1', 'STEP', '3', '2024-05-10', '1388', 'Métaux', 'µg/l', 1000000000, 1400, 1300),
  ('P1', 'STEP', '3', '2023-05-01', '1388', 'Métaux', 'µg/l', 1000000000, 900, 800),
  ('P1', 'STEP', '3', '2023-03-01', '1388', 'Métaux', 'µg/l', 1000000000, 5000, 5000),
  ('P1', 'STEP', '3', '2024-05-12', '1382', 'Métaux', 'µg/l', 1000000000, 1000, 100),
  ('P2', 'STEP', '3', '2024-05-12', '1382', 'Métaux', 'µg/l', 1000000000, 1, 1),
  ('P1', 'STEP', '3', '2024-07-01', '7012', NULL, 'µg/l', 1000000000, 1, 1);
)SQL";

} // namespace

// Static, yet it runs SQL through exec, so exec must itself be callable without an instance; the
// rows land in whatever database the base fixture opened for the current test.
void NetworkDbTest::addOverflowDays()
{
    // fromUtf8 keeps the accented labels and the µ of the units intact; the literals are UTF-8 in
    // the source.
    exec(QString::fromUtf8(kOverflowDays));
}

// Must follow SetUp: it inserts into T_RSDE_A and T_RSDE_J, which the network script truncates,
// and into L_PARAM_AS and T_MESURES_STEP, which it does not.
void NetworkDbTest::addCampaign()
{
    exec(QString::fromUtf8(kCampaign));
}

// Each test sees the base fixture plus the network script, rebuilt per test, so rows one test
// inserts do not reach the next through the truncated tables.
void NetworkDbTest::SetUp()
{
    // The base fixture must run first: the network script updates its points 4 and 6 and attaches
    // new points to its plant P1 and system S1. Run the other way round, the UPDATE would find no
    // rows and the base fixture would lay its data over the network rows.
    ConsultationDbTest::SetUp();
    exec(QString::fromUtf8(kNetworkFixture));
}

} // namespace quendal::consultationtest
