/*
 * Implements the part shared by the packet sockets: sequence counters that wrap at SEQUENCE_WRAP,
 * traffic statistics, channel bookkeeping, the poll step, the send loop and the acceptance of
 * received packets. On the send side, _FlushChannels is called from a derived _Send. It drives
 * each send channel's _Send and passes the result through _OnChannelFlushed, while
 * m_iStartedChannel carries a half-written stream packet over to the next flush. On the receive
 * side, _ReceiveStream pulls packets from a TNwStreamQueue and gives each to _AcceptPacket, which
 * checks and deciphers it and files it in the receive channel of its type; _TakeInRotation later
 * takes it from there. The fourteen channel pointers are owned here and freed in _DeleteChannels.
 */
#include "Network/TNwSocketBase.h"

#include "Network/TNwChannel.h"
#include "Network/TNwDebug.h"
#include "Network/TNwLastError.h"
#include "Network/TNwPacket.h"
#include "Network/TNwResult.h"
#include "Network/TNwStreamQueue.h"
#include "Utility/TUtAssert.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

// The last-sequence fields start at -1 so that a first received number of 0 is one step ahead of
// them. The smallest-size statistics start at 0, which Count reads as "no packet yet". The channel
// pointers stay null until a derived socket creates the channels. The random generator is seeded
// from the clock time.
_TNwSocketBase::_TNwSocketBase()
    : m_iNextTcpSequence(0), m_iLastTcpSequence(-1), m_iNextUdpSequence(0), m_iLastUdpSequence(-1),
      m_nLargestSent(0), m_nSmallestSent(0), m_nLargestReceived(0), m_nSmallestReceived(0),
      m_iState(STATE_IDLE), m_nPacketsSent(0), m_nPacketsReceived(0), m_nUdpDecipherFailures(0),
      m_nTcpDecipherFailures(0), m_nUdpPacketsReceived(0), m_nUdpPacketsLost(0), m_nBytesSent(0),
      m_nBytesReceived(0), m_nPayloadBytesSent(0), m_nPayloadBytesReceived(0), m_iLastError(0),
      m_nSendBufferFullCount(0), m_nUnused(0), m_btEncipher(1), m_btOption(1), m_abSendBufferFull{},
      m_fSendBufferFullTimeout(180.0f), m_apSendChannels{}, m_apReceiveChannels{}, m_nQueuedPacketLimit(20),
      m_nPacketsPerPump(64), m_sendBufferFullTimer(-1.0f), m_random(uint32_t(std::time(nullptr))),
      m_bDelete(false), m_iStartedChannel(-1)
{
}

_TNwSocketBase::~_TNwSocketBase()
{
    // The derived destructor may already have run _DeleteChannels; since the pointers were nulled
    // then, this second pass deletes nothing twice.
    _DeleteChannels();
}

void _TNwSocketBase::_DeleteChannels()
{
    for (int i = 0; i < CHANNEL_COUNT; ++i)
    {
        delete m_apSendChannels[i];
        m_apSendChannels[i] = nullptr;
        delete m_apReceiveChannels[i];
        m_apReceiveChannels[i] = nullptr;
    }
}

namespace
{
// Returns the counter and then advances it, wrapping before use: with the counter at 65529 it
// returns 65529 and leaves 65530; the next call resets to 0 and returns 0, so SEQUENCE_WRAP itself
// is never handed out.
int NextInWrap(int32_t& riCounter)
{
    if (riCounter >= _TNwSocketBase::SEQUENCE_WRAP)
        riCounter = 0;
    return riCounter++;
}
} // namespace

int _TNwSocketBase::NextSequence()
{
    return NextInWrap(m_iNextTcpSequence);
}

int _TNwSocketBase::NextUdpSequence()
{
    return NextInWrap(m_iNextUdpSequence);
}

bool _TNwSocketBase::IsAnySendBufferFull() const
{
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (m_abSendBufferFull[i])
            return true;
    return false;
}

// Null channels count as empty, so this works before a derived socket has created its channels.
int _TNwSocketBase::QueuedSendPackets() const
{
    int n = 0;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (m_apSendChannels[i])
            n += m_apSendChannels[i]->Count();
    return n;
}

int _TNwSocketBase::QueuedReceivedPackets() const
{
    int n = 0;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        if (m_apReceiveChannels[i])
            n += m_apReceiveChannels[i]->Count();
    return n;
}

bool _TNwSocketBase::IsSendQueueLong() const
{
    // With the default limit of 20, 21 packets queued over all the send channels make the queue
    // long; exactly 20 do not.
    return QueuedSendPackets() > m_nQueuedPacketLimit;
}

void _TNwSocketBase::ResetCounter()
{
    // Flushed at once so the reset shows in the output even if the process stops soon after.
    std::printf("_TNwSocketBase::ResetCounter \n");
    std::fflush(stdout);
    m_nPacketsSent = m_nPacketsReceived = 0;
    m_nBytesSent = m_nBytesReceived = 0;
    m_nPayloadBytesSent = m_nPayloadBytesReceived = 0;
    m_nUdpDecipherFailures = m_nTcpDecipherFailures = m_nUdpPacketsReceived = m_nUdpPacketsLost = 0;
    m_nLargestSent = m_nLargestReceived = 0;
    // SMALLEST_AFTER_RESET is above any packet length the stream queue lets through, so the next
    // packet lowers it through std::min, and Count's zero case does not fire after a reset.
    m_nSmallestSent = m_nSmallestReceived = SMALLEST_AFTER_RESET;
}

namespace
{
// Adds one packet of iLength bytes to one direction's counters. The payload total takes 22 bytes
// off each length.
void Count(int iLength, int32_t& riPackets, int32_t& riBytes, int32_t& riPayload, int32_t& riLargest,
           int32_t& riSmallest)
{
    // Long sessions wrap the 32-bit counters rather than overflow them.
    riPackets = int32_t(uint32_t(riPackets) + 1u);
    riBytes = int32_t(uint32_t(riBytes) + uint32_t(iLength));
    riPayload = int32_t(uint32_t(riPayload) + uint32_t(iLength - 22));
    riLargest = std::max(riLargest, int32_t(iLength));
    // Trace of the first packet after construction, 100 bytes: largest becomes max(0,100)=100 and
    // smallest stays min(0,100)=0. The zero check below then copies 100 into smallest; a later
    // 60-byte packet makes it 60.
    riSmallest = std::min(riSmallest, int32_t(iLength));
    // The first packet sets both.
    if (riSmallest == 0)
        riSmallest = riLargest;
}
} // namespace

void _TNwSocketBase::_CountSent(int iLength)
{
    Count(iLength, m_nPacketsSent, m_nBytesSent, m_nPayloadBytesSent, m_nLargestSent, m_nSmallestSent);
}

void _TNwSocketBase::_CountReceived(int iLength)
{
    Count(iLength, m_nPacketsReceived, m_nBytesReceived, m_nPayloadBytesReceived, m_nLargestReceived,
          m_nSmallestReceived);
}

// Worked case for a budget of 1000: channels get 300, 100, 200, 200, 100 and 100. The last share
// is 10000 times the budget, 10000000 here; for budgets above about 214748 it is clamped to
// INT32_MAX, and for negative ones to INT32_MIN.
void _TNwSocketBase::_SplitBudget(int iFlushBudget, int32_t aiBudgets[CHANNEL_COUNT])
{
    static const double s_adFraction[CHANNEL_COUNT] = {0.3, 0.1, 0.2, 0.2, 0.1, 0.1, 10000.0};
    for (int i = 0; i < CHANNEL_COUNT; ++i)
    {
        double d = double(iFlushBudget) * s_adFraction[i];
        aiBudgets[i] = d >= double(INT32_MAX) ? INT32_MAX : d <= double(INT32_MIN) ? INT32_MIN : int32_t(d);
    }
}

void _TNwSocketBase::_QueueInChannel(TNwPacket* pPacket, int iPacketType, int iTimeToLive, int iSendArgument)
{
    if (iPacketType == PT_TIME_CRITICAL)
    {
        pPacket->SetTimeToLive(uint8_t(iTimeToLive));
        pPacket->Stamp();
    }
    // The packet type indexes the channel array directly, so it must be below CHANNEL_COUNT and
    // the channel must already exist.
    m_apSendChannels[iPacketType]->Send(pPacket, iSendArgument);
}

void _TNwSocketBase::_ClearSendChannels()
{
    // Clearing the channels drops any half-written packet, so the started channel must be
    // forgotten too. Otherwise the next flush would try to resume a packet that is gone.
    m_iStartedChannel = -1;
    for (int i = 0; i < CHANNEL_COUNT; ++i)
    {
        m_apSendChannels[i]->Clear();
        m_abSendBufferFull[i] = 0;
    }
}

void _TNwSocketBase::_ClearReceiveChannels()
{
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        m_apReceiveChannels[i]->Clear();
}

// Trace with riIndex 4: channel 4 is empty and channel 5 gives a packet, so riIndex wraps to 0 and
// the next call starts at channel 0. The system channel's receive queue is never read here.
TNwPacket* _TNwSocketBase::_TakeInRotation(int32_t& riIndex)
{
    for (int i = 0; i < PT_SYSTEM_PACKET; ++i)
    {
        int nQIndex = riIndex + i;
        if (nQIndex >= PT_SYSTEM_PACKET)
            nQIndex -= PT_SYSTEM_PACKET;
        TUT_ASSERT(nQIndex >= 0 && nQIndex < CHANNEL_COUNT);
        if (TNwPacket* p = m_apReceiveChannels[nQIndex]->GetPacket())
        {
            riIndex = nQIndex + 1 >= PT_SYSTEM_PACKET ? 0 : nQIndex + 1;
            return p;
        }
    }
    return nullptr;
}

void _TNwSocketBase::_ReportMissingWords(const char* pcTitle)
{
    TNwReportError(pcTitle, "no cipher words in the key file, the socket cannot be used\n");
}

// ---------------------------------------------------------------------------
// Poll

bool _TNwSocketBase::_Poll(bool bSend, bool bReceive)
{
    // IDLE and FAILED sockets are not worked, and here is the only false result, which _PollList
    // takes as the order to delete. A listening socket falls to default and is only kept.
    switch (m_iState)
    {
    case STATE_IDLE:
    case STATE_FAILED:
        return !m_bDelete;
    case STATE_CONNECTED:
        if (bSend)
            _Send();
        // _Send may fail and call OnError, which leaves the connected state. The state is checked
        // again before each later step, so a closed socket is neither read nor timed.
        if (bReceive && m_iState == STATE_CONNECTED)
            _Receive();
        if (m_iState == STATE_CONNECTED)
            _PollTimers();
        break;
    case STATE_CONNECTING:
    case STATE_UDP_HANDSHAKE:
        _ProgressConnect();
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Sending

int _TNwSocketBase::_FlushChannels(const int32_t aiBudgets[CHANNEL_COUNT], bool bSystemFirst,
                                   const char* pcOwner)
{
    // A stream packet is numbered and enciphered when it is first tried: it
    // must be written whole before any other packet, or the peer meets it out
    // of its sequence (undecipherable) or cut by another packet's bytes.
    if (m_iStartedChannel >= 0)
    {
        // The channel that holds a half-written stream packet is flushed first, again with its own
        // budget. The system channel's result skips _OnChannelFlushed, so it never raises a full
        // flag or closes the socket.
        const int i = m_iStartedChannel;
        const int r = i == PT_SYSTEM_PACKET
                          ? m_apSendChannels[i]->_Send(aiBudgets[i])
                          : _OnChannelFlushed(i, m_apSendChannels[i]->_Send(aiBudgets[i]), pcOwner);
        // While that packet is still unfinished, no other channel may write, so the flush ends
        // here.
        if (_HoldsStartedPacket(i) || r < 0)
            return r < 0 ? r : TNW_OK;
    }
    // A negative system-channel result ends the loop before any other channel is tried.
    if (bSystemFirst)
    {
        int r = m_apSendChannels[PT_SYSTEM_PACKET]->_Send(aiBudgets[PT_SYSTEM_PACKET]);
        if (_HoldsStartedPacket(PT_SYSTEM_PACKET) || r < 0)
            return r < 0 ? r : TNW_OK;
    }
    for (int i = 0; i < PT_SYSTEM_PACKET; ++i)
    {
        const int r = _OnChannelFlushed(i, m_apSendChannels[i]->_Send(aiBudgets[i]), pcOwner);
        // Either a channel now holds a started packet, or a negative result gives up the rest of
        // the loop. Otherwise every channel 0-5 is tried, each with its own budget.
        if (_HoldsStartedPacket(i) || r < 0)
            return r < 0 ? r : TNW_OK;
    }
    return TNW_OK;
}

bool _TNwSocketBase::_HoldsStartedPacket(int iChannel)
{
    // Besides answering, this records or clears m_iStartedChannel, so it must be called after each
    // channel's flush for the next flush to resume correctly.
    const bool bStarted = m_apSendChannels[iChannel] && m_apSendChannels[iChannel]->HasStartedPacket();
    m_iStartedChannel = bStarted ? iChannel : -1;
    return bStarted;
}

int _TNwSocketBase::_OnChannelFlushed(int i, int r, const char* pcOwner)
{
    // Closes the socket at once through OnError. The flag is lowered because the connection is
    // already gone.
    if (r == TNW_SEND_LIST_TOO_LARGE)
    {
        TNwTnwDebugLine("Send Packet List too Large , Max Packet list is %d\n",
                        int(TNwTCPSendChannel::MAX_PACKET_LIST));
        OnError(r);
        m_abSendBufferFull[i] = 0;
        return r;
    }
    if (r == TNW_SEND_BUFFER_FULL)
    {
        if (!m_abSendBufferFull[i])
        {
            m_abSendBufferFull[i] = 1;
            // The one timer is shared by all channels; it restarts whenever any channel's flag
            // first rises.
            m_sendBufferFullTimer.Reset(false);
            TNwReportError("Send Buffer FULL ", "%s::_Send(), first time when send buffer full\n", pcOwner);
        }
        else if (m_fSendBufferFullTimeout > 0.0f &&
                 m_sendBufferFullTimer.Elapsed() > m_fSendBufferFullTimeout)
        {
            TNwReportError("Send Buffer FULL ", "%s::_Send(), close send buffer full sockets.\n", pcOwner);
            OnError(r);
        }
        ++m_nSendBufferFullCount;
        return r;
    }
    // Any result other than the two errors counts as progress, so the flag drops and the next full
    // result restarts the timer.
    if (r >= 0 && m_abSendBufferFull[i])
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "Send Buffer Flushed\n");
    m_abSendBufferFull[i] = 0;
    return r;
}

// ---------------------------------------------------------------------------
// Receiving

namespace
{
// A datagram whose sequence number runs this far (or further) ahead of the
// last one is taken for the sender's count starting over, not for the ones
// between having been lost: about half the sequence space.
constexpr int32_t DATAGRAM_LOSS_RUN_LIMIT = 32765;

// Every refusal is reported under pcTitle.
int Refuse(int iCode, bool bDatagram, const char* pcTitle, const char* pcText)
{
    TNwReportError(pcTitle, "%s", pcText);
    // Datagrams come and go on their own: only the stream's refusals are the
    // network's last error.
    if (!bDatagram)
        TNwSetLastError(iCode);
    return iCode;
}
} // namespace

int _TNwSocketBase::_AcceptPacket(TNwPacket* pPacket, TNwEncryptor* pDecipher, bool bDatagram)
{
    if (!bDatagram && !pPacket->CheckCheckSum())
        return Refuse(TNW_BAD_CHECKSUM, bDatagram, "Check CheckSum Error", "Check CheckSum Error");
    if (pDecipher)
    {
        int32_t& riLast = bDatagram ? m_iLastUdpSequence : m_iLastTcpSequence;
        const int32_t iBefore = riLast;
        // Decrypt is given the path's last sequence by reference and moves it forward on success.
        if (!pPacket->Decrypt(*pDecipher, riLast, true))
        {
            // Tampered with, or from keys out of step: never filed.
            ++(bDatagram ? m_nUdpDecipherFailures : m_nTcpDecipherFailures);
            return Refuse(TNW_DECIPHER_FAILED, bDatagram, "Decrypt Error", "Decrypt Error \n");
        }
        if (bDatagram)
        {
            // Datagrams skipped on the way count as lost.
            int32_t iAdvance = riLast - iBefore;
            if (iAdvance <= 0)
                iAdvance += SEQUENCE_WRAP;
            if (iAdvance > 1 && iAdvance < DATAGRAM_LOSS_RUN_LIMIT)
                m_nUdpPacketsLost += iAdvance - 1;
        }
    }
    const int iType = pPacket->PacketType();
    // A type at or above PT_ACK is refused before it can index m_apReceiveChannels.
    if (iType >= PT_ACK)
        return Refuse(TNW_BAD_PACKET_TYPE, bDatagram, "PacketType Error ", "PacketType Error \n");
    if (!bDatagram)
        _CountReceived(pPacket->Length());
    else if (iType != PT_SYSTEM_PACKET)
    {
        _CountReceived(pPacket->Length());
        ++m_nUdpPacketsReceived;
    }
    m_apReceiveChannels[iType]->PutPacket(pPacket);
    return TNW_OK;
}

int _TNwSocketBase::_ReceiveStream(TNwStreamQueue& queue, TNwStreamSource& source, TNwEncryptor* pDecipher,
                                   int iMaxPackets, const char* pcTitle)
{
    int iResult = 0;
    for (int i = 0; i < iMaxPackets; ++i)
    {
        // iResult keeps the outcome of the last call only, which is why the length and read checks
        // follow the loop.
        TNwPacket* p = queue.NextPacket(source, iResult);
        if (!p)
            break;
        // The refused packet was already reported by _AcceptPacket; packets filed before it stay
        // in their channels.
        if (_AcceptPacket(p, pDecipher, false) != TNW_OK)
            return TNW_FAILED;
    }
    if (iResult == TNwStreamQueue::RESULT_BAD_LENGTH)
    {
        TNwReportError(pcTitle, "bad packet length on the stream, closing\n");
        OnError(TNW_FAILED);
        return TNW_FAILED;
    }
    // After a failed read the socket is closed, yet TNW_OK is returned, so the packets accepted in
    // this call stay readable.
    if (iResult == TNwStreamQueue::RESULT_READ_ERROR)
        OnError(TNW_FAILED);
    return TNW_OK;
}
