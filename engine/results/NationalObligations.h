#pragma once

// National obligations: for each yearly row of a plant, what the national
// regulation imposes on it (minimum yields, maximum and redhibitory outlet
// concentrations, yearly sample counts per parameter, the microbiological
// treatment obligation) from its regulatory order, its size, its
// agglomeration's pollution and the sensitivity of its receiving zone.
// Rewrites T_OBLIG_E and T_OBLIG_E_M, and the nitrogen and phosphorus
// sensitivity flags S_SENS_N / S_SENS_P of T_HIST_STEP.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// Recomputes the plants' obligations (all plants when `plants` is empty) for
// the years from the year of `debut` to the year of `fin`, or for every year
// when either date is missing. Each plant is rebuilt in one transaction.
// Writes the section "CONFORMITE NATIONALE" of the calculation log. The
// weekly inflow load comes from resultSteps().Moyenne_Hebdo_Flux.
void CalculObligationEur(db::Connection& connection, const CodeList& plants,
                         const std::optional<QDateTime>& debut, const std::optional<QDateTime>& fin);

// The rule values of a bracket of L_DIRECTIVES are stored as text: read with
// a point or a comma as decimal separator, whatever the workstation; an empty
// or unreadable text is no value.
std::optional<double> directiveValue(const QString& text);

// The size a plant-year's brackets are looked up with: its capacity, or the
// population equivalent of its largest weekly BOD5 load (kg/day at 0.06 kg per
// inhabitant, rounded half to even) when that is larger.
int obligationSize(int capacity, double weeklyLoad);

} // namespace quendal::results
