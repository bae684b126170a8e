// The collection system's monthly grid offscreen: opened from the card's
// entry tab, its arrows, its paste menu, its metadata dialog, its closing.

#include "entry/tests/NetworkEntryDbTest.h"
#include "entry/tests/GridTestSupport.h"

#include "entry/ui/DetailsSaisieASRes.h"
#include "entry/ui/MonthGrid.h"
#include "entry/ui/SaisieVisiteASRes.h"
#include "plant/ui/CardRegistry.h"
#include "plant/ui/PageMesure.h"
#include "plant/ui/Station.h"

#include "platform/db/Value.h"
#include "shell/core/Globals.h"
#include "toolkit/tests/WidgetTestSupport.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace quendal;
using quendal::entrytest::cell;
using quendal::entrytest::editor;
using namespace quendal::plant;
using quendal::entrytest::NetworkEntryDbTest;
using quendal::testing::whenModal;

namespace {

// Expected texts carry accented letters such as "é" and "É", so the literals are read as UTF-8
// rather than Latin-1.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Fixture over the network entry database: it registers a measurement page factory and swaps the
// global card computations for empty ones. It restores them in TearDown, so no test sees another's
// windows or computations.
class NetworkWindowTest : public NetworkEntryDbTest {
protected:
    void SetUp() override
    {
        NetworkEntryDbTest::SetUp();
        // Both flags are set before any card or grid is built in a test.
        globals()._Admin = true;
        globals()._Admin2 = true;
        // The registry is emptied first, so a grid opener installed by an earlier test cannot leak
        // in; then only the PageMesure page is registered, which is why card.page(PageMesure)
        // yields a TPageMesure.
        cardWindows() = CardWindowRegistry{};
        cardWindows().pages[PageMesure] = [](TFicheStation& card) -> CardPage* { return new TPageMesure(card); };
        // cardComputations() is global state shared by all tests, so it is saved here and put back
        // in TearDown.
        savedComputations = cardComputations();
        cardComputations() = CardComputations{{}, {}, {}};
    }
    void TearDown() override
    {
        cardComputations() = savedComputations;
        cardWindows() = CardWindowRegistry{};
        NetworkEntryDbTest::TearDown();
    }
    // Builds the computations given to each grid: the first callable records every recomputation
    // request as "points step finalite from to" with ISO dates, and the second is left empty. For
    // example, P1 and finalite 1 over 12 March 2024 give "points P1 1 2024-03-12 2024-03-12".
    entry::EntryComputations recording()
    {
        return {[this](const QString& step, const QString& finalite, const QDateTime& from, const QDateTime& to) {
                    computed.append(QStringLiteral("points %1 %2 %3 %4")
                                        .arg(step, finalite, from.date().toString(Qt::ISODate),
                                             to.date().toString(Qt::ISODate)));
                },
                {}};
    }

    // Filled only by recording(); an empty list after closing means the grid asked for no
    // recomputation.
    QStringList computed;
    CardComputations savedComputations;
};

} // namespace

// "Saisie des Mesures" of the group "Système de collecte", menu "Autre":
// the grid of the plant's collection system, its year free; typing a value
// and closing saves it and recomputes the system.
TEST_F(NetworkWindowTest, OpenedFromTheCardsEntryTab)
{
    QStringList seen;
    // The card's opener is replaced so that the grid is built with the recording computations and
    // run modally. The handler registered with whenModal acts on it once it is shown, then closes
    // it, which lets exec return.
    cardWindows().saisieVisiteASRes = [this, &seen](QWidget* owner, const QString& step, int annee) {
        TFicheSaisieVisiteASRes grid(owner, step, annee, recording());
        whenModal([&seen](QDialog* d) {
            auto* w = qobject_cast<TFicheSaisieVisiteASRes*>(d);
            ASSERT_NE(w, nullptr);
            // Four strings are collected: the title, the selected year, whether the year can be
            // changed, and the selected point.
            seen << w->windowTitle() << w->Annee->currentText() << (w->Annee->isEnabled() ? s("libre") : s("fixe"))
                 << w->ListePointMesure->currentText();
            // Day 5, column 1313: typing 25 and then Down validates the value before the close, so
            // the close has something to save.
            w->Grille->setCurrentIndex(cell(*w, 5, "1313"));
            QTest::keyClicks(editor(*w), s("25"));
            QTest::keyClick(editor(*w), Qt::Key_Down);
            w->close();
        });
        grid.exec();
    };
    TFicheStation card(nullptr, s("P1"), 0, CardEdition{true, false});
    card.show();
    card.activateWindow();
    // The F7 key only reaches the card once it is the active window; without this wait the page
    // switch could be missed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    // F7 switches the card to its measurement page, which the cast just below checks.
    QTest::keyClick(&card, Qt::Key_F7);
    auto* page = qobject_cast<TPageMesure*>(card.page(PageMesure));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->BoutonMesureRes->text(), s("Saisie des Mesures"));
    ASSERT_TRUE(page->BoutonMesureRes->isEnabled());
    // The click pops up the year menu; its first entry carries the current year.
    page->BoutonMesureRes->click();
    ASSERT_TRUE(page->MenuAutosurveillanceRes->isVisible());
    const int n = QDate::currentDate().year();
    EXPECT_EQ(page->MenuASResAnneeN->text(), s("Année %1").arg(n));
    EXPECT_EQ(page->MenuASResAnneeAutre->text(), s("Autre"));
    // The menu is closed before the "Autre" action is triggered directly, so the grid opens with
    // no popup left showing.
    page->MenuAutosurveillanceRes->close();
    page->MenuASResAnneeAutre->trigger();

    EXPECT_EQ(seen, (QStringList{s("Saisie des mesures pour le système de collecte S1 - Réseau de Fargue"),
                                 QString::number(n), s("libre"), s("N1|Poste Fargue")}));
    // The grid was opened on the current month, so the recomputation range is day 5 of it for both
    // ends.
    const QDate fifth(n, QDate::currentDate().month(), 5);
    // Exactly one row is stored: point 11, parameter 1313, value 25, with PAR_CALCUL at N.
    EXPECT_EQ(rows(s("SELECT CODE_PTM, CODE_PARAM, VALEUR, PAR_CALCUL FROM T_MESURES_STEP")),
              QStringList{s("11|1313|25|N")});
    EXPECT_EQ(computed, QStringList{s("points P1 1 %1 %1").arg(fifth.toString(Qt::ISODate))});
    card.reject();
}

// A plant whose collection system has no physical point with parameters
// opens no grid.
TEST_F(NetworkWindowTest, NoGridWithoutAParametrisedPointOfTheSystem)
{
    bool opened = false;
    cardWindows().saisieVisiteASRes = [&opened](QWidget*, const QString&, int) { opened = true; };
    // Removing the parameter links of points 11, 12 and 13 leaves the plant's system with no
    // parametrised point.
    exec(s("DELETE FROM J_PMO_PARAM WHERE CODE_PTM IN (11, 12, 13)"));
    TFicheStation card(nullptr, s("P1"), PageMesure, CardEdition{true, false});
    auto* page = qobject_cast<TPageMesure*>(card.page(PageMesure));
    ASSERT_NE(page, nullptr);
    // The year entry is called directly with 2024, without going through the menu.
    page->MenuAsRes(2024);
    EXPECT_FALSE(opened);
    // The information text is read from the recorded prompts, so no message box blocks the test.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Information),
              QStringList{s("Il n'y aucun point physique paramétré sur le système de collecte")});
    card.reject();
}

// The year is passed in, so it is fixed. 2024 is a leap year, so February has 29 rows. Up from day
// 1 wraps to day 29 and Down wraps back; Right from column 1551 moves to 1552.
TEST_F(NetworkWindowTest, ArrowsAndThePasteMenu)
{
    TFicheSaisieVisiteASRes w(nullptr, s("P1"), 2024, recording());
    EXPECT_EQ(w.width(), 1008);
    EXPECT_GE(w.height(), 659); // taller when the 31 days need it
    EXPECT_FALSE(w.Annee->isEnabled());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The tab index is the month minus one: 1 selects February here and 2 selects March below.
    w.Classeur->setCurrentIndex(1); // February of a leap year
    ASSERT_EQ(w.session().month(), 2);
    EXPECT_EQ(w.gridModel().rowCount(), 29);
    // A column header shows the parameter name and its unit on two lines.
    EXPECT_EQ(w.gridModel().headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), s("DBO5\nmg/L"));

    w.Grille->setCurrentIndex(cell(w, 1, "1313"));
    QTest::keyClick(editor(w), Qt::Key_Up);
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 29, "1313"));
    QTest::keyClick(editor(w), Qt::Key_Down);
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 1, "1313"));
    w.Grille->setCurrentIndex(cell(w, 1, "1551")); // the last column
    QTest::keyClick(editor(w), Qt::Key_Right);
    EXPECT_EQ(w.Grille->currentIndex(), cell(w, 1, "1552"));

    // The year is fixed: no year series.
    w.MenuCollageExcel->popup(QPoint(0, 0));
    // Only the monthly paste is offered; both series pastes stay disabled because the year cannot
    // change.
    EXPECT_TRUE(w.MenuExcelMensuel->isEnabled());
    EXPECT_FALSE(w.MenuExcelDebit->isEnabled());
    EXPECT_FALSE(w.MenuExcelPluvio->isEnabled());
    w.MenuCollageExcel->close();
    w.close();
    // Nothing was typed, so closing requests no recomputation.
    EXPECT_TRUE(computed.isEmpty());
}

// A double-click opens the collection system's metadata dialog; a value of
// 1234.5 with the remark "10" comes back as 1 234,500 on yellow.
TEST_F(NetworkWindowTest, TheMetadataDialog)
{
    TFicheSaisieVisiteASRes w(nullptr, s("P1"), 2024, recording());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Classeur->setCurrentIndex(2); // March
    // Day 12 of March in column 1313 (DBO5).
    const QModelIndex dbo = cell(w, 12, "1313");
    w.Grille->setCurrentIndex(dbo);
    // The handler must be registered before the double-click is emitted, since the dialog runs
    // modally inside that emit.
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<TFicheDetailsSaisieASRes*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), s("Métadonnées de la mesure  : 1313 - DBO5"));
        EXPECT_EQ(dialog->size(), QSize(784, 411));
        EXPECT_FALSE(dialog->PanneauRSDE1->isVisible());
        EXPECT_FALSE(dialog->PanneauRSDE3->isVisible());
        EXPECT_TRUE(dialog->USEDHANALYSE->isVisible());
        EXPECT_FALSE(dialog->USEDHANALYSE->isChecked());
        EXPECT_EQ(dialog->LABORATOIRE->currentIndex(), -1); // in situ
        EXPECT_EQ(dialog->PRODUCTEUR->currentText(), s("Exploitant"));
        // Focus is entered and left around the typing so that the field's own handling of input
        // runs; the value is typed with a comma decimal.
        quendal::testing::enter(dialog->RSANALYSE);
        QTest::keyClicks(dialog->RSANALYSE, s("1234,5"));
        quendal::testing::leave(dialog->RSANALYSE);
        // The remark index is looked up in the form's list of codes, so the test does not depend
        // on the order of the combo.
        dialog->CODE_REM->setCurrentIndex(dialog->form().codeRem.indexOf(s("10")));
        dialog->COMANA->setPlainText(s("sous la limite"));
        dialog->BoutonOk->click();
    });
    emit w.Grille->cellDoubleClicked(dbo);
    const entry::MonthModel& m = w.session().model();
    const int col = m.columnOf(s("1313"));
    EXPECT_EQ(m.value(12, col), 1234.5);
    EXPECT_EQ(m.record(12, col).CODE_REM, s("10"));
    EXPECT_EQ(m.record(12, col).COMANA, s("sous la limite"));
    // 1234.5 comes back with a no-break space between thousands and three decimals: "1 234,500".
    EXPECT_EQ(w.gridModel().data(dbo, Qt::DisplayRole).toString(), s("1") + QChar(0x00A0) + s("234,500"));
    EXPECT_EQ(w.gridModel().data(dbo, Qt::BackgroundRole).value<QBrush>().color(), MonthTableModel::highlight());
    EXPECT_TRUE(w.session().modified());

    // Cancel changes nothing.
    whenModal([](QDialog* d) {
        auto* dialog = qobject_cast<TFicheDetailsSaisieASRes*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->RSANALYSE->text(), s("1") + QChar(0x00A0) + s("234,500"));
        dialog->CODE_REM->setCurrentIndex(dialog->form().codeRem.indexOf(s("1")));
        dialog->BoutonAnnuler->click();
    });
    emit w.Grille->cellDoubleClicked(dbo);
    EXPECT_EQ(m.record(12, col).CODE_REM, s("10"));

    w.close();
    // The row reaches the table only when the grid closes, with the value, remark and comment from
    // the dialog.
    EXPECT_EQ(rows(s("SELECT DATE_MESURE::date::text, VALEUR, CODE_REM, COMANA FROM T_MESURES_STEP")),
              QStringList{s("2024-03-12|1234.5|10|sous la limite")});
    EXPECT_EQ(computed, QStringList{s("points P1 1 2024-03-12 2024-03-12")});
}

// Escape in a cell being typed in restores the cell and saves nothing;
// Escape in a cell not being typed in closes the grid, saving what was
// validated before.
TEST_F(NetworkWindowTest, EscapeCancelsTheTypingThenClosesTheGrid)
{
    // A stored value of 40 on 15 March for point 11, so that the grid loads a filled cell.
    exec(s("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM, F_ANALYSEE, VALEUR, CODE_REM,"
           " QUALIF) VALUES (11, '2024-03-15', '1', '1313', '23', 40, '1', '1')"));
    // Ordered by point and date, then by parameter, so the comparison does not depend on the
    // table's order.
    const auto stored = [this] {
        return rows(s("SELECT CODE_PTM || ' ' || DATE_MESURE::date::text, CODE_PARAM, VALEUR FROM T_MESURES_STEP"
                      " ORDER BY 1, 2"));
    };
    TFicheSaisieVisiteASRes w(nullptr, s("P1"), 2024, recording());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.Classeur->setCurrentIndex(2); // March

    // 99 typed over the stored 40, then Escape: 40 again, nothing changed.
    w.Grille->setCurrentIndex(cell(w, 15, "1313"));
    // Later steps dereference the inline editor, so a missing editor stops the test here.
    TEnhancedEdit* e = editor(w);
    ASSERT_NE(e, nullptr);
    // Everything is selected so that 99 replaces 40 rather than being appended to it.
    e->selectAll();
    QTest::keyClicks(e, s("99"));
    QTest::keyClick(e, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // The restored text is the stored 40 in the grid's three-decimal format.
    EXPECT_EQ(e->text(), s("40,000"));
    EXPECT_EQ(w.session().model().value(15, w.session().model().columnOf(s("1313"))), 40.0);
    EXPECT_FALSE(w.session().modified());

    // A value validated on the next day, then a typing cancelled.
    QTest::keyClick(e, Qt::Key_Down);
    // Day 16 gets 25, which Down validates; the 8 typed on day 17 is then cancelled by Escape,
    // which leaves the cell empty.
    QTest::keyClicks(editor(w), s("25"));
    QTest::keyClick(editor(w), Qt::Key_Down);
    QTest::keyClicks(editor(w), s("8"));
    QTest::keyClick(editor(w), Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(editor(w)->text().isEmpty());

    // Nothing being typed: Escape closes, saving the validated value only.
    QTest::keyClick(editor(w), Qt::Key_Escape);
    // With no typing in progress, the second Escape closes the grid.
    EXPECT_FALSE(w.isVisible());
    // The stored 40 is kept and day 16 is added; nothing is saved for day 17.
    EXPECT_EQ(stored(), (QStringList{s("11 2024-03-15|1313|40"), s("11 2024-03-16|1313|25")}));
    // Only day 16 changed, so the recomputation covers that day alone.
    EXPECT_EQ(computed, QStringList{s("points P1 1 2024-03-16 2024-03-16")});
}

int main(int argc, char** argv)
{
    // The application object must exist before any widget in the tests is created.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
