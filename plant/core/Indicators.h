#pragma once

// The plant card's annual indicators, without their window: the yearly means
// of six parameters (yield, outgoing, incoming and eliminated flux), the
// share of balances made outside normal operation, the yearly sludge and
// by-product quantities with the share of each sludge destination, the
// largest weekly BOD5 load (CBPO), the largest and mean daily inflow, the
// declared reference flow and the 95th percentile of the inflow; and the
// three charts below them (daily BOD5 load, daily inflow with rainfall,
// cumulative frequencies of the inflow).
//
// Nothing is kept between two readings: each service of the results engine
// returns its maximum, series or curve, and the charts are built from what
// was returned for this plant, year and span.

#include "engine/results/ReferenceInflow.h"
#include "engine/results/WeeklyMeans.h"
#include "plant/core/Shades.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// The parameter columns, in screen order: MES 1305, DCO 1314, DBO5 1313,
// NGL 1551, NK 1319, PT 1350.
inline constexpr std::array<const char*, 6> kIndicatorParameters{"1305", "1314", "1313", "1551", "1319", "1350"};
// The column of a parameter, -1 for another.
int indicatorColumn(const QString& param);

// The background of a share of balances outside normal operation, read back
// from its shown text: above 30 light red, above 10 light orange, otherwise
// the window colour (an empty text counts as 0).
Shade outsideBalancesShade(const QString& shown);

// The yearly sludge quantities of T_RESULT_A (t).
struct SludgeQuantities {
    double UTSP = 0, SH = 0, MH = 0, VI = 0, C2 = 0, C1 = 0, E = 0, I = 0, D = 0, C = 0, P = 0, S = 0, T = 0, A = 0,
           EF = 0;
};
// The total removed as shown, and the share of each destination with a
// field, in screen order ("Val. Indus.", "STEP", "UTSP", "C. Prod.",
// "C. Déch.", "Incinérat.", "U. Méth.", "Décharge", "C. Séch.", "Transit",
// "Epandage", "E. Forestier"), computed against the total as shown (rounded
// to two decimals); every share 0 when that total is 0.
struct SludgeFigures {
    QString total;
    std::array<QString, 12> shares;
};
SludgeFigures sludgeFigures(const SludgeQuantities& q);

// A point of a chart on a date axis.
struct DatedPoint {
    QDate date;
    double value = 0;
    bool operator==(const DatedPoint&) const = default;
};
// A point of a chart on a numeric axis.
struct NumberPoint {
    double x = 0;
    double y = 0;
    bool operator==(const NumberPoint&) const = default;
};

// The daily BOD5 load, its 7-day mean and the nominal capacity, in kg/day or
// in population equivalents (0.06 kg a day each). Title and axis (1 January
// of the span's first year to 31 December of the year) only when the daily
// series has a point.
struct LoadChart {
    QString title;
    std::vector<DatedPoint> daily;
    std::vector<DatedPoint> mean;
    std::vector<DatedPoint> capacity;
    std::optional<std::pair<QDate, QDate>> axis;
};
LoadChart loadChart(const results::WeeklyMean& load, bool kg, int year, int span);

// The daily inflow, its 7-day mean, the nominal flow, and the rainfall of
// every charted day (0 for a day without a measure).
struct FlowChart {
    QString title;
    std::vector<DatedPoint> daily;
    std::vector<DatedPoint> mean;
    std::vector<DatedPoint> nominal;
    std::vector<DatedPoint> rainfall;
    std::optional<std::pair<QDate, QDate>> axis;
};
FlowChart flowChart(const results::WeeklyMean& inflow, const QMap<QDate, double>& rainfall, int year, int span);

// The cumulative frequencies of the daily inflow (22 points) and the level
// of the declared reference flow; empty without a curve.
struct FrequencyChart {
    std::vector<NumberPoint> curve;
    std::vector<NumberPoint> reference;
    double xMin = 0;
    double xMax = 0;
};
FrequencyChart frequencyChart(const std::optional<results::Pc95>& percentile);

// The zoom of a mouse-wheel turn: 100 + 0.045 × delta percent forwards,
// 100 + 0.05 × delta backwards (one notch of 120: 105.4 % and 94 %).
double wheelZoomPercent(int delta);

// What the tab shows for a year.
struct IndicatorsView {
    // By parameter column: yield, outgoing, incoming and eliminated flux.
    std::array<QString, 6> yield;
    std::array<QString, 6> outFlux;
    std::array<QString, 6> inFlux;
    std::array<QString, 6> removedFlux;
    // Share of balances made outside normal operation, and its background.
    std::array<QString, 6> outsideBalances;
    std::array<Shade, 6> outsideBalancesShade{};
    QString msProduced;
    QString externalInputs;
    QString byProducts;
    SludgeFigures sludge;
    // "CBPO (...) - Max ..." and the largest weekly BOD5 load.
    QString loadHeading;
    QString loadMaximum;
    // "Max ... des débits (m3/j)" and the largest daily inflow over the span.
    QString flowHeading;
    QString flowMaximum;
    QString flowMean;
    QString referenceFlow;
    QString pc95;
    QString pc95Cause;
    QString pc95Cause2;
    LoadChart load;
    FlowChart flow;
    FrequencyChart frequency;
};

// The indicators of the plant for `year` over the span of `span` years (1
// to 5) ending with it, the load in kg/day (`kg`) or population equivalents.
IndicatorsView readIndicators(db::Connection& c, const QString& step, int year, int span, bool kg);

// The plant's rainfall at its inflow point (A3) by day over the span, read in
// one query (the first measure of a day by date, point and fraction).
QMap<QDate, double> readRainfall(db::Connection& c, const QString& step, const QDate& first, const QDate& last);

} // namespace quendal::plant
