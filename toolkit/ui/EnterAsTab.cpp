#include "toolkit/ui/EnterAsTab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVariant>
#include <QWidget>

namespace quendal {

namespace {
const char* const kTagProperty = "Tag";
}

int TagOf(const QObject* widget)
{
    return widget ? widget->property(kTagProperty).toInt() : 0;
}

void SetTag(QObject* widget, int tag)
{
    if (widget)
        widget->setProperty(kTagProperty, tag);
}

TkEnterAsTab::TkEnterAsTab(QWidget* form) : QObject(form), m_form(form)
{
    // Keys reach the focused control before its form: only an application
    // filter sees Enter before the control acts on it.
    qApp->installEventFilter(this);
}

TkEnterAsTab::~TkEnterAsTab()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TkEnterAsTab::keepsEnter(QWidget* focus) const
{
    // Multi-line text keeps its line breaks.
    if (qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return true;
    // The control, or the control it is part of (the editor inside a grid).
    for (QWidget* w = focus; w && w != m_form; w = w->parentWidget())
        if (TagOf(w) == KeepEnterTag)
            return true;
    return false;
}

void TkEnterAsTab::moveToNextControl(QWidget* focus)
{
    QWidget* const start = focus;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Tab to the next control, again while it is a push button (a form of
    // buttons only stops where it started).
    for (int guard = 0; guard < 1000; ++guard) {
        QCoreApplication::sendEvent(m_form, &tab);
        QWidget* now = m_form->focusWidget();
        if (!now || now == start || !qobject_cast<QPushButton*>(now))
            break;
    }
}

bool TkEnterAsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_form)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget* focus = m_form->focusWidget();
    // Only the first delivery, to the focused control of this form.
    if (!focus || watched != focus)
        return false;
    if (auto* button = qobject_cast<QPushButton*>(focus)) {
        button->click(); // Enter on a button clicks it
        return true;
    }
    if (!m_enterAsTab || keepsEnter(focus))
        return false;
    moveToNextControl(focus);
    return true;
}

} // namespace quendal
