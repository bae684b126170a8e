/*
 * Turns the filter dialog's condition rows into a check result, a readable French text and a new
 * SQL statement, and supplies the small rules the dialog applies while the rows are edited.
 * kOperators ties each operator to its French label and fixes the order in which
 * filterOperatorsFor offers them. buildFilterStatement is the main path: for each active row it
 * finds the field's select-list expression through selectExpressionFor, converts the typed values
 * with filterFieldValue, and binds each one under a fresh parameter name. The joined condition
 * then goes to addWhereCondition. buildFilterStatement does its own conversions and gives nothing
 * when one fails, whether or not checkFilter ran before it.
 */
#include "toolkit/core/FilterRules.h"

#include "toolkit/core/DefaultCommonLibrary.h"
#include "toolkit/core/FrenchFormat.h"

#include <QRegularExpression>

#include <limits>

namespace quendal {

namespace {

// Pairs an operator with its label; the label is a UTF-16 literal read back with
// QString::fromUtf16 by both lookups below.
struct OperatorName {
    FilterOperator op;
    const char16_t* text;
};

// The order of this table is the order of the list filterOperatorsFor returns. The labels are also
// the only texts filterOperatorFromText accepts, so changing one changes what is read back.
constexpr OperatorName kOperators[] = {
    {FilterOperator::Contient, u"Contient"},
    {FilterOperator::Egal, u"Egal"},
    {FilterOperator::CommencePar, u"Commence par"},
    {FilterOperator::Different, u"Différent"},
    {FilterOperator::Entre, u"Entre"},
    {FilterOperator::Inferieur, u"Inférieur"},
    {FilterOperator::InferieurOuEgal, u"Inférieur ou égal"},
    {FilterOperator::Parmi, u"Parmi"},
    {FilterOperator::Superieur, u"Supérieur"},
    {FilterOperator::SuperieurOuEgal, u"Supérieur ou égal"},
};

bool isText(db::FieldType type)
{
    return type == db::FieldType::Text;
}

// DateTime counts as a date too, so "Parmi" is withheld from timestamp fields as well.
bool isDate(db::FieldType type)
{
    return type == db::FieldType::Date || type == db::FieldType::DateTime;
}

// The comparison written between the expression and its parameter.
QString translation(FilterOperator op)
{
    // Entre and Parmi give an empty text because buildFilterStatement writes their BETWEEN and IN
    // itself. Contient and CommencePar share LIKE; only the pattern built for them differs.
    switch (op) {
    case FilterOperator::Egal: return QStringLiteral(" = ");
    case FilterOperator::Different: return QStringLiteral(" <> ");
    case FilterOperator::Inferieur: return QStringLiteral(" < ");
    case FilterOperator::InferieurOuEgal: return QStringLiteral(" <= ");
    case FilterOperator::Superieur: return QStringLiteral(" > ");
    case FilterOperator::SuperieurOuEgal: return QStringLiteral(" >= ");
    case FilterOperator::Contient:
    case FilterOperator::CommencePar: return QStringLiteral(" LIKE ");
    case FilterOperator::Entre:
    case FilterOperator::Parmi: break;
    }
    return QString();
}

std::optional<int> toCount(const QString& text)
{
    bool ok = false;
    // Blanks are trimmed: " 2 " gives 2, while "" or "1,5" gives nothing. A negative count passes
    // here; the callers clamp it with std::max(0, ...).
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<QDateTime> readDateTime(const QString& text)
{
    const QString t = text.trimmed();
    // Formats with a time are tried first. Day, month, hour, minute and second may each have one
    // or two digits. A value of the Date type later keeps only the date part.
    static const char* const formats[] = {"d/M/yyyy H:m:s", "d/M/yyyy H:m", "d/M/yyyy"};
    for (const char* f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid())
            return db::naiveDateTime(dt.date(), dt.time());
    }
    return std::nullopt;
}

// A parameter name made of the field's name: letters, digits and "_" only,
// so that the statement's ":NAME" reads as one parameter.
QString parameterStem(const QString& field)
{
    QString stem;
    // Upper-cased characters outside ASCII letters, digits and "_" become "_": "Année" gives
    // "ANN_E", and "n° ligne" gives "N__LIGNE".
    for (QChar c : field.toUpper())
        stem += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
    // A stem cannot start with a digit or be empty: "3D" gives "P3D", and an empty field name
    // gives "P".
    if (stem.isEmpty() || stem.front().isDigit())
        stem.prepend(QLatin1Char('P'));
    return stem;
}

// Items of a select list, cut at the commas outside parentheses and quotes.
QStringList selectItems(const QString& list)
{
    QStringList items;
    QString current;
    // depth counts the parentheses still open and quote holds the quote character in force; a
    // comma splits only when neither applies. "A, f(B, C) AS X, 'a,b'" gives "A", "f(B, C) AS X"
    // and "'a,b'".
    int depth = 0;
    QChar quote;
    for (QChar c : list) {
        // Inside quotes only the same character ends them, so a double quote inside a
        // single-quoted text is plain text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            // The comma itself is skipped by the continue. An empty item between two commas is
            // still kept as "".
            items << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // A blank text after the last comma adds no item.
    if (!current.trimmed().isEmpty())
        items << current.trimmed();
    return items;
}

// The text with the wildcards of LIKE (% and _) and its escape character
// (a backslash) each preceded by a backslash, so that a pattern built on it
// matches them literally.
QString likeEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // "50%_off" gives "50\%\_off", which a pattern with ESCAPE '\' reads as the literal text.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString unquoted(const QString& name)
{
    // Only a pair of double quotes enclosing the whole name is removed: "\"Nom\"" gives "Nom", and
    // a name with one quote is kept as it is.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

QString filterOperatorText(FilterOperator op)
{
    // The lookup is exact and case-sensitive; an operator missing from the table gives an empty
    // text.
    for (const OperatorName& o : kOperators)
        if (o.op == op)
            return QString::fromUtf16(o.text);
    return QString();
}

std::optional<FilterOperator> filterOperatorFromText(const QString& text)
{
    for (const OperatorName& o : kOperators)
        if (text == QString::fromUtf16(o.text))
            return o.op;
    return std::nullopt;
}

QList<FilterOperator> filterOperatorsFor(db::FieldType type, FilterTarget target)
{
    // A boolean field returns before the table is read, so the target makes no difference for it.
    if (type == db::FieldType::Boolean)
        return {FilterOperator::Egal, FilterOperator::Different};
    QList<FilterOperator> ops;
    for (const OperatorName& o : kOperators) {
        // For a text field and a target other than Query, this leaves Egal, Différent, Entre and
        // the four comparisons. For a date field and Query, it drops Contient, Commence par and
        // Parmi.
        const bool textOnly = o.op == FilterOperator::Contient || o.op == FilterOperator::CommencePar;
        if ((textOnly || o.op == FilterOperator::Parmi) && target != FilterTarget::Query)
            continue;
        if (textOnly && !isText(type))
            continue;
        if (o.op == FilterOperator::Parmi && isDate(type))
            continue;
        ops << o.op;
    }
    return ops;
}

QString cleanParmiList(const QString& list)
{
    QString s = list;
    const QString doubled = QString(2, kParmiSeparator);
    // Each pass strips at most one separator at each end and merges doubled separators. ";;A;;B;"
    // gives ";A;B" after the first pass and "A;B" after the second. The loop stops early once the
    // text is empty.
    for (int pass = 0; pass < 5 && !s.isEmpty(); ++pass) {
        if (s.startsWith(kParmiSeparator))
            s.remove(0, 1);
        if (s.endsWith(kParmiSeparator))
            s.chop(1);
        s.replace(doubled, QString(kParmiSeparator));
    }
    return s;
}

QStringList parmiItems(const QString& list)
{
    QStringList items;
    // Blanks inside an item are kept and only its ends are trimmed: "A ; ;B" gives "A" and "B".
    for (const QString& item : list.split(kParmiSeparator)) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            items << t;
    }
    return items;
}

QString clampParenthesisCount(const QString& text)
{
    const std::optional<int> n = toCount(text);
    if (!n)
        return QStringLiteral("0");
    // "35" gives "20", "-3" gives "1", and "abc" gives "0".
    return QString::number(std::clamp(*n, 1, 20));
}

QStringList booleanTexts(const QString& displayValues)
{
    // Only the first ";" splits: "Oui;Non;X" gives "Oui" and "Non;X".
    const qsizetype semi = displayValues.indexOf(QLatin1Char(';'));
    if (semi < 0)
        return {QStringLiteral("Vrai"), QStringLiteral("Faux")};
    return {displayValues.left(semi), displayValues.mid(semi + 1)};
}

bool linkOffered(const QList<bool>& active, int k)
{
    // With active rows [false, true, true], k = 1 gives true, because row 2 is active and row 1 is
    // active. k = 0 gives false, because no row up to 0 is active.
    if (k < 0 || k + 1 >= active.size() || !active[k + 1])
        return false;
    for (int i = 0; i <= k; ++i)
        if (active[i])
            return true;
    return false;
}

std::optional<QVariant> filterFieldValue(db::FieldType type, const QString& text)
{
    switch (type) {
    case db::FieldType::Text:
    case db::FieldType::Unknown: return QVariant(text);
    case db::FieldType::Integer: {
        // readInteger reads 64 bits, and the value is kept only within the qint32 range. "3 000
        // 000 000" gives nothing; an accepted value is stored as a qint64.
        const std::optional<qint64> n = readInteger(text);
        if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return QVariant(*n);
    }
    case db::FieldType::Double: {
        const std::optional<double> d = readDecimal(text);
        if (!d)
            return std::nullopt;
        return QVariant(*d);
    }
    case db::FieldType::Date: {
        // A time typed for a Date field is accepted and then dropped, since only dt->date() is
        // kept.
        const std::optional<QDateTime> dt = readDateTime(text);
        if (!dt)
            return std::nullopt;
        return QVariant(dt->date());
    }
    case db::FieldType::DateTime: {
        const std::optional<QDateTime> dt = readDateTime(text);
        if (!dt)
            return std::nullopt;
        return QVariant(*dt);
    }
    // Boolean and Bytes have no text form here; a boolean row binds booleanFirst instead of its
    // text.
    case db::FieldType::Boolean:
    case db::FieldType::Bytes: break;
    }
    return std::nullopt;
}

bool boundsInOrder(db::FieldType type, const QString& left, const QString& right)
{
    // Text bounds are compared case-sensitively by UTF-16 code unit, so "B" comes before "a".
    if (isText(type))
        return left.compare(right, Qt::CaseSensitive) <= 0;
    const std::optional<QVariant> a = filterFieldValue(type, left);
    const std::optional<QVariant> b = filterFieldValue(type, right);
    // Unknown fields accept any text in filterFieldValue but have no order, so the answer is
    // false; buildFilterStatement then binds the bounds swapped.
    if (!a || !b || type == db::FieldType::Unknown)
        return false;
    switch (type) {
    case db::FieldType::Integer: return a->toLongLong() <= b->toLongLong();
    case db::FieldType::Double: return a->toDouble() <= b->toDouble();
    case db::FieldType::Date: return a->toDate() <= b->toDate();
    case db::FieldType::DateTime: return a->toDateTime() <= b->toDateTime();
    default: return false;
    }
}

FilterCheck checkFilter(const QList<FilterCondition>& rows)
{
    // The first pass sums opening minus closing counts over the active rows only. Rows with counts
    // (2, 1) and (0, 1) give 1 - 1 = 0, so they are balanced.
    bool anyActive = false;
    int sum = 0;
    for (const FilterCondition& r : rows) {
        if (!r.active)
            continue;
        anyActive = true;
        const std::optional<int> open = toCount(r.open);
        const std::optional<int> close = toCount(r.close);
        if (!open || !close)
            sum = -1;
        else
            sum += *open - *close;
    }
    if (!anyActive)
        return FilterCheck::NoActiveRow;
    if (sum != 0)
        return FilterCheck::Parentheses;

    for (const FilterCondition& r : rows) {
        if (!r.active)
            continue;
        // Text and boolean rows need no value check; any other type, Unknown and Bytes included,
        // is reported as Values.
        switch (r.type) {
        case db::FieldType::Text:
        case db::FieldType::Boolean: continue;
        case db::FieldType::Integer:
        case db::FieldType::Double:
        case db::FieldType::Date:
        case db::FieldType::DateTime: break;
        default: return FilterCheck::Values;
        }
        QStringList values;
        if (r.op == FilterOperator::Entre) {
            values << r.lower << r.upper;
        } else {
            // An empty value is refused for every operator except Entre; empty Entre bounds fail
            // the conversion below instead.
            if (r.value.isEmpty())
                return FilterCheck::Values;
            // Each item of a Parmi list, trimmed, must convert. An empty item between two
            // separators does not convert for these types.
            values = r.op == FilterOperator::Parmi ? r.value.split(kParmiSeparator) : QStringList{r.value};
        }
        for (const QString& v : values)
            if (!filterFieldValue(r.type, v.trimmed()))
                return FilterCheck::Values;
    }
    return FilterCheck::Ok;
}

QString filterCheckMessage(FilterCheck check)
{
    switch (check) {
    case FilterCheck::Parentheses: return QStringLiteral("L'expression est mal parenthésée.");
    case FilterCheck::Values: return QStringLiteral("Saisie incorrecte.");
    case FilterCheck::Ok:
    case FilterCheck::NoActiveRow: break;
    }
    return QString();
}

QString filterReadableText(const QList<FilterCondition>& rows)
{
    QString text;
    // The whole text is trimmed after each piece, so the blanks at the joins vanish. That gives
    // "(Commune Contient pont)Et(...", with no blank around the link.
    auto append = [&text](const QString& part) { text = (text + part).trimmed(); };
    for (int r = 0; r < rows.size(); ++r) {
        const FilterCondition& row = rows[r];
        if (row.active) {
            // A count that is negative or not a number writes no parenthesis.
            append(QString(std::max(0, toCount(row.open).value_or(0)), QLatin1Char('(')));
            append(row.label);
            if (row.op == FilterOperator::Entre)
                append(QStringLiteral(" Entre (") + row.lower + QStringLiteral(" et ") + row.upper
                       + QLatin1Char(')'));
            else if (row.op == FilterOperator::Parmi)
                append(QStringLiteral(" Parmi (") + row.value + QLatin1Char(')'));
            else
                append(QLatin1Char(' ') + filterOperatorText(row.op) + QLatin1Char(' ')
                       + (row.type == db::FieldType::Boolean ? row.booleanText : row.value));
            append(QString(std::max(0, toCount(row.close).value_or(0)), QLatin1Char(')')));
        }
        // The link after the last row is never written, even when the row holds one.
        if (r + 1 < rows.size() && !row.link.isEmpty())
            append(row.link);
    }
    return text;
}

QString selectExpressionFor(const QString& sql, const QString& field)
{
    QStringList parts;
    GetSQL(sql, parts);
    // Part 0 of GetSQL's result is read as the select list; its SELECT keyword and an optional
    // DISTINCT are stripped before the items are cut.
    QString list = parts.value(0).trimmed();
    static const QRegularExpression selectKeyword(QStringLiteral("^SELECT\\s+(DISTINCT\\s+)?"),
                                                  QRegularExpression::CaseInsensitiveOption);
    list.remove(selectKeyword);
    // "UPPER(T.NOM) AS NOM" gives the expression "UPPER(T.NOM)" and the name "NOM"; a
    // double-quoted alias loses its quotes.
    static const QRegularExpression aliasWithAs(QStringLiteral("^(.*\\S)\\s+AS\\s+(\"[^\"]+\"|\\w+)$"),
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::DotMatchesEverythingOption);
    // An alias without AS must follow a word character, ")" or a quote and a blank: "T.NOM N"
    // gives "T.NOM" and "N". A bare "T.NOM" has no blank and falls through.
    static const QRegularExpression aliasWithoutAs(QStringLiteral("^(.*[\\w)\"'])\\s+(\"[^\"]+\"|\\w+)$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
    for (const QString& item : selectItems(list)) {
        QString expression = item;
        QString name;
        if (const auto m = aliasWithAs.match(item); m.hasMatch()) {
            expression = m.captured(1).trimmed();
            name = unquoted(m.captured(2));
        } else if (const auto m2 = aliasWithoutAs.match(item); m2.hasMatch()) {
            expression = m2.captured(1).trimmed();
            name = unquoted(m2.captured(2));
        } else {
            // With no alias, the name is the part after the last dot: "T.S_NOM" gives "S_NOM".
            // With no dot, lastIndexOf gives -1 and the whole item is the name.
            const qsizetype dot = item.lastIndexOf(QLatin1Char('.'));
            name = unquoted(item.mid(dot + 1));
        }
        // The comparison ignores case, and the first matching item wins.
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return expression;
    }
    // Nothing matched, for instance with "SELECT *", so the field itself is compared.
    return field.toUpper();
}

QString addWhereCondition(const QString& sql, const QString& condition)
{
    QStringList parts;
    GetSQL(sql, parts);
    // Part 2 is read as the current WHERE clause; its first five characters, the keyword, are
    // dropped so that only the conditions are bracketed.
    QString old = parts.value(2).trimmed();
    if (old.startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive))
        old = old.mid(5).trimmed();
    // The former conditions are bracketed: an OR among them must not bind
    // with the new condition.
    const QString where = old.isEmpty() ? QStringLiteral("WHERE ") + condition
                                        : QStringLiteral("WHERE (") + old + QStringLiteral(") AND (") + condition
                                              + QLatin1Char(')');
    // With "SELECT A FROM T WHERE X=1 OR Y=2 ORDER BY A" and "Z = :Z1", this gives "SELECT A FROM
    // T WHERE (X=1 OR Y=2) AND (Z = :Z1) ORDER BY A".
    QString out = parts.value(0).trimmed() + QLatin1Char(' ') + parts.value(1).trimmed() + QLatin1Char(' ') + where;
    const QString orderBy = parts.value(3).trimmed();
    if (!orderBy.isEmpty())
        out += QLatin1Char(' ') + orderBy;
    return out.trimmed();
}

std::optional<FilterStatement> buildFilterStatement(const QList<FilterCondition>& rows, const QString& sql,
                                                    const QStringList& usedParams, FilterTarget target,
                                                    bool caseSensitive)
{
    FilterStatement out;
    QStringList used;
    // Names already on the query are upper-cased so that they compare with the upper-case names
    // made here.
    for (const QString& n : usedParams)
        used << n.toUpper();

    // A name is the stem followed by the first free number, and each name taken is added to used.
    // With "S_NOM1" already on the query, two values of S_NOM get :S_NOM2 and :S_NOM3.
    auto parameter = [&](const QString& field, const QVariant& value) {
        const QString stem = parameterStem(field);
        for (int n = 1;; ++n) {
            const QString name = stem + QString::number(n);
            if (!used.contains(name)) {
                used << name;
                out.params.insert(name, value);
                return QLatin1Char(':') + name;
            }
        }
    };

    QString& cond = out.condition;
    for (int r = 0; r < rows.size(); ++r) {
        const FilterCondition& row = rows[r];
        if (row.active) {
            const std::optional<int> open = toCount(row.open);
            const std::optional<int> close = toCount(row.close);
            if (!open || !close)
                return std::nullopt;
            cond += QString(std::max(0, *open), QLatin1Char('('));

            const QString field = row.field.toUpper();
            const QString expression = selectExpressionFor(sql, field);
            // Case is folded only for a text field of a query with the case box off. The
            // expression is wrapped in UPPER and the typed text is upper-cased, so both sides
            // compare in capitals.
            const bool folded = target == FilterTarget::Query && !caseSensitive && isText(row.type);
            const QString lhs = folded ? QStringLiteral("UPPER(") + expression + QLatin1Char(')') : expression;
            // Only text is folded, so upper-casing before the conversion leaves numbers and dates
            // untouched.
            auto typed = [&](const QString& text) -> std::optional<QVariant> {
                return filterFieldValue(row.type, folded ? text.toUpper() : text);
            };

            if (row.type == db::FieldType::Boolean) {
                if (row.op != FilterOperator::Egal && row.op != FilterOperator::Different)
                    return std::nullopt;
                // A boolean row binds booleanFirst and ignores the typed value; only = and <> can
                // be built for it.
                cond += lhs + translation(row.op) + parameter(field, QVariant(row.booleanFirst));
            } else if (row.op == FilterOperator::Entre) {
                // Bounds are swapped when they are out of order: "10" and "5" on an integer field
                // bind 5 then 10.
                const bool inOrder = boundsInOrder(row.type, row.lower, row.upper);
                const std::optional<QVariant> lo = typed(inOrder ? row.lower : row.upper);
                const std::optional<QVariant> hi = typed(inOrder ? row.upper : row.lower);
                if (!lo || !hi)
                    return std::nullopt;
                const QString a = parameter(field, *lo);
                const QString b = parameter(field, *hi);
                // A query gets "EXPR BETWEEN :F1 AND :F2"; another target gets "(EXPR >= :F1) AND
                // (EXPR <= :F2)".
                if (target == FilterTarget::Query)
                    cond += lhs + QStringLiteral(" BETWEEN ") + a + QStringLiteral(" AND ") + b;
                else
                    cond += QLatin1Char('(') + lhs + QStringLiteral(" >= ") + a + QStringLiteral(") AND (") + lhs
                            + QStringLiteral(" <= ") + b + QLatin1Char(')');
            } else if (row.op == FilterOperator::Parmi) {
                // "A; B" gives "EXPR IN (:F1, :F2)", one bound parameter for each item.
                QStringList items = parmiItems(row.value);
                if (items.isEmpty())
                    items << QString(); // an empty list matches the empty text, as before
                QStringList names;
                for (const QString& item : items) {
                    const std::optional<QVariant> v = typed(item);
                    if (!v)
                        return std::nullopt;
                    names << parameter(field, *v);
                }
                cond += lhs + QStringLiteral(" IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else if (row.op == FilterOperator::Contient || row.op == FilterOperator::CommencePar) {
                // The typed text is matched as it stands: its %, _ and
                // backslashes are escaped, and the escape character is named
                // so that PostgreSQL and SQLite read the pattern alike.
                const QString v = likeEscaped(folded ? row.value.toUpper() : row.value);
                // Contient with "pont" binds "%pont%"; Commence par binds "pont%".
                const QString pattern = row.op == FilterOperator::Contient
                                            ? QLatin1Char('%') + v + QLatin1Char('%')
                                            : v + QLatin1Char('%');
                cond += lhs + translation(row.op) + parameter(field, pattern) + QStringLiteral(" ESCAPE '\\'");
            } else {
                // The plain comparisons bind one converted value after the operator text from
                // translation.
                const std::optional<QVariant> v = typed(row.value);
                if (!v)
                    return std::nullopt;
                cond += lhs + translation(row.op) + parameter(field, *v);
            }
            cond += QString(std::max(0, *close), QLatin1Char(')'));
        }
        // "Ou" becomes OR, and any other non-empty link becomes AND.
        if (r + 1 < rows.size() && !row.link.isEmpty())
            cond += row.link == QLatin1String("Ou") ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
    }
    // No active row leaves the condition empty, and then nothing is built.
    if (cond.trimmed().isEmpty())
        return std::nullopt;
    out.sql = addWhereCondition(sql, cond);
    return out;
}

} // namespace quendal
