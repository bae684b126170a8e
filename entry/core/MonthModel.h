#pragma once

// One month of one physical point in memory: a cell per day (1 to 31) and
// parameter column (0 to 149), each with its value, its working record, its
// default record, and what was loaded into it, so that a save writes only
// the cells that changed.
//
// A value is kept as the number it was loaded or typed as; its text (three
// decimals, French) is only what the grid shows. A cell is empty when it
// holds no value.

#include "entry/core/MeasureRecord.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quendal::entry {

struct GridColumn {
    QString code;       // the parameter's SANDRE code
    QString shortLabel; // L_PARAM_AS.LIB_COURT
    QString unitLabel;  // the unit's label on the point's unit column
    ColumnDefaults defaults;
};

class MonthModel {
public:
    static constexpr int MaxDays = 31;
    static constexpr int MaxColumns = 150;

    MonthModel();

    // The parameter columns of the point (the first 150 are kept). The
    // cells are emptied.
    void setColumns(QList<GridColumn> columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    const GridColumn& column(int col) const { return m_columns.at(col); }
    // The first column of a parameter code, or -1.
    int columnOf(const QString& code) const;

    // Starts a month: every cell of the columns empty, its working and
    // default records the defaults of its day, and that is what counts as
    // loaded until markLoaded().
    void reset(int year, int month, const PointDefaults& point);
    int year() const { return m_year; }
    int month() const { return m_month; }
    // Days of the month.
    int days() const { return m_days; }
    // The date of a day row of the month (invalid past its last day).
    QDate dateOf(int day) const;
    bool isCell(int day, int col) const { return day >= 1 && day <= m_days && col >= 0 && col < columnCount(); }

    const std::optional<double>& value(int day, int col) const { return cell(day, col).value; }
    bool isEmpty(int day, int col) const { return !value(day, col).has_value(); }
    const _T_MESURES_STEP& record(int day, int col) const { return cell(day, col).record; }
    const _T_MESURES_STEP& defaults(int day, int col) const { return cell(day, col).defaults; }
    // The window colour for a normal result (remark "1"), yellow otherwise.
    bool isHighlighted(int day, int col) const { return record(day, col).CODE_REM != QLatin1String("1"); }

    // Edits; each change of value or record is reported to the observer.
    void setValue(int day, int col, const std::optional<double>& value);
    void setRecord(int day, int col, const _T_MESURES_STEP& record);
    // The record back to its defaults (restoreDefaults()).
    void restoreDefaults(int day, int col);

    // Loading: sets a cell without reporting it.
    void loadCell(int day, int col, const std::optional<double>& value, const _T_MESURES_STEP& record);
    // Loading a stored row (storedColumns() order) into a cell: its record
    // by the loading rule, and its value when the row gives one.
    void loadRow(int day, int col, const std::optional<double>& value, const QVariantList& row);
    // What the cells hold now is what the database holds.
    void markLoaded();

    // True when the cell must be written: it differs from what was loaded,
    // unless it was not stored and still is not.
    bool isChanged(int day, int col) const;
    // The cells to write, day by day, column by column.
    QList<std::pair<int, int>> changedCells() const;
    // The loaded state of a cell.
    const std::optional<double>& loadedValue(int day, int col) const
    {
        const Cell& c = cell(day, col);
        return c.touched ? c.loadedValue : c.value;
    }
    const _T_MESURES_STEP& loadedRecord(int day, int col) const
    {
        const Cell& c = cell(day, col);
        return c.touched ? c.loadedRecord : c.record;
    }

    // Called after each change of a cell's value or record (not while
    // loading).
    std::function<void(int day, int col)> onChange;

private:
    struct Cell {
        std::optional<double> value;
        _T_MESURES_STEP record;
        _T_MESURES_STEP defaults;
        // What was loaded, kept once the cell is first edited (until then
        // the cell holds it).
        bool touched = false;
        std::optional<double> loadedValue;
        _T_MESURES_STEP loadedRecord;
    };
    // Keeps what was loaded before the first edit of a cell.
    static void touch(Cell& c);
    Cell& cell(int day, int col) { return m_cells[size_t((day - 1) * MaxColumns + col)]; }
    const Cell& cell(int day, int col) const { return m_cells[size_t((day - 1) * MaxColumns + col)]; }
    void changed(int day, int col);

    QList<GridColumn> m_columns;
    QHash<QString, int> m_columnOfCode; // the first column of each code
    std::vector<Cell> m_cells;
    int m_year = 2000;
    int m_month = 1;
    int m_days = 31;
};

} // namespace quendal::entry
