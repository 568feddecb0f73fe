// The platform server as a program, started as the tests and the main job
// start it: the READY line on its output, its ports on 127.0.0.1 only, its
// logs, a clean end on SIGTERM or when its input closes, the answers to its
// input's commands, and the refusal of a missing or malformed scenario.
#include "platform/Process.h"

#include "testkit/ChildProcess.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#ifdef DV_PLATFORMSERVER_PATH
namespace
{
const char* const kProgramScenario = "MASTERLOGINPORT = 0;\nSERVERMANAGERPORT = 0;\nSERVERMANAGERID = 1;\n"
                                     "GAMEBASEID = 1;\nCOMMUNITYID = 1;\nACCOUNTS = alice, 1001;\n"
                                     "REGIONS = 1, 1, \"Plaza\", \"scene/plaza.scn\";\n";

struct Started
{
    plat::ProcessId pid = 0;
    plat::ProcessPipes kPipes;
};

Started StartServer(const dvtest::ScratchFolder& kDir, const std::string& sScenario,
                    const std::string& sInstall = DV_SOURCE_DIR "/data")
{
    Started s;
    s.kPipes.bInput = true;
    s.kPipes.bOutput = true;
    s.pid = plat::StartProcess(DV_PLATFORMSERVER_PATH,
                               {"--scenario", sScenario, "--install", sInstall, "--log", kDir / "log"},
                               nullptr, s.kPipes);
    return s;
}

int Finish(Started& s)
{
    if (s.kPipes.iInput >= 0)
        close(s.kPipes.iInput);
    int iExit = -1;
    plat::WaitProcess(s.pid, true, &iExit);
    if (s.kPipes.iOutput >= 0)
        close(s.kPipes.iOutput);
    return iExit;
}

// The local addresses (hex "0100007F:1F90") of the listening TCP sockets.
std::set<std::string> ListeningAddresses()
{
    std::set<std::string> kOut;
    for (const char* pcFile : {"/proc/net/tcp", "/proc/net/tcp6"})
    {
        std::ifstream in(pcFile);
        std::string sLine;
        std::getline(in, sLine);
        while (std::getline(in, sLine))
        {
            std::istringstream is(sLine);
            std::string sSlot, sLocal, sRemote, sState;
            is >> sSlot >> sLocal >> sRemote >> sState;
            if (sState == "0A")
                kOut.insert(sLocal);
        }
    }
    return kOut;
}

std::string Hex(int iPort)
{
    char ac[8];
    std::snprintf(ac, sizeof(ac), "%04X", iPort);
    return ac;
}

class ProgramTest : public ::testing::Test
{
protected:
    // Starts the server on the scenario (by default the good one) and reads
    // its first line.
    void StartReady(Started& s, std::string& sLine, const std::string& sScenario = kProgramScenario,
                    const std::string& sInstall = DV_SOURCE_DIR "/data")
    {
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "scenario.cfg", sScenario));
        s = StartServer(m_kDir, m_kDir / "scenario.cfg", sInstall);
        ASSERT_NE(s.pid, 0);
        // Bounded: a loaded machine with the sanitizers is slow to start.
        ASSERT_TRUE(plat::ReadLine(s.kPipes.iOutput, sLine, 60000)) << sLine;
    }

    // Each command on its input, and its answer on the output.
    static void ExpectAnswers(Started& s, const std::vector<std::pair<std::string, std::string>>& kCases)
    {
        std::string sLine;
        for (const auto& kCase : kCases)
        {
            SCOPED_TRACE(kCase.first.substr(0, 40));
            const std::string sCommand = kCase.first + "\n";
            ASSERT_EQ(write(s.kPipes.iInput, sCommand.data(), sCommand.size()), ssize_t(sCommand.size()));
            ASSERT_TRUE(plat::ReadLine(s.kPipes.iOutput, sLine, 60000)) << sLine;
            EXPECT_EQ(sLine, kCase.second);
        }
    }
    // A copy of the sample install's tables and keys in the scratch folder.
    std::string CopyInstall()
    {
        namespace fs = std::filesystem;
        const fs::path kInstall = fs::path(m_kDir / "install");
        fs::create_directories(kInstall);
        fs::copy(DV_SOURCE_DIR "/data/table", kInstall / "table");
        fs::copy(DV_SOURCE_DIR "/data/config", kInstall / "config");
        return kInstall.string();
    }
    // The text's first sFrom replaced by sTo; false without one.
    static bool Replace(std::string& sText, const std::string& sFrom, const std::string& sTo)
    {
        const size_t u = sText.find(sFrom);
        if (u == std::string::npos)
            return false;
        sText.replace(u, sFrom.size(), sTo);
        return true;
    }

    dvtest::ScratchFolder m_kDir{"dv_platformserver"};
};
} // namespace

TEST_F(ProgramTest, ReadyLineLoopbackPortsLogsAndACleanEndOnSigterm)
{
    Started s;
    std::string sLine;
    ASSERT_NO_FATAL_FAILURE(StartReady(s, sLine));
    int iLogin = 0, iManager = 0;
    ASSERT_EQ(std::sscanf(sLine.c_str(), "READY master-login=%d server-manager=%d", &iLogin, &iManager), 2)
        << sLine;
    EXPECT_GT(iLogin, 0);
    EXPECT_GT(iManager, 0);
    EXPECT_NE(iLogin, iManager);

    // Every port of the program listens on 127.0.0.1 and nowhere else.
    const std::set<std::string> kListening = ListeningAddresses();
    for (int iPort : {iLogin, iManager})
    {
        SCOPED_TRACE(iPort);
        EXPECT_TRUE(kListening.count("0100007F:" + Hex(iPort)));
        for (const std::string& sAddress : kListening)
        {
            const bool bThisPort =
                sAddress.size() > 5 && sAddress.substr(sAddress.size() - 5) == ":" + Hex(iPort);
            EXPECT_TRUE(!bThisPort || sAddress == "0100007F:" + Hex(iPort)) << sAddress;
        }
    }

    ASSERT_EQ(kill(pid_t(s.pid), SIGTERM), 0);
    int iExit = -1;
    ASSERT_TRUE(plat::WaitProcess(s.pid, true, &iExit));
    EXPECT_EQ(iExit, 0);
    close(s.kPipes.iInput);
    close(s.kPipes.iOutput);
    const std::string sLog = dvtest::GetFile(m_kDir / "log/platformserver.log");
    EXPECT_NE(sLog.find("ready"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("stopped by a signal"), std::string::npos) << sLog;
}

TEST_F(ProgramTest, ClosingTheInputEndsIt)
{
    Started s;
    std::string sLine;
    ASSERT_NO_FATAL_FAILURE(StartReady(s, sLine));
    EXPECT_EQ(sLine.rfind("READY ", 0), 0u) << sLine;
    EXPECT_EQ(Finish(s), 0);
    EXPECT_NE(dvtest::GetFile(m_kDir / "log/platformserver.log").find("standard input closed"),
              std::string::npos);
}

// Each line of its input is answered on its output (and logged): granted,
// refused with the reason, or why it is no command. A line far too long is
// dropped to its end, so its tail is never taken for a command.
TEST_F(ProgramTest, InputCommandsAreAnsweredOnItsOutput)
{
    // Account 1001 has bags 0 and 1 of one slot each; item type 1001 lies in
    // bag 0. The sample items all lie in bag 0: this install's copy of the
    // tables puts 2002 in bag 2, which no account has.
    const std::string sInstall = CopyInstall();
    std::string sItems = dvtest::GetFile(sInstall + "/table/items.tab");
    ASSERT_TRUE(Replace(sItems, "\"2002\",\"1\",\"100\",\"0\",\"1\",\"0\",",
                        "\"2002\",\"1\",\"100\",\"0\",\"1\",\"2\","));
    ASSERT_TRUE(dvtest::PutFile(sInstall + "/table/items.tab", sItems));
    Started s;
    std::string sLine;
    ASSERT_NO_FATAL_FAILURE(StartReady(
        s, sLine, std::string(kProgramScenario) + "ITEMBAGS = 1001, 0, 1, 1001, 1, 1;\n", sInstall));
    ASSERT_EQ(sLine.rfind("READY ", 0), 0u) << sLine;
    const std::string sCommands = "the commands are \"grant <account> <item type> <count>\" or \"reward "
                                  "<account> <reward id> <value>\"";
    ExpectAnswers(
        s, {
               {"grant 1001 1001 4", "grant 1001 1001 4: granted"},
               {"grant 1001 1001 4294967295", "grant 1001 1001 4294967295: refused: no free slot in bag 0, "
                                              "or the count would pass 4294967295"},
               {"grant 1001 1001 0", "grant 1001 1001 0: refused: a count of 0"},
               {"grant 1001 4242 1",
                "grant 1001 4242 1: refused: item type 4242 has no item information in the install's tables"},
               {"grant 1002 1001 1",
                "grant 1002 1001 1: refused: account 1002 has no item bag in the scenario (ITEMBAGS)"},
               {"grant 1001 2002 1",
                "grant 1001 2002 1: refused: item type 2002 lies in bag 2, which account 1001 "
                "does not have (ITEMBAGS)"},
               {"reward 1002 2 5",
                "reward 1002 2 5: refused: account 1002 has no item bag in the scenario (ITEMBAGS)"},
               {"dance", "unknown command \"dance\": " + sCommands},
               {std::string(300, 'x'), "unknown command of 300 bytes: " + sCommands},
               // Read in pieces of 256 bytes: dropped once it passes them, the rest skipped.
               {std::string(600, 'x'), "a line of more than 256 bytes dropped: " + sCommands},
               {"grant 1001 1001 0", "grant 1001 1001 0: refused: a count of 0"},
           });
    EXPECT_EQ(Finish(s), 0);
    const std::string sLog = dvtest::GetFile(m_kDir / "log/platformserver.log");
    EXPECT_NE(sLog.find("grant 1001 1001 4: granted"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("unknown command \"dance\""), std::string::npos) << sLog;
}

TEST_F(ProgramTest, AMissingOrMalformedScenarioEndsItNamingFileAndLine)
{
    const dvtest::ScratchFolder& kDir = m_kDir;
    ASSERT_TRUE(dvtest::PutFile(kDir / "bad.cfg", std::string(kProgramScenario) + "\nWORLDTIME = noon;\n"));
    struct Case
    {
        std::string sFile;
        std::string sMessage;
    } const kCases[] = {
        {kDir / "missing.cfg", kDir / "missing.cfg" + ":0: cannot be read"},
        {kDir / "bad.cfg", kDir / "bad.cfg" + ":9: WORLDTIME: 'noon' is not a number"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.sFile);
        Started s = StartServer(kDir, c.sFile);
        ASSERT_NE(s.pid, 0);
        std::string sLine;
        EXPECT_FALSE(plat::ReadLine(s.kPipes.iOutput, sLine, 60000)); // no READY: the output closes
        EXPECT_EQ(Finish(s), 2);
        EXPECT_NE(dvtest::GetFile(kDir / "log/platformserver.log").find(c.sMessage), std::string::npos);
    }
}

// A bad command line ends it with 1 before it reads or makes anything: the
// first line of its standard error says what is wrong, naming the option,
// and the usage follows.
TEST_F(ProgramTest, ABadCommandLineIsRefused)
{
    const std::string sNeeded = "--scenario, --install and --log are needed";
    const struct
    {
        std::vector<std::string> kArgs;
        std::string sWhy;
    } kCases[] = {
        {{}, sNeeded},
        {{"--scenario", "a.cfg", "--install", "."}, sNeeded},
        {{"--scenario"}, "--scenario needs a value"},
        // An option where a value should be is a forgotten value.
        {{"--scenario", "--install", ".", "--log", "logs"}, "--scenario needs a value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--port", "1"}, "unknown option --port"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.kArgs));
        const dvtest::TerminalRun kRun =
            dvtest::RunFromATerminal(DV_PLATFORMSERVER_PATH, c.kArgs, m_kDir.Path());
        EXPECT_EQ(kRun.iExit, 1);
        EXPECT_EQ(kRun.sOut, "");
        const std::string& sErr = kRun.sErr;
        EXPECT_EQ(sErr.substr(0, sErr.find('\n')), "platformserver: " + c.sWhy);
        EXPECT_NE(sErr.find("\nusage: platformserver --scenario"), std::string::npos) << sErr;
        EXPECT_FALSE(std::filesystem::exists(m_kDir / "logs"));
    }
}
#endif

// A reward command is granted, or its answer names what stands in the way,
// in the order the grant meets it: the account's bags, the market that
// the scenario's GOODS or REWARDS start, the install's reward row, each
// item's information and bag, the room in the bags. The README's scenario
// grants the sample's rewards.
TEST_F(ProgramTest, RewardCommandsAreGrantedOrSayWhyNot)
{
    std::string sRecipe = dvtest::GetFile(DV_SOURCE_DIR "/tools/platformserver/recipe.cfg");
    ASSERT_TRUE(Replace(sRecipe, "MASTERLOGINPORT = 9100;", "MASTERLOGINPORT = 0;"));
    std::string sNoMarket = sRecipe;
    const size_t uGoods = sNoMarket.find("\nGOODS = ");
    if (uGoods != std::string::npos)
        sNoMarket.erase(uGoods + 1, sNoMarket.find(';', uGoods) + 1 - uGoods);
    ASSERT_EQ(sNoMarket.find("GOODS"), std::string::npos);
    ASSERT_EQ(sNoMarket.find("REWARDS"), std::string::npos);
    // A copy of the sample install whose item 3002 (reward 2) lies in bag
    // 2, with a reward 3 of an item without information.
    const std::string sInstall = CopyInstall();
    std::string sItems = dvtest::GetFile(sInstall + "/table/items.tab");
    ASSERT_TRUE(Replace(sItems, "\"3002\",\"1\",\"100\",\"0\",\"0\",\"0\",",
                        "\"3002\",\"1\",\"100\",\"0\",\"0\",\"2\","));
    ASSERT_TRUE(dvtest::PutFile(sInstall + "/table/items.tab", sItems));
    std::string sRewards = dvtest::GetFile(sInstall + "/table/reward.tab");
    ASSERT_TRUE(Replace(sRewards, "Dimension: 2,2,20", "Dimension: 2,3,20"));
    ASSERT_TRUE(Replace(sRewards, "RawData:\n",
                        "RawData:\n\"3\",\"r\",\"r\",\"r\",\"r.png\",,,,,,,,\"3\",\"0\",\"0\",\"3\","
                        "\"4242:1;\",\"r\",\"\",\"r\",\n"));
    ASSERT_TRUE(dvtest::PutFile(sInstall + "/table/reward.tab", sRewards));

    const std::string sRefused = "refused: ";
    const struct
    {
        const char* pcWhat;
        std::string sScenario;
        std::string sInstall;
        std::vector<std::pair<std::string, std::string>> kCases;
    } kRuns[] = {
        {"the README's scenario",
         sRecipe,
         DV_SOURCE_DIR "/data",
         {{"reward 1001 1 7", "reward 1001 1 7: granted"},
          {"reward 1001 2 0", "reward 1001 2 0: granted"},
          {"reward 1001 9 1",
           "reward 1001 9 1: " + sRefused + "reward 9 has no row in the install's reward table"},
          {"reward 1002 1 7",
           "reward 1002 1 7: " + sRefused + "account 1002 has no item bag in the scenario (ITEMBAGS)"}}},
        {"neither GOODS nor REWARDS",
         sNoMarket,
         DV_SOURCE_DIR "/data",
         {{"reward 1001 1 7", "reward 1001 1 7: " + sRefused +
                                  "rewards are off: the scenario has neither GOODS nor REWARDS (either one "
                                  "starts the market and its rewards)"},
          {"grant 1001 1001 1", "grant 1001 1001 1: granted"}}},
        {"a bag of one slot",
         std::string(kProgramScenario) + "ITEMBAGS = 1001, 0, 1;\nGOODS = 1, 0, -1;\n",
         sInstall,
         {{"grant 1001 1003 1", "grant 1001 1003 1: granted"},
          {"reward 1001 1 7", "reward 1001 1 7: " + sRefused +
                                  "no free slot in account 1001's bags for the items of reward 1, or a count "
                                  "would pass 4294967295"},
          {"reward 1001 2 0",
           "reward 1001 2 0: " + sRefused +
               "item type 3002 of reward 2 lies in bag 2, which account 1001 does not have "
               "(ITEMBAGS)"},
          {"reward 1001 3 0",
           "reward 1001 3 0: " + sRefused +
               "item type 4242 of reward 3 has no item information in the install's tables"},
          {"reward 1001 9 0",
           "reward 1001 9 0: " + sRefused + "reward 9 has no row in the install's reward table"}}},
    };
    for (const auto& kRun : kRuns)
    {
        SCOPED_TRACE(kRun.pcWhat);
        Started s;
        std::string sLine;
        ASSERT_NO_FATAL_FAILURE(StartReady(s, sLine, kRun.sScenario, kRun.sInstall));
        ASSERT_EQ(sLine.rfind("READY ", 0), 0u) << sLine;
        ExpectAnswers(s, kRun.kCases);
        EXPECT_EQ(Finish(s), 0);
    }
}
