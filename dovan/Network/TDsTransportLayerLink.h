// One endpoint of a network connection as the stubs see it. Outgoing messages
// are bit-packed back to back into an open packet (up to 511 per packet) that
// goes to the link's implementation, which owns the socket; incoming packets
// are cut into messages again and built through a message factory.
//
// Packet payload (stream bit order, plain fields):
//   9 bits message count (1..511), then per message:
//   19 bits end offset: the payload bit at which the message ends (where the
//           next message's end offset begins);
//   the virtual address in its wire form;
//   fill bits to the next byte boundary;
//   the 16-bit key and the typed fields, or for a route message (id 497) its
//   carried bits as they are.
// The payload ends at the byte boundary after the last message.
#pragma once

#include "Distributed/TDsVirAddress.h"
#include "Network/TDsAddress.h"
#include "Utility/TUtMemoryStream.h"

#include <cstdint>

class TDsMsg;
class TDsSerializableFactory;
class TDsTransportLayer;
class TDsTransportLayerLinkImpl;
class TNwPacket;

class TDsTransportLayerLink
{
public:
    enum
    {
        PACKET_PAYLOAD_SIZE = 32768,
        MSG_COUNT_BITS = 9,
        MAX_MSGS_PER_PACKET = 511,
        END_OFFSET_BITS = 19,
    };

    // Links are made by TDsTransportLayer::CreateLink and by an accept.
    TDsTransportLayerLink(TDsTransportLayer* pTransportLayer, int iProtocol);
    // Drops the messages still in the open packets.
    virtual ~TDsTransportLayerLink();
    TDsTransportLayerLink(const TDsTransportLayerLink&) = delete;
    TDsTransportLayerLink& operator=(const TDsTransportLayerLink&) = delete;

    // ------------------------------------------------------------ connection
    // The implementation for the protocol, made on first use.
    TDsTransportLayerLinkImpl* GetImpl();
    // Gives a link without implementation one (tests, or an accept); the link owns it.
    void SetImpl(TDsTransportLayerLinkImpl* pImpl);
    bool HasImpl() const { return m_pImpl != nullptr; }
    TDsTransportLayer* GetTransportLayer() const { return m_pTransportLayer; }
    int GetProtocol() const { return m_iProtocol; }
    int GetLinkType() const { return m_iLinkType; }

    void SetMsgFactory(TDsSerializableFactory* pFactory) { m_pMsgFactory = pFactory; }
    TDsSerializableFactory* GetMsgFactory() const { return m_pMsgFactory; }
    void SetAcceptAddr(const TDsAddress& addr) { m_AcceptAddr = addr; }
    void SetConnectAddr(const TDsAddress& addr) { m_ConnectAddr = addr; }
    TDsAddress& GetAcceptAddr() { return m_AcceptAddr; }
    TDsAddress& GetConnectAddr() { return m_ConnectAddr; }
    // The second port counts only for twin links.
    bool IsConnectAddrAssigned() const;
    bool IsAcceptAddrAssigned() const;
    TDsAddress GetPeerAddress();
    TDsAddress GetLocalAddress();

    bool BindAndListen(const TDsAddress& addr);
    // A new connector link around a waiting connection, listed with the
    // transport layer; null when nothing waits. Never on a connector.
    TDsTransportLayerLink* Accept();
    // Polled until true. Never on an acceptor.
    bool Connect(bool bAsync, float fTimeOut, bool bReport, bool bCheckAddr);
    bool IsConnected();
    void Disconnect();
    void Reset();
    void SetSocketFlag(bool bFlag);
    bool GetSocketFlag();

    // Counters of the implementation; 0 or false without one.
    int GetSentPackets();
    void ResetSentCounters();
    int GetSendBufferFullEvents();
    int GetSpareCounter();
    bool IsAnySendBufferFull();
    int GetQueuedSendPackets();
    int GetQueuedReceivedPackets();

    // ------------------------------------------------------------ sending
    // Packs the message into the open packet of its kind; a full packet is
    // sent and the message packed again into a new one. False when the message
    // could not be packed (dropped) or a packet it caused to be sent was refused.
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed);
    // Sends both open packets, guaranteed first; an empty one counts as sent.
    bool Flush();
    // Messages waiting in the open packet of a kind.
    int GetPackedMsgCount(bool bGuaranteed) const
    {
        return bGuaranteed ? m_iNumGuaranteedMsg : m_iNumNonGuaranteedMsg;
    }

    // ------------------------------------------------------------ receiving
    // Moves to the next message and reads its end offset and virtual address;
    // false when no packet is waiting. A packet whose framing does not hold is
    // dropped from the broken message on, with an error.
    bool RecvNextMsgHeader();
    // Builds the current message with the factory (after RecvNextMsgHeader)
    // and moves past it. bAllocObjWithNew: the caller owns the message;
    // otherwise it is the factory entry's prototype. bError: the factory could
    // not build it (unknown key, stream problem).
    TDsMsg* RecvMsg(TDsSerializableFactory* pFactory, bool bAllocObjWithNew, bool& bError);
    // Reads the next header itself and builds the message with the link's own
    // factory; a message addressed to a stub or a channel arrives as a route
    // message carrying its bits. Null without setting bError when nothing waits.
    TDsMsg* RecvMsg(bool bAllocObjWithNew, bool& bError);
    // Skips what is left of the current message; the packet goes after its last one.
    void FinishRecvMsg();
    // Sends the current message's body unread through another link (the stub
    // part is dropped when iStubType is the one it names). The caller
    // finishes the message here afterwards.
    bool ForwardRecvMsg(TDsTransportLayerLink* pTargetLink, int iStubType);
    const TDsVirAddress& GetRecvVirAddress() const { return m_RecvVirAddr; }
    bool IsReadingPacket() const { return m_pRecvPacket != nullptr; }

    // The socket poll of the network step: every TCP packet socket, then every
    // twin socket. Both arguments are passed along unused. True.
    static bool RunAll(int iTimeStamp, float fElapsed);
    // Replaces the poll (tests); null restores it. Returns the hook set before.
    typedef bool (*RunAllHook)(int iTimeStamp, float fElapsed);
    static RunAllHook SetRunAllHook(RunAllHook pfnHook);

protected:
    bool _SendMsg(TDsMsg* pMsg, bool bGuaranteed, TUtMemoryStream* pSendStream, bool bMayRepack);
    // The same framing around iBits raw bits of the source, from its first
    // whole byte at or after its position.
    bool _SendMsg(const TUtMemoryStream& source, const TDsVirAddress& virAddr, int iBits,
                  TUtMemoryStream* pSendStream, bool bGuaranteed, bool bMayRepack);
    bool _SendingGuaranteedMsg() { return _SendingPacket(true); }
    bool _SendingNonGuaranteedMsg() { return _SendingPacket(false); }
    TDsMsg* _RecvMsg(TDsSerializableFactory* pFactory, bool bAllocObjWithNew, bool& bError, bool bRouteAware);

private:
    struct Packing;

    static TNwPacket* NewPacket();
    void _BeginPacket(bool bGuaranteed);
    bool _SendingPacket(bool bGuaranteed);
    bool _Pack(const Packing& packing, TUtMemoryStream* pSendStream, bool bGuaranteed, bool bMayRepack);
    bool _OnMsgPacked(bool bGuaranteed);
    TUtMemoryStream& _Stream(bool bGuaranteed)
    {
        return bGuaranteed ? m_GuaranteedStream : m_NonGuaranteedStream;
    }
    // Drops the packet being read from the current message on, with an error naming why.
    void _DropRecvPacket(const char* pcWhy);
    void _ReleaseRecvPacket();

    TDsTransportLayerLinkImpl* m_pImpl = nullptr;
    TDsTransportLayer* m_pTransportLayer;
    int32_t m_iLinkType = 0;
    int32_t m_iProtocol;
    TDsAddress m_AcceptAddr;
    TDsAddress m_ConnectAddr;
    TDsSerializableFactory* m_pMsgFactory = nullptr;
    TNwPacket* m_pGuaranteedPacket = nullptr;
    TNwPacket* m_pNonGuaranteedPacket = nullptr;
    // Attached to the packets' payloads, never freeing them.
    TUtMemoryStream m_GuaranteedStream{0, false};
    TUtMemoryStream m_NonGuaranteedStream{0, false};
    int32_t m_iGuaranteedCountPos = 0;
    int32_t m_iNumGuaranteedMsg = 0;
    int32_t m_iNonGuaranteedCountPos = 0;
    int32_t m_iNumNonGuaranteedMsg = 0;
    TUtMemoryStream m_RecieveStream{0, false};
    TNwPacket* m_pRecvPacket = nullptr;
    int32_t m_iNumRecievePacketMsg = 0;
    int32_t m_iRecvMsgIndex = 0;
    int32_t m_iNextMsgAddr = 0;
    int32_t m_iRecvMsgStartPos = 0;
    TDsVirAddress m_RecvVirAddr;
};
