#pragma once

// The collection systems' annual conformity, T_CONF_RES_A: for each plant and
// year, its collection system judged over the five years ending with that
// year. The share of the overflowed volume (5V) and of the overflowed BOD5
// flux (5F) at the combined-network points of classes B and C, at most 5 %
// over complete years within the monitoring objective; the points that
// overflow on at least 20 days in every year (20J); the separate-network
// points (1S); and the global verdict (G). "O" conform, "N" not conform, "S"
// without object.
//
// Each plant-year is judged in one transaction that deletes its former row,
// takes this workstation's scratch lock (OverflowScratch.h), judges the
// window in memory from its sources, read once per plant for all its years,
// and writes the new row: readers never see the year without its row. Nothing
// reads the judged windows afterwards, so the scratch tables are written once
// at the end, as the last plant-year judged leaves them (its separate-network
// days). A plant without collection system, or without exactly five yearly
// settings rows for the window, loses its row of the year.

#include "engine/results/CodeList.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// The verdicts of one plant-year as written.
struct NetworkConformity {
    QString CONFORM_5V = QStringLiteral("S");
    QString CONFORM_5F = QStringLiteral("S");
    QString CONFORM_20J = QStringLiteral("S");
    double VALEUR_5V = 0;
    double VALEUR_5F = 0;
    int NB_PT_20J = 0;
    QString CONFORM_1S = QStringLiteral("S");
    QString CONFORM_G = QStringLiteral("S");
    friend bool operator==(const NetworkConformity&, const NetworkConformity&) = default;
};

// "S" when the four verdicts are "S", "O" when they are "O", "N" otherwise.
QString globalVerdict(const QString& v5, const QString& f5, const QString& j20, const QString& s1);

// The share of the overflowed volume (or flux) over the window: nothing to
// judge (`verdict` unchanged) without inflow (a3 = 0); else a1 / (a1 + a2 +
// a3) in %, "O" up to 5 %, "N" above ("N" when the total is 0).
void judgeShare(double a1, double a2, double a3, QString& verdict, double& value);

// Judges one plant-year inside the caller's transaction, under the name's
// scratch lock, and leaves the scratch tables as the year's fills leave them:
// nothing when the plant has no collection system or not exactly five yearly
// settings rows for the window. Rows of the scratch tables refused go to
// `errors`.
std::optional<NetworkConformity> judgeNetworkYear(db::Connection& connection, const QString& S_ID,
                                                  const QString& SY_SANDRE, int year, const QString& NOM_POSTE = {},
                                                  QStringList* errors = nullptr);

// `aStep`: plants (empty = every plant of T_STEP); `FromYear`, `ToYear`: the
// years judged, both included; when either is 0, the years of the first and
// last usable BOD5 or volume measurement at the overflow points of classes
// other than "A" of the plants' collection systems (none: nothing is judged);
// `_Log`: write the section "CONFORMITE GLOBALE RESEAU" of the calculation
// log; `NOM_POSTE`: the name of the scratch rows, this workstation's when
// empty.
void CalculTCONFRESA(db::Connection& connection, const results::CodeList& aStep, int FromYear, int ToYear,
                     bool _Log, const QString& NOM_POSTE = {});

} // namespace quendal::formulas
