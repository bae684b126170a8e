#pragma once

// The annual flux report of a plant: for BOD5, COD, Kjeldahl nitrogen, total
// nitrogen and total phosphorus, the year's mean concentration, incoming and
// outgoing loads and removal yield (all the year and in the general case),
// beside the declared reference inflow and the 95th percentile of the daily
// inflow, in the one sheet "tableau annuel flux" of the template
// "Modele_bilan_Flux_annuel_1".

#include "reports/core/Registry.h"

namespace quendal::reports {

ReportSpec bilanFluxAnnuelReport(const QString& step);
void fillBilanFluxAnnuel(SpreadsheetDoc& doc, const QString& step, int Annee);

// The builder of the button "Bilan flux-annuel".
void BilanFluxAnnuel(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
