// Chat against the platform server over 127.0.0.1, two client stages with
// their chat systems: private lines delivered to both ends and stored on
// both, a line to an absent player, channel, desk and speaker lines with the
// speaker's item taken; and lines sent past the client's checks that the
// server refuses without relaying anything. On the sample chat table, the
// speaker cost as a player's game money and bags meet it, on both sides.
#include "PlayerRoadStage.h"
#include "QuietClientUI.h"
#include "RoadStage.h"

#include "Chat.h"
#include "Items.h"
#include "Players.h"
#include "Server.h"

#include "base/FeatureHost.h"
#include "features/ChatPanels.h"
#include "features/CtChatSystem.h"
#include "features/CtItemSystem.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "tables/TableCenter.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;
using namespace Nx::chat;

namespace
{
// Ann and Bob play; Cy, under the no-speak flag, connects only to be
// refused; Robo is a robot. Bob holds one
// speaker item (the horn 1001, the first row of the install's chat table).
const char* const kChatScenario = "SERVERMANAGERID = 3;\n"
                                  "GAMEBASEID = 9;\n"
                                  "COMMUNITYID = 4;\n"
                                  "ACCOUNTS = alice, 1001, bob, 1002, cid, 1003;\n"
                                  "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                  "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 6000, 9,\n"
                                  "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 6000, 9,\n"
                                  "          7, 1003, \"Cy\", 12, 0, 0, 0, 500, 6000, 9,\n"
                                  "          9, 0, \"Robo\", 1, 0, 1, 0, 0, 0, 9;\n"
                                  "ITEMBAGS = 1002, 0, 4;\n"
                                  "ITEMS = 1002, 0, 0, 1001, 1;\n"
                                  "NOSPEAK = 1003;\n";

// What a player sees: chat lines, fading messages, notices.
class ChatSeenUI : public QuietClientUI, public Nx::IChatPanel, public Nx::IMessageNoticePanel
{
public:
    void ShowUpperFadeMsg(const char* pc) override { seen.push_back(std::string("fade ") + pc); }
    Nx::IChatPanel* GetUIChatPanel() override { return this; }
    Nx::IMessageNoticePanel* GetUIMessageNotices() override { return this; }
    void AddChatMsg(int iChannel, int iID, const std::string& sName, const std::string& sText) override
    {
        seen.push_back("chat " + std::to_string(iChannel) + " " + std::to_string(iID) + " " + sName + ": " +
                       sText);
    }
    int GetChatChannel() const override { return 0; }
    void AddMessageNotice(int iSend, const std::string& sSend, int iRecv, const std::string& sRecv) override
    {
        seen.push_back("notice " + std::to_string(iSend) + " " + sSend + " " + std::to_string(iRecv) + " " +
                       sRecv);
    }
    bool Saw(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }

    std::vector<std::string> seen;
};

class RoadPlayer : public Nx::Player
{
public:
    RoadPlayer(int iID, const std::string& sName) : Nx::Player(nullptr), m_iID(iID), m_sName(sName) {}
    int GetPlayerID() const override { return m_iID; }
    int GetGameMoney() const override { return 1000000; }
    void GetPlayerName(std::string& s) const override { s = m_sName; }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}

private:
    int m_iID;
    std::string m_sName;
};

// A stage with a chat system whose host is the stage's stubs; the client's
// own checks always pass (bags said to hold every item), so the server's
// decide.
struct ChatPeer : public Nx::FeatureHost
{
    ChatPeer(int iPort, int iID, const std::string& sName, const std::string& sAccount,
             const std::string& sRoot, Nx::CtTableCenter* pTables)
        : kStage(iPort), kPlayer(iID, sName), m_pTables(pTables), kChat(Access(sAccount, sRoot))
    {
        kChat.SetFeatureHost(this);
        kChat.SetRoomPanels(&kUI);
        kStage.RegisterSystem(&kChat);
    }
    ~ChatPeer() override { kStage.UnregisterSystem(&kChat); }
    static ChatRoomAccess Access(const std::string& sAccount, const std::string& sRoot)
    {
        ChatRoomAccess k;
        k.fnHasItemOfType = [](int) { return true; };
        k.sStoreRoot = sRoot;
        k.sAccount = sAccount.c_str();
        return k;
    }
    Nx::ClientUI* GetUI() override { return &kUI; }
    Nx::CtTableCenter* GetTables() override { return m_pTables; }
    Nx::Player* GetMainPlayer() override { return &kPlayer; }
    bool SendToRegion(TDsMsg& msg) override { return kStage.SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return kStage.SendToCommunity(&msg); }
    int StoredRows()
    {
        CppSQLite3DB* pDB = kChat.GetPrivateChat()->GetStore();
        return pDB ? pDB->ExecuteScalar("SELECT COUNT(*) FROM PrivateChat") : -1;
    }

    ChatSeenUI kUI;
    RegionStage kStage;
    RoadPlayer kPlayer;
    Nx::CtTableCenter* m_pTables;
    SCtChatSystem kChat;
};

// Ann's stage as the region stage has her: the main player's game money as
// the server syncs it and the item system's bags, which the chat system's
// own speaker walk reads.
class SpeakerStage : public HostRoadStage
{
public:
    SpeakerStage(int iPort, Nx::CtTableCenter& kTables, const std::string& sTables)
        : HostRoadStage(iPort, 5, kTables), kChat(Access(sTables)),
          m_kItems(&kUI, &kTables, kTables.GetTextTable(), sTables, m_kInfo)
    {
        m_kItems.SetFeatureHost(this);
        RegisterSystem(&m_kItems);
        Host(kChat, &kUI);
    }
    ~SpeakerStage() override
    {
        UnregisterSystem(&kChat);
        UnregisterSystem(&m_kItems);
    }
    ChatRoomAccess Access(const std::string& sRoot)
    {
        ChatRoomAccess k;
        k.fnHasItemOfType = [this](int iType) { return m_kItems.HasItemOfType(uint32_t(iType)); };
        k.sStoreRoot = sRoot;
        k.sAccount = "alice";
        return k;
    }
    void OnMainPlayer() override { m_kItems.RequestItemContent(); }
    bool Ready(int iGameMoney)
    {
        return m_kItems.IsPackageReady() && m_kPlayers.GetMainPlayer() != nullptr &&
               m_kPlayers.GetMainPlayer()->GetGameMoney() == iGameMoney;
    }

    Nx::ClientUI* GetUI() override { return &kUI; }

    ChatSeenUI kUI;
    // Its access reads m_kItems only once a line is sent.
    SCtChatSystem kChat;

private:
    Nx::item::ItemInfoManager m_kInfo;
    Nx::item::CtItemSystem m_kItems;
};

class ChatRoadTest : public TextTablesRoad
{
protected:
    void DropPeers() override
    {
        m_kPeers.clear();
        m_pSpeaker.reset();
    }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kPeers)
            p->kStage.Step(m_iCount, fDt);
        if (m_pSpeaker)
            m_pSpeaker->Step(m_iCount, fDt);
    }
    ChatCommunityService& Relay() { return m_pServer->GetCommunity().GetChat(); }
    ChatRegionService& Region() { return m_pServer->GetRegion(0).GetChat(); }

    ChatPeer& Join(int iAccountID, int iPlayerID, const std::string& sName, const std::string& sAccount)
    {
        m_kPeers.push_back(std::make_unique<ChatPeer>(m_pServer->GetMasterLoginPort(), iPlayerID, sName,
                                                      sAccount, m_kDir.Path(), &m_kTables));
        ChatPeer& c = *m_kPeers.back();
        EXPECT_TRUE(c.kStage.Initialize());
        EXPECT_TRUE(c.kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(
            RoundsUntil([&] { return Relay().IsOnline(iAccountID) && Region().IsOnline(iAccountID); }));
        return c;
    }

    void SetUp() override
    {
        TextTablesRoad::SetUp();
        // Texts for the chat's ids.
        ASSERT_NO_FATAL_FAILURE(StartWithTexts({{11001, 11009}, {11101, 11116}}, kChatScenario, "chat.cfg"));
    }

    // A server of its own scenario in place of the fixture's, Ann's stage
    // on it once her bags and game money have reached it.
    void Restart(const std::string& sScenario, int iGameMoney)
    {
        DropPeers();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pServer.reset();
        m_kScenario = platformserver::Scenario();
        std::string sError;
        ASSERT_TRUE(ParseScenario(sScenario, "speaker.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_NE(nullptr, m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([&] { return m_pServer->IsReady(); }));
        m_pSpeaker =
            std::make_unique<SpeakerStage>(m_pServer->GetMasterLoginPort(), m_kTables, m_kDir / "table");
        ASSERT_TRUE(m_pSpeaker->Initialize());
        ASSERT_TRUE(m_pSpeaker->GetMasterLoginConnection()->Go(false, false, true, true));
        ASSERT_TRUE(RoundsUntil([&] { return m_pSpeaker->Ready(iGameMoney) && Region().IsOnline(1001); }));
    }

    std::vector<std::unique_ptr<ChatPeer>> m_kPeers;
    std::unique_ptr<SpeakerStage> m_pSpeaker;
};
} // namespace

TEST_F(ChatRoadTest, PrivateLinesReachBothEndsAndAreStoredOnBoth)
{
    ChatPeer& a = Join(1001, 5, "Ann", "alice");
    ChatPeer& b = Join(1002, 6, "Bob", "bob");
    ASSERT_TRUE(a.kChat.SendPrivateMsg("hello bob", 6, "Bob", 0, ""));
    ASSERT_TRUE(RoundsUntil([&] { return a.StoredRows() == 1 && b.StoredRows() == 1; }));
    // Bob had no page: a notice first.
    EXPECT_TRUE(b.kUI.Saw("notice 5 Ann 6 Bob"));
    SCtPrivateChatSession* pSession = b.kChat.GetPrivateChat()->FindSession(5, 6);
    ASSERT_NE(nullptr, pSession);
    EXPECT_EQ("hello bob", pSession->GetLines().front().sText);
    EXPECT_EQ(5, pSession->GetLines().front().iSendID);
    EXPECT_EQ(2, Relay().GetDeliveryCount());

    // A line to a player who is not connected: result 2's text, nothing relayed.
    ASSERT_TRUE(a.kChat.SendPrivateMsg("anyone?", 7, "Cy", 0, ""));
    ASSERT_TRUE(RoundsUntil([&] { return a.kUI.Saw("fade t11107"); }));
    EXPECT_EQ(2, Relay().GetDeliveryCount());
}

TEST_F(ChatRoadTest, ChannelDeskAndSpeakerLinesReachWhoTheyShould)
{
    ChatPeer& a = Join(1001, 5, "Ann", "alice");
    ChatPeer& b = Join(1002, 6, "Bob", "bob");
    ASSERT_TRUE(a.kChat.SendGroupMsg("hi all", CHANNEL_GENERAL, 0));
    ASSERT_TRUE(RoundsUntil([&] { return b.kUI.Saw("chat 0 5 Ann: hi all"); }));

    // Bob sits at another desk: Ann's desk line reaches Ann alone.
    m_pServer->GetRegion(0).FindPlayer(6)->SetInt(Nx::PLAYER_INDEX_DESK_ID, 3);
    ASSERT_TRUE(a.kChat.SendGroupMsg("desk talk", CHANNEL_DESK, 0));
    ASSERT_TRUE(RoundsUntil([&] { return a.kUI.Saw("chat 2 5 Ann: desk talk"); }));
    Settle();
    EXPECT_FALSE(b.kUI.Saw("chat 2 5 Ann: desk talk"));

    // Bob's speaker line: both hear it, and his item is gone.
    ItemService* pItems = m_pServer->GetRegion(0).GetItems();
    ASSERT_NE(nullptr, pItems);
    ASSERT_TRUE(pItems->HasType(1002, 1001));
    ASSERT_TRUE(b.kChat.SendBroadcastMsg("loud", 0));
    ASSERT_TRUE(RoundsUntil(
        [&] { return a.kUI.Saw("chat 1 0 t11002Bob: loud") && b.kUI.Saw("chat 1 0 t11002Bob: loud"); }));
    EXPECT_FALSE(pItems->HasType(1002, 1001));
}

TEST_F(ChatRoadTest, LinesPastTheClientsChecksAreRefusedAndNothingIsRelayed)
{
    FileReports reports;
    ChatPeer& a = Join(1001, 5, "Ann", "alice");
    ChatPeer& b = Join(1002, 6, "Bob", "bob");
    // Ann holds no speaker item (her client believes she does).
    ASSERT_TRUE(a.kChat.SendBroadcastMsg("free?", 0));
    ASSERT_TRUE(RoundsUntil([&] { return a.kUI.Saw("chat 1 0 t11001: t11005"); }));
    // A robot's id from a player without the GM right: refused without a
    // word on a channel (the client has no text for it), with the plain
    // failure text for a speaker line.
    ASSERT_TRUE(a.kChat.SendGroupMsg("as robot", CHANNEL_GENERAL, 9));
    SChatClRgMsgBroadcast kRobotSpeaker;
    kRobotSpeaker.m_iPlayerID = 9;
    kRobotSpeaker.m_strText = "as robot";
    ASSERT_TRUE(a.SendToRegion(kRobotSpeaker));
    ASSERT_TRUE(RoundsUntil([&] { return a.kUI.Saw("chat 1 0 t11001: t11007"); }));
    EXPECT_FALSE(a.kUI.Saw("chat 0 0 [FF0000]系统: t11006"));
    // A private line naming Cy as its sender.
    SChatMsgPrivate kForged;
    kForged.m_iRecvID = 6;
    kForged.m_iSendID = 7;
    kForged.m_strText = "from cy";
    ASSERT_TRUE(a.SendToCommunity(kForged));
    ASSERT_TRUE(RoundsUntil([&] { return a.kUI.Saw("fade t11112"); }));
    Settle();
    EXPECT_EQ(0, Relay().GetDeliveryCount());
    EXPECT_EQ(0, Region().GetDeliveryCount());
    EXPECT_EQ(0, b.StoredRows());
    for (const std::string& s : b.kUI.seen)
        EXPECT_EQ(std::string::npos, s.find("chat")) << s;
}

TEST_F(ChatRoadTest, TheServerHoldsTheFloodAndNoSpeakGatesOfThePanelItself)
{
    ChatPeer& a = Join(1001, 5, "Ann", "alice");
    ChatPeer& b = Join(1002, 6, "Bob", "bob");
    ChatPeer& c = Join(1003, 7, "Cy", "cid");
    // Two lines at once, past the chat panel's one-second timer.
    ASSERT_TRUE(a.kChat.SendGroupMsg("first", CHANNEL_GENERAL, 0));
    ASSERT_TRUE(a.kChat.SendGroupMsg("second", CHANNEL_GENERAL, 0));
    ASSERT_TRUE(RoundsUntil([&] { return a.kUI.Saw("chat 0 0 [FF0000]系统: t11006"); }));
    Settle();
    EXPECT_TRUE(b.kUI.Saw("chat 0 5 Ann: first"));
    EXPECT_FALSE(b.kUI.Saw("chat 0 5 Ann: second"));
    // A second on, the channel takes Ann's line again.
    ASSERT_TRUE(a.kChat.SendGroupMsg("third", CHANNEL_GENERAL, 0));
    ASSERT_TRUE(RoundsUntil([&] { return b.kUI.Saw("chat 0 5 Ann: third"); }));

    // Cy is under the no-speak flag, which his client does not know of.
    const int iDelivered = Relay().GetDeliveryCount() + Region().GetDeliveryCount();
    ASSERT_TRUE(c.kChat.SendGroupMsg("muted", CHANNEL_GENERAL, 0));
    ASSERT_TRUE(c.kChat.SendGroupMsg("muted desk", CHANNEL_DESK, 0));
    ASSERT_TRUE(c.kChat.SendPrivateMsg("muted private", 5, "Ann", 0, ""));
    ASSERT_TRUE(RoundsUntil([&] { return c.kUI.Saw("fade t11108"); }));
    Settle();
    EXPECT_EQ(iDelivered, Relay().GetDeliveryCount() + Region().GetDeliveryCount());
    for (const ChatPeer* p : {&a, &b})
        for (const std::string& s : p->kUI.seen)
            EXPECT_EQ(std::string::npos, s.find("muted")) << s;
}

TEST_F(ChatRoadTest, TheSampleTableAsksForAHornAndTheGameMoneyItNames)
{
    // Ann's game money, whether her bag holds two horns beside the rename
    // card, and the text she is told (0: the line goes out).
    struct Case
    {
        int iGameMoney;
        bool bHorn;
        int iText;
    };
    const Case kCases[] = {
        {999, false, 11008},  {999, true, 11008}, {1000, false, 11005}, {4999, false, 11005},
        {6000, false, 11005}, {1000, true, 0},    {4999, true, 0},
    };
    for (const Case& k : kCases)
    {
        SCOPED_TRACE("game money " + std::to_string(k.iGameMoney) + (k.bHorn ? ", horns" : ", no horn"));
        const std::string sScenario = "SERVERMANAGERID = 3;\nGAMEBASEID = 9;\nCOMMUNITYID = 4;\n"
                                      "ACCOUNTS = alice, 1001;\n"
                                      "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                      "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, " +
                                      std::to_string(k.iGameMoney) +
                                      ", 9;\n"
                                      "ITEMBAGS = 1001, 0, 4;\n"
                                      "ITEMS = 1001, 0, 0, 3002, 1" +
                                      (k.bHorn ? ", 1001, 0, 1, 1001, 2" : "") + ";\n";
        ASSERT_NO_FATAL_FAILURE(Restart(sScenario, k.iGameMoney));
        SpeakerStage& s = *m_pSpeaker;
        ItemService& kItems = *m_pServer->GetRegion(0).GetItems();
        const bool bSent = s.kChat.SendBroadcastMsg("loud", 0);
        EXPECT_EQ(k.iText == 0, bSent);
        if (k.iText == 0)
        {
            ASSERT_TRUE(RoundsUntil([&] { return s.kUI.Saw("chat 1 0 t11002Ann: loud"); }));
            // One horn, and neither the rename card nor game money.
            EXPECT_EQ(1u, kItems.CountOf(1001, 1001));
            EXPECT_EQ(1u, kItems.CountOf(1001, 3002));
            EXPECT_EQ(k.iGameMoney,
                      m_pServer->GetRegion(0).FindPlayer(5)->GetInt(Nx::PLAYER_INDEX_GAME_MONEY));
            continue;
        }
        // The client's own walk tells it; the same line past that walk is
        // refused by the server for the same cause, and nothing is taken.
        const std::string sText = ": t" + std::to_string(k.iText);
        ASSERT_EQ(1u, s.kUI.seen.size());
        EXPECT_EQ("chat 1 0 t11001" + sText, s.kUI.seen[0]);
        SChatClRgMsgBroadcast kPast;
        kPast.m_strText = "loud";
        ASSERT_TRUE(s.SendToRegion(kPast));
        ASSERT_TRUE(RoundsUntil([&] { return s.kUI.seen.size() == 2u; }));
        const std::string& sServer = s.kUI.seen[1];
        EXPECT_EQ(sText, sServer.substr(sServer.size() - std::min(sServer.size(), sText.size()))) << sServer;
        EXPECT_EQ(0, Region().GetDeliveryCount());
        EXPECT_EQ(k.bHorn ? 2u : 0u, kItems.CountOf(1001, 1001));
        EXPECT_EQ(1u, kItems.CountOf(1001, 3002));
    }
}
