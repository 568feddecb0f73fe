// Kill trials: a whole update run in a program of its own, killed (SIGKILL) at a
// seeded random moment from a throttled local server and then run to its end.
// Whatever the moment, every file of the release must end with its digest, the
// records must hold the release's values and nothing may be written outside the
// player's folder. DV_KILL_SEED repeats a printed seed.
#include "update/TUsListFile.h"

#include "UpdateServerSupport.h"
#include "testkit/LoopbackTools.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace
{
const int kFiles = 300;
const int kTrials = 2;
const int kKills = 2;

// path -> size and change time of every file below the folder, without the
// players' folders, the server's records and this test's own log.
std::map<std::string, std::string> Snapshot(const std::string& sRoot)
{
    return dvtest::TreeSnapshot(sRoot,
                                [](const std::string& sTop)
                                {
                                    return sTop.rfind("player", 0) == 0 || sTop == "transcript" ||
                                           sTop == "port" || sTop == "debug_out.log";
                                });
}

// Counts the lines a growing file gains, reading only what is new.
class LineCounter
{
public:
    explicit LineCounter(const std::string& sPath) : m_file(sPath, std::ios::binary)
    {
        m_file.seekg(0, std::ios::end);
    }
    size_t Count()
    {
        m_file.clear();
        char ac[4096];
        while (m_file.read(ac, sizeof ac) || m_file.gcount() > 0)
            m_nLines += size_t(std::count(ac, ac + m_file.gcount(), '\n'));
        return m_nLines;
    }

private:
    std::ifstream m_file;
    size_t m_nLines = 0;
};
} // namespace

class UpdateKillTest : public UpdateServerTest
{
protected:
    // A release of 300 small files in ten folders (the fixture's a.txt and
    // sub/b.txt among them), each of a few 1 KiB pieces at the throttled rate.
    void SetUp() override
    {
        UpdateServerTest::SetUp();
        std::remove(P("src/big.bin").c_str());
        std::mt19937 gen(7);
        for (int i = 0; i < kFiles - 2; ++i)
        {
            std::string s(1000 + gen() % 2000, '\0');
            for (char& c : s)
                c = char(gen());
            Write("src/d" + std::to_string(i % 10) + "/f" + std::to_string(i) + ".bin", s);
        }
        int iCode = -1;
        const plat::ProcessId pid = plat::StartProcess(DV_MAKERELEASE_PATH, {"src", "rel"}, m_sDir.c_str());
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
        ASSERT_EQ(iCode, 0);
        ASSERT_EQ(Entries(P("rel/update.log")).size(), size_t(kFiles));
    }
    plat::ProcessId StartRun(const std::string& sPlayer)
    {
        return plat::StartProcess(DV_UPDATERUN_PATH, {"--install", DV_SOURCE_DIR "/data"},
                                  P(sPlayer).c_str());
    }
};

TEST_F(UpdateKillTest, ARunKilledAtAnyMomentCompletesWithTheReleaseDigests)
{
    unsigned nSeed = std::random_device{}();
    if (const char* pc = std::getenv("DV_KILL_SEED"))
        nSeed = unsigned(std::strtoul(pc, nullptr, 10));
    std::printf("kill trials: seed %u (DV_KILL_SEED=%u repeats them)\n", nSeed, nSeed);
    RecordProperty("kill_seed", std::to_string(nSeed));
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    std::mt19937 gen(nSeed);

    const int iPort = Start({"--fault", "throttle:rate=1000000"});
    ASSERT_NE(iPort, 0);
    const auto release = Entries(P("rel/update.log"));
    const std::string sVersion = Entries(P("rel/version.log"))["DataVersion"];
    ASSERT_FALSE(sVersion.empty());
    // Every recorded file is on disk with the release's digest.
    const auto checkRecorded = [&](const std::string& sPlayer)
    {
        for (const auto& entry : Entries(P(sPlayer + "/update.log")))
        {
            ASSERT_EQ(release.count(entry.first), 1u) << entry.first;
            EXPECT_EQ(entry.second, release.at(entry.first)) << entry.first;
            TUtString sDigest;
            ASSERT_TRUE(TUsFileDigest(TUtString(P(sPlayer + "/" + entry.first).c_str()), sDigest, "test"))
                << entry.first;
            EXPECT_EQ(std::string(sDigest.GetBuffer()), entry.second.substr(0, 32)) << entry.first;
        }
    };

    // Each trial kills a run, then kills the run that resumes it (unless it ends
    // first), then runs to the end; a kill costs what is left of one run.
    for (int iTrial = 0; iTrial < kTrials; ++iTrial)
    {
        const std::string sPlayer = "player" + std::to_string(iTrial);
        Write(sPlayer + "/update.log", "");
        Write(sPlayer + "/Updater.cfg",
              "UpdateServerIP0 = 127.0.0.1;\nUpdateServerPort = " + std::to_string(iPort) +
                  ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\n"
                  "Application = \"client.exe\";\n");
        const auto outside = Snapshot(m_sDir);
        for (int iKill = 0; iKill < kKills; ++iKill)
        {
            // The moment: a number of conversation lines (about six per file).
            LineCounter lines(P("transcript"));
            const size_t nMoment = 1 + gen() % (5 * kFiles);
            SCOPED_TRACE("trial " + std::to_string(iTrial) + ", kill " + std::to_string(iKill) + " after " +
                         std::to_string(nMoment) + " lines");
            const plat::ProcessId pid = StartRun(sPlayer);
            ASSERT_NE(pid, 0);
            bool bKilled = false;
            int iCode = -1;
            for (int i = 0; i < 60000; ++i)
            {
                if (plat::WaitProcess(pid, false, &iCode))
                    break; // done before the moment
                if (lines.Count() >= nMoment)
                {
                    ::kill(pid_t(pid), SIGKILL);
                    plat::WaitProcess(pid, true, &iCode);
                    bKilled = true;
                    break;
                }
                ::poll(nullptr, 0, 1);
            }
            // The first run has more lines than any moment.
            if (iKill == 0)
            {
                EXPECT_TRUE(bKilled);
            }
            const size_t nRecorded = Entries(P(sPlayer + "/update.log")).size();
            std::printf("trial %d: %s after %zu lines with %zu files recorded\n", iTrial,
                        bKilled ? "killed" : "not killed, ended", nMoment, nRecorded);
            checkRecorded(sPlayer);
        }

        const plat::ProcessId last = StartRun(sPlayer);
        ASSERT_NE(last, 0);
        // It ends by itself (a minute at most).
        ASSERT_EQ(WaitExit(last, 60), 0);
        EXPECT_EQ(Entries(P(sPlayer + "/update.log")), release);
        checkRecorded(sPlayer);
        EXPECT_EQ(Entries(P(sPlayer + "/version.log"))["DataVersion"], sVersion);
        EXPECT_EQ(Snapshot(m_sDir), outside);
    }
}
