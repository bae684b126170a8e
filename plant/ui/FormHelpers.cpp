/*
 * Helpers the plant windows call while building their controls. One is an event filter that
 * swallows every typed "|". Others set the looks of display-only fields, read-only fields and
 * memos. The last lays out the standard button set of a pick list and connects it to the list's
 * DBTools. The filter is parented to the form, so it lives as long as the window; widgets created
 * after construction need an explicit watch call.
 */
#include "plant/ui/FormHelpers.h"

#include "toolkit/ui/DefaultListDBUni.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace quendal {

BarDiscarder::BarDiscarder(QWidget* form) : QObject(form)
{
    watch(form);
}

void BarDiscarder::watch(QWidget* w)
{
    w->installEventFilter(this);
    // findChildren searches recursively, so nested controls are covered, but only the ones that
    // exist at the time of the call.
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool BarDiscarder::eventFilter(QObject* watched, QEvent* event)
{
    // The match is on the typed text, so any key combination that produces "|" is consumed and
    // never reaches the widget; every other event goes on to the base filter.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("|"))
        return true;
    return QObject::eventFilter(watched, event);
}

void makeDisplayOnly(TEnhancedEdit* edit)
{
    // A display-only field is a read-only field that also takes no focus.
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
    // Aqua applies only while the memo has focus, so an editable memo keeps its normal background
    // otherwise.
    if (editable)
        memo->setStyleSheet(QStringLiteral("QPlainTextEdit:focus { background-color: aqua; }"));
    else
        memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; }")
                                .arg(memo->palette().color(QPalette::Button).name()));
}

PickerButtons addPickerButtons(TFormDefaultListDBUni* list, bool search)
{
    PickerButtons b;
    b.trier = new QPushButton(QStringLiteral("Trier"), list);
    b.filtrer = new QPushButton(QStringLiteral("Filtrer"), list);
    if (search)
        b.rechercher = new QPushButton(QStringLiteral("Rechercher"), list);
    b.annulation = new QPushButton(QStringLiteral("Supprimer filtres && tris"), list);
    b.annuler = new QPushButton(QStringLiteral("Annuler"), list);
    b.valider = new QPushButton(QStringLiteral("Valider"), list);
    // With auto-default off, these buttons do not become the dialog's default button when they
    // take focus; a null rechercher is skipped here and in the row below.
    for (QPushButton* button : {b.trier, b.filtrer, b.rechercher, b.annulation, b.annuler, b.valider})
        if (button)
            button->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    for (QPushButton* button : {b.trier, b.filtrer, b.rechercher, b.annulation})
        if (button)
            top->addWidget(button);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(b.annuler);
    bottom->addWidget(b.valider);
    // The list must already have a QVBoxLayout: the top row goes in at index 0, above the grid,
    // and the bottom row after it.
    auto* layout = qobject_cast<QVBoxLayout*>(list->layout());
    layout->setContentsMargins(6, 6, 6, 6);
    layout->insertLayout(0, top);
    layout->addLayout(bottom);

    // Filtrer and the reset also refresh the list's caption after changing it; Trier and
    // Rechercher do not.
    QObject::connect(b.trier, &QPushButton::clicked, list, guardedSlot(list, [list] { list->DBTools->Trier(); }));
    QObject::connect(b.filtrer, &QPushButton::clicked, list, guardedSlot(list, [list] {
                         list->DBTools->Filtrer();
                         list->UpdateCaption();
                     }));
    if (b.rechercher)
        QObject::connect(b.rechercher, &QPushButton::clicked, list,
                         guardedSlot(list, [list] { list->DBTools->Rechercher(); }));
    QObject::connect(b.annulation, &QPushButton::clicked, list, guardedSlot(list, [list] {
                         list->DBTools->SetDefaut();
                         list->UpdateCaption();
                     }));
    // Valider is left unconnected, so the calling window gives it its own action.
    QObject::connect(b.annuler, &QPushButton::clicked, list, &QDialog::reject);
    return b;
}

} // namespace quendal
