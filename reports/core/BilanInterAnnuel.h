#pragma once

// The five-year report of a plant, in the sheet "tableau interannuel" of the
// template "Modele_bilan_interannuel_1": for the chosen year and the four
// before it, two rows per year (the means, then the extremes) of the
// concentration, removal yield and load of the regulated parameters and of
// the extra report parameters, with the plant's heading and reference flows.

#include "reports/core/Registry.h"

namespace quendal::reports {

ReportSpec bilanInterAnnuelReport(const QString& step);
void fillBilanInterAnnuel(SpreadsheetDoc& doc, const QString& step, int Annee);

// The builder of the button "Bilan inter-annuel".
void BilanInterAnnuel(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
