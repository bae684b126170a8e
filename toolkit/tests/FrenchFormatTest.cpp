/*
 * Checks the French display and parsing helpers against tables of inputs and expected text. Each
 * table is walked in a loop that tags any failure with its input. Numbers are expected to be
 * grouped by no-break spaces and to use a comma for decimals. The readers accept what users type
 * or paste and reject the rest, and displayText is expected to choose its output from the field's
 * type and displayFormat.
 */
#include "toolkit/core/FrenchFormat.h"

#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quendal;

namespace {
// Thousands as the program writes them.
QString nb(const char16_t* text)
{
    // Builds expected strings from UTF-16 literals, so the no-break space U+00A0 and the narrow
    // no-break space U+202F appear as exact code points.
    return QString::fromUtf16(text);
}
} // namespace

// Rounding to the given decimals happens before grouping: 999.999 at 2 decimals first becomes
// 1000.00 and only then gains a group separator after its first digit.
TEST(FrenchFormat, FormatNumberGroupsWithNoBreakSpaceAndRoundsToPrecision)
{
    struct Case {
        double value;
        int decimals;
        QString expected;
    };
    const Case cases[] = {
        {1234567.5, 2, nb(u"1\u00A0234\u00A0567,50")},
        {0, 2, QStringLiteral("0,00")},
        {150, 0, QStringLiteral("150")},
        {1234.5, 0, nb(u"1\u00A0235")}, // an exact half goes away from zero
        {-9876.125, 1, nb(u"-9\u00A0876,1")},
        {-0.001, 2, QStringLiteral("0,00")}, // no negative zero
        {999.999, 2, nb(u"1\u00A0000,00")},
    };
    // The value and decimals are streamed into the failure message so a failing row of the table
    // can be found.
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.decimals), c.expected) << c.value << " / " << c.decimals;
}

// Format strings follow the forms: point for decimals and comma for grouping, while the output
// uses French separators. A '0' forces a digit (42 under 000000 gives 000042), a '#' drops an
// unneeded one (0.25 under #.## loses its leading zero), and literal text such as ' %' is copied
// through without scaling 87.5.
TEST(FrenchFormat, DisplayFormatsOfTheForms)
{
    struct Case {
        double value;
        const char* format;
        QString expected;
    };
    const Case cases[] = {
        {1234567.456, "#,###,##0.00", nb(u"1\u00A0234\u00A0567,46")},
        {12.5, "#,###,##0", QStringLiteral("13")},
        {0.5, "#,###,##0.000", QStringLiteral("0,500")},
        {42, "000000", QStringLiteral("000042")},
        {1.5, "0.###", QStringLiteral("1,5")},
        {3, "0.###", QStringLiteral("3")},
        {0.25, "#.##", QStringLiteral(",25")},
        {87.5, "0.0 %", QStringLiteral("87,5 %")},
        {12.5, "", QStringLiteral("12,5")}, // no format: shortest form, no grouping
        {1234567.0, "", QStringLiteral("1234567")},
        {1e20, "", QStringLiteral("1E20")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(c.value, QString::fromLatin1(c.format)), c.expected) << c.format;
}

// Every text goes through both readers. readDecimal takes a comma or a lone point as the decimal
// separator, spaces of either width as groups, and an exponent. readInteger refuses a fraction, an
// exponent or a value beyond qint64. Both reject mixed point and comma, words such as inf, and a
// bare sign.
TEST(FrenchFormat, ReadsWhatUsersTypeOrPaste)
{
    struct Case {
        QString text;
        std::optional<double> decimal;
        std::optional<qint64> integer;
    };
    const Case cases[] = {
        {QString(), std::nullopt, std::nullopt},
        {QStringLiteral(" "), std::nullopt, std::nullopt},
        {nb(u"1\u00A0234,5"), 1234.5, std::nullopt},
        {QStringLiteral("1234.5"), 1234.5, std::nullopt}, // a pasted point is a decimal point
        {nb(u"1\u202F234"), 1234, 1234},
        {QStringLiteral("1 234"), 1234, 1234},
        {QStringLiteral("-12"), -12, -12},
        {QStringLiteral("1.234,5"), std::nullopt, std::nullopt},
        {QStringLiteral("abc"), std::nullopt, std::nullopt},
        {QStringLiteral("inf"), std::nullopt, std::nullopt},
        {QStringLiteral("1e3"), 1000, std::nullopt},
        {QStringLiteral("99999999999999999999"), 1e20, std::nullopt}, // beyond 64 bits
        {QStringLiteral("-"), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readDecimal(c.text), c.decimal) << c.text.toStdString();
        EXPECT_EQ(readInteger(c.text), c.integer) << c.text.toStdString();
    }
}

// Patterns match whatever the case of their letters. 'nn' is minutes, 'mm' is the month except
// after an hour where it means minutes, 'yy' is a two-digit year and 'dddddd' is the long French
// date. An invalid QDateTime gives an empty string.
TEST(FrenchFormat, DatesThroughTheFormsFormats)
{
    const QDateTime dt(QDate(2026, 3, 7), QTime(14, 5, 9), Qt::UTC);
    EXPECT_EQ(formatDateTime(dt, QStringLiteral("DD/MM/YYYY")), QStringLiteral("07/03/2026"));
    EXPECT_EQ(formatDateTime(dt, QStringLiteral("dd/mm/yyyy hh:nn")), QStringLiteral("07/03/2026 14:05"));
    EXPECT_EQ(formatDateTime(dt, QStringLiteral("hh:mm:ss")), QStringLiteral("14:05:09")); // "mm" after an hour
    EXPECT_EQ(formatDateTime(dt, QStringLiteral("dd-mm-yy")), QStringLiteral("07-03-26"));
    EXPECT_EQ(formatDateTime(dt, QStringLiteral("dddddd")), QStringLiteral("samedi 7 mars 2026"));
    EXPECT_EQ(formatDateTime(QDateTime(), QStringLiteral("dd/mm/yyyy")), QString());
}

// Without displayFormat, doubles use their shortest form and integers stay ungrouped. A DateTime
// at midnight prints as a bare date, while any other time adds seconds. A Boolean's format holds
// its true and false texts split at ';', with Vrai as the true text when none is given. Text
// passes through untouched, and a typed null gives an empty string.
TEST(FrenchFormat, DisplayTextOfFieldsByType)
{
    using db::FieldType;
    // Builds a field named F and sets only its displayFormat, so each expectation depends on type
    // and format alone.
    auto field = [](FieldType type, const QString& format = {}) {
        db::FieldInfo f = db::makeField(QStringLiteral("F"), type);
        f.displayFormat = format;
        return f;
    };
    EXPECT_EQ(displayText(field(FieldType::Double), 12.5), QStringLiteral("12,5"));
    EXPECT_EQ(displayText(field(FieldType::Double, QStringLiteral("#,###,##0.00")), 1234.5),
              nb(u"1\u00A0234,50"));
    EXPECT_EQ(displayText(field(FieldType::Integer), qint64(123456)), QStringLiteral("123456"));
    EXPECT_EQ(displayText(field(FieldType::Integer, QStringLiteral("#,###,##0")), qint64(123456)),
              nb(u"123\u00A0456"));
    EXPECT_EQ(displayText(field(FieldType::Date), QDate(2026, 1, 2)), QStringLiteral("02/01/2026"));
    EXPECT_EQ(displayText(field(FieldType::DateTime), db::naiveDateTime(QDate(2026, 1, 2))),
              QStringLiteral("02/01/2026"));
    EXPECT_EQ(displayText(field(FieldType::DateTime), db::naiveDateTime(QDate(2026, 1, 2), QTime(8, 30))),
              QStringLiteral("02/01/2026 08:30:00"));
    EXPECT_EQ(displayText(field(FieldType::Boolean, QStringLiteral("Oui;Non")), false), QStringLiteral("Non"));
    EXPECT_EQ(displayText(field(FieldType::Boolean), true), QStringLiteral("Vrai"));
    EXPECT_EQ(displayText(field(FieldType::Text), QStringLiteral("12,5")), QStringLiteral("12,5"));
    EXPECT_EQ(displayText(field(FieldType::Double), db::nullOf(FieldType::Double)), QString());
}
