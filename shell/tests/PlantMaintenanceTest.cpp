/*
 * Exercises the plant maintenance operations (creation, deletion, code change, deletion of a
 * period's data and the yearly renewal) against a schema database filled from one SQL fixture.
 * Each test gets a fresh database, a connected module, reset globals and scripted prompts that
 * answer confirmations and record messages and progress texts. Tests call the functions under
 * test, then check results by counting rows under SQL conditions and by looking at files under the
 * states folder. Some tests first add triggers or locks so that the database refuses a step, then
 * check that nothing partial remains.
 */
#include "platform/db/Script.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantMaintenance.h"
#include "shell/core/Services.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "shell/testsupport/OtherCopy.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

// Plant P1 with its own collection system N1; plants P2 and P3 sharing N2.
const char* kFixture = R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, SY_SANDRE) VALUES ('P1', 'Un', 'N1'), ('P2', 'Deux', 'N2'), ('P3', 'Trois', 'N2');
INSERT INTO L_TYPE_LOCPT (CODE, CATEGORIE) VALUES ('A3', 'P'), ('A4', 'L'), ('R1', 'R');
INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE) VALUES
  (1, 'P1', 'STEP', '3', 'A3'), (2, 'P1', 'STEP', '3', 'A4'), (3, 'N1', 'COLL', '2', 'R1'),
  (4, 'P2', 'STEP', '3', 'A4'), (5, 'N2', 'COLL', '2', 'R1');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, PAR_CALCUL)
  SELECT p, d, '1313', 1, 'N' FROM unnest(ARRAY[1,2,3,4,5]) p,
    unnest(ARRAY[TIMESTAMP '2024-03-14', TIMESTAMP '2024-03-15', TIMESTAMP '2024-06-20', TIMESTAMP '2024-06-21']) d;
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, PAR_CALCUL) VALUES (2, '2024-04-01', '1314', 2, 'O');
INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV) SELECT p, '2024-04-01', '1' FROM unnest(ARRAY[1,2,3,4,5]) p;
INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) SELECT p, '1313' FROM unnest(ARRAY[1,2,3,4,5]) p;
INSERT INTO T_COMMENTAIRE (CODE_OUVRAGE, COMMENTAIRE) VALUES ('P1', 'a'), ('N1', 'b'), ('N2', 'c'), ('P2', 'd');
INSERT INTO T_CONNEXION (CODE_CONNEXION, CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT, NATURE_FLUX) VALUES
  (10, 'P1', '4', '2'), (11, 'N1', '3', '2'), (12, 'N2', '3', '2'), (13, 'P1', '4', '5'), (14, 'P2', '4', '2');
INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, SAISIE) VALUES
  (10, '2024-04-01', 'N'), (10, '2024-05-01', 'O'), (11, '2024-04-01', 'N'), (12, '2024-04-01', 'N'), (14, '2024-04-01', 'N');
INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, SAISIE) VALUES (13, '1099', '2024-04-01', 'N');
INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV) VALUES
  ('P1', 'STEP', '3', '2024-04-01', '1'), ('N1', 'COLL', '2', '2024-04-01', '1'), ('N2', 'COLL', '2', '2024-04-01', '1');
INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT) VALUES
  ('P1', 'STEP', '3', 'AGRI', 2023, 1), ('P1', 'STEP', '3', 'AGRI', 2024, 2), ('P1', 'STEP', '3', 'AGRI', 2025, 3),
  ('P2', 'STEP', '3', 'AGRI', 2024, 4);
INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2024), ('P2', '1313', 2024);
INSERT INTO T_OBLIG_E_M (CODE_STEP, ANNEE_VALIDITE) VALUES ('P1', 2024);
INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2024), ('P1', '1314', 2024), ('P2', '1313', 2024);
INSERT INTO T_OBLIG_L_CP (S_ID, ANNEE_VALIDITE) VALUES ('P1', 2024);
INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, S_AR_NAT, S_CAP_EH) VALUES ('P1', 2024, '8', 1200), ('P2', 2024, '9', 500);
INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE) VALUES (3, '2024-04-01', '1'), (5, '2024-04-01', '1');
INSERT INTO T_REJET (S_ID) VALUES ('P1'), ('P2');
INSERT INTO T_RESULT_J (CODE_OUVR, DATE_MESURE, CODE_PARAM) VALUES ('P1', '2024-04-01', '1313'), ('N1', '2024-04-01', '1313');
INSERT INTO T_RESULT_A (CODE_OUVR, ANNEE, CODE_PARAM) VALUES ('P1', 2024, '1313');
INSERT INTO T_AUTRE_PARAM (S_ID) VALUES ('P1'), ('P2');
INSERT INTO T_PLUVIO_STEP (S_ID, DATE_MESURE) VALUES ('P1', '2024-04-01');
INSERT INTO T_RECALCUL_DU (S_ID, DATE_DEBUT, DATE_FIN, GENERATION) VALUES
  ('P1', '2024-03-14', '2024-06-21', 'g1'), ('P2', '2024-03-14', '2024-03-15', 'g2');
)SQL";

// Every member is rebuilt for each test, so rows or files changed by one test never reach another.
class PlantMaintenanceTest : public ::testing::Test {
protected:
    // The database must exist before the fixture script runs through c(), and the module connects
    // with that database's parameters only after the rows are in.
    void SetUp() override
    {
        db = std::make_unique<schematest::SchemaDatabase>();
        db::ScriptRunner runner(c());
        // Each failing fixture statement becomes a non-fatal test failure naming the statement,
        // and Continue lets the rest of the script run, so one bad insert does not hide the
        // others.
        runner.setErrorHandler([](const db::ScriptError& e) {
            ADD_FAILURE() << e.statement.toStdString() << " : " << e.message.toStdString();
            return db::ScriptAction::Continue;
        });
        runner.run(QString::fromUtf8(kFixture));
        module.connect(c().params());
        // Globals are process-wide, so resetting them keeps values set by an earlier test out of
        // this one.
        globals() = Globals{};
        // The trailing slash lets paths be built by plain concatenation; QTemporaryDir removes the
        // directory and everything written there when the fixture is destroyed.
        globals().ExeFolder = exe.path() + QLatin1Char('/');
    }
    void TearDown() override
    {
        // Closes the module's own connection while the database it points at still exists.
        module.Connection.close();
    }
    db::Connection& c() { return db->conn(); }
    // Both arguments are pasted into the SQL as written, so callers pass literal SQL fragments
    // with quotes doubled; the default condition counts the whole table.
    int count(const QString& table, const QString& where = QStringLiteral("TRUE"))
    {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Makes every `event` (DELETE, UPDATE) on T_STEP fail, as a server
    // refusing the statement would.
    void refuseOnPlants(const char* event)
    {
        // CREATE OR REPLACE lets the function be installed again when a test adds a second
        // trigger.
        c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                                " $$ BEGIN RAISE EXCEPTION 'refusé par le serveur'; END $$"));
        // The event goes into both the trigger name and its timing, so "DELETE" gives
        // refuse_DELETE firing before each row deleted from T_STEP, and the raised exception
        // aborts the statement.
        c().exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON T_STEP FOR EACH ROW EXECUTE FUNCTION refuse()")
                     .arg(QLatin1String(event)));
    }
    // Creates an empty file after making its parent folders; ASSERT_TRUE only returns from this
    // helper on failure, so the calling test goes on running.
    void touch(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Declared first, so it is destroyed last, after the module and everything else that uses it.
    std::unique_ptr<schematest::SchemaDatabase> db;
    testsupport::ConnectedModule module;
    QTemporaryDir exe;
    ui::ScriptedPrompts prompts;
    // Declared after prompts, so it is built after it and destroyed before it, and never refers to
    // a dead prompts object.
    ui::PromptsScope scope{prompts};
};

} // namespace

TEST_F(PlantMaintenanceTest, CreationWritesThePlantItsDischargeAndParameters)
{
    // messageStart is only matched as a prefix, since some messages, such as the duplicate one,
    // continue after their fixed text; it is empty when creation should succeed.
    struct Case {
        QString code;
        QString name;
        bool created;
        const char* messageStart;
    };
    const Case cases[] = {
        {"   ", "Nom", false, "Le code Sandre de la station d'épuration est obligatoire !"},
        {"X1", "  ", false, "Le nom de la station d'épuration est obligatoire !"},
        {"..", "Nom", false, "Le code Sandre de la station d'épuration ne peut être ni"},
        {"a/b", "Nom", false, "Le code Sandre de la station d'épuration ne peut être ni"},
        {"P1", "Doublon", false, "Impossible de créer cette station d'épuration, ce code Sandre existe déjà ! ("},
        {" X2 ", "L'Isle-d'Abeau", true, ""},
        {"x' OR 'a'='a", "Hostile", true, ""},
    };
    for (const Case& c : cases) {
        const auto problem = createPlant(c.code, c.name);
        // A plant counts as created exactly when createPlant returns no message.
        EXPECT_EQ(!problem.has_value(), c.created) << c.code.toStdString();
        if (problem) {
            EXPECT_TRUE(problem->startsWith(QString::fromUtf8(c.messageStart))) << problem->toStdString();
        }
    }
    // Three fixture plants plus the two cases that succeed gives 5; none of the five refused cases
    // added a row.
    EXPECT_EQ(count("T_STEP"), 5);
    // The code is stored with its surrounding spaces and the name with its apostrophes, and the
    // row gets the default values listed here.
    EXPECT_EQ(count("T_STEP", "S_ID = ' X2 ' AND S_NOM = 'L''Isle-d''Abeau' AND S_C_INSEE = '00000' AND S_TYPE = 'STEP'"
                              " AND S_NATURE = '1' AND S_CALC_CONF = 'V' AND S_CALC_VAL = 'N' AND S_A2 = 'N'"),
              1);
    // Creation also writes a discharge row for the plant, with class and flux set to 0.
    EXPECT_EQ(count("T_REJET", "S_ID = ' X2 ' AND ZS_ID = 'FR_HZS_00000' AND CLASSE = 0 AND FLUX = 0"), 1);
    // The hostile code is stored as a literal S_ID; every quote is doubled in this condition so
    // that it matches it.
    EXPECT_EQ(count("T_AUTRE_PARAM", "S_ID = 'x'' OR ''a''=''a' AND TYPE_OUVRAGE_LOC = '3'"), 1);
    EXPECT_EQ(count("T_STEP", "S_NOM = 'Un'"), 1); // the hostile code touched nothing else
}

TEST_F(PlantMaintenanceTest, DeletionWithItsOwnCollectionSystem)
{
    // These files give P1 a folder with a subfolder, so the test can check that the whole tree
    // goes.
    touch(GetEtatPath() + QStringLiteral("P1/Rapport P1.ods"));
    touch(GetEtatPath() + QStringLiteral("P1/Courriers/Lettre.odt"));
    // On the first attempt the prompt answers No, and the plant row stays.
    prompts.replyConfirm(false);
    SupprimeStation(QStringLiteral("P1"), true);
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1'"), 1); // answered No

    prompts.replyConfirm(true);
    const PlantDeletion deletion = SupprimeStation(QStringLiteral("P1"), true);
    EXPECT_TRUE(deletion.deleted);
    EXPECT_TRUE(deletion.refusal.isEmpty());
    EXPECT_TRUE(deletion.failures.isEmpty()) << deletion.failures.join('\n').toStdString();
    struct Left {
        const char* table;
        const char* where;
        int rows;
    };
    // Worked counts: the fixture gives 5 points × 4 dates = 20 typed rows plus one computed row on
    // point 2; deleting points 1 to 3 removes 13 of them and leaves 8. Connections 10 and 13 (P1)
    // and 11 (N1) go, leaving 12 and 14 in T_CONNEXION with one T_DEST_BOUES row each.
    const Left left[] = {
        {"T_STEP", "S_ID = 'P1'", 0},
        {"T_PT_MESURE", "CODE_OUVRAGE IN ('P1', 'N1')", 0},
        {"T_MESURES_STEP", "CODE_PTM IN (1, 2, 3)", 0},
        {"T_MESURES_STEP", "CODE_PTM IN (4, 5)", 8},
        {"T_EVT_PTM", "TRUE", 2},
        {"J_PMO_PARAM", "TRUE", 2},
        {"T_COMMENTAIRE", "TRUE", 2},
        {"T_CONNEXION", "TRUE", 2},
        {"T_DEST_BOUES", "TRUE", 2},
        {"T_SOUS_PRODUITS", "TRUE", 0},
        {"T_EVENEMENT", "TRUE", 1},
        {"T_REUT", "TRUE", 1},
        {"T_OBLIG_L", "TRUE", 1},
        {"T_HIST_STEP", "TRUE", 1},
        {"T_MESURES_RESEAU", "TRUE", 1},
        {"T_REJET", "TRUE", 1},
        {"T_RESULT_J", "CODE_OUVR = 'N1'", 1}, // rows under the network's code stay
        {"T_RESULT_A", "TRUE", 0},
        {"T_PLUVIO_STEP", "TRUE", 0},
        {"T_RECALCUL_DU", "TRUE", 1}, // the plant's recalculation owed goes with it
    };
    for (const Left& l : left)
        EXPECT_EQ(count(l.table, l.where), l.rows) << l.table << " " << l.where;
    // The P1 folder is gone together with its Courriers subfolder.
    EXPECT_FALSE(QDir(GetEtatPath() + QStringLiteral("P1")).exists());
}

TEST_F(PlantMaintenanceTest, DeletionKeepsASharedCollectionSystem)
{
    // P2 shares N2 with P3, so N2's point 5 keeps its four measures, its comment, connection 12,
    // its event and its network measure; only point 4 loses its rows.
    SupprimeStation(QStringLiteral("P2"), false);
    EXPECT_EQ(count("T_STEP", "S_ID = 'P2'"), 0);
    EXPECT_EQ(count("T_PT_MESURE", "CODE_OUVRAGE = 'N2'"), 1);
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 5"), 4);
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 4"), 0);
    EXPECT_EQ(count("T_COMMENTAIRE", "CODE_OUVRAGE = 'N2'"), 1);
    EXPECT_EQ(count("T_DEST_BOUES", "CODE_CONNEXION = 12"), 1);
    EXPECT_EQ(count("T_EVENEMENT", "CODE_OUVR = 'N2'"), 1);
    EXPECT_EQ(count("T_MESURES_RESEAU", "CODE_PTM = 5"), 1);
    // With false as the second argument the deletion runs without asking any question.
    EXPECT_TRUE(prompts.questions().isEmpty());
}

TEST_F(PlantMaintenanceTest, CodeChangeRewritesEveryTableAndTheFolder)
{
    touch(GetEtatPath() + QStringLiteral("P1/Bilan P1 2024.ods"));
    touch(GetEtatPath() + QStringLiteral("P1/Courriers/Courrier p1.odt"));
    ASSERT_TRUE(changePlantCode(QStringLiteral("P1"), QStringLiteral("P1B")));
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1B' AND SY_SANDRE = 'N1'"), 1);
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1'"), 0);
    // Each P1 row in these tables now carries P1B, for example both of P1's measure points, its
    // three yearly reuse values and its connections 10 and 13.
    for (auto [table, column, rows] : {std::tuple{"T_PT_MESURE", "CODE_OUVRAGE", 2}, {"T_OBLIG_L", "CODE_STEP", 2},
                                       {"T_HIST_STEP", "S_ID", 1}, {"T_REUT", "S_ID", 3}, {"T_RESULT_J", "CODE_OUVR", 1},
                                       {"T_CONNEXION", "CODE_OUVRAGE_AMONT", 2}, {"T_COMMENTAIRE", "CODE_OUVRAGE", 1},
                                       {"T_RECALCUL_DU", "S_ID", 1}})
        EXPECT_EQ(count(table, QStringLiteral("%1 = 'P1B'").arg(column)), rows) << table;
    // N1 is P1's collection system and keeps its own code.
    EXPECT_EQ(count("T_PT_MESURE", "CODE_OUVRAGE = 'N1'"), 1); // the network keeps its code
    // The folder moved and the documents are renamed, even though the new
    // code contains the old one.
    EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1B/Bilan P1B 2024.ods")));
    // The letter under Courriers, whose name holds a lowercase p1, is expected to keep that name
    // rather than take P1B.
    EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1B/Courriers/Courrier P1B.odt")) == false);
    EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1B/Courriers/Courrier p1.odt")));
    EXPECT_FALSE(QDir(GetEtatPath() + QStringLiteral("P1")).exists());
}

// A mark left under a code no plant carries (written before its plant was
// deleted, or brought by an older workstation) does not stop the plant's own
// mark from following the plant to that code.
TEST_F(PlantMaintenanceTest, CodeChangeOntoACodeThatHoldsAMark)
{
    // P9 belongs to no fixture plant, so this mark has no plant.
    c().exec(QStringLiteral("INSERT INTO T_RECALCUL_DU (S_ID, DATE_DEBUT, DATE_FIN, GENERATION) VALUES "
                            "('P9', '2020-01-01', '2020-12-31', 'g9')"));
    ASSERT_TRUE(changePlantCode(QStringLiteral("P1"), QStringLiteral("P9")));
    EXPECT_EQ(count("T_STEP", "S_ID = 'P9'"), 1);
    EXPECT_EQ(count("T_RECALCUL_DU", "S_ID = 'P1'"), 0);
    // P1's mark arrives under P9 with its own generation and dates.
    EXPECT_EQ(count("T_RECALCUL_DU", "S_ID = 'P9' AND GENERATION = 'g1' AND DATE_DEBUT = '2024-03-14' AND "
                                     "DATE_FIN = '2024-06-21'"),
              1);
    // Before the change the table held g1, g2 and the inserted g9; two rows left means g9 gave way
    // to P1's mark while P2's g2 stayed.
    EXPECT_EQ(count("T_RECALCUL_DU", "TRUE"), 2);
}

TEST_F(PlantMaintenanceTest, CodeChangeToATakenCodeChangesNothing)
{
    // P2 is a fixture plant, so the change is refused and P1's two T_OBLIG_L rows still carry P1.
    EXPECT_FALSE(changePlantCode(QStringLiteral("P1"), QStringLiteral("P2")));
    EXPECT_EQ(count("T_OBLIG_L", "CODE_STEP = 'P1'"), 2);
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1'"), 1);
    // Both plants keep their marks.
    EXPECT_EQ(count("T_RECALCUL_DU", "S_ID = 'P1' AND GENERATION = 'g1'"), 1);
    EXPECT_EQ(count("T_RECALCUL_DU", "S_ID = 'P2' AND GENERATION = 'g2'"), 1);
    // A code that creation also refuses, and a code equal to the current one, are both rejected.
    EXPECT_FALSE(changePlantCode(QStringLiteral("P1"), QStringLiteral("..")));
    EXPECT_FALSE(changePlantCode(QStringLiteral("P1"), QStringLiteral("P1")));
}

TEST_F(PlantMaintenanceTest, PeriodDeletionAtItsEdges)
{
    // Worked numbers for point 2: of its typed rows on 14/03, 15/03, 20/06 and 21/06 it loses the
    // two on the bounds, leaving 2, and its computed row of 01/04 stays.
    DeleteDatas(QStringLiteral("P1"), db::naiveDateTime(QDate(2024, 3, 15)), db::naiveDateTime(QDate(2024, 6, 20)), true);
    // Logical point 2 loses the typed values of 15/03 and 20/06 (bounds included)...
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 2 AND PAR_CALCUL = 'N'"), 2);
    // ...keeps its computed value, and the physical point keeps everything.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 2 AND PAR_CALCUL = 'O'"), 1);
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 1"), 4);
    // Point 3 loses the same two dates and keeps 14/03 and 21/06.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 3"), 2); // the network's regulatory point
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 4"), 4); // another plant
    // Reuse volumes are yearly: a period inside 2024 deletes none of them.
    EXPECT_EQ(count("T_REUT", "S_ID = 'P1'"), 3);
    // Events of both P1 and N1 on 01/04 fall inside the period.
    EXPECT_EQ(count("T_EVENEMENT", "CODE_OUVR IN ('P1', 'N1')"), 0);
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM IN (1, 2, 3)"), 0);
    // Of connection 10's two rows, 01/04 with SAISIE 'N' goes and 01/05 with SAISIE 'O' stays.
    EXPECT_EQ(count("T_DEST_BOUES", "CODE_CONNEXION = 10"), 1); // the typed one stays
    EXPECT_EQ(count("T_DEST_BOUES", "CODE_CONNEXION = 11"), 0);
    // Connection 10 still has a T_DEST_BOUES row and survives; 11 lost its only T_DEST_BOUES row
    // and 13 its only T_SOUS_PRODUITS row.
    EXPECT_EQ(count("T_CONNEXION", "CODE_CONNEXION IN (10, 11, 13)"), 1); // 11 and 13 no longer used
    // The last progress text names T_CONNEXION with T_SOUS_PRODUITS in brackets, so that step is
    // the final one.
    EXPECT_EQ(prompts.progressTexts().last(), QStringLiteral("Station : P1 - Effacement : T_CONNEXION (T_SOUS_PRODUITS)"));

    // A period covering 2024 whole deletes that year's volumes only.
    DeleteDatas(QStringLiteral("P1"), db::naiveDateTime(QDate(2023, 7, 1)), db::naiveDateTime(QDate(2024, 12, 31)), false);
    // From 2023-07-01 only 2024 is covered whole: 2023 is covered from July and 2025 not at all,
    // so P1 keeps 2 of its 3 yearly values and P2's 2024 value is untouched.
    EXPECT_EQ(count("T_REUT", "S_ID = 'P1'"), 2);
    EXPECT_EQ(count("T_REUT", "S_ID = 'P1' AND ANNEE = 2024"), 0);
    EXPECT_EQ(count("T_REUT", "S_ID = 'P2'"), 1);
}

TEST_F(PlantMaintenanceTest, TacitRenewalOfOneTable)
{
    // P1's 2024 row is copied to 2025 with capacity 1200, and its S_AR_NAT of '8' is expected as
    // '10' in the copy.
    EXPECT_TRUE(TaciteReconduction("T_HIST_STEP", "P1", "S_ID", 2024, 2025, true));
    EXPECT_EQ(count("T_HIST_STEP", "S_ID = 'P1' AND ANNEE_VALIDITE = 2025 AND S_AR_NAT = '10' AND S_CAP_EH = 1200"), 1);
    // P2's row keeps its S_AR_NAT of '9' in the copy.
    EXPECT_TRUE(TaciteReconduction("T_HIST_STEP", "P2", "S_ID", 2024, 2025, true));
    EXPECT_EQ(count("T_HIST_STEP", "S_ID = 'P2' AND ANNEE_VALIDITE = 2025 AND S_AR_NAT = '9'"), 1);
    // The target year holds rows already.
    EXPECT_FALSE(TaciteReconduction("T_HIST_STEP", "P1", "S_ID", 2024, 2025, true));
    // The refusal shows one warning naming the target year.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"La copie est impossible : Il existe déjà des données sur l'année : 2025 !"});
    // No source row: nothing to do, and that is a success.
    EXPECT_TRUE(TaciteReconduction("T_OBLIG_E_M", "P2", "CODE_STEP", 2024, 2025, true));
    // With false as the last argument, copying T_STEP is expected to let a db::DbError escape from
    // the call.
    EXPECT_THROW(TaciteReconduction("T_STEP", "P1", "S_ID", 2024, 2025, false), db::DbError);
}

TEST_F(PlantMaintenanceTest, StartOfYearRenewal)
{
    // Counts the callback runs across the three calls below; the total is checked to be 1.
    int calculs = 0;
    EXPECT_FALSE(renewYearIfNeeded(2024, [&](const QDate&) { ++calculs; })); // 2024 has obligations
    EXPECT_FALSE(renewYearIfNeeded(2026, [&](const QDate&) { ++calculs; })); // 2025 has none
    // 2025 has no obligations yet and 2024 has some, so 2024's rows are copied: 3 in T_OBLIG_L, 2
    // in T_OBLIG_E and 1 in T_OBLIG_L_CP.
    EXPECT_TRUE(renewYearIfNeeded(2025, [&](const QDate&) { ++calculs; }));
    EXPECT_EQ(calculs, 1);
    EXPECT_EQ(count("T_OBLIG_L", "ANNEE_VALIDITE = 2025"), 3);
    EXPECT_EQ(count("T_OBLIG_E", "ANNEE_VALIDITE = 2025"), 2);
    EXPECT_EQ(count("T_OBLIG_L_CP", "ANNEE_VALIDITE = 2025"), 1);
    EXPECT_EQ(count("T_HIST_STEP", "ANNEE_VALIDITE = 2025 AND S_AR_NAT = '10'"), 1);
    // P1's plant row carries the capacity 1200 from its history row.
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1' AND S_CAP_EH = 1200"), 1);
    // 2025 now has obligations, so this call does nothing, and an empty callback is accepted.
    EXPECT_FALSE(renewYearIfNeeded(2025, {})); // at most once

    // With the history capacity set to NULL, UpdateCapNEH is expected to write 0 on P2's plant
    // row.
    c().exec(QStringLiteral("UPDATE T_HIST_STEP SET S_CAP_EH = NULL WHERE S_ID = 'P2'"));
    UpdateCapNEH(QStringLiteral("P2"));
    EXPECT_EQ(count("T_STEP", "S_ID = 'P2' AND S_CAP_EH = 0"), 1);
}

TEST_F(PlantMaintenanceTest, APlantWhoseRowStaysKeepsItsFolder)
{
    touch(GetEtatPath() + QStringLiteral("P1/Rapport P1.ods"));
    touch(GetEtatPath() + QStringLiteral("P1/Courriers/Lettre.odt"));
    // Every DELETE on T_STEP now fails, so the plant row cannot be removed.
    refuseOnPlants("DELETE");
    const PlantDeletion deletion = SupprimeStation(QStringLiteral("P1"), false);
    EXPECT_FALSE(deletion.deleted);
    ASSERT_FALSE(deletion.failures.isEmpty());
    // The failure list ends with the refused DELETE FROM T_STEP statement.
    EXPECT_TRUE(deletion.failures.last().startsWith(QStringLiteral("DELETE FROM T_STEP"))) << deletion.failures.last().toStdString();
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1'"), 1);
    // Because the plant row stays, its folder and files stay too.
    EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1/Rapport P1.ods")));
    EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1/Courriers/Lettre.odt")));
}

TEST_F(PlantMaintenanceTest, ALockedPlantIsNeitherDeletedNorRenamed)
{
    touch(GetEtatPath() + QStringLiteral("P1/Rapport P1.ods"));
    // Both lock states are tried; T_GEST_STEP is emptied first so that each round starts without a
    // lock.
    for (const char* state : {"C", "I"}) {
        c().exec(QStringLiteral("DELETE FROM T_GEST_STEP"));
        // Built from the same connection parameters, it locks P1 under the workstation name
        // AUTRE-POSTE.
        testsupport::OtherCopy elsewhere(c().params());
        elsewhere.lock(QStringLiteral("P1"), QStringLiteral("AUTRE-POSTE"), QString::fromLatin1(state));
        // Clearing the prompts makes the warning check see only this round's messages, and the
        // confirmation reply is queued again.
        prompts.clear();
        prompts.replyConfirm(true);
        const PlantDeletion deletion = SupprimeStation(QStringLiteral("P1"), true);
        EXPECT_FALSE(deletion.deleted) << state;
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{"Cette station d'épuration ne peut pas être supprimée : elle est actuellement utilisée par "
                              "le poste AUTRE-POSTE."})
            << state;
        QString error;
        EXPECT_FALSE(changePlantCode(QStringLiteral("P1"), QStringLiteral("P9"), &error)) << state;
        EXPECT_TRUE(error.contains(QStringLiteral("AUTRE-POSTE"))) << error.toStdString();
        EXPECT_EQ(count("T_STEP", "S_ID = 'P1'"), 1) << state;
        EXPECT_EQ(count("T_OBLIG_L", "CODE_STEP = 'P1'"), 2) << state;
        // 13 = four typed rows on each of points 1, 2 and 3, plus point 2's computed row, all
        // still there.
        EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM IN (1, 2, 3)"), 13) << state;
        EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1/Rapport P1.ods"))) << state;
    }
}

TEST_F(PlantMaintenanceTest, ACodeChangeWhoseFolderCannotMoveChangesNothing)
{
    touch(GetEtatPath() + QStringLiteral("P1/Bilan P1 2024.ods"));
    // A plain file named P1B sits where the folder would move, so the code change has to fail and
    // the database keeps the old code.
    touch(GetEtatPath() + QStringLiteral("P1B")); // a file where the folder would go
    QString error;
    EXPECT_FALSE(changePlantCode(QStringLiteral("P1"), QStringLiteral("P1B"), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Le dossier des états"))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral("le code de la station d'épuration n'a pas été changé."))) << error.toStdString();
    // Database and folder keep the old code together.
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1'"), 1);
    EXPECT_EQ(count("T_STEP", "S_ID = 'P1B'"), 0);
    EXPECT_EQ(count("T_OBLIG_L", "CODE_STEP = 'P1'"), 2);
    EXPECT_EQ(count("T_PT_MESURE", "CODE_OUVRAGE = 'P1'"), 2);
    EXPECT_TRUE(QFile::exists(GetEtatPath() + QStringLiteral("P1/Bilan P1 2024.ods")));
    // The blocking file is left as it was.
    EXPECT_TRUE(QFileInfo(GetEtatPath() + QStringLiteral("P1B")).isFile());

    // A plant without a folder has nothing to move: the change goes through.
    EXPECT_TRUE(changePlantCode(QStringLiteral("P2"), QStringLiteral("P2B"), &error));
    EXPECT_EQ(count("T_STEP", "S_ID = 'P2B'"), 1);
}

TEST_F(PlantMaintenanceTest, TheRenewalKeepsItsYearWhenTheCapacityCannotBeWritten)
{
    // Every UPDATE on T_STEP now fails, which blocks writing the capacity onto the plant rows.
    refuseOnPlants("UPDATE");
    EXPECT_TRUE(renewYearIfNeeded(2025, {}));
    EXPECT_EQ(count("T_OBLIG_L", "ANNEE_VALIDITE = 2025"), 3);
    EXPECT_EQ(count("T_HIST_STEP", "ANNEE_VALIDITE = 2025"), 2);
    EXPECT_EQ(count("T_OBLIG_E", "ANNEE_VALIDITE = 2025"), 2);
    // No plant row gets a non-zero capacity, yet the renewal reports true and the 2025 obligation
    // and history rows are in.
    EXPECT_EQ(count("T_STEP", "S_CAP_EH IS NOT NULL AND S_CAP_EH <> 0"), 0); // the capacity alone is skipped
    // The refused update leaves no transaction open on the test connection.
    EXPECT_FALSE(c().inTransaction());
}
