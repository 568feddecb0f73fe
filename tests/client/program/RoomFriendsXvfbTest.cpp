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
#include "CardRoomXvfb.h"
#include "RoomFriendPeer.h"

#include "Chat.h"
#include "Relation.h"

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

const int kAlice = 5, kAliceAccount = 1001, kBob = 6, kBobAccount = 1002, kRoom = 1001;

// The recipe's scenario (tools/platformserver/recipe.cfg) as it is, on a
// free port, with bob beside alice; each lists the other as a friend.
std::string RecipeWithBob()
{
    std::string s = dvtest::GetFile(DV_SOURCE_DIR "/tools/platformserver/recipe.cfg");
    // The text after the entry's "=" up to its ";", replaced or added to.
    auto Entry = [&s](const std::string& sKey, const std::string& sValue, bool bAdd)
    {
        const size_t uKey = s.find("\n" + sKey + " = ");
        const size_t uEnd = uKey == std::string::npos ? uKey : s.find(';', uKey);
        if (uEnd == std::string::npos)
            return false;
        const size_t uValue = uKey + sKey.size() + 4;
        s.replace(bAdd ? uEnd : uValue, bAdd ? 0 : uEnd - uValue, sValue);
        return true;
    };
    if (!Entry("MASTERLOGINPORT", "0", false) || !Entry("ACCOUNTS", ", bob, 1002, \"pw-bob\", 1", true) ||
        !Entry("PLAYERS", ",\n          6, 1002, \"Bob\", 12, 1, 0, 0, 100, 0, 1001", true))
        return "the recipe lacks an entry this test adds to";
    return s + "FRIENDS = 1001, 1002, 1002, 1001;\n";
}

class RoomFriendsXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    RoomFriendsXvfb() { m_bRealChat = true; }
    const char* Scenario() const override { return m_sScenario.c_str(); }
    const char* ScenarioName() const override { return "recipe.cfg"; }
    void PrepareInstall() override
    {
        ASSERT_NO_FATAL_FAILURE(CardRoomXvfb::PrepareInstall());
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/script/doudizhu.es",
                                    dvtest::GetFile(DV_INSTALL_DIR "/lobby/script/doudizhu.es")));
    }
    void TearDown() override
    {
        m_pBob.reset();
        CardRoomXvfb::TearDown();
    }
    void DropPeers() override
    {
        m_pBob.reset();
        DropClient();
    }
    void StepPeers(float fDt) override
    {
        if (m_pBob)
            m_pBob->Step(m_iCount, fDt);
        StepClient(fDt);
    }

    Nx::CtUIFriend* Friends() { return RoomPanel<Nx::CtUIFriend>(Nx::CtUIRoom::FRIEND); }
    Nx::CtUIPrivateChatDialog* Dialog()
    {
        return RoomPanel<Nx::CtUIPrivateChatDialog>(Nx::CtUIRoom::PRIVATE_CHAT_DIALOG);
    }
    Nx::relation::SCtFriendSystem* OwnFriends() { return Region() ? Region()->GetFriendSystem() : nullptr; }
    platformserver::RelationService& Relations() { return m_pServer->GetCommunity().GetRelations(); }
    static bool Visible(Nx::UIArea* p) { return p && p->mRegion.GetRelativeAlpha() > 0.5f; }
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
    // The frame with the room's scene, saved; pixels read while it is open.
    void Shot(const char* pcName)
    {
        OpenFrame(SceneCamera());
        EXPECT_TRUE(SaveFrameAs(std::string("roomfriends_") + pcName + ".png"));
    }
    // Pixels of the area far from the colour at its right end: what is
    // written or drawn in it, in the open frame.
    static int InkIn(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        const int y0 = int((r.GetTop() + r.GetBottom()) / 2);
        const std::array<int, 3> kGround = PixelAt(int(r.GetRight()) - 3, y0);
        int n = 0;
        for (int y = int(r.GetTop()) + 2; y < int(r.GetBottom()) - 2; ++y)
            for (int x = int(r.GetLeft()) + 2; x < int(r.GetRight()) - 2; ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                n += std::abs(c[0] - kGround[0]) + std::abs(c[1] - kGround[1]) + std::abs(c[2] - kGround[2]) >
                     150;
            }
        return n;
    }

    // Alice through the login panel, into the room; Bob's client into it too.
    void BothInTheRoom()
    {
        bool bRecipeAlice = false;
        for (const platformserver::ScenarioPlayer& k : m_kScenario.kPlayers)
            bRecipeAlice |= k.iPlayerID == kAlice && k.iAccountID == kAliceAccount && k.sName == "Alice";
        ASSERT_TRUE(bRecipeAlice) << "the recipe no longer plays Alice as player 5 on account 1001";
        ASSERT_NO_FATAL_FAILURE(LogInThroughPanel("alice", "secret", kAlice));
        m_pClient->SetAccountID(kAliceAccount);
        m_pClient->EnterRegion(kRoom);
        ASSERT_TRUE(RoundsUntil(
            [this] { return Region() && Friends() && Dialog() && FindLine("room Update") >= 0; }, 1200))
            << Output() << Dump();
        m_pBob.reset(new ClientXvfbTest::RoomFriendPeer(
            m_pServer->GetMasterLoginPort(), m_pClient->GetTableCenter(), m_kDir.Path(), "bob", kBob, "Bob"));
        ASSERT_TRUE(m_pBob->Initialize());
        m_pBob->LogIn("bob", "pw-bob");
        ASSERT_TRUE(RoundsUntil([this] { return m_pBob->AskForRoom(kRoom, kBobAccount); }, 600))
            << "bob's login failed with " << m_pBob->iLoginFailure;
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return Region()->GetPlayerSystem()->GetPlayer(kBob) != nullptr &&
                       Relations().IsOnline(kBobAccount) &&
                       m_pServer->GetCommunity().GetChat().IsOnline(kBobAccount);
            },
            600))
            << Dump();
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
    // The screen point the room script gave for the player's figure.
    bool FigurePoint(int iPlayer, Nx::Vector2i& at)
    {
        const std::string sStart = "room figure " + std::to_string(iPlayer) + " ";
        std::vector<int> k;
        const std::vector<std::string> kLines = Lines();
        for (const std::string& s : kLines)
            if (s.compare(0, sStart.size(), sStart) == 0)
            {
                std::istringstream in(s.substr(sStart.size()));
                k.clear();
                for (int n; in >> n;)
                    k.push_back(n);
            }
        if (k.size() != 2u)
            return false;
        at = Nx::Vector2i(int16_t(k[0]), int16_t(k[1]));
        return true;
    }

    const std::string m_sScenario = RecipeWithBob();
    std::unique_ptr<ClientXvfbTest::RoomFriendPeer> m_pBob;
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
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            pPage = Dialog()->GetPage(0);
            return pPage && pPage->GetInput() && Visible(pPage->GetInput());
        },
        200))
        << "no private page for Bob's row\n"
        << Dump();
    Rounds(10);

    // Alice types a line: Bob's client gets it from player 5.
    PushClick(Centre(pPage->GetInput()));
    Rounds(3);
    PushText("hello bob");
    PushKey(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            Nx::chat::SCtPrivateChatSession* p = m_pBob->kChat.GetPrivateChat()->FindSession(kAlice, kBob);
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
              m_pBob->kChat.GetPrivateChat()->FindSession(kAlice, kBob)->GetLines().front().sText);
    EXPECT_EQ(kAlice, m_pBob->kChat.GetPrivateChat()->FindSession(kAlice, kBob)->GetLines().front().iSendID);

    // Bob answers to the id his record of her holds (the scenario's list).
    ASSERT_TRUE(m_pBob->kFriends.GetFriendList());
    ASSERT_TRUE(RoundsUntil([&] { return m_pBob->kFriends.GetFriendCount() == 1; }, 300));
    const Nx::CtFriend* pHer = m_pBob->kFriends.FindFriend(kAlice + RELATION_KEY_BASE);
    ASSERT_NE(nullptr, pHer) << "Bob's record of Alice is not under player 5";
    ASSERT_TRUE(m_pBob->kChat.SendPrivateMsg("hi alice", pHer->m_iID, pHer->m_strName, 0, ""));
    ASSERT_TRUE(RoundsUntil([&] { return Ends(Paragraphs(pPage->GetArea()), "hi alice"); }, 300)) << Dump();
    EXPECT_TRUE(Ends(Paragraphs(pPage->GetArea()), "hello bob"));
    Rounds(10);
    Shot("private");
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
    Nx::Vector2i kBobAt;
    ASSERT_TRUE(RoundsUntil([&] { return FigurePoint(kBob, kBobAt); }, 300)) << Output();
    Rounds(10);
    PushClick(kBobAt, SDL_BUTTON_RIGHT);
    Nx::UIFrame* pMenu = nullptr;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            pMenu = UI().FindFrame(nullptr, "PlayerMenu Frame");
            return Visible(pMenu);
        },
        100))
        << "no menu over Bob's figure at " << kBobAt.x << "," << kBobAt.y << "\n"
        << Output();
    Nx::UIButton* pAdd = UI().FindButton(pMenu, "AddFriend Button");
    ASSERT_NE(nullptr, pAdd);
    EXPECT_TRUE(pMenu->mRegion.Contains(Nx::Vector2i(int16_t(kBobAt.x + 8), kBobAt.y)));
    Rounds(10);
    Shot("menu");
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
    Shot("added");
    EXPECT_GT(InkIn(Friends()->GetList()->GetItemCtrlAt(0)->GetWidget()), 30) << "Bob's row is not drawn";
    EXPECT_TRUE(MenuRow(Nx::CtUIFriend::MENU_SEND_MESSAGE)->ReceivesEvents()) << "Bob shows offline";
    CloseFrame();
    PushClick(Centre(Friends()->GetCloseButton()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(Friends()->GetWindow()); }, 100));

    // Bob goes back to the lobby; she drops him and asks again from his
    // figure, which the room still shows. His lobby has no friend system:
    // the request waits, told to nobody, until his room's asks for its list.
    ASSERT_TRUE(m_pBob->LeaveForLobby());
    ASSERT_TRUE(RoundsUntil([&] { return m_pServer->RegionOfClient(kBobAccount) == nullptr; }, 300));
    ASSERT_TRUE(pOwn->DelFriend(kBob, "Bob"));
    ASSERT_TRUE(RoundsUntil([&] { return pOwn->FindFriend(kBob + RELATION_KEY_BASE) == nullptr; }, 300));
    const std::vector<std::string> kPromptsBefore = m_pBob->kUI.kPrompts;
    Rounds(5);
    PushClick(kBobAt, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(RoundsUntil([&] { return Visible(pMenu); }, 100)) << "no menu over Bob in the lobby";
    Rounds(5);
    PushClick(Centre(pAdd));
    ASSERT_TRUE(RoundsUntil([&] { return Relations().CountOpenRequestsTo(kBobAccount) == 1; }, 300))
        << "the request to Bob in the lobby was not kept";
    Rounds(20);
    EXPECT_EQ(kPromptsBefore, m_pBob->kUI.kPrompts);
    EXPECT_EQ(nullptr, pOwn->FindFriend(kBob + RELATION_KEY_BASE));

    // Back in the room his friend system asks for its list, as the room does
    // when his own figure comes in: his system prompt lists her request,
    // his client accepts, and she files him with the friend system's notice.
    ASSERT_TRUE(RoundsUntil([this] { return m_pBob->BackIntoRoom(kRoom, kBobAccount); }, 300));
    ASSERT_TRUE(RoundsUntil([&] { return m_pServer->RegionOfClient(kBobAccount) != nullptr; }, 600));
    ASSERT_TRUE(m_pBob->kFriends.GetFriendList());
    const Nx::CtTextTable* pTexts = m_pClient->GetTableCenter()->GetTextTable();
    const std::string sAsks = std::string("Alice") + pTexts->GetText(3030).GetBuffer();
    const std::string sAdded =
        std::string(pTexts->GetText(2064).GetBuffer()) + "Bob" + pTexts->GetText(2066).GetBuffer();
    ASSERT_TRUE(RoundsUntil([&] { return m_pBob->kUI.kPrompts.size() > kPromptsBefore.size(); }, 600))
        << "Bob's system prompt never listed the request";
    EXPECT_EQ(sAsks, m_pBob->kUI.kPrompts.back());
    EXPECT_EQ(kPromptsBefore.size() + 1, m_pBob->kUI.kPrompts.size());
    Nx::CtUIUpperFadeMsg* pFade = RoomPanel<Nx::CtUIUpperFadeMsg>(Nx::CtUIRoom::UPPER_FADE_MSG);
    ASSERT_NE(nullptr, pFade);
    Nx::UILabel* pAddedLine = nullptr;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            for (int i = 1; i <= Nx::CtUIUpperFadeMsg::LINES && !pAddedLine; ++i)
                if (pFade->GetLine(i) && pFade->GetLine(i)->GetText().c_str() == sAdded)
                    pAddedLine = pFade->GetLine(i);
            return pAddedLine && pOwn->FindFriend(kBob + RELATION_KEY_BASE);
        },
        600))
        << "she was not told Bob is her friend";
    EXPECT_TRUE(Relations().IsFriend(kAliceAccount, kBobAccount));
    Rounds(5);
    Shot("lobby_request");
    EXPECT_GT(InkIn(pAddedLine), 30) << "the notice of the friend is not drawn";
    CloseFrame();
    EXPECT_EQ(0, CountLines("Lua Err")) << Output();
}
