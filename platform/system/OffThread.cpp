/*
 * Runs `work` on a std::thread while the calling thread waits. On the Qt application's thread it
 * waits in a nested QEventLoop driven by a 20 ms QTimer; on any other thread it waits on a
 * condition variable with a 20 ms timeout. In both cases the optional poll runs about every 20 ms.
 * One mutex guards the shared done flag, and an exception the worker caught is rethrown on the
 * caller after join().
 */
#include "platform/system/OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace quendal::system {

void runOffThread(const std::function<void()>& work, const std::function<void()>& poll)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });
    const auto isDone = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            if (poll)
                poll();
            if (isDone())
                loop.quit();
        });
        timer.start();
        // Skips the loop when the work has already ended; otherwise the earliest exit would be the
        // first 20 ms tick.
        if (!isDone())
            loop.exec();
    } else {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            finished.wait_for(lock, std::chrono::milliseconds(20));
            if (poll && !done) {
                // The lock is dropped around poll() so the worker can set done meanwhile.
                lock.unlock();
                poll();
                lock.lock();
            }
        }
    }
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace quendal::system
