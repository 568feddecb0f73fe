// The modal message box's shade drawn for real (Mesa under Xvfb) with the
// program's engine objects and the install's common widgets: over a light
// backdrop every corner and every edge of the window reads back darker than
// the backdrop (and the backdrop still shows through), at the program's own
// 800x600 and at other sizes, for a box shown at that size and for one that
// was up while the window was resized.
// The frames are saved as msgbox_shade_<sizes>.png in the folder the test
// program started in.
#include "ClientXvfb.h"

#include "ui/NxUIFrame.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include <string>
#include <vector>

namespace
{
using Nx::Color4ub;
using Nx::Vector2i;

const int kRimInset = 3;

int ShadeBrightness(const Color4ub& c)
{
    return c.r + c.g + c.b;
}

// The window's size, and the size it is resized to while the box is up
// (the same: no resize).
struct ShadeSizes
{
    int iWidth, iHeight;
    int iResizedWidth, iResizedHeight;
};

// 800x600, or 800x600To1000x700 for a resize.
std::string ShadeSizesName(const ShadeSizes& s)
{
    std::string sName = std::to_string(s.iWidth) + "x" + std::to_string(s.iHeight);
    if (s.iResizedWidth != s.iWidth || s.iResizedHeight != s.iHeight)
        sName += "To" + std::to_string(s.iResizedWidth) + "x" + std::to_string(s.iResizedHeight);
    return sName;
}

// A light backdrop over the whole window (a frame draws what lies in it).
void ShadeBackdrop(Nx::CtUISystem& kUI)
{
    ASSERT_TRUE(kUI.LoadLayout("ui/lobby_skin"));
    Nx::UISubPicture* pBackdrop = kUI.AddSubPicture(kUI.AddFrame(nullptr, "Backdrop"), "Face");
    ASSERT_NE(nullptr, pBackdrop);
    pBackdrop->Set(kUI.GetSkin(Nx::String("Lobby")), Nx::String("Window: Background"), true);
}

class MsgBoxShadeXvfb : public ClientXvfbTest::ClientXvfb, public testing::WithParamInterface<ShadeSizes>
{
protected:
    void SetUp() override
    {
        m_iWidth = GetParam().iWidth;
        m_iHeight = GetParam().iHeight;
        ClientXvfb::SetUp();
    }

    void Backdrop() { ASSERT_NO_FATAL_FAILURE(ShadeBackdrop(UI())); }

    // The window as the program resizes it: the window first, then the
    // core hands the size to the UI at its next frame.
    void Resize(int iWidth, int iHeight)
    {
        const Vector2i size{int16_t(iWidth), int16_t(iHeight)};
        ASSERT_TRUE(Window().SetSize(size, true));
        ASSERT_EQ(size, Window().GetSize(true));
        m_iWidth = iWidth;
        m_iHeight = iHeight;
        Core().OnResize(&size);
        Frames(3);
    }

    // The four corners and the middle of each edge, inside the backdrop's
    // dark border.
    std::vector<Vector2i> Rim() const
    {
        const int i = kRimInset, r = m_iWidth - 1 - i, b = m_iHeight - 1 - i, cx = m_iWidth / 2,
                  cy = m_iHeight / 2;
        std::vector<Vector2i> v;
        for (const auto& p :
             {std::make_pair(i, i), std::make_pair(r, i), std::make_pair(i, b), std::make_pair(r, b),
              std::make_pair(cx, i), std::make_pair(cx, b), std::make_pair(i, cy), std::make_pair(r, cy)})
            v.emplace_back(int16_t(p.first), int16_t(p.second));
        return v;
    }
};

TEST_P(MsgBoxShadeXvfb, TheShadeCoversEveryCornerOfTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(Backdrop());
    const bool bResized = GetParam().iResizedWidth != m_iWidth || GetParam().iResizedHeight != m_iHeight;
    if (!bResized)
        Frames(3);

    Nx::MsgBoxRequest kBox = Nx::MsgBoxRequest::Notice("Shade test.", "Lobby");
    kBox.bModal = true;
    ASSERT_EQ(0, UI().ShowMsgBox(kBox));
    Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
    ASSERT_NE(nullptr, pBox);
    ASSERT_TRUE(pBox->IsActive()) << m_kReports.LastText();
    Frames(3);
    if (bResized)
    {
        ASSERT_NO_FATAL_FAILURE(Resize(GetParam().iResizedWidth, GetParam().iResizedHeight));
    }

    Nx::UIFrame* pShade = pBox->GetFrame();
    ASSERT_NE(nullptr, pShade);
    const Nx::UIRegion& r = pShade->mRegion;
    EXPECT_EQ(0.0f, r.GetLeft());
    EXPECT_EQ(0.0f, r.GetTop());
    EXPECT_EQ(float(m_iWidth), r.GetRight());
    EXPECT_EQ(float(m_iHeight), r.GetBottom());

    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(StartFolder() + "/msgbox_shade_" + ShadeSizesName(GetParam()) + ".png"));
    const std::vector<Vector2i> vecRim = Rim();
    std::vector<int> vecShaded;
    for (const Vector2i& p : vecRim)
        vecShaded.push_back(ShadeBrightness(Pixel(p.x, p.y)));
    // The box in the middle of the window it was shown in (a resize leaves
    // it where it was).
    const Nx::UIRegion& w = pBox->GetWindow()->mRegion;
    EXPECT_NEAR(GetParam().iWidth / 2, (w.GetLeft() + w.GetRight()) / 2, 1);
    EXPECT_NEAR(GetParam().iHeight / 2, (w.GetTop() + w.GetBottom()) / 2, 1);
    CloseFrame();

    // The backdrop alone once the box has gone.
    pBox->Close();
    Frames(3);
    OpenFrame();
    for (size_t i = 0; i < vecRim.size(); ++i)
    {
        const int iLight = ShadeBrightness(Pixel(vecRim[i].x, vecRim[i].y));
        EXPECT_GT(iLight, 500) << "the backdrop at " << vecRim[i].x << "," << vecRim[i].y;
        EXPECT_LT(vecShaded[i] + 100, iLight) << "no shade at " << vecRim[i].x << "," << vecRim[i].y;
        EXPECT_GT(vecShaded[i], 100) << "the backdrop hidden at " << vecRim[i].x << "," << vecRim[i].y;
    }
    CloseFrame();
}

INSTANTIATE_TEST_SUITE_P(Sizes, MsgBoxShadeXvfb,
                         testing::Values(ShadeSizes{800, 600, 800, 600}, ShadeSizes{1000, 700, 1000, 700},
                                         ShadeSizes{800, 600, 1000, 700}, ShadeSizes{800, 600, 640, 480}),
                         [](const testing::TestParamInfo<ShadeSizes>& info)
                         { return ShadeSizesName(info.param); });
} // namespace

namespace
{
class MsgBoxShadeOverChatXvfb : public ClientXvfbTest::ClientXvfb
{
};
} // namespace

// The room's chat frame has a translucent back of its own. Under a modal box
// the rest of the window must read at least as shaded as the chat's back
// alone, or the shade looks as if it stopped at the chat.
TEST_F(MsgBoxShadeOverChatXvfb, TheShadeDimsTheWindowBeyondTheChatsOwnBack)
{
    ASSERT_NO_FATAL_FAILURE(ShadeBackdrop(UI()));
    ASSERT_TRUE(UI().LoadLayout("ui/room"));
    Nx::UIArea* pChat = UI().FindFrame(nullptr, "Chat Frame");
    ASSERT_NE(nullptr, pChat);
    Frames(3);
    const Nx::UIRegion& c = pChat->mRegion;
    // Inside the chat's back, below its text; and far right, beyond it.
    const Vector2i kUnderChat(int16_t(c.GetLeft() + 40), int16_t(c.GetTop() + 30));
    const Vector2i kBeyond(int16_t(m_iWidth - 20), int16_t(c.GetTop() + 30));
    OpenFrame();
    const int iChatBack = ShadeBrightness(Pixel(kUnderChat.x, kUnderChat.y));
    const int iLight = ShadeBrightness(Pixel(kBeyond.x, kBeyond.y));
    CloseFrame();
    ASSERT_LT(iChatBack + 100, iLight) << "the chat's back is translucent dark";

    Nx::MsgBoxRequest kBox = Nx::MsgBoxRequest::Notice("Shade test.", "Room");
    kBox.bModal = true;
    ASSERT_EQ(0, UI().ShowMsgBox(kBox));
    Frames(3);
    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(StartFolder() + "/msgbox_shade_over_chat.png"));
    const int iShadedBeyond = ShadeBrightness(Pixel(kBeyond.x, kBeyond.y));
    CloseFrame();
    EXPECT_LT(iShadedBeyond, iChatBack) << "beyond the chat the shade is lighter than the chat's back";
    EXPECT_GT(iShadedBeyond, 100) << "the backdrop still shows through";
}
