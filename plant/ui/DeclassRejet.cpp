/*
 * Dialog for choosing a step's declassing substances for the receiving environment: one grid of
 * available and one of chosen parameters, both fed from m_substances, with move buttons, a family
 * menu and two family check boxes. Each move calls one m_substances operation and then
 * refreshLists, which refills both grids and re-enables the buttons. The selection is loaded in
 * the constructor and saved only by Valider for an administrator; otherwise the move buttons are
 * hidden and the dialog is read-only. Annuler rejects without saving.
 */
#include "plant/ui/DeclassRejet.h"

#include "plant/ui/FormHelpers.h"
#include "plant/ui/ParameterLists.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

// Administrator mode is read once here; it decides what is visible and whether Valider saves.
TFicheDelcassRejet::TFicheDelcassRejet(QWidget* owner, const QString& aStep) : QDialog(owner), m_admin(GetAdmin())
{
    setWindowTitle(QStringLiteral("Substances déclassantes pour le milieu de rejet"));
    resize(900, 560);
    // The two parameter datasets key their rows on different field names, CODE for the available
    // list and CODE_PARAM for the chosen one.
    RequeteParametreDispo = parameterData(this, QStringLiteral("CODE"));
    RequeteParametre = parameterData(this, QStringLiteral("CODE_PARAM"));
    GrilleParametreDispo = parameterGrid(this, RequeteParametreDispo);
    GrilleParametre = parameterGrid(this, RequeteParametre);

    BoutonTous = new QPushButton(QStringLiteral("Tous >>"), this);
    BoutonRSDEE = new QPushButton(QStringLiteral("RSDE E >>"), this);
    BoutonRSDES = new QPushButton(QStringLiteral("RSDE S >>"), this);
    BoutonRSDEF = new QPushButton(QStringLiteral("RSDE F >>"), this);
    BoutonUnA = new QPushButton(QStringLiteral("1 >"), this);
    BoutonUnM = new QPushButton(QStringLiteral("< 1"), this);
    BoutonAucun = new QPushButton(QStringLiteral("<< Aucun"), this);
    MenuFamille = new QMenu(this);
    for (const QString& family : plant::substanceFamilies(false)) {
        QAction* a = MenuFamille->addAction(family);
        connect(a, &QAction::triggered, this, guardedSlot(this, [this, a] {
                    // The family is the item's caption without its accelerator marks.
                    MenuRSDEFClick(a->text().remove(QLatin1Char('&')));
                }));
    }
    CheckBoxPBDE = new QCheckBox(QStringLiteral("PBDE"), this);
    CheckHepta = new QCheckBox(QStringLiteral("Heptachlore"), this);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);

    auto* dispo = new QGroupBox(QStringLiteral(" Substances disponibles "), this);
    (new QVBoxLayout(dispo))->addWidget(GrilleParametreDispo);
    auto* chosen = new QGroupBox(QStringLiteral(" Substances déclassantes  "), this);
    (new QVBoxLayout(chosen))->addWidget(GrilleParametre);
    const QList<QPushButton*> moves{BoutonTous, BoutonRSDEE, BoutonRSDES, BoutonRSDEF, BoutonUnA, BoutonUnM, BoutonAucun};
    for (QPushButton* b : moves)
        b->setAutoDefault(false);
    QHBoxLayout* lists = parameterListsRow(dispo, moves, chosen);
    auto* families = new QGroupBox(QStringLiteral(" Familles déclassantes "), this);
    auto* familiesLayout = new QHBoxLayout(families);
    familiesLayout->addWidget(CheckBoxPBDE);
    familiesLayout->addWidget(CheckHepta);
    familiesLayout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    BoutonOk->setAutoDefault(false);
    BoutonAnnuler->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addWidget(families);
    layout->addLayout(buttons);

    connect(BoutonUnA, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonUnAClick));
    connect(BoutonUnM, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonUnMClick));
    connect(BoutonTous, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonTousClick));
    connect(BoutonAucun, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonAucunClick));
    connect(BoutonRSDEE, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonRSDEEClick));
    connect(BoutonRSDES, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonRSDESClick));
    // RSDE F only pops the family menu at the cursor; the chosen family then goes to
    // MenuRSDEFClick.
    connect(BoutonRSDEF, &QPushButton::clicked, this, [this] { MenuFamille->popup(QCursor::pos()); });
    // The check boxes write straight into m_substances, which Valider saves with the substances.
    connect(CheckBoxPBDE, &QCheckBox::toggled, this, [this](bool on) { m_substances.pbde = on; });
    connect(CheckHepta, &QCheckBox::toggled, this, [this](bool on) { m_substances.heptachlor = on; });
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    // A title click stores the sort state and refills both grids with it.
    sortOnTitleClick(GrilleParametreDispo, m_sortDispo, [this] { refreshLists(); });
    sortOnTitleClick(GrilleParametre, m_sortChosen, [this] { refreshLists(); });

    // The load runs after the check boxes are connected, so setting them from the loaded values
    // writes the same values back into m_substances.
    guarded(this, [&] { m_substances.load(dataConnection(), aStep); });
    CheckBoxPBDE->setChecked(m_substances.pbde);
    CheckHepta->setChecked(m_substances.heptachlor);
    // Without administrator mode the moves are hidden and Valider and the check boxes are
    // disabled.
    if (!m_admin) {
        for (QPushButton* b : {BoutonTous, BoutonRSDEE, BoutonRSDES, BoutonRSDEF, BoutonUnA, BoutonUnM, BoutonAucun})
            b->setVisible(false);
        BoutonOk->setEnabled(false);
        CheckBoxPBDE->setEnabled(false);
        CheckHepta->setEnabled(false);
    }
    refreshLists();
    new BarDiscarder(this);
}

TFicheDelcassRejet::~TFicheDelcassRejet()
{
    // Detaches the grids from their datasets before the dialog's children are destroyed.
    GrilleParametreDispo->setDataset(nullptr);
    GrilleParametre->setDataset(nullptr);
}

void TFicheDelcassRejet::refreshLists()
{
    showParameters(GrilleParametreDispo, RequeteParametreDispo, m_substances.available(), m_sortDispo);
    showParameters(GrilleParametre, RequeteParametre, m_substances.chosen(), m_sortChosen);
    // The button states below matter only to an administrator, since the buttons are hidden
    // otherwise.
    if (!m_admin)
        return;
    // Every add button, presets and the family menu included, is enabled only while at least one
    // substance is still available; removals only while one is chosen.
    const bool available = RequeteParametreDispo->rowCount() > 0;
    for (QPushButton* b : {BoutonTous, BoutonUnA, BoutonRSDEE, BoutonRSDES, BoutonRSDEF})
        b->setEnabled(available);
    const bool chosen = RequeteParametre->rowCount() > 0;
    BoutonAucun->setEnabled(chosen);
    BoutonUnM->setEnabled(chosen);
}

void TFicheDelcassRejet::BoutonUnAClick()
{
    // Moves the rows selected in the available grid into the chosen set.
    m_substances.add(selectedParameterCodes(GrilleParametreDispo, RequeteParametreDispo));
    refreshLists();
}

void TFicheDelcassRejet::BoutonUnMClick()
{
    m_substances.remove(selectedParameterCodes(GrilleParametre, RequeteParametre));
    refreshLists();
}

void TFicheDelcassRejet::BoutonTousClick()
{
    WaitCursor wait;
    // addAll and the presets run under a wait cursor.
    m_substances.addAll();
    refreshLists();
}

void TFicheDelcassRejet::BoutonAucunClick()
{
    m_substances.removeAll();
    refreshLists();
}

void TFicheDelcassRejet::BoutonRSDEEClick()
{
    WaitCursor wait;
    m_substances.presetInlet();
    refreshLists();
}

void TFicheDelcassRejet::BoutonRSDESClick()
{
    WaitCursor wait;
    m_substances.presetOutlet();
    refreshLists();
}

void TFicheDelcassRejet::MenuRSDEFClick(const QString& family)
{
    WaitCursor wait;
    m_substances.addFamily(family);
    refreshLists();
}

void TFicheDelcassRejet::BoutonOkClick()
{
    // Repeats the disabled button's rule, so a non-administrator never saves.
    if (!m_admin)
        return;
    try {
        m_substances.save(dataConnection());
    } catch (const db::DbError& e) {
        // On a database error the message is shown and the dialog stays open with the choice
        // intact; it is accepted only after a successful save.
        return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
    }
    accept();
}

} // namespace quendal
