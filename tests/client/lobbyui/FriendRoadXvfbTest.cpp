// Friendship between two players over the local platform server, drawn for
// real (Mesa under Xvfb). Player A is the client in the test process with
// the program's engine objects and the lobby UI in room 8; player B is a
// client stage of its own with a friend system and no UI. B asks A for
// friendship (A's client accepts at once): A's fading message and system
// prompt appear and the prompt counter counts it. A asks B back, reads its
// list and A's friend window shows B online with the "Man" face. The
// tooltip's blinking clip shows while the count lasts: the clip's pixels
// differ between the phases of its run. The frame is saved as
// friendroad_room.png in the folder the test program started in.
#include "RoomRoadPeer.h"

#include "Chat.h"
#include "Mail.h"
#include "Relation.h"

#include "ClientRecorders.h"

#include "features/CtFriendSystem.h"
#include "features/CtMailSystem.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIListEx.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "player/PlayerSystem.h"
#include "stages/CtRegionStage.h"

#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace
{
using Nx::relation::RELATION_KEY_BASE;

// Player B: a stage of its own in the room with a friend system and a
// recording UI.
class FriendRoadPeer : public ClientXvfbTest::RoomPeer
{
public:
    FriendRoadPeer(int iPort, Nx::CtTableCenter* pTables)
        : RoomPeer(iPort, pTables), kUI(calls), kFriends(&kUI, nullptr)
    {
        Take(kFriends);
    }
    ~FriendRoadPeer() override { UnregisterSystem(&kFriends); }
    Nx::ClientUI* GetUI() override { return &kUI; }
    Nx::Player* GetMainPlayer() override { return nullptr; }

    ClientTest::Calls calls;
    ClientTest::RecordingUI kUI;
    Nx::relation::SCtFriendSystem kFriends;
};

class FriendRoadXvfb : public ClientXvfbTest::RoomRoadWithPeer<FriendRoadPeer>
{
protected:
    // The menu's mail goes through the room's own mail system to the server.
    FriendRoadXvfb() { m_bRealMail = true; }
    const char* Scenario() const override { return m_sScenario.c_str(); }
    const char* ScenarioName() const override { return "friendroad.cfg"; }

    Nx::CtUIFriend* Friends() { return RoomPanel<Nx::CtUIFriend>(Nx::CtUIRoom::FRIEND); }
    Nx::CtUIToolTip* Bar() { return RoomPanel<Nx::CtUIToolTip>(Nx::CtUIRoom::TOOLTIP); }
    Nx::CtUISystemPrompt* Prompts() { return RoomPanel<Nx::CtUISystemPrompt>(Nx::CtUIRoom::SYSTEM_PROMPT); }
    Nx::relation::SCtFriendSystem* OwnFriends() { return Region() ? Region()->GetFriendSystem() : nullptr; }
    platformserver::RelationService& Relations() { return m_pServer->GetCommunity().GetRelations(); }

    // Pixels of the area's region (its inside) that pass the test.
    template <class Test> static int CountIn(Nx::UIArea* pArea, Test fnTest)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        int n = 0;
        for (int y = int(r.GetTop()) + 1; y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()) + 1; x < int(r.GetRight()); ++x)
                n += fnTest(PixelAt(x, y)) ? 1 : 0;
        return n;
    }
    static bool IsRed(const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; }
    static bool IsBlue(const std::array<int, 3>& c) { return c[2] > 150 && c[2] > c[0] + 80; }
    // The clip's ring: orange.
    static bool IsOrange(const std::array<int, 3>& c) { return c[0] > 200 && c[1] > 120 && c[2] < 90; }

    // bob (Amy) is a man of level 40 by his details.
    const std::string m_sScenario =
        ClientXvfbTest::TwoPlayerRoomScenario("FRIENDDETAILS = 1002, 1, 2, 3, 40, -5, 1, 8, 0;\n");
};
} // namespace

TEST_F(FriendRoadXvfb, AFriendsRequestPromptsAndTheFriendShowsOnlineInTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil([this] { return Region() && Friends() && Bar() && Prompts(); }, 600)) << Dump();
    ASSERT_TRUE(RoundsUntil([this] { return Relations().IsOnline(1001); }, 600));

    // B connects and asks A.
    m_pPeer.reset(new FriendRoadPeer(m_pServer->GetMasterLoginPort(), m_pClient->GetTableCenter()));
    ASSERT_NO_FATAL_FAILURE(PeerEntersRoomEight());
    // The community's address follows the admitted entry.
    ASSERT_TRUE(RoundsUntil([this] { return Relations().IsOnline(1002); }, 600))
        << "community stub " << (m_pPeer->GetCommunityStub() != nullptr) << ", chat online "
        << m_pServer->GetCommunity().GetChat().IsOnline(1002);
    ASSERT_TRUE(m_pPeer->kFriends.AddFriend(5, "Bee"));
    ASSERT_TRUE(RoundsUntil([this] { return m_pPeer->kFriends.FindFriend(5 + RELATION_KEY_BASE); }, 600))
        << Dump();

    // A's fading line and prompt name the asker; the counter counts it.
    Nx::CtUIUpperFadeMsg* pFade = UI().GetUIRoom()->GetUpperFadeMsg();
    ASSERT_NE(nullptr, pFade);
    std::string sLines;
    for (int i = 1; i <= Nx::CtUIUpperFadeMsg::LINES; ++i)
        if (Nx::UILabel* pLine = pFade->GetLine(i))
            sLines += std::string(pLine->GetText().c_str()) + "\n";
    // B plays Amy: players know each other by nickname, never by account.
    EXPECT_EQ(0u, sLines.find("Amy")) << sLines;
    ASSERT_NE(nullptr, Prompts()->GetStore()) << "the account's database holds the prompts";
    EXPECT_EQ(1, Bar()->GetHintNum());

    // A asks B back and reads its list: B is online, a man.
    Nx::relation::SCtFriendSystem* pOwn = OwnFriends();
    ASSERT_NE(nullptr, pOwn);
    ASSERT_TRUE(pOwn->AddFriend(6, "Amy"));
    ASSERT_TRUE(RoundsUntil([&] { return pOwn->FindFriend(6 + RELATION_KEY_BASE) != nullptr; }, 600));
    ASSERT_TRUE(pOwn->GetFriendList());
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            const Nx::CtFriend* p = pOwn->FindFriend(6 + RELATION_KEY_BASE);
            return p && p->m_bOnline && p->m_iSex == 1;
        },
        600));
    Friends()->Show();
    Rounds(10);
    Nx::CtUIListEx* pList = Friends()->GetList();
    ASSERT_NE(nullptr, pList->GetItemAtRow(0));
    EXPECT_EQ(6, pList->GetItemAtRow(0)->GetKey());
    Nx::UILabel* pNick = pList->GetItemCtrlAt(0)->GetLabel(0);
    ASSERT_NE(nullptr, pNick);
    EXPECT_STREQ("Amy", pNick->GetText().c_str());

    // "Send mail" from the menu names her, and the mail service knows her
    // by that name: the mail reaches her box.
    Friends()->OnMenuItem(Nx::CtUIFriend::MENU_SEND_MAIL, 6);
    Nx::UIInput* pReceiver = RoomPanel<Nx::CtUIMail>(Nx::CtUIRoom::MAIL)->GetReceiverInput();
    ASSERT_NE(nullptr, pReceiver);
    const std::string sReceiver = pReceiver->GetText().c_str();
    EXPECT_EQ("Amy", sReceiver);
    auto* pMail = dynamic_cast<Nx::mail::CtMailSystem*>(Region()->GetMailSystem());
    ASSERT_NE(nullptr, pMail);
    ASSERT_TRUE(pMail->SendMail(sReceiver, "hello", "a line", 0, 0, 0));
    ASSERT_TRUE(
        RoundsUntil([this] { return !m_pServer->GetCommunity().GetMail().BoxOf(1002).empty(); }, 600));

    // The frame: B's row with the man's face, the counter's red digit.
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("friendroad_room.png"));
    Nx::UIArea* pFace = pList->GetItemCtrlAt(0)->GetSubPicture(0);
    ASSERT_NE(nullptr, pFace);
    EXPECT_GT(CountIn(pFace, &IsBlue), 20) << "the man's blue face";
    Nx::UIArea* pUnits = Bar()->GetDigit(Nx::CtUIToolTip::GROUP_HINT, Nx::CtUIToolTip::UNITS);
    ASSERT_NE(nullptr, pUnits);
    EXPECT_GT(CountIn(pUnits, &IsRed), 5) << "the digit's red face";
    CloseFrame();

    // The blinking clip over the hint button, frame by frame: its ring shows
    // in some frames of the run and not in its last, empty one.
    Nx::UIMovieClip* pClip = Bar()->GetAnimation(Nx::CtUIToolTip::GROUP_HINT);
    ASSERT_NE(nullptr, pClip);
    int iMost = 0, iLeast = 1 << 30;
    for (int i = 0; i < 12; ++i)
    {
        Round();
        OpenFrame();
        const int n = CountIn(pClip, &IsOrange);
        CloseFrame();
        iMost = std::max(iMost, n);
        iLeast = std::min(iLeast, n);
    }
    // The hint icon under the clip is orange too: what changes is the ring.
    EXPECT_GT(iMost - iLeast, 100) << "the ring comes and goes with the clip's frames: " << iLeast << " to "
                                   << iMost << " orange pixels";
}
