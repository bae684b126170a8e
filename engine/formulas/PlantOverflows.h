#pragma once

// The plant's bypass overflows, T_DEVERS_J: one row per plant, day and bypass
// type for every day on which water left the plant through its head bypass
// (location "A2") or its in-process bypass ("A5") and which is not a 24-hour
// balance day (a BOD5 analysis at the outlet "A4"). A row holds the overflow's
// volume and fluxes of BOD5, COD, suspended solids, total phosphorus and total
// nitrogen, the day's flows and fluxes at the plant's other points, the day's
// balance per parameter limited to the plant's reference inflow, and flags
// that compare that balance with the plant's local and national obligations.
//
// Measurements of self-monitoring (finality "1"), raw water ("23"), not left
// out (QUALIF "2") are read; a flow counts above 0 and a concentration above
// 0. A missing flux of a point is its location's flow-weighted mean
// concentration of the year applied to the day's flow; a missing overflow
// flux takes the yearly mean of the inflow ("A2") or the outlet ("A5").
// Several points of one location add their volumes and fluxes, so that a
// plant, day and bypass type make one row.
//
// Each plant is rebuilt in one transaction (its rows of the period deleted
// and written again); a row the server refuses is logged in the section
// "DEVERSEMENT SUR A2 && A5" of the calculation log.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// The day's flows (m3) and one parameter's fluxes (kg) at the plant's
// points.
struct OverflowBalanceInput {
    double DA2 = 0, DA3 = 0, DA4 = 0, DA5 = 0, DA7 = 0;
    double FA2 = 0, FA3 = 0, FA4 = 0, FA5 = 0, FA7 = 0;
};

// The balance of one parameter on an overflow day.
struct OverflowBalance {
    double DEBIT_SORTIE = 0;
    double FLUX_ENTREE = 0;
    double FLUX_SORTIE = 0;
    double RENDEMENT = 0;
    double CONCENTRATION = 0;
    friend bool operator==(const OverflowBalance&, const OverflowBalance&) = default;
};

// The outflow volume and the fluxes in and out, limited to the reference
// inflow when it is above 0, with the outlet concentration (mg/L) and the
// removal efficiency (%, not bounded); a value whose divisor is 0 stays 0.
OverflowBalance Calc_Values(const OverflowBalanceInput& in, double DEBIT_REFERENCE);

// One case of a local obligation (T_OBLIG_L): its limits (0 = none) and its
// combination word as stored.
struct LocalObligationCase {
    QString ETOU;
    double R_ELIM_MIN = 0;
    double C_MAX_S = 0;
    double F_MAX_S = 0;
    double C_REDHIB_S = 0;
};

// A row of T_OBLIG_L: the general case and the two special cases.
struct LocalObligation {
    LocalObligationCase general;
    bool CAS_PARTICULIER1 = false;
    LocalObligationCase ex1;
    bool CAS_PARTICULIER2 = false;
    LocalObligationCase ex2;
};

// The months of the special cases of a plant-year (T_OBLIG_L_CP), 0 unset.
struct SpecialCaseMonths {
    int MOIS_DEBUT_EX1 = 0, MOIS_FIN_EX1 = 0;
    int MOIS_DEBUT_EX2 = 0, MOIS_FIN_EX2 = 0;
};

// The limits that apply to a day; -1 where none applies.
struct LocalThresholds {
    double R_ELIM_MIN = -1;
    double C_MAX_S = -1;
    double F_MAX_S = -1;
    double C_REDHIB_S = -1;
    QString ETOU = QStringLiteral("Et");
    friend bool operator==(const LocalThresholds&, const LocalThresholds&) = default;
};

// The case of the obligation that governs `month` (1 to 12): special case 2
// when it exists and its months hold the month, else special case 1 likewise,
// else the general case. A range whose first month is after its last spans
// the new year (November to February). A limit of 0 in the case that governs
// is no limit: it never falls back on the general case.
LocalThresholds localThresholds(const LocalObligation& obligation, const SpecialCaseMonths& months, int month);

struct EuropeanThresholds {
    double R_ELIM_MIN = -1;
    double C_MAX_S = -1;
    double C_REDHIB_S = -1;
};

// "O" met, "N" not met, "S" nothing to judge.
struct OverflowFlags {
    QString INF_MIN_R, SUP_MAX_C, SUP_REDH, SUP_MAX_F;
    QString INF_MIN_R_EU, SUP_MAX_C_EU, SUP_REDH_EU;
    friend bool operator==(const OverflowFlags&, const OverflowFlags&) = default;
};

// The flags of one parameter's balance. A limit of -1 gives "S"; an
// efficiency below its minimum, or a concentration or flux above its maximum,
// gives "N" (equality is met). `judgedEu` false (phosphorus and nitrogen)
// makes the national flags "S"; `plantFlow` false (no inflow nor outflow
// volume that day) makes every flag "S".
OverflowFlags overflowFlags(const OverflowBalance& balance, const LocalThresholds& local,
                            const EuropeanThresholds& european, bool judgedEu, bool plantFlow);

// `aStep`: plants (empty = every plant); `Debut`, `Fin`: the days, both
// included.
void CalculDEVERS_J(db::Connection& connection, const results::CodeList& aStep, const QDateTime& Debut,
                    const QDateTime& Fin);

// The same on the data module's connection.
void CalculDEVERS_J(const results::CodeList& aStep, const QDateTime& Debut, const QDateTime& Fin);

} // namespace quendal::formulas
