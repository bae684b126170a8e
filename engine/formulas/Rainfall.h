#pragma once

// CalculPluvio: the daily rainfall of the plants (T_PLUVIO_STEP), the mean of
// the rainfall results (parameter "1553") of each plant and day, over every
// point, finality and fraction of the plant, results not made (remark "0" or
// "5") or left out of computations (qualification "2") aside. The report
// builders run it over their period before they read the table.
//
// The period's rows are deleted and written again in one transaction: a
// failure leaves the former rows as they were, and is written in the
// calculation log (a section "PLUVIOMETRIE" with the period and the server's
// message).

#include <QDateTime>
#include <QString>

namespace quendal::db {
class Connection;
}

namespace quendal::formulas {

// `aStep`: one plant, empty = every plant; the period, both days included.
void CalculPluvio(db::Connection& connection, const QString& aStep, const QDateTime& Debut, const QDateTime& Fin);

// The same on the data module's connection.
void CalculPluvio(const QString& aStep, const QDateTime& Debut, const QDateTime& Fin);

} // namespace quendal::formulas
