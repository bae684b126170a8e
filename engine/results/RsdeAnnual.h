#pragma once

// The micropollutant annual table T_RSDE_A: per plant, year and substance,
// the standards and the declaration threshold that apply to the discharge,
// the counts, maxima, flow-weighted means and fluxes over the last campaign
// days (up to 400 days back, across the new year), the same figures for the
// substance's family, and the significance verdict. Reads T_RSDE_J.

#include "engine/results/CodeList.h"

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// Rebuilds T_RSDE_A for the plants (all when empty) and the years from
// `anneeDebut` to `anneeFin`, each plant in one transaction. Writes the
// section "RSDE ANNUELS" of the calculation log.
void CalculRSDEA(db::Connection& connection, const CodeList& plants, int anneeDebut, int anneeFin);

} // namespace quendal::results
