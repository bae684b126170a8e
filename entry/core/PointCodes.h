#pragma once

// The user codes (PMO_CODE) of a work's measurement points, physical or
// not: no two points of one work share one. The cards check a typed code
// when "Valider" is pressed, and check it again where they write it, inside
// the save's transaction and under a lock on the work's codes, so that two
// workstations saving the same new code one after the other (or at once)
// never both succeed: the second is told that the code exists.

#include "entry/core/FormulaPoints.h"
#include "platform/db/Error.h"

namespace quendal::entry {

// "Ce code existe déjà": the refusal of a code another point of the work has.
inline constexpr char kPointCodeTaken[] = "Ce code existe déjà";

// Raised by a save whose code another point of the work took meanwhile;
// nothing is written then.
class PointCodeTakenError : public db::DbError {
public:
    PointCodeTakenError() : db::DbError(QString::fromUtf8(kPointCodeTaken)) {}
};

// Another point of the work than `codePtm` has the code `pmoCode` (compared
// as given).
bool pointCodeTaken(db::Connection& c, const FormulaWork& work, int codePtm, const QString& pmoCode);

// Inside the save's transaction: waits for the work's codes, held until the
// transaction ends, then raises PointCodeTakenError when another point of the
// work has `pmoCode`.
void claimPointCode(db::Connection& c, const FormulaWork& work, int codePtm, const QString& pmoCode);

} // namespace quendal::entry
