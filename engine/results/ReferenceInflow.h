#pragma once

// The reference inflow of a plant for a year: the daily inflow volume (m3 per
// day) above which a day no longer counts as a day of normal operation.
// Either the declared reference inflow FLUX_REF_E of the year's settings, or
// the 95th percentile of the daily inflow of the years before, according to
// the plant's size, its commissioning and the rule asked for.
//
// The percentile of year Y is always taken over years before Y: a span of
// DELTA calendar years ending with Y - 1. Days with a counted event of type
// "3" or "4" (self-monitoring, not declassified) are left out.

#include <QString>

#include <array>
#include <optional>
#include <span>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// Kind "D": the declared value. Kind "E" (the national obligations' rule):
// the percentile, or the declared value when the percentile is 0. Kind "L"
// (the local obligations' rule, and any other kind): the larger of the two.
// A plant smaller than 2000 population equivalents (the larger of A_POL_P and
// S_CAP_EH), or commissioned in the year or later, uses the declared value;
// a year without settings gives 0.
double GetValeurReference(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, const QString& Flag);

// The percentile over DELTA years, or with DELTA -1 over the longest span of
// at most five years for which enough data exist (5, then fewer). Returns the
// percentile, 0 when the chosen days are none, -1 when data are insufficient.
double GetValeurPC95(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, int DELTA);
// The same; with DELTA -1, `I` receives the number of years the returned
// percentile covers (1 when no attempt gave a positive value). With another
// DELTA, `I` is left unchanged.
double GetValeurPC95(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, int& I, int DELTA);

// The distribution curve of the daily inflow that the plant card charts:
// points 0 to 21, cumulative percentages (TAB2_1, 0 to 100) against inflows
// (TAB2_2, from X_MIN to X_MAX).
struct InflowCurve {
    std::array<double, 22> TAB2_1{};
    std::array<double, 22> TAB2_2{};
    double X_MIN = 0;
    double X_MAX = 0;
    bool operator==(const InflowCurve&) const = default;
};

struct Pc95 {
    // The percentile (m3 per day); 0 when the chosen selection holds no day,
    // -1 when data are insufficient.
    double value = 0;
    // The curve, when days were found (a chart keeps its former curve
    // otherwise).
    std::optional<InflowCurve> curve;
    // Cumulative percentage of the curve at the declared reference inflow of
    // the span's last year; 0 when it cannot be placed.
    double PCDREF = 0;
};

// One percentile over the DELTA years ending with ANNEE_VALIDITE - 1. When
// days were found, DELTA becomes the number of years they cover (from the
// year of the earliest kept day).
Pc95 GetPC95(db::Connection& connection, const QString& S_ID, int ANNEE_VALIDITE, int& DELTA);

// The percentile, curve and placement of the declared inflow `dref` for the
// kept daily inflows in ascending order (at least one): fewer than 10 days
// give the largest; otherwise the value of rank round(n × 0.95).
Pc95 inflowPercentile(std::span<const double> ascending, double dref);

} // namespace quendal::results
