// The chat system against a recording feature host and recording panels:
// what each sender sends (cuts, stubs, the speaker line's cost check), what
// each server message shows, player markup neutralised on its way to the
// panels, and the unread records kept within their bound.
#include "features/CtChatSystem.h"
#include "features/ChatMarkup.h"

#include "ChatTestSupport.h"
#include "FeatureTestSupport.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Nx::chat;
using namespace ChatTest;

namespace
{
// Runs a chat system against a recording host, panels that record into calls, main player 5 "ann"
// and robot 9 "bot". The access callbacks capture this, so a room must stay where it was built.
// pSystem is declared last, so it is destroyed before the host and panels it uses.
class ChatRoom
{
public:
    // In each row the first number is matched against the player's item types and the second
    // against the player's money, as the speaker-cost cases show.
    explicit ChatRoom(const std::vector<std::pair<int, int>>& kChatRows = {{5, 100}, {6, 50}})
        : kUI(calls), kMain(5, "ann"), kRobot(9, "bot")
    {
        bTables = LoadChatTables(kTables, kDir / "table", kChatRows);
        kHost.pUI = &kUI;
        kHost.pTables = &kTables;
        kHost.pMain = &kMain;
        kRobot.iJob = 1;
        ChatRoomAccess kAccess;
        // Only id 9 resolves to a player, the robot with job 1. Any other id gives nullptr.
        kAccess.fnFindPlayer = [this](int iID) -> Nx::Player* { return iID == 9 ? &kRobot : nullptr; };
        kAccess.fnHasItemOfType = [this](int iType) { return items.count(iType) != 0; };
        kAccess.sStoreRoot = kDir.Path();
        kAccess.sAccount = "ann";
        pSystem.reset(new SCtChatSystem(kAccess));
        pSystem->SetFeatureHost(&kHost);
        pSystem->SetRoomPanels(&kUI);
    }
    // Handles the message with a null second argument, as a delivery from the server.
    void Receive(TDsMsg& msg) { pSystem->HandleMsg(&msg, nullptr); }
    std::string LastText() const
    {
        if (kHost.messages.empty() || !kHost.messages.back())
            return "(none)";
        // The last message the host was handed. Anything that is not one of the three kinds
        // checked first is taken as the speaker line.
        TDsMsg* p = kHost.messages.back().get();
        if (auto* q = dynamic_cast<SChatMsgPrivate*>(p))
            return q->m_strText;
        if (auto* q = dynamic_cast<SChatMsgGroup*>(p))
            return q->m_strText;
        if (auto* q = dynamic_cast<SChatCmRgMsgGroup*>(p))
            return q->m_strText;
        return static_cast<SChatClRgMsgBroadcast*>(p)->m_strText;
    }

    dvtest::ScratchFolder kDir;
    Calls calls;
    Nx::CtTableCenter kTables;
    bool bTables = false;
    ChatUI kUI;
    ChatHost kHost;
    ChatPlayer kMain;
    ChatPlayer kRobot;
    std::set<int> items;
    std::unique_ptr<SCtChatSystem> pSystem;
};

// One unread list of iCount records from id iFirst, each tagged.
void SendUnread(ChatRoom& room, int iFirst, int iCount, const std::string& sTag)
{
    SChatMsgUnreadPrivateList kList;
    kList.m_cResult = 0;
    for (int i = 0; i < iCount; ++i)
    {
        auto* pItem = new SChatMsgUnreadPrivateListItem();
        pItem->m_iID = iFirst + i;
        pItem->m_strFirst = sTag;
        kList.m_kItems.PushBack(pItem);
    }
    room.Receive(kList);
}
} // namespace

TEST(ChatSystem, LinesAreCutToWholeCharactersExceptSpeakerLines)
{
    ChatRoom room;
    ASSERT_TRUE(room.bTables);
    // Item 6 and 1000 money pass the speaker-cost check, so the broadcast case is not refused.
    room.items.insert(6);
    room.kMain.iGameMoney = 1000;
    const std::string s150(150, 'x');
    std::string sSplit(99, 'y');
    // 99 one-byte characters, then a two-byte character in bytes 100 and 101, then two more bytes.
    sSplit += "\xD6\xD0zz";
    struct
    {
        std::function<bool()> send;
        const char* pcSent;
        size_t uBytes;
    } kCases[] = {
        {[&] { return room.pSystem->SendPrivateMsg(s150, 7, "bob", 0, ""); }, "community SChatMsgPrivate",
         100},
        {[&] { return room.pSystem->SendGroupMsg(s150, 0, 0); }, "community SChatMsgGroup", 100},
        {[&] { return room.pSystem->SendGroupMsg(s150, 2, 0); }, "region SChatCmRgMsgGroup", 100},
        {[&] { return room.pSystem->SendBroadcastMsg(s150, 0); }, "region SChatClRgMsgBroadcast", 150},
        // A GBK character on bytes 100 and 101 stays whole: 99 bytes leave.
        {[&] { return room.pSystem->SendPrivateMsg(sSplit, 7, "bob", 0, ""); }, "community SChatMsgPrivate",
         99},
        {[&] { return room.pSystem->SendGroupMsg(sSplit, 5, 0); }, "community SChatMsgGroup", 99},
    };
    for (auto& c : kCases)
    {
        SCOPED_TRACE(c.pcSent);
        EXPECT_TRUE(c.send());
        ASSERT_FALSE(room.kHost.sent.empty());
        EXPECT_EQ(c.pcSent, room.kHost.sent.back());
        EXPECT_EQ(c.uBytes, room.LastText().size());
    }
    // The private request names the peer then the main player; the desk
    // line carries channel 2 and 0x1000000.
    room.pSystem->SendPrivateMsg("hi", 7, "bob", 0, "");
    auto* pPrivate = dynamic_cast<SChatMsgPrivate*>(room.kHost.messages.back().get());
    ASSERT_NE(nullptr, pPrivate);
    EXPECT_EQ(7, pPrivate->m_iRecvID);
    EXPECT_EQ(5, pPrivate->m_iSendID);
    room.pSystem->SendGroupMsg("d", 2, 0);
    auto* pDesk = dynamic_cast<SChatCmRgMsgGroup*>(room.kHost.messages.back().get());
    ASSERT_NE(nullptr, pDesk);
    EXPECT_EQ(2, pDesk->m_cChannel);
    EXPECT_EQ(0x1000000, pDesk->m_iID);
}

TEST(ChatSystem, WithoutAStubNothingIsSentOrReported)
{
    ChatRoom room;
    // With both links switched off, every sender returns false before anything is shown.
    room.kHost.bCommunity = false;
    room.kHost.bRegion = false;
    EXPECT_FALSE(room.pSystem->SendPrivateMsg("a", 7, "bob", 0, ""));
    EXPECT_FALSE(room.pSystem->SendGroupMsg("a", 0, 0));
    EXPECT_FALSE(room.pSystem->SendGroupMsg("a", 2, 0));
    EXPECT_FALSE(room.pSystem->SendBroadcastMsg("a", 9));
    EXPECT_TRUE(room.kHost.sent.empty());
    EXPECT_TRUE(room.calls.empty());
}

TEST(ChatSystem, ASpeakerLineLongerThanAStringCarriesIsRefusedWithAFadingMessage)
{
    // An empty table, so no cost check stands between the line and its length limit.
    ChatRoom room(std::vector<std::pair<int, int>>{});
    ASSERT_TRUE(room.bTables);
    EXPECT_TRUE(room.pSystem->SendBroadcastMsg(std::string(1023, 's'), 0));
    EXPECT_EQ(1023u, room.LastText().size());
    // 1024 characters would need a length field of 1025 once the NUL is counted, so the line is
    // refused. Only the earlier line was sent, and a single fading message is shown.
    EXPECT_FALSE(room.pSystem->SendBroadcastMsg(std::string(1024, 's'), 0));
    EXPECT_EQ(1u, room.kHost.sent.size());
    EXPECT_EQ((Calls{"ui fade t11009"}), room.calls);
}

TEST(ChatSystem, TheSpeakerCostIsDecidedByTheLastRowExamined)
{
    struct
    {
        const char* pcCase;
        std::vector<std::pair<int, int>> kRows;
        int iMoney;
        std::set<int> kItems;
        int iPlayer;
        bool bSent;
        Calls kShown;
    } kCases[] = {
        {"money for the second row and its item", {{5, 100}, {6, 50}}, 80, {6}, 0, true, {}},
        {"no item of either row", {{5, 100}, {6, 50}}, 80, {}, 0, false, {"chat 1 0 t11001: t11005"}},
        {"too little money for both", {{5, 100}, {6, 50}}, 40, {5, 6}, 0, false, {"chat 1 0 t11001: t11008"}},
        {"an empty table", {}, 0, {}, 0, true, {}},
        {"a robot speaks unchecked", {{5, 100}, {6, 50}}, 0, {}, 9, true, {}},
    };
    for (auto& c : kCases)
    {
        SCOPED_TRACE(c.pcCase);
        ChatRoom room(c.kRows);
        ASSERT_TRUE(room.bTables);
        room.kMain.iGameMoney = c.iMoney;
        room.items = c.kItems;
        EXPECT_EQ(c.bSent, room.pSystem->SendBroadcastMsg("hey", c.iPlayer));
        EXPECT_EQ(c.bSent ? 1u : 0u, room.kHost.sent.size());
        EXPECT_EQ(c.kShown, room.calls);
        if (c.bSent)
        {
            EXPECT_EQ(c.iPlayer,
                      static_cast<SChatClRgMsgBroadcast*>(room.kHost.messages.back().get())->m_iPlayerID);
        }
    }
}

TEST(ChatSystem, ResultsShowTheirTexts)
{
    ChatRoom room;
    ASSERT_TRUE(room.bTables);
    // Result 0 shows nothing. Result 1 and the unknown 200 show the same text.
    const std::map<int, std::string> kPrivate = {{0, ""},       {2, "t11107"}, {3, "t11108"},
                                                 {4, "t11116"}, {5, "t11109"}, {6, "t11110"},
                                                 {7, "t11111"}, {1, "t11112"}, {200, "t11112"}};
    for (const auto& c : kPrivate)
    {
        room.calls.clear();
        SChatMsgPrivateResult kResult;
        kResult.m_cResult = uint8_t(c.first);
        room.Receive(kResult);
        EXPECT_EQ(c.second.empty() ? Calls{} : Calls{"ui fade " + c.second}, room.calls) << c.first;
    }
    // Only group result 2 shows anything: a system line in chat channel 0.
    const std::map<int, Calls> kGroup = {{0, {}}, {1, {}}, {2, {"chat 0 0 [FF0000]系统: t11006"}}};
    for (const auto& c : kGroup)
    {
        room.calls.clear();
        SChatMsgGroupResult kResult;
        kResult.m_cResult = uint8_t(c.first);
        room.Receive(kResult);
        EXPECT_EQ(c.second, room.calls) << c.first;
    }
    const std::map<int, Calls> kSpeaker = {{0, {}},
                                           {1, {"chat 1 0 t11001: t11005"}},
                                           {2, {"chat 0 0 t11001: t11008"}},
                                           {3, {"chat 1 0 t11001: t11006"}},
                                           {4, {"chat 1 0 t11001: t11007"}}};
    for (const auto& c : kSpeaker)
    {
        room.calls.clear();
        SChatRgClMsgBroadcastResult kResult;
        kResult.m_cResult = uint8_t(c.first);
        room.Receive(kResult);
        EXPECT_EQ(c.second, room.calls) << c.first;
    }
    room.calls.clear();
    SChatCmClMsgBroadcastAsk kSpeakerLine;
    kSpeakerLine.m_cKind = 0;
    kSpeakerLine.m_strName = "bob";
    kSpeakerLine.m_strText = "hello";
    room.Receive(kSpeakerLine);
    SChatCmClMsgBroadcastAsk kNews;
    kNews.m_cKind = 3;
    kNews.m_strName = "x";
    kNews.m_strText = "news";
    room.Receive(kNews);
    // Kind 0 is a player's speaker line with the name after its prefix. Kind 3 is both scrolled
    // and written as a chat line, and the name "x" is not shown.
    EXPECT_EQ((Calls{"chat 1 0 t11002bob: hello", "ui scroll t11004news", "chat 1 0 t11003: news"}),
              room.calls);
}

TEST(ChatSystem, PlayerMarkupReachesThePanelsDeadButSystemBroadcastsKeepTheirs)
{
    ChatRoom room;
    ASSERT_TRUE(room.bTables);
    const std::string sFull = "\xA3\xDB";
    SChatMsgGroupAsk kAsk;
    kAsk.m_cChannel = 5;
    kAsk.m_iID = 12;
    kAsk.m_strName = "[FF0000]系统";
    kAsk.m_strText = "a[CRLF]b";
    room.Receive(kAsk);
    SChatCmClMsgBroadcastAsk kSpeaker;
    kSpeaker.m_cKind = 0;
    kSpeaker.m_strName = "[00FF00]x";
    kSpeaker.m_strText = "[CRLF]";
    room.Receive(kSpeaker);
    SChatCmClMsgBroadcastAsk kSystem;
    kSystem.m_cKind = 1;
    kSystem.m_strText = "[FF0000]up[CRLF]";
    room.Receive(kSystem);
    // Player names and texts reach the panels with their brackets replaced. The kind-1 system
    // broadcast keeps its markup in both the scroll and the chat line.
    EXPECT_EQ((Calls{"chat 5 12 " + sFull + "FF0000]系统: a" + sFull + "CRLF]b",
                     "chat 1 0 t11002" + sFull + "00FF00]x: " + sFull + "CRLF]",
                     "ui scroll t11004[FF0000]up[CRLF]", "chat 1 0 t11003: [FF0000]up[CRLF]"}),
              room.calls);
}

TEST(ChatSystem, MarkupIsNeutralisedOnlyWhereItIsATag)
{
    const std::string sFull = "\xA3\xDB";
    struct
    {
        std::string sIn;
        std::string sOut;
    } kCases[] = {
        {"[CRLF]", sFull + "CRLF]"},
        {"x[abcdef]y", "x" + sFull + "abcdef]y"},
        {"[12345]", "[12345]"},
        {"[1234567]", "[1234567]"},
        {"[GGGGGG]", "[GGGGGG]"},
        {"[crlf]", "[crlf]"},
        // 0x5B as the trail byte of a double-byte character is no bracket.
        {"\x81[CRLF]", "\x81[CRLF]"},
        {"", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.sOut, Nx::NeutraliseMarkup(c.sIn)) << c.sIn;
    // With a limit of 3, the two-byte character that would be split is dropped whole. With 4 it
    // fits.
    EXPECT_EQ("ab", Nx::CutToWholeCharacters("ab\xD6\xD0", 3));
    EXPECT_EQ("ab\xD6\xD0", Nx::CutToWholeCharacters("ab\xD6\xD0", 4));
}

TEST(ChatSystem, UnreadRecordsKeepTheLaterOfAnIdAndStayWithinTheirBound)
{
    FileReports reports;
    ChatRoom room;
    SendUnread(room, 1, 1, "old");
    SendUnread(room, 1, 1, "new");
    EXPECT_EQ(1, room.pSystem->GetUnreadCount());
    // The same id sent twice keeps one record: the later one, with a report.
    EXPECT_EQ("new", room.pSystem->FindUnread(1)->m_strFirst);
    EXPECT_TRUE(ClientTest::Reported(reports, "duplicated key"));
    // 1,001 distinct ids over two lists: the thousandth is the last kept,
    // with one warning; a known id still replaces its record.
    ChatRoom full;
    SendUnread(full, 1, 600, "a");
    SendUnread(full, 601, 401, "b");
    // 600 records plus 401 more: the store fills at 1000, id 1001 is dropped, and the whole list
    // gives one warning, not one per dropped record.
    EXPECT_EQ(1000, full.pSystem->GetUnreadCount());
    EXPECT_EQ(nullptr, full.pSystem->FindUnread(1001));
    EXPECT_NE(nullptr, full.pSystem->FindUnread(1000));
    EXPECT_EQ(1, std::count_if(reports.All().begin(), reports.All().end(),
                               [](const FileReport& r)
                               { return r.sText.find("dropped") != std::string::npos; }));
    SendUnread(full, 3, 1, "again");
    // At the bound, a known id still replaces its record without growing the count.
    EXPECT_EQ("again", full.pSystem->FindUnread(3)->m_strFirst);
    EXPECT_EQ(1000, full.pSystem->GetUnreadCount());
    // A failed list changes nothing.
    SChatMsgUnreadPrivateList kFailed;
    kFailed.m_cResult = 1;
    kFailed.m_kItems.PushBack(new SChatMsgUnreadPrivateListItem());
    full.Receive(kFailed);
    EXPECT_TRUE(ClientTest::Reported(reports, "SCtChatSystem::OnRecvUnreadPrivate() failed!"));
    // A list with a non-zero result adds none of its items, and only a failure report is left.
    EXPECT_EQ(1000, full.pSystem->GetUnreadCount());
}

TEST(ChatSystem, AnUnknownMessageIsNotHandledAndWithoutCommandTableACommandIsAChatLine)
{
    ChatRoom room;
    SChatMsgGroup kUp;
    // SChatMsgGroup is not among the handled kinds, so HandleMsg returns false.
    EXPECT_FALSE(room.pSystem->HandleMsg(&kUp, nullptr));
    // The tests' folder holds no "gm/cmds.es".
    EXPECT_FALSE(room.pSystem->PreProcessCmd("#lie bot hi"));
    // The system's message functions still number seven after the command check fails.
    EXPECT_EQ(7, room.pSystem->GetMsgFunctions().Count());
}
