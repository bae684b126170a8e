/*
 * A modal list of the L_ZS rows, sorted by ZS_NOM_C, from which the user picks one row by Valider,
 * double click or Enter. The constructor builds the query, the grid and a DBTools helper, which
 * re-sorts the grid when a column title is clicked. It then opens the query on its first row and
 * keeps its SQL as the default query. afterOpen labels, aligns and formats the five columns each
 * time the query opens. currentZone and every accept path require an open query with a current
 * row.
 */
#include "plant/ui/ListeZS.h"

#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

TFicheListeZS::TFicheListeZS(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Liste des bassins"));
    resize(756, 534);
    LaRequete = new db::Query(dataConnection(),
                              QStringLiteral("SELECT ZS_ID,ZS_AR_N,ZS_AR_P,ZS_CRITERES,ZS_NOM_C FROM L_ZS ORDER BY ZS_NOM_C"),
                              this);
    LaGrille = new TEnhancedDBGrid(this);
    LaGrille->setDataset(LaRequete);
    LaGrille->SetTitleRowHeight(32);
    LaGrille->SetBoldTitles(true);
    LaGrille->SetAdjustColumnsWidth(true);
    LaGrille->SetAllwaysShowVScroll(true);
    LaGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetTag(LaGrille, KeepEnterTag);
    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(LaGrille);
    DBTools->SetLocalIndex(QStringLiteral("ZS_ID"));
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BoutonValider = new QPushButton(QStringLiteral("Valider"), this);
    // No button is auto-default, so Enter never presses Valider or Annuler through QDialog's
    // default-button handling; keyPressEvent decides instead.
    for (QPushButton* b : {BoutonAnnuler, BoutonValider})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonAnnuler);
    buttons->addWidget(BoutonValider);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LaGrille, 1);
    layout->addLayout(buttons);

    // This is connected before the open below, so the first open gets the titles and date formats.
    connect(LaRequete, &db::Dataset::opened, this, &TFicheListeZS::afterOpen);
    // A click on a column title re-sorts the list through DBTools, using the clicked column's
    // index.
    connect(LaGrille, &TEnhancedDBGrid::titleClicked, this, guardedSlot(this, [this](int column) {
                DBTools->Ordre(column);
            }));
    // Double click and Enter in the grid go through the same row check as Enter on the dialog
    // itself.
    connect(LaGrille, &QAbstractItemView::doubleClicked, this, &TFicheListeZS::acceptWhenARowIsCurrent);
    connect(LaGrille, &TEnhancedDBGrid::enterPressed, this, &TFicheListeZS::acceptWhenARowIsCurrent);
    connect(BoutonValider, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    guarded(this, [this] {
        LaRequete->open();
        LaRequete->first();
    });
    DBTools->SetDefaultQuery(LaRequete->sql());
}

TFicheListeZS::~TFicheListeZS()
{
    // QObject deletes children in creation order, and LaRequete was created before the grid, so
    // the grid is detached first rather than left pointing at a deleted query.
    LaGrille->setDataset(nullptr);
}

void TFicheListeZS::afterOpen()
{
    // Each entry gives a field, its column title and its cell alignment; every title is centred.
    const struct {
        const char* field;
        const char* title;
        Qt::Alignment alignment;
    } columns[] = {
        {"ZS_ID", "Code SANDRE", Qt::AlignCenter},
        {"ZS_NOM_C", "Nom", Qt::AlignLeft | Qt::AlignVCenter},
        {"ZS_AR_N", "Date conformité (N)", Qt::AlignCenter},
        {"ZS_AR_P", "Date conformité (P)", Qt::AlignCenter},
        {"ZS_CRITERES", "Critère de sensibilité", Qt::AlignCenter},
    };
    for (const auto& c : columns) {
        const QString field = QString::fromLatin1(c.field);
        // The title is read as UTF-8 because several titles carry accented letters.
        LaRequete->setDisplayLabel(field, QString::fromUtf8(c.title));
        LaGrille->SetColumnAlignment(field, c.alignment);
        LaGrille->SetTitleAlignment(field, Qt::AlignCenter);
    }
    // Both date columns are shown as day/month/year.
    LaRequete->setDisplayFormat(QStringLiteral("ZS_AR_N"), QStringLiteral("DD/MM/YYYY"));
    LaRequete->setDisplayFormat(QStringLiteral("ZS_AR_P"), QStringLiteral("DD/MM/YYYY"));
}

QString TFicheListeZS::currentZone() const
{
    // An empty string means no choice: either the query is closed or no row is current.
    if (!LaRequete->isOpen() || LaRequete->currentRow() < 0)
        return QString();
    return (*LaRequete)[QStringLiteral("ZS_ID")].toString();
}

void TFicheListeZS::acceptWhenARowIsCurrent()
{
    if (LaRequete->isOpen() && LaRequete->currentRow() >= 0)
        accept();
}

void TFicheListeZS::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter accept only when a row is current. Every other key, Escape included, goes
    // to QDialog, where Escape still rejects.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        acceptWhenARowIsCurrent();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quendal
