// client.exe and the platform server program, each a process of its own on
// 127.0.0.1: the login and a room typed on the client's standard input take
// the client through the lobby into the sample room, whose script (named by
// the sample world table) prints its hooks' lines; the end of the input in
// the room only reaches the room script's "OnExit".
#include "HeadlessClientFixture.h"

#include "testkit/SampleInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

const char* const kRoomPassword = "Pw-room-1001";

// Room 1001 of the sample tables admits alice, whose player meets Ann there.
std::string RoomScenario()
{
    return dvtest::AliceScenario(kRoomPassword,
                                 "5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001,\n"
                                 "          7, 0, \"Ann\", 3, 2, 0, 0, 10, 0, 1001",
                                 "ENTERRESULTS = 1001, 0;\n");
}

class RoomProgram : public HeadlessClientTest
{
protected:
    void SetUp() override
    {
        // The sample install, its game 1001 up to date.
        PrepareRoad(RoomScenario(), {"1001"});
    }
};
} // namespace

TEST_F(RoomProgram, TheThirdLineTakesTheClientIntoTheRoomWhoseScriptPrints)
{
    StartClient();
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

namespace
{
// The sample room script with one hook's body replaced by an endless loop
// after its line, and a budget of one second in the settings script.
void LoopInHook(const std::string& sHook, const std::string& sLobby)
{
    std::string sScript = dvtest::GetFile(DV_SOURCE_DIR "/data/lobby/script/doudizhu.es");
    sScript += "\nfunction " + sHook + "() print(\"room " + sHook + " loops\") while true do end end\n";
    dvtest::PutFile(sLobby + "/script/doudizhu.es", sScript);
    dvtest::PutFile(sLobby + "/globals.es",
                    dvtest::GetFile(sLobby + "/globals.es") + "\noption.scriptbudget = 1\n");
}
} // namespace

// A room script that never returns from a hook is ended within its budget with
// a line naming the script and the hook; the client keeps running: the room
// hears its players and the end of the input.
TEST_F(RoomProgram, EndlessRoomHooksAreEndedAndTheClientStays)
{
    for (const char* pcHook : {"Initialize", "Update"})
    {
        SCOPED_TRACE(pcHook);
        if (std::string(pcHook) == "Update")
        {
            // A fresh client in a fresh copy of the install.
            m_pClient.reset();
            fs::remove_all(P("inst"));
            ASSERT_NO_FATAL_FAILURE(CopyInstall("", {"1001"}));
        }
        LoopInHook(pcHook, P("inst/lobby"));
        StartClient();
        ASSERT_TRUE(m_pClient->Write("alice\n" + std::string(kRoomPassword) + "\n1001\n"));
        const int iLoop = Expect("room " + std::string(pcHook) + " loops");
        ASSERT_LE(0, iLoop);
        const int iEnded = Expect("Lua Err Message: script script/doudizhu.es, function " +
                                      std::string(pcHook) + ": ended past its budget of 1 s",
                                  size_t(iLoop));
        ASSERT_LE(0, iEnded);
        EXPECT_LE(0, Expect("room OnPlayerEnter", size_t(iLoop)));
        m_pClient->CloseInput();
        EXPECT_LE(0, Expect("room OnExit", size_t(iLoop)));
        EXPECT_TRUE(m_pClient->RunsFor(500));
    }
}

// The lobby's own check refuses a room whose world row names no match row:
// the refusal's box is the answer to the room line, so the client ends with
// 0 once its input has ended, as after any other settled step.
TEST_F(RoomProgram, ARoomTheTablesCannotEnterIsRefusedWithABoxAndTheClientEnds)
{
    // World row 1004 names the match table, which has no row for it.
    std::string sWorld = Get(P("inst/table/world.tab"));
    const size_t uCount = sWorld.find("Dimension: 2,2,6");
    ASSERT_NE(std::string::npos, uCount);
    sWorld.replace(uCount, 16, "Dimension: 2,3,6");
    while (!sWorld.empty() && (sWorld.back() == '\n' || sWorld.back() == '\r'))
        sWorld.pop_back();
    sWorld += ",\n\"1004\",\"1.0\",\"1\",\"100\",\"matchlist\",\"script/doudizhu.es\"\n";
    Put(P("inst/table/world.tab"), sWorld);

    // A plain locale: the client's lines come in UTF-8.
    const char* pcLocale = std::getenv("LC_ALL");
    const std::string sLocale = pcLocale ? pcLocale : "";
    ::setenv("LC_ALL", "C", 1);
    StartClient();
    if (pcLocale)
        ::setenv("LC_ALL", sLocale.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    ASSERT_TRUE(m_pClient->Write("alice\n" + std::string(kRoomPassword) + "\n1004\n"));
    m_pClient->CloseInput();
    const int iExit = m_pClient->Finish(kWaitMs);
    EXPECT_EQ(0, iExit) << m_pClient->Output() << "\nlog:\n" << LogText();
    // The box with the general refusal text.
    EXPECT_LE(0, m_pClient->WaitFor(u8"message box 提示: 进入房间失败。", 0)) << m_pClient->Output();
    EXPECT_NE(std::string::npos, LogText().find("pEntry: room 1004 has no row in match table"));
    // No room was entered.
    EXPECT_EQ(-1, m_pClient->WaitFor("room Initialize", 0));
}
