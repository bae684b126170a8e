#pragma once

// The two lists of a parameter picker, the parameters available and those
// chosen (code and name), as the downgrading substances and the physical
// point windows show them: each list sorted on the column whose title the
// user clicks.

#include "plant/core/ParameterSelection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QHBoxLayout;
class QObject;
class QPushButton;
class QWidget;

namespace quendal {

namespace db {
class MemoryDataset;
}
class TEnhancedDBGrid;

// A list's data, open: its code column `codeField` ("CODE" for the
// available list, "CODE_PARAM" for the chosen one) and "LIB_LONG", titled
// "Code" and "Nom".
db::MemoryDataset* parameterData(QObject* parent, const QString& codeField);

// A grid of parameters: bold titles, several whole rows selected at once,
// Enter kept, the code centred.
TEnhancedDBGrid* parameterGrid(QWidget* parent, db::MemoryDataset* data);

// The picker's row: the available list, the move buttons in a column
// between stretches, the chosen list; both lists take the width.
QHBoxLayout* parameterListsRow(QWidget* available, const QList<QPushButton*>& moves, QWidget* chosen);

// How a list is sorted: on column 0 (code) or 1 (name) in the French order,
// or as given for -1.
struct ListSort {
    int column = -1;
    bool descending = false;
    // The user clicked the title of `clicked`: sorted on it, the other way
    // round when it already was.
    void click(int clicked);
};

// A click on a title of `grid` sorts its list on that column, then
// `refresh` shows the lists again.
void sortOnTitleClick(TEnhancedDBGrid* grid, ListSort& sort, std::function<void()> refresh);

// Shows `list` in `data` and `grid` sorted by `sort`, with the title's
// sort marks, the first row current and no row selected.
void showParameters(TEnhancedDBGrid* grid, db::MemoryDataset* data, QList<plant::ParameterRow> list,
                    const ListSort& sort);

// The codes of the rows selected in the grid.
QStringList selectedParameterCodes(TEnhancedDBGrid* grid, db::MemoryDataset* data);

} // namespace quendal
