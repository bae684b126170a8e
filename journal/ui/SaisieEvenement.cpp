/*
 * Event journal window: it adds a type filter to the list group's first row, then an entry form of
 * day, type and comment, and opens the journal's list. The types are read once into m_types, and
 * both type boxes list them in that order, so codeAt and indexOf turn a box index into a type code
 * and back. Scroll shows the current row's event, Ajouter and Modifier enter the entry state with
 * m_former telling the journal's save whether to add or to replace, and BoutonValiderClick moves
 * focus to the control each refusal concerns. The type filter feeds extraConditions and
 * extraParams, and the copy action, absent for Point work, opens a dialog and then refreshes the
 * list.
 */
#include "journal/ui/SaisieEvenement.h"

#include "journal/ui/DateEv.h"
#include "journal/ui/JournalFields.h"
#include "journal/ui/JournalKeys.h"
#include "platform/db/Query.h"
#include "platform/ui/Prompts.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/ui/WindowServices.h"
#include "toolkit/ui/EnhancedDBGrid.h"
#include "toolkit/ui/WindowGuard.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QVBoxLayout>

namespace quendal {

using namespace journal;

namespace {

// Draws an item "code|name" in two columns split by a vertical line at a
// fifteenth of the width.
void drawType(QPainter& p, const QRect& rect, const QString& text, const QColor& colour)
{
    // For a rect at left 0 and 150 pixels wide, the line sits at x 10; the code gets a 9-pixel
    // column after a 1-pixel margin, and the name starts at x 16 with a width of 133.
    const int split = rect.left() + rect.width() / 15;
    // Only the first "|" splits the text. Without one, the whole text is the code and no name is
    // drawn.
    const int bar = text.indexOf(QLatin1Char('|'));
    const QString code = bar < 0 ? text : text.left(bar);
    const QString name = bar < 0 ? QString() : text.mid(bar + 1);
    // Saving and restoring keeps the pen set here from reaching the caller's painter.
    p.save();
    p.setPen(colour);
    p.drawLine(split, rect.top(), split, rect.bottom());
    if (!code.isEmpty())
        p.drawText(QRect(rect.left() + 1, rect.top(), split - rect.left() - 1, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, code);
    if (!name.isEmpty())
        p.drawText(QRect(split + 6, rect.top(), rect.right() - split - 6, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
    p.restore();
}

class TypeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The text is cleared before the standard item is drawn, so the style paints only the
        // background and selection, and drawType then writes the two columns over it.
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const QString text = o.text;
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        // A selected item uses HighlightedText so its columns stay readable on the selection
        // background.
        const bool selected = o.state & QStyle::State_Selected;
        drawType(*painter, o.rect.adjusted(2, 0, -2, 0), text,
                 o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    }
};

// A fixed list of types, its items drawn in two columns.
class TypeBox : public QComboBox {
public:
    explicit TypeBox(QWidget* parent) : QComboBox(parent)
    {
        setEditable(false);
        setItemDelegate(new TypeDelegate(this));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Draws the closed box the same way: the frame and label are drawn without text, then the
        // current text is drawn in two columns inside the edit field.
        QStylePainter p(this);
        QStyleOptionComboBox o;
        initStyleOption(&o);
        const QString text = o.currentText;
        o.currentText.clear();
        p.drawComplexControl(QStyle::CC_ComboBox, o);
        p.drawControl(QStyle::CE_ComboBoxLabel, o);
        // With no current item (index -1) the text is empty and only the empty box is drawn.
        if (text.isEmpty())
            return;
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, this);
        drawType(p, field.adjusted(2, 0, -2, 0), text, palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                                   QPalette::Text));
    }
};

// Every row can be changed, Escape closes, no delete button.
TJournalFrame::Options eventOptions()
{
    TJournalFrame::Options o;
    o.closeCancelsEntry = false;
    o.onlyEnteredRows = false;
    o.deleteButton = false;
    return o;
}

} // namespace

TFicheSaisieEvenement::TFicheSaisieEvenement(QWidget* aOwner, const QString& aStep, EventWork work,
                                             EventComputations computations)
    : TJournalWindow(aOwner, eventOptions(), dataConnection(), work, aStep, std::move(computations))
{
    // build reads the types and the list from m_journal, so it runs once the base has been
    // constructed with the journal's work or point.
    build();
}

TFicheSaisieEvenement::TFicheSaisieEvenement(QWidget* aOwner, int aPtm, EventComputations computations)
    : TJournalWindow(aOwner, eventOptions(), dataConnection(), aPtm, std::move(computations))
{
    build();
}

void TFicheSaisieEvenement::build()
{
    GroupeListe->setTitle(QStringLiteral(" Liste des événements "));
    GroupeSaisie->setTitle(QStringLiteral(" Saisie d'un événement "));
    // codeAt and indexOf rely on both boxes being filled in this order.
    m_types = m_journal.readTypes();

    // The type filter beside the year's.
    LabelEvenement = new QLabel(QStringLiteral("Type d'événements"), GroupeListe);
    Evenement = new TypeBox(GroupeListe);
    Evenement->setObjectName(QStringLiteral("Evenement"));
    Evenement->setMinimumWidth(220);
    LabelEvenement->setBuddy(Evenement);
    BoutonEvenement = new QPushButton(QStringLiteral("Tous"), GroupeListe);
    BoutonEvenement->setAutoDefault(false);
    // The filter is inserted at positions 3 to 5 of the first layout item of the list group. If
    // that item is not a QHBoxLayout, the three widgets are created but never placed.
    if (auto* years = qobject_cast<QHBoxLayout*>(GroupeListe->layout()->itemAt(0)->layout())) {
        years->insertWidget(3, LabelEvenement);
        years->insertWidget(4, Evenement);
        years->insertWidget(5, BoutonEvenement);
    }
    // buildEntry must run before the loop, which fills EvenementS.
    buildEntry();
    for (const EventType& t : m_types) {
        Evenement->addItem(t.itemText());
        EvenementS->addItem(t.itemText());
    }
    // The filter starts at -1, meaning every type: extraConditions then adds no condition. The
    // entry box starts on the first type, or on none when there are no types.
    Evenement->setCurrentIndex(-1);
    EvenementS->setCurrentIndex(m_types.isEmpty() ? -1 : 0);

    if (m_journal.work() != EventWork::Point) {
        MenuCopier = MenuListe->addAction(QStringLiteral("&Copier sur une période"));
        // The action is also added to the grid, and with a WidgetWithChildrenShortcut context,
        // Ctrl+V fires only while the focus is within the grid.
        MenuCopier->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
        MenuCopier->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        GrilleMesure->addAction(MenuCopier);
        connect(MenuCopier, &QAction::triggered, this, guardedSlot(this, [this] {
                    // The shortcut can fire while the menu is closed, so the state is checked
                    // again here: copying needs the list state and a current row.
                    if (listState() && hasRow())
                        MenuCopierClick();
                }));
        // The copy item's enabled state is refreshed each time the popup opens.
        connect(MenuListe, &QMenu::aboutToShow, this, [this] { MenuCopier->setEnabled(hasRow()); });
    }
    connect(BoutonEvenement, &QPushButton::clicked, this, guardedSlot(this, [this] {
                // The explicit UpdateFiltres also refilters when the filter was already empty and
                // setCurrentIndex signals no change.
                Evenement->setCurrentIndex(-1);
                UpdateFiltres();
            }));

    setFixedSize(760, 600);
    openList(m_journal.list());
    // Only now does a choice of type refilter.
    connect(Evenement, &QComboBox::currentIndexChanged, this, guardedSlot(this, [this] { UpdateFiltres(); }));
}

void TFicheSaisieEvenement::buildEntry()
{
    QWidget* g = GroupeSaisie;
    LabelDate = new QLabel(QStringLiteral("Date"), g);
    DateEvenement = entryDatePicker(g, QStringLiteral("DateEvenement"));
    LabelEvenementS = new QLabel(QStringLiteral("Type d'événements"), g);
    EvenementS = new TypeBox(g);
    EvenementS->setObjectName(QStringLiteral("EvenementS"));
    EvenementS->setMinimumWidth(300);
    LabelCommentaire = new QLabel(QStringLiteral("Commentaires"), g);
    Commentaire = commentEdit(g);
    commentForm(g, LabelDate, DateEvenement, LabelEvenementS, EvenementS, LabelCommentaire, Commentaire);
}

QString TFicheSaisieEvenement::codeAt(int index) const
{
    // Index -1, or any index out of range, gives an empty code.
    return index >= 0 && index < m_types.size() ? m_types.at(index).code : QString();
}

int TFicheSaisieEvenement::indexOf(const QString& code) const
{
    // Linear search; an unknown code gives -1, which leaves the entry box with no current type.
    for (int i = 0; i < m_types.size(); ++i)
        if (m_types.at(i).code == code)
            return i;
    return -1;
}

namespace {

// The French title and the width of each column the event lists show:
// together they fit the list's width, which stretches them.
struct EventColumn {
    // Matched against the query's field names case-insensitively.
    const char* field;
    const char16_t* title;
    int width;
};
// A query field missing from this table keeps its upper-cased name as the title and a width of 90.
const EventColumn kEventColumns[] = {
    {"DATE_EV", u"Date", 78},
    {"TYPE_EV", u"Code type", 46},
    {"NOM_EV", u"Type d'événement", 120},
    {"CODE_OUVR", u"Code ouvrage", 96},
    {"CODE_PTM", u"Point de mesure", 96},
    {"TYPE_OUVRAGE", u"Ouvrage", 62},
    {"TYPE_OUVRAGE_LOC", u"Localisation", 86},
    {"COM_EV", u"Commentaires", 100},
    {"FINALITE", u"Finalité", 60},
};

const EventColumn* eventColumn(const QString& field)
{
    // Returns a pointer into the static table, valid for the program's lifetime, or null for an
    // unknown field.
    for (const EventColumn& c : kEventColumns)
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

} // namespace

void TFicheSaisieEvenement::listOpened()
{
    // Every column of the list, under its French title.
    db::Query* q = LaRequete;
    for (int i = 0; i < q->fieldCount(); ++i) {
        const QString name = q->fieldInfo(i).name.toUpper();
        // Only the date and the type code are centred, and only the date gets the DD/MM/YYYY
        // format.
        const bool centred = name == QLatin1String("DATE_EV") || name == QLatin1String("TYPE_EV");
        const EventColumn* c = eventColumn(name);
        listColumn(q, GrilleMesure, q->fieldInfo(i).name, c ? QString::fromUtf16(c->title) : name, c ? c->width : 90,
                   centred ? Qt::AlignHCenter : Qt::AlignLeft,
                   name == QLatin1String("DATE_EV") ? QStringLiteral("DD/MM/YYYY") : QString());
        // The grid has laid its columns out already: the design width, then
        // the stretch to the list's width.
        if (c && GrilleMesure->columnOfField(q->fieldInfo(i).name) >= 0)
            GrilleMesure->setColumnWidth(GrilleMesure->columnOfField(q->fieldInfo(i).name), c->width);
    }
    // Repaints so the widths set in the loop take effect.
    GrilleMesure->Repaint();
}

QString TFicheSaisieEvenement::extraConditions() const
{
    // This and extraParams test the same index, so the type condition never comes without its
    // TYPE_FILTRE parameter.
    return Evenement->currentIndex() >= 0 ? EventJournal::typeCondition() : QString();
}

db::Params TFicheSaisieEvenement::extraParams() const
{
    if (Evenement->currentIndex() < 0)
        return {};
    return {{QStringLiteral("TYPE_FILTRE"), codeAt(Evenement->currentIndex())}};
}

EventKey TFicheSaisieEvenement::currentKey() const
{
    // An event is identified by its DATE_EV date-time and its TYPE_EV code; read, save (through
    // m_former) and remove all use this key.
    return {LaRequete->field(QStringLiteral("DATE_EV")).toDateTime(), LaRequete->field(QStringLiteral("TYPE_EV")).toString()};
}

void TFicheSaisieEvenement::Scroll()
{
    BoutonModifier->setEnabled(hasRow());
    std::optional<Event> shown;
    if (hasRow())
        shown = m_journal.read(currentKey());
    // Covers both cases, no current row and a row the journal no longer reads, by resetting the
    // form to today, no type and an empty comment.
    if (!shown) {
        DateEvenement->setDate(QDate::currentDate());
        EvenementS->setCurrentIndex(-1);
        Commentaire->clear();
        return;
    }
    DateEvenement->setDate(shown->day);
    EvenementS->setCurrentIndex(indexOf(shown->type));
    Commentaire->setPlainText(shown->comment);
}

void TFicheSaisieEvenement::Ajouter()
{
    SetState(false);
    // An empty m_former makes the save an addition. The date defaults to the journal's lastDate.
    m_former.reset();
    DateEvenement->setDate(m_journal.lastDate());
    EvenementS->setCurrentIndex(m_types.isEmpty() ? -1 : 0);
    Commentaire->clear();
    DateEvenement->setFocus();
}

void TFicheSaisieEvenement::Modifier()
{
    if (!hasRow())
        return;
    SetState(false);
    // The fields keep what Scroll showed; the key recorded here lets the save replace that event,
    // even if its day or type is edited.
    m_former = currentKey();
    DateEvenement->setFocus();
}

void TFicheSaisieEvenement::BoutonValiderClick()
{
    BoutonValider->setFocus();
    // With no type chosen, the code is empty.
    const Event entry{DateEvenement->date(), codeAt(EvenementS->currentIndex()), Commentaire->toPlainText()};
    const EventSave s = m_journal.save(entry, m_former);
    // Each refusal returns before SetState(true), so the window stays in the entry state with
    // focus on the control concerned.
    switch (s.status) {
    case EventSave::Status::Saved:
        break;
    case EventSave::Status::TypeRequired:
        return ShowErrorAndFocus(s.message, EvenementS);
    case EventSave::Status::Gone:
        return showGone(s.message);
    case EventSave::Status::DateRequired:
    case EventSave::Status::PeriodInvalid:
    case EventSave::Status::Taken:
    case EventSave::Status::Failed:
        return ShowErrorAndFocus(s.message, DateEvenement);
    }
    SetState(true);
    // The filter follows the saved type only while a filter is set. The blocker keeps
    // currentIndexChanged from running UpdateFiltres here.
    if (Evenement->currentIndex() >= 0) {
        // The type filter follows the saved event.
        const QSignalBlocker block(Evenement);
        Evenement->setCurrentIndex(EvenementS->currentIndex());
    }
    // After a modification, the locate fields and values let showSaved find the event by its new
    // key; a new event passes only its year.
    if (m_former)
        showSaved(entry.day.year(), m_journal.locateFields(), m_journal.locateValues(entry.day));
    else
        showSaved(entry.day.year());
    m_former.reset();
}

void TFicheSaisieEvenement::Supprimer()
{
    if (!hasRow())
        return;
    const EventKey key = currentKey();
    if (!ui::prompts().confirm(
            QStringLiteral("Supprimer l'événement du %1 ?").arg(key.day.date().toString(QStringLiteral("dd/MM/yyyy")))))
        return;
    // remove fills refusal when it declines.
    QString refusal;
    if (!m_journal.remove(key, &refusal))
        return showActionError(refusal); // the event stays listed
    showDeleted();
}

void TFicheSaisieEvenement::MenuCopierClick()
{
    const EventKey key = currentKey();
    // The copy source combines the journal's code and structure type, the current key, and the
    // row's COM_EV and FINALITE columns.
    EventCopySource source{m_journal.code(),
                           m_journal.typeOuvrage(),
                           key.day,
                           key.type,
                           LaRequete->field(QStringLiteral("COM_EV")).toString(),
                           LaRequete->field(QStringLiteral("FINALITE")).toString()};
    TFicheDateEv copy(this, source);
    // The modal dialog's cancellation leaves the journal and the list unchanged.
    if (copy.exec() != QDialog::Accepted)
        return;
    // Passes the journal the span from the copied day to the dialog's Jusque date.
    m_journal.copied(key.day.date(), copy.Jusque->date());
    // The list again, as it stands; the years stay as they were.
    guarded(this, [this] { LaRequete->refresh(); });
    // The row count goes into the caption, or 0 when the query is closed.
    setWindowTitle(captionFor(LaRequete->isOpen() ? LaRequete->rowCount() : 0));
}

bool TFicheSaisieEvenement::eventFilter(QObject* watched, QEvent* event)
{
    // The key handler is rebuilt for each event. Its filter gets the first say, and the frame's
    // own filter runs only when it declines.
    const JournalKeys keys{this, GrilleMesure, Commentaire, [this] { Ajouter(); }, [this] { Supprimer(); }};
    return keys.filter(watched, event) || TJournalFrame::eventFilter(watched, event);
}

} // namespace quendal
