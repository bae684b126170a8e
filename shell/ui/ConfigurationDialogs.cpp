/*
 * Builds the workstation's organisation dialogs. A shared base shows an organisation's address
 * read-only, with buttons that call the picker and editor callbacks registered in
 * organisationWindows(). Two subclasses save either the workstation's own organisation with its
 * signature, or its default laboratory. ReadInterveant fills the fields and keeps the code in
 * m_tag, and the callbacks run with the access flags raised by AdminRaised. Valider checks name,
 * postal code and town before saving, and a database error keeps the dialog open.
 */
#include "shell/ui/ConfigurationDialogs.h"

#include "platform/db/Error.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Configuration.h"
#include "shell/core/Globals.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

// A function-local static, so the registered callbacks last for the whole process and are built on
// first use.
OrganisationWindows& organisationWindows()
{
    static OrganisationWindows windows;
    return windows;
}

namespace {

// An address field that can be read but not typed into or tabbed into, painted in the button
// colour; a maxLength of 0 leaves the field's default limit.
TEnhancedEdit* readOnlyField(QWidget* parent, int maxLength = 0)
{
    auto* e = new TEnhancedEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->SetColor(parent->palette().color(QPalette::Button));
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Raises the access flags while an organisation window is open, so that it
// allows changes, and puts them back afterwards.
class AdminRaised {
public:
    // Both flags are saved before being raised, so the destructor puts back their prior values
    // even when a callback throws.
    AdminRaised() : m_admin(globals()._Admin), m_admin2(globals()._Admin2)
    {
        globals()._Admin = globals()._Admin2 = true;
    }
    ~AdminRaised()
    {
        globals()._Admin = m_admin;
        globals()._Admin2 = m_admin2;
    }

private:
    bool m_admin;
    bool m_admin2;
};

const QString kSaveError = QStringLiteral("Erreur d'enregistrement");

} // namespace

TFicheOrganisationBase::TFicheOrganisationBase(QWidget* owner, bool laboratory) : QDialog(owner)
{
    new TkEnterAsTab(this);
    Nom = readOnlyField(this);
    BP = readOnlyField(this);
    Immeuble = readOnlyField(this);
    Rue = readOnlyField(this);
    LieuDit = readOnlyField(this);
    CodePostal = readOnlyField(this, 5);
    Ville = readOnlyField(this);
    BoutonOrg = new QPushButton(QStringLiteral("..."), this);
    BoutonOrg->setToolTip(laboratory ? QStringLiteral("Mise à jour du laboratoire")
                                     : QStringLiteral("Mise à jour de l'organisme"));
    BoutonInfoOrg = new QPushButton(QStringLiteral("i"), this);
    BoutonInfoOrg->setToolTip(laboratory ? QStringLiteral("Informations sur le laboratoire")
                                         : QStringLiteral("Informations sur l'organisme"));
    // The organisation picker and card belong to the plant card's windows.
    BoutonOrg->setEnabled(bool(organisationWindows().chooseOrganisation));
    // Each button is enabled only if its callback is set when the dialog is built; a callback
    // registered later leaves it disabled.
    BoutonInfoOrg->setEnabled(bool(organisationWindows().editOrganisation));

    // The name has the room of a usual one (forty characters), the two small
    // buttons beside it no more than theirs.
    Nom->setMinimumWidth(40 * Nom->fontMetrics().averageCharWidth());
    // Each button gets its text width plus 14 pixels, with a floor of 28, so a narrow label such
    // as "i" gets 28 whenever its advance plus 14 stays below that.
    for (QPushButton* b : {BoutonOrg, BoutonInfoOrg})
        b->setFixedWidth(std::max(28, b->fontMetrics().horizontalAdvance(b->text()) + 14));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(Nom, 1);
    nameRow->addWidget(BoutonOrg);
    nameRow->addWidget(BoutonInfoOrg);
    auto* form = new QFormLayout;
    form->addRow(laboratory ? QStringLiteral("Nom du laboratoire") : QStringLiteral("Nom de l'organisme"), nameRow);
    form->addRow(QStringLiteral("Boîte au lettres / Boîte postale"), BP);
    form->addRow(QStringLiteral("Nom de l'ensemble immobilier"), Immeuble);
    form->addRow(QStringLiteral("Rue"), Rue);
    form->addRow(QStringLiteral("Lieu dit"), LieuDit);
    form->addRow(QStringLiteral("Code postal"), CodePostal);
    form->addRow(QStringLiteral("Ville"), Ville);

    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    // Kept as a member so subclasses can insert widgets between the form and the buttons, as
    // TFicheConfiguration does at index 1.
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(form);
    m_layout->addLayout(buttons);

    connect(BoutonOrg, &QPushButton::clicked, this, &TFicheOrganisationBase::BoutonOrgClick);
    connect(BoutonInfoOrg, &QPushButton::clicked, this, &TFicheOrganisationBase::BoutonInfoOrgClick);
    connect(BoutonOk, &QPushButton::clicked, this, [this] { BoutonOkClick(); });
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Returning true swallows the key press, so a "|" typed into a watched widget (here the signature
// box) is dropped; every other event passes on.
bool TFicheOrganisationBase::eventFilter(QObject* watched, QEvent* event)
{
    // The character "|" never enters the dialog's fields.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("|"))
        return true;
    return QDialog::eventFilter(watched, event);
}

// The code is kept even when no organisation is found for it, and the fields then stay as they
// were.
void TFicheOrganisationBase::ReadInterveant(int code)
{
    m_tag = code;
    const auto org = readOrganisation(code);
    if (!org)
        return;
    Nom->setText(org->nom);
    BP->setText(org->boitePostale);
    Immeuble->setText(org->immeuble);
    Rue->setText(org->rue);
    LieuDit->setText(org->lieuDit);
    CodePostal->setText(org->codePostal);
    Ville->setText(org->ville);
    // A text longer than its field reads from its start, whole in the hint.
    for (TEnhancedEdit* e : {Nom, BP, Immeuble, Rue, LieuDit, CodePostal, Ville}) {
        e->setCursorPosition(0);
        e->setToolTip(e->text());
    }
}

void TFicheOrganisationBase::BoutonOrgClick()
{
    // The chooser runs in its own scope, so the access flags are back before the fields reload;
    // when nothing is chosen, nothing changes.
    std::optional<int> chosen;
    {
        AdminRaised raised;
        if (organisationWindows().chooseOrganisation)
            chosen = organisationWindows().chooseOrganisation(this, m_tag);
    }
    if (chosen)
        ReadInterveant(*chosen);
}

void TFicheOrganisationBase::BoutonInfoOrgClick()
{
    // -1 means no organisation has been chosen, and the error sends focus to the chooser button.
    if (m_tag == -1)
        return ShowErrorAndFocus(QStringLiteral("Veuillez sélectionner un organisme !"), BoutonOrg);
    if (!organisationWindows().editOrganisation)
        return;
    AdminRaised raised;
    // Reloads only when the editor returns true, so the fields show its changes.
    if (organisationWindows().editOrganisation(this, m_tag))
        ReadInterveant(m_tag);
}

bool TFicheOrganisationBase::checkOrganisation()
{
    // Checks name, postal code and town in that order, stopping at the first one IsNullT reports.
    // Focus goes to the info button because the fields themselves take no focus.
    if (Nom->IsNullT()) {
        ShowErrorAndFocus(QStringLiteral("Veuillez saisir un nom pour pouvoir valider"), BoutonInfoOrg);
        return false;
    }
    if (CodePostal->IsNullT()) {
        ShowErrorAndFocus(QStringLiteral("Veuillez saisir un code postal pour pouvoir valider"), BoutonInfoOrg);
        return false;
    }
    if (Ville->IsNullT()) {
        ShowErrorAndFocus(QStringLiteral("Veuillez saisir une ville pour pouvoir valider"), BoutonInfoOrg);
        return false;
    }
    return true;
}

TFicheConfiguration::TFicheConfiguration(QWidget* owner) : TFicheOrganisationBase(owner, false)
{
    setWindowTitle(QStringLiteral("Configuration du poste de travail"));
    GroupeSignature = new QGroupBox(QStringLiteral(" Signature "), this);
    // Empty until the user writes it: a word put there in advance would be
    // saved as the signature by a user who does not notice it.
    Signature = new QPlainTextEdit(GroupeSignature);
    Signature->setPlaceholderText(QStringLiteral("Signature"));
    Signature->installEventFilter(this);
    Signature->setStyleSheet(QStringLiteral("QPlainTextEdit:focus { background-color: aqua; }"));
    auto* inner = new QVBoxLayout(GroupeSignature);
    inner->addWidget(Signature);
    // Index 1 places the signature group between the address form and the buttons.
    m_layout->insertWidget(1, GroupeSignature);

    // With no own organisation saved, the dialog opens with empty fields and no signature.
    if (const auto own = readOwnOrganisation()) {
        Signature->setPlainText(own->signature);
        ReadInterveant(own->code);
    }
}

void TFicheConfiguration::BoutonOkClick()
{
    if (!checkOrganisation())
        return;
    // A signature of only spaces or line breaks is refused; the untrimmed text is what gets saved.
    if (Signature->toPlainText().trimmed().isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Veuillez saisir une signature pour pouvoir valider"), Signature);
    try {
        saveOwnOrganisation(Tag(), Signature->toPlainText());
    } catch (const db::DbError&) {
        // On a database error the dialog stays open with the user's input.
        return ShowErrorAndFocus(kSaveError);
    }
    accept();
}

TFicheLaboratoire::TFicheLaboratoire(QWidget* owner) : TFicheOrganisationBase(owner, true)
{
    setWindowTitle(QStringLiteral("Laboratoire du poste de travail"));
    // Without a saved default laboratory, the fields start empty.
    if (const auto code = readDefaultLaboratory())
        ReadInterveant(*code);
}

void TFicheLaboratoire::BoutonOkClick()
{
    if (!checkOrganisation())
        return;
    try {
        // The workstation's laboratory is saved first, and the question about every plant is asked
        // only once that save succeeds.
        saveDefaultLaboratory(Tag());
    } catch (const db::DbError&) {
        return ShowErrorAndFocus(kSaveError);
    }
    if (ui::prompts().confirm(
            QStringLiteral("Définir ce laboratoire comme laboratoire par défaut pour toutes les stations d'épuration ?"))) {
        try {
            applyLaboratoryToEveryPlant(Tag());
        } catch (const db::DbError& e) {
            // The laboratory of the workstation is saved; the plants keep theirs.
            ui::prompts().message(ui::MessageKind::Error,
                                  QStringLiteral("Le laboratoire n'a pas pu être défini pour les stations d'épuration, "
                                                 "qui gardent le leur : ")
                                      + e.message());
        }
    }
    // Accepted whether or not the plants were updated, since the workstation's choice is already
    // saved.
    accept();
}

} // namespace quendal
