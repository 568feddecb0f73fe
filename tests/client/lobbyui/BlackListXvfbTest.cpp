// A black list drawn for real (Mesa under Xvfb) in a whole client on the
// sample install against the local platform server over 127.0.0.1: Alice
// holds Bob on her black list. The window client is bob, who logs in
// through the login panel and enters room 1001 through the lobby's button;
// alice is a second client in the same process, in the room too. Bob types
// a private line to her into the private page and writes her a mail in the
// mail window: the line is refused with the fading line "对方已将您加入黑名单。",
// the mail with the mail's box "邮件不符合发送规则，未能发送。", and neither
// reaches her. The frames are saved as blacklist_line.png and
// blacklist_mail.png in the folder the test program started in.
#include "CardRoomXvfb.h"
#include "RoomFriendPeer.h"

#include "Chat.h"
#include "Mail.h"
#include "Players.h"
#include "Relation.h"

#include "features/PrivateChat.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "player/PlayerElements.h"
#include "player/PlayerSystem.h"
#include "stages/CtRegionStage.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include "testkit/SampleInstall.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the suite's sources build as one unit.
namespace blacklistwindow
{
const int kAlice = 5, kAliceAccount = 1001, kBob = 6, kBobAccount = 1002, kRoom = 1001;
const int kBobsGameMoney = 70;

class BlackListXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    BlackListXvfb()
    {
        m_bRealChat = true;
        m_bRealMail = true;
        // Room 1001's own script; game 1001 up to date.
        m_bRoomScript = m_bGameUpToDate = true;
    }
    // The sample room with Alice and Bob; Bob is on Alice's black list.
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "ACCOUNTS = alice, 1001, \"secret\", 1, bob, 1002, \"pw-bob\", 1;\n"
               "GAMEBASES = 3, 0;\n"
               "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
               "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001,\n"
               "          6, 1002, \"Bob\", 12, 1, 0, 0, 500, 70, 1001;\n"
               "ENTERRESULTS = 1001, 0;\n"
               "BLACKLIST = 1001, 1002;\n";
    }
    const char* ScenarioName() const override { return "blacklist.cfg"; }
    void TearDown() override
    {
        m_pAlice.reset();
        CardRoomXvfb::TearDown();
    }
    void DropPeers() override
    {
        m_pAlice.reset();
        DropClient();
    }
    void StepPeers(float fDt) override
    {
        if (m_pAlice)
            m_pAlice->Step(m_iCount, fDt);
        StepClient(fDt);
    }

    platformserver::CommunityApp& Community() { return m_pServer->GetCommunity(); }
    Nx::CtUIMail* Mail() { return dynamic_cast<Nx::CtUIMail*>(UI().GetUIMail()); }
    Nx::CtUIUpperFadeMsg* Fade() { return UI().GetUIRoom() ? UI().GetUIRoom()->GetUpperFadeMsg() : nullptr; }
    int BobsGameMoney()
    {
        Nx::Player* pMain = Region() ? Region()->GetMainPlayer() : nullptr;
        return pMain ? pMain->GetGameMoney() : -1;
    }
    // A click, then a few frames for it to land.
    void ClickOn(Nx::UIArea* pArea)
    {
        ASSERT_NE(nullptr, pArea);
        PushClick(Centre(pArea));
        Rounds(5);
    }
    void TypeInto(Nx::UIArea* pInput, const char* pcText)
    {
        ASSERT_NO_FATAL_FAILURE(ClickOn(pInput));
        PushText(pcText);
        Rounds(5);
    }
    static int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
    // Every other pixel of the region, row by row, in the open frame.
    static std::vector<std::array<int, 3>> Sample(const Nx::UIRegion& r)
    {
        std::vector<std::array<int, 3>> k;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); y += 2)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); x += 2)
                k.push_back(PixelAt(x, y));
        return k;
    }
    // Dark pixels of the region: the box writes in black on its light ground.
    static int DarkPixels(const Nx::UIRegion& r)
    {
        int iDark = 0;
        for (const std::array<int, 3>& c : Sample(r))
            iDark += c[0] + c[1] + c[2] < 200;
        return iDark;
    }

    // Bob through the login panel and the lobby's button into the room;
    // Alice's client into it too.
    void BothInTheRoom()
    {
        ASSERT_NO_FATAL_FAILURE(ReachLobbyThroughPanel("bob", "pw-bob", kBob, kBobAccount));
        PushClick(Centre(UI().FindButton(nullptr, "Room 1001")));
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return CountLines("room OnPlayerEnter") >= 1 && Dialog() && Mail() && Fade() &&
                       BobsGameMoney() == kBobsGameMoney;
            },
            1200))
            << Output() << Dump();
        m_pAlice.reset(new ClientXvfbTest::RoomFriendPeer(m_pServer->GetMasterLoginPort(),
                                                          m_pClient->GetTableCenter(), m_kDir.Path(), "alice",
                                                          kAlice, "Alice"));
        ASSERT_TRUE(m_pAlice->Initialize());
        m_pAlice->LogIn("alice", "secret");
        ASSERT_TRUE(RoundsUntil([this] { return m_pAlice->AskForRoom(kRoom, kAliceAccount); }, 600))
            << "alice's login failed with " << m_pAlice->iLoginFailure;
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return Region()->GetPlayerSystem()->GetPlayer(kAlice) != nullptr &&
                       Community().GetChat().IsOnline(kAliceAccount) &&
                       Community().GetMail().IsOnline(kAliceAccount);
            },
            600))
            << Dump();
        ASSERT_TRUE(Community().GetRelations().IsBlack(kAliceAccount, kBobAccount));
    }
    // The fading line that shows the text, faded in to the full (the
    // drawn alpha, not the one it fades to); null before.
    Nx::UILabel* FadeLineShowing(const std::string& sText)
    {
        for (int i = 1; i <= Nx::CtUIUpperFadeMsg::LINES; ++i)
        {
            Nx::UILabel* pLine = Fade()->GetLine(i);
            if (pLine && sText == pLine->GetText().c_str() && pLine->GetParent()->mRegion.GetAlpha() > 0.99f)
                return pLine;
        }
        return nullptr;
    }

    std::unique_ptr<ClientXvfbTest::RoomFriendPeer> m_pAlice;
};
} // namespace blacklistwindow

using blacklistwindow::BlackListXvfb;

TEST_F(BlackListXvfb, BobsPrivateLineAndMailToAliceAreRefusedWithTheirTexts)
{
    using namespace blacklistwindow;
    ASSERT_NO_FATAL_FAILURE(BothInTheRoom());
    const std::string sLineRefused = UI().GetText(11109).c_str();
    const std::string sMailRefused = UI().GetText(10812).c_str();
    ASSERT_EQ("对方已将您加入黑名单。", sLineRefused);
    ASSERT_EQ("邮件不符合发送规则，未能发送。", sMailRefused);

    // Bob opens the private page to Alice, as the player menu does, and
    // types a line. The top line is empty before.
    ASSERT_TRUE(RoundsUntil([this] { return Fade()->GetTextCount() == 0; }, 600));
    m_pClient->SendPrivateMsg(kAlice);
    Nx::CtUIPrivateChatChildDialog* pPage = nullptr;
    ASSERT_TRUE(PrivatePageShows(pPage)) << Dump();
    Rounds(10);
    Nx::UILabel* pTop = Fade()->GetLine(1);
    ASSERT_NE(nullptr, pTop);
    OpenFrame(SceneCamera());
    const std::vector<std::array<int, 3>> kBefore = Sample(pTop->GetParent()->mRegion);
    CloseFrame();
    ASSERT_NO_FATAL_FAILURE(TypeInto(pPage->GetInput(), "hello alice"));
    PushKey(SDL_SCANCODE_RETURN);

    // The refusal's text fades in at the top.
    ASSERT_TRUE(RoundsUntil([&] { return FadeLineShowing(sLineRefused) == pTop; }, 300))
        << "the top line shows \"" << pTop->GetText().c_str() << "\"\n"
        << Dump();
    OpenFrame(SceneCamera());
    EXPECT_TRUE(SaveFrameAs("blacklist_line.png"));
    const std::vector<std::array<int, 3>> kAfter = Sample(pTop->GetParent()->mRegion);
    CloseFrame();
    ASSERT_EQ(kBefore.size(), kAfter.size());
    int iChanged = 0;
    for (size_t i = 0; i < kBefore.size(); ++i)
        iChanged += Distance(kBefore[i], kAfter[i]) > 60;
    EXPECT_GT(iChanged, 50) << "the refusal is drawn in the top line";
    PushClick(Centre(pPage->GetCloseButton()));
    ASSERT_TRUE(RoundsUntil([&] { return !Visible(pPage->GetWindow()); }, 100)) << "the page stays";

    // Bob writes her a mail, as the player menu's send mail does.
    Nx::CtUIMail* pMail = Mail();
    m_pClient->SendMail(kAlice);
    ASSERT_TRUE(RoundsUntil([&] { return pMail->GetWriteWindow()->GetAlpha() > 0.9f; }, 200)) << Dump();
    EXPECT_EQ("Alice", std::string(pMail->GetReceiverInput()->GetText().c_str()));
    ASSERT_NO_FATAL_FAILURE(TypeInto(pMail->GetSubjectInput(), "hello"));
    ASSERT_NO_FATAL_FAILURE(TypeInto(pMail->GetLine(0), "it is bob"));
    ASSERT_NO_FATAL_FAILURE(ClickOn(pMail->GetSendButton()));
    ASSERT_TRUE(RoundsUntil([this] { return !ShownBoxes().empty(); }, 300)) << Dump();
    EXPECT_EQ(std::vector<std::string>{"消息提示: " + sMailRefused}, ShownBoxes());
    Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
    ASSERT_NE(nullptr, pBox);
    Rounds(15);
    OpenFrame(SceneCamera());
    EXPECT_TRUE(SaveFrameAs("blacklist_mail.png"));
    const int iText = DarkPixels(pBox->GetContent()->mRegion);
    CloseFrame();
    EXPECT_GT(iText, 40) << "the box's text is drawn";
    PushClick(Centre(pBox->GetButton(0)));
    ASSERT_TRUE(RoundsUntil([this] { return ShownBoxes().empty(); }, 100)) << Dump();
    // The form stays for another try.
    EXPECT_GT(pMail->GetWriteWindow()->GetAlpha(), 0.9f);

    // Nothing reached Alice, and the mail cost Bob nothing.
    Rounds(20);
    EXPECT_EQ(0, Community().GetChat().GetDeliveryCount());
    EXPECT_EQ(nullptr, m_pAlice->kChat.GetPrivateChat()->FindSession(kBob, kAlice));
    EXPECT_TRUE(Community().GetMail().BoxOf(kAliceAccount).empty());
    EXPECT_EQ(kBobsGameMoney, m_pServer->GetRegion(0).FindPlayer(kBob)->GetInt(Nx::PLAYER_INDEX_GAME_MONEY));
}
