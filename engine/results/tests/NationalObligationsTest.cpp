/*
 * Tests of CalculObligationEur, which turns each plant's yearly settings into national
 * obligations. The fixture fills three reference tables: order brackets in l_directives, sample
 * counts in l_nb_echant and sensitive zones in l_zs. Each test adds yearly rows to t_hist_step and
 * zone links in t_rejet, runs the calculation over a plant selection and an optional period, then
 * reads back t_oblig_e, t_oblig_e_m and the sensitivity flags rewritten into t_hist_step. Expected
 * rows are columns joined by '|', with ∅ where a value is absent.
 */
#include "EngineTestSupport.h"

#include "engine/results/NationalObligations.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

// The fixture for the national calculation. SetUp loads the reference data once per test, and the
// protected helpers let each test stay a short list of inserts and expectations.
class NationalObligationsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Order "1": plants of more than 2,000 EH, and a second bracket for the
        // nitrogen-sensitive ones of more than 10,000 EH. Yields and
        // concentrations are texts, with either decimal separator.
        exec(QStringLiteral(
            "INSERT INTO l_directives (ar_code, ar_n, ar_p, ar_m, ar_ppa_min, ar_ppa_max, ar_pe_min, ar_pe_max,"
            " ar_capn_min, ar_capn_max, ar_r_dbo, ar_c_dbo, ar_rd_dbo, ar_r_dco, ar_c_dco, ar_rd_dco,"
            " ar_r_mes, ar_c_mes, ar_rd_mes, ar_r_n, ar_c_n, ar_r_p, ar_c_p, ar_e_m) VALUES"
            " ('1', 'N', 'N', 'N', -1, 1000000, -1, 1000000, 1999, 10000, '80', '25', '50', '75', '125', '250',"
            "  '90', '35', '85', '', '', '', '', 'N'),"
            " ('1', 'O', 'N', 'N', -1, 1000000, -1, 1000000, 1999, 1000000, '80', '25', '50', '75', '125', '250',"
            "  '90', '35', '85', '70', '15', '', '', 'O'),"
            " ('1', 'N', 'N', 'N', -1, 1000000, -1, 1000000, 9999, 1000000, '80', '', '', '75', '125', '250',"
            "  '90', '35', '85', '70', '12,5', '80', '2.5', 'N'),"
            // Order "2": the same plants match twice.
            " ('2', 'N', 'N', 'N', -1, 1000000, -1, 1000000, 0, 1000000, '60', '', '', '', '', '', '', '', '',"
            "  '', '', '', '', 'O'),"
            " ('2', 'N', 'N', 'N', -1, 1000000, -1, 1000000, 0, 1000000, '70', '', '', '', '', '', '', '', '',"
            "  '', '', '', '', 'O')"));
        // Counts per parameter, size range and sensitivity: '-' is the general row, 'N' and 'P'
        // the nitrogen- and phosphorus-sensitive rows. The tests show that total nitrogen (1551)
        // takes its count from 1319's rows: at 12,000 EH it gets 12 from the 1319 '-' row, not the
        // 99 on its own row.
        exec(QStringLiteral(
            "INSERT INTO l_nb_echant (param, cap_eh_min, cap_eh_max, sensibilite, nb_echant) VALUES"
            " ('1313', 2000, 9999, '-', 12), ('1314', 2000, 9999, '-', 24), ('1305', 2000, 9999, '-', 24),"
            " ('1313', 10000, 49999, '-', 52), ('1314', 10000, 49999, '-', 52), ('1305', 10000, 49999, '-', 104),"
            " ('1319', 2000, 9999, '-', 4), ('1319', 2000, 9999, 'N', 6), ('1350', 2000, 9999, 'P', 8),"
            " ('1319', 10000, 49999, '-', 12), ('1319', 10000, 49999, 'N', 24),"
            " ('1350', 10000, 49999, '-', 12), ('1350', 10000, 49999, 'P', 24),"
            " ('1551', 10000, 49999, '-', 99)"));
        // Zones with nitrogen and phosphorus treatment flags and optional start dates. A NULL date
        // applies to every year. FR_HZS_00000 counts as outside any zone even though both of its
        // flags are 'O'.
        exec(QStringLiteral(
            "INSERT INTO l_zs (zs_id, zs_trait_n, zs_trait_p, zs_ar_n, zs_ar_p) VALUES"
            " ('FR_HZS_00000', 'O', 'O', NULL, NULL),"
            " ('ZONE_N2021', 'O', 'N', '2021-06-01', NULL),"
            " ('ZONE_NP', 'O', 'O', NULL, '2020-01-01')"));
    }

    // Both sensitivity flags start as 'X', so a test can tell which yearly rows the calculation
    // rewrote. Any 'X' left over means the row was never reached.
    void addYear(const QString& plant, int year, const QString& order, int capacity, int pollution = 5000,
                 const QString& sensM = QStringLiteral("N"))
    {
        exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_ar_nat, a_pol_p, s_cap_eh, s_sens_m,"
                            " s_sens_n, s_sens_p) VALUES (:S, :A, :O, :P, :C, :M, 'X', 'X')"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("A"), year},
              {QStringLiteral("O"), order},
              {QStringLiteral("P"), pollution},
              {QStringLiteral("C"), capacity},
              {QStringLiteral("M"), sensM}});
    }
    // Links the plant to a zone through t_rejet. A plant without this row is treated as outside
    // sensitive zones.
    void setZone(const QString& plant, const QString& zone)
    {
        exec(QStringLiteral("INSERT INTO t_rejet (s_id, zs_id) VALUES (:S, :Z)"),
             {{QStringLiteral("S"), plant}, {QStringLiteral("Z"), zone}});
    }
    // One string per parameter, ordered by code, holding the six obligation columns.
    QStringList obligations(const QString& plant, int year)
    {
        return rows(QStringLiteral("SELECT code_param, r_elim_min, c_max_s, c_redhib_s, nb_mes_an, nb_ech_modif"
                                   " FROM t_oblig_e WHERE code_step = :S AND annee_validite = :A ORDER BY code_param"),
                    {{QStringLiteral("S"), plant}, {QStringLiteral("A"), year}});
    }
    // Returns an empty string when no t_oblig_e_m row exists for that plant and year.
    QString treatment(const QString& plant, int year)
    {
        return rows(QStringLiteral("SELECT trait_m_oblig FROM t_oblig_e_m WHERE code_step = :S AND annee_validite = :A"),
                    {{QStringLiteral("S"), plant}, {QStringLiteral("A"), year}})
            .join(',');
    }
    // The nitrogen flag followed by the phosphorus flag: "ON" means sensitive to nitrogen only.
    QString flags(const QString& plant, int year)
    {
        return rows(QStringLiteral("SELECT s_sens_n || s_sens_p FROM t_hist_step WHERE s_id = :S AND annee_validite = :A"),
                    {{QStringLiteral("S"), plant}, {QStringLiteral("A"), year}})
            .join(',');
    }
    // Widens the year bounds to 1 January of the first year and 31 December of the last. An absent
    // bound is passed as nullopt, and the tests show it leaves the period open. An empty plant
    // list processes every plant.
    void run(const CodeList& plants, std::optional<int> first = {}, std::optional<int> last = {})
    {
        CalculObligationEur(conn(), plants, first ? std::optional(day(*first, 1, 1)) : std::nullopt,
                            last ? std::optional(day(*last, 12, 31)) : std::nullopt);
    }
};

// At 5,000 EH, order "1" matches two brackets on capacity (1999–10000 and 1999–1000000). The
// non-sensitive plant keeps only the one whose ar_n is 'N'. The counts come from the 2000–9999 '-'
// rows: 24, 12 and 24.
TEST_F(NationalObligationsTest, ObligationsOfAYearlyRow)
{
    addYear(QStringLiteral("P1"), 2016, QStringLiteral("1"), 5000);
    setZone(QStringLiteral("P1"), QStringLiteral("FR_HZS_00000"));
    run({QStringLiteral("P1")});

    // BOD5, COD, suspended solids; no nitrogen or phosphorus yield in the bracket.
    EXPECT_EQ(obligations(QStringLiteral("P1"), 2016),
              (QStringList{"1305|90|35|85|24|N", "1313|80|25|50|12|N", "1314|75|125|250|24|N"}));
    // The bracket's ar_e_m is 'N'.
    EXPECT_EQ(treatment(QStringLiteral("P1"), 2016), QStringLiteral("N"));
    // Outside any sensitive zone whatever the zone's own flags.
    EXPECT_EQ(flags(QStringLiteral("P1"), 2016), QStringLiteral("NN"));

    // The progress display and the log section.
    ASSERT_FALSE(m_prompts.events().isEmpty());
    // The run opens a progress display with this title and a value of 1, then closes its log
    // section with a fixed end line.
    EXPECT_EQ(m_prompts.events().first().text, QStringLiteral("Calcul : Obligations nationale"));
    EXPECT_EQ(m_prompts.events().first().value, 1);
    EXPECT_TRUE(logLines().contains(QStringLiteral("FIN DES CALCULS (CONFORMITE NATIONALE) : samedi 1 mars 2025 à 10:20:30")));
}

// Of the brackets, 12,000 EH fits only the third, which is non-sensitive with a 9999 minimum. Its
// '12,5' becomes 12.5, its empty BOD5 concentrations become ∅, and the nitrogen and phosphorus
// rows get 0 as their redhibitory concentration.
TEST_F(NationalObligationsTest, TextValuesAndTheNitrogenAndPhosphorusRows)
{
    // 12,000 EH outside sensitive zones: the third bracket, whose values are
    // written with a comma or a point, and whose BOD5 concentrations are empty.
    addYear(QStringLiteral("P1"), 2016, QStringLiteral("1"), 12000);
    run({QStringLiteral("P1")});
    // The counts come from the 10000–49999 rows: 104, 52 and 52, 12 for 1350, and 12 for 1551
    // through 1319's '-' row.
    EXPECT_EQ(obligations(QStringLiteral("P1"), 2016),
              (QStringList{"1305|90|35|85|104|N", "1313|80|∅|∅|52|N", "1314|75|125|250|52|N", "1350|80|2.5|0|12|N",
                           "1551|70|12.5|0|12|N"}));
}

// The start date falls in mid-2021, yet the whole of 2021 counts as sensitive. Only the year of
// the date matters.
TEST_F(NationalObligationsTest, SensitiveZoneFromItsYear)
{
    // Nitrogen required from 2021: 2020 stays outside, 2021 on is sensitive.
    for (int year : {2020, 2021})
        addYear(QStringLiteral("P1"), year, QStringLiteral("1"), 5000);
    setZone(QStringLiteral("P1"), QStringLiteral("ZONE_N2021"));
    // A requirement without a date applies to every year.
    addYear(QStringLiteral("P2"), 2016, QStringLiteral("0"), 5000);
    setZone(QStringLiteral("P2"), QStringLiteral("ZONE_NP"));
    run({});

    EXPECT_EQ(flags(QStringLiteral("P1"), 2020), QStringLiteral("NN"));
    // Sensitivity to nitrogen selects the 'O' bracket, with a nitrogen yield of 70 and a
    // concentration of 15.
    EXPECT_EQ(flags(QStringLiteral("P1"), 2021), QStringLiteral("ON"));
    EXPECT_EQ(flags(QStringLiteral("P2"), 2016), QStringLiteral("ON")); // phosphorus from 2020 only
    // 2021 takes the nitrogen-sensitive bracket and the "N" sample rows of
    // total nitrogen's "1319".
    EXPECT_EQ(obligations(QStringLiteral("P1"), 2021),
              (QStringList{"1305|90|35|85|24|N", "1313|80|25|50|12|N", "1314|75|125|250|24|N", "1551|70|15|0|6|N"}));
    // The 'O' bracket's ar_e_m.
    EXPECT_EQ(treatment(QStringLiteral("P1"), 2021), QStringLiteral("O"));
    // An order "0": flags only, no obligation.
    EXPECT_TRUE(obligations(QStringLiteral("P2"), 2016).isEmpty());
    EXPECT_EQ(treatment(QStringLiteral("P2"), 2016), QString());
}

// When the count of matching brackets is not exactly one, no obligation is written. Both failing
// cases still receive an 'N' treatment row.
TEST_F(NationalObligationsTest, NoSingleBracketMeansNoObligation)
{
    addYear(QStringLiteral("P1"), 2016, QStringLiteral("2"), 5000);  // two brackets match
    addYear(QStringLiteral("P1"), 2015, QStringLiteral("1"), 500);   // none matches
    run({QStringLiteral("P1")});
    EXPECT_TRUE(obligations(QStringLiteral("P1"), 2016).isEmpty());
    EXPECT_TRUE(obligations(QStringLiteral("P1"), 2015).isEmpty());
    EXPECT_EQ(treatment(QStringLiteral("P1"), 2016), QStringLiteral("N"));
    EXPECT_EQ(treatment(QStringLiteral("P1"), 2015), QStringLiteral("N"));
}

// The weekly-load hook is replaced so that the test controls the load and records each call. From
// 2017, the year two back is asked for with a delta of 1. A result of 150 kg/day gives 2,500 EH,
// while a result of 0 leaves the capacity alone.
TEST_F(NationalObligationsTest, SizeFromTheWeeklyLoadFrom2017)
{
    // 1,500 EH of capacity; a weekly load of 150 kg/day two years before
    // makes 2,500 EH, which enters the first bracket.
    QList<std::tuple<int, int, QString>> asked;
    ResultSteps steps = ResultSteps::unavailable();
    steps.Moyenne_Hebdo_Flux = [&asked](db::Connection&, int annee, int delta, const QString& plant) {
        asked.append({annee, delta, plant});
        return annee == 2015 ? 150.0 : 0.0;
    };
    // The replaced steps apply for as long as scope lives.
    ResultStepsScope scope(steps);
    for (int year : {2016, 2017, 2018})
        addYear(QStringLiteral("P1"), year, QStringLiteral("1"), 1500);
    run({QStringLiteral("P1")});

    // 1,500 EH matches no bracket, because every bracket starts above 1999.
    EXPECT_TRUE(obligations(QStringLiteral("P1"), 2016).isEmpty()); // before 2017: the capacity alone
    EXPECT_EQ(obligations(QStringLiteral("P1"), 2017).size(), 3);
    EXPECT_TRUE(obligations(QStringLiteral("P1"), 2018).isEmpty()); // 2016's load is 0
    // 2016 never calls the hook: only 2017 and 2018 ask, for 2015 and 2016.
    EXPECT_EQ(asked, (QList<std::tuple<int, int, QString>>{{2015, 1, "P1"}, {2016, 1, "P1"}}));
}

// The stale '9999' rows show what a run deletes. P1 2019 falls outside the period, and P2 is not
// selected, so both stay. P3 is selected but has no yearly rows, and its row disappears. The
// selected years of P1 are rebuilt with their three rows.
TEST_F(NationalObligationsTest, OnlyTheYearsOfThePeriodAndThePlantsOfTheSelection)
{
    for (int year : {2019, 2020, 2021})
        addYear(QStringLiteral("P1"), year, QStringLiteral("1"), 5000);
    addYear(QStringLiteral("P2"), 2020, QStringLiteral("1"), 5000);
    // Stale rows: outside the period, of another plant, of a plant that no longer has yearly rows.
    for (const auto& [plant, year] : {std::pair{"P1", 2019}, std::pair{"P2", 2020}, std::pair{"P3", 2020}})
        exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min)"
                            " VALUES (:S, '9999', :A, 1)"),
             {{QStringLiteral("S"), QString::fromLatin1(plant)}, {QStringLiteral("A"), year}});

    run({QStringLiteral("P1"), QStringLiteral("P3")}, 2020, 2021);
    EXPECT_EQ(rows(QStringLiteral("SELECT code_step, annee_validite, COUNT(*) FROM t_oblig_e"
                                  " GROUP BY 1, 2 ORDER BY 1, 2")),
              (QStringList{"P1|2019|1", "P1|2020|3", "P1|2021|3", "P2|2020|1"}));
    // The flags outside the run's scope keep their 'X' values.
    EXPECT_EQ(flags(QStringLiteral("P1"), 2019), QStringLiteral("XX")); // untouched
    EXPECT_EQ(flags(QStringLiteral("P2"), 2020), QStringLiteral("XX"));

    // With no period, every year of the selection.
    run({QStringLiteral("P1")});
    EXPECT_EQ(obligations(QStringLiteral("P1"), 2019).size(), 3);

    // A re-run writes the same rows.
    run({});
    const QStringList before = rows(QStringLiteral("SELECT * FROM t_oblig_e ORDER BY 1, 2, 3"));
    // The count is 12: three years of P1 plus P2's 2020, at three rows each. P2's stale row is
    // gone too.
    EXPECT_EQ(before.size(), 12);
    run({});
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_oblig_e ORDER BY 1, 2, 3")), before);
}

TEST_F(NationalObligationsTest, RejectedRowIsLoggedAndTheOthersAreKept)
{
    // A CHECK constraint that refuses only 1314 simulates a failing insert. The other parameters
    // and the treatment row must still be written.
    exec(QStringLiteral("ALTER TABLE t_oblig_e ADD CONSTRAINT test_reject CHECK (code_param <> '1314')"));
    addYear(QStringLiteral("P1"), 2016, QStringLiteral("1"), 5000);
    run({QStringLiteral("P1")});
    EXPECT_EQ(obligations(QStringLiteral("P1"), 2016), (QStringList{"1305|90|35|85|24|N", "1313|80|25|50|12|N"}));
    EXPECT_EQ(treatment(QStringLiteral("P1"), 2016), QStringLiteral("N"));
    const QStringList log = logLines();
    const auto line = std::find_if(log.begin(), log.end(), [](const QString& l) {
        // The log line names the plant, the parameter and the year, then opens a bracket for the
        // error.
        return l.startsWith(QStringLiteral("Erreur lors de l'insertion dans T_OBLIG_E (P1, 1314, 2016) ["));
    });
    EXPECT_NE(line, log.end()) << log.join('\n').toStdString();
}

} // namespace
