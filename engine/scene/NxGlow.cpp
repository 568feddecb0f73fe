/*
 * Draws a light's glow as a camera-facing textured square in two passes. The "Glow" pass draws the
 * background halo at the world scale, and the "Glare" pass draws the foreground flare at scale
 * times magnification, faded by an occlusion test. Cull decides visibility and queues the object.
 * Render fetches both pass techniques into file-wide statics, tests occlusion and sets a fade
 * target, and Update then moves the visibility towards that target over time. The flare reuses the
 * transform built in the "Glow" pass when a halo exists, so that pass must come first in a frame.
 */
#include "scene/NxGlow.h"

#include "basic/NxBounds.h"
#include "basic/NxMath.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "render/NxIGraphics.h"
#include "render/NxVertexTypes.h"
#include "render/NxITexture.h"
#include "scene/NxLight.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
namespace
{

// The pass techniques, fetched at the first draw, with the graphics object
// they came from (another graphics object fetches them again).
IGraphics* s_pTechniqueSource = nullptr;
// Render compares the pass technique against these pointers to tell which pass is running.
ITechnique* s_pGlowTechnique = nullptr;
ITechnique* s_pGlareTechnique = nullptr;

// Texture coordinates paired with the four corners built in Render, two floats per corner.
const float s_afTexCoords[8] = {0, 0, 0, 1, 1, 1, 1, 0};
} // namespace

void Glow::ForgetTechniques()
{
    // Clearing the source forces the next Render to fetch both techniques again, even from the
    // same graphics object.
    s_pTechniqueSource = nullptr;
    s_pGlowTechnique = s_pGlareTechnique = nullptr;
}

void Glow::SetTargetVisibility(float fVisibility)
{
    // Repeating the current target does not restart the fade, so calling this on every frame keeps
    // the fade running.
    if (fVisibility == m_fVisibilityTarget)
        return;
    // The fade starts from wherever visibility is now, so reversing mid-fade does not jump.
    m_fVisibilityFrom = m_fVisibility;
    m_fVisibilityTarget = fVisibility;
    m_fFadeStart = GetElapsedSeconds();
}

void Glow::Update()
{
    // Within 1e-6 of the target the fade is done and is left alone.
    if (std::fabs(m_fVisibility - m_fVisibilityTarget) <= 1e-6f)
        return;
    // A linear fade that completes 1/FADE_RATE seconds after it starts; clamping k keeps it from
    // overshooting.
    float k = ClampFloat((GetElapsedSeconds() - m_fFadeStart) * FADE_RATE, 0.0f, 1.0f);
    m_fVisibility = (1 - k) * m_fVisibilityFrom + k * m_fVisibilityTarget;
}

bool Glow::Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue)
{
    // A hidden parent hides the glow without changing its fade target.
    if (!bParentVisible)
        return false;
    const float fScale = m_fWorldScale;
    const float fSize = fScale * m_fMagnification;
    // The sphere test uses the larger of the halo and flare sizes, so a magnification below 1
    // still tests the halo's size.
    const float fRadius = std::max(fSize, fScale);
    bool bVisible;
    if (m_iType != TYPE_POINT)
        bVisible = pContext->pCameraDirection->Dot(m_worldRotation.YAxis()) < 0;
    else
        bVisible = pContext->pFrustum->TestSphere(m_worldPosition, fRadius);
    // Drawable only when some texture has a positive size to be drawn at.
    bool bDrawable = (m_pBackground && fScale > 0) || (m_pForeground && fSize > 0);
    if (!bVisible || !bDrawable)
    {
        // Setting the target to 0 lets the flare fade out instead of vanishing.
        SetTargetVisibility(0);
        return false;
    }
    if (bEnqueue)
    {
        // The texture pointer, cut to 32 bits, is the sort key, so glows sharing a texture can be
        // grouped; directional glows get distance 0.
        ITexture* pKey = m_pBackground ? m_pBackground : m_pForeground;
        float fDistance =
            m_iType != TYPE_POINT ? 0.0f : (*pContext->pCameraPosition - m_worldPosition).MagnitudeSquared();
        pContext->pRenderables->Push(
            Renderable{this, 0, uint32_t(reinterpret_cast<uintptr_t>(pKey)), fDistance});
    }
    return true;
}

Color4f Glow::DrawColor() const
{
    const Object* pParent = GetParent();
    if (!pParent ||
        (pParent->GetClassID() != CLASS_DIRECTIONAL_LIGHT && pParent->GetClassID() != CLASS_POINT_LIGHT))
        return m_color;
    // A light parent's diffuse colour is scaled so its largest channel is 1: (0.5, 0.25, 0)
    // becomes (1, 0.5, 0); a black light gives white.
    const Color3f& diffuse = static_cast<const LightBase*>(pParent)->GetDiffuse();
    float fLargest = std::max(diffuse.r, std::max(diffuse.g, diffuse.b));
    if (std::fabs(fLargest) <= 1e-6f)
        return Color4f(1, 1, 1, 1);
    return Color4f(diffuse.r / fLargest, diffuse.g / fLargest, diffuse.b / fLargest, 1);
}

void Glow::BuildTransform(IGraphics* pGraphics, const Vector3f& cameraPosition, float fFar)
{
    // A directional glow sits the far distance out from the camera along its negative Y axis.
    Vector3f place =
        m_iType != TYPE_POINT ? cameraPosition - m_worldRotation.YAxis() * fFar : m_worldPosition;
    m_transform = pGraphics->GetViewMatrix();
    m_transform.Translate(place);
    // The rotation is reset after translating through the view matrix, so the square stays face-on
    // to the camera.
    m_transform.ResetRotation();
    // Scaling by a tenth of the far distance keeps a directional glow's apparent size fixed: with
    // far 1000 the square is scaled by 100.
    if (m_iType != TYPE_POINT)
        m_transform.ScaleRotation(fFar / 10);
}

uint32_t Glow::Render(IGraphics* pGraphics, ITechnique* pTechnique, bool)
{
    // The techniques are fetched again whenever a different graphics object draws.
    if (s_pTechniqueSource != pGraphics)
    {
        s_pTechniqueSource = pGraphics;
        s_pGlowTechnique = pGraphics->GetTechnique("Glow", true);
        s_pGlareTechnique = pGraphics->GetTechnique("Glare", true);
    }
    // The halo needs a background and the flare a foreground; any other pass draws nothing.
    const bool bHalo = pTechnique == s_pGlowTechnique && m_pBackground;
    const bool bFlare = pTechnique == s_pGlareTechnique && m_pForeground;
    if (!bHalo && !bFlare)
        return 0;
    float fSize = 0;
    const float fFar = pGraphics->GetCameraRange().y;
    const Vector3f cameraPosition = pGraphics->GetCameraPosition();
    pGraphics->SetShader(nullptr, false);
    pGraphics->SetADT(1.0f / 255.0f);
    Color4f color = DrawColor();
    if (bHalo)
    {
        fSize = m_fWorldScale;
        if (fSize > 0)
        {
            BuildTransform(pGraphics, cameraPosition, fFar);
            pGraphics->SetColor(ColorPair(color));
            pGraphics->SetTexture(m_pBackground);
        }
    }
    else
    {
        // The occlusion point is taken in world coordinates.
        pGraphics->ApplyViewMatrix();
        // A directional glow's occlusion point sits at 0.99 of the far distance, so it stays
        // inside the far plane.
        Vector3f point = m_iType != TYPE_POINT ? cameraPosition - m_worldRotation.YAxis() * (fFar * 0.99f)
                                               : m_worldPosition;
        // The occlusion result only sets the target; the visible change comes from Update over the
        // following frames.
        SetTargetVisibility(pGraphics->IsVisible(point) ? 1.0f : 0.0f);
        // Visibility scales the flare's size as well as its alpha, so an occluded flare shrinks as
        // it fades.
        fSize = m_fVisibility > 0 ? m_fWorldScale * m_fMagnification * m_fVisibility : 0.0f;
        if (fSize > 0)
        {
            // Without a halo no "Glow" pass builds the square's place: build it here.
            if (!m_pBackground)
                BuildTransform(pGraphics, cameraPosition, fFar);
            color.a *= m_fVisibility;
            pGraphics->SetColor(ColorPair(color));
            pGraphics->SetTexture(m_pForeground);
        }
    }
    // The negated test also skips a NaN size.
    if (!(fSize > 0))
        return 0;
    // m_transform comes from this frame's "Glow" pass or from BuildTransform above.
    pGraphics->LoadModelView(m_transform);
    const float afCorners[8] = {-fSize, fSize, -fSize, -fSize, fSize, -fSize, fSize, fSize};
    // The corners are copied into the member array that the position stream points at.
    std::copy(afCorners, afCorners + 8, m_afCorners);
    // The colour comes from SetColor, so the colour stream is cleared along with the other unused
    // ones.
    for (uint32_t uAttribute : {ATTRIBUTE_COLOR, ATTRIBUTE_NORMAL, ATTRIBUTE_TANGENT, ATTRIBUTE_TEXCOORD1})
        pGraphics->SetVertexStream(uAttribute, nullptr, nullptr, 0, 0, 0);
    pGraphics->SetVertexStream(ATTRIBUTE_TEXCOORD0, nullptr, s_afTexCoords, COMPONENT_FLOAT, 2, 8);
    pGraphics->SetVertexStream(ATTRIBUTE_POSITION, nullptr, m_afCorners, COMPONENT_FLOAT, 2, 8);
    return pGraphics->DrawArrays(PRIMITIVE_QUADS, 4);
}

void Glow::WriteProperties(TreeNode* pEntry)
{
    // Any type other than directional is written as "Point".
    pEntry->AddChild("Type")->Value().SetString(m_iType == TYPE_DIRECTIONAL ? "Directional" : "Point");
    pEntry->AddChild("Color")->Value().SetFloat4(m_color);
    pEntry->AddChild("Magnification")->Value().SetFloat(m_fMagnification);
    if (m_pBackground)
        pEntry->AddChild("Background")->Value().SetString(m_pBackground->GetName());
    if (m_pForeground)
        pEntry->AddChild("Foreground")->Value().SetString(m_pForeground->GetName());
}

bool Glow::ReadProperty(const TreeNode* pEntry)
{
    const String& sKey = pEntry->Name();
    const TreeValue& value = pEntry->Value();
    if (sKey.IsEqualNoCase("Type"))
    {
        // A type that is not a string is ignored; any string other than "Directional" means a
        // point glow.
        if (const String* pType = value.GetString())
            m_iType = pType->IsEqualNoCase("Directional") ? TYPE_DIRECTIONAL : TYPE_POINT;
        return true;
    }
    if (sKey.IsEqualNoCase("Color"))
    {
        Color4f color;
        // The colour and the magnification change only when the value parses.
        if (value.GetColor4f(color))
            m_color = color;
        return true;
    }
    if (sKey.IsEqualNoCase("Magnification"))
    {
        float f;
        if (value.GetFloat(f))
            m_fMagnification = f;
        return true;
    }
    const bool bBackground = sKey.IsEqualNoCase("Background");
    if (bBackground || sKey.IsEqualNoCase("Foreground"))
    {
        String sName;
        value.ToString(sName);
        // Without a core or graphics the texture name is read but dropped.
        if (IGraphics* pGraphics = GetCore() ? GetCore()->GetGraphics() : nullptr)
            (bBackground ? m_pBackground : m_pForeground) = pGraphics->GetTexture(sName, true);
        return true;
    }
    // Unknown keys return false.
    return false;
}
} // namespace Nx
