// A countdown and a timed change, both driven by the time steps a timer
// callback receives rather than by a clock of their own.
#pragma once

// Accumulates time steps and reports once when the duration is reached, then
// starts again from zero (time beyond the duration is dropped).
class TUtCountdown
{
public:
    explicit TUtCountdown(float fDuration = 0) : m_fElapsed(0), m_fDuration(fDuration) {}

    // True (and elapsed back to 0) when the elapsed time reaches the duration.
    bool Add(float fDt);
    void Reset() { m_fElapsed = 0; }
    // New duration, elapsed 0.
    void Set(float fDuration);
    float GetElapsed() const { return m_fElapsed; }
    float GetDuration() const { return m_fDuration; }

private:
    float m_fElapsed;
    float m_fDuration;
};

// Moves a float linearly from a start value to a target over a duration.
class TUtTimedLerp
{
public:
    explicit TUtTimedLerp(float fDuration = 0);

    // Runs from *pfFrom to *pfTarget over fDuration seconds.
    void Start(float fDuration, const float* pfTarget, const float* pfFrom);
    // The same over the present duration.
    void Start(const float* pfTarget, const float* pfFrom);
    // Advances by fDt and returns the current value; once the duration is
    // reached the value is exactly the target and the change is idle.
    float Update(float fDt);
    // start + delta * elapsed / duration (the target for a zero duration).
    float GetValue() const;
    // The current value as the last Start or Update left it.
    float GetCurrent() const { return m_fCurrent; }
    // Idle: never started, or the target has been reached.
    bool IsIdle() const { return m_iDirection == 0; }
    // 1 towards a larger or equal value, -1 towards a smaller one, 0 idle.
    int GetDirection() const { return m_iDirection; }
    const TUtCountdown& GetCountdown() const { return m_Countdown; }

private:
    int m_iDirection;
    TUtCountdown m_Countdown;
    float m_fStart;
    float m_fDelta;
    float m_fCurrent;
};
