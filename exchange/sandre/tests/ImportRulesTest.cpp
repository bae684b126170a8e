// The SANDRE import's decoders and its transform of one analysis, without a
// database.

#include "exchange/sandre/core/AnalysisTransform.h"
#include "exchange/sandre/core/ImportDecoders.h"
#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal;
using namespace quendal::sandre;

// The cases pin the shape GetDate accepts: a four-digit year, then a two-digit month and day at
// fixed positions, with '-', '/' or '.' between them. Anything after the day, such as a time, is
// ignored. Day-first order, one-digit fields, year 0000, a sign in the year and impossible dates
// such as 2023-02-30 give no date. 2024-02-29 passes because 2024 is a leap year.
TEST(ImportDecodersTest, GetDateReadsYearMonthDayByPosition)
{
    struct Case {
        const char* text;
        std::optional<QDate> expected;
    };
    const Case cases[] = {
        {"2023-05-17", QDate(2023, 5, 17)},
        {"2023/05/17", QDate(2023, 5, 17)},
        {"2023.05.17", QDate(2023, 5, 17)},
        {"2023-05-17T08:30:00", QDate(2023, 5, 17)},
        {"1900-01-01", QDate(1900, 1, 1)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"17/05/2023", std::nullopt},
        {"", std::nullopt},
        {"2023-02-30", std::nullopt},
        {"2023-13-01", std::nullopt},
        {"2023-5-17", std::nullopt},
        {"2023-05-1", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2023-05- 7", std::nullopt},
        {"+023-05-17", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDate(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// A point or a comma marks the decimals, surrounding spaces are ignored, and an exponent is read,
// so 2e3 gives 2000. Grouping marks, a second separator, words, inf, nan and 1e400 (beyond double
// range) all return the default given, -1 here.
TEST(ImportDecodersTest, GetFloatTakesPointOrCommaAndFallsBackOnTheDefault)
{
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"12.5", 12.5},     {"12,5", 12.5},   {" 7 ", 7},       {"-0.5", -0.5},     {"0.0001", 0.0001},
        {"", -1},           {"1.234,5", -1},  {"1 234", -1},    {"1,234.5", -1},    {"abc", -1},
        {"12.5.3", -1},     {"inf", -1},      {"nan", -1},      {"1e400", -1},      {"2e3", 2000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFloat(QString::fromLatin1(c.text), -1), c.expected) << c.text;
    // A null string is read like empty text, so the default comes back, here 0.
    EXPECT_EQ(GetFloat(QString(), 0), 0);
}

// GetFloat folds every failure into its default; readFileNumber keeps the failures apart. Empty is
// nothing or spaces only. Unreadable is text that is no number, including 0x10 and a bare
// exponent. NonFinite is nan, the infinities and overflow. 1E308 is still a Number, since the
// largest double is about 1.8e308, while 1e309 overflows, and so does 1,5e400 with a comma.
TEST(ImportDecodersTest, ReadFileNumberTellsNoNumberFromOneOutOfRange)
{
    using K = FileNumber;
    struct Case {
        const char* text;
        FileNumber::Kind kind;
        double value;
    };
    const Case cases[] = {
        {"12.5", K::Number, 12.5},  {"12,5", K::Number, 12.5},   {" -7 ", K::Number, -7},
        {"2e3", K::Number, 2000},   {"1E308", K::Number, 1e308}, {"", K::Empty, 0},
        {"   ", K::Empty, 0},       {"abc", K::Unreadable, 0},   {"douze", K::Unreadable, 0},
        {"1.234,5", K::Unreadable, 0}, {"12.5.3", K::Unreadable, 0}, {"1e", K::Unreadable, 0},
        {"0x10", K::Unreadable, 0}, {"NaN", K::NonFinite, 0},    {"nan", K::NonFinite, 0},
        {"inf", K::NonFinite, 0},   {"-Infinity", K::NonFinite, 0}, {"1e309", K::NonFinite, 0},
        {"-1E309", K::NonFinite, 0}, {"+1e309", K::NonFinite, 0}, {"1,5e400", K::NonFinite, 0},
    };
    for (const Case& c : cases) {
        const FileNumber n = readFileNumber(QString::fromLatin1(c.text));
        EXPECT_EQ(n.kind, c.kind) << c.text;
        if (c.kind == K::Number) {
            EXPECT_EQ(n.value, c.value) << c.text;
        }
    }
}

// GetTime reads H:MM and H:MM:SS, with one or two hour digits, plus a fraction of a second:
// 10:15:00.5 gives 500 ms. Empty text, 24:00:00 and a word all give midnight, not an invalid
// QTime.
TEST(ImportDecodersTest, GetTimeAndGetValue)
{
    struct Case {
        const char* text;
        QTime expected;
    };
    const Case cases[] = {
        {"08:30:15", QTime(8, 30, 15)}, {"8:30:15", QTime(8, 30, 15)}, {"23:59", QTime(23, 59)},
        {"10:15:00.5", QTime(10, 15, 0, 500)}, {"", QTime(0, 0)}, {"24:00:00", QTime(0, 0)},
        {"midi", QTime(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTime(QString::fromLatin1(c.text)), c.expected) << c.text;

    // GetValue replaces every '|' with '_' and leaves spaces as they are; a null string stays
    // null.
    EXPECT_EQ(GetValue(QStringLiteral("a|b|c")), QStringLiteral("a_b_c"));
    EXPECT_EQ(GetValue(QString()), QString());
    EXPECT_EQ(GetValue(QStringLiteral(" 5")), QStringLiteral(" 5"));
    // On an element, GetValue returns the element's own text with the same replacement. An element
    // holding only children, an empty element and a child that does not exist all give an empty
    // string.
    const xml::Document doc = xml::Document::fromMemory("<a><b>x|y</b><c><d/></c><e/></a>");
    EXPECT_EQ(GetValue(doc.root().child("b")), QStringLiteral("x_y"));
    EXPECT_EQ(GetValue(doc.root().child("c")), QString()); // holds elements, no text
    EXPECT_EQ(GetValue(doc.root().child("e")), QString());
    EXPECT_EQ(GetValue(doc.root().child("missing")), QString());
}

// FctNames takes its namespace from the element it is built on, and is() then needs both that
// namespace and the exact local name. An element in another prefix's namespace, one in no
// namespace, and "scenario" in lower case all fail.
TEST(ImportDecodersTest, NamesAreLocalNamesOfTheParentsNamespace)
{
    const xml::Document doc = xml::Document::fromMemory(
        "<f:FctAssain xmlns:f='urn:fct' xmlns:o='urn:other'><f:Scenario/><o:Scenario/><Scenario/>"
        "<f:scenario/></f:FctAssain>");
    const FctNames names(doc.root());
    QList<bool> matches;
    for (const xml::Element& e : doc.root().children())
        matches << names.is(e, "Scenario");
    EXPECT_EQ(matches, (QList<bool>{true, false, false, false}));
}

namespace {

// Builds one analysis with finality "1", unit "162" and substances off unless told otherwise. The
// limits are left as AnalysisIn sets them, and withLimits fills them in on a copy.
AnalysisIn analysis(const char* param, const char* file, double value, const char* finality = "1",
                    const char* unit = "162", bool substances = false)
{
    AnalysisIn in;
    in.CODE_PARAM = QString::fromLatin1(param);
    in.FILE_TYPE = QString::fromLatin1(file);
    in.VALEUR = value;
    in.FINALITE = QString::fromLatin1(finality);
    in.CODE_U = QString::fromLatin1(unit);
    in.substances = substances;
    return in;
}

AnalysisIn withLimits(AnalysisIn in, double ld, double lq, double ls)
{
    in.LDANA = ld;
    in.LQANA = lq;
    in.LSANA = ls;
    return in;
}

} // namespace

TEST(AnalysisTransformTest, ConvertsScalesRoundsAndRefuses)
{
    struct Case {
        const char* what;
        AnalysisIn in;
        AnalysisOut expected;
    };
    // An absent limit is written -1 in the expected results.
    const auto out = [](double v, double ld, double lq, double ls, const char* unit) {
        AnalysisOut o;
        o.VALEUR = v;
        o.LDANA = ld;
        o.LQANA = lq;
        o.LSANA = ls;
        o.CODE_U = QString::fromLatin1(unit);
        return o;
    };
    // Only negative is set, because nothing else is compared for a refusal.
    AnalysisOut refused;
    refused.negative = true;
    // With substances on, units 162 and 302 are scaled ×1000 into 133, every given limit included,
    // so 0.002, 0.01 and 3 become 2, 10 and 3000. With finality 11, a missing or zero
    // quantification limit takes the value itself, after scaling. 1340 converted and then scaled
    // gives 2000, and its LQ of 0.01 gives 2.26, which fits the same 2/8.854 ratio ×1000. With
    // finality 1, a zero limit stays 0.
    const Case cases[] = {
        {"1340 at the inlet: into N", analysis("1340", "E", 8.854), out(2, -1, -1, -1, "168")},
        {"1340 at a sludge point: kept", analysis("1340", "B", 8.854), out(8.854, -1, -1, -1, "162")},
        {"1340 at an unknown location: kept", analysis("1340", "I", 8.854), out(8.854, -1, -1, -1, "162")},
        {"1339 on the network", analysis("1339", "R", 10), out(3.04, -1, -1, -1, "168")},
        {"1335 at the inlet", analysis("1335", "E", 100), out(77.6, -1, -1, -1, "168")},
        {"1433 on the network, with its detection limit",
         withLimits(analysis("1433", "R", 9.198, "1", "176"), 0.5, -1, 200), out(3, 0.163, -1, 65.2, "177")},
        {"1433 on the network without limits", analysis("1433", "R", 1), out(0.326, -1, -1, -1, "177")},
        {"micropollutant in mg/L into µg/L", withLimits(analysis("1388", "E", 0.05, "11", "162", true), -1, 0.01, -1),
         out(50, -1, 10, -1, "133")},
        {"micropollutant: every limit given is scaled",
         withLimits(analysis("1388", "E", 0.05, "11", "302", true), 0.002, 0.01, 3), out(50, 2, 10, 3000, "133")},
        {"not a micropollutant: kept", withLimits(analysis("1388", "E", 0.05, "11", "162", false), -1, 0.01, -1),
         out(0.05, -1, 0.01, -1, "162")},
        {"micropollutant in another unit: kept", withLimits(analysis("1388", "E", 0.05, "11", "133", true), -1, 0.01, -1),
         out(0.05, -1, 0.01, -1, "133")},
        {"finality 11 without quantification limit", analysis("1388", "E", 0.05, "11", "133", true),
         out(0.05, -1, 0.05, -1, "133")},
        {"finality 11 with a quantification limit of 0", withLimits(analysis("1388", "E", 0.05, "11", "162", true), -1, 0, -1),
         out(50, -1, 50, -1, "133")},
        {"finality 1 without quantification limit", analysis("1305", "E", 12), out(12, -1, -1, -1, "162")},
        {"finality 1 with a quantification limit of 0", withLimits(analysis("1305", "E", 12), -1, 0, -1),
         out(12, -1, 0, -1, "162")},
        {"finality 11 and a converted value", withLimits(analysis("1340", "E", 8.854, "11", "162", true), -1, 0.01, -1),
         out(2000, -1, 2.26, -1, "133")},
        {"finality 11, converted, a quantification limit of 0", withLimits(analysis("1340", "E", 8.854, "11", "133"), -1, 0.0, -1),
         out(2, -1, 2, -1, "168")},
        {"no rounding without conversion", analysis("1305", "E", 0.333333333), out(0.333333333, -1, -1, -1, "162")},
        {"negative result", analysis("1305", "E", -0.5), refused},
        {"negative converted result", analysis("1340", "E", -8.854), refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AnalysisOut got = transformAnalysis(c.in);
        EXPECT_EQ(got.negative, c.expected.negative);
        if (c.expected.negative)
            continue;
        // EXPECT_DOUBLE_EQ allows only 4 ulps, so a rounded result such as 3.04 must be the very
        // double the literal gives, not merely agree to two decimals.
        EXPECT_DOUBLE_EQ(got.VALEUR, c.expected.VALEUR);
        EXPECT_DOUBLE_EQ(got.LDANA, c.expected.LDANA);
        EXPECT_DOUBLE_EQ(got.LQANA, c.expected.LQANA);
        EXPECT_DOUBLE_EQ(got.LSANA, c.expected.LSANA);
        EXPECT_EQ(got.CODE_U, c.expected.CODE_U);
    }
}

// stagedDateTime joins a date read by GetDate with a time. No date, or a date before 1950-01-01,
// gives none whatever the time: 1949-12-31 23:59:59 is refused, while 1950-01-01 00:00 is kept.
TEST(AnalysisTransformTest, DateTimesBefore1950AndUnreadableDatesAreNone)
{
    struct Case {
        const char* date;
        QTime time;
        std::optional<QDateTime> expected;
    };
    const Case cases[] = {
        {"2023-06-02", QTime(8, 0, 5), QDateTime(QDate(2023, 6, 2), QTime(8, 0, 5))},
        {"2023-06-02", QTime(0, 0), QDateTime(QDate(2023, 6, 2), QTime(0, 0))},
        {"1950-01-01", QTime(0, 0), QDateTime(QDate(1950, 1, 1), QTime(0, 0))},
        {"1949-12-31", QTime(23, 59, 59), std::nullopt},
        {"1899-12-30", QTime(0, 0), std::nullopt},
        {"2023-02-30", QTime(10, 0), std::nullopt},
        {"", QTime(10, 0), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stagedDateTime(GetDate(QString::fromLatin1(c.date)), c.time), c.expected) << c.date;
}
