#pragma once

// The formula of a regulatory point as its editor holds it: a sequence of
// tokens (references to a physical point's value of a type, operators,
// digits, decimal separators), from which the stored form, the display form
// and the expression of the syntax check are all rendered. Editing appends
// or erases whole tokens, so that a label holding "[" or "]", or two labels
// of which one begins the other, never confuse the forms.
//
// Stored form (T_PT_MESURE.PMO_CALC_DEBIT, PMO_CALC_CON, PMO_CALC_QUANT): a
// reference is "[" CODE_PTM "].[" type letter "]", e.g. [17].[D]; numbers
// keep the separator as typed; two references never stand side by side
// ("]*[", not "][").
//
// Display form: a reference to a listed point reads "[" PMO_CODE " "
// PMO_LIBELLE "].[" type label "]" (point 17 coded PP1 and labelled Entrée:
// [PP1 Entrée].[Débit]); a point the list does not hold keeps its key,
// "[17].[Débit]"; with an empty list the whole formula shows in stored form.
//
// Everything here is pure: the editors of the plant and of the collection
// system give the listed rows and the type labels.

#include <QChar>
#include <QList>
#include <QPair>
#include <QString>

namespace quendal::entry {

// A physical point of the editor's list: one row per point and type.
struct FormulaPointRow {
    int codePtm = 0;
    QString pmoCode;
    QString libelle;
    QString typeParam; // L_PARAM_AS.TYPE_PARAM
    QString typeLabel; // its L_TYPE_PARAMETRE3.LIBELLE
};

// What the display form and the check read.
struct FormulaLabels {
    QList<FormulaPointRow> rows;               // in the list's order
    QList<QPair<QString, QString>> valueTypes; // CODE_TYPE, LIBELLE

    // The label of a type letter (any case), empty when unknown.
    QString typeLabel(QChar letter) const;
    // The first row of a point, or nullptr.
    const FormulaPointRow* rowOf(int codePtm) const;
};

class FormulaTokens {
public:
    enum class Kind { Reference, Operator, Digit, Separator, Other };
    struct Token {
        Kind kind = Kind::Other;
        int codePtm = 0; // a reference's point
        QChar ch;        // a reference's type letter, or the character
    };

    // Reads a stored formula; a text that is not a reference, an operator,
    // a digit or a separator is kept character by character.
    static FormulaTokens fromStored(const QString& stored);

    const QList<Token>& tokens() const { return m_tokens; }
    bool isEmpty() const { return m_tokens.isEmpty(); }
    // Nothing but blanks.
    bool isBlank() const;

    QString stored() const;
    QString display(const FormulaLabels& labels) const;

    // A button's caption, one token per character.
    void appendText(const QString& caption);
    // A row of the list.
    void appendReference(int codePtm, QChar type);
    // "Effacer": the last token (a whole reference, or one character).
    void eraseLast();
    // Puts "*" between two references side by side; returns how many.
    int multiplyAdjacentReferences();

    // The expression the evaluator checks: for each row of the list in
    // order (numbered r from 1), the first 100 references not yet numbered
    // to its point become the number i + r (the i-th of them); the type
    // parts go when the list is not empty; a point the list does not hold
    // stays "[CODE_PTM]"; separators read ".". `complete` is false when a
    // listed point had references left over, which no number replaced, or
    // when a reference names a point the list does not hold (the point no
    // longer qualifies: the formula is refused until that reference is
    // erased).
    QString checkExpression(const FormulaLabels& labels, bool* complete = nullptr) const;

private:
    static Token tokenOf(QChar c);
    QList<Token> m_tokens;
};

// The syntax check: the check expression evaluates without an error.
bool formulaIsValid(const FormulaTokens& formula, const FormulaLabels& labels);

} // namespace quendal::entry
