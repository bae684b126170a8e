/*
 * Builds the sludge destinations report. editionBouesReport gives sludgeReport the template, the
 * names and two callbacks. The data check counts the work's dated sludge rows and by-products over
 * the period, and the fill writes the period's dates twice, the two tables and the page header.
 */
#include "reports/core/EditionBoues.h"

namespace quendal::reports {

namespace {

// A format for dateText (formatDateTime), not for QDate::toString, which editionBouesNoData drives
// with its own "dd/MM/yyyy".
const QString kDateFormat = QStringLiteral("DD/MM/YYYY");

} // namespace

QString editionBouesNoData(const QDate& Debut, const QDate& Fin)
{
    const QString format = QStringLiteral("dd/MM/yyyy");
    return QStringLiteral("Il n'y a pas de données sur les destinations des boues et des sous-produits du %1 au %2 !")
        .arg(Debut.toString(format), Fin.toString(format));
}

void fillEditionBoues(TextDoc& doc, const SludgeWork& work, const QDate& Debut, const QDate& Fin)
{
    const DaySpan span{Debut, Fin};
    WriteWordFieldDate(doc, QStringLiteral("Date_debut_periode"), Debut, kDateFormat);
    WriteWordFieldDate(doc, QStringLiteral("Date_fin_periode"), Fin, kDateFormat);
    // Volume, mass and dry matter are shown with two decimals, as "1 234,50".
    typeSludgeTable(doc, work, span, SludgeNumbers::TwoDecimals);
    WriteWordFieldDate(doc, QStringLiteral("DATE_DEBUT_2"), Debut, kDateFormat);
    WriteWordFieldDate(doc, QStringLiteral("DATE_FIN_2"), Fin, kDateFormat);
    typeByProductTable(doc, work, span);
    // The header is written after the body, and the cursor is then put back in the body.
    writeWorkHeader(doc, work);
    WordGoToDocument(doc);
}

ReportSpec editionBouesReport(const QString& kind, const QString& step)
{
    SludgeReportParts parts;
    parts.period = PeriodKind::Dates;
    parts.templateName = QStringLiteral("Modele_edition_boues_1");
    parts.tempFile = QStringLiteral("Boue");
    parts.version = QStringLiteral("1.0");
    parts.nameFormat = QStringLiteral("Edition_Boue_%1_%2");
    parts.dataCheck = [](const SludgeWork& work, const ReportPeriod& p) -> std::optional<QString> {
        const DaySpan span{p.Debut, p.Fin};
        // Only dated sludge rows count (true), plus the by-products: 0 sludge rows and 2
        // by-products make 2, so the report runs; only a sum of 0 stops it with the warning.
        if (countSludge(work, span, true) + countByProducts(work, span) == 0)
            return editionBouesNoData(p.Debut, p.Fin);
        return std::nullopt;
    };
    parts.fill = [](TextDoc& doc, const SludgeWork& work, const ReportPeriod& p) { fillEditionBoues(doc, work, p.Debut, p.Fin); };
    return sludgeReport(kind, step, parts);
}

void EditionBoues(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, editionBouesReport(request.kind, request.step));
}

} // namespace quendal::reports
