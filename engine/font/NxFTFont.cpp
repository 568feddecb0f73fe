/*
 * Draws text with a FreeType face. Load opens the face at a pixel size and derives a glyph cell
 * from the face's bounding box. Each glyph is rendered the first time it is asked for, into alpha
 * page textures, placed left to right in rows by a pen that opens a new page when the current one
 * is full. GetGlyph maps each UTF-16 code unit through a two-level index map to a slot in the
 * glyph list, so a character is rendered once and then reused. Measuring, width fitting and quad
 * building all go through GetGlyph, and all read "[" plus six hex digits plus "]" as a colour tag.
 * Opening and closing faces is serialized on one process-wide mutex.
 */
#include "font/NxFTFont.h"

#include "basic/NxFile.h"
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "font/NxFontFiles.h"
#include "render/NxIGraphics.h"
#include "render/NxITexture.h"
#include "render/NxTextureFormat.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace Nx
{
namespace
{
// Opening and closing faces touch the shared library.
std::mutex& LibraryLock()
{
    // A function-local static, so C++11 constructs it once, even when the first calls come from
    // several threads.
    static std::mutex s_lock;
    return s_lock;
}

// A colour tag's length in code units: the bracket, six hex digits and the closing bracket.
const uint32_t TAG_UNITS = 8;

bool IsTagDigit(char16_t c)
{
    // Only upper-case hex digits count, so "[ff8000]" is text, not a tag.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// A float pixel coordinate as a 16-bit point coordinate, towards zero.
int16_t ToPointCoordinate(float f)
{
    // The negated comparisons send NaN to the first branch. Examples: -40000.5 gives -32768, 12.9
    // gives 12, -12.9 gives -12.
    if (!(f > -32768.0f))
        return -32768;
    if (!(f < 32767.0f))
        return 32767;
    return int16_t(f);
}
} // namespace

// The character size of a face: the pixel size and the cell (largest glyph box) it gives.
class FTSize
{
public:
    // The same size and resolutions again does nothing and reports the previous result.
    bool Set(FT_Face face, uint32_t uPixelSize, uint32_t uXResolution, uint32_t uYResolution)
    {
        // The resolutions only take part in this cache check; FreeType is given the pixel size
        // alone.
        if (face == m_face && uPixelSize == m_uPixelSize && uXResolution == m_uXResolution &&
            uYResolution == m_uYResolution)
            return m_error == 0;
        m_face = face;
        m_uPixelSize = uPixelSize;
        m_uXResolution = uXResolution;
        m_uYResolution = uYResolution;
        // A width of 0 tells FreeType to use the height for the width as well. A failed call
        // leaves m_size null, so the cell sizes and PixelSize then report 0.
        m_error = face ? FT_Set_Pixel_Sizes(face, 0, uPixelSize) : FT_Err_Invalid_Face_Handle;
        m_size = m_error == 0 ? face->size : nullptr;
        return m_error == 0;
    }
    float CellWidth() const
    {
        if (!m_size)
            return 0;
        // For outline faces the bounding box in font units is scaled to pixels. Example: a box
        // 2048 units wide, 2048 units per EM and 16 pixels per EM give 16.0. Bitmap faces use the
        // 26.6 fixed-point metrics, divided by 64.
        if (FT_IS_SCALABLE(m_face))
            return float(m_face->bbox.xMax - m_face->bbox.xMin) * m_size->metrics.x_ppem /
                   m_face->units_per_EM;
        return m_size->metrics.max_advance / 64.0f;
    }
    float CellHeight() const
    {
        if (!m_size)
            return 0;
        if (FT_IS_SCALABLE(m_face))
            return float(m_face->bbox.yMax - m_face->bbox.yMin) * m_size->metrics.y_ppem /
                   m_face->units_per_EM;
        return m_size->metrics.height / 64.0f;
    }
    uint32_t PixelSize() const { return m_size ? m_uPixelSize : 0; }

private:
    FT_Face m_face = nullptr;
    FT_Size m_size = nullptr;
    uint32_t m_uPixelSize = 0, m_uXResolution = 0, m_uYResolution = 0;
    FT_Error m_error = 0;
};

// One FreeType face, open for the life of the object.
class FTFace
{
public:
    explicit FTFace(const char* pcPath)
    {
        // With no library the face stays null and Error reports an invalid library handle; Load
        // checks only Face().
        FT_Library library = static_cast<FT_Library>(GetFreeTypeLibrary());
        if (!library)
        {
            m_error = FT_Err_Invalid_Library_Handle;
            return;
        }
        std::string sPath = ResolveFilePath(pcPath);
        // The lock covers only the FreeType call, not the path lookup.
        std::lock_guard<std::mutex> guard(LibraryLock());
        m_error = FT_New_Face(library, sPath.c_str(), 0, &m_face);
        if (m_error)
            m_face = nullptr;
        else
        {
            m_uGlyphs = uint32_t(m_face->num_glyphs);
            m_bKerning = FT_HAS_KERNING(m_face);
        }
    }
    ~FTFace()
    {
        if (m_face)
        {
            std::lock_guard<std::mutex> guard(LibraryLock());
            FT_Done_Face(m_face);
        }
    }
    FTFace(const FTFace&) = delete;
    FTFace& operator=(const FTFace&) = delete;

    FT_Face Face() const { return m_face; }
    FTSize& Size() { return m_size; }
    uint32_t GlyphCount() const { return m_uGlyphs; }
    FT_Error Error() const { return m_error; }

private:
    FT_Face m_face = nullptr;
    FTSize m_size;
    uint32_t m_uGlyphs = 0;
    bool m_bKerning = false;
    FT_Error m_error = 0;
};

// Code unit -> position in the glyph list, in two levels of 256.
class FTCharIndexMap
{
public:
    static constexpr int32_t MISSING = -1;

    int32_t Find(char16_t c) const
    {
        if (!m_apLevels)
            return MISSING;
        // The high byte picks the first-level table and the low byte the slot in it. Example:
        // 0x4E2D reads table 0x4E, slot 0x2D. A table that was never filled answers MISSING.
        const int32_t* pLevel = m_apLevels[c >> 8].get();
        return pLevel ? pLevel[c & 0xFF] : MISSING;
    }
    void Insert(char16_t c, int32_t iPosition)
    {
        // Tables are created on the first insert into them, and every new slot starts as MISSING.
        if (!m_apLevels)
            m_apLevels.reset(new std::unique_ptr<int32_t[]>[256]);
        std::unique_ptr<int32_t[]>& pLevel = m_apLevels[c >> 8];
        if (!pLevel)
        {
            pLevel.reset(new int32_t[256]);
            std::fill(pLevel.get(), pLevel.get() + 256, MISSING);
        }
        pLevel[c & 0xFF] = iPosition;
    }
    void Clear()
    {
        // Frees the second-level tables but keeps the top array, so later inserts reuse it.
        if (m_apLevels)
            for (uint32_t i = 0; i < 256; ++i)
                m_apLevels[i].reset();
    }

private:
    std::unique_ptr<std::unique_ptr<int32_t[]>[]> m_apLevels;
};

// The face's character map: the first one selected when the face has none.
class FTCharmap
{
public:
    explicit FTCharmap(FT_Face face) : m_face(face)
    {
        if (!face)
            return;
        // A face that comes up with no active charmap gets its first one, so m_encoding reflects a
        // real map.
        if (!face->charmap && face->num_charmaps > 0)
            m_error = FT_Set_Charmap(face, face->charmaps[0]);
        if (face->charmap)
            m_encoding = face->charmap->encoding;
    }
    bool SelectUnicode()
    {
        if (!m_face)
            return false;
        if (m_encoding == FT_ENCODING_UNICODE)
            return true;
        // Positions recorded under another encoding no longer apply, so the index map is emptied
        // whatever the outcome.
        m_error = FT_Select_Charmap(m_face, FT_ENCODING_UNICODE);
        m_map.Clear();
        m_encoding = m_error == 0 ? FT_ENCODING_UNICODE : FT_ENCODING_NONE;
        return m_error == 0;
    }
    FTCharIndexMap& Map() { return m_map; }

private:
    FT_Face m_face;
    FT_Encoding m_encoding = FT_ENCODING_NONE;
    FTCharIndexMap m_map;
    FT_Error m_error = 0;
};

class FTGlyph : public IGlyph
{
public:
    // Renders the loaded slot and writes its bitmap into the page at (x, y).
    FTGlyph(FT_GlyphSlot slot, ITexture* pPage, uint32_t uX, uint32_t uY, uint32_t uPageWidth,
            uint32_t uPageHeight)
        : m_pPage(pPage)
    {
        // The control box is in 26.6 units, hence the division by 64. Glyphs of other formats keep
        // a zero box, and the pen then moves only by GAP.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            m_boxMin.Set(box.xMin / 64.0f, box.yMin / 64.0f, 0);
            m_boxMax.Set(box.xMax / 64.0f, box.yMax / 64.0f, 0);
        }
        m_advance.Set(slot->advance.x / 64.0f, slot->advance.y / 64.0f);
        // Turns the slot into an 8-bit grey bitmap. On failure, or any other pixel mode, the glyph
        // keeps its advance but has zero size, offset and texture coordinates.
        m_error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL);
        if (m_error || slot->format != FT_GLYPH_FORMAT_BITMAP ||
            slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
            return;
        const FT_Bitmap& bitmap = slot->bitmap;
        // A bitmap that overhangs the page's edge is cut there rather than
        // written outside the texture.
        uint32_t uWidth = std::min<uint32_t>(bitmap.width, uX < uPageWidth ? uPageWidth - uX : 0);
        uint32_t uRows = std::min<uint32_t>(bitmap.rows, uY < uPageHeight ? uPageHeight - uY : 0);
        m_size.Set(int16_t(uWidth), int16_t(uRows));
        if (uWidth && uRows)
        {
            // Rows copied by the bitmap's pitch (negative: bottom row first).
            std::vector<uint8_t> packed(size_t(uWidth) * uRows);
            const int32_t iPitch = bitmap.pitch;
            for (uint32_t r = 0; r < uRows; ++r)
            {
                const uint8_t* pRow = iPitch >= 0
                                          ? bitmap.buffer + size_t(r) * iPitch
                                          : bitmap.buffer + size_t(bitmap.rows - 1 - r) * size_t(-iPitch);
                // Only the first uWidth bytes of each row are copied, so the packed buffer has no
                // row padding.
                std::copy(pRow, pRow + uWidth, packed.begin() + size_t(r) * uWidth);
            }
            pPage->Update(packed.data(), uX, uY, uWidth, uRows);
            // Texture coordinates are fractions of the page. Example: x 2 on a 256 page gives
            // 0.0078.
            m_texMin.Set(float(uX) / uPageWidth, float(uY) / uPageHeight);
            m_texMax.Set(float(uX + uWidth) / uPageWidth, float(uY + uRows) / uPageHeight);
        }
        // bitmap_top is the height above the baseline, which is why BuildQuads subtracts it from
        // the pen's y.
        m_offset.Set(int16_t(slot->bitmap_left), int16_t(slot->bitmap_top));
    }

    Vector2i GetOffset() const override { return m_offset; }
    Vector2i GetSize() const override { return m_size; }
    Vector2f GetTexCoordMin() const override { return m_texMin; }
    Vector2f GetTexCoordMax() const override { return m_texMax; }
    Vector2f GetAdvance() const override { return m_advance; }
    ITexture* GetPage() const override { return m_pPage; }
    float BoxWidth() const { return m_boxMax.x - m_boxMin.x; }

private:
    Vector2i m_offset, m_size;
    Vector2f m_texMin, m_texMax, m_advance;
    ITexture* m_pPage;
    Vector3f m_boxMin, m_boxMax;
    FT_Error m_error = 0;
};

// The glyphs of one character size; entry 0 of the list is always null.
class GlyphCache
{
public:
    // Real positions start at 1, so the `> 0` test in GetGlyph rejects both MISSING and the null
    // first entry.
    explicit GlyphCache(FT_Face face) : m_charmap(face) { m_glyphs.push_back(nullptr); }
    ~GlyphCache()
    {
        for (FTGlyph* p : m_glyphs)
            delete p;
    }
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    FTCharmap& Charmap() { return m_charmap; }
    std::vector<FTGlyph*>& Glyphs() { return m_glyphs; }

private:
    FTCharmap m_charmap;
    std::vector<FTGlyph*> m_glyphs;
};

bool IFont::IsColorTag(const WString& sText, uint32_t i)
{
    // The length check comes first, so p[7] is always inside the string. Example: "[FF8000]x" at 0
    // is a tag; at 1 it is not.
    if (i + TAG_UNITS > sText.Length())
        return false;
    const char16_t* p = sText.c_str() + i;
    if (p[0] != '[' || p[7] != ']')
        return false;
    for (uint32_t k = 1; k < 7; ++k)
        if (!IsTagDigit(p[k]))
            return false;
    return true;
}

FTFont::FTFont(const String& sName, IGraphics* pGraphics) : m_sName(sName), m_pGraphics(pGraphics) {}

FTFont::~FTFont()
{
    // The cache goes before the face because its charmap holds the face's handle.
    delete m_pCache;
    delete m_pFace;
    m_pages.Free();
}

uint32_t FTFont::GetPages(ITexture** ppFirst) const
{
    if (ppFirst)
        *ppFirst = m_pages.IsEmpty() ? nullptr : m_pages[0];
    return m_pages.Count();
}

ITexture* FTFont::GetPage(uint32_t uIndex) const
{
    return uIndex < m_pages.Count() ? m_pages[uIndex] : nullptr;
}

uint32_t FTFont::GetGlyphEntryCount() const
{
    // Less the null first entry; characters whose glyph failed still count.
    return m_pCache ? uint32_t(m_pCache->Glyphs().size()) - 1 : 0;
}

uint32_t FTFont::NextPowerOfTwo(uint32_t n)
{
    // The smallest power of two not below n, stopping at 2^31; 0 and 1 give 1. Example: 300 gives
    // 512.
    uint32_t u = 1;
    while (u < n && u < 0x80000000u)
        u <<= 1;
    return u;
}

void FTFont::PageSize(float fGlyphsLeft, float fGlyphTotal, uint32_t uCellWidth, uint32_t uCellHeight,
                      uint32_t uMaxSize, uint32_t& uWidth, uint32_t& uHeight)
{
    // Saturates large products and turns negatives and NaN into 0, so the conversion never
    // overflows.
    auto whole = [](double d) { return d >= 4294967295.0 ? 0xFFFFFFFFu : d > 0 ? uint32_t(d) : 0u; };
    // At least one column: once more characters than the face's glyphs were
    // made (several code units share a glyph), glyphs left runs down to 0.
    uWidth = NextPowerOfTwo(whole(double(std::max(fGlyphsLeft, 1.0f)) * uCellWidth + 2 * GAP));
    uWidth = std::min(uWidth, uMaxSize);
    uint32_t uColumns = uCellWidth ? (uWidth > 2 * GAP ? (uWidth - 2 * GAP) / uCellWidth : 0) : 0;
    if (!uColumns)
        uColumns = 1;
    // The height takes every glyph of the face over the columns, plus one row, then the next power
    // of two, clamped to the largest texture. A page may therefore hold fewer glyphs than asked
    // for, and the pen then opens another.
    uHeight = NextPowerOfTwo(whole((double(fGlyphTotal) / uColumns + 1) * uCellHeight));
    uHeight = std::min(uHeight, uMaxSize);
}

ITexture* FTFont::NewPage()
{
    if (!m_pGraphics)
        return nullptr;
    // Sizes come from the glyphs still to make, so later pages shrink as fewer remain.
    PageSize(m_fGlyphsLeft, m_fGlyphTotal, m_uCellWidth, m_uCellHeight, m_pGraphics->GetMaxTextureSize(),
             m_uPageWidth, m_uPageHeight);
    // Refused when even one cell with its gaps will not fit.
    if (m_uPageWidth < m_uCellWidth + 2 * GAP || m_uPageHeight < m_uCellHeight + 2 * GAP)
        return nullptr;
    // Each page is named after the font and its index, and the texture is requested with creation
    // on.
    ITexture* pPage = m_pGraphics->GetTexture(String(0, "%s %u", m_sName.c_str(), m_pages.Count()), true);
    if (!pPage)
    {
        LogPrintf("[WARNING] font \"%s\": no texture for glyph page %u", m_sName.c_str(), m_pages.Count());
        return nullptr;
    }
    // Zero alpha, so the unused parts of the page draw nothing.
    std::vector<uint8_t> zeros(size_t(m_uPageWidth) * m_uPageHeight);
    pPage->Create(zeros.data(), m_uPageWidth, m_uPageHeight, 1, TF_ALPHA, TF_DEFAULT);
    pPage->SetFiltering(TFILTER_LINEAR);
    pPage->SetSerializable(false);
    pPage->Prepare();
    m_pages.Push(pPage);
    return pPage;
}

bool FTFont::Load(const String& sPath, uint32_t uPixelSize)
{
    // Everything new is built in local owners first. Any failure returns false with the previous
    // face, cache and pages still in use.
    std::unique_ptr<FTFace> pFace(new FTFace(sPath.c_str()));
    if (!pFace->Face())
        return false;
    FTSize& size = pFace->Size();
    if (!size.Set(pFace->Face(), uPixelSize, 72, 72))
        return false;
    const float fCellWidth = size.CellWidth(), fCellHeight = size.CellHeight();
    // Cells are truncated to whole pixels. Zero, negative, NaN or values of 65536 and above become
    // 0, which the next check rejects.
    const uint32_t uCellWidth = fCellWidth > 0 && fCellWidth < 65536.0f ? uint32_t(fCellWidth) : 0;
    const uint32_t uCellHeight = fCellHeight > 0 && fCellHeight < 65536.0f ? uint32_t(fCellHeight) : 0;
    // A cell of 0 would divide the page rule by zero; one larger than the
    // largest page would open a page for every glyph (without a graphics
    // object no page is ever made).
    const uint32_t uMax = m_pGraphics ? m_pGraphics->GetMaxTextureSize() : 0;
    if (!uCellWidth || !uCellHeight)
    {
        LogPrintf("[WARNING] font \"%s\": the face of \"%s\" has an empty glyph cell at %u pixels",
                  m_sName.c_str(), sPath.c_str(), uPixelSize);
        return false;
    }
    if (m_pGraphics && (uCellWidth + 2 * GAP > uMax || uCellHeight + 2 * GAP > uMax))
    {
        LogPrintf("[WARNING] font \"%s\": a glyph cell of %u x %u pixels does not fit a page of %u",
                  m_sName.c_str(), uCellWidth, uCellHeight, uMax);
        return false;
    }
    std::unique_ptr<GlyphCache> pCache(new GlyphCache(pFace->Face()));
    if (!pCache->Charmap().SelectUnicode())
        return false;
    // The new face replaces the old one; the page textures stay with the graphics object.
    delete m_pCache;
    delete m_pFace;
    m_pFace = pFace.release();
    m_pCache = pCache.release();
    m_pages.Clear();
    m_pen = Vector2f();
    m_uPixelSize = size.PixelSize();
    m_uCellWidth = uCellWidth;
    m_uCellHeight = uCellHeight;
    // The face's glyph count is the budget that page sizing draws on.
    m_fGlyphTotal = m_fGlyphsLeft = float(m_pFace->GlyphCount());
    // Rendering '0' here makes the first page at load time; its result is not needed.
    GetGlyph(u'0');
    return true;
}

IGlyph* FTFont::GetGlyph(char16_t uCode)
{
    if (!m_pCache)
        return nullptr;
    std::vector<FTGlyph*>& glyphs = m_pCache->Glyphs();
    FTCharIndexMap& map = m_pCache->Charmap().Map();
    int32_t iPosition = map.Find(uCode);
    if (iPosition > 0 && glyphs[size_t(iPosition)])
        return glyphs[size_t(iPosition)];
    // The character's glyph index is 0 when the face lacks it, which renders the face's
    // missing-character glyph. Code units sharing a glyph index each render their own copy.
    IGlyph* pGlyph = CreateGlyph(FT_Get_Char_Index(m_pFace->Face(), uCode));
    // A character that cannot be made keeps its one entry and is tried again there.
    if (iPosition > 0)
        glyphs[size_t(iPosition)] = static_cast<FTGlyph*>(pGlyph);
    else
    {
        // The new entry's position is the list size before the push. Example: with [null, '0']
        // present, 'A' gets position 2.
        map.Insert(uCode, int32_t(glyphs.size()));
        glyphs.push_back(static_cast<FTGlyph*>(pGlyph));
    }
    return pGlyph;
}

IGlyph* FTFont::CreateGlyph(uint32_t uGlyphIndex)
{
    if (!m_pFace || !m_pFace->Face())
        return nullptr;
    FT_Face face = m_pFace->Face();
    // FT_LOAD_NO_BITMAP skips embedded bitmaps, so scalable faces load an outline that has a
    // control box.
    if (FT_Load_Glyph(face, uGlyphIndex, FT_LOAD_NO_BITMAP) != 0)
        return nullptr;
    const float fCellWidth = float(m_uCellWidth), fCellHeight = float(m_uCellHeight);
    if (m_pages.IsEmpty())
    {
        if (!NewPage())
            return nullptr;
        // The pen starts one gap in from the page's corner.
        m_pen.Set(float(GAP), float(GAP));
    }
    // The wrap test runs before placing. Example: on a 256 page with 20-pixel cells, a pen at x
    // 240 (over 236) moves to the next row. A full page makes a new one and resets the pen's y;
    // its x is already at GAP.
    if (m_pen.x > float(m_uPageWidth) - fCellWidth)
    {
        m_pen.x = float(GAP);
        m_pen.y += fCellHeight;
        if (m_pen.y > float(m_uPageHeight) - fCellHeight)
        {
            if (!NewPage())
                return nullptr;
            m_pen.y = float(GAP);
        }
    }
    // Glyphs always go onto the newest page; earlier pages take no more.
    FTGlyph* pGlyph = new FTGlyph(face->glyph, m_pages[m_pages.Count() - 1], uint32_t(m_pen.x),
                                  uint32_t(m_pen.y), m_uPageWidth, m_uPageHeight);
    // The advance uses the outline's box width, not the cell width, so narrow glyphs pack tighter.
    m_pen.x += std::floor(pGlyph->BoxWidth() + float(GAP));
    // Counted even when the bitmap did not render, so the count can fall below 0; PageSize clamps
    // it to 1.
    m_fGlyphsLeft -= 1;
    return pGlyph;
}

float FTFont::GetWidth(const WString& sText, uint32_t uFrom, uint32_t uTo, bool bSkipTags)
{
    uTo = std::min(uTo, sText.Length());
    float fWidth = 0;
    for (uint32_t i = uFrom; i < uTo;)
    {
        // A tag is skipped only when all of it lies before uTo. Glyphs are rendered as a side
        // effect of measuring.
        if (bSkipTags && i + TAG_UNITS <= uTo && IsColorTag(sText, i))
        {
            i += TAG_UNITS;
            continue;
        }
        if (IGlyph* pGlyph = GetGlyph(sText.CharAt(i)))
            fWidth += pGlyph->GetAdvance().x;
        ++i;
    }
    return fWidth;
}

uint32_t FTFont::CountCharsInWidth(const WString& sText, uint32_t uWidth, uint32_t uFrom, uint32_t uTo,
                                   bool bFromEnd, bool bCountHalf, bool bSkipTags)
{
    uTo = std::min(uTo, sText.Length());
    if (uFrom >= uTo)
        return 0;
    const float fWidth = float(uWidth);
    float fSum = 0;
    uint32_t uCount = 0;
    // i walks forwards from 'from', or backwards from 'to' - 1.
    uint32_t uLeft = uTo - uFrom;
    // When going backwards, i wraps below 0 only when uLeft has reached 0, which ends the loop.
    uint32_t i = bFromEnd ? uTo - 1 : uFrom;
    while (uLeft)
    {
        // uLeft of at least 8 keeps the tag start at or after uFrom when going backwards. A tag's
        // 8 units count, with no width.
        if (bSkipTags && uLeft >= TAG_UNITS)
        {
            uint32_t uTagStart = bFromEnd ? i - (TAG_UNITS - 1) : i;
            if (IsColorTag(sText, uTagStart))
            {
                uCount += TAG_UNITS;
                uLeft -= TAG_UNITS;
                i = bFromEnd ? uTagStart - 1 : i + TAG_UNITS;
                continue;
            }
        }
        IGlyph* pGlyph = GetGlyph(sText.CharAt(i));
        const float fAdvance = pGlyph ? pGlyph->GetAdvance().x : 0.0f;
        if (fSum + fAdvance > fWidth)
        {
            // Half-fitting example: width 10 and advances 4, 4, 4. The third would reach 12; 12 -
            // 2 = 10 fits, so the count is 3, otherwise 2.
            if (bCountHalf && fSum + fAdvance - fAdvance / 2 <= fWidth)
                ++uCount;
            break;
        }
        fSum += fAdvance;
        ++uCount;
        --uLeft;
        i = bFromEnd ? i - 1 : i + 1;
    }
    return uCount;
}

bool FTFont::FindColorTag(const WString& sText, Color4ub& colour, uint32_t uFrom, uint32_t uTo) const
{
    uTo = std::min(uTo, sText.Length());
    // Finds the last tag whose closing bracket lies in [uFrom, uTo); the tag may start before
    // uFrom. `i >= 7` keeps i - 7 from wrapping.
    for (uint32_t i = uTo; i-- > uFrom;)
        if (sText.CharAt(i) == ']' && i >= TAG_UNITS - 1 && IsColorTag(sText, i - (TAG_UNITS - 1)))
        {
            // The offset i - 6 points at the tag's first hex digit.
            colour.SetByHexString(sText.c_str() + i - (TAG_UNITS - 2), 6);
            return true;
        }
    return false;
}

bool FTFont::BuildQuads(Array<UIVertex>& vertices, ITexture* pPage, const Vector2f& pen,
                        const Color4ub& colour, const WString& sText, uint32_t uFrom, uint32_t uTo,
                        uint32_t uTagMode, const ClipRect* pClip)
{
    uTo = std::min(uTo, sText.Length());
    if (uFrom >= uTo)
        return false;
    Color4ub current = colour;
    float x = pen.x;
    const float y = pen.y;
    for (uint32_t i = uFrom; i < uTo;)
    {
        // TAGS_APPLY changes the colour; any mode other than TAGS_AS_TEXT drops tags from the
        // output.
        if (uTagMode != TAGS_AS_TEXT && i + TAG_UNITS <= uTo && IsColorTag(sText, i))
        {
            if (uTagMode == TAGS_APPLY)
                current.SetByHexString(sText.c_str() + i + 1, 6); // the alpha stays
            i += TAG_UNITS;
            continue;
        }
        const char16_t c = sText.CharAt(i++);
        // Control characters are dropped without moving the pen.
        if (c < 32)
            continue;
        IGlyph* pGlyph = GetGlyph(c);
        if (!pGlyph)
            continue;
        const Vector2i offset = pGlyph->GetOffset(), size = pGlyph->GetSize();
        const float x0 = x + offset.x, x1 = x0 + size.x;
        // Screen y grows downwards: the quad's top is the baseline less the bitmap's height above
        // it.
        const float y0 = y - offset.y, y1 = y0 + size.y;
        // Only glyphs on the given page are emitted, but the pen moves for all of them. One call
        // per page therefore yields matching positions.
        bool bKeep = pGlyph->GetPage() == pPage;
        if (bKeep && pClip)
            bKeep = pClip->Contains(Vector2i(ToPointCoordinate(x0), ToPointCoordinate(y0))) ||
                    pClip->Contains(Vector2i(ToPointCoordinate(x1), ToPointCoordinate(y1)));
        if (bKeep)
        {
            const Vector2f t0 = pGlyph->GetTexCoordMin(), t1 = pGlyph->GetTexCoordMax();
            // Four vertices per glyph: top-left, bottom-left, bottom-right, top-right.
            vertices.Push(UIVertex{x0, y0, t0.x, t0.y, current});
            vertices.Push(UIVertex{x0, y1, t0.x, t1.y, current});
            vertices.Push(UIVertex{x1, y1, t1.x, t1.y, current});
            vertices.Push(UIVertex{x1, y0, t1.x, t0.y, current});
        }
        x += pGlyph->GetAdvance().x;
    }
    // True for any non-empty range, even when no quad was added.
    return true;
}

bool FTFont::Load(const TreeNode& node, bool)
{
    // Set before the loop, so an entry without "Serializable" leaves the font serializable.
    m_bSerializable = true;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        bool b;
        if (child.Name().IsEqualNoCase("Serializable") && child.Value().GetBool(b))
            m_bSerializable = b;
    }
    return true;
}

bool FTFont::Save(TreeNode& parent)
{
    // False means nothing was appended, including for a font of size 0.
    if (!m_bSerializable || m_sName.IsEmpty() || GetSize() == 0)
        return false;
    TreeNode* pNode = parent.AddChild("FTFont");
    pNode->Value().SetString(m_sName);
    // The name is written as the source too, so the font's name is the path it is read from.
    pNode->AddChild("Source")->Value().SetString(m_sName);
    pNode->AddChild("Size")->Value().SetUInt(GetSize());
    return true;
}
} // namespace Nx
