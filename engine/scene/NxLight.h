// Lights of the scene: a directional light that shines everywhere from one
// direction, and a point light with a range. Each keeps its settings and
// derives from them the parameter block the renderer reads; a light that can
// contribute puts its block in the scene's light list when culled. Colour
// alphas carry brightness, range and power to whatever reads the colours.
#pragma once

#include "render/NxILight.h"
#include "scene/NxObject.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_DIRECTIONAL_LIGHT, "Directional Light");
NX_CLASS_NAME(CLASS_POINT_LIGHT, "Point Light");

// The colour settings both lights keep; each light derives its own block.
class LightBase : public Object
{
public:
    const Color3f& GetAmbient() const { return m_ambient; }
    const Color3f& GetDiffuse() const { return m_diffuse; }
    const Color3f& GetSpecular() const { return m_specular; }
    float GetBrightness() const { return m_fBrightness; }
    // Each colour setter recomputes the parameters, even for an unchanged value.
    void SetAmbient(const Color3f& c);
    void SetDiffuse(const Color3f& c);
    void SetSpecular(const Color3f& c);

protected:
    virtual void Derive() = 0;
    // "Ambient", "Diffuse", "Specular" as colours, "Brightness" as a float.
    bool ReadLightProperty(const TreeNode* pEntry);
    void WriteLightProperties(TreeNode* pEntry) const;
    virtual void SetBrightnessValue(float f) = 0;

    Color3f m_ambient;
    Color3f m_diffuse = Color3f(1, 1, 1);
    Color3f m_specular = Color3f(1, 1, 1);
    float m_fBrightness = 1.0f;
};

class DirectionalLight : public LightBase
{
public:
    // The renderer's view of the light.
    class Params : public ILight
    {
    public:
        uint32_t GetType() const override { return TYPE_DIRECTIONAL; }
        const Color4f* GetAmbient() const override { return &ambient; }
        const Color4f* GetDiffuse() const override { return &diffuse; }
        const Color4f* GetSpecular() const override { return &specular; }
        const Vector3f* GetPosition() const override { return &position; }
        const Vector3f* GetDirection() const override { return &direction; }
        const Vector3f* GetAttenuation() const override { return nullptr; }
        const LightSpot* GetSpot() const override { return nullptr; }

        Vector3f position;
        Vector3f direction;
        Color4f ambient, diffuse, specular;
    };

    DirectionalLight();
    ClassID GetClassID() const override { return CLASS_DIRECTIONAL_LIGHT; }
    bool IsOfClass(ClassID id) const override
    {
        return id == CLASS_DIRECTIONAL_LIGHT || Object::IsOfClass(id);
    }
    // Place and direction (the world rotation's Y axis); colours stay.
    void Update() override;
    // Lit: in the list, whatever the parent's visibility and the frustum.
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override;
    void WriteProperties(TreeNode* pEntry) override;
    bool ReadProperty(const TreeNode* pEntry) override;

    // Recomputes the parameters, even for an unchanged value.
    void SetBrightness(float f);
    const Params& GetParams() const { return m_params; }

private:
    void Derive() override;
    void SetBrightnessValue(float f) override { SetBrightness(f); }

    Params m_params;
};

class PointLight : public LightBase
{
public:
    class Params : public DirectionalLight::Params
    {
    public:
        uint32_t GetType() const override { return TYPE_POINT; }
        const Vector3f* GetAttenuation() const override { return &attenuation; }

        Vector3f attenuation;
    };

    PointLight();
    ClassID GetClassID() const override { return CLASS_POINT_LIGHT; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_POINT_LIGHT || Object::IsOfClass(id); }
    // Place, direction, and the range scaled by the world scale.
    void Update() override;
    // Lit, with a range, under a visible parent and touching the frustum.
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override;
    void WriteProperties(TreeNode* pEntry) override;
    bool ReadProperty(const TreeNode* pEntry) override;

    float GetRange() const { return m_fRange; }
    float GetPower() const { return m_fPower; }
    // Only a different value (NaN always differs) recomputes.
    void SetBrightness(float f);
    void SetRange(float f);
    // Raised to 1.0 at least (NaN passes as it is).
    void SetPower(float f);
    const Params& GetParams() const { return m_params; }

private:
    void Derive() override;
    void SetBrightnessValue(float f) override { SetBrightness(f); }
    void DeriveAttenuation();

    float m_fRange = 10.0f;
    float m_fPower = 2.0f;
    Params m_params;
};
} // namespace Nx
