#include "Utility/TUtThread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace
{
// Counts its runs; can hold a run until released.
class Counter : public TUtRunnable
{
public:
    int Run() override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_iRuns;
        m_bInside = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return !m_bHold; });
        return 0;
    }
    void Hold() { m_bHold = true; }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHold = false;
        m_cv.notify_all();
    }
    void WaitInside()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_bInside; });
    }
    int Runs()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_iRuns;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_iRuns = 0;
    bool m_bInside = false;
    bool m_bHold = false;
};

std::atomic<int> g_iDestroyed{0};

class Tracked : public TUtThread_Posix
{
public:
    using TUtThread_Posix::TUtThread_Posix;
    ~Tracked() override { ++g_iDestroyed; }
};

// Loops through a cancellation point until cancelled. (ThreadSanitizer loses
// the thread's synchronisation when the cancellation strikes inside one of its
// intercepted blocking calls, so the point is pthread_testcancel.)
int Sleeper(void* pArg)
{
    static_cast<std::atomic<bool>*>(pArg)->store(true);
    for (;;)
    {
        pthread_testcancel();
        sched_yield();
    }
    return 0;
}
} // namespace

TEST(PatcherThread, StartRunsOnceAndTheRunningCountRisesAndFalls)
{
    Counter counter;
    counter.Hold();
    TUtThread_Posix thread(&counter);
    EXPECT_FALSE(thread.IsStarted());
    const int32_t iBefore = TUtThreadBase::GetRunningCount();
    ASSERT_TRUE(thread.Start());
    counter.WaitInside();
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_EQ(TUtThreadBase::GetRunningCount(), iBefore + 1);
    EXPECT_FALSE(thread.Start()); // already running
    EXPECT_FALSE(thread.SetPriority(0));
    counter.Release();
    thread.Wait();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsFinished());
    EXPECT_EQ(TUtThreadBase::GetRunningCount(), iBefore);
    EXPECT_EQ(counter.Runs(), 1);

    // A second start runs it once more.
    EXPECT_TRUE(thread.SetPriority(-15));
    ASSERT_TRUE(thread.Start());
    thread.Wait();
    EXPECT_EQ(counter.Runs(), 2);
}

TEST(PatcherThread, AThreadThatDeletesItselfWhenDone)
{
    Counter counter;
    const int iBefore = g_iDestroyed;
    const int32_t iRunning = TUtThreadBase::GetRunningCount();
    TUtThreadBase* pThread = new Tracked(&counter);
    pThread->SetDeleteWhenDone(true);
    ASSERT_TRUE(pThread->Start());
    // Nothing may touch pThread now: wait for its end through the count.
    while (g_iDestroyed == iBefore)
        sched_yield();
    EXPECT_EQ(counter.Runs(), 1);
    EXPECT_EQ(TUtThreadBase::GetRunningCount(), iRunning);
}

TEST(PatcherThread, TerminateEndsAThreadInACancellationPoint)
{
    std::atomic<bool> bInside{false};
    TUtRunnable_Func sleeper(&Sleeper, &bInside);
    const int32_t iRunning = TUtThreadBase::GetRunningCount();
    {
        std::unique_ptr<TUtThreadBase> pThread(TUtCreateThread(&sleeper));
        ASSERT_TRUE(pThread->Start());
        while (!bInside)
            sched_yield();
        pThread->Terminate();
        EXPECT_FALSE(pThread->IsRunning());
        EXPECT_TRUE(pThread->IsFinished());
        EXPECT_EQ(TUtThreadBase::GetRunningCount(), iRunning);
        pThread->Terminate(); // nothing left to end
        bInside = false;
        // The object is free to start again and to go while the old thread unwinds.
        ASSERT_TRUE(pThread->Start());
        while (!bInside)
            sched_yield();
    } // the destructor terminates the second run
    EXPECT_EQ(TUtThreadBase::GetRunningCount(), iRunning);
}

TEST(PatcherThread, FunctionRunnableAndClockHelpers)
{
    // The runnable gives the function's result.
    int iArg = 21;
    TUtRunnable_Func plain([](void* p) { return *static_cast<int*>(p) + 1; }, &iArg);
    EXPECT_EQ(plain.Run(), 22);

    struct tm local = {};
    ASSERT_TRUE(TUtClockLocalTime(86400 * 365, local));
    EXPECT_GE(local.tm_year, 70);
    EXPECT_GT(TUtClockNow(), 1600000000);
    const uint64_t uFirst = TUtClockTsc();
    EXPECT_GE(TUtClockTsc(), uFirst);
}
