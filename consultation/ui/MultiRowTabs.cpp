/*
 * A QTabBar that lays its tabs out on several rows and recomputes that layout on every use instead
 * of storing it. layoutFor collects the visible tabs' size hints, rowsNeeded picks the row count,
 * and evenSplit balances the tabs over those rows. It then moves the current tab's row to the
 * bottom and stretches the rows to the width. Painting, hit testing, hover and size hints all call
 * layoutFor. The only stored state is the hovered tab and the last row count, which
 * tabLayoutChange uses to request a new height.
 */
#include "consultation/ui/MultiRowTabs.h"

#include <QHoverEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>

#include <algorithm>
#include <limits>

namespace quendal {

namespace {

// The fewest rows of at most `width` that hold the widths in order (a tab
// wider than the bar has a row of its own).
int rowsNeeded(const QList<int>& widths, int width)
{
    // Greedy in-order packing gives the smallest row count. For example, widths 80, 60, 70 in 150
    // px: 80+60 = 140 fits, and adding 70 would reach 210, so 70 opens a second row and the result
    // is 2.
    int rows = 0;
    int used = 0;
    for (int w : widths) {
        if (rows == 0 || used + w > width) {
            ++rows;
            used = 0;
        }
        used += w;
    }
    return rows;
}

// The widths split in order into `rows` rows whose widest is as narrow as
// can be: the index of the first tab of each row.
QList<int> evenSplit(const QList<int>& widths, int rows)
{
    // sums holds prefix sums, so span(i, j) is the total width of tabs i to j-1.
    const int n = int(widths.size());
    QList<int> sums(n + 1, 0);
    for (int i = 0; i < n; ++i)
        sums[i + 1] = sums[i] + widths[i];
    const auto span = [&](int from, int to) { return sums[to] - sums[from]; };
    constexpr int kNone = std::numeric_limits<int>::max();
    // best[r][j]: the widest row when the first j tabs make r rows;
    // start[r][j]: the first tab of the last of them.
    QList<QList<int>> best(rows + 1, QList<int>(n + 1, kNone));
    QList<QList<int>> start(rows + 1, QList<int>(n + 1, 0));
    best[0][0] = 0;
    // With j >= r and i >= r-1, every row gets at least one tab, which needs rows <= n; rowsNeeded
    // never returns more rows than tabs. For 80, 60, 70 in two rows, the choices are {80}|{60,70}
    // = 130 and {80,60}|{70} = 140, so the split starts at [0, 1], unlike the greedy fill.
    for (int r = 1; r <= rows; ++r)
        for (int j = r; j <= n; ++j)
            for (int i = r - 1; i < j; ++i) {
                if (best[r - 1][i] == kNone)
                    continue;
                const int widest = std::max(best[r - 1][i], span(i, j));
                // Strict < keeps the smallest start index among equal widths, so on a tie the
                // later rows take more tabs.
                if (widest < best[r][j]) {
                    best[r][j] = widest;
                    start[r][j] = i;
                }
            }
    QList<int> firsts(rows, 0);
    // Walks back from all n tabs in `rows` rows, following each last row's start to recover the
    // first tab of every row.
    for (int r = rows, j = n; r >= 1; --r) {
        firsts[r - 1] = start[r][j];
        j = start[r][j];
    }
    return firsts;
}

} // namespace

MultiRowTabBar::MultiRowTabBar(QWidget* parent) : QTabBar(parent)
{
    setUsesScrollButtons(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setAttribute(Qt::WA_Hover);
    connect(this, &QTabBar::currentChanged, this, [this] { update(); });
}

int MultiRowTabBar::availableWidth() const
{
    // Before the tab widget laid it out, the bar takes the widget's width.
    if (testAttribute(Qt::WA_Resized) && width() > 0)
        return width();
    // An unresized bar with no parent falls back to its own width.
    return parentWidget() ? parentWidget()->width() : width();
}

MultiRowTabBar::Layout MultiRowTabBar::layoutFor(int width) const
{
    Layout l;
    QList<int> shown;
    QList<int> widths;
    // Hidden tabs take no place, and the row height is the tallest hint among the visible tabs.
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i))
            continue;
        const QSize hint = tabSizeHint(i);
        shown << i;
        widths << hint.width();
        l.rowHeight = std::max(l.rowHeight, hint.height());
    }
    if (shown.isEmpty())
        return l;
    // The width is floored at 1, so a zero-width bar still yields a layout, with each tab on its
    // own row.
    const int rows = rowsNeeded(widths, std::max(width, 1));
    const QList<int> firsts = evenSplit(widths, rows);
    QList<QList<int>> logical;
    for (int r = 0; r < rows; ++r) {
        const int end = r + 1 < rows ? firsts[r + 1] : int(shown.size());
        logical << shown.mid(firsts[r], end - firsts[r]);
    }
    // The current tab's row next to the pages, the others above it in order.
    const int current = currentIndex();
    for (const QList<int>& row : logical)
        if (!row.contains(current))
            l.rows << row;
    for (const QList<int>& row : logical)
        if (row.contains(current))
            l.rows << row;

    const QHash<int, int> natural = [&] {
        QHash<int, int> h;
        for (int k = 0; k < shown.size(); ++k)
            h.insert(shown[k], widths[k]);
        return h;
    }();
    for (int r = 0; r < l.rows.size(); ++r) {
        const QList<int>& row = l.rows[r];
        int total = 0;
        for (int i : row)
            total += natural.value(i);
        // Several rows are stretched to the bar's width; one row keeps the
        // tabs' own widths.
        const int extra = rows > 1 ? std::max(0, width - total) : 0;
        int x = 0;
        int given = 0;
        for (int k = 0; k < row.size(); ++k) {
            const int i = row[k];
            int w = natural.value(i);
            if (extra > 0) {
                // The extra width is shared in proportion to each tab's natural width, and the
                // last tab takes the remainder so the row fills the width exactly. For width 300
                // with tabs 80 and 70, extra = 150: the first gets 150*80/150 = 80, making 160,
                // and the last gets 70, making 140. The qint64 product avoids overflow.
                const int share = k + 1 < row.size() ? int(qint64(extra) * natural.value(i) / total) : extra - given;
                given += share;
                w += share;
            }
            // Rows are stacked from y = 0, with row r at r × rowHeight.
            l.rects.insert(i, QRect(x, r * l.rowHeight, w, l.rowHeight));
            x += w;
        }
    }
    return l;
}

QList<QList<int>> MultiRowTabBar::rows() const
{
    return layoutFor(width()).rows;
}

QRect MultiRowTabBar::rowTabRect(int index) const
{
    return layoutFor(width()).rects.value(index);
}

int MultiRowTabBar::rowTabAt(const QPoint& pos) const
{
    const Layout l = layoutFor(width());
    for (auto it = l.rects.cbegin(); it != l.rects.cend(); ++it)
        if (it.value().contains(pos))
            return it.key();
    return -1;
}

// Uses availableWidth rather than width(), so the hint is correct before the tab widget has sized
// the bar.
QSize MultiRowTabBar::sizeHint() const
{
    const int width = availableWidth();
    const Layout l = layoutFor(width);
    if (l.rows.isEmpty())
        return QTabBar::sizeHint();
    return {width, int(l.rows.size()) * l.rowHeight};
}

QSize MultiRowTabBar::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Capping the minimum width at 100 keeps the bar from forcing the tab widget wider; more rows
    // appear instead.
    return {std::min(hint.width(), 100), hint.height()};
}

void MultiRowTabBar::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const Layout l = layoutFor(width());
    const int current = currentIndex();
    const auto paintTab = [&](const QList<int>& row, int k) {
        const int i = row[k];
        QStyleOptionTab opt;
        initStyleOption(&opt, i);
        opt.rect = l.rects.value(i);
        opt.position = row.size() == 1  ? QStyleOptionTab::OnlyOneTab
            : k == 0                    ? QStyleOptionTab::Beginning
            : k + 1 == int(row.size()) ? QStyleOptionTab::End
                                        : QStyleOptionTab::Middle;
        // Both position and selectedPosition are computed within a row, since the style only knows
        // one row at a time.
        opt.selectedPosition = k > 0 && row[k - 1] == current ? QStyleOptionTab::PreviousIsSelected
            : k + 1 < int(row.size()) && row[k + 1] == current ? QStyleOptionTab::NextIsSelected
                                                                : QStyleOptionTab::NotAdjacent;
        opt.state.setFlag(QStyle::State_MouseOver, i == m_hover && isTabEnabled(i));
        painter.drawControl(QStyle::CE_TabBarTab, opt);
    };
    // The current tab last: it overlaps its neighbours.
    for (const QList<int>& row : l.rows)
        for (int k = 0; k < row.size(); ++k)
            if (row[k] != current)
                paintTab(row, k);
    for (const QList<int>& row : l.rows)
        for (int k = 0; k < row.size(); ++k)
            if (row[k] == current)
                paintTab(row, k);
}

void MultiRowTabBar::mousePressEvent(QMouseEvent* event)
{
    // Other buttons are ignored so they pass on to the parent. A left press selects through this
    // bar's own row rectangles, not through QTabBar's.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int i = rowTabAt(event->position().toPoint());
    if (i >= 0 && isTabEnabled(i))
        setCurrentIndex(i);
    event->accept();
}

void MultiRowTabBar::mouseMoveEvent(QMouseEvent* event)
{
    setHover(rowTabAt(event->position().toPoint()));
    event->accept();
}

void MultiRowTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // Releases are accepted without calling QTabBar, so its handling, based on its own tab
    // rectangles, does not run.
    event->accept();
}

bool MultiRowTabBar::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Hover is tracked from the row rectangles, and the event is consumed so QTabBar does not
        // apply its own hover state.
        setHover(rowTabAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
        return true;
    case QEvent::HoverLeave:
        setHover(-1);
        return true;
    default:
        return QTabBar::event(event);
    }
}

void MultiRowTabBar::setHover(int index)
{
    // The bar repaints only when the hovered tab actually changes.
    if (index == m_hover)
        return;
    m_hover = index;
    update();
}

void MultiRowTabBar::resizeEvent(QResizeEvent* event)
{
    QTabBar::resizeEvent(event);
    // A new width can change the row count, so the layout check runs after every resize.
    tabLayoutChange();
}

void MultiRowTabBar::tabLayoutChange()
{
    QTabBar::tabLayoutChange();
    // Another count of rows: the tab widget gives the bar its new height.
    const int rows = int(layoutFor(availableWidth()).rows.size());
    if (rows != m_rowCount) {
        m_rowCount = rows;
        // updateGeometry is called only when the row count changes, which avoids a relayout on
        // every tab change that keeps the same height.
        updateGeometry();
    }
    update();
}

MultiRowTabWidget::MultiRowTabWidget(QWidget* parent) : QTabWidget(parent)
{
    // Qt expects setTabBar before any tab is added, hence doing it in the constructor.
    setTabBar(new MultiRowTabBar(this));
}

} // namespace quendal
