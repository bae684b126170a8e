/*
 * Tests the small dialogs of the toolkit: their default texts, which keys and buttons end them and
 * with what result, and how ToolkitPrompts drives them. Each modal test queues its user actions
 * with whenModal before calling exec(), because exec() blocks until those actions close the
 * dialog. The bounds of the year picker are tested by clicking past them.
 */
#include "toolkit/ui/SmallDialogs.h"

#include "WidgetTestSupport.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/ToolkitPrompts.h"
#include "toolkit/ui/UpDown.h"

#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using quendal::testing::whenModal;

TEST(SmallDialogs, ProgressWindowHasItsDefaultTextsAndIsNotModal)
{
    TFicheProgression p;
    EXPECT_EQ(p.windowTitle(), QStringLiteral(" "));
    EXPECT_EQ(p.Informations->text(), QStringLiteral("Initialisation..."));
    EXPECT_EQ(p.BarreProgression->toolTip(), QStringLiteral("Etat de la procédure en cours"));
    EXPECT_TRUE(p.Informations->font().bold());
    p.show();
    // Showing the progress window does not make it modal, and Escape does not close it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_TRUE(p.isVisible());
}

TEST(SmallDialogs, QuestionAnswersYesOrNoAndNothingElse)
{
    for (bool yes : {true, false}) {
        TFicheQuestion q;
        EXPECT_EQ(q.windowTitle(), QStringLiteral("Confirmation"));
        EXPECT_EQ(q.LabelTitre->text(), QStringLiteral("Remplacer ou compléter les données sur la période "));
        EXPECT_EQ(q.BoutonOui->text(), QStringLiteral("Remplacer"));
        EXPECT_EQ(q.BoutonNon->text(), QStringLiteral("Compléter"));
        // The actions are queued before exec() below, which only returns once a button has been
        // clicked.
        whenModal([yes](QDialog* d) {
            // Escape and closing are no answer.
            QTest::keyClick(d, Qt::Key_Escape);
            d->close();
            ASSERT_TRUE(d->isVisible());
            auto* q = static_cast<TFicheQuestion*>(d);
            (yes ? q->BoutonOui : q->BoutonNon)->click();
        });
        // Oui gives mrYes and Non gives mrNo; no other way out is accepted.
        EXPECT_EQ(q.exec(), yes ? mrYes : mrNo);
    }
}

TEST(SmallDialogs, QuestionWithThreeButtonsHidesTheEmptyOnes)
{
    struct Case {
        int button; // 1, 2 or 3
        int expected;
    };
    for (Case c : {Case{1, mrOk}, Case{2, mrCancel}, Case{3, mrAbort}}) {
        // The third text is empty except in case 3, and an empty text hides its button.
        TFicheTypeFichier t(nullptr, QStringLiteral("Que faire ?"), QStringLiteral("Réparer"),
                            QStringLiteral("Annuler"), c.button == 3 ? QStringLiteral("Ignorer") : QString());
        EXPECT_EQ(t.LabelMessage->text(), QStringLiteral("Que faire ?"));
        whenModal([&t, c](QDialog*) {
            EXPECT_TRUE(t.Button1->isVisible());
            EXPECT_TRUE(t.Button2->isVisible());
            // Button3 shows only when it was given a text; the first button stays left of the
            // second.
            EXPECT_EQ(t.Button3->isVisible(), c.button == 3);
            // Left to right: OK, (Abort), Cancel.
            EXPECT_LT(t.Button1->x(), t.Button2->x());
            (c.button == 1 ? t.Button1 : c.button == 2 ? t.Button2 : t.Button3)->click();
        });
        // The first button gives mrOk, the second mrCancel and the third mrAbort.
        EXPECT_EQ(t.exec(), c.expected);
    }
}

TEST(SmallDialogs, YearPickerStartsOnThisYearWithinItsBounds)
{
    TFicheSaisieAnnee y;
    EXPECT_EQ(y.windowTitle(), QStringLiteral("Sélection de l'année"));
    EXPECT_EQ(y.UpDownAnnee->Position(), QDate::currentDate().year());
    EXPECT_EQ(y.Annee->text(), QString::number(QDate::currentDate().year()));
    EXPECT_TRUE(y.Annee->isReadOnly());
    // The year is clamped: two clicks up from 2099 stop at 2100, two clicks down from 1991 stop at
    // 1990.
    y.UpDownAnnee->SetPosition(2099);
    y.UpDownAnnee->UpButton->click();
    y.UpDownAnnee->UpButton->click();
    EXPECT_EQ(y.UpDownAnnee->Position(), 2100);
    y.UpDownAnnee->SetPosition(1991);
    y.UpDownAnnee->DownButton->click();
    y.UpDownAnnee->DownButton->click();
    EXPECT_EQ(y.UpDownAnnee->Position(), 1990);
    EXPECT_EQ(y.Annee->text(), QStringLiteral("1990")); // no thousands separator

    whenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Escape rejects the year picker, unlike the question dialog, which ignores it.
    EXPECT_EQ(y.exec(), QDialog::Rejected);
}

TEST(ToolkitPrompts, QuestionsAndYearThroughTheToolkitDialogs)
{
    ToolkitPrompts prompts;

    whenModal([](QDialog* d) {
        auto* q = qobject_cast<TFicheQuestion*>(d);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->LabelTitre->text(), QStringLiteral("Initialiser la base ?"));
        EXPECT_FALSE(q->BoutonNon->isVisible()); // a one-button notice
        q->BoutonOui->click();
    });
    // An empty second button text gives a one-button notice whose only button answers Yes.
    EXPECT_EQ(prompts.ask({QStringLiteral("Initialiser la base ?"), QStringLiteral("Fermer"), QString()}),
              ui::Answer::Yes);

    whenModal([](QDialog* d) {
        auto* t = qobject_cast<TFicheTypeFichier*>(d);
        ASSERT_NE(t, nullptr);
        t->Button3->click();
    });
    EXPECT_EQ(prompts.choose(QStringLiteral("?"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")),
              ui::Answer::Abort);

    whenModal([](QDialog* d) {
        auto* y = qobject_cast<TFicheSaisieAnnee*>(d);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(y->UpDownAnnee->Position(), 2024);
        y->UpDownAnnee->DownButton->click();
        y->BoutonOk->click();
    });
    // The picker starts on the year given, one click down and OK return the year before it.
    EXPECT_EQ(prompts.chooseYear(2024), 2023);

    auto progress = prompts.progress();
    progress->begin(QStringLiteral("Calcul : Obligations nationale"), 10);
    // Unlike a progress window shown by hand, the one begun by the prompts is the active modal
    // widget.
    auto* window = qobject_cast<TFicheProgression*>(QApplication::activeModalWidget());
    ASSERT_NE(window, nullptr);
    progress->setPosition(4);
    progress->setText(QStringLiteral("Station 2 / 5"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Calcul : Obligations nationale"));
    EXPECT_EQ(window->BarreProgression->value(), 4);
    EXPECT_EQ(window->Informations->text(), QStringLiteral("Station 2 / 5"));
    progress->end();
    // end() takes the window away, so no modal widget is left.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
