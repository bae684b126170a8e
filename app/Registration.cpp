#include "Registration.h"

#include "engine/formulas/NetworkPoints.h"
#include "engine/formulas/NetworkSteps.h"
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

// The plant overflows and the collection systems' days and conformity in
// CalculGlobal's road; the regulatory points of every collection system, every
// finality, the whole span, silent, without the days: the tools window's
// purge.
void registerNetworks()
{
    formulas::installNetworkSteps();
    windows().regulatoryNetworks = [] {
        formulas::PtPhysique_To_PtLogique_ReglementaireRes({}, QString(), 0, 0, std::nullopt, std::nullopt, false,
                                                           false);
    };
}

} // namespace

void registerEverything()
{
    registerResults();
    registerFormulas();
    registerNetworks();
}

} // namespace quendal
