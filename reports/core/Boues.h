#pragma once

// What the two sludge reports share: the work they report on (a plant, or
// the collection system attached to it), their spans of whole days, the
// counts of their data checks, the tables of the sludge deliveries and of
// the by-product removals, and the page header naming the work.

#include "platform/db/Connection.h"
#include "reports/core/LibEdition.h"
#include "reports/core/ReportRun.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace quendal::reports {

// The work of a sludge report, as an upstream work of T_CONNEXION.
struct SludgeWork {
    bool plant = true;          // the plant itself ("S"), else its collection system
    QString CODE_OUVRAGE;       // the plant's code, or its SY_SANDRE
    QString TYPE_OUVRAGE_AMONT; // "4" a plant, "3" a collection system
    QString S_NOM;              // S_NOM, or SY_LIBELLE
};

// "S": the plant `step`; any other kind: its collection system. A missing
// plant, or a plant without a collection system, gives empty texts (the
// data check then finds nothing). A database error reaches the caller.
SludgeWork sludgeWork(const QString& TYPE_OUVRAGE, const QString& step);

// Whole days: from the first day at 00:00 to before the day after the
// last, so that a delivery of the last day is counted whatever its time.
struct DaySpan {
    QDate first;
    QDate last;
    // The whole year, or one month of it.
    static DaySpan year(int Annee);
    static DaySpan month(int Annee, int Mois);
    // DEBUT (the first day at 00:00) and FIN (the day after the last, at
    // 00:00), with the work's CODE_OUVRAGE_AMONT and TYPE_OUVRAGE_AMONT.
    db::Params params(const SludgeWork& work) const;
};

// The condition that selects the work's rows of a span, B being
// T_CONNEXION and A the source table (its DATE_DEBUT), bound by
// DaySpan::params.
QString workAndSpan();

// Sludge rows leaving the work in the span: the dated ones only (PERIODE
// '1'), or the yearly ones as well; whatever the flow's nature or the
// destination.
int countSludge(const SludgeWork& work, const DaySpan& span, bool datedOnly);
// By-product quantities (parameter 1099) leaving the work in the span.
int countByProducts(const SludgeWork& work, const DaySpan& span);

// How the sludge table shows its volume, mass and dry matter.
enum class SludgeNumbers {
    TwoDecimals, // "1 234,50"
    AsStored,    // the stored number, decimal comma, no grouping ("1234,5"); NULL empty
};

// From the bookmark "Tableau_1", a row of six cells for each dated sludge
// delivery of the span (flow nature "2", a destination type of
// L_TYPE_OUVR_VLC): date, volume, mass, dry matter, destination, and "X"
// when the dry matter is 0 or both volume and mass are. The empty row the
// last move appended is deleted; without any delivery the table stays as
// the template has it, and without the bookmark nothing is written.
void typeSludgeTable(TextDoc& doc, const SludgeWork& work, const DaySpan& span, SludgeNumbers numbers);
// From the bookmark "Tableau_2", a row of five cells for each (connection,
// date) of a by-product quantity (1099) of the span (not of nature "2",
// with a nature of L_TYPE_FLUX and a destination type of L_TYPE_OUVR_VLC):
// date, nature, quantity, volume (1098, 0 when none), destination.
void typeByProductTable(TextDoc& doc, const SludgeWork& work, const DaySpan& span);
// The page header's first two cells: the work's code line and name line.
void writeWorkHeader(TextDoc& doc, const SludgeWork& work);

// The run of a sludge report of the plant `step` (kind "S" the plant, any
// other its collection system): a text document; the window messages
// processed once after the dialog; the work identified then, before the
// output is named (`nameFormat`: "Edition_Boue_%1_%2", with the plant's code
// and the day of the run as "yyyymmdd"); the data check once an existing
// output's replacement is accepted; the offer "Voulez-vous voir le bilan ?".
struct SludgeReportParts {
    PeriodKind period = PeriodKind::Dates;
    QString templateName;
    QString tempFile;
    QString version;
    QString nameFormat;
    // The warning when there is nothing to report, nothing otherwise.
    std::function<std::optional<QString>(const SludgeWork&, const ReportPeriod&)> dataCheck;
    std::function<void(TextDoc&, const SludgeWork&, const ReportPeriod&)> fill;
};
ReportSpec sludgeReport(const QString& kind, const QString& step, const SludgeReportParts& parts);

// The stored number as text: decimal comma, no grouping, up to 15
// significant digits; empty for NULL. A value that is no number is refused.
QString storedNumberText(const QVariant& value);

} // namespace quendal::reports
