#pragma once

// The controls the journal windows share: the number fields of the sludge,
// by-product and reuse windows (entered, or computed and read-only), their
// receiving-code fields, the year with its up-down, the date picker, the
// comment, the headings of their columns, the layout of their entry groups
// and the columns of their lists.

#include "toolkit/ui/EnhancedEdit.h"

#include <QString>
#include <Qt>

#include <initializer_list>
#include <vector>

class QDateTime;
class QDateEdit;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QWidget;

namespace quendal {

namespace db {
class Dataset;
}
class TEnhancedDBGrid;
class TUpDown;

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

// Shows in `shares` each of `values`' share of their total; nothing changes
// when the total is 0.
void showShares(const std::vector<TEnhancedEdit*>& values, const std::vector<TEnhancedEdit*>& shares);
// The same over the lines of a window, by their fields `value` and `share`.
template <class Lines, class Line = typename Lines::value_type>
void showShares(const Lines& lines, TEnhancedEdit* Line::*value, TEnhancedEdit* Line::*share)
{
    std::vector<TEnhancedEdit*> values;
    std::vector<TEnhancedEdit*> shown;
    for (const Line& l : lines) {
        values.push_back(l.*value);
        shown.push_back(l.*share);
    }
    showShares(values, shown);
}

// The year of an entry, chosen with its up-down only: read-only on the
// button colour, centred, four digits, a click gives it the focus; tag 1.
TEnhancedEdit* entryYear(QWidget* parent, const QString& name);
// The up-down of that year, 1990 to 2100, without thousands separator.
TUpDown* yearUpDown(QWidget* parent, TEnhancedEdit* year);

// The date of an entry, in the long French format.
QDateEdit* entryDatePicker(QWidget* parent, const QString& name);

// The text of a dated comment or event: a vertical scroll bar always,
// Tab leaves it.
QPlainTextEdit* commentEdit(QWidget* parent);

// A centred heading of a column of fields.
QLabel* heading(QWidget* parent, const QString& text);

// The layout of an entry group: the row `top` (the date or the year, left)
// above `lines`.
void stackEntry(QWidget* group, std::initializer_list<QWidget*> top, QLayout* lines);
// The layout of the comment and event entry groups: two labelled fields
// above the labelled comment, in that tab order.
void commentForm(QWidget* group, QLabel* firstLabel, QWidget* first, QLabel* secondLabel, QWidget* second,
                 QLabel* commentLabel, QPlainTextEdit* comment);

// "Suppression à la date du <dd/MM/yyyy> ?", asked; true when confirmed.
bool confirmDateDeletion(const QDateTime& date);

// A column of a list: its title (centred, bold), its width in pixels, the
// alignment of its values and their display format.
void listColumn(db::Dataset* dataset, TEnhancedDBGrid* grid, const QString& field, const QString& title, int width,
                Qt::Alignment alignment, const QString& format = {});
// Columns of a list that are not shown.
void hideColumns(db::Dataset* dataset, std::initializer_list<const char*> fields);

} // namespace quendal
