// The game-master system on a hand-driven clock: the announcement file's
// schedule (issues, reloads, the GM right), the format's lines, the answers
// to commands as "GM" lines, and what petitions and chat lines to a game
// master send.
#include "features/CtPetitionSystem.h"
#include "features/GMMsg.h"

#include "ChatTestSupport.h"
#include "FeatureTestSupport.h"
#include "RegionTestSupport.h"

#include "platform/Clock.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Nx::gm;
using ClientTest::Calls;

namespace
{
class PetitionRoom
{
public:
    // The notices file is written before the system is built because the system reads it on
    // construction, and GetNotices is checked before any update. The main player gets GM right 1,
    // since without a right nothing is reloaded or issued. The UI and the chat stub share the
    // `calls` list that Take drains.
    explicit PetitionRoom(const std::string& sNotices) : kUI(calls), kChat(calls), kMain(5, "gm")
    {
        // An empty text writes no file, so the system starts with no records.
        if (!sNotices.empty())
            dvtest::PutFile(kDir / "GongGao.txt", sNotices);
        kMain.iGMRight = 1;
        kHost.pUI = &kUI;
        kHost.pMain = &kMain;
        // The system is given only the scratch folder's path and finds the file by name inside it.
        pSystem.reset(new CtPetitionSystem(&kChat, kDir.Path()));
        pSystem->SetFeatureHost(&kHost);
        pSystem->SetRoomPanels(&kUI);
    }
    // Time passes, then one stage update; the commands issued.
    Calls After(double dSeconds)
    {
        kClock.AdvanceSeconds(dSeconds);
        // Update's arguments stay zero. Only the manual clock moves between calls, so every timer
        // change comes from the clock.
        pSystem->Update(0, 0.0f);
        return Take();
    }
    // Take drops the "~ui" entries, so only commands and chat lines are compared. It then clears
    // the list, so each After returns only what its own step added.
    Calls Take()
    {
        Calls k;
        for (const std::string& s : calls)
            if (s != "~ui")
                k.push_back(s);
        calls.clear();
        return k;
    }
    // Only the file changes here. The schedule picks it up at the system's next reload, which the
    // tests reach by advancing 60 seconds or more.
    void Rewrite(const std::string& sNotices) { dvtest::PutFile(kDir / "GongGao.txt", sNotices); }

    // Installed before the system's timers start.
    plat::ManualClock kClock;
    plat::ScopedClockSource kScope{kClock};
    dvtest::ScratchFolder kDir{"petitions"};
    Calls calls;
    ChatTest::ChatUI kUI;
    ClientTest::RecordingChatSystem kChat;
    ChatTest::ChatHost kHost;
    ChatTest::ChatPlayer kMain;
    std::unique_ptr<CtPetitionSystem> pSystem;
};

// The command the "hi" record sends when it is issued.
const Calls kSyHi{"chat cmd #sy hi"};
} // namespace

TEST(PetitionSystem, AnAnnouncementIsIssuedAtTheFirstPassThenAfterItsIntervalItsTimes)
{
    // Only the first line becomes a record. The second starts with "#", and the third has no ":::"
    // separator.
    PetitionRoom room("hi 300:::3\n# a comment:::1\nno separator 5\n");
    ASSERT_EQ(1u, room.pSystem->GetNotices().size());
    const NoticeRecord& kRecord = room.pSystem->GetNotices()[0];
    EXPECT_EQ("hi", kRecord.sText);
    EXPECT_EQ(300, kRecord.iInterval);
    EXPECT_EQ(3, kRecord.iTimes);
    struct Step
    {
        double dAfter;
        Calls kIssued;
    };
    // Trace: the first pass comes at t=1 and issues "hi". From there, 1 + 298 + 1 gives 300
    // seconds, which is not more than the interval of 300, so nothing is sent. One more second
    // gives 301 and the second issue. Another 301 gives the third. After that the count has
    // reached iTimes, so nothing more is sent.
    const Step kSteps[] = {
        {0.5, {}},                  // the pass timer is not up
        {0.5, kSyHi},               // the first pass
        {1, {}},      {298, {}},    // a reload on the way keeps the count
        {1, {}},                    // 300 gathered: not more than the interval
        {1, kSyHi},   {301, kSyHi}, // the third
        {301, {}},    {1000, {}},
    };
    // The step index goes into SCOPED_TRACE so a failure names its step.
    int i = 0;
    for (const Step& s : kSteps)
    {
        SCOPED_TRACE(i++);
        EXPECT_EQ(s.kIssued, room.After(s.dAfter));
    }
    EXPECT_EQ(3, room.pSystem->GetNotices()[0].iIssued);
}

TEST(PetitionSystem, OnePassIssuesOneAnnouncementInFileOrder)
{
    // The text after " # " on b's line is dropped, and b is still read as "b 10:::5".
    PetitionRoom room("a 10:::5\nb 10:::5 # b's own comment\n");
    EXPECT_EQ(Calls{"chat cmd #sy a"}, room.After(1));
    EXPECT_EQ(Calls{"chat cmd #sy b"}, room.After(1));
    EXPECT_EQ(Calls{}, room.After(1));
    // Trace: a was issued at t=1 and b at t=2. At t=3 neither is due. At t=12, 11 seconds have
    // passed for a, which is more than 10, so a is issued. At t=13 b follows by the same rule, one
    // record per pass.
    EXPECT_EQ(Calls{"chat cmd #sy a"}, room.After(9));
    EXPECT_EQ(Calls{"chat cmd #sy b"}, room.After(1));
}

TEST(PetitionSystem, ReloadsResetTheCountOnlyWhenTheTimesChange)
{
    PetitionRoom room("hi 100:::1\ngone 5:::0\n");
    EXPECT_EQ(kSyHi, room.After(1));
    // Only the interval changes: the count stays, nothing more is due.
    room.Rewrite("hi 50:::1\n");
    // The count is 1 and times is 1, so nothing is due even though 60 seconds is more than the new
    // interval of 50. The "gone" record is dropped because it is no longer in the file.
    EXPECT_EQ(Calls{}, room.After(60));
    ASSERT_EQ(1u, room.pSystem->GetNotices().size());
    EXPECT_EQ(50, room.pSystem->GetNotices()[0].iInterval);
    EXPECT_EQ(1, room.pSystem->GetNotices()[0].iIssued);
    // The times change: the count starts again.
    room.Rewrite("hi 50:::2\n");
    // Times went from 1 to 2, so the count restarted at 0 and this issue brings it back to 1.
    EXPECT_EQ(kSyHi, room.After(60));
    EXPECT_EQ(1, room.pSystem->GetNotices()[0].iIssued);
    // A missing file leaves the schedule as it was.
    std::remove((room.kDir / "GongGao.txt").c_str());
    EXPECT_EQ(kSyHi, room.After(60));
    EXPECT_EQ(2, room.pSystem->GetNotices()[0].iIssued);
}

TEST(PetitionSystem, WithoutAGMRightNothingIsReloadedOrIssued)
{
    PetitionRoom room("hi 1:::9\n");
    // The right is taken away before the rewrite, so the two reload periods below neither read
    // "other" nor issue "hi".
    room.kMain.iGMRight = 0;
    room.Rewrite("other 1:::9\n");
    EXPECT_EQ(Calls{}, room.After(61));
    EXPECT_EQ(Calls{}, room.After(61));
    ASSERT_EQ(1u, room.pSystem->GetNotices().size());
    EXPECT_EQ("hi", room.pSystem->GetNotices()[0].sText);
    // A host with no main player is handled like a player without the right.
    room.kHost.pMain = nullptr;
    EXPECT_EQ(Calls{}, room.After(61));
    // The right comes: the reload, then the new record's first pass.
    room.kHost.pMain = &room.kMain;
    room.kMain.iGMRight = 1;
    // The reload and the first pass of the new record both happen within this one-second update.
    EXPECT_EQ(Calls{"chat cmd #sy other"}, room.After(1));
}

TEST(PetitionSystem, AnnouncementLinesAreReadAsAtoiReadsThemWithinTheirBounds)
{
    struct Case
    {
        const char* pcWhat;
        std::string sLine;
        bool bRead;
        const char* pcText;
        int iInterval;
        int iTimes;
    };
    // The text is read up to the first blank. The interval is read from after that blank up to
    // ":::", and times from after ":::". Numbers are read as atoi reads them: "there 30" gives 0,
    // "12ab" gives 12, and a value beyond 32 bits gives 0. A "#" only starts a comment when it
    // comes after the separator, so "hi 300 # :::3" is refused.
    const Case kCases[] = {
        {"the plain form", "hi 300:::3", true, "hi", 300, 3},
        {"a line end", "hi 300:::3\r", true, "hi", 300, 3},
        {"a comment", "hi 300:::3 # later", true, "hi", 300, 3},
        {"a commented line", "# hi 300:::3", false, "", 0, 0},
        {"a comment hiding the separator", "hi 300 # :::3", false, "", 0, 0},
        {"no separator", "hi 300 3", false, "", 0, 0},
        {"no blank before the separator", "hi:::3", false, "", 0, 0},
        {"the text to its first blank", "hi there 30:::2", true, "hi", 0, 2},
        {"not numbers", "hi x:::y", true, "hi", 0, 0},
        {"digits then junk", "hi 12ab:::7z", true, "hi", 12, 7},
        {"beyond 32 bits", "hi 99999999999:::4294967296", true, "hi", 0, 0},
        {"negative", "hi -5:::-2", true, "hi", -5, -2},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        std::string sText;
        // The outputs start at -1 so a parser that left them unset would fail the checks.
        int iInterval = -1;
        int iTimes = -1;
        ASSERT_EQ(c.bRead, ParseNoticeLine(c.sLine, sText, iInterval, iTimes));
        if (!c.bRead)
            continue;
        EXPECT_EQ(c.pcText, sText);
        EXPECT_EQ(c.iInterval, iInterval);
        EXPECT_EQ(c.iTimes, iTimes);
    }
    // A line over 512 characters is skipped, one of 512 read.
    const std::string s512 = std::string(506, 'x') + " 1:::1";
    ASSERT_EQ(512u, s512.size());
    // The first line is 513 characters and is skipped, the second is 512 and is read, and "tail"
    // is read, so there are two records.
    PetitionRoom room("z" + s512 + "\n" + s512 + "\n" + "tail 1:::1\n");
    ASSERT_EQ(2u, room.pSystem->GetNotices().size());
    EXPECT_EQ(506u, room.pSystem->GetNotices()[0].sText.size());
    EXPECT_EQ("tail", room.pSystem->GetNotices()[1].sText);
}

TEST(PetitionSystem, CommandAnswersBecomeGMLinesOfTheGeneralChannel)
{
    PetitionRoom room("");
    struct Case
    {
        const char* pcWhat;
        std::string sText;
        std::vector<std::string> kLines;
        Calls kShown;
    };
    // The text is split at each "\n" into "GM: " lines on channel 0, and empty pieces are kept:
    // "a\n\n" gives three lines. When m_kLines has entries, they are joined, the text is not used,
    // and the joined string is split the same way.
    const Case kCases[] = {
        {"a text of two lines", "a\nb", {}, {"chat 0 0 GM: a", "chat 0 0 GM: b"}},
        {"lines joined, the text unused", "unused", {"x", "y"}, {"chat 0 0 GM: xy"}},
        {"lines split after joining", "", {"p\n", "q"}, {"chat 0 0 GM: p", "chat 0 0 GM: q"}},
        {"empty pieces kept", "a\n\n", {}, {"chat 0 0 GM: a", "chat 0 0 GM: ", "chat 0 0 GM: "}},
        {"markup kept", "[FF0000]red", {}, {"chat 0 0 GM: [FF0000]red"}},
        {"nothing at all", "", {}, {"chat 0 0 GM: "}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        SGMMSG_GMCMD_ACK kAck;
        kAck.m_strText = c.sText;
        for (const std::string& s : c.kLines)
            kAck.m_kLines.push_back(GMNoticeLine{s});
        EXPECT_TRUE(room.pSystem->HandleMsg(&kAck, nullptr));
        EXPECT_EQ(c.kShown, room.Take());
    }
    // The other results are taken and show nothing; without a panel the
    // answer shows nowhere.
    SGMMSG_CLIENT_NEW_PETI_RESULT kPetition;
    SGMMSG_GB2CT_PETI_RESOLVED kResolved;
    SGMMSG_GMTOOL_CHAT_TO_USR_RELAY kRelay;
    // These three results are accepted (HandleMsg returns true), and none of them adds a call.
    for (TDsMsg* p : std::initializer_list<TDsMsg*>{&kPetition, &kResolved, &kRelay})
        EXPECT_TRUE(room.pSystem->HandleMsg(p, nullptr)) << p->GetClassName();
    // With no panels the answer is still accepted, but nothing is shown.
    room.kUI.bPanels = false;
    SGMMSG_GMCMD_ACK kAck;
    kAck.m_strText = "x";
    EXPECT_TRUE(room.pSystem->HandleMsg(&kAck, nullptr));
    EXPECT_EQ(Calls{}, room.Take());
    // Five message types are handled here: the command answer, the three results above, and the
    // chat-to-GM result.
    EXPECT_EQ(5, room.pSystem->GetMsgFunctions().Count());
    EXPECT_EQ("GMSystem", std::string(room.pSystem->GetName().GetBuffer()));
    EXPECT_EQ(112, room.pSystem->GetSystemID());
}

TEST(PetitionSystem, PetitionsAndChatLinesGoToTheGamebaseOneChatLineAtATime)
{
    // The report capture is made before the room, so reports from the system's construction on are
    // seen.
    FileReports reports;
    PetitionRoom room("");
    EXPECT_TRUE(room.pSystem->SubmitPetition(1, 2, "a", "b", "c"));
    EXPECT_TRUE(ClientTest::Reported(reports, "send success!"));
    EXPECT_TRUE(room.pSystem->ChatToGM(7, 42, "help"));
    EXPECT_TRUE(room.pSystem->IsChatPending());
    EXPECT_EQ(42, room.pSystem->GetChatPartnerID());
    // While an answer to 42 is pending, a second chat is refused and not sent, so the sent list
    // still has two entries.
    EXPECT_FALSE(room.pSystem->ChatToGM(7, 43, "again"));
    EXPECT_EQ(
        (std::vector<std::string>{"gamebase SGMMSG_CLIENT_NEW_PETI", "gamebase SGMMSG_CLIENT_CHAT_TO_GM"}),
        room.kHost.sent);
    // The server's result ends the wait.
    SGMMSG_CLIENT_CHAT_TO_GM_RESULT kResult;
    // A result of 0 is the only one tried here, and it clears the pending state.
    kResult.m_cResult = 0;
    EXPECT_TRUE(room.pSystem->HandleMsg(&kResult, nullptr));
    EXPECT_FALSE(room.pSystem->IsChatPending());
    EXPECT_TRUE(room.pSystem->ChatToGM(7, 43, "again"));
    EXPECT_EQ(3u, room.kHost.sent.size());

    // Without a gamebase stub nothing goes and nothing is reported sent.
    FileReports quiet;
    room.kHost.bGamebase = false;
    EXPECT_FALSE(room.pSystem->SubmitPetition(1, 2, "a", "b", "c"));
    EXPECT_FALSE(ClientTest::Reported(quiet, "send success!"));
    // Without a stage: its error line.
    room.pSystem->SetFeatureHost(nullptr);
    EXPECT_FALSE(room.pSystem->SubmitPetition(1, 2, "a", "b", "c"));
    EXPECT_TRUE(ClientTest::Reported(quiet, "can not find region stage"));
    EXPECT_EQ(3u, room.kHost.sent.size());
}
