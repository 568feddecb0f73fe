// The lobby stage: its maker and script, the room states from golden
// streams, the entry checks over a recording main player and rooms of the
// test's own tables, the loss of the gamebase, and, against the local
// platform server over 127.0.0.1, the road from the login through an
// accepted or refused entry into a recording region stage and back.
#include "ClientRecorders.h"
#include "SpawnedClient.h"

#include "tables/ClientTables.h"
#include "stages/CtClient.h"
#include "stages/CtLobbyStage.h"
#include "stages/CtLoginStage.h"
#include "player/PlayerKinds.h"
#include "player/PlayerMsgs.h"
#include "player/PlayerSystem.h"
#include "base/RegionStageView.h"
#include "player/RoomStates.h"
#include "base/Settings.h"
#include "tables/TableCenter.h"
#include "features/CtLoginSystem.h"
#include "script/CtScript.h"

#include "Relation.h"
#include "Rooms.h"
#include "Server.h"

#include "Distributed/TDsBase.h"
#include "Distributed/TDsStub.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Messages/VSvSystemMsg.h"
#include "Stubs/VSvStub.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtTable.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"
#include "testkit/StandInStub.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using ClientTest::Calls;
using platformserver::EnterRecord;
using platformserver::LeaveRecord;
using platformserver::Server;

namespace
{
const char* const kLobbyPassword = "lobby-Pw1";

// Each hook that records appends its own name and a semicolon to the global calls, so Hooks()
// reads back the order in which the stage called them. Update and OnMessage record nothing, so
// frames and messages do not fill the string. OnDownloadUpdate also records its two arguments, for
// example "OnDownloadUpdate 1001 40;".
const char* const kLobbyHooks = "calls = ''\n"
                                "function Initialize() calls = calls .. 'Initialize;' end\n"
                                "function Finalize() calls = calls .. 'Finalize;' end\n"
                                "function Update() end\n"
                                "function OnMessage() end\n"
                                "function OnMainPlayerUpdate() calls = calls .. 'OnMainPlayerUpdate;' end\n"
                                "function OnRegionUpdate() calls = calls .. 'OnRegionUpdate;' end\n"
                                "function OnDownloadUpdate(g, p)\n"
                                "    calls = calls .. 'OnDownloadUpdate ' .. g .. ' ' .. p .. ';'\n"
                                "end\n";

// Defines the login script's functions, all doing nothing, so only the lobby script writes to
// calls.
const char* const kLoginHooks = "function Initialize() end\n"
                                "function Finalize() end\n"
                                "function Update() end\n"
                                "function OnMessage() end\n"
                                "function OnLoginFailed(c) end\n";

// The test's rooms besides the sample's (region id = match id):
//   8, 9   free rooms of app 1
//   20     VIP level 2, 100 of game time, registration for app 3
//   21     50 of game time only
//   23     registration for app 4 only
//   22     a world row without a match row
struct Room
{
    // Used as both the world row's id and the match row's first two cells, so a room's region id
    // equals its match id.
    int iID;
    // Written into match cell 5.
    int iApp;
    // Written into match cell 30 as "<time>,0"; for example, 100 becomes "100,0".
    int iMinGameTime;
    // Written into match cell 39 as "true" or "false".
    bool bRegister;
    // Written into match cell 44; 0 lets any player in, as room 21's case in
    // EntryChecksInTheirOrder shows.
    int iVip;
};
// MakeTables adds one world row and one match row for each of these rooms. Room 22 is not listed
// here, so it gets only its world row.
const Room kRooms[] = {
    {8, 1, 0, false, 0},   {9, 1, 0, false, 0}, {20, 3, 100, true, 2},
    {21, 1, 50, false, 0}, {23, 4, 0, true, 0},
};

// The cells of the sample's first match row, with a plain name.
std::vector<std::string> MatchCells(const Room& kRoom)
{
    // The list has 63 cells, the column count that MakeTables passes to WithRows for
    // matchlist.tab. Only the cells written below differ from room to room.
    std::vector<std::string> k = {"1001",
                                  "1001",
                                  "false",
                                  "room",
                                  "1",
                                  "1",
                                  "1",
                                  "0",
                                  "false",
                                  "0,0",
                                  "100",
                                  "10,1000",
                                  "1",
                                  "10",
                                  "0",
                                  "0.05",
                                  "0",
                                  "",
                                  "0",
                                  "0",
                                  "0,0",
                                  "false",
                                  "1",
                                  "true",
                                  "true",
                                  "true",
                                  "1,50",
                                  "3",
                                  "300",
                                  "0,0",
                                  "0,0",
                                  "0,0",
                                  "100,0",
                                  "true",
                                  "false",
                                  "false",
                                  "true",
                                  "",
                                  "",
                                  "false",
                                  "false",
                                  "",
                                  "",
                                  "",
                                  "0",
                                  "0",
                                  "1",
                                  "2",
                                  "3",
                                  "1",
                                  "1",
                                  "3;17;54",
                                  "0",
                                  "0",
                                  "",
                                  "",
                                  "scene/lobby.cs",
                                  "script/table.es",
                                  "ui/desk",
                                  "ui/playerpanel.ui",
                                  "30",
                                  "60",
                                  "0"};
    // The first two cells both carry the room id, which keeps region id and match id the same.
    k[0] = k[1] = std::to_string(kRoom.iID);
    k[5] = std::to_string(kRoom.iApp);
    k[30] = std::to_string(kRoom.iMinGameTime) + ",0";
    k[39] = kRoom.bRegister ? "true" : "false";
    k[44] = std::to_string(kRoom.iVip);
    return k;
}

// Quotes each cell and puts a comma after it, while an empty cell becomes a bare comma. Row({"22",
// "", "1"}) gives "\"22\",,\"1\",". WithRows cuts the trailing comma off again.
std::string Row(const std::vector<std::string>& kCells)
{
    std::string s;
    for (const std::string& c : kCells)
        s += c.empty() ? std::string(",") : "\"" + c + "\",";
    return s;
}

// A table file of the sample's layout: its rows and the added ones.
std::string WithRows(const std::string& sSample, const std::vector<std::string>& kAdded, int iColumns)
{
    // Keeps only the text after the line that holds "RawData:". The header is rebuilt from
    // scratch, so any header lines of the sample before that line are dropped.
    const size_t uData = sSample.find("RawData:");
    std::string sRows = sSample.substr(sSample.find('\n', uData) + 1);
    while (!sRows.empty() && (sRows.back() == '\n' || sRows.back() == '\r'))
        sRows.pop_back();
    // Starts at 1 because trimming removed the last row's newline. Three sample lines hold two
    // newlines, which gives 3 rows.
    int iCount = 1;
    for (char c : sRows)
        iCount += c == '\n';
    // Each added row goes after a comma and a newline, so the sample's last row gains the
    // separator. Row's own trailing comma is dropped, so the new last row also ends without one.
    for (const std::string& s : kAdded)
        sRows += ",\n" + s.substr(0, s.size() - 1);
    iCount += int(kAdded.size());
    // With 3 sample rows, 5 added rows and 6 columns, the header reads "Dimension: 2,8,6".
    return "Table: 0\nDimension: 2," + std::to_string(iCount) + "," + std::to_string(iColumns) +
           "\nRawData:\n" + sRows + "\n";
}

// A lobby player whose VIP kind, game time and score records the test sets.
class RecordingMainPlayer : public Nx::CtLobbyPlayer
{
public:
    // Returns true only for a positive kind equal to the one the test set, so the default 0 means
    // no VIP of any kind.
    bool IsVIP(int iKind) const override { return iKind > 0 && iKind == iVipKind; }
    int GetGameTime() const override { return iGameTime; }

    // Each entry-check case sets these on a fresh player before calling the lobby.
    int iVipKind = 0;
    int iGameTime = 0;
};

// A UI that keeps every box whole, so that a test can close one.
class BoxUI : public ClientTest::RecordingUI
{
public:
    // Keeps the same call list as the RecordingUI base, so boxes and the base's other entries land
    // in one ordered record.
    explicit BoxUI(Calls& rCalls) : RecordingUI(rCalls), m_rCalls(rCalls) {}
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        // Joins content, title, modality, key, buttons and icon with '|'. "|callback" is added
        // only when a callback is set, which is the exact string the tests compare against.
        m_rCalls.push_back("ui box " + kBox.sContent + "|" + kBox.sTitle + "|" +
                           (kBox.bModal ? "modal" : "modeless") + "|" + std::to_string(kBox.iKey) + "|" +
                           std::to_string(kBox.iButtons) + "|" + std::to_string(kBox.iIcon) +
                           (kBox.fnCallback ? "|callback" : ""));
        // A whole copy is kept so a test can later invoke the box's fnCallback, as closing it
        // would.
        boxes.push_back(kBox);
        // The box id handed back is the box's index in boxes.
        return int(boxes.size()) - 1;
    }
    std::vector<Nx::MsgBoxRequest> boxes;

private:
    Calls& m_rCalls;
};

// Recording engine objects with a real table centre and the box UI.
class TablesEngine : public ClientTest::RecordingEngine
{
public:
    explicit TablesEngine(Calls& rCalls) : RecordingEngine(rCalls), m_rCalls(rCalls) {}
    std::unique_ptr<Nx::ClientUI> CreateUISystem() override
    {
        // The client takes ownership through the returned unique_ptr. pBoxes stays valid only
        // while that client lives, and the tests reach the boxes through it.
        pBoxes = new BoxUI(m_rCalls);
        // Also stores the pointer in the RecordingEngine base's UI member, so the base's recording
        // reaches the same object.
        m_pUI = pBoxes;
        return std::unique_ptr<Nx::ClientUI>(pBoxes);
    }
    std::unique_ptr<Nx::CtTableCenter> CreateTableCenter() override
    {
        // A real table centre, so Text() and the entry checks read the tables MakeTables wrote
        // into the scratch folder.
        return std::unique_ptr<Nx::CtTableCenter>(new Nx::CtTableCenter());
    }
    BoxUI* pBoxes = nullptr;

private:
    Calls& m_rCalls;
};

// The region stage as the lobby reads it, taking the connections over.
class RecordingRegion : public Nx::CtStage, public Nx::RegionStageView
{
public:
    // The change-to region is read when the lobby asks for it.
    RecordingRegion(Calls& rCalls, const int& rChangeTo, Nx::Player* pMain)
        : Nx::CtStage(Nx::STAGE_REGION), m_rCalls(rCalls), m_rChangeTo(rChangeTo), m_pMain(pMain)
    {
    }
    // The entity system's listener is set only after the base Enter has run. The lobby's way back
    // later checks that the listener was set back to the lobby.
    TUtString GetAppName() override { return "RecordingRegion"; }
    void Enter(VSvCtClient* pPrevious) override
    {
        // Recorded first, so "region enter" shows up in the call list even when the base Enter
        // changes nothing.
        m_rCalls.push_back("region enter");
        VSvCtClient::Enter(pPrevious);
        if (VSvCtEntitySystem* pEntities = GetEntitySystem())
            pEntities->SetListener(this);
    }
    // Ready at once: the region sends its scene map.
    int OnRegionIdentified(int) override { return 1; }
    // Reads the fixture's m_iChangeTo through a reference. A test can therefore set the change-to
    // region after the stage was made, right before switching back to the lobby.
    int GetChangeToRegion() const override { return m_rChangeTo; }
    // The fixture's m_kRegionMain, whose id, name and money the lobby copies into its own main
    // player on the way back.
    Nx::Player* GetRegionMainPlayer() const override { return m_pMain; }

private:
    Calls& m_rCalls;
    const int& m_rChangeTo;
    Nx::Player* m_pMain;
};

// Payload bytes as a stream message's body: the 20-bit length, fill to the
// byte, the payload.
std::vector<uint8_t> Body(const std::vector<uint8_t>& kPayload, uint32_t uBits)
{
    // Three header bytes: the low 8 bits, the next 8, and the top 4 bits of the 20-bit length,
    // with the upper nibble kept 0. For 112 bits this gives 0x70 0x00 0x00. The length counts
    // bits, so it may claim less or more than the payload holds, as the cut cases use.
    std::vector<uint8_t> k = {uint8_t(uBits), uint8_t(uBits >> 8), uint8_t((uBits >> 16) & 0x0F)};
    k.insert(k.end(), kPayload.begin(), kPayload.end());
    return k;
}

// The base fixture owns the server and the scenario and drives rounds through Round, RoundsUntil
// and m_iCount. It reaches the client through the DropPeers and StepPeers overrides below.
class LobbyStageTest : public dvtest::RoadFixture<Server, platformserver::Scenario>
{
protected:
    // Order matters here. The scratch folder becomes the working folder before the scripts and
    // tables are written there. The path singletons are reset before they are pointed at the
    // folder, and the stage makers are registered last.
    void SetUp() override
    {
        RoadFixture::SetUp();
        ASSERT_FALSE(m_kDir.Path().empty());
        m_pWorking.reset(new dvtest::WorkingFolder(m_kDir.Path()));
        ASSERT_TRUE(m_pWorking->Entered());
        // The ai folder has to exist before both scripts are written into it.
        ASSERT_EQ(0, ::mkdir((m_kDir / "ai").c_str(), 0700));
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "ai/lobby.es", kLobbyHooks));
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "ai/login.es", kLoginHooks));
        MakeTables();
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        Option::Instance().single = false;
        Pathes::Instance().ai = m_kDir / "ai/";
        Pathes::Instance().table = m_kDir / "table/";
        // Bare table names resolve there, as the program sets it.
        m_sOldTables = TUtTablePath.GetDirectoryPath().GetBuffer();
        TUtTable::SetTableDirectory(Pathes::Instance().table.c_str());
        // A player a previous test left behind is freed, so each test starts without a lobby main
        // player.
        delete Nx::gLobbyMainPlayer;
        Nx::gLobbyMainPlayer = nullptr;
        Nx::RegisterLobbyStage();
        // The maker captures this, so every region stage reads the fixture's live change-to value
        // and region main player.
        Nx::RegisterStageMaker(
            Nx::STAGE_REGION,
            [this]() -> std::unique_ptr<Nx::CtStage>
            { return std::make_unique<RecordingRegion>(m_kCalls, m_iChangeTo, &m_kRegionMain); });
    }
    void TearDown() override
    {
        // Runs first, so the base fixture can drop the client before the stage makers and the main
        // player it used are cleared.
        RoadFixture::TearDown();
        for (int iCode : {Nx::STAGE_LOGIN, Nx::STAGE_LOBBY, Nx::STAGE_REGION})
            Nx::RegisterStageMaker(iCode, nullptr);
        // The recording player belongs to m_pRecordingPlayer. Deleting it here as well would free
        // it twice.
        if (Nx::gLobbyMainPlayer != m_pRecordingPlayer.get())
            delete Nx::gLobbyMainPlayer;
        Nx::gLobbyMainPlayer = nullptr;
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        // Puts back the directory saved in SetUp.
        TUtTable::SetTableDirectory(m_sOldTables.c_str());
        m_pWorking.reset();
    }
    void DropPeers() override
    {
        m_pClient.reset();
        // Cleared together with the client, so the global never points at a destroyed client.
        gClient = nullptr;
    }
    void StepPeers(float fDt) override
    {
        // Rounds before StartClient, or after DropPeers, step only the server side.
        if (!m_pClient)
            return;
        // The client's frame timer runs first, and any stage switch happens there. The system loop
        // of whichever stage is current after that then gets the same step.
        m_pClient->OnTimer(m_pClient->GetFrameTimer(), 1, fDt);
        if (Nx::CtStage* pStage = m_pClient->GetStage())
            pStage->OnTimer(pStage->GetSystemLoopTimer(), 1, fDt);
    }

    // The sample tables with the test's rooms added to the world and match tables.
    void MakeTables()
    {
        // Copies the listed sample tables unchanged. It then rebuilds world.tab with 6 columns and
        // matchlist.tab with 63 columns from the samples plus the test's rooms.
        const std::string sTable = m_kDir / "table";
        ASSERT_EQ(0, ::mkdir(sTable.c_str(), 0700));
        for (const char* pcName :
             {"action",    "app",   "applevel",   "bank", "categories", "chat",  "exp",      "flag",
              "game_show", "goods", "goods_text", "icon", "item_text",  "items", "mail",     "matchaward",
              "matchrule", "model", "reward",     "show", "text",       "url_0", "worldshow"})
        {
            const std::string sName = std::string(pcName) + ".tab";
            ASSERT_TRUE(dvtest::PutFile(sTable + "/" + sName,
                                        dvtest::GetFile(std::string(DV_SOURCE_DIR "/data/table/") + sName)));
        }
        std::vector<std::string> kWorld, kMatches;
        for (const Room& kRoom : kRooms)
        {
            // Every test room gets the same world row apart from its id, for example Row({"8",
            // "1.0", "1", "300", "matchlist", "script/room.es"}).
            kWorld.push_back(
                Row({std::to_string(kRoom.iID), "1.0", "1", "300", "matchlist", "script/room.es"}));
            kMatches.push_back(Row(MatchCells(kRoom)));
        }
        // Room 22 gets a world row but no match row, so its lookup fails on the match side in
        // ARoomOrPlayerTheLobbyLacksIsRefusedWithAWarningAndABox.
        kWorld.push_back(Row({"22", "1.0", "1", "300", "matchlist", "script/room.es"}));
        ASSERT_TRUE(
            dvtest::PutFile(sTable + "/world.tab",
                            WithRows(dvtest::GetFile(DV_SOURCE_DIR "/data/table/world.tab"), kWorld, 6)));
        ASSERT_TRUE(dvtest::PutFile(
            sTable + "/matchlist.tab",
            WithRows(dvtest::GetFile(DV_SOURCE_DIR "/data/table/matchlist.tab"), kMatches, 63)));
    }

    // The client with the login stage talking to the server (when there is
    // one), or with the lobby stage at the first frame.
    void StartClient(int iFirstStage)
    {
        // Uses 1 when no server was started. The port is used only by the login stage maker below.
        const int iPort = m_pServer ? m_pServer->GetMasterLoginPort() : 1;
        Nx::RegisterStageMaker(
            Nx::STAGE_LOGIN,
            [iPort]() -> std::unique_ptr<Nx::CtStage>
            {
                auto pStage = std::make_unique<Nx::CtLoginStage>();
                pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
                pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", std::to_string(iPort).c_str());
                return pStage;
            });
        // The raw pointer is kept after ownership passes to the client, so tests can reach pBoxes.
        // It is valid only until the client is reset.
        m_pEngine = new TablesEngine(m_kCalls);
        m_pClient.reset(new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(m_pEngine)));
        ASSERT_TRUE(m_pClient->Initialize());
        // Set only after a successful Initialize. DropPeers clears it again.
        gClient = m_pClient.get();
        m_pClient->SetNextStage(iFirstStage);
        // Translating at once makes the first stage current without waiting for a frame, which the
        // assertion below relies on.
        m_pClient->_StageTranslation();
        ASSERT_EQ(iFirstStage, m_pClient->GetCurrentStageType());
    }

    void StartServer(const std::string& sExtra)
    {
        std::string sError;
        // Account alice (1001) with player 5 ("Bob"), and region instance 6 holding room 8. The
        // gamebase id 9 and community id 4 are the ids the tests give their StandInStub objects.
        // sExtra appends per-test lines such as kRooms89.
        const std::string sText = "SERVERMANAGERID = 3;\nGAMEBASEID = 9;\nCOMMUNITYID = 4;\n"
                                  "REGIONS = 6, 8, \"Room8\", \"scene/plaza.scn\";\n"
                                  "LOGINEXCHANGE = 1;\nGAMEBASES = 3, 0;\n"
                                  "ACCOUNTS = alice, 1001, \"" +
                                  std::string(kLobbyPassword) +
                                  "\", 1;\n"
                                  "PLAYERS = 5, 1001, \"Bob\", 12, 1, 0, 0, 500, 70, 9;\n" +
                                  sExtra;
        ASSERT_TRUE(platformserver::ParseScenario(sText, "lobby.cfg", m_kScenario, sError)) << sError;
        m_pServer = platformserver::Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        // The client is started only after the server reports ready, so the first login attempt
        // has something to reach.
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }
    // Logs alice in and waits for the lobby with its player data.
    void LogIntoTheLobby()
    {
        // Starts at the login stage, so the lobby is reached only through a real login against the
        // server.
        StartClient(Nx::STAGE_LOGIN);
        auto* pLogin = dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage());
        ASSERT_NE(nullptr, pLogin);
        pLogin->StartLogin("alice", kLobbyPassword);
        // Recorded OnMainPlayerUpdate is taken to mean that the player data reached the lobby. The
        // wait is bounded at 600 rounds.
        ASSERT_TRUE(RoundsUntil(
            [this] { return Lobby() && Hooks().find("OnMainPlayerUpdate;") != std::string::npos; }, 600));
    }

    Nx::CtLobbyStage* Lobby() const
    {
        // Null when there is no client or the current stage is not the lobby. Tests use this to
        // wait for a switch back.
        return m_pClient ? dynamic_cast<Nx::CtLobbyStage*>(m_pClient->GetStage()) : nullptr;
    }
    std::string Hooks() const
    {
        // Reads the lobby script's global calls written by kLobbyHooks.
        Nx::CLuaValue kValue;
        if (Nx::CtLobbyStage* pStage = Lobby())
            pStage->GetScript()->GetGlobal("calls", kValue);
        return kValue.GetString();
    }
    void ClearHooks()
    {
        Nx::CLuaValue kEmpty;
        // Empties calls, so a test then compares only the hooks called after this point.
        kEmpty = "";
        if (Nx::CtLobbyStage* pStage = Lobby())
            pStage->GetScript()->SetGlobal("calls", kEmpty);
    }
    // The room states as a golden body through the stage's dispatch.
    void Deliver(const std::vector<uint8_t>& kBody)
    {
        // A mutable copy, because the memory stream is built over the bytes themselves.
        std::vector<uint8_t> kBytes = kBody;
        // The stream's size is the whole buffer in bits. The message reads its own 20-bit length
        // from Body's header, so a 3-byte payload under a 17-bit header still parses only 17 bits.
        TUtMemoryStream kIn(kBytes.data(), int32_t(kBytes.size()), 0, uint32_t(kBytes.size() * 8));
        VSvMsgRegionState kMsg;
        ASSERT_TRUE(kMsg.SerializeFrom(kIn));
        // Dispatched with no stub, straight into the stage's message handling.
        ASSERT_TRUE(Lobby()->HandleMsg(&kMsg, nullptr));
    }
    bool Reported(const std::string& sText, const char* pcTitle = nullptr) const
    {
        // Matches when any report's text contains sText and, if a title is given, the title is
        // equal to it.
        for (const FileReport& r : m_kReports.All())
            if (r.sText.find(sText) != std::string::npos && (!pcTitle || r.sTitle == pcTitle))
                return true;
        return false;
    }
    // A copy taken on each call, so repeated calls see entries added in between.
    std::vector<EnterRecord> Entries() { return m_pServer->GetGamebase().GetRooms().GetEntries(); }
    // The leave records of the server's first region.
    const std::vector<LeaveRecord>& Leaves() { return m_pServer->GetRegion(0).GetLeaves().GetLeaves(); }
    // A recording player as the lobby's main player (the test keeps it).
    RecordingMainPlayer& UseRecordingPlayer()
    {
        // The check has to run before m_pRecordingPlayer is replaced, because replacing it frees
        // the old recording player, which the global may point at.
        if (Nx::gLobbyMainPlayer != m_pRecordingPlayer.get())
            delete Nx::gLobbyMainPlayer;
        m_pRecordingPlayer = std::make_unique<RecordingMainPlayer>();
        // The lobby now sees the recording player. The fixture keeps ownership, which is why
        // TearDown skips deleting it.
        Nx::gLobbyMainPlayer = m_pRecordingPlayer.get();
        return *m_pRecordingPlayer;
    }
    std::string Text(int iID) const
    {
        // Empty when the text table has no such row, as
        // ARefusalWithoutItsOwnTextShowsTheGeneralOne checks.
        return m_pClient->GetTableCenter()->GetTextTable()->GetText(iID).GetBuffer();
    }

    FileReports m_kReports;
    dvtest::ScratchFolder m_kDir{"dv_lobby"};
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    std::string m_sOldTables;
    Calls m_kCalls;
    TablesEngine* m_pEngine = nullptr;
    std::unique_ptr<Nx::CtClient> m_pClient;
    std::unique_ptr<RecordingMainPlayer> m_pRecordingPlayer;
    // The region stage's main player. The lobby copies from it when the client comes back from a
    // RecordingRegion.
    Nx::CtLobbyPlayer m_kRegionMain;
    // Read by RecordingRegion through a reference; 0 means no change-to region.
    int m_iChangeTo = 0;
};

TEST(LobbyStage, CodeThreeMakesTheLobbyStage)
{
    // Builds the stage directly through its maker, outside the fixture. The maker is removed right
    // away so no later test inherits it.
    Nx::RegisterLobbyStage();
    std::unique_ptr<Nx::CtStage> pStage(Nx::MakeStage(Nx::STAGE_LOBBY));
    Nx::RegisterStageMaker(Nx::STAGE_LOBBY, nullptr);
    auto* pLobby = dynamic_cast<Nx::CtLobbyStage*>(pStage.get());
    ASSERT_NE(nullptr, pLobby);
    EXPECT_EQ(Nx::STAGE_LOBBY, pLobby->GetStageCode());
    EXPECT_EQ(std::string("LobbyStage"), pLobby->GetAppName().GetBuffer());
    // A fresh stage with no states reads 0 for any room. RoomStatesFromGoldenStreams shows that -1
    // comes only once some pairs are known.
    EXPECT_EQ(0, pLobby->FindRegionState(8));
    EXPECT_NE(nullptr, pLobby->GetPlayerCenter());
    EXPECT_EQ(Nx::CtLobbyStage::TEXT_DISCONNECTED, pLobby->GetDisconnectTextID());
}

// The server's writer and the golden bytes agree.
TEST(LobbyStage, RoomStatesWriteTheirGoldenBytes)
{
    TUtMemoryStream kOut(64);
    // A 16-bit count plus 48 bits per pair: 16 + 2 × 48 = 112 bits, or 14 bytes.
    ASSERT_TRUE(Nx::WriteRoomStates(kOut, {{8, 1}, {9, 3}}));
    const std::vector<uint8_t> kGolden = {0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01,
                                          0x00, 0x09, 0x00, 0x00, 0x00, 0x03, 0x00};
    ASSERT_EQ(112u, kOut.GetBitSize());
    EXPECT_EQ(kGolden, std::vector<uint8_t>(kOut.GetBuffer(), kOut.GetBuffer() + 14));
    TUtMemoryStream kEmpty(8);
    ASSERT_TRUE(Nx::WriteRoomStates(kEmpty, {}));
    // With no pairs only the count is written.
    EXPECT_EQ(16u, kEmpty.GetBitSize());
}

TEST_F(LobbyStageTest, RoomStatesFromGoldenStreams)
{
    StartClient(Nx::STAGE_LOBBY);
    ClearHooks();
    // The cases run in order on one lobby, so each case's expectations include the states the
    // cases before it left. For example, 9 becomes 0 in the second case while 8 keeps its 1.
    const struct
    {
        const char* pcName;
        std::vector<uint8_t> kPayload;
        uint32_t uBits;
        std::vector<std::pair<int, int>> kExpected; // room, FindRegionState
        bool bLogged;
    } akCases[] = {
        {"two pairs",
         {0x02, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x09, 0x00, 0x00, 0x00, 0x03, 0x00},
         112,
         {{8, 1}, {9, 3}, {10, -1}},
         false},
        {"a later pair keeps the others",
         {0x01, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00},
         64,
         {{8, 1}, {9, 0}},
         false},
        {"the count 0 alone clears", {0x00, 0x00}, 16, {{8, 0}, {9, 0}, {10, 0}}, false},
        {"a state above the sign bit",
         {0x01, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xFF, 0xFF},
         64,
         {{10, 65535}, {8, -1}},
         false},
        {"nothing at all clears", {}, 0, {{10, 0}}, false},
        // Count 3; the second pair stops 8 bits short of its state's end.
        {"cut inside the second pair",
         {0x03, 0x00, 0x0B, 0x00, 0x00, 0x00, 0x02, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x05},
         104,
         {{11, 2}, {12, -1}},
         true},
        {"a count with one bit more", {0x01, 0x00, 0x01}, 17, {{11, 2}, {12, -1}}, true},
    };
    std::string sExpectedHooks;
    for (const auto& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        m_kReports.Clear();
        // Reports are cleared before each delivery, so the logged flag checks only this case's
        // message.
        Deliver(Body(kCase.kPayload, kCase.uBits));
        for (const auto& kPair : kCase.kExpected)
            EXPECT_EQ(kPair.second, Lobby()->FindRegionState(kPair.first)) << kPair.first;
        EXPECT_EQ(kCase.bLogged,
                  Reported("the pairs before it are kept", "CtLobbyStage::OnRecvRegionState Error !"));
        // Every delivery, including empty, cut and overlong ones, calls OnRegionUpdate exactly
        // once, so the expected string grows by one entry per case.
        sExpectedHooks += "OnRegionUpdate;";
        EXPECT_EQ(sExpectedHooks, Hooks());
    }
}

// The cases follow the order of the checks the lobby makes. The VIP case comes first (code 6),
// game time next (19), and the app's registration record after that (11). A case fails on the
// first check it does not meet.
TEST_F(LobbyStageTest, EntryChecksInTheirOrder)
{
    StartClient(Nx::STAGE_LOBBY);
    RecordingMainPlayer& kPlayer = UseRecordingPlayer();
    const struct
    {
        const char* pcName;
        int iRoom;
        int iVipKind;
        int iGameTime;
        std::vector<int> kApps;
        int iCode;
    } akCases[] = {
        {"free room, bare player", 8, 0, 0, {}, 0},
        {"no VIP: VIP first", 20, 0, 0, {}, 6},
        {"another VIP kind", 20, 1, 500, {3}, 6},
        {"VIP, short of game time", 20, 2, 99, {3}, 19},
        {"VIP and time, another app's record", 20, 2, 100, {1}, 11},
        {"everything", 20, 2, 100, {3}, 0},
        {"VIP level 0 passes, time is tested", 21, 0, 49, {}, 19},
        {"enough time", 21, 0, 50, {}, 0},
        {"registration alone", 23, 0, 0, {3}, 11},
        {"registered", 23, 0, 0, {4}, 0},
    };
    for (const auto& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        // A fresh player for each case, so app score items from earlier cases do not carry over.
        UseRecordingPlayer();
        RecordingMainPlayer& k = *m_pRecordingPlayer;
        k.iVipKind = kCase.iVipKind;
        k.iGameTime = kCase.iGameTime;
        for (int iApp : kCase.kApps)
        {
            Nx::AppScoreItem kItem;
            kItem.iAppID = iApp;
            k.SetAppScoreItem(kItem);
        }
        // The check alone comes first. The request below repeats it and has to send exactly when
        // the check gives 0.
        EXPECT_EQ(kCase.iCode, Lobby()->CheckEnterRegion(kCase.iRoom));
        m_kCalls.clear();
        const bool bSent = Lobby()->RequestEnterRegion(kCase.iRoom);
        EXPECT_EQ(kCase.iCode == 0, bSent);
        if (kCase.iCode == 0)
        {
            // Accepted: the progress opens (no gamebase here to send to).
            EXPECT_EQ((Calls{"ui progress 2061"}), ClientTest::Only(m_kCalls, {"ui progress", "ui box"}));
        }
        else
        {
            // Refused: the progress closes and the box says why.
            const std::string sText = Text(3100 + kCase.iCode);
            ASSERT_FALSE(sText.empty());
            // A modal box with key -1, buttons 1 and icon 2, under the title the lobby uses for
            // refusals.
            EXPECT_EQ((Calls{"ui close progress", "ui box " + sText + "|提示|modal|-1|1|2"}),
                      ClientTest::Only(m_kCalls, {"ui progress", "ui close progress", "ui box"}));
        }
    }
    (void)kPlayer;
}

// Table data and scripts reach the check: what is missing refuses with a
// warning, and the player is told as for any refusal: the progress closes
// and the box shows the general text.
TEST_F(LobbyStageTest, ARoomOrPlayerTheLobbyLacksIsRefusedWithAWarningAndABox)
{
    StartClient(Nx::STAGE_LOBBY);
    const struct
    {
        const char* pcName;
        int iRoom;
        bool bPlayer;
        const char* pcLog;
    } akCases[] = {
        {"no world row", 99, true, "pRegionEntry: room 99"},
        {"no match row", 22, true, "pEntry: room 22"},
        {"no main player", 8, false, "player: the lobby has no main player"},
    };
    for (const auto& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        if (kCase.bPlayer)
            UseRecordingPlayer();
        else
        {
            // The no-player case empties the global and, when the fixture does not own the player,
            // frees it first.
            if (Nx::gLobbyMainPlayer != m_pRecordingPlayer.get())
                delete Nx::gLobbyMainPlayer;
            Nx::gLobbyMainPlayer = nullptr;
        }
        m_kReports.Clear();
        m_kCalls.clear();
        // Each missing piece, whether a world row, a match row or the main player, gives the same
        // REFUSE_BAD_DATA. Only the warning text tells them apart.
        EXPECT_EQ(Nx::CtLobbyStage::REFUSE_BAD_DATA, Lobby()->CheckEnterRegion(kCase.iRoom));
        EXPECT_FALSE(Lobby()->RequestEnterRegion(kCase.iRoom));
        EXPECT_TRUE(Reported(kCase.pcLog, "CtLobbyStage::CheckEnterRegion() warning"));
        // Text 2059: entering the room failed.
        const std::string sText = Text(2059);
        ASSERT_FALSE(sText.empty());
        EXPECT_EQ((Calls{"ui close progress", "ui box " + sText + "|提示|modal|-1|1|2"}),
                  ClientTest::Only(m_kCalls, {"ui progress", "ui close progress", "ui box"}));
    }
}

// A refusal whose own text the table lacks still tells the player.
TEST_F(LobbyStageTest, ARefusalWithoutItsOwnTextShowsTheGeneralOne)
{
    // The table is edited before StartClient, so the client loads the text table without row 3106.
    const std::string sPath = m_kDir / "table/text.tab";
    std::string sTexts = dvtest::GetFile(sPath);
    const size_t uRow = sTexts.find("\"3106\"");
    ASSERT_NE(std::string::npos, uRow);
    // Erases the whole line that holds the row, from its start up to and including its newline.
    sTexts.erase(uRow, sTexts.find('\n', uRow) + 1 - uRow);
    // One row fewer in the table's dimension.
    const size_t uDimension = sTexts.find("Dimension: 2,");
    ASSERT_NE(std::string::npos, uDimension);
    // 13 is the length of "Dimension: 2,", so uRows points at the row count. A count of 120 would
    // become 119, which keeps the header in line with the rows that are left.
    const size_t uRows = uDimension + 13, uRowsEnd = sTexts.find(',', uRows);
    sTexts.replace(uRows, uRowsEnd - uRows,
                   std::to_string(std::stoi(sTexts.substr(uRows, uRowsEnd - uRows)) - 1));
    ASSERT_TRUE(dvtest::PutFile(sPath, sTexts));
    StartClient(Nx::STAGE_LOBBY);
    UseRecordingPlayer();
    ASSERT_TRUE(Text(3106).empty());
    m_kCalls.clear();
    // Room 20 with a bare player is refused with code 6, whose own text is now gone. The lobby
    // falls back to text 2059 instead.
    EXPECT_FALSE(Lobby()->RequestEnterRegion(20));
    EXPECT_EQ((Calls{"ui close progress", "ui box " + Text(2059) + "|提示|modal|-1|1|2"}),
              ClientTest::Only(m_kCalls, {"ui progress", "ui close progress", "ui box"}));
}

TEST_F(LobbyStageTest, AMissingOrBrokenLobbyScriptEndsTheRunWithMinusOne)
{
    const struct
    {
        const char* pcName;
        const char* pcScript; // null: no file
    } akCases[] = {
        {"missing", nullptr},
        {"without OnMessage", "function Initialize() end function Finalize() end function Update() end\n"},
        {"does not compile", "function Initialize( end"},
    };
    for (const auto& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        m_kReports.Clear();
        ::unlink((m_kDir / "ai/lobby.es").c_str());
        if (kCase.pcScript)
        {
            ASSERT_TRUE(dvtest::PutFile(m_kDir / "ai/lobby.es", kCase.pcScript));
        }
        StartClient(Nx::STAGE_LOBBY);
        // A failed lobby Initialize asks the client to quit with exit code -1. StartClient's
        // assertion still holds because the stage was made current.
        EXPECT_TRUE(m_pClient->GetQuit());
        EXPECT_EQ(-1, m_pClient->GetExitCode());
        EXPECT_TRUE(Reported("ok && path.c_str()", "CtLobbyStage::Initialize Error !"));
        // The client is dropped before the next case, so each case builds a new client.
        DropPeers();
    }
}

TEST_F(LobbyStageTest, DownloadProgressReachesTheScript)
{
    StartClient(Nx::STAGE_LOBBY);
    ClearHooks();
    // The game and the percentage reach the script as the hook's two arguments, in the order
    // called.
    Lobby()->CallOnDownloadUpdate(1001, 40);
    Lobby()->CallOnMainPlayerUpdate();
    EXPECT_EQ("OnDownloadUpdate 1001 40;OnMainPlayerUpdate;", Hooks());
}

// The virtual region stub switches at the next frame, unless the region
// stage is current already.
TEST_F(LobbyStageTest, ARegionStubSwitchesToTheRegionStageOnlyFromTheLobby)
{
    StartClient(Nx::STAGE_LOBBY);
    // A region stub of instance 6 as the connection the lobby hears about.
    dvtest::StandInStub kRegion(VSV_VIR_REGION_STUB, 6);
    Lobby()->OnConnected(nullptr, &kRegion);
    // Only the next stage is set; the current one changes at the following translation.
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetNextStageType());
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType());
    m_pClient->_StageTranslation();
    ASSERT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());

    // A lobby stage that is not the client's current one hears a region stub.
    Nx::CtLobbyStage kDetached;
    // The detached lobby is not the client's stage, so it does not touch the client's next stage.
    kDetached.OnConnected(nullptr, &kRegion);
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    // Other stubs switch nothing.
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    m_pClient->_StageTranslation();
    dvtest::StandInStub kCommunity(VSV_VIR_COMMUNITY_SERVER_STUB, 4);
    Lobby()->OnConnected(nullptr, &kCommunity);
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
}

TEST_F(LobbyStageTest, LosingTheGamebaseShowsWhyAndClosingTheBoxReturnsToLogin)
{
    const struct
    {
        const char* pcName;
        // The second line of the box depends on the reason. 8 picks text 2047, while any other
        // reason or none picks 2049.
        int iReason; // -1: none comes
        int iSecondText;
    } akCases[] = {
        {"no reason", -1, 2049},
        {"another reason", 5, 2049},
        {"duplicate connection", 8, 2047},
    };
    for (const auto& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        StartClient(Nx::STAGE_LOBBY);
        dvtest::StandInStub kGamebase(VSV_VIR_GAMEBASE_SERVER_STUB, 9);
        // The reason has to arrive before the disconnect for the disconnect's box to use it.
        if (kCase.iReason >= 0)
            Lobby()->OnDisconnectReason(1, kCase.iReason, &kGamebase);
        m_kCalls.clear();
        // Another stub's end shows nothing.
        dvtest::StandInStub kCommunity(VSV_VIR_COMMUNITY_SERVER_STUB, 4);
        // The community's disconnect comes first and shows nothing, so the only box is the
        // gamebase's.
        Lobby()->OnDisconnected(nullptr, &kCommunity);
        Lobby()->OnDisconnected(nullptr, &kGamebase);
        const std::string sContent = Text(2053) + Text(kCase.iSecondText);
        // The content is text 2053 followed by the reason's text, and the title is text 2048. The
        // box carries a callback.
        EXPECT_EQ((Calls{"ui box " + sContent + "|" + Text(2048) + "|modal|-1|1|2|callback"}),
                  ClientTest::Only(m_kCalls, {"ui box"}));
        // No stage change comes from the loss itself; it waits for the box to be closed.
        EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
        ASSERT_EQ(1u, m_pEngine->pBoxes->boxes.size());
        // Closing the box through its callback is what sends the client to the login stage.
        m_pEngine->pBoxes->boxes[0].fnCallback(-1, 1);
        EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetNextStageType());
        DropPeers();
    }
}

// Without a region stub or change-to region the way back only copies the
// main player; a change-to region is entered 3 s later with its checks.
TEST_F(LobbyStageTest, BackFromARecordingRegionTheChangeToRegionIsCheckedThreeSecondsLater)
{
    StartClient(Nx::STAGE_LOBBY);
    RecordingMainPlayer& kPlayer = UseRecordingPlayer();
    // These values are set on the region's main player, and the lobby is expected to copy them on
    // the way back.
    m_kRegionMain.SetPlayerID(5);
    m_kRegionMain.SetPlayerName("Bob");
    m_kRegionMain.SetMoney(1234);
    m_iChangeTo = 20;
    m_pClient->SetNextStage(Nx::STAGE_REGION);
    // One round both translates to the region stage and runs its first step.
    Round();
    ASSERT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());
    ClearHooks();
    m_kCalls.clear();
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    Round();
    ASSERT_NE(nullptr, Lobby());
    // The lobby took room 20 from the region when it came back and keeps it until the delay runs
    // out.
    EXPECT_EQ(20, Lobby()->GetReEnterRegion());
    EXPECT_TRUE(Lobby()->IsReEnterPending());
    EXPECT_EQ((Calls{"ui progress 2061"}), ClientTest::Only(m_kCalls, {"ui progress", "ui box"}));
    EXPECT_EQ(5, kPlayer.GetPlayerID());
    EXPECT_EQ(1234, kPlayer.GetMoney());
    EXPECT_EQ("Initialize;OnMainPlayerUpdate;", Hooks());
    // The lobby made itself the entity system's listener again, in place of the region.
    EXPECT_EQ(Lobby(), Lobby()->GetEntitySystem()->GetListener());
    m_kCalls.clear();
    // 2.9 s: not yet. Rounds are 50 ms of the hand-driven clock.
    for (int i = 0; i < 57; ++i)
        Round();
    EXPECT_TRUE(Lobby()->IsReEnterPending());
    EXPECT_EQ(Calls{}, ClientTest::Only(m_kCalls, {"ui progress", "ui box"}));
    // Four more rounds bring the time past 3 s, so the postponed entry runs within them.
    for (int i = 0; i < 4; ++i)
        Round();
    EXPECT_FALSE(Lobby()->IsReEnterPending());
    // The re-entry value is cleared once it has been tried, whatever the check's result.
    EXPECT_EQ(0, Lobby()->GetReEnterRegion());
    // The bare recording player has no VIP: the check refuses room 20, and
    // the progress the way back opened closes.
    EXPECT_EQ((Calls{"ui close progress", "ui box " + Text(3106) + "|提示|modal|-1|1|2"}),
              ClientTest::Only(m_kCalls, {"ui progress", "ui close progress", "ui box"}));

    // Without a change-to region nothing is due.
    m_iChangeTo = 0;
    // A second trip with no change-to region, to check that the way back opens no progress.
    m_pClient->SetNextStage(Nx::STAGE_REGION);
    Round();
    m_kCalls.clear();
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    Round();
    EXPECT_FALSE(Lobby()->IsReEnterPending());
    EXPECT_EQ(Calls{}, ClientTest::Only(m_kCalls, {"ui progress", "ui box"}));
}

// ---------------------------------------------------------------- the road

const char* const kRooms89 = "ROOMSTATES = 8, 1, 9, 3;\nENTERRESULTS = 8, 0, 9, 3;\n";

TEST_F(LobbyStageTest, TheLoginEndsInTheLobbyWithThePlayerAndTheRoomStates)
{
    // kRooms89 has the server report states 8 = 1 and 9 = 3. Entries into 8 get result 0 and
    // entries into 9 get result 3, as the entry tests check.
    StartServer(kRooms89);
    LogIntoTheLobby();
    ASSERT_TRUE(RoundsUntil([this] { return Hooks().find("OnRegionUpdate;") != std::string::npos; }, 100));
    EXPECT_EQ("Initialize;OnMainPlayerUpdate;OnRegionUpdate;", Hooks());
    EXPECT_EQ(1, Lobby()->FindRegionState(8));
    EXPECT_EQ(3, Lobby()->FindRegionState(9));
    EXPECT_EQ(-1, Lobby()->FindRegionState(10));
    ASSERT_NE(nullptr, Nx::gLobbyMainPlayer);
    EXPECT_EQ(5, Nx::gLobbyMainPlayer->GetPlayerID());
    EXPECT_EQ(5, Lobby()->GetPlayerID());
    // With entry results the region's address waits for an entry.
    for (int i = 0; i < 20; ++i)
        Round();
    // With entry results configured, the region and community stubs stay absent until an entry is
    // accepted.
    EXPECT_EQ(nullptr, Lobby()->GetRegionStub());
    EXPECT_EQ(nullptr, Lobby()->GetCommunityStub());
    EXPECT_TRUE(Entries().empty());
}

TEST_F(LobbyStageTest, AnAcceptedEntryBringsTheRegionStubAndTheRegionStageAtTheNextFrame)
{
    StartServer(kRooms89);
    LogIntoTheLobby();
    m_kCalls.clear();
    // The request opens the progress at once. The server's answer arrives over later rounds.
    ASSERT_TRUE(Lobby()->RequestEnterRegion(8));
    EXPECT_EQ((Calls{"ui progress 2061"}), ClientTest::Only(m_kCalls, {"ui progress", "ui box"}));
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetNextStageType() == Nx::STAGE_REGION; }, 400));
    ASSERT_EQ(1u, Entries().size());
    EXPECT_EQ(5, Entries()[0].iPlayerID);
    EXPECT_EQ(8, Entries()[0].iRegionID);
    EXPECT_EQ(1001, Entries()[0].iAccountID);
    EXPECT_EQ(0, Entries()[0].iResult);
    // The result 0 closed the progress and showed nothing.
    EXPECT_EQ((Calls{"ui progress 2061", "ui close progress"}),
              ClientTest::Only(m_kCalls, {"ui progress", "ui close progress", "ui box"}));
    // The switch waits for the next frame.
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType());
    Round();
    // The stage switch happens on the round after the next stage was set.
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());
    EXPECT_EQ((Calls{"region enter"}), ClientTest::Only(m_kCalls, {"region enter"}));
    // The stub of room 8's region (instance 6) goes on in the region stage.
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            TDsStub* p = m_pClient->GetStage()->GetRegionStub();
            return p && p->StubState() == TDsBase::TDS_SERVICE_RUNNING;
        },
        400));
    // Room 8 lives in region instance 6, as the scenario's REGIONS line has it.
    EXPECT_EQ(6, m_pClient->GetStage()->GetRegionInstanceID());
    // The community followed the first entry, under the client id it brought.
    ASSERT_TRUE(RoundsUntil([this] { return m_pServer->GetCommunity().GetRelations().IsOnline(1001); }, 400));
    EXPECT_EQ(0, m_pServer->GetCommunity().GetRefusalCount());
}

TEST_F(LobbyStageTest, ARefusalOfTheServerOrOfTheChecksEntersNothing)
{
    StartServer(kRooms89);
    LogIntoTheLobby();
    m_kCalls.clear();
    // The server's result 3: the player centre explains it.
    ASSERT_TRUE(Lobby()->RequestEnterRegion(9));
    // Waits for the box rather than a round count, because the server's answer takes an unknown
    // number of rounds.
    ASSERT_TRUE(RoundsUntil([this] { return !ClientTest::Only(m_kCalls, {"ui box"}).empty(); }, 400));
    EXPECT_EQ((Calls{"ui progress 2061", "ui close progress", "ui box 房间已满！|  提示|modal|-1|1|2"}),
              ClientTest::Only(m_kCalls, {"ui progress", "ui close progress", "ui box"}));
    ASSERT_EQ(1u, Entries().size());
    EXPECT_EQ(3, Entries()[0].iResult);
    // The client's own refusal sends nothing: the lobby player has no VIP.
    m_kCalls.clear();
    // Room 20 fails the client's own VIP check, so nothing reaches the server.
    EXPECT_FALSE(Lobby()->RequestEnterRegion(20));
    for (int i = 0; i < 20; ++i)
        Round();
    // Still only the entry into 9, so the refused request sent nothing.
    EXPECT_EQ(1u, Entries().size());
    // A client-side refusal opens no progress, so only the box is recorded.
    EXPECT_EQ((Calls{"ui box " + Text(3106) + "|提示|modal|-1|1|2"}),
              ClientTest::Only(m_kCalls, {"ui progress", "ui box"}));
    EXPECT_EQ(nullptr, Lobby()->GetRegionStub());
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
}

TEST_F(LobbyStageTest, BackFromTheRegionTheLobbyLeavesItAndEntersTheChangeToRegionAgain)
{
    StartServer(kRooms89);
    LogIntoTheLobby();
    ASSERT_TRUE(Lobby()->RequestEnterRegion(8));
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetCurrentStageType() == Nx::STAGE_REGION; }, 400));
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            TDsStub* p = m_pClient->GetStage()->GetRegionStub();
            return p && p->StubState() == TDsBase::TDS_SERVICE_RUNNING;
        },
        400));
    // The region's scene map arrived: an entity the way back clears.
    ASSERT_TRUE(RoundsUntil(
        [this]
        { return m_pClient->GetStage()->GetEntitySystem()->FindMapEntity(platformserver::SCENE_MAP_TYPE); },
        400));
    m_kRegionMain.SetPlayerID(5);
    m_kRegionMain.SetPlayerName("Bob in the room");
    m_kRegionMain.SetMoney(480);
    m_iChangeTo = 8;
    VSvCtEntitySystem* pEntities = m_pClient->GetStage()->GetEntitySystem();
    ASSERT_NE(nullptr, pEntities);
    m_kCalls.clear();
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    Round();
    // The round count at the switch. The re-entry delay is measured from this point.
    const int iSwitched = m_iCount;
    ASSERT_NE(nullptr, Lobby());
    EXPECT_EQ((Calls{"ui progress 2061"}), ClientTest::Only(m_kCalls, {"ui progress", "ui box"}));
    std::string sName;
    Nx::gLobbyMainPlayer->GetPlayerName(sName);
    EXPECT_EQ("Bob in the room", sName);
    EXPECT_EQ(480, Nx::gLobbyMainPlayer->GetMoney());
    // The entity system came along, cleared and reporting here.
    EXPECT_EQ(pEntities, Lobby()->GetEntitySystem());
    EXPECT_EQ(Lobby(), pEntities->GetListener());
    EXPECT_EQ(nullptr, pEntities->FindMapEntity(platformserver::SCENE_MAP_TYPE));
    // The region heard the user leave for the lobby; its stub went.
    ASSERT_TRUE(RoundsUntil([this] { return !Leaves().empty(); }, 100));
    ASSERT_EQ(1u, Leaves().size());
    EXPECT_EQ(5, Leaves()[0].iPlayerID);
    // The region recorded the player leaving with destination 1, which is the lobby's leave.
    EXPECT_EQ(1, Leaves()[0].iDestination);
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            TDsStub* p = Lobby()->GetRegionStub();
            return p == nullptr || p->StubState() != TDsBase::TDS_SERVICE_RUNNING;
        },
        100));
    // The new entry has not been sent yet at this point; it waits for the delay.
    EXPECT_EQ(1u, Entries().size());
    // 3 s after the switch the entry into 8 is asked for again.
    ASSERT_TRUE(RoundsUntil([this] { return Entries().size() == 2; }, 100));
    EXPECT_EQ(8, Entries()[1].iRegionID);
    EXPECT_EQ(5, Entries()[1].iPlayerID);
    // Each round is 50 ms, so the rounds since the switch times 0.05 must reach 3 s. The small
    // margin absorbs floating-point error.
    EXPECT_GE((m_iCount - iSwitched) * 0.05, 3.0 - 1e-6);
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetCurrentStageType() == Nx::STAGE_REGION; }, 400));
}
} // namespace

namespace
{
// The gamebase refuses the client with "Duplicate Connection" and closes.
TEST_F(LobbyStageTest, TheGamebaseEndingTheConnectionShowsTheDuplicateConnectionText)
{
    StartServer(kRooms89);
    LogIntoTheLobby();
    // The only client: the first id the gamebase handed out.
    TDsStub* pClient = m_pServer->GetGamebase().FindClient(1);
    ASSERT_NE(nullptr, pClient);
    m_kCalls.clear();
    // The server refuses with the duplicate reason and closes the connection. The lobby has to
    // turn that into text 2047.
    m_pServer->GetGamebase().Refuse(pClient, platformserver::REASON_DUPLICATE, "a second login");
    ASSERT_TRUE(RoundsUntil([this] { return !m_pEngine->pBoxes->boxes.empty(); }, 400));
    EXPECT_EQ(Nx::CtLobbyStage::TEXT_DUPLICATE_CONNECTION, Lobby()->GetDisconnectTextID());
    EXPECT_EQ((Calls{"ui box " + Text(2053) + Text(2047) + "|" + Text(2048) + "|modal|-1|1|2|callback"}),
              ClientTest::Only(m_kCalls, {"ui box"}));
    m_pEngine->pBoxes->boxes.back().fnCallback(-1, 1);
    // One round after the box's callback, the login stage is current.
    Round();
    EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetCurrentStageType());
}
} // namespace

namespace
{
// A second client program logs in as alice while she is in the lobby: the
// new login goes on to its own lobby, the old one is told "Duplicate
// Connection" and shows that text, not the bare loss of the connection.
TEST_F(LobbyStageTest, ASecondLoginOfTheAccountTakesItOverAndTheFirstShowsTheDuplicateText)
{
    StartServer(kRooms89);
    LogIntoTheLobby();
    ASSERT_NE(nullptr, m_pServer->GetGamebase().FindClient(1));
    m_kCalls.clear();

    ClientTest::SpawnedClient kSecond;
    // The second client gets its own folder under the scratch folder and logs in with the same
    // account and password.
    ASSERT_TRUE(kSecond.Start(m_kDir / "second", m_pServer->GetMasterLoginPort(), "alice", kLobbyPassword));
    // The second gets its own client id at the gamebase, and its lobby.
    const bool bSecondIn = RoundsUntil(
        [&]
        {
            TDsStub* p = m_pServer->GetGamebase().FindClient(2);
            return p && p->StubState() == TDsBase::TDS_SERVICE_RUNNING;
        },
        3000, 10);
    // Waits for the first client's box only when the second got in, so a failed start does not add
    // a second long wait.
    const bool bBox = bSecondIn && RoundsUntil([this] { return !m_pEngine->pBoxes->boxes.empty(); }, 400);
    // While the second runs: the account is its own, the old session is
    // gone at every server (its stubs closed, its client id dropped).
    const platformserver::Directory::Client* pNew = m_pServer->GetDirectory().FindClient(2);
    EXPECT_TRUE(pNew && pNew->iAccountID == 1001);
    // The old login's close did not free the account the new one holds.
    EXPECT_FALSE(m_pServer->GetDirectory().UseAccount(1001));
    EXPECT_EQ(nullptr, m_pServer->GetDirectory().FindClient(1));
    TDsStub* pOld = m_pServer->GetGamebase().FindClient(1);
    EXPECT_TRUE(pOld == nullptr || pOld->StubState() != TDsBase::TDS_SERVICE_RUNNING);
    // The log is read while the second client still runs. Finish then ends it and keeps the rounds
    // going so the server stays served.
    const std::string sSecondLog = kSecond.Log();
    const int iExit = kSecond.Finish([this] { Round(); });
    // The hard assertions come only after Finish, so a failure never leaves the spawned client
    // running.
    ASSERT_TRUE(bSecondIn) << sSecondLog;
    EXPECT_NE(std::string::npos, sSecondLog.find("Successfully connect to virtual Gamebase Server..."))
        << sSecondLog;
    // The second client's output shows the login stage finishing and the lobby initialising, in
    // that order.
    EXPECT_NE(std::string::npos, kSecond.Output().find("OnLoginSuccess\nFinalize\nInitialize\n"))
        << kSecond.Output();
    EXPECT_EQ(0, iExit);
    // The last login the master login server recorded, which is the second client's, has result 1.
    EXPECT_EQ(1, m_pServer->GetMasterLogin().GetLogins().back().iResult);
    ASSERT_TRUE(bBox);

    // The first client: the lobby's box names the duplicate login.
    EXPECT_EQ(Nx::CtLobbyStage::TEXT_DUPLICATE_CONNECTION, Lobby()->GetDisconnectTextID());
    EXPECT_EQ((Calls{"ui box " + Text(2053) + Text(2047) + "|" + Text(2048) + "|modal|-1|1|2|callback"}),
              ClientTest::Only(m_kCalls, {"ui box"}));
    // The duplicate text has to be a real row; an empty one would make the box comparison above
    // pass on the generic text alone.
    EXPECT_FALSE(Text(2047).empty());
}
} // namespace
