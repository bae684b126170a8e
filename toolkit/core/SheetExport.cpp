/*
 * buildSheet turns the dataset's rows into a Sheet. Each cell value is converted by field type,
 * and each column gets a French number-format code derived from its display format. writeXlsx then
 * streams that Sheet through libxlsxwriter into a SaveFile's temporary file and commits it only
 * after the workbook has closed without error. Formats creates each lxw_format once per column and
 * kind and reuses it. The title sits in row 0, the header in row 2 and the data from row 3. Every
 * failure raises SheetError.
 */
#include "toolkit/core/SheetExport.h"

#include "platform/system/SaveFile.h"
#include "toolkit/core/FrenchFormat.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

#include <cmath>
#include <memory>

namespace quendal {

QString columnLetters(int column)
{
    if (column < 1)
        return QString();
    if (column <= 26)
        return QString(QChar(u'A' + column - 1));
    // Two letters: the first for Y div 26, the second for (Y mod 26) + Z,
    // letters counted from A = 1 (Z = 26 needs the shift).
    const int y = column % 26 != 0 ? column : column - 1;
    const int z = column % 26 != 0 ? 0 : 1;
    return QString(QChar(u'A' + y / 26 - 1)) + QString(QChar(u'A' + (y % 26 + z) - 1));
}

QString frenchNumberFormat(const db::FieldInfo& field)
{
    switch (field.type) {
    case db::FieldType::Integer:
    case db::FieldType::Double: {
        QString f = field.displayFormat;
        // Every "," becomes a no-break space, but only the first "." becomes a comma. "#,##0.00"
        // becomes "# ##0,00".
        f.replace(QLatin1Char(','), kThousandsSeparator);
        const qsizetype point = f.indexOf(QLatin1Char('.'));
        if (point >= 0)
            f[point] = kDecimalSeparator;
        return f;
    }
    case db::FieldType::Date:
    case db::FieldType::DateTime: return QStringLiteral("jj/mm/aaaa");
    default: return QStringLiteral("@");
    }
}

QString xlsxNumberFormat(const QString& frenchFormat)
{
    // "General" is the code setNumberFormat leaves unset, so these columns keep the library's
    // default format.
    if (frenchFormat.isEmpty() || frenchFormat.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("General");
    // French codes differ from the stored ones by their separators and their
    // date letters (jour, année); literal text in quotes is left alone.
    QString out;
    bool quoted = false;
    for (QChar c : frenchFormat) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted) {
            // This reverses frenchNumberFormat and also accepts U+202F. "jj/mm/aaaa" becomes
            // "dd/mm/yyyy", and "# ##0,00" becomes "#,##0.00".
            if (c == kThousandsSeparator || c == QChar(0x202F))
                c = QLatin1Char(',');
            else if (c == kDecimalSeparator)
                c = QLatin1Char('.');
            else if (c == QLatin1Char('j') || c == QLatin1Char('J'))
                c = QLatin1Char('d');
            else if (c == QLatin1Char('a') || c == QLatin1Char('A'))
                c = QLatin1Char('y');
        }
        out += c;
    }
    return out;
}

QVariant sheetValue(const db::FieldInfo& field, const QVariant& value)
{
    // A null or invalid value becomes an empty QVariant, which writeValue writes as a blank cell.
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (field.type) {
    case db::FieldType::Boolean: {
        // A boolean with a two-text format such as "Oui;Non" is exported as that text rather than
        // as a spreadsheet boolean.
        if (field.displayFormat.contains(QLatin1Char(';')))
            return displayText(field, value);
        return QVariant(db::toBoolean(value));
    }
    case db::FieldType::Date: return QVariant(db::toDate(value));
    case db::FieldType::DateTime: return QVariant(db::toDateTime(value));
    case db::FieldType::Text: return QVariant(db::toText(value));
    case db::FieldType::Integer:
    case db::FieldType::Double: {
        const double d = db::toDouble(value);
        // A NaN or infinite value cannot be written as a number, so it goes out as its text.
        if (std::isfinite(d))
            return QVariant(d);
        return QVariant(db::toText(value));
    }
    case db::FieldType::Bytes:
    case db::FieldType::Unknown: break;
    }
    // Bytes and unknown types go through their text. If that text reads as a decimal, the cell
    // becomes a number instead.
    const QString text = field.type == db::FieldType::Bytes ? displayText(field, value) : db::toText(value);
    if (const std::optional<double> d = readDecimal(text))
        return QVariant(*d);
    return QVariant(text);
}

Sheet buildSheet(const db::Dataset& dataset, const QList<SheetColumn>& columns, const QString& title,
                 const std::function<bool()>& step)
{
    Sheet sheet;
    sheet.title = title;
    sheet.columns = columns;
    QList<int> indexes;
    for (const SheetColumn& c : columns) {
        // A field missing from the dataset gives index -1. Its column then gets the text format
        // "@" and empty cells.
        const int index = dataset.fieldIndex(c.field);
        indexes << index;
        sheet.numberFormats << (index >= 0 ? frenchNumberFormat(dataset.fieldInfo(index)) : QStringLiteral("@"));
    }
    // A closed dataset still yields the columns and their formats, but no cells.
    if (!dataset.isOpen())
        return sheet;
    const int rows = dataset.rowCount();
    // Cells are stored row by row, one value per column.
    sheet.cells.reserve(size_t(rows) * size_t(columns.size()));
    for (int r = 0; r < rows; ++r) {
        for (int index : indexes)
            sheet.cells.push_back(index >= 0 ? sheetValue(dataset.fieldInfo(index), dataset.value(r, index))
                                             : QVariant());
        // step runs after each row is complete. stopped is set only when rows remain, so stopping
        // after the last row does not count as stopped.
        if (step && !step()) {
            sheet.stopped = r + 1 < rows;
            break;
        }
    }
    return sheet;
}

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const
    {
        // The deleter only acts on error paths. On success, writeWorkbook releases the pointer and
        // closes the workbook itself.
        if (wb)
            workbook_close(wb);
    }
};

[[noreturn]] void fail(const QString& what, lxw_error error)
{
    throw SheetError((what + QStringLiteral(" : ") + QString::fromUtf8(lxw_strerror(error))).toStdString());
}

void check(lxw_error error, const char* what)
{
    if (error != LXW_NO_ERROR)
        fail(QString::fromLatin1(what), error);
}

uint8_t alignmentOf(SheetAlignment a)
{
    switch (a) {
    case SheetAlignment::Right: return LXW_ALIGN_RIGHT;
    case SheetAlignment::Center: return LXW_ALIGN_CENTER;
    case SheetAlignment::Left: break;
    }
    return LXW_ALIGN_LEFT;
}

// The formats of one worksheet, made once per kind of cell: a column's
// body, its last row and its header differ only by their borders.
class Formats {
public:
    Formats(lxw_workbook* wb, const Sheet& sheet) : m_wb(wb), m_sheet(sheet)
    {
        // m_last is the last column's index, which cell() uses to draw the medium right border.
        m_last = int(sheet.columns.size()) - 1;
        for (int c = 0; c <= m_last; ++c) {
            lxw_format* f = workbook_add_format(wb);
            format_set_align(f, alignmentOf(sheet.columns[c].alignment));
            setNumberFormat(f, c);
            m_column << f;
        }
    }

    lxw_format* title()
    {
        if (!m_title) {
            m_title = workbook_add_format(m_wb);
            format_set_bold(m_title);
            format_set_align(m_title, LXW_ALIGN_CENTER_ACROSS);
            // The two calls set the horizontal and the vertical alignment separately, so both are
            // kept.
            format_set_align(m_title, LXW_ALIGN_VERTICAL_CENTER);
        }
        return m_title;
    }
    lxw_format* column(int c) const { return m_column[c]; }

    // kind: 0 header, 1 body, 2 last row of the table.
    lxw_format* cell(int kind, int c, bool lastRow)
    {
        // The key is (kind * 2 + lastRow) * 10000 + c. For the body of column 3 on the last row,
        // that is (2 + 1) * 10000 + 3 = 30003. Keys stay distinct as long as there are fewer than
        // 10000 columns.
        const int key = (kind * 2 + (lastRow ? 1 : 0)) * 10000 + c;
        auto it = m_cells.constFind(key);
        if (it != m_cells.constEnd())
            return it.value();
        lxw_format* f = workbook_add_format(m_wb);
        if (kind == 0) {
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
        } else {
            format_set_align(f, alignmentOf(m_sheet.columns[c].alignment));
            setNumberFormat(f, c);
        }
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        format_set_text_wrap(f);
        // The outside edges of the table are medium and the inner lines are thin. The header's
        // bottom is medium only when there are no rows, which closes an empty table.
        format_set_left(f, c == 0 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        format_set_right(f, c == m_last ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        format_set_top(f, kind == 0 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        format_set_bottom(f, lastRow ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        m_cells.insert(key, f);
        return f;
    }

private:
    void setNumberFormat(lxw_format* f, int c)
    {
        const QString code = xlsxNumberFormat(m_sheet.numberFormats.value(c));
        if (code != QLatin1String("General"))
            format_set_num_format(f, code.toUtf8().constData());
    }

    lxw_workbook* m_wb;
    const Sheet& m_sheet;
    int m_last = -1;
    QList<lxw_format*> m_column;
    lxw_format* m_title = nullptr;
    QHash<int, lxw_format*> m_cells;
};

// The longest text a cell holds.
constexpr qsizetype kMaxCellText = 32767;

lxw_datetime toLxw(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Milliseconds are folded into fractional seconds.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

void writeValue(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const QVariant& v, lxw_format* f)
{
    lxw_error e = LXW_NO_ERROR;
    switch (v.typeId()) {
    case QMetaType::UnknownType: e = worksheet_write_blank(ws, row, col, f); break;
    case QMetaType::Double: e = worksheet_write_number(ws, row, col, v.toDouble(), f); break;
    case QMetaType::Bool: e = worksheet_write_boolean(ws, row, col, v.toBool() ? 1 : 0, f); break;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // A plain date is written as midnight UTC of that day.
        const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0), Qt::UTC)
                                                            : v.toDateTime();
        // Invalid values and years before 1900 are written as blank cells instead of dates.
        if (!dt.isValid() || dt.date().year() < 1900) {
            e = worksheet_write_blank(ws, row, col, f);
        } else {
            lxw_datetime d = toLxw(dt);
            e = worksheet_write_datetime(ws, row, col, &d, f);
        }
        break;
    }
    default: {
        QString text = v.toString();
        // 32767 characters is the xlsx limit for a cell's text. Longer text is cut to fit.
        if (text.size() > kMaxCellText)
            text.truncate(kMaxCellText);
        // An empty string is written as a blank cell, not as an empty string cell.
        e = text.isEmpty() ? worksheet_write_blank(ws, row, col, f)
                           : worksheet_write_string(ws, row, col, text.toUtf8().constData(), f);
    }
    }
    check(e, "écriture d'une cellule");
}

} // namespace

namespace {

// This is declared ahead so that writeXlsx can call it while its definition follows.
void writeWorkbook(const Sheet& sheet, const QString& file, const QString& path);

} // namespace

void writeXlsx(const Sheet& sheet, const QString& path)
{
    // Written to a file of our own beside the target and renamed over it once
    // whole: a failed export leaves a former file as it was.
    system::SaveFile file(path);
    if (!file.open())
        throw SheetError(("Impossible de créer le fichier " + path + " : " + file.errorString()).toStdString());
    // If writeWorkbook throws, commit is never reached, so the target file is not touched.
    writeWorkbook(sheet, file.temporaryFileName(), path);
    if (!file.commit())
        throw SheetError(("Impossible d'écrire le fichier " + path + " : " + file.errorString()).toStdString());
}

namespace {

// Writes the workbook into `file`; messages name `path`, the file it becomes.
void writeWorkbook(const Sheet& sheet, const QString& file, const QString& path)
{
    lxw_workbook_options options{};
    // Rows are written once, in order: the file is streamed instead of held.
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(file);
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(name.constData(), &options));
    if (!wb)
        throw SheetError(("Impossible de créer le fichier " + path).toStdString());
    // The single worksheet is always named "Feuil1".
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), "Feuil1");
    if (!ws)
        throw SheetError("Impossible de créer la feuille");

    const int columns = int(sheet.columns.size());
    const int rows = sheet.rowCount();
    Formats formats(wb.get(), sheet);

    for (int c = 0; c < columns; ++c)
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), sheet.columns[c].widthPixels / 5,
                                   formats.column(c)),
              "largeur de colonne");

    // A sheet with no columns gets no title, header or print area, but its page setup is still
    // written.
    if (columns > 0) {
        // The title, centred across the columns of the table.
        check(worksheet_write_string(ws, 0, 0, sheet.title.toUtf8().constData(), formats.title()), "titre");
        for (int c = 1; c < columns; ++c)
            check(worksheet_write_blank(ws, 0, lxw_col_t(c), formats.title()), "titre");
        for (int c = 0; c < columns; ++c)
            writeValue(ws, 2, lxw_col_t(c), QVariant(sheet.columns[c].title), formats.cell(0, c, rows == 0));
        for (int r = 0; r < rows; ++r) {
            const bool last = r == rows - 1;
            for (int c = 0; c < columns; ++c)
                writeValue(ws, lxw_row_t(r + 3), lxw_col_t(c), sheet.cell(r, c), formats.cell(1, c, last));
        }
        // With 10 rows, the data fills rows 3 to 12, and the print area covers rows 0 to 12.
        const int lastRow = rows + 2; // 0-based: the header is row 2
        check(worksheet_print_area(ws, 0, 0, lxw_row_t(lastRow), lxw_col_t(columns - 1)), "zone d'impression");
    }
    check(worksheet_set_footer(ws, "&CPage &P"), "pied de page");
    // Rows 0 to 2 (the title, the blank row and the header) repeat on every printed page.
    check(worksheet_repeat_rows(ws, 0, 2), "lignes de titre");
    if (sheet.landscape)
        worksheet_set_landscape(ws);
    else
        worksheet_set_portrait(ws);
    // A zoom outside 10 to 400 leaves the print scale at the library's default.
    if (sheet.zoom >= 10 && sheet.zoom <= 400)
        worksheet_set_print_scale(ws, uint16_t(sheet.zoom));

    // The pointer is released before closing so the deleter cannot close the workbook a second
    // time. The result of the close is checked because the file is written out at that point.
    lxw_workbook* raw = wb.release();
    const lxw_error closed = workbook_close(raw);
    if (closed != LXW_NO_ERROR)
        fail(QStringLiteral("Impossible d'écrire le fichier ") + path, closed);
}

} // namespace

} // namespace quendal
