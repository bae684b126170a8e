#pragma once

// Work that would freeze a window, run on a worker thread.
//
// runOffThread() runs `work` on a worker thread and returns when it is
// done. Meanwhile the calling thread, when it is the thread of Qt's
// application, keeps serving its events (timers tick, windows repaint, keys
// reach the windows that modality leaves open); on any other thread it just
// waits. `poll`, when given, is called on the calling thread about every
// 20 ms while it waits (to pass on a cancel, for one). An exception thrown
// by `work` is thrown again by runOffThread().
//
// `work` must not touch widgets nor objects of the calling thread that the
// served events may touch meanwhile (the database connection, for one).

#include <functional>

namespace quendal::system {

void runOffThread(const std::function<void()>& work, const std::function<void()>& poll = {});

} // namespace quendal::system
