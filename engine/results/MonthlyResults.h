#pragma once

// The monthly results table T_RESULT_M: for each plant, parameter and month
// with daily results, the minimum, maximum and mean outlet concentration,
// outlet load and removal efficiency of the self-monitoring days (finality
// "1"), the numbers of days beyond the month's local thresholds, and the
// treatment-line means over every finality.

#include "engine/results/CodeList.h"
#include "engine/results/DayCompliance.h"

#include <QDateTime>
#include <QString>

#include <span>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// A row of T_RESULT_J as the monthly aggregates read it. A NULL value is NaN
// and takes no part in the aggregates that read it, as in SQL.
struct DailyResult {
    QString finalite;
    double concentration = 0;
    double rendement = 0;
    double fluxSortie = 0;
    double debitSortie = 0;
    double fluxEntree = 0;
    double debitSortieS = 0;
    double fluxSortieS = 0;
    double fa3 = 0;
    double rendementS = 0;
};

// The figures of one month; every value not computed is 0.
struct MonthFigures {
    bool hasRow = false;    // false: the month has no concentration, it gets no row
    double minC = 0, maxC = 0, moyC = 0;
    double minF = 0, maxF = 0, moyF = 0;
    double minR = 0, maxR = 0, moyR = 0;
    int nbdC = 0, nbdF = 0, nbdR = 0;
    double moyCS = 0, moyDS = 0, moyFA3 = 0, moyRS = 0;
    bool operator==(const MonthFigures&) const = default;
};

// The figures of the daily rows of one plant, parameter and month, with the
// load divisor of the parameter and the month's local thresholds (only the
// concentration, efficiency and load maxima and minimum are read).
MonthFigures monthFigures(std::span<const DailyResult> days, double coef, const LocalThresholds& thresholds);

// The months a run deletes and rebuilds: every month from the month of
// `debut` to the month of `fin`, whole. `first` is the first day of the first
// month, `end` the first day of the month after the last (excluded).
struct MonthRange {
    QDateTime first;
    QDateTime end;
    int firstKey = 0;   // year * 100 + month
    int lastKey = 0;
};
MonthRange monthRange(const QDateTime& debut, const QDateTime& fin);

// Rebuilds T_RESULT_M for the plants (all when empty) and parameters (all
// when empty) over the months from the month of `debut` to the month of
// `fin`, each plant in one transaction. Each month aggregates all its days.
// Writes the section "RESULTAT MENSUEL" of the calculation log.
void CalculResultM(db::Connection& connection, const CodeList& plants, const CodeList& params,
                   const QDateTime& debut, const QDateTime& fin);

} // namespace quendal::results
