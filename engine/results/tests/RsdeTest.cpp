/*
 * Tests the daily and annual RSDE computations against a database prepared by the fixture. The
 * fixture holds eight substances with their standards, overseas values for 1382, two plants P1 and
 * P2, and measuring points A3, A4 and A2 of P1 and A3 of P2. Daily tests add campaign measurements
 * and flows, run CalculRSDEJ and compare T_RSDE_J rows, log lines and progress texts. Annual tests
 * mostly write T_RSDE_J rows directly through addDaily, run CalculRSDEA and read single columns of
 * T_RSDE_A. The last test checks that handing the daily rows over in memory through
 * RsdeDaysHandedOverScope gives the same tables.
 */
#include "EngineTestSupport.h"

#include "engine/results/RsdeAnnual.h"
#include "engine/results/RsdeDaily.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

// Fixture whose SetUp loads the substance standards and creates the plants and points that every
// test uses.
class RsdeTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        addUnits();
        // Eight substances. For P1, 9001 (only a subdom name) and 9002 (no name) are both left
        // out, while P2 keeps 9001. 2542 and 2919 form the "PBDE" family, and 1234 the separate
        // "PBDE 1".
        exec(QStringLiteral(
            "INSERT INTO l_param_as (code, substances, subdom, famille, subentree, subsortie, c_famille_nqe,"
            " c_famille_gerep, nqe_ma_i, nqe_cma_i, nqe_ma_a, nqe_cma_a, nqe_ma_i_f, nqe_cma_i_f, flux_gerep,"
            " flux_gerep_f, lq_es_sans) VALUES"
            " ('1388', 'Cadmium', NULL, 'Métaux', 'O', 'O', 'O', 'N', 0.08, 0.45, 0.2, 0.45, 5, 5, 10, 0, 0.5),"
            " ('1382', 'Plomb', NULL, 'Métaux', 'O', 'O', 'N', 'N', 1.2, 14, 1.3, 15, 0, 0, 20, 0, 2),"
            " ('1383', 'Zinc', NULL, 'Métaux', 'O', 'O', 'N', 'N', 7.8, 0, 3.1, 0, 0, 0, 100, 0, 5),"
            " ('9001', NULL, 'Chlordécone', NULL, 'O', 'O', 'N', 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0),"
            " ('9002', NULL, NULL, NULL, 'O', 'O', 'N', 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0),"
            " ('2542', 'BDE 47', NULL, 'PBDE', 'N', 'O', 'O', 'O', 0, 0, 0, 0, 0.5, 1, 0, 3, 0),"
            " ('2919', 'BDE 99', NULL, 'PBDE', 'N', 'O', 'O', 'O', 0, 0, 0, 0, 0.5, 1, 0, 3, 0),"
            " ('1234', 'BDE 209', NULL, 'PBDE 1', 'N', 'O', 'O', 'N', 0, 0, 0, 0, 0, 0, 0, 0, 0)"));
        // Overseas values for 1382 that P2's annual row takes instead of the l_param_as ones: 9,
        // 19, 7 and the required limit 3.
        exec(QStringLiteral("INSERT INTO l_param_dom (code, nqe_ma_a, nqe_cma_a, flux_gerep, lq_es_sans)"
                            " VALUES ('1382', 9, 19, 7, 3)"));
        addPlant(QStringLiteral("P1"), QStringLiteral("33"));
        addPlant(QStringLiteral("P2"), QStringLiteral("972"));
        // Point ids used by measure() and addFlow().
        a3 = addPoint(QStringLiteral("P1"), QStringLiteral("A3"));
        a4 = addPoint(QStringLiteral("P1"), QStringLiteral("A4"));
        a2 = addPoint(QStringLiteral("P1"), QStringLiteral("A2"));
        a3Overseas = addPoint(QStringLiteral("P2"), QStringLiteral("A3"));
    }

    // A measurement with the fields the tests vary most. The rest keep Measure's defaults, which
    // tests override one at a time to leave a row out.
    Measure measure(int ptm, const QDate& date, const char* param, double value, double lq = 0)
    {
        Measure m;
        m.ptm = ptm;
        m.date = date;
        m.param = QString::fromLatin1(param);
        m.value = value;
        m.lq = lq;
        return m;
    }

    // A daily row written straight into T_RSDE_J (unit divisor 1000).
    void addDaily(const QString& plant, const QDate& date, const char* param, const char* famille,
                  RsdeDaySide e, RsdeDaySide s)
    {
        // Both sides pass through retain(1000) before binding, so the row holds the fields as
        // retain leaves them. Three rows of side(2, 1000) add up to TOTAL_FLUX_S 6 in the window
        // test.
        e.retain(1000);
        s.retain(1000);
        // Each row has kind 'STEP', coef_flux 1000 and unit µg/L. The handed-over test also
        // inserts an 'AUTRE' row by hand.
        exec(QStringLiteral(
                 "INSERT INTO t_rsde_j (s_id, type_ouvrage, type_ouvrage_loc, date_mesure, code_param, coef_flux,"
                 " famille, unite, concentration_e, concentration_s, lqana_e, lqana_s, debit_e, debit_s, cr_e, cr_s,"
                 " flux_e, flux_s, crf_e, crf_s, fluxf_e, fluxf_s, statut_e, statut_s, cr_e_max, cr_s_max,"
                 " code_rem_e, code_rem_s) VALUES (:S, 'STEP', '3', :D, :P, 1000, :F, 'µg/L', :CE, :CS, :LE, :LS,"
                 " :DE, :DS, :CRE, :CRS, :FE, :FS, :CRFE, :CRFS, :FFE, :FFS, :SE, :SS, :ME, :MS, :RE, :RS)"),
             {{QStringLiteral("S"), plant},          {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromUtf8(famille)},
              {QStringLiteral("CE"), e.concentration}, {QStringLiteral("CS"), s.concentration},
              {QStringLiteral("LE"), e.lq},           {QStringLiteral("LS"), s.lq},
              {QStringLiteral("DE"), e.debit},        {QStringLiteral("DS"), s.debit},
              {QStringLiteral("CRE"), e.cr},          {QStringLiteral("CRS"), s.cr},
              {QStringLiteral("FE"), e.flux},         {QStringLiteral("FS"), s.flux},
              {QStringLiteral("CRFE"), e.crf},        {QStringLiteral("CRFS"), s.crf},
              {QStringLiteral("FFE"), e.fluxf},       {QStringLiteral("FFS"), s.fluxf},
              {QStringLiteral("SE"), e.statut},       {QStringLiteral("SS"), s.statut},
              {QStringLiteral("ME"), e.crMax},        {QStringLiteral("MS"), s.crMax},
              {QStringLiteral("RE"), e.codeRem},      {QStringLiteral("RS"), s.codeRem}});
    }

    // One measured side with status "1"; the remark is "1" and the limit 0 unless given.
    static RsdeDaySide side(double concentration, double debit, const char* codeRem = "1", double lq = 0)
    {
        RsdeDaySide s;
        s.concentration = concentration;
        s.debit = debit;
        s.lq = lq;
        s.codeRem = QString::fromLatin1(codeRem);
        s.statut = QStringLiteral("1");
        return s;
    }
    // Default side for the location that was not measured; the window test expects CODE_REM_E "2"
    // for such inlets.
    static RsdeDaySide absent() { return RsdeDaySide{}; }

    // qmna5 is stored in t_rejet.flux, and the annual FJTA is the standard times it over 1e6, e.g.
    // 1.2 × 1000 / 1e6. r_type selects the standard columns: type "2" gives nqe_ma_i and type "3"
    // gives the "_a" columns.
    void setDischarge(const QString& plant, const char* rType, int classe, double qmna5)
    {
        exec(QStringLiteral("INSERT INTO t_rejet (s_id, r_type, classe, flux) VALUES (:S, :T, :C, :F)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("T"), QString::fromLatin1(rType)},
              {QStringLiteral("C"), classe},
              {QStringLiteral("F"), qmna5}});
    }
    // Yearly capacity. The annual row copies it into S_CAP_EH, which is 0 for a year without such
    // a row.
    void setCapacity(const QString& plant, int year, int capacity)
    {
        exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_cap_eh) VALUES (:S, :A, :C)"),
             {{QStringLiteral("S"), plant}, {QStringLiteral("A"), year}, {QStringLiteral("C"), capacity}});
    }

    // One column of the annual row of a plant, year and substance.
    QVariant annual(const char* column, const char* param, int year = 2024, const QString& plant = QStringLiteral("P1"))
    {
        return value(QStringLiteral("SELECT %1 FROM t_rsde_a WHERE s_id = :S AND annee = :A AND code_param = :P")
                         .arg(QLatin1String(column)),
                     {{QStringLiteral("S"), plant}, {QStringLiteral("A"), year}, {QStringLiteral("P"), QString::fromLatin1(param)}});
    }

    // Every column of T_RSDE_J except the kind of work, in a fixed order so that runs compare row
    // by row.
    QStringList dailyRows()
    {
        return rows(QStringLiteral(
            "SELECT s_id, date_mesure, code_param, coef_flux, famille, unite, concentration_e, concentration_s,"
            " lqana_e, lqana_s, debit_e, debit_s, cr_e, cr_s, flux_e, flux_s, crf_e, crf_s, fluxf_e, fluxf_s,"
            " statut_e, statut_s, cr_e_max, cr_s_max, code_rem_e, code_rem_s"
            " FROM t_rsde_j ORDER BY s_id, date_mesure, code_param"));
    }

    // A prefix match, because error lines go on with the database's message after the "[".
    bool logHas(const QString& start) const
    {
        const QStringList log = logLines();
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.startsWith(start); });
    }

    // Ids set in SetUp.
    int a3 = 0, a4 = 0, a2 = 0, a3Overseas = 0;
};

// ------------------------------------------------------------------ daily

TEST_F(RsdeTest, DailyRowsFromTheCampaignMeasurements)
{
    const QDate d5(2024, 3, 5), d6(2024, 3, 6), d7(2024, 3, 7);
    // Inlet 1382 at 4 with limit 1; status "2" comes back as statut_e.
    Measure m = measure(a3, d5, "1382", 4, 1);
    m.statut = QStringLiteral("2");
    addMeasure(m);
    // Outlet 0.5 under limit 1: cr_s stays 0.5 and flux_s is 0.5 × 150 / 1000 = 0.075, but crf_s,
    // fluxf_s and cr_s_max are 0.
    addMeasure(measure(a4, d5, "1382", 0.5, 1));       // below its limit
    m = measure(a4, d5, "1388", 3, 1);
    m.codeRem = QStringLiteral("10");                  // remark 10 above the limit: still below
    // The 1388 row shows cr_s 0.5, flux_s 0.075 and code_rem_s 10.
    addMeasure(m);
    // Left out: another location, another finality, another fraction, a
    // measurement not made, an excluded one, a substance of overseas lists only.
    addMeasure(measure(a2, d5, "1382", 9));
    m = measure(a3, d5, "1382", 9);
    m.finalite = QStringLiteral("1");
    addMeasure(m);
    m = measure(a4, d5, "1382", 9);
    m.fraction = QStringLiteral("3");
    addMeasure(m);
    m = measure(a3, d5, "1388", 9);
    m.codeRem = QStringLiteral("0");
    addMeasure(m);
    m = measure(a4, d6, "1382", 9);
    m.qualif = QStringLiteral("2");
    addMeasure(m);
    addMeasure(measure(a3, d5, "9001", 9));
    addMeasure(measure(a3, d5, "9002", 9));
    // A unit without divisor.
    m = measure(a4, d7, "1382", 6);
    m.unit = QStringLiteral("0");
    addMeasure(m);
    // Overseas: the substance of the overseas list is kept.
    addMeasure(measure(a3Overseas, d5, "9001", 2));

    // Flows: the campaign's is preferred to the self-monitoring one.
    addFlow(a3, d5, 100, QStringLiteral("1"));
    // The code "11" flow of 200 is taken over the 100, so debit_e is 200 and flux_e is 4 × 200 /
    // 1000 = 0.8.
    addFlow(a3, d5, 200, QStringLiteral("11"));
    addFlow(a4, d5, 150, QStringLiteral("1"));
    addFlow(a4, d7, 300, QStringLiteral("1"));

    // All of March for every plant (an empty list).
    CalculRSDEJ(conn(), {}, day(2024, 3, 1), day(2024, 3, 31));

    // There is no 6 March row, because its only measurement has qualification "2". P2 has no
    // flows, so its debits and fluxes are 0.
    EXPECT_EQ(dailyRows(),
              (QStringList{
                  "P1|2024-03-05|1382|1000|Métaux|µg/L|4|0.5|1|1|200|150|4|0.5|0.8|0.075|4|0|0.8|0|2|A|4|0|1|1",
                  "P1|2024-03-05|1388|1000|Métaux|µg/L|0|3|0|1|200|150|0|0.5|0|0.075|0|0|0|0|A|A|0|0|1|10",
                  "P1|2024-03-07|1382|0|Métaux|Sans unité|0|6|0|0|0|300|0|6|0|0|0|6|0|0|A|A|0|6|1|1",
                  "P2|2024-03-05|9001|1000||µg/L|2|0|0|0|0|0|2|0|0|0|2|0|0|0|A|A|2|0|1|1",
              }));
    EXPECT_TRUE(logHas(QStringLiteral("FIN DES CALCULS (RSDE JOURNALIERS)")));
    // The log states the period in French, with weekdays.
    EXPECT_TRUE(logLines().contains(QStringLiteral("Période du vendredi 1 mars 2024 au dimanche 31 mars 2024")));
    EXPECT_TRUE(m_prompts.progressTexts().contains(QStringLiteral("Calcul : RSDE Journaliers")));
}

TEST_F(RsdeTest, DailyRebuildKeepsOtherPeriodsAndPlantsAndGivesTheSameRows)
{
    addMeasure(measure(a4, QDate(2024, 3, 5), "1382", 4));
    addMeasure(measure(a4, QDate(2024, 4, 5), "1382", 5)); // outside the period
    addMeasure(measure(a3Overseas, QDate(2024, 3, 5), "9001", 2));
    // The period from 1 March to 30 April takes both P1 measurements and P2's, three rows in all.
    CalculRSDEJ(conn(), {}, day(2024, 3, 1), day(2024, 4, 30));
    const QStringList first = dailyRows();
    ASSERT_EQ(first.size(), 3);

    CalculRSDEJ(conn(), {}, day(2024, 3, 1), day(2024, 4, 30));
    // A second identical run leaves equal rows.
    EXPECT_EQ(dailyRows(), first);

    // Measurements gone: the plant's rows of the period go, other periods
    // and other plants stay.
    exec(QStringLiteral("DELETE FROM t_mesures_step"));
    // Only P1 and only March, so P1's March row goes while its April row and P2's row stay.
    CalculRSDEJ(conn(), {QStringLiteral("P1")}, day(2024, 3, 1), day(2024, 3, 31));
    EXPECT_EQ(dailyRows(), (QStringList{first[1], first[2]}));
}

TEST_F(RsdeTest, DailyRowRefusedByTheDatabaseIsLoggedAndTheOthersAreKept)
{
    addMeasure(measure(a4, QDate(2024, 3, 5), "1382", 4));
    Measure bad = measure(a4, QDate(2024, 3, 6), "1382", 4);
    bad.statut = QStringLiteral("AB"); // too long for the daily table
    addMeasure(bad);
    addMeasure(measure(a4, QDate(2024, 3, 7), "1382", 4));
    // One refused insert does not stop the run: 5 and 7 March are written, and the error is logged
    // with plant, date as dd/MM/yyyy and parameter.
    CalculRSDEJ(conn(), {QStringLiteral("P1")}, day(2024, 3, 1), day(2024, 3, 31));

    EXPECT_EQ(rows(QStringLiteral("SELECT date_mesure FROM t_rsde_j ORDER BY 1")),
              (QStringList{"2024-03-05", "2024-03-07"}));
    EXPECT_TRUE(logHas(QStringLiteral("Erreur lors de l'insertion dans T_RSDE_J (P1, 06/03/2024, 1382) [")))
        << logLines().join('\n').toStdString();
}

TEST_F(RsdeTest, PlantWhoseOldRowsCannotBeDeletedKeepsThemWhole)
{
    addMeasure(measure(a4, QDate(2024, 3, 5), "1382", 4));
    addMeasure(measure(a3Overseas, QDate(2024, 3, 5), "9001", 2));
    CalculRSDEJ(conn(), {}, day(2024, 3, 1), day(2024, 3, 31));
    const QStringList first = dailyRows();
    ASSERT_EQ(first.size(), 2);

    // P1's rows are locked against deletion; new measurements for both plants.
    exec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION test_refuse_delete() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'suppression refusée'; END $$"));
    exec(QStringLiteral("CREATE TRIGGER test_refuse BEFORE DELETE ON t_rsde_j FOR EACH ROW"
                        " WHEN (OLD.s_id = 'P1') EXECUTE FUNCTION test_refuse_delete()"));
    addMeasure(measure(a4, QDate(2024, 3, 6), "1382", 7));
    addMeasure(measure(a3Overseas, QDate(2024, 3, 6), "9001", 3));
    CalculRSDEJ(conn(), {}, day(2024, 3, 1), day(2024, 3, 31));
    // Dropped right after the run, so nothing after it is refused.
    exec(QStringLiteral("DROP TRIGGER test_refuse ON t_rsde_j"));

    // P1 as it was, nothing added; P2 rebuilt; the refusal in the section.
    EXPECT_EQ(rows(QStringLiteral("SELECT s_id, date_mesure FROM t_rsde_j ORDER BY 1, 2")),
              (QStringList{"P1|2024-03-05", "P2|2024-03-05", "P2|2024-03-06"}));
    EXPECT_TRUE(logHas(QStringLiteral("Erreur lors de la suppression dans T_RSDE_J (P1) [")))
        << logLines().join('\n').toStdString();
}

// ----------------------------------------------------------------- annual

TEST_F(RsdeTest, AnnualWindowReachesIntoThePreviousYear)
{
    setCapacity(QStringLiteral("P1"), 2024, 12000);
    setDischarge(QStringLiteral("P1"), "2", 3, 1000);
    // Outlet 2 at 1000 on four days; the first falls before the 400-day window of 2024.
    for (const QDate& d : {QDate(2022, 12, 1), QDate(2023, 1, 10), QDate(2023, 11, 20), QDate(2024, 1, 20)})
        addDaily(QStringLiteral("P1"), d, "1382", "Métaux", absent(), side(2, 1000));
    // Outlet flows: the campaign's preferred; 2024 is a leap year.
    addFlow(a4, QDate(2022, 11, 20), 100000);
    addFlow(a4, QDate(2023, 1, 19), 10);
    addFlow(a4, QDate(2023, 1, 20), 1);
    addFlow(a4, QDate(2023, 6, 1), 100, QStringLiteral("1"));
    addFlow(a4, QDate(2023, 6, 1), 1000, QStringLiteral("11"));
    addFlow(a4, QDate(2024, 1, 20), 10000);
    addFlow(a4, QDate(2024, 1, 21), 5);

    CalculRSDEA(conn(), {QStringLiteral("P1")}, 2023, 2024);

    // 2024: last day 20 January; the window goes back 400 days, to 16 December 2022.
    EXPECT_EQ(annual("NB_VAL_S", "1382").toInt(), 3);
    EXPECT_EQ(annual("MAX_DATE_MESURE", "1382").toDateTime(), day(2024, 1, 20));
    EXPECT_EQ(annual("MIN_DATE_MESURE", "1382").toDateTime(), day(2023, 1, 10));
    // The 2024 volume covers the 366 days ending on the last measurement day, 20 January 2023 to
    // 20 January 2024: 1 + 1000 + 10000. The 10 of 19 January 2023 and the 5 of 21 January 2024
    // fall outside.
    EXPECT_DOUBLE_EQ(annual("DEBIT_TOTAL_A4", "1382").toDouble(), 1 + 1000 + 10000);
    // Each row gives flux 2 × 1000 / 1000 = 2, so CMP_S is 6 / 3000 × 1000 = 2.
    EXPECT_DOUBLE_EQ(annual("TOTAL_FLUX_S", "1382").toDouble(), 6);
    EXPECT_DOUBLE_EQ(annual("TOTAL_DEBIT_S", "1382").toDouble(), 3000);
    EXPECT_DOUBLE_EQ(annual("CMP_S", "1382").toDouble(), 2);
    // The annual flux is the mean concentration times the volume over 1e6; the daily one spreads
    // that over the 366 days of the leap year.
    EXPECT_DOUBLE_EQ(annual("FMA_S", "1382").toDouble(), 2 * 11001 / 1e6);
    EXPECT_DOUBLE_EQ(annual("FMJ_S", "1382").toDouble(), 2 * 11001 / 1e6 / 366);
    EXPECT_EQ(annual("CODE_REM_S", "1382").toString(), QStringLiteral("1"));
    EXPECT_EQ(annual("CODE_REM_E", "1382").toString(), QStringLiteral("2"));
    EXPECT_EQ(annual("S_CAP_EH", "1382").toDouble(), 12000);
    EXPECT_EQ(annual("NQE_MA", "1382").toDouble(), 1.2);
    EXPECT_DOUBLE_EQ(annual("FJTA", "1382").toDouble(), 1.2 * 1000 / 1e6);
    EXPECT_EQ(annual("ECART_DATE", "1382").toString(), QStringLiteral("O"));
    EXPECT_TRUE(annual("CFGEREPF", "1382").isNull());

    // 2023: last day 20 November, a common year: the volume starts on 21 November 2022.
    EXPECT_EQ(annual("NB_VAL_S", "1382", 2023).toInt(), 3);
    // From 21 November 2022 to 20 November 2023 the volume is 10 + 1 + 1000 = 1011; the 100000 of
    // 20 November 2022 is left out.
    EXPECT_DOUBLE_EQ(annual("DEBIT_TOTAL_A4", "1382", 2023).toDouble(), 10 + 1 + 1000);
    EXPECT_EQ(annual("S_CAP_EH", "1382", 2023).toDouble(), 0); // no yearly row
    EXPECT_EQ(annual("SIGNIFICATIVITE_G", "1382", 2023).toString(), QStringLiteral("S"));
    EXPECT_TRUE(logLines().contains(QStringLiteral("Période de 2023 au 2024")));
}

TEST_F(RsdeTest, AnnualStandardsOfCadmiumAndOfOverseasPlants)
{
    setDischarge(QStringLiteral("P1"), "3", 4, 500);
    setDischarge(QStringLiteral("P2"), "3", 0, 0);
    // One outlet-only day at P1 for 1388 and 1382, and at P2 for 1382 and 1383.
    for (const char* param : {"1388", "1382"})
        addDaily(QStringLiteral("P1"), QDate(2024, 5, 1), param, "Métaux", absent(), side(1, 100));
    for (const char* param : {"1382", "1383"})
        addDaily(QStringLiteral("P2"), QDate(2024, 5, 1), param, "Métaux", absent(), side(1, 100));
    CalculRSDEA(conn(), {}, 2024, 2024);

    struct Case {
        const char* plant;
        const char* param;
        double nqeMa, nqeCma, nqeMaF, fluxGerep;
    };
    // With discharge type "3", P1 reads the "_a" columns, where the window test's type "2" gave
    // 1382 the 1.2 of nqe_ma_i. For cadmium, class 4 gives 0.9 instead of the list's 0.45.
    const Case cases[] = {
        {"P1", "1388", 0.2, 0.9, 0, 10},  // cadmium, other waters, hardness class 4
        {"P1", "1382", 1.3, 15, 0, 20},   // the list's "A" columns
        {"P2", "1382", 9, 19, 0, 7},      // the overseas list replaces them
        {"P2", "1383", 3.1, 0, 0, 100},   // not in the overseas list
    };
    for (const Case& c : cases) {
        const QString plant = QString::fromLatin1(c.plant);
        EXPECT_EQ(annual("NQE_MA", c.param, 2024, plant).toDouble(), c.nqeMa) << c.plant << c.param;
        EXPECT_EQ(annual("NQE_CMA", c.param, 2024, plant).toDouble(), c.nqeCma) << c.plant << c.param;
        EXPECT_EQ(annual("NQE_MA_F", c.param, 2024, plant).toDouble(), c.nqeMaF) << c.plant << c.param;
        EXPECT_EQ(annual("FLUX_GEREP", c.param, 2024, plant).toDouble(), c.fluxGerep) << c.plant << c.param;
    }
    // FJTA = 0.2 × 500 / 1e6, using P1's discharge flux of 500.
    EXPECT_DOUBLE_EQ(annual("FJTA", "1388").toDouble(), 0.2 * 500 / 1e6);
    // The class of the discharge is copied into DURETEE.
    EXPECT_EQ(annual("DURETEE", "1388").toInt(), 4);
    // The overseas required limit: 1382's outlet limit 0 is below 3.
    EXPECT_EQ(annual("SUPLQATT_S", "1382", 2024, QStringLiteral("P2")).toString(), QStringLiteral("O"));
}

TEST_F(RsdeTest, AnnualFamiliesPbdeAndSignificance)
{
    setCapacity(QStringLiteral("P1"), 2024, 10000);
    setDischarge(QStringLiteral("P1"), "2", 0, 0);
    // P1's declared list holds 1382 and the code 9998.
    exec(QStringLiteral("INSERT INTO l_j_param_rejet (s_id, code_param) VALUES ('P1', '1382'), ('P1', '9998')"));
    // Each row's flux is concentration × flow / 1000: 0.3 for 2542, 0.2 for 2919 and 0.8 for 1234.
    addDaily(QStringLiteral("P1"), QDate(2024, 5, 1), "2542", "PBDE", absent(), side(3, 100));
    addDaily(QStringLiteral("P1"), QDate(2024, 6, 1), "2919", "PBDE", absent(), side(1, 200));
    addDaily(QStringLiteral("P1"), QDate(2024, 7, 1), "1234", "PBDE 1", absent(), side(2, 400));
    addDaily(QStringLiteral("P1"), QDate(2024, 3, 1), "1382", "Métaux", absent(), side(2, 100));
    addDaily(QStringLiteral("P1"), QDate(2024, 3, 20), "1382", "Métaux", absent(), side(2, 100));
    addFlow(a4, QDate(2024, 5, 1), 1);
    addFlow(a4, QDate(2024, 6, 1), 10);
    addFlow(a4, QDate(2024, 7, 1), 100);
    CalculRSDEA(conn(), {QStringLiteral("P1")}, 2024, 2024);

    // 2542: its family's days run from 1 May to 1 June; the congener counts for 0.68.
    const double familyFlux = 0.3 * 0.68 + 0.2;
    EXPECT_EQ(annual("MAX_DATE_MESURE_F", "2542").toDateTime(), day(2024, 6, 1));
    EXPECT_EQ(annual("MIN_DATE_MESURE_F", "2542").toDateTime(), day(2024, 5, 1));
    EXPECT_DOUBLE_EQ(annual("TOTAL_FLUX_F_S", "2542").toDouble(), familyFlux);
    // The flow sums the two PBDE family days, 100 + 200. The volume is 1 + 10, since the 100 of 1
    // July comes after the family's last day.
    EXPECT_DOUBLE_EQ(annual("TOTAL_DEBIT_F_S", "2542").toDouble(), 300);
    EXPECT_DOUBLE_EQ(annual("CMPF_S", "2542").toDouble(), familyFlux / 300 * 1000);
    EXPECT_DOUBLE_EQ(annual("DEBIT_TOTAL_A4_F", "2542").toDouble(), 11);
    EXPECT_DOUBLE_EQ(annual("FMJF_S", "2542").toDouble(), familyFlux / 300 * 1000 * 11 / 1e6 / 366);
    // Both PBDE families together: maxima of "PBDE 1" only, the annual flux
    // from the combined mean and the combined volume (up to 1 July).
    EXPECT_EQ(annual("CMAXF_S", "2542").toDouble(), 2);
    // Combined over both families, the flow is 700 = 100 + 200 + 400 and the volume 111 = 1 + 10 +
    // 100.
    EXPECT_DOUBLE_EQ(annual("FMAF_S", "2542").toDouble(), (familyFlux + 0.8) / 700 * 1000 * 111 / 1e6);
    EXPECT_EQ(annual("CODE_REM_SF", "2542").toString(), QStringLiteral("1"));
    EXPECT_EQ(annual("CODE_REM_EF", "2542").toString(), QStringLiteral("2"));
    EXPECT_EQ(annual("NQE_MA_F", "2542").toDouble(), 0.5);
    EXPECT_EQ(annual("FLUX_GEREP_F", "2542").toDouble(), 3);
    EXPECT_EQ(annual("FLUX_GEREP_F", "1234").toDouble(), 0); // no family threshold of its own
    // "9998" on the plant's list declares the PBDE family, not "PBDE 1".
    EXPECT_EQ(annual("P_DS_LISTE", "2919").toString(), QStringLiteral("O"));
    EXPECT_EQ(annual("P_DS_LISTE", "1234").toString(), QStringLiteral("N"));

    // 1382: no family computation; declared, quantified at the outlet, two
    // days less than a month apart.
    EXPECT_EQ(annual("CODE_REM_EF", "1382").toString(), QStringLiteral("1"));
    EXPECT_EQ(annual("CODE_REM_SF", "1382").toString(), QStringLiteral("1"));
    // 1382 is in no family, so its family totals are 0, while MAX_DATE_MESURE_F still gives its
    // last day.
    EXPECT_EQ(annual("TOTAL_FLUX_F_S", "1382").toDouble(), 0);
    EXPECT_EQ(annual("DEBIT_TOTAL_A4_F", "1382").toDouble(), 0);
    EXPECT_EQ(annual("MAX_DATE_MESURE_F", "1382").toDateTime(), day(2024, 3, 20));
    EXPECT_EQ(annual("S_CMPF_S", "1382").toString(), QStringLiteral("S"));
    EXPECT_EQ(annual("S_SUB", "1382").toString(), QStringLiteral("O"));
    EXPECT_EQ(annual("ECART_DATE", "1382").toString(), QStringLiteral("N"));
    EXPECT_EQ(annual("SIGNIFICATIVITE_G", "1382").toString(), QStringLiteral("O"));
    EXPECT_EQ(annual("CAUSE", "1382").toString(), QStringLiteral("SUBSTANCE SIGNIFICATIVE"));
    EXPECT_EQ(annual("CAUSE", "1234").toString(), QStringLiteral("SUBSTANCE NON SIGNIFICATIVE"));
}

TEST_F(RsdeTest, AnnualRerunAndRefusedRow)
{
    setCapacity(QStringLiteral("P1"), 2024, 15000);
    for (const char* param : {"1382", "1383", "1388"}) {
        // For each of the three substances on 1 February: inlet 5, and outlet 1 below its limit 2.
        addMeasure(measure(a3, QDate(2024, 2, 1), param, 5));
        addMeasure(measure(a4, QDate(2024, 2, 1), param, 1, 2));
    }
    addFlow(a4, QDate(2024, 2, 1), 800);
    addFlow(a3, QDate(2024, 2, 1), 900);
    // A stale row of another year stays; one of the year goes.
    exec(QStringLiteral("INSERT INTO t_rsde_a (s_id, type_ouvrage, type_ouvrage_loc, code_param, annee)"
                        " VALUES ('P1', 'STEP', '3', '1382', 2020), ('P1', 'STEP', '3', '9999', 2024)"));
    // The check constraint makes the 1383 annual insert fail.
    exec(QStringLiteral("ALTER TABLE t_rsde_a ADD CONSTRAINT test_reject CHECK (code_param <> '1383')"));

    // Daily rows are built first, and the annual step reads them.
    CalculRSDEJ(conn(), {}, day(2024, 1, 1), day(2024, 12, 31));
    CalculRSDEA(conn(), {}, 2024, 2024);
    const QString all = QStringLiteral("SELECT * FROM t_rsde_a ORDER BY s_id, annee, code_param");
    const QStringList first = rows(all);
    // The 2020 row stays with null values (∅), 2024's 9999 row is gone, and 1383 is missing. 1382
    // and 1388 each have one inlet value, one outlet value and volume 800.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, code_param, nb_val_e, nb_val_s, debit_total_a4 FROM t_rsde_a"
                                  " ORDER BY annee, code_param")),
              (QStringList{"2020|1382|∅|∅|∅", "2024|1382|1|1|800", "2024|1388|1|1|800"}));
    EXPECT_TRUE(logHas(QStringLiteral("Erreur lors de l'insertion dans T_RSDE_A (P1, 2024, 1383) [")))
        << logLines().join('\n').toStdString();
    EXPECT_TRUE(m_prompts.progressTexts().contains(QStringLiteral("Calcul : RSDE Annuels")));

    CalculRSDEJ(conn(), {}, day(2024, 1, 1), day(2024, 12, 31));
    CalculRSDEA(conn(), {}, 2024, 2024);
    // A rerun reproduces every column of every row.
    EXPECT_EQ(rows(all), first);
}

TEST_F(RsdeTest, AnnualStepGivesTheSameRowsWithTheDailyRowsHandedOver)
{
    // P1: campaign days inside the period (mid-year), old daily rows before
    // it (this year and the previous one, within the 400 days) and after it,
    // and a row of another kind of work inside it. P2: one of its measurements
    // is refused by the daily table, so its rows are read back.
    setDischarge(QStringLiteral("P1"), "2", 3, 1000);
    setCapacity(QStringLiteral("P1"), 2024, 12000);
    setDischarge(QStringLiteral("P2"), "3", 0, 0);
    for (const char* param : {"1382", "1388", "2542", "2919", "1234"}) {
        addMeasure(measure(a3, QDate(2024, 3, 5), param, 5));
        addMeasure(measure(a4, QDate(2024, 3, 5), param, 1, 2));
        addMeasure(measure(a4, QDate(2024, 5, 20), param, 3, 1));
    }
    addFlow(a4, QDate(2024, 3, 5), 800);
    addFlow(a3, QDate(2024, 3, 5), 900);
    addFlow(a4, QDate(2024, 5, 20), 700, QStringLiteral("11"));
    addFlow(a4, QDate(2023, 8, 1), 600);
    // Old daily rows: 1 August 2023 and 15 January 2024 fall before the period, and 10 September
    // 2024 after it.
    addDaily(QStringLiteral("P1"), QDate(2023, 8, 1), "1382", "Métaux", side(3, 500), side(2, 600));
    addDaily(QStringLiteral("P1"), QDate(2024, 1, 15), "2542", "PBDE", absent(), side(4, 600));
    addDaily(QStringLiteral("P1"), QDate(2024, 9, 10), "1382", "Métaux", absent(), side(1, 600, "10", 2));
    exec(QStringLiteral("INSERT INTO t_rsde_j (s_id, type_ouvrage, type_ouvrage_loc, date_mesure, code_param,"
                        " coef_flux, famille, flux_s, debit_s, cr_s, cr_s_max, concentration_s, statut_s, code_rem_s)"
                        " VALUES ('P1', 'AUTRE', '3', '2024-04-01', '1382', 1000, 'Métaux', 5, 100, 50, 50, 50,"
                        " '1', '1')"));
    addMeasure(measure(a3Overseas, QDate(2024, 4, 2), "1382", 6));
    Measure bad = measure(a3Overseas, QDate(2024, 4, 3), "1382", 4);
    bad.statut = QStringLiteral("AB"); // too long for the daily table
    addMeasure(bad);

    // The daily period runs from March to June 2024, and the annual run covers 2023 and 2024.
    const QDateTime debut = day(2024, 3, 1), fin = day(2024, 6, 30);
    const QString daily = QStringLiteral("SELECT * FROM t_rsde_j ORDER BY s_id, type_ouvrage, date_mesure, code_param");
    const QString annualRows = QStringLiteral("SELECT * FROM t_rsde_a ORDER BY s_id, annee, code_param");

    CalculRSDEJ(conn(), {}, debut, fin);
    CalculRSDEA(conn(), {}, 2023, 2024);
    // The reference result, with the annual step reading the daily table.
    const QStringList dailyAlone = rows(daily), annualAlone = rows(annualRows);
    ASSERT_EQ(annualAlone.size(), 7);

    // Annual rows are emptied so the second run rebuilds them from nothing.
    exec(QStringLiteral("DELETE FROM t_rsde_a"));
    {
        // While the scope lives, rsdeDaysWritten() returns the days CalculRSDEJ wrote; once the
        // scope ends it returns null.
        const RsdeDaysHandedOverScope scope;
        CalculRSDEJ(conn(), {}, debut, fin);
        const RsdeDaysWritten* written = rsdeDaysWritten();
        ASSERT_NE(written, nullptr);
        ASSERT_EQ(written->byPlant.size(), 1u);
        EXPECT_EQ(written->byPlant.begin()->first, QStringLiteral("P1"));
        // Ten days: five substances measured on 5 March and 20 May.
        EXPECT_EQ(written->byPlant.begin()->second.size(), 10u);
        CalculRSDEA(conn(), {}, 2023, 2024);
    }
    EXPECT_EQ(rsdeDaysWritten(), nullptr);
    // Both tables equal those of the run without handing over.
    EXPECT_EQ(rows(daily), dailyAlone);
    EXPECT_EQ(rows(annualRows), annualAlone);
}

} // namespace
