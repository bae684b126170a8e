#pragma once

// The contacts table "T1" of a plant: its identity and the seven contact
// lines of each of its five organisations (owner, operator, instructing
// service, water agency, SATESE), in column B of the template
// "Modele_tableauT1_1".

#include "reports/core/Registry.h"

namespace quendal::reports {

// The run parameters and the fill.
ReportSpec contactsReport(const QString& step);
// The fill of the table: every value written as text, empty ones too.
void fillContacts(SpreadsheetDoc& doc, const QString& step);

// The builder of the button "Contacts".
void Contacts(ReportContext& ctx, const ReportRequest& request);

} // namespace quendal::reports
