#pragma once

// The typed single-line edit field of every entry window: a kind (text,
// integer or decimal number), a key filter per kind, an optional maximum,
// numbers shown with thousands separators outside editing, a focus colour,
// and the accessors IsNullT, FloatOf and IntegerOf that the windows use to
// test and read what the user typed. Numbers are French: decimal comma,
// thousands shown with a no-break space.

#include <QColor>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <optional>

namespace quendal {

enum TEditType { EtString, EtInteger, EtFloat };
enum TAllowedChar { AcAll, AcChar, AcAlpha };

// The colour of a focus colour setting: a colour number $00BBGGRR written in
// decimal or in hexadecimal after "$" (or "0x"). Nothing for an empty text,
// a text that does not convert, or a system colour (top byte set).
std::optional<QColor> parseFocusColour(const QString& text);
// The colour a field takes while it has the focus: the value "ENTER" of the
// section named after the program (its file name up to its first point) in
// the user's "Zelk_Color" settings; aqua when it is missing or invalid.
QColor focusColour();

class TEnhancedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEnhancedEdit(QWidget* parent = nullptr);

    // Settings, with their values at creation.
    Qt::Alignment EditAlignment() const { return alignment(); }
    void SetEditAlignment(Qt::Alignment a) { setAlignment(a); } // left
    TAllowedChar EditAllowedChar() const { return m_allowedChar; }
    void SetEditAllowedChar(TAllowedChar v) { m_allowedChar = v; } // AcAll
    bool EditAllowNegative() const { return m_allowNegative; }
    void SetEditAllowNegative(bool v) { m_allowNegative = v; } // false
    TEditType EditType() const { return m_type; }
    void SetEditType(TEditType v) { m_type = v; } // EtString
    // Kept for the forms that set it; no behaviour is attached to it.
    bool EditExactWidth() const { return m_exactWidth; }
    void SetEditExactWidth(bool v) { m_exactWidth = v; } // false
    bool EditUseColorEnter() const { return m_useColorEnter; }
    void SetEditUseColorEnter(bool v) { m_useColorEnter = v; } // true
    // 0: no maximum. Otherwise a number at or above it is refused on exit.
    qint64 EditMaxValue() const { return m_maxValue; }
    void SetEditMaxValue(qint64 v) { m_maxValue = v; } // 0
    int EditPrecision() const { return m_precision; }
    void SetEditPrecision(int v) { m_precision = std::max(0, v); } // 0
    bool EditExitEvent() const { return m_exitEvent; }
    void SetEditExitEvent(bool v) { m_exitEvent = v; } // true
    bool EditAllowNull() const { return m_allowNull; }
    void SetEditAllowNull(bool v) { m_allowNull = v; } // false
    // One further character that the filtered kinds accept.
    const QString& EditOtherCaracter() const { return m_otherCaracter; }
    void SetEditOtherCaracter(const QString& v) { m_otherCaracter = v; } // empty

    // Background colour of the field; by default the window colour.
    QColor Color() const;
    void SetColor(const QColor& colour);
    // The window colour of an edit field in the current style.
    QColor windowColour() const;

    // True when the text is empty (blanks count as text).
    bool IsNullT() const { return text().isEmpty(); }
    // The text as a whole number; 0 when empty or malformed. Never raises.
    qint64 IntegerOf() const;
    // The text as a number; 0 when empty or malformed. Thousands separators
    // are ignored; a comma or a point is the decimal separator. Never raises.
    double FloatOf() const;

    // The character that a typed character becomes, or a null QChar when the
    // filter of the field's kind refuses it (the text and selection of the
    // field are taken into account for the decimal separator).
    QChar filterKey(QChar typed) const;

    // The form's key handlers: OnKeyDown sees every key first (setting the
    // key to 0 swallows it); OnKeyPress sees each character after the
    // filter (setting it to a null QChar swallows it).
    std::function<void(int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void(QChar& ch)> OnKeyPress;

signals:
    // The field got the focus (after the entry handling).
    void entered();
    // The field lost the focus; the text is as the user left it (an
    // out-of-range number already refused), before the exit formatting.
    void exited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool isNumeric() const { return m_type == EtInteger || m_type == EtFloat; }
    void refuseAboveMaximum();
    void formatOnExit();

    TAllowedChar m_allowedChar = AcAll;
    bool m_allowNegative = false;
    TEditType m_type = EtString;
    bool m_exactWidth = false;
    bool m_useColorEnter = true;
    qint64 m_maxValue = 0;
    int m_precision = 0;
    bool m_exitEvent = true;
    bool m_allowNull = false;
    QString m_otherCaracter;

    QColor m_color;          // invalid: the window colour
    QColor m_paintedFocus;   // the focus colour painted on entry, if any
    QString m_entryText;     // the text as the user started editing it
    bool m_entered = false;  // between a real entry and a real exit
};

} // namespace quendal
