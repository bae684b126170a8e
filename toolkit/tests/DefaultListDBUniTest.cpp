/*
 * Drives a list window built on TFormDefaultListDBUni against a test table of four organisations,
 * through keyboard shortcuts, grid clicks, the context menu and the dialogs these open.
 * ListeIntervenants records each card request instead of opening a card, and its save callback
 * lets a test make that card fail. The fixture recreates the table before each test, points TMPDIR
 * at a temporary folder and installs scripted prompts and a recording document launcher, so
 * confirmations, error messages, printing and previews can be inspected by the tests. The window
 * caption and the CODE of the query's current row are the main things checked.
 */
#include "toolkit/testsupport/RecordingDocumentLauncher.h"
#include "toolkit/ui/DefaultListDBUni.h"

#include "WidgetTestSupport.h"
#include "platform/db/Query.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/FiltrerUni.h"
#include "toolkit/ui/Rechercher.h"
#include "toolkit/ui/TrierUni.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace quendal;
using quendal::testing::whenModal;
using quendal::testsupport::DatabaseTest;

namespace {

// A list window of the program: organisations, each opened in a card.
class ListeIntervenants : public TFormDefaultListDBUni {
public:
    // The same SQL goes to the query and, as its default query, to DBTools; the index CODE gives
    // the key passed to InsertEdit, and NOM is the field the search dialog must preselect.
    ListeIntervenants(db::Connection& c, const QString& sql) : TFormDefaultListDBUni(nullptr, c)
    {
        setWindowTitle(QStringLiteral("Liste des intervenants"));
        LaRequete->setSql(sql);
        DBTools->SetDefaultQuery(sql);
        DBTools->SetLocalTableName(QStringLiteral("L_ORGS"));
        DBTools->SetLocalIndex(QStringLiteral("CODE"));
        DBTools->SetRechercherDefaut(QStringLiteral("NOM"));
    }
    // Stands in for opening a card: records the key with its mode, e.g. "LAB1 (edit)" for an
    // existing row or " (insert)" with an empty key for a new one, then runs save if a test set
    // it, so a save that fails or throws exercises the form's error handling.
    void InsertEdit(const QString& keyValues, TDataSetState state) override
    {
        cards << (keyValues + (state == dsEdit ? QStringLiteral(" (edit)") : QStringLiteral(" (insert)")));
        if (save)
            save(keyValues);
    }
    // One entry per card request, in call order.
    QStringList cards;
    // What the card does when it is validated.
    std::function<void(const QString& keyValues)> save;
};

// Ordered by CODE so row indexes are fixed: 0 AGENCE, 1 LAB1, 2 MAIRIE, 3 SATESE.
const QString kOrgs = QStringLiteral("SELECT CODE, NOM FROM L_ORGS ORDER BY CODE");

} // namespace

class DefaultListTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Dropped and recreated so each test starts from the same four rows, whatever an earlier
        // test deleted or altered.
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS l_orgs"));
        conn().exec(QStringLiteral("CREATE TABLE l_orgs (code varchar(10) PRIMARY KEY, nom varchar(50))"));
        conn().exec(QStringLiteral("INSERT INTO l_orgs VALUES ('AGENCE', 'Agence'), ('LAB1', 'Laboratoire'), "
                                   "('MAIRIE', 'Mairie'), ('SATESE', 'Satese')"));
        // The previous TMPDIR is kept so TearDown can restore it.
        previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("TMPDIR", previousTemp);
        DatabaseTest::TearDown();
    }

    // QTest key clicks go to the focused widget, so each test waits here until the window is
    // active.
    void show(QWidget& w)
    {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // CODE of the query's current row, the key the list is positioned on.
    static QString current(const TFormDefaultListDBUni& w) { return (*w.LaRequete)["CODE"].toString(); }
    // Double-click on a data row of the grid.
    static void doubleClickRow(TFormDefaultListDBUni& w, int row)
    {
        // A single click on the centre of the row's first cell makes it current, then the
        // double-click on the same point follows.
        const QRect r = w.LaGrille->visualRect(w.LaGrille->model()->index(row, 0));
        QTest::mouseClick(w.LaGrille->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(w.LaGrille->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Members are built in declaration order, so the prompts exist before the scope that takes
    // them, and the launcher before its scope.
    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
    QByteArray previousTemp;
    QTemporaryDir temp;
    RecordingDocumentLauncher launcher;
    DocumentLauncherScope launcherScope{launcher};
};

TEST_F(DefaultListTest, OpensItsListAndCountsTheRecordsInTheCaption)
{
    ListeIntervenants w(conn(), kOrgs);
    // The query opens only when the window is shown, not in the constructor.
    EXPECT_FALSE(w.LaRequete->isOpen());
    show(w);
    EXPECT_TRUE(w.LaRequete->isOpen());
    // The caption is the title followed by the row count of the open query.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des intervenants - 4 enregistrements"));
    // Flattens the context menu to "text=shortcut" entries, "-" for separators, so order,
    // mnemonics and shortcuts are checked together.
    const QStringList captions = [&] {
        QStringList out;
        for (QAction* a : w.MenuContextuel->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('=') + a->shortcut().toString());
        return out;
    }();
    EXPECT_EQ(captions, (QStringList{"&Modifier=Ctrl+M", "&Ajouter=Ctrl+A", "&Supprimer=Ctrl+S", "&Imprimer=Ctrl+I",
                                     QString::fromUtf8("A&perçu à l'écran=Ctrl+P"), "-", "&Rechercher=Ctrl+R",
                                     "&Trier=Ctrl+T", "&Filtrer=Ctrl+F", "S&upprimer filtres && tris=Ctrl+U"}));
    EXPECT_EQ(w.MenuContextuel->defaultAction(), w.MenuModifier);
}

TEST_F(DefaultListTest, DoubleClickEnterAndAddOpenTheCards)
{
    ListeIntervenants w(conn(), kOrgs);
    show(w);
    // Row 1 is LAB1.
    doubleClickRow(w, 1);
    EXPECT_EQ(w.cards, QStringList{"LAB1 (edit)"});
    w.LaRequete->moveTo(2);
    // Return and Ctrl+M on row 2 both edit MAIRIE, and Ctrl+A asks for an insert with an empty
    // key, giving four cards in that order.
    QTest::keyClick(w.LaGrille, Qt::Key_Return);
    QTest::keyClick(w.LaGrille, Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(w.LaGrille, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.cards, (QStringList{"LAB1 (edit)", "MAIRIE (edit)", "MAIRIE (edit)", " (insert)"}));
}

TEST_F(DefaultListTest, ACardThatCannotSaveShowsWhyAndTheListStaysOnItsRow)
{
    // With the NOT NULL constraint, the save's UPDATE setting nom to NULL fails on the server.
    conn().exec("ALTER TABLE l_orgs ALTER COLUMN nom SET NOT NULL");
    ListeIntervenants w(conn(), kOrgs);
    show(w);
    // Moves the list to row 0 before failing, so the test checks that the list is put back on the
    // row it was on.
    w.save = [&](const QString& key) {
        w.LaRequete->moveTo(0); // the card moved the list before it failed
        conn().exec("UPDATE l_orgs SET nom = NULL WHERE code = :CODE", {{"CODE", key}});
    };
    w.LaRequete->moveTo(2);
    QTest::keyClick(w.LaGrille, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(w.cards, QStringList{"MAIRIE (edit)"});
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Erreur : "))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("nom"))) << errors[0].toStdString(); // the server's message
    // Back on MAIRIE despite the move to row 0 inside the failed card.
    EXPECT_EQ(current(w), QStringLiteral("MAIRIE"));
    EXPECT_TRUE(w.isVisible());

    // A new row's card that fails the same way: the message, and the list as it was.
    w.save = [](const QString&) { throw std::runtime_error("Le code existe déjà."); };
    // A std::runtime_error thrown by the card is shown as "Erreur : " followed by its text, as the
    // second error message.
    QTest::keyClick(w.LaGrille, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error).value(1), QStringLiteral("Erreur : Le code existe déjà."));
    // Still four rows: the failed insert added none.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des intervenants - 4 enregistrements"));
    EXPECT_EQ(current(w), QStringLiteral("MAIRIE"));

    // The window goes on working.
    w.save = nullptr;
    w.LaRequete->moveTo(1);
    QTest::keyClick(w.LaGrille, Qt::Key_Return);
    EXPECT_EQ(w.cards.last(), QStringLiteral("LAB1 (edit)"));
    // Only the two earlier errors: the card that saved nothing raised no message.
    EXPECT_EQ(prompts.messages(ui::MessageKind::Error).size(), 2);
}

TEST_F(DefaultListTest, DeletionIsConfirmedFirst)
{
    ListeIntervenants w(conn(), kOrgs);
    show(w);
    w.LaRequete->moveTo(1);
    // The scripted prompt answers no to the next confirmation, so the first Ctrl+S keeps all four
    // rows.
    prompts.replyConfirm(false);
    QTest::keyClick(w.LaGrille, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts.questions(), QStringList{"Voulez vous supprimer cet enregistrement ?"});
    EXPECT_EQ(w.LaRequete->rowCount(), 4);

    prompts.replyConfirm(true);
    QTest::keyClick(w.LaGrille, Qt::Key_S, Qt::ControlModifier);
    // Deleting LAB1 on row 1 leaves three rows and puts the list on the next one, MAIRIE.
    EXPECT_EQ(w.LaRequete->rowCount(), 3);
    EXPECT_EQ(current(w), QStringLiteral("MAIRIE"));
    // The count replaces the former one.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des intervenants - 3 enregistrements"));
}

TEST_F(DefaultListTest, FilterSortSearchAndResetFromTheKeyboard)
{
    ListeIntervenants w(conn(), kOrgs);
    show(w);

    // Set up before Ctrl+F opens the filter dialog; the handler fills the first condition, NOM
    // beginning with "la", and clicks Ok.
    whenModal([](QDialog* d) {
        auto* f = qobject_cast<TFicheFiltrerUni*>(d);
        ASSERT_NE(f, nullptr);
        f->FieldsList[0]->setCurrentIndex(f->FieldsList[0]->findText("NOM"));
        f->OperatorsList[0]->setCurrentIndex(f->OperatorsList[0]->findText("Commence par"));
        f->CenterValues[0]->setText("la");
        QTest::mouseClick(f->OkButton, Qt::LeftButton);
    });
    QTest::keyClick(w.LaGrille, Qt::Key_F, Qt::ControlModifier);
    // Only LAB1, "Laboratoire", begins with "la", so one row and the singular "enregistrement".
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des intervenants - 1 enregistrement"));
    show(w); // the window manager gives the focus back after a dialog

    // Ctrl+U drops the filter, bringing back the four rows.
    QTest::keyClick(w.LaGrille, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des intervenants - 4 enregistrements"));

    whenModal([](QDialog* d) {
        auto* s = qobject_cast<TFicheRechercher*>(d);
        ASSERT_NE(s, nullptr);
        // The search dialog preselects NOM, the field given to SetRechercherDefaut in the
        // constructor.
        EXPECT_EQ(s->FieldsBox->currentText(), QStringLiteral("NOM"));
        s->SearchValue->setText("sat");
        QTest::mouseClick(s->BoutonOk, Qt::LeftButton);
    });
    QTest::keyClick(w.LaGrille, Qt::Key_R, Qt::ControlModifier);
    // "sat" finds Satese, so the list moves to SATESE.
    EXPECT_EQ(current(w), QStringLiteral("SATESE"));
    show(w);

    whenModal([](QDialog* d) {
        auto* t = qobject_cast<TFicheTrierUni*>(d);
        ASSERT_NE(t, nullptr);
        t->FieldsList->setCurrentRow(0); // NOM (CODE is the sort already)
        QTest::mouseClick(t->AddButton, Qt::LeftButton);
        t->SortList->setCurrentRow(0);
        // After Add the sort list holds CODE then NOM; inverting row 0 turns CODE descending,
        // which gives the expected ORDER BY CODE DESC,NOM.
        t->invertSelected();
        QTest::mouseClick(t->OkButton, Qt::LeftButton);
    });
    QTest::keyClick(w.LaGrille, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(w.LaRequete->sql().endsWith(QLatin1String("ORDER BY CODE DESC,NOM"))) << w.LaRequete->sql().toStdString();

    // A click on a title sorts on its column.
    w.DBTools->SetDefaut();
    w.LaGrilleTitleClick(w.LaGrille->columnOfField("NOM"));
    // The title click puts sort mark 1 on NOM's column.
    EXPECT_EQ(w.LaGrille->Sorted(w.LaGrille->columnOfField("NOM")), 1);
    // Type-ahead on the sorted column.
    QTest::keyClicks(w.LaGrille, "m");
    // Typing "m" moves to the first NOM beginning with m, Mairie.
    EXPECT_EQ(current(w), QStringLiteral("MAIRIE"));
}

TEST_F(DefaultListTest, PrintAndPreviewExportTheList)
{
    ListeIntervenants w(conn(), kOrgs);
    show(w);
    QTest::keyClick(w.LaGrille, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(launcher.printed.size(), 1);
    show(w);
    QTest::keyClick(w.LaGrille, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(launcher.opened.size(), 1);
    // The window is enabled again once the preview has been handed over.
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(DefaultListTest, AnEmptyListOffersOnlyAddAndReset)
{
    // Emptied before the window opens, so the query opens with no rows.
    conn().exec("DELETE FROM l_orgs");
    ListeIntervenants w(conn(), kOrgs);
    show(w);
    // With zero rows the caption says "Aucun enregistrement" instead of a count.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des intervenants - Aucun enregistrement"));
    // Opening the popup sets which actions are enabled for the empty list.
    w.MenuContextuelPopup();
    for (QAction* a : {w.MenuModifier, w.MenuSupprimer, w.MenuImprimer, w.MenuApercuEcran, w.MenuRechercher,
                       w.MenuTrier, w.MenuFiltrer})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(w.MenuAjouter->isEnabled());
    EXPECT_TRUE(w.MenuDefaut->isEnabled());
    // Double-click and Ctrl+S on the empty list do nothing: no card and no prompt of any kind.
    w.LaGrilleDblClick();
    QTest::keyClick(w.LaGrille, Qt::Key_S, Qt::ControlModifier); // no confirmation asked
    EXPECT_TRUE(w.cards.isEmpty());
    EXPECT_TRUE(prompts.events().isEmpty());
}

TEST_F(DefaultListTest, AKeyOfTwoFieldsIsPassedJoinedBySemicolons)
{
    conn().exec("CREATE TABLE l_years (annee integer, code varchar(10), nom varchar(20))");
    conn().exec("INSERT INTO l_years VALUES (12, 'AB', 'x'), (13, 'C D', 'y,z')");
    ListeIntervenants w(conn(), "SELECT ANNEE, CODE, NOM FROM L_YEARS ORDER BY ANNEE");
    // A two-field key: the values of ANNEE and CODE reach InsertEdit joined by ";" in index order,
    // e.g. "12;AB" and "13;C D" with its space kept.
    w.DBTools->SetLocalIndex("ANNEE;CODE");
    show(w);
    w.LaGrilleDblClick();
    w.LaRequete->moveTo(1);
    w.LaGrilleDblClick();
    // With a single-field key the value passes as it is, comma included ("y,z").
    w.DBTools->SetLocalIndex("NOM");
    w.LaGrilleDblClick();
    EXPECT_EQ(w.cards, (QStringList{"12;AB (edit)", "13;C D (edit)", "y,z (edit)"}));
    // SetUp drops only l_orgs, so this test drops its own table.
    conn().exec("DROP TABLE l_years");
}

TEST_F(DefaultListTest, AListHeldInMemoryCannotBeSorted)
{
    db::MemoryDataset table({db::makeField("CODE", db::FieldType::Text)});
    table.appendRow({QStringLiteral("B")});
    table.appendRow({QStringLiteral("A")});
    // Empty SQL: the rows come from the memory table given to UseTable.
    ListeIntervenants w(conn(), QString());
    w.UseTable(&table);
    show(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Liste des intervenants - 2 enregistrements"));
    // Trier is not shown for a table held in memory.
    EXPECT_FALSE(w.MenuTrier->isVisible());
    w.LaGrilleTitleClick(0);
    // The title click neither marks the column nor reorders the table: row 0 is still B.
    EXPECT_EQ(w.LaGrille->Sorted(0), 0);
    EXPECT_EQ(table.record(0)["CODE"].toString(), QStringLiteral("B"));
    w.UseTable(nullptr);
}

TEST_F(DefaultListTest, EscapeClosesWithCancel)
{
    ListeIntervenants w(conn(), kOrgs);
    show(w);
    QTest::keyClick(w.LaGrille, Qt::Key_Escape);
    // Escape closes the window as a rejected dialog and hides it.
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
}
