// The rules of the exceedances, the day conformity and the monthly figures,
// without a database.

#include "engine/results/DayCompliance.h"
#include "engine/results/MonthlyResults.h"

#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quendal;
using namespace quendal::results;

namespace {

LocalObligation obligation(const char* cp1, const char* cp2)
{
    LocalObligation o;
    o.casParticulier1 = QString::fromLatin1(cp1);
    o.casParticulier2 = QString::fromLatin1(cp2);
    o.general = {80, 25, 0, 50, QStringLiteral("Ou"), QStringLiteral("Ou")};
    o.ex1 = {70, 35, 0, 60, QStringLiteral("Et"), QStringLiteral("Ou")};
    o.ex2 = {60, 45, 10, 0, QStringLiteral("Ou"), QStringLiteral("Et")};
    return o;
}

TEST(ComplianceRulesTest, SpecialCaseChoice)
{
    struct Case {
        const char* cp1;
        const char* cp2;
        SpecialMonths months;
        int month;
        LocalCase expected;
    };
    const SpecialMonths summer{4, 9, 6, 8};      // case 1 April to September, case 2 June to August
    const SpecialMonths winter{11, 2, 0, 0};     // case 1 across the new year
    const Case cases[] = {
        {"O", "O", summer, 7, LocalCase::Special2},   // case 2 first when both hold the month
        {"O", "O", summer, 5, LocalCase::Special1},
        {"O", "O", summer, 10, LocalCase::General},
        {"N", "O", summer, 5, LocalCase::General},    // outside case 2 and case 1 not set
        {"N", "O", summer, 6, LocalCase::Special2},
        {"O", "N", summer, 7, LocalCase::Special1},   // case 2 not set
        {"O", "N", winter, 12, LocalCase::Special1},  // a period across the new year applies
        {"O", "N", winter, 1, LocalCase::Special1},
        {"O", "N", winter, 2, LocalCase::Special1},
        {"O", "N", winter, 3, LocalCase::General},
        {"O", "O", SpecialMonths{}, 7, LocalCase::General}, // no month row
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(localCase(obligation(c.cp1, c.cp2), c.months, c.month)), int(c.expected))
            << c.cp1 << c.cp2 << " month " << c.month;
}

TEST(ComplianceRulesTest, LocalThresholdsOfTheChosenCase)
{
    const SpecialMonths months{4, 9, 6, 8};
    // General: no load threshold, so the load word stays "Ou".
    EXPECT_EQ(localThresholds(obligation("O", "O"), months, 1),
              (LocalThresholds{80, 25, -1, 50, QStringLiteral("Ou"), QStringLiteral("Ou")}));
    EXPECT_EQ(localThresholds(obligation("O", "O"), months, 4),
              (LocalThresholds{70, 35, -1, 60, QStringLiteral("Et"), QStringLiteral("Ou")}));
    // Case 2: a redhibitory value of 0 sets no threshold, the others apply.
    EXPECT_EQ(localThresholds(obligation("O", "O"), months, 7),
              (LocalThresholds{60, 45, 10, -1, QStringLiteral("Ou"), QStringLiteral("Et")}));
    // The efficiency word counts only with both thresholds.
    LocalObligation o = obligation("N", "N");
    o.general.cMaxS = 0;
    o.general.etou = QStringLiteral("Et");
    EXPECT_EQ(localThresholds(o, months, 1),
              (LocalThresholds{80, -1, -1, 50, QStringLiteral("Ou"), QStringLiteral("Ou")}));
    EXPECT_EQ(localThresholds(std::nullopt, months, 1), LocalThresholds{});
    EXPECT_EQ(nationalThresholds(0, 125, 250), (NationalThresholds{-1, 125, 250}));
}

TEST(ComplianceRulesTest, LocalConformityScoring)
{
    struct Case {
        const char *conc, *eff, *load, *redh, *etOu1, *etOu2, *normal, *expected;
    };
    const Case cases[] = {
        {"S", "S", "S", "S", "Ou", "Ou", "O", "S"},    // no threshold
        {"N", "S", "S", "S", "Ou", "Ou", "O", "O"},
        {"O", "S", "S", "S", "Ou", "Ou", "O", "N"},
        {"O", "S", "S", "S", "Ou", "Ou", "N", "E"},    // excused outside normal conditions
        {"O", "N", "S", "S", "Ou", "Ou", "O", "O"},    // either criterion with "Ou"
        {"O", "N", "S", "S", "Et", "Ou", "O", "N"},    // both with "Et"
        {"O", "N", "S", "S", "Et", "Ou", "N", "E"},
        {"O", "N", "S", "S", "", "Ou", "O", "N"},      // any word but "Ou" combines like "Et"
        {"N", "N", "O", "S", "Ou", "Ou", "O", "O"},    // load exceeded, "Ou"
        {"N", "N", "O", "S", "Ou", "Et", "O", "N"},    // load exceeded, "Et"
        {"S", "O", "S", "S", "Ou", "Ou", "O", "N"},    // efficiency alone
        {"S", "S", "N", "S", "Ou", "Ou", "O", "O"},    // load alone
        {"N", "N", "N", "O", "Ou", "Ou", "O", "R"},    // redhibitory in normal conditions
        {"N", "N", "N", "O", "Ou", "Ou", "N", "E"},
        {"S", "S", "S", "N", "Ou", "Ou", "O", "S"},    // a respected redhibitory value is no verdict
    };
    for (const Case& c : cases)
        EXPECT_EQ(localConformity(QString::fromLatin1(c.conc), QString::fromLatin1(c.eff), QString::fromLatin1(c.load),
                                  QString::fromLatin1(c.redh), QString::fromLatin1(c.etOu1),
                                  QString::fromLatin1(c.etOu2), QString::fromLatin1(c.normal)),
                  QString::fromLatin1(c.expected))
            << c.conc << c.eff << c.load << c.redh << " " << c.etOu1 << "/" << c.etOu2 << " " << c.normal;
}

TEST(ComplianceRulesTest, NationalConformity)
{
    struct Case {
        const char *conc, *eff, *redh, *normal, *expected;
    };
    const Case cases[] = {
        {"S", "S", "S", "O", "S"}, {"O", "N", "S", "O", "O"}, {"N", "O", "S", "O", "O"},
        {"O", "O", "S", "O", "N"}, {"O", "O", "S", "N", "E"}, {"S", "O", "S", "O", "N"},
        {"O", "S", "S", "N", "E"}, {"N", "N", "O", "O", "R"}, {"N", "N", "O", "N", "E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nationalConformity(QString::fromLatin1(c.conc), QString::fromLatin1(c.eff),
                                     QString::fromLatin1(c.redh), QString::fromLatin1(c.normal)),
                  QString::fromLatin1(c.expected))
            << c.conc << c.eff << c.redh << c.normal;
}

TEST(ComplianceRulesTest, DayVerdict)
{
    const LocalThresholds local{80, 25, 10, 50, QStringLiteral("Ou"), QStringLiteral("Ou")};
    const NationalThresholds national{70, 35, -1};
    DayFigures day;
    day.da3 = 400;
    day.rendement = 80;          // equal to the minimum: respected
    day.concentration = 25;      // equal to the maximum: respected
    day.fluxSortie = 12;         // exceeded
    day.rendementEu = 0;         // no inflow load: exceeded
    day.concentrationEu = 40;    // exceeded

    DayVerdict v = dayVerdict(day, local, national, 500, 300);
    EXPECT_EQ(v.infMinR, QStringLiteral("N"));
    EXPECT_EQ(v.supMaxC, QStringLiteral("N"));
    EXPECT_EQ(v.supMaxF, QStringLiteral("O"));
    EXPECT_EQ(v.supRedh, QStringLiteral("N"));
    EXPECT_EQ(v.infMinREu, QStringLiteral("O"));
    EXPECT_EQ(v.supMaxCEu, QStringLiteral("O"));
    EXPECT_EQ(v.supRedhEu, QStringLiteral("S"));
    EXPECT_EQ(v.conditionNormale, QStringLiteral("O"));
    EXPECT_EQ(v.conditionNormaleEu, QStringLiteral("N"));   // 400 > 300
    EXPECT_EQ(v.evtExcpt, QStringLiteral("N"));
    EXPECT_EQ(v.conform, QStringLiteral("O"));
    EXPECT_EQ(v.conformEu, QStringLiteral("E"));

    // An exceptional event takes the day out of normal conditions.
    day.exceptionalEvents = 1;
    day.concentration = 60;      // over the redhibitory value too
    v = dayVerdict(day, local, national, 500, 300);
    EXPECT_EQ(v.evtExcpt, QStringLiteral("O"));
    EXPECT_EQ(v.conditionNormale, QStringLiteral("N"));
    EXPECT_EQ(v.conform, QStringLiteral("E"));

    // No reference inflow: any inflow is outside normal conditions.
    day.exceptionalEvents = 0;
    day.concentration = 30;
    day.rendement = 50;
    v = dayVerdict(day, LocalThresholds{80, 25, -1, -1, QStringLiteral("Et"), QStringLiteral("Ou")}, {}, 0, 0);
    EXPECT_EQ(v.conditionNormale, QStringLiteral("N"));
    EXPECT_EQ(v.conform, QStringLiteral("E"));
    EXPECT_EQ(v.conformEu, QStringLiteral("S"));
    EXPECT_EQ(v.etOu1, QStringLiteral("Et"));
}

// ---------------------------------------------------------------- months

constexpr double kNull = std::numeric_limits<double>::quiet_NaN();

DailyResult daily(const char* finalite, double conc, double flux, double debit, double fluxE, double rendement)
{
    DailyResult d;
    d.finalite = QString::fromLatin1(finalite);
    d.concentration = conc;
    d.fluxSortie = flux;
    d.debitSortie = debit;
    d.fluxEntree = fluxE;
    d.rendement = rendement;
    d.fluxSortieS = flux;
    d.debitSortieS = debit;
    d.fa3 = fluxE;
    d.rendementS = rendement;
    return d;
}

TEST(MonthlyRulesTest, SelfMonitoringFigures)
{
    // Three days of loads 10, 20 and 30: the mean load is 20 whatever the
    // flows, the mean concentration is flow-weighted.
    const std::vector<DailyResult> days{daily("1", 20, 10, 500, 100, 90), daily("1", 40, 20, 500, 100, 80),
                                        daily("1", 30, 30, 1000, 0, 0)};
    const LocalThresholds t{85, 30, 25, -1, QStringLiteral("Ou"), QStringLiteral("Ou")};
    const MonthFigures m = monthFigures(days, 1000, t);
    EXPECT_TRUE(m.hasRow);
    EXPECT_DOUBLE_EQ(m.moyF, 20);
    EXPECT_DOUBLE_EQ(m.moyC, 1000 * 60.0 / 2000);
    EXPECT_DOUBLE_EQ(m.minC, 20);
    EXPECT_DOUBLE_EQ(m.maxC, 40);
    EXPECT_DOUBLE_EQ(m.minF, 10);
    EXPECT_DOUBLE_EQ(m.maxF, 30);
    // Efficiencies only over the days with an inflow load.
    EXPECT_DOUBLE_EQ(m.minR, 80);
    EXPECT_DOUBLE_EQ(m.maxR, 90);
    EXPECT_DOUBLE_EQ(m.moyR, (1 - 30.0 / 200) * 100);
    EXPECT_EQ(m.nbdC, 1);    // 40 > 30
    EXPECT_EQ(m.nbdF, 1);    // 30 > 25
    EXPECT_EQ(m.nbdR, 1);    // 80 < 85; the day without inflow load is never counted
    EXPECT_DOUBLE_EQ(m.moyCS, 1000 * 60.0 / 2000);
    EXPECT_DOUBLE_EQ(m.moyDS, 2000.0 / 3);
    EXPECT_DOUBLE_EQ(m.moyFA3, 200.0 / 2);
    EXPECT_DOUBLE_EQ(m.moyRS, (1 - 30.0 / 200) * 100);
}

TEST(MonthlyRulesTest, EdgesOfTheAggregates)
{
    const LocalThresholds none;
    // An efficiency equal to the minimum is not counted.
    EXPECT_EQ(monthFigures(std::vector{daily("1", 20, 10, 500, 100, 85)}, 1000,
                           LocalThresholds{85, -1, -1, -1, QStringLiteral("Ou"), QStringLiteral("Ou")})
                  .nbdR,
              0);
    // Campaign days only: treatment-line means, nothing of the
    // self-monitoring columns, no inflow means (finality 9 is not counted).
    MonthFigures m = monthFigures(std::vector{daily("9", 20, 10, 500, 100, 90)}, 1000, none);
    EXPECT_TRUE(m.hasRow);
    EXPECT_EQ(m, (MonthFigures{true, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 500, 0, 0}));
    // Days without an inflow load at A3 (-1) take no part in the inflow means.
    std::vector days{daily("1", 20, 10, 500, 100, 90), daily("2", 20, 10, 500, -1, 0)};
    m = monthFigures(days, 1000, none);
    EXPECT_DOUBLE_EQ(m.moyFA3, 100);
    EXPECT_DOUBLE_EQ(m.moyRS, 90);
    // Empty values take no part, as in SQL; a month without concentration
    // has no row.
    DailyResult empty = daily("1", kNull, kNull, kNull, kNull, kNull);
    EXPECT_FALSE(monthFigures(std::vector{empty}, 1000, none).hasRow);
    days.push_back(empty);
    EXPECT_EQ(monthFigures(days, 1000, none), m);
    // No divisor: no mean concentration.
    EXPECT_EQ(monthFigures(days, 0, none).moyC, 0);
}

TEST(MonthlyRulesTest, MonthsOfAPeriod)
{
    const MonthRange spring = monthRange(db::naiveDateTime(QDate(2024, 3, 15)), db::naiveDateTime(QDate(2024, 5, 10)));
    EXPECT_EQ(spring.first, db::naiveDateTime(QDate(2024, 3, 1)));
    EXPECT_EQ(spring.end, db::naiveDateTime(QDate(2024, 6, 1)));
    EXPECT_EQ(spring.firstKey, 202403);
    EXPECT_EQ(spring.lastKey, 202405);
    const MonthRange winter = monthRange(db::naiveDateTime(QDate(2022, 11, 20), QTime(8, 30)),
                                         db::naiveDateTime(QDate(2024, 12, 31), QTime(23, 0)));
    EXPECT_EQ(winter.first, db::naiveDateTime(QDate(2022, 11, 1)));
    EXPECT_EQ(winter.end, db::naiveDateTime(QDate(2025, 1, 1)));
    EXPECT_EQ(winter.lastKey, 202412);
}

} // namespace
