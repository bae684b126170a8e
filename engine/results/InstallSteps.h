#pragma once

// Installation of the steps of CalculGlobal that this library provides into
// the process-wide registry (ResultSteps.h). The program calls them once at
// start-up; the other steps stay as they are.

namespace quendal::results {

// CalculResultJ (daily results), CalculDepassement (exceedances and day
// conformity) and CalculResultM (monthly results).
void installDailyAndMonthlySteps();

// CalculResultA (annual results), CalculConformA (plant conformity), the
// weekly BOD5 inflow load that sizes the national obligations
// (Moyenne_Hebdo_Flux) and the reference inflow that caps the daily loads and
// decides the normal operating conditions (GetValeurReference).
void installAnnualSteps();

} // namespace quendal::results
