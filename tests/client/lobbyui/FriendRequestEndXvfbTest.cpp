// Friend requests that end once, in the sample room 1001 drawn for real
// (Mesa under Xvfb) against the local platform server: a request from a
// player on the asked player's black list, and a request whose player
// logs out before his room could ask him, seen from both sides. The window
// client types its login into the login panel and clicks "加为好友" in the
// menu over the other player's figure; the others are client stages in the
// same process. The frames are saved as relation_*.png in the folder the
// test program started in.
#include "RoomFriendsXvfb.h"

#include "lobbyui/CtUIToolTip.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{
using ClientXvfbTest::kRecipeAlice;
using ClientXvfbTest::kRecipeBob;

class FriendRequestXvfb : public ClientXvfbTest::RoomFriendsXvfb
{
protected:
    explicit FriendRequestXvfb(const std::string& sMore = std::string()) : RoomFriendsXvfb(sMore) {}

    Nx::CtUIToolTip* Bar() { return RoomPanel<Nx::CtUIToolTip>(Nx::CtUIRoom::TOOLTIP); }
    // How often the first peer's client faded the line in.
    int Heard(const std::string& sCall) const
    {
        return int(std::count(m_pPeer->calls.begin(), m_pPeer->calls.end(), sCall));
    }
    // The red pixels (the prompt counter's digit) inside the area, in the
    // open frame.
    static int RedIn(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        int n = 0;
        for (int y = int(r.GetTop()) + 1; y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()) + 1; x < int(r.GetRight()); ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                n += c[0] > 150 && c[1] < 90 && c[2] < 90 ? 1 : 0;
            }
        return n;
    }
    // "玩家<name>添加好友失败。", the failed add's notice.
    std::string FailedAdd(const char* pcName) { return Text(2064) + pcName + Text(2065); }
    // The window's player asks the player of the figure from its menu.
    void AskFromFigure(int iPlayerID)
    {
        ClientXvfbTest::FigureMenu kMenu;
        ASSERT_NO_FATAL_FAILURE(OpenFigureMenu(iPlayerID, kMenu));
        Rounds(5);
        PushClick(Centre(kMenu.pAdd));
        ASSERT_TRUE(RoundsUntil([&] { return !Visible(kMenu.pMenu); }, 100)) << "the menu stays";
    }
    // The frame saved; the fading line of the text drawn in it.
    void ShotOfLine(const std::string& sName, const std::string& sText)
    {
        Nx::UILabel* pLine = nullptr;
        ASSERT_TRUE(RoundsUntil([&] { return (pLine = FadeLine(sText)) != nullptr; }, 600))
            << "no fading line \"" << sText << "\"";
        Rounds(5);
        Shot(sName);
        EXPECT_GT(InkIn(pLine), 30) << "the line \"" << sText << "\" is not drawn";
        CloseFrame();
    }
};

// Alice has Bob on her black list.
class FriendBlackListXvfb : public FriendRequestXvfb
{
protected:
    FriendBlackListXvfb() : FriendRequestXvfb("BLACKLIST = 1001, 1002;\n") {}
};
} // namespace

// Bob, on Alice's black list, asks her from the menu over her figure: the
// server refuses without asking her, and his window tells a failed add.
TEST_F(FriendBlackListXvfb, ARequestFromAPlayerOnTheBlackListReadsAFailedAdd)
{
    ASSERT_NO_FATAL_FAILURE(WindowInTheRoom(kRecipeBob));
    ASSERT_NO_FATAL_FAILURE(PeerLogsIn(m_pPeer, kRecipeAlice));
    ASSERT_NO_FATAL_FAILURE(PeerEntersRoom(*m_pPeer, kRecipeAlice));
    ASSERT_NO_FATAL_FAILURE(AskFromFigure(kRecipeAlice.iPlayerID));
    ASSERT_NO_FATAL_FAILURE(ShotOfLine("relation_blacklisted_request", FailedAdd("Alice")));
    Rounds(20);
    EXPECT_TRUE(m_pPeer->kUI.kPrompts.empty()) << "Alice was asked: " << m_pPeer->kUI.kPrompts.front();
    EXPECT_FALSE(Relations().IsFriend(kRecipeBob.iAccountID, kRecipeAlice.iAccountID));
    EXPECT_EQ(nullptr, OwnFriends()->FindFriend(kRecipeAlice.iPlayerID + Nx::relation::RELATION_KEY_BASE));
    EXPECT_EQ(0u, Relations().CountOpenRequestsTo(kRecipeAlice.iAccountID));
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}

// Alice asks Bob from his figure while he is back in the lobby; he logs out
// before any room of his could ask him: she reads a failed add.
TEST_F(FriendRequestXvfb, TheAskerReadsAFailedAddWhenThePlayerAskedLogsOut)
{
    ASSERT_NO_FATAL_FAILURE(WindowInTheRoom(kRecipeAlice));
    ASSERT_NO_FATAL_FAILURE(PeerLogsIn(m_pPeer, kRecipeBob));
    ASSERT_NO_FATAL_FAILURE(PeerEntersRoom(*m_pPeer, kRecipeBob));
    ASSERT_TRUE(m_pPeer->LeaveForLobby());
    ASSERT_TRUE(
        RoundsUntil([&] { return m_pServer->RegionOfClient(kRecipeBob.iAccountID) == nullptr; }, 300));
    ASSERT_NO_FATAL_FAILURE(AskFromFigure(kRecipeBob.iPlayerID));
    ASSERT_TRUE(RoundsUntil([&] { return Relations().CountOpenRequestsTo(kRecipeBob.iAccountID) == 1; }, 300))
        << "the request to Bob in the lobby was not kept";

    ASSERT_NO_FATAL_FAILURE(PeerLogsOut(m_pPeer, kRecipeBob));
    ASSERT_NO_FATAL_FAILURE(ShotOfLine("relation_asked_logged_out_asker", FailedAdd("Bob")));
    EXPECT_EQ(0u, Relations().CountOpenRequestsTo(kRecipeBob.iAccountID));
    EXPECT_FALSE(Relations().IsFriend(kRecipeAlice.iAccountID, kRecipeBob.iAccountID));
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}

// Alice asks Bob while he is in the lobby; he logs out, logs in again in
// the window and enters the room: the request ended with his first login,
// his room shows no request and counts no prompt, and nobody files anyone.
TEST_F(FriendRequestXvfb, ThePlayerAskedWhoLoggedOutIsNotAskedInHisNextRoom)
{
    ASSERT_NO_FATAL_FAILURE(PeerLogsIn(m_pPeer, kRecipeAlice));
    ASSERT_NO_FATAL_FAILURE(PeerEntersRoom(*m_pPeer, kRecipeAlice));
    ASSERT_NO_FATAL_FAILURE(PeerLogsIn(m_pOther, kRecipeBob));
    ASSERT_TRUE(m_pPeer->kFriends.AddFriend(kRecipeBob.iPlayerID, "Bob"));
    ASSERT_TRUE(
        RoundsUntil([&] { return Relations().CountOpenRequestsTo(kRecipeBob.iAccountID) == 1; }, 300));
    ASSERT_NO_FATAL_FAILURE(PeerLogsOut(m_pOther, kRecipeBob));
    const std::string sFailed = "ui fade " + FailedAdd("Bob");
    EXPECT_TRUE(RoundsUntil([&] { return Heard(sFailed) == 1; }, 300))
        << "Alice was not told of the failed add";

    ASSERT_NO_FATAL_FAILURE(WindowInTheRoom(kRecipeBob));
    // His room asked for its list as his figure came in; its answers have
    // had time to come.
    ASSERT_TRUE(
        RoundsUntil([&] { return Region()->GetPlayerSystem()->GetPlayer(kRecipeAlice.iPlayerID); }, 600));
    Rounds(60);
    const std::string sAsks = std::string("Alice") + Text(3030);
    EXPECT_EQ(nullptr, FadeLine(sAsks)) << "the ended request was shown";
    ASSERT_NE(nullptr, Bar());
    EXPECT_EQ(0, Bar()->GetHintNum()) << "a prompt was counted";
    Shot("relation_asked_logged_out_receiver");
    Nx::UIArea* pUnits = Bar()->GetDigit(Nx::CtUIToolTip::GROUP_HINT, Nx::CtUIToolTip::UNITS);
    ASSERT_NE(nullptr, pUnits);
    EXPECT_LE(RedIn(pUnits), 5) << "the prompt counter shows a digit";
    CloseFrame();
    EXPECT_FALSE(Relations().IsFriend(kRecipeAlice.iAccountID, kRecipeBob.iAccountID));
    EXPECT_EQ(1, Heard(sFailed));
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}
