// UI areas: anchored layout, visibility and alpha, the hit test, the tree
// operations, and the widget half of UI documents.
#include "UITestBench.h"
#include "TestSupport.h"

#include "ui/NxUIFrame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace NxTest;
using Nx::UIArea;
using Nx::UIRegion;
using Nx::Vector2i;

namespace
{
// Formats the edges in left, right, top, bottom order, not as a position and a size.
std::string Rect(const UIRegion& r)
{
    return Fmt(r.GetLeft()) + "," + Fmt(r.GetRight()) + "," + Fmt(r.GetTop()) + "," + Fmt(r.GetBottom());
}

// A UI whose text table answers "text <id>".
class TextUI : public Nx::UI
{
public:
    using Nx::UI::UI;
    // Lets LoadRules check that a numeric tooltip is resolved through GetText: id 12 gives "text
    // 12".
    Nx::String GetText(uint32_t uId) override { return Nx::String(0, "text %u", uId); }
};

// Each edge is the relative part times the parent's size plus the absolute part. In the last case
// left = 0.25·800 + 5 = 205, top = 0.5·600 − 5 = 295, right = 0.75·800 = 600 and bottom = 600 −
// 100 = 500. When left would pass right (410 against 390) both become 410 and the region is
// hidden.
TEST(UIArea, RegionLayoutCases)
{
    UIRegion screen = UIRegion::Screen(Vector2i(800, 600));
    struct Case
    {
        const char* pcWhat;
        float l[2], t[2], r[2], b[2]; // relative, absolute
        float fAlpha;
        const char* pcRect;
        bool bVisible;
    } aCases[] = {
        {"default anchors fill the parent", {0, 0}, {0, 0}, {1, 0}, {1, 0}, 1, "0,800,0,600", true},
        {"an alpha of 0.0005 is invisible", {0, 0}, {0, 0}, {1, 0}, {1, 0}, 0.0005f, "0,800,0,600", false},
        {"left beyond right gives zero width",
         {0.5f, 10},
         {0, 0},
         {0.5f, -10},
         {1, 0},
         1,
         "410,410,0,600",
         false},
        {"top beyond bottom gives zero height", {0, 0}, {0, 50}, {1, 0}, {0, 20}, 1, "0,800,50,50", false},
        {"wholly right of the parent", {1, 1}, {0, 0}, {1, 50}, {0, 20}, 1, "801,850,0,20", false},
        {"touching the parent's right edge", {1, 0}, {0, 0}, {1, 50}, {0, 20}, 1, "800,850,0,20", true},
        {"relative and absolute parts add",
         {0.25f, 5},
         {0.5f, -5},
         {0.75f, 0},
         {1, -100},
         1,
         "205,600,295,500",
         true},
    };
    for (const Case& k : aCases)
    {
        UIRegion region;
        region.SetLeft(k.l[0], k.l[1]);
        region.SetTop(k.t[0], k.t[1]);
        region.SetRight(k.r[0], k.r[1]);
        region.SetBottom(k.b[0], k.b[1]);
        region.SetAlpha(k.fAlpha);
        // A first layout of a fresh region always reports a change, and afterwards mChanged is
        // left cleared.
        EXPECT_TRUE(region.Layout(screen, false)) << k.pcWhat;
        EXPECT_EQ(k.pcRect, Rect(region)) << k.pcWhat;
        EXPECT_EQ(k.bVisible, region.IsVisible()) << k.pcWhat;
        EXPECT_FALSE(region.mChanged) << k.pcWhat;
    }
}

TEST(UIArea, AlphaAloneReturnsChangedWithoutMovingTheEdges)
{
    UIRegion screen = UIRegion::Screen(Vector2i(800, 600));
    UIRegion region;
    // The left edge comes out as 10, which the forced layout at the end restores.
    region.SetRect(10, 20, 30, 40, true);
    ASSERT_TRUE(region.Layout(screen, false));
    // A second layout with nothing altered returns false.
    EXPECT_FALSE(region.Layout(screen, false)) << "nothing changed";
    // The 99 is written straight into the laid-out edge to detect whether the next layout
    // recomputes the edges.
    region.mRect[UIRegion::EDGE_LEFT] = 99; // would be overwritten by a relayout
    region.SetAlpha(0.5f);
    EXPECT_TRUE(region.Layout(screen, false));
    EXPECT_FLOAT_EQ(0.5f, region.GetAlpha());
    EXPECT_FLOAT_EQ(99, region.GetLeft()) << "the edges were not laid out again";
    EXPECT_TRUE(region.Layout(screen, true)) << "a forced layout always reports a change";
    EXPECT_FLOAT_EQ(10, region.GetLeft());
}

TEST(UIArea, ContainsIsInclusiveAndIntersectionStrict)
{
    UIBench bench;
    // Make takes a name, then x, y, width and height, and optionally a parent.
    UIArea* a = bench.Make("a", 100, 100, 100, 50);
    UIArea* b = bench.Make("b", 200, 100, 100, 50); // shares a's right edge
    UIArea* c = bench.Make("c", 150, 120, 100, 10);
    bench.Frame();
    // Both corners count as inside: the area spans 100–200 across and 100–150 down, and 201 falls
    // outside.
    EXPECT_TRUE(a->Contains(Vector2i(100, 100)));
    EXPECT_TRUE(a->Contains(Vector2i(200, 150)));
    EXPECT_FALSE(a->Contains(Vector2i(201, 150)));
    EXPECT_FALSE(a->HasInterection(b)) << "edges that only touch do not overlap";
    EXPECT_TRUE(a->HasInterection(c));
    EXPECT_TRUE(c->HasInterection(b));
    EXPECT_FALSE(a->HasInterection(nullptr));
    // A visible flag is only recomputed in Frame, so the alpha change takes effect after the next
    // frame.
    c->mRegion.SetAlpha(0);
    bench.Frame();
    EXPECT_FALSE(a->HasInterection(c)) << "an invisible area overlaps nothing";
    EXPECT_FALSE(c->Contains(Vector2i(160, 125)));
}

TEST(UIArea, OutsideItsParentNeitherDrawnNorHit)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 400, 300);
    // The right edge at 390 + 10 = 400 meets the frame's edge, which still counts as inside.
    // "outside" starts at 401.
    auto* inside = bench.Make<TestWidget>("inside", 390, 10, 10, 10, frame); // touches the right edge
    auto* outside = bench.Make<TestWidget>("outside", 401, 10, 10, 10, frame);
    auto* below = bench.Make<TestWidget>("below", 0, 0, 5, 5, outside);
    for (TestWidget* w : {inside, outside, below})
        w->SetTexture(bench.graphics.Texture("a"));
    bench.Frame();
    EXPECT_TRUE(inside->mRegion.IsVisible());
    EXPECT_FALSE(outside->mRegion.IsVisible());
    // Only the area inside its parent draws, and the child of the hidden area is skipped with it.
    EXPECT_EQ(1u, inside->m_uDraws);
    EXPECT_EQ(0u, outside->m_uDraws);
    EXPECT_EQ(0u, below->m_uDraws);
    // x = 400 is on the shared edge, so "inside" is hit. At y = 25 the point is below it, so the
    // frame is hit. At x = 405 nothing is hit.
    EXPECT_EQ(inside, bench.ui->HitTest(Vector2i(400, 15)));
    EXPECT_EQ(frame, bench.ui->HitTest(Vector2i(399, 25))) << "the frame itself is under the point";
    EXPECT_EQ(nullptr, bench.ui->HitTest(Vector2i(405, 15)));
}

TEST(UIArea, LaterSiblingIsHitUntilTheOtherComesToTheFront)
{
    UIBench bench;
    UIArea* parent = bench.Make("parent", 0, 0, 400, 300);
    UIArea* first = bench.Make("first", 10, 10, 100, 100, parent);
    UIArea* second = bench.Make("second", 50, 50, 100, 100, parent);
    bench.Frame();
    // With no reordering, the sibling made later is found first.
    EXPECT_EQ(second, bench.ui->HitTest(Vector2i(60, 60)));
    // BringToFront moves "first" to the last child slot, index 1, which the hit test checks first.
    parent->BringToFront(first);
    EXPECT_EQ(first, bench.ui->HitTest(Vector2i(60, 60)));
    EXPECT_EQ(first, parent->GetChildAt(1));
    first->SetReceivesEvents(false);
    EXPECT_EQ(second, bench.ui->HitTest(Vector2i(60, 60))) << "an area that takes no events is passed over";
    // A new root area made later covers the whole parent.
    UIArea* other = bench.Make("other", 0, 0, 400, 300);
    bench.Frame();
    EXPECT_EQ(other, bench.ui->HitTest(Vector2i(60, 60)));
    // With nullptr the area raises itself, and the raise carries up through its parent to the
    // root.
    second->BringToFront(nullptr);
    EXPECT_EQ(second, bench.ui->HitTest(Vector2i(60, 60))) << "the chain came to the front of the root";
    // Once parent is unbound, raising first within parent no longer lifts parent above "other" in
    // the root.
    parent->SetReceivesBound(false);
    bench.ui->BringToFront(other);
    first->SetReceivesEvents(true);
    parent->BringToFront(first);
    EXPECT_EQ(other, bench.ui->HitTest(Vector2i(60, 60))) << "an area that is not bound stays where it is";
}

TEST(UIArea, DeletingChildrenUnderAHoveredGrandchildLeavesNoHover)
{
    UIBench bench;
    UIArea* top = bench.Make("top", 0, 0, 400, 300);
    UIArea* child = bench.Make("child", 10, 10, 200, 200, top);
    UIArea* grandchild = bench.Make("grandchild", 10, 10, 50, 50, child);
    bench.Frame();
    // The move sets hover and the click sets keyboard focus on the grandchild, so the deletion
    // must clear both.
    bench.Move(30, 30);
    ASSERT_EQ(grandchild, bench.ui->GetHover());
    bench.Click(30, 30);
    ASSERT_EQ(grandchild, bench.ui->GetKeyboardFocus());
    top->DeleteAllChildren();
    EXPECT_EQ(nullptr, bench.ui->GetHover());
    EXPECT_EQ(nullptr, bench.ui->GetKeyboardFocus());
    EXPECT_EQ(nullptr, bench.ui->GetCapture());
    EXPECT_EQ(0u, top->GetChildCount());
    // The next move sets hover on the surviving top area.
    EXPECT_FALSE(bench.Move(31, 31)) << "the pointer is over the top area now";
    EXPECT_EQ(top, bench.ui->GetHover());
}

// What the life hook heard: each area, whether it was made, and whether it
// still had its parent when told of its end.
struct AreaLife
{
    // The area the hook was called for.
    UIArea* pArea;
    // True when the call reported a creation, false when it reported an end.
    bool bMade;
    // Whether the area still had a parent at the moment of the call.
    bool bParented;
    bool operator==(const AreaLife& o) const
    {
        return pArea == o.pArea && bMade == o.bMade && bParented == o.bParented;
    }
};
// Global because the hook is a plain function pointer and cannot carry state. It is cleared before
// each use.
std::vector<AreaLife> s_areaLives;
void RecordAreaLife(UIArea* pArea, bool bMade)
{
    // Reads the parent during the call, so the record shows whether the area was still in its
    // tree.
    s_areaLives.push_back({pArea, bMade, pArea->GetParent() != nullptr});
}

TEST(UIArea, LifeHookHearsEachAreaMadeAndGoingWhileItIsStillInItsTree)
{
    UIBench bench;
    UIArea* top = bench.Make("top", 0, 0, 400, 300);
    // The previous hook is saved and restored before the checks, so a failing check cannot leave
    // this hook installed for other tests.
    const UIArea::LifeHook pfnOld = UIArea::GetLifeHook();
    s_areaLives.clear();
    UIArea::SetLifeHook(&RecordAreaLife);
    UIArea* child = bench.Make("child", 10, 10, 50, 50, top);
    UIArea* grandchild = bench.Make("grandchild", 5, 5, 10, 10, child);
    top->DeleteAllChildren();
    UIArea::SetLifeHook(pfnOld);
    // Made before their parent took them; gone from the outer inwards, each
    // told before it leaves its parent.
    EXPECT_EQ((std::vector<AreaLife>{{child, true, false},
                                     {grandchild, true, false},
                                     {child, false, true},
                                     {grandchild, false, true}}),
              s_areaLives);
    EXPECT_EQ(0u, top->GetChildCount());
}

TEST(UIArea, ClipRectangleIsTheIntersectionOfCullingAncestors)
{
    UIBench bench;
    UIArea* outer = bench.Make("outer", 0, 0, 100, 100);
    UIArea* inner = bench.Make("inner", 50, 50, 100, 100, outer);
    UIArea* leaf = bench.Make("leaf", 10, 10, 10, 10, inner);
    bench.Frame();
    UIRegion clip;
    // With no culling ancestor there is no clip rectangle, and GetClipRect returns false.
    EXPECT_FALSE(leaf->GetClipRect(clip)) << "nothing culls";
    EXPECT_FALSE(leaf->IsCulling());
    outer->mCulling = true;
    inner->mCulling = true;
    EXPECT_TRUE(leaf->IsCulling());
    ASSERT_TRUE(leaf->GetClipRect(clip));
    // Worked example: outer spans 0–100 and inner spans 50–150, so their overlap is 50–100 on both
    // axes.
    EXPECT_EQ("50,100,50,100", Rect(clip));
}

TEST(UIArea, CheckRayHitsFromInsideAndAlongTheRay)
{
    UIBench bench;
    UIArea* a = bench.Make("a", 100, 100, 100, 100);
    bench.Frame();
    using Nx::Vector2f;
    struct Case
    {
        // The ray starts at a and heads towards b. When they are equal the ray has no direction
        // and hits nothing unless a is inside.
        Vector2f a, b;
        bool bHit;
    } aCases[] = {
        {{150, 150}, {0, 0}, true},    // inside
        {{99.6f, 150}, {0, 0}, true},  // rounds inside
        {{0, 150}, {10, 150}, true},   // towards it
        {{0, 150}, {-10, 150}, false}, // away from it
        {{0, 0}, {1, 1}, true},        // through the corner diagonal
        {{0, 0}, {1, 0}, false},       // passes above
        {{0, 150}, {0, 150}, false},   // no direction
    };
    for (const Case& k : aCases)
        EXPECT_EQ(k.bHit, a->CheckRay(k.a, k.b)) << k.a.x << "," << k.a.y << " to " << k.b.x << "," << k.b.y;
}

TEST(UIArea, SetLayerMarksBeforeAndAfterOnlyOnAChange)
{
    UIBench bench;
    Nx::UIFrame* frame = bench.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 100, 100);
    auto* w = bench.Make<TestWidget>("w", 0, 0, 10, 10, frame);
    w->SetTexture(bench.graphics.Texture("a"));
    bench.Frame();
    // One widget on layer 0 gives one draw queue.
    ASSERT_EQ(1u, frame->GetQueueCount());
    w->SetLayer(0, true);
    EXPECT_FALSE(frame->GetQueueAt(0)->mDirty) << "the same layer changes nothing";
    // Moving to a new layer adds its queue and marks the old queue dirty.
    w->SetLayer(2, true);
    EXPECT_EQ(2u, frame->GetQueueCount()) << "the new layer's queue";
    EXPECT_TRUE(frame->GetQueueAt(0)->mDirty) << "the old layer's queue";
    bench.Frame();
    // After the frame the emptied layer-0 queue is kept, still at index 0.
    ASSERT_EQ(2u, frame->GetQueueCount()) << "the emptied layer-0 queue is first, and the first stays";
    EXPECT_FALSE(frame->GetQueueAt(0)->HasContent());
    EXPECT_EQ(2u, frame->GetQueueAt(1)->mLayer);
}

// The document rules of an area, one key at a time.
TEST(UIArea, LoadRules)
{
    // Builds a UI directly rather than through UIBench, so that TextUI can answer text ids.
    CallLog log;
    UIGraphics graphics(&log);
    FakeAudio audio(&log);
    TextUI ui(&graphics, &audio);
    ui.RegisterWidget<TestWidget>();
    struct Case
    {
        const char* pcKeys;
        std::function<void(UIArea*)> check;
    } aCases[] = {
        {"Tooltip = 12",
         [](UIArea* a)
         {
             EXPECT_EQ(12u, a->mTooltipID);
             EXPECT_STREQ("text 12", a->mTooltip.c_str());
         }},
        {"Tooltip = \"Hello\"",
         [](UIArea* a)
         {
             EXPECT_EQ(0u, a->mTooltipID);
             EXPECT_STREQ("Hello", a->mTooltip.c_str());
         }},
        {"Tooltip = 1.5", [](UIArea* a) { EXPECT_STREQ("1.500000", a->mTooltip.c_str()); }},
        {"Left = 0.5 10\nTop = 1 -20\nRight = 0 7\nBottom = 0.25 0",
         [](UIArea* a)
         {
             EXPECT_EQ(0.5f, a->mRegion.mLeft.mRelative);
             EXPECT_EQ(10.0f, a->mRegion.mLeft.mAbsolute);
             EXPECT_EQ(-20.0f, a->mRegion.mTop.mAbsolute);
             EXPECT_EQ(7.0f, a->mRegion.mRight.mAbsolute);
             EXPECT_EQ(0.25f, a->mRegion.mBottom.mRelative);
         }},
        {"Left = \"wide\"\nAlpha = \"opaque\"",
         [](UIArea* a)
         {
             EXPECT_EQ(0.0f, a->mRegion.mLeft.mAbsolute) << "a region key of the wrong type is ignored";
             EXPECT_EQ(1.0f, a->mRegion.mAlpha);
         }},
        {"Alpha = 0.25\nReceives Events = false\nReceives Bound = false\nCulling = true\nSerializable = "
         "false",
         [](UIArea* a)
         {
             EXPECT_EQ(0.25f, a->mRegion.mAlpha);
             EXPECT_FALSE(a->mReceivesEvents);
             EXPECT_FALSE(a->mReceivesBound);
             EXPECT_TRUE(a->mCulling);
             EXPECT_FALSE(a->mSerializable);
         }},
        {"Layer = 3\nTest Widget = \"w\"\n{\n}",
         [](UIArea* a)
         {
             EXPECT_EQ(3u, a->GetLayer());
             ASSERT_EQ(1u, a->GetChildCount());
             EXPECT_EQ(0u, a->GetChildAt(0)->GetLayer());
         }},
        {"Unknown Key = 5\nNo Such Type = \"x\"\n{\nArea = \"inner\"\n}\nEmpty\nArea = \"kid\"",
         [](UIArea* a)
         {
             ASSERT_EQ(1u, a->GetChildCount()) << "unknown keys and types are skipped, nested keys too";
             EXPECT_STREQ("kid", a->GetChildAt(0)->mName.c_str());
         }},
        {"aReA = \"one\"\nAREA = \"ONE\"",
         [](UIArea* a) { EXPECT_EQ(1u, a->GetChildCount()) << "types and names without regard to case"; }},
    };
    // Each case gets its own area name, a0, a1 and so on, so no case reuses an area loaded by
    // another.
    int i = 0;
    for (const Case& k : aCases)
    {
        Nx::TreeNode node;
        // The case's keys are wrapped as the body of an Area block before parsing.
        ASSERT_TRUE(UIBench::Parse(node, std::string("Area = \"a\"\n{\n") + k.pcKeys + "\n}\n")) << k.pcKeys;
        // The false argument is passed through as it stands. The area must come back non-null.
        UIArea* a = ui.GetArea("Area", Nx::String(0, "a%d", i++), false);
        ASSERT_NE(nullptr, a);
        a->Load(node);
        SCOPED_TRACE(k.pcKeys);
        k.check(a);
    }
}

TEST(UIArea, SaveThenLoadKeepsTheTree)
{
    UIBench bench;
    UIArea* top = bench.Make("top", 10, 20, 300, 200);
    // The area was made at x 10 with width 300, so the saved right edge is 310.
    top->mRegion.SetLeft(0.25f, 10);
    top->mRegion.SetAlpha(0.5f);
    top->mTooltip = "tip";
    top->SetLayer(2, false);
    top->mReceivesBound = false;
    top->mCulling = true;
    UIArea* child = bench.Make("child", 1, 2, 3, 4, top);
    child->mTooltipID = 7;
    auto* w = bench.Make<TestWidget>("widget", 5, 6, 7, 8, child);
    w->m_pTexture = bench.graphics.Texture("skin.png");
    // This area is marked non-serializable and must be missing after the reload.
    UIArea* hidden = bench.Make("hidden", 0, 0, 1, 1, top);
    hidden->mSerializable = false;

    Nx::TreeNode saved;
    saved.Name() = "Root";
    ASSERT_TRUE(bench.ui->Save(saved));
    Nx::String sFirst;
    ASSERT_TRUE(saved.WriteText(sFirst, 0));

    UIBench other;
    // Loads into a second bench so that nothing from the first tree can leak into the result.
    ASSERT_TRUE(other.ui->Load(saved));
    UIArea* top2 = other.ui->FindArea("top", false);
    ASSERT_NE(nullptr, top2);
    EXPECT_EQ(0.25f, top2->mRegion.mLeft.mRelative);
    EXPECT_EQ(10.0f, top2->mRegion.mLeft.mAbsolute);
    EXPECT_EQ(20.0f, top2->mRegion.mTop.mAbsolute);
    EXPECT_EQ(310.0f, top2->mRegion.mRight.mAbsolute);
    EXPECT_EQ(0.5f, top2->mRegion.mAlpha);
    EXPECT_STREQ("tip", top2->mTooltip.c_str());
    EXPECT_EQ(2u, top2->GetLayer());
    // Fields left at non-default values that Save does not write come back with their defaults.
    EXPECT_TRUE(top2->mReceivesBound) << "not written: back to its default";
    EXPECT_FALSE(top2->mCulling) << "not written: back to its default";
    ASSERT_EQ(1u, top2->GetChildCount()) << "the non-serializable child is left out";
    UIArea* child2 = top2->GetChildAt(0);
    EXPECT_EQ(7u, child2->mTooltipID);
    ASSERT_EQ(1u, child2->GetChildCount());
    UIArea* w2 = child2->GetChildAt(0);
    ASSERT_TRUE(w2->IsOfClass(TestWidget::TypeName()));
    EXPECT_EQ(bench.graphics.Texture("skin.png")->GetName(),
              static_cast<TestWidget*>(w2)->m_pTexture->GetName());

    Nx::TreeNode again;
    again.Name() = "Root";
    ASSERT_TRUE(other.ui->Save(again));
    Nx::String sSecond;
    ASSERT_TRUE(again.WriteText(sSecond, 0));
    // Saving the reloaded tree must give the same text as the first save.
    EXPECT_STREQ(sFirst.c_str(), sSecond.c_str());

    // With the UI itself not serializable, Save fails and adds nothing to the node.
    bench.ui->SetSerializable(false);
    Nx::TreeNode none;
    EXPECT_FALSE(bench.ui->Save(none));
    EXPECT_EQ(0u, none.Count());
}

TEST(UIArea, TypedLookupsAnswerOnlyTheirType)
{
    UIBench bench;
    UIArea* top = bench.Make("top", 0, 0, 100, 100);
    bench.Make<TestWidget>("w", 0, 0, 10, 10, top);
    // A typed lookup finds a child only when it has that type; any widget also matches UIArea.
    EXPECT_NE(nullptr, top->GetTypedChild<TestWidget>("w"));
    EXPECT_EQ(nullptr, top->GetTypedChild<Nx::UIFrame>("w")) << "the name belongs to another kind";
    EXPECT_NE(nullptr, top->GetTypedChild<UIArea>("w")) << "every widget is an area";
    // A frame is returned for an unused name, but for a name that holds a plain area the lookup
    // gives null.
    EXPECT_NE(nullptr, bench.ui->GetTypedArea<Nx::UIFrame>("new frame"));
    EXPECT_EQ(nullptr, bench.ui->GetTypedArea<Nx::UIFrame>("top"));
    // Names match without regard to case. With true the nested widget is found; with false it is
    // not.
    EXPECT_EQ(top, bench.ui->FindArea("TOP", false));
    EXPECT_NE(nullptr, bench.ui->FindArea("w", true));
    EXPECT_EQ(nullptr, bench.ui->FindArea("w", false));
}
} // namespace
