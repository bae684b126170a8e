/*
 * Computes a plant's reference inflow for a year: either the declared value, or a 95th percentile
 * of the daily inflow of earlier years. InflowHistory reads everything the attempts need in one
 * pass: the plant's S_A2 flag, the declared inflow of each year, the event days, and one summary
 * per measurement day of three measuring-point selections. attempt then chooses a selection and a
 * span of years for a given length, gathers and sorts the kept daily values, and passes them to
 * inflowPercentile, which builds the 22-point chart and picks the percentile. GetValeurPC95 with
 * DELTA -1 reads five years once and shortens the span until a positive value comes out.
 * GetValeurReference decides between the declared value and that percentile.
 */
#include "engine/results/ReferenceInflow.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace quendal::results {

namespace {

// A timestamp of the plant's self-monitoring inflow flows.
struct InflowDay {
    QDate date;
    bool full = false;       // A2, A3 and A7 values obtained (CODE_REM not "0" nor "5")
    double fullValue = 0;
    bool withoutA2 = false;  // A3 and A7 values whose CODE_REM is not "0"
    double withoutA2Value = 0;
    bool a2 = false;         // an A2 value obtained
};

// What the percentile attempts of one plant read, over a span of years, once.
class InflowHistory {
public:
    // The span is bound twice: as years (A1 to A2) for the yearly tables, and as a half-open date
    // range for the dated tables. For example, years 2019 to 2023 give the range from 2019-01-01
    // up to, but not including, 2024-01-01.
    void read(db::Connection& c, const QString& plant, int firstYear, int lastYear)
    {
        const db::Params span{{QStringLiteral("S_ID"), plant},
                              {QStringLiteral("A1"), firstYear},
                              {QStringLiteral("A2"), lastYear},
                              {QStringLiteral("FIRST"), db::naiveDateTime(QDate(firstYear, 1, 1))},
                              {QStringLiteral("END"), db::naiveDateTime(QDate(lastYear + 1, 1, 1))}};
        // The S_A2 flag is read once here. attempt compares it with "N" to choose between the two
        // selections.
        m_sA2 = db::toText(c.scalar(QStringLiteral("SELECT S_A2 FROM T_STEP WHERE (S_ID = :S_ID)"),
                                    {{QStringLiteral("S_ID"), plant}}));
        {
            db::Query q(c, QStringLiteral("SELECT ANNEE_VALIDITE,FLUX_REF_E FROM T_HIST_STEP WHERE (S_ID = :S_ID) "
                                          "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)"));
            q.bind(span);
            q.open();
            for (q.first(); !q.eof(); q.next())
                m_declared[q["ANNEE_VALIDITE"].toInt()] = q["FLUX_REF_E"].toDouble();
        }
        {
            // Any kind of work carrying the plant's code counts.
            db::Query q(c, QStringLiteral("SELECT DATE_EV FROM T_EVENEMENT WHERE (TYPE_EV IN ('3','4')) "
                                          "AND (DECLASS_EVT = 'N') AND (DATE_EV >= :FIRST) AND (DATE_EV < :END) "
                                          "AND (FINALITE = '1') AND (CODE_OUVR = :S_ID)"));
            q.bind(span);
            q.open();
            for (q.first(); !q.eof(); q.next())
                m_events.insert(q["DATE_EV"].toDateTime().date());
        }
        {
            // Neither form looks at the analysed fraction or the sign of the value.
            db::Query q(c, QStringLiteral(
                "SELECT A.DATE_MESURE,"
                "SUM(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE IN ('A2','A3','A7')) "
                "AND (A.CODE_REM NOT IN ('0','5'))) AS FULL_E,"
                "COUNT(*) FILTER (WHERE (B.PMO_LOC_GLOBALE IN ('A2','A3','A7')) "
                "AND (A.CODE_REM NOT IN ('0','5'))) AS FULL_N,"
                "SUM(A.VALEUR) FILTER (WHERE (B.PMO_LOC_GLOBALE IN ('A3','A7')) AND (A.CODE_REM <> '0')) AS SANS_A2_E,"
                "COUNT(*) FILTER (WHERE (B.PMO_LOC_GLOBALE IN ('A3','A7')) AND (A.CODE_REM <> '0')) AS SANS_A2_N,"
                "COUNT(*) FILTER (WHERE (B.PMO_LOC_GLOBALE = 'A2') AND (A.CODE_REM NOT IN ('0','5'))) AS A2_N "
                "FROM T_MESURES_STEP A,T_PT_MESURE B WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.QUALIF <> '2') "
                "AND (A.FINALITE = '1') AND (B.PMO_LOC_GLOBALE IN ('A2','A3','A7')) AND (A.CODE_PARAM = '1552') "
                "AND (A.DATE_MESURE >= :FIRST) AND (A.DATE_MESURE < :END) AND (B.CODE_OUVRAGE = :S_ID) "
                "AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') GROUP BY A.DATE_MESURE"));
            q.bind(span);
            q.open();
            m_days.reserve(size_t(q.rowCount()));
            for (q.first(); !q.eof(); q.next()) {
                InflowDay d;
                d.date = q["DATE_MESURE"].toDateTime().date();
                // A selection counts as present on a day when at least one row matched its filter,
                // even if the summed value is 0.
                d.full = q["FULL_N"].toInt() > 0;
                d.fullValue = q["FULL_E"].toDouble();
                d.withoutA2 = q["SANS_A2_N"].toInt() > 0;
                d.withoutA2Value = q["SANS_A2_E"].toDouble();
                d.a2 = q["A2_N"].toInt() > 0;
                m_days.push_back(d);
            }
        }
    }

    // One attempt over the `delta` years ending with `annee` - 1.
    Pc95 attempt(int annee, int& delta) const
    {
        // y is the last year of the span and first its first year. For example, annee 2024 with
        // delta 3 gives 2021 to 2023.
        const int y = annee - 1;
        const int first = y - delta + 1;
        auto inYears = [](const QDate& d, int from, int to) { return d.year() >= from && d.year() <= to; };
        auto event = [&](const QDate& d) { return m_events.count(d) > 0; };

        // The A2 days outside event days.
        int nb = 0;
        QDate a2Min;
        for (const InflowDay& d : m_days) {
            // nb and a2Min only look at A2 days that fall inside the span and are not event days.
            if (d.a2 && inYears(d.date, first, y) && !event(d.date)) {
                ++nb;
                if (!a2Min.isValid() || d.date < a2Min)
                    a2Min = d.date;
            }
        }

        enum class Form { Full, WithoutA2 };
        std::optional<std::pair<Form, int>> choice;   // the form and its first year (the last is y)
        // With S_A2 "N", the Full selection needs A2 days, and without any A2 day only a one-year
        // span can fall back to WithoutA2. With any other S_A2, WithoutA2 is used over the whole
        // span when no A2 day exists, and only for a one-year span otherwise.
        if (m_sA2 == QLatin1String("N")) {
            if (nb > 0) {
                // The head bypass is measured: its data must reach back to
                // the span's first year.
                const int x = y - a2Min.year();
                // a2Min lies inside the span, so x is at most delta - 1, and the test holds only
                // when the A2 data start in the span's first year. Example: y 2023, delta 3, a2Min
                // in 2021 gives x = 2, so Full is used from 2021. If a2Min is in 2022, x = 1, no
                // selection is made, and the result is -1.
                if (x >= delta - 1)
                    choice = {Form::Full, y - x};
            } else if (delta == 1) {
                choice = {Form::WithoutA2, y};
            }
        } else if (nb == 0) {
            choice = {Form::WithoutA2, first};
        } else if (delta == 1) {
            choice = {Form::WithoutA2, y};
        }
        // With no selection, the result is -1 (insufficient), there is no curve, and delta is left
        // as it was.
        if (!choice)
            return Pc95{-1, std::nullopt, 0};

        std::vector<double> values;
        QDate minDate;
        for (const InflowDay& d : m_days) {
            const bool taken = choice->first == Form::Full ? d.full : d.withoutA2;
            // A day is kept only when the chosen selection is present on it, it lies between the
            // selection's first year and y, and it is not an event day.
            if (!taken || !inYears(d.date, choice->second, y) || event(d.date))
                continue;
            values.push_back(choice->first == Form::Full ? d.fullValue : d.withoutA2Value);
            if (!minDate.isValid() || d.date < minDate)
                minDate = d.date;
        }
        // A selection that keeps no day gives 0 with no curve, and delta is left unchanged.
        if (values.empty())
            return Pc95{0, std::nullopt, 0};
        // delta is narrowed to the years actually covered. For example, y 2023 with the earliest
        // kept day in 2022 gives 2, even if 5 was asked for.
        delta = y - minDate.year() + 1;
        std::sort(values.begin(), values.end());
        const auto declared = m_declared.find(y);
        // A year with no T_HIST_STEP row places a declared inflow of 0 on the curve.
        return inflowPercentile(values, declared == m_declared.end() ? 0 : declared->second);
    }

private:
    QString m_sA2;
    std::map<int, double> m_declared;
    std::set<QDate> m_events;
    std::vector<InflowDay> m_days;
};

} // namespace

Pc95 inflowPercentile(std::span<const double> ascending, double dref)
{
    Pc95 r;
    const size_t n = ascending.size();
    // An empty list returns a default-constructed Pc95: value 0, no curve and PCDREF 0.
    if (n == 0)
        return r;
    const double smallest = ascending.front();
    const double largest = ascending.back();

    // The chart's bounds use the power of ten of the smallest value.
    double power = 0;
    // The chart's bounds snap to the power of ten of the smallest value. For example, smallest 350
    // and largest 1280 give power 2 and step 100, so X_MIN is 300 and X_MAX is (12 + 1) × 100 =
    // 1300. A smallest value of 0 or less keeps step 1.
    if (smallest > 0) {
        power = std::trunc(std::log10(smallest));
        if (!std::isfinite(power))
            power = 0;
    }
    const double step = std::pow(10.0, power);
    InflowCurve c;
    c.X_MIN = std::trunc(smallest / step) * step;
    c.X_MAX = (std::trunc(largest / step) + 1) * step;
    c.TAB2_1[0] = 0;
    c.TAB2_2[0] = c.X_MIN;
    c.TAB2_1[21] = 100;
    c.TAB2_2[21] = c.X_MAX;
    int jdref = 0;
    size_t idref = 0;
    // Points 1 to 20 are spaced evenly, starting at the smallest value, so point 20 sits at 95% of
    // the range. Each TAB2_1 holds the percentage of values strictly below its inflow. For
    // example, 3 of 10 values below the point's inflow give 30.
    for (int j = 1; j <= 20; ++j) {
        const double val = smallest + (j - 1) * (largest - smallest) / 20;
        const size_t below = size_t(std::lower_bound(ascending.begin(), ascending.end(), val) - ascending.begin());
        // jdref is the first point whose inflow exceeds dref, and idref is the count of values
        // below that point. A dref of 1e30 is never placed.
        if (dref != 1e30 && jdref == 0 && val > dref) {
            jdref = j;
            idref = below;
        }
        c.TAB2_1[size_t(j)] = double(below) * 100 / double(n);
        c.TAB2_2[size_t(j)] = val;
    }

    // The declared inflow placed on the curve, between the points around it.
    if (jdref > 0 && dref > c.X_MIN) {
        const size_t j = size_t(jdref);
        const double divisor = c.TAB2_2[j - 1] - c.TAB2_2[j];
        // The divisor is 0 when the two points share an inflow, which happens when every value is
        // equal. In that case PCDREF stays 0.
        if (divisor != 0) {
            const double p = double(idref) * 100 / double(n)
                + (dref - c.TAB2_2[j]) * (c.TAB2_1[j - 1] - c.TAB2_1[j]) / divisor;
            r.PCDREF = std::isfinite(p) ? p : 0;
        }
    }
    r.curve = c;

    // The rank is 1-based and rounded half up. For example, n 365 gives floor(346.75 + 0.5) = 347,
    // which is index 346. n = 10 gives rank 10, which is also the largest value.
    if (n < 10)
        r.value = largest;
    else
        r.value = ascending[size_t(std::floor(double(n) * 0.95 + 0.5)) - 1];
    return r;
}

Pc95 GetPC95(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, int& DELTA)
{
    InflowHistory history;
    // Only the asked span is read: from ANNEE_VALIDITE - DELTA to ANNEE_VALIDITE - 1, which is
    // exactly the span the attempt looks at.
    history.read(connection, S_ID, ANNEE_VALIDITE - DELTA, ANNEE_VALIDITE - 1);
    return history.attempt(ANNEE_VALIDITE, DELTA);
}

double GetValeurPC95(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, int& I, int DELTA)
{
    if (DELTA != -1) {
        int years = DELTA;
        return GetPC95(connection, S_ID, ANNEE_VALIDITE, years).value;
    }
    // From five years down, until an attempt gives a positive percentile;
    // the data are read once for the longest span.
    InflowHistory history;
    history.read(connection, S_ID, ANNEE_VALIDITE - 5, ANNEE_VALIDITE - 1);
    double result = -1;
    I = 5;
    while (result <= 0 && I != 0) {
        result = history.attempt(ANNEE_VALIDITE, I).value;
        I -= 1;
    }
    I += 1;
    return result;
}

double GetValeurPC95(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, int DELTA)
{
    // This overload drops the covered-year count that the other overload reports.
    int years = 0;
    return GetValeurPC95(connection, S_ID, ANNEE_VALIDITE, years, DELTA);
}

double GetValeurReference(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, const QString& Flag)
{
    // Without a settings row for the year, both values stay 0. The size test then returns the
    // declared value, which is 0.
    double declared = 0;
    int size = 0;
    {
        db::Query q(connection, QStringLiteral("SELECT FLUX_REF_E,A_POL_P,S_CAP_EH FROM T_HIST_STEP "
                                               "WHERE (S_ID = :S_ID) AND (ANNEE_VALIDITE = :ANNEE)"));
        q.bind(QStringLiteral("S_ID"), S_ID);
        q.bind(QStringLiteral("ANNEE"), ANNEE_VALIDITE);
        q.open();
        q.first();
        if (!q.eof()) {
            declared = q["FLUX_REF_E"].toDouble();
            // The plant's size is the larger of the two population figures.
            size = std::max(q["A_POL_P"].toInt(), q["S_CAP_EH"].toInt());
        }
    }
    if (Flag == QLatin1String("D") || size < 2000)
        return declared;

    // A plant without a commissioning date counts as commissioned in 1950.
    const QVariant commissioning = connection.scalar(
        QStringLiteral("SELECT S_DATE_M_E_S FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), S_ID}});
    // The percentile is only tried for a plant commissioned before the year. Otherwise it stays
    // equal to the declared value, and every kind returns the declared value.
    const int commissioningYear = commissioning.isNull() ? 1950 : db::toDateTime(commissioning).date().year();
    double percentile = declared;
    if (commissioningYear < ANNEE_VALIDITE)
        percentile = std::max(0.0, GetValeurPC95(connection, S_ID, ANNEE_VALIDITE, -1));

    if (Flag == QLatin1String("E"))
        return percentile != 0 ? percentile : declared;
    return std::max(declared, percentile);
}

} // namespace quendal::results
