/*
 * A spin control made of two auto-repeating arrow buttons. Every change of position goes through
 * SetPosition, which clamps it to the range, rewrites the associated edit and emits
 * positionChanged only when the value really changes. SetAssociate moves an event filter onto the
 * edit so the Up and Down keys there also step the position. The code never reads back text typed
 * into the edit.
 */
#include "toolkit/ui/UpDown.h"

#include "toolkit/core/FrenchFormat.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendal {

TUpDown::TUpDown(QWidget* parent) : QWidget(parent)
{
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    UpButton->setAutoRepeat(true);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    DownButton->setAutoRepeat(true);
    for (QToolButton* b : {UpButton, DownButton}) {
        // Without focus, clicking an arrow leaves the keyboard focus in the edit.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(16, 11);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(UpButton);
    layout->addWidget(DownButton);
    connect(UpButton, &QToolButton::clicked, this, [this] { SetPosition(m_position + 1); });
    connect(DownButton, &QToolButton::clicked, this, [this] { SetPosition(m_position - 1); });
}

void TUpDown::SetRange(int min, int max)
{
    m_min = min;
    // A maximum below the minimum collapses the range: SetRange(10, 5) gives 10..10. The current
    // position is clamped again, which may emit.
    m_max = std::max(min, max);
    SetPosition(m_position);
}

void TUpDown::SetPosition(int position)
{
    const int p = std::clamp(position, m_min, m_max);
    // A step that clamps to the same value, such as Up at the maximum, does not emit, but the text
    // is still rewritten.
    const bool changed = p != m_position;
    m_position = p;
    showPosition();
    if (changed)
        emit positionChanged(p);
}

void TUpDown::SetThousands(bool on)
{
    m_thousands = on;
    showPosition();
}

void TUpDown::SetAssociate(QLineEdit* edit)
{
    // The filter leaves the previous edit so its keys stop stepping; the QPointer reads null if
    // that edit was destroyed.
    if (m_associate)
        m_associate->removeEventFilter(this);
    m_associate = edit;
    if (edit)
        edit->installEventFilter(this);
    showPosition();
}

void TUpDown::showPosition()
{
    if (m_associate)
        m_associate->setText(m_thousands ? formatNumber(m_position, 0) : QString::number(m_position));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_associate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Returning true consumes the key so the edit never sees it; all other events pass on
            // unchanged.
            SetPosition(m_position + (key == Qt::Key_Up ? 1 : -1));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quendal
