// The update-run tool as a program: its results for a game with nothing to do
// and for a lobby run (its default), the system's texts printed in the
// terminal's encoding, its usage on request and its refusal of a bad
// command line.
#include "platform/Process.h"

#include "UpdateServerSupport.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackTools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace
{
struct Ran
{
    int iCode = -1;
    std::string sOut;
};

// Runs updaterun in the folder with these arguments and LC_ALL (unset when
// empty); its exit status and standard output.
Ran RunTool(const std::string& sFolder, std::vector<std::string> args, const char* pcLocale)
{
    args.insert(args.begin(), {"--install", DV_SOURCE_DIR "/data"});
    const char* pcOld = std::getenv("LC_ALL");
    const std::string sOld = pcOld ? pcOld : "";
    if (*pcLocale)
        ::setenv("LC_ALL", pcLocale, 1);
    else
        ::unsetenv("LC_ALL");
    plat::ProcessPipes pipes;
    pipes.bOutput = true;
    const plat::ProcessId pid = plat::StartProcess(DV_UPDATERUN_PATH, args, sFolder.c_str(), pipes);
    if (pcOld)
        ::setenv("LC_ALL", sOld.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    Ran ran;
    if (!pid)
        return ran;
    for (std::string sLine; plat::ReadLine(pipes.iOutput, sLine, 60000);)
        ran.sOut += sLine + "\n";
    ::close(pipes.iOutput);
    ran.iCode = WaitExit(pid, 60);
    return ran;
}
} // namespace

class UpdaterunTool : public UpdateServerTest
{
protected:
    void SetUp() override
    {
        UpdateServerTest::SetUp();
        Write("player/update.log", "");
    }
    void Config(int iPort, const std::string& sExtra = "")
    {
        Write("player/Updater.cfg",
              "UpdateServerIP0 = 127.0.0.1;\nUpdateServerPort = " + std::to_string(iPort) +
                  ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\nApplication = "
                  "\"client.exe\";\n" +
                  sExtra);
    }
};

TEST_F(UpdaterunTool, AGameThatIsCurrentEndsAsDoneWithoutAServer)
{
    const std::string sVersion = "0123456789ABCDEF0123456789ABCDEF";
    Config(dvtest::FreeLoopbackPort()); // nothing listens there
    Write("player/gameversion.log", "games/1001 = \"" + sVersion + "\";\n");
    Write("player/games/1001/version.log", "DataVersion = \"" + sVersion + "\";\n");
    const Ran ran = RunTool(P("player"), {"--game", "1001"}, "");
    EXPECT_EQ(ran.iCode, 0) << ran.sOut;
    EXPECT_EQ(ran.sOut, "game 1001 is current: nothing to do\n");
}

TEST_F(UpdaterunTool, WithoutAGameTheRunIsTheLobbysAndLeavesTheGames)
{
    Release({{"games/1001/g.txt", "game"}});
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort);
    const Ran ran = RunTool(P("player"), {}, "");
    EXPECT_EQ(ran.iCode, 0) << ran.sOut;
    EXPECT_EQ(Get(P("player/a.txt")), "alpha");
    EXPECT_FALSE(Exists(P("player/games/1001/g.txt")));
    EXPECT_EQ(Entries(P("player/update.log")).count("games/1001/g.txt"), 0u);
}

TEST_F(UpdaterunTool, TheFinishTextIsPrintedInTheTerminalsEncoding)
{
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    const std::string sGbk = "\xb8\xfc\xd0\xc2\xcd\xea\xb3\xc9";                  // GBK
    const std::string sUtf8 = "\xe6\x9b\xb4\xe6\x96\xb0\xe5\xae\x8c\xe6\x88\x90"; // UTF-8
    // A UTF-8 locale and the plain C locale (whose ASCII has no such
    // characters) both get UTF-8.
    for (const char* pcLocale : {"C.UTF-8", "C"})
    {
        SCOPED_TRACE(pcLocale);
        Write("player/update.log", "");
        std::remove(P("player/version.log").c_str());
        Config(iPort, "LABEL_PatchFinished = \"" + sGbk + "\";\n");
        const Ran ran = RunTool(P("player"), {}, pcLocale);
        EXPECT_EQ(ran.iCode, 0) << ran.sOut;
        // The last line (the unpacker's notes come before it).
        const size_t nLast = ran.sOut.rfind('\n', ran.sOut.size() - 2);
        EXPECT_EQ(ran.sOut.substr(nLast == std::string::npos ? 0 : nLast + 1), sUtf8 + "\n");
    }
}

// A bad command line names the option at fault on standard error and ends
// with 2 before anything is read or written.
TEST_F(UpdaterunTool, BadOptionsNameTheOption)
{
    const struct
    {
        std::vector<std::string> args;
        std::string sWhy;
    } cases[] = {
        {{"--game"}, "--game needs a value"},
        // An option where a value should be is a forgotten value.
        {{"--config", "--game", "1001"}, "--config needs a value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus", "x"}, "unknown option --bogus"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const dvtest::TerminalRun run = dvtest::RunFromATerminal(DV_UPDATERUN_PATH, c.args, P("player"));
        EXPECT_EQ(run.iExit, 2);
        EXPECT_EQ(run.sOut, "");
        EXPECT_EQ(run.sErr.substr(0, run.sErr.find('\n')), "updaterun: " + c.sWhy);
        EXPECT_NE(run.sErr.find("\nusage: updaterun"), std::string::npos) << run.sErr;
    }
}

// "--help" or "-h", wherever it stands, prints the usage on standard output
// and ends with 0, reading and writing nothing: an empty folder stays empty.
TEST_F(UpdaterunTool, HelpPrintsTheUsageOnStandardOutput)
{
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"-h"},
        {"--game", "1001", "--help"},
        {"--bogus", "-h"},
        {"--verbose", "--help", "--game"},
    };
    ASSERT_EQ(::mkdir(P("empty").c_str(), 0700), 0);
    for (const auto& args : cases)
    {
        SCOPED_TRACE(testing::PrintToString(args));
        const dvtest::TerminalRun run = dvtest::RunFromATerminal(DV_UPDATERUN_PATH, args, P("empty"));
        EXPECT_EQ(run.iExit, 0);
        EXPECT_EQ(run.sErr, "");
        EXPECT_EQ(
            run.sOut.rfind("usage: updaterun [--install DIR] [--config FILE] [--param TEXT] [--game ID] "
                           "[--verbose]\n",
                           0),
            0u)
            << run.sOut;
        EXPECT_NE(run.sOut.find("2 on bad usage.\n"), std::string::npos) << run.sOut;
        EXPECT_TRUE(std::filesystem::is_empty(P("empty")));
    }
}
