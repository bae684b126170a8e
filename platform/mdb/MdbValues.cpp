#include "platform/mdb/MdbValues.h"

#include "platform/db/Value.h"

#include <QStringDecoder>

#include <cmath>

namespace quendal::mdb {

namespace {

// Windows-1252 characters of bytes 0x80 to 0x9F; 0 where the code page has none.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

constexpr qint64 kMsPerDay = 86400000;

} // namespace

QVariant accessDateTime(double days)
{
    if (days == 0.0 || !std::isfinite(days) || std::fabs(days) > 3.0e6)
        return db::nullOf(db::FieldType::DateTime);
    // The whole part counts days from the epoch, the fraction's magnitude is
    // the time of that day: -1.25 is 29 December 1899 at 06:00.
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * double(kMsPerDay));
    qint64 dayCount = qint64(whole);
    if (ms >= kMsPerDay) { // rounding reached the next midnight
        ms -= kMsPerDay;
        dayCount += days < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(dayCount);
    if (!date.isValid())
        return db::nullOf(db::FieldType::DateTime);
    return db::naiveDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString decodeAccessText(const char* data, int size)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(data, size));
    if (!utf8.hasError())
        return text;
    QString out;
    out.reserve(size);
    for (int i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x80 && c <= 0x9F && kCp1252High[c - 0x80] != 0)
            out.append(QChar(kCp1252High[c - 0x80]));
        else
            out.append(QChar(c));
    }
    return out;
}

QVariant accessDecimal(const QByteArray& text)
{
    const std::optional<double> v = db::parseDecimal(QString::fromLatin1(text.trimmed()));
    if (!v)
        return db::nullOf(db::FieldType::Double);
    return *v;
}

} // namespace quendal::mdb
