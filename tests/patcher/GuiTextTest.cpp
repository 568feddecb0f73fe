// Text layout of the GUI toolkit: wrapping, line limits, trimming, alignment
// and flags, with widths taken from the font itself; then texts really drawn.
#include "GuiTestSupport.h"

#include "gui/GuiText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using guitest::Canvas;

namespace
{
typedef std::vector<std::string> Texts;

class GuiTextLayout : public ::testing::Test
{
protected:
    // Every layout test measures with this font at 12 points; on failure the font file name is
    // printed.
    void SetUp() override { ASSERT_TRUE(GuiSelectFont(m_canvas.Cr(), 12.0)) << GuiGetFontFile(); }

    // Measures with the same context and font that GuiLayoutText gets, so the expected widths
    // match the layout's own.
    double Advance(const std::string& s)
    {
        cairo_text_extents_t e;
        cairo_text_extents(m_canvas.Cr(), s.c_str(), &e);
        return e.x_advance;
    }
    double LineHeight()
    {
        cairo_font_extents_t fe;
        cairo_font_extents(m_canvas.Cr(), &fe);
        return fe.height;
    }
    // The format uses 12 points to match the size selected in SetUp.
    std::vector<GuiTextLine> Layout(const std::string& s, double w, double h, int nTrimming = 0,
                                    uint32_t nFlags = 0, int nAlign = 0, int nLineAlign = 0)
    {
        GuiTextFormat f;
        f.fPoints = 12.0;
        f.nTrimming = nTrimming;
        f.nFlags = nFlags;
        f.nAlign = nAlign;
        f.nLineAlign = nLineAlign;
        return GuiLayoutText(m_canvas.Cr(), s, w, h, f);
    }
    Texts Lines(const std::string& s, double w, double h, int nTrimming = 0, uint32_t nFlags = 0)
    {
        Texts v;
        for (const GuiTextLine& l : Layout(s, w, h, nTrimming, nFlags))
            v.push_back(l.sText);
        return v;
    }

    // The canvas is only a measuring context; nothing is drawn into it.
    Canvas m_canvas{10, 10};
};

// The ellipsis is three bytes long, which is why one check compares the last three bytes of a line
// with it.
const char kEllipsis[] = "\xE2\x80\xA6";
} // namespace

TEST_F(GuiTextLayout, WrapsAtWordsAndBetweenCjkCharacters)
{
    // Ten lines of height, so height never limits the wrapping checks.
    const double fTall = LineHeight() * 10;
    // The break falls after the space, which stays at the end of the first line.
    EXPECT_EQ(Lines("aaa bbb ccc", Advance("aaa bbb") + 1, fTall), (Texts{"aaa bbb ", "ccc"}));
    EXPECT_EQ(Lines("aaa bbb ccc", Advance("aaa bbb") + 1, fTall, 0, GUI_TEXT_NO_WRAP),
              (Texts{"aaa bbb ccc"}));
    const std::string sCjk = u8"正在下载";
    EXPECT_EQ(Lines(sCjk, Advance(u8"正在") + 1, fTall), (Texts{u8"正在", u8"下载"}));
    // With a width of "abc" plus 1, "abcdefgh" splits into abc, def and gh.
    EXPECT_EQ(Lines("abcdefgh", Advance("abc") + 1, fTall), (Texts{"abc", "def", "gh"}))
        << "a word longer than the line breaks between characters";
    // CRLF, CR and LF each give one break, and a final LF leaves an empty last line.
    EXPECT_EQ(Lines("one\r\ntwo\rthree\n", 1000, fTall), (Texts{"one", "two", "three", ""}));
}

TEST_F(GuiTextLayout, LineLimitClipAndTrimmingDecideHowManyLinesShow)
{
    const std::string s = "aaa bbb ccc";
    // One word per line makes three lines in a box 1.5 lines high. By default the partly covered
    // second line shows, a line limit keeps 1, half a line keeps 0, no clip keeps all 3, and
    // trimming keeps 1 even at half a line.
    const double w = Advance("aaa") + 1, h = LineHeight() * 1.5;
    EXPECT_EQ(Lines(s, w, h).size(), 2u) << "the partly covered line too";
    EXPECT_EQ(Lines(s, w, h, 0, GUI_TEXT_LINE_LIMIT).size(), 1u);
    EXPECT_EQ(Lines(s, w, LineHeight() * 0.5, 0, GUI_TEXT_LINE_LIMIT).size(), 0u);
    EXPECT_EQ(Lines(s, w, h, 0, GUI_TEXT_NO_CLIP).size(), 3u);
    EXPECT_EQ(Lines(s, w, h, GUI_TRIM_CHARACTER).size(), 1u);
    EXPECT_EQ(Lines(s, w, LineHeight() * 0.5, GUI_TRIM_CHARACTER).size(), 1u) << "never less than one line";
}

TEST_F(GuiTextLayout, TrimmingModesCutWhatDoesNotFit)
{
    const double fLine = LineHeight() * 1.2;
    const std::string sPath = "C:\\dir\\sub\\file.txt";
    const struct
    {
        std::string sText;
        int nTrimming;
        std::string sExpected; // its width plus a little is the rectangle's
    } cases[] = {
        {"abcdefgh", GUI_TRIM_CHARACTER, "abcde"},
        {"abcdefgh", GUI_TRIM_ELLIPSIS_CHARACTER, std::string("abcd") + kEllipsis},
        {"one two three", GUI_TRIM_WORD, "one two"},
        {"one two three", GUI_TRIM_ELLIPSIS_WORD, std::string("one two") + kEllipsis},
        {"onetwothree", GUI_TRIM_ELLIPSIS_WORD, std::string("onetw") + kEllipsis},
        {sPath, GUI_TRIM_ELLIPSIS_PATH, std::string("C:\\d") + kEllipsis + "\\file.txt"},
        {u8"正在下载文件", GUI_TRIM_ELLIPSIS_CHARACTER, std::string(u8"正在") + kEllipsis},
    };
    for (const auto& c : cases)
    {
        // The box is the expected text's width plus 0.1, so exactly the expected text fits.
        const double w = Advance(c.sExpected) + 0.1;
        EXPECT_EQ(Lines(c.sText, w, fLine, c.nTrimming, GUI_TEXT_NO_WRAP), (Texts{c.sExpected}))
            << c.sText << " trimmed " << c.nTrimming;
    }
    // With no trimming, the unwrapped text is kept whole even in a box only "abc" wide.
    EXPECT_EQ(Lines("abcdefgh", Advance("abc"), fLine, GUI_TRIM_NONE, GUI_TEXT_NO_WRAP), (Texts{"abcdefgh"}));

    // Wrapped text that overflows: the last whole line carries the ellipsis.
    const Texts v = Lines("aaa bbb ccc ddd", Advance("aaa bbb") + 1, fLine, GUI_TRIM_ELLIPSIS_CHARACTER);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].substr(0, 5), "aaa b");
    EXPECT_EQ(v[0].substr(v[0].size() - 3), kEllipsis);
    EXPECT_LE(Advance(v[0]), Advance("aaa bbb") + 1);
}

TEST_F(GuiTextLayout, AlignmentDirectionTrailingBlanksAndLineAlignment)
{
    const double w = 200, h = LineHeight() * 4;
    const double ab = Advance("ab"), abBlanks = Advance("ab  ");
    // With this flag the x offsets below are compared exactly, and a glyph may overhang the left
    // edge.
    const uint32_t kFree = GUI_TEXT_NO_FIT_BOX;
    // Alignment 2 puts the text at the right edge: x = w minus the width of "ab", since trailing
    // blanks are not measured unless GUI_TEXT_TRAILING_BLANKS is set.
    EXPECT_NEAR(Layout("ab  ", w, h, 0, kFree, 2)[0].x, w - ab, 1e-6) << "trailing blanks left out";
    EXPECT_NEAR(Layout("ab  ", w, h, 0, kFree | GUI_TEXT_TRAILING_BLANKS, 2)[0].x, w - abBlanks, 1e-6);
    // Alignment 1 centres: x = (w - width of "ab") / 2.
    EXPECT_NEAR(Layout("ab", w, h, 0, kFree, 1)[0].x, (w - ab) / 2, 1e-6);
    EXPECT_NEAR(Layout("ab", w, h, 0, kFree | GUI_TEXT_RIGHT_TO_LEFT, 0)[0].x, w - ab, 1e-6)
        << "near is the right edge";
    EXPECT_NEAR(Layout("ab", w, h, 0, kFree | GUI_TEXT_RIGHT_TO_LEFT, 2)[0].x, 0.0, 1e-6);
    // Line alignment 1 moves the line down by half the spare height, (h - line height) / 2, and
    // alignment 2 by all of it.
    const double yNear = Layout("ab", w, h, 0, 0, 0, 0)[0].y;
    EXPECT_NEAR(Layout("ab", w, h, 0, 0, 0, 1)[0].y - yNear, (h - LineHeight()) / 2, 1e-6);
    EXPECT_NEAR(Layout("ab", w, h, 0, 0, 0, 2)[0].y - yNear, h - LineHeight(), 1e-6);

    // A glyph that would overhang the left edge moves in unless overhang is allowed.
    cairo_text_extents_t e;
    cairo_text_extents(m_canvas.Cr(), "j", &e);
    // Checked only when the font's "j" has a negative left bearing. Without the free flag the
    // glyph moves right by that bearing; with it, x stays 0.
    if (e.x_bearing < 0)
    {
        EXPECT_NEAR(Layout("j", w, h)[0].x, -e.x_bearing, 1e-6);
        EXPECT_EQ(Layout("j", w, h, 0, kFree)[0].x, 0.0);
    }
}

TEST_F(GuiTextLayout, ControlCharactersAndMalformedText)
{
    // The tab and the \x01 byte are dropped from the text.
    EXPECT_EQ(Lines("a\tb\x01"
                    "c",
                    1000, 100),
              (Texts{"abc"}));
    // With GUI_TEXT_SHOW_CONTROLS the tab becomes a visible control picture character instead.
    EXPECT_EQ(Lines("a\tb", 1000, 100, 0, GUI_TEXT_SHOW_CONTROLS), (Texts{u8"a\u2409b"}));
    // \xFF and the cut-off two-byte sequence \xE4\xB8 are three bad bytes, so three question
    // marks.
    EXPECT_EQ(Lines("a\xFF\xE4\xB8z", 1000, 100), (Texts{"a???z"})) << "one \"?\" per bad byte";
    EXPECT_EQ(Lines("a", 1000, 100, 0, 0x80000000u), (Texts{"a"})) << "unknown flags are ignored";
    EXPECT_EQ(Lines("a", 1000, 100, 99), (Texts{"a"})) << "an unknown trimming is none";
}

namespace
{
// The box of the pixels drawn in more than faint ink.
void Inked(const Canvas& c, int w, int h, int& x1, int& y1, int& x2, int& y2)
{
    // Counts only alpha above 0x40, leaving out faint antialiased edges. This function does not
    // reset the corners when nothing is inked.
    x1 = w;
    y1 = h;
    x2 = y2 = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((c.At(x, y) >> 24) > 0x40)
            {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x + 1);
                y2 = std::max(y2, y + 1);
            }
}

// A 12-point format whose other fields keep their defaults.
GuiTextFormat Black(uint32_t nFlags)
{
    GuiTextFormat f;
    f.fPoints = 12.0;
    f.nFlags = nFlags;
    return f;
}
} // namespace

TEST(GuiTextDrawing, ClipsUnlessToldAndTurnsVerticalText)
{
    Canvas clipped(200, 60), free(200, 60), vertical(200, 200);
    int x1, y1, x2, y2;
    ASSERT_TRUE(GuiDrawTextBox(clipped.Cr(), "abcdefghijklmnop", 10, 10, 40, 30, Black(GUI_TEXT_NO_WRAP)));
    Inked(clipped, 200, 60, x1, y1, x2, y2);
    // The box spans x 10 to 50, so all ink must stay inside it.
    EXPECT_GE(x1, 10);
    EXPECT_LE(x2, 50) << "clipped to the rectangle";
    GuiDrawTextBox(free.Cr(), "abcdefghijklmnop", 10, 10, 40, 30, Black(GUI_TEXT_NO_WRAP | GUI_TEXT_NO_CLIP));
    Inked(free, 200, 60, x1, y1, x2, y2);
    EXPECT_GT(x2, 60) << "passes the rectangle";

    // The box spans x 50 to 90. The first column of vertical text must start right of x 70 and the
    // ink must be much taller than it is wide.
    GuiDrawTextBox(vertical.Cr(), "abcdefgh", 50, 20, 40, 150, Black(GUI_TEXT_VERTICAL));
    Inked(vertical, 200, 200, x1, y1, x2, y2);
    EXPECT_GT(y2 - y1, 2 * (x2 - x1)) << "runs down, not across";
    EXPECT_GT(x1, 70) << "the first line on the right";
    EXPECT_LE(x2, 90);
}

TEST(GuiTextDrawing, BadSizesAndHugeTextsDrawNothingOrAreCut)
{
    Canvas c(100, 40);
    GuiTextFormat f = Black(0);
    // Zero, negative and huge point sizes make GuiDrawTextBox return false.
    for (double fPoints : {0.0, -3.0, 1e9})
    {
        f.fPoints = fPoints;
        EXPECT_FALSE(GuiDrawTextBox(c.Cr(), "abc", 0, 0, 100, 40, f)) << fPoints;
    }
    EXPECT_EQ(cairo_status(c.Cr()), CAIRO_STATUS_SUCCESS) << "the context stays usable";

    // A caption from a configuration of any length: cut to its rectangle.
    std::string sHuge(200000, 'x');
    sHuge += "\xFF\x81";
    GuiTextStyle style;
    style.bClip = true;
    EXPECT_TRUE(GuiDrawText(c.Cr(), TUtString(sHuge.c_str()), 0, 0, 100, 40, style));
    EXPECT_EQ(cairo_status(c.Cr()), CAIRO_STATUS_SUCCESS);
}
