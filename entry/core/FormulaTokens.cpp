/*
 * Implements the token model. fromStored splits a stored text into references and single-character
 * tokens, and the editing calls append or remove whole tokens. stored, display and checkExpression
 * each render the same token list in their own form, the last two consulting the rows and type
 * labels of FormulaLabels. formulaIsValid passes checkExpression's result to the engine's math
 * parser and accepts only a complete expression for which the parser reports no error.
 */
#include "entry/core/FormulaTokens.h"

#include "engine/formulas/MathParser.h"

#include <QHash>
#include <QRegularExpression>

#include <exception>

namespace quendal::entry {

namespace {

// How many references to one row's point the check numbers.
constexpr int kNumberedPerRow = 100;

QString typePart(QChar letter, const FormulaLabels& labels)
{
    // With no rows the letter is always shown, even when valueTypes knows its label.
    const QString label = labels.rows.isEmpty() ? QString() : labels.typeLabel(letter);
    return QStringLiteral(".[%1]").arg(label.isEmpty() ? QString(letter) : label);
}

bool endsWithBracket(const FormulaTokens::Token& t)
{
    // A literal "[" or "]" typed as text counts like a reference's edge. A reference followed by a
    // typed "(" gets no star, but one followed by a typed "[" gets "*".
    return t.kind == FormulaTokens::Kind::Reference
        || (t.kind == FormulaTokens::Kind::Other && t.ch == QLatin1Char(']'));
}

bool beginsWithBracket(const FormulaTokens::Token& t)
{
    return t.kind == FormulaTokens::Kind::Reference
        || (t.kind == FormulaTokens::Kind::Other && t.ch == QLatin1Char('['));
}

} // namespace

QString FormulaLabels::typeLabel(QChar letter) const
{
    for (const auto& type : valueTypes)
        if (type.first.compare(QString(letter), Qt::CaseInsensitive) == 0)
            return type.second;
    return QString();
}

const FormulaPointRow* FormulaLabels::rowOf(int codePtm) const
{
    for (const FormulaPointRow& row : rows)
        if (row.codePtm == codePtm)
            return &row;
    return nullptr;
}

FormulaTokens::Token FormulaTokens::tokenOf(QChar c)
{
    Token t;
    t.ch = c;
    // Only ASCII digits become Digit tokens; other Unicode digits fall to Other and are copied as
    // they are.
    if (c.isDigit() && c.unicode() < 128)
        t.kind = Kind::Digit;
    else if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        t.kind = Kind::Separator;
    else if (QStringLiteral("+-*/^()").contains(c))
        t.kind = Kind::Operator;
    else
        t.kind = Kind::Other;
    return t;
}

FormulaTokens FormulaTokens::fromStored(const QString& stored)
{
    // \G anchors the match at the offset given to match(), so a reference is taken only where the
    // scan stands, never further on.
    static const QRegularExpression reference(QStringLiteral("\\G\\[([0-9]+)\\]\\.\\[([^\\[\\]])\\]"));
    FormulaTokens f;
    qsizetype at = 0;
    while (at < stored.size()) {
        const QRegularExpressionMatch m = reference.match(stored, at);
        if (m.hasMatch()) {
            bool ok = false;
            const int ptm = m.captured(1).toInt(&ok);
            // A key too large for int fails toInt, and the whole reference is then kept as
            // ordinary characters, one token each.
            if (ok) {
                Token t;
                t.kind = Kind::Reference;
                t.codePtm = ptm;
                t.ch = m.captured(2).at(0);
                f.m_tokens.append(t);
                at = m.capturedEnd();
                continue;
            }
        }
        f.m_tokens.append(tokenOf(stored.at(at)));
        ++at;
    }
    return f;
}

bool FormulaTokens::isBlank() const
{
    for (const Token& t : m_tokens)
        if (t.kind != Kind::Other || !t.ch.isSpace())
            return false;
    return true;
}

QString FormulaTokens::stored() const
{
    QString text;
    for (const Token& t : m_tokens) {
        if (t.kind == Kind::Reference)
            text += QStringLiteral("[%1].[%2]").arg(t.codePtm).arg(t.ch);
        else
            text += t.ch;
    }
    return text;
}

QString FormulaTokens::display(const FormulaLabels& labels) const
{
    QString text;
    for (const Token& t : m_tokens) {
        if (t.kind != Kind::Reference) {
            text += t.ch;
            continue;
        }
        const FormulaPointRow* row = labels.rowOf(t.codePtm);
        text += row ? QStringLiteral("[%1 %2]").arg(row->pmoCode, row->libelle)
                    : QStringLiteral("[%1]").arg(t.codePtm);
        text += typePart(t.ch, labels);
    }
    return text;
}

void FormulaTokens::appendText(const QString& caption)
{
    for (QChar c : caption)
        m_tokens.append(tokenOf(c));
}

void FormulaTokens::appendReference(int codePtm, QChar type)
{
    Token t;
    t.kind = Kind::Reference;
    t.codePtm = codePtm;
    t.ch = type;
    m_tokens.append(t);
}

void FormulaTokens::eraseLast()
{
    // The isBlank guard also keeps removeLast off an empty list; a list of blanks alone is never
    // shortened.
    if (!isBlank())
        m_tokens.removeLast();
}

int FormulaTokens::multiplyAdjacentReferences()
{
    int n = 0;
    // After an insertion the index moves onto the new "*", which is not a bracket, so each gap
    // gets one star. Three adjacent references become R*R*R, and 2 is returned.
    for (qsizetype i = 0; i + 1 < m_tokens.size(); ++i)
        if (endsWithBracket(m_tokens[i]) && beginsWithBracket(m_tokens[i + 1])) {
            m_tokens.insert(i + 1, tokenOf(QLatin1Char('*')));
            ++n;
        }
    return n;
}

QString FormulaTokens::checkExpression(const FormulaLabels& labels, bool* complete) const
{
    // The number of each reference, by token index.
    QHash<qsizetype, int> numbers;
    int r = 1;
    for (const FormulaPointRow& row : labels.rows) {
        int i = 0;
        for (qsizetype k = 0; k < m_tokens.size() && i < kNumberedPerRow; ++k) {
            const Token& t = m_tokens[k];
            // The contains check lets a point listed under several types number its further
            // references from its next row. Example: with one row for point 17 and the formula
            // "[17].[D]*[17].[D]", r is 1, the two references get 2 and 3, and with D labelled the
            // expression reads "2*3".
            if (t.kind == Kind::Reference && t.codePtm == row.codePtm && !numbers.contains(k))
                numbers.insert(k, ++i + r);
        }
        ++r;
    }
    bool all = true;
    QString text;
    for (qsizetype k = 0; k < m_tokens.size(); ++k) {
        const Token& t = m_tokens[k];
        switch (t.kind) {
        case Kind::Reference:
            if (numbers.contains(k)) {
                text += QString::number(numbers.value(k));
            } else if (labels.rowOf(t.codePtm)) {
                all = false; // more references to the point than the check numbers
                text += QStringLiteral("[?]");
            } else {
                // A point the formula may no longer cite: shown, never accepted.
                all = false;
                text += QStringLiteral("[%1]").arg(t.codePtm);
            }
            // The type part is kept only when the list is empty or the letter has no label.
            if (labels.rows.isEmpty() || labels.typeLabel(t.ch).isEmpty())
                text += QStringLiteral(".[%1]").arg(t.ch);
            break;
        // Commas become points so the parser reads "1,5" as 1.5, while the stored form keeps the
        // comma.
        case Kind::Separator: text += QLatin1Char('.'); break;
        default: text += t.ch; break;
        }
    }
    if (complete)
        *complete = all;
    return text;
}

bool formulaIsValid(const FormulaTokens& formula, const FormulaLabels& labels)
{
    bool complete = true;
    const QString expression = formula.checkExpression(labels, &complete);
    // An incomplete expression is refused before it reaches the parser, and a parser exception
    // also counts as invalid.
    if (!complete)
        return false;
    try {
        formulas::TcyMathParser parser;
        parser.setExpression(expression);
        parser.Parse();
        return parser.GetLastError() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace quendal::entry
