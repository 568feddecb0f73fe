/*
 * Lays out and draws GBK text with Cairo, using a FreeType face loaded from a configurable file.
 * GuiDrawTextBox selects the font, converts the text to UTF-8, then clips and turns the context.
 * GuiLayoutText then splits the text into paragraphs, measures each code point once through
 * Measure, breaks lines greedily up to the room the rectangle allows, trims the last or overlong
 * lines, and places each baseline. The loaded face is cached in one static FontCache keyed by file
 * path, so GuiSetFontFile takes effect at the next GuiSelectFont.
 */
#include "gui/GuiText.h"

#include "Utility/TUtReport.h"
#include "platform/Window.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace
{
std::string& FontFile()
{
    static std::string s_sPath = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    return s_sPath;
}

struct FontCache
{
    // sPath is the file pFace came from; bReported stops the warning from repeating while loading
    // keeps failing.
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
    // The face is reloaded only when the configured path differs from the cached one. While pFace
    // is null, every call retries the load.
    if (c.pFace && c.sPath == FontFile())
        return c.pFace;
    if (c.pFace)
    {
        cairo_font_face_destroy(c.pFace);
        c.pFace = nullptr;
        c.bReported = false;
    }
    c.sPath = FontFile();
    // The FreeType library is created once and then kept. If initialisation fails it stays null,
    // so a later call tries again.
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

const char kEllipsis[] = "\xE2\x80\xA6";

// Sizes beyond this would make glyph images of any size the configuration asks for.
const double kMaxPoints = 1000.0;

struct Char
{
    // cp is the decoded code point, bytes its re-encoded UTF-8, and adv its advance in the current
    // font.
    uint32_t cp;
    std::string bytes;
    double adv;
};

typedef std::vector<Char> Chars;

bool IsBlank(uint32_t cp)
{
    // Only the space and the ideographic space count as blanks.
    return cp == ' ' || cp == 0x3000;
}

// CJK text breaks between any two characters.
bool IsWide(uint32_t cp)
{
    return cp >= 0x2E80;
}

// Standard UTF-8 encoding; for example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& s, uint32_t cp)
{
    if (cp < 0x80)
        s += (char)cp;
    else if (cp < 0x800)
    {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    else
    {
        s += (char)(0xF0 | (cp >> 18));
        s += (char)(0x80 | ((cp >> 12) & 0x3F));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
}

// The next code point of the UTF-8 text; a malformed sequence gives '?' for its
// first byte, so Cairo only ever sees valid text.
uint32_t NextCodePoint(const std::string& s, size_t& i)
{
    const unsigned char c = (unsigned char)s[i++];
    if (c < 0x80)
        return c;
    // n is the number of continuation bytes, read from the lead byte's prefix. It is 0 for a stray
    // continuation byte or a lead byte beyond the four-byte form.
    const int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    // On any rejection only the lead byte has been consumed, so the bytes after it are decoded
    // again as fresh characters.
    if (n == 0 || s.size() - i < (size_t)n)
        return '?';
    // Example: for C3 A9, n is 1 and cp starts as 0xC3 & 0x1F = 0x03; the loop then gives (0x03 <<
    // 6) | 0x29 = 0xE9.
    uint32_t cp = c & (0x3F >> n);
    for (int k = 0; k < n; ++k)
    {
        const unsigned char d = (unsigned char)s[i + k];
        if ((d & 0xC0) != 0x80)
            return '?';
        cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), values beyond Unicode, and
    // surrogates.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return '?';
    i += n;
    return cp;
}

// Advances of the current font, one measurement per distinct character.
class Measure
{
public:
    explicit Measure(cairo_t* pCr) : m_pCr(pCr) {}

    // The cache is keyed by code point alone, so it is valid only for the font set on pCr while
    // this Measure is in use.
    double Advance(uint32_t cp, const std::string& bytes)
    {
        auto it = m_cache.find(cp);
        if (it != m_cache.end())
            return it->second;
        cairo_text_extents_t e;
        cairo_text_extents(m_pCr, bytes.c_str(), &e);
        return m_cache[cp] = e.x_advance;
    }

    Chars Split(const std::string& s)
    {
        Chars v;
        for (size_t i = 0; i < s.size();)
        {
            Char c;
            // Because each character is re-encoded from its decoded value, a malformed byte
            // becomes the one-byte text '?'.
            c.cp = NextCodePoint(s, i);
            AppendUtf8(c.bytes, c.cp);
            c.adv = Advance(c.cp, c.bytes);
            v.push_back(std::move(c));
        }
        return v;
    }

private:
    cairo_t* m_pCr;
    std::unordered_map<uint32_t, double> m_cache;
};

// Paragraphs split at line feeds (CR LF and a lone CR too); other control
// characters vanish, or become their visible pictures.
std::vector<std::string> Paragraphs(const std::string& s, bool bShowControls)
{
    // Starts with one empty paragraph, so empty text still yields one empty line.
    std::vector<std::string> v(1);
    for (size_t i = 0; i < s.size();)
    {
        const uint32_t cp = NextCodePoint(s, i);
        if (cp == '\r' || cp == '\n')
        {
            // CR LF counts as a single break; two line feeds in a row leave an empty paragraph
            // between them.
            if (cp == '\r' && i < s.size() && s[i] == '\n')
                ++i;
            v.emplace_back();
        }
        else if (cp < 0x20 || cp == 0x7F)
        {
            if (bShowControls)
                AppendUtf8(v.back(), cp == 0x7F ? 0x2421 : 0x2400 + cp);
        }
        else
            AppendUtf8(v.back(), cp);
    }
    return v;
}

bool Breakable(const Chars& c, size_t i)
{
    // There is no break before the first character, past the end, or before a blank, so blanks
    // stay on the line they follow.
    if (i == 0 || i >= c.size() || IsBlank(c[i].cp))
        return false;
    // Otherwise a break is allowed after a blank, or where a wide character sits on either side.
    return IsBlank(c[i - 1].cp) || IsWide(c[i - 1].cp) || IsWide(c[i].cp);
}

double Width(const Chars& c, size_t b, size_t e, bool bTrailing)
{
    if (!bTrailing)
        while (e > b && IsBlank(c[e - 1].cp))
            --e;
    double w = 0.0;
    for (size_t i = b; i < e; ++i)
        w += c[i].adv;
    return w;
}

std::string Text(const Chars& c, size_t b, size_t e)
{
    std::string s;
    for (size_t i = b; i < e; ++i)
        s += c[i].bytes;
    return s;
}

// The end of the longest run from b of whole characters within w.
size_t CutChars(const Chars& c, size_t b, size_t e, double w)
{
    double sum = 0.0;
    size_t i = b;
    // The 1e-6 absorbs rounding, so a run exactly w wide still fits.
    while (i < e && sum + c[i].adv <= w + 1e-6)
        sum += c[i++].adv;
    return i;
}

// The same ending at a word boundary; at a character when no whole word fits.
size_t CutWords(const Chars& c, size_t b, size_t e, double w)
{
    const size_t nChars = CutChars(c, b, e, w);
    if (nChars == e)
        return e;
    // Scans back from the character cut to the nearest break or blank, then drops the blanks
    // before it. Example: for "ab cd" with advances of 10 and w of 40, the character cut is 4, the
    // scan stops at 3, and stripping the blank gives 2, which is "ab". If the scan reaches b, the
    // character cut is kept.
    for (size_t i = nChars; i > b; --i)
        if (Breakable(c, i) || IsBlank(c[i].cp))
        {
            while (i > b && IsBlank(c[i - 1].cp))
                --i;
            if (i > b)
                return i;
            break;
        }
    return nChars;
}

struct Line
{
    // A line is the range [b, e) of chars[nPara].
    size_t nPara, b, e;
};

// The shown text of a line that must be cut to w, or that more text follows.
std::string Trim(const Chars& c, size_t b, size_t e, double w, int nTrimming, double fEllipsis)
{
    switch (nTrimming)
    {
    case GUI_TRIM_CHARACTER:
        return Text(c, b, CutChars(c, b, e, w));
    case GUI_TRIM_WORD:
        return Text(c, b, CutWords(c, b, e, w));
    case GUI_TRIM_ELLIPSIS_WORD:
        // The ellipsis width is reserved before cutting; the plain character and word cuts reserve
        // none.
        return Text(c, b, CutWords(c, b, e, w - fEllipsis)) + kEllipsis;
    case GUI_TRIM_ELLIPSIS_PATH:
    {
        // Keep the last path element whole and leave out the middle.
        size_t nSep = e;
        // Finds the last '/' or '\\'. nSep stays at e when there is none.
        for (size_t i = e; i > b; --i)
            if (c[i - 1].cp == '/' || c[i - 1].cp == '\\')
            {
                nSep = i - 1;
                break;
            }
        const double fTail = Width(c, nSep, e, true);
        // Example with every advance 10, w 80 and an ellipsis of 10: for "dir/sub/name", the tail
        // "/name" is 50 wide, so the head gets 80 - 10 - 50 = 20 and the result is "di…/name".
        if (nSep < e && fTail + fEllipsis <= w)
            return Text(c, b, CutChars(c, b, nSep, w - fEllipsis - fTail)) + kEllipsis + Text(c, nSep, e);
        // With no separator, or a tail too wide to fit, the text is cut from the end with a
        // trailing ellipsis.
        return Text(c, b, CutChars(c, b, e, w - fEllipsis)) + kEllipsis;
    }
    default:
        // GUI_TRIM_ELLIPSIS_CHARACTER lands here.
        return Text(c, b, CutChars(c, b, e, w - fEllipsis)) + kEllipsis;
    }
}
} // namespace

void GuiSetFontFile(const std::string& sPath)
{
    // Face() notices the new path at its next call and swaps faces.
    FontFile() = sPath;
}

const std::string& GuiGetFontFile()
{
    return FontFile();
}

bool GuiSelectFont(cairo_t* pCr, double fPoints)
{
    // The negated comparison also rejects a NaN size.
    if (!pCr || cairo_status(pCr) != CAIRO_STATUS_SUCCESS || !(fPoints > 0.0) || fPoints > kMaxPoints)
        return false;
    cairo_font_face_t* pFace = Face();
    if (!pFace)
        return false;
    cairo_set_font_face(pCr, pFace);
    // Converts points to Cairo units at 96 dpi: 12 points become 16.
    cairo_set_font_size(pCr, fPoints * 4.0 / 3.0);
    return cairo_status(pCr) == CAIRO_STATUS_SUCCESS;
}

namespace
{
// How many lines can show, and how far laying out goes.
struct LineRoom
{
    size_t nRoom;
    size_t nMaxLines;
    bool bUnbounded;
};

// Whole lines only when cut or limited; the partly covered last one too
// otherwise; all of them when nothing clips.
LineRoom RoomFor(uint32_t nFlags, int nTrimming, double h, double fLine)
{
    // Example: h 50 and fLine 20 give fWhole 2 and fPart 3. The epsilons keep an exact multiple,
    // such as h 40, at 2 for both.
    const double fWhole = std::floor(h / fLine + 1e-9);
    const double fPart = std::ceil(h / fLine - 1e-9);
    LineRoom room;
    // The room is unbounded only when nothing clips, trims or limits lines; layout then runs on to
    // as many as 65536 lines.
    room.bUnbounded =
        (nFlags & GUI_TEXT_NO_CLIP) && nTrimming == GUI_TRIM_NONE && !(nFlags & GUI_TEXT_LINE_LIMIT);
    // With the line limit, zero lines are allowed when not even one fits whole. Every other case
    // shows at least one line.
    if (nFlags & GUI_TEXT_LINE_LIMIT)
        room.nRoom = (size_t)std::max(0.0, std::min(fWhole, 65536.0));
    else if (nTrimming != GUI_TRIM_NONE || (nFlags & GUI_TEXT_NO_CLIP))
        room.nRoom = (size_t)std::max(1.0, std::min(fWhole, 65536.0));
    else
        room.nRoom = (size_t)std::max(1.0, std::min(fPart, 65536.0));
    // Laying out stops one line past the room: enough to know that more follows.
    room.nMaxLines = room.bUnbounded ? (size_t)65536 : room.nRoom + 1;
    return room;
}

// Splits the paragraphs into lines of at most w (when wrapping), up to
// nMaxLines; chars gets the characters of each paragraph reached.
void BreakLines(Measure& measure, const std::vector<std::string>& paragraphs, bool bWrap, double w,
                size_t nMaxLines, std::vector<Chars>& chars, std::vector<Line>& lines)
{
    for (size_t p = 0; p < paragraphs.size() && lines.size() < nMaxLines; ++p)
    {
        chars.push_back(measure.Split(paragraphs[p]));
        const Chars& c = chars.back();
        // An empty paragraph, or any paragraph when not wrapping, becomes one line as a whole.
        if (c.empty() || !bWrap)
        {
            lines.push_back(Line{p, 0, c.size()});
            continue;
        }
        for (size_t b = 0; b < c.size() && lines.size() < nMaxLines;)
        {
            // nBreak holds the latest break seen. The i > b tests make every line take at least
            // one character, so layout always advances.
            size_t e = c.size(), nBreak = b;
            double sum = 0.0;
            for (size_t i = b; i < c.size(); ++i)
            {
                if (i > b && Breakable(c, i))
                    nBreak = i;
                sum += c[i].adv;
                // Blanks never trigger the overflow, so they hang past w at a line's end. Example:
                // for "ab cd" with advances of 10 and w of 30, at i 3 nBreak is 3 and sum is 40,
                // so the line is "ab " and the next one starts at "cd".
                if (i > b && !IsBlank(c[i].cp) && sum > w + 1e-6)
                {
                    e = nBreak > b ? nBreak : i;
                    break;
                }
            }
            lines.push_back(Line{p, b, e});
            b = e;
        }
    }
}

// The texts of the first nShown lines, trimmed as asked: the last one when
// more follows, any one wider than w.
std::vector<GuiTextLine> ShownTexts(const std::vector<Chars>& chars, const std::vector<Line>& lines,
                                    size_t nShown, bool bMore, int nTrimming, double w, double fEllipsis)
{
    std::vector<GuiTextLine> out;
    for (size_t i = 0; i < nShown; ++i)
    {
        const Line& l = lines[i];
        const Chars& c = chars[l.nPara];
        GuiTextLine line;
        const bool bLast = i + 1 == nShown;
        // When more text follows, the last shown line is trimmed against the rest of its
        // paragraph, not only its own end, so the cut marks the hidden text.
        if (nTrimming != GUI_TRIM_NONE && bLast && bMore)
            line.sText = Trim(c, l.b, c.size(), w, nTrimming, fEllipsis);
        else if (nTrimming != GUI_TRIM_NONE && Width(c, l.b, l.e, false) > w + 1e-6)
            line.sText = Trim(c, l.b, l.e, w, nTrimming, fEllipsis);
        else
            line.sText = Text(c, l.b, l.e);
        out.push_back(std::move(line));
    }
    return out;
}

// Alignment on the line's width (trailing blanks only when asked), glyphs
// that would overhang an edge moved inside, the block aligned vertically.
void PlaceLines(cairo_t* pCr, Measure& measure, std::vector<GuiTextLine>& out, const GuiTextFormat& format,
                uint32_t nFlags, double w, double h, const cairo_font_extents_t& fe, double fLine)
{
    const bool bTrailing = (nFlags & GUI_TEXT_TRAILING_BLANKS) != 0;
    int nAlign = format.nAlign;
    if (nFlags & GUI_TEXT_RIGHT_TO_LEFT)
        nAlign = nAlign == 0 ? 2 : nAlign == 2 ? 0 : nAlign;
    const double fBlock = fLine * (double)out.size();
    // Example: three lines of 20 centred in h 50 give fTop = (50 - 60) / 2 = -5, so the block
    // overflows equally at the top and bottom.
    const double fTop = format.nLineAlign == 1   ? (h - fBlock) / 2.0
                        : format.nLineAlign == 2 ? h - fBlock
                                                 : 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        GuiTextLine& line = out[i];
        // The text is split again because trimming may have changed it from the line it came from.
        const Chars c = measure.Split(line.sText);
        const double fWidth = Width(c, 0, c.size(), bTrailing);
        line.x = nAlign == 1 ? (w - fWidth) / 2.0 : nAlign == 2 ? w - fWidth : 0.0;
        if (!(nFlags & GUI_TEXT_NO_FIT_BOX) && !line.sText.empty())
        {
            cairo_text_extents_t e;
            cairo_text_extents(pCr, line.sText.c_str(), &e);
            const double fLeft = line.x + e.x_bearing, fRight = fLeft + e.width;
            // Ink wider than w stays where alignment put it. Narrower ink is shifted so that it
            // starts at 0 or ends at w.
            if (e.width <= w)
            {
                if (fLeft < 0.0)
                    line.x -= fLeft;
                else if (fRight > w)
                    line.x -= fRight - w;
            }
        }
        // The baseline is placed so that ascent plus descent sit centred in the line box.
        line.y = fTop + fLine * (double)i + (fLine - fe.ascent - fe.descent) / 2.0 + fe.ascent;
    }
}
} // namespace

std::vector<GuiTextLine> GuiLayoutText(cairo_t* pCr, const std::string& sUtf8, double w, double h,
                                       const GuiTextFormat& format)
{
    // Unknown flag bits and trimming values are dropped here, so later code sees only known ones.
    const uint32_t nFlags = format.nFlags & GUI_TEXT_KNOWN_FLAGS;
    const int nTrimming = format.nTrimming >= GUI_TRIM_NONE && format.nTrimming <= GUI_TRIM_ELLIPSIS_PATH
                              ? format.nTrimming
                              : GUI_TRIM_NONE;
    Measure measure(pCr);
    cairo_font_extents_t fe;
    cairo_font_extents(pCr, &fe);
    // Falls back to ascent plus descent when the font reports no height. Without a usable line
    // height there are no lines.
    const double fLine = fe.height > 0.0 ? fe.height : fe.ascent + fe.descent;
    if (!(fLine > 0.0))
        return {};
    const LineRoom room = RoomFor(nFlags, nTrimming, h, fLine);
    const std::vector<std::string> paragraphs = Paragraphs(sUtf8, (nFlags & GUI_TEXT_SHOW_CONTROLS) != 0);
    std::vector<Chars> chars;
    std::vector<Line> lines;
    BreakLines(measure, paragraphs, !(nFlags & GUI_TEXT_NO_WRAP), w, room.nMaxLines, chars, lines);
    // bMore also counts paragraphs never reached, because BreakLines stops at nMaxLines.
    const bool bMore = lines.size() > room.nRoom || chars.size() < paragraphs.size();
    // nShown is capped at the room, so the extra line laid out serves only to set bMore.
    const size_t nShown = std::min(lines.size(), room.bUnbounded ? lines.size() : room.nRoom);
    std::vector<GuiTextLine> out =
        ShownTexts(chars, lines, nShown, bMore, nTrimming, w, measure.Advance(0x2026, kEllipsis));
    PlaceLines(pCr, measure, out, format, nFlags, w, h, fe, fLine);
    return out;
}

bool GuiDrawTextBox(cairo_t* pCr, const TUtString& sGbk, double x, double y, double w, double h,
                    const GuiTextFormat& format)
{
    if (!pCr || sGbk.GetLength() == 0)
        return false;
    // save and restore bracket the font, clip, transform and source, leaving the caller's context
    // unchanged; the failure path restores too.
    cairo_save(pCr);
    if (!GuiSelectFont(pCr, format.fPoints))
    {
        cairo_restore(pCr);
        return false;
    }
    const std::string sUtf8 = plat::GbkToUtf8(sGbk.GetBuffer());
    if (!(format.nFlags & GUI_TEXT_NO_CLIP))
    {
        cairo_rectangle(pCr, x, y, w, h);
        cairo_clip(pCr);
    }
    const bool bVertical = (format.nFlags & GUI_TEXT_VERTICAL) != 0;
    cairo_translate(pCr, x, y);
    if (bVertical)
    {
        // Turned a quarter clockwise: the first line ends up on the right.
        cairo_translate(pCr, w, 0.0);
        cairo_rotate(pCr, M_PI / 2.0);
    }
    const std::vector<GuiTextLine> lines =
        GuiLayoutText(pCr, sUtf8, bVertical ? h : w, bVertical ? w : h, format);
    const uint32_t c = format.crText;
    // crText is unpacked as ARGB, with alpha in the top byte.
    cairo_set_source_rgba(pCr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
    for (const GuiTextLine& line : lines)
    {
        cairo_move_to(pCr, line.x, line.y);
        cairo_show_text(pCr, line.sText.c_str());
    }
    cairo_restore(pCr);
    return true;
}

bool GuiDrawText(cairo_t* pCr, const TUtString& sGbk, double x, double y, double w, double h,
                 const GuiTextStyle& style)
{
    GuiTextFormat format;
    format.fPoints = style.fPoints;
    format.crText = style.crText;
    format.nAlign = style.nAlign;
    // Captions are always centred vertically and cut at a character with an ellipsis.
    format.nLineAlign = 1;
    format.nTrimming = GUI_TRIM_ELLIPSIS_CHARACTER;
    format.nFlags = style.bClip ? 0u : (uint32_t)GUI_TEXT_NO_CLIP;
    return GuiDrawTextBox(pCr, sGbk, x, y, w, h, format);
}

std::string GuiFitText(cairo_t* pCr, const std::string& sUtf8, double w)
{
    Measure measure(pCr);
    const Chars c = measure.Split(sUtf8);
    // The width counts trailing blanks. The font is whatever pCr already has set; none is selected
    // here.
    if (Width(c, 0, c.size(), true) <= w + 1e-6)
        return Text(c, 0, c.size());
    return Trim(c, 0, c.size(), w, GUI_TRIM_ELLIPSIS_CHARACTER, measure.Advance(0x2026, kEllipsis));
}
