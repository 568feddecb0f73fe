// The container, image and button widgets: their drawing read back from an
// off-screen surface, the button's state rectangles and state animation.
#include "GuiTestSupport.h"

#include "gui/GuiManager.h"
#include "gui/GuiText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using guitest::Canvas;

namespace
{
// These are opaque colours in the 0xAARRGGBB layout that RedPixels also reads; drawn pixels are
// compared against them exactly.
const uint32_t kWidgetBlue = 0xFF0000FFu, kWidgetRed = 0xFFFF0000u, kWidgetGreen = 0xFF00FF00u;

using guitest::Solid;

struct Box
{
    int x, y, w, h;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Lets gtest print a Box in a failed comparison as its four numbers.
void PrintTo(const Box& b, std::ostream* os)
{
    *os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

Box WidgetCovered(const Canvas& c)
{
    int x1, y1, x2, y2;
    c.Covered(x1, y1, x2, y2);
    return Box{x1, y1, x2 - x1, y2 - y1};
}

void Draw(CGUIBase& w, Canvas& c)
{
    // Each draw gets a fresh context whose only set field is the canvas surface.
    GuiDrawContext context;
    context.m_pTarget = c.Surface();
    w.Draw(&context);
}

Box RectOf(const CGUIBase& w)
{
    // The position is truncated to int, which suffices because every rectangle here is set from
    // whole numbers.
    return Box{(int)w.m_fX, (int)w.m_fY, w.m_nWidth, w.m_nHeight};
}

// A sprite that records the state animation's calls.
class RecordingSprite : public hgeSprite
{
public:
    // The base sprite is made without a texture at 1 by 1; only the two overridden calls matter.
    RecordingSprite() : hgeSprite(nullptr, 0, 0, 1, 1) {}
    void SetPlayMode(int nMode) override { calls.push_back("SetPlayMode " + std::to_string(nMode)); }
    void Play() override { calls.push_back("Play"); }
    std::vector<std::string> calls;
};

void Click(CGUIBase& w, int x, int y)
{
    // Separate flags mean no step starts out as already handled.
    bool b1 = false, b2 = false, b3 = false;
    w.OnMouseMove(x, y, &b1);
    w.OnLButtonDown(x, y, &b2);
    w.OnLButtonUp(x, y, &b3);
}
} // namespace

TEST(GuiWidgetDrawing, ButtonsAndImagesPlaceTheirSprites)
{
    auto pTex = Solid(60, 20, kWidgetBlue);
    hgeSprite normal(pTex.get(), 0, 0, 60, 20);
    CGuiCtrlButton button(1100);
    button.SetRect(10, 10, 100, 30);
    button.m_pNormal = &normal;
    Canvas c(200, 100);
    Draw(button, c);
    // The 60 by 20 sprite lands centred in the 100 by 30 button at (10, 10): 10 + (100 - 60) / 2 =
    // 30 and 10 + (30 - 20) / 2 = 15.
    EXPECT_EQ(WidgetCovered(c), (Box{30, 15, 60, 20}));
    EXPECT_EQ(c.At(30, 15), kWidgetBlue);

    auto pBig = Solid(40, 40, kWidgetRed);
    hgeSprite big(pBig.get(), 0, 0, 40, 40);
    CGuiImage image(1101);
    image.SetRect(50, 50, 20, 20);
    image.SetSprite(&big);
    // Centring the 40 by 40 sprite in the 20 by 20 image gives an offset of (20 - 40) / 2 = -10,
    // so the sprite covers from (40, 40).
    image.SetDrawMode(CGuiImage::DRAW_CENTRED);
    Canvas centred(200, 200);
    Draw(image, centred);
    EXPECT_EQ(WidgetCovered(centred), (Box{40, 40, 40, 40})) << "centred at a negative offset";
}

TEST(GuiWidgetDrawing, AContainerClipsAndDrawsItsBackListUnderItsChildren)
{
    auto pRed = Solid(8, 8, kWidgetRed);
    auto pGreen = Solid(8, 8, kWidgetGreen);
    hgeSprite red(pRed.get(), 0, 0, 8, 8), green(pGreen.get(), 0, 0, 8, 8);
    CGuiWidget box(1110);
    box.SetRect(0, 0, 50, 50);
    CGuiImage* pBig = new CGuiImage(1111);
    pBig->SetSprite(&green);
    pBig->SetDrawMode(CGuiImage::DRAW_STRETCHED);
    // Calling CGuiWidget::AddChild explicitly puts pBig among the drawn children, while
    // CGUIBase::AddChild below puts pBack in the back list.
    box.CGuiWidget::AddChild(pBig);
    // Stretched to 80 by 80, the image would spread past the 50 by 50 box; the container's clip
    // holds it to the 51 by 51 area checked below.
    pBig->SetRect(0, 0, 80, 80);
    Canvas clipped(120, 120);
    Draw(box, clipped);
    EXPECT_EQ(WidgetCovered(clipped), (Box{0, 0, 51, 51}));

    CGuiImage* pBack = new CGuiImage(1112);
    pBack->SetSprite(&red);
    pBack->SetDrawMode(CGuiImage::DRAW_STRETCHED);
    box.CGUIBase::AddChild(pBack);
    pBack->SetRect(0, 0, 50, 50);
    Canvas layered(120, 120);
    Draw(box, layered);
    // Both images cover (10, 10), so green there shows the back list is drawn first.
    EXPECT_EQ(layered.At(10, 10), kWidgetGreen) << "children lie over the back list";
    box.SetHidden(true);
    Canvas hidden(120, 120);
    Draw(box, hidden);
    // A hidden container draws nothing, children included.
    EXPECT_EQ(WidgetCovered(hidden), (Box{0, 0, 0, 0}));
}

TEST(GuiWidgetTree, AddChildKeepsTheFirstOfAnIdAndFactoriesMakeTheirKinds)
{
    CGuiWidget parent(1120);
    CGUIBase* pFirst = new CGUIBase(1121);
    CGUIBase* pSecond = new CGUIBase(1121);
    parent.AddChild(pFirst);
    // The second widget with id 1121 is turned away, so the list keeps one child and the test
    // still owns and deletes the rejected one.
    parent.AddChild(pSecond);
    EXPECT_EQ(parent.m_children.size(), 1u);
    EXPECT_EQ(parent.FindGui(1121), pFirst);
    delete pSecond;

    GuiWindow window;
    for (int nKind : {0, 1, 2})
    {
        // Kinds 0 to 2 each yield a widget whose m_nType equals the kind; kind 3 yields null.
        std::unique_ptr<CGUIBase> p(CreateGuiByType(nKind, 1122));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nType, nKind);
    }
    EXPECT_EQ(CreateGuiByType(3, 1122), nullptr);
    std::unique_ptr<CGuiImage> pImage(window.CreateImage(1123));
    // Images from CreateImage ignore the mouse and start disabled.
    EXPECT_TRUE(pImage->m_bIgnoreMouse);
    EXPECT_FALSE(pImage->m_bEnabled);
}

TEST(GuiButton, AToggleButtonFlipsAndKeepsItsRectanglesForClicks)
{
    auto pTex = Solid(10, 10, kWidgetBlue);
    hgeSprite pressed(pTex.get(), 0, 0, 10, 10);
    CGuiCtrlButton toggle(1130);
    toggle.m_bToggle = true;
    toggle.m_pPressed = &pressed;
    toggle.SetRect(0, 0, 20, 20);
    toggle.SetNormalRect(0, 0, 20, 20);
    toggle.SetHoverRect(0, 0, 30, 30);
    toggle.SetPressedRect(0, 0, 25, 25);
    // One click runs move, press and release at (5, 5). The toggle becomes checked, and its
    // rectangle ends at the pressed one.
    Click(toggle, 5, 5);
    EXPECT_TRUE(toggle.m_bChecked);
    EXPECT_EQ(RectOf(toggle), (Box{0, 0, 25, 25}))
        << "hover and press rectangles skipped, the click's applied";
    // After leaving, the checked toggle still draws its pressed sprite; 10 by 10 and centred in 20
    // by 20, it covers (10, 10).
    toggle.OnMouseLeave();
    Canvas c(40, 40);
    Draw(toggle, c);
    EXPECT_EQ(c.At(10, 10), kWidgetBlue) << "checked: the pressed image";
    // A second click clears m_bChecked, and the rectangle returns to the normal one.
    Click(toggle, 5, 5);
    EXPECT_FALSE(toggle.m_bChecked);
    EXPECT_EQ(RectOf(toggle), (Box{0, 0, 20, 20}));

    CGuiCtrlButton plain(1131);
    plain.SetRect(0, 0, 20, 20);
    plain.SetHoverRect(0, 0, 22, 22);
    plain.SetPressedRect(1, 1, 20, 20);
    plain.SetDisabledRect(0, 0, 5, 5);
    bool bHandled = false;
    // Each state rectangle is applied as its state is entered: hover on the move, pressed on the
    // press, disabled on SetEnabled(false).
    plain.OnMouseMove(5, 5, &bHandled);
    EXPECT_EQ(RectOf(plain), (Box{0, 0, 22, 22}));
    bHandled = false;
    plain.OnLButtonDown(5, 5, &bHandled);
    EXPECT_EQ(RectOf(plain), (Box{1, 1, 20, 20}));
    plain.SetEnabled(false);
    EXPECT_EQ(RectOf(plain), (Box{0, 0, 5, 5}));
    // Offset shifts the stored state rectangles too, not only the current one: normal x goes from
    // 0 to 3 and disabled y from 0 to 4.
    plain.Offset(3, 4);
    EXPECT_EQ(plain.m_rcNormal.x, 3);
    EXPECT_EQ(plain.m_rcDisabled.y, 4);
}

TEST(GuiButton, EnteringAndLeavingPlayTheStateSprite)
{
    RecordingSprite hover;
    CGuiCtrlButton button(1140);
    button.SetRect(0, 0, 20, 20);
    button.m_pHover = &hover;
    bool bHandled = false;
    // Entering and leaving each set a play mode on the hover sprite and then play it. The modes
    // differ: 0 on entry, and 1 on leaving to (50, 50), outside the button.
    button.OnMouseMove(5, 5, &bHandled);
    EXPECT_EQ(hover.calls, (std::vector<std::string>{"SetPlayMode 0", "Play"}));
    hover.calls.clear();
    bHandled = false;
    button.OnMouseMove(50, 50, &bHandled);
    EXPECT_EQ(hover.calls, (std::vector<std::string>{"SetPlayMode 1", "Play"}));
}

namespace
{
// The box of the pixels that are mostly red.
Box RedPixels(const Canvas& c, int w, int h)
{
    // Starting x1 and y1 at the canvas size and x2 and y2 at 0 lets the first match set all four.
    // x2 stays 0 only when nothing matched, which gives the empty box.
    int x1 = w, y1 = h, x2 = 0, y2 = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = c.At(x, y);
            // A pixel counts when alpha and red exceed 0x80 and green stays below 0x40; blue is
            // not checked.
            if ((p >> 24) > 0x80 && ((p >> 16) & 0xFF) > 0x80 && ((p >> 8) & 0xFF) < 0x40)
            {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                // The maximum is kept one past the pixel, so x2 - x1 is a width: a single match at
                // x 0 gives x2 1 and width 1.
                x2 = std::max(x2, x + 1);
                y2 = std::max(y2, y + 1);
            }
        }
    return x2 ? Box{x1, y1, x2 - x1, y2 - y1} : Box{0, 0, 0, 0};
}
} // namespace

TEST(GuiButton, CaptionsAreAlignedCentredVerticallyAndCutWithAnEllipsis)
{
    CGuiCtrlButton label(1150);
    label.SetRect(0, 0, 100, 30);
    label.SetText("Play");
    label.SetTextColor(0xFFFF0000u);
    label.SetAlignment(0);
    label.SetFontSize(12);
    Canvas c(140, 40);
    Draw(label, c);
    const Box red = RedPixels(c, 140, 40);
    // ASSERT stops here when no red pixel was drawn at all, naming the font file in use.
    ASSERT_GT(red.w, 0) << "no caption drawn with " << GuiGetFontFile();
    EXPECT_LT(red.x, 4);
    EXPECT_LT(red.x + red.w, 50) << "left-aligned";
    // Vertical centring puts the caption's middle near 15, half of the 30-pixel height, within 3
    // pixels.
    EXPECT_NEAR(red.y + red.h / 2.0, 15.0, 3.0) << "centred vertically";

    CGuiCtrlButton longer(1151);
    longer.SetRect(0, 0, 60, 30);
    longer.SetText("Play the long game now \xFF\xFF");
    longer.SetTextColor(0xFFFF0000u);
    longer.SetAlignment(0);
    longer.SetFontSize(12);
    Canvas cut(140, 40);
    Draw(longer, cut);
    const Box shown = RedPixels(cut, 140, 40);
    // The 60-pixel rectangle cannot hold this text, so the caption must end inside it yet reach
    // past 45, where the ellipsis stands.
    EXPECT_LE(shown.x + shown.w, 60) << "cut inside its rectangle";
    EXPECT_GT(shown.x + shown.w, 45) << "filled up to the ellipsis";
}
