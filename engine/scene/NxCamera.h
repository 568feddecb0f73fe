// The scene object the core looks through: its world position and rotation
// place the eye (looking along local +Y, with +Z up) and its range gives the
// near plane, far plane and field of view in degrees.
#pragma once

#include "scene/NxObject.h"
#include "scene/NxSpline.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_CAMERA, "Camera");
NX_CLASS_NAME(CLASS_DEBUG_CAMERA, "Debug Camera");
NX_CLASS_NAME(CLASS_ANIMATED_CAMERA, "Animated Camera");

class Camera : public Object
{
public:
    Camera() {}

    ClassID GetClassID() const override { return CLASS_CAMERA; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_CAMERA || Object::IsOfClass(id); }
    // The scaled range: near and far times the world scale.
    void Update() override;
    void WriteProperties(TreeNode* pEntry) override;
    // "Range": a Float3 becomes the range; the entry is consumed whatever its value.
    bool ReadProperty(const TreeNode* pEntry) override;

    // Input forwarded by the client's hooks; the base camera takes none.
    virtual bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bDown) { return false; }
    virtual bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) { return false; }
    virtual bool OnMouseWheel(const Vector2i* pPosition, float fDelta) { return false; }

    const Vector3f& GetRange() const { return m_range; }
    void SetRange(const Vector3f& range) { m_range = range; }
    const Vector3f& GetScaledRange() const { return m_scaledRange; }
    // The inverse of the update: near and far divided by the world scale.
    void SetScaledRange(const Vector3f& range);

protected:
    Vector3f m_range = Vector3f(0.3f, 100.0f, 90.0f);
    Vector3f m_scaledRange;
};

// An orbiting camera: its local position is the target, and the eye sits
// "dolly" units behind it along the forward axis. Mouse input moves it with
// inertia integrated per elapsed millisecond; AnimateTo queues flights along
// time-keyed curves, and the stop hook hears when a flight ends.
class DebugCamera : public Camera
{
public:
    typedef fastdelegate::FastDelegate<void(DebugCamera*)> StopHook;

    ClassID GetClassID() const override { return CLASS_DEBUG_CAMERA; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_DEBUG_CAMERA || Camera::IsOfClass(id); }
    // Flies or coasts the target, then puts the eye in the local position
    // for the pass to place; PostUpdate puts the target back.
    void PreUpdate() override;
    void PostUpdate() override;
    void WriteProperties(TreeNode* pEntry) override;
    bool ReadProperty(const TreeNode* pEntry) override;
    // Left button: rotate; right: pan in the camera's XY plane; middle: move in
    // its XZ plane. False during a flight.
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    // Zooms; false during a flight.
    bool OnMouseWheel(const Vector2i* pPosition, float fDelta) override;

    // (minimum, current, maximum).
    const Vector3f& GetDolly() const { return m_dolly; }
    void SetDolly(const Vector3f& dolly) { m_dolly = dolly; }
    // The current distance, kept within the limits.
    void SetDolly(float fDolly);
    // Drops the inertia; with clearing, also the flight, and tells the stop hook.
    void Stop(bool bClearTracks);
    // Queues a leg to the target after any legs queued before.
    void AnimateTo(const Vector3f& target, const Quaternion& rotation, float fDolly, float fDuration);
    // The script forms: a look direction, keeping or giving the dolly.
    void AnimateTo(const Vector3f& target, const Vector3f& direction, float fDuration);
    void AnimateTo(const Vector3f& target, const Vector3f& direction, float fDolly, float fDuration);
    // Flies the target by (x, y) in the world's XY plane.
    void Scroll(float fX, float fY, float fDuration);
    // The end of the queued flight in engine seconds; 0 when none.
    float GetMovementTime() const;
    bool IsMoving() const { return m_bMoving != 0; }
    const Vector3f& GetVelocity() const { return m_velocity; }
    const Vector2f& GetAngularVelocity() const { return m_angularVelocity; }
    float GetDollyVelocity() const { return m_fDollyVelocity; }
    void SetStopHook(const StopHook& hook) { m_stopHook = hook; }

private:
    void Coast();

    Vector3f m_dolly = Vector3f(0, 0, 50.0f);
    Vector3f m_damping = Vector3f(0.97f, 0.97f, 0.99f);
    Vector3f m_velocity;
    Vector2f m_angularVelocity;
    Vector3f m_savedTarget;
    float m_fDollyVelocity = 0;
    uint8_t m_bMoving = 0;
    SplineV m_positionTrack;
    SplineQ m_rotationTrack;
    SplineF m_dollyTrack;
    StopHook m_stopHook;
};

// A camera that plays its position, rotation and field of view from curves
// on the engine clock.
class AnimatedCamera : public Camera
{
public:
    ClassID GetClassID() const override { return CLASS_ANIMATED_CAMERA; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_ANIMATED_CAMERA || Camera::IsOfClass(id); }
    // Nothing while the position track is empty.
    void PreUpdate() override;
    // Queues a move: starts from the current pose when nothing is queued.
    void AnimateTo(const Vector3f& position, const Quaternion& rotation, float fFieldOfView, float fDuration);
    SplineV& GetPositionTrack() { return m_positionTrack; }
    SplineQ& GetRotationTrack() { return m_rotationTrack; }
    SplineF& GetFieldOfViewTrack() { return m_fieldOfViewTrack; }

private:
    SplineV m_positionTrack;
    SplineQ m_rotationTrack;
    SplineF m_fieldOfViewTrack;
};
} // namespace Nx
