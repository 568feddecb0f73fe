/*
 * Plays the position, rotation and scale curves on the engine clock before each update, writing
 * their values into the relative transform and ending each curve once the clock has passed it.
 */
#include "scene/NxAnimatable.h"

#include "basic/NxPlatform.h"

namespace Nx
{
// Ends the curve when the time is past its last point.
template <typename Track> void Animatable::EndIfPast(Track& track, float fNow, uint32_t uChannel)
{
    // At a time exactly equal to the end, the curve is still applied and kept; it is emptied only
    // in a later frame.
    if (!(fNow > track.GetEndTime()))
        return;
    track.Clear();
    if (m_onTrackEnd)
        m_onTrackEnd(this, uChannel);
}

void Animatable::PreUpdate()
{
    float fNow = GetElapsedSeconds();
    if (!m_positionTrack.IsEmpty())
    {
        // The value is applied before the end check, so the last frame of a curve still writes its
        // final pose.
        SetRelativePosition(m_positionTrack.Evaluate(fNow, false));
        EndIfPast(m_positionTrack, fNow, CHANNEL_POSITION);
    }
    if (!m_rotationTrack.IsEmpty())
    {
        SetRelativeRotation(m_rotationTrack.Evaluate(fNow, false));
        EndIfPast(m_rotationTrack, fNow, CHANNEL_ROTATION);
    }
    if (!m_scaleTrack.IsEmpty())
    {
        SetRelativeScale(m_scaleTrack.Evaluate(fNow, false));
        EndIfPast(m_scaleTrack, fNow, CHANNEL_SCALE);
    }
}

void Animatable::StopTracks(bool bPosition, bool bRotation, bool bScale)
{
    if (bPosition)
        m_positionTrack.Clear();
    if (bRotation)
        m_rotationTrack.Clear();
    if (bScale)
        m_scaleTrack.Clear();
}
} // namespace Nx
