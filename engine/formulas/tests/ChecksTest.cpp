// Total nitrogen, coherence checks and daily rainfall, over a database.

#include "FormulaDbTest.h"

#include "engine/formulas/Coherence.h"
#include "engine/formulas/Rainfall.h"
#include "engine/formulas/TotalNitrogen.h"

#include "platform/db/Value.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal;
using namespace quendal::formulas;
using namespace quendal::formulatest;

namespace {

// Drives the total-nitrogen, coherence and rainfall routines against a test database built through
// the FormulaDbTest helpers, then reads back the written rows, the messages and the calculation
// log. Each test registers plants with addPlant and points with point, inserts measures with
// measure, runs one routine over a day range, and compares the result with expected strings.
// rows() returns each row with its columns joined by '|'. Table-driven cases use gtest value
// parameters. The other tests cover grouping, plant scope, rows that are already present and
// failing inserts.
const QString kP1 = QStringLiteral("P1");

// One source measure of a case: a parameter code, a value, and remark and qualification codes that
// default to "1"; the cases set a qualification of "2" to mark a row left out of computations.
struct Component {
    const char* param;
    double value;
    const char* codeRem = "1";
    const char* qualif = "1";
};

// location is the location code given to point(); every component is measured on the same first
// day, and expected is the single 1551 row the run must leave.
struct NglCase {
    const char* location;
    std::vector<Component> components;
    const char* expected; // "value|remark|computed|unit|fraction|support|in situ", or "" for no row
};

// Worked sums: at A3, 30 + 0.5 + 2 = 32.5. At A4 a zero component gives no row, while 5 + 0.1 + 10
// = 15.1 carries the component's remark code 10. At A5 a missing component also gives no row. At
// A7 the plain sum would be 17.712, so the expected 12 shows the last two components are converted
// before adding.
const NglCase kNglCases[] = {
    // Inflow: NTK + NO2 + NO3.
    {"A3", {{"1319", 30}, {"1339", 0.5}, {"1340", 2}}, "32.5|1|N|175|23|3|2"},
    // Outlet: every component must be positive.
    {"A4", {{"1319", 5}, {"1339", 0}, {"1340", 10}}, ""},
    {"A4", {{"1319", 5, "10"}, {"1339", 0.1}, {"1340", 10}}, "15.1|10|N|175|23|3|2"},
    {"A5", {{"1319", 5}, {"1340", 10}}, ""},
    // Nitrite and nitrate as nitrogen in the "other" family.
    {"A7", {{"1319", 10}, {"1339", 3.285}, {"1340", 4.427}}, "12|1|N|190|23|3|2"},
    // A missing component at an inflow point adds nothing and takes no part
    // in the remark code.
    {"A3", {{"1319", 20}, {"1339", 1}}, "21|1|N|175|23|3|2"},
    {"A2", {{"1319", 20}, {"1340", 4, "10"}}, "24|10|N|175|23|3|2"},
    {"A3", {{"1319", 0}, {"1339", 1}, {"1340", 1}}, ""},
    // A component left out of computations is not read.
    {"A3", {{"1319", 30, "1", "2"}, {"1339", 1}, {"1340", 1}}, ""},
    {"A3", {{"1319", 30}, {"1339", 1}, {"1340", 100, "1", "2"}}, "31|1|N|175|23|3|2"},
    // Other locations, and physical points, get nothing.
    {"S6", {{"1319", 30}, {"1339", 1}, {"1340", 1}}, ""},
    {"2", {{"1319", 30}, {"1339", 1}, {"1340", 1}}, ""},
};

// Joins the database fixture with the NglCase parameter so each table row runs as its own test.
class NglTable : public FormulaDbTest, public ::testing::WithParamInterface<NglCase> {};

TEST_P(NglTable, DerivesTheTotal)
{
    const NglCase& c = GetParam();
    addPlant(kP1);
    const int ptm = point(kP1, QString::fromLatin1(c.location), QStringLiteral("R"));
    for (const Component& k : c.components) {
        // The first four Row members are point, day, parameter and value; the remark and
        // qualification codes are copied from the component afterwards.
        Row r{ptm, d(1), QString::fromLatin1(k.param), k.value};
        r.codeRem = QString::fromLatin1(k.codeRem);
        r.qualif = QString::fromLatin1(k.qualif);
        measure(r);
    }
    // Start and end are the same day, so only the measures written above are read.
    RecalculNGLQuendal(conn(), kP1, db::naiveDateTime(d(1)), db::naiveDateTime(d(1)));
    const QStringList got = rows(QStringLiteral("SELECT valeur, code_rem, par_calcul, code_u, f_analysee, support,"
                                                " insituanalyse FROM t_mesures_step WHERE code_param = '1551'"));
    // An empty expected string means no 1551 row may exist; on failure the rows found are joined
    // into the message.
    if (QByteArray(c.expected).isEmpty())
        EXPECT_TRUE(got.isEmpty()) << got.join(QLatin1Char(' ')).toStdString();
    else
        EXPECT_EQ(got, QStringList{QString::fromLatin1(c.expected)});
    // The log states how many totals were written, 1 or 0 per case, so the count follows whether a
    // row is expected.
    const int count = c.expected[0] ? 1 : 0;
    EXPECT_TRUE(logLines().contains(QStringLiteral("Nombre de NGL calculé(s) : %1").arg(count)));
}

// Names each instance caseN after its index in kNglCases, because the parameter struct has no
// printable name.
INSTANTIATE_TEST_SUITE_P(Cases, NglTable, ::testing::ValuesIn(kNglCases),
                         [](const ::testing::TestParamInfo<NglCase>& info) { return "case" + std::to_string(info.index); });

// Fixture for 1551 totals at one A3 point of plant P1; components writes the three summed
// parameters for one day and finality, with the last two fixed at 1, so each total is the first
// value plus 2.
class NitrogenTest : public FormulaDbTest {
protected:
    void SetUp() override
    {
        FormulaDbTest::SetUp();
        addPlant(kP1);
        a3 = point(kP1, QStringLiteral("A3"), QStringLiteral("A3"));
    }
    void components(const QDate& day, const char* finalite, double ntk)
    {
        measure(a3, day, "1319", ntk, finalite);
        measure(a3, day, "1339", 1, finalite);
        measure(a3, day, "1340", 1, finalite);
    }
    // Lists every 1551 row as day|finality|value|remark, ordered by day and then finality.
    QStringList totals()
    {
        return rows(QStringLiteral("SELECT date_mesure, finalite, valeur, code_rem FROM t_mesures_step"
                                   " WHERE code_param = '1551' ORDER BY 1, 2"));
    }
    int a3 = 0;
};

TEST_F(NitrogenTest, OneTotalPerFinalityAndTheLogSection)
{
    // Finalities 1 and 2 on the same day give two separate totals, 10 + 2 and 20 + 2.
    components(d(1), "1", 10);
    components(d(1), "2", 20);
    components(d(2), "1", 30);
    measure(a3, d(2), "1551", 99); // already there: kept
    // The second day already holds a 1551 row of 99, so its derived 32 is not written and the log
    // counts only 2.
    RecalculNGLQuendal(conn(), kP1, db::naiveDateTime(d(1)), db::naiveDateTime(d(2)));
    EXPECT_EQ(totals(), (QStringList{QStringLiteral("2024-03-01|1|12|1"), QStringLiteral("2024-03-01|2|22|1"),
                                     QStringLiteral("2024-03-02|1|99|1")}));
    // The log section is an empty line, 25 stars, the start stamp, the plant line, the count
    // between empty lines, the end stamp and 23 stars.
    EXPECT_EQ(logLines(), (QStringList{QString(), QString(25, QLatin1Char('*')),
                                       QStringLiteral("DEBUT DES CALCULS (NGL) : samedi 1 mars 2025 à 10:20:30"),
                                       QStringLiteral("STATION D'EPURATION : P1 - Station P1"), QString(),
                                       QStringLiteral("Nombre de NGL calculé(s) : 2"), QString(),
                                       QStringLiteral("FIN DES CALCULS (NGL) : samedi 1 mars 2025 à 10:20:30"),
                                       QString(23, QLatin1Char('*'))}));
    // A later run never replaces a total, derived or not.
    exec(QStringLiteral("UPDATE t_mesures_step SET valeur = 50 WHERE code_param = '1319'"));
    // With the first component now 50 the rerun would derive 52, yet the stored 12 is kept.
    RecalculNGLQuendal(conn(), kP1, db::naiveDateTime(d(1)), db::naiveDateTime(d(2)));
    EXPECT_EQ(totals().first(), QStringLiteral("2024-03-01|1|12|1"));
}

TEST_F(NitrogenTest, ARefusedRowIsLoggedAndTheOthersWritten)
{
    components(d(1), "1", 10);
    components(d(2), "1", 30);
    // The CHECK constraint refuses only the first day's total, 10 + 2 = 12, so only that single
    // insert fails.
    exec(QStringLiteral("ALTER TABLE t_mesures_step ADD CONSTRAINT test_reject CHECK (NOT (code_param = '1551' AND valeur = 12))"));
    RecalculNGLQuendal(conn(), kP1, db::naiveDateTime(d(1)), db::naiveDateTime(d(2)));
    // The second day's 32 is still written, so one refused row does not stop the run.
    EXPECT_EQ(totals(), QStringList{QStringLiteral("2024-03-02|1|32|1")});
    const QStringList log = logLines();
    // The error line names the point id and the day as dd/MM/yyyy, and the database's message
    // follows the parenthesis.
    const QString prefix = QStringLiteral("Erreur insertion pour le point %1, pour le 01/03/2024 (").arg(a3);
    EXPECT_EQ(log.filter(QStringLiteral("Erreur insertion")).size(), 1);
    EXPECT_TRUE(log.filter(QStringLiteral("Erreur insertion")).value(0).startsWith(prefix));
    EXPECT_TRUE(log.contains(QStringLiteral("Nombre de NGL calculé(s) : 1")));
}

TEST_F(NitrogenTest, EveryPlantAndDayWithoutAPlant)
{
    // The second plant's point has a single component, which at an A3 location is not rejected for
    // the missing ones, so its total is 5.
    addPlant(QStringLiteral("P2"));
    const int b3 = point(QStringLiteral("P2"), QStringLiteral("A3"), QStringLiteral("B3"));
    components(QDate(2019, 1, 1), "1", 10);
    measure(b3, d(1), "1319", 5);
    // An empty plant code and null date-times widen the run to every plant and every day, which
    // also reaches the much earlier day of the first plant.
    RecalculNGLQuendal(conn(), QString(), QDateTime(), QDateTime());
    EXPECT_EQ(totals(), (QStringList{QStringLiteral("2019-01-01|1|12|1"), QStringLiteral("2024-03-01|1|5|1")}));
    // Without a single plant the progress text is "..." and no plant line is logged.
    EXPECT_TRUE(m_prompts.progressTexts().contains(QStringLiteral("...")));
    EXPECT_TRUE(logLines().filter(QStringLiteral("STATION D'EPURATION")).isEmpty());
}

// --- coherence -------------------------------------------------------------

struct CoherenceCase {
    // Location code of the checked point; PM is a location type the test inserts with category P.
    const char* location;
    std::vector<std::pair<const char*, double>> values; // NaN: an empty value
    // Rules expected to fail, in the order their lines are written; an empty list means the memo
    // gains no line.
    QStringList rules;
};

const CoherenceCase kCoherenceCases[] = {
    {"2", {{"1302", 12}}, {"2 < pH < 12"}},
    {"2", {{"1302", 11.9}}, {}},
    {"2", {{"1302", 2}}, {"2 < pH < 12"}},
    {"2", {{"1302", std::nan("")}}, {"2 < pH < 12"}},
    {"2", {{"1302", -1}}, {}},
    {"2", {{"1314", 50}, {"1313", 50}}, {"DCO > DBO5"}},
    {"2", {{"1314", 51}, {"1313", 50}}, {}},
    {"2", {{"1319", 10}, {"1335", 10}, {"1551", 10}, {"1350", 4}, {"1433", 4}}, {}},
    {"2", {{"1319", 10}, {"1335", 12.88}}, {"NTK >= NNH4"}},
    {"PM", {{"1319", 10}, {"1335", 12.88}}, {}},
    {"2", {{"1350", 10}, {"1433", 30.66}}, {"Pt >= PPO4"}},
    {"PM", {{"1350", 10}, {"1433", 30.66}}, {}},
    {"2", {{"1551", 9}, {"1319", 10}}, {"NGL >= NTK"}},
    {"2", {{"1314", 50}}, {}},
    {"2", {{"1314", 40}, {"1313", 50}, {"1350", 1}, {"1433", 2}}, {"DCO > DBO5", "Pt >= PPO4"}},
    // Regulatory points are not checked.
    {"A3", {{"1302", 14}}, {}},
};

class CoherenceTable : public FormulaDbTest, public ::testing::WithParamInterface<CoherenceCase> {};

TEST_P(CoherenceTable, AppendsALinePerBrokenRule)
{
    const CoherenceCase& c = GetParam();
    // Adds the PM location type so that the PM cases can create a point of that type.
    exec(QStringLiteral("INSERT INTO l_type_locpt (code, categorie, file) VALUES ('PM', 'P', 'M')"));
    addPlant(kP1);
    const int ptm = point(kP1, QString::fromLatin1(c.location), QStringLiteral("PX"));
    for (const auto& [param, v] : c.values) {
        Row r{ptm, d(1), QString::fromLatin1(param), v};
        // A NaN value becomes a measure with a NULL value instead of a stored NaN.
        r.nullValue = std::isnan(v);
        measure(r);
    }
    // The memo starts with a line that must survive, showing that CalculCoherence appends to it
    // rather than replacing it.
    QStringList memo{QStringLiteral("avant")};
    CalculCoherence(conn(), {kP1}, {}, db::naiveDateTime(d(1)), db::naiveDateTime(d(1)), memo);
    QStringList expected{QStringLiteral("avant")};
    // Each broken rule gives one line naming the plant, the point label, finality 1 and the day,
    // worded exactly as the routine writes it.
    for (const QString& rule : c.rules)
        expected << QStringLiteral("Pour la station P1, pour le point PX, pour la finalité 1 et pour la date du"
                                   " 01/03/2024, la régle %1 n'est pas respectée.")
                        .arg(rule);
    EXPECT_EQ(memo, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoherenceTable, ::testing::ValuesIn(kCoherenceCases),
                         [](const ::testing::TestParamInfo<CoherenceCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// The two finalities of PA are checked apart: on the first day the finality-1 1314 and the
// finality-2 1313 never meet, so no rule fails, while each finality's 13 on the second day breaks
// the pH range.
TEST_F(FormulaDbTest, CoherenceGroupsByPointDayAndFinality)
{
    addPlant(kP1);
    addPlant(QStringLiteral("P2"));
    const int p1 = point(kP1, QStringLiteral("2"), QStringLiteral("PA"));
    const int p2 = point(QStringLiteral("P2"), QStringLiteral("2"), QStringLiteral("PB"));
    measure(p1, d(1), "1314", 40);
    measure(p1, d(1), "1313", 50, "2"); // another finality: another group
    measure(p1, d(2), "1302", 13);
    measure(p1, d(2), "1302", 13, "2");
    // P2's out-of-range 1 lies outside the first run's plant list.
    measure(p2, d(1), "1302", 1);
    QStringList memo;
    CalculCoherence(conn(), {kP1}, {}, db::naiveDateTime(d(1)), db::naiveDateTime(d(2)), memo);
    EXPECT_EQ(memo, (QStringList{QStringLiteral("Pour la station P1, pour le point PA, pour la finalité 1 et pour la date"
                                                " du 02/03/2024, la régle 2 < pH < 12 n'est pas respectée."),
                                 QStringLiteral("Pour la station P1, pour le point PA, pour la finalité 2 et pour la date"
                                                " du 02/03/2024, la régle 2 < pH < 12 n'est pas respectée.")}));
    memo.clear();
    // An empty plant list with finality 1 covers every plant but only finality 1, giving PA's
    // second day and PB.
    CalculCoherence(conn(), {}, QStringLiteral("1"), db::naiveDateTime(d(1)), db::naiveDateTime(d(2)), memo);
    EXPECT_EQ(memo.size(), 2); // P1's finality-1 day and P2
    EXPECT_TRUE(memo.last().startsWith(QStringLiteral("Pour la station P2, pour le point PB")));
    memo.clear();
    // A plant code with no points leaves the memo empty.
    CalculCoherence(conn(), {QStringLiteral("P3")}, {}, db::naiveDateTime(d(1)), db::naiveDateTime(d(2)), memo);
    EXPECT_TRUE(memo.isEmpty());
}

// --- rainfall --------------------------------------------------------------

TEST_F(FormulaDbTest, DailyRainfallIsTheMeanOfTheCountedResults)
{
    addPlant(kP1);
    addPlant(QStringLiteral("P2"));
    const int g1 = point(kP1, QStringLiteral("2"), QStringLiteral("G1"));
    const int g2 = point(kP1, QStringLiteral("2"), QStringLiteral("G2"));
    const int r3 = point(kP1, QStringLiteral("A3"), QStringLiteral("R3"));
    const int q1 = point(QStringLiteral("P2"), QStringLiteral("2"), QStringLiteral("Q1"));
    const int coll = addPoint(QStringLiteral("SY1"), QStringLiteral("A1"), QStringLiteral("COLL"), QStringLiteral("2"));
    // P1's first-day mean is (4 + 6) / 2 = 5 over G1 and G2.
    measure(g1, d(1), "1553", 4);
    measure(g2, d(1), "1553", 6);
    // The second day averages every finality and the regulatory point: (2 + 8 + 5) / 3 = 5.
    measure(g1, d(2), "1553", 2);
    measure(g1, d(2), "1553", 8, "2");       // another finality
    measure(r3, d(2), "1553", 5);            // a regulatory point counts too
    // Neither third-day result is counted because of its remark code, so that day gets no row and
    // its former row of 1 is removed.
    measure(g1, d(3), "1553", 9, "1", "0");  // not made
    measure(g2, d(3), "1553", 9, "1", "5");
    // A qualification of 2 drops the fourth-day result, leaving no row for that day.
    Row excluded{g1, d(4), QStringLiteral("1553"), 9};
    excluded.qualif = QStringLiteral("2");
    measure(excluded);
    // A lone NULL result still gives a fifth-day row, whose value is empty and shown as ∅.
    Row empty{g1, d(5), QStringLiteral("1553"), 0};
    empty.nullValue = true;
    measure(empty);
    // This point belongs to SY1 rather than P1, so its 100 never reaches the first-day mean.
    measure(coll, d(1), "1553", 100);        // a collection-system point
    measure(q1, d(1), "1553", 7);
    // Rows already present: the in-range P1 day is rebuilt, while the earlier P1 month and P2 are
    // left alone by a P1 run.
    exec(QStringLiteral("INSERT INTO t_pluvio_step (s_id, date_mesure, valeur) VALUES"
                        " ('P1', '2024-03-03', 1), ('P1', '2024-02-01', 3), ('P2', '2024-03-01', 2)"));

    CalculPluvio(conn(), kP1, db::naiveDateTime(d(1)), db::naiveDateTime(d(31)));
    const QString all = QStringLiteral("SELECT s_id, date_mesure, valeur FROM t_pluvio_step ORDER BY 1, 2");
    EXPECT_EQ(rows(all), (QStringList{QStringLiteral("P1|2024-02-01|3"), QStringLiteral("P1|2024-03-01|5"),
                                      QStringLiteral("P1|2024-03-02|5"), QStringLiteral("P1|2024-03-05|∅"),
                                      QStringLiteral("P2|2024-03-01|2")}));
    EXPECT_TRUE(m_prompts.progressTexts().contains(QStringLiteral("Calcul : Pluviométrie")));

    // Every plant.
    CalculPluvio(conn(), QString(), db::naiveDateTime(d(1)), db::naiveDateTime(d(1)));
    EXPECT_EQ(rows(all), (QStringList{QStringLiteral("P1|2024-02-01|3"), QStringLiteral("P1|2024-03-01|5"),
                                      QStringLiteral("P1|2024-03-02|5"), QStringLiteral("P1|2024-03-05|∅"),
                                      QStringLiteral("P2|2024-03-01|7")}));
}

// A failed rebuild leaves the former rows and says so in the calculation log.
TEST_F(FormulaDbTest, AFailedRainfallLeavesTheFormerRowsAndALineInTheLog)
{
    addPlant(kP1);
    const int g1 = point(kP1, QStringLiteral("2"), QStringLiteral("G1"));
    // The only result makes the rebuilt value 4, which the constraint refuses, so the whole
    // rebuild fails.
    measure(g1, d(1), "1553", 4);
    exec(QStringLiteral("INSERT INTO t_pluvio_step (s_id, date_mesure, valeur) VALUES ('P1', '2024-03-01', 1),"
                        " ('P1', '2024-03-02', 1)"));
    exec(QStringLiteral("ALTER TABLE t_pluvio_step ADD CONSTRAINT test_reject CHECK (valeur <> 4)"));
    // The former rows of 1 must survive the failure, and no transaction may be left open
    // afterwards.
    CalculPluvio(conn(), kP1, db::naiveDateTime(d(1)), db::naiveDateTime(d(31)));
    exec(QStringLiteral("ALTER TABLE t_pluvio_step DROP CONSTRAINT test_reject"));
    EXPECT_EQ(rows(QStringLiteral("SELECT date_mesure, valeur FROM t_pluvio_step ORDER BY 1")),
              (QStringList{QStringLiteral("2024-03-01|1"), QStringLiteral("2024-03-02|1")}));
    EXPECT_FALSE(conn().inTransaction());
    const QStringList failed = logLines().filter(QStringLiteral("Erreur lors du calcul de T_PLUVIO_STEP"));
    ASSERT_EQ(failed.size(), 1);
    // The line names the table and the plant, then a bracketed part, and carries the database
    // message that names the constraint.
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("Erreur lors du calcul de T_PLUVIO_STEP (P1) [")))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(QStringLiteral("test_reject")));
    // The log also states the period of the run in long French dates.
    EXPECT_TRUE(logLines().contains(QStringLiteral("Période du vendredi 1 mars 2024 au dimanche 31 mars 2024")));
}

} // namespace
