/*
 * Builds the localisation picker. The caller's query fills a grid that shows only CODE and
 * LIBELLE, and a read-only box below it shows the current row's DEFINITION. That box is refreshed
 * each time the query's current row changes. OK, a double click and Enter in the grid all accept
 * the dialog; Annuler rejects it. After OK the caller reads currentCode(). The destructor detaches
 * the grid from the query before Qt deletes either of them.
 */
#include "entry/ui/DetailPTM.h"

#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

TFicheDetailPTM::TFicheDetailPTM(QWidget* aOwner, const QString& aSql, const db::Params& params)
    : QDialog(aOwner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Sélection du point de mesure"));
    resize(460, 420);
    // Parented to the dialog, so the query lives and dies with it.
    LaRequete = new db::Query(dataConnection(), aSql, this);
    LaRequete->bind(params);
    GrilleType = new TEnhancedDBGrid(this);
    GrilleType->setDataset(LaRequete);
    GrilleType->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrilleType->setSelectionMode(QAbstractItemView::SingleSelection);
    GrilleType->SetBoldTitles(true);
    GrilleType->SetTitleRowHeight(16);
    GrilleType->SetAdjustColumnsWidth(true);
    SetTag(GrilleType, KeepEnterTag);
    Commentaire = new QPlainTextEdit(this);
    Commentaire->setReadOnly(true);
    Commentaire->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Commentaire->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; }")
                                   .arg(Commentaire->palette().color(QPalette::Button).name()));
    Commentaire->setMaximumHeight(90);
    BoutonOk = new QPushButton(QStringLiteral("Valider"), this);
    BoutonAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    // Auto-default is off on both buttons, so a focused button does not take Enter away from the
    // grid.
    for (QPushButton* b : {BoutonOk, BoutonAnnuler})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BoutonOk);
    buttons->addWidget(BoutonAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GrilleType, 1);
    layout->addWidget(Commentaire);
    layout->addLayout(buttons);

    connect(BoutonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BoutonAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(GrilleType, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    connect(GrilleType, &TEnhancedDBGrid::enterPressed, this, &QDialog::accept);
    // Keeps the definition box in step with the row the user moves to.
    connect(LaRequete, &db::Dataset::currentRowChanged, this, &TFicheDetailPTM::LaRequeteAfterOpen);

    // A failure to read the list reaches the caller: the dialog is not made.
    LaRequete->open();
    // Every field the query returns is hidden first. Only the two named columns are then shown,
    // whatever extra columns the caller's query selects.
    for (const db::FieldInfo& f : LaRequete->fields())
        LaRequete->setVisible(f.name, false);
    LaRequete->setVisible(QStringLiteral("CODE"), true);
    LaRequete->setVisible(QStringLiteral("LIBELLE"), true);
    LaRequete->setDisplayLabel(QStringLiteral("CODE"), QStringLiteral("Code du point"));
    LaRequete->setDisplayLabel(QStringLiteral("LIBELLE"), QStringLiteral("Nom du point"));
    GrilleType->SetColumnAlignment(QStringLiteral("CODE"), Qt::AlignCenter);
    GrilleType->restoreColumnsLayout(QStringLiteral("CODE;100;0\nLIBELLE;305;0"));
    // Moving to the first row and then calling the refresh by hand fills the box even if first()
    // emits no row change. On an empty list the box is cleared.
    LaRequete->first();
    LaRequeteAfterOpen();
}

TFicheDetailPTM::~TFicheDetailPTM()
{
    // Detaching first keeps the grid from reading the query while the dialog's children are being
    // destroyed.
    GrilleType->setDataset(nullptr);
}

QString TFicheDetailPTM::currentCode() const
{
    // Returns empty when the query is closed or has no current row.
    if (!LaRequete->isOpen() || LaRequete->currentRow() < 0)
        return QString();
    return (*LaRequete)[QStringLiteral("CODE")].toString();
}

void TFicheDetailPTM::LaRequeteAfterOpen()
{
    const bool onRow = LaRequete->isOpen() && LaRequete->currentRow() >= 0;
    Commentaire->setPlainText(onRow ? (*LaRequete)[QStringLiteral("DEFINITION")].toString() : QString());
}

} // namespace quendal
