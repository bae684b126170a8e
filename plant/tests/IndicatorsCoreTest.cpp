// The off-balance counts, the annual indicators and their charts, and the
// surprise inspections, over PostgreSQL.

#include "plant/core/CardState.h"
#include "plant/core/Indicators.h"
#include "plant/core/Inspections.h"
#include "plant/core/OffBalance.h"
#include "plant/tests/PlantDbTest.h"
#include "plant/testsupport/QuietCardHost.h"

#include "platform/db/Query.h"
#include "platform/db/Value.h"

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;

namespace {

// Each test starts from the base set-up with the off-balance, daily-result and lookup tables
// emptied. Two plants are added: P1, which is read, and P2, whose rows must stay out of P1's
// figures.
class ResultTabsDbTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        // The lookup tables are emptied so that each test holds only the location types, units and
        // remarks it inserts itself.
        exec(QStringLiteral("TRUNCATE t_devers_j, t_result_j, l_type_locpt, l_unites, l_j_param_unite, l_remarque"));
        exec(QStringLiteral("INSERT INTO t_step (s_id, s_nom) VALUES ('P1', 'Station'), ('P2', 'Autre')"));
    }
};

// Turns each count row into CODE|label|type|max, so a whole grid compares as one string list with
// its order included.
QStringList counts(const std::vector<OffBalanceCount>& rows)
{
    QStringList out;
    for (const OffBalanceCount& r : rows)
        out << QStringLiteral("%1|%2|%3|%4").arg(r.CODE_PARAM, r.LIB_LONG, r.TYPE_RESULT).arg(r.NB_MAX);
    return out;
}

} // namespace

// --- conformity outside balance days ------------------------------------

TEST_F(ResultTabsDbTest, OffBalanceWithoutOverflowDays)
{
    // With t_devers_j empty, every parameter and result type is still listed with a count of 0,
    // and each sentence ends in 0.
    const OffBalanceView v = readOffBalance(c(), QStringLiteral("P1"), 2022, 1000);
    const QStringList local{"1314|D.C.O.|Nombre de NC|0", "1314|D.C.O.|Nombre de REDH|0",
                            "1313|DBO5 à 20°C|Nombre de NC|0", "1313|DBO5 à 20°C|Nombre de REDH|0",
                            "1305|Matières en suspension|Nombre de NC|0",
                            "1305|Matières en suspension|Nombre de REDH|0"};
    EXPECT_EQ(counts(v.a2Local), local);
    EXPECT_EQ(counts(v.a5Local), local);
    // The national grids hold only the 1314 and 1313 rows, which are the first four local rows
    // without 1305.
    EXPECT_EQ(counts(v.a2National), local.mid(0, 4));
    EXPECT_EQ(counts(v.a5National), local.mid(0, 4));
    EXPECT_EQ(offBalanceSentences(v),
              (QStringList{"Nombre de déversements sur le point A2 lorsque le débit entrant en A3 est inférieur ou égal "
                           "au PC95 hors jours de bilans : 0.",
                           "Nombre de déversements sur le point A2 lorsque le débit entrant en A3 est inférieur ou égal "
                           "au PC95 les jours de bilans : 0.",
                           "Nombre de déversements sur le point A2 en hors conditions normales de fonctionnement "
                           "(lorsque A3 > PC95) : 0.",
                           "Nombre de déversements sur le point A5 lorsque le débit entrant en A4 est inférieur ou égal "
                           "au PC95 hors jours de bilans : 0.",
                           "Nombre de déversements sur le point A5 lorsque le débit entrant en A4 est inférieur ou égal "
                           "au PC95 les jours de bilans : 0."}));
}

TEST_F(ResultTabsDbTest, OffBalanceCounts)
{
    exec(QStringLiteral(
        "INSERT INTO t_devers_j (code_ouvr, type_ouvrage, type_ouvrage_loc, date_mesure, type_dev, volume, debit_a3,"
        " debit_a4, debit_reference, etou_dbo5, sup_max_c_dbo5, inf_min_r_dbo5, sup_redh_dbo5, etou_dco,"
        " sup_max_c_dco, inf_min_r_dco, sup_redh_dco, sup_max_c_eu_dbo5, inf_min_r_eu_dbo5, sup_redh_eu_dbo5) VALUES"
        // "Et": one flag fails; "Ou": both fail; a redhibitory day is not an NC day.
        " ('P1', 'STEP', '3', '2022-01-01', 'A2', 5, 100, 100, 200, 'Et', 'N', 'O', 'O', 'Ou', 'N', 'O', 'O', 'O', 'O', 'O'),"
        " ('P1', 'STEP', '3', '2022-01-02', 'A2', 5, 100, 100, 200, 'Et', 'N', 'N', 'N', 'Ou', 'N', 'N', 'O', 'N', 'N', 'N'),"
        // Above the reference: not counted.
        " ('P1', 'STEP', '3', '2022-01-03', 'A2', 5, 300, 100, 200, 'Et', 'N', 'N', 'O', 'Ou', 'N', 'N', 'O', 'N', 'N', 'N'),"
        // No volume: in the grids, not in the sentence.
        " ('P1', 'STEP', '3', '2022-01-04', 'A2', 0, 100, 100, 200, 'Et', 'O', 'N', 'O', 'Ou', 'O', 'N', 'O', 'O', 'O', 'O'),"
        // A5: the grids compare the A3 flow, the sentence the A4 flow.
        " ('P1', 'STEP', '3', '2022-01-01', 'A5', 3, 100, 250, 200, 'Ou', 'N', 'N', 'O', 'Et', 'O', 'O', 'N', 'O', 'O', 'O'),"
        " ('P1', 'STEP', '3', '2022-01-02', 'A5', 3, 300, 150, 200, 'Ou', 'N', 'N', 'O', 'Et', 'O', 'O', 'N', 'O', 'O', 'O'),"
        // Another year, another plant.
        " ('P1', 'STEP', '3', '2021-12-31', 'A2', 5, 100, 100, 200, 'Et', 'N', 'N', 'O', 'Ou', 'N', 'N', 'O', 'N', 'N', 'N'),"
        " ('P2', 'STEP', '3', '2022-01-01', 'A2', 5, 100, 100, 200, 'Et', 'N', 'N', 'O', 'Ou', 'N', 'N', 'O', 'N', 'N', 'N')"));
    // For devA2, P1's 2022 A2 days count when they have a volume and an A3 flow at or below the
    // row's debit_reference of 200. The 1st and 2nd qualify, the 3rd (300) and the 4th (volume 0)
    // do not, giving 2. For devA5, only the A5 day whose A4 flow of 150 is at or below 200 counts,
    // giving 1. The 2021 row and P2's row count nowhere.
    const OffBalanceView v = readOffBalance(c(), QStringLiteral("P1"), 2022, 1000);
    EXPECT_EQ(counts(v.a2Local),
              (QStringList{"1314|D.C.O.|Nombre de NC|1", "1314|D.C.O.|Nombre de REDH|0",
                           "1313|DBO5 à 20°C|Nombre de NC|2", "1313|DBO5 à 20°C|Nombre de REDH|1",
                           "1305|Matières en suspension|Nombre de NC|0",
                           "1305|Matières en suspension|Nombre de REDH|0"}));
    EXPECT_EQ(counts(v.a2National), (QStringList{"1314|D.C.O.|Nombre de NC|0", "1314|D.C.O.|Nombre de REDH|0",
                                                 "1313|DBO5 à 20°C|Nombre de NC|1",
                                                 "1313|DBO5 à 20°C|Nombre de REDH|1"}));
    // Only the 1314 and 1313 rows of the A5 local grid are checked. The A5 grids compare the A3
    // flow, so the 1st (A3 100) is counted and the 2nd (A3 300) is not.
    EXPECT_EQ(counts(v.a5Local).mid(0, 4),
              (QStringList{"1314|D.C.O.|Nombre de NC|0", "1314|D.C.O.|Nombre de REDH|1",
                           "1313|DBO5 à 20°C|Nombre de NC|1", "1313|DBO5 à 20°C|Nombre de REDH|0"}));
    EXPECT_EQ(v.devA2, 2);
    EXPECT_EQ(v.devA5, 1);
}

TEST_F(ResultTabsDbTest, OffBalanceSentencesOnBalanceDaysAndAboveTheReference)
{
    exec(QStringLiteral(
        "INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES ('A2', 'R', 'E', '23', '3'),"
        " ('A3', 'R', 'E', '23', '3');"
        "INSERT INTO t_pt_mesure (code_ptm, pmo_code, code_ouvrage, type_ouvrage, type_ouvrage_loc, pmo_loc_globale)"
        " VALUES (1, 'A2', 'P1', 'STEP', '3', 'A2'), (2, 'A3', 'P1', 'STEP', '3', 'A3');"
        // Balance days: two parameter rows of one day count once.
        "INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, da2, da3, da4, da5) VALUES"
        " ('P1', '2022-02-01', '1313', 10, 500, 0, 0), ('P1', '2022-02-01', '1314', 10, 500, 0, 0),"
        " ('P1', '2022-02-02', '1313', 10, 0, 0, 4), ('P1', '2022-02-03', '1313', 0, 100, 1600, 4),"
        " ('P1', '2022-02-04', '1313', 10, 1500, 100, 0);"
        // The A3 inflow above the reference while A2 flows.
        "INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur) VALUES"
        " (2, '2022-03-01', '1', '1552', '23', 1500), (1, '2022-03-01', '1', '1552', '23', 20),"
        " (2, '2022-03-02', '1', '1552', '23', 1500), (1, '2022-03-02', '1', '1552', '23', 0),"
        " (2, '2022-03-03', '1', '1552', '23', 900), (1, '2022-03-03', '1', '1552', '23', 20)"));
    // With reference 1000, a balance day counts once for A2 when da2 is positive and da3 is at or
    // below 1000. That gives 1 February (500) and 2 February (0), while the 4th (1500) is above
    // and the 3rd has no da2. devA2Pc95 keeps the t_mesures_step days where A3 exceeds the
    // reference while A2 is positive. Only 1 March qualifies: 2 March has A2 at 0 and 3 March has
    // A3 at 900.
    OffBalanceView v = readOffBalance(c(), QStringLiteral("P1"), 2022, 1000);
    EXPECT_EQ(v.devA2Bil, 2); // 1 and 2 February
    EXPECT_EQ(v.devA5Bil, 1); // 2 February (the 3rd's A4 flow is above)
    EXPECT_EQ(v.devA2Pc95, 1);
    // A reference of 0: only zero flows count on balance days, and every day
    // with an inflow and a head bypass is above it.
    v = readOffBalance(c(), QStringLiteral("P1"), 2022, 0);
    // With reference 0, only 2 February (da3 0, da4 0) remains for A2 and A5. Both 1 and 3 March
    // have A3 above 0 and A2 at 20.
    EXPECT_EQ(v.devA2Bil, 1);
    EXPECT_EQ(v.devA5Bil, 1);
    EXPECT_EQ(v.devA2Pc95, 2);
}

// --- annual indicators ----------------------------------------------------

TEST(IndicatorRulesTest, OutsideBalancesThresholds)
{
    // The text is read as displayed, with a decimal comma and a grouping space. Empty or up to
    // 10,00 is Window, above that up to 30,00 is NotConform, and anything higher is AboveLimit, "1
    // 030,00" included.
    const QList<std::pair<QString, Shade>> table{
        {"", Shade::Window},           {"10,00", Shade::Window},     {"10,01", Shade::NotConform},
        {"30,00", Shade::NotConform},  {"30,01", Shade::AboveLimit}, {"1 030,00", Shade::AboveLimit},
    };
    for (const auto& [text, shade] : table) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(outsideBalancesShade(text), shade);
    }
}

TEST(IndicatorRulesTest, SludgeSharesAgainstTheShownTotal)
{
    // A zero total shows as 0,00, and so does every share.
    SludgeFigures f = sludgeFigures(SludgeQuantities{});
    EXPECT_EQ(f.total, QStringLiteral("0,00"));
    for (const QString& share : f.shares)
        EXPECT_EQ(share, QStringLiteral("0,00"));

    SludgeQuantities q;
    q.VI = 1.004;
    q.E = 1.004;
    q.C = 1.004; // counted in the total, without a field
    f = sludgeFigures(q);
    // The total 3.012 shows as 3,01 at two decimals.
    EXPECT_EQ(f.total, QStringLiteral("3,01"));
    // 1.004 × 100 / 3.01 (the total as shown), not / 3.012.
    EXPECT_EQ(f.shares[0], QStringLiteral("33,36"));
    // The two quantities that have a field land in shares 0 and 10; a share with no quantity stays
    // 0,00.
    EXPECT_EQ(f.shares[10], QStringLiteral("33,36"));
    EXPECT_EQ(f.shares[1], QStringLiteral("0,00"));
}

TEST(IndicatorRulesTest, ChartSeriesFromTheReturnedSeries)
{
    results::WeeklyMean w;
    // The expectations read each entry as mean, date, daily value and capacity. A -1 drops that
    // point from its series, so the 4 January daily value and the 1 January mean are absent.
    w.series = {{-1, QDate(2022, 1, 1), 6, 12}, {3, QDate(2022, 1, 4), -1, 12}, {4.5, QDate(2023, 1, 1), 3, 0}};
    // In EH every value is scaled by 100/6: daily 6 becomes 100 and 3 becomes 50, mean 3 becomes
    // 50 and 4.5 becomes 75, and capacity 12 becomes 200. Year 2023 with a span of 2 sets the axis
    // from 1 January 2022 to 31 December 2023.
    const LoadChart eh = loadChart(w, false, 2023, 2);
    EXPECT_EQ(eh.title, QStringLiteral("Flux total entrant de DBO5 à 20°C (EH)"));
    EXPECT_EQ(eh.daily, (std::vector<DatedPoint>{{QDate(2022, 1, 1), 100}, {QDate(2023, 1, 1), 50}}));
    EXPECT_EQ(eh.mean, (std::vector<DatedPoint>{{QDate(2022, 1, 4), 50}, {QDate(2023, 1, 1), 75}}));
    EXPECT_EQ(eh.capacity.size(), 3u);
    EXPECT_EQ(eh.capacity[0].value, 200);
    ASSERT_TRUE(eh.axis);
    EXPECT_EQ(eh.axis->first, QDate(2022, 1, 1));
    EXPECT_EQ(eh.axis->second, QDate(2023, 12, 31));
    // In kg/j the values stay as given, with only the title changing.
    const LoadChart kg = loadChart(w, true, 2023, 2);
    EXPECT_EQ(kg.title, QStringLiteral("Flux total entrant de DBO5 à 20°C (kg/j)"));
    EXPECT_EQ(kg.daily[0].value, 6);
    EXPECT_EQ(kg.mean[1].value, 4.5);

    // The flow: unscaled, and the rainfall of every charted day.
    QMap<QDate, double> rain;
    rain.insert(QDate(2022, 1, 4), 7.5);
    rain.insert(QDate(2022, 1, 5), 9); // no inflow that day: not charted
    // Rainfall follows every series date, with 0 where no rain was recorded. 4 January is included
    // even though its daily flow is missing.
    const FlowChart flow = flowChart(w, rain, 2023, 2);
    EXPECT_EQ(flow.title, QStringLiteral("Débit total entrant (m3/j)"));
    EXPECT_EQ(flow.daily, (std::vector<DatedPoint>{{QDate(2022, 1, 1), 6}, {QDate(2023, 1, 1), 3}}));
    EXPECT_EQ(flow.rainfall, (std::vector<DatedPoint>{{QDate(2022, 1, 1), 0}, {QDate(2022, 1, 4), 7.5},
                                                      {QDate(2023, 1, 1), 0}}));

    // Without a daily value: no title, no axis.
    const LoadChart empty = loadChart(results::WeeklyMean{}, true, 2023, 2);
    EXPECT_TRUE(empty.title.isEmpty());
    EXPECT_TRUE(empty.daily.empty());
    EXPECT_FALSE(empty.axis);
}

TEST(IndicatorRulesTest, FrequencyChartAndWheel)
{
    std::vector<double> inflows;
    for (int i = 1; i <= 40; ++i)
        inflows.push_back(100.0 * i);
    // Forty inflows from 100 to 4000, set against a reference flow of 1500.
    const results::Pc95 pc = results::inflowPercentile(inflows, 1500);
    const FrequencyChart f = frequencyChart(pc);
    // Both lines have 22 points. The curve rises from X_MIN at 0 to X_MAX at 100, and the
    // reference line sits at PCDREF.
    ASSERT_EQ(f.curve.size(), 22u);
    ASSERT_EQ(f.reference.size(), 22u);
    EXPECT_EQ(f.curve.front(), (NumberPoint{pc.curve->X_MIN, 0}));
    EXPECT_EQ(f.curve.back(), (NumberPoint{pc.curve->X_MAX, 100}));
    EXPECT_EQ(f.reference[5].y, pc.PCDREF);
    EXPECT_EQ(f.xMin, pc.curve->X_MIN);
    EXPECT_EQ(f.xMax, pc.curve->X_MAX);
    // No curve computed for this plant, year and span: an empty chart.
    EXPECT_TRUE(frequencyChart(std::nullopt).curve.empty());
    // A percentile whose curve is missing also gives empty lines.
    EXPECT_TRUE(frequencyChart(results::Pc95{-1, std::nullopt, 0}).reference.empty());

    // A wheel delta of 120 gives 105.4 %, -120 gives 94 %, and 0 keeps 100 %.
    EXPECT_DOUBLE_EQ(wheelZoomPercent(120), 105.4);
    EXPECT_DOUBLE_EQ(wheelZoomPercent(-120), 94);
    EXPECT_DOUBLE_EQ(wheelZoomPercent(0), 100);
}

TEST_F(ResultTabsDbTest, IndicatorsOfAYear)
{
    // Only P1's 2022 rows with finalite1 'O' feed the view. The 'N' row's 99 quantities and the
    // 2021 COD row must not show.
    exec(QStringLiteral(
        "INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, moy_r, moy_f, moy_f_t_in, moy_f_t_e,"
        " nb_mes_hcn, nb_mes_rt, qte_ms_prod, qte_ms_e) VALUES"
        " ('P1', 2022, '1313', 'O', 95.5, 1.25, 40, 38.75, 3, 10, 12.5, 6),"
        " ('P1', 2022, '1305', 'O', 90, 2, 30, 28, 0, 0, 12.5, 6),"
        " ('P1', 2022, '1350', 'O', 80, 0.5, 2, 1.5, 3001, 10000, 12.5, 6),"
        " ('P1', 2022, '1313', 'N', 1, 1, 1, 1, 9, 10, 99, 99), ('P1', 2021, '1314', 'O', 1, 1, 1, 1, 9, 10, 99, 99);"
        "INSERT INTO t_hist_step (s_id, annee_validite, flux_ref_e) VALUES ('P1', 2022, 1234.5)"));
    // The view is read for year 2022 over a span of 1 with the last flag false. Per the
    // expectations, index 2 holds 1313, index 0 holds 1305, index 1 holds COD and index 5 holds
    // 1350.
    const IndicatorsView v = readIndicators(c(), QStringLiteral("P1"), 2022, 1, false);
    EXPECT_EQ(v.yield[2], QStringLiteral("95,50"));
    EXPECT_EQ(v.removedFlux[2], QStringLiteral("38,75"));
    EXPECT_EQ(v.yield[0], QStringLiteral("90,00"));
    EXPECT_TRUE(v.yield[1].isEmpty()); // no COD row of finality 1
    // The figures match nb_mes_hcn × 100 / nb_mes_rt. For 1313, 3 × 100 / 10 gives 30,00. For
    // 1350, 3001 × 100 / 10000 gives 30,01, just above the 30 threshold. For 1305, 0 of 0 gives an
    // empty cell.
    EXPECT_EQ(v.outsideBalances[2], QStringLiteral("30,00"));
    EXPECT_EQ(v.outsideBalancesShade[2], Shade::NotConform);
    EXPECT_TRUE(v.outsideBalances[0].isEmpty()); // no balance
    EXPECT_EQ(v.outsideBalancesShade[0], Shade::Window);
    EXPECT_EQ(v.outsideBalances[5], QStringLiteral("30,01"));
    EXPECT_EQ(v.outsideBalancesShade[5], Shade::AboveLimit);
    EXPECT_EQ(v.msProduced, QStringLiteral("12,50"));
    EXPECT_EQ(v.sludge.total, QStringLiteral("6,00"));
    EXPECT_EQ(v.sludge.shares[10], QStringLiteral("100,00"));
    // The thousands separator is a no-break space, U+00A0, not a plain space.
    EXPECT_EQ(v.referenceFlow, QString(QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("234,50")));
    // Without data: the mean inflow 0, the percentile missing, empty charts.
    EXPECT_EQ(v.flowMean, QStringLiteral("0,00"));
    EXPECT_TRUE(v.pc95.isEmpty());
    EXPECT_EQ(v.pc95Cause, QStringLiteral("(Données insuffisantes sur A2 pour"));
    EXPECT_EQ(v.pc95Cause2, QStringLiteral("le calcul du PC95)"));
    // With the last flag false, the headings name the maximum of the measurements. With it true,
    // as in the next test, they name the sliding mean.
    EXPECT_EQ(v.loadHeading, QStringLiteral("CBPO (EH) - Max des mesures"));
    EXPECT_EQ(v.flowHeading, QStringLiteral("Max des mesures des débits (m3/j)"));
    EXPECT_TRUE(v.load.daily.empty());
    EXPECT_TRUE(v.frequency.curve.empty());
}

TEST_F(ResultTabsDbTest, InflowMeanMaximaRainfallAndCurveOverTheSpan)
{
    exec(QStringLiteral(
        "INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES ('A2', 'R', 'E', '23', '3'),"
        " ('A3', 'R', 'E', '23', '3');"
        "INSERT INTO t_pt_mesure (code_ptm, pmo_code, code_ouvrage, type_ouvrage, type_ouvrage_loc, pmo_loc_globale)"
        " VALUES (1, 'A2', 'P1', 'STEP', '3', 'A2'), (2, 'A3', 'P1', 'STEP', '3', 'A3'),"
        " (3, 'A3B', 'P1', 'STEP', '3', 'A3');"
        // Every day of 2020 to 2022 an inflow at A3, rising through the year.
        "INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur, code_rem, qualif)"
        " SELECT 2, d, '1', '1552', '23', 100 + EXTRACT(DOY FROM d), '1', '1'"
        " FROM generate_series(TIMESTAMP '2020-01-01', TIMESTAMP '2022-12-31', INTERVAL '1 day') d;"
        // Rainfall at two A3 points on one day: the first by point.
        "INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur, code_rem, qualif)"
        " VALUES (3, '2022-06-01', '1', '1553', '23', 9, '1', '1'), (2, '2022-06-01', '1', '1553', '23', 4, '1', '1'),"
        " (2, '2022-06-02', '1', '1553', '23', 5, '5', '1');"
        "INSERT INTO t_hist_step (s_id, annee_validite, s_debit_n) VALUES ('P1', 2022, 400)"));
    // Two A3 points report rain on 1 June, and the lower point key (2, value 4) wins over point
    // 3's 9. The 2 June row with code_rem 5 is left out, so one day remains.
    const QMap<QDate, double> rain =
        readRainfall(c(), QStringLiteral("P1"), QDate(2022, 1, 1), QDate(2022, 12, 31));
    EXPECT_EQ(rain.size(), 1);
    EXPECT_EQ(rain.value(QDate(2022, 6, 1)), 4);

    const IndicatorsView one = readIndicators(c(), QStringLiteral("P1"), 2022, 1, true);
    // (101 + ... + 465) / 365
    EXPECT_EQ(one.flowMean, QStringLiteral("283,00"));
    EXPECT_EQ(one.flowHeading, QStringLiteral("Max de la moyenne glissante des débits (m3/j)"));
    // 462 matches the mean of the last seven inflows, 459 to 465. Over three years, 2020's day 366
    // lifts the maximum to 463, the mean of 460 to 466.
    EXPECT_EQ(one.flowMaximum, QStringLiteral("462,00"));
    EXPECT_EQ(one.flow.daily.size(), 365u);
    EXPECT_EQ(one.flow.rainfall.size(), 365u);
    // The nominal line comes from s_debit_n (400) in t_hist_step.
    EXPECT_EQ(one.flow.nominal.front().value, 400);
    // The percentile of the two years before, and the curve of the span.
    EXPECT_EQ(one.pc95Cause, QStringLiteral("(Calcul sur 2 années)"));
    EXPECT_EQ(one.frequency.curve.size(), 22u);

    // A span of 3 charts every day from 2020 to 2022 and starts the axis on 1 January 2020.
    const IndicatorsView three = readIndicators(c(), QStringLiteral("P1"), 2022, 3, true);
    EXPECT_EQ(three.flow.daily.size(), 366u + 365 + 365);
    ASSERT_TRUE(three.flow.axis);
    EXPECT_EQ(three.flow.axis->first, QDate(2020, 1, 1));
    EXPECT_EQ(three.flowMaximum, QStringLiteral("463,00")); // 2020 is a leap year
}

// --- surprise inspections -------------------------------------------------

namespace {

// Adds four points: entry point 10 (A3, file E), sludge point 11 (S1, file B, fraction 25, support
// 6), point 12 of category L with file X, and point 13 of category P. Parameters 1313 and 1301 are
// frequent in one column each and 1399 in neither. Remarks 1 and 10 are in use and remark 3 is
// not.
class InspectionsDbTest : public ResultTabsDbTest {
protected:
    void SetUp() override
    {
        ResultTabsDbTest::SetUp();
        exec(QStringLiteral(
            "INSERT INTO l_type_locpt (code, categorie, file, f_analysee, support) VALUES"
            " ('A3', 'R', 'E', '23', '3'), ('S1', 'R', 'B', '25', '6'), ('Z', 'L', 'X', '23', '3'),"
            " ('2', 'P', 'E', '23', '3');"
            "INSERT INTO t_pt_mesure (code_ptm, pmo_code, pmo_libelle, code_ouvrage, type_ouvrage, type_ouvrage_loc,"
            " pmo_loc_globale) VALUES (10, 'E', 'Entrée', 'P1', 'STEP', '3', 'A3'),"
            " (11, 'B', 'Boues', 'P1', 'STEP', '3', 'S1'), (12, 'Z', 'Autre', 'P1', 'STEP', '3', 'Z'),"
            " (13, 'PH', 'Physique', 'P1', 'STEP', '3', '2');"
            "INSERT INTO l_param_as (code, lib_long, frequent, frequentb, insituanalyse) VALUES"
            " ('1313', 'DBO5', '1', 'Z', '2'), ('1301', 'Température', 'Z', '1', '1'), ('1399', 'Rare', 'Z', 'Z', '2');"
            "INSERT INTO l_unites (code_unite, libelle) VALUES ('175', 'mg/L'), ('180', 'mg/kg MS'), ('190', 'kg/j');"
            "INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t, code_unite_tb, code_unite_tm) VALUES"
            " ('1313', '175', '175', '180', '190'), ('1301', '175', '175', '180', '190');"
            "INSERT INTO l_remarque (code_remarque, mnemonique, utilise, signe) VALUES ('1', 'Normal', 'O', NULL),"
            " ('10', '<LQ', 'O', '<'), ('3', 'Ancien', 'N', NULL)"));
    }
    // Builds an entry on point 10 for 1313 on 3 May 2022 with remark 1, value 12.5 and laboratory
    // 7. The fraction and unit are left unset; the stored rows show them taken from the point.
    InspectionEntry entry(int point = 10, const QString& param = QStringLiteral("1313"),
                          const QDate& date = QDate(2022, 5, 3))
    {
        InspectionEntry e;
        e.date = date;
        e.codePtm = point;
        e.codeParam = param;
        e.codeRem = QStringLiteral("1");
        e.value = 12.5;
        e.laboratory = 7;
        return e;
    }
    // Reads every stored column, ordered by the full key so the list compares stably. In the
    // expected strings, NULL shows as ∅.
    QStringList stored()
    {
        return rows(QStringLiteral("SELECT code_ptm, date_mesure::date, finalite, code_param, f_analysee, valeur, code_rem,"
                                   " par_calcul, code_u, methode, qualif, statut, accreana, comana, dhanalyse,"
                                   " insituanalyse, laboratoire, ldana, lqana, lsana, producteur, support"
                                   " FROM t_mesures_step ORDER BY code_ptm, date_mesure, code_param, f_analysee"));
    }
};

} // namespace

TEST_F(InspectionsDbTest, Lists)
{
    const InspectionList points = inspectionPoints(c(), QStringLiteral("P1"));
    // Point 13, of category P, is left out. 1399 is frequent in neither column and remark 3 is not
    // in use, so each is missing from its list.
    EXPECT_EQ(points.codes, (QStringList{"10", "11", "12"}));
    EXPECT_EQ(points.texts[0], QStringLiteral("E|Entrée"));
    const InspectionList params = inspectionParameters(c());
    EXPECT_EQ(params.codes, (QStringList{"1313", "1301"}));
    EXPECT_EQ(params.texts[1], QStringLiteral("1301|Température"));
    const InspectionList remarks = inspectionRemarks(c());
    EXPECT_EQ(remarks.codes, (QStringList{"1", "10"}));
    EXPECT_EQ(remarks.texts, (QStringList{"Normal", "<LQ"}));
    // The panel can show only when the point, the parameter and the remark are all listed. Each
    // false case has exactly one of them missing.
    EXPECT_TRUE(panelCanShow(points, params, remarks, 10, QStringLiteral("1313"), QStringLiteral("10")));
    EXPECT_FALSE(panelCanShow(points, params, remarks, 13, QStringLiteral("1313"), QStringLiteral("1")));
    EXPECT_FALSE(panelCanShow(points, params, remarks, 10, QStringLiteral("1399"), QStringLiteral("1")));
    EXPECT_FALSE(panelCanShow(points, params, remarks, 10, QStringLiteral("1313"), QStringLiteral("3")));
}

TEST_F(InspectionsDbTest, UnitByTheLocationsFile)
{
    // Files E and R map to CODE_UNITE_T and B to CODE_UNITE_TB. M, an empty file and, as point 12
    // shows, file X fall to CODE_UNITE_TM.
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("E")), QStringLiteral("CODE_UNITE_T"));
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("R")), QStringLiteral("CODE_UNITE_T"));
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("B")), QStringLiteral("CODE_UNITE_TB"));
    EXPECT_EQ(unitColumnOfFile(QStringLiteral("M")), QStringLiteral("CODE_UNITE_TM"));
    EXPECT_EQ(unitColumnOfFile(QString()), QStringLiteral("CODE_UNITE_TM"));
    // Mode L returns the unit's label and mode C its code. An unknown point, or a parameter
    // without a unit row, gives an empty string.
    EXPECT_EQ(inspectionUnit(c(), 10, QStringLiteral("1313"), QStringLiteral("L")), QStringLiteral("mg/L"));
    EXPECT_EQ(inspectionUnit(c(), 11, QStringLiteral("1313"), QStringLiteral("L")), QStringLiteral("mg/kg MS"));
    EXPECT_EQ(inspectionUnit(c(), 11, QStringLiteral("1313"), QStringLiteral("C")), QStringLiteral("180"));
    EXPECT_EQ(inspectionUnit(c(), 12, QStringLiteral("1313"), QStringLiteral("C")), QStringLiteral("190"));
    EXPECT_EQ(inspectionUnit(c(), 99, QStringLiteral("1313"), QStringLiteral("C")), QString());
    EXPECT_EQ(inspectionUnit(c(), 10, QStringLiteral("1399"), QStringLiteral("C")), QString());
}

TEST_F(InspectionsDbTest, InsertUpdateDeleteByFullKey)
{
    InspectionEntry e = entry();
    ASSERT_TRUE(insertInspection(c(), e).ok);
    // A B point: its fraction, support and unit.
    InspectionEntry b = entry(11);
    b.codeRem = QStringLiteral("10");
    b.laboratory = -1;
    ASSERT_TRUE(insertInspection(c(), b).ok);
    // Both stored rows have finality 9 and par_calcul O. Each takes its point's fraction and
    // support (23 and 3, then 25 and 6) and the unit of its file column. Laboratory -1 is stored
    // as NULL, and remark 10 also copies 12.5 into lqana.
    EXPECT_EQ(stored(), (QStringList{
                            "10|2022-05-03|9|1313|23|12.5|1|O|175|0|4|A|1||∅|2|7|∅|∅|∅|0|3",
                            "11|2022-05-03|9|1313|25|12.5|10|O|180|0|4|A|1||∅|2|∅|∅|12.5|∅|0|6",
                        }));

    // The same key again is refused and writes nothing.
    const InspectionWrite again = insertInspection(c(), e);
    EXPECT_FALSE(again.ok);
    EXPECT_TRUE(again.duplicate);
    EXPECT_EQ(inspectionWriteMessage(again), QStringLiteral("Cette mesure existe déjà"));
    EXPECT_EQ(stored().size(), 2);

    // A row of the same point, date and parameter in another fraction is
    // another key: the update and the deletion leave it.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur,"
                        " code_rem, code_u) VALUES (10, '2022-05-03', '9', '1313', '3', 1, '1', '175')"));
    // The key carries the naive date-time the row was stored with, plus the fraction 23 that the
    // insert took from point 10.
    const InspectionKey key{10, db::naiveDateTime(QDate(2022, 5, 3)), QStringLiteral("1313"), QStringLiteral("23")};
    InspectionEntry moved = e;
    moved.date = QDate(2022, 7, 14);
    moved.value = 8;
    ASSERT_TRUE(updateInspection(c(), key, moved).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ptm, date_mesure::date, f_analysee, valeur FROM t_mesures_step"
                                  " WHERE code_ptm = 10 ORDER BY date_mesure, f_analysee")),
              (QStringList{"10|2022-05-03|3|1", "10|2022-07-14|23|8"}));
    // The old key is gone: modifying it again does nothing and says so.
    const InspectionWrite gone = updateInspection(c(), key, moved);
    EXPECT_FALSE(gone.ok);
    EXPECT_FALSE(gone.duplicate);
    EXPECT_EQ(inspectionWriteMessage(gone), QStringLiteral("Erreur d'enregistrement (la mesure n'existe plus)"));
    // Moving onto an existing key is a conflict.
    const InspectionKey movedKey{10, db::naiveDateTime(QDate(2022, 7, 14)), QStringLiteral("1313"),
                                 QStringLiteral("23")};
    InspectionEntry onto = moved;
    onto.codePtm = 11;
    onto.date = QDate(2022, 5, 3);
    // On point 11 the entry takes that point's fraction 25, which matches the stored B row's key,
    // so the update is reported as a duplicate.
    EXPECT_TRUE(updateInspection(c(), movedKey, onto).duplicate);
    // Any other refusal is an error of its own.
    InspectionEntry tooLong = moved;
    // The database refuses this parameter code, so the update is neither ok nor a duplicate.
    tooLong.codeParam = QStringLiteral("131300");
    const InspectionWrite refused = updateInspection(c(), movedKey, tooLong);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.duplicate);
    EXPECT_TRUE(inspectionWriteMessage(refused).startsWith(QStringLiteral("Erreur d'enregistrement (")));

    // The first deletion removes the moved row; the second finds nothing and is not ok.
    ASSERT_TRUE(deleteInspection(c(), movedKey).ok);
    EXPECT_FALSE(deleteInspection(c(), movedKey).ok);
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ptm, date_mesure::date, f_analysee FROM t_mesures_step"
                                  " ORDER BY code_ptm, f_analysee")),
              (QStringList{"10|2022-05-03|3", "11|2022-05-03|25"}));
}

TEST_F(InspectionsDbTest, ListedRowsOfTheYear)
{
    // One 2022 row on point 10 and one 2021 row on point 11, both with units known to L_UNITES.
    ASSERT_TRUE(insertInspection(c(), entry(10, "1313", QDate(2022, 5, 3))).ok);
    ASSERT_TRUE(insertInspection(c(), entry(11, "1301", QDate(2021, 5, 3))).ok);
    // A unit unknown to L_UNITES: not listed.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur,"
                        " code_rem, code_u) VALUES (10, '2022-06-01', '9', '1313', '23', 1, '1', '999')"));
    // Without the year filter only S_ID is bound, and both known-unit rows are listed.
    db::Query all(c(), inspectionListSql(false));
    all.bind(QStringLiteral("S_ID"), QStringLiteral("P1"));
    all.open();
    EXPECT_EQ(all.rowCount(), 2);
    db::Query year(c(), inspectionListSql(true));
    year.bind(QStringLiteral("S_ID"), QStringLiteral("P1"));
    // DEBUT and FIN, set to 1 January 2022 and 2023, keep only the 2022 row, whose unit label and
    // fraction come back in LIBELLE and F_ANALYSEE.
    year.bind(QStringLiteral("DEBUT"), db::naiveDateTime(QDate(2022, 1, 1)));
    year.bind(QStringLiteral("FIN"), db::naiveDateTime(QDate(2023, 1, 1)));
    year.open();
    ASSERT_EQ(year.rowCount(), 1);
    year.first();
    EXPECT_EQ(year[QStringLiteral("LIBELLE")].toString(), QStringLiteral("mg/L"));
    EXPECT_EQ(year[QStringLiteral("F_ANALYSEE")].toString(), QStringLiteral("23"));
}

TEST_F(InspectionsDbTest, RecalculationAfterAPhysicalPointDeletionKeepsTheInspections)
{
    ASSERT_TRUE(insertInspection(c(), entry()).ok);
    // A computed row of the same regulatory point, of the finality the
    // physical point measures: the recalculation replaces it (the point has
    // no formula left, so by nothing).
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, finalite, code_param, f_analysee, valeur,"
                        " code_rem, code_u, par_calcul) VALUES (10, '2022-05-03', '1', '1313', '23', 4, '1', '175', 'O'),"
                        " (13, '2022-05-03', '1', '1313', '23', 6, '1', '175', 'N')"));
    planttest::QuietCardHost host;
    CardComputations computations;
    // The card keeps only the regulatory-point computations taken from cardComputations().
    computations.regulatoryPoints = cardComputations().regulatoryPoints;
    CardState state(QStringLiteral("P1"), false, host, computations);
    // Reporting a physical point's deletion and then recalculating removes point 10's computed
    // finality 1 row. The finality 9 inspection and point 13's measured row, with par_calcul N,
    // stay.
    state.physicalPointDeleted(false);
    ASSERT_TRUE(state.DoRecalcul());
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ptm, finalite, valeur FROM t_mesures_step ORDER BY code_ptm")),
              (QStringList{"10|9|12.5", "13|1|6"}));
}
