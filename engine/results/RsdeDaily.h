#pragma once

// The micropollutant daily table T_RSDE_J: one row per plant, day and
// substance of the campaign measurements (finality "11"), inlet (A3) and
// outlet (A4) side by side, with the day's flows, the concentrations retained
// for the calculations and the daily fluxes.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// Rebuilds T_RSDE_J for the plants (all when empty) from `debut` to `fin`
// included, each plant in one transaction. Writes the section "RSDE
// JOURNALIERS" of the calculation log.
void CalculRSDEJ(db::Connection& connection, const CodeList& plants, const QDateTime& debut, const QDateTime& fin);

// One side (inlet or outlet) of a day's row.
struct RsdeDaySide {
    double concentration = 0;
    double lq = 0;           // quantification limit, 0 when absent
    double debit = 0;        // the day's flow at the side's location
    QString statut = QStringLiteral("A");
    QString codeRem = QStringLiteral("1");
    // Retained concentrations and fluxes (set by retain()).
    double cr = 0, crMax = 0, crf = 0, flux = 0, fluxf = 0;

    // Below quantification: remark "2" or "10", or a limit above the value.
    bool belowQuantification() const;
    // Computes the retained concentrations and the fluxes with the unit's
    // divisor (no flux when it is 0).
    void retain(double coefFlux);
};

} // namespace quendal::results
