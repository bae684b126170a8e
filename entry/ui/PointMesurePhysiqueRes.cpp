/*
 * Shows and edits one physical point of a plant's collection system. The constructor builds the
 * widgets, loads the point into `m_point` and fills the fields. The list buttons change only
 * `m_point` in memory, and each one ends in `refreshLists`, which rebuilds both datasets from
 * `m_point.available()` and `m_point.chosen()`. `BoutonOkClick` checks the fields, requires a
 * localisation for a new point, saves through `m_point.save` and keeps the returned `doCalcul`
 * flag that `DoCalcul` reports. Without administrator mode the editing controls are read only or
 * hidden, and "Valider" only closes.
 */
#include "entry/ui/PointMesurePhysiqueRes.h"

#include "entry/core/PointCodes.h"
#include "entry/ui/DetailPTM.h"
#include "entry/ui/PointFields.h"
#include "plant/ui/FormHelpers.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

// `m_admin` is read once here, before any widget exists; the constructor, `refreshLists` and
// `BoutonOkClick` all rely on this single value.
TFichePointMesurePhysiqueRes::TFichePointMesurePhysiqueRes(QWidget* aOwner, const QString& aStep, int aCodePTM)
    : QDialog(aOwner)
    , m_admin(GetAdmin())
{
    setWindowTitle(QStringLiteral("Point de mesure physique"));
    resize(784, 480);

    GroupeGeneral = new QGroupBox(this);
    Identifiant = new TEnhancedEdit(GroupeGeneral);
    Identifiant->setMaxLength(10);
    Libelle = new TEnhancedEdit(GroupeGeneral);
    Libelle->setMaxLength(25);
    Localisation = new LocalisationCombo(GroupeGeneral);
    BoutonPTM = dotsButton(GroupeGeneral, QStringLiteral("Détail du point de mesure"));
    auto* general = new QGridLayout(GroupeGeneral);
    general->addWidget(new QLabel(QStringLiteral("Code"), GroupeGeneral), 0, 0);
    general->addWidget(Identifiant, 0, 1);
    general->addWidget(new QLabel(QStringLiteral("Libellé"), GroupeGeneral), 1, 0);
    general->addWidget(Libelle, 1, 1);
    general->addWidget(new QLabel(QStringLiteral("Localisation"), GroupeGeneral), 2, 0);
    auto* loc = new QHBoxLayout;
    loc->addWidget(Localisation, 1);
    loc->addWidget(BoutonPTM);
    general->addLayout(loc, 2, 1);
    general->setColumnStretch(1, 1);

    GroupeCommentaire = commentGroup(this, Commentaire);

    // The two datasets use different code column names, `CODE` for the available list and
    // `CODE_PARAM` for the chosen list. The restored column layouts below name the same columns.
    RequeteParametreDispo = parameterData(this, QStringLiteral("CODE"));
    RequeteParametre = parameterData(this, QStringLiteral("CODE_PARAM"));
    GroupeParametreDispo = new QGroupBox(QStringLiteral(" Paramètres disponibles "), this);
    GrilleParametreDispo = parameterGrid(GroupeParametreDispo, RequeteParametreDispo);
    GrilleParametreDispo->restoreColumnsLayout(QStringLiteral("CODE;40;0\nLIB_LONG;252;0"));
    (new QVBoxLayout(GroupeParametreDispo))->addWidget(GrilleParametreDispo);
    GroupeParametre = new QGroupBox(QStringLiteral(" Paramètres à mesurer "), this);
    GrilleParametre = parameterGrid(GroupeParametre, RequeteParametre);
    GrilleParametre->restoreColumnsLayout(QStringLiteral("CODE_PARAM;40;0\nLIB_LONG;252;0"));
    (new QVBoxLayout(GroupeParametre))->addWidget(GrilleParametre);

    BoutonTous = moveButton(this, QStringLiteral("Tous >>"));
    BoutonUnA = moveButton(this, QStringLiteral("1 >"));
    BoutonUnM = moveButton(this, QStringLiteral("< 1"));
    BoutonAucun = moveButton(this, QStringLiteral("<< Aucun"));
    BoutonSysteme = moveButton(this, QStringLiteral("Sys. Col. >>"));
    BoutonOk = moveButton(this, QStringLiteral("Valider"));
    BoutonAnnuler = moveButton(this, QStringLiteral("Annuler"));

    auto* top = new QHBoxLayout;
    top->addWidget(GroupeGeneral, 1);
    top->addWidget(GroupeCommentaire, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(parameterListsRow(GroupeParametreDispo,
                                        {BoutonTous, BoutonSysteme, BoutonUnA, BoutonUnM, BoutonAucun},
                                        GroupeParametre),
                      1);
    layout->addLayout(validateRow(BoutonOk, BoutonAnnuler));

    keepInCapitals(Identifiant);
    // Every button slot except "Annuler" goes through `guardedSlot`; "Annuler" goes straight to
    // `reject`, so nothing is saved.
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(BoutonTous, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonTousClick));
    connect(BoutonUnA, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonUnAClick));
    connect(BoutonUnM, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonUnMClick));
    connect(BoutonAucun, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonAucunClick));
    connect(BoutonSysteme, &QPushButton::clicked, this,
            guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonSystemeClick));
    connect(BoutonPTM, &QPushButton::clicked, this, guardedSlot(this, &TFichePointMesurePhysiqueRes::BoutonPTMClick));
    // Clicking a grid title changes `m_sortDispo` or `m_sortChosen` and reloads both lists. The
    // sort order is kept in these members, so it also applies to every later refresh.
    sortOnTitleClick(GrilleParametreDispo, m_sortDispo, [this] { refreshLists(); });
    sortOnTitleClick(GrilleParametre, m_sortChosen, [this] { refreshLists(); });

    // A failure to read the point reaches the caller: the window is not made.
    m_point.load(dataConnection(), aStep, aCodePTM);
    // `showPhysicalPoint` fills `Code_Loc` in step with the `Localisation` entries.
    // `selectedLocalisation` and `BoutonPTMClick` both treat combo index i as `Code_Loc[i]`.
    showPhysicalPoint(m_point, Identifiant, Libelle, Commentaire, Localisation, Code_Loc);

    // Read-only mode: the code and label cannot be edited, the localisation is disabled, and every
    // move button and the detail button are hidden.
    if (!m_admin) {
        for (TEnhancedEdit* e : {Identifiant, Libelle})
            makeReadOnly(e);
        Localisation->setEnabled(false);
        for (QPushButton* b : {BoutonTous, BoutonSysteme, BoutonUnA, BoutonUnM, BoutonAucun, BoutonPTM})
            b->setVisible(false);
    }
    setMemoEditable(Commentaire, m_admin);
    // Run after the load so that both grids show the loaded parameters and the buttons match them.
    refreshLists();
    new TkEnterAsTab(this);
    new BarDiscarder(this);
}

TFichePointMesurePhysiqueRes::~TFichePointMesurePhysiqueRes()
{
    // Both grids are linked to the datasets; clearing those links first leaves no grid pointing at
    // a dataset while the dialog is being torn down.
    GrilleParametreDispo->setDataset(nullptr);
    GrilleParametre->setDataset(nullptr);
}

QString TFichePointMesurePhysiqueRes::selectedLocalisation() const
{
    const int index = Localisation->currentIndex();
    // Gives an empty code when nothing is selected (index -1) or when the index is past
    // `Code_Loc`. For example, with 3 codes an index of 3 gives an empty string.
    return index >= 0 && index < Code_Loc.size() ? Code_Loc.at(index) : QString();
}

void TFichePointMesurePhysiqueRes::refreshLists()
{
    showParameters(GrilleParametreDispo, RequeteParametreDispo, m_point.available(), m_sortDispo);
    showParameters(GrilleParametre, RequeteParametre, m_point.chosen(), m_sortChosen);
    if (m_admin) {
        // "Tous", "1 >" and "Sys. Col." need at least one available row; "Aucun" and "< 1" need at
        // least one chosen row. For example, after "Tous" the available list is empty, so those
        // three buttons turn off.
        const bool available = RequeteParametreDispo->rowCount() > 0;
        for (QPushButton* b : {BoutonTous, BoutonUnA, BoutonSysteme})
            b->setEnabled(available);
        const bool chosen = RequeteParametre->rowCount() > 0;
        BoutonAucun->setEnabled(chosen);
        BoutonUnM->setEnabled(chosen);
    }
}

void TFichePointMesurePhysiqueRes::BoutonTousClick()
{
    // Only `addAll` and `presetSystem` show the wait cursor; the single-row moves do not.
    WaitCursor wait;
    m_point.addAll();
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonUnAClick()
{
    // Takes the codes of the rows selected in the available grid and moves them in `m_point` only;
    // the database is not touched here.
    m_point.add(selectedParameterCodes(GrilleParametreDispo, RequeteParametreDispo));
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonUnMClick()
{
    m_point.remove(selectedParameterCodes(GrilleParametre, RequeteParametre));
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonAucunClick()
{
    m_point.removeAll();
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonSystemeClick()
{
    WaitCursor wait;
    m_point.presetSystem();
    refreshLists();
}

void TFichePointMesurePhysiqueRes::BoutonPTMClick()
{
    // When the picked code is not in `Code_Loc`, the combo stays as it was.
    TFicheDetailPTM picker(this, entry::networkPhysicalLocalisationSql());
    if (picker.exec() != QDialog::Accepted)
        return;
    const int index = int(Code_Loc.indexOf(picker.currentCode()));
    if (index >= 0)
        Localisation->setCurrentIndex(index);
}

void TFichePointMesurePhysiqueRes::BoutonOkClick()
{
    // In read-only mode the dialog is accepted without saving, and `m_doCalc` stays false.
    if (!m_admin) {
        accept();
        return;
    }
    auto& c = dataConnection();
    // When `check` refuses, `showRefusal` returns true and the save stops. It is given
    // `Identifiant`, `Libelle` and `BoutonUnA` as the fields it can point to.
    if (showRefusal(m_point.check(c, Identifiant->text(), Libelle->text()), Identifiant, Libelle, BoutonUnA))
        return;
    // A stored point whose localisation is not listed keeps it; a new point
    // needs one.
    const QString localisation = selectedLocalisation();
    // Only a new point needs a localisation. A stored point with nothing selected is saved with an
    // empty localisation string.
    if (localisation.isEmpty() && m_point.isNew())
        return ShowErrorAndFocus(entry::NetworkPhysicalPoint::noLocalisationMessage(), Localisation);
    entry::NetworkPhysicalPoint::Saved saved;
    // Each failure caught here returns with the dialog still open and `m_doCalc` unchanged. A
    // taken code puts the focus back on `Identifiant`.
    try {
        saved = m_point.save(c, Identifiant->text(), Libelle->text(), Commentaire->toPlainText(), localisation);
    } catch (const entry::PointCodeTakenError& e) {
        return ShowErrorAndFocus(e.message(), Identifiant);
    } catch (const db::RowGoneError& e) {
        return ShowErrorAndFocus(e.message());
    } catch (const db::DbError& e) {
        return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
    }
    // Set only after a save that succeeded.
    m_doCalc = saved.doCalcul;
    accept();
}

} // namespace quendal
