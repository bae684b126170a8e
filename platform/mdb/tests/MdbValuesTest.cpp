#include "platform/mdb/MdbValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal;

namespace {

QString text(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("NULL") : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

TEST(AccessDateTime, ConvertsDaysAndFractionsToNaiveTimestamps)
{
    struct Case {
        double days;
        const char* expected;
    } cases[] = {
        {1.0, "1899-12-31 00:00:00.000"},
        {2.5, "1900-01-01 12:00:00.000"},
        {45292.0, "2024-01-01 00:00:00.000"},
        {45292.75, "2024-01-01 18:00:00.000"},
        // One millisecond after midnight survives the conversion.
        {45292.0 + 1.0 / 86400000.0, "2024-01-01 00:00:00.001"},
        // Before the epoch the fraction still counts forward from midnight.
        {-1.25, "1899-12-29 06:00:00.000"},
        // A value a hair below midnight rounds to the next day, not to 24:00.
        {45292.0 - 1e-10, "2024-01-01 00:00:00.000"},
        {0.0, "NULL"},
        {std::nan(""), "NULL"},
        {1e9, "NULL"},
    };
    for (const Case& c : cases) {
        const QVariant v = mdb::accessDateTime(c.days);
        EXPECT_EQ(text(v), QString::fromLatin1(c.expected)) << c.days;
        if (!v.isNull()) {
            EXPECT_EQ(v.toDateTime().timeSpec(), Qt::UTC);
        }
    }
}

TEST(AccessText, ReadsUtf8AndFallsBackToWindows1252)
{
    EXPECT_EQ(mdb::decodeAccessText(QByteArray("Station d'\xC3\xA9puration")), QStringLiteral("Station d'épuration"));
    // Bytes that are not UTF-8 are the Windows code page of older files.
    EXPECT_EQ(mdb::decodeAccessText(QByteArray("\xE9t\xE9 \x80 \x92 \x9C")), QStringLiteral("été € ’ œ"));
    EXPECT_EQ(mdb::decodeAccessText(QByteArray()), QString());
}

TEST(AccessDecimal, ReadsPointOrComma)
{
    EXPECT_DOUBLE_EQ(mdb::accessDecimal("12.3400").toDouble(), 12.34);
    EXPECT_DOUBLE_EQ(mdb::accessDecimal("-0,5").toDouble(), -0.5);
    EXPECT_TRUE(mdb::accessDecimal("abc").isNull());
    EXPECT_TRUE(mdb::accessDecimal("").isNull());
}
