#include "Registration.h"

#include "engine/formulas/RegulatoryPoints.h"
#include "engine/results/CalcLog.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/ResultSteps.h"
#include "shell/core/Tools.h"
#include "shell/ui/Outils.h"
#include "shell/ui/Principale.h"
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

// The administrator's tools window, with the computations its commands run.
// The regulatory computations are taken from the registry when the window
// opens: the purge waits for both.
void registerTools()
{
    windows().tools = [](QWidget* owner) {
        ToolsHooks hooks;
        hooks.calculGlobal = [](const GlobalComputation& g) {
            results::CalculGlobal(g.plants, {}, QString(), g.debut, g.fin, g.verbose, g.doRes);
        };
        hooks.regulatoryPlants = windows().regulatoryPlants;
        hooks.regulatoryNetworks = windows().regulatoryNetworks;
        hooks.reopenPlantList = [] {
            if (FichePrincipale)
                FichePrincipale->reopenList();
        };
        hooks.openLog = [](const QString& path) { results::logOpener()(path); };
        hooks.calcLogPath = [] { return results::calcLogPath(); };
        TFicheOutils window(owner, hooks);
        window.exec();
    };
}

} // namespace

void registerEverything()
{
    registerResults();
    registerFormulas();
    registerTools();
}

} // namespace quendal
