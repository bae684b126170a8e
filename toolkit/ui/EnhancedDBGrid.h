#pragma once

// The data grid of the list, entry and consultation windows: a table view
// over a db::Dataset with a title row of settable height whose captions wrap,
// the sort arrow of the sorted column (drawn from Sorted, written by the
// grid companion TDBToolsUni), a hint per column title, columns fitted to the
// grid's width, a vertical scroll bar always shown, whole-row and multi-row
// selection, and a per-cell drawing hook. The grid never sorts by itself.

#include "toolkit/ui/DatasetModel.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QTableView>

#include <QSet>

#include <array>
#include <functional>

namespace quendal {

class TEnhancedDBGrid : public QTableView {
    Q_OBJECT
public:
    // The grid keeps a sort mark for this many columns.
    static constexpr int SortMarkCount = 50;

    explicit TEnhancedDBGrid(QWidget* parent = nullptr);

    // The dataset shown (not owned).
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_model->dataset(); }
    DatasetModel* datasetModel() const { return m_model; }

    // Height of the title row in pixels for a 13-pixel line of text (16 is
    // one line, 48 three); it grows with the font in use.
    int TitleRowHeight() const { return m_titleRowHeight; }
    void SetTitleRowHeight(int height);
    // Spread the free width over the columns (or take the excess from them).
    bool AdjustColumnsWidth() const { return m_adjustColumnsWidth; }
    void SetAdjustColumnsWidth(bool on);
    bool AllwaysShowVScroll() const { return m_allwaysShowVScroll; }
    void SetAllwaysShowVScroll(bool on);
    // Title hints: lines FIELD=text, shown over the titles when TitleHint is on.
    bool TitleHint() const { return m_titleHint; }
    void SetTitleHint(bool on) { m_titleHint = on; }
    const QStringList& TitleHints() const { return m_titleHints; }
    void SetTitleHints(const QStringList& hints) { m_titleHints = hints; }
    // The hint of a column's title (empty when none or when hints are off).
    QString TitleHintOf(int column) const;

    // Sort mark of a column: 1 ascending, -1 descending, 0 none. Columns
    // beyond the marks read 0 and are not written.
    int Sorted(int column) const;
    void SetSorted(int column, int mark);

    // Fits the visible columns to the width of the grid.
    void AdjustWidth();
    // Applies the title height, the scroll bar and the width fitting again.
    void Repaint();

    // Columns: one per field of the dataset, hidden when the field is not
    // visible.
    QString fieldOfColumn(int column) const { return m_model->fieldName(column); }
    int columnOfField(const QString& field) const { return m_model->columnOfField(field); }
    QList<int> VisibleColumns() const; // in the order shown
    void SetColumnAlignment(const QString& field, Qt::Alignment alignment);
    void SetTitleAlignment(const QString& field, Qt::Alignment alignment);
    void SetBoldTitles(bool bold);

    // Horizontal scroll position, and its restoration after a reload.
    int horizontalPosition() const;
    void restoreHorizontalPosition(int position);

    // Selection of several rows (extended selection with Ctrl and Shift).
    void SetMultiSelect(bool on);
    bool MultiSelect() const { return m_multiSelect; }
    // Rows of the dataset selected, in the order of the dataset.
    QList<int> SelectedRows() const;
    void SelectCurrentRow();
    void ClearSelectedRows();

    // Per-cell drawing. The handler receives the cell with the colours, font
    // and text it would be drawn with; it may change them (the cell is then
    // drawn the default way) or draw the cell itself and set `handled`.
    struct CellDrawContext {
        QPainter* painter = nullptr;
        QRect rect;
        int row = -1;    // row of the dataset
        int column = -1; // column of the grid (field index)
        QString field;   // field name, as the dataset names it
        bool selected = false;
        QColor background;
        QColor foreground;
        QFont font;
        QString text;
        Qt::Alignment alignment;
        bool handled = false;
    };
    std::function<void(CellDrawContext& cell)> OnDrawColumnCell;

    // The columns as the user arranged them (order, widths, hidden ones), by
    // field name, one line per column: "FIELD;width;hidden". Kept across
    // reopenings of the dataset; windows save it and give it back.
    QString columnsLayout() const;
    void restoreColumnsLayout(const QString& layout);

signals:
    // A column title was clicked.
    void titleClicked(int column);
    // A character was typed in the grid (the list windows' type-ahead).
    void keyPressed(QChar ch);
    // Enter was pressed in the grid. A grid tagged KeepEnterTag keeps the
    // key; any other lets it go on to its form.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TitleHeader;
    friend class GridCellDelegate;
    int titlePixelHeight() const;
    int initialColumnWidth(int column) const;
    // The narrowest width that shows the column's title whole within the
    // title row, and the one that shows its values whole when they are short
    // (codes, dates, numbers, short labels; longer texts may be cut).
    int titleFloor(int column) const;
    int valueFloor(int column) const;
    // Widens the columns narrower than their titles.
    void raiseToTitles();
    void layoutColumns();
    void followDatasetRow(int row);

    DatasetModel* m_model;
    int m_titleRowHeight = 16;
    bool m_adjustColumnsWidth = true;
    bool m_allwaysShowVScroll = true;
    bool m_titleHint = false;
    QStringList m_titleHints;
    std::array<int, SortMarkCount> m_sorted{};
    bool m_multiSelect = false;
    bool m_syncing = false;
    bool m_layingOut = false;
    bool m_fitting = false; // the widths set by AdjustWidth are not the columns' own
    QHash<QString, int> m_widths; // by upper-cased field name
    QStringList m_order;          // upper-cased field names in visual order, once the user moved one
    QSet<QString> m_hidden;       // upper-cased field names hidden by a saved layout
    QMetaObject::Connection m_rowConnection;
};

} // namespace quendal
