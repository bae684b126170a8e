/*
 * Lists the measurement points of the plant, of its collection system or of both in a grid chosen
 * by three radio buttons, and offers adding, modifying, deleting, duplicating, renumbering,
 * checking and exporting them. Each radio button reopens the list through openList. Each action
 * calls a plant routine or an editor window from the card's registry, then DoRefreshOnglet2
 * reopens the list with the filter still checked. Which buttons are enabled follows the current
 * row through updateButtons, run on every row change and after every reopen, while applyAccess
 * governs adding. Modifying or deleting a point can raise the card's recalculation flags, and key
 * presses on the grid reach GrillePointMesureKeyDown through the page's event filter.
 */
#include "plant/ui/PagePointMesure.h"

#include "plant/ui/GridKeys.h"
#include "plant/ui/Station.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/Globals.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/Protection.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quendal {

using plant::ListedPoint;
using plant::PointFilter;

namespace {

// The columns shown: field, title, width, centred.
struct Column {
    const char* field;
    const char* title;
    int width;
    bool centred;
};
// Each entry also becomes one line "field;width;0" of the layout that openList restores, e.g.
// "PMO_CODE;80;0" for the first.
const Column kColumns[] = {
    {"PMO_CODE", "Code du point", 80, false},
    {"PMO_LOC_GLOBALE", "Code de la localisation", 80, true},
    {"PMO_LIBELLE", "Nom du point", 291, false},
    {"LIBELLE", "Localisation globale", 220, false},
    {"LIBELLEDO", "Taille du déversoir", 125, true},
    {"LIBELLEDO2", "Type de déversoir", 125, true},
};

// The kinds of the type dialog.
enum PointKind { PhysicalPlant = 0, RegulatoryPlant = 1, PhysicalSystem = 2, RegulatorySystem = 3 };

// editorOfKind returns this for an unknown kind, so the reference it returns outlives the call for
// every kind.
const CardWindowRegistry::PointEditor kNoEditor;

// Unlike the measurement tab's buttons, these start enabled; the constructor then disables those
// that depend on a current row.
QPushButton* button(QWidget* parent, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

} // namespace

CardPage* makePagePointMesure(TFicheStation& card)
{
    return new TPagePointMesure(card);
}

TPagePointMesure::TPagePointMesure(TFicheStation& card) : CardPage(card)
{
    BoutonExportation = button(this, QStringLiteral("Exportation"), QString());
    RadioStation = new QRadioButton(QStringLiteral("Station"), this);
    RadioSyst = new QRadioButton(QStringLiteral("Système de collecte"), this);
    RadioTous = new QRadioButton(QStringLiteral("Tous"), this);
    // "Tous" is checked from the start, so the first DoRefreshOnglet2 lists every point.
    RadioTous->setChecked(true);

    GroupePointMesure = new QGroupBox(QStringLiteral(" Point de mesure "), this);
    BoutonAjoutePointMesure =
        button(GroupePointMesure, QStringLiteral("Ajouter"), QStringLiteral("Insérer un nouveau point de mesure"));
    BoutonModifiePointMesure = button(GroupePointMesure, QStringLiteral("Modifier"),
                                      QStringLiteral("Modifier le point de mesure sélectionné"));
    BoutonSupprimePointMesure = button(GroupePointMesure, QStringLiteral("Supprimer"),
                                       QStringLiteral("Enlever le point de mesure sélectionné"));
    BoutonCopiePointMesure =
        button(GroupePointMesure, QStringLiteral("Dupliquer"), QStringLiteral("Duplique un point physique"));
    BoutonControle = button(GroupePointMesure, QStringLiteral("Contrôle"),
                            QStringLiteral("Vérifie que tous les points de mesures physiques sont utilisés pour calculer"
                                           " les données réglementaires ou logiques."));
    // The tags pick the action in BoutonsPointMesureClick: 1 adds, 2 modifies, 0 deletes. The copy
    // button's tag is never read there, since it is connected to its own handler.
    SetTag(BoutonAjoutePointMesure, 1);
    SetTag(BoutonModifiePointMesure, 2);
    SetTag(BoutonSupprimePointMesure, 0);
    SetTag(BoutonCopiePointMesure, 1);
    // These three depend on the current row and stay disabled until updateButtons finds one.
    for (QPushButton* b : {BoutonModifiePointMesure, BoutonSupprimePointMesure, BoutonCopiePointMesure})
        b->setEnabled(false);

    RequetePointMesure = new db::Query(dataConnection(), QString(), this);
    GrillePointMesure = new TEnhancedDBGrid(this);
    GrillePointMesure->setDataset(RequetePointMesure);
    GrillePointMesure->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrillePointMesure->setSelectionMode(QAbstractItemView::SingleSelection);
    GrillePointMesure->SetBoldTitles(true);
    GrillePointMesure->SetTitleRowHeight(48);
    GrillePointMesure->SetAdjustColumnsWidth(false);
    SetTag(GrillePointMesure, KeepEnterTag);
    GrillePointMesure->OnDrawColumnCell = [this](TEnhancedDBGrid::CellDrawContext& cell) { drawCell(cell); };
    GrillePointMesure->installEventFilter(this);
    DBToolsPointMesure = new TDBToolsUni(this);
    DBToolsPointMesure->SetDBGrid(GrillePointMesure);
    DBToolsPointMesure->SetLocalIndex(QStringLiteral("CODE_PTM"));

    auto* top = new QHBoxLayout;
    top->addWidget(BoutonExportation);
    top->addStretch();
    top->addWidget(RadioStation);
    top->addWidget(RadioSyst);
    top->addWidget(RadioTous);
    auto* group = new QHBoxLayout(GroupePointMesure);
    for (QPushButton* b : {BoutonAjoutePointMesure, BoutonModifiePointMesure, BoutonSupprimePointMesure,
                           BoutonCopiePointMesure})
        group->addWidget(b);
    group->addStretch();
    group->addWidget(BoutonControle);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupePointMesure);
    layout->addWidget(GrillePointMesure, 1);

    connect(RadioStation, &QRadioButton::clicked, this, guardedSlot(this, &TPagePointMesure::RadioStationClick));
    connect(RadioSyst, &QRadioButton::clicked, this, guardedSlot(this, &TPagePointMesure::RadioSystClick));
    connect(RadioTous, &QRadioButton::clicked, this, guardedSlot(this, &TPagePointMesure::RadioTousClick));
    for (QPushButton* b : {BoutonAjoutePointMesure, BoutonModifiePointMesure, BoutonSupprimePointMesure})
        connect(b, &QPushButton::clicked, this,
                guardedSlot(this, [this, b] { BoutonsPointMesureClick(TagOf(b)); }));
    connect(BoutonCopiePointMesure, &QPushButton::clicked, this,
            guardedSlot(this, &TPagePointMesure::BoutonCopiePointMesureClick));
    connect(BoutonControle, &QPushButton::clicked, this, guardedSlot(this, &TPagePointMesure::BoutonControleClick));
    connect(BoutonExportation, &QPushButton::clicked, this,
            guardedSlot(this, &TPagePointMesure::BoutonExportationClick));
    connect(GrillePointMesure, &QAbstractItemView::doubleClicked, this,
            guardedSlot(this, &TPagePointMesure::GrillePointMesureDblClick));
    connect(GrillePointMesure, &TEnhancedDBGrid::titleClicked, this,
            guardedSlot(this, [this](int column) { DBToolsPointMesure->Ordre(column); }));
    // While an export runs, row changes leave the buttons untouched; openList and the other
    // actions still call updateButtons themselves.
    connect(RequetePointMesure, &db::Dataset::currentRowChanged, this, [this] {
        if (!m_exporting)
            updateButtons();
    });
}

TPagePointMesure::~TPagePointMesure()
{
    // Children are deleted in creation order, so the query goes before the grid; detaching it
    // first keeps the grid from holding a deleted dataset.
    GrillePointMesure->setDataset(nullptr);
}

// Lock and collection system play no part here. Turning administrator mode off disables deleting
// and copying at once; turning it on re-enables them only at the next updateButtons, which checks
// card().admin() itself.
void TPagePointMesure::applyAccess(bool admin, bool, bool)
{
    // Adding needs administrator mode and a kind of point to create.
    const auto& w = cardWindows();
    BoutonAjoutePointMesure->setEnabled(admin && w.selectionType
                                        && (w.pointMesurePhysique || w.pointMesureReglementaire
                                            || w.pointMesurePhysiqueRes || w.pointMesureReglementaireRes));
    if (!admin) {
        BoutonSupprimePointMesure->setEnabled(false);
        BoutonCopiePointMesure->setEnabled(false);
    }
}

QString TPagePointMesure::system() const
{
    // Read from the card's field at each call, so every query and routine uses the code shown at
    // that moment.
    return card().CodeSysteme->text();
}

// --- the list ----------------------------------------------------------

void TPagePointMesure::DoRefreshOnglet2()
{
    // Reopens the list with the checked filter, falling back to all points when neither of the
    // other two is checked.
    if (RadioStation->isChecked())
        RadioStationClick();
    else if (RadioSyst->isChecked())
        RadioSystClick();
    else
        RadioTousClick();
}

void TPagePointMesure::RadioStationClick()
{
    openList(PointFilter::Station);
}

void TPagePointMesure::RadioSystClick()
{
    openList(PointFilter::Systeme);
}

void TPagePointMesure::RadioTousClick()
{
    openList(PointFilter::Tous);
}

void TPagePointMesure::openList(PointFilter filter)
{
    // The query is closed before its SQL and parameters are replaced, and the parameters are
    // cleared so that none from the previous filter remain.
    m_filter = filter;
    RequetePointMesure->close();
    RequetePointMesure->setSql(plant::pointListSql(filter));
    RequetePointMesure->clearParams();
    RequetePointMesure->bind(plant::pointListParams(card().step(), system()));
    // The export and sort helper restarts from the new SQL with no quick sort, so a sort chosen
    // under another filter is dropped.
    DBToolsPointMesure->SetDefaultQuery(RequetePointMesure->sql());
    DBToolsPointMesure->ClearFastSort();
    // A database error leaves the query closed: currentPoint then returns nothing and
    // updateButtons disables modify, delete and copy.
    try {
        RequetePointMesure->open();
    } catch (const db::DbError&) {
        // The list stays closed; the buttons say so.
    }
    if (RequetePointMesure->isOpen()) {
        // Every field is hidden first, so only the six columns of kColumns show, with their titles
        // and alignments.
        for (const db::FieldInfo& f : RequetePointMesure->fields())
            RequetePointMesure->setVisible(f.name, false);
        QStringList layout;
        for (const Column& c : kColumns) {
            const QString field = QString::fromLatin1(c.field);
            RequetePointMesure->setVisible(field, true);
            RequetePointMesure->setDisplayLabel(field, QString::fromUtf8(c.title));
            GrillePointMesure->SetColumnAlignment(field, c.centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
            GrillePointMesure->SetTitleAlignment(field, Qt::AlignCenter);
            layout.append(QStringLiteral("%1;%2;0").arg(field).arg(c.width));
        }
        // The widths are applied only on the first successful open, so column sizes the user
        // changes survive later reopens.
        if (!m_laidOut) {
            GrillePointMesure->restoreColumnsLayout(layout.join(QLatin1Char('\n')));
            m_laidOut = true;
        }
        RequetePointMesure->first();
    }
    // Runs also when the open failed, so the buttons follow a closed list.
    updateButtons();
}

ListedPoint TPagePointMesure::pointAt(int row) const
{
    // Reads the row by index and field name without moving the current row, so listedPoints can
    // walk every row.
    const db::Record r = RequetePointMesure->record(row);
    ListedPoint p;
    p.codePtm = r[QStringLiteral("CODE_PTM")].toInt();
    p.pmoCode = r[QStringLiteral("PMO_CODE")].toString();
    p.libelle = r[QStringLiteral("PMO_LIBELLE")].toString();
    p.categorie = r[QStringLiteral("CATEGORIE")].toString();
    p.typeOuvrage = r[QStringLiteral("TYPE_OUVRAGE")].toString();
    p.typeOuvrageLoc = r[QStringLiteral("TYPE_OUVRAGE_LOC")].toString();
    p.localisation = r[QStringLiteral("PMO_LOC_GLOBALE")].toString();
    p.calcDebit = r[QStringLiteral("PMO_CALC_DEBIT")].toString();
    p.calcCon = r[QStringLiteral("PMO_CALC_CON")].toString();
    return p;
}

std::optional<ListedPoint> TPagePointMesure::currentPoint() const
{
    // -1 both when the query is closed and when it has no current row, e.g. an empty list.
    const int row = RequetePointMesure->isOpen() ? RequetePointMesure->currentRow() : -1;
    if (row < 0)
        return std::nullopt;
    return pointAt(row);
}

QList<ListedPoint> TPagePointMesure::listedPoints() const
{
    QList<ListedPoint> list;
    if (RequetePointMesure->isOpen())
        for (int row = 0; row < RequetePointMesure->rowCount(); ++row)
            list.append(pointAt(row));
    return list;
}

// Maps the kinds returned by the selection dialog to registry editors, following the PointKind
// values 0 to 3.
const CardWindowRegistry::PointEditor& TPagePointMesure::editorOfKind(int kind) const
{
    const auto& w = cardWindows();
    switch (kind) {
    case PhysicalPlant: return w.pointMesurePhysique;
    case RegulatoryPlant: return w.pointMesureReglementaire;
    case PhysicalSystem: return w.pointMesurePhysiqueRes;
    case RegulatorySystem: return w.pointMesureReglementaireRes;
    default: return kNoEditor;
    }
}

const CardWindowRegistry::PointEditor& TPagePointMesure::editorOf(const ListedPoint& point) const
{
    // A point's editor follows two tests: plant or system, then physical or regulatory; e.g. a
    // physical system point gets pointMesurePhysiqueRes.
    if (point.ofPlant())
        return editorOfKind(point.physical() ? PhysicalPlant : RegulatoryPlant);
    return editorOfKind(point.physical() ? PhysicalSystem : RegulatorySystem);
}

void TPagePointMesure::updateButtons()
{
    const auto point = currentPoint();
    const bool admin = card().admin();
    // Copying needs administrator mode, a physical point and the label prompt; modifying needs
    // only a point whose kind has an editor, in any mode.
    BoutonCopiePointMesure->setEnabled(admin && point && point->physical() && cardWindows().libellePoint);
    BoutonModifiePointMesure->setEnabled(point && editorOf(*point));
    // Deleting needs no editor.
    BoutonSupprimePointMesure->setEnabled(point && admin);
}

void TPagePointMesure::drawCell(TEnhancedDBGrid::CellDrawContext& cell) const
{
    // Rows are coloured by the first letter of CATEGORIE: 'L' in greens and 'R' in oranges, with
    // the darker shade when the row is selected.
    const QString category = db::toText(RequetePointMesure->value(cell.row, QStringLiteral("CATEGORIE")));
    if (category.startsWith(QLatin1Char('L')))
        cell.background = cell.selected ? QColor(0, 191, 0) : QColor(204, 255, 204);
    else if (category.startsWith(QLatin1Char('R')))
        cell.background = cell.selected ? QColor(230, 115, 0) : QColor(255, 204, 153);
    // Physical points and any other category keep the grid's own colours.
}

// --- the buttons -------------------------------------------------------

void TPagePointMesure::BoutonsPointMesureClick(int tag)
{
    // Only the add, modify and delete buttons reach here; any other tag does nothing.
    switch (tag) {
    case 1: addPoint(); break;
    case 2: modifyPoint(); break;
    case 0: deletePoint(); break;
    default: break;
    }
}

void TPagePointMesure::addPoint()
{
    // Adding stops silently at each missing piece: no type dialog, a cancelled dialog, or a kind
    // with no editor.
    const auto& choose = cardWindows().selectionType;
    if (!choose)
        return;
    // The dialog gets the collection-system code and returns the PointKind to create.
    const std::optional<int> kind = choose(&card(), system());
    if (!kind)
        return;
    const auto& editor = editorOfKind(*kind);
    if (!editor)
        return;
    // A new point recomputes nothing.
    if (editor(&card(), card().step(), 0).ok)
        DoRefreshOnglet2();
}

void TPagePointMesure::modifyPoint()
{
    const auto point = currentPoint();
    if (!point)
        return;
    const auto& editor = editorOf(*point);
    if (!editor)
        return;
    // The editor gets the point's CODE_PTM and reports whether it was confirmed and whether a
    // recalculation is needed.
    const PointEditorResult result = editor(&card(), card().step(), point->codePtm);
    if (!result.ok)
        return;
    if (result.doCalcul) {
        // A formula, a localisation or measurements changed: the work's
        // regulatory points are computed again before the results.
        plant::CardState& state = card().state();
        (point->ofPlant() ? state.DoCalcPtStep : state.DoCalcPtRes) = true;
        state.FieldsChange();
    }
    // The list is reopened after any confirmed edit, whether or not a recalculation was marked.
    DoRefreshOnglet2();
}

bool TPagePointMesure::AllowDelete()
{
    // Deleting a point that a formula or measurements depend on also needs this local protection
    // dialog to be accepted.
    TFicheProtectionLocal prompt(&card());
    return prompt.exec() == QDialog::Accepted;
}

void TPagePointMesure::deletePoint()
{
    const auto point = currentPoint();
    // Administrator mode is checked again here, independently of the button's state.
    if (!point || !card().admin())
        return;
    auto& c = dataConnection();
    const QString step = card().step();
    const QString res = system();
    // ask fills %1 with the point's code and %2 with its name.
    const auto ask = [&](const char* text) {
        return ui::prompts().confirm(QString::fromUtf8(text).arg(point->pmoCode, point->libelle),
                                     QStringLiteral("Confirmation"));
    };
    bool recalcul = true;
    // The formula check comes first, so a point that is both used in a formula and holding
    // measurements gets the formula warning. Either case asks for confirmation and then the
    // protection dialog.
    if (plant::HasFormulePTM(c, step, res, *point)) {
        if (!ask("Le point de mesure %1 - %2, est utilisé dans au moins une formule de calcul. Continuer ?")
            || !AllowDelete())
            return;
    } else if (plant::HasMesurePTM(c, point->codePtm)) {
        if (!ask("Il y a des mesures sur le point de mesure %1 - %2. Continuer ?") || !AllowDelete())
            return;
    } else {
        if (!ask("Voulez vous supprimer le point de mesure %1 - %2 ?"))
            return;
        // Only a point with neither formula nor measurements skips the protection dialog and the
        // recomputation.
        recalcul = false;
    }
    // A failure raises: nothing is deleted and nothing is marked.
    plant::deletePoint(c, step, res, *point);
    // Recomputation is marked for points that were in a formula or had measurements.
    if (recalcul)
        plant::CalculPTM(card().state(), *point);
    DoRefreshOnglet2();
}

void TPagePointMesure::BoutonCopiePointMesureClick()
{
    const auto point = currentPoint();
    const auto& prompt = cardWindows().libellePoint;
    if (!point || !point->physical() || !card().admin() || !prompt)
        return;
    // The prompt receives the current name; when it returns nothing, nothing is copied.
    const std::optional<QString> libelle = prompt(&card(), point->libelle);
    if (!libelle)
        return;
    // Only physical points reach this copy, made under the new name with the plant step and system
    // code.
    plant::duplicatePoint(dataConnection(), card().step(), system(), *point, *libelle);
    DoRefreshOnglet2();
}

void TPagePointMesure::BoutonControleClick()
{
    // The points are gathered before the current row is moved back to the first, and each returned
    // message is shown in its own box.
    const QList<ListedPoint> listed = listedPoints();
    RequetePointMesure->first();
    for (const QString& message : plant::controlMessages(dataConnection(), card().step(), system(), listed))
        ui::prompts().message(ui::MessageKind::Information, message);
    // The end of the check is told, also when it found nothing to say.
    ui::prompts().message(ui::MessageKind::Information, QStringLiteral("Opération terminée."));
}

void TPagePointMesure::BoutonExportationClick()
{
    m_exporting = true;
    // Attach clears m_exporting when the function leaves, by return or by exception, so row
    // changes update the buttons again afterwards.
    struct Attach {
        bool& flag;
        ~Attach() { flag = false; }
    } attach{m_exporting};
    // The export title carries the card's window title, and OpenOffice follows the program-wide
    // setting.
    DBToolsPointMesure->SetTitreExcel(QStringLiteral(" Points de mesure  (%1)").arg(card().windowTitle()));
    DBToolsPointMesure->OpenOffice = globals().DoOpenOffice;
    DBToolsPointMesure->Imprimer(true, false);
}

void TPagePointMesure::GrillePointMesureDblClick()
{
    // A double click does what the Modify button would, and nothing when that button is disabled
    // or hidden.
    if (BoutonModifiePointMesure->isEnabled() && BoutonModifiePointMesure->isVisible())
        BoutonModifiePointMesure->click();
}

void TPagePointMesure::renumberPoint()
{
    const auto point = currentPoint();
    if (!point)
        return;
    QInputDialog box(&card());
    box.setWindowTitle(QStringLiteral("Point de mesure"));
    box.setLabelText(QStringLiteral("Nouveau code interne du point de mesure"));
    box.setTextValue(QString::number(point->codePtm));
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annuler"));
    // Cancelling gives the default back: nothing changes.
    const QString answer = box.exec() == QDialog::Accepted ? box.textValue() : QString::number(point->codePtm);
    // The answer becomes a key through renumberAnswer. Only Done reopens the list; KeyTaken warns
    // with the new key, and Unchanged returns silently.
    const int newKey = plant::renumberAnswer(answer);
    switch (plant::renumberPoint(dataConnection(), card().step(), system(), point->codePtm, newKey)) {
    case plant::Renumbering::Unchanged: return;
    case plant::Renumbering::KeyTaken:
        ui::prompts().message(ui::MessageKind::Warning,
                              QStringLiteral("Le code interne [%1] existe déjà !,").arg(newKey));
        return;
    case plant::Renumbering::Done: DoRefreshOnglet2(); return;
    }
}

bool TPagePointMesure::GrillePointMesureKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Only Shift, Ctrl and Alt are kept, so other modifier bits such as the keypad flag do not
    // stop the match; Ctrl+W and Ctrl+Shift+W both count.
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrlW = key == Qt::Key_W && (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier));
    // The renumber shortcut needs administrator mode and a physical point; otherwise the key falls
    // through to GridKeyDown like any other.
    if (ctrlW && card().admin()) {
        const auto point = currentPoint();
        if (point && point->physical()) {
            renumberPoint();
            return true;
        }
    }
    // GridKeyDown gets the double-click action and the add and delete buttons, and reports whether
    // it took the key.
    return GridKeyDown(key, [this] { GrillePointMesureDblClick(); }, BoutonAjoutePointMesure,
                       BoutonSupprimePointMesure);
}

bool TPagePointMesure::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GrillePointMesure && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool taken = false;
        // The handler runs under guarded, like the page's slots. A key it takes is consumed; any
        // other continues to the base filter and the grid.
        guarded(this, [&] { taken = GrillePointMesureKeyDown(key->key(), key->modifiers()); });
        if (taken)
            return true;
    }
    return CardPage::eventFilter(watched, event);
}

} // namespace quendal
