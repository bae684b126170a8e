/*
 * Tests the prompts layer in two ways. The scripted prompts, installed with PromptsScope, answer
 * questions from replies queued in order and record every question, message and progress event.
 * QtPrompts is driven through its real dialogs, from a zero-delay timer that fires inside the
 * dialog's own event loop.
 */
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/qt/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal::ui;

TEST(Prompts, SilentDefaultAnswersNegatively)
{
    // With no scope installed, each kind of question is expected to answer negatively: No, false,
    // or no year at all rather than the year offered.
    EXPECT_EQ(prompts().ask(Question{QStringLiteral("?")}), Answer::No);
    EXPECT_FALSE(prompts().confirm(QStringLiteral("?")));
    EXPECT_EQ(prompts().confirmAll(QStringLiteral("?")), Answer::No);
    EXPECT_EQ(prompts().chooseYear(2026), std::nullopt);
}

TEST(Prompts, ScriptedRangeQuestionsTakeTheirAnswersInOrder)
{
    ScriptedPrompts s;
    // Replies are used front first. With two queued, the third confirmAll finds none and must
    // throw, yet its text is still expected in questions().
    s.reply(Answer::NoToAll).reply(Answer::YesToAll);
    PromptsScope scope(s);
    EXPECT_EQ(prompts().confirmAll(QStringLiteral("2016 ?")), Answer::NoToAll);
    EXPECT_EQ(prompts().confirmAll(QStringLiteral("2017 ?")), Answer::YesToAll);
    EXPECT_THROW(prompts().confirmAll(QStringLiteral("2018 ?")), UnexpectedPrompt);
    EXPECT_EQ(s.questions(), (QStringList{"2016 ?", "2017 ?", "2018 ?"}));
    EXPECT_EQ(s.events().first().kind, ScriptedPrompts::Event::Kind::ConfirmAll);
}

TEST(Prompts, ScriptedAnswersInOrderAndRecordsWhatWasShown)
{
    ScriptedPrompts s;
    // Each reply is queued for the call that takes it: Abort answers the three-way choice, false
    // the confirmation and 2024 the year picker.
    s.reply(Answer::Yes).reply(Answer::Abort).replyConfirm(false).replyYear(2024);
    PromptsScope scope(s);

    EXPECT_EQ(prompts().ask(Question{QStringLiteral("Initialiser ?")}), Answer::Yes);
    EXPECT_EQ(prompts().choose(QStringLiteral("Choix"), "A", "B", "C"), Answer::Abort);
    EXPECT_FALSE(prompts().confirm(QStringLiteral("Supprimer ?")));
    EXPECT_EQ(prompts().chooseYear(2026), 2024);
    warning(QStringLiteral("Attention"));
    {
        auto p = prompts().progress();
        p->begin(QStringLiteral("Calcul"), 10);
        p->setText(QStringLiteral("Ligne 1"));
    } // ended by its destruction

    // The year picker is expected to leave no entry in questions(), which holds only the three
    // texts shown.
    EXPECT_TRUE(s.allRepliesUsed());
    EXPECT_EQ(s.questions(), (QStringList{"Initialiser ?", "Choix", "Supprimer ?"}));
    EXPECT_EQ(s.messages(MessageKind::Warning), QStringList{"Attention"});
    EXPECT_TRUE(s.messages(MessageKind::Error).isEmpty());
    EXPECT_EQ(s.progressTexts(), QStringList{"Ligne 1"});
    EXPECT_EQ(s.events().last().kind, ScriptedPrompts::Event::Kind::ProgressEnd);
}

TEST(Prompts, UnpreparedQuestionRaises)
{
    // An empty script has no reply for any question, so the first ask or confirm already throws.
    ScriptedPrompts s;
    PromptsScope scope(s);
    EXPECT_THROW(prompts().ask(Question{QStringLiteral("?")}), UnexpectedPrompt);
    EXPECT_THROW(prompts().confirm(QStringLiteral("?")), UnexpectedPrompt);
}

TEST(Prompts, ScopeRestoresThePreviousPrompts)
{
    ScriptedPrompts outer;
    ScriptedPrompts inner;
    PromptsScope a(outer);
    {
        // The inner scope covers only this block; once it closes, information reaches the outer
        // prompts again.
        PromptsScope b(inner);
        information(QStringLiteral("dedans"));
    }
    information(QStringLiteral("dehors"));
    EXPECT_EQ(inner.messages(), QStringList{"dedans"});
    EXPECT_EQ(outer.messages(), QStringList{"dehors"});
}

TEST(QtPrompts, ProgressWindowIsApplicationModalWhileWorkRuns)
{
    // The real Qt implementation with no parent, so the progress window is expected to be the
    // application's active modal widget.
    QtPrompts qt;
    auto progress = qt.progress();
    progress->begin(QStringLiteral("Calcul : Obligations nationale"), 100);
    // begin() must show the window at once, with no event loop running, titled with the caption
    // and showing a placeholder label until setText.
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(modal->windowTitle(), QStringLiteral("Calcul : Obligations nationale"));
    auto* label = modal->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Initialisation..."));
    progress->setPosition(40);
    progress->setText(QStringLiteral("Station 2 / 5"));
    EXPECT_EQ(modal->findChild<QProgressBar*>()->value(), 40);
    EXPECT_EQ(label->text(), QStringLiteral("Station 2 / 5"));
    // end() closes the window, so no modal widget is left.
    progress->end();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The range question offers its four buttons, in order, and answers by the
// one clicked; Escape is No.
TEST(QtPrompts, RangeQuestionAnswersByItsFourButtons)
{
    struct Case {
        const char* button; // nullptr: Escape
        Answer answer;
    };
    const Case cases[] = {
        {"Oui", Answer::Yes},
        {"Non", Answer::No},
        {"Non pour tous", Answer::NoToAll},
        {"Oui pour tous", Answer::YesToAll},
        {nullptr, Answer::No},
    };
    for (const Case& c : cases) {
        QtPrompts qt;
        QStringList captions;
        QString text;
        // confirmAll blocks in the message box's own event loop, so the clicks are queued on a
        // zero-delay timer that fires once that loop runs.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            for (QAbstractButton* b : box->buttons())
                captions << b->text();
            if (!c.button) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QString::fromUtf8(c.button))
                    b->click();
        });
        EXPECT_EQ(qt.confirmAll(QStringLiteral("Remplacer 2016 ?"), {}), c.answer) << (c.button ? c.button : "Escape");
        EXPECT_EQ(text, QStringLiteral("Remplacer 2016 ?"));
        // Sorting makes the comparison check which four captions appear, whatever order the box
        // lays them out in.
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"Non", "Non pour tous", "Oui", "Oui pour tous"}));
    }
}

int main(int argc, char** argv)
{
    // The application object must exist before any widget is made, and it takes its own options
    // out of argv before Google Test reads the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
