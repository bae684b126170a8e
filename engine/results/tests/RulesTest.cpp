// Rules of the computations that need no database.

#include "engine/results/CodeList.h"
#include "engine/results/NationalObligations.h"
#include "engine/results/RsdeDaily.h"
#include "engine/results/RsdeSignificance.h"
#include "engine/results/StepSupport.h"

#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace quendal;
using namespace quendal::results;

namespace {

// Builds a date-time through db::naiveDateTime, so each expected date below is the same kind of
// value the rules return; hour and minute default to midnight, so only the campaign spacing cases
// need a time of day.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return db::naiveDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(CodeListTest, QuotedTextBecomesAList)
{
    // An empty text gives an empty list, a single code with no separator stays one element, and
    // the quote-comma-quote sequence is what splits the text into codes.
    EXPECT_EQ(codesFromQuotedText(QString()), CodeList{});
    EXPECT_EQ(codesFromQuotedText(QStringLiteral("060933001")), CodeList{QStringLiteral("060933001")});
    EXPECT_EQ(codesFromQuotedText(QStringLiteral("A1','B2','C3")),
              (CodeList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}));
}

TEST(SeasonTest, PeriodsSpanningTheNewYearApply)
{
    struct Case {
        int month, first, last;
        bool in;
    };
    // A first month greater than the last wraps over the new year: 11..2 holds 11, 12, 1 and 2 but
    // not 3 or 10. Equal bounds hold only that month, and a bound of 0 or 13 puts no month in
    // season.
    const Case cases[] = {
        {3, 3, 6, true},    {6, 3, 6, true},    {7, 3, 6, false},  {2, 3, 6, false},
        {11, 11, 2, true},  {12, 11, 2, true},  {1, 11, 2, true},  {2, 11, 2, true},
        {3, 11, 2, false},  {10, 11, 2, false}, {5, 5, 5, true},   {5, 0, 0, false},
        {12, 11, 0, false}, {1, 0, 2, false},   {6, 13, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monthInSeason(c.month, c.first, c.last), c.in) << c.month << " in " << c.first << ".." << c.last;
}

TEST(NumberRulesTest, HalfToEvenAndDirectiveValues)
{
    // Exact halves go to the even neighbour (2.5 to 2, 3.5 to 4), and anything else goes to the
    // nearest integer.
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(2.49), 2);
    EXPECT_EQ(roundHalfEven(2.51), 3);

    // The same text gives the same obligation on every workstation.
    EXPECT_EQ(directiveValue(QStringLiteral("90")), 90.0);
    // A comma and a dot are both accepted as the decimal separator, and surrounding spaces are
    // ignored. Empty text, non-numeric text or a second separator gives a result that tests false.
    EXPECT_EQ(directiveValue(QStringLiteral("2,5")), 2.5);
    EXPECT_EQ(directiveValue(QStringLiteral("2.5")), 2.5);
    EXPECT_EQ(directiveValue(QStringLiteral(" 35 ")), 35.0);
    EXPECT_FALSE(directiveValue(QString()));
    EXPECT_FALSE(directiveValue(QStringLiteral("néant")));
    EXPECT_FALSE(directiveValue(QStringLiteral("2,5,1")));
}

TEST(NumberRulesTest, SizeFromTheWeeklyLoad)
{
    // The cases fit a load divided by 0.06 and rounded: 150 / 0.06 = 2500 and 0.1 / 0.06 = 1.67,
    // which rounds to 2. The larger of that figure and the capacity is kept, so 60 / 0.06 = 1000
    // leaves 1500.
    EXPECT_EQ(obligationSize(1500, 0), 1500);
    EXPECT_EQ(obligationSize(1500, 60), 1500);    // 1000 EH: smaller than the capacity
    EXPECT_EQ(obligationSize(1500, 150), 2500);   // 2500 EH
    EXPECT_EQ(obligationSize(0, 0.1), 2);         // 1.67 EH rounds to 2
    EXPECT_EQ(obligationSize(2000, 120.06), 2001);  // 2001 EH
}

TEST(RsdeDailyRuleTest, RetainedConcentrationsAndFluxes)
{
    struct Case {
        const char* what;
        double value, lq, debit, coef;
        const char* codeRem;
        double cr, crMax, flux, fluxf;
    };
    // With debit 500 and coefficient 1000, a quantified 4 gives flux 4 × 500 / 1000 = 2. Below the
    // limit or with remark 10 or 2, the retained value is half the limit (1 or 0.5), the maximum
    // is 0, and only flux (not fluxf) gets a value. A coefficient of 0 gives no flux.
    const Case cases[] = {
        {"quantified", 4, 1, 500, 1000, "1", 4, 4, 2, 2},
        {"limit above the value", 0.5, 2, 500, 1000, "1", 1, 0, 0.5, 0},
        {"remark 10 above the limit", 4, 1, 500, 1000, "10", 0.5, 0, 0.25, 0},
        {"remark 2", 4, 1, 500, 1000, "2", 0.5, 0, 0.25, 0},
        {"unit without divisor", 4, 1, 500, 0, "1", 4, 4, 0, 0},
        {"side not measured", 0, 0, 500, 1000, "1", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh side for each case, so figures retained by one case cannot leak into the next.
        RsdeDaySide s;
        s.concentration = c.value;
        s.lq = c.lq;
        s.debit = c.debit;
        s.codeRem = QString::fromLatin1(c.codeRem);
        s.retain(c.coef);
        EXPECT_DOUBLE_EQ(s.cr, c.cr) << c.what;
        EXPECT_DOUBLE_EQ(s.crMax, c.crMax) << c.what;
        // crf is expected to equal crMax in every case, so the table has no column of its own for
        // it.
        EXPECT_DOUBLE_EQ(s.crf, c.crMax) << c.what;
        EXPECT_DOUBLE_EQ(s.flux, c.flux) << c.what;
        EXPECT_DOUBLE_EQ(s.fluxf, c.fluxf) << c.what;
    }
}

TEST(RsdeAnnualRuleTest, CadmiumStandards)
{
    struct Case {
        int classe;
        const char* rType;
        double ma, cma;
    };
    // For type "2", classes 1 to 5 give graded pairs. Types "3" and "4" keep MA at 0.2 and the
    // same CMA as type "2". Class 0, 6 or -1, and type "1" or empty, give zero standards.
    const Case cases[] = {
        {0, "2", 0, 0},        {1, "2", 0.079, 0.449}, {2, "2", 0.08, 0.45}, {3, "2", 0.09, 0.6},
        {4, "2", 0.15, 0.9},   {5, "2", 0.25, 1.5},    {0, "3", 0, 0},       {1, "3", 0.2, 0.449},
        {2, "4", 0.2, 0.45},   {3, "4", 0.2, 0.6},     {4, "3", 0.2, 0.9},   {5, "4", 0.2, 1.5},
        {4, "1", 0, 0},        {4, "", 0, 0},          {6, "2", 0, 0},       {-1, "3", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cadmiumStandards(c.classe, QString::fromLatin1(c.rType)), (Standards{c.ma, c.cma}))
            << "class " << c.classe << " type " << c.rType;
}

TEST(RsdeAnnualRuleTest, OutletVolumeYear)
{
    // Each case fixes the first day of the volume year that ends on the given day, including a
    // year ending on or just after 29 February and one ending on 31 December.
    EXPECT_EQ(volumeStartDay(at(2024, 3, 15)), at(2023, 3, 15)); // leap year: 366 days
    EXPECT_EQ(volumeStartDay(at(2023, 3, 15)), at(2022, 3, 16)); // 365 days
    EXPECT_EQ(volumeStartDay(at(2024, 2, 29)), at(2023, 2, 28));
    EXPECT_EQ(volumeStartDay(at(2025, 2, 28)), at(2024, 2, 29));
    EXPECT_EQ(volumeStartDay(at(2023, 12, 31)), at(2023, 1, 1));
}

// One record per day with only the day set; every other field keeps its default.
std::vector<RsdeDayRecord> records(const std::vector<QDateTime>& days)
{
    std::vector<RsdeDayRecord> out;
    for (const QDateTime& d : days) {
        RsdeDayRecord r;
        r.day = d;
        out.push_back(r);
    }
    return out;
}

std::vector<const RsdeDayRecord*> pointers(const std::vector<RsdeDayRecord>& rows)
{
    std::vector<const RsdeDayRecord*> out;
    for (const RsdeDayRecord& r : rows)
        out.push_back(&r);
    return out;
}

TEST(RsdeAnnualRuleTest, CampaignSpacing)
{
    struct Case {
        std::vector<QDateTime> days;
        const char* spacing;
    };
    // An average month is 365.25 / 12 = 30.4375 days, that is 30 days 10 h 30. A gap of at least
    // that gives "O", and the expected results fit "N" whenever any gap between days is shorter
    // (14 days in the last case). Fewer than two days gives "O".
    const Case cases[] = {
        {{at(2024, 3, 1), at(2024, 3, 20)}, "N"},
        {{at(2024, 3, 1), at(2024, 4, 2)}, "O"},
        {{at(2024, 3, 1)}, "O"},
        {{}, "O"},
        {{at(2024, 1, 1), at(2024, 1, 31, 10, 30)}, "O"}, // exactly an average month
        {{at(2024, 1, 1), at(2024, 1, 31, 10, 29)}, "N"},
        {{at(2024, 1, 1), at(2024, 3, 1), at(2024, 3, 15), at(2024, 6, 1)}, "N"},
    };
    for (const Case& c : cases) {
        const auto rows = records(c.days);
        EXPECT_EQ(campaignSpacing(pointers(rows)), QString::fromLatin1(c.spacing)) << c.days.size() << " days";
    }
}

TEST(RsdeAnnualRuleTest, WindowFigures)
{
    // Three records are filled field by field; fields left unset keep their defaults.
    std::vector<RsdeDayRecord> rows(3);
    // Day 1: inlet quantified, outlet below its limit.
    rows[0].day = at(2024, 2, 1);
    rows[0].concentrationE = 4;
    rows[0].codeRemE = QStringLiteral("1");
    rows[0].crE = rows[0].crEMax = 4;
    rows[0].fluxE = 2;
    rows[0].debitE = 500;
    rows[0].concentrationS = 0.5;
    rows[0].lqS = 1;
    rows[0].codeRemS = QStringLiteral("10");
    rows[0].crS = 0.5;
    rows[0].fluxS = 0.2;
    rows[0].debitS = 400;
    rows[0].statutE = QStringLiteral("2");
    rows[0].statutS = QStringLiteral("A");
    // Day 2: outlet with remark 10 (not quantified), inlet absent.
    rows[1].day = at(2024, 3, 1);
    rows[1].concentrationS = 3;
    rows[1].codeRemS = QStringLiteral("10");
    rows[1].crS = 0.25;
    rows[1].fluxS = 0.1;
    rows[1].debitS = 300;
    rows[1].debitE = 700;
    rows[1].statutE = QStringLiteral("A");
    rows[1].statutS = QStringLiteral("1");
    rows[1].lqE = 0.2;
    rows[1].lqS = 0.5;
    // Day 3: no flux at all.
    rows[2].day = at(2024, 4, 1);
    rows[2].statutE = rows[2].statutS = QStringLiteral("A");
    rows[2].lqE = rows[2].lqS = 0.2;

    // The last argument is the required limit. Expected figures: outlet flux 0.2 + 0.1 = 0.3,
    // outlet debit 400 + 300 = 700, and inlet debit 500 only, because it counts just days that
    // have inlet flux. Day 3's zero debits set both minima, while maxDebitE takes day 2's 700
    // although day 2 has no inlet flux. Each side has one status other than "A".
    const WindowFigures f = windowFigures(pointers(rows), at(2024, 4, 1), 0.3);
    EXPECT_EQ(f.nbValE, 1);
    EXPECT_EQ(f.nbValS, 2);
    EXPECT_EQ(f.cmaxE, 4);
    EXPECT_EQ(f.cmaxS, 0);
    EXPECT_DOUBLE_EQ(f.totalFluxE, 2);
    EXPECT_DOUBLE_EQ(f.totalFluxS, 0.3);
    EXPECT_DOUBLE_EQ(f.totalDebitE, 500); // day 2's inlet has no flux
    EXPECT_DOUBLE_EQ(f.totalDebitS, 700);
    EXPECT_TRUE(f.quantE);
    EXPECT_FALSE(f.quantS);
    EXPECT_EQ(f.minDebitE, 0);
    EXPECT_EQ(f.maxDebitE, 700);
    EXPECT_EQ(f.minDebitS, 0);
    EXPECT_EQ(f.maxDebitS, 400);
    EXPECT_EQ(f.nbStatutE, 1);
    EXPECT_EQ(f.nbStatutS, 1);
    EXPECT_EQ(f.minDate, at(2024, 2, 1));
    EXPECT_TRUE(f.lqAboveRequiredE);  // 0 and 0.2 below 0.3
    EXPECT_TRUE(f.lqAboveRequiredS);

    // With no rows, minDate falls back to the window's end date.
    const WindowFigures empty = windowFigures({}, at(2024, 4, 1), 0.3);
    EXPECT_EQ(empty.minDebitE, 0);
    EXPECT_EQ(empty.minDebitS, 0);
    EXPECT_EQ(empty.minDate, at(2024, 4, 1));
    EXPECT_FALSE(empty.lqAboveRequiredS);
}

TEST(RsdeAnnualRuleTest, FamilyTotalsWithCongenerFactors)
{
    std::vector<RsdeDayRecord> rows(3);
    const char* params[] = {"2542", "1234", "2879"};
    const char* familles[] = {"PBDE", "PBDE 1", "PBDE"};
    for (int i = 0; i < 3; ++i) {
        rows[i].day = at(2024, 5, 1 + i);
        rows[i].param = QString::fromLatin1(params[i]);
        rows[i].famille = QString::fromLatin1(familles[i]);
        rows[i].fluxfS = 10;
        rows[i].debitS = 100;
        rows[i].crSMax = 1 + i;
        rows[i].concentrationS = 1;
        rows[i].codeRemS = QStringLiteral("1");
        rows[i].codeRemE = QStringLiteral("1");
    }
    // With fluxfS 0, the third row adds neither flux nor debit, so totalDebitS is 100 + 100 = 200;
    // its crSMax of 3 still sets cmaxS.
    rows[2].fluxfS = 0; // counts in no flow total

    const FamilyTotals all = familyTotals(pointers(rows));
    // Flux is weighted by the congener factor: 10 × 0.68 for parameter 2542, plus 10 × 1 for 1234.
    EXPECT_DOUBLE_EQ(all.totalFluxS, 10 * 0.68 + 10);
    EXPECT_DOUBLE_EQ(all.totalDebitS, 200);
    EXPECT_EQ(all.cmaxS, 3);
    EXPECT_TRUE(all.quantS);
    EXPECT_FALSE(all.quantE);

    // The two PBDE families together keep the maxima of "PBDE 1" only.
    EXPECT_EQ(familyTotals(pointers(rows), QStringLiteral("PBDE 1")).cmaxS, 2);

    EXPECT_EQ(familyFactor(QStringLiteral("2542")), 0.68);
    EXPECT_EQ(familyFactor(QStringLiteral("2879")), 0.41);
    EXPECT_EQ(familyFactor(QStringLiteral("6372")), 0.34);
    EXPECT_EQ(familyFactor(QStringLiteral("7074")), 0.51);
    // A parameter outside the table gets factor 1.
    EXPECT_EQ(familyFactor(QStringLiteral("1388")), 1);
}

TEST(RsdeAnnualRuleTest, Criterion)
{
    // A false first argument gives "N", and a zero second argument or a false third gives "S".
    // Otherwise the fourth is compared with the second times the fifth: 1.0 against 0.1 × 10 meets
    // it ("O"), 0.99 does not ("N").
    EXPECT_EQ(criterion(false, 1, true, 100, 1), QStringLiteral("N"));
    EXPECT_EQ(criterion(true, 0, true, 100, 1), QStringLiteral("S"));
    EXPECT_EQ(criterion(true, 1, false, 100, 1), QStringLiteral("S"));
    EXPECT_EQ(criterion(true, 0.1, true, 1.0, 10), QStringLiteral("O")); // equality meets it
    EXPECT_EQ(criterion(true, 0.1, true, 0.99, 10), QStringLiteral("N"));
}

// A plant of 10,000 EH, substance assessed at both sides, both quantified.
SignificanceInput base()
{
    // Each significance case starts from this fresh input and changes only what it names.
    SignificanceInput in;
    in.famille = QStringLiteral("Métaux");
    in.subEntree = QStringLiteral("O");
    in.subSortie = QStringLiteral("O");
    in.rType = QStringLiteral("2");
    in.capacity = 10000;
    in.quantE = in.quantS = true;
    in.suplqE = in.suplqS = true;
    return in;
}

TEST(RsdeAnnualRuleTest, SignificanceVerdicts)
{
    struct Case {
        const char* what;
        std::function<void(SignificanceInput&)> set;
        const char* verdict;
        const char* cause;
    };
    // Going from 10000 to 9999 EH gives "S" and "NON REQUIS" even when the substance is declared.
    const Case cases[] = {
        {"no threshold at all", [](SignificanceInput&) {}, "N", "SUBSTANCE NON SIGNIFICATIVE"},
        {"9,999 EH", [](SignificanceInput& in) { in.capacity = 9999; in.declared = true; }, "S", "NON REQUIS"},
        {"outlet quantified and declared",
         [](SignificanceInput& in) {
             in.quantE = in.suplqE = false;
             in.declared = true;
         },
         "O", "SUBSTANCE SIGNIFICATIVE"},
        {"declared but outlet not quantified",
         [](SignificanceInput& in) {
             in.quantS = in.suplqS = false;
             in.declared = true;
         },
         "N", "SUBSTANCE NON SIGNIFICATIVE"},
        {"outlet mean exactly 10 x NQE_MA",
         [](SignificanceInput& in) {
             in.nqeMa = 0.5;
             in.cmpS = 5;
         },
         "O", "SUBSTANCE SIGNIFICATIVE"},
        {"nothing quantified, criteria met",
         [](SignificanceInput& in) {
             in.quantE = in.quantS = in.suplqE = in.suplqS = false;
             in.declared = true;
             in.nqeMa = 0.5;
             in.cmpS = 50;
         },
         "N", "SUBSTANCE NON SIGNIFICATIVE"},
        {"family outlet maximum",
         [](SignificanceInput& in) {
             in.nqeCmaF = 2;
             in.cmaxfS = 2;
         },
         "O", "SUBSTANCE SIGNIFICATIVE"},
        {"PCB family threshold",
         [](SignificanceInput& in) {
             in.famille = QStringLiteral("PCB");
             in.fluxGerepF = 1;
             in.fmafS = 5;
         },
         "N", "SUBSTANCE NON SIGNIFICATIVE"},
        {"inlet flux over the declaration threshold",
         [](SignificanceInput& in) {
             in.fluxGerep = 2;
             in.fmaE = 2;
         },
         "O", "SUBSTANCE SIGNIFICATIVE"},
        {"daily flux of another water type",
         [](SignificanceInput& in) {
             in.rType = QStringLiteral("3");
             in.fjta = 1;
             in.fmjS = 10;
         },
         "N", "SUBSTANCE NON SIGNIFICATIVE"},
    };
    for (const Case& c : cases) {
        SignificanceInput in = base();
        // `in` is a copy from base(), so one case's changes never reach the next.
        c.set(in);
        const SignificanceFlags f = significance(in);
        EXPECT_EQ(f.significativite, QString::fromLatin1(c.verdict)) << c.what;
        EXPECT_EQ(f.cause, QString::fromLatin1(c.cause)) << c.what;
    }
}

TEST(RsdeAnnualRuleTest, SignificanceFlags)
{
    // A substance of no family: family sides count as quantified with no
    // threshold, hence "S", which never makes it significant.
    SignificanceInput in = base();
    // With no thresholds set, every family flag is "S".
    SignificanceFlags f = significance(in);
    for (const QString* flag : {&f.sCmpfE, &f.sCmpfS, &f.sCmaxfE, &f.sCmaxfS, &f.sFmjfS, &f.sGerepf, &f.sGerepfE})
        EXPECT_EQ(*flag, QStringLiteral("S"));
    EXPECT_EQ(f.significativite, QStringLiteral("N"));

    // Each criterion with its factor, equality included.
    in.nqeMa = 0.1;
    in.nqeCma = 1;
    in.fjta = 2;
    in.fluxGerep = 3;
    in.cmpE = 5;     // 50 x 0.1
    in.cmpS = 0.99;  // under 10 x 0.1
    in.cmaxE = 5;    // 5 x 1
    in.cmaxS = 1;    // 1 x 1
    in.fmjS = 0.2;   // 0.1 x 2
    // Outlet 2.9 stays under fluxGerep 3, so sGerep is "N". Inlet 3 equals it, so sGerepE is "O".
    in.fmaS = 2.9;
    in.fmaE = 3;
    f = significance(in);
    EXPECT_EQ(f.sCmpE, QStringLiteral("O"));
    EXPECT_EQ(f.sCmpS, QStringLiteral("N"));
    EXPECT_EQ(f.sCmaxE, QStringLiteral("O"));
    EXPECT_EQ(f.sCmaxS, QStringLiteral("O"));
    EXPECT_EQ(f.sFmjS, QStringLiteral("O"));
    EXPECT_EQ(f.sGerep, QStringLiteral("N"));
    EXPECT_EQ(f.sGerepE, QStringLiteral("O"));
    EXPECT_EQ(f.sSub, QStringLiteral("N"));

    // Not assessed at the inlet: the inlet concentration criteria do not apply.
    in.subEntree = QStringLiteral("N");
    f = significance(in);
    EXPECT_EQ(f.sCmpE, QStringLiteral("S"));
    EXPECT_EQ(f.sCmaxE, QStringLiteral("S"));
    EXPECT_EQ(f.sGerepE, QStringLiteral("O"));

    // A side not quantified fails its criteria whatever the values.
    in.quantS = false;
    f = significance(in);
    EXPECT_EQ(f.sCmaxS, QStringLiteral("N"));
    EXPECT_EQ(f.sFmjS, QStringLiteral("N"));
}

} // namespace
