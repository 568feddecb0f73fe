/*
 * Routes each datagram that reaches the one UDP socket shared by a process's twin sockets to the
 * twin socket it belongs to, and keeps what those sockets share: their list, the UDP socket and
 * the table of twin IDs. PumpUdp reads waiting datagrams, or OfferDatagram takes injected bytes,
 * into the single receive packet and passes them to _Dispatch. _Dispatch refreshes the silence
 * timer of every socket whose UDP peer sent the datagram, then picks a handler by size. Packets go
 * to a connected socket of that sender. Greetings confirm an accepting socket by its twin ID.
 * Keep-alives either finish a connecting socket's reconnection or draw a reply from the accepting
 * socket with that key seed. Each read overwrites the receive packet.
 */
#include "Network/TNwTwinDomain.h"

#include "Network/TNwDebug.h"
#include "Network/TNwTwinSocket.h"
#include "Utility/TUtFormat.h"

#include <cstring>
#include <vector>

namespace
{
// Only the raw IPv4 address and port are compared, so two addresses match exactly when both fields
// are equal.
bool SameAddress(const TNwSockAddr& a, const TNwSockAddr& b)
{
    return a.Raw().sin_addr.s_addr == b.Raw().sin_addr.s_addr && a.Raw().sin_port == b.Raw().sin_port;
}

const char* const kReceiveTitle = "TNwTwinSocket::_ReceiveUDP()";
} // namespace

// All twin IDs start free because the array is zeroed, and no UDP socket exists until GetUdpSocket
// is first called.
TNwTwinDomain::TNwTwinDomain()
    : m_nInitCnt(0), m_pUdp(nullptr), m_bUdpBound(false), m_abIdUsed{}, m_receivePacket(32768),
      m_trialPacket(32768)
{
}

TNwTwinDomain::~TNwTwinDomain()
{
    // Each socket is popped before it is deleted, because the socket's destructor also removes it
    // from this list.
    while (!m_lstSockets.empty())
    {
        TNwTwinSocket* pSocket = m_lstSockets.front();
        m_lstSockets.pop_front();
        delete pSocket;
    }
    delete m_pUdp;
}

TNwTwinDomain& TNwTwinDomain::Default()
{
    // It is built on the first call and destroyed at program exit, which deletes any sockets still
    // listed.
    static TNwTwinDomain s_domain;
    return s_domain;
}

TNwSocket* TNwTwinDomain::GetUdpSocket()
{
    if (!m_pUdp)
    {
        // A new socket starts unbound, so PumpUdp leaves it alone until BindUdp or RebindUdp
        // succeeds.
        m_pUdp = new TNwSocket(false, false, true);
        m_bUdpBound = false;
    }
    return m_pUdp;
}

bool TNwTwinDomain::BindUdp(const TNwSockAddr& addr, const char* pcLead, bool bColon)
{
    TNwSocket* pUdp = GetUdpSocket();
    // If binding fails, the bound flag is left as it was, so reads stay off for a socket that was
    // never bound.
    if (pUdp->Bind(addr) != 0)
        return false;
    m_bUdpBound = true;
    const TNwSockAddr& local = pUdp->GetLocalAddress();
    // The line is the lead, the IP, an optional colon and the port. With bColon false the port
    // digits follow the IP directly.
    TNwDebugLine(TNW_LINE_KEEP_LEVEL, "%s%s%s%d\n", pcLead, local.IPText().GetBuffer(), bColon ? ":" : "",
                 int(local.Port()));
    return true;
}

bool TNwTwinDomain::RebindUdp(const char* pcIP)
{
    // Port 0 lets the system pick a new port. The fresh socket replaces the old one even if its
    // bind fails, and then reads stay off until a later bind succeeds.
    TNwSocket* pFresh = new TNwSocket(false, false, true);
    bool bBound = pFresh->Bind(TNwSockAddr(pcIP, 0)) == 0;
    TNwSocket* pOld = m_pUdp;
    m_pUdp = pFresh;
    m_bUdpBound = bBound;
    // The old socket is deleted only after the swap, so m_pUdp never points at a freed socket.
    delete pOld;
    if (bBound)
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket: UDP silent, socket bound again at %s\n",
                     pFresh->GetLocalAddress().ToString().GetBuffer());
    return bBound;
}

int TNwTwinDomain::AllocateId()
{
    // Slot i holds ID i+1, which keeps 0 free to mean "no ID". For example, with IDs 1 and 2 taken
    // and 1 then released, the next call returns 1.
    for (int i = 0; i < MAX_TWIN_ID; ++i)
    {
        if (!m_abIdUsed[i])
        {
            m_abIdUsed[i] = 1;
            return i + 1;
        }
    }
    return 0;
}

void TNwTwinDomain::ReleaseId(int iId)
{
    // IDs outside 1..MAX_TWIN_ID, including the 0 of a failed allocation, are ignored.
    if (iId >= 1 && iId <= MAX_TWIN_ID)
        m_abIdUsed[iId - 1] = 0;
}

void TNwTwinDomain::PumpUdp(const char* pcUnknownId)
{
    // Each call handles at most 64 datagrams. It stops early when there is no socket, the socket
    // is unbound, or ReceiveFrom returns 0 or less.
    for (int i = 0; i < DATAGRAMS_PER_PUMP && m_pUdp && m_bUdpBound; ++i)
    {
        TNwSockAddr from;
        int n = m_pUdp->ReceiveFrom(m_receivePacket.Buffer(), MAX_DATAGRAM, from);
        if (n <= 0)
            break;
        _Dispatch(n, from, pcUnknownId);
    }
}

void TNwTwinDomain::OfferDatagram(const uint8_t* pcData, int iSize, const TNwSockAddr& from,
                                  const char* pcUnknownId)
{
    // This is the same bound as PumpUdp's read, so the copy cannot overrun the receive buffer;
    // empty or oversized input is dropped.
    if (iSize <= 0 || iSize > MAX_DATAGRAM)
        return;
    std::memcpy(m_receivePacket.Buffer(), pcData, size_t(iSize));
    _Dispatch(iSize, from, pcUnknownId);
}

void TNwTwinDomain::_Dispatch(int iSize, const TNwSockAddr& from, const char* pcUnknownId)
{
    // Whatever a peer sends shows that its path is alive.
    for (TNwTwinSocket* pSocket : m_lstSockets)
        if (SameAddress(pSocket->m_udpPeer, from))
            pSocket->m_udpSilenceTimer.Reset(false);

    // A datagram of HEADER_SIZE or more is a packet, exactly GREETING_SIZE is a greeting, and
    // exactly KEEP_ALIVE_SIZE is a keep-alive. Any other size, such as 10 bytes, is dropped
    // without a word. The first 32-bit word carries the twin ID or the key seed.
    const uint8_t* pc = m_receivePacket.Buffer();
    if (iSize >= TNwPacket::HEADER_SIZE)
        _OfferPacket(iSize, from);
    else if (iSize == TNwTwinSocket::GREETING_SIZE)
        _OfferGreeting(int(TUtGetU32(pc)), from, pcUnknownId);
    else if (iSize == TNwTwinSocket::KEEP_ALIVE_SIZE)
        _OfferKeepAlive(TUtGetU32(pc), from);
}

void TNwTwinDomain::_OfferPacket(int iSize, const TNwSockAddr& from)
{
    TNwPacket& packet = m_receivePacket;
    // The length must be the datagram's, and the checksum right, before a
    // byte is deciphered.
    if (packet.Length() < TNwPacket::HEADER_SIZE || packet.Length() != iSize)
    {
        TNwReportWarning(kReceiveTitle, "datagram of %d bytes from %s with length field %d dropped\n", iSize,
                         from.ToString().GetBuffer(), int(packet.Length()));
        return;
    }
    // A bad checksum drops the datagram silently, unlike a length mismatch, which logs a warning.
    if (!packet.CheckCheckSum())
        return;

    // A candidate must be connected, have UDP enabled and have a UDP peer with the sender's exact
    // address and port.
    std::vector<TNwTwinSocket*> candidates;
    for (TNwTwinSocket* pSocket : m_lstSockets)
        if (pSocket->IsConnected() && pSocket->m_bUdpEnabled && SameAddress(pSocket->m_udpPeer, from))
            candidates.push_back(pSocket);
    if (candidates.empty())
        return;
    // Several sockets share the sender: the one whose keys decipher the
    // packet takes it (looked at on a copy, nothing committed).
    TNwTwinSocket* pTarget = candidates.front();
    if (candidates.size() > 1)
    {
        for (TNwTwinSocket* pSocket : candidates)
        {
            // A socket without encipher is never chosen by the trial; it can only get the packet
            // as the first candidate.
            if (!pSocket->GetEncipher())
                continue;
            std::memcpy(m_trialPacket.Buffer(), packet.Buffer(), size_t(iSize));
            // The last sequence is copied as well, so the trial cannot advance the socket's own
            // counter.
            int32_t iLast = pSocket->m_iLastUdpSequence;
            if (m_trialPacket.Decrypt(*pSocket->m_pUdpReceive, iLast, false, false))
            {
                pTarget = pSocket;
                break;
            }
        }
    }
    pTarget->_ReceiveUdpPacket(packet);
}

void TNwTwinDomain::_OfferGreeting(int iId, const TNwSockAddr& from, const char* pcUnknownId)
{
    // A greeting whose ID is not in the map only prints the caller's line.
    auto it = m_mapIds.find(iId);
    if (it == m_mapIds.end())
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "%s", pcUnknownId);
        return;
    }
    TNwTwinSocket* pSocket = it->second;
    // Only the IP address is checked, because the greeting arrives from the peer's UDP port, not
    // its TCP port.
    if (!pSocket->_IsFromTcpPeer(from))
    {
        TNwReportWarning(kReceiveTitle, "greeting for twin %d from %s refused: not its peer's address\n", iId,
                         from.ToString().GetBuffer());
        return;
    }
    // The UDP peer is updated even on an already confirmed socket, so a client that rebound to a
    // new port is followed there.
    pSocket->m_udpPeer = from;
    if (pSocket->m_bConfirmed)
        return;
    TNwDebugLine(TNW_LINE_KEEP_LEVEL, "Accept Client at %s:%d\n", from.IPText().GetBuffer(),
                 int(from.Port()));
    uint8_t cCheck = 0;
    // On the first greeting a zero check byte goes out over TCP. The connecting side's
    // _ConnectUDPPort waits for exactly this byte before it counts itself connected.
    pSocket->m_pTcp->Send(&cCheck, 1);
    pSocket->m_bConfirmed = true;
    pSocket->m_iState = _TNwSocketBase::STATE_CONNECTED;
    pSocket->m_keepAliveTimer.Reset(false);
    pSocket->m_udpSilenceTimer.Reset(false);
}

void TNwTwinDomain::_OfferKeepAlive(uint32_t nValue, const TNwSockAddr& from)
{
    // From the peer of a connecting socket: the reply to its keep-alive.
    bool bReply = false;
    for (TNwTwinSocket* pSocket : m_lstSockets)
    {
        // First pass: on the connecting side, a 4-byte datagram from its own UDP peer is the reply
        // to its keep-alive. State 0 becomes 2, so ReconnectUDPPort reports success on its next
        // call.
        if (pSocket->m_bAcceptingSide || !SameAddress(pSocket->m_udpPeer, from))
            continue;
        bReply = true;
        if (pSocket->m_iReconnectState == 0)
        {
            TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket : UDP reconnection complete\n");
            pSocket->m_iReconnectState = 2;
        }
    }
    // Any match in the first pass means the datagram was a reply, so no accepting socket answers
    // it.
    if (bReply)
        return;
    for (TNwTwinSocket* pSocket : m_lstSockets)
    {
        if (!pSocket->m_bAcceptingSide || pSocket->m_nKeySeed != nValue)
            continue;
        // A socket whose TCP peer IP differs is skipped, and another accepting socket with the
        // same seed may still answer.
        if (!pSocket->_IsFromTcpPeer(from))
        {
            TNwReportWarning(kReceiveTitle, "keep-alive from %s refused: not its peer's address\n",
                             from.ToString().GetBuffer());
            continue;
        }
        TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                     "TNwTwinSocket : Received UDP reconnection request, send reply packet\n");
        pSocket->m_udpPeer = from;
        uint8_t ac[TNwTwinSocket::KEEP_ALIVE_SIZE];
        TUtPutU32(ac, pSocket->m_nKeySeed);
        // The reply echoes the seed to the sender's address, and only the first matching socket
        // answers.
        pSocket->_SendToPeer(ac, sizeof(ac));
        return;
    }
}
