/*
 * Draws combo-box entries written as "left|right" in two columns split by a vertical line. The
 * delegate paints the items of the open list, and TwoColumnCombo paints the closed field. Both go
 * through the static ComboBoxDrawItem, which places the line at the rectangle's width divided by
 * the delta.
 */
#include "plant/ui/TwoColumnDelegate.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace quendal {

TwoColumnDelegate::TwoColumnDelegate(int delta, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_delta(delta > 0 ? delta : 1)
{
}

void TwoColumnDelegate::ComboBoxDrawItem(QPainter* painter, const QRect& rect, const QString& text,
                                         const QBrush& background, const QColor& textColour, int delta)
{
    const QStringList columns = text.split(QLatin1Char('|'));
    const int w = rect.width();
    // With a width of 200 and a delta of 2, split is 100: the line is drawn at left+100 and the
    // second column starts at left+106 (the 1-pixel shift plus split plus 5).
    const int split = w / (delta > 0 ? delta : 1);
    painter->save();
    painter->fillRect(rect, background);
    painter->setPen(textColour);
    painter->drawLine(rect.left() + split, rect.top(), rect.left() + split, rect.bottom());
    // Text without a '|' gives a single element, so only the first column is drawn.
    if (!columns.isEmpty()) {
        QRect first = rect.translated(1, 0);
        first.setRight(first.right() - split);
        painter->drawText(first, Qt::AlignLeft | Qt::AlignTop, columns.at(0));
    }
    if (columns.size() >= 2) {
        QRect second = rect.translated(1, 0);
        second.setLeft(second.left() + split + 5);
        painter->drawText(second, Qt::AlignLeft | Qt::AlignTop, columns.at(1));
    }
    painter->restore();
}

void TwoColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& pal = option.palette;
    ComboBoxDrawItem(painter, option.rect, index.data(Qt::DisplayRole).toString(),
                     selected ? pal.highlight() : pal.base(),
                     selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text), m_delta);
}

TwoColumnCombo::TwoColumnCombo(int delta, QWidget* parent)
    : QComboBox(parent)
    , m_delta(delta)
{
    setItemDelegate(new TwoColumnDelegate(delta, this));
}

void TwoColumnCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The text is cleared so the style draws only the frame and the arrow; the two columns are
    // then drawn over the edit field.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item, the field is left empty after the frame is drawn.
    if (currentIndex() < 0)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    TwoColumnDelegate::ComboBoxDrawItem(&painter, field.adjusted(1, 1, -1, -1), currentText(),
                                        palette().brush(QPalette::Base), palette().color(QPalette::Text), m_delta);
}

} // namespace quendal
