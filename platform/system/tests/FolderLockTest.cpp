// A folder's lock: one holder at a time, the others waiting for it.

#include "platform/system/FolderLock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quendal;
using system::FolderLock;

namespace {

TEST(FolderLockTest, ASecondHolderWaitsForTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // firstHolds is cleared just before the first lock is released, so the second thread records
    // true only if it got the lock while the first still held it.
    std::atomic<bool> firstHolds = true;
    std::atomic<bool> secondHeldWhileFirstHeld = false;
    std::atomic<bool> secondHeld = false;
    auto first = std::make_unique<FolderLock>(dir.path());
    ASSERT_TRUE(first->isHeld());
    std::thread second([&] {
        const FolderLock lock(dir.path());
        secondHeld = lock.isHeld();
        secondHeldWhileFirstHeld = firstHolds.load();
    });
    // 200 ms gives the second thread time to reach its FolderLock; it must still be waiting then.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(secondHeld.load());
    firstHolds = false;
    first.reset();
    second.join();
    EXPECT_TRUE(secondHeld.load());
    EXPECT_FALSE(secondHeldWhileFirstHeld.load());
}

TEST(FolderLockTest, AFolderThatDoesNotExistHoldsNothing)
{
    QTemporaryDir dir;
    // The path names a folder that is never created.
    const FolderLock lock(dir.filePath(QStringLiteral("absent")));
    EXPECT_FALSE(lock.isHeld());
}

} // namespace
