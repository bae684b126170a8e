#pragma once

// The follow-up table printed from the follow-up grids ("Impression"): the
// grid's rows written into the template "Modele_suivi_mesures_2" (version
// "2.0"), under the installation's département and the year, one line per
// work from row 6 on, each with the formats of the first; saved as
// "Suivi_Mesure_<yyyymmdd>" in the reports folder after the question when
// that file exists, then offered to be opened.

#include "consultation/core/FollowUp.h"
#include "reports/core/ReportRun.h"

#include <QString>

#include <vector>

namespace quendal::consultation {

// The département of a postal code: its first two characters, three for
// an overseas one ("97411" gives "974").
QString departementOfPostalCode(const QString& postalCode);

// The département of the installation: that of its own organisation's
// postal code; empty when it has none.
QString installationDepartement(db::Connection& connection);

// Where a work lies, as the table prints it: its commune, capacity and
// water agency code; for a collection system those of its first plant (by
// code). Empty texts and 0 for what is unknown.
struct WorkPlace {
    QString commune;
    qint64 capacity = 0;
    QString agency;
    bool operator==(const WorkPlace&) const = default;
};
WorkPlace workPlace(db::Connection& connection, FollowUpKind kind, const QString& code);

// The first sheet filled with the rows of the year `yearText` (the text of
// the grid's year), its print area ending at column 21 and the last row
// written.
void fillFollowUp(office::SpreadsheetDoc& doc, db::Connection& connection, FollowUpKind kind, const QString& yearText,
                  const std::vector<FollowUpRow>& rows);

// The run parameters and the fill.
reports::ReportSpec followUpReport(FollowUpKind kind, const QString& yearText, std::vector<FollowUpRow> rows);

// The whole print, from the button to the offer to open the table.
reports::ReportOutcome printFollowUp(reports::ReportContext& ctx, FollowUpKind kind, const QString& yearText,
                                     const std::vector<FollowUpRow>& rows);

} // namespace quendal::consultation
