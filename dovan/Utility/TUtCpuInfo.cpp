/*
 * Measures each usable processor's clock and tracks processor loads. ClockMeasure counts
 * time-stamp ticks across timed monotonic-clock loops on the calling thread. CPUInfo's constructor
 * starts one thread per processor. Each thread waits at its own gate in a Context until it has
 * been pinned and opened, then measures and stores into the processor's slot. Loads come from the
 * idle and total times in two samples, and UpdateLoad turns the previous first sample into loads
 * and then takes a fresh first sample.
 */
#include "Utility/TUtCpuInfo.h"

#include "Utility/TUtReport.h"

#include "platform/Clock.h"
#include "platform/SystemFacts.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// ---- ClockMeasure

namespace
{
typedef void (*TimedFunction)(uint32_t uMilliseconds);

// The busy wait's or the overhead loop's cost, counted in time-stamp ticks read before and after
// the call.
uint64_t TimedRun(TimedFunction pfn, uint32_t uMilliseconds)
{
    const uint64_t uStart = plat::ReadTsc();
    pfn(uMilliseconds);
    return plat::ReadTsc() - uStart;
}

// The busy wait reads the monotonic clock until the time has passed. The
// overhead run does the same preparation and one further read, repeated only
// in the unlikely case that it lands exactly on the target: the busy wait's
// fixed work without the wait.
void ClockLoop(uint32_t uMilliseconds, bool bWait)
{
    int64_t iStart = 0, iNow = 0;
    if (!plat::ReadMonotonic(iStart))
        return;
    // The target is the monotonic clock's ticks for the given milliseconds. The frequency is
    // divided by 1000 first, so any remainder below one tick per millisecond is dropped. A failed
    // clock read returns early, which shortens the run.
    const int64_t iTarget = plat::kMonotonicFrequency / 1000 * uMilliseconds;
    do
    {
        if (!plat::ReadMonotonic(iNow))
            return;
    } while (bWait ? iNow - iStart < iTarget : iNow - iStart == iTarget);
}

void BusyWait(uint32_t uMilliseconds)
{
    ClockLoop(uMilliseconds, true);
}

void CounterOverhead(uint32_t uMilliseconds)
{
    ClockLoop(uMilliseconds, false);
}
} // namespace

ClockMeasure::ClockMeasure()
{
    // a sums the five busy waits and b the five overhead runs. Their difference, divided by 5
    // runs, 50 ms and 1000 µs per ms, gives ticks per microsecond, which is the MHz. For example,
    // 749,999,000 net ticks become 149,999,800, then 2,999,996, then 2999.
    uint64_t a = 0, b = 0;
    for (int i = 0; i < 5; ++i)
    {
        a += TimedRun(&BusyWait, 50);
        b += TimedRun(&CounterOverhead, 50);
    }
    // Ticks per microsecond over the 5 x 50 ms.
    m_uValue = a > b ? static_cast<uint32_t>((a - b) / 5 / 50 / 1000) : 0;
}

// ---- CPUInfo

namespace
{
// Ignores the processor id: it measures whichever processor the calling thread runs on, which is
// the pinned one when called from _ThreadProc.
uint32_t DefaultMeasure(int)
{
    ClockMeasure kMeasure;
    return kMeasure.GetValue();
}

std::atomic<CPUInfo::MeasureFunction> s_pfnMeasure{nullptr};
} // namespace

CPUInfo::MeasureFunction CPUInfo::SetMeasureFunction(MeasureFunction pfnMeasure)
{
    // The exchange is atomic, so measuring threads reading the function with load see either the
    // old value or the new one.
    return s_pfnMeasure.exchange(pfnMeasure);
}

// A measuring thread waits at its gate until it is pinned (or told to end).
struct CPUInfo::Context
{
    enum
    {
        WAIT,
        GO,
        CANCEL,
    };
    int iIndex; // 1-based
    CPUInfo* pOwner;
    pthread_t hThread;
    std::mutex kLock;
    std::condition_variable kGate;
    int iState = WAIT;

    // The state is set under the lock before notifying. Together with the predicate in
    // _ThreadProc's wait, this means an Open that comes before the thread reaches its wait is not
    // lost.
    void Open(int iNewState)
    {
        {
            std::lock_guard<std::mutex> kHold(kLock);
            iState = iNewState;
        }
        kGate.notify_one();
    }
};

void* CPUInfo::_ThreadProc(void* pArg)
{
    Context* pContext = static_cast<Context*>(pArg);
    int iState;
    {
        std::unique_lock<std::mutex> kHold(pContext->kLock);
        pContext->kGate.wait(kHold, [pContext] { return pContext->iState != Context::WAIT; });
        iState = pContext->iState;
    }
    // On CANCEL the thread ends without writing, so that processor keeps measured clock 0. Each
    // thread writes only its own index, and the tables were sized before any thread started.
    if (iState == Context::GO)
    {
        CPUInfo* pOwner = pContext->pOwner;
        const size_t i = static_cast<size_t>(pContext->iIndex - 1);
        MeasureFunction pfn = s_pfnMeasure.load();
        uint32_t uClock = pfn ? pfn(pOwner->m_kProcessors[i]) : DefaultMeasure(pOwner->m_kProcessors[i]);
        pOwner->m_kMeasuredClock[i] = uClock;
        pOwner->m_kFinished[i] = 1;
    }
    return nullptr;
}

void CPUInfo::_MeasureClocks()
{
    // Each thread is opened right after it is pinned, before the next one is created, so the
    // measurements overlap rather than run one after another.
    std::vector<Context*> kStarted;
    for (uint32_t i = 0; i < m_uCount; ++i)
    {
        Context* pContext = new Context;
        pContext->iIndex = static_cast<int>(i + 1);
        pContext->pOwner = this;
        if (!plat::StartThread(pContext->hThread, &_ThreadProc, pContext))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "Creat Thread Error\n");
            delete pContext;
            // A failed start or pin stops the loop, and later processors get no thread. A thread
            // that started but was not pinned is cancelled so that its join returns.
            break;
        }
        kStarted.push_back(pContext);
        if (!plat::PinThread(pContext->hThread, m_kProcessors[i]))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "", "SetThreadAffinityMask Error\n");
            pContext->Open(Context::CANCEL);
            break;
        }
        pContext->Open(Context::GO);
    }
    // Every started thread ends after its measurement; joining them is the
    // wait. A processor without a measuring thread counts as finished with clock 0.
    for (Context* pContext : kStarted)
    {
        pthread_join(pContext->hThread, nullptr);
        // The Context is deleted only after the join, because the thread reads it until it ends.
        delete pContext;
    }
    for (uint32_t i = 0; i < m_uCount; ++i)
        m_kFinished[i] = 1;
}

CPUInfo::CPUInfo() : m_uCount(0), m_bInitForNextTerm(false)
{
    if (!plat::UsableProcessors(m_kProcessors))
        m_kProcessors.clear();
    m_uCount = static_cast<uint32_t>(m_kProcessors.size());
    m_kRatedClock.assign(m_uCount, 0);
    m_kFinished.assign(m_uCount, 0);
    m_kMeasuredClock.assign(m_uCount, 0);
    m_kLoad.assign(m_uCount + 1, 0.0f);

    _MeasureClocks();
    plat::ReadRatedClocks(m_kProcessors, m_kRatedClock);

    m_kFirstSample.assign(m_uCount * 2 + 2, 0);
    m_kSecondSample.assign(m_uCount * 2 + 2, 0);
    // The first sample's slots are zero-filled before the read, so a processor missing from the
    // read keeps 0 there.
    m_bInitForNextTerm = GetValue(m_kFirstSample.data(), m_uCount * 2 + 2) == 0;
}

int CPUInfo::GetMeasuredClock(int i) const
{
    return i >= 0 && static_cast<uint32_t>(i) < m_uCount
               ? static_cast<int>(m_kMeasuredClock[static_cast<size_t>(i)])
               : 0;
}

int CPUInfo::GetMaxClockSpeed(int i) const
{
    return i >= 0 && static_cast<uint32_t>(i) < m_uCount
               ? static_cast<int>(m_kRatedClock[static_cast<size_t>(i)])
               : 0;
}

float CPUInfo::GetLoad(int i) const
{
    return i >= 0 && static_cast<uint32_t>(i) <= m_uCount ? m_kLoad[static_cast<size_t>(i)] : 0.0f;
}

int CPUInfo::GetValue(uint32_t* puArray, uint32_t uSize)
{
    std::vector<plat::CpuTimes> kTimes;
    std::vector<bool> kFound;
    if (!puArray || !plat::ReadCpuTimes(m_kProcessors, kTimes, kFound))
        return 1;
    uint64_t uIdle = 0, uTotal = 0;
    uint32_t k = 0;
    for (size_t i = 0; i < m_kProcessors.size(); ++i)
    {
        // A processor missing from this read keeps whatever its slots held before and is left out
        // of the totals. k is then short, which logs the size warning, yet the result is still 0.
        if (!kFound[i])
            continue;
        uIdle += kTimes[i].idle;
        uTotal += kTimes[i].total;
        // A slot pair is written only when both of its entries fit below uSize.
        if (2 * i + 1 < uSize)
        {
            puArray[2 * i] = static_cast<uint32_t>(kTimes[i].idle);
            puArray[2 * i + 1] = static_cast<uint32_t>(kTimes[i].total);
            k += 2;
        }
    }
    const size_t t = 2 * m_kProcessors.size();
    if (t + 1 < uSize)
    {
        puArray[t] = static_cast<uint32_t>(uIdle);
        puArray[t + 1] = static_cast<uint32_t>(uTotal);
        k += 2;
    }
    if (k != uSize)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CPUInfo::GetValue", "Size not match");
    return 0;
}

bool CPUInfo::UpdateLoad()
{
    const uint32_t uSize = m_uCount * 2 + 2;
    if (m_bInitForNextTerm && GetValue(m_kSecondSample.data(), uSize) == 0)
    {
        for (uint32_t j = 0; j <= m_uCount; ++j)
        {
            // Differences modulo 2^32 stay right across a counter's wrap.
            const uint32_t dt = m_kSecondSample[2 * j + 1] - m_kFirstSample[2 * j + 1];
            uint32_t didle = m_kSecondSample[2 * j] - m_kFirstSample[2 * j];
            // No time passed between the samples, so the load is 0 instead of a division by zero.
            if (dt == 0)
            {
                m_kLoad[j] = 0.0f;
                continue;
            }
            // I/O wait may step back a little; idle never exceeds the time that passed.
            if (didle > dt)
                didle = dt;
            // For example, dt = 400 and didle = 100 give 100 − 25 = 75 percent busy.
            m_kLoad[j] =
                static_cast<float>(100.0 - static_cast<double>(didle) / static_cast<double>(dt) * 100.0);
        }
    }
    // The first sample is read again rather than copied from the second, so the next period starts
    // at this read.
    m_bInitForNextTerm = GetValue(m_kFirstSample.data(), uSize) == 0;
    return m_bInitForNextTerm;
}
