/*
 * Lists the measuring points of one collection system in a fixed-size window whose only command
 * opens a point's event journal by double click. The constructor removes the inherited list form's
 * context menu, window shortcuts and its print, preview and search entries, then rebinds the
 * double click. It opens the query filtered on the system's code and shows only the columns of
 * kPointListColumns.
 */
#include "journal/ui/ListePointRes.h"

#include "journal/core/NetworkPointList.h"
#include "journal/ui/JournalFields.h"
#include "journal/ui/SaisieEvenement.h"
#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>

namespace quendal {

using namespace journal;

TFicheListePointRes::TFicheListePointRes(QWidget* aOwner, const QString& aStep)
    : TFormDefaultListDBUni(aOwner, dataConnection())
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Liste des points de mesure"));
    // No context menu, nor its shortcuts: the list only opens journals.
    LaGrille->setContextMenuPolicy(Qt::NoContextMenu);
    // Removing the window's actions also stops their shortcuts from firing.
    for (QAction* a : actions())
        removeAction(a);
    for (QAction* a : {MenuImprimer, MenuApercuEcran, MenuRechercher}) {
        a->setEnabled(false);
        a->setVisible(false);
    }
    // A double click opens the journal; Enter does nothing.
    disconnect(LaGrille, &QAbstractItemView::doubleClicked, this, &TFormDefaultListDBUni::LaGrilleDblClick);
    disconnect(LaGrille, &TEnhancedDBGrid::enterPressed, this, &TFormDefaultListDBUni::LaGrilleDblClick);
    connect(LaGrille, &QAbstractItemView::doubleClicked, this,
            guardedSlot(this, [this] { TFicheListePointRes::LaGrilleDblClick(); }));
    LaGrille->SetTitleRowHeight(32);
    LaGrille->setSelectionBehavior(QAbstractItemView::SelectRows);
    LaGrille->setEditTriggers(QAbstractItemView::NoEditTriggers);

    // The code derived from aStep is bound to the statement's parameter; the default query is
    // recorded after setSql and before open.
    CODE_OUVRAGE = networkCodeOf(dataConnection(), aStep);
    LaRequete->setSql(networkPointsSql());
    LaRequete->bind(QStringLiteral("CODE_OUVRAGE"), CODE_OUVRAGE);
    DBTools->SetDefaultQuery(LaRequete->sql());
    LaRequete->open();
    // Every field is hidden first, so any field the statement returns that kPointListColumns does
    // not list stays hidden.
    for (int i = 0; i < LaRequete->fieldCount(); ++i)
        LaRequete->setVisible(LaRequete->fieldInfo(i).name, false);
    for (const PointListColumn& col : kPointListColumns) {
        const QString field = QString::fromLatin1(col.field);
        LaRequete->setVisible(field, true);
        listColumn(LaRequete, LaGrille, field, QString::fromUtf8(col.title), col.width, col.alignment);
    }
    setFixedSize(1062, 427);
}

void TFicheListePointRes::LaGrilleDblClick()
{
    // Nothing happens without a current row, for example on an empty list.
    if (!LaRequete->isOpen() || LaRequete->currentRow() < 0)
        return;
    const int ptm = LaRequete->field(QStringLiteral("CODE_PTM")).toInt();
    // The journal runs modally on the stack while the list is hidden, and the list reappears once
    // the journal is closed.
    TFicheSaisieEvenementResPt journal(this, ptm);
    hide();
    journal.exec();
    show();
}

} // namespace quendal
