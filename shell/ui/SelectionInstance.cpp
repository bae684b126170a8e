/*
 * A combo box lists the lines from instanceChoices for the INI file, with the first line selected.
 * Valider is the default button. chooseInstance runs the dialog modally and, on Valider, returns
 * the combo's current index, which is the line's position in that list; Annuler or closing gives
 * nothing.
 */
#include "shell/ui/SelectionInstance.h"

#include "shell/core/ModuleDonnees.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

TFicheSelectionInstance::TFicheSelectionInstance(QWidget* owner, const QString& Ini)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Sélection de la base de données à utiliser"));
    ListeInstance = new QComboBox(this);
    ListeInstance->setEditable(false);
    ListeInstance->addItems(instanceChoices(Ini));
    // When the list is empty, the combo's index stays at -1, and Valider then returns -1.
    ListeInstance->setCurrentIndex(0);
    ListeInstance->setMinimumWidth(360);
    BoutonValider = new QPushButton(QStringLiteral("Valider"), this);
    // As the default button, Valider is pressed by Enter.
    BoutonValider->setDefault(true);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    connect(BoutonValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonValider);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListeInstance);
    layout->addLayout(buttons);
    BoutonValider->setFocus();
}

std::optional<int> chooseInstance(QWidget* owner, const QString& iniPath)
{
    TFicheSelectionInstance dialog(owner, iniPath);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The index counts lines in the order instanceChoices returned them.
    return dialog.ListeInstance->currentIndex();
}

} // namespace quendal
