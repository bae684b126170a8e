/*
 * Converts between database values and QVariant: typed nulls by field type, wire text for numbers,
 * dates and timestamps, and tolerant readers into integer, double, text, date, timestamp or
 * boolean. Readers return a default (0, false, an empty or invalid value) on null, and date-times
 * are naive values tagged UTC.
 */
#include "platform/db/Value.h"

#include <QTime>

#include <charconv>
#include <cmath>

namespace quendal::db {

QVariant nullOf(FieldType type)
{
    switch (type) {
    // A QVariant with a type but no value: isNull() is true while typeId() still tells the kind.
    case FieldType::Integer: return QVariant(QMetaType::fromType<qint64>());
    case FieldType::Double: return QVariant(QMetaType::fromType<double>());
    case FieldType::Text: return QVariant(QMetaType::fromType<QString>());
    case FieldType::Date: return QVariant(QMetaType::fromType<QDate>());
    case FieldType::DateTime: return QVariant(QMetaType::fromType<QDateTime>());
    case FieldType::Boolean: return QVariant(QMetaType::fromType<bool>());
    case FieldType::Bytes: return QVariant(QMetaType::fromType<QByteArray>());
    case FieldType::Unknown: break;
    }
    return QVariant();
}

QVariant fromOptional(const std::optional<QDate>& date)
{
    return date ? QVariant(*date) : nullOf(FieldType::Date);
}

QVariant fromOptional(const std::optional<QDateTime>& dateTime)
{
    return dateTime ? QVariant(*dateTime) : nullOf(FieldType::DateTime);
}

QByteArray formatDouble(double v)
{
    // Spelled as PostgreSQL's float8 input accepts them.
    if (std::isnan(v))
        return QByteArrayLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back to the same double,
    // such as 0.1 for 0.1.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QByteArray(buf, int(res.ptr - buf));
}

QByteArray formatDate(const QDate& d)
{
    char buf[16];
    // Fields are zero-padded: year 7, month 3, day 5 gives 0007-03-05.
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QByteArray(buf, n);
}

QByteArray formatDateTime(const QDateTime& dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    char buf[40];
    int n;
    // Milliseconds appear only when nonzero, as in 10:05:00.250; no time zone is written.
    if (t.msec() != 0)
        n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(),
                          d.day(), t.hour(), t.minute(), t.second(), t.msec());
    else
        n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                          d.day(), t.hour(), t.minute(), t.second());
    return QByteArray(buf, n);
}

std::optional<double> parseDecimal(const QString& text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Spaces, no-break spaces and tabs are dropped as thousand separators and a comma becomes
        // the decimal point: "1 234,5" reads 1234.5.
        if (u == u' ' || u == 0x00A0 || u == 0x202F || u == u'\t')
            continue;
        if (u == u',')
            ascii.append('.');
        else if (u < 128)
            ascii.append(char(u));
        else
            return std::nullopt;
    }
    if (ascii.isEmpty())
        return std::nullopt;
    const char* first = ascii.constData();
    const char* last = first + ascii.size();
    // std::from_chars does not accept a leading plus sign.
    if (*first == '+')
        ++first;
    double v = 0;
    auto res = std::from_chars(first, last, v);
    // The whole text must be consumed: "12abc" gives no value.
    if (res.ec != std::errc() || res.ptr != last)
        return std::nullopt;
    return v;
}

qint64 toInteger(const QVariant& v)
{
    if (v.isNull())
        return 0;
    switch (v.typeId()) {
    // The cast truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
    case QMetaType::Double: return qint64(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        // Whole numbers are read as integers first, keeping precision beyond a double's; "12,7"
        // then goes through parseDecimal and gives 12.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        if (auto d = parseDecimal(v.toString()))
            return qint64(*d);
        return 0;
    }
    default: return v.toLongLong();
    }
}

double toDouble(const QVariant& v)
{
    if (v.isNull())
        return 0.0;
    if (v.typeId() == QMetaType::QString)
        return parseDecimal(v.toString()).value_or(0.0);
    return v.toDouble();
}

QString toText(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double: return QString::fromLatin1(formatDouble(v.toDouble()));
    case QMetaType::QDate: return QString::fromLatin1(formatDate(v.toDate()));
    case QMetaType::QDateTime: return QString::fromLatin1(formatDateTime(v.toDateTime()));
    // Booleans are written True and False, capitalized.
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

QDate toDate(const QVariant& v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    return v.toDate();
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return naiveDateTime(v.toDate());
    if (v.typeId() == QMetaType::QString) {
        QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        // A second try turns a space separator into T, the form ISO parsing expects.
        if (!dt.isValid())
            dt = QDateTime::fromString(v.toString().replace(QLatin1Char(' '), QLatin1Char('T')),
                                       Qt::ISODateWithMs);
        return dt.isValid() ? naiveDateTime(dt.date(), dt.time()) : QDateTime();
    }
    return v.toDateTime();
}

bool toBoolean(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // "o" and "oui" count as true along with t, true and 1; any other text is false.
        return s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("1")
            || s == QLatin1String("o") || s == QLatin1String("oui");
    }
    return v.toBool();
}

QDateTime naiveDateTime(const QDate& d, const QTime& t)
{
    // Tagged UTC so the wall-clock value is kept with no local-time conversion.
    return QDateTime(d, t, Qt::UTC);
}

} // namespace quendal::db
