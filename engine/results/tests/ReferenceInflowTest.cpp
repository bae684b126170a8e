// The reference inflow with its 95th percentile, the weekly means over a
// database holding the schema, and the daily results with the real reference.

#include "EngineTestSupport.h"

#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/ReferenceInflow.h"
#include "engine/results/WeeklyMeans.h"

#include <gtest/gtest.h>

#include <map>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

// Plant code of the tests that need a single plant; the choice test makes its own plants C1, C2
// and so on instead.
const QString kP1 = QStringLiteral("P1");

// Fixture that builds flow measurements, plant events and yearly settings from short calls, and
// keeps one measuring point per plant and location so that every flow on, say, P1/A3 lands on the
// same point.
class ReferenceTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_points.clear();
    }

    // Key "plant/location", e.g. "P1/A3". The first call creates the point with addPoint and
    // caches its id, and later calls return the cached id. The inflow-volume test writes "P1/A3
    // bis" into the same map, so the key has to keep this form.
    int point(const QString& plant, const QString& location)
    {
        const QString key = plant + QLatin1Char('/') + location;
        if (!m_points.count(key))
            m_points[key] = addPoint(plant, location);
        return m_points[key];
    }

    // One value of parameter 1552 at the plant's point for the location. The defaults give a row
    // the tests expect to count. Passing remark "0" or "5", qualification "2", finality "2" or
    // fraction "3" gives the rows the tests expect some computations to leave out.
    void flow(const QString& plant, const QString& location, const QDate& date, double value,
              const char* codeRem = "1", const char* qualif = "1", const char* finalite = "1",
              const char* fraction = "23")
    {
        Measure m;
        m.ptm = point(plant, location);
        m.date = date;
        m.param = QStringLiteral("1552");
        m.value = value;
        m.finalite = QString::fromLatin1(finalite);
        m.codeRem = QString::fromLatin1(codeRem);
        m.qualif = QString::fromLatin1(qualif);
        m.fraction = QString::fromLatin1(fraction);
        m.unit = QStringLiteral("0");
        addMeasure(m);
    }

    // Adds one event for the plant on the date. The tests expect a type "3" or "4" event with
    // declass_evt "N" to drop its day, while declass_evt "O" or type "5" keeps it.
    void event(const QString& plant, const QDate& date, const char* type, const char* declass)
    {
        exec(QStringLiteral("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev,"
                            " finalite, declass_evt) VALUES (:S, 'STEP', '3', :D, :T, '1', :X)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("T"), QString::fromLatin1(type)},
              {QStringLiteral("X"), QString::fromLatin1(declass)}});
    }

    // One settings row for a plant and year. a_pol_p is the size the rule compares with 2000 (the
    // 2025 case), and flux_ref_e is the declared inflow, bound as given.
    void hist(const QString& plant, int year, int polP, int capEh, const QVariant& fluxRefE)
    {
        exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, a_pol_p, s_cap_eh, flux_ref_e)"
                            " VALUES (:S, :A, :P, :C, :F)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("A"), year},
              {QStringLiteral("P"), polP},
              {QStringLiteral("C"), capEh},
              {QStringLiteral("F"), fluxRefE}});
    }

    // Point ids by "plant/location" key, filled by point() and, in the volume test, directly.
    std::map<QString, int> m_points;
};

// --- The reference inflow ----------------------------------------------------

TEST_F(ReferenceTest, TheRuleOfEachKind)
{
    addPlant(kP1);
    // Pollution 5000 and declared 1000, so for 2024 the 2023 percentile decides the "E" and "L"
    // kinds.
    hist(kP1, 2024, 5000, 3000, 1000);
    hist(kP1, 2025, 1500, 0, 900);       // below 2000 equivalents
    hist(kP1, 2030, 3000, 5000, 800);    // no data in the five years before
    // 2023: 31 days from 1001 to 1031 at A3, the 95th percentile is the 29th.
    for (int d = 1; d <= 31; ++d)
        flow(kP1, QStringLiteral("A3"), QDate(2023, 1, d), 1000 + d);
    // The 2024 results stay at 1029, so this day of 2024 is outside that year's own window. It is
    // also six years before 2030, outside that year's five.
    flow(kP1, QStringLiteral("A3"), QDate(2024, 1, 1), 1200);
    struct Case {
        int year;
        const char* kind;
        double expected;
    };
    // "D" gives the declared value, "E" the percentile and "L" the larger of the two. "X" gives
    // 1029 here, where the percentile and the larger coincide. 2026 has no settings row, and every
    // kind gives 0.
    const Case cases[] = {
        {2024, "D", 1000}, {2024, "E", 1029}, {2024, "L", 1029}, {2024, "X", 1029},
        {2025, "D", 900},  {2025, "E", 900},  {2025, "L", 900},    // small plant: the declared value
        {2026, "D", 0},    {2026, "E", 0},    {2026, "L", 0},      // no settings
        {2030, "E", 800},  {2030, "L", 800},                       // no percentile: the declared value
    };
    // The year and kind are streamed so that a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(GetValeurReference(conn(), kP1, c.year, QString::fromLatin1(c.kind)), c.expected)
            << c.year << " " << c.kind;

    // A percentile below the declared value: "E" keeps the percentile, "L"
    // the larger.
    exec(QStringLiteral("UPDATE t_hist_step SET flux_ref_e = 1100 WHERE annee_validite = 2024"));
    EXPECT_EQ(GetValeurReference(conn(), kP1, 2024, QStringLiteral("E")), 1029);
    EXPECT_EQ(GetValeurReference(conn(), kP1, 2024, QStringLiteral("L")), 1100);

    // Commissioned in the year: the declared value stands for the percentile.
    exec(QStringLiteral("UPDATE t_step SET s_date_m_e_s = '2024-06-01'"));
    EXPECT_EQ(GetValeurReference(conn(), kP1, 2024, QStringLiteral("E")), 1100);
    exec(QStringLiteral("UPDATE t_hist_step SET flux_ref_e = 900 WHERE annee_validite = 2024"));
    // Declared 900, below the percentile 1029, and "L" still gives 900: in the commissioning year
    // the declared value takes the percentile's place instead of competing with it.
    EXPECT_EQ(GetValeurReference(conn(), kP1, 2024, QStringLiteral("L")), 900);
    exec(QStringLiteral("UPDATE t_step SET s_date_m_e_s = '2023-12-31'"));
    // Commissioned before 2024, so the percentile is back and "L" gives max(900, 1029) = 1029.
    EXPECT_EQ(GetValeurReference(conn(), kP1, 2024, QStringLiteral("L")), 1029);
}

// The plant of one case of the choice table: its flag, its years of A3 and
// A7 data (one day a year, 10 March: 100 + year - 2018 at A3, 10 at A7) and
// its years of A2 data (1000 the same day).
struct ChoiceCase {
    const char* name;
    // The s_a2 flag: "O", "N", or "" for none, which NULLIF stores as NULL.
    const char* sA2;
    std::vector<int> years;
    std::vector<int> a2Years;
    // Years asked of GetPC95. It is passed by reference and may come back changed, e.g. 5 becomes
    // 2 for the certified-absent plant with data only in the last two years.
    int delta;
    double value;       // GetPC95 over `delta` years
    int deltaOut;
    // Value of GetValeurPC95 when it picks the number of years itself.
    double fallback;    // GetValeurPC95 with -1
    // The count GetValeurPC95 writes back when asked with -1.
    int yearsUsed;
};

TEST_F(ReferenceTest, PercentileChoiceByA2FlagA2DaysAndYears)
{
    // With A2, a day sums A2 + A3 + A7, so 10 March 2023 gives 1000 + 105 + 10 = 1115. Without A2
    // it is 105 + 10 = 115. -1 marks data that do not allow the years asked, and 0 means no data
    // at all.
    const ChoiceCase cases[] = {
        {"A2 not certified absent, measured from the first year", "N", {2021, 2022, 2023}, {2021, 2022, 2023}, 3,
         1115, 3, 1115, 3},
        {"A2 measured from the second year of five", "N", {2019, 2020, 2021, 2022, 2023}, {2020, 2021, 2022, 2023}, 5,
         -1, 5, 1115, 4},
        {"A2 not measured, one year", "N", {2021, 2022, 2023}, {}, 1, 115, 1, 115, 1},
        {"A2 not measured, two years", "N", {2021, 2022, 2023}, {}, 2, -1, 2, 115, 1},
        {"A2 certified absent, data in the last two of five years", "O", {2022, 2023}, {}, 5, 115, 2, 115, 2},
        {"A2 certified absent yet measured, two years", "O", {2021, 2022, 2023}, {2023}, 2, -1, 2, 115, 1},
        {"A2 certified absent yet measured, one year", "O", {2021, 2022, 2023}, {2023}, 1, 115, 1, 115, 1},
        {"no flag", "", {2020, 2023}, {}, 4, 115, 4, 115, 4},
        {"nothing at all", "O", {}, {}, 3, 0, 3, 0, 1},
    };
    int n = 0;
    for (const ChoiceCase& c : cases) {
        // A fresh plant per case, so no case sees another case's measurements.
        const QString plant = QStringLiteral("C%1").arg(++n);
        addPlant(plant);
        exec(QStringLiteral("UPDATE t_step SET s_a2 = NULLIF(:A, '') WHERE s_id = :S"),
             {{QStringLiteral("A"), QString::fromLatin1(c.sA2)}, {QStringLiteral("S"), plant}});
        for (int y : c.years) {
            flow(plant, QStringLiteral("A3"), QDate(y, 3, 10), 100 + y - 2018);
            flow(plant, QStringLiteral("A7"), QDate(y, 3, 10), 10);
        }
        for (int y : c.a2Years)
            flow(plant, QStringLiteral("A2"), QDate(y, 3, 10), 1000);
        // Reset from the case each time, since GetPC95 writes back into it.
        int delta = c.delta;
        const Pc95 p = GetPC95(conn(), plant, 2024, delta);
        EXPECT_EQ(p.value, c.value) << c.name;
        EXPECT_EQ(delta, c.deltaOut) << c.name;
        // A curve is produced exactly when a positive percentile is.
        EXPECT_EQ(p.curve.has_value(), c.value > 0) << c.name;
        int years = 0;
        // With -1, GetValeurPC95 picks the number of years and writes it into years, e.g. 4 for
        // the plant whose A2 data start in the second of five years.
        EXPECT_EQ(GetValeurPC95(conn(), plant, 2024, years, -1), c.fallback) << c.name;
        EXPECT_EQ(years, c.yearsUsed) << c.name;
        // A given number of years leaves the count alone.
        int untouched = 7;
        // With an explicit count, the value equals GetPC95's over that count.
        EXPECT_EQ(GetValeurPC95(conn(), plant, 2024, untouched, c.delta), c.value) << c.name;
        EXPECT_EQ(untouched, 7);
    }
}

TEST_F(ReferenceTest, EventDaysAndRemarkCodesOfEachForm)
{
    addPlant(kP1);
    exec(QStringLiteral("UPDATE t_step SET s_a2 = 'N'"));
    for (int y : {2021, 2022, 2023}) {
        flow(kP1, QStringLiteral("A3"), QDate(y, 3, 10), 100 + y - 2018);
        flow(kP1, QStringLiteral("A2"), QDate(y, 3, 10), 1000);
    }
    int delta = 3;
    // The days are 1103, 1104 and 1105 (A3 + A2, no A7), and the percentile of three days is the
    // largest.
    EXPECT_EQ(GetPC95(conn(), kP1, 2024, delta).value, 1105);
    // A counted event removes the day; a declassified one or another type does not.
    event(kP1, QDate(2023, 3, 10), "3", "N");
    delta = 3;
    // The 2023 day is gone, leaving 1103 and 1104.
    EXPECT_EQ(GetPC95(conn(), kP1, 2024, delta).value, 1104);
    exec(QStringLiteral("UPDATE t_evenement SET declass_evt = 'O'"));
    delta = 3;
    EXPECT_EQ(GetPC95(conn(), kP1, 2024, delta).value, 1105);
    exec(QStringLiteral("UPDATE t_evenement SET declass_evt = 'N', type_ev = '5'"));
    delta = 3;
    EXPECT_EQ(GetPC95(conn(), kP1, 2024, delta).value, 1105);
    // An event on the first A2 day: the A2 data no longer reach the first year.
    exec(QStringLiteral("UPDATE t_evenement SET type_ev = '4', date_ev = '2021-03-10'"));
    delta = 3;
    // A type "4" event that is not declassified also removes its day, and the result turns to -1.
    EXPECT_EQ(GetPC95(conn(), kP1, 2024, delta).value, -1);

    // Without A2 the A3 and A7 rows count unless "not made" ("0"); the full
    // inflow also leaves out "not detected" ("5"); neither takes QUALIF "2".
    const QString p2 = QStringLiteral("P2");
    addPlant(p2);
    // P2 is certified without A2, so only its A3 and A7 rows count.
    exec(QStringLiteral("UPDATE t_step SET s_a2 = 'O' WHERE s_id = 'P2'"));
    flow(p2, QStringLiteral("A3"), QDate(2023, 3, 10), 100);
    flow(p2, QStringLiteral("A3"), QDate(2023, 3, 11), 500, "5");
    flow(p2, QStringLiteral("A3"), QDate(2023, 3, 12), 700, "0");
    flow(p2, QStringLiteral("A3"), QDate(2023, 3, 13), 900, "1", "2");
    flow(p2, QStringLiteral("A7"), QDate(2023, 3, 14), 300, "1", "1", "2");   // another finality
    delta = 1;
    // Of 100, 500, 700 and 900 at A3, the 700 (remark "0") and the 900 (qualification "2") drop,
    // so the top remaining day is 500, the "not detected" one.
    EXPECT_EQ(GetPC95(conn(), p2, 2024, delta).value, 500);
    exec(QStringLiteral("UPDATE t_step SET s_a2 = 'N' WHERE s_id = 'P2'"));
    flow(p2, QStringLiteral("A2"), QDate(2023, 1, 2), 50);
    delta = 1;
    // With flag "N" and A2 data in the year, the full inflow applies: the "5" day drops, and the
    // top remaining day is the 100 of 10 March.
    EXPECT_EQ(GetPC95(conn(), p2, 2024, delta).value, 100);
}

TEST_F(ReferenceTest, TheCurveOfTheChosenDaysAndTheDeclaredInflow)
{
    addPlant(kP1);
    exec(QStringLiteral("UPDATE t_step SET s_a2 = 'O'"));
    hist(kP1, 2023, 0, 0, 110.5);
    // The same values go to inflowPercentile, so the expected curve and placement are computed
    // without the database.
    std::vector<double> values;
    for (int d = 1; d <= 20; ++d) {
        flow(kP1, QStringLiteral("A3"), QDate(2023, 5, d), 100 + d);
        values.push_back(100 + d);
    }
    int delta = 1;
    const Pc95 p = GetPC95(conn(), kP1, 2024, delta);
    const Pc95 expected = inflowPercentile(values, 110.5);
    // Twenty values from 101 to 120, so the 95th percentile is the 19th, 119.
    EXPECT_EQ(p.value, 119);
    ASSERT_TRUE(p.curve);
    EXPECT_EQ(*p.curve, *expected.curve);
    EXPECT_EQ(p.curve->X_MIN, 100);
    EXPECT_EQ(p.curve->X_MAX, 200);
    // The declared 110.5 lies between the 10th and 11th of the twenty values, so its place is near
    // the middle.
    EXPECT_GT(p.PCDREF, 45);
    EXPECT_LT(p.PCDREF, 55);
    EXPECT_EQ(p.PCDREF, expected.PCDREF);
    // Insufficient data: no curve, the declared inflow not placed.
    delta = 2;
    // Flag "N" with no A2 data and two years asked: the data are insufficient.
    exec(QStringLiteral("UPDATE t_step SET s_a2 = 'N'"));
    const Pc95 none = GetPC95(conn(), kP1, 2024, delta);
    EXPECT_EQ(none.value, -1);
    EXPECT_FALSE(none.curve);
    EXPECT_EQ(none.PCDREF, 0);
}

TEST_F(ReferenceTest, DailyRowsOverAtAndUnderTheRealReference)
{
    installDailyAndMonthlySteps();
    installAnnualSteps();
    addUnits();
    addPlant(kP1);
    // Parameter 1313 with algorithm type 'E', plus an obligation row giving it an outlet maximum
    // of 25 in 2024. The outlet concentration of 30 used below is above that maximum on every day.
    exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, nature, type_param, type_algo)"
                        " VALUES ('1313', 'DBO5', 'Chimique', 'C', 'E')"));
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, c_max_s)"
                        " VALUES ('P1', '1313', 2024, 'E', 25)"));
    // The national reference is the percentile of 2023 (900), the local one
    // the larger declared value (1000).
    hist(kP1, 2024, 5000, 5000, 1000);
    for (int d = 1; d <= 10; ++d)
        flow(kP1, QStringLiteral("A3"), QDate(2023, 2, d), 900);
    // One day above the local reference, one at it, one at the national reference and one under
    // both.
    const double inflows[] = {1100, 1000, 900, 800};
    for (int d = 1; d <= 4; ++d) {
        const QDate date(2024, 3, d);
        flow(kP1, QStringLiteral("A3"), date, inflows[d - 1]);
        flow(kP1, QStringLiteral("A4"), date, inflows[d - 1]);
        // Parameter 1313 at 300 on A3 and 30 on A4 each day; all other fields keep Measure's
        // defaults.
        Measure m;
        m.date = date;
        m.param = QStringLiteral("1313");
        m.finalite = QStringLiteral("1");
        m.ptm = point(kP1, QStringLiteral("A3"));
        m.value = 300;
        addMeasure(m);
        m.ptm = point(kP1, QStringLiteral("A4"));
        m.value = 30;
        addMeasure(m);
    }
    // CalculGlobal for P1 alone over 1 to 4 March 2024.
    CalculGlobal(conn(), {kP1}, {}, {}, day(2024, 3, 1), day(2024, 3, 4), false, false);
    // The inlet flux follows the inflow capped at the reference. On 1 March, 1100 is cut to 1000,
    // giving 300 × 1000 / 1000 = 300 locally and 300 × 900 / 1000 = 270 with the national cap of
    // 900. A day is in normal conditions (O) only up to its reference, so 2 March is O locally but
    // N nationally.
    EXPECT_EQ(rows(QStringLiteral("SELECT date_mesure, debit_entreer, debit_entree, debit_sortie, flux_entree, flux_sortie,"
                                  " concentration, condition_normale, conform, debit_entree_eu, flux_entree_eu,"
                                  " condition_normale_eu FROM t_result_j WHERE code_param = '1313' ORDER BY 1")),
              (QStringList{QStringLiteral("2024-03-01|1100|1000|1000|300|30|30|N|E|900|270|N"),
                           QStringLiteral("2024-03-02|1000|1000|1000|300|30|30|O|N|900|270|N"),
                           QStringLiteral("2024-03-03|900|900|900|270|27|30|O|N|900|270|O"),
                           QStringLiteral("2024-03-04|800|800|800|240|24|30|O|N|800|240|O")}));
    // The annual verdict counts the exceeded days in normal conditions.
    EXPECT_EQ(rows(QStringLiteral("SELECT nb_mes_rt, nb_mes_r, nb_mes_d, nb_mes_hcn, conf FROM t_result_a")),
              QStringList{QStringLiteral("4|3|3|1|N")});
}

// --- Weekly means ------------------------------------------------------------

TEST_F(ReferenceTest, WeeklyMeansOfTheDailyLoad)
{
    addPlant(kP1);
    // The s_cap_kg of 600 for 2023 comes back as the last field of every point in the series.
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_cap_kg) VALUES ('P1', 2023, 600)"));
    // Writes a daily result row directly. flux_entree_eu is the value averaged, and a flux_entree
    // of 0 drops the day (5 March).
    auto load = [&](const QDate& date, const char* param, const char* finalite, double fluxEntree, double fluxEu) {
        exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, flux_entree,"
                            " flux_entree_eu) VALUES ('P1', :D, :P, :F, :FE, :FEU)"),
             {{QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromLatin1(finalite)},
              {QStringLiteral("FE"), fluxEntree},
              {QStringLiteral("FEU"), fluxEu}});
    };
    load(QDate(2023, 3, 1), "1313", "1", 10, 50);
    load(QDate(2023, 3, 2), "1313", "1", 10, 900);   // a counted event
    load(QDate(2023, 3, 3), "1313", "1", 10, 70);
    load(QDate(2023, 3, 4), "1313", "2", 10, 400);   // another finality
    load(QDate(2023, 3, 5), "1313", "1", 0, 500);    // no national inlet load
    load(QDate(2023, 3, 6), "1313", "1", 10, 60);    // a declassified event
    load(QDate(2023, 3, 7), "1313", "1", 10, 80);    // an event of another type
    load(QDate(2023, 3, 8), "1314", "1", 10, 990);
    event(kP1, QDate(2023, 3, 2), "3", "N");
    event(kP1, QDate(2023, 3, 6), "4", "O");
    event(kP1, QDate(2023, 3, 7), "5", "N");

    // The kept days are 1 March (50), 3 (70), 6 (60) and 7 (80). The means fit a seven-day window
    // centred on each day: 2 March averages 1 and 3 March, (50 + 70) / 2 = 60, and 5 March
    // averages 3, 6 and 7 March, 70.
    const WeeklyMean m = Moyenne_Hebdo_Flux(conn(), 2023, 1, kP1);
    EXPECT_TRUE(m.slidingMean);
    EXPECT_EQ(m.maximum, 80);   // 10 March: the week holds 7 March alone
    std::map<QDate, VM_DATE> byDay;
    for (const VM_DATE& v : m.series)
        byDay[v.VAL_DATE] = v;
    // The third field is the day's own value, -1 where the day was dropped or had no row.
    EXPECT_EQ(byDay[QDate(2023, 3, 2)], (VM_DATE{60, QDate(2023, 3, 2), -1, 600}));
    EXPECT_EQ(byDay[QDate(2023, 3, 5)], (VM_DATE{70, QDate(2023, 3, 5), -1, 600}));
    EXPECT_EQ(byDay[QDate(2023, 3, 7)], (VM_DATE{70, QDate(2023, 3, 7), 80, 600}));
    // The series runs from three days before the first kept day to three days after the last.
    EXPECT_EQ(m.series.front().VAL_DATE, QDate(2023, 2, 26));
    EXPECT_EQ(m.series.back().VAL_DATE, QDate(2023, 3, 10));

    // The step the national obligations read.
    installAnnualSteps();
    // The step form returns only the maximum, and 0 for a year without rows.
    EXPECT_EQ(resultSteps().Moyenne_Hebdo_Flux(conn(), 2023, 1, kP1), 80);
    EXPECT_EQ(resultSteps().Moyenne_Hebdo_Flux(conn(), 2022, 1, kP1), 0);
    // Argument 6 is rejected with std::invalid_argument.
    EXPECT_THROW(Moyenne_Hebdo_Flux(conn(), 2023, 6, kP1), std::invalid_argument);
}

TEST_F(ReferenceTest, WeeklyMeansOfTheInflowVolume)
{
    addPlant(kP1);
    // The nominal flow of 5000 for 2023 fills the last field of the 2023 points. 2022 has no row
    // and gets 0.
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_debit_n) VALUES ('P1', 2023, 5000)"));
    const QString a3 = QStringLiteral("A3");
    const QString a3b = QStringLiteral("A3 bis");
    // A second inlet point whose overall location is A3; its rows add to the A3 day.
    exec(QStringLiteral("INSERT INTO t_pt_mesure (pmo_code, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
                        " pmo_loc_globale) VALUES ('A3 bis', 'P1', 'STEP', '3', 'A3') RETURNING code_ptm"));
    // Registered under the key point() builds, so flow() uses this point instead of creating
    // another.
    m_points[kP1 + QStringLiteral("/") + a3b] =
        value(QStringLiteral("SELECT code_ptm FROM t_pt_mesure WHERE pmo_code = 'A3 bis'")).toInt();
    // Every A2, A3 and A7 point of the day adds up.
    flow(kP1, a3, QDate(2022, 6, 1), 100);
    flow(kP1, QStringLiteral("A2"), QDate(2022, 6, 1), 20);
    flow(kP1, QStringLiteral("A7"), QDate(2022, 6, 1), 5);
    // A4 is left out of the sum, both here (999) and on 1 July (9999).
    flow(kP1, QStringLiteral("A4"), QDate(2022, 6, 1), 999);
    // On 1 August only the 40 of A3 bis counts, since A3's 300 has qualification "2".
    flow(kP1, a3, QDate(2022, 8, 1), 300, "1", "2");
    flow(kP1, a3b, QDate(2022, 8, 1), 40);
    // Both 1 October rows drop (remarks "0" and "5"), so the day is missing from the series.
    flow(kP1, a3, QDate(2022, 10, 1), 500, "0");
    flow(kP1, a3b, QDate(2022, 10, 1), 600, "5");
    // 1 February gives no point: A3 holds 0 and A3 bis has fraction "3".
    flow(kP1, a3, QDate(2023, 2, 1), 0);
    flow(kP1, a3b, QDate(2023, 2, 1), 700, "1", "1", "1", "3");
    flow(kP1, a3, QDate(2023, 4, 1), 800, "1", "1", "2");
    flow(kP1, a3, QDate(2023, 6, 1), 150);
    flow(kP1, QStringLiteral("A4"), QDate(2023, 7, 1), 9999);
    flow(kP1, a3, QDate(2023, 9, 1), 990);
    // The counted event removes the 990 of 1 September.
    event(kP1, QDate(2023, 9, 1), "3", "N");

    // The series holds days of both years, each with -1 as its mean because no sliding mean is
    // taken. The maximum is the largest day, 1 June 2023.
    const WeeklyMean m = Moyenne_Hebdo_Debit(conn(), 2023, 2, kP1);
    EXPECT_FALSE(m.slidingMean);
    EXPECT_EQ(m.maximum, 150);
    EXPECT_EQ(m.series, (std::vector<VM_DATE>{VM_DATE{-1, QDate(2022, 6, 1), 125, 0},
                                              VM_DATE{-1, QDate(2022, 8, 1), 40, 0},
                                              VM_DATE{-1, QDate(2023, 6, 1), 150, 5000}}));
}

} // namespace
