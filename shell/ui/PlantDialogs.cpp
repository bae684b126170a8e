/*
 * Provides two small input dialogs and a helper for plant codes. TFicheCreationStep takes a code
 * and a name and requires both to be non-blank. It then calls createPlant and stays open, showing
 * the error, when a problem comes back. TFicheChangeCode accepts a new code only when it differs
 * from the old one, passes plantCodeProblem and is not already in T_STEP. ChangeCodeStation chains
 * a confirmation, that dialog and changePlantCode, reports any failure and returns the code the
 * plant ends up with. Both dialogs swallow the pipe character typed into their fields.
 */
#include "shell/ui/PlantDialogs.h"

#include "platform/db/Error.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/core/PlantMaintenance.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace quendal {

namespace {

bool isPipe(QEvent* event)
{
    // Only a key press whose text is exactly "|" matches; every other event passes through
    // untouched.
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("|");
}

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    auto* row = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge, in the order they are given.
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace

TFicheCreationStep::TFicheCreationStep(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Ajout d'une nouvelle station d'épuration"));
    new TkEnterAsTab(this);
    CodeSandre = new TEnhancedEdit(this);
    // Twelve characters, the same limit as the code field of TFicheChangeCode.
    CodeSandre->setMaxLength(12);
    NomStep = new TEnhancedEdit(this);
    NomStep->setMaxLength(60);
    NomStep->SetEditUseColorEnter(false);
    // The dialog filters both fields so that eventFilter sees their key presses before they do.
    CodeSandre->installEventFilter(this);
    NomStep->installEventFilter(this);
    BoutonValider = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    connect(BoutonValider, &QPushButton::clicked, this, &TFicheCreationStep::BoutonValiderClick);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Code STEP"), CodeSandre);
    form->addRow(QStringLiteral("Nom"), NomStep);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(BoutonValider, BoutonAnnuler));
    CodeSandre->setFocus();
}

bool TFicheCreationStep::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key press, so a pipe never reaches the watched field.
    if (isPipe(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFicheCreationStep::BoutonValiderClick()
{
    // Blank or space-only entries are refused before any database work; ShowErrorAndFocus puts the
    // user back in the field at fault.
    if (CodeSandre->text().trimmed().isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Le code Sandre de la station d'épuration est obligatoire !"), CodeSandre);
    if (NomStep->text().trimmed().isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Le nom de la station d'épuration est obligatoire !"), NomStep);
    WaitCursor wait;
    // createPlant returns an optional message; any message keeps the dialog open with the code
    // field focused, and accept is reached only when none is returned.
    if (const auto problem = createPlant(CodeSandre->text(), NomStep->text()))
        return ShowErrorAndFocus(*problem, CodeSandre);
    accept();
}

TFicheChangeCode::TFicheChangeCode(QWidget* owner, const QString& oldCode)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , OldCode(oldCode)
{
    setWindowTitle(QStringLiteral("Modification du code STEP"));
    Code = new TEnhancedEdit(this);
    Code->setMaxLength(12);
    Code->setText(oldCode);
    Code->installEventFilter(this);
    BoutonOk = new QPushButton(QStringLiteral("Changer"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    connect(BoutonOk, &QPushButton::clicked, this, &TFicheChangeCode::BoutonOkClick);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nouveau code STEP"), Code);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(BoutonOk, BoutonAnnuler));
}

bool TFicheChangeCode::eventFilter(QObject* watched, QEvent* event)
{
    if (isPipe(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFicheChangeCode::BoutonOkClick()
{
    // Checks go from the cheapest to the database lookup: empty, unchanged, format problem, code
    // already taken.
    const QString code = Code->text();
    if (code.isEmpty()) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Veuillez saisir un code non vide !"));
        return;
    }
    // Typing back the same code counts as cancelling, so the caller sees Rejected and keeps the
    // old code.
    if (code == OldCode) {
        reject();
        return;
    }
    if (const auto problem = plantCodeProblem(code)) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, *problem);
        return;
    }
    // A non-null S_ID means a plant already holds this code; the dialog stays open for another
    // try.
    if (!FicheModuleDonnees->Connection
             .scalar(QStringLiteral("SELECT S_ID FROM T_STEP WHERE (S_ID = :S_ID)"), {{QStringLiteral("S_ID"), code}})
             .isNull()) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, QStringLiteral("Ce code SANDRE existe déjà pour une autre Station!"));
        return;
    }
    accept();
}

QString ChangeCodeStation(QWidget* owner, const QString& aStep, const QString& current)
{
    // Answering No returns current as the caller gave it, which a caller can tell apart from a
    // cancelled dialog, which returns aStep.
    if (!ui::prompts().confirm(QStringLiteral("Changer le Code SANDRE de cette station d'épuration ?")))
        return current;
    // Lets the confirmation box finish closing and repaint before the next dialog opens.
    QCoreApplication::processEvents();
    TFicheChangeCode dialog(owner, aStep);
    // Cancel, or an unchanged code, ends here with the old code and no message.
    if (dialog.exec() != QDialog::Accepted)
        return aStep;
    const QString newCode = dialog.Code->text();
    QString message;
    try {
        WaitCursor wait;
        QString reason;
        // On success the new code is returned at once; otherwise reason, which may be empty,
        // decides the message below.
        if (changePlantCode(aStep, newCode, &reason))
            return newCode;
        // The core's reason is a whole sentence; without one, say what stays.
        message = reason.isEmpty() ? QStringLiteral("Le code de la station n'a pas pu être changé : la station garde "
                                                    "le code %1.")
                                         .arg(aStep)
                                   : reason;
    } catch (const db::DbError& e) {
        // Database errors and standard exceptions both get the same leading sentence followed by
        // their own text; other exceptions propagate to the caller.
        message = QStringLiteral("Le code de la station n'a pas pu être changé : ") + e.message();
    } catch (const std::exception& e) {
        message = QStringLiteral("Le code de la station n'a pas pu être changé : ") + QString::fromUtf8(e.what());
    }
    ui::prompts().message(ui::MessageKind::Error, message);
    // Each failure path shown above reaches this error box and returns the old code.
    return aStep;
}

} // namespace quendal
