#pragma once

// Rules of the list tools that need no window: whole-identifier matching of
// field names, the sort expressions of MapField, the rewriting of the ORDER
// BY clause, the fitting of column widths, title hints and the record count
// shown in list captions.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quendal {

// Index of the first occurrence of `name` in `text` as a whole identifier
// (not preceded nor followed by a letter, a digit or "_"), without regard to
// case; -1 when none. NOM is found in "D.NOM" but not in "S_NOM".
qsizetype indexOfIdentifier(const QString& text, const QString& name, qsizetype from = 0);
inline bool containsIdentifier(const QString& text, const QString& name)
{
    return indexOfIdentifier(text, name) >= 0;
}

// A line of MapField, "EXPRESSION=FIELD": the SQL expression to sort on
// when a grid column shows FIELD. A "$" in the expression stands for "=".
struct MapFieldLine {
    QString expression; // "$" already turned into "=", trimmed
    QString field;      // trimmed
};
std::optional<MapFieldLine> parseMapFieldLine(const QString& line);

// The expression to sort on for a field: the expression of the first line
// whose field is `field` (whole name, any case), else the field itself.
QString sortExpressionFor(const QStringList& mapField, const QString& field);
// The field shown for a sort expression found in an ORDER BY clause: the
// field of the first line whose expression is `expression` (any case), else
// the expression itself.
QString fieldForSortExpression(const QStringList& mapField, const QString& expression);

// The statement with its ORDER BY clause replaced by `orderBy` (the keys,
// without the keywords); the select list, FROM and WHERE clauses are kept.
// An empty `orderBy` removes the clause.
QString replaceOrderBy(const QString& sql, const QString& orderBy);

// The ORDER BY keys of a title-click sort: the expression, " DESC" when
// descending, then "," and `secondOrderBy` unless it is empty or the
// expression itself.
QString fastSortKeys(const QString& expression, bool ascending, const QString& secondOrderBy);

// The items of an ORDER BY clause line (as cut by GetSQL): the text after
// "ORDER BY" cut at every comma and blank; a double-quoted item stays whole.
QStringList orderByItems(const QString& orderByLine);

// Key field names of LocalIndex: ";" and blanks separate them.
QStringList splitLocalIndex(const QString& localIndex);

// Column widths fitted to the available width: when they leave a gap, each
// grows by gap / n; when they overflow, each shrinks by excess / n, plus 1
// when the division leaves a remainder. Nothing changes for no column.
QList<int> adjustedColumnWidths(const QList<int>& widths, int available);

// The same fit, no column narrower than its floor (the width its title and
// its short values need): a column starts at its floor at least; a gap is
// shared as above; an excess is taken from the columns wider than their
// floor, each by the same amount as far as it has room, until it is gone or
// every column stands at its floor (the widths then overflow and the grid
// scrolls). Floors missing count as 0.
QList<int> fittedColumnWidths(const QList<int>& widths, const QList<int>& floors, int available);

// The hint of a column title: the text after the first "=" of the first
// line of `hints` that holds the field name (whole name, any case)
// followed by "="; empty when none.
QString titleHintFor(const QStringList& hints, const QString& field);

// The caption with the record count of a list: the caption before its first
// " - " (the whole caption when it has none), then " - Aucun enregistrement",
// " - 1 enregistrement" or " - N enregistrements".
QString recordCountCaption(const QString& caption, int count);

} // namespace quendal
