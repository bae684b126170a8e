/*
 * Decides the annual micropollutant significance of a substance from its daily rows, with no
 * database access. windowFigures and familyTotals reduce a window of RsdeDayRecord pointers to
 * counts, maxima, flux and flow totals; weightedMean turns those totals into mean concentrations.
 * cadmiumStandards and familyFactor supply the thresholds and congener weights. criterion compares
 * each figure with a threshold, and significance combines the flags into the verdict. The
 * functions keep no state between calls.
 */
#include "engine/results/RsdeSignificance.h"

#include <QDate>

#include <algorithm>
#include <array>

namespace quendal::results {

bool quantifiedValue(double concentration, const QString& codeRem)
{
    // The remark is checked as well as the value, so a positive concentration reported with remark
    // "2" or "10" still does not count as quantified.
    return concentration > 0 && codeRem != QLatin1String("10") && codeRem != QLatin1String("2");
}

Standards cadmiumStandards(int hardnessClass, const QString& rType)
{
    // By hardness class 0 to 5: annual average for inland waters, and the
    // maximum (the same for every water type).
    static constexpr std::array<double, 6> inlandMa{0, 0.079, 0.08, 0.09, 0.15, 0.25};
    static constexpr std::array<double, 6> otherMa{0, 0.2, 0.2, 0.2, 0.2, 0.2};
    static constexpr std::array<double, 6> cma{0, 0.449, 0.45, 0.6, 0.9, 1.5};
    // A class outside 0 to 5 returns a default Standards, so a bad class gives no threshold
    // instead of reading out of bounds. Class 0 holds zeros in all three tables, so it also sets
    // no standard.
    if (hardnessClass < 0 || hardnessClass > 5)
        return {};
    if (rType == QLatin1String("2"))
        return {inlandMa[size_t(hardnessClass)], cma[size_t(hardnessClass)]};
    if (rType == QLatin1String("3") || rType == QLatin1String("4"))
        return {otherMa[size_t(hardnessClass)], cma[size_t(hardnessClass)]};
    return {};
}

QDateTime volumeStartDay(const QDateTime& last)
{
    // When `last` is the final day of a non-leap year, going back twelve months lands on that same
    // day a year earlier, and the added day moves the start to the first day of `last`'s year. In
    // a leap year the start stays on the same day one year back.
    QDateTime start = last.addMonths(-12);
    if (!QDate::isLeapYear(last.date().year()))
        start = start.addDays(1);
    return start;
}

WindowFigures windowFigures(std::span<const RsdeDayRecord* const> window, const QDateTime& last,
                            double requiredLq)
{
    WindowFigures f;
    // These sentinels stand in for the minimum flows. If the window is empty or gives no smaller
    // flow, they stay above 1e20 and the minimum is reported as 0.
    double minE = 1e30, minS = 1e30;
    f.minDate = last;
    bool fluxDay = false;
    for (const RsdeDayRecord* r : window) {
        if (r->crE != 0)
            ++f.nbValE;
        if (r->crS != 0)
            ++f.nbValS;
        f.cmaxE = std::max(f.cmaxE, r->crEMax);
        f.cmaxS = std::max(f.cmaxS, r->crSMax);
        if (r->fluxE != 0) {
            // Flow is added only on days that carry a flux, so dividing the flux total by the flow
            // total covers the same days on both sides.
            f.totalFluxE += r->fluxE;
            f.totalDebitE += r->debitE;
        }
        if (r->fluxS != 0) {
            f.totalFluxS += r->fluxS;
            f.totalDebitS += r->debitS;
        }
        if (quantifiedValue(r->concentrationE, r->codeRemE))
            f.quantE = true;
        if (quantifiedValue(r->concentrationS, r->codeRemS))
            f.quantS = true;
        minE = std::min(minE, r->debitE);
        minS = std::min(minS, r->debitS);
        f.maxDebitE = std::max(f.maxDebitE, r->debitE);
        f.maxDebitS = std::max(f.maxDebitS, r->debitS);
        if (r->statutE != QLatin1String("A"))
            ++f.nbStatutE;
        if (r->statutS != QLatin1String("A"))
            ++f.nbStatutS;
        // Every row with a flux on either side is considered, and the earliest such day wins.
        // `fluxDay` lets the first flux day replace the initial `last` even when it falls later
        // than `last`.
        if ((r->fluxE != 0 || r->fluxS != 0) && (!fluxDay || r->day < f.minDate)) {
            f.minDate = r->day;
            fluxDay = true;
        }
        if (r->lqE < requiredLq)
            f.lqAboveRequiredE = true;
        if (r->lqS < requiredLq)
            f.lqAboveRequiredS = true;
    }
    f.minDebitE = minE > 1e20 ? 0 : minE;
    f.minDebitS = minS > 1e20 ? 0 : minS;
    return f;
}

QString campaignSpacing(std::span<const RsdeDayRecord* const> window)
{
    constexpr double averageMonthMs = 30.4375 * 24 * 3600 * 1000;
    // Only neighbouring rows are compared, so the window must already be in date order. A window
    // of zero or one row gives "O". For example, two days 30 days apart are less than 30.4375 days
    // apart, so the result is "N".
    for (size_t i = 1; i < window.size(); ++i)
        if (double(window[i - 1]->day.msecsTo(window[i]->day)) < averageMonthMs)
            return QStringLiteral("N");
    return QStringLiteral("O");
}

double familyFactor(const QString& param)
{
    if (param == QLatin1String("2542"))
        return 0.68;
    if (param == QLatin1String("2879"))
        return 0.41;
    if (param == QLatin1String("6372"))
        return 0.34;
    if (param == QLatin1String("7074"))
        return 0.51;
    return 1;
}

FamilyTotals familyTotals(std::span<const RsdeDayRecord* const> window, const QString& maxOnlyFamily)
{
    FamilyTotals t;
    for (const RsdeDayRecord* r : window) {
        if (quantifiedValue(r->concentrationE, r->codeRemE))
            t.quantE = true;
        if (quantifiedValue(r->concentrationS, r->codeRemS))
            t.quantS = true;
        // As in windowFigures, flow is counted only on days that have a family flux.
        if (r->fluxfS != 0)
            t.totalDebitS += r->debitS;
        if (r->fluxfE != 0)
            t.totalDebitE += r->debitE;
        if (maxOnlyFamily.isEmpty() || r->famille == maxOnlyFamily) {
            t.cmaxE = std::max(t.cmaxE, r->crEMax);
            t.cmaxS = std::max(t.cmaxS, r->crSMax);
        }
        // Parameters not in the list count at full weight, so a family total is the plain sum of
        // fluxes unless a factor applies.
        const double factor = familyFactor(r->param);
        t.totalFluxE += r->fluxfE * factor;
        t.totalFluxS += r->fluxfS * factor;
    }
    return t;
}

double weightedMean(bool quantified, double totalFlux, double totalDebit, double coefFlux)
{
    // For example, a flux total of 2, a flow total of 400 and a divisor of 1000 give 2 / 400 ×
    // 1000 = 5. A zero flow total gives 0 instead of dividing by zero.
    return quantified && totalDebit != 0 ? totalFlux / totalDebit * coefFlux : 0;
}

QString criterion(bool quantified, double threshold, bool applies, double value, double factor)
{
    if (!quantified)
        return QStringLiteral("N");
    if (threshold == 0 || !applies)
        return QStringLiteral("S");
    // For example, a value of 5 against a threshold of 0.1 with a factor of 50 gives 5 >= 5, so
    // the result is "O".
    return value >= factor * threshold ? QStringLiteral("O") : QStringLiteral("N");
}

SignificanceFlags significance(const SignificanceInput& in)
{
    const bool inlet = in.subEntree == QLatin1String("O");
    const bool outlet = in.subSortie == QLatin1String("O");
    const bool inland = in.rType == QLatin1String("2");

    SignificanceFlags f;
    f.sCmpE = criterion(in.quantE, in.nqeMa, inlet, in.cmpE, 50);
    f.sCmpS = criterion(in.quantS, in.nqeMa, outlet, in.cmpS, 10);
    f.sCmaxE = criterion(in.quantE, in.nqeCma, inlet, in.cmaxE, 5);
    f.sCmaxS = criterion(in.quantS, in.nqeCma, outlet, in.cmaxS, 1);
    f.sFmjS = criterion(in.quantS, in.fjta, inland, in.fmjS, 0.1);
    f.sGerep = criterion(in.quantS, in.fluxGerep, true, in.fmaS, 1);
    f.sGerepE = criterion(in.quantE, in.fluxGerep, true, in.fmaE, 1);
    f.sCmpfE = criterion(in.quantEF, in.nqeMaF, inlet, in.cmpfE, 50);
    f.sCmpfS = criterion(in.quantSF, in.nqeMaF, outlet, in.cmpfS, 10);
    f.sCmaxfE = criterion(in.quantEF, in.nqeCmaF, inlet, in.cmaxfE, 5);
    f.sCmaxfS = criterion(in.quantSF, in.nqeCmaF, outlet, in.cmaxfS, 1);
    f.sFmjfS = criterion(in.quantSF, in.fjtaF, inland, in.fmjfS, 0.1);
    // The outlet family flux criterion does not apply to the family "PCB". The check returns "S"
    // for it whenever the side is quantified.
    f.sGerepf = criterion(in.quantSF, in.fluxGerepF, in.famille != QLatin1String("PCB"), in.fmafS, 1);
    f.sGerepfE = criterion(in.quantEF, in.fluxGerepF, true, in.fmafE, 1);
    f.sSub = in.quantS && in.declared ? QStringLiteral("O") : QStringLiteral("N");

    // Below this capacity every criterion flag is still computed, but the verdict is fixed at "S"
    // with cause "NON REQUIS".
    if (in.capacity < 10000) {
        f.significativite = QStringLiteral("S");
        f.cause = QStringLiteral("NON REQUIS");
    } else {
        const std::array<const QString*, 15> flags{&f.sCmpE,  &f.sCmpS,   &f.sCmaxE,  &f.sCmaxS,  &f.sFmjS,
                                                   &f.sGerep, &f.sGerepE, &f.sCmpfE,  &f.sCmpfS,  &f.sCmaxfE,
                                                   &f.sCmaxfS, &f.sFmjfS, &f.sGerepf, &f.sGerepfE, &f.sSub};
        // Only "O" flags count toward the verdict; "S" flags do not. A plant with every flag "O"
        // is still not significant unless suplqE or suplqS is set.
        const bool met = (in.suplqE || in.suplqS)
            && std::any_of(flags.begin(), flags.end(), [](const QString* s) { return *s == QLatin1String("O"); });
        f.significativite = met ? QStringLiteral("O") : QStringLiteral("N");
        f.cause = met ? QStringLiteral("SUBSTANCE SIGNIFICATIVE") : QStringLiteral("SUBSTANCE NON SIGNIFICATIVE");
    }
    return f;
}

} // namespace quendal::results
