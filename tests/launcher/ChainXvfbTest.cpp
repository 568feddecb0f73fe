// The whole chain on loopback, from the bootstrap set: the launcher refreshes
// and starts the patcher, the patcher receives the new patcher, restarts itself
// through the launcher, installs the rest, starts the stand-in client, which
// runs a game update through the shared records. Also killed chains started
// again, and one faulty server per kind of fault. DV_KILL_SEED repeats the
// printed seed of the kill trials.
#ifdef DV_MAKECONFIG_PATH
#include "ChainSupport.h"

#include "platform/TerminalText.h"

#include <fcntl.h>

#include <algorithm>
#include <random>

using namespace chain;

namespace
{
const char* const kGameUpdate = "UpdateGame = 1001\nWaitForLobby = 1\nChannel = 3\n";

bool Has(const std::vector<std::string>& lines, const std::string& sLine)
{
    return std::find(lines.begin(), lines.end(), sLine) != lines.end();
}

// The names that connection n requested, in order.
std::vector<std::string> Requests(const std::vector<std::string>& transcript, int iConnection)
{
    const std::string sPrefix = "c" + std::to_string(iConnection) + " recv 1003 ";
    std::vector<std::string> out;
    for (const std::string& s : transcript)
        if (s.compare(0, sPrefix.size(), sPrefix) == 0)
            out.push_back(s.substr(sPrefix.size()));
    return out;
}
} // namespace

class ChainXvfb : public ChainTest
{
protected:
    // Starts the launcher with standard output and error (where the log and a
    // headless message box go) into a file beside the player's folder; what it
    // holds once the chain has ended (bEnded: within the limit).
    std::string RunCapturing(const std::string& sPlayer, const std::vector<std::string>& args, bool& bEnded)
    {
        const std::string sErr = sPlayer + ".out";
        const int fd = ::open(sErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::fflush(stdout);
        std::fflush(stderr);
        const int iSavedOut = ::dup(1), iSavedErr = ::dup(2);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        const plat::ProcessId pid = StartLauncher(sPlayer, args);
        ::dup2(iSavedOut, 1);
        ::dup2(iSavedErr, 2);
        ::close(iSavedOut);
        ::close(iSavedErr);
        ::close(fd);
        int iCode = -1;
        EXPECT_NE(pid, 0);
        if (pid)
            plat::WaitProcess(pid, true, &iCode);
        EXPECT_EQ(iCode, 0);
        bEnded = WaitChainEnd(120);
        return Get(sErr);
    }
};

TEST_F(ChainXvfb, FromTheBootstrapSetToAGameUpdate)
{
    ASSERT_NO_FATAL_FAILURE(MakeRelease({}, kGameUpdate));
    ASSERT_TRUE(StartServer());
    const std::string sPlayer = MakePlayer();
    const auto before = Outside();
    bool bEnded = false;
    const std::string sErr = RunCapturing(sPlayer, {}, bEnded);
    ASSERT_TRUE(bEnded);
    // The lobby patchers showed their skin window: the sample's keys gave it a size.
    EXPECT_NE(sErr.find("PatcherFace the skin is shown"), std::string::npos) << sErr;
    EXPECT_EQ(sErr.find("the skin has no size"), std::string::npos) << sErr;

    ExpectReleaseInstalled(sPlayer, true);
    EXPECT_EQ(Get(sPlayer + "/Updater.bin"), Get(P("src/Repair.exe")));
    for (const char* pc : {"Launcher.exe", "Repair.exe", "Updater.bin", "client.exe", "lobby/client.exe"})
        EXPECT_EQ(Mode(sPlayer + "/" + pc) & 0111, 0111u) << pc;
    EXPECT_EQ(Outside(), before);

    // The first patcher took the new patcher only; the second, started by the
    // launcher it restarted, the rest (never the patcher again).
    const auto transcript = Transcript();
    EXPECT_EQ(Requests(transcript, 1), (std::vector<std::string>{"nupdate.log", "Repair.exe"}));
    const auto second = Requests(transcript, 2);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front(), "nupdate.log");
    EXPECT_FALSE(Has(second, "Repair.exe"));
    EXPECT_TRUE(Has(second, "data/b.txt"));

    // Play started the client in lobby/ with "zr/game"; the client's game
    // patcher, once the lobby patcher had ended, took game 1001 to 100 %.
    const auto client = Lines(Get(sPlayer + "/lobby/standin.rec"));
    ASSERT_GE(client.size(), 2u);
    EXPECT_EQ(client[0], "arg zr/game");
    EXPECT_EQ(client[1], "cwd " + sPlayer + "/lobby");
    EXPECT_FALSE(Has(client, "lobby patcher still running"));
    EXPECT_TRUE(Has(client, "record 1001 100 1 0"));
    EXPECT_TRUE(Has(client, "exit 0"));
    EXPECT_EQ(client.back(), "done");
    const std::string sGameVersion = Entries(Get(sPlayer + "/gameversion.log"))["games/1001"];
    EXPECT_EQ(sGameVersion.size(), 32u);
    EXPECT_EQ(Entries(Get(sPlayer + "/games/1001/version.log"))["DataVersion"], sGameVersion);
    EXPECT_EQ(Get(sPlayer + "/games/1001/rules.txt"), "rules of 1001\n");
}

TEST_F(ChainXvfb, APTextSurvivesTheSelfUpdateAndReachesTheClient)
{
    ASSERT_NO_FATAL_FAILURE(MakeRelease({}, "# no game update\n"));
    ASSERT_TRUE(StartServer());
    const std::string sPlayer = MakePlayer();
    ASSERT_TRUE(RunChain(sPlayer, {"-p", "-P \"a b\""}));
    ExpectReleaseInstalled(sPlayer);
    // With -P Play stays in the install folder; the joined line is split again.
    const auto client = Lines(Get(sPlayer + "/standin.rec"));
    EXPECT_EQ(client, (std::vector<std::string>{"arg zr/game", "arg a", "arg b", "cwd " + sPlayer, "done"}));
    EXPECT_FALSE(Exists(sPlayer + "/lobby/standin.rec"));
}

TEST_F(ChainXvfb, KilledChainsCompleteWhenStartedAgain)
{
    ASSERT_NO_FATAL_FAILURE(MakeRelease({}, "# no game update\n"));
    // Pieces slow enough that a kill lands inside a file.
    ASSERT_TRUE(StartServer({"throttle:rate=4000000"}));
    const char* pcSeed = std::getenv("DV_KILL_SEED");
    const unsigned uSeed = pcSeed ? unsigned(std::strtoul(pcSeed, nullptr, 10)) : std::random_device()();
    std::printf("kill trials: DV_KILL_SEED=%u\n", uSeed);
    std::mt19937 random(uSeed);
    const auto before = Outside();
    for (int iTrial = 0; iTrial < 3; ++iTrial)
    {
        SCOPED_TRACE("trial " + std::to_string(iTrial) + " of seed " + std::to_string(uSeed));
        const std::string sPlayer = MakePlayer("player" + std::to_string(iTrial));
        const size_t nStart = Transcript().size();
        const plat::ProcessId pid = StartLauncher(sPlayer, {});
        ASSERT_NE(pid, 0);
        plat::WaitProcess(pid, true, nullptr);
        // Trial 0 is killed at the hand-off: the new patcher recorded, the
        // launcher not yet started. The others after a random count of
        // server lines (a chain gives about a hundred).
        const size_t nLines = std::uniform_int_distribution<size_t>(4, 90)(random);
        const std::string sRepair = Entries(Get(P("rel/update.log")))["Repair.exe"];
        bool bKilled = false;
        for (int i = 0; i < 60000 && !bKilled && ChainRunning(); ++i)
        {
            const bool bNow = iTrial == 0 ? Entries(Get(sPlayer + "/update.log"))["Repair.exe"] == sRepair
                                          : Transcript().size() >= nStart + nLines;
            if (bNow)
            {
                KillChain();
                bKilled = true;
            }
            else
                ::poll(nullptr, 0, 1);
        }
        ASSERT_TRUE(WaitChainEnd(60));
        ExpectIndexTruthful(sPlayer);
        ASSERT_TRUE(RunChain(sPlayer, {}));
        ExpectReleaseInstalled(sPlayer);
        EXPECT_EQ(Get(sPlayer + "/Updater.bin"), Get(P("src/Repair.exe")));
    }
    EXPECT_EQ(Outside(), before);
}

TEST_F(ChainXvfb, FaultyServersEndTheRunAndACleanRunRepairs)
{
    // Per fault a release for a port of its own and a server whose fault fires
    // for one chain (the data file is met by the second patcher); the next chain
    // against the same server then runs clean.
    const struct
    {
        const char* pcFault;
        const char* pcStatus; // after the failure title in the box
    } cases[] = {
        {"wrongdigest:file=data/b.txt,count=11", ""},
        {"unsafename:file=data/b.txt,form=0,count=1", "Receiving an Unexpect file - ../x"},
        {"disconnect:file=data/b.txt,after=20000,count=1", "You have been disconnect..."},
        {"silence:command=1003,file=data/b.txt,count=1", "You have been disconnect..."},
        {"shortdata:file=data/b.txt,count=1", "Data transmit error !"},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcFault);
        m_iPort = dvtest::FreeLoopbackPort();
        ASSERT_NO_FATAL_FAILURE(MakeRelease({}, "# no game update\n", "InactivitySeconds = 2;\n"));
        ASSERT_TRUE(StartServer({c.pcFault}));
        const std::string sPlayer = MakePlayer("player" + std::to_string(i++));
        const auto before = Outside();
        bool bEnded = false;
        const std::string sErr = RunCapturing(sPlayer, {}, bEnded);
        EXPECT_TRUE(bEnded);
        EXPECT_NE(sErr.find(plat::TerminalText(std::string("Error!: ") + "更新失败!  " + c.pcStatus)),
                  std::string::npos)
            << sErr;
        ExpectIndexTruthful(sPlayer);

        ASSERT_TRUE(RunChain(sPlayer, {}));
        StopServer();
        ExpectReleaseInstalled(sPlayer);
        EXPECT_EQ(Outside(), before);
    }
}
#endif
