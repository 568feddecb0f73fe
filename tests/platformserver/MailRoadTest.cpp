// Mail against the platform server over 127.0.0.1: two client stages, each
// with its player, item and mail systems, as the region stage has them. Ann
// sends Bob money and items; Bob's unread count rises, he opens, reads and
// takes the attachment, and money and items move on both sides. Requests
// sent past the client's checks (to oneself, money out of range or above
// the holding, an item that may not be given, another account's mail) are
// refused and move nothing. The scenario's MAILS entry is read field by
// field and its faults are named.
#include "PlayerRoadStage.h"
#include "QuietClientUI.h"
#include "RoadStage.h"
#include "ScenarioCases.h"

#include "Items.h"
#include "Mail.h"
#include "Players.h"
#include "Server.h"

#include "base/FeatureHost.h"
#include "features/CtItemSystem.h"
#include "features/CtMailSystem.h"
#include "features/MailPanels.h"
#include "player/PlayerElements.h"
#include "tables/TableCenter.h"

#include "testkit/FileReports.h"
#include "testkit/QuietReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;
using namespace Nx::mail;

namespace
{
// Ann holds 1000 game money, three speakers (1001, may be given) and a
// rename card (3002, may not) in her bag; Bob holds 50. Ann's box holds mail
// 40 with 30 money attached.
const char* const kMailScenario =
    "SERVERMANAGERID = 3;\n"
    "GAMEBASEID = 9;\n"
    "COMMUNITYID = 4;\n"
    "ACCOUNTS = alice, 1001, bob, 1002;\n"
    "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
    "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 1000, 9,\n"
    "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 50, 9;\n"
    "ITEMBAGS = 1001, 0, 8, 1002, 0, 8;\n"
    "ITEMS = 1001, 0, 0, 1001, 3, 1001, 0, 1, 3002, 1;\n"
    "MAILS = 1001, 40, 6, \"Bob\", \"old\", \"kept\", \"2026-12-1 9:0:0\", 0, \"\", 0, 0, 30;\n";

// The sample mail row: postage 10 plain, 50 with an attachment; money 1..100000.
const int kPostage = 50;

// What a player sees: boxes, fading messages and the mail panel's calls.
class MailSeenUI : public QuietClientUI, public Nx::IMailPanel
{
public:
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        seen.push_back("box " + kBox.sContent);
        return 0;
    }
    void ShowUpperFadeMsg(const char* pc) override { seen.push_back(std::string("fade ") + pc); }
    Nx::IMailPanel* GetUIMail() override { return this; }
    void SetMailList(const MailList& kMails) override { list = kMails; }
    void UpdateRecvedMailList() override {}
    void UpdateUnreadMailNum(int iUnread) override { unread = iUnread; }
    void UpdateMailListItem(const CMailDetails&) override {}
    void InitReadMailWindowContent(const CMailDetails& k) override { seen.push_back("read " + k.m_strText); }
    void EnableSendButton() override { seen.push_back("enable send"); }
    bool Saw(const std::string& s) const { return std::find(seen.begin(), seen.end(), s) != seen.end(); }

    std::vector<std::string> seen;
    // The first of seen that Next has not yet handed out.
    size_t uNext = 0;
    MailList list;
    int unread = -1;
};

// A stage with the player, item and mail systems of a region stage; the item
// content is asked for once the main player exists.
class MailStage : public HostRoadStage
{
public:
    MailStage(int iMasterLoginPort, int iPlayerID, Nx::CtTableCenter& kTables, const std::string& sTables)
        : HostRoadStage(iMasterLoginPort, iPlayerID, kTables),
          m_kItems(&kUI, &kTables, kTables.GetTextTable(), sTables, m_kInfo), kMail(&m_kInfo)
    {
        m_kItems.SetFeatureHost(this);
        RegisterSystem(&m_kItems);
        Host(kMail, &kUI);
    }
    ~MailStage() override
    {
        UnregisterSystem(&kMail);
        UnregisterSystem(&m_kItems);
    }
    void OnMainPlayer() override { m_kItems.RequestItemContent(); }

    Nx::ClientUI* GetUI() override { return &kUI; }

    bool Ready() { return m_kItems.IsPackageReady() && m_kPlayers.GetMainPlayer() != nullptr; }
    int Money() { return GetMainPlayer() ? GetMainPlayer()->GetGameMoney() : -1; }
    int Items(uint32_t uTID) const { return m_kItems.GetItemCount(uTID); }

    MailSeenUI kUI;

private:
    Nx::item::ItemInfoManager m_kInfo;
    Nx::item::CtItemSystem m_kItems;

public:
    CtMailSystem kMail;
};

bool MailReported(const FileReports& kReports, const char* pcText)
{
    for (const FileReport& r : kReports.All())
        if (r.sText.find(pcText) != std::string::npos)
            return true;
    return false;
}

class MailRoadTest : public TextTablesRoad
{
protected:
    void DropPeers() override { m_kStages.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kStages)
            p->Step(m_iCount, fDt);
    }
    MailService& Mails() { return m_pServer->GetCommunity().GetMail(); }
    ItemService& Items() { return *m_pServer->GetRegion(0).GetItems(); }
    int MoneyOnServer(int iPlayerID)
    {
        return m_pServer->GetRegion(0).FindPlayer(iPlayerID)->GetInt(Nx::PLAYER_INDEX_GAME_MONEY);
    }

    MailStage& Join(int iAccountID, int iPlayerID)
    {
        m_kStages.push_back(
            std::make_unique<MailStage>(m_pServer->GetMasterLoginPort(), iPlayerID, m_kTables, m_sTables));
        MailStage& c = *m_kStages.back();
        EXPECT_TRUE(c.Initialize());
        EXPECT_TRUE(c.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil([&] { return c.Ready() && Mails().IsOnline(iAccountID); }));
        return c;
    }
    // What the player sees from now on.
    static void Mark(MailStage& c) { c.kUI.uNext = c.kUI.seen.size(); }
    // Runs until the player saw the next thing; that thing.
    std::string Next(MailStage& c)
    {
        EXPECT_TRUE(RoundsUntil([&] { return c.kUI.seen.size() > c.kUI.uNext; }));
        return c.kUI.seen.size() > c.kUI.uNext ? c.kUI.seen[c.kUI.uNext++] : std::string();
    }

    virtual std::string ScenarioText() const { return kMailScenario; }

    void SetUp() override
    {
        TextTablesRoad::SetUp();
        // Texts for the mail's ids.
        ASSERT_NO_FATAL_FAILURE(StartWithTexts({{10801, 10844}, {20090, 20090}}, ScenarioText(), "mail.cfg"));
    }

    FileReports m_reports;
    std::vector<std::unique_ptr<MailStage>> m_kStages;
};
} // namespace

TEST_F(MailRoadTest, MoneyAndItemsTravelFromSenderToTaker)
{
    MailStage& a = Join(1001, 5);
    MailStage& b = Join(1002, 6);
    ASSERT_TRUE(b.kMail.RequestUnreadMailNum());
    ASSERT_TRUE(RoundsUntil([&] { return b.kUI.unread == 0; }));
    ASSERT_EQ(3, a.Items(1001));

    Mark(a);
    ASSERT_TRUE(a.kMail.SendMail("Bob", "gift", "for you", 100, 1001, 2));
    EXPECT_EQ("fade t10816", Next(a));
    // Postage and money leave Ann, the items her bag, on both sides.
    EXPECT_EQ(1000 - kPostage - 100, MoneyOnServer(5));
    EXPECT_EQ(1u, Items().CountOf(1001, 1001));
    EXPECT_TRUE(RoundsUntil([&] { return a.Money() == 1000 - kPostage - 100 && a.Items(1001) == 1; }));
    // Bob was told at once: his closed box counts one more.
    ASSERT_TRUE(RoundsUntil([&] { return b.kMail.GetUnreadMailNum() == 1; }));
    EXPECT_EQ(1, b.kUI.unread);

    const std::vector<int> kBox = Mails().BoxOf(1002);
    ASSERT_EQ(1u, kBox.size());
    const int iMail = kBox[0];
    ASSERT_TRUE(b.kMail.OpenMailBox());
    ASSERT_TRUE(RoundsUntil([&] { return b.kMail.IsOpened(); }));
    const CMailDetails* pMail = b.kMail.FindMail(iMail);
    ASSERT_NE(nullptr, pMail);
    EXPECT_EQ(5, pMail->m_iSenderID);
    EXPECT_EQ("Ann", pMail->m_strSenderName);
    EXPECT_EQ(CMailDetails::TYPE_ATTACHMENT, pMail->m_cMailType);
    EXPECT_EQ(100, pMail->m_iMoney);
    EXPECT_EQ(1001, pMail->m_iItemID);
    EXPECT_EQ(2, pMail->m_iItemCount);
    EXPECT_FALSE(pMail->m_bRead);
    EXPECT_TRUE(pMail->m_strText.empty()) << "a list carries no texts";
    EXPECT_EQ(30, pMail->m_iDaysLeft) << "sent now, column 15 days";

    // Unread: the read asks the server, which marks it read with its time.
    Mark(b);
    ASSERT_TRUE(b.kMail.ReadMail(iMail));
    EXPECT_EQ("read for you", Next(b));
    EXPECT_TRUE(b.kMail.FindMail(iMail)->m_bRead);
    EXPECT_FALSE(b.kMail.FindMail(iMail)->m_strReadTime.empty());
    EXPECT_TRUE(Mails().FindMail(iMail)->kRecord.m_bRead);
    EXPECT_EQ(0, b.kMail.GetUnreadMailNum());

    ASSERT_TRUE(b.kMail.GainAttachedPackage(iMail));
    ASSERT_TRUE(RoundsUntil([&] { return b.kUI.Saw("fade t10831"); }));
    EXPECT_EQ(50 + 100, MoneyOnServer(6));
    EXPECT_EQ(2u, Items().CountOf(1002, 1001));
    EXPECT_TRUE(RoundsUntil([&] { return b.Money() == 150 && b.Items(1001) == 2; }));
    EXPECT_FALSE(b.kMail.FindMail(iMail)->HasAttachment());
    EXPECT_FALSE(Mails().FindMail(iMail)->kRecord.HasAttachment());

    // The client has nothing left to take; asked anyway, the server refuses.
    EXPECT_FALSE(b.kMail.GainAttachedPackage(iMail));
    CCmMailSysMsg_GainAttachedPackage kAgain;
    kAgain.m_iPlayerID = 6;
    kAgain.m_iMailID = iMail;
    Mark(b);
    ASSERT_TRUE(b.SendToCommunity(kAgain));
    EXPECT_EQ("box t10828", Next(b));
    EXPECT_EQ(MAIL_NOTHING_ATTACHED, Mails().GetLastResult(ID_OF_CCmMailSysMsg_GainAttachedPackage));
    EXPECT_EQ(150, MoneyOnServer(6));
    EXPECT_EQ(2u, Items().CountOf(1002, 1001));

    // A read mail with its text shows from the box without asking; a delete
    // empties the box on both sides.
    ASSERT_TRUE(b.kMail.ReadMail(iMail));
    EXPECT_EQ("read for you", b.kUI.seen.back());
    ASSERT_TRUE(b.kMail.DeleteMail(iMail));
    ASSERT_TRUE(RoundsUntil([&] { return b.kMail.GetMailBox().empty(); }));
    EXPECT_TRUE(Mails().BoxOf(1002).empty());
}

TEST_F(MailRoadTest, SendsPastTheClientsChecksAreRefusedAndMoveNothing)
{
    MailStage& a = Join(1001, 5);
    MailStage& b = Join(1002, 6);
    struct Case
    {
        const char* pcWhat;
        const char* pcReceiver;
        int32_t iMoney;
        int32_t iItemID;
        int32_t iCount;
        int iResult;
        const char* pcBox;
    };
    const Case kCases[] = {
        {"to oneself", "Ann", 0, 0, 0, MAIL_TO_ONESELF, "box t10830"},
        {"to nobody", "Zed", 0, 0, 0, MAIL_UNKNOWN_RECEIVER, "box t10811"},
        {"money beyond column 14", "Bob", 100001, 0, 0, MAIL_FORM_REFUSED, "box t10812"},
        {"money above the holding with postage", "Bob", 1000 - kPostage + 1, 0, 0, MAIL_MONEY_SHORT,
         "box t10809"},
        {"negative money", "Bob", -500, 0, 0, MAIL_FORM_REFUSED, "box t10812"},
        {"an item that may not be given", "Bob", 0, 3002, 1, MAIL_FORM_REFUSED, "box t10812"},
        {"more items than held", "Bob", 0, 1001, 4, MAIL_FAILED, "box t10819"},
        {"items without their type", "Bob", 0, 0, 2, MAIL_FORM_REFUSED, "box t10812"},
        {"a negative item count", "Bob", 0, 1001, -3, MAIL_FORM_REFUSED, "box t10812"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        CCmMailSysMsg_SendMail kSend;
        kSend.m_iPlayerID = 5;
        kSend.m_kMail.m_strReceiverName = c.pcReceiver;
        kSend.m_kMail.m_strSubject = "s";
        kSend.m_kMail.m_strText = "t";
        kSend.m_kMail.m_iMoney = c.iMoney;
        kSend.m_kMail.m_iItemID = c.iItemID;
        kSend.m_kMail.m_iItemCount = c.iCount;
        Mark(a);
        ASSERT_TRUE(a.SendToCommunity(kSend));
        EXPECT_EQ(c.pcBox, Next(a));
        EXPECT_EQ("enable send", Next(a));
        EXPECT_EQ(c.iResult, Mails().GetLastResult(ID_OF_CCmMailSysMsg_SendMail));
        EXPECT_EQ(1000, MoneyOnServer(5));
        EXPECT_EQ(3u, Items().CountOf(1001, 1001));
        EXPECT_EQ(1u, Items().CountOf(1001, 3002));
        EXPECT_TRUE(Mails().BoxOf(1002).empty());
    }
    Settle();
    EXPECT_EQ(-1, b.kUI.unread) << "Bob heard of no mail";
}

TEST_F(MailRoadTest, AnotherAccountsMailIsRefusedAndTheSenderIsTheStubsPlayer)
{
    MailStage& a = Join(1001, 5);
    MailStage& b = Join(1002, 6);
    // Bob asks about mail 40 of Ann's box.
    struct Case
    {
        const char* pcWhat;
        std::function<TDsMsg*()> make;
        int iMsgID;
        const char* pcBox;
    };
    const Case kCases[] = {
        {"a read",
         []
         {
             auto* p = new CCmMailSysMsg_ReadMail();
             p->m_iMailID = 40;
             return p;
         },
         ID_OF_CCmMailSysMsg_ReadMail, "box t10823"},
        {"a take",
         []
         {
             auto* p = new CCmMailSysMsg_GainAttachedPackage();
             p->m_iMailID = 40;
             return p;
         },
         ID_OF_CCmMailSysMsg_GainAttachedPackage, "box t10828"},
        {"a delete",
         []
         {
             auto* p = new CCmMailSysMsg_DeleteMail();
             p->m_iMailID = 40;
             return p;
         },
         ID_OF_CCmMailSysMsg_DeleteMail, "box t10829"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.pcWhat);
        std::unique_ptr<TDsMsg> pMsg(c.make());
        Mark(b);
        ASSERT_TRUE(b.SendToCommunity(*pMsg));
        EXPECT_EQ(c.pcBox, Next(b));
        EXPECT_EQ(MAIL_NOT_IN_BOX, Mails().GetLastResult(c.iMsgID));
        ASSERT_NE(nullptr, Mails().FindMail(40));
        EXPECT_EQ(1001, Mails().FindMail(40)->iOwner);
        EXPECT_FALSE(Mails().FindMail(40)->kRecord.m_bRead);
        EXPECT_EQ(30, Mails().FindMail(40)->kRecord.m_iMoney);
        EXPECT_EQ(50, MoneyOnServer(6));
    }

    // Ann's plain mail naming Bob's id and someone else's name as its sender
    // reaches Bob from Ann, at plain postage.
    CCmMailSysMsg_SendMail kForged;
    kForged.m_iPlayerID = 6;
    kForged.m_kMail.m_iSenderID = 6;
    kForged.m_kMail.m_strSenderName = "[FF0000]System";
    kForged.m_kMail.m_strReceiverName = "Bob";
    kForged.m_kMail.m_strSubject = "hello";
    kForged.m_kMail.m_strText = "from me";
    Mark(a);
    ASSERT_TRUE(a.SendToCommunity(kForged));
    EXPECT_EQ("fade t10816", Next(a));
    ASSERT_TRUE(RoundsUntil([&] { return b.kUI.unread == 1; }));
    const std::vector<int> kBox = Mails().BoxOf(1002);
    ASSERT_EQ(1u, kBox.size());
    const CMailDetails& kFiled = Mails().FindMail(kBox[0])->kRecord;
    EXPECT_EQ(5, kFiled.m_iSenderID);
    EXPECT_EQ("Ann", kFiled.m_strSenderName);
    EXPECT_EQ(CMailDetails::TYPE_PLAIN, kFiled.m_cMailType);
    EXPECT_EQ(1000 - 10, MoneyOnServer(5));
    EXPECT_GT(kBox[0], 40) << "new ids follow the scenario's";
}

namespace
{
// Bob's bag, the speakers' bag, has no open slot and his game money is
// near the 32-bit top; his box holds items and money he cannot take. Ann's
// box holds twelve mails whose senders' names are a thousand bytes long:
// more than one message carries.
class MailEdgeRoadTest : public MailRoadTest
{
protected:
    std::string ScenarioText() const override
    {
        std::string s = "SERVERMANAGERID = 3;\n"
                        "GAMEBASEID = 9;\n"
                        "COMMUNITYID = 4;\n"
                        "ACCOUNTS = alice, 1001, bob, 1002;\n"
                        "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                        "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 1000, 9,\n"
                        "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 2147483600, 9;\n"
                        "ITEMBAGS = 1002, 0, 0;\n"
                        "MAILS = 1002, 50, 5, Ann, items, \"\", x, 0, \"\", 1001, 2, 0,\n"
                        "        1002, 51, 5, Ann, money, \"\", x, 0, \"\", 0, 0, 100";
        const std::string sLong(1000, 'n');
        for (int i = 0; i < 12; ++i)
            s += ",\n        1001, " + std::to_string(60 + i) + ", 6, " + sLong + ", s, t, x, 0, x, 0, 0, 0";
        return s + ";\n";
    }
};
} // namespace

TEST_F(MailEdgeRoadTest, ATakeTheTakerCannotHoldMovesNothing)
{
    Join(1001, 5);
    MailStage& b = Join(1002, 6);
    ASSERT_TRUE(b.kMail.OpenMailBox());
    ASSERT_TRUE(RoundsUntil([&] { return b.kMail.IsOpened(); }));
    for (int iMail : {50, 51})
    {
        SCOPED_TRACE(iMail);
        Mark(b);
        ASSERT_TRUE(b.kMail.GainAttachedPackage(iMail));
        EXPECT_EQ("box t10828", Next(b));
        EXPECT_EQ(MAIL_CANNOT_HOLD, Mails().GetLastResult(ID_OF_CCmMailSysMsg_GainAttachedPackage));
        EXPECT_TRUE(Mails().FindMail(iMail)->kRecord.HasAttachment());
        EXPECT_TRUE(b.kMail.FindMail(iMail)->HasAttachment());
        EXPECT_EQ(2147483600, MoneyOnServer(6));
        EXPECT_EQ(0u, Items().CountOf(1002, 1001));
    }
}

TEST_F(MailEdgeRoadTest, ABoxLargerThanOneMessageListsWhatFits)
{
    MailStage& a = Join(1001, 5);
    ASSERT_TRUE(a.kMail.OpenMailBox());
    ASSERT_TRUE(RoundsUntil([&] { return a.kMail.IsOpened(); }));
    const size_t uListed = a.kMail.GetMailBox().size();
    EXPECT_GT(uListed, 0u);
    EXPECT_LT(uListed, 12u);
    // The first ones, whole.
    for (size_t i = 0; i < uListed; ++i)
        ASSERT_NE(nullptr, a.kMail.FindMail(int(60 + i)));
    EXPECT_EQ(std::string(1000, 'n'), a.kMail.FindMail(60)->m_strSenderName);
    EXPECT_TRUE(MailReported(m_reports, "of its 12 mails"));
}

TEST(MailScenarioTest, MailsAreReadFieldByFieldAndTheirFaultsNamed)
{
    dvtest::QuietReports quiet;
    const std::string kBase = scenariotest::Base("a, 1, b, 2");
    Scenario s;
    std::string sError;
    ASSERT_TRUE(ParseScenario(kBase + "MAILS = 2, 7, 5, \"Ann\", \"Hi\", \"the text\", \"2026-12-1 9:0:0\",\n"
                                      "        1, \"2026-12-2 10:0:0\", 1001, 2, 100,\n"
                                      "        1, 8, 0, \"\", \"\", \"\", \"\", 0, \"\", 0, 0, 0;\n",
                              "s.cfg", s, sError))
        << sError;
    ASSERT_EQ(2u, s.kMails.size());
    const ScenarioMail& m = s.kMails[0];
    EXPECT_EQ(2, m.iAccount);
    EXPECT_EQ(7, m.iMailID);
    EXPECT_EQ(5, m.iSenderID);
    EXPECT_EQ("Ann", m.sSender);
    EXPECT_EQ("Hi", m.sSubject);
    EXPECT_EQ("the text", m.sText);
    EXPECT_EQ("2026-12-1 9:0:0", m.sSendTime);
    EXPECT_TRUE(m.bRead);
    EXPECT_EQ("2026-12-2 10:0:0", m.sReadTime);
    EXPECT_EQ(1001, m.iItemID);
    EXPECT_EQ(2, m.iItemCount);
    EXPECT_EQ(100, m.iMoney);
    EXPECT_EQ(1, s.kMails[1].iAccount);
    EXPECT_TRUE(s.kMails[1].sSubject.empty());

    const std::string kLong(1024, 'x');
    const std::vector<scenariotest::Fault> kCases = {
        {kBase + "MAILS = 3, 7, 5, A, S, T, x, 0, x, 0, 0, 0;\n", "s.cfg:6: mail account 3 is no account"},
        {kBase + "MAILS = 1, 0, 5, A, S, T, x, 0, x, 0, 0, 0;\n", "s.cfg:6: mail id: '0' is not a number"},
        {kBase + "MAILS = 1, 7, 5, A, S, T, x, 2, x, 0, 0, 0;\n", "s.cfg:6: mail read: '2' is not a number"},
        {kBase + "MAILS = 1, 7, 5, A, S, T, x, 0, x, 0, 0, -1;\n",
         "s.cfg:6: mail money: '-1' is not a number"},
        {kBase + "MAILS = 1, 7, 5, A, S, T, x, 0, x, 0, -2, 0;\n",
         "s.cfg:6: mail item count: '-2' is not a number"},
        {kBase + "MAILS = 1, 7, 5, A, S, T, x, 0, x, 0, 2, 0;\n", "s.cfg:6: mail items without an item type"},
        {kBase + "MAILS = 1, 7, 5, A, S, \"" + kLong + "\", x, 0, x, 0, 0, 0;\n",
         "s.cfg:6: mail texts: at most 1023 bytes"},
        {kBase + "MAILS = 1, 7, 5, A, S, T, x, 0, x, 0, 0, 0, 2, 7, 5, A, S, T, x, 0, x, 0, 0, 0;\n",
         "s.cfg:6: mail id 7 is given twice"},
        {kBase + "MAILS = 1, 7, 5;\n", "s.cfg:6: MAILS takes groups of 12 values"},
    };
    scenariotest::ExpectRefused(kCases);
}
