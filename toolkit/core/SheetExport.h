#pragma once

// The spreadsheet export of a grid, without any window: the sheet built from
// the grid's visible columns and all the rows of its dataset (title, headers,
// widths, alignments, number formats by field type, values by field type),
// and its writing as an .xlsx file laid out as a printable table:
//
//   A1        the title, bold, centred across the table's columns
//   row 3     one bold, centred header per column
//   rows 4..  one row per dataset row, in dataset order
//
// with borders around the table (medium outside, thin inside), the print
// area from A1 to the last column and row, the rows 1 to 3 repeated on every
// page, the footer "Page &P", the orientation and the print zoom.

#include "platform/db/Dataset.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>
#include <vector>

namespace quendal {

enum class SheetAlignment { Left, Right, Center };

// A column of the grid, as the sheet takes it.
struct SheetColumn {
    QString field;       // field of the dataset shown in the column
    QString title;       // the column's title caption
    int widthPixels = 64;
    SheetAlignment alignment = SheetAlignment::Left;
};

struct Sheet {
    QString title;
    QList<SheetColumn> columns;
    // Number format of each column, as French Excel writes it ("jj/mm/aaaa",
    // "@", "# ##0,00"...); empty for the standard format.
    QStringList numberFormats;
    // The values, row after row (columns.size() per row): a null QVariant
    // for an empty cell, QString, double, bool, QDate or QDateTime.
    std::vector<QVariant> cells;
    bool landscape = false;
    int zoom = 100;
    // The building stopped on the user's request before the last row.
    bool stopped = false;

    int rowCount() const { return columns.isEmpty() ? 0 : int(cells.size() / size_t(columns.size())); }
    const QVariant& cell(int row, int column) const { return cells[size_t(row) * size_t(columns.size()) + size_t(column)]; }
};

// Letters of a column numbered from 1: "A" to "Z", then "AA" (27), "AZ"
// (52), "BA" (53) ... "ZZ" (702).
QString columnLetters(int column);

// The number format of a column by the type of its field, in French Excel
// terms: numbers take the field's display format with "," as the thousands
// separator (a no-break space) and "." as the decimal comma; dates and
// timestamps "jj/mm/aaaa"; every other type "@" (text).
QString frenchNumberFormat(const db::FieldInfo& field);
// The same format as an .xlsx file stores it (English codes: "dd/mm/yyyy",
// "#,##0.00"); "General" for an empty format.
QString xlsxNumberFormat(const QString& frenchFormat);

// The value a cell receives for a value of a field: a boolean with display
// values ("Oui;Non") gives the text for true or false, without them the
// boolean itself; dates and timestamps their date; texts their text; any
// other type its value as a number when it reads as one, else its text.
QVariant sheetValue(const db::FieldInfo& field, const QVariant& value);

// Builds the sheet from every row of the dataset, from the first, in its
// order (the dataset's cursor does not move). `step` is called after each
// row; when it returns false the building stops there and the sheet is
// marked stopped. Columns whose field the dataset lacks are left empty.
Sheet buildSheet(const db::Dataset& dataset, const QList<SheetColumn>& columns, const QString& title,
                 const std::function<bool()>& step = {});

// Why a sheet could not be written.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the sheet as an .xlsx file (replacing `path`). Raises SheetError.
void writeXlsx(const Sheet& sheet, const QString& path);

} // namespace quendal
