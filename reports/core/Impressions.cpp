/*
 * Answers from L_PARAM_AS whether a parameter code is microbiological.
 */
#include "reports/core/Impressions.h"

#include "platform/db/Query.h"
#include "shell/core/ModuleDonnees.h"

namespace quendal::reports {

bool IsMicroBio(const QString& aParam)
{
    db::Query q(dataConnection(),
                QStringLiteral("SELECT COUNT(*) AS NB FROM L_PARAM_AS WHERE (CODE = :CODE) AND (NATURE = 'Microbiologique')"));
    q.bind(QStringLiteral("CODE"), aParam);
    q.open();
    // COUNT(*) returns one row even without a match, so no emptiness check is needed and an
    // unknown code gives 0.
    q.first();
    return q[QStringLiteral("NB")].toLongLong() != 0;
}

} // namespace quendal::reports
