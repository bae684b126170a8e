#pragma once

// What the consultation window tests do with grids and selectors: a
// double-click on a row as the user gives it, a column's values as texts,
// a selector's item chosen as the user chooses it.

#include "platform/db/Dataset.h"
#include "toolkit/ui/EnhancedDBGrid.h"

#include <QComboBox>
#include <QStringList>
#include <QTest>

namespace quendal::consultationtest {

// Clicks then double-clicks a row, on the cell of `field` or on its first
// column shown.
inline void doubleClickRow(TEnhancedDBGrid* grid, int row, const QString& field = {})
{
    int column = field.isEmpty() ? 0 : grid->columnOfField(field);
    while (field.isEmpty() && grid->isColumnHidden(column))
        ++column;
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QPoint at = grid->visualRect(index).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

inline QStringList column(const db::Dataset* ds, const QString& field)
{
    QStringList out;
    for (int r = 0; r < ds->rowCount(); ++r)
        out << db::toText(ds->value(r, field));
    return out;
}

inline void choose(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace quendal::consultationtest
