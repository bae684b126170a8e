#pragma once

// Helpers of the window tests (offscreen, driven with QTest).

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quendal::testing {

// Runs `action` on the modal dialog that the code under test is about to
// show with exec(), once it is up. The action must close it.
inline void whenModal(std::function<void(QDialog*)> action, int tries = 200)
{
    QTimer::singleShot(0, [action, tries] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible())
            action(dialog);
        else if (tries > 0)
            whenModal(action, tries - 1);
    });
}

// Focus entry and exit as the field sees them when the user tabs in and out.
inline void enter(QWidget* w)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &in);
}

inline void leave(QWidget* w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

// Types a text key by key, accented letters included (QTest only knows ASCII).
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const int key = c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

} // namespace quendal::testing
