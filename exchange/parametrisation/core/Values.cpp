/*
 * Parses the fixed text forms of integers, decimals and dates. Small scanners for digits and signs
 * walk the trimmed text to check its exact shape by hand. Only a text that fully matches is
 * converted: std::from_chars reads numbers after a decimal comma becomes a point and a leading
 * plus is dropped, and QDate builds dates. readValue picks the reader by column kind and turns a
 * blank number or date into NULL, except in a key. kindName gives each kind's wording for
 * messages.
 */
#include "exchange/parametrisation/core/Values.h"

#include "platform/db/Value.h"

#include <charconv>
#include <cmath>

namespace quendal::parametrisation {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Digits from `at`; returns where they end.
qsizetype digits(QStringView s, qsizetype at)
{
    while (at < s.size() && isDigit(s[at]))
        ++at;
    return at;
}

qsizetype sign(QStringView s, qsizetype at)
{
    return at < s.size() && (s[at] == QLatin1Char('+') || s[at] == QLatin1Char('-')) ? at + 1 : at;
}

// The ASCII form of a text made of the form's characters only.
std::string ascii(QStringView s, bool commaToPoint)
{
    std::string out;
    out.reserve(size_t(s.size()));
    // Called only after the scanners have accepted every character as a sign, digit, comma or
    // exponent letter, so each character is ASCII and char(c.unicode()) loses nothing.
    for (QChar c : s)
        out.push_back(commaToPoint && c == QLatin1Char(',') ? '.' : char(c.unicode()));
    return out;
}

} // namespace

std::optional<qint32> readInteger(QStringView text)
{
    const QStringView s = text.trimmed();
    const qsizetype start = sign(s, 0);
    const qsizetype end = digits(s, start);
    // At least one digit is needed and nothing may follow the digits: "+", "12a" and "1 250" all
    // fail.
    if (end == start || end != s.size())
        return std::nullopt;
    std::string a = ascii(s, false);
    // from_chars accepts a leading minus but not a plus, so "+3" is read as "3".
    if (a[0] == '+')
        a.erase(0, 1);
    qint32 value = 0;
    const auto [ptr, ec] = std::from_chars(a.data(), a.data() + a.size(), value);
    // A value beyond 32 bits, such as "3000000000", makes from_chars report out of range.
    if (ec != std::errc() || ptr != a.data() + a.size())
        return std::nullopt;
    return value;
}

std::optional<double> readDecimal(QStringView text)
{
    const QStringView s = text.trimmed();
    qsizetype at = sign(s, 0);
    const qsizetype intStart = at;
    at = digits(s, at);
    if (at == intStart)
        return std::nullopt;
    // Example "1,5E-7": digits "1", a comma and digits "5", then E, a sign and digits "7" reach
    // the end. The text is then converted as "1.5E-7".
    if (at < s.size() && s[at] == QLatin1Char(',')) {
        const qsizetype fracStart = at + 1;
        at = digits(s, fracStart);
        if (at == fracStart)
            return std::nullopt;
    }
    if (at < s.size() && (s[at] == QLatin1Char('e') || s[at] == QLatin1Char('E'))) {
        const qsizetype expStart = sign(s, at + 1);
        at = digits(s, expStart);
        if (at == expStart)
            return std::nullopt;
    }
    if (at != s.size())
        return std::nullopt;
    std::string a = ascii(s, true);
    if (a[0] == '+')
        a.erase(0, 1);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(a.data(), a.data() + a.size(), value);
    if (ec != std::errc() || ptr != a.data() + a.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QDate> readDate(QStringView text)
{
    const QStringView s = text.trimmed();
    const qsizetype dayEnd = digits(s, 0);
    // The day has one or two digits followed by '/': "1/3/2001" and "01/3/2001" pass, while
    // "001/3/2001" fails.
    if (dayEnd < 1 || dayEnd > 2 || dayEnd >= s.size() || s[dayEnd] != QLatin1Char('/'))
        return std::nullopt;
    const qsizetype monthEnd = digits(s, dayEnd + 1);
    if (monthEnd - dayEnd - 1 < 1 || monthEnd - dayEnd - 1 > 2 || monthEnd >= s.size()
        || s[monthEnd] != QLatin1Char('/'))
        return std::nullopt;
    const qsizetype yearEnd = digits(s, monthEnd + 1);
    // Exactly four year digits must end the text, so a trailing time fails.
    if (yearEnd - monthEnd - 1 != 4 || yearEnd != s.size())
        return std::nullopt;
    const QDate date(s.mid(monthEnd + 1, 4).toInt(), s.mid(dayEnd + 1, monthEnd - dayEnd - 1).toInt(),
                     s.left(dayEnd).toInt());
    // QDate rejects days that do not exist: 31/02/2024 fails, while 29/02/2024 passes.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QVariant> readValue(ValueKind kind, const QString& text, bool key)
{
    // Texts are returned as given, neither trimmed nor checked, even when empty and even in a key.
    if (kind == ValueKind::Text || kind == ValueKind::LongText)
        return QVariant(text);
    if (QStringView(text).trimmed().isEmpty()) {
        if (key)
            return std::nullopt;
        return QVariant();
    }
    switch (kind) {
    case ValueKind::Integer:
        if (const auto v = readInteger(text))
            return QVariant(*v);
        break;
    case ValueKind::Decimal:
        if (const auto v = readDecimal(text))
            return QVariant(*v);
        break;
    case ValueKind::Date:
        if (const auto v = readDate(text))
            return QVariant(db::naiveDateTime(*v));
        break;
    default: break;
    }
    return std::nullopt;
}

QString kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Integer: return QStringLiteral("un nombre entier");
    case ValueKind::Decimal: return QStringLiteral("un nombre décimal");
    case ValueKind::Date: return QStringLiteral("une date");
    default: return QStringLiteral("un texte");
    }
}

} // namespace quendal::parametrisation
