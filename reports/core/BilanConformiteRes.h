#pragma once

// The compliance history of a plant's collection system, in the text
// template "Modele_conformite_Res_1": the collection system named, then
// year by year, newest first, its five-year volume and flux criteria, its
// overflow-days criterion, its estimated dry-weather discharge with its
// share of the agglomeration, its separate-network criterion and its global
// conformity. No period is asked and nothing is checked first: a plant
// without any year still gets its document.

#include "reports/core/Registry.h"

namespace quendal::reports {

// The fill for the plant `step`, whose collection system is `CODE_OUVRAGE`
// named `S_NOM`.
void fillBilanConformiteRes(TextDoc& doc, const QString& step, const QString& CODE_OUVRAGE, const QString& S_NOM);

// The run. The collection system's code and name are read at once: a
// database error there reaches the caller before anything is shown.
ReportSpec bilanConformiteResReport(const QString& step);

// The builder of the button "Bilan conformité syst. collecte".
void BilanConformiteRes(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
