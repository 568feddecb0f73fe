// Text of the GUI toolkit: GBK text drawn with Cairo through FreeType from a
// configured font file (a CJK face; WenQuanYi Zen Hei by default), sizes in
// points at 96 dpi, aligned near, centre or far and centred vertically in a
// rectangle, cut with "…" at a character boundary when it does not fit.
#pragma once

#include "Utility/TUtString.h"

#include <cairo.h>

#include <cstdint>
#include <string>

// The font file captions use; takes effect for the next text drawn.
void GuiSetFontFile(const std::string& sPath);
const std::string& GuiGetFontFile();

struct GuiTextStyle
{
    double fPoints = 10.0;
    uint32_t crText = 0xFF000000u; // ARGB
    int nAlign = 0;                // 0 near, 1 centre, 2 far
    bool bClip = false;            // keep the text inside the rectangle
};

// Draws the GBK text in the rectangle; false when no font could be loaded
// (logged once) or the text is empty.
bool GuiDrawText(cairo_t* pCr, const TUtString& sGbk, double x, double y, double w, double h,
                 const GuiTextStyle& style);
// The UTF-8 text as it would be drawn in that width: whole, or cut at a
// character boundary with "…" appended.
std::string GuiFitText(cairo_t* pCr, const std::string& sUtf8, double w);
