#include "Utility/TUtMutex.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace
{
// The scheduler state of a thread of this process ('S' while it waits on a lock).
char ThreadState(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}
} // namespace

TEST(UtMutexThreads, FactoryHandsOutTheOneImplementation)
{
    std::unique_ptr<TUtMutexBase> pMutex(TUtCreateMutex());
    ASSERT_NE(pMutex, nullptr);
    EXPECT_NE(dynamic_cast<TUtMutex_Win32*>(pMutex.get()), nullptr);
    EXPECT_FALSE(pMutex->IsOwner());
}

TEST(UtMutexThreads, NestedLockingFreesAfterAsManyUnlocksAndTheOwnerIsNoCount)
{
    std::unique_ptr<TUtMutexBase> pMutex(TUtCreateMutex());
    pMutex->Lock();
    pMutex->Lock();
    EXPECT_TRUE(pMutex->IsOwner());
    pMutex->Unlock();
    // Still held at the outer level, but the owner id is already cleared.
    EXPECT_FALSE(pMutex->IsOwner());
    pMutex->Unlock();
    EXPECT_FALSE(pMutex->IsOwner());

    // Free: another thread takes and gives it back at once.
    std::thread(
        [&]
        {
            pMutex->Lock();
            EXPECT_TRUE(pMutex->IsOwner());
            pMutex->Unlock();
        })
        .join();
}

TEST(UtMutexThreads, ASecondThreadWaitsUntilEveryLevelIsUnlocked)
{
    std::unique_ptr<TUtMutexBase> pMutex(TUtCreateMutex());
    std::atomic<pid_t> waiterTid{0};
    std::atomic<int> unlocks{0};
    std::atomic<int> unlocksSeenByWaiter{-1};

    pMutex->Lock();
    pMutex->Lock();
    std::thread waiter(
        [&]
        {
            waiterTid = static_cast<pid_t>(::syscall(SYS_gettid));
            pMutex->Lock();
            unlocksSeenByWaiter = unlocks.load();
            EXPECT_TRUE(pMutex->IsOwner());
            pMutex->Unlock();
        });
    // Until the waiter sleeps inside Lock, nothing is released.
    while (waiterTid == 0 || ThreadState(waiterTid) != 'S')
        std::this_thread::yield();
    EXPECT_EQ(unlocksSeenByWaiter, -1);
    ++unlocks;
    pMutex->Unlock();
    EXPECT_EQ(unlocksSeenByWaiter, -1); // the outer level still holds it
    ++unlocks;
    pMutex->Unlock();
    waiter.join();
    EXPECT_EQ(unlocksSeenByWaiter, 2);
}

TEST(UtMutexThreads, TheFurtherOperationsChangeNothing)
{
    std::unique_ptr<TUtMutexBase> pMutex(TUtCreateMutex());
    pMutex->Reserved1();
    pMutex->Reserved2();
    pMutex->Reserved3();
    EXPECT_FALSE(pMutex->IsOwner());
    pMutex->Lock();
    pMutex->Reserved1();
    pMutex->Reserved2();
    pMutex->Reserved3();
    EXPECT_TRUE(pMutex->IsOwner());
    pMutex->Unlock();
    EXPECT_FALSE(pMutex->IsOwner());
}

TEST(UtMutexThreads, TheScopedLockHoldsForItsLifetime)
{
    std::unique_ptr<TUtMutexBase> pMutex(TUtCreateMutex());
    {
        _SetMutex outer(pMutex.get());
        EXPECT_TRUE(pMutex->IsOwner());
        {
            _SetMutex inner(pMutex.get()); // re-entrant
        }
        EXPECT_FALSE(pMutex->IsOwner()); // the owner id is no count
    }
    std::atomic<bool> bTaken{false};
    std::thread(
        [&]
        {
            _SetMutex lock(pMutex.get());
            bTaken = true;
        })
        .join();
    EXPECT_TRUE(bTaken);
}
