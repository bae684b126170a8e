#include "engine/results/InstallSteps.h"

#include "engine/results/DailyResults.h"
#include "engine/results/DayCompliance.h"
#include "engine/results/MonthlyResults.h"
#include "engine/results/ResultSteps.h"

namespace quendal::results {

void installDailyAndMonthlySteps()
{
    ResultSteps& steps = resultSteps();
    steps.CalculResultJ = &CalculResultJ;
    steps.CalculDepassement = &CalculDepassement;
    steps.CalculResultM = &CalculResultM;
}

} // namespace quendal::results
