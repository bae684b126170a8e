#include "entry/core/MonthModel.h"

#include <algorithm>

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
    for (Cell& c : m_cells)
        c = Cell{};
}

int MonthModel::columnOf(const QString& code) const
{
    for (int col = 0; col < columnCount(); ++col)
        if (m_columns[col].code == code)
            return col;
    return -1;
}

void MonthModel::reset(int year, int month, const PointDefaults& point)
{
    m_year = year;
    m_month = month;
    m_days = QDate(year, month, 1).daysInMonth();
    for (int col = 0; col < columnCount(); ++col) {
        const ColumnDefaults& defaults = m_columns[col].defaults;
        for (int day = 1; day <= MaxDays; ++day) {
            Cell& c = cell(day, col);
            // Rows past the month's end keep the defaults of its last day.
            const QDate date = QDate(year, month, std::min(day, m_days));
            c.defaults = buildDefaults(date, point, defaults);
            c.record = c.defaults;
            c.loadedRecord = c.defaults;
            c.value.reset();
            c.loadedValue.reset();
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

void MonthModel::setValue(int day, int col, const std::optional<double>& value)
{
    Cell& c = cell(day, col);
    if (c.value == value)
        return;
    c.value = value;
    changed(day, col);
}

void MonthModel::setRecord(int day, int col, const _T_MESURES_STEP& record)
{
    Cell& c = cell(day, col);
    if (c.record == record)
        return;
    c.record = record;
    changed(day, col);
}

void MonthModel::restoreDefaults(int day, int col)
{
    _T_MESURES_STEP r = cell(day, col).record;
    entry::restoreDefaults(r, cell(day, col).defaults);
    setRecord(day, col, r);
}

void MonthModel::loadCell(int day, int col, const std::optional<double>& value, const _T_MESURES_STEP& record)
{
    Cell& c = cell(day, col);
    c.value = value;
    c.record = record;
}

void MonthModel::markLoaded()
{
    for (int col = 0; col < columnCount(); ++col)
        for (int day = 1; day <= MaxDays; ++day) {
            Cell& c = cell(day, col);
            // The row now stored under the working fraction is the one a
            // later save deletes.
            c.record.OF_ANALYSEE = c.record.F_ANALYSEE;
            c.loadedValue = c.value;
            c.loadedRecord = c.record;
        }
}

bool MonthModel::isChanged(int day, int col) const
{
    const Cell& c = cell(day, col);
    const bool wasStored = isStored(c.loadedValue, c.loadedRecord);
    const bool stored = isStored(c.value, c.record);
    if (!wasStored && !stored)
        return false;
    return c.value != c.loadedValue || c.record != c.loadedRecord;
}

QList<std::pair<int, int>> MonthModel::changedCells() const
{
    QList<std::pair<int, int>> cells;
    for (int day = 1; day <= m_days; ++day)
        for (int col = 0; col < columnCount(); ++col)
            if (isChanged(day, col))
                cells.append({day, col});
    return cells;
}

} // namespace quendal::entry
