/*
 * Numbers the datagram packet types and queues them, then writes them out or hands them back on
 * receipt. On the send side, Send stamps a packet as a single piece with the channel's next
 * message number and queues it. _Send later pops packets from the front and writes each one as a
 * UDP datagram through the socket's SendPacket, deleting it whether or not it was written. On the
 * receive side, PutPacket feeds pieces to the piece assembler and lists finished messages, and
 * GetPacket hands them out front first. Each channel owns its queued packets and deletes them on
 * Clear and in its destructor.
 */
#include "Network/TNwUdpChannel.h"

#include "Network/TNwDebug.h"
#include "Network/TNwPacket.h"
#include "Network/TNwResult.h"
#include "Network/TNwSocketBase.h"
#include "Utility/TUtAssert.h"

// ---------------------------------------------------------------------------
// Send channels

TNwRUDPSendChannel::TNwRUDPSendChannel(_TNwSocketBase* pSocket) : TNwSendChannel(pSocket), m_nMessageNo(0) {}

TNwRUDPSendChannel::~TNwRUDPSendChannel()
{
    TNwDeletePackets(m_lstPackets);
}

int TNwRUDPSendChannel::Send(TNwPacket* pPacket, int iMaxPayload)
{
    int iMessageNo = TNwNextMessageNo(m_nMessageNo);
    // An oversized payload is deleted here, so the caller must not touch the packet afterwards;
    // the nonzero size it gets back is how it learns of the drop.
    if (pPacket->PayloadSize() > iMaxPayload)
    {
        int iSize = pPacket->PayloadSize();
        delete pPacket;
        return iSize;
    }
    TNwSetSinglePiece(pPacket, iMessageNo);
    m_lstPackets.push_back(pPacket);
    return 0;
}

void TNwRUDPSendChannel::Clear()
{
    // Numbering restarts at 0 along with the emptied queue.
    m_nMessageNo = 0;
    TNwDeletePackets(m_lstPackets);
}

int TNwRUDPNotGuaranteedSendChannel::_Send(int iBudget)
{
    // Counts the bytes of every packet taken off the queue, dropped ones included. The check comes
    // before each packet, so the last one may overshoot: with budget 500 and packets of 400 and
    // 300 queued, both go and 700 is returned.
    int iHandled = 0;
    while (!m_lstPackets.empty() && iHandled < iBudget)
    {
        TNwPacket* p = m_lstPackets.front();
        m_lstPackets.pop_front();
        // Counted before _PrepareFront, so a packet that _PrepareFront drops still spends budget.
        iHandled += p->Length();
        if (!_PrepareFront(p))
        {
            delete p;
            continue;
        }
        int r = m_pSocket->SendPacket(p, _TNwSocketBase::SEND_OVER_UDP, 0);
        // The packet is freed right after the write, so a failed write loses it along with failing
        // the socket.
        delete p;
        if (r < 0)
        {
            m_pSocket->SetState(_TNwSocketBase::STATE_FAILED);
            return TNW_SOCKET_FAILED;
        }
    }
    return iHandled;
}

int TNwRUDPMostRecentSendChannel::Send(TNwPacket* pPacket, int iMaxPayload)
{
    int iMessageNo = TNwNextMessageNo(m_nMessageNo);
    // Only the queued packet is compared. A new packet that is not newer is dropped with result 0;
    // a newer one replaces it, so the queue never holds more than one.
    if (!m_lstPackets.empty())
    {
        if (!TNwIsNewerMessageNo(iMessageNo, m_lstPackets.front()->MessageNo()))
        {
            delete pPacket;
            return 0;
        }
        TNwDeletePackets(m_lstPackets);
    }
    if (pPacket->PayloadSize() > iMaxPayload)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "Packet slicing no longer supported.\n");
        TUT_ASSERT(0);
    }
    TNwSetSinglePiece(pPacket, iMessageNo);
    m_lstPackets.push_back(pPacket);
    return 0;
}

int TNwRUDPTimeCriticalSendChannel::Send(TNwPacket* pPacket, int iMaxPayload)
{
    int iMessageNo = TNwNextMessageNo(m_nMessageNo);
    // Age and time to live are compared as ints, and a packet already past its time to live is
    // dropped without being queued.
    if (int(pPacket->Age()) > int(pPacket->TimeToLive()))
    {
        delete pPacket;
        return 0;
    }
    if (pPacket->PayloadSize() > iMaxPayload)
    {
        TNwReportError("Assertion Info.", "\"Packet slicing no longer supported\\n\"");
        TUT_ASSERT(0);
    }
    TNwSetSinglePiece(pPacket, iMessageNo);
    m_lstPackets.push_back(pPacket);
    return 0;
}

bool TNwRUDPTimeCriticalSendChannel::_PrepareFront(TNwPacket* pPacket)
{
    // The time-to-live bookkeeping is done by TNwSpendTimeToLive; a false result makes _Send
    // delete the packet unsent.
    return TNwSpendTimeToLive(pPacket);
}

// ---------------------------------------------------------------------------
// Receive channels

TNwRUDPReceiveChannel::TNwRUDPReceiveChannel(_TNwSocketBase* pSocket, int iPartialTimeout, int iUnused)
    : TNwReceiveChannel(pSocket), m_nUnused(iUnused), m_nPartialTimeout(iPartialTimeout)
{
}

TNwRUDPReceiveChannel::~TNwRUDPReceiveChannel()
{
    TNwDeletePackets(m_lstPackets);
}

void TNwRUDPReceiveChannel::Clear()
{
    TNwDeletePackets(m_lstPackets);
}

TNwRUDPNotGuaranteedReceiveChannel::TNwRUDPNotGuaranteedReceiveChannel(_TNwSocketBase* pSocket,
                                                                       int iPartialTimeout, int iUnused)
    : TNwRUDPReceiveChannel(pSocket, iPartialTimeout, iUnused), m_assembler(true)
{
}

// The packet leaves the list here, so the caller owns it from then on.
TNwPacket* TNwRUDPNotGuaranteedReceiveChannel::GetPacket()
{
    if (m_lstPackets.empty())
        return nullptr;
    TNwPacket* pPacket = m_lstPackets.front();
    m_lstPackets.pop_front();
    TUT_ASSERT(pPacket->AllPiecesReceived());
    return pPacket;
}

bool TNwRUDPNotGuaranteedReceiveChannel::PutPacket(TNwPacket* pPacket)
{
    // Takes the piece by reference; only a completed message is listed.
    if (TNwPacket* pMessage = m_assembler.Add(*pPacket))
        m_lstPackets.push_back(pMessage);
    // Runs after every put, so stale partial messages go away only while packets keep arriving.
    m_assembler.DropFirstOlderThan(float(m_nPartialTimeout));
    return true;
}

void TNwRUDPNotGuaranteedReceiveChannel::Clear()
{
    TNwRUDPReceiveChannel::Clear();
    // Also discards the partly assembled messages, not just the listed ones.
    m_assembler.Clear();
}

TNwRUDPMostRecentReceiveChannel::TNwRUDPMostRecentReceiveChannel(_TNwSocketBase* pSocket, int iPartialTimeout,
                                                                 int iUnused)
    : TNwRUDPNotGuaranteedReceiveChannel(pSocket, iPartialTimeout, iUnused), m_nMostRecentMsgNo(-1)
{
}

bool TNwRUDPMostRecentReceiveChannel::PutPacket(TNwPacket* pPacket)
{
    TUT_ASSERT(pPacket->PacketType() == PT_MOST_RECENT);
    int32_t n = pPacket->MessageNo();
    // Starts at -1. A message not newer than the last one delivered is refused, and so is a piece
    // that does not yet complete a message.
    if (!TNwIsNewerMessageNo(n, m_nMostRecentMsgNo))
        return false;
    TNwPacket* pMessage = m_assembler.Add(*pPacket);
    if (!pMessage)
        return false;
    m_nMostRecentMsgNo = n;
    // Example: with 7 last delivered, a finished message 9 sets the mark to 9, drops the partial
    // messages numbered below 9, and replaces any listed message.
    m_assembler.DropBelow(n);
    TUT_ASSERT(m_lstPackets.size() <= 1);
    // The listed packet is older by the window rule, whatever the numbers say
    // after a wrap.
    TNwDeletePackets(m_lstPackets);
    m_lstPackets.push_back(pMessage);
    return true;
}

void TNwRUDPMostRecentReceiveChannel::Clear()
{
    TNwRUDPNotGuaranteedReceiveChannel::Clear();
    // Back to -1, so the next message is judged as after construction.
    m_nMostRecentMsgNo = -1;
}

TNwPacket* TNwRUDPTimeCriticalReceiveChannel::GetPacket()
{
    // Latency is cut to a whole number and then halved; with no socket the margin is 0.
    float fHalfLatency = m_pSocket ? float(int(m_pSocket->GetLatency())) / 2.0f : 0.0f;
    while (!m_lstPackets.empty())
    {
        TNwPacket* pPacket = m_lstPackets.front();
        m_lstPackets.pop_front();
        // Example: latency 150 gives 75. A packet aged 20 with time to live 100 gives 95 and is
        // returned; one aged 30 gives 105 and is deleted, and the next packet is tried.
        if (pPacket->Age() + fHalfLatency <= float(pPacket->TimeToLive()))
            return pPacket;
        delete pPacket;
    }
    return nullptr;
}
