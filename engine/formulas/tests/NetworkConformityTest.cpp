// The collection systems' scratch tables and annual conformity
// (T_CONF_RES_A), over a generated five-year collection system.

#include "NetworkDbTest.h"

#include "engine/formulas/NetworkConformity.h"
#include "engine/formulas/OverflowScratch.h"

#include "platform/db/Transaction.h"
#include "platform/db/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace quendal;
using namespace quendal::formulas;
using namespace quendal::formulatest;

namespace {

const QString kP1 = QStringLiteral("P1");
const QString kSy = QStringLiteral("SY1");
const QString kPoste = QStringLiteral("POSTE-TEST");
constexpr int kYear = 2024;                // judged over 2020 (leap) to 2024 (leap)
constexpr int kWindowDays = 366 + 3 * 365 + 366;

// A plant whose collection system has, over 2020 to 2024, two combined-network
// points of classes B and C overflowing 1 m3 and 0.05 kg of BOD5 every day, a
// point of class A and an inactive point of class B (both left out), and a
// separate-network point counted in the conformity, rainy every day of 2024
// without overflow. The plant's inflow is 19 m3 at 200 mg/L every day: the
// overflowed volume is exactly 5 %.
class NetworkConformityTest : public NetworkDbTest {
protected:
    // Builds the window the class comment describes: a history row for each year, the points, the
    // event types and daily series. Cases later overwrite single days of it, so each point has
    // exactly one row per day here.
    void SetUp() override
    {
        NetworkDbTest::SetUp();
        addPlantWithSystem(kP1, kSy);
        // One history row per year from 2020 to 2024; WithoutFiveYearlyRowsTheYearLosesItsRow
        // shows that judging 2024 needs all five of them.
        for (int y = kYear - 4; y <= kYear; ++y)
            hist(kP1, y);
        // B1 and C1 are the class B and C points whose overflows are judged. A0 shares the system,
        // but as class A it is left out: ScratchRowsOfTheWindow finds only B1 and C1 in P_DO.
        b1 = netPoint({kSy, QStringLiteral("A1"), QStringLiteral("B1"), QStringLiteral("B")});
        c1 = netPoint({kSy, QStringLiteral("A1"), QStringLiteral("C1"), QStringLiteral("C")});
        a0 = netPoint({kSy, QStringLiteral("A1"), QStringLiteral("A0"), QStringLiteral("A")});
        // The two extra arguments make OFF the inactive point, so its daily overflows below must
        // not reach P_DO.
        off = netPoint({kSy, QStringLiteral("A1"), QStringLiteral("OFF"), QStringLiteral("B"), QStringLiteral("U"),
                        QStringLiteral("N")});
        // S1 is the separate-network point, and Fill_P_DOS writes its 2024 days.
        s1 = netPoint({kSy, QStringLiteral("A1"), QStringLiteral("S1"), QStringLiteral("B"), QStringLiteral("S"),
                       QStringLiteral("O"), QStringLiteral("O")});
        // A3 carries the plant's daily series. A2 only gets a value in the head bypass cases.
        a3 = point(kP1, QStringLiteral("A3"), QStringLiteral("A3"));
        a2 = point(kP1, QStringLiteral("A2"), QStringLiteral("A2"));
        // E1 and E2 share one nature and I1 has another; the declassified-event case relies on I1
        // not counting.
        exec(QStringLiteral("INSERT INTO l_type_evt (type_ev, nature) VALUES ('E1', 'E'), ('E2', 'E'), ('I1', 'I')"));
        // All four combined points overflow on a rainy day over all 1827 days, A0 and OFF
        // included. Leaving those two out is what keeps the overflowed volume at 2 × 1827 = 3654
        // m3.
        for (int p : {b1, c1, a0, off})
            days(p, QDate(kYear - 4, 1, 1), QDate(kYear, 12, 31), "O", 1, 0.05);
        // S1 is rainy with no volume on each day of 2024 only. 1S can only fail once a case writes
        // a volume or a dry day onto it.
        days(s1, QDate(kYear, 1, 1), QDate(kYear, 12, 31), "O", 0, 0);
        // With 19 and 200 every day, the inflow load is 19 × 200 / 1000 = 3.8 kg a day, the figure
        // fluxShare uses.
        plantSeries(a3, "1552", 19);
        plantSeries(a3, "1313", 200);
    }

    // Rows of T_MESURES_RESEAU, one a day.
    void days(int ptm, const QDate& from, const QDate& to, const char* pluie, double valeur, double flux,
              const QVariant& tps = {})
    {
        // ON CONFLICT turns a second call on the same point and day into an update. This is how
        // cases make a rainy fixture day dry or give it a duration. generate_series includes both
        // ends, so from == to writes one row.
        exec(QStringLiteral("INSERT INTO t_mesures_reseau (code_ptm, date_mesure, finalite, valeur, pluie, devers, flux,"
                            " tps) SELECT :P, d, '1', :V, :PL, 'O', :F, :T FROM generate_series(CAST(:D1 AS timestamp),"
                            " CAST(:D2 AS timestamp), interval '1 day') d"
                            " ON CONFLICT (code_ptm, date_mesure, finalite) DO UPDATE SET valeur = EXCLUDED.valeur,"
                            " pluie = EXCLUDED.pluie, flux = EXCLUDED.flux, tps = EXCLUDED.tps"),
             {{QStringLiteral("P"), ptm},
              {QStringLiteral("V"), valeur},
              {QStringLiteral("PL"), QString::fromLatin1(pluie)},
              {QStringLiteral("F"), flux},
              {QStringLiteral("T"), tps},
              {QStringLiteral("D1"), db::naiveDateTime(from)},
              {QStringLiteral("D2"), db::naiveDateTime(to)}});
    }

    // A plant value every day of the window.
    void plantSeries(int ptm, const char* param, double v)
    {
        // A plain insert over the same five-year window as the network days. It has no conflict
        // clause, so each point and parameter is written by one call.
        exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, qualif,"
                            " finalite, f_analysee) SELECT :P, d, :C, :V, '1', '1', '1', '23' FROM generate_series("
                            "CAST(:D1 AS timestamp), CAST(:D2 AS timestamp), interval '1 day') d"),
             {{QStringLiteral("P"), ptm},
              {QStringLiteral("C"), QString::fromLatin1(param)},
              {QStringLiteral("V"), v},
              {QStringLiteral("D1"), db::naiveDateTime(QDate(kYear - 4, 1, 1))},
              {QStringLiteral("D2"), db::naiveDateTime(QDate(kYear, 12, 31))}});
    }

    // Any table name other than t_evenement writes to t_evt_ptm, where `work` is a point id;
    // otherwise `work` is the system code, stored as a collection work.
    void event(const char* table, const QVariant& work, const QDate& day, const char* type, const char* declass)
    {
        if (QLatin1String(table) == QLatin1String("t_evenement"))
            exec(QStringLiteral("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev,"
                                " finalite, declass_evt) VALUES (:W, 'COLL', '2', :D, :T, '1', :X)"),
                 {{QStringLiteral("W"), work},
                  {QStringLiteral("D"), db::naiveDateTime(day)},
                  {QStringLiteral("T"), QString::fromLatin1(type)},
                  {QStringLiteral("X"), QString::fromLatin1(declass)}});
        else
            exec(QStringLiteral("INSERT INTO t_evt_ptm (code_ptm, date_ev, type_ev, finalite, declass_evt)"
                                " VALUES (:W, :D, :T, '1', :X)"),
                 {{QStringLiteral("W"), work},
                  {QStringLiteral("D"), db::naiveDateTime(day)},
                  {QStringLiteral("T"), QString::fromLatin1(type)},
                  {QStringLiteral("X"), QString::fromLatin1(declass)}});
    }

    // Runs the whole conformity for P1 alone under the scratch name kPoste; the defaults judge
    // 2024 only.
    void judge(int from = kYear, int to = kYear)
    {
        CalculTCONFRESA(conn(), {kP1}, from, to, true, kPoste);
    }

    // Reads P1's row for one year in the order of Case::verdicts. The expectations show each row's
    // cells joined by '|', so a second row for the same year would add a ';' and fail the
    // comparison.
    QString verdicts(int year = kYear)
    {
        return rows(QStringLiteral("SELECT conform_5v, conform_5f, conform_20j, nb_pt_20j, conform_1s, conform_g"
                                   " FROM t_conf_res_a WHERE s_id = 'P1' AND annee = :A"),
                    {{QStringLiteral("A"), year}})
            .join(QLatin1Char(';'));
    }
    // `column` is spliced into the SQL text, so it must be a column name of t_conf_res_a.
    double share(const char* column, int year = kYear)
    {
        return value(QStringLiteral("SELECT %1 FROM t_conf_res_a WHERE s_id = 'P1' AND annee = :A")
                         .arg(QLatin1String(column)),
                     {{QStringLiteral("A"), year}})
            .toDouble();
    }

    // Point ids set by SetUp.
    int b1 = 0, c1 = 0, a0 = 0, off = 0, s1 = 0, a3 = 0, a2 = 0;
};

// The shares of the fixture with `dry` overflow days fewer: 1 m3 and 0.05
// kg a day at each point against the inflow's 19 m3 of each row and its 3.8
// kg a day spread over the window's days less one.
constexpr int kRows = 2 * kWindowDays;
// Each remaining overflow row brings 1 m3 against 19 m3 of inflow per row of kRows. With dry = 0
// this gives 3654 × 100 / (3654 × 20) = 5 exactly. One dry day gives 365300 / 73079 ≈ 4.9986.
double volumeShare(int dry = 0)
{
    return (kRows - dry) * 100.0 / (kRows - dry + kRows * 19.0);
}
double fluxShare(int dry = 0)
{
    // 0.05 kg for each remaining overflow row, which is 182.7 kg for the full fixture.
    const double fa1 = 0.05 * (kRows - dry);
    // For the fixture this is 18270 / (182.7 + 3.8 × 1826) = 18270 / 7121.5 ≈ 2.5655, well under
    // 5, so 5F is O in the complete case.
    return fa1 * 100 / (fa1 + 3.8 * (kWindowDays - 1));
}

// Each case starts from the fixture as SetUp left it, applies its change and judges 2024. It then
// checks the six verdicts and both shares. The fixture is copied into saved_* tables and restored
// after each case rather than rebuilt.
TEST_F(NetworkConformityTest, FiveYearsOfACollectionSystem)
{
    // A change runs against the restored fixture. For example, monitoring 50 % of the overflows
    // doubles the counted volumes: 2 / (2 + 19) gives 200 / 21 ≈ 9.52 %, above 5. So 5V turns N
    // while the flux share is unchanged.
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* verdicts; // 5V|5F|20J|NB_PT_20J|1S|G
        double v5;            // VALEUR_5V
        double f5;            // VALEUR_5F
    };
    // Expected shares come from volumeShare and fluxShare with the dry days removed. In the
    // fewer-than-20 case, C1 is dry from the first to the 355th day of 2022, which leaves 10
    // counted days that year. So 355 overflow rows drop out of both shares, and only B1 still
    // counts for 20J, giving NB_PT_20J 1.
    const std::vector<Case> cases{
        {"complete, exactly 5 % overflowed", [] {}, "O|O|O|2|O|O", 5, fluxShare()},
        {"a dry day of the judged year without event",
         [this] { days(b1, QDate(kYear, 6, 1), QDate(kYear, 6, 1), "N", 1, 0.05); },
         "N|N|O|2|O|N", 0, 0},
        {"a dry day of an earlier year is not checked",
         [this] { days(b1, QDate(2021, 6, 1), QDate(2021, 6, 1), "N", 1, 0.05); },
         "O|O|O|2|O|O", volumeShare(1), fluxShare(1)},
        {"a dry day with exceptional events of the system counts",
         [this] {
             // Alone, an unexcused dry day in the judged year makes 5V, 5F and G N with shares 0.
             // Here two system events of nature E on that day excuse it, and only its row leaves
             // the shares.
             days(b1, QDate(kYear, 6, 1), QDate(kYear, 6, 1), "N", 1, 0.05);
             event("t_evenement", kSy, QDate(kYear, 6, 1), "E1", "N");
             event("t_evenement", kSy, QDate(kYear, 6, 1), "E2", "N");
         },
         "O|O|O|2|O|O", volumeShare(1), fluxShare(1)},
        {"a day forced dry with an exceptional event of the point counts",
         [this] {
             // 'Q' marks the day as forced dry. One point event of nature E is enough here, while
             // the system case above used two.
             days(b1, QDate(kYear, 6, 1), QDate(kYear, 6, 1), "Q", 1, 0.05);
             event("t_evt_ptm", b1, QDate(kYear, 6, 1), "E1", "N");
         },
         "O|O|O|2|O|O", volumeShare(1), fluxShare(1)},
        {"a declassified event, or one of another nature, does not count",
         [this] {
             // Two dry days: the first has only a declassified system event, the second a point
             // event of type I1. Neither day is excused, so the case ends like the single dry day
             // without an event.
             days(b1, QDate(kYear, 6, 1), QDate(kYear, 6, 2), "N", 1, 0.05);
             event("t_evenement", kSy, QDate(kYear, 6, 1), "E1", "O");
             event("t_evt_ptm", b1, QDate(kYear, 6, 2), "I1", "N");
         },
         "N|N|O|2|O|N", 0, 0},
        {"fewer than 20 counted days in one year of the window",
         [this] { days(c1, QDate(2022, 1, 1), QDate(2022, 12, 21), "N", 0, 0); },
         "O|O|N|1|O|N", volumeShare(355), fluxShare(355)},
        {"the monitoring objective missed one year by volume",
         [this] {
             // 2022 monitors 80 % against an objective of 90 %. One such year in the window fails
             // 5V and leaves its share at 0, while 5F keeps its value.
             exec(QStringLiteral("UPDATE t_hist_step SET pmo_psurv = 80, pmo_obj = 90 WHERE annee_validite = 2022"));
         },
         "N|O|O|2|O|N", 0, fluxShare()},
        {"the monitoring objective missed by flux",
         [this] {
             // With pmo_surveillance 'F', the same shortfall in 2023 falls on the flux instead: 5F
             // fails with share 0, and the volume share stays 5.
             exec(QStringLiteral("UPDATE t_hist_step SET pmo_surveillance = 'F', pmo_psurv = 80, pmo_obj = 90"
                                   " WHERE annee_validite = 2023"));
         },
         "O|N|O|2|O|N", 5, 0},
        {"half the overflows monitored: the volumes doubled",
         [this] { exec(QStringLiteral("UPDATE t_hist_step SET pmo_psurv = 50, pmo_obj = 50")); },
         "N|O|O|2|O|N", 200.0 / 21, fluxShare()},
        {"a separate-network overflow",
         [this] { days(s1, QDate(kYear, 3, 1), QDate(kYear, 3, 1), "O", 0, 0, 2.5); },
         "O|O|O|2|N|N", 5, fluxShare()},
        {"a separate-network point not counted every day",
         [this] { days(s1, QDate(kYear, 3, 1), QDate(kYear, 3, 1), "N", 0, 0); },
         "O|O|O|2|S|N", 5, fluxShare()},
        {"no separate-network point",
         [this] {
             // pmo_120 'N' takes S1 out of the separate-network points. This gives the same S for
             // 1S as a point that is not counted every day.
             exec(QStringLiteral("UPDATE t_pt_mesure SET pmo_120 = 'N' WHERE pmo_code = 'S1'"));
         },
         "O|O|O|2|S|N", 5, fluxShare()},
        {"no point of class B or C",
         [this] {
             // Reclassing B1 and C1 to A leaves no judged point: both share verdicts become S with
             // shares 0 and NB_PT_20J 0, while 20J stays O.
             exec(QStringLiteral("UPDATE t_pt_mesure SET pmo_taille = 'A' WHERE pmo_code IN ('B1', 'C1')"));
         },
         "S|S|O|0|O|N", 0, 0},
        {"no inflow in the window",
         [this] {
             // With A3's series deleted, no inflow is found in the window, so both share verdicts
             // become S. 20J still counts its 2 points.
             exec(QStringLiteral("DELETE FROM t_mesures_step WHERE code_ptm = :P"), {{QStringLiteral("P"), a3}});
         },
         "S|S|O|2|O|N", 0, 0},
        {"a head bypass counts in the total, with the previous year's inflow BOD5",
         [this] {
             // 2024-01-01: 38 m3 bypassed; no BOD5 at the plant that day, so
             // the bypass takes 2023's mean inflow BOD5, 250 mg/L (a day
             // marked -1 left out): 9.5 kg, counted at each point.
             exec(QStringLiteral("DELETE FROM t_mesures_step WHERE code_ptm = :P AND code_param = '1313'"
                                   " AND date_mesure = '2024-01-01'"),
                    {{QStringLiteral("P"), a3}});
             // The 38 m3 at A2 enters the volume denominator once per judged point, giving 3654 ×
             // 100 / (3654 × 20 + 76) ≈ 4.9948.
             measure(a2, QDate(kYear, 1, 1), "1552", 38);
             // Only the first t_result_j row feeds the concentration. The bypass load is then 38 ×
             // 250 / 1000 = 9.5 kg per point, so 19 kg go into the flux denominator.
             exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure,"
                                   " code_param, finalite, fa3, da3) VALUES ('P1', '3', 'STEP', '2023-05-01', '1313',"
                                   " '1', 25, 100), ('P1', '3', 'STEP', '2023-05-02', '1313', '1', -1, 100)"));
         },
         "O|O|O|2|O|O", kRows * 100.0 / (kRows * 20.0 + 2 * 38),
         0.05 * kRows * 100 / (0.05 * kRows + 2 * 9.5 + 3.8 * (kWindowDays - 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copies are recreated for every case from the current tables, which by then hold the
        // restored fixture.
        exec(QStringLiteral("DROP TABLE IF EXISTS saved_step, saved_reseau, saved_hist, saved_pt"));
        exec(QStringLiteral("CREATE TABLE saved_step AS SELECT * FROM t_mesures_step"));
        exec(QStringLiteral("CREATE TABLE saved_reseau AS SELECT * FROM t_mesures_reseau"));
        exec(QStringLiteral("CREATE TABLE saved_hist AS SELECT * FROM t_hist_step"));
        exec(QStringLiteral("CREATE TABLE saved_pt AS SELECT * FROM t_pt_mesure"));
        // change() may write to the four copied tables or to the event and t_result_j tables,
        // which SetUp leaves empty.
        c.change();
        judge();
        EXPECT_EQ(verdicts(), QString::fromLatin1(c.verdicts));
        EXPECT_NEAR(share("valeur_5v"), c.v5, 1e-9);
        // At the 5 % limit, a value within 1e-9 of 5 is not enough: the complete case's O for 5V
        // rests on the share being 5.0 itself.
        if (c.v5 == 5) {
            EXPECT_EQ(share("valeur_5v"), 5.0); // exactly, and met
        }
        EXPECT_NEAR(share("valeur_5f"), c.f5, 1e-9);
        // Back to the fixture.
        exec(QStringLiteral("TRUNCATE t_mesures_step, t_mesures_reseau, t_hist_step, t_pt_mesure, t_evenement,"
                            " t_evt_ptm, t_result_j, t_conf_res_a"));
        // The truncate also emptied t_evenement, t_evt_ptm, t_result_j and t_conf_res_a, which
        // were empty after SetUp, so only the four copied tables are refilled. l_type_evt and the
        // scratch tables are left as they are.
        exec(QStringLiteral("INSERT INTO t_mesures_step SELECT * FROM saved_step"));
        exec(QStringLiteral("INSERT INTO t_mesures_reseau SELECT * FROM saved_reseau"));
        exec(QStringLiteral("INSERT INTO t_hist_step SELECT * FROM saved_hist"));
        exec(QStringLiteral("INSERT INTO t_pt_mesure SELECT * FROM saved_pt"));
    }
}

TEST_F(NetworkConformityTest, WithoutFiveYearlyRowsTheYearLosesItsRow)
{
    // The fixture's history stops at 2024, so 2025 gets no row.
    judge(2024, 2025);
    EXPECT_EQ(rows(QStringLiteral("SELECT annee FROM t_conf_res_a")), QStringList{QStringLiteral("2024")});
    // Without 2020, the 2024 window misses a year, and rejudging removes the row written before.
    exec(QStringLiteral("DELETE FROM t_hist_step WHERE annee_validite = 2020"));
    judge();
    EXPECT_TRUE(rows(QStringLiteral("SELECT annee FROM t_conf_res_a")).isEmpty());
    // Rows outside the window do not count.
    hist(kP1, 2020);
    // 2019 lies outside the 2024 window, so the row comes back only because 2020 is restored.
    hist(kP1, 2019);
    judge();
    EXPECT_FALSE(rows(QStringLiteral("SELECT annee FROM t_conf_res_a")).isEmpty());
    // A blank system code on the plant also leaves no row.
    exec(QStringLiteral("UPDATE t_step SET sy_sandre = ' '"));
    judge();
    EXPECT_TRUE(rows(QStringLiteral("SELECT annee FROM t_conf_res_a")).isEmpty());
}

TEST_F(NetworkConformityTest, ProgressAndLog)
{
    // 2023's window reaches back to 2019, which the fixture lacks.
    hist(kP1, 2019);
    judge(2023, 2024);
    // One progress text per plant and year, in year order.
    QStringList texts = m_prompts.progressTexts();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Station P1 (2023)"), QStringLiteral("Station P1 (2024)")}));
    const QStringList log = logLines();
    // The log opens with a 46-star banner, the start line and the judged period, each followed by
    // a blank line. The line at index 10 is the banner again.
    EXPECT_EQ(log.mid(0, 8),
              (QStringList{QString(46, QLatin1Char('*')), QStringLiteral("* QUENDAL - CALCUL DE LA TABLE T_CONF_RES_A *"),
                           QString(46, QLatin1Char('*')), QString(),
                           QStringLiteral("DEBUT DES CALCULS (CONFORMITE GLOBALE RESEAU) : samedi 1 mars 2025 à 10:20:30"),
                           QString(), QStringLiteral("Période du dimanche 1 janvier 2023 au mardi 31 décembre 2024"),
                           QString()}));
    EXPECT_EQ(log.value(10), QString(46, QLatin1Char('*')));
    // Without a range and without overflow measurements, nothing is judged
    // and the rows stay.
    exec(QStringLiteral("DELETE FROM t_mesures_step"));
    exec(QStringLiteral("DELETE FROM t_mesures_reseau"));
    CalculTCONFRESA(conn(), {kP1}, 0, 0, false, kPoste);
    EXPECT_EQ(rows(QStringLiteral("SELECT annee FROM t_conf_res_a ORDER BY 1")),
              (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
}

TEST_F(NetworkConformityTest, ScratchRowsOfTheWindow)
{
    // Of the three rows, only the first feeds the concentration: the second is marked -1 and the
    // third lies outside the five years. So the expected 300 comes from 30 against 100.
    exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure, code_param,"
                        " finalite, fa3, da3) VALUES ('P1', '3', 'STEP', '2023-05-01', '1313', '1', 30, 100),"
                        " ('P1', '3', 'STEP', '2023-05-02', '1313', '1', -1, 300),"
                        " ('P1', '3', 'STEP', '2018-05-02', '1313', '1', 10, 100)"));
    // 2024: no counted day at C1.
    days(c1, QDate(kYear, 1, 1), QDate(kYear, 12, 31), "N", 0, 0);
    {
        db::Transaction t(conn());
        // Committed before the checks, which read on the same connection.
        Fill_P_DO(conn(), kYear, kSy, kP1, kPoste);
        t.commit();
    }
    // Every day of the five years at each point of class B or C, 29 February
    // included.
    EXPECT_EQ(rows(QStringLiteral("SELECT p.pmo_code, EXTRACT(YEAR FROM d.date_do), COUNT(*), MIN(d.combl),"
                                  " MAX(d.combl) FROM p_do d JOIN t_pt_mesure p ON p.code_ptm = d.code_do"
                                  " WHERE d.nom_poste = :N GROUP BY 1, 2 ORDER BY 1, 2"),
                   {{QStringLiteral("N"), kPoste}}),
              (QStringList{QStringLiteral("B1|2020|366|0|0"), QStringLiteral("B1|2021|365|0|0"),
                           QStringLiteral("B1|2022|365|0|0"), QStringLiteral("B1|2023|365|0|0"),
                           QStringLiteral("B1|2024|366|0|0"), QStringLiteral("C1|2020|366|0|0"),
                           QStringLiteral("C1|2021|365|0|0"), QStringLiteral("C1|2022|365|0|0"),
                           QStringLiteral("C1|2023|365|0|0"), QStringLiteral("C1|2024|366|0|0")}));
    // The mean inflow BOD5 of the five years before, without the days marked
    // -1; a dry day has no overflow.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, conc FROM p_conca3n1 WHERE nom_poste = :N"),
                   {{QStringLiteral("N"), kPoste}}),
              QStringList{QStringLiteral("2023|300")});
    // C1's day in 2023 keeps its rainy overflow and has no conc_a3n1. Its dry leap day in 2024 has
    // no volume or flux and carries the 300 of the years before.
    EXPECT_EQ(rows(QStringLiteral("SELECT d.vol_do, d.flux_do, d.vol_a3, d.conc_a3, d.flux_a3, d.conc_a3n1, d.evt,"
                                  " d.mode_surv, d.pourcent_surv FROM p_do d WHERE d.nom_poste = :N AND d.code_do = :P"
                                  " AND d.date_do IN ('2023-02-28', '2024-02-29') ORDER BY d.date_do"),
                   {{QStringLiteral("N"), kPoste}, {QStringLiteral("P"), c1}}),
              (QStringList{QStringLiteral("1|0.05|19|200|3.8|∅|N|V|100"),
                           QStringLiteral("∅|∅|19|200|3.8|300|N|V|100")}));
    // A year without counted day has no count.
    EXPECT_EQ(rows(QStringLiteral("SELECT a.annee, a.nb_vol, a.total_vol FROM p_do_an a JOIN t_pt_mesure p"
                                  " ON p.code_ptm = a.code_do WHERE a.nom_poste = :N AND p.pmo_code = 'C1'"
                                  " ORDER BY 1"),
                   {{QStringLiteral("N"), kPoste}}),
              (QStringList{QStringLiteral("2020|366|366"), QStringLiteral("2021|365|365"),
                           QStringLiteral("2022|365|365"), QStringLiteral("2023|365|365"),
                           QStringLiteral("2024|∅|∅")}));

    // The separate-network points: one year, no filling mark.
    {
        db::Transaction t(conn());
        // Fill_P_DOS replaces the name's combined-network rows. Afterwards P_DO holds only S1's
        // 366 days of 2024, each with a volume, and P_DO_AN has no row for the name.
        Fill_P_DOS(conn(), kYear, kSy, kPoste);
        t.commit();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT code_do, COUNT(*), COUNT(combl), COUNT(vol_do) FROM p_do WHERE nom_poste = :N"
                                  " GROUP BY 1"),
                   {{QStringLiteral("N"), kPoste}}),
              QStringList{QStringLiteral("%1|366|0|366").arg(s1)});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM p_do_an WHERE nom_poste = :N"), {{QStringLiteral("N"), kPoste}})
                  .toInt(),
              0);
}

TEST_F(NetworkConformityTest, FillingTheYearsWithoutCountedDays)
{
    {
        db::Transaction t(conn());
        Fill_P_DO(conn(), kYear, kSy, kP1, kPoste);
        // As the conformity calls it, with the last year of the window:
        // nothing changes.
        const QStringList before = rows(QStringLiteral("SELECT * FROM p_do ORDER BY code_do, date_do"));
        // The rows are read before and after inside the same open transaction.
        ComblementDO(conn(), kYear, kPoste);
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM p_do ORDER BY code_do, date_do")), before);
        t.commit();
    }
    // B1 counted no day in 2021 (NB_VOL 0): filled from its year of
    // largest total, 2020, a leap year.
    exec(QStringLiteral("UPDATE p_do_an SET nb_vol = 0 WHERE code_do = :P AND annee = 2021"),
         {{QStringLiteral("P"), b1}});
    // The leap day of 2020 carries 3 m3, so 2020 sums to 366 + 2 = 368, while the filled 2021 sums
    // to 365. 368 − 3 = 365 shows the leap day is the one dropped.
    exec(QStringLiteral("UPDATE p_do SET vol_do = 3 WHERE code_do = :P AND date_do = '2020-02-29'"),
         {{QStringLiteral("P"), b1}});
    // 999 makes 2020 the year of largest total without touching its days.
    exec(QStringLiteral("UPDATE p_do_an SET total_vol = 999 WHERE code_do = :P AND annee = 2020"),
         {{QStringLiteral("P"), b1}});
    {
        db::Transaction t(conn());
        ComblementDO(conn(), 2020, kPoste);
        t.commit();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT EXTRACT(YEAR FROM date_do), COUNT(*), MIN(combl), MAX(combl), SUM(vol_do)"
                                  " FROM p_do WHERE code_do = :P AND nom_poste = :N GROUP BY 1 ORDER BY 1"),
                   {{QStringLiteral("P"), b1}, {QStringLiteral("N"), kPoste}}),
              (QStringList{QStringLiteral("2020|366|0|0|368"), QStringLiteral("2021|365|2020|2020|365"),
                           QStringLiteral("2022|365|0|0|365"), QStringLiteral("2023|365|0|0|365"),
                           QStringLiteral("2024|366|0|0|366")}));
    // A leap year filled from a common year gets 29 February as an
    // exceptional day.
    exec(QStringLiteral("UPDATE p_do_an SET nb_vol = 0 WHERE code_do = :P AND annee = 2024"),
         {{QStringLiteral("P"), c1}});
    exec(QStringLiteral("UPDATE p_do_an SET total_vol = 999 WHERE code_do = :P AND annee = 2023"),
         {{QStringLiteral("P"), c1}});
    {
        db::Transaction t(conn());
        ComblementDO(conn(), 2023, kPoste);
        t.commit();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*), MIN(combl), SUM(vol_do) FROM p_do WHERE code_do = :P"
                                  " AND nom_poste = :N AND EXTRACT(YEAR FROM date_do) = 2024"),
                   {{QStringLiteral("P"), c1}, {QStringLiteral("N"), kPoste}}),
              QStringList{QStringLiteral("366|2023|365")});
    // The leap day of 2024 has no source day in 2023, so it is marked as an exceptional day with
    // no volume. The other 365 days give the sum 365.
    EXPECT_EQ(rows(QStringLiteral("SELECT evt, vol_do FROM p_do WHERE code_do = :P AND nom_poste = :N"
                                  " AND date_do = '2024-02-29'"),
                   {{QStringLiteral("P"), c1}, {QStringLiteral("N"), kPoste}}),
              QStringList{QStringLiteral("O|∅")});
}

// The scratch rows of a name, as text.
QStringList scratch(db::Connection& c, const QString& name)
{
    // A subset of P_DO's columns, ordered, which is enough to compare a concurrent run with the
    // reference.
    db::Query q(c, QStringLiteral("SELECT code_do, date_do, vol_do, flux_do, tps_do, evt FROM p_do"
                                  " WHERE nom_poste = :N ORDER BY code_do, date_do"));
    q.bind(QStringLiteral("N"), name);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << q.field(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// One plant-year judged on a connection of its own, in its own transaction.
std::optional<NetworkConformity> judgeAlone(db::Connection& c, const QString& name)
{
    // Commits before returning, so other connections see the rows.
    db::Transaction t(c);
    auto r = judgeNetworkYear(c, kP1, kSy, kYear, name);
    t.commit();
    return r;
}

// Whether the session of `pid` waits for an advisory lock.
bool waitsForLock(db::Connection& observer, int pid)
{
    // Polls for up to 200 × 50 ms = 10 s and returns as soon as any advisory lock of that session
    // is not granted.
    for (int i = 0; i < 200; ++i) {
        const QVariant w = observer.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE pid = :P AND NOT granted"
                                                          " AND locktype = 'advisory'"),
                                           {{QStringLiteral("P"), pid}});
        if (w.toInt() > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST_F(NetworkConformityTest, TwoSessionsOfOtherNamesFillAtOnce)
{
    // This run alone, committed, is the reference for both concurrent runs.
    const std::optional<NetworkConformity> solo = judgeAlone(conn(), QStringLiteral("SOLO"));
    ASSERT_TRUE(solo);
    const QStringList soloRows = scratch(conn(), QStringLiteral("SOLO"));
    ASSERT_FALSE(soloRows.isEmpty());

    auto a = database().connect();
    auto b = database().connect();
    // The first run stays inside the uncommitted ta, so whatever it holds is still held while the
    // second session works.
    db::Transaction ta(*a);
    const std::optional<NetworkConformity> first = judgeNetworkYear(*a, kP1, kSy, kYear, QStringLiteral("POSTE-A"));
    // While the first session holds its rows, another name fills and judges.
    auto other = std::async(std::launch::async, [&b] { return judgeAlone(*b, QStringLiteral("POSTE-B")); });
    // ta is committed before the assertion. On return, the std::async future is destroyed before
    // ta, and its destructor waits for the task, so a blocked second session would otherwise hang
    // the test.
    const bool done = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    ta.commit();
    ASSERT_TRUE(done) << "the second session waited for the first";
    // Both names must give the reference result and the same rows as SOLO, since scratch()
    // compares every column but the name.
    EXPECT_EQ(first, solo);
    EXPECT_EQ(other.get(), solo);
    EXPECT_EQ(scratch(conn(), QStringLiteral("POSTE-A")), soloRows);
    EXPECT_EQ(scratch(conn(), QStringLiteral("POSTE-B")), soloRows);
}

TEST_F(NetworkConformityTest, TwoSessionsOfOneNameWaitForEachOther)
{
    const std::optional<NetworkConformity> solo = judgeAlone(conn(), QStringLiteral("SOLO"));
    const QStringList soloRows = scratch(conn(), QStringLiteral("SOLO"));

    auto a = database().connect();
    auto b = database().connect();
    db::Transaction ta(*a);
    // Same name as the second run, so the second session must queue behind this one.
    const std::optional<NetworkConformity> first = judgeNetworkYear(*a, kP1, kSy, kYear, kPoste);
    auto second = std::async(std::launch::async, [&b] { return judgeAlone(*b, kPoste); });
    // The wait shows up as an ungranted advisory lock of b's backend, seen from the test's own
    // connection.
    EXPECT_TRUE(waitsForLock(conn(), b->backendPid()));
    EXPECT_NE(second.wait_for(std::chrono::milliseconds(200)), std::future_status::ready);
    // Committing releases the first session. The second then runs after it and leaves the
    // reference rows under the shared name.
    ta.commit();
    ASSERT_EQ(second.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(first, solo);
    EXPECT_EQ(second.get(), solo);
    EXPECT_EQ(scratch(conn(), kPoste), soloRows);
}

TEST_F(NetworkConformityTest, ARerunWritesTheSameRows)
{
    // 2019 is added so that 2023 can be judged too; the second run must rewrite both rows
    // identically.
    hist(kP1, 2019);
    judge(2023, 2024);
    const QStringList first = rows(QStringLiteral("SELECT * FROM t_conf_res_a ORDER BY annee"));
    ASSERT_EQ(first.size(), 2);
    judge(2023, 2024);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_conf_res_a ORDER BY annee")), first);
}

// A number as text, the same from the server and from memory.
QString numberText(const std::optional<double>& v)
{
    // 17 significant digits print a double so that it reads back to the same value. A number
    // fetched from the server and the same double in memory then give the same text.
    return v ? QString::number(*v, 'g', 17) : QStringLiteral("∅");
}

// The rows of P_DO of a name, sorted, every column but the name.
QStringList scratchTable(db::Connection& c, const QString& name)
{
    // Columns from index 7 on, pourcent_surv onward, are numbers and go through numberText. The
    // query has no ORDER BY, so the list is sorted after reading.
    db::Query q(c, QStringLiteral("SELECT code_do, to_char(date_do, 'YYYY-MM-DD HH24:MI:SS'), combl, evt, evt1, evt2,"
                                  " mode_surv, pourcent_surv, vol_do, flux_do, tps_do, vol_a2, vol_a3, conc_a2,"
                                  " conc_a3, conc_a3n1, flux_a3, flux_a2 FROM p_do WHERE nom_poste = :N"));
    q.bind(QStringLiteral("N"), name);
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i) {
            const db::Field f = q.field(i);
            if (f.isNull())
                cells << QStringLiteral("∅");
            else if (i >= 7)
                cells << numberText(f.toDouble());
            else
                cells << f.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// The same of rows in memory.
QStringList scratchRows(const OverflowRows& rows)
{
    const auto text = [](const QVariant& v) { return v.isNull() ? QStringLiteral("∅") : v.toString(); };
    // EVT prints N when unset, while EVT1 and EVT2 print ∅, so that the text matches
    // scratchTable's for the same rows.
    const auto flag = [](bool set, bool withNo) {
        return set ? QStringLiteral("O") : withNo ? QStringLiteral("N") : QStringLiteral("∅");
    };
    QStringList out;
    // Cells follow scratchTable's column order.
    for (const OverflowDay& d : rows.P_DO)
        out << QStringList{QString::number(d.CODE_DO),
                           d.DATE_DO.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           d.COMBL ? QString::number(*d.COMBL) : QStringLiteral("∅"),
                           flag(d.EVT, true),
                           flag(d.EVT1, false),
                           flag(d.EVT2, false),
                           text(d.MODE_SURV),
                           numberText(d.POURCENT_SURV),
                           numberText(d.VOL_DO),
                           numberText(d.FLUX_DO),
                           numberText(d.TPS_DO),
                           numberText(d.VOL_A2),
                           numberText(d.VOL_A3),
                           numberText(d.CONC_A2),
                           numberText(d.CONC_A3),
                           numberText(d.CONC_A3N1),
                           numberText(d.FLUX_A3),
                           numberText(d.FLUX_A2)}
                   .join(QLatin1Char('|'));
    out.sort();
    return out;
}

TEST_F(NetworkConformityTest, TheFillingInMemoryAsInTheTables)
{
    // The bypass and the previous-year concentration give the A2 and previous-year columns values
    // to compare.
    measure(a2, QDate(kYear, 1, 1), "1552", 38);
    exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure, code_param,"
                        " finalite, fa3, da3) VALUES ('P1', '3', 'STEP', '2023-05-01', '1313', '1', 30, 100)"));
    {
        db::Transaction t(conn());
        Fill_P_DO(conn(), kYear, kSy, kP1, kPoste);
        t.commit();
    }
    // The sources cover 2023 and 2024. The rows built for 2024 must match what Fill_P_DO wrote,
    // before any filling.
    const OverflowSources sources(conn(), kSy, kP1, kYear - 1, kYear);
    OverflowRows rows = sources.combined(kYear);
    ASSERT_EQ(scratchRows(rows), scratchTable(conn(), kPoste));

    struct Change {
        int point;
        int empty;   // the year without a counted day
        int largest; // the year of largest total
        int after;   // the year after which the years are filled
    };
    // From a leap year into a common one, from a common year into a leap one.
    for (const Change& change : {Change{b1, 2021, 2020, 2020}, Change{c1, 2024, 2023, 2023}}) {
        SCOPED_TRACE(change.empty);
        const db::Params p{{QStringLiteral("P"), change.point},
                           {QStringLiteral("E"), change.empty},
                           {QStringLiteral("L"), change.largest}};
        // Each change is made alike in the tables and in memory before either filling runs. The
        // first change's edits stay in place for the second.
        exec(QStringLiteral("UPDATE p_do_an SET nb_vol = 0 WHERE code_do = :P AND annee = :E"), p);
        exec(QStringLiteral("UPDATE p_do_an SET total_vol = 999 WHERE code_do = :P AND annee = :L"), p);
        // The 3 m3 on the leap day of 2020 shows whether that day is carried over. C1 is filled
        // from 2023, so the edit does not matter for it.
        exec(QStringLiteral("UPDATE p_do SET vol_do = 3 WHERE code_do = :P AND date_do = '2020-02-29'"), p);
        for (OverflowYear& y : rows.P_DO_AN) {
            if (y.CODE_DO == change.point && y.ANNEE == change.empty)
                y.NB_VOL = 0.0;
            if (y.CODE_DO == change.point && y.ANNEE == change.largest)
                y.TOTAL_VOL = 999.0;
        }
        for (OverflowDay& d : rows.P_DO)
            if (d.CODE_DO == change.point && d.DATE_DO.date() == QDate(2020, 2, 29))
                d.VOL_DO = 3.0;
        {
            db::Transaction t(conn());
            // The table filling and the in-memory filling start from the same state and are
            // compared row by row.
            ComblementDO(conn(), change.after, kPoste);
            t.commit();
        }
        ComblementDO(rows, change.after);
        EXPECT_EQ(scratchRows(rows), scratchTable(conn(), kPoste));
    }
    // The days of the empty years were replaced.
    EXPECT_EQ(std::count_if(rows.P_DO.begin(), rows.P_DO.end(), [](const OverflowDay& d) { return d.COMBL != 0; }),
              365 + 366);
}

TEST_F(NetworkConformityTest, TheScratchTablesEndAsTheLastPlantYearJudgedLeavesThem)
{
    // A second plant, judged in 2023 only, whose collection system has its
    // own separate-network point.
    addPlantWithSystem(QStringLiteral("P2"), QStringLiteral("SY2"));
    // P2's history covers 2019 to 2023, so P2 is judged for 2023 only.
    for (int y = 2019; y <= 2023; ++y)
        hist(QStringLiteral("P2"), y);
    // 2019 lets P1 be judged for 2023 as well.
    hist(kP1, 2019);
    const int s2 = netPoint({QStringLiteral("SY2"), QStringLiteral("A1"), QStringLiteral("S2"), QStringLiteral("B"),
                             QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("O")});
    days(s2, QDate(2023, 1, 1), QDate(2023, 12, 31), "O", 0, 0);
    CalculTCONFRESA(conn(), {kP1, QStringLiteral("P2")}, 2023, 2024, false, kPoste);
    EXPECT_EQ(rows(QStringLiteral("SELECT s_id, annee FROM t_conf_res_a ORDER BY 2, 1")),
              (QStringList{QStringLiteral("P1|2023"), QStringLiteral("P2|2023"), QStringLiteral("P1|2024")}));
    // Judged year by year, P1's 2024 comes last: its separate-network days.
    EXPECT_EQ(rows(QStringLiteral("SELECT code_do, COUNT(*), MIN(date_do), MAX(date_do) FROM p_do WHERE nom_poste = :N"
                                  " GROUP BY 1"),
                   {{QStringLiteral("N"), kPoste}}),
              QStringList{QStringLiteral("%1|366|2024-01-01|2024-12-31").arg(s1)});
    // These counts are over the whole tables, not only kPoste's rows.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM p_do_an")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM p_conca3n1")).toInt(), 0);
}

} // namespace
