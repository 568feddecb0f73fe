// The UI root: documents, the routing of input to areas, the tooltip's
// timing, and handler calls raised during the layout pass.
#include "UITestBench.h"
#include "TestSupport.h"

#include "ui/NxUIFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace NxTest;
using Nx::UIArea;
using Nx::Vector2i;

namespace
{
// Binds every delegate of an area and writes what it hears to one list.
struct Listener
{
    // The one log that every listener of a bench shares, so it keeps the order of events across
    // areas; each entry reads "name.event".
    std::vector<std::string>* pLog;
    std::string sName;
    // Every handler returns this, so true takes the event and the root asks no further area.
    bool bTake = false;

    void Bind(UIArea* a)
    {
        // Every delegate is bound, so any event the root routes to this area reaches the log, and
        // an empty expected log shows that nothing was routed.
        a->mOnMouseOver.bind(this, &Listener::Over);
        a->mOnMouseMove.bind(this, &Listener::MoveTo);
        a->mOnKey.bind(this, &Listener::Key);
        a->mOnScroll.bind(this, &Listener::Scroll);
        a->mOnFocus.bind(this, &Listener::Focus);
        a->mOnChar.bind(this, &Listener::Char);
    }
    // Logs the event under the area's name and returns bTake, so the test decides each handler's
    // answer, not the event.
    bool Add(const std::string& s)
    {
        pLog->push_back(sName + "." + s);
        return bTake;
    }
    bool Over(UIArea*, bool b) { return Add(b ? "enter" : "leave"); }
    // Only the position is logged; the second vector, which the bench's Move fills with the delta,
    // is ignored.
    bool MoveTo(UIArea*, const Vector2i* p, const Vector2i*) { return Add("move" + Fmt(*p)); }
    bool Key(UIArea*, const Vector2i*, uint16_t u, bool b)
    {
        return Add("key(" + std::to_string(u) + (b ? ",1)" : ",0)"));
    }
    bool Scroll(UIArea*, const Vector2i*, float f) { return Add("scroll(" + Fmt(f) + ")"); }
    bool Focus(UIArea*, bool b) { return Add(b ? "focus" : "blur"); }
    bool Char(UIArea*, uint16_t u) { return Add("char(" + std::to_string(u) + ")"); }
};

// A panel with two areas side by side, a nested one in the first, every
// delegate listened to.
struct RoutingBench : UIBench
{
    // Positions are relative to the parent: inner covers (20,20) to (40,40) on screen. (50,50)
    // lies in a but not in inner, (250,50) lies in b, and (500,500) is outside the 400x300 panel
    // and so over no area.
    RoutingBench()
    {
        panel = Make("panel", 0, 0, 400, 300);
        a = Make("a", 10, 10, 100, 100, panel);
        b = Make("b", 200, 10, 100, 100, panel);
        inner = Make("inner", 10, 10, 20, 20, a);
        // One frame lays the areas out before any input, so hit tests see their rectangles.
        Frame();
        // The names must equal the areas' own names, because WheelRouting matches them against
        // GetName and the case lists.
        listeners[0] = {&heard, "panel"};
        listeners[1] = {&heard, "a"};
        listeners[2] = {&heard, "b"};
        listeners[3] = {&heard, "inner"};
        UIArea* areas[4] = {panel, a, b, inner};
        for (int i = 0; i < 4; ++i)
            listeners[i].Bind(areas[i]);
    }
    UIArea *panel, *a, *b, *inner;
    // Indexed like the areas array below (panel, a, b, inner), so listeners[1] belongs to a.
    Listener listeners[4];
    std::vector<std::string> heard;
};

TEST(UIRoot, RoutingCases)
{
    // run drives the input on a fresh bench, heard is the exact log expected afterwards, and
    // check, which may be null, inspects the root's state.
    struct Case
    {
        const char* pcWhat;
        std::function<void(RoutingBench&)> run;
        std::vector<std::string> heard;
        std::function<void(RoutingBench&)> check;
    } aCases[] = {
        {"a typed character reaches the focus as its GBK bytes, one at a time",
         [](RoutingBench& t)
         {
             // The focus entries come before the clear, so only the character events remain.
             t.a->SetKeyboardFocus();
             t.heard.clear();
             // The expected log shows the character above 0x7F reaching the focus as two byte
             // events in order, and the ASCII 'x' as one event of 120.
             t.ui->OnChar(0x4E2D); // 中
             t.ui->OnChar('x');
         },
         {"a.char(214)", "a.char(208)", "a.char(120)"},
         nullptr},
        {"moves with the left button held change neither hover nor tooltip",
         [](RoutingBench& t)
         {
             // Hover goes to a at (50,50). The press at (390,290) is inside the panel but in
             // neither child, and the panel's listener declines it.
             t.Move(50, 50);
             t.Key(Nx::KEY_MOUSE_LEFT, true, 390, 290); // the panel: no delegate takes it
             // Dropping the capture by hand leaves the button held. The move to b's (250,50) must
             // then change neither the hover, which stays a, nor the tooltip state, and it logs
             // nothing.
             t.ui->SetCapture(nullptr);
             t.heard.clear();
             t.Move(250, 50);
         },
         {},
         [](RoutingBench& t)
         {
             EXPECT_EQ(t.a, t.ui->GetHover());
             EXPECT_FALSE(t.ui->IsTooltipPending());
         }},
        {"a press on empty space clears the focus",
         [](RoutingBench& t)
         {
             t.a->SetKeyboardFocus();
             t.heard.clear();
             // (500,500) is outside the panel, so the press hits no area; the only entry is a
             // losing its focus.
             t.Key(Nx::KEY_MOUSE_LEFT, true, 500, 500);
         },
         {"a.blur"},
         [](RoutingBench& t)
         {
             EXPECT_EQ(nullptr, t.ui->GetKeyboardFocus());
             EXPECT_EQ(nullptr, t.ui->GetCapture());
         }},
        {"a captured area gets the moves until release, then the hover follows the pointer",
         [](RoutingBench& t)
         {
             t.Move(50, 50);
             t.heard.clear();
             // The press on a gives it focus and capture, so the move over b still goes to a. The
             // expected order shows that the release first moves the hover from a to b and only
             // then delivers the key-up to a.
             t.Key(Nx::KEY_MOUSE_LEFT, true, 50, 50);
             t.Move(250, 50);
             t.Key(Nx::KEY_MOUSE_LEFT, false, 250, 50);
         },
         {"a.focus", "a.key(240,1)", "a.move(250,50)", "a.leave", "b.enter", "a.key(240,0)"},
         [](RoutingBench& t) { EXPECT_EQ(t.b, t.ui->GetHover()); }},
        {"keys 244 and 245 capture like buttons",
         [](RoutingBench& t)
         {
             // Key 244 captures the area under the press, and its release frees the capture even
             // though the pointer is over b by then.
             t.Key(244, true, 50, 50);
             EXPECT_EQ(t.a, t.ui->GetCapture());
             t.Key(244, false, 250, 50);
             EXPECT_EQ(nullptr, t.ui->GetCapture());
             t.Key(245, true, 250, 50);
             EXPECT_EQ(t.b, t.ui->GetCapture());
             t.heard.clear();
             // While 245 holds b captured, a move over a is routed to b alone.
             t.Move(50, 50);
         },
         {"b.move(50,50)"},
         nullptr},
        {"an ordinary key only reaches the focus",
         [](RoutingBench& t)
         {
             t.b->SetKeyboardFocus();
             t.heard.clear();
             // An ordinary key ignores the pointer position, goes only to the focus and captures
             // nothing.
             t.Key(30, true, 50, 50);
             t.Key(300, true, 50, 50); // past the key table: routed, not stored
         },
         {"b.key(30,1)", "b.key(300,1)"},
         [](RoutingBench& t)
         {
             EXPECT_TRUE(t.ui->IsKeyDown(30));
             EXPECT_FALSE(t.ui->IsKeyDown(300));
             EXPECT_EQ(nullptr, t.ui->GetCapture());
         }},
        {"over no area the wheel climbs from the focus until one takes it",
         [](RoutingBench& t)
         {
             t.inner->SetKeyboardFocus();
             // Only a takes the event, so the climb from inner stops at a and never asks the
             // panel.
             t.listeners[1].bTake = true;
             t.heard.clear();
             EXPECT_TRUE(t.Wheel(-2, 500, 500));
         },
         {"inner.scroll(-2)", "a.scroll(-2)"},
         nullptr},
        {"without a focus keys, characters and the wheel over no area are not taken",
         [](RoutingBench& t)
         {
             // Each return is what the case checks: false means that no area took the input.
             EXPECT_FALSE(t.Key(30, true, 500, 500));
             EXPECT_FALSE(t.ui->OnChar('a'));
             EXPECT_FALSE(t.Wheel(1, 500, 500));
         },
         {},
         nullptr},
    };
    // A new bench for each case keeps focus, capture and key state from carrying over between
    // cases.
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        RoutingBench t;
        k.run(t);
        EXPECT_EQ(k.heard, t.heard);
        if (k.check)
            k.check(t);
    }
}

// The wheel goes to the area under the pointer and up its ancestors first,
// then to the focus and up those of its ancestors not asked yet. Names are
// the bench's areas: "panel" holds "a" (which holds "inner") and "b".
TEST(UIRoot, WheelRouting)
{
    // pcTakers and pcAsked hold names separated by spaces. Words splits them, and each asked name
    // gets ".scroll(1)" appended before it is compared with the log. For focus inner over b, the
    // asking order is b and panel from the pointer, then inner and a; the panel is not asked a
    // second time.
    struct Case
    {
        const char* pcWhat;
        const char* pcFocus;  // empty: no focus
        const char* pcOver;   // an area, or "nothing"; "deaf inner": over inner, which takes no events
        const char* pcTakers; // whose listeners take it
        bool bTaken;
        const char* pcAsked; // in order
    } aCases[] = {
        {"under the pointer, though another has the focus", "b", "inner", "inner b", true, "inner"},
        {"declined under the pointer, its parent takes it", "b", "inner", "a b", true, "inner a"},
        {"without a focus, under the pointer", "", "b", "b", true, "b"},
        {"nothing under the pointer takes it: the focus", "b", "inner", "b", true, "inner a panel b"},
        {"none asked twice when the focus is under the pointer", "inner", "inner", "", false,
         "inner a panel"},
        {"the focus's chain up to one already asked", "inner", "b", "", false, "b panel inner a"},
        {"over no area, the focus's chain alone", "inner", "nothing", "panel", true, "inner a panel"},
        {"an area deaf to events is passed over", "b", "deaf inner", "a inner", true, "a"},
    };
    // (20,20) is inside inner, which is offset (10,10) inside a at (10,10); (250,50) is inside b;
    // (500,500) is over no area.
    const std::map<std::string, Vector2i> kPoints = {{"inner", Vector2i(20, 20)},
                                                     {"deaf inner", Vector2i(20, 20)},
                                                     {"b", Vector2i(250, 50)},
                                                     {"nothing", Vector2i(500, 500)}};
    const auto Words = [](const std::string& s)
    {
        std::vector<std::string> v;
        std::istringstream in(s);
        for (std::string w; in >> w;)
            v.push_back(w);
        return v;
    };
    for (const Case& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        RoutingBench t;
        // Only the "deaf inner" case turns inner's events off. The point stays (20,20), so the
        // wheel falls to a and inner is never asked, even though it would take the event.
        t.inner->SetReceivesEvents(std::string(k.pcOver) != "deaf inner");
        const std::vector<std::string> takers = Words(k.pcTakers);
        for (Listener& l : t.listeners)
            l.bTake = std::find(takers.begin(), takers.end(), l.sName) != takers.end();
        for (UIArea* p : {t.panel, t.a, t.b, t.inner})
            if (p->GetName() == k.pcFocus)
                p->SetKeyboardFocus();
        // Checks the setup: an empty pcFocus must leave no focus, and a non-empty one must have
        // matched an area.
        ASSERT_EQ(*k.pcFocus != 0, t.ui->GetKeyboardFocus() != nullptr);
        // Clearing here drops the focus entries, so only scroll calls are compared.
        t.heard.clear();
        const Vector2i at = kPoints.at(k.pcOver);
        EXPECT_EQ(k.bTaken, t.Wheel(1, at.x, at.y));
        std::vector<std::string> asked;
        for (const std::string& w : Words(k.pcAsked))
            asked.push_back(w + ".scroll(1)");
        EXPECT_EQ(asked, t.heard);
    }
}

// Shows its own tooltip: what the root asks of it is logged.
struct TooltipHandler
{
    std::vector<std::string> calls;
    bool Tooltip(UIArea*, bool bShow)
    {
        calls.push_back(bShow ? "show" : "hide");
        return true;
    }
};

TEST(UIRoot, TooltipShowsAfterRestingLongerThanTheDelay)
{
    UIBench bench;
    // The document sets a 1 s delay, so the waits below fall just short of it or just past it.
    ASSERT_TRUE(bench.LoadText("Root\n{\nTooltip Delay = 1.0\n}\n"));
    UIArea* a = bench.Make("a", 0, 0, 100, 100);
    UIArea* b = bench.Make("b", 200, 0, 100, 100);
    bench.Frame();
    TooltipHandler handler;
    a->mOnTooltip.bind(&handler, &TooltipHandler::Tooltip);
    b->mOnTooltip.bind(&handler, &TooltipHandler::Tooltip);

    // The engine clock counts whole milliseconds: a millisecond short of the
    // delay is not long enough, one past it is.
    bench.Move(10, 10);
    bench.Advance(0.999);
    bench.Frame();
    EXPECT_TRUE(handler.calls.empty());
    // The extra 0.5 s alone would pass the delay, but the move to (11,10) restarts the wait. The
    // next 0.999 s therefore falls short again, and only the further 0.002 s, 1.001 s in all,
    // shows the tooltip.
    bench.Advance(0.5);
    bench.Move(11, 10); // restarts the wait
    bench.Advance(0.999);
    bench.Frame();
    EXPECT_TRUE(handler.calls.empty());
    bench.Advance(0.002);
    bench.Frame();
    EXPECT_EQ(std::vector<std::string>{"show"}, handler.calls);
    EXPECT_TRUE(bench.ui->IsTooltipShown());

    // Before each act the pointer goes to b and back to a and then rests 1.5 s, so the tooltip is
    // showing when the act hides it.
    struct Hide
    {
        const char* pcWhat;
        std::function<void()> act;
    } aHides[] = {
        {"a key", [&] { bench.Key(30, true); }},
        {"a character", [&] { bench.ui->OnChar('a'); }},
        {"the wheel", [&] { bench.Wheel(1); }},
    };
    for (const Hide& h : aHides)
    {
        SCOPED_TRACE(h.pcWhat);
        // Shown again only once the pointer enters another area.
        bench.Move(250, 10);
        bench.Move(10, 10);
        bench.Advance(1.5);
        bench.Frame();
        handler.calls.clear();
        h.act();
        EXPECT_EQ(std::vector<std::string>{"hide"}, handler.calls);
        EXPECT_FALSE(bench.ui->IsTooltipShown());
        bench.Move(12, 10);
        bench.Advance(5);
        bench.Frame();
        EXPECT_EQ(std::vector<std::string>{"hide"}, handler.calls) << "not shown again over the same area";
    }
}

TEST(UIRoot, DocumentRootKeys)
{
    UIBench bench;
    // The outer Default Skin comes before "UI", while the outer Tooltip Delay and Layout come
    // after it. Inside UI the default skin is named before the skin is defined, the type "frame"
    // is written in lower case, and "Nothing" names a type that is not registered.
    ASSERT_TRUE(bench.LoadText("Root\n{\n"
                               "Default Skin = \"later\"\n"
                               "UI\n{\n"
                               "  Default Skin = \"Later\"\n"
                               "  Tooltip Delay = 0.5\n"
                               "  Skin = \"later\"\n  {\n    Texture = \"skin.png\"\n"
                               "    Face = \"Button\"\n    {\n      Position = 32 64\n      Size = 16 8\n"
                               "      Border = 2\n    }\n  }\n"
                               "  Layout\n  {\n    frame = \"panel\"\n    {\n      area = \"inside\"\n    }\n"
                               "    Nothing = \"none\"\n  }\n"
                               "}\n"
                               "Tooltip Delay = 9\n"
                               "Layout\n{\n  Area = \"after\"\n}\n"
                               "}\n"));
    EXPECT_FLOAT_EQ(0.5f, bench.ui->GetTooltipDelay()) << "keys after \"UI\" are not read";
    EXPECT_EQ(nullptr, bench.ui->FindArea("after", false));
    Nx::UISkin* pSkin = bench.ui->GetDefaultSkin();
    ASSERT_NE(nullptr, pSkin) << "the default skin may be named before it is defined";
    // Skin lookup ignores case: "later", "Later" and "LATER" all reach one skin.
    EXPECT_EQ(pSkin, bench.ui->GetSkin("LATER"));
    // The bench makes textures by name on demand and keeps them, so asking for "skin.png" returns
    // the object the skin loaded.
    EXPECT_EQ(bench.graphics.Texture("skin.png"), pSkin->GetTexture());
    Nx::UIFace* pFace = pSkin->FindFace("button");
    ASSERT_NE(nullptr, pFace);
    EXPECT_EQ(Vector2i(32, 64), pFace->mPosition);
    EXPECT_EQ(Vector2i(16, 8), pFace->mSize);
    EXPECT_EQ(2, pFace->mBorder);
    UIArea* panel = bench.ui->FindArea("panel", false);
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(panel->IsOfClass(Nx::UIFrame::TypeName())) << "\"frame\" finds \"Frame\"";
    EXPECT_NE(nullptr, panel->FindChild("inside", false));
    // The panel is the only top-level area; "inside" is its child, and "none" made no area.
    EXPECT_EQ(1u, bench.ui->GetAreaCount()) << "an unregistered type makes nothing";
}

TEST(UIRoot, LoadedDocumentsMayNotLeadBackOrLeave)
{
    TempDir dir;
    InDataFolder here(dir.Path());
    // a loads b, and b loads "A.cs", which differs from a only in case yet is refused as leading
    // back. c names a relative path out of the folder and an absolute path, and both are refused.
    // Each document still defines its own skin.
    WriteFile("a.cs", "//NxA\nRoot\n{\nLoadSkin = \"b\"\nSkin = \"from a\"\n}\n");
    WriteFile("b.cs", "//NxA\nRoot\n{\nLoadSkin = \"A.cs\"\nSkin = \"from b\"\n}\n");
    WriteFile("c.cs",
              "//NxA\nRoot\n{\nLoadSound = \"../c\"\nLoadSkin = \"/etc/passwd\"\nSkin = \"from c\"\n}\n");
    UIBench bench;
    LogCapture log;
    // A missing document makes LoadFile fail, while a document whose nested loads are refused
    // still loads.
    EXPECT_FALSE(bench.ui->LoadFile("missing", "test"));
    ASSERT_TRUE(bench.ui->LoadFile("a", "test"));
    EXPECT_NE(std::string::npos, log.Text().find("\"A.cs\" leads back to a document being read"));
    EXPECT_EQ(2u, bench.ui->mSkins.Count()) << "both documents were read once";
    ASSERT_TRUE(bench.ui->LoadFile("c", "test"));
    EXPECT_NE(std::string::npos, log.Text().find("\"../c\" leaves the data folder"));
    EXPECT_NE(std::string::npos, log.Text().find("\"/etc/passwd\" leaves the data folder"));
    // c adds only its own skin, for three in all.
    EXPECT_EQ(3u, bench.ui->mSkins.Count());
}

TEST(UIRoot, DocumentsNestAtMostEightDeep)
{
    TempDir dir;
    InDataFolder here(dir.Path());
    // Twelve files d0 to d11 form a chain in which each file defines skin s<i> and loads d<i+1>.
    // Reading stops at depth 8: d0 to d7 give eight skins, and d8 is logged as too deep.
    for (int i = 0; i < 12; ++i)
        WriteFile("d" + std::to_string(i) + ".cs", "//NxA\nRoot\n{\nSkin = \"s" + std::to_string(i) +
                                                       "\"\nLoadSkin = \"d" + std::to_string(i + 1) +
                                                       "\"\n}\n");
    UIBench bench;
    LogCapture log;
    ASSERT_TRUE(bench.ui->LoadFile("d0", "test"));
    EXPECT_EQ(8u, bench.ui->mSkins.Count());
    EXPECT_NE(std::string::npos, log.Text().find("\"d8\" nests documents deeper than 8"));
}

TEST(UIRoot, ResizeForcesLayoutOnlyOnAChange)
{
    UIBench bench;
    UIArea* a = bench.Make("a", 0, 0, 100, 100);
    bench.Frame();
    a->mRegion.mLeft.Set(0, 50); // an anchor set this way is not marked
    // 800x600 is the bench's starting size, so this resize changes nothing and forces no layout,
    // and the left edge stays 0. The later 1024x768 does change the size, so the layout runs and
    // the anchor's 50 takes effect.
    bench.Resize(800, 600);
    bench.Frame();
    EXPECT_FLOAT_EQ(0, a->mRegion.GetLeft());
    bench.Resize(1024, 768);
    bench.Frame();
    EXPECT_FLOAT_EQ(50, a->mRegion.GetLeft());
}

// Handlers raised by widgets while the pass lays them out run once the pass
// has let go of its locks, in the order raised.
struct DeferredHandlers
{
    UIBench* pBench;
    UIArea *pOther, *pVictim;
    std::vector<std::string> order;
    // Runs from first's raised call. The expected plain "focus" shows that IsDeferring was already
    // false when the handler ran.
    bool Focus(UIArea*)
    {
        order.push_back(std::string("focus") + (pBench->ui->IsDeferring() ? " inside" : ""));
        pOther->SetFocus(true); // brings it to the front of the top-level list
        return true;
    }
    bool Empty(UIArea*)
    {
        order.push_back(std::string("empty") + (pBench->ui->IsDeferring() ? " inside" : ""));
        // Deleting victim's children destroys doomed, whose queued call is then dropped instead of
        // run.
        pVictim->DeleteAllChildren();
        return true;
    }
    bool Doomed(UIArea*)
    {
        order.push_back("doomed");
        return true;
    }
};

TEST(UIRoot, HandlersRaisedDuringLayoutRunAfterThePassInOrder)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 100, 100);
    auto* first = bench.Make<TestWidget>("first", 0, 0, 10, 10, frame);
    auto* second = bench.Make<TestWidget>("second", 0, 20, 10, 10, frame);
    UIArea* other = bench.Make<Nx::UIAnimatedFrame>("other", 200, 0, 100, 100);
    UIArea* victim = bench.Make("victim", 400, 0, 100, 100);
    auto* doomed = bench.Make<TestWidget>("doomed", 0, 0, 10, 10, victim);
    bench.Frame();

    DeferredHandlers h{&bench, other, victim, {}};
    first->mOnValueChange.bind(&h, &DeferredHandlers::Focus);
    second->mOnValueChange.bind(&h, &DeferredHandlers::Empty);
    doomed->mOnValueChange.bind(&h, &DeferredHandlers::Doomed);
    // Each hooked layout raises its widget's value change during the pass and returns false, as
    // the default OnLayout does without a hook.
    auto raise = [](TestWidget* w, bool)
    {
        w->RaiseValueChange();
        return false;
    };
    first->m_onLayout = raise;
    second->m_onLayout = raise;
    doomed->m_onLayout = raise;
    // One Update runs the layout pass. The three raised calls are queued and run after the pass,
    // in the order they were raised.
    bench.ui->Update();
    EXPECT_EQ((std::vector<std::string>{"focus", "empty"}), h.order)
        << "the doomed widget's call goes with it";
    EXPECT_EQ(other, bench.ui->GetKeyboardFocus());
    // The front of the top-level list is its last index, and the focus handler's SetFocus moved
    // other there.
    EXPECT_EQ(other, bench.ui->GetAreaAt(bench.ui->GetAreaCount() - 1));
    EXPECT_EQ(0u, victim->GetChildCount());
    // The queue is empty after the pass, including the dropped call.
    EXPECT_EQ(0u, bench.ui->GetDeferredCount());
    EXPECT_TRUE(first->RaiseValueChange()) << "outside the pass a handler runs at once";
}
} // namespace
