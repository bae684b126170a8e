#pragma once

// Recording fakes of the spreadsheet and text documents: what a builder
// writes is kept (cells, fields, the rows typed into tables) with the list
// of the calls made, and the lookups answer from what the test declared
// (sheets, named cells, bookmarks, tables). Nothing is read or written on
// disk; save() records the path.

#include "platform/office/SpreadsheetDoc.h"
#include "platform/office/TextDoc.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <tuple>

namespace quendal::office {

class RecordingSpreadsheet final : public SpreadsheetDoc {
public:
    explicit RecordingSpreadsheet(QStringList sheetNames = {QStringLiteral("Feuille1")}, QString version = QStringLiteral("1.0"))
        : sheets(std::move(sheetNames)), version(std::move(version))
    {
    }

    // Declares a named cell of a sheet (1-based).
    RecordingSpreadsheet& name(int sheet, const QString& cellName, int row, int column);

    QString subject() const override { return version; }
    int sheetCount() const override { return int(sheets.size()); }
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

    // The value last written into a cell (QString or double), null when none.
    QVariant cell(int sheet, int row, int column) const { return cells.value({sheet, row, column}); }

    QStringList sheets;
    QString version;
    // "texte 1 B4 « Station »", "nombre 1 C5 12.5", "colonne masquée 1 C",
    // "feuille masquée 3", "zone d'impression 1 A1:C40", "copie 1 5→6 T",
    // "en-tête « g » « d »", "enregistré <path>"
    QStringList calls;
    QMap<std::tuple<int, int, int>, QVariant> cells;
    QList<std::pair<int, int>> hiddenColumns;
    QList<int> hiddenSheets;
    QString savedTo;

private:
    void checkSheet(int sheet) const;
    QHash<QString, std::pair<int, int>> m_names; // "sheet|NAME"
};

class RecordingText final : public TextDoc {
public:
    explicit RecordingText(QString version = QStringLiteral("1.0")) : version(std::move(version)) {}

    // Declares a bookmark of a named field.
    RecordingText& field(const QString& name);
    // Declares a table of `columns` columns whose first data row holds the
    // bookmark `name`, below `headerRows` rows of titles.
    RecordingText& table(const QString& name, int columns, int headerRows = 1);
    // Declares a page header beginning with a table of `columns` cells.
    RecordingText& header(int columns);

    QString subject() const override { return version; }
    bool hasBookmark(const QString& name) const override;
    void setBookmarkText(const QString& name, const QString& text) override;
    bool goToBookmark(const QString& name) override;
    void goToHeader() override;
    void goToBody() override;
    void typeText(const QString& text) override;
    void shadeCell(bool grey) override;
    void nextCell() override;
    void deleteRow() override;
    void save(const QString& path) override;

    struct Table {
        int columns = 0;
        QList<QStringList> rows;     // every row, titles included
        QList<QStringList> shading;  // "" untouched, "G" grey, "N" none
    };

    QString version;
    QMap<QString, QString> fields; // the fields' texts (absent: never written)
    QMap<QString, Table> tables;   // by bookmark; "<en-tête>" for the header
    QStringList calls;             // "signet X", "texte X", "gris", "sans gris", "suivante", "ligne supprimée"...
    QString savedTo;

private:
    QSet<QString> m_fieldNames;
    QHash<QString, int> m_starts; // the data row holding a table's bookmark
    QString m_table; // the table of the cursor, empty outside
    int m_row = 0;
    int m_column = 0;
};

} // namespace quendal::office
