/*
 * Tests TDBToolsUni attached to a TEnhancedDBGrid that shows a db::Query. It checks that the
 * query's ORDER BY is rewritten by title clicks (Ordre) and by the sort dialog (Trier), that the
 * WHERE clause survives, and that the grid's sort arrows follow. It also checks that the current
 * row, scroll position and column widths are kept across reloads, and that failures are reported
 * as messages. SetUp rebuilds T_LIST, opens kList with DEP bound to '75', gives the open query to
 * the grid, and then gives the grid and the default query to the tools. Most tests start from rows
 * A1 (CAP 100), C3 (200) and E5 (50) in S_ID order. Messages go to the fixture's ScriptedPrompts,
 * so tests can read them.
 */
#include "toolkit/ui/DBToolsUni.h"

#include "WidgetTestSupport.h"
#include "platform/db/Query.h"
#include "platform/db/VirtualQuery.h"
#include "platform/testsupport/ScriptedPrompts.h"
#include "platform/testsupport/TestDatabase.h"
#include "toolkit/ui/EnhancedEdit.h"
#include "toolkit/ui/Rechercher.h"
#include "toolkit/ui/TrierUni.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using quendal::testing::whenModal;
using quendal::testsupport::DatabaseTest;

namespace {

// Serves both as the fixture's first statement and as the default query that SetDefaut returns to;
// most expected SQL strings below are this text with a different ORDER BY.
const QString kList = QStringLiteral("SELECT S_ID, S_NOM, DEP, C_TEXTE, CAP FROM T_LIST WHERE DEP = :DEP ORDER BY S_ID");

// Collects item texts in display order, so a whole dialog list can be compared in one expectation.
QStringList labelsOf(const QListWidget* list)
{
    QStringList labels;
    for (int i = 0; i < list->count(); ++i)
        labels << list->item(i)->text();
    return labels;
}

} // namespace

class DBToolsUniTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Dropping and recreating the table gives every test the same five rows; D4's NULL CAP
        // feeds the NULL-ordering checks, and B2 and D4 are filtered out by DEP = '75'.
        conn().exec(QStringLiteral("DROP TABLE IF EXISTS t_list"));
        conn().exec(QStringLiteral("CREATE TABLE t_list (s_id varchar(10) PRIMARY KEY, s_nom varchar(50), "
                                   "dep varchar(3), c_texte varchar(50), cap integer)"));
        conn().exec(QStringLiteral("INSERT INTO t_list VALUES ('A1', 'Ecluse', '75', 'zz', 100), "
                                   "('B2', 'bourg', '13', 'aa', 300), ('C3', 'Bourgneuf', '75', 'mm', 200), "
                                   "('D4', 'Arles', '13', 'bb', NULL), ('E5', 'Zenith', '75', 'cc', 50)"));
        // The fixture owns the query; the grid is given only the raw pointer, so the query must
        // outlive the grid's use of it.
        query = std::make_unique<db::Query>(conn(), kList);
        query->bind("DEP", QStringLiteral("75"));
        query->open();
        grid.setDataset(query.get());
        tools.SetDBGrid(&grid);
        tools.SetDefaultQuery(kList);
    }

    int column(const char* field) const { return grid.columnOfField(QString::fromLatin1(field)); }

    QStringList ids()
    {
        QStringList out;
        // Reads S_ID row by row in dataset order, so the result shows the ORDER BY that was
        // actually run, not just the SQL text.
        for (int r = 0; r < query->rowCount(); ++r)
            out << query->record(r)["S_ID"].toString();
        return out;
    }
    // Returns an empty string when the query has no current row, so a lost position compares
    // unequal to any id.
    QString currentId() { return query->currentRow() < 0 ? QString() : (*query)["S_ID"].toString(); }

    ui::ScriptedPrompts prompts;
    ui::PromptsScope scope{prompts};
    std::unique_ptr<db::Query> query;
    TEnhancedDBGrid grid;
    TDBToolsUni tools;
};

TEST_F(DBToolsUniTest, TitleClickSortsOnTheColumnAndKeepsTheWhereClause)
{
    // The first click sorts ascending: CAP values 50, 100 and 200 give E5, A1, C3, and the arrow
    // reads 1.
    tools.Ordre(column("CAP"));
    EXPECT_EQ(query->sql(), QStringLiteral("SELECT S_ID, S_NOM, DEP, C_TEXTE, CAP FROM T_LIST WHERE DEP = :DEP "
                                           "ORDER BY CAP"));
    EXPECT_EQ(ids(), (QStringList{"E5", "A1", "C3"}));
    EXPECT_EQ(grid.Sorted(column("CAP")), 1);

    // A second click on the same column toggles to DESC (arrow -1); a third click returns to
    // ascending.
    tools.Ordre(column("CAP"));
    EXPECT_EQ(ids(), (QStringList{"C3", "A1", "E5"}));
    EXPECT_TRUE(query->sql().endsWith(QLatin1String("ORDER BY CAP DESC")));
    EXPECT_EQ(grid.Sorted(column("CAP")), -1);

    tools.Ordre(column("CAP"));
    EXPECT_EQ(ids(), (QStringList{"E5", "A1", "C3"}));

    // A click on another column starts it ascending and clears the previous column's arrow.
    // C_TEXTE values cc, mm and zz give E5, C3, A1.
    tools.Ordre(column("C_TEXTE"));
    EXPECT_EQ(ids(), (QStringList{"E5", "C3", "A1"}));
    EXPECT_EQ(grid.Sorted(column("CAP")), 0);
    EXPECT_EQ(grid.Sorted(column("C_TEXTE")), 1);
    EXPECT_EQ(tools.LastColumn(), column("C_TEXTE"));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(DBToolsUniTest, WindowsOpenTheirListSortedByUpdatingTheLastColumnFirst)
{
    // Marking CAP as the last column before the click keeps the first Ordre ascending instead of
    // toggling it to DESC.
    tools.UpdateLastColumn(column("CAP"));
    tools.Ordre(column("CAP"));
    EXPECT_EQ(grid.Sorted(column("CAP")), 1);
    EXPECT_EQ(ids(), (QStringList{"E5", "A1", "C3"}));
}

TEST_F(DBToolsUniTest, SecondOrderAndMappedFields)
{
    // With every C_TEXTE equal, only the second key S_ID decides the order, so A1, C3, E5 comes
    // out both ascending and descending.
    conn().exec(QStringLiteral("UPDATE t_list SET c_texte = 'same'"));
    tools.SetSecondOrderBy(QStringLiteral("S_ID"));
    // Each entry reads "expression=FIELD": a click on FIELD sorts on the expression instead.
    tools.SetMapField({QStringLiteral("UPPER(C_TEXTE)=C_TEXTE"), QStringLiteral("(CAP $ 100)=CAP")});

    tools.Ordre(column("C_TEXTE"));
    EXPECT_TRUE(query->sql().endsWith(QLatin1String("ORDER BY UPPER(C_TEXTE),S_ID")));
    EXPECT_EQ(ids(), (QStringList{"A1", "C3", "E5"}));
    tools.Ordre(column("C_TEXTE"));
    EXPECT_TRUE(query->sql().endsWith(QLatin1String("ORDER BY UPPER(C_TEXTE) DESC,S_ID")));
    EXPECT_EQ(ids(), (QStringList{"A1", "C3", "E5"}));

    tools.Ordre(column("S_ID")); // the second key is not repeated
    EXPECT_TRUE(query->sql().endsWith(QLatin1String("ORDER BY S_ID")));

    tools.Ordre(column("CAP")); // "$" stands for "=": false (CAP <> 100) sorts first
    EXPECT_TRUE(query->sql().endsWith(QLatin1String("ORDER BY (CAP = 100),S_ID")));
    // Only A1 has CAP = 100, so false sorts C3 and E5 first (tied, broken by S_ID), then A1.
    EXPECT_EQ(ids(), (QStringList{"C3", "E5", "A1"}));
    EXPECT_TRUE(query->sql().contains(QLatin1String("WHERE DEP = :DEP")));
}

TEST_F(DBToolsUniTest, HorizontalScrollIsKeptAcrossATitleClickSort)
{
    // Columns 150 wide in a 220-wide grid overflow it, so there is horizontal room to scroll to
    // position 3.
    grid.SetAdjustColumnsWidth(false);
    grid.resize(220, 150);
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        grid.setColumnWidth(c, 150);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.horizontalScrollBar()->setValue(3);
    ASSERT_EQ(grid.horizontalPosition(), 3);
    tools.Ordre(column("CAP"));
    EXPECT_EQ(grid.horizontalPosition(), 3);
    EXPECT_EQ(grid.columnWidth(column("S_NOM")), 150); // widths survive the reload
}

TEST_F(DBToolsUniTest, CurrentRowIsKeptAcrossReloadsByItsKey)
{
    // The local index names the key fields used to find the current row again after a reload.
    tools.SetLocalIndex(QStringLiteral("S_ID"));
    ASSERT_TRUE(query->locate({"S_ID"}, {"C3"}));
    tools.Ordre(column("CAP"));
    EXPECT_EQ(currentId(), QStringLiteral("C3"));
    tools.Ordre(column("CAP"));
    EXPECT_EQ(currentId(), QStringLiteral("C3"));
    EXPECT_EQ(grid.currentIndex().row(), query->currentRow());
    // SetDefaut also reloads, and the key keeps C3 current through it.
    tools.SetDefaut();
    EXPECT_EQ(currentId(), QStringLiteral("C3"));

    // A key of two fields.
    tools.SetLocalIndex(QStringLiteral("DEP; S_ID"));
    ASSERT_TRUE(query->locate({"S_ID"}, {"E5"}));
    tools.Ordre(column("S_NOM"));
    EXPECT_EQ(currentId(), QStringLiteral("E5"));

    // Without a key, a reload goes to the first row.
    tools.SetLocalIndex(QString());
    ASSERT_TRUE(query->locate({"S_ID"}, {"C3"}));
    tools.Ordre(column("CAP"));
    EXPECT_EQ(query->currentRow(), 0);
}

TEST_F(DBToolsUniTest, FailedSortShowsTheErrorAndKeepsThePreviousOrder)
{
    tools.SetLocalIndex(QStringLiteral("S_ID"));
    // After two clicks CAP is descending: 200, 100, 50 gives C3, A1, E5. The failed sort must
    // bring back exactly this state.
    tools.Ordre(column("CAP"));
    tools.Ordre(column("CAP")); // descending
    ASSERT_TRUE(query->locate({"S_ID"}, {"A1"}));
    const QString before = query->sql();

    tools.SetMapField({QStringLiteral("NO_SUCH_COLUMN=S_NOM")});
    tools.Ordre(column("S_NOM"));

    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    // The message is expected to contain the missing column's name in lower case.
    EXPECT_TRUE(errors[0].contains(QLatin1String("no_such_column"))) << errors[0].toStdString();
    EXPECT_EQ(query->sql(), before);
    ASSERT_TRUE(query->isOpen());
    EXPECT_EQ(ids(), (QStringList{"C3", "A1", "E5"}));
    EXPECT_EQ(currentId(), QStringLiteral("A1"));
    EXPECT_EQ(grid.Sorted(column("CAP")), -1);
    EXPECT_EQ(grid.Sorted(column("S_NOM")), 0);
    EXPECT_EQ(tools.LastColumn(), column("CAP"));
    // After the failure the SQL, rows, current row, arrows and last column are those of the
    // previous sort, but IsOrdered reports false.
    EXPECT_FALSE(tools.IsOrdered());
}

TEST_F(DBToolsUniTest, ResetReturnsToTheDefaultQueryAndClearsTheArrow)
{
    tools.Ordre(column("CAP"));
    // Replaces the statement by hand with an extra CAP > 60 filter, leaving only A1 and C3.
    query->setSql(kList.left(kList.indexOf(QLatin1String(" ORDER BY"))) + QStringLiteral(" AND CAP > 60 ORDER BY CAP"));
    query->open();
    ASSERT_EQ(ids(), (QStringList{"A1", "C3"}));
    tools.SetDefaut();
    EXPECT_EQ(query->sql(), kList);
    EXPECT_EQ(ids(), (QStringList{"A1", "C3", "E5"}));
    EXPECT_EQ(grid.Sorted(column("CAP")), 0);
    EXPECT_EQ(tools.LastColumn(), -9);

    // With an empty default query, SetDefaut leaves the query closed.
    tools.SetDefaultQuery(QString());
    tools.SetDefaut();
    EXPECT_FALSE(query->isOpen()); // nothing to return to
}

TEST_F(DBToolsUniTest, TypeAheadInTheSortedColumn)
{
    // Before any sort, FindFirst does nothing, and A1 (first by S_ID) stays current.
    tools.FindFirst(QLatin1Char('z')); // no sorted column: nothing
    EXPECT_EQ(currentId(), QStringLiteral("A1"));
    // Sorted by S_NOM ascending, the rows are Bourgneuf (C3), Ecluse (A1), Zenith (E5). Lower-case
    // 'z' and 'b' still find Zenith and Bourgneuf.
    tools.Ordre(column("S_NOM"));
    tools.FindFirst(QLatin1Char('z'));
    EXPECT_EQ(currentId(), QStringLiteral("E5"));
    tools.FindFirst(QLatin1Char('b'));
    EXPECT_EQ(currentId(), QStringLiteral("C3"));
    tools.FindFirst(QLatin1Char('x')); // no match: stays
    EXPECT_EQ(currentId(), QStringLiteral("C3"));
}

TEST_F(DBToolsUniTest, SortDialogRoundTripsTheStatement)
{
    // This statement has no WHERE, so all five rows take part, and both DEP groups show.
    query->setSql(QStringLiteral("SELECT S_ID, S_NOM, DEP, CAP FROM T_LIST ORDER BY dep, CAP DESC"));
    query->open();
    query->setDisplayLabel("CAP", QStringLiteral("Capacité"));
    tools.SetDefaultQuery(query->sql());
    whenModal([](QDialog* d) {
        auto* t = qobject_cast<TFicheTrierUni*>(d);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->windowTitle(), QStringLiteral("Trier"));
        // SortList shows the ORDER BY keys under their display labels. FieldsList holds the
        // selected fields that are not keys.
        EXPECT_EQ(labelsOf(t->SortList), (QStringList{"DEP", "Capacité"}));
        EXPECT_TRUE(t->isAscending(0));
        EXPECT_FALSE(t->isAscending(1));
        EXPECT_EQ(labelsOf(t->FieldsList), (QStringList{"S_ID", "S_NOM"}));
        t->OkButton->click();
    });
    tools.Trier();
    // The rebuilt ORDER BY uses upper-case names and joins keys with a bare comma. DEP '13' comes
    // first, and within it CAP DESC puts D4 (NULL) before B2 (300).
    EXPECT_EQ(query->sql(), QStringLiteral("SELECT S_ID, S_NOM, DEP, CAP FROM T_LIST ORDER BY DEP,CAP DESC"));
    EXPECT_EQ(ids(), (QStringList{"D4", "B2", "C3", "A1", "E5"})); // NULL first when descending

    // Removing the first key: the remaining one takes the first position's mark.
    whenModal([](QDialog* d) {
        auto* t = static_cast<TFicheTrierUni*>(d);
        t->SortList->setCurrentRow(0);
        t->DeleteButton->click();
        EXPECT_EQ(labelsOf(t->SortList), QStringList{"Capacité"});
        EXPECT_TRUE(t->isAscending(0));
        EXPECT_EQ(labelsOf(t->FieldsList), (QStringList{"DEP", "S_ID", "S_NOM"}));
        t->FieldsList->setCurrentRow(1); // S_ID, at the second position: still marked descending
        t->AddButton->click();
        EXPECT_FALSE(t->isAscending(1));
        t->SortList->setCurrentRow(0);
        t->invertSelected(); // a double-click
        t->OkButton->click();
    });
    tools.Trier();
    // CAP DESC then S_ID DESC gives D4 (NULL), B2 300, C3 200, A1 100, E5 50.
    EXPECT_EQ(query->sql(), QStringLiteral("SELECT S_ID, S_NOM, DEP, CAP FROM T_LIST ORDER BY CAP DESC,S_ID DESC"));
    EXPECT_EQ(ids(), (QStringList{"D4", "B2", "C3", "A1", "E5"}));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(DBToolsUniTest, SortDialogOpensOnQualifiedAndMappedKeys)
{
    query->setSql(QStringLiteral("SELECT A.S_ID, A.S_NOM, C.C_TEXTE AS DESTINATION FROM T_LIST A, T_LIST C "
                                 "WHERE C.S_ID = A.S_ID ORDER BY A.S_NOM"));
    query->open();
    tools.SetMapField({QStringLiteral("C.C_TEXTE=DESTINATION")});
    whenModal([](QDialog* d) {
        auto* t = static_cast<TFicheTrierUni*>(d);
        // The qualified key A.S_NOM shows without its alias, and the mapped expression C.C_TEXTE
        // is offered as DESTINATION.
        EXPECT_EQ(labelsOf(t->SortList), QStringList{"S_NOM"});
        EXPECT_EQ(labelsOf(t->FieldsList), (QStringList{"DESTINATION", "S_ID"}));
        t->FieldsList->setCurrentRow(0);
        t->AddButton->click();
        t->OkButton->click();
    });
    tools.Trier();
    // Picking DESTINATION writes the mapped expression C.C_TEXTE into the ORDER BY.
    EXPECT_TRUE(query->sql().endsWith(QLatin1String("ORDER BY A.S_NOM,C.C_TEXTE"))) << query->sql().toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty());

    // Opened again, the mapped key shows as its field.
    whenModal([](QDialog* d) {
        auto* t = static_cast<TFicheTrierUni*>(d);
        EXPECT_EQ(labelsOf(t->SortList), (QStringList{"S_NOM", "DESTINATION"}));
        t->CancelButton->click();
    });
    tools.SetDefaultQuery(QStringLiteral("SELECT A.S_ID, A.S_NOM, C.C_TEXTE AS DESTINATION FROM T_LIST A, T_LIST C "
                                         "WHERE C.S_ID = A.S_ID"));
    tools.Trier(); // cancelled: back to the default query
    EXPECT_EQ(query->sql(), tools.DefaultQuery());
}

TEST_F(DBToolsUniTest, SortDialogRefusesAKeyItCannotShow)
{
    // UPPER(S_NOM) matches no field, so Trier reports it and opens no dialog, which is why no
    // whenModal handler is set.
    query->setSql(QStringLiteral("SELECT S_ID, CAP FROM T_LIST ORDER BY UPPER(S_NOM)"));
    query->open();
    const QStringList before = ids();
    tools.Trier(); // no dialog comes up
    const QStringList errors = prompts.messages(ui::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Champ 'UPPER(S_NOM)' non trouvé"));
    EXPECT_EQ(ids(), before);
    EXPECT_TRUE(query->sql().endsWith(QLatin1String("ORDER BY UPPER(S_NOM)")));
}

TEST_F(DBToolsUniTest, SearchMovesToTheFirstRowBeginningWithTheValue)
{
    query->setSql(QStringLiteral("SELECT S_ID, S_NOM, DEP FROM T_LIST ORDER BY S_ID"));
    query->open();
    // The field is given in lower case but shows as S_NOM in the dialog's box.
    tools.SetRechercherDefaut(QStringLiteral("s_nom"));
    auto search = [&](const QString& value) {
        whenModal([value](QDialog* d) {
            auto* r = qobject_cast<TFicheRechercher*>(d);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->FieldsBox->currentText(), QStringLiteral("S_NOM"));
            QTest::keyClicks(r->SearchValue, value);
            QTest::keyClick(r->SearchValue, Qt::Key_Return); // the default button
        });
        tools.Rechercher();
    };
    // Matching ignores case. Both bourg (B2) and Bourgneuf (C3) begin with BOU; B2 wins because it
    // comes first in S_ID order.
    search(QStringLiteral("BOU"));
    EXPECT_EQ(currentId(), QStringLiteral("B2"));
    search(QStringLiteral("zen"));
    EXPECT_EQ(currentId(), QStringLiteral("E5"));
    search(QStringLiteral("xyz")); // nothing matches: stays
    EXPECT_EQ(currentId(), QStringLiteral("E5"));
    search(QString()); // an empty value is no search
    EXPECT_EQ(currentId(), QStringLiteral("E5"));
    search(QStringLiteral("  ")); // blanks: trimmed to nothing, the first row
    EXPECT_EQ(currentId(), QStringLiteral("A1"));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST(DBToolsUniInMemory, TitleClickSortsAnInMemoryQueryAndLeavesOtherDatasetsAlone)
{
    // Three rows in memory, with N values 2, 3 and 1, feed a VirtualQuery whose SQL can be
    // rewritten like a database query.
    db::MemoryDataset rows({db::makeField("CODE", db::FieldType::Text), db::makeField("N", db::FieldType::Integer)});
    rows.appendRow({"b", 2});
    rows.appendRow({"a", 3});
    rows.appendRow({"c", 1});
    db::VirtualQuery vq;
    vq.addSource(QStringLiteral("T"), &rows);
    vq.setSql(QStringLiteral("SELECT CODE, N FROM T WHERE N > 0 ORDER BY CODE"));
    vq.open();
    TEnhancedDBGrid grid;
    grid.setDataset(&vq);
    TDBToolsUni tools;
    tools.SetDBGrid(&grid);
    tools.Ordre(grid.columnOfField("N"));
    EXPECT_EQ(vq.sql(), QStringLiteral("SELECT CODE, N FROM T WHERE N > 0 ORDER BY N"));
    // ORDER BY N puts "c" (N = 1) first.
    EXPECT_EQ(vq.record(0)["CODE"].toString(), QStringLiteral("c"));
    EXPECT_EQ(grid.Sorted(grid.columnOfField("N")), 1);

    // A dataset built by code has no SQL: a title click does nothing.
    grid.setDataset(&rows);
    tools.ClearFastSort();
    tools.Ordre(grid.columnOfField("N"));
    // Without SQL to rewrite, the click sets no last column, and neither it nor SetDefaut changes
    // the rows.
    EXPECT_EQ(tools.LastColumn(), -9);
    EXPECT_EQ(rows.rowCount(), 3);
    tools.SetDefaut();
    EXPECT_EQ(rows.rowCount(), 3);
}
