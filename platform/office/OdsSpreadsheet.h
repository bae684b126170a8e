#pragma once

// A spreadsheet of the OpenDocument format (.ods) edited directly: the
// sheets are the content's tables, named cells its named ranges (those of
// the workbook and those of a sheet), a value written keeps the cell's
// style, and rows or cells that the file stores once for several
// ("repeated") are split only where something is written. Hidden columns
// and sheets, print areas and page headers are those LibreOffice reads.
//
// Besides the filling, it reads back what a file holds (values, styles,
// hidden columns and sheets, print areas, headers, the sheet shown first),
// for the tests and for checking a file another program saved.

#include "platform/office/SpreadsheetDoc.h"

#include <QStringList>
#include <QVariant>

#include <optional>

namespace quendal::office {

// A cell address of the format, such as "$'Ma feuille'.$B$4" or "Feuil1.C2"
// (positions from 1).
struct CellAddress {
    QString sheet; // empty when the address names none
    int row = 0;
    int column = 0;
    bool operator==(const CellAddress&) const = default;
};
// The address of one cell, or nothing when the text is not one (a range of
// several cells included).
std::optional<CellAddress> parseCellAddress(const QString& text);
// The sheet name as an address writes it: quoted when it holds anything but
// letters, digits and "_" ("'Ma feuille'", quotes doubled).
QString quotedSheetName(const QString& name);

class OdsSpreadsheet final : public SpreadsheetDoc {
public:
    // Opens the file. Raises DocumentError when it is not a sound
    // OpenDocument spreadsheet.
    explicit OdsSpreadsheet(const QString& path);
    ~OdsSpreadsheet() override;
    OdsSpreadsheet(const OdsSpreadsheet&) = delete;
    OdsSpreadsheet& operator=(const OdsSpreadsheet&) = delete;

    QString subject() const override;
    int sheetCount() const override;
    int sheetIndex(const QString& name) const override;
    QString sheetName(int sheet) const override;
    int namedRow(int sheet, const QString& cellName) const override;
    int namedColumn(int sheet, const QString& cellName) const override;
    void writeText(int sheet, int row, int column, const QString& value) override;
    void writeNumber(int sheet, int row, int column, double value) override;
    void hideColumn(int sheet, int column) override;
    void hideSheet(int sheet) override;
    void setPrintArea(int sheet, int endColumn, int endRow) override;
    void copyRow(int sheet, int from, int to, RowCopy what) override;
    void setHeader(const QString& left, const QString& right) override;
    void save(const QString& path) override;

    // --- reading back ----------------------------------------------------
    // The value of a cell: a double for a number, a QString for a text
    // (paragraphs joined by line feeds), null for an empty cell.
    QVariant value(int sheet, int row, int column) const;
    // The style name of a cell and of a row ("" when none).
    QString cellStyle(int sheet, int row, int column) const;
    QString rowStyle(int sheet, int row) const;
    // The number of columns and rows a cell spans (1, 1 when not merged).
    std::pair<int, int> span(int sheet, int row, int column) const;
    bool isColumnHidden(int sheet, int column) const;
    bool isSheetHidden(int sheet) const;
    // The print area as "A1:AB40", empty when none.
    QString printArea(int sheet) const;
    // The left and right parts of the header of each page style, in order.
    QList<std::pair<QString, QString>> headers() const;
    // The sheet shown when the file opens, as its view settings say; empty
    // when it says none.
    QString activeSheet() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quendal::office
