/*
 * Provides the shared fixture for the consultation database tests. SetUp runs the plant database
 * setup, loads a fixed data set, clears the per-test recorders and points the layout folder at the
 * test's temporary directory. It then installs fake consultation computations that throw or append
 * one descriptive line per call to `computed`, so tests can check which computations ran, in what
 * order and with which arguments. TearDown undoes these steps in reverse order, and the helpers
 * turn measuring point codes, dates and statement results into values that are easy to compare.
 */
#include "consultation/tests/ConsultationDbTest.h"

#include "consultation/core/GridLayouts.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

namespace quendal::consultationtest {

namespace {

// The script first truncates the listed tables and restarts the connexion and commentaire
// sequences, so the four T_CONNEXION rows always receive codes 1 to 4 in insertion order.
// T_DEST_BOUES and T_SOUS_PRODUITS rely on those codes: code 1 is the P1 spreading outlet, 3 is
// the P1 sand outlet and 4 belongs to P2. The measurement rows on point 2 differ by a single
// attribute each (finalité, remark '10', qualification '2', laboratory 99 which has no
// L_INTERVENANT row, fraction '3'), and the 2018 rows lie far outside the 2024 data.
const char* kFixture = R"SQL(
TRUNCATE t_result_j, t_dest_boues, t_sous_produits, l_type_evt, t_oblig_l_cp, t_autre_param, l_documents, l_unites,
  l_remarque, l_methodes_anal, l_qualif_anal, l_statut_anal, l_fract_anal, l_finalite, l_j_param_unite,
  l_type_ouvr_vlc, l_type_flux, l_j_param_unite_vlc, t_pluvio_step;
ALTER SEQUENCE t_connexion_code_connexion_seq RESTART WITH 1;
ALTER SEQUENCE t_commentaire_code_commentaire_seq RESTART WITH 1;
INSERT INTO L_COMMUNES (NUMERO, NOM, DEP) VALUES ('33063', 'BORDEAUX', '33');
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE, SY_LIBELLE, S_C_INSEE) VALUES ('P1', 'Louis Fargue', 'S1', 'Réseau Fargue', '33063'),
  ('P2', 'Clos de Hilde', NULL, NULL, NULL);
INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, DO_MES, A_POL_P, S_CAP_EH, FLUX_REF_E) VALUES ('P1', 2024, 'O', 5000, 4000, 1200);
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE) VALUES ('A1', 'Déversoir du système de collecte', 'R', 'R'),
  ('R1', 'Déversoir du système de collecte (R1)', 'R', 'R'), ('A3', 'Entrée de la station', 'R', 'E'),
  ('A4', 'Sortie de la station', 'R', 'E'), ('A6', 'Boues produites', 'R', 'B'), ('2', 'Point physique', 'P', 'E');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE, PMO_LIBELLE,
  PMO_TAILLE) VALUES
  (1, 'A3', 'P1', 'STEP', '3', 'A3', 'Entrée station', NULL), (2, 'A4', 'P1', 'STEP', '3', 'A4', 'Sortie station', NULL),
  (3, '2', 'P1', 'STEP', '3', '2', 'Canal de mesure', NULL), (4, 'A1', 'S1', 'COLL', '2', 'A1', 'Déversoir Garonne', 'B'),
  (5, 'A3', 'P2', 'STEP', '3', 'A3', 'Entrée Hilde', NULL), (6, 'R1', 'S1', 'COLL', '2', 'R1', 'Déversoir Lac', 'C');
INSERT INTO L_UNITES (CODE_UNITE, LIBELLE) VALUES ('175', 'mg/L'), ('27', 'm3/j'), ('9', 't');
INSERT INTO L_PARAM_AS (CODE, LIB_COURT, LIB_LONG, NATURE, LISTE_EU, TYPE_PARAM, FREQUENT) VALUES
  ('1313', 'DBO5', 'DBO5', 'Chimique', 'O', 'C', '1'), ('1305', 'MES', 'Matières en suspension', 'Physique', 'O', 'C', '2'),
  ('1340', 'NO3', 'Nitrates', 'Chimique', 'N', 'C', '3'), ('1552', 'Débit', 'Débit', 'Physique', 'N', 'C', '4'),
  ('1553', 'Pluie', 'Pluviométrie', 'Physique', 'N', 'C', '5'),
  ('1447', 'E. coli', 'Escherichia coli', 'Microbiologique', 'N', 'C', '6'),
  ('1099', 'Sables', 'Quantité', 'Physique', 'N', 'C', '7');
INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S, CODE_UNITE_T, CODE_UNITE_TB, CODE_UNITE_TM) VALUES
  ('1313', '175', '175', '9', '27'), ('1447', '175', '175', '175', '175');
INSERT INTO L_J_PARAM_UNITE_VLC (CODE, CODE_UNITE_S, CODE_UNITE_T) VALUES ('1099', '9', '9');
INSERT INTO L_FINALITE (CODE_FINALITE, LIBELLE) VALUES ('1', 'Autosurveillance réglementaire'), ('2', 'Bilan 24 heures'),
  ('9', 'Contrôle inopiné'), ('11', 'RSDE');
INSERT INTO L_REMARQUE (CODE_REMARQUE, MNEMONIQUE, SIGNE) VALUES ('1', 'Résultat > seuil', NULL), ('10', '< seuil', '<');
INSERT INTO L_METHODES_ANAL (CDMETHODE, NOMMETHODE) VALUES ('0', 'Méthode inconnue');
INSERT INTO L_QUALIF_ANAL (CODE_Q, LIBELLE) VALUES ('1', 'Correcte'), ('2', 'Incorrecte');
INSERT INTO L_STATUT_ANAL (CODE_STATUT, LIBELLE) VALUES ('A', 'Donnée brute');
INSERT INTO L_FRACT_ANAL (CDFRACTIONANALYSEE, LBFRACTIONANALYSEE) VALUES ('23', 'Eau brute'), ('3', 'Phase aqueuse');
INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (7, 'Labo Garonne');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U, F_ANALYSEE, METHODE, QUALIF,
  STATUT, LABORATOIRE, PRODUCTEUR, FINALITE) VALUES
  (1, '2024-03-04', '1313', 250, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (2, '2024-03-04', '1313', 12, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (2, '2024-03-04', '1313', 15, '1', '175', '23', '0', '1', 'A', 7, 7, '2'),
  (2, '2024-03-05', '1313', 30, '10', '175', '23', '0', '2', 'A', 7, 7, '1'),
  (2, '2024-03-06', '1313', 20, '1', '175', '23', '0', '1', 'A', 99, 7, '1'),
  (2, '2024-03-07', '1313', 8, '1', '175', '3', '0', '1', 'A', 7, 7, '1'),
  (1, '2024-03-04', '1552', 1500, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (3, '2024-03-04', '1313', 1, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (4, '2024-03-04', '1552', 80, '1', '27', '23', '0', '1', 'A', 7, 7, '1'),
  (5, '2024-03-04', '1313', 99, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (1, '2018-04-02', '1313', 100, '1', '175', '23', '0', '1', 'A', 7, 7, '1'),
  (1, '2018-03-15', '1313', 100, '1', '175', '23', '0', '1', 'A', 7, 7, '1');
INSERT INTO T_RESULT_J (CODE_OUVR, DATE_MESURE, CODE_PARAM, FINALITE, CONCENTRATION, CONCENTRATION_EU, RENDEMENT,
  RENDEMENT_EU, FLUX_SORTIE, FLUX_SORTIE_EU, DA3, CONFORM, CONFORM_EU) VALUES
  ('P1', '2024-03-04', '1313', '1', 12, 12.5, 95.2, 95, 18, 18.5, 1500, 'O', 'N'),
  ('P1', '2024-03-05', '1313', '1', 30, 30, 88, 88, 45, 45, 1400, 'R', 'R'),
  ('P1', '2024-03-04', '1313', '2', 15, 15, 94, 94, 22, 22, 1500, 'S', 'S'),
  ('P1', '2024-03-04', '1305', '1', 20, 20, 90, 90, 30, 30, 1500, 'O', 'O'),
  ('P1', '2023-06-01', '1305', '1', 25, 25, 85, 85, 35, 35, 1300, 'N', 'N'),
  ('P1', '2024-03-04', '1340', '1', 5, 5, 0, 0, 7, 7, 1500, 'o', NULL),
  ('P2', '2024-03-04', '1313', '1', 9, 9, 96, 96, 10, 10, 800, 'O', 'O');
INSERT INTO L_TYPE_EVT (TYPE_EV, NATURE, NOM_EV) VALUES ('1A', 'E', 'Panne'), ('3X', 'E', 'Travaux'),
  ('5Z', 'I', 'Visite');
INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV, FINALITE, DECLASS_EVT) VALUES
  ('P1', 'STEP', '3', '2024-03-04', '1A', 'Panne du dégrilleur', '1', 'N'),
  ('P1', 'STEP', '3', '2024-03-10', '5Z', 'Visite du service de police de l''eau', '1', NULL),
  ('S1', 'COLL', '2', '2024-03-12', '3X', 'Curage du réseau', '1', 'O');
INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV, COM_EV, FINALITE, DECLASS_EVT) VALUES
  (4, '2024-03-04', '1A', 'Débordement', '1', 'N'), (6, '2024-03-20', '3X', 'Vanne bloquée', '1', 'N');
INSERT INTO T_COMMENTAIRE (CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_DEBUT, DATE_FIN, COMMENTAIRE, FINALITE) VALUES
  ('P1', 'STEP', '3', '2024-02-20', '2024-04-10', 'Travaux sur le clarificateur', '1'),
  ('P1', 'STEP', '3', '2024-01-01', '2024-02-29', 'Hiver', '1'),
  ('S1', 'COLL', '2', '2024-03-01', '2024-03-31', 'Campagne de mesures sur le réseau', '1');
INSERT INTO L_TYPE_OUVR_VLC (CODE_TYPE_OUVRAGE, LIBELLE) VALUES ('U', 'Epandage agricole'), ('C', 'Compostage'),
  ('S', 'Décharge');
INSERT INTO L_TYPE_FLUX (CODE_FLUX, LIBELLE) VALUES ('2', 'Boues'), ('4', 'Sables');
INSERT INTO T_CONNEXION (CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT, TYPE_OUVRAGE_AVAL, NATURE_FLUX, CODE_OUVRAGE_AVAL) VALUES
  ('P1', '4', 'U', '2', '000000000001'), ('S1', '3', 'C', '2', '000000000002'), ('P1', '4', 'S', '4', '000000000003'),
  ('P2', '4', 'U', '2', '000000000009');
INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, MASSE, VOLUME, MS, PERIODE) VALUES
  (1, '2024-03-15', 12.5, 40, 2.5, '1'), (2, '2024-03-20', 0, 0, 1.25, '1'), (1, '2024-12-31', 0, 0, 30, '365'),
  (4, '2024-03-15', 1, 1, 1, '1');
INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, VAL_CARACT, PROPORTION) VALUES
  (3, '1099', '2024-03-18', 3.5, 100);
)SQL";

} // namespace

void ConsultationDbTest::SetUp()
{
    // The base setup runs before the script so the plant database the fixture writes into is
    // already in place.
    PlantDbTest::SetUp();
    // The script is decoded as UTF-8 because many of its labels contain accented characters.
    exec(QString::fromUtf8(kFixture));
    // The recorders and failure messages are members shared across tests, so they are emptied here
    // to keep each test independent.
    computed.clear();
    findings.clear();
    failCalcul.clear();
    failNetworkDays.clear();
    // The current layout folder provider is saved so TearDown can put it back after the test.
    m_previousFolder = consultation::layoutFolder();
    // `layoutFolder()` is assigned a new provider, and the capture computes the path once at
    // setup, so every later call returns the same `layouts` folder under the test directory.
    consultation::layoutFolder() = [folder = dir.filePath(QStringLiteral("layouts"))] { return folder; };
    // Only the dates of the interval are kept and times are dropped: an interval from 2024-03-01
    // to 2024-03-31 is rendered as "2024-03-01 2024-03-31".
    const auto span = [](const QDateTime& debut, const QDateTime& fin) {
        return debut.date().toString(Qt::ISODate) + QLatin1Char(' ') + fin.date().toString(Qt::ISODate);
    };
    consultation::ConsultationComputations c;
    // Each hook appends one line starting with a fixed keyword, which gives tests an ordered log
    // of every computation that was requested.
    c.regulatoryPoints = [this, span](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        computed << QStringLiteral("regulatory %1 %2").arg(step, span(debut, fin));
    };
    c.regulatoryPointsRes = [this, span](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        computed << QStringLiteral("regulatoryRes %1 %2").arg(step, span(debut, fin));
    };
    c.calculGlobal = [this, span](const QString& step, const QString& finalite, const QDateTime& debut,
                                  const QDateTime& fin, bool verbose) {
        // A non-empty `failCalcul` makes the hook throw a DbError with that message before
        // anything is recorded, so a failed call leaves no "calcul" entry.
        if (!failCalcul.isEmpty())
            throw db::DbError(failCalcul);
        // An empty finalité is logged as "*" and the verbose flag as "verbose" or "silent":
        // "calcul P1 * 2024-03-01 2024-03-31 silent".
        computed << QStringLiteral("calcul %1 %2 %3 %4")
                        .arg(step, finalite.isEmpty() ? QStringLiteral("*") : finalite, span(debut, fin),
                             verbose ? QStringLiteral("verbose") : QStringLiteral("silent"));
    };
    c.recalculNGL = [this, span](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        computed << QStringLiteral("ngl %1 %2").arg(step, span(debut, fin));
    };
    // Besides logging the call, the hook appends the test-supplied `findings` to the caller's
    // output list, letting tests inject coherence messages.
    c.coherence = [this, span](const QString& step, const QDateTime& debut, const QDateTime& fin, QStringList& out) {
        computed << QStringLiteral("coherence %1 %2").arg(step, span(debut, fin));
        out << findings;
    };
    c.overflows = [this, span](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        computed << QStringLiteral("overflows %1 %2").arg(step, span(debut, fin));
    };
    c.networkDays = [this, span](const QString& step, const QDateTime& debut, const QDateTime& fin, bool protect,
                                 bool log) {
        // This works like `failCalcul`: a non-empty `failNetworkDays` throws before the call is
        // logged.
        if (!failNetworkDays.isEmpty())
            throw db::DbError(failNetworkDays);
        // The two flags are logged as "protect" or "all" and "log" or "nolog", so tests can assert
        // which mode was requested.
        computed << QStringLiteral("networkDays %1 %2 %3 %4")
                        .arg(step, span(debut, fin), protect ? QStringLiteral("protect") : QStringLiteral("all"),
                             log ? QStringLiteral("log") : QStringLiteral("nolog"));
    };
    c.rsdeDaily = [this, span](const QString& step, const QDateTime& debut, const QDateTime& fin) {
        computed << QStringLiteral("rsdeDaily %1 %2").arg(step, span(debut, fin));
    };
    // Annual RSDE receives years as integers, so they are formatted with chained `arg` calls:
    // "rsdeAnnual P1 2023 2024".
    c.rsdeAnnual = [this](const QString& step, int debut, int fin) {
        computed << QStringLiteral("rsdeAnnual %1 %2 %3").arg(step).arg(debut).arg(fin);
    };
    // The hooks stay active for as long as this scope object lives, which ends when TearDown
    // resets it.
    m_computations = std::make_unique<consultation::ConsultationComputationsScope>(c);
}

void ConsultationDbTest::TearDown()
{
    // Teardown runs in the reverse order of SetUp: the computation scope is released first, then
    // the layout folder is restored, and the base teardown runs last.
    m_computations.reset();
    consultation::layoutFolder() = m_previousFolder;
    PlantDbTest::TearDown();
}

int ConsultationDbTest::point(const QString& work, const QString& location)
{
    // The code is found from the work code and the global location code; with the fixture data,
    // `point("P1", "A4")` returns 2 and `point("S1", "R1")` returns 6.
    return int(db::toInteger(c().scalar(QStringLiteral("SELECT CODE_PTM FROM T_PT_MESURE WHERE CODE_OUVRAGE = :W AND "
                                                       "PMO_LOC_GLOBALE = :L"),
                                        {{QStringLiteral("W"), work}, {QStringLiteral("L"), location}})));
}

QDateTime ConsultationDbTest::day(int year, int month, int dayOfMonth)
{
    // Tests build interval bounds through this helper so their datetimes match the form
    // `db::naiveDateTime` gives the database code.
    return db::naiveDateTime(QDate(year, month, dayOfMonth));
}

QStringList ConsultationDbTest::listed(const consultation::Statement& s, const QStringList& fields,
                                       const QString& dateFormat)
{
    // The statement's SQL and its bound parameters are run on the test connection exactly as they
    // were built, so its result can be compared row by row.
    db::Query q(c(), s.sql);
    q.bind(s.params);
    q.open();
    QStringList out;
    // Each result row becomes one string in which the requested fields are joined by '|', in the
    // order of `fields`; an empty result yields an empty list.
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (const QString& f : fields) {
            const db::Field v = q[f];
            // Only DateTime fields use `dateFormat`, so the caller can choose how dates appear,
            // while every other field uses its default string form.
            cells << (v.info().type == db::FieldType::DateTime ? v.toDateTime().toString(dateFormat) : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace quendal::consultationtest
