// client.exe and the platform server program, each a process of its own on
// 127.0.0.1: the login typed on the client's standard input and the road to
// the lobby script's lines, refusals that keep the login stage, and no file
// the client writes, nor its output, holding the password.
#include "HeadlessClientFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char* const kClientRoadPassword = "Pw-road-4711";

// Alice logs in by the exchange with her password; her player has data for
// the gamebase to send. A login version below 65548 ("VERSION" 12) is refused.
std::string ClientRoadScenario()
{
    return "MASTERLOGINPORT = 0;\n"
           "SERVERMANAGERPORT = 0;\n"
           "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
           "LOGINEXCHANGE = 1;\n"
           "MINIMUMVERSION = 65548;\n"
           "ACCOUNTS = alice, 1001, \"" +
           std::string(kClientRoadPassword) +
           "\", 1;\n"
           "GAMEBASES = 3, 0;\n"
           "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 9;\n";
}

class ClientRoad : public HeadlessClientTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartServer(ClientRoadScenario()));
        MakeInstall(12);
    }
    // The install, logging in at the server with this "VERSION".
    void MakeInstall(int iVersion) { CopyInstall("VERSION = " + std::to_string(iVersion) + ";\n"); }
    void Type(const std::string& sAccount, const std::string& sPassword)
    {
        ASSERT_TRUE(m_pClient->Write(sAccount + "\n" + sPassword + "\n"));
    }
    // Every file below the install that holds the text.
    std::vector<std::string> FilesHolding(const std::string& sText) const
    {
        std::vector<std::string> vecFound;
        for (const auto& kEntry : fs::recursive_directory_iterator(P("inst")))
            if (kEntry.is_regular_file() && Get(kEntry.path().string()).find(sText) != std::string::npos)
                vecFound.push_back(kEntry.path().string());
        return vecFound;
    }
};

TEST_F(ClientRoad, TheLoginFromStandardInputReachesTheLobby)
{
    StartClient();
    // The login script runs before the input is read.
    ASSERT_LE(0, Expect("Initialize"));
    Type("alice", kClientRoadPassword);
    const int iSuccess = Expect("OnLoginSuccess");
    ASSERT_LE(0, iSuccess);
    EXPECT_EQ("OnLogining", m_pClient->Lines()[size_t(iSuccess) - 1]);
    // The login stage goes, the lobby's script starts and hears the player
    // data the gamebase sends.
    const int iLobby = Expect("Initialize", size_t(iSuccess));
    ASSERT_LE(0, iLobby);
    EXPECT_EQ("Finalize", m_pClient->Lines()[size_t(iLobby) - 1]);
    EXPECT_LE(0, Expect("OnMainPlayerUpdate", size_t(iLobby)));
    // The end of its input ends the run.
    EXPECT_EQ(0, m_pClient->Finish()) << m_pClient->Output();
    // The account's own database was opened.
    EXPECT_TRUE(fs::exists(P("inst/lobby/accounts/alice.db")));
}

TEST_F(ClientRoad, AWrongPasswordFailsWithTwoAndKeepsTheLoginStage)
{
    StartClient();
    ASSERT_LE(0, Expect("Initialize"));
    Type("alice", "not-the-password");
    const int iFailed = Expect("OnLoginFailed 2");
    ASSERT_LE(0, iFailed);
    // Still the login stage: its script printed nothing more (no Finalize,
    // no lobby), and its panel takes the next attempt.
    EXPECT_TRUE(m_pClient->RunsFor(500));
    // The script's line, then the failure's text from the text table.
    const std::vector<std::string> vecLines = m_pClient->Lines();
    ASSERT_EQ(4u, vecLines.size()) << m_pClient->Output();
    EXPECT_EQ((std::vector<std::string>{"Initialize", "OnLogining", "OnLoginFailed 2"}),
              std::vector<std::string>(vecLines.begin(), vecLines.begin() + 3));
    EXPECT_EQ(0u, vecLines[3].rfind("login failed (code 2): ", 0)) << vecLines[3];
    Type("alice", kClientRoadPassword);
    const int iSuccess = Expect("OnLoginSuccess", size_t(iFailed));
    ASSERT_LE(0, iSuccess);
    EXPECT_LE(0, Expect("OnMainPlayerUpdate", size_t(iSuccess)));
    EXPECT_EQ(0, m_pClient->Finish()) << m_pClient->Output();
}

TEST_F(ClientRoad, AnOlderVersionIsRefusedWithFour)
{
    fs::remove_all(P("inst"));
    MakeInstall(11);
    StartClient();
    ASSERT_LE(0, Expect("Initialize"));
    Type("alice", kClientRoadPassword);
    EXPECT_LE(0, Expect("OnLoginFailed 4"));
    EXPECT_EQ(0, m_pClient->Finish()) << m_pClient->Output();
}

// The lobby script is data: one the lobby cannot run ends the client with -1
// and a log line naming it, after the login succeeded.
TEST_F(ClientRoad, ALobbyScriptThatCannotRunEndsTheClientWithMinusOne)
{
    struct Case
    {
        const char* pcName;
        const char* pcScript; // null: no lobby script
    };
    const Case akCases[] = {
        {"missing", nullptr},
        {"broken", "function Initialize(\n"},
    };
    for (const Case& kCase : akCases)
    {
        fs::remove_all(P("inst"));
        MakeInstall(12);
        if (kCase.pcScript)
            Put(P("inst/lobby/ai/lobby.es"), kCase.pcScript);
        else
            fs::remove(P("inst/lobby/ai/lobby.es"));
        StartClient();
        ASSERT_LE(0, Expect("Initialize")) << kCase.pcName;
        Type("alice", kClientRoadPassword);
        EXPECT_LE(0, Expect("OnLoginSuccess")) << kCase.pcName;
        // It ends by itself, its input still open.
        EXPECT_FALSE(m_pClient->RunsFor(kWaitMs)) << kCase.pcName;
        EXPECT_EQ(255, m_pClient->Finish()) << kCase.pcName;
        EXPECT_NE(std::string::npos, LogText().find("the lobby script \"ai/lobby.es\""))
            << kCase.pcName << LogText();
        EXPECT_EQ(-1, m_pClient->WaitFor("OnMainPlayerUpdate", 0)) << kCase.pcName;
    }
}

TEST_F(ClientRoad, NoFileTheClientWritesHoldsThePassword)
{
    StartClient();
    ASSERT_LE(0, Expect("Initialize"));
    // A refused attempt, then the accepted one.
    Type("alice", std::string(kClientRoadPassword) + "x");
    ASSERT_LE(0, Expect("OnLoginFailed 2"));
    Type("alice", kClientRoadPassword);
    ASSERT_LE(0, Expect("OnMainPlayerUpdate"));
    EXPECT_EQ(0, m_pClient->Finish());
    // The logs are there, with the login in them.
    const std::string sLog = LogText();
    EXPECT_NE(std::string::npos, sLog.find("login of alice")) << sLog;
    EXPECT_EQ(std::vector<std::string>(), FilesHolding(kClientRoadPassword));
    EXPECT_EQ(std::string::npos, m_pClient->Output().find(kClientRoadPassword));
}
} // namespace
