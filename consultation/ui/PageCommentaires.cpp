/*
 * Builds the comments-and-events tab and reloads it for the window's period. The constructor makes
 * a query, companion tools and grid for each list through listGrid. It adds the measuring-point
 * list and its selector only when network is true, and the delete menu only outside the main
 * edition. refresh sets each companion's default statement before opening its query, keying every
 * query by code(), which yields the collection system's code or the plant's. Double-clicks read
 * the current row of the clicked grid's query; a declassification that is written refreshes that
 * query, asks the window to recompute and raises refresh flags.
 */
#include "consultation/ui/PageCommentaires.h"

#include "consultation/core/Actions.h"
#include "consultation/ui/Affichage.h"
#include "consultation/ui/Grids.h"
#include "plant/ui/TwoColumnDelegate.h"
#include "platform/db/Query.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/Protection.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendal {

using namespace consultation;

namespace {

// Each entry gives a field, its title, its width and its alignment, in display order. The widths
// of the three lists sum to 936, 935 and 934, so the lists keep nearly one overall width.
const std::vector<GridColumn> kCommentColumns{
    {"DATE_DEBUT", "Date de début", 100, Qt::AlignCenter},
    {"DATE_FIN", "Date de fin", 100, Qt::AlignCenter},
    {"C_TEXTE", "Commentaires", 736, Qt::AlignLeft},
};

// The event lists trade comment width for the event's date, code and name: 736 becomes 535.
const std::vector<GridColumn> kEventColumns{
    {"DATE_EV", "Date de l'événement", 100, Qt::AlignCenter},
    {"TYPE_EV", "Code de l'événement", 100, Qt::AlignCenter},
    {"NOM_EV", "Nom de l'événement", 200, Qt::AlignLeft},
    {"C_TEXTE", "Commentaires", 535, Qt::AlignLeft},
};

// The measuring-point list adds PMO_LIBELLE, narrowing the comment column again, to 334.
const std::vector<GridColumn> kPointEventColumns{
    {"DATE_EV", "Date de l'événement", 100, Qt::AlignCenter},
    {"PMO_LIBELLE", "Point de mesure", 200, Qt::AlignLeft},
    {"TYPE_EV", "Code de l'événement", 100, Qt::AlignCenter},
    {"NOM_EV", "Nom de l'événement", 200, Qt::AlignLeft},
    {"C_TEXTE", "Commentaires", 334, Qt::AlignLeft},
};

// A list of the tab: its query, companion (sorting the shortened text by the
// whole one) and grid, its dates shown "DD/MM/YYYY".
TEnhancedDBGrid* listGrid(QWidget* parent, db::Query* q, TDBToolsUni* tools, int titleHeight,
                          const std::vector<GridColumn>& columns, const QString& textField)
{
    // The map entry reads "COMMENTAIRE=C_TEXTE" for the comment list and "COM_EV=C_TEXTE" for both
    // event lists.
    tools->SetMapField({textField + QStringLiteral("=C_TEXTE")});
    TEnhancedDBGrid* grid = consultationGrid(parent, q, tools, titleHeight, true);
    setGridColumns(grid, q, columns);
    // The formats are applied on every opened signal, since refresh opens a new statement each
    // time. The hasField check skips any of the three date fields the opened statement lacks.
    QObject::connect(q, &db::Dataset::opened, q, [q] {
        for (const char* field : {"DATE_DEBUT", "DATE_FIN", "DATE_EV"})
            if (q->hasField(QString::fromLatin1(field)))
                q->setDisplayFormat(QString::fromLatin1(field), QStringLiteral("DD/MM/YYYY"));
    });
    return grid;
}

// An event's row: light orange when it stands out.
void colourEvents(TEnhancedDBGrid* grid, db::Query* q)
{
    // The grid holds a single draw hook, and this assignment replaces any earlier one. A selected
    // row keeps its highlight; any other row is tinted when eventStandsOut accepts its NATURE and
    // DECLASS_EVT.
    grid->OnDrawColumnCell = [q](TEnhancedDBGrid::CellDrawContext& cell) {
        if (!cell.selected
            && eventStandsOut(q->value(cell.row, QStringLiteral("NATURE")).toString(),
                              q->value(cell.row, QStringLiteral("DECLASS_EVT")).toString()))
            cell.background = eventColour();
    };
}

} // namespace

TPageCommentaires::TPageCommentaires(TFicheConsultationAnalyse& w, bool network) : ConsultationTab(w), m_network(network)
{
    auto* comments = new QGroupBox(QStringLiteral(" Commentaires (trame OPE) "), this);
    RequeteMBCommentaire = new db::Query(dataConnection(), QString(), this);
    DBToolsCommentaire = new TDBToolsUni(this);
    GrilleMBCommentaire = listGrid(comments, RequeteMBCommentaire, DBToolsCommentaire, 16, kCommentColumns,
                                   QStringLiteral("COMMENTAIRE"));
    (new QVBoxLayout(comments))->addWidget(GrilleMBCommentaire);

    auto* events = new QGroupBox(QStringLiteral(" Evenements (trame EVO) "), this);
    RequeteMBEvenement = new db::Query(dataConnection(), QString(), this);
    DBToolsEvenement = new TDBToolsUni(this);
    GrilleMBEvenement = listGrid(events, RequeteMBEvenement, DBToolsEvenement, 32, kEventColumns,
                                 QStringLiteral("COM_EV"));
    // The event grid gets the stand-out colouring on top of what listGrid set up; the comment grid
    // does not.
    colourEvents(GrilleMBEvenement, RequeteMBEvenement);
    (new QVBoxLayout(events))->addWidget(GrilleMBEvenement);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(comments, 1);
    layout->addWidget(events, 1);

    // Only the collection system's tab builds these widgets; on the plant's tab they stay nullptr.
    if (network) {
        auto* points = new QGroupBox(QStringLiteral(" Evenements (Points de mesure) "), this);
        PointMesureEvt = selectorCombo(points, 8, QStringLiteral("Choix du point de mesure affiché"), w.header().pointsEvt);
        BoutonTousEvt = new QPushButton(QStringLiteral("Tous"), points);
        RequeteMBEvtPtm = new db::Query(dataConnection(), QString(), this);
        DBToolsEvtPtm = new TDBToolsUni(this);
        GrilleEvtPtm = listGrid(points, RequeteMBEvtPtm, DBToolsEvtPtm, 32, kPointEventColumns,
                                QStringLiteral("COM_EV"));
        colourEvents(GrilleEvtPtm, RequeteMBEvtPtm);
        auto* bar = new QHBoxLayout;
        bar->addWidget(selectorGroup(points, QStringLiteral(" Point de mesure "), PointMesureEvt, BoutonTousEvt), 1);
        bar->addStretch(1);
        auto* pointLayout = new QVBoxLayout(points);
        pointLayout->addLayout(bar);
        pointLayout->addWidget(GrilleEvtPtm, 1);
        layout->addWidget(points, 1);
        // Choosing a point reloads all lists, not only the point list, because refresh reopens
        // every query.
        connect(PointMesureEvt, &QComboBox::activated, this, guardedSlot(&w, [this] { refresh(); }));
        // Clears the point selection, then reloads like a pick.
        connect(BoutonTousEvt, &QPushButton::clicked, this, guardedSlot(&w, [this] {
                    PointMesureEvt->setCurrentIndex(-1);
                    refresh();
                }));
        // Passing GrilleEvtPtm lets EvenementDblClick tell point events from the others by grid
        // identity.
        connect(GrilleEvtPtm, &QAbstractItemView::doubleClicked, this,
                guardedSlot(&w, [this] { EvenementDblClick(GrilleEvtPtm); }));
    }

    // The sibling edition deletes comments from the list's menu.
    if (!w.mainEdition()) {
        MenuListeCommentaire = new QMenu(this);
        MenuSupprimer = MenuListeCommentaire->addAction(QStringLiteral("&Supprimer"));
        MenuSupprimer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        MenuSupprimer->setShortcutContext(Qt::WidgetShortcut);
        // Adding the action to the grid, with a widget shortcut context, makes Ctrl+S act only
        // while the grid has focus, even when the menu is closed.
        GrilleMBCommentaire->addAction(MenuSupprimer);
        GrilleMBCommentaire->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(GrilleMBCommentaire, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // The menu item is enabled only when a comment is current and the user is an
            // administrator.
            MenuSupprimer->setEnabled(RequeteMBCommentaire->currentRow() >= 0 && GetAdmin());
            MenuListeCommentaire->exec(GrilleMBCommentaire->viewport()->mapToGlobal(at));
        });
        connect(MenuSupprimer, &QAction::triggered, this, guardedSlot(&w, [this] {
                    // The shortcut works as the menu would offer it.
                    if (RequeteMBCommentaire->currentRow() >= 0 && GetAdmin())
                        MenuSupprimerClick();
                }));
    }
    connect(GrilleMBCommentaire, &QAbstractItemView::doubleClicked, this,
            guardedSlot(&w, [this] { CommentaireDblClick(); }));
    connect(GrilleMBEvenement, &QAbstractItemView::doubleClicked, this,
            guardedSlot(&w, [this] { EvenementDblClick(GrilleMBEvenement); }));
}

// The network tab keys its queries by the window's sySandre, the plant's tab by its step.
QString TPageCommentaires::code() const
{
    return m_network ? window().sySandre() : window().step();
}

void TPageCommentaires::refresh()
{
    TFicheConsultationAnalyse& w = window();
    const Period period = w.period();
    // Each companion gets its default statement before its query is opened for the period.
    setDefaultStatement(DBToolsCommentaire, RequeteMBCommentaire, commentsDefault(code(), m_network));
    openStatement(RequeteMBCommentaire, comments(code(), m_network, period));
    setDefaultStatement(DBToolsEvenement, RequeteMBEvenement, eventsDefault(code(), m_network));
    openStatement(RequeteMBEvenement, events(code(), m_network, period));
    // An empty selection leaves point unset, so pointEvents receives nullopt. A non-numeric code
    // would become 0 through toInt.
    if (m_network) {
        std::optional<int> point;
        const QString selected = selectedCode(PointMesureEvt, w.header().pointsEvt);
        if (!selected.isEmpty())
            point = selected.toInt();
        setDefaultStatement(DBToolsEvtPtm, RequeteMBEvtPtm, pointEventsDefault(w.sySandre()));
        openStatement(RequeteMBEvtPtm, pointEvents(w.sySandre(), point, period));
    }
    // For this class refreshFlag always holds a value, RefreshOnglet3 or RefreshOnglet2, so
    // dereferencing it is sound.
    w.flags().clear(*refreshFlag());
}

void TPageCommentaires::CommentaireDblClick()
{
    const QString text = currentValue(RequeteMBCommentaire, QStringLiteral("COMMENTAIRE")).toString();
    // A comment that is empty or only whitespace opens no dialog.
    if (text.trimmed().isEmpty())
        return;
    TFicheAffichageCommentaire display(&window(), text);
    display.exec();
}

void TPageCommentaires::EvenementDblClick(TEnhancedDBGrid* grid)
{
    // The cast assumes every grid passed here shows a db::Query. Having no dataset or no current
    // row ends the call.
    auto* q = static_cast<db::Query*>(grid->dataset());
    if (!q || q->currentRow() < 0)
        return;
    const auto value = [q](const char* field) { return currentValue(q, QString::fromLatin1(field)); };
    EventKey event;
    // On the plant's tab GrilleEvtPtm is nullptr, so event.point is false for every grid there.
    event.point = grid == GrilleEvtPtm;
    if (event.point) {
        // Point events are keyed by CODE_PTM; the other events are keyed by their structure code
        // and its two type fields.
        event.codePtm = value("CODE_PTM").toInt();
    } else {
        event.codeOuvr = value("CODE_OUVR").toString();
        event.typeOuvrage = value("TYPE_OUVRAGE").toString();
        event.typeOuvrageLoc = value("TYPE_OUVRAGE_LOC").toString();
    }
    event.dateEv = value("DATE_EV").toDateTime();
    event.typeEv = value("TYPE_EV").toString();
    event.finalite = value("FINALITE").toString();
    const QString stored = value("DECLASS_EVT").toString();

    // The dialog lives in its own scope, so it is closed and destroyed before anything is written.
    bool checked = false;
    {
        TFicheAffichageEvenement display(&window(), value("COM_EV").toString(), stored);
        // The declassification box is shown only when declassificationOffered accepts the admin
        // state and the event type.
        display.Declassement->setVisible(declassificationOffered(GetAdmin(), event.typeEv));
        display.exec();
        checked = display.Declassement->isChecked();
    }
    // nullopt means nothing needs writing, for example when the box state matches what was stored.
    const std::optional<QString> write = declassificationToWrite(GetAdmin(), checked, stored);
    if (!write)
        return;
    // The plant recomputed: the event's own on the plant's tab, the plant
    // whose collection system it is otherwise.
    const QString plant = m_network ? window().step() : event.codeOuvr;
    // declassify receives the window's computations so the chosen plant can be recomputed.
    const DeclassOutcome outcome = declassify(dataConnection(), event, *write, plant, consultationComputations());
    if (outcome.written) {
        guarded(&window(), [q] { q->refresh(); });
        window().setDoCalc();
        // This sets every flag from 0 to FlagCount - 1 except RefreshOnglet2, including this tab's
        // own RefreshOnglet3 on the network tab.
        for (int f = 0; f < FlagCount; ++f)
            if (f != RefreshOnglet2)
                window().flags().set(Flag(f));
    }
    // Any error is shown even after a write succeeded.
    if (!outcome.error.isEmpty())
        showActionError(outcome.error);
}

void TPageCommentaires::MenuSupprimerClick()
{
    // The key is read before the prompt, while the row is still current.
    const int code = currentValue(RequeteMBCommentaire, QStringLiteral("CODE_COMMENTAIRE")).toInt();
    {
        // Declining the access-code dialog deletes nothing.
        TFicheProtectionLocal prompt(&window());
        if (prompt.exec() != QDialog::Accepted)
            return;
    }
    deleteComment(dataConnection(), code);
    // The list is refreshed; no refresh flag or recompute follows a deletion.
    RequeteMBCommentaire->refresh();
}

} // namespace quendal
