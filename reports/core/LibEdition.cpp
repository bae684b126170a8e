/*
 * Implements the filling helpers over SpreadsheetDoc and TextDoc. Numbers and dates become text
 * through numberText and dateText, which every text writer below goes through. The spreadsheet
 * writers pass straight to the document, and the named-cell lookups turn a document error into -1.
 * Each named-field writer hands a text-producing callback to writeField, which skips a missing
 * bookmark and turns any failure into a warning. The table writers act at the cursor placed by
 * WordGoToSignet, shading, typing and moving on cell by cell.
 */
#include "reports/core/LibEdition.h"

#include "platform/ui/Prompts.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/core/SheetExport.h"

#include <cmath>
#include <exception>
#include <functional>

namespace quendal::reports {

QString numberText(double value, int NS)
{
    // NaN and infinities raise a DocumentError; in a named field writeField catches it and shows
    // the warning, while in a table cell it reaches the caller.
    if (!std::isfinite(value))
        throw office::DocumentError(QStringLiteral("valeur non numérique refusée"));
    // NS 2 gives two decimals whatever the value; NS -3 asks GetNbDecim for the decimals that keep
    // three significant digits.
    const int decimals = NS < 0 ? GetNbDecim(value, -NS) : NS;
    return formatNumber(value, decimals);
}

QString dateText(const std::optional<QDate>& value, const QString& DateFormat)
{
    // An unset or invalid date, or one of 1940 or earlier, prints empty.
    if (!value || !value->isValid() || value->year() <= 1940)
        return QString();
    // The date is taken at midnight because formatDateTime works on a date and time.
    return formatDateTime(QDateTime(*value, QTime(0, 0)), DateFormat);
}

// --- spreadsheets ------------------------------------------------------------------

std::optional<double> optionalNumber(const db::Field& field)
{
    // NULL stays unset rather than becoming 0, so the optional writers can leave the cell empty.
    if (field.isNull())
        return std::nullopt;
    return field.toDouble();
}

std::optional<qint64> optionalInteger(const db::Field& field)
{
    if (field.isNull())
        return std::nullopt;
    return field.toLongLong();
}

int GetSheetIndex(const SpreadsheetDoc& doc, const QString& PageName)
{
    return doc.sheetIndex(PageName);
}

QString GetSheetName(const SpreadsheetDoc& doc, int PageIndex)
{
    return doc.sheetName(PageIndex);
}

namespace {

// A lookup of a named cell: -1 for a name or a sheet position that does not
// exist.
int lookup(const SpreadsheetDoc& doc, int WorkSheet, const QString& CellName,
           int (SpreadsheetDoc::*position)(int, const QString&) const)
{
    // Only a DocumentError becomes -1; any other exception reaches the caller.
    try {
        return (doc.*position)(WorkSheet, CellName);
    } catch (const office::DocumentError&) {
        return -1;
    }
}

} // namespace

int GetColByName(const SpreadsheetDoc& doc, int WorkSheet, const QString& CellName)
{
    return lookup(doc, WorkSheet, CellName, &SpreadsheetDoc::namedColumn);
}

int GetColByName(const SpreadsheetDoc& doc, const QString& PageName, const QString& CellName)
{
    // The sheet name is resolved before lookup's try, so whatever GetSheetIndex raises is not
    // turned into -1.
    return GetColByName(doc, GetSheetIndex(doc, PageName), CellName);
}

int GetRowByName(const SpreadsheetDoc& doc, int WorkSheet, const QString& CellName)
{
    return lookup(doc, WorkSheet, CellName, &SpreadsheetDoc::namedRow);
}

int GetRowByName(const SpreadsheetDoc& doc, const QString& PageName, const QString& CellName)
{
    return GetRowByName(doc, GetSheetIndex(doc, PageName), CellName);
}

QString ToChar(int column)
{
    return columnLetters(column);
}

void ExcelWriteLineString(SpreadsheetDoc& doc, int PageIndex, int Y, int X, const QString& Value)
{
    doc.writeText(PageIndex, Y, X, Value);
}

void ExcelWriteLineString(SpreadsheetDoc& doc, const QString& PageName, int Y, int X, const QString& Value)
{
    ExcelWriteLineString(doc, GetSheetIndex(doc, PageName), Y, X, Value);
}

void ExcelWriteLineInteger(SpreadsheetDoc& doc, int PageIndex, int Y, int X, qint64 Value, bool ShowIfZero)
{
    // A 0 without ShowIfZero writes nothing, leaving the template's cell content.
    if (Value != 0 || ShowIfZero)
        doc.writeNumber(PageIndex, Y, X, double(Value));
}

void ExcelWriteLineInteger(SpreadsheetDoc& doc, const QString& PageName, int Y, int X, qint64 Value, bool ShowIfZero)
{
    ExcelWriteLineInteger(doc, GetSheetIndex(doc, PageName), Y, X, Value, ShowIfZero);
}

void ExcelWriteLineDouble(SpreadsheetDoc& doc, int PageIndex, int Y, int X, double Value, bool ShowIfZero)
{
    // -0.0 compares equal to 0, so it is skipped too.
    if (Value != 0 || ShowIfZero)
        doc.writeNumber(PageIndex, Y, X, Value);
}

void ExcelWriteLineDouble(SpreadsheetDoc& doc, const QString& PageName, int Y, int X, double Value, bool ShowIfZero)
{
    ExcelWriteLineDouble(doc, GetSheetIndex(doc, PageName), Y, X, Value, ShowIfZero);
}

void DefinePrintAeras(SpreadsheetDoc& doc, int PageIndex, int EndColumn, int EndRow)
{
    doc.setPrintArea(PageIndex, EndColumn, EndRow);
}

void CopyFormat(SpreadsheetDoc& doc, int PageIndex, int _From, int _To, const QString& CopyType)
{
    // Compared exactly: "t" or "AT" is refused with the error.
    if (CopyType == QLatin1String("T"))
        doc.copyRow(PageIndex, _From, _To, office::RowCopy::Formats);
    else if (CopyType == QLatin1String("A"))
        doc.copyRow(PageIndex, _From, _To, office::RowCopy::All);
    else
        throw office::DocumentError(QStringLiteral("copie de ligne « %1 » non prise en charge").arg(CopyType));
}

void HideColumn(SpreadsheetDoc& doc, const QString& PageName, int Col)
{
    doc.hideColumn(GetSheetIndex(doc, PageName), Col);
}

void ExcelHideSheet(SpreadsheetDoc& doc, int PageIndex)
{
    doc.hideSheet(PageIndex);
}

void ExcelHideSheet(SpreadsheetDoc& doc, const QString& PageName)
{
    ExcelHideSheet(doc, GetSheetIndex(doc, PageName));
}

void ExcelSetHeader(SpreadsheetDoc& doc, const QString& Left, const QString& Right)
{
    doc.setHeader(Left, Right);
}

// --- text documents -------------------------------------------------------------

namespace {

// A named field written or cleared; a field the template lacks is left
// out, any failure told and passed over.
void writeField(TextDoc& doc, const QString& aField, const std::function<QString()>& text)
{
    // The reason is kept so that the warning is shown after the try, whichever exception type
    // carried it.
    QString reason;
    try {
        if (!doc.hasBookmark(aField))
            return;
        // text() runs inside the try, so a refused number is reported like a document failure; it
        // is not computed at all for a missing bookmark.
        doc.setBookmarkText(aField, text());
        return;
    } catch (const office::DocumentError& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    }
    ui::prompts().message(ui::MessageKind::Warning,
                          QStringLiteral("Erreur de remplissage : %1 (%2) !").arg(aField, reason));
}

} // namespace

void WriteWordFieldString(TextDoc& doc, const QString& aField, const QString& aFieldValue)
{
    // A whitespace-only value clears the field; a value with text is written untrimmed.
    writeField(doc, aField, [&] { return aFieldValue.trimmed().isEmpty() ? QString() : aFieldValue; });
}

void WriteWordFieldDouble(TextDoc& doc, const QString& aField, double aValue, bool ShowIfZero, int NS)
{
    writeField(doc, aField, [&] { return ShowIfZero || aValue != 0 ? numberText(aValue, NS) : QString(); });
}

void WriteWordFieldInteger(TextDoc& doc, const QString& aField, qint64 aValue, bool ShowIfZero)
{
    // The integer goes through numberText with no decimals, so it gets the same thousands
    // separators as the doubles.
    writeField(doc, aField, [&] { return ShowIfZero || aValue != 0 ? numberText(double(aValue), 0) : QString(); });
}

void WriteWordFieldDouble(TextDoc& doc, const QString& aField, const std::optional<double>& aValue, bool ShowIfZero,
                          int NS)
{
    // An unset value clears the field even with ShowIfZero.
    writeField(doc, aField, [&] { return aValue && (ShowIfZero || *aValue != 0) ? numberText(*aValue, NS) : QString(); });
}

void WriteWordFieldDate(TextDoc& doc, const QString& aField, const std::optional<QDate>& aFieldValue,
                        const QString& DateFormat)
{
    writeField(doc, aField, [&] { return dateText(aFieldValue, DateFormat); });
}

bool WordGoToSignet(TextDoc& doc, const QString& aSignet)
{
    return doc.goToBookmark(aSignet);
}

void WordWriteText(TextDoc& doc, const QString& aText, int Flag, bool _Move)
{
    // Flag 3 shades grey and Flag 4 clears the shading; a negative Flag leaves the cell's shading
    // alone.
    if (Flag >= 0)
        doc.shadeCell(Flag % 2 != 0);
    // An empty text is not typed, yet the move still happens, so the next value lands in the next
    // cell.
    if (!aText.isEmpty())
        doc.typeText(aText);
    if (_Move)
        doc.nextCell();
}

void WordWriteString(TextDoc& doc, const QString& aText, int Flag, bool _Move)
{
    WordWriteText(doc, aText, Flag, _Move);
}

void WordWriteDouble(TextDoc& doc, double aValue, bool ShowIfZero, int NS, int Flag, bool _Move)
{
    // A 0 without ShowIfZero becomes an empty text, so the cell still gets its shading and the
    // move.
    WordWriteText(doc, ShowIfZero || aValue != 0 ? numberText(aValue, NS) : QString(), Flag, _Move);
}

void WordWriteInteger(TextDoc& doc, qint64 aValue, bool ShowIfZero, int Flag, bool _Move)
{
    WordWriteText(doc, ShowIfZero || aValue != 0 ? numberText(double(aValue), 0) : QString(), Flag, _Move);
}

void WordWriteDouble(TextDoc& doc, const std::optional<double>& aValue, bool ShowIfZero, int NS, int Flag, bool _Move)
{
    // An unset value still goes through WordWriteText, so the shading and the move stay in step
    // with the row's other cells.
    if (aValue)
        WordWriteDouble(doc, *aValue, ShowIfZero, NS, Flag, _Move);
    else
        WordWriteText(doc, QString(), Flag, _Move);
}

void WordWriteInteger(TextDoc& doc, const std::optional<qint64>& aValue, bool ShowIfZero, int Flag, bool _Move)
{
    if (aValue)
        WordWriteInteger(doc, *aValue, ShowIfZero, Flag, _Move);
    else
        WordWriteText(doc, QString(), Flag, _Move);
}

void WordWriteDate(TextDoc& doc, const std::optional<QDate>& aValue, const QString& DateFormat, int Flag, bool _Move)
{
    WordWriteText(doc, dateText(aValue, DateFormat), Flag, _Move);
}

void WordDeleteLine(TextDoc& doc, int Rows)
{
    // Each deletion acts at the cursor again.
    for (int i = 0; i < Rows; ++i)
        doc.deleteRow();
}

void WordGoToHeader(TextDoc& doc)
{
    doc.goToHeader();
}

void WordGoToDocument(TextDoc& doc)
{
    doc.goToBody();
}

} // namespace quendal::reports
