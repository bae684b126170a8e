// The monthly results over a database holding the schema, and the daily and
// monthly steps installed on CalculGlobal's road.

#include "EngineTestSupport.h"

#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/MonthlyResults.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

const QString kP1 = QStringLiteral("P1");

// Figures of one T_RESULT_J row. plain and brace initialisers such as the fourth day of the first
// test rely on this field order, so reordering fields silently shifts values.
struct Day {
    const char* finalite = "1";
    double concentration = 0, rendement = 0, flux = 0, debit = 0, fluxEntree = 0;
    double debitS = 0, fluxS = 0, fa3 = 0, rendementS = 0;
};

class MonthlyResultsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        addUnits();
        // Two water units for BOD5: the first in order of measured unit counts.
        exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t) VALUES"
                            " ('1313', '9', '27'), ('1313', '0', '133')"));
        // P1 sits in commune 33P1 of département 33.
        addPlant(kP1);
    }

    void addDay(const QDate& date, const char* param, const Day& d, const QString& plant = kP1)
    {
        exec(QStringLiteral(
                 "INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, concentration, rendement,"
                 " flux_sortie, debit_sortie, flux_entree, debit_sortie_s, flux_sortie_s, fa3, rendement_s)"
                 " VALUES (:S, :D, :P, :F, :C, :R, :FS, :DS, :FE, :DSS, :FSS, :FA3, :RS)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromLatin1(d.finalite)},
              {QStringLiteral("C"), d.concentration},
              {QStringLiteral("R"), d.rendement},
              {QStringLiteral("FS"), d.flux},
              {QStringLiteral("DS"), d.debit},
              {QStringLiteral("FE"), d.fluxEntree},
              {QStringLiteral("DSS"), d.debitS},
              {QStringLiteral("FSS"), d.fluxS},
              {QStringLiteral("FA3"), d.fa3},
              {QStringLiteral("RS"), d.rendementS}});
    }

    // A day whose outlet figures are also those of the treatment line.
    static Day plain(const char* finalite, double conc, double rendement, double flux, double debit, double fluxE)
    {
        // The treatment-line fields copy the outlet ones, except FA3, which takes the inflow load
        // fluxE.
        return Day{finalite, conc, rendement, flux, debit, fluxE, debit, flux, fluxE, rendement};
    }

    // A former monthly row, told apart by MOY_C -1.
    void addMonth(int year, int month, const QString& plant = kP1)
    {
        // MOY_C -1 marks a row the run did not compute. After a run, a -1 shows the row survived
        // and any other value shows it was rebuilt.
        exec(QStringLiteral("INSERT INTO t_result_m (code_ouvr, mois, annee, code_param, moy_c)"
                            " VALUES (:S, :M, :A, '1313', -1)"),
             {{QStringLiteral("S"), plant}, {QStringLiteral("M"), month}, {QStringLiteral("A"), year}});
    }

    QStringList months()
    {
        return rows(QStringLiteral("SELECT code_ouvr, annee, mois, code_param, moy_c FROM t_result_m"
                                   " ORDER BY code_ouvr, annee, mois, code_param"));
    }

    void run(const CodeList& plants, const QDate& debut, const QDate& fin, const CodeList& params = {})
    {
        // Only dates are passed, yet the tests below show the whole calendar months containing
        // debut and fin are processed. An empty plant list, as in later tests, still reaches P1.
        CalculResultM(conn(), plants, params, db::naiveDateTime(debut), db::naiveDateTime(fin));
    }
};

TEST_F(MonthlyResultsTest, FiguresOfAMonthValueByValue)
{
    addDay(QDate(2024, 3, 1), "1313", plain("1", 20, 90, 10, 500, 100));
    addDay(QDate(2024, 3, 2), "1313", plain("1", 40, 80, 20, 500, 100));
    addDay(QDate(2024, 3, 3), "1313", plain("2", 30, 50, 30, 1000, 60));
    // A finalite-9 day with FA3 -1, to show which averages take it in and which leave it out.
    addDay(QDate(2024, 3, 4), "1313", Day{"9", 10, 0, 5, 500, 0, 500, 5, -1, 0});
    run({kP1}, QDate(2024, 3, 1), QDate(2024, 3, 31));

    const QString sql = QStringLiteral("SELECT * FROM t_result_m ORDER BY code_ouvr, annee, mois, code_param");
    // MOY_C 30 and MOY_F 15 are the means of the two finalite-1 days, as are the min/max figures
    // and MOY_R 85. MOY_C_S 26 is the flow-weighted mean of all four days, 65000/2500, and MOY_D_S
    // 625 averages the four flows. MOY_F_A3 86.6666666667 is 260/3, leaving out the -1 day, and
    // MOY_R_S 76.9230769231 is 20000/260, yields weighted by FA3 over those same three days.
    const QStringList first = rows(sql);
    // MOY_C, MOY_F, MIN_C, MAX_C, MIN_F, MAX_F, three empty, MIN_R, MAX_R,
    // MOY_R, six empty, the three counts, MOY_C_S, MOY_D_S, MOY_F_A3, MOY_R_S.
    EXPECT_EQ(first, QStringList{QStringLiteral("P1|3|STEP|3|2024|1313|30|15|20|40|10|20|∅|∅|∅|80|90|85|∅|∅|∅|∅|∅|∅|"
                                                "0|0|0|26|625|86.6666666667|76.9230769231")});
    // A second identical run must leave exactly the same rows, so the month is replaced rather
    // than appended to.
    run({kP1}, QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(rows(sql), first);

    // Another parameter only: the row of 1313 stays.
    exec(QStringLiteral("UPDATE t_result_m SET moy_c = -1"));
    // With only parameter 1305 requested, the 1313 row keeps its -1 and no 1305 row appears, since
    // there are no daily 1305 rows.
    run({kP1}, QDate(2024, 3, 1), QDate(2024, 3, 31), {QStringLiteral("1305")});
    EXPECT_EQ(months(), QStringList{QStringLiteral("P1|2024|3|1313|-1")});
}

TEST_F(MonthlyResultsTest, MonthsAcrossASpecialCaseBoundary)
{
    // Special case 2 from June to August; the general thresholds the rest of
    // the year, as for the days.
    exec(QStringLiteral(
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, r_elim_min, c_max_s, f_max_s,"
        " cas_particulier1, cas_particulier2, r_elim_min_ex2, c_max_s_ex2, f_max_s_ex2) VALUES"
        " ('P1', '1313', 2024, 'E', 80, 25, 0, 'N', 'O', 0, 35, 10),"
        // Another algorithm still gives the month its thresholds.
        " ('P1', '1314', 2024, 'M', 0, 100, 0, 'N', 'N', 0, 0, 0)"));
    // June to August of 2024 take the _ex2 thresholds: C 35, F 10 and no yield minimum. Other
    // months take C 25 and R 80, and their F of 0 produces no flux count.
    exec(QStringLiteral("INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex2, mois_fin_ex2)"
                        " VALUES ('P1', 2024, 6, 8)"));
    addDay(QDate(2024, 5, 10), "1313", plain("1", 30, 75, 12, 500, 100));
    addDay(QDate(2024, 5, 11), "1313", plain("1", 20, 85, 5, 500, 100));
    addDay(QDate(2024, 5, 12), "1313", plain("1", 30, 70, 12, 500, 0));    // no inflow load
    addDay(QDate(2024, 5, 13), "1313", plain("2", 90, 10, 90, 500, 100));  // not self-monitoring
    addDay(QDate(2024, 6, 10), "1313", plain("1", 30, 75, 12, 500, 100));
    addDay(QDate(2024, 6, 11), "1313", plain("1", 40, 85, 5, 500, 100));
    addDay(QDate(2024, 6, 11), "1314", plain("1", 150, 85, 5, 500, 100));
    run({}, QDate(2024, 5, 1), QDate(2024, 6, 30));
    // In May, concentrations 30, 20 and 30 against 25 give 2. Yields 75 and 70 fall below 80, but
    // the day without inflow load is left out, giving 1. In June, 40 exceeds 35 and flux 12
    // exceeds 10, while 1314 counts 150 against 100. The finalite-2 day counts nowhere.
    EXPECT_EQ(rows(QStringLiteral("SELECT mois, code_param, nbd_c, nbd_f, nbd_r FROM t_result_m"
                                  " ORDER BY mois, code_param")),
              (QStringList{QStringLiteral("5|1313|2|0|1"), QStringLiteral("6|1313|1|1|0"),
                           QStringLiteral("6|1314|1|0|0")}));
}

TEST_F(MonthlyResultsTest, WholeMonthsOfThePeriodAreDeletedAndRebuilt)
{
    // P1 has rows for February to June and P2 one for April, all marked -1.
    for (int month = 2; month <= 6; ++month)
        addMonth(2024, month);
    addMonth(2024, 4, QStringLiteral("P2"));
    // Daily rows before and after the period, in its first and last months.
    addDay(QDate(2024, 3, 5), "1313", plain("1", 20, 90, 10, 500, 100));
    addDay(QDate(2024, 5, 20), "1313", plain("1", 30, 90, 15, 500, 100));
    // The period covers whole months. March is rebuilt from 5 March and May from 20 May, although
    // both lie outside the dates. April is deleted with no day to rebuild it, and February, June
    // and P2's row stay.
    run({kP1}, QDate(2024, 3, 15), QDate(2024, 5, 10));
    EXPECT_EQ(months(), (QStringList{QStringLiteral("P1|2024|2|1313|-1"), QStringLiteral("P1|2024|3|1313|20"),
                                     QStringLiteral("P1|2024|5|1313|30"), QStringLiteral("P1|2024|6|1313|-1"),
                                     QStringLiteral("P2|2024|4|1313|-1")}));
}

TEST_F(MonthlyResultsTest, FromNovemberToFebruaryTwoYearsLater)
{
    // Only October 2022 and March 2024, just outside the period, must survive. Every month from
    // November 2022 to February 2024 is deleted across two year ends, and none is rebuilt since
    // there are no daily rows.
    const std::pair<int, int> existing[] = {{2022, 10}, {2022, 11}, {2022, 12}, {2023, 1}, {2023, 6},
                                            {2023, 12}, {2024, 1},  {2024, 2},  {2024, 3}};
    for (const auto& [year, month] : existing)
        addMonth(year, month);
    run({}, QDate(2022, 11, 15), QDate(2024, 2, 10));
    EXPECT_EQ(months(), (QStringList{QStringLiteral("P1|2022|10|1313|-1"), QStringLiteral("P1|2024|3|1313|-1")}));
}

TEST_F(MonthlyResultsTest, DailyAndMonthlyStepsOnCalculGlobalsRoad)
{
    // Replaces the fixture's unavailable steps with the daily and monthly ones, whose labels the
    // log check below expects to find.
    installDailyAndMonthlySteps();
    EXPECT_TRUE(bool(resultSteps().CalculResultJ));
    exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, nature, type_param, type_algo)"
                        " VALUES ('1313', 'DBO5', 'Chimique', 'C', 'E')"));
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, c_max_s)"
                        " VALUES ('P1', '1313', 2024, 'E', 25)"));
    const int a3 = addPoint(kP1, QStringLiteral("A3"));
    const int a4 = addPoint(kP1, QStringLiteral("A4"));
    // Each of the two days has flows 600 at A3 and 560 at A4, and parameter 1313 at 300 on A3
    // against 20, then 30, on A4.
    for (int d = 4; d <= 5; ++d) {
        addFlow(a3, QDate(2024, 3, d), 600);
        addFlow(a4, QDate(2024, 3, d), 560);
        Measure m;
        m.date = QDate(2024, 3, d);
        m.param = QStringLiteral("1313");
        m.finalite = QStringLiteral("1");
        m.ptm = a3;
        m.value = 300;
        addMeasure(m);
        m.ptm = a4;
        m.value = d == 4 ? 20 : 30;
        addMeasure(m);
    }
    CalculGlobal(conn(), {kP1}, {}, {}, day(2024, 3, 4), day(2024, 3, 5), false, false);

    EXPECT_EQ(rows(QStringLiteral("SELECT date_mesure, concentration, sup_max_c, conform FROM t_result_j"
                                  " ORDER BY date_mesure")),
              (QStringList{QStringLiteral("2024-03-04|20|N|O"), QStringLiteral("2024-03-05|30|O|E")}));
    // Only the 30 of 5 March exceeds the C_MAX_S of 25, so the month holds min 20, max 30 and one
    // exceeding day.
    EXPECT_EQ(rows(QStringLiteral("SELECT mois, min_c, max_c, nbd_c FROM t_result_m")),
              QStringList{QStringLiteral("3|20|30|1")});

    QStringList labels;
    // "DEBUT DES CALCULS (" is 19 characters, so mid takes the label up to ") : ". Prepending
    // reverses the file's order, and the check starts from the concentration label so that labels
    // before it are ignored.
    for (const QString& line : logLines())
        if (line.startsWith(QStringLiteral("DEBUT DES CALCULS (")))
            labels.prepend(line.mid(19, line.indexOf(QStringLiteral(") : ")) - 19));
    EXPECT_EQ(labels.mid(labels.indexOf(QStringLiteral("CONCENTRATION & RENDEMENT"))),
              (QStringList{QStringLiteral("CONCENTRATION & RENDEMENT"),
                           QStringLiteral("CONDITIONS NORMALES DE FONCTIONNEMENT, DEPASSEMENTS && CONFORMITE"),
                           QStringLiteral("RESULTAT MENSUEL")}));
}

} // namespace
