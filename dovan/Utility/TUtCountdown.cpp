/*
 * Counts time steps until a duration is reached and drives a linear change from a start value to a
 * target. TUtTimedLerp keeps a TUtCountdown whose elapsed time sets how far along the change is.
 */
#include "Utility/TUtCountdown.h"

bool TUtCountdown::Add(float fDt)
{
    m_fElapsed += fDt;
    if (m_fElapsed < m_fDuration)
        return false;
    m_fElapsed = 0;
    return true;
}

void TUtCountdown::Set(float fDuration)
{
    m_fDuration = fDuration;
    m_fElapsed = 0;
}

TUtTimedLerp::TUtTimedLerp(float fDuration)
    : m_iDirection(0), m_Countdown(fDuration), m_fStart(0), m_fDelta(0), m_fCurrent(0)
{
}

void TUtTimedLerp::Start(float fDuration, const float* pfTarget, const float* pfFrom)
{
    m_Countdown.Set(fDuration);
    Start(pfTarget, pfFrom);
}

void TUtTimedLerp::Start(const float* pfTarget, const float* pfFrom)
{
    m_fCurrent = m_fStart = *pfFrom;
    m_fDelta = *pfTarget - *pfFrom;
    // A zero delta still counts as direction 1, so the change stays active until the countdown
    // finishes.
    m_iDirection = m_fDelta < 0 ? -1 : 1;
    m_Countdown.Reset();
}

float TUtTimedLerp::Update(float fDt)
{
    if (m_iDirection == 0)
        return m_fCurrent;
    if (m_Countdown.Add(fDt))
    {
        m_iDirection = 0;
        // Add has already reset elapsed to 0, so GetValue would give the start here; the target is
        // set directly and exactly.
        m_fCurrent = m_fStart + m_fDelta;
    }
    else
        m_fCurrent = GetValue();
    return m_fCurrent;
}

float TUtTimedLerp::GetValue() const
{
    float fDuration = m_Countdown.GetDuration();
    if (fDuration <= 0)
        return m_fStart + m_fDelta;
    // For start 10, delta 20, elapsed 0.25 of a duration of 1, the result is 10 + 20 * 0.25 = 15.
    return m_fStart + m_fDelta * m_Countdown.GetElapsed() / fDuration;
}
