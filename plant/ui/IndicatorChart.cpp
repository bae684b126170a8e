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
    return double(d.startOfDay().toMSecsSinceEpoch());
}

QDate dateOfValue(double v)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(v))).date();
}

// A number of the data text: French decimal comma, no grouping.
QString dataNumber(double v)
{
    return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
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
        m_axisX = x;
    } else {
        auto* x = new QValueAxis;
        x->setLabelFormat(QStringLiteral("%.0f"));
        m_axisX = x;
    }
    c->addAxis(m_axisX, Qt::AlignBottom);
    m_axisY = new QValueAxis;
    m_axisY->setLabelFormat(QStringLiteral("%.0f"));
    c->addAxis(m_axisY, Qt::AlignLeft);
    for (const SeriesSpec& spec : specs) {
        auto* s = new QLineSeries;
        s->setName(spec.title);
        c->addSeries(s);
        QPen pen = s->pen();
        if (spec.colour.isValid())
            pen.setColor(spec.colour);
        pen.setWidth(spec.width);
        s->setPen(pen);
        s->attachAxis(m_axisX);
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
    auto* marker = qobject_cast<QLegendMarker*>(sender());
    if (!marker)
        return;
    QAbstractSeries* s = marker->series();
    s->setVisible(!s->isVisible());
    // A hidden series keeps its marker, dimmed.
    marker->setVisible(true);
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
    for (QLineSeries* s : m_series)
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

void TIndicatorChart::setDateRange(const QDate& first, const QDate& last)
{
    auto* x = qobject_cast<QDateTimeAxis*>(m_axisX);
    if (!x)
        return;
    x->setRange(first.startOfDay(), last.startOfDay());
    // A tick a month, as far as the axis has room for the dates.
    const int months = (last.year() - first.year()) * 12 + last.month() - first.month() + 1;
    const int room = std::max(2, width() / 90);
    x->setTickCount(std::clamp(months + 1, 2, room));
}

void TIndicatorChart::setNumberRange(double min, double max)
{
    if (auto* x = qobject_cast<QValueAxis*>(m_axisX))
        x->setRange(min, max);
}

void TIndicatorChart::fitVerticalAxes()
{
    for (QValueAxis* axis : {m_axisY, m_axisRight}) {
        if (!axis)
            continue;
        double low = 0;
        double high = 0;
        for (QLineSeries* s : m_series) {
            if (!s->attachedAxes().contains(axis))
                continue;
            for (const QPointF& p : s->points()) {
                low = std::min(low, p.y());
                high = std::max(high, p.y());
            }
        }
        if (high <= low)
            high = low + 1;
        axis->setRange(low, high);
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
    double best = std::numeric_limits<double>::max();
    const QPointF at = chart()->mapFromScene(mapToScene(position));
    for (QLineSeries* s : m_series) {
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
    if (m_hint.ShowH) {
        m_hint.window->setText(hintText(value));
        m_hint.window->adjustSize();
        m_hint.window->setMaximumWidth(200);
        const QPoint bottomLeft = mapToGlobal(position);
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
        chart()->zoomReset();
        event->accept();
        return;
    }
    QChartView::keyPressEvent(event);
}

void TIndicatorChart::contextMenuEvent(QContextMenuEvent* event)
{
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
    mime->setData(QStringLiteral("image/jpeg"), jpeg);
    mime->setImageData(image);
    QApplication::clipboard()->setMimeData(mime);
}

QString TIndicatorChart::dataText() const
{
    QStringList lines{QStringLiteral("Série\tX\tY")};
    for (QLineSeries* s : m_series) {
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
