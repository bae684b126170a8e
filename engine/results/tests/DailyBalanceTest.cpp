// The balance of one parameter-day, without a database.

#include "engine/results/DailyBalance.h"

#include "platform/db/Value.h"
#include "platform/testsupport/QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace quendal;
using namespace quendal::results;

namespace {

using Outcome = DailyBalance::Outcome;

// The inputs of a case: flows and concentrations by point.
struct Day {
    // Flows da* and concentrations ca* at points A2, A3, A4, A5 and A7. A zero stands for an
    // absent value, as the refusal cases show.
    double da2 = 0, da3 = 0, da4 = 0, da5 = 0, da7 = 0;
    // A concentration is read in the units that give a load in the flow's units once divided by
    // coef, e.g. 300 at A3 with 600 of flow gives 180.
    double ca2 = 0, ca3 = 0, ca4 = 0, ca5 = 0, ca7 = 0;
};

// Builds a BalanceInput with divisor 1000, so each load is flow × concentration / 1000. A zero or
// negative reference, as the cases use, leaves that side uncapped: with dref -5 the local
// DEBIT_ENTREE stays 600.
BalanceInput input(const Day& d, double dref, double drefEu = 0, const char* nature = "Chimique",
                   const char* param = "1313", const char* zeroSortie = "N")
{
    BalanceInput in;
    // The order A2, A3, A4, A5, A7 must match the input's point indices. The loop reads
    // BalancePointCount entries from these five-element arrays.
    const double debit[] = {d.da2, d.da3, d.da4, d.da5, d.da7};
    const double conc[] = {d.ca2, d.ca3, d.ca4, d.ca5, d.ca7};
    for (int p = 0; p < BalancePointCount; ++p) {
        in.debit[p] = debit[p];
        in.concentration[p] = conc[p];
    }
    in.coef = 1000;
    in.dref = dref;
    in.drefEu = drefEu;
    in.param = QString::fromLatin1(param);
    in.nature = QString::fromUtf8(nature);
    in.zeroSortie = QString::fromLatin1(zeroSortie);
    // The fraction is named in the A4 refusal message, hence 'Eau brute' in the expectations.
    in.fraction = QStringLiteral("Eau brute");
    return in;
}

// The figures a case checks, by name ("EU." in front for the national side).
double figure(const DailyBalance& b, const std::string& name)
{
    // rfind at position 0 tests whether the name starts with 'EU.'.
    const bool eu = name.rfind("EU.", 0) == 0;
    const BalanceSide& s = eu ? b.national : b.local;
    const std::string n = eu ? name.substr(3) : name;
    // Maps each figure name to a BalanceSide member, read from the side chosen above.
    static const std::map<std::string, double BalanceSide::*> sides{
        {"DEBIT_ENTREE", &BalanceSide::debitEntree},   {"DEBIT_ENTREER", &BalanceSide::debitEntreeR},
        {"DEBIT_SORTIE", &BalanceSide::debitSortie},   {"DEBIT_SORTIE_S", &BalanceSide::debitSortieS},
        {"FLUX_ENTREE", &BalanceSide::fluxEntree},     {"FLUX_SORTIE", &BalanceSide::fluxSortie},
        {"FLUX_SORTIE_S", &BalanceSide::fluxSortieS},  {"CONCENTRATION", &BalanceSide::concentration},
        {"CONCENTRATION_S", &BalanceSide::concentrationS}, {"RENDEMENT", &BalanceSide::rendement},
        {"RENDEMENT_S", &BalanceSide::rendementS}};
    // Loads belong to neither side, so an 'FA' name reads b.load whatever the prefix.
    static const std::map<std::string, int> loads{{"FA2", A2}, {"FA3", A3}, {"FA4", A4}, {"FA5", A5}, {"FA7", A7}};
    if (const auto it = loads.find(n); it != loads.end())
        return b.load[it->second];
    // at throws std::out_of_range for an unknown name, so a misspelt figure fails the case instead
    // of passing unchecked.
    return s.*(sides.at(n));
}

// One row of the table. expected holds only the figures worth checking; figures it does not name
// are not compared.
struct Case {
    const char* what;
    BalanceInput in;
    Outcome outcome;
    QString message;
    QStringList remarks;
    std::map<std::string, double> expected;
};

// A second trace, the head-bypass case: FA2 = 200 × 250 / 1000 = 50 and FA3 = 120. 600 in exceeds
// 500, so 100 of A2 makes up the reference and FLUX_ENTREE = 120 + 25 = 145. The outlet's 380 is
// completed by 120 at 250, giving FLUX_SORTIE 7.6 + 30 = 37.6 and CONCENTRATION 1000 × 37.6 / 500
// = 75.2.
TEST(DailyBalanceTest, TableOfDays)
{
    using namespace balance_text;
    // Shared empty remarks list for the cases that expect none.
    const QStringList none;
    // The worked example traced: FA3 = 600 × 300 / 1000 = 180 and FA4 = 560 × 20 / 1000 = 11.2.
    // With the reference 500, inflow and outlet are capped to 500, so FLUX_ENTREE = 150,
    // FLUX_SORTIE = 10 and RENDEMENT = 100 − 10 / 150 × 100. The '_S' figures keep the measured
    // 600 and 560.
    const std::vector<Case> cases{
        // The worked example: the inflow alone exceeds the reference.
        {"worked example",
         input({.da3 = 600, .da4 = 560, .ca3 = 300, .ca4 = 20}, 500),
         Outcome::Computed, {}, none,
         {{"FA3", 180}, {"FA4", 11.2}, {"DEBIT_ENTREE", 500}, {"DEBIT_SORTIE", 500}, {"FLUX_ENTREE", 150},
          {"FLUX_SORTIE", 10}, {"CONCENTRATION", 20}, {"RENDEMENT", 100 - 10.0 / 150 * 100},
          {"DEBIT_ENTREER", 600}, {"DEBIT_SORTIE_S", 560}, {"FLUX_SORTIE_S", 11.2}, {"CONCENTRATION_S", 20},
          {"RENDEMENT_S", 100 - 11.2 / 180 * 100},
          // No national reference: nothing capped.
          {"EU.DEBIT_ENTREE", 600}, {"EU.DEBIT_SORTIE", 560}, {"EU.FLUX_ENTREE", 180}, {"EU.FLUX_SORTIE", 11.2},
          {"EU.RENDEMENT", 100 - 11.2 / 180 * 100}}},
        {"national reference only",
         input({.da3 = 600, .da4 = 560, .ca3 = 300, .ca4 = 20}, -5, 500),
         Outcome::Computed, {}, none,
         {{"DEBIT_ENTREE", 600}, {"FLUX_ENTREE", 180}, {"FLUX_SORTIE", 11.2}, {"EU.DEBIT_ENTREE", 500},
          {"EU.DEBIT_SORTIE", 500}, {"EU.FLUX_ENTREE", 150}, {"EU.FLUX_SORTIE", 10}, {"EU.CONCENTRATION", 20},
          {"EU.DEBIT_ENTREER", 600}, {"EU.RENDEMENT_S", 100 - 11.2 / 180 * 100}}},
        // An inflow equal to the reference does not exceed it: the head
        // bypass fills nothing more, the outlet is completed at its
        // concentration.
        {"inflow equal to the reference",
         input({.da2 = 100, .da3 = 500, .da4 = 450, .ca2 = 200, .ca3 = 300, .ca4 = 20}, 500),
         Outcome::Computed, {}, none,
         {{"DEBIT_ENTREE", 500}, {"DEBIT_SORTIE", 500}, {"FLUX_ENTREE", 150}, {"FLUX_SORTIE", 19},
          {"CONCENTRATION", 38}}},
        // Inflow over the reference, the outlet under it: the rest of the
        // reference volume leaves with the in-plant bypass's concentration.
        {"inflow over the reference with an in-plant bypass",
         input({.da3 = 600, .da4 = 400, .da5 = 150, .ca3 = 300, .ca4 = 20, .ca5 = 100}, 500),
         Outcome::Computed, {}, none,
         {{"FA4", 8}, {"FA5", 15}, {"DEBIT_ENTREE", 500}, {"DEBIT_SORTIE", 500}, {"FLUX_ENTREE", 150},
          {"FLUX_SORTIE", 18}, {"CONCENTRATION", 36}, {"RENDEMENT", 88}, {"FLUX_SORTIE_S", 23},
          {"DEBIT_SORTIE_S", 550}, {"CONCENTRATION_S", 1000 * 23.0 / 550}, {"RENDEMENT_S", 100 - 23.0 / 180 * 100}}},
        // Inflow and head bypass together over the reference.
        {"head bypass fills the reference",
         input({.da2 = 200, .da3 = 400, .da4 = 380, .ca2 = 250, .ca3 = 300, .ca4 = 20}, 500),
         Outcome::Computed, {}, none,
         {{"FA2", 50}, {"FA3", 120}, {"FA4", 7.6}, {"DEBIT_ENTREE", 500}, {"DEBIT_ENTREER", 600},
          {"DEBIT_SORTIE", 500}, {"FLUX_ENTREE", 145}, {"FLUX_SORTIE", 37.6}, {"CONCENTRATION", 75.2},
          {"RENDEMENT", 100 - 37.6 / 145 * 100}, {"FLUX_SORTIE_S", 7.6}, {"CONCENTRATION_S", 20},
          {"RENDEMENT_S", 100 - 7.6 / 120 * 100}}},
        {"outlet and in-plant bypass under the reference, head bypass over it",
         input({.da2 = 100, .da3 = 450, .da4 = 300, .da5 = 100, .ca2 = 150, .ca3 = 200, .ca4 = 10, .ca5 = 50}, 500),
         Outcome::Computed, {}, none,
         {{"DEBIT_ENTREE", 500}, {"DEBIT_SORTIE", 500}, {"FLUX_ENTREE", 97.5}, {"FLUX_SORTIE", 23}}},
        {"outlet and in-plant bypass together over the reference",
         input({.da2 = 100, .da3 = 450, .da4 = 300, .da5 = 250, .ca2 = 150, .ca3 = 200, .ca4 = 10, .ca5 = 50}, 500),
         Outcome::Computed, {}, none,
         {{"DEBIT_SORTIE", 500}, {"FLUX_SORTIE", 13}, {"FLUX_SORTIE_S", 15.5}}},
        // External inputs without concentration: their load from the
        // inflow's concentration, while the capping reads their own (0).
        {"external inputs without concentration",
         input({.da3 = 400, .da4 = 550, .da7 = 200, .ca3 = 300, .ca4 = 20}, 500),
         Outcome::Computed, {}, {a7Substituted()},
         {{"FA7", 60}, {"FLUX_ENTREE", 120}, {"FLUX_SORTIE", 10}, {"DEBIT_ENTREE", 500},
          {"RENDEMENT", 100 - 10.0 / 120 * 100}, {"RENDEMENT_S", 100 - 11.0 / 180 * 100},
          {"EU.FLUX_ENTREE", 180}}},
        {"head bypass without concentration takes the inflow's",
         input({.da2 = 50, .da3 = 100, .da4 = 100, .ca3 = 200, .ca4 = 20}, 0),
         Outcome::Computed, {}, {a2Substituted()},
         {{"FA2", 10}, {"FLUX_ENTREE", 30}, {"FLUX_SORTIE", 12}, {"DEBIT_SORTIE", 150}, {"CONCENTRATION", 80},
          {"RENDEMENT", 60}, {"RENDEMENT_S", 90}}},
        {"outlet only, chemical: computed without inflow load",
         input({.da4 = 100, .ca4 = 12}, 500),
         Outcome::Computed, {}, none,
         {{"FA3", -1}, {"FLUX_ENTREE", 0}, {"RENDEMENT", 0}, {"CONCENTRATION", 12}, {"RENDEMENT_S", 0}}},
        {"outlet only, nitrite whatever its nature",
         input({.da4 = 100, .ca4 = 12}, 500, 0, "Hydrobiologique", "1339"),
         Outcome::Computed, {}, none, {{"FA3", -1}, {"CONCENTRATION", 12}}},
        {"nothing leaves a plant without outfall",
         input({.da3 = 100, .ca3 = 50}, 0, 0, "Chimique", "1313", "O"),
         Outcome::Computed, {}, none, {{"FA3", 5}, {"FLUX_ENTREE", 5}, {"FLUX_SORTIE", 0}, {"RENDEMENT", 100}}},
        {"no divisor: flows only",
         [] {
             // Same flows as an ordinary day; only the divisor changes below.
             BalanceInput in = input({.da3 = 100, .da4 = 90, .ca3 = 50, .ca4 = 5}, 50);
             // With coef 0 the expected loads, concentration and efficiency are all 0, while the
             // flows 100 and 90 still come through.
             in.coef = 0;
             return in;
         }(),
         Outcome::Computed, {}, none,
         {{"FA3", 0}, {"FA4", 0}, {"DEBIT_ENTREE", 100}, {"DEBIT_SORTIE", 90}, {"FLUX_ENTREE", 0},
          {"CONCENTRATION", 0}, {"RENDEMENT", 0}}},
        // Refusals and silence.
        {"a concentration without any flow", input({.ca4 = 12}, 500), Outcome::NoLoad, {}, none, {}},
        {"inflow concentration without inflow", input({.da4 = 100, .ca3 = 50, .ca4 = 5}, 0), Outcome::Refused,
         a3FlowMissing(), none, {}},
        {"outlet only, hydrobiological", input({.da4 = 100, .ca4 = 12}, 0, 0, "Hydrobiologique"), Outcome::Refused,
         outOfBalance(), none, {}},
        {"outlet flow without concentration", input({.da3 = 100, .da4 = 100, .ca3 = 50}, 0), Outcome::Refused,
         a4Missing(QStringLiteral("Eau brute")), none, {}},
        {"in-plant bypass concentration without flow",
         input({.da3 = 100, .da4 = 100, .ca3 = 50, .ca4 = 5, .ca5 = 40}, 0), Outcome::Refused, a5Missing(), none, {}},
        {"head bypass without any concentration",
         input({.da2 = 50, .da4 = 100, .ca4 = 5}, 0, 0, "Microbiologique"), Outcome::Refused,
         bypassWithoutConcentration(), {a2Substituted()}, {}},
        {"nothing leaves a plant with an outfall", input({.da3 = 100, .ca3 = 50}, 0), Outcome::Refused,
         nothingLeaves(), none, {}},
        // The first reason stays the day's reason; the head bypass remark is
        // still written.
        {"refused day with a head bypass",
         input({.da2 = 50, .da3 = 100, .da4 = 100, .ca3 = 50}, 0), Outcome::Refused,
         a4Missing(QStringLiteral("Eau brute")), {a2Substituted()}, {}},
    };

    // SCOPED_TRACE puts the case's name on every failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DailyBalance b = dailyBalance(c.in);
        // Compared as ints so a mismatch prints as a number.
        EXPECT_EQ(int(b.outcome), int(c.outcome));
        EXPECT_EQ(b.message, c.message);
        EXPECT_EQ(b.remarks, c.remarks);
        // Tolerance 1e-9, because figures such as 100 − 10 / 150 × 100 do not terminate in binary.
        for (const auto& [name, value] : c.expected)
            EXPECT_NEAR(figure(b, name), value, 1e-9) << name;
    }
}

TEST(DailyBalanceTest, MessagesNameTheFraction)
{
    // The fraction is embedded inside the parentheses exactly as given.
    EXPECT_EQ(balance_text::a4Missing(QStringLiteral("Phase aqueuse de l'eau (filtrée, centrifugée...)")),
              QStringLiteral("Débit ou concentration (Phase aqueuse de l'eau (filtrée, centrifugée...)) sur A4 "
                             "absent, calcul impossible"));
}

TEST(DailyBalanceTest, LinePrefixPadsTheShortLabel)
{
    const QDateTime d = db::naiveDateTime(QDate(2024, 3, 5));
    // A label under ten characters is padded with spaces: 'DBO5' plus six, then ' - '. The date
    // prints as dd/MM/yyyy.
    EXPECT_EQ(dayLinePrefix(QStringLiteral("0433001"), QStringLiteral("1313"), QStringLiteral("DBO5"),
                            QStringLiteral("1"), d),
              QStringLiteral("STEP : 0433001 - PARAM : 1313 - DBO5       - FINAL : 1 - DATE : 05/03/2024 --> "));
    // A label over ten characters is cut: 'Ammonium NH4+' becomes 'Ammonium N'. Finality '11' is
    // not padded.
    EXPECT_EQ(dayLinePrefix(QStringLiteral("P"), QStringLiteral("1335"), QStringLiteral("Ammonium NH4+"),
                            QStringLiteral("11"), d),
              QStringLiteral("STEP : P - PARAM : 1335 - Ammonium N - FINAL : 11 - DATE : 05/03/2024 --> "));
}

} // namespace
