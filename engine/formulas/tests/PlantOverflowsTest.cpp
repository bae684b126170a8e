// The plant's bypass overflows (T_DEVERS_J), over a database.

#include "NetworkDbTest.h"

#include "engine/formulas/PlantOverflows.h"

#include "platform/db/Value.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::formulas;
using namespace quendal::formulatest;

namespace {

const QString kP1 = QStringLiteral("P1");

// A plant with one point at each location of the balance.
class PlantOverflowsTest : public NetworkDbTest {
protected:
    void SetUp() override
    {
        NetworkDbTest::SetUp();
        addPlant(kP1);
        a2 = point(kP1, QStringLiteral("A2"), QStringLiteral("A2"));
        a3 = point(kP1, QStringLiteral("A3"), QStringLiteral("A3"));
        a4 = point(kP1, QStringLiteral("A4"), QStringLiteral("A4"));
        a5 = point(kP1, QStringLiteral("A5"), QStringLiteral("A5"));
        a7 = point(kP1, QStringLiteral("A7"), QStringLiteral("A7"));
    }

    // March 2024.
    void run(const results::CodeList& plants = {kP1})
    {
        CalculDEVERS_J(conn(), plants, db::naiveDateTime(d(1)), db::naiveDateTime(d(31)));
    }

    QStringList overflows(const char* columns)
    {
        return rows(QStringLiteral("SELECT %1 FROM t_devers_j ORDER BY code_ouvr, date_mesure, type_dev")
                        .arg(QLatin1String(columns)));
    }

    int a2 = 0, a3 = 0, a4 = 0, a5 = 0, a7 = 0;
};

TEST_F(PlantOverflowsTest, ABalanceDayHasNoOverflowRow)
{
    // Day 1: an outlet BOD5 analysis, whatever its value or remark code.
    measure(a2, d(1), "1552", 100);
    measure(a5, d(1), "1552", 40);
    measure(a4, d(1), "1313", 0, "1", "0");
    measure(a2, d(2), "1552", 100);
    // An outlet BOD5 left out (QUALIF "2") or of another finality does not
    // make a balance day.
    measure(a2, d(3), "1552", 100);
    qualified(a4, d(3), "1313", 5, "1", "1", "23", "2");
    measure(a2, d(4), "1552", 100);
    measure(a4, d(4), "1313", 5, "2");
    run();
    EXPECT_EQ(overflows("date_mesure, type_dev, volume, bilan_as"),
              (QStringList{QStringLiteral("2024-03-02|A2|100|N"), QStringLiteral("2024-03-03|A2|100|N"),
                           QStringLiteral("2024-03-04|A2|100|N")}));
}

TEST_F(PlantOverflowsTest, HeadAndInProcessBypassOnOneDay)
{
    // COD: A2 100 m3 at 500 mg/L, A5 50 m3 at 100, inflow 1000 m3 at 700,
    // outlet 900 m3 at 50, external inputs 20 m3 at 1000.
    for (const auto& [ptm, flow, cod] : {std::tuple{a2, 100.0, 500.0}, std::tuple{a5, 50.0, 100.0},
                                         std::tuple{a3, 1000.0, 700.0}, std::tuple{a4, 900.0, 50.0},
                                         std::tuple{a7, 20.0, 1000.0}}) {
        measure(ptm, d(1), "1552", flow);
        measure(ptm, d(1), "1314", cod);
    }
    run();
    // Outflow 900 + 50 + 100, inflow flux 700 + 20 + 50, outflow flux 45 + 5 + 50.
    const QString balance = QStringLiteral("1050|770|100|95.2380952381|87.012987013");
    EXPECT_EQ(overflows("type_dev, volume, flux_dco, debit_a3, debit_a4, debit_a7, debit_ax, flux_a3_dco, flux_a4_dco,"
                        " flux_a7_dco, flux_ax_dco, debit_s_dco, flux_e_dco, flux_s_dco, conc_dco, rend_dco"),
              (QStringList{QStringLiteral("A2|100|50|1000|900|20|50|700|45|20|5|") + balance,
                           QStringLiteral("A5|50|5|1000|900|20|100|700|45|20|50|") + balance}));
    // Nothing to judge without obligations; no reference inflow.
    EXPECT_EQ(overflows("inf_min_r_dco, sup_max_c_dco, sup_redh_dco, sup_max_f_dco, inf_min_r_eu_dco, etou_dco,"
                        " debit_reference"),
              (QStringList{QStringLiteral("S|S|S|S|S|Et|0"), QStringLiteral("S|S|S|S|S|Et|0")}));
}

TEST_F(PlantOverflowsTest, MissingFluxesTakeTheYearlyMeans)
{
    // The inflow's BOD5 of the year: 200 kg over 1000 m3 in March, 200 kg
    // over 500 m3 in June (outside the period); a day without BOD5 carries
    // none. Mean: 400 kg / 1500 m3.
    measure(a3, d(2), "1552", 1000);
    measure(a3, d(2), "1313", 200);
    measure(a3, QDate(2024, 6, 1), "1552", 500);
    measure(a3, QDate(2024, 6, 1), "1313", 400);
    measure(a3, QDate(2024, 7, 1), "1552", 3000);
    // The outlet's BOD5 on a balance day of May: 10 mg/L.
    measure(a4, QDate(2024, 5, 1), "1552", 800);
    measure(a4, QDate(2024, 5, 1), "1313", 10);
    // Day 1: the bypasses without BOD5 of their own (a value left out does
    // not count), an inflow without BOD5, no outlet flow.
    measure(a2, d(1), "1552", 150);
    qualified(a2, d(1), "1313", 999, "1", "1", "23", "2");
    measure(a5, d(1), "1552", 50);
    measure(a3, d(1), "1552", 600);
    run();
    // A2: 150 × 400 / 1500; A5: 50 × 10 / 1000 (the outlet's mean); the
    // inflow of the day: 600 × 400 / 1500; the outlet takes the inflow's
    // volume and its own yearly mean. Seen from the other bypass, a bypass
    // is completed from its own location's means: none. COD has no flux
    // anywhere: 0.
    EXPECT_EQ(overflows("type_dev, flux_dbo5, debit_a3, debit_a4, flux_a3_dbo5, flux_a4_dbo5, flux_ax_dbo5, flux_dco"),
              (QStringList{QStringLiteral("A2|40|600|600|160|6|0|0"),
                           QStringLiteral("A5|0.5|600|600|160|6|0|0")}));
}

TEST_F(PlantOverflowsTest, PointsOfOneLocationAreAdded)
{
    const int a2b = point(kP1, QStringLiteral("A2"), QStringLiteral("A2B"));
    const int a3b = point(kP1, QStringLiteral("A3"), QStringLiteral("A3B"));
    // Inflow BOD5 of the year: 300 mg/L at both inflow points.
    for (int p : {a3, a3b}) {
        measure(p, d(1), "1552", 500);
        measure(p, d(1), "1313", 300);
    }
    // Two head bypasses the same day, one with its BOD5 (20 kg), one
    // without (50 m3 at the inflow's 300 mg/L: 15 kg).
    measure(a2, d(1), "1552", 100);
    measure(a2, d(1), "1313", 200);
    measure(a2b, d(1), "1552", 50);
    run();
    EXPECT_EQ(overflows("type_dev, volume, flux_dbo5, debit_a3, flux_a3_dbo5"),
              QStringList{QStringLiteral("A2|150|35|1000|300")});
}

TEST_F(PlantOverflowsTest, TheReferenceInflowLimitsTheBalance)
{
    QStringList asked;
    results::resultSteps().GetValeurReference = [&asked](db::Connection&, const QString& plant, int year,
                                                          const QString& kind) {
        asked << QStringLiteral("%1 %2 %3").arg(plant).arg(year).arg(kind);
        return 1000.0;
    };
    // BOD5: inflow 1200 m3 at 300 mg/L, bypass 300 m3 at 300, outlet 1100
    // m3 at 20 (a COD outlet value: not a balance day).
    measure(a3, d(1), "1552", 1200);
    measure(a3, d(1), "1314", 300);
    measure(a2, d(1), "1552", 300);
    measure(a2, d(1), "1314", 300);
    measure(a4, d(1), "1552", 1100);
    measure(a4, d(1), "1314", 20);
    run();
    EXPECT_EQ(overflows("debit_reference, debit_s_dco, flux_e_dco, flux_s_dco, conc_dco"),
              QStringList{QStringLiteral("1000|1000|300|20|20")});
    EXPECT_EQ(asked, QStringList{QStringLiteral("P1 2024 L")});
}

TEST_F(PlantOverflowsTest, FlagsAgainstTheYearsObligations)
{
    // BOD5 through the whole balance: inflow 1000 m3 at 300, outlet 900 at
    // 20 on days without outlet BOD5 analysis: the outlet's BOD5 comes from
    // the balance days' mean. COD at the outlet: 40 mg/L.
    measure(a4, QDate(2024, 5, 1), "1552", 900);
    measure(a4, QDate(2024, 5, 1), "1313", 20);
    for (const QDate& day : {QDate(2024, 1, 10), QDate(2024, 3, 10)}) {
        measure(a3, day, "1552", 1000);
        measure(a3, day, "1313", 300);
        measure(a3, day, "1314", 600);
        measure(a4, day, "1552", 900);
        measure(a4, day, "1314", 40);
        measure(a2, day, "1552", 100);
    }
    // Local COD: 100 mg/L in general, 35 from November to February.
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, annee_validite, code_param, etou, c_max_s,"
                        " cas_particulier1, etou_ex1, c_max_s_ex1) VALUES ('P1', 2024, '1314', 'Ou', 100, 'O', 'Et', 35)"));
    exec(QStringLiteral("INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex1, mois_fin_ex1)"
                        " VALUES ('P1', 2024, 11, 2)"));
    // National: BOD5 efficiency 95 %, COD 60 mg/L; phosphorus is never
    // judged nationally on an overflow day.
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min, c_max_s, c_redhib_s)"
                        " VALUES ('P1', '1313', 2024, 95, 0, 0), ('P1', '1314', 2024, 0, 60, 0),"
                        " ('P1', '1350', 2024, 10, 10, 10)"));
    CalculDEVERS_J(conn(), {kP1}, db::naiveDateTime(QDate(2024, 1, 1)), db::naiveDateTime(QDate(2024, 12, 31)));
    // COD: (900 × 40 / 1000 + 100 × 600 / 1000) × 1000 / 1000 = 96 mg/L.
    // BOD5: out 18 + 30 kg of 330: efficiency 85.45 %.
    EXPECT_EQ(overflows("date_mesure, conc_dco, sup_max_c_dco, etou_dco, sup_max_c_eu_dco, inf_min_r_eu_dbo5,"
                        " sup_max_c_eu_dbo5, inf_min_r_eu_pt"),
              (QStringList{QStringLiteral("2024-01-10|96|N|Et|N|N|S|S"),
                           QStringLiteral("2024-03-10|96|O|Ou|N|N|S|S")}));
}

TEST_F(PlantOverflowsTest, OnlyThePeriodAndThePlantsAreRebuilt)
{
    addPlant(QStringLiteral("P2"));
    const auto stale = [this](const char* plant, const QDate& day) {
        exec(QStringLiteral("INSERT INTO t_devers_j (code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure, type_dev,"
                            " volume) VALUES (:S, '3', 'STEP', :D, 'A2', 1)"),
             {{QStringLiteral("S"), QString::fromLatin1(plant)}, {QStringLiteral("D"), db::naiveDateTime(day)}});
    };
    stale("P1", d(5));             // in the period, no overflow any more: goes
    stale("P1", QDate(2024, 4, 5)); // outside the period: stays
    stale("P2", d(5));             // another plant: stays
    measure(a2, d(6), "1552", 10);
    run();
    EXPECT_EQ(overflows("code_ouvr, date_mesure, volume"),
              (QStringList{QStringLiteral("P1|2024-03-06|10"), QStringLiteral("P1|2024-04-05|1"),
                           QStringLiteral("P2|2024-03-05|1")}));
    // Every plant: P2's row of the period goes too.
    run({});
    EXPECT_EQ(overflows("code_ouvr, date_mesure, volume"),
              (QStringList{QStringLiteral("P1|2024-03-06|10"), QStringLiteral("P1|2024-04-05|1")}));
}

TEST_F(PlantOverflowsTest, ABalanceDayOfOnePlantHidesNoOtherPlant)
{
    addPlant(QStringLiteral("P2"));
    const int b2 = point(QStringLiteral("P2"), QStringLiteral("A2"), QStringLiteral("B2"));
    measure(a2, d(1), "1552", 10);
    measure(a4, d(1), "1313", 5);
    measure(b2, d(1), "1552", 20);
    run({});
    EXPECT_EQ(overflows("code_ouvr, volume"), QStringList{QStringLiteral("P2|20")});
}

TEST_F(PlantOverflowsTest, ARefusedRowIsLoggedAndTheOthersWritten)
{
    exec(QStringLiteral("ALTER TABLE t_devers_j ADD CONSTRAINT test_reject CHECK (volume <> 77)"));
    measure(a2, d(1), "1552", 10);
    measure(a2, d(2), "1552", 77);
    measure(a5, d(2), "1552", 5);
    run();
    EXPECT_EQ(overflows("date_mesure, type_dev, volume"),
              (QStringList{QStringLiteral("2024-03-01|A2|10"), QStringLiteral("2024-03-02|A5|5")}));
    const QStringList log = logLines();
    ASSERT_GE(log.size(), 12);
    EXPECT_EQ(log.mid(0, 8),
              (QStringList{QString(44, QLatin1Char('*')), QStringLiteral("* QUENDAL - CALCUL DE LA TABLE T_DEVERS_J *"),
                           QString(44, QLatin1Char('*')), QString(),
                           QStringLiteral("DEBUT DES CALCULS (DEVERSEMENT SUR A2 && A5) : samedi 1 mars 2025 à 10:20:30"),
                           QString(), QStringLiteral("Période du vendredi 1 mars 2024 au dimanche 31 mars 2024"),
                           QString()}));
    EXPECT_TRUE(log[8].startsWith(QStringLiteral("Erreur lors de l'insertion dans T_DEVERS_J (P1, 02/03/2024, A2) [")))
        << log[8].toStdString();
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{QString(),
                                       QStringLiteral("FIN DES CALCULS (DEVERSEMENT SUR A2 && A5) : samedi 1 mars 2025 à 10:20:30"),
                                       QString(60, QLatin1Char('*'))}));
    EXPECT_EQ(m_prompts.progressTexts().value(0), QStringLiteral("Calcul : Déversements A2 & A5"));
}

TEST_F(PlantOverflowsTest, ARerunWritesTheSameRows)
{
    measure(a3, d(1), "1552", 1000);
    measure(a3, d(1), "1313", 250);
    measure(a2, d(1), "1552", 100);
    measure(a5, d(2), "1552", 30);
    measure(a4, d(2), "1552", 800);
    measure(a4, d(2), "1305", 12);
    run();
    const QStringList first = rows(QStringLiteral("SELECT * FROM t_devers_j ORDER BY date_mesure, type_dev"));
    ASSERT_EQ(first.size(), 2);
    run();
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_devers_j ORDER BY date_mesure, type_dev")), first);
}

} // namespace
