/*
 * The sludge tab of the consultation window, with three lists: dated sludge, yearly sludge, and
 * by-products. Each list has its own query, TDBToolsUni companion and grid built by sludgeGrid.
 * The dated and by-product lists have combo filters and buttons that reset them to all.
 * DoRefreshOnglet1 refreshes the three lists in turn and clears RefreshOnglet1. Each sub-refresh
 * first sets the companion's default statement, then opens the statement filtered by the window's
 * step, sySandre, period and the selected codes. Display formats are reapplied after every
 * opening.
 */
#include "consultation/ui/PageBoues.h"

#include "consultation/ui/Grids.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// Widths are design pixels, which setGridColumns scales with the font. The field names must match
// the columns the statements return, since every other field is hidden.
const std::vector<GridColumn> kSludgeColumns{
    {"DATE_DEBUT", "Date", 80, Qt::AlignCenter},
    {"MASSE", "Masse (t)", 100, Qt::AlignRight},
    {"VOLUME", "Volume (m3)", 100, Qt::AlignRight},
    {"MS", "Matière sèche (t)", 90, Qt::AlignRight},
    {"LIBELLE", "Destination", 348, Qt::AlignLeft},
    {"CODE_OUVRAGE_AVAL", "Code ouvrage destination", 120, Qt::AlignCenter},
    {"CODE_OUVRAGE_AMONT", "Code ouvrage", 120, Qt::AlignCenter},
};

// The yearly list shows only dry matter, which is why only MS gets a number format below.
const std::vector<GridColumn> kYearlyColumns{
    {"DATE_DEBUT", "Date", 80, Qt::AlignCenter},
    {"MS", "Matière sèche (t)", 90, Qt::AlignRight},
    {"LIBELLE", "Destination", 550, Qt::AlignLeft},
    {"CODE_OUVRAGE_AVAL", "Code ouvrage destination", 120, Qt::AlignCenter},
    {"CODE_OUVRAGE_AMONT", "Code ouvrage", 120, Qt::AlignCenter},
};

const std::vector<GridColumn> kByProductColumns{
    {"DATE_DEBUT", "Date", 80, Qt::AlignCenter},
    {"VAL_CARACT", "Valeur", 100, Qt::AlignRight},
    {"LIB_UNITE", "Unité", 70, Qt::AlignLeft},
    {"PROPORTION", "Proportion (%)", 100, Qt::AlignRight},
    {"LIB_TYPEF", "Nature du flux", 180, Qt::AlignLeft},
    {"LIB_TYPEO", "Destination", 181, Qt::AlignLeft},
    {"CODE_OUVRAGE_AVAL", "Code ouvrage destination", 110, Qt::AlignCenter},
    {"CODE_OUVRAGE_AMONT", "Code ouvrage", 110, Qt::AlignCenter},
};

// One number pattern shared by every numeric field of the three lists.
const QString kFormat = QStringLiteral("#,###,##0.00");

// The display formats of a list after each opening.
void formatAfterOpen(db::Query* q, const QStringList& numbers)
{
    // The query is the connection's context, so the handler lives as long as the query. Each call
    // adds one more handler, and the constructor calls this exactly once per query.
    QObject::connect(q, &db::Dataset::opened, q, [q, numbers] {
        q->setDisplayFormat(QStringLiteral("DATE_DEBUT"), QStringLiteral("DD/MM/YYYY"));
        for (const QString& field : numbers)
            q->setDisplayFormat(field, kFormat);
    });
}

TEnhancedDBGrid* sludgeGrid(QWidget* parent, db::Query* q, TDBToolsUni* tools,
                            const std::vector<GridColumn>& columns)
{
    TEnhancedDBGrid* grid = consultationGrid(parent, q, tools, 32, true);
    // Fixed resize mode stops the user from dragging column widths.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // No left titles are passed, so every title is centred.
    setGridColumns(grid, q, columns);
    return grid;
}

// Unlike selectorGroup, this returns a bare layout with a caption label, so several selectors can
// share one group box.
QHBoxLayout* selectorRow(QWidget* parent, const QString& label, QComboBox* combo, QPushButton* all)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, parent));
    row->addWidget(combo, 1);
    row->addWidget(all);
    all->setAutoDefault(false);
    return row;
}

} // namespace

TPageBoues::TPageBoues(TFicheConsultationAnalyse& w) : ConsultationTab(w)
{
    const PlantHeader& h = w.header();
    // Dated sludge.
    auto* jour = new QGroupBox(QStringLiteral(" Boues (jour le jour) "), this);
    DestinationBoue = selectorCombo(jour, 8, QStringLiteral("Choix de la destination affichée"), h.destinationBoue);
    BoutonDestinationBoue = new QPushButton(QStringLiteral("Toutes"), jour);
    // The queries start with no SQL text; each refresh gives them their statement.
    RequeteMBBoue = new db::Query(dataConnection(), QString(), this);
    DBToolsBoue = new TDBToolsUni(this);
    GrilleMBDestBoue = sludgeGrid(jour, RequeteMBBoue, DBToolsBoue, kSludgeColumns);
    auto* jourLayout = new QVBoxLayout(jour);
    auto* jourBar = selectorRow(jour, QStringLiteral("Destination"), DestinationBoue, BoutonDestinationBoue);
    jourBar->addStretch(1);
    jourLayout->addLayout(jourBar);
    jourLayout->addWidget(GrilleMBDestBoue, 1);

    // Yearly sludge.
    auto* annee = new QGroupBox(QStringLiteral(" Boues (Annuelle) "), this);
    RequeteMBBoue365 = new db::Query(dataConnection(), QString(), this);
    DBToolsBoue365 = new TDBToolsUni(this);
    GrilleMBDestBoue365 = sludgeGrid(annee, RequeteMBBoue365, DBToolsBoue365, kYearlyColumns);
    (new QVBoxLayout(annee))->addWidget(GrilleMBDestBoue365);

    // By-products.
    auto* sp = new QGroupBox(QStringLiteral(" Sous-produits "), this);
    DestinationSP = selectorCombo(sp, 8, QStringLiteral("Choix de la destination affichée"), h.destinationSP);
    BoutonDestinationSP = new QPushButton(QStringLiteral("Toutes"), sp);
    NatureFlux = selectorCombo(sp, 8, QStringLiteral("Choix de la nature du flux affichée"), h.natureFlux);
    BoutonNatureFlux = new QPushButton(QStringLiteral("Tous"), sp);
    RequeteMBSP = new db::Query(dataConnection(), QString(), this);
    DBToolsSP = new TDBToolsUni(this);
    GrilleMBDestSP = sludgeGrid(sp, RequeteMBSP, DBToolsSP, kByProductColumns);
    auto* spBar = new QHBoxLayout;
    spBar->addLayout(selectorRow(sp, QStringLiteral("Destination"), DestinationSP, BoutonDestinationSP), 1);
    spBar->addSpacing(16);
    spBar->addLayout(selectorRow(sp, QStringLiteral("Nature du flux"), NatureFlux, BoutonNatureFlux), 1);
    auto* spLayout = new QVBoxLayout(sp);
    spLayout->addLayout(spBar);
    spLayout->addWidget(GrilleMBDestSP, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Stretch factors 3:2:3 give the yearly list the smallest share of the height.
    layout->addWidget(jour, 3);
    layout->addWidget(annee, 2);
    layout->addWidget(sp, 3);

    formatAfterOpen(RequeteMBBoue, {QStringLiteral("MASSE"), QStringLiteral("VOLUME"), QStringLiteral("MS")});
    formatAfterOpen(RequeteMBBoue365, {QStringLiteral("MS")});
    formatAfterOpen(RequeteMBSP, {QStringLiteral("VAL_CARACT"), QStringLiteral("PROPORTION")});
    // activated fires only on a user's choice, not on setCurrentIndex, so the reset buttons must
    // call the refresh themselves.
    connect(DestinationBoue, &QComboBox::activated, this, guardedSlot(&w, [this] { DoRefreshOnglet1_1(); }));
    connect(BoutonDestinationBoue, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                // Index -1 makes selectedCode return an empty code, which means all destinations.
                DestinationBoue->setCurrentIndex(-1);
                DoRefreshOnglet1_1();
            }));
    connect(DestinationSP, &QComboBox::activated, this, guardedSlot(&w, [this] { DoRefreshOnglet1_3(); }));
    // Either by-product combo reopens the list using both current selections.
    connect(NatureFlux, &QComboBox::activated, this, guardedSlot(&w, [this] { DoRefreshOnglet1_3(); }));
    connect(BoutonDestinationSP, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                DestinationSP->setCurrentIndex(-1);
                DoRefreshOnglet1_3();
            }));
    connect(BoutonNatureFlux, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                NatureFlux->setCurrentIndex(-1);
                DoRefreshOnglet1_3();
            }));
}

void TPageBoues::DoRefreshOnglet1()
{
    DoRefreshOnglet1_1();
    DoRefreshOnglet1_2();
    DoRefreshOnglet1_3();
    // The flag is cleared only after all three lists have been reopened; if any refresh throws, it
    // stays set.
    window().flags().clear(RefreshOnglet1);
}

void TPageBoues::DoRefreshOnglet1_1()
{
    const TFicheConsultationAnalyse& w = window();
    // The default statement takes only the step and sySandre, while the opened one also applies
    // the destination and the period.
    setDefaultStatement(DBToolsBoue, RequeteMBBoue, datedSludgeDefault(w.step(), w.sySandre()));
    openStatement(RequeteMBBoue, datedSludge(w.step(), w.sySandre(),
                                             selectedCode(DestinationBoue, w.header().destinationBoue), w.period()));
}

void TPageBoues::DoRefreshOnglet1_2()
{
    const TFicheConsultationAnalyse& w = window();
    setDefaultStatement(DBToolsBoue365, RequeteMBBoue365, yearlySludgeDefault(w.step(), w.sySandre()));
    // The yearly list has no selector, so only the step, sySandre and period shape its statement.
    openStatement(RequeteMBBoue365, yearlySludge(w.step(), w.sySandre(), w.period()));
}

void TPageBoues::DoRefreshOnglet1_3()
{
    const TFicheConsultationAnalyse& w = window();
    setDefaultStatement(DBToolsSP, RequeteMBSP, byProductsDefault(w.step(), w.sySandre()));
    // Each selector with no selection passes an empty code, so the two filters work independently
    // of each other.
    openStatement(RequeteMBSP, byProducts(w.step(), w.sySandre(), selectedCode(DestinationSP, w.header().destinationSP),
                                          selectedCode(NatureFlux, w.header().natureFlux), w.period()));
}

} // namespace quendal
