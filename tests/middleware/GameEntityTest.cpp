// The scene's entities: the game object's elements and notifications, its
// authority hand-over between peers, the map's container record and the
// map's notifications, which wait until the map has connected.
#include "Distributed/TDsApp.h"
#include "Entities/VSvGameEntity.h"
#include "Messages/VSvBufferedMessage.h"
#include "Scene/VSvScMsg.h"
#include "Utility/TUtMemoryStream.h"

#include "MwEntityTestSupport.h"
#include "MwTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A default-constructed object has three integer elements, and the element at index 0 carries the
// entity type, so GetEntityType and that element both read 249 here.
TEST(GameEntityTest, AFreshObjectIsType249WithItsThreeElements)
{
    VSvGameObjEntity entity;
    EXPECT_EQ(249, entity.GetEntityType());
    ASSERT_EQ(3, entity.GetSyncElementCount());
    const int aiIDs[] = {1, 3, 2};
    const int aiValues[] = {249, 1, 0};
    for (int i = 0; i < 3; ++i)
    {
        // The dynamic_cast yields null for an element that is not a TScInteger, and ASSERT_NE then
        // ends the test before the null pointer is used.
        auto* pElement = dynamic_cast<TScInteger*>(entity.GetSyncElement(i));
        ASSERT_NE(nullptr, pElement);
        EXPECT_EQ(aiIDs[i], pElement->GetElementID());
        EXPECT_EQ(aiValues[i], pElement->GetValue());
        EXPECT_EQ(10, pElement->GetSyncLevel());
    }
    EXPECT_FALSE(entity.HasAuthority());
    EXPECT_TRUE(entity.IsDirect());
    EXPECT_EQ(nullptr, entity.GetEntitySystem());
    EXPECT_FALSE(entity.IsPlayer());

    // The owner's changes go through the elements' setters.
    entity.SetEntityTypeValue(6);
    entity.SetPlayer(1);
    EXPECT_EQ(6, entity.GetEntityType());
    EXPECT_TRUE(entity.IsPlayer());
    // The setters leave a change count other than TSC_NO_CHANGE, so the entity is marked as
    // changed.
    EXPECT_NE(TSC_NO_CHANGE, entity.GetChangeCount());
}

TEST(GameEntityTest, ATypedObjectRegistersUnderItsType)
{
    StubSyncSystem sync;
    TypedGameEntity entity(6);
    entity.SetSyncSystem(&sync);
    // The key combines the type and the id as (type << 24) + id; for type 6 and id 17 that is
    // 100663296 + 17 = 100663313. Both FindObjEntity overloads reach the entity under it.
    entity.Register(17);
    EXPECT_EQ(EntityKey(6, 17), entity.SyncTypeID());
    EXPECT_EQ(&entity, sync.FindObjEntity(6, 17));
    EXPECT_EQ(&entity, sync.FindObjEntity(EntityKey(6, 17)));
}

TEST(GameEntityTest, NotificationsReachTheEntitySystemWhenThereIsOne)
{
    FileReports reports;
    RecordingEntitySystem system;
    VSvGameObjEntity loose;
    // With no entity system these calls must not fail, and the disconnect still writes its line to
    // the file reports.
    loose.OnSyncConnected();
    loose.OnSyncNotify(3);
    loose.OnSyncDisconnected(1);
    EXPECT_TRUE(Reported(reports, "Game Object Disconnected.."));

    VSvGameObjEntity entity(&system);
    EXPECT_EQ(&system, entity.GetEntitySystem());
    // Without an application the entity system has no sync system to give.
    EXPECT_EQ(nullptr, entity.GetSyncSystem());
    // Setting a null system keeps the one already set, as the next check shows.
    entity.SetEntitySystem(nullptr);
    EXPECT_EQ(&system, entity.GetEntitySystem());
    entity.OnSyncConnected();
    entity.OnSyncNotify(7);
    entity.OnSyncRoleSwitched();
    entity.OnSyncDisconnected(3);
    // Each notification reaches the system once and in call order, and the tag given to
    // OnSyncNotify (7) is passed on unchanged.
    EXPECT_EQ(
        (std::vector<std::string>{"obj connected", "obj changed 7", "obj switched", "obj disconnected"}),
        system.m_kSeen);
}

TEST(GameEntityTest, AContainerWritesKeyAndTypeIn64Bits)
{
    VSvGameMeContainer container(EntityKey(6, 17), 6);
    TUtMemoryStream s(64);
    ASSERT_TRUE(container.SerializeTo(s));
    // The key is written first and the type second, 32 bits each, 64 bits in all.
    EXPECT_EQ(Field(uint32_t(EntityKey(6, 17)), 32) + Field(6, 32), Bits(s));
    // Rewinding to bit 0 lets the read start at the key that was written first.
    s.SetBitPos(0);
    VSvGameMeContainer back;
    ASSERT_TRUE(back.SerializeFrom(s));
    EXPECT_EQ(EntityKey(6, 17), back.GetKey());
    EXPECT_EQ(6, back.GetEntityType());
    uint8_t abKeyOnly[4] = {5, 0, 0, 0};
    // This stream holds only 32 bits, enough for the key but not the type, so the read fails.
    TUtMemoryStream shortOne(abKeyOnly, 4, 0, 32);
    EXPECT_FALSE(back.SerializeFrom(shortOne));
}

TEST(GameEntityTest, AMapRaisesNothingUntilItHasConnected)
{
    RecordingEntitySystem system;
    StubSyncSystem sync;
    VSvGameMapEntity map(&system);
    EXPECT_EQ(250, map.GetEntityType());
    EXPECT_TRUE(map.OwnsContainers());
    map.SetSyncSystem(&sync);
    map.SetEntityType(251);
    map.Register(1);
    EXPECT_EQ(&map, sync.FindMapEntity(251, 1));
    map.SetSyncRole(SYNC_ROLE_PROXY);
    map.SetConnectionState(CON_STATE_CONNECTING);

    // The lambda writes a container record with key iKey and type 6, rewinds the stream and feeds
    // it to ReadInsertRecord, returning whether that read succeeded.
    auto Insert = [&](int iKey)
    {
        VSvGameMeContainer body(iKey, 6);
        TUtMemoryStream s(64);
        body.SerializeTo(s);
        s.SetBitPos(0);
        return map.ReadInsertRecord(iKey, s);
    };
    ASSERT_TRUE(Insert(EntityKey(6, 1)));
    // The map is still connecting, so the insert raises nothing. The expected list further down
    // shows it is not raised later either.
    map.OnContainerInserted(map.FindContainer(EntityKey(6, 1)));
    EXPECT_TRUE(system.m_kSeen.empty());

    map.SetConnectionState(CON_STATE_CONNECTED);
    ASSERT_TRUE(Insert(EntityKey(6, 2)));
    // Once connected, inserts and erases reach the system at once; EntityKey(6, 2) is 100663298
    // and EntityKey(6, 1) is 100663297.
    map.ApplyEraseRecord(EntityKey(6, 1));
    EXPECT_EQ(nullptr, map.FindContainer(EntityKey(6, 1)));
    map.OnSyncConnected();
    EXPECT_EQ((std::vector<std::string>{"inserted " + std::to_string(EntityKey(6, 2)),
                                        "erased " + std::to_string(EntityKey(6, 1)), "map connected"}),
              system.m_kSeen);
}

TEST(GameEntityDeathTest, AMapNotificationNeedsAContainer)
{
    RecordingEntitySystem system;
    VSvGameMapEntity map(&system);
    map.SetConnectionState(CON_STATE_CONNECTED);
    // A null container makes the notification fail an assertion whose text contains pESEC.
    EXPECT_DEATH(map.OnContainerInserted(nullptr), "pESEC");
    EXPECT_DEATH(map.OnContainerErasing(nullptr), "pESEC");
}

namespace
{
// Stubs A, B (waiting peers), C (the asking peer) and K (the connect stub);
// "0" is the entity's own request.
struct AuthorityRig
{
    // The constructor adds the four stubs to the sync system, registers the entity under id 5,
    // names K as the connect stub and sets both flags. It then queues one waiting entry per
    // character of sWaiting.
    AuthorityRig(bool bAuthority, bool bDirect, const std::string& sWaiting)
    {
        for (RecordingStub* p : {&A, &B, &C, &K})
            sync.Add(*p);
        entity.SetSyncSystem(&sync);
        entity.Register(5);
        entity.SetConnectSyncStubID(K.Pair());
        entity.SetAuthority(bAuthority);
        entity.SetDirect(bDirect);
        for (char c : sWaiting)
        {
            // '0' queues a default pair, which Waiting() reads back as '0' because that pair
            // IsNull.
            const TUtIntTypeIntID k = c == '0' ? TUtIntTypeIntID() : Stub(c).Pair();
            entity.QueueStub(k.m_iType, k.m_iID);
        }
    }
    // Any character other than A, B or C maps to K.
    RecordingStub& Stub(char c) { return c == 'A' ? A : c == 'B' ? B : c == 'C' ? C : K; }
    // "A12" for a 12 (author) sent to A, in stub order A, B, C, K.
    std::string Sent()
    {
        std::string s;
        for (char c : std::string("ABCK"))
            for (int iID : Stub(c).m_kSent)
                s += (s.empty() ? "" : " ") + std::string(1, c) + std::to_string(iID);
        return s;
    }
    std::string Waiting() const
    {
        std::string s;
        for (const TUtIntTypeIntID& k : entity.GetWaitingStubs())
            s += k.IsNull() ? '0' : k == A.Pair() ? 'A' : k == B.Pair() ? 'B' : k == C.Pair() ? 'C' : '?';
        return s;
    }

    RecordingStub A{245, 1}, B{245, 2}, C{229, 3}, K{241, 4};
    StubSyncSystem sync;
    VSvEsEntitySystem system;
    // The entity is declared after system, so the system is built before its address is passed in
    // and outlives the entity.
    TypedGameEntity entity{6, &system};
};

struct AuthorityCase
{
    bool bAuthority, bDirect;
    const char* pcWaiting;
    const char* pcSent;
    const char* pcWaitingAfter;
};
} // namespace

TEST(AuthorityTest, AcceptMessageHandsOnOrBuffers)
{
    // In these rows a direct entity accepts the message. One that holds authority also sends 12 to
    // K. One without authority sends 12 to the first waiting stub. An indirect entity buffers the
    // message and refuses it. Its own request "0" is queued only if it is not already waiting, and
    // with authority it also sends 11 to K.
    const struct
    {
        AuthorityCase c;
        bool bAccepted;
        int iBuffered;
    } kCases[] = {
        {{false, true, "", "", ""}, true, 0},       {{true, true, "", "K12", ""}, true, 0},
        {{false, true, "AB", "A12", "B"}, true, 0}, {{false, false, "", "", "0"}, false, 1},
        {{false, false, "0A", "", "0A"}, false, 1}, {{true, false, "", "K11", ""}, false, 1},
    };
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(testing::Message() << k.c.bAuthority << k.c.bDirect << k.c.pcWaiting);
        AuthorityRig rig(k.c.bAuthority, k.c.bDirect, k.c.pcWaiting);
        VSvScMsgCreateResult msg;
        EXPECT_EQ(k.bAccepted, rig.entity.AcceptMessage(&msg, &rig.C));
        EXPECT_EQ(k.c.pcSent, rig.Sent());
        EXPECT_EQ(k.c.pcWaitingAfter, rig.Waiting());
        EXPECT_EQ(k.iBuffered, rig.entity.GetBufferedMessageCount());
        // A null message or a null stub is accepted, whatever the entity's state.
        EXPECT_TRUE(rig.entity.AcceptMessage(nullptr, &rig.C));
        EXPECT_TRUE(rig.entity.AcceptMessage(&msg, nullptr));
    }
    VSvGameObjEntity alone;
    VSvScMsgCreateResult msg;
    RecordingStub stub(245, 9);
    alone.SetDirect(false);
    // Without an entity system, an indirect entity accepts the message and sends nothing.
    EXPECT_TRUE(alone.AcceptMessage(&msg, &stub));
    EXPECT_TRUE(stub.m_kSent.empty());
}

TEST(AuthorityTest, QueriesAndHandOvers)
{
    // C asks (OnQueryAuthor) or hands over (OnAuthor); "gone" is a waiting
    // pair whose stub has left.
    const struct
    {
        // In these rows a query to a direct entity without authority sends 12 straight to C when
        // nobody is waiting. Otherwise C joins the end of the queue, and never twice. On a
        // hand-over, own requests ("0") are dropped and the first real stub gets 12.
        bool bAuthor;
        AuthorityCase c;
    } kCases[] = {
        {false, {true, false, "", "", ""}},     {false, {false, true, "", "C12", ""}},
        {false, {false, true, "A", "", "AC"}},  {false, {false, true, "AC", "", "AC"}},
        {true, {true, false, "", "C12", ""}},   {true, {false, true, "AB", "A12", "B"}},
        {true, {false, true, "0A", "A12", ""}}, {true, {false, true, "00", "", ""}},
        {true, {false, true, "", "", ""}},
    };
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(testing::Message() << k.bAuthor << k.c.bAuthority << k.c.bDirect << k.c.pcWaiting);
        AuthorityRig rig(k.c.bAuthority, k.c.bDirect, k.c.pcWaiting);
        if (k.bAuthor)
            rig.entity.OnAuthor(&rig.C);
        else
            rig.entity.OnQueryAuthor(&rig.C);
        EXPECT_EQ(k.c.pcSent, rig.Sent());
        EXPECT_EQ(k.c.pcWaitingAfter, rig.Waiting());
        // Every send must be guaranteed; with nothing sent the flag stays true.
        EXPECT_TRUE(rig.C.m_bAllGuaranteed);
    }
    // A waiting stub that has left is skipped.
    AuthorityRig rig(false, true, "AB");
    // Removing A's pair makes FindStub return null for it. A is then dropped from the queue,
    // nothing is sent and B stays waiting.
    rig.sync.m_kStubs.erase(rig.A.Pair());
    rig.entity.OnAuthor(&rig.C);
    EXPECT_EQ("", rig.Sent());
    EXPECT_EQ("B", rig.Waiting());
}

TEST(AuthorityTest, SetAuthorityClearsTheDirectFlag)
{
    VSvGameObjEntity entity;
    // Clearing authority leaves the direct flag alone; only setting it clears the flag.
    entity.SetAuthority(false);
    EXPECT_TRUE(entity.IsDirect());
    entity.SetAuthority(true);
    EXPECT_TRUE(entity.HasAuthority());
    EXPECT_FALSE(entity.IsDirect());
}

TEST(AuthorityDeathTest, TheHandlersNeedAnEntitySystem)
{
    VSvGameObjEntity entity;
    RecordingStub stub(245, 1);
    // Without an entity system both handlers fail an assertion naming m_pSystem.
    EXPECT_DEATH(entity.OnQueryAuthor(&stub), "m_pSystem");
    EXPECT_DEATH(entity.OnAuthor(&stub), "m_pSystem");
}

namespace
{
// Hosts the entity system: buffered messages are copied through its factory
// and handed back to it.
class RecordingApp : public TDsApp
{
public:
    RecordingApp()
    {
        // The systems are registered sync first and unregistered in reverse order.
        RegisterSystem(&m_kSync);
        RegisterSystem(&m_kSystem);
    }
    ~RecordingApp() override
    {
        UnregisterSystem(&m_kSystem);
        UnregisterSystem(&m_kSync);
    }
    // Handled messages are only recorded, as (message id, stub) pairs, and always reported as
    // handled.
    bool HandleMsg(TDsMsg* pMsg, TDsStub* pStub) override
    {
        m_kHandled.push_back({pMsg->GetID(), pStub});
        return true;
    }

    StubSyncSystem m_kSync;
    VSvCtEntitySystem m_kSystem;
    std::vector<std::pair<int, TDsStub*>> m_kHandled;
};
} // namespace

TEST(AuthorityTest, BufferedMessagesReachTheApplicationWhenTheAuthorityComes)
{
    CalibrateOnce();
    RecordingApp app;
    ASSERT_TRUE(app.Initialize());
    // B is never added to the sync system, so its buffered message has no stub to return to.
    RecordingStub A(245, 1), B(245, 2), C(229, 3);
    app.m_kSync.Add(A);
    app.m_kSync.Add(C);
    TypedGameEntity entity(6, &app.m_kSystem);
    // The entity system belongs to the app, which is how it finds the app's sync system.
    ASSERT_EQ(&app.m_kSync, entity.GetSyncSystem());
    entity.Register(5);
    entity.SetDirect(false);
    VSvScMsgCreateResult first;
    VSvScMsgRemoveObject second;
    EXPECT_FALSE(entity.AcceptMessage(&first, &A));
    EXPECT_FALSE(entity.AcceptMessage(&second, &B));
    // Each refused message is buffered, duplicates included, giving 3. Only one own request is
    // queued for all of them.
    EXPECT_FALSE(entity.AcceptMessage(&first, &A));
    EXPECT_EQ(3, entity.GetBufferedMessageCount());
    entity.QueueStub(C.GetStubType(), C.StubID());
    EXPECT_TRUE(app.m_kHandled.empty());

    // The own request comes first: the messages of stubs still there are
    // handled in order (B has left), then C gets the authority.
    entity.OnAuthor(&A);
    EXPECT_EQ(0, entity.GetBufferedMessageCount());
    EXPECT_EQ((std::vector<std::pair<int, TDsStub*>>{{ID_OF_VSvScMsgCreateResult, &A},
                                                     {ID_OF_VSvScMsgCreateResult, &A}}),
              app.m_kHandled);
    EXPECT_EQ(std::vector<int>{ID_OF_VSvScMsgAuthor}, C.m_kSent);
    EXPECT_TRUE(entity.GetWaitingStubs().empty());
}
