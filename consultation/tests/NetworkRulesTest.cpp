// The rules of the overflow, collection-system and micropollutant tabs
// without a database: the colour of an overflow day, the boxes of its
// detail and the obligation case that governs it, the changes of a
// collection-system day and the texts of its summary, the numbers, verdicts
// and narratives of the micropollutant significance detail and the colours
// of its daily grids; the département printed on the follow-up table.

#include "consultation/core/CollectionDays.h"
#include "consultation/core/FollowUpPrint.h"
#include "consultation/core/Overflows.h"
#include "consultation/core/RsdeDetail.h"
#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <QVariantMap>

#include <gtest/gtest.h>

using namespace quendal;
using namespace quendal::consultation;

namespace {

// Wraps a map as the RowReader the rules take. The lambda holds its own copy of the map, so the
// reader outlives the argument. A field absent from the map reads as an invalid QVariant, which
// the tested functions treat as empty or 0, as in "outflow missing reads 0" and "no reference flow
// read as 0".
RowReader reader(const QVariantMap& row)
{
    return [row](const QString& field) { return row.value(field); };
}

// --- the plant's overflows ----------------------------------------------------

// A day within the reference inflow whose every verdict is "S", the local
// rule "Et".
QVariantMap overflowDay()
{
    // A3 at 100 stays under the reference of 200, so the day is within conditions until a case
    // raises A3 past 200.
    QVariantMap row{{"DEBIT_A3", 100.0}, {"DEBIT_REFERENCE", 200.0}};
    // Five parameters times seven verdict prefixes give 35 "S" verdicts, plus one ETOU_ rule per
    // parameter. The _EU_ copies are what the national reading looks at: a case that changes only
    // the plain column moves the local shade and leaves the national one.
    for (const char* p : {"DBO5", "DCO", "MES", "PT", "NGL"}) {
        const QString param = QString::fromLatin1(p);
        for (const char* prefix : {"INF_MIN_R_", "SUP_MAX_C_", "SUP_REDH_", "SUP_MAX_F_", "INF_MIN_R_EU_",
                                   "SUP_MAX_C_EU_", "SUP_REDH_EU_"})
            row.insert(QString::fromLatin1(prefix) + param, QStringLiteral("S"));
        row.insert(QStringLiteral("ETOU_") + param, QStringLiteral("Et"));
    }
    return row;
}

// Ranks the shades as the cases show: out of conditions beats redhibitory, which beats
// non-compliant, which beats compliant. "S" everywhere gives no obligation.
TEST(OverflowShadeTest, TheRowsColourFromItsVerdicts)
{
    struct Case {
        const char* name;
        QVariantMap changes;
        OverflowShade local;
        OverflowShade national;
    };
    // The DBO5 efficiency verdict fails (N) while its concentration and redhibitory verdicts pass
    // (O), on both sides. Locally "Et" needs both to pass, so the day is non-compliant; nationally
    // the same verdicts leave it compliant.
    const QVariantMap failingEfficiency{
        {"SUP_REDH_DBO5", "O"}, {"INF_MIN_R_DBO5", "N"}, {"SUP_MAX_C_DBO5", "O"}, {"SUP_REDH_EU_DBO5", "O"},
        {"INF_MIN_R_EU_DBO5", "N"}, {"SUP_MAX_C_EU_DBO5", "O"}};
    // Takes base by value so each case changes its own copy of overflowDay; a key in more replaces
    // the one in base.
    const auto with = [](QVariantMap base, const QVariantMap& more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    };
    // Worked cases: "Ou" fails only when efficiency and concentration both fail. An empty rule or
    // "ET", which differs from "Et" by case, never turns non-compliant, but a redhibitory N still
    // wins. A3 equal to the reference stays in conditions, while 200.01 is out of them even with a
    // redhibitory N. A missing reference reads 0, so A3 at 100 is above it. MES is judged locally
    // only, and SUP_MAX_F flux verdicts change nothing.
    const Case cases[] = {
        {"every verdict S: the grid's colours", {}, OverflowShade::SansObligation, OverflowShade::SansObligation},
        {"one O: compliant", {{"SUP_REDH_DCO", "O"}, {"SUP_REDH_EU_DCO", "O"}}, OverflowShade::Conforme,
         OverflowShade::Conforme},
        {"Et with the efficiency failing", failingEfficiency, OverflowShade::NonConforme, OverflowShade::Conforme},
        {"Ou with the efficiency failing", with(failingEfficiency, {{"ETOU_DBO5", "Ou"}}), OverflowShade::Conforme,
         OverflowShade::Conforme},
        {"Ou with both failing", with(failingEfficiency, {{"ETOU_DBO5", "Ou"}, {"SUP_MAX_C_DBO5", "N"},
                                                          {"SUP_MAX_C_EU_DBO5", "N"}}),
         OverflowShade::NonConforme, OverflowShade::NonConforme},
        {"empty rule never fails", with(failingEfficiency, {{"ETOU_DBO5", ""}, {"SUP_MAX_C_DBO5", "N"}}),
         OverflowShade::Conforme, OverflowShade::Conforme},
        {"another rule never fails", with(failingEfficiency, {{"ETOU_DBO5", "ET"}}), OverflowShade::Conforme,
         OverflowShade::Conforme},
        {"empty rule, redhibitory", with(failingEfficiency, {{"ETOU_DBO5", ""}, {"SUP_REDH_DBO5", "N"}}),
         OverflowShade::Redhibitoire, OverflowShade::Conforme},
        {"redhibitory beats non-compliant", with(failingEfficiency, {{"SUP_REDH_PT", "N"}, {"SUP_REDH_EU_PT", "N"}}),
         OverflowShade::Redhibitoire, OverflowShade::Redhibitoire},
        {"A3 equal to the reference", {{"DEBIT_A3", 200.0}, {"SUP_REDH_NGL", "N"}}, OverflowShade::Redhibitoire,
         OverflowShade::SansObligation},
        {"A3 above the reference", {{"DEBIT_A3", 200.01}, {"SUP_REDH_NGL", "N"}}, OverflowShade::HorsConditions,
         OverflowShade::HorsConditions},
        {"suspended solids judged locally only", {{"SUP_REDH_MES", "N"}, {"SUP_REDH_EU_MES", "N"}},
         OverflowShade::Redhibitoire, OverflowShade::SansObligation},
        {"flux verdicts play no part", {{"SUP_MAX_F_DBO5", "N"}}, OverflowShade::SansObligation,
         OverflowShade::SansObligation},
        {"no reference flow read as 0", {{"DEBIT_REFERENCE", QVariant()}}, OverflowShade::HorsConditions,
         OverflowShade::HorsConditions},
    };
    // Each case runs twice on the same row, local (false) then national (true); the case name is
    // streamed so a failure says which one.
    for (const Case& c : cases) {
        const QVariantMap row = with(overflowDay(), c.changes);
        EXPECT_EQ(overflowShade(reader(row), false), c.local) << c.name;
        EXPECT_EQ(overflowShade(reader(row), true), c.national) << c.name;
    }
}

// The row holds DBO5 columns plus FLUX_DCO, so asking for DBO5 must pick columns by their
// parameter suffix and ignore the DCO one.
TEST(OverflowDetailTest, TheBoxesOfAnA2AndOfAnA5Day)
{
    const QVariantMap row{{"FLUX_DBO5", 10.0},     {"FLUX_AX_DBO5", 2.0},   {"FLUX_A3_DBO5", 30.0},
                          {"FLUX_A7_DBO5", 3.0},   {"FLUX_E_DBO5", 45.0},   {"FLUX_A4_DBO5", 4.0},
                          {"FLUX_S_DBO5", 16.0},   {"VOLUME", 100.0},       {"DEBIT_AX", 20.0},
                          {"DEBIT_A3", 1000.0},    {"DEBIT_A7", 50.0},      {"DEBIT_A4", 900.0},
                          {"DEBIT_S_DBO5", 1020.0}, {"CONC_DBO5", 15.7},    {"REND_DBO5", 64.4},
                          {"FLUX_DCO", 99.0}};
    // The detail reads columns by their upper-case names.
    const RowReader upper = [row](const QString& field) { return row.value(field.toUpper()); };
    // On an A2 day the row's FLUX_DBO5 (10) and VOLUME (100) fill both A2 inlet and outlet boxes
    // and FLUX_AX (2) and DEBIT_AX (20) go to A5. ENTREE is FLUX_E (45), SORTIE and the outlet
    // boxes CFS and RFS are FLUX_S (16), and DEBIT and CDS are DEBIT_S_DBO5 (1020).
    OverflowDayValues a2;
    a2.A2E = 10, a2.A3E = 30, a2.A7E = 3, a2.ENTREE = 45, a2.A2S = 10, a2.A4S = 4, a2.A5S = 2, a2.SORTIE = 16;
    a2.A2DE = 100, a2.A3DE = 1000, a2.A7DE = 50, a2.A2D = 100, a2.A4D = 900, a2.A5D = 20, a2.DEBIT = 1020;
    a2.CFS = 16, a2.CDS = 1020, a2.CONCENTRATION = 15.7, a2.RFS = 16, a2.RFE = 45, a2.RENDEMENT = 64.4;
    EXPECT_EQ(overflowDayValues(upper, QStringLiteral("A2"), QStringLiteral("DBO5")), a2);
    // On an A5 day the row's own volume and flux belong to A5, the other
    // bypass's to A2.
    OverflowDayValues a5 = a2;
    // Only the bypass boxes swap; the inlet, outlet, flow, concentration and efficiency boxes keep
    // the A2 values.
    a5.A2E = a5.A2S = 2, a5.A5S = 10, a5.A2DE = a5.A2D = 20, a5.A5D = 100;
    EXPECT_EQ(overflowDayValues(upper, QStringLiteral("A5"), QStringLiteral("DBO5")), a5);
    // No row: 0 everywhere.
    EXPECT_EQ(overflowDayValues([](const QString&) { return QVariant(); }, QStringLiteral("A5"), QStringLiteral("DCO")),
              OverflowDayValues{});
    // The inflow is the sum of the flows as shown, each rounded.
    EXPECT_DOUBLE_EQ(displayedSum(0.006, 0.006, 0.006), 0.03);
    // displayedSum rounds each term to two decimals before adding. Three times 0.006 gives 0.01 +
    // 0.01 + 0.01 = 0.03 rather than 0.018, and 1000.004 counts as 1000.00, so 100 + 1000 + 50 =
    // 1150.
    EXPECT_DOUBLE_EQ(displayedSum(100, 1000.004, 50), 1150);
    // Two decimals, a comma as decimal mark and a no-break space between thousands.
    EXPECT_EQ(detailNumber(1234.5), QStringLiteral("1\u00A0234,50"));
}

// row.general, ex1 and ex2 carry different values, but the check compares addresses: governingCase
// returns a reference into row, and the test requires the very member rather than an equal one.
TEST(OverflowDetailTest, TheObligationCaseOfTheDaysMonth)
{
    LocalObligationRow row;
    row.general = {QStringLiteral("Ou"), 80, 35, 70};
    row.ex1 = {QStringLiteral("Et"), 70, 50, 90};
    row.ex2 = {QStringLiteral(""), 60, 60, 0};
    struct Case {
        const char* name;
        bool cas1, cas2;
        SpecialMonths months;
        int month;
        const LocalObligationCaseRow* expected;
    };
    // SpecialMonths holds case 1's first and last month, then case 2's. Case 2 is checked before
    // case 1. A range whose first month is greater than its last wraps past December: 11 to 2
    // holds January and not March. A range left at 0 holds no month, and a case whose flag is off
    // is skipped whatever its months.
    const Case cases[] = {
        {"no special case", false, false, {3, 5, 6, 8}, 4, &row.general},
        {"case 1 holds the month", true, false, {3, 5, 6, 8}, 4, &row.ex1},
        {"case 1 set, month outside", true, false, {3, 5, 6, 8}, 6, &row.general},
        {"case 2 holds the month", false, true, {3, 5, 6, 8}, 7, &row.ex2},
        {"both hold it: case 2 first", true, true, {3, 8, 6, 8}, 7, &row.ex2},
        {"case 2 outside, case 1 inside", true, true, {3, 8, 9, 10}, 7, &row.ex1},
        {"November to February spans the new year", true, false, {11, 2, 0, 0}, 1, &row.ex1},
        {"November to February, in March", true, false, {11, 2, 0, 0}, 3, &row.general},
        {"months left at 0", true, true, {0, 0, 0, 0}, 1, &row.general},
        {"a case not set is never taken", false, false, {1, 12, 1, 12}, 6, &row.general},
    };
    // The same row serves every case; only its two flags change, so each case sets both.
    for (const Case& c : cases) {
        row.cas1 = c.cas1;
        row.cas2 = c.cas2;
        EXPECT_EQ(&governingCase(row, c.months, c.month), c.expected) << c.name;
    }
}

// --- the collection system's days ------------------------------------------------

TEST(CollectionDayTest, WhatEachChangeWrites)
{
    // Toggling writes a user-set value: a stored rain day (O or P) becomes Q, and N, Q or an empty
    // code becomes P, the codes the fixture labels "Oui (utilisateur)" and "Non (utilisateur)".
    const struct {
        const char* stored;
        const char* rain;
    } rain[] = {{"O", "Q"}, {"P", "Q"}, {"N", "P"}, {"Q", "P"}, {"", "P"}};
    for (const auto& r : rain)
        EXPECT_EQ(toggledRain(QString::fromLatin1(r.stored)), QString::fromLatin1(r.rain)) << r.stored;
    // Declassifying maps O to D and any other shown value, empty included, to R; undeclassifying
    // maps D back to O and R to N. isDeclassified compares case-sensitively, so "d" is not
    // declassified.
    EXPECT_EQ(declassified(QStringLiteral("O")), QStringLiteral("D"));
    EXPECT_EQ(declassified(QStringLiteral("N")), QStringLiteral("R"));
    EXPECT_EQ(declassified(QString()), QStringLiteral("R"));
    EXPECT_EQ(undeclassified(QStringLiteral("D")), QStringLiteral("O"));
    EXPECT_EQ(undeclassified(QStringLiteral("R")), QStringLiteral("N"));
    EXPECT_TRUE(isDeclassified(QStringLiteral("D")));
    EXPECT_TRUE(isDeclassified(QStringLiteral("R")));
    EXPECT_FALSE(isDeclassified(QStringLiteral("O")));
    EXPECT_FALSE(isDeclassified(QStringLiteral("d")));
}

// summaryTexts returns ten strings in a fixed order: year, years, volume, volume share, flux, flux
// share, the two point counts, dry days and rain days.
TEST(CollectionDayTest, TheTextsOfTheSummary)
{
    CollectionSummary s;
    // A default summary prints nothing at all, not zeros.
    EXPECT_EQ(summaryTexts(s, 0), (std::array<QString, 10>{}));
    s.annee = 2024;
    s.annees = 2;
    s.volume = 1234.5;
    s.volumeShare = 12.345;
    s.flux = 10;
    s.fluxShare = 50;
    s.pointsOver20 = 1;
    s.pointsUnder20 = 2;
    s.dryDays = 3;
    s.rainDays = 4;
    // Volume and flux use two decimals with no-break thousands. The share 12.345 rounds to
    // "12,35", and the counts print as plain integers.
    const std::array<QString, 10> all{"2024", "2", "1\u00A0234,50 m3", "12,35 %", "10,00 Kg de DBO5", "50,00 %",
                                      "1",    "2", "3",                "4"};
    EXPECT_EQ(summaryTexts(s, 0), all);
    EXPECT_EQ(summaryTexts(s, 2)[5], QStringLiteral("50,00 %"));
    // Items 1, 3 and 5 are dry-weather items: they blank the flux share (index 5) but keep the
    // volume share (index 3); item 2 keeps both.
    for (int dry : {1, 3, 5}) {
        EXPECT_TRUE(dryWeatherItem(dry));
        EXPECT_EQ(summaryTexts(s, dry)[5], QString()) << dry;
        EXPECT_EQ(summaryTexts(s, dry)[3], QStringLiteral("12,35 %")) << dry;
    }
    // The share is optional: once reset it prints as an empty string rather than "0,00 %".
    s.volumeShare.reset();
    EXPECT_EQ(summaryTexts(s, 0)[3], QString());
}

// --- the micropollutant significance detail ---------------------------------------

TEST(RsdeWordsTest, NumbersVerdictsAndDischargeTypes)
{
    // DoFloat keeps at most eight decimals, rounding at the eighth and dropping trailing zeros. So
    // 0.000000004 gives "0", 0.000000006 gives "0,00000001" and 0.999999999 gives "1". It
    // separates thousands with a no-break space and keeps the sign.
    const struct {
        double value;
        const char* text;
    } numbers[] = {
        {2000, "2\u00A0000"},           {10.5, "10,5"},      {1.1234567891, "1,12345679"},
        {1e-9, "0"},                    {0, "0"},            {0.000000004, "0"},
        {0.000000006, "0,00000001"},    {-3.5, "-3,5"},      {1234567.25, "1\u00A0234\u00A0567,25"},
        {0.999999999, "1"},             {12.100, "12,1"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(DoFloat(n.value), QString::fromUtf8(n.text)) << n.value;
    // GNBD counts the decimals shown: 2 for 1.25 and 0 for 3. For 1.1234567891 it gives 8, the
    // same eight that DoFloat keeps.
    EXPECT_EQ(GNBD(1.25), 2);
    EXPECT_EQ(GNBD(3), 0);
    EXPECT_EQ(GNBD(1.1234567891), 8);

    // ONS turns a stored verdict and a remark code into words. "O" is significant whatever the
    // remark. "N" adds "(Conc. < LQ)" only for remark "2". Empty, "S" and lower-case "o" all read
    // "Sans objet".
    const struct {
        const char* verdict;
        const char* rem;
        const char* words;
    } verdicts[] = {{"O", "1", "Significatif"},
                    {"O", "2", "Significatif"},
                    {"N", "2", "Non significatif (Conc. < LQ)"},
                    {"N", "10", "Non significatif"},
                    {"N", "", "Non significatif"},
                    {"", "2", "Sans objet"},
                    {"S", "1", "Sans objet"},
                    {"o", "1", "Sans objet"}};
    for (const auto& v : verdicts)
        EXPECT_EQ(ONS(QString::fromLatin1(v.verdict), QString::fromLatin1(v.rem)), QString::fromUtf8(v.words))
            << v.verdict << "/" << v.rem;

    // Codes 1 to 4 have names. Empty, unknown, "0" and "7" read "Non défini" in red bold. Only "2"
    // counts as fresh water.
    const struct {
        const char* rType;
        const char* text;
        bool undefined;
        bool fresh;
    } types[] = {{"", "Type de rejet : Non défini", true, false},
                 {"x", "Type de rejet : Non défini", true, false},
                 {"0", "Type de rejet : Non défini", true, false},
                 {"1", "Type de rejet : Sol", false, false},
                 {"2", "Type de rejet : Eau douce", false, true},
                 {"3", "Type de rejet : Estuaire (dont étang salé)", false, false},
                 {"4", "Type de rejet : Eau côtière", false, false},
                 {"7", "Type de rejet : Non défini", true, false}};
    for (const auto& t : types) {
        // fresh starts as the opposite of the expected value, so the check proves rejectTypeLine
        // writes the flag in every case instead of leaving it.
        bool fresh = !t.fresh;
        const TextLine line = rejectTypeLine(QString::fromLatin1(t.rType), &fresh);
        EXPECT_EQ(line.text, QString::fromUtf8(t.text)) << t.rType;
        EXPECT_EQ(line.red && line.bold, t.undefined) << t.rType;
        EXPECT_EQ(fresh, t.fresh) << t.rType;
    }
}

// Marks the row as found and copies the map into it. The last narrative test passes a default
// RsdeYearRow to stand for a year with no row.
RsdeYearRow yearRow(const QVariantMap& values)
{
    RsdeYearRow row;
    row.exists = true;
    for (auto it = values.begin(); it != values.end(); ++it)
        row.fields.insert(it.key(), it.value());
    return row;
}

// A substance measured at the inflow, discharged in fresh water.
QVariantMap substanceYear()
{
    // Chosen so that the conditions read differently. CMP E 30 against 50 × NQE MA 0,5 = 25, CMP S
    // 2000 against 10 × 0,5, CMAX E 10,5 against 5 × 1,25. The stored S_ verdicts and the inlet
    // remark "1" and outlet remark "2" decide the printed verdicts; FLUX_GEREP is null.
    return {{"R_TYPE", "2"},       {"S_CAP_EH", 12000.0},  {"DURETEE", 3},          {"QMNA5", 2500.0},
            {"FAMILLE", "Métaux"}, {"SUBENTREE", "O"},     {"SUBSORTIE", "N"},      {"NQE_MA", 0.5},
            {"NQE_CMA", 1.25},     {"CMP_E", 30.0},        {"CMP_S", 2000.0},       {"CMAX_E", 10.5},
            {"CMAX_S", 0.0},       {"FJTA", 0.0004},       {"FMJ_S", 0.00005},      {"FLUX_GEREP", QVariant()},
            {"FMA_S", 1.5},        {"FMA_E", 2.0},         {"S_CMP_E", "O"},        {"S_CMP_S", "N"},
            {"S_CMAX_E", "N"},     {"S_CMAX_S", ""},       {"S_FMJ_S", "N"},        {"S_GEREP", "S"},
            {"S_GEREP_E", "O"},    {"S_SUB", "N"},         {"SUPLQ_S", "O"},        {"P_DS_LISTE", "N"},
            {"CODE_REM_E", "1"},   {"CODE_REM_S", "2"},    {"SIGNIFICATIVITE_G", "O"}, {"CAUSE", "CMP E"},
            {"MAX_DATE_MESURE", db::naiveDateTime(QDate(2024, 11, 5))}};
}

struct Expected {
    QStringList lines;
    QString verdict;
};

// Besides the texts, every block's verdict line must be bold at indent 48.
void expectBlock(const NarrativeBlock& block, const Expected& expected, const char* name)
{
    QStringList lines;
    for (const TextLine& l : block.lines)
        lines << l.text;
    EXPECT_EQ(lines, expected.lines) << name;
    EXPECT_EQ(block.verdict.text, expected.verdict) << name;
    EXPECT_TRUE(block.verdict.bold) << name;
    EXPECT_EQ(block.verdict.indent, 48) << name;
}

TEST(RsdeNarrativeTest, GoldenTextsOfTheSubstancesBlocks)
{
    const RsdeSubstance substance{QStringLiteral("1388"), QStringLiteral("Cadmium"), QStringLiteral("N"),
                                  QStringLiteral("N")};
    const RsdeTexts t = rsdeTexts(QStringLiteral("P1"), QStringLiteral("Louis Fargue"), substance, 2024,
                                  yearRow(substanceYear()));
    // A substance gets four groups, the fourth being SUB; a family gets three.
    ASSERT_EQ(t.significativiteParametre.size(), 4u);
    const std::vector<NarrativeGroup>& g = t.significativiteParametre;
    EXPECT_EQ(g[0].caption, QStringLiteral(" Significativité CMP E et CMP S "));
    EXPECT_EQ(g[1].caption, QStringLiteral(" Significativité CMAX E et CMAX S "));
    EXPECT_EQ(g[2].caption, QStringLiteral(" Significativité FMJ S et FMA S"));
    EXPECT_EQ(g[3].caption, QStringLiteral(" Significativité sub "));
    const QString sinon = QStringLiteral("Sinon");
    // A ten-line block is its three conditions then seven lines alternating an outcome and
    // "Sinon", ending with the stored verdict line given as last.
    const auto ten = [&](const QString& name, const QStringList& first, const QString& last) {
        return first + QStringList{name + " = Significatif", sinon, name + " = Non significatif", sinon,
                                   name + " = Sans objet", sinon, last};
    };
    const struct {
        const char* name;
        const NarrativeBlock& block;
        Expected expected;
    } blocks[] = {
        {"CMP E", g[0].blocks[0],
         {ten("S CMP E",
              {"Si NQE MA (0,5) <> 0 Alors", "Si substance à mesurer en entrée (O) Alors",
               "Si CMP E (30) >= 50 * NQE MA (0,5) Alors"},
              "S CMP E = S"),
          "S CMP E = Significatif"}},
        {"CMP S", g[0].blocks[1],
         {ten("S CMP S",
              {"Si NQE MA (0,5) <> 0 Alors", "Si substance à mesurer en sortie (N) Alors",
               "Si CMP S (2\u00A0000) >= 10 * NQE MA (0,5) Alors"},
              "S CMP S = Sans objet"),
          "S CMP S = Non significatif (Conc. < LQ)"}},
        {"CMAX E", g[1].blocks[0],
         {ten("S CMAX E",
              {"Si NQE CMA (1,25) <> 0 Alors", "Si substance à mesurer en entrée (O) Alors",
               "Si CMAX E (10,5) >= 5 * NQE CMA (1,25) Alors"},
              "S CMAX E = Sans objet"),
          "S CMAX E = Non significatif"}},
        {"CMAX S", g[1].blocks[1],
         {ten("S CMAX S",
              {"Si NQE CMA (1,25) <> 0 Alors", "Si substance à mesurer en sortie (N) Alors",
               "Si CMAX S (0) >= NQE CMA (1,25) Alors"},
              "S CMAX S = Sans objet"),
          "S CMAX S = Sans objet"}},
        {"FMJ S", g[2].blocks[0],
         {{"Si (FJTA (0,0004) <> 0) Et (Rejet en eau douce (O)) Alors",
           "Si FMJ S (0,00005) >= 0.1 * FJTA (0,0004) Alors", "S FMJ S = O Alors", sinon,
           "S FMJ S = Non significatif", sinon, "S FMJ S = Sans objet"},
          "S FMJ S = Non significatif (Conc. < LQ)"}},
        {"FMA S", g[2].blocks[1],
         {{"Si FGerep (0) <> 0 Alors", "Si FMA S (1,5) >= FGerep (0) Alors", "S FMA S = Significatif", sinon,
           "S FMA S = Non significatif", sinon, "S FMA S = Sans objet"},
          "S FMA S = Sans objet"}},
        {"FMA E", g[2].blocks[2],
         {{"Si FGerep (0) <> 0 Alors", "Si FMA E (2) >= FGerep (0) Alors", "S FMA E = Significatif", sinon,
           "S FMA E = Non significatif", sinon, "S FMA E = Sans objet"},
          "S FMA E = Significatif"}},
        {"SUB", g[3].blocks[0],
         {{"Si une concentration en sortie >= LQ (O) Alors",
           "Si 1388 appartient à liste des substances déclassantes (N) Alors", "S SUB = Significatif", sinon,
           "S SUB = Non significatif", sinon, "S SUB = Non significatif"},
          "S SUB = Non significatif (Conc. < LQ)"}},
    };
    for (const auto& b : blocks)
        expectBlock(b.block, b.expected, b.name);

    // Indents: the ten-line blocks nest their conditions, CMAX S its line 8
    // a pixel less; the SUB block keeps its alternatives indented.
    const auto indents = [](const NarrativeBlock& b) {
        std::vector<int> v;
        for (const TextLine& l : b.lines)
            v.push_back(l.indent);
        return v;
    };
    EXPECT_EQ(indents(g[0].blocks[0]), (std::vector<int>{8, 16, 24, 32, 24, 32, 16, 33, 3, 16}));
    EXPECT_EQ(indents(g[1].blocks[1]), (std::vector<int>{8, 16, 24, 32, 24, 32, 16, 32, 3, 16}));
    EXPECT_EQ(indents(g[2].blocks[0]), (std::vector<int>{8, 16, 24, 16, 24, 8, 16}));
    EXPECT_EQ(indents(g[3].blocks[0]), (std::vector<int>{8, 16, 24, 16, 24, 16, 24}));
}

// The family reads the columns suffixed F. R_TYPE 3 is not fresh water, so the FMJ condition
// prints "Rejet en eau douce (N)".
TEST(RsdeNarrativeTest, GoldenTextsOfTheFamilyAndOfPcb)
{
    QVariantMap values = substanceYear();
    values.insert("FAMILLE", "PCB");
    values.insert("R_TYPE", "3"); // not fresh water
    values.insert("NQE_MA_F", 0.1);
    values.insert("CMPF_E", 4.0);
    values.insert("FJTA_F", 1.0);
    values.insert("FMJF_S", 0.25);
    values.insert("FLUX_GEREP_F", 0.0);
    values.insert("FMAF_S", 3.0);
    values.insert("S_GEREPF", "O");
    values.insert("S_CMPF_E", "N");
    values.insert("CODE_REM_EF", "2");
    values.insert("CODE_REM_SF", "1");
    values.insert("S_FMJF_S", "S");
    const RsdeSubstance substance{QStringLiteral("1241"), QStringLiteral("PCB 180"), QStringLiteral("N"),
                                  QStringLiteral("O")};
    const RsdeTexts t = rsdeTexts(QStringLiteral("P1"), QStringLiteral("Louis Fargue"), substance, 2024, yearRow(values));
    const std::vector<NarrativeGroup>& g = t.significativiteFamille;
    ASSERT_EQ(g.size(), 3u); // no SUB block
    const QString sinon = QStringLiteral("Sinon");
    // The family's NQE MA (0,1) and CMP E (4) fill the same lines as the substance's. Its stored
    // "N" with inlet remark "2" gives "Non significatif (Conc. < LQ)".
    EXPECT_EQ(g[0].blocks[0].lines[0].text, QStringLiteral("Si NQE MA (0,1) <> 0 Alors"));
    EXPECT_EQ(g[0].blocks[0].lines[2].text, QStringLiteral("Si CMP E (4) >= 50 * NQE MA (0,1) Alors"));
    EXPECT_EQ(g[0].blocks[0].lines[9].text, QStringLiteral("S CMP E = Sans objet"));
    EXPECT_EQ(g[0].blocks[0].verdict.text, QStringLiteral("S CMP E = Non significatif (Conc. < LQ)"));
    expectBlock(g[2].blocks[0],
                {{"Si (FJTA (1) <> 0) Et (Rejet en eau douce (N)) Alors", "Si FMJ S (0,25) >= 0.1 * FJTA (1) Alors",
                  "S FMJ S = O Alors", sinon, "S FMJ S = Non significatif", sinon, "S FMJ S = S"},
                 "S FMJ S = Sans objet"},
                "family FMJ S");
    // PCB: the flux block keeps its last two lines and its verdict.
    const NarrativeBlock& pcb = g[2].blocks[1];
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(pcb.lines[size_t(i)].visible) << i;
    EXPECT_TRUE(pcb.lines[5].visible);
    EXPECT_EQ(pcb.lines[5].text, QStringLiteral("Si FAMILLE = \"PCB\" Alors"));
    EXPECT_EQ(pcb.lines[6].text, QStringLiteral("S FMA S = S"));
    EXPECT_EQ(pcb.verdict.text, QStringLiteral("S FMA S = Significatif"));
    // The substance's own FMA S block is not touched.
    EXPECT_TRUE(t.significativiteParametre[2].blocks[1].lines[0].visible);
    // The family applies (its GEREP flux does): its aggregates are shown.
    EXPECT_EQ(t.annuelFamille[0], QStringLiteral("CMAX E (Max des CRF E) : 0 µ/l"));
    EXPECT_EQ(t.annuelFamille[2], QStringLiteral("Max date de mesure : "));
    EXPECT_EQ(t.annuelFamille[4], QStringLiteral("Total flux sortie : 0 µg/an"));
    // The family's inlet remark "2" turns its CMP E aggregate into "< LQ" instead of a number.
    EXPECT_EQ(t.annuelFamille[8], QStringLiteral("CMP E (Total Flux Entrée / Total Débit Entrée) : < LQ"));
}

// Changes the outlet remark to "10", nulls the family's NQE MA and sets the outlet total flux, the
// inlet count and the one-month rule.
TEST(RsdeNarrativeTest, TheOtherTabsTexts)
{
    QVariantMap values = substanceYear();
    values.insert("CODE_REM_S", "10");
    values.insert("CMP_S", 7.0);
    values.insert("FLUX_GEREP_F", 0.0);
    values.insert("NQE_MA_F", QVariant());
    values.insert("TOTAL_FLUX_S", 12.5);
    values.insert("NB_VAL_E", 4);
    values.insert("ECART_DATE", "O");
    const RsdeSubstance noFamily{QStringLiteral("1388"), QStringLiteral("Cadmium"), QStringLiteral("N"),
                                 QStringLiteral("N")};
    const RsdeTexts t =
        rsdeTexts(QStringLiteral("P1"), QStringLiteral("Louis Fargue"), noFamily, 2024, yearRow(values));
    // Capacity prints without a thousands separator ("12000") while QMNA5 goes through the
    // separated format ("2 500").
    EXPECT_EQ(t.station, QStringLiteral("Station d'épuration : P1 - Louis Fargue"));
    EXPECT_EQ(t.capacite, QStringLiteral("Capacité nominale pour l'année 2024 : 12000 EH"));
    EXPECT_EQ(t.typeRejet.text, QStringLiteral("Type de rejet : Eau douce"));
    EXPECT_TRUE(t.freshWater);
    EXPECT_EQ(t.duretee, QStringLiteral("Dureté du milieu : 3"));
    EXPECT_EQ(t.qmna5, QStringLiteral("QMNA5 : 2\u00A0500 m3/j"));
    EXPECT_EQ(t.parametre, QStringLiteral("1388 - Cadmium"));
    EXPECT_EQ(t.famille, QStringLiteral("Famille : Métaux"));
    EXPECT_EQ(t.mesure, QStringLiteral("Paramètre à mesurer en entrée seulement"));
    EXPECT_EQ(t.nqeMaP, QStringLiteral("NQE MA (Paramètre) : 0,5 µg/l"));
    // A null value prints "Néant" while 0.0 prints "0 kg/an", so null and zero stay apart.
    EXPECT_EQ(t.nqeMaF, QStringLiteral("NQE MA (Famille) : Néant"));
    EXPECT_EQ(t.gerepP, QStringLiteral("Flux Gerep (Paramètre) : Néant"));
    EXPECT_EQ(t.gerepF, QStringLiteral("Flux Gerep (Famille) : 0 kg/an"));
    EXPECT_EQ(t.fjtaP, QStringLiteral("Flux journalier théorique admissible (Paramètre = NQE_MA (0,5) * QMNA5 "
                                      "(2\u00A0500)) : 0,0004 kg/j (FJTA)"));
    // "O" reads OUI and the stored CAUSE becomes the comment.
    EXPECT_EQ(t.significativite, QStringLiteral("Significativité globale : OUI"));
    EXPECT_EQ(t.commentaire, QStringLiteral("Commentaire : CMP E"));
    EXPECT_EQ(t.regleEcart, QStringLiteral("1 mois entre chaque mesure : Oui"));
    // The substance's aggregates; the outlet's remark "10" gives "< LQ".
    EXPECT_EQ(t.annuelParametre,
              (std::vector<QString>{"CMAX E (Max des CR E) : 10,5 µ/l",
                                    "CMAX S (Max des CR S) : 0 µ/l",
                                    "Max date de mesure : 05/11/2024",
                                    "Total flux entrée : 0 µg/an",
                                    "Total flux sortie : 12,5 mg/j",
                                    "Total débit entrée : 0 m3/j",
                                    "Total débit sortie : 0 m3/j",
                                    "Débit total en A4 depuis 1 an : 0 m3/an",
                                    "CMP E (Total Flux Entrée / Total Débit Entrée) : 30 µg/l",
                                    "CMP S (Total Flux Sortie / Total Débit Sortie) : < LQ",
                                    "FMA E (CMP E * Débit Total A4 / 10^6) : 2 kg/an",
                                    "FMA S (CMP S * Débit Total A4 / 10^6) : < LQ",
                                    "FMJ E (FMA E / 365) : 0 kg/j",
                                    "FMJ S (FMA S / 365) : < LQ",
                                    "Une concentration en entrée >= LQ : Non",
                                    "Une concentration en sortie >= LQ : Oui",
                                    "Nombre de valeur (CR E) non nulle en entrée : 4",
                                    "Nombre de valeur (CR S) non nulle en sortie : 0"}));
    // "10" is no "2": an "N" verdict of that side reads "Non significatif".
    EXPECT_EQ(t.significativiteParametre[0].blocks[1].verdict.text, QStringLiteral("S CMP S = Non significatif"));
    // Without the family: its titles alone.
    ASSERT_EQ(t.annuelFamille.size(), 14u);
    // Without the family the list keeps its 14 titles, each ending at the colon with no value.
    EXPECT_EQ(t.annuelFamille[0], QStringLiteral("CMAX E (Max des CRF E) :"));
    EXPECT_EQ(t.annuelFamille[13], QStringLiteral("FMJ S (FMA S / 365) :"));

    // Measured at neither side: "sortie seulement"; no global verdict.
    values.insert("SUBENTREE", "N");
    values.insert("SIGNIFICATIVITE_G", "");
    const RsdeTexts u = rsdeTexts(QStringLiteral("P1"), QString(), noFamily, 2024, yearRow(values));
    EXPECT_EQ(u.mesure, QStringLiteral("Paramètre à mesurer en sortie seulement"));
    EXPECT_EQ(u.significativite, QStringLiteral("Significativité globale : SANS OBJET"));
}

// Without a year row every figure reads empty or 0 and every verdict "Sans objet". The substance's
// date line keeps a space after its colon; the family's bare title has none.
TEST(RsdeNarrativeTest, WithoutTheYearsRowNothingReadsAsADate)
{
    const RsdeSubstance substance{QStringLiteral("1388"), QStringLiteral("Cadmium"), QStringLiteral("O"),
                                  QStringLiteral("O")};
    const RsdeTexts t = rsdeTexts(QStringLiteral("P1"), QStringLiteral("Louis Fargue"), substance, 2024, RsdeYearRow{});
    EXPECT_EQ(t.typeRejet.text, QStringLiteral("Type de rejet : Non défini"));
    EXPECT_TRUE(t.typeRejet.red);
    EXPECT_EQ(t.annuelParametre[2], QStringLiteral("Max date de mesure : "));
    EXPECT_EQ(t.capacite, QStringLiteral("Capacité nominale pour l'année 2024 : 0 EH"));
    for (const auto* groups : {&t.significativiteParametre, &t.significativiteFamille})
        for (const NarrativeGroup& g : *groups)
            for (const NarrativeBlock& b : g.blocks)
                EXPECT_TRUE(b.verdict.text.endsWith(QLatin1String(" = Sans objet"))) << b.verdict.text.toStdString();
    // No family without a row: the bare titles.
    EXPECT_EQ(t.annuelFamille[2], QStringLiteral("Max date de mesure :"));
    // The coefficient is printed with the same no-break thousands separator.
    EXPECT_EQ(coefFluxLabel(1000), QStringLiteral("Flux = CR * Debit / 1\u00A0000"));
}

// The bounds give the inflow a range of 10 to 90 and the outflow 0 to 80, as the cases show. A
// flow equal to either end is Extreme and one between is Normal; a missing outflow reads 0, so it
// is Extreme too.
TEST(RsdeNarrativeTest, TheColoursOfTheDailyGrids)
{
    const FlowBounds bounds{10, 90, 0, 80};
    const struct {
        const char* name;
        const char* field;
        QVariantMap row;
        bool substance;
        RsdeCell expected;
    } cases[] = {
        {"outflow at its smallest", "DEBIT_S", {{"DEBIT_S", 0.0}}, true, RsdeCell::Extreme},
        {"outflow missing reads 0", "DEBIT_S", {}, false, RsdeCell::Extreme},
        {"outflow at its largest", "DEBIT_S", {{"DEBIT_S", 80.0}}, false, RsdeCell::Extreme},
        {"outflow between", "DEBIT_S", {{"DEBIT_S", 40.0}}, true, RsdeCell::Normal},
        {"inflow at its largest", "debit_e", {{"DEBIT_E", 90.0}}, true, RsdeCell::Extreme},
        {"inflow between", "DEBIT_E", {{"DEBIT_E", 11.0}}, true, RsdeCell::Normal},
        {"outlet solids above a missing inlet", "C_MES_A4", {{"C_MES_A4", 5.0}}, true, RsdeCell::Above},
        {"outlet solids equal", "C_MES_A4", {{"C_MES_A4", 5.0}, {"C_MES_A3", 5.0}}, true, RsdeCell::Normal},
        {"outlet solids below", "C_MES_A4", {{"C_MES_A4", 5.0}, {"C_MES_A3", 50.0}}, true, RsdeCell::Normal},
        {"the family has no solids", "C_MES_A4", {{"C_MES_A4", 5.0}}, false, RsdeCell::Normal},
        {"another column", "CR_S", {{"CR_S", 0.0}}, true, RsdeCell::Normal},
    };
    // The field "debit_e" still finds the DEBIT_E column, so the field name's case does not
    // matter. Outlet solids above the inlet, a missing inlet counting as 0, are marked Above only
    // for a substance; equal or lower values, and any other column, stay Normal.
    for (const auto& c : cases)
        EXPECT_EQ(rsdeCell(QString::fromLatin1(c.field), reader(c.row), bounds, c.substance), c.expected) << c.name;
}

// --- the printed follow-up table ---------------------------------------------------

// The département of the installation's postal code: two characters, three
// overseas.
TEST(FollowUpPrintTest, TheDepartementOfAPostalCode)
{
    // The code is trimmed first. It gives three characters when it starts "97" and two otherwise,
    // "20000" included. A code shorter than that comes back whole, and an empty one gives an empty
    // string.
    const struct {
        const char* postalCode;
        const char* departement;
    } cases[] = {
        {"33000", "33"}, {"06100", "06"}, {" 75012 ", "75"}, {"20000", "20"}, {"97411", "974"}, {"97300", "973"},
        {"9", "9"},      {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(departementOfPostalCode(QString::fromUtf8(c.postalCode)), QString::fromUtf8(c.departement))
            << c.postalCode;
}

} // namespace
