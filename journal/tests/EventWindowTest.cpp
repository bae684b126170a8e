// The event and comment journals offscreen: the plant's event journal
// through an addition, Valider, a refused duplicate that keeps the entry and
// a copy over a period through its dialog, with the keys it adds to the
// frame (Insert only on an empty list, keypad minus ignored during an entry,
// "|" never typed) and its recomputation on closing; the point list's double
// click; the comments' list positioned on the newer of two identical ones.

#include "journal/tests/EventDbTest.h"

#include "journal/ui/DateEv.h"
#include "journal/ui/ListePointRes.h"
#include "journal/ui/SaisieCommentaire.h"
#include "journal/ui/SaisieEvenement.h"

#include "platform/db/Query.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace quendal;
using namespace quendal::journal;
using quendal::journaltest::EventDbTest;

namespace {

// Fixture for the journal windows; its helpers are static so that lambdas and other test bodies
// can call them without capturing the fixture.
class EventWindowTest : public EventDbTest {
protected:
    // True only when all three hold: the entry group is enabled, Valider is showing and Ajouter is
    // hidden. A window that only half switches modes fails the check.
    static bool inEntry(TJournalFrame& w)
    {
        return w.GroupeSaisie->isEnabled() && w.BoutonValider->isVisible() && !w.BoutonAjouter->isVisible();
    }
    // Because this is a void helper, a failed ASSERT_TRUE inside it returns from the helper only.
    // The calling test goes on, with the fatal failure recorded.
    static void showAndWait(QWidget& w)
    {
        w.show();
        w.activateWindow();
        // Keys and clicks sent before the window is active could be lost, so the helper waits for
        // activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Runs `act` on the modal dialog of type T once it is shown (looked for
    // during the next second).
    template <typename T>
    static void whenShown(std::function<void(T&)> act, bool* seen)
    {
        *seen = false;
        // Created without a parent, so the lambda must free it itself through deleteLater once it
        // stops.
        auto* poll = new QTimer;
        // Shared so that every copy of the by-value lambda counts the same ticks.
        auto tries = std::make_shared<int>(0);
        // The lambda keeps the raw `seen` pointer, so the caller's bool must outlive the timer.
        // The tests read it right after the call that ran the modal dialog.
        QObject::connect(poll, &QTimer::timeout, [poll, tries, act, seen] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            // The timer ticks every 10 ms, so it gives up on the 100th tick, about one second, and
            // then reports `seen` false.
            if (!dialog && ++*tries < 100)
                return;
            // The timer is stopped before `act` runs. `act` may close the dialog and spin the
            // event loop, and a second tick must not run it twice.
            poll->stop();
            poll->deleteLater();
            *seen = dialog != nullptr;
            if (dialog)
                act(*dialog);
        });
        // Must be started before the action that opens the dialog. That action blocks in the modal
        // loop, and the timer fires inside that loop.
        poll->start(10);
    }
    // Type items read "code|label", as in "E1|Orage". Matching on the code plus '|' keeps "E1"
    // from matching "E10…". Returns -1 when no item matches, and setCurrentIndex(-1) then clears
    // the choice.
    static int typeIndex(QComboBox* box, const QString& code)
    {
        for (int i = 0; i < box->count(); ++i)
            if (box->itemText(i).startsWith(code + QLatin1Char('|')))
                return i;
        return -1;
    }
};

} // namespace

TEST_F(EventWindowTest, PlantJournalAddValidateAndCopy)
{
    // One seeded E1 event on 5 March 2021. It sets the year, the count in the title and the
    // current row.
    exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV,"
                        " FINALITE, DECLASS_EVT) VALUES ('P1', 'STEP', '3', '2021-03-05', 'E1', 'crue', '1', 'N')"));
    TFicheSaisieEvenement w(nullptr, QStringLiteral("P1"), EventWork::Plant, recordingEvents());
    showAndWait(w);
    // With one event the count word stays singular.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des événements pour la station P1 - Louis Fargue (1 Evénement)"));
    EXPECT_EQ(w.Annee->currentText(), QStringLiteral("2021"));
    EXPECT_EQ(w.EvenementS->count(), 3);
    EXPECT_EQ(w.EvenementS->currentText(), QStringLiteral("E1|Orage"));
    EXPECT_EQ(w.Commentaire->toPlainText(), QStringLiteral("crue"));
    EXPECT_EQ(w.Evenement->currentIndex(), -1);
    // A plant journal gets the copy action; a point journal has none.
    ASSERT_NE(w.MenuCopier, nullptr);

    // With rows, Insert in the list adds nothing.
    w.GrilleMesure->setFocus();
    // Insert starts an entry only on an empty list, and this list has a row.
    QTest::keyClick(w.GrilleMesure, Qt::Key_Insert);
    EXPECT_FALSE(inEntry(w));

    // An addition: the latest day proposed, "|" never typed, the keypad
    // minus no deletion while typing.
    w.BoutonAjouter->click();
    ASSERT_TRUE(inEntry(w));
    // An addition proposes the day of the latest event, not today as the empty journal does.
    EXPECT_EQ(w.DateEvenement->date(), QDate(2021, 3, 5));
    EXPECT_TRUE(w.Commentaire->toPlainText().isEmpty());
    w.DateEvenement->setDate(QDate(2021, 3, 7));
    w.EvenementS->setCurrentIndex(typeIndex(w.EvenementS, QStringLiteral("I1")));
    w.Commentaire->setFocus();
    // The '|' is swallowed, so "a|b" becomes "ab". The keypad minus then just types "-", giving
    // "ab-".
    QTest::keyClicks(w.Commentaire, QStringLiteral("a|b"));
    QTest::keyClick(w.Commentaire, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_TRUE(inEntry(w));
    // No question was asked, so the minus key did not start a deletion.
    EXPECT_TRUE(prompts.questions().isEmpty());
    EXPECT_EQ(w.Commentaire->toPlainText(), QStringLiteral("ab-"));
    w.BoutonValider->click();
    // The shown messages are printed on failure, since a refused save explains itself there.
    ASSERT_FALSE(inEntry(w)) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    // Each event reads as its inserted columns joined by '|'; the new row has the 7 March date and
    // type I1.
    EXPECT_EQ(events(), (QStringList{QStringLiteral("P1|STEP|3|2021-03-05|E1|crue|1|N"),
                                     QStringLiteral("P1|STEP|3|2021-03-07|I1|ab-|1|N")}));
    // Two events switch the title to the plural.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des événements pour la station P1 - Louis Fargue (2 Evénements)"));

    // The same type on the same day: refused with the database's message,
    // the entry kept as typed.
    w.BoutonAjouter->click();
    // Same day and type as the seeded event, so the database refuses the row as a duplicate.
    w.DateEvenement->setDate(QDate(2021, 3, 5));
    w.EvenementS->setCurrentIndex(typeIndex(w.EvenementS, QStringLiteral("E1")));
    w.Commentaire->setPlainText(QStringLiteral("encore"));
    w.BoutonValider->click();
    // Exactly one message, with no extra warning from the window itself.
    ASSERT_EQ(prompts.messages().size(), 1);
    // Only the prefix is checked, because the text in parentheses comes from the database.
    EXPECT_TRUE(prompts.messages().first().startsWith(
        QStringLiteral("Un événement de même type existe déjà pour cette date ! (")));
    EXPECT_TRUE(inEntry(w));
    EXPECT_EQ(w.Commentaire->toPlainText(), QStringLiteral("encore"));
    EXPECT_EQ(w.DateEvenement->date(), QDate(2021, 3, 5));
    // Cancelling leaves the entry without saving "encore".
    w.BoutonAnnuler->click();
    EXPECT_FALSE(inEntry(w));

    // The copy of the first event up to 8 March, through its dialog.
    ASSERT_EQ(w.LaRequete->field(QStringLiteral("TYPE_EV")).toString(), QStringLiteral("E1"));
    bool seen = false;
    // The handler is registered first because trigger() blocks while the dialog is modal.
    whenShown<TFicheDateEv>(
        [](TFicheDateEv& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Copie d'un événement"));
            // The dialog proposes a period from the event's own day to the day after.
            EXPECT_EQ(d.Du->date(), QDate(2021, 3, 5));
            EXPECT_EQ(d.Jusque->date(), QDate(2021, 3, 6));
            // Copying from 5 to 8 March adds E1 on the 6th, 7th and 8th. The I1 on the 7th is
            // another type, so nothing clashes, and 2 rows plus 3 copies give 5.
            d.Jusque->setDate(QDate(2021, 3, 8));
            d.BoutonOk->click();
        },
        &seen);
    w.MenuCopier->trigger();
    EXPECT_TRUE(seen);
    // E1 now appears on four consecutive days, with the original kept on the 5th.
    EXPECT_EQ(rows(QStringLiteral("SELECT TO_CHAR(DATE_EV, 'MM-DD') FROM T_EVENEMENT WHERE TYPE_EV = 'E1' ORDER BY 1")),
              (QStringList{QStringLiteral("03-05"), QStringLiteral("03-06"), QStringLiteral("03-07"),
                           QStringLiteral("03-08")}));
    EXPECT_EQ(w.LaRequete->rowCount(), 5);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des événements pour la station P1 - Louis Fargue (5 Evénements)"));

    // Escape closes, and the plant is recomputed over the changed days.
    EXPECT_TRUE(recomputed.isEmpty());
    QTest::keyClick(w.GrilleMesure, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    // A single recomputation covering 5 to 8 March, not one per change.
    EXPECT_EQ(recomputed, QStringList{QStringLiteral("P1 2021-03-05 2021-03-08")});
}

TEST_F(EventWindowTest, EmptyJournalInsertAddsAndEscapeDropsTheEntry)
{
    // The collection-system journal, opened with the same plant code P1.
    TFicheSaisieEvenementRes w(nullptr, QStringLiteral("P1"), recordingEvents());
    showAndWait(w);
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("Saisie des événements pour le système de collecte S1 - Réseau Fargue (0 Evénement)"));
    // Modifier is disabled when there is no row to modify.
    EXPECT_FALSE(w.BoutonModifier->isEnabled());
    w.GrilleMesure->setFocus();
    // On an empty list, Insert starts an addition.
    QTest::keyClick(w.GrilleMesure, Qt::Key_Insert);
    ASSERT_TRUE(inEntry(w));
    // With no earlier event, today is proposed.
    EXPECT_EQ(w.DateEvenement->date(), QDate::currentDate());
    // Escape during an entry closes the window: nothing saved or recomputed.
    QTest::keyClick(w.DateEvenement, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(recomputed.isEmpty());
}

TEST_F(EventWindowTest, PointListDoubleClickOpensThePointJournal)
{
    // Points of measurement listed for P1.
    TFicheListePointRes list(nullptr, QStringLiteral("P1"));
    showAndWait(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Liste des points de mesure - 4 enregistrements"));
    ASSERT_EQ(list.LaRequete->rowCount(), 4);
    // The list opens on its first row, DO1.
    EXPECT_EQ(list.LaRequete->field(QStringLiteral("PMO_CODE")).toString(), QStringLiteral("DO1"));
    list.LaRequete->moveTo(1);
    bool seen = false;
    bool listHidden = false;
    // The journal opens modally, so the checks run inside the handler while the list is still
    // waiting.
    whenShown<TFicheSaisieEvenement>(
        [&list, &listHidden](TFicheSaisieEvenement& j) {
            // The list hides itself while the point journal is open.
            listHidden = !list.isVisible();
            // Row 1 of the list is point R2.
            EXPECT_EQ(j.journal().codePtm(), point(QStringLiteral("R2")));
            EXPECT_EQ(j.windowTitle(), QStringLiteral("Saisie des événements pour le point de mesure Bassin deux (0 Evénement)"));
            EXPECT_EQ(j.MenuCopier, nullptr);
            j.close();
        },
        &seen);
    // The label column is used to find a cell that is surely shown on screen for the click.
    const int shown = list.LaRequete->fieldIndex(QStringLiteral("PMO_LIBELLE"));
    const QPoint row = list.LaGrille->visualRect(list.LaGrille->model()->index(1, shown)).center();
    // The single click first makes row 1 current under the pointer, then the double click opens
    // it.
    QTest::mouseClick(list.LaGrille->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list.LaGrille->viewport(), Qt::LeftButton, {}, row);
    EXPECT_TRUE(seen) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(listHidden);
    // The list comes back once the journal closes.
    EXPECT_TRUE(list.isVisible());

    // Enter opens nothing.
    QTest::keyClick(list.LaGrille, Qt::Key_Return);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(list.isVisible());
}

TEST_F(EventWindowTest, PointListCaptions)
{
    // Removing three of P1's four points leaves one, and P2 has none.
    exec(QStringLiteral("DELETE FROM T_PT_MESURE WHERE PMO_CODE IN ('R2', 'R10', 'DO2')"));
    {
        TFicheListePointRes one(nullptr, QStringLiteral("P1"));
        showAndWait(one);
        // One row gives the singular word.
        EXPECT_EQ(one.windowTitle(), QStringLiteral("Liste des points de mesure - 1 enregistrement"));
    }
    TFicheListePointRes none(nullptr, QStringLiteral("P2"));
    showAndWait(none);
    // Zero rows read "Aucun", with no number.
    EXPECT_EQ(none.windowTitle(), QStringLiteral("Liste des points de mesure - Aucun enregistrement"));
}

TEST_F(EventWindowTest, CommentsPositionedOnTheNewerOfTwoIdentical)
{
    TFicheSaisieCommentaire w(nullptr, QStringLiteral("P1"));
    showAndWait(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des commentaires pour la station P1 - Louis Fargue (0 Commentaire)"));
    // Two comments with the same period and the same text.
    for (int i = 0; i < 2; ++i) {
        w.BoutonAjouter->click();
        ASSERT_TRUE(inEntry(w));
        w.DateDebut->setDate(QDate(2021, 1, 1));
        w.DateFin->setDate(QDate(2021, 1, 31));
        w.Commentaire->setPlainText(QStringLiteral("Curage"));
        w.BoutonValider->click();
        ASSERT_FALSE(inEntry(w)) << prompts.messages().join(QLatin1Char('\n')).toStdString();
    }
    // Codes sorted ascending, so the last is the highest.
    const QList<QString> codes = rows(QStringLiteral("SELECT CODE_COMMENTAIRE FROM T_COMMENTAIRE ORDER BY 1"));
    ASSERT_EQ(codes.size(), 2);
    // After the second save, the current row is the comment with the highest code.
    EXPECT_EQ(w.LaRequete->field(QStringLiteral("CODE_COMMENTAIRE")).toString(), codes.last());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Saisie des commentaires pour la station P1 - Louis Fargue (2 Commentaires)"));

    // A blank text is refused, the entry kept.
    w.BoutonAjouter->click();
    // Spaces and a newline only count as blank.
    w.Commentaire->setPlainText(QStringLiteral("  \n "));
    w.BoutonValider->click();
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("Veuillez saisir un commentaire !"));
    EXPECT_TRUE(inEntry(w));
    // Escape during an entry closes the window.
    QTest::keyClick(w.Commentaire, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// Another workstation deleted the row being modified: the save is refused
// with the message, nothing is written, the entry stays in the window and
// the list is read again.
TEST_F(EventWindowTest, AModificationOfARowDeletedElsewhereIsRefusedAndTheEntryKept)
{
    // One event and one comment, each to be modified while another connection deletes it.
    exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV,"
                        " FINALITE, DECLASS_EVT) VALUES ('P1', 'STEP', '3', '2021-03-05', 'E1', 'crue', '1', 'N');"
                        "INSERT INTO T_COMMENTAIRE (CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_DEBUT, DATE_FIN,"
                        " FINALITE, COMMENTAIRE) VALUES ('P1', 'STEP', '3', '2021-01-01', '2021-01-31', '1', 'Curage')"));
    const QString gone = QStringLiteral("L'enregistrement n'existe plus : il a été modifié ou supprimé sur un autre poste.");
    // A separate connection, so the deletion does not come from the window's own connection.
    auto other = secondConnection();
    {
        SCOPED_TRACE("event");
        TFicheSaisieEvenement w(nullptr, QStringLiteral("P1"), EventWork::Plant, recordingEvents());
        showAndWait(w);
        ASSERT_EQ(w.LaRequete->rowCount(), 1);
        w.BoutonModifier->click();
        ASSERT_TRUE(inEntry(w));
        w.Commentaire->setPlainText(QStringLiteral("crue centennale"));
        // The row goes away after the modification starts and before Valider.
        other->exec(QStringLiteral("DELETE FROM T_EVENEMENT"));
        w.BoutonValider->click();
        // The refusal message is the only one shown.
        EXPECT_EQ(prompts.messages(), QStringList{gone});
        EXPECT_TRUE(inEntry(w));
        EXPECT_EQ(w.Commentaire->toPlainText(), QStringLiteral("crue centennale"));
        // The list was read again and now shows the deletion.
        EXPECT_EQ(w.LaRequete->rowCount(), 0);
        EXPECT_TRUE(events().isEmpty());
        w.BoutonAnnuler->click();
        w.close();
        EXPECT_TRUE(recomputed.isEmpty()); // nothing changed, nothing recomputed
    }
    // Messages from the event part are dropped so the comment part compares against its own only.
    prompts.clear();
    {
        SCOPED_TRACE("comment");
        TFicheSaisieCommentaire w(nullptr, QStringLiteral("P1"));
        showAndWait(w);
        ASSERT_EQ(w.LaRequete->rowCount(), 1);
        w.BoutonModifier->click();
        ASSERT_TRUE(inEntry(w));
        w.Commentaire->setPlainText(QStringLiteral("Curage du bassin"));
        other->exec(QStringLiteral("DELETE FROM T_COMMENTAIRE"));
        w.BoutonValider->click();
        EXPECT_EQ(prompts.messages(), QStringList{gone});
        EXPECT_TRUE(inEntry(w));
        EXPECT_EQ(w.Commentaire->toPlainText(), QStringLiteral("Curage du bassin"));
        EXPECT_EQ(w.LaRequete->rowCount(), 0);
        // The comment's update inserted nothing in place of the deleted row.
        EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM T_COMMENTAIRE")).isEmpty());
        w.BoutonAnnuler->click();
        w.close();
    }
}

// A deletion the database refuses (a trigger here) is told with the
// server's message, and the row stays listed.
TEST_F(EventWindowTest, ARefusedDeletionIsToldAndTheRowStaysListed)
{
    // The trigger raises on every row deletion in both tables, so any deletion the windows attempt
    // fails on the server.
    exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV,"
                        " FINALITE, DECLASS_EVT) VALUES ('P1', 'STEP', '3', '2021-03-05', 'E1', 'crue', '1', 'N');"
                        "INSERT INTO T_COMMENTAIRE (CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_DEBUT, DATE_FIN,"
                        " FINALITE, COMMENTAIRE) VALUES ('P1', 'STEP', '3', '2021-01-01', '2021-01-31', '1', 'Curage');"
                        "CREATE FUNCTION test_no_delete() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN RAISE EXCEPTION 'suppression interdite'; END$$;"
                        "CREATE TRIGGER test_no_delete BEFORE DELETE ON T_EVENEMENT"
                        " FOR EACH ROW EXECUTE FUNCTION test_no_delete();"
                        "CREATE TRIGGER test_no_delete BEFORE DELETE ON T_COMMENTAIRE"
                        " FOR EACH ROW EXECUTE FUNCTION test_no_delete()"));
    // Its destructor drops the triggers and the function at the end of the test, even when a fatal
    // assertion leaves the body early.
    struct Drop {
        ~Drop()
        {
            exec(QStringLiteral("DROP TRIGGER test_no_delete ON T_EVENEMENT; DROP TRIGGER test_no_delete ON"
                                " T_COMMENTAIRE; DROP FUNCTION test_no_delete()"));
        }
    } drop;
    // The ASSERT_EQ inside returns from the lambda only, and the caller's scope continues.
    const auto deleteListed = [this](TJournalFrame& w) {
        showAndWait(w);
        ASSERT_EQ(w.LaRequete->rowCount(), 1);
        // The confirmation is answered yes, so the deletion actually reaches the database.
        prompts.replyConfirm(true);
        w.BoutonSupprimer->click();
        // The server's exception text comes with an "Erreur : " prefix, as an error message.
        EXPECT_EQ(prompts.messages(ui::MessageKind::Error), QStringList{QStringLiteral("Erreur : suppression interdite")});
        // After the refusal, the row is still listed.
        EXPECT_EQ(w.LaRequete->rowCount(), 1);
        EXPECT_FALSE(inEntry(w));
        w.close();
        // Cleared so that the next window's messages are compared alone.
        prompts.clear();
    };
    {
        SCOPED_TRACE("event");
        TFicheSaisieEvenement w(nullptr, QStringLiteral("P1"), EventWork::Plant, recordingEvents());
        deleteListed(w);
        EXPECT_EQ(events().size(), 1);
        // The refused deletion changed nothing, so closing recomputes nothing.
        EXPECT_TRUE(recomputed.isEmpty()); // nothing deleted, nothing recomputed
    }
    {
        SCOPED_TRACE("comment");
        TFicheSaisieCommentaire w(nullptr, QStringLiteral("P1"));
        deleteListed(w);
        EXPECT_EQ(rows(QStringLiteral("SELECT COMMENTAIRE FROM T_COMMENTAIRE")), QStringList{QStringLiteral("Curage")});
    }
}

// Every column of the event lists under its French title, none under the
// name of its database column.
TEST_F(EventWindowTest, EventListsShowFrenchTitles)
{
    // Collects the header titles of the visible columns only, in their visible order.
    const auto titles = [](TFicheSaisieEvenement& w) {
        QStringList out;
        for (int column : w.GrilleMesure->VisibleColumns())
            out << w.GrilleMesure->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    };
    exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, COM_EV,"
                        " FINALITE, DECLASS_EVT) VALUES ('P1', 'STEP', '3', '2021-03-05', 'E1', 'crue', '1', 'N')"));
    TFicheSaisieEvenement plant(nullptr, QStringLiteral("P1"), EventWork::Plant, recordingEvents());
    // A plant journal shows eight columns, including the work's code, name and location.
    EXPECT_EQ(titles(plant), (QStringList{"Date", "Code type", QString::fromUtf8("Type d'événement"), "Code ouvrage",
                                          "Ouvrage", "Localisation", "Commentaires", QString::fromUtf8("Finalité")}));
    // A point journal, built from a point and without a work kind.
    TFicheSaisieEvenement point(nullptr, EventDbTest::point(QStringLiteral("DO1")), recordingEvents());
    // The work's three columns give way to a single point column, for six in all.
    EXPECT_EQ(titles(point), (QStringList{"Date", "Code type", QString::fromUtf8("Type d'événement"),
                                          "Point de mesure", "Commentaires", QString::fromUtf8("Finalité")}));
}

int main(int argc, char** argv)
{
    // The application must exist before any widget is built in the tests.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c()); // the windows format in French by themselves
    ::testing::InitGoogleTest(&argc, argv);
    // Returns nonzero when any test fails.
    return RUN_ALL_TESTS();
}
