/*
 * Prepares the entry tests' database and reads back stored measurements. SetUp runs the plant
 * fixture first, then empties the entry reference tables and loads the fixed reference rows, so
 * every test starts on the same lists. storedRows and stored read T_MESURES_STEP through the
 * fixture's rows and row helpers: storedRows returns every row of a point in a fixed order, and
 * stored returns the one row of a full key.
 */
#include "entry/tests/EntryDbTest.h"

namespace quendal::entrytest {

namespace {

// Reference rows. They give each location's FILE (E, M or B) and CATEGORIE, and each parameter's
// FREQUENT and FREQUENTB ordering keys and its units per set. They define plant P1 with its labs
// and P2 with none, and tie points 1 to 5 to locations through PMO_LOC_GLOBALE and to parameters
// through J_PMO_PARAM. They also fill the remark, status, qualification, fraction, method,
// finality and support lists. Fraction 4 and method 200 are frozen beside validated ones, 1946 has
// no unit row, and point 5 has no parameter.
const char* kReference = R"SQL(
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE) VALUES ('175', 'mg/L'), ('27', 'm3/j'), ('X', 'Sans objet'),
  ('264', 'unité pH'), ('52', 'mm'), ('110', 'g/kg MS');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE, F_ANALYSEE, SUPPORT) VALUES
  ('A4', 'Sortie', 'P', 'E', '23', '3'), ('M1', 'Milieu', 'P', 'M', '3', '3'),
  ('2B', 'Boues', 'P', 'B', '3', '6'), ('2', 'Boues produites', 'P', 'B', '3', '6'),
  ('RG', 'Réglementaire', 'R', 'E', '23', '3');
INSERT INTO L_PARAM_AS (CODE, LIB_COURT, NATURE, FREQUENT, FREQUENTB, TYPE_PARAM, INSITUANALYSE, LQ_ES_SANS) VALUES
  ('1552', 'Débit', 'Physique', '01', 'Z', 'A', '1', NULL),
  ('1420', 'Débit M', 'Physique', '02', 'Z', 'A', '1', NULL),
  ('1313', 'DBO5', 'Chimique', '10', '2', 'C', '2', 3),
  ('1314', 'DCO', 'Chimique', '11', 'Z', 'C', '2', NULL),
  ('1319', 'NTK', 'Chimique', '12', 'Z', 'C', '2', NULL),
  ('1339', 'NO2', 'Chimique', '13', 'Z', 'C', '2', NULL),
  ('1340', 'NO3', 'Chimique', '14', 'Z', 'C', '2', NULL),
  ('1551', 'NGL', 'Chimique', '15', 'Z', 'C', '2', NULL),
  ('1553', 'Pluvio', 'Environnemental', '20', 'Z', 'A', '1', NULL),
  ('1946', 'Caché', 'Chimique', '30', 'Z', 'C', '2', NULL),
  ('1302', 'pH', 'Physique', '05', 'Z', 'A', '1', NULL),
  ('1305', 'MES', 'Chimique', '16', '1', 'C', '2', NULL),
  ('5369', 'Ac. fenofi', 'Chimique', 'Z', 'Z', 'C', '2', 0.05);
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, CODE_UNITE_TB, CODE_UNITE_TM) VALUES
  ('1552', '27', '27', '27', '27'), ('1420', '27', '27', '27', '27'), ('1313', '175', '175', '110', '175'),
  ('1314', '175', '175', '110', '175'), ('1319', '175', '175', '110', '175'), ('1339', '175', '175', '110', '175'),
  ('1340', '175', '175', '110', '175'), ('1551', '175', '175', '110', '175'), ('1553', '52', '52', '52', '52'),
  ('1302', '264', '264', '264', '264'), ('1305', '175', '175', '110', '175'), ('5369', '175', '175', '175', '175');
INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, ACCREANA) VALUES (0, 'Aucun', '0'), (5, 'Exploitant', '0'),
  (7, 'Laboratoire accrédité', '1'), (8, 'Laboratoire micro', '2'), (9, 'Préleveur', '0');
INSERT INTO T_STEP (S_ID, S_NOM, S_CODE_LABO, S_CODE_LABO2, S_CODE_PRELEV, S_CODE_INTERVENANT_EX, SY_SANDRE) VALUES
  ('P1', 'Louis Fargue', 7, 8, 9, 5, 'S1'), ('P2', 'Clos de Hilde', NULL, NULL, NULL, NULL, NULL);
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE)
  VALUES (1, 'A4', 'Sortie station', 'P1', 'STEP', '3', 'A4'), (2, 'M1', 'Milieu aval', 'P1', 'STEP', '3', 'M1'),
  (3, 'R1', 'Réglementaire', 'P1', 'STEP', '3', 'RG'), (4, 'SL', 'Boues', 'P1', 'STEP', '3', '2B'),
  (5, 'A4', 'Sortie sans paramètre', 'P2', 'STEP', '3', 'A4');
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (1, '1552'), (1, '1313'), (1, '1314'), (1, '1319'),
  (1, '1339'), (1, '1340'), (1, '1551'), (1, '1553'), (1, '1946'), (2, '1420'), (2, '1552'), (2, '1302'),
  (3, '1313'), (4, '1305'), (4, '1313');
INSERT INTO L_REMARQUE (CODE_REMARQUE, LIBELLE, U_CHIMIQUE, U_PHYSIQUE, U_ENVIRONT, U_SYNTHESE) VALUES
  ('0', 'Analyse non faite', 'O', 'O', 'O', 'O'), ('1', 'Résultat > seuil', 'O', 'O', 'O', 'O'),
  ('10', 'Résultat < seuil de quantification', 'O', 'N', 'N', 'O'), ('4', 'Présence ou Absence', 'O', 'O', 'N', 'O'),
  ('5', 'Incomptable', 'O', 'O', 'O', 'O');
INSERT INTO L_STATUT_ANAL (CODE_STATUT, LIBELLE) VALUES ('A', 'Donnée contrôlée'), ('1', 'Donnée brute');
INSERT INTO L_QUALIF_ANAL (CODE_Q, LIBELLE) VALUES ('4', 'Non qualifié'), ('1', 'Correcte');
INSERT INTO L_FRACT_ANAL (CdFractionAnalysee, LbFractionAnalysee, StFractionAnalysee) VALUES
  ('23', 'Eau brute', 'Validé'), ('3', 'Phase aqueuse', 'Validé'), ('4', 'Particules', 'Gelé');
INSERT INTO L_METHODES_ANAL (CdMethode, LbLongMethode, StMethode) VALUES ('0', 'Méthode inconnue', 'Validé'),
  ('100', 'NF EN 1899-1', 'Validé'), ('200', 'Ancienne', 'Gelé');
INSERT INTO L_J_PARAM_METH (CODE_METHODE, CODE_PARAM) VALUES ('100', '1313'), ('200', '1313');
INSERT INTO L_FINALITE (CODE_FINALITE, LIBELLE, UTILISE) VALUES ('1', 'Autosurveillance', 'O'),
  ('11', 'Campagne micropolluants (RSDE)', 'O');
INSERT INTO L_SUPPORTS_ANAL (CdSupport, LbSupport) VALUES ('3', 'Eau'), ('6', 'Boues');
)SQL";

} // namespace

void EntryDbTest::SetUp()
{
    // The plant fixture runs first; the entry tables are then emptied before they are refilled, so
    // the inserts never meet rows left by an earlier test.
    PlantDbTest::SetUp();
    // Only these tables are emptied here; t_reut is emptied and not refilled, so entry tests see
    // it empty.
    c().exec(QStringLiteral("TRUNCATE l_type_locpt, j_pmo_param, l_j_param_unite, l_unites, l_remarque, l_statut_anal,"
                            " l_qualif_anal, l_fract_anal, l_methodes_anal, l_j_param_meth, l_finalite,"
                            " l_supports_anal, t_reut"));
    // kReference holds several INSERT statements in one string, run in a single exec call.
    exec(QString::fromUtf8(kReference));
}

// The ORDER BY gives a stable order, so two snapshots of a point compare equal as lists only when
// every row and column matches.
QStringList EntryDbTest::storedRows(int codePtm)
{
    return rows(QStringLiteral("SELECT * FROM T_MESURES_STEP WHERE CODE_PTM = :P"
                               " ORDER BY DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE"),
                {{QStringLiteral("P"), codePtm}});
}

// fraction and finalite default to 23 and 1, the values most tests store.
QMap<QString, QString> EntryDbTest::stored(int codePtm, const QString& date, const QString& param,
                                           const QString& fraction, const QString& finalite)
{
    // The date text is cast to timestamp so a plain YYYY-MM-DD matches a measurement stored at
    // midnight of that day.
    return row(QStringLiteral("SELECT * FROM T_MESURES_STEP WHERE CODE_PTM = :P AND DATE_MESURE = CAST(:D AS timestamp)"
                              " AND CODE_PARAM = :C AND F_ANALYSEE = :F AND FINALITE = :FIN"),
               {{QStringLiteral("P"), codePtm},
                {QStringLiteral("D"), date},
                {QStringLiteral("C"), param},
                {QStringLiteral("F"), fraction},
                {QStringLiteral("FIN"), finalite}});
}

} // namespace quendal::entrytest
