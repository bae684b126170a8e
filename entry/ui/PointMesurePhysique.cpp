/*
 * Shows and edits a physical measurement point: its fields, and two parameter grids (available and
 * to measure) with the buttons that move parameters between them. Every move goes through m_point
 * and then refreshLists, which redraws both grids from m_point, enables the buttons and applies
 * the water/sludge rule of the selected localisation. The constructor reads the point and lets a
 * read failure escape, so no window exists on failure. Without admin rights everything but the
 * comment is read-only and "Valider" only closes. With them, BoutonOkClick checks the point,
 * settles its localisation, asks before measurements are lost, saves and keeps whether a
 * calculation is due.
 */
#include "entry/ui/PointMesurePhysique.h"

#include "entry/core/PointCodes.h"
#include "entry/ui/DetailPTM.h"
#include "entry/ui/PointFields.h"
#include "plant/ui/FormHelpers.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/Protection.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

// Read once here; it decides what can be edited, which buttons show and whether "Valider" saves.
TFichePointMesurePhysique::TFichePointMesurePhysique(QWidget* aOwner, const QString& aStep, int aCodePTM)
    : QDialog(aOwner)
    , m_admin(GetAdmin())
{
    setWindowTitle(QStringLiteral("Point de mesure physique"));
    resize(820, 640);

    Localisation = new LocalisationCombo(this);
    BoutonPTM = dotsButton(this, QStringLiteral("Détail du point de mesure"));
    Identifiant = new TEnhancedEdit(this);
    Identifiant->setMaxLength(10);
    Libelle = new TEnhancedEdit(this);
    Libelle->setMaxLength(25);
    Commentaire = new QPlainTextEdit(this);
    Commentaire->setMaximumHeight(70);
    RadioEau = new QRadioButton(QStringLiteral("Eau"), this);
    RadioBoue = new QRadioButton(QStringLiteral("Boue"), this);
    // Water is only the starting order; BoutonsEauBoueState may switch it once a localisation is
    // selected.
    RadioEau->setChecked(true);

    // The two datasets name their code column differently, matching the two column layouts set
    // below.
    RequeteParametreDispo = parameterData(this, QStringLiteral("CODE"));
    RequeteParametre = parameterData(this, QStringLiteral("CODE_PARAM"));
    GrilleParametreDispo = parameterGrid(this, RequeteParametreDispo);
    GrilleParametre = parameterGrid(this, RequeteParametre);
    GrilleParametreDispo->restoreColumnsLayout(QStringLiteral("CODE;40;0\nLIB_LONG;252;0"));
    GrilleParametre->restoreColumnsLayout(QStringLiteral("CODE_PARAM;40;0\nLIB_LONG;252;0"));

    BoutonTous = moveButton(this, QStringLiteral("Tous >>"));
    BoutonEau = moveButton(this, QStringLiteral("Eau >>"));
    BoutonBoue = moveButton(this, QStringLiteral("Boue >>"));
    BoutonRSDEE = moveButton(this, QStringLiteral("RSDE E >>"));
    BoutonRSDES = moveButton(this, QStringLiteral("RSDE S >>"));
    BoutonRSDEF = moveButton(this, QStringLiteral("RSDE F >>"));
    BoutonUnA = moveButton(this, QStringLiteral("1 >"));
    BoutonUnM = moveButton(this, QStringLiteral("< 1"));
    BoutonAucun = moveButton(this, QStringLiteral("<< Aucun"));
    MenuFamille = new QMenu(this);
    // One menu entry per substance family; the "RSDE F" button pops the menu up at the mouse.
    for (const QString& family : plant::substanceFamilies()) {
        QAction* a = MenuFamille->addAction(family);
        connect(a, &QAction::triggered, this, guardedSlot(this, [this, a] {
                    // The family is the item's caption without its accelerator marks.
                    MenuRSDEFClick(a->text().remove(QLatin1Char('&')));
                }));
    }
    BoutonOk = moveButton(this, QStringLiteral("Valider"));
    BoutonAnnuler = moveButton(this, QStringLiteral("Annuler"));

    // Layout: the point's fields, the comment, the two lists with the moves
    // between them, the buttons.
    QGridLayout* fields = pointFieldsLayout(this, Localisation, BoutonPTM, Identifiant, Libelle);
    // The comment's group is built here rather than by commentGroup, so its height cap is the one
    // set above and its scroll-bar policy is left as is.
    auto* comments = new QGroupBox(QStringLiteral(" Commentaires "), this);
    (new QVBoxLayout(comments))->addWidget(Commentaire);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(comments, 1);

    auto* dispo = new QGroupBox(QStringLiteral(" Paramètres disponibles "), this);
    auto* dispoLayout = new QVBoxLayout(dispo);
    auto* radios = new QHBoxLayout;
    radios->addWidget(RadioEau);
    radios->addWidget(RadioBoue);
    radios->addStretch();
    dispoLayout->addLayout(radios);
    dispoLayout->addWidget(GrilleParametreDispo);
    auto* chosen = new QGroupBox(QStringLiteral(" Paramètres à mesurer "), this);
    (new QVBoxLayout(chosen))->addWidget(GrilleParametre);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // Stretch factor 1: the lists row takes the height the window gains.
    layout->addLayout(parameterListsRow(dispo,
                                        {BoutonTous, BoutonEau, BoutonBoue, BoutonRSDEE, BoutonRSDES, BoutonRSDEF,
                                         BoutonUnA, BoutonUnM, BoutonAucun},
                                        chosen),
                      1);
    layout->addLayout(validateRow(BoutonOk, BoutonAnnuler));

    keepInCapitals(Identifiant);
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::BoutonOkClick));
    // Cancelling closes the dialog at once, without a check or a save.
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonUnA, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::BoutonUnAClick));
    connect(BoutonUnM, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::BoutonUnMClick));
    connect(BoutonTous, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::BoutonTousClick));
    connect(BoutonAucun, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysique::BoutonAucunClick));
    connect(BoutonEau, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::BoutonEauClick));
    connect(BoutonBoue, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::BoutonBoueClick));
    connect(BoutonRSDEE, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysique::BoutonRSDEEClick));
    connect(BoutonRSDES, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysique::BoutonRSDESClick));
    connect(BoutonRSDEF, &QPushButton::clicked, this, [this] { MenuFamille->popup(QCursor::pos()); });
    connect(RadioEau, &QRadioButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::RadioEauClick));
    connect(RadioBoue, &QRadioButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::RadioBoueClick));
    connect(BoutonPTM, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysique::BoutonPTMClick));
    // activated fires only when the user picks an entry, not on setCurrentIndex; code that selects
    // an entry itself has to call BoutonsEauBoueState.
    connect(Localisation, &QComboBox::activated, this,
            guardedSlot(this, &TFichePointMesurePhysique::BoutonsEauBoueState));
    // A click on a column title stores the sort in m_sortDispo or m_sortChosen, and the redraw
    // applies it.
    sortOnTitleClick(GrilleParametreDispo, m_sortDispo, [this] { refreshLists(); });
    sortOnTitleClick(GrilleParametre, m_sortChosen, [this] { refreshLists(); });

    // A failure to read the point reaches the caller: the window is not made.
    m_point.load(dataConnection(), aStep, aCodePTM);
    // Fills Code_Loc in step with the combo, which selectedLocalisation relies on.
    showPhysicalPoint(m_point, Identifiant, Libelle, Commentaire, Localisation, Code_Loc);

    if (!m_admin) {
        for (TEnhancedEdit* e : {Identifiant, Libelle})
            makeReadOnly(e);
        Localisation->setEnabled(false);
        // The move buttons are hidden rather than disabled, so refreshLists leaves their enabled
        // state alone for a non-admin.
        for (QPushButton* b : {BoutonTous, BoutonEau, BoutonBoue, BoutonRSDEE, BoutonRSDES, BoutonRSDEF, BoutonUnA,
                               BoutonUnM, BoutonAucun, BoutonPTM})
            b->setVisible(false);
    }
    setMemoEditable(Commentaire, m_admin);
    // This first redraw also sets the water/sludge order from the stored localisation.
    refreshLists();
    new TkEnterAsTab(this);
    new BarDiscarder(this);
}

TFichePointMesurePhysique::~TFichePointMesurePhysique()
{
    // The grids are detached here, before the dialog's children are destroyed, so no grid still
    // holds a dataset while they are torn down.
    GrilleParametreDispo->setDataset(nullptr);
    GrilleParametre->setDataset(nullptr);
}

QString TFichePointMesurePhysique::selectedLocalisation() const
{
    const int index = Localisation->currentIndex();
    // Empty when nothing is selected or when the index lies beyond Code_Loc.
    return index >= 0 && index < Code_Loc.size() ? Code_Loc.at(index) : QString();
}

void TFichePointMesurePhysique::selectLocalisation(const QString& code)
{
    // A code not in the list leaves the current selection as it is.
    const int index = int(Code_Loc.indexOf(code));
    if (index >= 0)
        Localisation->setCurrentIndex(index);
}

void TFichePointMesurePhysique::refreshLists()
{
    // Both grids are rebuilt from m_point each time, each with its own stored sort.
    showParameters(GrilleParametreDispo, RequeteParametreDispo, m_point.available(), m_sortDispo);
    showParameters(GrilleParametre, RequeteParametre, m_point.chosen(), m_sortChosen);
    if (m_admin) {
        const bool available = RequeteParametreDispo->rowCount() > 0;
        // These buttons need at least one available parameter; "< 1" and "<< Aucun" need at least
        // one chosen.
        for (QPushButton* b : {BoutonTous, BoutonUnA, BoutonEau, BoutonBoue, BoutonRSDEE, BoutonRSDES, BoutonRSDEF})
            b->setEnabled(available);
        const bool chosen = RequeteParametre->rowCount() > 0;
        BoutonAucun->setEnabled(chosen);
        BoutonUnM->setEnabled(chosen);
    }
    // Runs after the loop, so the localisation's rule overrides the enabled state just given to
    // "Eau >>" and "Boue >>".
    BoutonsEauBoueState();
}

void TFichePointMesurePhysique::BoutonsEauBoueState()
{
    const QString code = selectedLocalisation();
    // With no localisation selected, the buttons and the radio keep their state.
    if (code.isEmpty())
        return;
    const entry::WaterSludgeState state = entry::waterSludgeState(code);
    BoutonEau->setEnabled(state.waterPreset);
    BoutonBoue->setEnabled(state.sludgePreset);
    QRadioButton* radio = state.sludgeOrder ? RadioBoue : RadioEau;
    // setChecked does not emit clicked, so the handler is called by hand; its redraw comes back
    // here, finds the radio checked and stops.
    if (!radio->isChecked()) {
        radio->setChecked(true);
        state.sludgeOrder ? RadioBoueClick() : RadioEauClick();
    }
}

void TFichePointMesurePhysique::RadioEauClick()
{
    m_point.setSludgeOrder(false);
    // Drops the available grid's title sort (column -1) before the lists are redrawn in the new
    // order.
    m_sortDispo.column = -1;
    refreshLists();
}

void TFichePointMesurePhysique::RadioBoueClick()
{
    m_point.setSludgeOrder(true);
    m_sortDispo.column = -1;
    refreshLists();
}

void TFichePointMesurePhysique::BoutonUnAClick()
{
    // Only the rows selected in the available grid are added.
    m_point.add(selectedParameterCodes(GrilleParametreDispo, RequeteParametreDispo));
    refreshLists();
}

void TFichePointMesurePhysique::BoutonUnMClick()
{
    m_point.remove(selectedParameterCodes(GrilleParametre, RequeteParametre));
    refreshLists();
}

void TFichePointMesurePhysique::BoutonTousClick()
{
    // The wait cursor lasts for the whole change and redraw and goes when `wait` leaves scope.
    WaitCursor wait;
    m_point.addAll();
    refreshLists();
}

void TFichePointMesurePhysique::BoutonAucunClick()
{
    m_point.removeAll();
    refreshLists();
}

void TFichePointMesurePhysique::BoutonEauClick()
{
    WaitCursor wait;
    m_point.presetWater();
    refreshLists();
}

void TFichePointMesurePhysique::BoutonBoueClick()
{
    WaitCursor wait;
    m_point.presetSludge();
    refreshLists();
}

void TFichePointMesurePhysique::BoutonRSDEEClick()
{
    WaitCursor wait;
    // true for "RSDE E", false for "RSDE S".
    m_point.presetCampaign(true);
    refreshLists();
}

void TFichePointMesurePhysique::BoutonRSDESClick()
{
    WaitCursor wait;
    m_point.presetCampaign(false);
    refreshLists();
}

void TFichePointMesurePhysique::MenuRSDEFClick(const QString& family)
{
    WaitCursor wait;
    m_point.addFamily(family);
    refreshLists();
}

void TFichePointMesurePhysique::BoutonPTMClick()
{
    {
        TFicheDetailPTM picker(this, entry::physicalLocalisationSql());
        if (picker.exec() == QDialog::Accepted)
            selectLocalisation(picker.currentCode());
    }
    // Needed because selectLocalisation sets the index without activated firing; it also runs when
    // the picker is cancelled.
    BoutonsEauBoueState();
}

void TFichePointMesurePhysique::BoutonOkClick()
{
    // Without admin rights nothing is saved.
    if (!m_admin) {
        accept();
        return;
    }
    auto& c = dataConnection();
    // The check works on the typed code and label; an empty parameter list puts the focus on "1
    // >".
    if (showRefusal(m_point.check(c, Identifiant->text(), Libelle->text()), Identifiant, Libelle, BoutonUnA))
        return;
    // A stored point whose localisation is not listed keeps it; a new point
    // needs one.
    QString localisation = selectedLocalisation();
    if (localisation.isEmpty()) {
        if (m_point.isNew())
            return ShowErrorAndFocus(QStringLiteral("Veuillez choisir une localisation pour le point de mesure"),
                                     Localisation);
        localisation = m_point.oldLocalisation();
    }
    // Taking parameters off deletes their measurements: the user says so and
    // gives the access code first.
    if (m_point.removedParametersHaveMeasurements(c)) {
        if (!ui::prompts().confirm(
                QStringLiteral("Il y a des mesures sur les paramètres retirés du point de mesure %1 - %2. Continuer ?")
                    .arg(Identifiant->text(), Libelle->text()),
                QStringLiteral("Confirmation")))
            return;
        TFicheProtectionLocal prompt(this);
        if (prompt.exec() != QDialog::Accepted)
            return;
    }
    entry::PhysicalPoint::Saved saved;
    try {
        saved = m_point.save(c, Identifiant->text(), Libelle->text(), Commentaire->toPlainText(), localisation);
    } catch (const entry::PointCodeTakenError& e) {
        return ShowErrorAndFocus(e.message(), Identifiant);
    } catch (const db::RowGoneError& e) {
        return ShowErrorAndFocus(e.message());
    } catch (const db::DbError& e) {
        return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
    }
    // Kept before accepting, from what the save reports.
    m_doCalc = saved.doCalcul;
    accept();
}

} // namespace quendal
