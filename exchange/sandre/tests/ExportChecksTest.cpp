// The checks before an export, over PostgreSQL: the commune, and what a
// plant and its collection system have to export in the period.

#include "exchange/sandre/testsupport/SandreTestSupport.h"

#include "exchange/sandre/core/ExportChecks.h"

using namespace quendal;
using namespace quendal::sandre;
using quendal::sandretest::SandreDbTest;

namespace {

// Each test starts from three plants: P has a commune and the system SYS, Q has a commune of
// blanks only and no system, R has no commune and the system SYR. Points 1 and 2 belong to P, at
// locations A2 (category A) and P1 (category P). Points 3 and 4 belong to SYS as a collection
// system. Point 5 carries SYS's code but is typed as a plant's.
class ExportChecksTest : public SandreDbTest {
protected:
    void SetUp() override
    {
        SandreDbTest::SetUp();
        exec(QStringLiteral(
            "INSERT INTO L_TYPE_LOCPT (CODE, CATEGORIE, FILE) VALUES ('A2', 'A', 'E'), ('P1', 'P', 'E'), ('A1', 'A', 'R');"
            "INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE, SY_SANDRE) VALUES ('P', 'Plante', '33063', 'SYS'),"
            " ('Q', 'Quai', '  ', NULL), ('R', 'Rive', NULL, 'SYR');"
            "INSERT INTO T_PT_MESURE (CODE_PTM, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, PMO_LOC_GLOBALE) VALUES"
            " (1, 'P', 'STEP', '3', 'A2'), (2, 'P', 'STEP', '3', 'P1'), (3, 'SYS', 'COLL', '2', 'A1'),"
            " (4, 'SYS', 'COLL', '2', 'P1'), (5, 'SYS', 'STEP', '2', 'A1')"));
        // The period is the calendar year 2023, with collection systems included.
        choice.period = {QDate(2023, 1, 1), QDate(2023, 12, 31)};
        choice.networks = true;
    }
    // Adds one measurement of parameter 1305 at a point, with the given date and finality.
    static void measure(int point, const char* when, const char* finality = "1")
    {
        exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, FINALITE, CODE_PARAM) VALUES (%1, '%2', '%3', '1305')")
                 .arg(point)
                 .arg(QLatin1String(when), QLatin1String(finality)));
    }
    // The checks read this choice at each call, so a test may change it after building `checks`.
    ExportChoice choice;
};

} // namespace

// Only points whose location has category A count: a measurement at point 2 (P1) leaves the count
// at 0.
TEST_F(ExportChecksTest, MeasurementsCountAtRegulatoryPointsOnlyAndByFinality)
{
    ExportChecks checks(c(), choice);
    measure(2, "2023-05-01"); // a physical point
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).total(), 0);
    EXPECT_FALSE(checks.CheckaData(QStringLiteral("P")));
    measure(1, "2023-05-01", "11");
    EXPECT_FALSE(checks.CheckaData(QStringLiteral("P"))); // "Autosurveillance": not finality 11
    // With the campaign's finality selected instead, the finality-11 row at point 1 counts.
    choice.autosurveillance = false;
    choice.rsde = true;
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).measurements, 1);
    EXPECT_TRUE(checks.CheckaData(QStringLiteral("P")));
    // "Stations" unticked: no plant data; ticked without a finality: the
    // micropollutant campaign's.
    choice.stations = false;
    EXPECT_FALSE(checks.CheckaData(QStringLiteral("P")));
    choice.stations = true;
    choice.rsde = false;
    EXPECT_TRUE(checks.CheckaData(QStringLiteral("P")));
    choice.autosurveillance = true;
    // The count stays at 1 after a finality-2 row is added with autosurveillance back on.
    measure(1, "2023-05-02", "2");
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).measurements, 1);
}

// The period ends at the close of 2023-12-31, times included. Rows at 2022-12-31 23:59 and on
// 2024-01-01 are left out, and rows at 10:00 and 23:30 on the last day count.
TEST_F(ExportChecksTest, TheWholeLastDayCountsAndNothingAfter)
{
    ExportChecks checks(c(), choice);
    exec(QStringLiteral(
        "INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, FINALITE) VALUES"
        " ('P', 'STEP', '3', '2022-12-31 23:59', '1', '1'), ('P', 'STEP', '3', '2024-01-01', '1', '1')"));
    measure(1, "2024-01-01");
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).total(), 0);
    exec(QStringLiteral("INSERT INTO T_EVENEMENT (CODE_OUVR, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_EV, TYPE_EV, FINALITE)"
                        " VALUES ('P', 'STEP', '3', '2023-12-31 10:00', '1', '1')"));
    measure(1, "2023-12-31 23:30");
    const PlantCounts counts = checks.plantCounts(QStringLiteral("P"));
    EXPECT_EQ(counts.events, 1);
    EXPECT_EQ(counts.measurements, 1);
}

// A comment counts when its span meets the period. 'hiver' overlaps the start and 'fin d'année'
// begins on the last day, giving 2. Reuse counts by year, and only the plant's STEP rows count.
TEST_F(ExportChecksTest, CommentsMeetingThePeriodAndReuseByYears)
{
    ExportChecks checks(c(), choice);
    exec(QStringLiteral(
        "INSERT INTO T_COMMENTAIRE (CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, DATE_DEBUT, DATE_FIN, COMMENTAIRE) VALUES"
        " ('P', 'STEP', '3', '2022-12-15', '2023-01-15', 'hiver'), ('P', 'STEP', '3', '2022-01-01', '2022-12-31', 'avant'),"
        " ('P', 'STEP', '3', '2023-12-31 18:00', '2024-02-01', 'fin d''année'), ('P', 'STEP', '3', '2024-01-01', '2024-01-31', 'après');"
        "INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, TYPE_REUT, ANNEE, VALEUR_REUT) VALUES"
        " ('P', 'STEP', '3', 'AGRI', 2023, 1), ('P', 'STEP', '3', 'AGRI', 2024, 1), ('P', 'STEP', '3', 'AGRI', 2025, 1),"
        " ('P', 'COLL', '3', 'AGRI', 2024, 1)"));
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).comments, 2);
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).reuse, 1);
    // This period touches 2024 and 2025, so two STEP reuse rows count. The COLL row of 2024 does
    // not.
    choice.period = {QDate(2024, 7, 1), QDate(2025, 6, 30)};
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).reuse, 2);
}

// Destinations are attributed through the connection's upstream work. Connection 1 (P) has one
// sludge row in the period, since the 2024 row falls outside. Connection 2 (SYS) gives its
// by-product to the network.
TEST_F(ExportChecksTest, DestinationsByTheirUpstreamWork)
{
    ExportChecks checks(c(), choice);
    exec(QStringLiteral(
        "INSERT INTO T_CONNEXION (CODE_CONNEXION, CODE_OUVRAGE_AMONT, TYPE_OUVRAGE_AMONT, TYPE_OUVRAGE_AVAL, NATURE_FLUX)"
        " VALUES (1, 'P', '4', 'U', '2'), (2, 'SYS', '3', 'U', '3');"
        "INSERT INTO T_DEST_BOUES (CODE_CONNEXION, DATE_DEBUT, PERIODE, MS) VALUES (1, '2023-12-31', '365', 1), (1, '2024-01-01', '1', 1);"
        "INSERT INTO T_SOUS_PRODUITS (CODE_CONNEXION, CODE_PARAM, DATE_DEBUT, VAL_CARACT) VALUES (2, '1099', '2023-06-30', 1)"));
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).sludge, 1);
    EXPECT_EQ(checks.plantCounts(QStringLiteral("P")).byProducts, 0);
    EXPECT_EQ(checks.networkCounts(QStringLiteral("SYS")).byProducts, 1);
    // P has data as a network through its system SYS and that system's by-product.
    EXPECT_TRUE(checks.CheckaDataRes(QStringLiteral("P")));
}

// A system's measurements count only at its COLL points of category A. Points 4 (physical) and 5
// (typed STEP) give 0, whatever their finality.
TEST_F(ExportChecksTest, CollectionSystems)
{
    ExportChecks checks(c(), choice);
    measure(4, "2023-05-01"); // a physical point of the system
    measure(5, "2023-05-01"); // a row of the system's code marked as a plant's
    EXPECT_EQ(checks.networkCounts(QStringLiteral("SYS")).total(), 0);
    EXPECT_FALSE(checks.CheckaDataRes(QStringLiteral("P")));
    measure(3, "2023-05-01", "11"); // every finality of a collection system
    EXPECT_EQ(checks.networkCounts(QStringLiteral("SYS")).measurements, 1);
    EXPECT_TRUE(checks.CheckaDataRes(QStringLiteral("P")));
    EXPECT_FALSE(checks.CheckaDataRes(QStringLiteral("Q"))); // no system
    choice.networks = false;
    EXPECT_FALSE(checks.CheckaDataRes(QStringLiteral("P")));
    // The system is read from the plant's SY_SANDRE.
    EXPECT_EQ(checks.collectionSystem(QStringLiteral("P")), QStringLiteral("SYS"));
}

// A commune of blanks only counts as none.
TEST_F(ExportChecksTest, CommunesAndTheSelection)
{
    ExportChecks checks(c(), choice);
    EXPECT_TRUE(checks.CheckaInsee(QStringLiteral("P")));
    EXPECT_FALSE(checks.CheckaInsee(QStringLiteral("Q"))); // blanks only
    EXPECT_FALSE(checks.CheckaInsee(QStringLiteral("R"))); // none
    EXPECT_FALSE(checks.CheckaInsee(QStringLiteral("absent")));
    const QList<ExportPlant> plants = {{QStringLiteral("P"), QStringLiteral("Plante")},
                                       {QStringLiteral("Q"), QStringLiteral("Quai")},
                                       {QStringLiteral("R"), QStringLiteral("Rive")}};
    // A selection passes when at least one selected plant has a commune. P makes {0, 2} pass, {1,
    // 2} has none and the empty selection fails.
    EXPECT_TRUE(checks.CheckInsee(plants, {0, 2}));
    EXPECT_FALSE(checks.CheckInsee(plants, {1, 2}));
    EXPECT_FALSE(checks.CheckInsee(plants, {}));
    // A list of one plant is checked whatever the selection.
    EXPECT_FALSE(checks.CheckInsee({plants.at(1)}, {0}));
    EXPECT_TRUE(checks.CheckInsee({plants.at(0)}, {}));

    measure(1, "2023-05-01");
    // CheckData follows the same rule with the plant data: only P has a measurement in the period.
    EXPECT_TRUE(checks.CheckData(plants, {0}));
    EXPECT_FALSE(checks.CheckData(plants, {1, 2}));
    EXPECT_TRUE(checks.CheckData({plants.at(0)}, {}));
}

// A plant with this quoted code exists and has no data, so every count is 0 and every check fails.
// Had the code been placed in the statement text, its always-true condition would have matched P's
// and SYS's rows.
TEST_F(ExportChecksTest, CodesAreValuesNotStatementText)
{
    ExportChecks checks(c(), choice);
    measure(1, "2023-05-01");
    exec(QStringLiteral("INSERT INTO T_STEP (S_ID, S_NOM, S_C_INSEE) VALUES ('x'' OR ''a''=''a', 'Injection', NULL)"));
    const QString code = QStringLiteral("x' OR 'a'='a");
    EXPECT_EQ(checks.plantCounts(code).total(), 0);
    EXPECT_EQ(checks.networkCounts(code).total(), 0);
    EXPECT_FALSE(checks.CheckaInsee(code));
    EXPECT_FALSE(checks.CheckaDataRes(code));
}
