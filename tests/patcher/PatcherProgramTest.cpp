// The patcher program as a process: its exit status for refused command lines
// (and their message, readable on a UTF-8 terminal), its help and the
// stand-in client's, a lobby update against the local update server that ends
// by starting the stand-in client, and game updates reported through the block
// that the stand-in client creates.
#include "PatcherProgramSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

TEST_F(PatcherProgram, RefusedCommandLinesEndWithStatus255)
{
    const struct
    {
        std::vector<std::string> args;
        const char* pcLogged; // in debug_out.log
    } cases[] = {
        {{"Zr/game", "-id", "1000"}, "请使用Launcher启动游戏。"},
        {{"zr/game", "-id", ""}, "-ID is empty: no game to update"},
        {{"zr/game", "-id", "5", "-channel", "12"}, "-CHANNEL '12' is no record index 0..9"},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        const std::string sInst = "cl" + std::to_string(i++);
        Install(sInst, dvtest::FreeLoopbackPort());
        EXPECT_EQ(RunPatcher(sInst, c.args), 255) << plat::JoinCommandLine(c.args);
        const std::string sLog = Get(P(sInst + "/debug_out.log"));
        EXPECT_NE(sLog.find(c.pcLogged), std::string::npos) << sLog;
    }
}

// A refusal before any window names its reason on standard error, where a
// caller reads why the program ended; standard output goes elsewhere.
TEST_F(PatcherProgram, RefusalsNameTheirReasonOnStandardError)
{
    const struct
    {
        std::vector<std::string> args;
        bool bConfig;
        const char* pcReason;
    } cases[] = {
        {{"zr/game", "-id", "5", "-channel", "12"},
         true,
         "Repair.exe: -CHANNEL '12' is no record index 0..9\n"},
        {{"zr/game", "-id", "5", "-channel", "x"},
         true,
         "Repair.exe: -CHANNEL 'x' is no record index 0..9\n"},
        {{"zr/game", "-id", "5", "-channel", "0"}, false, "Repair.exe: can't load config/Updater.bcc\n"},
        {{"zr/game", "-id", ""}, true, "Repair.exe: -ID is empty: no game to update\n"},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        const std::string sInst = "se" + std::to_string(i++);
        Install(sInst, dvtest::FreeLoopbackPort());
        if (!c.bConfig)
            std::filesystem::remove(P(sInst + "/config/Updater.bcc"));
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" 2>&1 >/dev/null", DV_PATCHER_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        dvtest::ChildProcess program;
        ASSERT_TRUE(program.Start("/bin/sh", args, P(sInst).c_str()));
        EXPECT_EQ(program.Finish(60000), 255) << c.pcReason;
        EXPECT_NE(program.Output().find(c.pcReason), std::string::npos) << program.Output();
    }
}

// The program as from a terminal of the C.UTF-8 locale, in a folder: its
// status and standard output (with standard error too, when asked).
struct ProgramRun
{
    int iStatus = -1;
    std::string sOut;
};
ProgramRun RunAsFromATerminal(const char* pcProgram, std::vector<std::string> args,
                              const std::string& sFolder, bool bWithStderr)
{
    const std::string sRun =
        std::string("exec env LC_ALL=C.UTF-8 \"$0\" \"$@\"") + (bWithStderr ? " 2>&1" : "");
    args.insert(args.begin(), {"-c", sRun, pcProgram});
    dvtest::ChildProcess program;
    ProgramRun run;
    if (program.Start("/bin/sh", args, sFolder.c_str()))
    {
        run.iStatus = program.Finish(60000);
        run.sOut = program.Output();
    }
    return run;
}

// Help, asked of the patcher or of the stand-in client: the usage on standard
// output and status 0, in an empty folder that stays empty.
TEST_F(PatcherProgram, HelpPrintsTheUsageAndWritesNothing)
{
    const struct
    {
        const char* pcProgram;
        std::vector<std::string> args;
        const char* pcUsage;
    } cases[] = {
        {DV_PATCHER_PATH, {"--help"}, "usage: Repair.exe zr/game -id GAME"},
        {DV_PATCHER_PATH, {"-h"}, "usage: Repair.exe zr/game -id GAME"},
        // Without help this would rebuild the index here and update the lobby.
        {DV_PATCHER_PATH, {"zr/game", "-id", "1000", "--help"}, "usage: Repair.exe zr/game -id GAME"},
        {DV_STANDIN_PATH, {"--help"}, "usage: standinclient [ARGUMENT...]"},
        {DV_STANDIN_PATH, {"zr/game", "-h"}, "usage: standinclient [ARGUMENT...]"},
    };
    MkDir(P("empty"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pcProgram) + " " + plat::JoinCommandLine(c.args));
        const ProgramRun run = RunAsFromATerminal(c.pcProgram, c.args, P("empty"), false);
        EXPECT_EQ(run.iStatus, 0);
        EXPECT_EQ(run.sOut.rfind(c.pcUsage, 0), 0u) << run.sOut;
        EXPECT_NE(run.sOut.find("\nExit status: 0"), std::string::npos) << run.sOut;
        EXPECT_TRUE(std::filesystem::is_empty(P("empty")));
    }
}

// The refusal a player meets when starting the patcher by hand: its box's
// line and the log's reach a UTF-8 terminal as UTF-8.
TEST_F(PatcherProgram, ARefusedCommandLineReadsOnAUtf8Terminal)
{
    MkDir(P("refused"));
    const ProgramRun run = RunAsFromATerminal(DV_PATCHER_PATH, {"x"}, P("refused"), true);
    EXPECT_EQ(run.iStatus, 255);
    EXPECT_NE(run.sOut.find(u8"更新失败: 请使用Launcher启动游戏。\n"), std::string::npos) << run.sOut;
    EXPECT_NE(run.sOut.find(u8"更新失败 请使用Launcher启动游戏。\n"), std::string::npos) << run.sOut;
    // The log file keeps the system's own text.
    EXPECT_NE(Get(P("refused/debug_out.log")).find("更新失败 请使用Launcher启动游戏。"), std::string::npos);
}

TEST_F(PatcherProgram, LobbyUpdateEndsByStartingTheClient)
{
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    const struct
    {
        std::vector<std::string> args;
        const char* pcFolder; // where the client starts, below the install
        std::vector<std::string> clientArgs;
    } cases[] = {
        {{"zr/game", "-id", "1000"}, "/lobby", {"arg zr/game"}},
        {{"zr/game", "-id", "1000", "-P", "a b"}, "", {"arg zr/game", "arg a", "arg b"}},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        const std::string sInst = "inst" + std::to_string(i++);
        Install(sInst, iPort);
        ASSERT_EQ(RunPatcher(sInst, c.args), 0) << Get(P(sInst + "/debug_out.log"));
        for (const char* pc : {"a.txt", "sub/b.txt", "big.bin"})
            EXPECT_EQ(Get(P(sInst + "/" + pc)), Get(P(std::string("src/") + pc))) << pc;
        EXPECT_EQ(Entries(P(sInst + "/update.log")).count("big.bin"), 1u);

        // The client may still be writing its record: it ends with "done".
        const std::string sRecord = P(sInst + c.pcFolder + "/standin.rec");
        for (int iWait = 0; iWait < 10000 && Get(sRecord).find("done\n") == std::string::npos; ++iWait)
            ::poll(nullptr, 0, 1);
        std::vector<std::string> expected = c.clientArgs;
        expected.push_back("cwd " + P(sInst + c.pcFolder));
        expected.push_back("done");
        EXPECT_EQ(Lines(Get(sRecord)), expected);
    }
}

TEST_F(PatcherProgram, GameUpdateIsFollowedInTheStandInsBlock)
{
    Release({{"games/1001/rules.txt", "rules"}});
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Install("inst", iPort);
    const auto lines = RunStandIn("inst", "UpdateGame = 1001\nChannel = 9\nCanary = 1\n");
    EXPECT_EQ(Get(P("inst/games/1001/rules.txt")), "rules");
    EXPECT_EQ(Find(lines, "exit "), "exit 0");
    // Progress with both flags clear, rising, then Play's 100 % finished.
    const std::vector<std::string> records = Records(lines);
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records.front(), "record 2779096485 2779096485 165 165"); // the canary, before any write
    EXPECT_EQ(records.back(), "record 1001 100 1 0");
    int iLast = 0;
    for (size_t i = 1; i + 1 < records.size(); ++i)
    {
        unsigned id = 0, percent = 0, finished = 9, failed = 9;
        ASSERT_EQ(std::sscanf(records[i].c_str(), "record %u %u %u %u", &id, &percent, &finished, &failed),
                  4);
        EXPECT_EQ(id, 1001u);
        EXPECT_GE(int(percent), iLast);
        iLast = int(percent);
        EXPECT_EQ(finished, 0u);
        EXPECT_EQ(failed, 0u);
    }
    // Channel 9 is bytes 108..119: the canary stands everywhere else.
    const std::string sBlock = Find(lines, "block ");
    ASSERT_EQ(sBlock.size(), 6u + 240u);
    std::string sCanary;
    for (int i = 0; i < 108; ++i)
        sCanary += "a5";
    EXPECT_EQ(sBlock.substr(6, 216), sCanary);
    EXPECT_EQ(sBlock.substr(6 + 216), "e90300006400000001000000");
    EXPECT_EQ(lines.back(), "done");
}

TEST_F(PatcherProgram, CurrentAndFailedGamesEndThePatcherWith255)
{
    // Current: its version equals the one the lobby's last list gave.
    const std::string sVersion(32, 'C');
    Install("cur", dvtest::FreeLoopbackPort());
    Put(P("cur/gameversion.log"), "games/1002 = \"" + sVersion + "\";\n");
    MkDir(P("cur/games"));
    MkDir(P("cur/games/1002"));
    Put(P("cur/games/1002/version.log"), "DataVersion = \"" + sVersion + "\";\n");
    auto lines = RunStandIn("cur", "UpdateGame = 1002\nChannel = 4\n");
    EXPECT_EQ(Find(lines, "exit "), "exit 255");
    EXPECT_EQ(Records(lines).back(), "record 1002 100 1 0") << Get(P("cur/lobby/standin.rec"));

    // Failed: no server answers.
    Install("fail", dvtest::FreeLoopbackPort());
    lines = RunStandIn("fail", "UpdateGame = 1003\nChannel = 0\n");
    EXPECT_EQ(Find(lines, "exit "), "exit 255");
    EXPECT_EQ(Records(lines).back(), "record 1003 0 1 1") << Get(P("fail/lobby/standin.rec"));
}

// A script that runs the patcher can tell its failed update by the status
// its usage gives.
TEST_F(PatcherProgram, TheUsageNamesTheStatusOfAFailedUpdate)
{
    MkDir(P("empty"));
    const ProgramRun run = RunAsFromATerminal(DV_PATCHER_PATH, {"--help"}, P("empty"), false);
    EXPECT_EQ(run.iStatus, 0);
    EXPECT_NE(run.sOut.find("2 when the lobby's update failed"), std::string::npos) << run.sOut;
}
