// The overflow (F8), collection-system (F9) and micropollutant (F10) tabs of
// the consultation window, their detail windows, and the follow-up grids
// opened from the main window's menu, offscreen over PostgreSQL.

#include "consultation/tests/GridClicks.h"
#include "consultation/tests/NetworkDbTest.h"
#include "consultation/tests/WindowFixture.h"
#include "consultation/ui/ConsultationAnalyse.h"
#include "consultation/ui/DetailPluvio.h"
#include "consultation/ui/DetailsA2A5.h"
#include "consultation/ui/DetailsRSDE.h"
#include "consultation/ui/EvtCom.h"
#include "consultation/ui/Legendes.h"
#include "consultation/ui/NetworkTabs.h"
#include "consultation/ui/PageDeversementA1.h"
#include "consultation/ui/PageDeversementA2.h"
#include "consultation/ui/PageRSDE.h"
#include "consultation/ui/Synthese.h"
#include "engine/results/ResultSteps.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/Principale.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

using namespace quendal;
using namespace quendal::consultation;
using quendal::consultationtest::choose;
using quendal::consultationtest::column;
using quendal::consultationtest::doubleClickRow;
using quendal::consultationtest::kToday;
using quendal::consultationtest::NetworkDbTest;
using quendal::consultationtest::WindowFixture;
using quendal::testing::whenModal;

namespace {

// Fixture for the network tabs of the consultation window, built on WindowFixture<NetworkDbTest>.
// Each test gets the base fixture's database and window support, the network tabs added to the
// consultation tab list, and a log-opener scope whose paths are collected in `opened`.
class NetworkWindowTest : public WindowFixture<NetworkDbTest> {
protected:
    void SetUp() override
    {
        // The base fixture is set up before anything here touches `consultationTabs()` or the log
        // opener.
        WindowFixture::SetUp();
        // As the program registers them.
        addNetworkTabs(consultationTabs());
        // While this scope lives, each path given to the log opener is appended to `opened`, so a
        // test can check that a recalculation produced a `.log` file.
        m_opener = std::make_unique<results::LogOpenerScope>([this](const QString& path) { opened << path; });
    }
    void TearDown() override
    {
        // The scope is released before the base teardown, which undoes SetUp in reverse order.
        m_opener.reset();
        WindowFixture::TearDown();
    }

    // The window on 2024, shown and active, on the tab of `key`.
    std::unique_ptr<TFicheConsultationAnalyse> open(int key)
    {
        // openWindow gives the window on 2024, shown and active. The key is sent to that window,
        // so `open(Qt::Key_F8)` lands on the overflow tab the way a user's key press would.
        auto w = openWindow();
        // The int is cast back to Qt::Key because QTest::keyClick takes the enum.
        QTest::keyClick(w.get(), Qt::Key(key));
        return w;
    }

    // The background a grid paints a cell of a row with.
    static QColor background(TEnhancedDBGrid* grid, int row, const QString& field, bool selected = false)
    {
        // No painting takes place: the draw handler is called on a bare context, and the colour it
        // leaves there is read back.
        TEnhancedDBGrid::CellDrawContext cell;
        cell.row = row;
        cell.field = field;
        // The column index comes from the field name, so the result does not depend on the order
        // of the grid's columns.
        cell.column = grid->columnOfField(field);
        cell.selected = selected;
        // Whatever the handler leaves in `cell.background` is returned as it is, so a cell the
        // handler does not colour can come back as an invalid QColor.
        grid->OnDrawColumnCell(cell);
        return cell.background;
    }

    // Joins the texts of the ten year-summary edits in order, so one comparison covers the whole
    // summary and a fully blank summary compares equal to ten empty strings.
    static QStringList texts(const std::array<TEnhancedEdit*, 10>& boxes)
    {
        QStringList out;
        for (const TEnhancedEdit* b : boxes)
            out << b->text();
        return out;
    }

    // Paths handed to the log opener during the test, in the order they were received.
    QStringList opened;

private:
    // Owns the opener scope from SetUp to TearDown.
    std::unique_ptr<results::LogOpenerScope> m_opener;
};

// --- F8 ------------------------------------------------------------------------------

TEST_F(NetworkWindowTest, ThePlantsOverflowsInFourGrids)
{
    // Seeds the overflow days that the F8 grids read.
    addOverflowDays();
    auto w = open(Qt::Key_F8);
    ASSERT_EQ(w->Classeur->currentIndex(), TabDeversementA2);
    auto* p = static_cast<TPageDeversementA2*>(w->tab(TabDeversementA2));
    // In a Qt tab label `&&` shows a single ampersand rather than marking a shortcut letter.
    EXPECT_EQ(w->Classeur->tabText(TabDeversementA2), QStringLiteral("Dév. A2 && A5 (F8)"));
    // At start: national, A2.
    EXPECT_TRUE(p->GrilleDeversementEU->isVisible());
    EXPECT_FALSE(p->GrilleDeversement->isVisible());
    EXPECT_EQ(p->GroupeDeversement->title(), QStringLiteral(" Liste des déversements sur A2 (1) "));
    // Values are formatted with a decimal comma even though main sets the C locale, so the grids
    // do their own formatting.
    EXPECT_EQ(p->GrilleDeversementEU->model()->data(p->GrilleDeversementEU->model()->index(
                  0, p->GrilleDeversementEU->columnOfField(QStringLiteral("VOLUME")))),
              QVariant(QStringLiteral("120,00")));
    // Switching reads nothing again: a day added meanwhile is not counted.
    exec(QStringLiteral("INSERT INTO T_DEVERS_J (CODE_OUVR, TYPE_OUVRAGE_LOC, TYPE_OUVRAGE, DATE_MESURE, TYPE_DEV, "
                        "BILAN_AS, VOLUME) VALUES ('P1', '3', 'STEP', '2024-04-01', 'A5', 'N', 3)"));
    p->RadioA5->click();
    // The A5 choice swaps which grid is visible; it does not reread the database.
    EXPECT_TRUE(p->GrilleDeversementEUA5->isVisible());
    EXPECT_EQ(p->GroupeDeversement->title(), QStringLiteral(" Liste des déversements sur A5 (1) "));
    // The location choice switches from the EU grid to the local grid for the same A5 view.
    p->RadioLocale2->click();
    EXPECT_TRUE(p->GrilleDeversementA5->isVisible());
    EXPECT_FALSE(p->GrilleDeversementEUA5->isVisible());
    // The grids' columns and hints.
    EXPECT_EQ(p->RequeteDeversementA5->fieldInfo(p->RequeteDeversementA5->fieldIndex(QStringLiteral("VOLUME")))
                  .displayLabel,
              QStringLiteral("Débit A5 (m3/j)"));
    EXPECT_EQ(p->GrilleDeversementA5->TitleHintOf(p->GrilleDeversementA5->columnOfField(QStringLiteral("SUP_MAX_F_PT"))),
              QStringLiteral("Conformité (O / N) sur le flux maximal"));
    // Of the EU grid's verdict columns, the NGL one is shown while the MES one is hidden.
    EXPECT_FALSE(p->GrilleDeversementEU->isColumnHidden(p->GrilleDeversementEU->columnOfField("SUP_REDH_EU_NGL")));
    EXPECT_TRUE(p->GrilleDeversementEU->isColumnHidden(p->GrilleDeversementEU->columnOfField("SUP_REDH_EU_MES")));

    // Rows coloured by their verdicts; the day above the reference swaps
    // its colours.
    exec(QStringLiteral("UPDATE T_DEVERS_J SET SUP_REDH_DBO5 = 'N', SUP_REDH_EU_DBO5 = 'O', ETOU_DBO5 = 'Et'"));
    p->RadioA2->click();
    // An UPDATE is not seen until the tabs are refreshed, because switching views reads nothing.
    w->DoRefreshOnglets();
    // A national 'N' verdict paints the day light red, and the selected cell dark red.
    EXPECT_EQ(background(p->GrilleDeversement, 0, QStringLiteral("DATE_MESURE")), QColor(255, 171, 171));
    EXPECT_EQ(background(p->GrilleDeversement, 0, QStringLiteral("VOLUME"), true), QColor(230, 0, 0));
    p->RadioEuropenne2->click();
    // An EU 'O' verdict paints the same day green in the EU grid.
    EXPECT_EQ(background(p->GrilleDeversementEU, 0, QStringLiteral("DATE_MESURE")), QColor(204, 255, 204));
    exec(QStringLiteral("UPDATE T_DEVERS_J SET DEBIT_REFERENCE = 1000"));
    w->DoRefreshOnglets();
    // With a reference of 1000 the day is above it, so the unselected cell turns olive and the
    // selected cell light yellow.
    EXPECT_EQ(background(p->GrilleDeversementEU, 0, QStringLiteral("DATE_MESURE")), QColor(193, 193, 0));
    EXPECT_EQ(background(p->GrilleDeversementEU, 0, QStringLiteral("DATE_MESURE"), true), QColor(255, 255, 153));

    // A day opens its detail on its point; the point switches there.
    p->RadioA5->click();
    // `shown` proves the callback ran at all. An ASSERT inside the lambda only leaves the lambda,
    // and a double-click that opened nothing would otherwise pass.
    bool shown = false;
    whenModal([&](QDialog* d) {
        auto* detail = qobject_cast<TFicheDetailsA2A5*>(d);
        ASSERT_NE(detail, nullptr);
        shown = true;
        EXPECT_EQ(detail->windowTitle(), QStringLiteral("Détails déversement"));
        // Id 1 is the location of the grid the dialog was opened from, the EU A5 grid.
        EXPECT_EQ(detail->Localisations->checkedId(), 1);
        EXPECT_EQ(detail->A5D->text(), QStringLiteral("35,01"));
        EXPECT_EQ(detail->A2DE->text(), QStringLiteral("120,00"));
        // The thousands separator is a non-breaking space, so 1630 is shown as "1 630,00".
        EXPECT_EQ(detail->DEBITE->text(), QStringLiteral("1\u00A0630,00"));
        EXPECT_EQ(detail->ORE->text(), QStringLiteral("80,00"));
        EXPECT_EQ(detail->OHE->text(), QString());
        EXPECT_EQ(detail->ETOU->text(), QStringLiteral("Et"));
        detail->Parametres->button(1)->click(); // DCO: no obligation
        // After DCO is chosen, the obligation-based fields are cleared: ORE and ETOU go empty.
        EXPECT_EQ(detail->ORE->text(), QString());
        EXPECT_EQ(detail->ETOU->text(), QString());
        detail->Localisations->button(0)->click();
        EXPECT_EQ(detail->A2D->text(), QStringLiteral("120,00"));
        // The dialog has to be closed inside the callback, or the modal loop started by the
        // double-click would never return.
        detail->reject();
    });
    doubleClickRow(p->GrilleDeversementEUA5, 0);
    EXPECT_TRUE(shown);
    // The legend.
    whenModal([](QDialog* d) {
        auto* legend = qobject_cast<TFicheLegendeA2*>(d);
        ASSERT_NE(legend, nullptr);
        EXPECT_EQ(legend->Labels[0]->text(), QStringLiteral("> Concentration rédhibitoire (R)"));
        legend->reject();
    });
    // The fourth legend button opens the A2 legend, whose first label is the redhibitory
    // concentration.
    p->BoutonLegende4->click();
    // The recalculation: the plant's overflows over the period, and the
    // card is told.
    EXPECT_FALSE(w->Recalcul());
    p->BoutonForcerRecalcul2->click();
    // The recalculation runs once, for plant P1 over the whole 2024 period.
    EXPECT_EQ(computed, QStringList{"overflows P1 2024-01-01 2024-12-31"});
    EXPECT_TRUE(w->Recalcul());
    EXPECT_TRUE(p->BoutonForcerRecalcul2->isEnabled());
    // The recalculation rereads the list, so the A5 day inserted earlier is now counted: (2).
    EXPECT_EQ(p->GroupeDeversement->title(), QStringLiteral(" Liste des déversements sur A5 (2) "));

    // An empty list opens nothing.
    w->Periode->setCurrentIndex(kPeriodPremiereAnnee + 1); // 2023
    // setCurrentIndex does not emit `activated`, which Qt emits only for user choices, so the test
    // emits it to have the window react to 2023.
    emit w->Periode->activated(kPeriodPremiereAnnee + 1);
    EXPECT_EQ(p->GroupeDeversement->title(), QStringLiteral(" Liste des déversements sur A5 (0) "));
    // With no rows in the 2023 list, a double-click on row 0 must not open the detail dialog.
    doubleClickRow(p->GrilleDeversementEUA5, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// --- F9 ------------------------------------------------------------------------------

TEST_F(NetworkWindowTest, TheCollectionSystemsDaysFiltersAndSummary)
{
    auto w = open(Qt::Key_F9);
    ASSERT_EQ(w->Classeur->currentIndex(), TabDeversementA1);
    auto* p = static_cast<TPageDeversementA1*>(w->tab(TabDeversementA1));
    // Seven days are shown with the default filters.
    EXPECT_EQ(p->RequeteDeversementA1->rowCount(), 7);
    // The ten summary values for 2024 start with the year and include the volume in m3 and the
    // DBO5 load in Kg.
    EXPECT_EQ(texts(p->LabelBilanAnneeData),
              (QStringList{"2024", "1", "180,00 m3", "10,59 %", "8,50 Kg de DBO5", "0,01 %", "0", "3", "1", "3"}));
    EXPECT_EQ(p->LabelBilanAnnee[9]->text(), QStringLiteral("Nbr. Dev. Temps pluie"));
    // The points of classes B and C with days, in two columns.
    EXPECT_EQ(p->SelectionPointMesureA1->count(), 3);
    // Each point is listed as code and name separated by `|`.
    EXPECT_EQ(p->SelectionPointMesureA1->itemText(0), QStringLiteral("A1|Déversoir Garonne"));
    // Colours: by the weather; a declassified day's state in yellow.
    const int lac = 3; // 6@03-04: set rain, declassified
    EXPECT_EQ(background(p->GrilleDeversementA1, lac, QStringLiteral("DATE_MESURE")), QColor(255, 171, 171));
    EXPECT_EQ(background(p->GrilleDeversementA1, lac, QStringLiteral("LIB_DEVERS")), QColor(255, 255, 0));
    EXPECT_EQ(background(p->GrilleDeversementA1, 0, QStringLiteral("LIB_DEVERS")), QColor(204, 255, 204));
    // Row 6's value cell is orange.
    EXPECT_EQ(background(p->GrilleDeversementA1, 6, QStringLiteral("VALEUR")), QColor(255, 204, 153));
    // A selected value cell is given no colour by the handler.
    EXPECT_FALSE(background(p->GrilleDeversementA1, 0, QStringLiteral("VALEUR"), true).isValid());

    // Filters reload at once.
    choose(p->CheckSec, 1);
    EXPECT_EQ(p->RequeteDeversementA1->rowCount(), 3);
    EXPECT_EQ(p->LabelBilanAnneeData[5]->text(), QString());
    choose(p->CheckSec, 0);
    // This click adds one day: 7 becomes 8.
    p->CheckInf120->click();
    EXPECT_EQ(p->RequeteDeversementA1->rowCount(), 8);
    // The index into the combo is taken from the header's code list, so the choice does not rely
    // on the combo's order.
    choose(p->SelectionPointMesureA1, int(w->header().pointsA1.codes.indexOf(QStringLiteral("6"))));
    // While a single point is chosen, the structure-type filter is disabled.
    EXPECT_FALSE(p->TypeDO->isEnabled());
    EXPECT_EQ(column(p->RequeteDeversementA1, QStringLiteral("CODE_PTM")), (QStringList{"6", "6", "6"}));
    // "Tous" drops the point filter, restoring all 8 rows and re-enabling TypeDO.
    p->BoutonTousA1->click();
    EXPECT_TRUE(p->TypeDO->isEnabled());
    EXPECT_EQ(p->RequeteDeversementA1->rowCount(), 8);
    p->CheckInf600->click();
    p->CheckSup600->click();
    p->CheckInf120->click();
    // After these three clicks no size class is left and the list is empty.
    EXPECT_EQ(p->RequeteDeversementA1->rowCount(), 0);
    EXPECT_EQ(texts(p->LabelBilanAnneeData), QStringList(10, QString()));
    // With no current row, the declassify button is disabled.
    EXPECT_FALSE(p->BoutonDevers->isEnabled());
}

TEST_F(NetworkWindowTest, AnAdministratorChangesADayThroughItsDialogs)
{
    auto w = open(Qt::Key_F9);
    auto* p = static_cast<TPageDeversementA1*>(w->tab(TabDeversementA1));
    // The rain flag: asked, written, the days rebuilt, the row kept.
    p->GrilleDeversementA1->setFocus();
    // Row 1 is point 4 on 03-05, a dry day.
    p->RequeteDeversementA1->moveTo(1); // 4@03-05, dry
    EXPECT_TRUE(p->BoutonDevers->isEnabled());
    // Queued replies are consumed in order by the window's confirmations. A "no" here must leave
    // the data as it is and start no rebuild.
    prompts.replyConfirm(false);
    p->BoutonPluie->click();
    EXPECT_TRUE(computed.isEmpty());
    prompts.replyConfirm(true);
    p->BoutonPluie->click();
    EXPECT_EQ(prompts.questions().last(), QStringLiteral("Changer l'état de la journée du 05/03/2024\npour le point : "
                                                         "Déversoir Garonne\net la finalité Autosurveillance "
                                                         "réglementaire ?"));
    // The user-set rain flag is stored as "P" and shown as "Oui (utilisateur)".
    EXPECT_EQ(rows(QStringLiteral("SELECT PLUIE FROM T_MESURES_RESEAU WHERE CODE_PTM = 4 AND DATE_MESURE = "
                                  "'2024-03-05'")),
              QStringList{"P"});
    // The days are rebuilt for P1 over the period, with "protect" and "nolog" in the recorded
    // call.
    EXPECT_EQ(computed, QStringList{"networkDays P1 2024-01-01 2024-12-31 protect nolog"});
    EXPECT_TRUE(w->Recalcul());
    // After the rebuild and reread, the cursor is put back on the same row.
    EXPECT_EQ(p->RequeteDeversementA1->currentRow(), 1);
    EXPECT_EQ(db::toText(p->RequeteDeversementA1->value(1, QStringLiteral("LIB_PLUIE"))),
              QStringLiteral("Oui (utilisateur)"));

    // Declassified with a comment: a blank one is refused, the dialog stays.
    computed.clear();
    // `tries` shows that the first, blank OK was refused and the callback reached its second
    // attempt.
    int tries = 0;
    whenModal([&](QDialog* d) {
        auto* dialog = qobject_cast<TFicheDeclassement*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->LabelDeclassement1->text(),
                  QStringLiteral("Déclassement de la valeur du point de mesure Déversoir Garonne"));
        EXPECT_EQ(dialog->LabelDeclassement2->text(), QStringLiteral("pour la journée du 05/03/2024"));
        // A comment made only of spaces and newlines counts as blank: a warning is shown and the
        // dialog stays open.
        dialog->Commentaire->setPlainText(QStringLiteral("  \n "));
        dialog->BoutonOk->click();
        ++tries;
        EXPECT_TRUE(dialog->isVisible());
        // The comment is stored with its surrounding spaces, as the query below shows.
        dialog->Commentaire->setPlainText(QStringLiteral(" Pluie faible "));
        dialog->BoutonOk->click();
    });
    p->BoutonDevers->click();
    EXPECT_EQ(tries, 1);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              QStringList{"Veuillez saisir un commentaire avant de valider."});
    EXPECT_EQ(rows(QStringLiteral("SELECT DEVERS,COMMENTAIRE FROM T_MESURES_RESEAU WHERE CODE_PTM = 4 AND "
                                  "DATE_MESURE = '2024-03-05'")),
              QStringList{"R| Pluie faible "});
    // Declassifying starts no rebuild, unlike the rain flag and the cancellation below.
    EXPECT_TRUE(computed.isEmpty());
    EXPECT_EQ(p->RequeteDeversementA1->currentRow(), 1);

    // The detail of the three days shows the comment.
    whenModal([](QDialog* d) {
        auto* detail = qobject_cast<TFicheDetailPluvio*>(d);
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(detail->windowTitle(), QStringLiteral("Mesures sur 3 jours"));
        EXPECT_EQ(detail->Commentaire->toPlainText(), QStringLiteral(" Pluie faible "));
        EXPECT_FALSE(detail->SJ2->isChecked());
        // SJ2 is shown unchecked and cannot be changed in this detail.
        EXPECT_FALSE(detail->SJ2->isEnabled());
        EXPECT_EQ(detail->RequeteListeMesure->rowCount(), 3); // 03-02 (a rain of 0 left out) to 03-05
        detail->reject();
    });
    doubleClickRow(p->GrilleDeversementA1, 1);

    // Cancelled: asked, back to "N", rebuilt.
    p->RequeteDeversementA1->moveTo(1);
    prompts.replyConfirm(true);
    // On a day that is already declassified, the button asks to cancel the declassification
    // instead of opening the comment dialog.
    p->BoutonDevers->click();
    EXPECT_TRUE(prompts.questions().last().startsWith(QStringLiteral("Annulation du déclassement de la journée du "
                                                                     "05/03/2024")));
    EXPECT_EQ(rows(QStringLiteral("SELECT DEVERS,COMMENTAIRE FROM T_MESURES_RESEAU WHERE CODE_PTM = 4 AND "
                                  "DATE_MESURE = '2024-03-05'")),
              QStringList{"N|"});
    EXPECT_EQ(computed, QStringList{"networkDays P1 2024-01-01 2024-12-31 protect nolog"});
    // Cancelling the dialog changes nothing.
    whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // The day is "N" again, so the button opens the comment dialog. Escape closes it with no
    // write.
    p->BoutonDevers->click();
    EXPECT_EQ(rows(QStringLiteral("SELECT DEVERS FROM T_MESURES_RESEAU WHERE CODE_PTM = 4 AND "
                                  "DATE_MESURE = '2024-03-05'")),
              QStringList{"N"});
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Error).isEmpty());
    // Every queued confirmation reply was consumed.
    EXPECT_TRUE(prompts.allRepliesUsed());
}

TEST_F(NetworkWindowTest, ABlockedChangeIsToldAndTheListStays)
{
    auto w = open(Qt::Key_F9);
    auto* p = static_cast<TPageDeversementA1*>(w->tab(TabDeversementA1));
    // A second connection holds row locks on point 4 in an open transaction, so the window's
    // update of that point cannot get them.
    auto other = secondConnection();
    other->exec(QStringLiteral("BEGIN"));
    other->exec(QStringLiteral("SELECT * FROM T_MESURES_RESEAU WHERE CODE_PTM = 4 FOR UPDATE"));
    // With this timeout the blocked update fails after 200 ms instead of waiting.
    dataConnection().exec(QStringLiteral("SET lock_timeout = '200ms'"));
    p->RequeteDeversementA1->moveTo(0);
    prompts.replyConfirm(true);
    p->BoutonPluie->click();
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    // The failure is reported as a single error message beginning with "Erreur : ".
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Erreur : "))) << errors[0].toStdString();
    other->exec(QStringLiteral("ROLLBACK"));
    dataConnection().exec(QStringLiteral("RESET lock_timeout"));
    // A failed write starts no rebuild, and both the grid and the table keep "O".
    EXPECT_FALSE(w->Recalcul());
    EXPECT_TRUE(computed.isEmpty());
    EXPECT_EQ(db::toText(p->RequeteDeversementA1->value(0, QStringLiteral("PLUIE"))), QStringLiteral("O"));
    EXPECT_EQ(rows(QStringLiteral("SELECT PLUIE FROM T_MESURES_RESEAU WHERE CODE_PTM = 4 AND DATE_MESURE = "
                                  "'2024-03-04'")),
              QStringList{"O"});

    // A rebuild that fails after the change is told; the change stays.
    failNetworkDays = QStringLiteral("le calcul a échoué");
    prompts.replyConfirm(true);
    p->BoutonPluie->click();
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error).last(), QStringLiteral("Erreur : le calcul a échoué"));
    // The change is kept and the list is reread even though the rebuild failed, so row 0 now shows
    // "Q".
    EXPECT_TRUE(w->Recalcul());
    EXPECT_EQ(db::toText(p->RequeteDeversementA1->value(0, QStringLiteral("PLUIE"))), QStringLiteral("Q"));
}

TEST_F(NetworkWindowTest, TheRecalculationAsksWhetherToKeepTheUsersChanges)
{
    auto w = open(Qt::Key_F9);
    auto* p = static_cast<TPageDeversementA1*>(w->tab(TabDeversementA1));
    // Answering "no" to keeping the user's changes rebuilds with "all". Answering "yes" gives
    // "protect". Both runs write a log.
    prompts.replyConfirm(false);
    p->BoutonForcerRecalcul3->click();
    EXPECT_EQ(prompts.questions(), QStringList{"Sauvegarder les modifications ?"});
    EXPECT_EQ(computed, QStringList{"networkDays P1 2024-01-01 2024-12-31 all log"});
    // The recalculation hands exactly one log path to the opener, and it ends in ".log".
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral(".log"))) << opened[0].toStdString();
    EXPECT_TRUE(w->Recalcul());
    prompts.replyConfirm(true);
    p->BoutonForcerRecalcul3->click();
    EXPECT_EQ(computed.last(), QStringLiteral("networkDays P1 2024-01-01 2024-12-31 protect log"));
    // The button is enabled again after the recalculation.
    EXPECT_TRUE(p->BoutonForcerRecalcul3->isEnabled());
}

TEST_F(NetworkWindowTest, WithoutAdministratorModeTheDaysAreOnlyShown)
{
    // Must be set before the window opens.
    setAdministrator(false);
    auto w = open(Qt::Key_F9);
    auto* p = static_cast<TPageDeversementA1*>(w->tab(TabDeversementA1));
    p->RequeteDeversementA1->moveTo(2);
    // Outside administrator mode, each change and recalculation button on the three tabs is
    // disabled.
    EXPECT_FALSE(p->BoutonPluie->isEnabled());
    EXPECT_FALSE(p->BoutonDevers->isEnabled());
    EXPECT_FALSE(p->BoutonForcerRecalcul3->isEnabled());
    auto* overflows = static_cast<TPageDeversementA2*>(w->tab(TabDeversementA2));
    EXPECT_FALSE(overflows->BoutonForcerRecalcul2->isEnabled());
    auto* rsde = static_cast<TPageRSDE*>(w->tab(TabRSDE));
    EXPECT_FALSE(rsde->BoutonRecalcul4->isEnabled());
}

// --- F10 -----------------------------------------------------------------------------

TEST_F(NetworkWindowTest, TheMicropollutantsThreeViews)
{
    // Seeds the micropollutant campaign read by the F10 views.
    addCampaign();
    auto w = open(Qt::Key_F10);
    ASSERT_EQ(w->Classeur->currentIndex(), TabRSDE);
    auto* p = static_cast<TPageRSDE*>(w->tab(TabRSDE));
    // The raw view at start; the others read when shown.
    EXPECT_EQ(p->GroupeRSDE->title(), QStringLiteral(" Mesures brutes "));
    EXPECT_EQ(p->RequeteRSDE1->rowCount(), 3);
    // The requirements query is not opened until its view is shown.
    EXPECT_FALSE(p->RequeteRSDE2->isOpen());
    EXPECT_FALSE(p->PanelRSDE->isVisible());
    EXPECT_FALSE(p->BoutonRecalcul4->isVisible());
    // The requirements view's refresh flag is still pending.
    EXPECT_TRUE(w->flags().isSet(RefreshOnglet9_2));
    // Campaign rows in light red, self-monitoring ones plain; a value left
    // out by its qualification in italics.
    const int flow = int(column(p->RequeteRSDE1, QStringLiteral("FINALITE")).indexOf(QStringLiteral("1")));
    ASSERT_GE(flow, 0);
    // Of rows 0 and 1, the one that is not the flow row is painted light red.
    EXPECT_EQ(background(p->GrilleRSDE1, flow == 0 ? 1 : 0, QStringLiteral("VALEUR")), QColor(255, 171, 171));
    // The flow row keeps the palette's base colour.
    EXPECT_EQ(background(p->GrilleRSDE1, flow, QStringLiteral("VALEUR")), QApplication::palette().color(QPalette::Base));
    // A flow opens nothing.
    doubleClickRow(p->GrilleRSDE1, flow);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A substance opens the day's detail.
    const int cadmium = int(column(p->RequeteRSDE1, QStringLiteral("CODE_PARAM")).indexOf(QStringLiteral("1388")));
    bool detail = false;
    whenModal([&](QDialog* d) {
        // The flag is set only if the dialog is the event detail, so any other dialog fails the
        // check below.
        detail = qobject_cast<TFicheEvtCom*>(d) != nullptr;
        d->reject();
    });
    doubleClickRow(p->GrilleRSDE1, cadmium);
    EXPECT_TRUE(detail);

    // The requirements: both grids read together, national shown.
    p->RadioRSDE2->click();
    EXPECT_EQ(p->GroupeRSDE->title(), QStringLiteral(" Exigences de l'arrêté du 21/07/2015 "));
    EXPECT_TRUE(p->GrilleRSDE4->isVisible());
    EXPECT_TRUE(p->PanelRSDE->isVisible());
    EXPECT_TRUE(p->BoutonLegendeRSDE->isVisible());
    // Every choice and button of the row whole, none over the next.
    QApplication::processEvents();
    const std::vector<QWidget*> row{p->RadioRSDE1,       p->RadioRSDE2, p->RadioRSDE3, p->PanelRSDE,
                                    p->BoutonLegendeRSDE, p->BoutonExportRSDE};
    for (size_t i = 0; i < row.size(); ++i) {
        // Geometry is mapped into the page's coordinates, so widgets with different parents can be
        // compared.
        const QRect at(row[i]->mapTo(p, QPoint(0, 0)), row[i]->size());
        EXPECT_GE(at.width(), row[i]->sizeHint().width()) << row[i]->objectName().toStdString() << i;
        if (i + 1 < row.size()) {
            // QRect::right() is left + width − 1. A widget that ends exactly where the next one
            // starts passes, and a one-pixel overlap fails.
            EXPECT_LE(at.right(), row[i + 1]->mapTo(p, QPoint(0, 0)).x()) << i;
        }
    }
    for (QRadioButton* r : {p->RadioLocale3, p->RadioEuropenne3})
        EXPECT_GE(r->width(), r->sizeHint().width()) << r->text().toStdString();
    EXPECT_EQ(p->RequeteRSDE2->rowCount(), 2);
    EXPECT_EQ(p->RequeteRSDE4->rowCount(), 2);
    // 'N' paints the national grid's cell orange, and 'O' paints the local grid's cell green.
    EXPECT_EQ(background(p->GrilleRSDE4, 0, QStringLiteral("CODE_PARAM")), QColor(255, 204, 153)); // "N"
    p->RadioLocale3->click();
    EXPECT_TRUE(p->GrilleRSDE2->isVisible());
    EXPECT_EQ(background(p->GrilleRSDE2, 0, QStringLiteral("CODE_PARAM")), QColor(204, 255, 204)); // "O"

    // The synthesis, and a substance's significance in detail.
    p->RadioRSDE3->click();
    EXPECT_TRUE(p->BoutonRecalcul4->isVisible());
    // The synthesis view shows the recalculation button and hides the panel of location choices.
    EXPECT_FALSE(p->PanelRSDE->isVisible());
    EXPECT_EQ(column(p->RequeteRSDE3, QStringLiteral("LIB_LIBELLE")), QStringList{"Non"});
    bool significance = false;
    whenModal([&](QDialog* d) {
        auto* s = qobject_cast<TFicheDetailsRSDE*>(d);
        ASSERT_NE(s, nullptr);
        significance = true;
        // The significance detail has five tabs.
        EXPECT_EQ(s->Classeur->count(), 5);
        EXPECT_EQ(s->LabelParametre->text(), QStringLiteral("1388 - Cd"));
        EXPECT_EQ(s->LabelSignG->text(), QStringLiteral("Significativité globale : NON"));
        EXPECT_EQ(s->GroupeParametre->title(), QStringLiteral(" Paramètre (2 enregistrement(s))"));
        EXPECT_EQ(s->GroupeFamille->title(), QStringLiteral(" Famille (3 enregistrement(s))"));
        EXPECT_EQ(s->LabelInfo4->text(), QStringLiteral("Flux = CR * Debit / 1\u00A0000\u00A0000\u00A0000"));
        // The parameter grid is checked only when the daily data page is shown.
        EXPECT_TRUE(s->GrilleParametre->isVisible() || !s->PageDonneesJ->isVisible());
        s->EntreeP->click();
        // isVisibleTo judges visibility within the group, so it holds even when the page itself is
        // hidden.
        EXPECT_FALSE(s->GrilleParametre->isVisibleTo(s->GroupeParametre));
        EXPECT_TRUE(s->GrilleParametreEntree->isVisibleTo(s->GroupeParametre));
        EXPECT_TRUE(s->GrilleParametreEntree->isColumnHidden(
            s->GrilleParametreEntree->columnOfField(QStringLiteral("CR_S"))));
        EXPECT_FALSE(s->GrilleParametreEntree->isColumnHidden(
            s->GrilleParametreEntree->columnOfField(QStringLiteral("DEBIT_S"))));
        EXPECT_EQ(s->RequeteParametre->fieldInfo(s->RequeteParametre->fieldIndex(QStringLiteral("CR_E"))).displayLabel,
                  QStringLiteral("Concentration retenue en entrée (µg/l)"));
        // The family's largest inflow in yellow.
        const int last = s->RequeteFamille->find({QStringLiteral("DEBIT_E")}, {1400}, {});
        ASSERT_GE(last, 0);
        EXPECT_EQ(background(s->GrilleFamille, last, QStringLiteral("DEBIT_E")), QColor(255, 255, 0));
        d->reject();
    });
    doubleClickRow(p->GrilleRSDE3, 0);
    EXPECT_TRUE(significance);

    // The recalculation of the days and years of the period.
    p->BoutonRecalcul4->click();
    // Recalculating runs the daily pass over the period, then the annual pass for its year.
    EXPECT_EQ(computed, (QStringList{"rsdeDaily P1 2024-01-01 2024-12-31", "rsdeAnnual P1 2024 2024"}));
    EXPECT_TRUE(w->Recalcul());

    // F10 again after a period change rebuilds only the checked view.
    w->Classeur->setCurrentIndex(TabMesures);
    w->Periode->setCurrentIndex(kPeriodPremiereAnnee + 1);
    emit w->Periode->activated(kPeriodPremiereAnnee + 1);
    w->activateWindow();
    // The window is reactivated and waited on so that the F10 key press reaches it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_F10);
    EXPECT_EQ(w->Classeur->currentIndex(), TabRSDE);
    // Only the checked synthesis view was rebuilt. The raw view's flag stays set until that view
    // is shown.
    EXPECT_FALSE(w->flags().isSet(RefreshOnglet9_3));
    EXPECT_TRUE(w->flags().isSet(RefreshOnglet9_1));
    EXPECT_EQ(column(p->RequeteRSDE3, QStringLiteral("ANNEE")), QStringList{"2023"});
}

// --- the follow-up grids -------------------------------------------------------------

TEST_F(NetworkWindowTest, TheFollowUpGridsFromTheMainWindow)
{
    // A 2018 row that the year change below reads.
    exec(QStringLiteral("INSERT INTO T_SYNTHESE_ANNUELLE (S_ID, ANNEE, RAPPORT, MESURES_COMPLETES) VALUES "
                        "('P1', 2018, 'Oui', 'Non')"));
    // The registry is cleared and only the follow-up windows are registered, so the main window's
    // synthesis menu opens them.
    windows() = WindowRegistry{};
    addFollowUpWindows(windows());
    TFichePrincipale main;
    main.show();
    ASSERT_TRUE(main.MenuSynthese->actions()[0]->isEnabled());
    bool shown = false;
    whenModal([&](QDialog* d) {
        auto* s = qobject_cast<TFicheSynthese*>(d);
        ASSERT_NE(s, nullptr);
        shown = true;
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Suivi des mesures - Station"));
        EXPECT_EQ(s->Annee->currentText(), QStringLiteral("2024"));
        // Two stations are listed, and row 1 is "Louis Fargue".
        ASSERT_EQ(s->Donnees->rowCount(), 2); // Clos de Hilde, Louis Fargue
        EXPECT_EQ(db::toText(s->Donnees->value(1, QStringLiteral("NOM"))), QStringLiteral("Louis Fargue"));
        EXPECT_EQ(db::toText(s->Donnees->value(1, QStringLiteral("M3"))), QStringLiteral("X"));
        EXPECT_EQ(db::toText(s->Donnees->value(1, QStringLiteral("COURRIER"))), QStringLiteral("Sans objet"));
        // A double-click switches a flag; nothing is written yet.
        doubleClickRow(s->LaGrille, 1, QStringLiteral("RAPPORT"));
        EXPECT_EQ(db::toText(s->Donnees->value(1, QStringLiteral("RAPPORT"))), QStringLiteral("Oui"));
        doubleClickRow(s->LaGrille, 1, QStringLiteral("M3"));
        EXPECT_EQ(db::toText(s->Donnees->value(1, QStringLiteral("M3"))), QStringLiteral("X"));
        EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_SYNTHESE_ANNUELLE WHERE ANNEE = 2024")).isEmpty());
        // A year change stores the year shown, then reads the next.
        s->Annee->setCurrentText(QStringLiteral("2018"));
        EXPECT_EQ(rows(QStringLiteral("SELECT S_ID,RAPPORT,MESURES_COMPLETES FROM T_SYNTHESE_ANNUELLE WHERE "
                                      "ANNEE = 2024")),
                  QStringList{"P1|Oui|Non"});
        EXPECT_EQ(db::toText(s->Donnees->value(1, QStringLiteral("RAPPORT"))), QStringLiteral("Oui"));
        EXPECT_EQ(db::toText(s->Donnees->value(1, QStringLiteral("M4"))), QStringLiteral("X")); // 2 April 2018
        // Both "Non": the row goes when the window closes.
        doubleClickRow(s->LaGrille, 1, QStringLiteral("RAPPORT"));
        QTest::keyClick(s, Qt::Key_Escape);
    });
    main.MenuSynthese->actions()[0]->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID,ANNEE FROM T_SYNTHESE_ANNUELLE")), QStringList{"P1|2024"});

    // The collection systems' grid.
    whenModal([&](QDialog* d) {
        auto* s = qobject_cast<TFicheSyntheseRes*>(d);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->windowTitle(), QStringLiteral("Suivi des mesures - Système de collecte"));
        EXPECT_EQ(column(s->Donnees, QStringLiteral("NOM")), QStringList{"Réseau Fargue"});
        s->reject();
    });
    main.MenuSynthese->actions()[1]->trigger();
    // Closing the second follow-up dialog leaves the main window open.
    EXPECT_TRUE(main.isVisible());
}

TEST_F(NetworkWindowTest, AFailedSaveKeepsTheFlagsInTheGrid)
{
    // Every insert or update on the annual synthesis table raises "refusé", so any save fails.
    exec(QStringLiteral("CREATE FUNCTION refuse_all() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refusé'; END $$ "
                        "LANGUAGE plpgsql;"
                        "CREATE TRIGGER refuse_all BEFORE INSERT OR UPDATE ON T_SYNTHESE_ANNUELLE FOR EACH ROW "
                        "EXECUTE FUNCTION refuse_all()"));
    TFicheSynthese s(nullptr, kToday);
    s.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
    // Flips COMPLETE on row 1 to "Oui", leaving a change to be saved.
    doubleClickRow(s.LaGrille, 1, QStringLiteral("COMPLETE"));
    // The year change fails: told, the year and the flags stay.
    s.Annee->setCurrentText(QStringLiteral("2018"));
    ASSERT_EQ(prompts.messages(ui::MessageKind::Error).size(), 1);
    EXPECT_TRUE(prompts.messages(ui::MessageKind::Error)[0].contains(QStringLiteral("refusé")));
    // After the failed save the combo goes back to 2024 and the year stays 2024, so the unsaved
    // flags still match the year shown.
    EXPECT_EQ(s.Annee->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(s.Year(), 2024);
    EXPECT_EQ(db::toText(s.Donnees->value(1, QStringLiteral("COMPLETE"))), QStringLiteral("Oui"));
    // Closing: told again, and asked whether to leave without them.
    prompts.replyConfirm(false);
    // The close tries to save again, fails, and asks whether to leave. The queued "no" keeps the
    // window open.
    s.reject();
    EXPECT_TRUE(s.isVisible());
    exec(QStringLiteral("DROP TRIGGER refuse_all ON T_SYNTHESE_ANNUELLE; DROP FUNCTION refuse_all()"));
    // With the trigger dropped the save succeeds, so the window closes without asking. COMPLETE is
    // stored as MESURES_COMPLETES "Oui".
    s.reject();
    EXPECT_FALSE(s.isVisible());
    EXPECT_EQ(rows(QStringLiteral("SELECT S_ID,RAPPORT,MESURES_COMPLETES FROM T_SYNTHESE_ANNUELLE")),
              QStringList{"P1|Non|Oui"});
    EXPECT_TRUE(prompts.allRepliesUsed());
}

} // namespace

int main(int argc, char** argv)
{
    // The QApplication exists before any widget is built, and it removes Qt's own options from
    // argc/argv before gtest reads the rest.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
