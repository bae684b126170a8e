/*
 * Tests the guard that catches exceptions escaping from window actions, slots and event delivery,
 * shows each one as an error message and leaves the program running. The fixture installs scripted
 * prompts for the whole test, so each message shown can be read back by kind. guarded runs one
 * action for a window, guardedSlot wraps a slot of a signal connection, and guardedNotify wraps
 * event delivery, logging to stderr as well as showing.
 */
#include "toolkit/ui/WindowGuard.h"

#include "platform/db/Error.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "toolkit/core/TextFile.h"

#include "platform/testsupport/QtPrinters.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace quendal;

namespace {

class WindowGuardTest : public ::testing::Test {
protected:
    // The error messages the code under test has shown through the scripted prompts so far.
    QStringList errors() const { return prompts.messages(ui::MessageKind::Error); }

    ui::ScriptedPrompts prompts;
    // Declared after prompts because it refers to them: members are built in declaration order and
    // destroyed in reverse, so the prompts outlive the scope.
    ui::PromptsScope scope{prompts};
};

// A window whose handling of one event type throws, as a window without the
// guard would.
class ThrowingWidget : public QWidget {
public:
    static QEvent::Type failingEvent()
    {
        // Registered once, on the first call, and kept in a function-local static, so every call
        // returns the same event type.
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == failingEvent())
            throw db::DbError(QStringLiteral("le serveur a fermé la connexion de manière inattendue"));
        return QWidget::event(e);
    }
};

} // namespace

TEST_F(WindowGuardTest, ShowsTheMessageOfEveryKindOfFailure)
{
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* shown;
    };
    // Each kind of exception shows its text after "Erreur : "; a thrown value that is no exception
    // at all shows a fixed message instead.
    const Case cases[] = {
        {"database", [] { throw db::DbError(QStringLiteral("la relation « t_step » n'existe pas"), "42P01"); },
         "Erreur : la relation « t_step » n'existe pas"},
        {"file", [] { throw FileError(QStringLiteral("Impossible d'écrire le fichier /x/AS_List.dat")); },
         "Erreur : Impossible d'écrire le fichier /x/AS_List.dat"},
        {"standard", [] { throw std::runtime_error("échec"); }, "Erreur : échec"},
        {"anything", [] { throw 42; }, "Erreur : erreur inattendue"},
    };
    for (const Case& c : cases) {
        prompts.clear();
        QWidget window;
        EXPECT_FALSE(guarded(&window, c.action)) << c.name;
        EXPECT_EQ(errors(), QStringList{QString::fromUtf8(c.shown)}) << c.name;
    }

    prompts.clear();
    bool ran = false;
    // A null window is accepted: the action runs, the result is true and nothing is shown.
    EXPECT_TRUE(guarded(nullptr, [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(WindowGuardTest, AFailedActionLeavesTheWindowUsable)
{
    QWidget window;
    window.show();
    ASSERT_FALSE(QGuiApplication::overrideCursor());
    // The action hides and disables the window and pushes the wait cursor twice; after the failure
    // the window is shown and enabled again and both cursors are gone.
    EXPECT_FALSE(guarded(&window, [&] {
        window.hide();
        window.setEnabled(false);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        throw db::DbError(QStringLiteral("perte de la connexion"));
    }));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    EXPECT_EQ(errors(), QStringList{"Erreur : perte de la connexion"});

    // A window that was hidden before stays hidden; an hourglass set before
    // the action is not the guard's to take away.
    window.hide();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Only what the action changed is put back, so a state set before the call is left as it was.
    guarded(&window, [] { throw std::runtime_error("x"); });
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QGuiApplication::overrideCursor());
    QGuiApplication::restoreOverrideCursor();
}

TEST_F(WindowGuardTest, GuardedSlotsCatchWhatTheirActionThrowsAndGetTheSignalsArguments)
{
    struct Window : QWidget {
        int clicks = 0;
        void click()
        {
            ++clicks;
            throw db::DbError(QStringLiteral("connexion perdue"));
        }
        void valueSet(int v) { values << v; }
        QList<int> values;
    } window;
    auto* button = new QPushButton(&window);
    // The slot is guarded, so the exception stops in the guard and never reaches the click, and
    // each click adds its own message.
    QObject::connect(button, &QPushButton::clicked, &window, guardedSlot(&window, &Window::click));
    auto* spin = new QSpinBox(&window);
    QObject::connect(spin, &QSpinBox::valueChanged, &window, guardedSlot(&window, &Window::valueSet));
    int fromLambda = 0;
    // Both slots receive the spin box value; the lambda's throw does not stop the value from
    // reaching the member slot.
    QObject::connect(spin, &QSpinBox::valueChanged, &window, guardedSlot(&window, [&](int v) {
                         fromLambda = v;
                         throw std::runtime_error("valeur refusée");
                     }));

    EXPECT_NO_THROW(button->click());
    EXPECT_NO_THROW(button->click());
    EXPECT_EQ(window.clicks, 2);
    EXPECT_NO_THROW(spin->setValue(7));
    EXPECT_EQ(window.values, QList<int>{7});
    EXPECT_EQ(fromLambda, 7);
    EXPECT_EQ(errors(), (QStringList{"Erreur : connexion perdue", "Erreur : connexion perdue",
                                     "Erreur : valeur refusée"}));
}

TEST_F(WindowGuardTest, TheLastLineLogsAndShowsWhatEscapesAnEventAndGoesOn)
{
    ThrowingWidget widget;
    QEvent failing(ThrowingWidget::failingEvent());
    ::testing::internal::CaptureStderr();
    // The base-class notify is named explicitly, so the event is delivered by QApplication itself;
    // the exception is caught, logged, shown, and the event counts as not handled.
    const bool handled = guardedNotify([&] { return qApp->QApplication::notify(&widget, &failing); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(handled);
    EXPECT_NE(log.find("le serveur a fermé la connexion de manière inattendue"), std::string::npos) << log;
    EXPECT_EQ(errors(), QStringList{"Erreur : le serveur a fermé la connexion de manière inattendue"});

    // Events that do not fail are delivered as usual.
    QEvent other(QEvent::User);
    EXPECT_NO_THROW(guardedNotify([&] { return qApp->QApplication::notify(&widget, &other); }));
    // The second event throws nothing, so no message is added to the first one.
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(WindowGuardTest, AFailureWhileTheBoxIsShownIsOnlyLogged)
{
    // The box runs its own event loop: an escaped failure there must not
    // open a box over the box.
    struct NestingPrompts : ui::Prompts {
        std::unique_ptr<ui::Progress> progress() override { return nullptr; }
        ui::Answer ask(const ui::Question&) override { return ui::Answer::No; }
        ui::Answer choose(const QString&, const QString&, const QString&, const QString&) override
        {
            return ui::Answer::Cancel;
        }
        bool confirm(const QString&, const QString&) override { return false; }
        void beep() override {}
        std::optional<int> chooseYear(int) override { return std::nullopt; }
        void message(ui::MessageKind, const QString& text, const QString&) override
        {
            shown << text;
            // Only the first message starts a second failure, so this nesting stops after one
            // level.
            if (shown.size() == 1)
                guardedNotify([]() -> bool { throw std::runtime_error("seconde panne"); });
        }
        QStringList shown;
    } nesting;
    ui::PromptsScope inner(nesting);
    ::testing::internal::CaptureStderr();
    guardedNotify([]() -> bool { throw std::runtime_error("première panne"); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Only the first failure is shown; the one that happens during its message only reaches the
    // log.
    EXPECT_EQ(nesting.shown, QStringList{"Erreur : première panne"});
    EXPECT_NE(log.find("seconde panne"), std::string::npos) << log;
}
