#pragma once

// A push button drawn by the program so that its face carries a colour: one
// at rest, one while the pointer is over it and one while it is pressed, with
// its caption on one line (clipped) or wrapped over several. The conformity
// tab colours two of them from the collection system's results.

#include <QColor>
#include <QPushButton>

namespace quendal {

class TColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* parent = nullptr);
    TColorButton(const QString& caption, QWidget* parent = nullptr);

    // The face at rest (the window colour by default).
    QColor Color() const { return m_color; }
    void SetColor(const QColor& colour);
    // The face while pressed, and while the pointer is over the button (the
    // button face colour by default).
    QColor ClickColor() const { return m_clickColor; }
    void SetClickColor(const QColor& colour);
    QColor HoverColor() const { return m_hoverColor; }
    void SetHoverColor(const QColor& colour);
    // The caption wraps over several lines.
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool on);

    // The pointer is over the button.
    bool MouseEntered() const { return m_mouseEntered; }
    // How many times the button was painted (a setting given its current
    // value does not repaint).
    int paintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // A quick second click is one more click, never a double click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setColour(QColor& member, const QColor& colour);

    QColor m_color;
    QColor m_clickColor;
    QColor m_hoverColor;
    bool m_multiLine = false;
    bool m_mouseEntered = false;
    int m_paints = 0;
};

} // namespace quendal
