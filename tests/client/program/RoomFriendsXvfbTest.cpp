// Friends in the sample room 1001, drawn for real (Mesa under Xvfb): the
// window client plays the README recipe's alice (player 5 on account 1001,
// the recipe's own lines) with the install's login, room script, scene and
// layouts; bob (player 6 on account 1002) is a second client in the same
// process that logs in through the exchange, enters the room and answers
// friend requests and private lines. Each sends the other a private line
// through the friend records: hers from the friend window's menu, typed
// into the private page; his to the id his record of her holds. Then she
// deletes him through the friend window's menu and asks him again from the
// menu over his figure in the room's scene; once more after he went back to
// the lobby, where the request waits for his return to the room.
// The frames are saved as roomfriends_*.png in the folder the test program
// started in.
#include "RoomFriendsXvfb.h"

#include "features/PrivateChat.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIListEx.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "player/PlayerSystem.h"
#include "stages/CtRegionStage.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include "testkit/ScratchFolder.h"

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Nx::relation::RELATION_KEY_BASE;

const int kAlice = 5, kAliceAccount = 1001, kBob = 6, kBobAccount = 1002;

// Each lists the other as a friend.
class RoomFriendsXvfb : public ClientXvfbTest::RoomFriendsXvfb
{
protected:
    RoomFriendsXvfb() : ClientXvfbTest::RoomFriendsXvfb("FRIENDS = 1001, 1002, 1002, 1001;\n") {}

    static std::vector<std::string> Paragraphs(const Nx::UITextArea* pArea)
    {
        std::vector<std::string> kOut;
        for (uint32_t i = 0; pArea && i < pArea->mParagraphs.Count(); ++i)
            kOut.push_back(Nx::String(pArea->mParagraphs[i].mText).c_str());
        return kOut;
    }
    static bool Ends(const std::vector<std::string>& kLines, const std::string& sEnd)
    {
        for (const std::string& s : kLines)
            if (s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0)
                return true;
        return false;
    }

    // Alice through the login panel, into the room; Bob's client into it too.
    void BothInTheRoom()
    {
        ASSERT_NO_FATAL_FAILURE(WindowInTheRoom(ClientXvfbTest::kRecipeAlice));
        ASSERT_NO_FATAL_FAILURE(PeerLogsIn(m_pPeer, ClientXvfbTest::kRecipeBob));
        ASSERT_NO_FATAL_FAILURE(PeerEntersRoom(*m_pPeer, ClientXvfbTest::kRecipeBob));
    }
    // The friend window open, its first row's menu open on it.
    void OpenFirstRowsMenu()
    {
        Nx::CtUIFriend* pFriends = Friends();
        if (!Visible(pFriends->GetWindow()))
        {
            Nx::CtUIToolTip* pBar = RoomPanel<Nx::CtUIToolTip>(Nx::CtUIRoom::TOOLTIP);
            ASSERT_NE(nullptr, pBar);
            PushClick(Centre(pBar->GetButton(Nx::CtUIToolTip::GROUP_MESSAGE)));
            ASSERT_TRUE(RoundsUntil([&] { return Visible(pFriends->GetWindow()); }, 100))
                << "no friend window";
        }
        Nx::CtUIListEx* pList = pFriends->GetList();
        ASSERT_TRUE(RoundsUntil([&] { return pList->GetItemAtRow(0) && pList->GetItemCtrlAt(0); }, 300));
        Rounds(5);
        PushClick(Centre(pList->GetItemCtrlAt(0)->GetWidget()), SDL_BUTTON_RIGHT);
        ASSERT_TRUE(RoundsUntil([&] { return Visible(MenuRow(Nx::CtUIFriend::MENU_SEND_MESSAGE)); }, 100));
        Rounds(5);
    }
    Nx::UIButton* MenuRow(int iRow)
    {
        Nx::CtUIListItemEx* p = Friends()->GetMenu()->GetItemCtrlAt(iRow);
        return p ? p->GetWidget() : nullptr;
    }
};
} // namespace

TEST_F(RoomFriendsXvfb, PrivateLinesEachWayThenAFriendDeletedAndAskedAgainFromTheRoom)
{
    ASSERT_NO_FATAL_FAILURE(BothInTheRoom());
    Nx::relation::SCtFriendSystem* pOwn = OwnFriends();
    ASSERT_NE(nullptr, pOwn);

    // Bob's row goes by his player id; its menu's first entry opens the
    // private page.
    ASSERT_NO_FATAL_FAILURE(OpenFirstRowsMenu());
    EXPECT_EQ(kBob, Friends()->GetList()->GetItemAtRow(0)->GetKey());
    PushClick(Centre(MenuRow(Nx::CtUIFriend::MENU_SEND_MESSAGE)));
    Nx::CtUIPrivateChatChildDialog* pPage = nullptr;
    ASSERT_TRUE(PrivatePageShows(pPage)) << "no private page for Bob's row\n" << Dump();
    Rounds(10);

    // Alice types a line: Bob's client gets it from player 5.
    PushClick(Centre(pPage->GetInput()));
    Rounds(3);
    PushText("hello bob");
    PushKey(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            Nx::chat::SCtPrivateChatSession* p = m_pPeer->kChat.GetPrivateChat()->FindSession(kAlice, kBob);
            return p && !p->GetLines().empty();
        },
        300))
        << "Alice's page shows:\n"
        << [&]
    {
        std::string s;
        for (const std::string& t : Paragraphs(pPage->GetArea()))
            s += t + "\n";
        return s;
    }();
    EXPECT_EQ("hello bob",
              m_pPeer->kChat.GetPrivateChat()->FindSession(kAlice, kBob)->GetLines().front().sText);
    EXPECT_EQ(kAlice, m_pPeer->kChat.GetPrivateChat()->FindSession(kAlice, kBob)->GetLines().front().iSendID);

    // Bob answers to the id his record of her holds (the scenario's list).
    ASSERT_TRUE(m_pPeer->kFriends.GetFriendList());
    ASSERT_TRUE(RoundsUntil([&] { return m_pPeer->kFriends.GetFriendCount() == 1; }, 300));
    const Nx::CtFriend* pHer = m_pPeer->kFriends.FindFriend(kAlice + RELATION_KEY_BASE);
    ASSERT_NE(nullptr, pHer) << "Bob's record of Alice is not under player 5";
    ASSERT_TRUE(m_pPeer->kChat.SendPrivateMsg("hi alice", pHer->m_iID, pHer->m_strName, 0, ""));
    ASSERT_TRUE(RoundsUntil([&] { return Ends(Paragraphs(pPage->GetArea()), "hi alice"); }, 300)) << Dump();
    EXPECT_TRUE(Ends(Paragraphs(pPage->GetArea()), "hello bob"));
    Rounds(10);
    Shot("roomfriends_private");
    EXPECT_GT(InkIn(pPage->GetArea()), 100) << "the page's lines are not drawn";
    CloseFrame();
    PushClick(Centre(pPage->GetCloseButton()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pPage->GetWindow()); }, 100)) << "the page stays";

    // She deletes him from his row's menu: his row goes, and the server's record.
    ASSERT_NO_FATAL_FAILURE(OpenFirstRowsMenu());
    PushClick(Centre(MenuRow(Nx::CtUIFriend::MENU_DELETE_FRIEND)));
    ASSERT_TRUE(RoundsUntil([&] { return !Relations().IsFriend(kAliceAccount, kBobAccount); }, 300));
    ASSERT_TRUE(RoundsUntil([&] { return Friends()->GetList()->GetItemAtRow(0) == nullptr; }, 300));
    EXPECT_EQ(nullptr, pOwn->FindFriend(kBob + RELATION_KEY_BASE));
    PushClick(Centre(Friends()->GetCloseButton()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(Friends()->GetWindow()); }, 100));

    // Bob stands in the room; a right-click on him opens the player menu.
    ClientXvfbTest::FigureMenu kMenu;
    ASSERT_NO_FATAL_FAILURE(OpenFigureMenu(kBob, kMenu));
    const Nx::Vector2i kBobAt = kMenu.kAt;
    Nx::UIFrame* pMenu = kMenu.pMenu;
    Nx::UIButton* pAdd = kMenu.pAdd;
    EXPECT_TRUE(pMenu->mRegion.Contains(Nx::Vector2i(int16_t(kBobAt.x + 8), kBobAt.y)));
    Rounds(10);
    Shot("roomfriends_menu");
    EXPECT_GT(InkIn(pAdd), 30) << "the menu's entry shows no writing";
    CloseFrame();

    // Its entry asks him; his client accepts, she files him as player 6,
    // online, and his row comes back.
    PushClick(Centre(pAdd));
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            const Nx::CtFriend* p = pOwn->FindFriend(kBob + RELATION_KEY_BASE);
            return p && p->m_bOnline;
        },
        600))
        << Output();
    EXPECT_EQ(kBob, pOwn->FindFriend(kBob + RELATION_KEY_BASE)->m_iID);
    EXPECT_TRUE(Relations().IsFriend(kAliceAccount, kBobAccount));
    EXPECT_FALSE(Visible(pMenu)) << "the menu stays after its entry was clicked";
    ASSERT_NO_FATAL_FAILURE(OpenFirstRowsMenu());
    EXPECT_EQ(kBob, Friends()->GetList()->GetItemAtRow(0)->GetKey());
    Shot("roomfriends_added");
    EXPECT_GT(InkIn(Friends()->GetList()->GetItemCtrlAt(0)->GetWidget()), 30) << "Bob's row is not drawn";
    EXPECT_TRUE(MenuRow(Nx::CtUIFriend::MENU_SEND_MESSAGE)->ReceivesEvents()) << "Bob shows offline";
    CloseFrame();
    PushClick(Centre(Friends()->GetCloseButton()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(Friends()->GetWindow()); }, 100));

    // Bob goes back to the lobby; she drops him and asks again from his
    // figure, which the room still shows. His lobby has no friend system:
    // the request waits, told to nobody, until his room's asks for its list.
    ASSERT_TRUE(m_pPeer->LeaveForLobby());
    ASSERT_TRUE(RoundsUntil([&] { return m_pServer->RegionOfClient(kBobAccount) == nullptr; }, 300));
    ASSERT_TRUE(pOwn->DelFriend(kBob, "Bob"));
    ASSERT_TRUE(RoundsUntil([&] { return pOwn->FindFriend(kBob + RELATION_KEY_BASE) == nullptr; }, 300));
    const std::vector<std::string> kPromptsBefore = m_pPeer->kUI.kPrompts;
    Rounds(5);
    PushClick(kBobAt, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pMenu); }, 100)) << "no menu over Bob in the lobby";
    Rounds(5);
    PushClick(Centre(pAdd));
    ASSERT_TRUE(RoundsUntil([&] { return Relations().CountOpenRequestsTo(kBobAccount) == 1; }, 300))
        << "the request to Bob in the lobby was not kept";
    Rounds(20);
    EXPECT_EQ(kPromptsBefore, m_pPeer->kUI.kPrompts);
    EXPECT_EQ(nullptr, pOwn->FindFriend(kBob + RELATION_KEY_BASE));

    // Back in the room his friend system asks for its list, as the room does
    // when his own figure comes in: his system prompt lists her request,
    // his client accepts, and she files him with the friend system's notice.
    ASSERT_TRUE(
        RoundsUntil([this] { return m_pPeer->BackIntoRoom(ClientXvfbTest::kRecipeRoom, kBobAccount); }, 300));
    ASSERT_TRUE(RoundsUntil([&] { return m_pServer->RegionOfClient(kBobAccount) != nullptr; }, 600));
    ASSERT_TRUE(m_pPeer->kFriends.GetFriendList());
    const Nx::CtTextTable* pTexts = m_pClient->GetTableCenter()->GetTextTable();
    const std::string sAsks = std::string("Alice") + pTexts->GetText(3030).GetBuffer();
    const std::string sAdded =
        std::string(pTexts->GetText(2064).GetBuffer()) + "Bob" + pTexts->GetText(2066).GetBuffer();
    ASSERT_TRUE(RoundsUntil([&] { return m_pPeer->kUI.kPrompts.size() > kPromptsBefore.size(); }, 600))
        << "Bob's system prompt never listed the request";
    EXPECT_EQ(sAsks, m_pPeer->kUI.kPrompts.back());
    EXPECT_EQ(kPromptsBefore.size() + 1, m_pPeer->kUI.kPrompts.size());
    Nx::UILabel* pAddedLine = nullptr;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            pAddedLine = FadeLine(sAdded);
            return pAddedLine && pOwn->FindFriend(kBob + RELATION_KEY_BASE);
        },
        600))
        << "she was not told Bob is her friend";
    EXPECT_TRUE(Relations().IsFriend(kAliceAccount, kBobAccount));
    Rounds(5);
    Shot("roomfriends_lobby_request");
    EXPECT_GT(InkIn(pAddedLine), 30) << "the notice of the friend is not drawn";
    CloseFrame();
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}
