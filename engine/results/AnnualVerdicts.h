#pragma once

// The annual row of T_RESULT_A and the rules that fill it from the daily
// results of one plant, parameter and year: the statistics of concentrations,
// loads and efficiencies, and the three verdicts, local (T_OBLIG_L), European
// (T_OBLIG_E, parameters 1305, 1313, 1314, 1551, 1350) and microbiological
// (T_OBLIG_E_M). Each verdict is "O" (conform), "N" (not conform) or "S" (no
// obligation, or nothing to judge).
//
// Pure functions over the days held in memory; CalculResultA (AnnualResults.h)
// reads the days and the obligations and writes the rows.

#include "engine/results/DayCompliance.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// A row of T_RESULT_J as the annual results read it. A NULL number is NaN
// and takes no part in the aggregates, as in SQL.
struct AnnualDay {
    QDate date;
    QString finalite;
    double concentration = 0;
    double fluxSortie = 0;
    double debitSortie = 0;
    double fluxEntree = 0;
    double rendement = 0;
    QString conditionNormale;
    QString conform;
    QString conditionNormaleEu;
    QString conformEu;
    double debitSortieEu = 0;
    double fluxSortieEu = 0;
    double fluxEntreeEu = 0;
};

// The days a step reads: the self-monitoring days only (an "O" row), or the
// days of every finality (an "N" row).
enum class Finalites { SelfMonitoring, All };

// The yearly quantities of a plant kept in its annual rows (YearlyQuantities.h).
struct YearQuantities {
    double msA = 0, msC = 0, msD = 0, msE = 0, msI = 0, msP = 0, msProd = 0, msS = 0, msT = 0;
    double reactif = 0, sprod = 0, matExt = 0;
    double msC1 = 0, msC2 = 0, msMH = 0, msSH = 0, msUTSP = 0, msVI = 0, msEF = 0;
    bool operator==(const YearQuantities&) const = default;
};

// One row of T_RESULT_A. The columns written NULL (MIN_F_T ... MOY_C_T,
// NB_MES_C) have no field.
struct AnnualRow {
    QString codeOuvr;
    int annee = 0;
    QString codeParam;
    QString finalite1 = QStringLiteral("O");

    double moyC = 0, moyF = 0, minC = 0, maxC = 0, minF = 0, maxF = 0;
    double minR = 0, maxR = 0, moyR = 0;
    int nbdCA = 0, nbdFA = 0, nbdRA = 0;
    double moyCCg = 0, moyFCg = 0, moyRCg = 0;
    double moyCEx1 = 0, moyFEx1 = 0, moyREx1 = 0;
    double moyCEx2 = 0, moyFEx2 = 0, moyREx2 = 0;
    int nbMesRt = 0;
    int nbMesR = 0;
    double moyCCn = 0, moyRCn = 0;
    QString confEu = QStringLiteral("S");
    int nbMesHcn = 0;
    QString conf = QStringLiteral("S");
    int nbMesREu = 0;
    int nbTol = 0, nbMesD = 0, nbMesRh = 0;
    int nbTolEu = 0, nbMesDEu = 0, nbMesRhEu = 0;
    QString confMb = QStringLiteral("S");
    double moyFTE = 0, moyFTIn = 0;
    YearQuantities quantities;

    // Prepares the row for a new row of kind `value` ("O" or "N"): every
    // statistic, mean and count to 0, CONF and CONF_EU to "S", CONF_MB to
    // "S" only for an "O" row (an "N" row keeps the verdict of the year's "O"
    // row). NB_MES_RT and the quantities are left as they are.
    void Init(const QString& value);

    bool operator==(const AnnualRow&) const = default;
};

// The statistics of the row's days: minimum, maximum and mean concentration
// (the mean weighted by the flows, `coef` × Σ load / Σ flow), load and
// efficiency (efficiencies over the days with an inlet load), the mean
// eliminated and incoming loads, and the days outside normal conditions.
// Reads NB_MES_RT, which must be set.
void Calcul_Min_Max_Moy(AnnualRow& row, std::span<const AnnualDay> days, Finalites finalites, double coef);

// The tolerated number of failing samples for a yearly number of samples.
using Tolerance = std::function<int(int samples)>;

// A bracket of L_TOLERANCES.
struct ToleranceRange {
    int nbMin = 0, nbMax = 0, nbTol = 0;
};
// The tolerance of the first bracket that holds the count (brackets in the
// order given); 0 without one.
int tableTolerance(std::span<const ToleranceRange> brackets, int samples);

// The optional column of T_OBLIG_L that holds a plant's own tolerance for a
// number of samples ("TOL03" for 0 to 3 ... "TOL351366" for 351 to 366);
// empty above 366 (no tolerance).
QString toleranceColumn(int samples);
// Every such column, in the order of their brackets.
const QStringList& toleranceColumns();

// The local verdict of an "O" row over the self-monitoring days, by the
// obligation's method: failing samples ("E" and any other word), annual
// means ("M") or none ("I", or no obligation: CONF stays "S"). The means of
// the special cases follow their months (a period whose first month is after
// its last spans the new year); a special case whose months are not 1 to 12
// is inactive, and special case 2 counts only with special case 1.
void localVerdict(AnnualRow& row, std::span<const AnnualDay> days, const std::optional<LocalObligation>& obligation,
                  const SpecialMonths& months, double coef, const Tolerance& tolerance);

// The European obligation of a plant, parameter and year (T_OBLIG_E).
struct EuropeanObligation {
    int nbMesAn = 0;
    double rElimMin = 0;
    double cMaxS = 0;
};

// Whether the European obligation applies: a row of T_OBLIG_E exists, and
// for suspended solids (1305) the year's settings, when there are some, take
// them into the judgement (DO_MES "O").
bool ObligEurExist(const QString& param, const std::optional<QString>& doMes, bool hasObligation);

// The parameters judged European-wise by failing samples and by annual means.
bool isEuropeanSampleParam(const QString& param);   // 1305, 1313, 1314
bool isEuropeanMeanParam(const QString& param);     // 1551, 1350

// European verdict by failing samples (1305, 1313, 1314), tolerance from
// L_TOLERANCES.
void Calcul_1305_1313_1314(AnnualRow& row, std::span<const AnnualDay> days, Finalites finalites,
                           const Tolerance& tolerance);

// European verdict on the annual means (1551, 1350) over the days in
// normal conditions: conform when the mean concentration is at most the
// maximum or the mean efficiency at least the minimum. A limit of 0, or a
// mean that cannot be computed (flows or inlet loads summing to 0), applies
// no criterion; when none applies, or no day is in normal conditions, the
// verdict stays "S".
void Calcul_1551_1350(AnnualRow& row, std::span<const AnnualDay> days, Finalites finalites, double coef,
                      const EuropeanObligation& obligation);

// The microbiological verdict: "S" unless the year requires a treatment
// (TRAIT_M_OBLIG "O"); then "O" when the plant has one that year (S_TRAIT_M
// "O"), else "N". Empty optionals stand for missing rows.
QString Calcul_Microbio(const std::optional<QString>& traitMOblig, const std::optional<QString>& sTraitM);

// Whether the local obligation of a parameter, plant and year judges failing
// samples (TYPE_ALGO "E"); false for another method or no obligation.
bool IsEchantillonage(db::Connection& connection, const QString& aParam, const QString& aStep, int aYear);

} // namespace quendal::results
