// The UI containers' lock: a second thread waits for it; the thread holding
// it never takes it again.
#include "ui/NxUIArea.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
TEST(UILockThread, SecondThreadWaitsOnAHeldChildLock)
{
    Nx::UIArea area;
    std::atomic<int> stage{0};
    area.mChildLock.Lock();
    std::thread other(
        [&]
        {
            stage = 1;
            area.mChildLock.Lock(); // waits: another thread holds it
            stage = 2;
            area.mChildLock.Unlock();
        });
    while (stage.load() != 1)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(1, stage.load()) << "the second thread is still waiting";
    area.mChildLock.Unlock();
    other.join();
    EXPECT_EQ(2, stage.load());
    area.mChildLock.Lock(); // free again for this thread
    area.mChildLock.Unlock();
}

#ifndef NDEBUG
TEST(UILockDeathTest, RetakingByItsHolderEndsNamingTheContainer)
{
    EXPECT_DEATH(
        {
            Nx::UIArea area;
            area.mChildLock.Lock();
            area.mChildLock.Lock();
        },
        "child list taken again by the thread that holds it");
}
#endif
} // namespace
