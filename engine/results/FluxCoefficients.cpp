/*
 * Looks up the load divisor of a parameter and keeps it in a per-instance cache, so only the first
 * request for each parameter queries the database.
 */
#include "engine/results/FluxCoefficients.h"

#include "platform/db/Connection.h"
#include "platform/db/Value.h"

namespace quendal::results {

double FluxCoefficients::of(const QString& param)
{
    const auto it = m_cache.constFind(param);
    if (it != m_cache.constEnd())
        return *it;
    const QVariant v = m_connection.scalar(
        QStringLiteral("SELECT B.COEF_FLUX FROM L_J_PARAM_UNITE A,L_UNITES B WHERE (A.CODE = :CODE) "
                       "AND (A.CODE_UNITE_T = B.CODE_UNITE) ORDER BY A.CODE_UNITE_S LIMIT 1"),
        {{QStringLiteral("CODE"), param}});
    // A parameter with no unit row is cached too, so its 0 is not queried again.
    const double c = db::toDouble(v);
    m_cache.insert(param, c);
    return c;
}

} // namespace quendal::results
