// Game-master commands and prop actions against the platform server over
// 127.0.0.1, two client stages with their chat and game-master systems:
// a GM's "#sy" line reaches every client as a system broadcast and its
// answer comes back as a "GM" line; a command from an account without the
// right is refused and broadcasts nothing; a kick takes the actor's prop
// and clears the target's seat; a no-speak card silences the target's next
// channel line; and actions sent past the client's checks (no props, no
// gold, inside the kick interval) change nothing.
#include "QuietClientUI.h"
#include "RoadStage.h"

#include "Chat.h"
#include "GM.h"
#include "Items.h"
#include "Matches.h"
#include "Players.h"
#include "Server.h"

#include "base/FeatureHost.h"
#include "base/Settings.h"
#include "features/ChatPanels.h"
#include "features/CtChatSystem.h"
#include "features/CtPetitionSystem.h"
#include "features/GMMsg.h"
#include "features/MatchMsg.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "script/ScriptFile.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;

namespace
{
typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> GMRoadFixture;

// Ann is a game master holding a kick prop (2001) and a card (2002) and
// little game money; Bob has neither right nor props.
const char* const kGMScenario = "SERVERMANAGERID = 3;\n"
                                "GAMEBASEID = 9;\n"
                                "COMMUNITYID = 4;\n"
                                "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 1, 500, 50, 9,\n"
                                "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 50, 9;\n"
                                "ITEMBAGS = 1001, 0, 4;\n"
                                "ITEMS = 1001, 0, 0, 2001, 1, 1001, 0, 1, 2002, 1;\n"
                                "GMCOMMANDS = 1, \"sy\", 1, 2, \"lie\", 1;\n";

bool GMRoadReported(const FileReports& reports, const std::string& sWords)
{
    for (const FileReport& r : reports.All())
        if (r.sText.find(sWords) != std::string::npos)
            return true;
    return false;
}

class GMSeenUI : public QuietClientUI, public Nx::IChatPanel
{
public:
    Nx::IChatPanel* GetUIChatPanel() override { return this; }
    void ShowHorScrollMsg(const char* pc) override { seen.push_back(std::string("scroll ") + pc); }
    void AddChatMsg(int iChannel, int iID, const std::string& sName, const std::string& sText) override
    {
        seen.push_back("chat " + std::to_string(iChannel) + " " + std::to_string(iID) + " " + sName + ": " +
                       sText);
    }
    int GetChatChannel() const override { return 0; }
    bool Saw(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }

    std::vector<std::string> seen;
};

class GMRoadPlayer : public Nx::Player
{
public:
    GMRoadPlayer(int iID, int iRight) : Nx::Player(nullptr), m_iID(iID), m_iRight(iRight) {}
    int GetPlayerID() const override { return m_iID; }
    int GetGMRight() const override { return m_iRight; }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}

private:
    int m_iID;
    int m_iRight;
};

// A stage with the chat and the game-master systems; the host is the
// stage's stubs, without tables (texts read empty).
struct GMPeer : public Nx::FeatureHost
{
    GMPeer(int iPort, int iID, int iRight, const std::string& sRoot)
        : kStage(iPort), kPlayer(iID, iRight), kChat(Access(sRoot)), kPetition(&kChat, sRoot)
    {
        kChat.SetFeatureHost(this);
        kPetition.SetFeatureHost(this);
        kChat.SetRoomPanels(&kUI);
        kPetition.SetRoomPanels(&kUI);
        kStage.RegisterSystem(&kChat);
        kStage.RegisterSystem(&kPetition);
    }
    ~GMPeer() override
    {
        kStage.UnregisterSystem(&kPetition);
        kStage.UnregisterSystem(&kChat);
    }
    static Nx::chat::ChatRoomAccess Access(const std::string& sRoot)
    {
        Nx::chat::ChatRoomAccess k;
        k.sStoreRoot = sRoot;
        return k;
    }
    Nx::ClientUI* GetUI() override { return &kUI; }
    Nx::CtTableCenter* GetTables() override { return nullptr; }
    Nx::Player* GetMainPlayer() override { return &kPlayer; }
    bool SendToRegion(TDsMsg& msg) override { return kStage.SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return kStage.SendToCommunity(&msg); }
    bool SendToGamebase(TDsMsg& msg) override { return kStage.SendToGamebase(&msg); }

    GMSeenUI kUI;
    RegionStage kStage;
    GMRoadPlayer kPlayer;
    Nx::chat::SCtChatSystem kChat;
    Nx::gm::CtPetitionSystem kPetition;
};

class GMActionRoadTest : public GMRoadFixture
{
protected:
    void DropPeers() override { m_kPeers.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kPeers)
            p->kStage.Step(m_iCount, fDt);
    }
    GMService& GM() { return m_pServer->GetGamebase().GetGM(); }
    RegionApp& Region() { return m_pServer->GetRegion(0); }
    MatchRecorder& Matches() { return Region().GetMatches(); }

    GMPeer& Join(int iAccountID, int iPlayerID, int iRight)
    {
        m_kPeers.push_back(
            std::make_unique<GMPeer>(m_pServer->GetMasterLoginPort(), iPlayerID, iRight, m_kDir.Path()));
        GMPeer& c = *m_kPeers.back();
        EXPECT_TRUE(c.kStage.Initialize());
        EXPECT_TRUE(c.kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil(
            [&]
            {
                return m_pServer->GetCommunity().GetChat().IsOnline(iAccountID) &&
                       Region().GetChat().IsOnline(iAccountID);
            }));
        return c;
    }
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            Round();
    }
    // An action as a client would send it, past any check of the client.
    static Nx::SMCMSG_MATCH_ACTION Action(int iTarget, int iAction, int iDesk, int iSeat)
    {
        Nx::SMCMSG_MATCH_ACTION k;
        k.m_iTargetID = iTarget;
        k.m_iAction = iAction;
        k.m_iMatchID = 9;
        k.m_iDeskID = iDesk;
        k.m_iSeatID = iSeat;
        return k;
    }
    void Seat(int iPlayerID, int iDesk, int iSeat)
    {
        ServerPlayerObject* p = Region().FindPlayer(iPlayerID);
        ASSERT_NE(nullptr, p);
        p->SetInt(Nx::PLAYER_INDEX_DESK_ID, iDesk);
        p->SetInt(Nx::PLAYER_INDEX_SEAT_ID, iSeat);
    }

    void SetUp() override
    {
        GMRoadFixture::SetUp();
        // The shipped command table, plain text.
        Pathes::Instance().script = DV_SOURCE_DIR "/data/lobby/script/";
        ASSERT_TRUE(Nx::SetScriptKeys(Nx::ScriptKeys{0x5C7E1A2B, 7, 'A', 'Z'}));
        std::string sError;
        ASSERT_TRUE(ParseScenario(kGMScenario, "gm.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_NE(nullptr, m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([&] { return m_pServer->IsReady(); }));
    }
    void TearDown() override
    {
        GMRoadFixture::TearDown();
        Nx::ResetScriptKeys();
        Pathes::Instance().Reset();
    }

    dvtest::ScratchFolder m_kDir;
    std::vector<std::unique_ptr<GMPeer>> m_kPeers;
};
} // namespace

TEST_F(GMActionRoadTest, AGMsBroadcastReachesEveryClientAndARawCommandWithoutTheRightDoesNothing)
{
    GMPeer& a = Join(1001, 5, 1);
    GMPeer& b = Join(1002, 6, 0);
    ASSERT_TRUE(a.kChat.PreProcessCmd("#sy hello"));
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            return a.kUI.Saw("chat 1 0 : hello") && b.kUI.Saw("chat 1 0 : hello") &&
                   b.kUI.Saw("scroll hello") && a.kUI.Saw("chat 0 0 GM: sy hello");
        }));
    EXPECT_EQ(1, GM().GetCommandsTaken());

    // Bob's client keeps the line a chat line; sent raw, the server refuses.
    EXPECT_FALSE(b.kChat.PreProcessCmd("#sy mine"));
    Nx::gm::SGMMSG_GMCMD_REQ kRaw;
    kRaw.m_uIndex = 1;
    kRaw.m_strArgs = "mine";
    kRaw.m_bFlag = true;
    ASSERT_TRUE(b.SendToGamebase(kRaw));
    ASSERT_TRUE(RoundsUntil([&] { return b.kUI.Saw("chat 0 0 GM: refused: 1"); }));
    Settle();
    EXPECT_EQ(1, GM().GetCommandsRefused());
    EXPECT_FALSE(a.kUI.Saw("chat 1 0 : mine"));
    EXPECT_FALSE(b.kUI.Saw("chat 1 0 : mine"));

    // A chat line to a game master is answered, and the next may go.
    ASSERT_TRUE(a.kPetition.ChatToGM(0, 0, "help"));
    ASSERT_TRUE(RoundsUntil([&] { return !a.kPetition.IsChatPending(); }));
    EXPECT_EQ((std::vector<std::string>{"chat 1001 help"}), GM().GetPetitions());
    EXPECT_TRUE(GM().PushReply(1001, "on my way"));
    EXPECT_TRUE(GM().PushResolved(1001, 7));
    EXPECT_FALSE(GM().PushReply(1003, "nobody"));
}

TEST_F(GMActionRoadTest, ActionsAreTakenOrRefusedByTheServer)
{
    FileReports reports;
    GMPeer& a = Join(1001, 5, 1);
    GMPeer& b = Join(1002, 6, 0);
    ItemService* pItems = Region().GetItems();
    ASSERT_NE(nullptr, pItems);
    Seat(6, 3, 2);

    // A kicks B with the kick prop: B's seat clears, A's prop is gone.
    Nx::SMCMSG_MATCH_ACTION kKick = Action(6, 1, 3, 2);
    ASSERT_TRUE(a.SendToRegion(kKick));
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetActionsTaken() == 1; }));
    EXPECT_EQ(0, Region().FindPlayer(6)->GetInt(Nx::PLAYER_INDEX_DESK_ID));
    EXPECT_EQ(0, Region().FindPlayer(6)->GetInt(Nx::PLAYER_INDEX_SEAT_ID));
    EXPECT_FALSE(pItems->HasType(1001, 2001));

    // Inside the interval, with a new prop: nothing changes.
    Seat(6, 3, 2);
    ASSERT_TRUE(pItems->Grant(1001, 2001, 1));
    ASSERT_TRUE(a.SendToRegion(kKick));
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetActionRefusals() == 1; }));
    EXPECT_EQ(3, Region().FindPlayer(6)->GetInt(Nx::PLAYER_INDEX_DESK_ID));
    EXPECT_TRUE(pItems->HasType(1001, 2001));
    EXPECT_TRUE(GMRoadReported(reports, "inside the kick interval"));

    // B has neither props nor gold (50 of 100): a kick and a card on A
    // change nothing.
    Seat(5, 4, 1);
    Nx::SMCMSG_MATCH_ACTION kBack = Action(5, 1, 4, 1);
    Nx::SMCMSG_MATCH_ACTION kPig = Action(5, 5, 4, 1);
    ASSERT_TRUE(b.SendToRegion(kBack));
    ASSERT_TRUE(b.SendToRegion(kPig));
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetActionRefusals() == 3; }));
    EXPECT_EQ(4, Region().FindPlayer(5)->GetInt(Nx::PLAYER_INDEX_DESK_ID));
    EXPECT_EQ(0, Region().FindPlayer(5)->GetInt(Nx::PlayerBuffIndex(1)));
    EXPECT_EQ(50, Region().FindPlayer(6)->GetInt(Nx::PLAYER_INDEX_GAME_MONEY));

    // A target not at the named seat is refused.
    Nx::SMCMSG_MATCH_ACTION kAway = Action(6, 4, 1, 1);
    ASSERT_TRUE(a.SendToRegion(kAway));
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetActionRefusals() == 4; }));
    EXPECT_TRUE(pItems->HasType(1001, 2002));

    // A no-speak card on B: taken, and B's next channel line is refused.
    Nx::SMCMSG_MATCH_ACTION kMute = Action(6, 4, 3, 2);
    ASSERT_TRUE(a.SendToRegion(kMute));
    ASSERT_TRUE(RoundsUntil([&] { return Matches().GetActionsTaken() == 2; }));
    EXPECT_FALSE(pItems->HasType(1001, 2002));
    EXPECT_EQ(1, Region().FindPlayer(6)->GetInt(Nx::PlayerBuffIndex(3)));
    ASSERT_TRUE(b.kChat.SendGroupMsg("quiet?", Nx::chat::CHANNEL_GENERAL, 0));
    Settle();
    EXPECT_FALSE(a.kUI.Saw("chat 0 6 : quiet?"));
    // A's own lines still go.
    ASSERT_TRUE(a.kChat.SendGroupMsg("still here", Nx::chat::CHANNEL_GENERAL, 0));
    ASSERT_TRUE(RoundsUntil([&] { return b.kUI.Saw("chat 0 5 Ann: still here"); }));
}
