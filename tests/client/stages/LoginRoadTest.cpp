// The login stage and its login system against the local platform server in
// this process, over 127.0.0.1, with the server's login exchange on: the
// road to the lobby stage, the progress texts, every way an attempt fails
// (one table), the time limit on an injected clock, a network error, the
// gamebase lists the client refuses, the headless login panel, the stage's
// script and its entry from a region stage. A test searches every report of
// a run for the password.
#include "ClientRecorders.h"
#include "ScriptTestSupport.h"
#include "SpawnedClient.h"

#include "stages/CtLoginStage.h"
#include "stages/HeadlessUI.h"
#include "player/PlayerMsgs.h"
#include "base/Settings.h"
#include "features/CtLoginSystem.h"
#include "features/CtUserDB.h"
#include "features/LoginMsg.h"

#include "Rooms.h"
#include "Server.h"

#include "Connections/VSvConnections.h"
#include "Distributed/TDsApp.h"
#include "Distributed/TDsBase.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsStub.h"
#include "Distributed/TDsStubManager.h"
#include "EntitySystem/VSvEsEntitySystem.h"
#include "Systems/VSvSystem.h"
#include "Utility/TUtMachineId.h"
#include "script/CtScript.h"

#include "platform/Process.h"
#include "testkit/FileReports.h"
#include "testkit/IpcNamespace.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;
using ClientTest::Calls;

namespace
{
// Kept distinct so that TearDown can search every report title and text for it, while the road
// tests still expect the server to have received it unchanged.
const char* const kLoginRoadPassword = "s3cret-Pw";

// The exchange with three gamebases; lines after it are the case's own.
std::string Scenario(const std::string& sExtra, const std::string& sAccounts = "")
{
    // Extra accounts go inside the ACCOUNTS statement, before its ';', so sAccounts must begin
    // with ", ". For example, ", carol, 1003, \"pw\", 4" adds carol with id 1001's layout: name,
    // id, password, state. Lines in sExtra follow the fixed ones.
    return "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
           "ACCOUNTS = alice, 1001, \"" +
           std::string(kLoginRoadPassword) + "\", 1" + sAccounts + ";\n" + sExtra;
}

// Each login hook appends a token to the global calls, which Hooks() reads back. OnLoginFailed
// appends its code, so a failure with code 2 leaves "failed 2;".
const char* const kHooks = "calls = ''\n"
                           "function Initialize() end\n"
                           "function Finalize() end\n"
                           "function Update() end\n"
                           "function OnMessage() end\n"
                           "function OnLogining() calls = calls .. 'logining;' end\n"
                           "function OnLoginSuccess() calls = calls .. 'success;' end\n"
                           "function OnLoginFailed(c) calls = calls .. 'failed ' .. c .. ';' end\n";

// The lobby's part of a switch: it takes the connections over.
class TakeOverStage : public Nx::CtStage
{
public:
    // Built by the lobby maker that StartClient registers. It carries the lobby code, so a next
    // stage of lobby becomes this class.
    explicit TakeOverStage(Calls& rCalls) : Nx::CtStage(Nx::STAGE_LOBBY), m_rCalls(rCalls) {}
    TUtString GetAppName() override { return "lobby"; }
    bool Initialize() override { return true; }
    // The base Enter runs first. Only then is the gamebase stub read, so the record shows what the
    // stage holds once it has entered.
    void Enter(VSvCtClient* pPrevious) override
    {
        VSvCtClient::Enter(pPrevious);
        TDsStub* pStub = GetGamebaseStub();
        m_rCalls.push_back(pStub && pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING
                               ? "lobby takes over a running gamebase stub"
                               : "lobby takes over no gamebase stub");
    }

private:
    // Refers to the fixture's m_kCalls, which is declared before m_pClient and so outlives every
    // stage the client owns.
    Calls& m_rCalls;
};

// A region stage: it walks the road to its region on the immediate answer.
class RegionStage : public Nx::CtStage
{
public:
    // The master-login address and port are set in the constructor, before Initialize starts the
    // connection. The code parameter lets the same class stand in as the lobby in the last stage
    // test.
    explicit RegionStage(int iPort, int iCode = Nx::STAGE_REGION) : Nx::CtStage(iCode)
    {
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
        GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", std::to_string(iPort).c_str());
    }
    TUtString GetAppName() override { return "region"; }
    bool Initialize() override
    {
        // The && means Go runs only if the base initialization succeeded.
        return Nx::CtStage::Initialize() && GetMasterLoginConnection()->Go(false, false, true, true);
    }
    // It builds its own connections.
    void Enter(VSvCtClient*) override {}
    int OnRegionIdentified(int) override { return 1; }
};

// Without the exchange: the master login answers at once.
const char* const kAtOnce = "SERVERMANAGERID = 3;\n"
                            "GAMEBASEID = 9;\n"
                            "COMMUNITYID = 4;\n"
                            "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                            "ACCOUNTS = alice, 1001;\n";

// What the region server hears of the player system: the leave requests.
// The leaves the region recorded, as (player id, destination).
std::vector<std::pair<int, int>> Leaves(Server& kServer)
{
    // Keeps region 0's records in the order the server stored them.
    std::vector<std::pair<int, int>> kOut;
    for (const LeaveRecord& kLeave : kServer.GetRegion(0).GetLeaves().GetLeaves())
        kOut.push_back({kLeave.iPlayerID, kLeave.iDestination});
    return kOut;
}

// Calls reduced to their changes.
std::vector<int> Changes(const Calls& kCalls, const std::string& sPrefix)
{
    // Keeps calls that begin with sPrefix and parses the number after it, dropping repeats that
    // follow each other. For example, "p 1", "p 1", "p 2", "p 1" gives {1, 2, 1}. A call that has
    // the prefix but no leading number makes std::stoi throw.
    std::vector<int> kOut;
    for (const std::string& s : kCalls)
        if (s.compare(0, sPrefix.size(), sPrefix) == 0)
        {
            const int i = std::stoi(s.substr(sPrefix.size()));
            if (kOut.empty() || kOut.back() != i)
                kOut.push_back(i);
        }
    return kOut;
}

// The fixture runs the server through RoadFixture's rounds. StepPeers and DropPeers add the client
// to those rounds, so each Round ticks the server and then the client with its stage.
class LoginRoad : public dvtest::RoadFixture<Server, platformserver::Scenario>
{
protected:
    void SetUp() override
    {
        // The scratch folder becomes the working folder, so relative paths the client writes, such
        // as accounts/alice.db, land in m_kDir. The road test checks them there.
        RoadFixture::SetUp();
        ASSERT_FALSE(m_kDir.Path().empty());
        // The account databases go in the scratch folder.
        m_pWorking.reset(new dvtest::WorkingFolder(m_kDir.Path()));
        ASSERT_TRUE(m_pWorking->Entered());
        // The mkdir must succeed, so the scratch folder is expected to be fresh. The login script
        // kHooks goes at ai/login.es, and Pathes' ai points at that folder.
        ASSERT_EQ(0, ::mkdir((m_kDir / "ai").c_str(), 0700));
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "ai/login.es", kHooks));
        // Both singletons are reset first so that settings left by an earlier test do not carry
        // over.
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        Option::Instance().single = false;
        Pathes::Instance().ai = m_kDir / "ai/";
    }
    void TearDown() override
    {
        RoadFixture::TearDown();
        // The makers capture this or m_kCalls. Clearing all three codes keeps a later test from
        // building a stage that points into this destroyed fixture.
        for (int iCode : {Nx::STAGE_LOGIN, Nx::STAGE_LOBBY, Nx::STAGE_REGION})
            Nx::RegisterStageMaker(iCode, nullptr);
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        // The working folder is left only after the singletons no longer point into it.
        m_pWorking.reset();
        // No report of any test carries the password.
        for (const FileReport& r : m_kReports.All())
        {
            EXPECT_EQ(std::string::npos, r.sText.find(kLoginRoadPassword)) << r.sTitle << ": " << r.sText;
            EXPECT_EQ(std::string::npos, r.sTitle.find(kLoginRoadPassword)) << r.sTitle;
        }
    }
    void DropPeers() override
    {
        // The global is cleared together with the client, so nothing keeps a pointer to the freed
        // client.
        m_pClient.reset();
        gClient = nullptr;
    }
    void StepPeers(float fDt) override
    {
        if (!m_pClient)
            return;
        // The stage is fetched after the client's tick, since a frame can switch stages. Both
        // timers get the same step, fDt.
        m_pClient->OnTimer(m_pClient->GetFrameTimer(), 1, fDt);
        if (Nx::CtStage* pStage = m_pClient->GetStage())
            pStage->OnTimer(pStage->GetSystemLoopTimer(), 1, fDt);
    }

    void StartServer(const std::string& sText)
    {
        std::string sError;
        // Parses the text as "login.cfg", starts the server, and then runs rounds until it reports
        // ready. Each failure asserts with the parser's or the starter's message.
        ASSERT_TRUE(ParseScenario(sText, "login.cfg", m_kScenario, sError)) << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
    }
    // The client with its login stage, made at the first frame.
    void StartClient()
    {
        // Without a server, the stage's master-login port falls back to 1, as in the tests that
        // only start the client.
        const int iPort = m_pServer ? m_pServer->GetMasterLoginPort() : 1;
        // The maker reads m_sVersion when the stage is built, not when the maker is registered.
        // With "12", the server records version 65548 (0x10000 + 12); without it, 65536.
        Nx::RegisterStageMaker(
            Nx::STAGE_LOGIN,
            [this, iPort]() -> std::unique_ptr<Nx::CtStage>
            {
                auto pStage = std::make_unique<Nx::CtLoginStage>();
                pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
                pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", std::to_string(iPort).c_str());
                if (!m_sVersion.empty())
                    pStage->GetConfig().SetValue("VERSION", m_sVersion.c_str());
                return pStage;
            });
        Nx::RegisterStageMaker(Nx::STAGE_LOBBY,
                               [this]() { return std::make_unique<TakeOverStage>(m_kCalls); });
        // The client owns the engine through its unique_ptr. m_pEngine is a borrowed pointer that
        // is valid only while m_pClient lives.
        m_pEngine = new ClientTest::RecordingEngine(m_kCalls);
        m_pClient.reset(new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(m_pEngine)));
        ASSERT_TRUE(m_pClient->Initialize());
        gClient = m_pClient.get();
        // The first frame builds the stage from the login maker. Without this Round, Login() would
        // be null.
        Round();
        ASSERT_NE(nullptr, Login());
    }
    Nx::CtLoginStage* Login() const
    {
        // Returns null whenever the current stage is not a login stage, as after the switch to the
        // lobby.
        return m_pClient ? dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage()) : nullptr;
    }
    // What the login script's hooks wrote.
    std::string Hooks() const
    {
        Nx::CLuaValue kValue;
        if (Nx::CtLoginStage* pStage = Login())
            pStage->GetScript()->GetGlobal("calls", kValue);
        return kValue.GetString();
    }
    // A report matches if its text contains sText. When pcTitle is given, the title must also be
    // equal to it exactly.
    bool Reported(const std::string& sText, const char* pcTitle = nullptr) const
    {
        for (const FileReport& r : m_kReports.All())
            if (r.sText.find(sText) != std::string::npos && (!pcTitle || r.sTitle == pcTitle))
                return true;
        return false;
    }
    const LoginRecord* LastLogin() const
    {
        // Points into the server's list. The pointer is valid only until the server records
        // another login or is destroyed.
        const auto& kLogins = m_pServer->GetMasterLogin().GetLogins();
        return kLogins.empty() ? nullptr : &kLogins.back();
    }
    // Rounds until the master-login stub is gone or the count runs out.
    bool UntilMasterLoginGone(int iRounds = 200)
    {
        // Also false while there is no login stage at all.
        return RoundsUntil([this] { return Login() && Login()->GetMasterLoginStub() == nullptr; }, iRounds);
    }

    // Filled with the reports of the run. Reported and TearDown search it.
    FileReports m_kReports;
    dvtest::ScratchFolder m_kDir{"dv_login"};
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    std::string m_sVersion;
    Calls m_kCalls;
    ClientTest::RecordingEngine* m_pEngine = nullptr;
    // Declared last, so it is destroyed first: the client and its stages go before m_kCalls and
    // the engine they use.
    std::unique_ptr<Nx::CtClient> m_pClient;
};

TEST_F(LoginRoad, TheRoadEndsInTheLobbyStageWithTheConnectionsTakenOver)
{
    // The three gamebase entries have ids 3, 7 and 2 in that order. The test expects the first one
    // to be selected.
    StartServer(Scenario("LOGINEXCHANGE = 1;\nGAMEBASES = 3, 0, 7, 70, 2, 20;\n"));
    m_sVersion = "12";
    StartClient();
    // After the first frame, the only "ui login" call is the panel being shown.
    EXPECT_EQ((Calls{"ui login panel"}), ClientTest::Only(m_kCalls, {"ui login"}));
    m_kCalls.clear();
    // Called directly, so the hooks begin with "logining;" as they would when the panel starts a
    // login.
    Login()->CallOnLogining();
    Login()->StartLogin("alice", kLoginRoadPassword);
    EXPECT_TRUE(Login()->IsWaiting());

    // The result calls "OnLoginSuccess" before any stage change.
    ASSERT_TRUE(RoundsUntil([this] { return Hooks().find("success;") != std::string::npos; }, 400));
    EXPECT_EQ("logining;success;", Hooks());
    // The next stage is still unspecified when the success hook has run, which shows the hook
    // comes before any switch is scheduled.
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
    EXPECT_EQ(1001, m_pClient->GetAccountID());
    EXPECT_EQ(1001, Login()->GetAccountID());

    // The server saw the login as it was sent.
    const LoginRecord* pLogin = LastLogin();
    ASSERT_NE(nullptr, pLogin);
    EXPECT_EQ("alice", pLogin->sAccount);
    EXPECT_EQ(kLoginRoadPassword, pLogin->sPassword);
    // 65548 = 65536 + 12, the base plus the VERSION "12" set above.
    EXPECT_EQ(65548u, pLogin->uVersion);
    EXPECT_EQ(std::string(TUtMachineId().GetText().GetBuffer()), pLogin->sMachineID);
    EXPECT_EQ(1, pLogin->iResult);

    // The switch to the lobby is scheduled only after the gamebase selection, so the server's
    // selection fields are read after it.
    ASSERT_TRUE(RoundsUntil([this] { return m_pClient->GetNextStageType() == Nx::STAGE_LOBBY; }, 400));
    EXPECT_TRUE(Reported("Successfully connect to Select Gamebase ...", ""));
    // The first of the three was selected.
    EXPECT_EQ(3, LastLogin()->iSelected);
    EXPECT_TRUE(LastLogin()->bSelectionListed);
    EXPECT_EQ("alice", std::string(m_pClient->Account().GetBuffer()));
    EXPECT_EQ(kLoginRoadPassword, std::string(m_pClient->Password().GetBuffer()));
    EXPECT_EQ(1001, m_pClient->GetAccountID());
    ASSERT_NE(nullptr, m_pClient->GetUserDB());
    // The path is relative to the working folder that SetUp entered.
    EXPECT_TRUE(dvtest::PathExists(m_kDir / "accounts/alice.db"));
    // The cookie is the login code the server's directory issued for account 1001, and it must not
    // be zero.
    EXPECT_EQ(m_pServer->GetDirectory().GetLoginCode(1001), m_pClient->GetCookieNumber());
    EXPECT_NE(0, m_pClient->GetCookieNumber());
    EXPECT_EQ((Calls{"ui save account alice with password"}), ClientTest::Only(m_kCalls, {"ui save"}));
    // The progress followed the master-login stub.
    EXPECT_EQ((std::vector<int>{Nx::CtLoginStage::PROGRESS_CONNECTING, Nx::CtLoginStage::PROGRESS_CONNECTED,
                                Nx::CtLoginStage::PROGRESS_RUNNING}),
              Changes(m_kCalls, "ui progress text "));

    // The next frame switches; the lobby stage takes the running stubs over.
    Round();
    // This Round's client tick performed the scheduled switch.
    EXPECT_EQ(Nx::STAGE_LOBBY, m_pClient->GetCurrentStageType());
    EXPECT_EQ((Calls{"lobby takes over a running gamebase stub"}), ClientTest::Only(m_kCalls, {"lobby"}));
    // Leaving the login stage releases the panel that the first frame showed.
    EXPECT_EQ((Calls{"ui release login panel"}), ClientTest::Only(m_kCalls, {"ui release login"}));
    ASSERT_NE(nullptr, m_pClient->GetStage()->GetGamebaseStub());
    EXPECT_EQ(TDsBase::TDS_SERVICE_RUNNING, m_pClient->GetStage()->GetGamebaseStub()->StubState());
}

TEST_F(LoginRoad, EveryFailureEndsWithItsCodeWhenTheServerCloses)
{
    // iCode is the code expected in the OnLoginFailed hook for that server setup.
    struct Case
    {
        const char* pcName;
        std::string sScenario;
        const char* pcAccount;
        const char* pcPassword;
        int iCode;
    };
    // Expected codes: unknown account 1, wrong password 2, locked 3, version too old 4, and 6 both
    // when the server closes with no result and on a refusal followed by a duplicate.
    const Case akCases[] = {
        {"unknown account", Scenario("LOGINEXCHANGE = 1;\n"), "bob", kLoginRoadPassword, 1},
        {"wrong password", Scenario("LOGINEXCHANGE = 1;\n"), "alice", "guess", 2},
        {"locked", Scenario("LOGINEXCHANGE = 1;\n", ", carol, 1003, \"pw\", 4"), "carol", "pw", 3},
        {"old version", Scenario("LOGINEXCHANGE = 1;\nMINIMUMVERSION = 65549;\n"), "alice",
         kLoginRoadPassword, 4},
        {"closed without a result", Scenario("LOGINEXCHANGE = 3;\n"), "alice", kLoginRoadPassword, 6},
        {"refusal then duplicate", Scenario("LOGINEXCHANGE = 1;\nLOGINREFUSALREASON = 8;\n"), "alice",
         "guess", 6},
        // Any other state bars the account: told as the lock it is.
        {"state 0", Scenario("LOGINEXCHANGE = 1;\n", ", dan, 1004, \"pw\", 0"), "dan", "pw", 3},
        {"state 6", Scenario("LOGINEXCHANGE = 1;\n", ", eve, 1005, \"pw\", 6"), "eve", "pw", 3},
        {"state 3", Scenario("LOGINEXCHANGE = 1;\n", ", fay, 1006, \"pw\", 3"), "fay", "pw", 3},
    };
    // Set once for all cases, so each case's client sends 65548.
    m_sVersion = "12";
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        // Each case starts its own server. StartClient then registers makers with that server's
        // new port.
        StartServer(kCase.sScenario);
        StartClient();
        Login()->StartLogin(kCase.pcAccount, kCase.pcPassword);
        // Waiting for the server's record first, and then for the stub to go, makes the hook check
        // below follow the server's answer.
        ASSERT_TRUE(RoundsUntil([this] { return LastLogin() != nullptr; }, 200));
        ASSERT_TRUE(UntilMasterLoginGone());
        EXPECT_EQ("failed " + std::to_string(kCase.iCode) + ";", Hooks());
        EXPECT_FALSE(Login()->IsWaiting());
        // Nothing of an accepted login happened.
        EXPECT_EQ(0, m_pClient->GetAccountID());
        EXPECT_EQ(0, Login()->GetAccountID());
        EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
        EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetCurrentStageType());
        EXPECT_FALSE(ClientTest::Only(m_kCalls, {"ui close progress"}).empty());
        // Once: no time-out follows.
        for (int i = 0; i < 450; ++i)
            Round();
        EXPECT_EQ("failed " + std::to_string(kCase.iCode) + ";", Hooks());
        // The client is dropped first and the server runs three rounds without it. Only then is
        // the server destroyed, and the calls are cleared for the next case.
        DropPeers();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pServer.reset();
        m_kCalls.clear();
    }
}

TEST_F(LoginRoad, TwentySecondsOfSilenceEndTheAttemptOnce)
{
    StartServer(Scenario("LOGINEXCHANGE = 2;\n"));
    StartClient();
    Login()->StartLogin("alice", kLoginRoadPassword);
    ASSERT_TRUE(RoundsUntil([this] { return LastLogin() != nullptr; }, 200));
    // No "VERSION": the base alone.
    EXPECT_EQ(65536u, LastLogin()->uVersion);
    // Counting starts at the round in which the server recorded the login.
    const int iStart = m_iCount;
    ASSERT_TRUE(RoundsUntil([this] { return !Hooks().empty(); }, 500));
    // 20 s of 50-ms rounds (the attempt began a round or two before the login came).
    EXPECT_GE(m_iCount - iStart, 390);
    EXPECT_LE(m_iCount - iStart, 400);
    EXPECT_EQ("failed 9;", Hooks());
    // The stub is still held after the time-out, with its handshake timeout at zero.
    ASSERT_NE(nullptr, Login()->GetMasterLoginStub());
    EXPECT_EQ(0.0f, Login()->GetMasterLoginStub()->GetHandshakeTimeout());
    // Another 22.5 s adds nothing, so the time-out reports only once.
    for (int i = 0; i < 450; ++i)
        Round();
    EXPECT_EQ("failed 9;", Hooks());
}

TEST_F(LoginRoad, ANewAttemptResetsTheCodeAndTheTimer)
{
    StartServer(Scenario("LOGINEXCHANGE = 2;\n"));
    StartClient();
    Login()->StartLogin("alice", kLoginRoadPassword);
    // 300 rounds at 50 ms is 15 s, within the first attempt's 20 s.
    for (int i = 0; i < 300; ++i)
        Round();
    // A code set by hand must be replaced by the next StartLogin.
    Login()->SetFailureCode(2);
    // 15 s on, a new attempt: its own 20 s, its own code; the first attempt's
    // stub ends without a report.
    Login()->StartLogin("alice", kLoginRoadPassword);
    // Both the code and the timer start over: less than 10 ms has passed on the new timer.
    EXPECT_EQ(Nx::CtLoginStage::FAIL_CLOSED, Login()->GetFailureCode());
    EXPECT_LT(Login()->GetLoginTimer().Elapsed(), 0.01f);
    // 30 s have now passed since the first attempt but only 15 s since the second. An empty hook
    // log shows that the first attempt's limit did not fire.
    for (int i = 0; i < 300; ++i)
        Round();
    EXPECT_EQ("", Hooks());
    // The server recorded both attempts.
    EXPECT_EQ(2u, m_pServer->GetMasterLogin().GetLogins().size());
    // At most another 10 s, so the second attempt's own 20 s end it with 9.
    ASSERT_TRUE(RoundsUntil([this] { return !Hooks().empty(); }, 200));
    EXPECT_EQ("failed 9;", Hooks());
}

TEST_F(LoginRoad, ANetworkErrorShowsTheBoxAndClosesTheProgress)
{
    StartServer(Scenario("LOGINEXCHANGE = 2;\n"));
    StartClient();
    Login()->StartLogin("alice", kLoginRoadPassword);
    ASSERT_TRUE(RoundsUntil([this] { return LastLogin() != nullptr; }, 200));
    // The stub is fetched only after the server has recorded the login, so it is the live
    // master-login stub of this attempt.
    TDsStub* pStub = Login()->GetMasterLoginStub();
    ASSERT_NE(nullptr, pStub);
    m_kCalls.clear();
    // The stub's notice goes up through its manager, as its receive step sends it.
    TDsMsgNetErrorMsg kNotice;
    // Any error code will do here; the test checks only what the client shows.
    kNotice.m_iErrorCode = 104;
    pStub->GetStubManager()->HandleMsg(&kNotice, pStub);
    // The box comes first, then the progress closes. Only calls starting with "ui box" or "ui
    // close" are compared.
    EXPECT_EQ((Calls{"ui box 服务器连接失败", "ui close progress"}),
              ClientTest::Only(m_kCalls, {"ui box", "ui close"}));
    // The login itself goes on until the stub reports its end.
    EXPECT_TRUE(Login()->IsWaiting());
    EXPECT_EQ("", Hooks());
}

TEST_F(LoginRoad, ListsTheClientCannotSelectFromSelectNothing)
{
    // iSelected is the id the server recorded, or -1 when no selection arrived. bLogged says
    // whether the refusal report is expected, and bListed whether the server answered the
    // selection.
    struct Case
    {
        const char* pcName;
        const char* pcGamebases;
        int iSelected;
        bool bLogged;
        bool bListed;
    };
    const Case akCases[] = {
        // An id above 255 would go out as another gamebase: refused, nothing sent.
        {"id above 255", "GAMEBASES = 300, 0, 3, 0;\n", -1, true, false},
        {"id 256", "GAMEBASES = 256, 0;\n", -1, true, false},
        // An empty list still selects 0 (which the server does not list).
        {"empty list", "", 0, false, false},
        // The largest id that fits goes out and is answered.
        {"id 255", "GAMEBASES = 255, 0;\n", 255, false, true},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        // Reported searches every report, so each case clears the reports first. Otherwise one
        // case's refusal would show up in the next.
        m_kReports.Clear();
        StartServer(Scenario(std::string("LOGINEXCHANGE = 1;\n") + kCase.pcGamebases));
        StartClient();
        Login()->StartLogin("alice", kLoginRoadPassword);
        // The success hook fires on the login result, before any selection. The 20 rounds that
        // follow give the selection time to reach the server.
        ASSERT_TRUE(RoundsUntil([this] { return Hooks().find("success;") != std::string::npos; }, 200));
        for (int i = 0; i < 20; ++i)
            Round();
        EXPECT_EQ(kCase.iSelected, LastLogin()->iSelected);
        EXPECT_EQ(kCase.bLogged, Reported("does not fit the selection: nothing is sent.",
                                          "CtLoginSystem::SelectGamebase Error !"));
        // The server lists it: the selection is answered.
        if (kCase.bListed)
            EXPECT_TRUE(LastLogin()->bSelectionListed);
        else
        {
            // The attempt ends by the time limit.
            ASSERT_TRUE(RoundsUntil([this] { return Hooks().find("failed") != std::string::npos; }, 500));
            EXPECT_EQ("success;failed 9;", Hooks());
            EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
        }
        // Same per-case teardown as in the failure table, in the same order.
        DropPeers();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pServer.reset();
    }
}

TEST_F(LoginRoad, ASelectionWithoutAMasterLoginStubEndsTheAttempt)
{
    // No server is started. The stage's master-login stub is gone when the selection is asked for.
    StartClient();
    // The selection fails at once, the failure hook gets code 6, and the report names the
    // gamebase.
    EXPECT_FALSE(Login()->GetLoginSystem()->SelectGamebase(3));
    EXPECT_EQ("failed 6;", Hooks());
    EXPECT_TRUE(Reported("no master-login stub to select gamebase 3 on: the login ends."));
}

TEST_F(LoginRoad, TheTestTextGoesToStandardOutput)
{
    StartClient();
    Nx::Login::SIMSG_TEST kTest;
    kTest.m_sText = "hello from the login server";
    // stdout is captured only around HandleMsg. The handler adds a newline after the text.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Login()->HandleMsg(&kTest, nullptr));
    EXPECT_EQ("hello from the login server\n", testing::internal::GetCapturedStdout());
}

TEST_F(LoginRoad, FactoryEntriesAndHandlersOfTheLoginSystem)
{
    // Records the key of each factory entry the system inserts during Initialize, then leaves the
    // insertion to the base class.
    class RecordingSystem : public Nx::Login::CtLoginSystem
    {
    public:
        std::vector<int> m_kKeys;

    protected:
        bool InsertEntry(TDsSerializableFactoryEntry* pEntry) override
        {
            m_kKeys.push_back(pEntry->GetKey());
            return CtLoginSystem::InsertEntry(pEntry);
        }
    };
    VSvCtClient kApp;
    RecordingSystem kSystem;
    kApp.RegisterSystem(&kSystem);
    ASSERT_TRUE(kSystem.Initialize());
    // Each key is the system id shifted left by 9, combined by OR with a message id. For example,
    // (3 << 9) | 1 = 1537, for messages 1, 3 and 4.
    EXPECT_EQ((std::vector<int>{(3 << 9) | 1, (3 << 9) | 3, (3 << 9) | 4}), kSystem.m_kKeys);
    EXPECT_EQ("LoginSystem", std::string(kSystem.GetName().GetBuffer()));
    EXPECT_EQ(3, kSystem.GetSystemID());
    // The table fills with the first message.
    Nx::Login::SLMSG_LOGIN_RESULT kIgnored;
    kIgnored.m_cResult = 0;
    // kIgnored only fills the table; its result is not checked. Handling it must still succeed.
    EXPECT_TRUE(kSystem.HandleMsg(&kIgnored, nullptr));
    // Four handlers, including id 492, which is not among the factory keys.
    EXPECT_EQ(4, kSystem.GetMsgFunctions().Count());
    for (int iID : {1, 492, 3, 4})
        EXPECT_TRUE(kSystem.GetMsgFunctions().Has(iID)) << iID;
    kApp.UnregisterSystem(&kSystem);
}

namespace
{
// A login host that records what its login system tells it.
class RecordingLoginHost : public Nx::Login::LoginStageHost
{
public:
    // With no connection and no stub, a SelectGamebase made through this host cannot proceed.
    VSvMasterLoginFromClientConnection* GetLoginConnection() const override { return nullptr; }
    TDsStub* GetLoginStub() const override { return nullptr; }
    // Only VERSION has a value, "5" by default. Every other key gets null.
    const TUtString* GetLoginConfigValue(const char* pcKey) override
    {
        return std::string(pcKey) == "VERSION" ? &m_sVersion : nullptr;
    }
    int GetGamebaseValue() const override { return 0; }
    void SetIdentityKey(int iKey) override { Note("key " + std::to_string(iKey)); }
    void CallOnLoginSuccess() override { Note("accepted"); }
    void SetClientAccountID(int iAccountID) override { Note("account " + std::to_string(iAccountID)); }
    void OnLoginSuccess(const TUtString& sAccount, const TUtString&) override
    {
        Note(std::string("success ") + sAccount.GetBuffer());
    }
    void SetFailureCode(int iCode) override { Note("code " + std::to_string(iCode)); }
    void OnLoginFailed(int iCode) override { Note("failed " + std::to_string(iCode)); }

    // Returns the tokens noted so far and leaves the log empty, so each check sees only its own
    // calls.
    std::string Take()
    {
        std::string s;
        s.swap(m_sCalls);
        return s;
    }
    TUtString m_sVersion{"5"};

private:
    // Appends each call as a token followed by ';', in the order the system makes them.
    void Note(const std::string& s) { m_sCalls += s + ";"; }
    std::string m_sCalls;
};
} // namespace

TEST(LoginHost, TheLoginSystemReachesItsStageOnlyThroughItsHost)
{
    VSvCtClient kApp;
    RecordingLoginHost kHost;
    Nx::Login::CtLoginSystem kSystem;
    // The host is set before the system is registered and initialized.
    kSystem.SetLoginHost(&kHost);
    kApp.RegisterSystem(&kSystem);
    ASSERT_TRUE(kSystem.Initialize());
    Nx::Login::SLMSG_LOGIN_RESULT kResult;
    kResult.m_iIdentityKey = 77;
    kResult.m_iAccountID = 1234;
    struct Case
    {
        int iResult;
        const char* pcCalls;
    };
    // An accepted result calls the host three times in a fixed order: key, success, account. The
    // two failures only set their codes, and result 9 reaches the host not at all.
    for (const Case& c : {Case{Nx::Login::LOGIN_RESULT_ACCEPTED, "key 77;accepted;account 1234;"},
                          Case{Nx::Login::LOGIN_RESULT_UNKNOWN_ACCOUNT, "code 1;"},
                          Case{Nx::Login::LOGIN_RESULT_VERSION, "code 4;"}, Case{9, ""}})
    {
        // The same message is reused; only its result byte changes from case to case.
        kResult.m_cResult = int8_t(c.iResult);
        EXPECT_TRUE(kSystem.HandleMsg(&kResult, nullptr));
        EXPECT_EQ(c.pcCalls, kHost.Take()) << c.iResult;
    }
    // 0x10005 = 0x10000 + 5, the base plus the host's VERSION "5".
    EXPECT_EQ(0x10005u, kSystem.GetLoginVersion());
    // The host has no master-login stub: the selection ends the login.
    EXPECT_FALSE(kSystem.SelectGamebase(3));
    // With no stub, the selection fails and is reported to the host with code 6.
    EXPECT_EQ("failed 6;", kHost.Take());

    // Without a host the results are dropped and the version has no
    // configuration.
    kSystem.SetLoginHost(nullptr);
    kResult.m_cResult = Nx::Login::LOGIN_RESULT_ACCEPTED;
    // Handling still succeeds with no host; the result simply reaches nobody.
    EXPECT_TRUE(kSystem.HandleMsg(&kResult, nullptr));
    EXPECT_FALSE(kSystem.SelectGamebase(3));
    EXPECT_EQ(0x10000u, kSystem.GetLoginVersion());
    EXPECT_EQ("", kHost.Take());
    kApp.UnregisterSystem(&kSystem);
}

TEST_F(LoginRoad, TheLoginStageIsItsSystemsHost)
{
    StartClient();
    // The stage is its system's login host and its feature host at once. The two pointers are
    // compared after the casts to those bases.
    EXPECT_EQ(static_cast<Nx::Login::LoginStageHost*>(Login()), Login()->GetLoginSystem()->GetLoginHost());
    EXPECT_EQ(static_cast<Nx::FeatureHost*>(Login()), Login()->GetLoginSystem()->GetFeatureHost());
}

TEST_F(LoginRoad, TheHeadlessPanelTakesTwoLinesAsTheButtonDoes)
{
    StartServer(Scenario("LOGINEXCHANGE = 2;\n"));
    StartClient();
    // The UI reads the read end of the pipe. Each Feed writes its bytes to the write end and then
    // runs one UI frame.
    int aiPipe[2];
    ASSERT_EQ(0, ::pipe(aiPipe));
    bool bClosed = false;
    {
        Nx::HeadlessUI kUI([&bClosed](bool) { bClosed = true; }, aiPipe[0]);
        auto Feed = [&](const std::string& s)
        {
            ASSERT_EQ(ssize_t(s.size()), ::write(aiPipe[1], s.data(), s.size()));
            kUI.OnFrame();
        };
        // Without the panel, lines are dropped.
        Feed("alice\n");
        // From here on, input lines go to the panel in pairs of account and password.
        kUI.InitLoginPanel(Login()->GetPanelHost());
        // An empty account line with a password fails with 7, without any login being sent.
        Feed("\npw\n");
        EXPECT_EQ("failed 7;", Hooks());
        // An account with an empty password line fails with 8.
        Feed("alice\r\n\n");
        EXPECT_EQ("failed 7;failed 8;", Hooks());
        // A line that comes in pieces is one line.
        Feed("ali");
        Feed("ce\n");
        // One complete line is only the account. Nothing is sent until the password line arrives.
        EXPECT_FALSE(Login()->IsWaiting());
        Feed(std::string(kLoginRoadPassword) + "\n");
        // The second line starts the login, and the logining hook runs at once.
        EXPECT_EQ("failed 7;failed 8;logining;", Hooks());
        EXPECT_TRUE(Login()->IsWaiting());
        ASSERT_TRUE(RoundsUntil([this] { return LastLogin() != nullptr; }, 200));
        EXPECT_EQ("alice", LastLogin()->sAccount);
        EXPECT_EQ(kLoginRoadPassword, LastLogin()->sPassword);
        // The headless UI reports progress changes under its own title.
        EXPECT_TRUE(Reported("progress 2060 (, 0).", "HeadlessUI:"));
        // The end of the input asks to close once the login under way has
        // settled (here: failed).
        ::close(aiPipe[1]);
        kUI.OnFrame();
        EXPECT_FALSE(bClosed);
        EXPECT_TRUE(kUI.StepPending());
        // Showing the failure settles the login, so the next frame calls the close callback.
        kUI.ShowLoginFailure(9);
        kUI.OnFrame();
        EXPECT_TRUE(bClosed);
        // The panel is released inside the block, before kUI is destroyed. The read end is closed
        // only after the UI is gone.
        kUI.ReleaseLoginPanel();
    }
    ::close(aiPipe[0]);
}

TEST_F(LoginRoad, AScriptWithoutOnLoginFailedEndsTheRunWithMinusOne)
{
    const struct
    {
        const char* pcName;
        // With a null script, the case removes the file and writes no new one.
        const char* pcScript; // null: no file
    } akCases[] = {
        {"missing", nullptr},
        {"no OnLoginFailed", "function Initialize() end function Finalize() end\n"
                             "function Update() end function OnMessage() end\n"},
        {"does not compile", "function OnLoginFailed( end"},
    };
    for (const auto& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcName);
        m_kReports.Clear();
        ::unlink((m_kDir / "ai/login.es").c_str());
        if (kCase.pcScript)
        {
            ASSERT_TRUE(dvtest::PutFile(m_kDir / "ai/login.es", kCase.pcScript));
        }
        // The client is built by hand, not by StartClient, so the library's own login maker from
        // RegisterLoginStage builds the stage in place of the test's maker.
        m_pEngine = new ClientTest::RecordingEngine(m_kCalls);
        m_pClient.reset(new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(m_pEngine)));
        ASSERT_TRUE(m_pClient->Initialize());
        gClient = m_pClient.get();
        Nx::RegisterLoginStage();
        m_kCalls.clear();
        // The first frame fails the stage's Initialize in all three cases. The run then quits with
        // -1, writes the report, and never shows the panel.
        Round();
        EXPECT_TRUE(m_pClient->GetQuit());
        EXPECT_EQ(-1, m_pClient->GetExitCode());
        EXPECT_TRUE(Reported("ok && path.c_str()", "CtLoginStage::Initialize Error !"));
        EXPECT_EQ(Calls{}, ClientTest::Only(m_kCalls, {"ui login panel"}));
        // The failed client is dropped before the next case builds another.
        DropPeers();
    }
}

TEST_F(LoginRoad, FromTheRegionStageTheRegionHearsTheUserLeaveForTheLogin)
{
    StartServer(kAtOnce);
    StartClient();
    const int iPort = m_pServer->GetMasterLoginPort();
    // The region stage is made the same way the login maker is, with the same server port.
    Nx::RegisterStageMaker(Nx::STAGE_REGION, [iPort]() { return std::make_unique<RegionStage>(iPort); });
    m_pClient->SetNextStage(Nx::STAGE_REGION);
    Round();
    ASSERT_EQ(Nx::STAGE_REGION, m_pClient->GetCurrentStageType());
    // Up to 600 rounds, that is 30 s at 50 ms, for the region stub to run.
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            TDsStub* p = m_pClient->GetStage()->GetRegionStub();
            return p && p->StubState() == TDsBase::TDS_SERVICE_RUNNING;
        },
        600));
    // The region server will record this id when the player leaves.
    m_pClient->GetStage()->SetPlayerID(5);
    // An entity the region stage holds goes with the switch.
    VSvCtEntitySystem* pOldEntities = m_pClient->GetStage()->GetEntitySystem();
    m_pClient->SetNextStage(Nx::STAGE_LOGIN);
    Round();
    ASSERT_NE(nullptr, Login());
    EXPECT_EQ(Nx::STAGE_REGION, m_pClient->GetPrevStageType());
    // Nothing was taken over: the login builds its own connections.
    EXPECT_EQ(nullptr, Login()->GetRegionStub());
    EXPECT_NE(pOldEntities, Login()->GetEntitySystem());
    // The login stage is the listener of its own new entity system.
    EXPECT_EQ(Login(), Login()->GetEntitySystem()->GetListener());
    ASSERT_TRUE(RoundsUntil([this] { return !Leaves(*m_pServer).empty(); }, 100));
    // Exactly one leave: player 5 with destination 2.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 2}}), Leaves(*m_pServer));
}

TEST_F(LoginRoad, FromOtherStagesNothingIsSentOrCleared)
{
    StartServer(kAtOnce);
    StartClient();
    const int iPort = m_pServer->GetMasterLoginPort();
    // A stage of another code that holds a region stub all the same.
    Nx::RegisterStageMaker(Nx::STAGE_LOBBY,
                           [iPort]() { return std::make_unique<RegionStage>(iPort, Nx::STAGE_LOBBY); });
    m_pClient->SetNextStage(Nx::STAGE_LOBBY);
    Round();
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            TDsStub* p = m_pClient->GetStage()->GetRegionStub();
            return p && p->StubState() == TDsBase::TDS_SERVICE_RUNNING;
        },
        600));
    m_pClient->SetNextStage(Nx::STAGE_LOGIN);
    Round();
    ASSERT_NE(nullptr, Login());
    // Twenty rounds (1 s) give any leave request time to reach the region server.
    for (int i = 0; i < 20; ++i)
        Round();
    EXPECT_TRUE(Leaves(*m_pServer).empty());
    // Entering from a stage that is not a region leaves the new entity system without a listener.
    EXPECT_EQ(nullptr, Login()->GetEntitySystem()->GetListener());
}
} // namespace

namespace
{
namespace fs = std::filesystem;

TEST_F(LoginRoad, TheSpawnedProgramLogsInFromItsInputAndNeverLogsThePassword)
{
    StartServer(Scenario("LOGINEXCHANGE = 1;\nGAMEBASES = 3, 0, 7, 70, 2, 20;\n"));
    // A sample install whose client logs in at this server with "VERSION" 12.
    const std::string sRoot = m_kDir / "inst";
    // The spawned program is started with the install root, the server's port and the account and
    // password to log in with.
    ClientTest::SpawnedClient kProgram;
    ASSERT_TRUE(kProgram.Start(sRoot, m_pServer->GetMasterLoginPort(), "alice", kLoginRoadPassword));
    const bool bReached = RoundsUntil(
        [&]
        { return kProgram.Log().find("Successfully connect to Select Gamebase ...") != std::string::npos; },
        3000, 10);
    // The end of its input ends the run.
    const int iExit = kProgram.Finish([this] { Round(); });
    const std::string& sOut = kProgram.Output();
    // The reach check waits until after Finish, so a failure still shows the whole log and the
    // program has ended.
    ASSERT_TRUE(bReached) << kProgram.Log();
    EXPECT_EQ(0, iExit);

    const LoginRecord* pLogin = LastLogin();
    ASSERT_NE(nullptr, pLogin);
    EXPECT_EQ("alice", pLogin->sAccount);
    EXPECT_EQ(kLoginRoadPassword, pLogin->sPassword);
    EXPECT_EQ(65548u, pLogin->uVersion);
    // The machine id the program sent is 16 characters long.
    EXPECT_EQ(16u, pLogin->sMachineID.size());
    EXPECT_EQ(3, pLogin->iSelected);
    // The hooks of the sample script, in order.
    EXPECT_NE(std::string::npos, sOut.find("OnLogining\nOnLoginSuccess\n")) << sOut;
    // The lobby stage follows: the login script ends, the lobby's starts.
    EXPECT_NE(std::string::npos, sOut.find("OnLoginSuccess\nFinalize\nInitialize\n")) << sOut;
    // Not one log file holds the password, nor does the standard output.
    for (const auto& kEntry : fs::directory_iterator(kProgram.LogFolder()))
        EXPECT_EQ(std::string::npos, dvtest::GetFile(kEntry.path().string()).find(kLoginRoadPassword))
            << kEntry.path();
    EXPECT_EQ(std::string::npos, sOut.find(kLoginRoadPassword));
    // The program's account database goes under its lobby folder.
    EXPECT_TRUE(fs::exists(sRoot + "/lobby/accounts/alice.db"));
}
} // namespace

namespace
{
// A list read into a message that held a longer one: the old bytes behind
// the new payload are not an entry.
TEST(LoginSystemList, AShortListDoesNotReadTheBytesOfAnEarlierOne)
{
    // Records each gamebase id that the list handler would select, and returns false so the road
    // goes no further.
    class WatchingSystem : public Nx::Login::CtLoginSystem
    {
    public:
        bool SelectGamebase(int iGamebaseID) override
        {
            m_kSelected.push_back(iGamebaseID);
            return false;
        }
        std::vector<int> m_kSelected;
    };
    FileReports kReports;
    TDsApp kApp;
    WatchingSystem kSystem;
    kApp.RegisterSystem(&kSystem);
    ASSERT_TRUE(kSystem.Initialize());

    Nx::Login::SLMSG_GAMEBASE_LIST kLong;
    // Two entries, 7 and 8. Serialized, they become the first case's bytes and fill the reused
    // message with a longer list.
    ASSERT_TRUE(kLong.WriteList({{7, 0}, {8, 0}}));
    TUtMemoryStream kWire(64);
    ASSERT_TRUE(kLong.SerializeTo(kWire));
    // The short one: count 2, then 8 bits where an entry needs 48.
    const uint8_t acShort[] = {0x10, 0x00, 0x00, 0x02, 0x09};
    struct Case
    {
        const char* pcName;
        std::vector<uint8_t> kBytes;
        std::vector<int> kSelected;
    };
    // The long list selects its first id, 7. The short one, read into the same message, selects
    // nothing, so the 8 left over is not an entry. A count alone selects 0, as an empty list does
    // on the road. No bytes select nothing.
    const Case akCases[] = {
        {"long", std::vector<uint8_t>(kWire.GetBuffer(), kWire.GetBuffer() + kWire.GetByteSize()), {7}},
        {"short after long", std::vector<uint8_t>(acShort, acShort + sizeof(acShort)), {}},
        {"count alone", {0x08, 0x00, 0x00, 0x00}, {0}},
        {"nothing", {0x00, 0x00, 0x00}, {}},
    };
    // One message serves all cases in order, so anything left from an earlier case would show up
    // in a later selection.
    Nx::Login::SLMSG_GAMEBASE_LIST kReused;
    for (const Case& kCase : akCases)
    {
        kSystem.m_kSelected.clear();
        // The bytes are copied because the stream is built over a mutable buffer.
        std::vector<uint8_t> kBytes = kCase.kBytes;
        // The stream is given the length both in bytes and in bits (size × 8).
        TUtMemoryStream kIn(kBytes.data(), int32_t(kBytes.size()), 0, uint32_t(kBytes.size() * 8));
        ASSERT_TRUE(kReused.SerializeFrom(kIn)) << kCase.pcName;
        EXPECT_TRUE(kApp.HandleMsg(&kReused, nullptr)) << kCase.pcName;
        EXPECT_EQ(kCase.kSelected, kSystem.m_kSelected) << kCase.pcName;
    }
    kApp.UnregisterSystem(&kSystem);
}
} // namespace
