/*
 * Builds the five-year workbook of a plant, and the run that produces it. The year asked is the
 * last one of the span Annee-4 to Annee. The dataCheck counts T_RESULT_A rows with FINALITE1 = 'O'
 * over that span and stops the run when there are none. fillBilanInterAnnuel writes the heading,
 * the five year labels, the reference flows and the extra parameters' headings, then FillBilan
 * places each result row. The ExtraParams read once by GetParam goes to both steps, so the
 * headings and the blocks name the same parameters.
 */
#include "reports/core/BilanInterAnnuel.h"

#include "engine/results/ReferenceInflow.h"
#include "platform/db/Query.h"
#include "reports/core/Bilans.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::reports {

namespace {

const QString kPageInter = QStringLiteral("tableau interannuel");

void FillBilan(SheetCells& sheet, const QString& step, int Annee, const ExtraParams& CParam)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT * FROM T_RESULT_A WHERE (CODE_OUVR = :CODE_OUVR) AND (FINALITE1 = 'O')"
                                                 " AND (ANNEE BETWEEN :ANNEE1 AND :ANNEE2) ORDER BY ANNEE,CODE_PARAM"));
    q.bind(QStringLiteral("CODE_OUVR"), step);
    q.bind(QStringLiteral("ANNEE1"), Annee - 4);
    q.bind(QStringLiteral("ANNEE2"), Annee);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString code = q[QStringLiteral("CODE_PARAM")].toString();
        // Each year takes two rows, counted from the first year of the span. For Annee 2024, 2020
        // gives r = 0, 2022 gives r = 4 and 2024 gives r = 8: the same rows as the year labels
        // written at 2*k.
        const int r = 2 * (q[QStringLiteral("ANNEE")].toInt() - (Annee - 4));
        // A code that blocksOf maps to no block, being neither regulated nor among CParam, writes
        // nothing; otherwise the same values go to each block in the returned list.
        for (const QString& block : blocksOf(code, regulatedParams(), CParam)) {
            const QString anchor = QStringLiteral("B1_") + block;
            const auto write = [&](int dy, std::initializer_list<const char*> columns) {
                int dx = 0;
                for (const char* column : columns)
                    sheet.number(anchor, r + dy, dx++, q[QString::fromLatin1(column)].toDouble(), true);
            };
            write(0, {"MOY_C", "MOY_R", "MOY_F"});
            // The yield's minimum where concentration and load take their
            // maximum.
            write(1, {"MAX_C", "MIN_R", "MAX_F"});
        }
    }
}

} // namespace

void fillBilanInterAnnuel(SpreadsheetDoc& doc, const QString& step, int Annee)
{
    db::Connection& c = dataConnection();
    const PlantIdentity plant = readPlant(step);
    int I = 1;
    const double PC_95 = results::GetValeurPC95(c, step, Annee, I, -1);
    SheetCells sheet(doc, kPageInter);
    const ExtraParams CParam = GetParam(step);

    sheet.text(QStringLiteral("Station"), 0, 0, stationText(plant));
    // The five labels go to rows 0, 2, 4, 6 and 8 of B1_ANNEE. For 2024 they read 2020 to 2024, in
    // the spacing FillBilan uses.
    for (int k = 0; k < 5; ++k)
        sheet.integer(QStringLiteral("B1_ANNEE"), 2 * k, 0, Annee - 4 + k, false);
    ExcelWriteLineString(doc, kPageInter, 1, 1, departmentText(plant));
    sheet.number(QStringLiteral("DREF"), 0, 0, results::GetValeurReference(c, step, Annee, QStringLiteral("D")), true);
    if (PC_95 != -1)
        sheet.number(QStringLiteral("PC95"), 0, 0, PC_95, true);
    // The headings come from the same CParam that FillBilan uses to choose the blocks.
    writeExtraParamHeadings(sheet, CParam);
    FillBilan(sheet, step, Annee, CParam);
}

ReportSpec bilanInterAnnuelReport(const QString& step)
{
    ReportSpec spec;
    spec.kind = DocumentKind::Spreadsheet;
    spec.period = PeriodKind::Year;
    spec.dataCheck = [step](const ReportPeriod& p) {
        return warnWhenNone(QStringLiteral("SELECT COUNT(*) AS NB FROM T_RESULT_A WHERE (CODE_OUVR = :CODE_OUVR)"
                                           " AND (FINALITE1 = 'O') AND (ANNEE BETWEEN :ANNEE1 AND :ANNEE2)"),
                            {{QStringLiteral("CODE_OUVR"), step},
                             {QStringLiteral("ANNEE1"), p.Annee - 4},
                             {QStringLiteral("ANNEE2"), p.Annee}},
                            QStringLiteral("Il n'existe pas de mesure pour les années de %1 à %2 !").arg(p.Annee - 4).arg(p.Annee));
    };
    spec.templateName = QStringLiteral("Modele_bilan_interannuel_1");
    spec.tempFile = QStringLiteral("Inter");
    spec.version = QStringLiteral("1.0");
    // The first and the last year one after the other.
    spec.outputName = [](const ReportPeriod& p, const QString& safeStep) {
        return QStringLiteral("Bilan_InterAnnuel_%1_%2%3").arg(safeStep).arg(p.Annee - 4).arg(p.Annee);
    };
    spec.question = QStringLiteral("Voulez-vous voir le bilan inter-annuels ?");
    spec.fillSheet = [step](SpreadsheetDoc& doc, const ReportPeriod& p) { fillBilanInterAnnuel(doc, step, p.Annee); };
    return spec;
}

void BilanInterAnnuel(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, bilanInterAnnuelReport(request.step));
}

} // namespace quendal::reports
