// The room's chat drawn for real (Mesa under Xvfb) in a whole client against
// the local platform server over 127.0.0.1. Player B is the client in the
// test process with the program's engine objects and the lobby UI (its chat
// panel and private chat dialog from the install's layouts); player A is a
// client stage of its own with the chat system and no UI. A speaks on the
// general channel and privately; B's windows show both, B answers by typing
// into the private page (SDL key and text events) and A receives the answer.
// The frame is saved as chatui_room.png in the folder the test program
// started in.
#include "RoomRoadPeer.h"

#include "ChatTestSupport.h"

#include "Chat.h"
#include "Rooms.h"

#include "features/CtChatSystem.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIPrivateChat.h"

#include "ui/NxUIInput.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Player A: a stage of its own that takes the room, with the chat system
// on its stubs and a recording UI.
class ChatRoadPeer : public ClientXvfbTest::RoomPeer
{
public:
    ChatRoadPeer(int iPort, Nx::CtTableCenter* pTables, const std::string& sRoot)
        : RoomPeer(iPort, pTables), kUI(calls), kPlayer(6, "Amy"), kChat(Access(sRoot))
    {
        Take(kChat);
    }
    ~ChatRoadPeer() override { UnregisterSystem(&kChat); }
    Nx::ClientUI* GetUI() override { return &kUI; }
    Nx::Player* GetMainPlayer() override { return &kPlayer; }

    ClientTest::Calls calls;
    ChatTest::ChatUI kUI;
    ChatTest::ChatPlayer kPlayer;

private:
    static Nx::chat::ChatRoomAccess Access(const std::string& sRoot)
    {
        Nx::chat::ChatRoomAccess k;
        k.sStoreRoot = sRoot;
        k.sAccount = "bob";
        return k;
    }

public:
    Nx::chat::SCtChatSystem kChat;
};

class ChatUIRoadXvfb : public ClientXvfbTest::RoomRoadWithPeer<ChatRoadPeer>
{
protected:
    ChatUIRoadXvfb() { m_bRealChat = true; }
    const char* Scenario() const override { return m_sScenario.c_str(); }
    const char* ScenarioName() const override { return "chatui.cfg"; }
    void InstallPanels(Nx::CtUISystem& kUI) override { Nx::InstallChatPanels(kUI); }

    Nx::CtUIChat* Chat() { return UI().GetUIChat(); }
    Nx::CtUIPrivateChatDialog* Dialog()
    {
        return RoomPanel<Nx::CtUIPrivateChatDialog>(Nx::CtUIRoom::PRIVATE_CHAT_DIALOG);
    }
    static std::vector<std::string> Paragraphs(const Nx::UITextArea* pArea)
    {
        std::vector<std::string> kOut;
        for (uint32_t i = 0; pArea && i < pArea->mParagraphs.Count(); ++i)
            kOut.push_back(Nx::String(pArea->mParagraphs[i].mText).c_str());
        return kOut;
    }
    static bool Holds(const std::vector<std::string>& kLines, const std::string& sLine)
    {
        for (const std::string& s : kLines)
            if (s == sLine)
                return true;
        return false;
    }

    const std::string m_sScenario = ClientXvfbTest::TwoPlayerRoomScenario("");
};
} // namespace

TEST_F(ChatUIRoadXvfb, APlayersLinesReachTheWindowsAndTheTypedAnswerReachesHim)
{
    // B logs in first (alice), enters room 8 and has its chat windows.
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil([this] { return Region() && Chat() && Chat()->GetFrame(); }, 600))
        << "region " << (Region() != nullptr) << ", chat panel " << (Chat() != nullptr) << "\n"
        << Dump();
    ASSERT_NE(nullptr, Dialog());
    ASSERT_NE(nullptr, Dialog()->GetTemplate()) << Dump();

    // A connects (bob) and joins the room.
    m_pPeer.reset(
        new ChatRoadPeer(m_pServer->GetMasterLoginPort(), m_pClient->GetTableCenter(), m_kDir.Path()));
    ASSERT_NO_FATAL_FAILURE(PeerEntersRoomEight());

    ASSERT_TRUE(RoundsUntil([this] { return m_pServer->GetCommunity().GetChat().IsOnline(1001); }, 600));
    ASSERT_TRUE(RoundsUntil([this] { return m_pServer->GetRegion(0).GetChat().IsOnline(1002); }, 600))
        << [this]
    {
        std::string s;
        for (const platformserver::EnterRecord& r : m_pServer->GetGamebase().GetRooms().GetEntries())
            s += "entry of player " + std::to_string(r.iPlayerID) + " to " + std::to_string(r.iRegionID) +
                 ": " + std::to_string(r.iResult) + "\n";
        return s + "region stub " + std::to_string(m_pPeer->GetRegionStub() != nullptr);
    }();
    ASSERT_TRUE(RoundsUntil([this] { return m_pServer->GetCommunity().GetChat().IsOnline(1002); }, 600));

    // A's general line and private line.
    ASSERT_TRUE(m_pPeer->kChat.SendGroupMsg("hello room", Nx::chat::CHANNEL_GENERAL, 0));
    ASSERT_TRUE(m_pPeer->kChat.SendPrivateMsg("psst bee", 5, "Bee", 0, ""));
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            Nx::chat::SCtChatSystem* pChat =
                dynamic_cast<Nx::chat::SCtChatSystem*>(Region()->GetChatSystem());
            return Holds(Paragraphs(Chat()->GetArea(Nx::CtUIChat::CHANNEL_GENERAL)), "Amy: hello room") &&
                   pChat && pChat->GetPrivateChat()->FindSession(6, 5) != nullptr;
        },
        200))
        << Dump();

    // B opens the chat with A (as the player's menu does) and answers by typing.
    m_pClient->SendPrivateMsg(6);
    Nx::CtUIPrivateChatChildDialog* pPage = Dialog()->GetPage(0);
    ASSERT_NE(nullptr, pPage);
    Rounds(15);
    ASSERT_NE(nullptr, pPage->GetInput());
    PushClick(Centre(pPage->GetInput()));
    Rounds(3);
    PushText("hi amy");
    PushKey(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            Nx::chat::SCtPrivateChatSession* pSession = m_pPeer->kChat.GetPrivateChat()->FindSession(5, 6);
            return pSession && !pSession->GetLines().empty() &&
                   pSession->GetLines().front().sText == "hi amy";
        },
        200))
        << Dump();
    EXPECT_EQ(5, m_pPeer->kChat.GetPrivateChat()->FindSession(5, 6)->GetLines().front().iSendID);
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            const std::vector<std::string> k = Paragraphs(pPage->GetArea());
            return k.size() == 4u;
        },
        200));
    const std::vector<std::string> kPage = Paragraphs(pPage->GetArea());
    EXPECT_EQ("psst bee", kPage[1].substr(kPage[1].size() - 8)) << kPage[1];
    EXPECT_EQ("hi amy", kPage[3].substr(kPage[3].size() - 6)) << kPage[3];

    // The frame as the window shows it: the general line in its colour.
    Rounds(15);
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("chatui_room.png"));
    const Nx::UIRegion& r = Chat()->GetArea(Nx::CtUIChat::CHANNEL_GENERAL)->mRegion;
    int iTextColoured = 0;
    for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
        for (int x = int(r.GetLeft()); x < int(r.GetLeft()) + 200 && x < WIDTH; ++x)
        {
            const std::array<int, 3> c = PixelAt(x, y);
            // The general colour: red 255, green 240, blue 110.
            iTextColoured += c[0] > 200 && c[1] > 180 && c[2] < 170;
        }
    CloseFrame();
    EXPECT_GT(iTextColoured, 20) << "the general line is drawn in the general colour";
}
