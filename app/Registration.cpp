#include "Registration.h"

#include "engine/formulas/RegulatoryPoints.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "shell/ui/WindowRegistry.h"

namespace quendal {

namespace {

// The results engine: the steps CalculGlobal runs, and the recomputation of
// one plant (or every plant) that the shell's commands ask for.
void registerResults()
{
    results::installDailyAndMonthlySteps();
    results::installAnnualSteps();
    windows().calculGlobal = [](const QString& plant, const QDateTime& from, const QDateTime& to) {
        results::CalculGlobal(plant.isEmpty() ? results::CodeList{} : results::CodeList{plant}, {}, QString(), from,
                              to, false, true);
    };
}

// The regulatory points of every plant, every finality, the whole span,
// silent: the tools window's purge.
void registerFormulas()
{
    windows().regulatoryPlants = [] {
        formulas::PtPhysique_To_PtLogique_Reglementaire({}, QString(), 0, 0, std::nullopt, std::nullopt, false);
    };
}

} // namespace

void registerEverything()
{
    registerResults();
    registerFormulas();
}

} // namespace quendal
