#pragma once

// The month of the entry grid on screen: a table model over the session's
// month (day rows, parameter columns, values shown with three decimals, a
// yellow cell for a remark other than "1"), the typed edit of a cell, and a
// table whose arrow keys wrap at the edges.

#include "entry/core/EntrySession.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace quendal {

class MonthTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    MonthTableModel(entry::EntrySession& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Column titles: the parameters' short labels, or their codes.
    void setShowCodes(bool codes);
    bool showCodes() const { return m_codes; }

    // A cell changed in the session.
    void cellChanged(int day, int col);
    // The session's month was filled again.
    void reload();

    static int dayOf(const QModelIndex& index) { return index.row() + 1; }
    QModelIndex indexOf(int day, int col) const { return index(day - 1, col); }

    // The background of a cell whose remark code is not "1".
    static QColor highlight() { return QColor(255, 255, 0); }

private:
    entry::EntrySession& m_session;
    bool m_codes = false;
};

class MonthGridView;
class TEnhancedEdit;

// The edit of a cell: a decimal field of the toolkit (comma or point,
// three decimals); what it holds is read back only when the user changed
// the text.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CellDelegate(MonthGridView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The edit open, if any.
    QWidget* openEditor() const { return m_editor; }
    // The edit's text is no longer what the cell held when it opened (or
    // when its value was last written).
    static bool isTyping(const TEnhancedEdit* editor);
    // Escape: the typing thrown away, the edit showing the cell's value
    // again; false when nothing was being typed.
    static bool cancelTyping(TEnhancedEdit* editor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MonthGridView* m_view;
    mutable QPointer<QWidget> m_editor;
};

class MonthGridView : public QTableView {
    Q_OBJECT
public:
    explicit MonthGridView(QWidget* parent = nullptr);

    // Writes and closes the edit open, the current cell staying.
    void finishEdit();
    // Moves by an arrow key, wrapping at the edges of the month.
    void arrow(int key);
    // Makes a cell current without telling that the former one was left.
    void setCurrentQuietly(const QModelIndex& index);
    // Every column as wide as its title and its widest value (never
    // narrower than the design width): a large volume is read whole.
    // Follows the model.
    void setModel(QAbstractItemModel* model) override;
    void fitColumns(int first, int last);

signals:
    // The current cell moved away from `previous` (its exit rules apply).
    void cellLeft(const QModelIndex& previous);
    // A double-click on a cell, on its edit or not.
    void cellDoubleClicked(const QModelIndex& index);
    // Ctrl+V in a cell.
    void pasteRequested();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyboardSearch(const QString& search) override;

private:
    CellDelegate* m_delegate;
    bool m_quiet = false;
};

} // namespace quendal
