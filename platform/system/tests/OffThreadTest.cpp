// Work on a worker thread: its outcome and its exception come back, the
// caller is polled while it waits, and Qt's events keep being served.

#include "platform/system/OffThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using quendal::system::runOffThread;

TEST(OffThreadTest, TheWorkRunsElsewhereAndItsExceptionComesBack)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranOn;
    int polls = 0;
    runOffThread(
        [&] {
            ranOn = std::this_thread::get_id();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        },
        [&] {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ++polls;
        });
    EXPECT_NE(ranOn, caller);
    EXPECT_GE(polls, 3);

    EXPECT_THROW(runOffThread([] { throw std::runtime_error("boom"); }), std::runtime_error);
}

TEST(OffThreadTest, EventsAreServedMeanwhile)
{
    int argc = 1;
    char name[] = "platform_system_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    runOffThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    EXPECT_GE(ticks, 5);
}
