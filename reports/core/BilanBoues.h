#pragma once

// The annual sludge balance of a plant or of its collection system, in the
// text template "Modele_bilan_annuel_boues_3": the year's dated sludge
// deliveries, the monthly sludge volume, mass and dry matter with their
// totals and means, the year's figures per destination type with their
// shares of the dry matter, the yearly dry-matter entries per destination,
// the year's by-product removals, the monthly by-product quantities of
// three natures and the by-product quantities per destination type.

#include "reports/core/Boues.h"
#include "reports/core/Registry.h"

namespace quendal::reports {

QString bilanBouesNoData(int Annee);
// The fill of the year's balance.
void fillBilanBoues(TextDoc& doc, const SludgeWork& work, int Annee);

// The run of the kind "S" (the plant) or "C" (its collection system).
ReportSpec bilanBouesReport(const QString& kind, const QString& step);

// The builder of the menu "Bilan annuel sur les boues".
void BilanBoues(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
