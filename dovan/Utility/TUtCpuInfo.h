// Processor clocks and loads for the system monitor. CPUInfo measures, for
// every processor the process may run on, its clock with a thread pinned to
// it, reads its rated clock, and computes loads from two samples of the
// kernel's processor times (/proc/stat).
#pragma once

#include <cstdint>
#include <vector>

// The clock of the processor the calling thread runs on, in MHz: time-stamp
// ticks during five busy waits of 50 ms, less the ticks of reading the clock.
class ClockMeasure
{
public:
    ClockMeasure();
    ~ClockMeasure() {}
    uint32_t GetValue() const { return m_uValue; }

private:
    uint32_t m_uValue;
};

class CPUInfo
{
public:
    // Measures the clocks (every processor at once, about a quarter of a
    // second), reads the rated clocks and takes the first load sample.
    CPUInfo();
    ~CPUInfo() {}
    CPUInfo(const CPUInfo&) = delete;
    CPUInfo& operator=(const CPUInfo&) = delete;

    // The processors the process may run on; every table is sized by it.
    int GetCount() const { return static_cast<int>(m_uCount); }
    // MHz; 0 for an index outside 0..count-1 and for a processor whose
    // measuring thread could not start or be pinned.
    int GetMeasuredClock(int i) const;
    int GetMaxClockSpeed(int i) const;
    // Percent busy between the last two samples; i == count is the total
    // over all of them. 0 outside 0..count.
    float GetLoad(int i) const;
    // The loads since the previous sample, then the next first sample.
    // Returns whether that sample was taken. After a failed sample the loads
    // stay as they were and a new first sample is taken.
    bool UpdateLoad();
    // One sample into array (size count * 2 + 2: each processor's idle and
    // total jiffies, then the totals, each modulo 2^32): 0 when it was read,
    // 1 when /proc/stat could not be read.
    int GetValue(uint32_t* puArray, uint32_t uSize);

    // The ids of the processors, in the order of the tables.
    const std::vector<int>& GetProcessors() const { return m_kProcessors; }

    // How one processor's clock is measured, on its pinned thread; the
    // default constructs a ClockMeasure. Null restores the default. Returns
    // the former function (null for the default).
    typedef uint32_t (*MeasureFunction)(int iProcessor);
    static MeasureFunction SetMeasureFunction(MeasureFunction pfnMeasure);

private:
    struct Context;
    static void* _ThreadProc(void* pArg);
    void _MeasureClocks();

    std::vector<int> m_kProcessors;
    std::vector<uint32_t> m_kRatedClock;
    std::vector<char> m_kFinished;
    std::vector<uint32_t> m_kMeasuredClock;
    std::vector<float> m_kLoad; // count + 1 entries
    uint32_t m_uCount;
    std::vector<uint32_t> m_kFirstSample;
    std::vector<uint32_t> m_kSecondSample;
    bool m_bInitForNextTerm;
};
