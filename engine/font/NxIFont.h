// A font: UTF-16 text turned into textured quads, glyph by glyph, from glyph
// pages (alpha textures of the graphics object). Colour tags in a text are
// the eight characters "[RRGGBB]" with upper-case hexadecimal digits; they
// change the red, green and blue of the current colour and keep its alpha.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxClass.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"
#include "render/NxUIVertex.h"

#include <cstdint>

namespace Nx
{
class ITexture;
class TreeNode;

NX_CLASS_NAME(CLASS_FONT, "Font");

// One rendered character: its bitmap's place in a page and its metrics.
class IGlyph
{
public:
    virtual ~IGlyph() {}
    // The bitmap's left and top bearing.
    virtual Vector2i GetOffset() const = 0;
    // The bitmap's width and rows (0 for a glyph without pixels).
    virtual Vector2i GetSize() const = 0;
    // Page coordinates of the bitmap's top-left and bottom-right corners.
    virtual Vector2f GetTexCoordMin() const = 0;
    virtual Vector2f GetTexCoordMax() const = 0;
    // Pixels.
    virtual Vector2f GetAdvance() const = 0;
    virtual ITexture* GetPage() const = 0;
};

class IFont
{
public:
    // Colour-tag handling of BuildQuads: tags drawn as text, passed over, or
    // passed over and applied.
    enum : uint32_t
    {
        TAGS_AS_TEXT = 0,
        TAGS_SKIP = 1,
        TAGS_APPLY = 2,
    };

    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~IFont() {}
    virtual const String& GetName() const = 0;
    // The pixel size set on the face; 0 before a face is loaded.
    virtual uint32_t GetSize() const = 0;
    // The number of pages, and the first one through the out-value (null without pages).
    virtual uint32_t GetPages(ITexture** ppFirst) const = 0;
    // The page of that number, or null.
    virtual ITexture* GetPage(uint32_t uIndex) const = 0;
    // Opens the face of the file at the pixel size.
    virtual bool Load(const String& sPath, uint32_t uPixelSize) = 0;
    // Positions are units of the text; a 'to' past the end means the end.
    virtual float GetWidth(const WString& sText, uint32_t uFrom, uint32_t uTo, bool bSkipTags) = 0;
    virtual uint32_t CountCharsInWidth(const WString& sText, uint32_t uWidth, uint32_t uFrom, uint32_t uTo,
                                       bool bFromEnd, bool bCountHalf, bool bSkipTags) = 0;
    // Rendered on the first request; null when the character cannot be made.
    virtual IGlyph* GetGlyph(char16_t uCode) = 0;
    // The last tag whose ']' lies in [from, to): its red, green and blue go to the colour.
    virtual bool FindColorTag(const WString& sText, Color4ub& colour, uint32_t uFrom, uint32_t uTo) const = 0;
    // Appends the quads of the characters in [from, to) whose glyphs lie on the
    // page; y is the baseline. With a clip rectangle, a quad is kept when one
    // of its top-left and bottom-right corners lies inside it. False when the
    // range is empty.
    virtual bool BuildQuads(Array<UIVertex>& vertices, ITexture* pPage, const Vector2f& pen,
                            const Color4ub& colour, const WString& sText, uint32_t uFrom, uint32_t uTo,
                            uint32_t uTagMode, const ClipRect* pClip) = 0;
    virtual bool IsSerializable() const = 0;
    virtual void SetSerializable(bool bSerializable) = 0;
    virtual bool Load(const TreeNode& node, bool bOverwrite) = 0;
    virtual bool Save(TreeNode& parent) = 0;

    // True when the eight units at i form a colour tag.
    static bool IsColorTag(const WString& sText, uint32_t i);
};
} // namespace Nx
