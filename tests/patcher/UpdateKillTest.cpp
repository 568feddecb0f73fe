// Kill trials: a whole update run in a program of its own, killed (SIGKILL) at a
// seeded random moment from a throttled local server and then run to its end.
// Whatever the moment, every file of the release must end with its digest, the
// records must hold the release's values and nothing may be written outside the
// player's folder. DV_KILL_SEED repeats a printed seed.
#include "update/TUsInstall.h"
#include "update/TUsListFile.h"

#include "UpdateServerSupport.h"
#include "testkit/LoopbackTools.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <chrono>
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

// The trials' seed: DV_KILL_SEED, else a fresh one; printed and recorded so
// that a failure can be repeated.
unsigned KillSeed(const char* pcTrials)
{
    unsigned nSeed = std::random_device{}();
    if (const char* pc = std::getenv("DV_KILL_SEED"))
        nSeed = unsigned(std::strtoul(pc, nullptr, 10));
    std::printf("%s: seed %u (DV_KILL_SEED=%u repeats them)\n", pcTrials, nSeed, nSeed);
    testing::Test::RecordProperty("kill_seed", std::to_string(nSeed));
    return nSeed;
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
    const unsigned nSeed = KillSeed("kill trials");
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

// Kill trials aimed at the install step: the patcher's configuration (which the
// run reads), the patcher's program (the very program that runs and replaces
// itself) and an ordinary file, each a few megabytes so that the install takes
// a while. The player holds the release but for the target, in its old form.
// The kill comes when the target's staging file beside it has reached a seeded
// share of the new size, or as soon as the target changes in any way (a
// patcher that wrote in place would be caught cutting it). Every trial must
// leave the old or the new file whole, and the runs after it must end the
// update with the release's bytes.
class UpdateInstallKillTest : public UpdateServerTest
{
protected:
    struct Target
    {
        std::string sName;
        std::string sOld, sNew;
    };

    void SetUp() override
    {
        UpdateServerTest::SetUp();
        m_iPort = dvtest::FreeLoopbackPort();
        ASSERT_NE(m_iPort, 0);
        const std::string sPatcher = Get(DV_UPDATERUN_PATH);
        ASSERT_FALSE(sPatcher.empty());
        std::mt19937 gen(11);
        const auto random = [&](size_t n)
        {
            std::string s(n, '\0');
            for (char& c : s)
                c = char(gen());
            return s;
        };
        std::string sPadding;
        for (int i = 0; sPadding.size() < 400000; ++i)
            sPadding += "Padding" + std::to_string(i) + " = \"" + std::to_string(gen()) + "\";\n";
        m_targets = {{"config/Updater.bcc", Config(""), Config(sPadding)},
                     {"Repair.exe", sPatcher, sPatcher + "\nrelease 2\n"},
                     {"data/big.bin", random(2500000), random(2500000)}};
        std::map<std::string, std::string> files;
        for (const Target& t : m_targets)
            files[t.sName] = t.sNew;
        Release(files);
        m_release = Entries(P("rel/update.log"));
        ASSERT_EQ(Start({"--port", std::to_string(m_iPort)}), m_iPort);
    }
    // The configuration for the server, enciphered as the install keeps it.
    std::string Config(const std::string& sExtra)
    {
        TUtConfiguration config(false);
        EXPECT_TRUE(config.ParseText(
            ("UpdateServerIP0 = 127.0.0.1;\nUpdateServerPort = " + std::to_string(m_iPort) +
             ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\nApplication = \"client.exe\";\n" +
             sExtra)
                .c_str()));
        EXPECT_TRUE(config.SaveAs(P("config.bcc").c_str(), TUtConfiguration::KIND_CRYPT));
        return Get(P("config.bcc"));
    }
    // The release in sPlayer, but for the target's old bytes and its missing record.
    void MakePlayer(const std::string& sPlayer, const Target& target)
    {
        std::string sIndex;
        for (const auto& entry : m_release)
        {
            Write(sPlayer + "/" + entry.first,
                  entry.first == target.sName ? target.sOld : Get(P("src/" + entry.first)));
            if (entry.first != target.sName)
                sIndex += entry.first + " = \"" + entry.second + "\";\n";
        }
        Write(sPlayer + "/update.log", sIndex);
        ASSERT_EQ(::chmod(P(sPlayer + "/Repair.exe").c_str(), 0755), 0);
    }
    // The player's own patcher program, as a run after a restart would be.
    plat::ProcessId StartRun(const std::string& sPlayer)
    {
        return plat::StartProcess(P(sPlayer + "/Repair.exe"),
                                  {"--install", DV_SOURCE_DIR "/data", "--config", "config/Updater.bcc"},
                                  P(sPlayer).c_str());
    }
    // Kills the run when the trigger fires; whether it was killed.
    bool KillAt(plat::ProcessId pid, const std::string& sPlayer, const Target& target, double dShare)
    {
        const std::string sTarget = P(sPlayer + "/" + target.sName);
        const std::string sStage = P(sPlayer + "/" + TUsStagingName(target.sName.c_str()).GetBuffer());
        const off_t nAt = off_t(dShare * double(target.sNew.size()));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end)
        {
            int iCode = 0;
            if (plat::WaitProcess(pid, false, &iCode))
                return false;
            struct stat st
            {
            };
            const bool bStaged = ::stat(sStage.c_str(), &st) == 0 && st.st_size >= nAt;
            const bool bTouched =
                ::stat(sTarget.c_str(), &st) != 0 || size_t(st.st_size) != target.sOld.size();
            if (bStaged || bTouched)
            {
                ::kill(pid_t(pid), SIGKILL);
                plat::WaitProcess(pid, true, &iCode);
                return true;
            }
        }
        ADD_FAILURE() << "the run neither reached the install nor ended";
        ::kill(pid_t(pid), SIGKILL);
        int iCode = 0;
        plat::WaitProcess(pid, true, &iCode);
        return false;
    }

    int m_iPort = 0;
    std::vector<Target> m_targets;
    std::map<std::string, std::string> m_release;
};

TEST_F(UpdateInstallKillTest, AKillDuringAnInstallLeavesTheOldOrTheNewFileWhole)
{
    const int kTrialsPerTarget = 3;
    const unsigned nSeed = KillSeed("install kill trials");
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    std::mt19937 gen(nSeed);
    const std::string sVersion = Entries(P("rel/version.log"))["DataVersion"];

    for (const Target& target : m_targets)
    {
        int iMidInstall = 0;
        for (int iTrial = 0; iTrial < kTrialsPerTarget; ++iTrial)
        {
            const std::string sPlayer =
                "player_" + std::to_string(&target - &m_targets[0]) + "_" + std::to_string(iTrial);
            const double dShare = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
            SCOPED_TRACE(target.sName + ", trial " + std::to_string(iTrial) + ", staged share " +
                         std::to_string(dShare));
            MakePlayer(sPlayer, target);
            const plat::ProcessId pid = StartRun(sPlayer);
            ASSERT_NE(pid, 0);
            const bool bKilled = KillAt(pid, sPlayer, target, dShare);
            const std::string sStage = P(sPlayer + "/" + TUsStagingName(target.sName.c_str()).GetBuffer());
            const bool bMidInstall = bKilled && Exists(sStage);
            iMidInstall += bMidInstall;
            const std::string sLeft = Get(P(sPlayer + "/" + target.sName));
            const char* pcLeft = sLeft == target.sOld   ? "the old file"
                                 : sLeft == target.sNew ? "the new file"
                                                        : nullptr;
            std::printf("%s trial %d: %s at %.2f of the staging file%s, left %s\n", target.sName.c_str(),
                        iTrial, bKilled ? "killed" : "not killed, ended", dShare,
                        bMidInstall ? " (mid-install)" : "", pcLeft ? pcLeft : "a damaged file");
            EXPECT_NE(pcLeft, nullptr) << sLeft.size() << " bytes left";

            // The next runs go on: a restart through the launcher, then the rest.
            int iCode = -1;
            for (int iRun = 0; iRun < 3 && iCode != 0; ++iRun)
            {
                const plat::ProcessId next = StartRun(sPlayer);
                ASSERT_NE(next, 0);
                iCode = WaitExit(next, 60);
                EXPECT_TRUE(iCode == 0 || iCode == 3) << "run " << iRun << " ended with " << iCode;
            }
            EXPECT_EQ(iCode, 0);
            EXPECT_TRUE(Get(P(sPlayer + "/" + target.sName)) == target.sNew);
            EXPECT_EQ(Entries(P(sPlayer + "/update.log"))[target.sName], m_release[target.sName]);
            EXPECT_EQ(Entries(P(sPlayer + "/version.log"))["DataVersion"], sVersion);
            EXPECT_FALSE(Exists(sStage));
        }
        // The trigger is the staging file itself: a kill that missed it every
        // time would show nothing.
        EXPECT_GE(iMidInstall, 1) << target.sName;
    }
}
