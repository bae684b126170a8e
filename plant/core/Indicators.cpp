/*
 * Builds a plant's annual indicators view from T_RESULT_A, raw measures and the results engine,
 * and turns the engine's series into chart data. readIndicators runs its steps in order: yearly
 * results per parameter and sludge, mean inflow over the span, percentile and frequency curve,
 * weekly load and inflow maxima, then the charts. Rainfall is read only when the inflow series has
 * points. Figures become two-decimal texts, and the shades and sludge shares are computed from
 * those texts read back, so colours and shares match what the screen shows.
 */
#include "plant/core/Indicators.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"
#include "toolkit/core/FrenchFormat.h"

namespace quendal::plant {

namespace {

// kg of BOD5 a day for one population equivalent.
constexpr double kKgPerEh = 0.06;

QString n2(double v)
{
    return formatNumber(v, 2);
}

// A value as a field shows it and reads it back (rounded to two decimals).
double shown(const QString& text)
{
    return readDecimal(text).value_or(0);
}

bool charted(const QDate& d)
{
    // Entries dated on or before 1 January 1950 are left out of every chart.
    return d > QDate(1950, 1, 1);
}

std::pair<QDate, QDate> spanAxis(int year, int span)
{
    // For year 2024 and a span of 3, the axis runs from 1 January 2022 to 31 December 2024.
    return {QDate(year - span + 1, 1, 1), QDate(year, 12, 31)};
}

} // namespace

int indicatorColumn(const QString& param)
{
    // The position in kIndicatorParameters is the screen column: "1313" gives 2.
    for (size_t i = 0; i < kIndicatorParameters.size(); ++i)
        if (param == QLatin1String(kIndicatorParameters[i]))
            return int(i);
    return -1;
}

Shade outsideBalancesShade(const QString& text)
{
    const double v = shown(text);
    // The thresholds test the rounded value, so 30.004, shown as 30.00, stays light orange.
    if (v > 30)
        return Shade::AboveLimit;
    if (v > 10)
        return Shade::NotConform;
    return Shade::Window;
}

SludgeFigures sludgeFigures(const SludgeQuantities& q)
{
    SludgeFigures f;
    // The total includes C, P and S, which have no share of their own, so the twelve shares need
    // not add up to 100.
    f.total = n2(q.UTSP + q.SH + q.MH + q.VI + q.C2 + q.C1 + q.E + q.I + q.D + q.C + q.P + q.S + q.T + q.A + q.EF);
    const double total = shown(f.total);
    const std::array<double, 12> byField{q.VI, q.A, q.UTSP, q.C1, q.C2, q.I, q.MH, q.D, q.SH, q.T, q.E, q.EF};
    for (size_t i = 0; i < byField.size(); ++i)
        f.shares[i] = n2(total != 0 ? byField[i] * 100 / total : 0);
    return f;
}

LoadChart loadChart(const results::WeeklyMean& load, bool kg, int year, int span)
{
    // In population equivalents every value is divided by 0.06, so 120 kg/day shows as 2000.
    const double divisor = kg ? 1 : kKgPerEh;
    LoadChart chart;
    for (const results::VM_DATE& e : load.series) {
        if (!charted(e.VAL_DATE))
            continue;
        // -1 marks a missing value in each series separately, so each curve can have its own gaps.
        if (e.VAL_DEB != -1)
            chart.daily.push_back({e.VAL_DATE, e.VAL_DEB / divisor});
        if (e.VAL_VM != -1)
            chart.mean.push_back({e.VAL_DATE, e.VAL_VM / divisor});
        if (e.VAL_REF != -1)
            chart.capacity.push_back({e.VAL_DATE, e.VAL_REF / divisor});
    }
    if (!chart.daily.empty()) {
        chart.title = kg ? QStringLiteral("Flux total entrant de DBO5 à 20°C (kg/j)")
                         : QStringLiteral("Flux total entrant de DBO5 à 20°C (EH)");
        chart.axis = spanAxis(year, span);
    }
    return chart;
}

FlowChart flowChart(const results::WeeklyMean& inflow, const QMap<QDate, double>& rainfall, int year, int span)
{
    FlowChart chart;
    for (const results::VM_DATE& e : inflow.series) {
        if (!charted(e.VAL_DATE))
            continue;
        if (e.VAL_DEB != -1)
            chart.daily.push_back({e.VAL_DATE, e.VAL_DEB});
        if (e.VAL_VM != -1)
            chart.mean.push_back({e.VAL_DATE, e.VAL_VM});
        if (e.VAL_REF != -1)
            chart.nominal.push_back({e.VAL_DATE, e.VAL_REF});
        // Rainfall gets a point for every charted entry, even one whose three values are all -1,
        // and 0 for a date absent from the map.
        chart.rainfall.push_back({e.VAL_DATE, rainfall.value(e.VAL_DATE, 0)});
    }
    if (!chart.daily.empty()) {
        chart.title = QStringLiteral("Débit total entrant (m3/j)");
        chart.axis = spanAxis(year, span);
    }
    return chart;
}

FrequencyChart frequencyChart(const std::optional<results::Pc95>& percentile)
{
    FrequencyChart chart;
    // Without a percentile or its curve, the chart stays empty with both bounds at 0.
    if (!percentile || !percentile->curve)
        return chart;
    const results::InflowCurve& c = *percentile->curve;
    for (size_t i = 0; i < c.TAB2_1.size(); ++i) {
        // TAB2_2 gives the x values and TAB2_1 the y values; the reference is a flat line at
        // PCDREF over the same x values.
        chart.curve.push_back({c.TAB2_2[i], c.TAB2_1[i]});
        chart.reference.push_back({c.TAB2_2[i], percentile->PCDREF});
    }
    chart.xMin = c.X_MIN;
    chart.xMax = c.X_MAX;
    return chart;
}

double wheelZoomPercent(int delta)
{
    // A delta of 0 gives 100, that is, no zoom.
    return delta > 0 ? 100 + 0.045 * delta : 100 + 0.05 * delta;
}

QMap<QDate, double> readRainfall(db::Connection& c, const QString& step, const QDate& first, const QDate& last)
{
    QMap<QDate, double> rain;
    // DISTINCT ON keeps the first row of each day in the ORDER BY order, so a day with several
    // measures yields one value.
    db::Query q(c, QStringLiteral(
                       "SELECT DISTINCT ON (CAST(A.DATE_MESURE AS date)) CAST(A.DATE_MESURE AS date) AS JOUR,A.VALEUR "
                       "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) "
                       "AND (B.PMO_LOC_GLOBALE = 'A3') AND (B.CODE_OUVRAGE = :CODE_OUVRAGE) AND (B.TYPE_OUVRAGE = 'STEP') "
                       "AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.CODE_PARAM = '1553') AND (A.CODE_REM NOT IN ('0','5')) "
                       "AND (A.FINALITE = '1') AND (A.QUALIF <> '2') AND (A.DATE_MESURE >= :DEBUT) "
                       "AND (A.DATE_MESURE < :FIN) "
                       "ORDER BY CAST(A.DATE_MESURE AS date),A.DATE_MESURE,A.CODE_PTM,A.F_ANALYSEE"));
    q.bind(QStringLiteral("CODE_OUVRAGE"), step);
    q.bind(QStringLiteral("DEBUT"), db::naiveDateTime(first));
    // The end bound is exclusive, so passing the day after last takes in the whole of the last
    // day.
    q.bind(QStringLiteral("FIN"), db::naiveDateTime(last.addDays(1)));
    q.open();
    for (q.first(); !q.eof(); q.next())
        rain.insert(q[QStringLiteral("JOUR")].toDate(), q[QStringLiteral("VALEUR")].toDouble());
    return rain;
}

IndicatorsView readIndicators(db::Connection& c, const QString& step, int year, int span, bool kg)
{
    IndicatorsView v;
    const double divisor = kg ? 1 : kKgPerEh;
    const QString unit = kg ? QStringLiteral("CBPO (kg/j de DBO5)") : QStringLiteral("CBPO (EH)");
    v.loadHeading = unit;
    v.flowHeading = QStringLiteral("Débit entrant (m3/j)");
    // Columns without a result keep the window colour and an empty text.
    v.outsideBalancesShade.fill(Shade::Window);

    // The yearly results of the six parameters; the yearly quantities stand
    // on every row.
    {
        db::Query q(c, QStringLiteral(
                           "SELECT CODE_PARAM,QTE_MS_PROD,QTE_SPROD,QTE_MAT_EXT,QTE_MS_E,QTE_MS_I,QTE_MS_D,QTE_MS_C,"
                           "QTE_MS_P,QTE_MS_S,QTE_MS_T,QTE_MS_A,QTE_MS_C1,QTE_MS_C2,QTE_MS_VI,QTE_MS_MH,QTE_MS_EF,"
                           "QTE_MS_SH,QTE_MS_UTSP,MOY_R,MOY_F,MOY_F_T_IN,MOY_F_T_E,NB_MES_HCN,NB_MES_RT FROM T_RESULT_A "
                           "WHERE (CODE_OUVR = :S_ID) AND (ANNEE = :ANNEE) AND (FINALITE1 = 'O') "
                           "AND (CODE_PARAM IN ('1305','1313','1314','1319','1350','1551')) ORDER BY CODE_PARAM"));
        q.bind(QStringLiteral("S_ID"), step);
        q.bind(QStringLiteral("ANNEE"), year);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const auto value = [&q](const char* column) { return q[QLatin1String(column)].toDouble(); };
            v.msProduced = n2(value("QTE_MS_PROD"));
            v.externalInputs = n2(value("QTE_MAT_EXT"));
            v.byProducts = n2(value("QTE_SPROD"));
            // Without any row the sludge texts and quantities stay empty.
            SludgeQuantities s;
            s.UTSP = value("QTE_MS_UTSP");
            s.SH = value("QTE_MS_SH");
            s.MH = value("QTE_MS_MH");
            s.VI = value("QTE_MS_VI");
            s.C2 = value("QTE_MS_C2");
            s.C1 = value("QTE_MS_C1");
            s.E = value("QTE_MS_E");
            s.I = value("QTE_MS_I");
            s.D = value("QTE_MS_D");
            s.C = value("QTE_MS_C");
            s.P = value("QTE_MS_P");
            s.S = value("QTE_MS_S");
            s.T = value("QTE_MS_T");
            s.A = value("QTE_MS_A");
            s.EF = value("QTE_MS_EF");
            v.sludge = sludgeFigures(s);

            const int column = indicatorColumn(q[QStringLiteral("CODE_PARAM")].toString());
            if (column < 0)
                continue;
            const size_t k = size_t(column);
            v.yield[k] = n2(value("MOY_R"));
            v.outFlux[k] = n2(value("MOY_F"));
            v.inFlux[k] = n2(value("MOY_F_T_IN"));
            v.removedFlux[k] = n2(value("MOY_F_T_E"));
            const double balances = value("NB_MES_RT");
            // Without balances the share text stays empty, which outsideBalancesShade reads as 0;
            // 3 of 20 balances gives 15.00, light orange.
            if (balances != 0)
                v.outsideBalances[k] = n2(value("NB_MES_HCN") * 100 / balances);
            v.outsideBalancesShade[k] = outsideBalancesShade(v.outsideBalances[k]);
        }
    }

    const int firstYear = year - span + 1;
    // The mean daily inflow over the span: the days whose total is not 0.
    {
        db::Query q(c, QStringLiteral(
                           "SELECT COUNT(*) FILTER (WHERE T.TOTAL <> 0) AS J,SUM(T.TOTAL) AS TOTAL FROM "
                           "(SELECT SUM(A.VALEUR) AS TOTAL FROM T_MESURES_STEP A,T_PT_MESURE B "
                           "WHERE (A.CODE_REM <> '0') AND (A.CODE_PTM = B.CODE_PTM) AND (B.CODE_OUVRAGE = :S_ID) "
                           "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') AND (A.CODE_PARAM = '1552') "
                           "AND (B.PMO_LOC_GLOBALE IN ('A2','A3','A7')) AND (A.DATE_MESURE >= :DEBUT) "
                           "AND (A.DATE_MESURE < :FIN) AND (A.FINALITE = '1') GROUP BY A.DATE_MESURE) T"));
        q.bind(QStringLiteral("S_ID"), step);
        q.bind(QStringLiteral("DEBUT"), db::naiveDateTime(QDate(firstYear, 1, 1)));
        q.bind(QStringLiteral("FIN"), db::naiveDateTime(QDate(year + 1, 1, 1)));
        q.open();
        q.first();
        const qint64 days = q[QStringLiteral("J")].toLongLong();
        const double total = q[QStringLiteral("TOTAL")].toDouble();
        // No day at all gives 0.00, a zero total with days leaves the text empty, and 3650 m3 over
        // 10 days gives 365.00.
        if (days == 0)
            v.flowMean = n2(0);
        else if (total != 0)
            v.flowMean = n2(total / double(days));
    }

    // The percentile of up to five years before the year, and the curve of
    // the span for the frequency chart.
    {
        int years = 0;
        // No positive percentile in any span: nothing to show (a plant without
        // inflow measures gets 0 from the engine, not a percentile).
        const double pc = results::GetValeurPC95(c, step, year, years, -1);
        if (pc > 0) {
            v.pc95 = n2(pc);
            // The year count, as the engine leaves it in years, decides between singular and
            // plural.
            v.pc95Cause = (years == 1 ? QStringLiteral("(Calcul sur %1 année)") : QStringLiteral("(Calcul sur %1 années)"))
                              .arg(years);
        } else {
            // The message for a missing percentile is split over two texts.
            v.pc95Cause = QStringLiteral("(Données insuffisantes sur A2 pour");
            v.pc95Cause2 = QStringLiteral("le calcul du PC95)");
        }
        // curveYears starts at the span, so the frequency chart covers the span rather than the
        // percentile's years.
        int curveYears = span;
        const results::Pc95 curve = results::GetPC95(c, step, year, curveYears);
        v.frequency = frequencyChart(curve);
    }

    // The largest weekly BOD5 load over the span.
    const results::WeeklyMean load = results::Moyenne_Hebdo_Flux(c, year, span, step);
    // The heading tells whether the span's maximum came from the sliding mean or from the raw
    // measures.
    v.loadHeading = unit + (load.slidingMean ? QStringLiteral(" - Max de la moyenne glissante")
                                             : QStringLiteral(" - Max des mesures"));
    v.referenceFlow = n2(results::GetValeurReference(c, step, year, QStringLiteral("D")));
    // The load maximum uses the same divisor as the chart, so figure and curve share a unit.
    v.loadMaximum = n2(load.maximum / divisor);

    // The heading tells how the year's own maximum was found; the figure and
    // the chart cover the span.
    const results::WeeklyMean inflow = results::Moyenne_Hebdo_Debit(c, year, span, step);
    // This heading describes the year alone, so for a span above 1 the engine is asked again for
    // that one year; for a span of 1 the first answer serves.
    const bool yearSliding =
        span == 1 ? inflow.slidingMean : results::Moyenne_Hebdo_Debit(c, year, 1, step).slidingMean;
    v.flowHeading = yearSliding ? QStringLiteral("Max de la moyenne glissante des débits (m3/j)")
                                : QStringLiteral("Max des mesures des débits (m3/j)");
    v.flowMaximum = n2(inflow.maximum);

    v.load = loadChart(load, kg, year, span);
    // Rainfall is queried only when there is an inflow series to place it on.
    const QMap<QDate, double> rain =
        inflow.series.empty() ? QMap<QDate, double>{}
                              : readRainfall(c, step, QDate(firstYear, 1, 1), QDate(year, 12, 31));
    v.flow = flowChart(inflow, rain, year, span);
    return v;
}

} // namespace quendal::plant
