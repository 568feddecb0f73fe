/*
 * Derives each light's renderer parameter block from its colour, brightness, range and power
 * settings, and puts lit lights into the cull context's light list. Every setter stores its value
 * and calls the virtual Derive; the point-light setters also rebuild the attenuation, so the block
 * is current before the next cull. Update copies the world position and the world rotation's Y
 * axis into the block, and a point light also re-derives there because its range is scaled by the
 * world scale. Property reading tries the shared colour and brightness keys first, and a point
 * light then falls through to Range and Power.
 */
#include "scene/NxLight.h"

#include "basic/NxBounds.h"
#include "basic/NxTreeNode.h"

namespace Nx
{
namespace
{
// Scales the three channels by k and stores a separate value in alpha; e.g. diffuse (1, 0.5, 0)
// with k 2 and alpha 1 gives (2, 1, 0, 1).
Color4f Scaled(const Color3f& c, float k, float fAlpha)
{
    return Color4f(c.r * k, c.g * k, c.b * k, fAlpha);
}

// Any of r, g, b not 0 (a NaN counts as not 0).
bool IsLit(const Color4f& c)
{
    return !(c.r == 0) || !(c.g == 0) || !(c.b == 0);
}

// Specular is not consulted, so a light with only a specular colour counts as unlit and never
// enters the list.
bool IsLit(const DirectionalLight::Params& params)
{
    return IsLit(params.diffuse) || IsLit(params.ambient);
}

// Each lit light gets a fresh entry at distance 0 that points at the light's own parameter block,
// which stays owned by the light.
void AppendLight(CullContext* pContext, ILight* pLight)
{
    ILight::Entry* pEntry = pContext->pLights->Append();
    pEntry->pLight = pLight;
    pEntry->fDistance = 0;
}
} // namespace

// ---------------------------------------------------------------- both

void LightBase::SetAmbient(const Color3f& c)
{
    m_ambient = c;
    Derive();
}

void LightBase::SetDiffuse(const Color3f& c)
{
    m_diffuse = c;
    Derive();
}

void LightBase::SetSpecular(const Color3f& c)
{
    m_specular = c;
    Derive();
}

bool LightBase::ReadLightProperty(const TreeNode* pEntry)
{
    const String& sKey = pEntry->Name();
    // Brightness goes through the virtual SetBrightnessValue, so each light's own SetBrightness
    // runs, with its own rule on unchanged values.
    if (sKey.IsEqualNoCase("Brightness"))
    {
        float f;
        if (!pEntry->Value().GetFloat(f))
            return false;
        SetBrightnessValue(f);
        return true;
    }
    // The key picks a setter through a member pointer; an unknown key leaves it null and returns
    // false before any value is read, which lets PointLight::ReadProperty go on to its own keys.
    void (LightBase::*pSetter)(const Color3f&) = nullptr;
    if (sKey.IsEqualNoCase("Ambient"))
        pSetter = &LightBase::SetAmbient;
    else if (sKey.IsEqualNoCase("Diffuse"))
        pSetter = &LightBase::SetDiffuse;
    else if (sKey.IsEqualNoCase("Specular"))
        pSetter = &LightBase::SetSpecular;
    Color3f c;
    if (!pSetter || !pEntry->Value().GetColor3(c))
        return false;
    (this->*pSetter)(c);
    return true;
}

void LightBase::WriteLightProperties(TreeNode* pEntry) const
{
    const Color3f* apColors[] = {&m_ambient, &m_diffuse, &m_specular};
    const char* const apcKeys[] = {"Ambient", "Diffuse", "Specular"};
    for (int i = 0; i < 3; ++i)
        pEntry->AddChild(apcKeys[i])
            ->Value()
            .SetFloat3(Vector3f(apColors[i]->r, apColors[i]->g, apColors[i]->b));
    pEntry->AddChild("Brightness")->Value().SetFloat(m_fBrightness);
}

// ---------------------------------------------------------------- directional

DirectionalLight::DirectionalLight()
{
    // The block is filled from the default settings at once, so a light culled before any setter
    // call already has its colours.
    Derive();
}

void DirectionalLight::Derive()
{
    // Ambient alpha carries the brightness, while diffuse and specular alpha are 1; e.g. white
    // diffuse at brightness 0.5 gives (0.5, 0.5, 0.5, 1).
    m_params.ambient = Scaled(m_ambient, m_fBrightness, m_fBrightness);
    m_params.diffuse = Scaled(m_diffuse, m_fBrightness, 1.0f);
    m_params.specular = Scaled(m_specular, m_fBrightness, 1.0f);
}

void DirectionalLight::SetBrightness(float f)
{
    m_fBrightness = f;
    Derive();
}

void DirectionalLight::Update()
{
    m_params.position = m_worldPosition;
    m_params.direction = m_worldRotation.YAxis();
}

bool DirectionalLight::Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue)
{
    if (!IsLit(m_params))
        return false;
    AppendLight(pContext, &m_params);
    return true;
}

void DirectionalLight::WriteProperties(TreeNode* pEntry)
{
    WriteLightProperties(pEntry);
}

bool DirectionalLight::ReadProperty(const TreeNode* pEntry)
{
    return ReadLightProperty(pEntry);
}

// ---------------------------------------------------------------- point

PointLight::PointLight()
{
    Derive();
    DeriveAttenuation();
}

void PointLight::Derive()
{
    m_params.ambient = Scaled(m_ambient, m_fBrightness, m_fBrightness);
    // Diffuse alpha carries the world-scaled range and specular alpha the power; e.g. range 10 at
    // world scale 2 with power 2 gives diffuse alpha 20 and attenuation (20, 2, 0).
    m_params.diffuse = Scaled(m_diffuse, m_fBrightness, m_fRange * m_fWorldScale);
    m_params.specular = Scaled(m_specular, m_fBrightness, m_fPower);
}

void PointLight::DeriveAttenuation()
{
    m_params.attenuation.Set(m_fRange * m_fWorldScale, m_fPower, 0);
}

void PointLight::SetBrightness(float f)
{
    if (f == m_fBrightness)
        return;
    m_fBrightness = f;
    Derive();
}

void PointLight::SetRange(float f)
{
    if (f == m_fRange)
        return;
    m_fRange = f;
    DeriveAttenuation();
    Derive();
}

void PointLight::SetPower(float f)
{
    if (f < 1.0f)
        f = 1.0f;
    if (f == m_fPower)
        return;
    m_fPower = f;
    DeriveAttenuation();
    Derive();
}

void PointLight::Update()
{
    m_params.position = m_worldPosition;
    m_params.direction = m_worldRotation.YAxis();
    // Re-derived on every update because the range is multiplied by m_fWorldScale, and no setter
    // runs when that scale changes.
    DeriveAttenuation();
    Derive();
}

bool PointLight::Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue)
{
    float fRadius = m_fRange * m_fWorldScale;
    // The range test is written negated so that a NaN radius also fails; a zero or negative range
    // keeps the light out of the list.
    if (!bParentVisible || !IsLit(m_params) || !(fRadius > 0.0001f))
        return false;
    // The light's sphere of influence, of radius equal to its scaled range, must touch the
    // frustum.
    if (!pContext->pFrustum->TestSphere(m_worldPosition, fRadius))
        return false;
    AppendLight(pContext, &m_params);
    return true;
}

void PointLight::WriteProperties(TreeNode* pEntry)
{
    WriteLightProperties(pEntry);
    pEntry->AddChild("Range")->Value().SetFloat(m_fRange);
    pEntry->AddChild("Power")->Value().SetFloat(m_fPower);
}

bool PointLight::ReadProperty(const TreeNode* pEntry)
{
    // Shared keys are tried first; only a key they reject is tried as Range or Power, and a value
    // that is not a float fails.
    if (ReadLightProperty(pEntry))
        return true;
    const String& sKey = pEntry->Name();
    bool bRange = sKey.IsEqualNoCase("Range");
    float f;
    if ((!bRange && !sKey.IsEqualNoCase("Power")) || !pEntry->Value().GetFloat(f))
        return false;
    if (bRange)
        SetRange(f);
    else
        SetPower(f);
    return true;
}
} // namespace Nx
