// client.exe and the platform server program, each a process of its own on
// 127.0.0.1: the login and a room typed on the client's standard input take
// the client through the lobby into the sample room, whose script (named by
// the sample world table) prints its hooks' lines; the end of the input in
// the room only reaches the room script's "OnExit".
#include "testkit/ChildProcess.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// A program the build did not make fails the tests that run it.
#ifndef DV_CLIENT_PATH
#define DV_CLIENT_PATH ""
#endif
#ifndef DV_PLATFORMSERVER_PATH
#define DV_PLATFORMSERVER_PATH ""
#endif

namespace
{
namespace fs = std::filesystem;

const char* const kRoomPassword = "Pw-room-1001";
const int kWaitMs = 60000;

// Room 1001 of the sample tables admits alice, whose player meets Ann there.
std::string RoomScenario()
{
    return "MASTERLOGINPORT = 0;\n"
           "SERVERMANAGERPORT = 0;\n"
           "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
           "LOGINEXCHANGE = 1;\n"
           "ACCOUNTS = alice, 1001, \"" +
           std::string(kRoomPassword) +
           "\", 1;\n"
           "GAMEBASES = 3, 0;\n"
           "PLAYERS = 5, 1001, \"Alice\", 12, 1, 3, 0, 500, 70, 1001,\n"
           "          7, 0, \"Ann\", 3, 2, 0, 0, 10, 0, 1001;\n"
           "ENTERRESULTS = 1001, 0;\n";
}

bool IsRunnable(const char* pcPath)
{
    return pcPath[0] != 0 && ::access(pcPath, X_OK) == 0;
}

class RoomProgram : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        ASSERT_TRUE(IsRunnable(DV_CLIENT_PATH)) << "client.exe was not built: \"" << DV_CLIENT_PATH << "\"";
        ASSERT_TRUE(IsRunnable(DV_PLATFORMSERVER_PATH))
            << "platformserver was not built: \"" << DV_PLATFORMSERVER_PATH << "\"";
        if (const char* pc = std::getenv("DISPLAY"))
            m_sDisplay = pc;
        ::unsetenv("DISPLAY");
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        m_pSpace.reset(new dvtest::ScopedIpcNamespace());
        Put(P("scenario.cfg"), RoomScenario());
        m_pServer.reset(new dvtest::PlatformServerProcess(DV_PLATFORMSERVER_PATH, P("scenario.cfg"),
                                                          DV_SOURCE_DIR "/data", P("serverlog")));
        ASSERT_NE(0, m_pServer->GetLoginPort()) << "no READY line: " << m_pServer->GetFirstLine();
        // The sample install, its game 1001 up to date.
        fs::create_directories(P("inst/games/1001"));
        for (const char* pcFolder : {"lobby", "config", "table"})
            fs::copy(std::string(DV_INSTALL_DIR "/") + pcFolder, P(std::string("inst/") + pcFolder),
                     fs::copy_options::recursive);
        Put(P("inst/gameversion.log"), "games/1001 = \"0123456789abcdef0123456789abcdef\";\n");
        Put(P("inst/games/1001/version.log"), "DataVersion = \"0123456789abcdef0123456789abcdef\";\n");
        Put(P("inst/lobby/config/client.cfg"), "MasterLoginServerConnectAddress = 127.0.0.1;\n"
                                               "MasterLoginServerConnectPort = " +
                                                   std::to_string(m_pServer->GetLoginPort()) + ";\n");
    }
    void TearDown() override
    {
        m_pClient.reset();
        if (m_pServer)
        {
            EXPECT_EQ(0, m_pServer->Finish());
        }
        m_pServer.reset();
        m_pSpace.reset();
        if (!m_sDisplay.empty())
            ::setenv("DISPLAY", m_sDisplay.c_str(), 1);
        ScratchTest::TearDown();
    }
    int Expect(const std::string& sLine, size_t uFrom = 0)
    {
        const int i = m_pClient->WaitFor(sLine, kWaitMs, uFrom);
        EXPECT_LE(0, i) << "no line \"" << sLine << "\" in:\n" << m_pClient->Output();
        return i;
    }

    std::string m_sDisplay;
    std::unique_ptr<dvtest::ScopedIpcNamespace> m_pSpace;
    std::unique_ptr<dvtest::PlatformServerProcess> m_pServer;
    std::unique_ptr<dvtest::ChildProcess> m_pClient;
};
} // namespace

TEST_F(RoomProgram, TheThirdLineTakesTheClientIntoTheRoomWhoseScriptPrints)
{
    m_pClient.reset(new dvtest::ChildProcess());
    ASSERT_TRUE(m_pClient->Start(DV_CLIENT_PATH, {"zr/game"}, P("inst/lobby").c_str()));
    ASSERT_TRUE(m_pClient->Write("alice\n" + std::string(kRoomPassword) + "\n1001\n"));
    const int iLobby = Expect("OnMainPlayerUpdate");
    ASSERT_LE(0, iLobby);
    // The room's script: its Initialize, then both players.
    const int iRoom = Expect("room Initialize", size_t(iLobby));
    ASSERT_LE(0, iRoom);
    const int iFirst = Expect("room OnPlayerEnter", size_t(iRoom));
    ASSERT_LE(0, iFirst);
    EXPECT_LE(0, Expect("room OnPlayerEnter", size_t(iFirst) + 1));
    // The end of the input reaches "OnExit" only: the client stays.
    m_pClient->CloseInput();
    EXPECT_LE(0, Expect("room OnExit", size_t(iRoom)));
    EXPECT_TRUE(m_pClient->RunsFor(500));
}
