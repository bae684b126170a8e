#pragma once

#include <QString>

class QWidget;

namespace quendal {

// The standard input-error report: a beep, the message in a warning box with
// one OK button, then the focus on `aControl` when one is given.
void ShowErrorAndFocus(const QString& aMessage, QWidget* aControl = nullptr);

} // namespace quendal
