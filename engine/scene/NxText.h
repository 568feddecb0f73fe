// A line of text in the 3D scene: the glyphs of a font laid out as coloured,
// textured quads in the object's plane, centred on it, scaled so that the
// font's pixel size spans two units of the object's world scale, turned and
// placed with its world transform, and drawn in the "Particle" pass. The
// quads are rebuilt in world space at the update after every change and drawn
// from client memory, one draw per glyph page.
#pragma once

#include "basic/NxBounds.h"
#include "scene/NxObject.h"

namespace Nx
{
class IFont;
class ITexture;

NX_CLASS_NAME(CLASS_TEXT, "Text");

class Text : public Object
{
public:
    // The quads of one glyph page, four vertices a glyph.
    struct TexPass
    {
        ITexture* pTexture = nullptr;
        Array<Vector3f> positions;
        Array<Vector2f> texCoords;
        Array<Color4ub> colours;
    };

    Text() {}
    ~Text() override;

    ClassID GetClassID() const override { return CLASS_TEXT; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_TEXT || Object::IsOfClass(id); }
    void Update() override;
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override;
    uint32_t Render(IGraphics* pGraphics, ITechnique* pTechnique, bool bFlipCulling) override;
    void WriteProperties(TreeNode* pEntry) override;
    bool ReadProperty(const TreeNode* pEntry) override;

    // Each setter asks for a rebuild at the next update.
    void SetFont(IFont* pFont);
    // Through the core's graphics object, created on request; nothing without one.
    void SetFont(const char* pcName);
    void SetText(const char* pcText);
    void SetColor(const Color4f& color);
    void SetColor(float r, float g, float b, float a);
    void GetColor(float& r, float& g, float& b, float& a) const;

    IFont* GetFont() const { return mFont; }
    const String& GetText() const { return mText; }
    const WString& GetWideText() const { return mWideText; }
    const Color4f& GetColor() const { return mColor; }
    ITechnique* GetTechnique() const { return mTechnique; }
    const BoundingBox& GetBounds() const { return mBounds; }
    uint32_t GetPassCount() const { return mPasses.Count(); }
    const TexPass& GetPass(uint32_t i) const { return mPasses[i]; }

private:
    void Rebuild();
    TexPass& PassOf(ITexture* pTexture);
    void FreePasses();

    IFont* mFont = nullptr;
    String mText;
    WString mWideText;
    Color4f mColor;
    ITechnique* mTechnique = nullptr;
    BoundingBox mBounds;
    Array<TexPass> mPasses;
};

NX_BITWISE_MOVABLE(Text::TexPass);
} // namespace Nx
