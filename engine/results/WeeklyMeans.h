#pragma once

// The largest weekly mean of a plant's daily inflow over one to five calendar
// years: of the daily BOD5 inflow load (Moyenne_Hebdo_Flux, kg of BOD5 per
// day, the gross organic pollution load shown on the plant card and sized by
// the national obligations), and of the daily inflow volume
// (Moyenne_Hebdo_Debit, m3 per day).
//
// A day's value is left out on a day with a counted event of type "3" or "4"
// (not declassified). When every day that carries the largest daily value is
// isolated (no other day with a value within 6 days on either side), every
// week around it holds that value alone: the result is that daily value and
// the series lists the days without means. Otherwise the result is the
// largest 7-day centred mean, a mean dividing by the days present.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <span>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// A day of the series, as the charts draw it.
struct VM_DATE {
    double VAL_VM = 0;    // the 7-day centred mean of the day; -1 for a day with a value but no mean
    QDate VAL_DATE;       // the day
    double VAL_DEB = 0;   // the day's own value; -1 when it has none (a day with a mean only)
    double VAL_REF = 0;   // the nominal capacity of the day's year (S_CAP_KG or S_DEBIT_N), 0 without settings
    bool operator==(const VM_DATE&) const = default;
};

struct WeeklyMean {
    // True when `maximum` is the largest of the 7-day centred means, false
    // when it is the largest daily value (or 0: no value in the span).
    bool slidingMean = false;
    double maximum = 0;
    // The days with a mean or a value, in date order; empty when the span
    // has no value.
    std::vector<VM_DATE> series;
};

// Largest weekly mean of the daily BOD5 inflow load (FLUX_ENTREE_EU of the
// self-monitoring rows of 1313 whose inlet load is positive) of the plant
// `Step` over the years `Annee` - `Delta` + 1 to `Annee`; `Delta` from 1 to 5
// (any other value raises std::invalid_argument). VAL_REF is S_CAP_KG.
WeeklyMean Moyenne_Hebdo_Flux(db::Connection& connection, int Annee, int Delta, const QString& Step);

// The same for the daily inflow volume: the sum of the day's positive
// self-monitoring raw-water flows at every A2, A3 and A7 point of the plant.
// VAL_REF is S_DEBIT_N.
WeeklyMean Moyenne_Hebdo_Debit(db::Connection& connection, int Annee, int Delta, const QString& Step);

// A day of the base selection.
struct DayValue {
    QDateTime date;
    double value = 0;
};

// The computation over the days of the span (ascending dates, at most one per
// day) with the capacities of its years (element k: year Annee - Delta + 1 + k;
// missing years read 0).
WeeklyMean weeklyMean(std::span<const DayValue> days, int Annee, int Delta, std::span<const double> capacities);

} // namespace quendal::results
