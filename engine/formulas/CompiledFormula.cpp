/*
 * Compiles formula text that contains placeholders. Each distinct placeholder becomes a parser
 * variable __p0, __p1 and so on, numbered in order of first appearance. evaluate assigns the
 * values in that same order and parses. expressionFor rebuilds the text with the values written in
 * for display.
 */
#include "engine/formulas/CompiledFormula.h"

#include <QRegularExpression>

namespace quendal::formulas {

CompiledFormula::CompiledFormula(const QString& formula) : m_text(formula)
{
    // The decimal comma of the formula's own numbers is written as a point.
    m_literal = formula;
    m_literal.replace(QLatin1Char(','), QLatin1Char('.'));

    QString expression;
    QString outside;
    qsizetype last = 0;
    auto it = placeholderPattern().globalMatch(m_literal);
    while (it.hasNext()) {
        const auto m = it.next();
        const Placeholder p{m.capturedView(1).toInt(), m.capturedView(2).at(0)};
        // A placeholder that appears twice gets the same variable name, so it takes one value.
        qsizetype index = m_placeholders.indexOf(p);
        if (index < 0) {
            index = m_placeholders.size();
            m_placeholders.append(p);
            m_names.append(QStringLiteral("__p%1").arg(index));
        }
        const QStringView between = QStringView(m_literal).mid(last, m.capturedStart() - last);
        outside += between;
        expression += between;
        expression += QLatin1Char('(') + m_names[index] + QLatin1Char(')');
        last = m.capturedEnd();
    }
    outside += QStringView(m_literal).mid(last);
    expression += QStringView(m_literal).mid(last);
    // m_strayBracket records whether a '[' remains outside every matched placeholder.
    m_strayBracket = outside.contains(QLatin1Char('['));
    for (const QString& name : m_names)
        m_parser.Variables.Add(name, 0);
    m_parser.setExpression(expression);
}

CompiledFormula::Outcome CompiledFormula::evaluate(const std::vector<double>& values)
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        m_parser.Variables.SetValue(m_names[i], values[size_t(i)]);
    Outcome out;
    try {
        out.ok = m_parser.Parse();
    } catch (const RoundToArgumentError& e) {
        out.error = QString::fromLatin1(e.what());
        return out;
    }
    if (out.ok)
        out.value = m_parser.ParserResult();
    else
        out.error = m_parser.GetLastErrorString();
    return out;
}

QString CompiledFormula::expressionFor(const std::vector<double>& values) const
{
    QString out;
    qsizetype last = 0;
    auto it = placeholderPattern().globalMatch(m_literal);
    while (it.hasNext()) {
        const auto m = it.next();
        const Placeholder p{m.capturedView(1).toInt(), m.capturedView(2).at(0)};
        out += QStringView(m_literal).mid(last, m.capturedStart() - last);
        // The pattern matches the same m_literal as in the constructor, so every match is found in
        // m_placeholders.
        out += valueText(values[size_t(m_placeholders.indexOf(p))]);
        last = m.capturedEnd();
    }
    out += QStringView(m_literal).mid(last);
    return out;
}

} // namespace quendal::formulas
