#pragma once

// The annual self-monitoring report of a plant, in the template
// "Modele_bilan_annuel_4": on its first sheet the heading and reference
// flows, the rainfall and the inflow, head-bypass and in-process-bypass
// volumes month by month and over the year, and per parameter the monthly
// means, extremes and exceedance counts, the year's statistics and the
// local norms of the general case and of the special periods; on its fifth
// sheet the yearly indicators, the weekly maxima of the BOD5 load and of the
// inflow, and the sludge quantities with the share of each destination.

#include "reports/core/Registry.h"

namespace quendal::reports {

ReportSpec bilanAnnuelReport(const QString& step);
// Rebuilds the plant's daily rainfall of the year, then fills the workbook.
void fillBilanAnnuel(SpreadsheetDoc& doc, const QString& step, int Annee);

// The builder of the button "Bilan annuel".
void BilanAnnuel(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
