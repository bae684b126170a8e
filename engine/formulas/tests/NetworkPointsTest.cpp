// The computed values of the collection systems' regulatory points, over a
// database.

#include "NetworkDbTest.h"

#include "engine/formulas/NetworkPoints.h"

#include "platform/db/Value.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::formulas;
using namespace quendal::formulatest;

namespace {

const QString kP1 = QStringLiteral("P1");
const QString kSy = QStringLiteral("SY1");

// The collection system SY1 of the plant P1: two physical points PH1, PH2
// (location "2"), an overflow point DO1 computed from them and a point RAIN
// that receives the plant's rainfall; the plant has its own rain gauge.
class NetworkPointsTest : public NetworkDbTest {
protected:
    void SetUp() override
    {
        NetworkDbTest::SetUp();
        addPlantWithSystem(kP1, kSy);
        // Location '2' marks the physical points; computed() leaves them out and keeps DO1 and
        // RAIN.
        ph1 = netPoint({kSy, QStringLiteral("2"), QStringLiteral("PH1")});
        ph2 = netPoint({kSy, QStringLiteral("2"), QStringLiteral("PH2")});
        NetPoint p{kSy, QStringLiteral("A1"), QStringLiteral("DO1")};
        // Formulas name points by their database id in brackets. DO1's flow is the sum of both
        // points' D values, and its concentration is PH1's C. Its other parameters are the sum of
        // PH1's A and PH2's G.
        p.debit = QStringLiteral("[%1].[D]+[%2].[D]").arg(ph1).arg(ph2);
        p.conc = QStringLiteral("[%1].[C]").arg(ph1);
        p.autre = QStringLiteral("[%1].[A]+[%2].[G]").arg(ph1).arg(ph2);
        do1 = netPoint(p);
        NetPoint r{kSy, QStringLiteral("R1"), QStringLiteral("RAIN")};
        // pluvio 'O' makes RAIN a point that receives the plant's rain.
        r.pluvio = QStringLiteral("O");
        rain = netPoint(r);
        // G1, a point of the plant at location '2', is the plant's rain gauge.
        gauge = point(kP1, QStringLiteral("2"), QStringLiteral("G1"));
    }

    // An empty finalite leaves the finality open. doUpdateMR true also rebuilds the day table, as
    // TheDaysAreRebuiltOnRequest checks. verbose false is used for a quieter second run.
    void run(const results::CodeList& plants = {kP1}, const QString& finalite = {}, bool doUpdateMR = false,
             bool verbose = true)
    {
        PtPhysique_To_PtLogique_ReglementaireRes(conn(), plants, finalite, 0, 0, std::nullopt, std::nullopt,
                                                 doUpdateMR, verbose);
    }

    // The rows of the collection system's non-physical points: point, day,
    // finality, parameter, fraction, value, remark code, computed flag.
    QStringList computed()
    {
        // Plant points and physical points are excluded, so only DO1 and RAIN rows remain, sorted
        // by point, day, finality, parameter and fraction.
        return rows(QStringLiteral(
            "SELECT p.pmo_code, m.date_mesure, m.finalite, m.code_param, m.f_analysee, m.valeur, m.code_rem,"
            " m.par_calcul FROM t_mesures_step m JOIN t_pt_mesure p ON p.code_ptm = m.code_ptm"
            " WHERE p.type_ouvrage <> 'STEP' AND p.pmo_loc_globale <> '2' ORDER BY 1, 2, 3, 4, 5"));
    }

    int ph1 = 0, ph2 = 0, do1 = 0, rain = 0, gauge = 0;
};

TEST_F(NetworkPointsTest, FormulasOfACollectionSystem)
{
    // A single-source BOD5 carrying a method and a laboratory, to check which metadata follows it
    // to DO1.
    Row r{ph1, d(1), QStringLiteral("1313"), 100};
    r.methode = QStringLiteral("M1");
    r.laboratoire = 7;
    measure(r);
    // Flows of 10 and 5 give DO1's 15.
    measure(ph1, d(1), "1552", 10);
    measure(ph2, d(1), "1552", 5);
    // Other parameters: the pH at PH1 (remark "2") and PH2 (remark "10"),
    // a temperature (general) at both.
    measure(ph1, d(1), "1302", 7, "1", "2");
    measure(ph2, d(1), "1302", 0.5, "1", "10");
    // Values of 12 and 3 give 15, as the pH values of 7 and 0.5 give 7.5.
    measure(ph1, d(1), "1301", 12);
    measure(ph2, d(1), "1301", 3);
    // A BOD5 in a filtered fraction keeps its fraction.
    measure(ph1, d(1), "1313", 40, "1", "1", "161");
    // Day 2: a BOD5 without flow; day 3: a flow of 0.
    measure(ph1, d(2), "1313", 100);
    // On day 3 the flow of 0 gives a row of 0. The BOD5 of that day and the one of day 2 give no
    // row.
    measure(ph1, d(3), "1552", 0);
    measure(ph1, d(3), "1313", 100);
    run();
    // The filtered BOD5 of 40 keeps fraction 161 as its own row, next to the 100 of fraction 23.
    EXPECT_EQ(computed(), (QStringList{QStringLiteral("DO1|2024-03-01|1|1301|23|15|1|O"),
                                       QStringLiteral("DO1|2024-03-01|1|1302|23|7.5|2|O"),
                                       QStringLiteral("DO1|2024-03-01|1|1313|161|40|1|O"),
                                       QStringLiteral("DO1|2024-03-01|1|1313|23|100|1|O"),
                                       QStringLiteral("DO1|2024-03-01|1|1552|23|15|1|O"),
                                       QStringLiteral("DO1|2024-03-03|1|1552|23|0|1|O")}));
    // One source: its metadata, without the sampling columns; several:
    // fixed values.
    EXPECT_EQ(rows(QStringLiteral("SELECT code_param, methode, laboratoire, qualif, statut, accreana, comana,"
                                  " code_u, support, insituanalyse, dhprlvt, incertana FROM t_mesures_step"
                                  " WHERE code_ptm = :P AND f_analysee = '23' AND date_mesure = '2024-03-01'"
                                  " ORDER BY 1"),
                   {{QStringLiteral("P"), do1}}),
              (QStringList{QStringLiteral("1301|0|0|4|A|1||175|3|1|∅|∅"),
                           QStringLiteral("1302|0|0|4|A|1||175|3|1|∅|∅"),
                           QStringLiteral("1313|M1|7|1|A|0||175|3|1|∅|∅"),
                           QStringLiteral("1552|0|0|4|A|1||175|3|1|∅|∅")}));
    // Only progress begins with a caption are collected. One system with one finality gives one
    // caption, trailing space included.
    QStringList captions;
    for (const auto& e : m_prompts.events())
        if (e.kind == ui::ScriptedPrompts::Event::Kind::ProgressBegin && !e.text.isEmpty())
            captions << e.text;
    EXPECT_EQ(captions, QStringList{QStringLiteral("Système de collecte : SY1 - Finalité 1 (1 sur 1) ")});
}

TEST_F(NetworkPointsTest, ACampaignFindsNoSelfMonitoringFlow)
{
    measure(ph1, d(1), "1552", 10);
    // Finality '11' is all that sets this BOD5 apart, and it yields no computed row.
    measure(ph1, d(1), "1313", 30, "11");
    run();
    EXPECT_EQ(computed(), QStringList{QStringLiteral("DO1|2024-03-01|1|1552|23|10|1|O")});
}

TEST_F(NetworkPointsTest, ThePlantsRainReachesThePointsThatAskForIt)
{
    for (int day = 1; day <= 3; ++day)
        measure(ph1, d(day), "1552", 10);
    // The gauge reads 4, -1 and 2 over three days, with a flow on PH1 each day.
    measure(gauge, d(1), "1553", 4);
    measure(gauge, d(2), "1553", -1);
    measure(gauge, d(3), "1553", 2);
    // A rain entered at the receiving point stays.
    measure(rain, d(3), "1553", 9);
    run();
    QStringList rainRows;
    for (const QString& row : computed())
        if (row.startsWith(QStringLiteral("RAIN")))
            rainRows << row;
    EXPECT_EQ(rainRows, (QStringList{QStringLiteral("RAIN|2024-03-01|1|1553|23|4|1|O"),
                                     QStringLiteral("RAIN|2024-03-03|1|1553|23|9|1|N")}));
    // The negative day-2 rain is not written and raises one warning naming the parameter, system,
    // point and day.
    EXPECT_EQ(m_prompts.messages(ui::MessageKind::Warning),
              QStringList{QStringLiteral("Le résultat du calcul pour le paramètre 1553, sur le système de collecte SY1"
                                         " et le point de mesure RAIN Point RAIN en date du 02/03/2024 est négatif il"
                                         " ne sera pas calculé !")});

    // A corrected rain reaches the point; the value entered still stays.
    exec(QStringLiteral("UPDATE t_mesures_step SET valeur = valeur + 1 WHERE code_ptm = :P"),
         {{QStringLiteral("P"), gauge}});
    // After 1 is added to every gauge value, day 2 becomes 0 and is written; verbose is off for
    // this run.
    run({kP1}, {}, false, false);
    rainRows.clear();
    for (const QString& row : computed())
        if (row.startsWith(QStringLiteral("RAIN")))
            rainRows << row;
    EXPECT_EQ(rainRows, (QStringList{QStringLiteral("RAIN|2024-03-01|1|1553|23|5|1|O"),
                                     QStringLiteral("RAIN|2024-03-02|1|1553|23|0|1|O"),
                                     QStringLiteral("RAIN|2024-03-03|1|1553|23|9|1|N")}));
}

TEST_F(NetworkPointsTest, RainIsCopiedAsSelfMonitoringWhateverTheFinality)
{
    measure(ph1, d(1), "1552", 10, "2");
    measure(gauge, d(1), "1553", 4);
    // Finality '2' only: DO1's flow comes out with finality 2, but the rain is still copied under
    // finality 1.
    run({kP1}, QStringLiteral("2"));
    EXPECT_EQ(computed(), (QStringList{QStringLiteral("DO1|2024-03-01|2|1552|23|10|1|O"),
                                       QStringLiteral("RAIN|2024-03-01|1|1553|23|4|1|O")}));
    // Renewed although self-monitoring is not computed.
    exec(QStringLiteral("UPDATE t_mesures_step SET valeur = 6 WHERE code_ptm = :P"), {{QStringLiteral("P"), gauge}});
    // The changed gauge value reaches RAIN again, although finality 1 is not being computed.
    run({kP1}, QStringLiteral("2"));
    EXPECT_TRUE(computed().contains(QStringLiteral("RAIN|2024-03-01|1|1553|23|6|1|O")));
}

TEST_F(NetworkPointsTest, ASharedSystemTakesTheRainOfItsLowestPlant)
{
    addPlantWithSystem(QStringLiteral("P0"), kSy);
    // G0 is P0's gauge; its 7, not P1's 4, reaches RAIN since P0 is the lower plant.
    const int other = point(QStringLiteral("P0"), QStringLiteral("2"), QStringLiteral("G0"));
    measure(ph1, d(1), "1552", 10);
    measure(gauge, d(1), "1553", 4);
    measure(other, d(1), "1553", 7);
    // Both plants name the one system: computed once.
    run({kP1, QStringLiteral("P0")});
    EXPECT_TRUE(computed().contains(QStringLiteral("RAIN|2024-03-01|1|1553|23|7|1|O")));
    int begins = 0;
    for (const auto& e : m_prompts.events())
        begins += e.kind == ui::ScriptedPrompts::Event::Kind::ProgressBegin && !e.text.isEmpty();
    // A single progress caption shows the system was computed once for both plants.
    EXPECT_EQ(begins, 1);
}

TEST_F(NetworkPointsTest, PlantsWithoutSystemAreSkipped)
{
    addPlant(QStringLiteral("P9"));
    measure(ph1, d(1), "1552", 10);
    // A former computed value of 99 on DO1 shows whether a run touched the system.
    Row old{do1, d(1), QStringLiteral("1552"), 99};
    old.parCalcul = QStringLiteral("O");
    measure(old);
    // P9 has no system, so DO1 keeps 99.
    run({QStringLiteral("P9")});
    EXPECT_EQ(computed(), QStringList{QStringLiteral("DO1|2024-03-01|1|1552|23|99|1|O")});
    // An empty list covers every system and replaces 99 with 10.
    run({});
    EXPECT_EQ(computed(), QStringList{QStringLiteral("DO1|2024-03-01|1|1552|23|10|1|O")});
}

TEST_F(NetworkPointsTest, TheDaysAreRebuiltOnRequest)
{
    measure(ph1, d(1), "1552", 10);
    measure(ph1, d(1), "1313", 200);
    run();
    // Without doUpdateMR the day table is not written.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_mesures_reseau")).toInt(), 0);
    run({kP1}, {}, true);
    // Flux 2 is the BOD5 of 200 times the volume of 10, over 1000.
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ptm, date_mesure, valeur, conc, flux FROM t_mesures_reseau")),
              QStringList{QStringLiteral("%1|2024-03-01|10|200|2").arg(do1)});
}

TEST_F(NetworkPointsTest, ARerunWritesTheSameRows)
{
    measure(ph1, d(1), "1552", 10);
    measure(ph2, d(1), "1552", 5);
    measure(ph1, d(1), "1313", 100);
    measure(ph1, d(1), "1302", 7);
    measure(ph2, d(1), "1302", 1);
    measure(gauge, d(1), "1553", 4);
    run();
    // Every column of every measurement row, so any change in metadata or value between the runs
    // shows.
    const QStringList first = rows(QStringLiteral("SELECT * FROM t_mesures_step ORDER BY code_ptm, date_mesure,"
                                                  " finalite, code_param, f_analysee"));
    run();
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_mesures_step ORDER BY code_ptm, date_mesure, finalite, code_param,"
                                  " f_analysee")),
              first);
}

} // namespace
