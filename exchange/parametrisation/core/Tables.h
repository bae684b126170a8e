#pragma once

// The tables of a parametrisation file and the fields their loaders
// recognise.

#include "exchange/parametrisation/core/Rows.h"

namespace quendal::parametrisation {

// The eight tables loaded by the common cycle alone: L_J_PARAM_REJET,
// T_REJET, T_AUTRE_PARAM, T_HIST_STEP, T_OBLIG_E, T_OBLIG_E_M, T_OBLIG_L,
// T_OBLIG_L_CP. Nothing when `table` is none of them.
const TableSpec* plainTable(QByteArrayView table);

// The plant row (its value elements; the eight roles are read apart).
const TableSpec& plantTable();
// A measurement point.
const TableSpec& pointTable();
// A parameter measured at a point, as the file names it (work and point
// code), and the row written (CODE_PTM, CODE_PARAM, ETAT).
const TableSpec& pointParameterTable();
const WriteSpec& pointParameterWrite();

} // namespace quendal::parametrisation
