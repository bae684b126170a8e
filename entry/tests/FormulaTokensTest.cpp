// The formula's token form: stored, display and check forms, editing.

#include "entry/core/FormulaTokens.h"

#include <gtest/gtest.h>

using namespace quendal::entry;

namespace {

FormulaLabels labels()
{
    FormulaLabels l;
    l.rows = {{17, QStringLiteral("PP1"), QStringLiteral("Entrée"), QStringLiteral("D"), QStringLiteral("Débit")},
              {18, QStringLiteral("PP2"), QStringLiteral("Sortie"), QStringLiteral("D"), QStringLiteral("Débit")},
              // Labels the text substitution used to stumble on.
              {19, QStringLiteral("PP3"), QStringLiteral("Bassin ]2["), QStringLiteral("D"), QStringLiteral("Débit")},
              {20, QStringLiteral("PP"), QStringLiteral("3 Bassin"), QStringLiteral("D"), QStringLiteral("Débit")}};
    l.valueTypes = {{QStringLiteral("A"), QStringLiteral("Autre")},
                    {QStringLiteral("C"), QStringLiteral("Concentration")},
                    {QStringLiteral("D"), QStringLiteral("Débit")},
                    {QStringLiteral("Q"), QStringLiteral("Quantité")}};
    return l;
}

} // namespace

TEST(FormulaTokensTest, Forms)
{
    struct Case {
        const char* stored;
        const char* display;
        const char* check;
        bool valid;
    };
    const Case cases[] = {
        {"[17].[D]+[18].[D]", "[PP1 Entrée].[Débit]+[PP2 Sortie].[Débit]", "2+3", true},
        {"[17].[D]*2", "[PP1 Entrée].[Débit]*2", "2*2", true},
        // Each further reference to a point takes the next number.
        {"[17].[D]/[17].[D]", "[PP1 Entrée].[Débit]/[PP1 Entrée].[Débit]", "2/3", true},
        {"2,5*[17].[D]", "2,5*[PP1 Entrée].[Débit]", "2.5*2", true},
        {"([17].[D]", "([PP1 Entrée].[Débit]", "(2", false},
        {"[17].[D]+", "[PP1 Entrée].[Débit]+", "2+", false},
        // A point outside the list keeps its key and is refused.
        {"[99].[D]*2", "[99].[Débit]*2", "[99]*2", false},
        // A type the table does not know stays as it is, and fails.
        {"[17].[X]", "[PP1 Entrée].[X]", "2.[X]", false},
        // Labels holding brackets, or one point's text beginning another's.
        {"[19].[D]+[20].[D]", "[PP3 Bassin ]2[].[Débit]+[PP 3 Bassin].[Débit]", "4+5", true},
        {"", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const FormulaTokens f = FormulaTokens::fromStored(QString::fromUtf8(c.stored));
        EXPECT_EQ(f.stored(), QString::fromUtf8(c.stored));
        EXPECT_EQ(f.display(labels()), QString::fromUtf8(c.display));
        EXPECT_EQ(f.checkExpression(labels()), QString::fromUtf8(c.check));
        if (*c.stored) {
            EXPECT_EQ(formulaIsValid(f, labels()), c.valid);
        }
    }
}

TEST(FormulaTokensTest, AnEmptyListShowsTheStoredForm)
{
    FormulaLabels empty = labels();
    empty.rows.clear();
    const FormulaTokens f = FormulaTokens::fromStored(QStringLiteral("[17].[D]+[18].[C]"));
    EXPECT_EQ(f.display(empty), QStringLiteral("[17].[D]+[18].[C]"));
    // Nothing then reads the type parts: the check fails.
    EXPECT_FALSE(formulaIsValid(f, empty));
}

TEST(FormulaTokensTest, Editing)
{
    FormulaTokens f;
    f.appendReference(17, QLatin1Char('D'));
    f.appendReference(18, QLatin1Char('D'));
    EXPECT_EQ(f.display(labels()), QStringLiteral("[PP1 Entrée].[Débit][PP2 Sortie].[Débit]"));
    EXPECT_EQ(f.multiplyAdjacentReferences(), 1);
    EXPECT_EQ(f.stored(), QStringLiteral("[17].[D]*[18].[D]"));
    EXPECT_EQ(f.multiplyAdjacentReferences(), 0);

    // "Effacer" takes a whole reference, or one character.
    FormulaTokens g = FormulaTokens::fromStored(QStringLiteral("[17].[D]+[18].[D]"));
    g.eraseLast();
    EXPECT_EQ(g.display(labels()), QStringLiteral("[PP1 Entrée].[Débit]+"));
    FormulaTokens h;
    h.appendText(QStringLiteral("3+"));
    h.eraseLast();
    EXPECT_EQ(h.stored(), QStringLiteral("3"));
    h.eraseLast();
    h.eraseLast();
    EXPECT_TRUE(h.isEmpty());

    // Text that is no token is kept character by character.
    const FormulaTokens odd = FormulaTokens::fromStored(QStringLiteral("[17].[D] + [x]"));
    EXPECT_EQ(odd.stored(), QStringLiteral("[17].[D] + [x]"));
    EXPECT_EQ(odd.tokens().size(), 7);
}

TEST(FormulaTokensTest, OneRowNumbersAHundredReferences)
{
    QString hundred;
    for (int i = 0; i < 100; ++i)
        hundred += QStringLiteral("[17].[D]+");
    const FormulaTokens ok = FormulaTokens::fromStored(hundred + QStringLiteral("1"));
    EXPECT_TRUE(formulaIsValid(ok, labels()));
    const FormulaTokens tooMany = FormulaTokens::fromStored(hundred + QStringLiteral("[17].[D]"));
    bool complete = true;
    tooMany.checkExpression(labels(), &complete);
    EXPECT_FALSE(complete);
    EXPECT_FALSE(formulaIsValid(tooMany, labels()));
    // A point listed with two types has two rows: two hundred references.
    FormulaLabels twoRows = labels();
    twoRows.rows.insert(1, {17, QStringLiteral("PP1"), QStringLiteral("Entrée"), QStringLiteral("C"),
                            QStringLiteral("Concentration")});
    EXPECT_TRUE(formulaIsValid(tooMany, twoRows));
}
