#pragma once

// The sludge destinations report of a plant or of its collection system
// over a period: every dated sludge delivery and every by-product removal
// that left the work, each with its destination, in the text template
// "Modele_edition_boues_1".

#include "reports/core/Boues.h"
#include "reports/core/Registry.h"

namespace quendal::reports {

// The warning of a period without any sludge delivery or by-product
// removal of the work.
QString editionBouesNoData(const QDate& Debut, const QDate& Fin);
// The fill: the period's dates, the two tables, the page header.
void fillEditionBoues(TextDoc& doc, const SludgeWork& work, const QDate& Debut, const QDate& Fin);

// The run of the kind "S" (the plant) or "C" (its collection system).
ReportSpec editionBouesReport(const QString& kind, const QString& step);

// The builder of the menu "Edition des boues".
void EditionBoues(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
