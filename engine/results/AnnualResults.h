#pragma once

// The annual results table T_RESULT_A: for each plant, parameter and calendar
// year an "O" row computed from the self-monitoring days of the daily results
// (finality "1"), and, for the parameters of the European obligations, an
// "N" row computed from the days of every finality when self-monitoring alone
// falls short of the yearly number of samples the obligation asks for and the
// other finalities add some. Each row holds the year's statistics, the local,
// European and microbiological verdicts (AnnualVerdicts.h), the month-derived
// exceedance counts of T_RESULT_M and the plant's yearly quantities
// (YearlyQuantities.h).

#include "engine/results/CodeList.h"

#include <QDateTime>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// Rebuilds T_RESULT_A for the plants (all when empty) and parameters (all
// when empty) over the whole years from the year of `debut` to the year of
// `fin`, each plant in one transaction. The plant and parameter pairs, and
// each pair's years, come from its daily results in those whole years: a pair
// whose days lie in 2019 and 2021 gets rows for 2019, 2020 and 2021, and every
// deleted row whose pair has days in those years is written again. Writes the
// section "RESULTAT ANNUEL" of the calculation log, with the rows the server
// refused.
void CalculResultA(db::Connection& connection, const CodeList& plants, const CodeList& params,
                   const QDateTime& debut, const QDateTime& fin);

} // namespace quendal::results
