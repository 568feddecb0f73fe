// The patcher's main dialog in this process: a scripted run in place of the
// update client, timers on a hand-moved clock, the shared block made by the test.
#include "Utility/PatcherConfig.h"
#include "app/PellorApp.h"
#include "app/PellorDlg.h"

#include "Utility/TUtCrashReport.h"
#include "platform/Clock.h"
#include "platform/CrashHook.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include "PatcherAppSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace
{
// A run that does what the test scripts.
class FakeRun : public IPatcherRun
{
public:
    // Counts every call, which lets Ticks observe turns of the run timer. Returns the scripted
    // results in order, then 0 once they run out.
    int32_t Run() override
    {
        ++iRuns;
        if (results.empty())
            return 0;
        const int32_t r = results.front();
        results.pop_front();
        return r;
    }
    int32_t GetResultCode() const override { return iResultCode; }
    bool IsGameNeedsUpdate() const override { return bNeedsUpdate; }
    int32_t GetFilePercent() const override { return iFile; }
    int32_t GetTotalPercent() const override { return iTotal; }
    bool IsFinished() const override { return bFinished; }
    int32_t GetServerPort() const override { return iPort; }
    TUtString GetFileText() const override { return sFile; }
    TUtString GetStatusText() const override { return sStatus; }
    bool IsFileTextChanged() const override { return bFileChanged; }
    void SetFileTextChanged(bool b) override { bFileChanged = b; }
    bool IsStatusChanged() const override { return bStatusChanged; }
    void SetStatusChanged(bool b) override { bStatusChanged = b; }
    // Records the text and the current folder at the moment of the call, so tests can see where
    // the client starts; a null text shows as "(none)".
    bool StartApplication(const char* pcText) override
    {
        started.push_back(std::string(pcText ? pcText : "(none)") + " in " + plat::CurrentDirectory());
        return true;
    }
    // Counts the request and clears bFinished, so the dialog goes back to copying progress.
    void ProcessFullDownload() override
    {
        ++iFullDownloads;
        bFinished = false;
    }
    void ClearSupplementPacks() override { ++iClears; }
    TUtString GetWebURL() const override { return "http://www.example.com/"; }
    bool Disconnect() override
    {
        ++iDisconnects;
        return true;
    }
    // Restarts the walk over packs; GetNextExpiredPack returns them in order and false after the
    // last.
    bool GetFirstExpiredPack(TUtString& rs) override
    {
        nNextPack = 0;
        return GetNextExpiredPack(rs);
    }
    bool GetNextExpiredPack(TUtString& rs) override
    {
        if (nNextPack >= packs.size())
            return false;
        rs = packs[nNextPack++].c_str();
        return true;
    }

    // The run shows a status text.
    void Status(const char* pc)
    {
        sStatus = pc;
        bStatusChanged = true;
    }
    // The run has finished with the default finish text.
    void Finish(const char* pcStatus = "Patch Finished.")
    {
        bFinished = true;
        iTotal = iFile = 100;
        Status(pcStatus);
    }

    // Public so tests can script the run between ticks. The dialog owns the run once it is
    // created; the fixture's m_pRun only points at it.
    std::deque<int32_t> results;
    int32_t iResultCode = 0;
    bool bNeedsUpdate = true;
    int32_t iFile = 0, iTotal = 0, iPort = 8250;
    bool bFinished = false;
    TUtString sFile, sStatus;
    bool bFileChanged = false, bStatusChanged = false;
    std::vector<std::string> started;
    std::vector<std::string> packs;
    size_t nNextPack = 0;
    int iRuns = 0, iFullDownloads = 0, iClears = 0, iDisconnects = 0;
};

// Records what the dialog hands its skin.
class RecordingSkin : public IPatcherSkin
{
public:
    // Shares the fixture's call list, so skin calls and factory calls stay in one ordered record.
    explicit RecordingSkin(std::vector<std::string>& calls) : m_calls(calls) {}
    // Records only the Background value of the configuration.
    void BuildSkin(const TUtConfiguration& config) override
    {
        TUtString s;
        config.GetValue("Background", s);
        m_calls.push_back(std::string("build ") + s.GetBuffer());
    }
    void ShowCheckingLabel(bool b) override { m_calls.push_back(b ? "checking on" : "checking off"); }
    void ShowProgressWidgets(bool b) override { m_calls.push_back(b ? "progress on" : "progress off"); }
    void UpdateSkinProgress(int iTotal, int iFile, const TUtString& s) override
    {
        m_calls.push_back("update " + std::to_string(iTotal) + " " + std::to_string(iFile) + " " +
                          s.GetBuffer());
    }
    void Paint() override { m_calls.push_back("paint"); }
    void ShowRebuild(CMD5LogMFCDlg&, bool b) override { m_calls.push_back(b ? "rebuild on" : "rebuild off"); }

private:
    std::vector<std::string>& m_calls;
};

// Arguments of a lobby start: game id 1000 is the lobby.
const char* const kLobby[] = {"zr/game", "-id", "1000"};
} // namespace

// Runs the dialog inside this process. SetUp installs a manual clock, so timers move only as Step
// advances it, and writes a one-entry update.log. It also prepares the FakeRun the factory will
// hand over. TearDown destroys the dialog before the clock source it uses, then clears injected
// file system failures.
class PatcherDialog : public PatcherInstallDir
{
protected:
    void SetUp() override
    {
        PatcherInstallDir::SetUp();
        m_pScoped.reset(new plat::ScopedClockSource(m_clock));
        MkDir(P("lobby"));
        Write("update.log", "a.txt = \"0CC175B9C0F1B6A831C399E269772661,0\";\n");
        m_pNextRun.reset(new FakeRun());
        // m_pRun stays usable after the factory moves m_pNextRun into the dialog, for as long as
        // that dialog lives.
        m_pRun = m_pNextRun.get();
    }
    void TearDown() override
    {
        m_pDlg.reset();
        m_pScoped.reset();
        plat::ClearFsFailures();
        PatcherInstallDir::TearDown();
    }
    // Each hook records what it gets instead of acting. The run factory notes the config, the
    // command line, the id and the clock time, start and URL calls are only listed, and seconds
    // come from the manual clock.
    CPellorDlg::Environment Env()
    {
        CPellorDlg::Environment env;
        env.fnCreateRun = [this](const TUtString& sConfig, const TUtString& sCmdLine, const TUtString& sId)
        {
            m_sCreated =
                std::string(sConfig.GetBuffer()) + "|" + sCmdLine.GetBuffer() + "|" + sId.GetBuffer();
            m_iCreatedAt = m_clock.Now();
            // After the move m_pNextRun is null; tests check that to see whether a run was made.
            return std::unique_ptr<IPatcherRun>(std::move(m_pNextRun));
        };
        env.fnCreateSkin = [this](CPellorDlg&, bool bLobby)
        {
            m_skinCalls.push_back(bLobby ? "lobby skin" : "game skin");
            return std::unique_ptr<IPatcherSkin>(new RecordingSkin(m_skinCalls));
        };
        env.fnStart = [this](const std::string& s, const std::vector<std::string>& args)
        {
            std::string sLine = s;
            for (const std::string& a : args)
                sLine += " [" + a + "]";
            m_started.push_back(sLine);
            return true;
        };
        env.fnOpenUrl = [this](const std::string& s)
        {
            m_opened.push_back(s);
            return true;
        };
        env.fnSeconds = [this] { return m_clock.Now() / plat::kMonotonicFrequency; };
        env.sProgramPath = "/opt/game/Updater.bin";
        return env;
    }
    bool Init(const std::vector<std::string>& args)
    {
        // Replaces any previous dialog, so a second Init starts fresh. A test needing a new run
        // must set m_pNextRun again first.
        m_pDlg.reset(new CPellorDlg(Env()));
        return m_pDlg->OnInitDialog(args);
    }
    bool InitLobby() { return Init({std::begin(kLobby), std::end(kLobby)}); }
    // Turns of the loop until the condition holds (false when the dialog ended first).
    template <typename Done> bool Until(Done done, int iMaxTurns = 2000)
    {
        // The condition is checked before each step, so one that already holds costs no step. When
        // Step reports the end, it is checked once more.
        for (int i = 0; i < iMaxTurns; ++i)
        {
            if (done())
                return true;
            if (!m_pDlg->Step())
                return done();
        }
        return false;
    }
    // Until timer 1 has ticked n more times.
    bool Ticks(int n)
    {
        // A tick is seen as one more Run call on the fake.
        const int iTarget = m_pRun->iRuns + n;
        return Until([&] { return m_pRun->iRuns >= iTarget; });
    }
    std::string Text(int iId) const { return m_pDlg->GetControl(iId)->sText.GetBuffer(); }
    int Progress(int iId) const { return m_pDlg->GetControl(iId)->iProgress; }
    int RunToEnd()
    {
        // The condition never holds, so this steps up to 5000 turns and returns the exit code, or
        // -1 if the dialog is still running.
        Until([] { return false; }, 5000);
        return m_pDlg->IsEnded() ? m_pDlg->GetExitCode() : -1;
    }

    plat::ManualClock m_clock;
    std::unique_ptr<plat::ScopedClockSource> m_pScoped;
    BoxRecorder m_boxes;
    std::unique_ptr<FakeRun> m_pNextRun;
    FakeRun* m_pRun = nullptr;
    std::unique_ptr<CPellorDlg> m_pDlg;
    std::string m_sCreated;
    int64_t m_iCreatedAt = 0;
    std::vector<std::string> m_skinCalls, m_started, m_opened;
};

TEST_F(PatcherDialog, CommandLineTable)
{
    // A saved report for -DEBUG (its system facts time the processor on the real clock).
    plat::FaultContext context;
    // A real bug report is saved for the -debug case. Its system facts need the real clock, so the
    // manual source is swapped out and put back.
    plat::CaptureCurrent(context, 0);
    _TUtBugReport saved;
    // SetClockSource returns the previous source, which is restored after the save.
    plat::IClockSource* pManual = plat::SetClockSource(nullptr);
    ASSERT_TRUE(saved.Save("dbg", "", &context, "Assertion failed, exp: \"x\"\n"));
    plat::SetClockSource(pManual);
    const std::string sReport = saved.GetFilePath().GetBuffer();

    struct Case
    {
        std::vector<std::string> args;
        bool bStarts;
        const char* pcBox; // the title of the box shown, "" for none
        const char* pcId;
        const char* pcChannel;
        const char* pcParam;
    } cases[] = {
        {{"zr/game", "-id", "1000", "-P", "x y"}, true, "", "1000", "0", "x y"},
        {{"zr/game", "-Id", "7", "-cHaNnEl", "9", "-p", "q"}, true, "", "7", "9", "q"},
        {{"zr/game"}, true, "", "0", "0", ""},                    // no -ID: game 0 on record 0
        {{"zr/game", "-id", "5", "-ID"}, true, "", "5", "0", ""}, // last place: no value
        {{"zr/game", "junk", "-id", "4", "-id", "6"}, true, "", "6", "0", ""},
        {{"Zr/game", "-id", "1000"}, false, "更新失败", "", "", ""}, // letter case counts here
        {{"zr/game ", "-id", "1000"}, false, "更新失败", "", "", ""},
        {{"launch", "-debug", sReport}, false, "Assertion Fail !", "", "", ""},
        {{"zr/game", "-id", ""}, false, "", "", "", ""}, // empty id: silent end
        {{"zr/game", "-channel", "10"}, false, "", "", "", ""},
        {{"zr/game", "-channel", "-1"}, false, "", "", "", ""},
        {{"zr/game", "-channel", "two"}, false, "", "", "", ""},
    };
    // Options match in any letter case and a later value replaces an earlier one. The program
    // argument must be exactly "zr/game", or a box appears. An empty id, or a channel of 10, -1 or
    // a word, ends the dialog without a box.
    for (const Case& c : cases)
    {
        const std::string sArgs = plat::JoinCommandLine(c.args);
        // Cleared per case, so only this case's boxes are counted.
        BoxRecorder::Boxes().clear();
        EXPECT_EQ(Init(c.args), c.bStarts) << sArgs;
        if (!c.bStarts)
        {
            EXPECT_EQ(m_pDlg->GetExitCode(), CPellorDlg::EXIT_ENDED) << sArgs;
        }
        const auto& boxes = BoxRecorder::Boxes();
        if (*c.pcBox)
        {
            ASSERT_EQ(boxes.size(), 1u) << sArgs;
            EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), c.pcBox) << sArgs;
            if (c.pcBox == std::string("更新失败"))
            {
                EXPECT_EQ(boxes[0], "更新失败|请使用Launcher启动游戏。");
            }
        }
        else
        {
            // boxes[0] is streamed only when the expectation fails, and then the vector is not
            // empty.
            EXPECT_TRUE(boxes.empty()) << sArgs << ": " << boxes[0];
        }
        if (!c.bStarts)
            continue;
        const PatcherCommandLine& cmd = m_pDlg->GetCommandLine();
        EXPECT_STREQ(cmd.sGameId.GetBuffer(), c.pcId) << sArgs;
        EXPECT_STREQ(cmd.sChannel.GetBuffer(), c.pcChannel) << sArgs;
        EXPECT_STREQ(cmd.sAppParam.GetBuffer(), c.pcParam) << sArgs;
        // The whole command line survives the run's "-p" hand-off.
        EXPECT_EQ(plat::SplitCommandLine(cmd.sCmdLine.GetBuffer()), c.args) << sArgs;
        // Only game id 1000 means lobby mode, and the static check on the raw arguments agrees
        // with the dialog.
        EXPECT_EQ(m_pDlg->IsLobby(), c.pcId == std::string("1000"));
        EXPECT_EQ(PatcherCommandLine::IsLobby(c.args), m_pDlg->IsLobby());
    }
}

TEST(PatcherCommandLine, OptionsUpperCaseOnlySingleByteLetters)
{
    // Only single-byte letters are upper-cased. After the byte 0xB0 the next byte is kept as it
    // is, so "-\xB0a-id" keeps its "a" and still upper-cases "-id". For the same reason "-\xB0aid"
    // is no -ID option, and the game id stays "0".
    EXPECT_EQ(PatcherCommandLine::UpperOption("-channel"), "-CHANNEL");
    // A double-byte character keeps its trail byte, even one that looks like a letter.
    EXPECT_EQ(PatcherCommandLine::UpperOption("-\xB0"
                                              "a-id"),
              "-\xB0"
              "a-ID");
    EXPECT_EQ(PatcherCommandLine::UpperOption("\xB0"), "\xB0");
    EXPECT_EQ(PatcherCommandLine::Parse({"zr/game",
                                         "-\xB0"
                                         "aid",
                                         "1000"})
                  .sGameId,
              TUtString("0"));
}

// "--help" and "-h" ask for the usage anywhere, but not as an option's value,
// which Parse hands on as it stands.
TEST(PatcherCommandLine, HelpIsAnArgumentOfItsOwn)
{
    const struct
    {
        std::vector<std::string> args;
        bool bHelp;
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"zr/game", "-id", "1000", "--help"}, true},
        {{"zr/game", "-h", "-id", "1000"}, true},
        {{"zr/game", "-P"}, false},
        {{"zr/game", "-P", "--help"}, false},
        {{"zr/game", "-p", "-h", "-id", "1000"}, false},
        {{"zr/game", "-Channel", "-h"}, false},
        {{"zr/game", "-ID", "--help"}, false},
        {{"zr/game", "-debug", "-h"}, false},
        // An option's value taken, the next is an argument again.
        {{"zr/game", "-P", "x", "--help"}, true},
        {{"zr/game", "-x", "--help"}, true},
        {{}, false},
        {{"zr/game", "--HELP", "-H", "-help", "help", "--help=1"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatcherCommandLine::AsksForHelp(c.args), c.bHelp) << plat::JoinCommandLine(c.args);
}

// Captions come from the configuration's LABEL_ keys when present, and from built-in text
// otherwise. Play, full download and rebuild start hidden, and only rebuild is enabled.
TEST_F(PatcherDialog, StartShowsCaptionsAndAsksTheSkinByMode)
{
    WriteConfig("LABEL_Cancel = \"Stop\";\nBackground = \"skin.png\";\n");
    ASSERT_TRUE(InitLobby());
    EXPECT_EQ(Text(CPellorDlg::IDCANCEL), "Stop");
    EXPECT_EQ(Text(CPellorDlg::IDC_PLAY), "Play");
    EXPECT_EQ(Text(CPellorDlg::IDC_STATUS_TEXT), "总体进度");
    EXPECT_EQ(Text(CPellorDlg::IDC_BETA), "安裝測試版");
    for (int iId : {CPellorDlg::IDC_PLAY, CPellorDlg::IDC_FULL_DOWNLOAD, CPellorDlg::IDC_REBUILD})
    {
        EXPECT_FALSE(m_pDlg->GetControl(iId)->bShown) << iId;
        EXPECT_EQ(m_pDlg->GetControl(iId)->bEnabled, iId == CPellorDlg::IDC_REBUILD) << iId;
    }
    EXPECT_TRUE(m_pDlg->IsTimerSet(CPellorDlg::TIMER_CREATE));
    EXPECT_TRUE(m_pDlg->IsTimerSet(CPellorDlg::TIMER_SKIN));
    EXPECT_EQ(m_skinCalls, (std::vector<std::string>{"lobby skin", "build skin.png", "checking on",
                                                     "progress off", "paint"}));

    // Timer 3 makes the run with the configuration, the whole command line and the id.
    ASSERT_TRUE(Until([&] { return m_pDlg->GetRun() != nullptr; }));
    // The command line given to the run is the arguments joined with single spaces.
    EXPECT_EQ(m_sCreated, "config/Updater.bcc|zr/game -id 1000|1000");
    EXPECT_EQ(Text(CPellorDlg::IDC_STATUS_TEXT), "连接服务器，请稍候...");

    // Timer 5 swaps the checking label for the progress once a percentage moves,
    // and stops at 100 %.
    m_skinCalls.clear();
    // A file percentage above 0 is enough to swap the label. The skin then gets the total, the
    // file percentage and the file name, in that order.
    m_pRun->iFile = 30;
    m_pRun->sFile = "big.bin";
    ASSERT_TRUE(Until([&] { return m_skinCalls.size() >= 3; }));
    EXPECT_EQ(m_skinCalls, (std::vector<std::string>{"checking off", "progress on", "update 0 30 big.bin"}));
    m_pRun->iTotal = 100;
    // The skin timer ends once the total reaches 100.
    ASSERT_TRUE(Until([&] { return !m_pDlg->IsTimerSet(CPellorDlg::TIMER_SKIN); }));

    m_skinCalls.clear();
    // Any id other than 1000 asks for the game skin.
    ASSERT_TRUE(Init({"zr/game", "-id", "3"}));
    ASSERT_FALSE(m_skinCalls.empty());
    EXPECT_EQ(m_skinCalls[0], "game skin");
}

// Play is ignored until the run exists and has ticked once. After that it starts the client in the
// lobby folder and posts a close.
TEST_F(PatcherDialog, PlayBeforeTheFirstTickOfTheRunTimerDoesNothing)
{
    ASSERT_TRUE(InitLobby());
    m_pDlg->OnCommand(CPellorDlg::IDC_PLAY);
    ASSERT_TRUE(Until([&] { return m_pDlg->GetRun() != nullptr; }));
    m_pDlg->OnCommand(CPellorDlg::IDC_PLAY);
    EXPECT_TRUE(m_pRun->started.empty());
    EXPECT_FALSE(m_pDlg->IsClosePosted());
    ASSERT_TRUE(Ticks(1));
    m_pDlg->OnCommand(CPellorDlg::IDC_PLAY);
    EXPECT_EQ(m_pRun->started, std::vector<std::string>{"(none) in " + P("lobby")});
    EXPECT_TRUE(m_pDlg->IsClosePosted());
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_CLOSED);
}

TEST_F(PatcherDialog, FinishTextStartsAutomaticPlay)
{
    // Each pass makes a new FakeRun and dialog. The default finish text arms the play timer. With
    // -P the client starts in the scratch folder with that text; otherwise it starts in lobby with
    // none. In both cases the current folder is set back afterwards.
    for (const char* pcParam : {"", "a b"})
    {
        std::vector<std::string> args = {std::begin(kLobby), std::end(kLobby)};
        if (*pcParam)
            args.insert(args.end(), {"-P", pcParam});
        m_pNextRun.reset(new FakeRun());
        m_pRun = m_pNextRun.get();
        ASSERT_TRUE(Init(args));
        ASSERT_TRUE(Ticks(2));
        m_pRun->Finish();
        ASSERT_TRUE(Ticks(1));
        EXPECT_EQ(Text(CPellorDlg::IDC_STATUS_TEXT), "Patch Finished.");
        EXPECT_TRUE(m_pDlg->IsTimerSet(CPellorDlg::TIMER_PLAY));
        EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_CLOSED);
        // With -P the client starts in the patcher's folder with that text.
        EXPECT_EQ(m_pRun->started, std::vector<std::string>{*pcParam ? std::string("a b in ") + m_sDir
                                                                     : "(none) in " + P("lobby")});
        EXPECT_EQ(plat::CurrentDirectory(), m_sDir);
    }
}

TEST_F(PatcherDialog, AnotherFinishTextIsShownWithoutAutomaticPlay)
{
    ASSERT_TRUE(InitLobby());
    ASSERT_TRUE(Ticks(1));
    m_pRun->Finish("Fertig.");
    // Twenty ticks show that another finish text never arms the play timer.
    ASSERT_TRUE(Ticks(20));
    EXPECT_EQ(Text(CPellorDlg::IDC_STATUS_TEXT), "Fertig.");
    EXPECT_FALSE(m_pDlg->IsTimerSet(CPellorDlg::TIMER_PLAY));
    EXPECT_TRUE(m_pRun->started.empty());
    EXPECT_FALSE(m_pDlg->IsEnded());
    // Play still works by hand.
    m_pDlg->OnCommand(CPellorDlg::IDC_PLAY);
    EXPECT_EQ(m_pRun->started.size(), 1u);
}

// Each expired pack is removed. A pack that can be neither removed nor renamed gives one box
// naming it and stays on disk. The file-text flag is cleared once the text is copied. After the
// finish, progress is pinned at 100 and play and full download are enabled. Disconnect runs on
// every finished tick: three ticks, three calls.
TEST_F(PatcherDialog, FinishHandlingRunsOnceAndFreezesTheProgress)
{
    MkDir(P("packs"));
    for (const char* pc : {"packs/stuck", "packs/old", "packs/old/sub"})
        MkDir(P(pc));
    Write("packs/old/sub/f.dat", "x");
    // The stuck folder can be neither removed nor moved aside.
    plat::InjectFsFailure(plat::FsOp::RemoveDir, EBUSY, -1, "stuck");
    plat::InjectFsFailure(plat::FsOp::Rename, EBUSY, -1, "stuck");
    m_pRun->packs = {"packs/stuck", "packs/old"};
    m_pRun->iPort = 8252;
    ASSERT_TRUE(InitLobby());
    ASSERT_TRUE(Ticks(1));
    m_pRun->iFile = 40;
    m_pRun->iTotal = 20;
    m_pRun->sFile = "sub/b.txt";
    m_pRun->bFileChanged = true;
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(Progress(CPellorDlg::IDC_FILE_PROGRESS), 40);
    EXPECT_EQ(Progress(CPellorDlg::IDC_TOTAL_PROGRESS), 20);
    EXPECT_EQ(Text(CPellorDlg::IDC_FILE_TEXT), "sub/b.txt");
    EXPECT_FALSE(m_pRun->bFileChanged);

    m_pRun->bFinished = true;
    // Once frozen, these values are ignored until a full download unfreezes the progress.
    m_pRun->iFile = m_pRun->iTotal = 7; // no longer copied once frozen
    ASSERT_TRUE(Ticks(3));
    EXPECT_TRUE(m_pDlg->GetControl(CPellorDlg::IDC_PLAY)->bEnabled);
    EXPECT_TRUE(m_pDlg->GetControl(CPellorDlg::IDC_FULL_DOWNLOAD)->bEnabled);
    EXPECT_EQ(BoxRecorder::Boxes(),
              std::vector<std::string>{"更新失败|无法删除文件夹： packs/stuck，请您手动删除。"});
    EXPECT_FALSE(plat::PathExists(P("packs/old").c_str()));
    EXPECT_TRUE(plat::PathExists(P("packs/stuck").c_str()));
    EXPECT_TRUE(m_pDlg->IsProgressFrozen());
    EXPECT_EQ(Progress(CPellorDlg::IDC_FILE_PROGRESS), 100);
    EXPECT_EQ(Progress(CPellorDlg::IDC_TOTAL_PROGRESS), 100);
    EXPECT_EQ(m_pRun->iDisconnects, 3); // every finished tick
    EXPECT_TRUE(m_pDlg->GetControl(CPellorDlg::IDC_BETA)->bShown);

    // The full download hides the beta button and shows progress again.
    m_pDlg->OnCommand(CPellorDlg::IDC_FULL_DOWNLOAD);
    // The full download unfreezes the progress, so the next tick copies the run's 7 again.
    EXPECT_EQ(m_pRun->iFullDownloads, 1);
    EXPECT_FALSE(m_pDlg->GetControl(CPellorDlg::IDC_BETA)->bShown);
    EXPECT_FALSE(m_pDlg->GetControl(CPellorDlg::IDC_FULL_DOWNLOAD)->bEnabled);
    EXPECT_FALSE(m_pDlg->IsProgressFrozen());
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(Progress(CPellorDlg::IDC_TOTAL_PROGRESS), 7);
}

// Run returns -1 with result code -4: the dialog ends at once as closed, shows the finish text and
// full bars, disconnects once and shows no box.
TEST_F(PatcherDialog, LauncherStartedByTheRunClosesAtOnce)
{
    ASSERT_TRUE(InitLobby());
    ASSERT_TRUE(Ticks(1));
    m_pRun->results = {-1};
    m_pRun->iResultCode = -4;
    ASSERT_TRUE(Ticks(1));
    EXPECT_TRUE(m_pDlg->IsEnded());
    EXPECT_EQ(m_pDlg->GetExitCode(), CPellorDlg::EXIT_CLOSED);
    EXPECT_EQ(Text(CPellorDlg::IDC_STATUS_TEXT), "Patch Finished.");
    EXPECT_EQ(Text(CPellorDlg::IDC_FILE_TEXT), "Patch Finished.");
    EXPECT_EQ(Progress(CPellorDlg::IDC_FILE_PROGRESS), 100);
    EXPECT_EQ(Progress(CPellorDlg::IDC_TOTAL_PROGRESS), 100);
    EXPECT_EQ(m_pRun->iDisconnects, 1);
    EXPECT_TRUE(BoxRecorder::Boxes().empty());
}

// Result code -3 instead puts the status into an error box and ends with EXIT_UPDATE_FAILED. Run
// is called twice in all: one tick before the failure and the failing tick.
TEST_F(PatcherDialog, LobbyFailureShowsTheStatusUnderError)
{
    ASSERT_TRUE(InitLobby());
    ASSERT_TRUE(Ticks(1));
    m_pRun->results = {-1};
    m_pRun->iResultCode = -3;
    m_pRun->sStatus = "You have been disconnect...\n";
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(BoxRecorder::Boxes(),
              std::vector<std::string>{"Error!|更新失败!  You have been disconnect...\n"});
    EXPECT_TRUE(m_pDlg->IsClosePosted());
    EXPECT_EQ(m_pRun->iDisconnects, 1);
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_UPDATE_FAILED);
    EXPECT_EQ(m_pRun->iRuns, 2); // the ended run is not stepped again
}

// While the run is working, rebuild asks first and does nothing on "no". On "yes" it starts the
// program path with no arguments and ends the dialog. After the run has finished it restarts
// without asking. With an empty program path it starts this process's executable, read here from
// /proc/self/exe.
TEST_F(PatcherDialog, RebuildAsksOnlyWhileTheRunWorksAndRestartsTheProgramItself)
{
    ASSERT_TRUE(InitLobby());
    ASSERT_TRUE(Ticks(1));
    BoxRecorder::Answer() = false;
    m_pDlg->OnCommand(CPellorDlg::IDC_REBUILD);
    EXPECT_EQ(BoxRecorder::Questions(),
              std::vector<std::string>{"Ask for sure...|Are you sure you want to rebuild file'Index ?"});
    EXPECT_TRUE(m_started.empty());
    EXPECT_FALSE(m_pDlg->IsEnded());
    BoxRecorder::Answer() = true;
    m_pDlg->OnCommand(CPellorDlg::IDC_REBUILD);
    EXPECT_EQ(m_started, std::vector<std::string>{"/opt/game/Updater.bin"}); // no arguments
    EXPECT_TRUE(m_pDlg->IsEnded());

    BoxRecorder::Questions().clear();
    m_started.clear();
    m_pNextRun.reset(new FakeRun());
    m_pRun = m_pNextRun.get();
    ASSERT_TRUE(InitLobby());
    ASSERT_TRUE(Ticks(1));
    m_pRun->bFinished = true;
    ASSERT_TRUE(Ticks(1));
    m_pDlg->OnCommand(CPellorDlg::IDC_REBUILD);
    EXPECT_TRUE(BoxRecorder::Questions().empty());
    EXPECT_EQ(m_started, std::vector<std::string>{"/opt/game/Updater.bin"});

    // By default that is the file this process runs, whatever its name.
    m_started.clear();
    m_pNextRun.reset(new FakeRun());
    m_pRun = m_pNextRun.get();
    CPellorDlg::Environment env = Env();
    env.sProgramPath.clear();
    m_pDlg.reset(new CPellorDlg(env));
    ASSERT_TRUE(m_pDlg->OnInitDialog({std::begin(kLobby), std::end(kLobby)}));
    ASSERT_TRUE(Ticks(1));
    m_pDlg->OnCommand(CPellorDlg::IDC_REBUILD);
    // readlink adds no terminator, so the buffer starts zeroed and keeps one byte free.
    char acSelf[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", acSelf, sizeof(acSelf) - 1), 0);
    EXPECT_EQ(m_started, std::vector<std::string>{acSelf});
}

// Website before the run exists opens nothing; afterwards it opens the run's URL once. Help, beta,
// register and button 2 cause none of the recorded actions. Cancel ends the dialog and stops the
// run timer. RunModal then returns closed and has let go of the run.
TEST_F(PatcherDialog, CommandsReachTheirPrograms)
{
    ASSERT_TRUE(InitLobby());
    m_pDlg->OnCommand(CPellorDlg::IDC_WEBSITE); // no run yet
    m_pDlg->OnCommand(CPellorDlg::IDC_SETUP);
    ASSERT_TRUE(Ticks(1));
    m_pDlg->OnCommand(CPellorDlg::IDC_WEBSITE);
    m_pDlg->OnCommand(CPellorDlg::IDC_CLEAR_PACKS);
    for (int iId :
         {CPellorDlg::IDC_HELP, CPellorDlg::IDC_BETA, CPellorDlg::IDC_REGISTER, CPellorDlg::IDC_BUTTON2})
        m_pDlg->OnCommand(iId);
    EXPECT_EQ(m_opened, std::vector<std::string>{"http://www.example.com/"});
    EXPECT_EQ(m_started, std::vector<std::string>{"./setup.exe"});
    EXPECT_EQ(m_pRun->iClears, 1);
    EXPECT_FALSE(m_pDlg->IsEnded());
    m_pDlg->OnCommand(CPellorDlg::IDCANCEL);
    EXPECT_TRUE(m_pDlg->IsEnded());
    EXPECT_FALSE(m_pDlg->IsTimerSet(CPellorDlg::TIMER_RUN));
    EXPECT_EQ(m_pDlg->RunModal(), CPellorDlg::EXIT_CLOSED);
    EXPECT_EQ(m_pDlg->GetRun(), nullptr);
}

// With no arguments the index is rebuilt from the files on disk, and nupdate.log is replaced.
// version.log gains DataVersion, gameversion.log lists each game folder, and the game skin shows
// its rebuild widgets. In game mode the dialog then waits for the shared block, between two and
// three seconds on the manual clock, before it ends.
TEST_F(PatcherDialog, EmptyCommandLineRebuildsTheIndexThenWaitsForTheBlock)
{
    Write("a.txt", "a");
    Write("games/1012/g.txt", "g");
    Write("nupdate.log", "stale");
    Write("version.log", "stale");
    ASSERT_TRUE(Init({}));
    const auto index = Entries(P("update.log"));
    EXPECT_EQ(index.count("a.txt"), 1u);
    EXPECT_EQ(index.count("games/1012/g.txt"), 1u);
    EXPECT_NE(Get(P("nupdate.log")), "stale");
    EXPECT_EQ(Entries(P("version.log")).count("DataVersion"), 1u);
    EXPECT_EQ(Entries(P("gameversion.log")).count("games/1012"), 1u);
    EXPECT_EQ(m_skinCalls[0], "game skin");
    EXPECT_NE(std::find(m_skinCalls.begin(), m_skinCalls.end(), "rebuild on"), m_skinCalls.end());

    // Game mode for game 0: no block appears, and the patcher gives up.
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_ENDED);
    // The run factory gets the config, an empty command line and game id 0.
    EXPECT_EQ(m_sCreated, "config/Updater.bcc||0");
    const int64_t iWaited = m_clock.Now() - m_iCreatedAt;
    EXPECT_GE(iWaited, 2 * plat::kMonotonicFrequency);
    EXPECT_LE(iWaited, 3 * plat::kMonotonicFrequency);
}

// An update.log that does not load is left as it is in game mode, but a lobby start rebuilds it
// from disk.
TEST_F(PatcherDialog, LobbyRebuildsAnIndexThatDoesNotLoadAndGameModeLeavesIt)
{
    Write("a.txt", "a");
    const std::string sBroken = "a.txt = \"unterminated;\n";
    Write("update.log", sBroken);
    bool bLoads = true;
    // Entries reports through the flag whether the file parsed.
    Entries(P("update.log"), &bLoads);
    ASSERT_FALSE(bLoads);

    ASSERT_TRUE(Init({"zr/game", "-id", "8"}));
    EXPECT_EQ(Get(P("update.log")), sBroken);

    ASSERT_TRUE(InitLobby());
    EXPECT_EQ(Entries(P("update.log"), &bLoads).count("a.txt"), 1u);
    EXPECT_TRUE(bLoads);
}

// With the config file removed, the dialog's own load of it fails and the start ends with
// EXIT_ENDED.
TEST_F(PatcherDialog, ASecondLoadOfTheConfigurationThatFailsEndsTheProgram)
{
    ASSERT_EQ(std::remove(P("config/Updater.bcc").c_str()), 0);
    EXPECT_FALSE(InitLobby());
    EXPECT_EQ(m_pDlg->GetExitCode(), CPellorDlg::EXIT_ENDED);
}

TEST_F(PatcherDialog, SendBackInfoIsCutBeforeTheCrashReporterWithoutSplittingACharacter)
{
    // Building the dialog hands LABEL_SendBackInfo to the crash reporter, cut to 255 bytes. "a"
    // plus 200 pairs is 401 bytes; "a" plus 127 pairs is exactly 255, so no pair is split. The
    // earlier message is restored afterwards.
    const std::string sSaved = _TUtBugReport::GetMessage();
    std::string sLong = "a";
    for (int i = 0; i < 200; ++i)
        sLong += "\xB0\xA1";
    WriteConfig("LABEL_SendBackInfo = \"" + sLong + "\";\n");
    CPellorDlg dlg(Env());
    EXPECT_EQ(std::string(_TUtBugReport::GetMessage()), sLong.substr(0, 255));
    _TUtBugReport::SetMessage(sSaved.c_str());

    struct Case
    {
        std::string sText;
        size_t nMax;
        std::string sExpected;
    } cases[] = {
        {"ab\xB0\xA1", 3, "ab"}, // the pair would straddle the limit
        {"ab\xB0\xA1", 4, "ab\xB0\xA1"},
        {"a\xB0", 5, "a\xB0"}, // a lone lead byte at the end counts as one
        {"abc", 0, ""},
    };
    // A lead byte and the byte after it count as one unit, so a limit of 3 keeps only "ab", and a
    // limit of 0 gives empty text.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(CutDoubleByteText(c.sText, c.nMax).GetBuffer()), c.sExpected) << c.nMax;
}

TEST_F(PatcherDialog, ConfigIntTakesOnlyWholeNumbers)
{
    WriteConfig("A = 12;\nB = -3;\nC = \"+4\";\nD = \" 5\";\nE = \"5x\";\nF = \"\";\nG = 99999999999;\n");
    ::PatcherConfig().Clear();
    // The shared configuration is cleared and parsed again, so values from the fixture's own write
    // do not linger.
    ASSERT_TRUE(::PatcherConfig()._Parse("config/Updater.bcc"));
    const struct
    {
        const char* pcKey;
        int32_t iExpected;
    } cases[] = {{"A", 12}, {"B", -3}, {"C", 4}, {"D", 77}, {"E", 77}, {"F", 77}, {"G", 77}, {"H", 77}};
    // Only text that is entirely an optionally signed whole number within int32 counts, so "+4"
    // gives 4. A leading space, a trailing letter, empty text, overflow or a missing key all give
    // the default 77.
    for (const auto& c : cases)
        EXPECT_EQ(GetConfigInt(c.pcKey, 77), c.iExpected) << c.pcKey;
    EXPECT_STREQ(GetConfigText("H", "dflt").GetBuffer(), "dflt");
    // A text lookup returns a number as its written text.
    EXPECT_STREQ(GetConfigText("A", "dflt").GetBuffer(), "12");
}

// ---------------------------------------------------------------- game records

class PatcherGameRecords : public PatcherDialog
{
protected:
    // Creates and maps the block the dialog writes game records into, BLOCK_SIZE long. It is
    // removed when the fixture's handle closes.
    void SetUp() override
    {
        PatcherDialog::SetUp();
        m_block.SetRemoveOnClose(true);
        ASSERT_EQ(m_block.Create(PatcherRecords::kName, PatcherRecords::BLOCK_SIZE),
                  plat::SharedMemory::SHM_OK);
        ASSERT_EQ(m_block.Map(PatcherRecords::BLOCK_SIZE), plat::SharedMemory::SHM_OK);
    }
    PatcherRecords::Record At(int iChannel) const
    {
        return PatcherRecords::Read(m_block.GetData(), iChannel);
    }
    static PatcherRecords::Record R(uint32_t id, uint32_t percent, uint8_t finished, uint8_t failed)
    {
        return PatcherRecords::Record{id, percent, finished, failed};
    }

    plat::SharedMemory m_block;
};

// Each tick overwrites the channel's record with the id and the total and clears both flags, and
// leaves other channels alone. The finish leaves 100 with the finished flag set.
TEST_F(PatcherGameRecords, EveryTickWritesTheTotalAndClearsBothFlags)
{
    PatcherRecords::Store(m_block.GetData(), 3, R(9, 55, 1, 1));
    ASSERT_TRUE(Init({"zr/game", "-id", "42", "-channel", "3"}));
    m_pRun->iTotal = 10;
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(At(3), R(42, 10, 0, 0));
    m_pRun->iTotal = 20;
    PatcherRecords::Store(m_block.GetData(), 3, R(42, 10, 1, 1));
    ASSERT_TRUE(Ticks(1));
    EXPECT_EQ(At(3), R(42, 20, 0, 0));
    EXPECT_EQ(At(2), R(0, 0, 0, 0));
    // Play at the finish text: 100 % finished, and the window closes.
    m_pRun->Finish();
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_CLOSED);
    EXPECT_EQ(At(3), R(42, 100, 1, 0));
}

TEST_F(PatcherGameRecords, AnotherFinishTextEndsAGameRunAsTheDefaultDoes)
{
    // Game mode shows nothing and has no Play to press: the run's end is enough.
    for (const char* pcStatus : {"Patch Finished.", "Fertig.", ""})
    {
        SCOPED_TRACE(pcStatus);
        // The record is zeroed and a new run made on each pass, so each status is judged on its
        // own.
        PatcherRecords::Store(m_block.GetData(), 2, R(0, 0, 0, 0));
        m_pNextRun.reset(new FakeRun());
        m_pRun = m_pNextRun.get();
        ASSERT_TRUE(Init({"zr/game", "-id", "42", "-channel", "2"}));
        ASSERT_TRUE(Ticks(1));
        m_pRun->Finish(pcStatus);
        EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_CLOSED);
        EXPECT_EQ(At(2), R(42, 100, 1, 0));
        EXPECT_TRUE(m_pRun->started.empty()); // a game run starts no client
    }
}

// A game that needs no update ends without ticking and records 100 with the finished flag.
TEST_F(PatcherGameRecords, ACurrentGameIsReportedFinishedAtOnce)
{
    m_pRun->bNeedsUpdate = false;
    ASSERT_TRUE(Init({"zr/game", "-id", "42", "-channel", "1"}));
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_ENDED);
    EXPECT_EQ(m_pNextRun, nullptr); // the run was made
    EXPECT_EQ(At(1), R(42, 100, 1, 0));
}

// A failed game run records 0 with both flags set and shows no box.
TEST_F(PatcherGameRecords, AFailedRunIsReportedFailed)
{
    ASSERT_TRUE(Init({"zr/game", "-id", "42", "-channel", "0"}));
    ASSERT_TRUE(Ticks(1));
    m_pRun->results = {-1};
    m_pRun->iResultCode = -3;
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_ENDED);
    EXPECT_EQ(At(0), R(42, 0, 1, 1));
    EXPECT_TRUE(BoxRecorder::Boxes().empty());
}

// A run ending with result code -4 leaves the last written 60 with no flags.
TEST_F(PatcherGameRecords, ARunThatStartedTheLauncherLeavesTheLastProgress)
{
    ASSERT_TRUE(Init({"zr/game", "-id", "42", "-channel", "5"}));
    m_pRun->iTotal = 60;
    ASSERT_TRUE(Ticks(1));
    m_pRun->results = {-1};
    m_pRun->iResultCode = -4;
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_CLOSED);
    EXPECT_EQ(At(5), R(42, 60, 0, 0));
}

TEST_F(PatcherGameRecords, ChannelNineWritesOnlyTheLastTwelveBytes)
{
    // Filling the block with 0xA5 shows which bytes the dialog writes. A record is 12 bytes, so
    // channel 9 covers bytes 108 to 119. id 7 is stored as 7,0,0,0 and percent 100 as 100,0,0,0.
    // The finished flag is byte 8, and bytes 9 to 11 are zero.
    for (size_t i = 0; i < PatcherRecords::BLOCK_SIZE; ++i)
        m_block.GetData()[i] = 0xA5;
    ASSERT_TRUE(Init({"zr/game", "-id", "7", "-channel", "9"}));
    m_pRun->iTotal = 50;
    ASSERT_TRUE(Ticks(2));
    m_pRun->Finish();
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_CLOSED);
    for (size_t i = 0; i < 108; ++i)
        ASSERT_EQ(m_block.GetData()[i], 0xA5) << i;
    EXPECT_EQ(At(9), R(7, 100, 1, 0));
    const uint8_t kTail[12] = {7, 0, 0, 0, 100, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(m_block.GetData() + 108, kTail, 12), 0);
}

TEST_F(PatcherGameRecords, ABlockTooSmallIsRefusedLikeAFailedMap)
{
    // A 60-byte block is smaller than BLOCK_SIZE and is refused like a failed map: the dialog ends
    // without calling Run.
    m_block.Unmap();
    m_block.Close();
    plat::SharedMemory::Remove(PatcherRecords::kName);
    plat::SharedMemory small;
    small.SetRemoveOnClose(true);
    ASSERT_EQ(small.Create(PatcherRecords::kName, 60), plat::SharedMemory::SHM_OK);
    ASSERT_TRUE(Init({"zr/game", "-id", "42"}));
    EXPECT_EQ(RunToEnd(), CPellorDlg::EXIT_ENDED);
    EXPECT_EQ(m_pRun->iRuns, 0);
}

// ---------------------------------------------------------------- the predecessor

namespace
{
// A clock whose sleeps let the other holder go after a number of them.
class ReleasingClock : public plat::ManualClock
{
public:
    // Unlocks the holder once the recorded sleeps reach nAfter, so a waiter gets the lock on its
    // next try.
    ReleasingClock(plat::NamedLock& holder, size_t nAfter) : m_holder(holder), m_nAfter(nAfter) {}
    void SleepMilliseconds(uint32_t u) override
    {
        plat::ManualClock::SleepMilliseconds(u);
        if (Sleeps().size() == m_nAfter)
            m_holder.Unlock();
    }

private:
    plat::NamedLock& m_holder;
    size_t m_nAfter;
};
} // namespace

TEST_F(PatcherDialog, ASecondLobbyPatcherWaitsForTheFirst)
{
    // The second lock waits in 1000 ms sleeps. The first is released after the tenth, so ten
    // sleeps are recorded and no box appears. When the first holder never lets go, app.Run gives
    // up after twenty sleeps, shows a box and returns EXIT_ENDED.
    plat::NamedLock first(CPellorApp::kLockName);
    ASSERT_TRUE(first.TryLock());
    {
        ReleasingClock clock(first, 10);
        plat::ScopedClockSource scoped(clock);
        plat::NamedLock second(CPellorApp::kLockName);
        EXPECT_TRUE(CPellorApp::WaitForPredecessor(second));
        EXPECT_TRUE(second.IsHeld());
        EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(10, 1000));
    }
    EXPECT_TRUE(BoxRecorder::Boxes().empty());

    ASSERT_TRUE(first.TryLock());
    plat::ManualClock clock;
    plat::ScopedClockSource scoped(clock);
    CPellorApp app;
    EXPECT_EQ(app.Run({"zr/game", "-ID", "1000"}), CPellorDlg::EXIT_ENDED);
    EXPECT_EQ(clock.Sleeps(), std::vector<uint32_t>(20, 1000));
    EXPECT_EQ(BoxRecorder::Boxes(), std::vector<std::string>{"更新失败：|请您从新启动。"});
}
