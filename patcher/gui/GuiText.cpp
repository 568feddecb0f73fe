#include "gui/GuiText.h"

#include "Utility/TUtReport.h"
#include "platform/Window.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{
std::string& FontFile()
{
    static std::string s_sPath = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    return s_sPath;
}

struct FontCache
{
    std::string sPath;
    FT_Library library = nullptr;
    cairo_font_face_t* pFace = nullptr;
    bool bReported = false;
};

FontCache& Cache()
{
    static FontCache s_cache;
    return s_cache;
}

void DoneFace(void* p)
{
    FT_Done_Face(static_cast<FT_Face>(p));
}

const cairo_user_data_key_t kFaceKey = {0};

// The face of the configured file, loaded once per file; null when it cannot be.
cairo_font_face_t* Face()
{
    FontCache& c = Cache();
    if (c.pFace && c.sPath == FontFile())
        return c.pFace;
    if (c.pFace)
    {
        cairo_font_face_destroy(c.pFace);
        c.pFace = nullptr;
        c.bReported = false;
    }
    c.sPath = FontFile();
    if (!c.library && FT_Init_FreeType(&c.library) != 0)
        c.library = nullptr;
    FT_Face ft = nullptr;
    if (!c.library || FT_New_Face(c.library, c.sPath.c_str(), 0, &ft) != 0)
    {
        if (!c.bReported)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "GuiText", "cannot load the font %s",
                      c.sPath.c_str());
        c.bReported = true;
        return nullptr;
    }
    c.pFace = cairo_ft_font_face_create_for_ft_face(ft, 0);
    // The FreeType face lives as long as Cairo's.
    if (cairo_font_face_set_user_data(c.pFace, &kFaceKey, ft, &DoneFace) != CAIRO_STATUS_SUCCESS)
    {
        cairo_font_face_destroy(c.pFace);
        FT_Done_Face(ft);
        c.pFace = nullptr;
    }
    return c.pFace;
}

double Advance(cairo_t* pCr, const std::string& s)
{
    cairo_text_extents_t e;
    cairo_text_extents(pCr, s.c_str(), &e);
    return e.x_advance;
}
} // namespace

void GuiSetFontFile(const std::string& sPath)
{
    FontFile() = sPath;
}

const std::string& GuiGetFontFile()
{
    return FontFile();
}

std::string GuiFitText(cairo_t* pCr, const std::string& sUtf8, double w)
{
    if (Advance(pCr, sUtf8) <= w)
        return sUtf8;
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // The longest run of whole characters that leaves room for the ellipsis.
    std::string sBest;
    for (size_t i = 1; i <= sUtf8.size(); ++i)
    {
        if (i < sUtf8.size() && (static_cast<unsigned char>(sUtf8[i]) & 0xC0) == 0x80)
            continue;
        const std::string sTry = sUtf8.substr(0, i);
        if (Advance(pCr, sTry + kEllipsis) > w)
            break;
        sBest = sTry;
    }
    return sBest + kEllipsis;
}

bool GuiDrawText(cairo_t* pCr, const TUtString& sGbk, double x, double y, double w, double h,
                 const GuiTextStyle& style)
{
    if (!pCr || sGbk.GetLength() == 0)
        return false;
    cairo_font_face_t* pFace = Face();
    if (!pFace)
        return false;
    // Bytes that are not GBK come out as "?".
    const std::string sUtf8 = plat::GbkToUtf8(sGbk.GetBuffer());
    cairo_save(pCr);
    cairo_set_font_face(pCr, pFace);
    cairo_set_font_size(pCr, style.fPoints * 4.0 / 3.0);
    const std::string sShown = GuiFitText(pCr, sUtf8, w);
    const double fAdvance = Advance(pCr, sShown);
    cairo_font_extents_t fe;
    cairo_font_extents(pCr, &fe);
    double tx = x;
    if (style.nAlign == 1)
        tx = x + (w - fAdvance) / 2.0;
    else if (style.nAlign == 2)
        tx = x + w - fAdvance;
    const double ty = y + h / 2.0 + (fe.ascent - fe.descent) / 2.0;
    if (style.bClip)
    {
        cairo_rectangle(pCr, x, y, w, h);
        cairo_clip(pCr);
    }
    const uint32_t c = style.crText;
    cairo_set_source_rgba(pCr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
    cairo_move_to(pCr, tx, ty);
    cairo_show_text(pCr, sShown.c_str());
    cairo_restore(pCr);
    return true;
}
