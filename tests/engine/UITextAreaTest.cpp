// The text area on the UI bench with the fixed-advance font (8 pixels a
// character, lines 12 x 1.25 = 15 pixels): wrapping, the paragraph limit,
// the two styles, scrolling by value and by wheel, lines that do not fit,
// colour tags across lines and the document keys.
#include "UITestBench.h"

#include "ui/NxUITextArea.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace NxTest;
using Nx::Vector2i;
using Nx::Vector3f;

namespace
{
// A text area of 80 x h at (0, 0) in a frame.
struct AreaBench : UIBench
{
    // The default height of 61 holds four 15-pixel lines (60) but not a fifth, which the scrolling
    // cases rely on. The closing Frame() runs one draw before any test adds text.
    explicit AreaBench(float h = 61)
    {
        frame = Make<Nx::UIAnimatedFrame>("frame", 0, 0, 800, 600);
        page = graphics.Texture("font page");
        // The field was built on a null page. Rebuilding it on the page texture sends every glyph
        // quad to that texture's queue, which Vertices() finds by the same pointer.
        font = FixedFont(page);
        // Registered under this name so a document's Font = "Fixed 12" resolves to this very
        // object, as DocumentKeys checks by address.
        graphics.AddFont("Fixed 12", &font);
        // At 8 pixels a character, the 80-pixel width holds exactly ten characters a line, the
        // figure every wrap case is counted against.
        area = Make<Nx::UITextArea>("area", 0, 0, 80, h, frame);
        area->SetFont(&font);
        Frame();
    }
    void Add(const char* pc, Nx::IFont* pFont = nullptr)
    {
        // The text is white. A null pFont makes the paragraph take the area's current font; with
        // no font on the area, the paragraph is not added at all.
        area->AddParagraph(pc, pFont, Vector3f(1, 1, 1), false);
    }
    // The lines after a draw has laid them out.
    std::vector<std::string> Lines()
    {
        // Draws first, so any pending relayout, such as the one after the oldest paragraph is
        // dropped, is applied before the lines are read.
        Frame();
        std::vector<std::string> out;
        for (uint32_t i = 0; i < area->GetLineCount(); ++i)
            out.push_back(area->GetLine(i)->GetText().c_str());
        return out;
    }
    std::vector<Nx::IUI::Vertex> Vertices()
    {
        // Looks for the queue bound to the font page that owns a buffer. A buffer with a vertex
        // count of zero counts as nothing drawn, and so does finding no such queue.
        for (uint32_t i = 0; i < frame->GetQueueCount(); ++i)
        {
            auto* q = static_cast<Nx::UI::CustomQueue*>(frame->GetQueueAt(i));
            if (q->mTexture == page && q->mVBO)
                return q->mVertexCount ? static_cast<UIVBO*>(q->mVBO)->Vertices()
                                       : std::vector<Nx::IUI::Vertex>();
        }
        return {};
    }
    // The glyphs drawn, row by row from the top: the row's glyph top and its glyph count.
    std::vector<std::pair<int, int>> Rows()
    {
        // Every four vertices form one glyph quad, keyed by its first vertex's y. The std::map
        // counts the glyphs sharing a top and sorts the rows top first. For example, "a" and "bb"
        // in the Normal style give {(y, 1), (y + 15, 2)}.
        Frame();
        std::map<int, int> rows;
        const auto v = Vertices();
        for (size_t i = 0; i < v.size(); i += 4)
            ++rows[int(v[i].y)];
        return std::vector<std::pair<int, int>>(rows.begin(), rows.end());
    }
    std::vector<int> Counts()
    {
        std::vector<int> out;
        for (const auto& r : Rows())
            out.push_back(r.second);
        return out;
    }
    Nx::UIFrame* frame;
    UITexture* page;
    // Built on a null page only so the member exists; the constructor replaces it before any text
    // is added.
    FixedFont font{nullptr};
    Nx::UITextArea* area;
};

TEST(UITextArea, WrapsAtBlanksAndSplitsLongWords)
{
    // Ten characters fit a line. "aaaa bbbb" is 9 and fits, but adding " cccc" would make 14, so
    // the line breaks at the blank and the blank is not kept. A run with no blank, like the 25
    // letters, is cut every ten, and a word of exactly ten fills its line.
    const struct
    {
        const char* pcText;
        std::vector<std::string> lines;
    } aCases[] = {
        {"aaaa bbbb cccc", {"aaaa bbbb", "cccc"}},
        {"abcdefghijklmnopqrstuvwxy", {"abcdefghij", "klmnopqrst", "uvwxy"}},
        {"abcdefghij klm", {"abcdefghij", "klm"}},
        {"abcdefghijk", {"abcdefghij", "k"}},
        {"aaaaaaaaa bbbb", {"aaaaaaaaa", "bbbb"}},
        {"short", {"short"}},
        {"\xD6\xD0\xCE\xC4 \xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4",
         {"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4"}},
        {"", {}},
    };
    // A fresh bench for each case, so no paragraph from an earlier case carries over.
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcText);
        AreaBench t;
        t.Add(k.pcText);
        EXPECT_EQ(k.lines, t.Lines());
        // Even the empty text is kept as one paragraph, though it makes no line.
        EXPECT_EQ(1u, t.area->GetParagraphCount());
    }
}

TEST(UITextArea, ParagraphLimitAndFonts)
{
    AreaBench t;
    // Added with the bench's font, so this paragraph counts; the next one, added after the area
    // loses its font, does not.
    t.Add("no font");
    t.area->SetFont(nullptr);
    t.Add("none");
    EXPECT_EQ(1u, t.area->GetParagraphCount()) << "no font, no paragraph";
    SizedFont big(t.page, 20);
    t.area->SetFont(&big);
    t.Add("big");
    t.Frame();
    ASSERT_EQ(2u, t.area->GetLineCount());
    EXPECT_EQ(&t.font, t.area->GetLine(0)->GetFont()) << "earlier paragraphs keep their font";
    EXPECT_EQ(&big, t.area->GetLine(1)->GetFont());
    // Clear drops every paragraph and line, so the next two Add calls start from an empty area.
    t.area->Clear();
    t.area->SetFont(&t.font);
    t.Add("again");
    // An explicit font overrides the area's own, for this paragraph only.
    t.Add("and again", &big);
    EXPECT_EQ((std::vector<std::string>{"again", "and again"}), t.Lines())
        << "lines made again after a clear";
    EXPECT_EQ(&t.font, t.area->GetLine(0)->GetFont());
    EXPECT_EQ(&big, t.area->GetLine(1)->GetFont());
    // After a clear, the first new line is placed at the area's top again.
    EXPECT_FLOAT_EQ(0, t.area->GetLine(0)->mRegion.GetTop());

    // GetMaxParagraphs gives 255, yet the area takes p0 to p255, 256 paragraphs, and drops the
    // oldest only when the 257th arrives.
    AreaBench u;
    EXPECT_EQ(255u, u.area->GetMaxParagraphs());
    for (int i = 0; i < 255; ++i)
        u.Add(("p" + std::to_string(i)).c_str());
    // This draw lays out the first 255 paragraphs, so mRelayout afterwards reflects only the next
    // Add.
    u.Frame();
    u.Add("p255");
    EXPECT_FALSE(u.area->mRelayout) << "a paragraph within the limit is laid out as it comes";
    EXPECT_EQ(256u, u.area->GetParagraphCount());
    EXPECT_EQ(256u, u.area->GetLineCount());
    // Past the kept count, p0 is removed and a full relayout is flagged rather than done at once.
    u.Add("p256");
    EXPECT_EQ(256u, u.area->GetParagraphCount()) << "the oldest dropped";
    EXPECT_TRUE(u.area->mRelayout);
    EXPECT_STREQ("p0", u.area->GetLine(0)->GetText().c_str()) << "the lines wait for the next draw";
    u.Frame();
    EXPECT_FALSE(u.area->mRelayout);
    ASSERT_EQ(256u, u.area->GetLineCount());
    EXPECT_STREQ("p1", u.area->GetLine(0)->GetText().c_str());
    EXPECT_STREQ("p256", u.area->GetLine(255)->GetText().c_str());
    // Clear empties both counts at once, and the next draw queues no glyphs, so Rows() is empty.
    u.area->Clear();
    EXPECT_EQ(0u, u.area->GetParagraphCount());
    EXPECT_EQ(0u, u.area->GetLineCount());
    EXPECT_TRUE(u.Rows().empty());
}

TEST(UITextArea, StylesAndScrolling)
{
    // Five paragraphs of 1 to 5 characters; four 15-pixel lines fit in 61.
    struct Case
    {
        const char* pcWhat;
        uint32_t uStyle;
        std::function<void(AreaBench&)> steps;
        std::vector<int> counts; // glyphs of each drawn row, top first
    };
    // A row's glyph count names its line, so {1, 2, 3, 4} is "a" to "dddd". Normal fills from the
    // top, while Chat puts the newest line at the bottom, so its four visible lines are 2 to 5. A
    // line spacing of 2 makes 12 × 2 = 24-pixel lines: two (48 pixels) fit in 61, but three (72)
    // would not.
    const Case aCases[] = {
        {"Normal: the oldest at the top", 0, [](AreaBench&) {}, {1, 2, 3, 4}},
        {"Chat: the newest at the bottom", 1, [](AreaBench&) {}, {2, 3, 4, 5}},
        {"Normal scrolled half", 0, [](AreaBench& t) { t.area->SetScroll(0.5f); }, {4, 5}},
        {"Chat scrolled half", 1, [](AreaBench& t) { t.area->SetScroll(0.5f); }, {1, 2}},
        {"scroll clamps to 1: the last line", 0, [](AreaBench& t) { t.area->SetScroll(7); }, {5}},
        {"Chat at 1 shows the oldest", 1, [](AreaBench& t) { t.area->SetScroll(1); }, {1}},
        {"scroll clamps to 0",
         0,
         [](AreaBench& t)
         {
             t.area->SetScroll(0.5f);
             t.area->SetScroll(-3);
         },
         {1, 2, 3, 4}},
        {"Chat: a wheel step up shows older lines",
         1,
         [](AreaBench& t) { t.Wheel(1, 10, 10); },
         {1, 2, 3, 4}},
        {"Normal: a wheel step up shows older lines",
         0,
         [](AreaBench& t)
         {
             t.area->SetScroll(0.6f);
             t.Wheel(1, 10, 10);
         },
         {3, 4, 5}},
        {"Normal: the wheel stops at the first line",
         0,
         [](AreaBench& t) { t.Wheel(3, 10, 10); },
         {1, 2, 3, 4}},
        {"Chat: the wheel stops at the oldest line", 1, [](AreaBench& t) { t.Wheel(9, 10, 10); }, {1}},
        {"24-pixel lines: two fit", 0, [](AreaBench& t) { t.area->SetLinespacing(2); }, {1, 2}},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        AreaBench t;
        // Style 1 is Chat and 0 is Normal, as the case names and the document's "CHAT" key show.
        t.area->SetStyle(k.uStyle);
        // Five one-line paragraphs of 1 to 5 characters, so each row's glyph count identifies the
        // line drawn.
        for (const char* pc : {"a", "bb", "ccc", "dddd", "eeeee"})
            t.Add(pc);
        t.Frame();
        t.Click(10, 10); // the wheel goes to the focused area
        k.steps(t);
        EXPECT_EQ(k.counts, t.Counts());
    }
    AreaBench t;
    // The lambda runs at once, adding two paragraphs and taking the rows of the next draw.
    const auto rows = [&]
    {
        t.Add("a");
        t.Add("bb");
        return t.Rows();
    }();
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(15, rows[1].first - rows[0].first) << "15 pixels a line";
    t.area->SetStyle(1);
    const auto chat = t.Rows();
    ASSERT_EQ(2u, chat.size());
    EXPECT_EQ(46, chat[1].first - rows[0].first) << "the newest line's bottom on the area's";

    // With no lines there is nothing to scroll: SetScroll leaves the value at 0, and a wheel step
    // over the focused area still returns true while the scroll stays 0.
    AreaBench empty;
    empty.area->SetScroll(0.5f);
    EXPECT_FLOAT_EQ(0, empty.area->GetScroll()) << "nothing on an empty area";
    empty.Click(10, 10);
    EXPECT_TRUE(empty.Wheel(1, 10, 10));
    EXPECT_FLOAT_EQ(0, empty.area->GetScroll());
}

TEST(UITextArea, ALineThatDoesNotFitEndsThePass)
{
    AreaBench t;
    // At 40 × 1.25 = 50 pixels, this line would run from 15 to 65, past the 61-pixel bottom.
    SizedFont big(t.page, 40); // 50 pixels a line
    t.Add("a");
    t.Add("bb", &big);
    t.Add("ccc");
    EXPECT_EQ((std::vector<int>{1}), t.Counts()) << "the third would fit, but the pass has ended";
    // In Chat the pass starts from the bottom. "ccc" takes 46 to 61, and "bb" would need -4 to 46,
    // so the pass ends there and "a" is never reached.
    t.area->SetStyle(1);
    EXPECT_EQ((std::vector<int>{3}), t.Counts());
}

// An area sized to its lines, as the tooltips size theirs, shows them all.
TEST(UITextArea, LinesThatFillTheAreaExactlyAreDrawn)
{
    // Heights of 15, 29 and 30. A line ending exactly on the bottom edge is drawn, so 15 shows one
    // line, 29 still one (a second needs 30), and 30 exactly two.
    for (const auto& c :
         {std::make_pair(15.0f, std::vector<int>{1}), std::make_pair(29.0f, std::vector<int>{1}),
          std::make_pair(30.0f, std::vector<int>{1, 2})})
    {
        SCOPED_TRACE(c.first);
        AreaBench t(c.first);
        t.Add("a");
        t.Add("bb");
        t.Add("ccc");
        EXPECT_EQ(c.second, t.Counts());
    }
}

TEST(UITextArea, ColourTagCarriesOverToTheParagraphsLaterLines)
{
    // Tags mode 2 applies colour tags. Mode 1 keeps the tag text in the line but leaves the colour
    // white. Both draw 14 glyphs, so in neither mode does the tag itself make quads.
    for (uint32_t uTags : {2u, 1u})
    {
        SCOPED_TRACE(uTags);
        AreaBench t;
        t.area->mTags = uTags;
        t.Add("aaaa[FF0000]bbbb cccc");
        // The tag's eight characters do not count toward the ten-character width.
        // "aaaa[FF0000]bbbb" shows eight glyphs and stays on one line, and the wrap falls at the
        // blank.
        ASSERT_EQ((std::vector<std::string>{"aaaa[FF0000]bbbb", "cccc"}), t.Lines());
        t.Add("dd");
        t.Frame();
        const auto v = t.Vertices();
        // 4 + 4 + 4 + 2 = 14 quads. So v[0] is the first a, v[16] the first b, v[32] the first c
        // on the second line, and v[48] the first d of the next paragraph.
        ASSERT_EQ(4u * 14, v.size());
        const Nx::Color4ub white(255, 255, 255, 255), red(255, 0, 0, 255);
        EXPECT_EQ(white, v[0].colour);
        EXPECT_EQ(uTags == 2 ? red : white, v[4 * 4].colour) << "the tag colours the rest of its line";
        EXPECT_EQ(uTags == 2 ? red : white, v[4 * 8].colour) << "and the paragraph's next line";
        EXPECT_EQ(white, v[4 * 12].colour) << "not the next paragraph";
    }
    AreaBench t;
    t.Add("\xD6\xD0[00FF00]\xCE\xC4"); // a tag between Chinese characters
    t.Add("x");
    t.Frame();
    const auto v = t.Vertices();
    // Three quads: two from the first paragraph, one on each side of the tag, and one for x. Only
    // the glyph after the tag turns green, and the next paragraph starts white again.
    ASSERT_EQ(4u * 3, v.size());
    EXPECT_EQ(Nx::Color4ub(255, 255, 255, 255), v[0].colour);
    EXPECT_EQ(Nx::Color4ub(0, 255, 0, 255), v[4].colour);
    EXPECT_EQ(Nx::Color4ub(255, 255, 255, 255), v[8].colour);
}

TEST(UITextArea, DocumentKeys)
{
    AreaBench t;
    // Area "chat" gets its style by name, a fractional spacing, the registered font and tags mode
    // 1. Area "n" gets a number and then an unknown name for its style.
    ASSERT_TRUE(t.LoadText(
        "Root\n{\nLayout\n{\nText Area = \"chat\"\n{\nStyle = \"CHAT\"\nLinespacing = 1.5\n"
        "Font = \"Fixed 12\"\nTags = 1\n}\nText Area = \"n\"\n{\nStyle = 3\nStyle = \"x\"\n}\n}\n}\n"));
    auto* chat = t.ui->GetTypedArea<Nx::UITextArea>("chat");
    ASSERT_NE(nullptr, chat);
    // "CHAT" in capitals gives style 1, and SaveProperties writes it back as "Chat", so the name
    // is matched without regard to letter case.
    EXPECT_EQ(1u, chat->GetStyle());
    EXPECT_FLOAT_EQ(1.5f, chat->GetLinespacing());
    EXPECT_EQ(&t.font, chat->GetFont());
    EXPECT_EQ(1u, chat->mTags);
    auto* n = t.ui->GetTypedArea<Nx::UITextArea>("n");
    ASSERT_NE(nullptr, n);
    // Neither Style = 3 nor Style = "x" leaves "n" with anything but the default style 0.
    EXPECT_EQ(0u, n->GetStyle());
    Nx::TreeNode node;
    chat->SaveProperties(node);
    // Four keys for "chat": Font first, then the style.
    ASSERT_EQ(4u, node.Count());
    EXPECT_STREQ("Font", node.ElementAt(0)->Name().c_str());
    Nx::String s;
    node.ElementAt(1)->Value().ToString(s);
    EXPECT_STREQ("Chat", s.c_str());
    // "n" was loaded with no Font key, so it has no font and none is saved.
    Nx::TreeNode none;
    n->SaveProperties(none);
    EXPECT_EQ(nullptr, none.FindChild("Font")) << "no font, no key";
}
} // namespace

namespace
{
TEST(UITextArea, NumbersBeyondAnyScreenFromADocument)
{
    // Huge right and bottom offsets, a spacing of 1e30, a negative spacing and one of 1e-30. The
    // only check is that three paragraphs survive two draws, so layout and drawing with these
    // numbers must return and keep them all.
    for (const char* pcKeys : {"Right = 0 1e30\nLinespacing = 1e30\n", "Bottom = 0 1e30\nLinespacing = -2\n",
                               "Linespacing = 1e-30\n"})
    {
        SCOPED_TRACE(pcKeys);
        AreaBench t;
        ASSERT_TRUE(t.LoadText(std::string("Root\n{\nLayout\n{\nFrame = \"f\"\n{\nText Area = \"big\"\n{\n") +
                               pcKeys + "Font = \"Fixed 12\"\n}\n}\n}\n}\n"));
        // FindArea with true searches below the top level, since the area sits inside frame f.
        auto* big = static_cast<Nx::UITextArea*>(t.ui->FindArea("big", true));
        ASSERT_NE(nullptr, big);
        // A null font means the area's own, the "Fixed 12" font named by the document.
        for (int i = 0; i < 3; ++i)
            big->AddParagraph("words to lay out and draw", nullptr, Vector3f(1, 1, 1), false);
        t.Frame();
        t.Frame();
        EXPECT_EQ(3u, big->GetParagraphCount());
    }
}
} // namespace
