// The chat messages to the bit: the channel line's golden bytes, the two
// id orders of private lines, the empty unread list, every kind written and
// read back through the factory, and malformed bodies from a peer.
#include "features/ChatMsg.h"

#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtMemoryStream.h"

#include "StreamBytes.h"
#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Nx::chat;
using Nx::gm::SGMMSG_GMCMD_REQ;

namespace
{
// Serializes into a 4096-byte stream with checked mode on and returns exactly GetByteSize() bytes,
// so tests can compare whole bodies. A failed SerializeTo is recorded as a test failure, but the
// partial bytes are still returned.
std::vector<uint8_t> ChatBody(TDsMsg& msg)
{
    TUtMemoryStream s(4096);
    s.SetCheckedMode(true);
    EXPECT_TRUE(msg.SerializeTo(s));
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetByteSize());
}

// One entry per message kind. make builds an instance with every field set away from its default,
// and fresh builds a default instance that is then filled by reading. The round-trip test relies
// on these two writing different bytes.
struct ChatCase
{
    std::function<TDsMsg*()> make;
    std::function<TDsMsg*()> fresh;
};

// Returns a lambda that default-constructs Msg. Whoever calls the lambda owns the pointer; the
// tests wrap it in unique_ptr at once.
template <class Msg> std::function<TDsMsg*()> FreshChat()
{
    return [] { return new Msg(); };
}

// Thirteen kinds, matching the thirteen keys expected at the end of the round-trip test. Each
// lambda allocates a new message on every call, so the two tests that walk these cases never share
// instances.
std::vector<ChatCase> ChatCases()
{
    std::vector<ChatCase> k;
    k.push_back({[]
                 {
                     auto* p = new SChatMsgPrivate();
                     p->m_iRecvID = 7;
                     p->m_iSendID = 5;
                     p->m_strText = "hi";
                     return p;
                 },
                 FreshChat<SChatMsgPrivate>()});
    k.push_back({[]
                 {
                     auto* p = new SChatMsgPrivateResult();
                     // 3 rather than 0, because a fresh result starts at 0xFF; any value other
                     // than 0xFF would make the two bodies differ.
                     p->m_cResult = 3;
                     return p;
                 },
                 FreshChat<SChatMsgPrivateResult>()});
    k.push_back({[]
                 {
                     auto* p = new SChatMsgPrivateAsk();
                     p->m_iSendID = 5;
                     p->m_iRecvID = 7;
                     p->m_strSendName = "ann";
                     p->m_strRecvName = "bob";
                     p->m_strText = "hello";
                     return p;
                 },
                 FreshChat<SChatMsgPrivateAsk>()});
    k.push_back({[]
                 {
                     auto* p = new SChatMsgGroup();
                     p->m_iID = 9;
                     p->m_cChannel = 5;
                     p->m_strText = "all";
                     return p;
                 },
                 FreshChat<SChatMsgGroup>()});
    k.push_back({[]
                 {
                     auto* p = new SChatMsgGroupResult();
                     p->m_cResult = 2;
                     return p;
                 },
                 FreshChat<SChatMsgGroupResult>()});
    k.push_back({[]
                 {
                     auto* p = new SChatMsgGroupAsk();
                     // Channel 0 is a real value here: a fresh SChatMsgGroupAsk starts at 0xFF, so
                     // 0 still writes different bytes.
                     p->m_cChannel = 0;
                     p->m_iID = 12;
                     p->m_strName = "cy";
                     p->m_strText = "yo";
                     return p;
                 },
                 FreshChat<SChatMsgGroupAsk>()});
    // The constructor takes channel, id and text in that order, as the golden-byte test shows with
    // (2, 0x1000000, "").
    k.push_back({[] { return new SChatCmRgMsgGroup(2, 0x1000003, "desk"); }, FreshChat<SChatCmRgMsgGroup>()});
    k.push_back({[]
                 {
                     auto* p = new SChatClRgMsgBroadcast();
                     p->m_iPlayerID = 44;
                     p->m_strText = "loud";
                     return p;
                 },
                 FreshChat<SChatClRgMsgBroadcast>()});
    k.push_back({[]
                 {
                     auto* p = new SChatRgClMsgBroadcastResult();
                     // 1 and not 0, because this result kind defaults to 0 rather than 0xFF.
                     p->m_cResult = 1;
                     return p;
                 },
                 FreshChat<SChatRgClMsgBroadcastResult>()});
    k.push_back({[]
                 {
                     auto* p = new SChatCmClMsgBroadcastAsk();
                     p->m_cKind = 3;
                     p->m_strName = "sys";
                     p->m_strText = "news";
                     return p;
                 },
                 FreshChat<SChatCmClMsgBroadcastAsk>()});
    k.push_back({[]
                 {
                     auto* p = new SChatMsgGetUnreadPrivate();
                     p->m_iIdentityID = 77;
                     return p;
                 },
                 FreshChat<SChatMsgGetUnreadPrivate>()});
    k.push_back({[]
                 {
                     auto* p = new SChatMsgUnreadPrivateList();
                     // Result 0 differs from the default 0xFF. The two items also make the count
                     // field differ from a fresh list's zero.
                     p->m_cResult = 0;
                     for (int i = 1; i <= 2; ++i)
                     {
                         auto* pItem = new SChatMsgUnreadPrivateListItem();
                         pItem->m_iID = i;
                         pItem->m_strFirst = "f" + std::to_string(i);
                         pItem->m_strSecond = "s";
                         // Negative values (-1, -2) must survive the write-read-write comparison
                         // byte for byte.
                         pItem->m_iValue = -i;
                         p->m_kItems.PushBack(pItem);
                     }
                     return p;
                 },
                 FreshChat<SChatMsgUnreadPrivateList>()});
    k.push_back({[]
                 {
                     auto* p = new SGMMSG_GMCMD_REQ();
                     // Index 4 and flag true are chosen against the defaults 0xFFFFFFFF and false
                     // that are checked further down.
                     p->m_uIndex = 4;
                     p->m_strArgs = "123";
                     p->m_bFlag = true;
                     return p;
                 },
                 FreshChat<SGMMSG_GMCMD_REQ>()});
    return k;
}

// Builds one factory on first use and keeps it for the life of the process; it is never deleted.
// Only seven kinds are registered. The other six are checked only through a direct SerializeFrom,
// because FindEntry finds no entry for their keys.
TDsSerializableFactory& ChatFactory()
{
    static TDsSerializableFactory* s_pFactory = []
    {
        auto* f = new TDsSerializableFactory();
        f->SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SChatMsgPrivateResult>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SChatMsgPrivateAsk>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SChatMsgUnreadPrivateList>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SChatMsgGroupAsk>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SChatMsgGroupResult>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SChatRgClMsgBroadcastResult>);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<SChatCmClMsgBroadcastAsk>);
        return f;
    }();
    return *s_pFactory;
}

// The key and the body as a link hands them to the factory.
TDsMsg* Received(const std::vector<uint8_t>& kBody, int iKey, bool& bError)
{
    // Sized as the body plus 16 bytes, which leaves room for the 16-bit key in front.
    TUtMemoryStream wire(int32_t(kBody.size()) + 16);
    // The key goes first as 16 bits. The body follows bit by bit, size times 8 bits, unaligned
    // after the key.
    EXPECT_TRUE(wire.WriteInt(iKey, 16));
    EXPECT_TRUE(wire.WriteStream(kBody.data(), int(kBody.size()) * 8, false));
    // A second stream reads the first one's buffer. This works because wire lives until
    // UnSerialize returns.
    TUtMemoryStream in(wire.GetBuffer(), int32_t(wire.GetByteSize()));
    // The caller owns the returned message. UnSerialize gives nullptr when the factory refuses the
    // key or the body.
    return TDsMsg::UnSerialize(in, ChatFactory(), true, bError);
}
} // namespace

TEST(ChatMsg, AChannelLineIsIdChannelAndTheStringWithoutTags)
{
    // Traced: id 0 gives four zero bytes and channel 5 gives one byte. "ab" has a length of 3
    // because the NUL is counted. Those 11 bits hold 0x03 in the low byte and zeros up to the byte
    // edge. Then come 'a', 'b' and 0, ten bytes in all.
    SChatMsgGroup kLine;
    kLine.m_iID = 0;
    kLine.m_cChannel = 5;
    kLine.m_strText = "ab";
    // 32 + 8 bits, the 11-bit length 3, padding to the byte, "ab" and NUL.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 5, 3, 0, 'a', 'b', 0}), ChatBody(kLine));
    // A desk line of the player's own: channel 2, id 0x1000000.
    SChatCmRgMsgGroup kDesk(2, 0x1000000, "");
    // The desk line writes its channel before its id, the reverse of SChatMsgGroup. Traced: byte
    // 2, then 0x1000000 in little-endian order (0,0,0,1), then the 11-bit length 1 for the empty
    // string's NUL padded to two bytes, then the NUL.
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, 1, 1, 0, 0}), ChatBody(kDesk));
}

TEST(ChatMsg, PrivateRequestsCarryReceiverFirstAndDeliveriesSenderFirst)
{
    SChatMsgPrivate kSend;
    kSend.m_iRecvID = 7;
    kSend.m_iSendID = 5;
    const std::vector<uint8_t> kUp = ChatBody(kSend);
    // Only the first eight bytes are compared, the two 32-bit ids; the empty text follows them.
    EXPECT_EQ((std::vector<uint8_t>{7, 0, 0, 0, 5, 0, 0, 0}),
              std::vector<uint8_t>(kUp.begin(), kUp.begin() + 8));
    SChatMsgPrivateAsk kAsk;
    kAsk.m_iSendID = 5;
    kAsk.m_iRecvID = 7;
    const std::vector<uint8_t> kDown = ChatBody(kAsk);
    // The delivery reverses the request's order: the sender's 5 comes before the receiver's 7.
    EXPECT_EQ((std::vector<uint8_t>{5, 0, 0, 0, 7, 0, 0, 0}),
              std::vector<uint8_t>(kDown.begin(), kDown.begin() + 8));
}

TEST(ChatMsg, AnEmptyUnreadListIsTheResultAndA16BitZero)
{
    SChatMsgUnreadPrivateList kList;
    kList.m_cResult = 0;
    const std::vector<uint8_t> kBody = ChatBody(kList);
    // Three bytes: the result byte, then a 16-bit count of zero, with no item bytes.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), kBody);
    bool bError = false;
    // The key is the type times 512 plus the kind's id, the same formula the round-trip test
    // applies through GetType and GetID.
    std::unique_ptr<TDsMsg> pBack(Received(kBody, 105 * 512 + ID_OF_SChatMsgUnreadPrivateList, bError));
    ASSERT_NE(nullptr, pBack);
    EXPECT_EQ(0, static_cast<SChatMsgUnreadPrivateList*>(pBack.get())->m_kItems.Count());
}

TEST(ChatMsg, EveryKindRoundTripsAndNewOnesHoldTheirInitialValues)
{
    std::set<int> kIDs;
    for (const ChatCase& c : ChatCases())
    {
        std::unique_ptr<TDsMsg> pSent(c.make());
        SCOPED_TRACE(pSent->GetClassName());
        // Inserting into a set means two kinds sharing a type and id would collapse into one, and
        // the comparison with the thirteen expected keys would then fail.
        kIDs.insert(pSent->GetType() * 512 + pSent->GetID());
        const std::vector<uint8_t> kBody = ChatBody(*pSent);
        std::unique_ptr<TDsMsg> pBack(c.fresh());
        // A fresh message writes other bytes: every field was set.
        EXPECT_NE(kBody, ChatBody(*pBack));
        TUtMemoryStream in(const_cast<uint8_t*>(kBody.data()), int32_t(kBody.size()));
        in.SetCheckedMode(true);
        // Reading fills the fresh instance. Writing it again must give the sent bytes, which shows
        // every field was read back and none kept its default.
        ASSERT_TRUE(pBack->SerializeFrom(in));
        EXPECT_EQ(kBody, ChatBody(*pBack));
        // Received kinds come through the factory, and copy (lists too).
        if (ChatFactory().FindEntry(pSent->GetKey()) != nullptr)
        {
            bool bError = false;
            std::unique_ptr<TDsMsg> pMade(Received(kBody, pSent->GetKey(), bError));
            ASSERT_NE(nullptr, pMade);
            EXPECT_EQ(kBody, ChatBody(*pMade));
            // The copy is made from the factory-built message, and that message is destroyed
            // before the copy is written. This shows the copy, list items included, does not
            // depend on the original's storage.
            std::unique_ptr<TDsMsg> pCopy(ChatFactory().ConstructCopy(*pMade));
            pMade.reset();
            ASSERT_NE(nullptr, pCopy);
            EXPECT_EQ(kBody, ChatBody(*pCopy));
        }
    }
    std::set<int> kExpected;
    // Twelve ids under one type, plus the GM command under another type.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 15, 16})
        kExpected.insert(105 * 512 + i);
    kExpected.insert(112 * 512 + 1);
    EXPECT_EQ(kExpected, kIDs);

    // These defaults are the reason the cases pick their values: most results and channels start
    // at 0xFF, the speaker result starts at 0, and the GM index starts at all ones.
    EXPECT_EQ(0xFF, SChatMsgGroup().m_cChannel);
    EXPECT_EQ(0xFF, SChatMsgGroupAsk().m_cChannel);
    EXPECT_EQ(0xFF, SChatMsgPrivateResult().m_cResult);
    EXPECT_EQ(0xFF, SChatMsgGroupResult().m_cResult);
    EXPECT_EQ(0, SChatRgClMsgBroadcastResult().m_cResult);
    EXPECT_EQ(0xFF, SChatMsgUnreadPrivateList().m_cResult);
    EXPECT_EQ(0xFFFFFFFFu, SGMMSG_GMCMD_REQ().m_uIndex);
    EXPECT_FALSE(SGMMSG_GMCMD_REQ().m_bFlag);
}

TEST(ChatMsg, SizesFromThePeerAreRefusedBeforeAnythingIsMade)
{
    FileReports reports;
    // An unread list claiming 65,535 records with one present.
    SChatMsgUnreadPrivateList kOne;
    kOne.m_cResult = 0;
    kOne.m_kItems.PushBack(new SChatMsgUnreadPrivateListItem());
    std::vector<uint8_t> kBody = ChatBody(kOne);
    // Bytes 1 and 2 are the 16-bit count that follows the result byte; setting both to 0xFF claims
    // 65,535 records.
    kBody[1] = 0xFF;
    kBody[2] = 0xFF;
    SChatMsgUnreadPrivateList kBack;
    TUtMemoryStream in(kBody.data(), int32_t(kBody.size()));
    EXPECT_FALSE(kBack.SerializeFrom(in));
    // No item was made, so the count was refused before any record was allocated.
    EXPECT_EQ(0, kBack.m_kItems.Count());

    // A private delivery's text, its length field counting the NUL: 1,023
    // bytes (1,024) arrive whole, a length of 1,025 drops the message.
    struct
    {
        int iField;
        bool bArrives;
    } kCases[] = {{1024, true}, {1025, false}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.iField);
        // The field counts the NUL, so a field of 1024 carries 1023 'x' and 1025 carries 1024.
        const int iLength = c.iField - 1;
        TUtMemoryStream s(4096);
        // The delivery's ids, sender 5 then receiver 7, in the order the private-order test pins
        // down.
        ASSERT_TRUE(s.WriteInt(5, 32));
        ASSERT_TRUE(s.WriteInt(7, 32));
        // Sender and receiver names, each one character long: a length of 2 (character plus NUL)
        // in 11 bits, aligned, then the bytes.
        for (const char* pc : {"a", "b"})
        {
            ASSERT_TRUE(s.WriteInt(2, 11));
            s.AlignToByte();
            ASSERT_TRUE(s.WriteInt(*pc, 8));
            ASSERT_TRUE(s.WriteInt(0, 8));
        }
        // 11 bits hold up to 2047, so 1025 can be written. The refusal comes from the reader, not
        // from the field's width.
        ASSERT_TRUE(s.WriteInt(c.iField, 11));
        s.AlignToByte();
        for (int i = 0; i < iLength; ++i)
            ASSERT_TRUE(s.WriteInt('x', 8));
        ASSERT_TRUE(s.WriteInt(0, 8));
        bool bError = false;
        std::unique_ptr<TDsMsg> pMsg(
            Received(std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetByteSize()),
                     105 * 512 + ID_OF_SChatMsgPrivateAsk, bError));
        // A refused body yields a null message, not one with a partial text.
        EXPECT_EQ(c.bArrives, pMsg != nullptr);
        if (pMsg)
        {
            // Text that arrives is whole: exactly iLength characters, with nothing cut.
            EXPECT_EQ(std::string(size_t(iLength), 'x'),
                      static_cast<SChatMsgPrivateAsk*>(pMsg.get())->m_strText);
        }
    }
}

TEST(ChatMsg, ATruncatedMessageIsRefusedWhole)
{
    FileReports reports;
    for (const ChatCase& c : ChatCases())
    {
        std::unique_ptr<TDsMsg> pSent(c.make());
        SCOPED_TRACE(pSent->GetClassName());
        const std::vector<uint8_t> kBody = ChatBody(*pSent);
        // A one-byte result cut short is no body at all.
        if (kBody.size() < 2)
            continue;
        // The same buffer, one byte shorter. Every body of two bytes or more must fail to read
        // when it is cut this way.
        TUtMemoryStream cut(const_cast<uint8_t*>(kBody.data()), int32_t(kBody.size()) - 1);
        std::unique_ptr<TDsMsg> pBack(c.fresh());
        EXPECT_FALSE(pBack->SerializeFrom(cut));
    }
}
