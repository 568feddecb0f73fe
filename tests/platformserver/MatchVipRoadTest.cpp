// A match that asks for a VIP level against the region's match side over
// 127.0.0.1, with the room's own player replicated from the region as the
// client's region stage has it: the player that the scenario's VIPS key
// makes a VIP passes the client's entry check and is let in by the server;
// a player without the VIP effect, or a VIP of another level, is refused on
// both sides. A registration costs a VIP the app's VIP fee and VIP tickets,
// anyone else its fee and other tickets, whatever the fee's type: the
// server takes and checks exactly what the client checked. A kick is
// allowed, refused and priced alike on both sides whatever kind of VIP the
// kicker and the target are.
#include "Items.h"
#include "MatchRoadSupport.h"
#include "PlayerRoadStage.h"
#include "QuietClientUI.h"

#include "features/CtItemSystem.h"
#include "player/PlayerElements.h"

#include "Score/VSvEnScoreInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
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
    // In room 1001 with its own player replicated.
    virtual bool InRoom()
    {
        return GetRegionStub() != nullptr && GetRegionID() == 1001 && GetMainPlayer() != nullptr;
    }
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

// The server on a scenario, and stages that enter room 1001.
class VipRoadBase : public matchroad::MatchRoadBase
{
protected:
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

    // In the room with its own player replicated and the main match built
    // (and the matches below it).
    template <class Stage = VipMatchStage, class... More> Stage& Enter(int iPlayerID, const More&... kMore)
    {
        auto pStage =
            std::make_unique<Stage>(m_pServer->GetMasterLoginPort(), iPlayerID, &m_kTables, kMore...);
        Stage& kStage = *pStage;
        m_kStages.push_back(std::move(pStage));
        EXPECT_TRUE(kStage.Initialize());
        EXPECT_TRUE(kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil([&] { return kStage.InRoom(); })) << ReportTexts();
        EXPECT_NE(nullptr, kStage.Matches().BuildMainMatch(1001, nullptr));
        return kStage;
    }

    std::vector<std::unique_ptr<VipMatchStage>> m_kStages;
};

class MatchVipRoadTest : public VipRoadBase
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

namespace
{
// Rows of the model row's id copied under new ids with cells changed,
// placed before the table's first row; the table's row count grows with them.
bool AddTableRows(
    const std::string& sFolder, const char* pcFile, const char* pcModel,
    const std::vector<std::pair<std::string, std::vector<std::pair<size_t, std::string>>>>& kRows)
{
    const std::string sPath = sFolder + "/" + pcFile;
    std::istringstream in(dvtest::GetFile(sPath));
    std::vector<std::string> kLines;
    for (std::string sLine; std::getline(in, sLine);)
        kLines.push_back(sLine);
    size_t uData = kLines.size(), uDimension = kLines.size();
    std::string sModel;
    for (size_t i = 0; i < kLines.size(); ++i)
    {
        if (kLines[i].rfind("Dimension: 2,", 0) == 0)
            uDimension = i;
        if (uData == kLines.size() && kLines[i].rfind("RawData:", 0) == 0)
            uData = i + 1;
        if (kLines[i].rfind(std::string("\"") + pcModel + "\",", 0) == 0)
            sModel = kLines[i];
    }
    if (sModel.empty() || uDimension == kLines.size() || uData > kLines.size())
        return false;
    std::vector<std::string> kAdded;
    for (const auto& kRow : kRows)
    {
        std::vector<std::string> kCells = matchroad::MatchRoadCells(sModel);
        kCells[0] = "\"" + kRow.first + "\"";
        for (const auto& kCell : kRow.second)
            if (kCell.first < kCells.size())
                kCells[kCell.first] = "\"" + kCell.second + "\"";
        kAdded.push_back(matchroad::MatchRoadLine(kCells));
    }
    // "Dimension: 2,<rows>,<columns>".
    const std::string& sDimension = kLines[uDimension];
    const size_t uRows = std::string("Dimension: 2,").size(), uComma = sDimension.find(',', uRows);
    if (uComma == std::string::npos)
        return false;
    kLines[uDimension] =
        sDimension.substr(0, uRows) +
        std::to_string(std::stoi(sDimension.substr(uRows, uComma - uRows)) + int(kRows.size())) +
        sDimension.substr(uComma);
    kLines.insert(kLines.begin() + long(uData), kAdded.begin(), kAdded.end());
    std::string sOut;
    for (const std::string& s : kLines)
        sOut += s + "\n";
    return dvtest::PutFile(sPath, sOut);
}

// The message boxes the client shows, by their text.
class BoxUI : public QuietClientUI
{
public:
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        boxes.push_back(kBox.sContent);
        return int(boxes.size());
    }
    std::vector<std::string> boxes;
};

// The VIP stage with the client's item system: the match checks the
// tickets against the package the region sent it, as in the room.
class FeeStage : public VipMatchStage
{
public:
    FeeStage(int iPort, int iPlayerID, Nx::CtTableCenter* pTables, const std::string& sTables)
        : VipMatchStage(iPort, iPlayerID, pTables), m_kItems(nullptr, nullptr, nullptr, sTables, m_kInfo)
    {
        m_kItems.SetFeatureHost(this);
        RegisterSystem(&m_kItems);
    }
    ~FeeStage() override { UnregisterSystem(&m_kItems); }

    Nx::ClientUI* GetUI() override { return &ui; }
    bool HoldsItems(int iType, int iCount, bool& bChecked) override
    {
        bChecked = m_kItems.IsPackageReady();
        return bChecked && m_kItems.HasItemCount(uint32_t(iType), iCount);
    }
    Nx::item::CtItemSystem& Items() { return m_kItems; }
    bool InRoom() override { return VipMatchStage::InRoom() && m_kItems.IsPackageReady(); }

    BoxUI ui;

protected:
    void OnMainPlayer() override { m_kItems.RequestItemContent(); }

private:
    Nx::item::ItemInfoManager m_kInfo;
    Nx::item::CtItemSystem m_kItems;
};

// Ann (account 1001) is a VIP of kind 1; Bob (1002) is not. Both have a
// bag for the tickets.
const char* const kFeeScenario = "SERVERMANAGERID = 3;\n"
                                 "GAMEBASEID = 9;\n"
                                 "COMMUNITYID = 4;\n"
                                 "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                 "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
                                 "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 500, 1001,\n"
                                 "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 500, 1001;\n"
                                 "VIPS = 1001, 3600;\n"
                                 "ITEMBAGS = 1001, 0, 8, 1002, 0, 8;\n";

// The tickets: a VIP's list asks for one rose, the others' for two horns.
const uint32_t kRose = 2001, kHorn = 1001;
const char* const kNotEnoughFee = "报名费不够，报名失败";
const char* const kNotEnoughTickets = "门票不够，报名失败";

class MatchFeeRoadTest : public VipRoadBase
{
protected:
    void SetUp() override
    {
        MatchRoadBase::SetUp();
        // Apps 1..4 charge by fee type 1 (money), 2 (game money), 3 (a
        // type no purse holds) and 0 (none); matches 3001..3004 below the
        // room's main match belong to them.
        const std::string sTables = InstallSample();
        const struct
        {
            const char* pcApp;
            const char* pcType;
            const char* pcVipFee;
        } kApps[] = {{"1", "1", "50"}, {"2", "2", "50"}, {"3", "3", "0"}, {"4", "0", "50"}};
        std::vector<std::pair<std::string, std::vector<std::pair<size_t, std::string>>>> kMatches;
        for (const auto& k : kApps)
        {
            ASSERT_TRUE(PatchTableRow(
                sTables, "app.tab", k.pcApp,
                {{22, k.pcType}, {23, "100"}, {24, k.pcVipFee}, {25, "2001"}, {26, "1001,1001"}}));
            kMatches.push_back({std::string("300") + k.pcApp, {{5, k.pcApp}, {7, "1001"}}});
        }
        ASSERT_TRUE(AddTableRows(sTables, "matchlist.tab", "1001", kMatches));
        m_sTables = sTables;
        StartServer(kFeeScenario, "fee.cfg");
    }
    // The account's purse and tickets as given; the client sees them.
    void Hold(FeeStage& kStage, int iAccountID, int iMoney, int iGameMoney, uint32_t uRoses, uint32_t uHorns)
    {
        ServerPlayerObject& kPlayer = PlayerObject(kStage.GetMainPlayer()->GetPlayerID());
        kPlayer.SetInt(Nx::PLAYER_INDEX_MONEY, iMoney);
        kPlayer.SetInt(Nx::PLAYER_INDEX_GAME_MONEY, iGameMoney);
        ItemService& kItems = *m_pServer->GetRegion(0).GetItems();
        for (const auto& k : {std::make_pair(kRose, uRoses), std::make_pair(kHorn, uHorns)})
        {
            const uint32_t uHeld = kItems.CountOf(iAccountID, k.first);
            const bool bDone = uHeld > k.second   ? kItems.Take(iAccountID, k.first, uHeld - k.second)
                               : uHeld < k.second ? kItems.Grant(iAccountID, k.first, k.second - uHeld)
                                                  : true;
            ASSERT_TRUE(bDone) << k.first;
        }
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                Nx::Player* p = kStage.GetMainPlayer();
                return p->GetMoney() == iMoney && p->GetGameMoney() == iGameMoney &&
                       kStage.Items().GetItemCount(kRose) == int(uRoses) &&
                       kStage.Items().GetItemCount(kHorn) == int(uHorns);
            }));
    }

    std::string m_sTables;
};
} // namespace

// Each case: who registers for the match of a fee type, holding what; the
// client's refusal box (none: it sends the registration), and what the
// server does with the registration (the client's, or one sent past the
// client's refusal): 0 registered, else its refusal; then the purse and the
// tickets after. A registration is cancelled at the case's end, which
// gives back what it took.
TEST_F(MatchFeeRoadTest, TheServerChargesAndChecksTheFeeAndTicketsTheClientChecked)
{
    FeeStage& kAnn = Enter<FeeStage>(5, m_sTables);
    FeeStage& kBob = Enter<FeeStage>(6, m_sTables);
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.GetMainPlayer()->IsVIP(1); }));
    ASSERT_FALSE(kBob.GetMainPlayer()->IsVIP(1));
    const struct Case
    {
        const char* pcWhat;
        bool bVip;
        int iMatchID;
        int iMoney, iGameMoney;
        uint32_t uRoses, uHorns;
        const char* pcBox;
        int iServer;
        int iMoneyAfter, iGameMoneyAfter;
        uint32_t uRosesAfter, uHornsAfter;
    } kCases[] = {
        // Money: 100, a VIP 50.
        {"a VIP short of the fee, not of the VIP fee", true, 3001, 60, 500, 1, 0, "", 0, 10, 500, 0, 0},
        {"a rich VIP pays the VIP fee alone", true, 3001, 500, 500, 1, 2, "", 0, 450, 500, 0, 2},
        {"a VIP short of the VIP fee", true, 3001, 49, 500, 1, 2, kNotEnoughFee, MATCH_REFUSAL_FEE, 49, 500,
         1, 2},
        {"a VIP with the others' tickets only", true, 3001, 500, 500, 0, 2, kNotEnoughTickets,
         MATCH_REFUSAL_TICKET, 500, 500, 0, 2},
        {"a player with the VIP fee only", false, 3001, 60, 500, 1, 2, kNotEnoughFee, MATCH_REFUSAL_FEE, 60,
         500, 1, 2},
        {"a player pays the fee", false, 3001, 100, 500, 1, 2, "", 0, 0, 500, 1, 0},
        {"a player with a VIP's ticket only", false, 3001, 500, 500, 1, 1, kNotEnoughTickets,
         MATCH_REFUSAL_TICKET, 500, 500, 1, 1},
        // Game money: 100, a VIP 50.
        {"a VIP pays the VIP fee in game money", true, 3002, 0, 50, 1, 0, "", 0, 0, 0, 0, 0},
        {"a player short of the fee in game money", false, 3002, 500, 99, 0, 2, kNotEnoughFee,
         MATCH_REFUSAL_FEE, 500, 99, 0, 2},
        {"a player pays the fee in game money", false, 3002, 500, 100, 0, 2, "", 0, 500, 0, 0, 0},
        // A fee type no purse holds: 100, a VIP 0.
        {"a VIP owes nothing of a type no purse holds", true, 3003, 500, 500, 1, 0, "", 0, 500, 500, 0, 0},
        {"a player cannot pay in a type no purse holds", false, 3003, 500, 500, 0, 2, kNotEnoughFee,
         MATCH_REFUSAL_FEE, 500, 500, 0, 2},
        // No fee: the figures are not read.
        {"a VIP without money, no fee", true, 3004, 0, 0, 1, 0, "", 0, 0, 0, 0, 0},
        {"a player without money, no fee", false, 3004, 0, 0, 0, 2, "", 0, 0, 0, 0, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        FeeStage& kStage = c.bVip ? kAnn : kBob;
        const int iAccountID = c.bVip ? 1001 : 1002;
        ASSERT_NO_FATAL_FAILURE(Hold(kStage, iAccountID, c.iMoney, c.iGameMoney, c.uRoses, c.uHorns));
        Nx::CtMatchInstance* pMatch = kStage.Matches().FindInstance(c.iMatchID);
        ASSERT_NE(nullptr, pMatch);
        const int iAppID = pMatch->GetEntry()->AppID();
        const size_t uBoxes = kStage.ui.boxes.size(), uCommons = Matches().GetCommonMessages().size(),
                     uRefusals = Matches().GetRefusals().size();

        pMatch->RequestRegister(0, 0);
        const std::string sBox = kStage.ui.boxes.size() > uBoxes ? kStage.ui.boxes.back() : "";
        EXPECT_EQ(c.pcBox, sBox);
        // Refused by the client: the same registration past its check.
        if (!sBox.empty())
            pMatch->SendMatchMessage(500, "{0}", 0);
        ASSERT_TRUE(RoundsUntil([&] { return Matches().GetCommonMessages().size() == uCommons + 1; }));
        VSvEnScoreInfo* pScore = nullptr;
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                pScore = Matches().FindScore(iAccountID, iAppID);
                return Matches().GetRefusals().size() > uRefusals || (pScore && pScore->GetStatus() == 1);
            }));
        const int iServer =
            Matches().GetRefusals().size() > uRefusals ? Matches().GetRefusals().back().second : 0;
        EXPECT_EQ(c.iServer, iServer);
        ServerPlayerObject& kPlayer = PlayerObject(kStage.GetMainPlayer()->GetPlayerID());
        ItemService& kItems = *m_pServer->GetRegion(0).GetItems();
        EXPECT_EQ(c.iMoneyAfter, kPlayer.GetInt(Nx::PLAYER_INDEX_MONEY));
        EXPECT_EQ(c.iGameMoneyAfter, kPlayer.GetInt(Nx::PLAYER_INDEX_GAME_MONEY));
        EXPECT_EQ(c.uRosesAfter, kItems.CountOf(iAccountID, kRose));
        EXPECT_EQ(c.uHornsAfter, kItems.CountOf(iAccountID, kHorn));
        if (iServer != 0)
            continue;
        // The cancel gives back what was taken.
        pMatch->RequestCancelRegister(0);
        ASSERT_TRUE(RoundsUntil([&] { return pScore->GetStatus() == 0; }));
        EXPECT_EQ(c.iMoney, kPlayer.GetInt(Nx::PLAYER_INDEX_MONEY));
        EXPECT_EQ(c.iGameMoney, kPlayer.GetInt(Nx::PLAYER_INDEX_GAME_MONEY));
        EXPECT_EQ(c.uRoses, kItems.CountOf(iAccountID, kRose));
        EXPECT_EQ(c.uHorns, kItems.CountOf(iAccountID, kHorn));
    }
}

namespace
{
// Ann (account 1001, player 5) kicks Bob (player 6), whose account stays
// out: his player is in the room all the same.
const char* const kKickScenario = "SERVERMANAGERID = 3;\n"
                                  "GAMEBASEID = 9;\n"
                                  "COMMUNITYID = 4;\n"
                                  "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                  "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
                                  "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 500, 1001,\n"
                                  "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 500, 1001;\n";

const char* const kVipReady = "对方是会员，且已经点开始了，不能踢！";
const char* const kNoPropNorGold = "您既没有踢人道具，也没有足够的金币，不能踢人";

// The VIP stage with the fading messages the match system refuses in.
class KickStage : public VipMatchStage
{
public:
    class FadeUI : public QuietClientUI
    {
    public:
        void ShowUpperFadeMsg(const char* pcText) override { fades.push_back(pcText); }
        std::vector<std::string> fades;
    };

    using VipMatchStage::VipMatchStage;
    Nx::ClientUI* GetUI() override { return &ui; }

    FadeUI ui;
};

class MatchKickVipRoadTest : public VipRoadBase
{
protected:
    void SetUp() override
    {
        MatchRoadBase::SetUp();
        InstallSample();
        StartServer(kKickScenario, "kick.cfg");
    }
    // The VIP slot as given, on the server; the client sees it replicated.
    void SetVip(int iPlayerID, int iKind, int iTimeLeft)
    {
        ServerPlayerObject& kPlayer = PlayerObject(iPlayerID);
        kPlayer.SetInt(Nx::PlayerBuffIndex(Nx::NetEntity::BUFF_SLOT_VIP), iKind);
        kPlayer.SetInt(Nx::PlayerBuffFrameIndex(Nx::NetEntity::BUFF_SLOT_VIP), iTimeLeft);
    }
};
} // namespace

// Each case: the VIP slot (kind, time left) of the kicker and of the target,
// whether the target is ready, the kicker's game money; then the client's
// refusal (none: it sends the kick), whether the server takes the kick (the
// client's, or one sent past the client's refusal) and the kicker's game
// money after. The sample's kick row lets 100 game money stand in for the
// prop, which nobody holds; a VIP (kind 1 with time left) kicks for nothing
// and may not be kicked once ready. Another kind of VIP is no VIP here.
TEST_F(MatchKickVipRoadTest, TheServerTakesAndPricesAKickAsTheClientCheckedIt)
{
    KickStage& kAnn = Enter<KickStage>(5);
    ASSERT_TRUE(RoundsUntil([&] { return kAnn.FindRoomPlayer(6) != nullptr; }));
    const int kFree = Nx::GAME_STATUS_FREE, kReady = Nx::GAME_STATUS_READY;
    const struct Case
    {
        int iActorKind, iActorTime;
        int iTargetKind, iTargetTime;
        int iStatus;
        int iMoney;
        const char* pcFade;
        bool bTaken;
        int iMoneyAfter;
    } kCases[] = {
        // Kicker 0, 1, 2 on a free target of kind 0, 1, 2.
        {0, 0, 0, 0, kFree, 500, "", true, 400},
        {0, 0, 1, 3600, kFree, 500, "", true, 400},
        {0, 0, 2, 3600, kFree, 500, "", true, 400},
        {1, 3600, 0, 0, kFree, 500, "", true, 500},
        {1, 3600, 1, 3600, kFree, 500, "", true, 500},
        {1, 3600, 2, 3600, kFree, 500, "", true, 500},
        {2, 3600, 0, 0, kFree, 500, "", true, 400},
        {2, 3600, 1, 3600, kFree, 500, "", true, 400},
        {2, 3600, 2, 3600, kFree, 500, "", true, 400},
        // The same on a ready target: only a VIP of kind 1 is safe.
        {0, 0, 0, 0, kReady, 500, "", true, 400},
        {0, 0, 1, 3600, kReady, 500, kVipReady, false, 500},
        {0, 0, 2, 3600, kReady, 500, "", true, 400},
        {1, 3600, 0, 0, kReady, 500, "", true, 500},
        {1, 3600, 1, 3600, kReady, 500, kVipReady, false, 500},
        {1, 3600, 2, 3600, kReady, 500, "", true, 500},
        {2, 3600, 0, 0, kReady, 500, "", true, 400},
        {2, 3600, 1, 3600, kReady, 500, kVipReady, false, 500},
        {2, 3600, 2, 3600, kReady, 500, "", true, 400},
        // Short of the price: only a VIP of kind 1 kicks.
        {0, 0, 0, 0, kFree, 99, kNoPropNorGold, false, 99},
        {1, 3600, 0, 0, kFree, 99, "", true, 99},
        {2, 3600, 0, 0, kFree, 99, kNoPropNorGold, false, 99},
        // Kind 1 run out is no VIP either way.
        {1, 0, 0, 0, kFree, 99, kNoPropNorGold, false, 99},
        {1, 0, 0, 0, kFree, 500, "", true, 400},
        {0, 0, 1, 0, kReady, 500, "", true, 400},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(testing::Message()
                     << "kicker " << c.iActorKind << "/" << c.iActorTime << ", target " << c.iTargetKind
                     << "/" << c.iTargetTime << " status " << c.iStatus << ", money " << c.iMoney);
        // Past both sides' kick interval.
        m_clock.AdvanceSeconds(9.0);
        SetVip(5, c.iActorKind, c.iActorTime);
        SetVip(6, c.iTargetKind, c.iTargetTime);
        PlayerObject(5).SetInt(Nx::PLAYER_INDEX_GAME_MONEY, c.iMoney);
        ServerPlayerObject& kBob = PlayerObject(6);
        kBob.SetInt(Nx::PLAYER_INDEX_GAME_STATUS_TYPE, c.iStatus);
        kBob.SetInt(Nx::PLAYER_INDEX_MATCH_ID, 1001);
        kBob.SetInt(Nx::PLAYER_INDEX_DESK_ID, 3);
        kBob.SetInt(Nx::PLAYER_INDEX_SEAT_ID, 2);
        const int iSlot = Nx::NetEntity::BUFF_SLOT_VIP;
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                Nx::Player* pMe = kAnn.GetMainPlayer();
                Nx::Player* pBob = kAnn.FindRoomPlayer(6);
                return pMe->GetBuff(iSlot) == c.iActorKind && pMe->GetBuffFrame(iSlot) == c.iActorTime &&
                       pMe->GetGameMoney() == c.iMoney && pBob->GetBuff(iSlot) == c.iTargetKind &&
                       pBob->GetBuffFrame(iSlot) == c.iTargetTime && pBob->GetGameStatusType() == c.iStatus &&
                       pBob->GetMatchID() == 1001 && pBob->GetDeskID() == 3 && pBob->GetSeatID() == 2;
            }));
        const int iTaken = Matches().GetActionsTaken(), iRefused = Matches().GetActionRefusals();
        const size_t uFades = kAnn.ui.fades.size();

        kAnn.Matches().KickPlayerRequest(6);
        const std::string sFade = kAnn.ui.fades.size() > uFades ? kAnn.ui.fades.back() : "";
        EXPECT_EQ(c.pcFade, sFade);
        // Refused by the client: the same kick past its check.
        if (!sFade.empty())
        {
            ASSERT_TRUE(kAnn.Matches().SendAction(1001, 3, 2, 1, 0, 6));
        }
        ASSERT_TRUE(RoundsUntil(
            [&] {
                return Matches().GetActionsTaken() + Matches().GetActionRefusals() == iTaken + iRefused + 1;
            }));
        const bool bTaken = Matches().GetActionsTaken() > iTaken;
        EXPECT_EQ(c.bTaken, bTaken);
        EXPECT_EQ(sFade.empty(), bTaken) << "the client's check and the server's answer differ";
        EXPECT_EQ(c.iMoneyAfter, PlayerObject(5).GetInt(Nx::PLAYER_INDEX_GAME_MONEY));
        EXPECT_EQ(bTaken ? 0 : 3, kBob.GetInt(Nx::PLAYER_INDEX_DESK_ID));
    }
}
