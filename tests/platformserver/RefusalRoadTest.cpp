// Every refusal the platform server can send, told through the client's own
// feature systems over 127.0.0.1: a stage with the player, item, bank, chat
// and mail systems of a region stage sends each request past the client's
// checks, and the text the player is then shown (a box, a fading message or
// a chat line) must be the one that names the refusal's cause. Texts read
// "t<id>", so that each case names the id it expects.
#include "PlayerRoadStage.h"
#include "QuietClientUI.h"
#include "RoadStage.h"
#include "SampleItemTables.h"

#include "Bank.h"
#include "Chat.h"
#include "Items.h"
#include "Mail.h"
#include "Players.h"
#include "Server.h"

#include "base/FeatureHost.h"
#include "base/MatchHost.h"
#include "features/BankMsg.h"
#include "features/ChatPanels.h"
#include "features/CtBankSystem.h"
#include "features/CtChatSystem.h"
#include "features/CtItemSystem.h"
#include "features/CtMailSystem.h"
#include "features/CtMatchSystem.h"
#include "features/ItemBagTexts.h"
#include "features/ItemMsg.h"
#include "features/MailMsg.h"
#include "features/MailPanels.h"
#include "features/MatchMsg.h"
#include "player/Player.h"
#include "tables/TableCenter.h"

#include "testkit/FileReports.h"
#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platformserver;

// A namespace of its own: the suites share one unity build.
namespace refusalroad
{
// Ann (account 1001, player 5) is the user; Bob has a bank and a mailbox;
// Robo is a robot nobody plays. "Plum-Tree-77" is Ann's bank password.
// Ann's bag: three 1001 (kind 0, not used), a 3002 (may not be given), a
// 2002 (kind 3, any app, gender rule 2 in these tables) and a 3001 (kind
// 1, apps 1 and 4); her box holds mail 40 with nothing attached.
std::string RefusalScenario(const std::string& sAnn, const std::string& sBanks, const std::string& sItems,
                            const std::string& sMore)
{
    // Builds the whole scenario by concatenation, so only Ann's player values, her items, the bank
    // entries and the extra lines vary between cases. Each PLAYERS entry is id, account, name,
    // then the values listed at kAnn, so Bob has 500 money and 50 game money in match 2001, and
    // Robo has account 0. sMore is appended after the banks, so a case's "NOSPEAK = 1001;\n" ends
    // the text.
    return "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "ACCOUNTS = alice, 1001, bob, 1002;\n"
           "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
           "PLAYERS = 5, 1001, \"Ann\", " +
           sAnn +
           ",\n"
           "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 50, 2001,\n"
           "          9, 0, \"Robo\", 1, 0, 1, 0, 0, 0, 2001;\n"
           "ITEMBAGS = 1001, 0, 8, 1002, 0, 8;\n"
           "ITEMS = " +
           sItems +
           ";\n"
           "MAILS = 1001, 40, 6, \"Bob\", \"old\", \"kept\", \"2026-12-1 9:0:0\", 0, \"\", 0, 0, 0;\n"
           "BANKS = " +
           sBanks + ";\n" + sMore;
}

// Level, gender, job, GM right, money, game money, match of Ann.
const char* const kAnn = "12, 1, 0, 0, 500, 6000, 2001";
// Ann's entry: account 1001 with 300 money and 20 game money in the bank (the withdraw cases
// refuse 301 and 21), then its quoted field.
const std::string kAnnBank = "1001, 300, 20, \"3c8b02c94f248d4d9d544bd703e9f968\"";
// Bob's entry: 100 money and no game money in the bank.
const std::string kBobBank = "1002, 100, 0, \"9f9d51bc70ef21ca5c14f307980a29d8\"";
// The default BANKS of every case; kBigAnn and kBigBob below each rebuild it with one entry's bank
// money raised.
const std::string kBanks = kAnnBank + ",\n " + kBobBank;
// Groups of five: account, bag, slot, item type, count. So bag 0 holds slots 0 to 3 as described
// above, and slot 7 is empty. The speaker case without the item replaces the whole list with a
// single 3001 in slot 0.
const char* const kItems =
    "1001, 0, 0, 1001, 3, 1001, 0, 1, 3002, 1, 1001, 0, 2, 2002, 1, 1001, 0, 3, 3001, 1";

// Everything the player is shown, in one list: boxes, fading messages,
// chat lines.
class RefusalSeenUI : public QuietClientUI,
                      public Nx::IChatPanel,
                      public Nx::IMessageNoticePanel,
                      public Nx::IMailPanel
{
public:
    // Records the box's content and returns the list's new size as the box's number. Because texts
    // read "t<id>", a refusal shows here as, for example, "box t10908".
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        seen.push_back("box " + kBox.sContent);
        return int(seen.size());
    }
    // Fading messages join the same list with their own prefix, so a case can tell them from a box
    // with the same text.
    void ShowUpperFadeMsg(const char* pc) override { seen.push_back(std::string("fade ") + pc); }
    // The chat, notice and mail panels are this same object, so whatever each system shows lands
    // in the one ordered list.
    Nx::IChatPanel* GetUIChatPanel() override { return this; }
    Nx::IMessageNoticePanel* GetUIMessageNotices() override { return this; }
    Nx::IMailPanel* GetUIMail() override { return this; }
    // The channel and the name are kept so a case can tell them apart: "chat 1 t11001: t11007"
    // differs from "chat 0 t11001: t11008" in channel alone.
    void AddChatMsg(int iChannel, int, const std::string& sName, const std::string& sText) override
    {
        seen.push_back("chat " + std::to_string(iChannel) + " " + sName + ": " + sText);
    }
    // The window always reports channel 0.
    int GetChatChannel() const override { return 0; }
    // Notices and the mail window's updates are not recorded; the mail refusals are expected to
    // arrive as boxes.
    void AddMessageNotice(int, const std::string&, int, const std::string&) override {}
    void SetMailList(const Nx::IMailPanel::MailList&) override {}
    void UpdateRecvedMailList() override {}
    void UpdateUnreadMailNum(int) override {}
    void UpdateMailListItem(const Nx::mail::CMailDetails&) override {}
    void InitReadMailWindowContent(const Nx::mail::CMailDetails&) override {}
    void EnableSendButton() override {}

    // In the order shown. Run clears it after login, so only the output a case's request causes is
    // checked, and only its last entry.
    std::vector<std::string> seen;
};

// The bag window's use and award displays are the client's own texts.
class BagWindow : public Nx::item::IItemBagWindow
{
public:
    // Use and award results go through the client's own CtItemBagTexts, built on the same UI, text
    // table and item information. What the test sees is therefore the client's own choice of text
    // and display.
    BagWindow(Nx::ClientUI* pUI, const Nx::CtTextTable* pTexts, const Nx::item::ItemInfoManager* pInfo)
        : m_kTexts(pUI, pTexts, pInfo)
    {
    }
    // The bag's contents are not shown; only the results below matter.
    void SetBag(Nx::item::CtBag*) override {}
    void SetOpenSlotCount(int) override {}
    void Refresh() override {}
    // Only the result and the item type reach the texts; the middle argument is dropped.
    void OnUseItemResult(int iResult, uint32_t, uint32_t uTID) override
    {
        m_kTexts.ShowUseResult(iResult, uTID);
    }
    void OnAwardResult(int iResult, uint32_t, uint32_t uTID) override
    {
        m_kTexts.ShowAwardResult(iResult, uTID);
    }
    void ShowItemEffect(uint32_t, uint32_t, uint32_t) override {}

private:
    Nx::item::CtItemBagTexts m_kTexts;
};

// Ann's stage with the feature systems of a region stage; it is their host.
// As the region stage, it shows a match entry's refusal as the box of text
// 3100 + result, when that text is not empty.
class RefusalStage : public HostRoadStage, public Nx::MatchHost
{
public:
    // Player id 5 makes Ann's entities the main player's. Members are built in declaration order:
    // kUI, then m_kInfo, then the systems. Each system's arguments therefore point at objects that
    // already exist. The bank gets a lambda rather than a player because no player exists until
    // the region's entities connect.
    RefusalStage(int iPort, Nx::CtTableCenter& kTables, const std::string& sTables,
                 const Nx::BankTable* pBank)
        : HostRoadStage(iPort, 5, kTables),
          m_kItems(&kUI, &kTables, kTables.GetTextTable(), sTables, m_kInfo),
          m_kBag(&kUI, kTables.GetTextTable(), &m_kInfo),
          kBank(&kUI, kTables.GetTextTable(), pBank, [this] { return m_kPlayers.GetMainPlayer(); }),
          kChat(ChatAccess(sTables)), kMail(&m_kInfo), kMatch(this)
    {
        // Order of registration: match, items, bank, chat, mail. The destructor undoes it in
        // reverse. The items system also gets the bag window, so use and award results reach
        // BagWindow. The bank only gets panels. Chat and mail go through Host, which sets the host
        // and panels, then registers.
        kMatch.SetFeatureHost(this);
        RegisterSystem(&kMatch);
        m_kItems.SetFeatureHost(this);
        m_kItems.SetItemBagWindow(&m_kBag);
        RegisterSystem(&m_kItems);
        kBank.SetRoomPanels(&kUI);
        RegisterSystem(&kBank);
        Host(kChat, &kUI);
        Host(kMail, &kUI);
    }
    // Members are destroyed before the base destructor runs. Unregistering each system here keeps
    // the base's RunSystems and teardown from reaching a system after its member is gone.
    ~RefusalStage() override
    {
        UnregisterSystem(&kMail);
        UnregisterSystem(&kChat);
        UnregisterSystem(&kBank);
        UnregisterSystem(&m_kItems);
        UnregisterSystem(&kMatch);
    }
    void CallOnMessage(const char*, int) override {}
    void CallOnMatchMessage(int, int, int, const char*, int) override {}
    void CallOnPlayerScoreChanged(int, Nx::AppScoreItem*) override {}
    // Results 1 to 21 map to text 3100 + result. For example, result 11 reads text 3111 and shows
    // "box t3111". Other results, or an empty text, add nothing, so a case expecting nothing still
    // passes.
    void ShowEnterResult(int iResult) override
    {
        const std::string sText = iResult >= 1 && iResult <= 21
                                      ? m_kTables.GetTextTable()->GetText(3100 + iResult).GetBuffer()
                                      : "";
        if (!sText.empty())
            kUI.seen.push_back("box " + sText);
    }
    void SendGameText(const char*, int) override {}
    Nx::CtPlayer* FindRoomPlayer(int) override { return nullptr; }
    // Reports the check as not made and the items as not held.
    bool HoldsItems(int, int, bool& bChecked) override
    {
        bChecked = false;
        return false;
    }
    bool GetRegionSync(TScSyncSystemIf*&, TUtIntTypeIntID&) override { return false; }
    // Every item-type check passes, so the client never stops a speaker line for want of the item
    // and the server's check decides. "alice" is account 1001's name in ACCOUNTS. The store root
    // is the tables folder Run passes in.
    static Nx::chat::ChatRoomAccess ChatAccess(const std::string& sRoot)
    {
        Nx::chat::ChatRoomAccess k;
        k.fnHasItemOfType = [](int) { return true; };
        k.sStoreRoot = sRoot;
        k.sAccount = "alice";
        return k;
    }
    // Called once by Step when the main player first appears; the item content is requested only
    // then, because there is no player to own it before.
    void OnMainPlayer() override { m_kItems.RequestItemContent(); }

    Nx::ClientUI* GetUI() override { return &kUI; }
    // Run waits on this before acting, so requests are never sent before the bag has arrived.
    bool Ready() { return m_kItems.IsPackageReady() && m_kPlayers.GetMainPlayer() != nullptr; }

    Nx::item::CtItemSystem& Items() { return m_kItems; }

    // Public so Run and the chat-window case can clear, read or add to the shown list.
    RefusalSeenUI kUI;

private:
    Nx::item::ItemInfoManager m_kInfo;
    Nx::item::CtItemSystem m_kItems;
    BagWindow m_kBag;

public:
    // Public so cases can drive a system directly, as the password change does with kBank.
    Nx::bank::CtBankSystem kBank;
    Nx::chat::SCtChatSystem kChat;
    Nx::mail::CtMailSystem kMail;
    Nx::CtMatchSystem kMatch;
};

// Passwords travel as the client bank system's own digest, so a right password matches what the
// client would send and "wrong" does not.
std::string Digest(const char* pc)
{
    return Nx::bank::CtBankSystem::DigestPassword(pc);
}

// Requests as they travel, past the client's checks.
void Save(RefusalStage& s, uint32_t uMoney, uint32_t uGameMoney)
{
    // Built and sent directly, so the bank system's own range checks are skipped and the server's
    // checks give the answer.
    Nx::BANKMSG_CC_SAVE k;
    k.m_uMoney = uMoney;
    k.m_uGameMoney = uGameMoney;
    s.SendToRegion(k);
}
void Withdraw(RefusalStage& s, uint32_t uMoney, uint32_t uGameMoney, const char* pcPassword)
{
    Nx::BANKMSG_CC_WITHDRAW k;
    k.m_uMoney = uMoney;
    k.m_uGameMoney = uGameMoney;
    // Digest of the password given, as the client's withdraw carries it.
    k.m_strPassword = Digest(pcPassword);
    s.SendToRegion(k);
}
void Transfer(RefusalStage& s, const char* pcTo, uint32_t uMoney, uint32_t uGameMoney, const char* pcPassword)
{
    Nx::BANKMSG_CC_TRANSFER k;
    k.m_strReceiver = pcTo;
    k.m_uMoney = uMoney;
    k.m_uGameMoney = uGameMoney;
    // The receiver goes by name; the cases use "Bob", "Ann", "Nobody", "Robo" and an empty name.
    k.m_strPassword = Digest(pcPassword);
    s.SendToRegion(k);
}
void Use(RefusalStage& s, uint8_t btBag, uint16_t wSlot)
{
    // Bag and slot as given; slot 7 of bag 0 is empty in the default items.
    Nx::item::SITEMMSG_USEITEM k;
    k.m_btBagIndex = btBag;
    k.m_wSlotIndex = wSlot;
    s.SendToRegion(k);
}
void Award(RefusalStage& s, uint16_t wSlot)
{
    Nx::item::SITEMMSG_AWARDREQUEST k;
    // Awards always come from bag 0, the only bag Ann's items use.
    k.m_btBagIndex = 0;
    k.m_wSlotIndex = wSlot;
    s.SendToRegion(k);
}
void Group(RefusalStage& s, uint8_t cChannel, int iSpeaker)
{
    // Sent to the community with the speaker id as given; 9 is Robo's player id in the scenario.
    Nx::chat::SChatMsgGroup k;
    k.m_cChannel = cChannel;
    k.m_iID = iSpeaker;
    k.m_strText = "hello";
    s.SendToCommunity(k);
}
void Desk(RefusalStage& s, int iSpeaker)
{
    // Desk lines go to the region, not the community; the speaker id is offset by
    // DESK_SPEAKER_BASE.
    Nx::chat::SChatCmRgMsgGroup k(Nx::chat::CHANNEL_DESK, Nx::chat::DESK_SPEAKER_BASE + iSpeaker, "hello");
    s.SendToRegion(k);
}
void Speaker(RefusalStage& s, int iSpeaker)
{
    // Speaker broadcasts go to the region with the speaker's player id.
    Nx::chat::SChatClRgMsgBroadcast k;
    k.m_iPlayerID = iSpeaker;
    k.m_strText = "hello";
    s.SendToRegion(k);
}
void Private(RefusalStage& s, int iSender, int iReceiver)
{
    // Sender and receiver are as given, so a line can claim sender 6 (Bob) from Ann's connection.
    Nx::chat::SChatMsgPrivate k;
    k.m_iSendID = iSender;
    k.m_iRecvID = iReceiver;
    k.m_strText = "hello";
    s.SendToCommunity(k);
}
void Enter(RefusalStage& s, int iMatchID)
{
    // A match entry request for the given match id, sent to the region.
    Nx::SMCMSG_ENTER_REQUEST k;
    k.m_iMatchID = iMatchID;
    s.SendToRegion(k);
}
void Mail(RefusalStage& s, const char* pcTo, const char* pcSubject, int iMoney, int iItem, int iCount)
{
    // The sender is fixed to player 5, Ann. Money, item type and count ride in the mail, and the
    // server checks them against her game money, her items and the item tables.
    Nx::mail::CCmMailSysMsg_SendMail k;
    k.m_iPlayerID = 5;
    k.m_kMail.m_strReceiverName = pcTo;
    k.m_kMail.m_strSubject = pcSubject;
    k.m_kMail.m_strText = "text";
    k.m_kMail.m_iMoney = iMoney;
    k.m_kMail.m_iItemID = iItem;
    k.m_kMail.m_iItemCount = iCount;
    s.SendToCommunity(k);
}
// Read, delete and take requests share the player id and mail id fields. Only mail 40 is in Ann's
// box, so 41 is absent.
template <class Request> void MailID(RefusalStage& s, int iMailID)
{
    Request k;
    k.m_iPlayerID = 5;
    k.m_iMailID = iMailID;
    s.SendToCommunity(k);
}

// The defaults give the unchanged scenario, so most cases name only what they do, the action and
// the expected end.
struct Case
{
    // How what the player is shown last ends (empty: nothing at all); Ann's
    // player values, the bank entries, more scenario lines and Ann's items.
    Case(const char* pc, std::function<void(RefusalStage&)> fn, const std::string& sEnd,
         const std::string& sAnnValues = kAnn, const std::string& sBankEntries = kBanks,
         const std::string& sLines = "", const std::string& sItemEntries = kItems)
        : pcWhat(pc), act(std::move(fn)), sShown(sEnd), sAnn(sAnnValues), sBanks(sBankEntries), sMore(sLines),
          sItems(sItemEntries)
    {
    }
    const char* pcWhat;
    std::function<void(RefusalStage&)> act;
    // Matched as the end of the last shown entry. "t10415" therefore passes whether it came as a
    // box or a fade, while "box t10908" also requires a box.
    std::string sShown;
    std::string sAnn;
    std::string sBanks;
    std::string sMore;
    std::string sItems;
};

// False when s is shorter than sEnd; "x: t11006" ends with "t11006", while "t1100" does not.
bool EndsWith(const std::string& s, const std::string& sEnd)
{
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;

class RefusalRoadTest : public RoadFixture
{
protected:
    // Builds a sample install in the scratch folder. The client's table center and bank table are
    // loaded once here and shared by every case's stage.
    void SetUp() override
    {
        RoadFixture::SetUp();
        m_sTables = m_kDir / "table";
        // The ids passed to SampleInstallWithGenderedCake: those listed one by one, plus 10801 to
        // 10844 and 10905 to 10955. Each text id a case expects is among them; for example, 10908
        // lies in the second range and 3111 is listed.
        std::vector<int> kIDs;
        for (int iID : {3101,  3106,  3111,  3119,  10403, 10405, 10411, 10414, 10415, 11001, 11005, 11006,
                        11007, 11008, 11107, 11108, 11109, 11110, 11111, 11112, 11116, 20089, 20090, 20092})
            kIDs.push_back(iID);
        for (int iID = 10801; iID <= 10844; ++iID)
            kIDs.push_back(iID);
        for (int iID = 10905; iID <= 10955; ++iID)
            kIDs.push_back(iID);
        ASSERT_TRUE(SampleInstallWithGenderedCake(m_kDir.Path(), kIDs));
        // The server reads them too.
        plat::SetInstallFolder(m_kDir.Path());
        // Loaded from the same folder the server reads, so client and server agree on items and
        // texts.
        ASSERT_TRUE(m_kTables.Load(m_sTables.c_str(), 0));
        ASSERT_TRUE(m_kBank.LoadTable((m_sTables + "/bank.tab").c_str(), 0));
    }
    // Between cases m_pStage is null, so a round then steps only the server.
    void DropPeers() override { m_pStage.reset(); }
    void StepPeers(float fDt) override
    {
        if (m_pStage)
            m_pStage->Step(m_iCount, fDt);
    }
    // A fresh Scenario for each case, so nothing parsed for an earlier case carries over. The
    // server starts and must report ready before the stage connects to its master login port.
    void Run(const Case& k)
    {
        std::string sError;
        m_kScenario = platformserver::Scenario();
        ASSERT_TRUE(ParseScenario(RefusalScenario(k.sAnn, k.sBanks, k.sItems, k.sMore), "refusal.cfg",
                                  m_kScenario, sError))
            << sError;
        m_pServer = Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        // Run asserts, so a case whose setup fails returns here with its server and stage still
        // held.
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
        m_pStage =
            std::make_unique<RefusalStage>(m_pServer->GetMasterLoginPort(), m_kTables, m_sTables, &m_kBank);
        ASSERT_TRUE(m_pStage->Initialize());
        ASSERT_TRUE(m_pStage->GetMasterLoginConnection()->Go(false, false, true, true));
        // Waits until the stage has its bag and main player, and the region's bank and chat and
        // the community's mail and chat all see account 1001 online. A request sent before that
        // could meet a service that does not know Ann yet.
        ASSERT_TRUE(RoundsUntil(
            [this]
            {
                return m_pStage->Ready() && m_pServer->GetRegion(0).GetBank().IsOnline(1001) &&
                       m_pServer->GetCommunity().GetMail().IsOnline(1001) &&
                       m_pServer->GetCommunity().GetChat().IsOnline(1001) &&
                       m_pServer->GetRegion(0).GetChat().IsOnline(1001);
            }));
        // Login may show things of its own; clearing here leaves only what the case's action
        // causes.
        m_pStage->kUI.seen.clear();
        k.act(*m_pStage);
        // The answer, or long enough for one that never shows.
        if (k.sShown.empty())
            for (int i = 0; i < 40; ++i)
                Round();
        else
            RoundsUntil(
                [&] { return !m_pStage->kUI.seen.empty() && EndsWith(m_pStage->kUI.seen.back(), k.sShown); },
                200);
        // With an empty sShown the case waits 40 rounds and expects nothing. Otherwise it waits up
        // to 200 rounds for a matching last entry, then checks once.
        const std::vector<std::string>& kSeen = m_pStage->kUI.seen;
        // front() sits in the failure message, which is built only when the list is non-empty.
        if (k.sShown.empty())
            EXPECT_TRUE(kSeen.empty()) << "shown: " << kSeen.front();
        else
            EXPECT_TRUE(!kSeen.empty() && EndsWith(kSeen.back(), k.sShown))
                << "expected ... " << k.sShown << ", shown: " << (kSeen.empty() ? "(nothing)" : kSeen.back());
        // The stage goes first so its connections close. Three rounds let the server see that
        // before it is reset, and the next case starts with neither.
        m_pStage.reset();
        for (int i = 0; i < 3; ++i)
            Round();
        m_pServer.reset();
    }

    FileReports m_reports;
    // Scratch folder holding the install the server and client both read.
    dvtest::ScratchFolder m_kDir;
    std::string m_sTables;
    // Shared by every case's stage through a reference; loaded once in SetUp.
    Nx::CtTableCenter m_kTables;
    Nx::BankTable m_kBank;
    // Null outside Run, which tells StepPeers whether there is a stage to step.
    std::unique_ptr<RefusalStage> m_pStage;
};
} // namespace refusalroad

using namespace refusalroad;

// Each case runs its own server and stage on its own scenario, so one case's state never reaches
// the next.
TEST_F(RefusalRoadTest, EveryRefusalShowsTheTextOfItsCause)
{
    using namespace Nx::mail;
    // Ann's bank money is 2147483600, so a save of 500 would bring it to 2147484100, past the
    // bank's range.
    const std::string kBigAnn = "1001, 2147483600, 20, \"3c8b02c94f248d4d9d544bd703e9f968\",\n " + kBobBank;
    // Bob's bank money is 2147483600, so a transfer of 100 would bring it to 2147483700, past the
    // receiver's range.
    const std::string kBigBob = kAnnBank + ",\n 1002, 2147483600, 0, \"9f9d51bc70ef21ca5c14f307980a29d8\"";
    const Case kCases[] = {
        // Bank: save (row 2), withdraw (row 3), transfer (row 1), password.
        {"save outside both ranges", [](RefusalStage& s) { Save(s, 0, 0); }, "box t10908"},
        {"save above the money held", [](RefusalStage& s) { Save(s, 501, 0); }, "box t10906"},
        {"save above the game money held", [](RefusalStage& s) { Save(s, 0, 6001); }, "box t10907"},
        {"save past the bank's range", [](RefusalStage& s) { Save(s, 500, 0); }, "box t10912", kAnn, kBigAnn},
        {"withdraw outside both ranges", [](RefusalStage& s) { Withdraw(s, 0, 0, "Plum-Tree-77"); },
         "box t10921"},
        {"withdraw with a wrong password", [](RefusalStage& s) { Withdraw(s, 50, 0, "wrong"); },
         "box t10923"},
        {"withdraw above the bank money", [](RefusalStage& s) { Withdraw(s, 301, 0, "Plum-Tree-77"); },
         "box t10919"},
        {"withdraw above the bank game money", [](RefusalStage& s) { Withdraw(s, 0, 21, "Plum-Tree-77"); },
         "box t10920"},
        {"withdraw past the player's range", [](RefusalStage& s) { Withdraw(s, 300, 0, "Plum-Tree-77"); },
         "box t10926", "12, 1, 0, 0, 2147483600, 6000, 2001"},
        {"transfer below the level", [](RefusalStage& s) { Transfer(s, "Bob", 100, 0, "Plum-Tree-77"); },
         "box t10944", "9, 1, 0, 0, 500, 6000, 2001"},
        {"transfer to oneself", [](RefusalStage& s) { Transfer(s, "Ann", 100, 0, "Plum-Tree-77"); },
         "box t10942"},
        {"transfer to an unknown receiver",
         [](RefusalStage& s) { Transfer(s, "Nobody", 100, 0, "Plum-Tree-77"); }, "box t10941"},
        {"transfer to a player without a bank",
         [](RefusalStage& s) { Transfer(s, "Robo", 100, 0, "Plum-Tree-77"); }, "box t10941"},
        {"transfer below the money range", [](RefusalStage& s) { Transfer(s, "Bob", 99, 0, "Plum-Tree-77"); },
         "box t10940"},
        {"transfer with a wrong password", [](RefusalStage& s) { Transfer(s, "Bob", 100, 0, "wrong"); },
         "box t10943"},
        {"transfer above the bank money with its fee",
         [](RefusalStage& s) { Transfer(s, "Bob", 299, 0, "Plum-Tree-77"); }, "box t10938"},
        {"transfer above the bank game money",
         [](RefusalStage& s) { Transfer(s, "Bob", 100, 21, "Plum-Tree-77"); }, "box t10939"},
        {"transfer past the receiver's range",
         [](RefusalStage& s) { Transfer(s, "Bob", 100, 0, "Plum-Tree-77"); }, "box t10946", kAnn, kBigBob},
        {"password change with a wrong old password",
         [](RefusalStage& s) { s.kBank.ChangePassword("wrong", "new"); }, "box t10953"},
        // Items: use and award.
        {"use of an empty slot", [](RefusalStage& s) { Use(s, 0, 7); }, "fade t10403"},
        {"use against the gender rule", [](RefusalStage& s) { Use(s, 0, 2); }, "fade t10403"},
        {"use outside the item's apps", [](RefusalStage& s) { Use(s, 0, 3); }, "fade t10405"},
        {"use of an item of a kind not used", [](RefusalStage& s) { Use(s, 0, 0); }, "fade t10403"},
        // Without the match's row its app is none of the item's.
        {"use in a match without a row", [](RefusalStage& s) { Use(s, 0, 3); }, "fade t10403",
         "12, 1, 0, 0, 500, 6000, 4242"},
        {"award of an item that is no award", [](RefusalStage& s) { Award(s, 0); }, "t10415"},
        {"award with an empty leave-word", [](RefusalStage& s) { Award(s, 2); }, "t10415"},
        // Chat: channel, desk, speaker and private lines.
        // The chat window refuses a line of a player under the no-speak
        // effect (kind 1) with its own text before it sends anything.
        {"a muted player's line in the chat window",
         [](RefusalStage& s)
         {
             // This case never reaches the server. It repeats the chat window's own check on the
             // main player, shut-up kind 1 without godbless kind 1, which NOSPEAK makes true, and
             // shows text 20089 as that window would.
             Nx::Player* pMain = s.GetMainPlayer();
             if (pMain && pMain->IsBufferShutup(1) && !pMain->IsBufferGodbless(1))
                 s.kUI.AddChatMsg(0, 0, "", "t20089");
         },
         "chat 0 : t20089", kAnn, kBanks, "NOSPEAK = 1001;\n"},
        {"a muted channel line", [](RefusalStage& s) { Group(s, Nx::chat::CHANNEL_GENERAL, 0); }, "", kAnn,
         kBanks, "NOSPEAK = 1001;\n"},
        {"a channel line as a robot", [](RefusalStage& s) { Group(s, Nx::chat::CHANNEL_GENERAL, 9); }, ""},
        {"a line on no channel", [](RefusalStage& s) { Group(s, Nx::chat::CHANNEL_DESK, 0); }, ""},
        {"a channel line too soon",
         [](RefusalStage& s)
         {
             // Two lines back to back: the second arrives too soon after the first and is answered
             // with t11006.
             Group(s, Nx::chat::CHANNEL_GENERAL, 0);
             Group(s, Nx::chat::CHANNEL_GENERAL, 0);
         },
         "t11006"},
        {"a muted desk line", [](RefusalStage& s) { Desk(s, 0); }, "", kAnn, kBanks, "NOSPEAK = 1001;\n"},
        {"a desk line as a robot", [](RefusalStage& s) { Desk(s, 9); }, ""},
        {"a desk line too soon",
         [](RefusalStage& s)
         {
             // Same as the channel case, but through the region's desk path.
             Desk(s, 0);
             Desk(s, 0);
         },
         "t11006"},
        {"a muted speaker line", [](RefusalStage& s) { Speaker(s, 0); }, "chat 1 t11001: t11007", kAnn,
         kBanks, "NOSPEAK = 1001;\n"},
        {"a speaker line as a robot", [](RefusalStage& s) { Speaker(s, 9); }, "chat 1 t11001: t11007"},
        {"a speaker line without the item", [](RefusalStage& s) { Speaker(s, 0); }, "chat 1 t11001: t11005",
         kAnn, kBanks, "", "1001, 0, 0, 3001, 1"},
        {"a speaker line without the game money", [](RefusalStage& s) { Speaker(s, 0); },
         "chat 0 t11001: t11008", "12, 1, 0, 0, 500, 10, 2001"},
        {"a private line for another sender", [](RefusalStage& s) { Private(s, 6, 5); }, "fade t11112"},
        {"a private line to an absent player", [](RefusalStage& s) { Private(s, 5, 6); }, "fade t11107"},
        {"a muted private line", [](RefusalStage& s) { Private(s, 5, 6); }, "fade t11108", kAnn, kBanks,
         "NOSPEAK = 1001;\n"},
        // Match entry: 2001 needs a registration Ann has not made.
        {"entry to a match without registration", [](RefusalStage& s) { Enter(s, 2001); }, "box t3111"},
        {"entry to a match without a row", [](RefusalStage& s) { Enter(s, 4242); }, "box t3101"},
        // Mail: send, read, delete, take.
        {"a mail to oneself", [](RefusalStage& s) { Mail(s, "Ann", "hi", 0, 0, 0); }, "box t10830"},
        {"a mail to nobody", [](RefusalStage& s) { Mail(s, "Nobody", "hi", 0, 0, 0); }, "box t10811"},
        {"a mail to an empty name", [](RefusalStage& s) { Mail(s, "", "hi", 0, 0, 0); }, "box t10811"},
        {"a mail above the game money", [](RefusalStage& s) { Mail(s, "Bob", "hi", 5960, 0, 0); },
         "box t10809"},
        {"a mail of an item that may not be given", [](RefusalStage& s) { Mail(s, "Bob", "hi", 0, 3002, 1); },
         "box t10812"},
        {"a mail of an item without information", [](RefusalStage& s) { Mail(s, "Bob", "hi", 0, 99999, 1); },
         "box t10812"},
        {"a mail of more items than held", [](RefusalStage& s) { Mail(s, "Bob", "hi", 0, 1001, 4); },
         "box t10819"},
        {"a mail without a subject", [](RefusalStage& s) { Mail(s, "Bob", "", 0, 0, 0); }, "box t10812"},
        {"a mail of money outside its range", [](RefusalStage& s) { Mail(s, "Bob", "hi", 100001, 0, 0); },
         "box t10812"},
        {"a read of a mail not in the box", [](RefusalStage& s) { MailID<CCmMailSysMsg_ReadMail>(s, 41); },
         "box t10823"},
        {"a delete of a mail not in the box",
         [](RefusalStage& s) { MailID<CCmMailSysMsg_DeleteMail>(s, 41); }, "box t10829"},
        {"a take from a mail not in the box",
         [](RefusalStage& s) { MailID<CCmMailSysMsg_GainAttachedPackage>(s, 41); }, "box t10828"},
        {"a take from a mail with nothing attached",
         [](RefusalStage& s) { MailID<CCmMailSysMsg_GainAttachedPackage>(s, 40); }, "box t10828"},
    };
    // On a fatal failure ASSERT_NO_FATAL_FAILURE ends the test, so no later case runs on a server
    // and stage left behind by Run's early return.
    for (const Case& k : kCases)
    {
        // Names the case in every failure report from Run.
        SCOPED_TRACE(k.pcWhat);
        ASSERT_NO_FATAL_FAILURE(Run(k));
    }
}
