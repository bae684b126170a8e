#pragma once

// Enter as Tab: while a TkEnterAsTab is placed on a form, Enter in any
// control other than a push button moves the focus to the next control, as
// Tab would, skipping buttons; a push button with the focus is clicked; a
// control tagged KeepEnterTag (the data grids) keeps Enter for itself.

#include <QObject>
#include <QPointer>

class QWidget;

namespace quendal {

// The tag of a control that keeps the Enter key.
inline constexpr int KeepEnterTag = -99;

// The tag of a control (0 when none was set), kept as the dynamic property
// "Tag" so that any widget can carry one.
int TagOf(const QObject* widget);
void SetTag(QObject* widget, int tag);

class TkEnterAsTab : public QObject {
    Q_OBJECT
public:
    // Placed on `form` (its parent and owner).
    explicit TkEnterAsTab(QWidget* form);
    ~TkEnterAsTab() override;

    bool EnterAsTab() const { return m_enterAsTab; }
    void SetEnterAsTab(bool v) { m_enterAsTab = v; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True when the focused control (or a control it belongs to, within the
    // form) keeps Enter.
    bool keepsEnter(QWidget* focus) const;
    void moveToNextControl(QWidget* focus);

    QPointer<QWidget> m_form;
    bool m_enterAsTab = true;
};

} // namespace quendal
