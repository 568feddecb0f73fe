#include "Utility/TUtThread.h"

#include "Utility/TUtReport.h"
#include "platform/Clock.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <new>

std::atomic<int32_t> TUtThreadBase::s_iRunning{0};

TUtThreadBase::TUtThreadBase() : m_pState(new State) {}

TUtThreadBase::~TUtThreadBase()
{
    _Drop(m_pState);
}

TUtThreadBase::State* TUtThreadBase::_Hold(State* pState)
{
    pState->iRefs.fetch_add(1, std::memory_order_relaxed);
    return pState;
}

void TUtThreadBase::_Drop(State* pState)
{
    if (pState->iRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete pState;
}

bool TUtThreadBase::_EndRun(State& state)
{
    if (state.bEndTaken.exchange(true))
        return false;
    --s_iRunning;
    state.bRunning = false;
    state.bFinished = true;
    return true;
}

namespace
{
// What a started thread holds: its own reference to the shared flags.
struct ThreadStart
{
    void* pState; // held for the thread; dropped by _Main
    TUtThreadBase* pThread;
    TUtRunnable* pRunnable;
    int iPriority;
};

// A lower level is a higher nice value. Raising a priority above the
// process's needs rights that a player lacks: it then stays as it is.
void ApplyPriority(int iPriority)
{
    if (iPriority > 15)
        iPriority = 15;
    if (iPriority < -15)
        iPriority = -15;
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    int iNice = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return;
    int iWanted = iNice - iPriority;
    iWanted = iWanted > 19 ? 19 : iWanted < -20 ? -20 : iWanted;
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(tid), iWanted);
}
} // namespace

TUtThread_Posix::TUtThread_Posix(TUtRunnable* pRunnable)
    : m_pRunnable(pRunnable), m_thread(), m_bHasThread(false), m_bJoinable(false),
      m_iPriority(PRIORITY_DEFAULT)
{
}

TUtThread_Posix::~TUtThread_Posix()
{
    Terminate();
    // A run that ended by itself still has its thread to collect.
    if (m_bJoinable)
        pthread_join(m_thread, nullptr);
}

void* TUtThread_Posix::_Main(void* pParam)
{
    TUtThreadBase* pDeleteLast = nullptr;
    {
        // Both go when the thread ends, by return or by cancellation (unwinding).
        struct Holder
        {
            ThreadStart* p;
            ~Holder()
            {
                _Drop(static_cast<State*>(p->pState));
                delete p;
            }
        } start{static_cast<ThreadStart*>(pParam)};
        State& state = *static_cast<State*>(start.p->pState);
        ApplyPriority(start.p->iPriority);
        if (start.p->pRunnable != nullptr)
            start.p->pRunnable->Run();
        if (_EndRun(state) && state.bDeleteWhenDone)
            pDeleteLast = start.p->pThread;
    }
    // The object goes last: whoever waits for its end finds every record of
    // the run already freed (a process may end right after it).
    delete pDeleteLast;
    return nullptr;
}

bool TUtThread_Posix::Start()
{
    if (m_pState->bRunning)
        return false;
    // A run ended by itself but not joined yet.
    if (m_bJoinable)
    {
        pthread_join(m_thread, nullptr);
        m_bJoinable = false;
    }
    m_bHasThread = false;
    ThreadStart* pStart = new (std::nothrow) ThreadStart{m_pState, this, m_pRunnable, m_iPriority};
    if (pStart == nullptr)
        return false;
    m_pState->bStarted = true;
    m_pState->bRunning = true;
    m_pState->bFinished = false;
    m_pState->bEndTaken = false;
    ++s_iRunning;
    const bool bSelfDeleting = m_pState->bDeleteWhenDone;
    _Hold(m_pState);
    // A thread that deletes its object is created detached: the object may be
    // gone before pthread_create returns, so nothing of it is touched after.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, bSelfDeleting ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    pthread_t thread;
    const int iError = pthread_create(&thread, &attr, &_Main, pStart);
    pthread_attr_destroy(&attr);
    if (bSelfDeleting && iError == 0)
        return true;
    if (iError != 0)
    {
        _Drop(m_pState);
        delete pStart;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtThread::Start()", "thread_handle");
        _EndRun(*m_pState);
        m_pState->bFinished = false;
        return false;
    }
    m_thread = thread;
    m_bHasThread = true;
    m_bJoinable = true;
    return true;
}

bool TUtThread_Posix::SetPriority(int iPriority)
{
    if (m_pState->bRunning)
        return false;
    m_iPriority = iPriority;
    return true;
}

void TUtThread_Posix::Terminate()
{
    if (!m_pState->bRunning || !m_bHasThread)
        return;
    pthread_cancel(m_thread);
    if (m_bJoinable)
        pthread_detach(m_thread);
    m_bJoinable = false;
    m_bHasThread = false;
    _EndRun(*m_pState);
    // A later start gets a fresh block; the cut-loose thread keeps the old one.
    State* pFresh = new State;
    pFresh->bStarted = true;
    pFresh->bFinished = true;
    pFresh->bDeleteWhenDone = m_pState->bDeleteWhenDone.load();
    _Drop(m_pState);
    m_pState = pFresh;
}

void TUtThread_Posix::Wait()
{
    if (!m_bJoinable)
        return;
    pthread_join(m_thread, nullptr);
    m_bJoinable = false;
    m_bHasThread = false;
    m_pState->bRunning = false;
}

TUtThreadBase* TUtCreateThread(TUtRunnable* pRunnable)
{
    return new TUtThread_Posix(pRunnable);
}

bool TUtClockLocalTime(time_t iTime, struct tm& rOut)
{
    return localtime_r(&iTime, &rOut) != nullptr;
}

int64_t TUtClockNow()
{
    return static_cast<int64_t>(time(nullptr));
}

uint64_t TUtClockTsc()
{
    return plat::ReadTsc();
}
