/*
 * Finds the placeholders "[ptm].[L]" in formula text and rewrites them. substitute matches the
 * rows read to a formula's placeholders and derives the remark code from the rows it used;
 * ReplaceParamsByValues then puts each found value, written by valueText, in place through
 * replacePlaceholders, and leaves unmatched placeholders as they were. PtToZero uses the same
 * rewriting to zero every placeholder of one letter. Only the static pattern and the precedence
 * list are shared.
 */
#include "engine/formulas/FormulaText.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace quendal::formulas {

const QRegularExpression& placeholderPattern()
{
    // At most nine digits, so the code always fits the int that toInt makes of it.
    static const QRegularExpression re(QStringLiteral("\\[(\\d{1,9})\\]\\.\\[([A-Z])\\]"));
    return re;
}

namespace {

// Replaces the placeholders for which `replacement` gives a text.
template <typename Fn>
QString replacePlaceholders(const QString& formula, Fn replacement)
{
    QString out;
    out.reserve(formula.size());
    qsizetype last = 0;
    auto it = placeholderPattern().globalMatch(formula);
    while (it.hasNext()) {
        const auto m = it.next();
        const Placeholder p{m.capturedView(1).toInt(), m.capturedView(2).at(0)};
        const QString text = replacement(p);
        // A null text keeps the match: `last` does not move, so the placeholder's own text is
        // copied with the next segment.
        if (text.isNull())
            continue;
        out += QStringView(formula).mid(last, m.capturedStart() - last);
        out += text;
        last = m.capturedEnd();
    }
    out += QStringView(formula).mid(last);
    return out;
}

// Checked in this order by remarkOfCodes; the first code present wins, so "0" outranks everything
// and "1" comes last.
const QStringList& remarkPrecedence()
{
    static const QStringList codes{QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("2"),
                                   QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("10"),
                                   QStringLiteral("6"), QStringLiteral("4"), QStringLiteral("8"),
                                   QStringLiteral("9"), QStringLiteral("1")};
    return codes;
}

} // namespace

QString placeholderText(const Placeholder& p)
{
    return QStringLiteral("[%1].[%2]").arg(p.ptm).arg(p.letter);
}

QList<Placeholder> placeholdersOf(const QString& formula)
{
    QList<Placeholder> out;
    auto it = placeholderPattern().globalMatch(formula);
    while (it.hasNext()) {
        const auto m = it.next();
        out.append(Placeholder{m.capturedView(1).toInt(), m.capturedView(2).at(0)});
    }
    return out;
}

void addCitedPoints(const QString& formula, QChar letter, std::set<int>& points)
{
    for (const Placeholder& p : placeholdersOf(formula))
        if (p.letter == letter)
            points.insert(p.ptm);
}

bool isBlankFormula(const QString& formula)
{
    return formula.trimmed().isEmpty();
}

QString valueText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("(nan)");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("(inf)") : QStringLiteral("(-inf)");
    // Fifteen significant digits in scientific form, then written out in full.
    char buf[40];
    // Precision 14 in scientific form gives 15 significant digits, e.g. 1.2345e-05 reads
    // "1.23450000000000e-05".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const QByteArray sci(buf, int(res.ptr - buf));
    const qsizetype e = sci.indexOf('e');
    QByteArray mantissa = sci.left(e);
    const int exponent = sci.mid(e + 1).toInt();
    const bool negative = mantissa.startsWith('-');
    if (negative)
        mantissa.remove(0, 1);
    // Drops the decimal point and trailing zeros: "1.23450000000000" gives "12345". With exponent
    // -5, text is "0." + "0000" + "12345" = "0.000012345"; 1234.5 (exponent 3, whole 4) gives
    // "1234.5"; 300 (digits "3", whole 3) gives "300".
    QByteArray digits = mantissa.left(1) + mantissa.mid(2);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    QByteArray text;
    if (digits == "0") {
        text = "0";
    } else if (exponent >= 0) {
        const int whole = exponent + 1;
        if (digits.size() <= whole)
            text = digits + QByteArray(whole - digits.size(), '0');
        else
            text = digits.left(whole) + '.' + digits.mid(whole);
    } else {
        text = "0." + QByteArray(-exponent - 1, '0') + digits;
    }
    // A negative zero is written "0", without the sign.
    if (negative && text != "0")
        text.prepend('-');
    return QLatin1Char('(') + QString::fromLatin1(text) + QLatin1Char(')');
}

double substitutedValue(double value)
{
    // Infinities and NaN pass unchanged, matching valueText's names for them.
    if (!std::isfinite(value))
        return value;
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    double out = 0;
    // Reading the 15-digit text back gives the value the evaluator sees in the substituted
    // formula.
    std::from_chars(buf, res.ptr, out, std::chars_format::scientific);
    return out;
}

QString PtToZero(const QString& formula, QChar letter)
{
    return replacePlaceholders(formula, [letter](const Placeholder& p) {
        return p.letter == letter ? QStringLiteral("(0)") : QString();
    });
}

int Count_C(const QString& formula)
{
    // Counts every capital C, including the letter of "[..].[C]" placeholders.
    return int(formula.count(QLatin1Char('C')));
}

QString remarkOfCodes(const QStringList& codes)
{
    for (const QString& code : remarkPrecedence())
        if (codes.contains(code))
            return code;
    return QStringLiteral("1");
}

Substitution substitute(const QList<Placeholder>& placeholders, QChar letter,
                        const std::vector<SubstitutionRow>& rows)
{
    Substitution s;
    QStringList codes;
    for (const SubstitutionRow& row : rows) {
        // In the concentration pass a row of 1552 or 1420 fills the point's "D" placeholder
        // instead of its "C" one.
        const bool flow = row.param == QLatin1String("1552") || row.param == QLatin1String("1420");
        const QChar rowLetter = letter == QLatin1Char('C') && flow ? QLatin1Char('D') : letter;
        const Placeholder p{row.ptm, rowLetter};
        // A row matching no placeholder, or one already filled, is skipped, and its remark code is
        // not counted.
        if (!placeholders.contains(p) || s.values.contains(p))
            continue;
        s.values.insert(p, row.value);
        codes.append(row.codeRem);
    }
    // No rows used gives "1".
    s.codeRem = remarkOfCodes(codes);
    return s;
}

QString ReplaceParamsByValues(const QString& formula, QChar letter, const std::vector<SubstitutionRow>& rows,
                              QString* codeRem)
{
    const Substitution s = substitute(placeholdersOf(formula), letter, rows);
    if (codeRem)
        *codeRem = s.codeRem;
    return replacePlaceholders(formula, [&s](const Placeholder& p) {
        const auto it = s.values.constFind(p);
        // A null text leaves the placeholder in the formula.
        return it == s.values.constEnd() ? QString() : valueText(*it);
    });
}

} // namespace quendal::formulas
