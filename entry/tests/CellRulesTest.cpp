// The rules of a cell left, as one table of cases, and the arrow keys.

#include "entry/core/CellRules.h"
#include "entry/core/MonthModel.h"

#include "platform/testsupport/QtPrinters.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::entry;

namespace {

using Values = QMap<QString, std::optional<double>>;
// The one day every case writes to. The model is reset to April 2024, so day 13, which each case
// checks stays empty, still lies inside the month.
constexpr int kDay = 12;
// Put in a case's after map to require an emptied cell, or in before to load an empty one. A code
// missing from after expects its before value instead.
const std::optional<double> kEmpty = std::nullopt;

// One row of the table, filled by position. The fields after left have defaults so short rows can
// stop early, and their order must match the initialisers below.
struct Case {
    const char* name;
    QString file;      // L_TYPE_LOCPT.FILE of the point
    QStringList codes; // the point's columns
    Values before;     // the day's cells
    QString left;      // the column left
    // The remark given to the cell left and the finality given to the month's defaults; both
    // default to 1.
    QString remark = QStringLiteral("1");
    QString finalite = QStringLiteral("1");
    std::optional<double> limit = {}; // LQANA of the cell left
    Values after = {};                // expected cells (the others unchanged)
    // Expected notice texts, in the order leaveCell returns them; empty means none.
    QStringList notices = {};
    // Whether leaveCell must send the focus back to the cell left, as every refused value in the
    // table does.
    bool focusBack = false;
    // Expected LQANA of the cell left afterwards; empty means the cell must end with no limit.
    std::optional<double> limitAfter = {};
    QString remarkAfter = {}; // empty: unchanged
};

// Columns of a nitrogen point. By the case names, 1319 is NTK, 1335 NH4 and 1551 total nitrogen,
// the column the rules fill.
const QStringList kNitrogen{QStringLiteral("1319"), QStringLiteral("1339"), QStringLiteral("1340"),
                            QStringLiteral("1551"), QStringLiteral("1335")};

// Turns a UTF-8 literal into a QString, which keeps the table rows short.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Runs every case on a fresh MonthModel and leaves one cell. It then checks the notices, the focus
// request, every column of the day, the limit and remark of the cell left, and that the next day
// stays empty.
TEST(CellRulesTest, LeavingACell)
{
    const QStringList one{s("1313")};
    const QStringList dco{s("1313"), s("1314")};
    const QStringList phosphorus{s("1433"), s("1350")};
    // By the case names, 1039 is derived from 1095 and 1096: 10 and 4 give 8, and 1 and 0 give
    // 0.667. With 1096 missing, a stored 1039 of 1 stays as it was.
    const QStringList index1039{s("1095"), s("1096"), s("1039")};
    // Total nitrogen depends on the file: at file E, 10, 3.285 and 4.427 give their plain sum
    // 17.712, while at file M the same cells give 12. The rounding case sums 1.00049 and 0.0001 to
    // 1.00059, kept as 1.001. Remark 10 cuts a limit of 0.12345 to 0.123. The finality 11 cases
    // take the value as the limit only when no limit is set and the cell is not empty.
    const Case cases[] = {
        {"presence 1.4 rounds to 1", s("E"), one, {{s("1313"), 1.4}}, s("1313"), s("4"), s("1"), {},
         {{s("1313"), 1.4}}},
        {"presence 2.5 rounds to 2", s("E"), one, {{s("1313"), 2.5}}, s("1313"), s("4"), s("1"), {},
         {{s("1313"), 2.5}}},
        {"presence 0.4 refused", s("E"), one, {{s("1313"), 0.4}}, s("1313"), s("4"), s("1"), {}, {{s("1313"), kEmpty}},
         {texts::kPresenceAbsence}, true},
        {"presence 3 refused", s("E"), one, {{s("1313"), 3.0}}, s("1313"), s("4"), s("1"), {}, {{s("1313"), kEmpty}},
         {texts::kPresenceAbsence}, true},
        {"remark 10 sets the limit to 3 decimals", s("E"), one, {{s("1313"), 0.12345}}, s("1313"), s("10"), s("1"),
         std::nullopt, {{s("1313"), 0.12345}}, {}, false, 0.123},
        {"micropollutant limit from the value", s("E"), one, {{s("1313"), 0.5}}, s("1313"), s("1"), s("11"),
         std::nullopt, {}, {}, false, 0.5},
        {"an empty micropollutant cell gets no limit", s("E"), one, {{s("1313"), kEmpty}}, s("1313"), s("1"), s("11"),
         std::nullopt, {}, {}, false, std::nullopt},
        {"micropollutant limit kept", s("E"), one, {{s("1313"), 0.7}}, s("1313"), s("1"), s("11"), 0.5, {}, {}, false,
         0.5},
        {"an emptied cell loses its metadata", s("E"), one, {{s("1313"), kEmpty}}, s("1313"), s("10"), s("1"), 0.2,
         {}, {}, false, std::nullopt, s("1")},
        {"an emptied cell not measured keeps them", s("E"), one, {{s("1313"), kEmpty}}, s("1313"), s("5"), s("1"),
         0.2, {}, {}, false, 0.2, s("5")},
        {"IBGN 12.7 is 12", s("E"), {s("1000")}, {{s("1000"), 12.7}}, s("1000"), s("1"), s("1"), {},
         {{s("1000"), 12.0}}},
        {"IBGN 21 refused", s("E"), {s("1000")}, {{s("1000"), 21.0}}, s("1000"), s("1"), s("1"), {},
         {{s("1000"), kEmpty}}, {texts::kIbgn}, true},
        {"weather 0 refused", s("E"), {s("1425")}, {{s("1425"), 0.0}}, s("1425"), s("1"), s("1"), {},
         {{s("1425"), kEmpty}}, {texts::kMeteo}, true},
        {"weather 10 refused", s("E"), {s("1425")}, {{s("1425"), 10.0}}, s("1425"), s("1"), s("1"), {},
         {{s("1425"), kEmpty}}, {texts::kMeteo}, true},
        {"weather 9 accepted", s("E"), {s("1425")}, {{s("1425"), 9.0}}, s("1425"), s("1"), s("1"), {},
         {{s("1425"), 9.0}}},
        {"total nitrogen at a point of file M", s("M"), kNitrogen,
         {{s("1319"), 10.0}, {s("1339"), 3.285}, {s("1340"), 4.427}}, s("1340"), s("1"), s("1"), {},
         {{s("1551"), 12.0}}},
        {"total nitrogen at a point of file E", s("E"), kNitrogen,
         {{s("1319"), 10.0}, {s("1339"), 3.285}, {s("1340"), 4.427}}, s("1339"), s("1"), s("1"), {},
         {{s("1551"), 17.712}}},
        {"total nitrogen rounded to 3 decimals", s("E"), kNitrogen, {{s("1319"), 1.00049}, {s("1339"), 0.0001}},
         s("1319"), s("1"), s("1"), {}, {{s("1551"), 1.001}}},
        {"NTK emptied empties total nitrogen", s("E"), kNitrogen,
         {{s("1319"), kEmpty}, {s("1339"), 3.0}, {s("1551"), 20.0}}, s("1319"), s("1"), s("1"), {},
         {{s("1551"), kEmpty}}},
        {"NTK 0 empties total nitrogen", s("E"), kNitrogen, {{s("1319"), 0.0}, {s("1551"), 20.0}}, s("1319"), s("1"),
         s("1"), {}, {{s("1551"), kEmpty}}},
        {"no total nitrogen column, nothing derived", s("E"), {s("1319"), s("1339")},
         {{s("1319"), 10.0}, {s("1339"), 3.0}}, s("1339"), s("1"), s("1"), {}, {}},
        {"NTK below NH4 at file E", s("E"), kNitrogen, {{s("1319"), 5.0}, {s("1335"), 7.0}}, s("1335"), s("1"), s("1"),
         {}, {}, {texts::kNtkNh4}, true},
        {"NTK below NH4 converted at file M", s("M"), kNitrogen, {{s("1319"), 5.0}, {s("1335"), 7.0}}, s("1335"),
         s("1"), s("1"), {}, {}, {texts::kNtkNh4}, true},
        {"NTK above NH4 converted at file M", s("M"), kNitrogen, {{s("1319"), 5.5}, {s("1335"), 7.0}}, s("1335"),
         s("1"), s("1"), {}, {}, {}},
        {"NGL typed below NTK, both boxes", s("E"), kNitrogen,
         {{s("1319"), 5.0}, {s("1335"), 7.0}, {s("1551"), 4.0}}, s("1551"), s("1"), s("1"), {}, {},
         {texts::kNtkNh4, texts::kNglNtk}, true},
        {"DCO equal to DBO5", s("E"), dco, {{s("1313"), 30.0}, {s("1314"), 30.0}}, s("1314"), s("1"), s("1"), {}, {},
         {texts::kDcoDbo}, true},
        {"DCO above DBO5", s("E"), dco, {{s("1313"), 30.0}, {s("1314"), 90.0}}, s("1313"), s("1"), s("1"), {}, {}, {}},
        {"pH 2", s("E"), {s("1302")}, {{s("1302"), 2.0}}, s("1302"), s("1"), s("1"), {}, {}, {texts::kPh}, true},
        {"pH 12.3", s("E"), {s("1302")}, {{s("1302"), 12.3}}, s("1302"), s("1"), s("1"), {}, {}, {texts::kPh}, true},
        {"pH 7", s("E"), {s("1302")}, {{s("1302"), 7.0}}, s("1302"), s("1"), s("1"), {}, {}, {}},
        {"PT below PPO4 converted at file M", s("M"), phosphorus, {{s("1433"), 9.2}, {s("1350"), 2.9}}, s("1350"),
         s("1"), s("1"), {}, {}, {texts::kPtPo4}, true},
        {"PT above PPO4 converted at file M", s("M"), phosphorus, {{s("1433"), 9.0}, {s("1350"), 3.0}}, s("1433"),
         s("1"), s("1"), {}, {}, {}},
        {"1039 from 1095 and 1096", s("E"), index1039, {{s("1095"), 10.0}, {s("1096"), 4.0}}, s("1096"), s("1"),
         s("1"), {}, {{s("1039"), 8.0}}},
        {"1039 to 3 decimals", s("E"), index1039, {{s("1095"), 1.0}, {s("1096"), 0.0}}, s("1095"), s("1"), s("1"), {},
         {{s("1039"), 0.667}}},
        {"1039 needs both", s("E"), index1039, {{s("1095"), 10.0}, {s("1039"), 1.0}}, s("1095"), s("1"), s("1"), {},
         {{s("1039"), 1.0}}},
        {"a pasted -1 is no value", s("E"), dco, {{s("1313"), -1.0}, {s("1314"), -1.0}}, s("1314"), s("1"), s("1"),
         {}, {}, {}},
    };
    // A new model per case, so no cell or record carries over from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonthModel m;
        QList<GridColumn> columns;
        for (const QString& code : c.codes)
            columns.append({code, code, QString(), {}});
        m.setColumns(columns);
        // April 2024 has 30 days, so the day kDay + 1 checked at the end exists.
        m.reset(2024, 4, PointDefaults::of(c.finalite, QStringLiteral("23"), QStringLiteral("3"), {}));
        // Loads each starting value with the cell's current record, so only the value changes
        // here.
        for (auto it = c.before.begin(); it != c.before.end(); ++it)
            m.loadCell(kDay, m.columnOf(it.key()), it.value(), m.record(kDay, m.columnOf(it.key())));
        // The cell left gets the case's remark and limit by reloading its own value with an edited
        // record, so the value from before is kept.
        const int col = m.columnOf(c.left);
        _T_MESURES_STEP r = m.record(kDay, col);
        r.CODE_REM = c.remark;
        r.LQANA = c.limit;
        m.loadCell(kDay, col, m.value(kDay, col), r);
        m.markLoaded();

        // The point's file is passed along, because the nitrogen and phosphorus cases give
        // different outcomes at files E and M.
        const ExitOutcome out = leaveCell(m, kDay, col, c.file);

        QStringList notices;
        for (const Notice& n : out.notices)
            notices.append(n.text);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(out.focusBack, c.focusBack);
        for (const QString& code : c.codes) {
            SCOPED_TRACE(code.toStdString());
            // A code absent from both maps gets an empty optional from QMap::value, so columns
            // left untouched and empty must stay empty.
            const std::optional<double> expected = c.after.contains(code) ? c.after.value(code) : c.before.value(code);
            const std::optional<double> actual = m.value(kDay, m.columnOf(code));
            // Presence is asserted before the value so an empty actual is never dereferenced. A
            // failed ASSERT ends the whole test and skips the remaining cases.
            ASSERT_EQ(actual.has_value(), expected.has_value());
            if (expected) {
                EXPECT_DOUBLE_EQ(*actual, *expected);
            }
        }
        EXPECT_EQ(m.record(kDay, col).LQANA.has_value(), c.limitAfter.has_value());
        if (c.limitAfter) {
            EXPECT_DOUBLE_EQ(*m.record(kDay, col).LQANA, *c.limitAfter);
        }
        // An empty remarkAfter leaves the remark unchecked, so only the cases that set it test it.
        if (!c.remarkAfter.isEmpty()) {
            EXPECT_EQ(m.record(kDay, col).CODE_REM, c.remarkAfter);
        }
        // Other days never change.
        for (int col2 = 0; col2 < m.columnCount(); ++col2)
            EXPECT_FALSE(m.value(kDay + 1, col2).has_value());
    }
}

// Moves in a grid of 30 days and 5 columns. Left from column 0 goes to 4, right from 4 goes to 0,
// up from day 1 goes to day 30 and down from 30 goes to 1. Inner moves step by one, and a key that
// is not an arrow, here A, leaves the position as it was.
TEST(CellRulesTest, ArrowKeysWrapAtTheEdges)
{
    const struct {
        int key;
        int day, col;
        int toDay, toCol;
    } cases[] = {
        {Qt::Key_Left, 12, 0, 12, 4},  {Qt::Key_Left, 12, 3, 12, 2},  {Qt::Key_Right, 12, 4, 12, 0},
        {Qt::Key_Right, 12, 1, 12, 2}, {Qt::Key_Up, 1, 2, 30, 2},     {Qt::Key_Up, 7, 2, 6, 2},
        {Qt::Key_Down, 30, 2, 1, 2},   {Qt::Key_Down, 29, 2, 30, 2},  {Qt::Key_A, 5, 1, 5, 1},
    };
    for (const auto& c : cases) {
        // Arguments are the key, the start day and column, then the day count and column count;
        // the result is unpacked as a day, column pair.
        const auto [day, col] = arrowTarget(c.key, c.day, c.col, 30, 5);
        // The key and start point are streamed so a failing row can be told apart from the others.
        EXPECT_EQ(day, c.toDay) << c.key << " from " << c.day << "," << c.col;
        EXPECT_EQ(col, c.toCol) << c.key << " from " << c.day << "," << c.col;
    }
}
