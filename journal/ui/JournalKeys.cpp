/*
 * Filters the events of one journal window on its behalf; true means the event is swallowed. Only
 * events of widgets inside `window` are looked at: key presses first, then the memo's focus
 * changes.
 */
#include "journal/ui/JournalKeys.h"

#include "journal/ui/JournalFrame.h"
#include "toolkit/ui/WindowGuard.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace quendal {

bool JournalKeys::filter(QObject* watched, QEvent* event) const
{
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window)
        return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QLatin1String("|"))
            return true;
        // Only unmodified Insert and Delete on the grid, in the list state; both keys are
        // swallowed even when nothing runs, such as Insert on a list with rows.
        if (watched == grid && window->listState() && key->modifiers() == Qt::NoModifier) {
            if (key->key() == Qt::Key_Insert) {
                if (!window->hasRow())
                    guarded(window, add);
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                if (window->hasRow())
                    guarded(window, remove);
                return true;
            }
        }
    }
    if (watched == memo && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) &&
        !memo->isReadOnly()) {
        // An editable memo turns cyan on focus and back to the window colour on leaving; a
        // read-only memo keeps its palette.
        QPalette p = memo->palette();
        p.setColor(QPalette::Base, event->type() == QEvent::FocusIn ? QColor(Qt::cyan)
                                                                    : window->palette().color(QPalette::Window));
        memo->setPalette(p);
    }
    return false;
}

} // namespace quendal
