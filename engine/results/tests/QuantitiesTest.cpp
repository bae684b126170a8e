// The yearly quantities and the local obligations of the 2015 order over a
// database holding the schema.

#include "EngineTestSupport.h"

#include "engine/results/Ar2015Obligations.h"
#include "engine/results/YearlyQuantities.h"

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::enginetest;
using namespace quendal::results;

namespace {

// The plant that every test in this file works on.
const QString kP1 = QStringLiteral("P1");

// Fixture for the yearly quantities. SetUp registers P1, so the connection, measurement-point and
// measure helpers can attach rows to it.
class QuantitiesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        addPlant(kP1);
    }

    // Inserts a connection from the plant and returns the code generated by RETURNING. type is the
    // downstream kind, such as C, I, U or X, and nature is the flux nature. The default upstream
    // kind "4" is the only one the tests show counting: "3" is excluded.
    int connection(const QString& plant, const char* type, const char* nature, const char* amont = "4")
    {
        return value(QStringLiteral("INSERT INTO t_connexion (code_ouvrage_amont, type_ouvrage_amont, nature_flux,"
                                    " type_ouvrage_aval) VALUES (:S, :A, :N, :T) RETURNING code_connexion"),
                     {{QStringLiteral("S"), plant},
                      {QStringLiteral("A"), QString::fromLatin1(amont)},
                      {QStringLiteral("N"), QString::fromLatin1(nature)},
                      {QStringLiteral("T"), QString::fromLatin1(type)}})
            .toInt();
    }

    // periode "1" records a dated delivery, and "365" records an annual total. The sludge tests
    // show that the two are read differently depending on the year.
    void delivery(int cnx, const QDate& date, const char* periode, double ms)
    {
        exec(QStringLiteral("INSERT INTO t_dest_boues (code_connexion, date_debut, periode, ms) VALUES (:C, :D, :P, :M)"),
             {{QStringLiteral("C"), cnx},
              {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("P"), QString::fromLatin1(periode)},
              {QStringLiteral("M"), ms}});
    }

    // Records a by-product value of one parameter on a connection, with the same two kinds of
    // periode as deliveries.
    void byProduct(int cnx, const char* param, const QDate& date, const char* periode, double v)
    {
        exec(QStringLiteral("INSERT INTO t_sous_produits (code_connexion, code_param, date_debut, periode, val_caract)"
                            " VALUES (:C, :P, :D, :X, :V)"),
             {{QStringLiteral("C"), cnx},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("D"), db::naiveDateTime(date)},
              {QStringLiteral("X"), QString::fromLatin1(periode)},
              {QStringLiteral("V"), v}});
    }

    // The defaults (remark code "1", qualifier "1", finalite "1") make a measure that counts.
    // Tests override one of them to show which values exclude it.
    void measure(int ptm, const char* param, const QDate& date, double v, const char* codeRem = "1",
                 const char* qualif = "1", const char* finalite = "1")
    {
        Measure m;
        m.ptm = ptm;
        m.param = QString::fromLatin1(param);
        m.date = date;
        m.value = v;
        m.codeRem = QString::fromLatin1(codeRem);
        m.qualif = QString::fromLatin1(qualif);
        m.finalite = QString::fromLatin1(finalite);
        addMeasure(m);
    }
};

TEST_F(QuantitiesTest, SludgeBeforeAndFrom2013)
{
    const int c = connection(kP1, "C", "2");
    const int i = connection(kP1, "I", "2");
    delivery(c, QDate(2012, 3, 1), "1", 2);
    delivery(c, QDate(2012, 1, 1), "365", 10);
    delivery(c, QDate(2013, 3, 1), "1", 3);
    delivery(c, QDate(2013, 1, 1), "365", 20);
    // From 2013 one annual total, of any type, makes the totals the only source.
    delivery(i, QDate(2014, 1, 1), "365", 7);
    delivery(c, QDate(2014, 5, 1), "1", 4);
    delivery(c, QDate(2015, 5, 1), "1", 5);
    delivery(c, QDate(2015, 6, 1), "1", 1.5);
    // Not the plant's sludge: another plant, another nature, another kind of upstream work.
    addPlant(QStringLiteral("P2"));
    delivery(connection(QStringLiteral("P2"), "C", "2"), QDate(2015, 5, 2), "1", 100);
    delivery(connection(kP1, "C", "1"), QDate(2015, 5, 3), "1", 100);
    delivery(connection(kP1, "C", "2", "3"), QDate(2015, 5, 4), "1", 100);
    struct Case {
        int year;
        const char* type;
        double expected;
    };
    const Case cases[] = {{2012, "C", 2}, {2013, "C", 20}, {2014, "I", 7}, {2014, "C", 0},
                          {2015, "C", 6.5}, {2015, "I", 0}, {2016, "C", 0}};
    for (const Case& k : cases)
        EXPECT_EQ(CalculQteMS(conn(), kP1, k.year, QString::fromLatin1(k.type)), k.expected) << k.year << k.type;
}

// By-products sum both kinds of periode for parameter 1099: 3 + 4 = 7. The other parameter and the
// C/nature "2" connection do not count.
TEST_F(QuantitiesTest, ByProductsAndMeasurementSums)
{
    const int other = connection(kP1, "X", "1");
    byProduct(other, "1099", QDate(2023, 2, 1), "1", 3);
    byProduct(other, "1099", QDate(2023, 1, 1), "365", 4);
    byProduct(other, "1098", QDate(2023, 2, 1), "1", 50);
    byProduct(connection(kP1, "C", "2"), "1099", QDate(2023, 3, 1), "1", 60);
    EXPECT_EQ(CalculQteSP(conn(), kP1, 2023), 7);
    EXPECT_EQ(CalculQteSP(conn(), kP1, 2022), 0);

    const int a6 = addPoint(kP1, QStringLiteral("A6"));
    const int a7 = addPoint(kP1, QStringLiteral("A7"));
    const int s15 = addPoint(kP1, QStringLiteral("S15"));
    // Sludge sums parameter 1799 on A6 across finalites and then divides by 1000: 1000 + 1500 =
    // 2500 gives 2.5. Qualifier "2" and remark codes "0" and "5" exclude a measure.
    measure(a6, "1799", QDate(2023, 1, 5), 1000);
    measure(a6, "1799", QDate(2023, 2, 5), 1500, "1", "1", "2");
    measure(a6, "1799", QDate(2023, 3, 5), 999, "1", "2");   // left out of computations
    measure(a6, "1799", QDate(2023, 4, 5), 999, "0");        // not made
    measure(a6, "1799", QDate(2023, 5, 5), 999, "5");
    measure(a6, "1099", QDate(2023, 1, 5), 999);
    // Reagent reads 1099 on S15 only: 2000 gives 2. The same parameter on A6 is ignored.
    measure(s15, "1099", QDate(2023, 1, 5), 2000);
    // External inputs read 1552 on A7 without scaling. 300 + 200 = 500, finalite "11" included,
    // and the 2024 value stays out of 2023.
    measure(a7, "1552", QDate(2023, 1, 5), 300);
    measure(a7, "1552", QDate(2023, 1, 6), 200, "1", "1", "11");
    measure(a7, "1552", QDate(2024, 1, 6), 999);
    EXPECT_EQ(CalculQteBoue(conn(), kP1, 2023), 2.5);
    EXPECT_EQ(CalculQteReactif(conn(), kP1, 2023), 2);
    EXPECT_EQ(CalculQteAppExt(conn(), kP1, 2023), 500);

    // read loads every year from 2023 to 2024 at once, and of returns that year's figures, the
    // same ones the single Calcul functions give.
    PlantQuantities q;
    q.read(conn(), kP1, 2023, 2024);
    const YearQuantities y = q.of(2023);
    EXPECT_EQ(y.msProd, 2.5);
    EXPECT_EQ(y.reactif, 2);
    EXPECT_EQ(y.sprod, 7);
    EXPECT_EQ(y.matExt, 500);
    EXPECT_EQ(q.of(2024).matExt, 999);
}

// The SIA updates only rewrite existing t_result_a rows of the plant within the years. They never
// create rows: 2014 has none and stays without one. Other plants and columns are untouched, and
// every 2013 row gets the same figures whatever its parameter or finalite.
TEST_F(QuantitiesTest, TheSiaUpdatesRewriteTheExistingAnnualRowsOnly)
{
    addPlant(QStringLiteral("P2"));
    auto annual = [&](const QString& plant, int year, const char* param, const char* finalite1) {
        exec(QStringLiteral("INSERT INTO t_result_a (code_ouvr, annee, code_param, finalite1, qte_ms_c, qte_ms_e,"
                            " qte_sprod, qte_ms_prod) VALUES (:S, :A, :P, :F, -1, -1, -1, -1)"),
             {{QStringLiteral("S"), plant},
              {QStringLiteral("A"), year},
              {QStringLiteral("P"), QString::fromLatin1(param)},
              {QStringLiteral("F"), QString::fromLatin1(finalite1)}});
    };
    annual(kP1, 2013, "1313", "O");
    annual(kP1, 2013, "1313", "N");
    annual(kP1, 2013, "1314", "O");
    annual(kP1, 2015, "1313", "O");
    annual(QStringLiteral("P2"), 2013, "1313", "O");
    const int c = connection(kP1, "C", "2");
    const int u = connection(kP1, "U", "2");
    delivery(c, QDate(2013, 1, 1), "365", 20);
    delivery(u, QDate(2013, 1, 1), "365", 3);
    delivery(c, QDate(2015, 4, 1), "1", 8);
    byProduct(connection(kP1, "X", "1"), "1099", QDate(2013, 2, 1), "1", 9);
    const QString sql = QStringLiteral("SELECT code_ouvr, annee, code_param, finalite1, qte_ms_c, qte_ms_e, qte_sprod,"
                                       " qte_ms_prod FROM t_result_a ORDER BY 1, 2, 3, 4");

    // The C total fills qte_ms_c and the U total fills qte_ms_e. In 2015 the dated delivery of 8
    // fills qte_ms_c and U gets 0.
    UpdateSIAQteMS(conn(), kP1, 2013, 2015);
    EXPECT_EQ(rows(sql), (QStringList{QStringLiteral("P1|2013|1313|N|20|3|-1|-1"), QStringLiteral("P1|2013|1313|O|20|3|-1|-1"),
                                      QStringLiteral("P1|2013|1314|O|20|3|-1|-1"), QStringLiteral("P1|2015|1313|O|8|0|-1|-1"),
                                      QStringLiteral("P2|2013|1313|O|-1|-1|-1|-1")}));
    // Only qte_sprod changes, to the by-product total of 9, and only in 2013.
    UpdateSIAQteSP(conn(), kP1, 2013, 2013);
    EXPECT_EQ(rows(sql).mid(0, 3), (QStringList{QStringLiteral("P1|2013|1313|N|20|3|9|-1"),
                                                QStringLiteral("P1|2013|1313|O|20|3|9|-1"),
                                                QStringLiteral("P1|2013|1314|O|20|3|9|-1")}));
    EXPECT_EQ(rows(sql)[3], QStringLiteral("P1|2015|1313|O|8|0|-1|-1"));
    const auto& events = m_prompts.events();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events[0].kind, ui::ScriptedPrompts::Event::Kind::ProgressBegin);
    EXPECT_EQ(events[0].text, QStringLiteral("Calcul : Indicateurs SIA - Boues"));
    // The progress value is 3, one for each of the years 2013 to 2015 covered by the run.
    EXPECT_EQ(events[0].value, 3);
    EXPECT_TRUE(m_prompts.progressTexts().contains(QStringLiteral("...")));

    // Years that all update leave no line in the calculation log.
    EXPECT_TRUE(logLines().isEmpty());

    // A year whose update fails keeps its values and is a line of the
    // calculation log; the next one is written.
    exec(QStringLiteral("UPDATE t_result_a SET qte_ms_c = -1"));
    // NOT VALID lets the existing rows keep 20. From now on, only the 2013 update writes a 20 and
    // is refused.
    exec(QStringLiteral("ALTER TABLE t_result_a ADD CONSTRAINT test_reject CHECK (qte_ms_c <> 20) NOT VALID"));
    UpdateSIAQteMS(conn(), kP1, 2013, 2015);
    // All three 2013 rows keep -1, so a year's rows are written or kept together, while 2015 still
    // receives its 8.
    EXPECT_EQ(rows(QStringLiteral("SELECT annee, qte_ms_c FROM t_result_a WHERE code_ouvr = 'P1' ORDER BY 1, 2")),
              (QStringList{QStringLiteral("2013|-1"), QStringLiteral("2013|-1"), QStringLiteral("2013|-1"),
                           QStringLiteral("2015|8")}));
    const QStringList failed = logLines().filter(QStringLiteral("Erreur lors de la mise à jour de T_RESULT_A"));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("Erreur lors de la mise à jour de T_RESULT_A (P1, 2013) [")))
        << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(QStringLiteral("test_reject")));
    // Only the failed run opened the section, so its header appears once.
    EXPECT_EQ(logLines().filter(QStringLiteral("DEBUT DES CALCULS (INDICATEURS SIA - BOUES)")).size(), 1);

    // No year: the progress opens and closes, nothing is written.
    m_prompts.clear();
    const QStringList before = rows(sql);
    // The first year comes after the last, so the loop never runs. Only the progress begin, one
    // update and the end are shown.
    UpdateSIAQteSP(conn(), kP1, 2016, 2015);
    EXPECT_EQ(rows(sql), before);
    ASSERT_EQ(m_prompts.events().size(), 3);
    EXPECT_EQ(m_prompts.events()[0].text, QStringLiteral("Calcul : Indicateurs SIA - Sous-produits"));
    EXPECT_EQ(m_prompts.events()[2].kind, ui::ScriptedPrompts::Event::Kind::ProgressEnd);
}

// --- Local obligations from the 2015 order -----------------------------------

class Ar2015Test : public QuantitiesTest {
protected:
    // Adds what the 2015 order needs: parameter labels and algorithm types, two brackets of order
    // "9" (plain and nitrogen-sensitive), and the counts for sizes 2000 to 9999. 1799 has no
    // count.
    void SetUp() override
    {
        QuantitiesTest::SetUp();
        exec(QStringLiteral(
            "INSERT INTO l_param_as (code, lib_court, type_algo) VALUES ('1313', 'DBO5', 'E'), ('1314', 'DCO', 'E'),"
            " ('1305', 'MES', 'E'), ('1551', 'NGL', 'M'), ('1350', 'Pt', 'M'), ('1301', 'T°', 'I'), ('1302', 'pH', 'I'),"
            " ('1307', 'O2', 'I'), ('1319', 'NK', 'E'), ('1335', 'NH4', 'E'), ('1339', 'NO2', 'E'), ('1340', 'NO3', 'E'),"
            " ('1799', 'Boues', 'I')"));
        // The bracket of 2000 to 10000 equivalents (bounds excluded), and its
        // sensitive-nitrogen twin.
        exec(QStringLiteral(
            "INSERT INTO l_directives (ar_code, ar_n, ar_p, ar_m, ar_ppa_min, ar_ppa_max, ar_pe_min, ar_pe_max,"
            " ar_capn_min, ar_capn_max, ar_r_dbo, ar_c_dbo, ar_rd_dbo, ar_r_dco, ar_c_dco, ar_rd_dco, ar_r_mes,"
            " ar_c_mes, ar_rd_mes, ar_r_n, ar_c_n, ar_r_p, ar_c_p) VALUES"
            " ('9', 'N', 'N', 'N', 2000, 10000, 2000, 10000, 2000, 10000, '80', '25', '50', '75', '125', '250', '90',"
            "  '35', '85', '70', '15', '80', '2'),"
            " ('9', 'O', 'N', 'N', 2000, 10000, 2000, 10000, 2000, 10000, '80', '25', '50', '75', '125', '250', '90',"
            "  '35', '85', '70', '10', '80', '2')"));
        // Counts of the sizes 2000 to 9999 (bounds included); none for 1799.
        exec(QStringLiteral(
            "INSERT INTO l_nb_echant (param, cap_eh_min, cap_eh_max, sensibilite, nb_echant) VALUES"
            " ('1313', 2000, 9999, '-', 12), ('1314', 2000, 9999, '-', 12), ('1305', 2000, 9999, '-', 12),"
            " ('1319', 2000, 9999, '-', 4), ('1319', 2000, 9999, 'N', 12), ('1350', 2000, 9999, '-', 4),"
            " ('1350', 2000, 9999, 'P', 12), ('1301', 2000, 9999, '-', 12), ('1302', 2000, 9999, '-', 365),"
            " ('1307', 2000, 9999, '-', 4), ('1335', 2000, 9999, '-', 4), ('1335', 2000, 9999, 'N', 24),"
            " ('1339', 2000, 9999, '-', 4), ('1340', 2000, 9999, '-', 4)"));
    }

    // One t_hist_step row of P1 for a year: s_ar_nat selects the order, a_pol_p and s_cap_eh give
    // the size, and sensN gives the nitrogen sensitivity. Phosphorus and the third flag stay 'N'.
    void settings(int year, const char* arNat, int polP, int capEh, const char* sensN = "N")
    {
        exec(QStringLiteral("INSERT INTO t_hist_step (s_id, annee_validite, s_ar_nat, a_pol_p, s_cap_eh, s_sens_n,"
                            " s_sens_p, s_sens_m) VALUES ('P1', :A, :R, :P, :C, :N, 'N', 'N')"),
             {{QStringLiteral("A"), year},
              {QStringLiteral("R"), QString::fromLatin1(arNat)},
              {QStringLiteral("P"), polP},
              {QStringLiteral("C"), capEh},
              {QStringLiteral("N"), QString::fromLatin1(sensN)}});
    }

    // All local obligations, without plant or year, since each test works on one plant-year.
    QStringList obligations()
    {
        return rows(QStringLiteral("SELECT code_param, nb_mes_an, type_algo, r_elim_min, c_max_s, c_redhib_s"
                                   " FROM t_oblig_l ORDER BY code_param"));
    }
};

// Order "8" is neither "9" nor "10", and a year without settings is refused the same way. Each
// refusal is one warning and one beep.
TEST_F(Ar2015Test, APlantOutsideThe2015OrderIsWarnedAndNothingIsWritten)
{
    settings(2016, "8", 3000, 3000);
    EXPECT_FALSE(ImportNormeFromAR2007(conn(), kP1, 2016));
    EXPECT_FALSE(ImportNormeFromAR2007(conn(), kP1, 2018));   // no settings that year
    EXPECT_EQ(m_prompts.messages(ui::MessageKind::Warning),
              (QStringList{QStringLiteral("l'arrêté 2015 n'est pas sélectionné pour l'année 2016"),
                           QStringLiteral("l'arrêté 2015 n'est pas sélectionné pour l'année 2018")}));
    EXPECT_EQ(std::count_if(m_prompts.events().begin(), m_prompts.events().end(),
                            [](const auto& e) { return e.kind == ui::ScriptedPrompts::Event::Kind::Beep; }),
              2);
    EXPECT_TRUE(obligations().isEmpty());
}

// With no stored rows, one row is created for each of the thirteen parameters. Types 'M' stay 'M'
// and all others become 'E'. The national values fill only the parameters of their bracket. 1799
// gets a count of 0 because it has no national count, and creating rows announces nothing.
TEST_F(Ar2015Test, MissingRowsAreCreatedFromTheNationalValues)
{
    // "10" is the order's other code.
    exec(QStringLiteral("UPDATE l_directives SET ar_code = '10'"));
    settings(2016, "10", 3000, 3000);
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2016));
    EXPECT_EQ(obligations(),
              (QStringList{QStringLiteral("1301|12|E|∅|∅|∅"), QStringLiteral("1302|365|E|∅|∅|∅"),
                           QStringLiteral("1305|12|E|90|35|85"), QStringLiteral("1307|4|E|∅|∅|∅"),
                           QStringLiteral("1313|12|E|80|25|50"), QStringLiteral("1314|12|E|75|125|250"),
                           QStringLiteral("1319|4|E|∅|∅|∅"), QStringLiteral("1335|4|E|∅|∅|∅"),
                           QStringLiteral("1339|4|E|∅|∅|∅"), QStringLiteral("1340|4|E|∅|∅|∅"),
                           QStringLiteral("1350|4|M|80|2|∅"), QStringLiteral("1551|4|M|70|15|∅"),
                           QStringLiteral("1799|0|E|∅|∅|∅")}));
    EXPECT_TRUE(m_prompts.messages().isEmpty());
}

// Stored counts above the national one are lowered to it: 24 becomes 12 and 400 becomes 365.
// Counts of 6 or 2 stay. Yields below the national one are raised, with NULL read as 0, so NULL
// becomes 80. Stored concentrations above it are lowered: 30 becomes 25, and a redhibitory 300
// becomes 250. A NULL concentration stays NULL.
TEST_F(Ar2015Test, StoredValuesGiveWayOnlyToMoreDemandingOnesEachAnnounced)
{
    settings(2016, "9", 3000, 3000);
    exec(QStringLiteral(
        "INSERT INTO t_oblig_l (code_step, code_param, annee_validite, nb_mes_an, type_algo, r_elim_min, c_max_s,"
        " c_redhib_s) VALUES"
        " ('P1', '1313', 2016, 24, 'I', NULL, 30, NULL),"
        " ('P1', '1314', 2016, 6, 'E', 90, 100, 300),"
        " ('P1', '1551', 2016, NULL, 'E', 60, 12.5, 99),"
        " ('P1', '1302', 2016, 400, 'I', 1, 2, 3),"
        " ('P1', '1340', 2016, 2, 'E', NULL, NULL, NULL),"
        " ('P1', '1799', 2016, 6, 'I', NULL, NULL, NULL)"));
    // Each replacement is told once the writes are committed: no box is up
    // while the transaction holds the plant's obligations.
    int toldInTransaction = 0;
    // Counts the messages shown while the connection is inside a transaction. Zero means every
    // message waited for the commit.
    m_prompts.whileShown = [&](const ui::ScriptedPrompts::Event&) { toldInTransaction += conn().inTransaction(); };
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2016));
    m_prompts.whileShown = nullptr;
    EXPECT_EQ(toldInTransaction, 0);
    EXPECT_EQ(m_prompts.messages(ui::MessageKind::Information),
              (QStringList{
                  QStringLiteral("Remplacement du nombre d'échantillon [24 par 12] pour le paramètre [1313 - DBO5]"),
                  QStringLiteral("Remplacement du rendement d'élimination minimum [0 par 80] pour le paramètre [1313 - DBO5]"),
                  QStringLiteral("Remplacement de la concentration maximum [30 par 25] pour le paramètre [1313 - DBO5]"),
                  QStringLiteral("Remplacement de la concentration rédhibitoire [300 par 250] pour le paramètre [1314 - DCO]"),
                  QStringLiteral("Remplacement du rendement d'élimination minimum [60 par 70] pour le paramètre [1551 - NGL]"),
                  QStringLiteral("Remplacement du nombre d'échantillon [400 par 365] pour le paramètre [1302 - pH]")}));
    const QStringList rows = obligations();
    EXPECT_TRUE(rows.contains(QStringLiteral("1313|12|E|80|25|∅")));
    EXPECT_TRUE(rows.contains(QStringLiteral("1314|6|E|90|100|250")));
    // Nitrogen never touches its redhibitory concentration; a NULL count stays NULL.
    EXPECT_TRUE(rows.contains(QStringLiteral("1551|∅|M|70|12.5|99")));
    // pH has no national values beyond its count, so only the count changes. Its stored 'I' type
    // stays, as does 1799's.
    EXPECT_TRUE(rows.contains(QStringLiteral("1302|365|I|1|2|3")));
    EXPECT_TRUE(rows.contains(QStringLiteral("1340|2|E|∅|∅|∅")));
    // No national count for 1799: the stored one stays.
    EXPECT_TRUE(rows.contains(QStringLiteral("1799|6|I|∅|∅|∅")));
    // The six stored rows plus seven created ones.
    EXPECT_EQ(rows.size(), 13);
}

TEST_F(Ar2015Test, SensitivityBracketBoundsAndUnreadableTexts)
{
    // Sensitive to nitrogen: the twin bracket, and the sensitive count of
    // Kjeldahl nitrogen for total nitrogen only.
    settings(2016, "9", 3000, 3000, "O");
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2016));
    const QStringList sensitive = obligations();
    EXPECT_TRUE(sensitive.contains(QStringLiteral("1551|12|M|70|10|∅")));
    EXPECT_TRUE(sensitive.contains(QStringLiteral("1319|4|E|∅|∅|∅")));
    EXPECT_TRUE(sensitive.contains(QStringLiteral("1335|4|E|∅|∅|∅")));
    EXPECT_TRUE(sensitive.contains(QStringLiteral("1350|4|M|80|2|∅")));

    // A size on a bracket bound is outside it (no national values) but inside
    // the count's bounds.
    exec(QStringLiteral("DELETE FROM t_oblig_l"));
    // 2000 lies on the bracket's excluded bound, so there are no national values. It lies inside
    // the count's included bound, so the count of 12 applies.
    exec(QStringLiteral("UPDATE t_hist_step SET a_pol_p = 2000, s_cap_eh = 2000, s_sens_n = 'N'"));
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2016));
    EXPECT_TRUE(obligations().contains(QStringLiteral("1313|12|E|∅|∅|∅")));

    // An unreadable national text is no value.
    exec(QStringLiteral("DELETE FROM t_oblig_l"));
    exec(QStringLiteral("UPDATE t_hist_step SET a_pol_p = 3000, s_cap_eh = 3000"));
    // 'vingt' cannot be read as a number and gives no concentration. '80,5' is read with its comma
    // as 80.5.
    exec(QStringLiteral("UPDATE l_directives SET ar_c_dbo = 'vingt', ar_r_dbo = '80,5'"));
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2016));
    EXPECT_TRUE(obligations().contains(QStringLiteral("1313|12|E|80.5|∅|50")));
}

TEST_F(Ar2015Test, From2017TheWeeklyLoadOfTwoYearsBeforeSizesTheBrackets)
{
    // A capacity of 1500 is below both the brackets and the counts. In 2016 it alone sizes the
    // plant, which gives 1313 a count of 0 and no values.
    settings(2016, "9", 3000, 1500);
    settings(2017, "9", 3000, 1500);
    // 180 kg of BOD5 a day in 2015: 3000 equivalents.
    exec(QStringLiteral("INSERT INTO t_result_j (code_ouvr, date_mesure, code_param, finalite, flux_entree,"
                        " flux_entree_eu) VALUES ('P1', '2015-04-01', '1313', '1', 10, 180)"));
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2016));
    EXPECT_TRUE(obligations().contains(QStringLiteral("1313|0|E|∅|∅|∅")));
    exec(QStringLiteral("DELETE FROM t_oblig_l"));
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2017));
    EXPECT_TRUE(obligations().contains(QStringLiteral("1313|12|E|80|25|50")));
    // The size derived from the load is used for the calculation only and is not written back into
    // t_hist_step.
    EXPECT_EQ(value(QStringLiteral("SELECT s_cap_eh FROM t_hist_step WHERE annee_validite = 2017")).toInt(), 1500);
}

TEST_F(Ar2015Test, AFailedWriteIsSkippedAndTheOthersKept)
{
    settings(2016, "9", 3000, 3000);
    // Refusing 1302 costs only that row. The call still returns true with the other twelve
    // written.
    exec(QStringLiteral("ALTER TABLE t_oblig_l ADD CONSTRAINT test_reject CHECK (code_param <> '1302')"));
    EXPECT_TRUE(ImportNormeFromAR2007(conn(), kP1, 2016));
    EXPECT_EQ(obligations().size(), 12);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_oblig_l WHERE code_param = '1302'")).toInt(), 0);

    // Every write refused: false, nothing changed (1799 now has a national
    // count, so that each of the thirteen tries to write).
    exec(QStringLiteral("INSERT INTO l_nb_echant (param, cap_eh_min, cap_eh_max, sensibilite, nb_echant)"
                        " VALUES ('1799', 2000, 9999, '-', 1)"));
    exec(QStringLiteral("ALTER TABLE t_oblig_l DROP CONSTRAINT test_reject"));
    exec(QStringLiteral("UPDATE t_oblig_l SET nb_mes_an = 99"));
    // NOT VALID keeps the twelve existing rows legal, while refusing every new write.
    exec(QStringLiteral("ALTER TABLE t_oblig_l ADD CONSTRAINT test_reject CHECK (code_param = 'X') NOT VALID"));
    m_prompts.clear();
    EXPECT_FALSE(ImportNormeFromAR2007(conn(), kP1, 2016));
    // A refusal of every write returns false and leaves each stored count at 99.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM t_oblig_l WHERE nb_mes_an = 99")).toInt(), 12);
}

} // namespace
