/*
 * Supplies the shared pieces of a parameter picker. parameterData makes an open two-column
 * in-memory dataset, parameterGrid shows it, and parameterListsRow places both grids around the
 * move buttons. sortOnTitleClick updates a ListSort on each title click and then calls a refresh
 * that is meant to reload the lists through showParameters. That call sorts a copy of the rows,
 * refills the dataset, sets the title marks and clears the selection. selectedParameterCodes reads
 * column 0 of the selected rows.
 */
#include "plant/ui/ParameterLists.h"

#include "platform/db/Dataset.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QCollator>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

db::MemoryDataset* parameterData(QObject* parent, const QString& codeField)
{
    // The code column is five characters wide and the name column twenty-five.
    auto* data = new db::MemoryDataset({db::makeField(codeField, db::FieldType::Text, 5),
                                        db::makeField(QStringLiteral("LIB_LONG"), db::FieldType::Text, 25)},
                                       parent);
    data->setDisplayLabel(codeField, QStringLiteral("Code"));
    data->setDisplayLabel(QStringLiteral("LIB_LONG"), QStringLiteral("Nom"));
    data->open();
    return data;
}

TEnhancedDBGrid* parameterGrid(QWidget* parent, db::MemoryDataset* data)
{
    auto* grid = new TEnhancedDBGrid(parent);
    grid->setDataset(data);
    grid->SetBoldTitles(true);
    grid->SetMultiSelect(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Field 0 is the code column, whatever name the caller gave it.
    grid->SetColumnAlignment(data->fieldInfo(0).name, Qt::AlignCenter);
    SetTag(grid, KeepEnterTag);
    return grid;
}

QHBoxLayout* parameterListsRow(QWidget* available, const QList<QPushButton*>& moves, QWidget* chosen)
{
    auto* column = new QVBoxLayout;
    column->addStretch();
    for (QPushButton* b : moves)
        column->addWidget(b);
    column->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(available, 1);
    row->addLayout(column);
    row->addWidget(chosen, 1);
    return row;
}

void ListSort::click(int clicked)
{
    // Example: from column -1, a click on 1 sorts ascending on the name. A second click on 1 turns
    // it descending, and a click on 0 then sorts ascending on the code.
    descending = column == clicked ? !descending : false;
    column = clicked;
}

void sortOnTitleClick(TEnhancedDBGrid* grid, ListSort& sort, std::function<void()> refresh)
{
    // The ListSort is captured by reference, so it must live as long as the grid. The grid is the
    // connection's context, so the connection ends when the grid is destroyed.
    QObject::connect(grid, &TEnhancedDBGrid::titleClicked, grid, [&sort, refresh = std::move(refresh)](int column) {
        sort.click(column);
        refresh();
    });
}

void showParameters(TEnhancedDBGrid* grid, db::MemoryDataset* data, QList<plant::ParameterRow> list,
                    const ListSort& sort)
{
    // Column -1 leaves the list in the order the caller gave.
    if (sort.column >= 0) {
        QCollator collator(frenchLocale());
        // Numeric mode compares digit runs as numbers, so a code ending in 2 comes before one
        // ending in 10.
        collator.setNumericMode(true);
        // The stable sort keeps the caller's order among equal codes or names. Equal keys return
        // false both ways, which keeps the ordering strict.
        std::stable_sort(list.begin(), list.end(), [&](const plant::ParameterRow& a, const plant::ParameterRow& b) {
            const int order = sort.column == 0 ? collator.compare(a.code, b.code) : collator.compare(a.name, b.name);
            return sort.descending ? order > 0 : order < 0;
        });
    }
    data->close();
    data->open();
    for (const plant::ParameterRow& p : list)
        data->appendRow({p.code, p.name});
    data->first();
    for (int column = 0; column < 2; ++column)
        grid->SetSorted(column, column == sort.column ? (sort.descending ? -1 : 1) : 0);
    // Clearing the selection after the reload keeps selectedParameterCodes from reading row
    // numbers chosen in the old order.
    grid->ClearSelectedRows();
}

QStringList selectedParameterCodes(TEnhancedDBGrid* grid, db::MemoryDataset* data)
{
    QStringList codes;
    // Returns one code per selected row, in the order SelectedRows gives.
    for (int row : grid->SelectedRows())
        codes.append(db::toText(data->value(row, 0)));
    return codes;
}

} // namespace quendal
