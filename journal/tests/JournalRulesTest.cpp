// The journals' rules without a database: the shares the sludge and
// by-product windows compute, the receiving codes they write, the list's
// statement and year selection, the caption and the span of changes.

#include "journal/core/Destinations.h"
#include "journal/core/JournalList.h"

#include "platform/db/Value.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal;
using namespace quendal::journal;

namespace {

int kindIndex(const char* code)
{
    for (std::size_t i = 0; i < kDatedSludgeKinds.size(); ++i)
        if (QLatin1String(kDatedSludgeKinds[i].code) == QLatin1String(code))
            return int(i);
    return -1;
}

} // namespace

// The dated lines: dry matter, solid and liquid shares of D = masses + 1.5 ×
// volumes, and each dry matter's share, all rounded to two decimals.
TEST(DatedShares, Cases)
{
    struct Line {
        const char* kind;
        double masse, siccite, volume, concentration;
        double ms, propS, propL, propMS;
    };
    const struct Case {
        const char* name;
        std::vector<Line> lines;
    } cases[] = {
        // 10 m3 at 20 g/l and 2 t at 25 %: 0,2 + 0,5 = 0,70 t; D = 2 + 15 = 17.
        {"one destination", {{"4", 2, 25, 10, 20, 0.70, 11.76, 88.24, 100.00}}},
        {"two destinations",
         {{"I", 4, 50, 0, 0, 2.00, 57.14, 0, 66.67}, {"U", 0, 0, 2, 500, 1.00, 0, 42.86, 33.33}}},
        // A mass without dryness has no dry matter; its solid share counts.
        {"dryness 0 alone", {{"S", 3, 0, 0, 0, 0, 100.00, 0, 0}}},
        // Halves go to the even neighbour: 1,125 t is shown 1,12.
        {"half to even", {{"T", 4.5, 25, 0, 0, 1.12, 100.00, 0, 100.00}}},
    };
    for (const Case& c : cases) {
        DatedLines lines{};
        for (const Line& l : c.lines) {
            DatedLine& d = lines[size_t(kindIndex(l.kind))];
            d.masse = l.masse;
            d.siccite = l.siccite;
            d.volume = l.volume;
            d.concentration = l.concentration;
        }
        computeDatedShares(lines);
        for (const Line& l : c.lines) {
            const DatedLine& d = lines[size_t(kindIndex(l.kind))];
            EXPECT_DOUBLE_EQ(d.matiereSeche, l.ms) << c.name << " " << l.kind;
            EXPECT_DOUBLE_EQ(d.proportionSolide, l.propS) << c.name << " " << l.kind;
            EXPECT_DOUBLE_EQ(d.proportionLiquide, l.propL) << c.name << " " << l.kind;
            EXPECT_DOUBLE_EQ(d.proportionMatiereSeche, l.propMS) << c.name << " " << l.kind;
        }
    }
}

// Shares whose total is 0 keep what they showed.
TEST(DatedShares, NothingToShareKeepsTheShares)
{
    DatedLines lines{};
    for (DatedLine& l : lines) {
        l.proportionSolide = 7;
        l.proportionLiquide = 8;
        l.proportionMatiereSeche = 9;
        l.matiereSeche = 3; // computed again: 0
    }
    computeDatedShares(lines);
    for (const DatedLine& l : lines) {
        EXPECT_EQ(l.matiereSeche, 0);
        EXPECT_EQ(l.proportionSolide, 7);
        EXPECT_EQ(l.proportionLiquide, 8);
        EXPECT_EQ(l.proportionMatiereSeche, 9);
    }
    // A dryness of 0 alone: solid shares move, the dry-matter shares stay.
    lines[0].masse = 5;
    computeDatedShares(lines);
    EXPECT_EQ(lines[0].matiereSeche, 0);
    EXPECT_EQ(lines[0].proportionSolide, 100);
    EXPECT_EQ(lines[0].proportionMatiereSeche, 9);
}

// The yearly and by-product shares, one by one.
TEST(Shares, Cases)
{
    const struct Case {
        std::vector<double> values;
        std::vector<double> shares;
    } cases[] = {
        {{1, 1, 1, 0, 0, 0, 0}, {33.33, 33.33, 33.33, 0, 0, 0, 0}}, // 99,99 in all
        {{2, 1}, {66.67, 33.33}},
        {{0, 0.70}, {0, 100.00}},
        {{1, 2, 5}, {12.5, 25, 62.5}},
    };
    for (const Case& c : cases) {
        const auto shares = sharesOf(c.values);
        ASSERT_TRUE(shares.has_value());
        ASSERT_EQ(shares->size(), c.shares.size());
        for (std::size_t i = 0; i < c.shares.size(); ++i)
            EXPECT_DOUBLE_EQ((*shares)[i], c.shares[i]) << i;
    }
    EXPECT_FALSE(sharesOf({0, 0, 0}).has_value());
    EXPECT_FALSE(sharesOf({}).has_value());
}

TEST(ReceivingCodes, Normalised)
{
    const struct Case {
        const char* kind;
        QString typed;
        bool verbatim;
        QString code;
        bool isDefault;
    } cases[] = {
        {"I", QStringLiteral("  123456789012 "), false, QStringLiteral("123456789012"), true},
        {"I", QStringLiteral("   "), false, QStringLiteral("000000000000"), false},
        {"I", QString(), false, QStringLiteral("000000000000"), false},
        {"C1", QStringLiteral("D'ARC"), false, QStringLiteral("D'ARC"), true},
        {"C1", QStringLiteral("abc"), false, QStringLiteral("abc"), true}, // case kept
        {"U", QStringLiteral("999999999999"), false, QStringLiteral("000000000000"), false},
        {"U", QStringLiteral("999999999999"), true, QStringLiteral("000000000000"), false},
        // The collection system's plant code, as the field holds it.
        {"4", QStringLiteral(" S1 "), true, QStringLiteral(" S1 "), true},
        {"4", QString(), true, QString(), true},
        {"4", QStringLiteral(" S1 "), false, QStringLiteral("S1"), true},
    };
    for (const Case& c : cases) {
        const ReceivingCode rc = normaliseReceivingCode(QLatin1String(c.kind), c.typed, c.verbatim);
        EXPECT_EQ(rc.code, c.code) << c.kind << " [" << c.typed.toStdString() << "]";
        EXPECT_EQ(rc.isDefault, c.isDefault) << c.kind << " [" << c.typed.toStdString() << "]";
    }
}

TEST(JournalList, StatementAndBounds)
{
    JournalList list(QStringLiteral("SELECT A.X FROM T A WHERE (A.W = :W)"), QStringLiteral("ORDER BY A.X"),
                     {{QStringLiteral("W"), QStringLiteral("P1")}}, QStringLiteral("A.DATE_DEBUT"),
                     YearColumn::Timestamp);
    list.setYears({2021, 2021, 2019, 2018});
    EXPECT_EQ(list.years(), (QList<int>{2021, 2019, 2018}));
    EXPECT_FALSE(list.selectedYear());
    EXPECT_EQ(list.sql(), QStringLiteral("SELECT A.X FROM T A WHERE (A.W = :W) ORDER BY A.X"));
    EXPECT_EQ(list.params().size(), 1);

    list.selectYear(2019);
    EXPECT_EQ(list.sql(QStringLiteral(" AND (A.K = :K)")),
              QStringLiteral("SELECT A.X FROM T A WHERE (A.W = :W) AND (A.K = :K) AND (A.DATE_DEBUT BETWEEN :DEBUT"
                             " AND :FIN) ORDER BY A.X"));
    const db::Params p = list.params();
    EXPECT_EQ(p.value(QStringLiteral("DEBUT")).toDateTime(), db::naiveDateTime(QDate(2019, 1, 1)));
    EXPECT_EQ(p.value(QStringLiteral("FIN")).toDateTime(), db::naiveDateTime(QDate(2019, 12, 31)));
    EXPECT_EQ(p.value(QStringLiteral("W")).toString(), QStringLiteral("P1"));

    // A year not offered selects none.
    list.selectYear(2000);
    EXPECT_FALSE(list.selectedYear());

    JournalList years(QStringLiteral("SELECT 1"), QStringLiteral("ORDER BY 1"), {}, QStringLiteral("A.ANNEE"),
                      YearColumn::Number);
    years.setYears({2022});
    years.selectYear(2022);
    EXPECT_EQ(years.params().value(QStringLiteral("DEBUT")).toInt(), 2022);
    EXPECT_EQ(years.params().value(QStringLiteral("FIN")).toInt(), 2022);
}

// After a save the saved year is selected only when a year was selected
// and is still offered; after a deletion the former year when still offered.
TEST(JournalList, SelectionAfterSaveAndDelete)
{
    JournalList list(QStringLiteral("SELECT 1"), QStringLiteral("ORDER BY 1"), {}, QStringLiteral("A.D"),
                     YearColumn::Timestamp);
    list.setYears({2022, 2020});
    list.afterSave(2020, 2022);
    EXPECT_EQ(list.selectedYear(), 2022);
    list.afterSave(std::nullopt, 2022);
    EXPECT_FALSE(list.selectedYear());
    list.afterSave(2019, 2022); // the former year is gone
    EXPECT_FALSE(list.selectedYear());

    list.afterDelete(2020);
    EXPECT_EQ(list.selectedYear(), 2020);
    list.afterDelete(2019);
    EXPECT_FALSE(list.selectedYear());
    // Refilling the years drops the selection.
    list.selectYear(2020);
    list.setYears({2022, 2020});
    EXPECT_FALSE(list.selectedYear());
}

// The year a window opens on: the newest the journal holds; a journal
// without any year offers the card's year.
TEST(JournalList, OpeningYear)
{
    struct Case {
        const char* name;
        QList<int> held;
        std::optional<int> start;
        QList<int> offered;
        std::optional<int> selected;
    };
    const Case cases[] = {
        {"the card's year held, not the newest", {2024, 2022, 2021}, 2022, {2024, 2022, 2021}, 2024},
        {"the card's year not held", {2024, 2021}, 2022, {2024, 2021}, 2024},
        {"an empty journal", {}, 2022, {2022}, 2022},
        {"no card year", {2024, 2021}, std::nullopt, {2024, 2021}, 2024},
        {"no card year, empty journal", {}, std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        JournalList list(QStringLiteral("SELECT 1"), QStringLiteral("ORDER BY 1"), {}, QStringLiteral("A.D"),
                         YearColumn::Timestamp);
        list.setYears(c.held);
        list.openOn(c.start);
        EXPECT_EQ(list.years(), c.offered) << c.name;
        EXPECT_EQ(list.selectedYear(), c.selected) << c.name;
    }
}

TEST(JournalList, CountCaption)
{
    const QString title = QStringLiteral("Saisie des boues pour la station P1 - Louis Fargue");
    const QString one = QStringLiteral("Enregistrement");
    const QString many = QStringLiteral("Enregistrements");
    EXPECT_EQ(countCaption(title, 0, one, many), title + QStringLiteral(" (0 Enregistrement)"));
    EXPECT_EQ(countCaption(title, 1, one, many), title + QStringLiteral(" (1 Enregistrement)"));
    EXPECT_EQ(countCaption(title, 2, one, many), title + QStringLiteral(" (2 Enregistrements)"));
    EXPECT_EQ(countCaption(title, 1234, one, many), title + QStringLiteral(" (1234 Enregistrements)"));
}

TEST(ChangeSpan, Widens)
{
    ChangeSpan span;
    EXPECT_FALSE(span.modified());
    span.widen(QDate(2019, 5, 3));
    span.widenYear(2016);
    span.widen(QDate());
    span.widen(QDate(2018, 1, 1));
    EXPECT_TRUE(span.modified());
    EXPECT_EQ(span.first(), QDate(2016, 12, 31));
    EXPECT_EQ(span.last(), QDate(2019, 5, 3));
    EXPECT_EQ(span.firstYear(), 2016);
    EXPECT_EQ(span.lastYear(), 2019);
}
