/*
 * Builds the annual flux workbook of one plant for one year, and the run that produces it. The
 * spec asks for a year, and its dataCheck stops with a warning when T_RESULT_A has no row with
 * FINALITE1 = 'O' for that year. Only after that check does fillBilanFluxAnnuel run: it writes the
 * heading, the reference inflow and the 95th percentile, then FillBilan writes the parameter
 * blocks. Every cell is placed by SheetCells on the sheet kPageFlux, as a named anchor moved by
 * row and column offsets.
 */
#include "reports/core/BilanFluxAnnuel.h"

#include "engine/results/ReferenceInflow.h"
#include "platform/db/Query.h"
#include "reports/core/Bilans.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::reports {

namespace {

const QString kPageFlux = QStringLiteral("tableau annuel flux");

// Only the five codes of the IN list are read, one block each. Row 0 gets the means in columns 0
// to 3 and row 2 the CG means in columns 0 and 2; row 1 and the other cells of row 2 are never
// written here. A code with no row for the year leaves its block untouched.
void FillBilan(SheetCells& sheet, const QString& step, int Annee)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT * FROM T_RESULT_A WHERE (CODE_OUVR = :CODE_OUVR) AND (FINALITE1 = 'O')"
                                                 " AND (ANNEE = :ANNEE) AND (CODE_PARAM IN ('1313','1314','1551','1319','1350'))"
                                                 " ORDER BY CODE_PARAM"));
    q.bind(QStringLiteral("CODE_OUVR"), step);
    q.bind(QStringLiteral("ANNEE"), Annee);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        // Each parameter's block is "B1_<code>".
        const QString block = QStringLiteral("B1_") + q[QStringLiteral("CODE_PARAM")].toString();
        const auto value = [&](const char* column) { return q[QString::fromLatin1(column)]; };
        sheet.number(block, 0, 0, value("MOY_C"), true);
        sheet.number(block, 0, 1, value("MOY_F_T_IN"), true);
        sheet.number(block, 0, 2, value("MOY_R"), true);
        sheet.number(block, 0, 3, value("MOY_F"), true);
        sheet.number(block, 2, 0, value("MOY_C_CG"), true);
        sheet.number(block, 2, 2, value("MOY_R_CG"), true);
    }
}

} // namespace

void fillBilanFluxAnnuel(SpreadsheetDoc& doc, const QString& step, int Annee)
{
    db::Connection& c = dataConnection();
    const PlantIdentity plant = readPlant(step);
    const double PC_95 = results::GetValeurPC95(c, step, Annee, -1);

    SheetCells sheet(doc, kPageFlux);
    sheet.text(QStringLiteral("Station"), 0, 0, stationText(plant));
    sheet.integer(QStringLiteral("ANNEE"), 0, 0, Annee, false);
    ExcelWriteLineString(doc, kPageFlux, 1, 1, departmentText(plant));
    sheet.number(QStringLiteral("DREF"), 0, 0, results::GetValeurReference(c, step, Annee, QStringLiteral("D")), true);
    // GetValeurPC95 was given -1 as its last argument; when -1 comes back, the PC95 cell is not
    // written.
    if (PC_95 != -1)
        sheet.number(QStringLiteral("PC95"), 0, 0, PC_95, true);
    FillBilan(sheet, step, Annee);
}

ReportSpec bilanFluxAnnuelReport(const QString& step)
{
    ReportSpec spec;
    spec.kind = DocumentKind::Spreadsheet;
    spec.period = PeriodKind::Year;
    spec.processEventsAfterPeriod = true;
    // This count uses the same filter as FillBilan but without the code list, so a year whose
    // results are all for other parameters passes the check yet fills no block.
    spec.dataCheck = [step](const ReportPeriod& p) {
        return warnWhenNone(QStringLiteral("SELECT COUNT(*) AS NB FROM T_RESULT_A WHERE (CODE_OUVR = :CODE_OUVR)"
                                           " AND (ANNEE = :ANNEE) AND (FINALITE1 = 'O')"),
                            {{QStringLiteral("CODE_OUVR"), step}, {QStringLiteral("ANNEE"), p.Annee}},
                            QStringLiteral("Il n'existe pas de mesure pour l'année %1 !").arg(p.Annee));
    };
    spec.templateName = QStringLiteral("Modele_bilan_Flux_annuel_1");
    spec.tempFile = QStringLiteral("Flux");
    spec.version = QStringLiteral("1.1");
    // The name keeps its spelling ("Annel"): outputs already made carry it.
    spec.outputName = namedByYear(QStringLiteral("Bilan_Flux_Annel_%1_%2"));
    spec.question = QStringLiteral("Voulez-vous voir le bilan flux annuels ?");
    spec.fillSheet = [step](SpreadsheetDoc& doc, const ReportPeriod& p) { fillBilanFluxAnnuel(doc, step, p.Annee); };
    return spec;
}

void BilanFluxAnnuel(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, bilanFluxAnnuelReport(request.step));
}

} // namespace quendal::reports
