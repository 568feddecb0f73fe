// The fixed messages of system 118: keys, names, bodies bit by bit, the
// round trip through a factory, and the switch-role result texts.
#include "MsgTestSupport.h"
#include "Sync/TScMsg.h"
#include "Distributed/TUtSerialFactEntry.h"

#include <functional>
#include <memory>

namespace
{
// Knows exactly the nine classes the tests write, so every key that RoundTrip or
// AShortBodyFailsTheMessage reads back maps to one of these entries.
class SyncMsgFactory : public TDsSerializableFactory
{
public:
    SyncMsgFactory()
    {
        // The range takes every system id from 0 and message ids from 1 up to their maxima, so
        // system 118 with ids 1 to 103 falls inside it.
        SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgConnect>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgDisconnect>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSyncLevelChanged>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFromOwner>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFromProxy>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFailRslt>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMapMsgConnect>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMapMsgConnected>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<TScMapMsgDisconnect>());
    }
};

// Writes the message with its key, reads it back through the factory and
// answers the body's bits.
std::unique_ptr<TDsMsg> RoundTrip(TDsMsg& msg, std::string& sBody)
{
    // One stream serves both directions: it is written here, rewound to bit 0 below, then read by
    // the factory.
    TUtMemoryStream s(64);
    EXPECT_TRUE(msg.SerializeWithKey(s));
    EXPECT_FALSE(s.GetCheckedMode());
    const std::string sAll = StreamBits(s);
    // The key occupies the first 16 bits: 118 << 9 is 60416, so message 9 has key 60425, and even
    // id 511 would stay below 65536.
    EXPECT_EQ(sAll.substr(0, 16), Field(uint64_t(msg.GetKey()), 16));
    // Everything after the key is the body, which the tests compare with their Fields strings.
    sBody = sAll.substr(16);
    // Rewinding to bit 0 makes UnSerialize start at the key, which it needs to pick the factory
    // entry.
    s.SetBitPos(0);
    SyncMsgFactory factory;
    // Starts true so that the check below passes only if UnSerialize clears it.
    bool bError = true;
    std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(s, factory, true, bError));
    EXPECT_FALSE(bError);
    // Equal position and bit size mean the read took exactly the bits the write produced, with
    // none left over and none read past the end.
    EXPECT_EQ(uint32_t(s.GetPos()), s.GetBitSize());
    return pBack;
}

// Yields nullptr when the rebuilt message is of another class, and every check in the table treats
// that as a failure.
template <class Msg> Msg* As(const std::unique_ptr<TDsMsg>& p)
{
    return dynamic_cast<Msg*>(p.get());
}

// Values near the edges of their fields: 100 in 7 bits (at most 127), 65530 in 16 bits, and a
// type-id with its top byte set, so a narrowed or truncated field would change the bits.
template <class Msg> void FillConnect(Msg& m)
{
    m.m_uSyncTypeID = 0xFA000123u;
    m.m_iSyncLevelDL = 100;
    m.m_iSyncLevelUL = 3;
    m.m_uChangeCounter = 65530;
}

// Shared by the four classes whose body has the connect layout; a null pointer from As makes it
// false.
template <class Msg> bool SameConnect(const Msg* p)
{
    return p != nullptr && p->m_uSyncTypeID == 0xFA000123u && p->m_iSyncLevelDL == 100 &&
           p->m_iSyncLevelUL == 3 && p->m_uChangeCounter == 65530;
}

// 32 + 7 + 7 + 16 = 62 bits, the width given for ids 1, 6, 7 and 8.
const std::string kConnectBody = Fields({{0xFA000123u, 32}, {100, 7}, {3, 7}, {65530, 16}});
} // namespace

// For each message, the class fixes system 118, its id, a key of (118 << 9) | id and its name. Its
// body must match the expected bits in content and width, and it must come back as an equal
// object.
TEST(SyncMsgTest, TheNineFixedBodiesHaveTheirWidthsAndRoundTrip)
{
    struct Case
    {
        // Returns a new heap message, which the loop takes into a unique_ptr.
        std::function<TDsMsg*()> make;
        int iID;
        const char* pcName;
        std::string sBody;
        // Checks the rebuilt message field by field and returns false when the class read back
        // differs.
        std::function<bool(const std::unique_ptr<TDsMsg>&)> same;
    };
    const Case cases[] = {
        {[]
         {
             auto* m = new TScMsgConnect;
             FillConnect(*m);
             return m;
         },
         1, "TScMsgConnect", kConnectBody,
         [](const std::unique_ptr<TDsMsg>& p) { return SameConnect(As<TScMsgConnect>(p)); }},
        {[]
         {
             auto* m = new TScMsgDisconnect;
             m->m_uSyncTypeID = 7;
             m->m_iReason = 2;
             // All ones in the 16-bit change counter.
             m->m_uChangeCounter = 0xFFFF;
             return m;
         },
         2, "TScMsgDisconnect", Fields({{7, 32}, {2, 4}, {0xFFFF, 16}}),
         [](const std::unique_ptr<TDsMsg>& p)
         {
             auto* m = As<TScMsgDisconnect>(p);
             return m && m->m_uSyncTypeID == 7 && m->m_iReason == 2 && m->m_uChangeCounter == 0xFFFF;
         }},
        {[]
         {
             auto* m = new TScMsgSyncLevelChanged;
             FillConnect(*m);
             return m;
         },
         6, "TScMsgSyncLevelChanged", kConnectBody,
         [](const std::unique_ptr<TDsMsg>& p) { return SameConnect(As<TScMsgSyncLevelChanged>(p)); }},
        {[]
         {
             auto* m = new TScMsgSwitchSyncRoleFromOwner;
             FillConnect(*m);
             return m;
         },
         7, "TScMsgSwitchSyncRoleFromOwner", kConnectBody,
         [](const std::unique_ptr<TDsMsg>& p) { return SameConnect(As<TScMsgSwitchSyncRoleFromOwner>(p)); }},
        {[]
         {
             auto* m = new TScMsgSwitchSyncRoleFromProxy;
             FillConnect(*m);
             return m;
         },
         8, "TScMsgSwitchSyncRoleFromProxy", kConnectBody,
         [](const std::unique_ptr<TDsMsg>& p) { return SameConnect(As<TScMsgSwitchSyncRoleFromProxy>(p)); }},
        {[]
         {
             auto* m = new TScMsgSwitchSyncRoleFailRslt;
             m->m_uSyncTypeID = 0x01000002u;
             // This is written as 6 in the 4-bit error field, the code whose text is "Sent to a
             // Owner but it's not !".
             m->m_iErrorCode = SW_SR_NOT_OWNER;
             return m;
         },
         9, "TScMsgSwitchSyncRoleFailRslt", Fields({{0x01000002u, 32}, {6, 4}}),
         [](const std::unique_ptr<TDsMsg>& p)
         {
             auto* m = As<TScMsgSwitchSyncRoleFailRslt>(p);
             return m && m->m_uSyncTypeID == 0x01000002u && m->m_iErrorCode == 6;
         }},
        {[]
         {
             auto* m = new TScMapMsgConnect;
             m->m_uSyncTypeID = 0xFE000001u;
             m->m_uChangeCounter = 12;
             return m;
         },
         101, "TScMapMsgConnect", Fields({{0xFE000001u, 32}, {12, 16}}),
         [](const std::unique_ptr<TDsMsg>& p)
         {
             auto* m = As<TScMapMsgConnect>(p);
             return m && m->m_uSyncTypeID == 0xFE000001u && m->m_uChangeCounter == 12;
         }},
        {[]
         {
             auto* m = new TScMapMsgConnected;
             m->m_uSyncTypeID = 0xFE000001u;
             return m;
         },
         102, "TScMapMsgConnected", Field(0xFE000001u, 32),
         [](const std::unique_ptr<TDsMsg>& p)
         {
             auto* m = As<TScMapMsgConnected>(p);
             return m && m->m_uSyncTypeID == 0xFE000001u;
         }},
        {[]
         {
             auto* m = new TScMapMsgDisconnect;
             m->m_uSyncTypeID = 0xFE000001u;
             m->m_uChangeCounter = 0;
             m->m_iReason = 5; // an owner's refusal; not on the wire
             return m;
         },
         103, "TScMapMsgDisconnect", Fields({{0xFE000001u, 32}, {0, 16}}),
         [](const std::unique_ptr<TDsMsg>& p)
         {
             auto* m = As<TScMapMsgDisconnect>(p);
             // The reason was not written, so the rebuilt message holds 0 instead of the 5 set
             // before writing.
             return m && m->m_uSyncTypeID == 0xFE000001u && m->m_uChangeCounter == 0 && m->m_iReason == 0;
         }},
    };
    // Body widths in the order of the cases: 62 = 32 + 7 + 7 + 16, 52 = 32 + 4 + 16, 36 = 32 + 4,
    // 48 = 32 + 16, and 32 for the type-id alone.
    const size_t widths[] = {62, 52, 62, 62, 62, 36, 48, 32, 48};
    // Nine, the number of entries in both arrays.
    for (size_t k = 0; k < 9; ++k)
    {
        const Case& c = cases[k];
        // Names the message under test in every expectation of this pass.
        SCOPED_TRACE(c.pcName);
        std::unique_ptr<TDsMsg> pMsg(c.make());
        EXPECT_EQ(pMsg->GetType(), 118);
        EXPECT_EQ(pMsg->GetID(), c.iID);
        // For id 101 this is 60416 + 101 = 60517; the id takes the low 9 bits.
        EXPECT_EQ(pMsg->GetKey(), 118 << 9 | c.iID);
        EXPECT_STREQ(pMsg->GetClassName(), c.pcName);
        std::string sBody;
        std::unique_ptr<TDsMsg> pBack = RoundTrip(*pMsg, sBody);
        EXPECT_EQ(sBody.size(), widths[k]);
        EXPECT_EQ(sBody, c.sBody);
        EXPECT_TRUE(c.same(pBack));
    }
}

// Overlong values are masked, not rejected: the reason 17 goes into a 4-bit field and comes back
// as 17 & 15 = 1, with no report raised.
TEST(SyncMsgTest, FieldsAreCutToTheirWidthsNeverRefused)
{
    MsgReportRecorder reports;
    TScMsgDisconnect m;
    m.m_iReason = 17;
    m.m_uChangeCounter = 3;
    std::string sBody;
    std::unique_ptr<TDsMsg> pBack = RoundTrip(m, sBody);
    ASSERT_NE(As<TScMsgDisconnect>(pBack), nullptr);
    EXPECT_EQ(As<TScMsgDisconnect>(pBack)->m_iReason, 1);
    // The counter 3 fits its 16 bits and comes back unchanged.
    EXPECT_EQ(As<TScMsgDisconnect>(pBack)->m_uChangeCounter, 3);
    // The recorder must stay empty, because the cut happens without any report.
    EXPECT_TRUE(reports.All().empty()) << reports.Dump();
}

// A body that ends early must set the error flag and yield no message.
TEST(SyncMsgTest, AShortBodyFailsTheMessage)
{
    TScMsgConnect m;
    FillConnect(m);
    TUtMemoryStream full(64);
    ASSERT_TRUE(m.SerializeWithKey(full));
    MsgReportRecorder reports;
    TUtMemoryStream cut(full.GetBuffer(), 8, 0, 64); // key and 48 of the 62 bits
    SyncMsgFactory factory;
    // Starts false so that only UnSerialize setting it satisfies the check.
    bool bError = false;
    std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(cut, factory, true, bError));
    EXPECT_TRUE(bError);
    EXPECT_EQ(pBack, nullptr);
}

// Codes 0 to 6 each have their own text. Every other code gets the shared fallback, including 15
// (the largest value a 4-bit field can hold) and negative codes.
TEST(SyncMsgTest, SwitchRoleResultCodesHaveTheirTexts)
{
    const char* const texts[] = {"Unspecified error !",
                                 "Start from owner waiting timeout !",
                                 "SyncRole Stub not found when switch SyncRole !",
                                 "Connect Stub not found when switch SyncRole !",
                                 "Can't find SyncObj when switch SyncRole !",
                                 "Sent to a Proxy but it's not !",
                                 "Sent to a Owner but it's not !"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(TScSwitchSyncRoleErrorText(i), texts[i]);
    for (int i : {7, 15, -1, 1000})
        EXPECT_STREQ(TScSwitchSyncRoleErrorText(i), "Unnamed error !");
}
