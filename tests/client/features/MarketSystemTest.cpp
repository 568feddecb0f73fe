// The market and reward systems over a bare stage: the goods list marking
// goods on sale, tab and page selection, purchases on the wire and their
// results, and rewards with their table rows.
#include "features/CtMarketSystem.h"
#include "features/CtRewardSystem.h"
#include "features/MarketPanels.h"

#include "Client/VSvCtClient.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsStubManager.h"
#include "tables/FeatureTables.h"

#include "ClientRecorders.h"
#include "FeatureTestSupport.h"
#include "TableTestSupport.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"
#include "testkit/StandInStub.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Nx::market;
using ClientTest::Calls;
using ClientTest::PutTable;
using ClientTest::TableRow;
using ClientTest::TableText;
using Nx::reward::CtRewardSystem;
using Nx::reward::RewardInfo;

namespace
{
// The region's stub, or the community's with VSV_VIR_COMMUNITY_SERVER_STUB.
class MarketRegionStub : public dvtest::StandInStub
{
public:
    explicit MarketRegionStub(Calls& rCalls, int iStubType = VSV_VIR_REGION_STUB)
        : dvtest::StandInStub(iStubType, 1), m_rCalls(rCalls)
    {
    }
    // Records each sent message by class name, adding goods id and count for a purchase, e.g.
    // "send MARKETMSG_BUY 4 3". It reports success every time.
    bool SendMsg(TDsMsg* pMsg, bool) override
    {
        std::string s = std::string("send ") + pMsg->GetClassName();
        if (auto* p = dynamic_cast<MARKETMSG_BUY*>(pMsg))
            s += " " + std::to_string(p->m_uGoodsID) + " " + std::to_string(p->m_ucCount);
        m_rCalls.push_back(s);
        return true;
    }

private:
    Calls& m_rCalls;
};

// Tabs by slot: the main tab slot i holds category 1 + i when below
// m_iMains; sub-tab slots hold what m_kSubs says.
class RecordingMarketWindow : public Nx::IMarketWindow
{
public:
    explicit RecordingMarketWindow(Calls& rCalls) : m_rCalls(rCalls) {}
    // Records the selected slots and the size of the category map. The return value comes from
    // m_bSelects so a test can make the selection fail.
    bool SelectTab(int iMain, int iSub, const CtCategoryInfoManager::CategoryMap& kMap) override
    {
        m_rCalls.push_back("tab " + std::to_string(iMain) + " " + std::to_string(iSub) + " of " +
                           std::to_string(kMap.size()));
        return m_bSelects;
    }
    int GetSubTabCategory(int iSlot) const override
    {
        auto it = m_kSubs.find(iSlot);
        // Slots without an entry in m_kSubs give -1, an empty sub-tab.
        return it == m_kSubs.end() ? -1 : it->second;
    }
    // With the default m_iMains of 2, slot 0 gives 1, slot 1 gives 2, and any later slot gives -1.
    int GetMainTabCategory(int iSlot) const override { return iSlot < m_iMains ? 1 + iSlot : -1; }
    // Records category, page/total and goods ids in the order received, so the tests also check
    // the order of the shelf.
    bool ShowGoods(int iCategory, int iPage, int iTotal, const std::vector<CtGoodsInfo*>& kGoods) override
    {
        std::string s = "show " + std::to_string(iCategory) + " page " + std::to_string(iPage) + "/" +
                        std::to_string(iTotal) + ":";
        for (CtGoodsInfo* p : kGoods)
            s += " " + std::to_string(p->GetID());
        m_rCalls.push_back(s);
        return true;
    }
    void ShowBuyResult(int iResult, uint32_t uGoods, const CtGoodsInfo*, uint32_t uCount) override
    {
        m_rCalls.push_back("result " + std::to_string(iResult) + " " + std::to_string(uGoods) + " " +
                           std::to_string(uCount));
    }

    std::map<int, int> m_kSubs;
    int m_iMains = 2;
    bool m_bSelects = true;

private:
    Calls& m_rCalls;
};

class RecordingRewardPanel : public Nx::IRewardPanel
{
public:
    explicit RecordingRewardPanel(Calls& rCalls) : m_rCalls(rCalls) {}
    void OnRewarded(uint32_t uReward, uint32_t uValue) override
    {
        m_rCalls.push_back("rewarded " + std::to_string(uReward) + " " + std::to_string(uValue));
    }

private:
    Calls& m_rCalls;
};

class MarketRoomUI : public ClientTest::RecordingUI
{
public:
    explicit MarketRoomUI(Calls& rCalls) : RecordingUI(rCalls), m_kWindow(rCalls), m_kReward(rCalls) {}
    // Clearing m_bPanels makes both getters return null, so a test can run the systems without any
    // panel.
    Nx::IMarketWindow* GetUIMarket() override { return m_bPanels ? &m_kWindow : nullptr; }
    Nx::IRewardPanel* GetUIReward() override { return m_bPanels ? &m_kReward : nullptr; }

    RecordingMarketWindow m_kWindow;
    RecordingRewardPanel m_kReward;
    bool m_bPanels = true;
};

// Builds a nine-column goods row. Only the id, the recommend flags (fourth column) and the on-sale
// value (last column) vary; the rest are the same for every goods.
TableRow MarketGoods(int iID, int iFlags, int iOnSale)
{
    return {std::to_string(iID),    "1", "501:1", std::to_string(iFlags), "1", "1:10", "1:8", "0",
            std::to_string(iOnSale)};
}

class MarketSystemTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ClientTest::CalibrateStageTimer(); }
    void SetUp() override
    {
        // Goods 1..4 on shelf 3 (a sub-category of 1), goods 5 on shelf 2.
        std::vector<TableRow> goods, texts;
        for (int i = 1; i <= 5; ++i)
        {
            // Every goods starts on sale with flags 1, except goods 2 with flags 0. Categories 1
            // and 3 are main tabs with 3 under 1; category 2's parent is -1.
            goods.push_back(MarketGoods(i, i == 2 ? 0 : 1, 1));
            texts.push_back({std::to_string(i), "g" + std::to_string(i), "", "", "", i == 5 ? "2" : "3"});
        }
        PutTable(m_kFolder, "goods.tab", TableText(goods, 9));
        PutTable(m_kFolder, "goods_text.tab", TableText(texts, 6));
        PutTable(m_kFolder, "categories.tab",
                 TableText({{"1", "Main", "0", "0"}, {"2", "Second", "-1", "1"}, {"3", "Sub", "1", "0"}}, 4));
        // The UI is wired into the host before the system is made, since the system is given both.
        m_kHost.pUI = &m_kUI;
        ASSERT_NO_FATAL_FAILURE(MakeRoomMarket());
        ASSERT_TRUE(m_pSystem->InitMarket());
        Connector()->AddStub(&m_kStub);
        // Setup's own calls and reports are dropped, so each test sees only what it causes.
        m_kCalls.clear();
        m_kReports.Clear();
    }
    void TearDown() override
    {
        // Only stubs actually attached are removed; the community one is attached only by tests
        // that call ConnectCommunity.
        if (m_kStub.GetStubManager())
            Connector()->RemoveStub(&m_kStub);
        if (m_kCommunity.GetStubManager())
            m_kStage.GetCommunityConnection()->GetConnectorManager(false)->RemoveStub(&m_kCommunity);
        // m_pSystem is declared after m_kStage and so is destroyed first; unregistering here keeps
        // the stage from holding a pointer to it.
        m_kStage.UnregisterSystem(m_pSystem.get());
    }
    // The market system of a room over the login's memo, as the region
    // stage makes one at each entry (the previous room's goes), its tables
    // not read yet.
    void MakeRoomMarket()
    {
        // The previous room's system is unregistered before the assignment below destroys it.
        if (m_pSystem)
            m_kStage.UnregisterSystem(m_pSystem.get());
        // Every room's system gets the same memo, so a goods list heard in one room applies in the
        // next.
        m_pSystem = std::make_unique<CtMarketSystem>(m_kFolder.Path(), m_pMemo);
        m_pSystem->SetFeatureHost(&m_kHost);
        m_pSystem->SetRoomPanels(&m_kUI);
        m_kStage.RegisterSystem(m_pSystem.get());
        ASSERT_TRUE(m_pSystem->Initialize());
    }
    // The next room: its market made and its window built (InitMarket).
    void EnterAnotherRoom()
    {
        ASSERT_NO_FATAL_FAILURE(MakeRoomMarket());
        ASSERT_TRUE(m_pSystem->InitMarket());
    }
    void ConnectCommunity()
    {
        m_kStage.GetCommunityConnection()->GetConnectorManager(false)->AddStub(&m_kCommunity);
    }
    TDsStubManager* Connector() { return m_kStage.GetRegionConnection()->GetConnectorManager(false); }
    // Hands the message to the stage as if it came from the region stub. It expects the message to
    // be handled.
    void Deliver(TDsMsg& msg) { EXPECT_TRUE(m_kStage.HandleMsg(&msg, &m_kStub)); }
    void GoodsList(const std::vector<GoodsListEntry>& kEntries)
    {
        MARKETMSG_GOODS_LIST msg;
        msg.m_kEntries = kEntries;
        Deliver(msg);
    }
    Calls Take()
    {
        // Swapping leaves m_kCalls empty, so the next Take returns only later calls.
        Calls k;
        k.swap(m_kCalls);
        return k;
    }
    std::vector<bool> OnSale()
    {
        std::vector<bool> k;
        for (int i = 1; i <= 5; ++i)
            k.push_back(m_pSystem->GetGoods(i)->GetOnSale());
        return k;
    }
    int Errors() const
    {
        int iCount = 0;
        for (const FileReport& r : m_kReports.All())
            iCount += r.iKind == TUT_REPORT_KIND_ERROR ? 1 : 0;
        return iCount;
    }
    // What the market shows of both shelves, in order, with the goods'
    // on-sale state and flags.
    Calls Shown()
    {
        // Earlier calls are discarded so the result holds only these two shows and the goods
        // lines.
        Take();
        m_pSystem->ShowGoods(3, 1);
        m_pSystem->ShowGoods(2, 1);
        Calls k = Take();
        for (int i = 1; i <= 5; ++i)
            k.push_back("goods " + std::to_string(i) +
                        (m_pSystem->GetGoods(i)->GetOnSale() ? " on sale" : "") + " flags " +
                        std::to_string(m_pSystem->GetGoods(i)->GetRecommendFlags()));
        return k;
    }

    FileReports m_kReports;
    dvtest::ScratchFolder m_kFolder{"dv_marketsystem"};
    Calls m_kCalls;
    // m_kCalls is declared before the UI and the stubs, which keep references to it. Declaration
    // order guarantees it is constructed first.
    MarketRoomUI m_kUI{m_kCalls};
    MarketRegionStub m_kStub{m_kCalls};
    MarketRegionStub m_kCommunity{m_kCalls, VSV_VIR_COMMUNITY_SERVER_STUB};
    VSvCtClient m_kStage;
    // The host refers to m_kStage, which is declared, and so constructed, before it.
    ClientTest::BareFeatureHost m_kHost{m_kStage};
    // The login's memo of the goods list, which every room's market shares.
    std::shared_ptr<GoodsListMemo> m_pMemo = std::make_shared<GoodsListMemo>();
    std::unique_ptr<CtMarketSystem> m_pSystem;
};
} // namespace

TEST_F(MarketSystemTest, AnEmptyGoodsListTakesEveryGoodsOffSale)
{
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true}), OnSale());
    GoodsList({});
    EXPECT_EQ((std::vector<bool>{false, false, false, false, false}), OnSale());
    // A received list also selects tab 0 0 in the open window; the map has the three table
    // categories.
    EXPECT_EQ((Calls{"tab 0 0 of 3"}), Take());
    m_pSystem->ShowGoods(3, 1);
    // With nothing on sale the shelf has no pages, so page and total are both 0.
    EXPECT_EQ((Calls{"show 3 page 0/0:"}), Take());
}

TEST_F(MarketSystemTest, TheListSetsFlagsAndLogsUnknownIds)
{
    // Goods 2 had flags 0 in the table; the list makes it hot and new.
    GoodsList({{2, 3}, {99, 1}, {4, 0}});
    // Goods absent from the list (1, 3, 5) go off sale, and the unknown id 99 changes nothing but
    // a report.
    EXPECT_EQ((std::vector<bool>{false, true, false, true, false}), OnSale());
    EXPECT_EQ(3, m_pSystem->GetGoods(2)->GetRecommendFlags());
    EXPECT_EQ(0, m_pSystem->GetGoods(4)->GetRecommendFlags());
    EXPECT_TRUE(m_kReports.Has("CtMarketSystem::OnRecvGoodsList Error !", "the goods<99> did not existed"))
        << m_kReports.Dump();
    Take();
    m_pSystem->ShowGoods(3, 1);
    // Goods 2 (flags 3) comes before goods 4 (flags 0); the shelf is ordered by flags first.
    EXPECT_EQ((Calls{"show 3 page 1/1: 2 4"}), Take());
}

TEST_F(MarketSystemTest, WithoutAWindowTheListStillApplies)
{
    m_kUI.m_bPanels = false;
    GoodsList({{5, 2}});
    EXPECT_EQ((std::vector<bool>{false, false, false, false, true}), OnSale());
    // Without a window no tab is selected and nothing is recorded, yet the on-sale state changed.
    EXPECT_TRUE(Take().empty());
}

TEST_F(MarketSystemTest, EveryRoomOfALoginShowsTheServersList)
{
    // Goods 1 and 3 off sale, goods 2 new and hot, goods 4 plain, goods 5
    // hot: the table said otherwise of each.
    GoodsList({{2, 3}, {4, 0}, {5, 1}});
    const Calls kFirst = Shown();
    EXPECT_EQ(
        (Calls{"show 3 page 1/1: 2 4", "show 2 page 1/1: 5", "goods 1 flags 1", "goods 2 on sale flags 3",
               "goods 3 flags 1", "goods 4 on sale flags 0", "goods 5 on sale flags 1"}),
        kFirst);
    // Each room reads the tables afresh; the list of the login holds in
    // every one, without asking the server again.
    ConnectCommunity();
    for (int iRoom = 2; iRoom <= 4; ++iRoom)
    {
        ASSERT_NO_FATAL_FAILURE(EnterAnotherRoom());
        EXPECT_EQ(kFirst, Shown()) << "room " << iRoom;
    }
    EXPECT_EQ(0, Errors()) << m_kReports.Dump();
    // A new login forgets it: the tables' own state, and the community is
    // asked for the list, once.
    m_pMemo->Forget();
    ASSERT_NO_FATAL_FAILURE(EnterAnotherRoom());
    // With the memo forgotten, the new room falls back to the table state and sends one request to
    // the community.
    EXPECT_EQ((Calls{"send MARKETMSG_REQUEST_GOODS_LIST"}), Take());
    // With flags from the table, goods 4, 3 and 1 (flags 1) come before goods 2 (flags 0), and
    // among equal flags higher ids come first.
    EXPECT_EQ((Calls{"show 3 page 1/1: 4 3 1 2", "show 2 page 1/1: 5", "goods 1 on sale flags 1",
                     "goods 2 on sale flags 0", "goods 3 on sale flags 1", "goods 4 on sale flags 1",
                     "goods 5 on sale flags 1"}),
              Shown());
    ASSERT_NO_FATAL_FAILURE(EnterAnotherRoom());
    // The following room sends nothing, since the list was already asked for in this login.
    EXPECT_TRUE(Take().empty());
}

TEST_F(MarketSystemTest, AListBeforeTheRoomsTablesWaitsForThem)
{
    GoodsList({{1, 2}});
    // The next room's market hears the list before its window reads the
    // tables: nothing to apply it to yet, nothing to show it in.
    ASSERT_NO_FATAL_FAILURE(MakeRoomMarket());
    Take();
    GoodsList({{2, 3}, {5, 1}});
    // The second list arrives before InitMarket, so there is no window selection and no show yet.
    EXPECT_TRUE(Take().empty());
    ASSERT_TRUE(m_pSystem->InitMarket());
    // After InitMarket the later list applies in full: goods 1, on sale by the earlier list, is
    // off.
    EXPECT_EQ((std::vector<bool>{false, true, false, false, true}), OnSale());
    EXPECT_EQ(3, m_pSystem->GetGoods(2)->GetRecommendFlags());
    EXPECT_EQ(1, m_pSystem->GetGoods(5)->GetRecommendFlags());
    EXPECT_EQ(0, Errors()) << m_kReports.Dump();
}

TEST_F(MarketSystemTest, WithoutAListTheCommunityIsAskedOnceALogin)
{
    // No community yet: nothing is sent, and the next room asks.
    ASSERT_NO_FATAL_FAILURE(EnterAnotherRoom());
    // With no community stub connected, nothing is sent at all.
    EXPECT_TRUE(Take().empty());
    ConnectCommunity();
    ASSERT_NO_FATAL_FAILURE(EnterAnotherRoom());
    EXPECT_EQ((Calls{"send MARKETMSG_REQUEST_GOODS_LIST"}), Take());
    // A server without a market never answers: it is not asked at each room.
    ASSERT_NO_FATAL_FAILURE(EnterAnotherRoom());
    // The request above was never answered, yet this room does not ask again. The goods keep the
    // table's on-sale state.
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ((std::vector<bool>{true, true, true, true, true}), OnSale());
}

TEST_F(MarketSystemTest, SelectingACategoryShowsTheSubTabElseTheMainTab)
{
    RecordingMarketWindow& w = m_kUI.m_kWindow;
    w.m_kSubs = {{0, 3}};
    // The sub index -1 reaches the window as slot 0. Sub slot 0 holds category 3, so shelf 3 is
    // shown.
    m_pSystem->OnSelectCategory(0, -1, 1);
    EXPECT_EQ((Calls{"tab 0 0 of 3", "show 3 page 1/1: 4 3 1 2"}), Take());
    // Sub-tab 2 is empty: the main tab's own category.
    m_pSystem->OnSelectCategory(1, 2, 1);
    EXPECT_EQ((Calls{"tab 1 2 of 3", "show 2 page 1/1: 5"}), Take());
    // A refused selection is logged and the goods are still shown.
    w.m_bSelects = false;
    m_pSystem->OnSelectCategory(0, 0, 1);
    EXPECT_EQ((Calls{"tab 0 0 of 3", "show 3 page 1/1: 4 3 1 2"}), Take());
    EXPECT_TRUE(m_kReports.Has("CtMarketSystem::OnSelectCategory Error", "Init Categories failed"));
}

TEST_F(MarketSystemTest, PagesBelowOneShowPageOne)
{
    for (int iPage : {0, -2})
    {
        m_pSystem->ShowGoods(3, iPage);
        // Pages 0 and -2 both show page 1.
        EXPECT_EQ((Calls{"show 3 page 1/1: 4 3 1 2"}), Take()) << iPage;
    }
}

TEST_F(MarketSystemTest, APageBeyondTheShelfShowsItsLastPage)
{
    // Twenty more goods on shelf 3 make three pages.
    std::vector<TableRow> goods, texts;
    for (int i = 1; i <= 24; ++i)
    {
        goods.push_back(MarketGoods(i, 0, 1));
        texts.push_back({std::to_string(i), "g" + std::to_string(i), "", "", "", "3"});
    }
    PutTable(m_kFolder, "goods.tab", TableText(goods, 9));
    PutTable(m_kFolder, "goods_text.tab", TableText(texts, 6));
    // InitMarket reads the rewritten tables again, replacing the five goods of SetUp with 24.
    ASSERT_TRUE(m_pSystem->InitMarket());
    m_pSystem->ShowGoods(3, 4);
    // 24 goods on three pages whose last holds 6 means 9 per page (9 + 9 + 6). With equal flags,
    // ids descend, so page 3 holds 6 to 1, and the asked page 4 shows page 3.
    EXPECT_EQ((Calls{"show 3 page 3/3: 6 5 4 3 2 1"}), Take());
    m_pSystem->ShowGoods(3, 3);
    EXPECT_EQ((Calls{"show 3 page 3/3: 6 5 4 3 2 1"}), Take());
}

TEST_F(MarketSystemTest, APurchaseGoesToTheRegionAndItsResultToTheWindow)
{
    // A purchase goes through the region stub with the goods id and count.
    EXPECT_TRUE(m_pSystem->BuyGoods(4, 3));
    EXPECT_EQ((Calls{"send MARKETMSG_BUY 4 3"}), Take());
    MARKETMSG_BUYRESULT result;
    result.m_ucResult = 7;
    result.m_uGoodsID = 4;
    result.m_uCount = 3;
    Deliver(result);
    // The result goes to the window unchanged: code, goods id and count.
    EXPECT_EQ((Calls{"result 7 4 3"}), Take());
}

namespace
{
TableRow RewardRow(int iID, const std::string& sItems, int iThird, int iFourth)
{
    // A 20-column reward row. Column 14 becomes ValueB and column 15 ValueA, as the lookup test
    // shows; column 16 holds the items, and columns 17 and 19 hold the two hints.
    TableRow row(20);
    row[0] = std::to_string(iID);
    for (int c = 1; c <= 11; ++c)
        row[size_t(c)] = "t" + std::to_string(c);
    row[12] = "0";
    row[13] = "0";
    row[14] = std::to_string(iThird);
    row[15] = std::to_string(iFourth);
    row[16] = sItems;
    row[17] = "presented " + std::to_string(iID);
    row[18] = "t18";
    row[19] = "scene " + std::to_string(iID);
    return row;
}

std::vector<std::pair<int32_t, int32_t>> Items(const TUtString& sText)
{
    // The map is seeded with {77, 77}, which no expected result contains, so it shows that parsing
    // replaces the map's contents. The map also orders the pairs by key.
    std::map<int32_t, int32_t> k{{77, 77}};
    CtRewardSystem::ParseItems(sText, ';', ':', k);
    return std::vector<std::pair<int32_t, int32_t>>(k.begin(), k.end());
}
} // namespace

TEST(RewardItemsTest, ItemTextsGiveOrderedPairs)
{
    typedef std::vector<std::pair<int32_t, int32_t>> Pairs;
    struct Case
    {
        const char* pcText;
        Pairs expected;
    } const cases[] = {
        {"5:1;3:2", {{3, 2}, {5, 1}}},
        {"7:1;7:9", {{7, 1}}},
        {"4:2;", {{4, 2}}},
        {"", {}},
        {"9", {{9, 0}}},
        // Beyond 32 bits reads as malformed: 0, which the panel does not show.
        {"4294967297:2;6:99999999999", {{0, 0}, {6, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Items(c.pcText)) << c.pcText;
}

TEST(RewardSystemTest, LookupsReuseOneRecordAndUnknownIdsAreLogged)
{
    FileReports reports;
    dvtest::ScratchFolder folder{"dv_rewardsystem"};
    Nx::RewardTable table;
    ASSERT_TRUE(
        table.LoadTable(PutTable(folder, "reward.tab",
                                 TableText({RewardRow(1, "5:1;3:2", 30, 40), RewardRow(2, "8:4", 31, 41)}))
                            .c_str(),
                        0));
    CtRewardSystem system(&table);
    // Reward 1's row has 30 in column 14 and 40 in column 15, giving ValueB 30 and ValueA 40.
    const RewardInfo* pFirst = system.GetRewardInfo(1);
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(40u, pFirst->ValueA);
    EXPECT_EQ(30u, pFirst->ValueB);
    EXPECT_EQ((std::map<int32_t, int32_t>{{3, 2}, {5, 1}}), pFirst->Items);
    EXPECT_STREQ("presented 1", pFirst->PresentedHint.GetBuffer());
    EXPECT_STREQ("scene 1", pFirst->SceneHint.GetBuffer());
    const RewardInfo* pSecond = system.GetRewardInfo(2);
    // Both lookups return one record, refilled each time, so pFirst now shows row 2's values.
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_EQ(41u, pFirst->ValueA);
    EXPECT_EQ((std::map<int32_t, int32_t>{{8, 4}}), pFirst->Items);
    // An unknown id gives null and an error report.
    EXPECT_EQ(nullptr, system.GetRewardInfo(3));
    EXPECT_TRUE(reports.Has("CtRewardSystem::GetRewardInfo() Error!", "load reward<3> info failed!"))
        << reports.Dump();
}

TEST(RewardSystemTest, ARewardReachesThePanelOrIsDropped)
{
    // The fixture-free test calibrates the stage timer itself, as the fixture's SetUpTestSuite
    // does.
    ClientTest::CalibrateStageTimer();
    Calls calls;
    MarketRoomUI ui(calls);
    VSvCtClient stage;
    ClientTest::BareFeatureHost host(stage);
    host.pUI = &ui;
    CtRewardSystem system;
    system.SetFeatureHost(&host);
    system.SetRoomPanels(&ui);
    stage.RegisterSystem(&system);
    ASSERT_TRUE(system.Initialize());
    MarketRegionStub stub(calls);
    Nx::reward::REWARDMSG_REWARD msg;
    msg.m_uRewardID = 12;
    msg.m_uValue = 3;
    EXPECT_TRUE(stage.HandleMsg(&msg, &stub));
    ui.m_bPanels = false;
    // With no panel the message is still handled but reaches no panel, so only the first delivery
    // is recorded.
    EXPECT_TRUE(stage.HandleMsg(&msg, &stub));
    EXPECT_EQ((Calls{"rewarded 12 3"}), calls);
    // The system is unregistered before it goes out of scope. Locals are destroyed in reverse
    // order, so the system dies before the stage.
    stage.UnregisterSystem(&system);
    calls.clear();
}
