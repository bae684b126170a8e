/*
 * Checks that the starter lists, loaded into a version-1 database and carried through every
 * version patch, give exactly the shipped reference.sql dump, and that loading that dump gives a
 * database at the current version whose lists the program's lookups can read. The helpers in the
 * first anonymous namespace run the list scripts, build the dump and locate the first differing
 * line. The fixture connects a data module and loads the starter reference. Each later test then
 * queries through conn() or calls the lookup functions. With QUENDAL_UPDATE_REFERENCE set, the
 * shipped file is rewritten from the built dump before it is compared.
 */
#include "DumpTestSupport.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/RecordingPatchLog.h"

#include "platform/db/Script.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "shell/core/Dump.h"
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Startup.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/VersionChain.h"
#include "shell/testsupport/ConnectedModule.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::dumptest;

namespace {

// Directory set at build time through the QUENDAL_REFERENCE_DIR macro; lists.sql, communes.sql and
// reference.sql are all read relative to it.
const QString kReferenceDir = QStringLiteral(QUENDAL_REFERENCE_DIR);

// The reference dump as the lists and the version patches give it: the
// lists loaded into a database made by the base schema script at version 1,
// then patches 2 to 28, then a backup with rows in key order.
// The starter lists at version 1: lists.sql, then the communes of the
// official geographic code (communes.sql, written by
// scripts/communes-from-cog.py). Gives the statements that failed.
QStringList runStarterLists(db::Connection& connection)
{
    // The runner works on the caller's connection, so the rows land in whatever database the
    // caller made (a SchemaDatabase here).
    db::ScriptRunner runner(connection);
    QStringList errors;
    // The handler records each failure and returns Continue, so one bad statement does not stop
    // the rest of the script; the caller sees every failure at once.
    runner.setErrorHandler([&](const db::ScriptError& e) {
        // Only the first 120 characters of the statement are kept, enough to identify a long
        // insert in a test message without flooding it.
        errors.append(e.statement.left(120) + QStringLiteral(" -> ") + e.message);
        return db::ScriptAction::Continue;
    });
    // The two scripts run in this fixed order through the same runner, so the errors of both files
    // gather in one list.
    for (const char* file : {"/lists.sql", "/communes.sql"})
        runner.run(QString::fromUtf8(readFile(kReferenceDir + QLatin1String(file))));
    return errors;
}

// Repeats the setup of the first test but runs the chain in one call, then dumps the result.
// Failures are EXPECTs rather than ASSERTs, so a broken step is reported while a dump is still
// returned for comparison.
QByteArray buildReferenceDump()
{
    schematest::SchemaDatabase database;
    ui::ScriptedPrompts prompts;
    // While this scope lives, prompts go to the scripted object, so a patch that shows a message
    // is recorded instead of waiting for a user.
    ui::PromptsScope scope(prompts);
    EXPECT_EQ(runStarterLists(database.conn()), QStringList());

    schema::RecordingPatchLog log;
    schema::PatchContext context(database.conn(), log);
    // Marks the database as version 1, so the chain starts from patch 2; without this row the
    // chain would not see the version the lists were written for.
    EXPECT_TRUE(context.InsertVersionRow(1, QStringLiteral("1.0.0"), QDate(2021, 3, 31)));
    schema::VersionChain chain(database.conn());
    // On failure the log lines of every patch are printed to show where the chain stopped.
    EXPECT_TRUE(chain.run(log)) << log.lines.join('\n').toStdString();
    // Any message shown by a patch counts as a failure, since the build is meant to run without
    // asking anything.
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();

    // The dump is written into memory through a QBuffer opened write-only, so no temporary file is
    // needed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    db::PostgresDump dump(database.conn());
    // Rows in key order make the output depend only on the data and not on the order the server
    // returns them, which the byte-for-byte comparison needs.
    dump.setOrderRows(true);
    dump.backup(buffer);
    return bytes;
}

QString firstDifference(const QByteArray& a, const QByteArray& b)
{
    const QList<QByteArray> la = a.split('\n');
    const QList<QByteArray> lb = b.split('\n');
    for (qsizetype i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("line %1:\n  shipped: %2\n  built:   %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(la.value(i)), QString::fromUtf8(lb.value(i)));
    // Reached only when every line pair matched.
    return {};
}

} // namespace

// Every name of the lists fits its column at each version: the lists load
// into the base schema and each of patches 2 to 28 runs in turn without a
// failing statement (a name too long for its column would fail its insert).
TEST(StarterReference, EveryPatchRunsOverTheListsWithoutAFailingStatement)
{
    // A SchemaDatabase holds the base schema script only; the lists are loaded into it next.
    schematest::SchemaDatabase database;
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope(prompts);
    EXPECT_EQ(runStarterLists(database.conn()), QStringList());

    schema::RecordingPatchLog log;
    schema::PatchContext context(database.conn(), log);
    // ASSERT rather than EXPECT, since without the version row the patches would not run from
    // version 1.
    ASSERT_TRUE(context.InsertVersionRow(1, QStringLiteral("1.0.0"), QDate(2021, 3, 31)));
    schema::VersionChain chain(database.conn());
    // Runs the patches one at a time, not through run(), so a failing statement or message is tied
    // to a patch number.
    for (int n = 2; n <= schema::kCurrentVersion; ++n) {
        // Cleared per patch so a failure prints only that patch's log.
        log.lines.clear();
        EXPECT_TRUE(chain.runPatch(n, log)) << "patch " << n << ":\n" << log.lines.join('\n').toStdString();
        EXPECT_TRUE(prompts.messages().isEmpty())
            << "patch " << n << ": " << prompts.messages().join('\n').toStdString();
        // Cleared so a message is reported once, under the patch that raised it.
        prompts.clear();
    }
    // After the loop the stored version must be the last patch number.
    EXPECT_EQ(schema::VersionChain::readVersion(database.conn()), schema::kCurrentVersion);

    // Where a name is longer than LIB_LONG as it stood when the row was
    // written, the short label stands there and the name stays whole in NOM.
    struct Case {
        const char* code;
        const char* nom;
        const char* libLong;
    };
    const Case cases[] = {
        {"1553", "Hauteur des précipitations", "Haut.Préc."},                  // lists, 25 characters
        {"1552", "Volume moyen journalier", "Volume moyen journalier"},         // lists, fits
        {"2569", "1,2,3,7,8-Pentachlorodibenzo-p-dioxine", "12378PeCDD"},      // patch 15, 25 characters
        {"6509", "Acide perfluoro-decanoïque", "Perfluoro-N-decanoic acid"},   // renamed by patch 20
        {"7429", "Somme des 12 PCB, des 7 PCDD et des 10 PCDF _ TEQ 2005", "12 PCB+7 PCDD+10 PCDF"},
        {"7987", "Acide 2-[1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,8-heptadecafluorooctylsulfonyl(methyl)amino]acetique",
         "Acide 2-[1,1,2,2,3,3,4,4,5,5,6,6,7,7,8,8,8-heptadecafluorooctylsulfonyl(methyl)amino]acetique"}, // patch 23
        {"8003", "3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10,11,11,12,12,12-henicosafluorododecan-1-ol",
         "3,3,4,4,5,5,6,6,7,7,8,8,9,9,10,10,11,11,12,12,12-henicosafluorododecan-1-ol"}, // patch 26
    };
    // Both columns are read with the same bound code; the code is streamed into each failure so
    // the failing row is named.
    for (const Case& c : cases) {
        const db::Params code{{QStringLiteral("CODE"), QString::fromUtf8(c.code)}};
        EXPECT_EQ(database.conn().scalar(QStringLiteral("SELECT NOM FROM L_PARAM_AS WHERE (CODE = :CODE)"), code).toString(),
                  QString::fromUtf8(c.nom))
            << c.code;
        EXPECT_EQ(database.conn().scalar(QStringLiteral("SELECT LIB_LONG FROM L_PARAM_AS WHERE (CODE = :CODE)"), code).toString(),
                  QString::fromUtf8(c.libLong))
            << c.code;
    }
}

// Builds the dump and compares it with reference.sql byte for byte. With QUENDAL_UPDATE_REFERENCE
// set, the built bytes overwrite the file first, so the comparison then passes and the file is
// refreshed.
TEST(StarterReference, TheShippedDumpIsTheOneTheListsAndThePatchesGive)
{
    const QByteArray built = buildReferenceDump();
    const QString shipped = kReferenceDir + QStringLiteral("/reference.sql");
    const bool update = qEnvironmentVariableIsSet("QUENDAL_UPDATE_REFERENCE");
    if (update)
        writeFile(shipped, built);
    // Read back from disk even after an update, so the check also covers the write.
    const QByteArray onDisk = readFile(shipped);
    // On mismatch the message names the environment variable and shows the first differing line
    // via firstDifference.
    EXPECT_TRUE(onDisk == built) << "reference.sql is out of date (run the test with QUENDAL_UPDATE_REFERENCE=1); "
                                 << firstDifference(onDisk, built).toStdString();
    // The program carries the file as it stands in the repository (once
    // built again after an update).
    if (!update) {
        // Skipped after an update because the copy the program carries is stale until the program
        // is built again.
        EXPECT_TRUE(readFile(starterReferencePath()) == onDisk);
    }
    // The version scanned from the shipped file must match the current schema version.
    EXPECT_EQ(scanDumpVersion(shipped), schema::kCurrentVersion);
}

namespace {

// Fixture owning one connected data module; each test makes its own database, then calls load
// before using conn() or the lookup functions.
class StarterReferenceTest : public ::testing::Test {
protected:

    // Loads the reference into the database and points the data module at it.
    void load(const db::ConnectionParams& params)
    {
        // Connecting must come first, since LoadStarterReference works on the module's connection.
        module.connect(params);
        LoadStarterReference(module.Connection);
    }
    // Gives the module's connection, so test queries see the same database the lookups read.
    db::Connection& conn() { return module.Connection; }

    testsupport::ConnectedModule module;
};

} // namespace

TEST_F(StarterReferenceTest, LoadsIntoAnEmptyDatabaseAtTheCurrentVersion)
{
    // A named test database with nothing in it, so the load starts from empty.
    testsupport::TestDatabase database(QStringLiteral("qt_reference_empty"));
    load(database.params());
    // The loaded reference carries its own version; no patch runs here.
    EXPECT_EQ(schema::VersionChain::readVersion(conn()), schema::kCurrentVersion);
    EXPECT_TRUE(schema::ProbeQuendalTables(conn()));
    // One BASE_STATUT row per version is expected: with current version N there are N rows.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("BASE_STATUT")), schema::kCurrentVersion);
    // No plant is owed a recalculation.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("T_RECALCUL_DU")), 0);

    // The lookups of the program find the rows.
    EXPECT_EQ(GetUnite(QStringLiteral("1313"), QStringLiteral("CODE_UNITE_T"), QStringLiteral("L")), QStringLiteral("mg(O2)/L"));
    // The third argument picks what comes back: "L" gives the label (mg(O2)/L above), "C" the unit
    // code (129 here).
    EXPECT_EQ(GetUnite(QStringLiteral("1313"), QStringLiteral("CODE_UNITE_TB"), QStringLiteral("C")), QStringLiteral("129"));
    EXPECT_EQ(GetUnite(QStringLiteral("5296"), QStringLiteral("CODE_UNITE_S"), QStringLiteral("L")), QStringLiteral("µg/L"));
    // The flux unit is derived from the label returned by GetUnite, not from the code.
    EXPECT_EQ(GetUniteFlux(GetUnite(QStringLiteral("1350"), QStringLiteral("CODE_UNITE_T"), QStringLiteral("L"))),
              QStringLiteral("Kg/j"));
    // Support and fraction lookups take a location code and return the analysis code as text.
    EXPECT_EQ(GetSupport(QStringLiteral("A3")), QStringLiteral("3"));
    EXPECT_EQ(GetFractionAnalyse(QStringLiteral("A4")), QStringLiteral("23"));
    EXPECT_EQ(GetFractionAnalyse(QStringLiteral("A8")), QStringLiteral("23")); // from version 12
    // The in-situ lookup returns a different code for 1313 and 1552, so both values are checked.
    EXPECT_EQ(GetInSitu(QStringLiteral("1313")), QStringLiteral("2"));
    EXPECT_EQ(GetInSitu(QStringLiteral("1552")), QStringLiteral("1"));
    // The department is read from a commune number: 75056 gives 75.
    EXPECT_EQ(GetDep(QStringLiteral("75056")), QStringLiteral("75"));

    // Every commune of the official geographic code, each in a department
    // and a region of the lists.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_COMMUNES")), 35014);
    // The joined count equals the commune count only if every commune finds both its department
    // and its region.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_COMMUNES A,L_DEPTM B,L_REGIONS C "
                                           "WHERE (A.DEP = B.D_ID) AND (A.REG = C.R_ID)")),
              QVariant(qint64(35014)));
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_AGENCES")), 6);
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_DEPTM")), 109);
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_REGIONS")), 26);
    // Only 14 communes carry a basin; the rest hold NULL there.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_COMMUNES WHERE (BASSIN IS NOT NULL)")),
              QVariant(qint64(14)));
    // Each commune with its four names: NOM and NOMCOM in capitals, NOMMIN
    // and NOMMCOM as written (NOMCOM, which the SANDRE export writes, is
    // NULL, "∅", only where the name is longer than its 39 characters).
    const QString commune = QStringLiteral(
        "SELECT A.NUMERO || '|' || A.DEP || '|' || A.REG || '|' || A.NOM || '|' || A.NOMMIN || '|' || "
        "COALESCE(A.NOMCOM, '∅') || '|' || COALESCE(A.NOMMCOM, '∅') || '|' || "
        "COALESCE(A.BASSIN, '') || '|' || B.D_NOM || '|' || C.R_NOM FROM L_COMMUNES A,L_DEPTM B,L_REGIONS C "
        "WHERE (A.DEP = B.D_ID) AND (A.REG = C.R_ID) AND (A.NUMERO = :NUMERO)");
    // Each expected row follows the query's order of fields. 75056 has basin 03, while 51513 shows
    // ∅ for NOMCOM because its capitalised name is too long for that column.
    const std::pair<const char*, const char*> communes[] = {
        {"21231", "21231|21|27|DIJON|Dijon|DIJON|Dijon||Côte-d'Or|Bourgogne-Franche-Comté"},
        {"69383", "69383|69|84|LYON 3E ARRONDISSEMENT|Lyon 3e Arrondissement|LYON 3E ARRONDISSEMENT|"
                  "Lyon 3e Arrondissement||Rhône|Auvergne-Rhône-Alpes"},
        {"02565", "02565|02|32|OEUILLY|Œuilly|OEUILLY|Œuilly||Aisne|Hauts-de-France"},
        {"75056", "75056|75|11|PARIS|Paris|PARIS|Paris|03|Paris|Île-de-France"}, // listed before: its basin stays
        {"98735", "98735|987|987|PAPEETE|Papeete|PAPEETE|Papeete||Polynésie française|Polynésie française"},
        {"51513", "51513|51|44|SAINT-REMY-EN-BOUZEMONT-SAINT-GENEST-ET-ISSON|Saint-Remy-en-Bouzemont-Saint-Genest-et-Isson|"
                  "∅|Saint-Remy-en-Bouzemont-Saint-Genest-et-Isson||Marne|Grand Est"},
    };
    // The commune number is bound as text, keeping leading zeros such as the one of 02565.
    for (const auto& [numero, row] : communes)
        EXPECT_EQ(conn().scalar(commune, {{QStringLiteral("NUMERO"), QString::fromLatin1(numero)}}).toString(),
                  QString::fromUtf8(row));
    // The same four names for every commune: only the six names too long for
    // NOMCOM leave it empty.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_COMMUNES WHERE (NOMCOM IS NULL)")),
              QVariant(qint64(6)));
    // IS DISTINCT FROM treats NULL as a value, so a NULL NOMMCOM beside a set NOMMIN counts as a
    // difference, while a NULL NOMCOM is excluded by its own condition.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_COMMUNES WHERE (NOMCOM IS DISTINCT FROM NOM AND "
                                           "NOMCOM IS NOT NULL) OR (NOMMCOM IS DISTINCT FROM NOMMIN) OR (NOM IS NULL)")),
              QVariant(qint64(0)));
    // No department may point at a region missing from L_REGIONS.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_DEPTM WHERE D_REGION NOT IN (SELECT R_ID FROM L_REGIONS)")),
              QVariant(qint64(0)));
    // Loading the reference consumed no value of the intervenant sequence, so the first
    // organisation a user adds gets code 1.
    EXPECT_EQ(nextValue(conn(), QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 1);
}

TEST_F(StarterReferenceTest, ReplacesADatabaseJustMadeByTheBaseSchemaScript)
{
    // The base schema script alone gives LIB_LONG a length of 25, the starting point the load must
    // replace.
    schematest::SchemaDatabase database;
    EXPECT_EQ(database.conn()
                  .scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                         "WHERE table_name = 'l_param_as' AND column_name = 'lib_long'"))
                  .toInt(),
              25);
    // clusterParams with the SchemaDatabase's name points the fixture's module at that same
    // database, so the load replaces its content.
    load(testsupport::clusterParams(database.name()));
    EXPECT_EQ(schema::VersionChain::readVersion(conn()), schema::kCurrentVersion);
    // The schema is the one of the current version, as the patches leave it.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                           "WHERE table_name = 'l_param_as' AND column_name = 'lib_long'"))
                  .toInt(),
              255);
    schema::RecordingPatchLog log;
    schema::VersionChain chain(conn());
    // With the database already current, run() applies no patch and logs only the success text.
    EXPECT_TRUE(chain.run(log)); // nothing left to run
    EXPECT_EQ(log.lines, QStringList{schema::chainSuccessText()});
}

namespace {

// A text column of one row, read with its key bound.
QString textOf(db::Connection& c, const QString& sql, const QString& key)
{
    // The key is bound to :KEY, so each query passed in must name its parameter that way.
    return c.scalar(sql, {{QStringLiteral("KEY"), key}}).toString();
}

} // namespace

TEST_F(StarterReferenceTest, TheListsShowTheSandreNamesAndUnits)
{
    testsupport::TestDatabase database(QStringLiteral("qt_reference_names"));
    load(database.params());
    // One query per list column; every case below reuses them with a different key.
    const QString nom = QStringLiteral("SELECT NOM FROM L_PARAM_AS WHERE (CODE = :KEY)");
    const QString court = QStringLiteral("SELECT LIB_COURT FROM L_PARAM_AS WHERE (CODE = :KEY)");
    const QString libLong = QStringLiteral("SELECT LIB_LONG FROM L_PARAM_AS WHERE (CODE = :KEY)");
    const QString unite = QStringLiteral("SELECT LIBELLE FROM L_UNITES WHERE (CODE_UNITE = :KEY)");
    const QString support = QStringLiteral("SELECT LBSUPPORT FROM L_SUPPORTS_ANAL WHERE (CDSUPPORT = :KEY)");
    const QString qualif = QStringLiteral("SELECT LIBELLE FROM L_QUALIF_ANAL WHERE (CODE_Q = :KEY)");
    const QString statut = QStringLiteral("SELECT LIBELLE FROM L_STATUT_ANAL WHERE (CODE_STATUT = :KEY)");
    const QString remarque = QStringLiteral("SELECT LIBELLE FROM L_REMARQUE WHERE (CODE_REMARQUE = :KEY)");
    const QString methode = QStringLiteral("SELECT NOMMETHODE FROM L_METHODES_ANAL WHERE (CDMETHODE = :KEY)");
    // Converts UTF-8 literals, since many expected labels hold accented characters.
    const auto s = [](const char* text) { return QString::fromUtf8(text); };

    // Each case keeps a description, the value read and the value expected, so one loop checks
    // lists and lookups alike.
    struct Case {
        const char* what;
        QString actual;
        QString expected;
    };
    // The actual values are read while the array is built, so every lookup runs before the first
    // comparison.
    const Case cases[] = {
        {"1313 short label", textOf(conn(), court, s("1313")), s("DBO5")},
        {"1313 name", textOf(conn(), nom, s("1313")), s("Demande Biochimique en oxygène en 5 jours (D.B.O.5)")},
        {"1552 name", textOf(conn(), nom, s("1552")), s("Volume moyen journalier")},
        {"1552 water unit", GetUnite(s("1552"), s("CODE_UNITE_T"), s("L")), s("m3/j")},
        {"1552 water unit code", GetUnite(s("1552"), s("CODE_UNITE_T"), s("C")), s("120")},
        {"1319 short label", textOf(conn(), court, s("1319")), s("NKJ")},
        {"1433 name", textOf(conn(), nom, s("1433")), s("Orthophosphates (PO4)")},
        {"1433 in the lists", textOf(conn(), libLong, s("1433")), s("Orthophosphates (PO4)")},
        {"1313 water unit", GetUnite(s("1313"), s("CODE_UNITE_T"), s("L")), s("mg(O2)/L")},
        {"1305 water unit", GetUnite(s("1305"), s("CODE_UNITE_T"), s("C")), s("162")},
        {"1314 water unit", GetUnite(s("1314"), s("CODE_UNITE_T"), s("C")), s("162")},
        {"1319 water unit", GetUnite(s("1319"), s("CODE_UNITE_S"), s("L")), s("mg(N)/L")},
        {"1340 water unit", GetUnite(s("1340"), s("CODE_UNITE_T"), s("C")), s("168")},
        {"1350 water unit", GetUnite(s("1350"), s("CODE_UNITE_S"), s("L")), s("mg(P)/L")},
        {"1433 other points' unit", GetUnite(s("1433"), s("CODE_UNITE_TM"), s("C")), s("177")},
        {"1551 water unit", GetUnite(s("1551"), s("CODE_UNITE_T"), s("C")), s("168")},
        {"1799 characteristic unit", GetUniteVLC(s("1799"), s("CODE_UNITE_S"), s("C")), s("67")},
        {"1799 journals' unit", GetUniteVLC(s("1799"), s("CODE_UNITE_T"), s("L")), s("t")},
        {"1099 characteristic unit", GetUniteVLC(s("1099"), s("CODE_UNITE_S"), s("L")), s("kg")},
        {"1098 characteristic unit", GetUniteVLC(s("1098"), s("CODE_UNITE_S"), s("C")), s("115")},
        {"1098 journals' unit", GetUniteVLC(s("1098"), s("CODE_UNITE_T"), s("L")), s("m3")},
        {"support 31", textOf(conn(), support, s("31")), s("Boue d'épuration")},
        {"support 32", textOf(conn(), support, s("32")), s("Matières de dessablage")},
        {"support 35", textOf(conn(), support, s("35")), s("Refus de dégrillage")},
        {"fraction 126", textOf(conn(), QStringLiteral("SELECT LBFRACTIONANALYSEE FROM L_FRACT_ANAL WHERE (CDFRACTIONANALYSEE = :KEY)"), s("126")),
         s("Fraction brute de boue d'épuration")},
        {"unit 160", textOf(conn(), unite, s("160")), s("mg/(kg MS)")},
        {"1625 sludge unit", GetUnite(s("1625"), s("CODE_UNITE_TB"), s("L")), s("mg/(kg MS)")},
        {"unit 129", textOf(conn(), unite, s("129")), s("µg/kg")},
        {"1313 sludge unit keeps code 129", GetUnite(s("1313"), s("CODE_UNITE_TB"), s("C")), s("129")},
        {"unit 111", textOf(conn(), unite, s("111")), s("m")},
        {"unit 246", textOf(conn(), unite, s("246")), s("% poids sec")},
        {"9157 (not in the public tables) name", textOf(conn(), nom, s("9157")), s("Paramètre 9157")},
        {"9157 short label", textOf(conn(), court, s("9157")), s("9157")},
        {"support 36", textOf(conn(), support, s("36")), s("Matières de curage")},
        {"qualification 0", textOf(conn(), qualif, s("0")), s("Qualification non definissable")},
        {"status 4", textOf(conn(), statut, s("4")), s("Donnée interprétée")},
        {"remark 10", textOf(conn(), remarque, s("10")), s("Résultat < au seuil de quantification")},
        {"method 1220", textOf(conn(), methode, s("1220")), s("Chromatographie ionique / Spectrométrie de masse (IC/MS/MS)")},
    };
    // The description is streamed on failure to name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Once start-up has added what the starter lists lack, a value typed with
// nothing but its key, value, remark and unit (the rest left to the columns'
// defaults, as the monthly grid leaves them) finds the row of every list that
// the lists of measurements join it to.
TEST_F(StarterReferenceTest, EveryDefaultOfATypedValueIsInItsList)
{
    // A fresh database, so only the reference and what start-up adds are present.
    testsupport::TestDatabase database(QStringLiteral("qt_reference_defaults"));
    load(database.params());
    EnsureDefaultRows(conn());
    // Calling it again shows the repair only adds rows that are missing; the single L_INTERVENANT
    // row checked below proves nothing was duplicated.
    EnsureDefaultRows(conn()); // a second start-up adds nothing
    // Only key, date, parameter, value, remark and unit are given; every other column takes its
    // default, as the monthly grid leaves it.
    conn().exec(QStringLiteral(
        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, CODE_PARAM, VALEUR, CODE_REM, CODE_U) "
        "VALUES (1, '2026-11-01', '1313', 250, '1', '162')"));
    struct Case {
        const char* column;
        const char* list;
        const char* key;
    };
    const Case cases[] = {
        {"LABORATOIRE", "L_INTERVENANT", "CODE_INTERVENANT"}, {"PRODUCTEUR", "L_INTERVENANT", "CODE_INTERVENANT"},
        {"STATUT", "L_STATUT_ANAL", "CODE_STATUT"},           {"QUALIF", "L_QUALIF_ANAL", "CODE_Q"},
        {"METHODE", "L_METHODES_ANAL", "CDMETHODE"},          {"F_ANALYSEE", "L_FRACT_ANAL", "CDFRACTIONANALYSEE"},
        {"FINALITE", "L_FINALITE", "CODE_FINALITE"},          {"SUPPORT", "L_SUPPORTS_ANAL", "CDSUPPORT"},
        {"CODE_REM", "L_REMARQUE", "CODE_REMARQUE"},          {"CODE_U", "L_UNITES", "CODE_UNITE"},
    };
    // The table and column names are placed with arg because SQL parameters cannot stand for
    // identifiers. A count of exactly 1 means the one inserted row, default or given, finds a
    // single row in that list.
    for (const Case& c : cases)
        EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP A,%1 B WHERE (A.%2 = B.%3)")
                                    .arg(QString::fromLatin1(c.list), QString::fromLatin1(c.column),
                                         QString::fromLatin1(c.key))),
                  QVariant(qint64(1)))
            << c.column;
    // The reserved organisation, once, takes nothing from the sequence of the
    // others; a name given to it is kept.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_INTERVENANT")), 1);
    // The key is cast because textOf binds it as text while CODE_INTERVENANT is an integer.
    EXPECT_EQ(textOf(conn(), QStringLiteral("SELECT NOM FROM L_INTERVENANT WHERE (CODE_INTERVENANT = CAST(:KEY AS INTEGER))"),
                     QStringLiteral("0")),
              QStringLiteral("Non renseigné"));
    // The reserved row has code 0, outside the sequence, so the sequence's next value is still 1.
    EXPECT_EQ(nextValue(conn(), QStringLiteral("L_INTERVENANT_CODE_INTERVENANT_SEQ")), 1);
    // It has no code an exchange file could name it by.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_INTERVENANT WHERE (CODE_INTERVENANT = 0) AND "
                                           "(CODE_SIRET IS NULL) AND (CODE_SAND IS NULL)")),
              QVariant(qint64(1)));
    // Renames the 'A' status, then runs start-up again: the label must survive, so existing rows
    // are never overwritten.
    conn().exec(QStringLiteral("UPDATE L_STATUT_ANAL SET LIBELLE = 'Brute' WHERE (CODE_STATUT = 'A')"));
    EnsureDefaultRows(conn());
    EXPECT_EQ(textOf(conn(), QStringLiteral("SELECT LIBELLE FROM L_STATUT_ANAL WHERE (CODE_STATUT = :KEY)"),
                     QStringLiteral("A")),
              QStringLiteral("Brute"));
}

TEST_F(StarterReferenceTest, OnlyTheCodesWithoutAPublicNameKeepANeutralOne)
{
    testsupport::TestDatabase database(QStringLiteral("qt_reference_neutral"));
    load(database.params());
    // The codes the public SANDRE copy at hand does not hold (README).
    const QString withoutName = QStringLiteral(
        "5011,9157,9158,9159,9160,9161,9162,9163,9167,9168,9169,9170,9171,9177,9178,9179,9180,9181,9182,9183,"
        "9186,9200,9202,9203,9204,9205,9206,9207,9208,9209,9210,9223,9224,9225,9237,9238,9239,9240,9241,9242,"
        "9264,9265,9269,9270,9271,9272,9282,9552,9553,9554,9555,9556,9557,9581,9582,9583,9584,9585");
    // Guards the literal: it must hold 58 codes, matching the counts below.
    EXPECT_EQ(withoutName.split(',').size(), 58);
    // The aggregate is ordered by CODE, so the literal must stay in that order. Only rows meeting
    // all three neutral conditions are listed, and the list must equal the literal exactly.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT STRING_AGG(CODE, ',' ORDER BY CODE) FROM L_PARAM_AS "
                                           "WHERE (NOM = 'Paramètre ' || CODE) AND (LIB_COURT = CODE) "
                                           "AND (LIB_LONG = NOM)"))
                  .toString(),
              withoutName);
    // The looser test counts any row with any neutral sign; getting 58 again means no row is only
    // partly neutral.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_PARAM_AS WHERE (NOM LIKE 'Paramètre%') "
                                           "OR (LIB_LONG LIKE 'Paramètre%') OR (LIB_COURT = CODE)")),
              QVariant(qint64(58)));
    // 330 parameters in all, of which 58 keep a neutral name.
    EXPECT_EQ(schematest::rowCount(conn(), QStringLiteral("L_PARAM_AS")), 330);

    // Every unit a parameter names has its label: no unit column stays blank.
    EXPECT_EQ(conn().scalar(QStringLiteral(
                  "SELECT STRING_AGG(DISTINCT U, ',') FROM (SELECT CODE_UNITE_S AS U FROM L_J_PARAM_UNITE "
                  "UNION SELECT CODE_UNITE_T FROM L_J_PARAM_UNITE UNION SELECT CODE_UNITE_SB FROM L_J_PARAM_UNITE "
                  "UNION SELECT CODE_UNITE_TB FROM L_J_PARAM_UNITE UNION SELECT CODE_UNITE_SM FROM L_J_PARAM_UNITE "
                  "UNION SELECT CODE_UNITE_TM FROM L_J_PARAM_UNITE UNION SELECT CODE_UNITE_S FROM L_J_PARAM_UNITE_VLC "
                  "UNION SELECT CODE_UNITE_T FROM L_J_PARAM_UNITE_VLC) A WHERE U NOT IN (SELECT CODE_UNITE FROM L_UNITES)")),
              QVariant());
    // Every support a location or a nature of flow names is in the list of
    // supports, and the fraction of a location is one of its support.
    EXPECT_EQ(conn().scalar(QStringLiteral(
                  "SELECT STRING_AGG(DISTINCT S, ',') FROM (SELECT SUPPORT AS S FROM L_TYPE_LOCPT UNION SELECT SUPPORT "
                  "FROM L_TYPE_FLUX) A WHERE S NOT IN (SELECT CDSUPPORT FROM L_SUPPORTS_ANAL)")),
              QVariant());
    // A location's fraction must exist under that location's own support; a matching fraction code
    // under another support does not count.
    EXPECT_EQ(conn().scalar(QStringLiteral(
                  "SELECT STRING_AGG(A.CODE, ',' ORDER BY A.CODE) FROM L_TYPE_LOCPT A WHERE (A.F_ANALYSEE IS NOT NULL) "
                  "AND NOT EXISTS (SELECT 1 FROM L_FRACT_ANAL B WHERE (B.CDFRACTIONANALYSEE = A.F_ANALYSEE) "
                  "AND (B.CDSUPPORT = A.SUPPORT))")),
              QVariant());
    // No unit or support keeps a placeholder label starting with "Unité " or "Support ".
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_UNITES WHERE (LIBELLE LIKE 'Unité %')")),
              QVariant(qint64(0)));
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_SUPPORTS_ANAL WHERE (LBSUPPORT LIKE 'Support %')")),
              QVariant(qint64(0)));
}
