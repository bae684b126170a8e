#pragma once

// A spreadsheet being filled: the operations the report builders need, over
// sheets numbered from 1 in the workbook's order (or named), rows and
// columns numbered from 1. The real one edits an OpenDocument file (.ods)
// directly (OdsSpreadsheet); a recording fake stands in for it in the tests
// of the builders.
//
// Every operation raises DocumentError with the French reason when it
// cannot be done (a sheet that does not exist, a cell outside the sheet, a
// value that is no finite number); the lookups of named cells answer -1
// instead.

#include "platform/office/DocumentError.h"

#include <QString>

#include <memory>

namespace quendal::office {

// What a row copy takes: its formats only ("T") or everything, values
// included ("A").
enum class RowCopy { Formats, All };

class SpreadsheetDoc {
public:
    virtual ~SpreadsheetDoc() = default;

    // The document property "Subject": the template's version.
    virtual QString subject() const = 0;

    virtual int sheetCount() const = 0;
    // The 1-based position of the sheet of that name; raises when none.
    virtual int sheetIndex(const QString& name) const = 0;
    // The name of the sheet at a 1-based position; raises when none.
    virtual QString sheetName(int sheet) const = 0;

    // The 1-based row and column of the cell named `cellName` on the sheet;
    // -1 when the name does not exist, designates more than one cell or a
    // cell of another sheet. Raises only for a sheet that does not exist.
    virtual int namedRow(int sheet, const QString& cellName) const = 0;
    virtual int namedColumn(int sheet, const QString& cellName) const = 0;

    // Writes a text into the cell, keeping its style (an empty text empties
    // the cell; line feeds make paragraphs of the cell).
    virtual void writeText(int sheet, int row, int column, const QString& value) = 0;
    // Writes a number into the cell, keeping its style; a value that is not
    // finite is refused.
    virtual void writeNumber(int sheet, int row, int column, double value) = 0;

    virtual void hideColumn(int sheet, int column) = 0;
    virtual void hideSheet(int sheet) = 0;
    // The print area of the sheet becomes A1 to (endColumn, endRow).
    virtual void setPrintArea(int sheet, int endColumn, int endRow) = 0;
    // Row `from` of the sheet copied onto row `to`.
    virtual void copyRow(int sheet, int from, int to, RowCopy what) = 0;
    // The left and right parts of the page header of every page style.
    virtual void setHeader(const QString& left, const QString& right) = 0;

    // Saves the document as `path`, showing the top-left cell of its first
    // visible sheet when opened. Raises DocumentError; the former file is
    // then left whole.
    virtual void save(const QString& path) = 0;
};

} // namespace quendal::office
