#pragma once

// The controls the sludge, by-product and reuse windows share: their number
// fields (entered, or computed and read-only), their receiving-code fields,
// the date picker, the headings of their columns and the columns of their
// lists.

#include <QString>
#include <Qt>

class QDateEdit;
class QLabel;
class QWidget;

namespace quendal {

namespace db {
class Dataset;
}
class TEnhancedDBGrid;
class TEnhancedEdit;

// A quantity typed by the user: decimal, two decimals, right-aligned, at
// most 8 characters, no negative value, refused from 10 000 000, never left
// empty, the focus colour; tag 0.
TEnhancedEdit* enteredNumber(QWidget* parent, const QString& name);
// A computed share or quantity: the same number, read-only on the button
// colour, out of the tab order; tag 0.
TEnhancedEdit* computedNumber(QWidget* parent, const QString& name);
// A receiving works' SANDRE code: text, at most 12 characters, trimmed when
// left; tag 1.
TEnhancedEdit* receivingCode(QWidget* parent, const QString& name);
// A number as the fields show it, "%.*n" with two decimals.
void showNumber(TEnhancedEdit* field, double value);

// The date of an entry, in the long French format.
QDateEdit* entryDatePicker(QWidget* parent, const QString& name);

// A centred heading of a column of fields.
QLabel* heading(QWidget* parent, const QString& text);

// A column of a list: its title (centred, bold), its width in pixels, the
// alignment of its values and their display format.
void listColumn(db::Dataset* dataset, TEnhancedDBGrid* grid, const QString& field, const QString& title, int width,
                Qt::Alignment alignment, const QString& format = {});

} // namespace quendal
