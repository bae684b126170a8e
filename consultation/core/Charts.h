#pragma once

// The points of the consultation window's charts: the values of one point
// and parameter by finality on the raw measurements tab, and the daily
// results of one parameter by finality with their limits on the charts tab,
// each with markers for the days that have events or comments and for the
// day of the current row of the list beside it.

#include "consultation/core/Frame.h"
#include "consultation/core/Queries.h"
#include "plant/core/Indicators.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::consultation {

using plant::DatedPoint;

// The series of a chart, in the order of its legend.
inline constexpr int kSeriesAS = 0;      // finality "1"
inline constexpr int kSeriesBilan = 1;   // finality "2"
inline constexpr int kSeriesInop = 2;    // finality "9"
inline constexpr int kSeriesRsde = 3;    // finality "11"
inline constexpr int kSeriesSelect = 4;  // the current row's day
inline constexpr int kSeriesCount = 7;   // the two last: limits or markers

struct ChartPoints {
    std::array<std::vector<DatedPoint>, kSeriesCount> series;
    // Set only when the first series has points (else the chart keeps a
    // blank title and its former axis).
    QString title;
    bool drawn() const { return !series[kSeriesAS].empty(); }
};

// The bottom axis of a drawn chart: the period, with a tick a month when it
// spans more than 30 days, else a tick a day.
struct ChartAxis {
    QDate first;
    QDate last;
    bool monthly = false;
    bool operator==(const ChartAxis&) const = default;
};
ChartAxis chartAxis(const Period& period);

// The current row of a list as a chart reads it.
struct CurrentRow {
    bool valid = false;
    QDate date;
    QString libLong;   // the parameter's label
    QString fraction;  // LbFractionAnalysee of a raw measurement
    double valeur = 0; // a raw measurement's value
    // A daily result's values, in the figures chosen (local or national).
    double concentration = 0;
    double rendement = 0;
    double flux = 0;
};

// --- raw measurements tab ---------------------------------------------------

// Series 5 "Event" and 6 "Com.": days with an event or a comment of the
// point's work, of the finalities 1, 2, 9 and 11.
inline constexpr int kSeriesEvent = 5;
inline constexpr int kSeriesComment = 6;

// The chart of one point and parameter over the period: every finality
// whatever the list's scope, the fraction analysed when the selection has
// only one, else raw water ("23"). "Sélect" gets the current row when it is
// of that day and of the fraction "Eau brute". The title is the parameter's
// label and its unit for the point's kind of water.
ChartPoints readRawChart(db::Connection& connection, const QString& step, const QString& sySandre,
                         const MeasureSelection& selection, const Period& period, const CurrentRow& current);

// The "Sélect" point of a raw measurement row: its day and value when its
// fraction is "Eau brute", else none.
std::vector<DatedPoint> rawSelectPoint(const CurrentRow& current);

// --- charts tab ---------------------------------------------------------------

// Series 5 and 6 of the three charts.
inline constexpr int kSeriesLimit = 5;  // "C. Max", "R. Min.", "F. Max"
inline constexpr int kSeriesLast = 6;   // "C. Redh.", "Event", "Com."

struct ResultCharts {
    ChartPoints concentration;
    ChartPoints rendement;
    ChartPoints flux;
};

// True when the parameter's nature is "Microbiologique" (no load chart).
bool IsMicroBio(db::Connection& connection, const QString& param);

// The charts of one parameter's daily results over the period, in the local
// or national figures. The limits of a day are those its compliance was
// judged with: nationally the year's national obligation (no load limit);
// locally the year's local obligation in the special case that holds the
// day's month (the second case before the first, a season may span the new
// year), else its general limits. A limit of 0, or none, draws no point.
ResultCharts readResultCharts(db::Connection& connection, const QString& step, const QString& param, bool national,
                              const Period& period, const CurrentRow& current);

} // namespace quendal::consultation
