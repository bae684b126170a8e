/*
 * Draws indicator series on a Qt Charts view, with either a date or a number horizontal axis and
 * one or two vertical axes. The constructor builds every series from its SeriesSpec once. Callers
 * then fill the series by index with setSeries, set the horizontal range, and call fitVerticalAxes
 * to scale the vertical axes to the points. A click near a point toggles a hint window held in a
 * ChartHint shared by reference. The wheel zooms, space resets the zoom, and a context menu copies
 * the chart as an image or its points as tab-separated text.
 */
#include "plant/ui/IndicatorChart.h"

#include "toolkit/core/FrenchFormat.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quendal {

namespace {

// A click within this many pixels of a point is a click on it.
constexpr double kHitPixels = 6;

double dayValue(const QDate& d)
{
    // A date is stored as an x value in milliseconds at the start of its local day, the unit
    // QDateTimeAxis works in; dateOfValue rounds such a value back to its date.
    return double(d.startOfDay().toMSecsSinceEpoch());
}

QDate dateOfValue(double v)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(v))).date();
}

// A number of the data text: French decimal comma, no grouping.
QString dataNumber(double v)
{
    // Writes up to 15 significant digits in 'g' format, then turns the point into a comma; for
    // example, 1234.5 becomes "1234,5".
    return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The outline of a marker in a square of `size` pixels.
QPainterPath markerPath(TIndicatorChart::Marker marker, qreal size)
{
    QPainterPath path;
    // h is half the square: the diamond joins the middle of each side, and the triangle rises from
    // the two bottom corners to the top middle.
    const qreal h = size / 2;
    switch (marker) {
    case TIndicatorChart::Marker::Diamond:
        path.moveTo(h, 0);
        path.lineTo(size, h);
        path.lineTo(h, size);
        path.lineTo(0, h);
        path.closeSubpath();
        break;
    case TIndicatorChart::Marker::Triangle:
        path.moveTo(h, 0);
        path.lineTo(size, size);
        path.lineTo(0, size);
        path.closeSubpath();
        break;
    case TIndicatorChart::Marker::Rectangle:
    case TIndicatorChart::Marker::None: path.addRect(0, 0, size, size); break;
    }
    return path;
}

// The image a line series draws at its points.
QImage markerImage(TIndicatorChart::Marker marker, int size, const QColor& fill, const QColor& outline)
{
    // The image is one pixel larger than the marker, so an outline drawn along the far edges at
    // `size` stays inside it.
    QImage image(size + 1, size + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPath(markerPath(marker, size));
    return image;
}

// A series as its SeriesSpec draws it: a line (with markers at its points when it
// has some), or markers alone.
QXYSeries* makeSeries(const TIndicatorChart::SeriesSpec& spec)
{
    using Marker = TIndicatorChart::Marker;
    // Markers without a line become a scatter series; every other spec, including one with neither
    // line nor marker, becomes a line series.
    if (!spec.line && spec.marker != Marker::None) {
        auto* s = new QScatterSeries;
        switch (spec.marker) {
        case Marker::Diamond: s->setMarkerShape(QScatterSeries::MarkerShapeRotatedRectangle); break;
        case Marker::Triangle: s->setMarkerShape(QScatterSeries::MarkerShapeTriangle); break;
        case Marker::Rectangle:
        case Marker::None: s->setMarkerShape(QScatterSeries::MarkerShapeRectangle); break;
        }
        s->setMarkerSize(spec.markerSize);
        if (spec.colour.isValid())
            s->setColor(spec.colour);
        // Without a marker pen, the border takes the series colour, so the marker looks solidly
        // filled.
        s->setBorderColor(spec.markerPen.isValid() ? spec.markerPen : s->color());
        return s;
    }
    auto* s = new QLineSeries;
    QPen pen = s->pen();
    if (spec.colour.isValid())
        pen.setColor(spec.colour);
    pen.setWidth(spec.width);
    s->setPen(pen);
    if (spec.marker != Marker::None) {
        // Without a spec colour, the marker is filled with the pen's own colour.
        const QColor fill = spec.colour.isValid() ? spec.colour : pen.color();
        s->setLightMarker(markerImage(spec.marker, spec.markerSize, fill,
                                      spec.markerPen.isValid() ? spec.markerPen : fill));
        // The size is one more than the marker to match the extra pixel of its image.
        s->setMarkerSize(spec.markerSize + 1);
    }
    return s;
}

} // namespace

TIndicatorChart::TIndicatorChart(const QString& title, bool dateAxis, const std::vector<SeriesSpec>& specs,
                                 ChartHint& hint, QWidget* parent)
    : QChartView(parent)
    , m_dateAxis(dateAxis)
    , m_hint(hint)
{
    auto* c = new QChart;
    c->setTitle(title);
    c->setBackgroundBrush(QApplication::palette().color(QPalette::Base));
    c->legend()->setAlignment(Qt::AlignTop);
    c->setMargins(QMargins(2, 2, 2, 2));
    // Numbers of the axes in French.
    c->setLocalizeNumbers(true);
    c->setLocale(frenchLocale());
    setChart(c);
    setRenderHint(QPainter::Antialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setDragMode(QGraphicsView::NoDrag);
    setRubberBand(QChartView::NoRubberBand);

    if (dateAxis) {
        auto* x = new QDateTimeAxis;
        x->setFormat(QStringLiteral("dd-MM-yyyy"));
        // No dates until a range is set: the axis' own range means nothing.
        x->setLabelsVisible(false);
        m_axisX = x;
    } else {
        auto* x = new QValueAxis;
        x->setLabelFormat(QStringLiteral("%.0f"));
        m_axisX = x;
    }
    c->addAxis(m_axisX, Qt::AlignBottom);
    connect(c, &QChart::plotAreaChanged, this, [this] { fitDateTicks(); });
    m_axisY = new QValueAxis;
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(m_axisY, Qt::AlignLeft);
    for (const SeriesSpec& spec : specs) {
        QXYSeries* s = makeSeries(spec);
        s->setName(spec.title);
        c->addSeries(s);
        // A spec with neither line nor marker loses its pen, so it draws nothing but still has a
        // legend entry and still appears in the copied data.
        if (!spec.line && spec.marker == Marker::None) {
            QPen pen = s->pen();
            pen.setStyle(Qt::NoPen);
            s->setPen(pen);
        }
        s->attachAxis(m_axisX);
        // The right axis is created for the first series that asks for it and is shared by any
        // later ones; with no such spec, no right axis is added.
        if (spec.rightAxis) {
            if (!m_axisRight) {
                m_axisRight = new QValueAxis;
                m_axisRight->setLabelFormat(QStringLiteral("%.1f"));
                c->addAxis(m_axisRight, Qt::AlignRight);
            }
            s->attachAxis(m_axisRight);
        } else {
            s->attachAxis(m_axisY);
        }
        // m_series keeps the order of the specs, and this is the index the setSeries overloads
        // take.
        m_series.push_back(s);
    }
    // The legend's markers show and hide their series.
    for (QLegendMarker* marker : c->legend()->markers())
        connect(marker, &QLegendMarker::clicked, this, &TIndicatorChart::legendMarkerClicked);

    Menu = new QMenu(this);
    MenuCopierGraphe = Menu->addAction(QStringLiteral("Copier le graphique dans le presse papier"));
    MenuCopierDonnees = Menu->addAction(QStringLiteral("Copier les données dans le presse papier"));
    connect(MenuCopierGraphe, &QAction::triggered, this, &TIndicatorChart::GraphToClipBoard);
    connect(MenuCopierDonnees, &QAction::triggered, this, &TIndicatorChart::GraphToClipBoardData);
}

void TIndicatorChart::legendMarkerClicked()
{
    // Only a signal from a legend marker is acted on; any other sender is ignored.
    auto* marker = qobject_cast<QLegendMarker*>(sender());
    if (!marker)
        return;
    QAbstractSeries* s = marker->series();
    s->setVisible(!s->isVisible());
    // A hidden series keeps its marker, dimmed.
    marker->setVisible(true);
    // A hidden series gets alpha 0.4 on the marker's label, brush and pen; showing the series
    // again sets all three back to 1.
    const qreal alpha = s->isVisible() ? 1.0 : 0.4;
    QColor label = marker->labelBrush().color();
    label.setAlphaF(alpha);
    marker->setLabelBrush(label);
    QColor brush = marker->brush().color();
    brush.setAlphaF(alpha);
    marker->setBrush(brush);
    QPen pen = marker->pen();
    QColor penColour = pen.color();
    penColour.setAlphaF(alpha);
    pen.setColor(penColour);
    marker->setPen(pen);
}

void TIndicatorChart::clearPoints()
{
    for (QXYSeries* s : m_series)
        s->clear();
}

void TIndicatorChart::setChartTitle(const QString& title)
{
    chart()->setTitle(title);
}

QString TIndicatorChart::chartTitle() const
{
    return chart()->title();
}

void TIndicatorChart::setSeries(int index, const std::vector<plant::DatedPoint>& points)
{
    QList<QPointF> values;
    values.reserve(qsizetype(points.size()));
    for (const plant::DatedPoint& p : points)
        values.append(QPointF(dayValue(p.date), p.value));
    series(index)->replace(values);
}

void TIndicatorChart::setSeries(int index, const std::vector<plant::NumberPoint>& points)
{
    QList<QPointF> values;
    values.reserve(qsizetype(points.size()));
    for (const plant::NumberPoint& p : points)
        values.append(QPointF(p.x, p.y));
    series(index)->replace(values);
}

void TIndicatorChart::setDateRange(const QDate& first, const QDate& last, bool monthly)
{
    auto* x = qobject_cast<QDateTimeAxis*>(m_axisX);
    if (!x)
        return;
    // Setting a range shows the labels again, which stay hidden from construction or after
    // clearDateRange.
    x->setRange(first.startOfDay(), last.startOfDay());
    x->setLabelsVisible(true);
    // A tick a month (or a day), as far as the axis has room for the dates.
    m_dateSteps = monthly ? (last.year() - first.year()) * 12 + last.month() - first.month() + 1
                          : int(first.daysTo(last));
    fitDateTicks();
}

void TIndicatorChart::clearDateRange()
{
    if (auto* x = qobject_cast<QDateTimeAxis*>(m_axisX))
        x->setLabelsVisible(false);
}

void TIndicatorChart::fitDateTicks()
{
    auto* x = qobject_cast<QDateTimeAxis*>(m_axisX);
    if (!x || m_dateSteps <= 0)
        return;
    // Each label has the axis' width shared by the ticks, less a padding on
    // each side; narrower, the chart cuts it to "...". Upright, a label
    // needs a line's height; lying, a date's width.
    const QFontMetrics metrics(x->labelsFont());
    // An upright label is sized from the width of the format string plus 10, with at least 80
    // pixels; a turned label is sized from the line height.
    const int label = x->labelsAngle() == 0 ? std::max(80, metrics.horizontalAdvance(x->format()) + 10)
                                            : metrics.height();
    const int spacing = label + 2 * 5 + 2;
    const qreal plot = chart()->plotArea().width();
    // Before the plot area is laid out its width is 0, so three quarters of the view's width is
    // used instead.
    const int axis = plot > 0 ? int(plot) : width() * 3 / 4;
    const int room = std::max(2, axis / spacing);
    // For example, 15 monthly steps want 16 ticks; a 600-pixel axis with 80-pixel labels has a
    // spacing of 92, so there is room for 6, and at least 2 ticks are always kept.
    const int count = std::clamp(m_dateSteps + 1, 2, room);
    if (x->tickCount() != count)
        x->setTickCount(count);
}

void TIndicatorChart::setDateLabels(const QString& format, int angle, int pointSize)
{
    auto* x = qobject_cast<QDateTimeAxis*>(m_axisX);
    if (!x)
        return;
    x->setFormat(format);
    x->setLabelsAngle(angle);
    // A point size of zero or less keeps the current label font.
    if (pointSize > 0) {
        QFont font = x->labelsFont();
        font.setPointSize(pointSize);
        x->setLabelsFont(font);
    }
}

void TIndicatorChart::setNumberRange(double min, double max)
{
    // On a date axis this does nothing; setDateRange sets that axis.
    if (auto* x = qobject_cast<QValueAxis*>(m_axisX))
        x->setRange(min, max);
}

void TIndicatorChart::fitVerticalAxes()
{
    for (QValueAxis* axis : {m_axisY, m_axisRight}) {
        if (!axis)
            continue;
        // Both bounds start at 0, so the range always includes zero; for example, points from 3 to
        // 8 give 0 to 8 before rounding.
        double low = 0;
        double high = 0;
        for (QXYSeries* s : m_series) {
            if (!s->attachedAxes().contains(axis))
                continue;
            for (const QPointF& p : s->points()) {
                low = std::min(low, p.y());
                high = std::max(high, p.y());
            }
        }
        // When there are no points or only zeros, the range becomes 0 to 1.
        if (high <= low)
            high = low + 1;
        axis->setRange(low, high);
        // applyNiceNumbers may widen the range to round bounds and ticks.
        axis->applyNiceNumbers();
    }
}

QString TIndicatorChart::hintText(const QPointF& value) const
{
    const QString x = m_dateAxis ? dateOfValue(value.x()).toString(QStringLiteral("dd/MM/yyyy"))
                                 : formatNumber(value.x(), 2);
    return QStringLiteral("Valeur X : %1\nValeur Y : %2").arg(x, formatNumber(value.y(), 2));
}

bool TIndicatorChart::pointAt(const QPoint& position, QPointF& value) const
{
    // Finds the nearest point of any visible series in view pixels; `value` is set to that point
    // even when it lies farther than kHitPixels.
    double best = std::numeric_limits<double>::max();
    // The click is moved into chart coordinates so it can be compared with mapToPosition, which
    // gives each point's place in the chart.
    const QPointF at = chart()->mapFromScene(mapToScene(position));
    for (QXYSeries* s : m_series) {
        if (!s->isVisible())
            continue;
        for (const QPointF& p : s->points()) {
            const QPointF pointAt = chart()->mapToPosition(p, s);
            const double d = std::hypot(pointAt.x() - at.x(), pointAt.y() - at.y());
            if (d < best) {
                best = d;
                value = p;
            }
        }
    }
    return best <= kHitPixels;
}

void TIndicatorChart::clickAt(const QPoint& position)
{
    // The chart gets the keys.
    setFocus(Qt::MouseFocusReason);
    QPointF value;
    if (!pointAt(position, value)) {
        // A click beside the points hides a hint on show.
        if (!m_hint.ShowH) {
            m_hint.window->hide();
            m_hint.ShowH = true;
        }
        return;
    }
    // A click on a point toggles the hint: it shows it with this point's values or hides the one
    // already on show.
    if (m_hint.ShowH) {
        m_hint.window->setText(hintText(value));
        m_hint.window->adjustSize();
        // The maximum width is set after adjustSize has sized the hint to its text.
        m_hint.window->setMaximumWidth(200);
        const QPoint bottomLeft = mapToGlobal(position);
        // The hint is placed with its bottom-left corner at the click.
        m_hint.window->move(bottomLeft.x(), bottomLeft.y() - m_hint.window->height());
        m_hint.window->show();
    } else {
        m_hint.window->hide();
    }
    m_hint.ShowH = !m_hint.ShowH;
}

void TIndicatorChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        clickAt(event->position().toPoint());
    // The press is still passed to the base view after the hint is handled.
    QChartView::mousePressEvent(event);
}

void TIndicatorChart::wheelEvent(QWheelEvent* event)
{
    chart()->zoom(plant::wheelZoomPercent(event->angleDelta().y()) / 100);
    event->accept();
}

void TIndicatorChart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        // Space resets the zoom, and the event is accepted so the view does nothing more with the
        // key.
        chart()->zoomReset();
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}

void TIndicatorChart::contextMenuEvent(QContextMenuEvent* event)
{
    // Both copy actions are enabled only when the first series has points; the other series are
    // not checked.
    const bool points = series(0)->count() > 0;
    MenuCopierGraphe->setEnabled(points);
    MenuCopierDonnees->setEnabled(points);
    Menu->exec(event->globalPos());
}

void TIndicatorChart::GraphToClipBoard()
{
    const QImage image = grab().toImage();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    auto* mime = new QMimeData;
    // The image goes on the clipboard both as JPEG bytes under image/jpeg and as image data, so
    // the pasting program can take either; the clipboard takes ownership of the mime data.
    mime->setData(QStringLiteral("image/jpeg"), jpeg);
    mime->setImageData(image);
    QApplication::clipboard()->setMimeData(mime);
}

QString TIndicatorChart::dataText() const
{
    // A header line, then one line per point of every series, hidden ones included; dates are
    // written as dd/MM/yyyy, and each line ends with CRLF, the last one too.
    QStringList lines{QStringLiteral("Série\tX\tY")};
    for (QXYSeries* s : m_series) {
        for (const QPointF& p : s->points()) {
            const QString x = m_dateAxis ? dateOfValue(p.x()).toString(QStringLiteral("dd/MM/yyyy")) : dataNumber(p.x());
            lines.append(s->name() + QLatin1Char('\t') + x + QLatin1Char('\t') + dataNumber(p.y()));
        }
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TIndicatorChart::GraphToClipBoardData()
{
    QApplication::clipboard()->setText(dataText());
}

} // namespace quendal
