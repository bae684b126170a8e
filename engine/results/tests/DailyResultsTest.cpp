// The daily results table over a database holding the schema.

#include "EngineTestSupport.h"

#include "engine/results/DailyResults.h"
#include "engine/results/DayCompliance.h"

#include <gtest/gtest.h>

#include <QHash>

#include <algorithm>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

// Plant code of the seeded station and its points.
const QString kP1 = QStringLiteral("P1");

// Fixture on EngineTest that runs the daily step over measurements seeded point by point. The
// reference inflows are held in m_references.
class DailyResultsTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Units come before the measurements that name them.
        addUnits();
        // type_param 'C' marks the concentration parameters. 1301 is physical, and 1350 has none;
        // the aqueous test shows the raw pass skips it.
        exec(QStringLiteral(
            "INSERT INTO l_param_as (code, lib_court, nature, type_param) VALUES"
            " ('1313', 'DBO5', 'Chimique', 'C'), ('1305', 'MES', 'Chimique', 'C'),"
            " ('1335', 'NH4', 'Chimique', 'C'), ('1301', 'T°', 'Physique', 'P'),"
            " ('1350', 'Ptot', 'Chimique', NULL)"));
        addPlant(kP1);
        // Point ids are kept for the measurement helpers. Plant P1 gets one point per location.
        a2 = addPoint(kP1, QStringLiteral("A2"));
        a3 = addPoint(kP1, QStringLiteral("A3"));
        a4 = addPoint(kP1, QStringLiteral("A4"));
        a5 = addPoint(kP1, QStringLiteral("A5"));
        a7 = addPoint(kP1, QStringLiteral("A7"));
        // Reference inflows of the plant-years, kinds "L" and "E".
        resultSteps().GetValeurReference = [this](db::Connection&, const QString& plant, int year,
                                                  const QString& kind) {
            // Key is plant, year and kind, e.g. 'P12024L'. A missing key returns 0, which the
            // cases read as no reference.
            return m_references.value(plant + QString::number(year) + kind, 0);
        };
    }

    // Defaults: finality 1, code_rem 1, fraction 23, qualif 1, unit 133. The tests change fraction
    // to 3 for filtered outlets, qualif to 2 to exclude a value, and unit to 'XX' to have it
    // ignored.
    void conc(int ptm, const QDate& date, const char* param, double value, const char* finalite = "1",
              const char* codeRem = "1", const char* fraction = "23", const char* qualif = "1",
              const char* unit = "133")
    {
        Measure m;
        m.ptm = ptm;
        m.date = date;
        m.param = QString::fromLatin1(param);
        m.value = value;
        m.finalite = QString::fromLatin1(finalite);
        m.codeRem = QString::fromLatin1(codeRem);
        m.fraction = QString::fromLatin1(fraction);
        m.qualif = QString::fromLatin1(qualif);
        m.unit = QString::fromLatin1(unit);
        addMeasure(m);
    }

    void flow(int ptm, const QDate& date, double value, const char* finalite = "1", const char* codeRem = "1")
    {
        // A flow is parameter 1552 under unit 0.
        conc(ptm, date, "1552", value, finalite, codeRem, "23", "1", "0");
    }

    // Plants and parameters are taken by value. CalculResultJ can empty its parameter list, and
    // these copies keep that from reaching the caller.
    void run(CodeList plants, CodeList params = {}, const QString& finalite = {},
             const QDate& debut = QDate(2024, 3, 1), const QDate& fin = QDate(2024, 3, 31))
    {
        CalculResultJ(conn(), plants, params, finalite, db::naiveDateTime(debut), db::naiveDateTime(fin));
    }

    // Every column of the table, in the order of the columns.
    QStringList allRows()
    {
        // The columns in table order, so a whole row can be compared at once; the first test
        // checks one in full.
        return rows(QStringLiteral(
            "SELECT code_ouvr, type_ouvrage_loc, type_ouvrage, date_mesure, code_param, finalite, concentration,"
            " rendement, flux_sortie, debit_sortie, flux_entree, debit_entree, debit_entreer, concentration_s,"
            " debit_sortie_s, flux_sortie_s, rendement_s, fa3, fa4, concentration_eu, rendement_eu, flux_sortie_eu,"
            " debit_sortie_eu, flux_entree_eu, debit_entree_eu, debit_entreer_eu, concentration_s_eu,"
            " debit_sortie_s_eu, flux_sortie_s_eu, rendement_s_eu, da2, da3, da4, da5, code_rem, conform, conform_eu,"
            " sup_redh, sup_max_c, inf_min_r, sup_max_f, sup_redh_eu, sup_max_c_eu, inf_min_r_eu,"
            " condition_normale, condition_normale_eu, et_ou_1, et_ou_2, evt_excpt, concentration_r, rendement_r,"
            " flux_total, debit_total, flux_total_entree"
            " FROM t_result_j ORDER BY code_ouvr, date_mesure, code_param, finalite"));
    }

    // A few columns of one row.
    QStringList row(const char* columns, const QDate& date, const char* param, const char* finalite = "1")
    {
        // The column list is spliced into the SQL, so it must be trusted test text.
        return rows(QStringLiteral("SELECT %1 FROM t_result_j WHERE code_ouvr = :S AND date_mesure = :D"
                                   " AND code_param = :P AND finalite = :F")
                        .arg(QLatin1String(columns)),
                    {{QStringLiteral("S"), kP1},
                     {QStringLiteral("D"), db::naiveDateTime(date)},
                     {QStringLiteral("P"), QString::fromLatin1(param)},
                     {QStringLiteral("F"), QString::fromLatin1(finalite)}});
    }

    // The body lines of the section (between the period line and the end).
    QStringList body() const
    {
        // Keeps the non-empty lines strictly after the 'Période du ' line. The period line itself
        // is excluded, because the flag is set only after it is tested.
        QStringList out;
        bool in = false;
        for (const QString& line : logLines()) {
            if (line.startsWith(QStringLiteral("FIN DES CALCULS")))
                break;
            if (in && !line.isEmpty())
                out << line;
            if (line.startsWith(QStringLiteral("Période du ")))
                in = true;
        }
        return out;
    }

    // Three days of the plant: a plain day, a day with every point, a day
    // whose measurements were not all made.
    void seedThreeDays()
    {
        // Local reference 500 and national 1000 for P1 in 2024.
        m_references[QStringLiteral("P12024L")] = 500;
        m_references[QStringLiteral("P12024E")] = 1000;
        // d1 is the worked example, d2 uses every point, d3 has measurements marked as not made.
        const QDate d1(2024, 3, 4), d2(2024, 3, 5), d3(2024, 3, 6);
        flow(a3, d1, 600);
        flow(a4, d1, 560);
        conc(a3, d1, "1313", 300);
        conc(a4, d1, "1313", 20);
        // 1301 is physical, so it gives no row.
        conc(a3, d1, "1301", 12);                    // not a concentration parameter
        conc(a4, d1, "1301", 13);

        flow(a2, d2, 100);
        flow(a3, d2, 400);
        flow(a4, d2, 380);
        flow(a5, d2, 50);
        flow(a7, d2, 30);
        conc(a2, d2, "1305", 150);
        conc(a3, d2, "1305", 250);
        conc(a4, d2, "1305", 15);
        conc(a5, d2, "1305", 40);
        conc(a7, d2, "1305", 120);
        // qualif 2 keeps this inflow concentration out of every computation. 1313 is then left
        // with no A3 value, and that day is refused.
        conc(a3, d2, "1313", 280, "1", "1", "23", "2");   // excluded: takes part in no computation
        conc(a4, d2, "1313", 10);
        conc(a3, d2, "1335", 30);

        // code_rem 0 on the A2 flow and 5 on the A3 flow; each refuses every parameter of the day.
        flow(a2, d3, 20, "1", "0");
        flow(a3, d3, 0, "1", "5");
        flow(a4, d3, 500);
        conc(a2, d3, "1313", 0, "1", "0");
        conc(a3, d3, "1313", 200);
        conc(a4, d3, "1313", 12);
        conc(a3, d3, "1305", 90);
        conc(a4, d3, "1305", 9);
        // Unit 'XX' is not known, so this value is dropped and 1335 gets nothing on d3.
        conc(a3, d3, "1335", 40, "1", "1", "23", "1", "XX");  // unit unknown: ignored
    }

    // Reference inflows keyed as plant + year + kind.
    QHash<QString, double> m_references;
    // Point ids returned by addPoint; they stay 0 until SetUp fills them.
    int a2 = 0, a3 = 0, a4 = 0, a5 = 0, a7 = 0;
};

// Seeds three days plus points of a plant not in T_STEP. Checks every written figure and the log's
// refusal lines.
TEST_F(DailyResultsTest, SeededPlantValueByValue)
{
    seedThreeDays();
    // A plant missing from T_STEP takes no part.
    const int orphan = addPoint(QStringLiteral("PX"), QStringLiteral("A3"));
    const int orphan4 = addPoint(QStringLiteral("PX"), QStringLiteral("A4"));
    flow(orphan, QDate(2024, 3, 4), 100);
    flow(orphan4, QDate(2024, 3, 4), 100);
    conc(orphan, QDate(2024, 3, 4), "1313", 100);
    conc(orphan4, QDate(2024, 3, 4), "1313", 10);
    run({});

    const QStringList all = allRows();
    // Only two rows survive: d1's 1313 and d2's 1305. d2's 1313 and 1335 are refused, and every
    // parameter of d3 is refused.
    ASSERT_EQ(all.size(), 2) << all.join(QLatin1Char('\n')).toStdString();
    // The worked example, capped at the local reference (500), not at the
    // national one (1000).
    EXPECT_EQ(all[0], QStringLiteral(
                          "P1|3|STEP|2024-03-04|1313|1|20|93.3333333333|10|500|150|500|600|20|560|11.2|93.7777777778|"
                          "180|11.2|20|93.7777777778|11.2|560|180|600|600|20|560|11.2|93.7777777778|0|600|560|0|1|"
                          "S|S|S|S|S|S|S|S|S|O|O|Ou|Ou|N|∅|∅|∅|∅|∅"));

    // Every point on the second day: loads 15 (A2), 100 (A3), 5.7 (A4),
    // 2 (A5) and 3.6 (A7); 530 m3 come in for a reference of 500.
    const double fluxEntree = 100 + 3.6 + 70 * 0.150;
    // Traced for d2: A3 brings 400 × 250 / 1000 = 100, A7 brings 3.6, and 70 m3 of A2 at 150
    // complete the 430 up to the reference 500. The outlet is A4 5.7 + A5 2 plus the same 70 m3 at
    // 150. Nationally 1000 is not reached, giving 118.6 and 22.7.
    const double fluxSortie = 5.7 + 2 + 70 * 0.150;
    const QStringList d2 = row("concentration, rendement, flux_entree, flux_sortie, debit_entree, debit_entreer,"
                               " debit_sortie, debit_sortie_s, flux_sortie_s, concentration_s, rendement_s, fa3, fa4,"
                               " flux_entree_eu, flux_sortie_eu, debit_sortie_eu, da2, da3, da4, da5",
                               QDate(2024, 3, 5), "1305");
    // Numbers are formatted to 12 significant digits, as the row strings print, e.g.
    // 93.3333333333.
    const QStringList expected{
        QStringList{QString::number(1000 * fluxSortie / 500, 'g', 12),
                    QString::number((1 - fluxSortie / fluxEntree) * 100, 'g', 12),
                    QString::number(fluxEntree, 'g', 12), QString::number(fluxSortie, 'g', 12), "500", "530", "500",
                    "430", QString::number(5.7 + 2, 'g', 12), QString::number(1000 * 7.7 / 430, 'g', 12),
                    QString::number((1 - 7.7 / 103.6) * 100, 'g', 12), "100", QString::number(5.7, 'g', 12),
                    QString::number(118.6, 'g', 12), QString::number(22.7, 'g', 12), "530", "100", "400", "380",
                    "50"}
            .join(QLatin1Char('|'))};
    EXPECT_EQ(d2, expected);

    // Callers pass the label already padded to ten characters.
    auto prefix = [](const char* date, const char* param, const char* label) {
        return QStringLiteral("STEP : P1 - PARAM : %1 - %2 - FINAL : 1 - DATE : %3 --> ")
            .arg(QLatin1String(param), QLatin1String(label), QLatin1String(date));
    };
    const QString substituted = QStringLiteral(
        "La concentration en A2 est absente. Les calculs sont réalisés avec la concentration en A3.");
    // d3 1313 gets three lines, the concentration code before the flow codes. The raw and aqueous
    // passes each log them, so the list appears twice below.
    const QStringList notMade{
        prefix("06/03/2024", "1313", "DBO5      ")
            + QStringLiteral("Mesure non faite sur concentration A2 (CODE_REM = 0), calcul impossible"),
        prefix("06/03/2024", "1313", "DBO5      ")
            + QStringLiteral("Mesure non faite sur débit A2 (CODE_REM = 0), calcul impossible"),
        prefix("06/03/2024", "1313", "DBO5      ")
            + QStringLiteral("Mesure non faite sur débit A3 (CODE_REM = 5), calcul impossible"),
    };
    // The run has no plant selection, so the body opens with the all-plants line.
    EXPECT_EQ(body(),
              QStringList{QStringLiteral("Pour toutes les stations d'épuration")}
                  // Raw-water pass. The excluded inflow concentration of
                  // 1313 leaves the head bypass without any; the first
                  // reason found is the day's.
                  << QStringLiteral("REMARQUE : ") + prefix("05/03/2024", "1313", "DBO5      ") + substituted
                  << prefix("05/03/2024", "1313", "DBO5      ")
                         + QStringLiteral("Débit ou concentration sur A5 absent, calcul impossible")
                  << QStringLiteral("REMARQUE : ") + prefix("05/03/2024", "1335", "NH4       ") + substituted
                  << prefix("05/03/2024", "1335", "NH4       ")
                         + QStringLiteral("Débit ou concentration (Eau brute) sur A4 absent, calcul impossible")
                  // A code 0 or 5 on a flow refuses every parameter of the
                  // day, one line per code, concentration before flow.
                  << prefix("06/03/2024", "1305", "MES       ")
                         + QStringLiteral("Mesure non faite sur débit A2 (CODE_REM = 0), calcul impossible")
                  << prefix("06/03/2024", "1305", "MES       ")
                         + QStringLiteral("Mesure non faite sur débit A3 (CODE_REM = 5), calcul impossible")
                  << notMade
                  // Aqueous-phase pass.
                  << prefix("04/03/2024", "1313", "DBO5      ")
                         + QStringLiteral("Débit ou concentration (Phase aqueuse de l'eau (filtrée, centrifugée...)) "
                                          "sur A4 absent, calcul impossible")
                  << notMade);
}

// Shows when an aqueous-phase result replaces the raw-water row, and that parameters without one
// keep the raw figures.
TEST_F(DailyResultsTest, AqueousPhaseReplacesTheRawWaterRow)
{
    const QDate d1(2024, 3, 4), d2(2024, 3, 5), d3(2024, 3, 6);
    for (const QDate& d : {d1, d2, d3}) {
        flow(a3, d, 600);
        flow(a4, d, 560);
    }
    // Day 1: raw and filtered outlet; the filtered one wins, with its remark.
    conc(a3, d1, "1313", 300);
    conc(a4, d1, "1313", 20);
    // Fraction 3 with code_rem 10. The result takes concentration 8 and code_rem 10, and
    // flux_sortie = 560 × 8 / 1000 = 4.48. rendement_s = 100 − 4.48 / 180 × 100 = 97.511…
    conc(a4, d1, "1313", 8, "1", "10", "3");
    // Day 2: no filtered measurement: the raw-water row stays.
    conc(a3, d2, "1313", 300);
    conc(a4, d2, "1313", 20);
    // Day 3: phosphorus, not a concentration parameter of the raw pass, and
    // only filtered at the outlet: the aqueous pass adds its row.
    conc(a3, d3, "1350", 10);
    // Only fraction 3 at the outlet. FA3 = 600 × 10 / 1000 = 6, and with no reference the
    // efficiency is 100 − 1.12 / 6 × 100 = 81.33….
    conc(a4, d3, "1350", 2, "1", "1", "3");
    // A filtered measurement of another parameter is not read.
    conc(a3, d3, "1305", 300);
    conc(a4, d3, "1305", 30);
    // 1305 keeps the raw 30 despite this filtered value.
    conc(a4, d3, "1305", 3, "1", "1", "3");
    run({kP1});

    EXPECT_EQ(row("concentration, flux_sortie, rendement_s, code_rem", d1, "1313"),
              QStringList{QStringLiteral("8|4.48|97.5111111111|10")});
    EXPECT_EQ(row("concentration, code_rem", d2, "1313"), QStringList{QStringLiteral("20|1")});
    EXPECT_EQ(row("concentration, fa3, rendement", d3, "1350"), QStringList{QStringLiteral("2|6|81.3333333333")});
    EXPECT_EQ(row("concentration", d3, "1305"), QStringList{QStringLiteral("30")});
    // Four rows: 1313 on d1 and d2, plus 1350 and 1305 on d3.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_result_j")).toInt(), 4);

    const QStringList log = body();
    // A selected plant is named on the first line, where an empty selection gets the all-plants
    // line.
    EXPECT_EQ(log.first(), QStringLiteral("Station d'épuration : P1 - Station P1"));
    // d2's aqueous pass logs the missing filtered A4 even though the raw row stays.
    EXPECT_TRUE(log.contains(QStringLiteral(
        "STEP : P1 - PARAM : 1313 - DBO5       - FINAL : 1 - DATE : 05/03/2024 --> Débit ou concentration "
        "(Phase aqueuse de l'eau (filtrée, centrifugée...)) sur A4 absent, calcul impossible")))
        << log.join(QLatin1Char('\n')).toStdString();
    // The raw-water pass does not read phosphorus.
    EXPECT_FALSE(log.contains(QStringLiteral(
        "STEP : P1 - PARAM : 1350 - Ptot       - FINAL : 1 - DATE : 06/03/2024 --> Débit ou concentration "
        "(Eau brute) sur A4 absent, calcul impossible")));
}

// Finality 11 takes flows of its own finality only when it has its own outlet flow. Otherwise it
// takes the finality-1 flows.
TEST_F(DailyResultsTest, CampaignDayWithoutItsOwnOutletFlowTakesTheSelfMonitoringFlows)
{
    const QDate d1(2024, 3, 4), d2(2024, 3, 5);
    for (const QDate& d : {d1, d2}) {
        flow(a3, d, 600);
        flow(a4, d, 560);
    }
    // Ignored on d1: with no A4 flow of finality 11, da3 is the finality-1 600 and flux_entree =
    // 600 × 300 / 1000 = 180.
    flow(a3, d1, 700, "11");       // no outlet flow of its own: every flow of finality 1
    conc(a3, d1, "1313", 300, "11");
    conc(a4, d1, "1313", 20, "11");
    // On d2 the own outlet flow rules. There is no A3 flow of finality 11, so da3 is 0, fa3 is −1
    // and flux_entree is 0.
    flow(a4, d2, 400, "11");       // its own outlet flow: its own flows only
    conc(a4, d2, "1313", 20, "11");

    // The campaign finality alone still finds the self-monitoring flows.
    run({kP1}, {}, QStringLiteral("11"));
    // Only the finality-11 rows are written.
    EXPECT_EQ(allRows().size(), 2);
    EXPECT_EQ(row("da3, da4, flux_entree, concentration", d1, "1313", "11"),
              QStringList{QStringLiteral("600|560|180|20")});
    EXPECT_EQ(row("da3, da4, fa3, flux_entree, concentration", d2, "1313", "11"),
              QStringList{QStringLiteral("0|400|-1|0|20")});
}

TEST_F(DailyResultsTest, TwoPointsAtOneLocationKeepTheLastOne)
{
    // A second A3 point; the one added later supplies da3 600 and fa3 = 600 × 300 / 1000 = 180.
    const int a3bis = addPoint(kP1, QStringLiteral("A3"));
    const QDate d(2024, 3, 4);
    flow(a3, d, 500);
    flow(a3bis, d, 600);
    flow(a4, d, 560);
    conc(a3, d, "1313", 250);
    conc(a3bis, d, "1313", 300);
    conc(a4, d, "1313", 20);
    run({kP1});
    EXPECT_EQ(row("da3, fa3", d, "1313"), QStringList{QStringLiteral("600|180")});
}

TEST_F(DailyResultsTest, RerunGivesTheSameRowsAndKeepsWhatIsNotSelected)
{
    seedThreeDays();
    // Rows outside the selection: another plant, another month.
    exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, concentration)"
                        " VALUES ('P2', '2024-03-04', '1313', '1', 1), ('P1', '2024-04-04', '1313', '1', 2)"));
    // Two P1 rows for March plus the two rows outside the selection make 4.
    run({kP1});
    const QStringList first = allRows();
    EXPECT_EQ(first.size(), 4);
    run({kP1});
    // A second run over the same selection gives identical rows.
    EXPECT_EQ(allRows(), first);

    // One parameter and one finality: the others stay.
    exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, concentration)"
                        " VALUES ('P1', '2024-03-20', '1305', '2', 3), ('P1', '2024-03-21', '1313', '1', 4)"));
    // −1 marks every row the next run leaves untouched.
    exec(QStringLiteral("UPDATE t_result_j SET concentration = -1"));
    // Only P1's 1305 in finality 1 is recomputed, so five rows keep −1. d2's concentration is 1000
    // × 18.2 / 500 = 36.4.
    run({kP1}, {QStringLiteral("1305")}, QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_result_j WHERE concentration = -1")).toInt(), 5);
    EXPECT_EQ(row("concentration", QDate(2024, 3, 5), "1305"), QStringList{QStringLiteral("36.4")});

    // The flow alone means every parameter, and the caller sees it emptied.
    CodeList params{QStringLiteral("1552")};
    // A list holding only the flow code is widened to every parameter, and the caller's list comes
    // back emptied. Only the rows outside plant or month keep −1.
    CalculResultJ(conn(), {kP1}, params, {}, day(2024, 3, 1), day(2024, 3, 31));
    EXPECT_TRUE(params.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT code_ouvr, date_mesure FROM t_result_j WHERE concentration = -1"
                                  " ORDER BY 1, 2")),
              (QStringList{QStringLiteral("P1|2024-04-04"), QStringLiteral("P2|2024-03-04")}));
    CodeList several{QStringLiteral("1552"), QStringLiteral("1313")};
    // With another code beside it, the flow code leaves the list unchanged.
    CalculResultJ(conn(), {kP1}, several, {}, day(2024, 3, 1), day(2024, 3, 31));
    EXPECT_EQ(several.size(), 2);
}

TEST_F(DailyResultsTest, RowRefusedByTheDatabaseIsLoggedAndTheOthersAreWritten)
{
    seedThreeDays();
    // The CHECK refuses every 1305 row, leaving only 1313 written.
    exec(QStringLiteral("ALTER TABLE t_result_j ADD CONSTRAINT test_reject CHECK (code_param <> '1305')"));
    run({kP1});
    EXPECT_EQ(rows(QStringLiteral("SELECT code_param FROM t_result_j")), QStringList{QStringLiteral("1313")});
    const QStringList log = body();
    const auto line = std::find_if(log.begin(), log.end(), [](const QString& l) {
        // Insert failures are logged as 'insertion', naming plant, date, parameter and finality.
        return l.startsWith(QStringLiteral("Erreur lors de l'insertion dans T_RESULT_J (P1, 05/03/2024, 1305, 1) ["));
    });
    EXPECT_NE(line, log.end()) << log.join(QLatin1Char('\n')).toStdString();
}

// 25 parameters over 401 days make 10,025 rows. The filtered result of the first day must still
// replace its raw row.
TEST_F(DailyResultsTest, PastTenThousandRowsTheAqueousResultStillReplacesItsRow)
{
    // 25 parameters over 401 days: 10,025 rows; the filtered outlet of the
    // first day belongs to the first ten thousand.
    exec(QStringLiteral("INSERT INTO l_param_as (code, lib_court, nature, type_param)"
                        " SELECT (9000 + i)::text, 'P' || i, 'Chimique', 'C' FROM generate_series(1, 24) i"));
    // Binds the point ids into the SQL that generates the measurements.
    const db::Params p{{QStringLiteral("A3"), a3}, {QStringLiteral("A4"), a4}};
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u,"
                        " f_analysee, qualif, finalite)"
                        " SELECT pt, d, '1552', CASE WHEN pt = :A3 THEN 600 ELSE 560 END, '1', '0', '23', '1', '1'"
                        " FROM unnest(ARRAY[:A3, :A4]::int[]) pt,"
                        " generate_series('2023-01-01'::timestamp, '2024-02-05', interval '1 day') d"),
         p);
    // The 25 'C' parameters other than 1305 and 1335: 1313 and the 24 added above.
    exec(QStringLiteral("INSERT INTO t_mesures_step (code_ptm, date_mesure, code_param, valeur, code_rem, code_u,"
                        " f_analysee, qualif, finalite)"
                        " SELECT pt, d, c.code, CASE WHEN pt = :A3 THEN 300 ELSE 20 END, '1', '133', '23', '1', '1'"
                        " FROM unnest(ARRAY[:A3, :A4]::int[]) pt, l_param_as c,"
                        " generate_series('2023-01-01'::timestamp, '2024-02-05', interval '1 day') d"
                        " WHERE c.type_param = 'C' AND c.code NOT IN ('1305', '1335')"),
         p);
    // A filtered outlet value for the first day, which falls among the first ten thousand rows.
    conc(a4, QDate(2023, 1, 1), "1313", 8, "1", "1", "3");
    run({kP1}, {}, {}, QDate(2023, 1, 1), QDate(2024, 2, 5));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_result_j")).toInt(), 10025);
    EXPECT_EQ(row("concentration", QDate(2023, 1, 1), "1313"), QStringList{QStringLiteral("8")});
    EXPECT_EQ(row("concentration", QDate(2023, 1, 2), "1313"), QStringList{QStringLiteral("20")});
    // The last day of the last added parameter is present too.
    EXPECT_EQ(row("concentration", QDate(2024, 2, 5), "9024"), QStringList{QStringLiteral("20")});
}

} // namespace

// Runs both steps apart, then in the road scope, and expects the same rows. The trigger shows
// whether the exceedance step updates anything.
TEST_F(DailyResultsTest, InTheRoadEachDayIsWrittenOnceWithTheVerdictTheExceedanceStepWouldGiveIt)
{
    exec(QStringLiteral("INSERT INTO l_type_evt (type_ev, nature) VALUES ('9', 'E')"));
    exec(QStringLiteral("UPDATE l_param_as SET type_algo = 'E'"));
    exec(QStringLiteral(
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, type_algo, r_elim_min, c_max_s, f_max_s,"
        " c_redhib_s, etou, etou_f, cas_particulier1, cas_particulier2) VALUES"
        " ('P1', '1313', 2024, 'E', 90, 25, 0, 50, 'Et', 'Ou', 'N', 'N'),"
        " ('P1', '1305', 2024, 'E', 0, 30, 20, 0, 'Ou', 'Et', 'N', 'N')"));
    exec(QStringLiteral("INSERT INTO t_oblig_e (code_step, code_param, annee_validite, r_elim_min, c_max_s,"
                        " c_redhib_s) VALUES ('P1', '1313', 2024, 70, 25, 0)"));
    exec(QStringLiteral("INSERT INTO t_evenement (code_ouvr, type_ouvrage, type_ouvrage_loc, date_ev, type_ev,"
                        " finalite, declass_evt) VALUES ('P1', 'STEP', '3', '2024-03-05', '9', '1', 'N')"));
    // Local 650 and national 550. Inflows 500 + 40 × i exceed 550 from i = 2 and 650 from i = 4.
    m_references.insert(QStringLiteral("P12024L"), 650);
    m_references.insert(QStringLiteral("P12024E"), 550);
    // Six days from March 4; outlet concentrations rise by 8 (1313) and 3 (1305) a day.
    for (int i = 0; i < 6; ++i) {
        const QDate d = QDate(2024, 3, 4).addDays(i);
        flow(a3, d, 500 + 40 * i);
        flow(a4, d, 480 + 40 * i);
        conc(a3, d, "1313", 300);
        conc(a4, d, "1313", 10 + 8 * i);
        conc(a3, d, "1305", 400);
        conc(a4, d, "1305", 20 + 3 * i);
    }
    // A row of a day left without measurement: emptied by the rebuild.
    exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite)"
                        " VALUES ('P1', '2024-03-20', '1313', '1')"));
    CodeList params;
    const QDateTime debut = db::naiveDateTime(QDate(2024, 3, 1)), fin = db::naiveDateTime(QDate(2024, 3, 31));

    // The two steps one after the other, as each runs alone.
    CalculResultJ(conn(), {kP1}, params, {}, debut, fin);
    CalculDepassement(conn(), {kP1}, params, {}, debut, fin);
    const QStringList apart = allRows();
    // Six days by two parameters.
    ASSERT_EQ(apart.size(), 12);
    EXPECT_EQ(rows(QStringLiteral("SELECT DISTINCT conform || conform_eu || condition_normale FROM t_result_j"
                                  " ORDER BY 1")),
              (QStringList{"EON", "ESN", "NOO", "OON", "OOO", "OSN", "OSO"}));

    // In the road, the daily step writes the verdicts and no row is written
    // again.
    exec(QStringLiteral("DELETE FROM t_result_j"));
    exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite)"
                        " VALUES ('P1', '2024-03-20', '1313', '1')"));
    // The trigger counts every row UPDATE on t_result_j.
    exec(QStringLiteral("CREATE TEMP TABLE rewritten (n integer)"));
    exec(QStringLiteral("CREATE FUNCTION pg_temp.rewritten() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN INSERT INTO rewritten VALUES (1); RETURN NEW; END$$"));
    exec(QStringLiteral("CREATE TRIGGER rewritten BEFORE UPDATE ON t_result_j FOR EACH ROW"
                        " EXECUTE FUNCTION pg_temp.rewritten()"));
    {
        // Inside this scope the daily step writes the verdicts itself.
        DaysJudgedAheadScope road;
        CalculResultJ(conn(), {kP1}, params, {}, debut, fin);
        CalculDepassement(conn(), {kP1}, params, {}, debut, fin);
    }
    EXPECT_EQ(allRows(), apart);
    // No UPDATE ran: the exceedance step found its days already judged.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM rewritten")).toInt(), 0);

    // Another selection than the daily step's is judged by the exceedance
    // step itself.
    exec(QStringLiteral("UPDATE t_result_j SET conform = 'S', conform_eu = 'S'"));
    exec(QStringLiteral("DELETE FROM rewritten"));
    {
        DaysJudgedAheadScope road;
        // The daily step runs to March 11, which differs from the exceedance step's selection.
        // That step then judges all 12 rows itself, as the count shows.
        CalculResultJ(conn(), {kP1}, params, {}, debut, fin.addDays(-20));
        CalculDepassement(conn(), {kP1}, params, {}, debut, fin);
    }
    EXPECT_EQ(allRows(), apart);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM rewritten")).toInt(), 12);
}
