/*
 * Fills the annual report's spreadsheet for one plant and year from the database. fillBilanAnnuel
 * first reads the plant's identity, the 95th percentile and the weekly maxima, and runs the
 * rainfall computation; only then does it write to the sheets. It writes the headings, the volume
 * tables and the results table on sheet 1, and the indicators on sheet 5. Every cell is found by a
 * named anchor plus a row and column offset from it. bilanAnnuelReport wraps this in a ReportSpec
 * whose data check warns when the year has no measurement, and BilanAnnuel runs that spec.
 */
#include "reports/core/BilanAnnuel.h"

#include "engine/formulas/Rainfall.h"
#include "engine/results/ReferenceInflow.h"
#include "engine/results/WeeklyMeans.h"
#include "platform/db/Query.h"
#include "reports/core/Bilans.h"
#include "shell/core/ModuleDonnees.h"

#include <array>

namespace quendal::reports {

namespace {

// The parameters with an indicator block.
const QStringList kIndicators = {QStringLiteral("1305"), QStringLiteral("1313"), QStringLiteral("1314"),
                                 QStringLiteral("1319"), QStringLiteral("1551"), QStringLiteral("1350")};

// Total nitrogen and total phosphorus have no redhibitory value.
bool hasRedhibitory(const QString& block)
{
    // The block is a parameter code, so only these two codes return false and every other block
    // gets its redhibitory cell.
    return block != QLatin1String("1551") && block != QLatin1String("1350");
}

// The plant and year handed together to each fill helper below.
struct Year {
    QString step;
    int Annee = 0;
};

// Gives the names the volume and rainfall queries bind; for March 2023, DEBUT is dayStart of 1
// March and FIN is dayStart of 31 March.
db::Params periodOf(const Year& y, const QDate& debut, const QDate& fin)
{
    return {{QStringLiteral("S_ID"), y.step}, {QStringLiteral("DEBUT"), dayStart(debut)}, {QStringLiteral("FIN"), dayStart(fin)}};
}

// One of the rainfall and volume tables: month m in the rows from
// R + 3(m - 1), the year in rows R + 37 to R + 40, all in the anchor's
// column. A period without values leaves its cells as they are.
struct VolumeTable {
    QString anchor;
    QString monthSql;
    // Read in order for offsets 0 and 1 of each month; Pluvio_c writes only its sum, at offset 0.
    std::array<const char*, 2> monthRows; // nullptr: not written
    QString yearSql;                      // empty: no year rows
    // Column names for offsets 37 to 40 in this order, read by name, so the order of the query's
    // select list does not matter.
    std::array<const char*, 4> yearRows;
};

void fillVolumeTable(SheetCells& sheet, const Year& y, const VolumeTable& t)
{
    db::Connection& c = dataConnection();
    // Month m starts at offset 3(m - 1): April gives offsets 9 and 10, and December ends at 34,
    // below the year rows from 37.
    for (int m = 1; m <= 12; ++m) {
        const QDate debut(y.Annee, m, 1);
        db::Query q(c, t.monthSql);
        // daysInMonth picks the month's last day, so February ends on the 28th or the 29th as the
        // year has it.
        q.bind(periodOf(y, debut, QDate(y.Annee, m, debut.daysInMonth())));
        q.open();
        // Each query is a single aggregate, so only the first row is read.
        q.first();
        if (q.isEmpty() || q[QStringLiteral("NBMESURES")].toLongLong() == 0)
            continue;
        for (int k = 0; k < 2; ++k)
            if (t.monthRows[size_t(k)])
                sheet.number(t.anchor, 3 * (m - 1) + k, 0, flowValue(q[QString::fromLatin1(t.monthRows[size_t(k)])].toDouble()), true);
    }
    // Pluvio_m has no yearSql, so it stops after its months.
    if (t.yearSql.isEmpty())
        return;
    db::Query q(c, t.yearSql);
    q.bind(periodOf(y, QDate(y.Annee, 1, 1), QDate(y.Annee, 12, 31)));
    q.open();
    q.first();
    if (q.isEmpty() || q[QStringLiteral("NBMESURES")].toLongLong() == 0)
        return;
    for (int k = 0; k < 4; ++k)
        sheet.number(t.anchor, 37 + k, 0, flowValue(q[QString::fromLatin1(t.yearRows[size_t(k)])].toDouble()), true);
}

// The volumes of a location: the self-monitoring flows of every plant point
// there, remark "0" (not made) aside.
QString volumeSql(const QString& aggregates, const QString& loc)
{
    // The aggregate list and the location code are spliced in as text; only the plant and the
    // dates are bound. Only parameter 1552 at the plant's points is read.
    return QStringLiteral("SELECT %1 FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_REM <> '0') AND (A.CODE_PTM = B.CODE_PTM)"
                          " AND (A.CODE_PARAM = '1552') AND (B.CODE_OUVRAGE = :S_ID) AND (B.TYPE_OUVRAGE = 'STEP')"
                          " AND (B.TYPE_OUVRAGE_LOC = '3') AND (FINALITE = '1') AND (B.PMO_LOC_GLOBALE = '%2')"
                          " AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)")
        .arg(aggregates, loc);
}

void fillVolumes(SheetCells& sheet, const Year& y)
{
    const QString pluvio = QStringLiteral("SELECT %1 FROM T_PLUVIO_STEP WHERE (S_ID = :S_ID) AND (DATE_MESURE BETWEEN :DEBUT AND :FIN)");
    const QString monthVolumes = QStringLiteral("AVG(VALEUR) AS MOY,MAX(VALEUR) AS MAX,COUNT(VALEUR) AS NBMESURES");
    const QString yearVolumes =
        QStringLiteral("AVG(VALEUR) AS MOY,MIN(VALEUR) AS MIN,MAX(VALEUR) AS MAX,SUM(VALEUR) AS TOTAL,COUNT(VALEUR) AS NBMESURES");
    // Both rainfall tables read T_PLUVIO_STEP: Pluvio_c takes monthly sums and Pluvio_m monthly
    // means and maxima. The three volume tables read locations A2, A5 and A3.
    const VolumeTable tables[] = {
        {QStringLiteral("Pluvio_c"), pluvio.arg(QStringLiteral("SUM(VALEUR) AS PLUVIO,COUNT(VALEUR) AS NBMESURES")),
         {"PLUVIO", nullptr},
         pluvio.arg(QStringLiteral("AVG(VALEUR) AS MOYP,MIN(VALEUR) AS MINP,MAX(VALEUR) AS MAXP,COUNT(VALEUR) AS NBMESURES,"
                                   "SUM(VALEUR) AS TOTP")),
         {"MOYP", "MAXP", "MINP", "TOTP"}},
        {QStringLiteral("Pluvio_m"), pluvio.arg(QStringLiteral("AVG(VALEUR) AS MOYP,MAX(VALEUR) AS MAXP,COUNT(VALEUR) AS NBMESURES")),
         {"MOYP", "MAXP"}, QString(), {}},
        {QStringLiteral("A2_1552"), volumeSql(monthVolumes, QStringLiteral("A2")), {"MOY", "MAX"},
         volumeSql(yearVolumes, QStringLiteral("A2")), {"MOY", "MAX", "MIN", "TOTAL"}},
        {QStringLiteral("A5_1552"), volumeSql(monthVolumes, QStringLiteral("A5")), {"MOY", "MAX"},
         volumeSql(yearVolumes, QStringLiteral("A5")), {"MOY", "MAX", "MIN", "TOTAL"}},
        {QStringLiteral("A3_1552"), volumeSql(monthVolumes, QStringLiteral("A3")), {"MOY", "MAX"},
         volumeSql(yearVolumes, QStringLiteral("A3")), {"MOY", "MAX", "MIN", "TOTAL"}},
    };
    for (const VolumeTable& t : tables)
        fillVolumeTable(sheet, y, t);
}

// The monthly, yearly and norm rows of the results table.
void fillTableauAnnuel(SheetCells& sheet, const Year& y, const ExtraParams& CParam)
{
    db::Connection& c = dataConnection();
    // A parameter code may give several blocks or none, so each result row can fill several
    // anchors or be skipped.
    const auto matching = [&](const QString& code) { return blocksOf(code, regulatedParams(), CParam); };
    // Writes one row of three adjacent columns, dx 0 to 2, taking the named columns from the
    // query's current row.
    const auto three = [&](const QString& anchor, int dy, const db::Query& q, const std::array<const char*, 3>& columns) {
        for (int dx = 0; dx < 3; ++dx)
            sheet.number(anchor, dy, dx, q[QString::fromLatin1(columns[size_t(dx)])].toDouble(), true);
    };
    const db::Params year = {{QStringLiteral("CODE_OUVR"), y.step}, {QStringLiteral("ANNEE"), y.Annee}};

    {
        db::Query q(c, QStringLiteral("SELECT * FROM T_RESULT_M WHERE (CODE_OUVR = :CODE_OUVR) AND (ANNEE = :ANNEE)"
                                      " ORDER BY ANNEE,CODE_PARAM,MOIS"));
        q.bind(year);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const int m = q[QStringLiteral("MOIS")].toInt();
            // Months outside 1 to 12 are skipped, so only the 36 month rows under a B1_ anchor are
            // written.
            if (m < 1 || m > 12)
                continue;
            for (const QString& block : matching(q[QStringLiteral("CODE_PARAM")].toString())) {
                const QString anchor = QStringLiteral("B1_") + block;
                // MOIS 6 gives rows 15, 16 and 17: the means, then the extremes, then the counts.
                const int r = 3 * (m - 1);
                three(anchor, r, q, {"MOY_C", "MOY_R", "MOY_F"});
                // The middle column of the extremes row is the minimum MIN_R, while the outer
                // columns are maxima.
                three(anchor, r + 1, q, {"MAX_C", "MIN_R", "MAX_F"});
                three(anchor, r + 2, q, {"NBD_C", "NBD_R", "NBD_F"});
            }
        }
    }
    {
        db::Query q(c, QStringLiteral("SELECT * FROM T_RESULT_A WHERE (CODE_OUVR = :CODE_OUVR) AND (ANNEE = :ANNEE)"
                                      " AND (FINALITE1 = 'O') ORDER BY ANNEE,CODE_PARAM"));
        q.bind(year);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            for (const QString& block : matching(q[QStringLiteral("CODE_PARAM")].toString())) {
                const QString anchor = QStringLiteral("DEP_") + block;
                // The DEP_ rows hold, in order, the counts, means, maxima and minima.
                three(anchor, 0, q, {"NBD_C_A", "NBD_R_A", "NBD_F_A"});
                three(anchor, 1, q, {"MOY_C", "MOY_R", "MOY_F"});
                three(anchor, 2, q, {"MAX_C", "MAX_R", "MAX_F"});
                three(anchor, 3, q, {"MIN_C", "MIN_R", "MIN_F"});
            }
        }
    }
    db::Query q(c);
    // q is read twice. The period months come from its first row, then the norm loop starts from
    // that same row, which is not skipped because q.first() has already placed it there.
    openLocalObligations(q, y.step, y.Annee);
    // The periods' months, the same on every row of the plant and year.
    q.first();
    // With no rows, every month is 0, so both period labels are emptied and P stays 0.
    const auto month = [&](const char* column) { return q.isEmpty() ? 0 : q[QString::fromLatin1(column)].toLongLong(); };
    const std::array<qint64, 4> months = {month("MOIS_DEBUT_EX1"), month("MOIS_FIN_EX1"), month("MOIS_DEBUT_EX2"),
                                          month("MOIS_FIN_EX2")};
    int P = 0;
    for (int period = 1; period <= 2; ++period) {
        const qint64 debut = months[size_t(2 * period - 2)];
        const qint64 fin = months[size_t(2 * period - 1)];
        const QString label = QStringLiteral("MAX_CP%1").arg(period);
        // With EX1 running from month 5 to 10 and EX2 at zero, label 1 is written, P becomes 1 and
        // label 2 is emptied.
        if (debut != 0 && fin != 0) {
            sheet.text(label, 0, 0, QStringLiteral("Période %1 (de début %2 à fin %3)").arg(period).arg(monthName(debut), monthName(fin)));
            ++P;
        } else {
            sheet.text(label, 0, 0, QString());
        }
    }
    // All four months go to row 1 of MAX_CP2, columns 0 to 3, zeros included.
    for (int k = 0; k < 4; ++k)
        sheet.integer(QStringLiteral("MAX_CP2"), 1, k, months[size_t(k)], false);

    for (; !q.eof(); q.next()) {
        for (const QString& block : matching(q[QStringLiteral("CODE_PARAM")].toString())) {
            const QString norms = QStringLiteral("MAX_") + block;
            const QString rhe = QStringLiteral("RHE_") + block;
            const auto write = [&](int row, const QString& suffix) {
                // A norm never entered empties its cell; one entered as 0
                // shows 0.
                const auto value = [&](const char* column) { return q[QString::fromLatin1(column) + suffix]; };
                sheet.number(norms, row, 0, value("C_MAX_S"), true);
                sheet.number(norms, row, 1, value("R_ELIM_MIN"), true);
                sheet.number(norms, row, 2, value("F_MAX_S"), true);
                if (hasRedhibitory(block))
                    sheet.number(rhe, row, 0, value("C_REDHIB_S"), true);
            };
            // The general norms fill the first row and the row of each
            // defined period; a special case then writes its own row.
            for (int i = 0; i <= P; ++i)
                write(i, QString());
            // Runs after the general rows, so with P = 1 a special case 1 overwrites row 1 with
            // the _EX1 columns. A special case 2 always writes row 2, even when P is below 2.
            if (q[QStringLiteral("CAS_PARTICULIER1")].toString() == QLatin1String("O"))
                write(1, QStringLiteral("_EX1"));
            if (q[QStringLiteral("CAS_PARTICULIER2")].toString() == QLatin1String("O"))
                write(2, QStringLiteral("_EX2"));
        }
    }
}

// The sludge destinations: the named cell of each share and its quantity.
struct Destination {
    // cell names the share's cell; column is the T_RESULT_A quantity summed into the total.
    const char* cell;
    const char* column;
};
constexpr std::array<Destination, 15> kDestinations = {{{"Epandage", "QTE_MS_E"},
                                                        {"Incineration", "QTE_MS_I"},
                                                        {"Decharge", "QTE_MS_D"},
                                                        {"Compostage", "QTE_MS_C"},
                                                        {"Depot", "QTE_MS_P"},
                                                        {"Syst_collecte", "QTE_MS_S"},
                                                        {"Transit", "QTE_MS_T"},
                                                        {"Autre", "QTE_MS_A"},
                                                        {"CompostProd", "QTE_MS_C1"},
                                                        {"CompostDech", "QTE_MS_C2"},
                                                        {"ValIndust", "QTE_MS_VI"},
                                                        {"Methanis", "QTE_MS_MH"},
                                                        {"Sechage", "QTE_MS_SH"},
                                                        {"UTSP", "QTE_MS_UTSP"},
                                                        {"Foret", "QTE_MS_EF"}}};

// XMAX and XMAXF are passed in ready-made; they go to D_MAX_E and POL_MAX_E.
void fillTableauIndicateurs(SheetCells& sheet, const Year& y, double XMAX, double XMAXF)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT * FROM T_RESULT_A WHERE (CODE_OUVR = :CODE_OUVR) AND (ANNEE = :ANNEE)"
                                                 " AND (FINALITE1 = 'O') ORDER BY ANNEE,CODE_PARAM"));
    q.bind(QStringLiteral("CODE_OUVR"), y.step);
    q.bind(QStringLiteral("ANNEE"), y.Annee);
    q.open();
    // Each row overwrites these, so the values written are those of the last row in CODE_PARAM
    // order.
    double QTE_MS_PROD = 0;
    double QTE_MAT_EXT = 0;
    double QTE_SPROD = 0;
    double total = 0;
    // Zero-initialised: if no row has a nonzero total, every share is written as 0.
    std::array<double, kDestinations.size()> shares{};
    for (q.first(); !q.eof(); q.next()) {
        const auto value = [&](const char* column) { return q[QString::fromLatin1(column)].toDouble(); };
        QTE_MS_PROD = value("QTE_MS_PROD");
        QTE_MAT_EXT = value("QTE_MAT_EXT");
        QTE_SPROD = value("QTE_SPROD");
        total = 0;
        for (const Destination& d : kDestinations)
            total += value(d.column);
        // A year without sludge taken away keeps the shares already known.
        if (total != 0)
            for (size_t i = 0; i < kDestinations.size(); ++i)
                shares[i] = value(kDestinations[i].column) * 100 / total;
        const QString code = q[QStringLiteral("CODE_PARAM")].toString();
        // Rows of other parameters still set the quantities and shares above before being skipped
        // here.
        if (!kIndicators.contains(code))
            continue;
        const QString anchor = QStringLiteral("IND_") + code;
        sheet.number(anchor, 0, 0, value("MOY_R"), false);
        sheet.number(anchor, 1, 0, value("MOY_F"), false);
        sheet.number(anchor, 2, 0, value("MOY_F_T_IN"), false);
        sheet.number(anchor, 3, 0, value("MOY_F_T_E"), false);
        const double balances = value("NB_MES_RT");
        // A percentage: 3 of 60 balances gives 5. Zero balances write 0 instead of dividing.
        sheet.number(anchor, 4, 0, balances != 0 ? value("NB_MES_HCN") * 100 / balances : 0, false);
    }
    // Written once after the loop, even when the query has no rows.
    sheet.number(QStringLiteral("POL_MAX_E"), 0, 0, XMAXF, false);
    sheet.number(QStringLiteral("D_MAX_E"), 0, 0, XMAX, false);
    sheet.number(QStringLiteral("QA_MS_P"), 0, 0, QTE_MS_PROD, false);
    sheet.number(QStringLiteral("QA_AE_E"), 0, 0, QTE_MAT_EXT, false);
    sheet.number(QStringLiteral("QA_SP_S"), 0, 0, QTE_SPROD, false);
    sheet.number(QStringLiteral("QA_MS_EV"), 0, 0, total, false);
    for (size_t i = 0; i < kDestinations.size(); ++i)
        sheet.number(QString::fromLatin1(kDestinations[i].cell), 0, 0, shares[i], false);
}

} // namespace

void fillBilanAnnuel(SpreadsheetDoc& doc, const QString& step, int Annee)
{
    db::Connection& c = dataConnection();
    const Year y{step, Annee};
    const PlantIdentity plant = readPlant(step);
    int I = 1;
    const double PC_95 = results::GetValeurPC95(c, step, Annee, I, -1);
    // The weekly maxima over the span of the percentile, as computed here.
    const double XMAX = results::Moyenne_Hebdo_Debit(c, Annee, I, step).maximum;
    const double XMAXF = results::Moyenne_Hebdo_Flux(c, Annee, I, step).maximum;
    // Runs before any sheet is filled, so it comes before fillVolumes reads T_PLUVIO_STEP.
    formulas::CalculPluvio(step, dayStart(QDate(Annee, 1, 1)), dayStart(QDate(Annee, 12, 31)));

    // The sheets are taken by index, 1 for the annual table and 5 for the indicators.
    SheetCells annuel(doc, GetSheetName(doc, 1));
    SheetCells indicateurs(doc, GetSheetName(doc, 5));
    const ExtraParams CParam = GetParam(step);

    annuel.text(QStringLiteral("Station"), 0, 0, stationText(plant));
    annuel.integer(QStringLiteral("Annee"), 0, 0, Annee, true);
    // The department is written by position, row 1 and column 1 of the annual page, not by a named
    // cell.
    ExcelWriteLineString(doc, annuel.page(), 1, 1, departmentText(plant));
    annuel.number(QStringLiteral("DREF"), 0, 0, results::GetValeurReference(c, step, Annee, QStringLiteral("D")), true);
    // A result of -1 leaves the PC95 cell as the template has it.
    if (PC_95 != -1)
        annuel.number(QStringLiteral("PC95"), 0, 0, PC_95, true);

    writeExtraParamHeadings(annuel, CParam);
    fillVolumes(annuel, y);
    fillTableauAnnuel(annuel, y, CParam);
    fillTableauIndicateurs(indicateurs, y, XMAX, XMAXF);
}

// step is captured by value, so the check and fill lambdas stay valid after this returns.
ReportSpec bilanAnnuelReport(const QString& step)
{
    ReportSpec spec;
    spec.kind = DocumentKind::Spreadsheet;
    spec.period = PeriodKind::Year;
    // Counts the plant's measurements over the year, leaving out remarks 0 and 5; when the count
    // is zero, warnWhenNone is given the message.
    spec.dataCheck = [step](const ReportPeriod& p) {
        return warnWhenNone(
            QStringLiteral("SELECT COUNT(*) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_REM NOT IN ('0','5'))"
                           " AND (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :CODE_OUVRAGE) AND (B.TYPE_OUVRAGE = 'STEP')"
                           " AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)"),
            {{QStringLiteral("CODE_OUVRAGE"), step},
             {QStringLiteral("DEBUT"), dayStart(QDate(p.Annee, 1, 1))},
             {QStringLiteral("FIN"), dayStart(QDate(p.Annee, 12, 31))}},
            QStringLiteral("Il n'existe pas de mesure pour l'année %1 !").arg(p.Annee));
    };
    spec.templateName = QStringLiteral("Modele_bilan_annuel_4");
    spec.tempFile = QStringLiteral("Annuel");
    spec.version = QStringLiteral("4.0");
    // A pattern with two placeholders, which namedByYear fills.
    spec.outputName = namedByYear(QStringLiteral("Bilan_Annuel_%1_%2"));
    spec.question = QStringLiteral("Voulez-vous voir le bilan annuel ?");
    spec.fillSheet = [step](SpreadsheetDoc& doc, const ReportPeriod& p) { fillBilanAnnuel(doc, step, p.Annee); };
    return spec;
}

// Builds the spec for the request's step and hands it to runReport with the context.
void BilanAnnuel(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, bilanAnnuelReport(request.step));
}

} // namespace quendal::reports
