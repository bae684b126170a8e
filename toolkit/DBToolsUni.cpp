/*
 * Companion of a data grid: it sorts, searches and resets the grid's dataset by rewriting the SQL
 * text of its query and reopening it. The fast sort (Ordre) replaces the ORDER BY for one clicked
 * column and remembers that column in m_lastColumn, where -9 means none. The sort dialog (Trier)
 * replaces the whole text and drops the fast sort, and SetDefaut brings back m_defaultQuery.
 * Around each reopening, SavePosition records the current row's values in the key fields given to
 * SetLocalIndex, and GotoPosition finds that row again or falls back to the first row. A reopening
 * that fails puts the former text back.
 */
#include "toolkit/DBToolsUni.h"

#include "platform/db/Query.h"
#include "platform/db/VirtualQuery.h"
#include "platform/ui/Prompts.h"
#include "toolkit/DefaultCommonLibrary.h"
#include "toolkit/GridRules.h"
#include "toolkit/Rechercher.h"
#include "toolkit/TrierUni.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace quendal {

// Qt keeps override cursors on a stack, so nested WaitCursor objects each undo only their own.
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

// Null while no grid is set or the grid has no dataset; the public methods return early on null.
db::Dataset* TDBToolsUni::dataset() const
{
    return m_grid ? m_grid->dataset() : nullptr;
}

void TDBToolsUni::SetLocalIndex(const QString& names)
{
    m_localIndex = names.trimmed();
    // The trimmed text is kept, and its parts from splitLocalIndex become the key fields that
    // SavePosition reads and GotoPosition locates.
    m_strLocal = splitLocalIndex(m_localIndex);
}

void TDBToolsUni::SetFilterLines(int lines)
{
    // Zero or a negative count means 5 lines, and a larger count is capped at 30, so 50 gives 30.
    m_filterLines = lines <= 0 ? 5 : std::min(lines, 30);
}

bool TDBToolsUni::reopenWith(const QString& sql)
{
    // Callers check for a dataset first, because it is used here without a null test.
    db::Dataset* ds = dataset();
    // Kept so the list can return to the former text when the new one fails to open.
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
    // The list is reopened with the former text; if that fails too, RefreshUniDataSet leaves it
    // closed.
    RefreshUniDataSet(*ds);
    ui::prompts().message(ui::MessageKind::Error, error);
    return false;
}

void TDBToolsUni::Ordre(int column)
{
    WaitCursor wait;
    db::Dataset* ds = dataset();
    // Only open database queries and in-memory SQL queries carry a text that can take an ORDER BY.
    if (!ds || !hasSql(ds) || !ds->isOpen())
        return;
    const QString field = m_grid->fieldOfColumn(column);
    if (field.isEmpty())
        return;
    const int horizontal = m_grid->horizontalPosition();
    SavePosition();
    // A second click on the same column flips the direction, and any other column starts
    // ascending. For example, clicking column 3 twice sorts it ascending and then descending.
    const bool ascending = m_lastColumn == column ? !m_isOrdered : true;
    const QString expression = sortExpressionFor(m_mapField, field.toUpper());
    // The upper-cased field is mapped through m_mapField to its sort expression, m_secondOrderBy
    // is added by fastSortKeys, and the result replaces the ORDER BY of the current text.
    const QString sql = replaceOrderBy(sqlOf(ds), fastSortKeys(expression, ascending, m_secondOrderBy));
    if (reopenWith(sql)) {
        m_isOrdered = ascending;
        // The previously sorted column loses its mark; -9 means that no column had one.
        if (m_lastColumn != column && m_lastColumn != -9)
            m_grid->SetSorted(m_lastColumn, 0);
        // The mark is 1 for ascending, -1 for descending and 0 for none.
        m_grid->SetSorted(column, ascending ? 1 : -1);
        m_lastColumn = column;
    }
    // Runs even after a failed reopening, so the row and the horizontal scroll come back either
    // way.
    GotoPosition();
    m_grid->restoreHorizontalPosition(horizontal);
}

void TDBToolsUni::ClearFastSort()
{
    m_isOrdered = false;
    // Without a grid only the state is reset.
    if (m_lastColumn != -9 && m_grid)
        m_grid->SetSorted(m_lastColumn, 0);
    m_lastColumn = -9;
}

void TDBToolsUni::FindFirst(QChar key)
{
    db::Dataset* ds = dataset();
    // Needs a fast-sorted column, because the key is looked up in that column's field.
    if (m_lastColumn == -9 || !ds || !ds->isOpen() || key.isNull())
        return;
    const QString field = m_grid->fieldOfColumn(m_lastColumn);
    if (field.isEmpty())
        return;
    ds->locate({field}, {QString(key)}, {true, true});
}

void TDBToolsUni::Trier()
{
    auto* query = qobject_cast<db::Query*>(dataset());
    if (!query || !query->isOpen())
        return;
    FillFieldsList();
    QString newSql;
    {
        // The dialog lives in this block, so it is destroyed before the list is reopened.
        TFicheTrierUni dialog(m_grid->window(), m_fieldsList, m_mapField, *query);
        if (!dialog.openError().isEmpty()) {
            // The dialog cannot show the current sort: the list stays as it is.
            ui::prompts().message(ui::MessageKind::Error, dialog.openError());
            return;
        }
        if (dialog.exec() == QDialog::Accepted)
            newSql = dialog.GetNewSql();
    }
    QCoreApplication::processEvents();
    // A cancelled dialog, or one that gives no text, brings back the default query.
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
    // An empty search field from the dialog means there is nothing to look for.
    if (field.isEmpty())
        return;
    WaitCursor wait;
    ds->locate({field}, {value}, {true, true});
}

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
    if (hasSql(ds)) {
        if (!m_defaultQuery.isEmpty()) {
            ClearFastSort();
            setSqlOf(ds, m_defaultQuery);
            RefreshUniDataSet(*ds);
        } else {
            // Without a default query the list is closed, and GotoPosition then does nothing.
            ds->close();
        }
    }
    // Rows built by code carry neither filter nor sort of ours: nothing to undo.
    GotoPosition();
}

void TDBToolsUni::SavePosition()
{
    m_position.clear();
    db::Dataset* ds = dataset();
    // No key fields, a closed dataset or no current row leave the position empty, and GotoPosition
    // then goes to the first row.
    if (m_strLocal.isEmpty() || !ds || !ds->isOpen() || ds->currentRow() < 0)
        return;
    for (const QString& name : m_strLocal) {
        // One missing key field empties the whole position, because a partial key could land on
        // another row.
        if (!ds->hasField(name)) {
            m_position.clear();
            return;
        }
        const db::Field f = ds->field(name);
        // A null value is stored as an invalid QVariant, and any other value as its text.
        m_position.append(f.isNull() ? QVariant() : QVariant(f.toString()));
    }
}

void TDBToolsUni::GotoPosition()
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isOpen())
        return;
    if (m_position.isEmpty() || m_strLocal.isEmpty() || !ds->locate(m_strLocal, m_position))
        ds->first();
}

void TDBToolsUni::FillFieldsList()
{
    // Filled once, from the columns visible at the first call; later calls keep that list.
    if (!m_fieldsList.isEmpty() || !m_grid)
        return;
    for (int column : m_grid->VisibleColumns())
        m_fieldsList.append(m_grid->fieldOfColumn(column));
}

} // namespace quendal
