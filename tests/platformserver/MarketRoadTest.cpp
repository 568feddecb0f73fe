// The market and the rewards against the local platform server over
// 127.0.0.1: stages with the player, item, market and reward systems take
// the goods list at connection, buy for game money, money and items (a VIP
// at the price the market's boxes show him), and get a reward into the panel
// and its items into the bag. Purchases sent past the market window's checks
// are refused and move nothing. Once more against the spawned program.
#include "PlayerRoadStage.h"
#include "RoadUI.h"
#include "SampleItemTables.h"
#include "Server.h"

#include "features/CtItemSystem.h"
#include "features/CtMarketSystem.h"
#include "features/CtRewardSystem.h"
#include "features/MarketPanels.h"
#include "player/PlayerElements.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/TableCenter.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platformserver;

namespace
{
// Ann (account 1001, player 5) and Bob (1002, player 6, a VIP) hold 500
// money and 70 game money; the sample items all lie in bag 0. On sale:
// goods 1 (1001 x5, 2 game money, hot and new), 3 (1003 and 3001, 30
// money), 4 (2001 x3, 3 game money, two in stock), 5 (2002 for 2 x 1001 and
// 1 x 2001, a VIP's for one of each) and 6 (3002, 50 game money); goods 2 is
// not. Bob's bag
// has one open slot, taken by a speaker (1001). Ann gets reward 1 (1001 x1
// and 2001 x2) once her bag is there.
const char* const kMarketRoadScenario = "SERVERMANAGERID = 3;\n"
                                        "GAMEBASEID = 9;\n"
                                        "COMMUNITYID = 4;\n"
                                        "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                        "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                        "PLAYERS = 5, 1001, \"Ann\", 5, 1, 0, 0, 500, 70, 2001,\n"
                                        "          6, 1002, \"Bob\", 5, 0, 0, 0, 500, 70, 2001;\n"
                                        "ITEMBAGS = 1001, 0, 8, 1002, 0, 1;\n"
                                        "ITEMS = 1001, 0, 0, 1001, 2, 1001, 0, 1, 2001, 1,\n"
                                        "        1002, 0, 0, 1001, 1;\n"
                                        "GOODS = 1, 3, -1, 3, 0, -1, 4, 2, 2, 5, 0, -1, 6, 1, -1;\n"
                                        "VIPS = 1002, 3600;\n"
                                        "REWARDS = 1001, 1, 7;\n";
const char* const kMarketTables = DV_SOURCE_DIR "/data/table";

// The market window and the reward panel, recording what reaches them.
class MarketRecorder : public Nx::IMarketWindow, public Nx::IRewardPanel
{
public:
    bool SelectTab(int iMainTab, int iSubTab, const Nx::market::CtCategoryInfoManager::CategoryMap&) override
    {
        kTabs.emplace_back(iMainTab, iSubTab);
        return true;
    }
    int GetSubTabCategory(int) const override { return -1; }
    int GetMainTabCategory(int) const override { return -1; }
    bool ShowGoods(int, int, int, const std::vector<Nx::market::CtGoodsInfo*>&) override { return true; }
    void ShowBuyResult(int iResult, uint32_t uGoodsID, const Nx::market::CtGoodsInfo*,
                       uint32_t uCount) override
    {
        kResults.push_back({iResult, int(uGoodsID), int(uCount)});
    }
    void OnRewarded(uint32_t uRewardID, uint32_t uValue) override
    {
        kRewards.emplace_back(uRewardID, uValue);
    }

    std::vector<std::pair<int, int>> kTabs;
    std::vector<std::vector<int>> kResults;
    std::vector<std::pair<uint32_t, uint32_t>> kRewards;
};

// A stage with the systems the market needs; it asks for its item content
// once its main player is there and hosts its systems as the region stage does.
class MarketStage : public PlayerRoadStage, public Nx::FeatureHost
{
public:
    MarketStage(int iMasterLoginPort, int iPlayerID, const Nx::RewardTable& kRewards)
        : PlayerRoadStage(iMasterLoginPort, iPlayerID), m_kUI(shown),
          m_kItems(&m_kUI, nullptr, nullptr, kMarketTables, m_kInfo),
          m_pMarket(std::make_unique<Nx::market::CtMarketSystem>(kMarketTables, m_pMemo)),
          m_kReward(&kRewards)
    {
        for (Nx::SubSystem* pSystem :
             std::initializer_list<Nx::SubSystem*>{&m_kItems, m_pMarket.get(), &m_kReward})
        {
            pSystem->SetFeatureHost(this);
            RegisterSystem(pSystem);
        }
        m_pMarket->InitMarket();
        m_pMarket->SetMarketUI(&window);
        m_kReward.SetRewardUI(&window);
    }
    ~MarketStage() override
    {
        UnregisterSystem(&m_kReward);
        UnregisterSystem(m_pMarket.get());
        UnregisterSystem(&m_kItems);
    }

    Nx::ClientUI* GetUI() override { return &m_kUI; }
    Nx::CtTableCenter* GetTables() override { return nullptr; }
    Nx::Player* GetMainPlayer() override { return m_kPlayers.GetMainPlayer(); }
    bool SendToRegion(TDsMsg& msg) override { return VSvCtClient::SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return VSvCtClient::SendToCommunity(&msg); }

    Nx::item::CtItemSystem& Items() { return m_kItems; }
    Nx::market::CtMarketSystem& Market() { return *m_pMarket; }
    // The market of the next room the player enters: the stage keeps its
    // connections, as the next room's stage takes them over, and the
    // login's memo; the new market reads the tables and its window comes.
    void EnterNextRoom()
    {
        UnregisterSystem(m_pMarket.get());
        m_pMarket = std::make_unique<Nx::market::CtMarketSystem>(kMarketTables, m_pMemo);
        m_pMarket->SetFeatureHost(this);
        RegisterSystem(m_pMarket.get());
        m_pMarket->Initialize();
        m_pMarket->SetMarketUI(&window);
        m_pMarket->InitMarket();
    }
    Nx::reward::CtRewardSystem& Reward() { return m_kReward; }
    bool Ready() { return m_kItems.IsPackageReady() && m_kPlayers.GetMainPlayer() != nullptr; }

    std::vector<std::string> shown;
    MarketRecorder window;

protected:
    void OnMainPlayer() override { m_kItems.RequestItemContent(); }

private:
    roadtest::FadeUI m_kUI;
    Nx::item::ItemInfoManager m_kInfo;
    Nx::item::CtItemSystem m_kItems;
    std::shared_ptr<Nx::market::GoodsListMemo> m_pMemo = std::make_shared<Nx::market::GoodsListMemo>();
    std::unique_ptr<Nx::market::CtMarketSystem> m_pMarket;
    Nx::reward::CtRewardSystem m_kReward;
};

// Item type -> count over a package, each side's.
typedef std::map<uint32_t, uint32_t> Holdings;

Holdings MarketClientHoldings(Nx::item::CtPackage& kPackage)
{
    Holdings k;
    for (int iBag = 0; iBag < kPackage.GetBagCount(); ++iBag)
        for (const auto& kSlot : kPackage.GetBag(uint32_t(iBag))->GetItems())
            k[kSlot.second.TID] += kSlot.second.Count;
    return k;
}

Holdings MarketServerHoldings(const ServerPackage& kPackage)
{
    Holdings k;
    for (const ServerBag& kBag : kPackage)
        for (const auto& kSlot : kBag.kSlots)
            k[kSlot.second.TID] += kSlot.second.Count;
    return k;
}

typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> MarketRoadFixture;

class MarketRoadTest : public MarketRoadFixture
{
protected:
    void SetUp() override
    {
        MarketRoadFixture::SetUp();
        ASSERT_TRUE(m_kRewards.LoadTable((std::string(kMarketTables) + "/reward").c_str(), 0));
    }
    void DropPeers() override { m_kStages.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kStages)
            p->Step(m_iCount, fDt);
    }
    void StartInProcess(const std::string& sScenario = kMarketRoadScenario)
    {
        std::string sError;
        ASSERT_TRUE(ParseScenario(sScenario, "market.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }
    // A client of the player; ready once its bag and the goods list are there.
    MarketStage& Enter(int iPort, int iPlayerID, int iWaitMs = 0)
    {
        m_kStages.push_back(std::make_unique<MarketStage>(iPort, iPlayerID, m_kRewards));
        MarketStage& kStage = *m_kStages.back();
        EXPECT_TRUE(kStage.Initialize());
        EXPECT_TRUE(kStage.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil([&kStage] { return kStage.Ready() && !kStage.window.kTabs.empty(); },
                                iWaitMs ? 30000 : 3000, iWaitMs));
        return kStage;
    }
    MarketService& Market() { return *m_pServer->GetRegion(0).GetMarket(); }
    ServerPlayerObject& Player(int iPlayerID) { return *m_pServer->GetRegion(0).FindPlayer(iPlayerID); }
    Holdings OnServer(int iAccountID)
    {
        return MarketServerHoldings(*m_pServer->GetRegion(0).GetItems()->GetPackage(iAccountID));
    }
    // Buys and waits for the answer; the answer (result, goods, count).
    std::vector<int> Buy(MarketStage& kStage, int iGoodsID, int iCount, int iWaitMs = 0)
    {
        const size_t uBefore = kStage.window.kResults.size();
        EXPECT_TRUE(kStage.Market().BuyGoods(iGoodsID, iCount));
        EXPECT_TRUE(RoundsUntil([&] { return kStage.window.kResults.size() > uBefore; },
                                iWaitMs ? 30000 : 3000, iWaitMs));
        return kStage.window.kResults.size() > uBefore ? kStage.window.kResults.back() : std::vector<int>();
    }
    // Runs until the client's bag holds what the server's does.
    void Agree(MarketStage& kStage, int iAccountID, int iWaitMs = 0)
    {
        EXPECT_TRUE(RoundsUntil(
            [&] { return MarketClientHoldings(kStage.Items().GetPackage()) == OnServer(iAccountID); },
            iWaitMs ? 30000 : 3000, iWaitMs));
    }

    FileReports m_reports;
    Nx::RewardTable m_kRewards;
    std::vector<std::unique_ptr<MarketStage>> m_kStages;
};
} // namespace

TEST_F(MarketRoadTest, TheGoodsListArrivesAtConnection)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    MarketStage& kAnn = Enter(m_pServer->GetMasterLoginPort(), 5);
    EXPECT_EQ(1, m_pServer->GetCommunity().GetGoodsList()->GetListsSent());
    EXPECT_EQ(kAnn.window.kTabs.front(), std::make_pair(0, 0));
    // The server's list decides what is on sale and its flags, whatever the
    // table said: goods 2 is off, goods 5 on, goods 1 hot and new.
    const std::map<int, int> kOnSale = {{1, 3}, {3, 0}, {4, 2}, {5, 0}, {6, 1}};
    for (int iID = 1; iID <= 6; ++iID)
    {
        SCOPED_TRACE(iID);
        const Nx::market::CtGoodsInfo* pGoods = kAnn.Market().GetGoods(iID);
        ASSERT_NE(pGoods, nullptr);
        EXPECT_EQ(pGoods->GetOnSale(), kOnSale.count(iID) == 1);
        if (kOnSale.count(iID))
        {
            EXPECT_EQ(pGoods->GetRecommendFlags(), kOnSale.at(iID));
        }
    }
    // Asked for again, it comes again.
    ASSERT_TRUE(kAnn.Market().RequestGoodsList());
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.window.kTabs.size() == 2; }));
    EXPECT_EQ(2, m_pServer->GetCommunity().GetGoodsList()->GetListsSent());
}

// The community sends the list once, when the client comes online; the
// rooms entered after the first show it all the same.
TEST_F(MarketRoadTest, EveryRoomShowsTheListTheLoginHad)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    MarketStage& kAnn = Enter(m_pServer->GetMasterLoginPort(), 5);
    // On sale, flags and the shelves' order, as the market shows them.
    auto Seen = [&kAnn]
    {
        std::vector<std::string> k;
        for (int iID = 1; iID <= 6; ++iID)
        {
            const Nx::market::CtGoodsInfo* p = kAnn.Market().GetGoods(iID);
            k.push_back(std::to_string(iID) + (p && p->GetOnSale() ? " on sale" : "") + " flags " +
                        std::to_string(p ? p->GetRecommendFlags() : -1));
        }
        for (int iShelf : {11, 12, 21, 22, 3, 41})
        {
            int iPages = 0;
            std::string s = "shelf " + std::to_string(iShelf) + ":";
            for (Nx::market::CtGoodsInfo* p :
                 kAnn.Market().GetGoodsManager().GetLocalShelfGoodsList(iShelf, 1, iPages))
                s += " " + std::to_string(p->GetID());
            k.push_back(s);
        }
        return k;
    };
    const std::vector<std::string> kFirst = Seen();
    EXPECT_EQ(kFirst, (std::vector<std::string>{"1 on sale flags 3", "2 flags 2", "3 on sale flags 0",
                                                "4 on sale flags 2", "5 on sale flags 0", "6 on sale flags 1",
                                                "shelf 11: 1 6", "shelf 12: 3", "shelf 21: 4", "shelf 22: 5",
                                                "shelf 3: 3", "shelf 41: 5"}));
    for (int iRoom = 2; iRoom <= 3; ++iRoom)
    {
        kAnn.EnterNextRoom();
        for (int i = 0; i < 10; ++i)
            Round();
        EXPECT_EQ(kFirst, Seen()) << "room " << iRoom;
    }
    EXPECT_EQ(1, m_pServer->GetCommunity().GetGoodsList()->GetListsSent());
}

TEST_F(MarketRoadTest, PurchasesTakeThePriceAndFillTheBag)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    MarketStage& kAnn = Enter(m_pServer->GetMasterLoginPort(), 5);
    MarketStage& kBob = Enter(m_pServer->GetMasterLoginPort(), 6);
    Agree(kAnn, 1001);
    const Holdings kAnnBefore = OnServer(1001);

    // Three of goods 1 for game money: three unit prices, 3 x 5 items.
    EXPECT_EQ(Buy(kAnn, 1, 3), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Player(5).GetInt(Nx::PLAYER_INDEX_GAME_MONEY), 70 - 3 * 2);
    EXPECT_EQ(OnServer(1001)[1001], kAnnBefore.at(1001) + 15);
    // The VIP pays the price the purchase box shows him: the same.
    EXPECT_EQ(Buy(kBob, 1, 3), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Player(6).GetInt(Nx::PLAYER_INDEX_GAME_MONEY), 70 - 3 * 2);
    EXPECT_EQ(OnServer(1002)[1001], 1u + 15u);
    // Two of goods 3 for money: both delivered items twice.
    EXPECT_EQ(Buy(kAnn, 3, 2), (std::vector<int>{0, 3, 2}));
    EXPECT_EQ(Player(5).GetInt(Nx::PLAYER_INDEX_MONEY), 500 - 2 * 30);
    EXPECT_EQ(OnServer(1001)[1003], 2u);
    EXPECT_EQ(OnServer(1001)[3001], 2u);
    // The combination takes its items: two 1001 and one 2001 for a 2002.
    const Holdings kMid = OnServer(1001);
    EXPECT_EQ(Buy(kAnn, 5, 1), (std::vector<int>{0, 5, 1}));
    Holdings kAfter = kMid;
    kAfter[1001] -= 2;
    kAfter[2001] -= 1;
    kAfter[2002] += 1;
    EXPECT_EQ(OnServer(1001), kAfter);
    EXPECT_EQ(Player(5).GetInt(Nx::PLAYER_INDEX_MONEY), 440);
    EXPECT_EQ(Player(5).GetInt(Nx::PLAYER_INDEX_GAME_MONEY), 64);
    // Both clients see what the server holds: the bags and the balances.
    Agree(kAnn, 1001);
    Agree(kBob, 1002);
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.GetMainPlayer()->GetMoney() == 440; }));
    EXPECT_EQ(kAnn.GetMainPlayer()->GetGameMoney(), 64);
    EXPECT_TRUE(kBob.GetMainPlayer()->IsVIP(1));
    EXPECT_FALSE(kAnn.GetMainPlayer()->IsVIP(1));
}

// A VIP pays what the market's boxes show him: the normal unit price, as the
// purchase box shows no other, and his own list in the combination box.
// Here the goods table gives goods 1 a VIP price below its price, and Ann
// is the VIP.
TEST_F(MarketRoadTest, AVipPaysWhatTheBoxesShowHim)
{
    dvtest::ScratchFolder kDir("dv_marketvip");
    ASSERT_TRUE(SampleInstallWithEdit(kDir.Path(), "goods.tab", "\"1:2\",\"1:2\"", "\"1:2\",\"1:1\""));
    plat::SetInstallFolder(kDir.Path());
    std::string sScenario = kMarketRoadScenario;
    sScenario.replace(sScenario.find("VIPS = 1002"), 11, "VIPS = 1001");
    ASSERT_NO_FATAL_FAILURE(StartInProcess(sScenario));
    MarketStage& kAnn = Enter(m_pServer->GetMasterLoginPort(), 5);
    Agree(kAnn, 1001);
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.GetMainPlayer()->IsVIP(1); }));
    const Holdings kBefore = OnServer(1001);
    EXPECT_EQ(Buy(kAnn, 1, 3), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Player(5).GetInt(Nx::PLAYER_INDEX_GAME_MONEY), 70 - 3 * 2);
    EXPECT_EQ(Buy(kAnn, 5, 1), (std::vector<int>{0, 5, 1}));
    Holdings kAfter = kBefore;
    kAfter[1001] += 15 - 1;
    kAfter[2001] -= 1;
    kAfter[2002] += 1;
    EXPECT_EQ(OnServer(1001), kAfter);
    Agree(kAnn, 1001);
}

// A combination without a VIP list would show a VIP no cost in its box: the
// server does not start with it on sale.
TEST_F(MarketRoadTest, ACombinationWithoutAVipListStopsTheStart)
{
    dvtest::ScratchFolder kDir("dv_marketvip");
    ASSERT_TRUE(SampleInstallWithEdit(kDir.Path(), "goods.tab", "\"1001:1;2001:1\",", ","));
    plat::SetInstallFolder(kDir.Path());
    Scenario kScenario;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kMarketRoadScenario, "market.cfg", kScenario, sError)) << sError;
    EXPECT_EQ(Start(kScenario, sError), nullptr);
    EXPECT_EQ(sError, "market.cfg:11: goods 5: it is paid with items but its VIP list costs none");
}

TEST_F(MarketRoadTest, PurchasesPastTheWindowsChecksAreRefusedAndMoveNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    MarketStage& kAnn = Enter(m_pServer->GetMasterLoginPort(), 5);
    Agree(kAnn, 1001);
    EXPECT_EQ(Buy(kAnn, 4, 2), (std::vector<int>{0, 4, 2}));
    EXPECT_EQ(Market().GetStock(4), 0);
    Agree(kAnn, 1001);
    const Holdings kBefore = OnServer(1001);
    struct Case
    {
        const char* pcWhat;
        int iGoodsID, iCount, iResult;
    } const kCases[] = {
        {"a count of 0", 1, 0, BUY_RESULT_COUNT},
        {"a count of 100", 1, 100, BUY_RESULT_COUNT},
        {"a count of 256 is 0 on the wire", 1, 256, BUY_RESULT_COUNT},
        {"goods off sale", 2, 1, BUY_RESULT_NOT_ON_SALE},
        {"goods of no table row", 77, 1, BUY_RESULT_NOT_ON_SALE},
        {"more than the stock", 4, 1, BUY_RESULT_SOLD_OUT},
        {"too little game money", 6, 2, BUY_RESULT_GAME_MONEY},
        {"too little money", 3, 17, BUY_RESULT_MONEY},
        {"too few items for the combination", 5, 2, BUY_RESULT_ITEMS},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        const std::vector<int> kAnswer = Buy(kAnn, c.iGoodsID, c.iCount);
        ASSERT_EQ(kAnswer.size(), 3u);
        EXPECT_EQ(kAnswer[0], c.iResult);
        EXPECT_EQ(kAnswer[1], c.iGoodsID);
        EXPECT_EQ(kAnswer[2], c.iCount & 0xFF);
        EXPECT_EQ(Player(5).GetInt(Nx::PLAYER_INDEX_MONEY), 500);
        EXPECT_EQ(Player(5).GetInt(Nx::PLAYER_INDEX_GAME_MONEY), 70 - 2 * 3);
        EXPECT_EQ(OnServer(1001), kBefore);
    }
    Agree(kAnn, 1001);
    EXPECT_EQ(Market().GetStock(4), 0);
    // Bob's bag has no room for goods 6: he keeps his game money.
    MarketStage& kBob = Enter(m_pServer->GetMasterLoginPort(), 6);
    EXPECT_EQ(Buy(kBob, 6, 1), (std::vector<int>{BUY_RESULT_NO_ROOM, 6, 1}));
    EXPECT_EQ(Player(6).GetInt(Nx::PLAYER_INDEX_GAME_MONEY), 70);
    EXPECT_EQ(OnServer(1002), (Holdings{{1001, 1}}));
}

TEST_F(MarketRoadTest, AGrantedRewardReachesThePanelAndItsItemsTheBag)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    MarketStage& kAnn = Enter(m_pServer->GetMasterLoginPort(), 5);
    // The scenario's reward follows the item content.
    ASSERT_TRUE(RoundsUntil([&kAnn] { return !kAnn.window.kRewards.empty(); }));
    EXPECT_EQ(kAnn.window.kRewards, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 7}}));
    Agree(kAnn, 1001);
    EXPECT_EQ(OnServer(1001), (Holdings{{1001, 3}, {2001, 3}}));
    // What the panel reads of the reward is what the bag got.
    const Nx::reward::RewardInfo* pInfo = kAnn.Reward().GetRewardInfo(1);
    ASSERT_NE(pInfo, nullptr);
    EXPECT_EQ(pInfo->Items, (std::map<int32_t, int32_t>{{1001, 1}, {2001, 2}}));

    ASSERT_TRUE(m_pServer->GrantReward(1001, 2, 9));
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.window.kRewards.size() == 2; }));
    EXPECT_EQ(kAnn.window.kRewards.back(), std::make_pair(2u, 9u));
    Agree(kAnn, 1001);
    EXPECT_EQ(OnServer(1001)[3002], 1u);
    // No row, or an account without bags: nothing is granted or sent.
    EXPECT_FALSE(m_pServer->GrantReward(1001, 99, 0));
    EXPECT_FALSE(m_pServer->GrantReward(1003, 1, 0));
    for (int i = 0; i < 10; ++i)
        Round();
    EXPECT_EQ(kAnn.window.kRewards.size(), 2u);
}

TEST_F(MarketRoadTest, GoodsAndRewardsTheTablesRefuseStopTheStart)
{
    struct Case
    {
        const char* pcFrom;
        const char* pcTo;
        const char* pcError;
    } const kCases[] = {
        {"GOODS = 1, 3, -1,", "GOODS = 77, 3, -1,", "market.cfg:11: goods 77: has no row in the goods table"},
        {"VIPS", "GOODSPRICES = 5, 1;\nVIPS",
         "market.cfg:12: goods 5: it is paid with items, which GOODSPRICES does not price"},
        {"REWARDS = 1001, 1, 7;", "REWARDS = 1001, 1, 7, 1002, 42, 0;",
         "market.cfg:13: reward 42: has no row in the reward table"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcTo);
        std::string sText = kMarketRoadScenario;
        sText.replace(sText.find(c.pcFrom), std::string(c.pcFrom).size(), c.pcTo);
        Scenario kScenario;
        std::string sError;
        ASSERT_TRUE(ParseScenario(sText, "market.cfg", kScenario, sError)) << sError;
        EXPECT_EQ(Start(kScenario, sError), nullptr);
        EXPECT_EQ(sError, c.pcError);
    }
}

#ifdef DV_PLATFORMSERVER_PATH
TEST_F(MarketRoadTest, AgainstTheProgram)
{
    dvtest::ScratchFolder kDir("dv_marketroad");
    roadtest::SpawnedServer kServer(kDir, kMarketRoadScenario);
    ASSERT_NE(kServer.GetLoginPort(), 0) << "no READY line: " << kServer.GetFirstLine();
    // At most a minute of real time for each wait.
    MarketStage& kAnn = Enter(kServer.GetLoginPort(), 5, 2);
    ASSERT_TRUE(kAnn.Market().GetGoods(5)->GetOnSale());
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.window.kRewards.size() == 1; }, 30000, 2));
    EXPECT_EQ(Buy(kAnn, 1, 3, 2), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(Buy(kAnn, 1, 100, 2), (std::vector<int>{BUY_RESULT_COUNT, 1, 100}));
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.GetMainPlayer()->GetGameMoney() == 64; }, 30000, 2));
    ASSERT_TRUE(kServer.Write("reward 1001 2 5\n"));
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.window.kRewards.size() == 2; }, 30000, 2));
    EXPECT_EQ(kAnn.window.kRewards.back(), std::make_pair(2u, 5u));
    ASSERT_TRUE(RoundsUntil([&kAnn] { return kAnn.Items().GetItemCount(1001) == 2 + 1 + 15; }, 30000, 2));
    EXPECT_TRUE(kAnn.Items().HasItemOfType(3002));
    m_kStages.clear();
    EXPECT_EQ(kServer.Finish(), 0);
    EXPECT_NE(dvtest::GetFile(kDir / "log/platformserver.log").find("reward 1001 2 5: granted"),
              std::string::npos);
}
#endif
