#pragma once

// The data behind a collection system's conformity over the five years
// ending with a year, as the overflow-detail window shows them: for each
// overflow point of the combined network (classes B and C), whether it is
// active and, for each of the five years, how many days carry a measured
// overflow volume or an exceptional event, with the year a filled-in year
// was copied from.
//
// The window fills this workstation's scratch tables as the conformity
// computation does (formulas::Fill_P_DO), decides whether years without
// volume are filled in (formulas::ComblementDO) and reads the tables back,
// all in one transaction under the scratch tables' lock of the
// workstation's name: another session of the same workstation never mixes
// its rows with these, and another workstation's rows are never read.

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace quendal::db {
class Connection;
}

namespace quendal::plant {

// What the fill-in decision looks at.
struct FillInFacts {
    int year = 0;
    // PMO_PSURV - PMO_OBJ of the window's years monitored by volume ("V") or
    // by flux ("F"); a missing value reads 0.
    std::vector<double> surveillanceDeltas;
    // NB_VOL of each point for the year (a missing value reads 0).
    std::vector<double> yearCounts;
    // (ANNEE, NB_VOL) of the points' later years with a count other than 0.
    std::vector<std::pair<int, double>> laterCounts;
};

// Years without volume are filled in only when every year of the window met
// its monitoring objective and every point counted every day of the year
// (and of any later year it counted at all).
bool fillInMissingYears(const FillInFacts& facts);

// One row of the window.
struct OverflowDetailRow {
    QString PMO_CODE;
    QString PMO_LIBELLE;
    QString ETAT; // "Actif" or "Non actif"
    // The year, then the four years before it: the count of days, followed
    // by the source year in parentheses for a filled-in year.
    std::array<QString, 5> years;
    bool operator==(const OverflowDetailRow&) const = default;
};

// Reads this workstation's scratch rows (name NOM_POSTE, this workstation's
// when empty) back as the window's rows: the active points of P_DO_AN, then
// the inactive combined-network points of classes B and C of the collection
// system, each group by point label.
std::vector<OverflowDetailRow> readOverflowPivot(db::Connection& c, int year, const QString& SY_SANDRE,
                                                 const QString& NOM_POSTE = {});

struct OverflowDetail {
    bool filledIn = false;
    std::vector<OverflowDetailRow> rows;
};

// Fills the scratch tables for the plant's collection system and the year,
// decides the fill-in, and reads the rows, in one transaction.
OverflowDetail readOverflowDetail(db::Connection& c, int year, const QString& SY_SANDRE, const QString& S_ID,
                                  const QString& NOM_POSTE = {});

} // namespace quendal::plant
