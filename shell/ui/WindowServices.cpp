/*
 * Implements the input-error report through the prompts service, and the date-field exit handler
 * that rewrites the field's text.
 */
#include "shell/ui/WindowServices.h"

#include "platform/ui/Prompts.h"
#include "shell/core/Services.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QWidget>

namespace quendal {

void ShowErrorAndFocus(const QString& aMessage, QWidget* aControl)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, aMessage);
    // A null or disabled control is left where it is.
    if (aControl && aControl->isEnabled())
        aControl->setFocus();
}

void CorrectDateExit(TEnhancedEdit* Sender)
{
    if (Sender)
        Sender->setText(CorrectDateText(Sender->text()));
}

} // namespace quendal
