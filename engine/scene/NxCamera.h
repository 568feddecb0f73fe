// The scene object the core looks through: its world position and rotation
// place the eye (looking along local +Y, with +Z up) and its range gives the
// near plane, far plane and field of view in degrees.
#pragma once

#include "scene/NxObject.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_CAMERA, "Camera");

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
} // namespace Nx
