/*
 * Gives a data grid its list tools: quick sort on a column, a sort dialog, search, a filter
 * dialog, guarded deletion and editing, and export of the visible columns to a spreadsheet. Most
 * tools rewrite the SQL text of the grid's dataset, which is a database query or an in-memory SQL
 * query, and reopen it through reopenWith. reopenWith puts the previous text back when the open
 * fails. SavePosition before and GotoPosition after each change keep the current row, found again
 * by the values of the key fields named in the local index. Deletion first checks the parent
 * tables for rows that still use the key.
 */
#include "toolkit/ui/DBToolsUni.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/db/VirtualQuery.h"
#include "platform/ui/Prompts.h"
#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/DocumentLauncher.h"
#include "toolkit/core/GridRules.h"
#include "toolkit/core/SheetExport.h"
#include "toolkit/ui/Avancement.h"
#include "toolkit/ui/FiltrerUni.h"
#include "toolkit/ui/OfficeRunWindow.h"
#include "toolkit/ui/Rechercher.h"
#include "toolkit/ui/TrierUni.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace quendal {

// Override cursors stack, so nested guards balance, and every return inside the guard's scope
// restores the cursor.
WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

namespace {

// The lists are database queries or in-memory SQL queries: both have a text
// that the tools rewrite.
bool hasSql(const db::Dataset* ds)
{
    // A null or other kind of dataset gives false.
    return qobject_cast<const db::Query*>(ds) || qobject_cast<const db::VirtualQuery*>(ds);
}

QString sqlOf(const db::Dataset* ds)
{
    if (auto* q = qobject_cast<const db::Query*>(ds))
        return q->sql();
    if (auto* v = qobject_cast<const db::VirtualQuery*>(ds))
        return v->sql();
    return QString();
}

void setSqlOf(db::Dataset* ds, const QString& sql)
{
    if (auto* q = qobject_cast<db::Query*>(ds))
        q->setSql(sql);
    else if (auto* v = qobject_cast<db::VirtualQuery*>(ds))
        v->setSql(sql);
}

} // namespace

TDBToolsUni::TDBToolsUni(QObject* parent) : QObject(parent) {}

db::Dataset* TDBToolsUni::dataset() const
{
    // Null when no grid is attached, which callers check before use.
    return m_grid ? m_grid->dataset() : nullptr;
}

void TDBToolsUni::SetLocalIndex(const QString& names)
{
    m_localIndex = names.trimmed();
    // m_strLocal holds the key field names used by SavePosition, GotoPosition, CurrentKeyText and
    // deletion.
    m_strLocal = splitLocalIndex(m_localIndex);
}

void TDBToolsUni::SetFilterLines(int lines)
{
    // Zero or negative gives 5, anything above 30 gives 30, and 12 stays 12.
    m_filterLines = lines <= 0 ? 5 : std::min(lines, 30);
}

// The caller must pass a non-null dataset. Returns true only when the new text opened. On a
// database or standard exception the old text is restored before the error is shown.
bool TDBToolsUni::reopenWith(const QString& sql)
{
    db::Dataset* ds = dataset();
    const QString previous = sqlOf(ds);
    setSqlOf(ds, sql);
    QString error;
    try {
        ds->open();
        return true;
    } catch (const db::DbError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // The list keeps what it showed before; the user learns why.
    setSqlOf(ds, previous);
    // Reloads with the restored text so the grid again shows the rows it had.
    RefreshUniDataSet(*ds);
    ui::prompts().message(ui::MessageKind::Error, error);
    return false;
}

void TDBToolsUni::Ordre(int column)
{
    WaitCursor wait;
    db::Dataset* ds = dataset();
    if (!ds || !hasSql(ds) || !ds->isOpen())
        return;
    const QString field = m_grid->fieldOfColumn(column);
    if (field.isEmpty())
        return;
    const int horizontal = m_grid->horizontalPosition();
    SavePosition();
    // A second click on the same column flips the direction, and a new column starts ascending:
    // column 3 gives ascending, 3 again descending, then 5 ascending.
    const bool ascending = m_lastColumn == column ? !m_isOrdered : true;
    const QString expression = sortExpressionFor(m_mapField, field.toUpper());
    const QString sql = replaceOrderBy(sqlOf(ds), fastSortKeys(expression, ascending, m_secondOrderBy));
    if (reopenWith(sql)) {
        m_isOrdered = ascending;
        // -9 means no column is quick-sorted. Otherwise the previous column loses its indicator,
        // shown as 1 ascending, -1 descending, 0 none.
        if (m_lastColumn != column && m_lastColumn != -9)
            m_grid->SetSorted(m_lastColumn, 0);
        m_grid->SetSorted(column, ascending ? 1 : -1);
        m_lastColumn = column;
    }
    // This also runs after a failed reopen, returning to the saved row.
    GotoPosition();
    // Puts the horizontal scroll back where it was before the reopen.
    m_grid->restoreHorizontalPosition(horizontal);
}

// Forgets the quick sort and clears its indicator; the SQL text is left as it is.
void TDBToolsUni::ClearFastSort()
{
    m_isOrdered = false;
    if (m_lastColumn != -9 && m_grid)
        m_grid->SetSorted(m_lastColumn, 0);
    m_lastColumn = -9;
}

// Does nothing unless a column is quick-sorted; the typed character is then located in that
// column's field.
void TDBToolsUni::FindFirst(QChar key)
{
    db::Dataset* ds = dataset();
    if (m_lastColumn == -9 || !ds || !ds->isOpen() || key.isNull())
        return;
    const QString field = m_grid->fieldOfColumn(m_lastColumn);
    if (field.isEmpty())
        return;
    ds->locate({field}, {QString(key)}, {true, true});
}

// Only a database query is accepted here; an in-memory query leaves the dialog unopened.
void TDBToolsUni::Trier()
{
    auto* query = qobject_cast<db::Query*>(dataset());
    if (!query || !query->isOpen())
        return;
    FillFieldsList();
    QString newSql;
    {
        // The dialog lives in this block so it is gone before the list reopens.
        TFicheTrierUni dialog(m_grid->window(), m_fieldsList, m_mapField, *query);
        if (!dialog.openError().isEmpty()) {
            // The dialog cannot show the current sort: the list stays as it is.
            ui::prompts().message(ui::MessageKind::Error, dialog.openError());
            return;
        }
        if (dialog.exec() == QDialog::Accepted)
            newSql = dialog.GetNewSql();
    }
    // Lets pending events run once the dialog is gone, before the possibly long reopen.
    QCoreApplication::processEvents();
    // A cancelled dialog, or one that gives no SQL, resets the list to its default query.
    if (newSql.isEmpty()) {
        SetDefaut();
        return;
    }
    WaitCursor wait;
    SavePosition();
    if (reopenWith(newSql))
        ClearFastSort();
    GotoPosition();
}

void TDBToolsUni::Rechercher()
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    FillFieldsList();
    QString field;
    QString value;
    {
        TFicheRechercher dialog(m_grid->window(), m_fieldsList, *ds, m_rechercherDefaut);
        if (dialog.exec() != QDialog::Accepted)
            return;
        field = dialog.GetSearchField();
        value = dialog.GetSearchValue();
    }
    // An accepted dialog with no field chosen searches nothing.
    if (field.isEmpty())
        return;
    WaitCursor wait;
    ds->locate({field}, {value}, {true, true});
}

// Drops filters and sorts by going back to m_defaultQuery, keeping the current row when the
// dataset was open. With no default query an SQL dataset is closed instead.
void TDBToolsUni::SetDefaut()
{
    db::Dataset* ds = dataset();
    if (!ds)
        return;
    WaitCursor wait;
    if (ds->isOpen())
        SavePosition();
    else
        m_position.clear();
    // The readable filter text goes with the filters.
    m_filterText.clear();
    if (hasSql(ds)) {
        if (!m_defaultQuery.isEmpty()) {
            ClearFastSort();
            setSqlOf(ds, m_defaultQuery);
            RefreshUniDataSet(*ds);
        } else {
            ds->close();
        }
    }
    // Rows built by code carry neither filter nor sort of ours: nothing to undo.
    GotoPosition();
}

// Stores the current row's key values, in index order. A key field missing from the dataset clears
// the whole record, so GotoPosition goes to the first row rather than locating on a partial key.
void TDBToolsUni::SavePosition()
{
    m_position.clear();
    db::Dataset* ds = dataset();
    if (m_strLocal.isEmpty() || !ds || !ds->isOpen() || ds->currentRow() < 0)
        return;
    for (const QString& name : m_strLocal) {
        if (!ds->hasField(name)) {
            m_position.clear();
            return;
        }
        const db::Field f = ds->field(name);
        // Null fields are stored as invalid QVariants and other values as their text.
        m_position.append(f.isNull() ? QVariant() : QVariant(f.toString()));
    }
}

// Falls back to the first row when nothing was saved or the saved key is no longer found, for
// example after a filter removed that row.
void TDBToolsUni::GotoPosition()
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    if (m_position.isEmpty() || m_strLocal.isEmpty() || !ds->locate(m_strLocal, m_position))
        ds->first();
}

// Filled on first use from the visible columns and kept for the later dialogs.
void TDBToolsUni::FillFieldsList()
{
    if (!m_fieldsList.isEmpty() || !m_grid)
        return;
    for (int column : m_grid->VisibleColumns())
        m_fieldsList.append(m_grid->fieldOfColumn(column));
}

} // namespace quendal

namespace quendal {

// --- filter ----------------------------------------------------------------

void TDBToolsUni::Filtrer()
{
    // The dialog gives the new SQL, its named parameters and a readable description of the filter.
    db::Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    FillFieldsList();
    QString sql;
    db::Params params;
    QString readable;
    {
        TFicheFiltrerUni dialog(m_grid->window(), m_fieldsList, *ds, m_filterLines, OnFilterFieldExit,
                                OnFilterFieldKeyDown);
        if (dialog.exec() != QDialog::Accepted)
            return;
        sql = dialog.GetNewWhere();
        params = dialog.GetNewParams();
        readable = dialog.GetRealFilter();
    }
    QCoreApplication::processEvents();
    // An empty SQL or a dataset without SQL text leaves the list unchanged.
    if (sql.isEmpty() || !hasSql(ds))
        return;
    WaitCursor wait;
    SavePosition();
    // Each parameter is bound on the matching query kind before the reopen, so the new text opens
    // with its values.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (auto* q = qobject_cast<db::Query*>(ds))
            q->bind(it.key(), it.value());
        else if (auto* v = qobject_cast<db::VirtualQuery*>(ds))
            v->bind(it.key(), it.value());
    }
    // On success the readable text of successive filters accumulates, joined by "Et".
    if (reopenWith(sql))
        m_filterText = m_filterText.isEmpty() ? readable : m_filterText + QStringLiteral("Et") + readable;
    GotoPosition();
}

// --- guarded deletion and editing -----------------------------------------

namespace {

// A table or column name as the forms write them: a plain SQL identifier,
// optionally qualified by its schema. Anything else is refused before it
// reaches a statement.
bool isPlainIdentifier(const QString& name)
{
    // Accepts "name" or "schema.name", each part starting with a letter or underscore:
    // "public.client" passes, while "client id" and "a.b.c" fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

// Unused lets deletion go on, Used refuses it, and TableError stops it with the error text shown.
enum class Usage { Unused, Used, TableError };

// Whether a row of `table` holds the key values in `columns`: one EXISTS
// query, the values bound. A search that fails (a column that does not
// exist) counts as a use; a table that cannot be read is an error shown to
// the user.
Usage usageIn(db::Connection& conn, const QString& table, const QStringList& columns, const QStringList& keys,
              QString* error)
{
    if (!isPlainIdentifier(table)) {
        *error = QStringLiteral("Nom de table incorrect : %1").arg(table);
        return Usage::TableError;
    }
    // A count mismatch between key columns and key values counts as used, so deletion is refused.
    if (columns.size() != keys.size())
        return Usage::Used;
    QStringList conditions;
    db::Params params;
    for (int i = 0; i < columns.size(); ++i) {
        if (!isPlainIdentifier(columns[i]))
            return Usage::Used;
        // Placeholders are numbered from 1: two columns give "col1 = :K1 AND col2 = :K2".
        const QString name = QStringLiteral("K%1").arg(i + 1);
        conditions << columns[i] + QStringLiteral(" = :") + name;
        params.insert(name, keys[i]);
    }
    const QString sql = QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2)")
                            .arg(table, conditions.join(QStringLiteral(" AND ")));
    // Inside a transaction a failed statement must not spoil it.
    std::optional<db::Savepoint> savepoint;
    // The savepoint is only taken inside an open transaction, so that a failing probe can be
    // rolled back without ending that transaction.
    if (conn.inTransaction())
        savepoint.emplace(conn);
    try {
        const bool used = conn.scalar(sql, params).toBool();
        if (savepoint)
            savepoint->release();
        return used ? Usage::Used : Usage::Unused;
    } catch (const db::DbError& e) {
        if (savepoint)
            savepoint->rollback();
        // The SQLSTATE codes for an undefined table (42P01) and an invalid schema name (3F000) are
        // shown as errors; any other failure counts as a use.
        if (e.sqlState() == QLatin1String("42P01") || e.sqlState() == QLatin1String("3F000")) {
            *error = e.message();
            return Usage::TableError;
        }
        return Usage::Used;
    }
}

// Used for refused actions: a beep, then a warning.
void refuse(const QString& text)
{
    ui::prompts().beep();
    ui::prompts().message(ui::MessageKind::Warning, text);
}

} // namespace

// Joins the current row's key values with ';', a missing field giving an empty part, so two key
// fields give "12;A". Empty when there is no row.
QString TDBToolsUni::CurrentKeyText() const
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isOpen() || ds->currentRow() < 0)
        return QString();
    QStringList values;
    for (const QString& name : m_strLocal)
        values << (ds->hasField(name) ? ds->field(name).toString() : QString());
    return values.join(QLatin1Char(';'));
}

// True marks the row as protected. With no dataset or no local index every row counts as fixed,
// and with no FixedValues none does. Lines are compared trimmed and without regard to case.
bool TDBToolsUni::InFixedValues() const
{
    if (!dataset() || m_localIndex.isEmpty())
        return true;
    if (FixedValues.isEmpty())
        return false;
    const QString key = CurrentKeyText();
    for (const QString& line : FixedValues)
        if (line.trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Only a database query with a table name and a local index can delete. Fixed rows are refused,
// then every parent table is checked, then one row is deleted and the list refreshed on a
// neighbouring row.
void TDBToolsUni::Supprimer()
{
    auto* query = qobject_cast<db::Query*>(dataset());
    if (!query || m_localTableName.isEmpty() || m_localIndex.isEmpty() || !query->isOpen())
        return;
    WaitCursor wait;
    if (InFixedValues()) {
        refuse(QStringLiteral("Cet enregistrement ne peut pas être supprimé !"));
        return;
    }
    if (query->currentRow() < 0)
        return;
    QStringList keys;
    for (const QString& name : m_strLocal)
        keys << (query->hasField(name) ? query->field(name).toString() : QString());

    db::Connection& conn = query->connection();
    // ParentTable, ParentIndex and Alert are parallel: entry i gives the table, its key columns
    // and the end of the refusal message. Blank table lines are skipped.
    for (int i = 0; i < ParentTable.size(); ++i) {
        const QString table = ParentTable[i].trimmed();
        if (table.isEmpty())
            continue;
        QString error;
        switch (usageIn(conn, table, splitLocalIndex(ParentIndex.value(i)), keys, &error)) {
        case Usage::Unused: continue;
        case Usage::Used:
            refuse(QStringLiteral("Impossible de supprimer cet enregistrement car il est encore utilisé !\nPour ")
                   + Alert.value(i).trimmed() + QLatin1Char('.'));
            return;
        case Usage::TableError: ui::prompts().message(ui::MessageKind::Error, error); return;
        }
    }

    // One row, the first that holds the key, as the list shows one row per key.
    bool deleted = false;
    // An invalid table or key column name leaves deleted false, which ends in the generic error
    // below.
    if (isPlainIdentifier(m_localTableName)) {
        QStringList conditions;
        db::Params params;
        bool plain = true;
        for (int i = 0; i < m_strLocal.size(); ++i) {
            plain = plain && isPlainIdentifier(m_strLocal[i]);
            const QString name = QStringLiteral("K%1").arg(i + 1);
            conditions << m_strLocal[i] + QStringLiteral(" = :") + name;
            params.insert(name, keys[i]);
        }
        if (plain) {
            // Selecting the ctid with LIMIT 1 removes at most one row even when the key is not
            // unique.
            const QString sql = QStringLiteral("DELETE FROM %1 WHERE ctid = (SELECT ctid FROM %1 WHERE %2 LIMIT 1)")
                                    .arg(m_localTableName, conditions.join(QStringLiteral(" AND ")));
            std::optional<db::Savepoint> savepoint;
            if (conn.inTransaction())
                savepoint.emplace(conn);
            try {
                // Zero affected rows counts as a failed deletion.
                deleted = conn.exec(sql, params) > 0;
                if (savepoint)
                    savepoint->release();
            } catch (const db::DbError&) {
                deleted = false;
            }
        }
    }
    if (!deleted) {
        refuse(QStringLiteral("Erreur lors de la suppression !"));
        return;
    }

    // The list lands on the row that followed the deleted one, or on the one
    // before it when it was the last.
    const int row = query->currentRow();
    query->moveTo(row + 1 < query->rowCount() ? row + 1 : row - 1);
    SavePosition();
    RefreshUniDataSet(*query);
    GotoPosition();
}

// Returns true only when the form is accepted, after which the list reloads on the same row.
// Editing a fixed row is refused; inserting is not checked.
bool TDBToolsUni::InsertEditList(QDialog* aForm, TDataSetState DBLState)
{
    db::Dataset* ds = dataset();
    if (!ds || !aForm || !ds->isOpen())
        return false;
    if (DBLState == dsEdit && InFixedValues()) {
        refuse(QStringLiteral("Cet enregistrement ne peut pas être modifié !"));
        return false;
    }
    if (aForm->exec() != QDialog::Accepted)
        return false;
    SavePosition();
    RefreshUniDataSet(*ds);
    GotoPosition();
    return true;
}

// --- spreadsheet export ------------------------------------------------------

namespace {

// Centre is tested first and wins over right; anything else is left-aligned.
SheetAlignment sheetAlignment(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return SheetAlignment::Center;
    if (a & Qt::AlignRight)
        return SheetAlignment::Right;
    return SheetAlignment::Left;
}

// Disables a window for the life of the guard.
class DisabledWindow {
public:
    // Held in a QPointer so that a window deleted meanwhile is not touched when the guard ends.
    explicit DisabledWindow(QWidget* w) : m_window(w)
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~DisabledWindow()
    {
        if (m_window)
            m_window->setEnabled(true);
    }
    DisabledWindow(const DisabledWindow&) = delete;
    DisabledWindow& operator=(const DisabledWindow&) = delete;

private:
    QPointer<QWidget> m_window;
};

// A new file in the temporary folder, named after the title.
QString exportPath(const QString& title)
{
    // The cleaned title is cut to 60 characters. An empty name, or one starting with a dot, gets
    // "Export" in front, so ".abc" becomes "Export.abc". QTemporaryFile replaces XXXXXX to make
    // the name unique.
    QString base = ReplaceSpecialInFilename(title).simplified();
    base.truncate(60);
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base.prepend(QStringLiteral("Export"));
    QTemporaryFile file(_GetWindowsTemp() + base + QStringLiteral("_XXXXXX.xlsx"));
    // The file stays on disk after this object ends, since the office program opens it afterwards.
    file.setAutoRemove(false);
    if (!file.open())
        throw SheetError(("Impossible de créer un fichier dans " + _GetWindowsTemp()).toStdString());
    return file.fileName();
}

} // namespace

// Builds a sheet from the visible columns and the dataset's rows, writes it as .xlsx in the
// temporary folder, then prints it or opens it. Progress and stop requests go through
// TFicheAvancement. Any failure ends in one warning.
void TDBToolsUni::Imprimer(bool Preview, bool Save)
{
    Q_UNUSED(Save); // no caller saves
    db::Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return;

    QList<SheetColumn> columns;
    // Counts every model column, visible or not, to size the progress bar.
    const int allColumns = m_grid->model()->columnCount();
    for (int c : m_grid->VisibleColumns())
        columns << SheetColumn{m_grid->fieldOfColumn(c),
                               m_grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                               m_grid->columnWidth(c), sheetAlignment(m_grid->datasetModel()->alignment(c))};
    // With no title set, the window title in upper case is used.
    const QString title = m_titreExcel.isEmpty() ? m_grid->window()->windowTitle().toUpper() : m_titreExcel;

    WaitCursor wait;
    DisabledWindow disabled(m_grid->window());
    QString failure;
    try {
        TFicheAvancement progress(m_grid->window());
        progress.setWindowTitle(OpenOffice ? QStringLiteral("Génération du document vers LibreOffice...")
                                           : QStringLiteral("Génération du document vers Excel..."));
        // One step per row, five per model column and nine more: 100 rows and 4 columns give a
        // range of 0 to 129.
        progress.BarreProgression->setRange(0, ds->rowCount() + 5 * allColumns + 9);
        progress.BarreProgression->setValue(0);
        progress.setEnabled(true);
        m_stopExcel = false;
        progress.show();
        int position = 0;
        // Each step moves the bar (capped at its maximum), processes events so the dialog repaints
        // and sees keys, and copies the stop request. It returns false once a stop is asked.
        auto advance = [&](int by) {
            position += by;
            progress.BarreProgression->setValue(std::min(position, progress.BarreProgression->maximum()));
            QCoreApplication::processEvents();
            m_stopExcel = progress.StopRequested();
            return !m_stopExcel;
        };
        // The column phase only moves the bar; the result of advance is not used here.
        for (int i = 0; i < columns.size(); ++i)
            advance(5);
        Sheet sheet = buildSheet(*ds, columns, title, [&] { return advance(1); });
        sheet.landscape = Orientation == xlLandscape;
        sheet.zoom = Zoom;
        // A stopped export through Excel is discarded; LibreOffice keeps
        // the rows written so far and shows them.
        if (sheet.stopped && !OpenOffice)
            return;
        const QString path = exportPath(title);
        writeXlsx(sheet, path);
        progress.BarreProgression->setValue(progress.BarreProgression->maximum());
        progress.hide();
        QString error;
        // Excel without preview prints directly and then removes the file; otherwise the launcher
        // opens the file.
        if (!OpenOffice && !Preview) {
            const office::OfficeOutcome printed = printDocument(m_grid->window(), path);
            QFile::remove(path); // printed and closed, as Excel does
            // A print the user cancelled is no failure to tell.
            if (!printed.ok() && printed.status != office::OfficeOutcome::Status::Cancelled)
                failure = printed.message;
        } else if (!documentLauncher().open(path, &error)) {
            failure = error;
        }
    } catch (const std::exception& e) {
        // An empty what() becomes "?", because an empty failure would mean success and no warning
        // would appear.
        failure = QString::fromUtf8(e.what());
        if (failure.isEmpty())
            failure = QStringLiteral("?");
    }
    if (!failure.isEmpty()) {
        ui::prompts().beep();
        ui::prompts().message(ui::MessageKind::Warning,
                              OpenOffice ? QStringLiteral("Impossible de lancer OpenOffice (%1) !").arg(failure)
                                         : QStringLiteral("Impossible de lancer Excel !"));
    }
}

} // namespace quendal
