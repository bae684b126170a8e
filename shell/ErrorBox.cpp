/*
 * Reports an input error through the shared prompts and moves the focus to the control only when
 * it can take it.
 */
#include "shell/ErrorBox.h"

#include "platform/ui/Prompts.h"

#include <QWidget>

namespace quendal {

void ShowErrorAndFocus(const QString& aMessage, QWidget* aControl)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, aMessage);
    if (aControl && aControl->isEnabled())
        aControl->setFocus();
}

} // namespace quendal
