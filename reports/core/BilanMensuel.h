#pragma once

// The monthly self-monitoring report of a plant, in the template
// "Modele_bilan_mensuel_3": one sheet of daily values per location (inflow
// A3 with the rainfall and the reference inflows, outflow A4 with the day's
// events, head bypass A2 and in-process bypass A5, the last two hidden when
// the month has no flow there), and the plant sheet of daily results, the
// month's statistics and the local limits in force that month; the extra
// report parameters get their own columns, hidden when left unset.

#include "reports/core/Registry.h"

namespace quendal::reports {

ReportSpec bilanMensuelReport(const QString& step);
// Rebuilds the plant's daily rainfall of the month, then fills the workbook.
void fillBilanMensuel(SpreadsheetDoc& doc, const QString& step, int Annee, int Mois);

// The builder of the button "Bilan mensuel".
void BilanMensuel(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
