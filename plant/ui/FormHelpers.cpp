#include "plant/ui/FormHelpers.h"

#include "toolkit/ui/EnhancedEdit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

namespace quendal {

BarDiscarder::BarDiscarder(QWidget* form) : QObject(form)
{
    watch(form);
}

void BarDiscarder::watch(QWidget* w)
{
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool BarDiscarder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("|"))
        return true;
    return QObject::eventFilter(watched, event);
}

void makeDisplayOnly(TEnhancedEdit* edit)
{
    makeReadOnly(edit);
    edit->setFocusPolicy(Qt::NoFocus);
}

void makeReadOnly(TEnhancedEdit* edit)
{
    edit->setReadOnly(true);
    edit->SetEditUseColorEnter(false);
    edit->SetColor(edit->palette().color(QPalette::Button));
}

void setMemoEditable(QPlainTextEdit* memo, bool editable)
{
    memo->setReadOnly(!editable);
    if (editable)
        memo->setStyleSheet(QStringLiteral("QPlainTextEdit:focus { background-color: aqua; }"));
    else
        memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; }")
                                .arg(memo->palette().color(QPalette::Button).name()));
}

} // namespace quendal
