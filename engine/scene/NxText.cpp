/*
 * Builds and draws a Text scene object. The setters store the font, string and colour and mark the
 * object dirty, and Update then calls Rebuild. Rebuild lays out every glyph as a world-space quad,
 * groups the quads into one pass per glyph page texture, and grows a bounding box around them.
 * Cull tests that box against the frustum and enqueues the object, fetching the "Particle"
 * technique the first time it is needed. Render draws each pass from client memory, but only when
 * asked for that technique.
 */
#include "scene/NxText.h"

#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "core/NxCore.h"
#include "font/NxIFont.h"
#include "render/NxIGraphics.h"
#include "render/NxVertexTypes.h"
#include "render/NxITechnique.h"

#include <initializer_list>

namespace Nx
{
namespace
{
// Pixels of extra spacing after each glyph.
const float GLYPH_SPACING = 2.0f;
// The quads lie this far in front of the object's plane.
const float TEXT_QUAD_DEPTH = 0.1f;
// Component types of the vertex streams (OpenGL's codes).
} // namespace

Text::~Text()
{
    // Frees the vertex arrays of every slot, including slots that the last rebuild left unused.
    FreePasses();
}

void Text::FreePasses()
{
    // Slots past the count still hold the arrays of earlier rebuilds.
    for (uint32_t i = 0; i < mPasses.Capacity(); ++i)
    {
        TexPass& pass = *mPasses.ElementAt(i);
        pass.positions.Free();
        pass.texCoords.Free();
        pass.colours.Free();
    }
    mPasses.Free();
}

void Text::SetFont(IFont* pFont)
{
    mFont = pFont;
    SetDirty();
}

void Text::SetFont(const char* pcName)
{
    // Does nothing when there is no core or no graphics object, and the font stays as it was; the
    // true argument asks for the font to be created on request.
    IGraphics* pGraphics = GetCore() ? GetCore()->GetGraphics() : nullptr;
    if (pGraphics)
        SetFont(pGraphics->GetFont(String(pcName), true));
}

void Text::SetText(const char* pcText)
{
    mText = pcText;
    // The wide copy is the one that Rebuild measures and lays out.
    mWideText = mText;
    SetDirty();
}

void Text::SetColor(const Color4f& color)
{
    mColor = color;
    SetDirty();
}

void Text::SetColor(float r, float g, float b, float a)
{
    SetColor(Color4f(r, g, b, a));
}

void Text::GetColor(float& r, float& g, float& b, float& a) const
{
    r = mColor.r;
    g = mColor.g;
    b = mColor.b;
    a = mColor.a;
}

Text::TexPass& Text::PassOf(ITexture* pTexture)
{
    // Linear search, so each distinct glyph page gets exactly one pass in first-use order.
    for (TexPass& pass : mPasses)
        if (pass.pTexture == pTexture)
            return pass;
    // Append may hand back a slot from an earlier rebuild whose arrays still own memory, so they
    // are emptied here rather than assumed empty.
    TexPass& pass = *mPasses.Append();
    pass.pTexture = pTexture;
    pass.positions.Clear();
    pass.texCoords.Clear();
    pass.colours.Clear();
    return pass;
}

void Text::Update()
{
    if (IsDirty() && mFont)
        Rebuild();
}

void Text::Rebuild()
{
    // Empties the arrays but keeps their storage for the next rebuild; only FreePasses releases
    // it.
    for (TexPass& pass : mPasses)
    {
        pass.positions.Clear();
        pass.texCoords.Clear();
        pass.colours.Clear();
    }
    mPasses.Clear();
    mBounds.Clear();
    // The box starts at the object's position, so even an empty string has bounds to cull against.
    mBounds.AddPoint(m_worldPosition);
    const float fPixelSize = float(mFont->GetSize());
    if (fPixelSize <= 0)
        return; // a font without a face has no glyphs
    // Colour tags are measured as nothing but laid out below as characters,
    // as labels have always been drawn.
    const float fWidth = mFont->GetWidth(mWideText, 0, WString::END, true);
    // World units per pixel: with a 32-pixel font and world scale 1, k = 1 / 16, so the 32-pixel
    // height spans 2 units.
    const float k = m_fWorldScale / (fPixelSize / 2);
    const float fTop = -fPixelSize / 2;
    const Color4ub colour(mColor);
    // Starts half the measured width to the left, so the line is centred on the object.
    float x = -fWidth / 2;
    for (uint32_t i = 0; i < mWideText.Length(); ++i)
    {
        IGlyph* pGlyph = mFont->GetGlyph(mWideText.CharAt(i));
        // Characters with no glyph are skipped and do not advance x.
        if (!pGlyph)
            continue;
        const Vector2i offset = pGlyph->GetOffset(), size = pGlyph->GetSize();
        const Vector2f s0 = pGlyph->GetTexCoordMin(), s1 = pGlyph->GetTexCoordMax();
        TexPass& pass = PassOf(pGlyph->GetPage());
        // The glyph's offset moves the pen before the quad is placed; the advance moves it after.
        x += offset.x;
        const float fLeft = x, fRight = x + size.x;
        // Quads grow downward: the bottom edge is the glyph's top minus its height.
        const float fGlyphTop = fTop + offset.y, fBottom = fGlyphTop - size.y;
        for (int n = 0; n < 4; ++n)
            pass.colours.Push(colour);
        // The texture corners run in the same order as aCorners: top-left, bottom-left,
        // bottom-right, top-right.
        pass.texCoords.Push(Vector2f(s0.x, s0.y));
        pass.texCoords.Push(Vector2f(s0.x, s1.y));
        pass.texCoords.Push(Vector2f(s1.x, s1.y));
        pass.texCoords.Push(Vector2f(s1.x, s0.y));
        const Vector3f aCorners[4] = {
            Vector3f(fLeft, fGlyphTop, TEXT_QUAD_DEPTH), Vector3f(fLeft, fBottom, TEXT_QUAD_DEPTH),
            Vector3f(fRight, fBottom, TEXT_QUAD_DEPTH), Vector3f(fRight, fGlyphTop, TEXT_QUAD_DEPTH)};
        for (const Vector3f& corner : aCorners)
        {
            // Scales first, then rotates, then translates, so every position is already in world
            // space.
            Vector3f p = (corner * k) * m_worldRotation + m_worldPosition;
            pass.positions.Push(p);
            mBounds.AddPoint(p);
        }
        // Advance plus the fixed spacing: a glyph with advance 10 moves the pen 12 pixels.
        x += pGlyph->GetAdvance().x + GLYPH_SPACING;
    }
}

bool Text::Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue)
{
    // False means not visible. When bEnqueue is false, the call only tests visibility.
    if (!bParentVisible || !pContext->pFrustum->TestBounds(mBounds))
        return false;
    if (!bEnqueue)
        return true;
    IGraphics* pGraphics = GetCore() ? GetCore()->GetGraphics() : nullptr;
    if (!mTechnique && pGraphics)
        mTechnique = pGraphics->GetTechnique(String("Particle"), true);
    // The squared distance to the camera avoids a square root and ranks objects in the same order
    // as the true distance.
    const float fDistance = (m_worldPosition - *pContext->pCameraPosition).MagnitudeSquared();
    pContext->pRenderables->Push(Renderable{this, 0, 0, fDistance});
    return true;
}

uint32_t Text::Render(IGraphics* pGraphics, ITechnique* pTechnique, bool)
{
    // Draws nothing for any other technique or when no glyph produced a quad.
    if (pTechnique != mTechnique || mPasses.IsEmpty())
        return 0;
    // Positions are already in world space, so the identity world matrix is used.
    pGraphics->ResetWorldMatrix();
    pGraphics->SetShader(nullptr, false);
    pGraphics->SetADT(1.0f / 255.0f);
    pGraphics->SetBlending(BLEND_NORMAL);
    pGraphics->SetAlphaTest(true);
    // Unbinds streams that these quads do not supply, so stale bindings from other draws are not
    // read.
    for (uint32_t uAttribute : {ATTRIBUTE_NORMAL, ATTRIBUTE_TANGENT, ATTRIBUTE_TEXCOORD1})
        pGraphics->SetVertexStream(uAttribute, nullptr, nullptr, 0, 0, 0);
    uint32_t uDrawn = 0;
    for (TexPass& pass : mPasses)
    {
        pGraphics->SetTexture(pass.pTexture);
        // A null buffer means client memory; strides 8, 4 and 12 are the sizes of two floats, four
        // bytes and three floats.
        pGraphics->SetVertexStream(ATTRIBUTE_TEXCOORD0, nullptr, pass.texCoords.Data(), COMPONENT_FLOAT, 2,
                                   8);
        pGraphics->SetVertexStream(ATTRIBUTE_COLOR, nullptr, pass.colours.Data(), COMPONENT_UNSIGNED_BYTE, 4,
                                   4);
        pGraphics->SetVertexStream(ATTRIBUTE_POSITION, nullptr, pass.positions.Data(), COMPONENT_FLOAT, 3,
                                   12);
        // The count is vertices, four per glyph.
        uDrawn += pGraphics->DrawArrays(PRIMITIVE_QUADS, pass.positions.Count());
    }
    return uDrawn;
}

void Text::WriteProperties(TreeNode* pEntry)
{
    // Only values that are set are written; the colour is not among them.
    if (mFont)
        pEntry->AddChild("Font")->Value().SetString(mFont->GetName());
    if (mText.IsNotEmpty())
        pEntry->AddChild("Text")->Value().SetString(mText);
    if (mTechnique)
        pEntry->AddChild("Technique")->Value().SetString(mTechnique->GetName());
}

bool Text::ReadProperty(const TreeNode* pEntry)
{
    const String& sKey = pEntry->Name();
    const TreeValue& value = pEntry->Value();
    // These keys count as handled even when the value is empty or the lookup fails.
    if (sKey.IsEqualNoCase("Font") || sKey.IsEqualNoCase("Text") || sKey.IsEqualNoCase("Technique"))
    {
        String sText;
        value.ToString(sText);
        if (sKey.IsEqualNoCase("Font"))
            SetFont(sText.c_str());
        else if (sKey.IsEqualNoCase("Text"))
            SetText(sText.c_str());
        else if (IGraphics* pGraphics = GetCore() ? GetCore()->GetGraphics() : nullptr)
            mTechnique = pGraphics->GetTechnique(sText, true);
        return true;
    }
    if (sKey.IsEqualNoCase("Color"))
    {
        Color4f color;
        // Returns true even when the colour does not parse, so the key is still consumed.
        if (value.GetColor4f(color))
            SetColor(color);
        return true;
    }
    return false;
}
} // namespace Nx
