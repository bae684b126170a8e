#pragma once

// Installs the plant overflows (CalculDEVERS_J) and the collection-system
// days with their conformity (UpdateTMESURESRESEAU) into the steps that
// CalculGlobal runs (engine/results/ResultSteps.h). The program calls it once
// at start-up.

namespace quendal::formulas {

void installNetworkSteps();

} // namespace quendal::formulas
