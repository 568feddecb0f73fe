// Shared by the link tests: small test messages and their factory, and a
// stand-in implementation that keeps the packets a link sends and hands out
// the packets a test queues for it.
#pragma once

#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsMsg.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStreamMsg.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Network/TNwPacket.h"
#include "Utility/TUtMemoryStream.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

enum
{
    LINKTEST_SYSTEM = 3,
    ID_OF_LinkEmptyMsg = 7,
    ID_OF_LinkIntMsg = 8,
    ID_OF_LinkBitsMsg = 9,
    ID_OF_LinkBlockMsg = 10,
    ID_OF_LinkNarrowMsg = 11,
};

// No fields.
class LinkEmptyMsg : public TDsMsg
{
    TDS_MSG_CLASS(LinkEmptyMsg, ID_OF_LinkEmptyMsg)
    LinkEmptyMsg() { SetBaseType(LINKTEST_SYSTEM); }
    bool SerializeTo(TUtStream&) override { return true; }
    bool SerializeFrom(TUtStream&) override { return true; }
};

// One typed 16-bit field.
class LinkIntMsg : public TDsMsg
{
    TDS_MSG_CLASS(LinkIntMsg, ID_OF_LinkIntMsg)
    LinkIntMsg() { SetBaseType(LINKTEST_SYSTEM); }
    explicit LinkIntMsg(int iValue) : LinkIntMsg() { m_iValue = iValue; }
    bool SerializeTo(TUtStream& s) override { return s.WriteInt(m_iValue, 16); }
    bool SerializeFrom(TUtStream& s) override { return s.ReadInt(m_iValue, 16); }
    int m_iValue = 0;
};

// m_iBits plain zero bits; reads nothing back (its receiver skips them).
class LinkBitsMsg : public TDsMsg
{
    TDS_MSG_CLASS(LinkBitsMsg, ID_OF_LinkBitsMsg)
    LinkBitsMsg() { SetBaseType(LINKTEST_SYSTEM); }
    explicit LinkBitsMsg(int iBits) : LinkBitsMsg() { m_iBits = iBits; }
    bool SerializeTo(TUtStream& s) override
    {
        s.SetCheckedMode(false);
        int i = m_iBits;
        for (; i >= 32; i -= 32)
            if (!s.WriteInt(0, 32))
                return false;
        return s.WriteInt(0, i);
    }
    bool SerializeFrom(TUtStream&) override { return true; }
    int m_iBits = 0;
};

// A nested block of bytes (sized to what arrives).
class LinkBlockMsg : public TDsStreamMsgT<0>
{
    TDS_MSG_CLASS(LinkBlockMsg, ID_OF_LinkBlockMsg)
    LinkBlockMsg() { SetBaseType(LINKTEST_SYSTEM); }
    explicit LinkBlockMsg(const std::vector<uint8_t>& bytes) : LinkBlockMsg()
    {
        TUtMemoryStream& s = *GetSendStream();
        s.AllocBuffer(int32_t(bytes.size()));
        if (!bytes.empty())
            std::memcpy(s.GetBuffer(), bytes.data(), bytes.size());
        s.SetBitPos(uint32_t(bytes.size() * 8), true);
    }
};

// Writes its value in 8 bits: a value above 255 is a write error.
class LinkNarrowMsg : public TDsMsg
{
    TDS_MSG_CLASS(LinkNarrowMsg, ID_OF_LinkNarrowMsg)
    LinkNarrowMsg() { SetBaseType(LINKTEST_SYSTEM); }
    explicit LinkNarrowMsg(int iValue) : LinkNarrowMsg() { m_iValue = iValue; }
    bool SerializeTo(TUtStream& s) override { return s.WriteInt(m_iValue, 8); }
    bool SerializeFrom(TUtStream& s) override { return s.ReadInt(m_iValue, 8); }
    int m_iValue = 0;
};

// The test messages and the core messages (the route message among them).
class LinkTestFactory : public TDsSerializableFactory
{
public:
    LinkTestFactory()
    {
        MergeFactory(TDsSystemMsgFactory(), false);
        RegisterFactoryEntry(new TUtSerialFactEntryT<LinkEmptyMsg>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<LinkIntMsg>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<LinkBitsMsg>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<LinkBlockMsg>());
        RegisterFactoryEntry(new TUtSerialFactEntryT<LinkNarrowMsg>());
    }
};

// A sent packet and the type it was sent with.
struct SentPacket
{
    std::unique_ptr<TNwPacket> pPacket;
    int iType;
    std::vector<uint8_t> Payload() const
    {
        return std::vector<uint8_t>(pPacket->Payload(), pPacket->Payload() + pPacket->PayloadSize());
    }
};

// Keeps what the link sends (or refuses it), hands out queued packets.
class FakeLinkImpl : public TDsTransportLayerLinkImpl
{
public:
    ~FakeLinkImpl() override
    {
        for (TNwPacket* p : m_inbox)
            delete p;
    }
    bool Send(TNwPacket* pPacket, int iPacketType) override
    {
        if (!m_bAccept)
            return false;
        m_sent.push_back({std::unique_ptr<TNwPacket>(pPacket), iPacketType});
        return true;
    }
    TNwPacket* Recv() override
    {
        if (m_inbox.empty())
            return nullptr;
        TNwPacket* p = m_inbox.front();
        m_inbox.pop_front();
        return p;
    }
    bool BindAndListen(const TDsAddress&) override { return true; }
    bool Connect(const TDsAddress&, bool, float, bool, bool) override { return true; }
    void Disconnect() override {}
    TDsTransportLayerLinkImpl* Accept() override
    {
        if (m_iWaiting == 0)
            return nullptr;
        --m_iWaiting;
        return new FakeLinkImpl();
    }
    bool IsConnected() override { return true; }
    void Reset() override {}
    TDsAddress GetPeerAddress() override { return TDsAddress(); }
    TDsAddress GetLocalAddress() override { return TDsAddress(); }
    void SetSocketFlag(bool) override {}
    bool GetSocketFlag() override { return false; }
    int GetSentPackets() override { return int(m_sent.size()); }
    void ResetSentCounters() override {}
    int GetSendBufferFullEvents() override { return 0; }
    int GetSpareCounter() override { return 0; }
    bool IsAnySendBufferFull() override { return false; }
    int GetQueuedSendPackets() override { return 0; }
    int GetQueuedReceivedPackets() override { return int(m_inbox.size()); }

    // Queues a packet for Recv (owned from here).
    void Queue(TNwPacket* pPacket) { m_inbox.push_back(pPacket); }
    // Moves every sent packet to another stand-in's queue.
    void DeliverTo(FakeLinkImpl& other)
    {
        for (SentPacket& s : m_sent)
            other.Queue(s.pPacket.release());
        m_sent.clear();
    }

    std::vector<SentPacket> m_sent;
    std::deque<TNwPacket*> m_inbox;
    bool m_bAccept = true;
    int m_iWaiting = 0;
};

// A link over a stand-in, and the stand-in.
inline FakeLinkImpl* GiveFakeImpl(TDsTransportLayerLink& link)
{
    FakeLinkImpl* pImpl = new FakeLinkImpl();
    link.SetImpl(pImpl);
    return pImpl;
}

// A received packet with exactly these payload bytes.
inline TNwPacket* PacketWithPayload(const std::vector<uint8_t>& payload, int iType = PT_GUARANTEED_ORDERED)
{
    TNwPacket* p = new TNwPacket(int(payload.size()));
    if (!payload.empty())
        std::memcpy(p->Payload(), payload.data(), payload.size());
    p->SetLength(int(payload.size()));
    p->SetPacketType(uint8_t(iType));
    return p;
}

// Plain bit fields in stream order, padded to whole bytes.
class PayloadWriter
{
public:
    PayloadWriter() : m_stream(4096) {}
    PayloadWriter& Bits(uint32_t uValue, uint32_t uBits)
    {
        m_stream._WriteInt(uValue, uBits);
        return *this;
    }
    PayloadWriter& Align()
    {
        m_stream.AlignToByte();
        m_stream.SetBitPos(uint32_t(m_stream.GetPos()), true);
        return *this;
    }
    uint32_t Pos() const { return uint32_t(m_stream.GetPos()); }
    std::vector<uint8_t> Bytes() const
    {
        return std::vector<uint8_t>(m_stream.GetBuffer(), m_stream.GetBuffer() + m_stream.GetByteSize());
    }

private:
    TUtMemoryStream m_stream;
};
