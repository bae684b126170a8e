/*
 * Prints the follow-up grid into a spreadsheet report. followUpReport packs the template, file
 * names and a fill step that owns the rows, and printFollowUp hands that spec to the report
 * runner, which later calls fillFollowUp on the opened sheet. The fill writes the header with the
 * installation's département and the year, then one line per row with the work's place from
 * workPlace and the texts of followUpCells, copying the first line's formats down, and finally
 * sets the print area to the lines written.
 */
#include "consultation/core/FollowUpPrint.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "reports/core/LibEdition.h"
#include "shell/core/ModuleDonnees.h"

#include <memory>

namespace quendal::consultation {

namespace {

constexpr int kSheet = 1;
constexpr int kFirstLine = 6; // the first work's line, whose formats the others copy
// Six columns of identity and place, then the fifteen texts of followUpCells from column 7, end at
// column 21.
constexpr int kLastColumn = 21;

} // namespace

QString departementOfPostalCode(const QString& postalCode)
{
    // The code is trimmed first, so " 97411" gives "974" and "75001" gives "75"; an empty code
    // gives an empty département.
    const QString code = postalCode.trimmed();
    return code.left(code.startsWith(QLatin1String("97")) ? 3 : 2);
}

QString installationDepartement(db::Connection& c)
{
    // Only the configuration of type 'S' is read, joined to its organisation and ordered by
    // organisation code; a missing postal code turns into an empty text and so an empty
    // département.
    const QVariant postalCode = c.scalar(QStringLiteral(
        "SELECT B.CODE_POSTAL FROM T_CONFIGURATION A,L_INTERVENANT B WHERE (A.CODE_INTERVENANT = B.CODE_INTERVENANT) "
        "AND (A.TYPE_CONFIG = 'S') ORDER BY A.CODE_INTERVENANT"));
    return departementOfPostalCode(postalCode.toString());
}

WorkPlace workPlace(db::Connection& c, FollowUpKind kind, const QString& code)
{
    // The plant's capacity even when its commune, or the commune's basin,
    // is unknown.
    const QString plant = kind == FollowUpKind::Plants
        ? QStringLiteral("(B.S_ID = :CODE)")
        : QStringLiteral("(B.S_ID = (SELECT MIN(S_ID) FROM T_STEP WHERE (SY_SANDRE = :CODE)))");
    db::Query q(c, QStringLiteral("SELECT A.NOMMIN,B.S_CAP_EH,C.AG_CODE FROM T_STEP B LEFT JOIN L_COMMUNES A ON "
                                  "(A.NUMERO = B.S_C_INSEE) LEFT JOIN L_AGENCES C ON (A.BASSIN = C.AG_ID) WHERE ")
                       + plant);
    q.bind(QStringLiteral("CODE"), code);
    q.open();
    WorkPlace place;
    // A code matching no plant, such as a collection system none of whose plants carries it, keeps
    // the default place: empty texts and capacity 0.
    if (q.isEmpty())
        return place;
    q.first();
    place.commune = q[QStringLiteral("NOMMIN")].toString();
    place.capacity = q[QStringLiteral("S_CAP_EH")].toLongLong();
    place.agency = q[QStringLiteral("AG_CODE")].toString();
    return place;
}

void fillFollowUp(office::SpreadsheetDoc& doc, db::Connection& c, FollowUpKind kind, const QString& yearText,
                  const std::vector<FollowUpRow>& rows)
{
    using namespace reports;
    const QString departement = installationDepartement(c);
    const std::unique_ptr<ui::Progress> progress = ui::prompts().progress();
    progress->begin(QStringLiteral("Exportation..."), int(rows.size()), QStringLiteral("Impression du suivi des mesures"));
    // The header on row 2 carries the year as the grid's text, not a number.
    ExcelWriteLineString(doc, kSheet, 2, 1, QStringLiteral("Département %1 :  - Année : %2").arg(departement, yearText));
    int line = kFirstLine;
    for (const FollowUpRow& row : rows) {
        progress->setText(row.code + QLatin1Char(' ') + row.name);
        const WorkPlace place = workPlace(c, kind, row.code);
        if (line > kFirstLine)
            CopyFormat(doc, kSheet, kFirstLine, line, QStringLiteral("T"));
        ExcelWriteLineString(doc, kSheet, line, 1, row.code);
        ExcelWriteLineString(doc, kSheet, line, 2, row.name);
        ExcelWriteLineString(doc, kSheet, line, 3, place.commune);
        ExcelWriteLineString(doc, kSheet, line, 4, departement);
        ExcelWriteLineInteger(doc, kSheet, line, 5, place.capacity, true);
        ExcelWriteLineString(doc, kSheet, line, 6, place.agency);
        const QStringList cells = followUpCells(row);
        // The cells land in columns 7 to 21: months in 7 to 18, the two flags in 19 and 20, "Sans
        // objet" in 21.
        for (int k = 0; k < cells.size(); ++k)
            ExcelWriteLineString(doc, kSheet, line, 7 + k, cells[k]);
        progress->setPosition(line - kFirstLine + 1);
        ++line;
    }
    DefinePrintAeras(doc, kSheet, kLastColumn, line - 1);
    progress->end();
}

reports::ReportSpec followUpReport(FollowUpKind kind, const QString& yearText, std::vector<FollowUpRow> rows)
{
    reports::ReportSpec spec;
    spec.kind = reports::DocumentKind::Spreadsheet;
    spec.templateName = QStringLiteral("Modele_suivi_mesures_2");
    spec.tempFile = QStringLiteral("Suivi");
    spec.version = QStringLiteral("2.0");
    spec.inReportsFolder = true;
    spec.askBeforeReplacing = true;
    spec.outputName = [](const reports::ReportPeriod& p, const QString&) {
        // The file name carries only the run's day, so two prints on one day share a name and meet
        // the replace question.
        return QStringLiteral("Suivi_Mesure_%1").arg(p.today.toString(QStringLiteral("yyyyMMdd")));
    };
    spec.question = QStringLiteral("Voulez-vous voir le tableau de suivi ?");
    // The rows are moved into the capture so the fill owns them after this call returns; the
    // connection is fetched only when the fill runs.
    spec.fillSheet = [kind, yearText, rows = std::move(rows)](office::SpreadsheetDoc& doc, const reports::ReportPeriod&) {
        fillFollowUp(doc, dataConnection(), kind, yearText, rows);
    };
    return spec;
}

reports::ReportOutcome printFollowUp(reports::ReportContext& ctx, FollowUpKind kind, const QString& yearText,
                                     const std::vector<FollowUpRow>& rows)
{
    // The rows are copied here into followUpReport's by-value parameter, which then moves them
    // into the fill.
    return reports::runReport(ctx, QString(), followUpReport(kind, yearText, rows));
}

} // namespace quendal::consultation
