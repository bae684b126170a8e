#pragma once

// A chart of the plant card's indicators tab: line series on a date axis
// (or a numeric one), an optional second vertical axis on the right, a
// legend whose markers show and hide their series, the value of a point in
// a hint on a click, zoom by the mouse wheel and back to the full view with
// the space bar, and a menu that copies the chart to the clipboard as a JPEG
// image or as its series' data in text.

#include "plant/core/Indicators.h"

#include <QChartView>
#include <QColor>
#include <QString>

#include <vector>

class QAction;
class QLabel;
class QLineSeries;
class QMenu;
class QValueAxis;
class QAbstractAxis;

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
    struct SeriesSpec {
        QString title;
        QColor colour; // invalid: the chart's default
        int width = 1;
        bool rightAxis = false;
    };
    TIndicatorChart(const QString& title, bool dateAxis, const std::vector<SeriesSpec>& series, ChartHint& hint,
                    QWidget* parent = nullptr);

    // Every series loses its points (the title stays).
    void clearPoints();
    void setChartTitle(const QString& title);
    QString chartTitle() const;
    void setSeries(int index, const std::vector<plant::DatedPoint>& points);
    void setSeries(int index, const std::vector<plant::NumberPoint>& points);
    // The bottom axis: dates (a day's start) or numbers.
    void setDateRange(const QDate& first, const QDate& last);
    void setNumberRange(double min, double max);
    // The vertical axes fitted to the visible series.
    void fitVerticalAxes();

    QLineSeries* series(int index) const { return m_series.at(size_t(index)); }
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
    // The series point nearest to a widget position, within a few pixels.
    bool pointAt(const QPoint& position, QPointF& value) const;

    bool m_dateAxis;
    ChartHint& m_hint;
    std::vector<QLineSeries*> m_series;
    QAbstractAxis* m_axisX = nullptr;
    QValueAxis* m_axisY = nullptr;
    QValueAxis* m_axisRight = nullptr;
};

} // namespace quendal
