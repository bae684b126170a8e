/*
 * Builds and fills the consultation window's TIndicatorChart instances. rawMeasuresChart and
 * resultChart both start from finalitySeries(), append their own series, and pass the new chart
 * through styled(), which sets the bold title, the right-hand legend, the date labels and a
 * current-year date range, then fits the vertical axes. showChart clears the chart, loads series 0
 * to kSeriesCount - 1 in order, and sets title, date range and axis fit only when the points are
 * drawn. The series indexes therefore follow the order in which the specs are pushed here;
 * setChartSeries replaces one of them without refitting the axes.
 */
#include "consultation/ui/Charts.h"

#include "plant/ui/IndicatorChart.h"

#include <QBrush>
#include <QChart>
#include <QDate>
#include <QFont>
#include <QLegend>
#include <QValueAxis>

namespace quendal {

using Marker = TIndicatorChart::Marker;
using Spec = TIndicatorChart::SeriesSpec;

namespace {

const QColor kLime(0, 255, 0);
const QColor kOrange(255, 146, 36);

// The four finalities and the marker of the current row, as both kinds of
// chart draw them.
std::vector<Spec> finalitySeries()
{
    // The order fixes the indexes: "AS" is 0 and "Sélect" is 4, so the series the callers append
    // start at index 5.
    return {
        Spec(QStringLiteral("AS")).withMarkers(Marker::Diamond, 7, QColor(0, 64, 128)),
        Spec(QStringLiteral("Bilan24"), Qt::red).withMarkers(Marker::Diamond, 7, Qt::red, false),
        Spec(QStringLiteral("Ctrl inop."), kLime).withMarkers(Marker::Diamond, 7, kLime, false),
        Spec(QStringLiteral("RSDE"), QColor(0, 128, 64)).withMarkers(Marker::Diamond, 7, kLime, false),
        Spec(QStringLiteral("Sélect"), Qt::blue).withMarkers(Marker::Rectangle, 5, Qt::blue, false),
    };
}

// The vertical axes fitted to the points, with as many decimals as their
// span needs for the ticks to read apart.
void fitValues(TIndicatorChart* chart)
{
    chart->fitVerticalAxes();
    for (QAbstractAxis* axis : chart->chart()->axes(Qt::Vertical)) {
        auto* values = qobject_cast<QValueAxis*>(axis);
        // Vertical axes of another kind keep their label format.
        if (!values)
            continue;
        // A span of 1.5 gives "%.2f", 12 gives "%.1f" and 150 gives "%.0f"; a span of exactly 2 or
        // 20 still takes the finer format.
        const double span = values->max() - values->min();
        values->setLabelFormat(span <= 2    ? QStringLiteral("%.2f")
                               : span <= 20 ? QStringLiteral("%.1f")
                                            : QStringLiteral("%.0f"));
    }
}

// The look of the window's charts: the legend on the right (the dates
// upright take the height), this year on the bottom axis until a period is
// drawn.
TIndicatorChart* styled(TIndicatorChart* chart)
{
    QFont title = chart->chart()->titleFont();
    title.setBold(true);
    chart->chart()->setTitleFont(title);
    chart->chart()->setTitleBrush(QBrush(QColor(64, 0, 64)));
    chart->chart()->legend()->setAlignment(Qt::AlignRight);
    // Dates read as "dd/MM/yy", for example 31/03/25, and the -90 angle turns them upright.
    chart->setDateLabels(QStringLiteral("dd/MM/yy"), -90, 7);
    const int year = QDate::currentDate().year();
    // Until showChart sets a period, the bottom axis spans 1 January to 31 December of the
    // machine's current year, even when the window was given a fixed today.
    chart->setDateRange(QDate(year, 1, 1), QDate(year, 12, 31));
    fitValues(chart);
    return chart;
}

} // namespace

TIndicatorChart* rawMeasuresChart(ChartHint& hint, QWidget* parent)
{
    std::vector<Spec> series = finalitySeries();
    // "Event" and "Com." become series 5 and 6 of the raw chart.
    series.push_back(Spec(QStringLiteral("Event"), Qt::red).withMarkers(Marker::Triangle, 7, Qt::red, false));
    series.push_back(Spec(QStringLiteral("Com."), Qt::red).withMarkers(Marker::Rectangle, 3, Qt::red, false));
    return styled(new TIndicatorChart(QString(), true, series, hint, parent));
}

TIndicatorChart* resultChart(const QString& limit, LastSeries last, ChartHint& hint, QWidget* parent)
{
    std::vector<Spec> series = finalitySeries();
    // The caller's limit takes index 5; whichever series `last` chooses takes index 6.
    series.push_back(Spec(limit, kOrange, 3));
    switch (last) {
    case LastSeries::Redhibitoire: series.push_back(Spec(QStringLiteral("C. Redh."), Qt::red, 3)); break;
    case LastSeries::Event:
        series.push_back(Spec(QStringLiteral("Event"), Qt::red).withMarkers(Marker::Triangle, 5, Qt::red, false));
        break;
    case LastSeries::Comment:
        series.push_back(Spec(QStringLiteral("Com."), Qt::blue).withMarkers(Marker::Rectangle, 3, Qt::blue, false));
        break;
    }
    return styled(new TIndicatorChart(QString(), true, series, hint, parent));
}

void setChartSeries(TIndicatorChart* chart, int series, const std::vector<consultation::DatedPoint>& points)
{
    chart->setSeries(series, points);
}

void showChart(TIndicatorChart* chart, const consultation::ChartPoints& points, const consultation::ChartAxis& axis)
{
    // The title is blanked before the check, so a period with nothing to draw never shows the
    // previous period's title.
    chart->clearPoints();
    chart->setChartTitle(QString());
    for (int i = 0; i < consultation::kSeriesCount; ++i)
        chart->setSeries(i, points.series[size_t(i)]);
    // With no points drawn, the bottom axis keeps its former range and the vertical axes their
    // former fit.
    if (!points.drawn())
        return;
    chart->setChartTitle(points.title);
    chart->setDateRange(axis.first, axis.last, axis.monthly);
    // The axes are refitted after the date range is set, so the vertical bounds and decimals
    // follow the new points.
    fitValues(chart);
}

} // namespace quendal
