// Exceedances and day conformity over a database holding the schema.

#include "EngineTestSupport.h"

#include "engine/results/DayCompliance.h"
#include "engine/results/StepSupport.h"

#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>
#include <stdexcept>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

// Plant code used by the fixture rows. addEvent writes 'P1' literally, so events only reach days
// seeded under this code.
const QString kP1 = QStringLiteral("P1");

// Fixture on EngineTest. Before each test it seeds parameters, event types, plant P1 and a fixed
// reference inflow. Each test then adds only its own obligations, days and events.
class ComplianceTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Three parameters use algorithm 'E' and 1335 uses 'L'. The first test gives 1314 a local
        // obligation of type 'M', and the expected rows show that parameter left unjudged (all
        // 'S').
        exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, type_algo) VALUES ('1313', 'DBO5', 'E'),"
                            " ('1305', 'MES', 'E'), ('1314', 'DCO', 'E'), ('1335', 'NH4', 'L')"));
        // Type '9', of nature 'E', is the one the expectations treat as exceptional. Type '3', of
        // nature 'I', never excuses a day.
        exec(QStringLiteral("INSERT INTO l_type_evt (type_ev, nature) VALUES ('9', 'E'), ('3', 'I')"));
        addPlant(kP1);
        // Every plant, year and kind gets a reference of 500. A da3 of 400 therefore keeps normal
        // conditions, while the 600 of 2024-06-04 for 1313 turns both normal-condition flags to
        // 'N'.
        resultSteps().GetValeurReference = [](db::Connection&, const QString&, int, const QString&) { return 500.0; };
    }

    // A daily row as the daily step leaves it, with the figures judged.
    void addDay(const QString& plant, const QDate& date, const char* param, const char* finalite, double da3,
                double rendement, double concentration, double flux, double rendementEu, double concentrationEu)
    {
        // Writes the row straight into t_result_j, so the compliance step is tested without the
        // daily step. rendement and concentration meet the local thresholds, rendement_eu and
        // concentration_eu the national ones, flux_sortie the load threshold, and da3 the
        // reference.
        exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, da3, rendement,"
                            " concentration, flux_sortie, rendement_eu, concentration_eu)"
                            " VALUES (:S, :D, :P, :F, :DA3, :R, :C, :FS, :REU, :CEU)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromLatin1(finalite)},
              {QStringLiteral("DA3"), da3},
              {QStringLiteral("R"), rendement},
              {QStringLiteral("C"), concentration},
              {QStringLiteral("FS"), flux},
              {QStringLiteral("REU"), rendementEu},
              {QStringLiteral("CEU"), concentrationEu}});
    }

    // Each event is for plant P1 as a STEP. Type, finality and declass_evt ('O' for declassified,
    // as the calls below use it) decide whether a day is excused.
    void addEvent(const QDate& date, const char* type, const char* finalite, const char* declass)
    {
        exec(QStringLiteral("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev,"
                            " finalite, declass_evt) VALUES ('P1', 'STEP', '3', :D, :T, :F, :X)"),
             {{QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("T"), QString::fromLatin1(type)},
              {QStringLiteral("F"), QString::fromLatin1(finalite)},
              {QStringLiteral("X"), QString::fromLatin1(declass)}});
    }

    // The window covers both obligation years, 2024 and 2025. An empty plant list judges every
    // plant, as the second test shows when P2's rows are updated too.
    void run(const CodeList& plants, const CodeList& params = {}, const QString& finalite = {})
    {
        CalculDepassement(conn(), plants, params, finalite, day(2024, 1, 1), day(2025, 12, 31));
    }

    // The judged columns of every row: the day, the parameter, then
    // INF_MIN_R, SUP_MAX_C, SUP_REDH, SUP_MAX_F, the three national flags,
    // ET_OU_1, ET_OU_2, the two normal conditions, EVT_EXCPT, CONFORM and
    // CONFORM_EU.
    QStringList verdicts(const QString& plant = kP1)
    {
        // The four local flags, the three national flags and the two normal-condition flags are
        // each concatenated into one field. Each expected row therefore reads as eleven
        // '|'-separated fields.
        return rows(QStringLiteral("SELECT date_mesure, code_param, finalite, inf_min_r || sup_max_c || sup_redh ||"
                                   " sup_max_f, inf_min_r_eu || sup_max_c_eu || sup_redh_eu, et_ou_1, et_ou_2,"
                                   " condition_normale || condition_normale_eu, evt_excpt, conform, conform_eu"
                                   " FROM t_result_j WHERE code_ouvr = :S ORDER BY date_mesure, code_param, finalite"),
                    {{QStringLiteral("S"), plant}});
    }
};

// Judges ten seeded days against general thresholds, two special-case periods, national
// obligations and events. Each expected string traces one threshold comparison per flag.
TEST_F(ComplianceTest, FlagsAndConformityOfTheDays)
{
    // Local obligations of 2024: general thresholds, and special case 2 from
    // June to August with a load threshold combined by "Et".
    exec(QStringLiteral(
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, r_elim_min, c_max_s, f_max_s,"
        " c_redhib_s, etou, etou_f, cas_particulier1, cas_particulier2, r_elim_min_ex2, c_max_s_ex2, f_max_s_ex2,"
        " c_redhib_s_ex2, etou_ex2, etou_ex2_f) VALUES"
        " ('P1', '1313', 2024, 'E', 80, 25, 0, 50, 'Ou', 'Ou', 'N', 'O', 0, 35, 10, 0, 'Et', 'Et'),"
        // Special case 1 across the new year, November to February.
        " ('P1', '1313', 2025, 'E', 80, 25, 0, 0, 'Et', 'Ou', 'O', 'N', 0, 0, 0, 0, 'Ou', 'Ou'),"
        " ('P1', '1314', 2024, 'M', 75, 125, 0, 0, 'Ou', 'Ou', 'N', 'N', 0, 0, 0, 0, 'Ou', 'Ou')"));
    // The special-case-1 concentration limit is set only on the 2025 row. With it, the 30 of
    // 2025-02-28 is under 40 and gives 'N'. On 2025-03-01 the general 25 applies, and the same 30
    // gives 'O'.
    exec(QStringLiteral("UPDATE t_oblig_l SET c_max_s_ex1 = 40 WHERE annee_validite = 2025"));
    // Special-case months: for 2024, case 1 runs from 0 to 0 and case 2 from June to August. For
    // 2025, case 1 runs from 11 to 2, which puts February 28 inside and March 1 outside.
    exec(QStringLiteral("INSERT INTO t_oblig_l_cp (s_id, annee_validite, mois_debut_ex1, mois_fin_ex1,"
                        " mois_debut_ex2, mois_fin_ex2) VALUES ('P1', 2024, 0, 0, 6, 8), ('P1', 2025, 11, 2, 0, 0)"));
    // National obligation of 1313: efficiency at least 70, concentration at most 25. 1305 and 1335
    // also get rows, yet their national flags stay 'S'. 1314 gets no national row.
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min, c_max_s,"
                        " c_redhib_s) VALUES ('P1', '1313', 2024, 70, 25, 0), ('P1', '1305', 2024, 90, 35, 85),"
                        " ('P1', '1335', 2024, 0, 2, 0)"));
    exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, do_mes) VALUES ('P1', 2024, 'N')"));

    // General 2024 thresholds: efficiency 75 < 80 gives INF_MIN_R 'O', and concentration 30 > 25
    // gives SUP_MAX_C 'O'. 30 under the redhibitory 50 gives 'N', and f_max_s 0 leaves the load
    // unjudged ('S').
    addDay(kP1, QDate(2024, 5, 31), "1313", "1", 400, 75, 30, 12, 75, 30);
    // Special case 2 applies: 30 ≤ 35 gives 'N' on concentration, load 12 > 10 gives 'O', and
    // ET_OU_2 takes the case's 'Et'.
    addDay(kP1, QDate(2024, 6, 1), "1313", "1", 400, 75, 30, 12, 75, 30);
    // Concentration 40 > 35 with load 8 < 10. Nationally, efficiency 65 < 70 falls under the
    // minimum.
    addDay(kP1, QDate(2024, 6, 2), "1313", "1", 400, 75, 40, 8, 65, 40);
    addDay(kP1, QDate(2024, 6, 3), "1313", "1", 400, 75, 30, 12, 75, 30);
    // da3 600 exceeds the reference 500, so neither side is in normal conditions. Concentration 60
    // > 35 and load 12 > 10 both exceed.
    addDay(kP1, QDate(2024, 6, 4), "1313", "1", 600, 75, 60, 12, 65, 60);
    addDay(kP1, QDate(2024, 6, 4), "1305", "1", 400, 50, 100, 12, 50, 100);
    addDay(kP1, QDate(2024, 6, 4), "1314", "1", 400, 50, 200, 12, 50, 200);
    addDay(kP1, QDate(2024, 6, 4), "1335", "1", 400, 50, 3, 12, 50, 3);
    addDay(kP1, QDate(2025, 2, 28), "1313", "1", 400, 90, 30, 0, 90, 30);
    addDay(kP1, QDate(2025, 3, 1), "1313", "1", 400, 90, 30, 0, 90, 30);
    addEvent(QDate(2024, 6, 2), "9", "1", "N");    // exceptional
    addEvent(QDate(2024, 6, 3), "9", "1", "O");    // declassified
    addEvent(QDate(2024, 6, 3), "9", "2", "N");    // another finality
    addEvent(QDate(2024, 6, 3), "3", "1", "N");    // not exceptional
    // Every plant, parameter and finality over the whole window.
    run({});

    EXPECT_EQ(verdicts(), (QStringList{
        // May: the general thresholds, efficiency and concentration exceeded.
        QStringLiteral("2024-05-31|1313|1|OONS|NOS|Ou|Ou|OO|N|N|O"),
        // June: special case 2, concentration respected, load exceeded, "Et".
        QStringLiteral("2024-06-01|1313|1|SNSO|NOS|Ou|Et|OO|N|N|O"),
        QStringLiteral("2024-06-02|1313|1|SOSN|OOS|Ou|Et|NN|O|E|E"),  // exceptional event: excused
        QStringLiteral("2024-06-03|1313|1|SNSO|NOS|Ou|Et|OO|N|N|O"),  // those events do not count
        // Inflow over the reference; concentration over the national maximum,
        // efficiency under the national minimum.
        QStringLiteral("2024-06-04|1305|1|SSSS|SSS|Ou|Ou|OO|N|S|S"),  // suspended solids not judged nationally
        QStringLiteral("2024-06-04|1313|1|SOSO|OOS|Ou|Et|NN|N|E|E"),
        QStringLiteral("2024-06-04|1314|1|SSSS|SSS|Ou|Ou|OO|N|S|S"),  // another algorithm; no national row
        QStringLiteral("2024-06-04|1335|1|SSSS|SSS|Ou|Ou|OO|N|S|S"),  // the parameter is not judged nationally
        // Special case 1 across the new year: February by it, March by the
        // general thresholds.
        QStringLiteral("2025-02-28|1313|1|SNSS|SSS|Ou|Ou|OO|N|O|S"),
        QStringLiteral("2025-03-01|1313|1|NOSS|SSS|Et|Ou|OO|N|N|S"),
    }));
}

TEST_F(ComplianceTest, OnlyTheSelectionIsJudgedAndARefusedRowIsLogged)
{
    // A second plant, so the selection can be seen to leave it alone.
    addPlant(QStringLiteral("P2"));
    // Per plant: 1313 in finalities 1 and 2, plus 1305 in finality 1. That makes six rows with
    // identical figures.
    for (const char* plant : {"P1", "P2"}) {
        addDay(QString::fromLatin1(plant), QDate(2024, 6, 1), "1313", "1", 400, 75, 30, 12, 75, 30);
        addDay(QString::fromLatin1(plant), QDate(2024, 6, 1), "1313", "2", 400, 75, 30, 12, 75, 30);
        addDay(QString::fromLatin1(plant), QDate(2024, 6, 1), "1305", "1", 400, 75, 30, 12, 75, 30);
    }
    // 'Z' marks a row not yet judged. Any row the step writes gets another value.
    exec(QStringLiteral("UPDATE t_result_j SET conform = 'Z'"));
    // Selecting P1, 1313 and finality 1 must touch exactly one of the six rows.
    run({kP1}, {QStringLiteral("1313")}, QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ouvr, code_param, finalite FROM t_result_j WHERE conform <> 'Z'")),
              QStringList{QStringLiteral("P1|1313|1")});

    // A row the database refuses is logged; the others are judged.
    exec(QStringLiteral("ALTER TABLE t_result_j ADD CONSTRAINT test_reject"
                        " CHECK (code_ouvr <> 'P2' OR code_param <> '1305' OR conform = 'Z')"));
    // Judges every row again. The CHECK added above fails only on P2's 1305 row, because its
    // update would move conform away from 'Z'.
    run({});
    // The refused row keeps 'Z' while the other five are written, so one failing row does not stop
    // the run.
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ouvr, code_param, finalite FROM t_result_j WHERE conform = 'Z'")),
              QStringList{QStringLiteral("P2|1305|1")});
    const QStringList log = logLines();
    // The error line names plant, date as dd/MM/yyyy, parameter and finality. The bracketed text
    // that follows is not checked.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) {
        return l.startsWith(QStringLiteral("Erreur lors de la mise à jour de T_RESULT_J (P2, 01/06/2024, 1305, 1) ["));
    })) << log.join(QLatin1Char('\n')).toStdString();
    // The start banner is compared whole, date and time included, with '&&' exactly as written.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "DEBUT DES CALCULS (CONDITIONS NORMALES DE FONCTIONNEMENT, DEPASSEMENTS && CONFORMITE) : samedi 1 mars 2025 "
        "à 10:20:30")));
}

// Seven rows in batches of three; a CHECK refuses the fifth.
TEST_F(ComplianceTest, BatchUpdaterWritesGoodRowsWhenABatchFails)
{
    // The CHECK refuses the value 'bad', so one row of a batch can be made to fail on demand.
    exec(QStringLiteral("CREATE TEMP TABLE test_update (k text PRIMARY KEY, d timestamp, v text CHECK (v <> 'bad'))"));
    // Seeds k1 to k7 with 'old', so any row left unwritten shows.
    exec(QStringLiteral("INSERT INTO test_update SELECT 'k' || i, '2024-01-01', 'old' FROM generate_series(1, 7) i"));
    QStringList rejected;
    // The updater writes inside this transaction; the rows are read after the commit.
    db::Transaction t(conn());
    // Key columns k and d and value column v, each with its SQL type. The last argument sets the
    // batch size to 3.
    BatchUpdater u(conn(), QStringLiteral("test_update"),
                   {{QStringLiteral("k"), QStringLiteral("text")}, {QStringLiteral("d"), QStringLiteral("timestamp")}},
                   {{QStringLiteral("v"), QStringLiteral("text")}}, 3);
    // Called with the key of each refused row; key[0] is k.
    u.setRejectHandler([&](const QVariantList& key, const QString&) { rejected << key[0].toString(); });
    // The values carry double quotes, so the expectations also check they are stored unchanged. k5
    // alone gets 'bad'.
    for (int i = 1; i <= 7; ++i)
        u.addRow({QStringLiteral("k%1").arg(i), day(2024, 1, 1)},
                 {i == 5 ? QStringLiteral("bad") : QStringLiteral("new \"%1\"").arg(i)});
    // Called before the commit, so the rows still pending are written inside the transaction.
    u.finish();
    t.commit();
    // Seven rows at three per batch: k1–k3, k4–k6 and k7, making three batches.
    EXPECT_EQ(u.batches(), 3);
    // Only k5 is lost. k4 and k6 share its failing batch and are still written, giving 6.
    EXPECT_EQ(u.updated(), 6);
    EXPECT_EQ(rejected, QStringList{QStringLiteral("k5")});
    // Ordered by k, which sorts k1 to k7 as text; k5 keeps 'old'.
    EXPECT_EQ(rows(QStringLiteral("SELECT v FROM test_update ORDER BY k")),
              (QStringList{QStringLiteral("new \"1\""), QStringLiteral("new \"2\""), QStringLiteral("new \"3\""),
                           QStringLiteral("new \"4\""), QStringLiteral("old"), QStringLiteral("new \"6\""),
                           QStringLiteral("new \"7\"")}));
}

// A key must have exactly two entries and the values exactly one, matching the columns given. Any
// other shape makes addRow throw std::invalid_argument.
TEST_F(ComplianceTest, BatchUpdaterRefusesARowOfAnotherShape)
{
    exec(QStringLiteral("CREATE TEMP TABLE test_shape (k text PRIMARY KEY, d timestamp, v text)"));
    exec(QStringLiteral("INSERT INTO test_shape VALUES ('k1', '2024-01-01', 'old'), ('k2', '2024-01-01', 'old')"));
    struct Case {
        const char* name;
        QVariantList key;
        QVariantList values;
    };
    // Two wrong key lengths and two wrong value counts, each with an otherwise valid row.
    const QList<Case> cases = {
        {"a key too short", {QStringLiteral("k1")}, {QStringLiteral("new")}},
        {"a key too long", {QStringLiteral("k1"), day(2024, 1, 1), 3}, {QStringLiteral("new")}},
        {"no value", {QStringLiteral("k1"), day(2024, 1, 1)}, {}},
        {"one value too many", {QStringLiteral("k1"), day(2024, 1, 1)}, {QStringLiteral("new"), QStringLiteral("x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh transaction and updater, so it starts from an empty batch.
        db::Transaction t(conn());
        // No batch size is passed here.
        BatchUpdater u(conn(), QStringLiteral("test_shape"),
                       {{QStringLiteral("k"), QStringLiteral("text")}, {QStringLiteral("d"), QStringLiteral("timestamp")}},
                       {{QStringLiteral("v"), QStringLiteral("text")}});
        try {
            // Must throw before the row joins the batch.
            u.addRow(c.key, c.values);
            ADD_FAILURE() << "the row was taken";
        } catch (const std::invalid_argument& e) {
            // The message begins with 'Mise à jour de' and the table name.
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QStringLiteral("Mise à jour de test_shape : ")))
                << e.what();
        }
        // The batch stays whole: a good row after the refused one is written alone.
        u.addRow({QStringLiteral("k2"), day(2024, 1, 1)}, {QStringLiteral("new")});
        u.finish();
        t.commit();
        // Exactly one row is written: the refused row left nothing in the batch.
        EXPECT_EQ(u.updated(), 1);
        EXPECT_EQ(rows(QStringLiteral("SELECT k || '=' || v FROM test_shape ORDER BY k")),
                  (QStringList{QStringLiteral("k1=old"), QStringLiteral("k2=new")}));
        // Puts k2 back to 'old' so the next case's expectation holds.
        exec(QStringLiteral("UPDATE test_shape SET v = 'old'"));
    }
}

} // namespace
