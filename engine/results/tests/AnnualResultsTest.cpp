// The annual results and the plant conformity over a database holding the
// schema, and the whole road of CalculGlobal with every step installed.

#include "EngineTestSupport.h"

#include "engine/results/AnnualResults.h"
#include "engine/results/AnnualVerdicts.h"
#include "engine/results/CalculGlobal.h"
#include "engine/results/InstallSteps.h"
#include "engine/results/PlantConformity.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

// Tests of the annual results (CalculResultA), the sample-judging query (IsEchantillonage), the
// plant conformity (CalculConformA) and the full CalculGlobal chain, each run against the database
// set up by EngineTest. AnnualTest's SetUp removes the per-plant tolerance columns, adds parameter
// units and plant P1. Its helpers then write daily results, old annual rows, monthly counts and
// sludge deliveries straight into the tables. Each test runs one calculation and compares whole
// tables as rows joined by "|", with ∅ for NULL. ConformityTest builds on this with parameter
// labels and hand-written annual verdicts. Together they show which rows a run deletes, keeps or
// rebuilds.
const QString kP1 = QStringLiteral("P1");

// A daily result; the European figures are the local ones unless given.
struct Day {
    // Defaults give a "1" day that meets normal conditions and is conform, locally and under the
    // European rule; the zero figures are for tests that only need the row to exist.
    const char* finalite = "1";
    // flux and debit go into flux_sortie and debit_sortie; the same values are bound again into
    // the European columns.
    double concentration = 0, flux = 0, debit = 0, fluxEntree = 0, rendement = 0;
    const char* cn = "O";
    const char* conform = "O";
    // Only the European condition and verdict can differ from the local ones; the European flows
    // always copy the local flows.
    const char* cnEu = "O";
    const char* conformEu = "O";
};

// Fixture for the annual-result tests; every test starts from P1 with no tolerance columns on
// t_oblig_l, so the l_tolerances table decides tolerances until a test adds a column.
class AnnualTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because the statements below need its connection and
        // schema.
        EngineTest::SetUp();
        // All tolerance columns are dropped in one ALTER. IF EXISTS keeps it from failing when the
        // schema lacks a column; ThePlantsOwnToleranceColumnsReplaceTheTable adds two of them
        // back.
        QStringList drops;
        for (const QString& column : toleranceColumns())
            drops << QStringLiteral("DROP COLUMN IF EXISTS %1").arg(column.toLower());
        exec(QStringLiteral("ALTER TABLE t_oblig_l ") + drops.join(QStringLiteral(", ")));
        addUnits();
        // Unit rows for the parameters these tests use; 1313 gets two source units, each mapped to
        // its own target unit.
        exec(QStringLiteral("INSERT INTO l_j_param_unite (code, code_unite_s, code_unite_t) VALUES"
                            " ('1313', '0', '133'), ('1313', '9', '27'), ('1314', '0', '133'), ('1335', '0', '133')"));
        // P1 is the plant that addDay, addSludge and the SQL below use by default.
        addPlant(kP1);
    }

    // Writes one t_result_j row. :DS, :FS and :FE each appear twice, so debit_sortie_eu,
    // flux_sortie_eu and flux_entree_eu always equal the local figures.
    void addDay(const QDate& date, const char* param, const Day& d, const QString& plant = kP1)
    {
        exec(QStringLiteral(
                 "INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, concentration, flux_sortie,"
                 " debit_sortie, flux_entree, rendement, condition_normale, conform, condition_normale_eu, conform_eu,"
                 " debit_sortie_eu, flux_sortie_eu, flux_entree_eu)"
                 " VALUES (:S, :D, :P, :F, :C, :FS, :DS, :FE, :R, :CN, :CF, :CNE, :CFE, :DS, :FS, :FE)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromLatin1(d.finalite)},
              {QStringLiteral("C"), d.concentration},
              {QStringLiteral("FS"), d.flux},
              {QStringLiteral("DS"), d.debit},
              {QStringLiteral("FE"), d.fluxEntree},
              {QStringLiteral("R"), d.rendement},
              {QStringLiteral("CN"), QString::fromLatin1(d.cn)},
              {QStringLiteral("CF"), QString::fromLatin1(d.conform)},
              {QStringLiteral("CNE"), QString::fromLatin1(d.cnEu)},
              {QStringLiteral("CFE"), QString::fromLatin1(d.conformEu)}});
    }

    // A former annual row, told apart by MOY_C -1.
    void addAnnual(const QString& plant, int year, const char* param, const char* finalite1 = "O")
    {
        // moy_c -1 and conf 'Z' are values a calculation never writes in these tests, so
        // annualKeys shows -1 for a row that survived a run and a real mean for one that was
        // rebuilt.
        exec(QStringLiteral("INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, moy_c, conf)"
                            " VALUES (:S, :A, :P, :F, -1, 'Z')"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("A"), year},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromLatin1(finalite1)}});
    }

    // An empty params list means every parameter, and an empty plant list means every plant, as
    // WholeYearsOfThePeriodAreDeletedAndRebuilt shows.
    void runA(const CodeList& plants, const QDate& debut, const QDate& fin, const CodeList& params = {})
    {
        // Dates go in as naive date-times; the end date is inclusive of its own day's results in
        // these tests.
        CalculResultA(conn(), plants, params, db::naiveDateTime(debut), db::naiveDateTime(fin));
    }

    void runConform(const CodeList& plants, const QDate& debut, const QDate& fin)
    {
        // Runs the plant conformity over the same kind of plant list and date range as runA.
        CalculConformA(conn(), plants, db::naiveDateTime(debut), db::naiveDateTime(fin));
    }

    QStringList annualKeys()
    {
        // Keys plus moy_c, sorted so the comparisons do not depend on insert order.
        return rows(QStringLiteral("SELECT code_ouvr, annee, code_param, finalite1, moy_c FROM t_result_a"
                                   " ORDER BY code_ouvr, annee, code_param, finalite1"));
    }

    // A sludge connection of the plant to a destination type, with one
    // delivery (PERIODE "1") or annual total ("365").
    void addSludge(const QString& type, const QDate& date, const char* periode, double ms)
    {
        // The connection's upstream side is fixed to P1 in the SQL, so this helper only serves P1;
        // RETURNING gives the new code_connexion for the delivery row.
        const int cnx = value(QStringLiteral("INSERT INTO t_connexion (code_ouvrage_amont, type_ouvrage_amont,"
                                             " nature_flux, type_ouvrage_aval) VALUES ('P1', '4', '2', :T)"
                                             " RETURNING code_connexion"),
                              {{QStringLiteral("T"), type}})
                            .toInt();
        // Each call makes its own connection, so two deliveries of the same type in one year sit
        // on two connections.
        exec(QStringLiteral("INSERT INTO t_dest_boues (code_connexion, date_debut, periode, ms) VALUES (:C, :D, :P, :M)"),
             {{QStringLiteral("C"), cnx},
              {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("P"), QString::fromLatin1(periode)},
              {QStringLiteral("M"), ms}});
    }
};

// --- Annual results ---------------------------------------------------------

TEST_F(AnnualTest, SeededPlantValueByValueWithAGapYearAndAnNRow)
{
    // Up to 3 samples tolerate no failure and 4 to 7 tolerate one; 2019 has 2 judged samples, so 1
    // failure makes the local verdict N.
    exec(QStringLiteral("INSERT INTO l_tolerances (nb_min, nb_max, nb_tol) VALUES (0, 3, 0), (4, 7, 1)"));
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo) VALUES ('P1', '1313', 2019, 'E')"));
    // European obligation for 2019 only: 4 samples a year against 3 days measured, which gives the
    // shortfall needed for an "N" row.
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, nb_mes_an, r_elim_min, c_max_s)"
                        " VALUES ('P1', '1313', 2019, 4, 80, 25)"));
    // No settings for 2020. 2019 treats microbiology ('O') and 2021 does not ('N'), while the
    // obligation below asks for it in both years; the expected conf_mb is O for 2019, S for 2020
    // and N for 2021.
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, do_mes, s_trait_m) VALUES"
                        " ('P1', 2019, 'O', 'O'), ('P1', 2021, 'O', 'N')"));
    exec(QStringLiteral("INSERT INTO t_oblig_e_m (code_step, annee_validite, trait_m_oblig) VALUES ('P1', 2019, 'O'),"
                        " ('P1', 2021, 'O')"));
    // Monthly counts for 2019 add up into the annual row: nbd_c 1+0=1, nbd_f 0+0=0, nbd_r 2+1=3.
    exec(QStringLiteral("INSERT INTO t_result_m (code_ouvr, mois, annee, code_param, nbd_c, nbd_f, nbd_r) VALUES"
                        " ('P1', 3, 2019, '1313', 1, 0, 2), ('P1', 4, 2019, '1313', 0, 0, 1)"));
    // In 2019 the first day passes, the second fails locally and under the European rule, and the
    // third is a finalite "2" day outside normal conditions (conform "E").
    addDay(QDate(2019, 3, 1), "1313", Day{"1", 20, 10, 500, 100, 90, "O", "O", "O", "O"});
    addDay(QDate(2019, 3, 2), "1313", Day{"1", 40, 20, 500, 100, 80, "O", "N", "O", "N"});
    // This day still enters the 2019 means, e.g. moy_c (20+40+30)/3 = 30, moy_f (10+20+15)/3 = 15,
    // moy_r (90+80+85)/3 = 85.
    addDay(QDate(2019, 3, 3), "1313", Day{"2", 30, 15, 500, 100, 85, "N", "E", "O", "O"});
    // The only 2021 day. The expected moy_f_t_e of 45 equals its inflow of 50 times its yield of
    // 90%, just as 2019 gives 100 × 85% = 85.
    addDay(QDate(2021, 6, 1), "1313", Day{"1", 10, 5, 500, 50, 90, "O", "O", "O", "O"});
    addSludge(QStringLiteral("C"), QDate(2019, 5, 1), "1", 3.5);
    // An annual total ("365") in 2021 of type I; the expected rows then ignore the 2 delivered to
    // C that year, so qte_ms_c is 0 and qte_ms_i is 7.
    addSludge(QStringLiteral("I"), QDate(2021, 1, 1), "365", 7);
    addSludge(QStringLiteral("C"), QDate(2021, 5, 1), "1", 2);
    // The period spans 2019 to 2021, so 2020 gets a row of zeros with S verdicts even though it
    // has no days.
    runA({kP1}, QDate(2019, 3, 1), QDate(2021, 6, 1));

    // finalite1 DESC puts each year's "O" row before its "N" row.
    const QString where = QStringLiteral(" FROM t_result_a ORDER BY annee, finalite1 DESC");
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ouvr, type_ouvrage_loc, type_ouvrage, annee, code_param, finalite1,"
                                  " moy_c, moy_f, min_c, max_c, min_f, max_f, min_r, max_r, moy_r, moy_f_t_e, moy_f_t_in,"
                                  " nb_mes_rt, nb_mes_hcn")
                   + where),
              (QStringList{QStringLiteral("P1|3|STEP|2019|1313|O|30|15|20|40|10|20|80|90|85|85|100|2|0"),
                           QStringLiteral("P1|3|STEP|2019|1313|N|30|15|20|40|10|20|80|90|85|85|100|3|1"),
                           QStringLiteral("P1|3|STEP|2020|1313|O|0|0|0|0|0|0|0|0|0|0|0|0|0"),
                           QStringLiteral("P1|3|STEP|2021|1313|O|10|5|10|10|5|5|90|90|90|45|50|1|0")}));
    // Verdicts and counts: local, European, microbiological, monthly.
    EXPECT_EQ(rows(QStringLiteral("SELECT conf, nb_mes_r, nb_tol, nb_mes_d, nb_mes_rh, conf_eu, nb_mes_r_eu, nb_tol_eu,"
                                  " nb_mes_d_eu, nb_mes_rh_eu, conf_mb, nbd_c_a, nbd_f_a, nbd_r_a, moy_c_cn, moy_r_cn")
                   + where),
              (QStringList{QStringLiteral("N|2|0|1|0|N|2|0|1|0|O|1|0|3|0|0"),
                           QStringLiteral("S|0|0|0|0|N|3|0|1|0|O|0|0|0|0|0"),
                           QStringLiteral("S|0|0|0|0|S|0|0|0|0|S|0|0|0|0|0"),
                           QStringLiteral("S|0|0|0|0|S|0|0|0|0|N|0|0|0|0|0")}));
    // The columns left empty, the annual means of the local obligation.
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT min_f_t, max_f_t, moy_f_t, min_r_t, max_r_t, moy_r_t, min_c_t,"
                                  " max_c_t, moy_c_t, nb_mes_c, moy_c_cg + moy_f_cg + moy_r_cg + moy_c_ex1 + moy_f_ex1"
                                  " + moy_r_ex1 + moy_c_ex2 + moy_f_ex2 + moy_r_ex2 FROM t_result_a")),
              QStringList{QStringLiteral("∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|0")});
    // The quantities of each year, the "N" row with those of its "O" row;
    // from 2013 one annual total makes the totals the year's only source.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, finalite1, qte_ms_c, qte_ms_i, qte_ms_a + qte_ms_d + qte_ms_e"
                                  " + qte_ms_p + qte_ms_prod + qte_ms_s + qte_ms_t + qte_reactif + qte_sprod"
                                  " + qte_mat_ext + qte_ms_c1 + qte_ms_c2 + qte_ms_mh + qte_ms_sh + qte_ms_utsp"
                                  " + qte_ms_vi + qte_ms_ef")
                   + where),
              (QStringList{QStringLiteral("2019|O|3.5|0|0"), QStringLiteral("2019|N|3.5|0|0"),
                           QStringLiteral("2020|O|0|0|0"), QStringLiteral("2021|O|0|7|0")}));

    // The same run again gives the same rows.
    const QStringList first = rows(QStringLiteral("SELECT *") + where);
    // A second run over the same period must replace its rows with identical ones, not add to
    // them.
    runA({kP1}, QDate(2019, 3, 1), QDate(2021, 6, 1));
    EXPECT_EQ(rows(QStringLiteral("SELECT *") + where), first);
    // Each run posts the same progress text once, hence two entries.
    EXPECT_EQ(m_prompts.progressTexts(), (QStringList{QStringLiteral("Calcul : Résultats annuels"),
                                                      QStringLiteral("Calcul : Résultats annuels")}));
}

// Only 1314 gets an "N" row: it has a European obligation, 5 samples a year against its 1
// finalite-1 day, and a second sample (finalite "11") that the "N" row counts as 2.
TEST_F(AnnualTest, AnNRowNeedsTheEuropeanObligationAShortfallAndMoreSamples)
{
    // 1313 asks for 1 sample, which its finalite-1 day already meets, so no "N" row; the others
    // ask for 5.
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, nb_mes_an, c_max_s) VALUES"
                        " ('P1', '1313', 2020, 1, 25), ('P1', '1314', 2020, 5, 125), ('P1', '1335', 2020, 5, 25),"
                        " ('P1', '1305', 2020, 5, 35)"));
    // Suspended solids are not judged that year.
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, do_mes) VALUES ('P1', 2020, 'N')"));
    // Every parameter gets a finalite "1" and a finalite "11" day; only the "N" row of 1314 counts
    // both.
    for (const char* param : {"1313", "1314", "1335", "1305", "1350"}) {
        addDay(QDate(2020, 4, 1), param, Day{"1", 20, 10, 500, 100, 90});
        addDay(QDate(2020, 4, 2), param, Day{"11", 20, 10, 500, 100, 90});
    }
    // An extra finalite "2" day for 1350, which has no obligation; its row still shows only 1
    // sample in nb_mes_rt.
    addDay(QDate(2020, 4, 3), "1350", Day{"2", 20, 10, 500, 100, 90});
    // Empty plant list: every plant is computed.
    runA({}, QDate(2020, 1, 1), QDate(2020, 12, 31));
    // 1313: enough self-monitoring samples; 1314: an "N" row; 1335: not a
    // European parameter; 1305: not judged; 1350: no obligation.
    EXPECT_EQ(rows(QStringLiteral("SELECT code_param, finalite1, nb_mes_rt, conf_eu FROM t_result_a"
                                  " ORDER BY code_param, finalite1")),
              (QStringList{QStringLiteral("1305|O|1|S"), QStringLiteral("1313|O|1|O"), QStringLiteral("1314|N|2|O"),
                           QStringLiteral("1314|O|1|O"), QStringLiteral("1335|O|1|S"), QStringLiteral("1350|O|1|S")}));
}

// The period covers part of 2024 only, yet a run deletes and rebuilds the whole year for the
// plants and parameters it covers; other years and other plants keep their rows.
TEST_F(AnnualTest, WholeYearsOfThePeriodAreDeletedAndRebuilt)
{
    const QString p2 = QStringLiteral("P2");
    addAnnual(kP1, 2023, "1313");
    addAnnual(kP1, 2024, "1313");
    addAnnual(kP1, 2024, "1313", "N");
    // This row's parameter has no day in 2024, so the second run deletes it and writes nothing
    // back.
    addAnnual(kP1, 2024, "1305");   // no days in 2024: deleted, not rebuilt
    addAnnual(kP1, 2024, "1314");
    addAnnual(kP1, 2025, "1313");
    addAnnual(p2, 2024, "1313");
    // A day before the period, in its year.
    addDay(QDate(2024, 1, 10), "1313", Day{"1", 20, 10, 500, 100, 90});
    addDay(QDate(2024, 1, 10), "1314", Day{"1", 60, 30, 500, 100, 70});
    addDay(QDate(2024, 1, 10), "1313", Day{"1", 20, 10, 500, 100, 90}, p2);

    // Another parameter only: the other rows stay.
    runA({kP1}, QDate(2024, 3, 15), QDate(2024, 5, 10), {QStringLiteral("1314")});
    // With only 1314 asked for, only that row is rebuilt (moy_c 60); the 1305 and 1313 rows of
    // 2024 keep their -1.
    EXPECT_EQ(annualKeys(), (QStringList{QStringLiteral("P1|2023|1313|O|-1"), QStringLiteral("P1|2024|1305|O|-1"),
                                         QStringLiteral("P1|2024|1313|N|-1"), QStringLiteral("P1|2024|1313|O|-1"),
                                         QStringLiteral("P1|2024|1314|O|60"), QStringLiteral("P1|2025|1313|O|-1"),
                                         QStringLiteral("P2|2024|1313|O|-1")}));

    runA({kP1}, QDate(2024, 3, 15), QDate(2024, 5, 10));
    // All parameters: the 1313 "O" row is rebuilt and its "N" row and the 1305 row are gone. 2023
    // and 2025 lie outside the year, and P2 is not in the plant list.
    EXPECT_EQ(annualKeys(), (QStringList{QStringLiteral("P1|2023|1313|O|-1"), QStringLiteral("P1|2024|1313|O|20"),
                                         QStringLiteral("P1|2024|1314|O|60"), QStringLiteral("P1|2025|1313|O|-1"),
                                         QStringLiteral("P2|2024|1313|O|-1")}));

    // Every plant; a plant with rows but no days left loses them.
    exec(QStringLiteral("DELETE FROM t_result_j WHERE code_ouvr = 'P1'"));
    // With P1's days gone, every plant is run: P1 loses its 2024 rows and P2's row is rebuilt from
    // its own day.
    runA({}, QDate(2024, 3, 15), QDate(2024, 5, 10));
    EXPECT_EQ(annualKeys(), (QStringList{QStringLiteral("P1|2023|1313|O|-1"), QStringLiteral("P1|2025|1313|O|-1"),
                                         QStringLiteral("P2|2024|1313|O|20")}));
}

// Tolerance comes from the l_tolerances row whose range holds the sample count, unless t_oblig_l
// has a column for that range. A failure count equal to the tolerance still passes.
TEST_F(AnnualTest, ThePlantsOwnToleranceColumnsReplaceTheTable)
{
    // 17 samples fall in 17–28, which tolerates 9, so 4 failures pass for both parameters.
    exec(QStringLiteral("INSERT INTO l_tolerances (nb_min, nb_max, nb_tol) VALUES (17, 28, 9)"));
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo) VALUES"
                        " ('P1', '1313', 2024, 'E'), ('P1', '1314', 2024, 'E')"));
    // 17 samples, 4 failing.
    for (const char* param : {"1313", "1314"})
        for (int d = 1; d <= 17; ++d)
            addDay(QDate(2024, 2, d), param, Day{"1", 20, 10, 500, 100, 90, "O", d <= 4 ? "N" : "O"});
    runA({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(rows(QStringLiteral("SELECT code_param, nb_mes_r, nb_tol, nb_mes_d, conf FROM t_result_a ORDER BY 1")),
              (QStringList{QStringLiteral("1313|17|9|4|O"), QStringLiteral("1314|17|9|4|O")}));

    // Columns named after the 0–3 and 17–28 ranges; once present they override the table for the
    // local verdict.
    exec(QStringLiteral("ALTER TABLE t_oblig_l ADD COLUMN tol03 smallint, ADD COLUMN tol1728 smallint"));
    exec(QStringLiteral("UPDATE t_oblig_l SET tol1728 = 3 WHERE code_param = '1313'"));
    // 1313 allows 3 and gets N for 4 failures; 1314 allows 4 and gets O, which shows the limit is
    // inclusive.
    exec(QStringLiteral("UPDATE t_oblig_l SET tol1728 = 4 WHERE code_param = '1314'"));
    runA({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(rows(QStringLiteral("SELECT code_param, nb_mes_r, nb_tol, nb_mes_d, conf FROM t_result_a ORDER BY 1")),
              (QStringList{QStringLiteral("1313|17|3|4|N"), QStringLiteral("1314|17|4|4|O")}));
    // A column the table lacks (TOL47 for 5 samples) tolerates nothing; the
    // European verdict keeps the table.
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, nb_mes_an) VALUES"
                        " ('P1', '1313', 2024, 1)"));
    // Keeps the five days 1 to 5 February: four fail locally and the fifth fails only under the
    // European rule.
    exec(QStringLiteral("DELETE FROM t_result_j WHERE date_mesure > '2024-02-05'"));
    exec(QStringLiteral("UPDATE t_result_j SET conform = 'O', conform_eu = 'N' WHERE date_mesure = '2024-02-05'"));
    // The table now has a 4–7 row tolerating 1, yet the local verdict for 5 samples gives nb_tol 0
    // and N, because the missing range column beats the table. The European verdict of 1313 uses
    // the table: 1 failure of 1 tolerated gives O. 1314 has no European obligation, so it gets S.
    exec(QStringLiteral("INSERT INTO l_tolerances (nb_min, nb_max, nb_tol) VALUES (4, 7, 1)"));
    runA({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(rows(QStringLiteral("SELECT code_param, nb_mes_r, nb_tol, conf, nb_tol_eu, nb_mes_d_eu, conf_eu"
                                  " FROM t_result_a ORDER BY 1")),
              (QStringList{QStringLiteral("1313|5|0|N|1|1|O"), QStringLiteral("1314|5|0|N|0|0|S")}));
}

// A row the server rejects is logged with its key and skipped, and the run still writes the other
// rows.
TEST_F(AnnualTest, RowsTheServerRefusesAreLoggedAndTheOthersWritten)
{
    // The CHECK constraint makes the server refuse any annual row for 1314.
    exec(QStringLiteral("ALTER TABLE t_result_a ADD CONSTRAINT test_reject CHECK (code_param <> '1314')"));
    addDay(QDate(2024, 1, 10), "1313", Day{"1", 20, 10, 500, 100, 90});
    addDay(QDate(2024, 1, 10), "1314", Day{"1", 60, 30, 500, 100, 70});
    runA({kP1}, QDate(2024, 1, 1), QDate(2024, 1, 31));
    EXPECT_EQ(rows(QStringLiteral("SELECT code_param FROM t_result_a")), QStringList{QStringLiteral("1313")});
    const QStringList log = logLines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("Erreur lors de l'insertion dans T_RESULT_A (P1, 2024, 1314, O) ["));
    })) << log.join(QLatin1Char('\n')).toStdString();
    // The log is framed by a line of 35 asterisks before the start line and 33 after the end line;
    // log[0] is not checked.
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log[1], QString(35, QLatin1Char('*')));
    EXPECT_EQ(log[2], QStringLiteral("DEBUT DES CALCULS (RESULTAT ANNUEL) : samedi 1 mars 2025 à 10:20:30"));
    // The server's message may run over several lines.
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("FIN DES CALCULS (RESULTAT ANNUEL) : samedi 1 mars 2025 à 10:20:30"));
    EXPECT_EQ(log.last(), QString(33, QLatin1Char('*')));
}

// IsEchantillonage is true only for a local obligation of type_algo 'E' in the given plant and
// year.
TEST_F(AnnualTest, TheMonthlyReportAsksWhetherTheObligationJudgesSamples)
{
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo) VALUES"
                        " ('P1', '1313', 2024, 'E'), ('P1', '1314', 2024, 'M'), ('P1', '1305', 2024, NULL)"));
    EXPECT_TRUE(IsEchantillonage(conn(), QStringLiteral("1313"), kP1, 2024));
    EXPECT_FALSE(IsEchantillonage(conn(), QStringLiteral("1314"), kP1, 2024));
    // NULL: the local verdict judges failing samples, the report does not.
    EXPECT_FALSE(IsEchantillonage(conn(), QStringLiteral("1305"), kP1, 2024));
    // 2023 has no obligation, so the answer is false.
    EXPECT_FALSE(IsEchantillonage(conn(), QStringLiteral("1313"), kP1, 2023));
}

// --- Plant conformity -------------------------------------------------------

class ConformityTest : public AnnualTest {
protected:
    // Adds the parameter list: three with type_param 'C' and 1552 (flow) with 'D', which the
    // conformity leaves out of the local verdict.
    void SetUp() override
    {
        AnnualTest::SetUp();
        exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, type_param) VALUES ('1313', 'DBO5', 'C'),"
                            " ('1314', 'DCO', 'C'), ('1305', 'MES', 'C'), ('1552', 'Débit', 'D')"));
    }

    // Writes an annual row with verdicts only; confMb defaults to "S".
    void addResultA(const QString& plant, int year, const char* param, const char* finalite1, const char* conf,
                    const char* confEu, const char* confMb = "S")
    {
        exec(QStringLiteral("INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, conf, conf_eu, conf_mb)"
                            " VALUES (:S, :A, :P, :F, :C, :E, :M)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("A"), year},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromLatin1(finalite1)},
              {QStringLiteral("C"), QString::fromLatin1(conf)},
              {QStringLiteral("E"), QString::fromLatin1(confEu)},
              {QStringLiteral("M"), QString::fromLatin1(confMb)}});
    }

    QStringList conformity()
    {
        // Sorted by plant and year; tests index conformity()[2] as P1 2024 once both plants have
        // rows.
        return rows(QStringLiteral("SELECT code_ouvr, annee, conform, conform_eu, percent_debit, conform_adm,"
                                   " conform_adm_eu, commentaire FROM t_conform_a ORDER BY code_ouvr, annee"));
    }
};

// Every plant gets a row for every year the period touches, even P2 in 2024 without days. Existing
// decisions and comments survive the rewrite, and a year outside the period is left untouched.
TEST_F(ConformityTest, DecisionsCarriedOverEveryPlantEveryYearAndALeapYear)
{
    const QString p2 = QStringLiteral("P2");
    addPlant(p2);
    addDay(QDate(2024, 1, 10), "1313", Day{});
    addDay(QDate(2023, 5, 10), "1313", Day{}, p2);
    // conform 'Z' on these rows shows whether a run rewrote them: 2024 is rewritten, 2022 is not.
    exec(QStringLiteral("INSERT INTO t_conform_a (code_ouvr, annee, conform, conform_adm, conform_adm_eu, commentaire)"
                        " VALUES ('P1', 2024, 'Z', 'O', 'N', 'Vu en commission'), ('P1', 2022, 'Z', 'O', 'O', 'avant')"));

    // Local obligations: 2023 one with a limit and no judged row; 2024 one
    // judged conform, one without any limit (not counted), one on a flow
    // parameter (not counted).
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, c_max_s, r_elim_min) VALUES"
                        " ('P1', '1313', 2023, 25, NULL), ('P1', '1313', 2024, 25, NULL), ('P1', '1314', 2024, NULL, 0),"
                        " ('P1', '1552', 2024, 25, NULL)"));
    addResultA(kP1, 2024, "1313", "O", "O", "N");
    // The 1313 "O" row fails under the European rule but its "N" row passes, and the plant's
    // European verdict is O.
    addResultA(kP1, 2024, "1313", "N", "S", "O");
    addResultA(kP1, 2024, "1314", "O", "S", "O");
    // European obligations of 2024: the "N" row of 1313 decides.
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite) VALUES ('P1', '1313', 2024),"
                        " ('P1', '1314', 2024)"));

    // Flows every day of 2024 at two points, and rows that do not count.
    const int a3 = addPoint(kP1, QStringLiteral("A3"));
    const int a4 = addPoint(kP1, QStringLiteral("A4"));
    // 365 daily flows at each point, from 1 January to 30 December 2024.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, qualif, finalite)"
                        " SELECT p, d, '1552', 100, '1', '1', '1' FROM unnest(ARRAY[:A3, :A4]) p,"
                        " generate_series('2024-01-01'::timestamp, '2024-12-30'::timestamp, interval '1 day') d"),
         {{QStringLiteral("A3"), a3}, {QStringLiteral("A4"), a4}});
    // Two 31 December flows that do not count: one on A3 with qualif "2", one on A4 with code_rem
    // "0".
    Measure excluded;
    excluded.ptm = a3;
    excluded.param = QStringLiteral("1552");
    excluded.date = QDate(2024, 12, 31);
    excluded.qualif = QStringLiteral("2");
    addMeasure(excluded);
    excluded.ptm = a4;
    excluded.qualif = QStringLiteral("1");
    excluded.codeRem = QStringLiteral("0");
    addMeasure(excluded);

    // 365 counted days of 366 in 2024 give 99.73%, stored as 100. The period runs from June 2023
    // to June 2024, so it covers 2023 and 2024.
    runConform({}, QDate(2023, 6, 1), QDate(2024, 6, 1));
    // 365 days of 366: 99.73 rounds to 100. P1 2022 is outside the period.
    EXPECT_EQ(conformity(), (QStringList{QStringLiteral("P1|2022|Z|∅|0|O|O|avant"),
                                         QStringLiteral("P1|2023|N|S|0|∅|∅|∅"),
                                         QStringLiteral("P1|2024|O|O|100|O|N|Vu en commission"),
                                         QStringLiteral("P2|2023|S|S|0|∅|∅|∅"),
                                         QStringLiteral("P2|2024|S|S|0|∅|∅|∅")}));

    // The "O" row of 1313 alone would make it "N"; a microbiological "N" too.
    exec(QStringLiteral("DELETE FROM t_result_a WHERE finalite1 = 'N'"));
    runConform({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(conformity()[2], QStringLiteral("P1|2024|O|N|100|O|N|Vu en commission"));
    exec(QStringLiteral("UPDATE t_result_a SET conf_eu = 'O', conf_mb = 'N' WHERE code_param = '1314'"));
    // All European verdicts now pass, but 1314's microbiological N keeps the European verdict at
    // N.
    exec(QStringLiteral("UPDATE t_result_a SET conf_eu = 'O'"));
    runConform({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(conformity()[2], QStringLiteral("P1|2024|O|N|100|O|N|Vu en commission"));
    exec(QStringLiteral("UPDATE t_result_a SET conf_mb = 'O'"));
    // Once microbiology passes, the European verdict is O, while a local N on 1314 makes the local
    // verdict N even though 1314 has no limit.
    exec(QStringLiteral("UPDATE t_result_a SET conf = 'N' WHERE code_param = '1314'"));
    runConform({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(conformity()[2], QStringLiteral("P1|2024|N|O|100|O|N|Vu en commission"));
}

// A plant-year with no annual results is still written with S verdicts and 0%, and it keeps its
// decisions and comment.
TEST_F(ConformityTest, APlantYearDeletedWithoutResultsIsWrittenAgainWithItsDecisions)
{
    exec(QStringLiteral("INSERT INTO t_conform_a (code_ouvr, annee, conform, conform_adm, conform_adm_eu, commentaire)"
                        " VALUES ('P1', 2024, 'Z', 'N', 'I', 'Dérogation')"));
    runConform({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(conformity(), QStringList{QStringLiteral("P1|2024|S|S|0|N|I|Dérogation")});
}

// 1305's European failure counts only in a year whose settings set do_mes to 'O'.
TEST_F(ConformityTest, SuspendedSolidsWeighOnlyWhenTheYearJudgesThem)
{
    addDay(QDate(2024, 1, 10), "1305", Day{});
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite) VALUES ('P1', '1305', 2024)"));
    addResultA(kP1, 2024, "1305", "O", "S", "N");
    // No t_hist_step row for 2024: the European verdict is O, not N.
    runConform({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    // No yearly settings: not judged.
    EXPECT_EQ(conformity(), QStringList{QStringLiteral("P1|2024|S|O|0|∅|∅|∅")});
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, do_mes) VALUES ('P1', 2024, 'O')"));
    // With do_mes 'O' the same row makes the European verdict N.
    runConform({kP1}, QDate(2024, 1, 1), QDate(2024, 12, 31));
    EXPECT_EQ(conformity(), QStringList{QStringLiteral("P1|2024|S|N|0|∅|∅|∅")});
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("DEBUT DES CALCULS (CONFORMITE STATION) : samedi 1 mars 2025 à 10:20:30")));
    // The conformity run posts its own progress text last.
    EXPECT_EQ(m_prompts.progressTexts().last(), QStringLiteral("Calcul : Conformité station"));
}

// --- The whole road ---------------------------------------------------------

TEST_F(AnnualTest, EveryRecomputationFillsTheAnnualTablesAndTheirSections)
{
    // Both installers run before CalculGlobal, so one call goes through the daily, monthly, annual
    // and conformity steps.
    installDailyAndMonthlySteps();
    installAnnualSteps();
    exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, nature, type_param, type_algo)"
                        " VALUES ('1313', 'DBO5', 'Chimique', 'C', 'E')"));
    exec(QStringLiteral("INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, c_max_s)"
                        " VALUES ('P1', '1313', 2024, 'E', 25)"));
    exec(QStringLiteral("INSERT INTO l_tolerances (nb_min, nb_max, nb_tol) VALUES (0, 3, 0)"));
    // flux_ref_e 650 is the reference inflow; A3's 700 on 6 March goes over it.
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, a_pol_p, s_cap_eh, flux_ref_e)"
                        " VALUES ('P1', 2024, 500, 500, 650)"));
    const int a3 = addPoint(kP1, QStringLiteral("A3"));
    const int a4 = addPoint(kP1, QStringLiteral("A4"));
    // A3 has inflow 600, 600, 700 and 300 of 1313; A4 has flow 560 and 1313 of 20, 30, 30, checked
    // against c_max_s 25.
    for (int d = 4; d <= 6; ++d) {
        addFlow(a3, QDate(2024, 3, d), d == 6 ? 700 : 600);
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
    // Same plant and days for every step.
    CalculGlobal(conn(), {kP1}, {}, {}, day(2024, 3, 4), day(2024, 3, 6), false, false);

    // The third day is over the reference inflow: out of the count.
    EXPECT_EQ(rows(QStringLiteral("SELECT date_mesure, condition_normale, conform FROM t_result_j ORDER BY 1")),
              (QStringList{QStringLiteral("2024-03-04|O|O"), QStringLiteral("2024-03-05|O|N"),
                           QStringLiteral("2024-03-06|N|E")}));
    // 3 samples, 2 in normal conditions, 1 failing and 1 outside them; with 0 tolerated for up to
    // 3 samples, the verdict is N.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, code_param, finalite1, nb_mes_rt, nb_mes_r, nb_mes_d, nb_mes_hcn, conf"
                                  " FROM t_result_a")),
              QStringList{QStringLiteral("2024|1313|O|3|2|1|1|N")});
    // 3 flow days of 366 are 0.82%, stored as 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, conform, conform_eu, percent_debit FROM t_conform_a")),
              QStringList{QStringLiteral("2024|N|S|1")});

    QStringList labels;
    for (const QString& line : logLines())
        if (line.startsWith(QStringLiteral("DEBUT DES CALCULS (")))
            labels.prepend(line.mid(19, line.indexOf(QStringLiteral(") : ")) - 19));
    // Prepending reverses the order logLines() gives. The monthly, annual and conformity starts
    // must then be the last three labels, in that order.
    EXPECT_EQ(labels.mid(labels.indexOf(QStringLiteral("RESULTAT MENSUEL"))),
              (QStringList{QStringLiteral("RESULTAT MENSUEL"), QStringLiteral("RESULTAT ANNUEL"),
                           QStringLiteral("CONFORMITE STATION")}));

    // An identical re-run.
    const QStringList before = rows(QStringLiteral("SELECT * FROM t_result_a")) + rows(QStringLiteral("SELECT * FROM t_conform_a"))
        + rows(QStringLiteral("SELECT * FROM t_result_j ORDER BY date_mesure"));
    // Running the whole chain again must leave all three tables unchanged.
    CalculGlobal(conn(), {kP1}, {}, {}, day(2024, 3, 4), day(2024, 3, 6), false, false);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM t_result_a")) + rows(QStringLiteral("SELECT * FROM t_conform_a"))
                  + rows(QStringLiteral("SELECT * FROM t_result_j ORDER BY date_mesure")),
              before);
}

} // namespace
