#pragma once

// A chart of the plant card's indicators tab and of the consultation window:
// series on a date axis (or a numeric one), drawn as lines, as markers
// alone or as both, an optional second vertical axis on the right, a legend
// whose markers show and hide their series, the value of a point in a hint
// on a click, zoom by the mouse wheel and back to the full view with the
// space bar, and a menu that copies the chart to the clipboard as a JPEG
// image or as its series' data in text.

#include "plant/core/Indicators.h"

#include <QChartView>
#include <QColor>
#include <QString>

#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QValueAxis;
class QAbstractAxis;
class QXYSeries;

namespace quendal {

// The value hint the charts of a tab share: one window, and whether the next
// click on a point shows it (true) or hides it.
struct ChartHint {
    QLabel* window = nullptr;
    bool ShowH = true;
};

class TIndicatorChart : public QChartView {
    Q_OBJECT
public:
    enum class Marker { None, Diamond, Rectangle, Triangle };
    struct SeriesSpec {
        SeriesSpec(QString title, QColor colour = {}, int width = 1, bool rightAxis = false)
            : title(std::move(title)), colour(colour), width(width), rightAxis(rightAxis)
        {
        }
        // The same series with markers at its points (`line` true) or with
        // its markers alone.
        SeriesSpec& withMarkers(Marker shape, int size, QColor pen = {}, bool keepLine = true)
        {
            marker = shape;
            markerSize = size;
            markerPen = pen;
            line = keepLine;
            return *this;
        }

        QString title;
        QColor colour; // invalid: the chart's default
        int width = 1;
        bool rightAxis = false;
        bool line = true;
        Marker marker = Marker::None;
        int markerSize = 7;
        QColor markerPen; // the markers' outline; invalid: the series' colour
    };
    TIndicatorChart(const QString& title, bool dateAxis, const std::vector<SeriesSpec>& series, ChartHint& hint,
                    QWidget* parent = nullptr);

    // Every series loses its points (the title stays).
    void clearPoints();
    void setChartTitle(const QString& title);
    QString chartTitle() const;
    void setSeries(int index, const std::vector<plant::DatedPoint>& points);
    void setSeries(int index, const std::vector<plant::NumberPoint>& points);
    // The bottom axis: dates (a day's start) or numbers. Dates get a tick a
    // month (or a day with `monthly` false) as far as the axis has room. A
    // date axis shows its dates only once a range is set.
    void setDateRange(const QDate& first, const QDate& last, bool monthly = true);
    // The date axis without a range again: no dates shown until the next
    // setDateRange.
    void clearDateRange();
    // The dates' format (Qt's, "dd/MM/yy"), their angle and point size.
    void setDateLabels(const QString& format, int angle, int pointSize = 0);
    void setNumberRange(double min, double max);
    // The vertical axes fitted to the visible series.
    void fitVerticalAxes();

    QXYSeries* series(int index) const { return m_series.at(size_t(index)); }
    int seriesCount() const { return int(m_series.size()); }
    bool dateAxis() const { return m_dateAxis; }

    // The chart's JPEG image and its data as text, to the clipboard.
    void GraphToClipBoard();
    void GraphToClipBoardData();
    // The text of the data: a header line, then one line per point with its
    // series' title, its X (a date "dd/mm/yyyy" or a number) and its Y.
    QString dataText() const;

    // A click at a point of the widget: the hint of the point under it, or
    // the hint hidden (the click handlers of the charts).
    void clickAt(const QPoint& position);
    // The hint's text for a point of a series.
    QString hintText(const QPointF& value) const;

    QMenu* Menu;
    QAction* MenuCopierGraphe;
    QAction* MenuCopierDonnees;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void legendMarkerClicked();
    // As many ticks on the date axis as its labels have room for, the room
    // measured on the plot area (again when it changes).
    void fitDateTicks();
    // The series point nearest to a widget position, within a few pixels.
    bool pointAt(const QPoint& position, QPointF& value) const;

    bool m_dateAxis;
    ChartHint& m_hint;
    std::vector<QXYSeries*> m_series;
    QAbstractAxis* m_axisX = nullptr;
    int m_dateSteps = 0; // the intervals of the date range: months or days
    QValueAxis* m_axisY = nullptr;
    QValueAxis* m_axisRight = nullptr;
};

} // namespace quendal
