/*
 * Fills the process-wide step registry with this library's functions for the daily, exceedance,
 * monthly and annual steps of the calculation. Each install function overwrites only the slots it
 * names and leaves the others as they were.
 */
#include "engine/results/InstallSteps.h"

#include "engine/results/AnnualResults.h"
#include "engine/results/DailyResults.h"
#include "engine/results/DayCompliance.h"
#include "engine/results/MonthlyResults.h"
#include "engine/results/PlantConformity.h"
#include "engine/results/ReferenceInflow.h"
#include "engine/results/ResultSteps.h"
#include "engine/results/WeeklyMeans.h"

namespace quendal::results {

void installDailyAndMonthlySteps()
{
    ResultSteps& steps = resultSteps();
    steps.CalculResultJ = &CalculResultJ;
    steps.CalculDepassement = &CalculDepassement;
    steps.CalculResultM = &CalculResultM;
}

void installAnnualSteps()
{
    ResultSteps& steps = resultSteps();
    steps.CalculResultA = &CalculResultA;
    steps.CalculConformA = &CalculConformA;
    // The lambda adapts Moyenne_Hebdo_Flux to the registry slot by returning only the maximum of
    // its weekly-means result and dropping the rest.
    steps.Moyenne_Hebdo_Flux = [](db::Connection& connection, int annee, int delta, const QString& plant) {
        return Moyenne_Hebdo_Flux(connection, annee, delta, plant).maximum;
    };
    steps.GetValeurReference = &GetValeurReference;
}

} // namespace quendal::results
