/*
 * Tests start-up: how command-line switches are read, the screen-size check, and runStartup end to
 * end against real test databases. The StartupTest fixture gives runStartup a StartupHost whose
 * screen, dialog, suite and version-chain hooks are stubs that record their names in calls, so a
 * test can read which dialogs start-up reached and in what order; answerDialogs decides whether
 * those dialogs accept. Questions and warnings go to ScriptedPrompts, which also supplies scripted
 * answers that start-up consumes in the order it asks. Each test builds its database, writes the
 * INI file beside the temporary executable, runs start-up, then checks the database, the INI file,
 * the prompts and the calls.
 */
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/OwedRecalculations.h"
#include "shell/core/PlantLock.h"
#include "shell/core/Startup.h"
#include "shell/schema/BaseSchema.h"
#include "shell/schema/Patches.h"
#include "shell/schema/tests/SchemaTestSupport.h"
#include "shell/testsupport/ConnectedModule.h"
#include "toolkit/core/DefaultCommonLibrary.h"

#include "platform/db/Query.h"
#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace quendal;

TEST(StartupSwitches, OnlyTheFirstThreeArgumentsCount)
{
    struct Case {
        QStringList args;
        bool noCheck, init, reset;
        QStringList unknown;
    };
    // Matching is exact and case-sensitive, so the lowercase switch is reported as unknown. Only
    // the first three arguments are read: INITBASE in fourth place is neither applied nor
    // reported, while A, B and C are unknown. RESETBASE and INITBASE combine in either order, and
    // x is reported.
    const Case cases[] = {
        {{}, false, false, false, {}},
        {{"NOCHECKSCREEN"}, true, false, false, {}},
        {{"nocheckscreen"}, false, false, false, {"nocheckscreen"}},
        {{"A", "B", "C", "INITBASE"}, false, false, false, {"A", "B", "C"}},
        {{"RESETBASE", "INITBASE", "x"}, false, true, true, {"x"}},
    };
    for (const Case& c : cases) {
        const StartupSwitches s = readSwitches(c.args);
        // The message names the failing case by its arguments.
        EXPECT_EQ(s.noCheckScreen, c.noCheck) << c.args.join(' ').toStdString();
        EXPECT_EQ(s.initBase, c.init);
        EXPECT_EQ(s.resetBase, c.reset);
        EXPECT_EQ(s.unknown, c.unknown);
    }
}

TEST(StartupScreens, AtLeast1280By1024OnOneMonitor)
{
    // Exactly the minimum passes.
    EXPECT_TRUE(CheckResolution({QSize(1280, 1024)}));
    EXPECT_TRUE(CheckResolution({QSize(1536 * 5 / 4, 864 * 5 / 4)})); // 1536 x 864 scaled by 1.25
    // One large monitor is enough, even beside a small one.
    EXPECT_TRUE(CheckResolution({QSize(1024, 768), QSize(1920, 1080)}));
    // Each side is checked on its own: one pixel narrower fails, a lower height fails, and an
    // empty list of screens fails.
    EXPECT_FALSE(CheckResolution({QSize(1279, 1024)}));
    EXPECT_FALSE(CheckResolution({QSize(1280, 800)}));
    EXPECT_FALSE(CheckResolution({}));
}

namespace {

// A start-up over a temporary executable folder and an INI naming `database`.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        module.install();
        globals() = Globals{};
        // Start-up looks for Vantorel5.ini in this executable's folder, as the first fixture test
        // checks through globals()._Ini.
        exe = dir.filePath(QStringLiteral("Vantorel5"));
        // 1920 x 1080 passes the check, so the screen never stops start-up unless a test replaces
        // this hook.
        host.screens = [] { return QList<QSize>{QSize(1920, 1080)}; };
        // Each dialog stub records its name and returns answerDialogs; setting that to false turns
        // the next dialog into a cancel.
        host.configurationDialog = [this] {
            calls.append(QStringLiteral("configuration"));
            return answerDialogs;
        };
        host.laboratoryDialog = [this] {
            calls.append(QStringLiteral("laboratoire"));
            return answerDialogs;
        };
        // Always picks index 1, which start-up stores as OPEN, as
        // MissingLaboratoryAndSuiteAreAsked shows.
        host.chooseSuite = [this](const QStringList&) {
            calls.append(QStringLiteral("suite"));
            return std::optional<int>(1);
        };
        // Records the call and reports success without touching the chain itself.
        host.runVersionChain = [this](schema::VersionChain&) {
            calls.append(QStringLiteral("chaîne"));
            return true;
        };
    }
    void TearDown() override
    {
        // Closes the connection start-up opened, so each test begins unconnected.
        module.Connection.close();
    }
    // OFFICE defaults to OPEN so the suite is not asked; passing an empty string leaves the key
    // out, and start-up then asks for the suite.
    void writeIni(const QString& database, const QString& office = QStringLiteral("OPEN"))
    {
        const db::ConnectionParams p = testsupport::clusterParams(database);
        IniFile ini(dir.filePath(QStringLiteral("Vantorel5.ini")));
        ini.writeString("PATH", "SERVER", p.server);
        ini.writeString("PATH", "PORT", QString::number(p.port));
        ini.writeString("PATH", "USERNAME", p.user);
        ini.writeString("PATH", "DATABASE", database);
        if (!office.isEmpty())
            ini.writeString("PATH", "OFFICE", office);
    }
    // A type 'S' row is the organisation and a type 'L' row the laboratory; when either is absent,
    // start-up calls the configuration or laboratoire dialog.
    static void configure(db::Connection& c, bool organisation, bool laboratory)
    {
        if (organisation)
            c.exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, SIGNATURE, TYPE_CONFIG) VALUES (1, 's', 'S')"));
        if (laboratory)
            c.exec(QStringLiteral("INSERT INTO T_CONFIGURATION (CODE_INTERVENANT, SIGNATURE, TYPE_CONFIG) VALUES (2, '', 'L')"));
    }

    testsupport::ConnectedModule module;
    QTemporaryDir dir;
    QString exe;
    StartupHost host;
    QStringList calls;
    // Dialogs accept unless a test sets this to false.
    bool answerDialogs = true;
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
};

} // namespace

TEST_F(StartupTest, UpToDateDatabaseOpensWithoutQuestions)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), schema::kCurrentVersion);
    configure(db.conn(), true, true);
    // One lock row belongs to this workstation and one to another, so the check below can tell
    // which rows start-up clears.
    db.conn().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('a', :ME), ('b', 'AUTRE')"),
                   {{"ME", _GetComputerName()}});
    writeIni(db.name());
    // With no arguments the screen check runs, against the fixture's 1920 x 1080 screen.
    ASSERT_TRUE(runStartup({}, exe, host));
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(globals()._Ini, dir.filePath(QStringLiteral("Vantorel5.ini")));
    // OFFICE=OPEN in the INI file sets DoOpenOffice.
    EXPECT_TRUE(globals().DoOpenOffice);
    // This workstation's stale locks are gone, the others stay.
    EXPECT_EQ(db.conn().scalar(QStringLiteral("SELECT string_agg(S_ID, ',') FROM T_GEST_STEP")).toString(), QStringLiteral("b"));
    // The rows a typed value names by default are there.
    EXPECT_EQ(db.conn().scalar(QStringLiteral("SELECT NOM FROM L_INTERVENANT WHERE (CODE_INTERVENANT = 0)")).toString(),
              QStringLiteral("Non renseigné"));
    // COUNT(*) comes back as a bigint, hence the comparison with qint64.
    EXPECT_EQ(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM L_STATUT_ANAL WHERE (CODE_STATUT = 'A')")),
              QVariant(qint64(1)));
}

// Workstations are updated one at a time: a database that a newer program
// has brought beyond this one's version is refused before anything is
// written, whatever the switches; one at the program's version starts, an
// older one is offered its update.
TEST_F(StartupTest, TheDatabasesVersionDecidesTheStart)
{
    const int k = schema::kCurrentVersion;
    const QString iniPath = dir.filePath(QStringLiteral("Vantorel5.ini"));
    // Fingerprints each table as its row count and the md5 of its rows sorted as text, so any
    // insert, update or delete between two calls changes the list; an empty table gives "0/"
    // because COALESCE turns the NULL md5 into an empty string.
    const auto contents = [](db::Connection& c) {
        QStringList tables;
        db::Query q(c, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1"));
        q.open();
        for (; !q.eof(); q.next())
            tables << q[QStringLiteral("tablename")].toString();
        QStringList out;
        for (const QString& table : tables)
            out << table + QLatin1Char(':')
                    + c.scalar(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(md5(string_agg(t::text, '|' ORDER BY "
                                              "t::text)), '') FROM \"%1\" t")
                                   .arg(table))
                          .toString();
        return out;
    };
    // Raw bytes of the INI file, or an empty array when the file cannot be opened.
    const auto iniBytes = [&iniPath] {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    enum class Outcome { Refused, Starts, Offered };
    const struct {
        const char* name;
        int version;
        QStringList arguments;
        Outcome outcome;
    } cases[] = {
        {"newer", k + 1, {}, Outcome::Refused},
        {"newer, INITBASE", k + 1, {QStringLiteral("INITBASE")}, Outcome::Refused},
        {"newer, RESETBASE", k + 1, {QStringLiteral("RESETBASE")}, Outcome::Refused},
        {"the program's", k, {}, Outcome::Starts},
        {"older", k - 1, {}, Outcome::Offered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        schematest::SchemaDatabase db;
        // The schema is built at version k at most; a newer database then gets a BASE_STATUT row
        // at k + 1, which is the version start-up must read.
        schematest::setVersion(db.conn(), std::min(c.version, k));
        if (c.version > k)
            db.conn().exec(QStringLiteral("INSERT INTO BASE_STATUT (ID,BASE_VERSION,BASE_DATE) VALUES (:ID,:V,'2026-12-01')"),
                           {{QStringLiteral("ID"), c.version}, {QStringLiteral("V"), schema::versionOf(c.version)}});
        // A row of a copy of this workstation that no longer runs, and a
        // recalculation an older program noted in the INI file; no
        // organisation, no laboratory, no default rows.
        db.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('033000000001', 'Fargue')"));
        db.conn().exec(QStringLiteral("INSERT INTO T_GEST_STEP (S_ID, NOM_POSTE) VALUES ('033000000001', :ME)"),
                       {{QStringLiteral("ME"), _GetComputerName()}});
        // Removing the default rows means that any writing back would show up in the fingerprint.
        db.conn().exec(QStringLiteral("DELETE FROM L_INTERVENANT WHERE CODE_INTERVENANT = 0"));
        db.conn().exec(QStringLiteral("DELETE FROM L_STATUT_ANAL WHERE CODE_STATUT = 'A'"));
        // Removed first, so that the INI file holds only this case's keys and not marks left by an
        // earlier case.
        QFile::remove(iniPath);
        writeIni(db.name());
        IniFile(iniPath).writeString(QStringLiteral("RECALCUL"), QStringLiteral("033000000001"),
                                     QStringLiteral("2024-02-15;2024-03-10;P"));
        const QStringList before = contents(db.conn());
        const QByteArray ini = iniBytes();
        // prompts and calls accumulate across cases, so both are cleared before each run.
        prompts.clear();
        calls.clear();
        if (c.outcome == Outcome::Offered)
            prompts.reply(ui::Answer::No); // "Annuler"

        const bool started = runStartup(c.arguments, exe, host);

        EXPECT_EQ(started, c.outcome == Outcome::Starts);
        // Only the Offered case scripts a reply, and it must be consumed; the other cases script
        // none.
        EXPECT_TRUE(prompts.allRepliesUsed());
        switch (c.outcome) {
        case Outcome::Refused:
            EXPECT_TRUE(prompts.questions().isEmpty()) << prompts.questions().join('\n').toStdString();
            EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                      QStringList{QStringLiteral("La base de données [Serveur : %1 - Base : %2] est en version %3, plus "
                                                 "récente que ce programme (Programme : %4, pour une base en version %5) : "
                                                 "ce programme ne peut pas l'utiliser.\nMettez à jour le programme sur ce "
                                                 "poste de travail, puis relancez-le.")
                                      .arg(globals().aServer, db.name(), schema::versionOf(k + 1), GetVersionExe(),
                                           schema::versionOf(k))});
            ASSERT_FALSE(prompts.events().isEmpty());
            // The beep is recorded before the warning.
            EXPECT_EQ(prompts.events().first().kind, ui::ScriptedPrompts::Event::Kind::Beep);
            EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
            // Nothing written: the lock row, the default rows, the INI
            // file's marks and every table as they were.
            EXPECT_EQ(contents(db.conn()), before);
            EXPECT_EQ(iniBytes(), ini);
            break;
        case Outcome::Starts:
            EXPECT_TRUE(prompts.questions().isEmpty()) << prompts.questions().join('\n').toStdString();
            // These databases have no configuration rows, so both dialogs run, organisation first.
            EXPECT_EQ(calls, (QStringList{"configuration", "laboratoire"}));
            // This workstation's lock row is cleared, and the INI mark moves into the database.
            EXPECT_EQ(db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM T_GEST_STEP")), QVariant(qint64(0)));
            EXPECT_EQ(plantsOwedRecalculation(db.conn()), QStringList{QStringLiteral("033000000001")});
            break;
        case Outcome::Offered:
            EXPECT_EQ(prompts.questions(),
                      QStringList{QStringLiteral("La base de données %1 [Serveur : %2 - Base : %3] nécessite une mise à "
                                                 "jour\r\nVoulez-vous continuer ?")
                                      .arg(schema::versionOf(k - 1), globals().aServer, db.name())});
            // Cancelled at the update question, before any dialog.
            EXPECT_TRUE(calls.isEmpty()) << calls.join(' ').toStdString();
            break;
        }
        // Closed before db is destroyed at the end of the iteration, so the next case starts
        // unconnected.
        module.Connection.close();
    }
}

// Two copies of the program on one workstation (two operators of one
// machine, or the program started twice): the second one's start keeps the
// card the first one has open, and refuses that plant as the first copy's;
// another workstation opens it read-only.
TEST_F(StartupTest, ASecondCopyOnTheWorkstationKeepsTheFirstCopysCard)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), schema::kCurrentVersion);
    configure(db.conn(), true, true);
    db.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('060000001001', 'Bourg')"));
    const QString plant = QStringLiteral("060000001001");
    const QString me = _GetComputerName();
    const auto locks = [&] {
        return db.conn()
            .scalar(QStringLiteral("SELECT string_agg(S_ID || '/' || NOM_POSTE || '/' || ETAT, ' ') FROM T_GEST_STEP"))
            .toString();
    };

    // The first copy has started and opened the plant's card.
    const auto first = db.connect();
    // The first copy has its own connection, registers the workstation and takes the card lock
    // read-write.
    startOnWorkstation(*first, me);
    PlantCardLock card(*first, plant, me);
    ASSERT_EQ(card.result().opening, PlantOpening::ReadWrite);

    // The second one starts, in administrator mode.
    writeIni(db.name());
    ASSERT_TRUE(runStartup({}, exe, host));
    // Start-up keeps the row of a card that is still open, in state C, unlike the stale row the
    // first test saw removed.
    EXPECT_EQ(locks(), plant + QLatin1Char('/') + me + QStringLiteral("/C"));
    // Administrator mode, so that ShowStation would open the card for writing.
    globals().AdministratorMode = true;
    globals()._Admin = true;
    bool opened = false;
    // The opener is not called, _Admin2 stays false, one warning is shown, and the lock row is
    // unchanged.
    ShowStation(plant, 0, [&](const QString&, int) { opened = true; }, {});
    EXPECT_FALSE(opened);
    EXPECT_FALSE(globals()._Admin2);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Cette station d'épuration est déjà ouverte sur le même poste de travail.")});
    EXPECT_EQ(locks(), plant + QLatin1Char('/') + me + QStringLiteral("/C"));

    // Another workstation.
    const PlantLockResult elsewhere = acquirePlantLock(*db.connect(), plant, QStringLiteral("AUTRE-POSTE"));
    EXPECT_EQ(elsewhere.opening, PlantOpening::ReadOnly);
    EXPECT_EQ(elsewhere.holder, me);

    // Once the first copy's card is closed, the second copy opens it.
    card.release();
    prompts.clear();
    // After the release, the opener runs and sees _Admin2 set.
    ShowStation(plant, 0, [&](const QString&, int) { opened = globals()._Admin2; }, {});
    EXPECT_TRUE(opened);
    EXPECT_TRUE(prompts.messages().isEmpty());
    // string_agg over no rows gives NULL, which reads as an empty string, so no lock row remains.
    EXPECT_EQ(locks(), QString());
}

// The recalculations owed that an older program noted in this workstation's
// INI file move into the database, where every workstation finds them,
// widening what another workstation marked there; the file keeps the rest.
// When the database refuses them, start-up says so and goes on, and the
// file keeps them for the next start.
TEST_F(StartupTest, RecalculationsOwedInTheIniFileMoveToTheDatabase)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), schema::kCurrentVersion);
    configure(db.conn(), true, true);
    db.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('P1', 'Un'), ('P2', 'Deux'), ('P4', 'Quatre')"));
    // P1 is already owed in the database for March, noted by POSTE2, with both flags false.
    oweRecalculation(db.conn(), QStringLiteral("P1"), OwedRecalculation{QDate(2024, 3, 1), QDate(2024, 3, 31), false, false},
                     QStringLiteral("POSTE2"));
    writeIni(db.name());
    const QString path = dir.filePath(QStringLiteral("Vantorel5.ini"));
    // P1 overlaps the database entry, P2 carries R, and P3 has a value that cannot be parsed.
    IniFile(path).writeStrings(QStringLiteral("RECALCUL"), {{QStringLiteral("P1"), QStringLiteral("2024-02-15;2024-03-10;P")},
                                                           {QStringLiteral("P2"), QStringLiteral("2023-01-01;2023-12-31;R")},
                                                           {QStringLiteral("P3"), QStringLiteral("illisible")}});
    ASSERT_TRUE(runStartup({}, exe, host));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
    // P3 is dropped without any warning, since the message list is empty.
    EXPECT_EQ(plantsOwedRecalculation(db.conn()), (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
    // [03-01, 03-31] merged with [02-15, 03-10] gives [02-15, 03-31], and P sets the first flag.
    EXPECT_EQ(owedRecalculation(db.conn(), QStringLiteral("P1")),
              (OwedRecalculation{QDate(2024, 2, 15), QDate(2024, 3, 31), true, false}));
    // R sets the second flag.
    EXPECT_EQ(owedRecalculation(db.conn(), QStringLiteral("P2")),
              (OwedRecalculation{QDate(2023, 1, 1), QDate(2023, 12, 31), false, true}));
    // The RECALCUL section is emptied while PATH is kept.
    EXPECT_TRUE(IniFile(path).keys(QStringLiteral("RECALCUL")).isEmpty());
    EXPECT_EQ(IniFile(path).readString(QStringLiteral("PATH"), QStringLiteral("DATABASE")), db.name());

    // A new mark whose flag field is empty.
    IniFile(path).writeString(QStringLiteral("RECALCUL"), QStringLiteral("P4"), QStringLiteral("2024-05-01;2024-05-31;"));
    // The trigger makes every insert or update on T_RECALCUL_DU fail with this text.
    db.conn().exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                                  " $$ BEGIN RAISE EXCEPTION 'refusé par le serveur'; END $$"));
    db.conn().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT OR UPDATE ON T_RECALCUL_DU FOR EACH ROW "
                                  "EXECUTE FUNCTION refuse()"));
    // Start-up still succeeds despite the refusal.
    ASSERT_TRUE(runStartup({}, exe, host));
    const QStringList told = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(told.size(), 1);
    // The single warning names the INI file and carries the server's error text.
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Les recalculs restant à faire notés dans le fichier %1 n'ont pas pu être "
                                                  "enregistrés dans la base de données (")
                                       .arg(path)))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("refusé par le serveur")));
    // P4 stays in the file for the next start, and nothing is written to the database.
    EXPECT_EQ(IniFile(path).keys(QStringLiteral("RECALCUL")), QStringList{QStringLiteral("P4")});
    EXPECT_EQ(owedRecalculation(db.conn(), QStringLiteral("P4")), std::nullopt);
}

// Keys the table cannot take (not a plant code) and marks of plants deleted
// since do not hold the others back: what names a plant moves, the rest is
// dropped with one warning naming it, and the next start says nothing.
TEST_F(StartupTest, IniMarksThatNameNoPlantAreDroppedWithOneWarning)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), schema::kCurrentVersion);
    configure(db.conn(), true, true);
    db.conn().exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM) VALUES ('033000000001', 'Fargue')"));
    writeIni(db.name());
    const QString path = dir.filePath(QStringLiteral("Vantorel5.ini"));
    // 16 characters, longer than the 12-character codes the other keys use.
    const QString tooLong = QStringLiteral("0330000000012345");
    IniFile(path).writeStrings(QStringLiteral("RECALCUL"),
                               {{QStringLiteral("033000000001"), QStringLiteral("2024-02-15;2024-03-10;P")},
                                {tooLong, QStringLiteral("2024-01-01;2024-12-31;")},
                                {QStringLiteral("033000000099"), QStringLiteral("2023-01-01;2023-12-31;R")}});
    ASSERT_TRUE(runStartup({}, exe, host));
    EXPECT_EQ(plantsOwedRecalculation(db.conn()), QStringList{QStringLiteral("033000000001")});
    // The database owed nothing before, so the INI dates pass through unchanged and P sets the
    // first flag.
    EXPECT_EQ(owedRecalculation(db.conn(), QStringLiteral("033000000001")),
              (OwedRecalculation{QDate(2024, 2, 15), QDate(2024, 3, 10), true, false}));
    EXPECT_TRUE(IniFile(path).keys(QStringLiteral("RECALCUL")).isEmpty());
    const QStringList told = prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(told.size(), 1) << prompts.messages().join('\n').toStdString();
    // One warning lists both dropped keys after the path, in the order they were written.
    EXPECT_EQ(told[0], QStringLiteral("Les recalculs restant à faire notés dans le fichier %1 pour %2, 033000000099 ne "
                                      "sont pas repris : aucune station de la base de données ne porte ces codes, il "
                                      "n'y a rien à recalculer.")
                           .arg(path, tooLong));

    prompts.clear();
    // The file holds no marks any more, so the second start is silent and the moved mark stays.
    ASSERT_TRUE(runStartup({}, exe, host));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('\n').toStdString();
    EXPECT_EQ(plantsOwedRecalculation(db.conn()), QStringList{QStringLiteral("033000000001")});
}

TEST_F(StartupTest, MissingLaboratoryAndSuiteAreAsked)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), schema::kCurrentVersion);
    // The organisation is configured but the laboratory is not, and the INI file has no OFFICE
    // key.
    configure(db.conn(), true, false);
    writeIni(db.name(), QString());
    ASSERT_TRUE(runStartup({}, exe, host));
    // The laboratory dialog is called first, then the suite choice.
    EXPECT_EQ(calls, (QStringList{"laboratoire", "suite"}));
    // The stub's index 1 is stored as OPEN.
    EXPECT_EQ(IniFile(globals()._Ini).readString("PATH", "OFFICE"), QStringLiteral("OPEN"));

    calls.clear();
    answerDialogs = false; // the organisation dialog cancelled ends start-up
    // With no organisation row the configuration dialog comes first, and its cancel stops start-up
    // before the laboratory dialog.
    db.conn().exec(QStringLiteral("DELETE FROM T_CONFIGURATION"));
    EXPECT_FALSE(runStartup({}, exe, host));
    EXPECT_EQ(calls, QStringList{"configuration"});
}

TEST_F(StartupTest, ScreenAndUnknownArguments)
{
    host.screens = [] { return QList<QSize>{QSize(1024, 768)}; };
    // The lowercase switch is unknown, so the screen check still runs and fails; both messages
    // come in that order.
    EXPECT_FALSE(runStartup({QStringLiteral("nocheckscreen")}, exe, host));
    EXPECT_EQ(prompts.messages(),
              (QStringList{"Paramètre : [nocheckscreen] inconnu !", "La taille minimale de l'écran doit être de 1280 x 1024 [1024 x 768]."}));
}

TEST_F(StartupTest, NoIniAsksForTheSettingsAndStopsOnNo)
{
    // No INI file was written, so the question shows empty brackets; answering no stops start-up
    // before any connection is opened.
    prompts.replyConfirm(false);
    EXPECT_FALSE(runStartup({QStringLiteral("NOCHECKSCREEN")}, exe, host));
    EXPECT_EQ(prompts.questions(), QStringList{"Connection à la base de données : [] impossible. Sélection des paramètres ?"});
    EXPECT_FALSE(module.Connection.isOpen());
}

TEST_F(StartupTest, FailedConnectionThenCorrectedSettings)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), schema::kCurrentVersion);
    configure(db.conn(), true, true);
    writeIni(QStringLiteral("base_qui_n_existe_pas"));
    // The hook records its call and rewrites the INI file with the real database; the confirmed
    // question triggers it once, and start-up then connects under the new name.
    host.selectDatabaseParams = [&] {
        calls.append(QStringLiteral("connexion"));
        writeIni(db.name());
        return true;
    };
    prompts.replyConfirm(true);
    ASSERT_TRUE(runStartup({}, exe, host));
    EXPECT_EQ(calls, QStringList{"connexion"});
    EXPECT_EQ(globals().aDatabase, db.name());
    EXPECT_TRUE(module.Connection.isOpen());
}

TEST_F(StartupTest, EmptyDatabaseIsInitialisedThenUpdated)
{
    // A database with no tables at all.
    testsupport::TestDatabase empty(QStringLiteral("qt_startup_vide"));
    writeIni(empty.name());
    // The configuration dialog cancels, which ends start-up after the schema work is done.
    answerDialogs = false;
    prompts.reply(ui::Answer::Yes)  // Initialiser
        .reply(ui::Answer::Yes);    // Mise à jour
    EXPECT_FALSE(runStartup({}, exe, host)); // ends at the organisation dialog, cancelled
    ASSERT_EQ(prompts.questions().size(), 2);
    EXPECT_EQ(prompts.questions()[0],
              QStringLiteral("Cette base de données ne semble pas initialisée correctement pour Quendal.\r\nFaut-il l'initialiser ?"));
    // A freshly initialised base reports version 0.0.0 in the update question.
    EXPECT_EQ(prompts.questions()[1],
              QStringLiteral("La base de données 0.0.0 [Serveur : %1 - Base : %2] nécessite une mise à jour\r\nVoulez-vous continuer ?")
                  .arg(globals().aServer, empty.name()));
    // The version chain runs, then the configuration dialog.
    EXPECT_EQ(calls, (QStringList{"chaîne", "configuration"}));
    EXPECT_TRUE(schema::ProbeQuendalTables(module.Connection));
}

TEST_F(StartupTest, APartialSchemaWarnsThatDataWouldBeLost)
{
    testsupport::TestDatabase partial(QStringLiteral("qt_startup_partiel"));
    // A single table is enough for the schema to count as partial.
    partial.connect()->exec(QStringLiteral("CREATE TABLE t_step (s_id varchar(12))"));
    writeIni(partial.name());
    // Answering no to the erase question stops start-up.
    prompts.reply(ui::Answer::No);
    EXPECT_FALSE(runStartup({}, exe, host));
    ASSERT_EQ(prompts.questions().size(), 1);
    EXPECT_TRUE(prompts.questions()[0].contains(QStringLiteral("effacer toutes les données")));
}

TEST_F(StartupTest, ResetBaseRestartsTheChain)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), schema::kCurrentVersion);
    configure(db.conn(), true, true);
    writeIni(db.name());
    prompts.reply(ui::Answer::No); // Annuler: start-up goes on without a version check
    ASSERT_TRUE(runStartup({QStringLiteral("RESETBASE")}, exe, host));
    // The version is untouched.
    EXPECT_EQ(schema::VersionChain::readVersion(db.conn()), schema::kCurrentVersion);

    prompts.reply(ui::Answer::Yes).reply(ui::Answer::No); // Effacer, then decline the update
    EXPECT_FALSE(runStartup({QStringLiteral("RESETBASE")}, exe, host));
    // After the erase the version reads 0, and the last question offered the update from 0.0.0,
    // which was declined.
    EXPECT_EQ(schema::VersionChain::readVersion(db.conn()), 0);
    EXPECT_TRUE(prompts.questions().last().startsWith(QStringLiteral("La base de données 0.0.0 ")));
}

// The update marks its connection exclusive before it counts the others:
// an older copy that connects between the mark and the count is refused at
// its start by the mark, and counted by the update, which is refused in
// turn and gives its mark back.
TEST_F(StartupTest, TheUpdatesExclusiveMarkComesBeforeItsCount)
{
    schematest::SchemaDatabase db;
    // Version 20, and start-up takes the update path, as its exclusive notice shows.
    schematest::setVersion(db.conn(), 20);
    configure(db.conn(), true, true);
    writeIni(db.name());
    std::unique_ptr<db::Connection> older;
    QString markAtTheCount;
    qint64 exclusiveSeenByTheOlderCopy = -1;
    // The hook runs between the mark and the count; the check on older makes it act only once.
    beforeConnectionCount() = [&] {
        if (older)
            return;
        // Reads the application name of start-up's own connection, found by its backend pid, at
        // the moment of the count.
        markAtTheCount = db.conn()
                             .scalar(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = :PID"),
                                     {{QStringLiteral("PID"), dataConnection().backendPid()}})
                             .toString();
        // An older copy starts: it connects, then looks for exclusive use.
        older = db.connect();
        // The older copy names itself QUENDAL and counts the connections marked exclusive on this
        // database.
        older->setApplicationName(QStringLiteral("QUENDAL"));
        exclusiveSeenByTheOlderCopy =
            older->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE (datname = current_database())"
                                         " AND (application_name = 'QUENDALEXCLUSIVE')"))
                .toLongLong();
    };
    // Clears the global hook on any exit, so that later tests do not run it.
    const auto noHook = qScopeGuard([] { beforeConnectionCount() = nullptr; });
    // Yes is the only answer the exclusive notice offers.
    prompts.reply(ui::Answer::Yes); // the notice's only button
    EXPECT_FALSE(runStartup({}, exe, host));
    ASSERT_TRUE(older);
    EXPECT_EQ(markAtTheCount, QStringLiteral("QUENDALEXCLUSIVE"));
    // The older copy saw exactly one exclusive connection: start-up's mark.
    EXPECT_EQ(exclusiveSeenByTheOlderCopy, 1);
    // The update counted the older copy and was refused.
    EXPECT_EQ(prompts.questions(), QStringList{"Cette opération nécessite l'accès exclusif à l'application !"});
    EXPECT_TRUE(calls.isEmpty());
    // The mark given back.
    EXPECT_EQ(db.conn()
                  .scalar(QStringLiteral("SELECT application_name FROM pg_stat_activity WHERE pid = :PID"),
                          {{QStringLiteral("PID"), dataConnection().backendPid()}})
                  .toString(),
              QStringLiteral("QUENDAL"));
}

TEST_F(StartupTest, ExclusiveOperationsWaitForTheOthers)
{
    schematest::SchemaDatabase db;
    schematest::setVersion(db.conn(), 20);
    configure(db.conn(), true, true);
    writeIni(db.name());
    auto other = db.connect();
    // A second plain connection that the update counts.
    other->setApplicationName(QStringLiteral("QUENDAL"));
    prompts.reply(ui::Answer::Yes); // the notice's only button
    EXPECT_FALSE(runStartup({}, exe, host));
    EXPECT_EQ(prompts.questions(), QStringList{"Cette opération nécessite l'accès exclusif à l'application !"});
    EXPECT_TRUE(calls.isEmpty());

    // Another workstation in exclusive use: start-up ends at once.
    prompts.clear();
    // Another connection already marked exclusive: start-up ends at once, with a message saying
    // the base is locked for exclusive use.
    other->setApplicationName(QStringLiteral("QUENDALEXCLUSIVE"));
    prompts.reply(ui::Answer::Yes);
    EXPECT_FALSE(runStartup({}, exe, host));
    EXPECT_TRUE(prompts.questions().first().contains(QStringLiteral("verrouillée pour un usage exclusif")));
}
