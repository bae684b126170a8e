#pragma once

#include <QString>

class QWidget;

namespace quendal {

class TEnhancedEdit;

// The standard input-error report: a beep, the message in a warning box with
// one OK button, then the focus on `aControl` when one is given.
void ShowErrorAndFocus(const QString& aMessage, QWidget* aControl = nullptr);

// The exit handler of date fields: a year becomes the first of January of
// that year, a date is rewritten "dd/mm/yyyy", anything unreadable becomes the
// first of January of the current year (see CorrectDateText).
void CorrectDateExit(TEnhancedEdit* Sender);

} // namespace quendal
