#pragma once

// Connection settings of the throwaway PostgreSQL cluster that ./test.sh and
// scripts/run-bench.sh start, from the environment they set:
// QUENDAL_TEST_PGHOST, QUENDAL_TEST_PGPORT and QUENDAL_TEST_PGUSER. Header
// only, so that benchmark drivers (built without the tests) share it.

#include "platform/db/Connection.h"

namespace quendal::testsupport {

inline db::ConnectionParams clusterParams(const QString& database = QStringLiteral("postgres"))
{
    db::ConnectionParams p;
    p.server = qEnvironmentVariable("QUENDAL_TEST_PGHOST");
    if (p.server.isEmpty())
        p.server = QStringLiteral("127.0.0.1");
    p.port = qEnvironmentVariableIntValue("QUENDAL_TEST_PGPORT");
    p.user = qEnvironmentVariable("QUENDAL_TEST_PGUSER");
    if (p.user.isEmpty())
        p.user = QStringLiteral("postgres");
    p.database = database;
    p.applicationName = QStringLiteral("quendal-tests");
    return p;
}

// True when the environment names a test cluster.
inline bool clusterConfigured()
{
    return !qEnvironmentVariable("QUENDAL_TEST_PGPORT").isEmpty();
}

} // namespace quendal::testsupport
