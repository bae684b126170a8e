#include "toolkit/ui/EnhancedEdit.h"

#include "platform/ui/Prompts.h"
#include "toolkit/core/FrenchFormat.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QSettings>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace quendal {

std::optional<QColor> parseFocusColour(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        t.remove(0, 1);
        base = 16;
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        t.remove(0, 2);
        base = 16;
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, base);
    if (!ok || v < 0 || v > 0xFFFFFF)
        return std::nullopt;
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor focusColour()
{
    const QString program =
        QFileInfo(QCoreApplication::applicationFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Zelk_Color"), program);
    return parseFocusColour(settings.value(QStringLiteral("ENTER")).toString()).value_or(QColor(Qt::cyan));
}

TEnhancedEdit::TEnhancedEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QColor TEnhancedEdit::windowColour() const
{
    return QApplication::palette(this).color(QPalette::Active, QPalette::Base);
}

QColor TEnhancedEdit::Color() const
{
    return m_color.isValid() ? m_color : windowColour();
}

void TEnhancedEdit::SetColor(const QColor& colour)
{
    m_color = colour;
    // The colour is the field's while it can be typed in; disabled, it looks
    // like every other disabled field, whichever colour it had last.
    QPalette p = palette();
    p.setColor(QPalette::Active, QPalette::Base, Color());
    p.setColor(QPalette::Inactive, QPalette::Base, Color());
    p.setColor(QPalette::Disabled, QPalette::Base,
               QApplication::palette(this).color(QPalette::Disabled, QPalette::Base));
    setPalette(p);
}

qint64 TEnhancedEdit::IntegerOf() const
{
    return readInteger(text()).value_or(0);
}

double TEnhancedEdit::FloatOf() const
{
    return readDecimal(text()).value_or(0.0);
}

namespace {

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

QChar TEnhancedEdit::filterKey(QChar typed) const
{
    QChar c = typed;
    const bool other = QString(c) == m_otherCaracter;
    switch (m_type) {
    case EtString:
        switch (m_allowedChar) {
        case AcAll: return c;
        case AcChar: return isAsciiLetter(c) || other ? c : QChar();
        case AcAlpha: return isAsciiLetter(c) || isAsciiDigit(c) || other ? c : QChar();
        }
        return QChar();
    case EtInteger:
        return isAsciiDigit(c) || (c == QLatin1Char('-') && m_allowNegative) ? c : QChar();
    case EtFloat: {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = kDecimalSeparator;
        const bool kind = isAsciiDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('E') ||
                          c == QLatin1Char('e') || c == kDecimalSeparator ||
                          (c == QLatin1Char('-') && m_allowNegative) || QString(c) == m_otherCaracter;
        // One decimal separator, unless the selection it replaces holds it.
        const bool once = c != kDecimalSeparator || !text().contains(kDecimalSeparator) ||
                          selectedText().contains(kDecimalSeparator);
        return kind && once ? c : QChar();
    }
    }
    return QChar();
}

void TEnhancedEdit::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    // Enter and Escape are the form's (default and cancel buttons, Enter as
    // Tab): the line edit ignores them, so they go on to the form.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        QLineEdit::keyPressEvent(event);
        event->ignore();
        return;
    }
    const QString typed = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (typed.size() != 1 || shortcut || typed[0].unicode() < 32 || typed[0].unicode() == 127) {
        QLineEdit::keyPressEvent(event); // editing keys, Backspace, shortcuts
        return;
    }
    QChar c = filterKey(typed[0]);
    if (!c.isNull() && OnKeyPress)
        OnKeyPress(c);
    if (c.isNull()) {
        event->accept(); // refused: the field does not change
        return;
    }
    if (c == typed[0]) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!isReadOnly())
        insert(QString(c));
    event->accept();
}

void TEnhancedEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (m_entered)
        return; // back from another window or a popup: no new entry
    m_entered = true;
    if (isNumeric() && isEnabled() && !isReadOnly()) {
        const QSignalBlocker noChange(this);
        setText(removeThousandsSeparators(text()));
    }
    m_entryText = text();
    m_paintedFocus = QColor();
    if (m_useColorEnter && Color() == windowColour()) {
        m_paintedFocus = focusColour();
        SetColor(m_paintedFocus);
        selectAll();
    }
    emit entered();
}

void TEnhancedEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Another window or a popup taking the focus is no exit from the field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason || !m_entered)
        return;
    m_entered = false;
    if (m_useColorEnter && m_paintedFocus.isValid() && Color() == m_paintedFocus)
        SetColor(QColor());
    m_paintedFocus = QColor();
    if (m_exitEvent && !isReadOnly())
        refuseAboveMaximum();
    emit exited();
    formatOnExit();
}

void TEnhancedEdit::refuseAboveMaximum()
{
    if (!isNumeric() || m_maxValue == 0 || (m_allowNull && text().isEmpty()))
        return;
    const bool above = m_type == EtInteger ? IntegerOf() >= m_maxValue : FloatOf() >= double(m_maxValue);
    if (!above)
        return;
    // A value out of range is refused: the field gets back the value it had
    // when the user started editing, and the user is told why.
    {
        const QSignalBlocker noChange(this);
        setText(m_entryText);
    }
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("La valeur doit être inférieure à %1.")
                                                        .arg(formatNumber(double(m_maxValue), 0)));
}

void TEnhancedEdit::formatOnExit()
{
    if (isReadOnly())
        return;
    try {
        const QSignalBlocker noChange(this);
        const int decimals = m_type == EtFloat ? m_precision : 0;
        if (m_exitEvent) {
            if (m_type == EtString) {
                setText(text().trimmed());
                return;
            }
            if (m_allowNull && text().isEmpty())
                return;
            setText(formatNumber(FloatOf(), decimals));
        } else if (isNumeric() && !text().isEmpty()) {
            setText(formatNumber(FloatOf(), decimals));
        }
    } catch (...) {
        // The text stays as it stood.
    }
}

void TEnhancedEdit::wheelEvent(QWheelEvent* event)
{
    // The wheel moves like the arrow keys (the entry grid moves between days
    // on them); the form does not scroll.
    const int delta = event->angleDelta().y();
    event->accept();
    if (delta == 0)
        return;
    QKeyEvent key(QEvent::KeyPress, delta > 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &key);
}

} // namespace quendal
