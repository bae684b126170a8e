/*
 * Tells whether a user code is taken on a work, and claims it during a save. claimPointCode
 * serialises the savers of one work on a transaction-scoped advisory lock, then repeats the lookup
 * pointCodeTaken runs.
 */
#include "entry/core/PointCodes.h"

namespace quendal::entry {

bool pointCodeTaken(db::Connection& c, const FormulaWork& work, int codePtm, const QString& pmoCode)
{
    // scalar yields null when no row matches; the point's own key is excluded, so a stored point
    // keeping its code is not refused.
    return !c.scalar(QStringLiteral("SELECT PMO_CODE FROM T_PT_MESURE WHERE (CODE_OUVRAGE = :WORK)"
                                    " AND (CODE_PTM <> :CODE_PTM) AND (PMO_CODE = :PMO_CODE)"
                                    " AND (TYPE_OUVRAGE = :TYPE_OUVRAGE) AND (TYPE_OUVRAGE_LOC = :TYPE_OUVRAGE_LOC)"
                                    " LIMIT 1"),
                     {{QStringLiteral("WORK"), work.code},
                      {QStringLiteral("CODE_PTM"), codePtm},
                      {QStringLiteral("PMO_CODE"), pmoCode},
                      {QStringLiteral("TYPE_OUVRAGE"), work.typeOuvrage},
                      {QStringLiteral("TYPE_OUVRAGE_LOC"), work.typeOuvrageLoc}})
                .isNull();
}

void claimPointCode(db::Connection& c, const FormulaWork& work, int codePtm, const QString& pmoCode)
{
    // A lock per work rather than a unique index: databases brought from an
    // older installation may hold duplicates (the tools window merges them).
    c.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(:KEY))"),
           {{QStringLiteral("KEY"),
             QStringLiteral("T_PT_MESURE/%1/%2/%3").arg(work.typeOuvrage, work.typeOuvrageLoc, work.code)}});
    // hashtext folds the key to an integer; works whose keys hash alike simply wait for one
    // another.
    if (pointCodeTaken(c, work, codePtm, pmoCode))
        throw PointCodeTakenError();
}

} // namespace quendal::entry
