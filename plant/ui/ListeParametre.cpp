/*
 * Two dialogs over table L_PARAM_AS. The first is a picker built on the default list form: it
 * shows only the CODE and NOM columns of whatever query it is given, and it accepts on Valider or
 * on a double click. The second is a read-only card that loads one row by code into six display
 * fields. The picker's query is chosen once in the constructor, bound, opened and positioned on
 * the requested code. After each open, LaRequeteAfterOpen relabels and hides columns and enables
 * the buttons only when rows came back.
 */
#include "plant/ui/ListeParametre.h"

#include "plant/ui/FormHelpers.h"
#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

// The picker's default list keeps only rows of type 'C' flagged LISTE_OBLIG = 'O' whose STATUT is
// not 'Gelé', sorted by FREQUENT, FREQUENTB, then NOM. It returns CODE and LIB_LONG, the two
// columns a caller reads after OK.
const QString TFicheListeParametre::ObligationQuery = QStringLiteral(
    "SELECT LIB_LONG,CODE,NOM,TYPE_ALGO,TYPE_ECRAN_SAISIE,FREQUENT,FREQUENTB,TYPE_PARAM FROM L_PARAM_AS"
    " WHERE (TYPE_PARAM = 'C') AND (LISTE_OBLIG = 'O') AND (STATUT <> 'Gelé') ORDER BY FREQUENT,FREQUENTB,NOM");

TFicheListeParametre::TFicheListeParametre(QWidget* owner, const QString& aParam, bool Oblig, const QString& Filtre,
                                           const db::Params& params)
    : TFormDefaultListDBUni(owner, dataConnection())
{
    // With only the title hint under CustomizeWindowHint, the frame has no close button, so the
    // dialog is left through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Liste des paramètres"));
    resize(640, 520);
    // Only the search, sort and filter items of the menu.
    for (QAction* a : {MenuModifier, MenuAjouter, MenuSupprimer, MenuImprimer, MenuApercuEcran, MenuSeparateur}) {
        // Each action is both hidden and disabled, so it neither shows nor triggers.
        a->setVisible(false);
        a->setEnabled(false);
    }
    // The six buttons must be stored before OpenList runs below, because LaRequeteAfterOpen and
    // LaGrilleDblClickValider use them.
    const PickerButtons buttons = addPickerButtons(this, true);
    BoutonTrier = buttons.trier;
    BoutonFiltrer = buttons.filtrer;
    BoutonRechercher = buttons.rechercher;
    BoutonAnnulation = buttons.annulation;
    BoutonAnnuler = buttons.annuler;
    BoutonValider = buttons.valider;

    DBTools->SetLocalTableName(QStringLiteral("L_PARAM_AS"));
    DBTools->SetLocalIndex(QStringLiteral("CODE"));
    DBTools->SetRechercherDefaut(QStringLiteral("NOM"));
    DBTools->Orientation = xlLandscape;

    // This is connected before the open below, so the very first open already gets its labels,
    // hidden columns and button states.
    connect(LaRequete, &db::Dataset::opened, this, &TFicheListeParametre::LaRequeteAfterOpen);
    connect(BoutonValider, &QPushButton::clicked, this, &QDialog::accept);
    // A double click chooses the row (the card of a row is not offered).
    disconnect(LaGrille, &QAbstractItemView::doubleClicked, this, nullptr);
    // With a null slot, the disconnect above removes every doubleClicked connection to this form,
    // including the base form's own, so this accept is the only reaction left.
    connect(LaGrille, &QAbstractItemView::doubleClicked, this, &TFicheListeParametre::LaGrilleDblClickValider);

    // Filtre wins when it holds any non-blank text; otherwise Oblig selects ObligationQuery, and
    // with neither the query is empty. For example, Filtre = "  " with Oblig = true gives
    // ObligationQuery.
    const QString sql = !Filtre.trimmed().isEmpty() ? Filtre : (Oblig ? ObligationQuery : QString());
    DBTools->SetDefaultQuery(sql);
    LaRequete->setSql(sql);
    // The params only matter for a Filtre with named parameters; ObligationQuery has none.
    LaRequete->bind(params);
    guarded(this, [&] {
        OpenList();
        // The locate runs only when a code was given and the list opened; a code absent from the
        // list leaves the cursor on the first row.
        if (!aParam.isEmpty() && LaRequete->isOpen() && !LaRequete->locate({QStringLiteral("CODE")}, {aParam}))
            LaRequete->first();
    });
}

// This runs each time LaRequete emits opened, so it also applies to any later reopen of the list.
void TFicheListeParametre::LaRequeteAfterOpen()
{
    // The hasField checks are there because a caller's Filtre query need not return CODE or NOM.
    if (LaRequete->hasField(QStringLiteral("CODE"))) {
        LaRequete->setDisplayLabel(QStringLiteral("CODE"), QStringLiteral("Code"));
        LaGrille->SetColumnAlignment(QStringLiteral("CODE"), Qt::AlignCenter);
        LaGrille->SetTitleAlignment(QStringLiteral("CODE"), Qt::AlignCenter);
    }
    if (LaRequete->hasField(QStringLiteral("NOM")))
        LaRequete->setDisplayLabel(QStringLiteral("NOM"), QStringLiteral("Nom"));
    // The grid shows the code and the name; the other columns are read only.
    for (const db::FieldInfo& f : LaRequete->fields()) {
        // The name is upper-cased, so a query returning code or nom in lower case still keeps
        // those two columns visible.
        const QString name = f.name.toUpper();
        LaRequete->setVisible(name, name == QLatin1String("CODE") || name == QLatin1String("NOM"));
    }
    // With zero rows, sort, filter, search and Valider are disabled, which also stops the
    // double-click accept.
    const bool rows = LaRequete->rowCount() > 0;
    for (QPushButton* b : {BoutonTrier, BoutonFiltrer, BoutonRechercher, BoutonValider})
        b->setEnabled(rows);
    UpdateCaption();
}

// A double click accepts only while BoutonValider is enabled, that is, when the last open returned
// at least one row.
void TFicheListeParametre::LaGrilleDblClickValider()
{
    if (BoutonValider->isEnabled())
        accept();
}

// The card shows one L_PARAM_AS row looked up by CODE, in fields the user cannot edit; there is no
// save path, only Fermer.
TFicheParametre::TFicheParametre(QWidget* owner, const QString& aValue)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Paramètre"));
    new TkEnterAsTab(this);
    // Each field is read-only and painted in the palette's button colour.
    const auto field = [this] {
        auto* e = new TEnhancedEdit(this);
        e->setReadOnly(true);
        e->SetEditUseColorEnter(false);
        e->SetColor(palette().color(QPalette::Button));
        return e;
    };
    Status = field();
    Nature = field();
    Sandre = field();
    Usuel = field();
    Long = field();
    Court = field();
    Sandre->SetEditAlignment(Qt::AlignCenter);
    BoutonAnnuler = new QPushButton(QStringLiteral("Fermer"), this);
    auto* top = new QGroupBox(this);
    auto* topForm = new QFormLayout(top);
    topForm->addRow(QStringLiteral("Statut"), Status);
    topForm->addRow(QStringLiteral("Nature"), Nature);
    topForm->addRow(QStringLiteral("Code SANDRE"), Sandre);
    auto* names = new QGroupBox(QStringLiteral(" Noms "), this);
    auto* namesForm = new QFormLayout(names);
    namesForm->addRow(QStringLiteral("Nom"), Usuel);
    namesForm->addRow(QStringLiteral("Libellé long"), Long);
    namesForm->addRow(QStringLiteral("Libellé court"), Court);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(names);
    layout->addLayout(buttons);
    resize(480, height());
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);

    guarded(this, [&] {
        db::Query q(dataConnection(), QStringLiteral("SELECT CODE,STATUT,NATURE,NOM,LIB_LONG,LIB_COURT FROM L_PARAM_AS"
                                                     " WHERE (CODE = :CODE)"));
        q.bind(QStringLiteral("CODE"), aValue);
        q.open();
        // When no row has this code, every field stays empty.
        if (q.isEmpty())
            return;
        q.first();
        Sandre->setText(q[QStringLiteral("CODE")].toString());
        Status->setText(q[QStringLiteral("STATUT")].toString());
        Nature->setText(q[QStringLiteral("NATURE")].toString());
        Usuel->setText(q[QStringLiteral("NOM")].toString());
        Long->setText(q[QStringLiteral("LIB_LONG")].toString());
        Court->setText(q[QStringLiteral("LIB_COURT")].toString());
    });
}

} // namespace quendal
