// The tab container with its tab buttons and the static text: drawing read back
// from an off-screen surface, their lookups and mouse routing.
#include "GuiTestSupport.h"

#include "gui/GuiManager.h"
#include "gui/GuiText.h"

#include <gtest/gtest.h>

using guitest::Canvas;
using guitest::Solid;

namespace
{
// Opaque ARGB colours, as stored by Cairo's ARGB32 format at full alpha.
const uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// The window paints through a draw context whose target is the canvas surface.
void Paint(GuiWindow& window, Canvas& c)
{
    GuiDrawContext context;
    context.m_pTarget = c.Surface();
    window.Paint(&context);
}

// Premultiplied pixel back to ARGB.
uint32_t Straight(uint32_t p)
{
    const uint32_t a = p >> 24;
    // A transparent pixel is returned as 0, which also avoids dividing by zero below.
    if (a == 0)
        return 0;
    // Each channel is multiplied back by 255 / a, rounded to nearest. Example: a = 0x64 (100) and
    // a stored channel of 78 give (78 * 255 + 50) / 100 = 199, within 2 of 0xC8.
    auto ch = [&](int shift) { return ((((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
    return (a << 24) | ch(16) | ch(8) | ch(0);
}

// Counts only fully opaque pixels of the given colour, so translucent or antialiased pixels are
// not counted.
int CountColour(const Canvas& c, int w, int h, uint32_t rgb)
{
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((c.At(x, y) >> 24) == 0xFF && (c.At(x, y) & 0xFFFFFF) == rgb)
                ++n;
    return n;
}
} // namespace

class GuiTabs : public ::testing::Test
{
protected:
    // The tab widget is 100 wide. Tab 0 sits at x 0 and tab 1 at x 110, beyond the widget's right
    // edge.
    void SetUp() override
    {
        m_pTabs = CreateTabWidget(1200);
        m_pTabs->SetRect(0, 0, 100, 40);
        // The second tab hangs out of its tab widget on the right.
        for (int i = 0; i < 2; ++i)
        {
            CTabButton* p = m_tab[i] = CreateTabButton(1201 + i);
            p->SetRect(i * 110, 0, 20, 20);
            // Picture slots 0, 1 and 2 get the green, blue and red sprites. Per the test below,
            // the current tab shows slot 0 and the others slot 2.
            p->m_pExtra[0] = &m_selected;
            p->m_pExtra[1] = &m_other;
            p->m_pExtra[2] = &m_unselected;
            m_pTabs->AddTab(p);
        }
        m_window.AddGui(m_pTabs);
    }
    // TearDown runs before the fixture's members are destroyed, so the tab widget is deleted while
    // m_window, which it was added to, still exists.
    void TearDown() override { delete m_pTabs; }

    // The textures are declared before the sprites, so they are built first and destroyed after
    // the sprites that point at them.
    std::unique_ptr<GuiTexture> m_green = Solid(20, 20, kGreen), m_red = Solid(20, 20, kRed),
                                m_blue = Solid(20, 20, kBlue);
    hgeSprite m_selected{m_green.get(), 0, 0, 20, 20}, m_other{m_blue.get(), 0, 0, 20, 20},
        m_unselected{m_red.get(), 0, 0, 20, 20};
    GuiWindow m_window;
    CTabWidget* m_pTabs = nullptr;
    CTabButton* m_tab[2] = {nullptr, nullptr};
};

TEST_F(GuiTabs, TheCurrentTabShowsItsFirstPictureAndTheOthersTheirThird)
{
    m_pTabs->SetCurTab(1201);
    Canvas c(160, 40);
    Paint(m_window, c);
    EXPECT_EQ(c.At(10, 10), kGreen);
    // Pixel (120, 10) lies in tab 1, outside the widget's 100-pixel width, yet it is painted.
    EXPECT_EQ(c.At(120, 10), kRed) << "tabs are drawn outside the container's clip";

    m_pTabs->SetCurTab(1202);
    Canvas swapped(160, 40);
    Paint(m_window, swapped);
    EXPECT_EQ(swapped.At(10, 10), kRed);
    EXPECT_EQ(swapped.At(120, 10), kGreen);

    m_pTabs->SetHidden(true);
    Canvas hidden(160, 40);
    Paint(m_window, hidden);
    // Hiding the widget also hides its tabs: neither red nor green is drawn anywhere.
    EXPECT_EQ(CountColour(hidden, 160, 40, 0xFF0000) + CountColour(hidden, 160, 40, 0x00FF00), 0);
}

TEST_F(GuiTabs, TabsAreFoundAndTakeMovesAndReleasesButNoPress)
{
    EXPECT_EQ(m_window.FindGui(1202), m_tab[1]);
    EXPECT_EQ(m_pTabs->FindChild(1201), m_tab[0]);
    // A second tab with id 1202 is refused, so the tab list keeps two entries and the test still
    // owns pTwin and deletes it.
    CTabButton* pTwin = CreateTabButton(1202);
    m_pTabs->AddTab(pTwin);
    EXPECT_EQ(m_pTabs->m_tabs.size(), 2u) << "a taken id is refused";
    delete pTwin;
    CGuiWidget* pChild = new CGuiWidget(1203);
    m_pTabs->AddChild(pChild);
    EXPECT_EQ(m_pTabs->FindGui(1203), pChild);

    bool bHandled = false;
    // A move over tab 0 reaches it through the widget and sets its hover, but the following press
    // does not press it.
    m_pTabs->OnMouseMove(10, 10, &bHandled);
    EXPECT_TRUE(m_tab[0]->m_bHover);
    bHandled = false;
    m_pTabs->OnLButtonDown(10, 10, &bHandled);
    EXPECT_FALSE(m_tab[0]->m_bPressed) << "a press goes to the children only";

    // The hanging tab is outside the tab widget, which passes the release on all the same.
    bHandled = false;
    // The press goes directly to tab 1 at x 115; the release then goes through the widget, which
    // passes it on even though 115 is beyond its width.
    m_tab[1]->OnMouseMove(115, 10, &bHandled);
    bHandled = false;
    m_tab[1]->OnLButtonDown(115, 10, &bHandled);
    ASSERT_TRUE(m_tab[1]->m_bPressed);
    bHandled = false;
    m_pTabs->OnLButtonUp(115, 10, &bHandled);
    EXPECT_FALSE(m_tab[1]->m_bPressed);
    EXPECT_EQ(m_pTabs->GetCurTab(), 1202) << "a clicked tab becomes the current one";
}

TEST(GuiStaticText, FillsItsRectangleWithTranslucentGreyAndDrawsItsItems)
{
    std::unique_ptr<CGuiCtrlStatic> p(CreateStaticText(1210));
    EXPECT_EQ(p->m_nType, 0);
    EXPECT_TRUE(p->m_bIgnoreMouse);
    EXPECT_FALSE(p->m_bEnabled);
    p->SetRect(10, 10, 60, 30);
    Canvas empty(100, 60);
    GuiDrawContext context;
    context.m_pTarget = empty.Surface();
    p->Draw(&context);
    // With no items nothing is drawn: no opaque black pixels, and the inside of the rectangle
    // stays transparent.
    EXPECT_EQ(CountColour(empty, 100, 60, 0), 0);
    EXPECT_EQ(empty.At(20, 20), 0u) << "nothing without items";

    p->SetText("Hi");
    // Each call appends an item, so two calls give two items with the default colour.
    p->SetText("Hi");
    ASSERT_EQ(p->m_items.size(), 2u) << "SetText adds";
    EXPECT_EQ(p->m_items[0].crText, 0x6400C8C8u);
    p->m_items.clear();
    // With these colour arguments the item's colour is opaque red.
    p->AddText("Hi", 5, 5, 255, 255, 0, 0);
    EXPECT_EQ(p->m_items[0].crText, kRed);
    p->SetFontSize(14);
    p->SetHidden(true);
    Canvas c(100, 60);
    context.m_pTarget = c.Surface();
    p->Draw(&context);
    // The rectangle (10, 10, 60, 30) covers x 10 to 69 and y 10 to 39. The three points lie just
    // inside its edges and hold alpha 0x64 grey around 0xC8.
    for (auto xy : {std::make_pair(68, 38), std::make_pair(10, 39), std::make_pair(69, 10)})
    {
        const uint32_t px = Straight(c.At(xy.first, xy.second));
        EXPECT_EQ(px >> 24, 0x64u);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR((int)((px >> shift) & 0xFF), 0xC8, 2) << xy.first << "," << xy.second;
    }
    // One pixel left, right and below the rectangle stays transparent.
    EXPECT_EQ(c.At(9, 20), 0u);
    EXPECT_EQ(c.At(70, 20), 0u);
    EXPECT_EQ(c.At(20, 40), 0u);
    EXPECT_GT(CountColour(c, 100, 60, 0xFF0000), 0) << "the item near the top left, hidden or not";

    // With hover set, the text is drawn in the hover colour instead of red.
    p->m_bHover = true;
    p->SetHoverColor(kBlue);
    Canvas hover(100, 60);
    context.m_pTarget = hover.Surface();
    p->Draw(&context);
    EXPECT_EQ(CountColour(hover, 100, 60, 0xFF0000), 0);
    EXPECT_GT(CountColour(hover, 100, 60, 0x0000FF), 0) << "the hover colour while hovered";
}

TEST(GuiButton, AToggleButtonKeepsItsRectangleWhenDisabled)
{
    CGuiCtrlButton toggle(1220);
    toggle.m_bToggle = true;
    toggle.SetRect(0, 0, 20, 20);
    toggle.SetDisabledRect(0, 0, 5, 5);
    toggle.SetEnabled(false);
    // A toggle button keeps its 20-pixel width after being disabled, despite the 5 x 5 disabled
    // rectangle.
    EXPECT_EQ(toggle.m_nWidth, 20);
}
