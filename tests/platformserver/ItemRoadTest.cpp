// The item system against the local platform server over 127.0.0.1: a
// stage that takes its region registers the player and item systems, asks
// for the item content once its own player entity is there, and drives
// uses, awards, drops and moves; the server's packages and the client's
// must end alike. Requests sent past the client's checks show the server's
// own rights. Once more against the spawned program.
#include "PlayerRoadStage.h"
#include "RoadUI.h"
#include "SampleItemTables.h"
#include "Server.h"

#include "tables/ClientTables.h"
#include "base/ClientUI.h"
#include "player/NetEntity.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"
#include "tables/TableCenter.h"
#include "features/CtItemSystem.h"
#include "script/CLuaState.h"

#include "Client/VSvCtClient.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "platform/Process.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

extern "C"
{
#include <lua.h>
}

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platformserver;
using namespace Nx::item;

namespace
{
// Bob plays account 1001 at level 5, gender 1, job 0, in match 2001 (app 3).
// Bag 0, where the sample items lie: 1001 (the horn, not used from the
// bag) x2, 1003 (kind 3, apps 1;2;3), 1002 (kind 3, apps 1;2;3, level 10),
// 2002 (any app; gender rule 2 in the tables of these tests), 3001 (apps
// 1;4), 1003 again x2
// in slot 7, for the uses; bag 1 is empty. Three records a
// chunk: two chunks.
const char* const kItemRoadScenario = "SERVERMANAGERID = 3;\n"
                                      "GAMEBASEID = 9;\n"
                                      "COMMUNITYID = 4;\n"
                                      "ACCOUNTS = alice, 1001;\n"
                                      "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                      "PLAYERS = 5, 1001, \"Bob\", 5, 1, 0, 0, 500, 70, 2001;\n"
                                      "ITEMBAGS = 1001, 0, 8, 1001, 1, 4;\n"
                                      "ITEMS = 1001, 0, 0, 1001, 2,\n"
                                      "        1001, 0, 1, 1003, 1,\n"
                                      "        1001, 0, 2, 1002, 1,\n"
                                      "        1001, 0, 3, 2002, 1,\n"
                                      "        1001, 0, 4, 3001, 1,\n"
                                      "        1001, 0, 7, 1003, 2;\n"
                                      "ITEMCHUNK = 3;\n";
// Cai plays account 1001 at level 12, gender 0, job 0, in match 1001 (app
// 1: the lobby and room 1001), with 5000 money and 20000 game money: every
// sample item the bag lets her use is used there. Bag 0: the horn, the
// double-score card, two amulets, the cake, two gift bags, the rose and the
// rename card.
const char* const kEffectScenario = "SERVERMANAGERID = 3;\n"
                                    "GAMEBASEID = 9;\n"
                                    "COMMUNITYID = 4;\n"
                                    "ACCOUNTS = alice, 1001;\n"
                                    "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                    "PLAYERS = 5, 1001, \"Cai\", 12, 0, 0, 0, 5000, 20000, 1001;\n"
                                    "ITEMBAGS = 1001, 0, 8;\n"
                                    "ITEMS = 1001, 0, 0, 1001, 1, 1001, 0, 1, 1002, 1, 1001, 0, 2, 1003, 2,\n"
                                    "        1001, 0, 3, 2002, 1, 1001, 0, 4, 3001, 2, 1001, 0, 5, 2001, 1,\n"
                                    "        1001, 0, 6, 3002, 1;\n";
const char* const kTables = DV_SOURCE_DIR "/data/table";

// The hook's calls reach the stage through this global.
std::vector<std::string>* g_pHeard = nullptr;
int Heard(lua_State* L)
{
    if (g_pHeard)
        g_pHeard->push_back(std::string(lua_tostring(L, 1)) + " " + lua_tostring(L, 2));
    return 0;
}

// The bag window's displays and the fading messages, in one list.
class Window : public IItemBagWindow
{
public:
    explicit Window(std::vector<std::string>& rShown) : m_rShown(rShown) {}
    void SetBag(CtBag*) override {}
    void SetOpenSlotCount(int) override {}
    void Refresh() override {}
    void OnUseItemResult(int iResult, uint32_t uSlot, uint32_t uTID) override
    {
        m_rShown.push_back("use " + std::to_string(iResult) + " " + std::to_string(uSlot) + " " +
                           std::to_string(uTID));
    }
    void OnAwardResult(int iResult, uint32_t uSlot, uint32_t uTID) override
    {
        m_rShown.push_back("award " + std::to_string(iResult) + " " + std::to_string(uSlot) + " " +
                           std::to_string(uTID));
    }
    void ShowItemEffect(uint32_t, uint32_t, uint32_t) override {}

private:
    std::vector<std::string>& m_rShown;
};

// Counts the item lists that arrive.
class ItemListCounter : public TDsMsgFilter
{
public:
    bool Accept(int iSystemID, int iMsgID, TDsStub*) override
    {
        if (iSystemID == ITEM_SYSTEM_ID && iMsgID == ID_OF_SITEMMSG_ITEMLIST)
            ++iLists;
        return true;
    }
    int iLists = 0;
};

// A stage that takes its region, as the region stage will: its own player
// (player 5) is the main player; the item content is asked for once that
// one exists. It is its item system's host, as the region stage is.
class ItemRegionStage : public PlayerRoadStage, public Nx::FeatureHost
{
public:
    ItemRegionStage(int iMasterLoginPort, Nx::TableCenter& kMatches, const Nx::CtTextTable& kTexts,
                    const std::string& sTables)
        : PlayerRoadStage(iMasterLoginPort, 5), m_kUI(shown), m_kWindow(shown),
          m_kItems(&m_kUI, &kMatches, &kTexts, sTables, m_kInfo)
    {
        m_kItems.SetFeatureHost(this);
        RegisterSystem(&m_kItems);
        RegisterMsgFilter(&m_kCounter);
        m_kItems.SetItemBagWindow(&m_kWindow);
        m_kScript.RegisterFunction("Heard", &Heard);
        std::unique_ptr<Nx::CLuaFunction> pChunk(
            m_kScript.LoadBuffer("room", "function OnUseItem_RecvResult(t, r) Heard(t, r) end"));
        if (pChunk)
            pChunk->CallNoArgs();
        m_kItems.BindScriptHooks(&m_kScript);
        g_pHeard = &heard;
    }
    ~ItemRegionStage() override
    {
        g_pHeard = nullptr;
        m_kItems.BindScriptHooks(nullptr);
        UnregisterMsgFilter();
        UnregisterSystem(&m_kItems);
    }

    Nx::ClientUI* GetUI() override { return &m_kUI; }
    Nx::CtTableCenter* GetTables() override { return nullptr; }
    Nx::Player* GetMainPlayer() override { return m_kPlayers.GetMainPlayer(); }
    bool SendToRegion(TDsMsg& msg) override { return VSvCtClient::SendToRegion(&msg); }
    bool SendToCommunity(TDsMsg& msg) override { return VSvCtClient::SendToCommunity(&msg); }
    using VSvCtClient::SendToCommunity;
    using VSvCtClient::SendToRegion;

    CtItemSystem& Items() { return m_kItems; }
    bool Ready() { return m_kItems.IsPackageReady() && m_kPlayers.GetMainPlayer() != nullptr; }
    int ItemLists() const { return m_kCounter.iLists; }

    std::vector<std::string> shown;
    std::vector<std::string> heard;

protected:
    void OnMainPlayer() override { m_kItems.RequestItemContent(); }

private:
    roadtest::FadeUI m_kUI;
    Window m_kWindow;
    ItemInfoManager m_kInfo;
    CtItemSystem m_kItems;
    Nx::CLuaState m_kScript;
    ItemListCounter m_kCounter;
};

bool ItemReported(const FileReports& kReports, const char* pcText)
{
    for (const FileReport& r : kReports.All())
        if (r.sText.find(pcText) != std::string::npos)
            return true;
    return false;
}

// (bag, slot) -> (type, count) of a package.
typedef std::map<std::pair<int, int>, std::pair<uint32_t, uint32_t>> Contents;

Contents ClientContents(CtPackage& kPackage)
{
    Contents k;
    for (int iBag = 0; iBag < kPackage.GetBagCount(); ++iBag)
        for (const auto& kSlot : kPackage.GetBag(uint32_t(iBag))->GetItems())
            k[{iBag, kSlot.first}] = {kSlot.second.TID, kSlot.second.Count};
    return k;
}

Contents ServerContents(const ServerPackage& kPackage)
{
    Contents k;
    for (size_t uBag = 0; uBag < kPackage.size(); ++uBag)
        for (const auto& kSlot : kPackage[uBag].kSlots)
            k[{int(uBag), kSlot.first}] = {kSlot.second.TID, kSlot.second.Count};
    return k;
}

typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

class ItemRoadTest : public RoadFixture
{
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        // The server in this process and the client read the same tables.
        ASSERT_TRUE(SampleInstallWithGenderedCake(m_kTableDir.Path(), {}));
        plat::SetInstallFolder(m_kTableDir.Path());
        ASSERT_TRUE(m_kTexts.LoadTable((std::string(kTables) + "/text").c_str(), 0));
        ASSERT_NE(m_kTables.GetMatchTable(DV_SOURCE_DIR "/data/table/matchlist"), nullptr);
    }
    void DropPeers() override { m_pStage.reset(); }
    void StepPeers(float fDt) override
    {
        if (m_pStage)
            m_pStage->Step(m_iCount, fDt);
    }
    void StartInProcess(const char* pcScenario = kItemRoadScenario)
    {
        std::string sError;
        ASSERT_TRUE(ParseScenario(pcScenario, "items.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
        Enter(m_pServer->GetMasterLoginPort());
    }
    void Enter(int iPort, int iWaitMs = 0)
    {
        m_pStage = std::make_unique<ItemRegionStage>(iPort, m_kTables, m_kTexts, m_sTables);
        ASSERT_TRUE(m_pStage->Initialize());
        ASSERT_TRUE(m_pStage->GetMasterLoginConnection()->Go(false, false, true, true));
        ASSERT_TRUE(RoundsUntil([this] { return m_pStage->Ready(); }, iWaitMs ? 30000 : 3000, iWaitMs));
    }
    ItemService& Service() { return *m_pServer->GetRegion(0).GetItems(); }
    Contents OnServer() { return ServerContents(*Service().GetPackage(1001)); }
    Contents OnClient() { return ClientContents(m_pStage->Items().GetPackage()); }
    // The purse's money, or its game money with Nx::PLAYER_INDEX_GAME_MONEY.
    int ServerMoney(int iIndex = Nx::PLAYER_INDEX_MONEY)
    {
        return m_pServer->GetDirectory().GetPurses().Find(1001)->Get(iIndex);
    }
    int ClientMoney() { return m_pStage->GetMainPlayer()->GetMoney(); }
    int ClientGameMoney() { return m_pStage->GetMainPlayer()->GetGameMoney(); }
    // Sends a request past the client's checks and waits for its answer.
    void SendAndWait(TDsMsg& kMsg)
    {
        const size_t uShown = m_pStage->shown.size();
        ASSERT_TRUE(m_pStage->SendToRegion(&kMsg));
        Until([&] { return m_pStage->shown.size() == uShown + 1; });
    }
    // A few rounds for answers that may or may not come.
    void Settle(int iWaitMs = 0)
    {
        for (int i = 0; i < 10; ++i)
            RoundsUntil([] { return true; }, 1, iWaitMs);
    }
    template <class Done> void Until(Done done, int iWaitMs = 0)
    {
        ASSERT_TRUE(RoundsUntil(done, iWaitMs ? 30000 : 3000, iWaitMs));
    }

    FileReports m_reports;
    Nx::CtTextTable m_kTexts;
    Nx::TableCenter m_kTables;
    dvtest::ScratchFolder m_kTableDir{"dv_itemtables"};
    const std::string m_sTables = m_kTableDir / "table";
    std::unique_ptr<ItemRegionStage> m_pStage;
};

const Contents kEffectStart = {{{0, 0}, {1001, 1}}, {{0, 1}, {1002, 1}}, {{0, 2}, {1003, 2}},
                               {{0, 3}, {2002, 1}}, {{0, 4}, {3001, 2}}, {{0, 5}, {2001, 1}},
                               {{0, 6}, {3002, 1}}};
const Contents kStart = {{{0, 0}, {1001, 2}}, {{0, 1}, {1003, 1}}, {{0, 2}, {1002, 1}},
                         {{0, 3}, {2002, 1}}, {{0, 4}, {3001, 1}}, {{0, 7}, {1003, 2}}};
} // namespace

TEST_F(ItemRoadTest, ContentArrivesInTwoChunksAndBothSidesMatch)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    EXPECT_EQ(m_pStage->ItemLists(), 2);
    EXPECT_EQ(m_pStage->Items().GetPackage().GetBagCount(), 2);
    EXPECT_EQ(m_pStage->Items().GetPackage().GetBag(1)->GetBagSize(), 4u);
    EXPECT_EQ(OnClient(), kStart);
    EXPECT_EQ(OnServer(), kStart);
    EXPECT_EQ(Service().GetRequestCount(ID_OF_SITEMMSG_REQUEST_ITEMCONTENT), 1);
}

TEST_F(ItemRoadTest, UsesLowerTheCountAndTheLastEmptiesTheSlot)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    ASSERT_TRUE(m_pStage->Items().UseItem(0, 7));
    Until([this] { return m_pStage->heard.size() == 1; });
    EXPECT_EQ(m_pStage->Items().GetItemCount(1003), 2);
    EXPECT_EQ(OnServer().at({0, 7}).second, 1u);
    ASSERT_TRUE(m_pStage->Items().UseItem(0, 7));
    Until([this] { return m_pStage->heard.size() == 2; });
    EXPECT_EQ(m_pStage->Items().GetPackage().GetItem(0, 7), nullptr);
    EXPECT_EQ(OnServer().count({0, 7}), 0u);
    EXPECT_EQ(m_pStage->heard, (std::vector<std::string>{"1003 0", "1003 0"}));
    EXPECT_EQ(m_pStage->shown, (std::vector<std::string>{"use 0 7 1003", "use 0 7 1003"}));
    EXPECT_EQ(OnClient(), OnServer());
    // An empty slot now: the bag answers true and sends nothing.
    EXPECT_TRUE(m_pStage->Items().GetPackage().GetBag(0)->UseItem(7));
}

TEST_F(ItemRoadTest, DropMoveAndSwapLandAlikeOnBothSides)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    CtBag* pBag = m_pStage->Items().GetPackage().GetBag(0);
    // Onto an empty slot.
    ASSERT_TRUE(pBag->RequestMove(0, 5));
    Until([this] { return OnClient().count({0, 5}) == 1; });
    EXPECT_EQ(OnClient(), OnServer());
    EXPECT_EQ(OnServer().at({0, 5}).first, 1001u);
    // A swap.
    ASSERT_TRUE(pBag->RequestMove(5, 2));
    Until([this] { return OnClient().at({0, 5}).first == 1002u; });
    EXPECT_EQ(OnClient(), OnServer());
    EXPECT_EQ(OnServer().at({0, 2}).first, 1001u);
    // A drop.
    ASSERT_TRUE(pBag->RequestDrop(1));
    Until([this] { return OnClient().count({0, 1}) == 0; });
    EXPECT_EQ(OnClient(), OnServer());
    EXPECT_EQ(OnServer().size(), 5u);
}

TEST_F(ItemRoadTest, AnAwardWithAWideTextIsTaken)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    // GBK bytes of two characters and a plain tail.
    const std::string sText = "\xd7\xa3\xba\xd8 happy";
    ASSERT_TRUE(m_pStage->Items().AwardRequest(0, 1, sText));
    Until([this] { return !m_pStage->shown.empty(); });
    EXPECT_EQ(m_pStage->shown, std::vector<std::string>{"award 0 1 1003"});
    EXPECT_EQ(Service().GetAwardText(1001), sText);
    Until([this] { return OnClient().count({0, 1}) == 0; });
    EXPECT_EQ(OnClient(), OnServer());
}

TEST_F(ItemRoadTest, AUseTheClientRefusesNeverReachesTheServer)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    const int iBefore = Service().GetRequestCount();
    struct Case
    {
        int iBag, iSlot;
        const char* pcShown;
    } const kCases[] = {
        {0, 2, "fade 您的等级不够，不能使用该道具。"}, // 1002 needs level 10
        {0, 3, "fade 该道具不适合您的性别。"},         // 2002 needs gender 0
        {0, 4, "fade 该道具不能在本房间使用。"},       // 3001 is for apps 1 and 4
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcShown);
        m_pStage->shown.clear();
        EXPECT_TRUE(m_pStage->Items().UseItem(uint32_t(c.iBag), uint32_t(c.iSlot)));
        EXPECT_EQ(m_pStage->shown, std::vector<std::string>{c.pcShown});
    }
    EXPECT_FALSE(m_pStage->Items().AwardRequest(0, 0, "x")); // kind 0
    Settle();
    EXPECT_EQ(Service().GetRequestCount(), iBefore);
    EXPECT_EQ(OnClient(), kStart);
    EXPECT_EQ(OnServer(), kStart);
}

TEST_F(ItemRoadTest, TheServerRefusesRequestsSentPastTheClientsChecks)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    ItemRegionStage& kStage = *m_pStage;
    SITEMMSG_USEITEM kUse;
    kUse.m_btBagIndex = 0;
    kUse.m_wSlotIndex = 2; // 1002 needs level 10; Bob is 5
    ASSERT_TRUE(kStage.SendToRegion(&kUse));
    Until([&kStage] { return !kStage.shown.empty(); });
    EXPECT_EQ(kStage.shown, std::vector<std::string>{"use 2 2 1002"});
    EXPECT_EQ(kStage.heard, std::vector<std::string>{"1002 2"});

    struct Move
    {
        const char* pcWhat;
        int iSrcBag, iSrcSlot, iDstBag, iDstSlot;
        int iResult;
    } const kMoves[] = {
        {"across bags", 0, 0, 1, 3, 2},
        {"beyond the open slots", 0, 0, 0, 8, 2},
        {"far beyond them", 0, 0, 0, 0xFFFF, 2},
        {"onto itself", 0, 0, 0, 0, 2},
        {"in a bag the account lacks", 7, 0, 7, 1, 2},
        {"from an empty slot", 0, 6, 0, 7, 1},
    };
    for (const Move& m : kMoves)
    {
        SCOPED_TRACE(m.pcWhat);
        const int iCount = Service().GetRequestCount(ID_OF_SITEMMSG_MOVEITEM);
        SITEMMSG_MOVEITEM kMove;
        kMove.m_btSrcBag = uint8_t(m.iSrcBag);
        kMove.m_wSrcSlot = uint16_t(m.iSrcSlot);
        kMove.m_btDstBag = uint8_t(m.iDstBag);
        kMove.m_wDstSlot = uint16_t(m.iDstSlot);
        ASSERT_TRUE(kStage.SendToRegion(&kMove));
        Until([&] { return Service().GetRequestCount(ID_OF_SITEMMSG_MOVEITEM) == iCount + 1; });
        EXPECT_EQ(Service().GetLastResult(ID_OF_SITEMMSG_MOVEITEM), m.iResult);
    }
    SITEMMSG_DROPITEM kDrop;
    kDrop.m_btBagIndex = 0;
    kDrop.m_wSlotIndex = 6;
    ASSERT_TRUE(kStage.SendToRegion(&kDrop));
    Until([this] { return ItemReported(m_reports, "Drop item in slot index<6> failed, Result<1>"); });
    Settle();
    EXPECT_EQ(OnClient(), kStart);
    EXPECT_EQ(OnServer(), kStart);
}

TEST_F(ItemRoadTest, AGrantedItemReachesTheClient)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess());
    ASSERT_TRUE(m_pServer->GrantItem(1001, 1001, 3));
    Until([this] { return m_pStage->Items().GetItemCount(1001) == 5; });
    // A new type takes the first free open slot of its bag.
    ASSERT_TRUE(m_pServer->GrantItem(1001, 3002, 1));
    Until([this] { return m_pStage->Items().HasItemOfType(3002); });
    EXPECT_EQ(OnServer().at({0, 5}).first, 3002u);
    EXPECT_EQ(OnClient(), OnServer());
    // No information, no such account, or a full bag: nothing changes.
    EXPECT_FALSE(m_pServer->GrantItem(1001, 4242, 1));
    EXPECT_FALSE(m_pServer->GrantItem(1002, 1001, 1));
    EXPECT_FALSE(m_pServer->GrantItem(1001, 1001, 0));
    EXPECT_FALSE(m_pServer->GrantItem(1001, 1001, 0xFFFFFFFFu));
    Settle();
    EXPECT_EQ(OnClient(), OnServer());
    EXPECT_FALSE(ItemReported(m_reports, "CtItemSystem"));
}

// Gold (金币, as the award box names it) is game money: a use pays it there
// and leaves the money alone.
TEST_F(ItemRoadTest, AUsePaysTheItemsGoldIntoTheGameMoney)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess(kEffectScenario));
    Until([this] { return ClientMoney() == 5000 && ClientGameMoney() == 20000; });
    // The three award items' exchange (the bag's exchange button sends a use)
    // and the gift bag's content: one item goes, its gold comes, on both sides.
    struct Case
    {
        int iSlot;
        uint32_t uTID;
        int iGameMoney;
    } const kCases[] = {{1, 1002, 20005}, {2, 1003, 20015}, {3, 2002, 20016}, {4, 3001, 20031}};
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.uTID);
        const int iHeld = m_pStage->Items().GetItemCount(c.uTID);
        m_pStage->shown.clear();
        ASSERT_TRUE(m_pStage->Items().UseItem(0, uint32_t(c.iSlot)));
        Until(
            [&] {
                return ClientGameMoney() == c.iGameMoney &&
                       m_pStage->Items().GetItemCount(c.uTID) == iHeld - 1;
            });
        EXPECT_EQ(m_pStage->shown, std::vector<std::string>{"use 0 " + std::to_string(c.iSlot) + " " +
                                                            std::to_string(c.uTID)});
        EXPECT_EQ(ServerMoney(Nx::PLAYER_INDEX_GAME_MONEY), c.iGameMoney);
        EXPECT_EQ(ServerMoney(), 5000);
        EXPECT_EQ(ClientMoney(), 5000);
        EXPECT_EQ(OnClient(), OnServer());
    }
    // Gold that would pass the game money's range is refused, the item kept.
    m_pServer->GetDirectory().GetPurses().Find(1001)->Set(Nx::PLAYER_INDEX_GAME_MONEY, INT32_MAX - 10);
    Until([this] { return ClientGameMoney() == INT32_MAX - 10; });
    const Contents kBefore = OnServer();
    SITEMMSG_USEITEM kUse;
    kUse.m_btBagIndex = 0;
    kUse.m_wSlotIndex = 4; // the second gift bag: 15
    ASSERT_NO_FATAL_FAILURE(SendAndWait(kUse));
    EXPECT_EQ(m_pStage->shown.back(), "use 2 4 3001");
    EXPECT_EQ(ServerMoney(Nx::PLAYER_INDEX_GAME_MONEY), INT32_MAX - 10);
    EXPECT_EQ(ServerMoney(), 5000);
    EXPECT_EQ(OnServer(), kBefore);
}

TEST_F(ItemRoadTest, AnItemOfAKindNotUsedIsRefusedAndKept)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess(kEffectScenario));
    Until([this] { return ClientMoney() == 5000; });
    // The horn, the rose and the rename card, sent past the client's checks.
    for (int iSlot : {0, 5, 6})
    {
        SCOPED_TRACE(iSlot);
        SITEMMSG_USEITEM kUse;
        kUse.m_btBagIndex = 0;
        kUse.m_wSlotIndex = uint16_t(iSlot);
        ASSERT_NO_FATAL_FAILURE(SendAndWait(kUse));
        EXPECT_EQ(m_pStage->shown.back().substr(0, 8), "use 2 " + std::to_string(iSlot) + " ");
    }
    Settle();
    EXPECT_EQ(OnServer(), kEffectStart);
    EXPECT_EQ(OnClient(), kEffectStart);
    EXPECT_EQ(ServerMoney(), 5000);
    EXPECT_EQ(ServerMoney(Nx::PLAYER_INDEX_GAME_MONEY), 20000);
}

TEST_F(ItemRoadTest, AnAwardClaimNeedsALeaveWordAndIsRecorded)
{
    ASSERT_NO_FATAL_FAILURE(StartInProcess(kEffectScenario));
    // Empty, spaces, a full-width space (GBK): refused, nothing taken.
    for (const char* pcBlank : {"", "  ", "\xa1\xa1 \t"})
    {
        SCOPED_TRACE(pcBlank);
        m_pStage->shown.clear();
        ASSERT_TRUE(m_pStage->Items().AwardRequest(0, 3, pcBlank));
        Until([this] { return !m_pStage->shown.empty(); });
        EXPECT_EQ(m_pStage->shown, std::vector<std::string>{"award 2 3 2002"});
    }
    Settle();
    EXPECT_EQ(Service().GetAwardText(1001), "");
    EXPECT_EQ(OnServer(), kEffectStart);
    EXPECT_EQ(OnClient(), kEffectStart);
    // A leave-word: recorded, one cake taken, no gold paid.
    const std::string sWord = " \xcb\xcd\xb5\xbd\xb1\xb1\xbe\xa9"; // " 送到北京"
    m_pStage->shown.clear();
    ASSERT_TRUE(m_pStage->Items().AwardRequest(0, 3, sWord));
    Until([this] { return !m_pStage->shown.empty() && OnClient().count({0, 3}) == 0; });
    EXPECT_EQ(m_pStage->shown, std::vector<std::string>{"award 0 3 2002"});
    EXPECT_EQ(Service().GetAwardText(1001), sWord);
    EXPECT_EQ(OnClient(), OnServer());
    EXPECT_EQ(OnServer().count({0, 3}), 0u);
    EXPECT_EQ(ServerMoney(), 5000);
    EXPECT_EQ(ServerMoney(Nx::PLAYER_INDEX_GAME_MONEY), 20000);
}

#ifdef DV_PLATFORMSERVER_PATH
TEST_F(ItemRoadTest, TheProgramRefusesARecordItsTablesDoNotKnow)
{
    dvtest::ScratchFolder kDir("dv_itemroad");
    std::string sBad = kItemRoadScenario;
    sBad.replace(sBad.find("1001, 0, 4, 3001, 1"), 19, "1001, 0, 4, 4242, 1");
    roadtest::SpawnedServer kServer(kDir, sBad);
    EXPECT_EQ(kServer.GetLoginPort(), 0); // no READY: the output closes
    EXPECT_EQ(kServer.Finish(), 2);
    const std::string sLog = dvtest::GetFile(kDir / "log/platformserver.log");
    EXPECT_NE(sLog.find(kDir / "scenario.cfg" + ":8: item type 4242 has no item information"),
              std::string::npos)
        << sLog;
}

TEST_F(ItemRoadTest, AgainstTheProgram)
{
    dvtest::ScratchFolder kDir("dv_itemroad");
    roadtest::SpawnedServer kServer(kDir, kItemRoadScenario);
    ASSERT_NE(kServer.GetLoginPort(), 0) << "no READY line: " << kServer.GetFirstLine();
    // At most a minute of real time for each wait.
    ASSERT_NO_FATAL_FAILURE(Enter(kServer.GetLoginPort(), 2));
    EXPECT_EQ(m_pStage->ItemLists(), 2);
    EXPECT_EQ(OnClient(), kStart);
    CtItemSystem& kItems = m_pStage->Items();
    CtBag* pBag = kItems.GetPackage().GetBag(0);
    // Two uses: the count falls, then the slot empties.
    ASSERT_TRUE(kItems.UseItem(0, 7));
    Until([this] { return m_pStage->heard.size() == 1; }, 2);
    EXPECT_EQ(kItems.GetItemCount(1003), 2);
    ASSERT_TRUE(kItems.UseItem(0, 7));
    Until([this] { return m_pStage->heard.size() == 2; }, 2);
    EXPECT_EQ(kItems.GetPackage().GetItem(0, 7), nullptr);
    // A move onto an empty slot, a swap, an award and a drop.
    ASSERT_TRUE(pBag->RequestMove(1, 6));
    Until([this] { return OnClient().count({0, 6}) == 1; }, 2);
    ASSERT_TRUE(pBag->RequestMove(6, 2));
    Until([this] { return OnClient().at({0, 6}).first == 1002u; }, 2);
    ASSERT_TRUE(kItems.AwardRequest(0, 2, "\xd7\xa3\xba\xd8"));
    Until([this] { return OnClient().count({0, 2}) == 0; }, 2);
    ASSERT_TRUE(pBag->RequestDrop(6));
    Until([this] { return OnClient().count({0, 6}) == 0; }, 2);
    // A grant through the program's input takes the first free slot.
    ASSERT_TRUE(kServer.Write("grant 1001 2001 4\n"));
    Until([&kItems] { return kItems.GetItemCount(2001) == 4; }, 2);
    EXPECT_EQ(m_pStage->heard, (std::vector<std::string>{"1003 0", "1003 0"}));
    EXPECT_EQ(m_pStage->shown, (std::vector<std::string>{"use 0 7 1003", "use 0 7 1003", "award 0 2 1003"}));
    // The server's view, asked for again, is the client's.
    const Contents kMine = OnClient();
    EXPECT_EQ(kMine,
              (Contents{{{0, 0}, {1001, 2}}, {{0, 1}, {2001, 4}}, {{0, 3}, {2002, 1}}, {{0, 4}, {3001, 1}}}));
    // Four records: two chunks.
    kItems.RequestItemContent();
    Until([this] { return m_pStage->ItemLists() == 4; }, 2);
    EXPECT_EQ(OnClient(), kMine);
    m_pStage.reset();
    EXPECT_EQ(kServer.Finish(), 0);
    EXPECT_NE(dvtest::GetFile(kDir / "log/platformserver.log").find("grant 1001 2001 4: granted"),
              std::string::npos);
}
#endif
