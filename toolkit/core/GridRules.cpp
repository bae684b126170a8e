/*
 * Stateless text and list helpers for the list tools; no function here keeps state between calls.
 * MapField lines are parsed into expression and field pairs and looked up in both directions: a
 * field to its sort expression, and a sort expression back to its field. The ORDER BY clause is
 * rebuilt from the pieces GetSQL returns. fittedColumnWidths hands the whole gap case to
 * adjustedColumnWidths and handles the overflow case itself. The remaining helpers build title
 * hints and record-count captions.
 */
#include "toolkit/core/GridRules.h"

#include "toolkit/core/DefaultCommonLibrary.h"

#include <algorithm>

namespace quendal {

namespace {

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

qsizetype indexOfIdentifier(const QString& text, const QString& name, qsizetype from)
{
    if (name.isEmpty())
        return -1;
    qsizetype i = text.indexOf(name, from, Qt::CaseInsensitive);
    while (i >= 0) {
        const qsizetype end = i + name.size();
        const bool startsWord = i == 0 || !isIdentifierChar(text[i - 1]);
        const bool endsWord = end >= text.size() || !isIdentifierChar(text[end]);
        if (startsWord && endsWord)
            return i;
        // The search restarts one character after a rejected hit, so every occurrence is tried.
        // For NOM in "S_NOM D.NOM", the hit at 2 is rejected because "_" precedes it, and the hit
        // at 8 is accepted because "." precedes it.
        i = text.indexOf(name, i + 1, Qt::CaseInsensitive);
    }
    return -1;
}

std::optional<MapFieldLine> parseMapFieldLine(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    MapFieldLine m;
    // The line is cut at its first "=", so any "=" inside the expression must be written as "$".
    // For "A$1=B", the expression is "A=1" and the field is "B".
    m.expression = line.left(eq).replace(QLatin1Char('$'), QLatin1Char('=')).trimmed();
    m.field = line.mid(eq + 1).trimmed();
    if (m.expression.isEmpty() || m.field.isEmpty())
        return std::nullopt;
    return m;
}

QString sortExpressionFor(const QStringList& mapField, const QString& field)
{
    for (const QString& line : mapField) {
        const auto m = parseMapFieldLine(line);
        // Both sides are trimmed and compared as whole strings, case-insensitively. This is not an
        // identifier search, so "NOM" does not match a line whose field is "D.NOM".
        if (m && m->field.compare(field.trimmed(), Qt::CaseInsensitive) == 0)
            return m->expression;
    }
    return field;
}

QString fieldForSortExpression(const QStringList& mapField, const QString& expression)
{
    for (const QString& line : mapField) {
        const auto m = parseMapFieldLine(line);
        if (m && m->expression.compare(expression.trimmed(), Qt::CaseInsensitive) == 0)
            return m->field;
    }
    return expression;
}

QString replaceOrderBy(const QString& sql, const QString& orderBy)
{
    QStringList parts;
    GetSQL(sql, parts);
    // Only the first three parts from GetSQL are copied, and parts beyond them never are. A
    // missing part reads as empty through value(), so no index error can occur.
    QString out = parts.value(0).trimmed() + QLatin1Char(' ') + parts.value(1).trimmed();
    const QString where = parts.value(2).trimmed();
    if (!where.isEmpty())
        out += QLatin1Char(' ') + where;
    if (!orderBy.trimmed().isEmpty())
        out += QStringLiteral(" ORDER BY ") + orderBy.trimmed();
    return out.trimmed();
}

QString fastSortKeys(const QString& expression, bool ascending, const QString& secondOrderBy)
{
    QString keys = expression.trimmed();
    if (!ascending)
        keys += QStringLiteral(" DESC");
    const QString second = secondOrderBy.trimmed();
    // For expression "NOM", descending, with secondOrderBy "CODE", the result is "NOM DESC,CODE".
    // If secondOrderBy is "nom", it is dropped and the result is "NOM DESC".
    if (!second.isEmpty() && second.compare(expression.trimmed(), Qt::CaseInsensitive) != 0)
        keys += QLatin1Char(',') + second;
    return keys;
}

QStringList orderByItems(const QString& orderByLine)
{
    // The line is expected to start with "ORDER BY", which is 8 characters, and mid(8) skips it.
    const QString text = orderByLine.trimmed().mid(8).trimmed();
    QStringList items;
    QString current;
    bool quoted = false;
    for (QChar c : text) {
        // The quote is toggled before the separator test, and the quote character itself stays in
        // the item. For "ORDER BY a DESC, "b c"", the items are a, DESC and "b c". DESC becomes an
        // item of its own.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && (c == QLatin1Char(',') || c.isSpace())) {
            if (!current.isEmpty())
                items.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        items.append(current);
    return items;
}

QStringList splitLocalIndex(const QString& localIndex)
{
    QStringList names;
    QString current;
    for (QChar c : localIndex) {
        // Runs of separators never yield empty names.
        if (c == QLatin1Char(';') || c.isSpace()) {
            if (!current.isEmpty())
                names.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        names.append(current);
    return names;
}

QList<int> adjustedColumnWidths(const QList<int>& widths, int available)
{
    const int n = int(widths.size());
    if (n == 0)
        return widths;
    int sum = 0;
    for (int w : widths)
        sum += w;
    int delta = 0;
    if (sum < available)
        delta = (available - sum) / n;
    else if (sum > available)
        delta = -((sum - available) / n + ((sum - available) % n != 0 ? 1 : 0));
    QList<int> out;
    out.reserve(n);
    for (int w : widths)
        out.append(w + delta);
    return out;
}

QList<int> fittedColumnWidths(const QList<int>& widths, const QList<int>& floors, int available)
{
    const int n = int(widths.size());
    QList<int> out;
    QList<int> floor;
    out.reserve(n);
    floor.reserve(n);
    int sum = 0;
    for (int i = 0; i < n; ++i) {
        // Negative floors count as 0, and a floor list shorter than the widths is padded with 0.
        floor.append(i < floors.size() ? std::max(0, floors[i]) : 0);
        out.append(std::max(widths[i], floor[i]));
        sum += out[i];
    }
    if (sum <= available)
        return adjustedColumnWidths(out, available);
    int excess = sum - available;
    // Each pass gives every column above its floor a rounded-up share of the excess, capped by its
    // room. For widths 100 and 50, floors 40 and 45, and 120 available, the excess is 30 and the
    // share is 15. The first column goes to 85; the second has only 5 of room and goes to 45. On
    // the next pass the remaining 10 comes off the first column, giving 75. Rounding up can leave
    // the total a little under `available`.
    while (excess > 0) {
        int room = 0;
        for (int i = 0; i < n; ++i)
            room += out[i] > floor[i] ? 1 : 0;
        // Every column stands at its floor, so the loop stops while the widths still overflow.
        if (room == 0)
            break;
        const int share = excess / room + (excess % room != 0 ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            const int cut = std::min(share, out[i] - floor[i]);
            if (cut <= 0)
                continue;
            out[i] -= cut;
            excess -= cut;
        }
    }
    return out;
}

QString titleHintFor(const QStringList& hints, const QString& field)
{
    const QString name = field.trimmed();
    if (name.isEmpty())
        return QString();
    for (const QString& line : hints) {
        for (qsizetype i = indexOfIdentifier(line, name); i >= 0; i = indexOfIdentifier(line, name, i + 1)) {
            // The name must be followed directly by "=", with no blank between. The text returned
            // starts after the line's first "=", so "NOM=Nom du client" gives "Nom du client".
            if (line.mid(i + name.size(), 1) == QLatin1String("="))
                return line.mid(line.indexOf(QLatin1Char('=')) + 1);
        }
    }
    return QString();
}

QString recordCountCaption(const QString& caption, int count)
{
    const qsizetype dash = caption.indexOf(QStringLiteral(" - "));
    // A " - " at index 0 is not cut, so such a caption stays whole. A negative count reads as no
    // records.
    const QString base = dash > 0 ? caption.left(dash) : caption;
    if (count <= 0)
        return base + QStringLiteral(" - Aucun enregistrement");
    if (count == 1)
        return base + QStringLiteral(" - 1 enregistrement");
    return base + QStringLiteral(" - %1 enregistrements").arg(count);
}

} // namespace quendal
