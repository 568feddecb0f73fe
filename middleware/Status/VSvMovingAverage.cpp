/*
 * Keeps a newest-first sample list cut to the time window, plus the plain mean of what remains.
 */
#include "Status/VSvMovingAverage.h"

#include <cstddef>

float VSvMovingAverage::Add(float fValue, float fDuration)
{
    m_kSamples.push_front({fDuration, fValue});
    float fTotal = 0.0f, fSum = 0.0f;
    size_t uKept = 0;
    for (; uKept < m_kSamples.size(); ++uKept)
    {
        fTotal += m_kSamples[uKept].fDuration;
        // With a window of 30 and durations 10, 10 and 15, the third sample reaches 35, so it and
        // every older sample are dropped.
        if (fTotal > m_fWindow)
            break;
        fSum += m_kSamples[uKept].fValue;
    }
    m_kSamples.resize(uKept);
    m_fAverage = uKept > 0 ? fSum / float(uKept) : 0.0f;
    return m_fAverage;
}
