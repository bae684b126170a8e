#pragma once

// CalculCoherence: the plausibility diagnosis of a plant's analyses. The
// measurements of the plants' physical points over a period are grouped by
// point, day and finality, and each group is checked against five rules that
// chemistry ties together: 2 < pH < 12, COD > BOD5, NTK >= NH4, NGL >= NTK
// and Pt >= PO4 (ammonium and orthophosphate brought to nitrogen and
// phosphorus at points of the "M" family). Each rule a group breaks appends
// one French line to the caller's list; nothing is written to the database
// and no log is kept.
//
//     globals().aMemo.clear();
//     CalculCoherence({plant}, {}, debut, fin, globals().aMemo);

#include "engine/results/CodeList.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// `aStep`: plants (empty = every plant); `aFinalite`: one finality (empty =
// all); the period, both days included. The lines are appended to `aMemo`,
// which is never cleared here.
void CalculCoherence(db::Connection& connection, const results::CodeList& aStep, const QString& aFinalite,
                     const QDateTime& StartDate, const QDateTime& EndDate, QStringList& aMemo);

// The same on the data module's connection.
void CalculCoherence(const results::CodeList& aStep, const QString& aFinalite, const QDateTime& StartDate,
                     const QDateTime& EndDate, QStringList& aMemo);

} // namespace quendal::formulas
