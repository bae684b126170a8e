#pragma once

// The filling operations every report builder goes through, over the
// spreadsheet and text documents of platform/office: cells addressed by
// sheet and named cell, texts and numbers written (a 0 left out unless it is
// to be shown), layout (print area, row formats, hidden columns and sheets,
// page headers); named fields of a text (bookmarks) and its tables typed
// cell after cell with their shading.
//
// The spreadsheet operations let document errors (a sheet that does not
// exist, a cell outside the sheet) reach the report's run, which ends the
// report with its message; the lookups of named cells answer -1. The named
// fields of a text never raise: a field the template lacks is skipped, any
// other failure shows "Erreur de remplissage : <field> (<reason>) !" and the
// filling goes on.

#include "platform/db/Dataset.h"
#include "platform/office/SpreadsheetDoc.h"
#include "platform/office/TextDoc.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quendal::reports {

using office::SpreadsheetDoc;
using office::TextDoc;

// --- texts of numbers and dates ------------------------------------------------

// The number with thousands separators and the decimal comma (the "%.*n"
// format): NS decimals, or, for a negative NS, the decimals that show -NS
// significant digits (GetNbDecim). 0.012345 with -3 gives "0,0123".
QString numberText(double value, int NS);
// The date in `DateFormat` ("DD/MM/YYYY"); empty for no date and for a
// date of 1940 or earlier (which includes the empty date 30/12/1899).
QString dateText(const std::optional<QDate>& value, const QString& DateFormat);

// A number of the database as the reports write it: nothing for NULL (a
// value never entered prints as an empty cell, never as 0).
std::optional<double> optionalNumber(const db::Field& field);
std::optional<qint64> optionalInteger(const db::Field& field);

// --- spreadsheets ---------------------------------------------------------------

int GetSheetIndex(const SpreadsheetDoc& doc, const QString& PageName);
QString GetSheetName(const SpreadsheetDoc& doc, int PageIndex);
// Column or row of a named cell; -1 when the name is missing (a sheet name
// that does not exist raises).
int GetColByName(const SpreadsheetDoc& doc, int WorkSheet, const QString& CellName);
int GetColByName(const SpreadsheetDoc& doc, const QString& PageName, const QString& CellName);
int GetRowByName(const SpreadsheetDoc& doc, int WorkSheet, const QString& CellName);
int GetRowByName(const SpreadsheetDoc& doc, const QString& PageName, const QString& CellName);
// Letters of a column ("A", "Z", "AA", "ZZ").
QString ToChar(int column);

void ExcelWriteLineString(SpreadsheetDoc& doc, int PageIndex, int Y, int X, const QString& Value);
void ExcelWriteLineString(SpreadsheetDoc& doc, const QString& PageName, int Y, int X, const QString& Value);
// A 0 is written only with ShowIfZero; otherwise the cell stays as the
// template has it.
void ExcelWriteLineInteger(SpreadsheetDoc& doc, int PageIndex, int Y, int X, qint64 Value, bool ShowIfZero);
void ExcelWriteLineInteger(SpreadsheetDoc& doc, const QString& PageName, int Y, int X, qint64 Value, bool ShowIfZero);
void ExcelWriteLineDouble(SpreadsheetDoc& doc, int PageIndex, int Y, int X, double Value, bool ShowIfZero);
void ExcelWriteLineDouble(SpreadsheetDoc& doc, const QString& PageName, int Y, int X, double Value, bool ShowIfZero);

void DefinePrintAeras(SpreadsheetDoc& doc, int PageIndex, int EndColumn, int EndRow);
// Copies row _From onto row _To: "T" its formats, "A" everything; any other
// type is refused.
void CopyFormat(SpreadsheetDoc& doc, int PageIndex, int _From, int _To, const QString& CopyType);
void HideColumn(SpreadsheetDoc& doc, const QString& PageName, int Col);
void ExcelHideSheet(SpreadsheetDoc& doc, int PageIndex);
void ExcelHideSheet(SpreadsheetDoc& doc, const QString& PageName);
void ExcelSetHeader(SpreadsheetDoc& doc, const QString& Left, const QString& Right);

// --- text documents -------------------------------------------------------------

// Written when the trimmed value is not empty, else the field is cleared.
void WriteWordFieldString(TextDoc& doc, const QString& aField, const QString& aFieldValue);
// Written when ShowIfZero or the value is not 0, else cleared.
void WriteWordFieldDouble(TextDoc& doc, const QString& aField, double aValue, bool ShowIfZero, int NS);
void WriteWordFieldInteger(TextDoc& doc, const QString& aField, qint64 aValue, bool ShowIfZero);
// The same for a value that may be unset: cleared when unset.
void WriteWordFieldDouble(TextDoc& doc, const QString& aField, const std::optional<double>& aValue, bool ShowIfZero,
                          int NS);
// Written when the date is after 1940, else cleared.
void WriteWordFieldDate(TextDoc& doc, const QString& aField, const std::optional<QDate>& aFieldValue,
                        const QString& DateFormat);

// Puts the cursor on the bookmark; false when the template has none.
bool WordGoToSignet(TextDoc& doc, const QString& aSignet);
// At the cursor: shades the cell (Flag < 0: left alone, odd: grey, even:
// none), types the text (none when empty) and, with _Move, goes to the next
// cell.
void WordWriteText(TextDoc& doc, const QString& aText, int Flag, bool _Move);
void WordWriteString(TextDoc& doc, const QString& aText, int Flag, bool _Move);
void WordWriteDouble(TextDoc& doc, double aValue, bool ShowIfZero, int NS, int Flag, bool _Move);
void WordWriteInteger(TextDoc& doc, qint64 aValue, bool ShowIfZero, int Flag, bool _Move);
// The same for a value that may be unset: the cell is left empty (and the
// cursor moves on all the same).
void WordWriteDouble(TextDoc& doc, const std::optional<double>& aValue, bool ShowIfZero, int NS, int Flag, bool _Move);
void WordWriteInteger(TextDoc& doc, const std::optional<qint64>& aValue, bool ShowIfZero, int Flag, bool _Move);
void WordWriteDate(TextDoc& doc, const std::optional<QDate>& aValue, const QString& DateFormat, int Flag, bool _Move);
// Deletes the table row at the cursor `Rows` times (nothing for 0 or less).
void WordDeleteLine(TextDoc& doc, int Rows);
void WordGoToHeader(TextDoc& doc);
void WordGoToDocument(TextDoc& doc);

} // namespace quendal::reports
