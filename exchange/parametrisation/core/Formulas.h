#pragma once

// The formulas of the measurement points around the load of a file. In the
// database a formula names a physical point by its number, "[12].[D]"; in a
// parametrisation file by its code within the work, "[PP1].[D]". Before the
// load the formulas of the works concerned are brought to the file's form,
// so that during the load every formula of those works is in one form, the
// points the file creates included; after it they are all brought back with
// the numbers the points then have.
//
// Each rewrite reads a formula once, reference by reference, through the
// work's map of codes (ignoring case) and numbers: a reference rewritten is
// never rewritten again, whatever the other points' codes look like. A
// reference to no physical point of the work is kept as it stands; a blank
// formula becomes empty. A rewrite the database refuses raises DbError.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace quendal::parametrisation {

// A work: a plant ("STEP", "3") or a collection system ("COLL", "2").
struct Work {
    QString code;
    QString type;
    QString location;
    bool operator==(const Work&) const = default;
};

enum class FormulaForm { File, Database };

// "PTM_to_PMO" (to the file's form) or "PMO_to_PTM" (to the database's)
// over the points of every work given.
void ChangePMO_PTM(db::Connection& connection, FormulaForm to, const QList<Work>& works);

} // namespace quendal::parametrisation
