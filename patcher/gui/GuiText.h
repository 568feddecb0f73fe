// Text of the GUI toolkit: GBK text drawn with Cairo through FreeType from a
// configured font file (a CJK face; WenQuanYi Zen Hei by default), sizes in
// points at 96 dpi. A text is laid out in a rectangle as a string format would:
// wrapped at words (CJK text between any two characters), aligned on both axes,
// trimmed when it does not fit (cut at a character or word, with or without "…",
// or with the middle of a path left out), clipped to the rectangle unless told
// otherwise. Cuts always fall between whole characters.
#pragma once

#include "Utility/TUtString.h"

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

// The font file captions use; takes effect for the next text drawn.
void GuiSetFontFile(const std::string& sPath);
const std::string& GuiGetFontFile();

// Format flags (the values of the string formats the skins were made for).
enum : uint32_t
{
    GUI_TEXT_RIGHT_TO_LEFT = 0x0001,   // near is the right edge
    GUI_TEXT_VERTICAL = 0x0002,        // lines run top to bottom, the first on the right
    GUI_TEXT_NO_FIT_BOX = 0x0004,      // glyphs may overhang the rectangle
    GUI_TEXT_SHOW_CONTROLS = 0x0020,   // control characters get a visible glyph
    GUI_TEXT_NO_FALLBACK = 0x0400,     // no other face for missing glyphs (we never use one)
    GUI_TEXT_TRAILING_BLANKS = 0x0800, // blanks at a line's end count for alignment
    GUI_TEXT_NO_WRAP = 0x1000,         // lines break only at line feeds
    GUI_TEXT_LINE_LIMIT = 0x2000,      // only whole lines are shown
    GUI_TEXT_NO_CLIP = 0x4000,         // text may pass the rectangle
    GUI_TEXT_KNOWN_FLAGS = 0x7C27,
};

enum
{
    GUI_TRIM_NONE = 0,
    GUI_TRIM_CHARACTER = 1,
    GUI_TRIM_WORD = 2,
    GUI_TRIM_ELLIPSIS_CHARACTER = 3,
    GUI_TRIM_ELLIPSIS_WORD = 4,
    GUI_TRIM_ELLIPSIS_PATH = 5,
};

struct GuiTextFormat
{
    double fPoints = 10.0;
    uint32_t crText = 0xFF000000u; // ARGB
    int nAlign = 0;                // 0 near, 1 centre, 2 far
    int nLineAlign = 0;            // the same, vertically
    int nTrimming = GUI_TRIM_NONE;
    uint32_t nFlags = 0; // GUI_TEXT_*; others are ignored
};

// One laid-out line: its text and the origin of its baseline in the layout
// rectangle (before the turn of vertical text).
struct GuiTextLine
{
    std::string sText;
    double x = 0.0, y = 0.0;
};

// Selects the configured face at that size on the context; false when no font
// could be loaded (logged once).
bool GuiSelectFont(cairo_t* pCr, double fPoints);

// Lays the UTF-8 text out in a w x h rectangle at (0, 0) with the context's
// current font. For vertical text w and h are already swapped.
std::vector<GuiTextLine> GuiLayoutText(cairo_t* pCr, const std::string& sUtf8, double w, double h,
                                       const GuiTextFormat& format);

// Draws the GBK text in the rectangle; false when no font could be loaded or the
// text is empty. Bytes that are not GBK are drawn as "?".
bool GuiDrawTextBox(cairo_t* pCr, const TUtString& sGbk, double x, double y, double w, double h,
                    const GuiTextFormat& format);

// A caption: one alignment, centred vertically, cut with "…", not clipped.
struct GuiTextStyle
{
    double fPoints = 10.0;
    uint32_t crText = 0xFF000000u; // ARGB
    int nAlign = 0;                // 0 near, 1 centre, 2 far
    bool bClip = false;            // keep the text inside the rectangle
};

bool GuiDrawText(cairo_t* pCr, const TUtString& sGbk, double x, double y, double w, double h,
                 const GuiTextStyle& style);
// The UTF-8 text as it would be drawn in that width: whole, or cut at a
// character boundary with "…" appended.
std::string GuiFitText(cairo_t* pCr, const std::string& sUtf8, double w);
