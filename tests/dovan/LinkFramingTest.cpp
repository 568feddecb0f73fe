/*
 * Checks the bit-level framing of TDsTransportLayerLink using a sender and a receiver link on
 * FakeLinkImpl objects. SendMsg packs messages into a guaranteed or a non-guaranteed packet, Flush
 * hands the packets to the sender's FakeLinkImpl, and Deliver queues them at the receiver.
 * RecvNextMsgHeader with RecvMsg then rebuilds the messages through the test factory. A payload
 * opens with a 9-bit message count. Each message has a 19-bit end offset from the payload start,
 * address bits, fill to a byte, and a body made of a 16-bit key plus fields. The tests compare
 * bits, push the limits, and check reports, routing, forwarding and accepting.
 */
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwDebug.h"

#include "MsgTestSupport.h"
#include "testkit/LinkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Debug lines caught by the hook that SetUp installs. The send-error test compares them in order.
std::vector<std::string> s_lines;

void RecordLine(int, int, const char* pcText)
{
    s_lines.push_back(pcText);
}

// The system sits above bit 9 and the id below it: 3 << 9 | 7 = 0x607, which matches the "Type:3,
// MsgID:7" report text below.
const int kEmptyKey = (LINKTEST_SYSTEM << 9) | ID_OF_LinkEmptyMsg; // 0x607
const char* const kRecvTitle = "TDsTransportLayerLink::RecvNextMsgHeader() error !";

// The wire bits of a virtual address (see TDsVirAddress).
std::string AddressBits(const TDsVirAddress& a)
{
    std::string s;
    // A stub part exists only for a nonzero stub type. It is written as a 1, the guaranteed bit, 8
    // type bits, an inner-ID flag, then either 64 bits of inner type and id or 32 bits of stub id.
    // Without a stub part a single 0 is written, so an empty address costs two bits.
    if (a.GetStubType() != 0)
    {
        s += "1";
        s += a.IsGuaranteed() ? "1" : "0";
        s += Field(uint64_t(a.GetStubType()), 8);
        s += a.IsUseInnerID() ? "1" : "0";
        if (a.IsUseInnerID())
            s += Field(uint32_t(a.GetInnerID().m_iType), 32) + Field(uint32_t(a.GetInnerID().m_iID), 32);
        else
            s += Field(uint32_t(a.GetStubID()), 32);
    }
    else
        s += "0";
    // The channel part follows the same pattern: a 1 with 16 bits each of channel type and id, or
    // a single 0.
    if (a.GetChannelType() != 0)
        s += "1" + Field(uint64_t(a.GetChannelType()), 16) + Field(uint64_t(a.GetChannelID()), 16);
    else
        s += "0";
    return s;
}

// Expected payload bits, built message by message with the end offsets chained.
class ExpectedPayload
{
public:
    void Add(const TDsVirAddress& a, const std::string& sBody)
    {
        // Bit where this message starts, counting the 9-bit count field that precedes all
        // messages.
        const size_t nStart = m_sMsgs.size() + 9;
        std::string sHead = AddressBits(a);
        // The address bits follow the 19-bit end offset, and the fill is counted from the payload
        // start. For a first message with an empty address this gives 9 + 19 + 2 = 30, so two fill
        // bits follow.
        const size_t nAfterHead = nStart + 19 + sHead.size();
        const std::string sFill((8 - nAfterHead % 8) % 8, '0');
        // The end offset is the absolute bit just after the body. For an empty message the example
        // goes on as 32 + 16 key bits = 48.
        const size_t nEnd = nAfterHead + sFill.size() + sBody.size();
        m_sMsgs += Field(nEnd, 19) + sHead + sFill + sBody;
        ++m_iCount;
    }
    // Bits in use, without the trailing fill, for comparing payloads whose last byte may hold
    // copied bits.
    size_t UsedBits() const { return 9 + m_sMsgs.size(); }
    std::string Bits() const
    {
        // The count is written only here because it covers every message added. Its 9 bits cap a
        // packet at 511 messages.
        std::string s = Field(uint64_t(m_iCount), 9) + m_sMsgs;
        return s + FillTo8(s);
    }

private:
    std::string m_sMsgs;
    int m_iCount = 0;
};

// The link's own reports, without the stream's.
std::vector<MsgReport> LinkReports(const MsgReportRecorder& recorder)
{
    std::vector<MsgReport> out;
    for (const MsgReport& r : recorder.All())
        if (r.sTitle.rfind("TDsTransportLayerLink", 0) == 0)
            out.push_back(r);
    return out;
}

std::string PayloadBits(const std::vector<uint8_t>& bytes)
{
    std::string out;
    for (uint8_t b : bytes)
        for (int i = 0; i < 8; ++i)
            out += (b >> i) & 1 ? '1' : '0';
    return out;
}

// A sender and a receiver link over stand-ins, and what is reported meanwhile.
class LinkFramingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_lines.clear();
        // The previous hook is kept so that TearDown can put it back.
        m_pfnOldLine = TNwSetDebugLineHook(&RecordLine);
        m_pSender = m_layer.CreateLink(1);
        m_pReceiver = m_layer.CreateLink(1);
        m_pOut = GiveFakeImpl(*m_pSender);
        m_pIn = GiveFakeImpl(*m_pReceiver);
        // Only the receiver needs a factory. The route-aware RecvMsg without a factory argument
        // relies on this one.
        m_pReceiver->SetMsgFactory(&m_factory);
    }
    void TearDown() override
    {
        m_layer.RecycleLink(m_pSender);
        m_layer.RecycleLink(m_pReceiver);
        TNwSetDebugLineHook(m_pfnOldLine);
    }

    void Deliver() { m_pOut->DeliverTo(*m_pIn); }

    // The next message through the stub form (header, then the factory).
    std::unique_ptr<TDsMsg> Next(bool& bError)
    {
        bError = false;
        // When nothing waits, the result is nullptr with bError left false.
        if (!m_pReceiver->RecvNextMsgHeader())
            return nullptr;
        return std::unique_ptr<TDsMsg>(m_pReceiver->RecvMsg(&m_factory, true, bError));
    }
    int NextInt()
    {
        bool bError = false;
        std::unique_ptr<TDsMsg> p = Next(bError);
        LinkIntMsg* pInt = dynamic_cast<LinkIntMsg*>(p.get());
        // -1 covers both no message and a message that is not a LinkIntMsg, so either one fails
        // the value checks.
        return pInt ? pInt->m_iValue : -1;
    }

    MsgReportRecorder m_reports;
    TDsTransportLayer m_layer;
    LinkTestFactory m_factory;
    TDsTransportLayerLink* m_pSender = nullptr;
    TDsTransportLayerLink* m_pReceiver = nullptr;
    FakeLinkImpl* m_pOut = nullptr;
    FakeLinkImpl* m_pIn = nullptr;
    TNwDebugLineHook m_pfnOldLine = nullptr;
};
} // namespace

TEST_F(LinkFramingTest, OneMessagePacketHasTheGoldenPayloadInTheChosenPacketType)
{
    for (bool bGuaranteed : {true, false})
    {
        LinkEmptyMsg msg;
        ASSERT_TRUE(m_pSender->SendMsg(&msg, bGuaranteed));
        // The message counts as packed until Flush sends it.
        EXPECT_EQ(1, m_pSender->GetPackedMsgCount(bGuaranteed));
        ASSERT_TRUE(m_pSender->Flush());
        ASSERT_EQ(1u, m_pOut->m_sent.size());
        const SentPacket& sent = m_pOut->m_sent[0];
        EXPECT_EQ(bGuaranteed ? PT_GUARANTEED_ORDERED : PT_NOT_GUARANTEED, sent.iType);
        // A 6-byte payload in a 28-byte packet, so the packet adds 22 bytes around the payload.
        EXPECT_EQ(28, sent.pPacket->Length());
        // count 1, end offset 48, two empty-address bits, fill to 32, the key.
        EXPECT_EQ((std::vector<uint8_t>{0x01, 0x60, 0x00, 0x00, 0x07, 0x06}), sent.Payload());
        // The sender's size starts at the end offset field: 19 + 2 address bits + 2 fill + 16 key
        // = 39.
        EXPECT_EQ(48 - 9, msg.GetRecvSize());

        Deliver();
        bool bError = true;
        std::unique_ptr<TDsMsg> pGot = Next(bError);
        ASSERT_TRUE(pGot);
        EXPECT_FALSE(bError);
        EXPECT_EQ(kEmptyKey, pGot->GetKey());
        EXPECT_TRUE(pGot->IsReceived());
        // The receiver counts from after the end offset: 2 + 2 + 16 = 20.
        EXPECT_EQ(48 - 28, pGot->GetRecvSize()); // 19 fewer than the sender's count
        EXPECT_FALSE(pGot->GetVirAddress().IsAssigned(false));
        EXPECT_FALSE(m_pReceiver->IsReadingPacket());
    }
}

TEST_F(LinkFramingTest, AddressesAndTypedFieldsFollowTheFramingBitForBit)
{
    TDsVirAddress stub(5, 9);
    TDsVirAddress channel;
    channel.SetChannel(2, 300);
    TDsVirAddress inner(7, TUtIntTypeIntID(0x12, 0x1f), 4);
    inner.SetGuaranteed(false);
    // One address of each form, each packed with the next int value: none, a stub, a channel only,
    // and an inner ID with the guaranteed bit cleared.
    const TDsVirAddress addresses[] = {TDsVirAddress(), stub, channel, inner};

    ExpectedPayload expected;
    int iValue = 0x1234;
    for (const TDsVirAddress& a : addresses)
    {
        LinkIntMsg msg(iValue);
        msg.SetVirAddress(a);
        ASSERT_TRUE(m_pSender->SendMsg(&msg, true));
        expected.Add(a,
                     Field((LINKTEST_SYSTEM << 9) | ID_OF_LinkIntMsg, 16) + TypedField(uint64_t(iValue), 16));
        ++iValue;
    }
    ASSERT_TRUE(m_pSender->Flush());
    ASSERT_EQ(1u, m_pOut->m_sent.size());
    EXPECT_EQ(expected.Bits(), PayloadBits(m_pOut->m_sent[0].Payload()));
    // Payload bytes plus the 22 bytes a packet adds around its payload.
    EXPECT_EQ(int(expected.Bits().size() / 8 + 22), m_pOut->m_sent[0].pPacket->Length());

    Deliver();
    for (const TDsVirAddress& a : addresses)
    {
        bool bError = false;
        std::unique_ptr<TDsMsg> p = Next(bError);
        ASSERT_TRUE(p);
        EXPECT_EQ(a, p->GetVirAddress()) << a.ToString().GetBuffer();
        // The guaranteed bit travels only inside a stub part. Without one, the receiver reports
        // true.
        EXPECT_EQ(a.GetStubType() != 0 ? a.IsGuaranteed() : true, p->GetVirAddress().IsGuaranteed());
        // The position in the array gives the value each message was sent with.
        EXPECT_EQ(0x1234 + int(&a - addresses), static_cast<LinkIntMsg*>(p.get())->m_iValue);
    }
}

TEST_F(LinkFramingTest, The511thMessageSendsThePacketAndThe512thOpensTheNext)
{
    for (int i = 0; i < 511; ++i)
    {
        LinkIntMsg msg(i);
        ASSERT_TRUE(m_pSender->SendMsg(&msg, true));
    }
    ASSERT_EQ(1u, m_pOut->m_sent.size());
    EXPECT_EQ(0, m_pSender->GetPackedMsgCount(true));
    // Nine set bits are the count 511, the most the field holds. That is why the 511th SendMsg
    // already sent the packet.
    EXPECT_EQ("111111111", PayloadBits(m_pOut->m_sent[0].Payload()).substr(0, 9)); // count 511

    LinkIntMsg last(511);
    ASSERT_TRUE(m_pSender->SendMsg(&last, true));
    EXPECT_EQ(1u, m_pOut->m_sent.size());
    EXPECT_EQ(1, m_pSender->GetPackedMsgCount(true));
    ASSERT_TRUE(m_pSender->Flush());
    ASSERT_EQ(2u, m_pOut->m_sent.size());
    // 77 is made of 28 count and end-offset bits, 2 empty-address bits, 2 fill bits, 16 key bits,
    // and the 29 bits that an int message's typed 16-bit field takes.
    EXPECT_EQ(Field(1, 9) + Field(28 + 2 + 2 + 16 + 29, 19),
              PayloadBits(m_pOut->m_sent[1].Payload()).substr(0, 28)); // first of its packet

    Deliver();
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(i, NextInt());
    bool bError = false;
    // After 512 messages nothing is left.
    EXPECT_FALSE(Next(bError));
}

TEST_F(LinkFramingTest, GuaranteedAndOtherMessagesTravelInSeparatePacketsGuaranteedFirst)
{
    LinkIntMsg a(1), b(2), c(3);
    ASSERT_TRUE(m_pSender->SendMsg(&a, false));
    ASSERT_TRUE(m_pSender->SendMsg(&b, true));
    ASSERT_TRUE(m_pSender->SendMsg(&c, false));
    ASSERT_TRUE(m_pSender->Flush());
    ASSERT_EQ(2u, m_pOut->m_sent.size());
    EXPECT_EQ(PT_GUARANTEED_ORDERED, m_pOut->m_sent[0].iType);
    EXPECT_EQ(PT_NOT_GUARANTEED, m_pOut->m_sent[1].iType);
    Deliver();
    // The guaranteed packet went first, so b arrives ahead of a and c even though it was sent
    // second.
    EXPECT_EQ(2, NextInt());
    EXPECT_EQ(1, NextInt());
    EXPECT_EQ(3, NextInt());
}

TEST_F(LinkFramingTest, AMessageLargerThanAnEmptyPacketIsWarnedThenRefusedAndThePacketStaysUsable)
{
    // 262144 bits is the whole payload of 32768 bytes, so with a header in front this message can
    // never fit.
    LinkBitsMsg huge(262144);
    EXPECT_FALSE(m_pSender->SendMsg(&huge, true));
    const std::vector<MsgReport> linkReports = LinkReports(m_reports);
    ASSERT_EQ(2u, linkReports.size()) << m_reports.Dump();
    const MsgReport& warning = linkReports[0];
    EXPECT_EQ("TDsTransportLayerLink::_SendMsg() warning !", warning.sTitle);
    EXPECT_EQ("Msg: LinkBitsMsg buffer overflow, repack to another packet.", warning.sText);
    // The warning has mode 0 and kind 2. The error that follows has mode 1 and kind 1.
    EXPECT_EQ(0, warning.iMode);
    EXPECT_EQ(2, warning.iKind);
    const MsgReport& error = linkReports[1];
    EXPECT_EQ("TDsTransportLayerLink::_SendMsg() error !", error.sTitle);
    EXPECT_EQ("Buffer overflow but can't repack to another packet...(Msg:LinkBitsMsg)", error.sText);
    EXPECT_EQ(1, error.iMode);
    EXPECT_EQ(1, error.iKind);
    // Nothing is sent and the packet stays empty, so the next small message yields the usual
    // six-byte payload.
    EXPECT_TRUE(m_pOut->m_sent.empty());
    EXPECT_EQ(0, m_pSender->GetPackedMsgCount(true));

    LinkEmptyMsg small;
    ASSERT_TRUE(m_pSender->SendMsg(&small, true));
    ASSERT_TRUE(m_pSender->Flush());
    ASSERT_EQ(1u, m_pOut->m_sent.size());
    EXPECT_EQ((std::vector<uint8_t>{0x01, 0x60, 0x00, 0x00, 0x07, 0x06}), m_pOut->m_sent[0].Payload());
}

TEST_F(LinkFramingTest, AMessageMayFillThePayloadToItsLastBit)
{
    // The key ends at bit 48; the fields take the rest.
    struct Case
    {
        int iFieldBits;
        bool bFits;
    };
    // In an empty packet the key ends at bit 48, so 262144 - 48 field bits end on the last payload
    // bit. One bit more overflows even an empty packet.
    for (const Case& c : {Case{262144 - 48, true}, Case{262144 - 47, false}})
    {
        m_reports.Clear();
        LinkBitsMsg msg(c.iFieldBits);
        EXPECT_EQ(c.bFits, m_pSender->SendMsg(&msg, true)) << c.iFieldBits;
        EXPECT_EQ(c.bFits ? 0u : 2u, LinkReports(m_reports).size()) << m_reports.Dump();
        // Flushing after the refused case sends nothing, so only the fitting case produces a
        // packet.
        ASSERT_TRUE(m_pSender->Flush());
    }
    ASSERT_EQ(1u, m_pOut->m_sent.size());
    // A full 32768-byte payload plus the 22 added bytes.
    EXPECT_EQ(22 + 32768, m_pOut->m_sent[0].pPacket->Length());
    Deliver();
    bool bError = false;
    std::unique_ptr<TDsMsg> p = Next(bError);
    ASSERT_TRUE(p);
    // The receiver counts everything but the 28 bits of count and end offset.
    EXPECT_EQ(262144 - 28, p->GetRecvSize());
}

TEST_F(LinkFramingTest, AnOverflowingMessageGoesAloneIntoTheNextPacket)
{
    LinkIntMsg first(5);
    ASSERT_TRUE(m_pSender->SendMsg(&first, true));
    // Behind the first int message, which ends at 77, the next header ends at 77 + 19 + 2 = 98 and
    // fills to 104. The 16 key bits plus 262090 then reach 262210, past 262144. Alone, the message
    // ends at 48 + 262090 = 262138 and fits.
    LinkBitsMsg big(262090);
    ASSERT_TRUE(m_pSender->SendMsg(&big, true));
    EXPECT_TRUE(m_reports.Has("TDsTransportLayerLink::_SendMsg() warning !",
                              "Msg: LinkBitsMsg buffer overflow, repack to another packet.", 2));
    EXPECT_EQ(1u, LinkReports(m_reports).size());
    // The packet holding the first message is sent, and the big message sits alone as the one
    // packed message of the new packet.
    ASSERT_EQ(1u, m_pOut->m_sent.size()); // the packet with the first message
    EXPECT_EQ(1, m_pSender->GetPackedMsgCount(true));
    ASSERT_TRUE(m_pSender->Flush());
    ASSERT_EQ(2u, m_pOut->m_sent.size());

    Deliver();
    EXPECT_EQ(5, NextInt());
    bool bError = false;
    std::unique_ptr<TDsMsg> p = Next(bError);
    ASSERT_TRUE(p);
    EXPECT_EQ(ID_OF_LinkBitsMsg, p->GetID());
}

TEST_F(LinkFramingTest, AWriteErrorDropsOnlyThatMessage)
{
    LinkIntMsg kept(7);
    ASSERT_TRUE(m_pSender->SendMsg(&kept, true));
    LinkNarrowMsg wide(300);
    // 300 fails to write into the narrow field, while 200 fits in the 8 bits expected below. Only
    // this message is dropped.
    EXPECT_FALSE(m_pSender->SendMsg(&wide, true));
    EXPECT_TRUE(
        m_reports.Has("TDsTransportLayerLink::_SendMsg() error !", "Msg: LinkNarrowMsg write error", 1, 1))
        << m_reports.Dump();
    LinkNarrowMsg narrow(200);
    ASSERT_TRUE(m_pSender->SendMsg(&narrow, true));
    ASSERT_TRUE(m_pSender->Flush());
    ASSERT_EQ(1u, m_pOut->m_sent.size());

    ExpectedPayload expected;
    expected.Add(TDsVirAddress(), Field((LINKTEST_SYSTEM << 9) | ID_OF_LinkIntMsg, 16) + TypedField(7, 16));
    expected.Add(TDsVirAddress(),
                 Field((LINKTEST_SYSTEM << 9) | ID_OF_LinkNarrowMsg, 16) + TypedField(200, 8));
    // The payload holds just the two good messages, with end offsets as though the failed one had
    // never been sent.
    EXPECT_EQ(expected.Bits(), PayloadBits(m_pOut->m_sent[0].Payload()));
}

TEST_F(LinkFramingTest, ARefusedPacketIsDroppedWithItsMessagesAndANewOneOpens)
{
    // An empty flush returns true and prints nothing.
    EXPECT_TRUE(m_pSender->Flush()); // nothing packed: nothing sent
    EXPECT_TRUE(s_lines.empty());

    m_pOut->m_bAccept = false;
    LinkIntMsg lost(1), lostToo(2);
    ASSERT_TRUE(m_pSender->SendMsg(&lost, true));
    ASSERT_TRUE(m_pSender->SendMsg(&lostToo, false));
    // Each refused packet prints its own send-error line, and Flush answers false.
    EXPECT_FALSE(m_pSender->Flush());
    EXPECT_EQ((std::vector<std::string>{"TDsTransportLayerLink::_SendingGuaranteedMsg(), send error!\n",
                                        "TDsTransportLayerLink::_SendingNonGuaranteedMsg(), send error!\n"}),
              s_lines);
    // The refused packets are dropped together with their messages, and the count starts again
    // from 0.
    EXPECT_EQ(0, m_pSender->GetPackedMsgCount(true));

    m_pOut->m_bAccept = true;
    LinkIntMsg later(3);
    ASSERT_TRUE(m_pSender->SendMsg(&later, true));
    ASSERT_TRUE(m_pSender->Flush());
    Deliver();
    EXPECT_EQ(3, NextInt());
    bool bError = false;
    // Only the message sent after acceptance was restored arrives.
    EXPECT_FALSE(Next(bError));
}

TEST_F(LinkFramingTest, ThreeMessagesShareOnePacketThatGoesAfterTheThird)
{
    for (int i = 1; i <= 3; ++i)
    {
        LinkIntMsg msg(i);
        ASSERT_TRUE(m_pSender->SendMsg(&msg, true));
    }
    ASSERT_TRUE(m_pSender->Flush());
    LinkIntMsg next(4);
    ASSERT_TRUE(m_pSender->SendMsg(&next, true));
    ASSERT_TRUE(m_pSender->Flush());
    ASSERT_EQ(2u, m_pOut->m_sent.size());
    Deliver();

    for (int i = 1; i <= 3; ++i)
    {
        EXPECT_EQ(i, NextInt());
        // The link keeps reading the first packet while it has unread messages, and is done with
        // it after the third.
        EXPECT_EQ(i < 3, m_pReceiver->IsReadingPacket()) << i;
        // The second packet waits in the queue until the first one is finished.
        EXPECT_EQ(1, m_pIn->GetQueuedReceivedPackets());
    }
    EXPECT_EQ(4, NextInt());
    EXPECT_EQ(0, m_pIn->GetQueuedReceivedPackets());
}

TEST_F(LinkFramingTest, AnUnknownKeyAndUnreadFieldsAreSkippedAndTheNextMessageDelivered)
{
    LinkIntMsg first(1);
    LinkEmptyMsg unknown;
    LinkBitsMsg unread(100);
    LinkIntMsg last(4);
    for (TDsMsg* p : std::initializer_list<TDsMsg*>{&first, &unknown, &unread, &last})
        ASSERT_TRUE(m_pSender->SendMsg(p, true));
    ASSERT_TRUE(m_pSender->Flush());
    Deliver();
    // The entry is removed after sending, so only the receiving side lacks it.
    m_factory.RemoveFactoryEntry(kEmptyKey);

    EXPECT_EQ(1, NextInt());
    bool bError = false;
    EXPECT_FALSE(Next(bError));
    // A message the factory cannot build gives nullptr with bError set. The factory and TDsMsg
    // each file a report.
    EXPECT_TRUE(bError);
    EXPECT_TRUE(
        m_reports.Has("TDsSerializableFactory::Construct() error !", "factory entry: 0x607 not found", 1));
    EXPECT_TRUE(m_reports.Has("TDsMsg::UnSerialize() error !", "Msg of system Type:3, MsgID:7 not found", 1));
    // The receiver moves on by the stored end offset, so fields left unread do not shift where the
    // next message starts.
    std::unique_ptr<TDsMsg> pUnread = Next(bError);
    ASSERT_TRUE(pUnread);
    EXPECT_FALSE(bError);
    EXPECT_EQ(ID_OF_LinkBitsMsg, pUnread->GetID());
    EXPECT_EQ(4, NextInt());
}

TEST_F(LinkFramingTest, TheRouteAwareReceiveHandsAddressedMessagesOverAsRouteMessages)
{
    LinkIntMsg plain(10);
    LinkIntMsg routed(11);
    routed.SetVirAddress(TDsVirAddress(5, 9, 3));
    ASSERT_TRUE(m_pSender->SendMsg(&plain, true));
    ASSERT_TRUE(m_pSender->SendMsg(&routed, true));
    ASSERT_TRUE(m_pSender->Flush());
    Deliver();

    bool bError = false;
    // No factory argument is given, so the link's own factory from SetUp is used.
    std::unique_ptr<TDsMsg> p(m_pReceiver->RecvMsg(true, bError));
    ASSERT_TRUE(dynamic_cast<LinkIntMsg*>(p.get()));
    EXPECT_EQ(10, static_cast<LinkIntMsg*>(p.get())->m_iValue);

    p.reset(m_pReceiver->RecvMsg(true, bError));
    // An addressed message is not built as its own type. It is handed over as a TDsMsgRouteMsg
    // with the same address.
    TDsMsgRouteMsg* pRoute = dynamic_cast<TDsMsgRouteMsg*>(p.get());
    ASSERT_TRUE(pRoute);
    EXPECT_EQ(TDsVirAddress(5, 9, 3), pRoute->GetVirAddress());
    EXPECT_TRUE(pRoute->IsReceived());
    // The route message carries the whole body: key and fields.
    TUtMemoryStream& carried = *pRoute->GetRecvStream();
    // 16 key bits plus the 29 bits of the int field. The address is not part of the carried
    // stream.
    EXPECT_EQ(16u + 29u, carried.GetBitSize());
    std::unique_ptr<TDsMsg> pInner(TDsMsg::UnSerialize(carried, m_factory, true, bError));
    ASSERT_TRUE(pInner);
    EXPECT_EQ(11, static_cast<LinkIntMsg*>(pInner.get())->m_iValue);

    EXPECT_FALSE(m_pReceiver->RecvMsg(true, bError)); // nothing waits
}

TEST_F(LinkFramingTest, ARouteMessageWithoutFactoryEntryIsSkipped)
{
    LinkIntMsg routed(11), after(12);
    routed.SetVirAddress(TDsVirAddress(5, 9));
    ASSERT_TRUE(m_pSender->SendMsg(&routed, true));
    ASSERT_TRUE(m_pSender->SendMsg(&after, true));
    ASSERT_TRUE(m_pSender->Flush());
    Deliver();
    // The receiver can no longer build route messages, so the report below names system 0, id 497.
    m_factory.RemoveFactoryEntry(ID_OF_TDsMsgRouteMsg);

    bool bError = false;
    EXPECT_FALSE(m_pReceiver->RecvMsg(true, bError));
    EXPECT_TRUE(m_reports.Has("TDsTransportLayerLink::RecvMsg() error !",
                              "Msg of system Type:0, MsgID:497 not found", 1, 0));
    // The unbuildable route message is skipped and the next message is delivered.
    std::unique_ptr<TDsMsg> p(m_pReceiver->RecvMsg(true, bError));
    ASSERT_TRUE(p);
    EXPECT_EQ(12, static_cast<LinkIntMsg*>(p.get())->m_iValue);
}

TEST_F(LinkFramingTest, ASentRouteMessageCarriesItsBitsAfterTheAddress)
{
    LinkIntMsg inner(0x55);
    TDsMsgRouteMsg route;
    ASSERT_TRUE(route.WrapMsg(inner));
    // Without the length, the sent body is exactly the wrapped message's bits, as the expected
    // payload shows.
    route.SetWithLength(false);
    route.SetVirAddress(TDsVirAddress(5, 9));
    ASSERT_TRUE(m_pSender->SendMsg(&route, true));
    ASSERT_TRUE(m_pSender->Flush());

    ExpectedPayload expected;
    const std::string sBody = Field((LINKTEST_SYSTEM << 9) | ID_OF_LinkIntMsg, 16) + TypedField(0x55, 16);
    expected.Add(TDsVirAddress(5, 9), sBody); // the wrapped message's bits, no more
    EXPECT_EQ(expected.Bits(), PayloadBits(m_pOut->m_sent.at(0).Payload()));

    Deliver();
    bool bError = false;
    std::unique_ptr<TDsMsg> p(m_pReceiver->RecvMsg(true, bError));
    TDsMsgRouteMsg* pGot = dynamic_cast<TDsMsgRouteMsg*>(p.get());
    ASSERT_TRUE(pGot);
    std::unique_ptr<TDsMsg> pInner(TDsMsg::UnSerialize(*pGot->GetRecvStream(), m_factory, true, bError));
    ASSERT_TRUE(pInner);
    EXPECT_EQ(0x55, static_cast<LinkIntMsg*>(pInner.get())->m_iValue);
}

TEST_F(LinkFramingTest, ForwardingKeepsTheBodyBitForBitAndRewritesOnlyTheHeader)
{
    TDsTransportLayerLink* pNextHop = m_layer.CreateLink(1);
    FakeLinkImpl* pHopOut = GiveFakeImpl(*pNextHop);

    // After forwarding, the third argument shows up as channel type 4 with id 0.
    TDsVirAddress toStub(5, 9, 4);
    TDsVirAddress toOther(6, TUtIntTypeIntID(1, 2));
    toOther.SetGuaranteed(false);
    LinkIntMsg a(0x1111), b(0x2222);
    a.SetVirAddress(toStub);
    b.SetVirAddress(toOther);
    ASSERT_TRUE(m_pSender->SendMsg(&a, true));
    ASSERT_TRUE(m_pSender->SendMsg(&b, true));
    ASSERT_TRUE(m_pSender->Flush());
    Deliver();

    // Forwarded by a stub of type 5: its own stub part goes, the channel stays.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(m_pReceiver->RecvNextMsgHeader());
        // The forwarding stub has type 5. toStub loses its stub part and keeps its channel, while
        // toOther, of stub type 6, passes unchanged.
        EXPECT_TRUE(m_pReceiver->ForwardRecvMsg(pNextHop, 5));
        // Finishing moves past the forwarded message, so the next RecvNextMsgHeader reads the
        // following one.
        m_pReceiver->FinishRecvMsg();
    }
    EXPECT_FALSE(m_pReceiver->IsReadingPacket());
    ASSERT_TRUE(pNextHop->Flush());
    ASSERT_EQ(2u, pHopOut->m_sent.size());
    EXPECT_EQ(PT_GUARANTEED_ORDERED, pHopOut->m_sent[0].iType);
    // toOther is not guaranteed, so the next hop packs it into a packet of that type.
    EXPECT_EQ(PT_NOT_GUARANTEED, pHopOut->m_sent[1].iType);

    const std::string sKey = Field((LINKTEST_SYSTEM << 9) | ID_OF_LinkIntMsg, 16);
    ExpectedPayload first, second;
    TDsVirAddress channelOnly;
    channelOnly.SetChannel(4, 0);
    first.Add(channelOnly, sKey + TypedField(0x1111, 16));
    second.Add(toOther, sKey + TypedField(0x2222, 16));
    // The fill bits after the last message are whatever the copied byte held.
    EXPECT_EQ(first.Bits().substr(0, first.UsedBits()),
              PayloadBits(pHopOut->m_sent[0].Payload()).substr(0, first.UsedBits()));
    EXPECT_EQ(first.Bits().size(), PayloadBits(pHopOut->m_sent[0].Payload()).size());
    EXPECT_EQ(second.Bits().size(), PayloadBits(pHopOut->m_sent[1].Payload()).size());
    EXPECT_EQ(second.Bits().substr(0, second.UsedBits()),
              PayloadBits(pHopOut->m_sent[1].Payload()).substr(0, second.UsedBits()));

    // The next hop builds the same messages.
    FakeLinkImpl* pFinalIn = new FakeLinkImpl();
    // The final link reads straight from what the next hop sent.
    pHopOut->DeliverTo(*pFinalIn);
    TDsTransportLayerLink* pFinal = m_layer.CreateLink(1);
    pFinal->SetImpl(pFinalIn);
    for (int iExpected : {0x1111, 0x2222})
    {
        ASSERT_TRUE(pFinal->RecvNextMsgHeader());
        bool bError = false;
        std::unique_ptr<TDsMsg> p(pFinal->RecvMsg(&m_factory, true, bError));
        ASSERT_TRUE(p);
        EXPECT_EQ(iExpected, static_cast<LinkIntMsg*>(p.get())->m_iValue);
    }
    m_layer.RecycleLink(pFinal);
    m_layer.RecycleLink(pNextHop);
}

namespace
{
// Payloads that break the framing; the packet behind each is good.
struct BadPacket
{
    const char* pcName;
    std::vector<uint8_t> payload;
    const char* pcWhy;
    int iGoodBefore; // messages delivered before the break
};

std::vector<BadPacket> BadPackets()
{
    const int iKey = (LINKTEST_SYSTEM << 9) | ID_OF_LinkEmptyMsg;
    std::vector<BadPacket> cases;
    cases.push_back({"empty payload", {}, "empty payload", 0});
    cases.push_back({"one byte", {0x01}, "payload too short for the message count", 0});
    // A count of 0 in front of an otherwise valid message.
    cases.push_back({"count 0", PayloadWriter().Bits(0, 9).Bits(48, 19).Bits(0, 4).Bits(iKey, 16).Bytes(),
                     "message count 0", 0});
    // End offset 49 is one bit past a 48-bit payload.
    cases.push_back({"end beyond the payload",
                     PayloadWriter().Bits(1, 9).Bits(49, 19).Bits(0, 4).Bits(iKey, 16).Bytes(),
                     "end offset beyond the payload", 0});
    cases.push_back({"end far beyond the payload",
                     PayloadWriter().Bits(1, 9).Bits(0x7ffff, 19).Bits(0, 4).Bits(iKey, 16).Bytes(),
                     "end offset beyond the payload", 0});
    // 10 lies before bit 28, where the message's end offset field itself ends.
    cases.push_back({"end before the header",
                     PayloadWriter().Bits(1, 9).Bits(10, 19).Bits(0, 4).Bits(iKey, 16).Bytes(),
                     "end offset before the message's own header", 0});
    cases.push_back({"end 0", PayloadWriter().Bits(1, 9).Bits(0, 19).Bits(0, 4).Bits(iKey, 16).Bytes(),
                     "end offset before the message's own header", 0});
    // The stub and guaranteed bits are set, but only the 8 type bits follow, so the rest of the
    // address lies past the payload.
    cases.push_back({"address cut",
                     PayloadWriter().Bits(1, 9).Bits(40, 19).Bits(1, 1).Bits(1, 1).Bits(5, 8).Bytes(),
                     "virtual address outside the payload", 0});
    // Count 3 with one message: the first is delivered, then the next end offset would lie past
    // the payload.
    cases.push_back({"count above the messages",
                     PayloadWriter().Bits(3, 9).Bits(48, 19).Bits(0, 4).Bits(iKey, 16).Bytes(),
                     "end offset outside the payload", 1});
    // The second end offset, 30, lies before that message's own header, which starts at 48.
    cases.push_back({"second message before the first ends",
                     PayloadWriter()
                         .Bits(2, 9)
                         .Bits(48, 19)
                         .Bits(0, 4)
                         .Bits(iKey, 16)
                         .Bits(30, 19)
                         .Bits(0, 5)
                         .Bits(iKey, 16)
                         .Align()
                         .Bytes(),
                     "end offset before the message's own header", 1});
    return cases;
}
} // namespace

TEST_F(LinkFramingTest, BrokenPacketsAreDroppedWithAnErrorAndTheNextPacketIsRead)
{
    for (const BadPacket& c : BadPackets())
    {
        SCOPED_TRACE(c.pcName);
        m_reports.Clear();
        // The bad packet is queued ahead of the good one, so the reader must drop it and go on.
        m_pIn->Queue(PacketWithPayload(c.payload));
        LinkIntMsg good(42);
        ASSERT_TRUE(m_pSender->SendMsg(&good, true));
        ASSERT_TRUE(m_pSender->Flush());
        Deliver();

        for (int i = 0; i < c.iGoodBefore; ++i)
        {
            bool bError = true;
            std::unique_ptr<TDsMsg> p = Next(bError);
            ASSERT_TRUE(p);
            EXPECT_EQ(kEmptyKey, p->GetKey());
        }
        EXPECT_EQ(42, NextInt());
        bool bFound = false;
        for (const MsgReport& r : m_reports.All())
            bFound |= r.sTitle == kRecvTitle && r.sText.find(c.pcWhy) == 0 && r.iKind == 1;
        EXPECT_TRUE(bFound) << m_reports.Dump();
        bool bError = false;
        EXPECT_FALSE(Next(bError));
    }
}

TEST_F(LinkFramingTest, AnAddressedMessageEndingInsideItsFillBitsIsNeitherRoutedNorForwarded)
{
    // A channel address ends at bit 62; the end offset says 62, before the body's byte boundary.
    auto broken = []
    { return PayloadWriter().Bits(1, 9).Bits(62, 19).Bits(0, 1).Bits(1, 1).Bits(2, 16).Bits(3, 16).Bytes(); };
    TDsTransportLayerLink* pNextHop = m_layer.CreateLink(1);
    FakeLinkImpl* pHopOut = GiveFakeImpl(*pNextHop);

    m_pIn->Queue(PacketWithPayload(broken()));
    bool bError = false;
    EXPECT_FALSE(m_pReceiver->RecvMsg(true, bError));
    EXPECT_TRUE(m_reports.Has("TDsTransportLayerLink::RecvMsg() error !",
                              "route message ends before its body (-2 bits), skipped", 1))
        << m_reports.Dump();
    // The whole packet is dropped.
    EXPECT_FALSE(m_pReceiver->IsReadingPacket());

    m_pIn->Queue(PacketWithPayload(broken()));
    ASSERT_TRUE(m_pReceiver->RecvNextMsgHeader());
    // Forwarding refuses the same payload, and FinishRecvMsg is still called afterwards.
    EXPECT_FALSE(m_pReceiver->ForwardRecvMsg(pNextHop, 0));
    EXPECT_TRUE(m_reports.Has("TDsTransportLayerLink::ForwardRecvMsg() error !",
                              "message ends before its body (-2 bits), not forwarded", 1));
    m_pReceiver->FinishRecvMsg();
    EXPECT_EQ(0, pNextHop->GetPackedMsgCount(true));
    EXPECT_TRUE(pNextHop->Flush());
    EXPECT_TRUE(pHopOut->m_sent.empty());
    m_layer.RecycleLink(pNextHop);
}

TEST_F(LinkFramingTest, AcceptMakesAListedConnectorLinkPerWaitingConnection)
{
    TDsTransportLayerLink* pListener = m_layer.CreateLink(3);
    FakeLinkImpl* pImpl = GiveFakeImpl(*pListener);
    // Accept with nothing waiting returns nullptr, yet the link still takes the acceptor role.
    EXPECT_EQ(nullptr, pListener->Accept());
    EXPECT_EQ(TDS_TRANSPORT_LINKTYPE_ACCEPTOR, pListener->GetLinkType());

    // One waiting connection on the FakeLinkImpl is expected to yield one accepted link.
    pImpl->m_iWaiting = 1;
    const int iBefore = m_layer.GetLinkCount();
    TDsTransportLayerLink* pAccepted = pListener->Accept();
    ASSERT_TRUE(pAccepted);
    EXPECT_EQ(iBefore + 1, m_layer.GetLinkCount());
    EXPECT_TRUE(m_layer.HasLink(pAccepted));
    // The accepted link is a connector registered in the layer, with the listener's protocol and
    // an implementation of its own.
    EXPECT_EQ(TDS_TRANSPORT_LINKTYPE_CONNECTOR, pAccepted->GetLinkType());
    EXPECT_EQ(3, pAccepted->GetProtocol());
    EXPECT_TRUE(pAccepted->HasImpl());
    // The single waiting connection has been used up.
    EXPECT_EQ(nullptr, pListener->Accept());
    m_layer.RecycleLink(pAccepted);
    m_layer.RecycleLink(pListener);
}

TEST(LinkAddressTest, TheSecondPortCountsOnlyForTwinLinks)
{
    TDsTransportLayer layer;
    struct Case
    {
        int iProtocol;
        TDsAddress addr;
        bool bAssigned;
    };
    // Protocol 3 also needs the second port. Protocols 1 and 2 take an address with the first port
    // only, and a default address is unassigned for every protocol.
    const Case cases[] = {
        {1, TDsAddress("127.0.0.1", 4000, TDsAddress::UNASSIGNED_PORT), true},
        {2, TDsAddress("127.0.0.1", 4000, TDsAddress::UNASSIGNED_PORT), true},
        {3, TDsAddress("127.0.0.1", 4000, TDsAddress::UNASSIGNED_PORT), false},
        {3, TDsAddress("127.0.0.1", 4000, 4001), true},
        {1, TDsAddress(), false},
        {3, TDsAddress(), false},
    };
    for (const Case& c : cases)
    {
        TDsTransportLayerLink* pLink = layer.CreateLink(c.iProtocol);
        pLink->SetConnectAddr(c.addr);
        pLink->SetAcceptAddr(c.addr);
        EXPECT_EQ(c.bAssigned, pLink->IsConnectAddrAssigned())
            << c.iProtocol << " " << c.addr.ToString().GetBuffer();
        EXPECT_EQ(c.bAssigned, pLink->IsAcceptAddrAssigned());
        // The address is stored as given, including an unassigned second port.
        EXPECT_TRUE(pLink->GetConnectAddr().Equal(c.addr, true));
        // Without implementation the counters answer 0 and make none.
        EXPECT_EQ(0, pLink->GetSentPackets());
        EXPECT_EQ(0, pLink->GetQueuedSendPackets());
        EXPECT_EQ(0, pLink->GetQueuedReceivedPackets());
        EXPECT_FALSE(pLink->IsAnySendBufferFull());
        pLink->Disconnect();
        // Disconnect and Reset on a link without an implementation leave it without one.
        pLink->Reset();
        EXPECT_FALSE(pLink->HasImpl());
        layer.RecycleLink(pLink);
    }
}

TEST(LinkDeathTest, ARoleOnceTakenIsKeptAndAFactoryIsRequired)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    // Accept gives the link the acceptor role, so the later Connect dies on the role assertion.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TDsTransportLayer layer;
            TDsTransportLayerLink* pLink = layer.CreateLink(1);
            GiveFakeImpl(*pLink);
            pLink->Accept();
            pLink->Connect(true, 1.0f, false, true);
        },
        testing::ExitedWithCode(1), "m_iLinkType != TDS_TRANSPORT_LINKTYPE_ACCEPTOR");
    // The reverse order: Connect takes the connector role first, and Accept then dies.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TDsTransportLayer layer;
            TDsTransportLayerLink* pLink = layer.CreateLink(1);
            GiveFakeImpl(*pLink);
            pLink->Connect(true, 1.0f, false, true);
            pLink->Accept();
        },
        testing::ExitedWithCode(1), "m_iLinkType != TDS_TRANSPORT_LINKTYPE_CONNECTOR");
    // RecvMsg with a null factory dies on its assertion.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TDsTransportLayer layer;
            bool bError = false;
            layer.CreateLink(1)->RecvMsg(nullptr, true, bError);
        },
        testing::ExitedWithCode(1), "exp: \"pFactory\"");
    // Protocol 7 reaches an assertion of 0 in IsConnectAddrAssigned.
    EXPECT_EXIT(
        {
            TUtSetReportHook(nullptr);
            TDsTransportLayer layer;
            layer.CreateLink(7)->IsConnectAddrAssigned();
        },
        testing::ExitedWithCode(1), "exp: \"0\"");
}
