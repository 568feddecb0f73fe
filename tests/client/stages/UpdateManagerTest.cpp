// The game-update manager: the version check, the patcher start, the records
// of the shared block followed tick by tick (a fake patcher program writes
// its record as the real one does). The real patcher against the local
// update server is in GameUpdateRoadTest.cpp.
#include "UpdateTestSupport.h"

#include "tables/ClientTables.h"
#include "stages/CtUpdateManager.h"
#include "base/Settings.h"
#include "platform/SharedMemory.h"
#include "platform/TerminalText.h"
#include "testkit/FileReports.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchTest.h"
#include "testkit/WorkingFolder.h"

#include "Utility/TUtReport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace Nx;

namespace
{
using ClientTest::RecordingOwner;
using ClientTest::Row;

// The install: <scratch>/client is the working folder, so "../" is the
// scratch folder that holds gameversion.log, games/ and the patcher.
class UpdateManagerTest : public ScratchTest
{
protected:
    // Each test starts from a fresh install: the client folder is entered before Pathes is reset,
    // so the paths are taken from the new working folder. The manager reads its clock from m_uNow,
    // so tests move time only by changing that field.
    void SetUp() override
    {
        ScratchTest::SetUp();
        ASSERT_TRUE(MkDir(P("client")));
        ASSERT_TRUE(MkDir(P("games")));
        m_pWorking.reset(new dvtest::WorkingFolder(P("client")));
        ASSERT_TRUE(m_pWorking->Entered());
        Pathes::Instance().Reset();
        m_kReports.Clear();
        m_pManager.reset(new CtUpdateManager(&m_owner, [this] { return m_uNow; }));
    }
    // The order matters: the hold file is removed first so that held patchers can exit, and their
    // ids are collected before the manager is reset, while it still knows them.
    void TearDown() override
    {
        // Held patchers end; every patcher is collected here, so that none
        // is left as a child of the test program.
        ::unlink(P("hold").c_str());
        if (m_pManager)
            for (plat::ProcessId pid : m_pManager->GetRunningPatchers())
                plat::WaitProcess(pid, true, nullptr);
        m_pManager.reset();
        Pathes::Instance().Reset();
        m_pWorking.reset();
        ScratchTest::TearDown();
    }

    // A patcher that notes its arguments and folder in "<scratch>/patched.<id>"
    // and writes its channel's record: the game id and the percent of the
    // file "<scratch>/percent" (when there is one). While "<scratch>/hold"
    // is there it stays, as a patcher does while it downloads.
    void PutFakePatcher()
    {
        // The block's backing file under /dev/shm, which the script writes with dd as the patcher
        // writes the shared block.
        const std::string sShm = "/dev/shm" + plat::SharedMemory::SystemName("Mem_UpdateInfo");
        // With the arguments "zr/game -id 12 -channel 0", $3 is 12 and $5 is 0. The notes are
        // written to a .part file and then renamed, so WaitPatched never reads half a file. le
        // prints a number as four bytes, low byte first; for id 12 and percent 40, eight bytes go
        // to offset ch*12, and notrunc leaves the rest of the block as it is.
        const std::string sScript =
            "#!/bin/sh\n"
            "id=$3; ch=$5\n"
            "out=\"" +
            m_sDir +
            "/patched.$id\"\n"
            "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > \"$out.part\"\n"
            "if [ -f \"" +
            m_sDir +
            "/percent\" ]; then\n"
            "  pc=$(cat \"" +
            m_sDir +
            "/percent\")\n"
            "  le() { printf \"\\\\$(printf %o $(($1 & 255)))\\\\$(printf %o $(($1 >> 8 & 255)))"
            "\\\\$(printf %o $(($1 >> 16 & 255)))\\\\$(printf %o $(($1 >> 24 & 255)))\"; }\n"
            "  { le $id; le $pc; } | dd of=\"" +
            sShm +
            "\" bs=1 seek=$((ch * 12)) conv=notrunc 2>/dev/null\n"
            "fi\n"
            "mv \"$out.part\" \"$out\"\n"
            "while [ -f \"" +
            m_sDir + "/hold\" ]; do sleep 0.05; done\n";
        Put(P("patcher.sh"), sScript);
        ASSERT_EQ(::chmod(P("patcher.sh").c_str(), 0755), 0);
        // Points the manager at the script instead of a real patcher.
        Pathes::Instance().update = P("patcher.sh");
    }

    // Waits for the fake patcher of that game to finish; its notes.
    std::string WaitPatched(int iGame)
    {
        // Polls up to 1000 times at 10 ms, so about 10 s, and then reads the file whether it
        // appeared or not; a timeout shows up as a mismatch in the caller.
        const std::string sFile = P("patched." + std::to_string(iGame));
        for (int i = 0; i < 1000 && !Exists(sFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Get(sFile);
    }

    // Waits for the patcher of the slot to end, leaving it for the manager
    // to collect.
    void WaitEnded(int iSlot)
    {
        // A zero pid means the slot holds no patcher, so there is nothing to wait for.
        const plat::ProcessId pid = m_pManager->GetSlot(iSlot).pid;
        ASSERT_NE(pid, plat::ProcessId(0));
        siginfo_t info;
        // WNOWAIT leaves the child unreaped, so the manager can still collect it and read its exit
        // status.
        ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
    }
    // While this file exists, the fake patcher stays running after writing its record.
    void Hold() { Put(P("hold"), ""); }

    // The block as a patcher opens it.
    uint8_t* Block()
    {
        // Opened and mapped once, then cached in m_pView; nullptr is returned if the block does
        // not exist yet or cannot be mapped to BLOCK_SIZE.
        if (!m_pView)
        {
            m_pView.reset(new plat::SharedMemory);
            if (m_pView->Open("Mem_UpdateInfo") != plat::SharedMemory::SHM_OK ||
                m_pView->Map(CtUpdateManager::BLOCK_SIZE) != plat::SharedMemory::SHM_OK)
                return nullptr;
        }
        return m_pView->GetData();
    }
    // Each channel's record is 12 bytes: the game id, the percent, and a third word whose second
    // byte (the value shifted by 8) carries the failed flag.
    void WriteRecord(int iChannel, uint32_t uGame, uint32_t uPercent, uint8_t uFailed = 0)
    {
        uint8_t* p = Block();
        ASSERT_NE(p, nullptr);
        p += 12 * iChannel;
        plat::StoreShared32(p, uGame);
        plat::StoreShared32(p + 4, uPercent);
        plat::StoreShared32(p + 8, uint32_t(uFailed) << 8);
    }
    std::vector<uint32_t> ReadRecord(int iChannel)
    {
        // The last two elements are single bytes 8 and 9 of the record, not whole words; a freed
        // record reads back as {0, 0, 1, 0}.
        const uint8_t* p = Block() + 12 * iChannel;
        return {plat::LoadShared32(p), plat::LoadShared32(p + 4), p[8], p[9]};
    }

    // Declared first, so it is destroyed last, after the view and the manager.
    dvtest::ScopedIpcNamespace m_space;
    RecordingOwner m_owner;
    // Starts at 1000 so the stall tests can add STALL_MS to a nonzero time.
    uint32_t m_uNow = 1000;
    std::unique_ptr<CtUpdateManager> m_pManager;
    std::unique_ptr<plat::SharedMemory> m_pView;
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    FileReports m_kReports;
};
} // namespace

TEST_F(UpdateManagerTest, VersionFilesDecideTheNeedForAnUpdate)
{
    // 32 characters; sOther changes only its last character, and sLonger adds 8 more after it.
    const std::string s32 = "0123456789abcdef0123456789abcdef";
    struct Case
    {
        const char* pcName;
        const char* pcExpectedFile;  // null: no gameversion.log
        const char* pcInstalledFile; // null: no version.log
        bool bNeed;
    };
    const std::string sExpected = "games/12 = \"" + s32 + "\";\n";
    const std::string sLonger = "games/12 = \"" + s32 + "XYZ45678\";\n";
    const std::string sInstalled = "DataVersion = \"" + s32 + "\";\n";
    const std::string sOther = "DataVersion = \"" + s32.substr(0, 31) + "X\";\n";
    // The "40 characters" case expects no update, so only the first 32 characters of the expected
    // version are compared.
    const Case cases[] = {
        {"neither file", nullptr, nullptr, true},
        {"no installed version", sExpected.c_str(), nullptr, true},
        {"no expected versions", nullptr, sInstalled.c_str(), true},
        {"equal", sExpected.c_str(), sInstalled.c_str(), false},
        {"different", sExpected.c_str(), sOther.c_str(), true},
        {"40 characters expected, first 32 equal", sLonger.c_str(), sInstalled.c_str(), false},
        {"another game's label only", "games/13 = \"x\";\n", sInstalled.c_str(), true},
    };
    ASSERT_TRUE(MkDir(P("games/12")));
    const auto row = Row(12, 8);
    // Both files are removed before each case, so no case sees a file left from the one before.
    for (const Case& c : cases)
    {
        ::unlink(P("gameversion.log").c_str());
        ::unlink(P("games/12/version.log").c_str());
        if (c.pcExpectedFile)
            Put(P("gameversion.log"), c.pcExpectedFile);
        if (c.pcInstalledFile)
            Put(P("games/12/version.log"), c.pcInstalledFile);
        EXPECT_EQ(m_pManager->NeedUpdateGame(*row), c.bNeed) << c.pcName;
    }
}

TEST_F(UpdateManagerTest, MissingPatcherTakesNoSlot)
{
    Pathes::Instance().update = P("no-such-patcher");
    // The patcher does not exist, so the start fails before any slot is taken and a report is
    // left.
    EXPECT_FALSE(m_pManager->StartUpdate(*Row(12, 8)));
    EXPECT_FALSE(m_pManager->IsBusying());
    EXPECT_FALSE(m_pManager->IsGameUpdateing(12));
    ASSERT_FALSE(m_kReports.All().empty());
    EXPECT_EQ(m_kReports.All().back().sTitle, "ERROR");
    EXPECT_EQ(m_kReports.All().back().sText, "Can not find file patcher.exe !!!");
}

TEST_F(UpdateManagerTest, PatcherStartsInTheParentWithFiveArguments)
{
    PutFakePatcher();
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    const std::string sNotes = WaitPatched(12);
    char acReal[4096];
    ASSERT_NE(::realpath(m_sDir.c_str(), acReal), nullptr);
    // Five arguments are passed. The last line is pwd, the real path of the scratch folder, so the
    // patcher runs in the parent of the client folder. realpath is used because pwd prints the
    // resolved path.
    EXPECT_EQ(sNotes, "5\nzr/game\n-id\n12\n-channel\n0\n" + std::string(acReal) + "\n");
    EXPECT_TRUE(m_pManager->IsGameUpdateing(12));
    EXPECT_TRUE(m_pManager->IsRegionUpdateing(8));
    // A row counts as updating if either its game or its room is busy; only a row with neither, 77
    // and 99, does not.
    EXPECT_TRUE(m_pManager->IsUpdateing(*Row(12, 99)));
    EXPECT_TRUE(m_pManager->IsUpdateing(*Row(77, 8)));
    EXPECT_FALSE(m_pManager->IsUpdateing(*Row(77, 99)));
    EXPECT_TRUE(m_pManager->IsBusying());
    // A started game with no record yet reports 0; a game with no slot reports -1.
    EXPECT_EQ(m_pManager->GetDownLoadProcess(12), 0);
    EXPECT_EQ(m_pManager->GetDownLoadProcess(13), -1);
}

TEST_F(UpdateManagerTest, RefusalsOfStartUpdate)
{
    PutFakePatcher();
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    EXPECT_FALSE(m_pManager->StartUpdate(*Row(12, 9))) << "a second room of a busy game";
    EXPECT_FALSE(m_pManager->StartUpdate(*Row(13, 8))) << "the same room for another game";
    // Fills every remaining slot with distinct games and rooms, so the next start is refused only
    // for lack of a slot.
    for (int i = 1; i < CtUpdateManager::SLOT_COUNT; ++i)
        ASSERT_TRUE(m_pManager->StartUpdate(*Row(100 + i, 20 + i))) << i;
    EXPECT_FALSE(m_pManager->StartUpdate(*Row(200, 40))) << "an eleventh update";
    EXPECT_FALSE(m_pManager->IsGameUpdateing(200));
    // Waits for every fake patcher to write its notes, so none is still writing into the scratch
    // folder at TearDown.
    for (int i = 1; i < CtUpdateManager::SLOT_COUNT; ++i)
        WaitPatched(100 + i);
    WaitPatched(12);
}

TEST_F(UpdateManagerTest, UnmappableBlockIsTriedAgain)
{
    PutFakePatcher();
    {
        // A block too small for the records, left by someone else.
        plat::SharedMemory squatter;
        // 16 bytes is smaller than the manager's records, so its Map fails and the start is
        // refused without taking a slot.
        ASSERT_EQ(squatter.Create("Mem_UpdateInfo", 16), plat::SharedMemory::SHM_OK);
        EXPECT_FALSE(m_pManager->StartUpdate(*Row(12, 8)));
        EXPECT_FALSE(m_pManager->IsBusying());
        plat::SharedMemory::Remove("Mem_UpdateInfo");
    }
    // Once the squatter's block is removed, the same start succeeds, so a failed map does not
    // stick.
    EXPECT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    WaitPatched(12);
}

TEST_F(UpdateManagerTest, ProgressIsForwardedOnChangeAndCompletionEntersTheRoom)
{
    PutFakePatcher();
    // Holding keeps the patcher alive, so the slot is judged only by its record and not by the
    // process ending.
    Hold();
    Put(P("percent"), "40");
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    WaitPatched(12);
    EXPECT_EQ(ReadRecord(0), (std::vector<uint32_t>{12, 40, 0, 0})) << "the fake patcher's record";
    // Two ticks with the same record should forward 40 only once.
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    EXPECT_EQ(m_owner.progress, (std::vector<std::pair<int, int>>{{12, 40}})) << "only changes are forwarded";
    EXPECT_EQ(m_pManager->GetDownLoadProcess(12), 40);
    EXPECT_TRUE(m_owner.killed.empty());

    // A record with 100 percent completes the update: the room is entered and the record is reset
    // for the next patcher.
    WriteRecord(0, 12, 100);
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    EXPECT_EQ(m_owner.progress.back(), std::make_pair(12, 100));
    EXPECT_EQ(m_owner.entered, std::vector<int>{8});
    EXPECT_EQ(ReadRecord(0), (std::vector<uint32_t>{0, 0, 1, 0})) << "the record freed";
    EXPECT_FALSE(m_pManager->IsGameUpdateing(12));
    EXPECT_EQ(m_pManager->GetSlot(0).iRegionID, 0);
    EXPECT_TRUE(m_pManager->GetSlot(0).bIdle);
    // The timer id given to OnUpdateTimer, 3, is the one handed back to kill the timer.
    EXPECT_EQ(m_owner.killed, std::vector<int>{3}) << "no busy slot: the timer stops";
}

TEST_F(UpdateManagerTest, TwoCompletionsInOneTickTakeTwoTicks)
{
    PutFakePatcher();
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(13, 9)));
    WaitPatched(12);
    WaitPatched(13);
    WriteRecord(0, 12, 100);
    WriteRecord(1, 13, 100);
    // Only one completion is handled per tick, so room 9 waits for the next tick, and the timer is
    // killed only after it.
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    EXPECT_EQ(m_owner.entered, std::vector<int>{8});
    EXPECT_TRUE(m_owner.killed.empty());
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    EXPECT_EQ(m_owner.entered, (std::vector<int>{8, 9}));
    EXPECT_EQ(m_owner.killed, std::vector<int>{3});
}

TEST_F(UpdateManagerTest, FailedFlagWithUnchangedPercentShowsTheBox)
{
    PutFakePatcher();
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    WaitPatched(12);
    // Percent 0 is unchanged from the start, so no progress is forwarded; only the failed flag
    // leads to the box.
    WriteRecord(0, 12, 0, 1);
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    ASSERT_EQ(m_owner.boxes.size(), 1u);
    // The box says which game and room failed, how far it got, and where
    // the cause is; the log says the same.
    EXPECT_EQ(m_owner.boxes[0].sContent,
              "更新失败！游戏 12（房间 8）的更新停在 0%：更新程序报告了失败，原因见安装目录下更新程序的日志 "
              "debug_out.log。");
    ASSERT_FALSE(m_kReports.All().empty());
    EXPECT_EQ(m_kReports.All().back().iKind, TUT_REPORT_KIND_ERROR);
    EXPECT_NE(m_kReports.All().back().sText.find("game 12 for room 8 failed at 0%"), std::string::npos)
        << m_kReports.All().back().sText;
    // The log line sends a maintainer to the same file as the box.
    EXPECT_NE(m_kReports.All().back().sText.find("debug_out.log in the install folder"), std::string::npos)
        << m_kReports.All().back().sText;
    // The title, modality, key, button and icon are all checked, so any change to how the box is
    // built shows up here.
    EXPECT_EQ(m_owner.boxes[0].sTitle, "  提示");
    EXPECT_TRUE(m_owner.boxes[0].bModal);
    EXPECT_EQ(m_owner.boxes[0].iKey, -1);
    EXPECT_EQ(m_owner.boxes[0].iButtons, MsgBoxRequest::BUTTON_OK);
    EXPECT_EQ(m_owner.boxes[0].iIcon, MsgBoxRequest::ICON_INFORMATION);
    EXPECT_TRUE(m_owner.entered.empty());
    EXPECT_FALSE(m_pManager->IsBusying());
    // A failed update frees its record just as a completed one does.
    EXPECT_EQ(ReadRecord(0), (std::vector<uint32_t>{0, 0, 1, 0}));
}

TEST_F(UpdateManagerTest, ForeignRecordsAreIgnoredUntilTheStall)
{
    PutFakePatcher();
    Hold();
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    WaitPatched(12);
    // A record for another game on this channel is ignored, not taken as progress.
    WriteRecord(0, 99, 100); // another game's patcher
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    // 101 is above 100, so the record is dropped as invalid.
    WriteRecord(0, 12, 101); // out of range: any process of the user can write it
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    EXPECT_TRUE(m_owner.progress.empty());
    EXPECT_TRUE(m_owner.entered.empty());

    // Neither ignored record counted as news, so the time since the start is measured from the
    // start itself; exactly STALL_MS is still within the limit.
    m_uNow += CtUpdateManager::STALL_MS;
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    EXPECT_TRUE(m_pManager->IsBusying()) << "exactly 60000 ms is not yet a stall";
    EXPECT_TRUE(m_owner.boxes.empty());
    m_uNow += 1;
    // The stall also prints a line to stdout, captured here in the terminal's text form.
    testing::internal::CaptureStdout();
    m_pManager->OnUpdateTimer(3, 1, 0.1f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), plat::TerminalText("下载超时") + "\n");
    EXPECT_FALSE(m_pManager->IsBusying());
    // The player is told which game and room were given up, as for a failure.
    ASSERT_EQ(m_owner.boxes.size(), 1u);
    // The same box layout as a failure, with the stall reason in place of the patcher's report.
    EXPECT_EQ(
        m_owner.boxes[0].sContent,
        "更新失败！游戏 12（房间 8）的更新停在 0%：更新程序 60 秒没有消息，这次更新已放弃，原因见安装目录下"
        "更新程序的日志 debug_out.log。");
    EXPECT_EQ(m_owner.boxes[0].sTitle, "  提示");
    EXPECT_TRUE(m_owner.boxes[0].bModal);
    ASSERT_FALSE(m_kReports.All().empty());
    EXPECT_EQ(m_kReports.All().back().iKind, TUT_REPORT_KIND_ERROR);
    EXPECT_NE(m_kReports.All().back().sText.find("game 12 for room 8 failed at 0%: the patcher wrote nothing "
                                                 "for 60 s"),
              std::string::npos)
        << m_kReports.All().back().sText;
    EXPECT_TRUE(m_owner.entered.empty());
    EXPECT_EQ(m_owner.killed, std::vector<int>{3});
}

// A patcher writes its record before it ends: what the record holds once
// the patcher has been seen to end is all there will be.
TEST_F(UpdateManagerTest, APatcherThatEndsIsJudgedByItsLastRecord)
{
    // Without Hold the fake patcher exits right after writing, so each case ends the same way and
    // differs only in the percent it wrote.
    const struct
    {
        const char* pcName;
        const char* pcPercent; // null: the patcher writes no record
        int iEntered;          // the room entered, 0 for none
        const char* pcBox;     // "" for none
    } cases[] = {
        {"no record at all", nullptr, 0,
         "更新失败！游戏 12（房间 8）的更新停在 "
         "0%：更新程序没有报告结果就结束了，原因见安装目录下更新程序的日志 "
         "debug_out.log。"},
        {"a part done", "40", 0,
         "更新失败！游戏 12（房间 8）的更新停在 "
         "40%：更新程序没有报告结果就结束了，原因见安装目录下更新程序的日志 "
         "debug_out.log。"},
        {"done", "100", 8, ""},
    };
    PutFakePatcher();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        // The owner and the reports are reset per case, so each case's checks see only its own
        // calls; the previous case's removed notes and percent file keep the patcher from seeing
        // old data.
        m_owner = RecordingOwner();
        m_kReports.Clear();
        ::unlink(P("patched.12").c_str());
        ::unlink(P("percent").c_str());
        if (c.pcPercent)
            Put(P("percent"), c.pcPercent);
        ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
        WaitPatched(12);
        // Slot 0 is reused each time, because the previous case freed it.
        ASSERT_NO_FATAL_FAILURE(WaitEnded(0));
        // One tick: no waiting for the stall limit.
        m_pManager->OnUpdateTimer(3, 1, 0.1f);
        EXPECT_FALSE(m_pManager->IsBusying());
        EXPECT_TRUE(m_pManager->GetRunningPatchers().empty()) << "the patcher is collected";
        EXPECT_EQ(m_owner.killed, std::vector<int>{3});
        // For the case "done", iEntered 8 gives {8}; otherwise no room is entered.
        EXPECT_EQ(m_owner.entered, c.iEntered ? std::vector<int>{c.iEntered} : std::vector<int>{});
        if (*c.pcBox)
        {
            ASSERT_EQ(m_owner.boxes.size(), 1u);
            EXPECT_EQ(m_owner.boxes[0].sContent, c.pcBox);
            ASSERT_FALSE(m_kReports.All().empty());
            EXPECT_EQ(m_kReports.All().back().iKind, TUT_REPORT_KIND_ERROR);
            // The fake script's exit status is 0, and that status appears in the report.
            EXPECT_NE(
                m_kReports.All().back().sText.find("the patcher ended with status 0 without reporting a "
                                                   "result"),
                std::string::npos)
                << m_kReports.All().back().sText;
        }
        else
        {
            EXPECT_TRUE(m_owner.boxes.empty());
        }
        EXPECT_EQ(ReadRecord(0), (std::vector<uint32_t>{0, 0, 1, 0})) << "the record freed";
    }
}

// A patcher that is there but cannot be started takes no slot; the caller
// tells the player (its box sends them to the client's log, which names the
// patcher and why).
TEST_F(UpdateManagerTest, APatcherThatCannotStartFreesItsSlot)
{
    PutFakePatcher();
    // Without the execute bit the file exists but the start fails; the report carries the system
    // error text.
    ASSERT_EQ(::chmod(P("patcher.sh").c_str(), 0644), 0);
    EXPECT_FALSE(m_pManager->StartUpdate(*Row(12, 8)));
    EXPECT_FALSE(m_pManager->IsBusying());
    EXPECT_FALSE(m_pManager->IsUpdateing(*Row(12, 8)));
    EXPECT_TRUE(m_pManager->GetRunningPatchers().empty());
    ASSERT_FALSE(m_kReports.All().empty());
    EXPECT_EQ(m_kReports.All().back().iKind, TUT_REPORT_KIND_ERROR);
    EXPECT_EQ(m_kReports.All().back().sText,
              "the patcher " + P("patcher.sh") + " could not start for game 12 (room 8): Permission denied");
    // The slot is free for the next try.
    ASSERT_EQ(::chmod(P("patcher.sh").c_str(), 0755), 0);
    // The same game and room start at once after the failure, so the failed start held no slot.
    EXPECT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    EXPECT_EQ(WaitPatched(12).substr(0, 2), "5\n");
}

TEST_F(UpdateManagerTest, TimerWithoutBusySlotIsKilledAtOnce)
{
    // A tick with no busy slot kills the timer it was given, here id 5.
    m_pManager->OnUpdateTimer(5, 1, 0.1f);
    EXPECT_EQ(m_owner.killed, std::vector<int>{5});
}

TEST_F(UpdateManagerTest, BlockIsRemovedWithTheManager)
{
    PutFakePatcher();
    ASSERT_TRUE(m_pManager->StartUpdate(*Row(12, 8)));
    WaitPatched(12);
    plat::SharedMemory probe;
    // The block exists while the manager holds a started update.
    EXPECT_EQ(probe.Open("Mem_UpdateInfo"), plat::SharedMemory::SHM_OK);
    probe.Close();
    m_pManager.reset();
    // Destroying the manager removes the block's name, so opening it now finds nothing.
    EXPECT_EQ(probe.Open("Mem_UpdateInfo"), plat::SharedMemory::SHM_NOT_FOUND);
}

TEST_F(UpdateManagerTest, WithoutOwnerNothingStarts)
{
    PutFakePatcher();
    // With no owner, the version check still works: with no version files it says an update is
    // needed, but nothing starts and ticks do nothing.
    CtUpdateManager manager(nullptr);
    const auto row = Row(12, 8);
    EXPECT_TRUE(manager.NeedUpdateGame(*row));
    EXPECT_FALSE(manager.StartUpdate(*row));
    EXPECT_FALSE(manager.IsUpdateing(*row));
    manager.OnUpdateTimer(3, 1, 0.1f);
    // No patched.12 file means the patcher was never run.
    EXPECT_FALSE(Exists(P("patched.12")));
}
