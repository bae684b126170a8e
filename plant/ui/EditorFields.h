#pragma once

// The fields of the yearly editors (dimensions, local obligations): a year
// driven by its arrows, typed number fields read and shown as optional
// values, and the two states of a field that the rules lock and unlock.

#include <QString>

#include <optional>

class QHBoxLayout;
class QWidget;

namespace quendal {

class TEnhancedEdit;
class TUpDown;

// A read-only year field driven by `upDown`, 1990 to 2100, no separator.
TEnhancedEdit* yearField(QWidget* parent, TUpDown*& upDown);
QHBoxLayout* yearRow(TEnhancedEdit* edit, TUpDown* upDown);

// A right-aligned number field: `decimals` 0 makes it a whole number;
// `maximum` 0 means none; `allowNull`: it may be left empty.
TEnhancedEdit* numberField(QWidget* parent, int decimals, qint64 maximum, int maxLength, bool allowNull);

// The value of a number field, nothing when it is empty.
std::optional<double> decimalOf(const TEnhancedEdit* e);
std::optional<qint64> integerOf(const TEnhancedEdit* e);
// Shows a value with its decimals (thousands separated), empty for nothing.
void showNumber(TEnhancedEdit* e, const std::optional<double>& v, int decimals);

// A field the rules open (window colour, focus colour, in the tab order,
// editable) or lock (button face, no focus colour, out of the tab order,
// read-only).
void setFieldActive(TEnhancedEdit* e, bool active);

} // namespace quendal
