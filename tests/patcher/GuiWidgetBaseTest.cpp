// The widget base: anchored layout, ordering by depth and hover, lookups, the
// window records, and mouse scripts with the event names each widget saw.
#include "gui/GuiManager.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace
{
// Records the events it is told of and when it is drawn.
class Recorder : public CGUIBase
{
public:
    // When pDrawn is given, several Recorders can share one vector, so a test reads their paint
    // order from it.
    Recorder(uint32_t nId, int x, int y, int w, int h, std::vector<uint32_t>* pDrawn = nullptr)
        : CGUIBase(nId), m_pDrawn(pDrawn)
    {
        SetRect(x, y, w, h);
    }
    // Every event name the base reports is kept in arrival order; the coordinates are dropped
    // because the tests compare names only.
    void OnEvent(const char* pcName, int, int, int) override { m_events.push_back(pcName); }
    // The name is logged before the base call, so it precedes what the base does next. The base
    // call keeps the drag ending for real: the click-and-drag test sees m_bDragged cleared
    // afterwards.
    void OnDragEnd(int x, int y) override
    {
        m_events.push_back("DragEnd");
        CGUIBase::OnDragEnd(x, y);
    }
    void Draw(GuiDrawContext*) override
    {
        if (m_pDrawn)
            m_pDrawn->push_back(m_nId);
    }
    // The events since the last call.
    std::vector<std::string> Take()
    {
        // Swapping hands back the log and empties m_events in one step.
        std::vector<std::string> v;
        v.swap(m_events);
        return v;
    }

    std::vector<std::string> m_events;
    std::vector<uint32_t>* m_pDrawn;
};

typedef std::vector<std::string> Names;

// A child of the parent's m_children (the container's insertion comes with the widgets).
Recorder* Child(CGUIBase& parent, Recorder* p)
{
    // The depth test shows that AddChild files a widget in m_backChildren and sets its depth. This
    // helper instead puts the widget in m_children with its own depth, and the sort afterwards
    // restores the depth and hover order.
    p->m_pParent = &parent;
    parent.m_children.push_back(p);
    parent.SortChildren();
    return p;
}

void Move(CGUIBase& w, int x, int y)
{
    // A fresh false flag per call means each event reaches the widget as not yet handled.
    bool bHandled = false;
    w.OnMouseMove(x, y, &bHandled);
}
void Down(CGUIBase& w, int x, int y)
{
    bool bHandled = false;
    w.OnLButtonDown(x, y, &bHandled);
}
void Up(CGUIBase& w, int x, int y)
{
    bool bHandled = false;
    w.OnLButtonUp(x, y, &bHandled);
}
} // namespace

TEST(GuiWidgetBase, AnchorsPlaceAChildInItsParent)
{
    const struct
    {
        int nAnchor, nParentAnchor, x, y;
    } cases[] = {
        {8, 8, 50, 35},  {0, 0, 10, 20},  {4, 4, 90, 50}, {1, 5, 50, 60},  {3, 7, -10, 35}, {2, 9, -10, 20},
        {9, 2, 110, 20}, {6, 12, 10, 10}, {5, 1, 50, 10}, {7, 3, 110, 35}, {9, 9, 10, 20},
    };
    for (const auto& c : cases)
    {
        // Each case builds a fresh parent at (10, 20), 100 by 40, with a 20 by 10 child; the
        // expected values are the child's absolute corner for that anchor pair.
        CGUIBase parent(900);
        parent.SetRect(10, 20, 100, 40);
        CGUIBase* pChild = new CGUIBase(901);
        pChild->m_nAnchor = c.nAnchor;
        pChild->m_nParentAnchor = c.nParentAnchor;
        // The child is linked to its parent before SetRect, so SetRect can place it against the
        // parent's rectangle.
        pChild->m_pParent = &parent;
        parent.m_children.push_back(pChild);
        pChild->SetRect(0, 0, 20, 10);
        EXPECT_EQ(pChild->m_nAbsX, c.x) << c.nAnchor << " in " << c.nParentAnchor;
        EXPECT_EQ(pChild->m_nAbsY, c.y) << c.nAnchor << " in " << c.nParentAnchor;
    }
}

// Hears the changes its subtree tells it of.
class Parent : public CGUIBase
{
public:
    using CGUIBase::CGUIBase;
    void OnChildChanged(CGUIBase* pWidget) override
    {
        m_heard.push_back(pWidget->m_nId);
        CGUIBase::OnChildChanged(pWidget);
    }
    std::vector<uint32_t> m_heard;
};

TEST(GuiWidgetBase, OnlyRealChangesAreToldUpToTheWindowRecord)
{
    GuiWindow window;
    Parent top(901);
    window.AddGui(&top);
    EXPECT_TRUE(window.TakeChanged()) << "a new widget shows";
    CGUIBase* w = new CGUIBase(902);
    w->SetRect(1, 2, 30, 40);
    top.AddChild(w);
    int nHandled = 0;
    window.SetChangeHandler([&] { ++nHandled; });
    // Taking the flag once and clearing m_heard discards what building the tree reported, so the
    // checks below see only the calls that follow.
    window.TakeChanged();
    top.m_heard.clear();

    // Each of these four calls repeats the current value, so none may count as a change.
    w->SetRect(1, 2, 30, 40);
    w->SetHidden(false);
    w->SetEnabled(true);
    w->Offset(0, 0);
    EXPECT_FALSE(window.TakeChanged());
    EXPECT_TRUE(top.m_heard.empty());
    EXPECT_EQ(nHandled, 0);

    // Height 40 to 41 is a real change. It reaches the parent through OnChildChanged and the
    // record through its handler, and it sets the flag that TakeChanged returns and clears.
    w->SetRect(1, 2, 30, 41);
    EXPECT_EQ(top.m_heard, (std::vector<uint32_t>{902})) << "the parent hears which widget changed";
    EXPECT_EQ(nHandled, 1);
    EXPECT_TRUE(window.TakeChanged());
    EXPECT_FALSE(window.TakeChanged()) << "taken once";
    // top has no parent, so its own change goes to the window record directly and the handler
    // count rises to two.
    top.SetHidden(true);
    EXPECT_EQ(nHandled, 2) << "the top-level widget tells the record itself";
}

TEST(GuiWidgetBase, AWidgetAndItsWindowRecordUnlinkWhicheverGoesFirst)
{
    CGUIBase kept(906);
    {
        GuiWindow window;
        CGUIBase* pGone = new CGUIBase(907);
        window.AddGui(pGone);
        window.AddGui(&kept);
        // Deleting a widget must take it out of the record's list, or m_widgets would keep a
        // pointer to a destroyed widget.
        delete pGone;
        EXPECT_EQ(window.m_widgets, std::list<CGUIBase*>{&kept}) << "a widget that goes leaves the list";
        EXPECT_EQ(kept.m_pListener, &window);
    }
    // Leaving the scope destroyed the record, which cleared kept's listener, so a later change on
    // kept has no record to reach.
    EXPECT_EQ(kept.m_pListener, nullptr) << "the record that goes first is forgotten";
    kept.SetHidden(true); // tells no one
}

TEST(GuiWidgetBase, DepthAndHoverOrderSiblings)
{
    CGUIBase parent(903);
    Recorder* a = Child(parent, new Recorder(904, 0, 0, 10, 10));
    Recorder* b = Child(parent, new Recorder(905, 0, 0, 10, 10));
    // a and b have equal depth, so hover alone decides their order.
    b->m_bHover = true;
    parent.SortChildren();
    EXPECT_EQ(parent.m_children.front(), b) << "the hovered one of equal depth sorts first";
    b->m_bHover = false;
    // a's depth of 1 now outranks b's, so the larger depth comes first in m_children.
    a->m_fDepth = 1.0f;
    parent.SortChildren();
    EXPECT_EQ(parent.m_children.front(), a);

    // Back-list insertion puts each new widget on top.
    CGUIBase* pBack1 = new CGUIBase(906);
    CGUIBase* pBack2 = new CGUIBase(907);
    pBack1->m_fDepth = 5.0f;
    parent.AddChild(pBack1);
    // pBack2 arrives without a set depth and is given 6, one above pBack1's 5, and it goes to the
    // front of m_backChildren.
    parent.AddChild(pBack2);
    EXPECT_EQ(pBack1->m_fDepth, 5.0f) << "the first keeps its depth";
    EXPECT_EQ(pBack2->m_fDepth, 6.0f);
    EXPECT_EQ(parent.m_backChildren.front(), pBack2);
    EXPECT_EQ(pBack2->m_pParent, &parent);
}

TEST(GuiWindowRecord, AddGuiStacksWidgetsAndPaintDrawsBottomUp)
{
    GuiManager manager;
    // The handle serves only as the key for GetWindow here; asking twice returns the same record.
    plat::Window* hWnd = reinterpret_cast<plat::Window*>(0x1234);
    GuiWindow* pWindow = manager.GetWindow(hWnd);
    EXPECT_EQ(manager.GetWindow(hWnd), pWindow);
    EXPECT_EQ(pWindow->m_hWnd, hWnd);
    std::vector<uint32_t> drawn;
    Recorder w0(910, 0, 0, 5, 5, &drawn), w1(911, 0, 0, 5, 5, &drawn), w2(912, 0, 0, 5, 5, &drawn);
    // AddGui gives each widget the next depth (0, 1 and 2) and puts the newest at the front of
    // m_widgets.
    for (Recorder* p : {&w0, &w1, &w2})
        pWindow->AddGui(p);
    EXPECT_EQ(w0.m_fDepth, 0.0f);
    EXPECT_EQ(w1.m_fDepth, 1.0f);
    EXPECT_EQ(w2.m_fDepth, 2.0f);
    EXPECT_EQ(pWindow->m_widgets.front(), &w2);
    // Paint goes from the lowest depth up, so the widget added first is drawn first and the last
    // lies on top.
    manager.Paint(hWnd, nullptr);
    EXPECT_EQ(drawn, (std::vector<uint32_t>{910, 911, 912}));
    pWindow->m_widgets.clear();
}

TEST(GuiWindowRecord, FindGuiSearchesSubtreesAndOneBackListLevel)
{
    GuiWindow window;
    CGUIBase top(920);
    CGUIBase* pBack = new CGUIBase(921);
    CGUIBase* pDeepBack = new CGUIBase(922);
    // AddChild files pBack in top's back list and pDeepBack in pBack's back list. pChild and
    // pGrandChild are pushed straight into m_children lists.
    top.AddChild(pBack);
    pBack->AddChild(pDeepBack);
    CGUIBase* pChild = new CGUIBase(923);
    CGUIBase* pGrandChild = new CGUIBase(924);
    pChild->m_children.push_back(pGrandChild);
    top.m_children.push_back(pChild);
    window.AddGui(&top);
    EXPECT_EQ(window.FindGui(920), &top);
    EXPECT_EQ(window.FindGui(921), pBack);
    EXPECT_EQ(window.FindGui(922), nullptr) << "two back-list levels down";
    EXPECT_EQ(window.FindGui(924), pGrandChild);

    // A taken id is accepted; the first in depth-first order wins.
    CGUIBase* pTwin = new CGUIBase(924);
    // pTwin comes after pChild in top.m_children, so a depth-first walk meets pGrandChild inside
    // pChild before it reaches pTwin.
    top.m_children.push_back(pTwin);
    EXPECT_TRUE(CGUIBase::IsIdUsed(924));
    EXPECT_EQ(window.FindGui(924), pGrandChild);
    // FindChild returns pTwin, the direct child, rather than the grandchild that depth-first order
    // finds first.
    EXPECT_EQ(top.FindChild(924), pTwin);
}

TEST(GuiMouse, AClickAndADrag)
{
    Recorder w(930, 0, 0, 50, 50);
    Move(w, 10, 10);
    EXPECT_TRUE(w.m_bHover);
    Down(w, 10, 10);
    EXPECT_TRUE(w.m_bPressed);
    Up(w, 10, 10);
    // A release over the pressed widget yields OnClick before OnLButtonUp and clears m_bPressed.
    EXPECT_EQ(w.Take(), (Names{"OnMouseEnter", "OnLButtonDown", "OnClick", "OnLButtonUp"}));
    EXPECT_FALSE(w.m_bPressed);

    Move(w, 12, 10);
    EXPECT_EQ(w.Take(), (Names{"OnMouseEnter"})) << "entering repeats on every move";

    Recorder d(931, 0, 0, 50, 50);
    d.m_bDraggable = true;
    Move(d, 10, 10);
    Down(d, 10, 10);
    // The drag moves the widget by the pointer's travel: 15 minus 10 takes m_fX from 0 to 5.
    Move(d, 15, 10);
    EXPECT_EQ(d.m_fX, 5.0f);
    EXPECT_TRUE(d.m_bDragged);
    EXPECT_TRUE(d.IsInDrag());
    Up(d, 15, 10);
    // A release that ends a drag delivers DragEnd where a click would be, still followed by
    // OnLButtonUp.
    EXPECT_EQ(d.Take(), (Names{"OnMouseEnter", "OnLButtonDown", "OnDrag", "DragEnd", "OnLButtonUp"}));
    EXPECT_FALSE(d.m_bDragged);
}

TEST(GuiMouse, ReleasesOverAChildOrOutside)
{
    Recorder parent(940, 0, 0, 100, 100);
    Recorder* pChild = Child(parent, new Recorder(941, 50, 50, 20, 20));
    Move(parent, 10, 10);
    Down(parent, 10, 10);
    ASSERT_TRUE(parent.m_bPressed);
    // (55, 55) lies inside the child at (50, 50), 20 by 20. So the parent sees OnMouseLeave
    // instead of a click and drops its pressed state, while the child hears nothing.
    Up(parent, 55, 55);
    EXPECT_EQ(parent.Take(), (Names{"OnMouseEnter", "OnLButtonDown", "OnMouseLeave"}));
    EXPECT_FALSE(parent.m_bPressed);
    EXPECT_TRUE(pChild->Take().empty());

    Recorder w(942, 0, 0, 50, 50);
    Move(w, 10, 10);
    Down(w, 10, 10);
    Up(w, 200, 200);
    EXPECT_TRUE(w.m_bPressed) << "a release that misses the widget is not delivered";
    // Disabling clears the press left by the missed release, together with hover and drag.
    w.SetEnabled(false);
    EXPECT_FALSE(w.m_bPressed || w.m_bHover || w.m_bDragged);
}

TEST(GuiMouse, IgnoringHidesTheSubtreeWhileDisablingKeepsChildren)
{
    Recorder parent(950, 0, 0, 100, 100);
    Recorder* pChild = Child(parent, new Recorder(951, 10, 10, 20, 20));
    parent.m_bIgnoreMouse = true;
    // (15, 15) falls inside the child at (10, 10). Yet with the parent ignoring the mouse, neither
    // widget hears anything and the child is not hovered.
    Move(parent, 15, 15);
    Down(parent, 15, 15);
    EXPECT_TRUE(parent.Take().empty());
    EXPECT_TRUE(pChild->Take().empty());
    EXPECT_FALSE(pChild->m_bHover);

    parent.m_bIgnoreMouse = false;
    parent.SetEnabled(false);
    // A disabled parent sends itself no events but still passes the move on to its child.
    Move(parent, 15, 15);
    EXPECT_TRUE(parent.Take().empty());
    EXPECT_EQ(pChild->Take(), (Names{"OnMouseEnter"}));
    EXPECT_TRUE(pChild->m_bHover);
}
