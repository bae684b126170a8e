#pragma once

// What the consultation benchmarks share: the time of a list from its
// refresh to its painted grid against its statements' rows fetched through
// platform/db, each the median of the repetitions.

#include "consultation/core/Queries.h"
#include "platform/db/Query.h"
#include "shell/testsupport/BenchSupport.h"

#include <QElapsedTimer>

#include <functional>
#include <vector>

namespace quendal::benchconsultation {

struct Timing {
    double window = 0; // refresh and paint
    double floor = 0;  // the statements' rows fetched
    int rows = 0;
};

// `refresh` rebuilds and paints the list and gives its rows; `fetch` reads
// the same statements.
inline Timing measure(int repetitions, const std::function<int()>& refresh, const std::function<void()>& fetch)
{
    std::vector<double> windows, floors;
    Timing t;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        t.rows = refresh();
        windows.push_back(testsupport::seconds(clock));
        clock.restart();
        fetch();
        floors.push_back(testsupport::seconds(clock));
    }
    t.window = testsupport::median(windows);
    t.floor = testsupport::median(floors);
    return t;
}

// The rows of a statement, fetched.
inline int fetchRows(db::Connection& c, const consultation::Statement& s)
{
    db::Query q(c, s.sql);
    q.bind(s.params);
    q.open();
    return q.rowCount();
}

} // namespace quendal::benchconsultation
