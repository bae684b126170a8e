/*
 * Writes and reads numbers and dates the French way, with a decimal comma, blanks between
 * thousands and format patterns such as "#,##0.00" or "dd/mm/yyyy hh:nn". formatFloat interprets a
 * number pattern, and generalNumber serves when no pattern is given. formatDateTime walks a date
 * pattern one run of letters at a time. displayText chooses among them from a field's type and
 * display format. readDecimal and readInteger go the other way, from typed text to a value.
 */
#include "toolkit/core/FrenchFormat.h"

#include "platform/db/Value.h"

#include <cmath>

namespace quendal {

const QLocale& frenchLocale()
{
    // The locale is built on the first call and then shared by every caller.
    static const QLocale locale(QLocale::French, QLocale::France);
    return locale;
}

bool isThousandsSeparator(QChar c)
{
    const char16_t u = c.unicode();
    // The accepted separators are the space, the no-break space U+00A0 and the narrow no-break
    // space U+202F.
    return u == u' ' || u == 0x00A0 || u == 0x202F;
}

QString removeThousandsSeparators(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isThousandsSeparator(c))
            out.append(c);
    return out;
}

namespace {

QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A separator goes before each digit that has a multiple of three digits from it to the
        // end: "1234567" (n = 7) gets one before index 1 and one before index 4, giving "1 234
        // 567".
        if (i > 0 && (n - i) % 3 == 0)
            out.append(kThousandsSeparator);
        out.append(digits[i]);
    }
    return out;
}

bool allZero(const QString& digits)
{
    // An empty text counts as all zero.
    for (QChar c : digits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Shortest form with 15 significant digits, decimal comma, no grouping, an
// exponent written "E20" / "E-5".
QString generalNumber(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // 1e20 prints as "1e+20" and becomes "1E20"; 1.5e-5 prints as "1.5e-05" and becomes "1,5E-5"
    // once the sign and leading zeros are handled.
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString exponent = s.mid(e + 1);
        bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(QLatin1Char('+')).remove(QLatin1Char('-'));
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        s = s.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    s.replace(QLatin1Char('.'), kDecimalSeparator);
    return s;
}

} // namespace

QString formatFloat(double value, const QString& format)
{
    if (format.isEmpty())
        return generalNumber(value);
    // Only the first section of a "positive;negative;zero" format is used.
    const QString section = format.section(QLatin1Char(';'), 0, 0);
    static const QString placeholders = QStringLiteral("0#.,");
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (placeholders.contains(section[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section with no placeholder is returned as fixed text, whatever the value.
    if (first < 0)
        return section;
    if (!std::isfinite(value))
        return QString::number(value);
    // The text around the placeholders is copied: "0.0%" keeps "%" as a suffix, and the value is
    // not multiplied by 100.
    const QString prefix = section.left(first);
    const QString suffix = section.mid(last + 1);
    const QString core = section.mid(first, last - first + 1);

    const bool grouping = core.contains(QLatin1Char(','));
    const qsizetype dot = core.indexOf(QLatin1Char('.'));
    const QString intPattern = dot < 0 ? core : core.left(dot);
    const QString fracPattern = dot < 0 ? QString() : core.mid(dot + 1);
    const int minInt = int(intPattern.count(QLatin1Char('0')));
    int maxFrac = 0;
    int minFrac = 0;
    // maxFrac counts every fraction placeholder, and minFrac reaches the last "0". "0.0#" gives a
    // maximum of 2 and a minimum of 1, and "0.#0" gives 2 and 2.
    for (qsizetype i = 0; i < fracPattern.size(); ++i) {
        if (fracPattern[i] == QLatin1Char('0') || fracPattern[i] == QLatin1Char('#'))
            ++maxFrac;
        if (fracPattern[i] == QLatin1Char('0'))
            minFrac = maxFrac;
    }

    // The number is rounded to maxFrac places on its absolute value; the sign is added later.
    const QString fixed = QString::number(std::fabs(value), 'f', maxFrac); // C form, "." separator
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString intDigits = point < 0 ? fixed : fixed.left(point);
    QString fracDigits = point < 0 ? QString() : fixed.mid(point + 1);
    // Zero is judged after rounding and before trimming, so -0.001 with "0.00" gives "0,00" and no
    // minus sign.
    const bool zero = allZero(intDigits) && allZero(fracDigits);
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // Without a required integer digit, a lone zero is dropped: 0.5 with "#.##" gives ",5".
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    // -1234.5 with "#,##0.00" gives intDigits "1234" and fracDigits "50", which come out as "-1
    // 234,50".
    if (grouping)
        intDigits = groupThousands(intDigits);

    QString out = prefix;
    if (value < 0 && !zero)
        out.append(QLatin1Char('-'));
    out.append(intDigits);
    if (!fracDigits.isEmpty())
        out.append(kDecimalSeparator).append(fracDigits);
    out.append(suffix);
    return out;
}

QString formatNumber(double value, int decimals)
{
    // formatNumber(1234.567, 2) uses "#,##0.00" and gives "1 234,57".
    QString format = QStringLiteral("#,##0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return formatFloat(value, format);
}

std::optional<double> readDecimal(const QString& text)
{
    const std::optional<double> v = db::parseDecimal(text);
    // Infinity and NaN are refused even when db::parseDecimal returns them.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

std::optional<qint64> readInteger(const QString& text)
{
    const QString bare = removeThousandsSeparators(text);
    if (bare.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        const QChar c = bare[i];
        // A sign is accepted only as the first character and never alone: "+" and "12-3" are
        // refused, while "-1 234" is read as -1234.
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+')) && bare.size() > 1;
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    // A number too large for qint64 makes toLongLong fail, and nothing is returned.
    const qint64 v = bare.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

namespace {

// Length of the run of `c` (either case) at `i`.
qsizetype runLength(const QString& f, qsizetype i, QChar c)
{
    qsizetype n = 0;
    // The run ignores case, so "DD" reads like "dd"; the caller has already lower-cased c.
    while (i + n < f.size() && f[i + n].toLower() == c)
        ++n;
    return n;
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatDateTime(const QDateTime& value, const QString& format)
{
    if (!value.isValid())
        return QString();
    const QLocale& fr = frenchLocale();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false; // "m" right after an hour is the minute
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i].toLower();
        // Text in single or double quotes is copied without its quotes; a quote with no closing
        // mate copies the rest of the pattern.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(format[i], i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        // The whole run decides the output: "dddd" gives the long day name and "ddddd" gives the
        // short date.
        const qsizetype n = runLength(format, i, c);
        if (c == QLatin1Char('d')) {
            if (n >= 6)
                out += fr.toString(d, QStringLiteral("dddd d MMMM yyyy"));
            else if (n == 5)
                out += fr.toString(d, QStringLiteral("dd/MM/yyyy"));
            else if (n == 4)
                out += fr.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += fr.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? twoDigits(d.day()) : QString::number(d.day());
            afterHour = false;
        } else if (c == QLatin1Char('m')) {
            // afterHour is set only by "h" and is kept through literal characters and quoted text.
            // So "hh:mm" writes minutes, while "mm" with no hour before it writes the month.
            if (afterHour && n <= 2)
                out += n == 2 ? twoDigits(t.minute()) : QString::number(t.minute());
            else if (n >= 4)
                out += fr.monthName(d.month(), QLocale::LongFormat);
            else if (n == 3)
                out += fr.monthName(d.month(), QLocale::ShortFormat);
            else
                out += n == 2 ? twoDigits(d.month()) : QString::number(d.month());
            afterHour = false;
        } else if (c == QLatin1Char('y')) {
            // One or two "y" give the last two digits of the year; three or more give four digits,
            // padded with zeros.
            out += n <= 2 ? twoDigits(d.year() % 100) : QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (c == QLatin1Char('h')) {
            out += n >= 2 ? twoDigits(t.hour()) : QString::number(t.hour());
            afterHour = true;
        } else if (c == QLatin1Char('n')) {
            out += n >= 2 ? twoDigits(t.minute()) : QString::number(t.minute());
            afterHour = false;
        } else if (c == QLatin1Char('s')) {
            out += n >= 2 ? twoDigits(t.second()) : QString::number(t.second());
            afterHour = false;
        } else if (c == QLatin1Char('z')) {
            // With three or more "z" the milliseconds are padded to three digits; with fewer they
            // are written without padding.
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            afterHour = false;
        } else {
            // Any other run, such as "/" or ":", is copied as written.
            out += format.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString displayText(const db::FieldInfo& field, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (field.type) {
    case db::FieldType::Integer:
        // An integer with a display format goes through formatFloat as a double, so it gets
        // grouping and decimals.
        if (!field.displayFormat.isEmpty())
            return formatFloat(double(db::toInteger(value)), field.displayFormat);
        return QString::number(db::toInteger(value));
    case db::FieldType::Double:
        return formatFloat(db::toDouble(value), field.displayFormat);
    case db::FieldType::Date: {
        const QDate d = db::toDate(value);
        if (!d.isValid())
            return QString();
        // A date with no display format is written "dd/mm/yyyy"; here "mm" is the month because no
        // hour comes before it.
        return formatDateTime(QDateTime(d, QTime(0, 0)),
                              field.displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : field.displayFormat);
    }
    case db::FieldType::DateTime: {
        const QDateTime dt = db::toDateTime(value);
        if (!dt.isValid())
            return QString();
        if (!field.displayFormat.isEmpty())
            return formatDateTime(dt, field.displayFormat);
        // A timestamp at exactly midnight shows only its date; otherwise "nn" writes the minutes.
        return formatDateTime(dt, dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy")
                                                            : QStringLiteral("dd/mm/yyyy hh:nn:ss"));
    }
    case db::FieldType::Boolean: {
        const bool b = db::toBoolean(value);
        const qsizetype semi = field.displayFormat.indexOf(QLatin1Char(';'));
        // A boolean's display format splits at its first ";" into the true text and the false
        // text.
        if (semi >= 0)
            return b ? field.displayFormat.left(semi) : field.displayFormat.mid(semi + 1);
        return b ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    }
    case db::FieldType::Bytes:
        return QStringLiteral("(BLOB)");
    case db::FieldType::Text:
    case db::FieldType::Unknown:
        break;
    }
    return db::toText(value);
}

} // namespace quendal
