#pragma once

// The daily results table T_RESULT_J: one row per plant, parameter, finality
// and day that has concentration measurements at the plant's balance points,
// with the balance of the day (see DailyBalance.h) and neutral conformity
// columns that the exceedance step fills afterwards.
//
// Two passes: the raw-water pass over every concentration parameter, then
// the aqueous-phase pass, which balances BOD5, COD, total nitrogen and total
// phosphorus again with the filtered outlet concentration; a day it computes
// replaces the raw-water row of the same key.

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::results {

// The parameters the aqueous-phase pass recomputes.
inline const QStringList& aqueousPhaseParams()
{
    static const QStringList codes{QStringLiteral("1313"), QStringLiteral("1314"), QStringLiteral("1551"),
                                   QStringLiteral("1350")};
    return codes;
}

// Rebuilds T_RESULT_J for the plants (all when empty), the parameters (all
// when empty), one finality or "1", "2", "9" and "11" (empty), from `debut`
// to `fin` included, each plant in one transaction. A parameter list that is
// exactly the flow "1552" is emptied first (a flow changes every load), and
// the caller sees it empty. Writes the section "CONCENTRATION & RENDEMENT"
// of the calculation log, with the refused days and the remarks.
void CalculResultJ(db::Connection& connection, const CodeList& plants, CodeList& params, const QString& finalite,
                   const QDateTime& debut, const QDateTime& fin);

} // namespace quendal::results
