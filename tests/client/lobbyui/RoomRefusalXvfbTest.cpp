// A room the lobby's own check refuses, in a whole client drawing for real
// (Mesa under Xvfb) against the local platform server over 127.0.0.1: room
// 12 has a world row but no match row. The refusal is drawn as the "提示"
// box with the general refusal text over the lobby, no progress stays up,
// and the box's OK (clicked as SDL events into the window) closes it with
// the client still in the lobby and nothing asked of the server. The frame
// is saved as lobbyui_refused_room.png in the folder the test program
// started in.
#include "RoomRoadXvfb.h"

#include "Rooms.h"

#include "ui/NxUIButton.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
class RoomRefusalXvfb : public ClientXvfbTest::RoomRoadXvfb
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
    const char* ScenarioName() const override { return "roomrefusal.cfg"; }
    std::vector<ClientTest::RoomRow> Rooms() const override
    {
        return {{8, "rooms/eight.es"}, {12, "rooms/eight.es", 1, false}};
    }
    static int RefusalDistance(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
};
} // namespace

TEST_F(RoomRefusalXvfb, ARoomWithoutItsMatchRowIsRefusedWithADrawnBox)
{
    auto* pLogin = dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage());
    ASSERT_NE(nullptr, pLogin);
    pLogin->StartLogin("alice", "x");
    ASSERT_TRUE(RoundsUntil([this] { return Lobby() && Lobby()->GetPlayerID() == 5; }, 600)) << Dump();
    Rounds(5);
    ASSERT_EQ(std::vector<std::string>{}, ShownBoxes());
    OpenFrame();
    std::vector<std::array<int, 3>> vecBefore;
    for (int y = 0; y < HEIGHT; y += 4)
        vecBefore.push_back(PixelAt(WIDTH / 2, y));
    CloseFrame();

    m_pClient->EnterRegion(12);
    Rounds(5);
    EXPECT_TRUE(Reported("pEntry: room 12 has no row in match table")) << Dump();
    EXPECT_EQ(std::vector<std::string>{"提示: 进入房间失败。"}, ShownBoxes());
    EXPECT_FALSE(ProgressShown());
    Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
    ASSERT_NE(nullptr, pBox);
    ASSERT_TRUE(pBox->IsActive());

    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("lobbyui_refused_room.png"));
    // The box's window is drawn: down the middle of the screen, inside the
    // window the pixels changed from the lobby's; outside it the modal shade
    // leaves nothing brighter.
    const Nx::UIRegion& r = pBox->GetWindow()->mRegion;
    int iInside = 0, iChanged = 0, iOutside = 0, iDarker = 0;
    for (size_t i = 0; i < vecBefore.size(); ++i)
    {
        const int y = int(i) * 4;
        const std::array<int, 3> kNow = PixelAt(WIDTH / 2, y);
        const int iBefore = vecBefore[i][0] + vecBefore[i][1] + vecBefore[i][2];
        if (y > int(r.GetTop()) + 2 && y < int(r.GetBottom()) - 2)
        {
            ++iInside;
            iChanged += RefusalDistance(vecBefore[i], kNow) > 24;
        }
        else if (y < int(r.GetTop()) - 2 || y > int(r.GetBottom()) + 2)
        {
            ++iOutside;
            iDarker += kNow[0] + kNow[1] + kNow[2] <= iBefore;
        }
    }
    CloseFrame();
    ASSERT_GT(iInside, 10) << "the window spans rows of the screen";
    EXPECT_GT(iChanged * 2, iInside) << "the box's window is drawn over the lobby";
    EXPECT_EQ(iOutside, iDarker) << "nothing brighter than the lobby around the box";

    // Its OK closes it; the client stays in the lobby and asked nothing.
    PushClick(Centre(pBox->GetButton(0)));
    Rounds(5);
    EXPECT_EQ(std::vector<std::string>{}, ShownBoxes());
    EXPECT_NE(nullptr, Lobby());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    EXPECT_TRUE(m_pServer->GetGamebase().GetRooms().GetEntries().empty());
}
