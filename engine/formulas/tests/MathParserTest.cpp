// The expression evaluator, without a database.

#include "engine/formulas/MathParser.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quendal::formulas;

namespace {

// The expected result of 0^-1; infinities are compared with EXPECT_EQ, since the test skips
// EXPECT_DOUBLE_EQ for them.
constexpr double kInf = std::numeric_limits<double>::infinity();

// When errorAtSet is 0 but error is not, the text reads well but fails on evaluation, for example
// an unknown name (3) or a division by zero (101).
struct Case {
    const char* expression;
    int errorAtSet;  // the code right after setting Expression
    int error;       // the code after Parse
    double result;   // ParserResult after Parse
};

// x = 5 and y = 2 are defined for every case.
const Case kCases[] = {
    // Empty texts.
    {"", 0, 0, 0},
    {"()", 0, 0, 0},
    // Priorities and signs.
    {"2^3^2", 0, 0, 64},
    {"-2^2", 0, 0, 4},
    {"2^-2", 0, 0, 0.25},
    {"2*3^2", 0, 0, 18},
    {"--3", 0, 0, 3},
    {"---3", 0, 0, -3},
    {"+3", 0, 0, 3},
    {"2*+3", 0, 0, 6},
    {"2-3-4", 0, 0, -5},
    {"12/3/2", 0, 0, 2},
    // Implicit multiplication, blanks.
    {"2x", 0, 0, 10},
    {"2(3)", 0, 0, 6},
    {"(1)(2)", 0, 0, 2},
    {"x y", 0, 0, 10},
    {"2 3", 0, 0, 23},
    {"1/2x", 0, 0, 2.5},
    {"1 000,5", 0, 0, 1000.5},
    // Exponent marker.
    {"2e3", 0, 0, 2000},
    {"1.5e2", 0, 0, 150},
    {"1/2e2", 0, 0, 50},
    {"2e 3", 0, 0, 2000},
    {"1e-3", 0, 3, 1},
    // Decimal separators.
    {"1,5", 0, 0, 1.5},
    {"1.5", 0, 0, 1.5},
    {"5.", 0, 0, 5},
    {".5", 0, 0, 0.5},
    {"max(1,2)", 0, 0, 1.2},
    {"1.2.3", 4, 4, 0},
    {".", 4, 4, 0},
    // Parentheses of any kind.
    {"(1+2]", 0, 0, 3},
    {"{2}*[3]", 0, 0, 6},
    // Functions.
    {"max(3;7;5)", 0, 0, 7},
    {"min(3;7;5)", 0, 0, 3},
    {"sum(1;2;3)", 0, 0, 6},
    {"max(2)", 0, 0, 2},
    {"max()", 0, 7, 0},
    {"logn(2;8)", 0, 0, 3},
    {"SQRT(4)", 0, 0, 2},
    {"sqr(3)", 0, 0, 9},
    {"cos(0)+exp(0)", 0, 0, 2},
    {"sin(0)+tan(0)+atan(0)", 0, 0, 0},
    {"log(100)", 0, 0, 2},
    {"ln(1)", 0, 0, 0},
    {"acos(1)", 0, 0, 0},
    {"int(-2.7)", 0, 0, -2},
    {"frac(-2.5)", 0, 0, -0.5},
    {"abs(-3)", 0, 0, 3},
    {"ceil(2.1)", 0, 0, 3},
    {"floor(-2.1)", 0, 0, -3},
    {"ldexp(3;2)", 0, 0, 12},
    {"ldexp(1;2.5)", 0, 0, 4},
    {"lnxp1(0)", 0, 0, 0},
    {"sign(-4)", 0, 0, -1},
    {"sign(0)", 0, 0, 0},
    {"sign(0.1)", 0, 0, 1},
    {"sin cos(0)", 0, 0, std::sin(1.0)},
    // roundto: halves to even, decimal scale factors.
    {"roundto(2.345;-2)", 0, 0, 2.35},
    {"roundto(0.125;-2)", 0, 0, 0.12},
    {"roundto(1234;2)", 0, 0, 1200},
    {"roundto(2.5;0)", 0, 0, 2},
    {"roundto(3.5;0)", 0, 0, 4},
    // Modulo, division, power.
    {"7%3", 0, 0, 1},
    {"-7%3", 0, 0, -1},
    {"7.5%2", 0, 0, 1.5},
    {"5%0", 0, 101, 0},
    {"1/0", 0, 101, 0},
    {"5+1/0", 0, 101, 5},
    {"(-8)^(1/3)", 0, 102, 0},
    {"(-8)^3", 0, 0, -512},
    {"0^-1", 0, 0, kInf},
    {"2^0.5", 0, 0, std::sqrt(2.0)},
    // Domains.
    {"sqrt(-1)", 0, 103, 0},
    {"ln(0)", 0, 103, 0},
    {"log(-5)", 0, 103, 0},
    {"asin(2)", 0, 103, 0},
    {"lnxp1(-1)", 0, 103, 0},
    {"logn(1;5)", 0, 103, 0},
    {"logn(-2;8)", 0, 103, 0},
    // Syntax.
    {"2+", 14, 14, 0},
    {"*2", 5, 5, 0},
    {"+", 0, 0, 0},
    {"-", 0, 7, 0},
    {"(2", 10, 10, 0},
    {"(", 10, 10, 0},
    {"2)", 9, 9, 0},
    {"sin 2", 6, 6, 0},
    {"sin", 6, 6, 0},
    {"sin()", 0, 7, 0},
    {"(2+)", 12, 12, 0},
    {";2", 13, 13, 0},
    {"(;2)", 13, 13, 0},
    {"max(1;;2)", 8, 8, 0},
    {"max(1;)", 12, 12, 0},
    {"1;2", 0, 1, 1},
    {"2#3", 2, 2, 0},
    {"abc", 0, 3, 0},
    {"2 neg 3", 0, 1, 2},
    {"neg 3", 5, 5, 0},
    {"2*/3", 5, 5, 0},
    {"sin+2", 6, 6, 0},
    {"2\xC3\xA9", 2, 2, 0}, // a letter with an accent
};

// Rules the table pins down: ^ associates left and a leading minus binds before it, so 2^3^2 is 64
// and -2^2 is 4. A comma is a decimal separator, so max(1,2) is 1.2 and arguments use ';'. Blanks
// between digits join them, so 2 3 is 23. Juxtaposition multiplies, so 1/2x is (1/2)*5 = 2.5.
class ExpressionTable : public ::testing::TestWithParam<Case> {};

// The result is checked even for failing cases, because a failed Parse can leave a partial value:
// 5+1/0 leaves 5.
TEST_P(ExpressionTable, GivesItsValueOrError)
{
    const Case& c = GetParam();
    TcyMathParser p;
    // Setting "Y" defines the y the table uses, since variable names are matched without regard to
    // case.
    p.Variables.SetValue(QStringLiteral("x"), 5);
    p.Variables.SetValue(QStringLiteral("Y"), 2);
    p.setExpression(QString::fromUtf8(c.expression));
    // setExpression already reports errors found while reading the text; Parse either keeps that
    // code or sets one of its own.
    EXPECT_EQ(p.GetLastError(), c.errorAtSet);
    EXPECT_EQ(p.Parse(), c.error == 0);
    EXPECT_EQ(p.GetLastError(), c.error);
    if (std::isinf(c.result))
        EXPECT_EQ(p.ParserResult(), c.result);
    else
        EXPECT_DOUBLE_EQ(p.ParserResult(), c.result);
    // The message must be the one GetErrorString gives for the expected code, including the empty
    // text for 0.
    EXPECT_EQ(p.GetLastErrorString(), GetErrorString(c.error));
}

// Each table row becomes its own test, named "case" followed by its index.
INSTANTIATE_TEST_SUITE_P(Cases, ExpressionTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

// A digit count of 21 raises no error code but throws RoundToArgumentError out of Parse. A count
// of 20 is accepted, and rounding 1 to a multiple of 10^20 gives 0.
TEST(MathParser, RoundToOutsideTwentyDigitsRaisesArgumentError)
{
    TcyMathParser p;
    p.setExpression(QStringLiteral("roundto(1;21)"));
    EXPECT_EQ(p.GetLastError(), 0);
    try {
        p.Parse();
        FAIL() << "no exception";
    } catch (const RoundToArgumentError& e) {
        EXPECT_STREQ(e.what(), "Argument incorrect");
    }
    p.setExpression(QStringLiteral("roundto(1;20)"));
    EXPECT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 0);
}

// Codes outside the known set, here 15 and -1, give the empty text, as 0 does.
TEST(MathParser, ErrorMessagesInEnglish)
{
    const std::pair<int, const char*> messages[] = {
        {0, ""},
        {1, "Cannot parse"},
        {2, "Invalid car"},
        {3, "Unknown function or variable"},
        {4, "Invalid float number"},
        {5, "Operator cannot be placed here"},
        {6, "A function must be followed by left parentese"},
        {7, "Not enough arguments or operands"},
        {8, "Missing argument after separator"},
        {9, "Missing at least one left parentese"},
        {10, "Missing at least one right parentese"},
        {11, "Left parentese cannot be placed here"},
        {12, "Right parentese cannot be placed here"},
        {13, "Separator cannot be placed here"},
        {14, "Operator must be followed by argument"},
        {100, "Invalid operation"},
        {101, "Division by zero"},
        {102, "Invalid use of power function"},
        {103, "Invalid parameter value for function"},
        {15, ""},
        {-1, ""},
    };
    for (const auto& [code, text] : messages)
        EXPECT_EQ(GetErrorString(code), QString::fromLatin1(text)) << code;
}

// A defined variable e takes the place of the exponent marker, so the text means 1*e-3 = 2-3 = -1;
// in the table, with no e defined, it fails with code 3.
TEST(MathParser, ExponentReadsTheVariableENamedSo)
{
    TcyMathParser p;
    p.Variables.SetValue(QStringLiteral("e"), 2);
    p.setExpression(QStringLiteral("1e-3"));
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), -1); // 1 * e - 3
}

// The text is kept and variables are looked up on each Parse. The first Parse fails with code 3;
// then A=4 gives 2*4+1 = 9, and a=10 replaces that same variable, giving 21.
TEST(MathParser, VariablesAreReadAtEachParse)
{
    TcyMathParser p;
    p.setExpression(QStringLiteral("2*a+1"));
    EXPECT_EQ(p.GetLastError(), 0);
    EXPECT_FALSE(p.Parse());
    EXPECT_EQ(p.GetLastError(), 3);
    p.Variables.SetValue(QStringLiteral("A"), 4);
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 9);
    p.Variables.SetValue(QStringLiteral("a"), 10);
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 21);
    EXPECT_EQ(p.Expression(), QStringLiteral("2*a+1"));
}

// Setting a new text resets the error code to 0, so the failure of "2+" does not carry over; that
// failed Parse left the result at 0.
TEST(MathParser, ACorrectTextClearsTheFormerError)
{
    TcyMathParser p;
    p.setExpression(QStringLiteral("2+"));
    EXPECT_EQ(p.GetLastError(), 14);
    EXPECT_FALSE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 0);
    p.setExpression(QStringLiteral("2+3"));
    EXPECT_EQ(p.GetLastError(), 0);
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 5);
}

// Names are stored in lower case, and Add keeps the first value when the name exists in another
// case. SetValue adds a missing name, which puts beta at index 1 and brings Count to 2.
TEST(MathParser, VariableTable)
{
    TVariables v;
    EXPECT_EQ(v.Add(QStringLiteral("Alpha"), 1), 0);
    EXPECT_EQ(v.Add(QStringLiteral("ALPHA"), 7), 0); // exists: value unchanged
    EXPECT_EQ(v.Values(0), 1);
    EXPECT_EQ(v.Names(0), QStringLiteral("alpha"));
    v.SetValue(QStringLiteral("alpha"), 3);
    v.SetValue(QStringLiteral("beta"), 4);
    double value = 0;
    EXPECT_TRUE(v.GetValue(QStringLiteral("BETA"), value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(v.GetValue(QStringLiteral("gamma"), value));
    EXPECT_EQ(v.GetIndex(QStringLiteral("Beta")), 1);
    EXPECT_EQ(v.Count(), 2);
    v.Clear();
    EXPECT_EQ(v.Count(), 0);
}

// The built-in table has 32 entries with opNone first. GetOperationIndex ignores case while
// GetOperationInfo needs the exact stored name. ValidVariableName trims blanks and refuses
// operation names, e, leading digits, other symbols and accented letters.
TEST(MathParser, OperationTableAndNames)
{
    TcyMathParser p;
    ASSERT_EQ(p.OperationsCount(), 32);
    EXPECT_EQ(p.Operations(0).ID, TOperationID::opNone);
    EXPECT_EQ(p.Operations(7).Name, QStringLiteral("neg"));
    EXPECT_EQ(p.Operations(7).Priority, 4);
    EXPECT_EQ(p.Operations(27).Arguments, -1);
    EXPECT_EQ(p.GetOperationIndex(QStringLiteral("SQRT")), 17);
    EXPECT_EQ(p.GetOperationIndex(QStringLiteral("nope")), -1);
    EXPECT_EQ(p.GetOperationInfo(QStringLiteral("roundto")).ID, TOperationID::OpRoundTo);
    EXPECT_EQ(p.GetOperationInfo(QStringLiteral("ROUNDTO")).ID, TOperationID::opNone); // exact name only

    const std::pair<const char*, bool> names[] = {
        {"x", true},      {"_a1", true},  {"  Rate_2\t", true}, {"e", false},   {"sin", false},
        {"neg", false},   {"1a", false},  {"a-b", false},       {"", false},    {"   ", false},
        {"\xC3\xA9t\xC3\xA9", false},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(p.ValidVariableName(QString::fromUtf8(name)), valid) << name;
}

// AddCustomOperation refuses an existing or empty name and appends otherwise, taking the table
// from 32 to 34 entries.
TEST(MathParser, CustomOperationsAndRenaming)
{
    TcyMathParser p;
    EXPECT_FALSE(p.AddCustomOperation(QStringLiteral("sin"), 1, 0));
    EXPECT_FALSE(p.AddCustomOperation(QString(), 1, 0));
    ASSERT_TRUE(p.AddCustomOperation(QStringLiteral("Twice"), 1, 0));
    ASSERT_TRUE(p.AddCustomOperation(QStringLiteral("plus"), 2, 1));
    EXPECT_EQ(p.OperationsCount(), 34);

    // Without a handler a custom operation gives 0.
    p.setExpression(QStringLiteral("twice(4)+1"));
    // Without a handler the custom function yields 0, so twice(4)+1 is 1.
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 1);

    // The names reach the handler in lower case. For 10 plus 3 the handler returns args[1]-args[0]
    // = 7, so args[0] holds 3 and args[1] holds 10.
    QStringList seen;
    p.OnCustomOperationParse = [&seen](TcyMathParser&, const QString& name, const std::vector<double>& args,
                                       double& result) {
        seen << name;
        if (name == QLatin1String("twice"))
            result = 2 * args[0];
        else
            result = args[1] - args[0]; // pop order: the last operand first
    };
    // Parsing the same text again now calls the handler: 2*4+1 = 9.
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 9);
    p.setExpression(QStringLiteral("10 plus 3"));
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 7);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("twice"), QStringLiteral("plus")}));

    // A renamed function is known by its new name only.
    EXPECT_FALSE(p.RenameOperation(QStringLiteral("sqrt"), QStringLiteral("max")));
    // The rename to max fails since that name is in use; this one finds SQRT whatever its case,
    // and racine then matches in any case. sqrt becomes an unknown variable, reported only by
    // Parse.
    ASSERT_TRUE(p.RenameOperation(QStringLiteral("SQRT"), QStringLiteral("Racine")));
    p.setExpression(QStringLiteral("racine(9)"));
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 3);
    // The old name is now an unknown variable, multiplied by (9).
    p.setExpression(QStringLiteral("sqrt(9)"));
    EXPECT_EQ(p.GetLastError(), 0);
    EXPECT_FALSE(p.Parse());
    EXPECT_EQ(p.GetLastError(), 3);
}

// With lognNumber the number comes first and the base second, so logn(8;2) is 3. Base 1 gives code
// 103, as logn(1;5) does in the default order.
TEST(MathParser, LognWithTheNumberFirst)
{
    TcyMathParser p;
    p.LognFirstArg = TLognFirstArg::lognNumber;
    p.setExpression(QStringLiteral("logn(8;2)"));
    ASSERT_TRUE(p.Parse());
    EXPECT_DOUBLE_EQ(p.ParserResult(), 3);
    p.setExpression(QStringLiteral("logn(5;1)"));
    EXPECT_FALSE(p.Parse());
    EXPECT_EQ(p.GetLastError(), 103);
}

// max gives 2 when NaN is written first but NaN when it is written last, so with a NaN argument
// the result depends on argument order.
TEST(MathParser, NotANumberIsPassedOverByMaxUnlessWrittenLast)
{
    TcyMathParser p;
    p.Variables.SetValue(QStringLiteral("n"), std::nan(""));
    p.setExpression(QStringLiteral("max(n;2;1)"));
    ASSERT_TRUE(p.Parse());
    EXPECT_EQ(p.ParserResult(), 2);
    p.setExpression(QStringLiteral("max(1;2;n)"));
    ASSERT_TRUE(p.Parse());
    EXPECT_TRUE(std::isnan(p.ParserResult()));
}

} // namespace
