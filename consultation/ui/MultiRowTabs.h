#pragma once

// Tabs on as many rows as their captions need, as a multi-line tab control
// shows them: the rows share the tabs in order, as evenly as they can, each
// row stretched to the bar's width; the row of the current tab is the one
// next to the pages. A single row is an ordinary tab bar.

#include <QHash>
#include <QList>
#include <QRect>
#include <QTabBar>
#include <QTabWidget>

namespace quendal {

class MultiRowTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit MultiRowTabBar(QWidget* parent = nullptr);

    // The shown tabs of each row, from the top row down, as laid out for
    // the bar's width.
    QList<QList<int>> rows() const;
    // Where a tab is drawn; empty for a tab not shown.
    QRect rowTabRect(int index) const;
    // The tab at a point of the bar, -1 when none.
    int rowTabAt(const QPoint& pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void tabLayoutChange() override;

private:
    struct Layout {
        QList<QList<int>> rows; // top row first
        QHash<int, QRect> rects;
        int rowHeight = 0;
    };
    Layout layoutFor(int width) const;
    // The width the bar is given in its tab widget.
    int availableWidth() const;
    void setHover(int index);

    int m_hover = -1;
    int m_rowCount = 0;
};

// A tab widget whose tabs go on several rows when one is not enough.
class MultiRowTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit MultiRowTabWidget(QWidget* parent = nullptr);
};

} // namespace quendal
