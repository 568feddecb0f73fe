// The friend system against a recording community stub and recording
// panels: the requests it sends, what each server message changes and
// shows, the log lines of failures, and the friend panel never left
// holding a record the system has deleted.
#include "features/CtFriendSystem.h"
#include "features/FriendPanels.h"

#include "Client/VSvCtClient.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsStubManager.h"
#include "tables/ClientTables.h"

#include "ClientRecorders.h"
#include "TableTestSupport.h"
#include "FeatureTestSupport.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"
#include "testkit/StandInStub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Nx::relation;
using ClientTest::Calls;

using ClientTest::Reported;

namespace
{
const int K = RELATION_KEY_BASE;

// The community stub: every request it is given, in the shared call list.
class RecordingCommunityStub : public dvtest::StandInStub
{
public:
    // The stub keeps a reference to the fixture's call list, which the fixture declares before the
    // stub so the list is built first and destroyed last.
    explicit RecordingCommunityStub(Calls& rCalls)
        : dvtest::StandInStub(VSV_VIR_COMMUNITY_SERVER_STUB, 1), m_rCalls(rCalls)
    {
    }
    // Records "send" with the class name, adds " unguaranteed" for unguaranteed sends, and adds
    // the fields of the three request kinds the tests check. For example, an accepting confirm for
    // asker 1002 + K and request 31 becomes "send SFriendMsgAskConfirm 1 16778218 31". Returning
    // true lets the system treat every send as done.
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override
    {
        std::string s = std::string("send ") + pMsg->GetClassName() + (bGuaranteed ? "" : " unguaranteed");
        if (auto* p = dynamic_cast<SFriendMsgAskConfirm*>(pMsg))
            s += " " + std::to_string(p->m_bAccept) + " " + std::to_string(p->m_iAskerUID) + " " +
                 std::to_string(p->m_iRequest);
        if (auto* p = dynamic_cast<SFriendMsgAdd*>(pMsg))
            s += " " + std::to_string(p->m_iID) + " " + p->m_strName + " " + std::to_string(p->m_cRelation);
        if (auto* p = dynamic_cast<SFriendMsgDel*>(pMsg))
            s += " " + std::to_string(p->m_iID) + " " + p->m_strName;
        m_rCalls.push_back(s);
        return true;
    }

private:
    Calls& m_rCalls;
};

// Keeps the records it was given, as the real panel does, and reads every
// one of them on each refresh.
class RecordingFriendPanel : public Nx::IFriendPanel
{
public:
    explicit RecordingFriendPanel(Calls& rCalls) : m_rCalls(rCalls) {}
    // Keeps only the pointer, so a record the system later frees stays in m_kRows until
    // RemoveFriendItem drops it.
    void AddFriendItem(Nx::CtFriend* pFriend) override
    {
        m_kRows.push_back(pFriend);
        m_rCalls.push_back("panel add " + std::to_string(pFriend->m_iID) + " " + pFriend->m_strName);
    }
    // The index moves on only when nothing is erased, so every row with this id goes, including
    // neighbours. The call is recorded even when no row matched.
    void RemoveFriendItem(int iPlayerID) override
    {
        for (size_t i = 0; i < m_kRows.size();)
            if (m_kRows[i]->m_iID == iPlayerID)
                m_kRows.erase(m_kRows.begin() + long(i));
            else
                ++i;
        m_rCalls.push_back("panel remove " + std::to_string(iPlayerID));
    }
    // Dereferences every held pointer, so a record freed without a RemoveFriendItem call would be
    // read here. Each row prints as name:detail:online, so cid with detail 44 and online becomes
    // "cid:44+".
    void RefreshFriendItems() override
    {
        std::string s = "panel refresh";
        for (Nx::CtFriend* p : m_kRows)
            s += " " + p->m_strName + ":" + std::to_string(p->m_iDetail4) + (p->m_bOnline ? "+" : "-");
        m_rCalls.push_back(s);
    }

    // Public so tests can check which rows the panel still holds after deletes and teardown.
    std::vector<Nx::CtFriend*> m_kRows;

private:
    Calls& m_rCalls;
};

class RecordingPrompts : public Nx::ISystemPromptPanel
{
public:
    explicit RecordingPrompts(Calls& rCalls) : m_rCalls(rCalls) {}
    void AddPrompt(const std::string& a, const std::string& b) override
    {
        m_rCalls.push_back("prompt " + a + "|" + b);
    }

private:
    Calls& m_rCalls;
};

// Setting m_bPanels to false makes both getters return null, which exercises the system's paths
// without a panel.
class RoomUI : public ClientTest::RecordingUI
{
public:
    explicit RoomUI(Calls& rCalls) : RecordingUI(rCalls), m_kPanel(rCalls), m_kPrompts(rCalls) {}
    Nx::IFriendPanel* GetUIFriend() override { return m_bPanels ? &m_kPanel : nullptr; }
    Nx::ISystemPromptPanel* GetUISystemPrompt() override { return m_bPanels ? &m_kPrompts : nullptr; }

    RecordingFriendPanel m_kPanel;
    RecordingPrompts m_kPrompts;
    bool m_bPanels = true;
};

// A second registration of one id, as a table written twice would have.
class TwiceRegistered : public SCtFriendSystem
{
public:
    using SCtFriendSystem::SCtFriendSystem;

protected:
    void RegisterMsgFunctions() override
    {
        SCtFriendSystem::RegisterMsgFunctions();
        NX_MSG_FUN(ID_OF_SFriendMsgAsk, OnRecvFriendAsk);
    }
};

// The UID is always iID + K, so ListItem(1002, "bob") is found later by FindFriend(1002 + K).
SFriendMsgFriendListItem* ListItem(int iID, const std::string& sName)
{
    auto* p = new SFriendMsgFriendListItem();
    p->m_iID = iID;
    p->m_iUID = iID + K;
    p->m_strName = sName;
    return p;
}

class FriendSystem : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ClientTest::CalibrateStageTimer(); }
    // The order matters. The system is built, given the room panels, registered with the stage and
    // initialized, and only then is the stub attached. The check after that confirms the stage now
    // uses this stub as its community stub. Calls and reports are cleared so nothing from setup
    // reaches a test.
    void SetUp() override
    {
        // Text ids map to fragments that the expected UI lines are built from. For example, "<"
        // plus the name plus "> added" gives "ui fade <bob> added".
        ASSERT_TRUE(m_kTexts.LoadTable(ClientTest::PutTable(m_kFolder, "text.tab",
                                                            ClientTest::TableText({{"2064", "<"},
                                                                                   {"2065", "> failed"},
                                                                                   {"2066", "> added"},
                                                                                   {"2067", " refused"},
                                                                                   {"2068", " is a friend"},
                                                                                   {"3030", " asks"}}))
                                           .c_str(),
                                       0));
        m_pSystem = std::make_unique<SCtFriendSystem>(&m_kUI, &m_kTexts);
        m_pSystem->SetRoomPanels(&m_kUI);
        m_kStage.RegisterSystem(m_pSystem.get());
        ASSERT_TRUE(m_pSystem->Initialize());
        Connector()->AddStub(&m_kStub);
        ASSERT_EQ(&m_kStub, m_kStage.GetCommunityStub());
        m_kCalls.clear();
        m_reports.Clear();
    }
    // A test may already have detached the stub, so it is removed only while it still has a
    // manager. The system is reset here, before the stage and UI members it uses are destroyed.
    void TearDown() override
    {
        if (m_kStub.GetStubManager())
            Connector()->RemoveStub(&m_kStub);
        m_pSystem.reset();
    }
    TDsStubManager* Connector() { return m_kStage.GetCommunityConnection()->GetConnectorManager(false); }
    // Each message is handled as if it came from the stub, and the stage must report it handled.
    void Deliver(TDsMsg& msg) { EXPECT_TRUE(m_kStage.HandleMsg(&msg, &m_kStub)); }
    // Swaps the list out, so each check sees only the calls made since the previous Take.
    Calls Take()
    {
        Calls k;
        k.swap(m_kCalls);
        return k;
    }
    // Always a successful list (result 0), one item per pair, keyed as in ListItem.
    void GiveFriends(const std::vector<std::pair<int, std::string>>& kFriends)
    {
        SFriendMsgFriendList kList;
        kList.m_cResult = 0;
        for (const auto& f : kFriends)
            kList.m_kItems.PushBack(ListItem(f.first, f.second));
        Deliver(kList);
    }

    // Member order matters: m_kCalls comes before the UI and stub that reference it, and m_pSystem
    // comes last, so it is destroyed first.
    FileReports m_reports;
    dvtest::ScratchFolder m_kFolder;
    Nx::CtTextTable m_kTexts;
    Calls m_kCalls;
    RoomUI m_kUI{m_kCalls};
    RecordingCommunityStub m_kStub{m_kCalls};
    VSvCtClient m_kStage;
    std::unique_ptr<SCtFriendSystem> m_pSystem;
};
} // namespace

// The confirm goes out before the notice: accepted, asker UID 1002 + K, request 31. The fade shows
// the name plus the fragment from text id 3030. The prompt carries that text twice.
TEST_F(FriendSystem, ARequestIsAcceptedAtOnceBeforeItIsShown)
{
    SFriendMsgAsk kAsk;
    kAsk.m_iTargetID = 5;
    kAsk.m_iAskerID = 1002;
    kAsk.m_strName = "bob";
    kAsk.m_iRequest = 31;
    Deliver(kAsk);
    EXPECT_EQ(
        (Calls{"send SFriendMsgAskConfirm 1 16778218 31", "ui fade bob asks", "prompt bob asks|bob asks"}),
        Take());
    // Without the prompt panel the notice still shows.
    m_kUI.m_bPanels = false;
    // The same message again gives the same confirm and fade but no prompt line.
    Deliver(kAsk);
    EXPECT_EQ((Calls{"send SFriendMsgAskConfirm 1 16778218 31", "ui fade bob asks"}), Take());
}

// On result 0 the friend is filed under m_iID2 with id m_iID1, added to the panel, and announced.
TEST_F(FriendSystem, AddConfirmationsFileTheFriendOrShowWhy)
{
    SFriendMsgAddConfirm kConfirm;
    kConfirm.m_cResult = 0;
    kConfirm.m_iID1 = 1002;
    kConfirm.m_iID2 = 1002 + K;
    kConfirm.m_strName = "bob";
    Deliver(kConfirm);
    Nx::CtFriend* pBob = m_pSystem->FindFriend(1002 + K);
    ASSERT_NE(nullptr, pBob);
    EXPECT_EQ(1002, pBob->m_iID);
    EXPECT_EQ(1002 + K, pBob->m_iUID);
    EXPECT_EQ("bob", pBob->m_strName);
    EXPECT_EQ((Calls{"panel add 1002 bob", "ui fade <bob> added"}), Take());
    struct Case
    {
        int iResult;
        const char* pcText;
    };
    // Result 1 shows refused, 5 shows already a friend, and both 7 and -1 show failed. Because
    // m_iID2 is 9999, no failure files a record, which keeps the count at 1.
    for (const Case& c : {Case{1, "ui fade bob refused"}, Case{5, "ui fade <bob is a friend"},
                          Case{7, "ui fade <bob> failed"}, Case{-1, "ui fade <bob> failed"}})
    {
        kConfirm.m_cResult = int8_t(c.iResult);
        kConfirm.m_iID2 = 9999;
        Deliver(kConfirm);
        EXPECT_EQ((Calls{c.pcText}), Take());
    }
    EXPECT_EQ(1, m_pSystem->GetFriendCount());
    // A listed player is not asked for again.
    EXPECT_FALSE(m_pSystem->AddFriend(1002, "bob"));
    EXPECT_EQ((Calls{"ui fade bob is a friend"}), Take());
    EXPECT_TRUE(m_pSystem->AddFriend(1003, "cid"));
    // Blacking an existing friend is still sent. AddBlack sends relation 1, while AddFriend sends
    // relation 0.
    EXPECT_TRUE(m_pSystem->AddBlack(1002, "bob"));
    EXPECT_TRUE(m_pSystem->DelFriend(1002, "bob"));
    EXPECT_TRUE(m_pSystem->GetFriendList());
    EXPECT_TRUE(m_pSystem->GetBlackList());
    EXPECT_EQ(
        (Calls{"send SFriendMsgAdd 1003 cid 0", "send SFriendMsgAdd 1002 bob 1",
               "send SFriendMsgDel 1002 bob", "send SFriendMsgGetFriendList", "send SFriendMsgGetBlackList"}),
        Take());
}

TEST_F(FriendSystem, AddAndDeleteResults)
{
    // Result 0 with relation 0 only logs. Relation 1 files a black entry keyed by m_iID1 with
    // m_iValue1 set to -1. Result 2 files nothing. None of these touch the panel.
    SFriendMsgAddResult kAdd;
    kAdd.m_cResult = 0;
    kAdd.m_cRelation = 0;
    Deliver(kAdd);
    EXPECT_TRUE(Reported(m_reports, "Successfully send a add friend request..."));
    EXPECT_EQ(0, m_pSystem->GetBlackCount());
    kAdd.m_cRelation = 1;
    kAdd.m_iID1 = 1005 + K;
    Deliver(kAdd);
    ASSERT_NE(nullptr, m_pSystem->FindBlack(1005 + K));
    EXPECT_EQ(-1, m_pSystem->FindBlack(1005 + K)->m_iValue1);
    kAdd.m_cResult = 2;
    kAdd.m_iID1 = 1006 + K;
    Deliver(kAdd);
    EXPECT_EQ(1, m_pSystem->GetBlackCount());
    EXPECT_TRUE(Take().empty());

    // A black entry goes, and the panel is asked to drop row m_iID2.
    SFriendMsgDelResult kDel;
    // m_iID1 picks the record and m_iID2 picks the panel row, so the two keys differ by K.
    kDel.m_cResult = 0;
    kDel.m_cRelation = 1;
    kDel.m_iID1 = 1005 + K;
    kDel.m_iID2 = 1005;
    Deliver(kDel);
    EXPECT_EQ(0, m_pSystem->GetBlackCount());
    EXPECT_EQ((Calls{"panel remove 1005"}), Take());
    // A friend goes after its row.
    GiveFriends({{1002, "bob"}});
    // Drops the panel adds so that only the delete's calls are checked next.
    Take();
    kDel.m_cRelation = 0;
    kDel.m_iID1 = 1002 + K;
    kDel.m_iID2 = 1002;
    Deliver(kDel);
    EXPECT_EQ(nullptr, m_pSystem->FindFriend(1002 + K));
    EXPECT_EQ((Calls{"panel remove 1002"}), Take());
    EXPECT_TRUE(m_kUI.m_kPanel.m_kRows.empty());

    m_reports.Clear();
    // Result 3 logs one report of kind 1 that names the UID from m_iID1, which is 1002 + K and
    // prints as 16778218.
    kDel.m_cResult = 3;
    Deliver(kDel);
    ASSERT_EQ(1u, m_reports.Count());
    EXPECT_EQ(1, m_reports.All()[0].iKind);
    EXPECT_EQ("SCtFriendSystem::OnRecvFriendDelResult() failed! friend iUID<16778218> not exist",
              m_reports.All()[0].sText);
    kDel.m_cResult = 4;
    Deliver(kDel);
    EXPECT_TRUE(Reported(m_reports, "SCtFriendSystem::OnRecvFriendDelResult() failed! unkown error"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(FriendSystem, DetailsUpdatesAndBlackLists)
{
    // Detail items are matched by UID. Refresh reads every row, so bob, left unchanged, prints as
    // "bob:0-".
    GiveFriends({{1002, "bob"}, {1003, "cid"}});
    EXPECT_EQ((Calls{"panel add 1002 bob", "panel add 1003 cid"}), Take());
    SFriendMsgFriendListDetail kDetail;
    kDetail.m_cResult = 0;
    auto* pItem = new SFriendMsgFriendListDetailItem();
    pItem->m_iUID = 1003 + K;
    pItem->m_iDetail4 = 44;
    pItem->m_bOnline = true;
    kDetail.m_kItems.PushBack(pItem);
    Deliver(kDetail);
    EXPECT_EQ((Calls{"panel refresh bob:0- cid:44+"}), Take());
    // A key without a record stops the list: no later item, no refresh.
    auto* pUnknown = new SFriendMsgFriendListDetailItem();
    pUnknown->m_iUID = 4242;
    auto* pLater = new SFriendMsgFriendListDetailItem();
    pLater->m_iUID = 1002 + K;
    pLater->m_iDetail4 = 7;
    SFriendMsgFriendListDetail kStops;
    kStops.m_cResult = 0;
    kStops.m_kItems.PushBack(pUnknown);
    kStops.m_kItems.PushBack(pLater);
    Deliver(kStops);
    EXPECT_TRUE(Take().empty());
    // bob's detail is still 0, which shows the item after the unknown key was never applied.
    EXPECT_EQ(0, m_pSystem->FindFriend(1002 + K)->m_iDetail4);
    EXPECT_TRUE(Reported(m_reports, "SCtFriendSystem::OnRecvFriendListDetail() Error !"));
    // An empty list still refreshes; a failed one only warns.
    SFriendMsgFriendListDetail kEmpty;
    kEmpty.m_cResult = 0;
    Deliver(kEmpty);
    EXPECT_EQ((Calls{"panel refresh bob:0- cid:44+"}), Take());
    kEmpty.m_cResult = 1;
    Deliver(kEmpty);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Reported(m_reports, "SCtFriendSystem::OnRecvFriendListDetail() failed!"));

    // An update of a known key changes it; of an unknown one, still refreshes.
    SFriendMsgFriendUpdate kUpdate;
    kUpdate.m_iUID = 1003 + K;
    kUpdate.m_iDetail4 = 45;
    kUpdate.m_bOnline = false;
    Deliver(kUpdate);
    // UID 77 matches no record, yet the rows are refreshed unchanged.
    kUpdate.m_iUID = 77;
    Deliver(kUpdate);
    EXPECT_EQ((Calls{"panel refresh bob:0- cid:45-", "panel refresh bob:0- cid:45-"}), Take());

    SFriendMsgBlackListDetail kBlack;
    kBlack.m_cResult = 0;
    auto* pEntry = new SFriendMsgBlackListDetailItem();
    pEntry->m_iUID = 9 + K;
    pEntry->m_iValue2 = 22;
    kBlack.m_kItems.PushBack(pEntry);
    Deliver(kBlack);
    ASSERT_NE(nullptr, m_pSystem->FindBlack(9 + K));
    EXPECT_EQ(22, m_pSystem->FindBlack(9 + K)->m_iValue2);
    SFriendMsgBlackUpdate kBlackUpdate;
    kBlackUpdate.m_iUID = 9 + K;
    kBlackUpdate.m_iValue1 = 1;
    kBlackUpdate.m_bFlag = true;
    Deliver(kBlackUpdate);
    EXPECT_EQ(1, m_pSystem->FindBlack(9 + K)->m_iValue1);
    EXPECT_EQ(9 + K, m_pSystem->FindBlack(9 + K)->m_iUID);
    EXPECT_TRUE(m_pSystem->FindBlack(9 + K)->m_bFlag);
    // An update for an unknown UID creates no black entry.
    kBlackUpdate.m_iUID = 10;
    Deliver(kBlackUpdate);
    EXPECT_EQ(1, m_pSystem->GetBlackCount());
    EXPECT_TRUE(Take().empty());
}

TEST_F(FriendSystem, ARepeatedListReplacesRecordsThePanelNoLongerHolds)
{
    GiveFriends({{1002, "bob"}, {1003, "cid"}});
    Take();
    m_reports.Clear();
    // Each friend already listed has its row removed before the new record is added, and each
    // repeat logs a warning, two in all.
    GiveFriends({{1002, "bob"}, {1003, "cid"}});
    EXPECT_EQ((Calls{"panel remove 1002", "panel add 1002 bob", "panel remove 1003", "panel add 1003 cid"}),
              Take());
    size_t uWarnings = 0;
    for (const FileReport& r : m_reports.All())
        uWarnings += r.iKind == TUT_REPORT_KIND_WARNING ? 1 : 0;
    EXPECT_EQ(2u, uWarnings);
    EXPECT_EQ(2, m_pSystem->GetFriendCount());
    // The panel reads every record it holds: none is a freed one.
    m_kUI.m_kPanel.RefreshFriendItems();
    EXPECT_EQ((Calls{"panel refresh bob:0- cid:0-"}), Take());
    // The system goes while the panel shows its friends: the rows go first.
    m_pSystem.reset();
    EXPECT_TRUE(m_kUI.m_kPanel.m_kRows.empty());
    m_kUI.m_kPanel.RefreshFriendItems();
}

TEST_F(FriendSystem, WithoutACommunityStubRequestsAreDropped)
{
    // Without the stub, every request returns false. An incoming ask still shows its notice but
    // sends no confirm, and the stage buffers nothing.
    Connector()->RemoveStub(&m_kStub);
    ASSERT_EQ(nullptr, m_kStage.GetCommunityStub());
    EXPECT_FALSE(m_pSystem->AddFriend(1, "a"));
    EXPECT_FALSE(m_pSystem->GetFriendList());
    EXPECT_FALSE(m_pSystem->AskConfirm(1, true, 2));
    SFriendMsgAsk kAsk;
    kAsk.m_strName = "x";
    Deliver(kAsk);
    EXPECT_EQ((Calls{"ui fade x asks", "prompt x asks|x asks"}), Take());
    EXPECT_EQ(0, m_kStage.GetBufferedMessageCount());
}

TEST_F(FriendSystem, HandlersAndTheirTable)
{
    // The table is empty until the first message arrives. Handling one fills it with nine ids and
    // logs no report.
    EXPECT_EQ(0, m_pSystem->GetMsgFunctions().Count());
    SFriendMsgBlackUpdate kMsg;
    Deliver(kMsg);
    for (int iID : {5, 7, 2, 4, 9, 10, 13, 14, 15})
        EXPECT_TRUE(m_pSystem->GetMsgFunctions().Has(iID)) << iID;
    EXPECT_EQ(9, m_pSystem->GetMsgFunctions().Count());
    EXPECT_EQ(0u, m_reports.Count());
    EXPECT_EQ(0, m_pSystem->GetSystemRank());
    EXPECT_STREQ("FriendSystem", m_pSystem->GetName().GetBuffer());

    // kTwice is never registered with the stage. Its first HandleMsg, with no stub, fills the
    // table, and the duplicate Ask gives a single report.
    TwiceRegistered kTwice(&m_kUI, &m_kTexts);
    kTwice.HandleMsg(&kMsg, nullptr);
    ASSERT_EQ(1u, m_reports.Count());
    EXPECT_EQ("TDS_MSG_FUN() error !!", m_reports.All()[0].sTitle);
    EXPECT_EQ("Insert msg. function FAIL(Msg:ID_OF_SFriendMsgAsk, Fun:OnRecvFriendAsk)",
              m_reports.All()[0].sText);
    // A request id the system does not handle is not handled.
    SFriendMsgAdd kRequest;
    EXPECT_FALSE(m_pSystem->HandleMsg(&kRequest, nullptr));
}
