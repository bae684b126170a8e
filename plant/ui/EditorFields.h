#pragma once

// The fields of the yearly editors (dimensions, local obligations): a year
// driven by its arrows and the box of the years they cover, typed number
// fields read and shown as optional values, the two states of a field that
// the rules lock and unlock, and the row of their buttons.

#include <QString>

#include <optional>

class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace quendal {

class TEnhancedEdit;
class TUpDown;

// A read-only year field driven by `upDown`, 1990 to 2100, no separator.
TEnhancedEdit* yearField(QWidget* parent, TUpDown*& upDown);
QHBoxLayout* yearRow(TEnhancedEdit* edit, TUpDown* upDown);

// The box " Années " of an editor: "De" the first year " à " the last, each
// a year field driven by its arrows.
QGroupBox* yearsBox(QWidget* parent, TEnhancedEdit*& first, TUpDown*& firstUpDown, TEnhancedEdit*& last,
                    TUpDown*& lastUpDown);
// Shows the years of the box without running the arrows' handlers.
void showYears(TUpDown* firstUpDown, TUpDown* lastUpDown, int firstYear, int lastYear);

// The buttons "Valider" and "Annuler" of an editor, made here, and their row
// at the right, to be laid out under the fields.
QHBoxLayout* validateCancelRow(QWidget* parent, QPushButton*& ok, QPushButton*& cancel);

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
