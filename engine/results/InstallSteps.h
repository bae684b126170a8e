#pragma once

// Installation of the steps of CalculGlobal that this library provides into
// the process-wide registry (ResultSteps.h). The program calls it once at
// start-up; the other steps stay as they are.

namespace quendal::results {

// CalculResultJ (daily results), CalculDepassement (exceedances and day
// conformity) and CalculResultM (monthly results).
void installDailyAndMonthlySteps();

} // namespace quendal::results
