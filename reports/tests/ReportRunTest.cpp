// The run every report follows, over small templates written by the test:
// one table of the ways it ends (what the user is told, the button enabled
// again, no work copy left, the former output whole when nothing replaced
// it), the plant's folder from its code, the Microsoft formats through a
// conversion, and the templates the program ships.

#include "platform/db/Error.h"
#include "platform/office/OdsSpreadsheet.h"
#include "platform/office/OdtText.h"
#include "platform/office/testsupport/OdfFixtures.h"
#include "platform/testsupport/FileFaults.h"
#include "reports/core/Templates.h"
#include "reports/tests/ReportsDbTest.h"
#include "shell/core/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>

using namespace quendal;
using namespace quendal::reports;
using quendal::office::fixtures::Parts;
using quendal::reportstest::ReportsDbTest;
using quendal::reportstest::contents;
using quendal::reportstest::writeFile;

namespace {

// Runs runReport end to end over two small templates the fixture writes itself: a one-cell
// spreadsheet whose subject carries its version, and a text with one bookmark "Nom". Each test
// builds a ReportSpec from sheetSpec or textSpec, queues the prompts' replies, takes a
// ReportContext from the fixture and runs the report. It then checks the outcome's CpFile, the
// questions and warnings recorded, the sender's enabled states, what is left in the temporary
// folder and the bytes of the output. TMPDIR is pointed at a folder of the test in SetUp and
// cleared in TearDown, so each test sees only what its own runs leave there. kStep is the code of
// the plant seedPlant inserts.
const QString kStep = QStringLiteral("060000000001");

// The subject is where the run reads the template's version from: "2.0.7" passes against the
// spec's "2.0" in every written case, while "2.01" is refused in the "another version" case. The
// sheet is named "Essai", the name the NaN case's warning gives.
Parts sheetTemplate(const QString& subject)
{
    Parts p;
    p.body = QStringLiteral("<table:table table:name=\"Essai\"><table:table-row><table:table-cell/></table:table-row></table:table>");
    p.subject = subject;
    return p;
}

// The bookmark "Nom" is where textSpec's fill writes, and where bookmarkText reads the name back
// in ATextAsksBeforeReplacingItsOutput.
Parts textTemplate(const QString& subject)
{
    Parts p;
    p.body = QStringLiteral("<text:p>Station : <text:bookmark text:name=\"Nom\"/></text:p>");
    p.subject = subject;
    return p;
}

class ReportRunTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        // Without the plant row, sheetSpec's query would find no name to write into A1.
        seedPlant();
        // The work folders go to a temporary folder of the test's own, so
        // that what a run leaves there can be seen.
        temp = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        // Work copies made by a run land under temp, so leftInTemp can prove that no run leaves
        // one behind.
        qputenv("TMPDIR", QFile::encodeName(temp));
        // Both templates are written fresh for every test; EveryWayARunEnds rewrites the
        // spreadsheet again before each case, because some cases replace or damage it.
        QDir().mkpath(templates());
        office::fixtures::writeOds(templates() + QStringLiteral("Modele_essai.ods"), sheetTemplate(QStringLiteral("2.0.7")));
        office::fixtures::writeOdt(templates() + QStringLiteral("Modele_texte.odt"), textTemplate(QStringLiteral("1.0")));
    }
    void TearDown() override
    {
        // Cleared so that later tests in the same process do not inherit this test's folder.
        qunsetenv("TMPDIR");
        ReportsDbTest::TearDown();
    }

    // A spreadsheet report of a year: the plant's name in A1.
    ReportSpec sheetSpec()
    {
        ReportSpec spec;
        spec.kind = DocumentKind::Spreadsheet;
        spec.period = PeriodKind::Year;
        // 1999 is the only year refused: the returned message is expected as the run's single
        // warning, and every other year passes with nullopt.
        spec.dataCheck = [](const ReportPeriod& p) -> std::optional<QString> {
            if (p.Annee == 1999)
                return QStringLiteral("Il n'existe pas de mesure pour l'année %1 !").arg(p.Annee);
            return std::nullopt;
        };
        spec.templateName = QStringLiteral("Modele_essai");
        spec.tempFile = QStringLiteral("Essai");
        spec.version = QStringLiteral("2.0");
        // For step "060000000001" and 2024 this gives "Essai_060000000001_2024", the base name
        // sheetOutput expects.
        spec.outputName = [](const ReportPeriod& p, const QString& step) {
            return QStringLiteral("Essai_%1_%2").arg(step).arg(p.Annee);
        };
        spec.question = QStringLiteral("Voulez-vous voir l'essai ?");
        // The name comes from the database, so a written output shows that the fill really reached
        // the plant's row; it goes to sheet 1, row 1, column 1, the cell the Written check reads
        // back with value(1, 1, 1).
        spec.fillSheet = [](SpreadsheetDoc& doc, const ReportPeriod&) {
            const QString name = c().scalar(QStringLiteral("SELECT s_nom FROM t_step WHERE s_id = :S"),
                                            {{QStringLiteral("S"), kStep}})
                                     .toString();
            ExcelWriteLineString(doc, 1, 1, 1, name);
        };
        return spec;
    }
    ReportSpec textSpec()
    {
        ReportSpec spec;
        spec.kind = DocumentKind::Text;
        spec.templateName = QStringLiteral("Modele_texte");
        spec.tempFile = QStringLiteral("Texte");
        spec.version = QStringLiteral("1.0");
        spec.outputName = [](const ReportPeriod& p, const QString& step) {
            // Named by the run's date: the fixture's 2025-02-07 gives
            // "Texte_060000000001_20250207", the name textOutput expects.
            return QStringLiteral("Texte_%1_%2").arg(step, p.today.toString(QStringLiteral("yyyyMMdd")));
        };
        spec.question = QStringLiteral("Voulez-vous voir le texte ?");
        spec.fillText = [](TextDoc& doc, const ReportPeriod&) { WriteWordFieldString(doc, QStringLiteral("Nom"), QStringLiteral("Nice Est")); };
        return spec;
    }
    // The output is expected in a subfolder of the reports folder named by the plant's code.
    QString sheetOutput() const { return reports() + kStep + QStringLiteral("/Essai_060000000001_2024.ods"); }
    QString textOutput() const { return reports() + kStep + QStringLiteral("/Texte_060000000001_20250207.odt"); }
    // Hidden entries count too, so a lock file or other dot file left by a run fails the check.
    QStringList leftInTemp() const { return QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QString temp;
};

} // namespace

TEST_F(ReportRunTest, EveryWayARunEnds)
{
    // Written over the output before each case; each case that stops must leave exactly these
    // bytes.
    const QByteArray former("le bilan de la veille");
    enum class Output { Absent, Former, Written };
    struct Case {
        const char* name;
        std::function<void(ReportSpec&)> prepare;
        QList<bool> confirms;   // the answers to the questions, in order
        QStringList questions;  // the questions asked
        QStringList warnings;   // the warnings shown (a prefix for the last one when it ends with "…")
        // The outcome's CpFile: 1 in the two written cases, 0 in every case that stops.
        int cpFile;
        Output output;
        bool opened = false;
    };
    // A cancelled period is year.reset(), so the year dialog returns nullopt and no warning is
    // shown. The held output is a LibreOffice lock file beside it. The damaged template is a few
    // bytes that make no whole document. The two fill failures are expected as warnings, unlike
    // the data check's database error, which ADatabaseErrorOfTheDataCheckReachesTheCaller expects
    // thrown.
    const Case cases[] = {
        {"written and opened", [](ReportSpec&) {}, {true}, {QStringLiteral("Voulez-vous voir l'essai ?")}, {}, 1, Output::Written, true},
        {"written, not opened", [](ReportSpec&) {}, {false}, {QStringLiteral("Voulez-vous voir l'essai ?")}, {}, 1, Output::Written},
        {"the period cancelled", [this](ReportSpec&) { year.reset(); }, {}, {}, {}, 0, Output::Former},
        {"no data", [this](ReportSpec&) { year = 1999; }, {}, {}, {QStringLiteral("Il n'existe pas de mesure pour l'année 1999 !")}, 0, Output::Former},
        {"the template missing",
         [](ReportSpec& s) { s.templateName = QStringLiteral("Modele_absent"); },
         {}, {},
         {QStringLiteral("Le fichier Modele_absent.ods n'est pas dans le dossier %1 !").arg(QDir::toNativeSeparators(templates()))},
         0, Output::Former},
        {"the output held by LibreOffice",
         [this](ReportSpec&) { writeFile(reports() + kStep + QStringLiteral("/.~lock.Essai_060000000001_2024.ods#"), "verrou"); },
         {}, {},
         {QStringLiteral("Le fichier %1 est déjà en cours d'utilisation !").arg(QDir::toNativeSeparators(sheetOutput()))},
         0, Output::Former},
        {"a template of another version",
         [this](ReportSpec&) { office::fixtures::writeOds(templates() + QStringLiteral("Modele_essai.ods"), sheetTemplate(QStringLiteral("2.01"))); },
         {}, {}, {QStringLiteral("Le modèle n'a pas la bonne version, [attendue : 2.0,modèle : 2.01] !")}, 0, Output::Former},
        {"a damaged template",
         [this](ReportSpec&) { writeFile(templates() + QStringLiteral("Modele_essai.ods"), "PK\x03\x04 tronqué"); },
         {}, {}, {QStringLiteral("Impossible de lancer Libre Office (le fichier …")}, 0, Output::Former},
        {"a database error in the fill",
         [](ReportSpec& s) { s.fillSheet = [](SpreadsheetDoc&, const ReportPeriod&) { c().exec(QStringLiteral("SELECT * FROM table_absente")); }; },
         {}, {}, {QStringLiteral("Impossible de lancer Libre Office (…")}, 0, Output::Former},
        {"a value that is no number",
         [](ReportSpec& s) { s.fillSheet = [](SpreadsheetDoc& doc, const ReportPeriod&) { ExcelWriteLineDouble(doc, 1, 2, 2, std::nan(""), true); }; },
         {}, {}, {QStringLiteral("Impossible de lancer Libre Office (valeur non numérique refusée dans la cellule B2 de la feuille « Essai ») !")},
         0, Output::Former},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no reports folder and its own former output, so nothing a previous
        // case left can be seen.
        QDir(reports()).removeRecursively();
        office::fixtures::writeOds(templates() + QStringLiteral("Modele_essai.ods"), sheetTemplate(QStringLiteral("2.0.7")));
        prompts.clear();
        launcher.opened.clear();
        senderStates.clear();
        // Back to 2024, since the cancelled and no-data cases change it.
        year = 2024;
        writeFile(sheetOutput(), former);
        ReportSpec spec = sheetSpec();
        // Runs after every reset, so a case can change the spec, the year or the files on disk
        // last.
        c.prepare(spec);
        // Replies are queued before the run; allRepliesUsed below fails when the run asked fewer
        // questions than replies queued.
        for (bool answer : c.confirms)
            prompts.replyConfirm(answer);
        ReportContext ctx = context();
        const ReportOutcome outcome = runReport(ctx, kStep, spec);

        EXPECT_EQ(outcome.CpFile, c.cpFile);
        EXPECT_EQ(prompts.questions(), c.questions);
        const QStringList warnings = prompts.messages(ui::MessageKind::Warning);
        // An ASSERT, so the loop below never indexes past the shorter list; on failure every
        // warning received is printed.
        ASSERT_EQ(warnings.size(), c.warnings.size()) << warnings.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < warnings.size(); ++i) {
            // A trailing "…" marks a prefix: chopped(1) drops it and only the start is compared,
            // so "Impossible de lancer Libre Office (…" matches whatever detail the error adds.
            if (c.warnings[i].endsWith(QStringLiteral("…")))
                EXPECT_TRUE(warnings[i].startsWith(c.warnings[i].chopped(1))) << warnings[i].toStdString();
            else
                EXPECT_EQ(warnings[i], c.warnings[i]);
        }
        EXPECT_TRUE(prompts.allRepliesUsed());
        // Every ending, stops included, disables the sender once and then enables it again, in
        // that order.
        EXPECT_EQ(senderStates, (QList<bool>{false, true}));
        EXPECT_EQ(leftInTemp(), QStringList());
        // Only the case that answers yes to the question sees its output opened.
        EXPECT_EQ(launcher.opened, c.opened ? QStringList{sheetOutput()} : QStringList());
        switch (c.output) {
        case Output::Former:
            EXPECT_EQ(contents(sheetOutput()), former);
            break;
        case Output::Written:
            EXPECT_EQ(office::OdsSpreadsheet(sheetOutput()).value(1, 1, 1).toString(), QStringLiteral("Nice Est"));
            break;
        case Output::Absent:
            EXPECT_FALSE(QFileInfo::exists(sheetOutput()));
            break;
        }
    }
}

TEST_F(ReportRunTest, ATextAsksBeforeReplacingItsOutput)
{
    const QByteArray former("la fiche de ce matin");
    // Named for the fixture's date, so this is the very file the run would write.
    writeFile(textOutput(), former);
    ReportContext ctx = context();
    // No: nothing is touched.
    prompts.replyConfirm(false);
    EXPECT_EQ(runReport(ctx, kStep, textSpec()).CpFile, 0);
    EXPECT_EQ(prompts.questions(),
              QStringList{QStringLiteral("Le fichier %1 existe déjà voulez-vous le remplacer ?").arg(QDir::toNativeSeparators(textOutput()))});
    EXPECT_EQ(contents(textOutput()), former);
    // Yes: replaced, then offered.
    prompts.clear();
    // Yes to replacing, then no to opening: two questions in all.
    prompts.replyConfirm(true).replyConfirm(false);
    EXPECT_EQ(runReport(ctx, kStep, textSpec()).CpFile, 1);
    EXPECT_EQ(prompts.questions().size(), 2);
    EXPECT_EQ(office::OdtText(textOutput()).bookmarkText(QStringLiteral("Nom")), QStringLiteral("Nice Est"));
    // Accumulated over both runs: each adds false, then true.
    EXPECT_EQ(senderStates, (QList<bool>{false, true, false, true}));
}

// The folder and the file are named from the plant's code made safe; a code
// that cannot name a folder is refused; the folder is made when missing;
// folders whose names hold blanks, "#", "%" and accents are used as they
// are.
TEST_F(ReportRunTest, ThePlantsFolderFromItsCode)
{
    // Folder names with blanks, "#", "%" and accents, used as given.
    const QString templatesFolder = dir.filePath(QStringLiteral("Modèles #1 %20")) + QLatin1Char('/');
    const QString reportsFolder = dir.filePath(QStringLiteral("États 100% #")) + QLatin1Char('/');
    QDir().mkpath(templatesFolder);
    QDir().mkpath(reportsFolder);
    office::fixtures::writeOds(templatesFolder + QStringLiteral("Modele_essai.ods"), sheetTemplate(QStringLiteral("2.0")));
    // The MODELE and ETAT rows name the folders the run uses in place of the fixture's "Modeles/"
    // and "Etats/".
    exec(QStringLiteral("INSERT INTO c_chemin (id, chemin) VALUES ('MODELE', '%1'), ('ETAT', '%2')")
             .arg(templatesFolder, reportsFolder));
    // Three codes: one with "/" and ":", which cannot stand in a file name, then ".." and the
    // empty string.
    exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom) VALUES ('06/A:1', 'Amont'), ('..', 'Point'), ('', 'Vide')"));
    ReportContext ctx = context();

    prompts.replyConfirm(false);
    const ReportOutcome made = runReport(ctx, QStringLiteral("06/A:1"), sheetSpec());
    EXPECT_EQ(made.CpFile, 1);
    // "/" and ":" both become "_", in the folder and in the file name alike: "06/A:1" gives
    // "06_A_1/Essai_06_A_1_2024.ods".
    EXPECT_EQ(made.FinalFileName, reportsFolder + QStringLiteral("06_A_1/Essai_06_A_1_2024.ods"));
    EXPECT_TRUE(QFileInfo::exists(made.FinalFileName));

    // These two codes cannot name a folder at all: each run is refused with a warning and CpFile
    // 0.
    for (const char* code : {"..", ""}) {
        SCOPED_TRACE(code);
        prompts.clear();
        const ReportOutcome refused = runReport(ctx, QString::fromUtf8(code), sheetSpec());
        EXPECT_EQ(refused.CpFile, 0);
        EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
                  QStringList{QStringLiteral("Le code de station « %1 » ne peut pas nommer un dossier d'états !").arg(QString::fromUtf8(code))});
    }
    // Only the first code's folder exists, so the refused codes made no folder.
    EXPECT_EQ(QDir(reportsFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("06_A_1")});
    // Three runs, each adding false then true.
    EXPECT_EQ(senderStates, (QList<bool>{false, true, false, true, false, true}));
}

// An output folder the user cannot write into: the copy fails, told with
// the first save's name and the folder; nothing is left behind.
TEST_F(ReportRunTest, AReadOnlyOutputFolder)
{
    const QString plantFolder = reports() + kStep;
    QDir().mkpath(plantFolder);
    // The run as an ordinary user: the test's folders open to him, the
    // plant's folder closed to writing.
    for (const QString& open : {dir.path(), templates(), reports(), temp})
        ::chmod(QFile::encodeName(open).constData(), open == temp ? 0777 : 0755);
    ::chmod(QFile::encodeName(templates() + QStringLiteral("Modele_essai.ods")).constData(), 0644);
    ::chmod(QFile::encodeName(plantFolder).constData(), 0555);
    ReportOutcome outcome;
    {
        testsupport::OrdinaryUser user;
        ReportContext ctx = context();
        outcome = runReport(ctx, kStep, sheetSpec());
    }
    ::chmod(QFile::encodeName(plantFolder).constData(), 0755);
    // The plant's folder is writable again before the checks; -1 is the copy's failure, apart from
    // the 0 of a run that stops.
    EXPECT_EQ(outcome.CpFile, -1);
    // The warning names the work copy, tempFile "Essai" with the spreadsheet's extension, and the
    // plant's folder with a trailing separator.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Impossible de copier le fichier Essai.ods dans %1 !")
                              .arg(QDir::toNativeSeparators(plantFolder + QLatin1Char('/')))});
    EXPECT_EQ(QDir(plantFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(leftInTemp(), QStringList());
    EXPECT_EQ(senderStates, (QList<bool>{false, true}));
}

// "Microsoft Office" chosen: the filled file converted by the office suite
// (here a stand-in that copies it) into the Microsoft format, whose name the
// output takes; a failed conversion is told, a cancelled one is not.
TEST_F(ReportRunTest, TheMicrosoftFormatsThroughAConversion)
{
    // false selects the Microsoft formats.
    globals().DoOpenOffice = false;
    const QString suite = dir.filePath(QStringLiteral("suite.sh"));
    // With FAIL set, the script prints its text to stderr and exits with 2; otherwise it skips the
    // first argument and everything up to "--outdir", takes the folder after it and then the file,
    // and copies the file under its base name with ".xlsx". The content stays ODS, which is why
    // OdsSpreadsheet can read the output below.
    writeFile(suite, "#!/bin/sh\n"
                     "[ -n \"$FAIL\" ] && { echo \"$FAIL\" >&2; exit 2; }\n"
                     "shift\n" // the profile
                     "while [ \"$1\" != \"--outdir\" ]; do shift; done\n"
                     "out=\"$2\"; file=\"$3\"; base=$(basename \"$file\"); base=${base%.*}\n"
                     "cp \"$file\" \"$out/$base.xlsx\"\n");
    // Owner execute, so the run can start the script.
    QFile::setPermissions(suite, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ReportContext ctx = context();
    ctx.officeProgram = suite;

    prompts.replyConfirm(false);
    const ReportOutcome made = runReport(ctx, kStep, sheetSpec());
    EXPECT_EQ(made.CpFile, 1);
    // The output takes the converted file's extension, ".xlsx", in place of ".ods".
    EXPECT_EQ(made.FinalFileName, reports() + kStep + QStringLiteral("/Essai_060000000001_2024.xlsx"));
    EXPECT_EQ(office::OdsSpreadsheet(made.FinalFileName).value(1, 1, 1).toString(), QStringLiteral("Nice Est"));
    // The same choice for a text gives ".docx".
    EXPECT_EQ(GetFileExt(QStringLiteral("M"), DocumentKind::Text), QStringLiteral(".docx"));

    prompts.clear();
    qputenv("FAIL", "conversion impossible");
    // A failing conversion stops the run with CpFile 0, and its stderr text appears inside the
    // warning.
    EXPECT_EQ(runReport(ctx, kStep, sheetSpec()).CpFile, 0);
    qunsetenv("FAIL");
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Impossible de lancer Microsoft Office (conversion impossible) !")});

    prompts.clear();
    // runOffice replaced so the conversion is cancelled at once: started, cancelled, waited on for
    // at most 5000 ms, and its outcome returned; the text passed is the progress label.
    ctx.runOffice = [](office::OfficeRun& run, const QString& text) {
        EXPECT_EQ(text, QStringLiteral("Conversion en cours…"));
        run.start();
        run.cancel();
        run.wait(5000);
        return run.outcome();
    };
    EXPECT_EQ(runReport(ctx, kStep, sheetSpec()).CpFile, 0);
    // messages() of every kind: a cancelled conversion shows nothing at all.
    EXPECT_EQ(prompts.messages(), QStringList());
    EXPECT_EQ(leftInTemp(), QStringList());
}

// The templates the program ships are copied when missing, never over a
// file that is there; each of them is a sound document of its kind that
// carries its version.
TEST_F(ReportRunTest, ShippedTemplatesNeverReplaceAUsersFile)
{
    const QStringList shipped = shippedTemplates();
    EXPECT_TRUE(shipped.contains(QStringLiteral("Modele_Synth_ar_1.odt")));
    EXPECT_TRUE(shipped.contains(QStringLiteral("Modele_tableauT1_1.ods")));
    const QString every = dir.filePath(QStringLiteral("tous")) + QLatin1Char('/');
    for (const QString& name : shipped) {
        SCOPED_TRACE(name.toStdString());
        // Each shipped name must install into a fresh folder and carry a non-empty subject, the
        // version the run compares.
        ASSERT_TRUE(installShippedTemplate(every, name));
        const QString version = name.endsWith(QLatin1String(".ods")) ? office::OdsSpreadsheet(every + name).subject()
                                                                      : office::OdtText(every + name).subject();
        EXPECT_FALSE(version.isEmpty());
    }
    const QString folder = dir.filePath(QStringLiteral("vide")) + QLatin1Char('/');
    // The folder "vide" is not made beforehand, so installing also creates it.
    EXPECT_TRUE(installShippedTemplate(folder, QStringLiteral("Modele_tableauT1_1.ods")));
    EXPECT_EQ(office::OdsSpreadsheet(folder + QStringLiteral("Modele_tableauT1_1.ods")).subject(), QStringLiteral("1.0"));
    writeFile(folder + QStringLiteral("Modele_Synth_ar_1.odt"), "le modèle de l'utilisateur");
    // A file already there is refused with false and keeps the user's bytes.
    EXPECT_FALSE(installShippedTemplate(folder, QStringLiteral("Modele_Synth_ar_1.odt")));
    EXPECT_EQ(contents(folder + QStringLiteral("Modele_Synth_ar_1.odt")), QByteArray("le modèle de l'utilisateur"));
    // An unknown name and a name that climbs out of the folder with "../" are both refused.
    EXPECT_FALSE(installShippedTemplate(folder, QStringLiteral("Modele_absent.ods")));
    EXPECT_FALSE(installShippedTemplate(folder, QStringLiteral("../Modele_tableauT1_1.ods")));
    // Only the two names installed above are there; the refused ones wrote nothing.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("Modele_Synth_ar_1.odt"), QStringLiteral("Modele_tableauT1_1.ods")}));
}

// A database error of the data check, outside the document work, reaches
// the caller's guard; the button is enabled again all the same.
TEST_F(ReportRunTest, ADatabaseErrorOfTheDataCheckReachesTheCaller)
{
    ReportSpec spec = sheetSpec();
    // A database error thrown here, outside the document work, is expected to reach the caller as
    // db::DbError rather than become a warning.
    spec.dataCheck = [](const ReportPeriod&) -> std::optional<QString> {
        c().exec(QStringLiteral("SELECT COUNT(*) FROM table_absente"));
        return std::nullopt;
    };
    ReportContext ctx = context();
    EXPECT_THROW(runReport(ctx, kStep, spec), db::DbError);
    // The sender is enabled again even though the run threw.
    EXPECT_EQ(senderStates, (QList<bool>{false, true}));
    EXPECT_EQ(leftInTemp(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(sheetOutput()));
}
