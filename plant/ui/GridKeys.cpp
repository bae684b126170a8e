/*
 * Maps a grid's key presses to its actions. GridKeyDown runs the double-click callback on Return
 * or Enter, and clicks the add or remove button on Insert or Delete through clickIfOffered, which
 * skips a null, disabled or hidden button.
 */
#include "plant/ui/GridKeys.h"

#include <QAbstractButton>

namespace quendal {

namespace {

void clickIfOffered(QAbstractButton* button)
{
    if (button && button->isEnabled() && button->isVisible())
        button->click();
}

} // namespace

bool GridKeyDown(int key, const std::function<void()>& doubleClick, QAbstractButton* addButton,
                 QAbstractButton* removeButton)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (doubleClick)
            doubleClick();
        return true;
    case Qt::Key_Insert:
        clickIfOffered(addButton);
        return true;
    case Qt::Key_Delete:
        clickIfOffered(removeButton);
        return true;
    default:
        return false;
    }
}

} // namespace quendal
