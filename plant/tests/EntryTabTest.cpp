// What the card's entry and reuse tabs read, over PostgreSQL.

#include "plant/tests/PlantDbTest.h"

#include "plant/core/EntryTab.h"

using namespace quendal;
using namespace quendal::plant;
using quendal::planttest::PlantDbTest;

namespace {

class EntryTabTest : public PlantDbTest {
protected:
    void SetUp() override
    {
        PlantDbTest::SetUp();
        // Localisations A4, A8 and A3 are category P and RG is category R. P1 has points at A4 (1
        // and 2), A8 (3) and A3 (4). Only points 1, 6 (RG on P3) and 7 (collection system S1) have
        // a parameter.
        exec(QStringLiteral(
            "TRUNCATE l_type_locpt, j_pmo_param, t_reut;"
            "INSERT INTO L_TYPE_LOCPT (CODE, CATEGORIE, FILE) VALUES ('A4', 'P', 'E'), ('A8', 'P', 'E'),"
            " ('A3', 'P', 'E'), ('RG', 'R', 'E');"
            "INSERT INTO T_PT_MESURE (CODE_PTM, PMO_CODE, CODE_OUVRAGE, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC,"
            " PMO_LOC_GLOBALE) VALUES (1, 'A4a', 'P1', 'STEP', '3', 'A4'), (2, 'A4b', 'P1', 'STEP', '3', 'A4'),"
            " (3, 'A8', 'P1', 'STEP', '3', 'A8'), (4, 'A3', 'P1', 'STEP', '3', 'A3'),"
            " (5, 'A4', 'P2', 'STEP', '3', 'A4'), (6, 'R', 'P3', 'STEP', '3', 'RG'),"
            " (7, 'D1', 'S1', 'COLL', '2', 'A4'), (8, 'A4', 'P3', 'STEP', '3', 'A4');"
            "INSERT INTO J_PMO_PARAM (CODE_PTM, CODE_PARAM) VALUES (1, '1552'), (6, '1313'), (7, '1552')"));
    }
    // The default extra is F_ANALYSEE '23', CODE_REM '1', QUALIF '1' and parameter 1552. FINALITE
    // is always '1'.
    void flow(int ptm, const char* date, double value, const char* extra = "'23', '1', '1', '1552'")
    {
        exec(QStringLiteral("INSERT INTO T_MESURES_STEP (CODE_PTM, DATE_MESURE, VALEUR, F_ANALYSEE, CODE_REM,"
                            " QUALIF, CODE_PARAM, FINALITE) VALUES (%1, '%2', %3, %4, '1')")
                 .arg(ptm)
                 .arg(QString::fromLatin1(date))
                 .arg(value)
                 .arg(QString::fromLatin1(extra)));
    }
};

} // namespace

TEST_F(EntryTabTest, PhysicalPointsWithParameters)
{
    // With the flag false, only STEP points of category P with a parameter count. With the flag
    // true, only collection-system points count, which is why P1 then reports none.
    EXPECT_TRUE(hasParametrisedPhysicalPoint(c(), QStringLiteral("P1"), false));
    EXPECT_FALSE(hasParametrisedPhysicalPoint(c(), QStringLiteral("P2"), false)); // no parameter
    EXPECT_FALSE(hasParametrisedPhysicalPoint(c(), QStringLiteral("P3"), false)); // a regulatory point only
    EXPECT_TRUE(hasParametrisedPhysicalPoint(c(), QStringLiteral("S1"), true));
    EXPECT_FALSE(hasParametrisedPhysicalPoint(c(), QStringLiteral("S1"), false));
    EXPECT_FALSE(hasParametrisedPhysicalPoint(c(), QStringLiteral("P1"), true));
}

// The year's measured flows at A4 and A8 over the days of the year (366 in
// a leap year); values not measured, excluded, of another fraction,
// finality, parameter, year or localisation do not count.
TEST_F(EntryTabTest, MeanFlowsOfALeapYear)
{
    flow(1, "2024-01-01", 300000);
    flow(2, "2024-12-31", 66000); // a second A4 point adds up
    flow(3, "2024-06-01", 36600);
    flow(1, "2024-02-01", 1000, "'23', '0', '1', '1552'");  // not measured
    flow(1, "2024-02-02", 1000, "'23', '5', '1', '1552'");  // uncountable
    flow(1, "2024-02-03", 1000, "'23', '1', '2', '1552'");  // excluded
    flow(1, "2024-02-04", 1000, "'3', '1', '1', '1552'");   // another fraction
    flow(1, "2024-02-05", 1000, "'23', '1', '1', '1420'");  // another parameter
    flow(4, "2024-02-06", 1000);                            // another localisation
    flow(1, "2023-12-31", 1000);                            // another year
    // Only the 2 June flow is inserted afterwards, so it keeps finality '1' while the 1 June flow
    // leaves the count.
    exec(QStringLiteral("UPDATE T_MESURES_STEP SET FINALITE = '2' WHERE DATE_MESURE = '2024-06-01'"));
    flow(3, "2024-06-02", 36600);
    const ReuseIndicators r = readReuseIndicators(c(), QStringLiteral("P1"), 2024);
    // A4 gives (300000 + 66000) / 366 = 1000 and A8 gives 36600 / 366 = 100. The share is 100 /
    // 1000 as a percentage, 10.
    EXPECT_DOUBLE_EQ(r.meanA4, 1000);
    EXPECT_DOUBLE_EQ(r.meanA8, 100);
    EXPECT_DOUBLE_EQ(r.share, 10);
    // 2023: one flow over 365 days, nothing at A8.
    const ReuseIndicators last = readReuseIndicators(c(), QStringLiteral("P1"), 2023);
    EXPECT_DOUBLE_EQ(last.meanA4, 1000.0 / 365);
    // With nothing at A8 the share is 0.
    EXPECT_DOUBLE_EQ(last.share, 0);
}

TEST_F(EntryTabTest, ReuseByUse)
{
    const struct {
        const char* name;
        const char* rows; // TYPE_REUT, VALEUR_REUT pairs
        std::array<double, 6> volumes;
        std::array<double, 6> shares;
    } cases[] = {
        {"none", "", {}, {}},
        {"all zero", "('AGRI', 0), ('GOLF', 0)", {}, {}},
        {"one use", "('INDU', 250)", {0, 0, 0, 250, 0, 0}, {0, 0, 0, 100, 0, 0}},
        {"shares of the reuse", "('AGRI', 300), ('NATU', 100), ('XXXX', 600)", {300, 0, 0, 0, 100, 0},
         {75, 0, 0, 0, 25, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        exec(QStringLiteral("TRUNCATE T_REUT"));
        // An empty pair list is skipped because it would make an empty VALUES clause.
        if (*k.rows)
            exec(QStringLiteral("INSERT INTO T_REUT (S_ID, TYPE_OUVRAGE, TYPE_OUVRAGE_LOC, ANNEE, TYPE_REUT,"
                                " VALEUR_REUT) SELECT 'P1', 'STEP', '3', 2024, t, v FROM (VALUES %1) AS x(t, v)")
                     .arg(QString::fromLatin1(k.rows)));
        // Another plant, another year, the collection system: never counted.
        exec(QStringLiteral("INSERT INTO T_REUT VALUES ('P2', 'STEP', '3', 'AGRI', 2024, 9), ('P1', 'STEP', '3',"
                            " 'AGRI', 2023, 9), ('P1', 'COLL', '2', 'AGRI', 2024, 9)"));
        const ReuseIndicators r = readReuseIndicators(c(), QStringLiteral("P1"), 2024);
        for (int i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(r.volumes[i], k.volumes[i]) << kReuseTypes[i];
            EXPECT_DOUBLE_EQ(r.shares[i], k.shares[i]) << kReuseTypes[i];
        }
    }
}
