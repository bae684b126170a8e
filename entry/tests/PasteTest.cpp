// Pastes from a spreadsheet, as tables of clipboard texts: blocks of the
// month and the lines of a year series.

#include "entry/core/MonthModel.h"
#include "entry/core/Paste.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::entry;

namespace {

// A month of four columns; day 11 of column 1 holds 5 (remark 10, limit
// 0.2), day 12 of column 2 holds 6.
MonthModel month(int year, int monthNumber)
{
    // Four columns, 1313, 1314, 1305 and 1319, at indices 0 to 3; a paste that runs past index 3
    // has nowhere to go.
    MonthModel m;
    QList<GridColumn> columns;
    for (const char* code : {"1313", "1314", "1305", "1319"})
        columns.append({QString::fromLatin1(code), QString(), QString(), {}});
    m.setColumns(columns);
    m.reset(year, monthNumber, PointDefaults::of(QStringLiteral("1"), QStringLiteral("23"), QStringLiteral("3"), {}));
    // The record of day 11, column 1 is copied, altered, and loaded back with the value, so the
    // cell differs from the defaults given to reset.
    _T_MESURES_STEP r = m.record(11, 1);
    r.CODE_REM = QStringLiteral("10");
    r.LQANA = 0.2;
    // Both fractions are set to 3, so a later paste can show F_ANALYSEE going back to the default
    // 23 while OF_ANALYSEE keeps 3.
    r.F_ANALYSEE = r.OF_ANALYSEE = QStringLiteral("3");
    m.loadCell(11, 1, 5.0, r);
    m.loadCell(12, 2, 6.0, m.record(12, 2));
    m.markLoaded();
    return m;
}

// The values of a model, day by day, as "day:col=value" (empty cells left
// out).
QStringList filled(const MonthModel& m)
{
    // Cells are listed day by day, then column by column, so the expected lists must follow that
    // order; a cell without a value is left out.
    QStringList cells;
    for (int day = 1; day <= m.days(); ++day)
        for (int col = 0; col < m.columnCount(); ++col)
            if (m.value(day, col))
                cells.append(QStringLiteral("%1:%2=%3").arg(day).arg(col).arg(*m.value(day, col)));
    return cells;
}

} // namespace

TEST(PasteTest, Blocks)
{
    // A narrow no-break space, used below as a thousands separator.
    const QString nnbsp = QString(QChar(0x202F));
    const struct {
        const char* name;
        QString text;
        int year, month, day, col;
        PasteMode mode;
        QStringList expected;
        // The count returned by pasteBlock: every cell the block lands on, including cells left as
        // they were in complete mode (4 and 2 in those cases). Fields past the last column or the
        // last day are not counted, which gives 9 of 12 and 6 of 40.
        int written;
    } cases[] = {
        {"3 lines of 4 fields from day 10, column 2", QStringLiteral("1\t2\t3\t4\r\n5\t6\t7\t8\r\n9\t10\t11\t12\r\n"),
         2024, 3, 10, 1, PasteMode::Replace,
         {"10:1=1", "10:2=2", "10:3=3", "11:1=5", "11:2=6", "11:3=7", "12:1=9", "12:2=10", "12:3=11"}, 9},
        {"40 lines from 25 April", QString(QStringLiteral("1,5\n")).repeated(40), 2024, 4, 25, 0, PasteMode::Replace,
         {"11:1=5", "12:2=6", "25:0=1.5", "26:0=1.5", "27:0=1.5", "28:0=1.5", "29:0=1.5", "30:0=1.5"}, 6},
        {"complete mode fills only the empty cells", QStringLiteral("7\t7\n7\t7\n"), 2024, 3, 11, 1,
         PasteMode::Complete, {"11:1=5", "11:2=7", "12:1=7", "12:2=6"}, 4},
        {"complete mode leaves a filled cell alone on a non-number", QStringLiteral("x\tx\n"), 2024, 3, 11, 1,
         PasteMode::Complete, {"11:1=5", "12:2=6"}, 2},
        {"replace mode empties on an empty field", QStringLiteral("\t8\n"), 2024, 3, 11, 1, PasteMode::Replace,
         {"11:2=8", "12:2=6"}, 2},
        {"thousands and decimal separators", QStringLiteral("1") + nnbsp + QStringLiteral("234,5\t1 000.25\t") +
                                                 QString(QChar(0x00A0)) + QStringLiteral("3\n"),
         2024, 3, 1, 0, PasteMode::Replace, {"1:0=1234.5", "1:1=1000.25", "1:2=3", "11:1=5", "12:2=6"}, 3},
    };
    // Each case gets a fresh month, so one paste never leaks into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonthModel m = month(c.year, c.month);
        EXPECT_EQ(pasteBlock(m, c.day, c.col, c.text, c.mode), c.written);
        QStringList expected;
        for (const QString& e : c.expected)
            expected.append(e);
        EXPECT_EQ(filled(m), expected);
    }
}

// A pasted 9 resets the cell's record: remark back to 1, limit cleared, F_ANALYSEE back to 23,
// while the loaded OF_ANALYSEE of 3 is kept.
TEST(PasteTest, APastedValueTakesTheDefaultsButKeepsTheLoadedFraction)
{
    MonthModel m = month(2024, 3);
    pasteBlock(m, 11, 1, QStringLiteral("9\n"), PasteMode::Replace);
    EXPECT_EQ(m.value(11, 1), 9.0);
    EXPECT_EQ(m.record(11, 1).CODE_REM, QStringLiteral("1"));
    EXPECT_FALSE(m.record(11, 1).LQANA);
    EXPECT_EQ(m.record(11, 1).F_ANALYSEE, QStringLiteral("23"));
    EXPECT_EQ(m.record(11, 1).OF_ANALYSEE, QStringLiteral("3"));

    // A non-number empties the cell and leaves its record.
    MonthModel other = month(2024, 3);
    // "n.c." is not a number: the value is emptied and the record, remark 10 included, stays as it
    // was.
    pasteBlock(other, 11, 1, QStringLiteral("n.c.\n"), PasteMode::Replace);
    EXPECT_FALSE(other.value(11, 1));
    EXPECT_EQ(other.record(11, 1).CODE_REM, QStringLiteral("10"));
}

TEST(PasteTest, NothingToPaste)
{
    // Both an empty text and a text of only spaces, tabs and line breaks count as nothing to
    // paste; a tab before 1 does not.
    for (const QString& text : {QString(), QStringLiteral("  \r\n\t ")})
        EXPECT_FALSE(hasPasteData(text));
    EXPECT_TRUE(hasPasteData(QStringLiteral("\t1")));
}

TEST(PasteTest, SeriesLines)
{
    // Only years from 2020 to 2030 are accepted, so lines dated 2019 and 2031 below are skipped.
    const auto offered = [](int year) { return year >= 2020 && year <= 2030; };
    const struct {
        const char* name;
        QString text;
        QStringList lines; // "yyyy-MM-dd=value"
        int skipped;
    } cases[] = {
        {"dates and values", QStringLiteral("15/03/2024\t12,5\r\n1/4/2024 10:30\t3\r\n"),
         {"2024-03-15=12,5", "2024-04-01=3"}, 0},
        {"a line of three fields is skipped even with an empty third",
         QStringLiteral("15/03/2024\t1\t\n16/03/2024\t2\n"), {"2024-03-16=2"}, 1},
        {"a heading and a bad date are skipped", QStringLiteral("Date\tDébit\n31/02/2024\t4\n01/03/2024\t5\n"),
         {"2024-03-01=5"}, 2},
        {"a year the list does not offer is skipped", QStringLiteral("01/01/2019\t1\n01/01/2031\t1\n01/01/2030\t1\n"),
         {"2030-01-01=1"}, 2},
        {"a date without value empties", QStringLiteral("02/03/2024\n"), {"2024-03-02="}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesPlan plan = parseSeries(c.text, offered);
        QStringList lines;
        for (const SeriesLine& l : plan.lines)
            lines.append(l.date.toString(Qt::ISODate) + QLatin1Char('=') + l.value);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(plan.skipped, c.skipped);
    }
}

TEST(PasteTest, SeriesMonthsInTheOrderTheyFirstAppear)
{
    // With a null filter, no line here is skipped for its year, so 2025 comes through.
    const SeriesPlan plan =
        parseSeries(QStringLiteral("01/05/2024\t1\n01/03/2024\t1\n02/05/2024\t1\n01/01/2025\t1\n"), nullptr);
    // Each year and month is listed once, in first-seen order: May 2024 from the first line, March
    // from the second; the second May line adds nothing; then January 2025.
    EXPECT_EQ(plan.months(), (QList<std::pair<int, int>>{{2024, 5}, {2024, 3}, {2025, 1}}));
}
