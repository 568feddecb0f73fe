// The region stage in a whole client (recording engine objects, the sample
// tables with the tests' rooms, recording room systems), driven without a
// server: its systems, the room script and its hooks, the player events, the
// boxes and the ways out of the room; the client's operations as one table
// over the login, lobby and region stages; the two match messages' bits.
#include "RoomClientFixture.h"

#include "stages/CtClient.h"
#include "stages/CtRegionStage.h"
#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"
#include "base/FeatureHost.h"
#include "base/Settings.h"
#include "base/TimeManager.h"
#include "base/RoomSystems.h"
#include "features/CtBankSystem.h"
#include "features/CtFriendSystem.h"
#include "features/CtChatSystem.h"
#include "features/CtItemSystem.h"
#include "features/CtMailSystem.h"
#include "features/CtMarketSystem.h"
#include "features/RoomHost.h"
#include "features/MatchMsg.h"
#include "platform/Clipboard.h"
#include "platform/KeyFile.h"
#include "platform/UrlOpener.h"
#include "script/CtScript.h"
#include "script/CtSfx.h"
#include "script/CtSfxSystem.h"
#include "script/ScriptPointers.h"

#include "Distributed/TDsSystem.h"
#include "Utility/TUtMemoryStream.h"

#include "testkit/ArgumentRecorder.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using ClientTest::Calls;

namespace
{
// Every hook appends to "calls".
const char* const kRoomScript =
    "calls = ''\n"
    "function add(s) calls = calls .. s .. ';' end\n"
    "function Initialize() add('init ' .. type(_MainMatch)) end\n"
    "function Finalize() add('fin') end\n"
    "function Update(t) add('update ' .. t) end\n"
    "function OnMessage(c, t) add('msg ' .. c .. ' ' .. t) end\n"
    "function OnMatchMessage(a, b, c, t, d) add('match ' .. a .. b .. c .. t .. d) end\n"
    "function OnPlayerEnter(p) add('enter ' .. type(p)) end\n"
    "function OnPlayerLeave(id) add('leave ' .. id) end\n"
    "function OnPlayerChange(id, e) add('change ' .. id .. ' ' .. e) end\n"
    "function OnPlayerScoreChanged(id, s) add('score ' .. id .. ' ' .. type(s)) end\n"
    "function OnPlayerTalkInDesk(id, t) add('talk ' .. id .. ' ' .. t) end\n"
    "function OnExit(b) add('exit ' .. tostring(b)) end\n"
    "sfx = {InitParticle = function() end}\n";

// Region 9 uses this script, which has no "Update". RoomsTheStageDoesNotTake expects region 9 to
// be taken, so "Update" is optional. It has no "OnExit" either, which
// TheCloseRequestOnlyCallsOnExit relies on to let the close request quit.
const char* const kNoUpdate =
    "function Initialize() end\nfunction Finalize() end\nfunction OnMessage() end\n";
// Region 12 uses this script, which has no "Initialize"; the stage refuses the room and its name
// shows up in the report.
const char* const kNoInitialize =
    "function Finalize() end\nfunction Update() end\nfunction OnMessage() end\n";
// Region 13 uses this script, which has no "Finalize"; the stage refuses the room just like the
// one without "Initialize".
const char* const kNoFinalize =
    "function Initialize() end\nfunction Update() end\nfunction OnMessage() end\n";
// Region 14 uses this script. "Initialize" sets "ran" to 1, which lets the table test show that
// the script already ran before the missing "OnMessage" made the stage refuse the room.
const char* const kNoOnMessage = "ran = 0\nfunction Initialize() ran = 1 end\nfunction Finalize() end\n";
// Region 15 uses this text, whose parameter list is never closed, so it fails to parse and the
// room is not taken.
const char* const kBroken = "function Initialize( end\n";
// What a downloaded room script finds of the shell and of native code.
const char* const kSandbox = "calls = ''\n"
                             "function Initialize()\n"
                             "    calls = tostring(os.execute) .. ' ' .. tostring(io.popen) .. ' '\n"
                             "    local ok, e = pcall(os.exit, 0)\n"
                             "    calls = calls .. tostring(ok) .. ' '\n"
                             "    local f = package.loadlib('libc.so.6', 'system')\n"
                             "    calls = calls .. tostring(f)\n"
                             "end\n"
                             "function Finalize() end\n"
                             "function OnMessage() end\n";

// Drives the region stage without a server. SetUp gives eleven regions to the world table, with AI
// file names that are valid, empty, absent, broken or climbing out of the install, and supplies
// the files that exist.
class RegionStageTest : public ClientTest::RoomClient
{
protected:
    void SetUp() override
    {
        // The second list holds message texts: 3103 is the content the box shows for enter result
        // 3, and 3104's text is empty. The fourth entry of the third list sits beside the lobby
        // folder, so a follow of "../x.es" would find a working script.
        SetUpRoom({{8, "rooms/eight.es"},
                   {9, "rooms/noupdate.es"},
                   {10, ""},
                   {11, "rooms/missing.es"},
                   {12, "rooms/noinit.es"},
                   {13, "rooms/nofin.es"},
                   {14, "rooms/nomsg.es"},
                   {15, "rooms/broken.es"},
                   {16, "../x.es"},
                   {17, "rooms/../../x.es"},
                   {18, "rooms/sandbox.es"}},
                  {{3103, "房间已满，请换一个房间。"}, {3104, ""}},
                  {{"rooms/eight.es", kRoomScript},
                   {"rooms/noupdate.es", kNoUpdate},
                   {"rooms/noinit.es", kNoInitialize},
                   {"rooms/nofin.es", kNoFinalize},
                   {"rooms/nomsg.es", kNoOnMessage},
                   {"rooms/broken.es", kBroken},
                   {"rooms/sandbox.es", kSandbox},
                   // Beside the lobby folder: a room script that would be
                   // taken if the world row's name were followed.
                   {"../x.es", kRoomScript}});
    }
};
} // namespace

// Entering the region registers the ten room systems in a fixed order, each one findable by its
// id. It opens the progress box with its layout, gives the stage its own effect system and takes
// the lobby's player id.
TEST_F(RegionStageTest, TenSystemsRegisterInOrderAndTheProgressOpens)
{
    // The calls are cleared before EnterRoom, so what gets compared below is only what entering
    // recorded.
    m_kCalls.clear();
    EnterRoom();
    std::vector<std::string> kNames;
    std::vector<int> kIDs;
    // Each system is checked twice: by its position in GetRoomSystems and by the FindSystem lookup
    // on its own id.
    for (TDsSystem* pSystem : Region()->GetRoomSystems())
    {
        kNames.push_back(pSystem->GetName().GetBuffer());
        kIDs.push_back(pSystem->GetSystemID());
        EXPECT_EQ(pSystem, Region()->FindSystem(pSystem->GetSystemID()));
    }
    EXPECT_EQ(
        (std::vector<std::string>{"PlayerSystem", "MarketSystem", "ItemSystem", "RewardSystem", "MatchSystem",
                                  "FriendSystem", "ChatSystem", "GMSystem", "MailSystem", "BankSystem"}),
        kNames);
    // The ids pair with the names above by position; for example, PlayerSystem has 4, FriendSystem
    // 106 and BankSystem 9.
    EXPECT_EQ((std::vector<int>{4, 7, 1, 8, 5, 106, 105, 112, 108, 9}), kIDs);
    // Only keeps the recorded calls that match the given prefixes. Entering shows progress 2061
    // exactly once and drops the mail before any room is identified.
    EXPECT_EQ((Calls{"ui progress 2061", "mail drop"}), ClientTest::Only(m_kCalls, {"ui progress", "mail"}));
    EXPECT_EQ("ui/progress2", m_pEngine->m_pBoxes->sLayout);
    // Before anything is lost, the disconnect text is this default. LosingTheGamebase shows it
    // being replaced.
    EXPECT_EQ("与服务器的连接已断开。", Region()->GetDisconnectText());
    ASSERT_NE(nullptr, Region()->GetSfxSystem());
    EXPECT_EQ(Region(), Region()->GetSfxSystem()->GetOwner());
    // The lobby's own player id came over.
    EXPECT_EQ(5, Region()->GetPlayerID());
}

// Each of the ten room systems reports the stage as its FeatureHost, and the host returns the
// client's UI and tables and the player system's main player.
TEST_F(RegionStageTest, EverySystemHasTheStageAsItsHost)
{
    EnterRoom();
    Nx::CtRegionStage* pRegion = Region();
    // The stage is compared through its FeatureHost base, because GetFeatureHost returns that
    // type.
    Nx::FeatureHost* pHost = pRegion;
    const Nx::FeatureHostUser* const apUsers[] = {pRegion->GetPlayerSystem(), pRegion->GetMarketSystem(),
                                                  pRegion->GetItemSystem(),   pRegion->GetRewardSystem(),
                                                  pRegion->GetMatchSystem(),  pRegion->GetFriendSystem(),
                                                  pRegion->GetChatSystem(),   pRegion->GetPetitionSystem(),
                                                  pRegion->GetMailSystem(),   pRegion->GetBankSystem()};
    for (const Nx::FeatureHostUser* pUser : apUsers)
        EXPECT_EQ(pHost, pUser->GetFeatureHost());
    // What the host hands on is the client's and the stage's own.
    EXPECT_EQ(m_pClient->GetUISystem(), pHost->GetUI());
    EXPECT_EQ(m_pClient->GetTableCenter(), pHost->GetTables());
    EXPECT_EQ(pRegion->GetPlayerSystem()->GetMainPlayer(), pHost->GetMainPlayer());
}

// Identifying region 8 returns 1. It builds the main match from the world row, loads the script
// with "_MainMatch" set and opens the room UI last. A frame then runs the petitions before the
// script's "Update".
TEST_F(RegionStageTest, TheIdentifiedRoomBuildsItsMatchLoadsItsScriptAndItsUI)
{
    EnterRoom();
    m_kCalls.clear();
    EXPECT_EQ(1, Region()->OnRegionIdentified(8));
    // The order matters: the match is built and its scene set before the UI state, the progress
    // closes, and the room UI comes only after the script has been loaded.
    EXPECT_EQ((Calls{"match build 8 with row", "match scene", "ui state", "ui close progress", "ui room"}),
              ClientTest::Only(m_kCalls, {"match", "ui state", "ui close", "ui room"}));
    ASSERT_NE(nullptr, Region()->GetRegionEntry());
    EXPECT_EQ(8, Region()->GetRegionEntry()->EntryID);
    // "_MainMatch" was there for "Initialize": the main match as a pointer.
    EXPECT_EQ("init userdata;", Hooks());
    // "_MainMatch" holds the plain address of the fixture's main match, and that is what the
    // pointer comparison below checks.
    Nx::CLuaValue kMain;
    Region()->GetScript()->GetGlobal("_MainMatch", kMain);
    EXPECT_EQ(static_cast<void*>(&m_pMatch->Main()), kMain.GetPointer());
    // Whether it is live for scripts is the match system's: the stage
    // enters nothing of its own.
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(&m_pMatch->Main(), "MainMatch"));
    // All eleven hooks that kRoomScript defines are found. A hook the script lacks, checked next,
    // is not.
    for (const char* pcHook :
         {"Initialize", "Finalize", "Update", "OnMessage", "OnMatchMessage", "OnPlayerEnter", "OnPlayerLeave",
          "OnPlayerChange", "OnPlayerScoreChanged", "OnPlayerTalkInDesk", "OnExit"})
        EXPECT_TRUE(Region()->HasRoomHook(pcHook)) << pcHook;
    EXPECT_FALSE(Region()->HasRoomHook("OnShowPlayerPanel"));
    // The effect system reads the state's "sfx" table.
    EXPECT_NE(nullptr, Nx::CtSfx::sInitParticle);

    // A frame: the petitions' update, then the script's.
    m_kCalls.clear();
    // Update(2, 0.5f) hands its first argument, 2, both to the petitions and to the script's
    // "Update", so the hook records "update 2".
    Region()->Update(2, 0.5f);
    EXPECT_EQ((Calls{"petition update 2"}), ClientTest::Only(m_kCalls, {"petition"}));
    EXPECT_EQ("init userdata;update 2;", Hooks());
}

// Ten world rows that the stage either refuses or takes, each with the report text it must
// produce. Region 14 is checked once more to show that "Initialize" had already run.
TEST_F(RegionStageTest, RoomsTheStageDoesNotTake)
{
    // pcLogged is a piece of text the reports must contain; a null value skips that check.
    struct Case
    {
        const char* pcName;
        int iRegion;
        bool bTaken;
        const char* pcLogged;
    };
    const Case akCases[] = {
        {"no world row", 77, false, "region 77 is not in the world table"},
        {"without Update", 9, true, nullptr},
        {"an empty AI file", 10, false, "room script \"\" of region 10"},
        {"a missing file", 11, false, "room script \"rooms/missing.es\""},
        {"without Initialize", 12, false, "rooms/noinit.es"},
        {"without Finalize", 13, false, "rooms/nofin.es"},
        {"without OnMessage", 14, false, "rooms/nomsg.es"},
        {"a script that does not parse", 15, false, "rooms/broken.es"},
        {"a name that leaves the install", 16, false,
         "room script \"../x.es\" of region 16 leaves the install"},
        {"a name that climbs back out", 17, false, "\"rooms/../../x.es\" of region 17 leaves the install"},
    };
    // Each case starts from a fresh EnterRoom and ends with To(STAGE_LOGIN), so no stage or
    // recorded call carries over from one case to the next.
    for (const Case& c : akCases)
    {
        SCOPED_TRACE(c.pcName);
        EnterRoom();
        m_kCalls.clear();
        EXPECT_EQ(c.bTaken ? 1 : 0, Region()->OnRegionIdentified(c.iRegion));
        EXPECT_EQ(c.bTaken ? Calls{"ui room"} : Calls{}, ClientTest::Only(m_kCalls, {"ui room"}));
        if (c.pcLogged)
        {
            EXPECT_TRUE(Reported(c.pcLogged));
        }
        // A broken script sends the user back as ReturnFromRegion does:
        // without a gamebase stub, to the login.
        const bool bScriptFault = !c.bTaken && c.iRegion != 77;
        EXPECT_EQ(bScriptFault ? Nx::STAGE_LOGIN : Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
        To(Nx::STAGE_LOGIN);
    }
    // "Initialize" ran before the missing "OnMessage" was noticed.
    EnterRoom();
    EXPECT_EQ(0, Region()->OnRegionIdentified(14));
    Nx::CLuaValue kRan;
    Region()->GetScript()->GetGlobal("ran", kRan);
    // Lua numbers come back as doubles, so "ran = 1" is compared with 1.0.
    EXPECT_EQ(1.0, kRan.GetNumber());
}

TEST_F(RegionStageTest, PlayersEnterChangeAndLeaveThroughTheScript)
{
    EnterRoom();
    ASSERT_EQ(1, Region()->OnRegionIdentified(8));
    m_kCalls.clear();
    // Id 5 matches the player id the lobby handed over, so Bob becomes the own player.
    Nx::NetEntity* pOwn = Arrive(5, "Bob");
    // The own player: the main match takes it, then the requests, then the hook.
    EXPECT_EQ((Calls{"match takes 5", "match refresh", "mail unread"}),
              ClientTest::Only(m_kCalls, {"match", "mail"}));
    EXPECT_EQ("init userdata;enter userdata;", Hooks());
    ASSERT_NE(nullptr, m_pClient->GetMainPlayer());
    EXPECT_EQ(5, m_pClient->GetMainPlayer()->GetPlayerID());
    EXPECT_EQ(m_pClient->GetMainPlayer(), Region()->GetRegionMainPlayer());

    // Another player: only the hook.
    m_kCalls.clear();
    Arrive(7, "Ann");
    // Ann is not the own player, so the match and the mail get no calls; she only reaches
    // "OnPlayerEnter".
    EXPECT_TRUE(ClientTest::Only(m_kCalls, {"match", "mail"}).empty());
    EXPECT_EQ("init userdata;enter userdata;enter userdata;", Hooks());

    // A money change from the server: the player id and the element id.
    pOwn->SetMoney(1234);
    // The element change is fed in by hand with the money index. The hook receives the element id
    // 44, which the next line pins as PLAYER_ELEMENT_ID_MONEY.
    pOwn->OnSyncElementChanged(Nx::PLAYER_INDEX_MONEY, pOwn->GetElementAt(Nx::PLAYER_INDEX_MONEY));
    EXPECT_EQ("init userdata;enter userdata;enter userdata;change 5 44;", Hooks());
    EXPECT_EQ(Nx::PLAYER_ELEMENT_ID_MONEY, 44);

    // Removing the own entity calls "OnPlayerLeave" with its id and clears the client's main
    // player.
    Region()->OnObjEntityRemoved(pOwn);
    EXPECT_EQ("init userdata;enter userdata;enter userdata;change 5 44;leave 5;", Hooks());
    EXPECT_EQ(nullptr, m_pClient->GetMainPlayer());
}

// When the main match refuses the own player, CallOnPlayerEnter returns false after the "takes"
// call: no refresh, no mail and no script hook follow, and the refusal is reported.
TEST_F(RegionStageTest, AMainMatchThatRefusesTheOwnPlayerStopsItsEntry)
{
    EnterRoom();
    ASSERT_EQ(1, Region()->OnRegionIdentified(8));
    m_pMatch->Main().bTakes = false;
    m_kCalls.clear();
    // The own player is built by hand, registered under id 5 with the stage's sync system, so
    // CallOnPlayerEnter can be called directly rather than through an arrival.
    Nx::NetEntity kOwn(Nx::PLAYER_ENTITY_TYPE);
    kOwn.SetSyncSystem(Region()->GetSyncSystem());
    kOwn.Register(5);
    kOwn.SetPlayerID(5);
    Nx::CtPlayer kPlayer(nullptr, &kOwn);
    EXPECT_FALSE(Region()->CallOnPlayerEnter(&kPlayer));
    EXPECT_EQ((Calls{"match takes 5"}), ClientTest::Only(m_kCalls, {"match", "mail"}));
    EXPECT_EQ("init userdata;", Hooks());
    EXPECT_TRUE(Reported("the main match refused the own player 5"));
}

TEST_F(RegionStageTest, EntitiesAreNetEntitiesWithTheirSyncLevels)
{
    EnterRoom();
    // CreateGameEntity gives a NetEntity for each type tried and keeps that type. The caller owns
    // the result, so unique_ptr frees it.
    for (int iType : {1, 2, 249})
    {
        std::unique_ptr<VSvGameObjEntity> pEntity(Region()->CreateGameEntity(iType, 0));
        ASSERT_NE(nullptr, dynamic_cast<Nx::NetEntity*>(pEntity.get()));
        EXPECT_EQ(iType, pEntity->GetEntityType());
    }
    // Ids 5 and 7 are told apart by the stage's player id 5: the own entity gets download 80 and
    // upload 60, the other 40 and 20.
    Nx::NetEntity kOwn(1), kOther(1);
    kOwn.SetSyncSystem(Region()->GetSyncSystem());
    kOwn.Register(5);
    kOther.SetSyncSystem(Region()->GetSyncSystem());
    kOther.Register(7);
    Region()->OnObjEntityConnecting(&kOwn);
    Region()->OnObjEntityConnecting(&kOther);
    EXPECT_EQ(80, kOwn.GetDownloadLevel());
    EXPECT_EQ(60, kOwn.GetUploadLevel());
    EXPECT_EQ(40, kOther.GetDownloadLevel());
    EXPECT_EQ(20, kOther.GetUploadLevel());
    // Not a player: no player object.
    Nx::NetEntity kThing(2);
    kThing.SetSyncSystem(Region()->GetSyncSystem());
    kThing.Register(9);
    Region()->OnObjEntityConnected(&kThing);
    EXPECT_EQ(0, Region()->GetPlayerSystem()->GetPlayerCount());
}

// Runs twice, once with the fixture's recording chat, mail and market and once with the program's
// own. Either way the room host hands out the stage's systems, and it releases them when the stage
// goes.
TEST_F(RegionStageTest, TheRoomUIReachesTheStagesOwnSystemsUntilTheStageGoes)
{
    for (bool bOwn : {false, true})
    {
        SCOPED_TRACE(bOwn ? "the program's systems" : "a test's stand-ins");
        // The flags have to be set before EnterRoom, because the stage takes its systems when it
        // is entered.
        m_bRealChat = m_bRealMail = m_bRealMarket = bOwn;
        EnterRoom();
        ASSERT_EQ(1, Region()->OnRegionIdentified(8));
        // The boxes recorder holds the room host only weakly; lock gives a shared pointer for the
        // checks.
        std::shared_ptr<Nx::RoomHost> pRoom = m_pEngine->m_pBoxes->m_pRoom.lock();
        ASSERT_NE(nullptr, pRoom);
        Nx::CtRegionStage* pRegion = Region();
        EXPECT_EQ(pRegion->GetItemSystem(), pRoom->GetItemSystem());
        EXPECT_EQ(pRegion->GetBankSystem(), pRoom->GetBankSystem());
        EXPECT_EQ(pRegion->GetFriendSystem(), pRoom->GetFriendSystem());
        EXPECT_EQ(pRegion->GetPlayerSystem(), pRoom->GetPlayerSystem());
        EXPECT_EQ(pRegion->GetChatSystem(), pRoom->GetChatSystem());
        // By their own types: the stage's own, none for a stand-in (the
        // fixture's reward system is always one).
        EXPECT_EQ(bOwn ? pRegion->GetMailSystem() : nullptr,
                  static_cast<Nx::MailSystem*>(pRoom->GetMailSystem()));
        EXPECT_EQ(bOwn ? pRegion->GetMarketSystem() : nullptr,
                  static_cast<Nx::MarketSystem*>(pRoom->GetMarketSystem()));
        EXPECT_EQ(bOwn ? pRegion->GetChatSystem() : nullptr,
                  static_cast<Nx::ChatSystem*>(pRoom->GetClientChatSystem()));
        EXPECT_EQ(nullptr, pRoom->GetRewardSystem());
        EXPECT_EQ(m_pClient->GetTableCenter(), pRoom->GetTableCenter());
        EXPECT_EQ(m_pClient->GetUserDB(), pRoom->GetUserDB());
        EXPECT_EQ(nullptr, pRoom->GetMainPlayer());
        Arrive(5, "Bob");
        ASSERT_NE(nullptr, pRoom->GetMainPlayer());
        EXPECT_EQ(m_pClient->GetMainPlayer(), pRoom->GetMainPlayer());
        pRoom->CallOnPlayerTalkInDesk(7, "hi");
        EXPECT_EQ("init userdata;enter userdata;talk 7 hi;", Hooks());
        // The shared pointer is dropped here. If it were kept, the expired check after leaving
        // would fail even with the room released.
        pRoom.reset();
        // Leaving releases the room UI; the stage gone, its room reaches
        // nothing.
        m_kCalls.clear();
        To(Nx::STAGE_LOGIN);
        EXPECT_EQ((Calls{"ui release room"}), ClientTest::Only(m_kCalls, {"ui release room"}));
        EXPECT_TRUE(m_pEngine->m_pBoxes->m_pRoom.expired());
    }
}

// Each CallOn method passes its arguments to the hook in order. A null score item is reported and
// never reaches "OnPlayerScoreChanged", and a score item is no longer live for scripts once its
// call has returned.
TEST_F(RegionStageTest, TheHookCallersHandTheirArgumentsOn)
{
    EnterRoom();
    ASSERT_EQ(1, Region()->OnRegionIdentified(8));
    Region()->CallOnMessage("hello", 3);
    Region()->CallOnMatchMessage(1, 2, 3, "x", 4);
    Region()->CallOnPlayerTalkInDesk(7, "hi");
    Nx::AppScoreItem kScore;
    Region()->CallOnPlayerScoreChanged(7, &kScore);
    Region()->CallOnPlayerScoreChanged(7, nullptr);
    EXPECT_EQ("init userdata;msg 3 hello;match 123x4;talk 7 hi;score 7 userdata;", Hooks());
    EXPECT_TRUE(Reported("pScoreItem"));
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(&kScore));
}

// Results 0, 22, -3 and 4 show no box; result 3 shows the 3103 text in a modal box with one
// button. With no gamebase stub, closing that box leads to the login.
TEST_F(RegionStageTest, EnterResultsShowTheirTextAndClosingReturns)
{
    EnterRoom();
    for (int iResult : {0, 22, -3, 4})
        Region()->ShowEnterResult(iResult);
    EXPECT_TRUE(m_pEngine->m_pBoxes->boxes.empty());
    Region()->ShowEnterResult(3);
    ASSERT_EQ(1u, m_pEngine->m_pBoxes->boxes.size());
    const Nx::MsgBoxRequest kBox = m_pEngine->m_pBoxes->boxes.front();
    EXPECT_EQ("房间已满，请换一个房间。", kBox.sContent);
    EXPECT_EQ("提示", kBox.sTitle);
    EXPECT_TRUE(kBox.bModal);
    EXPECT_EQ(-1, kBox.iKey);
    EXPECT_EQ(1, kBox.iButtons);
    EXPECT_EQ(2, kBox.iIcon);
    // No gamebase stub: back to the login.
    EXPECT_TRUE(m_pEngine->m_pBoxes->CloseBox());
    EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetNextStageType());
}

// A box that is still open when its stage is left does nothing when closed: the next stage stays
// unspecified.
TEST_F(RegionStageTest, ABoxThatOutlivesItsStageReturnsNothing)
{
    EnterRoom();
    Region()->ShowEnterResult(3);
    To(Nx::STAGE_LOBBY);
    EXPECT_TRUE(m_pEngine->m_pBoxes->CloseBox());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
}

// ChangeRegion returns true, sets the lobby as the next stage and stores the target room on the
// stage.
TEST_F(RegionStageTest, ChangeRegionGoesToTheLobbyWithTheRoom)
{
    EnterRoom();
    EXPECT_TRUE(m_pClient->ChangeRegion(9));
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetNextStageType());
    EXPECT_EQ(9, Region()->GetChangeToRegion());
}

// With "OnExit" defined, a close request calls it with true and the client keeps running. Region
// 9's script has no "OnExit", so the same request sets the quit flag.
TEST_F(RegionStageTest, TheCloseRequestOnlyCallsOnExit)
{
    EnterRoom();
    ASSERT_EQ(1, Region()->OnRegionIdentified(8));
    m_pClient->OnCloseRequest(true);
    EXPECT_FALSE(m_pClient->GetQuit());
    EXPECT_EQ("init userdata;exit true;", Hooks());
    // A room script without "OnExit" cannot keep the window open.
    To(Nx::STAGE_LOBBY);
    // Going to the lobby and back gives a fresh region stage that has not identified any room yet.
    To(Nx::STAGE_REGION);
    ASSERT_EQ(1, Region()->OnRegionIdentified(9));
    m_pClient->OnCloseRequest(true);
    EXPECT_TRUE(m_pClient->GetQuit());
}

// Leaving releases the room UI, discards the boxes and clears the UI state, in that order. It also
// clears the effects' "InitParticle" and ends the main match's life for scripts.
TEST_F(RegionStageTest, LeavingReleasesTheRoomUIAndTheEffectsScript)
{
    EnterRoom();
    ASSERT_EQ(1, Region()->OnRegionIdentified(8));
    ASSERT_NE(nullptr, Nx::CtSfx::sInitParticle);
    const void* pMain = &m_pMatch->Main();
    m_kCalls.clear();
    To(Nx::STAGE_LOBBY);
    EXPECT_EQ((Calls{"ui release room", "ui discard boxes", "ui no state"}),
              ClientTest::Only(m_kCalls, {"ui release", "ui discard", "ui no state"}));
    EXPECT_EQ(nullptr, Nx::CtSfx::sInitParticle);
    EXPECT_FALSE(Nx::ScriptPointers::IsLive(pMain, "MainMatch"));
}

TEST_F(RegionStageTest, FromTheLoginNothingIsTakenOver)
{
    To(Nx::STAGE_LOGIN);
    // The login stage is given id 5 so that the region's 0 below shows nothing was carried over
    // from it.
    m_pClient->GetStage()->SetPlayerID(5);
    To(Nx::STAGE_REGION);
    EXPECT_EQ(0, Region()->GetPlayerID());
    ASSERT_NE(nullptr, Region()->GetEntitySystem());
    // A region entered from the login gets an entity system without a listener.
    EXPECT_EQ(nullptr, Region()->GetEntitySystem()->GetListener());
}

TEST(MatchMsg, TheGameMessageIsPlainBitsAndSixtyFourForAbc)
{
    Nx::SMCMSG_GAME_COMMON kMsg;
    // The key is (5 << 9) + 3 = 2563; the enter request below uses the same 5 with 1, which gives
    // 2561.
    EXPECT_EQ((5 << 9) + 3, kMsg.GetKey());
    ASSERT_TRUE(kMsg.WriteUp(7, "abc"));
    TUtMemoryStream& kStream = *kMsg.GetSendStream();
    // 64 bits are the eight bytes compared next, for kind 7 and "abc".
    ASSERT_EQ(64u, kStream.GetBitSize());
    const uint8_t* p = kStream.GetBuffer();
    EXPECT_EQ((std::vector<uint8_t>{0, 7, 4, 0, 'a', 'b', 'c', 0}), std::vector<uint8_t>(p, p + 8));
}

TEST(MatchMsg, TheEnterRequestKeepsItsTypeTagAndEndMark)
{
    Nx::SMCMSG_ENTER_REQUEST kMsg;
    EXPECT_EQ((5 << 9) + 1, kMsg.GetKey());
    kMsg.m_iMatchID = 0x01020304;
    TUtMemoryStream kTyped(64);
    // Checked mode gives the typed framing. The plain stream below carries only the 32 value bits.
    kTyped.SetCheckedMode(true);
    ASSERT_TRUE(kMsg.SerializeTo(kTyped));
    TUtMemoryStream kPlain(64);
    ASSERT_TRUE(kMsg.SerializeTo(kPlain));
    EXPECT_EQ(32u, kPlain.GetBitSize());
    // The typed framing: a 10-bit head (the integer's type tag and its 32
    // bits), the value from bit 10, and the 3-bit end mark; 45 bits.
    const uint8_t* p = kTyped.GetBuffer();
    ASSERT_EQ(45u, kTyped.GetBitSize());
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x11, 0x0C, 0x08, 0x04, 0x18}), std::vector<uint8_t>(p, p + 6));
    // The bit position is rewound to 0 so that reading starts where writing began, and the match
    // id must come back whole.
    kTyped.SetBitPos(0);
    Nx::SMCMSG_ENTER_REQUEST kRead;
    ASSERT_TRUE(kRead.SerializeFrom(kTyped));
    EXPECT_EQ(0x01020304, kRead.m_iMatchID);
}

// Region 18's script is taken. "nil nil false nil" means os.execute and io.popen are nil, the
// pcall of os.exit failed and package.loadlib gave nil; the quit flag stays false.
TEST_F(RegionStageTest, TheRoomScriptRunsWithoutShellExitOrNativeCode)
{
    EnterRoom();
    ASSERT_EQ(1, Region()->OnRegionIdentified(18));
    EXPECT_EQ("nil nil false nil", Hooks());
    EXPECT_FALSE(m_pClient->GetQuit());
}
