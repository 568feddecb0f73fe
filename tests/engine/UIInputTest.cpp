// Editable labels and inputs on the UI bench with the fixed-advance font (8
// pixels a character, so an 80-pixel line holds 10): caret, selection,
// scrolling, the editing keys, the clipboard, password mode, the byte limit,
// the char filter and the history with its menu.
#include "UITestBench.h"

#include "platform/Clipboard.h"
#include "ui/NxUIInput.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace NxTest;
using Nx::Vector2i;

namespace
{
// A clipboard of the test's own, so no other suite's text leaks in.
std::string g_sClip;
// ClipGet reports whether anything was set, so a clipboard made with null reads as empty.
bool g_bClipSet = false;
bool ClipSet(const char* pc)
{
    g_sClip = pc;
    g_bClipSet = true;
    return true;
}
bool ClipGet(std::string& out)
{
    out = g_sClip;
    return g_bClipSet;
}
// Points the platform's clipboard hooks at the two functions for its lifetime and clears them when
// destroyed; declared before the bench, it is destroyed after it, so the hooks stay set while the
// bench lives.
struct FakeClipboard
{
    explicit FakeClipboard(const char* pc = nullptr)
    {
        g_sClip = pc ? pc : "";
        g_bClipSet = pc != nullptr;
        plat::SetClipboardHooks(&ClipSet, &ClipGet);
    }
    ~FakeClipboard() { plat::SetClipboardHooks(nullptr, nullptr); }
};

// What the delegates heard, in order.
struct Heard
{
    std::vector<std::string> events;
    // What Char returns, so a test can make a filter refuse.
    bool bCharAnswer = true;
    Nx::UIRoot* pRoot = nullptr;
    bool Char(Nx::UIArea*, uint16_t u)
    {
        events.push_back("char(" + std::to_string(u) + ")");
        return bCharAnswer;
    }
    bool Value(Nx::UIArea*)
    {
        // "+focus" marks a value change heard while some area still holds the keyboard focus.
        events.push_back(std::string("value") + (pRoot && pRoot->GetKeyboardFocus() ? "+focus" : ""));
        return true;
    }
    bool Focus(Nx::UIArea*, bool b)
    {
        events.push_back(b ? "focus" : "blur");
        return true;
    }
};

// An input of 80 x 20 at (100, 100) in a frame, its line in the same place.
struct InputBench : UIBench
{
    // Sets up the fixed font on the "font page" texture and a skin whose "Input" and "Generic
    // Highlight" faces are 16 x 16, and binds the line's char event to heard so each unit that
    // reaches the line is logged; the last pass lays everything out before a test clicks.
    InputBench()
    {
        frame = Make<Nx::UIAnimatedFrame>("frame", 0, 0, 800, 600);
        page = graphics.Texture("font page");
        font = FixedFont(page);
        graphics.AddFont("Fixed 12", &font);
        skin = ui->GetSkin("skin");
        skin->mTexture = graphics.Texture("skin.png");
        for (const char* pc : {"Input", "Generic Highlight"})
        {
            Nx::UIFace* f = skin->GetFace(pc, true);
            f->mSize = Vector2i(16, 16);
        }
        input = Make<Nx::UIInput>("in", 100, 100, 80, 20, frame);
        input->SetFont(&font);
        line = &input->mLine;
        heard.pRoot = ui.get();
        line->mOnChar.bind(&heard, &Heard::Char);
        Frame();
    }
    // The input focused by a click at its left edge, caret and anchor at 0.
    void Focus()
    {
        // x 100 is the line's left edge and y 110 its middle.
        Click(100, 110);
        Frame();
    }
    void Type(const char* pc)
    {
        // Each byte goes in as its own unit, so only single-byte text can be typed this way.
        for (; *pc; ++pc)
            ui->OnChar(uint8_t(*pc));
    }
    void Press(uint16_t uKey, std::initializer_list<uint16_t> held = {})
    {
        for (uint16_t h : held)
            Key(h, true);
        Key(uKey, true, 0, 0);
        Key(uKey, false, 0, 0);
        for (uint16_t h : held)
            Key(h, false);
    }
    // The quads the frame's queue of the texture and layer got at its last build.
    std::vector<Nx::IUI::Vertex> Vertices(Nx::ITexture* pTexture, uint32_t uLayer)
    {
        // Only queues with a vertex buffer are looked at; a match with a vertex count of 0 gives
        // an empty list. Glyphs use the font page texture, while the caret and selection use the
        // null texture on the layer above.
        for (uint32_t i = 0; i < frame->GetQueueCount(); ++i)
        {
            auto* q = static_cast<Nx::UI::CustomQueue*>(frame->GetQueueAt(i));
            if (q->mTexture == pTexture && q->mLayer == uLayer && q->mVBO)
                return q->mVertexCount ? static_cast<UIVBO*>(q->mVBO)->Vertices()
                                       : std::vector<Nx::IUI::Vertex>();
        }
        return {};
    }
    Nx::UIFrame* frame;
    UITexture* page;
    FixedFont font{nullptr};
    Nx::UISkin* skin;
    Nx::UIInput* input;
    Nx::UIEditableLabel* line;
    Heard heard;
};

enum : uint16_t
{
    ESC = 1,
    BACK = 14,
    ENTER = 28,
    CTRL = 29,
    SHIFT = 42,
    X = 45,
    C = 46,
    V = 47,
    RSHIFT = 54,
    RCTRL = 157,
    HOME = 199,
    LEFT = 203,
    RIGHT = 205,
    END = 207,
    DEL = 211,
    WIN = 219,
    RWIN = 220,
};

TEST(UIEditableLabel, EditingCases)
{
    struct Case
    {
        const char* pcWhat;
        const char* pcStart;
        uint32_t uCaret, uAnchor; // set before the steps
        std::function<void(InputBench&)> steps;
        const char* pcText;
        uint32_t uCaretAfter, uAnchorAfter;
        std::vector<std::string> heard;
        const char* pcClip; // the clipboard after, or null when untouched
    };
    // Each case starts from a fresh bench, the clipboard holding "clip" and the text selected from
    // uAnchor to uCaret. Moves and clipboard keys are not heard by the line's char event, while
    // Backspace and Delete are, as 14 and 211, even when they remove nothing. Ctrl V over 1..3
    // gives "a" + "clip" + "def", caret 5.
    const Case aCases[] = {
        {"Home", "abcdef", 3, 3, [](InputBench& t) { t.Press(HOME); }, "abcdef", 0, 0, {}, nullptr},
        {"End", "abcdef", 3, 3, [](InputBench& t) { t.Press(END); }, "abcdef", 6, 6, {}, nullptr},
        {"Left", "abcdef", 3, 3, [](InputBench& t) { t.Press(LEFT); }, "abcdef", 2, 2, {}, nullptr},
        {"Left at 0 stays",
         "abcdef",
         0,
         0,
         [](InputBench& t) { t.Press(LEFT); },
         "abcdef",
         0,
         0,
         {},
         nullptr},
        {"Right", "abcdef", 3, 3, [](InputBench& t) { t.Press(RIGHT); }, "abcdef", 4, 4, {}, nullptr},
        {"Right at the end stays",
         "abcdef",
         6,
         6,
         [](InputBench& t) { t.Press(RIGHT); },
         "abcdef",
         6,
         6,
         {},
         nullptr},
        {"Shift Home selects back",
         "abcdef",
         3,
         3,
         [](InputBench& t) { t.Press(HOME, {SHIFT}); },
         "abcdef",
         0,
         3,
         {},
         nullptr},
        {"right Shift End selects on",
         "abcdef",
         3,
         3,
         [](InputBench& t) { t.Press(END, {RSHIFT}); },
         "abcdef",
         6,
         3,
         {},
         nullptr},
        {"Shift Left twice",
         "abcdef",
         3,
         3,
         [](InputBench& t)
         {
             // Each Shift Left moves only the caret, 3 to 2 to 1, while the anchor stays at 3.
             t.Press(LEFT, {SHIFT});
             t.Press(LEFT, {SHIFT});
         },
         "abcdef",
         1,
         3,
         {},
         nullptr},
        {"Shift Right",
         "abcdef",
         3,
         3,
         [](InputBench& t) { t.Press(RIGHT, {SHIFT}); },
         "abcdef",
         4,
         3,
         {},
         nullptr},
        {"a plain move drops the selection",
         "abcdef",
         1,
         4,
         [](InputBench& t) { t.Press(RIGHT); },
         "abcdef",
         2,
         2,
         {},
         nullptr},
        {"Left with key 219 goes to 0",
         "abcdef",
         4,
         4,
         [](InputBench& t) { t.Press(LEFT, {WIN}); },
         "abcdef",
         0,
         0,
         {},
         nullptr},
        {"Right with key 220 goes to the end",
         "abcdef",
         2,
         2,
         [](InputBench& t) { t.Press(RIGHT, {RWIN}); },
         "abcdef",
         6,
         6,
         {},
         nullptr},
        {"Shift and key 219 with Left select to 0",
         "abcdef",
         4,
         4,
         [](InputBench& t) {
             t.Press(LEFT, {SHIFT, WIN});
         },
         "abcdef",
         0,
         4,
         {},
         nullptr},
        {"Home and End ignore key 220",
         "abcdef",
         3,
         3,
         [](InputBench& t)
         {
             // End with key 220 held still goes to 6, then Home with key 219 held goes to 0, as
             // the plain keys do.
             t.Press(END, {RWIN});
             t.Press(HOME, {WIN});
         },
         "abcdef",
         0,
         0,
         {},
         nullptr},
        {"Backspace",
         "abcdef",
         3,
         3,
         [](InputBench& t) { t.Press(BACK); },
         "abdef",
         2,
         2,
         {"char(14)"},
         nullptr},
        {"Backspace at 0 removes nothing",
         "abcdef",
         0,
         0,
         [](InputBench& t) { t.Press(BACK); },
         "abcdef",
         0,
         0,
         {"char(14)"},
         nullptr},
        {"Backspace removes the selection",
         "abcdef",
         4,
         1,
         [](InputBench& t) { t.Press(BACK); },
         "aef",
         1,
         1,
         {"char(14)"},
         nullptr},
        {"Delete",
         "abcdef",
         3,
         3,
         [](InputBench& t) { t.Press(DEL); },
         "abcef",
         3,
         3,
         {"char(211)"},
         nullptr},
        {"Delete at the end removes nothing",
         "abcdef",
         6,
         6,
         [](InputBench& t) { t.Press(DEL); },
         "abcdef",
         6,
         6,
         {"char(211)"},
         nullptr},
        {"Delete removes the selection",
         "abcdef",
         1,
         5,
         [](InputBench& t) { t.Press(DEL); },
         "af",
         1,
         1,
         {"char(211)"},
         nullptr},
        {"typing replaces the selection",
         "abcdef",
         1,
         3,
         [](InputBench& t) { t.Type("Z"); },
         "aZdef",
         2,
         2,
         {"char(90)"},
         nullptr},
        {"Ctrl C copies the selection",
         "abcdef",
         1,
         4,
         [](InputBench& t) { t.Press(C, {CTRL}); },
         "abcdef",
         1,
         4,
         {},
         "bcd"},
        {"C without Ctrl does nothing",
         "abcdef",
         1,
         4,
         [](InputBench& t) { t.Press(C); },
         "abcdef",
         1,
         4,
         {},
         nullptr},
        {"Ctrl C without a selection keeps the clipboard",
         "abcdef",
         2,
         2,
         [](InputBench& t) { t.Press(C, {CTRL}); },
         "abcdef",
         2,
         2,
         {},
         nullptr},
        {"right Ctrl X cuts",
         "abcdef",
         4,
         1,
         [](InputBench& t) { t.Press(X, {RCTRL}); },
         "aef",
         1,
         1,
         {},
         "bcd"},
        {"Ctrl V pastes over the selection",
         "abcdef",
         1,
         3,
         [](InputBench& t) { t.Press(V, {CTRL}); },
         "aclipdef",
         5,
         5,
         {},
         nullptr},
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        FakeClipboard clip("clip");
        InputBench t;
        t.Focus();
        t.line->SetText(k.pcStart);
        // SelectText takes the anchor first and the caret second.
        t.line->SelectText(k.uAnchor, k.uCaret);
        // Clears what the setup was heard saying, so only the steps' events are compared.
        t.heard.events.clear();
        k.steps(t);
        EXPECT_STREQ(k.pcText, t.line->GetText().c_str());
        EXPECT_EQ(k.uCaretAfter, t.line->GetCaret());
        EXPECT_EQ(k.uAnchorAfter, t.line->GetAnchor());
        EXPECT_EQ(k.heard, t.heard.events);
        EXPECT_EQ(k.pcClip ? k.pcClip : "clip", g_sClip);
    }
}

TEST(UIEditableLabel, EnterFiresThenDropsTheFocusEscapeOnlyDropsIt)
{
    for (bool bEnter : {true, false})
    {
        SCOPED_TRACE(bEnter ? "Enter" : "Escape");
        InputBench t;
        t.Focus();
        // Bound after the focusing click, so only the key's events are recorded.
        t.input->mOnValueChange.bind(&t.heard, &Heard::Value);
        t.input->mOnFocus.bind(&t.heard, &Heard::Focus);
        EXPECT_TRUE(t.line->IsFocused());
        t.Press(bEnter ? ENTER : ESC);
        EXPECT_EQ(nullptr, t.ui->GetKeyboardFocus());
        EXPECT_FALSE(t.line->IsFocused());
        // Enter fires the value change while the input still has the focus, then the blur; Escape
        // only blurs.
        const std::vector<std::string> expected =
            bEnter ? std::vector<std::string>{"value+focus", "blur"} : std::vector<std::string>{"blur"};
        EXPECT_EQ(expected, t.heard.events);
        t.Frame();
        // Layer 2 with no texture holds the caret.
        EXPECT_TRUE(t.Vertices(nullptr, 2).empty()) << "no caret without the focus";
    }
}

TEST(UIEditableLabel, PasswordModeMasksAndKeepsTheClipboardOut)
{
    FakeClipboard clip("pasted");
    InputBench t;
    t.line->mEncrypt = true;
    // Three bytes, so three stars, while GetText keeps the real bytes.
    t.line->SetText("p\xD6\xD0");
    EXPECT_STREQ("p\xD6\xD0", t.line->GetText().c_str());
    EXPECT_EQ(Nx::WString(u"***"), t.line->mWideText) << "one star a byte";
    t.line->SetText("");
    t.Focus();
    t.Type("ab");
    EXPECT_STREQ("ab", t.line->GetText().c_str());
    EXPECT_EQ(Nx::WString(u"**"), t.line->mWideText);
    t.line->SelectText(0, 2);
    // With the whole text selected, Ctrl C, X and V each do nothing in this mode.
    for (uint16_t u : {C, X, V})
        t.Press(u, {CTRL});
    EXPECT_STREQ("ab", t.line->GetText().c_str()) << "cut and paste are inert";
    EXPECT_EQ("pasted", g_sClip) << "copy is inert";
    t.line->SelectText(2, 2);
    t.heard.events.clear();
    t.ui->OnChar(0x4E2D); // 中, as its two GBK bytes
    EXPECT_STREQ("ab", t.line->GetText().c_str()) << "a character beyond a byte is refused, not changed";
    // The refused unit never reaches the line's char event.
    EXPECT_TRUE(t.heard.events.empty());
    t.ui->OnChar(0x4E02); // 丂: its GBK trail byte is '@', refused with its lead
    EXPECT_STREQ("ab", t.line->GetText().c_str());
    // Backspace removes one byte and its star.
    t.Press(BACK);
    EXPECT_STREQ("a", t.line->GetText().c_str());
    EXPECT_EQ(Nx::WString(u"*"), t.line->mWideText);
}

TEST(UIEditableLabel, EncryptAfterTextMasksOnlyAtTheNextSetText)
{
    InputBench t;
    // Text comes before Encrypt in the document, so the plain text is already set when masking
    // turns on and stays unmasked until the next SetText: five stars for "other".
    ASSERT_TRUE(
        t.LoadText("Root\n{\nLayout\n{\nInput = \"pw\"\n{\nText = \"secret\"\nEncrypt = true\n}\n}\n}\n"));
    auto* pw = t.ui->GetTypedArea<Nx::UIInput>("pw");
    ASSERT_NE(nullptr, pw);
    EXPECT_TRUE(pw->mLine.mEncrypt);
    EXPECT_EQ(Nx::WString(u"secret"), pw->mLine.mWideText);
    pw->SetText("other");
    EXPECT_EQ(Nx::WString(u"*****"), pw->mLine.mWideText);
    EXPECT_STREQ("other", pw->GetText().c_str());
}

TEST(UIEditableLabel, PointerPlacesTheCaretAndADragSelects)
{
    // With 8-pixel characters from x 100, a press rounds to the nearest boundary, half a character
    // going right: 113 is 1.625 characters in, so 2; 111 is 1.375, so 1; 104 is exactly 0.5, so 1;
    // 103 gives 0; 179 is past the six characters and stops at 6. The caret and anchor both land
    // there.
    const struct
    {
        int16_t x;
        uint32_t uCaret;
    } aPresses[] = {{113, 2}, {111, 1}, {100, 0}, {104, 1}, {103, 0}, {179, 6}};
    for (const auto& p : aPresses)
    {
        SCOPED_TRACE(p.x);
        InputBench t;
        t.line->SetText("abcdef");
        // The press at (x, 110) places the caret; no focus click comes first.
        t.Key(240, true, p.x, 110);
        EXPECT_EQ(p.uCaret, t.line->GetCaret());
        EXPECT_EQ(p.uCaret, t.line->GetAnchor());
    }
    InputBench t;
    t.line->SetText("abcdef");
    t.Key(240, true, 113, 110);
    // Dragging to 137, 4.625 characters in, moves the caret to 5.
    t.Move(137, 110);
    EXPECT_EQ(5u, t.line->GetCaret());
    EXPECT_EQ(2u, t.line->GetAnchor()) << "the press position stays the anchor";
    t.Key(240, false, 137, 110);
    t.Move(150, 110);
    EXPECT_EQ(5u, t.line->GetCaret()) << "no drag without the button";
    t.Frame();
    auto v = t.Vertices(nullptr, 2);
    ASSERT_EQ(4u, v.size()) << "the selection on the layer above the text";
    // The selection spans x 116 to 140, the boundaries at 2 and 5 characters (100 + 2 * 8, 100 + 5
    // * 8).
    EXPECT_FLOAT_EQ(116, v[0].x);
    EXPECT_FLOAT_EQ(101, v[0].y);
    EXPECT_FLOAT_EQ(120, v[1].y);
    EXPECT_FLOAT_EQ(140, v[2].x);
    EXPECT_EQ(Nx::Color4ub(255, 170, 41, 128), v[0].colour);
}

TEST(UIEditableLabel, TypingPastTheWidthScrollsAndTheCaretFollows)
{
    InputBench t;
    t.Focus();
    t.Type("abcdefghijkl");
    // Twelve characters in a 10-character line: the first two scroll out.
    EXPECT_EQ(12u, t.line->GetCaret());
    EXPECT_EQ(2u, t.line->mFirstVisible);
    t.Frame();
    EXPECT_EQ(40u, t.Vertices(t.page, 1).size()) << "10 glyphs";
    auto v = t.Vertices(nullptr, 2);
    ASSERT_EQ(4u, v.size());
    // 100 + 10 * 8 = 180, after the tenth visible glyph.
    EXPECT_FLOAT_EQ(180, v[0].x) << "the caret after the last visible character";
    EXPECT_FLOAT_EQ(182, v[2].x) << "a tenth of the height wide";
    // Home scrolls back to the start, and End to where the caret shows the last character.
    t.Press(HOME);
    EXPECT_EQ(0u, t.line->mFirstVisible);
    t.Press(END);
    EXPECT_EQ(2u, t.line->mFirstVisible);
}

TEST(UIEditableLabel, LimitInBytes)
{
    {
        SCOPED_TRACE("a full label refuses unless the character replaces a selection");
        InputBench t;
        // mMaxText counts bytes; with six of six used, a new character fits only when it replaces
        // a selected character.
        t.line->mMaxText = 6;
        t.line->SetText("abcdef");
        t.Focus();
        t.line->SelectText(6, 6);
        t.heard.events.clear();
        t.Type("z");
        EXPECT_STREQ("abcdef", t.line->GetText().c_str());
        EXPECT_TRUE(t.heard.events.empty()) << "a refused character fires nothing";
        t.line->SelectText(1, 2);
        t.Type("z");
        EXPECT_STREQ("azcdef", t.line->GetText().c_str());
        EXPECT_EQ(2u, t.line->GetCaret());
    }
    {
        SCOPED_TRACE("one byte short, a two-byte character is cut off again at once");
        InputBench t;
        // One byte free: the two-byte character goes in and is cut off again, so the text and
        // caret are as before, yet the char event was heard. A single byte still fits.
        t.line->mMaxText = 7;
        t.line->SetText("abcdef");
        t.Focus();
        t.line->SelectText(6, 6);
        t.heard.events.clear();
        t.ui->OnChar(0x4E2D);
        EXPECT_STREQ("abcdef", t.line->GetText().c_str());
        EXPECT_EQ(6u, t.line->GetCaret());
        EXPECT_EQ(std::vector<std::string>{"char(20013)"}, t.heard.events);
        t.ui->OnChar('g');
        EXPECT_STREQ("abcdefg", t.line->GetText().c_str());
    }
    {
        SCOPED_TRACE("a document's text is cut at a whole character, also when its limit comes after it");
        // Six bytes of text under a limit of 5 given after it: cutting at 5 would split the second
        // two-byte character, so the text keeps four bytes. SetText below follows the same rule: 4
        // + 2 bytes would pass 5.
        InputBench t;
        ASSERT_TRUE(t.LoadText("Root\n{\nLayout\n{\nInput = \"i\"\n{\nText = \"ab\xD6\xD0\xCE\xC4\"\n"
                               "MaxText = 5\n}\n}\n}\n"));
        auto* i = t.ui->GetTypedArea<Nx::UIInput>("i");
        ASSERT_NE(nullptr, i);
        EXPECT_STREQ("ab\xD6\xD0", i->GetText().c_str());
        i->SetText("xyzw\xD6\xD0");
        EXPECT_STREQ("xyzw", i->GetText().c_str()) << "a script's text too";
    }
}

TEST(UIEditableLabel, TypedCharactersAreInsertedAndTheDeleteKeyStillDeletes)
{
    InputBench t;
    t.Focus();
    t.Type("ab");
    t.heard.events.clear();
    t.ui->OnChar(0x7528); // 用: its lead byte is 211, the Delete key's code
    t.ui->OnChar(0x00D3); // Ó has no GBK form: the system's conversion gives '?'
    EXPECT_STREQ("ab\xD3\xC3?", t.line->GetText().c_str());
    // The caret counts characters, not bytes: "a", "b", the two-byte character and "?" make 4.
    EXPECT_EQ(4u, t.line->GetCaret());
    t.Press(LEFT);
    t.Press(LEFT);
    // Two Lefts bring the caret to 2, before the two-byte character, which Delete removes whole;
    // the Delete is heard as 211.
    t.Press(DEL);
    EXPECT_STREQ("ab?", t.line->GetText().c_str());
    EXPECT_EQ((std::vector<std::string>{"char(29992)", "char(63)", "char(211)"}), t.heard.events);
    // Called on the line directly, 14 and 211 delete nothing and add nothing, and 0x4E2D goes in
    // at the caret as one two-byte character.
    t.line->OnChar(14);
    t.line->OnChar(211);
    t.line->OnChar(0x4E2D);
    EXPECT_STREQ("ab\xD6\xD0?", t.line->GetText().c_str()) << "a UTF-16 caller's unit is one character";
}

TEST(UIEditableLabel, PasteIsCutToTheLimitAtAWholeCharacter)
{
    // The clipboard holds two two-byte characters and "xy", pasted after "a" in a label limited to
    // uMax bytes. Only whole characters go in: at 5 both fit (1 + 4 bytes), at 4 only the first (1
    // + 2, the second would make 5), and at 2 or 1 none. The caret counts characters, so "a" plus
    // two characters is 3.
    const struct
    {
        const char* pcClip;
        uint32_t uMax;
        const char* pcText;
        uint32_t uCaret;
    } aCases[] = {
        {"\xD6\xD0\xCE\xC4xy", 5, "a\xD6\xD0\xCE\xC4", 3},
        {"\xD6\xD0\xCE\xC4xy", 4, "a\xD6\xD0", 2},
        {"\xD6\xD0\xCE\xC4xy", 2, "a", 1},
        {"\xD6\xD0\xCE\xC4xy", 1, "a", 1},
        {"xy", 100, "axy", 3},
        {"", 100, "a", 1},
    };
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.uMax);
        FakeClipboard clip(k.pcClip);
        InputBench t;
        t.line->mMaxText = k.uMax;
        t.line->SetText("a");
        t.Focus();
        t.line->SelectText(1, 1);
        t.Press(V, {CTRL});
        EXPECT_STREQ(k.pcText, t.line->GetText().c_str());
        EXPECT_EQ(k.uCaret, t.line->GetCaret());
    }
    // Made with null, so ClipGet reports nothing set.
    FakeClipboard none;
    InputBench t;
    t.line->SetText("a");
    t.Focus();
    t.Press(V, {CTRL});
    EXPECT_STREQ("a", t.line->GetText().c_str()) << "an empty clipboard pastes nothing";
}

TEST(UIEditableLabel, PasteLeavesLineBreaksAndControlBytesOut)
{
    // Pasting after "x" drops CR, LF, tab, 0x01, 0x1F and 0x7F and keeps the rest in order; the
    // two two-byte characters stay whole, so the caret ends at 3.
    const struct
    {
        const char* pcClip;
        const char* pcText;
        uint32_t uCaret;
    } aCases[] = {
        {"a\r\nb\x01"
         "c",
         "xabc", 4},
        {"\tta\x7F"
         "b\x1F",
         "xtab", 4},
        {"\xD6\xD0\n\xCE\xC4", "x\xD6\xD0\xCE\xC4", 3},
        {"\r\n", "x", 1},
    };
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcText);
        FakeClipboard clip(k.pcClip);
        InputBench t;
        t.line->SetText("x");
        t.Focus();
        t.line->SelectText(1, 1);
        t.Press(V, {CTRL});
        EXPECT_STREQ(k.pcText, t.line->GetText().c_str());
        EXPECT_EQ(k.uCaret, t.line->GetCaret());
    }
}

TEST(UIEditableLabel, SmallFontDrawsNothingAndNoFontMovesNothing)
{
    for (uint32_t uSize : {5u, 6u})
    {
        SCOPED_TRACE(uSize);
        InputBench t;
        // Declared after t, so destroyed before it; the input is given a null font at the end of
        // each round so it does not keep this one past that.
        SizedFont small(t.page, uSize);
        t.input->SetFont(&small);
        t.line->SetText("abc");
        t.Focus();
        t.Frame();
        // At 6 the three glyphs (12 vertices) and the caret quad are drawn; at 5 neither is.
        EXPECT_EQ(uSize > 5 ? 12u : 0u, t.Vertices(t.page, 1).size());
        EXPECT_EQ(uSize > 5 ? 4u : 0u, t.Vertices(nullptr, 2).size());
        t.input->SetFont(nullptr);
    }
    InputBench t;
    t.input->SetFont(nullptr);
    t.line->SetText("abc");
    t.line->SelectText(1, 1);
    t.line->MoveCaret(3);
    EXPECT_EQ(1u, t.line->GetCaret()) << "no font, no caret movement";
    EXPECT_EQ(0u, t.line->CaretFromPoint(Vector2i(150, 110)));
}

TEST(UIEditableLabel, SavedKeys)
{
    InputBench t;
    t.line->SetText("hello");
    // A green selection colour, so the saved value's g is 1.
    t.line->SetSelectionColor(Nx::Color4f(0, 1, 0, 1));
    Nx::TreeNode node;
    t.line->SaveProperties(node);
    ASSERT_NE(nullptr, node.FindChild("Text"));
    ASSERT_NE(nullptr, node.FindChild("Encrypt"));
    Nx::Color4f c;
    ASSERT_TRUE(node.FindChild("Selection Color")->Value().GetColor4f(c));
    EXPECT_FLOAT_EQ(1, c.g);
    ASSERT_LE(2u, node.Count());
    EXPECT_STREQ("Encrypt", node.ElementAt(node.Count() - 2)->Name().c_str()) << "the label's keys come last";
    EXPECT_STREQ("Selection Color", node.ElementAt(node.Count() - 1)->Name().c_str());
    t.line->mEncrypt = true;
    Nx::TreeNode secret;
    t.line->SaveProperties(secret);
    EXPECT_EQ(nullptr, secret.FindChild("Text")) << "a password is not written";
}

TEST(UIInput, CharFilterHearsTwiceOrRefuses)
{
    for (bool bAnswer : {false, true})
    {
        SCOPED_TRACE(bAnswer);
        InputBench t;
        Heard filter;
        filter.bCharAnswer = bAnswer;
        // The filter is on the input, not its line. Refused, OnChar returns false, nothing is
        // typed and the filter hears 97 once; accepted, it hears 97 twice and the character goes
        // in.
        t.input->mOnChar.bind(&filter, &Heard::Char);
        t.Focus();
        EXPECT_EQ(bAnswer, t.ui->OnChar('a'));
        EXPECT_STREQ(bAnswer ? "a" : "", t.input->GetText().c_str());
        const std::vector<std::string> expected =
            bAnswer ? std::vector<std::string>{"char(97)", "char(97)"} : std::vector<std::string>{"char(97)"};
        EXPECT_EQ(expected, filter.events);
    }
}

TEST(UIInput, HistoryKeepsDistinctLinesUpToItsSize)
{
    InputBench t;
    Nx::UIInput& in = *t.input;
    auto lines = [&]
    {
        Nx::Array<Nx::String> a;
        in.GetHistory(a);
        std::vector<std::string> out;
        for (const Nx::String& s : a)
            out.push_back(s.c_str());
        return out;
    };
    in.AddToHistory("off");
    EXPECT_TRUE(lines().empty()) << "size 0: the history is off";
    in.SetMaxHistorySize(3);
    // At size 3: "one" and "two" are kept, "ONE" is ignored as equal but for case, "three" fills
    // it, the empty text is skipped, and "four" drops the oldest, "one".
    for (const char* pc : {"one", "two", "ONE", "three", "", "four"})
        in.AddToHistory(pc);
    EXPECT_EQ((std::vector<std::string>{"two", "three", "four"}), lines())
        << "equal but for case ignored, the oldest dropped when full, empty text skipped";
    in.AddToHistory("TWO");
    EXPECT_EQ((std::vector<std::string>{"two", "three", "four"}), lines()) << "a kept line changes nothing";
    // Growing to 5 keeps the three lines; shrinking to 4, though still above 3, empties the
    // history.
    in.SetMaxHistorySize(5);
    EXPECT_EQ(3u, lines().size()) << "growing keeps the lines";
    in.SetMaxHistorySize(4);
    EXPECT_TRUE(lines().empty()) << "shrinking empties it";
    in.AddToHistory("x");
    in.ClearHistory();
    EXPECT_TRUE(lines().empty());
}

TEST(UIInput, HistorySavedAndLoadedKeepsItsOrder)
{
    InputBench t;
    t.input->SetMaxHistorySize(4);
    for (const char* pc : {"first", "second", "third"})
        t.input->AddToHistory(pc);
    Nx::TreeNode saved;
    // Save fills saved and returns its text; the input's lines appear under a History key.
    const std::string sFirst = t.Save(saved);
    EXPECT_NE(std::string::npos, sFirst.find("History\n"));

    InputBench u;
    // Cleared first, so FindArea finds the loaded input rather than the bench's own.
    u.ui->Clear();
    ASSERT_TRUE(u.ui->Load(saved));
    auto* back = static_cast<Nx::UIInput*>(u.ui->FindArea("in", true));
    ASSERT_NE(nullptr, back);
    Nx::Array<Nx::String> a;
    back->GetHistory(a);
    ASSERT_EQ(3u, a.Count());
    EXPECT_STREQ("first", a[0].c_str());
    EXPECT_STREQ("third", a[2].c_str());
    Nx::TreeNode again;
    // Saving the loaded UI gives the same text, order included.
    EXPECT_EQ(sFirst, u.Save(again));
}

TEST(UIInput, HistoryLinesTheTextFormCannotCarryAreLeftOutOfTheDocument)
{
    InputBench t;
    t.input->SetMaxHistorySize(8);
    // Lines with '=', braces, quotes or a leading space are kept in memory but do not come back
    // from the saved text; "fine" and the two-byte text survive the round trip.
    for (const char* pc : {"a = b", "fine", "{brace}", "say \"hi\"", " padded", "\xD6\xD0\xCE\xC4"})
        t.input->AddToHistory(pc);
    EXPECT_EQ(6u, t.input->GetHistoryCount());
    Nx::TreeNode saved;
    const std::string sText = t.Save(saved);
    ASSERT_FALSE(sText.empty()) << "the document is still written";
    InputBench u;
    u.ui->Clear();
    ASSERT_TRUE(u.LoadText(sText));
    auto* back = static_cast<Nx::UIInput*>(u.ui->FindArea("in", true));
    ASSERT_NE(nullptr, back);
    Nx::Array<Nx::String> a;
    back->GetHistory(a);
    ASSERT_EQ(2u, a.Count());
    EXPECT_STREQ("fine", a[0].c_str());
    EXPECT_STREQ("\xD6\xD0\xCE\xC4", a[1].c_str());
}

TEST(UIInput, PasswordInputSavesNoTextAndKeepsNoHistory)
{
    InputBench t;
    // History comes before Encrypt in the document, so Encrypt empties the line loaded before it;
    // afterwards AddToHistory keeps nothing, and the save writes Encrypt but neither the text nor
    // a History key.
    ASSERT_TRUE(t.LoadText("Root\n{\nLayout\n{\nInput = \"pw\"\n{\nHistory Size = 4\n"
                           "History\n{\nold\n{\n}\n}\nEncrypt = true\nText = \"hunter2\"\n}\n}\n}\n"));
    auto* pw = t.ui->GetTypedArea<Nx::UIInput>("pw");
    ASSERT_NE(nullptr, pw);
    EXPECT_STREQ("hunter2", pw->GetText().c_str());
    EXPECT_EQ(0u, pw->GetHistoryCount()) << "Encrypt empties what came before it";
    pw->AddToHistory("hunter2");
    EXPECT_EQ(0u, pw->GetHistoryCount());
    Nx::TreeNode saved;
    const std::string sText = t.Save(saved);
    EXPECT_NE(std::string::npos, sText.find("Encrypt = true"));
    EXPECT_EQ(std::string::npos, sText.find("hunter2"));
    EXPECT_EQ(std::string::npos, sText.find("History\n"));
    // No menu opens for it either.
    t.ui->GetContextMenu(true);
    // Even with the shared context menu made, a click on the password input opens no history menu.
    t.Click(int16_t(pw->mRegion.GetLeft() + 2), int16_t(pw->mRegion.GetTop() + 2));
    EXPECT_FALSE(pw->IsMenuOpen());
}

TEST(UIInput, HistoryMenuOpensNewestFirstClosesAndPicks)
{
    InputBench t;
    t.input->mPicture.Set(t.skin, "Input", true);
    t.input->SetMaxHistorySize(3);
    for (const char* pc : {"old", "mid", "new"})
        t.input->AddToHistory(pc);
    t.Focus();
    EXPECT_FALSE(t.input->IsMenuOpen()) << "no shared context made: no menu";
    Nx::UIContext* c = t.ui->GetContextMenu(true);
    // A click on the focused input opens the menu; after a 0.2 s step and a pass its entries are
    // read, newest first, with the menu's top at the input's bottom, 100 + 20 = 120.
    t.Click(120, 110);
    ASSERT_TRUE(t.input->IsMenuOpen());
    t.Advance(0.2);
    t.Frame();
    ASSERT_EQ(3u, c->GetEntryCount());
    ASSERT_NE(nullptr, c->GetEntryLabel(2));
    EXPECT_STREQ("new", c->GetEntryLabel(0)->GetText().c_str());
    EXPECT_STREQ("old", c->GetEntryLabel(2)->GetText().c_str());
    EXPECT_FLOAT_EQ(120, c->mRegion.GetTop()) << "below the input";
    t.Click(120, 110);
    EXPECT_FALSE(t.input->IsMenuOpen()) << "the next click closes it";
    EXPECT_EQ(t.input, t.ui->GetKeyboardFocus());

    t.Click(120, 110);
    ASSERT_TRUE(t.input->IsMenuOpen());
    t.Advance(0.2);
    t.Frame();
    Nx::UILabel* mid = c->GetEntryLabel(1);
    ASSERT_NE(nullptr, mid);
    // Clicking an entry copies its text into the input, closes the menu and gives the focus back,
    // so End and typing go on from the picked text.
    t.Click(int16_t(mid->mRegion.GetLeft() + 2), int16_t(mid->mRegion.GetTop() + 2));
    EXPECT_STREQ("mid", t.input->GetText().c_str());
    EXPECT_FALSE(t.input->IsMenuOpen());
    EXPECT_EQ(t.input, t.ui->GetKeyboardFocus()) << "the input has the focus back";
    t.Press(END);
    t.Type("!");
    EXPECT_STREQ("mid!", t.input->GetText().c_str());

    t.Click(120, 110);
    ASSERT_TRUE(t.input->IsMenuOpen());
    t.Click(700, 500);
    EXPECT_FALSE(t.input->IsMenuOpen()) << "losing the focus elsewhere closes it";
}

TEST(UIInput, LayoutLayersAndDrawing)
{
    InputBench t;
    Nx::UIFace* f = t.skin->GetFace("Input", true);
    // A border of 3 insets the line: 100 + 3 = 103 and 180 - 3 = 177.
    f->mBorder = 3;
    t.input->mPicture.Set(t.skin, "Input", true);
    // The picture takes layer 4 and the line the next, 5; the skin quads go on 4, and the two
    // glyphs, 8 vertices, on 5.
    t.input->SetLayer(4, true);
    t.input->SetText("ab");
    t.Frame();
    EXPECT_EQ(4u, t.input->mPicture.GetLayer());
    EXPECT_EQ(5u, t.line->GetLayer());
    EXPECT_FLOAT_EQ(103, t.line->mRegion.GetLeft()) << "the line inside the picture's border";
    EXPECT_FLOAT_EQ(177, t.line->mRegion.GetRight());
    EXPECT_FALSE(t.Vertices(t.skin->mTexture, 4).empty());
    EXPECT_EQ(8u, t.Vertices(t.page, 5).size());
    // A hit inside the input returns the input, not its line or picture.
    EXPECT_EQ(t.input, t.ui->HitTest(Vector2i(110, 110)));
}
} // namespace
