// The consultation window offscreen, over PostgreSQL: opened from the plant
// card's "Voir détails sur les données", its keys and lazy tabs, a period
// change, the day detail, the legends, the charts' zoom and copies, the grid
// layouts, the declassification of events, the deletion of comments and the
// reports tab.

#include "consultation/core/GridLayouts.h"
#include "consultation/tests/ConsultationDbTest.h"
#include "consultation/tests/GridClicks.h"
#include "consultation/tests/WindowFixture.h"
#include "consultation/ui/Affichage.h"
#include "consultation/ui/Charts.h"
#include "consultation/ui/ConsultationAnalyse.h"
#include "consultation/ui/EvtCom.h"
#include "consultation/ui/Legendes.h"
#include "consultation/ui/PageBoues.h"
#include "consultation/ui/PageCommentaires.h"
#include "consultation/ui/MultiRowTabs.h"
#include "consultation/ui/PageDeversementA1.h"
#include "consultation/ui/PageDeversementA2.h"
#include "consultation/ui/PageEditions.h"
#include "consultation/ui/PageRSDE.h"
#include "consultation/ui/PageGraphiques.h"
#include "consultation/ui/PageMesures.h"
#include "consultation/ui/PageResultats.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/IndicatorChart.h"
#include "plant/ui/Station.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "reports/core/Contacts.h"
#include "reports/ui/PageEdition.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/Services.h"
#include "shell/ui/Protection.h"
#include "toolkit/testsupport/RecordingDocumentLauncher.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFile>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QXYSeries>

#include <algorithm>

using namespace quendal;
using namespace quendal::consultation;
using quendal::consultationtest::choose;
using quendal::consultationtest::column;
using quendal::consultationtest::ConsultationDbTest;
using quendal::consultationtest::doubleClickRow;
using quendal::consultationtest::kToday;
using quendal::consultationtest::WindowFixture;
using quendal::testing::whenModal;

namespace {

// A tab of the card that records its readings.
class RecordingPage : public CardPage {
public:
    // Keeps only a reference to the test's log, so the page must not outlive the fixture that owns
    // that list.
    RecordingPage(TFicheStation& card, QStringList& log) : CardPage(card), m_log(log) {}
    // Every refresh leaves the same fixed entry, so the test can count how often the card re-read
    // its conformity after a consultation closed.
    void refresh() override { m_log.append(QStringLiteral("refresh conformity")); }

private:
    QStringList& m_log;
};

// A tab another part would plug in: no refresh of its own.
class PluggedTab : public ConsultationTab {
public:
    PluggedTab(TFicheConsultationAnalyse& window, QStringList& log) : ConsultationTab(window), m_log(log) {}
    // With no flag to clear, showing this tab rebuilds nothing; the keys test relies on this to
    // switch to it with F7 and then change the period from there.
    std::optional<Flag> refreshFlag() const override { return std::nullopt; }
    // Records the window's closing call, so the keys test can expect exactly one "closing" entry
    // after the window is closed.
    void closing() override { m_log << QStringLiteral("closing"); }

private:
    QStringList& m_log;
};

// Each test starts with a T_REJET row for P1, an empty card-window registry and an empty
// clipboard, on top of the plant and consultation data the base fixtures load.
class ConsultationWindowTest : public WindowFixture<ConsultationDbTest> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        exec(QStringLiteral("INSERT INTO T_REJET (S_ID) VALUES ('P1')"));
        // Emptied before and after each test so that a consultation opener or page factory
        // installed by one test cannot reach the next.
        cardWindows() = CardWindowRegistry{};
        // Cleared so that the copy checks read only what the window put there during this test.
        QApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        cardWindows() = CardWindowRegistry{};
        WindowFixture::TearDown();
    }

    // The window on 2024 (or `annee`), shown and active.
    std::unique_ptr<TFicheConsultationAnalyse> open(bool mainEdition = true, const QString& annee = "2024")
    {
        // The default opens the main edition on 2024; passing false gives the other edition, which
        // shows the nitrogen button and the comment deletion menu.
        return openWindow(mainEdition, annee);
    }

    static QDateTimeAxis* dateAxis(TIndicatorChart* chart)
    {
        // Takes the first horizontal axis, so the chart must have one; the cast yields null if
        // that axis is not a date axis.
        return qobject_cast<QDateTimeAxis*>(chart->chart()->axes(Qt::Horizontal).first());
    }

    // Shared by reference with RecordingPage and PluggedTab, which append to it.
    QStringList log;
};

TEST_F(ConsultationWindowTest, OpensFromTheCardOnItsYearAndTellsItRecomputed)
{
    // With the real opener registered, the card's button reaches an actual consultation window
    // instead of doing nothing.
    cardWindows().consultation = showConsultation;
    // The conformity tab is swapped for a recording page, so its refreshes show up in `log`.
    cardWindows().pages[plant::PageConformite] = [this](TFicheStation& card) { return new RecordingPage(card, log); };
    TFicheStation card(nullptr, QStringLiteral("P1"), plant::PageConformite, plant::CardEdition{true, false});
    card.show();
    ASSERT_TRUE(card.BoutonConsultationAnalyse->isEnabled());
    ASSERT_EQ(card.AnneeStation->currentText(), QStringLiteral("2024"));
    // Cleared after the card is shown, so that only refreshes caused by the consultation are
    // counted below.
    log.clear();

    bool shown = false;
    // The window runs modally from the card's button, so every check on it must happen inside this
    // handler before Escape closes it. A failed ASSERT only leaves the lambda; `shown` is then
    // still false and the check after the click fails.
    whenModal([&](QDialog* d) {
        auto* w = qobject_cast<TFicheConsultationAnalyse*>(d);
        ASSERT_NE(w, nullptr);
        shown = true;
        // Activated and awaited so that the F5 and Escape key clicks reach this window rather than
        // the card.
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Station d'épuration : P1 Louis Fargue"));
        EXPECT_EQ(w->Periode->currentText(), QStringLiteral("Année 2024"));
        EXPECT_EQ(w->Debut->date(), QDate(2024, 1, 1));
        EXPECT_EQ(w->Fin->date(), QDate(2024, 12, 31));
        EXPECT_EQ(w->Classeur->currentIndex(), TabMesures);
        EXPECT_EQ(w->PageMesureFileEau->RequeteListeMesure->rowCount(), 7);
        EXPECT_EQ(w->PageMesureFileEau->GroupeListeMesure->title(), QStringLiteral(" Liste des mesures (7 mesures) "));
        // The daily results are built when shown; their recalculation marks
        // the window as having recomputed.
        QTest::keyClick(w, Qt::Key_F5);
        EXPECT_EQ(w->Classeur->currentIndex(), TabResultats);
        EXPECT_EQ(w->PageResultat->GroupeResultat->title(), QStringLiteral(" Liste des mesures (4 mesures) "));
        // The button records one verbose computation over the window's year, with none of the
        // regulatory steps that "Forcer recalcul" adds.
        w->PageResultat->BoutonRecalcul->click();
        EXPECT_EQ(computed, QStringList{"calcul P1 * 2024-01-01 2024-12-31 verbose"});
        EXPECT_TRUE(w->PageResultat->BoutonRecalcul->isEnabled());
        // This result is what makes the card refresh its conformity once the modal window returns.
        EXPECT_TRUE(w->Recalcul());
        QTest::keyClick(w, Qt::Key_Escape);
    });
    card.BoutonConsultationAnalyse->click();
    ASSERT_TRUE(shown);
    // Back on the card, the conformity shown is read again.
    EXPECT_EQ(log, QStringList{"refresh conformity"});

    // A consultation that changed nothing leaves the card as it was.
    log.clear();
    // Closed at once with no recomputation, so the card has no reason to refresh and the log stays
    // empty.
    whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    card.BoutonConsultationAnalyse->click();
    EXPECT_TRUE(log.isEmpty());
}

// The reports tab as the program registers it, opened from the card: F7
// shows it, only the reports whose builder the program has are offered,
// "Contacts" makes its table in the plant's folder and offers to open it,
// and a slot emptied is stored when the window closes.
TEST_F(ConsultationWindowTest, TheReportsTabFromTheCard)
{
    // Three report slots for P1: 1340, 1313 and one empty. The test later empties slot 1 and
    // expects "1340||" to be stored.
    exec(QStringLiteral("INSERT INTO T_AUTRE_PARAM (S_ID, PARAM1, PARAM2, PARAM3) VALUES ('P1', '1340', '1313', '')"));
    globals().DoOpenOffice = true;
    cardWindows().consultation = showConsultation;
    // Without a registered factory the reports tab stays hidden, as the keys test shows for the
    // tabs nobody builds.
    consultationTabs().tabs[TabEditions] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* {
        return new TPageEditions(w);
    };
    // The program's builders are kept so they can be put back after the window returns. Only
    // Contacts is left, which is why only the T1 button is expected to be enabled.
    const reports::ReportBuilders builders = reports::reportBuilders();
    reports::reportBuilders() = reports::ReportBuilders{};
    reports::reportBuilders()[reports::Report::Contacts] = reports::Contacts;
    // Documents the report asks to open are recorded here rather than launched, for as long as the
    // scope object lives.
    RecordingDocumentLauncher launcher;
    const DocumentLauncherScope launcherScope(launcher);
    TFicheStation card(nullptr, QStringLiteral("P1"), plant::PageConformite, plant::CardEdition{true, false});
    card.show();

    bool shown = false;
    whenModal([&](QDialog* d) {
        auto* w = qobject_cast<TFicheConsultationAnalyse*>(d);
        ASSERT_NE(w, nullptr);
        shown = true;
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        ASSERT_TRUE(w->Classeur->isTabVisible(TabEditions));
        QTest::keyClick(w, Qt::Key_F7);
        ASSERT_EQ(w->Classeur->currentIndex(), TabEditions);
        EXPECT_EQ(w->Classeur->tabText(TabEditions), QStringLiteral("Editions (F7)"));
        // The cast relies on the factory registered above, which makes a TPageEditions.
        TPageEdition* page = static_cast<TPageEditions*>(w->tab(TabEditions))->PageEdition;
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ(page->CodeParametre[0]->text(), QStringLiteral("1340"));
        EXPECT_EQ(page->Parametre[1]->text(), QStringLiteral("DBO5"));
        EXPECT_TRUE(page->BoutonSupprimer[1]->isEnabled()); // administrator mode
        QStringList enabled;
        for (QPushButton* b : page->BoutonsEtat)
            if (b->isEnabled())
                enabled << b->objectName();
        EXPECT_EQ(enabled, QStringList{"BoutonT1"});

        // Runs while the question is on screen and notes whether the Contacts button is disabled
        // at that moment, so a second click cannot start another build while the first is still
        // running.
        bool disabledMeanwhile = false;
        prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) {
            disabledMeanwhile = !page->button(reports::Report::Contacts)->isEnabled();
        };
        // Answering yes to the question is what sends the file on to the launcher.
        prompts.replyConfirm(true);
        QTest::mouseClick(page->button(reports::Report::Contacts), Qt::LeftButton);
        prompts.whileShown = nullptr;
        EXPECT_EQ(prompts.questions(), QStringList{"Voulez-vous voir le tableau T1 ?"});
        // The name carries the real current date rather than kToday, so it follows the clock of
        // the machine running the test.
        const QString made = GetEtatPath() + QStringLiteral("P1/Tableau_T1_P1_")
            + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".ods");
        EXPECT_EQ(launcher.opened, QStringList{made});
        EXPECT_TRUE(QFile::exists(made));
        EXPECT_TRUE(disabledMeanwhile);
        EXPECT_TRUE(page->button(reports::Report::Contacts)->isEnabled());

        // Empties slot 1 (1313). It is written only when the window closes, so it is checked after
        // the modal call returns.
        QTest::mouseClick(page->BoutonSupprimer[1], Qt::LeftButton);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    card.BoutonConsultationAnalyse->click();
    // Restored before the assertion on `shown`, so a failure inside the handler still gives the
    // program's builders back to the tests that follow.
    reports::reportBuilders() = builders;
    ASSERT_TRUE(shown);
    // rows() joins the fields with "|": slot 0 is kept, slot 1 was just emptied and slot 2 was
    // already empty.
    EXPECT_EQ(rows(QStringLiteral("SELECT PARAM1,PARAM2,PARAM3 FROM T_AUTRE_PARAM WHERE S_ID = 'P1'")),
              QStringList{"1340||"});
    // On failure, every message the prompts received is printed.
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('\n')).toStdString();
}

// Ten tabs do not hold on one row of the window: each is shown whole on
// one of the rows, which share the bar's width, the current tab's row next
// to the pages; a click on a tab of another row shows that tab and brings
// its row down.
TEST_F(ConsultationWindowTest, TheTenTabsOnSeveralRows)
{
    // With the four pluggable tabs registered, all ten tabs are visible and they cannot fit on one
    // row of the bar.
    auto& tabs = consultationTabs().tabs;
    tabs[TabEditions] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* { return new TPageEditions(w); };
    tabs[TabDeversementA2] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* { return new TPageDeversementA2(w); };
    tabs[TabDeversementA1] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* { return new TPageDeversementA1(w); };
    tabs[TabRSDE] = [](TFicheConsultationAnalyse& w) -> ConsultationTab* { return new TPageRSDE(w); };
    auto w = open();
    // Null here would mean the window uses an ordinary single-row bar.
    auto* bar = qobject_cast<MultiRowTabBar*>(w->Classeur->tabBar());
    ASSERT_NE(bar, nullptr);
    // Each row lists tab indexes; this copy is kept to compare against after a click reorders the
    // rows.
    const QList<QList<int>> rows = bar->rows();
    ASSERT_GE(rows.size(), 2);
    QList<int> order;
    for (const QList<int>& row : rows) {
        ASSERT_FALSE(row.isEmpty());
        // A row fills the bar's width.
        EXPECT_EQ(bar->rowTabRect(row.first()).left(), 0);
        EXPECT_EQ(bar->rowTabRect(row.last()).right(), bar->width() - 1);
        order += row;
    }
    // The current tab at opening (the measurements) sits in the last row, the one drawn next to
    // the pages.
    EXPECT_TRUE(rows.last().contains(TabMesures));
    // Sorting the rows put end to end and comparing the result with 0..9 proves that each tab
    // appears in exactly one row.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    for (int i = 0; i < TabCount; ++i) {
        const QRect r = bar->rowTabRect(i);
        EXPECT_TRUE(bar->rect().contains(r)) << i;
        // A caption stores "&&" for one drawn ampersand ("Boues && s. prod."), so it is turned
        // back into "&" to measure the text as it is drawn. A strictly larger rectangle means the
        // caption is not cut.
        const QString caption = w->Classeur->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&"));
        EXPECT_GT(r.width(), bar->fontMetrics().horizontalAdvance(caption)) << i;
        // Hit testing must agree with the layout: the centre of each tab's rectangle maps back to
        // that same tab.
        EXPECT_EQ(bar->rowTabAt(r.center()), i);
    }

    // A tab from the first row is clicked. It becomes current and its row moves to the bottom,
    // while the number of rows stays the same.
    const int other = rows.first().first();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rowTabRect(other).center());
    EXPECT_EQ(w->Classeur->currentIndex(), other);
    EXPECT_TRUE(bar->rows().last().contains(other));
    EXPECT_EQ(bar->rows().size(), rows.size());
}

TEST_F(ConsultationWindowTest, KeysShowTheTabsTheirPartsBuiltAndRebuildTheStaleOnes)
{
    // This tab is shown but has no refresh flag, which the F7 step below depends on.
    consultationTabs().tabs[TabEditions] = [this](TFicheConsultationAnalyse& w) { return new PluggedTab(w, log); };
    auto w = open();
    // The tabs not built are not shown.
    EXPECT_TRUE(w->Classeur->isTabVisible(TabEditions));
    // Tabs with no registered factory are hidden.
    for (int tab : {TabDeversementA2, TabDeversementA1, TabRSDE})
        EXPECT_FALSE(w->Classeur->isTabVisible(tab)) << tab;
    EXPECT_EQ(w->Classeur->tabText(TabBoues), QStringLiteral("Boues && s. prod. (F2)"));
    // Opening built the raw measurements alone.
    EXPECT_FALSE(w->flags().isSet(RefreshOnglet0));
    EXPECT_TRUE(w->flags().isSet(RefreshOnglet1));
    EXPECT_FALSE(w->PageFileBoue->RequeteMBBoue->isOpen());

    QTest::keyClick(w.get(), Qt::Key_F2);
    EXPECT_EQ(w->Classeur->currentIndex(), TabBoues);
    EXPECT_EQ(w->PageFileBoue->RequeteMBBoue->rowCount(), 2);
    EXPECT_EQ(w->PageFileBoue->RequeteMBBoue365->rowCount(), 1);
    EXPECT_EQ(w->PageFileBoue->RequeteMBSP->rowCount(), 1);
    // Showing the sludge tab built it and cleared its flag.
    EXPECT_FALSE(w->flags().isSet(RefreshOnglet1));
    QTest::keyClick(w.get(), Qt::Key_F4);
    EXPECT_EQ(w->PageCommentaireRes->RequeteMBEvtPtm->rowCount(), 2);
    QTest::keyClick(w.get(), Qt::Key_F8); // not built: nothing
    // F8 and F10 both lead to tabs that were not built, so the tab F4 chose stays current.
    QTest::keyClick(w.get(), Qt::Key_F10);
    EXPECT_EQ(w->Classeur->currentIndex(), TabCommentairesRes);

    // A tab without refresh: shown, nothing rebuilt; a period change there
    // marks every tab stale.
    QTest::keyClick(w.get(), Qt::Key_F7);
    EXPECT_EQ(w->Classeur->currentIndex(), TabEditions);
    choose(w->Periode, 3 + 1); // "Année 2023"
    EXPECT_EQ(w->Debut->date(), QDate(2023, 1, 1));
    // Every flag from 0 to FlagCount − 1 is set, including those of tabs that were already built.
    for (int f = 0; f < FlagCount; ++f)
        EXPECT_TRUE(w->flags().isSet(Flag(f))) << f;
    QTest::keyClick(w.get(), Qt::Key_F2);
    // The data covers March 2024 only, so the 2023 sludge list is empty.
    EXPECT_EQ(w->PageFileBoue->RequeteMBBoue->rowCount(), 0);
    EXPECT_FALSE(w->flags().isSet(RefreshOnglet1));

    // A date typed switches to "Personnalisée" and rebuilds when the picker
    // is left.
    w->Debut->setFocus();
    w->Debut->setDate(QDate(2024, 3, 1));
    EXPECT_EQ(w->Periode->currentIndex(), kPeriodPersonnalisee);
    EXPECT_EQ(w->PageFileBoue->RequeteMBBoue->rowCount(), 0);
    emit w->Debut->editingFinished();
    EXPECT_EQ(w->PageFileBoue->RequeteMBBoue->rowCount(), 0); // 2023-12-31 .. 2024-03-01: none
    // With the end moved to 31 March, the range covers March 2024 and its two sludge rows come
    // back.
    w->Fin->setDate(QDate(2024, 3, 31));
    emit w->Fin->editingFinished();
    EXPECT_EQ(w->PageFileBoue->RequeteMBBoue->rowCount(), 2);
    // The rebuild refreshed only the shown tab; the others remain stale.
    EXPECT_TRUE(w->flags().isSet(RefreshOnglet4));
    // Closing the window calls closing() once on the plugged tab.
    w->close();
    EXPECT_EQ(log, QStringList{"closing"});
}

TEST_F(ConsultationWindowTest, APeriodChangeOnTheDailyResultsAndTheDayDetail)
{
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_F5);
    TPageResultats* p = w->PageResultat;
    EXPECT_EQ(p->RequeteResult->rowCount(), 4);
    // By default the national (EU) grid is shown and the local one is hidden.
    EXPECT_TRUE(p->GrilleResultatEU->isVisible());
    EXPECT_FALSE(p->GrilleResultat->isVisible());
    // 2023: the suspended solids have no settings that year, nationally.
    choose(w->Periode, 4);
    EXPECT_EQ(p->RequeteResult->rowCount(), 0);
    EXPECT_EQ(p->GroupeResultat->title(), QStringLiteral(" Liste des mesures (Aucune mesure) "));
    // The local radio button switches grids, and the group title counts the local rows: "Aucune
    // mesure" for 0, "1 mesure" for 1, "N mesures" above that.
    p->RadioLocale->click();
    EXPECT_TRUE(p->GrilleResultat->isVisible());
    EXPECT_EQ(p->GroupeResultat->title(), QStringLiteral(" Liste des mesures (1 mesure) "));
    choose(w->Periode, 3);
    EXPECT_EQ(p->RequeteResult->rowCount(), 5);
    EXPECT_TRUE(w->flags().isSet(RefreshOnglet5));
    // Formats: two decimals, or the value as stored.
    const int conc = p->GrilleResultat->columnOfField(QStringLiteral("CONCENTRATION"));
    // Looks up DBO5 (1313) with finality 1. A missing row would give -1 and an invalid index, so
    // the text comparison below would fail.
    const int row = p->RequeteResult->find({QStringLiteral("CODE_PARAM"), QStringLiteral("FINALITE")},
                                           {QStringLiteral("1313"), QStringLiteral("1")}, {});
    // The comma comes from the windows' own French formatting; "Non formaté" shows the stored 12
    // as is.
    EXPECT_EQ(p->GrilleResultat->model()->index(row, conc).data().toString(), QStringLiteral("12,00"));
    p->RadioNonFormate->click();
    EXPECT_EQ(p->GrilleResultat->model()->index(row, conc).data().toString(), QStringLiteral("12"));

    // A double-click opens the day in detail.
    bool detailed = false;
    // The day detail opens modally from the double-click, so its fields are checked inside this
    // handler.
    whenModal([&](QDialog* d) {
        auto* detail = qobject_cast<TFicheEvtCom*>(d);
        ASSERT_NE(detail, nullptr);
        detailed = true;
        EXPECT_EQ(detail->windowTitle(), QStringLiteral("Mesures, commentaires et événement"));
        EXPECT_EQ(detail->Concentration->text(), QStringLiteral("12,00"));
        EXPECT_EQ(detail->ConcentrationE->text(), QStringLiteral("12,50"));
        EXPECT_EQ(detail->TypeEv->text(), QStringLiteral("Panne"));
        EXPECT_EQ(detail->DateEv->text(), QStringLiteral("04/03/2024"));
        EXPECT_EQ(detail->MemoCommentaire->toPlainText(), QStringLiteral("Travaux sur le clarificateur"));
        EXPECT_EQ(detail->RequeteListeMesure->rowCount(), 3); // DBO5 at A3 and A4, the inflow at A3
        // 1200 is written with a no-break space as the thousands separator and a comma before the
        // two decimals.
        EXPECT_EQ(detail->Debit->text(), QStringLiteral("1\u00A0200,00"));
        // No inflow in the years before: a percentile of 0 over one year.
        EXPECT_EQ(detail->PC95->text(), QStringLiteral("0,00"));
        EXPECT_EQ(detail->PC95->toolTip(), QStringLiteral("Calcul sur 1 année"));
        EXPECT_TRUE(detail->LabelCNF_Nat->text().startsWith(QStringLiteral("Condition normale de fonctionnement : ")));
        // No local obligation that year: said, not opened.
        detail->BoutonObligation->click();
        EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
                  QStringList{"Il n'y a pas d'obligation locale pour le paramètre 1313 - DBO5 pour l'année 2024."});
        QTest::keyClick(detail, Qt::Key_Escape);
    });
    doubleClickRow(p->GrilleResultat, row);
    EXPECT_TRUE(detailed);
}

TEST_F(ConsultationWindowTest, RawMeasuresChartZoomCopiesAndDetail)
{
    auto w = open();
    TPageMesures* p = w->PageMesureFileEau;
    // Copying the chart is disabled, and the title stays empty, until a point and a parameter are
    // chosen.
    EXPECT_FALSE(p->BoutonCopierGraphe->isEnabled());
    EXPECT_TRUE(p->GrapheGeneral->chartTitle().isEmpty());
    choose(p->SelectionPointMesure, 2); // A4
    choose(p->SelectionParametre, 0);   // DBO5
    EXPECT_EQ(p->RequeteListeMesure->rowCount(), 4);
    // Only three of the four rows plot on the AS series; the clipboard check below shows a Bilan24
    // measurement among them.
    EXPECT_EQ(p->GrapheGeneral->series(kSeriesAS)->count(), 3);
    EXPECT_EQ(p->GrapheGeneral->chartTitle(), QStringLiteral("DBO5 (mg/L)"));
    EXPECT_TRUE(p->BoutonCopierGraphe->isEnabled());
    // "Sélect" follows the list's row.
    EXPECT_EQ(p->GrapheGeneral->series(kSeriesSelect)->count(), 1);
    // The "Sélect" series holds a single point at the current row's value (30 on 5 March). On a
    // row of another fraction it is emptied.
    p->RequeteListeMesure->moveTo(2); // 5 March
    ASSERT_EQ(p->GrapheGeneral->series(kSeriesSelect)->count(), 1);
    EXPECT_EQ(p->GrapheGeneral->series(kSeriesSelect)->at(0).y(), 30);
    p->RequeteListeMesure->moveTo(3); // another fraction: no marker
    EXPECT_EQ(p->GrapheGeneral->series(kSeriesSelect)->count(), 0);

    // Wheel zoom, then Space back to the whole period.
    QDateTimeAxis* axis = dateAxis(p->GrapheGeneral);
    const auto range = std::pair(axis->min(), axis->max());
    EXPECT_EQ(range.first.date(), QDate(2024, 1, 1));
    const QPoint centre = p->GrapheGeneral->rect().center();
    // An angle delta of (0, 120) is one wheel notch forward. It is sent to the viewport because
    // that is where the chart view receives wheel events.
    QWheelEvent wheel(centre, p->GrapheGeneral->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(p->GrapheGeneral->viewport(), &wheel);
    const double span = double(range.first.msecsTo(range.second));
    EXPECT_NEAR(double(axis->min().msecsTo(axis->max())), span / 1.054, span * 0.01); // one notch: 105.4 %
    QTest::keyClick(p->GrapheGeneral, Qt::Key_Space);
    // Space gives back exactly the range shown before the zoom.
    EXPECT_EQ(std::pair(axis->min(), axis->max()), range);

    // Copies as data and as an image.
    p->BoutonCopierDonnees->click();
    // Lines end with CRLF; skipping empty parts drops the empty piece after the last one. Columns
    // are separated by tabs and dates are written dd/MM/yyyy.
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("Série\tX\tY"));
    EXPECT_TRUE(lines.contains(QStringLiteral("AS\t05/03/2024\t30")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Bilan24\t04/03/2024\t15")));
    p->BoutonCopierGraphe->click();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    // The chart copy offers both a JPEG format and a plain image.
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/jpeg")));
    EXPECT_TRUE(mime->hasImage());

    // A plant row opens the day; the flow and the collection system's rows
    // do not.
    int opened = 0;
    whenModal([&](QDialog* d) {
        ++opened;
        EXPECT_NE(qobject_cast<TFicheEvtCom*>(d), nullptr);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Row 0 is a plant measurement, so it opens one detail.
    doubleClickRow(p->GrilleListeMesure, 0);
    EXPECT_EQ(opened, 1);
    // The two "Tous" buttons clear both filters, which brings back all seven rows and leaves the
    // AS series empty because no single parameter is chosen.
    p->BoutonTousSelectionPointMesure->click();
    p->BoutonTousSelectionParametre->click();
    EXPECT_EQ(p->RequeteListeMesure->rowCount(), 7);
    EXPECT_EQ(p->GrapheGeneral->series(kSeriesAS)->count(), 0);
    // Every flow row (1552) is double-clicked; none opens a detail, so the count stays at one.
    for (int r = 0; r < p->RequeteListeMesure->rowCount(); ++r)
        if (p->RequeteListeMesure->value(r, QStringLiteral("CODE_PARAM")).toString() == QLatin1String("1552"))
            doubleClickRow(p->GrilleListeMesure, r); // the collection system's and the plant's flows
    EXPECT_EQ(opened, 1);
    // Italics for an incorrect value, the finality's colour.
    const int row = p->RequeteListeMesure->find({QStringLiteral("LIB_QUALIF")}, {QStringLiteral("Incorrecte")}, {});
    ASSERT_GE(row, 0);
    // The draw context is filled in by OnDrawColumnCell. It is reset between calls so that the
    // italic font of the first row cannot carry over into the second check.
    TEnhancedDBGrid::CellDrawContext cell;
    cell.row = row;
    p->GrilleListeMesure->OnDrawColumnCell(cell);
    EXPECT_TRUE(cell.font.italic());
    cell = {};
    cell.row = p->RequeteListeMesure->find({QStringLiteral("FINALITE")}, {QStringLiteral("2")}, {});
    p->GrilleListeMesure->OnDrawColumnCell(cell);
    EXPECT_EQ(cell.background, QColor(191, 255, 191));
    EXPECT_FALSE(cell.font.italic());
}

TEST_F(ConsultationWindowTest, TheLegendsAndTheRecalculations)
{
    // The other edition, where the nitrogen button is shown and the diagnostic button is hidden.
    auto w = open(false);
    QStringList legends;
    // Each legend opens modally; its labels are gathered in order, the raw measures' fractions
    // first and then the daily results' conformity states.
    for (QPushButton* button : {w->PageMesureFileEau->BoutonLegende2, w->PageResultat->BoutonLegende1}) {
        whenModal([&](QDialog* d) {
            auto* legend = qobject_cast<TLegendWindow*>(d);
            ASSERT_NE(legend, nullptr);
            for (QLabel* l : legend->Labels)
                legends << l->text();
            d->close();
        });
        button->click();
    }
    EXPECT_EQ(legends, (QStringList{"Autosurveillance réglementaire", "Bilan 24 heures", "Contrôle inopiné", "RSDE",
                                    "Paramètre conforme", "Paramètre exclu", "Paramètre rédhibitoire",
                                    "Paramètre non-conforme", "Conformité à établir en moyenne annuelle"}));

    // The sibling edition's administrator derives the total nitrogen.
    TPageMesures* p = w->PageMesureFileEau;
    EXPECT_FALSE(p->BoutonCalculNGL->isHidden());
    EXPECT_TRUE(p->BoutonDiagnostic->isHidden());
    // The nitrogen derivation records one entry; the forced recalculation then records, in this
    // order, a silent computation, the two regulatory steps and a verbose computation.
    p->BoutonCalculNGL->click();
    p->BoutonForcerRecalcul->click();
    EXPECT_EQ(computed, (QStringList{"ngl P1 2024-01-01 2024-12-31", "calcul P1 * 2024-01-01 2024-12-31 silent",
                                     "regulatory P1 2024-01-01 2024-12-31", "regulatoryRes P1 2024-01-01 2024-12-31",
                                     "calcul P1 * 2024-01-01 2024-12-31 verbose"}));
    EXPECT_TRUE(w->Recalcul());
    // Every flag but 0 is set: the raw measurements tab being shown was rebuilt at once.
    for (int f = 1; f < FlagCount; ++f)
        EXPECT_TRUE(w->flags().isSet(Flag(f))) << f;
    EXPECT_FALSE(w->flags().isSet(RefreshOnglet0));

    // The coherence check's findings.
    findings = QStringList{"04/03/2024 : DCO < DBO5"};
    whenModal([&](QDialog* d) {
        auto* diag = qobject_cast<TFicheAffichageDiag*>(d);
        ASSERT_NE(diag, nullptr);
        EXPECT_EQ(diag->Commentaire->toPlainText(), QStringLiteral("04/03/2024 : DCO < DBO5"));
        QTest::keyClick(diag, Qt::Key_Escape); // only "Fermer" closes it
        EXPECT_TRUE(diag->isVisible());
        diag->BoutonCopier->click();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("04/03/2024 : DCO < DBO5"));
        diag->BoutonFermer->click();
    });
    p->BoutonDiagnosticClick();
    // After "Fermer" no modal window is left open.
    EXPECT_FALSE(QApplication::activeModalWidget());

    // Outside administrator mode, without write access, nothing recomputes.
    globals()._Admin = false;
    globals()._Admin2 = false;
    auto readOnly = open(true);
    EXPECT_TRUE(readOnly->PageMesureFileEau->BoutonCalculNGL->isHidden());
    EXPECT_FALSE(readOnly->PageMesureFileEau->BoutonForcerRecalcul->isEnabled());
    EXPECT_FALSE(readOnly->PageResultat->BoutonRecalcul->isEnabled());
}

TEST_F(ConsultationWindowTest, GridLayoutsAreKeptAndABadFileLeavesTheDesign)
{
    // Columns are looked up by field, so the widths are read correctly whatever order the grid
    // puts its columns in.
    const auto widthOf = [](TPageMesures* p) {
        return p->GrilleListeMesure->columnWidth(p->GrilleListeMesure->columnOfField(QStringLiteral("PMO_LIBELLE")));
    };
    const auto dateWidthOf = [](TPageMesures* p) {
        return p->GrilleListeMesure->columnWidth(p->GrilleListeMesure->columnOfField(QStringLiteral("DATE_MESURE")));
    };
    int design = 0;
    {
        auto w = open();
        TPageMesures* p = w->PageMesureFileEau;
        design = widthOf(p);
        // The designed widths scale with the font: the label column is at least 212 px and keeps
        // its ratio of 212 to 70 to the date column, within 0.05.
        EXPECT_GE(design, 212);
        // The designed proportions, whatever the font.
        EXPECT_NEAR(double(design) / dateWidthOf(p), 212.0 / 70.0, 0.05);
        TEnhancedDBGrid* grid = p->GrilleListeMesure;
        // The column is widened by 100 px so that a saved layout can be told apart from the
        // design.
        grid->setColumnWidth(grid->columnOfField(QStringLiteral("PMO_LIBELLE")), design + 100);
        // Only the designed columns are shown.
        int visible = 0;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            visible += grid->isColumnHidden(c) ? 0 : 1;
        EXPECT_EQ(visible, 18);
        // Closing the window writes the grid's layout, which readLayout then finds and parses.
        w->close();
    }
    ASSERT_TRUE(readLayout(QStringLiteral("AS_List_MB.dat")).has_value());
    {
        auto w = open();
        // A new window applies the saved width.
        EXPECT_EQ(widthOf(w->PageMesureFileEau), design + 100);
        w->close();
    }
    // Over an unreadable file, the grid falls back to its designed widths; the test does not
    // expect any message.
    ASSERT_TRUE(writeLayout(QStringLiteral("AS_List_MB.dat"), QStringLiteral("not a layout")));
    auto w = open();
    EXPECT_EQ(widthOf(w->PageMesureFileEau), design);
}

TEST_F(ConsultationWindowTest, DeclassifyingAnEventAsATable)
{
    // Each case sets a flag, opens the event display and closes it. The table then gives the
    // stored flag and whether a computation followed. For type 5Z the box is hidden, so `check` is
    // never applied.
    struct Case {
        const char* name;
        bool admin;
        const char* type;   // the event double-clicked
        const char* stored; // its flag before
        bool boxShown;
        bool check;         // the box as the window closes
        const char* after;  // its flag after
        bool recomputed;
    };
    const Case cases[] = {
        {"read-only outside administrator mode", false, "1A", "N", false, false, "N", false},
        {"discounted by an administrator", true, "1A", "N", true, true, "O", true},
        {"counted again", true, "1A", "O", true, false, "N", true},
        {"unchanged", true, "1A", "N", true, false, "N", false},
        {"a type without the box, flag empty", true, "5Z", "", false, false, "N", true},
        {"a type without the box, flag set", true, "5Z", "O", false, true, "O", false},
    };
    for (const Case& t : cases) {
        // NULLIF stores an empty flag as NULL, and the COALESCE below reads NULL back as "", so
        // the "flag empty" case round-trips.
        c().exec(QStringLiteral("UPDATE T_EVENEMENT SET DECLASS_EVT = NULLIF(:D, '') WHERE TYPE_EV = :T"),
                 {{"D", QString::fromLatin1(t.stored)}, {"T", QString::fromLatin1(t.type)}});
        // The fixture is shared by all the cases, so the recordings are cleared each time; the
        // administrator flag is set per case.
        computed.clear();
        globals()._Admin = t.admin;
        auto w = open();
        QTest::keyClick(w.get(), Qt::Key_F3);
        TPageCommentaires* p = w->PageCommentaire;
        const int row = p->RequeteMBEvenement->find({QStringLiteral("TYPE_EV")}, {QString::fromLatin1(t.type)}, {});
        ASSERT_GE(row, 0) << t.name;
        bool shown = false;
        whenModal([&](QDialog* d) {
            auto* display = qobject_cast<TFicheAffichageEvenement*>(d);
            ASSERT_NE(display, nullptr);
            shown = true;
            EXPECT_EQ(display->Declassement->isVisible(), t.boxShown) << t.name;
            if (t.boxShown)
                display->Declassement->setChecked(t.check);
            QTest::keyClick(display, Qt::Key_Escape);
        });
        // The flag is written when the display closes, which the handler does with Escape.
        doubleClickRow(p->GrilleMBEvenement, row);
        EXPECT_TRUE(shown) << t.name;
        EXPECT_EQ(rows("SELECT COALESCE(DECLASS_EVT, '') FROM T_EVENEMENT WHERE TYPE_EV = :T",
                       {{"T", QString::fromLatin1(t.type)}}),
                  QStringList{QString::fromLatin1(t.after)})
            << t.name;
        EXPECT_EQ(w->Recalcul(), t.recomputed) << t.name;
        // A changed flag starts one silent computation, recorded as "calcul P1 1 …".
        EXPECT_EQ(computed, t.recomputed ? QStringList{"calcul P1 1 2024-01-01 2024-12-31 silent"} : QStringList())
            << t.name;
        if (t.recomputed) {
            // Every tab but this one is stale; the list shows the new flag.
            EXPECT_FALSE(w->flags().isSet(RefreshOnglet2)) << t.name;
            EXPECT_TRUE(w->flags().isSet(RefreshOnglet4)) << t.name;
            // The row is looked up again because the rebuilt list may no longer have it at the
            // same place.
            const int again = p->RequeteMBEvenement->find({QStringLiteral("TYPE_EV")}, {QString::fromLatin1(t.type)}, {});
            EXPECT_EQ(p->RequeteMBEvenement->value(again, QStringLiteral("DECLASS_EVT")).toString(),
                      QString::fromLatin1(t.after));
        }
        // Each case closes its window before the next one opens a new window.
        w->close();
    }
}

TEST_F(ConsultationWindowTest, ABlockedDeclassificationWritesNothing)
{
    // A second session holds event 4 locked in an open transaction. The 200 ms lock timeout makes
    // the window's write fail quickly instead of waiting for the lock.
    auto other = secondConnection();
    other->exec(QStringLiteral("BEGIN"));
    other->exec(QStringLiteral("SELECT * FROM T_EVT_PTM WHERE CODE_PTM = 4 FOR UPDATE"));
    dataConnection().exec(QStringLiteral("SET lock_timeout = '200ms'"));
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_F4);
    TPageCommentaires* p = w->PageCommentaireRes;
    // With a point chosen, only the point events are filtered.
    choose(p->PointMesureEvt, 0);
    EXPECT_EQ(column(p->RequeteMBEvtPtm, QStringLiteral("PMO_LIBELLE")), QStringList{"Déversoir Garonne"});
    EXPECT_EQ(p->RequeteMBEvenement->rowCount(), 1);
    EXPECT_EQ(p->RequeteMBCommentaire->rowCount(), 1);
    whenModal([](QDialog* d) {
        auto* display = qobject_cast<TFicheAffichageEvenement*>(d);
        ASSERT_NE(display, nullptr);
        display->Declassement->setChecked(true);
        QTest::keyClick(display, Qt::Key_Escape);
    });
    // Ticking the box and closing tries to write to the locked row; the failure must give a single
    // error beginning "Erreur : ", start no computation and leave no transaction open.
    doubleClickRow(p->GrilleEvtPtm, 0);
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Erreur : "))) << errors[0].toStdString();
    EXPECT_FALSE(w->Recalcul());
    EXPECT_TRUE(computed.isEmpty());
    EXPECT_FALSE(dataConnection().inTransaction());
    // The lock is released and the timeout reset before the stored flag is checked, which is still
    // "N".
    other->exec(QStringLiteral("ROLLBACK"));
    dataConnection().exec(QStringLiteral("RESET lock_timeout"));
    EXPECT_EQ(rows("SELECT DECLASS_EVT FROM T_EVT_PTM WHERE CODE_PTM = 4"), QStringList{"N"});
}

TEST_F(ConsultationWindowTest, CommentsShownWholeAndDeletedWithTheAccessCode)
{
    // "Hiver" becomes three blanks, to check how a comment made only of spaces is shown and
    // opened.
    exec(QStringLiteral("UPDATE T_COMMENTAIRE SET COMMENTAIRE = '   ' WHERE COMMENTAIRE = 'Hiver'"));
    auto w = open(false);
    QTest::keyClick(w.get(), Qt::Key_F3);
    TPageCommentaires* p = w->PageCommentaire;
    ASSERT_NE(p->MenuSupprimer, nullptr);
    // Both meet 2024: the blank one first.
    ASSERT_EQ(column(p->RequeteMBCommentaire, QStringLiteral("C_TEXTE")),
              (QStringList{"   ", "Travaux sur le clarificateur"}));
    whenModal([](QDialog* d) {
        auto* display = qobject_cast<TFicheAffichageCommentaire*>(d);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->Commentaire->toPlainText(), QStringLiteral("Travaux sur le clarificateur"));
        QTest::keyClick(display, Qt::Key_Escape);
    });
    // Row 1 holds the real comment and opens it in full.
    doubleClickRow(p->GrilleMBCommentaire, 1);
    // A comment of blanks opens nothing.
    doubleClickRow(p->GrilleMBCommentaire, 0);
    // Checked right after the double-click: no modal window appeared.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The access code refused, then given.
    whenModal([](QDialog* d) {
        auto* prompt = qobject_cast<TFicheProtectionLocal*>(d);
        ASSERT_NE(prompt, nullptr);
        QTest::keyClick(prompt->SaisieMotDePasse, Qt::Key_Escape);
    });
    p->MenuSupprimer->trigger();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_COMMENTAIRE"), QStringList{"3"});
    whenModal([](QDialog* d) {
        auto* prompt = qobject_cast<TFicheProtectionLocal*>(d);
        ASSERT_NE(prompt, nullptr);
        // The code typed here is the one the test data accepts; Return confirms it and the current
        // comment is deleted.
        prompt->SaisieMotDePasse->setText(QStringLiteral("rzkq"));
        QTest::keyClick(prompt->SaisieMotDePasse, Qt::Key_Return);
    });
    p->MenuSupprimer->trigger();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T_COMMENTAIRE"), QStringList{"2"});
    EXPECT_EQ(column(p->RequeteMBCommentaire, QStringLiteral("C_TEXTE")), QStringList{"Travaux sur le clarificateur"});
    // Deleting a comment does not count as a recomputation.
    EXPECT_FALSE(w->Recalcul());
    w->close();

    // The main edition deletes no comment.
    auto main = open(true);
    // In the main edition, neither comment page creates the delete menu.
    EXPECT_EQ(main->PageCommentaire->MenuSupprimer, nullptr);
    EXPECT_EQ(main->PageCommentaireRes->MenuSupprimer, nullptr);
}

TEST_F(ConsultationWindowTest, TheChartsFollowTheDailyResults)
{
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_F6);
    TPageGraphiques* g = w->PageGraphique;
    // No parameter chosen on the daily results: empty charts.
    EXPECT_EQ(g->GrapheConcentration->series(kSeriesAS)->count(), 0);
    EXPECT_TRUE(g->GrapheConcentration->chartTitle().isEmpty());
    // ...and a line that says where the parameter is chosen.
    EXPECT_TRUE(g->LabelChoixParametre->isVisibleTo(g));
    EXPECT_EQ(g->LabelChoixParametre->text(),
              QStringLiteral("Choisissez un paramètre dans l'onglet « Conc., rend. & flux (F5) » pour afficher ses graphes."));
    QTest::keyClick(w.get(), Qt::Key_F5);
    // Choosing DBO5 there leaves the charts stale; showing F6 rebuilds them with two AS points,
    // titled in mg/L and %.
    choose(w->PageResultat->ParametreResultat, 0); // DBO5
    EXPECT_TRUE(w->flags().isSet(RefreshOnglet5));
    QTest::keyClick(w.get(), Qt::Key_F6);
    EXPECT_FALSE(g->LabelChoixParametre->isVisibleTo(g));
    EXPECT_EQ(g->GrapheConcentration->series(kSeriesAS)->count(), 2);
    EXPECT_EQ(g->GrapheConcentration->chartTitle(), QStringLiteral("DBO5 (mg/L)"));
    EXPECT_EQ(g->GrapheRendement->chartTitle(), QStringLiteral("DBO5 (%)"));
    // The current row of the results moves the three markers.
    w->PageResultat->RequeteResult->moveTo(2); // 5 March
    ASSERT_EQ(g->GrapheFlux->series(kSeriesSelect)->count(), 1);
    EXPECT_EQ(g->GrapheFlux->series(kSeriesSelect)->at(0).y(), 45);
    EXPECT_EQ(g->GrapheRendement->series(kSeriesSelect)->at(0).y(), 88);
    // A two-column selector shows code and label.
    auto* combo = qobject_cast<TwoColumnCombo*>(w->PageResultat->ParametreResultat);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->currentText(), QStringLiteral("1313|DBO5"));
}

} // namespace

// The columns of a grid that show their title or a short value (a date, a
// number, a code) cut, as "field: text".
static QStringList cutColumns(TEnhancedDBGrid* grid)
{
    QStringList cut;
    const QFontMetrics titles = grid->horizontalHeader()->fontMetrics();
    // Width of sixteen zeros: values wider than this count as long text that may be cut, so only
    // shorter values are checked.
    const int shortText = grid->fontMetrics().horizontalAdvance(QString(16, QLatin1Char('0')));
    for (int c : grid->VisibleColumns()) {
        const QString field = grid->fieldOfColumn(c);
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        // Room for the title is the column width less 4 px of padding, less 16 px more for the
        // sort mark when the column is sorted. For example, a sorted 60 px column leaves 60 − 4 −
        // 16 = 40.
        const int room = grid->columnWidth(c) - 4 - (grid->Sorted(c) != 0 ? 16 : 0);
        // Wrapped within that room, a title is cut if a word is wider than the room or if the
        // wrapped lines are taller than the header.
        const QRect drawn = titles.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, title);
        if (drawn.width() > room || drawn.height() > grid->horizontalHeader()->height())
            cut << field + QStringLiteral(": ") + title;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QString shown = grid->model()->index(row, c).data().toString();
            const int width = grid->fontMetrics().horizontalAdvance(shown);
            // A short value wider than the column minus its padding is drawn cut.
            if (width <= shortText && width > grid->columnWidth(c) - 4)
                cut << field + QStringLiteral(": ") + shown;
        }
    }
    return cut;
}

// The sludge lists show their dates whole, the comment lists their titles
// whole, in the window's own size.
TEST_F(ConsultationWindowTest, SludgeDatesAndCommentTitlesReadWhole)
{
    auto w = open();
    QTest::keyClick(w.get(), Qt::Key_F2);
    // Pending events are processed so that the grids are laid out at the window's size before
    // widths are measured.
    QApplication::processEvents();
    ASSERT_GT(w->PageFileBoue->RequeteMBBoue->rowCount(), 0);
    for (TEnhancedDBGrid* grid : {w->PageFileBoue->GrilleMBDestBoue, w->PageFileBoue->GrilleMBDestBoue365,
                                  w->PageFileBoue->GrilleMBDestSP})
        EXPECT_EQ(cutColumns(grid), QStringList());
    // F3 and F4 show the two comment pages; both the comment grid and the event grid are checked
    // on each.
    for (int key : {Qt::Key_F3, Qt::Key_F4}) {
        QTest::keyClick(w.get(), Qt::Key(key));
        QApplication::processEvents();
        TPageCommentaires* page = key == Qt::Key_F3 ? w->PageCommentaire : w->PageCommentaireRes;
        ASSERT_GT(page->RequeteMBCommentaire->rowCount(), 0) << key;
        for (TEnhancedDBGrid* grid : {page->GrilleMBCommentaire, page->GrilleMBEvenement})
            EXPECT_EQ(cutColumns(grid), QStringList()) << key;
    }
}

// Each legend shows every square and text whole, inside its window.
TEST(ConsultationLegends, EverySquareAndTextFitsItsWindow)
{
    // The four legend kinds are built without a parent and checked at their own size.
    TFicheLegende results(nullptr);
    TFicheLegendeFin finalities(nullptr);
    TFicheLegendeRes network(nullptr);
    TFicheLegendeA2 overflows(nullptr);
    for (TLegendWindow* legend : std::initializer_list<TLegendWindow*>{&results, &finalities, &network, &overflows}) {
        const QRect inside = legend->rect();
        for (size_t i = 0; i < legend->Cases.size(); ++i) {
            const QString text = legend->Labels[i]->text();
            EXPECT_TRUE(inside.contains(legend->Cases[i]->geometry())) << text.toStdString();
            EXPECT_TRUE(inside.contains(legend->Labels[i]->geometry())) << text.toStdString();
            // A label at least as wide as its size hint shows its text without eliding it.
            EXPECT_GE(legend->Labels[i]->width(), legend->Labels[i]->sizeHint().width()) << text.toStdString();
        }
    }
}

// The dates under a chart read whole, a tick a day or a month, on a narrow
// chart as on a wide one.
TEST(ConsultationCharts, DateLabelsAreNeverCut)
{
    struct Case {
        QDate first, last;
        bool monthly;
        int width;
    };
    // Daily ticks over a November at 720 and 980 px and over a leap February at 500 px, and
    // monthly ticks over a whole year at 720 px.
    const Case cases[] = {
        {QDate(2026, 11, 1), QDate(2026, 11, 30), false, 720},
        {QDate(2024, 2, 1), QDate(2024, 2, 29), false, 500},
        {QDate(2026, 1, 1), QDate(2026, 12, 31), true, 720},
        {QDate(2026, 11, 1), QDate(2026, 11, 30), false, 980},
    };
    // Only labels written dd/MM/yy count as dates.
    const QRegularExpression date(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first.toString(Qt::ISODate).toStdString() << " " << c.width);
        ChartHint hint;
        std::unique_ptr<TIndicatorChart> chart(rawMeasuresChart(hint, nullptr));
        chart->resize(c.width, 220);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
        chart->setDateRange(c.first, c.last, c.monthly);
        // Several passes let the pending layout of the axis labels run before the scene is read.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        int dates = 0;
        for (QGraphicsItem* item : chart->scene()->items()) {
            auto* text = dynamic_cast<QGraphicsTextItem*>(item);
            if (!text || !text->isVisible())
                continue;
            const QString shown = text->toPlainText();
            EXPECT_FALSE(shown.endsWith(QStringLiteral("..."))) << shown.toStdString();
            dates += date.match(shown).hasMatch() ? 1 : 0;
        }
        // At least five dates must be readable on each chart, and no label may end in "...".
        EXPECT_GE(dates, 5);
    }
}

int main(int argc, char** argv)
{
    // The application object is made before any widget or chart the tests create.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

