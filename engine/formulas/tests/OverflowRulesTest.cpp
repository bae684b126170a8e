// The rules of the overflow computations, without a database: the balance of
// an overflow day and its flags, the rain flag, the shares and verdicts of the
// collection systems' conformity.

#include "engine/formulas/NetworkConformity.h"
#include "engine/formulas/NetworkDays.h"
#include "engine/formulas/PlantOverflows.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quendal::formulas;

namespace {

LocalObligationCase limits(const char* etou, double rMin, double cMax, double fMax, double cRedh)
{
    // The combining word first, then rMin, cMax, fMax and cRedh in that order.
    return LocalObligationCase{QString::fromLatin1(etou), rMin, cMax, fMax, cRedh};
}

// A general case only.
LocalObligation general(double rMin, double cMax, double fMax, double cRedh, const char* etou = "Ou")
{
    // Only the general case is set; the special cases keep their default values.
    LocalObligation o;
    o.general = limits(etou, rMin, cMax, fMax, cRedh);
    return o;
}

// The flags in the order INF_MIN_R, SUP_MAX_C, SUP_REDH, SUP_MAX_F and the
// national INF_MIN_R_EU, SUP_MAX_C_EU, SUP_REDH_EU.
QString flagText(const OverflowFlags& f)
{
    // Each flag is one letter, O, N or S in the expected strings, so the seven flags make a
    // seven-letter text.
    return f.INF_MIN_R + f.SUP_MAX_C + f.SUP_REDH + f.SUP_MAX_F + f.INF_MIN_R_EU + f.SUP_MAX_C_EU + f.SUP_REDH_EU;
}

// in and reference feed Calc_Values. local, months and month choose the local thresholds, and
// european and judgedEu the national ones. flags and etou are the expected results.
struct Case {
    const char* name;
    OverflowBalanceInput in;
    double reference;
    OverflowBalance expected;
    std::optional<LocalObligation> local;
    SpecialCaseMonths months;
    int month;
    EuropeanThresholds european;
    bool judgedEu;
    const char* flags;
    const char* etou;
};

// Flows DA2..DA7, fluxes FA2..FA7.
OverflowBalanceInput flows(double da2, double da3, double da4, double da5, double da7, double fa2, double fa3,
                           double fa4, double fa5, double fa7)
{
    // Positional: DA2, DA3, DA4, DA5 and DA7, then FA2, FA3, FA4, FA5 and FA7.
    return OverflowBalanceInput{da2, da3, da4, da5, da7, fa2, fa3, fa4, fa5, fa7};
}

// The plain sums of a day without reference inflow: outflow 1050 m3, inflow
// flux 324 kg, outflow flux 43 kg.
const OverflowBalanceInput kPlain = flows(100, 1000, 900, 50, 20, 20, 300, 18, 5, 4);
// Outflow 1050 is DA2+DA4+DA5 (100+900+50). Inflow flux 324 is FA2+FA3+FA7 (20+300+4), and outflow
// flux 43 is FA2+FA4+FA5 (20+18+5). That gives an efficiency of about 86.7 % and a concentration
// of about 40.95.
const OverflowBalance kPlainBalance{1050, 324, 43, (1 - 43.0 / 324) * 100, 43.0 * 1000 / 1050};

LocalObligation seasons()
{
    // 30 mg/L in the special cases, 100 in general.
    LocalObligation o = general(0, 100, 0, 0, "Ou");
    // Both special cases exist at 30 mg/L; the months they hold come from each case's
    // SpecialCaseMonths.
    o.CAS_PARTICULIER1 = true;
    o.ex1 = limits("E1", 0, 30, 0, 0);
    o.CAS_PARTICULIER2 = true;
    o.ex2 = limits("E2", 0, 30, 0, 0);
    return o;
}

const std::vector<Case> kCases{
    {"without reference inflow the balance is the plain sum",
     kPlain, 0, kPlainBalance, general(90, 35, 50, 50), {}, 5, {80, 25, -1}, true, "NNOOONS", "Ou"},
    {"a reference inflow of 0 or less limits nothing",
     kPlain, -5, kPlainBalance, general(90, 35, 50, 50), {}, 5, {80, 25, -1}, true, "NNOOONS", "Ou"},
    // CA3 300, CA4 20, CA2 300: the balance is the reference inflow's.
    {"inflow above the reference: the outlet's concentration",
     flows(300, 1200, 1100, 0, 0, 90, 360, 22, 0, 0), 1000,
     {1000, 300, 20, (1 - 20.0 / 300) * 100, 20}, general(0, 20, 0, 0), {}, 5, {}, true, "SOSSSSS", "Ou"},
    // CA3 250, CA2 100, CA4 10: 200 m3 of the bypass count.
    {"bypass and inflow above the reference: the bypass fills up to it",
     flows(300, 800, 800, 0, 0, 30, 200, 8, 0, 0), 1000,
     {1000, 220, 28, (1 - 28.0 / 220) * 100, 28}, general(0, 27.9, 0, 0), {}, 5, {}, true, "SNSSSSS", "Ou"},
    {"an efficiency and a concentration equal to their limits are met",
     flows(200, 1000, 800, 0, 0, 4, 196, 16, 0, 0), 0,
     {1000, 200, 20, 90, 20}, general(90, 20, 20, 20), {}, 5, {90, 20, 20}, true, "OOOOOOO", "Ou"},
    {"no inflow flux: no efficiency, below any minimum",
     flows(100, 1000, 1000, 0, 0, 0, 0, 10, 0, 0), 0,
     {1100, 0, 10, 0, 10 * 1000.0 / 1100}, general(50, 20, 0, 0), {}, 5, {50, -1, -1}, true, "NOSSNSS", "Ou"},
    {"neither inflow nor outflow volume: nothing is judged",
     flows(100, 0, 0, 0, 0, 10, 0, 0, 0, 0), 0,
     {100, 10, 10, 0, 100}, general(50, 20, 5, 30), {}, 5, {50, 20, 30}, true, "SSSSSSS", "Ou"},
    {"phosphorus and nitrogen are not judged nationally",
     kPlain, 0, kPlainBalance, general(90, 35, 50, 50), {}, 5, {80, 25, 20}, false, "NNOOSSS", "Ou"},
    {"no local obligation: nothing local, combined with Et",
     kPlain, 0, kPlainBalance, std::nullopt, {}, 5, {}, true, "SSSSSSS", "Et"},
    {"special case 2 governs its months",
     kPlain, 0, kPlainBalance, seasons(), {0, 0, 6, 9}, 6, {}, true, "SNSSSSS", "E2"},
    {"the general case outside them",
     kPlain, 0, kPlainBalance, seasons(), {0, 0, 6, 9}, 5, {}, true, "SOSSSSS", "Ou"},
    {"special case 2 before special case 1",
     kPlain, 0, kPlainBalance, seasons(), {6, 9, 6, 9}, 9, {}, true, "SNSSSSS", "E2"},
    {"a season from November to February holds January",
     kPlain, 0, kPlainBalance, seasons(), {11, 2, 0, 0}, 1, {}, true, "SNSSSSS", "E1"},
    {"and not March",
     kPlain, 0, kPlainBalance, seasons(), {11, 2, 0, 0}, 3, {}, true, "SOSSSSS", "Ou"},
    {"a limit of 0 in the case that governs is none",
     kPlain, 0, kPlainBalance,
     [] {
         LocalObligation o = seasons();
         // Clearing the governing case's concentration limit leaves it unjudged, instead of
         // falling back to the general 100.
         o.ex2.C_MAX_S = 0;
         return o;
     }(),
     {0, 0, 6, 9}, 7, {}, true, "SSSSSSS", "E2"},
    {"a special case that does not exist governs nothing",
     kPlain, 0, kPlainBalance,
     [] {
         LocalObligation o = seasons();
         // With special case 2 switched off, July falls to the general case, where 40.95 against
         // 100 gives O.
         o.CAS_PARTICULIER2 = false;
         return o;
     }(),
     {0, 0, 6, 9}, 7, {}, true, "SOSSSSS", "Ou"},
};

void expectBalance(const OverflowBalance& got, const OverflowBalance& expected)
{
    // A relative tolerance, with an absolute floor of 1e-9 near zero, so that 1050 and 40.95 are
    // compared alike.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
    EXPECT_TRUE(near(got.DEBIT_SORTIE, expected.DEBIT_SORTIE)) << got.DEBIT_SORTIE;
    EXPECT_TRUE(near(got.FLUX_ENTREE, expected.FLUX_ENTREE)) << got.FLUX_ENTREE;
    EXPECT_TRUE(near(got.FLUX_SORTIE, expected.FLUX_SORTIE)) << got.FLUX_SORTIE;
    EXPECT_TRUE(near(got.RENDEMENT, expected.RENDEMENT)) << got.RENDEMENT;
    EXPECT_TRUE(near(got.CONCENTRATION, expected.CONCENTRATION)) << got.CONCENTRATION;
}

TEST(OverflowRulesTest, BalanceAndFlagsOfAnOverflowDay)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const OverflowBalance balance = Calc_Values(c.in, c.reference);
        expectBalance(balance, c.expected);
        // Without a local obligation, a default LocalThresholds is used, and it must report ETOU
        // 'Et'.
        const LocalThresholds local = c.local ? localThresholds(*c.local, c.months, c.month) : LocalThresholds{};
        // Whether the plant had any volume (DA3+DA4 not 0) is passed on; in the case with neither
        // volume it makes every flag S.
        const bool plantFlow = c.in.DA3 + c.in.DA4 != 0;
        EXPECT_EQ(flagText(overflowFlags(balance, local, c.european, c.judgedEu, plantFlow)),
                  QString::fromLatin1(c.flags));
        EXPECT_EQ(local.ETOU, QString::fromLatin1(c.etou));
    }
}

TEST(OverflowRulesTest, RainFlag)
{
    struct Rain {
        double j, j1, j2;
        const char* sj2;
        const char* expected;
    };
    // An empty setting counts rain two days before as 'N' does, while 'O' leaves it out.
    for (const Rain& r : std::vector<Rain>{{2, 0, 0, "N", "O"},
                                           {0, 1, 0, "O", "O"},
                                           {0, 0, 3, "N", "O"},
                                           {0, 0, 3, "", "O"},
                                           {0, 0, 3, "O", "N"},
                                           {0, 0, 0, "N", "N"}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(r.j).arg(r.j1).arg(r.j2).arg(QLatin1String(r.sj2)).toStdString());
        EXPECT_EQ(rainFlag(r.j, r.j1, r.j2, QString::fromLatin1(r.sj2)), QString::fromLatin1(r.expected));
    }
}

TEST(OverflowRulesTest, OverflowedShare)
{
    struct Share {
        double a1, a2, a3;
        const char* expected;
        double value;
    };
    // The value is the first share's percentage of the total, so 5 over 100 gives 5, and up to 5 %
    // gives O.
    for (const Share& s : std::vector<Share>{{5, 15, 80, "O", 5},      // exactly 5 % is met
                                            {5.01, 15, 79.99, "N", 5.01},
                                            {1, 1, 98, "O", 1},
                                            {40, 60, 0, "S", 0},      // no inflow: unchanged
                                            {-5, 0, 5, "N", 0}}) {     // no total
        // Starts at S because a third share of 0 leaves the verdict unchanged.
        QString verdict = QStringLiteral("S");
        double value = 0;
        judgeShare(s.a1, s.a2, s.a3, verdict, value);
        EXPECT_EQ(verdict, QString::fromLatin1(s.expected)) << s.a1;
        EXPECT_DOUBLE_EQ(value, s.value) << s.a1;
    }
}

TEST(OverflowRulesTest, GlobalVerdict)
{
    struct G {
        const char* v;
        const char* expected;
    };
    // O only when all four are O, and S only when all four are S; any other mix, even O with S,
    // gives N.
    for (const G& g : std::vector<G>{{"OOOO", "O"}, {"SSSS", "S"}, {"OSOS", "N"}, {"OOON", "N"}, {"SSSN", "N"},
                                     {"NNNN", "N"}, {"OOOS", "N"}}) {
        const QString v = QString::fromLatin1(g.v);
        EXPECT_EQ(globalVerdict(v.mid(0, 1), v.mid(1, 1), v.mid(2, 1), v.mid(3, 1)), QString::fromLatin1(g.expected))
            << g.v;
    }
}

} // namespace
