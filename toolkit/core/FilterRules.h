#pragma once

// Rules of the filter dialog that need no window: the operators offered for
// a field, the cleaning of a "Parmi" list, the checks run on OK, and the
// three results built from the condition rows: the readable French text of
// the filter, and the new statement of the list with its conditions in the
// WHERE clause. Every value typed by the user reaches SQL as a bound
// parameter: a "Parmi" list, a "Contient" text or a name with an apostrophe
// never changes the statement. "Contient" and "Commence par" match the typed
// text literally: its %, _ and backslashes are escaped (LIKE ... ESCAPE).

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quendal {

// The operators, in the order of the operator lists.
enum class FilterOperator {
    Contient,
    Egal,
    CommencePar,
    Different,
    Entre,
    Inferieur,
    InferieurOuEgal,
    Parmi,
    Superieur,
    SuperieurOuEgal,
};

// "Contient", "Egal", "Commence par", ...
QString filterOperatorText(FilterOperator op);
std::optional<FilterOperator> filterOperatorFromText(const QString& text);

// What the filter is built for. A database query gets a new statement whose
// conditions compare the select list's expressions, upper-cased when case
// does not matter. Any other list (SQL over datasets in memory) gets plain
// comparisons of its fields, case-sensitive, without the text operators.
enum class FilterTarget { Query, Other };

// The operators offered for a field of the given type: "Egal" and
// "Différent" for a boolean; otherwise all of them, less "Contient",
// "Commence par" and "Parmi" for another list than a query, less "Contient"
// and "Commence par" for a field that is not text, less "Parmi" for a date.
QList<FilterOperator> filterOperatorsFor(db::FieldType type, FilterTarget target);

// The separator of the items of a "Parmi" list: a semicolon, so that a
// French decimal such as "12,5" stays one item.
inline constexpr QChar kParmiSeparator = QLatin1Char(';');

// A "Parmi" list cleaned when its field is left: up to five passes removing
// a leading separator, a trailing separator and doubled separators.
// ";;A;;B;" gives "A;B", ";" gives "".
QString cleanParmiList(const QString& list);
// The items of a "Parmi" list, each trimmed of blanks; empty items dropped.
QStringList parmiItems(const QString& list);

// A parenthesis count as left by the user: below 1 gives "1", above 20 gives
// "20", a text that is not a whole number (an empty one included) gives "0".
QString clampParenthesisCount(const QString& text);

// The boolean texts of a field: the texts before and after the ";" of its
// display values (its display format "Oui;Non"), else "Vrai" and "Faux".
QStringList booleanTexts(const QString& displayValues);

// One condition row of the filter dialog.
struct FilterCondition {
    bool active = false;
    QString open = QStringLiteral("1");  // opening parentheses, as typed
    QString close = QStringLiteral("1"); // closing parentheses, as typed
    QString field;                       // field name, as the dataset names it
    QString label;                       // its display label
    db::FieldType type = db::FieldType::Text;
    FilterOperator op = FilterOperator::Egal;
    QString value;              // the value, or the "Parmi" list
    QString lower, upper;       // the two bounds of "Entre", as typed
    bool booleanFirst = true;   // boolean field: the first entry (true) chosen
    QString booleanText;        // boolean field: the text of the chosen entry
    // The link to the next row ("Et" or "Ou"); empty when no link is offered
    // after this row (see linkOffered).
    QString link;
};

// True when the link after row k (0-based) is offered: row k + 1 is active
// and at least one row among 0 to k is active.
bool linkOffered(const QList<bool>& active, int k);

enum class FilterCheck {
    Ok,
    NoActiveRow, // the dialog closes as cancelled
    Parentheses, // "L'expression est mal parenthésée."
    Values,      // "Saisie incorrecte."
};
// The checks of OK, in order: an active row, balanced parentheses over the
// active rows, and values that suit their fields.
FilterCheck checkFilter(const QList<FilterCondition>& rows);
QString filterCheckMessage(FilterCheck check);

// The readable text of the filter: "(Commune Contient pont)Et(Code INSEE
// Egal 75056)".
QString filterReadableText(const QList<FilterCondition>& rows);

// The value of a condition for its field, read in French: a whole number
// (32 bits), a decimal, a date "dd/mm/yyyy" (with a time for a timestamp
// field), a boolean, or the text. Nothing when it does not convert.
std::optional<QVariant> filterFieldValue(db::FieldType type, const QString& text);
// True when the left bound of "Entre" is lower than or equal to the right
// one for the field's type; false when either does not convert.
bool boundsInOrder(db::FieldType type, const QString& left, const QString& right);

// The expression that the select list of `sql` uses for `field`: the item
// aliased as the field (without its alias), or the item that reads the field
// itself ("T.S_NOM" for S_NOM); the field name itself when the select list
// has no such item (SELECT *).
QString selectExpressionFor(const QString& sql, const QString& field);

// The statement with `condition` added to its WHERE clause: "WHERE (old)
// AND (condition)", or "WHERE condition" when it had none; the select list,
// FROM clause and ORDER BY clause are kept.
QString addWhereCondition(const QString& sql, const QString& condition);

// The filter built from the rows.
struct FilterStatement {
    QString condition; // the conditions alone, joined by AND / OR
    QString sql;       // the complete new statement
    db::Params params; // values of the new parameters, by name
};

// Builds the new statement of the list `sql` from the active rows. The
// parameters are named after the field followed by the first number that
// `usedParams` (upper-cased names already on the query) and the parameters
// of this filter leave free. `caseSensitive` is the dialog's case box; it
// only matters for a query. Nothing when a row cannot be built (a count or
// a value that does not convert).
std::optional<FilterStatement> buildFilterStatement(const QList<FilterCondition>& rows, const QString& sql,
                                                    const QStringList& usedParams, FilterTarget target,
                                                    bool caseSensitive);

} // namespace quendal
