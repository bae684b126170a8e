// The runs of the sludge reports and of the collection system's compliance
// from the templates the program ships, with scripted answers: one table
// of the ways the sludge destinations report ends (what the user is asked
// and told, the former report whole when nothing replaced it, no work copy
// left), the template versions each builder accepts, the plant and its
// collection system sharing one output a day, and what the compliance
// report does differently (no button held, no data check, its names read
// first).

#include "platform/db/Error.h"
#include "platform/office/OdtText.h"
#include "platform/office/testsupport/OdfFixtures.h"
#include "platform/testsupport/FileFaults.h"
#include "reports/core/BilanBoues.h"
#include "reports/core/BilanConformiteRes.h"
#include "reports/core/EditionBoues.h"
#include "reports/tests/ReportsDbTest.h"
#include "reports/tests/SludgeFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quendal;
using namespace quendal::reports;
using quendal::reportstest::ReportsDbTest;
using quendal::reportstest::contents;
using quendal::reportstest::writeFile;

namespace {

// Runs the sludge destinations, annual sludge balance and collection-system compliance reports
// against a seeded database, checking each run's questions, warnings, beeps, opened files and
// output. Answers are queued on the scripted prompts before each run. The fixture points TMPDIR at
// a folder of its own, so leftInTemp can show that no work copy survives a run. Each run gets a
// context whose period chooser reads the period member and whose processEvents hook counts its
// calls. Each table case clears the reports and templates folders, the prompts, the launcher and
// the sender states before building its spec, so no case sees another case's files or answers.
const QString kStep = QStringLiteral("060000000001");

// A text template of the given version whose page header begins with a
// two-cell table, as the sludge reports need.
void writeTemplate(const QString& path, const QString& subject)
{
    office::fixtures::Parts p;
    // The subject field carries the version the builders compare against; an empty subject gives a
    // template with no version at all.
    p.subject = subject;
    // The single bookmark lets a newly written report be told from the former file: only a written
    // report fills Date_debut_periode.
    p.body = QStringLiteral("<text:p>Du <text:bookmark-start text:name=\"Date_debut_periode\"/>"
                            "<text:bookmark-end text:name=\"Date_debut_periode\"/></text:p>");
    // The header table named Entete has two cells; the plant test reads the text of its first cell
    // back.
    p.masterStyles = QStringLiteral(
        "<style:master-page style:name=\"Standard\"><style:header><table:table table:name=\"Entete\">"
        "<table:table-column table:number-columns-repeated=\"2\"/><table:table-row><table:table-cell><text:p/></table:table-cell>"
        "<table:table-cell><text:p/></table:table-cell></table:table-row></table:table></style:header></style:master-page>");
    // The folder is made first because the cases remove the whole templates folder before
    // writeTemplate writes into it.
    QDir().mkpath(QFileInfo(path).path());
    office::fixtures::writeOdt(path, p);
}

class SludgeRunTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the plant and sludge rows are seeded into the database it
        // prepares.
        ReportsDbTest::SetUp();
        seedPlant();
        reportstest::seedSludge(c());
        temp = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        // TMPDIR is set to the fixture's own folder so any temporary work file lands where
        // leftInTemp looks; TearDown unsets it.
        qputenv("TMPDIR", QFile::encodeName(temp));
    }
    void TearDown() override
    {
        // Unset before the base TearDown, so tests run afterwards use the default temporary folder
        // again.
        qunsetenv("TMPDIR");
        ReportsDbTest::TearDown();
    }
    ReportContext sludgeContext()
    {
        ReportContext ctx = context();
        // The lambda captures this and reads period when it is called, so a case that resets or
        // moves period changes what the report receives; an empty optional stands for a cancelled
        // choice.
        ctx.choosePeriod = [this] { return period; };
        // Counts the calls, so a test can check that events were processed once when a period was
        // chosen and never when it was cancelled.
        ctx.processEvents = [this] { ++processed; };
        return ctx;
    }
    // Builds the path of a file in the step's folder under the reports root; the name is taken as
    // Latin-1.
    QString output(const char* name) const { return reports() + kStep + QLatin1Char('/') + QString::fromLatin1(name); }
    QString edition() const { return output("Edition_Boue_060000000001_20250207.odt"); }
    // Hidden entries are listed too, so a hidden work copy or lock file left in the temporary
    // folder still fails the check.
    QStringList leftInTemp() const { return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }
    // Counts the beep events among everything the scripted prompts recorded, so the count can be
    // compared with the number of warnings.
    int beeps() const
    {
        int n = 0;
        for (const auto& e : prompts.events())
            n += e.kind == ui::ScriptedPrompts::Event::Kind::Beep;
        return n;
    }

    QString temp;
    std::optional<std::pair<QDate, QDate>> period = std::make_pair(QDate(2024, 1, 1), QDate(2024, 3, 31));
    int processed = 0;
};

} // namespace

TEST_F(SludgeRunTest, EveryWayTheSludgeDestinationsReportEnds)
{
    // Content no report would write, so Output::Former can prove the former file was left byte for
    // byte as it was.
    const QByteArray former("l'édition de ce matin");
    const QString replace = QStringLiteral("Le fichier %1 existe déjà voulez-vous le remplacer ?").arg(QDir::toNativeSeparators(edition()));
    const QString see = QStringLiteral("Voulez-vous voir le bilan ?");
    // %1 takes the template's subject; a template without a version fills it with an empty string.
    const QString wrongVersion = QStringLiteral("Le modèle n'a pas la bonne version, [attendue : 1.0,modèle : %1] !");
    const QString templateFile = templates() + QStringLiteral("Modele_edition_boues_1.odt");
    // Absent means no output file; Former means the file the case wrote before the run; Written
    // means a new report whose bookmark holds the period's start.
    enum class Output { Absent, Former, Written };
    // Engaged only inside the full-disk case's fill hook and reset right after runReport, so the
    // limit is in force for the save and nothing else.
    std::optional<testsupport::FileSizeLimit> fullDisk;
    struct Case {
        const char* name;
        std::function<void(ReportSpec&)> prepare;
        QList<bool> confirms;  // the answers, in order
        QStringList questions; // the questions asked
        QStringList warnings;  // the warnings shown (a prefix when it ends with "…")
        // The CpFile the outcome must carry: 1 in every case where a report was written, 0 in all
        // others.
        int cpFile;
        Output output;
        // Only the first case answers yes to the viewing question, so it alone expects the
        // launcher to open the report.
        bool opened = false;
    };
    // The confirms answer the questions in the order they are asked; a case that is asked nothing
    // queues nothing, and allRepliesUsed catches any answer left unused.
    const Case cases[] = {
        {"written and opened", [](ReportSpec&) {}, {true}, {see}, {}, 1, Output::Written, true},
        {"the period cancelled", [this](ReportSpec&) { period.reset(); }, {}, {}, {}, 0, Output::Absent},
        {"a report of the day, not replaced",
         [&](ReportSpec&) { writeFile(edition(), former); }, {false}, {replace}, {}, 0, Output::Former},
        {"a report of the day, replaced",
         [&](ReportSpec&) { writeFile(edition(), former); }, {true, false}, {replace, see}, {}, 1, Output::Written},
        {"nothing in the period",
         [this](ReportSpec&) { period = std::make_pair(QDate(2025, 7, 1), QDate(2025, 7, 31)); }, {}, {},
         {QStringLiteral("Il n'y a pas de données sur les destinations des boues et des sous-produits du 01/07/2025 au 31/07/2025 !")},
         0, Output::Absent},
        {"the template missing (a folder of its name)",
         [&](ReportSpec&) { QDir().mkpath(templateFile); }, {}, {},
         {QStringLiteral("Le fichier Modele_edition_boues_1.odt n'est pas dans le dossier %1 !").arg(QDir::toNativeSeparators(templates()))},
         0, Output::Absent},
        {"a template of version 1.0.3", [&](ReportSpec&) { writeTemplate(templateFile, QStringLiteral("1.0.3")); }, {false}, {see}, {}, 1,
         Output::Written},
        {"a template of version 1.1", [&](ReportSpec&) { writeTemplate(templateFile, QStringLiteral("1.1")); }, {}, {},
         {wrongVersion.arg(QStringLiteral("1.1"))}, 0, Output::Absent},
        {"a template of version 1.00", [&](ReportSpec&) { writeTemplate(templateFile, QStringLiteral("1.00")); }, {}, {},
         {wrongVersion.arg(QStringLiteral("1.00"))}, 0, Output::Absent},
        {"a template without version", [&](ReportSpec&) { writeTemplate(templateFile, QString()); }, {}, {}, {wrongVersion.arg(QString())},
         0, Output::Absent},
        {"the report open in LibreOffice",
         [&](ReportSpec&) {
             // A former report plus a lock file named the way LibreOffice names it for an open
             // document: after the user agrees to replace, the run warns that the file is in use
             // and keeps the former file.
             writeFile(edition(), former);
             writeFile(output(".~lock.Edition_Boue_060000000001_20250207.odt#"), "verrou");
         },
         {true}, {replace},
         {QStringLiteral("Le fichier %1 est déjà en cours d'utilisation !").arg(QDir::toNativeSeparators(edition()))}, 0, Output::Former},
        {"a save that fails on a full disk",
         [&](ReportSpec& spec) {
             writeFile(edition(), former);
             // Wraps the builder's own fillText: the document is filled first, then the size limit
             // is engaged, so only the later save runs into it.
             spec.fillText = [&fullDisk, fill = spec.fillText](TextDoc& doc, const ReportPeriod& p) {
                 fill(doc, p);
                 // Only the start of this case's warning is fixed, so it is checked as a prefix.
                 fullDisk.emplace(512);
             };
         },
         {true}, {replace}, {QStringLiteral("Impossible de lancer Libre Office (…")}, 0, Output::Former},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Both folders are removed every time, so a former report, lock file or template written
        // by the previous case cannot leak into the next one.
        QDir(reports()).removeRecursively();
        QDir(templates()).removeRecursively();
        prompts.clear();
        launcher.opened.clear();
        senderStates.clear();
        processed = 0;
        // Restored here because some cases cancel the period or move it.
        period = std::make_pair(QDate(2024, 1, 1), QDate(2024, 3, 31));
        ReportSpec spec = editionBouesReport(QStringLiteral("S"), kStep);
        // prepare runs after the folders are cleared and before the answers are queued and the run
        // starts, so whatever it writes or changes is what the run sees.
        t.prepare(spec);
        for (bool answer : t.confirms)
            prompts.replyConfirm(answer);
        ReportContext ctx = sludgeContext();
        const ReportOutcome outcome = runReport(ctx, kStep, spec);
        // Reset before any check, so the size limit does not reach the file reads below.
        fullDisk.reset();

        EXPECT_EQ(outcome.CpFile, t.cpFile);
        EXPECT_EQ(prompts.questions(), t.questions);
        const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
        // ASSERT, so the loop below never indexes past either list; the warnings actually shown
        // are printed on failure.
        ASSERT_EQ(warnings.size(), t.warnings.size()) << warnings.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < warnings.size(); ++i) {
            // A case warning ending in an ellipsis is compared as a prefix: chopped(1) drops the
            // ellipsis, and the shown warning only has to start with the rest.
            if (t.warnings[i].endsWith(QStringLiteral("…")))
                EXPECT_TRUE(warnings[i].startsWith(t.warnings[i].chopped(1))) << warnings[i].toStdString();
            else
                EXPECT_EQ(warnings[i], t.warnings[i]);
        }
        // One beep per warning: a case with one warning expects one beep, and a case with none
        // expects none.
        EXPECT_EQ(beeps(), warnings.size()); // every warning comes with its beep
        EXPECT_TRUE(prompts.allRepliesUsed());
        // period is read after the run: the cancelled case reset it, so no event processing is
        // expected there, and every other case expects exactly one call.
        EXPECT_EQ(processed, period ? 1 : 0);
        // Every case, even a cancelled one, expects the sender states recorded as false and then
        // true, in that order.
        EXPECT_EQ(senderStates, (QList<bool>{false, true}));
        // No work copy may remain in the fixture's TMPDIR, however the run ended.
        EXPECT_EQ(leftInTemp(), QStringList());
        EXPECT_EQ(launcher.opened, t.opened ? QStringList{edition()} : QStringList());
        switch (t.output) {
        case Output::Absent:
            EXPECT_FALSE(QFileInfo::exists(edition()));
            break;
        case Output::Former:
            EXPECT_EQ(contents(edition()), former);
            break;
        case Output::Written:
            // A written report is recognised by the start bookmark holding the period's first day
            // in day/month/year form.
            EXPECT_EQ(office::OdtText(edition()).bookmarkText(QStringLiteral("Date_debut_periode")), QStringLiteral("01/01/2024"));
            break;
        }
    }
}

// Each builder's expected version: a further dotted part is accepted, a
// different minor, a longer number or none is refused.
TEST_F(SludgeRunTest, TheVersionsEachTemplateMustHave)
{
    struct Builder {
        const char* name;
        std::function<ReportSpec()> spec;
        QString templateFile;
        QString version;
    };
    const Builder builders[] = {
        {"sludge destinations", [] { return editionBouesReport(QStringLiteral("S"), kStep); }, QStringLiteral("Modele_edition_boues_1.odt"),
         QStringLiteral("1.0")},
        {"annual sludge balance", [] { return bilanBouesReport(QStringLiteral("S"), kStep); },
         QStringLiteral("Modele_bilan_annuel_boues_3.odt"), QStringLiteral("3.0")},
        {"collection system's compliance", [] { return bilanConformiteResReport(kStep); }, QStringLiteral("Modele_conformite_Res_1.odt"),
         QStringLiteral("1.0")},
    };
    for (const Builder& b : builders) {
        // "1.0.3" accepted; "1.1", "1.00" and "" refused.
        const std::pair<QString, bool> subjects[] = {
            {b.version + QStringLiteral(".3"), true}, {b.version.left(2) + QLatin1Char('1'), false}, {b.version + QLatin1Char('0'), false},
            {QString(), false}};
        for (const auto& [subject, accepted] : subjects) {
            SCOPED_TRACE(std::string(b.name) + " " + subject.toStdString());
            // Only the reports folder is cleared: writeTemplate overwrites the single template
            // file on each pass, so no earlier report is there to be replaced.
            QDir(reports()).removeRecursively();
            writeTemplate(templates() + b.templateFile, subject);
            prompts.clear();
            // Only an accepted template reaches the viewing question, so the "no" is queued just
            // then; allRepliesUsed then proves the question was asked.
            if (accepted)
                prompts.replyConfirm(false);
            ReportContext ctx = sludgeContext();
            // b.spec() builds a fresh spec for each run.
            EXPECT_EQ(runReport(ctx, kStep, b.spec()).CpFile, accepted ? 1 : 0);
            EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                      accepted ? QStringList()
                               : QStringList{QStringLiteral("Le modèle n'a pas la bonne version, [attendue : %1,modèle : %2] !")
                                                 .arg(b.version, subject)});
            EXPECT_TRUE(prompts.allRepliesUsed());
        }
    }
}

// "S" and "C" of one day share the output's name: the second asks to
// replace the first.
TEST_F(SludgeRunTest, ThePlantAndItsCollectionSystemShareTheDaysName)
{
    ReportContext ctx = sludgeContext();
    // Answers only the viewing question, since no file of this name exists yet.
    prompts.replyConfirm(false);
    const ReportOutcome plant = runReport(ctx, kStep, bilanBouesReport(QStringLiteral("S"), kStep));
    ASSERT_EQ(plant.CpFile, 1);
    EXPECT_EQ(plant.FinalFileName, output("Bilan_Annuel_Boue_060000000001_20250207.odt"));
    EXPECT_EQ(office::OdtText(plant.FinalFileName).tableTexts(QStringLiteral("Entete")).value(0).value(0),
              QStringLiteral("Code SANDRE de la station : 060000000001"));

    prompts.clear();
    // Queued in order: yes to replacing the plant's file, then no to viewing.
    prompts.replyConfirm(true).replyConfirm(false);
    const ReportOutcome network = runReport(ctx, kStep, bilanBouesReport(QStringLiteral("C"), kStep));
    EXPECT_EQ(network.CpFile, 1);
    // The "C" run writes to the same path as the "S" run, so the file name does not depend on that
    // letter.
    EXPECT_EQ(network.FinalFileName, plant.FinalFileName);
    EXPECT_EQ(prompts.questions(),
              (QStringList{QStringLiteral("Le fichier %1 existe déjà voulez-vous le remplacer ?").arg(QDir::toNativeSeparators(plant.FinalFileName)),
                           QStringLiteral("Voulez-vous voir le bilan ?")}));
    // After the replacement, the header's first cell names the collection system and its own code
    // instead of the plant.
    EXPECT_EQ(office::OdtText(plant.FinalFileName).tableTexts(QStringLiteral("Entete")).value(0).value(0),
              QStringLiteral("Code SANDRE du système de collecte : 060000000099"));
}

// The compliance report holds no button, checks no data (a plant without
// any year gets its document), and reads its names before anything is
// asked: a database error there reaches the caller.
TEST_F(SludgeRunTest, TheCompliancesRun)
{
    // The plain context, without the period chooser and event counter that sludgeContext adds.
    ReportContext ctx = context();
    prompts.replyConfirm(false);
    // Step 060000000002 is run with an empty second field; only the compliance viewing question is
    // asked, and the file is still made.
    BilanConformiteRes(ctx, {QStringLiteral("060000000002"), QString()});
    const QString made = reports() + QStringLiteral("060000000002/Bilan_Conformite_Systeme_060000000002_20250207.odt");
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Voulez-vous voir le bilan de conformité ?")});
    EXPECT_TRUE(QFileInfo::exists(made));
    // This report records no sender state at all, unlike the sludge runs that record false then
    // true.
    EXPECT_EQ(senderStates, QList<bool>());

    prompts.clear();
    // Renaming the column makes the report's name query fail; it is renamed back right after the
    // check so the database stays as seeded.
    exec(QStringLiteral("ALTER TABLE t_step RENAME COLUMN sy_libelle TO sy_libelle_ancien"));
    EXPECT_THROW(BilanConformiteRes(ctx, {kStep, QString()}), db::DbError);
    exec(QStringLiteral("ALTER TABLE t_step RENAME COLUMN sy_libelle_ancien TO sy_libelle"));
    // No prompt event and no step folder: the failing read happens before any question is asked or
    // any folder is made.
    EXPECT_EQ(prompts.events().size(), 0);
    EXPECT_FALSE(QDir(reports() + kStep).exists());
}
