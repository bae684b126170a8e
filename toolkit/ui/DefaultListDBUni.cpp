/*
 * Builds a list dialog around a query and an enhanced grid, attaches the TDBToolsUni companion to
 * the grid, and routes a context menu, its shortcuts, double-clicks, Enter, typed characters and
 * title clicks to the companion's tools or to InsertEdit. The grid shows either LaRequete or a
 * dataset given to UseTable, and every handler goes through dataset() to pick the one in use. The
 * list opens on the first show. After each action that can change the row count, the caption is
 * rewritten and MenuState enables or disables the items. Each menu handler first checks through
 * acts that its item is visible and enabled, so a shortcut cannot run a tool the menu would
 * refuse.
 */
#include "toolkit/ui/DefaultListDBUni.h"

#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/GridRules.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include <exception>

namespace quendal {

TFormDefaultListDBUni::TFormDefaultListDBUni(QWidget* parent, db::Connection& connection) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Liste des "));
    // Created with empty SQL: OpenList does not open it until the derived window has given it
    // text.
    LaRequete = new db::Query(connection, QString(), this);
    LaGrille = new TEnhancedDBGrid(this);
    LaGrille->setDataset(LaRequete);
    LaGrille->SetBoldTitles(true);
    LaGrille->SetTitleRowHeight(16);
    LaGrille->SetAdjustColumnsWidth(true);
    LaGrille->SetAllwaysShowVScroll(true);
    LaGrille->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LaGrille->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LaGrille);

    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(LaGrille);
    DBTools->SetFilterLines(5);
    DBTools->Zoom = 100;
    DBTools->Orientation = xlPortrait;
    DBTools->OpenOffice = false;

    MenuContextuel = new QMenu(this);
    // Builds one item with its caption, shortcut and handler; the returned action is stored in the
    // matching member for MenuState and acts.
    auto item = [this](const QString& caption, const QKeySequence& key, void (TFormDefaultListDBUni::*slot)()) {
        QAction* a = MenuContextuel->addAction(caption);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a); // the shortcuts work without the menu
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    MenuModifier = item(QStringLiteral("&Modifier"), QKeySequence(Qt::CTRL | Qt::Key_M),
                        &TFormDefaultListDBUni::MenuModifierClick);
    // Modifier is the menu's default action; double-click and Enter reach it too, through
    // LaGrilleDblClick.
    MenuContextuel->setDefaultAction(MenuModifier);
    MenuAjouter = item(QStringLiteral("&Ajouter"), QKeySequence(Qt::CTRL | Qt::Key_A),
                       &TFormDefaultListDBUni::MenuAjouterClick);
    MenuSupprimer = item(QStringLiteral("&Supprimer"), QKeySequence(Qt::CTRL | Qt::Key_S),
                         &TFormDefaultListDBUni::MenuSupprimerClick);
    MenuImprimer = item(QStringLiteral("&Imprimer"), QKeySequence(Qt::CTRL | Qt::Key_I),
                        &TFormDefaultListDBUni::MenuImprimerClick);
    MenuApercuEcran = item(QStringLiteral("A&perçu à l'écran"), QKeySequence(Qt::CTRL | Qt::Key_P),
                           &TFormDefaultListDBUni::MenuApercuEcranClick);
    MenuSeparateur = MenuContextuel->addSeparator();
    MenuRechercher = item(QStringLiteral("&Rechercher"), QKeySequence(Qt::CTRL | Qt::Key_R),
                          &TFormDefaultListDBUni::MenuRechercherClick);
    MenuTrier = item(QStringLiteral("&Trier"), QKeySequence(Qt::CTRL | Qt::Key_T),
                     &TFormDefaultListDBUni::MenuTrierClick);
    MenuFiltrer = item(QStringLiteral("&Filtrer"), QKeySequence(Qt::CTRL | Qt::Key_F),
                       &TFormDefaultListDBUni::MenuFiltrerClick);
    // The doubled ampersand shows a literal & in the caption.
    MenuDefaut = item(QStringLiteral("S&upprimer filtres && tris"), QKeySequence(Qt::CTRL | Qt::Key_U),
                      &TFormDefaultListDBUni::MenuDefautClick);

    // MenuState runs before the menu pops up, so the items match the rows at that moment; the
    // position arrives in viewport coordinates and is mapped from there.
    connect(LaGrille, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        MenuContextuelPopup();
        MenuContextuel->popup(LaGrille->viewport()->mapToGlobal(pos));
    });
    connect(LaGrille, &QAbstractItemView::doubleClicked, this, &TFormDefaultListDBUni::LaGrilleDblClick);
    // Enter in the grid acts as a double-click: it opens the current row's card.
    connect(LaGrille, &TEnhancedDBGrid::enterPressed, this, &TFormDefaultListDBUni::LaGrilleDblClick);
    connect(LaGrille, &TEnhancedDBGrid::keyPressed, this, &TFormDefaultListDBUni::LaGrilleKeyPress);
    connect(LaGrille, &TEnhancedDBGrid::titleClicked, this, &TFormDefaultListDBUni::LaGrilleTitleClick);
    // Run once before any dataset is open, so the items that need rows start disabled.
    MenuState();
}

TFormDefaultListDBUni::~TFormDefaultListDBUni()
{
    // The grid must let go of the dataset before the query dies.
    LaGrille->setDataset(nullptr);
}

void TFormDefaultListDBUni::UseTable(db::Dataset* table)
{
    m_table = table;
    // The grid follows dataset(): the table, or LaRequete again when table is nullptr.
    LaGrille->setDataset(dataset());
    MenuState();
}

db::Dataset* TFormDefaultListDBUni::dataset() const
{
    return m_table ? m_table : static_cast<db::Dataset*>(LaRequete);
}

void TFormDefaultListDBUni::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_opened limits this to the first show; later shows keep the list's filters, order and
    // position.
    if (!m_opened)
        OpenList();
}

void TFormDefaultListDBUni::OpenList()
{
    m_opened = true;
    db::Dataset* ds = dataset();
    // A table is opened as it is; a query only when its SQL has non-blank text, so a window shown
    // before its SQL is set shows an empty list and no error.
    if (!ds->isOpen() && (m_table || !LaRequete->sql().trimmed().isEmpty())) {
        try {
            ds->open();
        } catch (const db::DbError& e) {
            // After a failed open the caption is still updated, with a count of 0 since the
            // dataset stays closed.
            ui::prompts().message(ui::MessageKind::Error, e.message());
        }
    }
    UpdateCaption();
}

void TFormDefaultListDBUni::UpdateCaption()
{
    db::Dataset* ds = dataset();
    setWindowTitle(recordCountCaption(windowTitle(), ds->isOpen() ? ds->rowCount() : 0));
    MenuState();
}

void TFormDefaultListDBUni::MenuState()
{
    db::Dataset* ds = dataset();
    // Items acting on a row need an open dataset with at least one row; Ajouter and the reset stay
    // usable on an empty or closed list.
    const bool rows = ds && ds->isOpen() && ds->rowCount() > 0;
    for (QAction* a : {MenuModifier, MenuSupprimer, MenuRechercher, MenuTrier, MenuFiltrer, MenuImprimer,
                       MenuApercuEcran})
        a->setEnabled(rows);
    MenuAjouter->setEnabled(true);
    MenuDefaut->setEnabled(true);
    // Sorting rewrites SQL, so the item is hidden for a table; hidden, it is also refused by acts,
    // which stops its shortcut.
    MenuTrier->setVisible(m_table == nullptr);
}

void TFormDefaultListDBUni::Modifier()
{
    if (!acts(MenuModifier))
        return;
    openCard(DBTools->CurrentKeyText(), dsEdit);
}

void TFormDefaultListDBUni::openCard(const QString& keyValues, TDataSetState state)
{
    db::Dataset* ds = dataset();
    // The row is taken before the card runs, since the card may move the dataset; -1 for a closed
    // dataset means no return afterwards.
    const int row = ds && ds->isOpen() ? ds->currentRow() : -1;
    QString failure;
    try {
        InsertEdit(keyValues, state);
        return;
    } catch (const db::DbError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The card could not save: the user learns why, and the list stays on
    // the row that was being edited, ready for another try.
    if (row >= 0 && dataset() == ds && ds->isOpen() && ds->currentRow() != row)
        ds->moveTo(row);
    ui::prompts().message(ui::MessageKind::Error, QStringLiteral("Erreur : ") + failure);
}

void TFormDefaultListDBUni::InsertEdit(const QString&, TDataSetState) {}

void TFormDefaultListDBUni::LaGrilleDblClick()
{
    MenuState();
    // MenuState is refreshed first because the rows may have changed since it last ran, and
    // Modifier acts only when acts(MenuModifier) passes.
    Modifier();
}

void TFormDefaultListDBUni::LaGrilleKeyPress(QChar key)
{
    DBTools->FindFirst(key);
}

void TFormDefaultListDBUni::LaGrilleTitleClick(int column)
{
    // Only a query is sorted by a title click; a table has no SQL to rewrite.
    if (!m_table)
        DBTools->Ordre(column);
}

void TFormDefaultListDBUni::MenuContextuelPopup()
{
    MenuState();
}

void TFormDefaultListDBUni::MenuModifierClick()
{
    Modifier();
}

void TFormDefaultListDBUni::MenuAjouterClick()
{
    if (!acts(MenuAjouter))
        return;
    // The caption is refreshed whatever the card's outcome, as a row may have been added.
    openCard(QString(), dsInsert);
    UpdateCaption();
}

void TFormDefaultListDBUni::MenuSupprimerClick()
{
    if (!acts(MenuSupprimer))
        return;
    // Every deletion of the program is confirmed first.
    if (!ui::prompts().confirm(QStringLiteral("Voulez vous supprimer cet enregistrement ?"),
                               QStringLiteral("Confirmation")))
        return;
    DBTools->Supprimer();
    // A deletion lowers the count, so the caption and the menu states are recomputed.
    UpdateCaption();
}

void TFormDefaultListDBUni::MenuImprimerClick()
{
    if (acts(MenuImprimer))
        DBTools->Imprimer(false, false);
}

void TFormDefaultListDBUni::MenuApercuEcranClick()
{
    if (acts(MenuApercuEcran))
        DBTools->Imprimer(true, false);
}

void TFormDefaultListDBUni::MenuRechercherClick()
{
    if (acts(MenuRechercher))
        DBTools->Rechercher();
}

void TFormDefaultListDBUni::MenuTrierClick()
{
    if (acts(MenuTrier))
        DBTools->Trier();
}

void TFormDefaultListDBUni::MenuFiltrerClick()
{
    if (!acts(MenuFiltrer))
        return;
    DBTools->Filtrer();
    // A filter can change the row count, so the caption and menu states follow it.
    UpdateCaption();
}

void TFormDefaultListDBUni::MenuDefautClick()
{
    if (!acts(MenuDefaut))
        return;
    DBTools->SetDefaut();
    // Back on DefaultQuery the count changes again; the caption follows it.
    UpdateCaption();
}

} // namespace quendal
