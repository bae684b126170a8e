// The measurement record: its defaults, the loading of a stored row, the
// row written back, which cells are stored; and the month in memory that
// tells the cells to write.

#include "entry/core/MeasureRecord.h"
#include "entry/core/MonthModel.h"

#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::entry;

namespace {

const QDate kDay(2024, 3, 15);

// The day at 00:00 as db::naiveDateTime builds it. New records take this as their default
// date-times, and written rows use it as the measure date.
QDateTime midnight(const QDate& d = kDay)
{
    return db::naiveDateTime(d);
}

// Four distinct codes, so each test can tell which organisation fed which record field.
// LABORATOIRE takes 7, or 8 for finality "11". PRODUCTEUR takes 5 and PRELEVEUR takes 9.
PlantOrganisations organisations()
{
    PlantOrganisations o;
    o.S_CODE_LABO = 7;
    o.S_CODE_LABO2 = 8;
    o.S_CODE_PRELEV = 9;
    o.S_CODE_EXPL = 5;
    return o;
}

// Defaults of a new cell on kDay for a finality, with fraction "23" and support "3". The column
// gives unit "175" and in-situ code "2".
_T_MESURES_STEP defaultsOf(const QString& finalite)
{
    return buildDefaults(kDay, PointDefaults::of(finalite, QStringLiteral("23"), QStringLiteral("3"), organisations()),
                         ColumnDefaults{QStringLiteral("175"), QStringLiteral("2")});
}

// A stored row of T_MESURES_STEP as the grid reads it, every column NULL
// unless set.
QVariantList storedRowWith(std::initializer_list<std::pair<StoredColumn, QVariant>> values)
{
    // Every column starts as a null QVariant. Then the key columns are set so applyStoredRow sees
    // point 1, kDay, finality "1" and parameter "1313".
    QVariantList row;
    for (int i = 0; i < StoredColumnCount; ++i)
        row.append(QVariant());
    row[ColCodePtm] = 1;
    row[ColDateMesure] = midnight();
    row[ColFinalite] = QStringLiteral("1");
    row[ColCodeParam] = QStringLiteral("1313");
    // Given pairs are written last, so they may also replace a key column; the
    // comment-and-finality case sets ColFinalite this way.
    for (const auto& [column, value] : values)
        row[column] = value;
    return row;
}

} // namespace

TEST(MeasureRecordTest, DefaultsOfANewCell)
{
    const _T_MESURES_STEP r = defaultsOf(QStringLiteral("1"));
    EXPECT_EQ(r.FINALITE, QStringLiteral("1"));
    EXPECT_EQ(r.CODE_REM, QStringLiteral("1"));
    EXPECT_EQ(r.CODE_U, QStringLiteral("175"));
    EXPECT_EQ(r.F_ANALYSEE, QStringLiteral("23"));
    EXPECT_EQ(r.OF_ANALYSEE, QStringLiteral("23"));
    EXPECT_EQ(r.METHODE, QStringLiteral("0"));
    EXPECT_EQ(r.QUALIF, QStringLiteral("4"));
    EXPECT_EQ(r.STATUT, QStringLiteral("A"));
    EXPECT_EQ(r.ACCREANA, QStringLiteral("1"));
    EXPECT_TRUE(r.COMANA.isEmpty());
    EXPECT_EQ(r.DHANALYSE, midnight());
    EXPECT_EQ(r.INSITUANALYSE, QStringLiteral("2"));
    EXPECT_EQ(r.LABORATOIRE, 7);
    EXPECT_FALSE(r.LDANA || r.LQANA || r.LSANA);
    EXPECT_EQ(r.PRODUCTEUR, 5);
    EXPECT_EQ(r.SUPPORT, QStringLiteral("3"));
    EXPECT_EQ(r.DUREEPRLVT, QStringLiteral("00:00:00"));
    EXPECT_EQ(r.PRELEVEUR, 9);
    EXPECT_EQ(r.CONFORMPRLVT, QStringLiteral("1"));
    EXPECT_EQ(r.ACCREPRLVT, QStringLiteral("1"));
    EXPECT_EQ(r.DHRECHANT, midnight());
    EXPECT_EQ(r.AGREANA, QStringLiteral("1"));
    EXPECT_EQ(r.INCERTANA, 1);
    EXPECT_EQ(r.DHPRLVT, midnight());
    // Micropollutants are analysed by the plant's second laboratory.
    EXPECT_EQ(defaultsOf(QStringLiteral("11")).LABORATOIRE, 8);
}

// The loading rule, case by case: what a stored row leaves in a cell's
// record that held the defaults.
TEST(MeasureRecordTest, LoadingRule)
{
    // The expected lambda edits a fresh default record into the record the loaded one must equal.
    // An empty lambda means the row must leave the defaults unchanged.
    struct Case {
        const char* name;
        QVariantList row;
        std::function<void(_T_MESURES_STEP&)> expected; // applied to the defaults
    };
    // 10:30 differs from midnight, so a copied date-time can be told from a kept default.
    const QDateTime analysed = db::naiveDateTime(kDay, QTime(10, 30));
    // Only some NULL or blank cells keep the default. A limit of 0 or NULL leaves LQANA, LDANA and
    // LSANA unset, and empty or NULL codes keep CODE_REM, METHODE and SUPPORT. A NULL sampler
    // keeps 9. An empty comment and an organisation of 0 are still copied.
    const Case cases[] = {
        {"a limit of 0 is not given", storedRowWith({{ColLqAna, 0.0}, {ColLdAna, 0.0}, {ColLsAna, QVariant()}}),
         [](_T_MESURES_STEP& r) { r.COMANA.clear(); }},
        {"a limit other than 0 is kept", storedRowWith({{ColLqAna, 0.5}}),
         [](_T_MESURES_STEP& r) { r.LQANA = 0.5; }},
        {"the stored fraction is loaded twice", storedRowWith({{ColFAnalysee, QStringLiteral("3")}}),
         [](_T_MESURES_STEP& r) { r.F_ANALYSEE = r.OF_ANALYSEE = QStringLiteral("3"); }},
        {"blank codes keep the defaults",
         storedRowWith({{ColCodeRem, QString()}, {ColMethode, QString()}, {ColSupport, QVariant()}}),
         [](_T_MESURES_STEP&) {}},
        {"remark 0 with no value", storedRowWith({{ColCodeRem, QStringLiteral("0")}}),
         [](_T_MESURES_STEP& r) { r.CODE_REM = QStringLiteral("0"); }},
        {"a missing sampling time keeps the day", storedRowWith({{ColDhPrlvt, QVariant()}}), [](_T_MESURES_STEP&) {}},
        {"date-times are copied",
         storedRowWith({{ColDhPrlvt, analysed}, {ColDhAnalyse, analysed}, {ColDhRechant, analysed}}),
         [&](_T_MESURES_STEP& r) { r.DHPRLVT = r.DHANALYSE = r.DHRECHANT = analysed; }},
        {"comment and finality are copied even empty",
         storedRowWith({{ColComana, QStringLiteral("vu")}, {ColFinalite, QStringLiteral("11")}}),
         [](_T_MESURES_STEP& r) {
             // The stored finality "11" is copied over the "1" default, but LABORATOIRE keeps the
             // 7 the defaults chose for finality "1".
             r.COMANA = QStringLiteral("vu");
             r.FINALITE = QStringLiteral("11");
         }},
        {"organisations of 0 are copied",
         storedRowWith({{ColLaboratoire, 0}, {ColProducteur, 0}, {ColPreleveur, QVariant()}}),
         [](_T_MESURES_STEP& r) { r.LABORATOIRE = r.PRODUCTEUR = 0; }},
        {"an uncertainty is copied", storedRowWith({{ColIncertana, 12.5}, {ColValeur, 0.0004}}),
         [](_T_MESURES_STEP& r) {
             // The stored value 0.0004 is copied as is into VALEUR.
             r.INCERTANA = 12.5;
             r.VALEUR = 0.0004;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _T_MESURES_STEP loaded = defaultsOf(QStringLiteral("1"));
        // Loading starts from the defaults, so any field the row does not set keeps its default
        // value.
        applyStoredRow(c.row, loaded);
        _T_MESURES_STEP expected = defaultsOf(QStringLiteral("1"));
        // The row's own finality is "1", so a row that does not replace it leaves FINALITE at "1".
        expected.FINALITE = QStringLiteral("1");
        c.expected(expected);
        // The whole record is compared, so a change to any field the case does not expect also
        // fails.
        EXPECT_EQ(loaded, expected);
    }
}

TEST(MeasureRecordTest, RowWritten)
{
    // The change is applied to the defaults, and value is passed to storedRow. Only the columns
    // listed in expected are checked, first for NULL and then by their text.
    struct Case {
        const char* name;
        std::function<void(_T_MESURES_STEP&)> change;
        std::optional<double> value;
        QList<std::pair<StoredColumn, QVariant>> expected;
    };
    // 08:15 differs from midnight, so a kept sampling time can be told from the day.
    const QDateTime sampled = db::naiveDateTime(kDay, QTime(8, 15));
    const Case cases[] = {
        {"a new cell",
         [](_T_MESURES_STEP&) {},
         12.5,
         {{ColValeur, 12.5},
          {ColParCalcul, QStringLiteral("N")},
          {ColLdAna, QVariant()},
          {ColLqAna, QVariant()},
          {ColLsAna, QVariant()},
          {ColDhAnalyse, midnight()},
          {ColDhRechant, midnight()},
          {ColDhPrlvt, midnight()},
          {ColIncertana, 1.0},
          {ColFAnalysee, QStringLiteral("23")}}},
        {"no sampling time is the day, no analysis time is NULL",
         [](_T_MESURES_STEP& r) { r.DHPRLVT = r.DHANALYSE = r.DHRECHANT = std::nullopt; },
         1.0,
         {{ColDhPrlvt, midnight()}, {ColDhAnalyse, QVariant()}, {ColDhRechant, QVariant()}}},
        {"a sampling time is kept", [&](_T_MESURES_STEP& r) { r.DHPRLVT = sampled; }, 1.0, {{ColDhPrlvt, sampled}}},
        {"not measured has no value", [](_T_MESURES_STEP& r) { r.CODE_REM = QStringLiteral("0"); },
         std::nullopt, {{ColValeur, QVariant()}, {ColCodeRem, QStringLiteral("0")}}},
        {"the working fraction, never the loaded one",
         [](_T_MESURES_STEP& r) {
             // OF_ANALYSEE holds the fraction as loaded and F_ANALYSEE the one being edited. The
             // written ColFAnalysee must be "23", not "3".
             r.OF_ANALYSEE = QStringLiteral("3");
             r.F_ANALYSEE = QStringLiteral("23");
         },
         2.0,
         {{ColFAnalysee, QStringLiteral("23")}}},
        {"limits and uncertainty as given",
         [](_T_MESURES_STEP& r) {
             // A laboratory of 0 is written as 0, not NULL, and the limit 0.05 is written even
             // though the value 0.04 is below it.
             r.LQANA = 0.05;
             r.INCERTANA = 12.5;
             r.LABORATOIRE = 0;
         },
         0.04,
         {{ColLqAna, 0.05}, {ColIncertana, 12.5}, {ColLaboratoire, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _T_MESURES_STEP r = defaultsOf(QStringLiteral("1"));
        c.change(r);
        // Point 4, kDay and parameter "1313" fill the key columns; the record and the optional
        // value fill the rest.
        const QVariantList row = storedRow(4, kDay, QStringLiteral("1313"), r, c.value);
        // Checked with ASSERT, so the indexing below by column constant stays within the row.
        ASSERT_EQ(row.size(), StoredColumnCount);
        EXPECT_EQ(row[ColCodePtm].toInt(), 4);
        EXPECT_EQ(row[ColDateMesure].toDateTime(), midnight());
        EXPECT_EQ(row[ColCodeParam].toString(), QStringLiteral("1313"));
        for (const auto& [column, value] : c.expected) {
            // The trace names the column through storedColumns(), so a failure shows which column
            // differs.
            SCOPED_TRACE(storedColumns()[column].toStdString());
            // A NULL expected value requires a NULL column. Otherwise both sides go through
            // db::toText, so 12.5 and 1.0 compare by text and not by QVariant type.
            EXPECT_EQ(row[column].isNull(), value.isNull());
            if (!value.isNull()) {
                EXPECT_EQ(db::toText(row[column]), db::toText(value));
            }
        }
    }
}

TEST(MeasureRecordTest, WhichCellsAreStored)
{
    // Remark "1" is stored only with a value. "0" and "5" are stored without one, and "10" without
    // a value is not stored. A value of 0.0 still counts as a value, as with remark "4".
    const struct {
        const char* remark;
        std::optional<double> value;
        bool stored;
    } cases[] = {
        {"1", 3.0, true},           {"1", std::nullopt, false}, {"0", std::nullopt, true},
        {"5", std::nullopt, true},  {"10", std::nullopt, false}, {"4", 0.0, true},
    };
    for (const auto& c : cases) {
        _T_MESURES_STEP r = defaultsOf(QStringLiteral("1"));
        r.CODE_REM = QString::fromLatin1(c.remark);
        EXPECT_EQ(isStored(c.value, r), c.stored) << c.remark;
    }
}

TEST(MeasureRecordTest, RestoringDefaultsKeepsTheLoadedFraction)
{
    // CODE_REM, LQANA and F_ANALYSEE go back to the defaults. OF_ANALYSEE keeps the loaded "3" and
    // VALEUR keeps 4.
    _T_MESURES_STEP r = defaultsOf(QStringLiteral("1"));
    r.CODE_REM = QStringLiteral("10");
    r.LQANA = 0.2;
    r.F_ANALYSEE = r.OF_ANALYSEE = QStringLiteral("3");
    r.VALEUR = 4;
    restoreDefaults(r, defaultsOf(QStringLiteral("1")));
    EXPECT_EQ(r.CODE_REM, QStringLiteral("1"));
    EXPECT_FALSE(r.LQANA);
    EXPECT_EQ(r.F_ANALYSEE, QStringLiteral("23"));
    EXPECT_EQ(r.OF_ANALYSEE, QStringLiteral("3"));
    EXPECT_EQ(r.VALEUR, 4);
}

// The cells a save writes: those whose value or record differ from what
// was loaded, except a cell neither stored before nor now.
TEST(MonthModelTest, ChangedCells)
{
    MonthModel m;
    QList<GridColumn> columns;
    for (const char* code : {"1313", "1314"})
        columns.append({QString::fromLatin1(code), QString::fromLatin1(code), QStringLiteral("mg/L"), {}});
    m.setColumns(columns);
    // Month 2 of 2024 is a leap February, hence 29 days.
    m.reset(2024, 2, PointDefaults::of(QStringLiteral("1"), QStringLiteral("23"), QStringLiteral("3"), {}));
    EXPECT_EQ(m.days(), 29);
    // Day 3 of 1313 holds a stored 5.
    _T_MESURES_STEP stored = m.record(3, 0);
    // The cell is loaded with its own default record, so only the value 5 marks it as stored.
    m.loadCell(3, 0, 5.0, stored);
    // Takes the current values and records as the baseline that changedCells compares against.
    m.markLoaded();
    int notified = 0;
    m.onChange = [&](int, int) { ++notified; };

    // Setting the value a cell already holds neither notifies nor marks the cell.
    m.setValue(3, 0, 5.0); // the same value
    EXPECT_EQ(notified, 0);
    EXPECT_TRUE(m.changedCells().isEmpty());

    m.setValue(4, 1, 7.0); // typed
    m.setValue(3, 0, 6.0); // changed, then back
    m.setValue(3, 0, 5.0);
    _T_MESURES_STEP r = m.record(10, 0); // a record change of an empty cell
    r.LQANA = 0.0;
    m.setRecord(10, 0, r);
    _T_MESURES_STEP notMeasured = m.record(11, 1); // an empty cell declared not measured
    notMeasured.CODE_REM = QStringLiteral("0");
    m.setRecord(11, 1, notMeasured);
    // Five calls changed something: the three setValue calls after the first, and the two
    // setRecord calls.
    EXPECT_EQ(notified, 5);
    // Cell (3,0) is back at its loaded 5. Cell (10,0) changed its record but is stored neither
    // before nor now, since it has remark "1" and no value. Only the typed (4,1) and the
    // not-measured (11,1) remain.
    EXPECT_EQ(m.changedCells(), (QList<std::pair<int, int>>{{4, 1}, {11, 1}}));

    // A new baseline: everything now counts as loaded.
    m.markLoaded();
    EXPECT_TRUE(m.changedCells().isEmpty());
}
