/*
 * Builds the journal dialog's list group, picture buttons and grid popup menu, then routes every
 * command through the window guard to the virtual handlers a concrete window supplies. Three flags
 * are shared across the methods. m_listState decides which commands act, m_reopening silences
 * current-row notifications while the query is rebuilt, and m_closed makes the closing work run
 * once. Each year change, save and deletion ends in UpdateFiltres, which rebuilds and reopens the
 * list. The year combo box refilters only after openList has connected it, and an application-wide
 * event filter catches the keypad plus and minus keys for this window alone.
 */
#include "journal/ui/JournalFrame.h"

#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/DBToolsUni.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/EnterAsTab.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quendal {

namespace {

// The commands whose pictures glyph draws, one per command button.
enum class Glyph { Add, Modify, Delete, Validate, Cancel };

// The picture of a command button, drawn (the buttons carry no caption).
QIcon glyph(Glyph kind)
{
    // A 24 by 24 transparent pixmap, the same size commandButton gives the icon; each case draws
    // in these coordinates.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A solid pen with round caps and joins, so the thick strokes end rounded.
    const auto pen = [&p](const QColor& colour, qreal width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    switch (kind) {
    case Glyph::Add:
        pen(QColor(0, 128, 0), 4);
        p.drawLine(QPointF(12, 4), QPointF(12, 20));
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        break;
    case Glyph::Modify: {
        // A pencil.
        pen(QColor(40, 70, 150), 1.5);
        p.setBrush(QColor(250, 200, 60));
        QPainterPath body;
        body.moveTo(6, 21);
        body.lineTo(4, 20);
        body.lineTo(3, 18);
        body.lineTo(16, 5);
        body.lineTo(19, 8);
        body.closeSubpath();
        p.drawPath(body);
        p.setBrush(QColor(230, 110, 110));
        // The pencil's top end, a small square shifted half a pixel so its outline falls on pixel
        // centres.
        p.drawRect(QRectF(16, 3, 4, 4).translated(0.5, 0.5));
        break;
    }
    case Glyph::Delete:
        pen(QColor(200, 0, 0), 4);
        p.drawLine(QPointF(5, 5), QPointF(19, 19));
        p.drawLine(QPointF(19, 5), QPointF(5, 19));
        break;
    case Glyph::Validate: {
        pen(QColor(0, 140, 0), 4);
        QPainterPath tick;
        tick.moveTo(4, 13);
        tick.lineTo(10, 19);
        tick.lineTo(20, 5);
        p.drawPath(tick);
        break;
    }
    case Glyph::Cancel: {
        // An arrow going back.
        pen(QColor(190, 80, 0), 3);
        QPainterPath back;
        back.moveTo(19, 19);
        back.cubicTo(19, 8, 14, 8, 6, 8);
        p.drawPath(back);
        p.setBrush(QColor(190, 80, 0));
        // The curve is drawn first; the arrowhead is then filled at its left end with a narrow
        // outline.
        pen(QColor(190, 80, 0), 1);
        QPainterPath head;
        head.moveTo(3, 8);
        head.lineTo(9, 3);
        head.lineTo(9, 13);
        head.closeSubpath();
        p.drawPath(head);
        break;
    }
    }
    return QIcon(pixmap);
}

// The button has no caption, so its name only appears as tooltip and accessible name; auto-default
// is off so a focused button does not become the one Enter presses.
QPushButton* commandButton(QWidget* parent, Glyph kind, const QString& name)
{
    auto* b = new QPushButton(parent);
    b->setIcon(glyph(kind));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(36, 32);
    b->setToolTip(name);
    b->setAccessibleName(name);
    b->setAutoDefault(false);
    return b;
}

// True only when the key comes from the numeric keypad, so plus and minus typed on the main
// keyboard still reach the fields.
bool isKeypad(const QKeyEvent* key, int code)
{
    return key->key() == code && (key->modifiers() & Qt::KeypadModifier);
}

} // namespace

// The order matters: buildMenu adds its actions to GrilleMesure, which buildList creates, and
// connectCommands needs every widget and action to exist; SetState(true) then starts in the list
// state.
TJournalFrame::TJournalFrame(QWidget* parent, Options options)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , m_options(options)
{
    buildList();
    GroupeSaisie = new QGroupBox(QStringLiteral(" Saisie "), this);
    GroupeSaisie->setEnabled(false);
    buildButtons();
    buildMenu();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupeListe, 1);
    layout->addWidget(GroupeSaisie);
    layout->addWidget(Panneau);
    connectCommands();
    // The window sees the keys before its controls (the keypad commands).
    qApp->installEventFilter(this);
    SetState(true);
}

TJournalFrame::~TJournalFrame()
{
    // The application object may already be gone when the dialog is destroyed, hence the check
    // before removing the filter.
    if (qApp)
        qApp->removeEventFilter(this);
    // The grid is detached from LaRequete, so it no longer refers to the query while the dialog's
    // children are destroyed.
    GrilleMesure->setDataset(nullptr);
}

void TJournalFrame::buildList()
{
    GroupeListe = new QGroupBox(QStringLiteral(" Liste "), this);
    LabelAnnee = new QLabel(QStringLiteral("Année"), GroupeListe);
    Annee = new QComboBox(GroupeListe);
    Annee->setEditable(false);
    Annee->setMinimumWidth(90);
    LabelAnnee->setBuddy(Annee);
    BoutonAnnee = new QPushButton(QStringLiteral("Toutes"), GroupeListe);
    BoutonAnnee->setAutoDefault(false);

    // The query starts with no statement; UpdateFiltres gives it its SQL and parameters and opens
    // it.
    LaRequete = new db::Query(dataConnection(), QString(), this);
    GrilleMesure = new TEnhancedDBGrid(GroupeListe);
    GrilleMesure->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrilleMesure->setSelectionMode(QAbstractItemView::SingleSelection);
    GrilleMesure->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrilleMesure->SetBoldTitles(true);
    GrilleMesure->SetTitleRowHeight(32);
    GrilleMesure->SetAdjustColumnsWidth(true);
    GrilleMesure->SetAllwaysShowVScroll(true);
    GrilleMesure->setContextMenuPolicy(Qt::CustomContextMenu);
    SetTag(GrilleMesure, KeepEnterTag);
    GrilleMesure->setDataset(LaRequete);
    // DBTools sorts the grid on a title click (Ordre in connectCommands) and keeps the default
    // statement that UpdateFiltres gives it.
    DBTools = new TDBToolsUni(this);
    DBTools->SetDBGrid(GrilleMesure);

    auto* years = new QHBoxLayout;
    years->addWidget(LabelAnnee);
    years->addWidget(Annee);
    years->addWidget(BoutonAnnee);
    years->addStretch();
    auto* layout = new QVBoxLayout(GroupeListe);
    layout->addLayout(years);
    layout->addWidget(GrilleMesure, 1);
}

void TJournalFrame::buildButtons()
{
    Panneau = new QWidget(this);
    BoutonAjouter = commandButton(Panneau, Glyph::Add, QStringLiteral("Ajouter"));
    BoutonModifier = commandButton(Panneau, Glyph::Modify, QStringLiteral("Modifier"));
    BoutonSupprimer = commandButton(Panneau, Glyph::Delete, QStringLiteral("Supprimer"));
    BoutonValider = commandButton(Panneau, Glyph::Validate, QStringLiteral("Valider"));
    BoutonAnnuler = commandButton(Panneau, Glyph::Cancel, QStringLiteral("Annuler"));
    // Enter in the entry group presses Valider; Modifier and Supprimer stay disabled until
    // updateButtons finds an editable current row.
    BoutonValider->setDefault(true);
    BoutonModifier->setEnabled(false);
    BoutonSupprimer->setEnabled(false);
    auto* layout = new QHBoxLayout(Panneau);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    // All five buttons are laid out even when the options hide Supprimer; SetState alone decides
    // which are visible.
    for (QPushButton* b : {BoutonAjouter, BoutonModifier, BoutonSupprimer, BoutonValider, BoutonAnnuler})
        layout->addWidget(b);
}

void TJournalFrame::buildMenu()
{
    MenuListe = new QMenu(this);
    // Each entry is also added to the grid, which is what lets its shortcut fire without the menu
    // being open.
    const auto item = [this](const char* caption, const char* keys) {
        QAction* a = MenuListe->addAction(QString::fromUtf8(caption));
        a->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        // The shortcuts act while the grid has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        GrilleMesure->addAction(a);
        return a;
    };
    MenuModifier = item("&Modifier", "Ctrl+M");
    MenuAjouter = item("&Ajouter", "Ctrl+A");
    MenuSupprimer = item("&Supprimer", "Ctrl+S");
    MenuListe->setDefaultAction(MenuModifier);
}

void TJournalFrame::connectCommands()
{
    // Shared by the double click and Enter in the grid; BoutonModifier's enabled flag is the one
    // updateButtons keeps equal to rowEditable.
    const auto modifyIfAllowed = [this] {
        if (m_listState && BoutonModifier->isEnabled())
            Modifier();
    };
    connect(BoutonAjouter, &QPushButton::clicked, this, guardedSlot(this, [this] { Ajouter(); }));
    connect(BoutonModifier, &QPushButton::clicked, this, guardedSlot(this, [this] { Modifier(); }));
    connect(BoutonSupprimer, &QPushButton::clicked, this, guardedSlot(this, [this] { Supprimer(); }));
    // Valider checks the entry state again before calling the window's validation.
    connect(BoutonValider, &QPushButton::clicked, this, guardedSlot(this, [this] {
                if (!m_listState)
                    BoutonValiderClick();
            }));
    connect(BoutonAnnuler, &QPushButton::clicked, this, guardedSlot(this, [this] { Annuler(); }));
    // The menu actions check the list state, and for modify and delete rowEditable, at the moment
    // they fire, since their shortcuts bypass the buttons.
    connect(MenuAjouter, &QAction::triggered, this, guardedSlot(this, [this] {
                if (m_listState)
                    Ajouter();
            }));
    connect(MenuModifier, &QAction::triggered, this, guardedSlot(this, [this] {
                if (m_listState && rowEditable())
                    Modifier();
            }));
    connect(MenuSupprimer, &QAction::triggered, this, guardedSlot(this, [this] {
                if (m_listState && rowEditable())
                    Supprimer();
            }));
    // The enabled states are recomputed just before the menu shows, for the row under the cursor
    // may have changed; the grid reports the point in viewport coordinates, hence the mapping.
    connect(GrilleMesure, &QWidget::customContextMenuRequested, this, guardedSlot(this, [this](const QPoint& at) {
                MenuAjouter->setEnabled(true);
                MenuModifier->setEnabled(rowEditable());
                MenuSupprimer->setEnabled(rowEditable());
                MenuListe->exec(GrilleMesure->viewport()->mapToGlobal(at));
            }));
    connect(GrilleMesure, &QAbstractItemView::doubleClicked, this, guardedSlot(this, modifyIfAllowed));
    connect(GrilleMesure, &TEnhancedDBGrid::enterPressed, this, guardedSlot(this, modifyIfAllowed));
    connect(GrilleMesure, &TEnhancedDBGrid::titleClicked, this,
            guardedSlot(this, [this](int column) { DBTools->Ordre(column); }));
    // No selected year means every year: the combo box shows no selection and the list is
    // reopened.
    connect(BoutonAnnee, &QPushButton::clicked, this, guardedSlot(this, [this] {
                m_list.selectYear(std::nullopt);
                showYearSelection();
                UpdateFiltres();
            }));
    // While UpdateFiltres reopens the query, row changes are ignored, since it refreshes buttons
    // and entry itself afterwards; in the entry state only the buttons follow, so Scroll never
    // overwrites what is being typed.
    connect(LaRequete, &db::Dataset::currentRowChanged, this, guardedSlot(this, [this] {
                if (m_reopening)
                    return;
                updateButtons();
                if (m_listState)
                    Scroll();
            }));
}

// Supprimer also needs the deleteButton option; the menu and the keypad ignore that option.
void TJournalFrame::SetState(bool liste)
{
    m_listState = liste;
    GroupeListe->setEnabled(liste);
    GroupeSaisie->setEnabled(!liste);
    BoutonAjouter->setVisible(liste);
    BoutonModifier->setVisible(liste);
    BoutonSupprimer->setVisible(liste && m_options.deleteButton);
    BoutonValider->setVisible(!liste);
    BoutonAnnuler->setVisible(!liste);
}

bool TJournalFrame::hasRow() const
{
    // A negative current row means the open list is empty or has no row selected.
    return LaRequete->isOpen() && LaRequete->currentRow() >= 0;
}

bool TJournalFrame::rowEditable() const
{
    if (!hasRow())
        return false;
    // With onlyEnteredRows off, any current row is editable; otherwise SAISIE must read exactly
    // "O".
    return !m_options.onlyEnteredRows || LaRequete->field(QStringLiteral("SAISIE")).toString() == QLatin1String("O");
}

void TJournalFrame::updateButtons()
{
    const bool editable = rowEditable();
    BoutonModifier->setEnabled(editable);
    BoutonSupprimer->setEnabled(editable);
    MenuModifier->setEnabled(editable);
    MenuSupprimer->setEnabled(editable);
}

void TJournalFrame::FillListAnnee()
{
    m_list.setYears(readYears());
    showYears();
}

void TJournalFrame::showYears()
{
    // Signals are blocked so that clearing and refilling do not fire currentIndexChanged, which
    // would reopen the list mid-fill; index -1 shows no year.
    const QSignalBlocker block(Annee);
    Annee->clear();
    for (int y : m_list.years())
        Annee->addItem(QString::number(y));
    Annee->setCurrentIndex(-1);
}

void TJournalFrame::showYearSelection()
{
    const QSignalBlocker block(Annee);
    const auto year = m_list.selectedYear();
    // A selected year missing from the list gives index -1, the same as no selection; with years
    // {2024, 2022} and 2022 selected, the index is 1.
    Annee->setCurrentIndex(year ? int(m_list.years().indexOf(*year)) : -1);
}

void TJournalFrame::yearChosen()
{
    const int i = Annee->currentIndex();
    // An index outside the years, such as -1, counts as every year.
    m_list.selectYear(i >= 0 && i < m_list.years().size() ? std::optional<int>(m_list.years().at(i)) : std::nullopt);
    UpdateFiltres();
}

// Reset's destructor clears m_reopening at the end of the inner block, even if a step throws. The
// statement is rebuilt from m_list and the window's conditions, then the parameters of both are
// bound. The fast sort is dropped so the list returns in its default order.
void TJournalFrame::UpdateFiltres()
{
    {
        m_reopening = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_reopening};
        LaRequete->close();
        LaRequete->setSql(m_list.sql(extraConditions()));
        LaRequete->clearParams();
        LaRequete->bind(m_list.params());
        LaRequete->bind(extraParams());
        DBTools->ClearFastSort();
        DBTools->SetDefaultQuery(LaRequete->sql());
        LaRequete->open();
    }
    // Once the query is open and the flag is cleared, the columns, buttons, caption (with the row
    // count) and entry are brought up to date a single time.
    listOpened();
    updateButtons();
    setWindowTitle(captionFor(LaRequete->rowCount()));
    Scroll();
}

// m_list is replaced whole; its years are read before openOn so the start year is matched against
// them; m_yearConnection is kept so done can cut it.
void TJournalFrame::openList(journal::JournalList list, std::optional<int> start)
{
    m_list = std::move(list);
    m_list.setYears(readYears());
    m_list.openOn(start);
    showYears();
    showYearSelection();
    UpdateFiltres();
    // Only now does a choice of year refilter.
    m_yearConnection =
        connect(Annee, &QComboBox::currentIndexChanged, this, guardedSlot(this, [this] { yearChosen(); }));
}

void TJournalFrame::showSaved(int savedYear, const QStringList& fields, const QVariantList& values)
{
    // The selected year is read before FillListAnnee replaces the years, and afterSave uses it
    // with the saved year to decide the new selection.
    const auto before = m_list.selectedYear();
    FillListAnnee();
    m_list.afterSave(before, savedYear);
    showYearSelection();
    UpdateFiltres();
    // The row is located only after the reopening, and only when fields are given (a
    // modification).
    if (!fields.isEmpty())
        LaRequete->locate(fields, values);
}

// Only Saved returns false; every other status shows its message and puts the focus on the field
// behind the cause, Failed on none.
bool TJournalFrame::refused(const journal::Validation& v, QWidget* value, QWidget* code, QWidget* key)
{
    using Status = journal::Validation::Status;
    switch (v.status) {
    case Status::Saved:
        return false;
    case Status::NoValue:
        ShowErrorAndFocus(v.message, value);
        break;
    case Status::CodeRequired:
        ShowErrorAndFocus(v.message, code);
        break;
    case Status::KeyTaken:
        ShowErrorAndFocus(v.message, key);
        break;
    case Status::Failed:
        ShowErrorAndFocus(v.message);
        break;
    }
    return true;
}

void TJournalFrame::showDeleted()
{
    // The same order as showSaved: the earlier selection is read before the years are filled
    // again.
    const auto before = m_list.selectedYear();
    FillListAnnee();
    m_list.afterDelete(before);
    showYearSelection();
    UpdateFiltres();
}

void TJournalFrame::showGone(const QString& message)
{
    ShowErrorAndFocus(message);
    // The list is read again while the entry state lasts: the entry group
    // keeps what the user typed.
    LaRequete->refresh();
    // Neither the years nor the state change here, unlike after a save or a deletion.
    updateButtons();
    setWindowTitle(captionFor(LaRequete->rowCount()));
}

void TJournalFrame::Annuler()
{
    // The list state first, so Scroll then shows the current row, or a blank entry, in the
    // disabled entry group.
    SetState(true);
    Scroll();
}

void TJournalFrame::reject()
{
    // Escape arrives through reject; during an entry with closeCancelsEntry, the entry is
    // cancelled and the dialog stays open, so a second Escape closes it.
    if (m_options.closeCancelsEntry && !m_listState) {
        guarded(this, [this] { Annuler(); });
        return;
    }
    QDialog::reject();
}

void TJournalFrame::closeEvent(QCloseEvent* event)
{
    if (m_options.closeCancelsEntry && !m_listState) {
        // Ignoring the event keeps the window open while the entry is cancelled.
        event->ignore();
        guarded(this, [this] { Annuler(); });
        return;
    }
    QDialog::closeEvent(event);
}

void TJournalFrame::done(int result)
{
    // done can run more than once; m_closed makes the disconnection and FormClose happen once. The
    // year connection is cut first, so a later change of the combo box no longer reopens the list.
    if (!m_closed) {
        m_closed = true;
        disconnect(m_yearConnection);
        guarded(this, [this] { FormClose(); });
    }
    QDialog::done(result);
}

bool TJournalFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The filter receives the whole application's events; only key presses aimed at a widget
    // inside this dialog go further.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // A taken key returns true and never reaches the focused control; in the entry state both keys
    // pass through as usual.
    if (isKeypad(key, Qt::Key_Plus) && m_listState) {
        guarded(this, [this] { Ajouter(); });
        return true;
    }
    if (isKeypad(key, Qt::Key_Minus) && m_listState && rowEditable()) {
        guarded(this, [this] { Supprimer(); });
        return true;
    }
    return false;
}

} // namespace quendal
