// The collection systems' day table (T_MESURES_RESEAU), over a database, and
// its place in CalculGlobal's road.

#include "NetworkDbTest.h"

#include "engine/formulas/NetworkDays.h"
#include "engine/formulas/NetworkSteps.h"

#include "engine/results/CalculGlobal.h"

#include "platform/db/Value.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::formulas;
using namespace quendal::formulatest;

namespace {

// P1 is the plant under test and SY1 its collection system; every DO1 row checked below belongs to
// them.
const QString kP1 = QStringLiteral("P1");
const QString kSy = QStringLiteral("SY1");
// The day most cases read. It lies inside run's default period (1 to 31 March 2024), and RainRule
// also measures rain on the two days before it.
const QDate kDay(2024, 3, 10);

// Fixture with plant P1 linked to system SY1. It adds one overflow point DO1 at location A1 of the
// system and one point A3 of the plant itself, whose BOD5 stands for the plant's inflow.
class NetworkDaysTest : public NetworkDbTest {
protected:
    void SetUp() override
    {
        NetworkDbTest::SetUp();
        addPlantWithSystem(kP1, kSy);
        // Both are database ids returned by the inserts, so tests refer to them only through
        // queries and parameters.
        do1 = netPoint({kSy, QStringLiteral("A1"), QStringLiteral("DO1")});
        a3 = point(kP1, QStringLiteral("A3"), QStringLiteral("A3"));
    }

    // Runs the day-table computation for {P1} with protection on and March 2024 as the period,
    // unless told otherwise. Passing std::nullopt for both dates asks for every day, as
    // WithoutDatesEveryDayAndEveryYear does. The last argument is true in every call here.
    void run(const results::CodeList& plants = {kP1}, bool protect = true,
             std::optional<QDateTime> debut = db::naiveDateTime(QDate(2024, 3, 1)),
             std::optional<QDateTime> fin = db::naiveDateTime(QDate(2024, 3, 31)))
    {
        UpdateTMESURESRESEAU(conn(), plants, debut, fin, protect, true);
    }

    // Every row of the day table, sorted by point, day and finality so that comparisons do not
    // depend on insertion order. Each row comes back as one string with its columns joined by '|',
    // as the expectations show.
    QStringList days(const char* columns = "code_ptm, date_mesure, finalite, valeur, pluie, devers, flux, conc, tps")
    {
        return rows(QStringLiteral("SELECT %1 FROM t_mesures_reseau ORDER BY code_ptm, date_mesure, finalite")
                        .arg(QLatin1String(columns)));
    }

    // Only DO1's rows for one day. Several rows would be joined with ';', so a duplicated day
    // makes the expectation fail instead of passing unseen.
    QString dayRow(const char* columns, const QDate& day = kDay)
    {
        return rows(QStringLiteral("SELECT %1 FROM t_mesures_reseau WHERE code_ptm = :P AND date_mesure = :D")
                        .arg(QLatin1String(columns)),
                    {{QStringLiteral("P"), do1}, {QStringLiteral("D"), db::naiveDateTime(day)}})
            .join(QLatin1Char(';'));
    }

    // Plants a former row with finality '1', value 1, the given rain and overflow flags and the
    // comment 'gardé'. The protection test finds the rows that survived a run by that comment.
    void reseau(int ptm, const QDate& day, const char* pluie, const char* devers)
    {
        exec(QStringLiteral("INSERT INTO t_mesures_reseau (code_ptm, date_mesure, finalite, valeur, pluie, devers,"
                            " commentaire) VALUES (:P, :D, '1', 1, :PL, :DV, 'gardé')"),
             {{QStringLiteral("P"), ptm},
              {QStringLiteral("D"), db::naiveDateTime(day)},
              {QStringLiteral("PL"), QString::fromLatin1(pluie)},
              {QStringLiteral("DV"), QString::fromLatin1(devers)}});
    }

    int do1 = 0, a3 = 0;
};

TEST_F(NetworkDaysTest, ProtectKeepsTheDaysAUserReclassified)
{
    // P2, with its own system SY2 and point DO2, lies outside the list {P1}. It shows which rows a
    // run for P1 must leave alone.
    addPlantWithSystem(QStringLiteral("P2"), QStringLiteral("SY2"));
    const int other = netPoint({QStringLiteral("SY2"), QStringLiteral("A1"), QStringLiteral("DO2")});
    // protect is passed to run as is; plants chooses between the list {P1} and an empty list.
    struct Case {
        bool protect;
        bool plants;
        QStringList kept; // the former rows still there, as "point-day"
    };
    // Days 1 to 6 of DO1: (O,O), (N,N), (P,O), (Q,N), (O,D), (N,R); DO2 day
    // 1 (O,O) and day 3 (P,O); DO1 on 1 April, outside the period.
    const QStringList always{QStringLiteral("DO1-2024-04-01")};
    // Days 3 to 6 carry a rain flag of P or Q or an overflow flag of D or R. With protection on,
    // these survive the run, while days 1 and 2, with plain O and N flags, are rebuilt.
    const QStringList reclassified{QStringLiteral("DO1-2024-03-03"), QStringLiteral("DO1-2024-03-04"),
                                   QStringLiteral("DO1-2024-03-05"), QStringLiteral("DO1-2024-03-06")};
    // With protection and {P1}, DO1's reclassified days and both DO2 rows stay. With protection
    // and no list, DO2 is reached too, so only its reclassified day 3 stays. Without protection,
    // only the rows of a system outside the run stay, and none stay when the list is empty.
    const std::vector<Case> cases{
        {true, true, reclassified + QStringList{QStringLiteral("DO2-2024-03-01"), QStringLiteral("DO2-2024-03-03")}},
        {true, false, reclassified + QStringList{QStringLiteral("DO2-2024-03-03")}},
        {false, true, {QStringLiteral("DO2-2024-03-01"), QStringLiteral("DO2-2024-03-03")}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("Protect %1, plants %2").arg(c.protect).arg(c.plants).toStdString());
        // Each case starts from the same rows, since the previous case's run rewrote the day
        // table.
        exec(QStringLiteral("TRUNCATE t_mesures_reseau, t_mesures_step"));
        const char* flags[][2] = {{"O", "O"}, {"N", "N"}, {"P", "O"}, {"Q", "N"}, {"O", "D"}, {"N", "R"}};
        for (int i = 0; i < 6; ++i) {
            reseau(do1, QDate(2024, 3, i + 1), flags[i][0], flags[i][1]);
            // A volume on every DO1 day gives the run a row to rebuild. That is why DO1 holds 7
            // rows (6 March days plus 1 April) in every case.
            measure(do1, QDate(2024, 3, i + 1), "1552", 100);
        }
        // DO2 has no measurements, so a DO2 row the run does not keep leaves nothing behind.
        reseau(other, QDate(2024, 3, 1), "O", "O");
        reseau(other, QDate(2024, 3, 3), "P", "O");
        reseau(do1, QDate(2024, 4, 1), "O", "O");
        measure(do1, QDate(2024, 4, 1), "1552", 100);
        // The empty list reaches SY2 as well, which is how DO2's day 1 disappears in the cases
        // without {P1}.
        run(c.plants ? results::CodeList{kP1} : results::CodeList{}, c.protect);
        QStringList kept;
        // Turns each surviving 'gardé' row into 'point code-day', the form of the expected lists.
        // Rebuilt rows carry no comment, so they are not counted.
        for (const QString& r : rows(QStringLiteral("SELECT p.pmo_code || '-' || to_char(r.date_mesure, 'YYYY-MM-DD')"
                                                    " FROM t_mesures_reseau r JOIN t_pt_mesure p ON p.code_ptm = r.code_ptm"
                                                    " WHERE r.commentaire = 'gardé'")))
            kept << r;
        // The 1 April row is outside the period and stays in every case. Both lists are sorted
        // because the query has no ORDER BY.
        QStringList expected = c.kept + always;
        expected.sort();
        kept.sort();
        EXPECT_EQ(kept, expected);
        // Every day of DO1 in the period has a row, kept or rebuilt.
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_mesures_reseau WHERE code_ptm = :P"),
                        {{QStringLiteral("P"), do1}})
                      .toInt(),
                  7);
        // A day kept is not a failure.
        EXPECT_FALSE(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("Erreur")));
    }
}

TEST_F(NetworkDaysTest, RainRule)
{
    // j, j1 and j2 are the rain of the day, the day before and two days before. sj2 is the plant's
    // 2024 setting, and null means no settings row at all.
    struct Case {
        const char* name;
        double j, j1, j2;
        const char* sj2;
        const char* pluie;
    };
    // Rain on the day or the day before gives O whatever the setting. Rain two days before gives O
    // unless the year's setting is 'O', and a year without settings counts it as 'N' would.
    const std::vector<Case> cases{
        {"rain on the day", 2, 0, 0, "O", "O"},
        {"rain the day before", 0, 1, 0, "O", "O"},
        {"rain two days before", 0, 0, 3, "N", "O"},
        {"two days before, left out by the settings", 0, 0, 3, "O", "N"},
        {"two days before, no settings of the year", 0, 0, 3, nullptr, "O"},
        {"no rain", 0, 0, 0, "N", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // t_hist_step is emptied as well, since hist inserts a new settings row in each case.
        exec(QStringLiteral("TRUNCATE t_mesures_reseau, t_mesures_step, t_hist_step"));
        if (c.sj2)
            hist(kP1, 2024, QString::fromLatin1(c.sj2));
        // The volume makes the day exist in the table whatever the rain.
        measure(do1, kDay, "1552", 100);
        const double rain[] = {c.j, c.j1, c.j2};
        // Index i counts days back from kDay; a rain of 0 is not measured at all.
        for (int i = 0; i < 3; ++i)
            if (rain[i] != 0)
                measure(do1, kDay.addDays(-i), "1553", rain[i]);
        run();
        EXPECT_EQ(dayRow("pluie"), QString::fromLatin1(c.pluie));
    }
}

TEST_F(NetworkDaysTest, RainIsReadAtThePointInTheVolumesFraction)
{
    measure(do1, kDay, "1552", 100);
    // Rain of another fraction, or not made: not seen.
    measure(do1, kDay, "1553", 5, "1", "1", "161");
    measure(do1, kDay.addDays(-1), "1553", 5, "1", "0");
    // Rain of the plant: not the point's.
    measure(point(kP1, QStringLiteral("2"), QStringLiteral("PL")), kDay, "1553", 5);
    run();
    // None of the three rain rows counts: not the one of fraction 161, not the one with remark
    // code '0', not the plant point's. So the rain flag is N, while the volume of 100 makes the
    // overflow flag O.
    EXPECT_EQ(dayRow("pluie, devers"), QStringLiteral("N|O"));
}

TEST_F(NetworkDaysTest, Bod5Substitution)
{
    struct Case {
        const char* name;
        double own;        // the point's BOD5 of the day (0: none)
        double inflow;     // the plant's inflow BOD5 of the day (0: none)
        bool previousYear; // the plant's daily results of 2023
        double conc;
    };
    // The point's own BOD5 comes first, then the plant's BOD5 of the same day, then the average of
    // the year before. Flux is conc times the 200 m3 volume over 1000, so 120 gives 24.
    const std::vector<Case> cases{
        {"the point's own", 120, 300, true, 120},
        {"the plant's inflow of the day", 0, 300, true, 300},
        {"the inflow of the year before", 0, 0, true, 250},
        {"none", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("TRUNCATE t_mesures_reseau, t_mesures_step, t_result_j"));
        // The 200 m3 volume of the day, shared by every case's flux.
        measure(do1, kDay, "1552", 200);
        // Without a BOD5 of its own, the point still gets a 0, which the run must pass over.
        if (c.own != 0)
            measure(do1, kDay, "1313", c.own);
        // A BOD5 of 0 or of another fraction is no value.
        else
            measure(do1, kDay, "1313", 0);
        if (c.inflow != 0)
            measure(a3, kDay, "1313", c.inflow);
        // A BOD5 of 999 in fraction 161 at the plant point, which must never be taken as the day's
        // inflow.
        measure(a3, kDay, "1313", 999, "1", "1", "161");
        // The 2023 average is 50 kg over 200 m3, which is 250 mg/L, the conc of the third case.
        // The finality '2' row is left out as well.
        if (c.previousYear) {
            // 2023: 50 kg over 200 m3, and a day marked -1 left out; 2022
            // is not the year before.
            exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure,"
                                " code_param, finalite, fa3, da3) VALUES"
                                " ('P1', '3', 'STEP', '2023-05-01', '1313', '1', 20, 100),"
                                " ('P1', '3', 'STEP', '2023-06-01', '1313', '1', 30, 100),"
                                " ('P1', '3', 'STEP', '2023-07-01', '1313', '1', -1, 500),"
                                " ('P1', '3', 'STEP', '2022-07-01', '1313', '1', 900, 100),"
                                " ('P1', '3', 'STEP', '2023-07-01', '1313', '2', 900, 100)"));
        }
        run();
        // Formatted with 'g' and 12 digits so that 120 prints as 120 and its flux as 24, matching
        // the text the query returns.
        EXPECT_EQ(dayRow("conc, flux"),
                  QStringLiteral("%1|%2").arg(c.conc, 0, 'g', 12).arg(c.conc * 200 / 1000, 0, 'g', 12));
    }
}

TEST_F(NetworkDaysTest, VolumesAndDurations)
{
    // Day 1: a volume with its duration; day 2: a volume of 0 and a
    // duration of -1 (none); day 3: a duration alone; day 4: a duration
    // and a volume of another fraction; day 5: a volume left out.
    measure(do1, d(1), "1552", 50);
    measure(do1, d(1), "1782", 3);
    measure(do1, d(2), "1552", 0);
    measure(do1, d(2), "1782", -1);
    measure(do1, d(3), "1782", 4);
    measure(do1, d(4), "1552", 70, "1", "1", "161");
    measure(do1, d(4), "1782", 6);
    // Qualification '2' marks the day-5 volume as left out; with nothing else measured, that day
    // gets no row.
    qualified(do1, d(5), "1552", 80, "1", "1", "23", "2");
    // The plant's BOD5 on day 3 gives that day a conc of 100 even without a volume, so its flux
    // stays 0.
    measure(a3, d(3), "1313", 100);
    run();
    // Day 1 has volume 50, duration 3 and overflow O. On day 2, volume 0 gives overflow N and the
    // -1 duration becomes null. Day 3 exists with a null volume, the volume 70 of the other
    // fraction still counts on day 4, and day 5 is absent. Rebuilt rows have a null comment.
    EXPECT_EQ(days("date_mesure, valeur, pluie, devers, flux, conc, tps, commentaire"),
              (QStringList{QStringLiteral("2024-03-01|50|N|O|0|0|3|∅"), QStringLiteral("2024-03-02|0|N|N|0|0|∅|∅"),
                           QStringLiteral("2024-03-03|∅|N|N|0|100|4|∅"),
                           QStringLiteral("2024-03-04|70|N|O|0|0|6|∅")}));
}

TEST_F(NetworkDaysTest, ASharedSystemUsesItsLowestPlant)
{
    // P0 and P1 share the system; P0 has the lower code.
    addPlantWithSystem(QStringLiteral("P0"), kSy);
    // B3 is P0's own point; its BOD5 of 200 must win over A3's 300.
    const int b3 = point(QStringLiteral("P0"), QStringLiteral("A3"), QStringLiteral("B3"));
    measure(do1, kDay, "1552", 100);
    measure(do1, kDay.addDays(-2), "1553", 1);
    measure(a3, kDay, "1313", 300);
    measure(b3, kDay, "1313", 200);
    // P0's setting 'O' leaves out the rain two days before, whereas P1's 'N' would have counted
    // it.
    hist(QStringLiteral("P0"), 2024, QStringLiteral("O"));
    hist(kP1, 2024, QStringLiteral("N"));
    // Run for P1 alone: the system's rows are those of P0.
    run({kP1});
    // 200 and N are P0's values, although the run names only P1.
    EXPECT_EQ(dayRow("conc, pluie"), QStringLiteral("200|N"));
    const QStringList once = days();
    // An empty list covers every plant; the system is still computed from P0 alone, so the rows do
    // not change.
    run({});
    EXPECT_EQ(days(), once);
}

TEST_F(NetworkDaysTest, ARefusedRowIsLogged)
{
    // A constraint refusing the value 77 makes the day-2 insert fail. The fixture drops it at
    // teardown and again before the next test.
    exec(QStringLiteral("ALTER TABLE t_mesures_reseau ADD CONSTRAINT test_reject CHECK (valeur <> 77)"));
    measure(do1, d(1), "1552", 10);
    measure(do1, d(2), "1552", 77);
    run();
    // The refused day is absent, while day 1 is still written.
    EXPECT_EQ(days("date_mesure, valeur"), QStringList{QStringLiteral("2024-03-01|10")});
    const QString log = logLines().join(QLatin1Char('\n'));
    // The log line names the point id, the day as dd/MM/yyyy and the finality.
    EXPECT_TRUE(log.contains(QStringLiteral("Erreur lors de l'insertion dans T_MESURES_RESEAU (%1, 02/03/2024, 1) [")
                                 .arg(do1)))
        << log.toStdString();
}

TEST_F(NetworkDaysTest, TheConformityFollowsWithItsOwnSection)
{
    // Settings exist for 2020 to 2024, but only 2024, the year of the March period, gets a
    // conformity row.
    for (int y = 2020; y <= 2024; ++y)
        hist(kP1, y);
    measure(do1, d(1), "1552", 10);
    run();
    EXPECT_EQ(rows(QStringLiteral("SELECT s_id, annee FROM t_conf_res_a")), QStringList{QStringLiteral("P1|2024")});
    // Log lines are read at fixed offsets from each section's title, so adding or removing a
    // header line moves every one of them.
    const QStringList log = logLines();
    // The newest section first.
    EXPECT_EQ(log.value(1), QStringLiteral("* QUENDAL - CALCUL DE LA TABLE T_CONF_RES_A *"));
    // The conformity section covers the whole year of the period.
    EXPECT_EQ(log.value(6), QStringLiteral("Période du lundi 1 janvier 2024 au mardi 31 décembre 2024"));
    const qsizetype second = log.indexOf(QStringLiteral("* QUENDAL - CALCUL DE LA TABLE T_MESURES_RESEAU *"));
    ASSERT_GT(second, 0);
    EXPECT_EQ(log.value(second + 3),
              QStringLiteral("DEBUT DES CALCULS (DEVERSEMENT ET PLUVIO SUR A1 && R1) : samedi 1 mars 2025 à 10:20:30"));
    // The day-table section keeps the requested March period.
    EXPECT_EQ(log.value(second + 5), QStringLiteral("Période du vendredi 1 mars 2024 au dimanche 31 mars 2024"));
    EXPECT_TRUE(m_prompts.progressTexts().contains(QStringLiteral("Calcul : Déversements & pluvio sur A1 & R1 (Phase 1)")));
}

TEST_F(NetworkDaysTest, WithoutDatesEveryDayAndEveryYear)
{
    // Settings from 2019 on, though only 2023 and 2024 have overflow measurements.
    for (int y = 2019; y <= 2024; ++y)
        hist(kP1, y);
    measure(do1, QDate(2023, 5, 1), "1552", 10);
    measure(do1, kDay, "1552", 20);
    // A former row with plain flags and no measurement. Protection is off, so it goes.
    reseau(do1, QDate(2022, 1, 1), "O", "O");
    // Without dates, every day with a measurement is computed, whatever its year.
    run({kP1}, false, std::nullopt, std::nullopt);
    EXPECT_EQ(days("date_mesure, valeur"),
              (QStringList{QStringLiteral("2023-05-01|10"), QStringLiteral("2024-03-10|20")}));
    // Every year of the overflow measurements (points of class B or C).
    EXPECT_EQ(rows(QStringLiteral("SELECT annee FROM t_conf_res_a ORDER BY 1")),
              (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
}

TEST_F(NetworkDaysTest, ARerunWritesTheSameRows)
{
    // Volume and rain on day 1, a duration alone on day 2 and the plant's BOD5, so the second run
    // has each kind of value to rewrite.
    measure(do1, d(1), "1552", 10);
    measure(do1, d(1), "1553", 2);
    measure(do1, d(2), "1782", 5);
    measure(a3, d(1), "1313", 300);
    run();
    const QStringList first = days();
    // Ensures there is something to compare; two empty lists would prove nothing.
    ASSERT_EQ(first.size(), 2);
    run();
    EXPECT_EQ(days(), first);
}

TEST_F(NetworkDaysTest, GeneralRecalculationFillsTheOverflowTables)
{
    // Installs the network steps before the general recalculation, whose log must then show the
    // overflow, day-table and conformity sections.
    formulas::installNetworkSteps();
    for (int y = 2020; y <= 2024; ++y)
        hist(kP1, y);
    // A2 is a point of the plant; its 40 m3 is expected in t_devers_j under type A2.
    const int a2 = point(kP1, QStringLiteral("A2"), QStringLiteral("A2"));
    measure(a2, d(2), "1552", 40);
    measure(do1, d(2), "1552", 10);
    // The last argument true includes the collection systems' days; the second call below passes
    // false.
    results::CalculGlobal(conn(), {kP1}, {}, QString(), db::naiveDateTime(d(1)), db::naiveDateTime(d(31)), false,
                          true);
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ouvr, type_dev, volume FROM t_devers_j")),
              QStringList{QStringLiteral("P1|A2|40")});
    EXPECT_EQ(days("date_mesure, valeur"), QStringList{QStringLiteral("2024-03-02|10")});
    EXPECT_EQ(rows(QStringLiteral("SELECT s_id, annee FROM t_conf_res_a")), QStringList{QStringLiteral("P1|2024")});
    const QStringList log = logLines();
    for (const char* title : {"* QUENDAL - CALCUL DE LA TABLE T_DEVERS_J *",
                              "* QUENDAL - CALCUL DE LA TABLE T_MESURES_RESEAU *",
                              "* QUENDAL - CALCUL DE LA TABLE T_CONF_RES_A *"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(title))) << title;

    // Without the collection systems, their days stay as they are.
    exec(QStringLiteral("UPDATE t_mesures_step SET valeur = 11 WHERE code_ptm = :P"), {{QStringLiteral("P"), do1}});
    // With false, the value 11 does not reach the day table, which still holds 10.
    results::CalculGlobal(conn(), {kP1}, {}, QString(), db::naiveDateTime(d(1)), db::naiveDateTime(d(31)), false,
                          false);
    EXPECT_EQ(days("date_mesure, valeur"), QStringList{QStringLiteral("2024-03-02|10")});
}

} // namespace
