#pragma once

// The yearly compliance report of a plant, in the template
// "Modele_conformite_1": seven tables setting the national and local
// obligations of the year beside the year's annual results and verdicts.
// T1 (sheet 1) the directive's COD and BOD5 with the plant's national
// verdict; T2 (sheet 2) its nitrogen, phosphorus and microbiology; T3
// (sheet 3) the local suspended solids, COD and BOD5 judged sample by
// sample, with the special periods and the local verdict; T4 (sheet 4) up
// to three further local parameters judged sample by sample; T5 (sheet 5)
// local nitrogen and phosphorus judged on annual means; T6 (sheet 7) up to
// three further local parameters judged on means; T7 (sheet 6) local
// nitrogen and phosphorus judged sample by sample. Each field goes to its
// parameter's named cell moved by the offsets of its table's layout
// (C_CONFORMITE_T1 to T7); the sheets of tables without content are hidden.

#include "reports/core/Registry.h"

#include <array>

namespace quendal::reports {

ReportSpec bilanConformiteReport(const QString& step);
void fillBilanConformite(SpreadsheetDoc& doc, const QString& step, int Annee);

// The further local parameters of the year (other than the regulated
// ones, of kind "C"), in order of their codes: those judged on means
// ("M") and the others, three of each at most; an ammonium obligation
// takes the next free slot of its kind, or the third.
struct ComplianceParams {
    std::array<QString, 3> EParam;
    std::array<QString, 3> MParam;
};
ComplianceParams complianceParams(const QString& step, int Annee);

// The builder of the button "Bilan conformité".
void BilanConformite(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
