#pragma once

// The yearly renewal of every plant from the tools window ("M.a.j %d"): each
// plant's yearly rows are carried over to a year from their latest year, its
// capacity set from its yearly history, and the year recomputed.

#include "shell/core/Tools.h"

namespace quendal {

// The yearly tables renewed, in order, with the column holding the plant.
struct RenewedTable {
    const char* table;
    const char* plantColumn;
};
const QList<RenewedTable>& renewedTables();

// For each plant of T_STEP, in one transaction of its own: each yearly table
// whose latest year holds rows of the plant and is not `Annee` has them
// copied into `Annee` (nothing when `Annee` already has rows); then T_STEP's
// capacity takes the history's for `Annee`, or its latest one (a plant without
// history keeps its own; a failed update is ignored). Then the general
// computation of every plant over the year, with the log shown. A database
// failure ends the run (the plants done keep their rows, nothing is
// computed) and is raised.
void Maj(int Annee, const ToolsHooks& hooks);

} // namespace quendal
