#pragma once

// RecalculNGLQuendal: a total nitrogen (parameter "1551") derived at each
// regulatory point of a plant, day and finality that holds the nitrogen
// components (Kjeldahl nitrogen "1319", nitrite "1339", nitrate "1340") and
// no total nitrogen yet: NGL = NTK + NO2 + NO3 of that point, day and
// finality, nitrite and nitrate brought to nitrogen on points of the "other"
// location family. At the inflow points ("A2", "A3", "A7") a positive NTK is
// enough (a missing or zero nitrite or nitrate counts as nothing); at the
// outlet and bypass ("A4", "A5") all three must be positive; elsewhere
// nothing is derived. The remark code is "1" when every component present
// has "1", else "10".
//
// The derived rows are stored like entered ones (PAR_CALCUL "N"): formula
// runs never delete them and later runs of this routine never replace them.
// The run writes its section "NGL" of the day's calculation log, with a line
// for each row the database refused and the count of rows written. All rows
// are written in one transaction, each insert in a savepoint of its own.

#include <QDateTime>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// `aStep`: one plant, over the days from `Debut` to `Fin` included; empty:
// every plant and every day (the dates are not used).
void RecalculNGLQuendal(db::Connection& connection, const QString& aStep, const QDateTime& Debut,
                        const QDateTime& Fin);

// The same on the data module's connection.
void RecalculNGLQuendal(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin);

} // namespace quendal::formulas
