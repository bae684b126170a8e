/*
 * Shows an entry session's month as a Qt table. MonthTableModel gives one row per day and one
 * column per month-model column, formats values to three decimals, and sends each edit to the
 * session's typeCell. CellDelegate gives each cell a float editor and remembers the text it opened
 * with. It commits only when the user changed that text, and Escape undoes such a change before
 * the key can reach the window. MonthGridView moves through cells with entry::arrowTarget and
 * opens the edit on a click of the current cell. It sizes columns to their titles and values, and
 * reports the cell left, double-clicks and Ctrl+V as signals.
 */
#include "entry/ui/MonthGrid.h"

#include "entry/core/CellRules.h"
#include "toolkit/core/FrenchFormat.h"
#include "toolkit/ui/EnhancedEdit.h"

#include <QBrush>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace quendal {

namespace {

// Name of the editor property holding the text the cell was opened with, or last committed;
// isTyping compares the editor's text against it.
const char* const kInitialText = "quendalInitialText";

} // namespace

MonthTableModel::MonthTableModel(entry::EntrySession& session, QObject* parent)
    : QAbstractTableModel(parent)
    , m_session(session)
{
}

int MonthTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: only the invisible root has children.
    return parent.isValid() ? 0 : m_session.model().days();
}

int MonthTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_session.model().columnCount();
}

QVariant MonthTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const entry::MonthModel& m = m_session.model();
    const int day = dayOf(index);
    const int col = index.column();
    // A position the month model does not count as a cell gives no data in any role, so it shows
    // empty with the default background.
    if (!m.isCell(day, col))
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const std::optional<double>& v = m.value(day, col);
        // The display text keeps three decimals; the edit text below is the same text without
        // thousands separators, so the editor gets a plain number.
        return v ? formatNumber(*v, 3) : QString();
    }
    case Qt::EditRole: {
        const std::optional<double>& v = m.value(day, col);
        return v ? removeThousandsSeparators(formatNumber(*v, 3)) : QString();
    }
    case Qt::BackgroundRole:
        // Cells that are not highlighted return no brush and keep the view's own background.
        return m.isHighlighted(day, col) ? QVariant(QBrush(highlight())) : QVariant();
    case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant MonthTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // Row titles are 1-based day numbers: row 0 is shown as "1".
        if (role == Qt::DisplayRole)
            return QString::number(section + 1);
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    const entry::MonthModel& m = m_session.model();
    if (section < 0 || section >= m.columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        const entry::GridColumn& c = m.column(section);
        // A two-line title, the code or short label and then the unit; fitColumns measures each
        // line separately by splitting on the newline.
        return (m_codes ? c.code : c.shortLabel) + QLatin1Char('\n') + c.unitLabel;
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags MonthTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool MonthTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // No dataChanged is emitted here; cells repaint when cellChanged or reload is called.
    m_session.typeCell(dayOf(index), index.column(), value.toString());
    return true;
}

void MonthTableModel::setShowCodes(bool codes)
{
    m_codes = codes;
    // The guard avoids the range 0..-1 when the month has no columns.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void MonthTableModel::cellChanged(int day, int col)
{
    const QModelIndex i = indexOf(day, col);
    // Nothing is emitted when indexOf gives no valid index for the position.
    if (i.isValid())
        emit dataChanged(i, i);
}

void MonthTableModel::reload()
{
    // The month model has already changed; the empty reset makes views ask again for counts,
    // titles and data, and the view refits every column on modelReset.
    beginResetModel();
    endResetModel();
}

// --- the edit of a cell -----------------------------------------------------

CellDelegate::CellDelegate(MonthGridView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Typing is limited to floats with three decimals, at most 100000 and 8 characters;
    // setEditorData may raise the length for a longer loaded value.
    auto* e = new TEnhancedEdit(parent);
    e->SetEditType(EtFloat);
    e->SetEditPrecision(3);
    e->SetEditMaxValue(100000);
    e->SetEditExitEvent(false);
    e->SetEditAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFrame(false);
    e->setMaxLength(8);
    MonthGridView* view = m_view;
    // Arrows inside the editor move the current cell through the view instead of the text cursor.
    // Zeroing the key keeps the editor from acting on it.
    e->OnKeyDown = [view](int& key, Qt::KeyboardModifiers modifiers) {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            view->arrow(key);
            key = 0;
            break;
        // Ctrl+V in an open editor emits the same pasteRequested as the view's keyPressEvent, so a
        // paste is handled the same way whether or not a cell is being edited.
        case Qt::Key_V:
            if (modifiers & Qt::ControlModifier) {
                key = 0;
                emit view->pasteRequested();
            }
            break;
        default: break;
        }
    };
    // Remembered so that openEditor, used by finishEdit and mouseReleaseEvent, can find the open
    // editor; destroyEditor clears it.
    m_editor = e;
    return e;
}

void CellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* e = static_cast<TEnhancedEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // A loaded value longer than a typed one is shown whole.
    e->setMaxLength(std::max(8, int(text.size())));
    e->setText(text);
    e->setProperty(kInitialText, text);
}

void CellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = static_cast<TEnhancedEdit*>(editor);
    // The value is never read again from its own text: only what the user
    // changed counts.
    if (!isTyping(e))
        return;
    model->setData(index, e->text(), Qt::EditRole);
    // After a commit the reference becomes what the model now shows. A second commit of the same
    // editor therefore sends nothing, and Escape returns to the committed value.
    e->setProperty(kInitialText, index.data(Qt::EditRole).toString());
}

bool CellDelegate::isTyping(const TEnhancedEdit* editor)
{
    // Thousands separators are ignored on both sides, so a text that differs only by separators
    // counts as unchanged.
    return removeThousandsSeparators(editor->text())
        != removeThousandsSeparators(editor->property(kInitialText).toString());
}

bool CellDelegate::cancelTyping(TEnhancedEdit* editor)
{
    // False when nothing was typed, so the caller lets Escape go on to the window.
    if (!isTyping(editor))
        return false;
    editor->setText(editor->property(kInitialText).toString());
    // Everything is selected so the next keystroke replaces the restored value.
    editor->selectAll();
    return true;
}

void CellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Only the remembered editor is forgotten, so the late destruction of an older editor cannot
    // clear a newer one.
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool CellDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click inside an open editor is swallowed and reported on the current cell, the same
    // signal the view emits for a double-click on a cell with no editor open.
    if (event->type() == QEvent::MouseButtonDblClick) {
        emit m_view->cellDoubleClicked(m_view->currentIndex());
        return true;
    }
    // Escape in a cell being typed in cancels the typing: the cell shows
    // again what it held, nothing reaches the month. Escape in a cell left
    // as it was belongs to the window, which closes (keeping what was
    // validated before).
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (auto* e = qobject_cast<TEnhancedEdit*>(watched); e && cancelTyping(e)) {
            event->accept();
            return true;
        }
        // Unhandled and ignored, the key goes on past the editor.
        event->ignore();
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// --- the table ----------------------------------------------------------------

MonthGridView::MonthGridView(QWidget* parent)
    : QTableView(parent)
    , m_delegate(new CellDelegate(this))
{
    setItemDelegate(m_delegate);
    // A click on the current cell opens its edit at once (mouseReleaseEvent),
    // not after a double-click's delay as the view's own "selected clicked"
    // would: keys typed meanwhile would go to the view's search by text,
    // which moves the current cell to the next day starting with the digit.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed |
                    QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Tab moves between cells instead of leaving the table.
    setTabKeyNavigation(true);
    horizontalHeader()->setDefaultSectionSize(63);
    horizontalHeader()->setMinimumSectionSize(40);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setFixedHeight(32);
    // Titles do not react to clicks, so a click on a title cannot select a whole column or row.
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setMinimumSectionSize(18);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(25);
    verticalHeader()->setSectionsClickable(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit cellDoubleClicked(index); });
}

void MonthGridView::setModel(QAbstractItemModel* model)
{
    // The former model no longer triggers refits of this view after it is replaced.
    if (QAbstractItemModel* former = this->model())
        disconnect(former, nullptr, this, nullptr);
    QTableView::setModel(model);
    if (!model)
        return;
    // Refits every column; on a model with no columns the last index is -1 and nothing is done.
    const auto all = [this] { fitColumns(0, this->model()->columnCount() - 1); };
    connect(model, &QAbstractItemModel::modelReset, this, all);
    // Only the columns in the changed range are refitted; cellChanged reports one cell, so one
    // column.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) { fitColumns(from.column(), to.column()); });
    connect(model, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int from, int to) {
        if (o == Qt::Horizontal)
            fitColumns(from, to);
    });
    all();
}

void MonthGridView::fitColumns(int first, int last)
{
    const QAbstractItemModel* m = model();
    if (!m)
        return;
    // The cell's text, its margins and the grid line.
    const int margins = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    const QFontMetrics metrics(font());
    const QFontMetrics titles(horizontalHeader()->font());
    for (int col = std::max(0, first); col <= last && col < m->columnCount(); ++col) {
        // The title's lines (label, unit), then the values.
        int widest = 0;
        for (const QString& line : m->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString().split(QLatin1Char('\n')))
            widest = std::max(widest, titles.horizontalAdvance(line));
        for (int row = 0; row < m->rowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(m->index(row, col).data(Qt::DisplayRole).toString()));
        // A column is never narrower than the default 63 pixels: text 40 wide plus 12 of margins
        // gives 52, so 63 is used, while text 70 wide gives 82.
        setColumnWidth(col, std::max(horizontalHeader()->defaultSectionSize(), widest + margins));
    }
}

void MonthGridView::finishEdit()
{
    if (QWidget* editor = m_delegate->openEditor()) {
        // The commit goes through setModelData, which sends nothing when the text is unchanged;
        // NoHint closes the editor without moving the current cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void MonthGridView::arrow(int key)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    // Rows are 0-based and days 1-based: the day is row + 1, and the target day is turned back
    // into a row with - 1.
    const auto [day, col] = entry::arrowTarget(key, current.row() + 1, current.column(), model()->rowCount(),
                                               model()->columnCount());
    setCurrentIndex(model()->index(day - 1, col));
}

void MonthGridView::setCurrentQuietly(const QModelIndex& index)
{
    // While m_quiet is set, currentChanged emits no cellLeft, so moves made by code are not
    // reported as the user leaving a cell.
    m_quiet = true;
    setCurrentIndex(index);
    m_quiet = false;
}

// Arrow moves without an editor follow the same arrowTarget rule as arrows inside an editor. Any
// other move, such as Tab or Home, keeps the table's own behaviour.
QModelIndex MonthGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return QTableView::moveCursor(cursorAction, modifiers);
    int key = 0;
    switch (cursorAction) {
    case MoveLeft: key = Qt::Key_Left; break;
    case MoveRight: key = Qt::Key_Right; break;
    case MoveUp: key = Qt::Key_Up; break;
    case MoveDown: key = Qt::Key_Down; break;
    default: return QTableView::moveCursor(cursorAction, modifiers);
    }
    const auto [day, col] = entry::arrowTarget(key, current.row() + 1, current.column(), model()->rowCount(),
                                               model()->columnCount());
    return model()->index(day - 1, col);
}

void MonthGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Reported only for a move that is not quiet, between two different cells, when a previous
    // cell existed.
    if (!m_quiet && previous.isValid() && previous != current)
        emit cellLeft(previous);
}

void MonthGridView::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    // A click on another cell already opens its edit through the CurrentChanged trigger, so only a
    // left click on the current cell with no editor open calls edit.
    if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex()
        && !m_delegate->openEditor())
        edit(index);
}

// With an empty override the view's search by typed text does nothing.
void MonthGridView::keyboardSearch(const QString&)
{
    // Typing never moves the current cell: only the user's moves do.
}

void MonthGridView::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+V with no editor open is accepted and turned into pasteRequested, so the table's own
    // key handling never receives it.
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        emit pasteRequested();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace quendal
