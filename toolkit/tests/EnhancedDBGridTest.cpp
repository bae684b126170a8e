/*
 * Checks TEnhancedDBGrid against in-memory datasets built by plants(): French formatting of
 * numbers and dates, live following of the dataset's edits, rows, current row and hidden fields,
 * multi-selection, sort marks, title hints and the fitting of column widths to the viewport. Tests
 * that measure widths, header height or painted pixels show the grid and wait until it is exposed,
 * since those are only known once it is laid out. The last tests cover the cell drawing hook,
 * through which a caller sets a cell's background, and the keyPressed and titleClicked signals a
 * form listens to.
 */
#include "toolkit/ui/EnhancedDBGrid.h"

#include "platform/db/Dataset.h"

#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using db::FieldType;

namespace {

// Three plants, built by code.
std::unique_ptr<db::MemoryDataset> plants()
{
    // A 10-character code, a 50-character name, a double and a date field.
    auto ds = std::make_unique<db::MemoryDataset>(QList<db::FieldInfo>{
        db::makeField("S_ID", FieldType::Text, 10), db::makeField("S_NOM", FieldType::Text, 50),
        db::makeField("CAPACITE", FieldType::Double), db::makeField("DATE_MES", FieldType::Date)});
    ds->appendRow({"A1", "Écluse", 1234.5, QDate(2020, 5, 1)});
    // Row 1 has a null date, used for the empty-cell check.
    ds->appendRow({"B2", "Bourg", 80.0, QDate()});
    ds->appendRow({"C3", "Arles", 15000.25, QDate(2021, 12, 31)});
    // The dataset starts on its first row.
    ds->first();
    return ds;
}

} // namespace

TEST(EnhancedDBGrid, ShowsTheDatasetInFrenchWithItsLabels)
{
    auto ds = plants();
    // French separators apply to the pattern: 1234.5 shows with a non-breaking space for thousands
    // and a comma before two decimals.
    ds->setDisplayFormat("CAPACITE", QStringLiteral("#,###,##0.00"));
    ds->setDisplayLabel("S_NOM", QStringLiteral("Nom de la station"));
    TEnhancedDBGrid grid;
    grid.setDataset(ds.get());
    QAbstractItemModel* m = grid.model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 4);
    // The header shows the display label rather than the field name.
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nom de la station"));
    EXPECT_EQ(m->index(0, 2).data().toString(), QString::fromUtf16(u"1\u00A0234,50"));
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("01/05/2020"));
    EXPECT_EQ(m->index(1, 3).data().toString(), QString()); // no date
    // Numbers are right-aligned.
    EXPECT_TRUE(m->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // Live: edits and new rows of the dataset show at once; hidden fields hide.
    ds->setValue(1, 1, QStringLiteral("Bourg-Neuf"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("Bourg-Neuf"));
    ds->appendRow({"D4", "Dax", 1.0, QDate()});
    EXPECT_EQ(m->rowCount(), 4);
    // Hiding DATE_MES hides column 3 and drops it from VisibleColumns.
    ds->setVisible("DATE_MES", false);
    EXPECT_TRUE(grid.isColumnHidden(3));
    EXPECT_EQ(grid.VisibleColumns(), (QList<int>{0, 1, 2}));
    // Closing the dataset empties the model.
    ds->close();
    EXPECT_EQ(m->rowCount(), 0);
}

TEST(EnhancedDBGrid, CurrentRowFollowsTheDatasetBothWays)
{
    auto ds = plants();
    TEnhancedDBGrid grid;
    grid.setDataset(ds.get());
    // Moving the dataset moves the grid's current index, and setting the grid's index moves the
    // dataset.
    ds->moveTo(2);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    grid.setCurrentIndex(grid.model()->index(1, 0));
    EXPECT_EQ(ds->currentRow(), 1);
}

TEST(EnhancedDBGrid, SelectedRowsComeInDatasetOrder)
{
    auto ds = plants();
    TEnhancedDBGrid grid;
    grid.setDataset(ds.get());
    // In multi-selection rows are added with SelectCurrentRow; SelectedRows returns them sorted, 0
    // then 2, not in the order they were selected.
    grid.SetMultiSelect(true);
    ds->moveTo(2);
    grid.SelectCurrentRow();
    ds->moveTo(0);
    grid.SelectCurrentRow();
    EXPECT_EQ(grid.SelectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(ds->currentRow(), 0); // moving does not select in multi-selection
    grid.ClearSelectedRows();
    EXPECT_TRUE(grid.SelectedRows().isEmpty());
}

TEST(EnhancedDBGrid, SortMarksAndTitleHints)
{
    auto ds = plants();
    TEnhancedDBGrid grid;
    grid.setDataset(ds.get());
    EXPECT_EQ(grid.Sorted(2), 0);
    // Column 2 gets mark -1; marks read 0 until set.
    grid.SetSorted(2, -1);
    grid.SetSorted(TEnhancedDBGrid::SortMarkCount, 1); // beyond the marks: ignored
    EXPECT_EQ(grid.Sorted(2), -1);
    EXPECT_EQ(grid.Sorted(TEnhancedDBGrid::SortMarkCount), 0);
    ds->close();
    ds->open();
    EXPECT_EQ(grid.Sorted(2), -1); // the grid never resets them

    // Entries are "field=text"; "s_nom" still matches S_NOM, so field names match regardless of
    // case.
    grid.SetTitleHints({"s_nom=Nom de la station", "CAPACITE=Capacité en EH"});
    EXPECT_EQ(grid.TitleHintOf(1), QString()); // hints off
    grid.SetTitleHint(true);
    EXPECT_EQ(grid.TitleHintOf(1), QStringLiteral("Nom de la station"));
    EXPECT_EQ(grid.TitleHintOf(2), QStringLiteral("Capacité en EH"));
    // Column 0 has no hint.
    EXPECT_EQ(grid.TitleHintOf(0), QString());

    // The title row grows with TitleRowHeight (three lines for 48).
    grid.SetTitleRowHeight(48);
    // Repaint applies the new title row height before the header is measured.
    grid.Repaint();
    EXPECT_GE(grid.horizontalHeader()->height(), 3 * grid.horizontalHeader()->fontMetrics().height());
}

TEST(EnhancedDBGrid, ColumnsFillTheWidthOfTheGrid)
{
    auto ds = plants();
    TEnhancedDBGrid grid;
    grid.resize(600, 200);
    grid.setDataset(ds.get());
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    auto total = [&] {
        int sum = 0;
        for (int c : grid.VisibleColumns())
            sum += grid.columnWidth(c);
        return sum;
    };
    // With four visible columns, between 0 and 3 pixels of the viewport stay unused after fitting.
    const int available = grid.viewport()->width();
    EXPECT_LE(available - total(), 3); // at most n - 1 pixels stay free
    EXPECT_GE(available - total(), 0);
    // Widening the grid refits the columns once pending events have been processed.
    grid.resize(800, 200);
    QCoreApplication::processEvents();
    EXPECT_LE(grid.viewport()->width() - total(), 3);
    EXPECT_GE(grid.viewport()->width() - total(), 0);
}

// A grid filled inside a window not shown yet (the usual order of a form's
// construction) keeps its design proportions once the window shows it.
TEST(EnhancedDBGrid, ColumnsFilledBeforeTheWindowShowsKeepTheirProportions)
{
    auto ds = plants();
    QWidget window;
    auto* grid = new TEnhancedDBGrid(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(grid);
    grid->setDataset(ds.get());
    const int code = grid->columnOfField(QStringLiteral("S_ID"));
    const int name = grid->columnOfField(QStringLiteral("S_NOM"));
    grid->setColumnWidth(code, 60);
    grid->setColumnWidth(name, 240);
    grid->SetBoldTitles(true); // drawn again while the grid has no size yet
    window.resize(700, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Fitted to the width once shown, each column by the same amount.
    EXPECT_EQ(grid->columnWidth(name) - grid->columnWidth(code), 180);
    int sum = 0;
    for (int c : grid->VisibleColumns())
        sum += grid->columnWidth(c);
    EXPECT_LE(grid->viewport()->width() - sum, 3);
}

// However narrow the design or the grid, a title reads whole within the
// title row, and a fitted grid shows its short values (codes, numbers,
// dates) whole; only a long text gives up its width.
TEST(EnhancedDBGrid, ColumnsAreNeverNarrowerThanTheirTitlesAndShortValues)
{
    struct Case {
        bool fitted;
        int titleRowHeight;
    };
    // Fitted and unfitted grids, each with a lower and a taller title row.
    const Case cases[] = {{true, 16}, {true, 32}, {false, 16}, {false, 48}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fitted " << c.fitted << ", title row " << c.titleRowHeight);
        auto ds = plants();
        // A long code, a 60-character name, a large capacity shown with three decimals and a date,
        // all wider than the narrow design columns.
        ds->appendRow({"060912345001", QString(60, QLatin1Char('n')), 1520000.0, QDate(2026, 11, 13)});
        ds->setDisplayFormat("CAPACITE", QStringLiteral("#,###,##0.000"));
        ds->setDisplayLabel("S_ID", QStringLiteral("Code SANDRE"));
        ds->setDisplayLabel("CAPACITE", QStringLiteral("Cap. nominale courante (EH)"));
        ds->setDisplayLabel("DATE_MES", QStringLiteral("Date de début"));
        TEnhancedDBGrid grid;
        grid.SetTitleRowHeight(c.titleRowHeight);
        grid.SetBoldTitles(true);
        grid.SetAdjustColumnsWidth(c.fitted);
        grid.setDataset(ds.get());
        // One line per field as "name;width;0", with S_NOM at 400 and the other columns too narrow
        // for their titles.
        const QString design = QStringLiteral("S_ID;30;0\nS_NOM;400;0\nCAPACITE;40;0\nDATE_MES;40;0");
        grid.restoreColumnsLayout(design);
        grid.resize(600, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QCoreApplication::processEvents();

        const QFontMetrics titles = grid.horizontalHeader()->fontMetrics();
        const int height = grid.horizontalHeader()->height();
        int total = 0;
        for (int col : grid.VisibleColumns()) {
            const QString title = grid.model()->headerData(col, Qt::Horizontal).toString();
            // The title is word-wrapped into the column's room within a tall rectangle; the result
            // must fit both that room and the real header height.
            const int room = grid.columnWidth(col) - 4 - (grid.Sorted(col) != 0 ? 16 : 0);
            const QRect drawn = titles.boundingRect(QRect(0, 0, room, 10 * height),
                                                    Qt::AlignLeft | Qt::TextWordWrap, title);
            EXPECT_LE(drawn.width(), room) << title.toStdString();
            EXPECT_LE(drawn.height(), height) << title.toStdString();
            total += grid.columnWidth(col);
        }
        const int name = grid.columnOfField(QStringLiteral("S_NOM"));
        if (c.fitted) {
            for (const char* field : {"S_ID", "CAPACITE", "DATE_MES"}) {
                const int col = grid.columnOfField(QString::fromLatin1(field));
                for (int row = 0; row < grid.model()->rowCount(); ++row) {
                    const QString shown = grid.model()->index(row, col).data().toString();
                    // Each value shown in a short field's column fits within its width.
                    EXPECT_GE(grid.columnWidth(col), grid.fontMetrics().horizontalAdvance(shown) + 4)
                        << field << " " << shown.toStdString();
                }
            }
            // The long names gave their width: the columns fill the grid.
            EXPECT_LT(grid.columnWidth(name), 400);
            EXPECT_LE(total, grid.viewport()->width());
            // The fit leaves the columns' own widths as they were designed.
            EXPECT_EQ(grid.columnsLayout(), design);
        } else {
            // Unfitted, S_NOM keeps its design width of 400.
            EXPECT_EQ(grid.columnWidth(name), 400);
        }
    }
}

TEST(EnhancedDBGrid, CellDrawingHookColoursCells)
{
    auto ds = plants();
    TEnhancedDBGrid grid;
    grid.resize(500, 200);
    grid.setDataset(ds.get());
    QList<QString> fieldsSeen;
    // Called for each drawn cell; sets the test colour as background on B2's cells unless the cell
    // is selected, and records which fields were drawn.
    grid.OnDrawColumnCell = [&](TEnhancedDBGrid::CellDrawContext& cell) {
        fieldsSeen << cell.field;
        if (ds->record(cell.row)["S_ID"].toString() == QLatin1String("B2") && !cell.selected)
            cell.background = QColor(191, 255, 191);
    };
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const QPixmap shot = grid.viewport()->grab();
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    // Samples a pixel 3 pixels inside the right edge of B2's name cell, clear of the text.
    EXPECT_EQ(shot.toImage().pixelColor(cell.center() + QPoint(cell.width() / 2 - 3, 0)), QColor(191, 255, 191));
    EXPECT_TRUE(fieldsSeen.contains(QStringLiteral("S_NOM")));
}

TEST(EnhancedDBGrid, KeysForTheForm)
{
    auto ds = plants();
    TEnhancedDBGrid grid;
    grid.setDataset(ds.get());
    QSignalSpy typed(&grid, &TEnhancedDBGrid::keyPressed);
    QSignalSpy titles(&grid, &TEnhancedDBGrid::titleClicked);
    // A key typed on the grid is emitted as keyPressed with its character, lower case without
    // Shift.
    QTest::keyClick(&grid, Qt::Key_B);
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0][0].value<QChar>(), QLatin1Char('b'));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* header = grid.horizontalHeader();
    // A click 5 pixels into header section 2 emits titleClicked with column 2.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    ASSERT_EQ(titles.size(), 1);
    EXPECT_EQ(titles[0][0].toInt(), 2);
}
