// Interval timers: elapsed float seconds since a restart, and whether an
// interval has passed. Both count on the monotonic clock: TUtTimer through a
// read that can fail, TUtFastTimer on a raw counter of nanoseconds whose rate
// is known from the start (no measurement holds up the first timer).
#pragma once

#include <cstdint>

int64_t TUtAbs64(int64_t iValue);

class TUtTimer
{
public:
    // A negative interval is never up, an interval of 0 always. The timer
    // counts from its construction.
    explicit TUtTimer(float fInterval = -1.0f);
    ~TUtTimer() {}

    // Seconds since the last restart; 0 when the clock cannot be read.
    float Elapsed() const;
    bool IsTimeUp() const;
    // With bKeepPhase the start moves on by exactly one interval, so a caller
    // that resets whenever the timer is up keeps its phase without drift;
    // otherwise the timer restarts now.
    void Reset(bool bKeepPhase);

    void SetInterval(float fInterval) { m_fInterval = fInterval; }
    float GetInterval() const { return m_fInterval; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }

    // Counts per second of the clock.
    static int64_t GetFrequency();

private:
    int64_t m_iStart;
    float m_fInterval;
    bool m_bEnabled;
};

class TUtFastTimer
{
public:
    // Takes the counter's rate when the process has not done so (at once).
    // The clock is not started: the first Reset starts it.
    explicit TUtFastTimer(float fInterval = -1.0f);
    ~TUtFastTimer() {}

    float Elapsed() const;
    bool IsTimeUp() const;
    void Reset(bool bKeepPhase);
    // Elapsed / interval; 0 for an interval of 0 or less.
    float GetProgress() const;

    void SetInterval(float fInterval) { m_fInterval = fInterval; }
    float GetInterval() const { return m_fInterval; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }
    // The process's verdict at construction time.
    bool WasUsable() const { return m_bUsable; }

    // Monotonic nanoseconds (0 when the clock cannot be read).
    static uint64_t ReadCounter();
    // Sets the counter's rate (GetTicksPerSecond: 1e9) and whether the clock
    // reads, unless that was done already and bForce is false. Nothing is
    // measured: fSeconds is ignored.
    static void Calibrate(float fSeconds, bool bForce);
    // Counts the processor's time-stamp counter against the monotonic clock
    // for fSeconds (half busy, half asleep), for the processor's speed; true
    // when the busy and the sleeping halves agree within a twentieth.
    static bool Measure(int64_t& riTicksPerSecond, float fSeconds);
    // False where the monotonic clock could not be read.
    static bool IsUsable();
    // Calibrated already and usable; never starts a calibration.
    static bool IsReady();
    static int64_t GetTicksPerSecond();

    // Refines the rate from another clock's account of the time that passed
    // since the previous call.
    static void StartTracking();
    static void Track(float fTimePass);

private:
    int64_t m_iStart;
    float m_fInterval;
    bool m_bEnabled;
    bool m_bUsable;
};

// One of the two clocks behind a common face.
class TUtTimerHolder
{
public:
    enum
    {
        KIND_BEST = 0, // the fast clock when its counter is usable
        KIND_FAST = 1,
        KIND_GENERAL = 2,
    };

    explicit TUtTimerHolder(int iKind);
    TUtTimerHolder(TUtTimer* pClock, bool bOwns);
    TUtTimerHolder(TUtFastTimer* pClock, bool bOwns);
    ~TUtTimerHolder();
    TUtTimerHolder(const TUtTimerHolder&) = delete;
    TUtTimerHolder& operator=(const TUtTimerHolder&) = delete;

    // Forwarded to the general clock when it is set, else to the fast clock.
    void Reset(bool bKeepPhase);
    float Elapsed() const;
    float GetInterval() const;

    TUtTimer* GetGeneral() const { return m_pGeneral; }
    TUtFastTimer* GetFast() const { return m_pFast; }

private:
    TUtTimer* m_pGeneral;
    TUtFastTimer* m_pFast;
    bool m_bOwns;
};
