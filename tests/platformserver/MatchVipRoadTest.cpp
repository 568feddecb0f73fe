// A match that asks for a VIP level against the region's match side over
// 127.0.0.1, with the room's own player replicated from the region as the
// client's region stage has it: the player that the scenario's VIPS key
// makes a VIP passes the client's entry check and is let in by the server;
// a player without the VIP effect, or a VIP of another level, is refused on
// both sides.
#include "MatchRoadSupport.h"
#include "PlayerRoadStage.h"

#include "player/PlayerElements.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platformserver;

namespace
{
using matchroad::PatchTableRow;

// Ann (account 1001) is a VIP of kind 1; Bob (1002) is not. Both are rich
// and old enough for every sample match.
const char* const kVipMatchScenario = "SERVERMANAGERID = 3;\n"
                                      "GAMEBASEID = 9;\n"
                                      "COMMUNITYID = 4;\n"
                                      "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                      "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
                                      "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 70, 1001,\n"
                                      "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 70, 1001;\n"
                                      "VIPS = 1001, 3600;\n";

// The matchlist column of the VIP level a match asks for.
const size_t kVipLevelColumn = 44;

// The room as the region stage holds it: the region's player entities are
// its players, its own the main player the match system checks.
class VipMatchStage : public PlayerRoadStage, public Nx::FeatureHost, public Nx::MatchHost
{
public:
    VipMatchStage(int iPort, int iPlayerID, Nx::CtTableCenter* pTables)
        : PlayerRoadStage(iPort, iPlayerID), m_pTables(pTables), m_kMatch(this)
    {
        m_kMatch.SetFeatureHost(this);
        RegisterSystem(&m_kMatch);
    }
    ~VipMatchStage() override { UnregisterSystem(&m_kMatch); }

    Nx::ClientUI* GetUI() override { return nullptr; }
    Nx::CtTableCenter* GetTables() override { return m_pTables; }
    Nx::Player* GetMainPlayer() override { return m_kPlayers.GetMainPlayer(); }
    bool SendToRegion(TDsMsg& msg) override { return VSvCtClient::SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg&) override { return false; }

    void CallOnMessage(const char*, int) override {}
    void CallOnMatchMessage(int, int, int, const char*, int) override {}
    void CallOnPlayerScoreChanged(int, Nx::AppScoreItem*) override {}
    void ShowEnterResult(int iResult) override { enterResults.push_back(iResult); }
    void SendGameText(const char*, int) override {}
    Nx::CtPlayer* FindRoomPlayer(int iPlayerID) override { return m_kPlayers.GetPlayer(iPlayerID); }
    bool HoldsItems(int, int, bool& bChecked) override
    {
        bChecked = false;
        return false;
    }
    bool GetRegionSync(TScSyncSystemIf*&, TUtIntTypeIntID&) override { return false; }

    Nx::CtMatchSystem& Matches() { return m_kMatch; }
    // Asks the region to let the player into the match, as the room does.
    bool RequestEnter(int iMatchID)
    {
        Nx::SMCMSG_ENTER_REQUEST kRequest;
        kRequest.m_iMatchID = iMatchID;
        return VSvCtClient::SendToRegion(&kRequest);
    }

    std::vector<int> enterResults;

private:
    Nx::CtTableCenter* m_pTables;
    Nx::CtMatchSystem m_kMatch;
};

class MatchVipRoadTest : public matchroad::MatchRoadBase
{
protected:
    void SetUp() override
    {
        MatchRoadBase::SetUp();
        // The main match of room 1001 asks for VIP level 1, match 1002 for
        // level 2.
        const std::string sTables = InstallSample();
        ASSERT_TRUE(PatchTableRow(sTables, "matchlist.tab", "1001", {{kVipLevelColumn, "1"}}));
        ASSERT_TRUE(PatchTableRow(sTables, "matchlist.tab", "1002", {{kVipLevelColumn, "2"}}));
        StartServer(kVipMatchScenario, "vipmatch.cfg");
    }
    void DropPeers() override
    {
        m_kStages.clear();
        MatchRoadBase::DropPeers();
    }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kStages)
            p->Step(m_iCount, fDt);
    }

    // In the room with its own player replicated and the main match built.
    VipMatchStage& Enter(int iPlayerID)
    {
        m_kStages.push_back(
            std::make_unique<VipMatchStage>(m_pServer->GetMasterLoginPort(), iPlayerID, &m_kTables));
        VipMatchStage& kStage = *m_kStages.back();
        EXPECT_TRUE(kStage.Initialize());
        EXPECT_TRUE(kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil(
            [&]
            {
                return kStage.GetRegionStub() != nullptr && kStage.GetRegionID() == 1001 &&
                       kStage.GetMainPlayer() != nullptr;
            }))
            << ReportTexts();
        EXPECT_NE(nullptr, kStage.Matches().BuildMainMatch(1001, nullptr));
        return kStage;
    }

    std::vector<std::unique_ptr<VipMatchStage>> m_kStages;
};
} // namespace

TEST_F(MatchVipRoadTest, AVipEntersAVipMatchOfItsLevelAndOthersAreRefused)
{
    VipMatchStage& kAnn = Enter(5);
    VipMatchStage& kBob = Enter(6);
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.GetMainPlayer()->GetVIPTimeLen(1) > 0; }));
    const int iNotVip = Nx::MATCH_ENTER_NOT_VIP;

    // The client's own check of the room's main match (level 1).
    EXPECT_EQ(Nx::MATCH_ENTER_OK, kAnn.Matches().GetMain()->CheckEnter(kAnn.GetMainPlayer()));
    EXPECT_TRUE(kAnn.Matches().CanEnter(kAnn.GetMainPlayer()));
    EXPECT_EQ(iNotVip, kBob.Matches().GetMain()->CheckEnter(kBob.GetMainPlayer()));
    EXPECT_FALSE(kBob.Matches().CanEnter(kBob.GetMainPlayer()));

    // The server's answers: level 1 lets the VIP in; level 2 is another
    // VIP level, which Ann does not hold.
    struct Case
    {
        VipMatchStage* pStage;
        int iMatchID;
        int iResult;
    };
    const Case kCases[] = {
        {&kAnn, 1001, 0},
        {&kBob, 1001, iNotVip},
        {&kAnn, 1002, iNotVip},
        {&kBob, 1002, iNotVip},
    };
    for (const Case& c : kCases)
    {
        c.pStage->enterResults.clear();
        ASSERT_TRUE(c.pStage->RequestEnter(c.iMatchID));
        ASSERT_TRUE(RoundsUntil([&] { return !c.pStage->enterResults.empty(); }));
        EXPECT_EQ(c.iResult, c.pStage->enterResults.front())
            << "player " << c.pStage->GetMainPlayer()->GetPlayerID() << ", match " << c.iMatchID;
    }

    // The effect run out: Ann is refused as any other player.
    PlayerObject(5).SetInt(Nx::PlayerBuffFrameIndex(Nx::NetEntity::BUFF_SLOT_VIP), 0);
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.GetMainPlayer()->GetVIPTimeLen(1) == 0; }));
    EXPECT_EQ(iNotVip, kAnn.Matches().GetMain()->CheckEnter(kAnn.GetMainPlayer()));
    kAnn.enterResults.clear();
    ASSERT_TRUE(kAnn.RequestEnter(1001));
    ASSERT_TRUE(RoundsUntil([&] { return !kAnn.enterResults.empty(); }));
    EXPECT_EQ(iNotVip, kAnn.enterResults.front());
}
