#pragma once

// The text of a regulatory point's formula: an expression of the evaluator
// (MathParser.h) in which a measured value is a placeholder "[12].[D]", the
// CODE_PTM of a physical point in square brackets, a point, and the value
// type letter in square brackets: D flow, C concentration, A other parameter,
// Q quantity (G general parameter in the collection-system formulas). A
// placeholder names a point, not a parameter: which parameter's value it
// takes is the parameter key being computed.
//
// Only text of that exact form is a placeholder; capital letters elsewhere in
// a formula are not read as value types.
//
// A value put in place of a placeholder is written in parentheses, with a
// decimal point and up to 15 significant digits, never with an exponent
// ("(0.00001)", "(-3)"), so that it is one operand whatever stands around it:
// "2[12].[D]" with 3 is 2 × 3, not 23, and "2-[12].[D]" with -3 is 5.

#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

class QRegularExpression;

namespace quendal::formulas {

// The pattern of a placeholder: the point's code in capture 1, the letter in 2.
const QRegularExpression& placeholderPattern();

struct Placeholder {
    int ptm = 0;
    QChar letter;
    friend bool operator==(const Placeholder& a, const Placeholder& b)
    {
        return a.ptm == b.ptm && a.letter == b.letter;
    }
};

inline size_t qHash(const Placeholder& p, size_t seed = 0)
{
    return ::qHash(p.ptm, seed) ^ ::qHash(p.letter.unicode(), seed + 1);
}

// "[12].[D]".
QString placeholderText(const Placeholder& p);

// The placeholders of a formula, in the order they appear (repeats included).
QList<Placeholder> placeholdersOf(const QString& formula);

// Citation scan: the points that the formula cites with `letter`, added to
// `points` (a set, so each point once).
void addCitedPoints(const QString& formula, QChar letter, std::set<int>& points);

// A formula that is empty or made of blanks means no formula of that kind.
bool isBlankFormula(const QString& formula);

// The text of a value put in a formula (see above); a value that is not a
// finite number reads as a name the evaluator does not know.
QString valueText(double value);
// The value as its text reads back: rounded to 15 significant digits.
double substitutedValue(double value);

// Every placeholder of the letter replaced by "(0)".
QString PtToZero(const QString& formula, QChar letter);
// The number of capital letters C in the text: a concentration formula whose
// count does not change through the substitution received no concentration.
int Count_C(const QString& formula);

// The remark code of a computed value from the remark codes of the values it
// used: the first of "0", "5", "2", "3", "7", "10", "6", "4", "8", "9", "1"
// found among them, "1" when none is.
QString remarkOfCodes(const QStringList& codes);

// A value read for the substitution, in the order of reading.
struct SubstitutionRow {
    int ptm = 0;
    QString param;
    double value = 0;
    QString codeRem;
};

// The values found for a formula's placeholders and the remark code that
// goes with them.
struct Substitution {
    QHash<Placeholder, double> values;
    QString codeRem = QStringLiteral("1");
};

// Matches the rows read to the placeholders of the formula. Each row fills
// the placeholder of its point and of the pass's letter, except that in the
// concentration pass ("C") the flows 1552 and 1420 fill the point's flow
// placeholder; the first row of a placeholder wins. The remark codes of the
// rows used give the remark code (remarkOfCodes).
Substitution substitute(const QList<Placeholder>& placeholders, QChar letter,
                        const std::vector<SubstitutionRow>& rows);

// The formula with the values found in place of their placeholders, and
// `codeRem` set to their remark code.
QString ReplaceParamsByValues(const QString& formula, QChar letter, const std::vector<SubstitutionRow>& rows,
                              QString* codeRem = nullptr);

} // namespace quendal::formulas
