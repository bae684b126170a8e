#include "plant/ui/DeclassRejet.h"

#include "plant/ui/FormHelpers.h"
#include "platform/db/Dataset.h"
#include "platform/db/Error.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QCheckBox>
#include <QCollator>
#include <QCursor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quendal {

namespace {

TEnhancedDBGrid* substanceGrid(QWidget* parent, db::MemoryDataset* data)
{
    auto* grid = new TEnhancedDBGrid(parent);
    grid->setDataset(data);
    grid->SetBoldTitles(true);
    grid->SetMultiSelect(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetTag(grid, KeepEnterTag);
    return grid;
}

void fill(db::MemoryDataset* data, QList<plant::Substance> list, int column, bool descending)
{
    QCollator collator(frenchLocale());
    collator.setNumericMode(true);
    std::stable_sort(list.begin(), list.end(), [&](const plant::Substance& a, const plant::Substance& b) {
        const int order = column == 0 ? collator.compare(a.code, b.code) : collator.compare(a.name, b.name);
        return descending ? order > 0 : order < 0;
    });
    data->close();
    data->open();
    for (const plant::Substance& s : list)
        data->appendRow({s.code, s.name});
    data->first();
}

QStringList selectedCodes(TEnhancedDBGrid* grid, db::MemoryDataset* data)
{
    QStringList codes;
    for (int row : grid->SelectedRows())
        codes.append(db::toText(data->value(row, 0)));
    return codes;
}

} // namespace

TFicheDelcassRejet::TFicheDelcassRejet(QWidget* owner, const QString& aStep) : QDialog(owner), m_admin(GetAdmin())
{
    setWindowTitle(QStringLiteral("Substances déclassantes pour le milieu de rejet"));
    resize(900, 560);
    RequeteParametreDispo = new db::MemoryDataset(
        {db::makeField(QStringLiteral("CODE"), db::FieldType::Text, 5),
         db::makeField(QStringLiteral("LIB_LONG"), db::FieldType::Text, 25)},
        this);
    RequeteParametre = new db::MemoryDataset(
        {db::makeField(QStringLiteral("CODE_PARAM"), db::FieldType::Text, 5),
         db::makeField(QStringLiteral("LIB_LONG"), db::FieldType::Text, 25)},
        this);
    for (db::MemoryDataset* d : {RequeteParametreDispo, RequeteParametre}) {
        d->setDisplayLabel(d->fieldInfo(0).name, QStringLiteral("Code"));
        d->setDisplayLabel(QStringLiteral("LIB_LONG"), QStringLiteral("Nom"));
        d->open();
    }
    GrilleParametreDispo = substanceGrid(this, RequeteParametreDispo);
    GrilleParametre = substanceGrid(this, RequeteParametre);
    GrilleParametreDispo->SetColumnAlignment(QStringLiteral("CODE"), Qt::AlignCenter);
    GrilleParametre->SetColumnAlignment(QStringLiteral("CODE_PARAM"), Qt::AlignCenter);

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
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    for (QPushButton* b : {BoutonTous, BoutonRSDEE, BoutonRSDES, BoutonRSDEF, BoutonUnA, BoutonUnM, BoutonAucun}) {
        b->setAutoDefault(false);
        moves->addWidget(b);
    }
    moves->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(dispo, 1);
    lists->addLayout(moves);
    lists->addWidget(chosen, 1);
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
    connect(BoutonRSDEF, &QPushButton::clicked, this, [this] { MenuFamille->popup(QCursor::pos()); });
    connect(CheckBoxPBDE, &QCheckBox::toggled, this, [this](bool on) { m_substances.pbde = on; });
    connect(CheckHepta, &QCheckBox::toggled, this, [this](bool on) { m_substances.heptachlor = on; });
    connect(BoutonOk, &QPushButton::clicked, this, guardedSlot(this, &TFicheDelcassRejet::BoutonOkClick));
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(GrilleParametreDispo, &TEnhancedDBGrid::titleClicked, this,
            [this](int column) { sortOn(GrilleParametreDispo, column); });
    connect(GrilleParametre, &TEnhancedDBGrid::titleClicked, this,
            [this](int column) { sortOn(GrilleParametre, column); });

    guarded(this, [&] { m_substances.load(dataConnection(), aStep); });
    CheckBoxPBDE->setChecked(m_substances.pbde);
    CheckHepta->setChecked(m_substances.heptachlor);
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
    GrilleParametreDispo->setDataset(nullptr);
    GrilleParametre->setDataset(nullptr);
}

void TFicheDelcassRejet::refreshLists()
{
    fill(RequeteParametreDispo, m_substances.available(), m_sortDispo, m_descDispo);
    fill(RequeteParametre, m_substances.chosen(), m_sortChosen, m_descChosen);
    GrilleParametreDispo->SetSorted(m_sortDispo, m_descDispo ? -1 : 1);
    GrilleParametreDispo->SetSorted(1 - m_sortDispo, 0);
    GrilleParametre->SetSorted(m_sortChosen, m_descChosen ? -1 : 1);
    GrilleParametre->SetSorted(1 - m_sortChosen, 0);
    GrilleParametreDispo->ClearSelectedRows();
    GrilleParametre->ClearSelectedRows();
    if (!m_admin)
        return;
    const bool available = RequeteParametreDispo->rowCount() > 0;
    for (QPushButton* b : {BoutonTous, BoutonUnA, BoutonRSDEE, BoutonRSDES, BoutonRSDEF})
        b->setEnabled(available);
    const bool chosen = RequeteParametre->rowCount() > 0;
    BoutonAucun->setEnabled(chosen);
    BoutonUnM->setEnabled(chosen);
}

void TFicheDelcassRejet::sortOn(TEnhancedDBGrid* grid, int column)
{
    int& sorted = grid == GrilleParametreDispo ? m_sortDispo : m_sortChosen;
    bool& descending = grid == GrilleParametreDispo ? m_descDispo : m_descChosen;
    descending = sorted == column ? !descending : false;
    sorted = column;
    refreshLists();
}

void TFicheDelcassRejet::BoutonUnAClick()
{
    m_substances.add(selectedCodes(GrilleParametreDispo, RequeteParametreDispo));
    refreshLists();
}

void TFicheDelcassRejet::BoutonUnMClick()
{
    m_substances.remove(selectedCodes(GrilleParametre, RequeteParametre));
    refreshLists();
}

void TFicheDelcassRejet::BoutonTousClick()
{
    WaitCursor wait;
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
    if (!m_admin)
        return;
    try {
        m_substances.save(dataConnection());
    } catch (const db::DbError& e) {
        return ShowErrorAndFocus(QStringLiteral("Erreur d'enregistrement (%1)").arg(e.message()));
    }
    accept();
}

} // namespace quendal
