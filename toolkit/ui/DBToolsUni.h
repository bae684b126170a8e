#pragma once

// The grid companion: dropped beside a TEnhancedDBGrid, it gives the grid
// the list tools of the program: sorting by a click on a column title (the
// ORDER BY clause of the list's SQL is rewritten), the sort and search
// dialogs, the return to the list's default query, type-ahead on the sorted
// column, and the current row kept across every reload by the values of its
// key fields (LocalIndex).
//
// It also gives the filter dialog (Filtrer), the guarded deletion and editing
// of a row (Supprimer, InsertEditList) and the export of the grid to a
// spreadsheet (Imprimer).

#include "toolkit/ui/EnhancedDBGrid.h"

#include <QObject>
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace quendal {

namespace db {
class Dataset;
class Query;
} // namespace db

enum TOrientation { xlPortrait = 0, xlLandscape = 1 };

// The state a card works in: editing the current row or inserting a new one.
enum TDataSetState { dsBrowse = 0, dsEdit = 1, dsInsert = 2 };

// Passed through to the filter dialog: a value field of a condition row was
// left, or a key went down in it; `field` is the upper-cased field name.
using TFilterFieldExit = std::function<void(QObject* sender, const QString& field)>;
using TFilterFieldKeyDown =
    std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers shift, const QString& field)>;

// Shows the hourglass for its lifetime.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

class TDBToolsUni : public QObject {
    Q_OBJECT
public:
    explicit TDBToolsUni(QObject* parent = nullptr);

    // The grid served (not owned; forgotten when it is destroyed).
    TEnhancedDBGrid* DBGrid() const { return m_grid; }
    void SetDBGrid(TEnhancedDBGrid* grid) { m_grid = grid; }
    // The dataset behind the grid, or nullptr.
    db::Dataset* dataset() const;

    // SQL of the list without filter or sort, restored by SetDefaut.
    const QString& DefaultQuery() const { return m_defaultQuery; }
    void SetDefaultQuery(const QString& sql) { m_defaultQuery = sql.trimmed(); }
    // Key field names of the rows, separated by ";" (or blanks).
    const QString& LocalIndex() const { return m_localIndex; }
    void SetLocalIndex(const QString& names);
    // Lines EXPRESSION=FIELD: the SQL expression to sort on when a column
    // shows FIELD ("$" in EXPRESSION stands for "=").
    const QStringList& MapField() const { return m_mapField; }
    void SetMapField(const QStringList& lines) { m_mapField = lines; }
    // Secondary sort key added after the clicked column.
    const QString& SecondOrderBy() const { return m_secondOrderBy; }
    void SetSecondOrderBy(const QString& key) { m_secondOrderBy = key.trimmed(); }
    // Field preselected by the search dialog.
    const QString& RechercherDefaut() const { return m_rechercherDefaut; }
    void SetRechercherDefaut(const QString& field) { m_rechercherDefaut = field.trimmed(); }

    // Settings of the filter dialog.
    int FilterLines() const { return m_filterLines; }
    void SetFilterLines(int lines); // 0 or less gives 5, above 30 gives 30
    TFilterFieldExit OnFilterFieldExit;
    TFilterFieldKeyDown OnFilterFieldKeyDown;

    // Settings of the guarded deletion and editing of a row.
    const QString& LocalTableName() const { return m_localTableName; }
    void SetLocalTableName(const QString& table) { m_localTableName = table.trimmed(); }
    QStringList ParentTable, ParentIndex, FixedValues, Alert;

    // Settings of the spreadsheet export.
    int Zoom = 100;
    TOrientation Orientation = xlPortrait;
    bool OpenOffice = false;
    const QString& TitreExcel() const { return m_titreExcel; }
    void SetTitreExcel(const QString& title) { m_titreExcel = title.trimmed(); }

    // Sorts the list on a column (the title-click handler): the column sorted
    // last flips between ascending and descending, another column sorts
    // ascending. Only the ORDER BY clause is rewritten: filters stay. When
    // the sorted list cannot be read, the user sees the database's error and
    // the list keeps its previous order.
    void Ordre(int column);
    // Makes a column the one sorted last (so that Ordre on it sorts ascending
    // when IsOrdered is false: the windows' way of opening a sorted list).
    void UpdateLastColumn(int column) { m_lastColumn = column; }
    // Forgets the title-click sort and its arrow.
    void ClearFastSort();
    // Type-ahead: moves to the first row whose value in the sorted column
    // begins with the character, ignoring case.
    void FindFirst(QChar key);
    // The sort dialog (database queries only).
    void Trier();
    // The search dialog: moves to the first row whose chosen field begins
    // with the typed value, ignoring case.
    void Rechercher();
    // The filter dialog: the conditions chosen are added to the WHERE
    // clause of the list's SQL, their values bound as parameters, so that
    // successive filters narrow the list until SetDefaut. When the filtered
    // list cannot be read, the user sees the database's error and the list
    // stays as it was.
    void Filtrer();
    // The readable texts of the filters applied since the last reset,
    // joined by "Et".
    const QString& FilterText() const { return m_filterText; }
    // Removes filters and sorts: back to DefaultQuery.
    void SetDefaut();

    // Deletes the current row from LocalTableName, unless its key is one of
    // FixedValues or a table of ParentTable still refers to it (checked with
    // one EXISTS query per line). Asks no confirmation: callers do.
    void Supprimer();
    // Shows a card for the current row (dsEdit) or a new one (dsInsert);
    // an edit of a fixed row is refused. True when the card closed with OK;
    // the list is then read again, on the same row.
    bool InsertEditList(QDialog* aForm, TDataSetState DBLState);
    // True when the current row may be neither deleted nor edited (also
    // when it cannot be identified: no grid, no dataset, no LocalIndex).
    bool InFixedValues() const;
    // The key text of the current row: its LocalIndex values joined by ";".
    QString CurrentKeyText() const;

    // Exports the grid (visible columns, every row) to a spreadsheet file
    // and prints it (Preview false) or shows it (Preview true). With
    // OpenOffice the sheet is always shown, and a stop keeps the rows
    // written so far; otherwise a stop discards it. `Save` has no caller
    // and is ignored.
    void Imprimer(bool Preview, bool Save);
    // The stop request of a running export.
    bool StopExcel() const { return m_stopExcel; }

    // Fast-sort state: the column sorted by a title click (-9: none) and its
    // direction.
    int LastColumn() const { return m_lastColumn; }
    bool IsOrdered() const { return m_isOrdered; }

    // The current row's key values, remembered, and found again (the first
    // row when it is gone or when there is no LocalIndex).
    void SavePosition();
    void GotoPosition();
    // Field names offered by the dialogs: the fields of the grid's visible
    // columns, in column order, fixed at the first dialog.
    void FillFieldsList();
    const QStringList& FieldsList() const { return m_fieldsList; }

private:
    // Gives the SQL dataset a new text and reopens it; on failure the former
    // text is reopened, the error is shown, and false is returned.
    bool reopenWith(const QString& sql);

    QPointer<TEnhancedDBGrid> m_grid;
    QString m_defaultQuery;
    QString m_localIndex;
    QStringList m_strLocal;
    QVariantList m_position;
    QStringList m_mapField;
    QString m_secondOrderBy;
    QString m_rechercherDefaut;
    int m_filterLines = 5;
    QString m_localTableName;
    QString m_titreExcel;
    QStringList m_fieldsList;
    bool m_isOrdered = false;
    int m_lastColumn = -9;
    QString m_filterText;
    bool m_stopExcel = false;
};

} // namespace quendal
