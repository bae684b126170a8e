/*
 * Builds the organisation card and the organisation picker over L_INTERVENANT. The card puts most
 * of its text edits in m_edits under their column names; loading a record and building one for
 * saving both walk that list, and the comment, the two dates and the accreditation are handled
 * apart. OK checks the record with plant::checkOrganisation, then saves it with
 * plant::saveOrganisation and keeps the returned code. The picker opens the card through
 * InsertEdit and then stands on the saved code. Deleting goes through plant::deleteOrganisation.
 * For a laboratory, validating the picker first checks the row's accreditation.
 */
#include "plant/ui/Intervenant.h"

#include "plant/core/Organisations.h"
#include "plant/ui/FormHelpers.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

namespace {

// Builds a group box with one labelled form row for each pair, in the order given; an empty
// caption gives a box without a title.
QGroupBox* group(QWidget* parent, const QString& caption, const QList<std::pair<QString, QWidget*>>& rows)
{
    auto* g = new QGroupBox(caption, parent);
    auto* form = new QFormLayout(g);
    for (const auto& [label, w] : rows)
        form->addRow(label, w);
    return g;
}

} // namespace

TFicheIntervenant::TFicheIntervenant(QWidget* owner, const QString& aValue, bool Labo)
    : QDialog(owner)
    , _Labo(Labo)
    , _Value(aValue)
{
    setWindowTitle(QStringLiteral("Intervenant"));
    new TkEnterAsTab(this);
    // Each edit made here is registered under its column, so the record load and BoutonOkClick
    // pick it up with no further code; a width of 0 or less leaves the length unlimited.
    const auto edit = [this](const char* column, int width) {
        auto* e = new TEnhancedEdit(this);
        if (width > 0)
            e->setMaxLength(width);
        m_edits.append({QString::fromLatin1(column), e});
        return e;
    };
    Sandre = edit("CODE_SAND", 17);
    Siret = edit("CODE_SIRET", 14);
    Nom = edit("NOM", 115);
    Mnemonique = edit("MNEMONIQUE", 35);
    Contact = edit("CONTACT", 50);
    Domaine = edit("DOMAINE", 250);
    BP = edit("BOITE_L_P", 35);
    Immeuble = edit("IMMEUBLE", 35);
    Rue = edit("RUE", 35);
    LieuDit = edit("LIEU_DIT", 35);
    CodePostal = edit("CODE_POSTAL", 9);
    Ville = edit("VILLE", 35);
    Departement = edit("DEP_OU_PAYS", 50);
    Fonction = edit("FONCTION_CONTACT", 35);
    Telephone = edit("TEL", 20);
    Fax = edit("FAX", 20);
    Email = edit("EMAIL", 50);
    DateCreation = new TEnhancedEdit(this);
    DateMaj = new TEnhancedEdit(this);
    // The two date edits hold 10 characters, sit outside m_edits and are passed to CorrectDateExit
    // each time focus leaves them.
    for (TEnhancedEdit* d : {DateCreation, DateMaj}) {
        d->setMaxLength(10);
        d->SetEditAlignment(Qt::AlignCenter);
        connect(d, &TEnhancedEdit::exited, d, [d] { CorrectDateExit(d); });
    }
    Commentaire = new QPlainTextEdit(this);
    Commentaire->setFixedHeight(60);
    Accreditation = new QGroupBox(QStringLiteral(" Laboratoire accrédité "), this);
    AccreditationItems = new QButtonGroup(this);
    auto* items = new QHBoxLayout(Accreditation);
    // The caption's index becomes the button id, so ids 0, 1 and 2 match the range that
    // setAccreditationItem accepts and that accreditationItem returns.
    const QStringList captions{QStringLiteral("Inconnu"), QStringLiteral("Oui"), QStringLiteral("Non")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], Accreditation);
        AccreditationItems->addButton(b, i);
        items->addWidget(b);
    }
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // With autoDefault off, neither button becomes the default when it gets focus, so Enter
    // pressed in a field never clicks one.
    BoutonOk->setAutoDefault(false);
    BoutonAnnuler->setAutoDefault(false);

    // Row 0 holds codes and dates side by side; rows 1, 3 and 4 span both columns; row 2 pairs the
    // address with the contact details.
    auto* grid = new QGridLayout;
    grid->addWidget(group(this, QStringLiteral(" Codes "),
                          {{QStringLiteral("SANDRE"), Sandre}, {QStringLiteral("SIRET"), Siret}}),
                    0, 0);
    grid->addWidget(group(this, QStringLiteral(" Dates "),
                          {{QStringLiteral("Création"), DateCreation}, {QStringLiteral("Mise à jour"), DateMaj}}),
                    0, 1);
    grid->addWidget(group(this, QString(),
                          {{QStringLiteral("Nom"), Nom},
                           {QStringLiteral("Mnémonique"), Mnemonique},
                           {QStringLiteral("Contact"), Contact},
                           {QStringLiteral("Domaine"), Domaine}}),
                    1, 0, 1, 2);
    grid->addWidget(group(this, QStringLiteral(" Adresse "),
                          {{QStringLiteral("B.P."), BP},
                           {QStringLiteral("Immeuble"), Immeuble},
                           {QStringLiteral("Rue"), Rue},
                           {QStringLiteral("Lieu dit"), LieuDit},
                           {QStringLiteral("Code postal"), CodePostal},
                           {QStringLiteral("Ville"), Ville},
                           {QStringLiteral("Département ou pays"), Departement}}),
                    2, 0);
    grid->addWidget(group(this, QString(),
                          {{QStringLiteral("Fonction"), Fonction},
                           {QStringLiteral("Téléphone"), Telephone},
                           {QStringLiteral("Fax"), Fax},
                           {QStringLiteral("Email"), Email}}),
                    2, 1, Qt::AlignTop);
    auto* comments = new QGroupBox(QStringLiteral(" Commentaires "), this);
    auto* commentsLayout = new QVBoxLayout(comments);
    commentsLayout->addWidget(Commentaire);
    grid->addWidget(comments, 3, 0, 1, 2);
    grid->addWidget(Accreditation, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(720, height());

    // The fields in the order they are shown.
    const QList<QWidget*> order{Sandre,     Siret, DateCreation, DateMaj,     Nom,       Mnemonique, Contact,
                                Domaine,    BP,    Immeuble,     Rue,         LieuDit,   CodePostal, Ville,
                                Departement, Fonction, Telephone, Fax,        Email,     Commentaire};
    // Chaining neighbouring pairs gives 19 setTabOrder calls for the 20 widgets; the radio buttons
    // stay out of the chain.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheIntervenant::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    // An empty code means a new organisation and leaves every field blank; a missing record does
    // the same. The stored timestamps are kept so the save can be given them back.
    guarded(this, [this] {
        if (_Value.isEmpty())
            return;
        const auto record = plant::readOrganisationRecord(dataConnection(), _Value.toInt());
        if (record) {
            for (const auto& [column, e] : m_edits)
                e->setText(record->texts.value(column));
            Commentaire->setPlainText(record->texts.value(QStringLiteral("COMMENTAIRE")));
            DateCreation->setText(record->dateCreation);
            DateMaj->setText(record->dateMaj);
            m_storedCreation = record->storedCreation;
            m_storedMaj = record->storedMaj;
            setAccreditationItem(record->accreditation);
        }
    });
    // The reserved organisation 0 is only shown.
    BoutonOk->setVisible(_Value != QLatin1String("0"));
    // Outside administrator mode everything is read-only and the accreditation group is disabled;
    // the comment is editable only for an administrator.
    const bool admin = GetAdmin();
    if (!admin) {
        for (const auto& entry : m_edits)
            makeReadOnly(entry.second);
        makeReadOnly(DateCreation);
        makeReadOnly(DateMaj);
        Accreditation->setEnabled(false);
    }
    setMemoEditable(Commentaire, admin);
    new BarDiscarder(this);
}

TEnhancedEdit* TFicheIntervenant::editOf(const QString& column) const
{
    for (const auto& [name, e] : m_edits)
        if (name == column)
            return e;
    return nullptr;
}

int TFicheIntervenant::accreditationItem() const
{
    return AccreditationItems->checkedId();
}

// Ids 0 to 2 check their button; any other value, such as -1, clears all three.
void TFicheIntervenant::setAccreditationItem(int item)
{
    if (item >= 0 && item <= 2) {
        AccreditationItems->button(item)->setChecked(true);
        return;
    }
    // No item: the group lets go of its checked button for a moment.
    AccreditationItems->setExclusive(false);
    for (QAbstractButton* b : AccreditationItems->buttons())
        b->setChecked(false);
    AccreditationItems->setExclusive(true);
}

void TFicheIntervenant::BoutonOkClick()
{
    // Without administrator rights OK only closes the dialog; nothing is checked or written.
    if (!GetAdmin()) {
        accept();
        return;
    }
    plant::OrganisationRecord r;
    for (const auto& [column, e] : m_edits)
        r.texts.insert(column, e->text());
    r.texts.insert(QStringLiteral("COMMENTAIRE"), Commentaire->toPlainText());
    r.dateCreation = DateCreation->text();
    r.dateMaj = DateMaj->text();
    r.storedCreation = m_storedCreation;
    r.storedMaj = m_storedMaj;
    r.accreditation = accreditationItem();
    // ACCREANA has no edit in m_edits, so a refusal on it puts the focus on the accreditation
    // group; for any other column editOf finds the edit, or returns nullptr when none is
    // registered.
    if (const auto refusal = plant::checkOrganisation(r, _Labo)) {
        QWidget* focus = refusal->field == QLatin1String("ACCREANA")
                             ? static_cast<QWidget*>(Accreditation)
                             : static_cast<QWidget*>(editOf(refusal->field));
        return ShowErrorAndFocus(refusal->message, focus);
    }
    QString failure;
    // An empty _Value saves a new organisation, otherwise the row with that code is updated; the
    // code returned is what GetCodeIntervenant then reports.
    try {
        _CodeIntervenant = plant::saveOrganisation(dataConnection(), r,
                                                   _Value.isEmpty() ? std::nullopt : std::optional<int>(_Value.toInt()));
    } catch (const db::RowGoneError& e) {
        return ShowErrorAndFocus(e.message());
    } catch (const db::DbError& e) {
        failure = e.message();
    } catch (const std::runtime_error& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(failure));
    accept();
}

// --- the picker ------------------------------------------------------------

const QString TFicheListeIntervenant::ListQuery =
    QStringLiteral("SELECT CODE_SIRET,CODE_INTERVENANT,NOM,VILLE,ACCREANA FROM L_INTERVENANT");

TFicheListeIntervenant::TFicheListeIntervenant(QWidget* owner, const QString& aIntervenant, bool Labo)
    : TFormDefaultListDBUni(owner, dataConnection())
    , _Labo(Labo)
{
    setWindowTitle(QStringLiteral("Liste des intervenants"));
    resize(720, 520);
    // Print, preview and search are both hidden and disabled, so they cannot fire from a shortcut
    // either.
    for (QAction* a : {MenuImprimer, MenuApercuEcran, MenuRechercher}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    // Deleting an organisation needs administrator mode.
    MenuSupprimer->setVisible(GetAdmin());
    // Every handler this list has on MenuSupprimer's trigger is dropped first, so only the guarded
    // organisation delete below runs.
    disconnect(MenuSupprimer, &QAction::triggered, this, nullptr);
    connect(MenuSupprimer, &QAction::triggered, this,
            guardedSlot(this, &TFicheListeIntervenant::MenuSupprimerIntervenantClick));

    const PickerButtons buttons = addPickerButtons(this, false);
    BoutonTrier = buttons.trier;
    BoutonFiltrer = buttons.filtrer;
    BoutonAnnulation = buttons.annulation;
    BoutonAnnuler = buttons.annuler;
    BoutonValider = buttons.valider;

    DBTools->SetLocalTableName(QStringLiteral("L_INTERVENANT"));
    DBTools->SetLocalIndex(QStringLiteral("CODE_INTERVENANT"));
    DBTools->SetDefaultQuery(ListQuery);
    DBTools->SetRechercherDefaut(QStringLiteral("NOM"));
    DBTools->Orientation = xlLandscape;

    connect(LaRequete, &db::Dataset::opened, this, &TFicheListeIntervenant::LaRequeteAfterOpen);
    connect(BoutonValider, &QPushButton::clicked, this, guardedSlot(this, &TFicheListeIntervenant::BoutonValiderClick));

    LaRequete->setSql(ListQuery);
    // When the given code is not in the list, or the list is empty, the list goes to the first row
    // instead.
    guarded(this, [&] {
        OpenList();
        if (LaRequete->isOpen() && !aIntervenant.isEmpty()
            && !LaRequete->locate({QStringLiteral("CODE_INTERVENANT")}, {aIntervenant}))
            LaRequete->first();
    });
}

void TFicheListeIntervenant::LaRequeteAfterOpen()
{
    LaRequete->setDisplayLabel(QStringLiteral("CODE_SIRET"), QStringLiteral("Code SIRET"));
    LaRequete->setDisplayLabel(QStringLiteral("NOM"), QStringLiteral("Nom"));
    LaRequete->setDisplayLabel(QStringLiteral("VILLE"), QStringLiteral("Ville"));
    // The code and ACCREANA columns are hidden from the grid but stay in the query, where
    // currentCode and BoutonValiderClick read them.
    LaRequete->setVisible(QStringLiteral("CODE_INTERVENANT"), false);
    LaRequete->setVisible(QStringLiteral("ACCREANA"), false);
    LaGrille->SetColumnAlignment(QStringLiteral("CODE_SIRET"), Qt::AlignCenter);
    // Sorting, filtering and validating are enabled only when the query returned at least one row.
    const bool rows = LaRequete->rowCount() > 0;
    BoutonTrier->setEnabled(rows);
    BoutonFiltrer->setEnabled(rows);
    BoutonValider->setEnabled(rows);
    UpdateCaption();
}

int TFicheListeIntervenant::currentCode() const
{
    // -1 marks "no row"; 0 is a real code, the reserved organisation.
    if (!LaRequete->isOpen() || LaRequete->currentRow() < 0)
        return -1;
    return (*LaRequete)[QStringLiteral("CODE_INTERVENANT")].toInt();
}

QString TFicheListeIntervenant::currentName() const
{
    if (!LaRequete->isOpen() || LaRequete->currentRow() < 0)
        return QString();
    return (*LaRequete)[QStringLiteral("NOM")].toString();
}

void TFicheListeIntervenant::InsertEdit(const QString& Values, TDataSetState State)
{
    TFicheIntervenant card(this, Values, _Labo);
    // The card's code stays 0 unless OK saved something, so an unsaved card moves nothing; a saved
    // code missing from the refreshed list falls back to the first row.
    if (!DBTools->InsertEditList(&card, State))
        return;
    // The list stands on the organisation just saved.
    const int code = card.GetCodeIntervenant();
    if (code > 0 && !LaRequete->locate({QStringLiteral("CODE_INTERVENANT")}, {code}))
        LaRequete->first();
}

void TFicheListeIntervenant::MenuSupprimerIntervenantClick()
{
    // The menu state and the admin flag are checked again here, because the slot also runs when
    // the trigger comes from elsewhere.
    if (!MenuSupprimer->isVisible() || !MenuSupprimer->isEnabled() || !GetAdmin())
        return;
    const int code = currentCode();
    if (code < 0)
        return;
    // Code 0 is refused with a beep and never reaches the database.
    if (code == 0) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Information, QStringLiteral("Cet enregistrement ne peut pas être supprimé !"));
        return;
    }
    if (!ui::prompts().confirm(QStringLiteral("Voulez vous supprimer cet enregistrement ?"), QStringLiteral("Confirmation")))
        return;
    const int row = LaRequete->currentRow();
    std::optional<QString> refusal;
    try {
        // A returned message means the delete was refused and is shown as a warning; only a thrown
        // database error gives the generic error.
        refusal = plant::deleteOrganisation(dataConnection(), code);
    } catch (const db::DbError&) {
        ui::prompts().message(ui::MessageKind::Error, QStringLiteral("Erreur lors de la suppression !"));
        return;
    }
    if (refusal) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning, *refusal);
        return;
    }
    RefreshUniDataSet(*LaRequete);
    // The list goes back to the deleted row's position, clamped to the end: deleting index 5 of 6
    // rows leaves 5 rows, so it moves to index 4.
    if (LaRequete->isOpen() && LaRequete->rowCount() > 0)
        LaRequete->moveTo(std::min(row, LaRequete->rowCount() - 1));
    UpdateCaption();
}

void TFicheListeIntervenant::BoutonValiderClick()
{
    // Only a laboratory pick on an existing row is checked; a refused accreditation beeps, warns
    // and keeps the picker open, and every other case accepts.
    if (_Labo && LaRequete->isOpen() && LaRequete->currentRow() >= 0
        && !plant::laboratoryMayBeChosen((*LaRequete)[QStringLiteral("ACCREANA")].value())) {
        ui::prompts().beep();
        ui::prompts().message(
            ui::MessageKind::Warning,
            QStringLiteral("L'accréditation du laboratoire doit être différente de Inconnue pour pouvoir valider !"));
        return;
    }
    accept();
}

} // namespace quendal
