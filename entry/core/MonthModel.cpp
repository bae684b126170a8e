/*
 * Holds one month of cells in one flat vector sized for 31 days by 150 columns, whatever the
 * month's length or column count, each cell found at (day - 1) x 150 + col. setColumns and reset
 * prepare the cells, then loadCell or loadRow fill them without notice, and markLoaded makes what
 * they hold the baseline. Edits through setValue, setRecord and restoreDefaults copy that baseline
 * into the cell on its first change and call onChange. isChanged and changedCells compare each
 * cell with its baseline to pick the cells a save writes.
 */
#include "entry/core/MonthModel.h"

#include "platform/db/Value.h"

#include <algorithm>
#include <array>

namespace quendal::entry {

MonthModel::MonthModel()
    : m_cells(size_t(MaxDays * MaxColumns))
{
}

void MonthModel::setColumns(QList<GridColumn> columns)
{
    if (columns.size() > MaxColumns)
        columns.resize(MaxColumns);
    m_columns = std::move(columns);
    m_columnOfCode.clear();
    // Walking from the last column to the first lets an earlier column overwrite a later one with
    // the same code: codes A, B, A insert A→2, then B→1, then A→0, so A maps to column 0.
    for (int col = int(m_columns.size()) - 1; col >= 0; --col)
        m_columnOfCode.insert(m_columns[col].code, col);
    // Column indexes may now mean other parameters, so no old cell content is kept.
    for (Cell& c : m_cells)
        c = Cell{};
}

int MonthModel::columnOf(const QString& code) const
{
    return m_columnOfCode.value(code, -1);
}

void MonthModel::reset(int year, int month, const PointDefaults& point)
{
    m_kind = point.kind;
    m_year = year;
    m_month = month;
    m_days = QDate(year, month, 1).daysInMonth();
    // Rows past the month's end keep the defaults of its last day.
    std::array<QDateTime, MaxDays + 1> midnights;
    // Day rows past the month's end clamp to its last day: in a 28-day February, rows 29 to 31 all
    // get 28 February at midnight.
    for (int day = 1; day <= MaxDays; ++day)
        midnights[size_t(day)] = db::naiveDateTime(QDate(year, month, std::min(day, m_days)));
    for (int col = 0; col < columnCount(); ++col) {
        // The defaults of a column differ from day to day by their dates.
        _T_MESURES_STEP defaults = buildDefaults(QDate(year, month, 1), point, m_columns[col].defaults);
        for (int day = 1; day <= MaxDays; ++day) {
            Cell& c = cell(day, col);
            const QDateTime& midnight = midnights[size_t(day)];
            // The analysis date moves to the day only when the defaults carry one; sampling and
            // reception always take the day.
            if (defaults.DHANALYSE)
                defaults.DHANALYSE = midnight;
            defaults.DHRECHANT = defaults.DHPRLVT = midnight;
            c.defaults = defaults;
            c.record = defaults;
            // Emptied and untouched, the cell's defaults are its loaded state until it is first
            // edited.
            c.value.reset();
            c.touched = false;
        }
    }
}

QDate MonthModel::dateOf(int day) const
{
    if (day < 1 || day > m_days)
        return QDate();
    return QDate(m_year, m_month, day);
}

void MonthModel::changed(int day, int col)
{
    if (onChange)
        onChange(day, col);
}

void MonthModel::touch(Cell& c)
{
    // Only the first edit snapshots, so a later edit that puts the loaded value back makes
    // isChanged false again.
    if (c.touched)
        return;
    c.loadedValue = c.value;
    c.loadedRecord = c.record;
    c.touched = true;
}

void MonthModel::setValue(int day, int col, const std::optional<double>& value)
{
    Cell& c = cell(day, col);
    // An equal value neither snapshots the cell nor calls the observer.
    if (c.value == value)
        return;
    touch(c);
    c.value = value;
    changed(day, col);
}

void MonthModel::setRecord(int day, int col, const _T_MESURES_STEP& record)
{
    Cell& c = cell(day, col);
    if (c.record == record)
        return;
    touch(c);
    c.record = record;
    changed(day, col);
}

void MonthModel::restoreDefaults(int day, int col)
{
    _T_MESURES_STEP r = cell(day, col).record;
    entry::restoreDefaults(r, cell(day, col).defaults);
    // Through setRecord, so the restore is snapshotted and reported, and does nothing if the
    // record already equals its defaults.
    setRecord(day, col, r);
}

void MonthModel::loadCell(int day, int col, const std::optional<double>& value, const _T_MESURES_STEP& record)
{
    // No snapshot and no observer call here.
    Cell& c = cell(day, col);
    c.value = value;
    c.record = record;
}

void MonthModel::loadRow(int day, int col, const std::optional<double>& value, const QVariantList& row)
{
    Cell& c = cell(day, col);
    c.value = value;
    // The point kind recorded by reset() steers how the row is applied.
    applyStoredRow(row, c.record, m_kind);
}

void MonthModel::markLoaded()
{
    // All 31 rows are walked, including those past the month's end.
    for (int col = 0; col < columnCount(); ++col)
        for (int day = 1; day <= MaxDays; ++day) {
            Cell& c = cell(day, col);
            // The row now stored under the working fraction is the one a
            // later save deletes.
            if (c.record.OF_ANALYSEE != c.record.F_ANALYSEE)
                c.record.OF_ANALYSEE = c.record.F_ANALYSEE;
            if (c.touched) {
                c.touched = false;
                // The loaded value is left as it is; with touched false it is no longer read.
                c.loadedRecord = _T_MESURES_STEP{};
            }
        }
}

bool MonthModel::isChanged(int day, int col) const
{
    const Cell& c = cell(day, col);
    if (!c.touched)
        return false;
    const bool wasStored = isStored(c.loadedValue, c.loadedRecord);
    const bool stored = isStored(c.value, c.record);
    // A cell not stored before and not stored now is never written, whatever changed in its
    // record.
    if (!wasStored && !stored)
        return false;
    return c.value != c.loadedValue || c.record != c.loadedRecord;
}

QList<std::pair<int, int>> MonthModel::changedCells() const
{
    QList<std::pair<int, int>> cells;
    // Rows past the month's last day are never reported.
    for (int day = 1; day <= m_days; ++day)
        for (int col = 0; col < columnCount(); ++col)
            if (isChanged(day, col))
                cells.append({day, col});
    return cells;
}

} // namespace quendal::entry
