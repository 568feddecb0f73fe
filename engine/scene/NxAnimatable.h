// A scene object that moves, turns and scales along curves keyed on the
// engine clock. Each frame applies the current value of every running curve;
// a curve ends (emptied, callback told its channel) in the first frame past
// its last point.
#pragma once

#include "scene/NxObject.h"
#include "scene/NxSpline.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_ANIMATABLE, "Animatable");

class Animatable : public Object
{
public:
    enum : uint32_t
    {
        CHANNEL_POSITION = 0,
        CHANNEL_ROTATION = 1,
        CHANNEL_SCALE = 2,
    };
    typedef fastdelegate::FastDelegate<void(Animatable*, uint32_t)> TrackEndHook;

    ClassID GetClassID() const override { return CLASS_ANIMATABLE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_ANIMATABLE || Object::IsOfClass(id); }
    void PreUpdate() override;
    // Empties the chosen curves; no callback.
    void StopTracks(bool bPosition, bool bRotation, bool bScale);

    SplineV& GetPositionTrack() { return m_positionTrack; }
    SplineQ& GetRotationTrack() { return m_rotationTrack; }
    SplineF& GetScaleTrack() { return m_scaleTrack; }
    void SetTrackEndHook(const TrackEndHook& hook) { m_onTrackEnd = hook; }

private:
    template <typename Track> void EndIfPast(Track& track, float fNow, uint32_t uChannel);

    SplineV m_positionTrack;
    SplineQ m_rotationTrack;
    SplineF m_scaleTrack;
    TrackEndHook m_onTrackEnd;
};
} // namespace Nx
