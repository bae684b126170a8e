// The reports tab offscreen: the extra parameters' slots, the picker with
// its filter, the buttons of the reports whose builder is registered, the
// saving of the parameters before the reports that read them, the sludge
// menus, the reference documents and the reports folder.

#include "plant/ui/ListeParametre.h"
#include "plant/ui/PeriodDialogs.h"
#include "platform/db/Query.h"
#include "platform/office/OdtText.h"
#include "reports/core/BilanBoues.h"
#include "reports/core/BilanConformiteRes.h"
#include "reports/core/Contacts.h"
#include "reports/core/EditionBoues.h"
#include "reports/tests/ReportsDbTest.h"
#include "reports/tests/SludgeFixture.h"
#include "reports/ui/PageEdition.h"
#include "shell/core/Services.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace quendal;
using namespace quendal::reports;
using quendal::reportstest::ReportsDbTest;
using quendal::testing::whenModal;

namespace {

// Plant id used by every test. It matches the s_id of the t_autre_param row seeded in SetUp, so
// the page opens with "1340" in its first slot. The plant's reports folder is reports() + kStep.
const QString kStep = QStringLiteral("060000000001");

// Each test starts from the same base. The fixture seeds the plant and three parameters. It adds
// one t_autre_param row (param1 '1340', param2 empty, param3 NULL) and two reference documents. It
// keeps a copy of the builder registry so each test can register its own builders. It also swaps
// in a document launcher that records what it would open.
class PageEditionTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        seedPlant();
        // Read back through stored(), this row gives "1340||∅", with ∅ for the NULL param3, as the
        // tests expect while nothing has been written.
        exec(QStringLiteral(
            "INSERT INTO l_param_as (code, nom, lib_long, type_param, liste_oblig, statut) VALUES"
            " ('1340', 'Nitrates', 'Nitrates', 'C', 'O', 'Validé'), ('1339', 'Nitrites', 'Nitrites', 'C', 'O', 'Validé'),"
            " ('1313', 'DBO5', 'DBO5', 'C', 'O', 'Validé');"
            "INSERT INTO t_autre_param (s_id, param1, param2, param3) VALUES ('060000000001', '1340', '', NULL);"
            "INSERT INTO l_documents (code_document, libelle, type) VALUES ('ARRETE2015', 'Arrêté du 21 juillet 2015', 'pdf'),"
            " ('GUIDE', 'Guide', 'pdf')"));
        // Copy of the report builder registry taken before any test changes it. TearDown restores
        // it, so builders set in one test never leak into the next.
        saved = reportBuilders();
        // While the scope lives, documents are handed to the fixture's launcher instead of a real
        // program. Tests read launcher.opened and set launcher.failure.
        launcherScope = std::make_unique<DocumentLauncherScope>(launcher);
    }
    void TearDown() override
    {
        // Puts back the registry copied in SetUp, then ends the launcher redirection before the
        // base teardown runs.
        reportBuilders() = saved;
        launcherScope.reset();
        ReportsDbTest::TearDown();
    }
    // One string per t_autre_param row, with param1..param3 joined by '|'. A row of three empty
    // strings reads "||".
    QStringList stored() { return rows(QStringLiteral("SELECT param1, param2, param3 FROM t_autre_param")); }
    // A builder that notes what it was asked.
    ReportBuilder noting()
    {
        // Records "step/kind" for each run and does nothing else. Reports without a kind give
        // "060000000001/". The sludge menus give "/C" or "/S".
        return [this](ReportContext&, const ReportRequest& r) { requests.append(r.step + QLatin1Char('/') + r.kind); };
    }

    ReportBuilders saved;
    std::unique_ptr<DocumentLauncherScope> launcherScope;
    QStringList requests;
};

} // namespace

TEST_F(PageEditionTest, WhatThePageShows)
{
    reportBuilders()[Report::Contacts] = Contacts;
    // Arguments are parent, plant id, collection system id, and whether the user may change the
    // slots. With false, the slot buttons below are disabled.
    TPageEdition page(nullptr, kStep, QStringLiteral("060000000099"), false);
    // The page is made of three group boxes.
    EXPECT_EQ(page.findChildren<QGroupBox*>().size(), 3);
    EXPECT_EQ(page.CodeParametre[0]->text(), QStringLiteral("1340"));
    EXPECT_EQ(page.Parametre[0]->text(), QStringLiteral("Nitrates"));
    // param2 is stored as '' in the seed, so the second slot shows an empty code.
    EXPECT_EQ(page.CodeParametre[1]->text(), QString());
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(page.CodeParametre[size_t(i)]->isReadOnly());
        EXPECT_TRUE(page.Parametre[size_t(i)]->isReadOnly());
        // Without rights the slots cannot be changed.
        EXPECT_FALSE(page.BoutonParametre[size_t(i)]->isEnabled());
        EXPECT_FALSE(page.BoutonSupprimer[size_t(i)]->isEnabled());
    }
    EXPECT_EQ(page.BoutonParametre[0]->toolTip(), QStringLiteral("Mise à jour du paramètre"));
    EXPECT_EQ(page.BoutonSupprimer[0]->toolTip(), QStringLiteral("Supprimer le paramètre"));
    // Both l_documents rows are listed, ARRETE2015 first. The first one is selected.
    // ListeDocument_Code holds their codes in the same order as the combo rows.
    EXPECT_EQ(page.ListeDocument->count(), 2);
    EXPECT_EQ(page.ListeDocument->currentText(), QStringLiteral("Arrêté du 21 juillet 2015"));
    EXPECT_EQ(page.ListeDocument_Code, (QStringList{QStringLiteral("ARRETE2015"), QStringLiteral("GUIDE")}));
    QStringList captions;
    QStringList enabled;
    // Collects the caption of every report button, and the object name of each enabled one.
    for (QPushButton* b : page.BoutonsEtat) {
        captions.append(b->text());
        if (b->isEnabled())
            enabled.append(b->objectName());
    }
    // The ten report buttons appear in this fixed order. Only Contacts has a builder here, and its
    // object name is BoutonT1.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Edition des boues"), QStringLiteral("Bilan annuel sur les boues"),
                                     QStringLiteral("Bilan mensuel"), QStringLiteral("Bilan annuel"), QStringLiteral("Bilan inter-annuel"),
                                     QStringLiteral("Bilan conformité"), QStringLiteral("Contacts"), QStringLiteral("Synthèse des données"),
                                     QStringLiteral("Bilan flux-annuel"), QStringLiteral("Bilan conformité syst. collecte")}));
    // Only the reports whose builder the program has.
    EXPECT_EQ(enabled, QStringList{QStringLiteral("BoutonT1")});
    EXPECT_EQ(page.BoutonVoirEtat->text(), QStringLiteral("Voir états"));
    EXPECT_EQ(page.BoutonVoirEtat->toolTip(), QStringLiteral("Ouvre le répertoire où se trouvent les états sur la station"));
    EXPECT_EQ(page.BoutonVoir->toolTip(), QStringLiteral("Voir le document sélectionné"));
}

TEST_F(PageEditionTest, SlotsChosenClearedAndSavedBeforeTheReportsThatReadThem)
{
    reportBuilders()[Report::BilanAnnuel] = noting();
    reportBuilders()[Report::Contacts] = noting();
    // With rights the slot buttons are enabled, and the slots can be saved.
    TPageEdition page(nullptr, kStep, QString(), true);
    EXPECT_TRUE(page.BoutonParametre[1]->isEnabled());
    PickerQuery asked;
    // Replaces the modal picker. It receives the filter query and the slot's current code ('' for
    // slot 1), and returns the chosen parameter or nullopt.
    page.pickParameter = [&](const PickerQuery& q, const QString& current) -> std::optional<ExtraParam> {
        asked = q;
        EXPECT_EQ(current, QString());
        return ExtraParam{QStringLiteral("1339"), QStringLiteral("Nitrites")};
    };
    page.BoutonParametre[1]->click();
    // The picker leaves out the other slot's parameter.
    EXPECT_EQ(asked.params.value(QStringLiteral("AUTRE1")).toString(), QStringLiteral("1340"));
    // The chosen code and name fill slot 1 on screen only. The table still holds the seeded row.
    EXPECT_EQ(page.CodeParametre[1]->text(), QStringLiteral("1339"));
    EXPECT_EQ(page.Parametre[1]->text(), QStringLiteral("Nitrites"));
    // A cancelled picker changes nothing.
    page.pickParameter = [](const PickerQuery&, const QString&) { return std::nullopt; };
    page.BoutonParametre[1]->click();
    EXPECT_EQ(page.CodeParametre[1]->text(), QStringLiteral("1339"));

    // Clearing slot 0 only empties its two edits. The database keeps "1340" until a save.
    page.BoutonSupprimer[0]->click();
    EXPECT_EQ(page.CodeParametre[0]->text(), QString());
    EXPECT_EQ(page.Parametre[0]->text(), QString());
    EXPECT_EQ(stored(), QStringList{QStringLiteral("1340||∅")}); // nothing written yet

    // "Contacts" does not read them: nothing written.
    page.button(Report::Contacts)->click();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("1340||∅")});
    // "Bilan annuel" saves them first.
    page.button(Report::BilanAnnuel)->click();
    // "Bilan annuel" writes all three slots first: slot 0 empty, slot 1 "1339", slot 2 empty. The
    // seeded NULL param3 is now an empty string. Both runs reached their builder with an empty
    // kind.
    EXPECT_EQ(stored(), QStringList{QStringLiteral("|1339|")});
    EXPECT_EQ(requests, (QStringList{kStep + QLatin1Char('/'), kStep + QLatin1Char('/')}));

    // The window closing saves them too.
    page.BoutonSupprimer[1]->click();
    // closing() writes the slots as the report did. With slots 0 and 1 now cleared and slot 2
    // empty, the row becomes "||".
    page.closing();
    EXPECT_EQ(stored(), QStringList{QStringLiteral("||")});
}

TEST_F(PageEditionTest, NoRightsWritesNothingAndARefusedSaveStopsTheReport)
{
    reportBuilders()[Report::BilanMensuel] = noting();
    {
        TPageEdition page(nullptr, kStep, QString(), false);
        // Called directly because the button is disabled without rights. The slot is cleared on
        // screen, yet neither the report nor closing() writes it.
        page.BoutonSupprimerClick(0);
        page.button(Report::BilanMensuel)->click();
        page.closing();
        EXPECT_EQ(stored(), QStringList{QStringLiteral("1340||∅")});
        // Without rights the report still runs: one request was recorded.
        EXPECT_EQ(requests.size(), 1);
    }
    // A BEFORE INSERT trigger that raises on every row makes the page's save fail. Afterwards the
    // row still reads "1340||∅".
    exec(QStringLiteral("CREATE FUNCTION refuse_autre() RETURNS trigger LANGUAGE plpgsql AS $$"
                        " BEGIN RAISE EXCEPTION 'insertion refusée'; END $$;"
                        "CREATE TRIGGER refuse_autre BEFORE INSERT ON t_autre_param FOR EACH ROW EXECUTE FUNCTION refuse_autre()"));
    TPageEdition page(nullptr, kStep, QString(), true);
    page.BoutonSupprimerClick(0);
    page.button(Report::BilanMensuel)->click();
    // Dropped straight after the click, so the checks below read t_autre_param normally.
    exec(QStringLiteral("DROP TRIGGER refuse_autre ON t_autre_param; DROP FUNCTION refuse_autre()"));
    EXPECT_EQ(requests.size(), 1); // the report did not start
    EXPECT_EQ(stored(), QStringList{QStringLiteral("1340||∅")});
    // The failed save shows one error, the builder is never called, and the button is enabled
    // again.
    ASSERT_EQ(prompts.messages(ui::MessageKind::Error).size(), 1);
    EXPECT_TRUE(page.button(Report::BilanMensuel)->isEnabled());
}

TEST_F(PageEditionTest, SludgeMenusOfferTheCollectionSystemOnlyWhenThePlantHasOne)
{
    reportBuilders()[Report::EditionBoues] = noting();
    reportBuilders()[Report::BilanBoues] = noting();
    // Runs once with a collection system id and once with none.
    for (const QString& sySandre : {QStringLiteral("060000000099"), QString()}) {
        SCOPED_TRACE(sySandre.toStdString());
        requests.clear();
        TPageEdition page(nullptr, kStep, sySandre, false);
        QList<bool> offered;
        QList<bool> buttonEnabledMeanwhile;
        QAction* choice = nullptr;
        // Replaces the popup menu. It records whether the second item ("Système de collecte") is
        // enabled, and whether both sludge buttons were enabled while the menu was up. It returns
        // `choice` if set, or else that second item.
        page.showMenu = [&](QMenu* menu) {
            const QList<QAction*> items = menu->actions();
            offered.append(items[1]->isEnabled());
            buttonEnabledMeanwhile.append(page.button(Report::EditionBoues)->isEnabled() && page.button(Report::BilanBoues)->isEnabled());
            return choice ? choice : items[1];
        };
        // The first two clicks choose the second item. The third, after `choice` is set, chooses
        // MenuBilanBoueS.
        page.button(Report::EditionBoues)->click();
        page.button(Report::BilanBoues)->click();
        choice = page.MenuBilanBoueS;
        page.button(Report::BilanBoues)->click();
        const bool has = !sySandre.isEmpty();
        EXPECT_EQ(offered, (QList<bool>{has, has, has}));
        // Both sludge buttons are disabled while any of the three menus is shown, and enabled
        // again afterwards.
        EXPECT_EQ(buttonEnabledMeanwhile, (QList<bool>{false, false, false}));
        EXPECT_TRUE(page.button(Report::EditionBoues)->isEnabled());
        EXPECT_TRUE(page.button(Report::BilanBoues)->isEnabled());
        // With a collection system, the second item runs as "C" twice, then "S". Without one,
        // choosing that disabled item runs nothing, so only the "S" run is recorded.
        if (has)
            EXPECT_EQ(requests, (QStringList{kStep + QStringLiteral("/C"), kStep + QStringLiteral("/C"), kStep + QStringLiteral("/S")}));
        else
            EXPECT_EQ(requests, (QStringList{kStep + QStringLiteral("/S")}));
    }
}

TEST_F(PageEditionTest, DocumentsAndTheReportsFolder)
{
    // Only ARRETE2015.pdf is created, and it is empty. GUIDE has no file.
    const QString pdf = GetPdfPath();
    QFile f(pdf + QStringLiteral("ARRETE2015.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    TPageEdition page(nullptr, kStep, QString(), false);
    // Opens the selected document, ARRETE2015, from the pdf folder.
    page.BoutonVoir->click();
    page.ListeDocument->setCurrentIndex(1); // its file is missing: nothing
    page.BoutonVoir->click();
    // Creates the plant's reports folder if needed, then opens it.
    page.BoutonVoirEtat->click();
    EXPECT_EQ(launcher.opened, (QStringList{pdf + QStringLiteral("ARRETE2015.pdf"), reports() + kStep}));
    EXPECT_TRUE(QDir(reports() + kStep).exists());
    // The missing GUIDE file produced no prompt and no launch.
    EXPECT_EQ(prompts.messages(), QStringList());

    // No program to open the folder: said, with the folder.
    launcher.failure = QStringLiteral("aucun programme n'est disponible pour l'ouvrir, xdg-open a répondu : code 3");
    page.BoutonVoirEtat->click();
    // The warning gives the folder path, then the launcher's failure text in parentheses after a
    // line break.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Aucun programme n'a pu ouvrir le dossier %1 : ouvrez-le avec votre gestionnaire de "
                                         "fichiers.\n(aucun programme n'est disponible pour l'ouvrir, xdg-open a répondu : "
                                         "code 3)")
                              .arg(reports() + kStep)});
}

// The real picker and the real run, as a user clicks them: the picker
// lists what the filter lets through; "Contacts" makes its table in the
// plant's folder and offers to open it, its button disabled meanwhile.
TEST_F(PageEditionTest, ThePickerAndTheContactsTableForReal)
{
    reportBuilders()[Report::Contacts] = Contacts;
    TPageEdition page(nullptr, kStep, QString(), true);
    QStringList listed;
    // The handler runs when the next modal dialog opens. Here that is the real parameter picker:
    // it lists the rows, selects 1339 and validates.
    whenModal([&](QDialog* dialog) {
        auto* picker = static_cast<TFicheListeParametre*>(dialog);
        for (int r = 0; r < picker->LaRequete->rowCount(); ++r)
            listed.append(picker->LaRequete->value(r, QStringLiteral("CODE")).toString());
        picker->LaRequete->locate({QStringLiteral("CODE")}, {QStringLiteral("1339")});
        picker->BoutonValider->click();
    });
    page.BoutonParametre[2]->click();
    // Of the three seeded parameters, only 1339 passes the picker's filter.
    EXPECT_EQ(listed, QStringList{QStringLiteral("1339")});
    EXPECT_EQ(page.CodeParametre[2]->text(), QStringLiteral("1339"));
    EXPECT_EQ(page.Parametre[2]->text(), QStringLiteral("Nitrites"));

    bool disabledMeanwhile = false;
    // Runs while a prompt is shown. It records whether the Contacts button was disabled at that
    // moment.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { disabledMeanwhile = !page.button(Report::Contacts)->isEnabled(); };
    prompts.replyConfirm(true);
    page.button(Report::Contacts)->click();
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(page.button(Report::Contacts)->isEnabled());
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Voulez-vous voir le tableau T1 ?")});
    ASSERT_EQ(launcher.opened.size(), 1);
    // The table is written in the plant's reports folder under a name starting with Tableau_T1_
    // followed by the plant id. Confirming opens that file.
    EXPECT_TRUE(launcher.opened[0].startsWith(reports() + kStep + QStringLiteral("/Tableau_T1_060000000001_")));
    EXPECT_TRUE(QFile::exists(launcher.opened[0]));
}

// The sludge reports and the collection system's compliance as the tab
// offers them: "Système de collecte" only with a collection system; the
// plant's sludge destinations from "Station" through the real period
// dialog; the compliance from its button, which stays enabled meanwhile.
TEST_F(PageEditionTest, TheSludgeAndComplianceReportsFromTheTab)
{
    reportBuilders()[Report::EditionBoues] = EditionBoues;
    reportBuilders()[Report::BilanBoues] = BilanBoues;
    reportBuilders()[Report::BilanConformiteRes] = BilanConformiteRes;
    // Adds the sludge data the real EditionBoues and BilanBoues builders read.
    reportstest::seedSludge(c());
    for (const QString& sySandre : {QStringLiteral("060000000099"), QString()}) {
        SCOPED_TRACE(sySandre.toStdString());
        TPageEdition page(nullptr, kStep, sySandre, false);
        for (Report r : {Report::EditionBoues, Report::BilanBoues, Report::BilanConformiteRes})
            EXPECT_TRUE(page.button(r)->isEnabled());
        QList<bool> offered;
        // Returning nullptr is a dismissed menu, so no report runs in this loop.
        page.showMenu = [&](QMenu* menu) -> QAction* {
            offered.append(menu->actions().value(1)->isEnabled());
            return nullptr;
        };
        page.button(Report::EditionBoues)->click();
        page.button(Report::BilanBoues)->click();
        EXPECT_EQ(offered, (QList<bool>{!sySandre.isEmpty(), !sySandre.isEmpty()}));
    }

    TPageEdition page(nullptr, kStep, QStringLiteral("060000000099"), false);
    // Every menu now answers "Station" (MenuEditionBoueS), which goes through the real period
    // dialog.
    page.showMenu = [&](QMenu*) { return page.MenuEditionBoueS; };
    // The period typed the wrong way round: the dialog turns it.
    whenModal([](QDialog* dialog) {
        auto* period = static_cast<TFicheSaisiePeriode*>(dialog);
        // From 31/03/2024 to 01/01/2024. The written start bookmark reads 01/01/2024, so the dates
        // were swapped.
        period->De->setDate(QDate(2024, 3, 31));
        period->A->setDate(QDate(2024, 1, 1));
        period->BoutonOk->click();
    });
    prompts.replyConfirm(true);
    page.button(Report::EditionBoues)->click();
    // Report file names end in the day of the run, as yyyyMMdd.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString edition = reports() + kStep + QStringLiteral("/Edition_Boue_060000000001_") + day + QStringLiteral(".odt");
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Voulez-vous voir le bilan ?")});
    EXPECT_EQ(launcher.opened, QStringList{edition});
    EXPECT_EQ(office::OdtText(edition).bookmarkText(QStringLiteral("Date_debut_periode")), QStringLiteral("01/01/2024"));
    EXPECT_EQ(office::OdtText(edition).tableTexts(QStringLiteral("Tableau_boues")).size(), 6);

    prompts.clear();
    bool enabledMeanwhile = false;
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) {
        enabledMeanwhile = page.button(Report::BilanConformiteRes)->isEnabled();
    };
    // Answering no opens nothing, but the file must still have been written.
    prompts.replyConfirm(false);
    page.button(Report::BilanConformiteRes)->click();
    // Unlike Contacts, the compliance button stays enabled while its prompt is up.
    EXPECT_TRUE(enabledMeanwhile);
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Voulez-vous voir le bilan de conformité ?")});
    EXPECT_TRUE(QFileInfo::exists(reports() + kStep + QStringLiteral("/Bilan_Conformite_Systeme_060000000001_") + day + QStringLiteral(".odt")));
}

int main(int argc, char** argv)
{
    // The page's widgets need a QApplication before any test creates them.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
