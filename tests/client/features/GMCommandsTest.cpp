// The chat's command pre-processing on command tables of the tests' own
// ("gm/cmds.es" under the script folder): which lines go to the gamebase as
// commands, which the robot talk carries out, which stay chat lines, what
// is logged, and that the table runs as data in a restricted state.
#include "features/CtChatSystem.h"
#include "features/ChatMsg.h"

#include "ChatTestSupport.h"
#include "FeatureTestSupport.h"
#include "ScriptTestSupport.h"
#include "base/Settings.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>

using namespace Nx::chat;
using namespace ChatTest;

namespace
{
// Entry 4 is "give" at level 2; "nolv" has no level; "lie" and "sy" 1.
const char* const kFullTable = "CmdsParsedByClient = {\n"
                               "  { Name = 'a', Lv = 9 }, { Name = 'b', Lv = 9 }, { Name = 'c', Lv = 9 },\n"
                               "  { Name = 'give', Lv = 2.7 }, { Name = 'nolv' }, { Name = 'lie', Lv = 1 },\n"
                               "  { Name = 'sy', Lv = '1' },\n"
                               "}\n"
                               "for i = 8, 40 do CmdsParsedByClient[i] = { Name = 'x' .. i, Lv = 0 } end\n";
// Three entries and none with an Lv, so every right is admitted: a word that is none of the three
// reaches the missing entry 4, which the unusable-table cases expect logged as "id<4> is not a
// table".
const char* const kShortTable =
    "CmdsParsedByClient = { { Name = 'a' }, { Name = 'b' }, { Name = 'give' } }\n";

// Each test builds its own room, so tests share no state. The room roots the script folder in a
// scratch folder, loads the chat tables, wires stub host, panels and players into a fresh
// SCtChatSystem, and lets Take() drain what went out.
class GMRoom
{
public:
    // kUI is handed calls by reference, which works because calls is declared above kUI and so is
    // constructed first. Bob's 9 is the one id the find-by-id hook answers and the id the
    // robot-talk messages carry.
    GMRoom() : kUI(calls), kMain(5, "ann"), kBob(9, "Bob"), kAnn(7, "Annie")
    {
        // The trailing slash lets "gm/cmds.es" resolve under the scratch folder. The destructor
        // resets this global, and so does the shipped-table test, which points it elsewhere.
        Pathes::Instance().script = kDir.Path() + "/";
        Nx::SetScriptKeys(ClientTest::TestScriptKeys());
        ::mkdir((kDir / "gm").c_str(), 0700);
        // Kept in a flag rather than asserted, since a constructor cannot use ASSERT_*; the first
        // test checks it before relying on the tables.
        bTables = LoadChatTables(kTables, kDir / "table", {{5, 100}});
        kHost.pUI = &kUI;
        kHost.pTables = &kTables;
        kHost.pMain = &kMain;
        kMain.iGameMoney = 1000;
        // Bob's job of 1 is what the cases treat as a robot. Annie keeps the default and is
        // answered "the player is not robot".
        kBob.iJob = 1;
        ChatRoomAccess kAccess;
        kAccess.fnFindPlayer = [this](int iID) -> Nx::Player* { return iID == 9 ? &kBob : nullptr; };
        // Only "Bob" and "Annie" resolve; any other name, such as "Zed", gives null, and the robot
        // talk then answers "invalid player".
        kAccess.fnFindPlayerByName = [this](const std::string& s) -> Nx::Player* {
            return s == "Bob" ? &kBob : s == "Annie" ? &kAnn : nullptr;
        };
        kAccess.fnHasItemOfType = [](int iType) { return iType == 5; };
        kAccess.sStoreRoot = kDir.Path();
        // The hooks capture this, so the room must outlive the system. pSystem is the last member
        // declared, so it is destroyed first.
        pSystem.reset(new SCtChatSystem(kAccess));
        pSystem->SetFeatureHost(&kHost);
        pSystem->SetRoomPanels(&kUI);
    }
    // Restores the process-wide script keys and paths so later tests start from the defaults.
    ~GMRoom()
    {
        Nx::ResetScriptKeys();
        Pathes::Instance().Reset();
    }

    // Each call replaces the whole table. The unusable-table test rewrites it between calls and
    // sees different outcomes, so the system reads the file when a line is processed.
    bool WriteTable(const std::string& sText) { return dvtest::PutFile(kDir / "gm/cmds.es", sText); }
    // What went out since the last look, one line a message, then what the
    // panel showed.
    std::vector<std::string> Take()
    {
        // sent[i] and messages[i] are paired by index, so the host must push one entry into each
        // per message. For example, "gamebase SGMMSG_GMCMD_REQ" with index 4, args "123" and flag
        // 1 becomes "gamebase SGMMSG_GMCMD_REQ 4 [123] 1".
        std::vector<std::string> kOut;
        for (size_t i = 0; i < kHost.sent.size(); ++i)
        {
            TDsMsg* p = kHost.messages[i].get();
            std::string s = kHost.sent[i];
            if (auto* q = dynamic_cast<Nx::gm::SGMMSG_GMCMD_REQ*>(p))
                s += " " + std::to_string(q->m_uIndex) + " [" + q->m_strArgs + "] " +
                     std::to_string(q->m_bFlag);
            else if (auto* q = dynamic_cast<SChatMsgGroup*>(p))
                s +=
                    " " + std::to_string(q->m_cChannel) + " " + std::to_string(q->m_iID) + " " + q->m_strText;
            else if (auto* q = dynamic_cast<SChatClRgMsgBroadcast*>(p))
                s += " " + std::to_string(q->m_iPlayerID) + " " + q->m_strText;
            kOut.push_back(s);
        }
        // Panel calls equal to "~ui" are dropped, so the expectations list only the other panel
        // output, after all sent messages.
        for (const std::string& s : calls)
            if (s != "~ui")
                kOut.push_back(s);
        // Clearing all three makes the next Take() report only what happened after this one.
        kHost.sent.clear();
        kHost.messages.clear();
        calls.clear();
        return kOut;
    }

    dvtest::ScratchFolder kDir{"gm_commands"};
    Calls calls;
    Nx::CtTableCenter kTables;
    bool bTables = false;
    ChatUI kUI;
    ChatHost kHost;
    ChatPlayer kMain;
    ChatPlayer kBob;
    ChatPlayer kAnn;
    std::unique_ptr<SCtChatSystem> pSystem;
};
} // namespace

// A table-driven walk over the full table. Index is the entry's 1-based position: give is 4, nolv
// 5. "give" has Lv 2.7, which acts as 2, so right 2 passes and right 1 does not. "sy" has Lv '1',
// so right 0 is refused. x36 is never matched although its level is 0. Robot talk goes out as a
// community group message on channel 0, as a region broadcast on channel 1, and not at all on
// channel 5. Its errors print on the current channel, for example "chat 5 0 ...".
TEST(GMCommands, ListedCommandsGoToTheGamebaseAndTheRobotSpeaks)
{
    GMRoom room;
    ASSERT_TRUE(room.bTables);
    ASSERT_TRUE(room.WriteTable(kFullTable));
    struct Case
    {
        const char* pcWhat;
        int iRight;
        int iChannel;
        const char* pcLine;
        bool bHandled;
        std::vector<std::string> kOut;
    };
    // A false bHandled with no output means the line stays an ordinary chat line. A true bHandled
    // with no output, as on channel 5, means the line was consumed silently.
    const Case kCases[] = {
        {"index 4, level 2, right 3", 3, 0, "#give 123", true, {"gamebase SGMMSG_GMCMD_REQ 4 [123] 1"}},
        {"the level truncates toward zero", 2, 0, "#give 1 2", true, {"gamebase SGMMSG_GMCMD_REQ 4 [1 2] 1"}},
        {"right 1 below level 2", 1, 0, "#give 123", false, {}},
        {"no blank: empty arguments", 3, 0, "#give", true, {"gamebase SGMMSG_GMCMD_REQ 4 [] 1"}},
        {"no Lv admits all", 0, 0, "#nolv x", true, {"gamebase SGMMSG_GMCMD_REQ 5 [x] 1"}},
        {"a numeric-string Lv is a number", 0, 0, "#sy hi", false, {}},
        {"entries past 35 are not looked at", 9, 0, "#x36 a", false, {}},
        {"entry 35 is", 9, 0, "#x35 a", true, {"gamebase SGMMSG_GMCMD_REQ 35 [a] 1"}},
        {"words are case-sensitive", 9, 0, "#GIVE 1", false, {}},
        {"a speaker line", 0, 0, "@hello", true, {"region SChatClRgMsgBroadcast 0 hello"}},
        {"not a command", 9, 0, "hello #give", false, {}},
        {"an empty line", 9, 0, "", false, {}},
        {"robot talk, general", 1, 0, "#lie Bob hi there", true, {"community SChatMsgGroup 0 9 hi there"}},
        {"robot talk, speaker", 1, 1, "#lie Bob hi", true, {"region SChatClRgMsgBroadcast 9 hi"}},
        {"robot talk, region channel", 1, 5, "#lie Bob hi", true, {}},
        {"robot talk without text",
         1,
         0,
         "#lie Bob",
         true,
         {"chat 0 0 GM: invalid params! #lie [name] [msg]"}},
        {"robot talk, name and blank only",
         1,
         5,
         "#lie Bob ",
         true,
         {"chat 5 0 GM: invalid params! #lie [name] [msg]"}},
        {"robot talk, nothing", 1, 0, "#lie", true, {"chat 0 0 GM: invalid params! #lie [name] [msg]"}},
        {"robot talk, unknown player", 1, 0, "#lie Zed hi", true, {"chat 0 0 GM: invalid player"}},
        {"robot talk, not a robot", 1, 0, "#lie Annie hi", true, {"chat 0 0 GM: the player is not robot"}},
        {"robot talk below its level", 0, 0, "#lie Bob hi", false, {}},
    };
    // The GM right and the panel channel persist across cases, so each case sets both. The Take()
    // before the call throws away anything left over from the previous case.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        room.kMain.iGMRight = c.iRight;
        room.kUI.kChat.iChannel = c.iChannel;
        room.Take();
        EXPECT_EQ(c.bHandled, room.pSystem->PreProcessCmd(c.pcLine));
        EXPECT_EQ(c.kOut, room.Take());
    }

    // Without a gamebase stub the command is handled and nothing goes.
    room.kMain.iGMRight = 9;
    // The right of 9 set above clears any level.
    room.kHost.bGamebase = false;
    EXPECT_TRUE(room.pSystem->PreProcessCmd("#give 1"));
    EXPECT_EQ(std::vector<std::string>{}, room.Take());
    // Without a chat panel the robot has no channel to speak on.
    room.kUI.bPanels = false;
    // Still reported as handled: the line is consumed even though nothing goes out.
    EXPECT_TRUE(room.pSystem->PreProcessCmd("#lie Bob hi"));
    EXPECT_EQ(std::vector<std::string>{}, room.Take());
}

// Every case leaves the line a chat line with nothing sent, and logs both a specific reason and
// the general PreProcessCmd error. A script that fails to compile, raises, or calls os.execute,
// io.popen or package.loadlib reads as "can not find the cmds.lua script", just like a missing
// file.
TEST(GMCommands, AnUnusableTableLeavesTheLineAChatLineAndIsLogged)
{
    GMRoom room;
    // Right 9 keeps the level check from being the reason any line is refused.
    room.kMain.iGMRight = 9;
    struct Case
    {
        const char* pcWhat;
        const char* pcTable; // null: no file
        const char* pcLine;
        const char* pcLogged;
    };
    const Case kCases[] = {
        {"no script", nullptr, "#give 1", "can not find the cmds.lua script"},
        {"a script that does not compile", "CmdsParsedByClient = {", "#give 1",
         "can not find the cmds.lua script"},
        {"a script that raises", "error('no')", "#give 1", "can not find the cmds.lua script"},
        {"no table", "CmdsParsedByClient = 3", "#give 1", "the GmCmdName is not a table"},
        {"3 entries, an unknown word", kShortTable, "#zap 1", "id<4> is not a table"},
        {"an unlisted lie", kShortTable, "#lie Bob hi", "id<4> is not a table"},
        {"a shell command",
         "os.execute('touch gm_ran')\n"
         "CmdsParsedByClient = { { Name = 'give' } }",
         "#give 1", "can not find the cmds.lua script"},
        {"a pipe",
         "io.popen('true')\n"
         "CmdsParsedByClient = { { Name = 'give' } }",
         "#give 1", "can not find the cmds.lua script"},
        {"a native module", "package.loadlib('libc.so.6', 'puts')()\n", "#give 1",
         "can not find the cmds.lua script"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        // Constructed inside the loop, one per case, so each case checks its own reports.
        FileReports reports;
        // Removed every round, so a null pcTable really means no file rather than the previous
        // case's table.
        std::remove((room.kDir / "gm/cmds.es").c_str());
        if (c.pcTable)
        {
            ASSERT_TRUE(room.WriteTable(c.pcTable));
        }
        EXPECT_FALSE(room.pSystem->PreProcessCmd(c.pcLine));
        EXPECT_EQ(std::vector<std::string>{}, room.Take());
        EXPECT_TRUE(ClientTest::Reported(reports, c.pcLogged));
        EXPECT_TRUE(ClientTest::Reported(reports, "SCtChatSystem::PreProcessCmd() Error"));
    }
    // The os.execute case would have created gm_ran, so both the scratch folder and the working
    // directory are checked for it.
    EXPECT_FALSE(dvtest::PathExists(room.kDir / "gm_ran"));
    EXPECT_FALSE(dvtest::PathExists("gm_ran"));

    // A listed word found before the missing entry needs no more entries; a
    // table whose metatable would run code is read raw.
    ASSERT_TRUE(room.WriteTable("CmdsParsedByClient = setmetatable({ { Name = 'give' } },"
                                " { __index = function() error('ran') end })"));
    // "give" is entry 1 with no Lv, so it is sent with index 1 and the metatable's __index is
    // never triggered.
    EXPECT_TRUE(room.pSystem->PreProcessCmd("#give 1"));
    EXPECT_EQ(std::vector<std::string>{"gamebase SGMMSG_GMCMD_REQ 1 [1] 1"}, room.Take());

    // Without a main player a listed command is a chat line, logged.
    FileReports reports;
    // Everything else stays as before, so the missing main player alone turns the listed "#give"
    // back into a chat line.
    room.kHost.pMain = nullptr;
    EXPECT_FALSE(room.pSystem->PreProcessCmd("#give 1"));
    EXPECT_TRUE(ClientTest::Reported(reports, "can not find the main player"));
}

// Reads the table shipped with the sources instead of a scratch one. "sy" is its entry 1 and
// admits right 1 but not 0, and "#lie" at right 1 reaches Bob.
TEST(GMCommands, TheShippedTableListsTheBroadcastAndTheRobotTalk)
{
    GMRoom room;
    // Set after the room's constructor, which pointed the folder at the scratch copy; the room's
    // destructor resets it.
    Pathes::Instance().script = DV_SOURCE_DIR "/data/lobby/script/";
    room.kMain.iGMRight = 1;
    EXPECT_TRUE(room.pSystem->PreProcessCmd("#sy hello all"));
    EXPECT_EQ(std::vector<std::string>{"gamebase SGMMSG_GMCMD_REQ 1 [hello all] 1"}, room.Take());
    EXPECT_TRUE(room.pSystem->PreProcessCmd("#lie Bob hi"));
    EXPECT_EQ(std::vector<std::string>{"community SChatMsgGroup 0 9 hi"}, room.Take());
    room.kMain.iGMRight = 0;
    EXPECT_FALSE(room.pSystem->PreProcessCmd("#sy hello all"));
}
