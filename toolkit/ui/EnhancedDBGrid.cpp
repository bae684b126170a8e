/*
 * Builds a QTableView over a DatasetModel with its own title header and cell delegate, and keeps
 * the view's current row and the dataset's current row in step both ways, with m_syncing stopping
 * each side from echoing the other. Column layout is remembered by upper-cased field name: widths
 * the user drags, the order the user moves columns into, and hidden columns. layoutColumns applies
 * them again whenever the model resets or a field's display changes, while m_fitting and
 * m_layingOut keep the grid's own resizing and moving from being taken for the user's. When
 * AdjustColumnsWidth is on, AdjustWidth fits the visible columns to the viewport on show and
 * resize, never below what their titles and short values need. Enter, printable keys and title
 * clicks become signals for the list form.
 */
#include "toolkit/ui/EnhancedDBGrid.h"

#include "toolkit/core/GridRules.h"
#include "toolkit/ui/EnterAsTab.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <cmath>

namespace quendal {

// ------------------------------------------------------------ title row

// The title row: captions wrapped over the row's height, the sort arrow of
// the sorted column, a raised frame, and the title hints.
class TitleHeader final : public QHeaderView {
public:
    explicit TitleHeader(TEnhancedDBGrid* grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // The height comes from the grid, so the title row follows SetTitleRowHeight and the font
        // scaling of titlePixelHeight.
        s.setHeight(m_grid->titlePixelHeight());
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        painter->save();
        painter->fillRect(rect, palette().color(QPalette::Button));

        // A positive mark draws an upward arrow, a negative one a downward arrow, and 0 none; side
        // is 10 pixels for any non-zero mark.
        const int mark = m_grid->Sorted(logicalIndex);
        const int side = 10 * std::min(1, std::abs(mark));
        QRect textRect = rect.adjusted(2, 0, -2, 0);
        // With an arrow, the caption stops 2 pixels short of the arrow box so the two never
        // overlap.
        if (side > 0)
            textRect.setRight(rect.right() - 4 - side - 2);
        const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        const auto align = model()
                               ? model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole)
                                     .value<Qt::Alignment>()
                               : Qt::Alignment(Qt::AlignLeft);
        painter->setFont(font());
        painter->setPen(palette().color(QPalette::ButtonText));
        // Captions wrap at words over the row's height; only the horizontal part of the title
        // alignment is used, and the text is centred vertically.
        painter->drawText(textRect,
                          int(align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextWordWrap |
                              Qt::TextExpandTabs,
                          caption);

        if (side > 0) {
            // The arrow box: 4 pixels from the right edge, centred vertically.
            const QRect box(rect.right() - 4 - side + 1, rect.top() + (rect.height() - side) / 2, side, side);
            painter->fillRect(box, palette().color(QPalette::Button));
            QPolygon arrow;
            // Each arrow is inset one pixel from the top and bottom of its box.
            if (mark > 0)
                arrow << QPoint(box.left() + side / 2, box.top() + 1) << QPoint(box.right(), box.bottom() - 1)
                      << QPoint(box.left(), box.bottom() - 1);
            else
                arrow << QPoint(box.left(), box.top() + 1) << QPoint(box.right(), box.top() + 1)
                      << QPoint(box.left() + side / 2, box.bottom() - 1);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(QPen(Qt::gray, 1));
            painter->setBrush(palette().color(QPalette::Dark));
            painter->drawPolygon(arrow);
            painter->setRenderHint(QPainter::Antialiasing, false);
        }

        // Raised frame: light on the top and left, shadow on the bottom and right.
        painter->setPen(palette().color(QPalette::Light));
        painter->drawLine(rect.topLeft(), rect.topRight());
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
        painter->setPen(palette().color(QPalette::Shadow));
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->restore();
    }

    bool viewportEvent(QEvent* event) override
    {
        // Tooltips are handled here only while title hints are on; in that case the event is
        // consumed whether or not a hint is shown.
        if (event->type() == QEvent::ToolTip && m_grid->TitleHint()) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int column = logicalIndexAt(help->pos());
            const QString hint = m_grid->TitleHintOf(column);
            if (hint.isEmpty()) {
                QToolTip::hideText();
            } else {
                // The hint lasts while the mouse stays over the title.
                const QRect section(sectionViewportPosition(column), 0, sectionSize(column), height());
                QToolTip::showText(help->globalPos(), hint, viewport(), section);
            }
            return true;
        }
        return QHeaderView::viewportEvent(event);
    }

private:
    TEnhancedDBGrid* m_grid;
};

// ---------------------------------------------------------------- cells

class GridCellDelegate final : public QStyledItemDelegate {
public:
    explicit GridCellDelegate(TEnhancedDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Every drawing attribute goes into a CellDrawContext that OnDrawColumnCell may change
        // (colours, font, text, alignment), or draw itself and mark handled, which skips the
        // default drawing below.
        TEnhancedDBGrid::CellDrawContext cell;
        cell.painter = painter;
        cell.rect = option.rect;
        cell.row = index.row();
        cell.column = index.column();
        cell.field = m_grid->fieldOfColumn(index.column());
        cell.selected = option.state & QStyle::State_Selected;
        // Colours come from the active or inactive palette group, so a selected row changes colour
        // when the window loses focus.
        const QPalette::ColorGroup group = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        cell.background = option.palette.color(group, cell.selected ? QPalette::Highlight : QPalette::Base);
        cell.foreground = option.palette.color(group, cell.selected ? QPalette::HighlightedText : QPalette::Text);
        cell.font = option.font;
        cell.text = index.data(Qt::DisplayRole).toString();
        cell.alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        if (m_grid->OnDrawColumnCell)
            m_grid->OnDrawColumnCell(cell);
        if (cell.handled)
            return;
        painter->save();
        painter->fillRect(cell.rect, cell.background);
        painter->setFont(cell.font);
        painter->setPen(cell.foreground);
        const QRect textRect = cell.rect.adjusted(2, 0, -2, 0);
        // Text goes on one line, cut with an ellipsis at the right to the cell's width less 2
        // pixels on each side.
        const QString text =
            QFontMetrics(cell.font).elidedText(cell.text, Qt::ElideRight, textRect.width(), Qt::TextSingleLine);
        painter->drawText(textRect, int(cell.alignment) | Qt::TextSingleLine, text);
        painter->restore();
    }

private:
    TEnhancedDBGrid* m_grid;
};

// ----------------------------------------------------------------- grid

TEnhancedDBGrid::TEnhancedDBGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    setHorizontalHeader(new TitleHeader(this));
    setItemDelegate(new GridCellDelegate(this));
    setModel(m_model);
    // Whole-row single selection with no in-place editing: the grid only lists rows.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are the font height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Title clicks go out as titleClicked with the logical column.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TEnhancedDBGrid::titleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Widths set by AdjustWidth are not recorded, so each fit starts from the designed or
        // user-dragged widths, not from an earlier fit.
        if (m_fitting)
            return;
        const QString field = fieldOfColumn(column);
        if (!field.isEmpty() && size > 0)
            m_widths.insert(field.toUpper(), size);
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        // The moves layoutColumns makes to replay the saved order must not rewrite that order.
        if (m_layingOut)
            return;
        // After a user move the whole visual order is saved by field name, so it applies again
        // after a reload even when the query returns its columns in another order.
        m_order.clear();
        for (int v = 0; v < m_model->columnCount(); ++v)
            m_order.append(fieldOfColumn(horizontalHeader()->logicalIndex(v)).toUpper());
    });
    connect(m_model, &DatasetModel::datasetReset, this, [this] {
        // After every reset the columns are laid out again and the selection goes to the dataset's
        // current row, which a reopening may have changed.
        layoutColumns();
        if (dataset())
            followDatasetRow(dataset()->currentRow());
    });
    connect(m_model, &DatasetModel::fieldDisplayChanged, this, [this] { layoutColumns(); });
}

void TEnhancedDBGrid::setDataset(db::Dataset* dataset)
{
    // The former dataset's row signal is cut before the model switches.
    disconnect(m_rowConnection);
    m_model->setDataset(dataset);
    if (dataset)
        m_rowConnection = connect(dataset, &db::Dataset::currentRowChanged, this, [this](int row) {
            // Row changes the grid itself caused through currentChanged are not followed back.
            if (!m_syncing)
                followDatasetRow(row);
        });
}

int TEnhancedDBGrid::titlePixelHeight() const
{
    // The heights of the forms are given for a line of 13 pixels.
    const int line = horizontalHeader()->fontMetrics().height();
    // Heights are scaled from a 13-pixel line and never go below the value given: 16 with a
    // 26-pixel line gives 32, and with an 11-pixel line gives 14, raised back to 16.
    return std::max(m_titleRowHeight, int(std::lround(m_titleRowHeight * line / 13.0)));
}

void TEnhancedDBGrid::SetTitleRowHeight(int height)
{
    // An equal height does nothing; a negative one is stored as 0.
    if (height == m_titleRowHeight)
        return;
    m_titleRowHeight = std::max(0, height);
    horizontalHeader()->setFixedHeight(titlePixelHeight());
    horizontalHeader()->updateGeometry();
}

void TEnhancedDBGrid::SetAdjustColumnsWidth(bool on)
{
    m_adjustColumnsWidth = on;
    if (on)
        AdjustWidth();
}

void TEnhancedDBGrid::SetAllwaysShowVScroll(bool on)
{
    m_allwaysShowVScroll = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

QString TEnhancedDBGrid::TitleHintOf(int column) const
{
    // No hint while hints are off or the title row is hidden; otherwise the column's field is
    // looked up in m_titleHints.
    if (!m_titleHint || horizontalHeader()->isHidden())
        return QString();
    return titleHintFor(m_titleHints, fieldOfColumn(column));
}

int TEnhancedDBGrid::Sorted(int column) const
{
    // Marks exist only for the first SortMarkCount columns; any other column reads 0, unsorted,
    // and SetSorted ignores it.
    return column >= 0 && column < SortMarkCount ? m_sorted[size_t(column)] : 0;
}

void TEnhancedDBGrid::SetSorted(int column, int mark)
{
    if (column < 0 || column >= SortMarkCount)
        return;
    m_sorted[size_t(column)] = mark;
    // Only the title row is repainted, since the cells do not change.
    horizontalHeader()->viewport()->update();
}

QList<int> TEnhancedDBGrid::VisibleColumns() const
{
    // Visual order, returned as logical indices, without the hidden columns.
    QList<int> columns;
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

void TEnhancedDBGrid::AdjustWidth()
{
    // A grid not shown yet has no width of its own to fit: fitted then, the
    // columns would all shrink to the smallest width and lose the
    // proportions they were designed with. They are fitted once shown.
    if (!isVisible())
        return;
    const QList<int> columns = VisibleColumns();
    if (columns.isEmpty())
        return;
    // Fitted from the columns' own widths (designed, or given by the user),
    // never from an earlier fit, and never below what their titles and short
    // values need.
    QList<int> widths;
    QList<int> floors;
    for (int c : columns) {
        // Each column starts from its remembered width by field name, or its current width; its
        // floor is the larger of what its title and its values need.
        widths.append(m_widths.value(fieldOfColumn(c).toUpper(), columnWidth(c)));
        floors.append(std::max(titleFloor(c), valueFloor(c)));
    }
    // The widths, floors and viewport width go to fittedColumnWidths; each result is then raised
    // to the header's minimum section size.
    const QList<int> fitted = fittedColumnWidths(widths, floors, viewport()->width());
    // m_fitting keeps the sectionResized handler from saving these widths as the user's.
    m_fitting = true;
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(columns[i], std::max(fitted[i], horizontalHeader()->minimumSectionSize()));
    m_fitting = false;
}

int TEnhancedDBGrid::titleFloor(int column) const
{
    const QString title = m_model->headerData(column, Qt::Horizontal).toString();
    if (horizontalHeader()->isHidden() || title.trimmed().isEmpty())
        return 0;
    // The title is drawn 2 pixels inside each edge, wrapped at its words,
    // beside the sort arrow when the column is sorted.
    const QFontMetrics metrics = horizontalHeader()->fontMetrics();
    const int height = titlePixelHeight();
    const int flags = Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs;
    const auto fits = [&](int width) {
        // A width fits when the title wrapped at it is no wider than that width and no taller than
        // the title row.
        const QRect r = metrics.boundingRect(QRect(0, 0, width, 100 * height), flags, title);
        return r.width() <= width && r.height() <= height;
    };
    // A binary search from 1 to the unwrapped width plus one finds the smallest width that fits,
    // e.g. a title fitting on two lines at 40 pixels but not at 39 gives 40; when no smaller width
    // fits, it ends at whole.
    const int whole = metrics.horizontalAdvance(title) + 1;
    int low = 1;
    int high = whole;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (fits(mid))
            high = mid;
        else
            low = mid + 1;
    }
    const int arrow = Sorted(column) != 0 ? 4 + 10 + 2 : 0;
    // 2 pixels of inset on each side, 16 for the arrow box and its gap on a sorted column, and 1
    // for the frame: a 40-pixel title on a sorted column needs 40 + 4 + 16 + 1 = 61.
    return low + 4 + arrow + 1;
}

int TEnhancedDBGrid::valueFloor(int column) const
{
    // A few hundred rows tell the width of a column's values.
    constexpr int kSampledRows = 200;
    const QFontMetrics metrics = fontMetrics();
    // A text wider than sixteen zeros counts as long.
    const int shortText = metrics.horizontalAdvance(QString(16, QLatin1Char('0')));
    int widest = 0;
    // Only the first 200 rows are measured, so a long list costs no more than a short one.
    const int rows = std::min(m_model->rowCount(), kSampledRows);
    for (int row = 0; row < rows; ++row) {
        const int w = metrics.horizontalAdvance(m_model->data(m_model->index(row, column), Qt::DisplayRole).toString());
        if (w > shortText)
            return 0; // a long text: the column may cut it
        widest = std::max(widest, w);
    }
    // Short values need their widest text plus 4 pixels of inset and 2 of margin; no rows, or only
    // empty texts, need nothing.
    return widest > 0 ? widest + 4 + 2 : 0;
}

void TEnhancedDBGrid::raiseToTitles()
{
    // Without auto-fit, columns are only widened to their titles, never narrowed; these widths are
    // set outside m_fitting, so the resize handler records them.
    for (int c : VisibleColumns()) {
        const int floor = titleFloor(c);
        if (columnWidth(c) < floor)
            setColumnWidth(c, floor);
    }
}

void TEnhancedDBGrid::Repaint()
{
    // Every display setting is applied again: title height, scroll bar policy, then a full fit or
    // a raise to the titles.
    horizontalHeader()->setFixedHeight(titlePixelHeight());
    SetAllwaysShowVScroll(m_allwaysShowVScroll);
    if (m_adjustColumnsWidth)
        AdjustWidth();
    else
        raiseToTitles();
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

int TEnhancedDBGrid::initialColumnWidth(int column) const
{
    const db::FieldInfo* f = m_model->fieldInfo(column);
    if (!f)
        return horizontalHeader()->defaultSectionSize();
    const int charWidth = fontMetrics().averageCharWidth();
    // A field's displayWidth in characters wins; without one each type has a default, and other
    // types use their size capped at 30, or 20 when unsized.
    int chars = f->displayWidth;
    if (chars <= 0) {
        switch (f->type) {
        case db::FieldType::Integer: chars = 8; break;
        case db::FieldType::Double: chars = 10; break;
        case db::FieldType::Date: chars = 10; break;
        case db::FieldType::DateTime: chars = 16; break;
        case db::FieldType::Boolean: chars = 5; break;
        default: chars = f->size > 0 ? std::min(f->size, 30) : 20; break;
        }
    }
    // A title may wrap over the lines of the title row.
    const int lines = std::max(1, m_titleRowHeight / 16);
    const int title = horizontalHeader()->fontMetrics().horizontalAdvance(f->displayLabel) / lines + 8;
    // The larger of the values' characters plus 6 pixels and the title's need, the latter capped
    // at 40 average characters.
    return std::max(chars * charWidth + 6, std::min(title, 40 * charWidth));
}

void TEnhancedDBGrid::layoutColumns()
{
    // A layout already in progress is not restarted.
    if (m_layingOut)
        return;
    m_layingOut = true;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const db::FieldInfo* f = m_model->fieldInfo(c);
        if (!f)
            continue;
        // A column is hidden when its field is not visible or the user hid it by name; its width
        // is the remembered one, or else the initial width from its field.
        setColumnHidden(c, !f->visible || m_hidden.contains(f->name.toUpper()));
        const int width = m_widths.value(f->name.toUpper(), initialColumnWidth(c));
        setColumnWidth(c, width);
    }
    // The order the user gave the columns, by field name.
    int next = 0;
    // Fields of the saved order take visual positions 0, 1, 2… in that order; saved fields the
    // dataset lacks are skipped without using a position, and fields outside the order stay after
    // them.
    for (const QString& field : m_order) {
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (fieldOfColumn(c).toUpper() != field)
                continue;
            const int from = horizontalHeader()->visualIndex(c);
            if (from != next)
                horizontalHeader()->moveSection(from, next);
            ++next;
            break;
        }
    }
    m_layingOut = false;
    // Repaint then fits, or raises to the titles, the widths just set.
    Repaint();
}

QString TEnhancedDBGrid::columnsLayout() const
{
    QStringList lines;
    for (int v = 0; v < m_model->columnCount(); ++v) {
        const int c = horizontalHeader()->logicalIndex(v);
        const QString field = fieldOfColumn(c).toUpper();
        if (field.isEmpty())
            continue;
        // One line per named column in visual order, FIELD;width;hidden flag, e.g. NOM;120;0; the
        // remembered width wins over the current one, so a fitted width is not saved.
        lines.append(QStringLiteral("%1;%2;%3").arg(field).arg(m_widths.value(field, columnWidth(c))).arg(isColumnHidden(c) ? 1 : 0));
    }
    return lines.join(QLatin1Char('\n'));
}

void TEnhancedDBGrid::restoreColumnsLayout(const QString& layout)
{
    QStringList order;
    QSet<QString> hidden;
    QHash<QString, int> widths;
    for (const QString& line : layout.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.trimmed().split(QLatin1Char(';'));
        // The whole layout is checked before anything is applied: one malformed line leaves order,
        // hidden columns and widths as they were.
        if (parts.size() != 3 || parts[0].isEmpty())
            return; // not a layout of ours: the design columns stay
        bool ok = false;
        const int width = parts[1].toInt(&ok);
        if (!ok || width < 0)
            return;
        order.append(parts[0].toUpper());
        widths.insert(parts[0].toUpper(), width);
        if (parts[2] == QLatin1String("1"))
            hidden.insert(parts[0].toUpper());
    }
    // Order and hidden set are replaced, widths merged, so fields the layout does not mention keep
    // the widths already remembered.
    m_order = order;
    m_hidden = hidden;
    for (auto it = widths.constBegin(); it != widths.constEnd(); ++it)
        m_widths.insert(it.key(), it.value());
    layoutColumns();
}

void TEnhancedDBGrid::SetColumnAlignment(const QString& field, Qt::Alignment alignment)
{
    m_model->setAlignment(field, alignment);
}

void TEnhancedDBGrid::SetTitleAlignment(const QString& field, Qt::Alignment alignment)
{
    m_model->setTitleAlignment(field, alignment);
}

void TEnhancedDBGrid::SetBoldTitles(bool bold)
{
    QFont f = horizontalHeader()->font();
    f.setBold(bold);
    horizontalHeader()->setFont(f);
    Repaint();
}

int TEnhancedDBGrid::horizontalPosition() const
{
    return horizontalScrollBar()->value();
}

void TEnhancedDBGrid::restoreHorizontalPosition(int position)
{
    // The scroll range follows the new rows only once they are laid out.
    executeDelayedItemsLayout();
    // Without this, setValue would be clamped to the former range.
    updateGeometries();
    horizontalScrollBar()->setValue(position);
}

void TEnhancedDBGrid::SetMultiSelect(bool on)
{
    m_multiSelect = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> TEnhancedDBGrid::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.append(i.row());
    // The rows are returned in ascending order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TEnhancedDBGrid::SelectCurrentRow()
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TEnhancedDBGrid::ClearSelectedRows()
{
    clearSelection();
}

void TEnhancedDBGrid::followDatasetRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QList<int> visible = VisibleColumns();
    // The current column stays; with no current cell, the first visible column is used.
    int column = currentIndex().isValid() ? currentIndex().column() : (visible.isEmpty() ? 0 : visible.first());
    m_syncing = true;
    // In multi-select the current row moves without touching the user's selection; otherwise that
    // row becomes the only selection.
    const auto flags = m_multiSelect ? QItemSelectionModel::NoUpdate
                                     : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(m_model->index(row, column), flags);
    m_syncing = false;
}

void TEnhancedDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The dataset moves only for a change made in the view: not while the grid is following the
    // dataset, and not when the dataset is already on that row.
    if (m_syncing || !current.isValid() || !dataset() || current.row() == dataset()->currentRow())
        return;
    m_syncing = true;
    dataset()->moveTo(current.row());
    m_syncing = false;
}

void TEnhancedDBGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        // Enter is announced, then accepted only on a grid tagged KeepEnterTag; otherwise it is
        // ignored and reaches the parent widget too.
        if (TagOf(this) == KeepEnterTag)
            event->accept();
        else
            event->ignore();
        return;
    }
    const QString typed = event->text();
    const bool shortcut = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // A single printable character typed without Ctrl, Alt or Meta is type-ahead: it goes out
    // through keyPressed and not to the table, so the table's own key search does not run.
    if (typed.size() == 1 && !shortcut && typed[0].isPrint()) {
        emit keyPressed(typed[0]);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TEnhancedDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Resizing and showing fit the columns again when auto-fit is on; AdjustWidth does nothing
    // while the grid is hidden.
    if (m_adjustColumnsWidth)
        AdjustWidth();
}

void TEnhancedDBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    if (m_adjustColumnsWidth)
        AdjustWidth();
}

} // namespace quendal
