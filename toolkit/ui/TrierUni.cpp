/*
 * Builds the "Trier" sort dialog from two DropListBox lists: the available fields and the sort
 * keys. Arrow buttons, drag and drop and double-clicks all go through moveSelected and
 * invertSelected. The constructor fills the available list from `fields` using the query's field
 * info, then reads the ORDER BY of the query's SQL into sort keys and takes each key's label out
 * of the available list. Directions are kept in m_ascDesc by position in the sort list, and
 * refreshMarks redraws the arrow icons after every change. okClicked turns each key back into an
 * expression through the MapField lines, adds DESC where needed and replaces the ORDER BY.
 */
#include "toolkit/ui/TrierUni.h"

#include "platform/db/Query.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/core/GridRules.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QCollator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace quendal {

namespace {

constexpr int FieldRole = Qt::UserRole;          // field name
// The expression is empty for keys rebuilt from the field name at OK, and it is cleared when an
// item goes back to the available list.
constexpr int ExpressionRole = Qt::UserRole + 1; // ORDER BY text kept as written

// Labels of the available list sort as French readers expect.
class LabelItem final : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    // Used by the available list's sorting. Comparison is case-insensitive with the French
    // collator, which is built once, on the first comparison.
    bool operator<(const QListWidgetItem& other) const override
    {
        static const QCollator collator = [] {
            QCollator c(frenchLocale());
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        return collator.compare(text(), other.text()) < 0;
    }
};

// A list box that takes the selected item of the other list (or its own)
// when it is dropped on it.
class DropListBox final : public QListWidget {
public:
    explicit DropListBox(QWidget* parent) : QListWidget(parent)
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
    }
    // Set by the dialog and called after the drop is accepted; the dialog does the actual move.
    std::function<void(QListWidget* source)> onDrop;

protected:
    QListWidget* sourceOf(QDropEvent* event) const
    {
        auto* source = qobject_cast<QListWidget*>(event->source());
        // Only a QListWidget in the same top-level window with a selected item is accepted. Drags
        // from other windows or widgets, and empty selections, are refused.
        if (!source || source->window() != window() || source->selectedItems().isEmpty())
            return nullptr;
        return source;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (sourceOf(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    // Each move over the list is checked the same way as the enter.
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (sourceOf(event))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        QListWidget* source = sourceOf(event);
        if (!source) {
            event->ignore();
            return;
        }
        // A copy as far as the drag knows: the move is done here.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (onDrop)
            onDrop(source);
    }
};

// A 16×16 triangle: green pointing up for ascending, red pointing down for descending.
// refreshMarks builds each one once.
QIcon arrowIcon(bool ascending)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(ascending ? QColor(0, 128, 0) : QColor(160, 0, 0));
    QPolygon arrow;
    if (ascending)
        arrow << QPoint(8, 2) << QPoint(14, 13) << QPoint(2, 13);
    else
        arrow << QPoint(2, 3) << QPoint(14, 3) << QPoint(8, 14);
    p.drawPolygon(arrow);
    return QIcon(pixmap);
}

QString missingField(const QString& name)
{
    // The data layer's message for a field the query lacks.
    return QStringLiteral("Champ '%1' non trouvé").arg(name);
}

} // namespace

TFicheTrierUni::TFicheTrierUni(QWidget* parent, const QStringList& fields, const QStringList& mapField,
                               db::Query& query)
    : QDialog(parent)
    , m_query(query)
    , m_mapField(mapField)
{
    setWindowTitle(QStringLiteral("Trier"));
    // Every position starts ascending; the ORDER BY reading below turns the DESC positions to
    // false.
    m_ascDesc.fill(true);

    FieldsGroup = new QGroupBox(QStringLiteral("Champs &disponibles"), this);
    // The local keeps the DropListBox type so onDrop can be set later; the member is a plain
    // QListWidget.
    auto* fieldsList = new DropListBox(FieldsGroup);
    FieldsList = fieldsList;
    // The available list stays sorted by label through LabelItem. The sort list is not sorted,
    // since its order is the key order.
    FieldsList->setSortingEnabled(true);
    (new QVBoxLayout(FieldsGroup))->addWidget(FieldsList);

    SortGroup = new QGroupBox(QStringLiteral("Champs à &trier"), this);
    auto* sortList = new DropListBox(SortGroup);
    SortList = sortList;
    SortList->setUniformItemSizes(true);
    SortList->setIconSize(QSize(16, 16));
    (new QVBoxLayout(SortGroup))->addWidget(SortList);
    SetTag(FieldsList, 1);
    SetTag(SortList, 2);

    AddButton = new QToolButton(this);
    AddButton->setArrowType(Qt::RightArrow);
    AddButton->setToolTip(QStringLiteral("Ajouter"));
    DeleteButton = new QToolButton(this);
    DeleteButton->setArrowType(Qt::LeftArrow);
    DeleteButton->setToolTip(QStringLiteral("Supprimer"));

    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Annuler"), this);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(AddButton);
    middle->addWidget(DeleteButton);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(FieldsGroup);
    lists->addLayout(middle);
    lists->addWidget(SortGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);

    // A drop on the list the drag came from moves the item to the end of that same list, which is
    // how keys are reordered.
    fieldsList->onDrop = [this](QListWidget* source) { moveSelected(source, FieldsList); };
    sortList->onDrop = [this](QListWidget* source) { moveSelected(source, SortList); };
    connect(AddButton, &QToolButton::clicked, this, [this] { moveSelected(FieldsList, SortList); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { moveSelected(SortList, FieldsList); });
    connect(SortList, &QListWidget::itemDoubleClicked, this, [this] { invertSelected(); });
    connect(OkButton, &QPushButton::clicked, this, &TFicheTrierUni::okClicked);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The fields offered, by their display labels.
    for (const QString& name : fields) {
        // A field the query lacks stops construction with m_openError set and the lists partly
        // filled, which is why callers must check openError().
        const int index = m_query.fieldIndex(name);
        if (index < 0) {
            m_openError = missingField(name);
            return;
        }
        auto* item = new LabelItem(m_query.fieldInfo(index).displayLabel);
        item->setData(FieldRole, m_query.fieldInfo(index).name);
        FieldsList->addItem(item);
    }

    // The current sort, key by key.
    GetSQL(m_query.sql(), m_oldQuery);
    for (const QString& item : orderByItems(m_oldQuery.value(3))) {
        const QString mapped = fieldForSortExpression(m_mapField, item);
        // A DESC item marks the key added just before it, and one with no key before it is
        // dropped. For example, items S_NOM, S_AGE, DESC make position 1 descending.
        if (mapped.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0) {
            if (SortList->count() > 0)
                m_ascDesc[size_t(SortList->count() - 1)] = false;
            continue;
        }
        if (mapped.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
            continue;
        int index = m_query.fieldIndex(mapped);
        QString expression;
        if (index < 0 && mapped == item) {
            // A field named with its table's alias: shown as the field, kept
            // as written.
            const qsizetype dot = item.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) {
                // The lookup uses the text after the last dot, so "A.S_NOM" finds S_NOM, and the
                // written text is stored so OK writes "A.S_NOM" back.
                index = m_query.fieldIndex(item.mid(dot + 1));
                expression = item;
            }
        }
        if (index < 0) {
            m_openError = missingField(mapped);
            return;
        }
        // Once the sort list holds as many keys as m_ascDesc has positions, the rest of the ORDER
        // BY is dropped.
        if (SortList->count() >= int(m_ascDesc.size()))
            break;
        const QString label = m_query.fieldInfo(index).displayLabel;
        // The key is matched to the available list by exact display label; a key that is not among
        // the offered fields still joins the sort list.
        const QList<QListWidgetItem*> available = FieldsList->findItems(label, Qt::MatchExactly);
        if (!available.isEmpty())
            delete FieldsList->takeItem(FieldsList->row(available.first()));
        auto* key = new LabelItem(label);
        key->setData(FieldRole, m_query.fieldInfo(index).name);
        key->setData(ExpressionRole, expression);
        SortList->addItem(key);
    }

    // The first available field, or else the first key, is selected so the arrow buttons have an
    // item to act on.
    if (FieldsList->count() > 0)
        FieldsList->setCurrentRow(0);
    else if (SortList->count() > 0)
        SortList->setCurrentRow(0);
    updateButtons();
    refreshMarks();
}

TFicheTrierUni::~TFicheTrierUni() = default;

bool TFicheTrierUni::isAscending(int position) const
{
    // Positions outside the array, including -1 for no current row, count as ascending.
    return position < 0 || position >= int(m_ascDesc.size()) || m_ascDesc[size_t(position)];
}

void TFicheTrierUni::moveSelected(QListWidget* source, QListWidget* target)
{
    const QList<QListWidgetItem*> selected = source->selectedItems();
    if (selected.isEmpty())
        return;
    // When the sort list is full, adding from the available list is refused, but reordering inside
    // the sort list is still allowed.
    if (target == SortList && source != SortList && SortList->count() >= int(m_ascDesc.size()))
        return;
    const int row = source->row(selected.first());
    if (source == SortList && target == FieldsList)
        m_ascDesc[size_t(row)] = true; // the position left becomes ascending
    QListWidgetItem* item = source->takeItem(row);
    if (target == FieldsList)
        item->setData(ExpressionRole, QVariant());
    target->addItem(item);
    // The selection stays at the same row of the source (or its new last row), so repeated clicks
    // move consecutive items. When the source is emptied or the move stays in one list, the moved
    // item is selected.
    if (source->count() > 0 && source != target)
        source->setCurrentRow(std::min(row, source->count() - 1));
    else
        target->setCurrentItem(item);
    updateButtons();
    refreshMarks();
}

void TFicheTrierUni::invertSelected()
{
    const int position = SortList->currentRow();
    // Needs a current row with a selection; a position beyond the array is left unchanged.
    if (position < 0 || position >= int(m_ascDesc.size()) || SortList->selectedItems().isEmpty())
        return;
    m_ascDesc[size_t(position)] = !m_ascDesc[size_t(position)];
    refreshMarks();
}

void TFicheTrierUni::updateButtons()
{
    // The buttons are enabled by item counts, not by selection; moveSelected returns early when
    // nothing is selected.
    AddButton->setEnabled(FieldsList->count() > 0);
    DeleteButton->setEnabled(SortList->count() > 0);
}

void TFicheTrierUni::refreshMarks()
{
    static const QIcon ascending = arrowIcon(true);
    static const QIcon descending = arrowIcon(false);
    for (int i = 0; i < SortList->count(); ++i)
        SortList->item(i)->setIcon(isAscending(i) ? ascending : descending);
}

QString TFicheTrierUni::sortKeyOf(int position) const
{
    const QListWidgetItem* item = SortList->item(position);
    QString expression = item->data(ExpressionRole).toString();
    // Without a stored expression, GetFieldName finds the field from the item's label and
    // sortExpressionFor maps it through the MapField lines; a descending position then gets "
    // DESC" appended.
    if (expression.isEmpty())
        expression = sortExpressionFor(m_mapField, GetFieldName(m_query, item->text()));
    return isAscending(position) ? expression : expression + QStringLiteral(" DESC");
}

void TFicheTrierUni::okClicked()
{
    QStringList keys;
    for (int i = 0; i < SortList->count(); ++i)
        keys << sortKeyOf(i);
    if (keys.isEmpty()) {
        reject(); // no sort key: as cancelled
        return;
    }
    // Keys are joined with commas and no spaces, e.g. "S_NOM,A.S_AGE DESC", and the new clause
    // replaces the one in the query's current SQL.
    m_newSql = replaceOrderBy(m_query.sql(), keys.join(QLatin1Char(',')));
    accept();
}

} // namespace quendal
