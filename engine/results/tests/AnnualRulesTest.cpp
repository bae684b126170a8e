// The rules of the annual rows, the plant conformity, the weekly means and
// the inflow percentile, without a database.

#include "engine/results/AnnualVerdicts.h"
#include "engine/results/PlantConformity.h"
#include "engine/results/ReferenceInflow.h"
#include "engine/results/WeeklyMeans.h"

#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace quendal;
using namespace quendal::results;

namespace {

// Unit tests that drive the annual-result rules directly on in-memory day vectors, with no
// database: the per-parameter statistics, the tolerance brackets, the local and European verdicts,
// plant conformity, the sliding weekly means and the inflow percentile curve. Each test builds its
// days with the day helper, which fills the local and European copies of every figure alike. It
// takes a row reset by freshRow, calls one rule, then checks row fields or returned values. Tests
// share no state. kNull is a quiet NaN used as a NULL value, so every comparison with it is false.
constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

// A self-monitoring day in normal conditions whose figures are those of the
// local and the European side alike.
AnnualDay day(int month, int dayOfMonth, double concentration, double flux, double debit, double fluxEntree,
              const char* conform = "O", const char* finalite = "1")
{
    AnnualDay d;
    d.date = QDate(2024, month, dayOfMonth);
    d.finalite = QString::fromLatin1(finalite);
    d.concentration = concentration;
    d.fluxSortie = flux;
    d.debitSortie = debit;
    d.fluxEntree = fluxEntree;
    // The efficiency is 100 × (1 − outlet/inlet) only when the inlet load is positive: outlet 10
    // over inlet 100 gives 90. An inlet of 0 or NaN fails the test and gives 0, so a test that
    // needs a NULL efficiency overwrites it afterwards.
    d.rendement = fluxEntree > 0 ? (1 - flux / fluxEntree) * 100 : 0;
    d.conditionNormale = QStringLiteral("O");
    d.conform = QString::fromLatin1(conform);
    // The European fields copy the local ones only here. Later edits to conform or
    // conditionNormale leave them unchanged, and the European failing-sample test relies on that.
    d.conditionNormaleEu = QStringLiteral("O");
    d.conformEu = QString::fromLatin1(conform);
    d.debitSortieEu = debit;
    d.fluxSortieEu = flux;
    d.fluxEntreeEu = fluxEntree;
    return d;
}

AnnualRow freshRow(int nbMesRt)
{
    // This Init("O") state is the baseline: the local verdict tests compare a row with freshRow(n)
    // to show that a rule left it untouched.
    AnnualRow row;
    row.Init(QStringLiteral("O"));
    row.nbMesRt = nbMesRt;
    return row;
}

// --- Statistics -------------------------------------------------------------

TEST(AnnualStatistics, ValueByValueWithNullsAndOtherFinalities)
{
    // Traced for self-monitoring: days 1 to 3 count, so concentrations run 20..40 and loads
    // 10..30. The summed load is 10 + 30 + 12 = 52 and the summed flow is 500 + 750 + 400 = 1650.
    // Day 4 has finality 2 and the all-NaN day adds nothing.
    std::vector<AnnualDay> days{day(1, 10, 20, 10, 500, 100), day(2, 10, 40, 30, 750, 100),
                                day(3, 10, 30, 12, 400, 0),            // no inlet load: out of the efficiencies
                                day(4, 10, 90, 90, 900, 100, "O", "2")};  // another finality
    // Outside normal conditions, day 3 still enters the minima, maxima and sums, and it is the one
    // day counted in nbMesHcn.
    days[2].conditionNormale = QStringLiteral("N");
    // With a NaN efficiency, day 2 is left out of minR and maxR, which only see day 1's 90. Its
    // outlet 30 and inlet 100 still enter the efficiency sums 40 over 200.
    days[1].rendement = kNull;   // a NULL efficiency counts nowhere
    AnnualDay nullDay = day(5, 10, kNull, kNull, kNull, kNull);
    days.push_back(nullDay);

    AnnualRow row = freshRow(3);
    // The mean concentration is scale × Σload / Σflow = 1000 × 52 / 1650, not the mean of the
    // daily concentrations.
    Calcul_Min_Max_Moy(row, days, Finalites::SelfMonitoring, 1000);
    EXPECT_EQ(row.minC, 20);
    EXPECT_EQ(row.maxC, 40);
    EXPECT_EQ(row.minF, 10);
    EXPECT_EQ(row.maxF, 30);
    EXPECT_DOUBLE_EQ(row.moyF, 52.0 / 3);
    EXPECT_DOUBLE_EQ(row.moyC, 1000 * 52.0 / 1650);
    // Efficiencies over the days with an inlet load: one efficiency counted,
    // the sums over both days.
    EXPECT_EQ(row.minR, 90);
    EXPECT_EQ(row.maxR, 90);
    EXPECT_DOUBLE_EQ(row.moyR, (1 - 40.0 / 200) * 100);
    // moyFTE equals 200 − 40, the summed inlet load minus the summed outlet load over the days
    // that have an inlet load.
    EXPECT_DOUBLE_EQ(row.moyFTE, 160.0);
    EXPECT_DOUBLE_EQ(row.moyFTIn, 200.0);
    EXPECT_EQ(row.nbMesHcn, 1);

    AnnualRow all = freshRow(4);
    // With every finality, the finality-2 day joins: maxC becomes 90 and moyF becomes (52 + 90) /
    // 4.
    Calcul_Min_Max_Moy(all, days, Finalites::All, 1000);
    EXPECT_EQ(all.maxC, 90);
    EXPECT_DOUBLE_EQ(all.moyF, 142.0 / 4);
}

TEST(AnnualStatistics, FlowsSummingToZeroGiveNoMeanConcentration)
{
    // Flows of 0 give a mean concentration of 0 instead of a division by zero. Inlet loads of 0
    // zero the efficiency mean and moyFTIn. The minima, maxima and the mean load (10 + 30) / 2 are
    // still computed.
    const std::vector<AnnualDay> days{day(1, 10, 20, 10, 0, 0), day(1, 11, 40, 30, 0, 0)};
    AnnualRow row = freshRow(2);
    Calcul_Min_Max_Moy(row, days, Finalites::SelfMonitoring, 1000);
    EXPECT_EQ(row.moyC, 0);
    EXPECT_EQ(row.moyF, 20);
    EXPECT_EQ(row.minC, 20);
    EXPECT_EQ(row.maxC, 40);
    EXPECT_EQ(row.moyR, 0);
    EXPECT_EQ(row.moyFTIn, 0);
}

TEST(AnnualStatistics, InitKeepsTheCountTheQuantitiesAndForAnNRowTheMicrobiologicalVerdict)
{
    // A second Init keeps the identity fields, nbMesRt and the quantities. It resets the verdicts
    // and figures: conf and confEu go back to "S", and moyC and nbTol to 0. confMb survives only
    // when the new finality argument is "N", as the last Init("O") shows.
    AnnualRow row;
    row.codeOuvr = QStringLiteral("P1");
    row.annee = 2024;
    row.codeParam = QStringLiteral("1313");
    row.quantities.msC = 4;
    row.Init(QStringLiteral("O"));
    row.nbMesRt = 12;
    row.conf = row.confEu = row.confMb = QStringLiteral("N");
    row.moyC = row.nbTol = 3;
    row.Init(QStringLiteral("N"));
    EXPECT_EQ(row.finalite1, QStringLiteral("N"));
    EXPECT_EQ(row.nbMesRt, 12);
    EXPECT_EQ(row.quantities.msC, 4);
    EXPECT_EQ(row.confMb, QStringLiteral("N"));
    EXPECT_EQ(row.conf, QStringLiteral("S"));
    EXPECT_EQ(row.confEu, QStringLiteral("S"));
    EXPECT_EQ(row.moyC, 0);
    EXPECT_EQ(row.nbTol, 0);
    EXPECT_EQ(row.codeOuvr, QStringLiteral("P1"));
    row.Init(QStringLiteral("O"));
    EXPECT_EQ(row.confMb, QStringLiteral("S"));
}

// --- Tolerances -------------------------------------------------------------

TEST(Tolerances, ColumnOfEachBracketBound)
{
    // Each bracket's lower and upper bound maps to its column, for example 4 and 16 bracket TOL47
    // and TOL816. Counts below 0 or above 366 get an empty name. The full list holds 26 columns.
    const std::pair<int, const char*> cases[] = {
        {0, "TOL03"},       {3, "TOL03"},       {4, "TOL47"},     {16, "TOL816"},   {17, "TOL1728"},
        {53, "TOL4153"},    {110, "TOL96110"},  {111, "TOL11112"}, {335, "TOL335350"}, {366, "TOL351366"},
        {367, ""},          {-1, ""}};
    for (const auto& [samples, column] : cases)
        EXPECT_EQ(toleranceColumn(samples), QString::fromLatin1(column)) << samples;
    EXPECT_EQ(toleranceColumns().size(), 26);
}

TEST(Tolerances, FirstBracketThatHoldsTheCount)
{
    // The brackets 41–53 and 50–60 overlap, and the first one holding the count wins: 53 gives 5
    // and 55 gives 9. A count that no bracket holds, here 20, gives tolerance 0.
    const std::vector<ToleranceRange> brackets{{0, 3, 0}, {41, 53, 5}, {50, 60, 9}};
    EXPECT_EQ(tableTolerance(brackets, 41), 5);
    EXPECT_EQ(tableTolerance(brackets, 53), 5);
    EXPECT_EQ(tableTolerance(brackets, 55), 9);
    EXPECT_EQ(tableTolerance(brackets, 20), 0);
}

// --- Local verdict: failing samples -----------------------------------------

LocalObligation samplesObligation(const char* typeAlgo = "E")
{
    // Only typeAlgo is set. In these tests "E" and an empty string count failing samples, while
    // "I" judges nothing.
    LocalObligation o;
    o.typeAlgo = QString::fromLatin1(typeAlgo);
    return o;
}

// 52 self-monitoring days in normal conditions, `failing` of them "N" and
// `redhibitory` "R", the others "O".
std::vector<AnnualDay> samples(int failing, int redhibitory)
{
    // With i / 5 for the month and i % 5 for the day, the 52 days are distinct dates from January
    // to November. The first `failing` days are "N" and the next `redhibitory` ones are "R".
    std::vector<AnnualDay> days;
    for (int i = 0; i < 52; ++i) {
        const char* code = i < failing ? "N" : (i < failing + redhibitory ? "R" : "O");
        days.push_back(day(1 + i / 5, 1 + i % 5, 20, 10, 500, 100, code));
    }
    return days;
}

TEST(LocalVerdict, FailingSamplesAgainstTheTolerance)
{
    const std::vector<ToleranceRange> brackets{{41, 53, 5}};
    // For 52 samples, the only bracket 41–53 gives a tolerance of 5.
    const Tolerance tolerance = [&](int n) { return tableTolerance(brackets, n); };
    struct Case {
        int failing, redhibitory;
        const char* conf;
    };
    // Five failing days against tolerance 5 stay conform, and six do not. A single redhibitory "R"
    // day fails the year even with no failing day.
    const Case cases[] = {{5, 0, "O"}, {6, 0, "N"}, {0, 1, "N"}, {0, 0, "O"}};
    for (const Case& c : cases) {
        const std::vector<AnnualDay> days = samples(c.failing, c.redhibitory);
        AnnualRow row = freshRow(52);
        localVerdict(row, days, samplesObligation(), {}, 1000, tolerance);
        EXPECT_EQ(row.conf, QString::fromLatin1(c.conf)) << c.failing << " " << c.redhibitory;
        EXPECT_EQ(row.nbMesR, 52);
        EXPECT_EQ(row.nbTol, 5);
        EXPECT_EQ(row.nbMesD, c.failing);
        EXPECT_EQ(row.nbMesRh, c.redhibitory);
    }
}

TEST(LocalVerdict, WhatCountsAsJudgedFailingOrRedhibitory)
{
    std::vector<AnnualDay> days{day(1, 1, 20, 10, 500, 100, "N"), day(1, 2, 20, 10, 500, 100, "O"),
                                day(1, 3, 20, 10, 500, 100, "E"), day(1, 4, 20, 10, 500, 100, "R"),
                                day(1, 5, 20, 10, 500, 100, "N", "2")};
    // Outside normal conditions: judged only when conform.
    days[1].conditionNormale = QStringLiteral("N");
    // Traced: day 1 ("N", normal) is judged and failing, and day 2 ("O") is judged despite
    // abnormal conditions. Days 3 and 4 ("E", "R") are not judged outside normal conditions, and
    // day 5 has finality 2. That gives 2 judged, tolerance(2) = 2 and 1 failing, so the year is
    // "O".
    days[2].conditionNormale = QStringLiteral("N");
    days[3].conditionNormale = QStringLiteral("N");
    AnnualRow row = freshRow(4);
    localVerdict(row, days, samplesObligation("E"), {}, 1000, [](int n) { return n; });
    EXPECT_EQ(row.nbMesR, 2);
    EXPECT_EQ(row.nbTol, 2);
    EXPECT_EQ(row.nbMesD, 1);
    EXPECT_EQ(row.nbMesRh, 0);
    EXPECT_EQ(row.conf, QStringLiteral("O"));
}

TEST(LocalVerdict, NothingJudgedWhenEveryDayIsWithoutObligationOrWhenTheMethodIsNone)
{
    // Days coded "S" carry no obligation, so nothing is counted and the row equals the baseline.
    std::vector<AnnualDay> days{day(1, 1, 20, 10, 500, 100, "S"), day(1, 2, 20, 10, 500, 100, "S")};
    AnnualRow row = freshRow(2);
    localVerdict(row, days, samplesObligation(), {}, 1000, [](int) { return 0; });
    EXPECT_EQ(row, freshRow(2));

    days[1].conform = QStringLiteral("N");
    // With no obligation at all, or with method "I", even a failing day leaves the row untouched.
    for (const std::optional<LocalObligation>& o : {std::optional<LocalObligation>{},
                                                    std::optional<LocalObligation>(samplesObligation("I"))}) {
        AnnualRow none = freshRow(2);
        localVerdict(none, days, o, {}, 1000, [](int) { return 0; });
        EXPECT_EQ(none, freshRow(2));
    }
    // An empty method (NULL) judges failing samples.
    AnnualRow judged = freshRow(2);
    // With tolerance 0, the one failing day makes the year non-conform.
    localVerdict(judged, days, samplesObligation(""), {}, 1000, [](int) { return 0; });
    EXPECT_EQ(judged.conf, QStringLiteral("N"));
}

// --- Local verdict: annual means --------------------------------------------

LocalObligation meansObligation(double cMax, double rMin, double fMax, const char* etou = "Ou",
                                const char* etouF = "Ou")
{
    // The Case fields run rElimMin, cMaxS, fMaxS, a fourth value left at 0, etou, etouF. This is
    // not the helper's argument order, which takes the concentration first.
    LocalObligation o;
    o.typeAlgo = QStringLiteral("M");
    o.general = LocalObligation::Case{rMin, cMax, fMax, 0, QString::fromLatin1(etou), QString::fromLatin1(etouF)};
    return o;
}

TEST(LocalVerdict, AnnualMeansWithEtAndOu)
{
    // Mean concentration 1000 × 30 / 1000 = 30, efficiency 70 %, load 15.
    const std::vector<AnnualDay> days{day(3, 1, 30, 10, 500, 50), day(3, 2, 30, 20, 500, 50)};
    struct Case {
        LocalObligation o;
        const char* conf;
    };
    // etou joins the concentration and efficiency criteria, and etouF joins the load criterion to
    // that result. With "Ou", one passing criterion suffices: concentration 30 > 25 fails but
    // efficiency 70 ≥ 60 passes, giving "O". With "Et", both must pass. A zero limit drops its
    // criterion, and all three at zero give "S".
    const Case cases[] = {
        {meansObligation(25, 60, 0, "Ou"), "O"},        // concentration above, efficiency above its minimum
        {meansObligation(25, 60, 0, "Et"), "N"},
        {meansObligation(35, 80, 0, "Ou"), "O"},
        {meansObligation(35, 80, 0, "Et"), "N"},
        {meansObligation(35, 0, 10, "Ou", "Ou"), "O"},  // load above, concentration below
        {meansObligation(35, 0, 10, "Ou", "Et"), "N"},
        {meansObligation(25, 0, 20, "Ou", "Ou"), "O"},
        {meansObligation(0, 0, 10, "Ou", "Ou"), "N"},   // the load alone
        {meansObligation(0, 0, 0), "S"},                // no limit
        {meansObligation(35, 60, 20, "", ""), "O"},     // an empty word combines by AND
        {meansObligation(25, 80, 20, "Ou", "Ou"), "O"},
        {meansObligation(25, 60, 10, "Et", "Et"), "N"},
    };
    for (const Case& c : cases) {
        AnnualRow row = freshRow(2);
        localVerdict(row, days, c.o, {}, 1000, {});
        EXPECT_EQ(row.conf, QString::fromLatin1(c.conf))
            << c.o.general.cMaxS << " " << c.o.general.rElimMin << " " << c.o.general.fMaxS << " "
            << c.o.general.etou.toStdString() << " " << c.o.general.etouF.toStdString();
        EXPECT_DOUBLE_EQ(row.moyCCg, 30);
        EXPECT_DOUBLE_EQ(row.moyFCg, 15);
        EXPECT_DOUBLE_EQ(row.moyRCg, 70);
        EXPECT_EQ(row.nbMesR, 2);
        // The means method never fills the failing-sample counters.
        EXPECT_EQ(row.nbTol + row.nbMesD + row.nbMesRh, 0);
    }
}

TEST(LocalVerdict, AMeanOfZeroAppliesNoCriterion)
{
    const std::vector<AnnualDay> days{day(3, 1, 0, 0, 500, 50)};
    AnnualRow row = freshRow(1);
    // A mean concentration of 0 applies no criterion. The verdict stays "S" although the maximum
    // is 25.
    localVerdict(row, days, meansObligation(25, 0, 0), {}, 1000, {});
    EXPECT_EQ(row.conf, QStringLiteral("S"));
}

TEST(LocalVerdict, MeansOverNormalDaysTheGeneralEfficiencyOverEveryFinality)
{
    std::vector<AnnualDay> days{day(3, 1, 30, 10, 500, 50), day(3, 2, 80, 80, 1000, 100),
                                day(3, 3, 30, 0, 500, 100, "O", "2")};
    days[1].conditionNormale = QStringLiteral("N");   // left out
    AnnualRow row = freshRow(2);
    // Concentration and load come from day 1 alone. The efficiency adds the finality-2 day: outlet
    // 10 + 0 over inlet 50 + 100. Day 2, outside normal conditions, is excluded from both.
    localVerdict(row, days, meansObligation(35, 0, 0), {}, 1000, {});
    EXPECT_DOUBLE_EQ(row.moyCCg, 20);                   // 1000 × 10 / 500
    EXPECT_DOUBLE_EQ(row.moyFCg, 10);
    EXPECT_DOUBLE_EQ(row.moyRCg, (1 - 10.0 / 150) * 100);
    EXPECT_EQ(row.nbMesR, 1);
}

LocalObligation withSpecialCases(const char* case1, const char* case2)
{
    // The general maximum concentration is 25, and the special cases allow 50 and 10. Every other
    // limit is 0, so only concentrations are judged.
    LocalObligation o = meansObligation(25, 0, 0);
    o.casParticulier1 = QString::fromLatin1(case1);
    o.casParticulier2 = QString::fromLatin1(case2);
    o.ex1 = LocalObligation::Case{0, 50, 0, 0, QStringLiteral("Ou"), QStringLiteral("Ou")};
    o.ex2 = LocalObligation::Case{0, 10, 0, 0, QStringLiteral("Ou"), QStringLiteral("Ou")};
    return o;
}

TEST(LocalVerdict, SpecialCasePeriodsFollowTheirMonths)
{
    // Concentrations 20 in June, 40 in January and December, 5 in August.
    const std::vector<AnnualDay> days{day(1, 15, 40, 20, 500, 100), day(6, 15, 20, 10, 500, 100),
                                      day(8, 15, 5, 2.5, 500, 100), day(12, 15, 40, 20, 500, 100)};
    struct Case {
        const char* name;
        LocalObligation o;
        SpecialMonths months;
        double cg, ex1, ex2;
        const char* conf;
    };
    // Traced without special case: 1000 × (20 + 10 + 2.5 + 20) / 2000 = 26.25 > 25, so "N". With
    // case 1 over November–February, January and December average 40 ≤ 50, and June and August
    // leave 12.5 ≤ 25, so "O". With case 1 over June–August, the general mean becomes 40 > 25.
    // Case 2 counts only when case 1 is active and its months lie in 1..12.
    const Case cases[] = {
        {"no special case", meansObligation(25, 0, 0), {}, 26.25, 0, 0, "N"},
        // November to February spans the new year: January and December.
        {"case 1 over the new year", withSpecialCases("O", "N"), {11, 2, 0, 0}, 12.5, 40, 0, "O"},
        {"case 1 from June to August", withSpecialCases("O", "N"), {6, 8, 0, 0}, 40, 12.5, 0, "N"},
        {"both cases", withSpecialCases("O", "O"), {11, 2, 8, 8}, 20, 40, 5, "O"},
        // Case 2 without case 1 is ignored.
        {"case 2 alone", withSpecialCases("N", "O"), {0, 0, 11, 2}, 26.25, 0, 0, "N"},
        // Months outside 1 to 12: the case is inactive.
        {"case 1 without months", withSpecialCases("O", "O"), {0, 0, 11, 2}, 26.25, 0, 0, "N"},
        {"case 2 month 13", withSpecialCases("O", "O"), {11, 2, 8, 13}, 12.5, 40, 0, "O"},
    };
    for (const Case& c : cases) {
        AnnualRow row = freshRow(4);
        // SpecialMonths holds the first and last month of case 1, then those of case 2.
        localVerdict(row, days, c.o, c.months, 1000, {});
        EXPECT_DOUBLE_EQ(row.moyCCg, c.cg) << c.name;
        EXPECT_DOUBLE_EQ(row.moyCEx1, c.ex1) << c.name;
        EXPECT_DOUBLE_EQ(row.moyCEx2, c.ex2) << c.name;
        EXPECT_EQ(row.conf, QString::fromLatin1(c.conf)) << c.name;
    }
}

TEST(LocalVerdict, AFailingSpecialCaseAfterAConformGeneralOne)
{
    const std::vector<AnnualDay> days{day(1, 15, 40, 20, 500, 100), day(6, 15, 20, 10, 500, 100)};
    // Over December–January, only the January day falls in case 1, with a mean of 40. The general
    // June mean of 20 passes, so the case-1 limit alone decides: 30 fails and 45 passes.
    LocalObligation o = withSpecialCases("O", "N");
    o.ex1.cMaxS = 30;
    AnnualRow row = freshRow(2);
    localVerdict(row, days, o, {12, 1, 0, 0}, 1000, {});
    EXPECT_EQ(row.conf, QStringLiteral("N"));
    o.ex1.cMaxS = 45;
    row = freshRow(2);
    localVerdict(row, days, o, {12, 1, 0, 0}, 1000, {});
    EXPECT_EQ(row.conf, QStringLiteral("O"));
}

// --- European verdicts ------------------------------------------------------

TEST(EuropeanVerdict, FailingSamplesCountTheEuropeanCodes)
{
    // The European count reads conformEu, which still holds the six "N" codes. Six failing against
    // tolerance 5 gives "N".
    std::vector<AnnualDay> days = samples(6, 0);
    for (size_t i = 0; i < 6; ++i)
        days[i].conform = QStringLiteral("O");   // the local codes play no part
    const std::vector<ToleranceRange> brackets{{41, 53, 5}};
    const Tolerance tolerance = [&](int n) { return tableTolerance(brackets, n); };
    AnnualRow row = freshRow(52);
    Calcul_1305_1313_1314(row, days, Finalites::SelfMonitoring, tolerance);
    EXPECT_EQ(row.confEu, QStringLiteral("N"));
    EXPECT_EQ(row.nbMesREu, 52);
    EXPECT_EQ(row.nbTolEu, 5);
    EXPECT_EQ(row.nbMesDEu, 6);
    // Leaving day 0 out of normal European conditions drops the count to 51 with five failing.
    // Bracket 41–53 still allows 5, so the year turns "O". An empty day list is also "O".
    days[0].conditionNormaleEu = QStringLiteral("N");
    row = freshRow(52);
    Calcul_1305_1313_1314(row, days, Finalites::SelfMonitoring, tolerance);
    EXPECT_EQ(row.confEu, QStringLiteral("O"));
    EXPECT_EQ(row.nbMesREu, 51);
    // No day counted: conform.
    row = freshRow(0);
    Calcul_1305_1313_1314(row, {}, Finalites::SelfMonitoring, tolerance);
    EXPECT_EQ(row.confEu, QStringLiteral("O"));
}

TEST(EuropeanVerdict, AnnualMeansOfNitrogenAndPhosphorus)
{
    // One day: concentration 1000 × flux / flow, efficiency from the inlet load.
    auto oneDay = [](double concentration, double efficiency) {
        // The load and inlet are chosen so that 1000 × flux / 500 returns the concentration and
        // 100 × (1 − flux/inlet) returns the efficiency. Both means then equal the case's inputs.
        const double flux = concentration * 500 / 1000;
        return std::vector<AnnualDay>{day(5, 1, concentration, flux, 500, flux / (1 - efficiency / 100))};
    };
    struct Case {
        double concentration, efficiency, cMax, rMin;
        const char* conf;
    };
    // The year is "O" when the concentration is within its maximum or the efficiency reaches its
    // minimum. A limit of 0 drops that criterion, and with both at 0 the verdict is "S".
    const Case cases[] = {
        {12, 70, 15, 80, "O"},  // concentration below its maximum, whatever the efficiency
        {20, 70, 15, 80, "N"},
        {20, 85, 15, 80, "O"},  // efficiency above its minimum
        {20, 85, 15, 0, "N"},   // no minimum: the concentration alone
        {12, 70, 0, 80, "N"},   // no maximum: the efficiency alone
        {12, 70, 0, 0, "S"},    // no limit: nothing applies
    };
    for (const Case& c : cases) {
        AnnualRow row = freshRow(1);
        Calcul_1551_1350(row, oneDay(c.concentration, c.efficiency), Finalites::SelfMonitoring, 1000,
                         EuropeanObligation{24, c.rMin, c.cMax});
        EXPECT_EQ(row.confEu, QString::fromLatin1(c.conf)) << c.concentration << " " << c.efficiency << " " << c.cMax
                                                           << " " << c.rMin;
        EXPECT_NEAR(row.moyCCn, c.concentration, 1e-9);
        EXPECT_NEAR(row.moyRCn, c.efficiency, 1e-9);
        EXPECT_EQ(row.nbMesREu, 1);
        EXPECT_EQ(row.nbTolEu + row.nbMesDEu + row.nbMesRhEu, 0);
    }
}

TEST(EuropeanVerdict, MeansThatCannotBeComputedApplyNoCriterion)
{
    // Flows and inlet loads summing to 0: neither mean exists.
    const std::vector<AnnualDay> days{day(5, 1, 12, 6, 0, 0)};
    AnnualRow row = freshRow(1);
    Calcul_1551_1350(row, days, Finalites::SelfMonitoring, 1000, EuropeanObligation{24, 80, 15});
    EXPECT_EQ(row.confEu, QStringLiteral("S"));
    EXPECT_EQ(row.nbMesREu, 1);
    // Only the efficiency known: it decides.
    std::vector<AnnualDay> inflowOnly{day(5, 1, 12, 6, 0, 60)};
    row = freshRow(1);
    Calcul_1551_1350(row, inflowOnly, Finalites::SelfMonitoring, 1000, EuropeanObligation{24, 80, 15});
    EXPECT_EQ(row.confEu, QStringLiteral("O"));
    EXPECT_EQ(row.moyCCn, 0);
    // No day in normal conditions: "S".
    std::vector<AnnualDay> outside{day(5, 1, 12, 6, 500, 60)};
    // With no day in normal European conditions, nothing is counted and nothing is judged.
    outside[0].conditionNormaleEu = QStringLiteral("N");
    row = freshRow(1);
    Calcul_1551_1350(row, outside, Finalites::SelfMonitoring, 1000, EuropeanObligation{24, 80, 15});
    EXPECT_EQ(row.confEu, QStringLiteral("S"));
    EXPECT_EQ(row.nbMesREu, 0);
}

TEST(EuropeanVerdict, WhenTheObligationApplies)
{
    struct Case {
        const char* param;
        std::optional<QString> doMes;
        bool hasRow;
        bool applies;
    };
    // For 1313, only the presence of a row matters, whatever doMes holds. For 1305, doMes must be
    // absent or "O": "N" or an empty string makes the obligation lapse.
    const Case cases[] = {
        {"1313", std::nullopt, true, true},    {"1313", QStringLiteral("N"), true, true},
        {"1313", std::nullopt, false, false},  {"1305", std::nullopt, true, true},
        {"1305", QStringLiteral("O"), true, true}, {"1305", QStringLiteral("N"), true, false},
        {"1305", QStringLiteral(""), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObligEurExist(QString::fromLatin1(c.param), c.doMes, c.hasRow), c.applies) << c.param;
}

TEST(MicrobiologicalVerdict, Table)
{
    const QString o = QStringLiteral("O"), n = QStringLiteral("N");
    // An absent or "N" first argument gives "S". Otherwise the second argument decides, and
    // absence counts as "N".
    EXPECT_EQ(Calcul_Microbio(std::nullopt, o), QStringLiteral("S"));
    EXPECT_EQ(Calcul_Microbio(n, o), QStringLiteral("S"));
    EXPECT_EQ(Calcul_Microbio(o, o), QStringLiteral("O"));
    EXPECT_EQ(Calcul_Microbio(o, n), QStringLiteral("N"));
    EXPECT_EQ(Calcul_Microbio(o, std::nullopt), QStringLiteral("N"));
}

// --- Plant conformity -------------------------------------------------------

TEST(PlantConformityRules, EuropeanConformity)
{
    // An empty list gives "S". A row whose verdict is "S" or whose microbiological verdict is "N"
    // makes the plant "N". A row with no verdict is skipped. 1305's verdict weighs only when the
    // second argument is "O", but its microbiological "N" always weighs.
    const QString o = QStringLiteral("O"), n = QStringLiteral("N"), s = QStringLiteral("S");
    EXPECT_EQ(conformEu({}, o), s);
    const std::vector<EuropeanParamRow> conform{{QStringLiteral("1313"), o, s}, {QStringLiteral("1314"), o, o}};
    EXPECT_EQ(conformEu(conform, n), o);
    const std::vector<EuropeanParamRow> withoutJudgement{{QStringLiteral("1313"), o, s},
                                                         {QStringLiteral("1551"), s, s}};
    EXPECT_EQ(conformEu(withoutJudgement, o), n);
    const std::vector<EuropeanParamRow> microbiological{{QStringLiteral("1313"), o, n}};
    EXPECT_EQ(conformEu(microbiological, o), n);
    // A parameter without annual row is passed over.
    const std::vector<EuropeanParamRow> missing{{QStringLiteral("1313"), o, s}, {QStringLiteral("1314"), std::nullopt, {}}};
    EXPECT_EQ(conformEu(missing, o), o);
    // Suspended solids weigh only when the year judges them.
    const std::vector<EuropeanParamRow> solids{{QStringLiteral("1305"), n, s}, {QStringLiteral("1313"), o, s}};
    EXPECT_EQ(conformEu(solids, n), o);
    EXPECT_EQ(conformEu(solids, o), n);
    const std::vector<EuropeanParamRow> solidsMicrobiological{{QStringLiteral("1305"), n, n}};
    EXPECT_EQ(conformEu(solidsMicrobiological, n), n);
}

TEST(PlantConformityRules, LocalConformityAndFlowPercentage)
{
    // The first argument at 0 gives "S". The next cases differ only in the second and third
    // counts. percentDebit divides days by the length of that year and rounds to the nearest whole
    // number: 183/366 is exactly 50, 11/366 = 3.005 gives 3, and 2/365 = 0.548 gives 1.
    EXPECT_EQ(conformLocal(0, 3, 1), QStringLiteral("S"));
    EXPECT_EQ(conformLocal(2, 2, 0), QStringLiteral("O"));
    EXPECT_EQ(conformLocal(2, 1, 0), QStringLiteral("N"));
    EXPECT_EQ(conformLocal(2, 3, 1), QStringLiteral("N"));
    EXPECT_EQ(percentDebit(365, 2024), 100);   // 99.73
    EXPECT_EQ(percentDebit(365, 2023), 100);
    EXPECT_EQ(percentDebit(0, 2023), 0);
    EXPECT_EQ(percentDebit(183, 2024), 50);    // exactly 50
    EXPECT_EQ(percentDebit(73, 2023), 20);
    EXPECT_EQ(percentDebit(11, 2024), 3);      // 3.005
    EXPECT_EQ(percentDebit(2, 2023), 1);       // 0.548
}

// --- Weekly means -----------------------------------------------------------

std::vector<DayValue> values(std::initializer_list<std::pair<QDate, double>> list)
{
    // Each date becomes a naive date-time at which the rule reads its value.
    std::vector<DayValue> out;
    for (const auto& [date, value] : list)
        out.push_back(DayValue{db::naiveDateTime(date), value});
    return out;
}

TEST(WeeklyMean, NoValue)
{
    // With no value, there is no series, no sliding mean and a maximum of 0.
    const WeeklyMean m = weeklyMean({}, 2023, 1, std::vector<double>{100});
    EXPECT_FALSE(m.slidingMean);
    EXPECT_EQ(m.maximum, 0);
    EXPECT_TRUE(m.series.empty());
}

TEST(WeeklyMean, AnIsolatedTopKeepsTheDailyValue)
{
    // Days seven days apart never share a window, so no sliding mean is made. The maximum is the
    // largest daily value, and each entry carries mean −1 (absent), its date, its value and the
    // year's figure 120.
    const auto days = values({{QDate(2023, 3, 1), 50}, {QDate(2023, 3, 8), 80}, {QDate(2023, 3, 15), 60}});
    const WeeklyMean m = weeklyMean(days, 2023, 1, std::vector<double>{120});
    EXPECT_FALSE(m.slidingMean);
    EXPECT_EQ(m.maximum, 80);
    ASSERT_EQ(m.series.size(), 3u);
    EXPECT_EQ(m.series[1], (VM_DATE{-1, QDate(2023, 3, 8), 80, 120}));
}

TEST(WeeklyMean, ANeighbourSixDaysAwayMakesTheMeans)
{
    // The top on 8 March, a day exactly 144 hours before it.
    const auto days = values({{QDate(2023, 3, 2), 40}, {QDate(2023, 3, 8), 80}, {QDate(2023, 3, 20), 10}});
    // An empty per-year list leaves the fourth field at 0 in every entry.
    const WeeklyMean m = weeklyMean(days, 2023, 1, std::vector<double>{});
    EXPECT_TRUE(m.slidingMean);
    // 5 March: the window 2 to 8 March holds 40 and 80.
    EXPECT_EQ(m.maximum, 80);
    const auto at = [&](const QDate& d) {
        for (const VM_DATE& v : m.series)
            if (v.VAL_DATE == d)
                return v;
        return VM_DATE{};
    };
    // 8 March's window 5–11 March holds only its own 80. 20 March holds only 10, and both also
    // list their daily value. 5 March has a mean but no value, shown as −1.
    EXPECT_EQ(at(QDate(2023, 3, 5)), (VM_DATE{60, QDate(2023, 3, 5), -1, 0}));
    EXPECT_EQ(at(QDate(2023, 3, 8)), (VM_DATE{80, QDate(2023, 3, 8), 80, 0}));
    EXPECT_EQ(at(QDate(2023, 3, 20)), (VM_DATE{10, QDate(2023, 3, 20), 10, 0}));
    // Days from 27 February (the first with 2 March in its week) to 23 March.
    EXPECT_EQ(m.series.front().VAL_DATE, QDate(2023, 2, 27));
    EXPECT_EQ(m.series.back().VAL_DATE, QDate(2023, 3, 23));
    // 25 days, of which 12 to 16 March have neither a mean nor a value.
    EXPECT_EQ(m.series.size(), 20u);
}

TEST(WeeklyMean, TiesAndTheFirstAndLastDaysOfTheSpan)
{
    // Two days share the top; the first is isolated, the second is not.
    const auto days = values({{QDate(2022, 1, 2), 90}, {QDate(2022, 6, 1), 90}, {QDate(2022, 6, 3), 30},
                              {QDate(2023, 12, 30), 70}});
    // Delta 2 spans 2022–2023, and each year's entries take their own figure: 10 in 2022 and 20 in
    // 2023. The 90 of 1 June and the 30 of 3 June share a window, which turns on the sliding mean.
    const WeeklyMean m = weeklyMean(days, 2023, 2, std::vector<double>{10, 20});
    EXPECT_TRUE(m.slidingMean);
    EXPECT_EQ(m.maximum, 90);   // 2 January 2022: day 2, no mean, but 3..5 January average 90
    // The first three and last three days of the span never get a mean:
    // 2 January 2022 and 30 December 2023 are listed with their value only.
    EXPECT_EQ(m.series.front(), (VM_DATE{-1, QDate(2022, 1, 2), 90, 10}));
    EXPECT_EQ(m.series.back(), (VM_DATE{-1, QDate(2023, 12, 30), 70, 20}));
    // 4 January 2022 is the first day of the span allowed a mean. Its window holds only the 90 of
    // 2 January.
    EXPECT_EQ(m.series[1], (VM_DATE{90, QDate(2022, 1, 4), -1, 10}));
}

TEST(WeeklyMean, DeltaOutsideOneToFiveIsRefused)
{
    // weeklyMean throws std::invalid_argument for delta 0 or 6, even with no values.
    EXPECT_THROW(weeklyMean({}, 2023, 0, std::vector<double>{}), std::invalid_argument);
    EXPECT_THROW(weeklyMean({}, 2023, 6, std::vector<double>{}), std::invalid_argument);
}

// --- Inflow percentile ------------------------------------------------------

std::vector<double> series(int n, double first = 1)
{
    // The series holds n ascending values first, first + 1, …, so the k-th smallest is first + k −
    // 1.
    std::vector<double> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(InflowPercentile, RankOfTheValue)
{
    // For ten values or more, the result is the value of rank 0.95 × n taken upward. 20 days give
    // rank 19, 365 days give rank 347 from 346.75, and 10 days give rank 10 from 9.5.
    EXPECT_EQ(inflowPercentile(series(9), 0).value, 9);      // fewer than 10: the largest
    EXPECT_EQ(inflowPercentile(series(10), 0).value, 10);    // rank 10
    EXPECT_EQ(inflowPercentile(series(20), 0).value, 19);
    EXPECT_EQ(inflowPercentile(series(365), 0).value, 347);
    EXPECT_EQ(inflowPercentile(series(1), 0).value, 1);
}

TEST(InflowPercentile, BoundsUseThePowerOfTenOfTheSmallestValue)
{
    // The power of ten is taken from the smallest value, here 100 for 345. X_MIN is 345 rounded
    // down to 300, and X_MAX is 2345 rounded down to 2300 plus one step, so 2400. For values 0.5
    // and 7, or 0 and 45, the step is 1: the maxima become 8 and 46.
    const Pc95 p = inflowPercentile(std::vector<double>{345, 1000, 2345}, 0);
    ASSERT_TRUE(p.curve);
    EXPECT_EQ(p.curve->X_MIN, 300);
    EXPECT_EQ(p.curve->X_MAX, 2400);
    const Pc95 small = inflowPercentile(std::vector<double>{0.5, 7}, 0);
    EXPECT_EQ(small.curve->X_MIN, 0);
    EXPECT_EQ(small.curve->X_MAX, 8);
    const Pc95 zero = inflowPercentile(std::vector<double>{0, 45}, 0);
    EXPECT_EQ(zero.curve->X_MIN, 0);
    EXPECT_EQ(zero.curve->X_MAX, 46);
}

TEST(InflowPercentile, CurvePointsAndTheDeclaredInflow)
{
    // 100 days from 101 to 200: points every 99/20 from 101.
    const std::vector<double> v = series(100, 101);
    // With a step of 100, the curve runs from X_MIN 100 to X_MAX 300, at 0 % and 100 %. Points 1
    // to 20 sit at 101 + (i − 1) × 4.95 and carry the percentage of days below them.
    const Pc95 p = inflowPercentile(v, 150);
    ASSERT_TRUE(p.curve);
    const InflowCurve& c = *p.curve;
    EXPECT_EQ(c.TAB2_1[0], 0);
    EXPECT_EQ(c.TAB2_2[0], 100);
    EXPECT_EQ(c.TAB2_1[21], 100);
    EXPECT_EQ(c.TAB2_2[21], 300);
    EXPECT_EQ(c.TAB2_2[1], 101);
    EXPECT_EQ(c.TAB2_1[1], 0);
    EXPECT_DOUBLE_EQ(c.TAB2_2[20], 101 + 19 * 99.0 / 20);
    // Point 11 sits at 101 + 10 × 4.95 = 150.5, with days 101 to 150 below it: 50 of 100, so 50 %.
    EXPECT_EQ(c.TAB2_1[11], 50);   // 150.5: 50 days below
    // 150 lies between points 10 (145.55, 45 days) and 11 (150.5, 50 days).
    EXPECT_NEAR(p.PCDREF, 50 + (150 - 150.5) * (45 - 50) / (145.55 - 150.5), 1e-9);
    // PCDREF is 0 when the declared inflow lies below the smallest day, above point 20 (195.05) or
    // at 0. The percentile value itself is rank 95, so 195.
    EXPECT_EQ(p.value, 195);   // rank 95

    EXPECT_EQ(inflowPercentile(v, 90).PCDREF, 0);    // below the smallest day
    EXPECT_EQ(inflowPercentile(v, 197).PCDREF, 0);   // above point 20
    EXPECT_EQ(inflowPercentile(v, 0).PCDREF, 0);
}

} // namespace
