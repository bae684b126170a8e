/*
 * Computes the balance of one plant, parameter, finality and day from the flows and concentrations
 * at the five points. dailyBalance runs ordered checks that may refuse the day and replaces a
 * missing A7 or A2 concentration with the A3 one, noting a remark for each. It then derives
 * uncapped loads as flow times concentration divided by the unit coefficient, and calls balanceAt
 * twice, once per reference inflow, to cap flows and loads. pointName, the balance_text strings
 * and dayLinePrefix give the daily step the wording of its log lines.
 */
#include "engine/results/DailyBalance.h"

namespace quendal::results {

// Maps a BalancePoint index to its label; any index outside 0..4 gives an empty string, which the
// daily step's pointIndex never matches.
QString pointName(int point)
{
    static const char* const names[BalancePointCount] = {"A2", "A3", "A4", "A5", "A7"};
    return point >= 0 && point < BalancePointCount ? QString::fromLatin1(names[point]) : QString();
}

namespace balance_text {
QString a3FlowMissing()
{
    return QStringLiteral("Débit sur A3 absent, calcul impossible");
}
QString outOfBalance()
{
    return QStringLiteral("Calcul non faits données hors bilan");
}
QString a4Missing(const QString& fraction)
{
    return QStringLiteral("Débit ou concentration (%1) sur A4 absent, calcul impossible").arg(fraction);
}
QString a5Missing()
{
    return QStringLiteral("Débit ou concentration sur A5 absent, calcul impossible");
}
QString bypassWithoutConcentration()
{
    return QStringLiteral("Déversement existant sur le déversoir de tête de station sans mesure de concentration, "
                          "calcul impossible");
}
QString nothingLeaves()
{
    return QStringLiteral("Station définie avec un exutoire et tous les flux en sortie nuls, calculs impossibles");
}
QString a7Substituted()
{
    return QStringLiteral("La concentration en A7 est absente. Les calculs sont réalisés avec la concentration en A3.");
}
QString a2Substituted()
{
    return QStringLiteral("La concentration en A2 est absente. Les calculs sont réalisés avec la concentration en A3.");
}
} // namespace balance_text

namespace {

// The flows and concentrations as the balance uses them, after the
// substitutions.
struct Day {
    double da2, da3, da4, da5, da7;
    double ca2, ca3, ca4, ca5, ca7;
    // Unit coefficient that turns flow times concentration into a load; when it is zero, every
    // load stays zero and balanceAt skips the capping.
    double coef;
};

// One balance (local or national) at the reference inflow `r`.
BalanceSide balanceAt(const Day& d, const double (&load)[BalancePointCount], double r)
{
    // The A3 load is recomputed from the A3 flow and concentration rather than read from load[A3],
    // so the -1 marker that dailyBalance may store there never enters a balance.
    const double fa2 = load[A2], fa4 = load[A4], fa5 = load[A5], fa7 = load[A7];
    const double l3 = d.coef != 0 ? d.ca3 * d.da3 / d.coef : 0;

    BalanceSide s;
    // debitEntreeR keeps the uncapped inlet flow, while debitEntree may be lowered to r below.
    s.debitEntree = s.debitEntreeR = d.da3 + d.da2 + d.da7;
    s.debitSortie = d.da4 + d.da5 + d.da2;
    s.debitSortieS = d.da4 + d.da5;
    s.fluxEntree = l3 + fa7 + fa2;
    s.fluxSortie = fa4 + fa5 + fa2;
    s.fluxSortieS = fa4 + fa5;

    // Capping: the reference volume is filled from A3 first, then from A7 or
    // A2; what exceeds it is left out of the flows and loads.
    if (r > 0 && d.coef != 0) {
        const double c = d.coef;
        const bool inflowOver = d.da3 > r;
        const bool withBypassOver = d.da2 + d.da3 > r;
        const bool withInputsOver = d.da7 + d.da3 > r;
        const bool allOver = d.da3 + d.da2 + d.da7 > r;
        // Example: r = 100, da3 = 80, da2 = 30, da7 = 0. inflowOver is false and withBypassOver is
        // true, so debitEntree becomes 100, and fluxEntree is l3 plus the 20 units of room left
        // times ca2 / coef.
        if (inflowOver || withBypassOver || withInputsOver || allOver) {
            if (d.da2 + d.da3 + d.da7 > r)
                s.debitEntree = r;
            if (d.da2 + d.da4 + d.da5 > r)
                s.debitSortie = r;
        }
        // When A3 alone exceeds r, the inlet load is r at the A3 concentration. The outlet is
        // filled from A4 first; if A4 alone exceeds r, it is r at the A4 concentration. Otherwise
        // the room left after A4 is filled from A5, or nothing is added when A5 has no flow.
        if (inflowOver) {
            s.fluxEntree = r * d.ca3 / c;
            if (d.da4 > r)
                s.fluxSortie = r * d.ca4 / c;
            else if (d.da5 == 0)
                s.fluxSortie = fa4;
            else
                s.fluxSortie = fa4 + (r - d.da4) * d.ca5 / c;
        } else if (withBypassOver || withInputsOver || allOver) {
            // This default fills the room after A3 and A7 at the A2 concentration, which is the
            // case when only the three flows together exceed r. When A7 plus A3 already exceed r,
            // the A7 formula wins and A2 is left out; otherwise, when A2 plus A3 exceed r, the A2
            // formula applies.
            s.fluxEntree = l3 + fa7 + (r - d.da3 - d.da7) * d.ca2 / c;
            if (withInputsOver)
                s.fluxEntree = l3 + (r - d.da3) * d.ca7 / c;
            else if (withBypassOver)
                s.fluxEntree = l3 + (r - d.da3) * d.ca2 / c;
            // The outlet is filled in the order A4, then A5, then A2 up to r. When A5 has no flow,
            // the room after A4 is taken at the A2 concentration.
            if (d.da4 > r)
                s.fluxSortie = r * d.ca4 / c;
            else if (d.da5 == 0)
                s.fluxSortie = fa4 + (r - d.da4) * d.ca2 / c;
            else if (d.da4 + d.da5 > r)
                s.fluxSortie = fa4 + (r - d.da4) * d.ca5 / c;
            else
                s.fluxSortie = fa4 + fa5 + (r - d.da4 - d.da5) * d.ca2 / c;
        }
    }

    // Each concentration and efficiency is guarded against a zero divisor; when the divisor is
    // zero, the field keeps its default 0.
    if (s.debitSortie != 0)
        s.concentration = d.coef * s.fluxSortie / s.debitSortie;
    if (s.debitSortieS != 0)
        s.concentrationS = d.coef * s.fluxSortieS / s.debitSortieS;
    // Percentage of the inlet load removed: for example, fluxEntree 50 and fluxSortie 5 give 90.
    if (s.fluxEntree != 0)
        s.rendement = (1 - s.fluxSortie / s.fluxEntree) * 100;
    // The head bypass A2 is outside the treatment line's efficiency.
    if (d.coef != 0 && l3 + fa7 != 0)
        s.rendementS = (1 - s.fluxSortieS / (l3 + fa7)) * 100;
    return s;
}

// Compared in upper case. A day of either nature passes the out-of-balance check even without an
// A3 load.
bool isBalanceNature(const QString& nature)
{
    const QString n = nature.toUpper();
    return n == QLatin1String("MICROBIOLOGIQUE") || n == QLatin1String("CHIMIQUE");
}

} // namespace

DailyBalance dailyBalance(const BalanceInput& in)
{
    DailyBalance out;
    Day d{in.debit[A2],         in.debit[A3],         in.debit[A4],         in.debit[A5],         in.debit[A7],
          in.concentration[A2], in.concentration[A3], in.concentration[A4], in.concentration[A5],
          in.concentration[A7], in.coef};

    // A point has a load only when both its flow and its concentration are non-zero; zero stands
    // for absent, as BalanceInput states.
    const bool da2ca2 = d.da2 * d.ca2 != 0;
    const bool da3ca3 = d.da3 * d.ca3 != 0;
    const bool da4ca4 = d.da4 * d.ca4 != 0;
    const bool da5ca5 = d.da5 * d.ca5 != 0;
    const bool da7ca7 = d.da7 * d.ca7 != 0;
    const bool da2 = d.da2 != 0, da4 = d.da4 != 0, da5 = d.da5 != 0, da7 = d.da7 != 0;
    // Not const: it is recomputed after the A2 concentration is replaced by the A3 one.
    bool ca2 = d.ca2 != 0;
    const bool ca3 = d.ca3 != 0, ca4 = d.ca4 != 0, ca5 = d.ca5 != 0;

    // No load known anywhere: nothing to say about the day.
    if (!da2ca2 && !da3ca3 && !da4ca4 && !da5ca5 && !da7ca7)
        return out;

    // Checks: the first that applies is the reason.
    QString message;
    // Example: da3 = 0 with ca3 = 4 stops at the first check. A day that passes it but has an A4
    // flow without an A4 concentration, or the reverse, gets the A4 message, which names the
    // pass's fraction.
    if (d.da3 == 0 && ca3)
        message = balance_text::a3FlowMissing();
    else if (!da3ca3 && in.param != QLatin1String("1339") && in.param != QLatin1String("1340")
             && !isBalanceNature(in.nature))
        message = balance_text::outOfBalance();
    else if (da4 != ca4)
        message = balance_text::a4Missing(in.fraction);
    else if (da5 != ca5)
        message = balance_text::a5Missing();

    // External inputs without their own concentration take the inflow's.
    if (message.isEmpty() && d.coef != 0) {
        // The A7 load is set only on a day not yet refused and with a non-zero coefficient. An A7
        // flow with no concentration of its own borrows the A3 concentration, and only when the A3
        // concentration is non-zero.
        if (da7ca7) {
            out.load[A7] = d.da7 * d.ca7 / d.coef;
        } else if (da7 && ca3) {
            out.load[A7] = d.da7 * d.ca3 / d.coef;
            out.remarks << balance_text::a7Substituted();
        }
    }

    // Head bypass without its own concentration: the inflow's, when there is
    // one. Done on a refused day too (its remark stays in the log); the
    // refusal already found remains the day's reason.
    if (da2 && !ca2) {
        // The replacement changes d itself, so the borrowed concentration feeds the A2 load and
        // both balances. The remark is added even when the A3 concentration is zero too; in that
        // case ca2 stays false and the day is refused, unless an earlier check already refused it.
        d.ca2 = d.ca3;
        ca2 = d.ca2 != 0;
        out.remarks << balance_text::a2Substituted();
        if (!ca2 && message.isEmpty())
            message = balance_text::bypassWithoutConcentration();
    }

    // Something comes in and nothing leaves.
    if (message.isEmpty()) {
        // This uses the A2 concentration after replacement. The nothing-leaves refusal applies
        // only when zeroSortie is "N". A day that reaches the else branch without an A3 load, for
        // example with only an A7 load, gets load[A3] = -1.
        const bool bypassLoad = d.da2 * d.ca2 != 0;
        if ((da3ca3 || da7ca7) && !da4ca4 && !da5ca5 && !bypassLoad && in.zeroSortie == QLatin1String("N"))
            message = balance_text::nothingLeaves();
        else if (!da3ca3)
            out.load[A3] = -1;
    }

    // A refused day returns with its remarks, its message, and whatever A7 load was set before the
    // refusal.
    if (!message.isEmpty()) {
        out.outcome = DailyBalance::Outcome::Refused;
        out.message = message;
        return out;
    }

    // These loads are never capped. load[A3] keeps -1 when it was marked, and load[A7] was set
    // earlier or stays 0.
    if (d.coef != 0) {
        out.load[A2] = d.da2 * d.ca2 / d.coef;
        out.load[A5] = d.da5 * d.ca5 / d.coef;
        out.load[A4] = d.ca4 * d.da4 / d.coef;
        if (out.load[A3] != -1)
            out.load[A3] = d.ca3 * d.da3 / d.coef;
    }
    out.outcome = DailyBalance::Outcome::Computed;
    // Both balances share the same loads and differ only in r; an r of 0 or less leaves them
    // uncapped.
    out.local = balanceAt(d, out.load, in.dref);
    out.national = balanceAt(d, out.load, in.drefEu);
    return out;
}

// leftJustified with truncation makes the short label exactly 10 characters wide, padded or cut,
// so the day lines align in the log.
QString dayLinePrefix(const QString& plant, const QString& param, const QString& shortLabel,
                      const QString& finalite, const QDateTime& date)
{
    return QStringLiteral("STEP : %1 - PARAM : %2 - %3 - FINAL : %4 - DATE : %5 --> ")
        .arg(plant, param, shortLabel.leftJustified(10, QLatin1Char(' '), true), finalite,
             date.toString(QStringLiteral("dd/MM/yyyy")));
}

} // namespace quendal::results
