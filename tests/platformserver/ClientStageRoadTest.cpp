// The client application against the local platform server: a stage that
// takes its region walks the whole connect road to play, once with the
// server in the test's own process and once against the spawned program.
#include "RoadStage.h"
#include "Server.h"

#include "testkit/RoadFixture.h"

#include "platform/Process.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

using namespace platformserver;

namespace
{
const char* const kClientStageRoadScenario = "SERVERMANAGERID = 3;\n"
                                             "GAMEBASEID = 9;\n"
                                             "COMMUNITYID = 4;\n"
                                             "ACCOUNTS = alice, 1001;\n"
                                             "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                             "SCENEOBJECTS = 11, 0, 5, 12, 1001, 6;\n";
const char* const kAllReady = "************All Ready Start to Play*************";

// Scans every report line collected so far for the text as a substring; with no reports, or no
// match, it gives false.
bool Reported(const FileReports& kReports, const char* pcText)
{
    for (const FileReport& r : kReports.All())
        if (r.sText.find(pcText) != std::string::npos)
            return true;
    return false;
}

typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

// One client stage at most; the fixture's rounds reach it only through the DropPeers and StepPeers
// hooks below.
class ClientStageRoadTest : public RoadFixture
{
protected:
    void DropPeers() override { m_pStage.reset(); }
    // Before LogIn has made a stage, rounds step the server alone.
    void StepPeers(float fDt) override
    {
        if (m_pStage)
            m_pStage->Step(m_iCount, fDt);
    }

    // The stage logs in as the login feature starts it.
    void LogIn(int iMasterLoginPort)
    {
        // A second LogIn replaces the first stage, dropping its connections with it.
        m_pStage = std::make_unique<RegionStage>(iMasterLoginPort);
        ASSERT_TRUE(m_pStage->Initialize());
        ASSERT_TRUE(m_pStage->GetMasterLoginConnection()->Go(false, false, true, true));
    }
    // Holds the report lines that Reported searches for the ready banner and the scene line.
    FileReports m_reports;
    std::unique_ptr<RegionStage> m_pStage;
};
} // namespace

TEST_F(ClientStageRoadTest, InProcessTheStageReachesPlayWithTheServersIds)
{
    std::string sError;
    // Every id checked below comes from this scenario: manager 3, gamebase 9, region instance 6
    // and region 7, account 1001.
    ASSERT_TRUE(ParseScenario(kClientStageRoadScenario, "stage.cfg", m_kScenario, sError)) << sError;
    m_pServer = Start(m_kScenario, sError);
    ASSERT_TRUE(m_pServer) << sError;
    // The stage logs in only once the server reports ready, so its first connect finds the master
    // login port listening.
    ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));

    LogIn(m_pServer->GetMasterLoginPort());
    ASSERT_TRUE(RoundsUntil([this] { return Reported(m_reports, kAllReady); }));
    EXPECT_EQ(1001, m_pStage->GetAccountID());
    EXPECT_EQ(3, m_pStage->GetServerManagerStub()->StubID());
    EXPECT_EQ(9, m_pStage->GetGamebaseID());
    EXPECT_EQ(9, m_pStage->GetGamebaseStub()->StubID());
    // The client id is given by the server, so only its being nonzero and known to the server's
    // directory is checked.
    EXPECT_NE(0, m_pStage->GetClientID());
    EXPECT_NE(nullptr, m_pServer->GetDirectory().FindClient(m_pStage->GetClientID()));
    EXPECT_EQ(6, m_pStage->GetRegionInstanceID());
    EXPECT_EQ(7, m_pStage->GetRegionID());
    EXPECT_TRUE(Reported(m_reports, "Get Scene information Name:Plaza, ID:7, File:scene/plaza.scn"));
    // Nobody was refused on the way.
    EXPECT_EQ(0, m_pServer->GetServerManager().GetRefusalCount());
    EXPECT_EQ(0, m_pServer->GetGamebase().GetRefusalCount());
    EXPECT_EQ(0, m_pServer->GetRegion(0).GetRefusalCount());
    EXPECT_EQ(0, m_pServer->GetCommunity().GetRefusalCount());
    // The region's scene map connects with its objects.
    ASSERT_TRUE(RoundsUntil([this] { return m_pStage->SceneConnected(); }));
}

#ifdef DV_PLATFORMSERVER_PATH
TEST_F(ClientStageRoadTest, AgainstTheProgramTheStageReachesPlay)
{
    dvtest::ScratchFolder kDir("dv_clientstage");
    ASSERT_TRUE(dvtest::PutFile(kDir / "scenario.cfg", kClientStageRoadScenario));
    plat::ProcessPipes kPipes;
    kPipes.bInput = true;
    kPipes.bOutput = true;
    // The program gets the same scenario from a file, with piped input and output: its output
    // announces the ports, and closing its input ends it.
    const plat::ProcessId pid = plat::StartProcess(
        DV_PLATFORMSERVER_PATH,
        {"--scenario", kDir / "scenario.cfg", "--install", DV_SOURCE_DIR "/data", "--log", kDir / "log"},
        nullptr, kPipes);
    ASSERT_NE(0, pid);
    std::string sLine;
    // Bounded: a loaded machine with the sanitizers is slow to start.
    const bool bReady = plat::ReadLine(kPipes.iOutput, sLine, 60000);
    int iLogin = 0, iManager = 0;
    // Both ports must parse; the test then uses only the master login port.
    if (bReady &&
        std::sscanf(sLine.c_str(), "READY master-login=%d server-manager=%d", &iLogin, &iManager) == 2)
    {
        LogIn(iLogin);
        // At most a minute of real time.
        EXPECT_TRUE(RoundsUntil([this] { return Reported(m_reports, kAllReady); }, 30000, 2));
        EXPECT_EQ(1001, m_pStage->GetAccountID());
        EXPECT_EQ(6, m_pStage->GetRegionInstanceID());
        EXPECT_TRUE(RoundsUntil([this] { return m_pStage->SceneConnected(); }, 30000, 2));
        // The stage goes before the program's input closes, so its links are dropped while the
        // server still runs.
        m_pStage.reset();
    }
    else
        ADD_FAILURE() << "no READY line: " << sLine;
    // Its input closed, the program ends by itself.
    close(kPipes.iInput);
    // Starting at -1 makes the check below fail if no exit code is written back.
    int iExit = -1;
    plat::WaitProcess(pid, true, &iExit);
    close(kPipes.iOutput);
    // Zero means the program ended on its own after its input closed.
    EXPECT_EQ(0, iExit);
}
#endif
