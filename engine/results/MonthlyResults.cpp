/*
 * Rebuilds the monthly results table from the daily results, one plant at a time. The requested
 * period is widened to whole calendar months, and each plant's daily rows are read in parameter
 * and date order. They are grouped into parameter-months, and each group is reduced by
 * monthFigures using that month's local thresholds. The plant's old monthly rows in those months
 * are then deleted and the new ones written in batch. One FluxCoefficients cache serves the whole
 * run, so each parameter's divisor is read once.
 */
#include "engine/results/MonthlyResults.h"

#include "engine/results/CalcLog.h"
#include "engine/results/FluxCoefficients.h"
#include "engine/results/PlantObligations.h"
#include "engine/results/StepSupport.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace quendal::results {

// Makes three passes over one parameter-month: all days for the treatment line, finalities "1" and
// "2" with an inflow at A3, and self-monitoring days only. When the first aggregate counts
// nothing, it returns figures with hasRow false and no row is written.
MonthFigures monthFigures(std::span<const DailyResult> days, double coef, const LocalThresholds& thresholds)
{
    MonthFigures m;
    Aggregate concentrations, debitS, fluxS;
    for (const DailyResult& d : days) {
        concentrations.add(d.concentration);
        debitS.add(d.debitSortieS);
        fluxS.add(d.fluxSortieS);
    }
    if (concentrations.count == 0)
        return m;
    m.hasRow = true;

    // Treatment line, every finality.
    if (debitS.sum != 0) {
        m.moyCS = coef * fluxS.sum / debitS.sum;
        m.moyDS = debitS.sum / concentrations.count;
    }

    // Inflow at A3, finalities "1" and "2": days without an inflow load
    // (-1) take no part.
    Aggregate rendementS, fluxRS, fa3;
    for (const DailyResult& d : days) {
        if ((d.finalite == QLatin1String("1") || d.finalite == QLatin1String("2")) && d.fa3 > 0) {
            rendementS.add(d.rendementS);
            fluxRS.add(d.fluxSortieS);
            fa3.add(d.fa3);
        }
    }
    if (rendementS.count != 0 && fa3.sum != 0) {
        m.moyFA3 = fa3.sum / rendementS.count;
        // The efficiency comes from summed loads, not from a mean of daily efficiencies: summed
        // outlet load 30 against summed A3 inflow 120 gives (1 − 0.25) × 100 = 75.
        m.moyRS = (1 - fluxRS.sum / fa3.sum) * 100;
    }

    // Self-monitoring days.
    Aggregate c1, debit1, flux1, rendement, fluxR, fluxE;
    for (const DailyResult& d : days) {
        if (d.finalite != QLatin1String("1"))
            continue;
        c1.add(d.concentration);
        debit1.add(d.debitSortie);
        flux1.add(d.fluxSortie);
        // Only days with a positive inflow load enter the efficiency figures, so a day without
        // inflow does not distort the ratio of loads.
        if (d.fluxEntree > 0) {
            rendement.add(d.rendement);
            fluxR.add(d.fluxSortie);
            fluxE.add(d.fluxEntree);
        }
        // A threshold of -1 means none is set, so nothing is counted against it. Each count is the
        // number of self-monitoring days beyond the month's threshold.
        if (thresholds.supMaxC != -1 && d.concentration > thresholds.supMaxC)
            ++m.nbdC;
        if (thresholds.supMaxF != -1 && d.fluxSortie > thresholds.supMaxF)
            ++m.nbdF;
        if (thresholds.infMinR != -1 && d.rendement < thresholds.infMinR && d.fluxEntree > 0)
            ++m.nbdR;
    }
    // Without any self-monitoring day, the exceedance counts are zeroed. The treatment-line and A3
    // figures already computed are kept.
    if (c1.count == 0) {
        m.nbdC = m.nbdF = m.nbdR = 0;
        return m;
    }
    m.minC = c1.min;
    m.maxC = c1.max;
    m.minF = flux1.min;
    m.maxF = flux1.max;
    // The mean load divides by the count of concentrations, not of loads.
    m.moyF = flux1.sum / c1.count;
    if (debit1.sum != 0)
        m.moyC = coef * flux1.sum / debit1.sum;
    m.minR = rendement.min;
    m.maxR = rendement.max;
    if (rendement.count > 0 && fluxE.sum != 0)
        m.moyR = (1 - fluxR.sum / fluxE.sum) * 100;
    return m;
}

// Example: a period from March 15 to May 2 of year Y gives first = 1 March Y and end = 1 June Y,
// with end exclusive. The keys are Y*100+3 and Y*100+5.
MonthRange monthRange(const QDateTime& debut, const QDateTime& fin)
{
    // Calendar months of the naive timestamps: no time zone, no
    // daylight-saving shift.
    const QDate first(debut.date().year(), debut.date().month(), 1);
    const QDate last(fin.date().year(), fin.date().month(), 1);
    MonthRange r;
    r.first = db::naiveDateTime(first);
    r.end = db::naiveDateTime(last.addMonths(1));
    // The year × 100 + month keys order months as plain integers, matching the ANNEE * 100 + MOIS
    // test in the SQL.
    r.firstKey = first.year() * 100 + first.month();
    r.lastKey = last.year() * 100 + last.month();
    return r;
}

namespace {

// The order must match the order of the values that writeRows streams into each row.
const QStringList kColumns{
    QStringLiteral("code_ouvr"), QStringLiteral("type_ouvrage_loc"), QStringLiteral("type_ouvrage"),
    QStringLiteral("mois"),      QStringLiteral("annee"),            QStringLiteral("code_param"),
    QStringLiteral("moy_c"),     QStringLiteral("moy_f"),            QStringLiteral("min_c"),
    QStringLiteral("max_c"),     QStringLiteral("min_f"),            QStringLiteral("max_f"),
    QStringLiteral("min_f_t"),   QStringLiteral("max_f_t"),          QStringLiteral("moy_f_t"),
    QStringLiteral("min_r"),     QStringLiteral("max_r"),            QStringLiteral("moy_r"),
    QStringLiteral("min_r_t"),   QStringLiteral("max_r_t"),          QStringLiteral("moy_r_t"),
    QStringLiteral("min_c_t"),   QStringLiteral("max_c_t"),          QStringLiteral("moy_c_t"),
    QStringLiteral("nbd_c"),     QStringLiteral("nbd_f"),            QStringLiteral("nbd_r"),
    QStringLiteral("moy_c_s"),   QStringLiteral("moy_d_s"),          QStringLiteral("moy_f_a3"),
    QStringLiteral("moy_r_s")};

struct MonthRow {
    QString param;
    int year = 0;
    int month = 0;
    MonthFigures figures;
};

std::vector<MonthRow> computePlant(db::Connection& c, const QString& plant, const db::Params& params,
                                   const QString& paramFilter, const MonthRange& range, FluxCoefficients& units,
                                   StepProgress& progress)
{
    PlantObligations obligations;
    // Dividing a key by 100 yields its year, so obligations are read for every year the months
    // span.
    obligations.read(c, plant, range.firstKey / 100, range.lastKey / 100);

    db::Query q(c, QStringLiteral(
        "SELECT CODE_PARAM,FINALITE,DATE_MESURE,CONCENTRATION,RENDEMENT,FLUX_SORTIE,DEBIT_SORTIE,FLUX_ENTREE,"
        "DEBIT_SORTIE_S,FLUX_SORTIE_S,FA3,RENDEMENT_S FROM T_RESULT_J "
        "WHERE (CODE_OUVR = :S_ID) AND (DATE_MESURE >= :FIRST) AND (DATE_MESURE < :END) "
        "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')")
        + paramFilter + QStringLiteral(" ORDER BY CODE_PARAM,DATE_MESURE"));
    q.bind(params);
    q.bind(QStringLiteral("S_ID"), plant);
    q.open();
    const int cParam = q.fieldIndex(QStringLiteral("CODE_PARAM"));
    const int cFinalite = q.fieldIndex(QStringLiteral("FINALITE"));
    const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
    const int cConcentration = q.fieldIndex(QStringLiteral("CONCENTRATION"));
    const int cRendement = q.fieldIndex(QStringLiteral("RENDEMENT"));
    const int cFlux = q.fieldIndex(QStringLiteral("FLUX_SORTIE"));
    const int cDebit = q.fieldIndex(QStringLiteral("DEBIT_SORTIE"));
    const int cFluxE = q.fieldIndex(QStringLiteral("FLUX_ENTREE"));
    const int cDebitS = q.fieldIndex(QStringLiteral("DEBIT_SORTIE_S"));
    const int cFluxS = q.fieldIndex(QStringLiteral("FLUX_SORTIE_S"));
    const int cFa3 = q.fieldIndex(QStringLiteral("FA3"));
    const int cRendementS = q.fieldIndex(QStringLiteral("RENDEMENT_S"));

    std::vector<MonthRow> out;
    std::vector<DailyResult> days;
    QString param;
    int year = 0, month = 0;
    auto closeMonth = [&] {
        if (days.empty())
            return;
        const double coef = units.of(param);
        // Thresholds are chosen per month, because a special-case period of the year may cover
        // some months and not others.
        const LocalThresholds t = localThresholds(obligations.local(param, year), obligations.months(year), month);
        MonthRow row{param, year, month, monthFigures(days, coef, t)};
        if (row.figures.hasRow)
            out.push_back(std::move(row));
        days.clear();
    };
    for (q.first(); !q.eof(); q.next()) {
        const QString p = q.field(cParam).toString();
        const QDate d = q.field(cDate).toDateTime().date();
        // Rows arrive sorted by parameter and date, so a change of parameter, year or month closes
        // the current group. The first row finds an empty group, and closeMonth does nothing with
        // it.
        if (p != param || d.year() != year || d.month() != month) {
            closeMonth();
            // Progress advances once per finished parameter; the last parameter is counted after
            // the loop. This matches the plant-parameter pair count the progress was sized with.
            if (p != param && !param.isEmpty())
                progress.step();
            param = p;
            year = d.year();
            month = d.month();
        }
        DailyResult r;
        r.finalite = q.field(cFinalite).toString();
        r.concentration = nullableNumber(q.field(cConcentration));
        r.rendement = nullableNumber(q.field(cRendement));
        r.fluxSortie = nullableNumber(q.field(cFlux));
        r.debitSortie = nullableNumber(q.field(cDebit));
        r.fluxEntree = nullableNumber(q.field(cFluxE));
        r.debitSortieS = nullableNumber(q.field(cDebitS));
        r.fluxSortieS = nullableNumber(q.field(cFluxS));
        r.fa3 = nullableNumber(q.field(cFa3));
        r.rendementS = nullableNumber(q.field(cRendementS));
        days.push_back(std::move(r));
    }
    closeMonth();
    if (!param.isEmpty())
        progress.step();
    return out;
}

void writeRows(db::Connection& c, CalcLogSection& log, const QString& plant, const std::vector<MonthRow>& rows)
{
    db::BatchWriter w(c, QStringLiteral("t_result_m"), kColumns);
    // Rejected rows are logged by the plant, month, year and parameter columns (indexes 0, 3, 4
    // and 5).
    w.setRejectHandler(logRejects(log, QStringLiteral("T_RESULT_M"), {0, 3, 4, 5}));
    for (const MonthRow& r : rows) {
        const MonthFigures& f = r.figures;
        // The location "3" and type "STEP" are the same values that the daily query and the delete
        // condition filter on.
        w << plant << "3" << "STEP" << r.month << r.year << r.param;
        // The min_f_t, max_f_t and moy_f_t columns are left null by this step.
        w << f.moyC << f.moyF << f.minC << f.maxC << f.minF << f.maxF << nullptr << nullptr << nullptr;
        w << f.minR << f.maxR << f.moyR;
        // The six null columns are min_r_t through moy_c_t.
        for (int i = 0; i < 6; ++i)
            w << nullptr;
        w << f.nbdC << f.nbdF << f.nbdR << f.moyCS << f.moyDS << f.moyFA3 << f.moyRS;
        w.endRow();
    }
    w.finish();
}

} // namespace

void CalculResultM(db::Connection& connection, const CodeList& plants, const CodeList& params,
                   const QDateTime& debut, const QDateTime& fin)
{
    CalcLogSection log(CalcSection::ResultatsMensuels);
    const MonthRange range = monthRange(debut, fin);

    // FIRST and END bound the daily rows by timestamp; K1 and K2 bound the monthly rows by
    // year-month key.
    const RunScope scope = runScope({{QStringLiteral("FIRST"), range.first},
                                     {QStringLiteral("END"), range.end},
                                     {QStringLiteral("K1"), range.firstKey},
                                     {QStringLiteral("K2"), range.lastKey}},
                                    plants, params);

    // The plant and parameter pairs with daily results in the months (every
    // day of those months, also outside the period, so that each month
    // deleted is rebuilt whole), and the plants with old monthly rows.
    std::set<QString> found;
    const int pairs = plantsWithDailyResults(connection, scope, found);
    const QString monthsCondition = QStringLiteral("((ANNEE * 100 + MOIS) BETWEEN :K1 AND :K2) "
                                                   "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3')");
    plantsWithRows(connection, scope, QStringLiteral("T_RESULT_M"), monthsCondition, found);

    StepProgress progress(QStringLiteral(" "), pairs, QStringLiteral("Calcul : Résultats mensuels"));
    FluxCoefficients units(connection);
    // Each plant's rows are computed before rebuildPlant runs the delete and write callbacks for
    // it.
    for (const QString& plant : plantsToRebuild(found, plants)) {
        const std::vector<MonthRow> rows =
            computePlant(connection, plant, scope.params, scope.paramFilter, range, units, progress);
        rebuildPlant(
            connection, log, QStringLiteral("T_RESULT_M"), plant,
            [&] { deletePlantRows(connection, scope, QStringLiteral("T_RESULT_M"), monthsCondition, plant); },
            [&] { writeRows(connection, log, plant, rows); });
    }
    progress.end();
    log.close();
}

} // namespace quendal::results
