/*
 * Exercises the maintenance tools against a real schema database: the exclusive-use commands
 * (general recalculation, purge, sequence reset), the capping of redhibitory values,
 * working-folder storage, rule-file dating, ini choices, the diagnosis and repair of duplicate
 * measuring points, and the yearly renewal. SetUp gives each test a fresh database, a module
 * connection under the program's application name, reset globals pointing into a temporary
 * executable folder, and scripted prompts that replay queued answers and record what was asked and
 * told. The tools get ToolsHooks whose lambdas only record into a Recorder, so tests assert on
 * recorded calls, prompts and row counts instead of real computations or opened files.
 */
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Value.h"
#include "platform/system/HeldFile.h"
#include "shell/core/Folders.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PointDiagnosis.h"
#include "shell/core/Services.h"
#include "shell/core/Tools.h"
#include "shell/core/YearRenewal.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "toolkit/core/TextFile.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace quendal;

namespace {

// What the tools' hooks were asked to do, in order.
struct Recorder {
    // Names of the hooks invoked, in call order, so a test can compare the whole list and fix the
    // order, e.g. both regulatory rebuilds before CalculGlobal.
    QStringList calls;
    // Each scope handed to calculGlobal, compared field by field with the expected
    // GlobalComputation.
    QList<GlobalComputation> computations;
    // Paths given to openLog, in order, showing which logs were shown and when.
    QStringList opened;
    // The module connection's application_name at each reopenPlantList call; two entries equal to
    // kBothNames mean the list was reopened twice, first under the exclusive name and then under
    // the normal one.
    QStringList namesAtReopen;
};

// Fixture shared by every test: owns the schema database, the module connection the tools work
// through, a temporary folder used as the executable folder, and the scripted prompts made current
// by `scope` for the test's lifetime.
class ToolsTest : public ::testing::Test {
protected:
    // The database must exist before its parameters can be copied for the module, and globals are
    // reset before ExeFolder and _Ini are set, so nothing a test changes in the process-wide
    // globals reaches the next test.
    void SetUp() override
    {
        db = std::make_unique<schematest::SchemaDatabase>();
        db::ConnectionParams p = c().params();
        // The module connects under the program's own name; the exclusive-use tests read it back
        // to see whether the tools switched it to the exclusive name and back.
        p.applicationName = QString::fromLatin1(kApplicationName);
        module.connect(p);
        globals() = Globals{};
        // ExeFolder ends with a slash because defaults are built by appending to it, e.g. root +
        // "Etats/" for an empty state folder.
        globals().ExeFolder = exe.path() + QLatin1Char('/');
        // The ini file is placed in the temporary folder, so saveToolsChoices writes there and the
        // choices test reads the same file back.
        globals()._Ini = exe.filePath(QStringLiteral("Vantorel5.ini"));
    }
    // Closes the module's connection while the database object still exists; members are destroyed
    // after TearDown.
    void TearDown() override { module.Connection.close(); }

    db::Connection& c() { return db->conn(); }
    // Runs a multi-statement fixture script; a failing statement becomes a test failure naming the
    // statement and server message, and the runner continues, so one bad line does not hide
    // failures in the rest.
    void run(const char* sql)
    {
        db::ScriptRunner runner(c());
        runner.setErrorHandler([](const db::ScriptError& e) {
            ADD_FAILURE() << e.statement.toStdString() << " : " << e.message.toStdString();
            return db::ScriptAction::Continue;
        });
        runner.run(QString::fromUtf8(sql));
    }
    // Counts rows of `table` matching `where`, both pasted unquoted into the SQL; the default TRUE
    // counts every row.
    int count(const QString& table, const QString& where = QStringLiteral("TRUE"))
    {
        return c().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Reads application_name on the module's connection, the one whose name the exclusive-use
    // assertions expect the tools to change.
    QString applicationName()
    {
        return module.Connection.scalar(QStringLiteral("SELECT current_setting('application_name')")).toString();
    }
    // Makes every `event` on `table` fail for the rows matching `when`.
    void refuse(const char* event, const char* table, const char* when = "TRUE")
    {
        // CREATE OR REPLACE lets several refuse() calls in one test share the single trigger
        // function.
        c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                                " $$ BEGIN RAISE EXCEPTION 'refusé par le serveur'; END $$"));
        // The trigger is named after the event, so one table can carry one refusal per event, and
        // the later DROP TRIGGER refuse_DELETE can find it; a second call with the same event and
        // table would fail, as CREATE TRIGGER does not replace. Raising in a BEFORE row trigger
        // makes the whole statement fail whenever a matching row is touched.
        c().exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 FOR EACH ROW WHEN (%3) EXECUTE FUNCTION refuse()")
                     .arg(QLatin1String(event), QLatin1String(table), QLatin1String(when)));
    }
    // Hooks that only record: calculGlobal logs its name and argument and reports success, the
    // regulatory hooks log their names, reopenPlantList records the current application name,
    // openLog records the path, and the calculation log path and today are fixed so file names and
    // log headers are predictable.
    ToolsHooks hooks()
    {
        ToolsHooks h;
        h.calculGlobal = [this](const GlobalComputation& g) {
            rec.calls << QStringLiteral("CalculGlobal");
            rec.computations << g;
            // Returning true tells the tool the computation completed; tests of a computation cut
            // short replace this lambda with one returning false.
            return true;
        };
        h.regulatoryPlants = [this] { rec.calls << QStringLiteral("regulatoryPlants"); };
        h.regulatoryNetworks = [this] { rec.calls << QStringLiteral("regulatoryNetworks"); };
        // Reading the name at reopen time, rather than counting calls, shows whether exclusive use
        // was still held when the list was reopened.
        h.reopenPlantList = [this] { rec.namesAtReopen << applicationName(); };
        h.openLog = [this](const QString& path) { rec.opened << path; };
        h.calcLogPath = [this] { return exe.filePath(QStringLiteral("Calcul_20250301.log")); };
        // Fixed to 1 March 2025, a Saturday; isRunLine expects that date in the log headers and
        // diagnosis log names end in 20250301.
        h.today = [] { return QDate(2025, 3, 1); };
        return h;
    }
    // The hooks, recording besides whether `watched` was let go of when each
    // log was shown and when the computation ran, and the last line it held
    // then.
    ToolsHooks probingHooks(const QString& watched, QList<bool>& free, QStringList& lastAtComputation);
    // A second workstation of the program on the database.
    std::unique_ptr<db::Connection> otherWorkstation()
    {
        // Opens a separate connection under the same application name; the exclusive commands are
        // expected to count it as another workstation for as long as the returned pointer is
        // alive.
        db::ConnectionParams p = c().params();
        p.applicationName = QString::fromLatin1(kApplicationName);
        auto other = std::make_unique<db::Connection>(p);
        other->open();
        return other;
    }

    // Recreated in every SetUp; owns the connection c() returns, used for fixtures and checks.
    std::unique_ptr<schematest::SchemaDatabase> db;
    // The connection the tools use; its application_name is what exclusive use changes.
    testsupport::ConnectedModule module;
    // Used as the executable folder: the ini file, the default folders and the calculation log
    // path all lie inside it, and it is removed when the fixture is destroyed.
    QTemporaryDir exe;
    // Replays queued answers (replyConfirm, replyYear, reply) in order and records questions,
    // messages by kind, choice buttons, progress texts and the sequence of events.
    ui::ScriptedPrompts prompts;
    // Declared after prompts so it is built after it and destroyed before it; while it lives, the
    // tools' questions reach `prompts`, which the assertions rely on.
    ui::PromptsScope scope{prompts};
    // Reset with `rec = {}` between phases of a test so each phase's hook calls are checked on
    // their own.
    Recorder rec;
};

// Expected application names at the two reopenings that follow an exclusive command: first while
// exclusive use is still held, then once the normal name is back.
const QStringList kBothNames{QStringLiteral("QUENDALEXCLUSIVE"), QStringLiteral("QUENDAL")};

} // namespace

// ------------------------------------------------------------ exclusive use

TEST_F(ToolsTest, ExclusiveCommandsRefuseWhileAnotherWorkstationIsConnected)
{
    // Gives the purge a result row and a step row, so unchanged counts afterwards prove the
    // refused commands deleted nothing.
    run("INSERT INTO T_RESULT_J (CODE_OUVR, DATE_MESURE, CODE_PARAM) VALUES ('P1', '2024-04-01', '1313');"
        "INSERT INTO T_GEST_STEP (NOM_POSTE, S_ID) VALUES ('POSTE2', 'P1');");
    // Kept alive through the test so all three commands see a second workstation.
    auto other = otherWorkstation();
    EXPECT_FALSE(runGeneralRecalculation(hooks()));
    EXPECT_FALSE(runPurge(hooks()));
    // The sequence reset refuses too, although the sequence test shows it never reopens the plant
    // list.
    EXPECT_FALSE(runSequenceReset());
    // One identical warning per command, three in all, and no question asked: the workstation
    // check comes before any confirmation.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList(3, kExclusiveRefusal));
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_TRUE(rec.namesAtReopen.isEmpty());
    EXPECT_EQ(count("T_RESULT_J"), 1);
    EXPECT_EQ(count("T_GEST_STEP"), 1);
    // The name was either never switched or switched back.
    EXPECT_EQ(applicationName(), QStringLiteral("QUENDAL"));
}

TEST_F(ToolsTest, GeneralRecalculationComputesEverythingUnderExclusiveUseWhenConfirmed)
{
    // Declining still reopens the plant list twice, as the names show, but nothing is computed and
    // nothing is announced.
    prompts.replyConfirm(false);
    EXPECT_TRUE(runGeneralRecalculation(hooks()));
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_EQ(rec.namesAtReopen, kBothNames);
    EXPECT_TRUE(prompts.messages().isEmpty()); // nothing ran, nothing to tell

    // Recalculations owed to plants: done by the general computation, but
    // for one that needs the regulatory points rebuilt first.
    const OwedRecalculation owedResults{QDate(2024, 3, 1), QDate(2024, 3, 31), false, false};
    // Same span as owedResults but with the first flag set; per the comment above, such a mark
    // needs the regulatory points rebuilt and the general computation must leave it.
    const OwedRecalculation owedPoints{QDate(2024, 3, 1), QDate(2024, 3, 31), true, false};
    oweRecalculation(c(), QStringLiteral("P1"), owedResults);
    oweRecalculation(c(), QStringLiteral("P2"), owedPoints);
    // Cleared so only the confirmed run is checked below.
    rec = {};
    QString nameDuring;
    ToolsHooks h = hooks();
    // The replacement records the application name seen during the computation, to show it runs
    // under exclusive use.
    h.calculGlobal = [&](const GlobalComputation& g) {
        nameDuring = applicationName();
        rec.computations << g;
        return true;
    };
    prompts.replyConfirm(true);
    EXPECT_TRUE(runGeneralRecalculation(h));
    // The last question, not the only one: the declined run above asked it too and prompts were
    // not cleared.
    EXPECT_EQ(prompts.questions().last(), QStringLiteral("Cette opération peut être très longue. Voulez-vous continuer ?"));
    ASSERT_EQ(rec.computations.size(), 1);
    // Every plant, the whole span, the log shown, the collection systems too.
    EXPECT_EQ(rec.computations[0], (GlobalComputation{{}, std::nullopt, std::nullopt, true, true}));
    EXPECT_EQ(nameDuring, QStringLiteral("QUENDALEXCLUSIVE"));
    EXPECT_EQ(rec.namesAtReopen, kBothNames);
    // The end is told once the computation is over.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information), QStringList{QString::fromUtf8("Opération terminée.")});
    // The information message is the last prompt event, so nothing is shown after the end is
    // announced.
    EXPECT_EQ(prompts.events().last().kind, ui::ScriptedPrompts::Event::Kind::Message);
    // P1's plain mark was cleared by the run; P2's mark with the points flag is left exactly as
    // written.
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("P1")), std::nullopt);
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("P2")), owedPoints);

    // A failed computation still gives exclusive use back, and the list is
    // reopened; what is owed stays owed.
    oweRecalculation(c(), QStringLiteral("P1"), owedResults);
    rec = {};
    // A throwing computation must propagate out of runGeneralRecalculation rather than be
    // swallowed.
    h.calculGlobal = [](const GlobalComputation&) -> bool { throw db::DbError(QStringLiteral("échec du calcul")); };
    prompts.replyConfirm(true);
    EXPECT_THROW(runGeneralRecalculation(h), db::DbError);
    // The mark survives: nothing is cleared when the computation does not return normally.
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("P1")), owedResults);
    EXPECT_EQ(rec.namesAtReopen, kBothNames);
    // Exclusive use was given back despite the exception.
    EXPECT_EQ(applicationName(), QStringLiteral("QUENDAL"));
}

// The general recalculation clears only the marks it read before computing,
// as it read them: a mark written or widened while it computes may concern
// data it did not read, and stays.
TEST_F(ToolsTest, GeneralRecalculationLeavesTheMarksWrittenWhileItComputes)
{
    const OwedRecalculation march{QDate(2024, 3, 1), QDate(2024, 3, 31), false, false};
    const OwedRecalculation april{QDate(2024, 4, 1), QDate(2024, 4, 30), false, false};
    // Both plants owe March before the run; these are the marks the recalculation reads.
    oweRecalculation(c(), QStringLiteral("P1"), march);
    oweRecalculation(c(), QStringLiteral("P2"), march);
    ToolsHooks h = hooks();
    h.calculGlobal = [&](const GlobalComputation&) {
        // Written during the computation under another workstation name: P2's mark widens to
        // April, and P3 gets a new mark.
        oweRecalculation(c(), QStringLiteral("P2"), april, QStringLiteral("POSTE2"));
        oweRecalculation(c(), QStringLiteral("P3"), april, QStringLiteral("POSTE2"));
        return true;
    };
    prompts.replyConfirm(true);
    EXPECT_TRUE(runGeneralRecalculation(h));
    // P1's mark, read and unchanged, is cleared; P2's widened mark and P3's new one stay.
    EXPECT_EQ(plantsOwedRecalculation(c()), (QStringList{QStringLiteral("P2"), QStringLiteral("P3")}));
    // P2 keeps the union of both spans, 1 March to 30 April, so the widening merged into the mark
    // rather than replacing it.
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("P2")),
              (OwedRecalculation{QDate(2024, 3, 1), QDate(2024, 4, 30), false, false}));
    EXPECT_EQ(owedRecalculation(c(), QStringLiteral("P3")), april);
}

// ---------------------------------------------------------------- purge

namespace {

// One row in each table the purge empties, plus rows it rewrites: communes empty, NULL and set in
// T_STEP, remark codes empty, NULL and set in T_MESURES_STEP, and one T_OBLIG_L row the purge must
// leave alone.
const char* kPurgeFixture = R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('P1', 'Un', ''), ('P2', 'Deux', NULL), ('P3', 'Trois', '33063');
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, CODE_REM) VALUES
  (1, '2024-01-01', '1313', ''), (1, '2024-01-02', '1313', NULL), (1, '2024-01-03', '1313', '2');
INSERT INTO T_CONFORM_A (CODE_OUVR, ANNEE) VALUES ('P1', 2024);
INSERT INTO T_MESURES_RESEAU (CODE_PTM, DATE_MESURE, FINALITE) VALUES (3, '2024-04-01', '1');
INSERT INTO T_GEST_STEP (NOM_POSTE, S_ID) VALUES ('POSTE2', 'P1');
INSERT INTO T_LOG_IMPORTS (DATE_IMPORT, NOM_FICHIER) VALUES ('2024-05-01 10:00', 'a.xml');
INSERT INTO T_RESULT_J (CODE_OUVR, DATE_MESURE, CODE_PARAM) VALUES ('P1', '2024-04-01', '1313');
INSERT INTO T_RESULT_A (CODE_OUVR, ANNEE, CODE_PARAM) VALUES ('P1', 2024, '1313');
INSERT INTO T_PLUVIO_STEP (S_ID, DATE_MESURE) VALUES ('P1', '2024-04-01');
INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('P1', '1313', 2024);
)SQL";

} // namespace

TEST_F(ToolsTest, PurgeAnsweredNoChangesNothing)
{
    run(kPurgeFixture);
    // Declining the first question stops the purge before the second question.
    prompts.replyConfirm(false);
    EXPECT_TRUE(runPurge(hooks()));
    EXPECT_EQ(prompts.questions(), QStringList{purgeQuestion()});
    // The question must name every kind of data that will be lost.
    for (const char* word : {"décisions de l'administration", "journées déclassées", "journal des importations", "verrous"})
        EXPECT_TRUE(purgeQuestion().contains(QString::fromUtf8(word))) << word;
    EXPECT_TRUE(rec.calls.isEmpty());
    EXPECT_TRUE(prompts.messages().isEmpty());
    for (const char* t : {"T_CONFORM_A", "T_MESURES_RESEAU", "T_GEST_STEP", "T_LOG_IMPORTS", "T_RESULT_J", "T_RESULT_A",
                          "T_PLUVIO_STEP"})
        EXPECT_EQ(count(QString::fromLatin1(t)), 1) << t;
    // No remark code or commune was rewritten either.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_REM = '1'"), 0);
    EXPECT_EQ(count("T_STEP", "S_C_INSEE = '00000'"), 0);
    // Even declined, exclusive use was taken and given back.
    EXPECT_EQ(rec.namesAtReopen, kBothNames);
}

TEST_F(ToolsTest, PurgeAnsweredYesEmptiesTheTablesThenRecomputes)
{
    // Runs twice on the same database; the deletes at the end of each pass remove the rows the
    // purge keeps, so the fixture can be inserted again.
    for (const bool physical : {true, false}) {
        SCOPED_TRACE(physical ? "with the regulatory points" : "without the regulatory points");
        run(kPurgeFixture);
        rec = {};
        prompts.clear();
        // First answer confirms the purge, second answers whether to process the physical points.
        prompts.replyConfirm(true).replyConfirm(physical);
        EXPECT_TRUE(runPurge(hooks()));
        EXPECT_EQ(prompts.questions(), (QStringList{purgeQuestion(), QStringLiteral("Traiter les points physiques ?")}));
        // purgedTables() is the tool's own list, so any table added to it is checked here too.
        for (const QString& t : purgedTables())
            EXPECT_EQ(count(t), 0) << t.toStdString();
        // Untouched: the plants' yearly rows.
        EXPECT_EQ(count("T_OBLIG_L"), 1);
        // Missing remark codes become "1", missing communes "00000".
        EXPECT_EQ(count("T_MESURES_STEP", "CODE_REM = '1'"), 2);
        // Empty and NULL remark codes both count as missing: two of the three rows become '1',
        // while the set one keeps '2'.
        EXPECT_EQ(count("T_MESURES_STEP", "CODE_REM = '2'"), 1);
        // The empty and the NULL commune both become '00000'; the set one stays.
        EXPECT_EQ(count("T_STEP", "S_C_INSEE = '00000'"), 2);
        EXPECT_EQ(count("T_STEP", "S_C_INSEE = '33063'"), 1);
        // With physical points, both regulatory rebuilds run before the computation, in this
        // order; without them only the computation runs.
        const QStringList expected = physical ? QStringList{"regulatoryPlants", "regulatoryNetworks", "CalculGlobal"}
                                              : QStringList{"CalculGlobal"};
        EXPECT_EQ(rec.calls, expected);
        ASSERT_EQ(rec.computations.size(), 1);
        // everythingComputation() is the tool's own full-scope value, so this checks the purge
        // asks for exactly that.
        EXPECT_EQ(rec.computations[0], everythingComputation());
        EXPECT_EQ(prompts.messages(ui::MessageKind::Information), QStringList{"Opération terminée."});
        EXPECT_EQ(rec.namesAtReopen, kBothNames);
        // The purge leaves these three tables filled; emptying them lets the next pass insert the
        // fixture without duplicate rows.
        for (const char* t : {"T_STEP", "T_MESURES_STEP", "T_OBLIG_L"})
            c().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    }
}

TEST_F(ToolsTest, PurgeSkipsAFailingStatementAndListsIt)
{
    run(kPurgeFixture);
    // Every DELETE on T_RESULT_J now fails.
    refuse("DELETE", "T_RESULT_J");
    prompts.replyConfirm(true).replyConfirm(false);
    EXPECT_TRUE(runPurge(hooks()));
    // Its row survives the purge.
    EXPECT_EQ(count("T_RESULT_J"), 1);
    // The rest is kept: one transaction where only the failing statement is undone.
    EXPECT_EQ(count("T_RESULT_A"), 0);
    EXPECT_EQ(count("T_GEST_STEP"), 0);
    EXPECT_EQ(count("T_STEP", "S_C_INSEE = '00000'"), 2);
    // Physical points were declined, so only the computation ran.
    EXPECT_EQ(rec.calls, QStringList{"CalculGlobal"});
    const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    // A partial purge ends with a warning, not information: the end message heads it, followed by
    // each failed statement and its server message.
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Opération terminée.")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("DELETE FROM T_RESULT_J : ")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("refusé par le serveur")));
    // Statements that succeeded are not listed.
    EXPECT_FALSE(warnings[0].contains(QStringLiteral("T_RESULT_A")));
}

// A computation cut short (its log could not be written, which it told)
// clears no mark, and neither the purge nor the general recalculation says
// that it ended; the statements that failed are still listed.
TEST_F(ToolsTest, AComputationCutShortClearsNoMarkAndIsNotSaidToHaveEnded)
{
    const OwedRecalculation march{QDate(2024, 3, 1), QDate(2024, 3, 31), false, false};
    struct Case {
        const char* name;
        bool purge;
        bool failingStatement;
    };
    // Three runs, each with a computation returning false: the general recalculation, the purge,
    // and the purge with a refused DELETE.
    const Case cases[] = {
        {"general recalculation", false, false},
        {"purge", true, false},
        {"purge with a failing statement", true, true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        run(kPurgeFixture);
        if (t.failingStatement)
            refuse("DELETE", "T_RESULT_J");
        // A mark P1 owes, which a completed computation would clear.
        oweRecalculation(c(), QStringLiteral("P1"), march);
        ToolsHooks h = hooks();
        // Returning false signals a computation cut short.
        h.calculGlobal = [](const GlobalComputation&) { return false; };
        prompts.clear();
        // Two confirmations queued; the purge uses both, and whatever is left over is cleared with
        // the prompts on the next pass.
        prompts.replyConfirm(true).replyConfirm(true);
        // Still true: the command ran; only the announcement of its end is withheld.
        EXPECT_TRUE(t.purge ? runPurge(h) : runGeneralRecalculation(h));
        EXPECT_EQ(owedRecalculation(c(), QStringLiteral("P1")), march);
        for (const QString& told : prompts.messages())
            EXPECT_FALSE(told.contains(QStringLiteral("Opération terminée."))) << told.toStdString();
        const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
        // The failed-statement list still appears, headed by its own sentence instead of the end
        // message.
        ASSERT_EQ(warnings.size(), t.failingStatement ? 1 : 0);
        if (t.failingStatement) {
            EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Ces instructions ont échoué et n'ont rien changé :\n"
                                                              "DELETE FROM T_RESULT_J : ")))
                << warnings[0].toStdString();
        }
        // Dropped on every pass; IF EXISTS keeps the drop from failing in passes where no trigger
        // was made.
        c().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_DELETE ON T_RESULT_J"));
        // Every table the fixture or the run filled, T_RECALCUL_DU included, is emptied so each
        // pass starts from the same state.
        for (const char* table : {"T_STEP", "T_MESURES_STEP", "T_CONFORM_A", "T_MESURES_RESEAU", "T_GEST_STEP",
                                  "T_LOG_IMPORTS", "T_RESULT_J", "T_RESULT_A", "T_PLUVIO_STEP", "T_OBLIG_L",
                                  "T_RECALCUL_DU"})
            c().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
}

// ------------------------------------------------------------ sequences

TEST_F(ToolsTest, SequenceResetRestartsTheKeysAndReportsAFailure)
{
    // Keys set by hand, so the sequences lag behind the data until reset.
    run("INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE) VALUES (41, 'P1');"
        "INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (7, 'Syndicat');");
    EXPECT_TRUE(runSequenceReset());
    EXPECT_EQ(prompts.messages(), QStringList{"Opération terminée."});
    // Restarted after the largest key: 41 gives 42 and 7 gives 8.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT nextval('t_pt_mesure_code_ptm_seq')")).toInt(), 42);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT nextval('l_intervenant_code_intervenant_seq')")).toInt(), 8);
    // No exclusive use for this one.
    EXPECT_TRUE(rec.namesAtReopen.isEmpty());

    prompts.clear();
    // Dropping one sequence makes its reset fail; CASCADE also drops the column default that used
    // it.
    c().exec(QStringLiteral("DROP SEQUENCE t_commentaire_code_commentaire_seq CASCADE"));
    // A new larger key, to check whether the other sequences are still restarted after the
    // failure.
    c().exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE) VALUES (90, 'P1')"));
    // false, with one warning naming the missing sequence; case is ignored in the check.
    EXPECT_FALSE(runSequenceReset());
    const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("t_commentaire_code_commentaire_seq"), Qt::CaseInsensitive))
        << warnings[0].toStdString();
    // No end message on failure, yet point keys continue after 90 with 91, as the next check
    // shows.
    EXPECT_FALSE(prompts.messages(ui::MessageKind::Information).contains(QStringLiteral("Opération terminée.")));
    // The other sequences are restarted all the same.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT nextval('t_pt_mesure_code_ptm_seq')")).toInt(), 91);
}

// ------------------------------------------------------------ correction

TEST_F(ToolsTest, CorrectionCapsTheRedhibitoryValuesOfOneYear)
{
    struct Case {
        const char* plant;
        const char* param;
        int year;
        std::optional<double> cmax;
        std::optional<double> redhib;
        std::optional<double> expected;
    };
    // Each case is its own plant so its row is found by plant alone. Per the case comments, the
    // cap is twice C_MAX_S for 1313 and 1314 and 2.5 times for 1305, applied only when the
    // redhibitory value exceeds it: A gives 2 × 25 = 50 < 80, so 80 becomes 50; E gives 2.5 × 35 =
    // 87.5 < 100, so 100 becomes 87.5; G's 70 is under 87.5 and stays.
    const Case cases[] = {
        {"A", "1313", 2024, 25, 80, 50},           // above twice the maximum
        {"B", "1313", 2024, 25, 50, 50},           // exactly twice: kept
        {"C", "1314", 2024, 125, 400, 250},        // COD the same
        {"D", "1314", 2024, 125, 240, 240},        // below: kept
        {"E", "1305", 2024, 35, 100, 87.5},        // suspended solids: 2.5 times the maximum
        {"F", "1305", 2024, 35, 87.5, 87.5},       // exactly 2.5 times: kept
        {"G", "1305", 2024, 35, 70, 70},           // twice is below 2.5 times: kept
        {"H", "1313", 2024, std::nullopt, 80, 80}, // no maximum
        {"I", "1313", 2024, 25, std::nullopt, std::nullopt},
        {"J", "1350", 2024, 2, 10, 10},            // another parameter
        {"K", "1313", 2023, 25, 80, 80},           // another year
    };
    // Missing maximum or redhibitory values are bound as null QVariants, so they are stored as
    // NULL.
    for (const Case& k : cases)
        c().exec(QStringLiteral("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, C_REDHIB_S)"
                                " VALUES (:S, :P, :A, :M, :R)"),
                 {{"S", QString::fromLatin1(k.plant)},
                  {"P", QString::fromLatin1(k.param)},
                  {"A", k.year},
                  {"M", k.cmax ? QVariant(*k.cmax) : QVariant()},
                  {"R", k.redhib ? QVariant(*k.redhib) : QVariant()}});

    // The year prompt answered with no year: nothing changes and nothing is said.
    prompts.replyYear(std::nullopt);
    runRedhibitoryCorrection(2025);
    EXPECT_TRUE(prompts.messages().isEmpty());
    // A, H and K still hold 80.
    EXPECT_EQ(count("T_OBLIG_L", "C_REDHIB_S = 80"), 3);

    // Year 2024 chosen: only that year's rows are capped, so K, dated 2023, keeps 80.
    prompts.replyYear(2024);
    runRedhibitoryCorrection(2025);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information), QStringList{"Mise à jour réussie."});
    for (const Case& k : cases) {
        const QVariant v = c().scalar(QStringLiteral("SELECT C_REDHIB_S FROM T_OBLIG_L WHERE CODE_STEP = :S"),
                                      {{"S", QString::fromLatin1(k.plant)}});
        // Cases without a redhibitory value must stay NULL.
        if (k.expected)
            EXPECT_DOUBLE_EQ(v.toDouble(), *k.expected) << k.plant;
        else
            EXPECT_TRUE(v.isNull()) << k.plant;
    }
}

TEST_F(ToolsTest, CorrectionChangesNothingWhenOneUpdateFails)
{
    run("INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S, C_REDHIB_S) VALUES"
        " ('A', '1313', 2024, 25, 80), ('E', '1305', 2024, 35, 100);");
    // Only the 1305 row's update fails; the 1313 row's update would succeed alone.
    refuse("UPDATE", "T_OBLIG_L", "NEW.CODE_PARAM = '1305'");
    // Called directly, without prompts, the correction reports the failure as false.
    EXPECT_FALSE(correctRedhibitoryValues(2024));
    // The first update is undone with the second.
    EXPECT_EQ(count("T_OBLIG_L", "C_REDHIB_S = 80"), 1);
    // E keeps 100 as well.
    EXPECT_EQ(count("T_OBLIG_L", "C_REDHIB_S = 100"), 1);
    // Through the prompting command the same failure becomes a warning.
    prompts.replyYear(2024);
    runRedhibitoryCorrection(2025);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning), QStringList{"Echec de la mise à jour."});
    // The connection is usable afterwards.
    EXPECT_EQ(module.Connection.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

// ------------------------------------------------------------ folders

TEST_F(ToolsTest, FoldersAreRewrittenTogetherAndOtherRowsStay)
{
    // EXPORT exists and must be rewritten; AUTRE is not one of the folders and must survive.
    run("INSERT INTO C_CHEMIN (ID, CHEMIN) VALUES ('EXPORT', '/ancien/'), ('AUTRE', '/garde/');");
    const QString root = exe.path() + QLatin1Char('/');
    // The five fields map to EXPORT, MODELE, XSD, EDILABO and ETAT in this order, as the reads
    // below show; the last is left empty.
    WorkingFolders f{root + "x/", root + "m/", root + "s/", root + "l/", QString()};
    // No message means the folders were saved.
    EXPECT_EQ(saveWorkingFolders(f), std::nullopt);
    const auto stored = [&](const char* id) {
        return c().scalar(QStringLiteral("SELECT CHEMIN FROM C_CHEMIN WHERE ID = :ID"), {{"ID", QString::fromLatin1(id)}})
            .toString();
    };
    EXPECT_EQ(stored("EXPORT"), root + "x/");
    EXPECT_EQ(stored("MODELE"), root + "m/");
    EXPECT_EQ(stored("XSD"), root + "s/");
    EXPECT_EQ(stored("EDILABO"), root + "l/");
    // An empty folder takes the default beside the executable.
    EXPECT_EQ(stored("ETAT"), root + "Etats/");
    // AUTRE is untouched.
    EXPECT_EQ(stored("AUTRE"), QStringLiteral("/garde/"));
    // Six rows: the five folders plus AUTRE, so EXPORT was replaced, not duplicated.
    EXPECT_EQ(count("C_CHEMIN"), 6);
    // The getters read them back once the folders exist.
    QDir().mkpath(root + "x/");
    // Reads back the stored EXPORT path now that the folder exists.
    EXPECT_EQ(GetExportPath(), root + "x/");

    // A path too long for the table is refused before anything is written.
    const QString longPath = QLatin1Char('/') + QString(255, QLatin1Char('a')) + QLatin1Char('/');
    // The path is 257 characters: a slash, 255 letters and a slash.
    f.templates = longPath;
    // The message quotes the refused path.
    EXPECT_EQ(saveWorkingFolders(f), QStringLiteral("Le chemin %1 dépasse 255 caractères.").arg(longPath));
    // MODELE keeps its old value and no row was added.
    EXPECT_EQ(stored("MODELE"), root + "m/");
    EXPECT_EQ(count("C_CHEMIN"), 6);
    // 255 characters fit.
    f.templates = QLatin1Char('/') + QString(253, QLatin1Char('b')) + QLatin1Char('/');
    // 1 + 253 + 1 = 255 characters, exactly the limit, is accepted.
    EXPECT_EQ(saveWorkingFolders(f), std::nullopt);
    EXPECT_EQ(stored("MODELE"), f.templates);

    // A trailing slash is added only when missing; the root stays a single slash.
    EXPECT_EQ(chosenFolderPath(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(chosenFolderPath(QStringLiteral("/srv/etats")), QStringLiteral("/srv/etats/"));
    EXPECT_EQ(chosenFolderPath(QStringLiteral("/srv/etats/")), QStringLiteral("/srv/etats/"));
}

TEST_F(ToolsTest, FoldersFailingInsertLeavesTheFormerRows)
{
    run("INSERT INTO C_CHEMIN (ID, CHEMIN) VALUES ('EXPORT', '/ancien/'), ('XSD', '/xsd/');");
    // The fourth folder's insert fails.
    refuse("INSERT", "C_CHEMIN", "NEW.ID = 'EDILABO'");
    const QString root = exe.path() + QLatin1Char('/');
    // The failure propagates as DbError.
    EXPECT_THROW(saveWorkingFolders({root + "x/", root + "m/", root + "s/", root + "l/", root + "e/"}), db::DbError);
    // Only the two former rows remain, EXPORT with its old path: the rewrite is all or nothing.
    EXPECT_EQ(count("C_CHEMIN"), 2);
    EXPECT_EQ(count("C_CHEMIN", "CHEMIN = '/ancien/'"), 1);
}

// ---------------------------------------------------------- rule file

TEST_F(ToolsTest, RuleFileDateIsReadFromTheSecondChildOfTheStylesheet)
{
    // Writes `text` under `name` in the temporary folder and returns its path; the QFile closes
    // when the lambda returns.
    const auto file = [&](const char* name, const char* text) {
        const QString path = exe.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };
    const char* head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<QDate> date;
    };
    // Binds the axsl prefix to the XSL namespace; the 'another root' case uses the same local name
    // under another namespace and gets no date, so the namespace matters, not the prefix.
    const QByteArray ns = "xmlns:axsl=\"http://www.w3.org/1999/XSL/Transform\"";
    // Dated: a comment or a childless element as the stylesheet's second child, whitespace between
    // nodes not counting, as the 'comment' case shows. No date: a single child, an impossible day
    // (30 February), text that is no date, an element with child elements, another namespace, a
    // date that comes from an entity, plain text, and a truncated document.
    const Case cases[] = {
        {"comment", QByteArray(head) + "<axsl:stylesheet " + ns + ">\n  <!--Règles-->\n  <!--2024-03-15 10:00-->\n"
                                        "  <axsl:template/>\n</axsl:stylesheet>\n",
         QDate(2024, 3, 15)},
        {"element", QByteArray(head) + "<axsl:stylesheet " + ns + "><axsl:output/><axsl:param>2023-12-01</axsl:param>"
                                        "</axsl:stylesheet>",
         QDate(2023, 12, 1)},
        {"no node", QByteArray(head) + "<axsl:stylesheet " + ns + ">\n  <!--2024-03-15-->\n</axsl:stylesheet>\n",
         std::nullopt},
        {"bad date", QByteArray(head) + "<axsl:stylesheet " + ns + "><a/><!--2024-02-30--></axsl:stylesheet>",
         std::nullopt},
        {"not a date", QByteArray(head) + "<axsl:stylesheet " + ns + "><a/><!--version 3--></axsl:stylesheet>",
         std::nullopt},
        {"element with children", QByteArray(head) + "<axsl:stylesheet " + ns + "><a/><b>2024-03-15<c/></b>"
                                                      "</axsl:stylesheet>",
         std::nullopt},
        {"another root", QByteArray(head) + "<xsl:stylesheet xmlns:xsl=\"urn:x\"><a/><!--2024-03-15--></xsl:stylesheet>",
         std::nullopt},
        {"entity", QByteArray(head) + "<!DOCTYPE axsl:stylesheet [<!ENTITY d \"2024-03-15\">]>\n<axsl:stylesheet " + ns
                       + "><a/><b>&d;</b></axsl:stylesheet>",
         std::nullopt},
        {"not xml", "2024-03-15", std::nullopt},
        {"cut short", QByteArray(head) + "<axsl:stylesheet " + ns + "><a/>", std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ruleFileDate(file(k.name, k.text.constData())), k.date) << k.name;
    // A missing file gives no date rather than an error.
    EXPECT_EQ(ruleFileDate(exe.filePath(QStringLiteral("absent.xsl"))), std::nullopt);

    // The caption of the local check source.
    QDir(exe.path()).mkdir(QStringLiteral("xsd"));
    // The folder exists but holds no rule file yet.
    const QString folder = exe.filePath(QStringLiteral("xsd"));
    // No rule file: the caption has no date.
    EXPECT_EQ(localCheckCaption(folder), QStringLiteral("Local"));
    // The 'comment' case's file, dated 15 March 2024, becomes the folder's rule file.
    QFile::copy(exe.filePath(QStringLiteral("comment")), folder + QLatin1Char('/') + kRuleFileName);
    EXPECT_EQ(localCheckCaption(folder), QStringLiteral("Local (15/03/2024)"));
    // A trailing slash on the folder gives the same caption.
    EXPECT_EQ(localCheckCaption(folder + QLatin1Char('/')), QStringLiteral("Local (15/03/2024)"));
}

TEST_F(ToolsTest, ChoicesGoToTheInstanceSectionInUse)
{
    // A key written beforehand, to show saving the choices leaves other keys of the section alone.
    IniFile(globals()._Ini).writeString(QStringLiteral("PATH"), QStringLiteral("DATABASE"), QStringLiteral("base"));
    // With Index as reset by SetUp the section is PATH; the arguments map to OFFICE, SANDRE and
    // TESTEXP: false gives MS, true gives S, false gives N.
    saveToolsChoices(false, true, false);
    IniFile ini(globals()._Ini);
    EXPECT_EQ(ini.readString("PATH", "OFFICE"), QStringLiteral("MS"));
    EXPECT_EQ(ini.readString("PATH", "SANDRE"), QStringLiteral("S"));
    EXPECT_EQ(ini.readString("PATH", "TESTEXP"), QStringLiteral("N"));
    EXPECT_EQ(ini.readString("PATH", "DATABASE"), QStringLiteral("base"));
    EXPECT_FALSE(globals().DoOpenOffice);
    EXPECT_EQ(globals().Suite, QStringLiteral("MS"));

    // Index 2 selects section PATH2, while PATH keeps its earlier values.
    globals().Index = 2;
    saveToolsChoices(true, false, true);
    IniFile again(globals()._Ini);
    // true gives OPEN, false gives L, true gives O.
    EXPECT_EQ(again.readString("PATH2", "OFFICE"), QStringLiteral("OPEN"));
    EXPECT_EQ(again.readString("PATH2", "SANDRE"), QStringLiteral("L"));
    EXPECT_EQ(again.readString("PATH2", "TESTEXP"), QStringLiteral("O"));
    EXPECT_EQ(again.readString("PATH", "OFFICE"), QStringLiteral("MS"));
    // The globals are updated along with the ini file.
    EXPECT_TRUE(globals().DoOpenOffice);
    EXPECT_FALSE(globals().DoSandre);
    EXPECT_TRUE(globals().DoTestExp);
    EXPECT_EQ(globals().Suite, QStringLiteral("OPEN"));
}

// ------------------------------------------------- duplicate points

namespace {

// Plant P1: three points at the unique outlet A4, two at the inflow A3
// (category "P") and two at the bypass A5 (not unique); plants P2 and P3: one
// point each at A4; collection-system points of P2 at the unique R1.
const char* kPointsFixture = R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('P1', 'Station Un'), ('P2', 'Station Deux'), ('P3', 'Station Trois');
INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, UNICITE, CATEGORIE) VALUES
  ('A4', 'Sortie', 'O', 'L'), ('A3', 'Entrée', 'O', 'P'), ('A5', 'By-pass', 'N', 'L'), ('R1', 'Déversoir', 'O', 'R');
INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, PMO_LIBELLE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE) VALUES
  (11, 'S1', 'Sortie 1', 'P1', 'STEP', '3', 'A4'), (12, 'S2', 'Sortie 2', 'P1', 'STEP', '3', 'A4'),
  (13, 'S3', 'Sortie 3', 'P1', 'STEP', '3', 'A4'), (14, 'E1', 'Entrée 1', 'P1', 'STEP', '3', 'A3'),
  (15, 'E2', 'Entrée 2', 'P1', 'STEP', '3', 'A3'), (16, 'B1', 'By-pass 1', 'P1', 'STEP', '3', 'A5'),
  (17, 'B2', 'By-pass 2', 'P1', 'STEP', '3', 'A5'), (21, 'S1', 'Sortie', 'P2', 'STEP', '3', 'A4'),
  (22, 'S1', 'Sortie', 'P3', 'STEP', '3', 'A4'), (31, 'D1', 'DO 1', 'P2', 'COLL', '2', 'R1'),
  (32, 'D2', 'DO 2', 'P2', 'COLL', '2', 'R1');
)SQL";

// Measurements and events of points 11 (kept) and 12 (merged into it).
const char* kMergeFixture = R"SQL(
INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR) VALUES
  (11, '2024-03-01', '1', '1313', '23', 7),
  (12, '2024-03-01', '1', '1313', '23', 5), (12, '2024-03-01', '1', '1313', '3', 4),
  (12, '2024-03-02', '1', '1314', '23', 30), (12, '2024-03-01', '2', '1313', '23', 6);
INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV, FINALITE, COM_EV) VALUES
  (11, '2024-03-01', '1', '1', 'gardé'),
  (12, '2024-03-01', '1', '1', 'doublon'), (12, '2024-03-01', '2', '1', 'autre type'),
  (12, '2024-04-10', '1', '1', 'jour sans mesure');
)SQL";

QStringList logLines(const QString& path)
{
    // readTextFile detects the encoding, so lines read back whatever the file was written in.
    return readTextFile(path).lines;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // Raw bytes, empty when the file cannot be opened, so comparisons see exact line endings and
    // prefixes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header or end line of a run's block in the diagnosis log of 1 March
// 2025, whatever its time.
bool isRunLine(const QString& line, const char* lead)
{
    // Matches e.g. "Vérification des points de mesure : samedi 1 mars 2025 à 14:05:09"; the lead
    // is escaped so its characters match literally and any time is accepted.
    const QRegularExpression expected(QStringLiteral("^%1 : samedi 1 mars 2025 à \\d\\d:\\d\\d:\\d\\d$")
                                          .arg(QRegularExpression::escape(QString::fromUtf8(lead))));
    return expected.match(line).hasMatch();
}

// True when another run could take the file now.
bool heldByNobody(const QString& path)
{
    system::HeldFile probe;
    // A fresh HeldFile's claim succeeds only while no other holder has the file.
    return probe.claim(path) == system::HeldFile::Claim::Held;
}

// The lines a run wrote after `before` (an empty line between when it is
// not empty); nothing when the file does not begin with them.
QStringList blockAfter(const QByteArray& file, const QByteArray& before)
{
    // With a non-empty `before` the block must follow it and one more CRLF, e.g. before "abc\r\n"
    // needs the file to start with "abc\r\n\r\n"; an empty `before` means the whole file is the
    // block.
    const QByteArray lead = before.isEmpty() ? before : before + "\r\n";
    // A file that does not start with the lead gives an empty list, which then fails the size
    // checks.
    return file.startsWith(lead) ? splitLines(QString::fromUtf8(file.mid(lead.size()))) : QStringList();
}

// The two pairs of P1's outlet A4: S1 with S2 and S2 with S3; S1 with S3 is not listed, so
// consecutive points pair, not every combination.
const QStringList kDiagnosisPairs{
    "Sur l'ouvrage Station Un (P1), la localisation Sortie (A4) existe en double, sur les points : "
    "Sortie 1 (S1) et Sortie 2 (S2).",
    "Sur l'ouvrage Station Un (P1), la localisation Sortie (A4) existe en double, sur les points : "
    "Sortie 2 (S2) et Sortie 3 (S3)."};

// A listing run's block over kPointsFixture.
void expectListingBlock(const QStringList& lines)
{
    // Header, the two pair lines, end line: four in all.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(isRunLine(lines.first(), "Vérification des points de mesure")) << lines.first().toStdString();
    EXPECT_EQ(lines.mid(1, 2), kDiagnosisPairs);
    EXPECT_TRUE(isRunLine(lines.last(), "Fin de la vérification")) << lines.last().toStdString();
}

} // namespace

// Wraps hooks(): each openLog and calculGlobal call also appends whether `watched` could be
// claimed at that moment, and the computation records the file's last line, showing whether the
// run's block was finished before computing.
ToolsHooks ToolsTest::probingHooks(const QString& watched, QList<bool>& free, QStringList& lastAtComputation)
{
    ToolsHooks h = hooks();
    h.openLog = [this, watched, &free](const QString& path) {
        rec.opened << path;
        free << heldByNobody(watched);
    };
    h.calculGlobal = [this, watched, &free, &lastAtComputation](const GlobalComputation& g) {
        rec.computations << g;
        free << heldByNobody(watched);
        const QStringList lines = logLines(watched);
        // value() gives an empty string when the file has no lines instead of reading out of
        // range.
        lastAtComputation << lines.value(lines.size() - 1);
        return true;
    };
    return h;
}

TEST_F(ToolsTest, PairsAreFoundPerPlantAtUniqueLocationsOnly)
{
    run(kPointsFixture);
    // Only A4's three points pair up; A3 and R1, though unique, give no pair in this fixture, A5
    // is not unique, and P2 and P3 each have one A4 point.
    const std::vector<Error_Pt> pairs = findDuplicatePoints();
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(std::make_pair(pairs[0].Code_Ptm_1, pairs[0].Code_Ptm_2), std::make_pair(11, 12));
    EXPECT_EQ(std::make_pair(pairs[1].Code_Ptm_1, pairs[1].Code_Ptm_2), std::make_pair(12, 13));
    EXPECT_EQ(pairs[1].Code_Pmo_1, QStringLiteral("S2"));
    EXPECT_EQ(pairs[1].Nom_Pmo_2, QStringLiteral("Sortie 3"));
    EXPECT_EQ(pairs[0].Code_Ouvrage, QStringLiteral("P1"));
    EXPECT_EQ(pairs[0].Nom_Ouvrage, QStringLiteral("Station Un"));
    EXPECT_EQ(pairs[0].Code_Localisation, QStringLiteral("A4"));
    EXPECT_EQ(pairs[0].Nom_Localisation, QStringLiteral("Sortie"));
    // Progress starts with this title and names each point by plant and code.
    EXPECT_EQ(prompts.events().first().text, QStringLiteral("Vérification points"));
    EXPECT_TRUE(prompts.progressTexts().contains(QStringLiteral("Station Un (S3)")));

    // A second kind of the same plant in T_STEP pairs no point with itself.
    c().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_TYPE, S_NOM) VALUES ('P2', 'AUTRE', 'Station Deux')"));
    // A second T_STEP row for P2 with another S_TYPE; a join on S_ID alone could pair P2's single
    // point with itself, yet the count stays 2.
    EXPECT_EQ(findDuplicatePoints().size(), 2u);
}

TEST_F(ToolsTest, DiagnosisWritesThePairsAndShowsTheLog)
{
    run(kPointsFixture);
    // true asks for the listing only; it returns false because pairs exist.
    EXPECT_FALSE(CheckPointMesureUnique(true, hooks()));
    // Named after the fixed today, in the journal folder.
    const QString log = GetJournauxPath() + QStringLiteral("Diagnostic_Points_20250301.log");
    EXPECT_EQ(diagnosisLogPath(QDate(2025, 3, 1)), log);
    EXPECT_EQ(rec.opened, QStringList{log});
    expectListingBlock(logLines(log));
    EXPECT_EQ(readTextFile(log).encoding, TextEncoding::Utf8);
    // Written as UTF-8 with CRLF line ends.
    EXPECT_TRUE(isCrLfUtf8(fileBytes(log)));
    EXPECT_TRUE(rec.calls.isEmpty());
    // Listing alone merges nothing: all 11 points remain.
    EXPECT_EQ(count("T_PT_MESURE"), 11);

    // Without pairs: nothing written, nothing shown.
    QFile::remove(log);
    rec = {};
    // With A4 no longer unique no pair remains; listing and repair then both return true, write no
    // log, show nothing and ask nothing.
    c().exec(QStringLiteral("UPDATE L_TYPE_LOCPT SET UNICITE = 'N' WHERE CODE = 'A4'"));
    EXPECT_TRUE(CheckPointMesureUnique(true, hooks()));
    EXPECT_TRUE(CheckPointMesureUnique(false, hooks()));
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_TRUE(rec.opened.isEmpty());
    EXPECT_TRUE(prompts.questions().isEmpty());
}

TEST_F(ToolsTest, MergeWithoutCollisionMovesEverything)
{
    run(kPointsFixture);
    // Days, parameters and events that do not collide with point 11's, so everything moves; point
    // 12 has two J_PMO_PARAM rows, one matching 11's.
    run("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR) VALUES"
        " (11, '2024-03-01', '1313', 7), (12, '2024-03-02', '1313', 5), (12, '2024-03-03', '1313', 6);"
        "INSERT INTO T_EVT_PTM (CODE_PTM, DATE_EV, TYPE_EV) VALUES (12, '2024-05-01', '1');"
        "INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (11, '1313'), (12, '1313'), (12, '1314');");
    // Without collisions the only message is the key move.
    EXPECT_EQ(UpdatePt(11, 12, QStringLiteral("S1"), QStringLiteral("S2")),
              QStringList{"Mise à jour du code interne 12 vers le code interne 11."});
    // 11's own measurement plus the two moved: 3.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 11"), 3);
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 12"), 0);
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM = 11"), 1);
    EXPECT_EQ(count("T_PT_MESURE", "CODE_PTM = 12"), 0);
    EXPECT_EQ(count("T_PT_MESURE", "CODE_PTM = 11"), 1);
    // The merged point leaves no parameter behind; the kept point keeps its own.
    EXPECT_EQ(count("J_PMO_PARAM", "CODE_PTM = 12"), 0);
    // 11 keeps its single 1313 row; 12's 1314 is not carried over.
    EXPECT_EQ(count("J_PMO_PARAM", "CODE_PTM = 11"), 1);
}

TEST_F(ToolsTest, MergeWithCollisionsKeepsTheKeptPointsValuesAndEveryOtherEvent)
{
    run(kPointsFixture);
    run(kMergeFixture);
    // From kMergeFixture: 12's fraction-23 1313 value of 1 March collides with 11's and is
    // deleted; the fraction-3 row of that day, the 2 March row and the finality 2 row move; of the
    // events only the one sharing day, type and finality with 11's is deleted.
    EXPECT_EQ(UpdatePt(11, 12, QStringLiteral("S1"), QStringLiteral("S2")),
              (QStringList{
                  "Suppression du point S2 pour la journée du 01/03/2024, pour la finalité 1, pour le paramètre 1313.",
                  "Correction du point S2 vers le point S1 pour la journée du 01/03/2024, pour la finalité 1, pour le paramètre 1313.",
                  "Correction du point S2 vers le point S1 pour la journée du 01/03/2024, pour la finalité 2, pour le paramètre 1313.",
                  "Correction du point S2 vers le point S1 pour la journée du 02/03/2024, pour la finalité 1, pour le paramètre 1314.",
                  "Suppression de l'événement 1 du point S2 pour la journée du 01/03/2024, pour la finalité 1 : le point S1 a déjà le même.",
              }));
    // The kept point's value where both had one; the rest moved, fraction by fraction.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE CODE_PTM = 11 AND DATE_MESURE = '2024-03-01'"
                                        " AND FINALITE = '1' AND CODE_PARAM = '1313' AND F_ANALYSEE = '23'"))
                  .toDouble(),
              7);
    // 11's own row plus the three moved: 4.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 11"), 4);
    // The moved fraction 3 row kept its value.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 11 AND F_ANALYSEE = '3' AND VALEUR = 4"), 1);
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 12"), 0);
    // Events: the kept point's own, the other type of the same day, and the
    // event of a day without measurements.
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM = 11"), 3);
    // The kept point's own event survives the collision.
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM = 11 AND COM_EV = 'gardé'"), 1);
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM = 11 AND COM_EV = 'jour sans mesure'"), 1);
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM = 12"), 0);
    EXPECT_EQ(count("T_PT_MESURE", "CODE_PTM = 12"), 0);
}

TEST_F(ToolsTest, RepairAsksEachPairMergesAndRecomputesThePlants)
{
    run(kPointsFixture);
    run(kMergeFixture);
    // First pair (S1, S2): S2 is right, S1 goes into it. The second pair
    // (S2, S3) then names S2; S3 is right.
    prompts.reply(ui::Answer::Cancel).reply(ui::Answer::Cancel);
    // Cancel picks the second button each time and Ok the first: S2 is kept over S1, then S3 over
    // S2. Repair mode returns false as pairs were found.
    EXPECT_FALSE(CheckPointMesureUnique(false, hooks()));

    const QStringList chosen = prompts.questions();
    const QList<QStringList> buttons = prompts.choiceButtons();
    ASSERT_EQ(chosen.size(), 2);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(chosen[0], QStringLiteral("Sur l'ouvrage Station Un (P1),\n la localisation Sortie (A4) existe en double,\n"
                                        "sur les points : Sortie 1 (S1) et Sortie 2 (S2),\n quel est le point correct ?"));
    EXPECT_EQ(buttons[0], (QStringList{"S1", "S2", ""}));
    // The second question is built after the first merge and still names S2, which survived it.
    EXPECT_EQ(buttons[1], (QStringList{"S2", "S3", ""}));

    // Points 11 and 12 are gone; point 13 holds everything.
    EXPECT_EQ(count("T_PT_MESURE", "CODE_PTM IN (11, 12)"), 0);
    EXPECT_EQ(count("T_PT_MESURE", "CODE_PTM = 13"), 1);
    // S1's value and event under keys S2 also had were dropped for S2's;
    // then everything went to S3.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 13"), 4);
    // VALEUR 5 is S2's value, kept over S1's 7 in the first merge and then moved to S3.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 13 AND F_ANALYSEE = '23' AND FINALITE = '1' AND VALEUR = 5"), 1);
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM = 13"), 3);
    // S1's event collided with S2's same day, type and finality and was dropped.
    EXPECT_EQ(count("T_EVT_PTM", "COM_EV = 'gardé'"), 0);

    const QString log = diagnosisLogPath(QDate(2025, 3, 1));
    const QStringList lines = logLines(log);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(isRunLine(lines.first(), "Correction des points de mesure")) << lines.first().toStdString();
    // Each merge is logged as a heading naming the replaced point, then the kept one, followed by
    // that merge's messages.
    EXPECT_EQ(lines[1], QStringLiteral("Ouvrage Station Un (P1) - Remplacement de Sortie 1 (S1) par Sortie 2 (S2) :"));
    EXPECT_TRUE(isRunLine(lines.last(), "Fin de la correction")) << lines.last().toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Ouvrage Station Un (P1) - Remplacement de Sortie 2 (S2) par Sortie 3 (S3) :")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Mise à jour du code interne 12 vers le code interne 13.")));
    // The plants concerned, their whole span, not verbose; then both logs shown.
    ASSERT_EQ(rec.computations.size(), 1);
    // Compared with the general recalculation's {{}, nullopt, nullopt, true, true}, only the plant
    // list and the fourth field differ.
    EXPECT_EQ(rec.computations[0], (GlobalComputation{{"P1"}, std::nullopt, std::nullopt, false, true}));
    // The diagnosis log is shown first, then the calculation log from calcLogPath.
    EXPECT_EQ(rec.opened, (QStringList{log, exe.filePath(QStringLiteral("Calcul_20250301.log"))}));
}

TEST_F(ToolsTest, RepairOfAPairThatFailsChangesNothingOfItAndGoesOn)
{
    run(kPointsFixture);
    run(kMergeFixture);
    // Deleting point 12 fails, so merging S2 into any point fails.
    refuse("DELETE", "T_PT_MESURE", "OLD.CODE_PTM = 12");
    // Keep S1 (S2 cannot go); then keep S3 over S2.
    prompts.reply(ui::Answer::Ok).reply(ui::Answer::Cancel);
    EXPECT_FALSE(CheckPointMesureUnique(false, hooks()));
    // Point 12 keeps its four measurements and three events: the failed merge was undone whole.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 12"), 4);
    EXPECT_EQ(count("T_EVT_PTM", "CODE_PTM = 12"), 3);
    // Point 11 keeps only its own row.
    EXPECT_EQ(count("T_MESURES_STEP", "CODE_PTM = 11"), 1);
    const QStringList lines = logLines(diagnosisLogPath(QDate(2025, 3, 1)));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Ouvrage Station Un (P1) - Remplacement de Sortie 2 (S2) par Sortie 1 (S1) :"));
    // The failure is logged under the merge's heading with the server's message.
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Echec mise à jour (")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("refusé par le serveur")));
    // The second pair still names S2, which stayed.
    EXPECT_EQ(prompts.questions().size(), 2);
    EXPECT_TRUE(prompts.questions()[1].contains(QStringLiteral("Sortie 2 (S2) et Sortie 3 (S3)")));
    // The plant is still recomputed once despite the failed merge.
    EXPECT_EQ(rec.computations.size(), 1);
}

TEST_F(ToolsTest, RunsOfTheSameDayAddTheirBlocksAfterWhatTheLogHolds)
{
    run(kPointsFixture);
    const QString log = diagnosisLogPath(QDate(2025, 3, 1));
    QList<bool> free;
    QStringList lastAtComputation;
    // Probes the day's log itself.
    const ToolsHooks h = probingHooks(log, free, lastAtComputation);

    // Two listings on the same day go into one file.
    ASSERT_FALSE(CheckPointMesureUnique(true, h));
    const QByteArray first = fileBytes(log);
    ASSERT_FALSE(CheckPointMesureUnique(true, h));
    const QByteArray second = fileBytes(log);
    // The second file holds the first, then an empty line and a new listing block.
    expectListingBlock(blockAfter(second, first));

    // S1 kept twice: S2 goes into it, then S3.
    prompts.reply(ui::Answer::Ok).reply(ui::Answer::Ok);
    // Ok twice keeps S1 for both pairs.
    ASSERT_FALSE(CheckPointMesureUnique(false, h));
    const QByteArray third = fileBytes(log);
    EXPECT_TRUE(isCrLfUtf8(third));
    const QStringList repair = blockAfter(third, second);
    // Header, two headings each followed by one message, end line: six.
    ASSERT_EQ(repair.size(), 6) << third.toStdString();
    EXPECT_TRUE(isRunLine(repair[0], "Correction des points de mesure")) << repair[0].toStdString();
    EXPECT_EQ(repair.mid(1, 4), (QStringList{"Ouvrage Station Un (P1) - Remplacement de Sortie 2 (S2) par Sortie 1 (S1) :",
                                             "Mise à jour du code interne 12 vers le code interne 11.",
                                             "Ouvrage Station Un (P1) - Remplacement de Sortie 3 (S3) par Sortie 1 (S1) :",
                                             "Mise à jour du code interne 13 vers le code interne 11."}));
    EXPECT_TRUE(isRunLine(repair[5], "Fin de la correction")) << repair[5].toStdString();

    // Let go of, whole, before each log is shown and before the computation.
    EXPECT_EQ(rec.opened, (QStringList{log, log, log, exe.filePath(QStringLiteral("Calcul_20250301.log"))}));
    // The end line was already the file's last when the computation ran, so the repair block was
    // written whole before computing.
    EXPECT_EQ(lastAtComputation, QStringList{repair[5]});
    // Four openLog calls and one computation, each finding the day's log free to claim.
    EXPECT_EQ(free, QList<bool>(5, true));
}

TEST_F(ToolsTest, ARunWhileTheDaysLogIsHeldWritesAFileApartAndShowsIt)
{
    run(kPointsFixture);
    const QString log = diagnosisLogPath(QDate(2025, 3, 1));
    // The file apart takes the suffix _2 before the extension.
    const QString apart = GetJournauxPath() + QStringLiteral("Diagnostic_Points_20250301_2.log");
    const QByteArray othersBlock = "Vérification des points de mesure : écrite par un autre poste\r\n";
    // Held by another holder for the whole test, as another workstation would hold it.
    system::HeldFile other;
    ASSERT_EQ(other.claim(log), system::HeldFile::Claim::Held);
    // The other holder's block is written so the test can show the run never touched the day's
    // log.
    ASSERT_TRUE(other.startBlock(othersBlock));
    QList<bool> free;
    QStringList lastAtComputation;
    // Probes the file apart, the one the runs write.
    const ToolsHooks h = probingHooks(apart, free, lastAtComputation);

    ASSERT_FALSE(CheckPointMesureUnique(true, h));
    // Only the file apart is shown.
    EXPECT_EQ(rec.opened, QStringList{apart});
    const QByteArray listing = fileBytes(apart);
    // An empty `before`: the whole file is the listing block.
    expectListingBlock(blockAfter(listing, {}));
    EXPECT_EQ(fileBytes(log), othersBlock);

    // The file apart, let go of by the run before, takes the next run's
    // block after its own.
    prompts.reply(ui::Answer::Ok).reply(ui::Answer::Ok);
    // Ok twice keeps S1 for both pairs.
    ASSERT_FALSE(CheckPointMesureUnique(false, h));
    const QStringList repair = blockAfter(fileBytes(apart), listing);
    ASSERT_EQ(repair.size(), 6);
    EXPECT_TRUE(isRunLine(repair.first(), "Correction des points de mesure")) << repair.first().toStdString();
    EXPECT_TRUE(isRunLine(repair.last(), "Fin de la correction")) << repair.last().toStdString();
    EXPECT_EQ(fileBytes(log), othersBlock);
    EXPECT_EQ(rec.opened, (QStringList{apart, apart, exe.filePath(QStringLiteral("Calcul_20250301.log"))}));
    EXPECT_EQ(lastAtComputation, QStringList{repair.last()});
    // Three openLog calls and one computation: four probes, each finding the file apart free.
    EXPECT_EQ(free, QList<bool>(4, true));
}

// ---------------------------------------------------------- yearly renewal

namespace {

// A: rows up to 2023; B: rows only in 2026; C: no national obligations and no
// history; D: already renewed for 2025.
const char* kRenewalFixture = R"SQL(
INSERT INTO T_STEP (S_ID, S_NOM, S_CAP_EH) VALUES ('A', 'Alpha', 10), ('B', 'Bravo', 20), ('C', 'Charlie', 30), ('D', 'Delta', 40);
INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE, C_MAX_S) VALUES
  ('A', '1313', 2022, 30), ('A', '1313', 2023, 25), ('A', '1314', 2023, 125),
  ('B', '1313', 2026, 20), ('C', '1313', 2024, 35), ('D', '1313', 2024, 25), ('D', '1313', 2025, 24);
INSERT INTO T_OBLIG_L_CP (S_ID, ANNEE_VALIDITE) VALUES ('A', 2023);
INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, S_CAP_EH) VALUES ('A', 2022, 900), ('A', 2023, 1200), ('B', 2026, 700),
  ('D', 2024, 400), ('D', 2025, 450);
INSERT INTO T_OBLIG_E (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('A', '1313', 2023), ('B', '1313', 2026);
INSERT INTO T_OBLIG_E_M (CODE_STEP, ANNEE_VALIDITE) VALUES ('A', 2023);
)SQL";

} // namespace

TEST_F(ToolsTest, RenewalCopiesEachTablesLatestYearAndSetsTheCapacity)
{
    run(kRenewalFixture);
    // Lists year:count of one plant's rows in a table, ordered by year, so gaps and duplicates
    // both show.
    const auto years = [&](const char* table, const char* column, const char* plant) {
        QStringList out;
        db::Query q(c(), QStringLiteral("SELECT ANNEE_VALIDITE, COUNT(*) AS N FROM %1 WHERE %2 = :P GROUP BY 1 ORDER BY 1")
                             .arg(QLatin1String(table), QLatin1String(column)));
        q.bind("P", QString::fromLatin1(plant)).open();
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1:%2").arg(q["ANNEE_VALIDITE"].toInt()).arg(q["N"].toInt());
        return out;
    };
    const auto capacity = [&](const char* plant) {
        return c().scalar(QStringLiteral("SELECT S_CAP_EH FROM T_STEP WHERE S_ID = :P"), {{"P", QString::fromLatin1(plant)}})
            .toInt();
    };
    struct Expected {
        const char* table;
        const char* column;
        const char* plant;
        QStringList years;
    };
    // A's latest T_OBLIG_L year 2023 holds two rows, copied to 2025 while 2022 and the missing
    // 2024 stay as they are; B's latest year 2026 lies after 2025 and is still copied back; C,
    // with no row in a table, gets none there.
    const Expected expected[] = {
        {"T_OBLIG_L", "CODE_STEP", "A", {"2022:1", "2023:2", "2025:2"}}, // from 2023; 2024 stays empty
        {"T_OBLIG_L_CP", "S_ID", "A", {"2023:1", "2025:1"}},
        {"T_HIST_STEP", "S_ID", "A", {"2022:1", "2023:1", "2025:1"}},
        {"T_OBLIG_E", "CODE_STEP", "A", {"2023:1", "2025:1"}},
        {"T_OBLIG_E_M", "CODE_STEP", "A", {"2023:1", "2025:1"}},
        {"T_OBLIG_L", "CODE_STEP", "B", {"2025:1", "2026:1"}}, // the latest year lies after
        {"T_HIST_STEP", "S_ID", "B", {"2025:1", "2026:1"}},
        {"T_OBLIG_E", "CODE_STEP", "B", {"2025:1", "2026:1"}},
        {"T_OBLIG_L", "CODE_STEP", "C", {"2024:1", "2025:1"}},
        {"T_OBLIG_E", "CODE_STEP", "C", {}}, // absent table: nothing
        {"T_HIST_STEP", "S_ID", "C", {}},
        {"T_OBLIG_L", "CODE_STEP", "D", {"2024:1", "2025:1"}}, // already there: kept
    };
    // Run twice: the second run finds 2025 present and adds nothing, so the same results hold.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass == 1 ? "first run" : "second run");
        rec = {};
        prompts.clear();
        Maj(2025, hooks());
        for (const Expected& e : expected)
            EXPECT_EQ(years(e.table, e.column, e.plant), e.years) << e.table << " " << e.plant;
        // D's existing 2025 row keeps 24 rather than 2024's 25.
        EXPECT_EQ(c().scalar(QStringLiteral("SELECT C_MAX_S FROM T_OBLIG_L WHERE CODE_STEP = 'D' AND ANNEE_VALIDITE = 2025"))
                      .toDouble(),
                  24);
        // The capacity of the year's history (a copy of the latest one).
        EXPECT_EQ(capacity("A"), 1200);
        // B takes 700 from the 2025 copy of its 2026 history.
        EXPECT_EQ(capacity("B"), 700);
        // C has no history, so its capacity is left at 30.
        EXPECT_EQ(capacity("C"), 30); // no history: kept
        EXPECT_EQ(capacity("D"), 450);
        ASSERT_EQ(rec.computations.size(), 1);
        // All plants, 1 January to 31 December 2025, log shown, collection systems too.
        EXPECT_EQ(rec.computations[0],
                  (GlobalComputation{{}, db::naiveDateTime(QDate(2025, 1, 1)), db::naiveDateTime(QDate(2025, 12, 31)), true,
                                     true}));
        EXPECT_EQ(prompts.events().first().text, QStringLiteral("M.a.j 2025"));
        // One progress text per plant, by name.
        EXPECT_EQ(prompts.progressTexts(), (QStringList{"Alpha", "Bravo", "Charlie", "Delta"}));
        // The renewal ends without a message.
        EXPECT_TRUE(prompts.messages().isEmpty());
    }
}

TEST_F(ToolsTest, RenewalOfTheYearBeforeAndOfADatabaseWithoutPlants)
{
    // An empty database still gets a progress start and end and one computation from 1 January
    // 2024.
    Maj(2024, hooks());
    EXPECT_EQ(prompts.events().first().text, QStringLiteral("M.a.j 2024"));
    EXPECT_EQ(prompts.events().last().kind, ui::ScriptedPrompts::Event::Kind::ProgressEnd);
    ASSERT_EQ(rec.computations.size(), 1);
    EXPECT_EQ(rec.computations[0].debut, db::naiveDateTime(QDate(2024, 1, 1)));

    // A plant whose history row of the year holds no capacity gets 0.
    run("INSERT INTO T_STEP (S_ID, S_NOM, S_CAP_EH) VALUES ('E', 'Echo', 50);"
        "INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE, S_CAP_EH) VALUES ('E', 2025, NULL);"
        "INSERT INTO T_OBLIG_L (CODE_STEP, CODE_PARAM, ANNEE_VALIDITE) VALUES ('E', '1313', 2025);");
    // E's only rows are dated 2025, after the year renewed, so they are copied back to 2024; its
    // history row holds a NULL capacity.
    Maj(2024, hooks());
    EXPECT_EQ(count("T_OBLIG_L", "CODE_STEP = 'E' AND ANNEE_VALIDITE = 2024"), 1);
    EXPECT_EQ(count("T_HIST_STEP", "S_ID = 'E' AND ANNEE_VALIDITE = 2024"), 1);
    // The NULL capacity gives 0, not E's former 50.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT S_CAP_EH FROM T_STEP WHERE S_ID = 'E'")).toInt(), 0);
}

TEST_F(ToolsTest, RenewalIgnoresAFailedCapacityUpdate)
{
    run(kRenewalFixture);
    // Only B's capacity update fails.
    refuse("UPDATE", "T_STEP", "OLD.S_ID = 'B'");
    Maj(2025, hooks());
    // B's copies are still made: the capacity failure does not undo them.
    EXPECT_EQ(count("T_OBLIG_L", "CODE_STEP = 'B' AND ANNEE_VALIDITE = 2025"), 1);
    EXPECT_EQ(count("T_HIST_STEP", "S_ID = 'B' AND ANNEE_VALIDITE = 2025"), 1);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT S_CAP_EH FROM T_STEP WHERE S_ID = 'B'")).toInt(), 20);
    // Later plants go on: D still gets 450.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT S_CAP_EH FROM T_STEP WHERE S_ID = 'D'")).toInt(), 450);
    EXPECT_EQ(rec.computations.size(), 1);
}

TEST_F(ToolsTest, RenewalStopsAtAFailureKeepingThePlantsDone)
{
    run(kRenewalFixture);
    // Plant C's renewal cannot be committed.
    c().exec(QStringLiteral("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                            " $$ BEGIN RAISE EXCEPTION 'refusé par le serveur'; END $$"));
    // A deferred constraint trigger fails only at commit, so C's inserts succeed until its
    // transaction is committed.
    c().exec(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_c AFTER INSERT ON T_OBLIG_L DEFERRABLE INITIALLY DEFERRED"
                            " FOR EACH ROW WHEN (NEW.CODE_STEP = 'C') EXECUTE FUNCTION refuse()"));
    // The failure propagates, and no computation follows.
    EXPECT_THROW(Maj(2025, hooks()), db::DbError);
    EXPECT_TRUE(rec.computations.isEmpty());
    // A's two and B's one 2025 rows stay: each plant's work is committed separately, before C's.
    EXPECT_EQ(count("T_OBLIG_L", "CODE_STEP IN ('A', 'B') AND ANNEE_VALIDITE = 2025"), 3);
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT S_CAP_EH FROM T_STEP WHERE S_ID = 'A'")).toInt(), 1200);
    // Plant C's work was rolled back whole, and plant D was not reached.
    EXPECT_EQ(count("T_OBLIG_L", "CODE_STEP = 'C' AND ANNEE_VALIDITE = 2025"), 0);
    // D, after C, keeps its former capacity 40.
    EXPECT_EQ(c().scalar(QStringLiteral("SELECT S_CAP_EH FROM T_STEP WHERE S_ID = 'D'")).toInt(), 40);
}
