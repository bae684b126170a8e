#include "shell/ui/ConfigurationDialogs.h"

#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Configuration.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

OrganisationWindows& organisationWindows()
{
    static OrganisationWindows windows{chooseOrganisationFromList, {}};
    return windows;
}

namespace {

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
    // The organisation card belongs to the plant card's windows.
    BoutonInfoOrg->setEnabled(bool(organisationWindows().editOrganisation));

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
    m_layout = new QVBoxLayout(this);
    m_layout->addLayout(form);
    m_layout->addLayout(buttons);

    connect(BoutonOrg, &QPushButton::clicked, this, &TFicheOrganisationBase::BoutonOrgClick);
    connect(BoutonInfoOrg, &QPushButton::clicked, this, &TFicheOrganisationBase::BoutonInfoOrgClick);
    connect(BoutonOk, &QPushButton::clicked, this, [this] { BoutonOkClick(); });
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFicheOrganisationBase::eventFilter(QObject* watched, QEvent* event)
{
    // The character "|" never enters the dialog's fields.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->text() == QLatin1String("|"))
        return true;
    return QDialog::eventFilter(watched, event);
}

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
}

void TFicheOrganisationBase::BoutonOrgClick()
{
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
    if (m_tag == -1)
        return ShowErrorAndFocus(QStringLiteral("Veuillez sélectionner un organsime !"), BoutonOrg);
    if (!organisationWindows().editOrganisation)
        return;
    AdminRaised raised;
    if (organisationWindows().editOrganisation(this, m_tag))
        ReadInterveant(m_tag);
}

bool TFicheOrganisationBase::checkOrganisation()
{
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
    Signature = new QPlainTextEdit(QStringLiteral("Signature"), GroupeSignature);
    Signature->installEventFilter(this);
    Signature->setStyleSheet(QStringLiteral("QPlainTextEdit:focus { background-color: aqua; }"));
    auto* inner = new QVBoxLayout(GroupeSignature);
    inner->addWidget(Signature);
    m_layout->insertWidget(1, GroupeSignature);

    if (const auto own = readOwnOrganisation()) {
        Signature->setPlainText(own->signature);
        ReadInterveant(own->code);
    }
}

void TFicheConfiguration::BoutonOkClick()
{
    if (!checkOrganisation())
        return;
    if (Signature->toPlainText().trimmed().isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Veuillez saisir une signature pour pouvoir valider"), Signature);
    try {
        saveOwnOrganisation(Tag(), Signature->toPlainText());
    } catch (const db::DbError&) {
        return ShowErrorAndFocus(kSaveError);
    }
    accept();
}

TFicheLaboratoire::TFicheLaboratoire(QWidget* owner) : TFicheOrganisationBase(owner, true)
{
    setWindowTitle(QStringLiteral("Laboratoire du poste de travail"));
    if (const auto code = readDefaultLaboratory())
        ReadInterveant(*code);
}

void TFicheLaboratoire::BoutonOkClick()
{
    if (!checkOrganisation())
        return;
    try {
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
    accept();
}

namespace {

// A new organisation with its name and address, for an installation whose
// list is still empty. Its code comes from the table's sequence.
std::optional<int> addOrganisation(QWidget* owner)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Nouvel organisme"));
    auto* nom = new TEnhancedEdit(&dialog);
    nom->setMaxLength(115);
    auto* rue = new TEnhancedEdit(&dialog);
    rue->setMaxLength(35);
    auto* codePostal = new TEnhancedEdit(&dialog);
    codePostal->setMaxLength(5);
    auto* ville = new TEnhancedEdit(&dialog);
    ville->setMaxLength(35);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nom de l'organisme"), nom);
    form->addRow(QStringLiteral("Rue"), rue);
    form->addRow(QStringLiteral("Code postal"), codePostal);
    form->addRow(QStringLiteral("Ville"), ville);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    std::optional<int> code;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (nom->text().trimmed().isEmpty())
            return ShowErrorAndFocus(QStringLiteral("Veuillez saisir un nom pour pouvoir valider"), nom);
        try {
            code = int(FicheModuleDonnees->Connection
                           .scalar(QStringLiteral("INSERT INTO L_INTERVENANT (NOM,RUE,CODE_POSTAL,VILLE,DATE_CREAT)"
                                                  " VALUES (:NOM,:RUE,:CODE_POSTAL,:VILLE,LOCALTIMESTAMP(0))"
                                                  " RETURNING CODE_INTERVENANT"),
                                   {{QStringLiteral("NOM"), nom->text().trimmed()},
                                    {QStringLiteral("RUE"), rue->text().trimmed()},
                                    {QStringLiteral("CODE_POSTAL"), codePostal->text().trimmed()},
                                    {QStringLiteral("VILLE"), ville->text().trimmed()}})
                           .toLongLong());
        } catch (const db::DbError& e) {
            return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
        }
        dialog.accept();
    });
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog.exec();
    return code;
}

} // namespace

std::optional<int> chooseOrganisationFromList(QWidget* owner, int currentCode)
{
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("Liste des organismes"));
    db::Query list(FicheModuleDonnees->Connection,
                   QStringLiteral("SELECT CODE_INTERVENANT, NOM, VILLE FROM L_INTERVENANT ORDER BY NOM"));
    list.open();
    list.setDisplayLabel(QStringLiteral("CODE_INTERVENANT"), QStringLiteral("Code"));
    list.setDisplayLabel(QStringLiteral("NOM"), QStringLiteral("Nom"));
    list.setDisplayLabel(QStringLiteral("VILLE"), QStringLiteral("Ville"));
    list.locate({QStringLiteral("CODE_INTERVENANT")}, {currentCode});
    auto* grid = new TEnhancedDBGrid(&dialog);
    grid->setDataset(&list);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* add = buttons->addButton(QStringLiteral("Nouvel organisme"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        if (const auto code = addOrganisation(&dialog)) {
            list.refresh();
            list.locate({QStringLiteral("CODE_INTERVENANT")}, {*code});
        }
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(grid, &QAbstractItemView::doubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addWidget(buttons);
    dialog.resize(560, 420);
    if (dialog.exec() != QDialog::Accepted || list.currentRow() < 0)
        return std::nullopt;
    return list[QStringLiteral("CODE_INTERVENANT")].toInt();
}

} // namespace quendal
