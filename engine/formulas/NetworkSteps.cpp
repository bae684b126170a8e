/*
 * Plugs the collection systems' steps into the shared result step table. CalculDEVERS_J is
 * forwarded unchanged; UpdateTMESURESRESEAU first turns its dates into optional ones.
 */
#include "engine/formulas/NetworkSteps.h"

#include "engine/formulas/NetworkDays.h"
#include "engine/formulas/PlantOverflows.h"

#include "engine/results/ResultSteps.h"

namespace quendal::formulas {

void installNetworkSteps()
{
    results::ResultSteps& steps = results::resultSteps();
    steps.CalculDEVERS_J = [](db::Connection& connection, const results::CodeList& plants, const QDateTime& debut,
                              const QDateTime& fin) { CalculDEVERS_J(connection, plants, debut, fin); };
    steps.UpdateTMESURESRESEAU = [](db::Connection& connection, const results::CodeList& plants,
                                    const QDateTime& debut, const QDateTime& fin, bool protect, bool log) {
        // An invalid QDateTime becomes no date, which the day table treats as the "0" date.
        const auto date = [](const QDateTime& d) { return d.isValid() ? std::optional<QDateTime>(d) : std::nullopt; };
        UpdateTMESURESRESEAU(connection, plants, date(debut), date(fin), protect, log);
    };
}

} // namespace quendal::formulas
