/*
 * Checks the lookup functions that turn parameter, location, commune and unit codes into text. The
 * fixture builds and fills small lookup tables once per suite, and each test connects the shared
 * module to that database before calling the functions. Missing rows and null columns come back as
 * empty text. Code values containing quotes or SQL syntax are matched as literals, while a bad
 * column name raises DbError. Coefficients print with a decimal comma, and a closed connection
 * raises DbError except for a blank commune code.
 */
#include "shell/core/Lookups.h"
#include "shell/core/ModuleDonnees.h"
#include "shell/testsupport/ConnectedModule.h"

#include "platform/testsupport/QtPrinters.h"
#include "platform/testsupport/TestDatabase.h"

#include <gtest/gtest.h>

using namespace quendal;

namespace {

class LookupsTest : public testsupport::DatabaseTest {
protected:
    // The tables are created once for the whole suite, so tests that change rows, such as the
    // coefficient update, must not rely on one another's data. The composite key (code,
    // code_unite_s) lets one parameter have several source units.
    static void SetUpTestSuite()
    {
        DatabaseTest::SetUpTestSuite();
        auto c = database().connect();
        c->exec(QStringLiteral(
            "CREATE TABLE l_unites (code_unite varchar(5) NOT NULL PRIMARY KEY, libelle varchar(50));"));
        c->exec(QStringLiteral(
            "CREATE TABLE l_j_param_unite (code varchar(5) NOT NULL, code_unite_s varchar(5) NOT NULL DEFAULT '0',"
            " code_unite_t varchar(5), coef double precision DEFAULT 1, code_unite_sb varchar(5) DEFAULT '0',"
            " code_unite_tb varchar(5), coef_b double precision, code_unite_sm varchar(5) DEFAULT '0',"
            " code_unite_tm varchar(5), coef_m double precision, PRIMARY KEY (code, code_unite_s))"));
        c->exec(QStringLiteral(
            "CREATE TABLE l_j_param_unite_vlc (code varchar(5) NOT NULL, code_unite_s varchar(5) NOT NULL,"
            " code_unite_t varchar(5), coef double precision, PRIMARY KEY (code, code_unite_s))"));
        c->exec(QStringLiteral(
            "CREATE TABLE l_type_locpt (code varchar(4) NOT NULL PRIMARY KEY, f_analysee varchar(5), support varchar(3))"));
        c->exec(QStringLiteral(
            "CREATE TABLE l_param_as (code varchar(5) NOT NULL PRIMARY KEY, insituanalyse varchar(1) DEFAULT '1')"));
        c->exec(QStringLiteral(
            "CREATE TABLE l_communes (numero varchar(5) NOT NULL PRIMARY KEY, dep varchar(3))"));
        // In SQL, 'X''1' stores the code X'1 with a real quote, so the lookups must carry it as a
        // value and not as query text.
        c->exec(QStringLiteral(
            "INSERT INTO l_unites VALUES ('162', 'mg/L'), ('175', 'kg/j'), ('137', 'µg/L'), ('40', 'mg(O2)/L'),"
            " ('X''1', 'unité d''essai')"));
        // 1313: two source units; the first by source unit is the one read.
        c->exec(QStringLiteral(
            "INSERT INTO l_j_param_unite VALUES"
            " ('1313', '40', '162', 0.001, '0', '175', 2.5, '0', '137', 1000),"
            " ('1313', '162', '40', 1, '0', '162', 3, '0', '162', 4),"
            " ('1314', 'X''1', 'X''1', NULL, '0', NULL, NULL, '0', NULL, NULL)"));
        c->exec(QStringLiteral("INSERT INTO l_j_param_unite_vlc VALUES ('1799', '175', '175', 1000)"));
        c->exec(QStringLiteral("INSERT INTO l_type_locpt VALUES ('A3', '23', '3'), ('A6', '108', '6')"));
        // in situ is read from insituanalyse: 1313 gives 2 and 1302 gives 1, and an unknown code
        // has no row.
        c->exec(QStringLiteral("INSERT INTO l_param_as VALUES ('1313', '2'), ('1302', '1')"));
        c->exec(QStringLiteral("INSERT INTO l_communes VALUES ('33063', '33'), ('2A004', '2A')"));
    }
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The lookup functions use the module's connection, so it has to point at the suite's
        // database before each test.
        module.connect(database().params());
    }
    void TearDown() override
    {
        DatabaseTest::TearDown();
    }
    testsupport::ConnectedModule module;
};

} // namespace

TEST_F(LookupsTest, UnitsByColumnSetAndKind)
{
    struct Case {
        const char* param;
        const char* field;
        const char* kind;
        const char* expected;
    };
    // For 1313, source 162 is read before 40, so its row gives target 40 (label mg(O2)/L), coef 1,
    // coef_b 3 and coef_m 4. The kind letter picks what comes back: L is the label, C is the code,
    // and V is the coefficient that pairs with the named target column.
    const Case cases[] = {
        {"1313", "CODE_UNITE_T", "L", "mg(O2)/L"}, // row of source unit 162 comes first
        {"1313", "CODE_UNITE_T", "C", "40"},
        {"1313", "CODE_UNITE_T", "V", "1"},
        {"1313", "CODE_UNITE_TB", "V", "3"},       // COEF_B, never COEF
        {"1313", "CODE_UNITE_TM", "V", "4"},
        {"1313", "CODE_UNITE_S", "L", "mg/L"},
        {"1314", "CODE_UNITE_T", "L", "unité d'essai"}, // a code with a quote
        {"1314", "CODE_UNITE_T", "V", ""},          // a null coefficient
        {"9999", "CODE_UNITE_T", "L", ""},          // no row
        {"9999", "CODE_UNITE_T", "V", ""},
        {"x' OR '1'='1", "CODE_UNITE_T", "L", ""},  // hostile text is a value
    };
    // Each failure reports its inputs, so the failing case is clear from the output.
    for (const Case& c : cases)
        EXPECT_EQ(GetUnite(QString::fromUtf8(c.param), QString::fromUtf8(c.field), QString::fromUtf8(c.kind)),
                  QString::fromUtf8(c.expected))
            << c.param << " " << c.field << " " << c.kind;
    // The VLC table is read separately. For 1799 the coefficient 1000 prints with no digit
    // grouping.
    EXPECT_EQ(GetUniteVLC("1799", "CODE_UNITE_S", "V"), QStringLiteral("1000"));
    EXPECT_EQ(GetUniteVLC("1799", "CODE_UNITE_S", "L"), QStringLiteral("kg/j"));
    // The field names a column rather than a value, so unknown or empty text fails with DbError
    // instead of matching nothing.
    EXPECT_THROW(GetUnite("1313", "CODE_UNITE_T) OR (1=1", "L"), db::DbError);
    EXPECT_THROW(GetUnite("1313", "", "C"), db::DbError);
}

TEST_F(LookupsTest, CoefficientsInFrenchFormat)
{
    // This changes the suite's shared row for source 162, which is the row 1313 reads.
    conn().exec(QStringLiteral("UPDATE l_j_param_unite SET coef = 0.001 WHERE code_unite_s = '162'"));
    EXPECT_EQ(GetUnite("1313", "CODE_UNITE_T", "V"), QStringLiteral("0,001"));
    // Only the decimal separator changes: 1234567.5 gives "1234567,5", with no thousands
    // separator.
    EXPECT_EQ(formatCoefficient(1234567.5), QStringLiteral("1234567,5"));
}

TEST_F(LookupsTest, LocationParameterAndCommune)
{
    EXPECT_EQ(GetFractionAnalyse("A6"), QStringLiteral("108"));
    EXPECT_EQ(GetSupport("A3"), QStringLiteral("3"));
    EXPECT_EQ(GetSupport("Z9"), QString());
    EXPECT_EQ(GetInSitu("1313"), QStringLiteral("2"));
    EXPECT_EQ(GetInSitu("0000"), QString());
    EXPECT_EQ(GetDep("2A004"), QStringLiteral("2A"));
    EXPECT_EQ(GetDep("99999"), QString());
    // With the connection closed, a blank code returns empty without any query, but a real code
    // reaches the database and throws.
    module.Connection.close();
    EXPECT_EQ(GetDep("   "), QString()); // no query for a blank code
    EXPECT_THROW(GetDep("33063"), db::DbError);
}

// Needs no database. The flux unit depends on the first character and its case: m or µ gives Kg/j,
// n or N gives n/j, and anything else, including M and empty text, gives ?.
TEST(UniteFlux, FromTheFirstCharacter)
{
    struct Case {
        const char* unit;
        const char* flux;
    };
    const Case cases[] = {{"mg/L", "Kg/j"}, {"µg/L", "Kg/j"}, {"n/100mL", "n/j"}, {"NPP/100 mL", "n/j"},
                          {"%", "?"},       {"", "?"},          {"Mg/L", "?"}};
    for (const Case& c : cases)
        EXPECT_EQ(GetUniteFlux(QString::fromUtf8(c.unit)), QString::fromUtf8(c.flux)) << c.unit;
}
