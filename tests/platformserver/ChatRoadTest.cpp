// Chat against the platform server over 127.0.0.1, two client stages with
// their chat systems: private lines delivered to both ends and stored on
// both, a line to an absent player, channel, desk and speaker lines with the
// speaker's item taken; and lines sent past the client's checks that the
// server refuses without relaying anything.
#include "QuietClientUI.h"
#include "RoadStage.h"

#include "Chat.h"
#include "Items.h"
#include "Players.h"
#include "Server.h"

#include "base/FeatureHost.h"
#include "features/ChatPanels.h"
#include "features/CtChatSystem.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "tables/TableCenter.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;
using namespace Nx::chat;

namespace
{
typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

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

class ChatRoadTest : public RoadFixture
{
protected:
    void DropPeers() override { m_kPeers.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kPeers)
            p->kStage.Step(m_iCount, fDt);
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
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            Round();
    }

    void SetUp() override
    {
        RoadFixture::SetUp();
        // The sample tables, with texts "t<id>" for the chat's ids.
        const std::string sTables = m_kDir / "table";
        std::vector<int> kIDs;
        for (int i = 11001; i <= 11009; ++i)
            kIDs.push_back(i);
        for (int i = 11101; i <= 11116; ++i)
            kIDs.push_back(i);
        ASSERT_TRUE(SampleTablesWithTexts(sTables, kIDs));
        ASSERT_TRUE(m_kTables.Load(sTables.c_str(), 0));
        std::string sError;
        ASSERT_TRUE(ParseScenario(kChatScenario, "chat.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_NE(nullptr, m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([&] { return m_pServer->IsReady(); }));
    }

    dvtest::ScratchFolder m_kDir;
    Nx::CtTableCenter m_kTables;
    std::vector<std::unique_ptr<ChatPeer>> m_kPeers;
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
