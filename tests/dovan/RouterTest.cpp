// Route identities, route messages, the route tables and the router system,
// with stand-in stubs that record what they are asked to send.
#include "AppTestSupport.h"
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsRouteMsg.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsVirStub.h"
#include "Utility/TUtMemoryStream.h"
#include "testkit/FileReports.h"

#include "StubTestSupport.h"

#include <memory>

namespace
{
// A stub that is connected as soon as it is hand-shaken and keeps what it sends.
class RecStub : public NoTransport<TDsStub>
{
public:
    // Stores the type and class type for the overrides below. A non-null inner id is applied at
    // once, while the stub id waits in m_iPresetID until Up.
    RecStub(int iType, int iStubID, const TUtIntTypeIntID& innerID = TUtIntTypeIntID(), int iClsType = 1)
        : m_iType(iType), m_iClsType(iClsType)
    {
        if (!innerID.IsNull())
            SetStubInnerID(innerID);
        m_iPresetID = iStubID;
    }
    // Leaves the stub in the disconnected state before it is destroyed, setting that state only
    // when it is not already there.
    ~RecStub() override
    {
        if (StubState() != TDsBase::TDS_SERVICE_DISCONNECTED)
            SetState(TDsBase::TDS_SERVICE_DISCONNECTED);
    }
    // Hand-shaken, its 492 delivered, and with its id set, as the application does.
    void Up()
    {
        // The two state steps go in order, connecting before connected; the manager then hears the
        // connected message, and only after that is the preset id, when non-zero, set as the stub
        // id.
        SetState(TDsBase::TDS_SERVICE_CONNECTING);
        SetState(TDsBase::TDS_SERVICE_CONNECTED);
        TDsMsgStubConnected kConnected;
        if (GetStubManager())
            GetStubManager()->HandleMsg(&kConnected, this);
        if (m_iPresetID)
            SetStubID(m_iPresetID);
    }
    int ClsType() const override { return m_iClsType; }
    // Records the id of every message and returns true without sending anything. Link messages are
    // copied whole and quests keep only their identity, so tests can check what would have gone
    // out.
    bool SendMsg(TDsMsg* pMsg, bool) override
    {
        m_kSent.push_back(pMsg->GetID());
        if (TDsMsgRouteLink* p = dynamic_cast<TDsMsgRouteLink*>(pMsg))
            m_kLinks.push_back(*p);
        if (TDsMsgRouteQuest* p = dynamic_cast<TDsMsgRouteQuest*>(pMsg))
            m_kQuests.push_back(p->m_Identity);
        return true;
    }
    const char* GetStubName() const override { return "RecStub"; }
    int GetStubType() const override { return m_iType; }
    bool IsLinkConnected() override { return true; }

    int m_iType;
    int m_iClsType;
    // Zero means Up sets no stub id; RecStub(223, 0) in AddRouteTakesOwnStubsAndQuestsOnce relies
    // on this.
    int m_iPresetID = 0;
    std::vector<int> m_kSent;
    std::vector<TDsMsgRouteLink> m_kLinks;
    std::vector<TDsRouteIdentifyInfo> m_kQuests;
};

// A virtual stub manager hosted by a standard manager: records the route
// notices that the application passes on.
class NoticeRecorder : public TDsVirStubManager
{
public:
    // Built with no standard manager; it joins one through RegisterVirStubManager.
    NoticeRecorder() : TDsVirStubManager(nullptr, TDS_SM_TYPE_CONNECTOR) {}
    int GetStubType() const override { return 99; }
    // Keeps each change as the identity's text and its kind. In LinksAsATable, kind 0 comes when a
    // node appears and kind 2 when it goes, e.g. {"232.12", 2}.
    void _OnRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind) override
    {
        m_kNotices.emplace_back(kIdentity.ToString().GetBuffer(), iChangeKind);
    }
    std::vector<std::pair<std::string, int>> m_kNotices;
};

// A standard manager of stand-in stubs, hosting a notice recorder.
class NoticeManager : public TDsConnectorStdStubManager
{
public:
    // Registering with id 0 gives the hosted recorder the next id in rotation, which is 1 for the
    // first one.
    explicit NoticeManager(int iType) : TDsConnectorStdStubManager(nullptr, nullptr, 1), m_iType(iType)
    {
        RegisterVirStubManager(0, &m_kHosted);
    }
    int GetStubType() const override { return m_iType; }
    // Registers a stand-in stub, hand-shaken.
    RecStub* Add(int iStubID, const TUtIntTypeIntID& innerID = TUtIntTypeIntID())
    {
        // With no inner id given, the stub gets (1, iStubID), so Add(5) makes the identity shown
        // as "223.(1:5)". AddStub comes before Up so that Up finds the manager it must tell.
        RecStub* pStub =
            new RecStub(m_iType, iStubID, innerID.IsNull() ? TUtIntTypeIntID(1, iStubID) : innerID);
        AddStub(pStub);
        pStub->Up();
        return pStub;
    }
    int m_iType;
    NoticeRecorder m_kHosted;
    // Aliases the hosted recorder's list, so tests can read and clear the notices through the
    // standard manager.
    std::vector<std::pair<std::string, int>>& m_kNotices = m_kHosted.m_kNotices;
};

typedef std::vector<std::pair<std::string, int>> NoticeList;

// Copies the stream's first GetByteSize bytes, so that two streams can be compared with EXPECT_EQ.
std::vector<uint8_t> Bytes(const TUtMemoryStream& s)
{
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetByteSize());
}

class RouterTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_pApp = std::make_unique<TDsApp>();
        // The router system is registered before either manager.
        m_pApp->RegisterSystem(&m_kRouter);
        m_pServers = std::make_unique<NoticeManager>(223); // the server-manager connection
        m_pApp->RegisterStubManager(m_pServers.get());
        // A second manager of another type, used where quests and links must come through a
        // manager other than the servers'.
        m_pOther = std::make_unique<NoticeManager>(240);
        m_pApp->RegisterStubManager(m_pOther.get());
    }
    void TearDown() override
    {
        // The managers and their stubs are destroyed first, while the router and the application
        // they were registered with still exist. The application goes last.
        m_pServers.reset();
        m_pOther.reset();
        m_pApp->UnregisterSystem(&m_kRouter);
        m_pApp.reset();
        AppFixture::TearDown();
    }
    static TDsMsgRouteLink Link(const TDsRouteIdentifyInfo& kA, const TDsRouteIdentifyInfo& kB, int iOp,
                                bool bUseInner)
    {
        return TDsMsgRouteLink::Make(kA, kB, iOp, bUseInner);
    }
    // Every notice any standard manager recorded.
    std::vector<std::pair<std::string, int>> Notices() { return m_pServers->m_kNotices; }

    TDsRouterSystem m_kRouter;
    std::unique_ptr<TDsApp> m_pApp;
    std::unique_ptr<NoticeManager> m_pServers;
    std::unique_ptr<NoticeManager> m_pOther;
};

// An identity by inner id, shared by the tests below; its text form is "232.(a:14)".
const TDsRouteIdentifyInfo kRegionByInner(232, TUtIntTypeIntID(10, 20));
} // namespace

TEST(RouteIdentity, OrderTextAndWireForms)
{
    // An identity by stub id; its text is the type and the id joined by a dot.
    const TDsRouteIdentifyInfo kByID(241, 7);
    EXPECT_EQ(TUtString("232.(a:14)"), kRegionByInner.ToString());
    EXPECT_EQ(TUtString("241.7"), kByID.ToString());
    // Stub-id identities first, then type, then id.
    EXPECT_TRUE(TDsRouteIdentifyInfo(250, 99) < TDsRouteIdentifyInfo(1, TUtIntTypeIntID(0, 1)));
    EXPECT_TRUE(TDsRouteIdentifyInfo(3, 9) < TDsRouteIdentifyInfo(4, 1));
    // Ids compare as signed numbers, so -1 comes before 0.
    EXPECT_TRUE(TDsRouteIdentifyInfo(4, -1) < TDsRouteIdentifyInfo(4, 0));
    EXPECT_TRUE(TDsRouteIdentifyInfo(4, TUtIntTypeIntID(1, 9)) <
                TDsRouteIdentifyInfo(4, TUtIntTypeIntID(2, 0)));
    // Same type and same number, but one is by stub id and one by inner id, so the two differ.
    EXPECT_FALSE(TDsRouteIdentifyInfo(4, 1) == TDsRouteIdentifyInfo(4, TUtIntTypeIntID(0, 1)));
    // Empty(true) holds no identity yet still carries the inner flag.
    EXPECT_TRUE(TDsRouteIdentifyInfo::Empty(true).IsEmpty());
    EXPECT_TRUE(TDsRouteIdentifyInfo::Empty(true).UseInner());
    // Building from a TDsVirAddress gives the same identity as building from its type and inner
    // id.
    EXPECT_EQ(TDsRouteIdentifyInfo(232, TUtIntTypeIntID(5, 6)),
              TDsRouteIdentifyInfo(TDsVirAddress(232, TUtIntTypeIntID(5, 6))));

    // Each form must read back equal. The stub-id form writes 41 bits and the inner-id form writes
    // 73.
    for (const TDsRouteIdentifyInfo& k : {kByID, kRegionByInner})
    {
        TUtMemoryStream s(64);
        s.SetCheckedMode(false);
        ASSERT_TRUE(k.SerializeTo(s));
        EXPECT_EQ(uint32_t(k.UseInner() ? 73 : 41), s.GetBitSize());
        // Rewinds so the read starts at the first bit written.
        s.SetBitPos(0);
        TDsRouteIdentifyInfo kBack;
        ASSERT_TRUE(kBack.SerializeFrom(s));
        EXPECT_EQ(k, kBack);
    }
    // 241, flag 0, stub id 7: the stream's bit order, low bits first.
    TUtMemoryStream s(64);
    s.SetCheckedMode(false);
    kByID.SerializeTo(s);
    EXPECT_EQ(std::vector<uint8_t>({0xF1, 0x0E, 0x00, 0x00, 0x00, 0x00}), Bytes(s));
}

namespace
{
// True when the text of any collected report contains sPart.
bool Reported(const FileReports& reports, const std::string& sPart)
{
    for (const FileReport& r : reports.All())
        if (r.sText.find(sPart) != std::string::npos)
            return true;
    return false;
}

// A route message as it arrives: its receive stream holds the carried
// message (its first iBits bits only when iBits is not -1).
TDsMsgRouteMsg* Arrived(TDsMsg& carried, int32_t iBits = -1)
{
    // Wraps the message, writes it, and reads it back into a new heap message, so the result holds
    // the carried bits in its receive stream as a peer would get them. The caller owns the result.
    // With iBits 24, the receive stream holds 24 bits.
    TDsMsgRouteMsg out;
    EXPECT_TRUE(out.WrapMsg(carried));
    out.SetSendLength(iBits);
    TUtMemoryStream wire(4096);
    EXPECT_TRUE(out.SerializeTo(wire));
    wire.SetBitPos(0);
    auto* pIn = new TDsMsgRouteMsg;
    EXPECT_TRUE(pIn->SerializeFrom(wire));
    return pIn;
}

// Distinct non-zero field values, so a message unpacked from the carried bits can be told apart
// from a default one.
TDsMsgStubConnectChecking Checking()
{
    TDsMsgStubConnectChecking kChecking;
    kChecking.m_iStubType = 7;
    kChecking.m_iConnectionType = 223;
    kChecking.m_iLocalID = 4242;
    return kChecking;
}
} // namespace

TEST(RouteUnpack, TheCarriedMessageComesOutAndTheRouteMessageGoesUnlessKept)
{
    TDsSystemMsgFactory factory;
    TDsMsgStubConnectChecking kChecking = Checking();
    std::unique_ptr<TDsMsgRouteMsg> pKept(Arrived(kChecking));
    // Kept, it can be opened again: each time from the start of its bits.
    for (int i = 0; i < 2; ++i)
    {
        // With keep true the route message stays owned by pKept; pInner owns only the unpacked
        // inner message.
        std::unique_ptr<TDsMsg> pInner(TDsRouterSystem::UnPackMsg(pKept.get(), factory, true));
        auto* p = dynamic_cast<TDsMsgStubConnectChecking*>(pInner.get());
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(7, p->m_iStubType);
        EXPECT_EQ(223, p->m_iConnectionType);
        EXPECT_EQ(4242, p->m_iLocalID);
    }
    // Not kept, the route message is deleted (the sanitizer sees a leak or a
    // second delete).
    std::unique_ptr<TDsMsg> pInner(TDsRouterSystem::UnPackMsg(Arrived(kChecking), factory, false));
    EXPECT_NE(dynamic_cast<TDsMsgStubConnectChecking*>(pInner.get()), nullptr);
}

TEST(RouteUnpack, OtherMessagesPassAsTheyAreAndBadCarriedBitsGiveNull)
{
    TDsSystemMsgFactory factory;
    // A null message gives null.
    EXPECT_EQ(nullptr, TDsRouterSystem::UnPackMsg(nullptr, factory, false));
    TDsMsgPingMsg kPing;
    // A message that is not a route message comes back as the same pointer. With keep false it is
    // not deleted either, which matters because kPing lives on the stack.
    for (bool bKeep : {true, false})
        EXPECT_EQ(&kPing, TDsRouterSystem::UnPackMsg(&kPing, factory, bKeep));

    // A carried key the factory does not know, and carried bits cut short.
    FileReports reports;
    // LinkIntMsg's key is unknown to the system factory, so unpacking yields null and writes a
    // report containing "not found".
    LinkIntMsg kUnknown(5);
    EXPECT_EQ(nullptr, TDsRouterSystem::UnPackMsg(Arrived(kUnknown), factory, false));
    EXPECT_TRUE(Reported(reports, "not found"));
    TDsMsgStubConnectChecking kChecking = Checking();
    // Only the first 24 carried bits are kept, which is too few for the whole message, so
    // unpacking fails. pCut still owns the route message because keep is true.
    std::unique_ptr<TDsMsgRouteMsg> pCut(Arrived(kChecking, 24));
    ASSERT_EQ(24u, pCut->GetRecvStream()->GetBitSize());
    EXPECT_EQ(nullptr, TDsRouterSystem::UnPackMsg(pCut.get(), factory, true));
}

TEST(RouteUnpack, ARouteMessageInsideOneIsNamedAndGivenOut)
{
    TDsSystemMsgFactory factory;
    FileReports reports;
    TDsMsgPingMsg kPing;
    // A route message wrapped inside another one. The first unpack gives back the inner route
    // message and names it in a report; a second unpack reaches the ping.
    TDsMsgRouteMsg kMiddle;
    ASSERT_TRUE(kMiddle.WrapMsg(kPing));
    std::unique_ptr<TDsMsg> pInner(TDsRouterSystem::UnPackMsg(Arrived(kMiddle), factory, false));
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(ID_OF_TDsMsgRouteMsg, pInner->GetID());
    EXPECT_TRUE(Reported(reports, "Double Route Msg"));
    // release hands ownership to UnPackMsg, which deletes the middle message because keep is
    // false.
    std::unique_ptr<TDsMsg> pPing(TDsRouterSystem::UnPackMsg(pInner.release(), factory, false));
    ASSERT_NE(pPing, nullptr);
    EXPECT_EQ(ID_OF_TDsMsgPingMsg, pPing->GetID());
}

TEST_F(RouterTest, RouteMessagesRoundTripInPlainBits)
{
    // The system's entries, as the application inserts them.
    TDsApp& app = *m_pApp;
    ASSERT_TRUE(m_kRouter.Initialize());
    TDsMsgRouteLink kLink;
    kLink.m_A = TDsRouteIdentifyInfo(241, 7);
    kLink.m_B = kRegionByInner;
    kLink.m_iLinkOp = TDS_ROUTE_LINK_REMOVE;
    kLink.m_bUseInner = false;
    TDsMsgRouteQuest kQuest;
    kQuest.m_Identity = kRegionByInner;
    TDsMsgRouteQuestEntity kEntity;
    kEntity.m_bUseInner = false;
    kEntity.m_iLinkOp = 77;
    kEntity.m_Identity = TDsRouteIdentifyInfo(231, 4);
    TDsMsgRouteQuery kQuery;
    TDsMsgRouteResponse kResponse;
    // Each case pairs a message with the bits its fields add. The link's sum reads as its A by
    // stub id (41), its B by inner id (73), then 32 and 1 bits for the operation and the flag. The
    // query and the response add none.
    struct Case
    {
        TDsMsg* pMsg;
        uint32_t uFieldBits;
    };
    for (const Case& c : {Case{&kLink, 41 + 73 + 32 + 1}, Case{&kQuest, 73}, Case{&kEntity, 1 + 32 + 41},
                          Case{&kQuery, 0}, Case{&kResponse, 0}})
    {
        SCOPED_TRACE(c.pMsg->GetClassName());
        TUtMemoryStream s(128);
        ASSERT_TRUE(c.pMsg->SerializeWithKey(s));
        // Writing with the key adds a fixed 16 bits to every message's field bits.
        EXPECT_EQ(16 + c.uFieldBits, s.GetBitSize());
        EXPECT_EQ(TDS_ROUTER_SYSTEM_ID, c.pMsg->GetType());
        s.SetBitPos(0);
        bool bError = false;
        // Reading back through the application's factory and writing again must give the same
        // bytes, so a round trip loses nothing.
        std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(s, *app.GetMsgFactory(), true, bError));
        ASSERT_TRUE(pBack);
        TUtMemoryStream again(128);
        ASSERT_TRUE(pBack->SerializeWithKey(again));
        EXPECT_EQ(Bytes(s), Bytes(again));
    }
}

TEST_F(RouterTest, DumpWithHeaderAndTheDocumentedLine)
{
    // With the header flag and no nodes, only the header line comes out; without the flag, nothing
    // does.
    EXPECT_EQ(TUtString("StubType:StubID \t (Interface:Step) \t Nodes\t Sent \r\n"),
              m_kRouter.Dump(false, true));
    EXPECT_EQ(TUtString(""), m_kRouter.Dump(false, false));
    // kVia belongs to no manager. OnLink on the stub-id table links the two identities through it
    // directly.
    RecStub kVia(241, 7, TUtIntTypeIntID(1, 2));
    kVia.Up();
    TDsMsgRouteLink kLink = Link(TDsRouteIdentifyInfo(232, 12), TDsRouteIdentifyInfo(241, 7), 0, false);
    m_kRouter.GetTable(false).OnLink(kLink, &kVia);
    // Each GetRouteStub for 232.12 counts one send on its node. After two calls the dump shows 2
    // in the Sent column for 232.12 and 0 for 241.7.
    EXPECT_EQ(&kVia, m_kRouter.GetRouteStub(TDsVirAddress(232, 12)));
    EXPECT_EQ(&kVia, m_kRouter.GetRouteStub(TDsVirAddress(232, 12)));
    EXPECT_EQ(TUtString("232.12\t(241;7):1)\t241.7\t2\t\r\n241.7\t(241;7):1)\t232.12\t0\t\r\n"),
              m_kRouter.Dump(false, false));
    // This link has an empty B and the inner flag set. The inner-id table shows the other end as
    // kVia's inner id, 241.(1:2).
    TDsMsgRouteLink kInner = Link(kRegionByInner, TDsRouteIdentifyInfo(), 0, true);
    m_kRouter.GetTable(true).OnLink(kInner, &kVia);
    EXPECT_EQ(
        TUtString(
            "232.(a:14)\t(241;(1:2):1)\t241.(1:2)\t0\t\r\n241.(1:2)\t(241;(1:2):1)\t232.(a:14)\t0\t\r\n"),
        m_kRouter.Dump(true, false));
}

TEST_F(RouterTest, AddRouteTakesOwnStubsAndQuestsOnce)
{
    RecStub* pServer = m_pServers->Add(5);
    RecStub* pSecond = m_pServers->Add(6);
    // Added without Up, so it stays unconnected and gets no quest.
    RecStub* pIdle = new RecStub(223, 0);
    m_pServers->AddStub(pIdle); // never connected: asked nothing
    // An identity of this application's own manager: its stub, step 0.
    m_kRouter.AddRoute(TDsRouteIdentifyInfo(223, 5), nullptr, nullptr);
    // Found through the application's own manager: its stub 5 is the interface at once, and no
    // quest is sent.
    EXPECT_EQ(pServer, m_kRouter.FindRouteInterface(TDsRouteIdentifyInfo(223, 5)));
    EXPECT_TRUE(pServer->m_kQuests.empty());
    // Another's: quests through the given manager's connected stubs, once.
    m_kRouter.AddRoute(kRegionByInner, m_pServers.get(), nullptr);
    // The second AddRoute for the same identity sends nothing more, so each connected stub holds
    // one quest.
    m_kRouter.AddRoute(kRegionByInner, m_pServers.get(), nullptr);
    EXPECT_EQ(std::vector<TDsRouteIdentifyInfo>({kRegionByInner}), pServer->m_kQuests);
    EXPECT_EQ(std::vector<TDsRouteIdentifyInfo>({kRegionByInner}), pSecond->m_kQuests);
    EXPECT_TRUE(pIdle->m_kQuests.empty());
    // Quests were sent but not yet answered, so there is no interface.
    EXPECT_EQ(nullptr, m_kRouter.FindRouteInterface(kRegionByInner));
    // An own type without such a stub: no interface, quests to every manager.
    RecStub* pLogin = m_pOther->Add(1);
    // 223.99 is of this application's own type, but no stub has id 99. Quests go to the connected
    // stubs of every manager, giving pServer its second quest and pLogin its first.
    m_kRouter.AddRoute(TDsRouteIdentifyInfo(223, 99), nullptr, nullptr);
    EXPECT_EQ(2u, pServer->m_kQuests.size());
    EXPECT_EQ(1u, pLogin->m_kQuests.size());
}

TEST_F(RouterTest, LinksAsATable)
{
    RecStub* pS = m_pServers->Add(5, TUtIntTypeIntID(7, 8));
    const TDsRouteIdentifyInfo kA(232, 12), kS(223, 5);
    struct Row
    {
        const char* pcName;
        std::vector<TDsMsgRouteLink> kLinks;
        std::string sDump; // the table by stub id afterwards
        std::vector<std::pair<std::string, int>> kNotices;
    };
    // Rows run in order on the same router. In the second row, operation 1 with B the sender
    // removes A's only link, so both nodes go and a kind-2 notice follows for each. Operation 9 is
    // not a known operation.
    const std::vector<Row> kRows = {
        {"{A, empty} links A and the sender both ways",
         {Link(kA, TDsRouteIdentifyInfo(), 0, false)},
         "223.5\t(223;5):1)\t232.12\t0\t\r\n232.12\t(223;5):1)\t223.5\t0\t\r\n",
         {{"232.12", 0}, {"223.5", 0}}},
        {"a removal that empties A removes it everywhere",
         {Link(kA, TDsRouteIdentifyInfo(), 0, false), Link(kA, kS, 1, false)},
         "",
         {{"232.12", 0}, {"223.5", 0}, {"232.12", 2}, {"223.5", 2}}},
        {"A equal to B: the self link goes and the node once",
         {Link(kA, kA, 0, false), Link(kA, kA, 1, false)},
         "",
         {{"232.12", 0}, {"232.12", 0}, {"232.12", 2}, {"232.12", 2}}},
        {"flag clear: the stub-id table even with inner ids",
         {Link(kRegionByInner, TDsRouteIdentifyInfo(), 0, false)},
         "223.5\t(223;5):1)\t232.(a:14)\t0\t\r\n232.(a:14)\t(223;5):1)\t223.5\t0\t\r\n",
         {{"232.(a:14)", 0}, {"223.5", 0}}},
        {"an unknown operation changes nothing", {Link(kA, kS, 9, false)}, "", {}},
    };
    m_kRouter.SendQuests(m_pServers.get(), kRegionByInner); // links are taken from its stubs
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.pcName);
        m_pServers->m_kNotices.clear();
        for (const TDsMsgRouteLink& k : row.kLinks)
        {
            // HandleMsg takes a non-const message, so each const row link is copied first.
            TDsMsgRouteLink kCopy = k;
            m_kRouter.HandleMsg(&kCopy, pS);
        }
        EXPECT_EQ(row.sDump, std::string(m_kRouter.Dump(false, false).GetBuffer()));
        EXPECT_EQ(row.kNotices, m_pServers->m_kNotices);
        // Links with the inner flag clear never touch the inner-id table, whatever ids they name.
        EXPECT_EQ(0, m_kRouter.GetTable(true).GetNodeCount());
        // Clears every identity the rows use so the next row starts from an empty stub-id table.
        // Removing an identity that is not present is allowed here.
        m_kRouter.GetTable(false).RemoveIdentity(kS);
        m_kRouter.GetTable(false).RemoveIdentity(kA);
        m_kRouter.GetTable(false).RemoveIdentity(kRegionByInner);
    }
}

TEST_F(RouterTest, ALinkFromAStubQuestsDidNotGoThroughIsDropped)
{
    RecStub* pServer = m_pServers->Add(5);
    RecStub* pLogin = m_pOther->Add(1);
    m_kRouter.AddRoute(kRegionByInner, m_pServers.get(), nullptr);
    TDsMsgRouteLink kLink = Link(kRegionByInner, TDsRouteIdentifyInfo(), 0, true);
    // pLogin's manager got no quest for kRegionByInner, so both its link and its entity are
    // dropped with a report.
    m_kRouter.HandleMsg(&kLink, pLogin);
    TDsMsgRouteQuestEntity kEntity;
    kEntity.m_Identity = kRegionByInner;
    m_kRouter.HandleMsg(&kEntity, pLogin);
    EXPECT_EQ(1, m_kRouter.GetTable(true).GetNodeCount()); // the quest's own node only
    EXPECT_EQ(nullptr, m_kRouter.FindRouteInterface(kRegionByInner));
    EXPECT_TRUE(
        HasReport("TDsRouterSystem",
                  "route message 3 from stub RecStub#1 dropped: no route quest went through its manager"));
    // The server manager's answer is taken.
    m_kRouter.HandleMsg(&kEntity, pServer);
    // The entity from the server stub, whose manager did get the quest, makes that stub the
    // interface. It also brings the two add notices, with the stub's identity shown through its
    // default inner id (1,5).
    EXPECT_EQ(pServer, m_kRouter.FindRouteInterface(kRegionByInner));
    EXPECT_EQ(NoticeList({{"232.(a:14)", 0}, {"223.(1:5)", 0}}), Notices());
}

TEST_F(RouterTest, OutsideRelayModeQueriesQuestsAndResponsesChangeNothing)
{
    RecStub* pServer = m_pServers->Add(5);
    m_kRouter.AddRoute(kRegionByInner, m_pServers.get(), nullptr);
    // Clears the quest that AddRoute sent, so only replies to the three messages below would show.
    pServer->m_kSent.clear();
    const std::string sBefore = m_kRouter.Dump(true, false).GetBuffer();
    TDsMsgRouteQuery kQuery;
    TDsMsgRouteQuest kQuest;
    kQuest.m_Identity = kRegionByInner;
    TDsMsgRouteResponse kResponse;
    for (TDsMsg* p : std::initializer_list<TDsMsg*>{&kQuery, &kQuest, &kResponse})
        m_kRouter.HandleMsg(p, pServer);
    EXPECT_TRUE(pServer->m_kSent.empty());
    // Without SetRelayMode(true), none of the three messages brings a reply, makes a route peer or
    // changes the inner-id table.
    EXPECT_FALSE(m_kRouter.IsRoutePeer(pServer));
    EXPECT_EQ(sBefore, std::string(m_kRouter.Dump(true, false).GetBuffer()));
}

TEST_F(RouterTest, ALostStubLeavesNoInterface)
{
    RecStub* pServer = m_pServers->Add(5, TUtIntTypeIntID(7, 8));
    m_kRouter.AddRoute(kRegionByInner, m_pServers.get(), nullptr);
    TDsMsgRouteQuestEntity kEntity;
    kEntity.m_Identity = kRegionByInner;
    m_kRouter.HandleMsg(&kEntity, pServer);
    // 231.3 is given pServer as its way, with no link behind it.
    m_kRouter.AddRoute(TDsRouteIdentifyInfo(231, 3), nullptr, pServer); // reached through it, not linked
    ASSERT_EQ(pServer, m_kRouter.FindRouteInterface(kRegionByInner));
    m_pServers->m_kNotices.clear();
    // Disconnecting clears every route through the stub: the linked interface, the one given by
    // AddRoute, and every node in both tables.
    pServer->Disconnect(0, 0.0f, true); // the application tells the router
    EXPECT_EQ(nullptr, m_kRouter.FindRouteInterface(kRegionByInner));
    EXPECT_EQ(nullptr, m_kRouter.FindRouteInterface(TDsRouteIdentifyInfo(231, 3)));
    EXPECT_EQ(0, m_kRouter.GetTable(true).GetNodeCount());
    EXPECT_EQ(0, m_kRouter.GetTable(false).GetNodeCount());
}

TEST_F(RouterTest, ADestroyedReconnectingStubLeavesNoDanglingInterface)
{
    RecStub* pServer = m_pServers->Add(5);
    // Reconnecting: state 1, still with its stub id, found by the manager.
    pServer->Disconnect(0, 0.0f, true);
    ASSERT_EQ(TDsBase::TDS_SERVICE_CONNECTING, pServer->StubState());
    m_kRouter.AddRoute(TDsRouteIdentifyInfo(223, 5), nullptr, nullptr);
    ASSERT_EQ(pServer, m_kRouter.FindRouteInterface(TDsRouteIdentifyInfo(223, 5)));
    m_kRouter.AddRoutePeer(pServer);
    m_pServers->RemoveStub(pServer); // no 493 from state 1
    // The manager deletes removed stubs on its next Run. After that the router must hold neither
    // an interface nor a route peer pointing at the stub.
    m_pServers->Run(0, 0.0f);        // deleted with the dead set
    EXPECT_EQ(nullptr, m_kRouter.FindRouteInterface(TDsRouteIdentifyInfo(223, 5)));
    EXPECT_FALSE(m_kRouter.IsRoutePeer(pServer));
}

TEST_F(RouterTest, TheSentCounterWrapsAfter65535)
{
    // kVia needs no Up, because OnLink on the table links through it as it is.
    RecStub kVia(241, 7);
    TDsMsgRouteLink kLink = Link(TDsRouteIdentifyInfo(232, 12), TDsRouteIdentifyInfo(241, 7), 0, false);
    m_kRouter.GetTable(false).OnLink(kLink, &kVia);
    TDsRouteNode* pNode = m_kRouter.GetTable(false).FindNode(TDsRouteIdentifyInfo(232, 12), nullptr, false);
    // Starting two below the wrap shows both steps: 65534 to 65535, then back to 0.
    pNode->m_iSent = 65534;
    m_kRouter.GetRouteStub(TDsVirAddress(232, 12));
    EXPECT_EQ(65535, pNode->m_iSent);
    m_kRouter.GetRouteStub(TDsVirAddress(232, 12));
    EXPECT_EQ(0, pNode->m_iSent);
}

TEST_F(RouterTest, RelaysAnswerQueriesAndPassLinksToTheirRoutePeers)
{
    m_kRouter.SetRelayMode(true);
    // In relay mode, a stub that receives its id is sent a query at once.
    RecStub* pPeer = m_pServers->Add(5, TUtIntTypeIntID(7, 8));
    // A relay queries every stub that gets its id, and announced it locally.
    EXPECT_EQ(std::vector<int>({ID_OF_TDsMsgRouteQuery}), pPeer->m_kSent);
    RecStub* pClient = m_pOther->Add(9);
    EXPECT_EQ(
        0, m_kRouter.GetTable(false).PathLength(TDsRouteIdentifyInfo(240, 9), TDsRouteIdentifyInfo(240, 9)));
    pPeer->m_kSent.clear();
    // The peer's query: a response, then both tables.
    TDsMsgRouteQuery kQuery;
    m_kRouter.HandleMsg(&kQuery, pPeer);
    ASSERT_FALSE(pPeer->m_kSent.empty());
    EXPECT_EQ(ID_OF_TDsMsgRouteResponse, pPeer->m_kSent[0]);
    EXPECT_EQ(4u, pPeer->m_kLinks.size()); // 223.5 and 240.9 in both tables, no links yet
    // Its response makes it a route peer, which gets every later link.
    TDsMsgRouteResponse kResponse;
    m_kRouter.HandleMsg(&kResponse, pPeer);
    EXPECT_TRUE(m_kRouter.IsRoutePeer(pPeer));
    pPeer->m_kLinks.clear();
    // An empty B on a link from pClient is read as pClient's own identity, which is the B the
    // route peer receives.
    TDsMsgRouteLink kLink = Link(TDsRouteIdentifyInfo(232, 1), TDsRouteIdentifyInfo(), 0, false);
    m_kRouter.HandleMsg(&kLink, pClient);
    ASSERT_EQ(1u, pPeer->m_kLinks.size());
    EXPECT_EQ(TDsRouteIdentifyInfo(240, 9), pPeer->m_kLinks[0].m_B);
    // Paths: 240.9 reaches 232.1 in one step.
    EXPECT_EQ(pClient, m_kRouter.FindRouteInterface(TDsRouteIdentifyInfo(232, 1)));
    EXPECT_EQ(1, m_kRouter.GetTable(false).FindNode(TDsRouteIdentifyInfo(232, 1), nullptr, false)->m_iStep);
    // A quest for a known identity is answered at once.
    TDsMsgRouteQuest kQuest;
    kQuest.m_Identity = TDsRouteIdentifyInfo(232, 1);
    pPeer->m_kSent.clear();
    // 232.1 is known, so the quest gets an entity back at once and nothing else.
    m_kRouter.HandleMsg(&kQuest, pPeer);
    EXPECT_EQ(std::vector<int>({ID_OF_TDsMsgRouteQuestEntity}), pPeer->m_kSent);
}

TEST_F(RouterTest, PathLengthsAreShortestAndUnreachableIs512)
{
    m_kRouter.SetRelayMode(true);
    RecStub kVia(241, 7);
    TDsRouter& table = m_kRouter.GetTable(false);
    const TDsRouteIdentifyInfo kA(1, 1), kB(1, 2), kC(1, 3), kD(1, 4), kE(1, 5);
    // Links A-B, B-C, A-E and E-C form a square. A reaches C in two steps by either side, and C
    // reaches E in one.
    for (auto kPair :
         {std::make_pair(kA, kB), std::make_pair(kB, kC), std::make_pair(kA, kE), std::make_pair(kE, kC)})
    {
        TDsMsgRouteLink kLink = Link(kPair.first, kPair.second, 0, false);
        table.OnLink(kLink, &kVia);
    }
    // D is made a node with no link. It exists yet has no path, just like an identity that is no
    // node at all.
    table.FindNode(kD, nullptr, true);
    EXPECT_EQ(0, table.PathLength(kA, kA));
    EXPECT_EQ(2, table.PathLength(kA, kC));
    EXPECT_EQ(1, table.PathLength(kC, kE));
    EXPECT_EQ(TDS_ROUTE_NO_PATH, table.PathLength(kA, kD));
    EXPECT_EQ(TDS_ROUTE_NO_PATH, table.PathLength(kA, TDsRouteIdentifyInfo(9, 9)));
}

TEST_F(RouterTest, HostedVirtualManagersGetIdsInRotationAndLeaveTheirHost)
{
    // The recorder that NoticeManager registered with id 0 got id 1. Registering it again succeeds
    // without adding a second entry.
    EXPECT_EQ(1, m_pServers->m_kHosted.GetRegID());
    EXPECT_EQ(&m_pServers->m_kHosted, m_pServers->FindVirStubManager(1));
    EXPECT_TRUE(m_pServers->RegisterVirStubManager(0, &m_pServers->m_kHosted)); // already there
    EXPECT_EQ(1, m_pServers->GetVirStubManagerCount());
    {
        NoticeRecorder kSecond, kThird;
        EXPECT_TRUE(m_pServers->RegisterVirStubManager(0, &kSecond));
        EXPECT_EQ(2, kSecond.GetRegID());
        // A given non-zero id is used as it is.
        EXPECT_TRUE(m_pServers->RegisterVirStubManager(7, &kThird));
        EXPECT_EQ(7, kThird.GetRegID());
        // Moved to another host.
        EXPECT_TRUE(m_pOther->RegisterVirStubManager(0, &kSecond));
        EXPECT_EQ(m_pOther.get(), kSecond.GetStdStubManager());
        EXPECT_EQ(nullptr, m_pServers->FindVirStubManager(2));
        TDsMsgRouteLink kLink = Link(TDsRouteIdentifyInfo(232, 12), TDsRouteIdentifyInfo(241, 7), 0, false);
        RecStub kVia(241, 7);
        // One link makes two nodes, so every hosted manager on either host records two notices.
        m_kRouter.GetTable(false).OnLink(kLink, &kVia);
        // Every hosted manager of every standard manager hears of it.
        EXPECT_EQ(2u, kThird.m_kNotices.size());
        EXPECT_EQ(2u, kSecond.m_kNotices.size());
        EXPECT_EQ(2u, m_pServers->m_kNotices.size());
    }
    // kSecond and kThird left their hosts when they were destroyed at the end of the block,
    // leaving one hosted manager on each.
    EXPECT_EQ(1, m_pServers->GetVirStubManagerCount());
    EXPECT_EQ(1, m_pOther->GetVirStubManagerCount());
}
