// Clocks of the platform: the monotonic clock (nanoseconds), the processor's
// time-stamp counter and sleeping, all behind one replaceable source so that
// tests drive time by hand instead of sleeping.
#pragma once

#include <cstdint>
#include <vector>

namespace plat
{

// Where the clocks come from. The default reads CLOCK_MONOTONIC and the
// time-stamp counter and sleeps for real.
class IClockSource
{
public:
    virtual ~IClockSource() = default;
    // Nanoseconds on a clock that never goes back; false when it cannot be read.
    virtual bool ReadMonotonic(int64_t& riNanoseconds) = 0;
    // The time-stamp counter (or the stand-in of ReadTsc below).
    virtual uint64_t ReadTsc() = 0;
    virtual void SleepMilliseconds(uint32_t uMilliseconds) = 0;
    // Whether ReadTsc is a real time-stamp counter.
    virtual bool HasTsc() = 0;
};

// Ticks of the monotonic clock per second.
constexpr int64_t kMonotonicFrequency = 1000000000;

// Installs a source; nullptr restores the system's. Returns the previous one
// (nullptr when that was the system's). The source must outlive its use.
IClockSource* SetClockSource(IClockSource* pSource);

bool ReadMonotonic(int64_t& riNanoseconds);
// Monotonic nanoseconds, 0 when the clock cannot be read.
int64_t MonotonicNanoseconds();
// The processor's time-stamp counter. Where the processor has none, monotonic
// nanoseconds stand in, and HasTsc says so.
uint64_t ReadTsc();
bool HasTsc();
// Sleeps at least the given milliseconds (resumed after signals).
void SleepMilliseconds(uint32_t uMilliseconds);

// A clock moved by hand, for tests. Its time-stamp counter runs at a chosen
// rate, optionally a different one while "sleeping"; a sleep moves the clock
// on by the slept time. Each monotonic read can move time on by a fixed step,
// which lets code that waits in a loop on the clock finish.
class ManualClock : public IClockSource
{
public:
    // Starts at one second so that a zero reading is never mistaken for unset.
    ManualClock();

    bool ReadMonotonic(int64_t& riNanoseconds) override;
    uint64_t ReadTsc() override;
    void SleepMilliseconds(uint32_t uMilliseconds) override;
    bool HasTsc() override { return m_bHasTsc; }

    void AdvanceNanoseconds(int64_t iNanoseconds);
    void AdvanceSeconds(double dSeconds);
    int64_t Now() const { return m_iNow; }

    void SetTscRate(double dTicksPerSecond) { m_dTscRate = dTicksPerSecond; }
    void SetTscRateWhileSleeping(double dTicksPerSecond) { m_dSleepTscRate = dTicksPerSecond; }
    void SetAdvancePerRead(int64_t iNanoseconds) { m_iPerRead = iNanoseconds; }
    void SetFailing(bool bFail) { m_bFail = bFail; }
    void SetHasTsc(bool bHasTsc) { m_bHasTsc = bHasTsc; }

    // Every sleep asked for, in milliseconds, oldest first.
    const std::vector<uint32_t>& Sleeps() const { return m_kSleeps; }
    void ClearSleeps() { m_kSleeps.clear(); }

private:
    int64_t m_iNow;
    double m_dTsc;
    double m_dTscRate;
    double m_dSleepTscRate;
    int64_t m_iPerRead;
    bool m_bFail;
    bool m_bHasTsc;
    std::vector<uint32_t> m_kSleeps;
};

// Installs a source for the lifetime of the object and restores the previous one.
class ScopedClockSource
{
public:
    explicit ScopedClockSource(IClockSource& rSource) : m_pPrevious(SetClockSource(&rSource)) {}
    ~ScopedClockSource() { SetClockSource(m_pPrevious); }
    ScopedClockSource(const ScopedClockSource&) = delete;
    ScopedClockSource& operator=(const ScopedClockSource&) = delete;

private:
    IClockSource* m_pPrevious;
};

} // namespace plat
