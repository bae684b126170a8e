#pragma once

// A formula prepared once for many evaluations. Its placeholders become
// variables of the evaluator, each in parentheses, so that the text is read
// and checked once; an evaluation only sets the values and evaluates. The
// result is the one the evaluator gives for the formula with the values
// written in place of the placeholders (FormulaText.h).

#include "engine/formulas/FormulaText.h"
#include "engine/formulas/MathParser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace quendal::formulas {

class CompiledFormula {
public:
    explicit CompiledFormula(const QString& formula);

    const QString& text() const { return m_text; }
    // The distinct placeholders, in the order they first appear.
    const QList<Placeholder>& placeholders() const { return m_placeholders; }
    int indexOf(const Placeholder& p) const { return int(m_placeholders.indexOf(p)); }
    // A "[" outside the placeholders: the formula is never computed.
    bool hasStrayBracket() const { return m_strayBracket; }

    struct Outcome {
        bool ok = false;
        double value = 0;
        QString error; // the evaluator's message, or "Argument incorrect"
    };
    // `values` parallel to placeholders(), as substituted (substitutedValue).
    Outcome evaluate(const std::vector<double>& values);

    // The text the evaluator reads for these values ("," of the formula
    // written ".").
    QString expressionFor(const std::vector<double>& values) const;

private:
    QString m_text;
    QList<Placeholder> m_placeholders;
    QStringList m_names;
    QString m_literal; // the formula with "," as "."
    bool m_strayBracket = false;
    TcyMathParser m_parser;
};

} // namespace quendal::formulas
