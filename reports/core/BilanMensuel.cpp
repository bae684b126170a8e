/*
 * Builds the monthly workbook of a plant and the run that produces it. There is one sheet each for
 * the daily measures at locations A3 and A4, one for the overflow A2 and one for the bypass A5,
 * and a plant sheet with daily results, monthly statistics and the limits in force.
 * fillBilanMensuel builds a Month holding the plant, the first and last day of the month and the
 * extra parameters. It calls CalculPluvio over the month, sets the headings, hides sheets and
 * columns, then runs each Fill. Every Fill binds the period through Month::period and maps a code
 * to its blocks through Month::blocksOf. The run asks for a year and a month, and stops when the
 * month has no measure at all for the plant.
 */
#include "reports/core/BilanMensuel.h"

#include "engine/formulas/Rainfall.h"
#include "engine/results/AnnualVerdicts.h"
#include "engine/results/ReferenceInflow.h"
#include "engine/results/StepSupport.h"
#include "platform/db/Query.h"
#include "reports/core/Bilans.h"
#include "reports/core/Impressions.h"
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/core/FrenchFormat.h"

#include <QSet>

namespace quendal::reports {

namespace {

// Each Fill reads the month through this struct and none of them changes it. blocksOf reads
// CParam, so fillBilanMensuel sets CParam before the first Fill call.
struct Month {
    QString step;
    int Annee = 0;
    int Mois = 0;
    QDate debut;
    QDate fin;
    ExtraParams CParam;

    // These are the DEBUT and FIN bindings shared by the month's queries: the first and the last
    // day, each passed through dayStart.
    db::Params period() const
    {
        return {{QStringLiteral("DEBUT"), dayStart(debut)}, {QStringLiteral("FIN"), dayStart(fin)}};
    }
    // The blocks of the concentrations a parameter fills.
    QStringList blocksOf(const QString& code) const { return reports::blocksOf(code, regulatedParams(), CParam); }
};

// Remark codes "2" and "7" show as "<" beside the value; any other code, the empty one included,
// shows nothing.
QString GetRemarque(const QString& CodeRem)
{
    return CodeRem == QLatin1String("2") || CodeRem == QLatin1String("7") ? QStringLiteral("<") : QString();
}

// True when the month has self-monitoring flows at the location.
bool CheckMesure(const Month& m, const QString& aLoc)
{
    // COUNT(VALEUR) skips NULL values, so a month whose flow rows at the location all lack a value
    // counts 0 and its sheet is hidden.
    db::Params p = m.period();
    p.insert(QStringLiteral("CODE_OUVRAGE"), m.step);
    p.insert(QStringLiteral("PMO_LOC_GLOBALE"), aLoc);
    return dataConnection()
               .scalar(QStringLiteral("SELECT COUNT(VALEUR) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_REM NOT IN ('0','5'))"
                                      " AND (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :CODE_OUVRAGE) AND (B.TYPE_OUVRAGE = 'STEP')"
                                      " AND (B.TYPE_OUVRAGE_LOC = '3') AND (FINALITE = '1') AND (CODE_PARAM = '1552')"
                                      " AND (B.PMO_LOC_GLOBALE = :PMO_LOC_GLOBALE) AND (DATE_MESURE BETWEEN :DEBUT AND :FIN)"),
                       p)
               .toLongLong()
        != 0;
}

// The daily values of a location: flows (0 written as 1E-20), the pH where
// the sheet has it, and each concentration as its remark ("<") and its
// value, at the day's row of its block.
void FillLocation(SheetCells& sheet, const QString& loc, bool withPh, const Month& m)
{
    // A day and parameter may have several rows (several points at the
    // location, several analysed fractions): one is shown, the raw water
    // (fraction "23") first, then the point of the lowest code.
    db::Query q(dataConnection(),
                QStringLiteral("SELECT A.CODE_PARAM,A.VALEUR,A.CODE_REM,A.DATE_MESURE FROM T_MESURES_STEP A,T_PT_MESURE B"
                               " WHERE (A.CODE_REM NOT IN ('0','5')) AND (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :CODE_OUVRAGE)"
                               " AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.FINALITE = '1')"
                               " AND (B.PMO_LOC_GLOBALE = :LOC) AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)"
                               " ORDER BY CAST(A.DATE_MESURE AS DATE),A.CODE_PARAM,"
                               "CASE WHEN A.F_ANALYSEE = '23' THEN 0 ELSE 1 END,A.CODE_PTM,A.DATE_MESURE"));
    q.bind(m.period());
    q.bind(QStringLiteral("CODE_OUVRAGE"), m.step);
    q.bind(QStringLiteral("LOC"), loc);
    q.open();
    // The key is "day|code", so only the first row the ORDER BY gives for each day and parameter
    // is written. For example, with two rows for the 3rd and one code, the row with fraction "23"
    // wins and the other is skipped.
    QSet<QString> shown;
    for (q.first(); !q.eof(); q.next()) {
        const QString code = q[QStringLiteral("CODE_PARAM")].toString();
        // The day of the month is the row offset less one: the 1st goes to row 0 and the 31st to
        // row 30.
        const int d = q[QStringLiteral("DATE_MESURE")].toDateTime().date().day();
        const QString key = QStringLiteral("%1|%2").arg(d).arg(code);
        if (shown.contains(key))
            continue;
        shown.insert(key);
        const db::Field value = q[QStringLiteral("VALEUR")];
        if (code == QLatin1String("1552")) {
            // A NULL flow is passed on unchanged, so flowValue only ever sees a number.
            if (value.isNull())
                sheet.number(loc + QStringLiteral("_1552"), d - 1, 0, value, true);
            else
                sheet.number(loc + QStringLiteral("_1552"), d - 1, 0, flowValue(value.toDouble()), true);
        } else if (code == QLatin1String("1302")) {
            // Only A3 and A4 pass withPh; for A2 and A5 the pH is read but not written.
            if (withPh)
                sheet.number(loc + QStringLiteral("_1302"), d - 1, 0, value, true);
        }
        // This loop runs for every code, the flow and pH included. A code for which blocksOf
        // returns nothing writes no remark or value.
        for (const QString& block : m.blocksOf(code)) {
            const QString anchor = loc + QLatin1Char('_') + block;
            // Column 0 of the block takes the remark text and column 1 the value.
            sheet.text(anchor, d - 1, 0, GetRemarque(q[QStringLiteral("CODE_REM")].toString()));
            sheet.number(anchor, d - 1, 1, value, true);
        }
    }
}

// Writes each day's rainfall from T_PLUVIO_STEP through flowValue at A3_1553, row day-1. The rows
// are read after fillBilanMensuel has called CalculPluvio over the same month.
void FillRainfall(SheetCells& sheet, const Month& m)
{
    db::Query q(dataConnection(), QStringLiteral("SELECT * FROM T_PLUVIO_STEP WHERE (S_ID = :S_ID)"
                                                 " AND (DATE_MESURE BETWEEN :DEBUT AND :FIN) ORDER BY DATE_MESURE"));
    q.bind(m.period());
    q.bind(QStringLiteral("S_ID"), m.step);
    q.open();
    for (q.first(); !q.eof(); q.next())
        sheet.number(QStringLiteral("A3_1553"), q[QStringLiteral("DATE_MESURE")].toDateTime().date().day() - 1, 0,
                     flowValue(q[QStringLiteral("VALEUR")].toDouble()), true);
}

void FillEvents(SheetCells& sheet, const Month& m)
{
    db::Query q(dataConnection(),
                QStringLiteral("SELECT NOM_EV,DATE_EV FROM T_EVENEMENT A,L_TYPE_EVT B WHERE (A.TYPE_EV = B.TYPE_EV)"
                               " AND (CODE_OUVR = :CODE_OUVR) AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')"
                               " AND (DATE_EV BETWEEN :DEBUT AND :FIN) ORDER BY DATE_EV,A.TYPE_EV"));
    q.bind(m.period());
    q.bind(QStringLiteral("CODE_OUVR"), m.step);
    // Events at the same instant come in TYPE_EV order, so the highest type is written last and
    // stays.
    q.open();
    // A later event of the day writes over an earlier one.
    for (q.first(); !q.eof(); q.next())
        sheet.text(QStringLiteral("A4_COMMENT"), q[QStringLiteral("DATE_EV")].toDateTime().date().day() - 1, 0,
                   q[QStringLiteral("NOM_EV")].toString());
}

// The plant sheet: daily results, the month's statistics, the limits in
// force.
void FillStation(SheetCells& sheet, const Month& m)
{
    db::Connection& c = dataConnection();
    {
        // Only days with an incoming load above 0 are shown. In B1_<block>, column 0 takes the
        // concentration, column 1 the yield and column 2 the outgoing load.
        db::Query q(c, QStringLiteral("SELECT CODE_PARAM,FA3,CONCENTRATION,RENDEMENT,FLUX_SORTIE,DATE_MESURE FROM T_RESULT_J"
                                      " WHERE (CODE_OUVR = :CODE_OUVR) AND (FINALITE = '1') AND (FLUX_ENTREE > 0)"
                                      " AND (DATE_MESURE BETWEEN :DEBUT AND :FIN) ORDER BY DATE_MESURE,CODE_PARAM"));
        q.bind(m.period());
        q.bind(QStringLiteral("CODE_OUVR"), m.step);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const int d = q[QStringLiteral("DATE_MESURE")].toDateTime().date().day();
            for (const QString& block : m.blocksOf(q[QStringLiteral("CODE_PARAM")].toString())) {
                const QString anchor = QStringLiteral("B1_") + block;
                sheet.number(anchor, d - 1, 0, q[QStringLiteral("CONCENTRATION")], true);
                // When FA3 is -1, the yield cell is not written and keeps whatever the template
                // holds.
                if (q[QStringLiteral("FA3")].toDouble() != -1)
                    sheet.number(anchor, d - 1, 1, q[QStringLiteral("RENDEMENT")], true);
                sheet.number(anchor, d - 1, 2, q[QStringLiteral("FLUX_SORTIE")], true);
            }
        }
    }
    {
        // Monthly statistics go to DEP_<block>: row 0 the failing-day counts, rows 1 to 3 the
        // mean, maximum and minimum. A code with no block is skipped before IsEchantillonage is
        // asked.
        db::Query q(c, QStringLiteral("SELECT * FROM T_RESULT_M WHERE (CODE_OUVR = :CODE_OUVR) AND (ANNEE = :ANNEE)"
                                      " AND (MOIS = :MOIS) ORDER BY CODE_PARAM"));
        q.bind(QStringLiteral("CODE_OUVR"), m.step);
        q.bind(QStringLiteral("ANNEE"), m.Annee);
        q.bind(QStringLiteral("MOIS"), m.Mois);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString code = q[QStringLiteral("CODE_PARAM")].toString();
            const QStringList blocks = m.blocksOf(code);
            if (blocks.isEmpty())
                continue;
            // The counts of failing days only where the obligation judges each
            // sample.
            const bool samples = results::IsEchantillonage(c, code, m.step, m.Annee);
            for (const QString& block : blocks) {
                const QString anchor = QStringLiteral("DEP_") + block;
                const auto row = [&](int dy, const char* prefix) {
                    for (int dx = 0; dx < 3; ++dx) {
                        // "CRF"[dx] picks the letters C, R and F for columns 0 to 2. For the
                        // prefix "MOY_" the columns read are MOY_C, MOY_R and MOY_F.
                        const QString column = QString::fromLatin1(prefix) + QLatin1Char("CRF"[dx]);
                        sheet.number(anchor, dy, dx, q[column], true);
                    }
                };
                if (samples)
                    row(0, "NBD_");
                row(1, "MOY_");
                row(2, "MAX_");
                row(3, "MIN_");
            }
        }
    }
    {
        db::Query q(c);
        // openLocalObligations opens q on the plant's obligations for the year. Each row gives a
        // CODE_PARAM, the special-period flags and months, and the limit columns.
        openLocalObligations(q, m.step, m.Annee);
        for (q.first(); !q.eof(); q.next()) {
            const QStringList blocks = m.blocksOf(q[QStringLiteral("CODE_PARAM")].toString());
            if (blocks.isEmpty())
                continue;
            // The limits the daily results were judged with: the second
            // special period first, then the first, else the general case; a
            // period may span the new year (November to February).
            const auto in = [&](const char* flag, const char* first, const char* last) {
                return q[QString::fromLatin1(flag)].toString() == QLatin1String("O")
                    && results::monthInSeason(m.Mois, q[QString::fromLatin1(first)].toInt(), q[QString::fromLatin1(last)].toInt());
            };
            // With the second special period flagged "O" and covering the month, limit("C_MAX_S")
            // reads C_MAX_S_EX2. With no special period in force, the suffix stays empty and the
            // plain C_MAX_S is read.
            QString suffix;
            if (in("CAS_PARTICULIER2", "MOIS_DEBUT_EX2", "MOIS_FIN_EX2"))
                suffix = QStringLiteral("_EX2");
            else if (in("CAS_PARTICULIER1", "MOIS_DEBUT_EX1", "MOIS_FIN_EX1"))
                suffix = QStringLiteral("_EX1");
            const auto limit = [&](const char* column) { return q[QString::fromLatin1(column) + suffix]; };
            for (const QString& block : blocks) {
                // Row 0 of CMAX_<block> takes the maximum concentration, the minimum yield and the
                // maximum load; row 1, column 0 takes the C_REDHIB_S limit.
                const QString anchor = QStringLiteral("CMAX_") + block;
                sheet.number(anchor, 0, 0, limit("C_MAX_S"), true);
                sheet.number(anchor, 0, 1, limit("R_ELIM_MIN"), true);
                sheet.number(anchor, 0, 2, limit("F_MAX_S"), true);
                sheet.number(anchor, 1, 0, limit("C_REDHIB_S"), true);
            }
        }
    }
}

} // namespace

void fillBilanMensuel(SpreadsheetDoc& doc, const QString& step, int Annee, int Mois)
{
    Month m;
    m.step = step;
    m.Annee = Annee;
    m.Mois = Mois;
    m.debut = QDate(Annee, Mois, 1);
    // The last day comes from the month's length: February 2024 gives the 29th, April gives the
    // 30th.
    m.fin = QDate(Annee, Mois, m.debut.daysInMonth());

    const PlantIdentity plant = readPlant(step);
    // CalculPluvio runs before FillRainfall reads T_PLUVIO_STEP for the same days.
    formulas::CalculPluvio(step, dayStart(m.debut), dayStart(m.fin));

    // Sheets are taken by position: 1 is A3, 2 is A4, 3 is A2, 5 is A5 and 6 is the plant sheet.
    // Sheet 4 is not opened here.
    SheetCells A3(doc, GetSheetName(doc, 1));
    SheetCells A4(doc, GetSheetName(doc, 2));
    SheetCells A2(doc, GetSheetName(doc, 3));
    SheetCells A5(doc, GetSheetName(doc, 5));
    SheetCells station(doc, GetSheetName(doc, 6));
    GetSheetName(doc, 7); // the workbook has its seventh sheet

    // CParam is set here, before the headings loop and before any Fill calls blocksOf.
    m.CParam = GetParam(step);

    A3.text(QStringLiteral("Station"), 0, 0, stationText(plant));
    A3.text(QStringLiteral("Mois"), 0, 0, QStringLiteral("%1/%2").arg(Mois).arg(Annee));
    A3.number(QStringLiteral("nb_de_jours"), 0, 0, m.debut.daysInMonth(), true);
    // The department goes to row 1, column 1 of the first sheet, not to a named cell.
    ExcelWriteLineString(doc, A3.page(), 1, 1, departmentText(plant));

    // One boolean per sheet decides three things: whether the sheet is hidden, whether it joins
    // the column-hiding list, and whether FillLocation writes to it.
    const bool Deversoir = CheckMesure(m, QStringLiteral("A2"));
    const bool ByPass = CheckMesure(m, QStringLiteral("A5"));
    if (!Deversoir)
        ExcelHideSheet(doc, A2.page());
    if (!ByPass)
        ExcelHideSheet(doc, A5.page());

    // ParamSupp: the titles and units of the extra parameters on the first
    // sheet; the columns of an unset one hidden on every sheet, the load
    // column of a microbiological one.
    QList<std::pair<SheetCells*, QString>> blocks = {{&A3, QStringLiteral("A3_PARAM")}, {&A4, QStringLiteral("A4_PARAM")}};
    if (Deversoir)
        blocks.append({&A2, QStringLiteral("A2_PARAM")});
    if (ByPass)
        blocks.append({&A5, QStringLiteral("A5_PARAM")});
    blocks.append({&station, QStringLiteral("B1_PARAM")});
    // Slots run from 3 down to 1, and slot n reads CParam[n-1]. An empty slot 2, for example,
    // hides columns 0 to 2 of A3_PARAM2, A4_PARAM2, B1_PARAM2 and of any visible A2 or A5 block.
    for (int n = 3; n >= 1; --n) {
        const QString code = m.CParam[size_t(n - 1)];
        if (code.isEmpty()) {
            for (int dx = 0; dx < 3; ++dx)
                for (const auto& [sheet, prefix] : blocks)
                    sheet->hideColumn(prefix + QString::number(n), dx);
            continue;
        }
        const QString title = QStringLiteral("TITRE_PARAM%1").arg(n);
        A3.text(title, 0, 0, paramShortLabel(code));
        const QString U = GetUnite(code, QStringLiteral("CODE_UNITE_T"), QStringLiteral("L"));
        // Row 1 of the title block takes the concentration unit in column 1 and, in column 2, the
        // load unit that GetUniteFlux derives from it.
        A3.text(title, 1, 1, U);
        A3.text(title, 1, 2, GetUniteFlux(U));
        // For these parameters only the load column, column 2, is hidden; the concentration and
        // yield columns stay.
        if (IsMicroBio(code))
            for (const auto& [sheet, prefix] : blocks)
                sheet->hideColumn(prefix + QString::number(n), 2);
    }

    // A3 and A4 are always filled with the pH. A2 and A5 are filled below only when their flow
    // check found data.
    FillLocation(A3, QStringLiteral("A3"), true, m);
    FillRainfall(A3, m);
    A3.number(QStringLiteral("CREF_1552"), 0, 0, results::GetValeurReference(dataConnection(), step, Annee, QStringLiteral("D")), true);
    // The -1 passed to GetValeurPC95 is the value tested next; when it comes back, CREF_PC95 is
    // left unwritten.
    const double pc95 = results::GetValeurPC95(dataConnection(), step, Annee, -1);
    if (pc95 != -1)
        A3.number(QStringLiteral("CREF_PC95"), 0, 0, pc95, true);
    FillLocation(A4, QStringLiteral("A4"), true, m);
    FillEvents(A4, m);
    if (Deversoir)
        FillLocation(A2, QStringLiteral("A2"), false, m);
    if (ByPass)
        FillLocation(A5, QStringLiteral("A5"), false, m);
    // The plant sheet is filled last, from T_RESULT_J, T_RESULT_M and the local obligations rather
    // than from the measures.
    FillStation(station, m);
}

ReportSpec bilanMensuelReport(const QString& step)
{
    ReportSpec spec;
    spec.kind = DocumentKind::Spreadsheet;
    spec.period = PeriodKind::YearMonth;
    spec.dataCheck = [step](const ReportPeriod& p) {
        const QDate debut(p.Annee, p.Mois, 1);
        // This count covers every parameter and ignores FINALITE, unlike CheckMesure. A month can
        // therefore pass the check with no flow, and still have its A2 and A5 sheets hidden.
        return warnWhenNone(
            QStringLiteral("SELECT COUNT(*) AS NB FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_REM NOT IN ('0','5'))"
                           " AND (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :CODE_OUVRAGE) AND (B.TYPE_OUVRAGE = 'STEP')"
                           " AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN)"),
            {{QStringLiteral("CODE_OUVRAGE"), step},
             {QStringLiteral("DEBUT"), dayStart(debut)},
             {QStringLiteral("FIN"), dayStart(QDate(p.Annee, p.Mois, debut.daysInMonth()))}},
            // The month's name and year ("février 2024").
            QStringLiteral("Il n'existe pas de mesure pour %1 !").arg(frenchLocale().toString(debut, QStringLiteral("MMMM yyyy"))));
    };
    spec.templateName = QStringLiteral("Modele_bilan_mensuel_3");
    spec.tempFile = QStringLiteral("Mensuel");
    spec.version = QStringLiteral("3.0");
    // The period as yyyymm.
    spec.outputName = [](const ReportPeriod& p, const QString& safeStep) {
        // The month is padded to two digits: March 2024 gives "202403".
        return QStringLiteral("Bilan_Mensuel_%1_%2%3").arg(safeStep).arg(p.Annee).arg(p.Mois, 2, 10, QLatin1Char('0'));
    };
    spec.question = QStringLiteral("Voulez-vous voir le bilan mensuel ?");
    spec.fillSheet = [step](SpreadsheetDoc& doc, const ReportPeriod& p) { fillBilanMensuel(doc, step, p.Annee, p.Mois); };
    return spec;
}

void BilanMensuel(ReportContext& ctx, const ReportRequest& request)
{
    runReport(ctx, request.step, bilanMensuelReport(request.step));
}

} // namespace quendal::reports
