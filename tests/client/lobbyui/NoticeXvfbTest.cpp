// The room's notices drawn for real (Mesa under Xvfb) from the install's
// common widgets in the default GBK font: a scrolling notice read back in
// two frames half a second apart, its text further left in the second, and
// a fading line at the top of the screen on a shade band that fits its
// text. The second frame is saved as
// notice_room.png in the working folder the test program started in.
#include "ClientXvfb.h"

#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUIUpperFadeMsg.h"

#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include <fstream>
#include <string>

namespace
{
using ClientXvfbTest::ClientXvfb;
using Nx::Color4ub;

// The notice's text colour (warm yellow) and the fading line's (white).
bool IsNoticeInk(const Color4ub& c)
{
    return c.r > 170 && c.g > 130 && c.b < 130;
}
bool IsFadeInk(const Color4ub& c)
{
    return c.r > 200 && c.g > 200 && c.b > 200;
}

class NoticeXvfb : public ClientXvfb
{
protected:
    std::string Shot(const char* pcName) const { return m_sStartFolder + "/" + pcName; }
    // The leftmost column of notice ink in the bar's band; -1 when none.
    int LeftmostInk(const Nx::UIRegion& r)
    {
        for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
            for (int y = int(r.GetTop()) + 2; y < int(r.GetBottom()) - 2; ++y)
                if (IsNoticeInk(Pixel(x, y)))
                    return x;
        return -1;
    }
    int FadeInk(const Nx::UIRegion& r)
    {
        int n = 0;
        for (int x = int(r.GetLeft()); x < int(r.GetRight()); x += 1)
            for (int y = int(r.GetTop()); y < int(r.GetBottom()); y += 1)
                n += IsFadeInk(Pixel(x, y));
        return n;
    }

    std::string m_sStartFolder = StartFolder();

private:
    static std::string StartFolder()
    {
        char ac[4096];
        return getcwd(ac, sizeof ac) ? ac : ".";
    }
};

TEST_F(NoticeXvfb, TheNoticeRunsLeftAndTheFadingLineShowsAtTheTop)
{
    m_kReports.Clear();
    // The room's own frames, which the room looks for before the fading
    // message, over a ground of the skin's blue title bar face, on which a
    // line's shade band shows.
    std::ofstream("ui/noticeroom.cs", std::ios::binary)
        << "//NxA\nRoot\n{\n\tLoadSkin = \"ui/lobby_skin\"\n\tLayout\n\t{\n"
           "\t\tFrame = \"Ground\"\n\t\t{\n\t\t\tReceives Events = false\n"
           "\t\t\tSubPicture = \"Ground Face\"\n\t\t\t{\n\t\t\t\tSkin = \"Lobby\"\n"
           "\t\t\t\tFace = \"Window: Titlebar\"\n\t\t\t\tReceives Events = false\n\t\t\t}\n\t\t}\n"
           "\t\tFrame = \"Tool Frame\"\n\t\t{\n\t\t}\n"
           "\t\tFrame = \"Chat Frame\"\n\t\t{\n\t\t}\n\t}\n}\n";
    ASSERT_TRUE(UI().LoadLayout("ui/noticeroom"));
    UI().InitRoomUI();
    Nx::CtUIRoom* pRoom = UI().GetUIRoom();
    ASSERT_NE(nullptr, pRoom);
    ASSERT_TRUE(pRoom->GetUpperFadeMsg()->IsInitialized()) << m_kReports.Dump();

    UI().ShowHorScrollMsg("系统公告：今晚八点开始比赛 Tonight at eight");
    UI().ShowUpperFadeMsg("获得道具 x1 item received");
    // Past the step that prepares the notice and the one that starts it,
    // then a second and a half of its run.
    Frames(40);
    Frames(95);
    Nx::CtUIHorScrollMsg* pBar = pRoom->GetHorScrollMsg();
    ASSERT_EQ(1u, pBar->GetRunningCount()) << m_kReports.Dump();
    const Nx::UIRegion kBar = pBar->GetItem(0)->GetBar()->mRegion;

    OpenFrame();
    const int iFirst = LeftmostInk(kBar);
    CloseFrame();
    Frames(31); // half a second
    OpenFrame();
    const int iSecond = LeftmostInk(kBar);
    EXPECT_TRUE(SaveScreenshot(Shot("notice_room.png")));
    ASSERT_GT(iFirst, 0) << "no notice ink in the bar";
    ASSERT_GT(iSecond, 0);
    // 40 pixels a second.
    EXPECT_NEAR(20, iFirst - iSecond, 4) << iFirst << " then " << iSecond;

    // The fading line: its ink in the first line, near the top of the screen.
    Nx::UILabel* pLine = pRoom->GetUpperFadeMsg()->GetLine(1);
    ASSERT_NE(nullptr, pLine);
    const Nx::UIRegion kLine = pLine->mRegion;
    EXPECT_LT(kLine.GetTop(), 200);
    EXPECT_GT(FadeInk(kLine), 30);
    // Nothing of it in the second line, which shows nothing.
    EXPECT_EQ(0, FadeInk(pRoom->GetUpperFadeMsg()->GetLine(2)->mRegion));
    // Its shade band spans its text and a margin, centred on it, and leaves
    // the ground beside it alone.
    int iInkLeft = -1, iInkRight = -1;
    for (int x = int(kLine.GetLeft()); x < int(kLine.GetRight()); ++x)
        for (int y = int(kLine.GetTop()); y < int(kLine.GetBottom()); ++y)
            if (IsFadeInk(Pixel(x, y)))
            {
                iInkLeft = iInkLeft < 0 ? x : iInkLeft;
                iInkRight = x;
            }
    const int yBand = int(kLine.GetTop()) + 1;
    const Color4ub kGround = Pixel(12, yBand);
    int iBandLeft = -1, iBandRight = -1;
    for (int x = 8; x < 792; ++x)
    {
        const Color4ub c = Pixel(x, yBand);
        if (c.r + c.g + c.b + 60 < kGround.r + kGround.g + kGround.b)
        {
            iBandLeft = iBandLeft < 0 ? x : iBandLeft;
            iBandRight = x;
        }
    }
    ASSERT_GE(iInkLeft, 0);
    ASSERT_GE(iBandLeft, 0) << "no band under the line";
    EXPECT_LT(iBandLeft, iInkLeft) << "the band covers the text's left end";
    EXPECT_GT(iBandRight, iInkRight) << "the band covers the text's right end";
    EXPECT_GE(iBandLeft, iInkLeft - 20) << "the band reaches far left of the text";
    EXPECT_LE(iBandRight, iInkRight + 20) << "the band reaches far right of the text";
    EXPECT_NEAR(iBandLeft + iBandRight, iInkLeft + iInkRight, 6)
        << "the band is off the text's centre: band " << iBandLeft << " to " << iBandRight << ", text "
        << iInkLeft << " to " << iInkRight;
    CloseFrame();
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
}
} // namespace
