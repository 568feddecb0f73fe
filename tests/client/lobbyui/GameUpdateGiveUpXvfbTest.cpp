// A room whose game's update never starts, in a whole client drawing for
// real (Mesa under Xvfb) against the local platform server over 127.0.0.1:
// the install holds the real patcher but not its configuration
// (config/Updater.bcc), so the patcher the lobby starts for game 1001 ends at
// once without writing its record. The lobby gives the update up at once
// with a drawn box naming the game and the room; its OK closes it, the
// client stays in the lobby and the room can be asked for again. The frame
// is saved as lobbyui_update_never_started.png in the folder the test
// program started in.
#include "RoomRoadXvfb.h"

#include "Rooms.h"
#include "UpdateTestSupport.h"

#include "base/Settings.h"
#include "stages/CtClient.h"
#include "stages/CtUpdateManager.h"
#include "testkit/IpcNamespace.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

// A program the build did not make fails the test that runs it.
#ifndef DV_PATCHER_PATH
#define DV_PATCHER_PATH ""
#endif

namespace
{
class GameUpdateGiveUpXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "ACCOUNTS = alice, 1001;\n"
               "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
               "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
               "ENTERRESULTS = 8, 0;\n";
    }
    const char* ScenarioName() const override { return "updategiveup.cfg"; }
    // Rounds with the client's update timer ticking too (the rounds step
    // only its frame), until a box is up: false after iRounds.
    bool TicksUntilABox(int iRounds)
    {
        return RoundsUntil(
            [this]
            {
                if (m_pClient->GetUpdateTimer() >= 0)
                    m_pClient->OnTimer(m_pClient->GetUpdateTimer(), 1, 0.1f);
                return !ShownBoxes().empty();
            },
            iRounds);
    }

    // The block of this test alone, and the patcher's end looked for in it.
    dvtest::ScopedIpcNamespace m_kSpace;
};
} // namespace

TEST_F(GameUpdateGiveUpXvfb, APatcherThatEndsAtOnceIsToldInADrawnBox)
{
    ASSERT_EQ(0, ::access(DV_PATCHER_PATH, X_OK)) << "the patcher was not built: " << DV_PATCHER_PATH;
    ASSERT_NE(0, ::access((m_kDir / "config/Updater.bcc").c_str(), F_OK));
    Pathes::Instance().update = DV_PATCHER_PATH;
    ASSERT_NO_FATAL_FAILURE(LogIn("alice", 5));
    Rounds(5);
    ASSERT_EQ(std::vector<std::string>{}, ShownBoxes());
    OpenFrame();
    std::vector<std::array<int, 3>> vecBefore;
    for (int y = 0; y < HEIGHT; y += 4)
        vecBefore.push_back(PixelAt(WIDTH / 2, y));
    CloseFrame();

    // Room 8's game (1001) has no version files: it needs its update.
    const auto pRoom = ClientTest::Row(1, 8);
    ASSERT_TRUE(m_pClient->NeedUpdateGame(*pRoom));
    m_pClient->UpdateToNewVersion(*pRoom);
    Nx::CtUpdateManager* pManager = m_pClient->GetUpdateManager();
    ASSERT_NE(nullptr, pManager);
    ASSERT_TRUE(pManager->IsRegionUpdateing(8));
    // The patcher's end, waited for without collecting it: the manager's
    // next tick finds it, long before the stall limit.
    const plat::ProcessId pid = pManager->GetSlot(0).pid;
    ASSERT_NE(plat::ProcessId(0), pid);
    siginfo_t info;
    ASSERT_EQ(0, ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT));
    EXPECT_EQ(255, info.si_status) << "the patcher refuses to run without its configuration";
    ASSERT_TRUE(TicksUntilABox(20)) << Dump();
    Rounds(5);
    EXPECT_EQ(std::vector<std::string>{"  提示: 更新失败！游戏 1001（房间 8）的更新停在 0%"
                                       "：更新程序没有报告结果就结束了，原因见安装目录下更新程序的日志 "
                                       "debug_out.log。"},
              ShownBoxes());
    EXPECT_TRUE(Reported("the update of game 1001 for room 8 failed at 0%: the patcher ended with status 255 "
                         "without reporting a result"))
        << Dump();
    EXPECT_FALSE(pManager->IsBusying());
    EXPECT_TRUE(pManager->GetRunningPatchers().empty());
    Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
    ASSERT_NE(nullptr, pBox);
    ASSERT_TRUE(pBox->IsActive());

    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("lobbyui_update_never_started.png"));
    // The box's window is drawn down the middle of the screen over the lobby.
    const Nx::UIRegion& r = pBox->GetWindow()->mRegion;
    int iInside = 0, iChanged = 0;
    for (size_t i = 0; i < vecBefore.size(); ++i)
    {
        const int y = int(i) * 4;
        if (y <= int(r.GetTop()) + 2 || y >= int(r.GetBottom()) - 2)
            continue;
        const std::array<int, 3> kNow = PixelAt(WIDTH / 2, y);
        ++iInside;
        iChanged += std::abs(vecBefore[i][0] - kNow[0]) + std::abs(vecBefore[i][1] - kNow[1]) +
                        std::abs(vecBefore[i][2] - kNow[2]) >
                    24;
    }
    const bool bText = TextDrawnIn(pBox->GetContent());
    CloseFrame();
    ASSERT_GT(iInside, 10) << "the window spans rows of the screen";
    EXPECT_GT(iChanged * 2, iInside) << "the box's window is drawn over the lobby";
    EXPECT_TRUE(bText) << "the box's text is drawn";

    // Its OK closes it; the client stays in the lobby, and the room's button
    // answers again: another click starts another update.
    PushClick(Centre(pBox->GetButton(0)));
    Rounds(5);
    EXPECT_EQ(std::vector<std::string>{}, ShownBoxes());
    EXPECT_NE(nullptr, Lobby());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    m_pClient->UpdateToNewVersion(*pRoom);
    EXPECT_TRUE(pManager->IsRegionUpdateing(8));
    for (plat::ProcessId p : pManager->GetRunningPatchers())
        ASSERT_EQ(0, ::waitid(P_PID, id_t(p), &info, WEXITED | WNOWAIT));
    ASSERT_TRUE(TicksUntilABox(20)) << Dump();
    EXPECT_FALSE(pManager->IsBusying());
}
