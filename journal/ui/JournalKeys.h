#pragma once

// The keys the event and comment journals add to their frame: the character
// "|" never reaches a control; in the list, Insert adds only while the list
// is empty and Delete deletes the current row (list state only); the memo is
// painted aqua while it has the focus.

#include <functional>

class QEvent;
class QObject;
class QPlainTextEdit;
class QWidget;

namespace quendal {

class TJournalFrame;

struct JournalKeys {
    TJournalFrame* window;
    QWidget* grid;
    QPlainTextEdit* memo;
    std::function<void()> add;
    std::function<void()> remove;

    // True when the event was taken (it goes no further).
    bool filter(QObject* watched, QEvent* event) const;
};

} // namespace quendal
