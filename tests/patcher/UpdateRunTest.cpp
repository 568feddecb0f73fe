// The update run against the local update server on 127.0.0.1: the conversation,
// files installed and recorded one by one, the server's faults, resuming after a
// break, and the programs the run starts.
#include "update/TUsLabels.h"
#include "update/TUsPatcher.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"

#include "UpdateServerSupport.h"

#include <sys/stat.h>

#include <map>

namespace
{
// A run whose update.log is read back each time a file is announced: every file
// installed before must already be recorded.
class RecordingPatcher : public TUsPatcher
{
public:
    using TUsPatcher::TUsPatcher;
    // Reads update.log before the base class handles the announcement, so each entry is the number
    // of records at that moment; the relative name resolves in inst/, where Create left the
    // current directory.
    bool OnFileInfo(const uint8_t* pc, int n) override
    {
        recordedAtInfo.push_back(Entries("update.log").size());
        return TUsPatcher::OnFileInfo(pc, n);
    }
    std::vector<size_t> recordedAtInfo;
};

// A run that notes the state it was in, and the state it went to, at each 1014.
class BeginRecordingPatcher : public TUsPatcher
{
public:
    using TUsPatcher::TUsPatcher;
    // Samples the state before and after the base class handles the begin, so a test sees where a
    // 1014 arrived and where it led.
    bool OnBeginTransfer(const uint8_t* pc, int n) override
    {
        const int32_t iBefore = GetState();
        const bool bResult = TUsPatcher::OnBeginTransfer(pc, n);
        begins.emplace_back(iBefore, GetState());
        return bResult;
    }
    std::vector<std::pair<int32_t, int32_t>> begins;
};

// The names the run was told of by 1005, in order.
std::vector<std::string> AnnouncedNames(const UsLogRecorder& log)
{
    const std::string sPrefix = "TUsPatcher: File name: ";
    std::vector<std::string> out;
    // Log lines come in the order they were logged, so the names come out in announcement order.
    for (const std::string& s : log.Get())
        if (s.rfind(sPrefix, 0) == 0)
            out.push_back(s.substr(sPrefix.size(), s.size() - sPrefix.size() - 2)); // ".\n"
    return out;
}

// One call the starter received: the program and the arguments passed with it.
struct Started
{
    std::string sProgram;
    std::vector<std::string> args;
};
} // namespace

class UpdateRunTest : public UpdateServerTest
{
protected:
    // The version query and the first-server chooser are static on TUsPatcher, so each test resets
    // them; every run then starts from an empty update.log in inst/.
    void SetUp() override
    {
        UpdateServerTest::SetUp();
        TUsPatcher::ResetVersionQuery();
        TUsPatcher::SetFirstServerChooser(nullptr);
        MkDir(P("inst"));
        Write("inst/update.log", "");
    }
    void TearDown() override
    {
        // A test that sets a chooser must not leave it to the next test.
        TUsPatcher::SetFirstServerChooser(nullptr);
        UpdateServerTest::TearDown();
    }
    void Config(int iPort, const std::string& sExtra = "")
    {
        Write("inst/Updater.cfg",
              "UpdateServerIP0 = 127.0.0.1;\nUpdateServerPort = " + std::to_string(iPort) +
                  ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\n"
                  "Application = \"client.exe\";\n" +
                  sExtra);
    }
    // Creates a run in inst/ as the dialog's timer does, with a recording starter.
    template <class T = TUsPatcher>
    std::unique_ptr<T> Create(const std::string& sParam = "zr/game", const std::string& sGame = "")
    {
        // The directory change outlasts this call: relative names such as ./Updater.cfg and
        // update.log resolve in inst/ from here on, which is why checks use P() and why one test
        // changes back.
        EXPECT_TRUE(TUtSetCurrentDirectory(P("inst").c_str()));
        // The blocking connect waits on a hand-moved clock.
        plat::ManualClock clock;
        // The hand-moved clock is installed only around the constructor and restored right after,
        // so no later code reads a clock that dies with this function.
        plat::IClockSource* pOld = plat::SetClockSource(&clock);
        std::unique_ptr<T> p(
            new T(TUtString("./Updater.cfg"), TUtString(sParam.c_str()), TUtString(sGame.c_str())));
        plat::SetClockSource(pOld);
        // After construction the run times itself in monotonic seconds; a test may swap in its own
        // clock.
        p->SetClock([] { return double(plat::MonotonicNanoseconds()) / 1e9; });
        // Nothing is launched: each start is recorded in started and answered with bStartWorks.
        p->SetStarter(
            [this](const std::string& s, const std::vector<std::string>& args)
            {
                started.push_back({s, args});
                return bStartWorks;
            });
        return p;
    }
    // Steps the run as the dialog's timer does until it ends or finishes.
    int Drive(TUsPatcher& run)
    {
        // Takes at most 20000 steps; the first 100 go back to back and the rest wait a millisecond
        // each. Returning 1 when neither end came keeps a hang apart from the runs' own 0 and -1.
        for (int i = 0; i < 20000; ++i)
        {
            const int iResult = run.Run();
            if (iResult != 0 || run.GetResultCode() == TUsPatcher::RESULT_FINISHED)
                return iResult;
            run.SetStatusChanged(false); // shown by the dialog
            ::poll(nullptr, 0, i < 100 ? 0 : 1);
        }
        return 1;
    }
    std::string Status(const TUsPatcher& run) const { return run.GetStatusText().GetBuffer(); }
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        // Each request the server received is a transcript line containing " recv 1003 "; the name
        // follows it at i + 11, the length of that marker.
        for (const std::string& s : Transcript())
        {
            const size_t i = s.find(" recv 1003 ");
            if (i != std::string::npos)
                out.push_back(s.substr(i + 11));
        }
        return out;
    }

    // Every start the starter was asked for, in order.
    std::vector<Started> started;
    // What the recording starter answers; false makes every start fail.
    bool bStartWorks = true;
};

TEST_F(UpdateRunTest, EqualVersionsFinishWithoutAFileAndDebugModeForcesTheList)
{
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort);
    Write("inst/version.log", Get(P("rel/version.log")));
    // Only the DataVersion line is kept, equal to the release's, so the run has nothing to fetch
    // and no 1003 request is made.
    Write("inst/version.log", "DataVersion = \"" + Entries(P("rel/version.log"))["DataVersion"] + "\";\n");
    {
        auto run = Create();
        ASSERT_EQ(run->GetResultCode(), 0) << Status(*run);
        ASSERT_NE(run->GetSocket(), nullptr);
        EXPECT_EQ(run->GetSocket()->GetPacketsPerPump(), 128);
        EXPECT_EQ(Drive(*run), 0);
        EXPECT_TRUE(run->IsFinished());
        EXPECT_EQ(Status(*run), "Patch Finished.");
        EXPECT_EQ(run->GetTotalPercent(), 100);
        const int iSteps = run->Run(); // the finish acts once
        EXPECT_EQ(iSteps, 0);
    }
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Entries(P("inst/version.log"))["DataVersion"], Entries(P("rel/version.log"))["DataVersion"]);

    // Static version state from the first run would carry over, so it is reset; with DebugMode
    // set, the list is requested even though the versions are equal.
    TUsPatcher::ResetVersionQuery();
    Config(iPort, "DebugMode = \"dbg\";\n");
    auto run = Create();
    EXPECT_EQ(Drive(*run), 0);
    ASSERT_FALSE(Requests().empty());
    EXPECT_EQ(Requests()[0], "nupdate.log");
}

TEST_F(UpdateRunTest, ChangedFilesAreInstalledAndRecordedOneByOne)
{
    // The fixture's a.txt, sub/b.txt and big.bin come with these two, giving five files: one two
    // folders deep and one empty.
    Release({{"a/b/c.txt", "deep"}, {"empty.txt", ""}});
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort, "CalculateCheckSum = 1, 0;\n");
    auto run = Create<RecordingPatcher>();
    ASSERT_EQ(run->GetResultCode(), 0) << Status(*run);
    EXPECT_EQ(Drive(*run), 0) << Status(*run);
    EXPECT_EQ(Status(*run), "Patch Finished.");
    EXPECT_EQ(run->GetTotalPercent(), 100);

    const auto index = Entries(P("inst/update.log"));
    const auto list = Entries(P("inst/nupdate.log"));
    for (const char* pc : {"a.txt", "sub/b.txt", "big.bin", "a/b/c.txt", "empty.txt"})
    {
        EXPECT_EQ(Get(P(std::string("inst/") + pc)), Get(P(std::string("src/") + pc))) << pc;
        ASSERT_EQ(index.count(pc), 1u) << pc;
        // Each record equals the value the list gave for that file.
        EXPECT_EQ(index.at(pc), list.at(pc)) << pc;
    }
    // Neither a side file under a prefixed name nor a name that kept its backslashes may be left
    // behind.
    EXPECT_FALSE(plat::PathExists(P("inst/a/b/__c.txt").c_str()));
    EXPECT_FALSE(plat::PathExists(P("inst/a\\b\\c.txt").c_str()));
    // The list first, then each file announced after the one before was recorded.
    const auto& seen = run->recordedAtInfo;
    ASSERT_EQ(seen.size(), 6u);
    // At the i-th file's announcement, the i - 1 files before it are already recorded, for example
    // 4 at the fifth.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i - 1) << i;
    const auto requests = Requests();
    // There is one request for the list and one for each of the five files.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0], "nupdate.log");
}

TEST_F(UpdateRunTest, ThirdOfFiveShowsTwoDone)
{
    Release({{"c.txt", "c"}, {"d.txt", "d"}});
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort);
    auto run = Create();
    std::vector<std::string> statuses;
    std::vector<int> totals;
    // Steps the run by hand to catch every status change together with the total shown at that
    // moment.
    for (int i = 0; i < 20000 && run->Run() == 0 && !run->IsFinished(); ++i)
    {
        if (run->IsStatusChanged())
        {
            statuses.push_back(Status(*run));
            totals.push_back(run->GetTotalPercent());
            run->SetStatusChanged(false);
        }
        ::poll(nullptr, 0, i < 100 ? 0 : 1);
    }
    bool bSeen = false;
    // With five files, the status (2/5) must show 2 × 100 / 5 = 40 percent, counting the files
    // done rather than the one in progress.
    for (size_t i = 0; i < statuses.size(); ++i)
        if (statuses[i].find("(2/5)") != std::string::npos)
        {
            bSeen = true;
            EXPECT_EQ(totals[i], 40);
        }
    EXPECT_TRUE(bSeen);
}

TEST_F(UpdateRunTest, WrongDigestIsRequestedAgainAfterTheRestAndTheEleventhEndsTheRun)
{
    // The second request names the file as it was received, with "\\" between
    // folders; it is recorded under the list's name.
    const struct
    {
        const char* pcName;
        const char* pcContent;
        const char* pcRetry;
    } kRetries[] = {{"a.txt", "alpha", "a.txt"}, {"sub/b.txt", "beta", "sub\\b.txt"}};
    for (const auto& c : kRetries)
    {
        SCOPED_TRACE(c.pcName);
        TUsPatcher::ResetVersionQuery();
        Write("inst/update.log", "");
        std::remove(P("inst/version.log").c_str());
        // With count=1, only the first answer for that file has a spoiled digest, so the retry
        // succeeds.
        const int iPort = Start({"--fault", std::string("wrongdigest:file=") + c.pcName + ",count=1"});
        ASSERT_NE(iPort, 0);
        Config(iPort, "CalculateCheckSum = 1, 0;\n");
        auto run = Create();
        EXPECT_EQ(Drive(*run), 0) << Status(*run);
        EXPECT_EQ(Get(P(std::string("inst/") + c.pcName)), c.pcContent);
        const auto requests = Requests();
        ASSERT_FALSE(requests.empty());
        // The retry is the last request, coming after the rest of the files.
        EXPECT_EQ(requests.back(), c.pcRetry);
        const std::string sRetry = c.pcRetry;
        // Both spellings together come to 2, the first request and the retry; for a.txt they are
        // the same name, so it is counted once.
        EXPECT_EQ(std::count(requests.begin(), requests.end(), c.pcName) +
                      (sRetry == c.pcName ? 0 : std::count(requests.begin(), requests.end(), sRetry)),
                  2);
        // The record is kept under the list's name, with the release's value.
        EXPECT_EQ(Entries(P("inst/update.log")).at(c.pcName), Entries(P("rel/update.log")).at(c.pcName));
        run.reset();
        Stop();
    }
    TUsPatcher::ResetVersionQuery();
    Write("inst/update.log", "");
    std::remove(P("inst/version.log").c_str());
    // Without a count, every answer for a.txt is spoiled: after 11 requests the run fails and
    // a.txt is never recorded.
    const int iPort = Start({"--fault", "wrongdigest:file=a.txt"});
    Config(iPort, "CalculateCheckSum = 1, 0;\n");
    UsLogRecorder log;
    auto run = Create();
    EXPECT_EQ(Drive(*run), -1);
    EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_FAILED);
    EXPECT_TRUE(log.Has("TUsPatcher Error!!|re-patch too many files !!"));
    const auto requests = Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "a.txt"), 11);
    EXPECT_EQ(Entries(P("inst/update.log")).count("a.txt"), 0u);
}

TEST_F(UpdateRunTest, AListValueShorterThanADigestNeverVerifies)
{
    // The served list gives a.txt 30 of its 32 digits.
    std::string sList = GunzipText(Get(P("rel/nupdate.log")));
    const std::string sKey = "a.txt = \"";
    const size_t nAt = sList.find(sKey);
    ASSERT_NE(nAt, std::string::npos);
    const size_t nEnd = sList.find('"', nAt + sKey.size());
    // The whole value between the quotes becomes its first 30 characters, and the list is
    // compressed again for the server to serve.
    sList.replace(nAt + sKey.size(), nEnd - nAt - sKey.size(), sList.substr(nAt + sKey.size(), 30));
    Write("rel/nupdate.log", TUsGzipBytes(sList));
    // A short value compares as empty, as an absent record does: only a file
    // recorded with another digest is planned, and then it never verifies.
    Write("inst/update.log", "a.txt = \"00000000000000000000000000000000,0\";\n");
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort, "CalculateCheckSum = 1, 0;\n");
    auto run = Create();
    EXPECT_EQ(Drive(*run), -1);
    EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_FAILED);
    const auto requests = Requests();
    // There are 11 requests, as with a spoiled digest, and then the run fails; the record is left
    // as it was and sub/b.txt is still recorded.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "a.txt"), 11);
    EXPECT_EQ(Entries(P("inst/update.log"))["a.txt"], "00000000000000000000000000000000,0");
    EXPECT_EQ(Entries(P("inst/update.log")).count("sub/b.txt"), 1u);
}

TEST_F(UpdateRunTest, ServerFaultsEndTheRunWithTheirTexts)
{
    struct Case
    {
        const char* pcFault;
        int iResult;
        const char* pcStatus;
    };
    // A null status leaves the text unchecked in the loop; the notfound and disconnect labels are
    // checked further down.
    const Case cases[] = {
        {"shortdata:file=big.bin", -1, "Data transmit error !"},
        {"nonul:file=a.txt", -1, "Data transmit error !"},
        {"oversize:file=a.txt", -1, "Data transmit error !"},
        {"tiny:file=a.txt", -1, "Data transmit error !"},
        {"unsafename:file=a.txt,form=0", -1, "Receiving an Unexpect file - ../x"},
        {"unsafename:file=a.txt,form=1", -1, "Receiving an Unexpect file - /abs/x"},
        {"unsafename:file=a.txt,form=2", -1, "Receiving an Unexpect file - a/../../x"},
        {"unsafename:file=a.txt,form=3", -1, "Receiving an Unexpect file - ..\\..\\x"},
        {"unlistedname:file=a.txt", -1, "Receiving an Unexpect file - not_in_the_list.bin"},
        {"notfound:file=a.txt", -1, nullptr},
        {"version", -1, nullptr},
        {"disconnect:file=big.bin,after=100000", -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcFault);
        // Each case has its own server and an empty update.log, so no record from the case before
        // is reused.
        TUsPatcher::ResetVersionQuery();
        Write("inst/update.log", "");
        const int iPort = Start({"--fault", c.pcFault});
        ASSERT_NE(iPort, 0);
        Config(iPort);
        {
            auto run = Create();
            EXPECT_EQ(Drive(*run), c.iResult);
            if (c.pcStatus)
            {
                EXPECT_EQ(Status(*run), c.pcStatus);
            }
            // Every fault ends the run with -1, and none counts as finished.
            EXPECT_FALSE(run->IsFinished());
            if (std::string(c.pcFault).rfind("notfound", 0) == 0)
            {
                EXPECT_EQ(Status(*run), TUsGetLabel(nullptr, TUsLabels::NotNewPatchFileInServer).GetBuffer());
            }
            if (std::string(c.pcFault).rfind("disconnect", 0) == 0)
            {
                EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_DISCONNECTED);
                // The disconnect label is shown followed by a newline.
                EXPECT_EQ(Status(*run),
                          std::string(TUsGetLabel(nullptr, TUsLabels::YouHaveBeenDisconnect).GetBuffer()) +
                              "\n");
            }
        }
        // Create left the current directory in inst/. Back in the test folder, inst/../x and
        // inst/a/../../x both resolve to P("x"), which no unsafe name may have created, and /abs/x
        // must not exist either.
        TUtSetCurrentDirectory(m_sDir.c_str());
        EXPECT_FALSE(plat::PathExists(P("x").c_str()));
        EXPECT_FALSE(plat::PathExists("/abs/x"));
        Stop();
    }
}

TEST_F(UpdateRunTest, ADisconnectMidFileResumesWithWhatIsNotRecorded)
{
    // The connection breaks once while big.bin is being sent; the second run gets a server that
    // behaves.
    const int iPort = Start({"--fault", "disconnect:file=big.bin,count=1,after=100000"});
    ASSERT_NE(iPort, 0);
    Config(iPort);
    {
        auto run = Create();
        EXPECT_EQ(Drive(*run), -1);
        EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_DISCONNECTED);
    }
    const auto first = Requests();
    const auto recorded = Entries(P("inst/update.log"));
    // Reset so the second run asks for the version again, as a fresh start would.
    TUsPatcher::ResetVersionQuery();
    auto run = Create();
    EXPECT_EQ(Drive(*run), 0) << Status(*run);
    EXPECT_EQ(Get(P("inst/big.bin")), m_sBig);
    auto second = Requests();
    // The transcript holds both runs, so the first run's requests are dropped.
    second.erase(second.begin(), second.begin() + long(first.size()));
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0], "nupdate.log");
    // After the list, nothing already recorded at the break is asked for again, while big.bin,
    // unfinished then, is.
    for (size_t i = 1; i < second.size(); ++i)
        EXPECT_EQ(recorded.count(second[i]), 0u) << second[i];
    EXPECT_NE(std::find(second.begin(), second.end(), "big.bin"), second.end());
}

TEST_F(UpdateRunTest, ASilentServerEndsTheRunAfterTheInactivityLimit)
{
    // The server stays silent instead of answering 1003.
    const int iPort = Start({"--fault", "silence:command=1003"});
    ASSERT_NE(iPort, 0);
    Config(iPort);
    double dNow = 0;
    auto run = Create();
    // The run's clock is the local dNow, moved by hand.
    run->SetClock([&] { return dNow; });
    int iResult = 0;
    for (int i = 0; i < 20000 && iResult == 0; ++i)
    {
        iResult = run->Run();
        // Once the transcript shows the silence, each step moves the clock 61 seconds, so the
        // run's inactivity limit passes without real waiting.
        if (iResult == 0 && TranscriptHas("c1 fault silence 1003"))
            dNow += 61;
        ::poll(nullptr, 0, i < 100 ? 0 : 1);
    }
    EXPECT_EQ(iResult, -1);
    EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_DISCONNECTED);
    EXPECT_EQ(Status(*run),
              std::string(TUsGetLabel(nullptr, TUsLabels::YouHaveBeenDisconnect).GetBuffer()) + "\n");
}

TEST_F(UpdateRunTest, TheLauncherEndsTheRunAndStartsOnceWithThePatcherCommandLine)
{
    // With a new launcher in the release, the run ends with RESULT_FINISHED after starting it
    // once.
    Release({{"Launcher.exe", "#!/bin/sh\nexit 0\n"}});
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort);
    auto run = Create("zr/game -id 1000 -P \"a b\"");
    EXPECT_EQ(Drive(*run), -1);
    EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_FINISHED);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].sProgram, "Launcher.exe");
    ASSERT_EQ(started[0].args.size(), 2u);
    // The whole patcher parameter follows -p inside quotes, with its own quotes escaped by a
    // backslash, and the argument ends with a space.
    EXPECT_EQ(started[0].args[1], "-p \"zr/game -id 1000 -P \\\"a b\\\"\" ");
    // The launcher was requested right after the list, verified and made runnable.
    const auto requests = Requests();
    // No other file is requested in this run.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "Launcher.exe");
    EXPECT_EQ(Entries(P("inst/update.log")).count("Launcher.exe"), 1u);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(P("inst/Launcher.exe").c_str(), &st), 0);
    // The installed launcher is made executable: rwx for the owner, rx for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(UpdateRunTest, ThreeServersWithoutListenerAreTriedFromTheChosenStart)
{
    // A port that was just free: nobody listens there.
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    // Stop frees the port again, so every connect to it fails.
    Stop();
    Write("inst/Updater.cfg", "UpdateServerIP0 = 127.0.0.1;\nUpdateServerIP1 = 127.0.0.2;\n"
                              "UpdateServerIP2 = 127.0.0.3;\nUpdateServerPort = " +
                                  std::to_string(iPort) +
                                  ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\n"
                                  "Application = \"client.exe\";\n");
    // The chooser picks index 1, so hosts are tried from IP1 on, wrapping round to IP0.
    TUsPatcher::SetFirstServerChooser([](int) { return 1; });
    auto run = Create();
    const auto& tried = run->GetTriedHosts();
    ASSERT_EQ(tried.size(), 3u);
    EXPECT_STREQ(tried[0].GetBuffer(), "127.0.0.2");
    EXPECT_STREQ(tried[1].GetBuffer(), "127.0.0.3");
    EXPECT_STREQ(tried[2].GetBuffer(), "127.0.0.1");
    // With all three refused, the run ends as disconnected with the server-offline label, and
    // later steps return -1.
    EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_DISCONNECTED);
    EXPECT_EQ(Status(*run), std::string(TUsGetLabel(nullptr, TUsLabels::ServerOffLine).GetBuffer()) + "\n");
    EXPECT_EQ(run->Run(), -1);

    // When an emergency address is configured, it is the only host tried.
    Write("inst/Updater.cfg", "UpdateServerIP0 = 127.0.0.1;\nUpdateServerIP1 = 127.0.0.2;\n"
                              "EmergencyUpdateServerIP = 127.0.0.4;\nUpdateServerPort = " +
                                  std::to_string(iPort) +
                                  ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\n"
                                  "Application = \"client.exe\";\n");
    auto emergency = Create();
    ASSERT_EQ(emergency->GetTriedHosts().size(), 1u);
    EXPECT_STREQ(emergency->GetTriedHosts()[0].GetBuffer(), "127.0.0.4");
}

TEST_F(UpdateRunTest, ApplicationStartsTryTheDebugProgramFirstAndTheApplicationTwice)
{
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort);
    // Every start fails, so each attempt is seen.
    bStartWorks = false;
    {
        auto run = Create();
        // Without a debug mode, client.exe is tried twice with the same arguments and the failure
        // label is shown.
        EXPECT_FALSE(run->StartApplication(nullptr));
        ASSERT_EQ(started.size(), 2u);
        for (const Started& s : started)
        {
            EXPECT_EQ(s.sProgram, "client.exe");
            EXPECT_EQ(s.args, (std::vector<std::string>{"client.exe", "zr/game"}));
        }
        EXPECT_EQ(Status(*run), TUsGetLabel(nullptr, TUsLabels::CanNotExecuteGameAP).GetBuffer());
    }
    started.clear();
    TUsPatcher::ResetVersionQuery();
    Config(iPort, "DebugMode = \"dbg\";\n");
    auto run = Create();
    // With DebugMode dbg, clientdbg.exe is tried first, then client.exe; the extra text is passed
    // as one argument, spaces included.
    EXPECT_FALSE(run->StartApplication("a b"));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0].sProgram, "clientdbg.exe");
    EXPECT_EQ(started[1].sProgram, "client.exe");
    EXPECT_EQ(started[1].args, (std::vector<std::string>{"client.exe", "zr/game", "a b"}));
}

TEST_F(UpdateRunTest, TheLauncherArgumentReachesARealProgramSplitAsTheRuntimeSplitsIt)
{
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort);
    // A recording program in the launcher's place.
    Write("inst/Launcher.exe", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n");
    ASSERT_EQ(::chmod(P("inst/Launcher.exe").c_str(), 0755), 0);
    auto run = Create("zr/game -id 1000 -P \"a b\"");
    // A null starter makes StartLauncher start the program for real.
    run->SetStarter(nullptr);
    ASSERT_TRUE(run->StartLauncher());
    const auto lines = [&]
    {
        const std::string sArgs = Get(P("inst/args.txt"));
        return std::count(sArgs.begin(), sArgs.end(), '\n');
    };
    // The script runs apart from the test, so the file is polled until it holds two lines, for
    // about five seconds at most.
    for (int i = 0; i < 5000 && lines() < 2; ++i)
        ::poll(nullptr, 0, 1);
    // Split by the shell, the launcher gets two arguments: -p, and the parameter with its quotes
    // restored.
    EXPECT_EQ(Get(P("inst/args.txt")), "-p\nzr/game -id 1000 -P \"a b\"\n");
    started.clear();
    plat::ManualClock clock;
    plat::IClockSource* pOld = plat::SetClockSource(&clock);
    // Built from the configuration path alone, with no parameter, the run starts the launcher with
    // just its name.
    auto bare = std::make_unique<TUsPatcher>(TUtString("./Updater.cfg"));
    plat::SetClockSource(pOld);
    bare->SetStarter(
        [this](const std::string& s, const std::vector<std::string>& args)
        {
            started.push_back({s, args});
            return true;
        });
    EXPECT_TRUE(bare->StartLauncher());
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args, std::vector<std::string>{"Launcher.exe"});
}

TEST_F(UpdateRunTest, SpecialFilesComeOnePerRestartThenTheAnnouncementAndTheLicence)
{
    Release({{"Launcher.exe", "#!/bin/sh\nexit 0\n"},
             {"patcher.cfg", "Patcher = \"Repair.exe\";\n"},
             {"Repair.exe", "#!/bin/sh\nexit 0\n"},
             {"announce.htm", "<p>news</p>"},
             {"license.txt", "terms"}});
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    // PatcherCFG names patcher.cfg, which then counts among the special files.
    Config(iPort, "PatcherCFG = \"patcher.cfg\";\n");
    // Each restart through the launcher takes the next of the first three; the
    // last run takes the announcement, the licence and the rest.
    const std::vector<std::vector<std::string>> expected = {{"nupdate.log", "Launcher.exe"},
                                                            {"nupdate.log", "patcher.cfg"},
                                                            {"nupdate.log", "Repair.exe"},
                                                            {"nupdate.log", "announce.htm", "license.txt"}};
    size_t nSeen = 0;
    for (size_t iRun = 0; iRun < expected.size(); ++iRun)
    {
        SCOPED_TRACE("run " + std::to_string(iRun));
        // Each pass is a new run after a restart, so static version state and the start records
        // are cleared.
        TUsPatcher::ResetVersionQuery();
        started.clear();
        auto run = Create();
        const int iResult = Drive(*run);
        auto requests = Requests();
        // Only this run's requests remain; nSeen counts those of the earlier runs.
        requests.erase(requests.begin(), requests.begin() + long(nSeen));
        nSeen += requests.size();
        ASSERT_GE(requests.size(), expected[iRun].size());
        EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + long(expected[iRun].size())),
                  expected[iRun]);
        if (iRun + 1 < expected.size())
        {
            // A restart run asks for the list and one special file only, records that file, and
            // ends by starting the launcher once.
            EXPECT_EQ(requests.size(), 2u);
            EXPECT_EQ(iResult, -1);
            EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_FINISHED);
            ASSERT_EQ(started.size(), 1u);
            EXPECT_EQ(started[0].sProgram, "Launcher.exe");
            EXPECT_EQ(Entries(P("inst/update.log")).count(requests[1]), 1u);
        }
        else
        {
            EXPECT_EQ(iResult, 0) << Status(*run);
            // The final run starts nothing, receives the announcement and the licence, and
            // installs ordinary files such as a.txt.
            EXPECT_TRUE(run->IsFinished());
            EXPECT_TRUE(run->IsAnnounceReceived());
            EXPECT_TRUE(run->IsLicenceReceived());
            EXPECT_TRUE(started.empty());
            EXPECT_EQ(Get(P("inst/license.txt")), "terms");
            EXPECT_EQ(Get(P("inst/a.txt")), "alpha");
        }
    }
}

TEST_F(UpdateRunTest, AnotherFileWhileTheLauncherIsAwaitedIsInstalledAndTheLauncherAskedAgain)
{
    Release({{"Launcher.exe", "launcher v2"}});
    // The server's first answer to the launcher request names another file of the list, carrying
    // the launcher's bytes.
    const int iPort = Start({"--fault", "othername:file=Launcher.exe,count=1"});
    ASSERT_NE(iPort, 0);
    Config(iPort, "CalculateCheckSum = 0, 0;\n");
    UsLogRecorder log;
    auto run = Create();
    EXPECT_EQ(Drive(*run), -1) << Status(*run);
    EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_FINISHED);
    // The launcher is requested twice: once answered under the other name, once for real.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"nupdate.log", "Launcher.exe", "Launcher.exe"}));
    // The first answer named another file of the list: it was installed under
    // that name (with what the server sent) and the launcher came next.
    const auto names = AnnouncedNames(log);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names[1], "Launcher.exe");
    EXPECT_EQ(Get(P("inst/" + names[1])), "launcher v2");
    EXPECT_EQ(names[2], "Launcher.exe");
    // After the second answer the launcher holds the same bytes, is recorded, and is started once.
    EXPECT_EQ(Get(P("inst/Launcher.exe")), "launcher v2");
    EXPECT_EQ(Entries(P("inst/update.log")).count("Launcher.exe"), 1u);
    ASSERT_EQ(started.size(), 1u);
}

TEST_F(UpdateRunTest, ABeginInAnyStateSwitchesToTheFilesAndAnUnaskedProtocolReplyEndsTheRun)
{
    struct Case
    {
        const char* pcFault;
        int32_t iBefore;
    };
    // After the version (1001's reply leaves the run waiting in state 2), between
    // the list's announcement and its data (state 3), and after a file (state 5).
    const Case cases[] = {
        {"begin:command=1001,count=1", TUsPatcher::STATE_PROTOCOL},
        {"begin:command=1003,count=1", TUsPatcher::STATE_LIST},
        {"begin:file=a.txt,count=1", TUsPatcher::STATE_FILES},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcFault);
        TUsPatcher::ResetVersionQuery();
        Write("inst/update.log", "");
        std::remove(P("inst/version.log").c_str()); // a run the 1014 finished early wrote it
        const int iPort = Start({"--fault", c.pcFault});
        ASSERT_NE(iPort, 0);
        Config(iPort);
        auto run = Create<BeginRecordingPatcher>();
        // The result is not checked, only where the 1014 arrived and what it led to.
        Drive(*run);
        ASSERT_EQ(run->begins.size(), 1u);
        EXPECT_EQ(run->begins[0].first, c.iBefore);
        // From any of these states, a begin moves the run to STATE_FILES.
        EXPECT_EQ(run->begins[0].second, TUsPatcher::STATE_FILES);
        run.reset();
        Stop();
    }

    // A welcome text, but while the list is on its way (state 3).
    TUsPatcher::ResetVersionQuery();
    Write("inst/update.log", "");
    std::remove(P("inst/version.log").c_str());
    // A 1012 reply comes while the list is awaited.
    const int iPort = Start({"--fault", "protocol:command=1003,count=1"});
    ASSERT_NE(iPort, 0);
    Config(iPort);
    UsLogRecorder log;
    auto run = Create();
    EXPECT_EQ(Drive(*run), -1);
    EXPECT_EQ(run->GetResultCode(), TUsPatcher::RESULT_FAILED);
    // The run fails in the state it was in, having requested only the list.
    EXPECT_EQ(run->GetState(), TUsPatcher::STATE_LIST);
    EXPECT_TRUE(log.Has("TUsPatcher::Run() Received an unknown command (1012) !\n"));
    EXPECT_EQ(Requests(), std::vector<std::string>{"nupdate.log"});
}

TEST_F(UpdateRunTest, AGameRunTakesOnlyItsGameAndWritesItsVersion)
{
    // games/10010 is another game, though its name begins with 1001.
    Release({{"games/1001/g.txt", "game"}, {"games/1002/h.txt", "other"}, {"games/10010/i.txt", "longer"}});
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    Config(iPort);
    const std::string sNew = "0123456789ABCDEF0123456789ABCDEF";
    // This is the game's wanted version; with no games/1001/version.log yet, the game needs an
    // update.
    Write("inst/gameversion.log", "games/1001 = \"" + sNew + "\";\n");
    auto run = Create("zr/game", "1001");
    ASSERT_TRUE(run->IsGameNeedsUpdate());
    EXPECT_EQ(Drive(*run), 0) << Status(*run);
    EXPECT_TRUE(run->IsFinished());
    EXPECT_EQ(Status(*run), "Patch Finished.");
    // Only the list and the game's own file are requested, because games/1002 and games/10010 are
    // other games, the second despite sharing the prefix 1001.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"nupdate.log", "games/1001/g.txt"}));
    EXPECT_EQ(Get(P("inst/games/1001/g.txt")), "game");
    EXPECT_FALSE(plat::PathExists(P("inst/games/1002/h.txt").c_str()));
    EXPECT_FALSE(plat::PathExists(P("inst/games/10010").c_str()));
    // The wanted version is written into the game's folder once its files are in.
    EXPECT_EQ(Entries(P("inst/games/1001/version.log"))["DataVersion"], sNew);
    // The lobby's version is not a game run's to write.
    EXPECT_FALSE(plat::PathExists(P("inst/version.log").c_str()));

    // Current now: the next run of that game does not even connect.
    TUsPatcher::ResetVersionQuery();
    // With the game's version now current, the run never opens a socket.
    auto again = Create("zr/game", "1001");
    EXPECT_FALSE(again->IsGameNeedsUpdate());
    EXPECT_EQ(again->GetSocket(), nullptr);
}
