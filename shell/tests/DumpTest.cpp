/*
 * Tests the database dump: the scan for the version a dump file carries, the check that decides
 * whether a file may be restored, backup and restore through PostgresDump, and the tools window
 * commands RunDumpBackup and RunDumpRestore. Helpers from the support headers write and read
 * files, fingerprint a database's contents and build databases at a chosen schema version. Backup
 * tests fill a source, write it, replay the file into another database and compare the
 * fingerprints and catalogues of the two. Any restore that fails must leave the target as it was.
 * Command tests put the connection settings in the globals, script the file chooser and the
 * prompts, and record calls to the password, reopening and exit hooks.
 */
#include "DumpTestSupport.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/RecordingPatchLog.h"
#include "shell/testsupport/ScriptedFileChooser.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/core/Dump.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"
#include "shell/schema/Patches.h"
#include "shell/schema/VersionChain.h"
#include "platform/db/dump/PostgresDump.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::dumptest;
using db::DumpError;
using db::PostgresDump;

namespace {

// The version id is read from the bytes right after this prefix; the first test pins its length at
// 72.
const QByteArray kPrefix = kDumpVersionPrefix;

// Builds a complete version row for the given id, with the same tail as the rows a backup writes.
QByteArray versionLine(const QByteArray& id)
{
    return kPrefix + id + "', '1.0.x', NULL, '2021-03-31 00:00:00');";
}

// Each line gets the ending, the last one included, and the scan reads from an in-memory buffer,
// so one list can be tried with LF and with CR LF without touching files.
int scanLines(const QList<QByteArray>& lines, const QByteArray& lineEnd = "\n")
{
    QByteArray text;
    for (const QByteArray& l : lines)
        text += l + lineEnd;
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    return scanDumpVersion(buffer);
}

} // namespace

// --------------------------------------------------------------- version scan

TEST(DumpVersionScan, ReadsTheIdAfterThePrefix)
{
    EXPECT_EQ(kPrefix.size(), 72);
    // Each line is paired with the id expected, or -1 when it is not a version row: the id must
    // begin with a digit right after the prefix and may end at a quote or at the end of the line.
    struct Case {
        QByteArray line;
        int expected;
    } cases[] = {
        {versionLine("26"), 26},
        {versionLine("7"), 7},     // one digit, read from position 73 alone
        {versionLine("100"), 100}, // three digits read whole
        {kPrefix + "1'", 1},
        {kPrefix + "12", 12},      // the line may end right after the id
        {kPrefix + "x1'", -1},
        {kPrefix, -1},
        {"  " + versionLine("26"), -1}, // the prefix must start the line
        {"INSERT INTO base_statut(id, base_version) VALUES ('26', '1.0.25');", -1},
        {"DELETE FROM c_chemin;", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dumpVersionOfLine(c.line), c.expected) << c.line.toStdString();
}

TEST(DumpVersionScan, TakesTheHighestVersionUpToTheSentinel)
{
    // Ids 1 to 26 in ascending order, as the rows of a version 26 dump.
    QList<QByteArray> upTo26;
    for (int i = 1; i <= 26; ++i)
        upTo26.append(versionLine(QByteArray::number(i)));

    // The scan keeps the highest id seen and stops at the sentinel, here the DELETE FROM c_chemin
    // line; with 3, then SELECT 1, then 9 and no sentinel, it reads to the end and gives 9.
    struct Case {
        const char* name;
        QList<QByteArray> lines;
        int expected;
    } cases[] = {
        {"no version line", {"DROP TABLE IF EXISTS base_statut CASCADE;", "DELETE FROM c_chemin;"}, -1},
        {"empty file", {}, -1},
        {"version 26", upTo26 + QList<QByteArray>{"DELETE FROM c_chemin;", "INSERT INTO c_chemin(id, chemin) VALUES ('ETAT', '/x');"}, 26},
        {"version 27", upTo26 + QList<QByteArray>{versionLine("27"), "DELETE FROM c_chemin;"}, 27},
        {"missing sentinel: read to the end", QList<QByteArray>{versionLine("3"), "SELECT 1;", versionLine("9")}, 9},
        {"lines after the sentinel are not read", {versionLine("4"), "DELETE FROM c_chemin;", versionLine("27")}, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scanLines(c.lines), c.expected) << c.name;
        // The same cases with CR LF endings show a trailing CR spoils neither the id nor the
        // sentinel match.
        EXPECT_EQ(scanLines(c.lines, "\r\n"), c.expected) << c.name << " (CR LF)";
    }
}

TEST(DumpVersionScan, DecidesWhetherADumpMayBeRestored)
{
    QTemporaryDir dir;
    ui::ScriptedPrompts prompts;
    // While the scope lives, messages go to the scripted prompts, so each case can compare what
    // the user would have read.
    ui::PromptsScope scope(prompts);
    struct Case {
        QByteArray content;
        bool accepted;
        const char* message;
    } cases[] = {
        {versionLine("26") + "\nDELETE FROM c_chemin;\n", true, nullptr},
        {versionLine("27") + "\nDELETE FROM c_chemin;\n", true, nullptr},
        {versionLine("28") + "\nDELETE FROM c_chemin;\n", true, nullptr},
        {versionLine("0") + "\n", true, nullptr},
        {versionLine("29") + "\n", false,
         "La version du DUMP est supérieure à celle du programme, veuillez faire une mise à jour de l'application avant."},
        {"SELECT 1;\n", false, "Impossible de lire le numéro de version du DUMP !"},
    };
    for (const Case& c : cases) {
        // Cleared per case so each comparison sees only that case's messages.
        prompts.clear();
        const QString path = dir.filePath(QStringLiteral("v.sql"));
        writeFile(path, c.content);
        EXPECT_EQ(checkDumpVersion(path), c.accepted) << c.content.toStdString();
        EXPECT_EQ(prompts.messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList());
    }
    prompts.clear();
    // A file that does not exist gets the same message as one with no version row.
    EXPECT_FALSE(checkDumpVersion(dir.filePath(QStringLiteral("absent.sql"))));
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Impossible de lire le numéro de version du DUMP !")});
}

// ----------------------------------------------------------- backup / restore

namespace {

class DumpDatabaseTest : public ::testing::Test {
protected:
    // Each test writes its files into this directory, so it must have been created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Rows that exercise every kind of value a dump must carry.
    static void fillSample(db::Connection& c)
    {
        // Version 26 gives the 26 version rows counted in the backup test.
        schematest::setVersion(c, 26);
        // The column is widened so the 200-character value below fits.
        c.exec(QStringLiteral("ALTER TABLE L_PARAM_AS ALTER COLUMN LIB_LONG TYPE VARCHAR(255)"));
        c.exec(QStringLiteral("INSERT INTO C_CHEMIN (ID, CHEMIN) VALUES ('ETAT', :P)"),
               {{"P", QStringLiteral("/srv/états/l'usine\\rapports")}});
        c.exec(QStringLiteral("INSERT INTO L_PARAM_AS (CODE, NOM, LIB_LONG) VALUES ('1313', :N, :L)"),
               {{"N", QStringLiteral("Demande Biochimique en oxygène en 5 jours (D.B.O.5)")},
                {"L", QString(200, QChar(u'é'))}});
        // Row 7 carries newlines, a tab, CR LF, both quotes, a backslash sequence and a semicolon;
        // row 42 a NULL, so the dump must keep escapes apart from NULL.
        for (int code : {7, 42})
            c.exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM, COMMENTAIRE) VALUES (:C, :N, :M)"),
                   {{"C", code}, {"N", QStringLiteral("Labo n°%1 « test »").arg(code)},
                    {"M", code == 7 ? QVariant(QStringLiteral("ligne 1\nligne 2\ttab\r\nfin ' \" \\N \\ ;"))
                                    : db::nullOf(db::FieldType::Text)}});
        // The name mixes a semicolon, quotes, comment markers and dollar signs; S_COMMENTAIRE is
        // an empty string, not NULL; 0.1 + 0.2 has no short decimal form, and the time has
        // milliseconds.
        c.exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_COMMENTAIRE, S_X, S_DATE_M_E_S) VALUES "
                              "('060000000001', :N, '', :X, :D)"),
               {{"N", QStringLiteral("Station; \"principale\" -- /* pas un commentaire */ $$")},
                {"X", 0.1 + 0.2},
                {"D", db::naiveDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))}});
        c.exec(QStringLiteral("INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE) VALUES (5, 'A3', '060000000001')"));
        // The plant owed its recalculation: the mark says which results
        // of the dump are stale.
        c.exec(QStringLiteral("INSERT INTO T_RECALCUL_DU (S_ID, DATE_DEBUT, DATE_FIN, CALC_PT_STEP, CALC_PT_RES, NOM_POSTE, "
                              "DATE_MAJ, GENERATION) VALUES ('060000000001', '2024-01-01', '2024-01-05', 'O', 'N', "
                              "'POSTE A', '2024-03-01 10:00:00', '5f0c1d9e-3b1a-4c8e-9d2f-7a6b5c4d3e2f')"));
        // One third, values near both ends of the double range, zero and a long decimal check that
        // every digit survives the round trip.
        const double values[] = {1.0 / 3.0, 1e-300, -2.5e300, 0.0, 123456789.123456789};
        for (int i = 0; i < 5; ++i)
            c.exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, LQANA, DHANALYSE) "
                                  "VALUES (5, :D, '1313', :V, :L, :H)"),
                   {{"D", db::naiveDateTime(QDate(2024, 1, 1 + i))},
                    {"V", values[i]},
                    {"L", i == 2 ? db::nullOf(db::FieldType::Double) : QVariant(0.5)},
                    {"H", i == 1 ? db::nullOf(db::FieldType::DateTime)
                                 : QVariant(db::naiveDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 1)))}});
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(DumpDatabaseTest, BackupThenRestoreGivesTheSameDatabase)
{
    schematest::SchemaDatabase source;
    fillSample(source.conn());
    const QString file = path(QStringLiteral("sauvegarde.sql"));
    QStringList objects;
    QList<int> percents;
    PostgresDump backup(source.conn());
    // Each call names an object with its position from 1 to count; the percents gathered must
    // never go down.
    backup.setBackupProgress([&](const QString& name, int number, int count, int percent) {
        EXPECT_GE(number, 1);
        EXPECT_LE(number, count);
        objects.append(name);
        percents.append(percent);
    });
    const PostgresDump::Stats written = backup.backup(file);
    EXPECT_EQ(written.tables, 96);
    // Every row fillSample makes: 26 version rows, then 1 + 1 + 2 + 1 + 1 + 1 + 5 across the other
    // tables, 38 in all.
    EXPECT_EQ(written.rows, 26 + 1 + 1 + 2 + 1 + 1 + 1 + 5);
    EXPECT_TRUE(objects.contains(QStringLiteral("t_mesures_step")));
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

    // The lines the version scan relies on, and one statement per line.
    const QByteArray text = readFile(file);
    const QList<QByteArray> lines = text.split('\n');
    // The sentinel must come after the opening line, with every version row before it and none
    // after, so a scan that stops there still sees the highest id.
    const qsizetype sentinel = lines.indexOf(QByteArray(kDumpVersionScanEnd));
    ASSERT_GT(sentinel, 0);
    EXPECT_GE(lines.indexOf(kPrefix + "1', '1.0.0', NULL, '2021-03-31 00:00:00');"), 0);
    EXPECT_LT(lines.indexOf(kPrefix + "26', '1.0.25', NULL, '2021-03-31 00:00:00');"), sentinel);
    for (qsizetype i = sentinel + 1; i < lines.size(); ++i)
        EXPECT_EQ(dumpVersionOfLine(lines[i]), -1);
    EXPECT_EQ(scanDumpVersion(file), 26);
    // Between the opening and closing lines, one statement per line.
    ASSERT_GE(lines.size(), 3);
    // Opening line first, then the closing line built from the counts, then nothing after the
    // final newline; every line between ends with ';', so values holding newlines must be escaped
    // within one line.
    EXPECT_EQ(lines.first(), QByteArray(db::kDumpOpeningLine));
    EXPECT_EQ(lines[lines.size() - 2], db::dumpClosingLine({written.tables, written.rows}));
    EXPECT_TRUE(lines.last().isEmpty());
    for (qsizetype i = 1; i < lines.size() - 2; ++i)
        EXPECT_TRUE(lines[i].endsWith(';')) << lines[i].toStdString();

    // Into an empty database: the dump carries the tables themselves.
    testsupport::TestDatabase emptyTarget(QStringLiteral("qt_dump_target"));
    auto target = emptyTarget.connect();
    int lastPercent = -1;
    PostgresDump restore(*target);
    // Restore progress never goes down and ends at 100.
    restore.setRestoreProgress([&](int percent) {
        EXPECT_GE(percent, lastPercent);
        lastPercent = percent;
    });
    const PostgresDump::Stats replayed = restore.restore(file);
    EXPECT_EQ(replayed.rows, written.rows);
    EXPECT_EQ(lastPercent, 100);
    // The dump carries rows, not sequence positions, so the sequences are restarted after the
    // restore.
    EXPECT_TRUE(UpdateSequence(*target));

    EXPECT_EQ(fingerprint(*target), fingerprint(source.conn()));
    const schematest::Catalogue a = schematest::readCatalogue(source.conn());
    const schematest::Catalogue b = schematest::readCatalogue(*target);
    EXPECT_EQ(a.tables, b.tables);
    EXPECT_EQ(a.primaryKeys, b.primaryKeys);
    EXPECT_EQ(a.indexes, b.indexes);
    EXPECT_EQ(a.sequences, b.sequences);
    EXPECT_EQ(a.otherConstraints, b.otherConstraints);

    // Values survive exactly, and the sequences restart after the highest keys.
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT COMMENTAIRE FROM L_INTERVENANT WHERE CODE_INTERVENANT = 7")).toString(),
              QStringLiteral("ligne 1\nligne 2\ttab\r\nfin ' \" \\N \\ ;"));
    EXPECT_TRUE(target->scalar(QStringLiteral("SELECT COMMENTAIRE FROM L_INTERVENANT WHERE CODE_INTERVENANT = 42")).isNull());
    // The empty comment comes back empty rather than NULL.
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT S_COMMENTAIRE FROM T_STEP")).toString(), QString());
    EXPECT_FALSE(target->scalar(QStringLiteral("SELECT S_COMMENTAIRE FROM T_STEP")).isNull());
    // Exact equality on doubles shows the dump writes enough digits to rebuild the same value.
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT S_X FROM T_STEP")).toDouble(), 0.1 + 0.2);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2024-01-01'")).toDouble(),
              1.0 / 3.0);
    // Highest L_INTERVENANT key 42 gives 43, highest T_PT_MESURE key 5 gives 6, and the empty
    // T_COMMENTAIRE starts at 1.
    EXPECT_EQ(nextValue(*target, QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 43);
    EXPECT_EQ(nextValue(*target, QStringLiteral("T_PT_MESURE_CODE_PTM_SEQ")), 6);
    EXPECT_EQ(nextValue(*target, QStringLiteral("T_COMMENTAIRE_CODE_COMMENTAIRE_SEQ")), 1);
}

TEST_F(DumpDatabaseTest, RestoreReplacesTheContentOfAnotherDatabase)
{
    schematest::SchemaDatabase source;
    fillSample(source.conn());
    const QString file = path(QStringLiteral("s.sql"));
    PostgresDump(source.conn()).backup(file);

    schematest::SchemaDatabase target;
    // A target at another version with rows of its own: the restore must remove them and bring the
    // source's schema and rows.
    schematest::setVersion(target.conn(), 3);
    target.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('999', 'à effacer')"));
    target.conn().exec(QStringLiteral("INSERT INTO L_INTERVENANT (CODE_INTERVENANT, NOM) VALUES (500, 'à effacer')"));
    PostgresDump(target.conn()).restore(file);
    UpdateSequence(target.conn());
    EXPECT_EQ(fingerprint(target.conn()), fingerprint(source.conn()));
    EXPECT_EQ(nextValue(target.conn(), QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 43);
}

// A dump written before the table of the recalculations owed has none: the
// restore leaves the table of the database it replaces as it was, and the
// next start's version chain makes it anew, empty, since its marks spoke of
// results the dump replaced.
TEST_F(DumpDatabaseTest, AnOlderDumpLeavesNoRecalculationOwedOnceTheChainHasRun)
{
    const QString plant = QStringLiteral("060000000001");
    schematest::SchemaDatabase older;
    schematest::setVersion(older.conn(), 26);
    // The older schema lacks T_RECALCUL_DU, so its dump holds neither the table nor its rows.
    older.conn().exec(QStringLiteral("DROP TABLE T_RECALCUL_DU"));
    older.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES (:S, 'Station')"), {{"S", plant}});
    const QString file = path(QStringLiteral("ancienne.sql"));
    PostgresDump(older.conn()).backup(file);

    schematest::SchemaDatabase target;
    schematest::setVersion(target.conn(), schema::kCurrentVersion);
    oweRecalculation(target.conn(), plant, OwedRecalculation{QDate(2024, 1, 1), QDate(2024, 1, 31), false, false});
    PostgresDump(target.conn()).restore(file);
    // The version now comes from the dump, while the target's own mark in T_RECALCUL_DU is still
    // there.
    EXPECT_EQ(schema::VersionChain::readVersion(target.conn()), 26);
    EXPECT_EQ(schematest::rowCount(target.conn(), QStringLiteral("T_RECALCUL_DU")), 1);

    ui::ScriptedPrompts prompts;
    // Scripted prompts take any message the chain shows, so the chain runs without a user.
    ui::PromptsScope scope(prompts);
    schema::RecordingPatchLog log;
    // If the chain fails, its log is printed with the failure.
    ASSERT_TRUE(schema::VersionChain(target.conn()).run(log)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(schema::VersionChain::readVersion(target.conn()), schema::kCurrentVersion);
    EXPECT_EQ(owedRecalculation(target.conn(), plant), std::nullopt);
    EXPECT_EQ(schematest::rowCount(target.conn(), QStringLiteral("T_RECALCUL_DU")), 0);
}

// A dump written before lock rows named the copy of the program that wrote
// them: the restore brings its rows, the next start's version chain gives
// the table its column, and the rows, naming no running copy, lock nothing.
TEST_F(DumpDatabaseTest, TheLockRowsOfAnOlderDumpLockNothingOnceTheChainHasRun)
{
    const QString plant = QStringLiteral("060000000001");
    schematest::SchemaDatabase older;
    schematest::setVersion(older.conn(), schema::kCurrentVersion - 1);
    // Without CLE_COPIE the rows cannot name a running copy; the chain adds the column back,
    // empty.
    older.conn().exec(QStringLiteral("ALTER TABLE T_GEST_STEP DROP COLUMN CLE_COPIE"));
    older.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES (:S, 'Station')"), {{"S", plant}});
    older.conn().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE, ETAT) VALUES (:S, 'AUTRE-POSTE', 'C'),"
                                     " (:S, 'POSTE-B', 'I')"),
                      {{"S", plant}});
    const QString file = path(QStringLiteral("verrous.sql"));
    PostgresDump(older.conn()).backup(file);

    schematest::SchemaDatabase target;
    schematest::setVersion(target.conn(), schema::kCurrentVersion);
    PostgresDump(target.conn()).restore(file);
    EXPECT_EQ(schema::VersionChain::readVersion(target.conn()), schema::kCurrentVersion - 1);

    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    schema::RecordingPatchLog log;
    ASSERT_TRUE(schema::VersionChain(target.conn()).run(log)) << log.lines.join('\n').toStdString();
    EXPECT_EQ(schema::VersionChain::readVersion(target.conn()), schema::kCurrentVersion);
    // Both restored rows have no CLE_COPIE, and the plant reads as unlocked.
    EXPECT_EQ(target.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_GEST_STEP WHERE CLE_COPIE IS NULL")).toInt(), 2);
    EXPECT_FALSE(isPlantLocked(target.conn(), plant));
    const PlantLockResult opened = acquirePlantLock(target.conn(), plant, QStringLiteral("POSTE-A"));
    EXPECT_EQ(opened.opening, PlantOpening::ReadWrite);
    // Taking the lock left only POSTE-A's row, so the two restored rows did not survive it.
    EXPECT_EQ(target.conn().scalar(QStringLiteral("SELECT string_agg(NOM_POSTE, ',') FROM T_GEST_STEP")).toString(),
              QStringLiteral("POSTE-A"));
}

TEST_F(DumpDatabaseTest, AFailingRestoreLeavesTheDatabaseUnchanged)
{
    schematest::SchemaDatabase source;
    fillSample(source.conn());
    const QString good = path(QStringLiteral("bon.sql"));
    PostgresDump(source.conn()).backup(good);
    const QByteArray text = readFile(good);

    schematest::SchemaDatabase target;
    // A target at version 12 with a row of its own, so a replay that stopped halfway would change
    // both its rows and its tables.
    schematest::setVersion(target.conn(), 12);
    target.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('123', 'conservée')"));
    const auto before = fingerprint(target.conn());
    const auto catalogueBefore = schematest::readCatalogue(target.conn()).tables;

    // A row that breaks a key once the keys are made again (the file still
    // holds the rows it announces), and, in a dump from elsewhere, a
    // statement the server refuses after every table was replaced.
    const QByteArray row26 = kPrefix + "26', '1.0.25', NULL, '2021-03-31 00:00:00');";
    ASSERT_GE(text.indexOf(row26), 0);
    // Turning the row for 26 into a second row for 25 breaks the key of base_statut only once the
    // keys are made again.
    const QByteArray duplicate = QByteArray(text).replace(row26, kPrefix + "25', '1.0.25', NULL, '2021-03-31 00:00:00');");
    // Dropping the first line, the opening line, gives the file of the comment above.
    const QByteArray foreign = text.mid(text.indexOf('\n') + 1);
    struct Case {
        const char* name;
        QByteArray content;
        const char* expectedMessage;
    } cases[] = {
        {"duplicate key", duplicate, "pk_base_statut"},
        {"refused statement", foreign + "ALTER TABLE t_absente ADD CONSTRAINT pk_x PRIMARY KEY (x);\n", "t_absente"},
        {"a COMMIT of the file does not split the restore", foreign + "COMMIT;\nINSERT INTO t_absente (x) VALUES (1);\n",
         "t_absente"},
    };
    for (const Case& c : cases) {
        const QString file = path(QStringLiteral("mauvais.sql"));
        writeFile(file, c.content);
        try {
            PostgresDump(target.conn()).restore(file);
            ADD_FAILURE() << c.name << ": the restore succeeded";
        } catch (const DumpError& e) {
            // The error names the cause and the line of the file where it happened.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expectedMessage))) << c.name << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("ligne "))) << c.name;
        }
        // After each failure no transaction stays open, and neither the rows nor the list of
        // tables changed.
        EXPECT_FALSE(target.conn().inTransaction()) << c.name;
        EXPECT_EQ(fingerprint(target.conn()), before) << c.name;
        EXPECT_EQ(schematest::readCatalogue(target.conn()).tables, catalogueBefore) << c.name;
    }
}

TEST_F(DumpDatabaseTest, ReplaysPlainSqlWrittenByOtherTools)
{
    testsupport::TestDatabase database(QStringLiteral("qt_dump_plain"));
    auto c = database.connect();
    c->exec(QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, txt text, d double precision, ts timestamp, b boolean)"));
    const QString file = path(QStringLiteral("autre.sql"));
    // The file begins with a byte order mark and uses BEGIN and COMMIT, statements over several
    // lines, a newline inside a string, E'' escapes, a nested block comment holding a semicolon,
    // quoted names, dollar quoting, rows of several values, casts, and a last statement without a
    // semicolon.
    writeFile(file,
              "\xEF\xBB\xBF-- written by hand; comments; and statements over several lines\n"
              "BEGIN;\n"
              "INSERT INTO t (id, txt, d, ts, b)\n  VALUES (1, 'deux\nlignes', 1.5, '31/03/2021 10:00:00', true);\n"
              "insert into t(id,txt,d,ts,b) values (+2,E'tab\\there \\'q\\' \\x41\\101\\u00e9',-0.25e1,NULL,FALSE);\n"
              "/* a block /* nested */ comment ; */ INSERT INTO \"t\" (\"id\", txt) VALUES (3, $q$dollar; 'quoted'$q$);\n"
              "INSERT INTO t (id, txt) VALUES (4, 'a'), (5, 'b');\n"
              "INSERT INTO t (id, txt, ts) VALUES (6, 'cast', '2021-01-02'::timestamp + interval '1 day');\n"
              "COMMIT;\n"
              "INSERT INTO t (id, txt, d) VALUES (7, 'dernière', 9)"); // no final semicolon
    PostgresDump(*c).restore(file);
    db::Query q(*c, QStringLiteral("SELECT id, txt, d, ts, b FROM t ORDER BY id"));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(q["ID"].toString(), q["TXT"].toString(), q["D"].isNull() ? QStringLiteral("-") : q["D"].toString(),
                         q["TS"].isNull() ? QStringLiteral("-") : q["TS"].toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         q["B"].isNull() ? QStringLiteral("-") : q["B"].toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    // Row 1's day-first timestamp is read day first, row 2's +2 and -0.25e1 become 2 and -2.5, row
    // 3's dollar-quoted text keeps its semicolon and quotes, and row 6 adds the interval's one
    // day.
    EXPECT_EQ(rows, (QStringList{
                        QStringLiteral("1|deux\nlignes|1.5|2021-03-31 10:00|true"),
                        QStringLiteral("2|tab\there 'q' AAé|-2.5|-|false"),
                        QStringLiteral("3|dollar; 'quoted'|-|-|-"),
                        QStringLiteral("4|a|-|-|-"),
                        QStringLiteral("5|b|-|-|-"),
                        QStringLiteral("6|cast|-|2021-01-03 00:00|-"),
                        QStringLiteral("7|dernière|9|-|-"),
                    }));
}

// ------------------------------------------------------- tools window commands

namespace {

// Runs the window commands on a schema database through the module the globals describe, recording
// what the hooks receive.
class DumpCommandTest : public DumpDatabaseTest {
protected:
    void SetUp() override
    {
        DumpDatabaseTest::SetUp();
        // Globals are reset first so settings left by another test cannot reach this connection.
        globals() = Globals{};
        const db::ConnectionParams p = testsupport::clusterParams(database.name());
        Globals& g = globals();
        g.aServer = p.server;
        g.aPort = QString::number(p.port);
        g.aUserName = p.user;
        g.aDatabase = p.database;
        module.install();
        ASSERT_TRUE(ConnectDatabase()) << lastConnectionError().toStdString();
    }
    void TearDown() override
    {
        // The database member outlives this call, so the module's connection is closed here.
        module.Connection.close();
    }

    // The application name the server holds for the module's connection shows whether the program
    // is in exclusive use.
    QString applicationName()
    {
        return module.Connection.scalar(QStringLiteral("SELECT current_setting('application_name')")).toString();
    }

    DumpRestoreHooks hooks()
    {
        DumpRestoreHooks h;
        // Counts the password prompts and gives the answer the test chose.
        h.askAdministratorPassword = [this] {
            ++passwordPrompts;
            return passwordAccepted;
        };
        // Records the application name at each reopening of the plant list.
        h.reopenPlantList = [this] { namesAtReopen.append(applicationName()); };
        h.exitProgram = [this](int code) { exitCodes.append(code); };
        return h;
    }

    schematest::SchemaDatabase database;
    testsupport::ConnectedModule module;
    ui::ScriptedPrompts prompts;
    ui::PromptsScope promptsScope{prompts};
    ScriptedFileChooser chooser;
    FileChooserScope chooserScope{chooser};
    int passwordPrompts = 0;
    bool passwordAccepted = true;
    QStringList namesAtReopen;
    QList<int> exitCodes;
};

} // namespace

TEST_F(DumpCommandTest, BackupAsksForAFileAndChecksItsExtension)
{
    fillSample(module.Connection);
    // No file chosen: the backup stops without a message.
    chooser.reply(std::nullopt);
    EXPECT_FALSE(RunDumpBackup());

    chooser.reply(path(QStringLiteral("copie.txt")));
    // A wrong extension is refused before any file is written.
    EXPECT_FALSE(RunDumpBackup());
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("L'extension du fichier doit être [.sql] !")});
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("copie.txt"))));

    prompts.clear();
    // A name without an extension is saved with .sql appended.
    chooser.reply(path(QStringLiteral("copie")));
    EXPECT_TRUE(RunDumpBackup());
    EXPECT_EQ(scanDumpVersion(path(QStringLiteral("copie.sql"))), 26);
    // The first prompt event opens the progress display with this text.
    EXPECT_EQ(prompts.events().first().text, QStringLiteral("Exportation de la base de données (DUMP)"));
    // The end is told once the progress display is gone, with the file written.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{QString::fromUtf8("Exportation terminée : la base de données a été sauvegardée dans le "
                                            "fichier %1.")
                              .arg(path(QStringLiteral("copie.sql")))});
    ASSERT_GE(prompts.events().size(), 2);
    EXPECT_EQ(prompts.events().last().kind, ui::ScriptedPrompts::Event::Kind::Message);
    // The closing message comes after the progress display ends.
    EXPECT_EQ(prompts.events()[prompts.events().size() - 2].kind, ui::ScriptedPrompts::Event::Kind::ProgressEnd);
    EXPECT_TRUE(prompts.progressTexts().contains(QStringLiteral("t_mesures_step")));
    EXPECT_EQ(chooser.dialogs().last().title, QStringLiteral("Sélection du fichier à exporter"));
    EXPECT_TRUE(chooser.dialogs().last().save);

    prompts.clear();
    const QString unwritable = path(QStringLiteral("absent/dossier/copie.sql"));
    chooser.reply(unwritable);
    // A folder that does not exist fails with the reason in brackets followed by the target path.
    EXPECT_FALSE(RunDumpBackup());
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages().first().startsWith(QStringLiteral("Erreur lors de la création du fichier d'exportation (DUMP) [")));
    EXPECT_TRUE(prompts.messages().first().endsWith(QStringLiteral(") vers %1.").arg(unwritable)));
}

TEST_F(DumpCommandTest, RestoreRefusalsBeforeExclusiveUseLeaveTheProgramRunning)
{
    passwordAccepted = false;
    // A refused password ends the command before any file dialog.
    EXPECT_EQ(RunDumpRestore(hooks()), RestoreOutcome::Refused);
    EXPECT_EQ(passwordPrompts, 1);
    EXPECT_TRUE(chooser.dialogs().isEmpty());

    passwordAccepted = true;
    auto other = database.connect();
    // A second connection under the program's usual name stands for another running copy, which
    // forbids exclusive use.
    other->setApplicationName(QStringLiteral("QUENDAL"));
    EXPECT_EQ(RunDumpRestore(hooks()), RestoreOutcome::Refused);
    EXPECT_EQ(prompts.messages(), QStringList{kExclusiveRefusal});
    EXPECT_TRUE(chooser.dialogs().isEmpty());
    EXPECT_TRUE(exitCodes.isEmpty());
    // The refusal gives the connection its usual name back, and the program keeps running.
    EXPECT_EQ(applicationName(), QStringLiteral("QUENDAL"));
}

TEST_F(DumpCommandTest, RestoreRefusalsAfterExclusiveUseEndTheProgramWithoutTouchingTheDatabase)
{
    schematest::setVersion(module.Connection, 5);
    const QString missing = path(QStringLiteral("absent.sql"));
    const QString good = path(QStringLiteral("bon.sql"));
    writeFile(good, versionLine("26") + "\nDELETE FROM c_chemin;\n");
    const QString badExtension = path(QStringLiteral("bon.txt"));
    writeFile(badExtension, versionLine("26") + "\n");
    const QString tooRecent = path(QStringLiteral("recent.sql"));
    writeFile(tooRecent, versionLine("29") + "\n");
    const QString noVersion = path(QStringLiteral("rien.sql"));
    writeFile(noVersion, "SELECT 1;\n");

    struct Case {
        const char* name;
        std::optional<QString> file;
        std::optional<bool> confirm;
        QStringList messages;
    } cases[] = {
        {"cancelled", std::nullopt, std::nullopt, {}},
        {"missing file", missing, std::nullopt, {QStringLiteral("Le fichier [%1] n'existe pas !").arg(missing)}},
        {"not confirmed", good, false, {}},
        {"wrong extension", badExtension, true, {QStringLiteral("L'extension du fichier doit être [.sql] !")}},
        {"too recent", tooRecent, true,
         {QStringLiteral("La version du DUMP est supérieure à celle du programme, veuillez faire une mise à jour de "
                         "l'application avant.")}},
        {"no version", noVersion, true, {QStringLiteral("Impossible de lire le numéro de version du DUMP !")}},
    };
    const auto before = fingerprint(module.Connection);
    for (const Case& c : cases) {
        prompts.clear();
        namesAtReopen.clear();
        exitCodes.clear();
        chooser.reply(c.file);
        if (c.confirm)
            prompts.replyConfirm(*c.confirm);
        EXPECT_EQ(RunDumpRestore(hooks()), RestoreOutcome::Ended) << c.name;
        EXPECT_EQ(prompts.messages(), c.messages) << c.name;
        // Once in exclusive use, every refusal ends the program with code 0.
        EXPECT_EQ(exitCodes, QList<int>{0}) << c.name;
        // Exclusive use while the dialogs run, then the usual name again.
        EXPECT_EQ(namesAtReopen, (QStringList{QStringLiteral("QUENDALEXCLUSIVE"), QStringLiteral("QUENDAL")})) << c.name;
        // Every scripted reply must be consumed, so each dialog the case expects was indeed shown.
        EXPECT_TRUE(prompts.allRepliesUsed()) << c.name;
        // No refusal writes to the database.
        EXPECT_EQ(fingerprint(module.Connection), before) << c.name;
    }
    EXPECT_EQ(chooser.dialogs().first().title, QStringLiteral("Sélection du fichier à importer"));
    EXPECT_EQ(chooser.dialogs().first().filter, QStringLiteral("Fichiers SQL (*.sql)"));
}

TEST_F(DumpCommandTest, RestoreReplaysTheDumpRestartsTheSequencesAndEndsTheProgram)
{
    schematest::SchemaDatabase source;
    fillSample(source.conn());
    // The uppercase extension is accepted.
    const QString file = path(QStringLiteral("sauvegarde.SQL")); // the extension in any case
    PostgresDump(source.conn()).backup(file);

    chooser.reply(file);
    prompts.replyConfirm(true);
    EXPECT_EQ(RunDumpRestore(hooks()), RestoreOutcome::Ended);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("L'application va maintenant s'arrêter.")});
    EXPECT_EQ(exitCodes, QList<int>{0});
    EXPECT_EQ(prompts.questions().first(),
              QStringLiteral("Attention cette opération va effacer toutes les données de la base de données en cours.\n"
                             "Voulez-vous continuer ?"));
    const auto& events = prompts.events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const ui::ScriptedPrompts::Event& e) {
        // The replay shows a progress display ranging to 100 with this text.
        return e.kind == ui::ScriptedPrompts::Event::Kind::ProgressBegin
               && e.text == QStringLiteral("Importation (DUMP) vers la base de données") && e.value == 100;
    }));
    EXPECT_EQ(fingerprint(module.Connection), fingerprint(source.conn()));
    // 43 shows the command restarts the sequences after the replay.
    EXPECT_EQ(nextValue(module.Connection, QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 43);
}

TEST_F(DumpCommandTest, AFailedReplaySaysTheDatabaseIsUnchangedAndStillEndsTheProgram)
{
    schematest::setVersion(module.Connection, 26);
    const auto before = fingerprint(module.Connection);
    const QString file = path(QStringLiteral("casse.sql"));
    // After the version row, the file empties two tables and then writes into a table that does
    // not exist, so the replay fails after deleting rows.
    writeFile(file, versionLine("26") + "\nDELETE FROM c_chemin;\nDELETE FROM base_statut;\nINSERT INTO absente(x) VALUES ('1');\n");
    chooser.reply(file);
    prompts.replyConfirm(true);
    EXPECT_EQ(RunDumpRestore(hooks()), RestoreOutcome::Ended);
    const QStringList messages = prompts.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Erreur lors de l'importation (DUMP) [")));
    // The message gives the error in brackets, names the file and says the database was not
    // modified.
    EXPECT_TRUE(messages[0].contains(QStringLiteral(") depuis le fichier %1.\nLa base de données n'a pas été modifiée.").arg(file)));
    EXPECT_EQ(messages[1], QStringLiteral("L'application va maintenant s'arrêter."));
    EXPECT_EQ(exitCodes, QList<int>{0});
    // The deletes before the failing statement were undone too.
    EXPECT_EQ(fingerprint(module.Connection), before);
}

TEST_F(DumpCommandTest, ABackupCutShortIsRefusedWithItsMessageAndTheDatabaseStaysAsItWas)
{
    schematest::SchemaDatabase source;
    fillSample(source.conn());
    const QString whole = path(QStringLiteral("entiere.sql"));
    PostgresDump(source.conn()).backup(whole);
    const QByteArray text = readFile(whole);
    // Cut among the rows, after the version rows: the version check passes.
    const qsizetype cut = text.indexOf('\n', text.indexOf("INSERT INTO l_intervenant")) + 1;
    ASSERT_GT(cut, text.indexOf(QByteArray(kDumpVersionScanEnd)));
    const QString file = path(QStringLiteral("coupee.sql"));
    writeFile(file, text.left(cut));

    schematest::setVersion(module.Connection, 26);
    module.Connection.exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('123', 'conservée')"));
    const auto before = fingerprint(module.Connection);
    chooser.reply(file);
    prompts.replyConfirm(true);
    EXPECT_EQ(RunDumpRestore(hooks()), RestoreOutcome::Ended);
    EXPECT_EQ(prompts.messages(),
              (QStringList{QStringLiteral("Erreur lors de l'importation (DUMP) [Le fichier de sauvegarde %1 est incomplet : "
                                          "la ligne qui termine la sauvegarde manque.) depuis le fichier %1.\n"
                                          "La base de données n'a pas été modifiée.")
                               .arg(file),
                           QStringLiteral("L'application va maintenant s'arrêter.")}));
    EXPECT_EQ(exitCodes, QList<int>{0});
    // The cut file changes nothing, not even the row added just before the restore.
    EXPECT_EQ(fingerprint(module.Connection), before);
}
