#pragma once

// The program's application object: the last line against an exception that
// escaped a window's guard. What reaches the event loop is logged on the
// standard error output and shown in the error box, and the program goes on.

#include <QApplication>

namespace quendal {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace quendal
