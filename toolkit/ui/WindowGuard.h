#pragma once

// The window guard: every action a window runs for the user (a button, a
// menu item, a key, a double-click) goes through it, so that no exception
// crosses the event loop. A failed action shows the standard error box
// "Erreur : <message>" (the server's own message for a database error) and
// leaves the window usable: shown again when the action had hidden it,
// enabled again when it had disabled it, the hourglass taken away.
//
// Running an action now:
//
//     guarded(this, [this] { reopenList(); });
//
// Wiring a signal to an action (the signal's arguments are passed on when
// the action takes them):
//
//     connect(button, &QPushButton::clicked, this, guardedSlot(this, &TMyWindow::ButtonClick));
//     connect(action, &QAction::triggered, this, guardedSlot(this, [this] { ... }));
//
// The program's application object catches what escapes all the same
// (guardedNotify), and start-up failures are reported with showActionError.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace quendal {

// The text of an exception for the user: the server's message of a database
// error, the message of a file error, what() of any other exception, and
// "erreur inattendue" for anything that is not an exception.
QString exceptionMessage(const std::exception_ptr& error);

// The standard error box: a beep and "Erreur : <message>", through the
// process-wide prompts. Never throws: when even the box fails, the message
// goes to the standard error output.
void showActionError(const QString& message) noexcept;

namespace detail {

// What an action may leave behind when it fails half-way, noted before it
// runs and put right after the failure.
class ActionScope {
public:
    explicit ActionScope(QWidget* window) noexcept;
    // Called from inside the catch block: reports the exception being
    // handled and makes the window usable again.
    void failed() noexcept;

private:
    QPointer<QWidget> m_window;
    bool m_visible = false;
    bool m_enabled = false;
    bool m_overrideCursor = false;
};

// Reports the exception being handled by a catch block of the application's
// event delivery: on the standard error output, then in the error box.
void reportEscapedException() noexcept;

} // namespace detail

// Runs `action` under the guard of `window` (may be null). True when it ran
// to its end, false when it failed (the user has seen why).
template <typename F>
bool guarded(QWidget* window, F&& action) noexcept
{
    detail::ActionScope scope(window);
    try {
        std::invoke(std::forward<F>(action));
        return true;
    } catch (...) {
        scope.failed();
        return false;
    }
}

// A slot for connect(): runs `action` under the guard of `window`. `action`
// is a callable, or a member function of the window's class; it receives
// the signal's arguments when it takes them, none otherwise.
template <typename W, typename F>
auto guardedSlot(W* window, F action)
{
    static_assert(std::is_base_of_v<QWidget, W>, "the guard belongs to a window");
    return [window, action](const auto&... args) {
        guarded(window, [&] {
            if constexpr (std::is_member_function_pointer_v<F>) {
                if constexpr (std::is_invocable_v<F, W*, decltype(args)...>)
                    std::invoke(action, window, args...);
                else
                    std::invoke(action, window);
            } else {
                if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
                    std::invoke(action, args...);
                else
                    std::invoke(action);
            }
        });
    };
}

// The application's last line: delivers one event through `deliver` (the
// base class's notify) and catches what escapes it, which is logged and
// shown in the error box; the event counts as not handled and the program
// goes on.
template <typename F>
bool guardedNotify(F&& deliver) noexcept
{
    try {
        return std::forward<F>(deliver)();
    } catch (...) {
        detail::reportEscapedException();
        return false;
    }
}

} // namespace quendal
