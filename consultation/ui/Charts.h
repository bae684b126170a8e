#pragma once

// The charts of the consultation window, all of one kind (the plant card's
// chart, plant/ui/IndicatorChart.h): a bold dark purple title, dates
// "dd/MM/yy" turned upright on the bottom axis, a legend whose markers show
// and hide their series, point hints, wheel zoom, Space, and the copy of
// the chart as an image or as text.

#include "consultation/core/Charts.h"

#include <QColor>
#include <QString>

#include <vector>

class QWidget;

namespace quendal {

struct ChartHint;
class TIndicatorChart;

// The raw measurements' chart: "AS", "Bilan24", "Ctrl inop.", "RSDE",
// "Sélect", "Event", "Com.".
TIndicatorChart* rawMeasuresChart(ChartHint& hint, QWidget* parent);

// A chart of the daily results: the four finalities, "Sélect", then
// `limit` (a thick orange line) and `last`: "C. Redh." (a thick red line),
// "Event" (red triangles) or "Com." (blue squares).
enum class LastSeries { Redhibitoire, Event, Comment };
TIndicatorChart* resultChart(const QString& limit, LastSeries last, ChartHint& hint, QWidget* parent);

// Puts the points into the chart: its series, and when its first series has
// points its title and its bottom axis; otherwise the title stays blank and
// the axis as it was.
void showChart(TIndicatorChart* chart, const consultation::ChartPoints& points, const consultation::ChartAxis& axis);

// Replaces the points of one series.
void setChartSeries(TIndicatorChart* chart, int series, const std::vector<consultation::DatedPoint>& points);

} // namespace quendal
