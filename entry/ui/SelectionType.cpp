/*
 * Shows four radio items in one exclusive button group whose ids are the item indexes, so
 * ItemIndex reads the checked id directly. FormActivate recomputes which items are enabled from
 * the offered flags and the collection-system code on each show, each window activation and each
 * change of an offered flag.
 */
#include "entry/ui/SelectionType.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

TFicheSelectionType::TFicheSelectionType(QWidget* aOwner, const QString& Res) : QDialog(aOwner), _Res(Res)
{
    setWindowTitle(QStringLiteral("Type de point"));
    GroupeType = new QGroupBox(this);
    m_group = new QButtonGroup(this);
    const char* const texts[] = {
        "Point de mesure physique (Station)",
        "Point de mesure logique ou réglementaire (Station)",
        "Point de mesure physique (Système de collecte)",
        "Point de mesure logique ou réglementaire (Système de collecte)",
    };
    auto* items = new QVBoxLayout(GroupeType);
    for (int i = 0; i < 4; ++i) {
        Items[i] = new QRadioButton(QString::fromUtf8(texts[i]), GroupeType);
        // The button's id in the group is its index in Items, 0 to 3.
        m_group->addButton(Items[i], i);
        items->addWidget(Items[i]);
    }
    // Item 0 starts checked, so ItemIndex gives 0 until the user or SetItemIndex picks another.
    Items[0]->setChecked(true);
    BoutonOk = new QPushButton(QStringLiteral("Ok"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonOk->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupeType);
    layout->addLayout(buttons);
    connect(BoutonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

int TFicheSelectionType::ItemIndex() const
{
    return m_group->checkedId();
}

void TFicheSelectionType::SetItemIndex(int index)
{
    // An index outside 0 to 3 is ignored, and the checked item stays as it was.
    if (index >= 0 && index < 4)
        Items[index]->setChecked(true);
}

void TFicheSelectionType::SetItemOffered(int index, bool offered)
{
    if (index < 0 || index >= 4)
        return;
    m_offered[index] = offered;
    // Applied at once, so a change made while the dialog is already shown takes effect.
    FormActivate();
}

void TFicheSelectionType::FormActivate()
{
    for (int i = 0; i < 4; ++i) {
        // Items 2 and 3 are the collection system's. With an empty `_Res` they stay disabled even
        // when offered; items 0 and 1 depend only on their flag.
        const bool system = i >= 2;
        Items[i]->setEnabled(m_offered[i] && !(system && _Res.isEmpty()));
    }
}

void TFicheSelectionType::showEvent(QShowEvent* event)
{
    FormActivate();
    QDialog::showEvent(event);
}

bool TFicheSelectionType::event(QEvent* event)
{
    // Rechecked on each activation as well as on show, so the enabled state follows any change
    // made while the dialog was inactive.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

} // namespace quendal
