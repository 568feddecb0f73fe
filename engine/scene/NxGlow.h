// A glow sprite: a camera-facing textured square at a light source, a halo in
// the "Glow" pass and a flare in the "Glare" pass. A point glow stands at its
// own position; a directional glow stands for a light infinitely far along its
// forward axis and is drawn near the far plane. The flare fades in and out
// over an eighth of a second as the occlusion test of the light's position
// against the depth buffer says; under a light object the glow takes that
// light's colour.
#pragma once

#include "basic/NxMatrix.h"
#include "scene/NxObject.h"

namespace Nx
{
class ITexture;

NX_CLASS_NAME(CLASS_GLOW, "Glow");

class Glow : public Object
{
public:
    enum : int32_t
    {
        TYPE_POINT = 0,
        TYPE_DIRECTIONAL = 1,
    };
    // A fade lasts 1 / FADE_RATE seconds.
    static constexpr float FADE_RATE = 8.0f;

    Glow() {}

    ClassID GetClassID() const override { return CLASS_GLOW; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_GLOW || Object::IsOfClass(id); }
    // Moves the flare's visibility toward its target.
    void Update() override;
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override;
    uint32_t Render(IGraphics* pGraphics, ITechnique* pTechnique, bool bFlipCulling) override;
    void WriteProperties(TreeNode* pEntry) override;
    bool ReadProperty(const TreeNode* pEntry) override;

    // A different target starts a new fade from the current visibility.
    void SetTargetVisibility(float fVisibility);
    // The textures belong to the graphics object.
    void SetBackground(ITexture* pTexture) { m_pBackground = pTexture; }
    void SetForeground(ITexture* pTexture) { m_pForeground = pTexture; }
    ITexture* GetBackground() const { return m_pBackground; }
    ITexture* GetForeground() const { return m_pForeground; }
    int32_t GetType() const { return m_iType; }
    void SetType(int32_t iType) { m_iType = iType; }
    const Color4f& GetColor() const { return m_color; }
    void SetColor(const Color4f& color) { m_color = color; }
    float GetMagnification() const { return m_fMagnification; }
    void SetMagnification(float f) { m_fMagnification = f; }
    float GetVisibility() const { return m_fVisibility; }
    float GetVisibilityTarget() const { return m_fVisibilityTarget; }
    const Matrix44& GetTransform() const { return m_transform; }

    // Tests: fetch the two pass techniques again at the next draw.
    static void ForgetTechniques();

private:
    // The square's model-view matrix: at the glow's place in view space, facing the camera.
    void BuildTransform(IGraphics* pGraphics, const Vector3f& cameraPosition, float fFar);
    // The colour drawn: the glow's own, or its parent light's diffuse colour.
    Color4f DrawColor() const;

    int32_t m_iType = TYPE_POINT;
    Color4f m_color = Color4f(1, 1, 1, 1);
    float m_fMagnification = 4.0f;
    ITexture* m_pBackground = nullptr;
    ITexture* m_pForeground = nullptr;
    float m_fVisibilityFrom = 0;
    float m_fVisibility = 0;
    float m_fVisibilityTarget = 0;
    float m_fFadeStart = 0;
    Matrix44 m_transform;
    // The square's corners, kept for the draw from client memory.
    float m_afCorners[8] = {};
};
} // namespace Nx
