// Citation scans, substitution, remark precedence and the prepared formula,
// without a database.

#include "engine/formulas/CompiledFormula.h"
#include "engine/formulas/FormulaText.h"
#include "engine/formulas/MathParser.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal::formulas;

namespace {

// The std::set sorts the points and drops repeats, so the list is ascending with each point once,
// matching how the expected lists are written.
QList<int> cited(const char* formula, char letter)
{
    std::set<int> points;
    addCitedPoints(QString::fromLatin1(formula), QLatin1Char(letter), points);
    return QList<int>(points.begin(), points.end());
}

// A point counts only in the exact form [n].[L] with the capital letter asked for. A blank inside
// the brackets or before the dot, or a lower-case letter, cites nothing, and a point cited twice
// is listed once.
TEST(FormulaText, CitationScans)
{
    const struct {
        const char* formula;
        char letter;
        QList<int> points;
    } cases[] = {
        {"[12].[D]+[15].[D]", 'D', {12, 15}},
        {"[12].[D]*2+[12].[D]", 'D', {12}},
        {"[12].[D]*2", 'C', {}},
        {"([12].[C]*[12].[D]+[15].[C]*[15].[D])/([12].[D]+[15].[D])", 'C', {12, 15}},
        {"([12].[C]*[12].[D]+[15].[C]*[15].[D])/([12].[D]+[15].[D])", 'D', {12, 15}},
        {"[9].[D]+[10].[D]+[100].[D]", 'D', {9, 10, 100}},
        // Capital letters elsewhere are not placeholders.
        {"COS([5].[C])+ABS(2)+[7].[A]", 'C', {5}},
        {"COS([5].[C])+ABS(2)+[7].[A]", 'A', {7}},
        {"COS(0)+DAQ", 'D', {}},
        {"[ 3].[D]+[3] .[D]+[3].[d]", 'D', {}},
        {"", 'D', {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cited(c.formula, c.letter), c.points) << c.formula << " " << c.letter;
}

// valueText writes a number in parentheses with a point and no exponent, to about fifteen
// significant digits. For example, 0.1 + 0.2 gives (0.3), 123456789012345678 gives
// (123456789012346000), and -0.0 gives (0).
TEST(FormulaText, ValuesAreWrittenWithAPointWithoutExponent)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e-5, "(0.00001)"},
        {-3, "(-3)"},
        {0, "(0)"},
        {-0.0, "(0)"},
        {1234.5, "(1234.5)"},
        {0.1 + 0.2, "(0.3)"},
        {1e20, "(100000000000000000000)"},
        {123456789012345678.0, "(123456789012346000)"},
        {2.5e-12, "(0.0000000000025)"},
        {1.0 / 3.0, "(0.333333333333333)"},
        {-1234567.891, "(-1234567.891)"},
    };
    for (const auto& c : cases) {
        // Each written text must parse back to exactly substitutedValue, so the value the
        // evaluator sees is the rounded one, not the raw double.
        EXPECT_EQ(valueText(c.value), QString::fromLatin1(c.text)) << c.value;
        // The evaluator reads the text back as the substituted value.
        TcyMathParser p;
        p.setExpression(valueText(c.value));
        ASSERT_TRUE(p.Parse()) << c.text;
        EXPECT_EQ(p.ParserResult(), substitutedValue(c.value)) << c.text;
    }
    // The raw sum 0.1 + 0.2 is not 0.3 as a double; substitutedValue returns exactly 0.3, the
    // value of its written text.
    EXPECT_EQ(substitutedValue(0.1 + 0.2), 0.3);
}

// PtToZero replaces only the placeholders of the given letter. The Count_C expectations fit a
// count of every capital C, since COS adds one to the first case's total of 3.
TEST(FormulaText, PtToZeroAndCountC)
{
    const struct {
        const char* formula;
        char letter;
        const char* zeroed;
    } cases[] = {
        {"[12].[D]+[15].[D]*[12].[D]", 'D', "(0)+(0)*(0)"},
        {"[12].[C]*[12].[D]", 'D', "[12].[C]*(0)"},
        {"[12].[C]*[12].[D]", 'Q', "[12].[C]*[12].[D]"},
        {"(3)+[4].[Q]", 'Q', "(3)+(0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PtToZero(QString::fromLatin1(c.formula), QLatin1Char(c.letter)), QString::fromLatin1(c.zeroed));
    EXPECT_EQ(Count_C(QStringLiteral("[1].[C]*[2].[C]/COS(0)")), 3);
    EXPECT_EQ(Count_C(QStringLiteral("(10)*[2].[C]")), 1);
}

// Empty input and unknown codes such as "" and "x" give "1". The winner does not depend on
// position: {"1","10"} gives "10", {"10","0"} gives "0", and {"4","8","9"} gives "4".
TEST(FormulaText, RemarkPrecedence)
{
    const struct {
        QStringList codes;
        const char* remark;
    } cases[] = {
        {{"1", "10"}, "10"},     {{"2", "5"}, "5"},       {{}, "1"},          {{"1"}, "1"},
        {{"10", "0"}, "0"},      {{"7", "3"}, "3"},       {{"6", "10"}, "10"}, {{"4", "6"}, "6"},
        {{"9", "8"}, "8"},       {{"4", "8", "9"}, "4"},  {{"", "x"}, "1"},   {{"2", "3", "7"}, "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remarkOfCodes(c.codes), QString::fromLatin1(c.remark)) << c.codes.join(QLatin1Char(',')).toStdString();
}

// Builds a SubstitutionRow from Latin-1 text, with remark code "1" unless another is given.
SubstitutionRow row(int ptm, const char* param, double value, const char* codeRem = "1")
{
    return SubstitutionRow{ptm, QString::fromLatin1(param), value, QString::fromLatin1(codeRem)};
}

TEST(FormulaText, Substitution)
{
    // The flow-weighted mean concentration of points 12 and 15, reused in two cases with different
    // rows.
    const QString conc = QStringLiteral("([12].[C]*[12].[D]+[15].[C]*[15].[D])/([12].[D]+[15].[D])");
    const struct {
        QString formula;
        char letter;
        std::vector<SubstitutionRow> rows;
        const char* text;
        const char* remark;
    } cases[] = {
        // A missing flow stays a placeholder (the zero rule comes later).
        {QStringLiteral("[12].[D]+[15].[D]"), 'D', {row(12, "1552", 100)}, "(100)+[15].[D]", "1"},
        // Concentrations read the flows of their points too.
        {conc,
         'C',
         {row(12, "1313", 10), row(12, "1552", 100), row(15, "1420", 50, "10")},
         "((10)*(100)+[15].[C]*(50))/((100)+(50))",
         "10"},
        // The first row of a placeholder wins.
        {QStringLiteral("[12].[D]*2"), 'C', {row(12, "1552", 100), row(12, "1420", 999, "0")}, "(100)*2", "1"},
        {conc, 'C', {row(12, "1313", 10), row(12, "1552", 100), row(12, "1420", 999, "0")},
         "((10)*(100)+[15].[C]*[15].[D])/((100)+[15].[D])", "1"},
        // A 5011 row fills the concentration placeholder.
        {QStringLiteral("[3].[C]+1"), 'C', {row(3, "5011", 4)}, "(4)+1", "1"},
        // Rows of points the formula does not cite are not used, nor their codes.
        {QStringLiteral("[3].[A]"), 'A', {row(4, "1302", 7, "0"), row(3, "1302", 8, "2"), row(3, "1302", 9, "5")},
         "(8)", "2"},
        {QStringLiteral("[3].[A]+[4].[A]"), 'A', {row(3, "1302", 8, "2"), row(4, "1302", -1, "5")}, "(8)+(-1)", "5"},
        {QStringLiteral("[3].[Q]"), 'Q', {}, "[3].[Q]", "1"},
        {QStringLiteral("[3].[D]*0,5"), 'D', {row(3, "1552", 1e-5)}, "(0.00001)*0,5", "1"},
    };
    // Worked case: with rows 12/1313=10, 12/1552=100 and 15/1420=50 carrying remark 10, [12].[C]
    // becomes (10), both [12].[D] become (100), [15].[D] becomes (50), and [15].[C] stays. The
    // remark is 10. A later row for a placeholder already filled, such as 12/1420 with remark 0,
    // changes neither the text nor the remark.
    for (const auto& c : cases) {
        QString remark;
        EXPECT_EQ(ReplaceParamsByValues(c.formula, QLatin1Char(c.letter), c.rows, &remark), QString::fromLatin1(c.text))
            << c.formula.toStdString();
        EXPECT_EQ(remark, QString::fromLatin1(c.remark)) << c.formula.toStdString();
    }
}

// The prepared formula gives what the evaluator gives for the text with the
// values written in.
TEST(CompiledFormula, EvaluatesAsTheSubstitutedText)
{
    const struct {
        const char* formula;
        std::vector<double> values;
        bool ok;
        double value;
        const char* error;
    } cases[] = {
        {"2[1].[D]", {3}, true, 6, ""},
        {"2-[1].[D]", {-3}, true, 5, ""},
        {"[1].[D]^2", {-3}, true, 9, ""},
        {"sqrt[1].[D]", {16}, true, 4, ""},
        {"[1].[D]*0,5", {1e-5}, true, 5e-6, ""},
        {"([1].[C]*[1].[D]+[2].[C]*[2].[D])/([1].[D]+[2].[D])", {10, 100, 30, 300}, true, 25, ""},
        {"[1].[C]/[2].[D]", {5, 0}, false, 0, "Division by zero"},
        {"[1].[D]+", {1}, false, 0, "Operator must be followed by argument"},
        {"roundto([1].[D];30)", {2}, false, 0, "Argument incorrect"},
        {"[1].[D]+[1].[D]", {0.1}, true, 0.2, ""},
        {"5", {}, true, 5, ""},
    };
    for (const auto& c : cases) {
        CompiledFormula f(QString::fromLatin1(c.formula));
        // There is one value per distinct placeholder, in order of first appearance. For example,
        // the mean case takes C1, D1, C2, D2 = 10, 100, 30, 300, giving (1000+9000)/400 = 25.
        ASSERT_EQ(size_t(f.placeholders().size()), c.values.size()) << c.formula;
        const CompiledFormula::Outcome out = f.evaluate(c.values);
        EXPECT_EQ(out.ok, c.ok) << c.formula;
        EXPECT_EQ(out.error, QString::fromLatin1(c.error)) << c.formula;
        // Failing cases are checked only by flag and message; their value is not compared.
        if (!c.ok)
            continue;
        EXPECT_DOUBLE_EQ(out.value, c.value) << c.formula;
        TcyMathParser text;
        text.setExpression(f.expressionFor(c.values));
        ASSERT_TRUE(text.Parse()) << f.expressionFor(c.values).toStdString();
        // EXPECT_EQ, not near-equality, requires the prepared evaluation to give the very same
        // double as parsing the written-out text.
        EXPECT_EQ(out.value, text.ParserResult()) << c.formula;
    }
}

TEST(CompiledFormula, PlaceholdersAndStrayBrackets)
{
    // [4].[C] appears twice but is one placeholder, so the two values fill three spots:
    // (2)*(3)+(2).
    CompiledFormula f(QStringLiteral("[4].[C]*[3].[D]+[4].[C]"));
    ASSERT_EQ(f.placeholders().size(), 2);
    EXPECT_EQ(f.placeholders()[0].ptm, 4);
    EXPECT_EQ(f.placeholders()[1].letter, QLatin1Char('D'));
    EXPECT_FALSE(f.hasStrayBracket());
    EXPECT_EQ(f.expressionFor({2, 3}), QStringLiteral("(2)*(3)+(2)"));
    // A bracket that belongs to no [n].[L] placeholder, whether nested around one or around a
    // non-number, counts as stray.
    EXPECT_TRUE(CompiledFormula(QStringLiteral("[[4].[D]+1]*2")).hasStrayBracket());
    EXPECT_TRUE(CompiledFormula(QStringLiteral("[4].[D]+[x]")).hasStrayBracket());
}

} // namespace
