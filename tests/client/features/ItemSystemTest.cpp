// The item system against a recording region stub, a recording bag window
// and UI, a script state with the room's hooks, and a region's player
// system whose own entity is the main player: the checks before a use or an
// award in their order, what each server message changes and shows, and
// the server's numbers the package cannot hold.
#include "features/CtItemSystem.h"
#include "features/ItemBagTexts.h"

#include "tables/ClientTables.h"
#include "player/NetEntity.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"
#include "tables/TableCenter.h"
#include "script/CLuaState.h"

#include "Client/VSvCtClient.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStubManager.h"
#include "Utility/TUtMemoryStream.h"

#include "ClientRecorders.h"
#include "FeatureTestSupport.h"
#include "ItemTestSupport.h"
#include "LineSink.h"
#include "TableTestSupport.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"
#include "testkit/StandInStub.h"

extern "C"
{
#include <lua.h>
}

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Nx::item;
using ClientTest::Calls;
using ClientTest::Item;
using ClientTest::Reported;

namespace
{
// The region stub: every request in the shared call list, with its fields.
class ItemRecordingRegionStub : public dvtest::StandInStub
{
public:
    // Registers as the region stub kind with id 1 and keeps a reference to the fixture's call
    // list, so sends land in the same ordered list as the UI and window calls.
    explicit ItemRecordingRegionStub(Calls& rCalls)
        : dvtest::StandInStub(VSV_VIR_REGION_STUB, 1), m_rCalls(rCalls)
    {
    }
    // Each request becomes one line: "send", the class name, " unguaranteed" only when not
    // guaranteed, then the fields of whichever message kinds match. For example, a use of bag 0
    // slot 1 gives "send SITEMMSG_USEITEM 0 1". It returns the negation of m_bFailSends, so a
    // failing send can be simulated.
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override
    {
        std::string s = std::string("send ") + pMsg->GetClassName() + (bGuaranteed ? "" : " unguaranteed");
        // The checks are separate ifs, not else-ifs, so a message matching more than one kind gets
        // each kind's fields appended in this order.
        if (auto* p = dynamic_cast<ItemSlotMsg*>(pMsg))
            s += " " + std::to_string(p->m_btBagIndex) + " " + std::to_string(p->m_wSlotIndex);
        // The award text is appended byte for byte, so the expected lines can compare the exact
        // text passed to AwardRequest.
        if (auto* p = dynamic_cast<SITEMMSG_AWARDREQUEST*>(pMsg))
            s += " " + std::to_string(p->m_btBagIndex) + " " + std::to_string(p->m_wSlotIndex) + " " +
                 p->m_strText.GetBuffer();
        // Source bag and slot, then destination bag and slot. A move of bag 0 slot 1 to bag 1 slot
        // 300 reads "send SITEMMSG_MOVEITEM 0 1 1 300".
        if (auto* p = dynamic_cast<SITEMMSG_MOVEITEM*>(pMsg))
            s += " " + std::to_string(p->m_btSrcBag) + " " + std::to_string(p->m_wSrcSlot) + " " +
                 std::to_string(p->m_btDstBag) + " " + std::to_string(p->m_wDstSlot);
        m_rCalls.push_back(s);
        return !m_bFailSends;
    }

private:
    // A reference into the fixture. m_kCalls is declared before m_kStub, so it is built first and
    // destroyed last.
    Calls& m_rCalls;
};

// Item types: cells 5 bag, 13 kind, 20 minimum level, 21 job, 22 gender
// rule, 25 apps. The sample match 1001 is of app 1, 1002 of app 2.
struct SystemItemRow
{
    // Every cell is text because it goes straight into the table text. An empty pcApps means the
    // type has no app list at all, which is different from "0".
    const char* pcTID;
    const char* pcBag;
    const char* pcKind;
    const char* pcLevel;
    const char* pcJob;
    const char* pcGender;
    const char* pcApps;
};
// Each type's number less 100 is the slot that Ready gives it in its bag, so UseItem(0, uTID -
// 100) reaches that type. Types 101 to 112 go in bag 0 and 201 goes in bag 1.
const SystemItemRow kItemRows[] = {
    {"101", "0", "1", "0", "0", "0", "0"},   // usable anywhere
    {"102", "0", "2", "0", "0", "0", "0"},   // not a usable kind
    {"103", "0", "3", "0", "0", "0", "1"},   // awardable in app 1
    {"104", "0", "1", "0", "0", "0", ""},    // no app at all
    {"105", "0", "1", "0", "0", "1", "0"},   // gender rule 1
    {"106", "0", "1", "0", "0", "2", "0"},   // gender rule 2
    {"107", "0", "1", "0", "3", "0", "0"},   // job 3
    {"108", "0", "1", "50", "0", "0", "0"},  // level 50
    {"109", "0", "1", "0", "0", "0", "5;1"}, // apps 5 and 1
    {"110", "0", "3", "0", "0", "0", "5"},   // awardable in app 5 only
    {"111", "0", "3", "90", "9", "1", "0"},  // awardable, every requirement
    {"112", "0", "1", "0", "0", "1", ""},    // no app and gender rule 1
    {"201", "1", "1", "0", "0", "0", "0"},   // in bag 1
};

// Builds a 29-column item table with one row per kItemRows entry, filling only the cells the rows
// describe.
std::string ItemsTable()
{
    std::vector<ClientTest::TableRow> kRows;
    for (const SystemItemRow& r : kItemRows)
    {
        // Every unlisted cell starts as "0", so numeric columns the rows don't name still read as
        // zero.
        ClientTest::TableRow row(29, "0");
        row[0] = r.pcTID;
        row[5] = r.pcBag;
        row[13] = r.pcKind;
        row[20] = r.pcLevel;
        row[21] = r.pcJob;
        row[22] = r.pcGender;
        row[25] = r.pcApps;
        // Cells 27 and 28 are the only unlisted cells set to empty text instead of "0".
        row[27] = row[28] = "";
        kRows.push_back(row);
    }
    return ClientTest::TableText(kRows, 29);
}

// Builds an 8-column text table with "name<TID>" in column 1 and "use<TID>" in column 5. These
// strings appear in the expected UI lines, such as "ui fade use102" and "ui fade name103t10414".
std::string ItemTextTable()
{
    std::vector<ClientTest::TableRow> kRows;
    for (const SystemItemRow& r : kItemRows)
        kRows.push_back(
            {r.pcTID, std::string("name") + r.pcTID, "", "", "", std::string("use") + r.pcTID, "", ""});
    return ClientTest::TableText(kRows, 8);
}

// The hook's calls reach the shared list through this global.
Calls* g_pHookCalls = nullptr;
// A Lua C function that takes its first argument as text and records "script <text>". It pushes no
// results, so it returns 0. After TearDown clears g_pHookCalls, calls are ignored.
int NoteFromScript(lua_State* L)
{
    if (g_pHookCalls)
        g_pHookCalls->push_back(std::string("script ") + lua_tostring(L, 1));
    return 0;
}

class ItemSystemTest : public ::testing::Test
{
protected:
    // Runs once, before any test of the suite.
    static void SetUpTestSuite() { ClientTest::CalibrateStageTimer(); }
    // The tables are written into the scratch folder before the system is built, because the
    // constructor reads that folder. The player system is registered and initialised before the
    // item system gets its host. The region stub is then attached, and the Lua state gets its sink
    // and the Note function. The call list and reports are cleared last, so nothing from setup
    // counts.
    void SetUp() override
    {
        ClientTest::PutTable(m_kFolder, "items.tab", ItemsTable());
        ClientTest::PutTable(m_kFolder, "item_text.tab", ItemTextTable());
        std::vector<ClientTest::TableRow> kTexts;
        // Texts 10403 to 10415 are named "t<id>". These are the "ui fade t10405"-style lines the
        // checks expect.
        for (int i = 10403; i <= 10415; ++i)
            kTexts.push_back({std::to_string(i), "t" + std::to_string(i)});
        ASSERT_TRUE(m_kTexts.LoadTable(
            ClientTest::PutTable(m_kFolder, "text.tab", ClientTest::TableText(kTexts)).c_str(), 0));
        // The match table comes from the source tree. Matches 1001 and 1002 are looked up in it,
        // and a match without a row, like 4242, is refused.
        ASSERT_NE(m_kTables.GetMatchTable(DV_SOURCE_DIR "/data/table/matchlist"), nullptr);

        m_pSystem = std::make_unique<CtItemSystem>(&m_kUI, &m_kTables, &m_kTexts, m_kFolder.Path(), m_kInfo);
        m_pSystem->SetItemBagWindow(&m_kWindow);
        // Player id 5 matches the id Own registers its entity with, which is what makes that
        // entity the main player.
        m_kStage.SetPlayerID(5);
        m_kStage.RegisterSystem(&m_kPlayers);
        ASSERT_TRUE(m_kPlayers.Initialize());
        // The lambda asks the player system at each call, so an entity created or destroyed later
        // is seen without rebinding the host.
        m_kHost.fnMainPlayer = [this]() -> Nx::Player* { return m_kPlayers.GetMainPlayer(); };
        m_pSystem->SetFeatureHost(&m_kHost);
        m_kStage.RegisterSystem(m_pSystem.get());
        ASSERT_TRUE(m_pSystem->Initialize());
        // After the stub is added, the stage must report it as its region stub, or no send could
        // reach the recorder.
        Connector()->AddStub(&m_kStub);
        ASSERT_EQ(&m_kStub, m_kStage.GetRegionStub());
        // The sink collects the Lua error text, which the failing-hook case reads back.
        m_kState.SetMessageSink(&m_kSink);
        m_kState.RegisterFunction("Note", &NoteFromScript);
        g_pHookCalls = &m_kCalls;
        m_kCalls.clear();
        m_reports.Clear();
    }
    // Clears the item system's hooks on m_kState and resets the global before the system goes. The
    // stub is removed only if still attached, because DropMoveAndUseByType removes it itself.
    void TearDown() override
    {
        g_pHookCalls = nullptr;
        m_pSystem->BindScriptHooks(nullptr);
        if (m_kStub.GetStubManager())
            Connector()->RemoveStub(&m_kStub);
        m_kPlayers.ClearPlayers();
        m_kStage.UnregisterSystem(&m_kPlayers);
        m_pSystem.reset();
    }
    TDsStubManager* Connector() { return m_kStage.GetRegionConnection()->GetConnectorManager(false); }
    // Delivers the message through the stage as if it came from the stub, so it reaches the
    // registered handler. The stage must report the message as handled.
    void Deliver(TDsMsg& msg) { EXPECT_TRUE(m_kStage.HandleMsg(&msg, &m_kStub)); }
    // Hands back everything recorded since the last Take and empties both the shared list and the
    // window's own list. Each check therefore sees only the calls its own step made.
    Calls Take()
    {
        Calls k;
        k.swap(m_kCalls);
        m_kWindow.m_kCalls.clear();
        return k;
    }
    // The own player entity arrives with these values.
    Nx::NetEntity* Own(int iMatch = 1001, int iGender = 0, int iJob = 0, int iLevel = 10)
    {
        // Assigning a new entity destroys the one from an earlier call.
        m_pEntity = std::make_unique<Nx::NetEntity>(Nx::PLAYER_ENTITY_TYPE);
        m_pEntity->SetSyncSystem(m_kStage.GetSyncSystem());
        // Registered as id 5, the stage's player id, so OnCreate makes this entity the main
        // player.
        m_pEntity->Register(5);
        m_pEntity->SetMatchID(iMatch);
        m_pEntity->SetGender(iGender);
        m_pEntity->setJob(iJob);
        m_pEntity->SetLevel(iLevel);
        m_kPlayers.OnCreate(m_pEntity.get());
        EXPECT_NE(m_kPlayers.GetMainPlayer(), nullptr);
        return m_pEntity.get();
    }
    // One size per bag, in bag order.
    void Bags(std::vector<uint16_t> kSizes)
    {
        SITEMMSG_PACKAGESIZELIST kList;
        for (uint16_t w : kSizes)
            kList.m_kSizes.PushBack(w);
        Deliver(kList);
    }
    // Delivers one chunk of the item list. The tests show that chunk 0 empties the bags before
    // adding, while later chunks only add.
    void Items(uint16_t wChunk, const std::vector<ItemData>& kItems)
    {
        SITEMMSG_ITEMLIST kList;
        kList.m_wChunkIndex = wChunk;
        for (const ItemData& item : kItems)
            kList.m_kItems.PushBack(new ItemData(item));
        Deliver(kList);
    }
    // Two bags, and one record of every type of bag 0 in the slot of its
    // number less 100; the own player in match 1001.
    void Ready()
    {
        Bags({24, 24});
        std::vector<ItemData> kItems;
        for (uint32_t u = 101; u <= 112; ++u)
            kItems.push_back(Item(u, uint16_t(u - 100), 3));
        kItems.push_back(Item(201, 4));
        Items(0, kItems);
        ASSERT_TRUE(m_pSystem->IsPackageReady());
        Own();
        Take();
        m_reports.Clear();
    }
    // Runs the chunk, named "room", so its globals exist, and then binds the hooks. Binding after
    // the run is what lets the hooks defined by this chunk be found.
    void Script(const char* pcText)
    {
        std::unique_ptr<Nx::CLuaFunction> pChunk(m_kState.LoadBuffer("room", pcText));
        ASSERT_TRUE(pChunk);
        pChunk->CallNoArgs();
        m_pSystem->BindScriptHooks(&m_kState);
    }
    // Encodes each held slot as TID * 1000 + slot, so type 101 in slot 20 gives 101020. The order
    // follows the bag's item container.
    std::vector<int> Slots(uint32_t uBag)
    {
        std::vector<int> k;
        for (const auto& kSlot : m_pSystem->GetPackage().GetBag(uBag)->GetItems())
            k.push_back(int(kSlot.second.TID) * 1000 + kSlot.first);
        return k;
    }

    FileReports m_reports;
    dvtest::ScratchFolder m_kFolder;
    Nx::CtTextTable m_kTexts;
    Nx::TableCenter m_kTables;
    ItemInfoManager m_kInfo;
    // Declared before the UI, the window and the stub, which all hold it, so it outlives them.
    Calls m_kCalls;
    // The UI and the window record into the same list as the stub. One Calls value therefore shows
    // sends, fades and window calls in the order they happened.
    ClientTest::RecordingUI m_kUI{m_kCalls};
    ClientTest::RecordingWindow m_kWindow{&m_kCalls};
    ItemRecordingRegionStub m_kStub{m_kCalls};
    VSvCtClient m_kStage;
    ClientTest::BareFeatureHost m_kHost{m_kStage};
    Nx::CtPlayerSystem m_kPlayers;
    // Keeps the own entity alive for as long as the player system knows it.
    std::unique_ptr<Nx::NetEntity> m_pEntity;
    std::unique_ptr<CtItemSystem> m_pSystem;
    Nx::CLuaState m_kState;
    ClientTest::LineSink m_kSink;
};
} // namespace

// The expected lines and answers fix the order of the checks: the pre-send hook, then the kind,
// then the app, gender, job and level. A hook or kind refusal returns false. A failed app, gender,
// job or level check returns true, but shows a fade text instead of sending.
TEST_F(ItemSystemTest, UseChecksInTheirOrder)
{
    Ready();
    struct Case
    {
        const char* pcWhat;
        uint32_t uTID;
        int iGender, iJob, iLevel, iMatch;
        const char* pcHook; // the pre-send hook's body, or null for none
        bool bAnswer;
        Calls kCalls;
    } const kCases[] = {
        {"a usable item", 101, 0, 0, 10, 1001, nullptr, true, {"send SITEMMSG_USEITEM 0 1"}},
        {"a hook that returns nothing",
         101,
         0,
         0,
         10,
         1001,
         "Note('pre ' .. t)",
         true,
         {"script pre 101", "send SITEMMSG_USEITEM 0 1"}},
        {"a hook that returns true", 101, 0, 0, 10, 1001, "return true", true, {"send SITEMMSG_USEITEM 0 1"}},
        {"a hook that returns false", 101, 0, 0, 10, 1001, "return false", false, {}},
        {"a hook that returns the number 1", 101, 0, 0, 10, 1001, "return 1", false, {}},
        {"a hook that returns nil first", 101, 0, 0, 10, 1001, "return nil, true", false, {}},
        {"a hook that fails", 101, 0, 0, 10, 1001, "error('broken hook')", false, {}},
        {"the hook comes before the kind", 102, 0, 0, 10, 1001, "return false", false, {}},
        {"kind 2 shows its use text", 102, 0, 0, 10, 1001, nullptr, false, {"ui fade use102"}},
        {"kind 3 is usable", 103, 0, 0, 10, 1001, nullptr, true, {"send SITEMMSG_USEITEM 0 3"}},
        {"an app list holding 0 passes in another app",
         101,
         0,
         0,
         10,
         1002,
         nullptr,
         true,
         {"send SITEMMSG_USEITEM 0 1"}},
        {"the match's app in the list", 109, 0, 0, 10, 1001, nullptr, true, {"send SITEMMSG_USEITEM 0 9"}},
        {"another app", 109, 0, 0, 10, 1002, nullptr, true, {"ui fade t10405"}},
        {"an empty app list", 104, 0, 0, 10, 1001, nullptr, true, {"ui fade t10405"}},
        {"the app before the gender", 112, 0, 0, 10, 1001, nullptr, true, {"ui fade t10405"}},
        {"gender rule 1, gender 0", 105, 0, 0, 10, 1001, nullptr, true, {"ui fade t10406"}},
        {"gender rule 1, gender 1", 105, 1, 0, 10, 1001, nullptr, true, {"send SITEMMSG_USEITEM 0 5"}},
        {"gender rule 2, gender 1", 106, 1, 0, 10, 1001, nullptr, true, {"ui fade t10406"}},
        {"gender rule 2, gender 0", 106, 0, 0, 10, 1001, nullptr, true, {"send SITEMMSG_USEITEM 0 6"}},
        {"another job", 107, 0, 2, 10, 1001, nullptr, true, {"ui fade t10407"}},
        {"the item's job", 107, 0, 3, 10, 1001, nullptr, true, {"send SITEMMSG_USEITEM 0 7"}},
        {"below the level", 108, 0, 0, 49, 1001, nullptr, true, {"ui fade t10408"}},
        {"at the level", 108, 0, 0, 50, 1001, nullptr, true, {"send SITEMMSG_USEITEM 0 8"}},
    };
    // One entity is changed case by case instead of being recreated.
    Nx::NetEntity* pOwn = m_pEntity.get();
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        pOwn->SetGender(c.iGender);
        pOwn->setJob(c.iJob);
        pOwn->SetLevel(c.iLevel);
        pOwn->SetMatchID(c.iMatch);
        // The hook body is wrapped as OnUseItem_PreSendMsg(t), with t the TID, so "Note('pre ' ..
        // t)" records "script pre 101". Without a hook, the hook is unbound so an earlier case's
        // hook can't linger.
        if (c.pcHook)
            Script((std::string("function OnUseItem_PreSendMsg(t) ") + c.pcHook + " end").c_str());
        else
            m_pSystem->BindScriptHooks(nullptr);
        // Cleared so the failing-hook case reads only its own error.
        m_kSink.lines.clear();
        EXPECT_EQ(m_pSystem->UseItem(0, c.uTID - 100), c.bAnswer);
        EXPECT_EQ(Take(), c.kCalls);
        // Only this case checks that the Lua error text reached the sink.
        if (std::string(c.pcWhat) == "a hook that fails")
        {
            ASSERT_FALSE(m_kSink.lines.empty());
            EXPECT_NE(m_kSink.lines[0].find("broken hook"), std::string::npos) << m_kSink.lines[0];
        }
    }
    // None of the refusals above logs anything naming CtItemSystem.
    EXPECT_FALSE(Reported(m_reports, "CtItemSystem"));
}

TEST_F(ItemSystemTest, UseRefusedBeforeTheChecksLogsWhy)
{
    // Not ready: nothing sent, nothing logged.
    Bags({24});
    EXPECT_FALSE(m_pSystem->UseItem(0, 1));
    EXPECT_FALSE(m_pSystem->AwardRequest(0, 3, "x"));
    EXPECT_FALSE(m_pSystem->DropItem(0, 1));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(m_reports.All().empty());

    Ready();
    struct Case
    {
        const char* pcWhat;
        uint32_t uBag, uSlot;
        int iMatch;
        const char* pcLog;
    } const kCases[] = {
        {"an empty slot", 0, 20, 1001, "SlotIndex(20) invalid"},
        {"a bag beyond the bags", 7, 1, 1001, "SlotIndex(1) invalid"},
        {"a match without a row", 0, 1, 4242, "can not get match<4242> info"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pEntity->SetMatchID(c.iMatch);
        m_reports.Clear();
        EXPECT_FALSE(m_pSystem->UseItem(c.uBag, c.uSlot));
        EXPECT_TRUE(Reported(m_reports, c.pcLog));
        EXPECT_TRUE(Reported(m_reports, "CtItemSystem::UseItem"));
        m_reports.Clear();
        // The award uses slot 3, type 103 of the awardable kind 3, so that only the case's own
        // fault refuses it. The empty-slot case keeps slot 20.
        EXPECT_FALSE(m_pSystem->AwardRequest(c.uBag, c.uSlot == 1 ? 3 : c.uSlot, "x"));
        EXPECT_TRUE(Reported(m_reports, "CtItemSystem::AwardRequest"));
        EXPECT_TRUE(Take().empty());
    }
}

TEST_F(ItemSystemTest, WithoutTheOwnPlayerNothingIsSent)
{
    Ready();
    // The own entity goes: there is no main player any more.
    m_kPlayers.OnDestroy(m_pEntity.get());
    ASSERT_EQ(m_kPlayers.GetMainPlayer(), nullptr);
    EXPECT_FALSE(m_pSystem->UseItem(0, 1));
    EXPECT_FALSE(m_pSystem->AwardRequest(0, 3, "x"));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Reported(m_reports, "no main player"));

    // The own player is back, but the system has no host to find it.
    Own();
    ASSERT_NE(m_kPlayers.GetMainPlayer(), nullptr);
    // With no host, the system can't reach the player system, so it refuses the same way even
    // though a main player exists. The host is restored afterwards.
    m_pSystem->SetFeatureHost(nullptr);
    m_reports.Clear();
    EXPECT_FALSE(m_pSystem->UseItem(0, 1));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Reported(m_reports, "no main player"));
    m_pSystem->SetFeatureHost(&m_kHost);
}

TEST_F(ItemSystemTest, AwardsNeedKindThreeAndTheAppOnly)
{
    Ready();
    // This hook would refuse any use and would note "pre". Yet awards are sent and no "script pre"
    // line appears, so awards never consult it.
    Script("function OnUseItem_PreSendMsg(t) Note('pre') return false end");
    m_pEntity->SetGender(0);
    // Type 111 needs gender rule 1, job 9 and level 90. A gender-0, job-0, level-1 player still
    // gets the award, so awards check only the kind and the app.
    m_pEntity->SetLevel(1);
    struct Case
    {
        const char* pcWhat;
        uint32_t uTID;
        bool bAnswer;
        Calls kCalls;
    } const kCases[] = {
        {"kind 3 in its app", 103, true, {"send SITEMMSG_AWARDREQUEST 0 3 \xd7\xa3\xba\xd8"}},
        {"no hook, gender, job or level", 111, true, {"send SITEMMSG_AWARDREQUEST 0 11 \xd7\xa3\xba\xd8"}},
        {"kind 1", 101, false, {}},
        {"kind 2", 102, false, {}},
        {"kind 3 in another app", 110, true, {"ui fade t10405"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        // The text goes into the request unchanged and shows up byte for byte in the expected send
        // line.
        EXPECT_EQ(m_pSystem->AwardRequest(0, c.uTID - 100, "\xd7\xa3\xba\xd8"), c.bAnswer);
        EXPECT_EQ(Take(), c.kCalls);
    }
    EXPECT_TRUE(m_reports.All().empty());
    // By type: the first slot of the type in its own bag.
    EXPECT_TRUE(m_pSystem->AwardRequestByType(103, "w"));
    EXPECT_EQ(Take(), Calls{"send SITEMMSG_AWARDREQUEST 0 3 w"});
    EXPECT_FALSE(m_pSystem->AwardRequestByType(999, "w"));
}

TEST_F(ItemSystemTest, DropMoveAndUseByType)
{
    Ready();
    // Slot 30 lies beyond bag 0's 24 slots, so the drop is refused and logged.
    EXPECT_TRUE(m_pSystem->DropItem(0, 1));
    EXPECT_FALSE(m_pSystem->DropItem(0, 30));
    EXPECT_TRUE(Reported(m_reports, "CtItemSystem::DropItem Error !"));
    EXPECT_TRUE(Reported(m_reports, "wSlotIndex(30) invalid"));
    // Moves go as given: the bag checks its own.
    EXPECT_TRUE(m_pSystem->MoveItem(0, 1, 1, 300));
    // Type 201 lives in bag 1, so its use goes out for bag 1 slot 4.
    EXPECT_TRUE(m_pSystem->UseItemByType(201));
    EXPECT_FALSE(m_pSystem->UseItemByType(999));
    EXPECT_EQ(Take(), (Calls{"send SITEMMSG_DROPITEM 0 1", "send SITEMMSG_MOVEITEM 0 1 1 300",
                             "send SITEMMSG_USEITEM 1 4"}));
    // Without a region stub nothing can go.
    Connector()->RemoveStub(&m_kStub);
    EXPECT_FALSE(m_pSystem->DropItem(0, 1));
    EXPECT_FALSE(m_pSystem->UseItem(0, 1));
    m_pSystem->RequestItemContent();
    EXPECT_TRUE(Take().empty());
}

TEST_F(ItemSystemTest, QueriesCountTheTypesOwnBag)
{
    Ready();
    EXPECT_TRUE(m_pSystem->HasItemOfType(105));
    EXPECT_FALSE(m_pSystem->HasItemOfType(999));
    ASSERT_NE(m_pSystem->FindItemOfType(201), nullptr);
    EXPECT_EQ(m_pSystem->FindItemOfType(201)->Slot, 4);
    // Ready gave type 105 a count of 3, so having 3 holds and having 4 does not.
    EXPECT_EQ(m_pSystem->GetItemCount(105), 3);
    EXPECT_TRUE(m_pSystem->HasItemCount(105, 3));
    EXPECT_FALSE(m_pSystem->HasItemCount(105, 4));
    // A type without item information counts 0.
    EXPECT_EQ(m_pSystem->GetItemCount(999), 0);
    EXPECT_TRUE(m_pSystem->HasItemCount(999, 0));
}

TEST_F(ItemSystemTest, SizeListAddsOnlyMissingBagsAndMakesBagZeroCurrent)
{
    // A one-bag package whose current bag is moved away from 0 before the next size list arrives.
    Bags({24});
    m_pSystem->GetPackage().SetCurrentBag(5);
    // Two sizes on a package with one bag: only bag 1 is added.
    Bags({10, 30});
    CtPackage& kPackage = m_pSystem->GetPackage();
    ASSERT_EQ(kPackage.GetBagCount(), 2);
    EXPECT_EQ(kPackage.GetBag(0)->GetBagSize(), 24u);
    EXPECT_EQ(kPackage.GetCurrentBag(), 0u);
    m_kWindow.m_kCalls.clear();
    // A bag above the window's 64 slots keeps its number; the window is told 64.
    Bags({10, 30, 300});
    ASSERT_EQ(kPackage.GetBagCount(), 3);
    EXPECT_EQ(kPackage.GetBag(0)->GetBagSize(), 24u);
    EXPECT_EQ(kPackage.GetBag(1)->GetBagSize(), 30u);
    EXPECT_EQ(kPackage.GetBag(2)->GetBagSize(), 300u);
    // An added bag is named "Item Bag" with an 8 by 8 grid, which is the window's 64 slots.
    EXPECT_EQ(kPackage.GetBag(1)->GetName(), "Item Bag");
    EXPECT_EQ(kPackage.GetBag(1)->GetColumns(), 8u);
    EXPECT_EQ(kPackage.GetBag(1)->GetRows(), 8u);
    EXPECT_EQ(kPackage.GetCurrentBag(), 0u);
    EXPECT_EQ(m_kWindow.m_kCalls.back(), "open 64");
    EXPECT_TRUE(Reported(m_reports, "CtPackage::AddBag() Warning !"));
}

TEST_F(ItemSystemTest, ChunkZeroEmptiesTheBagsLaterChunksAdd)
{
    Bags({24, 24});
    // Chunk 0 fills both bags, and chunk 1 then adds 102 to bag 0 without clearing it.
    Items(0, {Item(101, 1), Item(201, 2)});
    EXPECT_TRUE(m_pSystem->IsPackageReady());
    Items(1, {Item(102, 2)});
    EXPECT_EQ(Slots(0), (std::vector<int>{101001, 102002}));
    EXPECT_EQ(Slots(1), std::vector<int>{201002});
    // A second chunk 0 empties both bags, so bag 1 loses 201 even though this chunk holds nothing
    // for it.
    Items(0, {Item(103, 7)});
    EXPECT_EQ(Slots(0), std::vector<int>{103007});
    EXPECT_TRUE(Slots(1).empty());
    // A slot beyond the window's is held, never drawn.
    Items(1, {Item(104, 100)});
    EXPECT_EQ(Slots(0), (std::vector<int>{103007, 104100}));
    EXPECT_EQ(m_pSystem->GetPackage().GetBag(0)->GetWindowItem(100), nullptr);
    EXPECT_NE(m_pSystem->GetPackage().GetBag(0)->GetWindowItem(7), nullptr);
}

TEST_F(ItemSystemTest, AFailingImportDropsTheRestAndLeavesThePackageNotReady)
{
    Bags({2});
    // 201 belongs to bag 1, which the package lacks.
    Items(0, {Item(101, 1), Item(201, 5), Item(102, 2)});
    EXPECT_FALSE(m_pSystem->IsPackageReady());
    EXPECT_EQ(Slots(0), std::vector<int>{101001});
    EXPECT_TRUE(Reported(m_reports, "CtItemSystem::OnRecvItemList Error !"));
    EXPECT_TRUE(Reported(m_reports, "m_pCtPackage->ImportItemData(*pItemData) failed, SlotIndex<5>"));
    // A full bag refuses a new slot the same way.
    m_reports.Clear();
    // Bag 0 has two slots, so the third item's slot 3 is refused. A later chunk 0 that fits makes
    // the package ready again.
    Items(0, {Item(101, 1), Item(102, 2), Item(103, 3)});
    EXPECT_FALSE(m_pSystem->IsPackageReady());
    EXPECT_TRUE(Reported(m_reports, "SlotIndex<3>"));
    Items(0, {Item(101, 1)});
    EXPECT_TRUE(m_pSystem->IsPackageReady());
}

TEST_F(ItemSystemTest, UseResultReachesTheWindowThenTheHook)
{
    Ready();
    // The receive hook notes the TID and result and returns false.
    Script("function OnUseItem_RecvResult(t, r) Note(t .. ' ' .. r) return false end");
    EXPECT_TRUE(m_pSystem->HasRecvResultHook());
    EXPECT_FALSE(m_pSystem->HasPreSendHook());
    for (int iResult : {0, 3, 4, 2, -1})
    {
        SITEMMSG_USEITEMRESULT kResult;
        kResult.m_cResult = int8_t(iResult);
        kResult.m_btBagIndex = 0;
        kResult.m_wSlotIndex = 7;
        kResult.m_dwItemTID = 107;
        Deliver(kResult);
        // For every result, the window sees it first, with result, slot and TID, and the hook
        // second, with TID and result.
        EXPECT_EQ(Take(), (Calls{"window use " + std::to_string(iResult) + " 7 107",
                                 "script 107 " + std::to_string(iResult)}));
    }
    // The hook's answer changes nothing: the package is as it was.
    EXPECT_EQ(m_pSystem->GetItemCount(107), 3);

    SITEMMSG_AWARDRESULT kAward;
    kAward.m_cResult = 0;
    kAward.m_wSlotIndex = 3;
    kAward.m_dwItemTID = 103;
    Deliver(kAward);
    SITEMMSG_SHOWITEMEFFECT kEffect;
    kEffect.m_dwValue1 = 1;
    kEffect.m_dwValue2 = 2;
    kEffect.m_dwValue3 = 0xFFFFFFFFu;
    Deliver(kEffect);
    // The effect's third value is shown unsigned, so 0xFFFFFFFF reads 4294967295. Award results
    // and effects go to the window only.
    EXPECT_EQ(Take(), (Calls{"window award 0 3 103", "window effect 1 2 4294967295"}));
    // Without a window nothing is shown; the hook still hears.
    m_pSystem->SetItemBagWindow(nullptr);
    SITEMMSG_USEITEMRESULT kResult;
    kResult.m_cResult = 0;
    kResult.m_dwItemTID = 101;
    Deliver(kResult);
    EXPECT_EQ(Take(), Calls{"script 101 0"});
}

TEST_F(ItemSystemTest, DropResultsLogAndChangeNothing)
{
    Ready();
    const std::vector<int> kBefore = Slots(0);
    SITEMMSG_DROPITEMRESULT kDrop;
    // A non-zero result logs a warning with the slot and the result.
    kDrop.m_cResult = 1;
    kDrop.m_wSlotIndex = 9;
    kDrop.m_dwItemTID = 109;
    Deliver(kDrop);
    EXPECT_TRUE(Reported(m_reports, "CtItemSystem::OnRecvDropItemResult Warning !"));
    EXPECT_TRUE(Reported(m_reports, "Drop item in slot index<9> failed, Result<1>"));
    // Success only empties the slot when its removal comes.
    m_reports.Clear();
    kDrop.m_cResult = 0;
    // Success logs nothing and leaves the slot filled, because the slot is only emptied when its
    // removal message comes. An unknown TID is logged.
    Deliver(kDrop);
    EXPECT_TRUE(m_reports.All().empty());
    kDrop.m_dwItemTID = 999;
    Deliver(kDrop);
    EXPECT_TRUE(Reported(m_reports, "TID<999> not found"));
    EXPECT_EQ(Slots(0), kBefore);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ItemSystemTest, SlotUpdatesAndRemovalsGoThroughThePackagesChecks)
{
    Ready();
    SITEMMSG_PACKSLOTUPDATE kUpdate;
    // The update replaces the slot's record, so type 101's count goes from 3 to 9.
    kUpdate.m_ItemData = Item(101, 1, 9);
    Deliver(kUpdate);
    EXPECT_EQ(m_pSystem->GetItemCount(101), 9);
    // A type without item information, and a slot beyond the window.
    kUpdate.m_ItemData = Item(999, 2);
    Deliver(kUpdate);
    EXPECT_TRUE(Reported(m_reports, "CtItemSystem::OnRecvPackSlotUpdate Error !"));
    EXPECT_TRUE(Reported(m_reports, "ImportItemData(pRecvMsg->m_ItemData) failed, SlotIndex<2>"));
    // Type 201 at slot 0xFFFF lands in bag 1, the type's own bag, and is held there.
    kUpdate.m_ItemData = Item(201, 0xFFFF);
    Deliver(kUpdate);
    EXPECT_NE(m_pSystem->GetPackage().GetItem(1, 0xFFFF), nullptr);

    m_reports.Clear();
    SITEMMSG_PACKSLOTREMOVE kRemove;
    kRemove.m_btBagIndex = 0;
    kRemove.m_wSlotIndex = 1;
    // The first removal of bag 0 slot 1 empties it silently. Removing that now-empty slot again,
    // or a slot in bag 9, logs the slot's number.
    Deliver(kRemove);
    EXPECT_FALSE(m_pSystem->HasItemOfType(101));
    EXPECT_TRUE(m_reports.All().empty());
    for (auto kWhere : {std::make_pair(0, 1), std::make_pair(9, 2)})
    {
        kRemove.m_btBagIndex = uint8_t(kWhere.first);
        kRemove.m_wSlotIndex = uint16_t(kWhere.second);
        Deliver(kRemove);
        EXPECT_TRUE(
            Reported(m_reports, "m_pCtPackage->RemoveItem(" + std::to_string(kWhere.second) + ") failed"));
    }
}

TEST_F(ItemSystemTest, NoticesReachTheBagWindowAndAnUnknownKindIsLogged)
{
    Ready();
    SITEMMSG_ITEM_NOTICE kNotice;
    kNotice.m_dwItemTID = 101;
    kNotice.m_dwCount = 2;
    // Notice kinds 0 to 2 each reach the window with the TID and count, and nothing is logged.
    for (uint8_t bt : {0, 1, 2})
    {
        kNotice.m_btNotice = bt;
        Deliver(kNotice);
    }
    EXPECT_TRUE(m_reports.All().empty());
    // The window decides what each kind shows.
    EXPECT_EQ(Take(), (std::vector<std::string>{"window notice 0 101 2", "window notice 1 101 2",
                                                "window notice 2 101 2"}));
    // Kind 3 is outside the accepted kinds and is logged instead of shown.
    kNotice.m_btNotice = 3;
    Deliver(kNotice);
    EXPECT_TRUE(Reported(m_reports, "CtItemSystem::OnRecvItemNotice Error !"));
    EXPECT_TRUE(Reported(m_reports, "pRecvMsg->m_btNotice<3> invalied"));
    m_reports.Clear();
    kNotice.m_btNotice = 0;
    // A TID without item information is logged, and nothing is shown.
    kNotice.m_dwItemTID = 999;
    Deliver(kNotice);
    EXPECT_TRUE(Reported(m_reports, "TID<999> not found"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(ItemSystemTest, MoveResultsApplyOnlyOnSuccessWithinOneBag)
{
    Ready();
    struct Case
    {
        const char* pcWhat;
        int iResult;
        int iSrcBag, iSrcSlot, iDstBag, iDstSlot;
        std::vector<int> kBag0;
        const char* pcLog;
    } const kCases[] = {
        {"refused", 2, 0, 1, 0, 20, {}, nullptr},
        {"onto an empty slot", 0, 0, 1, 0, 20, {101020}, nullptr},
        {"a swap", 0, 0, 2, 0, 20, {101002, 102020}, nullptr},
        {"across bags", 0, 0, 2, 1, 20, {}, "is not within one bag"},
        {"beyond the bags", 0, 9, 2, 9, 20, {}, "is not within one bag"},
        {"from an empty slot", 0, 0, 30, 0, 31, {}, "find Src item obj form slotindex<30> failed"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        const std::vector<int> kBefore = Slots(0);
        m_reports.Clear();
        SITEMMSG_MOVEITEMRESULT kMove;
        kMove.m_cResult = int8_t(c.iResult);
        kMove.m_btSrcBag = uint8_t(c.iSrcBag);
        kMove.m_wSrcSlot = uint16_t(c.iSrcSlot);
        kMove.m_btDstBag = uint8_t(c.iDstBag);
        kMove.m_wDstSlot = uint16_t(c.iDstSlot);
        Deliver(kMove);
        std::vector<int> kNow = Slots(0);
        // An empty expectation means bag 0 must be exactly as it was before the message.
        if (c.kBag0.empty())
            EXPECT_EQ(kNow, kBefore);
        else
        {
            // The two slots named; the others stay.
            std::vector<int> kMoved;
            for (int i : kNow)
                if (i % 1000 == c.iSrcSlot || i % 1000 == c.iDstSlot)
                    kMoved.push_back(i);
            EXPECT_EQ(kMoved, c.kBag0);
        }
        if (c.pcLog)
            EXPECT_TRUE(Reported(m_reports, c.pcLog));
        else
            EXPECT_TRUE(m_reports.All().empty());
    }
    // No case touched bag 1, where 201 still sits in slot 4.
    EXPECT_EQ(Slots(1), std::vector<int>{201004});
}

TEST_F(ItemSystemTest, SortedListChangesNothing)
{
    Ready();
    const std::vector<int> kBefore = Slots(0);
    SITEMMSG_SORTREDLIST kSorted;
    kSorted.m_btBagIndex = 0;
    // A reordering of slots 12, 11 and 1, sent first for bag 0 and then for bag 9, which doesn't
    // exist. Neither changes a slot or shows anything.
    for (uint16_t w : {12, 11, 1})
        kSorted.m_kSlots.PushBack(w);
    Deliver(kSorted);
    kSorted.m_btBagIndex = 9;
    Deliver(kSorted);
    EXPECT_EQ(Slots(0), kBefore);
    EXPECT_TRUE(Take().empty());
}

TEST_F(ItemSystemTest, HooksRebindOnEveryScriptAndAMissingOneStaysUnbound)
{
    Script("function OnUseItem_PreSendMsg(t) return true end");
    EXPECT_TRUE(m_pSystem->HasPreSendHook());
    EXPECT_FALSE(m_pSystem->HasRecvResultHook());
    // Rebinding after this script finds OnUseItem_PreSendMsg holding a number, not a function, so
    // the pre-send hook stays unbound while the new receive hook binds.
    Script("OnUseItem_PreSendMsg = 5 function OnUseItem_RecvResult() end");
    EXPECT_FALSE(m_pSystem->HasPreSendHook());
    EXPECT_TRUE(m_pSystem->HasRecvResultHook());
    // Binding to no state clears every hook.
    m_pSystem->BindScriptHooks(nullptr);
    EXPECT_FALSE(m_pSystem->HasRecvResultHook());
}

TEST_F(ItemSystemTest, FactoryEntriesForEveryKindTheClientReceives)
{
    TDsSerializableFactory* pFactory = m_kStage.GetMsgFactory();
    // The factory key is ITEM_SYSTEM_ID * 512 + the message id. Every id in the range has an entry
    // except the five kinds this client only sends.
    for (int iID = ID_OF_SITEMMSG_PACKAGESIZELIST; iID <= ID_OF_SITEMMSG_REQUEST_ITEMCONTENT; ++iID)
    {
        const bool bRequest = iID == ID_OF_SITEMMSG_USEITEM || iID == ID_OF_SITEMMSG_AWARDREQUEST ||
                              iID == ID_OF_SITEMMSG_DROPITEM || iID == ID_OF_SITEMMSG_MOVEITEM ||
                              iID == ID_OF_SITEMMSG_REQUEST_ITEMCONTENT;
        EXPECT_EQ(pFactory->FindEntry(ITEM_SYSTEM_ID * 512 + iID) != nullptr, !bRequest) << iID;
    }
}

TEST_F(ItemSystemTest, HandlersRegisterInOrder)
{
    // Every id taken first: each of the system's registrations is reported,
    // in the order the system makes them.
    class Taken : public CtItemSystem
    {
    public:
        using CtItemSystem::CtItemSystem;

    protected:
        void RegisterMsgFunctions() override
        {
            for (int iID = ID_OF_SITEMMSG_PACKAGESIZELIST; iID <= ID_OF_SITEMMSG_REQUEST_ITEMCONTENT; ++iID)
                m_kMsgFunctions.Insert(
                    iID, [](TDsMsg*, TDsStub*) {}, "taken", "taken");
            CtItemSystem::RegisterMsgFunctions();
        }
    };
    ItemInfoManager kInfo;
    // Built without a UI, tables or texts. Only registration is exercised.
    Taken kSystem(nullptr, nullptr, nullptr, m_kFolder.Path(), kInfo);
    VSvCtClient kStage;
    kStage.RegisterSystem(&kSystem);
    ASSERT_TRUE(kSystem.Initialize());
    // Reports are cleared after Initialize, so only those made while the notice is handled are
    // counted.
    m_reports.Clear();
    SITEMMSG_ITEM_NOTICE kNotice;
    kStage.HandleMsg(&kNotice, &m_kStub);
    std::vector<std::string> kNames;
    for (const FileReport& r : m_reports.All())
        if (r.sTitle == "TDS_MSG_FUN() error !!")
            kNames.push_back(r.sText.substr(r.sText.find("Fun:") + 4));
    EXPECT_EQ(kNames, (std::vector<std::string>{"OnRecvPackageSize)", "OnRecvItemList)", "OnSorttedList)",
                                                "OnRecvUseItemResult)", "OnRecvDropItemResult)",
                                                "OnRecvPackSlotUpdate)", "OnRecvPackSlotRemove)",
                                                "OnRecvItemNotice)", "OnRecvMoveItemResult)",
                                                "OnRecvShowItemEffect)", "OnRecvAwardResult)"}));
    kStage.UnregisterSystem(&kSystem);
}

TEST_F(ItemSystemTest, AFailedLoadOfTheItemInformationFailsTheInitialisation)
{
    ItemInfoManager kInfo;
    // With a missing folder, the item information can't load, so Initialize fails. No item-list
    // factory entry exists afterwards, yet the name and the system id are still set.
    CtItemSystem kSystem(nullptr, nullptr, nullptr, m_kFolder / "missing", kInfo);
    VSvCtClient kStage;
    kStage.RegisterSystem(&kSystem);
    EXPECT_FALSE(kSystem.Initialize());
    EXPECT_TRUE(Reported(m_reports, "CtItemSystem::Initialize Error !"));
    EXPECT_EQ(kStage.GetMsgFactory()->FindEntry(ITEM_SYSTEM_ID * 512 + ID_OF_SITEMMSG_ITEMLIST), nullptr);
    kStage.UnregisterSystem(&kSystem);
    EXPECT_EQ(kSystem.GetName(), TUtString("ItemSystem"));
    EXPECT_EQ(kSystem.GetSystemID(), 1);
}

TEST_F(ItemSystemTest, TheBagWindowsTextsByResult)
{
    // Uses the m_kInfo that the fixture system's Initialize filled from the item table.
    const CtItemBagTexts kTexts(&m_kUI, &m_kTexts, &m_kInfo);
    // The system's table load filled the information.
    struct Case
    {
        bool bAward;
        int iResult;
        uint32_t uTID;
        Calls kCalls;
    } const kCases[] = {
        {false, 0, 103, {"ui fade use103"}},
        {false, 0, 999, {}},
        {false, 3, 103, {"ui fade t10411"}},
        {false, 4, 103, {"ui fade t10405"}},
        {false, 2, 103, {"ui fade t10403"}},
        {false, -1, 999, {"ui fade t10403"}},
        {true, 0, 103, {"ui fade name103t10414"}},
        {true, 1, 103, {"ui fade name103t10415"}},
        {true, 0, 999, {}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::to_string(c.bAward) + " " + std::to_string(c.iResult) + " " +
                     std::to_string(c.uTID));
        if (c.bAward)
            kTexts.ShowAwardResult(c.iResult, c.uTID);
        else
            kTexts.ShowUseResult(c.iResult, c.uTID);
        EXPECT_EQ(Take(), c.kCalls);
    }
}

TEST_F(ItemSystemTest, ATruncatedMessageThroughTheFactoryChangesNothing)
{
    Ready();
    const std::vector<int> kBefore = Slots(0);
    // Each message whole reaches the package; cut short by a byte, it is
    // refused before any handler sees it.
    SITEMMSG_ITEMLIST kList;
    kList.m_kItems.PushBack(new ItemData(Item(101, 30)));
    SITEMMSG_PACKSLOTUPDATE kUpdate;
    kUpdate.m_ItemData = Item(102, 31);
    SITEMMSG_PACKSLOTREMOVE kRemove;
    kRemove.m_wSlotIndex = 1;
    SITEMMSG_MOVEITEMRESULT kMove;
    kMove.m_cResult = 0;
    kMove.m_wSrcSlot = 2;
    kMove.m_wDstSlot = 40;
    for (TDsMsg* pMsg : std::vector<TDsMsg*>{&kList, &kUpdate, &kRemove, &kMove})
    {
        SCOPED_TRACE(pMsg->GetClassName());
        TUtMemoryStream out(4096);
        // Serialized with its key, then cut short by one byte, so reading it back through the
        // stage's factory has to deal with an incomplete message.
        ASSERT_TRUE(pMsg->SerializeWithKey(out));
        std::vector<uint8_t> kWire(out.GetBuffer(), out.GetBuffer() + out.GetByteSize());
        kWire.pop_back();
        TUtMemoryStream in(kWire.data(), int32_t(kWire.size()));
        bool bError = false;
        std::unique_ptr<TDsMsg> pRead(TDsMsg::UnSerialize(in, *m_kStage.GetMsgFactory(), true, bError));
        // Only a message the factory gives back is handled. Either way, bag 0 must stay as it was.
        if (pRead)
            m_kStage.HandleMsg(pRead.get(), &m_kStub);
        EXPECT_EQ(Slots(0), kBefore);
    }
    // The package stays ready and nothing was sent or shown.
    EXPECT_TRUE(m_pSystem->IsPackageReady());
    EXPECT_TRUE(Take().empty());
}
