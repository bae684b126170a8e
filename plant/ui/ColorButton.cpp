/*
 * Paints a push button itself (frame, coloured face and caption) instead of leaving the drawing to
 * the style. The three face colours start from the palette. Their setters and SetMultiLine repaint
 * only on a real change. Enter and leave events keep the hover flag that the painter reads to pick
 * the rest or hover colour.
 */
#include "plant/ui/ColorButton.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

namespace quendal {

TColorButton::TColorButton(QWidget* parent) : TColorButton(QString(), parent) {}

TColorButton::TColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    m_color = palette().color(QPalette::Base);
    m_clickColor = palette().color(QPalette::Button);
    m_hoverColor = palette().color(QPalette::Button);
    setAttribute(Qt::WA_Hover);
}

// Equal values return early, so paintCount does not grow when a setter repeats the current colour.
void TColorButton::setColour(QColor& member, const QColor& colour)
{
    if (member == colour)
        return;
    member = colour;
    update();
}

void TColorButton::SetColor(const QColor& colour)
{
    setColour(m_color, colour);
}

void TColorButton::SetClickColor(const QColor& colour)
{
    setColour(m_clickColor, colour);
}

void TColorButton::SetHoverColor(const QColor& colour)
{
    setColour(m_hoverColor, colour);
}

void TColorButton::SetMultiLine(bool on)
{
    if (m_multiLine == on)
        return;
    m_multiLine = on;
    update();
}

void TColorButton::enterEvent(QEnterEvent* event)
{
    m_mouseEntered = true;
    update();
    QPushButton::enterEvent(event);
}

void TColorButton::leaveEvent(QEvent* event)
{
    m_mouseEntered = false;
    update();
    QPushButton::leaveEvent(event);
}

void TColorButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // Enabled changes switch the caption between engraved and plain; font changes alter its
    // layout.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
}

void TColorButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Treated as a press, so the following release completes a normal click.
    mousePressEvent(event);
}

void TColorButton::paintEvent(QPaintEvent*)
{
    ++m_paints;
    QPainter p(this);
    const QPalette& pal = palette();
    const bool pressed = isDown() || isChecked();
    const bool disabled = !isEnabled();
    const bool focused = hasFocus();
    const QRect outer = rect();
    QRect r = outer;

    // The default button, or the focused one, has a dark frame.
    if (focused || isDefault()) {
        p.setPen(QPen(pal.color(QPalette::WindowText), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // The frame takes one pixel per side: an 80x24 button leaves a 78x22 area at (1,1).
        r.adjust(1, 1, -1, -1);
    }
    if (pressed) {
        p.setPen(QPen(pal.color(QPalette::Dark), 1));
        p.setBrush(pal.color(QPalette::Button));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        // Pressed: inside a dark one-pixel outline, the area shrinks and shifts one pixel down and
        // right, so face and caption look pushed in. The fill stops one pixel short of the right
        // and bottom edges.
        r.adjust(1, 1, -1, -1);
        r.translate(1, 1);
        p.fillRect(r.adjusted(0, 0, -1, -1), m_clickColor);
    } else {
        qDrawWinButton(&p, r, pal, false, nullptr);
        // The raised bevel is two pixels wide, so the face is inset by two on each side.
        r.adjust(2, 2, -2, -2);
        p.fillRect(r, m_mouseEntered ? m_hoverColor : m_color);
    }

    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | (m_multiLine ? Qt::TextWordWrap : Qt::TextSingleLine);
    p.setFont(font());
    // Clipping to the face keeps a long single-line caption from running over the frame.
    p.setClipRect(r);
    if (disabled) {
        // Engraved: the caption in the highlight colour one pixel down and
        // right, then in the shadow colour.
        p.setPen(pal.color(QPalette::Light));
        p.drawText(r.translated(1, 1), flags, text());
        p.setPen(pal.color(QPalette::Dark));
        p.drawText(r, flags, text());
    } else {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(r, flags, text());
    }
    p.setClipping(false);

    if (isDefault() && focused) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = outer.adjusted(4, 4, -4, -4);
        option.backgroundColor = pal.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

} // namespace quendal
