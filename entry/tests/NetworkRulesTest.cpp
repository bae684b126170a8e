// The collection system's grid without a database: the record of its cells
// and the row it writes, the rules of a cell left and the pastes, as tables
// of cases over a month of the collection system.

#include "entry/core/CellRules.h"
#include "entry/core/MeasureRecord.h"
#include "entry/core/MonthModel.h"
#include "entry/core/Paste.h"

#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::entry;

namespace {

// A mid-month day of March. It dates every record built without a month model and is the edited
// day of each cell-rule case.
const QDate kDay(2024, 3, 15);

QString s(const char* text)
{
    return QString::fromUtf8(text);
}

// Each organisation field gets a distinct code, so a default can be traced to its source. The
// tests expect LABORATOIRE 7 (S_CODE_LABO) and PRODUCTEUR 5 (S_CODE_EXPL).
PlantOrganisations organisations()
{
    PlantOrganisations o;
    o.S_CODE_LABO = 7;
    o.S_CODE_LABO2 = 8;
    o.S_CODE_PRELEV = 9;
    o.S_CODE_EXPL = 5;
    return o;
}

PointDefaults networkPoint()
{
    // Fraction "23" and support "3" are the values DefaultsAndTheRowWritten reads back as
    // F_ANALYSEE and SUPPORT.
    return PointDefaults::ofNetwork(s("23"), s("3"), organisations());
}

// A month of the collection system with these columns (analysed in situ,
// unit "175").
MonthModel networkMonth(int year, int month, const QStringList& codes)
{
    MonthModel m;
    QList<GridColumn> columns;
    for (const QString& code : codes)
        columns.append({code, code, s("mg/L"), ColumnDefaults{s("175"), s("1")}});
    m.setColumns(columns);
    m.reset(year, month, networkPoint());
    return m;
}

// The values of a model, day by day, as "day:col=value" (empty cells left
// out).
QStringList filled(const MonthModel& m)
{
    // Cells are visited day by day, then column by column. The expected lists of the paste cases
    // follow that order, e.g. "4:2=7" comes before "11:1=5".
    QStringList cells;
    for (int day = 1; day <= m.days(); ++day)
        for (int col = 0; col < m.columnCount(); ++col)
            if (m.value(day, col))
                cells.append(QStringLiteral("%1:%2=%3").arg(day).arg(col).arg(*m.value(day, col)));
    return cells;
}

} // namespace

// A new cell: finality "1", remark "1", no analysis date, analysed in situ,
// the plant's laboratory and operator; its row stops at SUPPORT.
TEST(NetworkRecordTest, DefaultsAndTheRowWritten)
{
    // Built straight from the defaults without a month model, so only kDay, the point and the
    // column defaults shape the record.
    const _T_MESURES_STEP r = buildDefaults(kDay, networkPoint(), ColumnDefaults{s("175"), s("1")});
    EXPECT_EQ(r.FINALITE, s("1"));
    EXPECT_EQ(r.CODE_REM, s("1"));
    EXPECT_EQ(r.CODE_U, s("175"));
    EXPECT_EQ(r.F_ANALYSEE, s("23"));
    EXPECT_EQ(r.METHODE, s("0"));
    EXPECT_EQ(r.QUALIF, s("4"));
    EXPECT_EQ(r.STATUT, s("A"));
    EXPECT_EQ(r.ACCREANA, s("1"));
    EXPECT_TRUE(r.COMANA.isEmpty());
    EXPECT_FALSE(r.DHANALYSE);
    EXPECT_EQ(r.INSITUANALYSE, s("1"));
    EXPECT_EQ(r.LABORATOIRE, 7);
    EXPECT_FALSE(r.LDANA || r.LQANA || r.LSANA);
    EXPECT_EQ(r.PRODUCTEUR, 5);
    EXPECT_EQ(r.SUPPORT, s("3"));

    // The defaults of every day of a month have no analysis date either.
    const MonthModel m = networkMonth(2024, 2, {s("1313")});
    // The kind follows from the network point defaults. Day 29 is a real cell because 2024 is a
    // leap year.
    EXPECT_EQ(m.kind(), GridKind::Network);
    EXPECT_FALSE(m.defaults(29, 0).DHANALYSE);

    // The value is std::nullopt, so VALEUR must come out NULL. 11 is the point written into
    // CODE_PTM.
    const QVariantList row = storedRow(11, kDay, s("1313"), r, std::nullopt, GridKind::Network);
    // SUPPORT at index 21 is the last column of a network row.
    ASSERT_EQ(row.size(), 22);
    EXPECT_EQ(storedColumns()[21], s("SUPPORT"));
    EXPECT_EQ(row[ColCodePtm].toInt(), 11);
    EXPECT_EQ(row[ColDateMesure].toDateTime(), db::naiveDateTime(kDay));
    // A cell written from the grid carries PAR_CALCUL "N".
    EXPECT_EQ(row[ColParCalcul].toString(), s("N"));
    // -1 (not given) is NULL: the value, the analysis date, the limits.
    for (int column : {int(ColValeur), int(ColDhAnalyse), int(ColLdAna), int(ColLqAna), int(ColLsAna)})
        EXPECT_TRUE(row[column].isNull()) << storedColumns()[column].toStdString();
    EXPECT_EQ(row[ColLaboratoire].toInt(), 7);
}

// A stored row gives a cell of the collection system only its own columns.
TEST(NetworkRecordTest, LoadingAStoredRow)
{
    const _T_MESURES_STEP defaults = buildDefaults(kDay, networkPoint(), ColumnDefaults{s("175"), s("1")});
    // A row of StoredColumnCount NULLs in which only the columns under test are set, so every
    // other column takes the null path of applyStoredRow.
    QVariantList row;
    for (int i = 0; i < StoredColumnCount; ++i)
        row.append(QVariant());
    row[ColFinalite] = s("1");
    row[ColCodeRem] = s("10");
    // A stored LQANA of 0 must load as no limit, while LDANA 0.25 loads as a limit.
    row[ColLqAna] = 0.0;
    row[ColLdAna] = 0.25;
    row[ColDhAnalyse] = db::naiveDateTime(kDay.addDays(1), QTime(10, 15));
    // These three columns hold values the network grid must ignore and the plant grid must take.
    row[ColDureePrlvt] = s("24:00:00");
    row[ColIncertana] = 12.5;
    row[ColDhPrlvt] = db::naiveDateTime(kDay, QTime(8, 0));
    _T_MESURES_STEP r = defaults;
    // With GridKind::Network only the network's own columns are read. The second call below, made
    // without a kind, stands for the plant's grid.
    applyStoredRow(row, r, GridKind::Network);
    EXPECT_EQ(r.CODE_REM, s("10"));
    EXPECT_FALSE(r.LQANA); // a stored 0 is no limit
    EXPECT_EQ(r.LDANA, 0.25);
    EXPECT_EQ(r.DHANALYSE, db::naiveDateTime(kDay.addDays(1), QTime(10, 15)));
    // Still the defaults, even though the row holds "24:00:00", 12.5 and 08:00.
    EXPECT_EQ(r.DUREEPRLVT, defaults.DUREEPRLVT);
    EXPECT_EQ(r.INCERTANA, defaults.INCERTANA);
    EXPECT_EQ(r.DHPRLVT, defaults.DHPRLVT);
    // The plant's grid takes them.
    _T_MESURES_STEP plant = defaults;
    applyStoredRow(row, plant);
    EXPECT_EQ(plant.DUREEPRLVT, s("24:00:00"));
    EXPECT_EQ(plant.INCERTANA, 12.5);
}

TEST(NetworkCellRulesTest, LeavingACell)
{
    using Values = QMap<QString, std::optional<double>>;
    // An absent optional means "empty". In 'after' it requires the cell to end up empty.
    const std::optional<double> kEmpty;
    // On file R the NGL column 1551 is the sum 10 + 3.285 + 4.427 = 17.712. On file M the same
    // three inputs are expected to give 12.0, so the file changes the rule. In the third case 1551
    // holds 20 typed by hand. Leaving 1339 while 1319 is empty empties it rather than keeping that
    // total.
    const QStringList nitrogen{s("1319"), s("1339"), s("1340"), s("1551")};
    // Each case names the grid's file, the columns, the values loaded before, the code whose cell
    // is left with the remark set on it, the values expected after, and the notice texts expected
    // in order.
    const struct {
        const char* name;
        QString file;
        QStringList codes;
        // Loaded values. The DCO = DBO5 case has 30 in both 1313 and 1314. It raises kDcoDbo but
        // empties neither cell, since its 'after' is empty.
        Values before;
        // The 1039 cases: leaving 1096 with 1095 = 10 and 1096 = 4 fills 1039 with 8. With 1096
        // empty, leaving 1095 keeps 1039's 1.0.
        QString left;
        // Under remark "4" the values 1.4 and 2.5 stay, while 0.4 and 3 are emptied with
        // kPresenceAbsence.
        QString remark;
        // Only codes listed here change. IBGN 12.7 keeps its integer part, 12.0. IBGN 21 and
        // weather 0 or 10 are emptied, each with its notice.
        Values after;
        // For pH, 2 and 12.3 are refused while 2.01 and 12.29 pass, so accepted values lie
        // strictly between 2 and 12.3. A refused pH keeps its value, since those cases list no
        // 'after'.
        QStringList notices;
    } cases[] = {
        {"NGL 12,000 on file M", s("M"), nitrogen, {{s("1319"), 10.0}, {s("1339"), 3.285}, {s("1340"), 4.427}},
         s("1340"), s("1"), {{s("1551"), 12.0}}, {}},
        {"NGL 17,712 on file R", s("R"), nitrogen, {{s("1319"), 10.0}, {s("1339"), 3.285}, {s("1340"), 4.427}},
         s("1339"), s("1"), {{s("1551"), 17.712}}, {}},
        {"NO2 left without NTK empties NGL typed by hand", s("R"), nitrogen, {{s("1339"), 3.0}, {s("1551"), 20.0}},
         s("1339"), s("1"), {{s("1551"), kEmpty}}, {}},
        {"pH 2 refused", s("R"), {s("1302")}, {{s("1302"), 2.0}}, s("1302"), s("1"), {}, {texts::kPh}},
        {"pH 12.3 refused", s("R"), {s("1302")}, {{s("1302"), 12.3}}, s("1302"), s("1"), {}, {texts::kPh}},
        {"pH 2.01 accepted", s("R"), {s("1302")}, {{s("1302"), 2.01}}, s("1302"), s("1"), {}, {}},
        {"pH 12.29 accepted", s("R"), {s("1302")}, {{s("1302"), 12.29}}, s("1302"), s("1"), {}, {}},
        {"DCO = DBO5 refused", s("R"), {s("1313"), s("1314")}, {{s("1313"), 30.0}, {s("1314"), 30.0}}, s("1313"),
         s("1"), {}, {texts::kDcoDbo}},
        {"IBGN 12.7 is 12", s("R"), {s("1000")}, {{s("1000"), 12.7}}, s("1000"), s("1"), {{s("1000"), 12.0}}, {}},
        {"IBGN 21 refused", s("R"), {s("1000")}, {{s("1000"), 21.0}}, s("1000"), s("1"), {{s("1000"), kEmpty}},
         {texts::kIbgn}},
        {"weather 0 refused", s("R"), {s("1425")}, {{s("1425"), 0.0}}, s("1425"), s("1"), {{s("1425"), kEmpty}},
         {texts::kMeteo}},
        {"weather 10 refused", s("R"), {s("1425")}, {{s("1425"), 10.0}}, s("1425"), s("1"), {{s("1425"), kEmpty}},
         {texts::kMeteo}},
        {"remark 4 with 1.4", s("R"), {s("1313")}, {{s("1313"), 1.4}}, s("1313"), s("4"), {}, {}},
        {"remark 4 with 2.5", s("R"), {s("1313")}, {{s("1313"), 2.5}}, s("1313"), s("4"), {}, {}},
        {"remark 4 with 0.4", s("R"), {s("1313")}, {{s("1313"), 0.4}}, s("1313"), s("4"), {{s("1313"), kEmpty}},
         {texts::kPresenceAbsence}},
        {"remark 4 with 3", s("R"), {s("1313")}, {{s("1313"), 3.0}}, s("1313"), s("4"), {{s("1313"), kEmpty}},
         {texts::kPresenceAbsence}},
        {"1039 = 8", s("R"), {s("1095"), s("1096"), s("1039")}, {{s("1095"), 10.0}, {s("1096"), 4.0}}, s("1096"),
         s("1"), {{s("1039"), 8.0}}, {}},
        {"1039 unchanged without 1096", s("R"), {s("1095"), s("1096"), s("1039")},
         {{s("1095"), 10.0}, {s("1039"), 1.0}}, s("1095"), s("1"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonthModel m = networkMonth(2024, 4, c.codes);
        // Values are loaded with the cell's current record, not typed, so they stand as stored
        // data rather than edits.
        for (auto it = c.before.begin(); it != c.before.end(); ++it)
            m.loadCell(kDay.day(), m.columnOf(it.key()), it.value(), m.record(kDay.day(), m.columnOf(it.key())));
        const int col = m.columnOf(c.left);
        // The remark is set on a copy and reloaded with the cell's own value. markLoaded then
        // closes the loading before leaveCell runs.
        _T_MESURES_STEP r = m.record(kDay.day(), col);
        r.CODE_REM = c.remark;
        m.loadCell(kDay.day(), col, m.value(kDay.day(), col), r);
        m.markLoaded();

        const ExitOutcome out = leaveCell(m, kDay.day(), col, c.file);
        QStringList notices;
        for (const Notice& n : out.notices)
            notices.append(n.text);
        EXPECT_EQ(notices, c.notices);
        // A refusal sends the focus back to the cell. Cases without a notice must leave the focus
        // free.
        EXPECT_EQ(out.focusBack, !c.notices.isEmpty());
        for (const QString& code : c.codes) {
            SCOPED_TRACE(code.toStdString());
            // A code found in neither map reads as an empty optional from QMap::value, so it is
            // expected empty.
            const std::optional<double> expected = c.after.contains(code) ? c.after.value(code) : c.before.value(code);
            const std::optional<double> actual = m.value(kDay.day(), m.columnOf(code));
            // Presence is compared first, so the dereference below runs only when both sides hold
            // a number.
            ASSERT_EQ(actual.has_value(), expected.has_value());
            if (expected) {
                EXPECT_DOUBLE_EQ(*actual, *expected);
            }
        }
    }
}

// An emptied cell takes the collection system's defaults back: no limit,
// no analysis date, in situ.
TEST(NetworkCellRulesTest, AnEmptiedCellLosesItsMetadata)
{
    MonthModel m = networkMonth(2024, 4, {s("1313")});
    _T_MESURES_STEP r = m.record(3, 0);
    r.CODE_REM = s("10");
    r.LQANA = 0.2;
    r.DHANALYSE = db::naiveDateTime(QDate(2024, 4, 4));
    r.INSITUANALYSE = s("2");
    // The loaded cell carries remark "10", a limit, an analysis date and INSITUANALYSE "2". Each
    // of these must revert once the cell is emptied and left.
    m.loadCell(3, 0, 0.2, r);
    m.markLoaded();
    // The value is emptied as an edit after loading. The checks follow leaveCell.
    m.setValue(3, 0, std::nullopt);
    leaveCell(m, 3, 0, s("R"));
    EXPECT_EQ(m.record(3, 0).CODE_REM, s("1"));
    EXPECT_FALSE(m.record(3, 0).LQANA);
    EXPECT_FALSE(m.record(3, 0).DHANALYSE);
    EXPECT_EQ(m.record(3, 0).INSITUANALYSE, s("1"));
    // No highlight is left once the record is back to the defaults.
    EXPECT_FALSE(m.isHighlighted(3, 0));
}

TEST(NetworkPasteTest, Blocks)
{
    // The same "1 234,5" is pasted with an ASCII space, U+00A0 and U+202F. Each must be dropped as
    // a thousands separator and the comma read as the decimal point, giving 1234.5.
    const QString nbsp(QChar(0x00A0));
    const QString nnbsp(QChar(0x202F));
    const QStringList four{s("1552"), s("1553"), s("1313"), s("1314")};
    const struct {
        const char* name;
        QString text;
        // March has 31 days, so three lines pasted from day 30 fill days 30 and 31 and the third
        // line is dropped. From column 2 of four, 7 and 8 fill columns 2 and 3, and 9 has no
        // column.
        int day, col;
        // In Replace mode "\t8\t" at day 11, column 1 empties the preset 5, puts 8 in column 2 and
        // leaves column 3 empty. Complete mode keeps the 5 and fills only column 2 with 9.
        PasteMode mode;
        // Listed in filled() order. "11:1=5" appears wherever the paste leaves the preset cell
        // alone.
        QStringList expected;
    } cases[] = {
        {"three lines from day 30 of 31", s("1\n2\n3\n"), 30, 0, PasteMode::Replace,
         {s("11:1=5"), s("30:0=1"), s("31:0=2")}},
        {"fields past the last column are left out", s("7\t8\t9\n"), 4, 2, PasteMode::Replace,
         {s("4:2=7"), s("4:3=8"), s("11:1=5")}},
        {"an empty field empties its cell", s("\t8\t\n"), 11, 1, PasteMode::Replace, {s("11:2=8")}},
        {"complete mode keeps the value", s("9\t9\n"), 11, 1, PasteMode::Complete, {s("11:1=5"), s("11:2=9")}},
        {"\"1 234,5\" with a space", s("1 234,5\n"), 1, 0, PasteMode::Replace, {s("1:0=1234.5"), s("11:1=5")}},
        {"\"1 234,5\" with a no-break space", s("1") + nbsp + s("234,5\n"), 1, 0, PasteMode::Replace,
         {s("1:0=1234.5"), s("11:1=5")}},
        {"\"1 234,5\" with a narrow no-break space", s("1") + nnbsp + s("234,5\n"), 1, 0, PasteMode::Replace,
         {s("1:0=1234.5"), s("11:1=5")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MonthModel m = networkMonth(2024, 3, four);
        // Day 11 of column 1 holds 5 under remark "10" with a limit.
        _T_MESURES_STEP r = m.record(11, 1);
        // This preset cell is loaded, not typed, so it is part of the baseline of every case.
        r.CODE_REM = s("10");
        r.LQANA = 0.2;
        m.loadCell(11, 1, 5.0, r);
        m.markLoaded();
        pasteBlock(m, c.day, c.col, c.text, c.mode);
        EXPECT_EQ(filled(m), c.expected);
    }
}

// In complete mode a filled cell keeps its value and takes the column's
// defaults; a field that is no number leaves it as it was.
TEST(NetworkPasteTest, CompleteModeGivesAFilledCellItsDefaults)
{
    for (const bool number : {true, false}) {
        SCOPED_TRACE(number ? "a number" : "no number");
        MonthModel m = networkMonth(2024, 3, {s("1313")});
        _T_MESURES_STEP r = m.record(11, 0);
        r.CODE_REM = s("10");
        r.LQANA = 0.2;
        r.COMANA = s("vu");
        m.loadCell(11, 0, 5.0, r);
        m.markLoaded();
        // In Complete mode, a number for a filled cell keeps the 5 but resets the record to the
        // column's defaults: remark "1", no limit, no highlight, one changed cell. "n.c." is no
        // number, so the cell, its highlight and the change list stay as they were.
        pasteBlock(m, 11, 0, number ? s("9\n") : s("n.c.\n"), PasteMode::Complete);
        EXPECT_EQ(m.value(11, 0), 5.0);
        EXPECT_EQ(m.record(11, 0).CODE_REM, number ? s("1") : s("10"));
        EXPECT_EQ(m.record(11, 0).LQANA.has_value(), !number);
        EXPECT_EQ(m.isHighlighted(11, 0), !number);
        EXPECT_EQ(m.changedCells().size(), number ? 1 : 0);
    }
}

TEST(NetworkPasteTest, DatedSeries)
{
    // 365 lines of 2023, one a day.
    QString year;
    // One line a day of 2023 in the form "dd/MM/yyyy<TAB>day-of-year", with CRLF endings. The last
    // line is 31/12/2023 with 365.
    for (QDate d(2023, 1, 1); d.year() == 2023; d = d.addDays(1))
        year += d.toString(s("dd/MM/yyyy")) + s("\t") + QString::number(d.dayOfYear()) + s("\r\n");
    // The predicate accepts only 2023, so every line's year passes and none is skipped.
    const SeriesPlan plan = parseSeries(year, [](int y) { return y == 2023; });
    EXPECT_EQ(plan.lines.size(), 365);
    EXPECT_EQ(plan.skipped, 0);
    // Lines are grouped by month, so a full year gives twelve.
    EXPECT_EQ(plan.months().size(), 12);
    EXPECT_EQ(plan.lines.last().date, QDate(2023, 12, 31));
    EXPECT_EQ(plan.lines.last().value, s("365"));

    // A line of three fields is left out, its first two fields valid or not.
    const SeriesPlan three = parseSeries(s("15/03/2023\t4\t5\n16/03/2023\t6\n17/03/2023\t7\t\n"), nullptr);
    ASSERT_EQ(three.lines.size(), 1);
    EXPECT_EQ(three.lines[0].date, QDate(2023, 3, 16));
    EXPECT_EQ(three.skipped, 2);
}
