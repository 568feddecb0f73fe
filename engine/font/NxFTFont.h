// The font of the engine, on FreeType 2: glyphs are rendered on demand, one
// character at a time, into glyph pages (alpha textures named "<font name> <n>"
// that the graphics object owns) and kept for the life of the character size.
#pragma once

#include "font/NxIFont.h"

#include <cstdint>

namespace Nx
{
class IGraphics;
class FTFace;
class GlyphCache;

class FTFont : public IFont
{
public:
    // Pixels kept free around the glyphs of a page.
    static constexpr uint32_t GAP = 3;

    FTFont(const String& sName, IGraphics* pGraphics);
    ~FTFont() override;

    ClassID GetClassID() const override { return CLASS_FONT; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_FONT; }
    const String& GetName() const override { return m_sName; }
    uint32_t GetSize() const override { return m_uPixelSize; }
    uint32_t GetPages(ITexture** ppFirst) const override;
    ITexture* GetPage(uint32_t uIndex) const override;
    bool Load(const String& sPath, uint32_t uPixelSize) override;
    float GetWidth(const WString& sText, uint32_t uFrom, uint32_t uTo, bool bSkipTags) override;
    uint32_t CountCharsInWidth(const WString& sText, uint32_t uWidth, uint32_t uFrom, uint32_t uTo,
                               bool bFromEnd, bool bCountHalf, bool bSkipTags) override;
    IGlyph* GetGlyph(char16_t uCode) override;
    bool FindColorTag(const WString& sText, Color4ub& colour, uint32_t uFrom, uint32_t uTo) const override;
    bool BuildQuads(Array<UIVertex>& vertices, ITexture* pPage, const Vector2f& pen, const Color4ub& colour,
                    const WString& sText, uint32_t uFrom, uint32_t uTo, uint32_t uTagMode,
                    const ClipRect* pClip) override;
    bool IsSerializable() const override { return m_bSerializable; }
    void SetSerializable(bool bSerializable) override { m_bSerializable = bSerializable; }
    bool Load(const TreeNode& node, bool bOverwrite) override;
    bool Save(TreeNode& parent) override;

    // Renders the glyph of that FreeType index into the pages; null when it
    // cannot be loaded or no page can take it.
    IGlyph* CreateGlyph(uint32_t uGlyphIndex);

    // The largest glyph box of the face at the current size, whole pixels.
    uint32_t GetCellWidth() const { return m_uCellWidth; }
    uint32_t GetCellHeight() const { return m_uCellHeight; }
    // The cached glyph entries (a character that cannot be made keeps one).
    uint32_t GetGlyphEntryCount() const;

    // The page size for the glyphs still to come: width the next power of two
    // at or above glyphs left x cell width + 2 x gap, height that of enough
    // rows for the whole face; both at most the largest texture size.
    static void PageSize(float fGlyphsLeft, float fGlyphTotal, uint32_t uCellWidth, uint32_t uCellHeight,
                         uint32_t uMaxSize, uint32_t& uWidth, uint32_t& uHeight);
    static uint32_t NextPowerOfTwo(uint32_t n);

private:
    ITexture* NewPage();

    String m_sName;
    IGraphics* m_pGraphics;
    bool m_bSerializable = true;
    Array<ITexture*> m_pages;
    Vector2f m_pen;
    uint32_t m_uPageWidth = 0;
    uint32_t m_uPageHeight = 0;
    uint32_t m_uCellWidth = 0;
    uint32_t m_uCellHeight = 0;
    float m_fGlyphTotal = 0;
    float m_fGlyphsLeft = 0;
    uint32_t m_uPixelSize = 0;
    FTFace* m_pFace = nullptr;
    GlyphCache* m_pCache = nullptr;
};
} // namespace Nx
