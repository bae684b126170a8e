#include "engine/results/WeeklyMeans.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <algorithm>
#include <optional>
#include <set>
#include <stdexcept>

namespace quendal::results {

namespace {

// The span holds at most five years: the capacities and the day series are
// sized by it.
void checkDelta(int delta)
{
    if (delta < 1 || delta > 5)
        throw std::invalid_argument(
            QStringLiteral("Nombre d'années de la moyenne hebdomadaire hors de 1 à 5 : %1").arg(delta).toStdString());
}

// Timestamps within 6 days (144 hours) of a top day, both bounds included.
constexpr qint64 kWindowSeconds = 144 * 3600;

std::vector<double> readCapacities(db::Connection& c, const QString& plant, int firstYear, int lastYear,
                                   const QString& column)
{
    std::vector<double> capacities(size_t(lastYear - firstYear + 1), 0.0);
    db::Query q(c, QStringLiteral("SELECT %1 AS CAPACITE,ANNEE_VALIDITE FROM T_HIST_STEP WHERE (S_ID = :S_ID) "
                                  "AND (ANNEE_VALIDITE BETWEEN :A1 AND :A2)")
                       .arg(column));
    q.bind(QStringLiteral("S_ID"), plant);
    q.bind(QStringLiteral("A1"), firstYear);
    q.bind(QStringLiteral("A2"), lastYear);
    q.open();
    for (q.first(); !q.eof(); q.next())
        capacities[size_t(q["ANNEE_VALIDITE"].toInt() - firstYear)] = q["CAPACITE"].toDouble();
    return capacities;
}

// The days of the plant's own rows (finality "1") read by `sql`, but those
// on which the plant has a counted event: an event of type "3" or "4" of
// finality "1", not declassified. The events are read once, not looked for
// row by row.
std::vector<DayValue> readDays(db::Connection& c, const QString& sql, const QString& plant, int firstYear,
                               int lastYear)
{
    const db::Params span{{QStringLiteral("S_ID"), plant},
                          {QStringLiteral("FIRST"), db::naiveDateTime(QDate(firstYear, 1, 1))},
                          {QStringLiteral("END"), db::naiveDateTime(QDate(lastYear + 1, 1, 1))}};
    std::set<qint64> events;
    {
        db::Query e(c, QStringLiteral("SELECT DATE_EV FROM T_EVENEMENT WHERE (CODE_OUVR = :S_ID) "
                                      "AND (TYPE_OUVRAGE = 'STEP') AND (TYPE_OUVRAGE_LOC = '3') "
                                      "AND (DATE_EV >= :FIRST) AND (DATE_EV < :END) AND (FINALITE = '1') "
                                      "AND (TYPE_EV IN ('3','4')) AND (DECLASS_EVT = 'N')"));
        e.bind(span);
        e.open();
        for (e.first(); !e.eof(); e.next())
            events.insert(e["DATE_EV"].toDateTime().toMSecsSinceEpoch());
    }
    db::Query q(c, sql);
    q.bind(span);
    q.open();
    const int cDate = q.fieldIndex(QStringLiteral("DATE_MESURE"));
    const int cValue = q.fieldIndex(QStringLiteral("VALEUR"));
    std::vector<DayValue> days;
    days.reserve(size_t(q.rowCount()));
    for (q.first(); !q.eof(); q.next()) {
        const QDateTime date = q.field(cDate).toDateTime();
        if (!events.count(date.toMSecsSinceEpoch()))
            days.push_back(DayValue{date, q.field(cValue).toDouble()});
    }
    return days;
}

} // namespace

WeeklyMean weeklyMean(std::span<const DayValue> days, int Annee, int Delta, std::span<const double> capacities)
{
    checkDelta(Delta);
    WeeklyMean r;
    if (days.empty())
        return r;
    const int firstYear = Annee - Delta + 1;
    const QDate d0(firstYear, 1, 1);
    const QDateTime d0Time = db::naiveDateTime(d0);

    // The days that share the largest value (at most ten).
    double top = days.front().value;
    for (const DayValue& d : days)
        top = std::max(top, d.value);
    std::vector<QDateTime> tops;
    for (const DayValue& d : days)
        if (d.value == top && tops.size() < 10)
            tops.push_back(d.date);

    // One top day with another value near it is enough for the means.
    bool flag = false;
    for (const QDateTime& t : tops) {
        const QDateTime from = std::max(d0Time, t.addSecs(-kWindowSeconds));
        const QDateTime to = t.addSecs(kWindowSeconds);
        const auto n = std::count_if(days.begin(), days.end(),
                                     [&](const DayValue& d) { return from <= d.date && d.date <= to; });
        if (n != 1) {
            flag = true;
            break;
        }
    }
    r.slidingMean = flag;
    r.maximum = flag ? 0 : top;

    // The day values, day 1 being the span's first day.
    const int maxJour = int(d0.daysTo(QDate(Annee, 12, 31))) + 1;
    std::vector<std::optional<double>> tab(size_t(maxJour) + 1);
    for (const DayValue& d : days) {
        const qint64 i = d0.daysTo(d.date.date()) + 1;
        if (i >= 1 && i <= maxJour)
            tab[size_t(i)] = d.value;
    }
    auto capacity = [&](const QDate& day) {
        const qsizetype k = day.year() - firstYear;
        return k >= 0 && k < qsizetype(capacities.size()) ? capacities[size_t(k)] : 0.0;
    };

    // The first and last three days of the span never get a mean.
    for (int i = 1; i <= maxJour; ++i) {
        double vmi = 0;
        if (flag && i > 3 && i < maxJour - 2) {
            double sum = 0;
            int n = 0;
            for (int j = i - 3; j <= i + 3; ++j) {
                if (tab[size_t(j)]) {
                    sum += *tab[size_t(j)];
                    ++n;
                }
            }
            vmi = n > 0 ? sum / n : 0;
        }
        const QDate day = d0.addDays(i - 1);
        const std::optional<double>& own = tab[size_t(i)];
        if (vmi != 0) {
            r.series.push_back(VM_DATE{vmi, day, own ? *own : -1, capacity(day)});
            if (vmi > r.maximum)
                r.maximum = vmi;
        } else if (own) {
            r.series.push_back(VM_DATE{-1, day, *own, capacity(day)});
        }
    }
    return r;
}

namespace {

// The weekly means of the plant's days that `daysSql` reads (DATE_MESURE and
// VALEUR, from :FIRST to before :END, of the plant :S_ID) over the `Delta`
// years up to `Annee`, against the yearly capacities of the settings'
// column `capacityColumn`.
WeeklyMean weeklyMeanOf(db::Connection& connection, const QString& Step, int Annee, int Delta,
                        const QString& capacityColumn, const QString& daysSql)
{
    checkDelta(Delta);
    const int firstYear = Annee - Delta + 1;
    const std::vector<double> capacities = readCapacities(connection, Step, firstYear, Annee, capacityColumn);
    const std::vector<DayValue> days = readDays(connection, daysSql, Step, firstYear, Annee);
    return weeklyMean(days, Annee, Delta, capacities);
}

} // namespace

WeeklyMean Moyenne_Hebdo_Flux(db::Connection& connection, int Annee, int Delta, const QString& Step)
{
    // The rows are chosen on the national inlet load while the value is the
    // European one.
    return weeklyMeanOf(
        connection, Step, Annee, Delta, QStringLiteral("S_CAP_KG"),
        QStringLiteral("SELECT A.DATE_MESURE,A.FLUX_ENTREE_EU AS VALEUR FROM T_RESULT_J A WHERE (A.FINALITE = '1') "
                       "AND (A.TYPE_OUVRAGE = 'STEP') AND (A.TYPE_OUVRAGE_LOC = '3') AND (A.CODE_PARAM = '1313') "
                       "AND (A.FLUX_ENTREE > 0) AND (A.CODE_OUVR = :S_ID) AND (A.DATE_MESURE >= :FIRST) "
                       "AND (A.DATE_MESURE < :END) ORDER BY A.DATE_MESURE"));
}

WeeklyMean Moyenne_Hebdo_Debit(db::Connection& connection, int Annee, int Delta, const QString& Step)
{
    return weeklyMeanOf(
        connection, Step, Annee, Delta, QStringLiteral("S_DEBIT_N"),
        QStringLiteral("SELECT A.DATE_MESURE,SUM(A.VALEUR) AS VALEUR FROM T_MESURES_STEP A,T_PT_MESURE B "
                       "WHERE (A.CODE_PTM = B.CODE_PTM) AND (A.QUALIF <> '2') "
                       "AND (B.PMO_LOC_GLOBALE IN ('A2','A3','A7')) AND (A.CODE_PARAM = '1552') "
                       "AND (A.FINALITE = '1') AND (A.F_ANALYSEE = '23') AND (A.CODE_REM NOT IN ('0','5')) "
                       "AND (A.VALEUR > 0) AND (B.TYPE_OUVRAGE = 'STEP') AND (B.TYPE_OUVRAGE_LOC = '3') "
                       "AND (B.CODE_OUVRAGE = :S_ID) AND (A.DATE_MESURE >= :FIRST) AND (A.DATE_MESURE < :END) "
                       "GROUP BY A.DATE_MESURE ORDER BY A.DATE_MESURE"));
}

} // namespace quendal::results
