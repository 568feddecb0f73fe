// Windows, the shared context menu, menus and drop-down lists on the UI bench.
#include "UITestBench.h"

#include "ui/NxUIMenu.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

using namespace NxTest;
using Nx::Vector2i;

namespace
{
struct WindowBench : UIBench
{
    // s_open and s_close are registered and mapped as open and close in the table "window". The
    // faces get borders 4 (window background), 0 (title bar), 2 (pressed button) and -1
    // (highlight), and the fixed font becomes the default.
    WindowBench()
    {
        for (const char* pc : {"s_open", "s_close"})
            audio.AddSound(pc);
        EXPECT_TRUE(LoadText("Root\n{\nSound = \"window\"\n{\nSource = \"window\"\n{\nopen = \"s_open\"\n"
                             "close = \"s_close\"\n}\n}\n}\n"));
        skin = ui->GetSkin("skin");
        skin->mTexture = graphics.Texture("skin.png");
        Face("Window: Background", 4);
        Face("Window: Titlebar", 0);
        Face("Button: Pressed", 2);
        Face("Generic Highlight", -1);
        Face("Down Arrow", 0, 16, 8);
        page = graphics.Texture("font page");
        font = FixedFont(page);
        graphics.AddFont("Fixed 12", &font);
        ui->SetDefaultFont(&font);
    }
    // Sets only size and border. The default size is 16 × 16; the down arrow is 16 × 8.
    void Face(const char* pcName, int16_t border, int16_t w = 16, int16_t h = 16)
    {
        Nx::UIFace* f = skin->GetFace(pcName, true);
        f->mSize = Vector2i(w, h);
        f->mBorder = border;
    }
    // The default window spans 100 to 420 across and 100 to 340 down, with a 24-pixel title bar.
    // Two draws run before it is returned.
    Nx::UIWindow* Window(float x = 100, float y = 100, float w = 320, float h = 240, uint8_t uTitle = 24)
    {
        auto* win = Make<Nx::UIWindow>("win", x, y, w, h);
        win->mBackground.Set(skin, "Window: Background", true);
        win->mTitlebar.Set(skin, "Window: Titlebar", true);
        win->SetTitlebarHeight(uTitle);
        Frame();
        Frame();
        return win;
    }
    Nx::UISkin* skin;
    UITexture* page;
    FixedFont font{nullptr};
};

TEST(UIWindow, TitlebarAndClientRegion)
{
    WindowBench t;
    // Titlebar Height 300 is stored in a byte: 300 - 256 = 44. "no" does not convert to a bool, so
    // Resizeable keeps its default, true.
    ASSERT_TRUE(t.LoadText("Root\n{\nLayout\n{\nWindow = \"w\"\n{\nTitlebar Height = 300\nText = \"Hello\"\n"
                           "Font = \"Fixed 12\"\nResizeable = \"no\"\n}\n}\n}\n"));
    auto* w = t.ui->GetTypedArea<Nx::UIWindow>("w");
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(44, w->mTitlebarHeight) << "the height is a byte";
    EXPECT_STREQ("Hello", w->mTitle.GetText().c_str()) << "other keys set the title";
    EXPECT_TRUE(w->mResizeable) << "a value that does not convert changes nothing";

    auto* win = t.Window();
    auto* child = t.Make("child", 0, 0, 0, 0, win);
    child->mRegion.SetRect(0, 0, 1, 1, false);
    t.Frame();
    // The 4-pixel border and 24-pixel title bar give the client left 104, top 100 + 24 = 124,
    // right 420 - 4 = 416 and bottom 340 - 4 = 336.
    EXPECT_FLOAT_EQ(104, child->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(124, child->mRegion.GetTop());
    EXPECT_FLOAT_EQ(416, child->mRegion.GetRight());
    EXPECT_FLOAT_EQ(336, child->mRegion.GetBottom());
    EXPECT_EQ(1u, win->GetChildCount()) << "background, title bar and title are members";
    // A point in the client hits the child, while one in the title bar at y 110 hits the window
    // itself.
    EXPECT_EQ(child, t.ui->HitTest(Vector2i(200, 200)));
    EXPECT_EQ(win, t.ui->HitTest(Vector2i(200, 110)));
    // What a window sized to hold its children adds to their height: the
    // title bar above and the border below; without a title bar, the border
    // at both.
    EXPECT_FLOAT_EQ(240 - (336 - 124), win->GetHeightAroundClient());
    // With no title bar the border sits at the top too. The inside starts at 104, and 240 - 232 =
    // 8 is the border twice.
    auto* bare = t.Window(100, 100, 320, 240, 0);
    auto* inside = t.Make("inside", 0, 0, 0, 0, bare);
    inside->mRegion.SetRect(0, 0, 1, 1, false);
    t.Frame();
    EXPECT_FLOAT_EQ(104, inside->mRegion.GetTop());
    EXPECT_FLOAT_EQ(240 - (336 - 104), bare->GetHeightAroundClient());
}

TEST(UIWindow, DraggingMovesAndResizes)
{
    struct Case
    {
        const char* pcWhat;
        uint8_t uTitle;
        bool bMoveable, bResizeable;
        int16_t px, py, dx, dy;
        float l, t, w, h;
    } aCases[] = {
        {"the title bar moves it", 24, true, true, 200, 110, 48, 32, 148, 132, 320, 240},
        {"not when it may not move", 24, false, true, 200, 110, 48, 32, 100, 100, 320, 240},
        {"a press below the title bar does nothing", 24, true, true, 200, 200, 48, 32, 100, 100, 320, 240},
        {"without a title bar any press moves", 0, true, true, 200, 200, 48, 32, 148, 132, 320, 240},
        {"the right edge widens", 24, true, true, 415, 200, 40, 0, 100, 100, 360, 240},
        {"never narrower than 100", 24, true, true, 415, 200, -400, 0, 100, 100, 100, 240},
        {"never lower than its title bar", 24, true, true, 200, 335, 0, -400, 100, 100, 320, 24},
        {"not when it may not resize", 24, true, false, 415, 200, 40, 0, 100, 100, 320, 240},
    };
    // A press at y 110 is in the title bar, and one at y 200 is below it. x 415 and y 335 lie 5
    // pixels inside the right and bottom edges. Widening by 40 gives 360, while dragging by -400
    // stops at the minimum width of 100 and at the title bar's height of 24.
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        WindowBench t;
        auto* win = t.Window(100, 100, 320, 240, k.uTitle);
        win->SetMoveable(k.bMoveable);
        win->SetResizeable(k.bResizeable);
        // The first Key call starts the press. The second, sent while it is held, must return true
        // whenever a drag began.
        t.Key(240, true, k.px, k.py);
        EXPECT_TRUE(t.Key(30, true, k.px, k.py) || win->mDrag == 0) << "keys during a drag answer true";
        // In steps, each measured against the size the last one gave.
        for (int i = 0; i < 4; ++i)
            t.Move(int16_t(k.px + k.dx * (i + 1) / 4), int16_t(k.py + k.dy * (i + 1) / 4), int16_t(k.dx / 4),
                   int16_t(k.dy / 4));
        // Release at the end point, then one draw before the region is read.
        t.Key(240, false, k.px + k.dx, k.py + k.dy);
        t.Frame();
        EXPECT_FLOAT_EQ(k.l, win->mRegion.GetLeft());
        EXPECT_FLOAT_EQ(k.t, win->mRegion.GetTop());
        EXPECT_FLOAT_EQ(k.w, win->mRegion.GetWidth());
        EXPECT_FLOAT_EQ(k.h, win->mRegion.GetHeight());
    }
}

TEST(UIWindow, SoundsAndSaving)
{
    WindowBench t;
    auto* win = t.Window();
    win->mSound = t.ui->GetSoundTable("window");
    t.log.Clear();
    // Hiding plays the table's close sound and showing plays the open sound, in that order.
    win->Hide(0.15f);
    win->Show(0.15f);
    EXPECT_EQ((std::vector<std::string>{"sound.Play(s_close)", "sound.Play(s_open)"}),
              t.log.Only({"sound.Play"}));
    win->mTitle.SetText("Title");
    Nx::TreeNode doc;
    doc.Name() = "Root";
    // Round trip: the saved document, loaded into a fresh bench and saved again, must give the
    // same text, including the title bar height of 24.
    t.ui->Save(doc);
    Nx::String first;
    ASSERT_TRUE(doc.WriteText(first, 0));
    WindowBench other;
    ASSERT_TRUE(other.ui->Load(doc));
    Nx::TreeNode again;
    again.Name() = "Root";
    other.ui->Save(again);
    Nx::String second;
    ASSERT_TRUE(again.WriteText(second, 0));
    EXPECT_STREQ(first.c_str(), second.c_str());
    EXPECT_NE(nullptr, std::strstr(first.c_str(), "Titlebar Height = 24"));
}

// The shared context with three entries, the font of size 12 and borders 2 and 1.
struct ContextBench : WindowBench
{
    Nx::UIContext* Context(const std::vector<const char*>& entries, float y = 100)
    {
        // GetContextMenu(true) returns the one shared context, making it if needed. As both
        // placements in SizeAndPlace show, SetAnchor takes y as the opener's bottom and 20 as its
        // height.
        Nx::UIContext* c = ui->GetContextMenu(true);
        c->SetSkin(skin);
        c->SetFaceName("Button: Pressed");
        c->SetFont(&font);
        for (const char* pc : entries)
            c->AddEntry(pc);
        c->SetAnchor(50, y, 20);
        c->Show(0);
        Frame();
        Frame();
        return c;
    }
};

TEST(UIContext, SizeAndPlace)
{
    ContextBench t;
    auto* c = t.Context({"one", "three", "a"});
    // 2 + 1 + 3 × 19 + 2 = 62: the pressed-button border at top and bottom, one highlight border,
    // then each 18-pixel row plus one. "three" is the widest entry at 5 × 8 = 40, plus 2 × 2 + 2 ×
    // 1 = 6.
    EXPECT_FLOAT_EQ(62, c->mRegion.GetHeight());
    EXPECT_FLOAT_EQ(40 + 6, c->mRegion.GetWidth()) << "the widest entry and the borders";
    EXPECT_FLOAT_EQ(100, c->mRegion.GetTop()) << "below its opener";
    // The rows lie inside the face's border, one highlight border apart and
    // from its edges: the last row is not drawn over the bottom border.
    const Nx::UIRegion& inner = *c->GetEntryLabel(0)->GetParent()->GetRegion();
    EXPECT_FLOAT_EQ(c->mRegion.GetTop() + 2, inner.GetTop());
    EXPECT_FLOAT_EQ(c->mRegion.GetBottom() - 2, inner.GetBottom());
    for (uint32_t i = 0; i < 3; ++i)
    {
        const Nx::UIRegion& row = c->GetEntryLabel(i)->mRegion;
        EXPECT_FLOAT_EQ(inner.GetTop() + 1 + 19 * float(i), row.GetTop()) << "row " << i;
        EXPECT_FLOAT_EQ(18, row.GetHeight()) << "row " << i;
        EXPECT_LE(row.GetBottom(), inner.GetBottom() - 1) << "row " << i;
    }
    ContextBench low;
    auto* c2 = low.Context({"one", "three", "a"}, 590);
    // At y 590 the menu would run past the 600-pixel bottom, so it goes above the opener: 590 - 20
    // - 62 = 508.
    EXPECT_FLOAT_EQ(590 - 20 - 62, c2->mRegion.GetTop()) << "above its opener near the bottom";
    ContextBench wide;
    auto* c3 = wide.ui->GetContextMenu(true);
    // The minimum width is set on the shared context before it is filled, and Context() returns
    // that same object.
    c3->SetMinWidth(200);
    auto* c4 = wide.Context({"x"});
    EXPECT_EQ(c3, c4);
    EXPECT_FLOAT_EQ(200, c4->mRegion.GetWidth()) << "its minimum width";
}

struct Picks
{
    // Counts value-change callbacks and records each focus flag in order.
    int n = 0;
    std::vector<bool> focus;
    bool Pick(Nx::UIArea*)
    {
        ++n;
        return true;
    }
    bool Focus(Nx::UIArea*, bool b)
    {
        focus.push_back(b);
        return true;
    }
};

TEST(UIContext, HighlightSelectionAndFocus)
{
    ContextBench t;
    // Entries that differ only in case, and a repeat, still make three rows.
    auto* c = t.Context({"Red", "red", "Red"});
    Picks picks;
    c->mOnValueChange.bind(&picks, &Picks::Pick);
    c->mOnFocus.bind(&picks, &Picks::Focus);
    for (uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_NE(nullptr, c->GetEntryLabel(i)) << "one row per entry";
        EXPECT_STRNE("", c->GetEntryLabel(i)->GetText().c_str());
    }
    Nx::UILabel* second = c->GetEntryLabel(1);
    const int16_t y = int16_t(second->mRegion.GetTop() + 5);
    t.Move(60, y);
    t.Frame();
    Nx::UIArea* highlight = c->FindChild("_Highlight_", true);
    ASSERT_NE(nullptr, highlight);
    EXPECT_FLOAT_EQ(second->mRegion.GetTop(), highlight->mRegion.GetTop()) << "the highlight follows";
    t.Click(60, y);
    // The selection keeps the second entry's own spelling, "red".
    EXPECT_STREQ("red", c->GetSelection().c_str());
    EXPECT_EQ(1, picks.n);
    const int16_t y0 = int16_t(c->GetEntryLabel(0)->mRegion.GetTop() + 5);
    t.Click(60, y0);
    EXPECT_EQ(2, picks.n);
    for (bool b : picks.focus)
        EXPECT_TRUE(b) << "moving between entries keeps the focus";
    // A click outside the context ends the focus, so the last flag recorded is false.
    t.Click(700, 500);
    ASSERT_FALSE(picks.focus.empty());
    EXPECT_FALSE(picks.focus.back()) << "a click elsewhere loses it";
}

TEST(UIContext, NothingWithoutFontOrSkinAndCaptureWhileAButtonIsDown)
{
    ContextBench t;
    Nx::UIContext* c = t.ui->GetContextMenu(true);
    c->AddEntry("x");
    c->Show(0);
    // With no font or skin yet, Show builds no child.
    EXPECT_EQ(0u, c->GetChildCount()) << "no font, no skin: nothing built";
    c->Hide(0);
    // A press is held at (700, 500) while the context is rebuilt with its skin and font, and the
    // rebuilt context takes the capture.
    t.Key(240, true, 700, 500);
    c->SetSkin(t.skin);
    c->SetFont(&t.font);
    c->Show(0);
    EXPECT_EQ(1u, c->GetChildCount());
    EXPECT_EQ(c, t.ui->GetCapture()) << "rebuilt while a button is down";
    EXPECT_FALSE(c->mSerializable);
}

struct MenuBench : WindowBench
{
    Nx::UIMenu* Menu(bool bSticky, const char* pcType = "Menu")
    {
        // Loads area m of kind pcType inside frame f, 100 to 200 across by 100 to 120 down, with
        // entries Red, Green and Blue. FindArea with true finds it inside the frame.
        EXPECT_TRUE(LoadText(std::string("Root\n{\nLayout\n{\nFrame = \"f\"\n{\n") + pcType +
                             " = \"m\"\n{\nLeft = 0 100\nTop = 0 100\nRight = 0 200\nBottom = 0 120\n"
                             "Skin = \"skin\"\nFont = \"Fixed 12\"\nSticky = " +
                             (bSticky ? "true" : "false") +
                             "\nEntries\n{\nRed\nGreen\nBlue\n}\n}\n}\n}\n}\n"));
        Frame();
        return static_cast<Nx::UIMenu*>(ui->FindArea("m", true));
    }
    // Open only when the shared context exists and its alpha is above 0.
    bool Open() { return ui->GetContextMenu(false) && ui->GetContextMenu(false)->GetAlpha() > 0; }
    // The pointer goes there first, as it does on screen; then the fades run.
    void ClickAt(int16_t x, int16_t y)
    {
        Move(x, y);
        Click(x, y);
        Advance(0.2);
        Frame();
    }
};

TEST(UIMenu, DropDownCases)
{
    {
        SCOPED_TRACE("a plain menu is open from press to release");
        MenuBench t;
        auto* m = t.Menu(false);
        // A plain menu opens on the press and closes on the release at the same point. Afterwards
        // its state's 1 bit is set and its 4 bit clear.
        t.Key(240, true, 150, 110);
        EXPECT_TRUE(t.Open());
        t.Key(240, false, 150, 110);
        EXPECT_FALSE(t.Open());
        EXPECT_EQ(1u, m->GetState() & 5);
    }
    {
        SCOPED_TRACE("a sticky menu stays open until the second click");
        MenuBench t;
        auto* m = t.Menu(true);
        // A sticky menu needs one full click to open and a second to close, after which its 4 bit
        // is clear.
        t.ClickAt(150, 110);
        EXPECT_TRUE(t.Open());
        t.ClickAt(150, 110);
        EXPECT_FALSE(t.Open());
        EXPECT_EQ(0u, m->GetState() & 4);
    }
    for (bool bSticky : {true, false})
    {
        SCOPED_TRACE(bSticky ? "a pick: sticky stays pressed" : "a pick: plain is released");
        MenuBench t;
        auto* m = t.Menu(bSticky);
        int iPicks = 0;
        struct P
        {
            int* p;
            bool Pick(Nx::UIArea*)
            {
                ++*p;
                return true;
            }
        } pick{&iPicks};
        m->mOnValueChange.bind(&pick, &P::Pick);
        // Pressing on the menu and releasing away from it leaves the context open. 0.2 seconds of
        // fades and a draw follow before the rows are read.
        t.Move(150, 110);
        t.Key(240, true, 150, 110);
        t.Move(160, 300);
        t.Key(240, false, 160, 300); // released away from the menu: still open
        t.Advance(0.2);
        t.Frame();
        Nx::UIContext* c = t.ui->GetContextMenu(false);
        ASSERT_TRUE(t.Open());
        Nx::UILabel* green = c->GetEntryLabel(1);
        ASSERT_NE(nullptr, green);
        // Clicking Green sets the menu's text, fires one value change and closes the context; only
        // the sticky menu keeps its 4 bit.
        t.ClickAt(int16_t(green->mRegion.GetLeft() + 5), int16_t(green->mRegion.GetTop() + 5));
        EXPECT_STREQ("Green", m->GetText().c_str());
        EXPECT_EQ(1, iPicks);
        EXPECT_FALSE(t.Open());
        EXPECT_EQ(bSticky, (m->GetState() & 4) != 0);
    }
    {
        SCOPED_TRACE("a click outside both closes and releases");
        MenuBench t;
        auto* m = t.Menu(true);
        t.ClickAt(150, 110);
        ASSERT_TRUE(t.Open());
        // A click far from both menu and context closes the context and clears both the 4 bit and
        // mLatched.
        t.ClickAt(700, 500);
        EXPECT_FALSE(t.Open());
        EXPECT_EQ(0u, m->GetState() & 4);
        EXPECT_FALSE(m->mLatched);
    }
    {
        SCOPED_TRACE("a disabled menu neither opens nor closes");
        MenuBench t;
        auto* m = t.Menu(true);
        m->SetEnabled(false);
        // While disabled, setting the 4 bit directly still does not open the context.
        m->SetState(4, true);
        EXPECT_FALSE(t.Open());
    }
}

TEST(UIMenu, EntriesAndLists)
{
    MenuBench t;
    // Menu entries are keyed by name: 3028 is read as a text id, and "red" merges with "Red", so
    // four keys give three entries. The list gets text, font, right alignment and skin, and spans
    // 10 to 110 across by 10 to 30 down.
    ASSERT_TRUE(t.LoadText("Root\n{\nLayout\n{\nFrame = \"f\"\n{\n"
                           "Menu = \"mixed\"\n{\nEntries\n{\n3028 = 1\nBlue = 1\nRed = 1\nred = 1\n}\n}\n"
                           "List = \"list\"\n{\nText = \"Red\"\nFont = \"Fixed 12\"\n"
                           "Alignment = \"Right\"\nSkin = \"skin\"\nLeft = 0 10\nRight = 0 110\nTop = 0 10\n"
                           "Bottom = 0 30\n}\n}\n}\n}\n"));
    // A list-of-texts value for the list's entries.
    Nx::TreeNode entries;
    entries.Name() = "Entries";
    // Three strings go into one string-array value, repeats included.
    for (const char* pc : {"Red", "red", "Red"})
        *entries.Value().StringArray().Append() = pc;
    auto* mixed = static_cast<Nx::UIMenu*>(t.ui->FindArea("mixed", true));
    ASSERT_EQ(3u, mixed->GetEntryCount());
    EXPECT_STREQ("", mixed->GetEntry(0).c_str()) << "text 3028 of the root's (empty) table";
    EXPECT_STREQ("Blue", mixed->GetEntry(1).c_str());
    EXPECT_STREQ("Red", mixed->GetEntry(2).c_str()) << "\"red\" is the same entry, spelled as the first";
    auto* list = static_cast<Nx::UIList*>(t.ui->FindArea("list", true));
    ASSERT_TRUE(list->IsOfClass(Nx::UIMenu::TypeName()));
    // Loaded from a string array, all three entries are kept, unlike the keyed form.
    ASSERT_TRUE(list->LoadProperties(entries));
    EXPECT_EQ(3u, list->GetEntryCount()) << "a list of texts keeps its repeats";
    EXPECT_STREQ("Red", list->GetText().c_str());
    t.Frame();
    EXPECT_FLOAT_EQ(10, list->mArrow.mRegion.GetLeft()) << "a right-aligned list's arrow at the left end";
    EXPECT_FLOAT_EQ(50, list->mArrow.mRegion.GetRight());
    list->mSelection.Clear();
    // With no selection, SetText shows the given caption.
    list->SetText("caption");
    EXPECT_STREQ("caption", list->GetText().c_str()) << "without a selection, the caption";

    // A click on the list opens the shared context with one filled row per entry.
    t.ClickAt(50, 20);
    Nx::UIContext* c = t.ui->GetContextMenu(false);
    ASSERT_NE(nullptr, c);
    for (uint32_t i = 0; i < 3; ++i)
    {
        ASSERT_NE(nullptr, c->GetEntryLabel(i)) << i;
        EXPECT_STRNE("", c->GetEntryLabel(i)->GetText().c_str()) << "three filled rows";
    }
}

TEST(UIMenu, ListWithTextReportsItAtLoad)
{
    MenuBench t;
    struct P
    {
        int n = 0;
        bool Pick(Nx::UIArea*)
        {
            ++n;
            return true;
        }
    } pick;
    // GetArea makes list l if it is missing. The callback is bound before Load, so the loaded text
    // reaches it.
    auto* list = static_cast<Nx::UIList*>(t.ui->GetArea("List", "l", false));
    list->mOnValueChange.bind(&pick, &P::Pick);
    Nx::TreeNode node;
    ASSERT_TRUE(UIBench::Parse(node, "List = \"l\"\n{\nText = \"Blue\"\n}\n"));
    // Loading Text = "Blue" fires one value change and sets the text.
    list->Load(node);
    EXPECT_EQ(1, pick.n);
    EXPECT_STREQ("Blue", list->GetText().c_str());
}
} // namespace
