// The windows of the check offscreen: the wait window (elapsed time on a
// fixed clock, Esc and its confirmation, the heights and the links, the
// local check), the rule report (colours, label, buttons, "Copier"), the
// error window, and a check that goes through them.

#include "exchange/sandre/tests/ValidationTestSupport.h"

#include "exchange/sandre/ui/ValidationWindows.h"
#include "exchange/sandre/ui/XmlReports.h"
#include "exchange/sandre/ui/XmlTest.h"
#include "shell/core/Globals.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

using namespace quendal;
using namespace quendal::sandre;
using namespace quendal::sandretest;

namespace {

// Window tests on the database fixture, with helpers that click a widget and read a text view's
// colours line by line.
class ValidationWindowsTest : public ValidationDbTest {
protected:
    // A left click two pixels in from the widget's top-left corner, inside even a short label.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2)); }

    // The lines of a view with whether each is red.
    static QStringList coloured(QTextEdit* view)
    {
        QStringList lines;
        // One block per line; a line gets "!" in front only when its colour is exactly Qt::red, so
        // the default colour or any other reads as not red.
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
            // An empty line has no fragment: its block carries the colour.
            const QTextCharFormat format = b.text().isEmpty() ? b.charFormat() : b.begin().fragment().charFormat();
            lines << (format.foreground().color() == QColor(Qt::red) ? QStringLiteral("!") : QString()) + b.text();
        }
        return lines;
    }
};

// Runs `action` on the modal window of type Window once it is up (the wait
// window, application-modal too, stays under it); looked for every 10 ms
// for up to 10 seconds, as the check's steps serve events while they run.
template <typename Window>
void whenUp(std::function<void(Window*)> action, int tries = 1000)
{
    // Each try is a fresh single-shot timer holding copies of the action and the remaining count,
    // as whenUp returns before it fires. Once the count reaches 0 the action is never run, and the
    // test sees its outputs unchanged.
    QTimer::singleShot(10, [action, tries] {
        // Only the active modal widget is looked at, so a window of another type on top, or one
        // not yet shown, just costs a try.
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (window && window->isVisible())
            action(window);
        else if (tries > 0)
            whenUp<Window>(action, tries - 1);
    });
}

// Builds a verdict from (text, blocking) pairs in order; the verdict blocks as soon as any one of
// its lines does.
RuleVerdict verdictOf(std::initializer_list<std::pair<const char*, bool>> lines)
{
    RuleVerdict v;
    for (const auto& [text, blocking] : lines) {
        v.lines.append({QString::fromUtf8(text), blocking});
        v.blocking = v.blocking || blocking;
    }
    return v;
}

} // namespace

// The clock is a lambda reading `now` by reference, so moving `now` and calling the timer's slot
// directly advances the shown time without waiting.
TEST_F(ValidationWindowsTest, WaitWindowCountsTheElapsedTime)
{
    // The start is a minute before midnight, so every case crosses a day: what is shown is the
    // span since the start, not a time of day.
    QDateTime now(QDate(2024, 3, 15), QTime(23, 59, 0));
    TFicheXMLTest w(nullptr, [&now] { return now; });
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("XML"));
    EXPECT_EQ(w.LabelTimer->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(w.LabelTexte->text(),
              QStringLiteral("Le fichier XML est en cours de vérification sur le site du SANDRE... (Echap pour annuler)"));
    EXPECT_TRUE(w.XMLTimer->isActive());
    EXPECT_EQ(w.XMLTimer->interval(), 1000);
    struct Case {
        qint64 seconds;
        QString shown;
    };
    // Worked cases: 3725 s is 1 h 2 min 5 s, and 25 h 1 min 1 s shows 01:01:01, so the hours wrap
    // past 24.
    for (const Case& c : {Case{5, "00:00:05"}, Case{3725, "01:02:05"}, Case{25 * 3600 + 61, "01:01:01"}}) {
        now = QDateTime(QDate(2024, 3, 15), QTime(23, 59, 0)).addSecs(c.seconds);
        w.XMLTimerTimer();
        EXPECT_EQ(w.LabelTimer->text(), c.shown) << c.seconds;
    }
}

// replyConfirm queues the answer to the next confirmation; each Esc asks once, and only a Yes sets
// the stop, which nothing later clears.
TEST_F(ValidationWindowsTest, EscapeAsksAndOnlyYesStops)
{
    TFicheXMLTest w(nullptr);
    w.show();
    prompts.replyConfirm(false);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.GetStopXML());
    EXPECT_EQ(prompts.questions(), QStringList{QStringLiteral("Arrêter l'opération ?")});
    EXPECT_TRUE(w.isVisible()) << "Esc does not close the window";

    QTest::keyClick(&w, Qt::Key_A);
    EXPECT_EQ(prompts.questions().size(), 1) << "other keys ask nothing";
    prompts.replyConfirm(true);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.GetStopXML());
    QTest::keyClick(&w, Qt::Key_A);
    EXPECT_TRUE(w.GetStopXML()) << "another key does not take the stop back";
    prompts.replyConfirm(false);
    // Esc still asks after the stop is set, which is why allRepliesUsed holds: the queued No was
    // taken.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.GetStopXML()) << "nor Esc answered No";
    EXPECT_TRUE(prompts.allRepliesUsed());

    w.close();
    EXPECT_TRUE(w.isVisible()) << "the user cannot close it";
    // closeForReport is the one way shown here to hide the window; the check uses it before a rule
    // report opens.
    w.closeForReport();
    EXPECT_FALSE(w.isVisible());
}

// windowHeight() is the height the window sets itself: 96 collapsed, 152 with both links shown,
// 104 in the local check.
TEST_F(ValidationWindowsTest, HeightsLinksAndTheLocalCheck)
{
    TFicheXMLTest w(nullptr);
    w.show();
    const int collapsed = w.height();
    EXPECT_EQ(w.windowHeight(), 96);
    // The second link is a file URL; it is shown, but launching it is refused below.
    w.UpdateLabels(QStringLiteral("http://parseur.test/acq"), QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(w.LabelAcquittement->text(), QStringLiteral("http://parseur.test/acq"));
    EXPECT_GT(w.LabelAcquittement->y(), collapsed) << "the links lie below the first height";

    // Clicking the text expands the window to 152 and clicking the time collapses it to 96. In the
    // local check the time expands it from 104 to 152, while the text does nothing.
    click(w.LabelTexte);
    EXPECT_EQ(w.windowHeight(), 152);
    EXPECT_LE(w.LabelCertificat->geometry().bottom(), w.height()) << "both links shown";
    click(w.LabelTimer);
    EXPECT_EQ(w.windowHeight(), 96);
    EXPECT_EQ(w.height(), collapsed);

    // Both links are clicked, yet the launcher records only the http one.
    click(w.LabelAcquittement);
    click(w.LabelCertificat);
    EXPECT_EQ(launcher.opened, QStringList{QStringLiteral("http://parseur.test/acq")}) << "a file link is never launched";

    // The local check changes the text, grows the window to 104 and turns Esc off, so no question
    // is asked and no stop is set.
    w.showLocalCheck();
    EXPECT_EQ(w.LabelTexte->text(), QStringLiteral("Le fichier XML est en cours de vérification en local..."));
    EXPECT_EQ(w.windowHeight(), 104);
    EXPECT_GT(w.height(), collapsed);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(prompts.questions().isEmpty()) << "Esc stops nothing during the local check";
    EXPECT_FALSE(w.GetStopXML());
    click(w.LabelTexte);
    EXPECT_EQ(w.windowHeight(), 104) << "the text no longer resizes";
    click(w.LabelTimer);
    EXPECT_EQ(w.windowHeight(), 152) << "the time still does";
}

TEST_F(ValidationWindowsTest, RuleReportWithABlockingLine)
{
    // The third line is empty yet blocking; coloured() reads an empty block's own format, which is
    // where its red shows.
    const RuleVerdict verdict = verdictOf({{"E1.01/a", false}, {"E4.11/b", true}, {"", true}, {"A note", false}});
    TFicheXMLMetier w(nullptr, verdict, QStringLiteral("/exports/f.xml"));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("XML - Règles métier"));
    EXPECT_EQ(coloured(w.XmlErreur),
              (QStringList{QStringLiteral("E1.01/a"), QStringLiteral("!E4.11/b"), QStringLiteral("!"), QStringLiteral("A note")}))
        << "an empty line that blocks is red too";
    // With any blocking line the label says so, the force button stays hidden and forcingOffered()
    // is false.
    EXPECT_EQ(w.LabelMessage->text(),
              QStringLiteral("Le fichier /exports/f.xml contient au moins une erreur bloquante (Lignes en rouge)."));
    EXPECT_TRUE(w.XmlErreur->isReadOnly());
    EXPECT_EQ(w.XmlErreur->lineWrapMode(), QTextEdit::NoWrap);
    EXPECT_EQ(w.XmlErreur->textCursor().position(), 0) << "the caret at the start";
    EXPECT_EQ(w.BoutonFermer->text(), QStringLiteral("Fermer"));
    EXPECT_EQ(w.BoutonCopier->text(), QStringLiteral("Copier"));
    EXPECT_FALSE(w.BoutonForcerImport->isVisible());
    EXPECT_FALSE(w.forcingOffered());

    // With the clipboard cleared first, the check below can pass only on what Copier put there:
    // the lines joined with "\n" and the whole text selected.
    QApplication::clipboard()->clear();
    w.BoutonCopier->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("E1.01/a\nE4.11/b\n\nA note"));
    EXPECT_EQ(w.XmlErreur->textCursor().selectedText().size(), w.XmlErreur->toPlainText().size()) << "all selected";

    // Fermer rejects the dialog; only the force button accepts it, as the next test shows.
    w.BoutonFermer->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(ValidationWindowsTest, RuleReportThatMayBeForced)
{
    // Read from L_REGLES_METIER: E1.01 does not block.
    TFicheXMLMetier w(nullptr, QStringLiteral("E1.01/a\r\nA note"), QStringLiteral("/exports/f.xml"));
    w.show();
    // The text is split at "\r\n"; no line blocks, so none is red, the label tells of non-blocking
    // errors only and the force button is offered.
    EXPECT_EQ(coloured(w.XmlErreur), (QStringList{QStringLiteral("E1.01/a"), QStringLiteral("A note")}));
    EXPECT_EQ(w.LabelMessage->text(), QStringLiteral("Le fichier /exports/f.xml ne contient que des erreurs non bloquantes."));
    EXPECT_TRUE(w.BoutonForcerImport->isVisible());
    EXPECT_EQ(w.BoutonForcerImport->text(), QStringLiteral("Forcer l'importation"));
    w.BoutonForcerImport->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(ValidationWindowsTest, ErrorWindow)
{
    // The text's "\r\n" become line breaks and the blanks at its very end are dropped, while the
    // blanks inside the last line, before "<a>", stay.
    TFicheXMLErreur w(nullptr, QStringLiteral("Erreur XML : raison\r\nCode d'erreur : 76\r\nLigne      : 9\r\n"
                                              "Colonne    : 3\r\nContenu    :   <a>  "));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("XML - Erreur"));
    EXPECT_EQ(w.XmlErreur->toPlainText(), QStringLiteral("Erreur XML : raison\nCode d'erreur : 76\nLigne      : 9\n"
                                                          "Colonne    : 3\nContenu    :   <a>"));
    // The error window colours no line red, whatever its text.
    EXPECT_EQ(coloured(w.XmlErreur).filter(QStringLiteral("!")).size(), 0) << "uncoloured";
    w.BoutonCopier->click();
    EXPECT_EQ(QApplication::clipboard()->text(), w.XmlErreur->toPlainText());
    w.BoutonFermer->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

// A check with the program's windows: the wait window switched to the local
// check, the rule report forced by its button, the error window closed.
TEST_F(ValidationWindowsTest, ACheckThroughTheWindows)
{
    // An empty set of displays replaces the fixture's recorders, so installValidationWindows can
    // put the program's real windows in their place for the rest of this test.
    ValidationDisplaysScope scope{ValidationDisplays{}};
    installValidationWindows();
    // With DoSandre off the check runs locally, which is why the wait window shows the local text.
    globals().DoSandre = false;
    putControls(QStringLiteral("FCT_ASSAIN"), QStringLiteral("fct_assain.xsd"), QStringLiteral("nonblocking.xsl"),
                QStringLiteral("silent.xsl"));
    const QString xml = exchangeFile(QStringLiteral("conforme.xml"));

    QString waitText;
    bool waitClosed = false;
    QStringList reportLines;
    // whenUp is armed before TestXMLFile, which does not return until the report is answered; its
    // timer fires from the events the check serves meanwhile.
    whenUp<TFicheXMLMetier>([&](TFicheXMLMetier* report) {
        // The wait window is looked for among the top-level widgets, since the report, not the
        // wait window, is the active modal one.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* wait = qobject_cast<TFicheXMLTest*>(top)) {
                waitText = wait->LabelTexte->text();
                waitClosed = !wait->isVisible();
            }
        reportLines = report->XmlErreur->toPlainText().split(QLatin1Char('\n'));
        // Forcing accepts the report, which makes TestXMLFile return true.
        report->BoutonForcerImport->click();
    });
    bool forced = false;
    EXPECT_TRUE(TestXMLFile(xml, xml, QStringLiteral("FCT_ASSAIN"), QStringLiteral("4"), true, forced));
    EXPECT_EQ(waitText, QStringLiteral("Le fichier XML est en cours de vérification en local..."));
    EXPECT_TRUE(waitClosed) << "closed before the report";
    EXPECT_EQ(reportLines, (QStringList{QStringLiteral("E1.01/texte non bloquant"), QStringLiteral("A note")}));

    QString error;
    // Armed again for the invalid file, whose parse error opens the error window; Fermer lets the
    // check go on and return false.
    whenUp<TFicheXMLErreur>([&](TFicheXMLErreur* window) {
        error = window->XmlErreur->toPlainText();
        window->BoutonFermer->click();
    });
    const QString invalid = exchangeFile(QStringLiteral("invalid.xml"));
    EXPECT_FALSE(TestXMLFile(invalid, invalid, QStringLiteral("FCT_ASSAIN"), QStringLiteral("4"), true, forced));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Erreur XML : "))) << error.toStdString();
    // After both checks no wait window is left at top level, so each one the check made was
    // deleted, not just hidden.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TFicheXMLTest*>(top), nullptr) << "every wait window released";
}

int main(int argc, char** argv)
{
    // The QApplication comes first, as every widget needs it, and takes the Qt options out of argc
    // and argv before Google Test reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
