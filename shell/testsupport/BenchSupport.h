#pragma once

// What the benchmark drivers share: a database of their own on the test
// cluster with the base schema, dropped at the end, and the timing and
// reading helpers of their tables. Header only, so that the drivers (built
// without the tests) share it.
//
//     int main(int argc, char** argv)
//     {
//         return testsupport::runInOwnDatabase(QStringLiteral("bench_x"), [&](db::Connection& c) {
//             ... generate, time, print ...
//         });
//     }

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/testsupport/ClusterParams.h"
#include "shell/schema/BaseSchema.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace quendal::testsupport {

// The seconds a timer has run.
inline double seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// A line of /proc/self/status in kB: "VmHWM" the peak resident memory
// (reset by resetPeak()), "VmRSS" the present one; -1 when not found.
inline long statusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}
inline long peakKb()
{
    return statusKb("VmHWM");
}
inline long currentKb()
{
    return statusKb("VmRSS");
}
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The median of the timings (the upper middle one of an even count); `v` is
// not empty.
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Reads every value of the rows of a query, as a computation reading its
// input; returns their number.
inline qint64 readAll(db::Connection& c, const QString& sql, const db::Params& params)
{
    db::Query q(c, sql);
    q.bind(params);
    q.open();
    qint64 n = 0;
    for (int r = 0; r < q.rowCount(); ++r) {
        for (int i = 0; i < q.fieldCount(); ++i)
            if (!q.isNull(r, i))
                q.value(r, i).toString();
        ++n;
    }
    return n;
}

// Runs a driver in a database of its own on the test cluster,
// "<prefix>_<process id>", filled by the base schema script and dropped at
// the end: `body` gets the open connection. Returns the driver's exit status,
// 1 when the body (or the schema) failed, its message on the error output,
// else 0.
inline int runInOwnDatabase(const QString& prefix, const std::function<void(db::Connection&)>& body)
{
    const QString name = QStringLiteral("%1_%2").arg(prefix).arg(::getpid());
    db::Connection admin(clusterParams(QStringLiteral("postgres")));
    admin.open();
    admin.createDatabase(name);
    int status = 0;
    try {
        db::Connection c(clusterParams(name));
        c.open();
        if (!schema::RunBaseSchemaScript(c).ok())
            throw std::runtime_error("the base schema script failed");
        body(c);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        status = 1;
    }
    try {
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(name)));
    } catch (const db::DbError&) {
    }
    return status;
}

} // namespace quendal::testsupport
