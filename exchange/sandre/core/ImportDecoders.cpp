/*
 * Turns the text of an import file's elements into dates, times of day, numbers and cleaned text,
 * and formats dates and numbers back for the log. Number reading centres on readFileNumber: it
 * makes the comma the decimal point, tries the strict plainNumber reader, then Qt's C locale, and
 * finally std::from_chars to tell a non-finite or out-of-range number from plain garbage. GetFloat
 * only maps that result to a default. GetDate reads digits at fixed positions through digitsAt.
 */
#include "exchange/sandre/core/ImportDecoders.h"

#include "toolkit/core/FrenchFormat.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace quendal::sandre {

namespace {

// The number written by `count` digits from `from`, or -1.
int digitsAt(const QString& text, int from, int count)
{
    // The caller must keep from + count within the text. GetDate's length test of 10 covers its
    // three reads, the last of which ends at index 9.
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// A number written plainly, "-12.5", "0.002", "7": an optional minus, an
// integer part without leading zero, an optional fraction. Read without the
// locale's parser, to the same value; nothing for any other text.
std::optional<double> plainNumber(QStringView text)
{
    // Each character yields one byte at the same index, so a text of at most 40 characters keeps
    // every write inside the buffer.
    constexpr qsizetype kLongest = 40;
    const qsizetype n = text.size();
    if (n == 0 || n > kLongest)
        return std::nullopt;
    char bytes[kLongest];
    qsizetype i = 0;
    if (text[0] == QLatin1Char('-'))
        bytes[i++] = '-';
    const qsizetype integer = i;
    // isDigit also accepts non-ASCII digits, and the test below 128 keeps only '0' to '9'.
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i)
        bytes[i] = char(text[i].unicode());
    const qsizetype integerDigits = i - integer;
    // "0.5" passes with a single zero, while "007" is refused here and left to the locale reader.
    if (integerDigits == 0 || (integerDigits > 1 && bytes[integer] == '0'))
        return std::nullopt;
    if (i < n) {
        // A trailing point such as "12." is refused, and so is an exponent such as "1e5".
        if (text[i] != QLatin1Char('.') || i + 1 == n)
            return std::nullopt;
        bytes[i++] = '.';
        for (; i < n; ++i) {
            if (!text[i].isDigit() || text[i].unicode() >= 128)
                return std::nullopt;
            bytes[i] = char(text[i].unicode());
        }
    }
    double value = 0;
    // The n bytes match the text's n characters, so an end short of bytes + n means part of the
    // text was not read.
    const auto [end, error] = std::from_chars(bytes, bytes + n, value);
    if (error != std::errc() || end != bytes + n)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QDate> GetDate(const QString& aDate)
{
    if (aDate.size() < 10)
        return std::nullopt;
    const int year = digitsAt(aDate, 0, 4);
    const int month = digitsAt(aDate, 5, 2);
    const int day = digitsAt(aDate, 8, 2);
    // Month or day 0 pass this test, but QDate rejects them, as it does "2023-13-01".
    if (year < 1 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QTime GetTime(const QString& aTime)
{
    const QString text = aTime.trimmed();
    // The formats are tried in order, so "8:30" fails the first two and is read by "H:mm" as
    // 08:30.
    for (const char* format : {"H:mm:ss", "H:mm:ss.z", "H:mm"}) {
        const QTime t = QTime::fromString(text, QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QTime(0, 0);
}

FileNumber readFileNumber(const QString& aText)
{
    QString text = aText.trimmed();
    if (text.isEmpty())
        return {};
    // The file's separator, whichever it is, becomes the reader's.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point >= 0)
        text[point] = QLatin1Char('.');
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    if (const std::optional<double> plain = plainNumber(text))
        return {FileNumber::Number, *plain};
    // Reads forms that plainNumber refuses, such as "1e5", whatever the workstation's settings. A
    // group separator makes the text unreadable.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text, &ok);
    if (ok && std::isfinite(value))
        return {FileNumber::Number, value};
    // Not a number, or one that is not finite or out of the doubles' range:
    // the text read whole as a number tells them apart.
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // std::from_chars takes no leading '+', so it is skipped to judge "+inf" the same way as
    // "inf".
    if (begin != end && *begin == '+')
        ++begin;
    double parsed = 0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    const bool whole = stop == end && begin != end;
    // "1e309" is out of range over the whole text and "nan" parses to a non-finite value, so both
    // give NonFinite; "abc" stops at its start and gives Unreadable.
    if (whole && (error == std::errc::result_out_of_range || (error == std::errc() && !std::isfinite(parsed))))
        return {FileNumber::NonFinite, 0};
    return {FileNumber::Unreadable, 0};
}

double GetFloat(const QString& aFloat, double Default)
{
    const FileNumber n = readFileNumber(aFloat);
    return n.kind == FileNumber::Number ? n.value : Default;
}

QString GetValue(const QString& aValue)
{
    QString value = aValue;
    value.replace(QLatin1Char('|'), QLatin1Char('_'));
    return value;
}

QString elementText(const xml::Element& element)
{
    // A null element, or one holding child elements, gives an empty text rather than the text of
    // its children.
    if (!element || element.holdsElements())
        return QString();
    return element.text();
}

QString importDate(const std::optional<QDate>& date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString importNumber(double value)
{
    QLocale french = frenchLocale();
    french.setNumberOptions(QLocale::OmitGroupSeparator);
    // The shortest form reads back to the same double, so 0.1 shows as "0,1".
    return french.toString(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace quendal::sandre
