// What the monthly grid's window tests read of the grid: the edit open in it
// and the cell of a day and parameter.

#pragma once

#include "entry/ui/MonthGrid.h"
#include "entry/ui/SaisieVisiteAS.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QModelIndex>

namespace quendal::entrytest {

// The edit open in the grid, null when none is.
inline TEnhancedEdit* editor(TFicheSaisieVisiteAS& w)
{
    for (TEnhancedEdit* e : w.Grille->findChildren<TEnhancedEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

inline QModelIndex cell(TFicheSaisieVisiteAS& w, int day, const char* param)
{
    return w.gridModel().indexOf(day, w.session().model().columnOf(QString::fromLatin1(param)));
}

} // namespace quendal::entrytest
