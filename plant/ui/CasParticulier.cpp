/*
 * Shows the month periods of the two special cases as four lists and lets the user change or clear
 * them. Each list holds plant::monthNames(), its index being the month minus one, and -1 meaning
 * no month. Valider hands the four indexes to plant::checkSpecialCases and closes only when
 * nothing is refused. Raz clears a case only if plant::specialCaseUses counts no stored values for
 * the dialog's step, year and case number.
 */
#include "plant/ui/CasParticulier.h"

#include "plant/core/Periods.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

// A month outside 1 to 12, such as 0, leaves the list blank (index -1); month 3 selects index 2.
QComboBox* monthList(QWidget* parent, int month)
{
    auto* list = new QComboBox(parent);
    list->addItems(plant::monthNames());
    list->setCurrentIndex(month >= 1 && month <= 12 ? month - 1 : -1);
    return list;
}

// The lists and the button are created with the dialog as parent and moved into the group here.
// The form takes all extra width, and the Raz button stays vertically centred on its right.
QGroupBox* caseGroup(QWidget* parent, const QString& caption, QComboBox* start, QComboBox* end, QPushButton* raz)
{
    auto* group = new QGroupBox(caption, parent);
    start->setParent(group);
    end->setParent(group);
    raz->setParent(group);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("De début"), start);
    form->addRow(QStringLiteral("A fin"), end);
    auto* row = new QHBoxLayout(group);
    row->addLayout(form, 1);
    row->addWidget(raz, 0, Qt::AlignVCenter);
    return group;
}

} // namespace

TFicheCasParticulier::TFicheCasParticulier(QWidget* owner, int D1, int F1, int D2, int F2, const QString& aStep,
                                           int aYear)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint)
    , _Step(aStep)
    , _Year(aYear)
{
    setWindowTitle(QStringLiteral("Cas particuliers"));
    new TkEnterAsTab(this);
    Debut1 = monthList(this, D1);
    Fin1 = monthList(this, F1);
    Debut2 = monthList(this, D2);
    Fin2 = monthList(this, F2);
    BoutonRaz1 = new QPushButton(QStringLiteral("Raz"), this);
    BoutonRaz2 = new QPushButton(QStringLiteral("Raz"), this);
    GroupeCas1 = caseGroup(this, QStringLiteral(" Cas particulier numéro 1 "), Debut1, Fin1, BoutonRaz1);
    GroupeCas2 = caseGroup(this, QStringLiteral(" Cas particulier numéro 2 "), Debut2, Fin2, BoutonRaz2);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // Without auto-default, a focused button does not become the dialog's default, so Return does
    // not press it.
    for (QPushButton* b : {BoutonRaz1, BoutonRaz2, BoutonOk, BoutonAnnuler})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupeCas1);
    layout->addWidget(GroupeCas2);
    layout->addLayout(buttons);

    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheCasParticulier::BoutonOkClick));
    connect(BoutonRaz1, &QPushButton::clicked, this, guardedSlot(this, &TFicheCasParticulier::BoutonRaz1Click));
    connect(BoutonRaz2, &QPushButton::clicked, this, guardedSlot(this, &TFicheCasParticulier::BoutonRaz2Click));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TFicheCasParticulier::BoutonOkClick()
{
    // Indexes, not months, are checked. A refusal keeps the dialog open and puts focus on the
    // start list of the case it names.
    const auto refusal = plant::checkSpecialCases(Debut1->currentIndex(), Fin1->currentIndex(),
                                                  Debut2->currentIndex(), Fin2->currentIndex());
    if (refusal)
        return ShowErrorAndFocus(refusal->message, refusal->secondCase ? Debut2 : Debut1);
    accept();
}

void TFicheCasParticulier::clearCase(int which, QComboBox* start, QComboBox* end)
{
    // While the case still has values, the lists are left as they were, with a beep and a message
    // naming the case number.
    if (plant::specialCaseUses(dataConnection(), _Step, _Year, which) != 0) {
        ui::prompts().beep();
        ui::prompts().message(
            ui::MessageKind::Information,
            QStringLiteral("Il existe encore des valeurs sur certains paramètres pour le cas particulier %1").arg(which));
        return;
    }
    start->setCurrentIndex(-1);
    end->setCurrentIndex(-1);
}

void TFicheCasParticulier::BoutonRaz1Click()
{
    clearCase(1, Debut1, Fin1);
}

void TFicheCasParticulier::BoutonRaz2Click()
{
    clearCase(2, Debut2, Fin2);
}

} // namespace quendal
