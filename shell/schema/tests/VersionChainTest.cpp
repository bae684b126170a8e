/*
 * Tests of VersionChain, which brings a database from the version recorded in BASE_STATUT up to
 * the last patch, each test working on its own throwaway SchemaDatabase. A test sets a starting
 * version with setVersion, may reshape the schema or insert rows first, then runs either the whole
 * chain (run) or a single patch (runPatch) into a RecordingPatchLog. It then checks the logged
 * lines, the version read back, the catalogue compared with baseCatalogue() and the row counts of
 * reference tables. The fixture gives each test its own ScriptedPrompts so that message boxes
 * raised by a patch are recorded, and several tests require that none were.
 */
#include "SchemaTestSupport.h"
#include "shell/testsupport/RecordingPatchLog.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/VersionChain.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace quendal;
using schema::RecordingPatchLog;
using schema::VersionChain;
using schematest::Catalogue;
using schematest::readCatalogue;
using schematest::rowCount;
using schematest::SchemaDatabase;

namespace {

// QStringList::filter matches substrings, so this keeps one start line per patch attempted; tests
// read its size, first and last to learn which patches ran, e.g. 27 lines for patches 2 to 28.
QStringList startLines(const RecordingPatchLog& log)
{
    return log.lines.filter(QStringLiteral("Passage de la version "));
}

// Walks backwards and skips empty strings because the log follows each start and end line with an
// empty one; yields an empty QString when the log holds no text at all.
QString lastLine(const RecordingPatchLog& log)
{
    for (auto it = log.lines.crbegin(); it != log.lines.crend(); ++it)
        if (!it->isEmpty())
            return *it;
    return {};
}

// A fresh SchemaDatabase reads 0 here, and setVersion(c, n) makes it read n; after a full run it
// reads 28, the id of the last version row.
int version(db::Connection& c)
{
    return VersionChain::readVersion(c);
}

// The schema of a fresh base script, read once.
const Catalogue& baseCatalogue()
{
    // Built on the first call only: the temporary database lives just long enough for its
    // catalogue to be copied out, and is dropped when the lambda returns, so later calls cost
    // nothing.
    static const Catalogue cat = [] {
        SchemaDatabase db;
        return readCatalogue(db.conn());
    }();
    return cat;
}

class VersionChainTest : public ::testing::Test {
protected:
    // While the scope lives, the prompts raised by the code under test reach this fixture's
    // prompts, which is what the checks on prompts.events() and prompts.messages() rely on; reset
    // in TearDown so the scope ends before the fixture is destroyed.
    void SetUp() override { scope = std::make_unique<ui::PromptsScope>(prompts); }
    void TearDown() override { scope.reset(); }

    ui::ScriptedPrompts prompts;
    std::unique_ptr<ui::PromptsScope> scope;
    RecordingPatchLog log;
};

// From version 1 the chain runs patches 2 to 28, hence 27 start lines and 27 success lines;
// GetState turns true only after a successful run, and no prompt may appear.
TEST_F(VersionChainTest, FromVersionOneReachesTheCurrentVersionWithTheBaseSchema)
{
    SchemaDatabase db;
    schematest::setVersion(db.conn(), 1);
    VersionChain chain(db.conn());
    EXPECT_FALSE(chain.GetState());
    ASSERT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    EXPECT_TRUE(chain.GetState());
    EXPECT_TRUE(prompts.events().isEmpty()) << prompts.messages().join('\n').toStdString();
    EXPECT_EQ(lastLine(log), QStringLiteral("Mise à jour terminée avec succès"));
    EXPECT_EQ(startLines(log).size(), 27);
    // Patch n moves from 1.0.(n-2) to 1.0.(n-1), so patch 2, the first one run here, goes from
    // 1.0.0 to 1.0.1.
    EXPECT_EQ(startLines(log).first(), QStringLiteral("Passage de la version 1.0.0 à la version 1.0.1"));
    EXPECT_EQ(log.lines.filter(QStringLiteral("terminée avec succès.")).size(), 27);

    // The version rows, with their fixed dates.
    const struct {
        int id;
        QDate date;
    } rows[] = {{2, {2022, 4, 14}},  {3, {2022, 4, 14}},  {4, {2022, 4, 14}},  {5, {2022, 11, 2}},
                {6, {2022, 11, 17}}, {7, {2022, 11, 23}}, {8, {2023, 1, 23}},  {9, {2023, 3, 9}},
                {10, {2023, 6, 7}},  {11, {2023, 6, 9}},  {12, {2023, 6, 23}}, {13, {2023, 6, 24}},
                {14, {2023, 6, 24}}, {15, {2023, 7, 6}},  {16, {2023, 11, 28}}, {17, {2024, 2, 12}},
                {18, {2024, 2, 26}}, {19, {2024, 2, 26}}, {20, {2024, 5, 16}}, {21, {2022, 11, 17}},
                {22, {2025, 2, 6}},  {23, {2025, 2, 6}},  {24, {2025, 9, 25}}, {25, {2026, 3, 18}},
                {26, {2026, 6, 3}},  {27, {2026, 12, 14}}, {28, {2026, 12, 14}}};
    // Rows from id 2 on in id order line up with the array, which lets the loop step the query
    // once per entry.
    db::Query q(db.conn(), QStringLiteral("SELECT * FROM BASE_STATUT WHERE ID > 1 ORDER BY ID"));
    q.open();
    ASSERT_EQ(q.rowCount(), 27);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(q["ID"].toInt(), r.id);
        // The version text is 1.0.(id-1): id 2 gives "1.0.1" and id 28 gives "1.0.27".
        EXPECT_EQ(q["BASE_VERSION"].toString(), QStringLiteral("1.0.%1").arg(r.id - 1));
        // The stored date is compared as midnight UTC of the listed day, so the patches are
        // expected to write bare dates with no time part.
        EXPECT_EQ(q["BASE_DATE"].toDateTime(), QDateTime(r.date, QTime(0, 0), Qt::UTC));
        EXPECT_TRUE(q["BASE_COM"].isNull());
        q.next();
    }
    // 28 is the id of the last version row that the chain wrote.
    EXPECT_EQ(version(db.conn()), 28);

    // The schema is the base script's but for LIB_LONG, widened by patch 23.
    Catalogue cat = readCatalogue(db.conn());
    // A copy of the cached catalogue, changed before comparing; the catalogue keys tables and
    // columns by their lowercase server names, hence "l_param_as" and "lib_long".
    Catalogue expected = baseCatalogue();
    for (auto& col : expected.tables[QStringLiteral("l_param_as")])
        if (col.name == QLatin1String("lib_long"))
            col.type = QStringLiteral("character varying(255)");
    EXPECT_EQ(cat.tables, expected.tables);
    EXPECT_EQ(cat.primaryKeys, expected.primaryKeys);
    EXPECT_EQ(cat.indexes, expected.indexes);
    EXPECT_EQ(cat.sequences, expected.sequences);
    // Neither catalogue may hold any constraint other than primary keys.
    EXPECT_TRUE(cat.otherConstraints.isEmpty());

    // The reference rows of the whole chain.
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_PARAM_AS")), 310);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_J_PARAM_UNITE")), 310);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_METHODES_ANAL")), 8);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_UNITES")), 12);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_LIB_SPE")), 2);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_TYPE_LOCPT")), 2);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_TYPE_OUVR_VLC")), 6);
    // The label is 75 characters long, wider than the 50 that
    // AnOlderDatabaseIsBroughtToTheSameSchema gives this column for version 1, so reading it back
    // whole shows that the column ends up wide enough.
    EXPECT_EQ(db.conn()
                  .scalar(QStringLiteral("SELECT LIBELLE FROM L_TYPE_OUVR_VLC WHERE CODE_TYPE_OUVRAGE = 'ARRO'"))
                  .toString(),
              QStringLiteral("Eaux usées traitées utilisées pour l'arrosage des espaces verts (hors golf)"));
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_TYPE_FLUX")), 1);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_TYPE_PARAMETRE3")), 1);
    // Patch 20 froze 7429, which patch 17 had inserted as valid.
    EXPECT_EQ(db.conn().scalar(QStringLiteral("SELECT STATUT FROM L_PARAM_AS WHERE CODE = '7429'")).toString(),
              QStringLiteral("Gelé"));
    EXPECT_EQ(db.conn().scalar(QStringLiteral("SELECT LIB_COURT FROM L_PARAM_AS WHERE CODE = '6509'")).toString(),
              QStringLiteral("PFDA"));
}

// A single patch run on its own: the log holds the start line, an empty line, each statement in
// the order it ran, the success line and a closing empty line.
TEST_F(VersionChainTest, EveryStatementIsLoggedBeforeItRuns)
{
    SchemaDatabase db;
    schematest::setVersion(db.conn(), 1);
    ASSERT_TRUE(VersionChain(db.conn()).runPatch(2, log));
    const QStringList expected{
        QStringLiteral("Passage de la version 1.0.0 à la version 1.0.1"),
        QString(),
        QStringLiteral("DELETE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = '') OR (CODE_OUVRAGE IS NULL)"),
        QStringLiteral("DROP TABLE IF EXISTS LOCK_DATABASE"),
        QStringLiteral("DELETE FROM L_TYPE_PARAMETRE3 WHERE (CODE_TYPE = 'G')"),
        QStringLiteral("INSERT INTO L_TYPE_PARAMETRE3 (CODE_TYPE,LIBELLE) VALUES ('G','Général')"),
        QStringLiteral("INSERT INTO BASE_STATUT (ID,BASE_VERSION,BASE_DATE) VALUES (:ID,:BASE_VERSION,:BASE_DATE)"),
        QStringLiteral("Mise à jour de la version 1.0.0 à la version 1.0.1 terminée avec succès."),
        QString(),
    };
    EXPECT_EQ(log.lines, expected);
    // After one patch, the information text still holds its start line and the progress stands at
    // 1 of 1.
    EXPECT_EQ(log.informationText, QStringLiteral("Passage de la version 1.0.0 à la version 1.0.1"));
    EXPECT_EQ(log.progressPosition, 1);
    EXPECT_EQ(log.progressMaximum, 1);
}

// Rebuilds the shape of a version 1 database by hand, fills rows that patches rewrite, and only
// then calls setVersion, so that the chain starts at patch 2.
TEST_F(VersionChainTest, AnOlderDatabaseIsBroughtToTheSameSchema)
{
    SchemaDatabase db;
    auto& c = db.conn();
    // The shape of a database at version 1: the columns and tables that the
    // patches add are missing, the lock table has its key, the old lock table
    // exists and the destination-type columns are narrower.
    for (const char* sql : {
             "ALTER TABLE T_PT_MESURE DROP COLUMN PMO_TYPE_DO, DROP COLUMN PMO_PLUVIO_A3, DROP COLUMN PMO_ACTIF, "
             "DROP COLUMN PMO_120",
             "ALTER TABLE T_CONF_RES_A DROP COLUMN CONFORM_1S, DROP COLUMN CONFORM_G",
             "ALTER TABLE T_MESURES_RESEAU DROP COLUMN TPS",
             "ALTER TABLE T_RSDE_A DROP COLUMN TOTAL_DEBIT_E, DROP COLUMN TOTAL_DEBIT_F_E",
             "DROP TABLE T_EVT_PTM", "DROP TABLE T_REUT", "DROP TABLE P_EVT_PTM", "DROP TABLE P_REUT",
             "DROP TABLE P_DO", "DROP TABLE P_CONCA3N1", "DROP TABLE P_DO_AN", "DROP TABLE T_RECALCUL_DU",
             "ALTER TABLE T_GEST_STEP ADD CONSTRAINT pk_t_gest_step PRIMARY KEY (NOM_POSTE, S_ID)",
             "CREATE TABLE LOCK_DATABASE (NOM_POSTE varchar(50))",
             "ALTER TABLE T_CONNEXION ALTER COLUMN TYPE_OUVRAGE_AVAL TYPE varchar(2)",
             "ALTER TABLE L_TYPE_OUVR_VLC ALTER COLUMN LIBELLE TYPE varchar(50)",
         })
        c.exec(QString::fromLatin1(sql));
    // Rows that the patches touch.
    c.exec(QStringLiteral("INSERT INTO T_PT_MESURE (PMO_CODE, CODE_OUVRAGE) VALUES ('A', ''), ('B', NULL), ('C', 'S1')"));
    // CONFORM_1S and CONFORM_G are absent at this point, so the patch that adds them has to set
    // both rows.
    c.exec(QStringLiteral("INSERT INTO T_CONF_RES_A (S_ID, ANNEE) VALUES ('S1', 2020), ('S1', 2021)"));
    // Only the _S totals exist here; the test expects the added _E columns to receive copies of
    // them, 12.5 and 7.
    c.exec(QStringLiteral("INSERT INTO T_RSDE_A (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, CODE_PARAM, ANNEE, "
                          "TOTAL_DEBIT_S, TOTAL_DEBIT_F_S) VALUES ('S1', 'STEP', '3', '1388', 2021, 12.5, 7)"));
    // The negative LDANA and LQANA are expected to become null, while the positive LSANA stays at
    // 5.
    c.exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, LDANA, LQANA, LSANA) "
                          "VALUES (1, '2021-01-01', '1313', -1, -2, 5)"));
    schematest::setVersion(c, 1);

    VersionChain chain(c);
    ASSERT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    // The log shows the statements that changed the schema.
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("ALTER TABLE T_PT_MESURE ADD PMO_TYPE_DO CHARACTER VARYING(1) DEFAULT 'U'")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("ALTER TABLE T_RSDE_A ADD TOTAL_DEBIT_F_E DOUBLE PRECISION")));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("ALTER TABLE T_HIST_STEP DROP COLUMN S_TP120")));

    const Catalogue cat = readCatalogue(c);
    const Catalogue& base = baseCatalogue();
    // The same set of tables as the base script, with none missing and none left over, such as the
    // LOCK_DATABASE table created above.
    ASSERT_EQ(cat.tables.keys(), base.tables.keys());
    for (const QString& table : base.tables.keys()) {
        SCOPED_TRACE(table.toStdString());
        // Compared by name because the columns that ALTER TABLE ADD creates are placed after the
        // existing ones, so their order differs from the base script even when the set is the
        // same.
        auto columns = base.columnsByName(table);
        if (table == QLatin1String("l_param_as"))
            columns[QStringLiteral("lib_long")].type = QStringLiteral("character varying(255)");
        EXPECT_EQ(cat.columnsByName(table), columns);
    }
    // Primary keys and indexes must match the base exactly, including the key added to T_GEST_STEP
    // above before the run.
    EXPECT_EQ(cat.primaryKeys, base.primaryKeys);
    EXPECT_EQ(cat.indexes, base.indexes);

    // The data the patches set.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT string_agg(PMO_CODE, ',') FROM T_PT_MESURE")).toString(),
              QStringLiteral("C"));
    // Both inserted rows must carry the values set on the branch where the columns were missing,
    // the same rule that Patch5OnBothBranches checks row by row.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_CONF_RES_A WHERE CONFORM_1S = 'S' AND CONFORM_G = 'I'"))
                  .toInt(),
              2);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT TOTAL_DEBIT_E FROM T_RSDE_A")).toDouble(), 12.5);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT TOTAL_DEBIT_F_E FROM T_RSDE_A")).toDouble(), 7.0);
    db::Query m(c, QStringLiteral("SELECT LDANA, LQANA, LSANA FROM T_MESURES_STEP"));
    m.open();
    EXPECT_TRUE(m["LDANA"].isNull());
    EXPECT_TRUE(m["LQANA"].isNull());
    EXPECT_EQ(m["LSANA"].toDouble(), 5.0);
}

// From version 20 the first-fill callback must not be called; it counts its calls so the test can
// show that it stayed at 0.
TEST_F(VersionChainTest, FromVersionTwentyRunsOnlyPatchesTwentyOneToTwentyEight)
{
    SchemaDatabase db;
    schematest::setVersion(db.conn(), 20);
    int firstFillCalls = 0;
    VersionChain chain(db.conn(), [&](schema::PatchContext&) { return ++firstFillCalls, true; });
    ASSERT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(firstFillCalls, 0);
    // Eight start lines, for patches 21 to 28, the first of them going from 1.0.19 to 1.0.20.
    const QStringList expected{
        QStringLiteral("Passage de la version 1.0.19 à la version 1.0.20"),
        QStringLiteral("Passage de la version 1.0.20 à la version 1.0.21"),
        QStringLiteral("Passage de la version 1.0.21 à la version 1.0.22"),
        QStringLiteral("Passage de la version 1.0.22 à la version 1.0.23"),
        QStringLiteral("Passage de la version 1.0.23 à la version 1.0.24"),
        QStringLiteral("Passage de la version 1.0.24 à la version 1.0.25"),
        QStringLiteral("Passage de la version 1.0.25 à la version 1.0.26"),
        QStringLiteral("Passage de la version 1.0.26 à la version 1.0.27"),
    };
    EXPECT_EQ(startLines(log), expected);
    // setVersion wrote rows 1 to 20, and patches 21 to 28 add one row each, which makes 28.
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("BASE_STATUT")), 28);
    // Patches 21 to 28 wrote their rows and nothing before them ran: no
    // parameter of patches 4 to 20.
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("L_PARAM_AS")), 118 + 1 + 3 + 21);
}

TEST_F(VersionChainTest, AFailureAtPatchTwelveStopsTheChainAndTheNextRunResumesThere)
{
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 1);
    // Moving the table away makes patch 12's insertion into L_TYPE_LOCPT fail, while every earlier
    // patch still succeeds.
    c.exec(QStringLiteral("ALTER TABLE L_TYPE_LOCPT RENAME TO L_TYPE_LOCPT_ASIDE"));

    VersionChain chain(c);
    EXPECT_FALSE(chain.run(log));
    EXPECT_FALSE(chain.GetState());
    // Patches 2 to 11 stayed committed, so the version reads 11 and the last start line is patch
    // 12's, going from 1.0.10 to 1.0.11.
    EXPECT_EQ(version(c), 11);
    EXPECT_EQ(startLines(log).last(), QStringLiteral("Passage de la version 1.0.10 à la version 1.0.11"));
    // The final error line names the failing step and includes the program version given by
    // GetVersionExe().
    EXPECT_EQ(lastLine(log),
              QStringLiteral("Une erreur est survenue pendant le passage de la version 1.0.10 à la version 1.0.11, "
                             "veuillez contacter le support technique (Version du programme : %1).")
                  .arg(GetVersionExe()));
    EXPECT_FALSE(log.lines.contains(QStringLiteral("Mise à jour terminée avec succès")));
    // The server's message follows the failing statement.
    const int insert = int(log.lines.indexOf(QRegularExpression(QStringLiteral("^INSERT INTO L_TYPE_LOCPT .*'A8'.*$"))));
    ASSERT_GE(insert, 0);
    // The server's message refers to the table by its lowercase name.
    EXPECT_TRUE(log.lines.at(insert + 1).contains(QStringLiteral("l_type_locpt"))) << log.lines.at(insert + 1).toStdString();
    // The first insertion is kept: the second is not tried.
    EXPECT_EQ(log.lines.filter(QStringLiteral("INSERT INTO L_TYPE_LOCPT")).size(), 1);

    // With the table restored, a second run of the same chain object resumes at patch 12: 17 start
    // lines, for patches 12 to 28.
    c.exec(QStringLiteral("ALTER TABLE L_TYPE_LOCPT_ASIDE RENAME TO L_TYPE_LOCPT"));
    RecordingPatchLog again;
    ASSERT_TRUE(chain.run(again)) << again.lines.join('\n').toStdString();
    EXPECT_TRUE(chain.GetState());
    EXPECT_EQ(startLines(again).first(), QStringLiteral("Passage de la version 1.0.10 à la version 1.0.11"));
    EXPECT_EQ(startLines(again).size(), 17);
    EXPECT_EQ(version(c), 28);
}

// At version 0 the chain calls the first-fill callback once, and the callback must open its own
// patch, write version row 1 and close the patch; the 27 patches that follow make 28 start lines
// and 28 version rows.
TEST_F(VersionChainTest, VersionZeroRunsTheFirstFillThenEveryPatch)
{
    SchemaDatabase db;
    int calls = 0;
    VersionChain chain(db.conn(), [&](schema::PatchContext& ctx) {
        ++calls;
        ctx.StartPatch(1, QStringLiteral("0.0.0"), QStringLiteral("1.0.0"));
        const bool ok = ctx.InsertVersionRow(1, QStringLiteral("1.0.0"), QDate(2021, 3, 31));
        ctx.EndPatch(ok, QStringLiteral("0.0.0"), QStringLiteral("1.0.0"));
        return ok;
    });
    ASSERT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(startLines(log).size(), 28);
    EXPECT_EQ(startLines(log).first(), QStringLiteral("Passage de la version 0.0.0 à la version 1.0.0"));
    EXPECT_EQ(version(db.conn()), 28);
    EXPECT_EQ(rowCount(db.conn(), QStringLiteral("BASE_STATUT")), 28);
}

// Both blocks share one database, which stays at version 0 throughout.
TEST_F(VersionChainTest, AFailingOrMissingFirstFillStopsTheChain)
{
    SchemaDatabase db;
    {
        // With no first-fill callback, the chain still logs the start line for going from 0.0.0 to
        // 1.0.0 and then fails.
        VersionChain chain(db.conn());
        EXPECT_FALSE(chain.run(log));
        EXPECT_EQ(startLines(log), QStringList{QStringLiteral("Passage de la version 0.0.0 à la version 1.0.0")});
        EXPECT_TRUE(lastLine(log).startsWith(
            QStringLiteral("Une erreur est survenue pendant le passage de la version 0.0.0 à la version 1.0.0")));
    }
    {
        // An error escaping the first fill ends it as a failed patch.
        RecordingPatchLog second;
        // The exec on a missing table escapes the callback, and the chain is expected to catch it
        // and end the patch as failed, logging the server message, with the table's lowercase
        // name, exactly once.
        VersionChain chain(db.conn(), [](schema::PatchContext& ctx) -> bool {
            ctx.StartPatch(1, QStringLiteral("0.0.0"), QStringLiteral("1.0.0"));
            ctx.connection().exec(QStringLiteral("SELECT * FROM TABLE_ABSENTE"));
            return true;
        });
        EXPECT_FALSE(chain.run(second));
        EXPECT_EQ(startLines(second).size(), 1);
        EXPECT_TRUE(second.lines.filter(QStringLiteral("table_absente")).size() == 1);
        EXPECT_TRUE(lastLine(second).startsWith(QStringLiteral("Une erreur est survenue")));
    }
    EXPECT_EQ(version(db.conn()), 0);
}

TEST_F(VersionChainTest, Patch5OnBothBranches)
{
    // "~" marks a null in the before lists, turned into NULL by NULLIF when the rows are written;
    // the before lists are empty for the case whose columns are dropped.
    const struct {
        const char* name;
        bool hasColumns;
        QStringList before1S, beforeG;   // values of CONFORM_1S and CONFORM_G per row (null = "~")
        QStringList after1S, afterG;
    } cases[] = {
        {"columns present: only empty values filled", true,
         {"~", "", "N"}, {"~", "O", ""},
         {"S", "S", "N"}, {"I", "O", "I"}},
        {"columns missing: every row set", false,
         {}, {},
         {"S", "S", "S"}, {"I", "I", "I"}},
    };
    // Each case gets its own database at version 4, so patch 5 is the next one to run.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        SchemaDatabase db;
        auto& c = db.conn();
        schematest::setVersion(c, 4);
        if (!tc.hasColumns)
            c.exec(QStringLiteral("ALTER TABLE T_CONF_RES_A DROP COLUMN CONFORM_1S, DROP COLUMN CONFORM_G"));
        for (int i = 0; i < 3; ++i) {
            c.exec(QStringLiteral("INSERT INTO T_CONF_RES_A (S_ID, ANNEE) VALUES ('S1', :A)"), {{"A", 2020 + i}});
            if (tc.hasColumns)
                c.exec(QStringLiteral("UPDATE T_CONF_RES_A SET CONFORM_1S = NULLIF(:V1, '~'), "
                                      "CONFORM_G = NULLIF(:V2, '~') WHERE ANNEE = :A"),
                       {{"V1", tc.before1S[i]}, {"V2", tc.beforeG[i]}, {"A", 2020 + i}});
        }
        RecordingPatchLog patchLog;
        ASSERT_TRUE(VersionChain(c).runPatch(5, patchLog)) << patchLog.lines.join('\n').toStdString();
        // The ADD statement is logged only on the branch where the columns were missing, showing
        // that the patch first checks whether they exist.
        EXPECT_EQ(patchLog.lines.contains(QStringLiteral(
                      "ALTER TABLE T_CONF_RES_A ADD CONFORM_1S CHARACTER VARYING(1),ADD CONFORM_G CHARACTER VARYING(1)")),
                  !tc.hasColumns);
        db::Query q(c, QStringLiteral("SELECT CONFORM_1S, CONFORM_G FROM T_CONF_RES_A ORDER BY ANNEE"));
        q.open();
        QStringList s1, g;
        // Rows are read in ANNEE order, 2020 to 2022, which matches the index i used when they
        // were written.
        for (q.first(); !q.eof(); q.next()) {
            s1 << q["CONFORM_1S"].toString();
            g << q["CONFORM_G"].toString();
        }
        EXPECT_EQ(s1, tc.after1S);
        EXPECT_EQ(g, tc.afterG);
        EXPECT_EQ(version(c), 5);
    }
}

// Runs patch 14, removes its version row and runs it again, as a rerun would do; the second run
// must succeed with no prompt and without doubling the rows it writes.
TEST_F(VersionChainTest, Patch14CanRunAgainOverWhatAnEarlierRunLeft)
{
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 13);
    c.exec(QStringLiteral("INSERT INTO P_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT) VALUES ('S', 'STEP', '3', 'AGRI')"));
    c.exec(QStringLiteral("INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, VALEUR_REUT) "
                          "VALUES ('S', 'STEP', '3', 'AGRI', 12)"));
    VersionChain chain(c);
    ASSERT_TRUE(chain.runPatch(14, log)) << log.lines.join('\n').toStdString();
    // As after a failure of the version row: the patch runs a second time.
    c.exec(QStringLiteral("DELETE FROM BASE_STATUT WHERE ID = 14"));
    RecordingPatchLog again;
    EXPECT_TRUE(chain.runPatch(14, again)) << again.lines.join('\n').toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
    // The second run wrote row 14 again, so the version reads 14 rather than 13.
    EXPECT_EQ(version(c), 14);
    db::Query q(c, QStringLiteral("SELECT LIB_ID, LIB_LIBELLE FROM L_LIB_SPE ORDER BY LIB_ID"));
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q["LIB_ID"].toString(), QStringLiteral("D"));
    EXPECT_EQ(q["LIB_LIBELLE"].toString(), QStringLiteral("Déclassé (Oui)"));
    q.next();
    EXPECT_EQ(q["LIB_ID"].toString(), QStringLiteral("R"));
    EXPECT_EQ(q["LIB_LIBELLE"].toString(), QStringLiteral("Déclassé (Non)"));
    // The staging tables are created anew, the data tables kept.
    EXPECT_EQ(rowCount(c, QStringLiteral("P_REUT")), 0);
    EXPECT_EQ(rowCount(c, QStringLiteral("T_REUT")), 1);
}

// The table of the recalculations owed is made anew by patch 27: a database
// below version 27 that holds one got it before an older dump was restored
// over it, and its marks speak of the results that the dump replaced.
TEST_F(VersionChainTest, Patch27MakesTheOwedRecalculationsTableAnew)
{
    // From version 26 the chain runs patches 27 and 28, whose start lines go from 1.0.25 to 1.0.26
    // and from 1.0.26 to 1.0.27; the pre-existing row must be gone and the table must match the
    // base columns and key.
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 26);
    c.exec(QStringLiteral("INSERT INTO T_RECALCUL_DU (S_ID, DATE_DEBUT, DATE_FIN, GENERATION) "
                          "VALUES ('S', '2024-01-01', '2024-12-31', 'g')"));
    VersionChain chain(c);
    ASSERT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(startLines(log), (QStringList{QStringLiteral("Passage de la version 1.0.25 à la version 1.0.26"),
                                            QStringLiteral("Passage de la version 1.0.26 à la version 1.0.27")}));
    EXPECT_EQ(version(c), 28);
    EXPECT_EQ(rowCount(c, QStringLiteral("T_RECALCUL_DU")), 0);
    const Catalogue cat = readCatalogue(c);
    EXPECT_EQ(cat.tables.value(QStringLiteral("t_recalcul_du")), baseCatalogue().tables.value(QStringLiteral("t_recalcul_du")));
    EXPECT_EQ(cat.primaryKeys.value(QStringLiteral("t_recalcul_du")),
              baseCatalogue().primaryKeys.value(QStringLiteral("t_recalcul_du")));
}

TEST_F(VersionChainTest, AFailingScriptStatementIsShownTheScriptGoesOnAndThePatchFails)
{
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 3);
    // Moving the table away makes exactly one statement of patch 4's script fail.
    c.exec(QStringLiteral("ALTER TABLE L_J_PARAM_METH RENAME TO L_J_PARAM_METH_ASIDE"));
    VersionChain chain(c);
    // The patch fails, so no version row is written and the version stays at 3.
    EXPECT_FALSE(chain.run(log));
    EXPECT_EQ(version(c), 3);
    // The one failing statement of the script: shown in the error box and logged.
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("l_j_param_meth")));
    EXPECT_TRUE(log.lines.contains(errors.first()));
    // The statements after it ran.
    EXPECT_EQ(rowCount(c, QStringLiteral("L_PARAM_AS")), 26);
    EXPECT_EQ(rowCount(c, QStringLiteral("L_J_PARAM_UNITE")), 26);
    EXPECT_EQ(startLines(log).last(), QStringLiteral("Passage de la version 1.0.2 à la version 1.0.3"));
    EXPECT_FALSE(log.lines.filter(QStringLiteral("INSERT INTO BASE_STATUT")).size() > 0);
}

// Patch 9 must succeed and write its version row even though three of its statements on the
// renamed table fail, each failure logging a message that names the table.
TEST_F(VersionChainTest, Patch9RecordsItsVersionEvenWhenItsUpdatesFail)
{
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 8);
    c.exec(QStringLiteral("ALTER TABLE T_MESURES_STEP RENAME TO T_MESURES_STEP_ASIDE"));
    ASSERT_TRUE(VersionChain(c).runPatch(9, log));
    EXPECT_EQ(log.lines.filter(QStringLiteral("t_mesures_step")).size(), 3);
    // The progress ends at 4 of 4 whether or not those statements failed.
    EXPECT_EQ(log.progressPosition, 4);
    EXPECT_EQ(log.progressMaximum, 4);
    EXPECT_EQ(version(c), 9);
}

// From version 6 the next patch, 7, reads T_MESURES_RESEAU to decide what to do; with the table
// gone, that read fails the patch and the version stays at 6.
TEST_F(VersionChainTest, AProbedTableThatCannotBeReadFailsThePatch)
{
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 6);
    c.exec(QStringLiteral("DROP TABLE T_MESURES_RESEAU"));
    VersionChain chain(c);
    EXPECT_FALSE(chain.run(log));
    EXPECT_EQ(version(c), 6);
    EXPECT_EQ(log.lines.filter(QStringLiteral("t_mesures_reseau")).size(), 1);
    // The last line names the step from 1.0.5 to 1.0.6, which is patch 7.
    EXPECT_TRUE(lastLine(log).startsWith(
        QStringLiteral("Une erreur est survenue pendant le passage de la version 1.0.5 à la version 1.0.6")));
}

// Without the version table the run fails before any patch starts: there is no start line, and a
// single line carries the server message naming the table.
TEST_F(VersionChainTest, AnUnreadableVersionTableEndsTheRunAsAFailure)
{
    SchemaDatabase db;
    db.conn().exec(QStringLiteral("DROP TABLE BASE_STATUT"));
    VersionChain chain(db.conn());
    EXPECT_FALSE(chain.run(log));
    EXPECT_TRUE(startLines(log).isEmpty());
    EXPECT_EQ(log.lines.filter(QStringLiteral("base_statut")).size(), 1);
}

TEST_F(VersionChainTest, Patch15KeepsSomeMethodLinksAndSetsTheInSituFlags)
{
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 14);
    // Five links for method '99'; after the patch the table must hold exactly the four codes
    // checked below, so link 1149 is expected to be removed.
    for (const char* code : {"1082", "1149", "8110", "5392", "1003"})
        c.exec(QStringLiteral("INSERT INTO L_J_PARAM_METH (CODE_METHODE, CODE_PARAM) VALUES ('99', :C)"),
               {{"C", QString::fromLatin1(code)}});
    c.exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, TYPE_PARAM, INSITUANALYSE) VALUES "
                          "('9001', 'D', '2'), ('9002', NULL, 'X'), ('9003', 'C', '1'), ('1098', 'C', '2'), "
                          "('9004', 'G', '2')"));
    c.exec(QStringLiteral("INSERT INTO L_J_PARAM_UNITE (CODE, CODE_UNITE_S) VALUES ('999', '1'), ('998', '1')"));
    ASSERT_TRUE(VersionChain(c).runPatch(15, log)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT string_agg(CODE_PARAM, ',' ORDER BY CODE_PARAM) FROM L_J_PARAM_METH"))
                  .toString(),
              QStringLiteral("1003,1082,5392,8110"));
    const struct {
        const char* code;
        const char* insitu;
    } flags[] = {{"9001", "1"}, {"9002", "X"}, {"9003", "2"}, {"1098", "1"}, {"9004", "1"}, {"8110", "2"},
                 {"1082", "2"}};
    for (const auto& f : flags)
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT INSITUANALYSE FROM L_PARAM_AS WHERE CODE = :C"),
                           {{"C", QString::fromLatin1(f.code)}})
                      .toString(),
                  QString::fromLatin1(f.insitu))
            << f.code;
    // Of the two unit rows whose codes start with 99, only '998' must remain.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT string_agg(CODE, ',') FROM L_J_PARAM_UNITE WHERE CODE LIKE '99%'"))
                  .toString(),
              QStringLiteral("998"));
}

// One chain carries the database from version 1; next is always the next patch to run, and the
// patches between table entries run unchecked.
TEST_F(VersionChainTest, EachReferenceScriptWritesItsRows)
{
    // From version 1, patch by patch; before each script patch the reference
    // tables are emptied, so that what remains after it is what it wrote.
    const struct {
        int patch;
        int parameters, unitRows, methods, units, labels;
    } scripts[] = {
        {4, 26, 26, 0, 0, 0},   {10, 2, 2, 0, 0, 0},    {14, 0, 0, 0, 0, 2},  {15, 105, 105, 3, 12, 0},
        {17, 31, 31, 0, 0, 0},  {18, 6, 6, 0, 0, 0},    {20, 1, 1, 1, 0, 0},  {22, 0, 0, 3, 0, 0},
        {23, 118, 118, 0, 0, 0}, {24, 1, 1, 0, 0, 0},   {25, 3, 3, 0, 0, 0},  {26, 21, 21, 0, 0, 0},
    };
    const QStringList tables{QStringLiteral("L_PARAM_AS"), QStringLiteral("L_J_PARAM_UNITE"),
                             QStringLiteral("L_METHODES_ANAL"), QStringLiteral("L_UNITES"),
                             QStringLiteral("L_LIB_SPE")};
    SchemaDatabase db;
    auto& c = db.conn();
    schematest::setVersion(c, 1);
    VersionChain chain(c);
    int next = 2;
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.patch);
        for (; next < s.patch; ++next)
            ASSERT_TRUE(chain.runPatch(next, log)) << next;
        // The five reference tables are emptied just before each listed patch, so the counts read
        // afterwards are only what that patch wrote.
        for (const QString& t : tables)
            c.exec(QStringLiteral("DELETE FROM %1").arg(t));
        ASSERT_TRUE(chain.runPatch(next++, log));
        EXPECT_EQ(rowCount(c, tables[0]), s.parameters);
        EXPECT_EQ(rowCount(c, tables[1]), s.unitRows);
        EXPECT_EQ(rowCount(c, tables[2]), s.methods);
        EXPECT_EQ(rowCount(c, tables[3]), s.units);
        EXPECT_EQ(rowCount(c, tables[4]), s.labels);
    }
    // The last listed patch is 26 and nothing runs after it, so the version reads 26.
    EXPECT_EQ(version(c), 26);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
}

} // namespace
