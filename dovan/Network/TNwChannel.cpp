/*
 * Numbers, rebuilds and queues the packets of the TCP channels. On the receiving side, PutPacket
 * passes each piece to the channel's assembler, which copies it into a message buffer of its own.
 * Only a complete message is appended to the channel's list, and the GetPacket variants then pick
 * from that list. On the sending side, Send numbers a packet and appends it, and _Send writes from
 * the front through the socket's SendPacket. m_nPartialOffset always refers to the front packet,
 * so anything that removes or reorders the front has to keep it in step.
 */
#include "Network/TNwChannel.h"

#include "Network/TNwDebug.h"
#include "Network/TNwLastError.h"
#include "Network/TNwPacket.h"
#include "Network/TNwResult.h"
#include "Network/TNwSocketBase.h"
#include "Utility/TUtAssert.h"

#include <cstdlib>

int TNwNextMessageNo(int32_t& riCounter)
{
    // Wraps after 65530 has been handed out. For example, a counter at 65530 returns 65530 and
    // becomes 65531; the next call resets it and returns 0.
    if (riCounter > 65530)
        riCounter = 0;
    return riCounter++;
}

bool TNwIsNewerMessageNo(int32_t a, int32_t b)
{
    // Examples: a=5, b=3 gives d=2 and a>b, so a is newer. a=2, b=65530 gives d=65528 and a<b, so
    // a is newer across the wrap. Equal numbers are never newer.
    int32_t d = std::abs(a - b);
    return (d < 32766 && a > b) || (d >= 32766 && a < b);
}

void TNwDeletePackets(std::list<TNwPacket*>& lst)
{
    for (TNwPacket* p : lst)
        delete p;
    lst.clear();
}

bool TNwSpendTimeToLive(TNwPacket* pPacket)
{
    // Age is cut to whole seconds. With a time to live of 5 and an age of 2.7, iAge is 2 and the
    // time to live becomes 3. An age of 5.1 gives 5 >= 5, so the packet is dropped.
    int iAge = int(pPacket->Age());
    if (iAge >= int(pPacket->TimeToLive()))
        return false;
    pPacket->SetTimeToLive(uint8_t(pPacket->TimeToLive() - iAge));
    return true;
}

// ---------------------------------------------------------------------------
// TNwPieceAssembler

TNwPieceAssembler::TNwPieceAssembler(bool bStampOnCompletion)
    : m_nNextSerial(0), m_bStampOnCompletion(bStampOnCompletion)
{
}

TNwPieceAssembler::~TNwPieceAssembler()
{
    Clear();
}

bool TNwPieceAssembler::CheckPiece(const TNwPacket& piece)
{
    // A packet without a valid length yields count 0 and payload -1, which fails the check, so its
    // header fields are never read.
    int iCount = piece.HasValidLength() ? piece.PieceCount() : 0;
    int iIndex = piece.HasValidLength() ? piece.PieceIndex() : 0;
    int iPieceSize = piece.HasValidLength() ? piece.PieceSize() : 0;
    int iPayload = piece.HasValidLength() ? piece.PayloadSize() : -1;
    // For example, piece size 4096 with count 8 gives 32768, the largest message accepted; any
    // count of 9 is refused.
    int32_t iMessage = iPieceSize * iCount;
    if (iPayload >= 0 && iCount >= 1 && iCount <= MAX_PIECES && iIndex < iCount && iMessage > 0 &&
        iMessage <= MAX_MESSAGE_PAYLOAD && iPayload <= iPieceSize)
        return true;
    TNwReportError("TNwReceiveChannel::PutPacket() error !",
                   "piece refused: count %d, index %d, piece size %d, payload %d\n", iCount, iIndex,
                   iPieceSize, iPayload);
    return false;
}

TNwPacket* TNwPieceAssembler::Add(const TNwPacket& piece)
{
    if (!CheckPiece(piece))
        return nullptr;
    uint16_t nMessageNo = piece.MessageNo();
    auto it = m_mapPartial.find(nMessageNo);
    // A later piece of a waiting message is copied in. AddPiece returning false leaves the message
    // waiting, and only completion removes it from the map.
    if (it != m_mapPartial.end())
    {
        TNwPacket* pExistingPiece = it->second.pPacket;
        TUT_ASSERT(pExistingPiece != NULL);
        if (!pExistingPiece->AddPiece(piece))
            return nullptr;
        m_mapPartial.erase(it);
        if (m_bStampOnCompletion)
            pExistingPiece->Stamp();
        return pExistingPiece;
    }

    // The buffer holds all pieces. A one-piece message completes at once, is never entered in the
    // map and is never stamped.
    TNwPacket* pMessage = new TNwPacket(piece.PieceSize() * piece.PieceCount());
    pMessage->InitFromPiece(piece);
    if (pMessage->AddPiece(piece))
        return pMessage;
    // Room is made before inserting, so the map never holds more than MAX_PARTIAL_MESSAGES
    // entries. The serial records arrival order, because the map itself is ordered by message
    // number.
    if (int(m_mapPartial.size()) >= MAX_PARTIAL_MESSAGES)
        _DropOldest();
    m_mapPartial[nMessageNo] = Partial{pMessage, m_nNextSerial++};
    return nullptr;
}

void TNwPieceAssembler::_DropOldest()
{
    // This is a linear scan over at most MAX_PARTIAL_MESSAGES entries, comparing serials rather
    // than keys.
    auto oldest = m_mapPartial.begin();
    for (auto it = m_mapPartial.begin(); it != m_mapPartial.end(); ++it)
        if (it->second.nSerial < oldest->second.nSerial)
            oldest = it;
    TNwReportWarning("TNwReceiveChannel::PutPacket()", "too many partial messages, message %d dropped\n",
                     int(oldest->first));
    delete oldest->second.pPacket;
    m_mapPartial.erase(oldest);
}

void TNwPieceAssembler::DropFirstOlderThan(float fSeconds)
{
    if (m_mapPartial.empty())
        return;
    auto it = m_mapPartial.begin();
    // Only the lowest-numbered message is checked, so at most one message is dropped per call.
    if (it->second.pPacket->Age() > fSeconds)
    {
        delete it->second.pPacket;
        m_mapPartial.erase(it);
    }
}

void TNwPieceAssembler::DropBelow(int32_t n)
{
    // The map is ordered by number, so the loop stops at the first key >= n. For example, with
    // n=10 and keys 3, 7 and 12, it deletes 3 and 7.
    for (auto it = m_mapPartial.begin(); it != m_mapPartial.end() && int32_t(it->first) < n;)
    {
        delete it->second.pPacket;
        it = m_mapPartial.erase(it);
    }
}

void TNwPieceAssembler::Clear()
{
    for (auto& entry : m_mapPartial)
        delete entry.second.pPacket;
    m_mapPartial.clear();
}

// ---------------------------------------------------------------------------
// TCP send channels

TNwTCPSendChannel::TNwTCPSendChannel(_TNwSocketBase* pSocket)
    : TNwSendChannel(pSocket), m_nMessageNo(0), m_nPartialOffset(0)
{
}

TNwTCPSendChannel::~TNwTCPSendChannel()
{
    TNwDeletePackets(m_lstPackets);
}

void TNwSetSinglePiece(TNwPacket* pPacket, int iMessageNo)
{
    pPacket->SetPieceCount(1);
    pPacket->SetPieceIndex(0);
    // The piece size equals the payload, so a receiver's CheckPiece sees count 1 and the payload
    // equal to the piece size.
    pPacket->SetPieceSize(uint16_t(pPacket->PayloadSize()));
    pPacket->SetMessageNo(uint16_t(iMessageNo));
}

void TNwTCPSendChannel::_Queue(TNwPacket* pPacket, int iMessageNo)
{
    TNwSetSinglePiece(pPacket, iMessageNo);
    m_lstPackets.push_back(pPacket);
}

int TNwTCPSendChannel::Send(TNwPacket* pPacket, int iMaxPayload)
{
    // iMaxPayload is not used: every packet is queued whole as one piece.
    _Queue(pPacket, TNwNextMessageNo(m_nMessageNo));
    return 0;
}

bool TNwTCPSendChannel::_PrepareFront(TNwPacket* pPacket)
{
    return true;
}

void TNwTCPSendChannel::_ReportSendError(int iResult)
{
    TNwDebugLine(3, "TNwTCPSendChannel::_Send() send error, return code:%d", iResult);
}

int TNwTCPSendChannel::_Send(int iBudget)
{
    int iHandled = 0;
    while (!m_lstPackets.empty() && iHandled < iBudget)
    {
        TNwPacket* p = m_lstPackets.front();
        int iLength = p->Length();
        // A packet's whole length is counted before it is written, even if it is dropped or only
        // partly taken. For example, with a budget of 100 and two packets of 60, both are tried
        // and 120 is returned.
        iHandled += iLength;
        // The front packet is checked only before its first byte goes out, so a packet partly on
        // the stream is never dropped.
        if (m_nPartialOffset == 0 && !_PrepareFront(p))
        {
            m_lstPackets.pop_front();
            delete p;
            continue;
        }
        int r = m_pSocket->SendPacket(p, _TNwSocketBase::SEND_OVER_TCP, m_nPartialOffset);
        if (r < 0)
        {
            // OnError closes the socket, which clears this channel (p included).
            _ReportSendError(r);
            m_pSocket->OnError(r);
            return TNW_FAILED;
        }
        if (m_nPartialOffset + r < iLength)
        {
            m_nPartialOffset += r;
            // When some bytes went out, the offset is kept and the rest resumes on the next call.
            // When none went out, the offset is unchanged and an error code is returned. Count()
            // includes the front packet.
            if (r > 0)
                return iHandled;
            int iCode = Count() < MAX_PACKET_LIST ? TNW_SEND_BUFFER_FULL : TNW_SEND_LIST_TOO_LARGE;
            TNwSetLastError(iCode);
            return iCode;
        }
        // The offset is reset before the pop, so the next front starts at byte 0.
        m_nPartialOffset = 0;
        m_lstPackets.pop_front();
        delete p;
    }
    return iHandled;
}

bool TNwTCPSendChannel::HasStartedPacket() const
{
    return !m_lstPackets.empty() && (m_nPartialOffset > 0 || m_lstPackets.front()->IsPrepared());
}

void TNwTCPSendChannel::Clear()
{
    // The offset is reset along with the queue, so a new packet never resumes mid-way.
    m_nMessageNo = 0;
    m_nPartialOffset = 0;
    TNwDeletePackets(m_lstPackets);
}

int TNwTCPMostRecentSendChannel::Send(TNwPacket* pPacket, int iMaxPayload)
{
    int iMessageNo = TNwNextMessageNo(m_nMessageNo);
    if (!m_lstPackets.empty())
    {
        // A packet not newer than the last queued one is deleted and 0 is returned. Number 0 after
        // 65530 still counts as newer.
        if (!TNwIsNewerMessageNo(iMessageNo, m_lstPackets.back()->MessageNo()))
        {
            delete pPacket;
            return 0;
        }
        // A partly written front packet is finished first.
        auto it = m_lstPackets.begin();
        if (m_nPartialOffset > 0)
            ++it;
        int iDeleted = 0;
        while (it != m_lstPackets.end())
        {
            delete *it;
            it = m_lstPackets.erase(it);
            ++iDeleted;
        }
        if (iDeleted > 0)
            TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                         "TNwTCPMostRecentSendChannel::Send, delete %d obselete packets\n", iDeleted);
    }
    _Queue(pPacket, iMessageNo);
    return 0;
}

int TNwTCPTimeCriticalSendChannel::Send(TNwPacket* pPacket, int iMaxPayload)
{
    // The number is taken before the age check, so a dropped packet leaves a gap in the numbers.
    int iMessageNo = TNwNextMessageNo(m_nMessageNo);
    // The comparison is in whole seconds. With a time to live of 5 and an age of 5.9, 5 > 5 is
    // false, so the packet is queued; at its turn, TNwSpendTimeToLive sees 5 >= 5 and drops it.
    if (int(pPacket->Age()) > int(pPacket->TimeToLive()))
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "A Time critical packet has been timeout\n");
        delete pPacket;
        return 0;
    }
    _Queue(pPacket, iMessageNo);
    return 0;
}

bool TNwTCPTimeCriticalSendChannel::_PrepareFront(TNwPacket* pPacket)
{
    return TNwSpendTimeToLive(pPacket);
}

void TNwTCPTimeCriticalSendChannel::_ReportSendError(int iResult)
{
    TNwDebugLine(4, "TNwTCPTimeCriticalSendChannel:: Calling OnError\n");
}

// ---------------------------------------------------------------------------
// TCP receive channels

TNwTCPReceiveChannel::TNwTCPReceiveChannel(_TNwSocketBase* pSocket)
    : TNwReceiveChannel(pSocket), m_assembler(false)
{
}

TNwTCPReceiveChannel::~TNwTCPReceiveChannel()
{
    TNwDeletePackets(m_lstPackets);
}

bool TNwTCPReceiveChannel::PutPacket(TNwPacket* pPacket)
{
    // The assembler copies what it needs, so pPacket stays the caller's. This channel's assembler
    // does not stamp on completion.
    TNwPacket* pMessage = m_assembler.Add(*pPacket);
    if (!pMessage)
        return false;
    m_lstPackets.push_back(pMessage);
    return true;
}

TNwPacket* TNwTCPReceiveChannel::GetPacket()
{
    if (m_lstPackets.empty())
        return nullptr;
    TNwPacket* pPacket = m_lstPackets.front();
    m_lstPackets.pop_front();
    // Holds because only messages completed by the assembler are appended.
    TUT_ASSERT(pPacket->AllPiecesReceived());
    return pPacket;
}

void TNwTCPReceiveChannel::Clear()
{
    TNwDeletePackets(m_lstPackets);
    m_assembler.Clear();
}

TNwPacket* TNwTCPTimeCriticalReceiveChannel::GetPacket()
{
    while (!m_lstPackets.empty())
    {
        TNwPacket* pPacket = m_lstPackets.front();
        m_lstPackets.pop_front();
        // The age is compared as a fraction here. With a time to live of 3, an age of 3.2 is
        // deleted and the next packet is tried.
        if (pPacket->Age() <= float(pPacket->TimeToLive()))
            return pPacket;
        delete pPacket;
    }
    return nullptr;
}

TNwPacket* TNwTCPMostRecentReceiveChannel::GetPacket()
{
    if (m_lstPackets.empty())
        return nullptr;
    // Packets are appended in order of completion, so the back is the newest.
    TNwPacket* pNewest = m_lstPackets.back();
    m_lstPackets.pop_back();
    int iDeleted = int(m_lstPackets.size());
    TNwDeletePackets(m_lstPackets);
    if (iDeleted > 0)
        TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                     "TNwTCPMostRecentReceiveChannel::GetPacket, delete %d obselete packets\n", iDeleted);
    return pNewest;
}

bool TNwTCPSystemReceiveChannel::PutPacket(TNwPacket* pPacket)
{
    // Refuses every packet and files nothing, so GetPacket has nothing to hand out.
    return false;
}
