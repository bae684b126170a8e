/*
 * A small dialog that sets the collection-system code of plant `_Step`, starting from its current
 * code. Pressing Valider trims the code, refuses an empty one, and closes with reject when the
 * code is unchanged. A code no other holder has renames the current system. A held code asks the
 * user first, may require the access code, then attaches that system and keeps its label for
 * GetNomSysteme. Every database change goes through `write`, so a failure shows a message and
 * leaves the dialog open for another try.
 */
#include "plant/ui/SystemeCollecte.h"

#include "plant/core/CollectionSystem.h"
#include "platform/db/Error.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/Protection.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

TFicheSystemeCollecte::TFicheSystemeCollecte(QWidget* owner, const QString& aStep, const QString& SY_SANDRE)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , _Step(aStep)
    , OldSY_SANDRE(SY_SANDRE)
{
    setWindowTitle(QStringLiteral("Système de collecte"));
    CodeSysteme = new TEnhancedEdit(this);
    CodeSysteme->SetEditAlignment(Qt::AlignCenter);
    CodeSysteme->setMaxLength(plant::kCollectionSystemCodeLength);
    CodeSysteme->setText(SY_SANDRE);
    CodeSysteme->setMinimumWidth(160);
    LabelCodeSysteme = new QLabel(QStringLiteral("Code SANDRE du système de collecte"), this);
    LabelCodeSysteme->setBuddy(CodeSysteme);
    // Trimming on leaving the field keeps the shown text equal to what BoutonValiderClick compares
    // and stores.
    connect(CodeSysteme, &TEnhancedEdit::exited, CodeSysteme,
            [this] { CodeSysteme->setText(CodeSysteme->text().trimmed()); });
    BoutonValider = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonValider->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BoutonValider);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelCodeSysteme);
    layout->addWidget(CodeSysteme);
    layout->addLayout(buttons);
    connect(BoutonValider, &QPushButton::clicked, this, guardedSlot(this, &TFicheSystemeCollecte::BoutonValiderClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Only db::DbError is caught and reported here, with focus sent back to the code field; any other
// exception goes on to the caller.
bool TFicheSystemeCollecte::write(const std::function<void()>& change)
{
    try {
        change();
        return true;
    } catch (const db::DbError& e) {
        ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()), CodeSysteme);
        return false;
    }
}

void TFicheSystemeCollecte::BoutonValiderClick()
{
    const QString code = CodeSysteme->text().trimmed();
    CodeSysteme->setText(code);
    if (code.isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Veuillez saisir un code non vide"), CodeSysteme);
    // An unchanged code writes nothing and closes with reject, so the caller sees no change.
    if (code == OldSY_SANDRE) {
        reject();
        return;
    }
    db::Connection& c = dataConnection();
    // An empty result means no holder was found, so the new code is free and a plain rename is
    // enough.
    const auto holder = plant::collectionSystemHolder(c, _Step, code);
    if (!holder) {
        // The dialog is accepted only when the rename succeeded; on failure it stays open with the
        // error shown.
        if (write([&] { plant::renameCollectionSystem(c, _Step, OldSY_SANDRE, code); }))
            accept();
        return;
    }
    const QString question =
        QStringLiteral("Le système de collecte %1 existe déjà sur la station de %2 - %3 avec le nom %4.")
            .arg(code, holder->plant, holder->name, holder->label)
        + QLatin1Char('\n') + QStringLiteral("Rattacher ce système de collecte à cette station ?");
    // Declining the question leaves the dialog open with nothing written.
    if (!ui::prompts().confirm(question, QStringLiteral("Confirmation")))
        return;
    // The previous system goes with its measurements: the access code first.
    if (!OldSY_SANDRE.isEmpty() && !plant::collectionSystemHeldElsewhere(c, _Step, OldSY_SANDRE)
        && plant::collectionSystemHasMeasurements(c, OldSY_SANDRE)) {
        TFicheProtectionLocal prompt(this);
        if (prompt.exec() != QDialog::Accepted)
            return;
    }
    if (write([&] { plant::attachCollectionSystem(c, _Step, OldSY_SANDRE, code, *holder); })) {
        // The label is kept only after a successful attach, so GetNomSysteme stays empty after a
        // rename.
        L_SY_LIBELLE = holder->label;
        accept();
    }
}

} // namespace quendal
