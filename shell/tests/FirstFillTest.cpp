/*
 * Tests the first-fill patch, which fills an empty database either from an older .mdb database or
 * from a SQL dump. FakeSource stands in for the .mdb reader: the fixture's openAccess hook hands
 * it to the patch, and the patch opens each listed table through a FakeCursor over rows held in
 * memory. Scripted prompts and a scripted file chooser answer each question in the order the
 * replies were queued. The hooks record recalculations and exit codes instead of running them.
 * Each test then checks the log lines and the real PostgreSQL tables.
 */
#include "DumpTestSupport.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/RecordingPatchLog.h"
#include "shell/testsupport/ScriptedFileChooser.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "shell/core/FirstFill.h"
#include "shell/core/Globals.h"
#include "shell/core/Dump.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/Patches.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace quendal;
using namespace quendal::dumptest;

// There is no way to write an Access file on this platform: the Access
// branch is driven through the table-source interface with tables held in
// memory, into real PostgreSQL.

namespace {

// One source table: its field list and its rows, each row a QVariantList in the same order as the
// fields.
struct FakeTable {
    QList<mdb::SourceField> fields;
    std::vector<QVariantList> rows;
};

// Reads a FakeTable row by row, as the copy reads a real source table.
class FakeCursor final : public mdb::TableCursor {
public:
    explicit FakeCursor(const FakeTable& table) : m_table(table) {}
    const QList<mdb::SourceField>& fields() const override { return m_table.fields; }
    qint64 recordCount() const override { return qint64(m_table.rows.size()); }
    // Copies the current row into values and moves on; once every row has been given it returns
    // false and leaves values untouched.
    bool next(QVariantList& values) override
    {
        if (m_next >= m_table.rows.size())
            return false;
        values = m_table.rows[m_next++];
        return true;
    }

private:
    // Held by reference, so the FakeTable must outlive the cursor. The source's std::map keeps its
    // elements in place when other tables are added.
    const FakeTable& m_table;
    size_t m_next = 0;
};

// An older database in memory: the tables it is given, every other table of
// the copy list empty, except those declared missing.
class FakeSource final : public mdb::TableSource {
public:
    // Names are upper-cased, so the copy may ask in any case. A name listed in missing throws the
    // error the patch reports; any other name is recorded in opened.
    std::unique_ptr<mdb::TableCursor> openTable(const QString& name) override
    {
        const QString key = name.toUpper();
        if (missing.contains(key))
            throw mdb::SourceError(QStringLiteral("La table %1 n'existe pas dans la base de données Access.").arg(name));
        opened.append(key);
        // operator[] creates an empty FakeTable for a name never given, which is how every
        // unlisted table of the copy list reads as empty.
        return std::make_unique<FakeCursor>(tables[key]);
    }

    std::map<QString, FakeTable> tables;
    QStringList missing;
    // Upper-case names in the order they were opened; a name opened twice appears twice.
    QStringList opened;
};

mdb::SourceField field(const char* name, db::FieldType type)
{
    return {QString::fromLatin1(name), type};
}

// Builds count rows numbered from 1, with NUMERO padded to five digits (7 gives "00007"). Row
// nullAt (1-based) gets a null NUMERO, which the tests expect the database to reject; the default
// of -1 matches no row.
FakeTable communes(int count, int nullAt = -1)
{
    FakeTable t;
    t.fields = {field("NUMERO", db::FieldType::Text), field("NOM", db::FieldType::Text)};
    t.rows.reserve(size_t(count));
    for (int i = 1; i <= count; ++i)
        t.rows.push_back({i == nullAt ? db::nullOf(db::FieldType::Text) : QVariant(QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))),
                          QStringLiteral("Commune %1").arg(i)});
    return t;
}

// Builds a BASE_STATUT table, all rows with the same date. The refusal cases show which row
// counts: with IDs 1 and 2, version 1.10.119 (ID 2) is reported, so the row with the highest ID is
// the one checked.
FakeTable versionTable(std::initializer_list<std::pair<int, const char*>> rows)
{
    FakeTable t;
    t.fields = {field("ID", db::FieldType::Integer), field("BASE_VERSION", db::FieldType::Text),
                field("BASE_DATE", db::FieldType::DateTime)};
    for (const auto& [id, version] : rows)
        t.rows.push_back({qint64(id), QString::fromLatin1(version), db::naiveDateTime(QDate(2020, 1, 1))});
    return t;
}

class FirstFillTest : public ::testing::Test {
public: // the cases of table-driven tests arrange the fixture
    // Also called again by table-driven tests for each case, to rebuild the source and reset the
    // globals; openFailure is not reset here.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        globals() = Globals{};
        // An empty Patch0 leaves the computed tables out of the copy; the Patch0 test sets "ALL"
        // to bring them in.
        globals().Patch0 = QString();
        // Records the chosen file, then either fails with openFailure's text or gives the source
        // away.
        hooks.openAccess = [this](const QString& fileName) -> std::unique_ptr<mdb::TableSource> {
            openedFile = fileName;
            if (openFailure)
                throw mdb::SourceError(*openFailure);
            // After the move the fixture's source is null, so a second open would return no
            // source; the Access test checks this.
            return std::move(source);
        };
        hooks.calculGlobal = [this] { ++recalculations; };
        // Records the code instead of ending the test process.
        hooks.exitProgram = [this](int code) { exitCodes.append(code); };
        source = std::make_unique<FakeSource>();
        // The default source passes the version check: ID 120 is higher than 3, so version
        // 1.10.120 is read.
        source->tables[QStringLiteral("BASE_STATUT")] = versionTable({{120, "1.10.120"}, {3, "1.9.0"}});
    }

    db::Connection& conn() { return database.conn(); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Runs the patch on its own, outside the version chain, writing to the recording log.
    bool runPatch()
    {
        schema::PatchContext context(conn(), log);
        return _Patch_1(context, hooks);
    }

    // The last line before the empty line that closes the patch.
    QString closingLine() const { return log.lines.size() >= 2 ? log.lines[log.lines.size() - 2] : QString(); }

    schematest::SchemaDatabase database;
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    // Each scope is declared after the object it installs, so it is destroyed before that object.
    ui::PromptsScope promptsScope{prompts};
    ScriptedFileChooser chooser;
    FileChooserScope chooserScope{chooser};
    schema::RecordingPatchLog log;
    FirstFillHooks hooks;
    std::unique_ptr<FakeSource> source;
    std::optional<QString> openFailure;
    QString openedFile;
    int recalculations = 0;
    QList<int> exitCodes;
};

const QString kSuccess = QStringLiteral("Mise à jour de la version 0.0.0 à la version 1.0.0 terminée avec succès.");

} // namespace

// ------------------------------------------------------------------ copy lists

TEST(FirstFillSteps, CopiesEveryTableOfTheListButThePlantLocks)
{
    // Without the computed tables, each step either copies its table or only empties it; the steps
    // are sorted into those two lists.
    const QList<FirstFillStep> steps = firstFillSteps(false);
    QStringList copied, emptied;
    for (const FirstFillStep& s : steps)
        (s.kind == FirstFillStep::Kind::Copy ? copied : emptied).append(s.table);
    EXPECT_EQ(copied.size(), 68); // 69 tables less T_GEST_STEP
    EXPECT_TRUE(emptied.contains(QStringLiteral("T_GEST_STEP")));
    EXPECT_EQ(emptied.last(), QStringLiteral("BASE_STATUT"));
    // The eighth copied table.
    EXPECT_EQ(copied.mid(0, 8).last(), QStringLiteral("J_PMO_PARAM"));
    EXPECT_EQ(copied.last(), QStringLiteral("T_REJET"));

    QStringList all;
    // With the computed tables included there are 77 copies, nine more than without them.
    for (const FirstFillStep& s : firstFillSteps(true))
        if (s.kind == FirstFillStep::Kind::Copy)
            all.append(s.table);
    EXPECT_EQ(all.size(), 77);
    EXPECT_EQ(all.last(), QStringLiteral("T_RSDE_J"));

    // The reference lists are those of the schema, in its order.
    QStringList schemaLists;
    // "CREATE TABLE l_zs (" split on spaces has the table name as section 2, giving "L_ZS".
    for (const QString& statement : schema::baseSchemaStatements())
        if (statement.startsWith(QLatin1String("CREATE TABLE l_")))
            schemaLists.append(statement.section(QLatin1Char(' '), 2, 2).toUpper());
    QStringList lists;
    for (const QString& t : copied)
        if (t.startsWith(QLatin1String("L_")))
            lists.append(t);
    EXPECT_EQ(lists, schemaLists);
}

// ------------------------------------------------------------------ UpdateTable

TEST_F(FirstFillTest, CopiesInExecutionsOfTenThousandRows)
{
    // Expected batch sizes for a row count: 25000 rows gives 10000, 10000, then 5000.
    struct Case {
        int rows;
        QList<int> executions;
    } cases[] = {
        {25000, {10000, 10000, 5000}},
        {10000, {10000}}, // one execution and no final one
        {1, {1}},
        {0, {}},
    };
    for (const Case& c : cases) {
        // A stray row before each case: the row counts prove the table is emptied before the copy.
        conn().exec(QStringLiteral("INSERT INTO L_COMMUNES (NUMERO, NOM) VALUES ('ZZZZZ', 'à effacer')"));
        FakeSource src;
        src.tables[QStringLiteral("L_COMMUNES")] = communes(c.rows);
        log.lines.clear();
        schema::PatchContext context(conn(), log);
        const TableCopy copy = UpdateTable(context, src, QStringLiteral("L_COMMUNES"));
        EXPECT_TRUE(copy.ok) << c.rows;
        EXPECT_EQ(copy.executions, c.executions) << c.rows;
        EXPECT_EQ(copy.written, c.rows);
        EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_COMMUNES")), c.rows);
        EXPECT_EQ(log.lines, (QStringList{QStringLiteral("Traitement de la table : [L_COMMUNES]"),
                                          QStringLiteral("Effacement"), QStringLiteral("Mise à jour")}));
        EXPECT_EQ(log.progressMaximum, c.rows);
        EXPECT_EQ(log.progressPosition, c.rows);
    }
    // The last case copies 0 rows, so the '00001' row from the earlier cases is gone and the query
    // gives an invalid QVariant.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT NOM FROM L_COMMUNES WHERE NUMERO = '00001'")), QVariant());
}

TEST_F(FirstFillTest, KeepsDoublesDatesAndTextsAsTheSourceGivesThem)
{
    FakeSource src;
    FakeTable& t = src.tables[QStringLiteral("T_MESURES_STEP")];
    // Names in another case than the table's: matched without regard to case.
    t.fields = {field("code_ptm", db::FieldType::Integer), field("Date_Mesure", db::FieldType::DateTime),
                field("CODE_PARAM", db::FieldType::Text), field("VALEUR", db::FieldType::Double),
                field("DHANALYSE", db::FieldType::DateTime), field("COMANA", db::FieldType::Text)};
    // The milliseconds check that time precision survives the copy.
    const QDateTime when = db::naiveDateTime(QDate(2023, 6, 30), QTime(23, 59, 59, 999));
    // Exact double comparison later proves the value is not rounded through text. The null date
    // and the non-ASCII text with a newline also go through the copy.
    t.rows.push_back({qint64(4), when, QStringLiteral("1313"), 1.0 / 3.0, db::nullOf(db::FieldType::DateTime),
                      QStringLiteral("Œuvre « été » — 5 €\nsuite")});
    t.rows.push_back({qint64(4), when.addDays(1), QStringLiteral("1314"), 6.02214076e23, when,
                      db::nullOf(db::FieldType::Text)});
    schema::PatchContext context(conn(), log);
    ASSERT_TRUE(UpdateTable(context, src, QStringLiteral("T_MESURES_STEP")).ok) << log.lines.join('\n').toStdString();

    db::Query q(conn(), QStringLiteral("SELECT * FROM T_MESURES_STEP ORDER BY DATE_MESURE"));
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q["DATE_MESURE"].toDateTime(), when);
    EXPECT_EQ(q["VALEUR"].toDouble(), 1.0 / 3.0);
    EXPECT_TRUE(q["DHANALYSE"].isNull());
    EXPECT_EQ(q["COMANA"].toString(), QStringLiteral("Œuvre « été » — 5 €\nsuite"));
    EXPECT_EQ(q["F_ANALYSEE"].toString(), QStringLiteral("23")); // columns the source lacks take their default
    q.next();
    EXPECT_EQ(q["VALEUR"].toDouble(), 6.02214076e23);
    EXPECT_EQ(q["DHANALYSE"].toDateTime(), when);
    EXPECT_TRUE(q["COMANA"].isNull());
}

TEST_F(FirstFillTest, AColumnUnknownToTheTableIsReportedAndNothingIsCopied)
{
    FakeSource src;
    FakeTable& t = src.tables[QStringLiteral("L_COMMUNES")];
    // A column name holding SQL text. The copy must report it as unknown, and the later count
    // shows L_ZS was not dropped.
    const char* hostile = "NOM) VALUES ('x'); DROP TABLE L_ZS; --";
    t.fields = {field("NUMERO", db::FieldType::Text), field(hostile, db::FieldType::Text)};
    t.rows.push_back({QStringLiteral("01001"), QStringLiteral("x")});
    conn().exec(QStringLiteral("INSERT INTO L_COMMUNES (NUMERO) VALUES ('99999')"));
    schema::PatchContext context(conn(), log);
    const TableCopy copy = UpdateTable(context, src, QStringLiteral("L_COMMUNES"));
    EXPECT_FALSE(copy.ok);
    EXPECT_EQ(log.lines.last(),
              QStringLiteral("La colonne [%1] de la table L_COMMUNES n'existe pas dans la base de données PostgreSQL.")
                  .arg(QString::fromLatin1(hostile)));
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_COMMUNES")), 0); // emptied first, as every copy
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_ZS")), 0);      // still there
}

TEST_F(FirstFillTest, ARejectedRowEndsTheCopyWithTheDatabasesMessage)
{
    // nullAt is the 1-based row with a null NUMERO; written is how many rows are left.
    struct Case {
        int rows;
        int nullAt;
        const char* expectedStart;
        qint64 written;
    } cases[] = {
        // In a full execution: the rows of that execution are kept, the loop stops.
        {25000, 5, "Erreur de mise à jour (MAXBATCH) sur la table L_COMMUNES [", 9999},
        // In the last execution, of 6 rows.
        {10006, 10003, "Erreur de mise à jour (6) sur la table L_COMMUNES [", 10005},
    };
    for (const Case& c : cases) {
        FakeSource src;
        src.tables[QStringLiteral("L_COMMUNES")] = communes(c.rows, c.nullAt);
        log.lines.clear();
        schema::PatchContext context(conn(), log);
        const TableCopy copy = UpdateTable(context, src, QStringLiteral("L_COMMUNES"));
        EXPECT_FALSE(copy.ok) << c.rows;
        EXPECT_EQ(copy.written, c.written) << c.rows;
        EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_COMMUNES")), c.written);
        EXPECT_TRUE(log.lines.last().startsWith(QString::fromUtf8(c.expectedStart))) << log.lines.last().toStdString();
        // The rejected column appears in lower case in the database's message.
        EXPECT_TRUE(log.lines.last().contains(QStringLiteral("numero"))) << log.lines.last().toStdString();
    }
}

// --------------------------------------------------------------- Access branch

TEST_F(FirstFillTest, AccessBranchCopiesTheOlderDatabaseThenRecalculates)
{
    // The highest code is 12, so the sequence must restart at 13.
    source->tables[QStringLiteral("L_INTERVENANT")] = {
        {field("CODE_INTERVENANT", db::FieldType::Integer), field("NOM", db::FieldType::Text)},
        {{qint64(12), QStringLiteral("Exploitant")}, {qint64(3), QStringLiteral("Laboratoire")}}};
    // Code 8 leads the sequence to give 9 next.
    source->tables[QStringLiteral("T_PT_MESURE")] = {{field("CODE_PTM", db::FieldType::Integer)}, {{qint64(8)}}};
    // Lock rows from the older database, which must not be copied.
    source->tables[QStringLiteral("T_GEST_STEP")] = {
        {field("S_ID", db::FieldType::Text), field("NOM_POSTE", db::FieldType::Text)},
        {{QStringLiteral("0601"), QStringLiteral("POSTE1")}}};
    // A computed table; without Patch0 it is left empty for the recalculation to rebuild.
    source->tables[QStringLiteral("T_RESULT_J")] = {
        {field("CODE_OUVR", db::FieldType::Text), field("DATE_MESURE", db::FieldType::DateTime),
         field("CODE_PARAM", db::FieldType::Text)},
        {{QStringLiteral("0601"), db::naiveDateTime(QDate(2024, 5, 1)), QStringLiteral("1313")}}};
    // The source has no C_CHEMIN rows, so this row is erased by emptying the table and copying
    // nothing.
    conn().exec(QStringLiteral("INSERT INTO C_CHEMIN (ID, CHEMIN) VALUES ('ETAT', '/ancien')"));
    // A lock row of this database, which the fill also removes.
    conn().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('verrou', 'POSTE2')"));
    conn().exec(QStringLiteral("INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE) "
                               "VALUES ('0601', 'STEP', '3', 'AGRI', 2024)"));

    const QString file = path(QStringLiteral("ancienne.mdb"));
    chooser.reply(file);
    prompts.reply(ui::Answer::No); // "Access"
    // Prompt and chooser replies are queued separately, so their order here does not matter.
    EXPECT_TRUE(runPatch()) << log.lines.join('\n').toStdString();

    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("A partir d'une base access ou d'une sauvegarde (DUMP) ?")});
    EXPECT_EQ(chooser.dialogs().first().filter, QStringLiteral("Fichiers d'import/export (*.mdb)"));
    EXPECT_EQ(openedFile, file);
    EXPECT_EQ(recalculations, 1);
    EXPECT_EQ(log.lines.mid(0, 5), (QStringList{QStringLiteral("Passage de la version 0.0.0 à la version 1.0.0"), QString(),
                                                QStringLiteral("Mise à jour Access vers PostgreSQL"), QString(57, '-'),
                                                QString()}));
    EXPECT_EQ(closingLine(), kSuccess);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("ALTER SEQUENCE L_INTERVENANT_CODE_INTERVENANT_SEQ RESTART WITH 13")));
    // The version row is written by an insert the patch logs, not copied from the source.
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("INSERT INTO BASE_STATUT (ID,BASE_VERSION,BASE_DATE) VALUES (:ID,:BASE_VERSION,:BASE_DATE)")));

    EXPECT_EQ(schema::VersionChain::readVersion(conn()), 1);
    // The date comes from the patch's own row, 2021-03-31, not from the source's 2020-01-01.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT BASE_DATE FROM BASE_STATUT")).toDateTime(),
              db::naiveDateTime(QDate(2021, 3, 31)));
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_INTERVENANT")), 2);
    // nextValue consumes the value it reads.
    EXPECT_EQ(nextValue(conn(), QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 13);
    EXPECT_EQ(nextValue(conn(), QStringLiteral("T_PT_MESURE_CODE_PTM_SEQ")), 9);
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("C_CHEMIN")), 0);
    // Neither the old installation's locks nor this database's are kept.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("T_GEST_STEP")), 0);
    // Tables the older database does not have are left as they are.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("T_REUT")), 1);
    // The computed tables are not copied: the recalculation rebuilds them.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("T_RESULT_J")), 0);
    EXPECT_FALSE(source); // handed over, and closed by the patch
}

TEST_F(FirstFillTest, WithPatch0AllTheComputedTablesAreCopiedAndNothingIsRecalculated)
{
    // With Patch0 set to "ALL", the computed tables are copied and the recalculation hook is not
    // called.
    globals().Patch0 = QStringLiteral("ALL");
    source->tables[QStringLiteral("T_RESULT_J")] = {
        {field("CODE_OUVR", db::FieldType::Text), field("DATE_MESURE", db::FieldType::DateTime),
         field("CODE_PARAM", db::FieldType::Text)},
        {{QStringLiteral("0601"), db::naiveDateTime(QDate(2024, 5, 1)), QStringLiteral("1313")}}};
    chooser.reply(path(QStringLiteral("a.mdb")));
    prompts.reply(ui::Answer::No);
    ASSERT_TRUE(runPatch()) << log.lines.join('\n').toStdString();
    EXPECT_EQ(recalculations, 0);
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("T_RESULT_J")), 1);
}

// For each case, the last log lines must be the case's lines, then the patch error text, then an
// empty line. No recalculation may run and the version must stay 0.
TEST_F(FirstFillTest, AccessBranchRefusals)
{
    struct Case {
        const char* name;
        std::function<void(FirstFillTest&)> arrange;
        // A "%1" in these lines is replaced by the chosen file's path.
        QStringList lastLines; // before the error line
    } cases[] = {
        {"no file chosen", [](FirstFillTest& t) { t.chooser.reply(std::nullopt); },
         {QStringLiteral("Annulation de la mise à jour")}},
        {"file that cannot be opened",
         [](FirstFillTest& t) {
             t.chooser.reply(t.path(QStringLiteral("x.mdb")));
             t.openFailure = QStringLiteral("illisible");
         },
         {QStringLiteral("Connexion au fichier %1 impossible [illisible]"), QStringLiteral("Annulation de la mise à jour")}},
        {"older version",
         [](FirstFillTest& t) {
             t.chooser.reply(t.path(QStringLiteral("x.mdb")));
             t.source->tables[QStringLiteral("BASE_STATUT")] = versionTable({{1, "1.10.120"}, {2, "1.10.119"}});
         },
         {QStringLiteral("La base de données Quendal doit être en version 1.10.120 pour pouvoir être importée (Version "
                         "actuelle : 1.10.119) !"),
          QStringLiteral("Annulation de la mise à jour")}},
        {"newer version",
         [](FirstFillTest& t) {
             t.chooser.reply(t.path(QStringLiteral("x.mdb")));
             t.source->tables[QStringLiteral("BASE_STATUT")] = versionTable({{7, "1.11.0"}});
         },
         {QStringLiteral("La base de données Quendal doit être en version 1.10.120 pour pouvoir être importée (Version "
                         "actuelle : 1.11.0) !"),
          QStringLiteral("Annulation de la mise à jour")}},
        {"not a Quendal database",
         [](FirstFillTest& t) {
             t.chooser.reply(t.path(QStringLiteral("x.mdb")));
             t.source->missing.append(QStringLiteral("BASE_STATUT"));
         },
         {QStringLiteral("Le fichier %1 n'est pas une base Quendal [La table BASE_STATUT n'existe pas dans la base de "
                         "données Access.]"),
          QStringLiteral("Annulation de la mise à jour")}},
        {"a table of the list is missing",
         [](FirstFillTest& t) {
             t.chooser.reply(t.path(QStringLiteral("x.mdb")));
             t.source->missing.append(QStringLiteral("L_ZS"));
         },
         {QStringLiteral("Erreur de lecture de la table L_ZS [La table L_ZS n'existe pas dans la base de données Access.]")}},
    };
    for (const Case& c : cases) {
        // A fresh source and globals for each case. The temporary folder, prompts and chooser
        // stay, so each case queues exactly the replies it uses.
        SetUp();
        log.lines.clear();
        recalculations = 0;
        // With BASE_STATUT empty the version reads 0, so the check below proves a refusal writes
        // no version.
        conn().exec(QStringLiteral("DELETE FROM BASE_STATUT"));
        c.arrange(*this);
        prompts.reply(ui::Answer::No);
        EXPECT_FALSE(runPatch()) << c.name;
        QStringList expected;
        for (const QString& l : c.lastLines)
            expected.append(l.contains(QLatin1String("%1")) ? l.arg(path(QStringLiteral("x.mdb"))) : l);
        expected.append(schema::patchErrorText(QStringLiteral("0.0.0"), QStringLiteral("1.0.0")));
        expected.append(QString());
        EXPECT_EQ(log.lines.mid(log.lines.size() - expected.size()), expected) << c.name;
        EXPECT_EQ(recalculations, 0) << c.name;
        EXPECT_EQ(schema::VersionChain::readVersion(conn()), 0) << c.name;
        // SetUp does not clear it, so it would leak into the next case.
        openFailure.reset();
    }
}

TEST_F(FirstFillTest, TheChainGoesOnWithPatchesTwoToTwentyEightAfterAnAccessFill)
{
    chooser.reply(path(QStringLiteral("a.mdb")));
    prompts.reply(ui::Answer::No);
    // The chain runs the first fill as patch 1, then every later patch up to the current version.
    schema::VersionChain chain(conn(), makeFirstFill(hooks));
    EXPECT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(schema::VersionChain::readVersion(conn()), schema::kCurrentVersion);
    EXPECT_EQ(log.lines.last(), schema::chainSuccessText());
}

// ----------------------------------------------------------------- dump branch

TEST_F(FirstFillTest, DumpBranchRestoresTheDumpAndEndsTheProgram)
{
    // A second database at version 26 with its own rows, dumped to the file that is then restored.
    schematest::SchemaDatabase saved;
    schematest::setVersion(saved.conn(), 26);
    saved.conn().exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (30, 'Labo')"));
    saved.conn().exec(QStringLiteral("INSERT INTO C_CHEMIN (ID, CHEMIN) VALUES ('EXPORT', '/exports')"));
    const QString file = path(QStringLiteral("sauvegarde.sql"));
    db::PostgresDump(saved.conn()).backup(file);

    // Yes chooses the dump; the confirmation is asked after the file is chosen.
    prompts.reply(ui::Answer::Yes); // "DUMP"
    chooser.reply(file);
    prompts.replyConfirm(true);
    schema::VersionChain chain(conn(), makeFirstFill(hooks));
    // The chain does not go on over the restored database.
    EXPECT_FALSE(chain.run(log));
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("L'application va maintenant s'arrêter.")});
    // Equal fingerprints mean every table holds the same rows as the dumped database.
    EXPECT_EQ(fingerprint(conn()), fingerprint(saved.conn()));
    // The code 30 in the dump leads the restored sequence to give 31.
    EXPECT_EQ(nextValue(conn(), QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 31);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Importation en cours...")));
    EXPECT_EQ(log.lines.last(), QStringLiteral("ALTER SEQUENCE L_DIRECTIVES_NUMERO_SEQ RESTART WITH 1"));
    EXPECT_FALSE(log.lines.contains(schema::patchErrorText(QStringLiteral("0.0.0"), QStringLiteral("1.0.0"))));
    // Progress is counted in percent for the dump branch, unlike the row counts of a copy.
    EXPECT_EQ(log.progressMaximum, 100);
    EXPECT_EQ(log.progressPosition, 100);
    EXPECT_EQ(recalculations, 0);
}

TEST_F(FirstFillTest, DumpBranchRefusalsAndFailuresLeaveTheDatabaseAsItWas)
{
    const QString missing = path(QStringLiteral("absent.sql"));
    const QString wrongExtension = path(QStringLiteral("dump.txt"));
    // The header says version 26, but the file name ends in .txt.
    writeFile(wrongExtension, QByteArray(kDumpVersionPrefix) + "26'\n");
    const QString tooRecent = path(QStringLiteral("recent.sql"));
    // A dump claiming version 29, which the test expects to be refused as newer than the program.
    writeFile(tooRecent, QByteArray(kDumpVersionPrefix) + "29'\n");
    const QString broken = path(QStringLiteral("casse.sql"));
    // A valid header and two deletes, then an insert into a table that does not exist. The replay
    // fails partway, and the test expects the deletes to be undone.
    writeFile(broken, QByteArray(kDumpVersionPrefix) + "26', '1.0.25', NULL, NULL);\nDELETE FROM c_chemin;\n"
                                                       "DELETE FROM l_agences;\nINSERT INTO absente(x) VALUES ('1');\n");
    const QString unchanged = QStringLiteral("\nLa base de données n'a pas été modifiée.");

    // An empty message means no message box may appear; a missing confirm means the confirmation
    // must not be asked.
    struct Case {
        const char* name;
        std::optional<QString> file;
        std::optional<bool> confirm;
        QString message;
    } cases[] = {
        {"no file chosen", std::nullopt, std::nullopt, {}},
        {"missing file", missing, std::nullopt, QStringLiteral("Le fichier [%1] n'existe pas !").arg(missing)},
        {"not confirmed", tooRecent, false, {}},
        {"wrong extension", wrongExtension, true, QStringLiteral("L'extension du fichier doit être [.sql] !")},
        {"too recent", tooRecent, true,
         QStringLiteral("La version du DUMP est supérieure à celle du programme, veuillez faire une mise à jour de "
                        "l'application avant.")},
        {"failing replay", broken, true, QStringLiteral("Erreur lors de l'importation (DUMP) [")},
    };
    // A row the broken dump would delete, so a replay that stuck would change the fingerprint.
    conn().exec(QStringLiteral("INSERT INTO L_AGENCES (AG_ID, AG_NOM) VALUES ('04', 'Loire-Bretagne')"));
    const auto before = fingerprint(conn());
    for (const Case& c : cases) {
        // Clears leftover replies and messages of the previous case.
        prompts.clear();
        log.lines.clear();
        prompts.reply(ui::Answer::Yes);
        chooser.reply(c.file);
        if (c.confirm)
            prompts.replyConfirm(*c.confirm);
        EXPECT_FALSE(runPatch()) << c.name;
        const QStringList messages = prompts.messages();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(messages.size(), 1) << c.name;
            EXPECT_TRUE(messages[0].startsWith(c.message)) << c.name << ": " << messages[0].toStdString();
        }
        if (QLatin1String(c.name) == QLatin1String("failing replay")) {
            // The failing replay's message ends with the file and the sentence saying the database
            // was not changed.
            EXPECT_TRUE(messages[0].endsWith(QStringLiteral(") depuis le fichier %1.").arg(broken) + unchanged));
        }
        EXPECT_EQ(closingLine(), schema::patchErrorText(QStringLiteral("0.0.0"), QStringLiteral("1.0.0"))) << c.name;
        EXPECT_TRUE(exitCodes.isEmpty()) << c.name;
        EXPECT_TRUE(prompts.allRepliesUsed()) << c.name;
        EXPECT_EQ(fingerprint(conn()), before) << c.name;
    }
}
