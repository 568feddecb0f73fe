/*
 * Checks TUtCriticalSection across threads: ownership as seen from the locking thread and from
 * others, blocking and TryLock contention, re-entrant locking where any Unlock clears the owner
 * mark, and mutual exclusion on a shared counter. OnOtherThread runs a probe on a new thread and
 * waits for its result, so each probe sees the lock from a thread that never locked it.
 */
#include "Utility/TUtCriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace
{
// Runs fn on another thread and returns its result.
template <typename F> auto OnOtherThread(F fn) -> decltype(fn())
{
    // std::launch::async forces a new thread, and get() blocks until it ends, so the probe is
    // finished before the test goes on and its captured references are still valid.
    return std::async(std::launch::async, fn).get();
}
} // namespace

TEST(CriticalSectionThreads, FreshLockHasNoOwner)
{
    TUtCriticalSection lock;
    EXPECT_FALSE(lock.IsOwner());
    EXPECT_FALSE(OnOtherThread([&] { return lock.IsOwner(); }));
    EXPECT_NE(TUtCriticalSection::CurrentThreadId(), 0u);
    // Two live threads must get different ids, so the async thread's id must differ from the test
    // thread's.
    EXPECT_NE(OnOtherThread([] { return TUtCriticalSection::CurrentThreadId(); }),
              TUtCriticalSection::CurrentThreadId());
}

TEST(CriticalSectionThreads, OwnerHoldsOthersWait)
{
    TUtCriticalSection lock;
    lock.Lock();
    EXPECT_TRUE(lock.IsOwner());
    EXPECT_FALSE(OnOtherThread([&] { return lock.IsOwner(); }));
    // TryLock fails while the test thread holds the lock, so the probe thread ends without holding
    // anything.
    EXPECT_FALSE(OnOtherThread([&] { return lock.TryLock(); }));

    // A second thread blocks in Lock until the owner unlocks.
    std::atomic<bool> bTaken{false};
    std::thread other(
        [&]
        {
            lock.Lock();
            bTaken = true;
            EXPECT_TRUE(lock.IsOwner());
            lock.Unlock();
        });
    // The other thread cannot get past Lock while this thread holds it, so bTaken is still false
    // here however the threads are scheduled.
    EXPECT_FALSE(bTaken);
    lock.Unlock();
    other.join();
    EXPECT_TRUE(bTaken);
    EXPECT_FALSE(lock.IsOwner());
}

TEST(CriticalSectionThreads, EveryUnlockClearsTheOwnerOfANestedLock)
{
    TUtCriticalSection lock;
    lock.Lock();
    lock.Lock();
    lock.Unlock();
    // Still held once: another thread cannot take it, yet the owner is cleared.
    EXPECT_FALSE(lock.IsOwner());
    EXPECT_FALSE(OnOtherThread([&] { return lock.TryLock(); }));
    EXPECT_TRUE(lock.TryLock()); // re-entrant for the holder
    EXPECT_TRUE(lock.IsOwner());
    lock.Unlock();
    lock.Unlock();
    // Two Unlocks matched the two holds, so another thread can now take the lock and must release
    // it before returning.
    EXPECT_TRUE(OnOtherThread(
        [&]
        {
            bool bTaken = lock.TryLock();
            if (bTaken)
                lock.Unlock();
            return bTaken;
        }));
}

TEST(CriticalSectionThreads, GuardsASharedCounter)
{
    TUtCriticalSection lock;
    long lCounter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            lock.Lock();
            ++lCounter;
            lock.Unlock();
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Each thread adds 20000, so an increment lost to an overlapping update would leave the total
    // below 40000.
    EXPECT_EQ(lCounter, 40000);
}
