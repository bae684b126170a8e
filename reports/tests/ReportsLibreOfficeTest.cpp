// The contacts table and the data synthesis sheet made end to end from the
// templates the program ships, in the LibreOffice formats and, "Microsoft
// Office" chosen, in the Microsoft ones converted by LibreOffice; every
// output then opened by LibreOffice (one run per kind of document) and its
// values checked. The folders' names hold blanks, "#", "%" and accents.

#include "platform/office/testsupport/LibreOfficeCheck.h"
#include "platform/zip/Zip.h"
#include "reports/core/Contacts.h"
#include "reports/core/SyntheseDonnees.h"
#include "reports/tests/ReportsDbTest.h"
#include "shell/core/Globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace quendal;
using namespace quendal::reports;
using quendal::reportstest::ReportsDbTest;

namespace {

// Makes the contacts table and the data synthesis sheet from the shipped templates through
// runReport, once in the LibreOffice formats and once in the Microsoft ones, into folders whose
// names hold blanks, "#", "%" and accents. Each output is copied under a prefix of its pass, then
// all spreadsheets are converted to CSV in one LibreOffice run and all texts to plain text in
// another, and the values read back are compared with the seeded rows. The second test seeds NULLs
// and a 0 to check that the sheet shows nothing where nothing was entered. kStep is the code
// seedPlant inserts.
const QString kStep = QStringLiteral("060000000001");

class ReportsLibreOfficeTest : public ReportsDbTest {
protected:
    // The templates and reports folders of the installation.
    static void setFolders(const QString& templatesFolder, const QString& reportsFolder)
    {
        // Bound parameters, so the folder names pass with their "%", "#" and accents unchanged.
        c().exec(QStringLiteral("INSERT INTO c_chemin (id, chemin) VALUES ('MODELE', :MODELE), ('ETAT', :ETAT)"),
                 {{QStringLiteral("MODELE"), templatesFolder}, {QStringLiteral("ETAT"), reportsFolder}});
    }
};

} // namespace

TEST_F(ReportsLibreOfficeTest, ContactsAndSynthesisOpenWithThePlantsValues)
{
    seedPlant();
    // The obligation's load limit 0.012345 is expected back as "0,01" and the capacity 12000 as
    // "12 000,00 EH".
    exec(QStringLiteral(
        "INSERT INTO l_param_as (code, lib_long) VALUES ('1313', 'DBO5');"
        "INSERT INTO l_ar_nat (ar_id, ar_libelle) VALUES ('9', 'Arrêté du 21 juillet 2015');"
        "INSERT INTO t_hist_step (s_id, annee_validite, s_cap_eh, s_cap_kg, s_debit_n, s_ar_nat) VALUES ('060000000001', 2023, 12000, 720, 2400, '9');"
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, nb_mes_an, c_max_s, etou, r_elim_min, etou_f, f_max_s, c_redhib_s)"
        " VALUES ('060000000001', '1313', 2024, 12, 25, 'Et', 80, 'Ou', 0.012345, 50)"));
    const QString templates = dir.filePath(QStringLiteral("Modèles #1 %20")) + QLatin1Char('/');
    const QString reportsFolder = dir.filePath(QStringLiteral("États 100% #")) + QLatin1Char('/');
    QDir().mkpath(templates);
    QDir().mkpath(reportsFolder);
    setFolders(templates, reportsFolder);

    QStringList sheets;
    QStringList texts;
    // Two passes over the same data: DoOpenOffice true for the LibreOffice formats, false for the
    // Microsoft ones.
    for (const bool libreOffice : {true, false}) {
        SCOPED_TRACE(libreOffice ? "LibreOffice" : "Microsoft Office");
        globals().DoOpenOffice = libreOffice;
        ReportContext ctx = context();
        prompts.clear();
        // Yes to opening, so the launcher records the output; the second report gets its own reply
        // below.
        prompts.replyConfirm(true);
        const ReportOutcome table = runReport(ctx, kStep, contactsReport(kStep));
        ASSERT_EQ(table.CpFile, 1) << prompts.messages().join(QLatin1Char('\n')).toStdString();
        // The name carries the fixture's date, 20250207, and the extension of the pass.
        EXPECT_EQ(table.FinalFileName, reportsFolder + kStep + QStringLiteral("/Tableau_T1_060000000001_20250207")
                                           + (libreOffice ? QStringLiteral(".ods") : QStringLiteral(".xlsx")));
        prompts.replyConfirm(true);
        const ReportOutcome sheet = runReport(ctx, kStep, syntheseReport(kStep));
        ASSERT_EQ(sheet.CpFile, 1) << prompts.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(sheet.FinalFileName, reportsFolder + kStep + QStringLiteral("/Fiche_AP_060000000001_20250207")
                                           + (libreOffice ? QStringLiteral(".odt") : QStringLiteral(".docx")));
        EXPECT_EQ(prompts.questions(), (QStringList{QStringLiteral("Voulez-vous voir le tableau T1 ?"),
                                                    QStringLiteral("Voulez-vous voir la synthèse des données ?")}));
        // The last two entries only, since opened keeps growing across both passes.
        EXPECT_EQ(launcher.opened.mid(launcher.opened.size() - 2), (QStringList{table.FinalFileName, sheet.FinalFileName}));
        // The Microsoft formats are what their extension says.
        if (!libreOffice) {
            // A Microsoft spreadsheet holds "xl/workbook.xml" and a Microsoft text
            // "word/document.xml", so these prove the content changed format, not just the name.
            EXPECT_GE(zip::ZipReader(table.FinalFileName).indexOf(QStringLiteral("xl/workbook.xml")), 0);
            EXPECT_GE(zip::ZipReader(sheet.FinalFileName).indexOf(QStringLiteral("word/document.xml")), 0);
        }
        // Copies of their own names, so that one run of the suite reads
        // both suites' outputs.
        const QString copies = dir.filePath(QStringLiteral("lecture")) + QLatin1Char('/');
        QDir().mkpath(copies);
        // Both passes make outputs of the same base name, and the converted files are named by
        // base name, so the prefix keeps the two passes' CSV and text files apart.
        const QString suite = libreOffice ? QStringLiteral("L-") : QStringLiteral("M-");
        for (const QString& made : {table.FinalFileName, sheet.FinalFileName}) {
            const QString copy = copies + suite + QFileInfo(made).fileName();
            ASSERT_TRUE(QFile::copy(made, copy));
            (made == table.FinalFileName ? sheets : texts).append(copy);
        }
    }
    // The program's own templates were copied into the templates folder.
    EXPECT_EQ(QDir(templates).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Modele_Synth_ar_1.odt"), QStringLiteral("Modele_tableauT1_1.ods")}));

    const QString profile = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(profile);
    const QString csv = dir.filePath(QStringLiteral("csv"));
    // One conversion for all spreadsheets; csvEverySheet gives a file per sheet, named after the
    // file and the sheet.
    office::OfficeOutcome ran = office::check::convertAll(sheets, office::check::csvEverySheet(), csv, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    for (const QString& base : {QStringLiteral("L-Tableau_T1_060000000001_20250207-Tableau T1.csv"),
                                QStringLiteral("M-Tableau_T1_060000000001_20250207-Tableau T1.csv")}) {
        const QList<QStringList> rows = office::check::readCsv(QDir(csv).filePath(base));
        SCOPED_TRACE(base.toStdString());
        ASSERT_GE(rows.size(), 50);
        // Column B of a 1-based row; value(1) gives an empty string when the row is shorter.
        const auto b = [&](int row) { return rows[row - 1].value(1); };
        EXPECT_EQ(rows[0][0], QStringLiteral("Tableau T1 – Contacts de la station d'épuration"));
        EXPECT_EQ(b(4), QStringLiteral("Nice"));
        EXPECT_EQ(b(5), QStringLiteral("Nice Est (Nice)"));
        EXPECT_EQ(b(6), kStep);
        EXPECT_EQ(b(7), QStringLiteral("06"));
        EXPECT_EQ(b(10), QStringLiteral("Métropole Nice Côte d'Azur"));
        EXPECT_EQ(b(19), QStringLiteral("Eaux d'Azur"));
        EXPECT_EQ(rows[20][0], QStringLiteral("Contrat d'exploitation"));
        // Row 21 stays empty in column B, since the seed gives no contract.
        EXPECT_EQ(b(21), QString());
        EXPECT_EQ(b(26), QStringLiteral("ex@eaux.fr"));
        EXPECT_EQ(b(28), QStringLiteral("DDTM 06"));
        EXPECT_EQ(b(36), QStringLiteral("Agence de l'eau RMC"));
        EXPECT_EQ(b(50), QStringLiteral("satese@cd06.fr"));
    }

    const QString txt = dir.filePath(QStringLiteral("txt"));
    ran = office::check::convertAll(texts, office::check::plainText(), txt, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    // The thousands separator is a no-break space: 1043210.4 reads "1 043 210" and 6298765.6
    // rounds to "6 298 766".
    const QChar nbsp(0x00A0);
    for (const QString& name : {QStringLiteral("L-Fiche_AP_060000000001_20250207.txt"), QStringLiteral("M-Fiche_AP_060000000001_20250207.txt")}) {
    SCOPED_TRACE(name.toStdString());
    const QStringList lines = office::check::readLines(QDir(txt).filePath(name));
    for (const QString& expected :
         {QStringLiteral("Nom de la station : Nice Est (Nice)"), QStringLiteral("Code SANDRE : 060000000001"),
          QStringLiteral("Département : 06"), QStringLiteral("Année de référence : 2024"),
          QStringLiteral("Commune d'implantation : 06088 Nice"),
          QStringLiteral("Coordonnées : X = 1") + nbsp + QStringLiteral("043") + nbsp + QStringLiteral("210 ; Y = 6") + nbsp
              + QStringLiteral("298") + nbsp + QStringLiteral("766"),
          QStringLiteral("Milieu récepteur : Le Var"), QStringLiteral("Type de milieu : Cours d'eau"),
          QStringLiteral("Exploitant : Eaux d'Azur"), QStringLiteral("SIRET de l'exploitant : 12345678900011"),
          QStringLiteral("Capacité nominale : 12") + nbsp + QStringLiteral("000,00 EH"),
          QStringLiteral("Arrêté national : Arrêté du 21 juillet 2015")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << lines.join(QLatin1Char('\n')).toStdString();
    // The general case's row, cell after cell, and no empty row left.
    const qsizetype dbo = lines.indexOf(QStringLiteral("DBO5"));
    ASSERT_GE(dbo, 0);
    // Row cells of DBO5 in order: measures a year, concentration, "Et", removal rate, "Ou", load
    // limit 0.012345 as "0,01", and the redhibitory limit.
    EXPECT_EQ(lines.mid(dbo, 8), (QStringList{QStringLiteral("DBO5"), QStringLiteral("12"), QStringLiteral("25,00"), QStringLiteral("Et"),
                                              QStringLiteral("80,00"), QStringLiteral("Ou"), QStringLiteral("0,01"), QStringLiteral("50,00")}));
    }
}

// A plant without coordinates, a capacity and a load limit never entered:
// the synthesis sheet read back by LibreOffice shows them empty, never 0; a
// limit entered as 0 shows its 0.
TEST_F(ReportsLibreOfficeTest, SynthesisLeavesValuesNeverEnteredEmpty)
{
    seedPlant();
    // NULL coordinates and a NULL capacity, a NULL load limit and a redhibitory limit entered as
    // 0.
    exec(QStringLiteral(
        "UPDATE t_step SET s_x = NULL, s_y = NULL;"
        "INSERT INTO l_param_as (code, lib_long) VALUES ('1313', 'DBO5');"
        "INSERT INTO l_ar_nat (ar_id, ar_libelle) VALUES ('9', 'Arrêté du 21 juillet 2015');"
        "INSERT INTO t_hist_step (s_id, annee_validite, s_cap_eh, s_cap_kg, s_debit_n, s_ar_nat) VALUES ('060000000001', 2023, NULL, 720, 2400, '9');"
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, nb_mes_an, c_max_s, etou, r_elim_min, etou_f, f_max_s, c_redhib_s)"
        " VALUES ('060000000001', '1313', 2024, 12, 25, 'Et', 80, 'Ou', NULL, 0)"));
    QDir().mkpath(templates());
    QDir().mkpath(reports());
    setFolders(templates(), reports());
    globals().DoOpenOffice = true;
    ReportContext ctx = context();
    prompts.replyConfirm(false);
    const ReportOutcome sheet = runReport(ctx, kStep, syntheseReport(kStep));
    ASSERT_EQ(sheet.CpFile, 1) << prompts.messages().join(QLatin1Char('\n')).toStdString();

    const QString profile = dir.filePath(QStringLiteral("profil"));
    QDir().mkpath(profile);
    const QString txt = dir.filePath(QStringLiteral("txt"));
    const office::OfficeOutcome ran = office::check::convertAll({sheet.FinalFileName}, office::check::plainText(), txt, profile);
    ASSERT_TRUE(ran.ok()) << ran.message.toStdString();
    const QStringList lines = office::check::readLines(QDir(txt).filePath(QFileInfo(sheet.FinalFileName).completeBaseName() + QStringLiteral(".txt")));
    const QString all = lines.join(QLatin1Char('\n'));
    // The first line beginning with start, its blanks collapsed; when none exists the failure is
    // recorded and an empty string returned, so the comparison fails with it.
    const auto line = [&](const QString& start) {
        for (const QString& l : lines)
            if (l.startsWith(start))
                return l.simplified();
        ADD_FAILURE() << start.toStdString() << "\n" << all.toStdString();
        return QString();
    };
    // Nothing at all between "=" and ";" where the coordinates are NULL, not a 0.
    EXPECT_EQ(line(QStringLiteral("Coordonnées")), QStringLiteral("Coordonnées : X = ; Y ="));
    EXPECT_EQ(line(QStringLiteral("Capacité nominale")), QStringLiteral("Capacité nominale : EH"));
    // The general case's row: the load limit empty, the redhibitory limit
    // entered as 0.
    const qsizetype dbo = lines.indexOf(QStringLiteral("DBO5"));
    ASSERT_GE(dbo, 0) << all.toStdString();
    // The NULL load limit gives an empty cell, while the 0 redhibitory limit still shows "0,00".
    EXPECT_EQ(lines.mid(dbo, 8), (QStringList{QStringLiteral("DBO5"), QStringLiteral("12"), QStringLiteral("25,00"), QStringLiteral("Et"),
                                              QStringLiteral("80,00"), QStringLiteral("Ou"), QString(), QStringLiteral("0,00")}))
        << all.toStdString();
}
