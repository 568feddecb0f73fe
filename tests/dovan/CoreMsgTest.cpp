// The core messages 492..501: each written with its key and rebuilt through
// the core factory, golden bit strings of the plain and typed ones, and the
// route message carrying a whole message as raw bits.
#include "Distributed/TDsCoreMsg.h"
#include "MsgTestSupport.h"

#include <functional>
#include <memory>

namespace
{
// Writes msg with its key and builds it back through the core factory.
template <class Msg> std::unique_ptr<Msg> RoundTrip(Msg& msg, std::string* pBits = nullptr)
{
    // RoundTrip writes the key and fields, reads them back through the factory by key alone, and
    // checks that the read consumed exactly the written bits.
    TUtMemoryStream s(256);
    EXPECT_TRUE(msg.SerializeWithKey(s));
    EXPECT_FALSE(s.GetCheckedMode());
    if (pBits)
        *pBits = StreamBits(s);
    // The end is taken before rewinding so the read can be compared with what was written: a
    // reader that stops short or runs past it fails the GetPos check.
    const uint32_t uEnd = s.GetBitSize();
    s.SetBitPos(0);
    TDsSystemMsgFactory factory;
    bool bError = true;
    // bError starts true, so the check after the call proves UnSerialize cleared it rather than
    // leaving it alone.
    TDsMsg* pMsg = TDsMsg::UnSerialize(s, factory, true, bError);
    EXPECT_FALSE(bError);
    EXPECT_EQ(uint32_t(s.GetPos()), uEnd);
    EXPECT_EQ(s.GetErrorState(false), 0);
    Msg* pTyped = dynamic_cast<Msg*>(pMsg);
    EXPECT_NE(pTyped, nullptr);
    // The returned unique_ptr owns only the typed pointer, so a message of the wrong class is
    // deleted here and the caller sees null.
    if (pTyped == nullptr)
        delete pMsg;
    return std::unique_ptr<Msg>(pTyped);
}

// Keys are written as plain 16-bit fields; 498 is 0x01F2, which the golden bytes below show
// landing low byte first.
const std::string kKey(int iKey)
{
    return Field(uint64_t(iKey), 16);
}
} // namespace

// The ten ids 492..501 each build a message of type 0 whose key equals its id; names is indexed by
// iID - 492, so its order must follow the ids.
TEST(CoreMsgTest, EveryCoreMessageHasSystemZeroItsIdAsKeyAndItsClassName)
{
    TDsSystemMsgFactory factory;
    const char* const names[] = {"TDsMsgStubConnected",       "TDsMsgStubDisconnected",
                                 "TDsMsgStubDisconnect",      "TDsMsgPingMsg",
                                 "TDsMsgNetErrorMsg",         "TDsMsgRouteMsg",
                                 "TDsMsgStubConnectChecking", "TDsMsgStubConnectSetting",
                                 "TDsMsgVirStubConnect",      "TDsMsgVirStubAcceptConnect"};
    for (int iID = 492; iID <= 501; ++iID)
    {
        SCOPED_TRACE(iID);
        std::unique_ptr<TDsMsg> pMsg(factory.Construct(iID, nullptr, true));
        ASSERT_NE(pMsg, nullptr);
        EXPECT_EQ(pMsg->GetType(), 0);
        EXPECT_EQ(pMsg->GetID(), iID);
        EXPECT_EQ(pMsg->GetKey(), iID);
        EXPECT_STREQ(pMsg->GetClassName(), names[iID - 492]);
        EXPECT_STREQ(pMsg->GetDescription(), "<no-desc>");
        EXPECT_STREQ(pMsg->GetCmdLine(), "NULL");
    }
    // The registry spans 492..511, twenty slots with ten filled, so 502..511 lie inside it yet
    // still build nothing.
    EXPECT_EQ(factory.GetEntryCount(), 10);
    EXPECT_EQ(factory.GetMinRegistryID(), 492);
    EXPECT_EQ(factory.GetMaxRegistryID(), 511);
    EXPECT_EQ(factory.GetMinRegistryType(), 0);
    EXPECT_EQ(factory.GetMaxRegistryType(), 0);
    MsgReportRecorder rec;
    // (118 << 9) | 492 has 492 in its low nine bits but more set above them, so matching low bits
    // alone do not make a known key.
    for (int iKey : {0, 491, 502, 511, (118 << 9) | 492})
        EXPECT_EQ(factory.Construct(iKey, nullptr, true), nullptr) << iKey;
}

TEST(CoreMsgTest, MessagesWithoutFieldsWriteOnlyTheirKey)
{
    std::string sBits;
    TDsMsgStubConnected connected;
    EXPECT_NE(RoundTrip(connected, &sBits), nullptr);
    // sBits is reused: each RoundTrip call overwrites it.
    EXPECT_EQ(sBits, kKey(492));
    TDsMsgPingMsg ping;
    EXPECT_NE(RoundTrip(ping, &sBits), nullptr);
    EXPECT_EQ(sBits, kKey(495));
    TDsMsgStubDisconnect disconnect;
    EXPECT_NE(RoundTrip(disconnect, &sBits), nullptr);
    EXPECT_EQ(sBits, kKey(494));
}

TEST(CoreMsgTest, StubDisconnectedWritesItsReasonAsThreeTypedBits)
{
    TDsMsgStubDisconnected msg;
    msg.m_iReason = 5;
    std::string sBits;
    auto back = RoundTrip(msg, &sBits);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_iReason, 5);
    EXPECT_EQ(sBits, kKey(493) + TypedField(5, 3));
    // Only the low three bits travel.
    msg.m_iReason = 13;
    back = RoundTrip(msg, &sBits);
    ASSERT_NE(back, nullptr);
    // 13 is binary 1101; its low three bits, 101, come back as 5.
    EXPECT_EQ(back->m_iReason, 5);
}

TEST(CoreMsgTest, NetErrorWritesAPlainSignedWord)
{
    TDsMsgNetErrorMsg msg;
    msg.m_iErrorCode = -12;
    std::string sBits;
    auto back = RoundTrip(msg, &sBits);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_iErrorCode, -12);
    // -12 in 32-bit two's complement is 0xFFFFFFF4, written untyped straight after the key.
    EXPECT_EQ(sBits, kKey(496) + Field(0xFFFFFFF4u, 32));
}

TEST(CoreMsgTest, ConnectCheckingWritesPlainEightEightAndSixteenBits)
{
    TDsMsgStubConnectChecking msg;
    msg.m_iStubType = 200;
    msg.m_iConnectionType = 100;
    msg.m_iLocalID = 65535;
    std::string sBits;
    auto back = RoundTrip(msg, &sBits);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_iStubType, 200);
    EXPECT_EQ(back->m_iConnectionType, 100);
    EXPECT_EQ(back->m_iLocalID, 65535);
    // The key plus 8 + 8 + 16 field bits make 48 bits, six whole bytes, so the golden bytes need
    // no fill.
    EXPECT_EQ(sBits, kKey(498) + Fields({{200, 8}, {100, 8}, {65535, 16}}));
    // The golden bytes: key 0x01F2 low byte first, then the three fields.
    TUtMemoryStream s(16);
    ASSERT_TRUE(msg.SerializeWithKey(s));
    const std::vector<uint8_t> bytes(s.GetBuffer(), s.GetBuffer() + s.GetByteSize());
    // 0xC8 is 200, 0x64 is 100, and 65535 is the two 0xFF bytes.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xF2, 0x01, 0xC8, 0x64, 0xFF, 0xFF}));
}

TEST(CoreMsgTest, ConnectSettingKeepsBothInnerIdWordsTyped)
{
    TDsMsgStubConnectSetting msg;
    msg.m_iStubType = 226;
    // 127.0.0.1, port 8080, no second port.
    msg.m_InnerID = TUtIntTypeIntID(int32_t((127u << 24) | 1u), int32_t(8080u * 65536u + 65535u));
    std::string sBits;
    auto back = RoundTrip(msg, &sBits);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_iStubType, 226);
    EXPECT_EQ(back->m_InnerID, msg.m_InnerID);
    // Unlike the connect-checking message, every field here is typed, both 32-bit halves of the
    // inner id included.
    EXPECT_EQ(sBits, kKey(499) + TypedField(226, 8) + TypedField((127u << 24) | 1u, 32) +
                         TypedField(8080u * 65536u + 65535u, 32));
}

TEST(CoreMsgTest, VirtualStubConnectMessagesCarryAPlainAddress)
{
    TDsMsgVirStubConnect connect;
    connect.m_VirAddr = TDsVirAddress(231, TUtIntTypeIntID(18, 31), 5);
    connect.m_VirAddr.SetChannel(5, 2);
    std::string sBits;
    auto back = RoundTrip(connect, &sBits);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->m_VirAddr == connect.m_VirAddr);
    // A set bit after 231 comes before the two 32-bit id words 18 and 31, and a closing set bit
    // before the 16-bit channel words 5 and 2; with the key that is 124 bits.
    EXPECT_EQ(sBits,
              kKey(500) +
                  Fields({{1, 1}, {1, 1}, {231, 8}, {1, 1}, {18, 32}, {31, 32}, {1, 1}, {5, 16}, {2, 16}}));

    TDsMsgVirStubAcceptConnect accept;
    accept.m_VirAddr = TDsVirAddress(40, 9);
    auto backAccept = RoundTrip(accept, &sBits);
    ASSERT_NE(backAccept, nullptr);
    // An accept has the same layout as a connect, so only the id 501 tells them apart.
    EXPECT_EQ(backAccept->GetID(), 501);
    EXPECT_TRUE(backAccept->m_VirAddr == accept.m_VirAddr);
    // With the two-argument address the bit after 40 is clear and one 32-bit word 9 follows; the
    // closing clear bit means no channel words.
    EXPECT_EQ(sBits, kKey(501) + Fields({{1, 1}, {1, 1}, {40, 8}, {0, 1}, {9, 32}, {0, 1}}));
}

TEST(CoreMsgTest, RouteMessageCarriesAWholeMessageAsRawBits)
{
    TDsMsgStubConnectChecking inner;
    inner.m_iStubType = 7;
    inner.m_iConnectionType = 223;
    inner.m_iLocalID = 4242;
    TDsMsgRouteMsg route;
    ASSERT_TRUE(route.WrapMsg(inner));
    // WrapMsg serializes the inner message into the send stream: its 16-bit key and 32 field bits
    // make 48.
    ASSERT_EQ(route.GetSendStream()->GetBitSize(), 48u);

    std::string sBits;
    auto back = RoundTrip(route, &sBits);
    ASSERT_NE(back, nullptr);
    const std::string sPayload = kKey(498) + Fields({{7, 8}, {223, 8}, {4242, 16}});
    // Key, 20-bit length, fill to the byte boundary, the payload's bytes.
    const std::string sHead = kKey(497) + Field(48, 20);
    EXPECT_EQ(sBits, sHead + FillTo8(sHead) + sPayload);

    TUtMemoryStream* pRecv = back->GetRecvStream();
    EXPECT_EQ(pRecv->GetBitSize(), 48u);
    // The receive stream comes back rewound to 0, so it can be read as a message right away.
    EXPECT_EQ(pRecv->GetPos(), 0);
    EXPECT_EQ(StreamBits(*pRecv), sPayload);
    // Unwrapped through the factory it is the message that went in.
    TDsSystemMsgFactory factory;
    bool bError = true;
    std::unique_ptr<TDsMsg> pUnwrapped(TDsMsg::UnSerialize(*pRecv, factory, true, bError));
    ASSERT_NE(pUnwrapped, nullptr);
    auto* pChecking = dynamic_cast<TDsMsgStubConnectChecking*>(pUnwrapped.get());
    ASSERT_NE(pChecking, nullptr);
    EXPECT_EQ(pChecking->m_iStubType, 7);
    EXPECT_EQ(pChecking->m_iConnectionType, 223);
    EXPECT_EQ(pChecking->m_iLocalID, 4242);

    // Received and sent on: the received payload goes out again.
    back->SetReceived(true);
    TUtMemoryStream again(64);
    ASSERT_TRUE(back->SerializeWithKey(again));
    EXPECT_EQ(StreamBits(again), sHead + FillTo8(sHead) + sPayload);
}

TEST(CoreMsgTest, RouteMessageAsALinkCarriesItWithoutLengthTakesTheRemainingBits)
{
    TDsMsgPingMsg ping;
    TDsMsgRouteMsg route;
    ASSERT_TRUE(route.WrapMsg(ping));
    // Without the length field only the payload is written: after the 3-bit header aligned to 8,
    // the packet holds 8 + 16 bits.
    route.SetWithLength(false);
    TUtMemoryStream packet(32);
    packet.SetBitPos(3, true); // a header before it
    packet.AlignToByte();
    ASSERT_TRUE(route.SerializeTo(packet));
    EXPECT_EQ(packet.GetBitSize(), 8u + 16u);

    TDsSystemMsgFactory factory;
    TDsMsg* pShared = factory.Construct(ID_OF_TDsMsgRouteMsg, nullptr, false);
    auto* pRoute = dynamic_cast<TDsMsgRouteMsg*>(pShared);
    ASSERT_NE(pRoute, nullptr);
    pRoute->SetWithLength(false);
    // With no length on the wire the reader must be told the payload size; 16 bits is the ping's
    // key alone.
    pRoute->SetRecvLength(16);
    TUtMemoryStream in(packet.GetBuffer(), 3, 8, 24);
    ASSERT_TRUE(pRoute->SerializeFrom(in));
    EXPECT_EQ(StreamBits(*pRoute->GetRecvStream()), kKey(495));
    // The prototype reads a second payload over the first.
    TUtMemoryStream in2(packet.GetBuffer(), 3, 8, 24);
    ASSERT_TRUE(pRoute->SerializeFrom(in2));
    EXPECT_EQ(StreamBits(*pRoute->GetRecvStream()), kKey(495));
}

TEST(CoreMsgTest, CopiesCarryEveryField)
{
    TDsSystemMsgFactory factory;
    TDsMsgStubConnectSetting setting;
    setting.m_iStubType = 12;
    setting.m_InnerID = TUtIntTypeIntID(3, 4);
    setting.GetVirAddress().SetChannel(9, 1);
    setting.SetReceived(true);
    // ConstructCopy carries base state too, the virtual address's channel and the received flag,
    // not only the message's own fields.
    std::unique_ptr<TDsMsg> pCopy(factory.ConstructCopy(setting));
    auto* p = dynamic_cast<TDsMsgStubConnectSetting*>(pCopy.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_iStubType, 12);
    EXPECT_EQ(p->m_InnerID, TUtIntTypeIntID(3, 4));
    EXPECT_TRUE(p->GetVirAddress() == setting.GetVirAddress());
    EXPECT_TRUE(p->IsReceived());

    TDsMsgRouteMsg route;
    TDsMsgPingMsg ping;
    ASSERT_TRUE(route.WrapMsg(ping));
    route.SetWithLength(false);
    // The route copy keeps the no-length choice and the send stream's payload bits.
    std::unique_ptr<TDsMsg> pRouteCopy(factory.ConstructCopy(route));
    auto* r = dynamic_cast<TDsMsgRouteMsg*>(pRouteCopy.get());
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->GetWithLength());
    EXPECT_EQ(StreamBits(*r->GetSendStream()), kKey(495));
}
