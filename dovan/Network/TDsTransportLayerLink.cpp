/*
 * Bodies of a message link, which batches outgoing messages and walks received packets message by
 * message. It keeps one guaranteed and one non-guaranteed output packet and hands full ones to a
 * protocol implementation made on first use. An outgoing packet holds a message count, then for
 * each message an end offset in bits, its virtual address and its body. The count and the offset
 * are written as placeholders and patched once known. To receive, the caller has RecvNextMsgHeader
 * frame a message, then RecvMsg reads it and calls FinishRecvMsg, which moves on to the next
 * message or releases the packet. ForwardRecvMsg copies the body to another link without calling
 * FinishRecvMsg.
 */
#include "Network/TDsTransportLayerLink.h"

#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsMsg.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Distributed/TDsStreamMsg.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLinkImpl.h"
#include "Network/TNwDebug.h"
#include "Network/TNwPacket.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <algorithm>

namespace
{
// When non-null, RunAll calls this instead of the implementation's socket polling.
TDsTransportLayerLink::RunAllHook s_pfnRunAllHook = nullptr;

const char* const kSendTitle = "TDsTransportLayerLink::_SendMsg() error !";
const char* const kRecvTitle = "TDsTransportLayerLink::RecvNextMsgHeader() error !";
} // namespace

// What one framed message carries after its virtual address: a message, or
// raw bits of another stream (forwarding).
struct TDsTransportLayerLink::Packing
{
    // The address is held by reference, so a Packing lives only within the send call that builds
    // it. A null pMsg selects forwarding, and then pSource and iBits are used.
    const TDsVirAddress& virAddr;
    TDsMsg* pMsg;
    const TUtMemoryStream* pSource;
    int iBits;
};

// Both output packets exist from construction, so a send always has a stream to write into.
TDsTransportLayerLink::TDsTransportLayerLink(TDsTransportLayer* pTransportLayer, int iProtocol)
    : m_pTransportLayer(pTransportLayer), m_iProtocol(iProtocol)
{
    _BeginPacket(true);
    _BeginPacket(false);
}

// The streams point into the packets' payloads, so they are detached before the packets are
// deleted.
TDsTransportLayerLink::~TDsTransportLayerLink()
{
    m_GuaranteedStream.Detach();
    m_NonGuaranteedStream.Detach();
    delete m_pGuaranteedPacket;
    delete m_pNonGuaranteedPacket;
    _ReleaseRecvPacket();
    delete m_pImpl;
}

// ---------------------------------------------------------------- connection

TDsTransportLayerLinkImpl* TDsTransportLayerLink::GetImpl()
{
    // Every accessor that goes through here creates the implementation as a side effect.
    // Disconnect, Reset and the counters test m_pImpl instead and do nothing without one.
    if (m_pImpl == nullptr)
        m_pImpl = TDsTransportLayerLinkImpl::Construct(m_iProtocol);
    return m_pImpl;
}

void TDsTransportLayerLink::SetImpl(TDsTransportLayerLinkImpl* pImpl)
{
    // An implementation may be set only on a link that has none yet.
    TUT_ASSERT(m_pImpl == nullptr);
    m_pImpl = pImpl;
}

namespace
{
bool IsAssignedFor(const TDsAddress& addr, int iProtocol)
{
    // UDP and TCP need host and port. A twin link also needs the second port.
    switch (iProtocol)
    {
    case TDSLINKPROTOCOL_TCP:
    case TDSLINKPROTOCOL_UDP:
        return addr.IsAssigned(false);
    case TDSLINKPROTOCOL_TWIN:
        return addr.IsAssigned(true);
    default:
        TUtAssert("0");
    }
}
} // namespace

bool TDsTransportLayerLink::IsConnectAddrAssigned() const
{
    return IsAssignedFor(m_ConnectAddr, m_iProtocol);
}

bool TDsTransportLayerLink::IsAcceptAddrAssigned() const
{
    return IsAssignedFor(m_AcceptAddr, m_iProtocol);
}

TDsAddress TDsTransportLayerLink::GetPeerAddress()
{
    return GetImpl()->GetPeerAddress();
}

TDsAddress TDsTransportLayerLink::GetLocalAddress()
{
    return GetImpl()->GetLocalAddress();
}

bool TDsTransportLayerLink::BindAndListen(const TDsAddress& addr)
{
    // The address is kept before binding, so IsAcceptAddrAssigned reflects it even when the bind
    // fails.
    m_AcceptAddr = addr;
    return GetImpl()->BindAndListen(m_AcceptAddr);
}

TDsTransportLayerLink* TDsTransportLayerLink::Accept()
{
    // The first Accept or Connect fixes the link's role. A connector may not accept.
    TUT_ASSERT(m_iLinkType != TDS_TRANSPORT_LINKTYPE_CONNECTOR);
    m_iLinkType = TDS_TRANSPORT_LINKTYPE_ACCEPTOR;
    TDsTransportLayerLinkImpl* pAccepted = GetImpl()->Accept();
    if (pAccepted == nullptr)
        return nullptr;
    // The new link belongs to this link's layer (the process-wide one for
    // every link that the stubs make).
    TDsTransportLayer* pLayer = m_pTransportLayer ? m_pTransportLayer : TDsTransportLayer::Instance();
    // The new link gets its own output packets, takes over the accepted implementation, is listed
    // in the layer, and is marked a connector so it never accepts.
    TDsTransportLayerLink* pNewLink = new TDsTransportLayerLink(pLayer, m_iProtocol);
    pLayer->AddLink(pNewLink);
    TUT_ASSERT(pNewLink->m_pImpl == NULL);
    pNewLink->m_pImpl = pAccepted;
    pNewLink->m_iLinkType = TDS_TRANSPORT_LINKTYPE_CONNECTOR;
    return pNewLink;
}

bool TDsTransportLayerLink::Connect(bool bAsync, float fTimeOut, bool bReport, bool bCheckAddr)
{
    // An acceptor may not connect. The address used is m_ConnectAddr.
    TUT_ASSERT(m_iLinkType != TDS_TRANSPORT_LINKTYPE_ACCEPTOR);
    m_iLinkType = TDS_TRANSPORT_LINKTYPE_CONNECTOR;
    return GetImpl()->Connect(m_ConnectAddr, bAsync, fTimeOut, bReport, bCheckAddr);
}

bool TDsTransportLayerLink::IsConnected()
{
    return GetImpl()->IsConnected();
}

void TDsTransportLayerLink::Disconnect()
{
    if (m_pImpl)
        m_pImpl->Disconnect();
}

void TDsTransportLayerLink::Reset()
{
    if (m_pImpl)
        m_pImpl->Reset();
}

void TDsTransportLayerLink::SetSocketFlag(bool bFlag)
{
    GetImpl()->SetSocketFlag(bFlag);
}

bool TDsTransportLayerLink::GetSocketFlag()
{
    return GetImpl()->GetSocketFlag();
}

int TDsTransportLayerLink::GetSentPackets()
{
    return m_pImpl ? m_pImpl->GetSentPackets() : 0;
}

void TDsTransportLayerLink::ResetSentCounters()
{
    if (m_pImpl)
        m_pImpl->ResetSentCounters();
}

int TDsTransportLayerLink::GetSendBufferFullEvents()
{
    return m_pImpl ? m_pImpl->GetSendBufferFullEvents() : 0;
}

int TDsTransportLayerLink::GetSpareCounter()
{
    return m_pImpl ? m_pImpl->GetSpareCounter() : 0;
}

bool TDsTransportLayerLink::IsAnySendBufferFull()
{
    return m_pImpl ? m_pImpl->IsAnySendBufferFull() : false;
}

int TDsTransportLayerLink::GetQueuedSendPackets()
{
    return m_pImpl ? m_pImpl->GetQueuedSendPackets() : 0;
}

int TDsTransportLayerLink::GetQueuedReceivedPackets()
{
    return m_pImpl ? m_pImpl->GetQueuedReceivedPackets() : 0;
}

bool TDsTransportLayerLink::RunAll(int iTimeStamp, float fElapsed)
{
    if (s_pfnRunAllHook)
        return s_pfnRunAllHook(iTimeStamp, fElapsed);
    return TDsTransportLayerLinkImpl::RunAll(iTimeStamp, fElapsed);
}

TDsTransportLayerLink::RunAllHook TDsTransportLayerLink::SetRunAllHook(RunAllHook pfnHook)
{
    // The previous hook is returned so the caller can put it back.
    RunAllHook pfnOld = s_pfnRunAllHook;
    s_pfnRunAllHook = pfnHook;
    return pfnOld;
}

// ---------------------------------------------------------------- sending

TNwPacket* TDsTransportLayerLink::NewPacket()
{
    return new TNwPacket(PACKET_PAYLOAD_SIZE);
}

void TDsTransportLayerLink::_BeginPacket(bool bGuaranteed)
{
    // References select the guaranteed or the non-guaranteed set of fields, so one body serves
    // both packets.
    TNwPacket*& pPacket = bGuaranteed ? m_pGuaranteedPacket : m_pNonGuaranteedPacket;
    int32_t& iCount = bGuaranteed ? m_iNumGuaranteedMsg : m_iNumNonGuaranteedMsg;
    int32_t& iCountPos = bGuaranteed ? m_iGuaranteedCountPos : m_iNonGuaranteedCountPos;
    TUtMemoryStream& stream = _Stream(bGuaranteed);

    iCount = 0;
    pPacket = NewPacket();
    // The stream writes straight into the new packet's payload, up to PACKET_PAYLOAD_SIZE.
    stream.AttachBuffer(pPacket->Payload(), PACKET_PAYLOAD_SIZE, 0, 0);
    stream.Reset();
    stream.SetCheckedMode(false);
    // The count's position is remembered and a 0 written there. _SendingPacket patches the real
    // count in before the packet leaves.
    iCountPos = stream.GetPos();
    stream._WriteInt(0, MSG_COUNT_BITS);
}

bool TDsTransportLayerLink::SendMsg(TDsMsg* pMsg, bool bGuaranteed)
{
    return _SendMsg(pMsg, bGuaranteed, &_Stream(bGuaranteed), true);
}

bool TDsTransportLayerLink::_SendMsg(TDsMsg* pMsg, bool bGuaranteed, TUtMemoryStream* pSendStream,
                                     bool bMayRepack)
{
    TUT_ASSERT(pMsg != NULL);
    // A message travels under its own virtual address.
    const Packing packing{pMsg->GetVirAddress(), pMsg, nullptr, 0};
    return _Pack(packing, pSendStream, bGuaranteed, bMayRepack);
}

bool TDsTransportLayerLink::_SendMsg(const TUtMemoryStream& source, const TDsVirAddress& virAddr, int iBits,
                                     TUtMemoryStream* pSendStream, bool bGuaranteed, bool bMayRepack)
{
    const Packing packing{virAddr, nullptr, &source, iBits};
    return _Pack(packing, pSendStream, bGuaranteed, bMayRepack);
}

bool TDsTransportLayerLink::_Pack(const Packing& packing, TUtMemoryStream* pSendStream, bool bGuaranteed,
                                  bool bMayRepack)
{
    TUT_ASSERT(pSendStream);
    TUtMemoryStream& stream = *pSendStream;
    // The end offset placeholder goes at the frame's start and is rewritten on success. On failure
    // the stream returns to this start.
    const uint32_t uStart = uint32_t(stream.GetPos());
    stream._WriteInt(uStart, END_OFFSET_BITS); // placeholder
    packing.virAddr.SerializeTo(stream);

    bool bWritten = false;
    if (packing.pMsg == nullptr)
    {
        // Forwarded bits: byte-aligned, copied as they are, without a size.
        stream.SetCheckedMode(false);
        const TUtMemoryStream& source = *packing.pSource;
        uint32_t uAligned = 0, uBytes = 0;
        source.GetAlignedPos(uAligned, uBytes);
        // The sum is formed in 64 bits so it cannot wrap. For example, an aligned position of 64
        // and 100 bits against a capacity of 160 gives 164, a range error.
        if (packing.iBits < 0 || uint64_t(uAligned) + uint64_t(packing.iBits) > source.GetCapacity())
            stream.SetLastError(TUtStream::ERROR_VALUE_RANGE, false);
        else if (stream.AlignToByte() < 0)
            stream.SetLastError(TUtStream::ERROR_OVERFLOW, false);
        else
            bWritten = stream.WriteStream(source.GetCurrentPtr(), packing.iBits, false);
        stream.SetCheckedMode(false);
    }
    else if (packing.pMsg->GetID() == ID_OF_TDsMsgRouteMsg)
    {
        // A route message is byte-aligned and written checked. The receive side aligns to a byte
        // before reading a route body.
        if (stream.AlignToByte() < 0)
            stream.SetLastError(TUtStream::ERROR_OVERFLOW, false);
        stream.SetCheckedMode(true);
        bWritten = packing.pMsg->SerializeTo(stream);
        stream.SetCheckedMode(false);
    }
    else
    {
        bWritten = packing.pMsg->SerializeWithKey(stream);
    }

    // A non-null error is taken as the frame's outcome even when the writer reported success.
    const int32_t iEnd = stream.GetPos();
    int iError = stream.GetErrorState(true);
    // A writer that failed without a stream error of its own has not written
    // the whole message either.
    if (iError == TUtStream::ERROR_NONE && !bWritten)
        iError = TUtStream::ERROR_VALUE_RANGE;

    if (iError != TUtStream::ERROR_NONE)
    {
        const char* pcName = packing.pMsg ? packing.pMsg->GetClassName() : "StreamMsg";
        // The partial frame is dropped by rewinding to its start.
        stream.SetBitPos(uStart, true);
        // The current packet is sent, which begins a fresh one in the same stream object, and the
        // frame is tried once more with repacking off. If the packet held no messages nothing is
        // sent, the retry overflows again, and the error is reported instead of looping.
        if (iError == TUtStream::ERROR_OVERFLOW && bMayRepack)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                      "TDsTransportLayerLink::_SendMsg() warning !",
                      "Msg: %s buffer overflow, repack to another packet.", pcName);
            _SendingPacket(bGuaranteed);
            return _Pack(packing, pSendStream, bGuaranteed, false);
        }
        if (iError == TUtStream::ERROR_OVERFLOW)
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kSendTitle,
                      "Buffer overflow but can't repack to another packet...(Msg:%s)", pcName);
        else if (packing.pMsg)
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kSendTitle, "Msg: %s write error", pcName);
        else
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kSendTitle, "Stream write error");
        return false;
    }

    // For example, a frame starting at bit 40 and ending at bit 200 records 160, while the offset
    // field itself stores 200, an absolute position in the payload.
    if (packing.pMsg)
        packing.pMsg->SetRecvSize(iEnd - int32_t(uStart));
    stream.SetBitPos(uStart);
    stream._WriteInt(uint32_t(iEnd), END_OFFSET_BITS);
    stream.SetBitPos(uint32_t(iEnd));
    return _OnMsgPacked(bGuaranteed);
}

bool TDsTransportLayerLink::_OnMsgPacked(bool bGuaranteed)
{
    int32_t& iCount = bGuaranteed ? m_iNumGuaranteedMsg : m_iNumNonGuaranteedMsg;
    ++iCount;
    // Reaching the limit sends the packet at once, so a count never exceeds MAX_MSGS_PER_PACKET.
    if (iCount >= MAX_MSGS_PER_PACKET)
        return _SendingPacket(bGuaranteed);
    return true;
}

bool TDsTransportLayerLink::_SendingPacket(bool bGuaranteed)
{
    TNwPacket*& pPacket = bGuaranteed ? m_pGuaranteedPacket : m_pNonGuaranteedPacket;
    const int32_t iCount = bGuaranteed ? m_iNumGuaranteedMsg : m_iNumNonGuaranteedMsg;
    const int32_t iCountPos = bGuaranteed ? m_iGuaranteedCountPos : m_iNonGuaranteedCountPos;
    TUtMemoryStream& stream = _Stream(bGuaranteed);
    // An empty packet is neither sent nor replaced. It stays current for the next message.
    if (iCount <= 0)
        return true;

    stream.SetBitPos(uint32_t(iCountPos));
    stream._WriteInt(uint32_t(iCount), MSG_COUNT_BITS);
    // The length is the stream's size in bytes, including the count.
    pPacket->SetLength(int(stream.GetByteSize()));
    stream.Detach();

    TNwPacket* pSent = pPacket;
    // Ownership of the packet passes to the implementation when it is accepted. A refused packet
    // is deleted here with its messages.
    pPacket = nullptr;
    TDsTransportLayerLinkImpl* pImpl = GetImpl();
    const bool bAccepted =
        pImpl != nullptr && pImpl->Send(pSent, bGuaranteed ? PT_GUARANTEED_ORDERED : PT_NOT_GUARANTEED);
    if (!bAccepted)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                     bGuaranteed ? "TDsTransportLayerLink::_SendingGuaranteedMsg(), send error!\n"
                                 : "TDsTransportLayerLink::_SendingNonGuaranteedMsg(), send error!\n");
        delete pSent;
    }
    // A fresh packet is begun whether or not the send succeeded, so the link can keep packing.
    _BeginPacket(bGuaranteed);
    return bAccepted;
}

bool TDsTransportLayerLink::Flush()
{
    // Both sends run before the results are combined, so a guaranteed failure does not skip the
    // non-guaranteed one.
    const bool bGuaranteed = _SendingGuaranteedMsg();
    const bool bNonGuaranteed = _SendingNonGuaranteedMsg();
    return bGuaranteed && bNonGuaranteed;
}

// ---------------------------------------------------------------- receiving

void TDsTransportLayerLink::_ReleaseRecvPacket()
{
    m_RecieveStream.Detach();
    delete m_pRecvPacket;
    m_pRecvPacket = nullptr;
    // The message index counts from 1.
    m_iRecvMsgIndex = 1;
}

void TDsTransportLayerLink::_DropRecvPacket(const char* pcWhy)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kRecvTitle,
              "%s (message %d of %d), rest of the packet dropped", pcWhy, int(m_iRecvMsgIndex),
              int(m_iNumRecievePacketMsg));
    _ReleaseRecvPacket();
}

bool TDsTransportLayerLink::RecvNextMsgHeader()
{
    // The peer's framing is checked before anything is read: a broken packet
    // is dropped and the next one taken.
    for (;;)
    {
        // A new packet is fetched only when none is in progress. Otherwise the next message of the
        // current one is framed.
        if (m_pRecvPacket == nullptr)
        {
            if (m_pImpl == nullptr)
                return false;
            m_pRecvPacket = m_pImpl->Recv();
            if (m_pRecvPacket == nullptr)
                return false;
            m_iRecvMsgIndex = 1;
            m_iNumRecievePacketMsg = 0;
            // The payload is capped by both the reported size and the allocation minus its header.
            // For example, a reported 2000 with 1400 allocated gives 1400.
            const int iPayload = std::min(m_pRecvPacket->PayloadSize(),
                                          int(m_pRecvPacket->AllocSize()) - TNwPacket::HEADER_SIZE);
            if (iPayload <= 0 || m_pRecvPacket->Payload() == nullptr)
            {
                _DropRecvPacket("empty payload");
                continue;
            }
            // The readable length is given in bits, the payload bytes times 8.
            m_RecieveStream.AttachBuffer(m_pRecvPacket->Payload(), iPayload, 0, uint32_t(iPayload) * 8);
            m_RecieveStream.SetCheckedMode(false);
            uint32_t uCount = 0;
            if (!m_RecieveStream._ReadInt(uCount, MSG_COUNT_BITS))
            {
                // The read error is cleared before the packet is dropped, so the stream's error
                // state does not carry over.
                m_RecieveStream.GetErrorState(true);
                _DropRecvPacket("payload too short for the message count");
                continue;
            }
            m_iNumRecievePacketMsg = int32_t(uCount);
            if (m_iNumRecievePacketMsg < 1)
            {
                _DropRecvPacket("message count 0");
                continue;
            }
        }

        uint32_t uEnd = 0;
        if (!m_RecieveStream._ReadInt(uEnd, END_OFFSET_BITS))
        {
            m_RecieveStream.GetErrorState(true);
            _DropRecvPacket("end offset outside the payload");
            continue;
        }
        m_iNextMsgAddr = int32_t(uEnd);
        // The message's start is recorded after its end offset.
        m_iRecvMsgStartPos = m_RecieveStream.GetPos();
        // A fresh address: parts absent on the wire read as empty (and guaranteed).
        m_RecvVirAddr = TDsVirAddress();
        if (!m_RecvVirAddr.SerializeFrom(m_RecieveStream))
        {
            m_RecieveStream.GetErrorState(true);
            _DropRecvPacket("virtual address outside the payload");
            continue;
        }
        // Both tests run after the address is read. For example, an end of 100 when the address
        // finishes at bit 120 drops the packet.
        if (uEnd > m_RecieveStream.GetCapacity())
        {
            _DropRecvPacket("end offset beyond the payload");
            continue;
        }
        if (int64_t(uEnd) < int64_t(m_RecieveStream.GetPos()))
        {
            _DropRecvPacket("end offset before the message's own header");
            continue;
        }
        return true;
    }
}

TDsMsg* TDsTransportLayerLink::RecvMsg(TDsSerializableFactory* pFactory, bool bAllocObjWithNew, bool& bError)
{
    // This overload does not frame a message itself. RecvNextMsgHeader must already have run, and
    // route addresses are not treated specially here.
    TUT_ASSERT(pFactory);
    return _RecvMsg(pFactory, bAllocObjWithNew, bError, false);
}

TDsMsg* TDsTransportLayerLink::RecvMsg(bool bAllocObjWithNew, bool& bError)
{
    // This overload frames the next message itself, uses the link's own factory, and reads routed
    // messages as route bodies.
    if (!RecvNextMsgHeader())
        return nullptr;
    TUT_ASSERT(m_pMsgFactory);
    return _RecvMsg(m_pMsgFactory, bAllocObjWithNew, bError, true);
}

TDsMsg* TDsTransportLayerLink::_RecvMsg(TDsSerializableFactory* pFactory, bool bAllocObjWithNew, bool& bError,
                                        bool bRouteAware)
{
    // Only between RecvNextMsgHeader and the end of the message.
    if (m_pRecvPacket == nullptr)
        return nullptr;

    TDsMsg* pMsg = nullptr;
    // A nonzero stub or channel type marks a routed message. Its body is read as a route message
    // spanning from the byte boundary to the end offset.
    if (bRouteAware && (m_RecvVirAddr.GetStubType() != 0 || m_RecvVirAddr.GetChannelType() != 0))
    {
        // A failed alignment gives -1, which the next line carries into a negative remaining
        // count.
        const int32_t iAligned = m_RecieveStream.AlignToByte() < 0 ? -1 : m_RecieveStream.GetPos();
        const int32_t iRemaining = iAligned < 0 ? -1 : m_iNextMsgAddr - iAligned;
        if (iRemaining < 0)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TDsTransportLayerLink::RecvMsg() error !",
                      "route message ends before its body (%d bits), skipped", int(iRemaining));
        }
        else if ((pMsg = pFactory->Construct(TDsMakeMsgKey(0, ID_OF_TDsMsgRouteMsg), nullptr,
                                             bAllocObjWithNew)) == nullptr)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TDsTransportLayerLink::RecvMsg() error !",
                      "Msg of system Type:%d, MsgID:%d not found", 0, int(ID_OF_TDsMsgRouteMsg));
        }
        else
        {
            TDsStreamMsgBase* pRoute = dynamic_cast<TDsStreamMsgBase*>(pMsg);
            bool bRead = false;
            if (pRoute != nullptr)
            {
                // The body has no length prefix, matching the forwarding send, and its length
                // comes from the framing.
                pRoute->SetWithLength(false);
                pRoute->SetRecvLength(iRemaining);
                bRead = pRoute->SerializeFrom(m_RecieveStream);
            }
            if (!bRead)
            {
                m_RecieveStream.GetErrorState(true);
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                          "TDsTransportLayerLink::RecvMsg() error !",
                          "route message of %d bits could not be read, skipped", int(iRemaining));
                // Only a message allocated with new is deleted here.
                if (bAllocObjWithNew)
                    delete pMsg;
                pMsg = nullptr;
            }
        }
    }
    else
    {
        // Only this path reports through bError. The route path signals failure only through a
        // null result.
        pMsg = TDsMsg::UnSerialize(m_RecieveStream, *pFactory, bAllocObjWithNew, bError);
    }

    if (pMsg != nullptr)
    {
        // The received message gets the address from its frame and the size from its start to its
        // end offset.
        pMsg->SetVirAddress(m_RecvVirAddr);
        pMsg->SetRecvSize(m_iNextMsgAddr - m_iRecvMsgStartPos);
        pMsg->SetReceived(true);
    }
    // The message is always finished, success or not, so a bad message does not stall the packet.
    FinishRecvMsg();
    return pMsg;
}

void TDsTransportLayerLink::FinishRecvMsg()
{
    if (m_pRecvPacket == nullptr)
        return;
    // Whatever the message read, the next one begins at its end offset
    // (checked to lie inside the payload).
    m_RecieveStream.SetBitPos(uint32_t(m_iNextMsgAddr));
    m_RecieveStream.GetErrorState(true);
    // With a count of 3 the index goes 1, 2, 3. Finishing the third releases the packet, so the
    // next header read fetches a new one.
    if (m_iRecvMsgIndex < m_iNumRecievePacketMsg)
    {
        ++m_iRecvMsgIndex;
        TUT_ASSERT(m_iNextMsgAddr == m_RecieveStream.GetPos());
        return;
    }
    _ReleaseRecvPacket();
}

bool TDsTransportLayerLink::ForwardRecvMsg(TDsTransportLayerLink* pTargetLink, int iStubType)
{
    TUT_ASSERT(pTargetLink);
    if (m_pRecvPacket == nullptr)
        return false;
    // The received address decides whether the copy goes into the target's guaranteed or
    // non-guaranteed packet.
    const bool bGuaranteed = m_RecvVirAddr.IsGuaranteed();
    // The body, from its byte boundary to the message's end: nothing of the
    // next message, nothing behind the payload.
    uint32_t uAligned = 0, uBytes = 0;
    m_RecieveStream.GetAlignedPos(uAligned, uBytes);
    // For example, an end of 400 and an aligned position of 136 forward 264 bits.
    const int64_t llRemaining = int64_t(m_iNextMsgAddr) - int64_t(uAligned);
    if (llRemaining < 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR,
                  "TDsTransportLayerLink::ForwardRecvMsg() error !",
                  "message ends before its body (%d bits), not forwarded", int(llRemaining));
        return false;
    }
    TDsVirAddress virAddr = m_RecvVirAddr;
    // The stub part is cleared only when it equals the given stub type.
    if (iStubType == virAddr.GetStubType())
        virAddr.ClearStub();
    // The copy goes into the target's own stream with repacking allowed, so an overflow moves it
    // to the target's next packet.
    return pTargetLink->_SendMsg(m_RecieveStream, virAddr, int(llRemaining),
                                 &pTargetLink->_Stream(bGuaranteed), bGuaranteed, true);
}
