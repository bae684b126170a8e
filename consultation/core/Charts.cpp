/*
 * Builds the point series of the consultation charts from SQL queries. readRawChart reads one
 * point's raw measurements and readResultCharts one parameter's daily results, and each query
 * returns one row per day with one column per finality plus counts of events and comments. The
 * helpers build the per-finality subselects, pick the fraction and the unit column, and, through
 * Limits, give each day's limits from the national obligation rows or from the local obligations.
 * The loops then spread each row over the series by the fixed indices declared in the header. A
 * chart gets its title only when its first series has points.
 */
#include "consultation/core/Charts.h"

#include "engine/results/DayCompliance.h"
#include "engine/results/PlantObligations.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "shell/core/Lookups.h"

#include <map>

namespace quendal::consultation {

namespace {

// The order of this list fixes the series: finalityColumns names its columns in this order and the
// reading loops use the position as the series index, so the first finality lands in series 0 and
// the last in series 3.
const QStringList kFinalites{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("11")};

// The value of each finality of a day, as a column named <alias><finality>.
QString finalityColumns(const QString& valueColumn, const QString& table, const QString& alias,
                        const QString& sameRow)
{
    // Each finality adds one correlated subselect. For example, finality "9" with alias
    // "CFINALITE" yields a column CFINALITE9. The codes and fragments are formatted into the text,
    // not bound, so sameRow must refer to the outer row as A and to the subselect's table as B.
    QString sql;
    for (const QString& f : kFinalites)
        sql += QStringLiteral(",(SELECT B.%1 FROM %2 B WHERE (B.FINALITE = '%3') AND %4) AS %5%3")
                   .arg(valueColumn, table, f, sameRow, alias);
    return sql;
}

// The unit column of a point's kind of water: "E" and "R" treated water,
// "B" sludge, any other the other matters.
QString unitColumnOfPoint(db::Connection& c, int point)
{
    // Reads the FILE code of the point's location type. An unknown point, or any code other than
    // E, R or B, falls through to the last column.
    db::Query q(c, QStringLiteral("SELECT FILE FROM T_PT_MESURE A,L_TYPE_LOCPT B WHERE (A.PMO_LOC_GLOBALE = B.CODE) "
                                  "AND (A.CODE_PTM = :CODE_PTM)"));
    q.bind(QStringLiteral("CODE_PTM"), point);
    q.open();
    const QString file = q.isEmpty() ? QString() : q[QStringLiteral("FILE")].toString();
    if (file == QLatin1String("E") || file == QLatin1String("R"))
        return QStringLiteral("CODE_UNITE_T");
    if (file == QLatin1String("B"))
        return QStringLiteral("CODE_UNITE_TB");
    return QStringLiteral("CODE_UNITE_TM");
}

// The one fraction analysed in the selection, else raw water.
QString chartFraction(db::Connection& c, const QString& step, const QString& sySandre,
                      const MeasureSelection& selection, const Period& period)
{
    // Only an answer of exactly one row uses its first field. Zero fractions and several fractions
    // both fall back to "23".
    const Statement s = rawMeasureFractions(step, sySandre, selection, period);
    db::Query q(c, s.sql);
    q.bind(s.params);
    q.open();
    if (q.rowCount() == 1) {
        q.first();
        return q.field(0).toString();
    }
    return QStringLiteral("23");
}

// Nulls are skipped, so a day without a value for one finality adds no point to that series rather
// than a zero.
void addIfNotNull(std::vector<DatedPoint>& series, const QDate& day, const db::Field& value)
{
    if (!value.isNull())
        series.push_back({day, value.toDouble()});
}

// Limits are -1 when absent and 0 for a national load limit. Only strictly positive values draw,
// so both cases leave that day without a limit point.
void addIfPositive(std::vector<DatedPoint>& series, const QDate& day, double value)
{
    if (value > 0)
        series.push_back({day, value});
}

// The limits a day was judged with, -1 when there is none.
struct DayLimits {
    // These -1 defaults are what Limits::of returns for a national day whose year has no
    // obligation row.
    double cMax = -1;
    double cRedh = -1;
    double rMin = -1;
    // National rows set this to 0, which addIfPositive never draws.
    double fMax = -1;
};

// Built once per readResultCharts call, before its day loop. National limits are read at
// construction into a map by year, and local ones through PlantObligations::read over the same
// span of years.
class Limits {
public:
    Limits(db::Connection& c, const QString& step, const QString& param, bool national, const Period& period)
        : m_param(param), m_national(national)
    {
        // The span covers every year the period touches, so a period from November to the
        // following February loads both years.
        const int first = period.debut.date().year();
        const int last = period.fin.date().year();
        if (!national) {
            m_local.read(c, step, first, last);
            return;
        }
        db::Query q(c, QStringLiteral("SELECT ANNEE_VALIDITE,C_MAX_S,C_REDHIB_S,R_ELIM_MIN FROM T_OBLIG_E WHERE "
                                      "(CODE_STEP = :S_ID) AND (CODE_PARAM = :CODE_PARAM) AND "
                                      "(ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
        q.bind({{QStringLiteral("S_ID"), step},
                {QStringLiteral("CODE_PARAM"), param},
                {QStringLiteral("A1"), first},
                {QStringLiteral("A2"), last}});
        q.open();
        // One entry per ANNEE_VALIDITE. When several rows share a year, the last one read replaces
        // the earlier ones.
        for (q.first(); !q.eof(); q.next())
            m_nationalByYear[q[QStringLiteral("ANNEE_VALIDITE")].toInt()] =
                DayLimits{q[QStringLiteral("C_MAX_S")].toDouble(), q[QStringLiteral("C_REDHIB_S")].toDouble(),
                          q[QStringLiteral("R_ELIM_MIN")].toDouble(), 0};
    }

    // Nationally, only the day's year matters. Locally, localThresholds chooses among the year's
    // obligations by the day's month, so two days of the same year can get different limits.
    DayLimits of(const QDate& day) const
    {
        if (m_national) {
            const auto it = m_nationalByYear.find(day.year());
            return it == m_nationalByYear.end() ? DayLimits{} : it->second;
        }
        const results::LocalThresholds t = results::localThresholds(m_local.local(m_param, day.year()),
                                                                    m_local.months(day.year()), day.month());
        return DayLimits{t.supMaxC, t.supRedh, t.infMinR, t.supMaxF};
    }

private:
    QString m_param;
    bool m_national;
    results::PlantObligations m_local;
    std::map<int, DayLimits> m_nationalByYear;
};

} // namespace

// The test is on daysTo. For example, a first and last day 31 days apart give monthly ticks, while
// 30 days apart stay daily.
ChartAxis chartAxis(const Period& period)
{
    const QDate first = period.debut.date();
    const QDate last = period.fin.date();
    return {first, last, first.daysTo(last) > 30};
}

std::vector<DatedPoint> rawSelectPoint(const CurrentRow& current)
{
    // The list row carries its own fraction. The caller adds this point only when its date equals
    // a day the chart's query returned.
    if (!current.valid || current.fraction != QLatin1String("Eau brute"))
        return {};
    return {DatedPoint{current.date, current.valeur}};
}

ChartPoints readRawChart(db::Connection& c, const QString& step, const QString& sySandre,
                         const MeasureSelection& selection, const Period& period, const CurrentRow& current)
{
    ChartPoints chart;
    // Without a point or a parameter there is nothing to query. The empty chart has no
    // first-series points, so it is neither drawn nor titled.
    if (!selection.point || selection.param.isEmpty())
        return chart;
    const QString fraction = chartFraction(c, step, sySandre, selection, period);
    // Ties each subselect to the outer row's point, fraction, parameter and date, so each column
    // is that day's value for one finality.
    const QString sameRow = QStringLiteral("(B.CODE_PTM = A.CODE_PTM) AND (B.F_ANALYSEE = A.F_ANALYSEE) AND "
                                           "(B.CODE_PARAM = A.CODE_PARAM) AND (B.DATE_MESURE = A.DATE_MESURE)");
    // DISTINCT ON the date keeps one row per day. The finality values come from subselects, so
    // whichever outer row is kept gives the same columns. EVT counts the events of the point's
    // work on that day, and COM counts the comments whose date range contains it.
    db::Query q(c,
                QStringLiteral("SELECT DISTINCT ON (A.DATE_MESURE) DATE_MESURE")
                    + finalityColumns(QStringLiteral("VALEUR"), QStringLiteral("T_MESURES_STEP"),
                                      QStringLiteral("FINALITE"), sameRow)
                    + QStringLiteral(
                        ",(SELECT COUNT(*) FROM T_EVENEMENT B,T_PT_MESURE C WHERE (B.CODE_OUVR = C.CODE_OUVRAGE) AND "
                        "(B.TYPE_OUVRAGE = C.TYPE_OUVRAGE) AND (B.TYPE_OUVRAGE_LOC = C.TYPE_OUVRAGE_LOC) AND "
                        "(C.CODE_PTM = A.CODE_PTM) AND (B.DATE_EV = A.DATE_MESURE) AND "
                        "(B.FINALITE IN ('1','2','9','11'))) AS EVT"
                        ",(SELECT COUNT(*) FROM T_COMMENTAIRE B,T_PT_MESURE C WHERE "
                        "(B.CODE_OUVRAGE = C.CODE_OUVRAGE) AND (B.TYPE_OUVRAGE = C.TYPE_OUVRAGE) AND "
                        "(B.TYPE_OUVRAGE_LOC = C.TYPE_OUVRAGE_LOC) AND (C.CODE_PTM = A.CODE_PTM) AND "
                        "(A.DATE_MESURE BETWEEN B.DATE_DEBUT AND B.DATE_FIN) AND "
                        "(B.FINALITE IN ('1','2','9','11'))) AS COM"
                        " FROM T_MESURES_STEP A WHERE (A.FINALITE IN ('1','2','9','11')) AND "
                        "(A.F_ANALYSEE = :FRACTION) AND (A.CODE_PTM = :CODE_PTM) AND (A.CODE_PARAM = :CODE_PARAM) "
                        "AND (A.DATE_MESURE BETWEEN :DEBUT AND :FIN) ORDER BY A.DATE_MESURE"));
    q.bind({{QStringLiteral("FRACTION"), fraction},
            {QStringLiteral("CODE_PTM"), *selection.point},
            {QStringLiteral("CODE_PARAM"), selection.param},
            {QStringLiteral("DEBUT"), period.debut},
            {QStringLiteral("FIN"), period.fin}});
    q.open();
    // Computed once before the loop. It holds at most one point, which is matched against each
    // day.
    const std::vector<DatedPoint> select = rawSelectPoint(current);
    for (q.first(); !q.eof(); q.next()) {
        const QDate day = q[QStringLiteral("DATE_MESURE")].toDate();
        for (int i = 0; i < kFinalites.size(); ++i)
            addIfNotNull(chart.series[size_t(i)], day, q[QStringLiteral("FINALITE") + kFinalites[i]]);
        // A current row whose day was not returned by the query never shows as a marker.
        if (!select.empty() && select.front().date == day)
            chart.series[kSeriesSelect].push_back(select.front());
        // Markers are drawn at value 0; only their dates carry meaning.
        if (q[QStringLiteral("EVT")].toInt() > 0)
            chart.series[kSeriesEvent].push_back({day, 0});
        if (q[QStringLiteral("COM")].toInt() > 0)
            chart.series[kSeriesComment].push_back({day, 0});
    }
    // The unit needs one more query for the point's kind of water, so it runs only when the chart
    // is drawn.
    if (chart.drawn())
        chart.title = current.libLong + QStringLiteral(" (")
                      + GetUnite(selection.param, unitColumnOfPoint(c, *selection.point), QStringLiteral("L"))
                      + QLatin1Char(')');
    return chart;
}

bool IsMicroBio(db::Connection& c, const QString& param)
{
    // Any non-zero count of matching rows gives true. An unknown parameter code gives false.
    return db::toInteger(c.scalar(QStringLiteral("SELECT COUNT(*) AS NB FROM L_PARAM_AS WHERE (CODE = :CODE) AND "
                                                 "(NATURE = 'Microbiologique')"),
                                  {{QStringLiteral("CODE"), param}}))
           != 0;
}

ResultCharts readResultCharts(db::Connection& c, const QString& step, const QString& param, bool national,
                              const Period& period, const CurrentRow& current)
{
    ResultCharts charts;
    if (param.isEmpty())
        return charts;
    // The national figures sit in the same table under suffixed columns. For example,
    // CONCENTRATION becomes CONCENTRATION_EU.
    const QString suffix = national ? QStringLiteral("_EU") : QString();
    // Microbiological parameters fill no flux series, so their flux chart stays undrawn and
    // untitled.
    const bool fluxWanted = !IsMicroBio(c, param);
    const QString sameRow = QStringLiteral(
        "(B.CODE_OUVR = A.CODE_OUVR) AND (B.TYPE_OUVRAGE = A.TYPE_OUVRAGE) AND "
        "(B.TYPE_OUVRAGE_LOC = A.TYPE_OUVRAGE_LOC) AND (B.CODE_PARAM = A.CODE_PARAM) AND (B.DATE_MESURE = A.DATE_MESURE)");
    const QString table = QStringLiteral("T_RESULT_J");
    db::Query q(c,
                QStringLiteral("SELECT DISTINCT ON (A.DATE_MESURE) DATE_MESURE")
                    + finalityColumns(QStringLiteral("CONCENTRATION") + suffix, table, QStringLiteral("CFINALITE"),
                                      sameRow)
                    + finalityColumns(QStringLiteral("RENDEMENT") + suffix, table, QStringLiteral("RFINALITE"), sameRow)
                    + finalityColumns(QStringLiteral("FLUX_SORTIE") + suffix, table, QStringLiteral("FFINALITE"),
                                      sameRow)
                    + QStringLiteral(
                        ",(SELECT COUNT(*) FROM T_EVENEMENT B WHERE (B.CODE_OUVR = A.CODE_OUVR) AND "
                        "(B.TYPE_OUVRAGE = A.TYPE_OUVRAGE) AND (B.TYPE_OUVRAGE_LOC = A.TYPE_OUVRAGE_LOC) AND "
                        "(B.DATE_EV = A.DATE_MESURE)) AS EVT"
                        ",(SELECT COUNT(*) FROM T_COMMENTAIRE B WHERE (B.CODE_OUVRAGE = A.CODE_OUVR) AND "
                        "(B.TYPE_OUVRAGE = A.TYPE_OUVRAGE) AND (B.TYPE_OUVRAGE_LOC = A.TYPE_OUVRAGE_LOC) AND "
                        "(A.DATE_MESURE BETWEEN B.DATE_DEBUT AND B.DATE_FIN)) AS COM"
                        " FROM T_RESULT_J A WHERE (A.CODE_PARAM = :CODE_PARAM) AND (A.CODE_OUVR = :S_ID) AND "
                        "(A.DATE_MESURE BETWEEN :DEBUT AND :FIN) ORDER BY A.DATE_MESURE"));
    q.bind({{QStringLiteral("CODE_PARAM"), param},
            {QStringLiteral("S_ID"), step},
            {QStringLiteral("DEBUT"), period.debut},
            {QStringLiteral("FIN"), period.fin}});
    q.open();
    // Built once for the whole period, so Limits::of needs no query per day.
    const Limits limits(c, step, param, national, period);
    auto& conc = charts.concentration.series;
    auto& rend = charts.rendement.series;
    auto& flux = charts.flux.series;
    for (q.first(); !q.eof(); q.next()) {
        const QDate day = q[QStringLiteral("DATE_MESURE")].toDate();
        const bool selected = current.valid && current.date == day;
        const DayLimits limit = limits.of(day);
        // A day enters the concentration chart only if one of its finalities has a concentration,
        // so limit and select points never sit on empty days.
        bool concentration = false;
        for (const QString& f : kFinalites)
            concentration = concentration || !q[QStringLiteral("CFINALITE") + f].isNull();
        if (concentration) {
            for (int i = 0; i < kFinalites.size(); ++i)
                addIfNotNull(conc[size_t(i)], day, q[QStringLiteral("CFINALITE") + kFinalites[i]]);
            if (selected)
                conc[kSeriesSelect].push_back({day, current.concentration});
            addIfPositive(conc[kSeriesLimit], day, limit.cMax);
            addIfPositive(conc[kSeriesLast], day, limit.cRedh);
        }
        // Unlike concentration, the yield chart gets its select, limit and event points on every
        // returned day, even one with no yield value.
        for (int i = 0; i < kFinalites.size(); ++i)
            addIfNotNull(rend[size_t(i)], day, q[QStringLiteral("RFINALITE") + kFinalites[i]]);
        if (selected)
            rend[kSeriesSelect].push_back({day, current.rendement});
        addIfPositive(rend[kSeriesLimit], day, limit.rMin);
        // Series 6 differs by chart: the prohibitive limit on concentration, event markers on
        // yield, and comment markers on flux.
        if (q[QStringLiteral("EVT")].toInt() > 0)
            rend[kSeriesLast].push_back({day, 0});
        if (fluxWanted) {
            for (int i = 0; i < kFinalites.size(); ++i)
                addIfNotNull(flux[size_t(i)], day, q[QStringLiteral("FFINALITE") + kFinalites[i]]);
            if (selected)
                flux[kSeriesSelect].push_back({day, current.flux});
            addIfPositive(flux[kSeriesLimit], day, limit.fMax);
            if (q[QStringLiteral("COM")].toInt() > 0)
                flux[kSeriesLast].push_back({day, 0});
        }
    }
    // Each chart is titled only when its first series has points, and only concentration needs a
    // unit lookup.
    if (charts.concentration.drawn())
        charts.concentration.title = current.libLong + QStringLiteral(" (")
                                     + GetUnite(param, QStringLiteral("CODE_UNITE_T"), QStringLiteral("L"))
                                     + QLatin1Char(')');
    if (charts.rendement.drawn())
        charts.rendement.title = current.libLong + QStringLiteral(" (%)");
    if (charts.flux.drawn())
        charts.flux.title = current.libLong + QStringLiteral(" (Kg/j)");
    return charts;
}

} // namespace quendal::consultation
