// The mail system against a recording feature host, a recording mail panel
// and the mail table's row 1: the mailbox's closed and open states, the send
// form's checks in their order with every text, the server's results, days
// left on a fixed clock, and what the panel is handed (neutralised copies).
#include "features/ChatMarkup.h"
#include "features/CtMailSystem.h"
#include "features/MailPanels.h"

#include "base/ClientUI.h"
#include "player/Player.h"
#include "tables/ItemInfo.h"
#include "tables/TableCenter.h"

#include "ClientRecorders.h"
#include "FeatureTestSupport.h"
#include "RegionTestSupport.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Nx::mail;
using ClientTest::Calls;

namespace
{
// A main player with id 5 and the name "ann", and with enough money, GM right, level and VIP time
// for every send check. Tests change the public fields to trip one check at a time.
class MailPlayer : public Nx::Player
{
public:
    MailPlayer() : Nx::Player(nullptr) {}
    int GetPlayerID() const override { return 5; }
    void GetPlayerName(std::string& s) const override { s = sName; }
    int GetGameMoney() const override { return iGameMoney; }
    int GetGMRight() const override { return iGMRight; }
    int GetLevel() const override { return iLevel; }
    // A VIP kind not in the map reads as 0, which the send form treats as lacking that VIP. The
    // novip cases erase one kind to show this.
    int GetVIPTimeLen(int iKind) const override
    {
        auto it = vip.find(iKind);
        return it == vip.end() ? 0 : it->second;
    }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}
    std::string sName = "ann";
    int iGameMoney = 10000;
    int iGMRight = 2;
    int iLevel = 5;
    std::map<int, int> vip = {{2, 100}, {3, 100}, {4, 100}};
};

// What the system sends: "<class> <player id> <mail id>" per request, and
// the last mail sent.
class MailHost : public Nx::FeatureHost
{
public:
    Nx::ClientUI* GetUI() override { return pUI; }
    Nx::CtTableCenter* GetTables() override { return pTables; }
    Nx::Player* GetMainPlayer() override { return pMain; }
    // Region sends always fail, so any mail message routed there would show up as a failure.
    bool SendToRegion(TDsMsg&) override { return false; }
    bool SendToCommunity(TDsMsg& msg) override
    {
        // With bCommunity false every send fails and nothing is recorded, which is used to test
        // the system without a community connection.
        if (!bCommunity)
            return false;
        std::string s = msg.GetClassName();
        // Requests for one mail record the player and mail ids. Opening the box and asking for the
        // unread count record only the player id. Any other message is recorded by its class name
        // alone.
        if (auto* p = dynamic_cast<CCmMailSysMsg_ReadMail*>(&msg))
            s += " " + std::to_string(p->m_iPlayerID) + " " + std::to_string(p->m_iMailID);
        else if (auto* q = dynamic_cast<CCmMailSysMsg_DeleteMail*>(&msg))
            s += " " + std::to_string(q->m_iPlayerID) + " " + std::to_string(q->m_iMailID);
        else if (auto* r = dynamic_cast<CCmMailSysMsg_GainAttachedPackage*>(&msg))
            s += " " + std::to_string(r->m_iPlayerID) + " " + std::to_string(r->m_iMailID);
        else if (auto* o = dynamic_cast<CCmMailSysMsg_OpenMailBox*>(&msg))
            s += " " + std::to_string(o->m_iPlayerID);
        else if (auto* u = dynamic_cast<CCmMailSysMsg_RequestUnreadMailNum*>(&msg))
            s += " " + std::to_string(u->m_iPlayerID);
        else if (auto* m = dynamic_cast<CCmMailSysMsg_SendMail*>(&msg))
        {
            s += " " + std::to_string(m->m_iPlayerID);
            // Only the latest sent record is kept, and Clear does not reset it.
            lastMail = m->m_kMail;
        }
        sent.push_back(s);
        return true;
    }
    Nx::ClientUI* pUI = nullptr;
    Nx::CtTableCenter* pTables = nullptr;
    Nx::Player* pMain = nullptr;
    bool bCommunity = true;
    std::vector<std::string> sent;
    CMailDetails lastMail;
};

// Appends one line per panel call to the room's shared log, interleaved with the UI's own entries.
// It keeps the last list and the last shown mail so tests can check their content.
class MailPanelRecorder : public Nx::IMailPanel
{
public:
    explicit MailPanelRecorder(Calls& rCalls) : m_rCalls(rCalls) {}
    void SetMailList(const MailList& kMails) override
    {
        list = kMails;
        m_rCalls.push_back("panel list " + std::to_string(kMails.size()));
    }
    void UpdateRecvedMailList() override { m_rCalls.push_back("panel received"); }
    void UpdateUnreadMailNum(int iUnread) override
    {
        m_rCalls.push_back("panel unread " + std::to_string(iUnread));
    }
    void UpdateMailListItem(const CMailDetails& k) override
    {
        m_rCalls.push_back("panel item " + std::to_string(k.m_iMailID));
    }
    void InitReadMailWindowContent(const CMailDetails& k) override
    {
        shown = k;
        m_rCalls.push_back("panel read " + std::to_string(k.m_iMailID) + " " + k.m_strText);
    }
    void EnableSendButton() override { m_rCalls.push_back("panel enable send"); }
    MailList list;
    CMailDetails shown;

private:
    Calls& m_rCalls;
};

class MailUI : public ClientTest::BoxKeepingUI
{
public:
    explicit MailUI(Calls& rCalls) : BoxKeepingUI(rCalls), kPanel(rCalls) {}
    // Turning bPanel off makes the system run with no mail panel.
    Nx::IMailPanel* GetUIMail() override { return bPanel ? &kPanel : nullptr; }
    MailPanelRecorder kPanel;
    bool bPanel = true;
};

// Suffix of every message-box entry in the log.
const char* const kTitle = " | 消息提示";

// 2026-12-15 12:00:00 UTC.
const time_t kNow = 1797336000;

// Builds the mail table, item table, UI, host and player, then wires them into a fresh
// CtMailSystem. Declaration order matters: kDir exists before the constructor body writes into it,
// and calls is constructed before kUI takes a reference to it. pSystem is declared last, so it is
// destroyed before the host and UI it points to.
class MailRoom
{
public:
    explicit MailRoom(std::vector<std::string> kRow = {}, const std::string& sMoneyText = "money %1%-%2%")
        : kUI(calls)
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The default mail row has 19 columns. The tests below show money limits of 10 and 1000,
        // postage needing 150 on hand to send 100, and days kept matching 30 for an unread mail
        // and 7 for a read one. Zeroing the two columns read as "30" and "7" makes every days-left
        // result 0.
        if (kRow.empty())
            kRow = {"1", "10", "50", "0",  "1",    "2",  "2", "4", "4", "1",
                    "3", "3",  "0",  "10", "1000", "30", "7", "8", "20"};
        std::vector<std::pair<int, std::string>> kTexts;
        // Every text id from 10801 to 10844 maps to "t<id>", so the log shows which text was
        // chosen. The one exception is 10842, which gets the money-range pattern under test.
        for (int i = 10801; i <= 10844; ++i)
            if (i != 10842)
                kTexts.push_back({i, "t" + std::to_string(i)});
        kTexts.push_back({20090, "t20090"});
        kTexts.push_back({10842, sMoneyText});
        const std::string sFolder = kDir / "table";
        // Short-circuits at the first step that fails. Each test asserts bTables before relying on
        // the tables.
        bTables = ClientTest::MakeTableFolder(DV_SOURCE_DIR "/data/table", sFolder, {}, kTexts) &&
                  ClientTest::WriteRows(sFolder + "/mail.tab", {kRow}, 19) &&
                  kTables.Load(sFolder.c_str(), 0);
        // 1001 is a giveable item and 2001 is not. Attr4 carries that mark.
        Give(1001, true);
        Give(2001, false);
        kHost.pUI = &kUI;
        kHost.pTables = &kTables;
        kHost.pMain = &kMain;
        pSystem.reset(new CtMailSystem(&kItems));
        pSystem->SetFeatureHost(&kHost);
        pSystem->SetRoomPanels(&kUI);
        // A fixed clock, so days left are the same on every run.
        pSystem->SetClock([] { return kNow; });
    }
    void Give(uint32_t uTID, bool bGiveable)
    {
        std::unique_ptr<Nx::item::ItemDetailInfo> p(new Nx::item::ItemDetailInfo);
        p->TID = uTID;
        p->Attr4 = bGiveable ? 1 : 0;
        kItems.InsertItemInfo(std::move(p));
    }
    // The second argument is always null here.
    void Receive(TDsMsg& msg) { pSystem->HandleMsg(&msg, nullptr); }
    // Opens the box with the mails.
    void Open(const std::vector<CMailDetails>& kMails, uint8_t cResult = 1)
    {
        CCmCtMailSysMsg_OpenMailBoxResult kResult;
        kResult.m_cResult = cResult;
        kResult.m_kMails = kMails;
        Receive(kResult);
    }
    // Resets the log and the sent list only. lastMail and the panel's kept list and mail stay as
    // they were.
    void Clear()
    {
        calls.clear();
        kHost.sent.clear();
    }

    dvtest::ScratchFolder kDir;
    Calls calls;
    Nx::CtTableCenter kTables;
    Nx::item::ItemInfoManager kItems;
    bool bTables = false;
    MailUI kUI;
    MailHost kHost;
    MailPlayer kMain;
    std::unique_ptr<CtMailSystem> pSystem;
};

// The send and read times lie five days and one day before the clock. A nonzero item count
// attaches the giveable item 1001.
CMailDetails Mail(int32_t iID, bool bRead = false, const std::string& sText = "", int32_t iMoney = 0,
                  int32_t iItems = 0)
{
    CMailDetails k;
    k.m_iMailID = iID;
    k.m_bRead = bRead;
    k.m_strText = sText;
    k.m_iMoney = iMoney;
    k.m_iItemCount = iItems;
    k.m_iItemID = iItems ? 1001 : 0;
    k.m_strSendTime = "2026-12-10 12:00:00";
    k.m_strReadTime = "2026-12-14 12:00:00";
    return k;
}
} // namespace

TEST(MailSystemTest, OpensOnceTheServerAnswersAndOnlyThen)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    // While the box is closed, each call sends its own request.
    EXPECT_TRUE(room.pSystem->OpenMailBox());
    EXPECT_TRUE(room.pSystem->OpenMailBox());
    EXPECT_EQ(room.kHost.sent,
              (std::vector<std::string>{"CCmMailSysMsg_OpenMailBox 5", "CCmMailSysMsg_OpenMailBox 5"}));

    // Result 2 leaves the box closed.
    room.Open({Mail(1)}, 2);
    EXPECT_FALSE(room.pSystem->IsOpened());
    EXPECT_EQ(room.calls, (Calls{std::string("ui box 邮箱打开失败！") + kTitle}));
    EXPECT_TRUE(room.pSystem->GetMailBox().empty());

    room.Clear();
    // Result 0 opens the box. Of the two mails one is unread, hence "panel unread 1".
    room.Open({Mail(1), Mail(2, true, "seen")}, 0);
    EXPECT_TRUE(room.pSystem->IsOpened());
    EXPECT_EQ(room.calls, (Calls{"panel list 2", "panel received", "panel unread 1"}));
    // Open: nothing more is asked, and a second success changes nothing.
    room.Clear();
    // Once the box is open the call still succeeds, but nothing is sent, and a later open result
    // is ignored.
    EXPECT_TRUE(room.pSystem->OpenMailBox());
    room.Open({Mail(7)});
    EXPECT_TRUE(room.kHost.sent.empty());
    EXPECT_TRUE(room.calls.empty());
    EXPECT_EQ(room.pSystem->GetMailBox().size(), 2u);
    EXPECT_NE(room.pSystem->FindMail(2), nullptr);

    // The stage's start closes it again.
    room.pSystem->DropMails();
    EXPECT_FALSE(room.pSystem->IsOpened());
    EXPECT_TRUE(room.pSystem->GetMailBox().empty());
}

TEST(MailSystemTest, UnreadCountIsTheServersWhileClosedAndTheBoxesOnceOpen)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    CCmCtMailSysMsg_RequestUnreadMailNumResult kCount;
    kCount.m_iUnreadNum = 3;
    // While the box is closed the count is the server's 3, and each new mail adds one, giving 5.
    // The mails themselves are not stored.
    room.Receive(kCount);
    CCmCtMailSysMsg_RecvedNewMail kNew;
    kNew.m_kMails = {Mail(20), Mail(21)};
    room.Receive(kNew);
    EXPECT_EQ(room.pSystem->GetUnreadMailNum(), 5);
    EXPECT_EQ(room.calls, (Calls{"panel unread 3", "panel unread 5"}));
    EXPECT_TRUE(room.pSystem->GetMailBox().empty());

    room.Open({Mail(1), Mail(2, true, "x"), Mail(3)});
    EXPECT_EQ(room.pSystem->GetUnreadMailNum(), 2);
    room.Clear();
    // Mail 4 adds one unread and replaces mail 1, which is now read and so removes one. The count
    // stays 2.
    kNew.m_kMails = {Mail(4), Mail(1, true, "again")};
    FileReports reports;
    room.Receive(kNew);
    EXPECT_EQ(room.pSystem->GetUnreadMailNum(), 2);
    EXPECT_TRUE(reports.Has("CtMailSystem::OnRecvNewMail() Warning!", "the new mail<1> had been in mailbox"));
    EXPECT_EQ(room.pSystem->FindMail(1)->m_strText, "again");
    EXPECT_EQ(room.calls, (Calls{"panel list 4", "panel received", "panel unread 2"}));
}

TEST(MailSystemTest, ReadShowsWhatIsHereAndAsksForTheRest)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    room.Open({Mail(1, true, "kept"), Mail(2, false, "unread"), Mail(3, true, "")});
    room.Clear();
    // A read mail whose text is present is shown from the box without asking the server.
    EXPECT_TRUE(room.pSystem->ReadMail(1));
    EXPECT_TRUE(room.kHost.sent.empty());
    EXPECT_EQ(room.calls, (Calls{"panel item 1", "panel read 1 kept"}));
    room.Clear();
    // An unread mail, and a read mail with empty text, are both asked for. An unknown id sends
    // nothing.
    EXPECT_TRUE(room.pSystem->ReadMail(2));
    EXPECT_TRUE(room.pSystem->ReadMail(3));
    EXPECT_FALSE(room.pSystem->ReadMail(9));
    EXPECT_EQ(room.kHost.sent,
              (std::vector<std::string>{"CCmMailSysMsg_ReadMail 5 2", "CCmMailSysMsg_ReadMail 5 3"}));
    EXPECT_TRUE(room.calls.empty());

    // The answer replaces the record and shows it.
    room.Clear();
    CCmCtMailSysMsg_ReadMailResult kRead;
    kRead.m_cResult = 1;
    kRead.m_kMail = Mail(2, true, "whole");
    room.Receive(kRead);
    EXPECT_TRUE(room.pSystem->FindMail(2)->m_bRead);
    // Six days: the read time lies one day before the clock, and 7 days are kept for a read mail.
    EXPECT_EQ(room.pSystem->FindMail(2)->m_iDaysLeft, 6);
    EXPECT_EQ(room.calls, (Calls{"panel item 2", "panel read 2 whole", "panel unread 0"}));
}

TEST(MailSystemTest, DeleteAndTakeAskOnlyForWhatCanBeDone)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    room.Open({Mail(1), Mail(2, false, "", 100), Mail(3, false, "", 0, 2)});
    room.Clear();
    // Taking fails for a mail with neither money nor items and for an unknown id. Only mails 2 and
    // 3 reach the server.
    EXPECT_FALSE(room.pSystem->GainAttachedPackage(1));
    EXPECT_FALSE(room.pSystem->GainAttachedPackage(9));
    EXPECT_TRUE(room.pSystem->GainAttachedPackage(2));
    EXPECT_TRUE(room.pSystem->GainAttachedPackage(3));
    EXPECT_FALSE(room.pSystem->DeleteMail(9));
    EXPECT_TRUE(room.pSystem->DeleteMail(1));
    room.kHost.pMain = nullptr;
    // Without a main player a delete is refused and nothing is sent.
    EXPECT_FALSE(room.pSystem->DeleteMail(1));
    EXPECT_EQ(room.kHost.sent, (std::vector<std::string>{"CCmMailSysMsg_GainAttachedPackage 5 2",
                                                         "CCmMailSysMsg_GainAttachedPackage 5 3",
                                                         "CCmMailSysMsg_DeleteMail 5 1"}));
    // Without a main player the requests carry -1.
    room.Clear();
    EXPECT_TRUE(room.pSystem->RequestUnreadMailNum());
    EXPECT_EQ(room.kHost.sent, (std::vector<std::string>{"CCmMailSysMsg_RequestUnreadMailNum -1"}));
    EXPECT_TRUE(room.calls.empty());
}

// Every check of the form in its order: the first refusal ends the send
// with its text; the passes reach the server with the built record.
TEST(MailSystemTest, SendMailChecksTheFormInOrder)
{
    struct Case
    {
        const char* pcWhat;
        std::string sReceiver, sSubject, sText;
        int iMoney, iItemID, iItemCount;
        std::function<void(MailPlayer&)> fnPlayer;
        // "" for a send, "none" for a silent refusal, else the box text.
        std::string sOutcome;
    };
    // Each builder returns an adjuster that changes one player attribute before the send.
    auto gm = [](int i) { return [i](MailPlayer& p) { p.iGMRight = i; }; };
    auto level = [](int i) { return [i](MailPlayer& p) { p.iLevel = i; }; };
    auto novip = [](int k) { return [k](MailPlayer& p) { p.vip.erase(k); }; };
    auto money = [](int i) { return [i](MailPlayer& p) { p.iGameMoney = i; }; };
    const std::vector<Case> kCases = {
        {"plain", "bob", "hi", "text", 0, 0, 0, nullptr, ""},
        {"empty receiver", "", "hi", "text", 0, 0, 0, nullptr, "t10801"},
        {"to oneself", "ann", "hi", "text", 0, 0, 0, nullptr, "t10830"},
        {"empty subject", "bob", "", "text", 0, 0, 0, nullptr, "t10802"},
        {"subject of 8 bytes", "bob", "abcdefgh", "text", 0, 0, 0, nullptr, ""},
        {"subject of 9 bytes", "bob", "abcdefghi", "text", 0, 0, 0, nullptr, "t10803"},
        {"four GBK characters", "bob", "汉字汉字", "text", 0, 0, 0, nullptr, ""},
        {"four and a byte", "bob", "汉字汉字a", "text", 0, 0, 0, nullptr, "t10803"},
        {"nothing to send", "bob", "hi", "", 0, 0, 0, nullptr, "t10804"},
        {"money alone", "bob", "hi", "", 10, 0, 0, nullptr, ""},
        {"text of 20", "bob", "hi", std::string(20, 'x'), 0, 0, 0, nullptr, ""},
        {"text of 21", "bob", "hi", std::string(21, 'x'), 0, 0, 0, nullptr, "t10805"},
        {"send right GM", "bob", "hi", "t", 0, 0, 0, gm(-1), "t10806"},
        {"send right level", "bob", "hi", "t", 0, 0, 0, level(0), "t10835"},
        {"send right VIP", "bob", "hi", "t", 0, 0, 0, novip(2), "t10836"},
        {"lowest money", "bob", "hi", "t", 10, 0, 0, nullptr, ""},
        {"highest money", "bob", "hi", "t", 1000, 0, 0, nullptr, ""},
        {"below lowest", "bob", "hi", "t", 9, 0, 0, nullptr, "money 10-1000"},
        {"above highest", "bob", "hi", "t", 1001, 0, 0, nullptr, "money 10-1000"},
        {"money right GM", "bob", "hi", "t", 100, 0, 0, gm(0), "t10808"},
        {"money right level", "bob", "hi", "t", 100, 0, 0, level(2), "t10839"},
        {"money right VIP", "bob", "hi", "t", 100, 0, 0, novip(3), "t10840"},
        {"negative money is none", "bob", "hi", "t", -5, 0, 0, gm(0), ""},
        {"items", "bob", "hi", "", 0, 1001, 2, nullptr, ""},
        {"item id 0", "bob", "hi", "t", 0, 0, 2, nullptr, "none"},
        {"item right GM", "bob", "hi", "t", 0, 1001, 1, gm(1), "t10807"},
        {"item right level", "bob", "hi", "t", 0, 1001, 1, level(3), "t10837"},
        {"item right VIP", "bob", "hi", "t", 0, 1001, 1, novip(4), "t10838"},
        {"not giveable", "bob", "hi", "t", 0, 2001, 1, nullptr, "t10844"},
        {"unknown item", "bob", "hi", "t", 0, 9999, 1, nullptr, "t10844"},
        {"postage short", "bob", "hi", "t", 100, 0, 0, money(149), "t10809"},
        {"postage exact", "bob", "hi", "t", 100, 0, 0, money(150), ""},
        {"plain postage short", "bob", "hi", "t", 0, 0, 0, money(9), "t10809"},
    };
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    for (const Case& c : kCases)
    {
        // The room is shared across cases, so the player is reset to the passing defaults before
        // each one.
        room.Clear();
        room.kMain.iGMRight = 2;
        room.kMain.iLevel = 5;
        room.kMain.iGameMoney = 10000;
        room.kMain.vip = {{2, 100}, {3, 100}, {4, 100}};
        if (c.fnPlayer)
            c.fnPlayer(room.kMain);
        const bool bSent =
            room.pSystem->SendMail(c.sReceiver, c.sSubject, c.sText, c.iMoney, c.iItemID, c.iItemCount);
        EXPECT_EQ(bSent, c.sOutcome.empty()) << c.pcWhat;
        if (c.sOutcome.empty())
        {
            EXPECT_EQ(room.kHost.sent, (std::vector<std::string>{"CCmMailSysMsg_SendMail 5"})) << c.pcWhat;
            EXPECT_TRUE(room.calls.empty()) << c.pcWhat;
            const CMailDetails& k = room.kHost.lastMail;
            // Type 4 marks a mail with money or items attached, and type 3 a plain one.
            EXPECT_EQ(k.m_cMailType, (c.iMoney > 0 || c.iItemCount > 0) ? 4 : 3) << c.pcWhat;
            EXPECT_EQ(k.m_iSenderID, 5);
            EXPECT_EQ(k.m_strSenderName, "ann");
            EXPECT_EQ(k.m_strReceiverName, c.sReceiver);
            EXPECT_EQ(k.m_iMoney, c.iMoney);
            EXPECT_EQ(k.m_iItemID, c.iItemID);
            EXPECT_EQ(k.m_iItemCount, c.iItemCount);
            EXPECT_EQ(k.m_iMailID, 0);
        }
        else
        {
            EXPECT_TRUE(room.kHost.sent.empty()) << c.pcWhat;
            // A refusal sends nothing and shows at most one box.
            EXPECT_EQ(room.calls, c.sOutcome == "none" ? Calls{} : Calls{"ui box " + c.sOutcome + kTitle})
                << c.pcWhat;
        }
    }
    // Without a main player nothing is checked or shown.
    room.Clear();
    room.kHost.pMain = nullptr;
    EXPECT_FALSE(room.pSystem->SendMail("bob", "hi", "t", 0, 0, 0));
    EXPECT_TRUE(room.calls.empty());
}

TEST(MailSystemTest, SendResultsShowTheirTexts)
{
    const std::map<int, std::string> kBoxes = {
        {2, "t10830"}, {3, "t10811"}, {4, "t10809"},  {5, "t10807"},  {6, "t10812"}, {7, "t10819"},
        {8, "t10819"}, {9, "t10819"}, {10, "t10819"}, {11, "t20090"}, {0, "t10819"}, {200, "t10819"}};
    // Each result code gets a fresh room, so the log holds only this result's entries. Codes 7 to
    // 10, 0 and 200 share one text. Every result re-enables the send button.
    for (const auto& kBox : kBoxes)
    {
        MailRoom room;
        CCmCtMailSysMsg_SendMailResult kResult;
        kResult.m_cResult = uint8_t(kBox.first);
        room.Receive(kResult);
        EXPECT_EQ(room.calls, (Calls{"ui box " + kBox.second + kTitle, "panel enable send"})) << kBox.first;
    }
    MailRoom room;
    room.Open({Mail(1)});
    room.Clear();
    CCmCtMailSysMsg_SendMailResult kSent;
    kSent.m_cResult = 1;
    // Once the box is open, a successful send refreshes the list and the unread count around the
    // fade text.
    room.Receive(kSent);
    EXPECT_EQ(room.calls,
              (Calls{"panel list 1", "panel received", "ui fade t10816", "ui mail  0", "panel unread 1"}));
}

TEST(MailSystemTest, ReadDeleteAndTakeResults)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    room.Open({Mail(1), Mail(2, true, "t", 100, 2)});
    room.Clear();
    FileReports reports;
    CCmCtMailSysMsg_ReadMailResult kRead;
    kRead.m_cResult = 3;
    // Each failure shows its own text. A failed take still shows mail 2 again, and the mail keeps
    // its money.
    room.Receive(kRead);
    CCmCtMailSysMsg_DeleteMailResult kDelete;
    kDelete.m_iMailID = 1;
    kDelete.m_cResult = 0;
    room.Receive(kDelete);
    CCmCtMailSysMsg_GainAttachedPackageResult kTake;
    kTake.m_iMailID = 2;
    kTake.m_cResult = 4;
    room.Receive(kTake);
    EXPECT_EQ(room.calls, (Calls{std::string("ui box t10823") + kTitle, std::string("ui box t10829") + kTitle,
                                 std::string("ui box t10828") + kTitle, "panel read 2 t"}));
    EXPECT_EQ(room.pSystem->FindMail(2)->m_iMoney, 100);

    room.Clear();
    kTake.m_cResult = 1;
    // A successful take clears the money, item count and item id. The count then shows mail 1 as
    // the only unread mail.
    room.Receive(kTake);
    const CMailDetails* p = room.pSystem->FindMail(2);
    EXPECT_EQ(p->m_iMoney, 0);
    EXPECT_EQ(p->m_iItemCount, 0);
    EXPECT_EQ(p->m_iItemID, 0);
    EXPECT_EQ(room.calls, (Calls{"panel item 2", "panel unread 1", "ui fade t10831", "panel read 2 t"}));

    room.Clear();
    kDelete.m_cResult = 1;
    room.Receive(kDelete);
    EXPECT_EQ(room.pSystem->FindMail(1), nullptr);
    EXPECT_EQ(room.calls, (Calls{"panel list 1", "panel received", "panel unread 0"}));

    // Ids not in the box: logged, nothing else.
    room.Clear();
    kRead.m_cResult = 1;
    kRead.m_kMail = Mail(40);
    room.Receive(kRead);
    // kDelete still names mail 1, which was deleted above, so this second result is only logged.
    room.Receive(kDelete);
    kTake.m_iMailID = 41;
    room.Receive(kTake);
    EXPECT_TRUE(room.calls.empty());
    EXPECT_TRUE(
        reports.Has("CtMailSystem::OnRecvReadMailResult() Warning!", "the mail<40> is not in the mailbox"));
    EXPECT_TRUE(
        reports.Has("CtMailSystem::OnRecvDeleteMailResult() Warning!", "the mail<1> has been deleted!"));
    EXPECT_TRUE(reports.Has("CtMailSystem::OnRecvGainAttachedPackageResult() Error!",
                            "can not find the mail<41> in the mailbox"));
    EXPECT_EQ(room.pSystem->GetMailBox().size(), 1u);
}

TEST(MailSystemTest, DaysLeftCountFromTheMailsOwnTime)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    struct
    {
        const char* pcSend;
        const char* pcRead;
        bool bRead;
        int iDays;
    } kCases[] = {
        {"2026-12-5 12:00:00", "", false, 20},
        {"2026-12-5 12:00:01", "", false, 21},
        {"2026-12-4 12:00:01", "", false, 20},
        {"", "", false, 0},
        {"yesterday", "", false, 0},
        {"2026-10-1 0:0:0", "", false, 0},
        {"2026-12-5 12:00:00", "2026-12-14 12:00:00", true, 6},
    };
    for (const auto& c : kCases)
    {
        CMailDetails k;
        k.m_strSendTime = c.pcSend;
        k.m_strReadTime = c.pcRead;
        k.m_bRead = c.bRead;
        EXPECT_EQ(room.pSystem->GetRemainDays(k), c.iDays) << c.pcSend;
    }
    // A column of 0 keeps nothing.
    MailRoom zero({"1", "10", "50", "0", "1", "2", "2", "4", "4", "1", "3", "3", "0", "10", "1000", "0", "0",
                   "8", "20"});
    CMailDetails k;
    k.m_strSendTime = "2026-12-14 12:00:00";
    EXPECT_EQ(zero.pSystem->GetRemainDays(k), 0);
}

TEST(MailSystemTest, DuplicateIdsInOneOpenResultKeepTheLater)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    FileReports reports;
    // Each later duplicate replaces the earlier one and logs a warning, so there are two warnings
    // for the two repeats. 25 days are left from the send time five days before the clock.
    room.Open({Mail(1, false, "first"), Mail(2), Mail(1, false, "second"), Mail(1, false, "third")});
    EXPECT_EQ(room.pSystem->GetMailBox().size(), 2u);
    EXPECT_EQ(room.pSystem->FindMail(1)->m_strText, "third");
    EXPECT_EQ(room.pSystem->FindMail(1)->m_iDaysLeft, 25);
    int iWarnings = 0;
    for (const FileReport& r : reports.All())
        iWarnings += r.sTitle == "CtMailSystem::OnRecvOpenMailBoxResult() Warning!" &&
                     r.sText == "the mail<1> had been in the map!";
    EXPECT_EQ(iWarnings, 2);
}

TEST(MailSystemTest, WithoutACommunityStubNothingIsSentOrShown)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    // Mail 1 carries money, so the take below fails only because the community send fails.
    room.Open({Mail(1, false, "", 5)});
    room.Clear();
    room.kHost.bCommunity = false;
    FileReports reports;
    EXPECT_FALSE(room.pSystem->RequestUnreadMailNum());
    EXPECT_FALSE(room.pSystem->ReadMail(1));
    EXPECT_FALSE(room.pSystem->GainAttachedPackage(1));
    // A form that passes every check still returns false and shows nothing.
    EXPECT_FALSE(room.pSystem->SendMail("bob", "hi", "t", 0, 0, 0));
    EXPECT_TRUE(room.calls.empty());
    EXPECT_TRUE(
        reports.Has("CtMailSystem::_SendMsgToCommunityServer() ERROR!", "connect community server failed!"));
    // No panel: the answers change the box all the same.
    room.kUI.bPanel = false;
    CCmCtMailSysMsg_DeleteMailResult kDelete;
    kDelete.m_iMailID = 1;
    kDelete.m_cResult = 1;
    room.Receive(kDelete);
    EXPECT_TRUE(room.pSystem->GetMailBox().empty());
}

TEST(MailSystemTest, PanelGetsNeutralisedCopiesAndTheBoxKeepsTheText)
{
    MailRoom room;
    ASSERT_TRUE(room.bTables);
    // The markup goes into the sender name, subject and text, so each neutralised copy can be
    // compared.
    CMailDetails k = Mail(1, true, "[FF0000]red[CRLF]");
    k.m_strSenderName = "[FF0000]sys";
    k.m_strSubject = "[CRLF]x";
    room.Open({k});
    ASSERT_EQ(room.kUI.kPanel.list.size(), 1u);
    const CMailDetails& kShown = room.kUI.kPanel.list.at(1);
    EXPECT_EQ(kShown.m_strSenderName, Nx::NeutraliseMarkup("[FF0000]sys"));
    EXPECT_NE(kShown.m_strSenderName, "[FF0000]sys");
    EXPECT_EQ(kShown.m_strSubject, Nx::NeutraliseMarkup("[CRLF]x"));
    EXPECT_TRUE(room.pSystem->ReadMail(1));
    // The panel gets the neutralised text, while the box keeps the raw text.
    EXPECT_EQ(room.kUI.kPanel.shown.m_strText, Nx::NeutraliseMarkup("[FF0000]red[CRLF]"));
    EXPECT_EQ(room.pSystem->FindMail(1)->m_strText, "[FF0000]red[CRLF]");
}

TEST(MailSystemTest, MoneyRangeTextTakesBothLimitsOrShowsAsItStands)
{
    struct
    {
        const char* pcText;
        bool bFits;
        const char* pcOut;
    } kCases[] = {
        {"from %1% to %2%", true, "from 10 to 1000"},
        {"%2% down to %1%", true, "1000 down to 10"},
        {"from %d to %d", true, "from 10 to 1000"},
        {"%s-%s 100%%", true, "10-1000 100%"},
        {"only %1%", false, ""},
        {"%1% %2% %3%", false, ""},
        {"%d %d %d", false, ""},
        {"no places", false, ""},
        {"%1% and %d", false, ""},
    };
    for (const auto& c : kCases)
    {
        std::string sOut;
        EXPECT_EQ(FormatTwoNumbers(c.pcText, 10, 1000, sOut), c.bFits) << c.pcText;
        if (c.bFits)
        {
            EXPECT_EQ(sOut, c.pcOut) << c.pcText;
        }
    }
    // In the form, a text that does not fit shows as it stands, logged.
    MailRoom room({}, "only %1%");
    ASSERT_TRUE(room.bTables);
    FileReports reports;
    // Money below the minimum shows the money text unformatted and logs a warning.
    EXPECT_FALSE(room.pSystem->SendMail("bob", "hi", "t", 9, 0, 0));
    EXPECT_EQ(room.calls, (Calls{std::string("ui box only %1%") + kTitle}));
    EXPECT_TRUE(
        reports.Has("CtMailSystem::SendMail() Warning!", "text 10842 does not take the two money limits"));
}
