// Sync objects against a fake sync system and recording peer stubs: type-ids,
// the proxy's connection process, disconnecting, element lists, content
// blocks bit by bit, the received-content hooks and the role switch.
#include "MsgTestSupport.h"
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Sync/TScMsg.h"
#include "Sync/TScString.h"
#include "SyncTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// The writes of the content tests beside the default one (the changed
// elements, by the download levels, with the active flag).
TScWriteOptions WriteFull()
{
    TScWriteOptions kWrite;
    kWrite.bFull = true;
    return kWrite;
}
TScWriteOptions WriteUpload()
{
    TScWriteOptions kWrite;
    kWrite.bDownload = false;
    return kWrite;
}
TScWriteOptions WriteForced()
{
    TScWriteOptions kWrite;
    kWrite.bForce = true;
    return kWrite;
}

// Records each hook it receives as one text line in m_log, so a test can compare the order and
// arguments of the calls with a plain vector.
class RecordingObj : public TScSyncObj
{
public:
    using TScSyncObj::TScSyncObj;
    // Every element of a test object is made on the heap and freed here.
    ~RecordingObj() override
    {
        // Clearing the type-id first takes the object out of the system's registry before its
        // elements are deleted.
        ClearSyncTypeID();
        // Every element came through Own as a new pointer, so each one is deleted once here.
        for (int i = 0; i < GetSyncElementCount(); ++i)
            delete GetSyncElement(i);
    }
    void OnSyncDisconnected(int iReason) override
    {
        m_log.push_back("disconnected " + std::to_string(iReason));
    }
    void OnSyncNotify(uint16_t uTag) override { m_log.push_back("tag " + std::to_string(uTag)); }
    void OnSyncElementChanged(int iIndex, TScElement* pElement) override
    {
        // The previous value is still the one before the update.
        m_log.push_back("element " + std::to_string(iIndex) + (pElement->IsChanged() ? " changed" : " same"));
    }
    void OnSyncActiveChanged(bool bActive) override { m_log.push_back(bActive ? "active" : "inactive"); }
    void OnSwitchSyncRoleFail(int iCode) override
    {
        m_log.push_back("switch failed " + std::to_string(iCode));
    }
    void OnSyncRoleSwitched() override { m_log.push_back("switched"); }
    // Adds the element and hands back a reference, which lets ThreeElements bind its members in
    // the initialiser list.
    template <class E> E& Own(E* p)
    {
        AddSyncElement(p);
        return *p;
    }

    std::vector<std::string> m_log;
};

// An owner object of three elements: 0..5 at level 5, 0..100 at level -10,
// a float 0..10 with error 0.0001 at level 50.
struct ThreeElements
{
    // The elements get indices 0, 1 and 2 in this order. Their widths follow from the ranges: 0..5
    // needs 3 bits and 0..100 needs 7. 0..10 in steps of 0.0001 is 100000 steps, which needs 17
    // bits (2^17 = 131072), and 3.14159 goes out as 31415.
    explicit ThreeElements(RecordingObj& obj)
        : a(obj.Own(new TScInteger(4))), b(obj.Own(new TScInteger(42))), c(obj.Own(new TScFloat(3.14159f)))
    {
        a.SetRange(0, 5, false);
        a.SetSyncLevel(5);
        b.SetRange(0, 100, false);
        b.SetSyncLevel(-10);
        c.SetRange(0, 10, false);
        c.SetError(0.0001f);
        c.SetSyncLevel(50);
    }
    TScInteger& a;
    TScInteger& b;
    TScFloat& c;
};

class SyncObjTest : public testing::Test
{
protected:
    FakeSyncSystem m_system;
    // Two stubs told apart by their second number; tests that need a peer the system does not know
    // make their own.
    FakePeerStub m_peer{7, 3};
    FakePeerStub m_other{7, 4};
    void SetUp() override
    {
        // The fake system can find only stubs added here or later with AddStub.
        m_system.AddStub(m_peer);
        m_system.AddStub(m_other);
    }
};
} // namespace

// A type-id packs the type into the top byte and the id into the low 24 bits: 249 << 24 | 12.
TEST_F(SyncObjTest, TypeIDsRegisterReplaceAndClear)
{
    RecordingObj obj(&m_system);
    obj.SetSyncTypeID(249, 12);
    EXPECT_EQ(uint32_t(obj.SyncTypeID()), 249u << 24 | 12);
    // 249 read as a signed byte is 249 - 256 = -7.
    EXPECT_EQ(obj.GetSyncType(), -7); // shifted as a signed number
    EXPECT_EQ(obj.GetSyncID(), 12);
    EXPECT_EQ(m_system.m_bases.count(obj.SyncTypeID()), 1u);
    // Connecting a peer first gives the change below someone to disconnect from.
    m_system.AddConnectedSyncBase(&obj, m_peer.Pair());

    // A new type-id disconnects from everyone first (a message to each peer).
    obj.SetSyncTypeID(5 << 24 | 99);
    EXPECT_EQ(m_peer.SentIDs(), std::vector<int>{ID_OF_TScMsgDisconnect});
    EXPECT_TRUE(m_system.PeersOf(&obj).empty());
    // Only the new key is registered; the old one was removed.
    EXPECT_EQ(m_system.m_bases.size(), 1u);
    EXPECT_EQ(m_system.m_bases.begin()->first, 5 << 24 | 99);
    obj.ClearSyncTypeID();
    EXPECT_TRUE(m_system.m_bases.empty());
    // A cleared object reads back 0.
    EXPECT_EQ(obj.SyncTypeID(), 0);
}

// Once the system pointer is cleared, destroying a base must make no further call into the system.
TEST_F(SyncObjTest, ABaseThatOutlivesItsSystemGoesWithoutCallingIt)
{
    auto* pObj = new RecordingObj(&m_system);
    pObj->SetSyncTypeID(1, 1);
    pObj->SetSyncSystem(nullptr); // what the system's destructor does
    // m_iCalls counts calls into the fake system, so an unchanged count shows the destructor made
    // none.
    const int iCalls = m_system.m_iCalls;
    delete pObj;
    EXPECT_EQ(m_system.m_iCalls, iCalls);
}

TEST_F(SyncObjTest, TypeIDAssertions)
{
    // The threadsafe style re-executes the test binary for each death test, so the child starts
    // without the parent's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    RecordingObj obj(&m_system);
    RecordingObj orphan(nullptr);
    // The text each child must print names the assertion that failed.
    EXPECT_DEATH(orphan.SetSyncTypeID(1, 1), "m_pSyncSystem");
    // 0 with 0 is the one pair refused although both values are in range; it is the value
    // ClearSyncTypeID leaves behind.
    EXPECT_DEATH(obj.SetSyncTypeID(0, 0), "iSyncType != 0 \\|\\| iSyncID != 0");
    // 256 is one past what the top byte holds.
    EXPECT_DEATH(obj.SetSyncTypeID(256, 1), "iSyncType >= 0 && iSyncType <= TScBase::MAX_SYNCBASE_TYPE");
    // 1 << 24 is one past what the low 24 bits hold.
    EXPECT_DEATH(obj.SetSyncTypeID(1, 1 << 24), "iSyncID >= 0 && iSyncID <= TScBase::MAX_SYNCBASE_ID");
}

TEST_F(SyncObjTest, AProxyConnectsRetriesEveryTwoSecondsAndGivesUpAfterSixHours)
{
    FakePeerStub absent(9, 9); // not known to the system yet
    RecordingObj obj(&m_system);
    obj.SetSyncTypeID(3, 3);
    // Connect only starts the process: the object becomes a proxy in requesting state and is
    // listed as connecting, and each _ConnectProcess call then adds its seconds.
    ASSERT_TRUE(obj.Connect(absent.Pair(), 0));
    EXPECT_TRUE(obj.IsProxy());
    EXPECT_EQ(obj.GetConnectionState(), CON_STATE_REQUESTING);
    EXPECT_EQ(m_system.m_connecting.count(&obj), 1u);
    obj._ConnectProcess(0, 0.5f); // first attempt at once: no stub
    EXPECT_EQ(obj.GetConnectionState(), CON_STATE_REQUESTING);
    m_system.AddStub(absent);
    absent.m_bFailSends = true;
    obj._ConnectProcess(0, 1.5f); // 1.5 s of the 2 s
    EXPECT_TRUE(absent.m_sent.empty());
    // 0.5 s more makes 2 s, so a send is tried; the failed send still reaches the stub's record
    // but leaves the state at requesting.
    obj._ConnectProcess(0, 0.5f); // a failed send
    EXPECT_EQ(absent.SentIDs(), std::vector<int>{ID_OF_TScMsgConnect});
    EXPECT_EQ(obj.GetConnectionState(), CON_STATE_REQUESTING);
    absent.m_bFailSends = false;
    // Another 2 s bring another try, which succeeds this time.
    obj._ConnectProcess(0, 2.0f);
    EXPECT_EQ(obj.GetConnectionState(), CON_STATE_CONNECTING);
    // The connect body carries the type-id 3 << 24 | 3, the levels 100 and 0, and the counter
    // 0xFFFF.
    EXPECT_EQ(absent.m_sent.back().sBody, Fields({{3u << 24 | 3, 32}, {100, 7}, {0, 7}, {0xFFFF, 16}}));
    EXPECT_TRUE(absent.m_sent.back().bGuaranteed);
    EXPECT_TRUE(m_system.IsConnectedThrough(&obj, absent.Pair()));

    // Still connecting after six hours: reason 1, not sent.
    MsgReportRecorder reports;
    // 21590 s still leave the object connecting; the 10 s after them pass the 21600 s that the
    // report names.
    obj._ConnectProcess(0, 21590.0f);
    EXPECT_EQ(obj.GetConnectionState(), CON_STATE_CONNECTING);
    obj._ConnectProcess(0, 10.0f);
    EXPECT_TRUE(
        reports.Has("SyncObj", "Connecting time is over 21600.000000 second, set disconnect(timeout..)"));
    EXPECT_EQ(obj.GetConnectionState(), CON_STATE_DISCONNECTED);
    // The timeout reaches the object's hook with reason 1, leaves it an owner and takes it off the
    // connecting list.
    EXPECT_EQ(obj.m_log, std::vector<std::string>{"disconnected 1"});
    EXPECT_FALSE(obj.IsProxy());
    EXPECT_EQ(m_system.m_connecting.count(&obj), 0u);
    // Two messages, the failed and the successful connect: the timeout sends nothing.
    EXPECT_EQ(absent.m_sent.size(), 2u);
}

// Each row sets up a proxy (through m_peer) or an owner (seen by both stubs) and calls Disconnect
// with reason 3 and the row's send, notify, stub and all flags. It then checks the messages each
// stub got, whether each view remains, and the state, the role and whether the hook ran.
TEST_F(SyncObjTest, DisconnectSendsDropsAndChangesRoleAsAsked)
{
    enum
    {
        NONE,
        CONNECT_STUB,
        OTHER_STUB
    };
    struct Case
    {
        bool bProxy, bSend, bNotify;
        int iStub;
        bool bAll;
        // Expected counts of disconnect messages to m_peer and to m_other.
        int iToPeer, iToOther; // disconnect messages
        // Whether the system still has a view of the object through m_peer and through m_other.
        bool bPeerView, bOtherView;
        int iState, iRole;
        bool bNotified;
    };
    const Case cases[] = {
        // A proxy leaving its owner.
        {true, true, true, NONE, false, 1, 0, false, false, CON_STATE_DISCONNECTED, SYNC_ROLE_OWNER, true},
        {true, false, false, NONE, false, 0, 0, false, false, CON_STATE_DISCONNECTED, SYNC_ROLE_OWNER, false},
        // Sent to the connect stub: no connect stub left, still a proxy.
        {true, true, false, CONNECT_STUB, false, 1, 0, false, false, CON_STATE_DISCONNECTED, SYNC_ROLE_PROXY,
         false},
        // Told by the owner's stub (a received 118/2): an owner again.
        {true, false, true, CONNECT_STUB, false, 0, 0, false, false, CON_STATE_DISCONNECTED, SYNC_ROLE_OWNER,
         true},
        {true, true, true, NONE, true, 1, 0, false, false, CON_STATE_DISCONNECTED, SYNC_ROLE_OWNER, true},
        // An owner: one peer; every peer is told, but only "all" drops the views.
        {false, true, true, OTHER_STUB, false, 0, 1, true, false, CON_STATE_DISCONNECTED, SYNC_ROLE_OWNER,
         false},
        {false, true, true, NONE, false, 1, 1, true, true, CON_STATE_DISCONNECTED, SYNC_ROLE_OWNER, false},
        {false, true, true, NONE, true, 1, 1, false, false, CON_STATE_DISCONNECTED, SYNC_ROLE_OWNER, false},
    };
    int k = 0;
    for (const Case& c : cases)
    {
        // The trace shows the row index before k is increased, so row 0 uses id 1 and the ids run
        // from 4 << 24 | 1 to 4 << 24 | 8.
        SCOPED_TRACE(k++);
        m_peer.m_sent.clear();
        m_other.m_sent.clear();
        RecordingObj obj(&m_system);
        obj.SetSyncTypeID(4, k);
        if (c.bProxy)
        {
            obj.Connect(m_peer.Pair(), 0);
            obj._ConnectProcess(0, 0);
            obj.SetConnectionState(CON_STATE_CONNECTED);
        }
        else
        {
            m_system.AddConnectedSyncBase(&obj, m_peer.Pair());
            m_system.AddConnectedSyncBase(&obj, m_other.Pair());
        }
        // Drops the connect message from the setup, so only disconnect messages are counted.
        m_peer.m_sent.clear();
        // Maps the row's stub choice to a stub or to nullptr.
        FakePeerStub* pStub = c.iStub == CONNECT_STUB ? &m_peer : c.iStub == OTHER_STUB ? &m_other : nullptr;
        obj.Disconnect(3, c.bSend, c.bNotify, pStub, c.bAll);
        EXPECT_EQ(m_peer.m_sent.size(), size_t(c.iToPeer));
        EXPECT_EQ(m_other.m_sent.size(), size_t(c.iToOther));
        EXPECT_EQ(m_system.IsConnectedThrough(&obj, m_peer.Pair()), c.bPeerView);
        EXPECT_EQ(m_system.IsConnectedThrough(&obj, m_other.Pair()), c.bOtherView);
        EXPECT_EQ(obj.GetConnectionState(), c.iState);
        EXPECT_EQ(obj.GetSyncRole(), c.iRole);
        EXPECT_EQ(obj.m_log.size(), c.bNotified ? 1u : 0u);
        if (!m_peer.m_sent.empty())
        {
            // The disconnect body is the row's type-id, a 4-bit field of 0 and the counter 0xFFFF,
            // 52 bits in all.
            EXPECT_EQ(m_peer.m_sent[0].sBody, Fields({{uint64_t(4 << 24 | k), 32}, {0, 4}, {0xFFFF, 16}}));
        }
    }
}

// A proxy built from an owner's element list gets elements with the same class, value, level,
// width and id, and the proxy owns them.
TEST_F(SyncObjTest, ElementListsRoundTripIntoIdenticalElements)
{
    RecordingObj owner(&m_system);
    ThreeElements e(owner);
    auto& s = owner.Own(new TScString("hello", 20));
    s.SetElementID(77);
    e.c = 2.5f; // on the float's grid, so that it travels back unchanged
    TUtMemoryStream stream(256);
    ASSERT_TRUE(owner.SerializeSyncElementList(stream, true, true));
    stream.SetBitPos(0);
    RecordingObj proxy(&m_system);
    ASSERT_TRUE(proxy.UnSerializeSyncElementList(stream));
    ASSERT_EQ(proxy.GetSyncElementCount(), 4);
    EXPECT_EQ(static_cast<TScInteger*>(proxy.GetSyncElement(1))->GetValue(), 42);
    EXPECT_EQ(proxy.GetSyncElement(1)->GetSyncLevel(), -10);
    // 17 bits, the width derived for 0..10 with error 0.0001.
    EXPECT_EQ(static_cast<TScFloat*>(proxy.GetSyncElement(2))->GetBitLength(), 17);
    // The string is found by its id 77 together with its type.
    EXPECT_EQ(proxy.FindSyncElement(77, TScElement::TYPE_STRING), proxy.GetSyncElement(3));
    EXPECT_EQ(static_cast<TScString*>(proxy.GetSyncElement(3))->GetMaxLength(), 20);
    // Four elements still use a 3-bit index, just as three do in the content tests.
    EXPECT_EQ(proxy.GetElementIndexBits(), 3);
    EXPECT_EQ(proxy.GetSyncElement(0)->GetOwner(), &proxy);

    // Written again, the proxy's list is the owner's bit for bit.
    TUtMemoryStream again(256);
    ASSERT_TRUE(proxy.SerializeSyncElementList(again, true, true));
    EXPECT_EQ(StreamBits(again), StreamBits(stream));
}

TEST_F(SyncObjTest, ABadElementListFailsTheRead)
{
    MsgReportRecorder reports;
    // Type codes 0 and 5 to 7.
    for (int iType : {0, 5, 7})
    {
        // Each stream declares one element and then gives a 3-bit type code that no element has.
        TUtMemoryStream s(16);
        s.WriteInt(1, 32);
        s.WriteInt(iType, 3);
        s.SetBitPos(0);
        RecordingObj obj(&m_system);
        EXPECT_FALSE(obj.UnSerializeSyncElementList(s));
        // A failed read leaves no elements behind.
        EXPECT_EQ(obj.GetSyncElementCount(), 0);
    }
    // A count the bits left cannot hold.
    TUtMemoryStream huge(16);
    // -1 written in 32 bits sets every bit, a count far larger than the rest of the stream could
    // hold.
    huge.WriteInt(-1, 32);
    huge.SetBitPos(0);
    RecordingObj obj(&m_system);
    EXPECT_FALSE(obj.UnSerializeSyncElementList(huge));

    // Text elements of 32 bits each: the estimate passes 14336 bytes with the 2606th.
    TScString one("", 0);
    // 3000 is more than the 2605 elements that fit under the limit.
    const int kMany = 3000;
    TUtMemoryStream list(kMany * 14 + 64);
    list.WriteInt(kMany, 32);
    for (int i = 0; i < kMany; ++i)
    {
        list.WriteInt(TScElement::TYPE_STRING, 3);
        // Each element is preceded by its type code, as the list reader expects.
        ASSERT_TRUE(one.SerializeAllTo(list, true, false));
    }
    list.SetBitPos(0);
    RecordingObj proxy(&m_system);
    EXPECT_FALSE(proxy.UnSerializeSyncElementList(list));
    // The 2605 elements read before the failing one are kept.
    EXPECT_EQ(proxy.GetSyncElementCount(), 2605);
    // bits / 8 + 1 counts the kept elements' bits as bytes plus one, and that total must stay
    // within MAX_CONTENT_BYTES.
    EXPECT_LE(proxy.GetAllElementsMaxBits() / 8 + 1, TScSyncObj::MAX_CONTENT_BYTES);
}

// Writes the owner's three elements for one view under each option set and compares the bits. The
// full form is the count followed by the values in index order. The changed form gives an index
// and a value for each entry, and the active flag travels as a final bit or entry.
TEST_F(SyncObjTest, ContentBlocksMatchTheirBits)
{
    RecordingObj owner(&m_system);
    owner.SetSyncTypeID(1, 1);
    ThreeElements e(owner);
    ASSERT_EQ(owner.GetElementIndexBits(), 3);
    auto* pView = static_cast<TScConnectedSyncObj*>(m_system.AddConnectedSyncBase(&owner, m_peer.Pair()));
    // Download level 100 covers all three positive levels, and upload level 10 covers b at -10.
    pView->SetSyncLevels(100, 10);
    // 4 in 3 bits, 42 in 7 bits, and 31415 (3.14159 on the float's grid) in 17 bits.
    const std::string sValues = Field(4, 3) + Field(42, 7) + Field(31415, 17);

    TUtMemoryStream full(64);
    ASSERT_TRUE(owner.WriteContent(&full, pView, WriteFull()));
    // Count 3, the three values, then the active bit 1.
    EXPECT_EQ(StreamBits(full), Field(3, 3) + sValues + "1");

    // Nothing changed since: an empty changed block.
    TUtMemoryStream none(64);
    // After the full write, the changed form finds nothing left to send.
    ASSERT_TRUE(owner.WriteContent(&none, pView, TScWriteOptions()));
    EXPECT_EQ(StreamBits(none), Field(0, 3));

    e.b = 43;
    TUtMemoryStream changed(64);
    ASSERT_TRUE(owner.WriteContent(&changed, pView, TScWriteOptions()));
    // Count 1, then index 1 and b's new value 43.
    EXPECT_EQ(StreamBits(changed), Field(1, 3) + Field(1, 3) + Field(43, 7));

    // Uploads carry only negative levels within the view's upload level.
    e.a = 1;
    e.b = 44;
    TUtMemoryStream upload(64);
    ASSERT_TRUE(owner.WriteContent(&upload, pView, WriteUpload()));
    EXPECT_EQ(StreamBits(upload), Field(1, 3) + Field(1, 3) + Field(44, 7));

    // An inactive view gets no elements, only the active-flag entry (index 3).
    pView->SetActive(false);
    // c's change is held back while the view is inactive.
    e.c = 1.0f;
    TUtMemoryStream inactive(64);
    ASSERT_TRUE(owner.WriteContent(&inactive, pView, TScWriteOptions()));
    // Count 1, then index 3 with flag 0.
    EXPECT_EQ(StreamBits(inactive), Field(1, 3) + Field(3, 3) + "0");
    // Forced, the changed elements go anyway.
    pView->SetActive(true);
    TUtMemoryStream forced(64);
    ASSERT_TRUE(owner.WriteContent(&forced, pView, WriteForced()));
    // Count 3: a at index 0 with 1, c at index 2 with 10000 (1.0 / 0.0001), and index 3 with flag
    // 1 now that the view is active again. b is absent because it already went with the upload.
    EXPECT_EQ(StreamBits(forced),
              Field(3, 3) + Field(0, 3) + Field(1, 3) + Field(2, 3) + Field(10000, 17) + Field(3, 3) + "1");

    // A lower download level selects fewer elements for the full form.
    pView->SetSyncLevels(5, 0);
    TUtMemoryStream low(64);
    ASSERT_TRUE(owner.WriteContent(&low, pView, WriteFull()));
    // Count 1, a's value 1, then the active bit.
    EXPECT_EQ(StreamBits(low), Field(1, 3) + Field(1, 3) + "1");
}

// With no elements the index takes 0 bits. The full form is therefore the active bit alone, and an
// active change, which needs an index entry, cannot be written.
TEST_F(SyncObjTest, AnObjectWithoutElementsCannotSendAnActiveChange)
{
    RecordingObj empty(&m_system);
    empty.SetSyncTypeID(1, 2);
    EXPECT_EQ(empty.GetElementIndexBits(), 0);
    auto* pView = static_cast<TScConnectedSyncObj*>(m_system.AddConnectedSyncBase(&empty, m_peer.Pair()));
    TUtMemoryStream full(8);
    ASSERT_TRUE(empty.WriteContent(&full, pView, WriteFull()));
    EXPECT_EQ(StreamBits(full), "1");
    pView->SetActive(false);
    MsgReportRecorder reports;
    TUtMemoryStream changed(8);
    EXPECT_FALSE(empty.WriteContent(&changed, pView, TScWriteOptions()));
}

// The proxy copies the owner's element list, then reads the owner's blocks through its own view;
// values land first, and the hooks run later from ApplyReceivedContent.
TEST_F(SyncObjTest, AProxyReadsTheOwnersContentAndAppliesItsHooksInOrder)
{
    RecordingObj owner(&m_system);
    owner.SetSyncTypeID(1, 3);
    ThreeElements e(owner);
    e.a.SetNotifyTag(9);
    auto* pOwnerView =
        static_cast<TScConnectedSyncObj*>(m_system.AddConnectedSyncBase(&owner, m_peer.Pair()));
    pOwnerView->SetSyncLevels(100, 10);

    RecordingObj proxy(&m_system);
    TUtMemoryStream list(256);
    ASSERT_TRUE(owner.SerializeSyncElementList(list, true, false));
    list.SetBitPos(0);
    ASSERT_TRUE(proxy.UnSerializeSyncElementList(list));
    // The proxy's own id, 1 and 4, is the one the mismatch report names.
    proxy.SetSyncTypeID(1, 4);
    auto* pProxyView =
        static_cast<TScConnectedSyncObj*>(m_system.AddConnectedSyncBase(&proxy, m_other.Pair()));
    // At level 40 the proxy selects a (5) and b (-10) but not c (50), while the owner wrote all 3
    // elements.
    pProxyView->SetSyncLevels(40, 10);

    // The full form must match the proxy's own selection: 2 of 3 at level 40.
    TUtMemoryStream full(64);
    ASSERT_TRUE(owner.WriteContent(&full, pOwnerView, WriteFull()));
    full.SetBitPos(0);
    MsgReportRecorder reports;
    // The full block is read with true here and the changed blocks with false below; the counts
    // disagree, so the read fails with a report showing 2 against 3.
    EXPECT_FALSE(proxy.ReadContent(&full, pProxyView, true, true));
    EXPECT_TRUE(reports.Has("TScSyncObj::_ReadAllContentToStream() error!",
                            "SyncElement size mismatch in syncObj(type:1,id:4 c(2) w(3)"));
    // With the proxy's level back at 100 the selections agree and the read succeeds.
    pProxyView->SetSyncLevels(100, 10);
    full.SetBitPos(0);
    ASSERT_TRUE(proxy.ReadContent(&full, pProxyView, true, true));
    EXPECT_EQ(static_cast<TScInteger*>(proxy.GetSyncElement(1))->GetValue(), 42);

    // Changed: the float is above the proxy view's level now and is consumed, not applied.
    e.a = 2;
    e.b = 50;
    e.c = 5.0f;
    TUtMemoryStream changed(64);
    ASSERT_TRUE(owner.WriteContent(&changed, pOwnerView, TScWriteOptions()));
    changed.SetBitPos(0);
    pProxyView->SetSyncLevels(40, 10);
    ASSERT_TRUE(proxy.ReadContent(&changed, pProxyView, false, true));
    // The whole block is consumed, the float's 17 bits included, so a following block would start
    // at the right bit.
    EXPECT_EQ(uint32_t(changed.GetPos()), changed.GetBitSize());
    EXPECT_EQ(static_cast<TScInteger*>(proxy.GetSyncElement(0))->GetValue(), 2);
    EXPECT_EQ(static_cast<TScInteger*>(proxy.GetSyncElement(1))->GetValue(), 50);
    EXPECT_NE(static_cast<TScFloat*>(proxy.GetSyncElement(2))->GetValue(), 5.0f);

    // Applied from this peer: not echoed back to it.
    TUtMemoryStream echo(64);
    ASSERT_TRUE(proxy.WriteContent(&echo, pProxyView, WriteUpload()));
    // An empty changed block: count 0 in 3 bits.
    EXPECT_EQ(StreamBits(echo), Field(0, 3));

    // An active change arrives; hooks: elements, then tags, then the active flag.
    pOwnerView->SetActive(false);
    TUtMemoryStream off(64);
    ASSERT_TRUE(owner.WriteContent(&off, pOwnerView, TScWriteOptions()));
    off.SetBitPos(0);
    ASSERT_TRUE(proxy.ReadContent(&off, pProxyView, false, true));
    // The values read so far are applied now. b's change gives the element hook, a (tagged 9)
    // gives the tag hook instead of an element entry, and the flag comes last.
    proxy.ApplyReceivedContent();
    EXPECT_EQ(proxy.m_log, (std::vector<std::string>{"element 1 changed", "tag 9", "inactive"}));
    // Applying clears the changed mark.
    EXPECT_FALSE(proxy.GetSyncElement(1)->IsChanged());
    EXPECT_FALSE(proxy.IsActive());

    // An index without an element fails with the warning.
    TUtMemoryStream bad(8);
    // Count 1, then index 5, which none of the three elements has although 3 bits can hold it.
    bad.WriteInt(1, 3);
    bad.WriteInt(5, 3);
    bad.SetBitPos(0);
    reports.Clear();
    EXPECT_FALSE(proxy.ReadContent(&bad, pProxyView, false, true));
    EXPECT_TRUE(reports.Has("TScSyncObj::ReadContentFromStream() warning!",
                            "can't find syncElement idx: 5 in syncOBJ(type:1, id:4)"));
}

// The owner starts a switch towards a peer and waits for an answer, while a proxy asks through its
// connect stub. GetSwitchState goes through 1 and 2 on the owner side and 3 and 4 on the proxy
// side, and returns to 0 when the switch ends or fails.
TEST_F(SyncObjTest, RoleSwitchStatesErrorsAndTheOwnersWait)
{
    RecordingObj owner(&m_system);
    owner.SetSyncTypeID(2, 1);
    ASSERT_TRUE(owner.SwitchSyncRoleToOwner(m_peer.Pair(), 60, 5));
    EXPECT_EQ(owner.GetSwitchState(), 1);
    // A second request while one is running is refused.
    EXPECT_FALSE(owner.SwitchSyncRoleToOwner(m_peer.Pair(), 60, 5));
    owner._SwitchSyncRoleProcess(0, 0.1f);
    EXPECT_EQ(owner.GetSwitchState(), 2);
    EXPECT_EQ(m_peer.SentIDs(), std::vector<int>{ID_OF_TScMsgSwitchSyncRoleFromOwner});
    // The two numbers of the request fill the 7-bit level fields of the connect layout, with
    // counter 0.
    EXPECT_EQ(m_peer.m_sent[0].sBody, Fields({{2u << 24 | 1, 32}, {60, 7}, {5, 7}, {0, 16}}));
    // 0.1 + 299 s stay under the wait; one more second ends it with code 1, whose text is "Start
    // from owner waiting timeout !".
    owner._SwitchSyncRoleProcess(0, 299.0f);
    EXPECT_TRUE(owner.m_log.empty());
    owner._SwitchSyncRoleProcess(0, 1.0f);
    EXPECT_EQ(owner.m_log, std::vector<std::string>{"switch failed 1"});
    EXPECT_EQ(owner.GetSwitchState(), 0); // free to switch again
    // A finished or failed switch leaves the system's switching list.
    EXPECT_TRUE(m_system.m_switching.empty());

    // A switch peer that is gone: error 2.
    owner.m_log.clear();
    // 9, 9 names no stub the system knows, so the next step fails with code 2, "SyncRole Stub not
    // found when switch SyncRole !".
    ASSERT_TRUE(owner.SwitchSyncRoleToOwner(TUtIntTypeIntID(9, 9), 100, 0));
    owner._SwitchSyncRoleProcess(0, 0);
    EXPECT_EQ(owner.m_log, std::vector<std::string>{"switch failed 2"});

    // A proxy: only while connected, through its connect stub.
    RecordingObj proxy(&m_system);
    proxy.SetSyncTypeID(2, 2);
    MsgReportRecorder reports;
    proxy.Connect(m_other.Pair(), 5);
    // The proxy is still requesting, so the request is refused with a warning.
    EXPECT_FALSE(proxy.SwitchSyncRoleToOwner(TUtIntTypeIntID(), 100, 0));
    EXPECT_TRUE(reports.Has("TScSyncObj::SwitchSyncRoleToOwner() warning!",
                            "You must switch SyncRole in connected state !"));
    proxy._ConnectProcess(0, 5);
    // The empty pair is accepted; the request goes through the connect stub, m_other.
    ASSERT_TRUE(proxy.SwitchSyncRoleToOwner(TUtIntTypeIntID(), 100, 0));
    EXPECT_EQ(proxy.GetSwitchState(), 3);
    proxy._SwitchSyncRoleProcess(0, 0);
    EXPECT_EQ(proxy.GetSwitchState(), 4);
    EXPECT_EQ(m_other.SentIDs().back(), ID_OF_TScMsgSwitchSyncRoleFromProxy);
    // The owner's answer makes it the owner.
    proxy.SwitchSyncRole(SYNC_ROLE_OWNER, TUtIntTypeIntID(), 0, 0, m_system.ViewOf(m_other, proxy));
    EXPECT_FALSE(proxy.IsProxy());
    EXPECT_EQ(proxy.GetSwitchState(), 0);
    EXPECT_EQ(proxy.m_log.back(), "switched");
    EXPECT_EQ(m_system.ViewOf(m_other, proxy)->GetDownloadLevel(), 100);

    // A proxy whose connect stub went: error 3.
    FakePeerStub gone(8, 8);
    RecordingObj lost(&m_system);
    lost.SetSyncTypeID(2, 3);
    m_system.AddStub(gone);
    lost.Connect(gone.Pair(), 0);
    lost._ConnectProcess(0, 0);
    ASSERT_TRUE(lost.SwitchSyncRoleToOwner(gone.Pair(), 100, 0));
    // Removing the stub after the request makes the next step fail with code 3, "Connect Stub not
    // found when switch SyncRole !".
    m_system.m_stubs.erase(gone.Pair());
    lost._SwitchSyncRoleProcess(0, 0);
    EXPECT_EQ(lost.m_log, std::vector<std::string>{"switch failed 3"});
}

// A view keeps one entry per element of its object; Reset with true recounts after an element is
// added.
TEST(SyncViewTest, ViewsCountElementsAndUndoSentCounts)
{
    FakeSyncSystem system;
    RecordingObj obj(&system);
    obj.SetSyncTypeID(1, 9);
    obj.Own(new TScInteger(1));
    TScConnectedSyncObj view(&obj);
    EXPECT_EQ(view.GetElementCount(), 1);
    obj.Own(new TScInteger(2));
    view.Reset(&obj, true);
    EXPECT_EQ(view.GetElementCount(), 2);
    view.GetElement(0)->MarkSent(0);
    view.GetElement(1)->MarkSent(7);
    // Undoing steps each sent count back by one: 7 becomes 6, and 0 wraps to 65529.
    view.UndoAllSent();
    EXPECT_EQ(view.GetElement(0)->GetLastSent(), 65529);
    EXPECT_EQ(view.GetElement(1)->GetLastSent(), 6);

    // Erasing a key that was only inserted cancels the insert but records the erase; inserting it
    // again cancels the erase and records the insert.
    TScConnectedSyncMap map(&obj);
    map.AddInserted(7);
    map.AddErased(7);
    EXPECT_TRUE(map.Inserted().empty());
    EXPECT_EQ(map.Erased().count(7), 1u);
    map.AddInserted(7);
    EXPECT_TRUE(map.Erased().empty());
    EXPECT_EQ(map.Inserted().count(7), 1u);
}
