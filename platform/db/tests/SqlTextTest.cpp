/*
 * Tests the SQL text helpers: rewriting named parameters to positional ones, splitting a script
 * into statements, quoting identifiers and parsing decimals written the French or the English way.
 * It also tests the Value helpers for typed nulls, optionals and exact double formatting. Most
 * checks are table-driven, so a new case is one more entry.
 */
#include "platform/db/SqlText.h"
#include "platform/db/Value.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal::db;

// Holds an input SQL, the expected rewritten text and the parameter names in order of first use.
// The second case shows that names are stored upper-cased: ":b" comes first yet is listed as "B".
struct ParamCase {
    const char* sql;
    const char* text;
    QStringList names;
};

class NamedParameters : public ::testing::TestWithParam<ParamCase> {};

TEST_P(NamedParameters, AreReplacedByPositions)
{
    const ParamCase& c = GetParam();
    // The cases are built with fromUtf8 because some char literals carry accented names such as
    // ANNÉE_1.
    const ParsedSql p = parseNamedParameters(QString::fromUtf8(c.sql));
    EXPECT_EQ(p.text, QString::fromUtf8(c.text));
    EXPECT_EQ(p.names, c.names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamedParameters,
    ::testing::Values(
        ParamCase{"SELECT * FROM T_STEP WHERE S_ID = :S_ID", "SELECT * FROM T_STEP WHERE S_ID = $1", {"S_ID"}},
        // A name used twice (in any case) is one parameter.
        ParamCase{"SELECT :A, :b, :a, :B", "SELECT $1, $2, $1, $2", {"A", "B"}},
        // Text in quotes is left alone, doubled quotes included.
        ParamCase{"SELECT ':X', 'l''eau :Y', :Z", "SELECT ':X', 'l''eau :Y', $1", {"Z"}},
        // Casts are not parameters.
        ParamCase{"SELECT :D::date, x::text FROM t", "SELECT $1::date, x::text FROM t", {"D"}},
        // Quoted identifiers and comments are left alone.
        ParamCase{"SELECT \"a:b\" -- :C\n, :E /* :F */", "SELECT \"a:b\" -- :C\n, $1 /* :F */", {"E"}},
        // Dollar-quoted bodies and E'' strings with escaped quotes.
        ParamCase{"DO $$ BEGIN PERFORM :X; END $$; SELECT E'\\':Y', :Z",
                  "DO $$ BEGIN PERFORM :X; END $$; SELECT E'\\':Y', $1", {"Z"}},
        // Accented names and digits in names.
        ParamCase{"UPDATE T SET A = :ANNÉE_1", "UPDATE T SET A = $1", {"ANNÉE_1"}},
        // A colon not followed by a name stays.
        ParamCase{"SELECT a[1:2], ': '", "SELECT a[1:2], ': '", {}}));

TEST(SplitStatements, CutsAtSemicolonsOutsideLiteralsAndComments)
{
    // Holds six pieces. The comment-only piece and the blank "  ;  " piece hold no statement and
    // are dropped, which leaves four.
    const QString script = QStringLiteral(
        "-- en-tête\n"
        "CREATE TABLE a (x varchar(10) DEFAULT ';');\n"
        "/* commentaire ; seul */;\n"
        "INSERT INTO a VALUES ('l''eau; ici');\n"
        "CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; $body$ LANGUAGE sql;\n"
        "  ;  \n"
        "SELECT 1");
    const QStringList s = splitStatements(script);
    ASSERT_EQ(s.size(), 4);
    // A leading comment stays attached to the statement after it, and the terminating semicolon is
    // removed.
    EXPECT_EQ(s[0], QStringLiteral("-- en-tête\nCREATE TABLE a (x varchar(10) DEFAULT ';')"));
    EXPECT_EQ(s[1], QStringLiteral("INSERT INTO a VALUES ('l''eau; ici')"));
    // The semicolon inside the $body$ dollar-quoted body does not cut the statement.
    EXPECT_EQ(s[2], QStringLiteral("CREATE FUNCTION f() RETURNS int AS $body$ SELECT 1; $body$ LANGUAGE sql"));
    EXPECT_EQ(s[3], QStringLiteral("SELECT 1"));
}

TEST(QuoteIdentifier, DoublesInnerQuotes)
{
    // The inner quote is doubled and the whole name is wrapped in double quotes: base"x becomes
    // "base""x".
    EXPECT_EQ(quoteIdentifier(QStringLiteral("base\"x")), QStringLiteral("\"base\"\"x\""));
}

TEST(ParseDecimal, AcceptsPointOrCommaAndBlanksAsThousands)
{
    struct Case {
        QString text;
        std::optional<double> value;
    };
    // A space, a no-break space or a narrow no-break space is accepted as a thousands separator.
    // Empty text, letters, a second decimal comma and a trailing unit all give nullopt.
    const Case cases[] = {
        {"12,5", 12.5},
        {"12.5", 12.5},
        {"-0,001", -0.001},
        {"1 234,5", 1234.5},
        {QString::fromUtf8("1\u00A0234,5"), 1234.5},
        {QString::fromUtf8("1\u202F234,5"), 1234.5},
        {"+3", 3.0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1,2,3", std::nullopt},
        {"12,5 mg", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDecimal(c.text), c.value) << c.text.toStdString();
}

TEST(Values, NullOfTypeIsNullAndTyped)
{
    const QVariant v = nullOf(FieldType::Integer);
    EXPECT_TRUE(v.isNull());
    // The null still carries the qint64 type for an Integer field.
    EXPECT_EQ(v.metaType(), QMetaType::fromType<qint64>());
    EXPECT_TRUE(fromOptional(std::optional<QDate>()).isNull());
    EXPECT_EQ(toDate(fromOptional(std::optional<QDate>(QDate(2026, 1, 2)))), QDate(2026, 1, 2));
}

TEST(Values, FormatDoubleReadsBackExactly)
{
    // formatDouble must print enough digits for parseDecimal to read back the same double,
    // including for 1/3 and 1e-300.
    for (double d : {0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, -2.5})
        EXPECT_EQ(parseDecimal(QString::fromLatin1(formatDouble(d))).value(), d);
    // Integral values are printed without a decimal point.
    EXPECT_EQ(formatDouble(2.0), QByteArray("2"));
}
