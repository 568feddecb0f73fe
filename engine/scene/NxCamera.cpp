/*
 * Scales the camera range, reads and writes it as a property, and implements two moving cameras.
 * DebugCamera keeps its local position as the orbit target. Its PreUpdate either plays a queued
 * flight from three curves or spends its inertia through Coast, then swaps the eye into the local
 * position; PostUpdate must follow in the same frame to put the target back. The mouse handlers
 * only add to velocities, and they are ignored while a flight is queued. AnimatedCamera plays
 * position, rotation and field of view whenever its position curve is not empty.
 */
#include "scene/NxCamera.h"

#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "core/NxCore.h"

namespace Nx
{
void Camera::Update()
{
    // Only near and far are scaled; the field of view in z passes through unchanged. For example,
    // range (0.3, 100, 90) with world scale 2 gives (0.6, 200, 90).
    m_scaledRange.Set(m_range.x * m_fWorldScale, m_range.y * m_fWorldScale, m_range.z);
}

void Camera::SetScaledRange(const Vector3f& range)
{
    m_range.Set(range.x / m_fWorldScale, range.y / m_fWorldScale, range.z);
}

void Camera::WriteProperties(TreeNode* pEntry)
{
    pEntry->AddChild("Range")->Value().SetFloat3(m_range);
}

bool Camera::ReadProperty(const TreeNode* pEntry)
{
    if (!pEntry->Name().IsEqualNoCase("Range"))
        return false;
    if (pEntry->Value().IsFloat3())
        pEntry->Value().GetFloat3(m_range);
    return true;
}

namespace
{
// Threshold below which a summed motion, turn or dolly change counts as no movement, which lets
// inertia die out.
const float kMotionEpsilon = 1e-6f;
} // namespace

// ---------------------------------------------------------------- debug camera

void DebugCamera::SetDolly(float fDolly)
{
    // m_dolly holds (minimum, current, maximum); with limits 0 and 50, a request of 80 stores 50.
    m_dolly.y = ClampFloat(fDolly, m_dolly.x, m_dolly.z);
}

void DebugCamera::Stop(bool bClearTracks)
{
    // Stop(false) drops only the inertia and keeps the curves, so AnimateTo can still append to a
    // queued flight.
    m_bMoving = 0;
    m_velocity = Vector3f();
    m_angularVelocity = Vector2f();
    m_fDollyVelocity = 0;
    if (!bClearTracks)
        return;
    m_positionTrack.Clear();
    m_rotationTrack.Clear();
    m_dollyTrack.Clear();
    if (m_stopHook)
        m_stopHook(this);
}

void DebugCamera::AnimateTo(const Vector3f& target, const Quaternion& rotation, float fDolly, float fDuration)
{
    // Drops any coasting so it cannot fight the flight, but keeps the curves already queued.
    Stop(false);
    // With no flight queued, each curve is seeded with the current pose at the current time, so
    // the first leg starts where the camera is.
    if (m_positionTrack.IsEmpty())
    {
        float fNow = GetElapsedSeconds();
        m_positionTrack.AddPoint(fNow, m_localPosition);
        m_rotationTrack.AddPoint(fNow, Quaternion(m_localRotation.YAxis()));
        m_dollyTrack.AddPoint(fNow, m_dolly.y);
    }
    // Each leg ends its curve's duration after the previous end. For example, at 10 s a call with
    // duration 2 ends at 12, and a second call with duration 3 ends at 15.
    m_positionTrack.AddPoint(m_positionTrack.GetEndTime() + fDuration, target);
    m_rotationTrack.AddPoint(m_rotationTrack.GetEndTime() + fDuration, rotation);
    m_dollyTrack.AddPoint(m_dollyTrack.GetEndTime() + fDuration, fDolly);
}

void DebugCamera::AnimateTo(const Vector3f& target, const Vector3f& direction, float fDuration)
{
    AnimateTo(target, Quaternion(direction), m_dolly.y, fDuration);
}

void DebugCamera::AnimateTo(const Vector3f& target, const Vector3f& direction, float fDolly, float fDuration)
{
    AnimateTo(target, Quaternion(direction), fDolly, fDuration);
}

void DebugCamera::Scroll(float fX, float fY, float fDuration)
{
    // The offset is in world X and Y, and the current rotation and dolly are kept.
    AnimateTo(m_localPosition + Vector3f(fX, fY, 0), m_localRotation, m_dolly.y, fDuration);
}

float DebugCamera::GetMovementTime() const
{
    return MaxFloat(m_positionTrack.GetEndTime(),
                    MaxFloat(m_rotationTrack.GetEndTime(), m_dollyTrack.GetEndTime()));
}

void DebugCamera::Coast()
{
    m_bMoving = 0;
    Vector3f positionSum;
    Vector2f turnSum;
    float fDollySum = 0;
    // One damping step runs per elapsed millisecond, so the distance coasted does not depend on
    // the frame rate. For example, a velocity of 1 with damping 0.97 over 2 ms moves 1.97 and
    // leaves a velocity of 0.9409.
    for (uint32_t n = GetFrameMs(); n > 0; --n)
    {
        positionSum += m_velocity;
        m_velocity *= m_damping.x;
        turnSum += m_angularVelocity;
        m_angularVelocity *= m_damping.y;
        fDollySum += m_fDollyVelocity;
        m_fDollyVelocity *= m_damping.z;
    }
    // m_bMoving was cleared above and is set again only when some summed motion reaches the
    // threshold, so inertia stops once the sums become tiny.
    if (FloatAbs(positionSum.x) >= kMotionEpsilon || FloatAbs(positionSum.y) >= kMotionEpsilon ||
        FloatAbs(positionSum.z) >= kMotionEpsilon)
    {
        m_bMoving = 1;
        m_localPosition += positionSum;
    }
    if (FloatAbs(turnSum.x) > kMotionEpsilon)
    {
        m_bMoving = 1;
        // Yaw turns about world Z and is applied first, while pitch turns about the camera's own X
        // axis. Normalising after each turn keeps rounding from growing the quaternion.
        m_localRotation = Quaternion(Vector3f(0, 0, 1), turnSum.x) * m_localRotation;
        m_localRotation.Normalize();
    }
    if (FloatAbs(turnSum.y) > kMotionEpsilon)
    {
        m_bMoving = 1;
        m_localRotation = Quaternion(m_localRotation.GetXAxis(), turnSum.y) * m_localRotation;
        m_localRotation.Normalize();
    }
    // The dolly is clamped again whenever anything moved. It only counts as moving when the
    // clamped value really changes, so pushing against a limit ends the zoom.
    if (FloatAbs(fDollySum) > kMotionEpsilon || m_bMoving)
    {
        float fDolly = ClampFloat(m_dolly.y + fDollySum, m_dolly.x, m_dolly.z);
        if (FloatAbs(fDolly - m_dolly.y) > kMotionEpsilon)
        {
            m_bMoving = 1;
            m_dolly.y = fDolly;
        }
    }
    if (m_bMoving)
        m_bDirty = 1;
}

void DebugCamera::PreUpdate()
{
    // Nothing happens when there is no dirty flag, no inertia and no flight.
    if (!m_bDirty && !m_bMoving && m_positionTrack.IsEmpty())
        return;
    if (!m_positionTrack.IsEmpty())
    {
        float fNow = GetElapsedSeconds();
        m_localPosition = m_positionTrack.Evaluate(fNow, true);
        m_localRotation = m_rotationTrack.Evaluate(fNow, true);
        // Curve values can overshoot, so the dolly is clamped to its limits again.
        m_dolly.y = ClampFloat(m_dollyTrack.Evaluate(fNow, true), m_dolly.x, m_dolly.z);
        m_bDirty = 1;
        // Once past the end of the position curve, this frame's evaluated pose stays, all three
        // curves are cleared and the stop hook runs.
        if (fNow > m_positionTrack.GetEndTime())
            Stop(true);
    }
    else if (m_bMoving)
        Coast();
    // The eye sits behind the target along forward Y. For example, target (0,0,0), forward (0,1,0)
    // and dolly 50 give an eye at (0,-50,0).
    Vector3f eye = m_localPosition - m_localRotation.YAxis() * m_dolly.y;
    m_savedTarget = m_localPosition;
    m_localPosition = eye;
    m_bDirty = 1;
}

void DebugCamera::PostUpdate()
{
    // Without this restore, the next PreUpdate would treat the eye as the target and move it back
    // by another dolly length.
    m_localPosition = m_savedTarget;
}

void DebugCamera::WriteProperties(TreeNode* pEntry)
{
    Camera::WriteProperties(pEntry);
    pEntry->AddChild("Dolly")->Value().SetFloat3(m_dolly);
}

bool DebugCamera::ReadProperty(const TreeNode* pEntry)
{
    if (!pEntry->Name().IsEqualNoCase("Dolly"))
        return Camera::ReadProperty(pEntry);
    pEntry->Value().GetFloat3(m_dolly);
    return true;
}

bool DebugCamera::OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement)
{
    // Mouse motion is ignored during a flight, without a core, or with no movement given.
    if (!m_positionTrack.IsEmpty() || !m_pCore || !pMovement)
        return false;
    float dx = pMovement->x, dy = pMovement->y;
    if (m_pCore->IsKeyDown(KEY_MOUSE_LEFT))
    {
        m_bMoving = 1;
        // Turn speed is 0.0002 per pixel with the sign inverted, so 100 pixels to the right adds
        // -0.02 to the yaw velocity.
        m_angularVelocity.x -= dx * 0.0002f;
        m_angularVelocity.y -= dy * 0.0002f;
        return true;
    }
    if (m_pCore->IsKeyDown(KEY_MOUSE_RIGHT))
    {
        m_bMoving = 1;
        // The camera-space pan vector is combined with the current rotation before it is added to
        // the velocity.
        m_velocity += Vector3f(dx * 0.0025f, -dy * 0.0025f, 0) * m_localRotation;
        return true;
    }
    if (m_pCore->IsKeyDown(KEY_MOUSE_MIDDLE))
    {
        m_bMoving = 1;
        m_velocity += Vector3f(dx * 0.0025f, 0, -dy * 0.0025f) * m_localRotation;
        return true;
    }
    return false;
}

bool DebugCamera::OnMouseWheel(const Vector2i* pPosition, float fDelta)
{
    if (!m_positionTrack.IsEmpty() || !(FloatAbs(fDelta) > kMotionEpsilon))
        return false;
    m_bMoving = 1;
    // A positive wheel delta lowers the dolly velocity, which shortens the distance; a delta of 1
    // subtracts 0.02.
    m_fDollyVelocity -= fDelta * 0.02f;
    return true;
}

// ---------------------------------------------------------------- animated camera

void AnimatedCamera::PreUpdate()
{
    // These curves are never cleared here, so they keep being evaluated every frame after their
    // last point.
    if (m_positionTrack.IsEmpty())
        return;
    float fNow = GetElapsedSeconds();
    m_localPosition = m_positionTrack.Evaluate(fNow, true);
    m_localRotation = m_rotationTrack.Evaluate(fNow, true);
    // The field of view goes into the range's z, which Update then copies into the scaled range
    // unchanged.
    m_range.z = m_fieldOfViewTrack.Evaluate(fNow, true);
    m_bDirty = 1;
}

void AnimatedCamera::AnimateTo(const Vector3f& position, const Quaternion& rotation, float fFieldOfView,
                               float fDuration)
{
    // Seeds the curves the same way as DebugCamera, but there is no inertia here to stop first.
    if (m_positionTrack.IsEmpty())
    {
        float fNow = GetElapsedSeconds();
        m_positionTrack.AddPoint(fNow, m_localPosition);
        m_rotationTrack.AddPoint(fNow, m_localRotation);
        m_fieldOfViewTrack.AddPoint(fNow, m_range.z);
    }
    m_positionTrack.AddPoint(m_positionTrack.GetEndTime() + fDuration, position);
    m_rotationTrack.AddPoint(m_rotationTrack.GetEndTime() + fDuration, rotation);
    m_fieldOfViewTrack.AddPoint(m_fieldOfViewTrack.GetEndTime() + fDuration, fFieldOfView);
}
} // namespace Nx
