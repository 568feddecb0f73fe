// The room's notices drawn for real (Mesa under Xvfb) from the install's
// common widgets in the default GBK font: a scrolling notice read back in
// two frames half a second apart, its text further left in the second, and
// a fading line at the top of the screen on a shade band that fits its
// text; three fading lines moving up when the oldest goes, with nothing
// left below the newest. The frames are saved as notice_room.png and
// notice_fade_moving.png in the working folder the test program started in.
#include "ClientXvfb.h"

#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/CtUIUpperFadeMsg.h"

#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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
    std::vector<Color4ub> Read(const Nx::UIRegion& r)
    {
        std::vector<Color4ub> k;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
                k.push_back(Pixel(x, y));
        return k;
    }
    static int Changed(const std::vector<Color4ub>& a, const std::vector<Color4ub>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            n += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 30;
        return n;
    }
    int FadeInk(const Nx::UIRegion& r)
    {
        int n = 0;
        for (int x = int(r.GetLeft()); x < int(r.GetRight()); x += 1)
            for (int y = int(r.GetTop()); y < int(r.GetBottom()); y += 1)
                n += IsFadeInk(Pixel(x, y));
        return n;
    }

    // The room, on its own frames, which the room looks for before the
    // fading message, over a ground of the skin's blue title bar face, on
    // which a line's shade band shows.
    void EnterRoom()
    {
        m_kReports.Clear();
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
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    Nx::CtUIRoom* pRoom = UI().GetUIRoom();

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

TEST_F(NoticeXvfb, LinesMovingUpLeaveNoFadedCopyBelowTheNewest)
{
    ASSERT_NO_FATAL_FAILURE(EnterRoom());
    Nx::CtUIUpperFadeMsg* pFade = UI().GetUIRoom()->GetUpperFadeMsg();
    Frames(2);
    // Each line's place as the empty display shows it.
    std::vector<std::vector<Color4ub>> kEmpty;
    OpenFrame();
    for (int i = 1; i <= 3; ++i)
        kEmpty.push_back(Read(pFade->GetLine(i)->GetParent()->mRegion));
    CloseFrame();

    UI().ShowUpperFadeMsg("first line AAAA");
    UI().ShowUpperFadeMsg("second line BBBB");
    UI().ShowUpperFadeMsg("third line CCCC");
    Frames(60);
    OpenFrame();
    for (int i = 1; i <= 3; ++i)
        EXPECT_GT(Changed(kEmpty[size_t(i - 1)], Read(pFade->GetLine(i)->GetParent()->mRegion)), 100)
            << "line " << i << " is not drawn";
    CloseFrame();

    // Three seconds on the oldest goes; two frames into what was line 3's
    // fade, the newest line shows on line 2 and line 3 is empty.
    Frames(130);
    ASSERT_EQ(2u, pFade->GetTextCount());
    Frames(2);
    EXPECT_EQ("second line BBBB", std::string(pFade->GetLine(1)->GetText().c_str()));
    EXPECT_EQ("third line CCCC", std::string(pFade->GetLine(2)->GetText().c_str()));
    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(Shot("notice_fade_moving.png")));
    const int iLine2 = Changed(kEmpty[1], Read(pFade->GetLine(2)->GetParent()->mRegion));
    const int iLine3 = Changed(kEmpty[2], Read(pFade->GetLine(3)->GetParent()->mRegion));
    CloseFrame();
    EXPECT_GT(iLine2, 100) << "the newest line is not drawn on line 2";
    EXPECT_EQ(0, iLine3) << "a faded copy of the newest line is drawn below it";

    // The last line still fades out when the display empties.
    Frames(190);
    Frames(190);
    ASSERT_EQ(0u, pFade->GetTextCount());
    Frames(2);
    OpenFrame();
    EXPECT_GT(Changed(kEmpty[0], Read(pFade->GetLine(1)->GetParent()->mRegion)), 30)
        << "the last line went at once instead of fading";
    CloseFrame();
    Frames(40);
    OpenFrame();
    EXPECT_EQ(0, Changed(kEmpty[0], Read(pFade->GetLine(1)->GetParent()->mRegion)));
    CloseFrame();
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
}
