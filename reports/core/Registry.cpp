/*
 * Returns the single builder table, created on first call and shared process-wide.
 */
#include "reports/core/Registry.h"

namespace quendal::reports {

ReportBuilders& reportBuilders()
{
    static ReportBuilders registry;
    return registry;
}

} // namespace quendal::reports
