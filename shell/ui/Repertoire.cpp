/*
 * Shows the five working folders returned by currentWorkingFolders in read-only edits. A folder
 * changes only when its browse button asks fileChooser() for a folder; a pick replaces the edit's
 * text with chosenFolderPath of the selection. Valider gathers the five texts into one
 * WorkingFolders and passes it to saveWorkingFolders. A returned message is a refusal, which
 * beeps, warns and keeps the dialog open; no message accepts. Quitter rejects without writing
 * anything.
 */
#include "shell/ui/Repertoire.h"

#include "platform/ui/Prompts.h"
#include "shell/core/FileChooser.h"
#include "shell/core/Folders.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

// The folder-dialog captions, one per row, in the same order as the rows table in the constructor.
const QString kExportCaption = QStringLiteral("Sélection du répertoire pour les exportations.");
const QString kModeleCaption = QStringLiteral("Sélection du répertoire pour les modèles.");
const QString kXsdCaption = QStringLiteral("Sélection du répertoire pour les XSD.");
const QString kEdilaboCaption = QStringLiteral("Sélection du répertoire pour EDILABO.");
const QString kEtatCaption = QStringLiteral("Sélection du répertoire pour les états.");

// A folder shown, not typed: read-only, out of the tab order, blue on the
// button face.
TEnhancedEdit* folderEdit(QWidget* parent)
{
    auto* e = new TEnhancedEdit(parent);
    e->SetEditType(EtString);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->SetEditUseColorEnter(false);
    e->SetColor(parent->palette().color(QPalette::Button));
    QPalette p = e->palette();
    p.setColor(QPalette::Text, Qt::blue);
    e->setPalette(p);
    e->setMinimumWidth(420);
    return e;
}

QPushButton* browseButton(QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setToolTip(QStringLiteral("Sélection du répertoire"));
    b->setFixedWidth(30);
    // Push buttons in a QDialog are auto-default, so Enter would click the focused one; turning
    // that off keeps Enter from opening a folder dialog.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFicheRepertoire::TFicheRepertoire(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Mise à jour des répertoires par défaut"));

    Exportation = folderEdit(this);
    Modele = folderEdit(this);
    XSD = folderEdit(this);
    Edilabo = folderEdit(this);
    Etat = folderEdit(this);
    BoutonExportation = browseButton(this);
    BoutonModele = browseButton(this);
    BoutonXSD = browseButton(this);
    BoutonEdilabo = browseButton(this);
    BoutonEtat = browseButton(this);
    BoutonValider = new QPushButton(QStringLiteral("Valider"), this);
    BoutonQuitter = new QPushButton(QStringLiteral("Quitter"), this);
    // Neither Valider nor Quitter is a default button, so Enter closes nothing; Escape still
    // rejects.
    BoutonValider->setAutoDefault(false);
    BoutonQuitter->setAutoDefault(false);

    auto* grid = new QGridLayout;
    // Each row takes two grid lines: a label spanning both columns, then the edit and its browse
    // button under it.
    const struct {
        const char* label;
        TEnhancedEdit* edit;
        QPushButton* button;
    } rows[] = {
        {"Répertoire pour les exportations :", Exportation, BoutonExportation},
        {"Répertoire pour les modèles :", Modele, BoutonModele},
        {"Répertoire pour les XSD :", XSD, BoutonXSD},
        {"Répertoire pour EDILABO :", Edilabo, BoutonEdilabo},
        {"Répertoire pour les états :", Etat, BoutonEtat},
    };
    int line = 0;
    for (const auto& r : rows) {
        // The labels are narrow literals with accented letters, so they are decoded as UTF-8.
        grid->addWidget(new QLabel(QString::fromUtf8(r.label), this), line, 0, 1, 2);
        grid->addWidget(r.edit, line + 1, 0);
        grid->addWidget(r.button, line + 1, 1);
        line += 2;
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonValider);
    buttons->addWidget(BoutonQuitter);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    // The folders in use (the getters create the default ones when missing).
    const WorkingFolders current = currentWorkingFolders();
    // The edits start from the folders in use, so pressing Valider unchanged writes the same five
    // back.
    Exportation->setText(current.exports);
    Modele->setText(current.templates);
    XSD->setText(current.schemas);
    Edilabo->setText(current.laboratory);
    Etat->setText(current.reports);

    // Each browse slot and Valider go through guardedSlot; Quitter is tied straight to reject.
    connect(BoutonExportation, &QPushButton::clicked, this, guardedSlot(this, &TFicheRepertoire::BoutonExportationClick));
    connect(BoutonModele, &QPushButton::clicked, this, guardedSlot(this, &TFicheRepertoire::BoutonModeleClick));
    connect(BoutonXSD, &QPushButton::clicked, this, guardedSlot(this, &TFicheRepertoire::BoutonXSDClick));
    connect(BoutonEdilabo, &QPushButton::clicked, this, guardedSlot(this, &TFicheRepertoire::BoutonEdilaboClick));
    connect(BoutonEtat, &QPushButton::clicked, this, guardedSlot(this, &TFicheRepertoire::BoutonEtatClick));
    connect(BoutonValider, &QPushButton::clicked, this, guardedSlot(this, &TFicheRepertoire::BoutonValiderClick));
    connect(BoutonQuitter, &QPushButton::clicked, this, &QDialog::reject);
}

void TFicheRepertoire::browse(TEnhancedEdit* edit, const QString& caption)
{
    // folderDialog builds the settings from the caption. A cancelled dialog gives no value, and an
    // empty path is ignored too, so in both cases the edit keeps its folder.
    const std::optional<QString> chosen = fileChooser().choose(folderDialog(caption));
    if (chosen && !chosen->isEmpty())
        edit->setText(chosenFolderPath(*chosen));
}

void TFicheRepertoire::BoutonExportationClick()
{
    browse(Exportation, kExportCaption);
}

void TFicheRepertoire::BoutonModeleClick()
{
    browse(Modele, kModeleCaption);
}

void TFicheRepertoire::BoutonXSDClick()
{
    browse(XSD, kXsdCaption);
}

void TFicheRepertoire::BoutonEdilaboClick()
{
    browse(Edilabo, kEdilaboCaption);
}

void TFicheRepertoire::BoutonEtatClick()
{
    browse(Etat, kEtatCaption);
}

void TFicheRepertoire::BoutonValiderClick()
{
    // All five folders are gathered and written together, whether or not they were changed.
    WorkingFolders f;
    f.exports = Exportation->text();
    f.templates = Modele->text();
    f.schemas = XSD->text();
    f.laboratory = Edilabo->text();
    f.reports = Etat->text();
    // saveWorkingFolders returns a message only when it refuses the folders; nothing means they
    // were written.
    if (const std::optional<QString> refusal = saveWorkingFolders(f)) {
        ui::prompts().beep();
        ui::warning(*refusal);
        return;
    }
    // The dialog closes with OK only after the save succeeded.
    accept();
}

} // namespace quendal
