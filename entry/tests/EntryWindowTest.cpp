// The entry windows offscreen: the card's entry tab (F7, the year menus,
// the buttons and what they open), its reuse tab, and the monthly grid
// (typing, arrows, pastes, the metadata dialog, closing).

#include "entry/tests/EntryDbTest.h"
#include "entry/tests/GridTestSupport.h"

#include "entry/ui/DetailsSaisieAS.h"
#include "entry/ui/MonthGrid.h"
#include "entry/ui/SaisieVisiteAS.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/PageMesure.h"
#include "plant/ui/PageReut.h"
#include "plant/ui/Station.h"

#include "platform/db/Value.h"
#include "shell/core/Globals.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

using namespace quendal;
using quendal::entrytest::cell;
using quendal::entrytest::editor;
using namespace quendal::plant;
using quendal::entrytest::EntryDbTest;
using quendal::testing::whenModal;

namespace {

class EntryWindowTest : public EntryDbTest {
protected:
    void SetUp() override
    {
        EntryDbTest::SetUp();
        globals()._Admin = true;
        globals()._Admin2 = true;
        cardWindows() = CardWindowRegistry{};
        cardWindows().pages[PageMesure] = [](TFicheStation& card) -> CardPage* { return new TPageMesure(card); };
        cardWindows().pages[PageReut] = [](TFicheStation& card) -> CardPage* { return new TPageReut(card); };
        cardWindows().saisieVisiteAS = [this](QWidget*, const QString& step, int annee, const QString& finalite) {
            opened.append(QStringLiteral("grid %1 %2 %3").arg(step).arg(annee).arg(finalite));
        };
        savedComputations = cardComputations();
        cardComputations() = CardComputations{{}, {}, {}};
    }
    void TearDown() override
    {
        cardComputations() = savedComputations;
        cardWindows() = CardWindowRegistry{};
        EntryDbTest::TearDown();
    }
    entry::EntryComputations recording()
    {
        return {[this](const QString& step, const QString& finalite, const QDateTime& from, const QDateTime& to) {
                    computed.append(QStringLiteral("points %1 %2 %3 %4")
                                        .arg(step, finalite, from.date().toString(Qt::ISODate),
                                             to.date().toString(Qt::ISODate)));
                },
                [this](const QString& step, const QString& finalite, const QDateTime& from, const QDateTime& to) {
                    computed.append(QStringLiteral("global %1 %2 %3 %4")
                                        .arg(step, finalite, from.date().toString(Qt::ISODate),
                                             to.date().toString(Qt::ISODate)));
                }};
    }

    QStringList opened;
    QStringList computed;
    CardComputations savedComputations;
};

} // namespace

TEST_F(EntryWindowTest, TheCardsEntryTab)
{
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    card.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    QTest::keyClick(&card, Qt::Key_F7);
    ASSERT_EQ(card.currentPage(), PageMesure);
    EXPECT_EQ(card.Classeur->tabText(card.Classeur->currentIndex()), QStringLiteral("Saisie des mesures (F7)"));
    auto* page = qobject_cast<TPageMesure*>(card.page(PageMesure));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->BoutonBoue->text(), QStringLiteral("Saisie des\névacuations de boues\nau jour le jour"));
    // Only the windows the program provides are offered.
    EXPECT_TRUE(page->BoutonMesure->isEnabled());
    EXPECT_TRUE(page->BoutonMesureMicro->isEnabled());
    for (QPushButton* b : {page->BoutonBoue, page->BoutonREUT, page->BoutonMesureRes, page->BoutonEvenementRes,
                           page->BoutonBoueRes, page->BoutonBoue365Res})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();

    // The year items follow today's year at each popup.
    const int n = QDate::currentDate().year();
    EXPECT_EQ(page->MenuASAnneeN->text(), QStringLiteral("Année"));
    page->BoutonMesure->click();
    ASSERT_TRUE(page->MenuAutosurveillance->isVisible());
    EXPECT_EQ(page->MenuASAnneeN1->text(), QStringLiteral("Année %1").arg(n - 1));
    EXPECT_EQ(page->MenuASAnneeN->text(), QStringLiteral("Année %1").arg(n));
    EXPECT_EQ(page->MenuASAnneeAutre->text(), QStringLiteral("Autre"));
    page->MenuAutosurveillance->close();

    // Opening the grid marks the result tabs for reading, no recalculation.
    for (int r : {3, 4, 5, 6})
        card.state().RefreshOnglet[r] = false;
    page->MenuASAnneeN1->trigger();
    page->MenuASAnneeAutreMicro->trigger();
    EXPECT_EQ(opened, (QStringList{QStringLiteral("grid P1 %1 1").arg(n - 1), QStringLiteral("grid P1 0 11")}));
    for (int r : {3, 4, 5, 6})
        EXPECT_TRUE(card.state().RefreshOnglet[r]) << r;
    EXPECT_FALSE(card.state().DoCalc);
    EXPECT_TRUE(prompts.messages().isEmpty());
    card.reject();
}

TEST_F(EntryWindowTest, NoGridWithoutAPhysicalPointWithParameters)
{
    TFicheStation card(nullptr, QStringLiteral("P2"), PageMesure, CardEdition{true, false});
    auto* page = qobject_cast<TPageMesure*>(card.page(PageMesure));
    ASSERT_NE(page, nullptr);
    page->MenuAs(2024);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              (QStringList{QStringLiteral("Il n'y aucun point physique paramétré sur la station")}));
    // Without collection-system code, its buttons stay off even when provided.
    EXPECT_FALSE(page->BoutonMesureRes->isEnabled());
    card.reject();
}

TEST_F(EntryWindowTest, CollectionSystemButtonsFollowTheCodeAndTheLock)
{
    cardWindows().saisieVisiteASRes = [](QWidget*, const QString&, int) {};
    cardWindows().saisieBoueRes = [](QWidget*, const QString&, int) {};
    {
        TFicheStation card(nullptr, QStringLiteral("P1"), PageMesure, CardEdition{true, false});
        auto* page = qobject_cast<TPageMesure*>(card.page(PageMesure));
        EXPECT_TRUE(page->BoutonMesureRes->isEnabled());
        EXPECT_TRUE(page->BoutonBoueRes->isEnabled());
        page->collectionSystemChanged(false, true);
        EXPECT_FALSE(page->BoutonMesureRes->isEnabled());
        card.reject();
    }
    globals()._Admin = false;
    globals()._Admin2 = false;
    TFicheStation readOnly(nullptr, QStringLiteral("P1"), PageMesure, CardEdition{true, false});
    auto* page = qobject_cast<TPageMesure*>(readOnly.page(PageMesure));
    EXPECT_FALSE(page->BoutonMesure->isEnabled());
    EXPECT_FALSE(page->BoutonMesureRes->isEnabled());
    readOnly.reject();
}

TEST_F(EntryWindowTest, TheReuseTab)
{
    exec(QStringLiteral(
        "INSERT INTO L_TYPE_LOCPT (CODE, LIBELLE, CATEGORIE, FILE) VALUES ('A8', 'Réutilisation', 'P', 'E');"
        "INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE)"
        " VALUES (8, 'A8', 'P1', 'STEP', '3', 'A8');"
        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM, QUALIF)"
        " VALUES (1, '2023-05-01', '1', '1552', '23', 730000, '1', '1'), (8, '2023-05-01', '1', '1552', '23', 73000,"
        " '1', '1');"
        "INSERT INTO T_HIST_STEP (S_ID, ANNEE_VALIDITE) VALUES ('P1', 2023);"
        "INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT) VALUES"
        " ('P1', 'STEP', '3', 'AGRI', 2023, 1500.5), ('P1', 'STEP', '3', 'GOLF', 2023, 500.5)"));
    TFicheStation card(nullptr, QStringLiteral("P1"), 0, CardEdition{true, false});
    card.show();
    auto* page = qobject_cast<TPageReut*>(card.page(PageReut));
    ASSERT_NE(page, nullptr);
    card.AnneeStation->setCurrentIndex(card.AnneeStation->findText(QStringLiteral("2023")));
    card.selectPage(PageReut);
    const QChar nbsp(0x00A0);
    EXPECT_EQ(page->VolumeMoyenA4->text(), QStringLiteral("2") + nbsp + QStringLiteral("000,00"));
    EXPECT_EQ(page->VolumeMoyenA8->text(), QStringLiteral("200,00"));
    EXPECT_EQ(page->PourcentageReut->text(), QStringLiteral("10"));
    EXPECT_EQ(page->Volumes[0]->text(), QStringLiteral("1") + nbsp + QStringLiteral("500,50"));
    EXPECT_EQ(page->Pourcentages[0]->text(), QStringLiteral("75"));
    EXPECT_EQ(page->Pourcentages[2]->text(), QStringLiteral("25"));
    EXPECT_EQ(page->Pourcentages[1]->text(), QStringLiteral("0"));
    EXPECT_FALSE(card.state().RefreshOnglet[6]);
    // "Toutes": blank.
    card.AnneeStation->setCurrentIndex(0);
    EXPECT_TRUE(page->VolumeMoyenA4->text().isEmpty());
    EXPECT_TRUE(page->Pourcentages[5]->text().isEmpty());
    card.reject();
}

TEST_F(EntryWindowTest, TypingMovingAndClosingTheGrid)
{
    TFicheSaisieVisiteAS w(nullptr, QStringLiteral("P1"), 2024, QStringLiteral("1"), recording());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des mesures pour la station P1 - Louis Fargue (AS)"));
    // The designed width; the designed height at least, within the smallest
    // screen the program runs on.
    EXPECT_EQ(w.width(), 1008);
    EXPECT_GE(w.height(), 659);
    EXPECT_LE(w.height(), 1024 - 40);
    EXPECT_FALSE(w.Annee->isEnabled());
    EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(w.Classeur->count(), 12);
    EXPECT_EQ(w.Classeur->tabText(7), QStringLiteral("Août"));
    EXPECT_EQ(w.ListePointMesure->currentText(), QStringLiteral("A4|Sortie station"));
    EXPECT_EQ(w.BoutonExcel->text(), QStringLiteral("Collage calc"));
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // The paste help names the button as it is labelled.
    QString lastStep;
    whenModal([&lastStep](QDialog* d) {
        const QList<QLabel*> lines = d->findChildren<QLabel*>();
        lastStep = lines.isEmpty() ? QString() : lines.last()->text();
        d->reject();
    });
    w.BoutonAideExcel->click();
    EXPECT_EQ(lastStep, QStringLiteral("5- Cliquer sur le bouton \"Collage calc\""));

    // March of 2024 shows 31 days; the columns carry label and unit.
    w.Classeur->setCurrentIndex(2);
    ASSERT_EQ(w.session().month(), 3);
    EXPECT_EQ(w.gridModel().rowCount(), 31);
    // Every day of it in sight, the 31st whole above the scroll bar that
    // columns wider than the window bring.
    for (int c = 0; c < w.gridModel().columnCount(); ++c)
        w.Grille->setColumnWidth(c, 400);
    QTest::qWait(50);
    EXPECT_LE(w.Grille->visualRect(w.gridModel().index(30, 1)).bottom(), w.Grille->viewport()->height());
    EXPECT_EQ(w.gridModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("DBO5\nmg/L"));
    w.BoutonParametre->click();
    EXPECT_EQ(w.gridModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("1313\nmg/L"));
    EXPECT_EQ(w.BoutonParametre->text(), QStringLiteral("Affichage paramètres"));

    // Typing in a cell, then the arrows: down, and round the edges.
    w.Grille->setCurrentIndex(cell(w, 1, "1313"));
    TEnhancedEdit* e = editor(w);
    ASSERT_NE(e, nullptr);
    QTest::keyClicks(e, QStringLiteral("12.5"));
    QTest::keyClick(e, Qt::Key_Down);
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 2, "1313"));
    EXPECT_EQ(w.session().model().value(1, 1), 12.5);
    EXPECT_EQ(w.gridModel().data(cell(w, 1, "1313"), Qt::DisplayRole).toString(), QStringLiteral("12,500"));
    QTest::keyClick(editor(w), Qt::Key_Up);
    QTest::keyClick(editor(w), Qt::Key_Up);
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 31, "1313"));
    w.Grille->setCurrentIndex(cell(w, 31, "1552"));
    QTest::keyClick(editor(w), Qt::Key_Left);
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 31, "1553"));
    QTest::keyClick(editor(w), Qt::Key_Right);
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 31, "1552"));

    // A contradiction pointed out when the cell is left: the focus comes back.
    w.Grille->setCurrentIndex(cell(w, 1, "1314"));
    QTest::keyClicks(editor(w), QStringLiteral("10"));
    QTest::keyClick(editor(w), Qt::Key_Down);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Warning),
              (QStringList{QStringLiteral("La valeur en DCO doit être strictement supérieure à la valeur en DBO5.")}));
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 1, "1314"));
    QTest::keyClicks(editor(w), QStringLiteral("40"));

    // Another month: March is saved; closing saves April and recomputes
    // over the days saved.
    w.Classeur->setCurrentIndex(3);
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT DATE_MESURE::date::text, CODE_PARAM, VALEUR FROM T_MESURES_STEP ORDER BY 1, 2")),
              (QStringList{QStringLiteral("2024-03-01|1313|12.5"), QStringLiteral("2024-03-01|1314|40")}));
    w.Grille->setCurrentIndex(cell(w, 2, "1313"));
    QTest::keyClicks(editor(w), QStringLiteral("8"));
    QTest::keyClick(editor(w), Qt::Key_Down);
    QTest::keyClick(editor(w), Qt::Key_Escape); // nothing typed in the cell: closes the window
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(db::toDouble(
                  c().scalar(QStringLiteral("SELECT VALEUR FROM T_MESURES_STEP WHERE DATE_MESURE = '2024-04-02'"))),
              8.0);
    EXPECT_EQ(computed, (QStringList{QStringLiteral("points P1 1 2024-03-01 2024-04-02"),
                                     QStringLiteral("global P1 1 2024-03-01 2024-04-02")}));
}

// Escape in a cell being typed in cancels the typing: the cell shows its
// stored value again and nothing is saved. Escape in a cell not being typed
// in closes the grid, saving what was validated before.
TEST_F(EntryWindowTest, EscapeCancelsTheTypingThenClosesTheGrid)
{
    exec(QStringLiteral(
        "INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM, QUALIF)"
        " VALUES (1, '2024-03-15', '1', '1314', '23', 40, '1', '1'), (1, '2024-03-16', '1', '1313', '23', 10, '1', '1')"));
    const auto stored = [this] {
        return rows(QStringLiteral("SELECT DATE_MESURE::date::text, CODE_PARAM, VALEUR FROM T_MESURES_STEP"
                                   " WHERE CODE_PTM = 1 ORDER BY 1, 2"));
    };
    const QStringList before = stored();
    ASSERT_EQ(before, (QStringList{QStringLiteral("2024-03-15|1314|40"), QStringLiteral("2024-03-16|1313|10")}));

    {
        SCOPED_TRACE("typing over a stored value, then Escape twice");
        TFicheSaisieVisiteAS w(nullptr, QStringLiteral("P1"), 2024, QStringLiteral("1"), recording());
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Classeur->setCurrentIndex(2); // March
        w.Grille->setCurrentIndex(cell(w, 15, "1314"));
        TEnhancedEdit* e = editor(w);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->text(), QStringLiteral("40,000"));
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("99"));
        ASSERT_EQ(e->text(), QStringLiteral("99"));
        QTest::keyClick(e, Qt::Key_Escape);
        // The typing is gone, the window stays.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Grille->currentIndex(), cell(w, 15, "1314"));
        ASSERT_EQ(editor(w), e);
        EXPECT_EQ(e->text(), QStringLiteral("40,000"));
        EXPECT_EQ(w.session().model().value(15, w.session().model().columnOf(QStringLiteral("1314"))), 40.0);
        EXPECT_FALSE(w.session().modified());
        // Leaving the cell now changes nothing either.
        QTest::keyClick(e, Qt::Key_Down);
        EXPECT_EQ(w.gridModel().data(cell(w, 15, "1314"), Qt::DisplayRole).toString(), QStringLiteral("40,000"));
        EXPECT_FALSE(w.session().modified());
        // An empty cell typed in and cancelled stays empty.
        QTest::keyClicks(editor(w), QStringLiteral("7"));
        QTest::keyClick(editor(w), Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(editor(w)->text().isEmpty());
        // Nothing is being typed: Escape closes.
        QTest::keyClick(editor(w), Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(stored(), before);
        EXPECT_TRUE(computed.isEmpty());
    }
    {
        SCOPED_TRACE("a value validated, then typing cancelled, then Escape");
        TFicheSaisieVisiteAS w(nullptr, QStringLiteral("P1"), 2024, QStringLiteral("1"), recording());
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.Classeur->setCurrentIndex(2);
        w.Grille->setCurrentIndex(cell(w, 16, "1313"));
        editor(w)->selectAll();
        QTest::keyClicks(editor(w), QStringLiteral("30"));
        QTest::keyClick(editor(w), Qt::Key_Down); // validated
        QTest::keyClicks(editor(w), QStringLiteral("77"));
        QTest::keyClick(editor(w), Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Grille->currentIndex(), cell(w, 17, "1313"));
        QTest::keyClick(editor(w), Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(stored(), (QStringList{QStringLiteral("2024-03-15|1314|40"), QStringLiteral("2024-03-16|1313|30")}));
        EXPECT_EQ(computed, (QStringList{QStringLiteral("points P1 1 2024-03-16 2024-03-16"),
                                         QStringLiteral("global P1 1 2024-03-16 2024-03-16")}));
    }
}

TEST_F(EntryWindowTest, PastingAndTheMetadataDialog)
{
    TFicheSaisieVisiteAS w(nullptr, QStringLiteral("P1"), 2024, QStringLiteral("1"), recording());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Classeur->setCurrentIndex(3); // April
    w.Grille->setCurrentIndex(cell(w, 29, "1313"));
    QApplication::clipboard()->setText(QStringLiteral("1\t2\r\n3\t4\r\n5\t6\r\n"));
    prompts.reply(ui::Answer::Yes);
    QTest::keyClick(editor(w), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(prompts.questions(), (QStringList{QStringLiteral("Remplacer ou compléter les données sur la période ")}));
    const entry::MonthModel& m = w.session().model();
    EXPECT_EQ(m.value(29, 1), 1.0);
    EXPECT_EQ(m.value(30, 2), 4.0);
    EXPECT_EQ(w.gridModel().data(cell(w, 30, "1314"), Qt::DisplayRole).toString(), QStringLiteral("4,000"));

    // The paste menu offers the series of the point's columns.
    w.MenuCollageExcel->popup(QPoint(0, 0));
    EXPECT_TRUE(w.MenuExcelDebit->isEnabled());
    EXPECT_TRUE(w.MenuExcelPluvio->isEnabled());
    w.MenuCollageExcel->close();

    // Double-click: Cancel changes nothing, OK takes the record back.
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<TFicheDetailsSaisieAS*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Métadonnées de la mesure  : 1313 - DBO5"));
        EXPECT_FALSE(dialog->PanneauRSDE1->isVisible());
        EXPECT_EQ(dialog->RSANALYSE->text(), QStringLiteral("1,000"));
        dialog->BoutonAnnuler->click();
    });
    emit w.Grille->cellDoubleClicked(cell(w, 29, "1313"));
    EXPECT_EQ(m.record(29, 1).CODE_REM, QStringLiteral("1"));
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<TFicheDetailsSaisieAS*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->CODE_REM->setCurrentIndex(dialog->form().codeRem.indexOf(QStringLiteral("5")));
        dialog->COMANA->setPlainText(QStringLiteral("flacon cassé"));
        dialog->BoutonOk->click();
    });
    emit w.Grille->cellDoubleClicked(cell(w, 29, "1313"));
    EXPECT_EQ(m.record(29, 1).CODE_REM, QStringLiteral("5"));
    EXPECT_EQ(m.record(29, 1).COMANA, QStringLiteral("flacon cassé"));
    EXPECT_TRUE(m.isHighlighted(29, 1));
    EXPECT_EQ(w.gridModel().data(cell(w, 29, "1313"), Qt::BackgroundRole).value<QBrush>().color(),
              MonthTableModel::highlight());
    w.close();
    EXPECT_EQ(rows(QStringLiteral("SELECT DATE_MESURE::date::text, CODE_PARAM, VALEUR, CODE_REM, COMANA FROM"
                                  " T_MESURES_STEP ORDER BY 1, 2")),
              (QStringList{QStringLiteral("2024-04-29|1313|1|5|flacon cassé"), QStringLiteral("2024-04-29|1314|2|1|"),
                           QStringLiteral("2024-04-30|1313|3|1|"), QStringLiteral("2024-04-30|1314|4|1|")}));
    EXPECT_EQ(computed.value(0), QStringLiteral("points P1 1 2024-04-29 2024-04-30"));
}

// What a user types right after clicking the current cell goes into that
// cell, at once, whatever the grid did before: just opened, or filled again
// for another point. Nothing but the user moves the current cell.
TEST_F(EntryWindowTest, TypingAtOnceAfterAClickGoesIntoTheClickedCell)
{
    TFicheSaisieVisiteAS w(nullptr, QStringLiteral("P1"), 2024, QStringLiteral("1"), recording());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // Keys as the keyboard sends them: to the widget that has the focus when
    // each one arrives, with no pause between the click and the keys.
    const auto typeNow = [](const QString& text) {
        for (QChar ch : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClick(target, ch.toLatin1());
        }
    };
    const auto clickCell = [&w](const QModelIndex& index) {
        QTest::mouseClick(w.Grille->viewport(), Qt::LeftButton, {}, w.Grille->visualRect(index).center());
    };

    struct Case {
        const char* name;
        bool switchPoint; // another point chosen first
    };
    for (const Case& c : {Case{"just opened", false}, Case{"after a point switch", true}}) {
        SCOPED_TRACE(c.name);
        if (c.switchPoint) {
            // Picked in the list's popup, the grid filled again.
            QTest::mouseClick(w.ListePointMesure, Qt::LeftButton);
            QAbstractItemView* list = w.ListePointMesure->view();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
            // The list takes no release that follows its opening too soon.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(1, 0)).center());
            ASSERT_EQ(w.session().pointIndex(), 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !list->window()->isVisible(); }));
        }
        const QModelIndex first = w.gridModel().index(0, 0);
        ASSERT_EQ(w.Grille->currentIndex(), first); // the highlighted day 1
        // Day 2 holds a value whose text starts with the first digit typed.
        w.session().typeCell(2, 0, QStringLiteral("15"));
        w.session().typeCell(3, 0, QStringLiteral("2"));

        // The user's pause before the click: the grid's own work after the
        // opening or the new point has had its turn.
        QTest::qWait(100);
        clickCell(first);
        typeNow(QStringLiteral("12,5"));
        // Whatever was still pending after the click has its turn.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        EXPECT_EQ(w.Grille->currentIndex(), first);
        w.Grille->finishEdit();

        const entry::MonthModel& m = w.session().model();
        EXPECT_EQ(m.value(1, 0), 12.5);
        EXPECT_EQ(m.value(2, 0), 15.0);
        EXPECT_EQ(m.value(3, 0), 2.0);
        for (int day = 4; day <= m.days(); ++day)
            EXPECT_FALSE(m.value(day, 0).has_value()) << day;
    }

    // A double-click still opens the metadata of the cell, its first click
    // having opened the edit at once.
    const QModelIndex fifth = w.gridModel().index(4, 0);
    bool shown = false;
    whenModal([&shown](QDialog* d) {
        shown = qobject_cast<TFicheDetailsSaisieAS*>(d) != nullptr;
        d->reject();
    });
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {},
                       w.Grille->viewport()->mapTo(&w, w.Grille->visualRect(fifth).center()));
    EXPECT_TRUE(shown);
    EXPECT_EQ(w.Grille->currentIndex(), fifth);
    w.close();
}

// A volume as large as a big plant's is read whole: its column widens to
// the value, the other columns keep their width.
TEST_F(EntryWindowTest, AColumnWidensToItsWidestValue)
{
    TFicheSaisieVisiteAS w(nullptr, QStringLiteral("P1"), 2024, QStringLiteral("1"), recording());
    w.show();
    w.Classeur->setCurrentIndex(4); // May
    const QModelIndex volume = cell(w, 2, "1552");
    const int volumeColumn = volume.column();
    const int design = w.Grille->columnWidth(cell(w, 2, "1313").column());
    EXPECT_EQ(design, 63);
    w.gridModel().setData(volume, QStringLiteral("123456789,123"), Qt::EditRole);
    const QString shown = w.gridModel().data(volume, Qt::DisplayRole).toString();
    EXPECT_EQ(shown, QString::fromUtf8("123\u00A0456\u00A0789,123"));
    EXPECT_GT(w.Grille->columnWidth(volumeColumn), w.Grille->fontMetrics().horizontalAdvance(shown));
    EXPECT_EQ(w.Grille->columnWidth(cell(w, 2, "1313").column()), design);
    // Another month of the same point: the column is sized again from it,
    // its title still whole.
    const int wide = w.Grille->columnWidth(volumeColumn);
    w.Classeur->setCurrentIndex(0);
    EXPECT_LT(w.Grille->columnWidth(volumeColumn), wide);
    const QString title = w.gridModel().headerData(volumeColumn, Qt::Horizontal, Qt::DisplayRole).toString();
    for (const QString& line : title.split(QLatin1Char('\n')))
        EXPECT_GT(w.Grille->columnWidth(volumeColumn), w.Grille->horizontalHeader()->fontMetrics().horizontalAdvance(line))
            << line.toStdString();
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
