// Threads that run a runnable object once per start, on pthreads. The flags
// that a thread writes at its end live in a block it shares with its object,
// so a thread that was cut loose (Terminate) never touches a destroyed object.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <ctime>

class TUtRunnable
{
public:
    virtual ~TUtRunnable() {}
    virtual int Run() = 0;
};

// Calls a function with an argument.
class TUtRunnable_Func : public TUtRunnable
{
public:
    typedef int (*Func)(void* pArg);
    TUtRunnable_Func(Func pfnFunc, void* pArg) : m_pfnFunc(pfnFunc), m_pArg(pArg) {}
    int Run() override { return m_pfnFunc(m_pArg); }

private:
    Func m_pfnFunc;
    void* m_pArg;
};

class TUtThreadBase
{
public:
    // Windows-style levels: -15 idle, -2 lowest-but-one, 0 normal, 15 time-critical.
    enum
    {
        PRIORITY_DEFAULT = -2,
    };

    TUtThreadBase();
    virtual ~TUtThreadBase();
    TUtThreadBase(const TUtThreadBase&) = delete;
    TUtThreadBase& operator=(const TUtThreadBase&) = delete;

    virtual bool Start() = 0;
    virtual bool SetPriority(int iPriority) = 0;
    virtual void Terminate() = 0;
    virtual void Wait() = 0;

    bool IsStarted() const { return m_pState->bStarted; }
    bool IsFinished() const { return m_pState->bFinished; }
    bool IsRunning() const { return m_pState->bRunning; }
    // Set before Start: the object then deletes itself when its run ends.
    void SetDeleteWhenDone(bool bOn) { m_pState->bDeleteWhenDone = bOn; }
    bool GetDeleteWhenDone() const { return m_pState->bDeleteWhenDone; }

    // Threads of this kind running in the process.
    static int32_t GetRunningCount() { return s_iRunning; }

protected:
    struct State
    {
        std::atomic<bool> bStarted{false};
        std::atomic<bool> bFinished{false};
        std::atomic<bool> bRunning{false};
        std::atomic<bool> bDeleteWhenDone{false};
        // Taken by whoever does a run's end bookkeeping first: the thread
        // itself, or Terminate on its behalf.
        std::atomic<bool> bEndTaken{false};
        // The object and each thread started on this block hold it.
        std::atomic<int32_t> iRefs{1};
    };
    static State* _Hold(State* pState);
    static void _Drop(State* pState);
    // The end of a run: the count falls, running clears, finished is set.
    // Once per run, whoever comes first; false for the one that came second.
    static bool _EndRun(State& state);

    State* m_pState;
    static std::atomic<int32_t> s_iRunning;
};

class TUtThread_Posix : public TUtThreadBase
{
public:
    // The runnable is not owned and must outlive the runs.
    explicit TUtThread_Posix(TUtRunnable* pRunnable);
    // Terminates a running thread.
    ~TUtThread_Posix() override;

    // Only when not running; false when no thread could be created.
    bool Start() override;
    // Kept for the next start; refused (false) while running.
    bool SetPriority(int iPriority) override;
    // Cancels a running thread (it ends at its next cancellation point, its
    // stack unwound), cuts it loose, and ends the run at once.
    void Terminate() override;
    // Joins a running thread.
    void Wait() override;

private:
    static void* _Main(void* pParam);

    TUtRunnable* m_pRunnable;
    pthread_t m_thread;
    bool m_bHasThread; // m_thread names the latest run's thread
    bool m_bJoinable;  // ... and it is still to be joined
    int m_iPriority;
};

// A thread for the runnable, to delete when done with it.
TUtThreadBase* TUtCreateThread(TUtRunnable* pRunnable);

// The local calendar time of a time value; false when it has none.
bool TUtClockLocalTime(time_t iTime, struct tm& rOut);
// Seconds since 1970.
int64_t TUtClockNow();
// The processor's time-stamp counter.
uint64_t TUtClockTsc();
