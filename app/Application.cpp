/*
 * Passes every event Qt delivers through guardedNotify, which wraps the ordinary
 * QApplication::notify call for that event.
 */
#include "Application.h"

#include "toolkit/ui/WindowGuard.h"

namespace quendal {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    return guardedNotify([&] { return QApplication::notify(receiver, event); });
}

} // namespace quendal
