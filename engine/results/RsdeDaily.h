#pragma once

// The micropollutant daily table T_RSDE_J: one row per plant, day and
// substance of the campaign measurements (finality "11"), inlet (A3) and
// outlet (A4) side by side, with the day's flows, the concentrations retained
// for the calculations and the daily fluxes.

#include "engine/results/CodeList.h"
#include "engine/results/RsdeSignificance.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// Rebuilds T_RSDE_J for the plants (all when empty) from `debut` to `fin`
// included, each plant in one transaction. Writes the section "RSDE
// JOURNALIERS" of the calculation log.
void CalculRSDEJ(db::Connection& connection, const CodeList& plants, const QDateTime& debut, const QDateTime& fin);

// The T_RSDE_J rows the daily step has just written, by plant: only the plants
// whose old rows were deleted and whose new rows were all accepted as they
// stand, so that each one's rows of the period in the table are exactly these.
struct RsdeDaysWritten {
    QDateTime debut, fin;
    std::map<QString, std::vector<RsdeDayRecord>> byPlant;
    size_t rows = 0;
};

// Within CalculGlobal's road the annual step follows the daily step over the
// same plants: while a scope is open, the daily step keeps the rows it writes
// (up to a bound, so that a run over many plants does not hold them all) and
// the annual step takes them from here instead of reading them back. Without a
// scope both steps work alone, as before.
class RsdeDaysHandedOverScope {
public:
    RsdeDaysHandedOverScope();
    ~RsdeDaysHandedOverScope();
    RsdeDaysHandedOverScope(const RsdeDaysHandedOverScope&) = delete;
    RsdeDaysHandedOverScope& operator=(const RsdeDaysHandedOverScope&) = delete;

private:
    RsdeDaysWritten m_record;
    RsdeDaysWritten* m_previous;
};

// The record of the open scope, nullptr without one.
RsdeDaysWritten* rsdeDaysWritten();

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
