/*
 * Carries one connection's packets over both TCP and UDP. Each socket registers in its domain's
 * list and gets seven send and receive channel pairs: the time-critical, not-guaranteed and
 * most-recent types use UDP channels, and every other type uses TCP channels. The connecting side
 * connects over TCP, then reads an info block (UDP port, key seed, twin ID) over TCP, rekeys, and
 * sends UDP greetings until the accepting side answers with a zero byte over TCP. The accepting
 * side sends the info block from Accept and parks the new socket in its pending list until the
 * domain's greeting handler marks it connected. TCP bytes arrive through the stream queue and UDP
 * datagrams through the domain's PumpUdp.
 */
#include "Network/TNwTwinSocket.h"

#include "Network/TNwChannel.h"
#include "Network/TNwDebug.h"
#include "Network/TNwLastError.h"
#include "Network/TNwUdpChannel.h"
#include "Network/TNwResult.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtFormat.h"
#include "platform/Clock.h"

#include <arpa/inet.h>

namespace
{
// The connecting side sends a keep-alive every 10 seconds. After more than 30 seconds with no
// datagram from its peer, it rebinds the shared UDP socket.
const float kKeepAliveSeconds = 10.0f;
const float kSilenceSeconds = 30.0f;
} // namespace

// ---------------------------------------------------------------------------
// Construction

TNwTwinSocket::TNwTwinSocket(bool bReuseAddress, int iFlushBudget, TNwSocket* pAccepted,
                             TNwTwinDomain* pDomain)
    : m_pDomain(pDomain ? pDomain : &TNwTwinDomain::Default()), m_iTwinId(0), m_bConfirmed(false),
      m_bServerUdpKnown(false), m_nKeySeed(0), m_iReconnectState(1), m_nFlushBudget(iFlushBudget),
      m_nMaxPayload(MAX_PAYLOAD), m_bUdpEnabled(true), m_bAcceptingSide(false), m_aiChannelBudgets{},
      m_iKind(SOCKET_KIND), m_fConnectTimeout(0.0f), m_connectTimeoutTimer(-1.0f), m_keepAliveTimer(-1.0f),
      m_udpSilenceTimer(-1.0f), m_acHandshake{}, m_nHandshakeFill(0), m_iReceiveIndex(0),
      m_pTcp(pAccepted ? pAccepted : new TNwSocket(true, false, bReuseAddress)), m_iTcpPort(0), m_iUdpPort(0),
      m_bReport(false), m_bCipherWords(false), m_udpWords{}, m_tcpWords{}
{
    // Each packet leaves when it is written, as the TCP packet socket's.
    m_pTcp->SetSendAtOnce();
    bool bTcp = TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, m_tcpWords);
    bool bUdp = TNwEncryptor::LoadWords(TNwEncryptor::WORDS_UDP, m_udpWords);
    // Listen and Connect both refuse to run unless both the TCP and the UDP word sets loaded. The
    // encryptors are still built from whatever words were loaded.
    m_bCipherWords = bTcp && bUdp;
    m_pUdpSend.reset(new TNwEncryptor(m_udpWords));
    m_pUdpReceive.reset(new TNwEncryptor(m_udpWords));
    m_pTcpSend.reset(new TNwEncryptor(m_tcpWords));
    m_pTcpReceive.reset(new TNwEncryptor(m_tcpWords));
    _SplitBudget(iFlushBudget, m_aiChannelBudgets);
    // This makes sure the shared UDP socket exists before any send or read uses it.
    m_pDomain->GetUdpSocket();
    for (int i = 0; i < CHANNEL_COUNT; ++i)
    {
        switch (i)
        {
        case PT_TIME_CRITICAL:
            m_apSendChannels[i] = new TNwRUDPTimeCriticalSendChannel(this);
            m_apReceiveChannels[i] = new TNwRUDPTimeCriticalReceiveChannel(this, 20, 20);
            break;
        case PT_NOT_GUARANTEED:
            m_apSendChannels[i] = new TNwRUDPNotGuaranteedSendChannel(this);
            m_apReceiveChannels[i] = new TNwRUDPNotGuaranteedReceiveChannel(this, 20, 120);
            break;
        case PT_MOST_RECENT:
            m_apSendChannels[i] = new TNwRUDPMostRecentSendChannel(this);
            m_apReceiveChannels[i] = new TNwRUDPMostRecentReceiveChannel(this, 20, 120);
            break;
        default:
            m_apSendChannels[i] = new TNwTCPSendChannel(this);
            m_apReceiveChannels[i] = new TNwTCPReceiveChannel(this);
            break;
        }
    }
    // Once listed, the socket is reached by PollAll, the datagram dispatcher and End.
    m_pDomain->m_lstSockets.push_back(this);
}

TNwTwinSocket::~TNwTwinSocket()
{
    // Only the accepting side owns its ID; a connecting socket merely holds
    // the number its peer gave it.
    if (m_iTwinId > 0 && m_bAcceptingSide)
    {
        auto it = m_pDomain->m_mapIds.find(m_iTwinId);
        // The ID is erased only while the map still points at this socket, so an entry held by
        // another socket is kept.
        if (it != m_pDomain->m_mapIds.end() && it->second == this)
        {
            TNwDebugLine(TNW_LINE_KEEP_LEVEL, "erase ID%d\n", m_iTwinId);
            m_pDomain->m_mapIds.erase(it);
            m_pDomain->ReleaseId(m_iTwinId);
        }
    }
    // The socket is also removed from every listener's pending list, so Accept can never return it
    // after deletion.
    m_pDomain->m_lstSockets.remove(this);
    for (TNwTwinSocket* pListener : m_pDomain->m_lstSockets)
        pListener->m_lstPending.remove(this);
    delete m_pTcp;
    m_pTcp = nullptr;
    _DeleteChannels();
}

TNwTwinSocket* TNwTwinSocket::Create(TNwTwinDomain* pDomain)
{
    Begin(pDomain);
    // Begin runs before construction so that the domain count covers the new socket; Release ends
    // it.
    return new TNwTwinSocket(false, DEFAULT_FLUSH_BUDGET, nullptr, pDomain);
}

void TNwTwinSocket::Begin(TNwTwinDomain* pDomain)
{
    ++(pDomain ? *pDomain : TNwTwinDomain::Default()).m_nInitCnt;
}

void TNwTwinSocket::End(TNwTwinDomain* pDomain)
{
    TNwTwinDomain& domain = pDomain ? *pDomain : TNwTwinDomain::Default();
    TUT_ASSERT(domain.m_nInitCnt > 0);
    // Only the last End deletes sockets, and then it deletes every socket in the domain. Each one
    // is popped before deletion because its destructor also removes it from the list.
    if (--domain.m_nInitCnt > 0)
        return;
    while (!domain.m_lstSockets.empty())
    {
        TNwTwinSocket* pSocket = domain.m_lstSockets.front();
        domain.m_lstSockets.pop_front();
        delete pSocket;
    }
}

void TNwTwinSocket::Release()
{
    m_bDelete = true;
    m_iState = STATE_IDLE;
    // The flags are set and the TCP socket closed before End, because End may delete this socket;
    // nothing after it touches members.
    m_pTcp->Close();
    End(m_pDomain); // may delete this socket
}

void TNwTwinSocket::Rekey(uint32_t nSeed)
{
    // All four encryptors take the same seed, and both sequence counters restart. The accepting
    // side rekeys in Accept with the seed it sends, and the connecting side rekeys when it reads
    // that seed, so both sides start at the same point.
    m_pUdpSend->Seed(nSeed);
    m_pUdpReceive->Seed(nSeed);
    m_pTcpSend->Seed(nSeed);
    m_pTcpReceive->Seed(nSeed);
    m_iNextTcpSequence = m_iNextUdpSequence = 0;
    m_iLastTcpSequence = m_iLastUdpSequence = -1;
}

// ---------------------------------------------------------------------------
// Connection

bool TNwTwinSocket::Bind(const char* pcIP, int iPort, int iUdpPort)
{
    // The UDP port is only stored here; Accept uses it when it first binds the shared UDP socket.
    m_iUdpPort = iUdpPort;
    TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket::Bind on addr: %sport: %d\n", pcIP ? pcIP : "", iPort);
    return m_pTcp->Bind(TNwSockAddr(pcIP, iPort)) == 0;
}

int TNwTwinSocket::Listen()
{
    if (m_iState == STATE_CONNECTED)
    {
        TNwDebugLine(1, "TNwTwinSocket : Cannot listen an already connected socket\n");
        return TNW_FAILED;
    }
    if (!m_bCipherWords)
    {
        _ReportMissingWords("TNwTwinSocket::Listen() error !");
        return TNW_FAILED;
    }
    int r = m_pTcp->Listen(TNwTCPSocket::LISTEN_BACKLOG);
    if (r == 0)
    {
        m_iState = STATE_LISTENING;
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket::Listen on address: %s port: %d\n",
                     GetLocalIP().GetBuffer(), GetLocalPort());
    }
    return r;
}

int TNwTwinSocket::Connect(const char* pcHost, int iTcpPort, int iUdpPort, float fTimeout, bool bWait,
                           bool bReport)
{
    if (m_iState == STATE_LISTENING)
    {
        TNwDebugLine(1, "TNwTwinSocket: Cannot connect an listening socket\n");
        return TNW_FAILED;
    }
    // A connect is only started from the idle state.
    if (m_iState != STATE_IDLE)
        return TNW_FAILED;
    if (!m_bCipherWords)
    {
        _ReportMissingWords("TNwTwinSocket::Connect() error !");
        return TNW_FAILED;
    }
    m_sHost = pcHost ? pcHost : "";
    m_iTcpPort = iTcpPort;
    m_iUdpPort = iUdpPort;
    m_fConnectTimeout = fTimeout;
    m_bReport = bReport;
    m_connectTimeoutTimer.Reset(false);
    m_iState = STATE_CONNECTING;
    // Without wait, one step runs and TNW_FAILED comes back even when the connect started; the
    // caller follows the state instead.
    if (!bWait)
    {
        _ProgressConnect();
        return TNW_FAILED;
    }
    // With wait, a step runs each second until the state is neither connecting nor handshaking.
    // Only the failed state returns TNW_SOCKET_FAILED.
    while (m_iState == STATE_CONNECTING || m_iState == STATE_UDP_HANDSHAKE)
    {
        _ProgressConnect();
        if (m_iState == STATE_CONNECTING || m_iState == STATE_UDP_HANDSHAKE)
            plat::SleepMilliseconds(1000);
    }
    return m_iState == STATE_FAILED ? TNW_SOCKET_FAILED : TNW_OK;
}

bool TNwTwinSocket::_TimedOut()
{
    // A timeout of 0 never expires.
    return m_fConnectTimeout != 0.0f && m_connectTimeoutTimer.Elapsed() >= m_fConnectTimeout;
}

int TNwTwinSocket::_ProgressConnect()
{
    if (m_iState == STATE_CONNECTING)
    {
        // Any nonzero result resets the TCP socket, and the next step tries again.
        if (m_pTcp->Connect(TNwSockAddr(m_sHost.GetBuffer(), m_iTcpPort), m_bReport) != 0)
        {
            m_pTcp->Reset();
        }
        else
        {
            // The shared UDP socket is bound only once per domain, on this connection's local IP
            // with a port chosen by the system.
            if (!m_pDomain->m_bUdpBound)
                m_pDomain->BindUdp(TNwSockAddr(GetLocalIP().GetBuffer(), 0), "Client Bind UDP at ", false);
            // The handshake fill, the server UDP flag, the stream and the received packets are all
            // cleared, so a new connection starts clean.
            m_nHandshakeFill = 0;
            m_bServerUdpKnown = false;
            m_streamQueue.Clear();
            _ClearReceiveChannels();
            m_iReceiveIndex = 0;
            m_iState = STATE_UDP_HANDSHAKE;
        }
        if (_TimedOut())
        {
            TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket : Connecting timeout \n");
            Close();
            m_fConnectTimeout = 0.0f;
            m_iState = STATE_FAILED;
            return TNW_SOCKET_FAILED;
        }
    }
    else if (m_iState == STATE_UDP_HANDSHAKE)
    {
        if (_ConnectUDPPort(true))
            return 0;
        if (m_iState == STATE_UDP_HANDSHAKE && _TimedOut())
        {
            Close();
            m_fConnectTimeout = 0.0f;
            m_iState = STATE_FAILED;
            return TNW_SOCKET_FAILED;
        }
    }
    return TNW_FAILED;
}

bool TNwTwinSocket::_ConnectUDPPort(bool bRekey)
{
    if (m_nHandshakeFill < INFO_SIZE)
    {
        // The info block may arrive in pieces across calls, and m_nHandshakeFill keeps the count.
        // For example, 5 bytes may arrive on one call and the rest on a later one.
        int r = m_pTcp->Receive(m_acHandshake + m_nHandshakeFill, INFO_SIZE - m_nHandshakeFill);
        if (r < 0)
        {
            m_iState = STATE_FAILED;
            return false;
        }
        m_nHandshakeFill += r;
        if (m_nHandshakeFill < INFO_SIZE)
            return false;
    }
    uint32_t nUdpPort = TUtGetU32(m_acHandshake);
    m_nKeySeed = TUtGetU32(m_acHandshake + 4);
    m_iTwinId = int32_t(TUtGetU32(m_acHandshake + 8));
    // This runs again on every call until the check byte arrives, putting the keys and sequence
    // numbers back at the start each time.
    if (bRekey)
        Rekey(m_nKeySeed);

    if (!m_bUdpEnabled)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket::Connet To Peer OK, ignore UDP port\n");
        m_iState = STATE_CONNECTED;
        m_nHandshakeFill = 0;
        return true;
    }
    if (!m_bServerUdpKnown)
    {
        // The server's UDP address is its TCP peer's IP with the port from the info block, set
        // once per connection.
        m_udpPeer = m_pTcp->GetPeerAddress();
        m_udpPeer.Raw().sin_port = htons(uint16_t(nUdpPort));
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "Get Server UDP %s:%d\n", m_udpPeer.IPText().GetBuffer(),
                     int(m_udpPeer.Port()));
        m_bServerUdpKnown = true;
    }
    uint8_t cCheck = 0xFF;
    int r = m_pTcp->Receive(&cCheck, 1);
    if (r == 1)
    {
        // Zero is the byte the accepting side sends on its first greeting; any other byte fails
        // the connect.
        if (cCheck == 0)
        {
            TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket::_ConnectUDPPort(), OK!\n");
            m_iState = STATE_CONNECTED;
            m_nHandshakeFill = 0;
            m_keepAliveTimer.Reset(false);
            m_udpSilenceTimer.Reset(false);
            return true;
        }
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTwinSocket::_ConnectUDPPort(), check byte mismatch\n");
        m_iState = STATE_FAILED;
        return false;
    }
    if (r < 0)
    {
        // The peer went away before confirming.
        m_iState = STATE_FAILED;
        return false;
    }
    // When no byte has arrived yet, another greeting goes out, so each step repeats the greeting
    // until the confirmation comes.
    _SendGreeting();
    TNwDebugLine(TNW_LINE_KEEP_LEVEL, "Send My UDP Port \n");
    return false;
}

TNwTwinSocket* TNwTwinSocket::Accept()
{
    if (m_iState != STATE_LISTENING)
    {
        TNwDebugLine(1, "TNwTwinSocket: call Listen() before accepting()\n");
        return nullptr;
    }
    if (TNwSocket* pAccepted = m_pTcp->Accept())
    {
        // Begin counts the new socket so that a later End covers it.
        Begin(m_pDomain);
        TNwTwinSocket* pSocket = new TNwTwinSocket(false, DEFAULT_FLUSH_BUDGET, pAccepted, m_pDomain);
        pSocket->SetEncipher(GetEncipher());
        pSocket->m_bUdpEnabled = m_bUdpEnabled;
        if (!m_pDomain->m_bUdpBound)
        {
            TNwSockAddr udp = pAccepted->GetLocalAddress();
            // The first accept binds the shared UDP socket on the connection's local IP with the
            // port given to Bind.
            udp.Raw().sin_port = htons(uint16_t(m_iUdpPort));
            m_pDomain->BindUdp(udp, "Socket Bind UDP at ", true);
        }
        // The bound port is read back, so the info block carries the real port even when 0 was
        // requested.
        uint32_t nUdpPort = m_pDomain->GetUdpSocket()->GetLocalAddress().Port();
        uint32_t nSeed = m_random.Next();
        int iId = m_pDomain->AllocateId();
        // With every ID in use, the socket is sent ID 0 and left out of the map. Its greetings
        // then find no owner, so it stays pending when UDP is enabled.
        if (iId > 0)
            m_pDomain->m_mapIds[iId] = pSocket;
        else
            TNwReportWarning("TNwTwinSocket::Accept()", "all %d twin IDs are in use\n",
                             int(TNwTwinDomain::MAX_TWIN_ID));
        uint8_t acInfo[INFO_SIZE];
        TUtPutU32(acInfo, nUdpPort);
        TUtPutU32(acInfo + 4, nSeed);
        TUtPutU32(acInfo + 8, uint32_t(iId));
        pAccepted->Send(acInfo, INFO_SIZE);
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "Send UDp Info \n");
        // The new socket is rekeyed with the same seed it sends; the peer rekeys when it reads the
        // block.
        pSocket->Rekey(nSeed);
        pSocket->m_nKeySeed = nSeed;
        pSocket->m_iTwinId = iId;
        pSocket->m_bAcceptingSide = true;
        // Without UDP there is no greeting to wait for, so the socket is connected at once and
        // never pending.
        if (!m_bUdpEnabled)
        {
            pSocket->m_iState = STATE_CONNECTED;
            return pSocket;
        }
        m_lstPending.push_back(pSocket);
    }

    auto takeConnected = [this]() -> TNwTwinSocket*
    {
        for (auto it = m_lstPending.begin(); it != m_lstPending.end(); ++it)
        {
            if ((*it)->IsConnected())
            {
                TNwTwinSocket* pSocket = *it;
                m_lstPending.erase(it);
                return pSocket;
            }
        }
        return nullptr;
    };
    // Pending sockets are checked before pumping, because an earlier pump from any socket's
    // _Receive may already have confirmed one. Each call returns at most one socket.
    if (TNwTwinSocket* pSocket = takeConnected())
        return pSocket;
    // The pump handles any waiting greetings, which can mark a pending socket connected for the
    // second check.
    m_pDomain->PumpUdp("Ican't find you ...\n");
    return takeConnected();
}

void TNwTwinSocket::Disconnect()
{
    if (m_iState == STATE_IDLE)
        return;
    m_iState = STATE_IDLE;
    // Close goes further than _CloseConnection, because it also drops received packets and the
    // rotation index.
    Close();
}

void TNwTwinSocket::Close()
{
    _CloseConnection();
    _ClearReceiveChannels();
    m_iReceiveIndex = 0;
}

void TNwTwinSocket::_CloseConnection()
{
    m_iState = STATE_IDLE;
    TUT_ASSERT(m_pTcp != NULL);
    // The TCP socket is reset rather than deleted, so the same object can connect again.
    m_pTcp->Reset();
    m_bServerUdpKnown = false;
    _ClearSendChannels();
    m_streamQueue.Clear();
    m_nHandshakeFill = 0;
    ResetCounter();
}

bool TNwTwinSocket::OnError(int iCode)
{
    m_iLastError = iCode;
    m_iState = STATE_IDLE;
    // What arrived whole before the failure stays for the reader; the next
    // connection clears it.
    _CloseConnection();
    return false;
}

bool TNwTwinSocket::_IsFromTcpPeer(const TNwSockAddr& from) const
{
    // Only the IP is compared, because the TCP and UDP ports of a peer differ.
    return m_pTcp->GetPeerAddress().Raw().sin_addr.s_addr == from.Raw().sin_addr.s_addr;
}

bool TNwTwinSocket::_SendToPeer(const void* pData, int iSize)
{
    // The send counts as a success only when the whole datagram was written.
    return m_pDomain->GetUdpSocket()->SendTo(pData, iSize, m_udpPeer) == iSize;
}

void TNwTwinSocket::_SendGreeting()
{
    uint8_t acGreeting[GREETING_SIZE];
    // A greeting is the twin ID followed by a zero word, GREETING_SIZE bytes in all, which the
    // dispatcher recognises by size.
    TUtPutU32(acGreeting, uint32_t(m_iTwinId));
    TUtPutU32(acGreeting + 4, 0);
    _SendToPeer(acGreeting, sizeof(acGreeting));
}

bool TNwTwinSocket::ReconnectUDPPort()
{
    // State 1 does nothing. State 0 sends a keep-alive carrying the seed on every call. State 2 is
    // set by the domain when the reply arrives; it returns true once and goes back to 1.
    switch (m_iReconnectState)
    {
    case 1:
        return false;
    case 0:
    {
        uint8_t ac[KEEP_ALIVE_SIZE];
        TUtPutU32(ac, m_nKeySeed);
        _SendToPeer(ac, sizeof(ac));
        return false;
    }
    case 2:
        m_iReconnectState = 1;
        return true;
    default:
        TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                     "TNwTwinSocket::ReconnectUDPPort(), unexpected reconnection state!\n");
        TUT_ASSERT(0);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Sending

int TNwTwinSocket::Send(TNwPacket* pPacket, int iPacketType, bool bFlush, uint32_t nIgnored, int iTimeToLive)
{
    TUT_ASSERT(pPacket != NULL);
    TUT_ASSERT(iPacketType >= 0 && iPacketType < CHANNEL_COUNT);
    pPacket->SetPacketType(uint8_t(iPacketType));
    // System packets are queued even while not connected. Any other type is deleted, and OnError
    // closes the connection but keeps the packets already received.
    if (iPacketType != PT_SYSTEM_PACKET && m_iState != STATE_CONNECTED)
    {
        delete pPacket;
        TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                     "TNwTwinSocket Error: Send called in not connect state, terminate client");
        OnError(TNW_SEND_NOT_CONNECTED);
        return TNW_FAILED;
    }
    _QueueInChannel(pPacket, iPacketType, iTimeToLive, m_nMaxPayload);
    if (bFlush)
        _Send();
    return 0;
}

int TNwTwinSocket::SendPacket(TNwPacket* pPacket, uint8_t btOverTcp, int iOffset)
{
    TUT_ASSERT(pPacket != NULL);
    int iLength = pPacket->Length();
    TUT_ASSERT(iOffset >= 0 && iOffset < iLength);
    _CountSent(iLength);
    pPacket->Stamp();
    // A packet is prepared only once, so a packet sent again keeps its sequence, cipher and
    // checksum. Sequence 0 means it has not been numbered yet, and TCP and UDP draw from separate
    // counters and encryptors.
    if (!pPacket->IsPrepared())
    {
        if (pPacket->Sequence() == 0)
        {
            pPacket->SetSequence(uint16_t(btOverTcp ? NextSequence() : NextUdpSequence()));
            if (GetEncipher())
                pPacket->Encrypt(btOverTcp ? *m_pTcpSend : *m_pUdpSend);
        }
        if (pPacket->CheckSum() == 0)
            pPacket->SetCheckSum();
        pPacket->SetPrepared(true);
    }
    int r;
    // TCP resumes from the offset. UDP always sends the whole packet as one datagram. With UDP
    // disabled, the packet counts as fully written and nothing is sent.
    if (btOverTcp)
        r = m_pTcp->Send(pPacket->Buffer() + iOffset, iLength - iOffset);
    else if (m_bUdpEnabled)
        r = m_pDomain->GetUdpSocket()->SendTo(pPacket->Buffer(), iLength, m_udpPeer);
    else
        r = iLength;
    // A negative result closes the connection through OnError and is returned to the flusher.
    if (r < 0)
    {
        OnError(r);
        TNwReportError("TNwTwinSocket:", "Sending packet error !");
    }
    return r;
}

int TNwTwinSocket::_Send()
{
    return _FlushChannels(m_aiChannelBudgets, true, "TNwTwinSocket");
}

int TNwTwinSocket::QueuedGuaranteedPackets() const
{
    // This sums the counts of the first three send channels.
    return m_apSendChannels[0]->Count() + m_apSendChannels[1]->Count() + m_apSendChannels[2]->Count();
}

// ---------------------------------------------------------------------------
// Receiving

int TNwTwinSocket::_Receive()
{
    // A TCP failure is returned only when a last error is set. The UDP pump runs only while
    // connected, and it serves every socket of the domain, not just this one.
    if (_ReceiveTCP() != 0 && TNwGetLastError() != 0)
        return TNW_FAILED;
    if (m_iState == STATE_CONNECTED && m_bUdpEnabled)
        m_pDomain->PumpUdp("Can't find any thing \n");
    return 0;
}

int TNwTwinSocket::_ReceiveTCP()
{
    TNwSocketSource source(*m_pTcp);
    // The TCP receive encryptor is passed only when encipher is on; otherwise bytes are taken as
    // they are.
    return _ReceiveStream(m_streamQueue, source, GetEncipher() ? m_pTcpReceive.get() : nullptr, 1,
                          "TNwTwinSocket::_ReceiveTCP() error !");
}

void TNwTwinSocket::_ReceiveUdpPacket(TNwPacket& packet)
{
    // The dispatcher's packets are deciphered with the UDP receive key when encipher is on.
    _AcceptPacket(&packet, GetEncipher() ? m_pUdpReceive.get() : nullptr, true);
}

void TNwTwinSocket::_PollTimers()
{
    // Keep-alives and rebinding are the connecting side's job, and only when UDP is enabled.
    if (!m_bUdpEnabled || m_bAcceptingSide)
        return;
    if (m_keepAliveTimer.Elapsed() >= kKeepAliveSeconds)
    {
        uint8_t ac[KEEP_ALIVE_SIZE];
        TUtPutU32(ac, m_nKeySeed);
        _SendToPeer(ac, sizeof(ac));
        m_keepAliveTimer.Reset(false);
    }
    // The silence timer is reset by any datagram from the peer in the dispatcher, so this fires
    // only after more than 30 seconds of hearing nothing from it.
    if (m_udpSilenceTimer.Elapsed() > kSilenceSeconds)
    {
        // The rebind uses this connection's local IP with a new system-chosen port.
        m_pDomain->RebindUdp(GetLocalIP().GetBuffer());
        // Every connecting socket of the domain sends from the new port now:
        // each tells its peer at once.
        for (TNwTwinSocket* pSocket : m_pDomain->m_lstSockets)
        {
            if (pSocket->m_bAcceptingSide || !pSocket->IsConnected() || !pSocket->m_bUdpEnabled)
                continue;
            pSocket->_SendGreeting();
            pSocket->m_udpSilenceTimer.Reset(false);
        }
    }
}

TNwPacket* TNwTwinSocket::ReceivePacket(bool bPull)
{
    // Pulling reads only while connected. If that read fails with a last error set, null is
    // returned even when packets are waiting.
    if (bPull && m_iState == STATE_CONNECTED && _Receive() != 0 && TNwGetLastError() != 0)
        return nullptr;
    return _TakeInRotation(m_iReceiveIndex);
}

// ---------------------------------------------------------------------------
// Poll

int TNwTwinSocket::PollAll(TNwTwinDomain* pDomain)
{
    // Every socket of the domain is both flushed and read.
    _PollList((pDomain ? *pDomain : TNwTwinDomain::Default()).m_lstSockets, true, true);
    return TNW_OK;
}
