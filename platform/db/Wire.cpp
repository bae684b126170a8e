/*
 * Converts values to and from PostgreSQL's text formats. encode and parameterOid give a
 * parameter's text and its type OID, while decode turns a result column's text into a QVariant,
 * using the FieldType that fieldTypeOf picks for the column's OID. Array parameters become "{...}"
 * literals built by arrayLiteral, with text elements quoted by arrayElement. Text results that
 * match a short code are served from a lazily built table of shared QStrings, so a repeated code
 * reuses one string instead of allocating a new one for each value.
 */
#include "platform/db/Wire.h"

#include <QList>
#include <QStringList>
#include <QTime>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quendal::db::wire {

namespace {

// Quotes an array element and backslash-escapes quotes and backslashes, so ab"c becomes "ab\"c".
// Quoting every element also keeps commas, braces and blanks inside it from being read as array
// syntax.
QByteArray arrayElement(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out.append('"');
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    out.append('"');
    return out;
}

// Joins the encoded elements with commas between braces, giving {1,2,3}, or "{}" for an empty
// list.
template <typename List, typename Fn>
QByteArray arrayLiteral(const List& list, Fn element)
{
    QByteArray out("{");
    bool first = true;
    for (const auto& item : list) {
        if (!first)
            out.append(',');
        first = false;
        out.append(element(item));
    }
    out.append('}');
    return out;
}

} // namespace

// Every signed and unsigned width counts, because callers read them all through toLongLong.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

namespace {

// A non-hex character counts as 0 rather than causing a failure.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Reads exactly n characters as decimal digits with no check, so callers must check the length and
// layout first.
int digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

} // namespace

// All integer widths map to int8, and QList<int> maps to the int8 array type, matching how encode
// writes them. QString and any unlisted type give Unknown.
unsigned parameterOid(const QVariant& v)
{
    const int t = v.typeId();
    if (isIntegerType(t))
        return Int8;
    switch (t) {
    case QMetaType::Double:
    case QMetaType::Float: return Float8;
    case QMetaType::Bool: return Bool;
    case QMetaType::QDate: return Date;
    case QMetaType::QDateTime: return Timestamp;
    case QMetaType::QTime: return Time;
    case QMetaType::QByteArray: return Bytea;
    case QMetaType::QStringList: return TextArray;
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<QList<qint64>>()
        || v.metaType() == QMetaType::fromType<QList<int>>())
        return Int8Array;
    if (v.metaType() == QMetaType::fromType<QList<double>>())
        return Float8Array;
    return Unknown;
}

// The null check comes first, so a typed NULL also gives nullopt, whatever its type.
std::optional<QByteArray> encode(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    const int t = v.typeId();
    if (isIntegerType(t))
        return QByteArray::number(v.toLongLong());
    switch (t) {
    case QMetaType::Double:
    case QMetaType::Float: return formatDouble(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::QDate: return formatDate(v.toDate());
    case QMetaType::QDateTime: return formatDateTime(v.toDateTime());
    // Times are sent with millisecond precision, three fraction digits.
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    // Uses bytea's hex form, so the bytes 0x01 0xFF give \x01ff.
    case QMetaType::QByteArray: return QByteArrayLiteral("\\x") + v.toByteArray().toHex();
    case QMetaType::QStringList:
        return arrayLiteral(v.toStringList(), [](const QString& s) { return arrayElement(s.toUtf8()); });
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<QList<qint64>>())
        return arrayLiteral(v.value<QList<qint64>>(), [](qint64 n) { return QByteArray::number(n); });
    if (v.metaType() == QMetaType::fromType<QList<int>>())
        return arrayLiteral(v.value<QList<int>>(), [](int n) { return QByteArray::number(n); });
    if (v.metaType() == QMetaType::fromType<QList<double>>())
        return arrayLiteral(v.value<QList<double>>(), [](double d) { return formatDouble(d); });
    // QString, and any type not matched above, falls back to toString as UTF-8.
    return v.toString().toUtf8();
}

// OIDs not listed here, text, varchar, bpchar and name among them, decode as Text.
FieldType fieldTypeOf(unsigned oid)
{
    switch (oid) {
    case Int2:
    case Int4:
    case Int8:
    case OidOid: return FieldType::Integer;
    case Float4:
    case Float8:
    case Numeric: return FieldType::Double;
    case Bool: return FieldType::Boolean;
    case Date: return FieldType::Date;
    case Timestamp:
    case Timestamptz: return FieldType::DateTime;
    case Bytea: return FieldType::Bytes;
    default: return FieldType::Text;
    }
}

namespace {

// Codes come back in nearly every row read (remark codes, fractions,
// finalities, statuses, parameter and unit codes): their strings are made
// once and shared, instead of being built for each value. Codes of one or
// two letters or digits, and of three or four digits.
class SharedCodes {
public:
    // Builds the table in index order: the 62 single characters, then the 3844 pairs at kChars +
    // a*62 + b, then "000" to "999", then "0000" to "9999". For i = 683, the pair part gives
    // (683-62)/62 = 10, which is 'A', and 621 % 62 = 1, which is '1', so "A1" sits at index 683.
    SharedCodes()
    {
        m_strings.reserve(kShort + kDigits);
        for (int i = 0; i < kShort; ++i) {
            const char code[2] = {charAt(i < kChars ? i : (i - kChars) / kChars), charAt((i - kChars) % kChars)};
            m_strings.push_back(QString::fromLatin1(code, i < kChars ? 1 : 2));
        }
        for (int n = 0; n < 1000; ++n)
            m_strings.push_back(QString::number(n).rightJustified(3, QLatin1Char('0')));
        for (int n = 0; n < 10000; ++n)
            m_strings.push_back(QString::number(n).rightJustified(4, QLatin1Char('0')));
    }

    // Returns the shared string for one or two letters or digits, or for three or four digits, and
    // nullptr for anything else. For example, "A1" gives a=10 and b=1, so 62+620+1 = 683, and
    // "0042" gives n=42, so kShort + 1000 + 42 = 4948. Matching is case-sensitive.
    const QString* find(const char* text, int length) const
    {
        if (length == 1 || length == 2) {
            const int a = indexOf(text[0]);
            if (a < 0)
                return nullptr;
            if (length == 1)
                return &m_strings[size_t(a)];
            const int b = indexOf(text[1]);
            return b < 0 ? nullptr : &m_strings[size_t(kChars + a * kChars + b)];
        }
        if (length != 3 && length != 4)
            return nullptr;
        int n = 0;
        for (int i = 0; i < length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return nullptr;
            n = n * 10 + (text[i] - '0');
        }
        return &m_strings[size_t(kShort + (length == 3 ? n : 1000 + n))];
    }

private:
    static constexpr int kChars = 62; // digits, capitals, small letters
    // 62 single characters plus 3844 pairs, 3906 entries in all, before the digit codes start.
    static constexpr int kShort = kChars + kChars * kChars;
    static constexpr int kDigits = 1000 + 10000;

    static char charAt(int i) { return i < 10 ? char('0' + i) : i < 36 ? char('A' + i - 10) : char('a' + i - 36); }
    static int indexOf(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'Z')
            return 10 + c - 'A';
        if (c >= 'a' && c <= 'z')
            return 36 + c - 'a';
        return -1;
    }

    std::vector<QString> m_strings;
};

const QString* sharedCode(const char* text, int length)
{
    // The static table is built once, on the first call, and C++ makes that first initialization
    // thread-safe.
    static const SharedCodes codes;
    return codes.find(text, length);
}

} // namespace

QVariant decode(const char* text, int length, unsigned oid)
{
    switch (fieldTypeOf(oid)) {
    case FieldType::Integer: {
        qint64 v = 0;
        // If from_chars fails it leaves v at 0, so empty or malformed integers decode as 0.
        std::from_chars(text, text + length, v);
        return QVariant(v);
    }
    case FieldType::Double: {
        double v = 0;
        auto res = std::from_chars(text, text + length, v);
        // On failure, the spellings NaN, Infinity and -Infinity are matched by prefix; any other
        // failure keeps 0.
        if (res.ec != std::errc()) {
            if (std::strncmp(text, "NaN", 3) == 0)
                v = std::numeric_limits<double>::quiet_NaN();
            else if (std::strncmp(text, "Infinity", 8) == 0)
                v = std::numeric_limits<double>::infinity();
            else if (std::strncmp(text, "-Infinity", 9) == 0)
                v = -std::numeric_limits<double>::infinity();
        }
        return QVariant(v);
    }
    case FieldType::Boolean: return QVariant(length > 0 && text[0] == 't');
    case FieldType::Date:
        // A date needs the "YYYY-MM-DD" layout with a dash after the year; otherwise a typed null
        // QDate is returned.
        if (length >= 10 && text[4] == '-')
            return QVariant(QDate(digits(text, 4), digits(text + 5, 2), digits(text + 8, 2)));
        return QVariant(QMetaType::fromType<QDate>());
    case FieldType::DateTime: {
        if (length < 19 || text[4] != '-')
            return QVariant(QMetaType::fromType<QDateTime>());
        const QDate d(digits(text, 4), digits(text + 5, 2), digits(text + 8, 2));
        int msec = 0;
        // Fraction digits after the point are read to at most three places: ".5" gives 500 ms,
        // ".05" gives 50, and ".123456" gives 123.
        if (length > 20 && text[19] == '.') {
            int scale = 100;
            for (int i = 20; i < length && i < 23 && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
                msec += (text[i] - '0') * scale;
        }
        const QTime t(digits(text + 11, 2), digits(text + 14, 2), digits(text + 17, 2), msec);
        // The text, offset included, is reparsed as ISO after swapping the blank for 'T'. If Qt
        // cannot parse it, the naive wall-clock value below is returned instead.
        if (oid == Timestamptz) {
            // Keep the instant, shown in the workstation's time.
            const QByteArray s(text, length);
            QDateTime dt = QDateTime::fromString(QString::fromLatin1(s).replace(QLatin1Char(' '), QLatin1Char('T')),
                                                 Qt::ISODateWithMs);
            if (dt.isValid())
                return QVariant(dt.toLocalTime());
        }
        return QVariant(naiveDateTime(d, t));
    }
    case FieldType::Bytes: {
        QByteArray out;
        // Hex pairs after "\x" become bytes, and a trailing odd character is dropped. Text without
        // that prefix is kept as raw bytes.
        if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
            out.reserve((length - 2) / 2);
            for (int i = 2; i + 1 < length; i += 2)
                out.append(char(hexValue(text[i]) * 16 + hexValue(text[i + 1])));
        } else {
            out = QByteArray(text, length);
        }
        return QVariant(out);
    }
    case FieldType::Text:
    case FieldType::Unknown: break;
    }
    // Text and unknown types come back as a shared code string when one matches, or else as a new
    // UTF-8 QString.
    if (const QString* code = sharedCode(text, length))
        return QVariant(*code);
    return QVariant(QString::fromUtf8(text, length));
}

} // namespace quendal::db::wire
