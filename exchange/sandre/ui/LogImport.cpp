/*
 * A dialog listing the import journal in a single-selection grid, with the current row's file and
 * emitter names shown below it. Each open, close or row change of the dataset calls
 * LaRequeteAfterOpen, which applies the titles, widths, date format and alignments of kColumns and
 * refreshes the two read-only fields. A context menu, also reachable by its Ctrl+E and Ctrl+P
 * shortcuts, deletes the current import or those of a period. It asks for confirmation first, then
 * reruns the query through refresh().
 */
#include "exchange/sandre/ui/LogImport.h"

#include "exchange/sandre/core/ImportJournal.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowRegistry.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace quendal {

namespace {

// One journal column's display: date columns get the DD/MM/YYYY format, and width is passed to
// setDisplayWidth.
struct Column {
    const char* field;
    const char16_t* title;
    Qt::Alignment alignment;
    bool date;
    int width; // in characters
};

// Fields the query lacks are skipped, so this table can list more than the query returns.
const Column kColumns[] = {
    {"DATE_IMPORT", u"Date de l'importation", Qt::AlignHCenter, true, 12},
    {"NOM_FICHIER", u"Nom du fichier", Qt::AlignLeft, false, 34},
    {"NOM_EMT", u"Nom de l'émetteur", Qt::AlignLeft, false, 34},
    {"DATE_DEBUT_PERIODE", u"Début de la période", Qt::AlignHCenter, true, 12},
    {"DATE_FIN_PERIODE", u"Fin de la période", Qt::AlignHCenter, true, 12},
};

// A field that only shows text: no focus, no colour on entry, and the palette's Button colour as
// background.
TEnhancedEdit* readOnlyEdit(QWidget* parent)
{
    auto* edit = new TEnhancedEdit(parent);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->SetEditUseColorEnter(false);
    edit->SetColor(parent->palette().color(QPalette::Button));
    return edit;
}

} // namespace

TFicheLogImport::TFicheLogImport(QWidget* owner)
    : TFicheLogImport(owner, dataConnection())
{
}

TFicheLogImport::TFicheLogImport(QWidget* owner, db::Connection& connection)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                         | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("Journal des importations"));

    // The same query text opens the dataset and is DBTools' default query.
    LaRequete = new db::Query(connection, sandre::importJournalQuery(), this);
    LaGrille = new TEnhancedDBGrid(this);
    LaGrille->setDataset(LaRequete);
    LaGrille->SetBoldTitles(true);
    LaGrille->SetTitleRowHeight(32); // titles on two lines
    LaGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    LaGrille->setSelectionMode(QAbstractItemView::SingleSelection);
    LaGrille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LaGrille->setContextMenuPolicy(Qt::CustomContextMenu);
    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(LaGrille);
    DBTools->SetDefaultQuery(sandre::importJournalQuery());
    DBTools->SetFilterLines(5);
    DBTools->Zoom = 100;
    DBTools->Orientation = xlPortrait;

    LabelFichier = new QLabel(QStringLiteral("Nom du fichier"), this);
    Fichier = readOnlyEdit(this);
    LabelEmetteur = new QLabel(QStringLiteral("Nom de l'émetteur"), this);
    Emetteur = readOnlyEdit(this);

    auto* current = new QGridLayout;
    current->addWidget(LabelFichier, 0, 0);
    current->addWidget(Fichier, 0, 1);
    current->addWidget(LabelEmetteur, 1, 0);
    current->addWidget(Emetteur, 1, 1);
    current->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LaGrille, 1);
    layout->addLayout(current);
    setFixedSize(900, 480);

    MenuContextuel = new QMenu(this);
    MenuEffacerUn = MenuContextuel->addAction(QStringLiteral("&Effacer l'enregistrement"));
    MenuEffacerUn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    MenuEffacerTous = MenuContextuel->addAction(QStringLiteral("Effacer sur une &période"));
    MenuEffacerTous->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Added to the dialog with a window context, so the shortcuts work without opening the menu.
    // Their enabled state is set by MenuContextuelPopup, and the handlers check the row again
    // themselves.
    for (QAction* a : MenuContextuel->actions()) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    connect(MenuEffacerUn, &QAction::triggered, this, guardedSlot(this, &TFicheLogImport::MenuEffacerUnClick));
    connect(MenuEffacerTous, &QAction::triggered, this, guardedSlot(this, &TFicheLogImport::MenuEffacerTousClick));
    connect(LaGrille, &QWidget::customContextMenuRequested, this, guardedSlot(this, [this](const QPoint& pos) {
                MenuContextuelPopup();
                MenuContextuel->popup(LaGrille->viewport()->mapToGlobal(pos));
            }));
    connect(LaGrille, &TEnhancedDBGrid::titleClicked, this,
            guardedSlot(this, [this](int column) { DBTools->Ordre(column); }));
    // All three signals go to the same handler, so the fields clear when the dataset closes and
    // follow each row move.
    connect(LaRequete, &db::Dataset::opened, this, guardedSlot(this, &TFicheLogImport::LaRequeteAfterOpen));
    connect(LaRequete, &db::Dataset::closed, this, guardedSlot(this, &TFicheLogImport::LaRequeteAfterOpen));
    connect(LaRequete, &db::Dataset::currentRowChanged, this,
            guardedSlot(this, &TFicheLogImport::LaRequeteAfterOpen));

    // Opened after the connections, so the first open already formats the columns and fills the
    // fields.
    LaRequete->open();
    MenuContextuelPopup();
}

TFicheLogImport::~TFicheLogImport()
{
    // Cuts the dataset's signals and detaches the grid first, so the dataset's signals during
    // destruction no longer reach handlers that use the grid or fields.
    disconnect(LaRequete, nullptr, this, nullptr);
    LaGrille->setDataset(nullptr);
}

bool TFicheLogImport::hasCurrentRow() const
{
    // False on a closed dataset or when there is no current row.
    return LaRequete->isOpen() && LaRequete->currentRow() >= 0;
}

void TFicheLogImport::LaRequeteAfterOpen()
{
    if (LaRequete->isOpen()) {
        for (const Column& c : kColumns) {
            const QString field = QString::fromLatin1(c.field);
            if (!LaRequete->hasField(field))
                continue;
            LaRequete->setDisplayLabel(field, QString::fromUtf16(c.title));
            LaRequete->setDisplayWidth(field, c.width);
            if (c.date)
                LaRequete->setDisplayFormat(field, QStringLiteral("DD/MM/YYYY"));
            LaGrille->SetColumnAlignment(field, c.alignment | Qt::AlignVCenter);
            LaGrille->SetTitleAlignment(field, Qt::AlignHCenter | Qt::AlignVCenter);
        }
    }
    const bool row = hasCurrentRow();
    Fichier->setText(row ? (*LaRequete)[QStringLiteral("NOM_FICHIER")].toString() : QString());
    Emetteur->setText(row ? (*LaRequete)[QStringLiteral("NOM_EMT")].toString() : QString());
}

void TFicheLogImport::MenuContextuelPopup()
{
    const bool row = hasCurrentRow();
    MenuEffacerUn->setEnabled(row);
    // Deleting over a period needs a current row and a registered choosePeriod callback.
    MenuEffacerTous->setEnabled(row && bool(windows().choosePeriod));
}

void TFicheLogImport::refresh()
{
    RefreshUniDataSet(*LaRequete);
}

void TFicheLogImport::MenuEffacerUnClick()
{
    if (!hasCurrentRow())
        return;
    if (!ui::prompts().confirm(QStringLiteral("Effacer l'enregistrement ?")))
        return;
    // The import is identified by its import date and time, read before the deletion.
    const QDateTime moment = (*LaRequete)[QStringLiteral("DATE_IMPORT")].toDateTime();
    // A refusal is shown; the list is read again all the same.
    guarded(this, [&] { sandre::deleteImport(LaRequete->connection(), moment); });
    refresh();
}

void TFicheLogImport::MenuEffacerTousClick()
{
    if (!hasCurrentRow() || !windows().choosePeriod)
        return;
    // A cancelled choice of period returns nothing, and nothing is deleted.
    const auto period = windows().choosePeriod(this);
    if (!period)
        return;
    const auto [debut, fin] = *period;
    const QString text = QStringLiteral("Effacer les enregistrements entre le %1 et le %2 ?")
                             .arg(debut.toString(QStringLiteral("dd/MM/yyyy")), fin.toString(QStringLiteral("dd/MM/yyyy")));
    if (!ui::prompts().confirm(text))
        return;
    // As for a single record, the list is read again even if the deletion fails.
    guarded(this, [&] { sandre::deleteImports(LaRequete->connection(), debut, fin); });
    refresh();
}

} // namespace quendal
