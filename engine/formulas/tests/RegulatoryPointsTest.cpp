// The computed values of the plants' regulatory points, over a database.

#include "FormulaDbTest.h"

#include "engine/formulas/RegulatoryPoints.h"

#include "platform/db/Value.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::formulas;
using namespace quendal::formulatest;

namespace {

// Tests PtPhysique_To_PtLogique_Reglementaire over a database: formulas attached to regulatory
// points turn measurements of physical points at location "2" into rows of t_mesures_step marked
// par_calcul 'O'. The fixture builds one plant whose points carry flow, concentration, "other" and
// quantity formulas. seed() fills both the source rows and the rows already present at regulatory
// points, and run() wraps the call with its defaults. The helpers read rows back as pipe-joined
// strings. Each test seeds, runs once or twice, then compares rows, the warnings or the progress
// captions recorded by m_prompts against values worked out by hand, mostly kExpected.
const QString kP1 = QStringLiteral("P1");

// The fixture plant: three physical points at location "2" and the
// regulatory points A2, A3, A4, A5 (no formula), A7 and S16.
class RegulatoryPointsTest : public FormulaDbTest {
protected:
    void SetUp() override
    {
        // The base fixture's setup comes first; the plant and points below are created on top of
        // it.
        FormulaDbTest::SetUp();
        addPlant(kP1);
        // The three physical points sit at location "2", which regulatoryRows() leaves out: they
        // are only the sources the formulas read.
        ph1 = point(kP1, QStringLiteral("2"), QStringLiteral("PH1"));
        ph2 = point(kP1, QStringLiteral("2"), QStringLiteral("PH2"));
        ph3 = point(kP1, QStringLiteral("2"), QStringLiteral("PH3"));
        // Formula texts name ph1, ph2 and ph3 as placeholders, and f swaps each for the point's
        // numeric code, known only once point() has returned; with a code of 12, for example,
        // "[ph1].[D]" becomes "[12].[D]".
        const auto f = [this](const char* text) {
            return QString::fromLatin1(text)
                .replace(QStringLiteral("ph1"), QString::number(ph1))
                .replace(QStringLiteral("ph2"), QString::number(ph2))
                .replace(QStringLiteral("ph3"), QString::number(ph3));
        };
        // A2's flow is a tenth of PH1's (decimal comma: 100 gives 10) and its concentration is
        // PH1's; PH1 has no flow on day 3, so its BOD5 of 40 on that day gives A2 nothing.
        a2 = point(kP1, QStringLiteral("A2"), QStringLiteral("A2"), f("[ph1].[D]*0,1"), f("[ph1].[C]"));
        // A3 sums the flows, weights the concentrations by flow and takes PH1's "other" value; day
        // 1 BOD5 is (10×100 + 30×300) / 400 = 25, while day 3 has no flow at either point, so 0/0
        // raises the division-by-zero warning.
        a3 = point(kP1, QStringLiteral("A3"), QStringLiteral("A3"), f("[ph1].[D]+[ph2].[D]"),
                   f("([ph1].[C]*[ph1].[D]+[ph2].[C]*[ph2].[D])/([ph1].[D]+[ph2].[D])"), f("[ph1].[A]"));
        // A4 mirrors PH3 and takes the quantity formula in fourth place; PH3's quantity of 4 on
        // day 3 becomes 8.
        a4 = point(kP1, QStringLiteral("A4"), QStringLiteral("A4"), f("[ph3].[D]"), f("[ph3].[C]"), {},
                   f("[ph3].[Q]*2"));
        // A flow formula of blanks counts as no formula, so A5 takes no part in the run.
        a5 = point(kP1, QStringLiteral("A5"), QStringLiteral("A5"), QStringLiteral("  "));
        // A7 and S16 have only a concentration formula; A7's rows need no flow, while S16 gets
        // BOD5 only on day 1, where its flow of 50 was entered by hand.
        a7 = point(kP1, QStringLiteral("A7"), QStringLiteral("A7"), {}, f("[ph3].[C]"));
        s16 = point(kP1, QStringLiteral("S16"), QStringLiteral("S16"), {}, f("[ph2].[C]"));
    }

    // Seeds physical measurements with the method and laboratory set wherever metadata merging is
    // checked, rows of other finalities and remark codes, and rows already at regulatory points
    // that show what a run keeps, replaces or deletes.
    void seed()
    {
        // Each brace assignment replaces the whole Row, so methode and laboratoire have to be set
        // again after it.
        Row r;
        // PH1: flows of two days, BOD5 on three, a pH, rain.
        r = {ph1, d(1), QStringLiteral("1552"), 100};
        r.methode = QStringLiteral("M1");
        r.laboratoire = 11;
        measure(r);
        // PH2 has no flow on day 2, so A3's flow that day is PH1's 200 alone and its BOD5 is
        // (20×200 + 0) / 200 = 20.
        measure(ph1, d(2), "1552", 200);
        r = {ph1, d(1), QStringLiteral("1313"), 10};
        r.methode = QStringLiteral("M1");
        r.laboratoire = 11;
        measure(r);
        measure(ph1, d(2), "1313", 20, "1", "10");
        measure(ph1, d(3), "1313", 40);
        // The pH reaches A3 only through its third formula, [ph1].[A], which gives 7.5.
        measure(ph1, d(1), "1302", 7.5);
        r = {ph1, d(1), QStringLiteral("1553"), 2.5};
        r.methode = QStringLiteral("G1");
        measure(r);
        // A negative rain on day 3 is not copied to A3; it brings the "est négatif" warning
        // instead.
        measure(ph1, d(3), "1553", -0.5);
        // A finality-2 flow of 80 yields A2's 8 and A3's 80, the finality-2 rows of kExpected.
        measure(ph1, d(1), "1552", 80, "2");
        // PH2: one flow, BOD5 on two days, rain on two (the first also at PH1).
        r = {ph2, d(1), QStringLiteral("1552"), 300};
        r.methode = QStringLiteral("M2");
        r.laboratoire = 11;
        measure(r);
        r = {ph2, d(1), QStringLiteral("1313"), 30};
        r.methode = QStringLiteral("M2");
        r.laboratoire = 11;
        measure(r);
        measure(ph2, d(3), "1313", 33);
        // PH1 and PH2 both have rain on day 1, and A3 takes PH1's 2.5; on day 2 only PH2 has rain,
        // so A3 gets its 1.
        measure(ph2, d(1), "1553", 3.5);
        measure(ph2, d(2), "1553", 1);
        // PH3: flows (a tiny one on the third day), BOD5, suspended solids
        // in fraction 161, a quantity, a surprise inspection.
        measure(ph3, d(1), "1552", 350);
        measure(ph3, d(2), "1552", 150);
        // A flow this small is still written to A4, as 1e-05, and not treated as zero.
        measure(ph3, d(3), "1552", 1e-5);
        measure(ph3, d(1), "1313", 5);
        // Suspended solids with remark code 2 in fraction 161: A4 keeps fraction 161 and support
        // 6, while A7 writes the value under fraction 23.
        r = {ph3, d(1), QStringLiteral("1305"), 12, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("161")};
        r.support = QStringLiteral("6");
        measure(r);
        measure(ph3, d(3), "1799", 4);
        // A finality-9 BOD5 of 7: A7 takes it, but A4 keeps the 99 it already holds.
        measure(ph3, d(1), "1313", 7, "9");

        // Rows already at the regulatory points.
        r = {a4, d(1), QStringLiteral("1313"), 6}; // entered by hand
        measure(r);
        // Although marked as computed, this row survives the run: kExpected still shows A4's
        // finality-9 BOD5 at 99.
        r = {a4, d(1), QStringLiteral("1313"), 99, QStringLiteral("9")};
        r.parCalcul = QStringLiteral("O"); // a surprise inspection, entered as computed
        measure(r);
        measure(s16, d(1), "1552", 50); // a flow entered by hand
        // A stale computed finality-2 flow of 123, which the run replaces with 80.
        r = {a3, d(1), QStringLiteral("1552"), 123, QStringLiteral("2")};
        r.parCalcul = QStringLiteral("O"); // computed by an earlier run
        measure(r);
        r = {a5, d(1), QStringLiteral("1313"), 55};
        r.parCalcul = QStringLiteral("O"); // of a point without formula now
        measure(r);
        // kExpected still holds this row at 77, so a run without dates leaves it where it is.
        r = {a3, d(5), QStringLiteral("1313"), 77};
        r.parCalcul = QStringLiteral("O"); // outside the measurements' span
        measure(r);
    }

    // The defaults mean every finality, no date bounds, warnings on and 0 for both point filters,
    // which the tests below treat as no restriction; only P1 is passed.
    void run(const QString& finalite = {}, std::optional<QDateTime> debut = std::nullopt,
             std::optional<QDateTime> fin = std::nullopt, bool verbose = true, int ptmRL = 0, int ptmPhy = 0)
    {
        PtPhysique_To_PtLogique_Reglementaire(conn(), {kP1}, finalite, ptmRL, ptmPhy, debut, fin, verbose);
    }

    // The rows of the regulatory points: point, day, finality, parameter,
    // fraction, value, remark code, computed flag.
    QStringList regulatoryRows()
    {
        // Ordering by point name, day, finality, parameter and fraction keeps the result directly
        // comparable with kExpected.
        return rows(QStringLiteral(
            "SELECT p.pmo_code, m.date_mesure, m.finalite, m.code_param, m.f_analysee, m.valeur, m.code_rem,"
            " m.par_calcul FROM t_mesures_step m JOIN t_pt_mesure p ON p.code_ptm = m.code_ptm"
            " WHERE p.pmo_loc_globale <> '2' ORDER BY 1, 2, 3, 4, 5"));
    }

    // Reads the chosen columns of the one row with this key; the finality is "1" unless another is
    // given.
    QStringList columns(const char* columns, int ptm, const QDate& date, const char* param,
                        const char* finalite = "1")
    {
        return rows(QStringLiteral("SELECT %1 FROM t_mesures_step WHERE code_ptm = :P AND date_mesure = :D"
                                   " AND code_param = :C AND finalite = :F")
                        .arg(QLatin1String(columns)),
                    {{QStringLiteral("P"), ptm},
                     {QStringLiteral("D"), db::naiveDateTime(date)},
                     {QStringLiteral("C"), QString::fromLatin1(param)},
                     {QStringLiteral("F"), QString::fromLatin1(finalite)}});
    }

    // Unlike regulatoryRows(), this includes the physical points' rows, so a rerun is also checked
    // to leave the sources untouched.
    QStringList allRows()
    {
        return rows(QStringLiteral("SELECT * FROM t_mesures_step ORDER BY code_ptm, date_mesure, finalite,"
                                   " code_param, f_analysee"));
    }

    // Point codes assigned by SetUp; each stays 0 until then.
    int ph1 = 0, ph2 = 0, ph3 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a7 = 0, s16 = 0;
};

// Every value of the fixture plant, as evaluated by hand.
const QStringList kExpected{
    // A2: a tenth of PH1's flow; its BOD5 on the days it has a flow.
    QStringLiteral("A2|2024-03-01|1|1313|23|10|1|O"),
    QStringLiteral("A2|2024-03-01|1|1552|23|10|1|O"),
    QStringLiteral("A2|2024-03-01|2|1552|23|8|1|O"),
    QStringLiteral("A2|2024-03-02|1|1313|23|20|10|O"),
    QStringLiteral("A2|2024-03-02|1|1552|23|20|1|O"),
    // A3: flow 100 + 300, BOD5 (10 x 100 + 30 x 300) / 400, the pH, the
    // rain of the lowest "2" point; the second day PH2 counts as 0; the
    // third day 0/0 gives nothing; the finality-2 flow is rebuilt.
    QStringLiteral("A3|2024-03-01|1|1302|23|7.5|1|O"),
    QStringLiteral("A3|2024-03-01|1|1313|23|25|1|O"),
    QStringLiteral("A3|2024-03-01|1|1552|23|400|1|O"),
    QStringLiteral("A3|2024-03-01|1|1553|23|2.5|1|O"),
    QStringLiteral("A3|2024-03-01|2|1552|23|80|1|O"),
    QStringLiteral("A3|2024-03-02|1|1313|23|20|10|O"),
    QStringLiteral("A3|2024-03-02|1|1552|23|200|1|O"),
    QStringLiteral("A3|2024-03-02|1|1553|23|1|1|O"),
    QStringLiteral("A3|2024-03-05|1|1313|23|77|1|O"),
    // A4: PH3; the BOD5 entered by hand and the surprise inspection stay.
    QStringLiteral("A4|2024-03-01|1|1305|161|12|2|O"),
    QStringLiteral("A4|2024-03-01|1|1313|23|6|1|N"),
    QStringLiteral("A4|2024-03-01|1|1552|23|350|1|O"),
    QStringLiteral("A4|2024-03-01|9|1313|23|99|1|O"),
    QStringLiteral("A4|2024-03-02|1|1552|23|150|1|O"),
    QStringLiteral("A4|2024-03-03|1|1552|23|1e-05|1|O"),
    QStringLiteral("A4|2024-03-03|1|1799|23|8|1|O"),
    // A5 takes no part: its former row stays.
    QStringLiteral("A5|2024-03-01|1|1313|23|55|1|O"),
    // A7: every raw-water fraction, written as 23.
    QStringLiteral("A7|2024-03-01|1|1305|23|12|2|O"),
    QStringLiteral("A7|2024-03-01|1|1313|23|5|1|O"),
    QStringLiteral("A7|2024-03-01|9|1313|23|7|1|O"),
    // S16: BOD5 only on the day of its flow entered by hand.
    QStringLiteral("S16|2024-03-01|1|1313|23|30|1|O"),
    QStringLiteral("S16|2024-03-01|1|1552|23|50|1|N"),
};

TEST_F(RegulatoryPointsTest, FixturePlantMatchesHandEvaluation)
{
    seed();
    run();
    EXPECT_EQ(regulatoryRows(), kExpected);

    // Two values left out, each with its warning.
    EXPECT_EQ(m_prompts.messages(ui::MessageKind::Warning),
              (QStringList{QStringLiteral("Le résultat du calcul pour le paramètre 1313, sur la station P1 et le point"
                                          " de mesure A3 Point A3 en date du 03/03/2024 n'a pas pu être évalué"
                                          " (Division by zero), il ne sera pas calculé !"),
                           QStringLiteral("Le résultat du calcul pour le paramètre 1553, sur la station P1 et le point"
                                          " de mesure A3 Point A3 en date du 03/03/2024 est négatif il ne sera pas"
                                          " calculé !")}));
    // Keeps the non-empty ProgressBegin captions, one for each finality with data, in the order 1,
    // 2, 9; each one counts plants, here "1 sur 1".
    QStringList captions;
    for (const auto& e : m_prompts.events())
        if (e.kind == ui::ScriptedPrompts::Event::Kind::ProgressBegin && !e.text.isEmpty())
            captions << e.text;
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Station : P1 - Finalité 1 (1 sur 1) "),
                                     QStringLiteral("Station : P1 - Finalité 2 (1 sur 1) "),
                                     QStringLiteral("Station : P1 - Finalité 9 (1 sur 1) ")}));
}

// A formula whose value is not a finite number (an overflow, a difference of
// two infinities) gives no row, only its warning, as a negative value does.
TEST_F(RegulatoryPointsTest, ANonFiniteValueIsNeverWritten)
{
    // A second plant keeps P1's points and warnings out of this run, since only P2 is passed.
    const QString p2 = QStringLiteral("P2");
    addPlant(p2);
    const int ph = point(p2, QStringLiteral("2"), QStringLiteral("PH"));
    const QString flow = QStringLiteral("[%1].[D]").arg(ph);
    struct Case {
        const char* location;
        QString formula;
        QString why;
    };
    // With a flow of 100, 100^400 overflows a double to infinity, the difference of two such
    // values is not a number, and 1/0 fails during evaluation; each case has its own message
    // ending.
    const Case cases[] = {
        {"A2", flow + QStringLiteral("^400"), QStringLiteral("n'est pas un nombre fini")},
        {"A3", flow + QStringLiteral("^400-") + flow + QStringLiteral("^400"), QStringLiteral("n'est pas un nombre fini")},
        {"A4", QStringLiteral("1/0"), QStringLiteral("n'a pas pu être évalué (Division by zero)")},
    };
    for (const Case& c : cases)
        point(p2, QString::fromLatin1(c.location), QString::fromLatin1(c.location), c.formula);
    measure(ph, d(1), "1552", 100);
    // Only finality 1 is run, the finality of the single flow measured.
    PtPhysique_To_PtLogique_Reglementaire(conn(), {p2}, QStringLiteral("1"), 0, 0, std::nullopt, std::nullopt, true);

    EXPECT_TRUE(rows(QStringLiteral("SELECT m.* FROM t_mesures_step m JOIN t_pt_mesure p ON p.code_ptm = m.code_ptm"
                                    " WHERE p.pmo_loc_globale <> '2'"))
                    .isEmpty());
    // One warning per case, in the order of cases, each naming parameter 1552 and day 1.
    QStringList expected;
    for (const Case& c : cases)
        expected << QStringLiteral("Le résultat du calcul pour le paramètre 1552, sur la station P2 et le point de"
                                   " mesure %1 Point %1 en date du 01/03/2024 %2, il ne sera pas calculé !")
                        .arg(QString::fromLatin1(c.location), c.why);
    EXPECT_EQ(m_prompts.messages(ui::MessageKind::Warning), expected);
}

TEST_F(RegulatoryPointsTest, MetadataOfTheComputedRows)
{
    seed();
    run();
    // Merged over PH1 and PH2: the laboratory they share, the method of the
    // larger flux (PH2); the sampling columns are for campaigns only.
    EXPECT_EQ(columns("methode, laboratoire, code_u, qualif, dhprlvt, incertana", a3, d(1), "1552"),
              QStringList{QStringLiteral("M2|11|27|1|∅|∅")});
    // BOD5 gets the same method and laboratory as the flow, but its own unit code.
    EXPECT_EQ(columns("methode, laboratoire, code_u", a3, d(1), "1313"), QStringList{QStringLiteral("M2|11|175")});
    // Copied from the one source.
    EXPECT_EQ(columns("methode, support", a4, d(1), "1305"), QStringList{QStringLiteral("0|6")});
    // The rain's method G1 comes from PH1, the point whose value A3 takes.
    EXPECT_EQ(columns("methode", a3, d(1), "1553"), QStringList{QStringLiteral("G1")});
    // External inputs are always of support 3.
    EXPECT_EQ(columns("support", a7, d(1), "1305"), QStringList{QStringLiteral("3")});
}

TEST_F(RegulatoryPointsTest, SilentRunWarnsOfNothing)
{
    seed();
    // The rows match the verbose run: the flag governs only the messages, not what is written.
    run({}, std::nullopt, std::nullopt, false);
    EXPECT_EQ(regulatoryRows(), kExpected);
    EXPECT_TRUE(m_prompts.messages().isEmpty());
}

TEST_F(RegulatoryPointsTest, ARerunWritesTheSameRows)
{
    seed();
    run();
    // A second run has to delete its computed rows and write them again with the same values,
    // adding no duplicate.
    const QStringList first = allRows();
    run();
    EXPECT_EQ(allRows(), first);
}

TEST_F(RegulatoryPointsTest, OneFinalityLeavesTheOthersAlone)
{
    seed();
    // A computed finality-1 flow of 999 at A3 on day 1, where a full run would write 400.
    Row stale{a3, d(1), QStringLiteral("1552"), 999};
    stale.parCalcul = QStringLiteral("O");
    measure(stale);
    // Only A2's and A3's finality-2 flows are produced; the 999 and every other finality-1 row
    // stay as they were.
    run(QStringLiteral("2"));
    EXPECT_EQ(regulatoryRows(),
              (QStringList{QStringLiteral("A2|2024-03-01|2|1552|23|8|1|O"),
                           QStringLiteral("A3|2024-03-01|1|1552|23|999|1|O"),
                           QStringLiteral("A3|2024-03-01|2|1552|23|80|1|O"),
                           QStringLiteral("A3|2024-03-05|1|1313|23|77|1|O"),
                           QStringLiteral("A4|2024-03-01|1|1313|23|6|1|N"),
                           QStringLiteral("A4|2024-03-01|9|1313|23|99|1|O"),
                           QStringLiteral("A5|2024-03-01|1|1313|23|55|1|O"),
                           QStringLiteral("S16|2024-03-01|1|1552|23|50|1|N")}));
}

TEST_F(RegulatoryPointsTest, AGivenPeriodIsTheOnlyOneRebuilt)
{
    seed();
    Row stale{a3, d(1), QStringLiteral("1552"), 999};
    stale.parCalcul = QStringLiteral("O");
    measure(stale);
    // Day 2 alone: day 1's stale 999 survives and A4's day-1 flow is not built.
    run(QStringLiteral("1"), db::naiveDateTime(d(2)), db::naiveDateTime(d(2)));
    const QStringList got = regulatoryRows();
    EXPECT_TRUE(got.contains(QStringLiteral("A3|2024-03-01|1|1552|23|999|1|O")));
    EXPECT_TRUE(got.contains(QStringLiteral("A3|2024-03-02|1|1552|23|200|1|O")));
    EXPECT_TRUE(got.contains(QStringLiteral("A4|2024-03-02|1|1552|23|150|1|O")));
    EXPECT_FALSE(got.contains(QStringLiteral("A4|2024-03-01|1|1552|23|350|1|O")));
    // The dates may come in either order.
    run(QStringLiteral("1"), db::naiveDateTime(d(3)), db::naiveDateTime(d(1)));
    EXPECT_TRUE(regulatoryRows().contains(QStringLiteral("A4|2024-03-01|1|1552|23|350|1|O")));
    // The span from day 1 to day 3 now includes day 1, so the 999 is replaced.
    EXPECT_FALSE(regulatoryRows().contains(QStringLiteral("A3|2024-03-01|1|1552|23|999|1|O")));
}

TEST_F(RegulatoryPointsTest, OnlyTheFormulasCitingAPointAreRebuilt)
{
    seed();
    Row stale{a3, d(1), QStringLiteral("1552"), 999};
    stale.parCalcul = QStringLiteral("O");
    measure(stale);
    // PH3 is cited by A4 and A7 only: A3's rows are neither deleted nor rebuilt.
    run(QStringLiteral("1"), std::nullopt, std::nullopt, true, 0, ph3);
    const QStringList got = regulatoryRows();
    EXPECT_TRUE(got.contains(QStringLiteral("A3|2024-03-01|1|1552|23|999|1|O")));
    EXPECT_TRUE(got.contains(QStringLiteral("A4|2024-03-01|1|1552|23|350|1|O")));
    EXPECT_TRUE(got.contains(QStringLiteral("A7|2024-03-01|1|1313|23|5|1|O")));
    EXPECT_FALSE(got.contains(QStringLiteral("A2|2024-03-01|1|1552|23|10|1|O")));
    // One point alone.
    run(QStringLiteral("1"), std::nullopt, std::nullopt, true, a2, 0);
    EXPECT_TRUE(regulatoryRows().contains(QStringLiteral("A2|2024-03-01|1|1552|23|10|1|O")));
    EXPECT_TRUE(regulatoryRows().contains(QStringLiteral("A3|2024-03-01|1|1552|23|999|1|O")));
}

TEST_F(RegulatoryPointsTest, ExternalInputsKeepAValueEnteredInRawWater)
{
    // The key of every fraction ("XX") is written, and looked for, as 23.
    measure(ph3, d(1), "1313", 5, "1", "1", "162");
    // The value entered by hand at A7 under key 23 blocks the copy of PH3's fraction-162 value
    // there, while A4, whose key stays 162, receives it.
    measure(a7, d(1), "1313", 8);
    run();
    EXPECT_EQ(regulatoryRows(), (QStringList{QStringLiteral("A4|2024-03-01|1|1313|162|5|1|O"),
                                             QStringLiteral("A7|2024-03-01|1|1313|23|8|1|N")}));
    // Keeping a value entered by hand raises no message.
    EXPECT_TRUE(m_prompts.messages().isEmpty());
}

TEST_F(RegulatoryPointsTest, AGeneralValueOfZeroIsCopied)
{
    // A rain of 0 is copied like any other value, not taken as absent.
    measure(ph2, d(4), "1553", 0);
    run();
    EXPECT_EQ(regulatoryRows(), QStringList{QStringLiteral("A3|2024-03-04|1|1553|23|0|1|O")});
    // A rain already entered at the inflow point stays.
    exec(QStringLiteral("UPDATE t_mesures_step SET par_calcul = 'N', valeur = 4 WHERE code_ptm = :P"),
         {{QStringLiteral("P"), a3}});
    // Once the row is marked as entered by hand (par_calcul 'N'), the rerun leaves its 4 instead
    // of writing 0 again.
    run();
    EXPECT_EQ(regulatoryRows(), QStringList{QStringLiteral("A3|2024-03-04|1|1553|23|4|1|N")});
}

TEST_F(RegulatoryPointsTest, NoPointTakingPartClearsEveryRegulatoryPoint)
{
    // Every regulatory point loses its formulas; a concentration formula of one blank counts as
    // none.
    exec(QStringLiteral("UPDATE t_pt_mesure SET pmo_calc_debit = NULL, pmo_calc_con = ' ', pmo_calc_autre = NULL,"
                        " pmo_calc_quant = NULL WHERE pmo_loc_globale <> '2'"));
    measure(ph1, d(1), "1313", 1);
    Row old{a5, d(1), QStringLiteral("1313"), 55};
    old.parCalcul = QStringLiteral("O");
    measure(old);
    // With no point taking part, even A5's old computed row goes, unlike the seeded run, where it
    // stays.
    run();
    EXPECT_TRUE(regulatoryRows().isEmpty());
}

TEST_F(RegulatoryPointsTest, RefusedRowsAreListedInOneWarning)
{
    seed();
    // The check refuses computed rows of value 350 or 150, which are A4's two flows copied from
    // PH3.
    exec(QStringLiteral("ALTER TABLE t_mesures_step ADD CONSTRAINT test_reject"
                        " CHECK (NOT (par_calcul = 'O' AND valeur IN (350, 150)))"));
    // A silent run, yet every refused row is still reported, gathered into a single warning that
    // gives each row's point, date, finality, parameter and fraction.
    run({}, std::nullopt, std::nullopt, false);
    QStringList expected = kExpected;
    // The rest of kExpected is still written: a refused insert does not stop the others.
    expected.removeAll(QStringLiteral("A4|2024-03-01|1|1552|23|350|1|O"));
    expected.removeAll(QStringLiteral("A4|2024-03-02|1|1552|23|150|1|O"));
    EXPECT_EQ(regulatoryRows(), expected);
    const QStringList warnings = m_prompts.messages(ui::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Les valeurs calculées suivantes n'ont pas pu être enregistrées :\n"
                                                      "Point A4 Point A4, le 01/03/2024, finalité 1, paramètre 1552,"
                                                      " fraction 23 : ")))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Point A4 Point A4, le 02/03/2024, finalité 1, paramètre 1552")));
}

TEST_F(RegulatoryPointsTest, PlantsInTurn)
{
    const QString p2 = QStringLiteral("P2");
    addPlant(p2);
    const int q1 = point(p2, QStringLiteral("2"), QStringLiteral("Q1"));
    point(p2, QStringLiteral("A4"), QStringLiteral("B4"), QStringLiteral("[%1].[D]*2").arg(q1));
    measure(q1, d(1), "1552", 5);
    measure(q1, d(1), "1553", 9); // P2 has no A3: no general row
    measure(ph1, d(1), "1553", 2);
    // The quoted text yields both codes, P1 and P2, as the two captions below show.
    PtPhysique_To_PtLogique_Reglementaire(conn(), results::codesFromQuotedText(QStringLiteral("P1','P2")), {}, 0, 0, std::nullopt,
                                          std::nullopt, true);
    EXPECT_EQ(regulatoryRows(), (QStringList{QStringLiteral("A3|2024-03-01|1|1553|23|2|1|O"),
                                             QStringLiteral("B4|2024-03-01|1|1552|23|10|1|O")}));
    QStringList captions;
    for (const auto& e : m_prompts.events())
        if (e.kind == ui::ScriptedPrompts::Event::Kind::ProgressBegin && !e.text.isEmpty())
            captions << e.text;
    // Here "(n sur total)" counts plants; only finality 1 has data, so each plant gets one
    // caption.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Station : P1 - Finalité 1 (1 sur 2) "),
                                     QStringLiteral("Station : P2 - Finalité 1 (2 sur 2) ")}));
}

TEST_F(RegulatoryPointsTest, EachPlantCommitsOnItsOwn)
{
    const QString p2 = QStringLiteral("P2");
    addPlant(p2);
    const int q1 = point(p2, QStringLiteral("2"), QStringLiteral("Q1"));
    const int b4 = point(p2, QStringLiteral("A4"), QStringLiteral("B4"), QStringLiteral("[%1].[D]*2").arg(q1));
    measure(q1, d(1), "1552", 5);
    measure(ph3, d(1), "1552", 350);
    // First run: both plants are computed and committed.
    PtPhysique_To_PtLogique_Reglementaire(conn(), {kP1, p2}, {}, 0, 0, std::nullopt, std::nullopt, true);
    const QStringList before{QStringLiteral("A4|2024-03-01|1|1552|23|350|1|O"),
                             QStringLiteral("B4|2024-03-01|1|1552|23|10|1|O")};
    ASSERT_EQ(regulatoryRows(), before);

    // The second plant's deletion fails: the first plant's new values are
    // committed, the second plant keeps its former ones.
    exec(QStringLiteral("CREATE OR REPLACE FUNCTION test_refuse_delete() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN IF OLD.code_ptm = %1 THEN RAISE EXCEPTION 'refusé'; END IF; RETURN OLD; END $$")
             .arg(b4));
    exec(QStringLiteral("CREATE TRIGGER test_refuse BEFORE DELETE ON t_mesures_step FOR EACH ROW"
                        " EXECUTE FUNCTION test_refuse_delete()"));
    // Rows marked 'N', PH3's and Q1's flows among them, go up by 1: 350 becomes 351 and 5 becomes
    // 6, so a successful rebuild would give B4 12.
    exec(QStringLiteral("UPDATE t_mesures_step SET valeur = valeur + 1 WHERE par_calcul = 'N'"));
    // The trigger's exception reaches the caller as db::DbError.
    EXPECT_THROW(PtPhysique_To_PtLogique_Reglementaire(conn(), {kP1, p2}, {}, 0, 0, std::nullopt, std::nullopt, true),
                 db::DbError);
    // No transaction is left open after the failure.
    EXPECT_FALSE(conn().inTransaction());
    // P1's A4 shows the new 351, while B4 keeps its former 10.
    EXPECT_EQ(regulatoryRows(), (QStringList{QStringLiteral("A4|2024-03-01|1|1552|23|351|1|O"),
                                             QStringLiteral("B4|2024-03-01|1|1552|23|10|1|O")}));
}

TEST_F(RegulatoryPointsTest, AHostilePlantCodeIsJustACode)
{
    // Quotes, a semicolon and a comment marker inside the plant code, which the run must handle as
    // a plain value.
    const QString hostile = QStringLiteral("X');DROP--");
    addPlant(hostile);
    const int q1 = point(hostile, QStringLiteral("2"), QStringLiteral("Q1"));
    point(hostile, QStringLiteral("A4"), QStringLiteral("H4"), QStringLiteral("[%1].[D]").arg(q1));
    measure(q1, d(1), "1552", 5);
    measure(ph1, d(1), "1552", 100);
    PtPhysique_To_PtLogique_Reglementaire(conn(), {hostile}, {}, 0, 0, std::nullopt, std::nullopt, true);
    // Only H4 is built: PH1's flow of 100 gives A2 nothing, because only this plant is passed.
    EXPECT_EQ(regulatoryRows(), QStringList{QStringLiteral("H4|2024-03-01|1|1552|23|5|1|O")});
}

TEST_F(RegulatoryPointsTest, TwentyFiveThousandValues)
{
    // 25 parameters of kind "other" on 1,000 days at one point.
    exec(QStringLiteral("INSERT INTO l_param_as (code, type_param) SELECT (7000 + i)::text, 'A'"
                        " FROM generate_series(1, 25) i"));
    // A3's third formula now doubles PH1's value of kind "other".
    exec(QStringLiteral("UPDATE t_pt_mesure SET pmo_calc_autre = :F WHERE code_ptm = :P"),
         {{QStringLiteral("F"), QStringLiteral("[%1].[A]*2").arg(ph1)}, {QStringLiteral("P"), a3}});
    // Values i + k for the parameters 7001 to 7025 at PH1, over the 1,000 days from 2020-01-01.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, finalite)"
                        " SELECT :P, DATE '2020-01-01' + k, (7000 + i)::text, i + k, '1', '1'"
                        " FROM generate_series(0, 999) k, generate_series(1, 25) i"),
         {{QStringLiteral("P"), ph1}});
    run({}, std::nullopt, std::nullopt, false);
    // A3 holds all 25,000 computed rows, one for each parameter and day.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step WHERE code_ptm = :P AND par_calcul = 'O'"),
                    {{QStringLiteral("P"), a3}})
                  .toInt(),
              25000);
    // Each of them equals twice PH1's value for the same day and parameter; for example, parameter
    // 7001 on the first day (k = 0) holds 1, so A3 gets 2.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_mesures_step a JOIN t_mesures_step b"
                                   " ON b.code_ptm = :PH AND b.date_mesure = a.date_mesure AND b.code_param = a.code_param"
                                   " WHERE a.code_ptm = :P AND a.valeur = 2 * b.valeur"),
                    {{QStringLiteral("P"), a3}, {QStringLiteral("PH"), ph1}})
                  .toInt(),
              25000);
}

} // namespace
