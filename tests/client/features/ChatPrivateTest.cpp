// Private chats and their store: one session per pair, the last lines
// loaded and the newest in front, the 100-line memory against the store's
// every row, texts stored as they are (bound, never SQL), the page's
// to-show flags, notices for lines without a page, and a store that cannot
// be had.
#include "features/CtChatSystem.h"
#include "features/PrivateChat.h"

#include "ChatTestSupport.h"
#include "FeatureTestSupport.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using namespace Nx::chat;
using namespace ChatTest;

namespace
{
// Wires one private chat to panels that record into calls, to tables loaded from a scratch folder,
// and to main player 5 "ann". Test code reaches every member directly.
class PrivateRoom
{
public:
    // sAccount names only the store file (accounts/ann.db by default). The main player stays 5
    // "ann" whatever account is given.
    explicit PrivateRoom(const std::string& sAccount = "ann") : kUI(calls), kMain(5, "ann")
    {
        // No chat rows are needed here. bTables is checked only by tests that need the table
        // texts.
        bTables = LoadChatTables(kTables, kDir / "table", {});
        kHost.pUI = &kUI;
        kHost.pTables = &kTables;
        kHost.pMain = &kMain;
        kOwner.SetFeatureHost(&kHost);
        Open(sAccount);
    }
    // Drops the old chat before building the new one, so its store is released before the same
    // file is opened again. This is how a test stands in a new login.
    void Open(const std::string& sAccount)
    {
        pChat.reset();
        pChat.reset(new SCtPrivateChat(&kOwner));
        pChat->SetRoomPanels(&kUI);
        // bStore is whether Initialize got a store. Without one the chat still runs, keeping its
        // sessions in memory only.
        bStore = pChat->Initialize(kDir.Path(), sAccount.c_str());
    }
    // A line delivered from the peer (7, "bob") to the main player.
    void FromBob(const std::string& sText) { pChat->OnRecvPrivateMsg(sText, 7, "bob", 5, "ann"); }
    int Rows()
    {
        // Returns -1 when there is no store, so "no store" can be told apart from an empty table.
        return pChat->GetStore() ? pChat->GetStore()->ExecuteScalar("SELECT COUNT(*) FROM PrivateChat") : -1;
    }

    // calls is declared before kUI, which keeps a reference to it. pChat is declared last, so it
    // is destroyed first, while the panels and host it points to still exist.
    dvtest::ScratchFolder kDir;
    Calls calls;
    Nx::CtTableCenter kTables;
    bool bTables = false;
    bool bStore = false;
    ChatUI kUI;
    ChatHost kHost;
    HostHolder kOwner;
    ChatPlayer kMain;
    std::unique_ptr<SCtPrivateChat> pChat;
};
} // namespace

TEST(ChatPrivate, APairInEitherOrderIsOneSessionWithThePeerFirst)
{
    PrivateRoom room;
    ASSERT_TRUE(room.bStore);
    SCtPrivateChatSession* pA = room.pChat->_OpenPrivateChatSession(5, "ann", 7, "bob");
    SCtPrivateChatSession* pB = room.pChat->_OpenPrivateChatSession(7, "bob", 5, "ann");
    // Either order of the pair finds the same session, and only one is counted.
    EXPECT_EQ(pA, pB);
    EXPECT_EQ(1, room.pChat->GetSessionCount());
    int iID = 0;
    std::string sName;
    pA->GetSender(&iID, &sName);
    // Whichever order opened it, the session reports the peer 7 "bob" as sender and the main
    // player 5 as receiver. GetReceiver accepts a null name pointer.
    EXPECT_EQ(7, iID);
    EXPECT_EQ("bob", sName);
    pA->GetReceiver(&iID, nullptr);
    EXPECT_EQ(5, iID);
}

TEST(ChatPrivate, ANewSessionStartsWithTheStoredLinesAndTheNewOneInFront)
{
    PrivateRoom room;
    ASSERT_TRUE(room.bStore);
    for (const char* pc : {"one", "two", "three"})
        room.FromBob(pc);
    // The next login: a new private chat over the same file.
    room.Open("ann");
    ASSERT_TRUE(room.bStore);
    room.calls.clear();
    room.FromBob("four");
    SCtPrivateChatSession* pSession = room.pChat->FindSession(5, 7);
    ASSERT_NE(nullptr, pSession);
    // Three stored lines plus the new one. The newest is in front, and the oldest loaded line is
    // at the back.
    ASSERT_EQ(4u, pSession->GetLines().size());
    EXPECT_EQ("four", pSession->GetLines().front().sText);
    EXPECT_EQ("one", pSession->GetLines().back().sText);
    // No page is open, so the new line raises one notice naming peer and player.
    EXPECT_EQ((Calls{"notice 7 bob 5 ann"}), room.calls);
    room.calls.clear();
    room.pChat->OpenChat(7, "bob", 0, "");
    // Opening the page shows the dialog, then every line from oldest to newest.
    EXPECT_EQ((Calls{"dialog show 7", "page bob: one", "page bob: two", "page bob: three", "page bob: four"}),
              room.calls);
    // A page shows a new line at once, and no notice is queued.
    room.calls.clear();
    room.FromBob("five");
    EXPECT_EQ((Calls{"page bob: five"}), room.calls);
}

TEST(ChatPrivate, MemoryKeeps100LinesAndTheStoreEveryRow)
{
    PrivateRoom room;
    ASSERT_TRUE(room.bStore);
    for (int i = 1; i <= 101; ++i)
        room.FromBob("line " + std::to_string(i));
    SCtPrivateChatSession* pSession = room.pChat->FindSession(7, 5);
    ASSERT_NE(nullptr, pSession);
    EXPECT_EQ(100u, pSession->GetLines().size());
    EXPECT_EQ("line 101", pSession->GetLines().front().sText);
    EXPECT_EQ("line 2", pSession->GetLines().back().sText);
    EXPECT_EQ(101, room.Rows());
    // Loading takes the last ten again.
    EXPECT_TRUE(pSession->SeralizeLogsFromDB());
    ASSERT_EQ(10u, pSession->GetLines().size());
    EXPECT_EQ("line 101", pSession->GetLines().front().sText);
    EXPECT_EQ("line 92", pSession->GetLines().back().sText);
}

TEST(ChatPrivate, TextsAreStoredExactlyAndNeverBecomeSQL)
{
    PrivateRoom room;
    ASSERT_TRUE(room.bStore);
    const std::string sText = "it's'); DROP TABLE PrivateChat;--";
    room.pChat->OnRecvPrivateMsg(sText, 7, "o'brien", 5, "ann");
    room.Open("ann");
    // A new login, so the session's one line comes from the store, not from memory.
    SCtPrivateChatSession* pSession = room.pChat->_OpenPrivateChatSession(7, "o'brien", 5, "ann");
    ASSERT_NE(nullptr, pSession);
    ASSERT_EQ(1u, pSession->GetLines().size());
    const PrivateChatLog& kLog = pSession->GetLines().front();
    EXPECT_EQ(sText, kLog.sText);
    EXPECT_EQ("o'brien", kLog.sSendName);
    EXPECT_EQ(7, kLog.iSendID);
    EXPECT_EQ(5, kLog.iRecvID);
    // The stored time reads back as 19 characters.
    EXPECT_EQ(19u, kLog.sTime.size());
    // One row, and the table still exists, so the quotes in the text and the name were stored as
    // data.
    EXPECT_EQ(1, room.Rows());
}

TEST(ChatPrivate, TheTableIsMadeByItsOwnStatement)
{
    PrivateRoom room;
    ASSERT_TRUE(room.bStore);
    CppSQLite3Query kQuery =
        room.pChat->GetStore()->ExecuteQuery("SELECT sql FROM sqlite_master WHERE name='PrivateChat'");
    ASSERT_FALSE(kQuery.AtEnd());
    EXPECT_STREQ(
        "CREATE TABLE 'PrivateChat' ('ID' INTEGER PRIMARY KEY  AUTOINCREMENT NOT NULL UNIQUE DEFAULT 0, "
        "'SendPlayerID' INTEGER NOT NULL DEFAULT 0, 'RecvPlayerID' INTEGER NOT NULL DEFAULT 0, "
        "'SenderName' VARCHAR(50) NOT NULL DEFAULT '', 'RecverName' VARCHAR(50) NOT NULL DEFAULT '', "
        "'Content' VARCHAR(200) NOT NULL DEFAULT '', 'Time' DATETIME NOT NULL DEFAULT CURRENT_TIME)",
        kQuery.FieldString(0, ""));
    struct stat kFile = {};
    ASSERT_EQ(0, ::stat((room.kDir / "accounts/ann.db").c_str(), &kFile));
    // Only the owner may read and write the account's store file.
    EXPECT_EQ(0600u, kFile.st_mode & 0777u);
}

TEST(ChatPrivate, AChatWithOneselfShowsABoxAndMakesNoSession)
{
    PrivateRoom room;
    ASSERT_TRUE(room.bTables);
    room.pChat->OpenChat(5, "ann", 0, "");
    room.pChat->OpenChat(5, "ann", 5, "ann");
    // Both forms of opening a chat with oneself, with or without a second player given, show the
    // same box once each.
    EXPECT_EQ((Calls{"ui box t11113", "ui box t11113"}), room.calls);
    EXPECT_EQ(0, room.pChat->GetSessionCount());
}

TEST(ChatPrivate, WithoutAStoreSessionsLiveInMemoryAndRefusedNamesMakeNothing)
{
    FileReports reports;
    PrivateRoom room("../x");
    // The account "../x" is refused. Neither the file it would name outside the accounts folder
    // nor the one inside it is created.
    EXPECT_FALSE(room.bStore);
    EXPECT_FALSE(dvtest::PathExists(room.kDir / "x.db"));
    EXPECT_FALSE(dvtest::PathExists(room.kDir / "accounts/../x.db"));
    room.FromBob("hi");
    SCtPrivateChatSession* pSession = room.pChat->FindSession(5, 7);
    ASSERT_NE(nullptr, pSession);
    EXPECT_EQ(1u, pSession->GetLines().size());
    // Without a store, loading fails and leaves the one line in memory untouched.
    EXPECT_FALSE(pSession->SeralizeLogsFromDB());
    EXPECT_EQ(1u, pSession->GetLines().size());
    EXPECT_TRUE(ClientTest::Reported(reports, "SCtPrivateChat::Initialize() Error!"));
}

TEST(ChatPrivate, AnIdZeroIsLoggedAndDropped)
{
    FileReports reports;
    PrivateRoom room;
    room.pChat->OnRecvPrivateMsg("x", 0, "nobody", 5, "ann");
    EXPECT_EQ(0, room.pChat->GetSessionCount());
    EXPECT_TRUE(room.calls.empty());
    EXPECT_EQ(0, room.Rows());
    // A sender id of 0 makes no session, shows nothing and writes no row; only the report is left.
    EXPECT_TRUE(ClientTest::Reported(reports, "two ends player is null! end1<0> end2<5>"));
}

TEST(ChatPrivate, AClosedPageLeavesEveryLineToShowAndAReopenedChatShowsThemFromMemory)
{
    PrivateRoom room;
    room.pChat->OpenChat(7, "bob", 0, "");
    room.FromBob("a");
    room.FromBob("b");
    room.pChat->CloseChat(7, 0);
    SCtPrivateChatSession* pSession = room.pChat->FindSession(5, 7);
    ASSERT_NE(nullptr, pSession);
    EXPECT_EQ(nullptr, pSession->GetPage());
    for (const PrivateChatLog& kLog : pSession->GetLines())
        EXPECT_TRUE(kLog.bToShow);
    room.calls.clear();
    room.pChat->OpenChat(7, "bob", 0, "");
    EXPECT_EQ((Calls{"dialog show 7", "page bob: a", "page bob: b"}), room.calls);
    // A private line's markup reaches the page and the notice dead; the
    // record keeps it as received.
    room.pChat->CloseChat(7, 0);
    room.calls.clear();
    room.pChat->OnRecvPrivateMsg("[CRLF]", 7, "[FF0000]bob", 5, "ann");
    // The notice carries the name with its bracket replaced. The text is in no notice, but the
    // stored line keeps "[CRLF]" as received.
    EXPECT_EQ((Calls{"notice 7 \xA3\xDB"
                     "FF0000]bob 5 ann"}),
              room.calls);
    EXPECT_EQ("[CRLF]", pSession->GetLines().front().sText);
    room.calls.clear();
    room.pChat->OpenChat(7, "bob", 0, "");
    // The dialog call plus three lines. The last line shows both the name's and the text's
    // brackets replaced.
    ASSERT_EQ(4u, room.calls.size());
    EXPECT_EQ("page \xA3\xDB"
              "FF0000]bob: \xA3\xDB"
              "CRLF]",
              room.calls.back());
}

TEST(ChatPrivate, TheChatSystemOpensChatsAndHandsDeliveriesToThem)
{
    PrivateRoom room;
    // A chat system built with empty access, using the same host and panels as the room.
    SCtChatSystem kSystem{ChatRoomAccess{}};
    kSystem.SetFeatureHost(&room.kHost);
    kSystem.SetRoomPanels(&room.kUI);
    kSystem.OpenChat(7, "bob", 0, "");
    SChatMsgPrivateAsk kAsk;
    kAsk.m_iSendID = 7;
    kAsk.m_iRecvID = 5;
    kAsk.m_strSendName = "bob";
    kAsk.m_strRecvName = "ann";
    kAsk.m_strText = "hi";
    kSystem.HandleMsg(&kAsk, nullptr);
    EXPECT_EQ((Calls{"dialog show 7", "page bob: hi"}), room.calls);
    // The system opened its own private chat; the pair is found in the delivery's order, 7 then 5.
    ASSERT_NE(nullptr, kSystem.GetPrivateChat()->FindSession(7, 5));
    // The pages of its sessions are closed when the system goes.
    room.calls.clear();
}
