#pragma once

// The rules of the annual micropollutant assessment that need no database:
// the standards of cadmium, the outlet-volume year, the figures of a window
// of daily rows, the family figures, the campaign spacing, the significance
// criteria and the verdict.

#include <QDateTime>
#include <QString>

#include <span>
#include <vector>

namespace quendal::results {

// A row of T_RSDE_J as the annual assessment reads it.
struct RsdeDayRecord {
    QDateTime day;
    QString param;
    QString famille;
    double coefFlux = 0;
    double concentrationE = 0, concentrationS = 0;
    double lqE = 0, lqS = 0;
    double debitE = 0, debitS = 0;
    double crE = 0, crS = 0;
    double crEMax = 0, crSMax = 0;
    double fluxE = 0, fluxS = 0;
    double fluxfE = 0, fluxfS = 0;
    QString statutE, statutS;
    QString codeRemE, codeRemS;
};

// A side counts as quantified when one of its rows has a positive
// concentration with a remark other than "10" and "2".
bool quantifiedValue(double concentration, const QString& codeRem);

// Environmental quality standards (annual average, maximum) of an outlet.
struct Standards {
    double ma = 0;
    double cma = 0;
    bool operator==(const Standards&) const = default;
};

// Cadmium's standards depend on the water hardness class (0 to 5) and the
// receiving-water type: "2" inland waters, "3" or "4" other waters. Any other
// type, or a class outside 0 to 5, sets no standard.
Standards cadmiumStandards(int hardnessClass, const QString& rType);

// The first day of the twelve months of outlet volume that end on `last`:
// twelve calendar months back (the month's last day when it is shorter), one
// day later when the year of `last` is not a leap year.
QDateTime volumeStartDay(const QDateTime& last);

// The figures of a substance over its window of daily rows.
struct WindowFigures {
    int nbValE = 0, nbValS = 0;
    double cmaxE = 0, cmaxS = 0;
    double totalFluxE = 0, totalFluxS = 0;
    double totalDebitE = 0, totalDebitS = 0;
    bool quantE = false, quantS = false;
    double minDebitE = 0, maxDebitE = 0, minDebitS = 0, maxDebitS = 0;
    int nbStatutE = 0, nbStatutS = 0;
    QDateTime minDate;                     // first day with a flux, else the window's last day
    bool lqAboveRequiredE = false;         // SUPLQATT: a limit lower than the required one
    bool lqAboveRequiredS = false;
};

// `window` in date order; `last` is the group's last day; `requiredLq` the
// substance's required quantification limit.
WindowFigures windowFigures(std::span<const RsdeDayRecord* const> window, const QDateTime& last,
                            double requiredLq);

// "N" when two successive days of the window (in date order) are less than an
// average month (30.4375 days) apart, else "O".
QString campaignSpacing(std::span<const RsdeDayRecord* const> window);

// The factor a congener's flux counts for in its family's total.
double familyFactor(const QString& param);

// The totals of a family over its window of daily rows.
struct FamilyTotals {
    bool quantE = false, quantS = false;
    double totalDebitE = 0, totalDebitS = 0;
    double totalFluxE = 0, totalFluxS = 0;
    double cmaxE = 0, cmaxS = 0;
};

// `maxOnlyFamily`: when not empty, only the rows of that family move the
// maxima (the two PBDE families taken together keep the maxima of "PBDE 1").
FamilyTotals familyTotals(std::span<const RsdeDayRecord* const> window, const QString& maxOnlyFamily = {});

// A flow-weighted mean concentration: total flux / total flow x the unit's
// divisor, when the side is quantified and the flow total is not 0.
double weightedMean(bool quantified, double totalFlux, double totalDebit, double coefFlux);

// One significance criterion: "N" when the side is not quantified; "S" when
// it is but the criterion has no threshold (0) or does not apply; otherwise
// "O" when value >= factor x threshold, else "N".
QString criterion(bool quantified, double threshold, bool applies, double value, double factor);

// What the criteria and the verdict look at.
struct SignificanceInput {
    QString famille;
    QString subEntree, subSortie;   // "O" when assessed at the inlet / outlet
    QString rType;
    double capacity = 0;            // S_CAP_EH
    double nqeMa = 0, nqeMaF = 0, nqeCma = 0, nqeCmaF = 0;
    double fluxGerep = 0, fluxGerepF = 0, fjta = 0, fjtaF = 0;
    bool quantE = false, quantS = false;    // CODE_REM_E / _S "1"
    bool quantEF = true, quantSF = true;    // CODE_REM_EF / _SF "1"
    bool suplqE = false, suplqS = false;
    double cmpE = 0, cmpS = 0, cmaxE = 0, cmaxS = 0, fmaE = 0, fmaS = 0, fmjS = 0;
    double cmpfE = 0, cmpfS = 0, cmaxfE = 0, cmaxfS = 0, fmafE = 0, fmafS = 0, fmjfS = 0;
    bool declared = false;          // P_DS_LISTE "O"
};

struct SignificanceFlags {
    QString sCmpE, sCmpS, sCmaxE, sCmaxS, sFmjS, sGerep, sGerepE;
    QString sCmpfE, sCmpfS, sCmaxfE, sCmaxfS, sFmjfS, sGerepf, sGerepfE;
    QString sSub;
    QString significativite, cause;
};

SignificanceFlags significance(const SignificanceInput& in);

} // namespace quendal::results
