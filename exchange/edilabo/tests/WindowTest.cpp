// The EDILABO windows offscreen: the order wizard and its checks, the order
// form and its buttons, the results window, and the whole road from the
// main window's menu "SANDRE/EDILABO": an order for the fixture plant, then
// the laboratory's answer imported with its log.

#include "exchange/edilabo/tests/ResultsTestSupport.h"

#include "exchange/edilabo/core/ResultsFiles.h"
#include "exchange/edilabo/ui/CommandeEdilabo.h"
#include "exchange/edilabo/ui/ExportationEdiLabo.h"
#include "exchange/edilabo/ui/ImportationEdilabo.h"
#include "exchange/sandre/tests/XmlReadBack.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "shell/core/Globals.h"
#include "shell/core/IniFile.h"
#include "shell/core/Services.h"
#include "shell/testsupport/ScriptedFileChooser.h"
#include "shell/ui/Principale.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/core/TextFile.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>

using namespace quendal;
using namespace quendal::edilabotest;

namespace {

// Runs `action` on the modal window of type T once it is up; the action
// must close it.
template <typename T>
void whenShown(std::function<void(T*)> action, int tries = 400)
{
    // Polls every 5 ms until the modal window of type T is up, for at most 400 retries. It works
    // because the modal window's exec() runs a nested event loop, which fires these timers while
    // the triggering click or trigger() call is still blocked. The action is captured by value so
    // each retry keeps its own copy after the caller's frame moves on.
    QTimer::singleShot(5, [action, tries] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w->isVisible())
            action(w);
        else if (tries > 0)
            whenShown<T>(action, tries - 1);
        else
            ADD_FAILURE() << "the window never came up";
    });
}

// Adds a scripted file chooser to the results database fixture, so folder and file dialogs answer
// from queued replies and record what they were asked.
class WindowTest : public ResultsDbTest {
protected:
    void SetUp() override
    {
        ResultsDbTest::SetUp();
        // The chooser scope is installed after the base fixture is ready and removed before it is
        // torn down.
        chooserScope = std::make_unique<FileChooserScope>(chooser);
    }
    void TearDown() override
    {
        chooserScope.reset();
        ResultsDbTest::TearDown();
    }

    // Declared before the scope, so the scope is destroyed first and never refers to a destroyed
    // chooser.
    ScriptedFileChooser chooser;
    std::unique_ptr<FileChooserScope> chooserScope;
};

// Item texts in combo order, for comparing a whole combo with a list.
QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

TEST_F(WindowTest, TheWizard)
{
    TFicheExportationEdiLabo w(nullptr);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Commande EDILABO"));
    // Plants appear as "<S_ID>|<S_NOM>", the fixture plant first and selected.
    EXPECT_EQ(items(w.ComboStep), (QStringList{kPlant + QStringLiteral("|Station de Fargue & Clos"),
                                               kBarePlant + QStringLiteral("|Station sans laboratoire")}));
    EXPECT_EQ(w.ComboStep->currentIndex(), 0);
    // The fixture plant's two laboratories, from its S_CODE_LABO 2 and S_CODE_LABO2 3, in that
    // order.
    EXPECT_EQ(items(w.ComboLabo), (QStringList{QStringLiteral("Laboratoire <Départemental> de la Gironde"),
                                               QStringLiteral("Laboratoire sans code")}));
    EXPECT_EQ(w.DateDemande->date(), QDate::currentDate());
    EXPECT_EQ(w.DatePrelevement->date(), QDate::currentDate());
    EXPECT_TRUE(w.TypeAutosurveillance->isChecked());
    EXPECT_TRUE(w.BoutonCommande->isEnabled());

    // Another plant: its laboratories, none here.
    w.ComboStep->setCurrentIndex(1);
    // The bare plant's laboratory codes 0 and 0 match no organisation, so the list is empty and
    // ordering is disabled.
    EXPECT_EQ(w.ComboLabo->count(), 0);
    EXPECT_FALSE(w.BoutonCommande->isEnabled());
    w.ComboStep->setCurrentIndex(0);
    // Going back to the first plant refills the laboratories and selects the first again.
    EXPECT_EQ(w.ComboLabo->currentIndex(), 0);

    // A laboratory without codes: the warning, no form.
    w.ComboLabo->setCurrentIndex(1);
    // Organisation 3 has an empty SANDRE code and a blank SIRET, which the wizard refuses before
    // opening any form.
    QTest::mouseClick(w.BoutonCommande, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Les codes SANDRE ou SIRET de ce laboratoire ne sont pas définis correctement !")});

    // The form gets the plant, the dates, the laboratory and the type; the
    // wizard stays open afterwards.
    w.ComboLabo->setCurrentIndex(0);
    w.DateDemande->setDate(QDate(2024, 3, 14));
    w.DatePrelevement->setDate(QDate(2024, 3, 20));
    w.TypeRSDE->setChecked(true);
    bool shown = false;
    // Armed before the click, because the click blocks inside the form's exec() until Escape
    // closes it.
    whenShown<TFicheCommandeEdilabo>([&](TFicheCommandeEdilabo* f) {
        shown = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Commande EDILABO : 033000000001 - Station de Fargue & Clos"));
        EXPECT_EQ(f->_Step, kPlant);
        EXPECT_EQ(f->_Date, QDate(2024, 3, 14));
        EXPECT_EQ(f->_DateP, QDate(2024, 3, 20));
        EXPECT_EQ(f->_Code, kLaboratory);
        // Choosing the RSDE type gives the form the value "R".
        EXPECT_EQ(f->FINALITEP, QStringLiteral("R"));
        QTest::keyClick(f, Qt::Key_Escape);
    });
    QTest::mouseClick(w.BoutonCommande, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(w.isVisible());
    // Closing the form with Escape writes no order group.
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_GROUPE")).isEmpty()) << "Escape orders nothing";
}

TEST_F(WindowTest, TheOrderForm)
{
    // Built directly for the fixture plant and laboratory 2 with type 0, with no wizard.
    TFicheCommandeEdilabo f(nullptr, kPlant, QDate(2024, 3, 14), QDate(2024, 3, 20), kLaboratory, 0);
    // A fixed clock makes the file name predictable: its date and counter appear as
    // "_20240315_..._42" below, while the request date stays 14 March.
    f.clock = {QDate(2024, 3, 15), 42};
    f.show();
    // One tab per point 101, 102 and 103, named by PMO_LIBELLE. Point 104 gets no tab.
    ASSERT_EQ(f.Classeur->count(), 3);
    EXPECT_EQ(f.Classeur->tabText(0), QStringLiteral("Entrée"));
    EXPECT_EQ(f.Classeur->tabText(1), QStringLiteral("Sortie"));
    EXPECT_EQ(f.Classeur->tabText(2), QStringLiteral("Boues"));
    // Point 101 lists 1305, 1313 and 1314; 1552 is measured in situ and is left out. 1305 and 1313
    // are ticked from their ETAT 'O', and 1314 is not.
    ASSERT_EQ(f.Parametre[0].size(), 3);
    EXPECT_EQ(f.Parametre[0][1]->text(), QStringLiteral("1313 - DBO5 (mg/L)"));
    EXPECT_TRUE(f.Parametre[0][0]->isChecked());
    EXPECT_TRUE(f.Parametre[0][1]->isChecked());
    EXPECT_FALSE(f.Parametre[0][2]->isChecked());
    // 1305 offers no fraction choice, so both of its radios are disabled, but they still show its
    // fraction.
    EXPECT_FALSE(f.FractionE[0][0]->isEnabled()) << "1305 has no choice";
    EXPECT_TRUE(f.FractionE[0][1]->isEnabled());
    EXPECT_TRUE(f.FractionB[0][1]->isChecked());

    // Filtered water on 1313, then "Cocher tout" puts raw water back.
    QTest::mouseClick(f.FractionE[0][1], Qt::LeftButton, {}, QPoint(6, f.FractionE[0][1]->height() / 2));
    // Filtering 1313 changes its entry in the ticked list, while 1305 keeps its own.
    EXPECT_EQ(f.selection().tickedItems(0), (QStringList{QStringLiteral("P1305U162F23"), QStringLiteral("P1313U162F3")}));
    // "Cocher tout" ticks 1314 as well and sets 1313 back to raw water, so all three entries are
    // listed.
    QTest::mouseClick(f.BoutonTout, Qt::LeftButton);
    EXPECT_TRUE(f.Parametre[0][2]->isChecked());
    EXPECT_TRUE(f.FractionB[0][1]->isChecked());
    EXPECT_EQ(f.selection().tickedItems(0).size(), 3);
    // "Idem dernière commande" restores the ticks the tab was opened with, so 1314 is unticked
    // again.
    QTest::mouseClick(f.BoutonIdem, Qt::LeftButton);
    EXPECT_FALSE(f.Parametre[0][2]->isChecked());
    // The other tabs are left alone; a box ticked by the user counts.
    f.Classeur->setCurrentIndex(2);
    QTest::mouseClick(f.Parametre[2][0], Qt::LeftButton, {}, QPoint(6, f.Parametre[2][0]->height() / 2));
    // A box ticked by hand on the sludge tab is counted in that tab's list.
    EXPECT_EQ(f.selection().tickedItems(2), QStringList{QStringLiteral("P1305U302F31")});
    QTest::mouseClick(f.BoutonRien, Qt::LeftButton);
    // "Décocher tout" clears only the current tab; tab 0 still lists two entries.
    EXPECT_TRUE(f.selection().tickedItems(2).isEmpty());
    EXPECT_EQ(f.selection().tickedItems(0).size(), 2);

    // "Valider", the folder dialog cancelled: nothing written, still open.
    chooser.reply(std::nullopt);
    QTest::mouseClick(f.BoutonOk, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_GROUPE")).isEmpty());
    // Exactly one dialog was asked for, in folder mode, with the export title.
    ASSERT_EQ(chooser.dialogs().size(), 1);
    EXPECT_EQ(chooser.dialogs()[0].title, QStringLiteral("Sélection du répertoire pour l'exportation."));
    EXPECT_TRUE(chooser.dialogs()[0].folder);

    // A folder that cannot be written: the error shown, the form open and
    // usable, nothing changed.
    const QString gone = dir.filePath(QStringLiteral("disparu"));
    chooser.reply(gone);
    QTest::mouseClick(f.BoutonOk, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.BoutonOk->isEnabled());
    // The failure shows one error, and the form's buttons are enabled again.
    ASSERT_EQ(prompts.messages(ui::MessageKind::Error).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Error)[0].startsWith(QStringLiteral("Erreur : Impossible d'écrire")));
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_GROUPE")).isEmpty());

    // A real folder, created beforehand, so the export succeeds.
    const QString folder = dir.filePath(QStringLiteral("commandes"));
    QDir().mkpath(folder);
    chooser.reply(folder);
    prompts.clear();
    QTest::mouseClick(f.BoutonOk, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The file name is built from the mnemonic "LABO DÉP/33", with its slash turned into "_", the
    // clock's date, the plant and the counter 42.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Commande_LABO DÉP_33_20240315_033000000001_42.xml")));
    const QString written = folder + QStringLiteral("/Commande_LABO DÉP_33_20240315_033000000001_42");
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{QStringLiteral("Commande correctement terminée.\nFichier de commande : %1.xml\nArchive : %1.zip")
                              .arg(written)});
    // The chosen folder is stored with a final slash, but only after a successful export.
    EXPECT_EQ(IniFile(globals()._Ini).readString(QStringLiteral("REP"), QStringLiteral("IMPORT")), folder + QLatin1Char('/'));
    // The initial folder was read from the ini file at the third click. It is still empty, so the
    // failed attempt stored nothing.
    EXPECT_TRUE(chooser.dialogs().last().initialFolder.isEmpty()) << "nothing written back after a failure";
    // The status panels that showed progress are cleared once the export is done.
    EXPECT_TRUE(f.PanelCompte->text().isEmpty());
}

TEST_F(WindowTest, TheResultsWindow)
{
    TFicheImportationEdilabo w(nullptr);
    // The results window is given the fixture's workstation name.
    w.workstation = workstation;
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Importation d'un fichier EDILABO"));
    EXPECT_FALSE(w.BarreProgression->isVisible());

    // Starting with no file name only warns; the Start button stays enabled.
    QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Veuillez définir le nom du fichier à importer !")});
    EXPECT_TRUE(w.BoutonCommencer->isEnabled());

    const QString file = writeFile(QStringLiteral("recu/LABO_0415.xml"),
                                   laboDest({prelevement("P1", "101", "2024-03-20", "AS", {analyse()})}));
    // Seeds the stored folder, so the file dialog opens there.
    IniFile(globals()._Ini).writeString(QStringLiteral("REP"), QStringLiteral("IMPORT"), dir.path() + QLatin1Char('/'));
    // Two queued replies: the first search is cancelled, the second picks the file.
    chooser.reply(std::nullopt).reply(file);
    QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton); // cancelled: the folder written back unchanged
    EXPECT_TRUE(w.Nom->text().isEmpty());
    EXPECT_EQ(w.Edilabo, QStringLiteral("OUI"));
    // The cancelled dialog started at the stored folder, and that value is written back unchanged.
    EXPECT_EQ(chooser.dialogs()[0].initialFolder, dir.path() + QLatin1Char('/'));
    QTest::mouseClick(w.BoutonRecherche, Qt::LeftButton);
    EXPECT_EQ(w.Nom->text(), file);
    // After a pick, the stored folder becomes the file's own folder, with a final slash.
    EXPECT_EQ(IniFile(globals()._Ini).readString(QStringLiteral("REP"), QStringLiteral("IMPORT")),
              dir.filePath(QStringLiteral("recu/")));

    // A check that fails with an error: shown, the window usable again.
    prompts.clear();
    {
        // Replaces the file check for this block only. While the check runs, the three buttons are
        // disabled; the check then throws.
        const edilabo::ResultsFileCheckScope broken(
            [&](const QString&, const QString&, const QString&, const QString&, bool, bool&) -> bool {
                EXPECT_FALSE(w.BoutonCommencer->isEnabled());
                EXPECT_FALSE(w.BoutonQuitter->isEnabled());
                EXPECT_FALSE(w.BoutonRecherche->isEnabled());
                throw std::runtime_error("service injoignable");
            });
        QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    }
    // The exception's text is shown after "Erreur : ", and all three buttons are enabled again.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error), QStringList{QStringLiteral("Erreur : service injoignable")});
    for (QPushButton* b : {w.BoutonCommencer, w.BoutonQuitter, w.BoutonRecherche})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_MESURES_STEP")).isEmpty());

    // Refused by the check: nothing imported.
    {
        // A check that answers false imports nothing and shows no error.
        const edilabo::ResultsFileCheckScope refuse(
            [](const QString&, const QString&, const QString&, const QString&, bool, bool&) { return false; });
        QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    }
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_MESURES_STEP")).isEmpty());

    // Passed: imported, the progress shown while it runs, hidden after.
    bool progressShown = false;
    // Records whether the progress bar is visible at the moment the end-of-run question appears;
    // answering no opens no log.
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { progressShown = w.BarreProgression->isVisible(); };
    prompts.replyConfirm(false);
    {
        const edilabo::ResultsFileCheckScope pass(
            [](const QString&, const QString&, const QString&, const QString&, bool, bool&) { return true; });
        QTest::mouseClick(w.BoutonCommencer, Qt::LeftButton);
    }
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(w.BarreProgression->isVisible());
    // One measure inserted, and the window stays open for another file.
    EXPECT_EQ(w.lastReport().inserted, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM T_MESURES_STEP")), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(w.isVisible()) << "the window stays for another file";
    // Escape closes the window as a plain dialog.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// From the main window's menu: an order for the fixture plant, then the
// laboratory's answer imported (checked locally against fixture control
// files), with its rows, its log, its computations and no lock left.
TEST_F(WindowTest, FromTheMainWindowOrderThenResults)
{
    // Installs the fixture control files, so the file check runs locally.
    installControlFiles();

    // A fresh registry, so the menu opens exactly these windows. Each one runs modally through
    // exec() and is destroyed when the handler returns.
    windows() = WindowRegistry{};
    windows().edilaboOrder = [](QWidget* owner) {
        TFicheExportationEdiLabo window(owner);
        window.exec();
    };
    QString station = workstation;
    // The workstation is captured by value, so the handler does not depend on the fixture member.
    windows().edilaboImport = [station](QWidget* owner) {
        TFicheImportationEdilabo window(owner);
        window.workstation = station;
        window.exec();
    };
    TFichePrincipale main;
    main.show();
    // The order and import actions are the second and third entries of the exchange menu.
    QAction* order = main.MenuExportation->actions()[1];
    QAction* import = main.MenuExportation->actions()[2];
    ASSERT_EQ(order->text(), QStringLiteral("Commande EDILABO"));
    ASSERT_EQ(import->text(), QStringLiteral("Importation EDILABO"));
    ASSERT_TRUE(order->isEnabled() && import->isEnabled());

    // The order: the first plant, its first laboratory, the last order's ticks.
    const QString folder = dir.filePath(QStringLiteral("commandes"));
    QDir().mkpath(folder);
    chooser.reply(folder);
    bool ordered = false;
    // Two nested waits. The inner one is armed before the click, because that click blocks in the
    // form's exec(). Escape then closes the wizard, so trigger() returns.
    whenShown<TFicheExportationEdiLabo>([&](TFicheExportationEdiLabo* wizard) {
        whenShown<TFicheCommandeEdilabo>([&](TFicheCommandeEdilabo* form) {
            QTest::mouseClick(form->BoutonOk, Qt::LeftButton);
            ordered = form->result() == QDialog::Accepted;
        });
        QTest::mouseClick(wizard->BoutonCommande, Qt::LeftButton);
        QTest::keyClick(wizard, Qt::Key_Escape);
    });
    order->trigger();
    ASSERT_TRUE(ordered);
    // The file name holds the clock's date and counter; the pattern matches any of them for the
    // fixture plant and laboratory.
    const QStringList files = QDir(folder).entryList({QStringLiteral("Commande_LABO DÉP_33_*_033000000001_*.xml")});
    ASSERT_EQ(files.size(), 1);
    // The first three bytes of the file are dropped before the XML is parsed.
    const sandretest::XmlReadBack sent(readBytes(folder + QLatin1Char('/') + files[0]).mid(3));
    ASSERT_TRUE(sent.wellFormed());
    EXPECT_EQ(sent.values(QStringLiteral("//s:Demande/s:Prelevement/s:LocalPrelevement/s:CdLocalPrelevement")),
              QStringList{QStringLiteral("101")});
    // The form was accepted without changes, so the order group holds the ticks it opened with.
    EXPECT_EQ(rows(QStringLiteral("SELECT VALEUR_GRP FROM T_GROUPE")), QStringList{QStringLiteral("P1305U162F23,P1313U162F23")});

    // The answer, twice: with the per-row lines, then without, the second
    // run's block after the first's in the log.
    const QString answer = writeFile(QStringLiteral("recu/LABO_0415.xml"), readBytes(dataPath(QStringLiteral("labo_dest_echo.xml"))));
    // Every prompt shown during an import records the lock rows that exist at that moment.
    QStringList locksWhileAsked;
    prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) {
        locksWhileAsked << rows(QStringLiteral("SELECT S_ID,NOM_POSTE,ETAT FROM T_GEST_STEP"));
    };
    // Each run imports the same answer, first with the per-row log lines ("OUI") and then without
    // them ("NON").
    for (const char* setting : {"OUI", "NON"}) {
        IniFile(globals()._Ini).writeString(QStringLiteral("EDILABO"), QStringLiteral("LOG"), QString::fromUtf8(setting));
        computations.clear();
        launcher.opened.clear();
        // Each run gets its own file reply, an empty prompt record and a yes to the log question.
        chooser.reply(answer);
        prompts.clear();
        prompts.replyConfirm(true);
        whenShown<TFicheImportationEdilabo>([&](TFicheImportationEdilabo* w) {
            QTest::mouseClick(w->BoutonRecherche, Qt::LeftButton);
            QTest::mouseClick(w->BoutonCommencer, Qt::LeftButton);
            QTest::mouseClick(w->BoutonQuitter, Qt::LeftButton);
        });
        import->trigger();
        // The check names the file chosen, not its working copy.
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Le fichier LABO_0415.xml est conforme.")});
        EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Afficher le journal ?")});
        // The log is joined with CRLF and the temporary folder is replaced by "<dossier>". This
        // makes it comparable with the golden file: "OUI" is checked against journal_oui.log and
        // "NON" against journal_non.log.
        QString log = readTextFile(GetJournauxPath() + QStringLiteral("LABO_0415.log")).lines.join(QStringLiteral("\r\n"));
        log.replace(dir.path(), QStringLiteral("<dossier>"));
        EXPECT_EQ(compareWithGolden(QStringLiteral("journal_%1.log").arg(QString::fromUtf8(setting).toLower()),
                                    log.toUtf8() + "\r\n"),
                  QString());
        // Each run asks for the regulatory computation and then the general one, for the plant and
        // the sampling date.
        EXPECT_EQ(computations, (QStringList{QStringLiteral("regulatory|033000000001|1|2024-03-20|2024-03-20"),
                                             QStringLiteral("calcul|033000000001|1|2024-03-20|2024-03-20")}))
            << setting;
        // Answering yes opens exactly one document, the log.
        EXPECT_EQ(launcher.opened.size(), 1) << "the log, on asking";
    }
    // No lock row exists while the final question is shown, and none is left afterwards.
    EXPECT_TRUE(locksWhileAsked.isEmpty()) << "the plants are let go of before the run's end asks";
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_GEST_STEP")).isEmpty());
    // The answer's measures, ordered by point and parameter. A missing sampler shows as '-'
    // through COALESCE.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODE_PTM,CODE_PARAM,VALEUR,CODE_REM,LABORATOIRE,COALESCE(PRELEVEUR::text,'-'),"
                                  "TO_CHAR(DHANALYSE,'YYYY-MM-DD HH24:MI'),TO_CHAR(DHRECHANT,'YYYY-MM-DD HH24:MI'),"
                                  "TO_CHAR(DHPRLVT,'YYYY-MM-DD HH24:MI'),LQANA,DUREEPRLVT FROM T_MESURES_STEP "
                                  "ORDER BY CODE_PTM,CODE_PARAM")),
              (QStringList{QStringLiteral("101|1305|31.2|1|2|4|2024-03-22 00:00|2024-03-21 09:30|2024-03-20 08:00|0|24:00:00"),
                           QStringLiteral("101|1313|12.5|1|2|4|2024-03-22 10:15|2024-03-21 09:30|2024-03-20 08:00|3|24:00:00"),
                           QStringLiteral("102|1313|2.8|10|2|-|2024-03-20 00:00|2024-03-20 00:00|2024-03-20 00:00|0|00:00:00")}));
}

int main(int argc, char** argv)
{
    // The QApplication must exist before any test creates a widget.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
