// The mean of the newest samples whose durations together stay within a time
// window: the 30-second averages of the server status.
#pragma once

#include <deque>

class VSvMovingAverage
{
public:
    explicit VSvMovingAverage(float fWindow) : m_fWindow(fWindow) {}

    // Puts the sample in front, keeps the newest ones whose durations add up
    // to no more than the window and answers their mean (0.0 when none is
    // left, as after a single sample longer than the window).
    float Add(float fValue, float fDuration);
    float GetAverage() const { return m_fAverage; }
    // Drops every sample; the last average stays.
    void Clear() { m_kSamples.clear(); }

    float GetWindow() const { return m_fWindow; }
    int GetSampleCount() const { return int(m_kSamples.size()); }

private:
    struct Sample
    {
        float fDuration;
        float fValue;
    };

    float m_fWindow;
    float m_fAverage = 0.0f;
    // Newest first.
    std::deque<Sample> m_kSamples;
};
