/*
 * Implements the TCP packet socket on _TNwSocketBase. Every socket built joins a static registry
 * that PollAll polls and End empties. Each socket owns its TNwSocket, a stream queue and a send
 * and a receive encryptor built from the TCP cipher words. Send files packets in the channel of
 * their type; _Send's flush has the channels call back SendPacket, which numbers, enciphers and
 * writes each one. _Receive moves incoming bytes through the stream queue into the receive
 * channels, and ReceivePacket hands them out in rotation. Connecting is a polled machine,
 * _ProgressConnect, that retries until a time-out; success restarts both ciphers and the sequence
 * numbers.
 */
#include "Network/TNwTCPSocket.h"

#include "Network/TNwChannel.h"
#include "Network/TNwDebug.h"
#include "Network/TNwLastError.h"
#include "Network/TNwResult.h"
#include "Network/TNwSocket.h"
#include "Utility/TUtAssert.h"
#include "platform/Clock.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Registry

namespace
{
std::list<TNwTCPSocket*>& Registry()
{
    static std::list<TNwTCPSocket*> s_registry;
    return s_registry;
}
int s_nInitCnt = 0;
} // namespace

void TNwTCPSocket::Begin()
{
    // _Init calls this too, so each socket built adds one to the count.
    ++s_nInitCnt;
}

void TNwTCPSocket::End()
{
    TUT_ASSERT(s_nInitCnt > 0);
    // Only the last End empties the registry; earlier calls just lower the count.
    if (--s_nInitCnt > 0)
        return;
    std::list<TNwTCPSocket*>& registry = Registry();
    while (!registry.empty())
    {
        TNwTCPSocket* pSocket = registry.front();
        if (pSocket->IsConnected())
        {
            TNwDebugLine(4, "TNwTCPSocket::End() close a socket\n");
            pSocket->Disconnect();
        }
        // The socket leaves the list before it is deleted, so the destructor's own remove finds
        // nothing and the loop's list stays valid.
        registry.pop_front();
        delete pSocket;
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "TNwTCPSocket::Killing a TCP socket\n");
    }
}

int TNwTCPSocket::GetInitCount()
{
    return s_nInitCnt;
}

int TNwTCPSocket::GetRegistrySize()
{
    return int(Registry().size());
}

// ---------------------------------------------------------------------------
// Construction

TNwTCPSocket::TNwTCPSocket(bool bReuseAddress, bool bBlocking, int iFlushBudget)
    : m_nFlushBudget(iFlushBudget), m_nQueueSizeArgument(QUEUE_SIZE_ARGUMENT), m_aiChannelBudgets{},
      m_iKind(SOCKET_KIND), m_fConnectTimeout(0.0f), m_btRetryIndex(0), m_connectTimeoutTimer(-1.0f),
      m_connectRetryTimer(-1.0f), m_iReceiveIndex(0), m_pSocket(nullptr), m_iPort(0), m_bReport(false),
      m_nConnectAttempts(0), m_bCipherWords(false), m_words{}
{
    _Init(iFlushBudget);
    // _Init has already registered the socket and made its channels before the system socket
    // exists.
    m_pSocket = new TNwSocket(true, bBlocking, bReuseAddress);
    // A frame's packet is one write; the kernel holding it back for the
    // peer's acknowledgement only delays it (the sockets Accept returns
    // inherit the option).
    m_pSocket->SetSendAtOnce();
}

TNwTCPSocket::TNwTCPSocket(TNwSocket* pAccepted)
    : m_nFlushBudget(DEFAULT_FLUSH_BUDGET), m_nQueueSizeArgument(QUEUE_SIZE_ARGUMENT), m_aiChannelBudgets{},
      m_iKind(SOCKET_KIND), m_fConnectTimeout(0.0f), m_btRetryIndex(0), m_connectTimeoutTimer(-1.0f),
      m_connectRetryTimer(-1.0f), m_iReceiveIndex(0), m_pSocket(pAccepted), m_iPort(0), m_bReport(false),
      m_nConnectAttempts(0), m_bCipherWords(false), m_words{}
{
    TUT_ASSERT(pAccepted != NULL);
    // An accepted socket gets the default flush budget, not its listener's.
    _Init(DEFAULT_FLUSH_BUDGET);
    m_pSocket->SetSendAtOnce();
}

void TNwTCPSocket::_Init(int iFlushBudget)
{
    Begin();
    // Whether the words loaded is kept for Listen and Connect to refuse. The encryptors are built
    // either way.
    m_bCipherWords = TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, m_words);
    _RestartCipher();
    _SplitBudget(iFlushBudget, m_aiChannelBudgets);
    // Time-critical and most-recent types get their own channel classes; every other index, the
    // system channel included, gets the plain TCP pair.
    for (int i = 0; i < CHANNEL_COUNT; ++i)
    {
        switch (i)
        {
        case PT_TIME_CRITICAL:
            m_apSendChannels[i] = new TNwTCPTimeCriticalSendChannel(this);
            m_apReceiveChannels[i] = new TNwTCPTimeCriticalReceiveChannel(this);
            break;
        case PT_MOST_RECENT:
            m_apSendChannels[i] = new TNwTCPMostRecentSendChannel(this);
            m_apReceiveChannels[i] = new TNwTCPMostRecentReceiveChannel(this);
            break;
        default:
            m_apSendChannels[i] = new TNwTCPSendChannel(this);
            m_apReceiveChannels[i] = new TNwTCPReceiveChannel(this);
            break;
        }
    }
    Registry().push_back(this);
}

// Both encryptors are rebuilt from the words and the numbering starts again at 0, with -1 as the
// last number received, so a new connection does not carry on the old cipher state.
void TNwTCPSocket::_RestartCipher()
{
    m_pSendEncryptor.reset(new TNwEncryptor(m_words));
    m_pReceiveEncryptor.reset(new TNwEncryptor(m_words));
    m_iNextTcpSequence = 0;
    m_iLastTcpSequence = -1;
}

TNwTCPSocket::~TNwTCPSocket()
{
    Registry().remove(this);
    delete m_pSocket;
    m_pSocket = nullptr;
    _DeleteChannels();
}

// ---------------------------------------------------------------------------
// Connection

bool TNwTCPSocket::Bind(const char* pcIP, int iPort)
{
    return m_pSocket->Bind(TNwSockAddr(pcIP, iPort)) == 0;
}

int TNwTCPSocket::Listen()
{
    if (m_iState == STATE_CONNECTED)
    {
        TNwDebugLine(1, "TNwTCPSocket : Cannot listen an already connected socket\n");
        return TNW_FAILED;
    }
    if (!m_bCipherWords)
    {
        _ReportMissingWords("TNwTCPSocket::Listen() error !");
        return TNW_FAILED;
    }
    int r = m_pSocket->Listen(LISTEN_BACKLOG);
    if (r == 0)
        m_iState = STATE_LISTENING;
    return r;
}

TNwTCPSocket* TNwTCPSocket::Accept()
{
    if (m_iState != STATE_LISTENING)
        return nullptr;
    TNwSocket* pAccepted = m_pSocket->Accept();
    if (!pAccepted)
        return nullptr;
    // The new socket registers itself while it is built, so PollAll also works it; it is connected
    // from the start.
    TNwTCPSocket* pSocket = new TNwTCPSocket(pAccepted);
    pSocket->m_iState = STATE_CONNECTED;
    return pSocket;
}

int TNwTCPSocket::Connect(const char* pcHost, int iPort, float fTimeout, bool bWait, bool bReport)
{
    if (m_iState == STATE_LISTENING || m_iState == STATE_CONNECTED)
        return TNW_FAILED;
    // Host and port are stored before the state check, so they change even when a non-idle socket
    // then refuses.
    m_sHost = pcHost ? pcHost : "";
    m_iPort = iPort;
    if (m_iState != STATE_IDLE)
        return TNW_FAILED;
    if (!m_bCipherWords)
    {
        _ReportMissingWords("TNwTCPSocket::Connect() error !");
        return TNW_FAILED;
    }
    m_fConnectTimeout = fTimeout;
    m_iState = STATE_CONNECTING;
    m_bReport = bReport;
    m_connectTimeoutTimer.Reset(false);
    // Without waiting, the caller's polls move the connect machine on through _Poll.
    if (!bWait)
        return 0;
    while (m_iState == STATE_CONNECTING)
    {
        _ProgressConnect();
        if (m_iState == STATE_CONNECTING)
            plat::SleepMilliseconds(1000);
    }
    if (m_iState == STATE_FAILED)
    {
        TNwDebugLine(1, "TNwTCPSocket : Connection failed.\n");
        return TNW_SOCKET_FAILED;
    }
    TNwDebugLine(3, "TNwTCPSocket : Connected.\n");
    return 0;
}

int TNwTCPSocket::_ProgressConnect()
{
    // The first LONG_RETRY_INDEX retries come 0.1 s apart and later ones 1 s apart; Disconnect
    // sets the index back to the short delays.
    float fDelay = m_btRetryIndex < LONG_RETRY_INDEX ? 0.1f : 1.0f;
    if (m_connectRetryTimer.Elapsed() > fDelay)
    {
        ++m_nConnectAttempts;
        if (m_pSocket->Connect(TNwSockAddr(m_sHost.GetBuffer(), m_iPort), m_bReport) == 0)
        {
            // On success the cipher, the stream queue and the receive channels all start fresh, so
            // nothing of an earlier connection is read on this one.
            _RestartCipher();
            m_streamQueue.Clear();
            _ClearReceiveChannels();
            m_iReceiveIndex = 0;
            m_iState = STATE_CONNECTED;
            return 0;
        }
        m_pSocket->Reset();
        m_connectRetryTimer.Reset(false);
        if (m_btRetryIndex < LONG_RETRY_INDEX)
            ++m_btRetryIndex;
    }
    // Example: with a 5 s time-out, the first poll 5 s or more after Connect marks the socket
    // failed. A time-out of 0 keeps retrying, and it is zeroed here after the one failure.
    if (m_fConnectTimeout > 0.0f && m_connectTimeoutTimer.Elapsed() >= m_fConnectTimeout)
    {
        m_fConnectTimeout = 0.0f;
        m_iState = STATE_FAILED;
        return TNW_SOCKET_FAILED;
    }
    // TNW_FAILED here only means "not connected yet".
    return TNW_FAILED;
}

void TNwTCPSocket::Disconnect()
{
    if (m_iState == STATE_IDLE)
        return;
    m_iState = STATE_IDLE;
    Close(false);
    m_btRetryIndex = 0;
}

void TNwTCPSocket::Close(bool bOrderly)
{
    _CloseConnection(bOrderly);
    _ClearReceiveChannels();
    m_iReceiveIndex = 0;
}

void TNwTCPSocket::_CloseConnection(bool bOrderly)
{
    // Send channels and stream bytes go, and the packet counters restart at 0; the receive
    // channels are cleared only by Close.
    m_iState = STATE_IDLE;
    TUT_ASSERT(m_pSocket != NULL);
    if (bOrderly)
        m_pSocket->Close();
    else
        m_pSocket->Reset();
    _ClearSendChannels();
    // Bytes of the old connection must not start the next one's stream.
    m_streamQueue.Clear();
    m_nPacketsSent = m_nPacketsReceived = 0;
    m_nUdpPacketsLost = 0;
}

bool TNwTCPSocket::OnError(int iCode)
{
    m_iLastError = iCode;
    m_iState = STATE_IDLE;
    TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                 "TNwTCPSocket::OnError(), Closing socket. error code : %dreset socket\n", iCode);
    // The packets that arrived whole before the failure (a peer's last words
    // before it closed) stay for the reader; the next connection clears them.
    _CloseConnection(false);
    // Always false, after the code has been stored as the socket's last error.
    return false;
}

// ---------------------------------------------------------------------------
// Sending

int TNwTCPSocket::Send(TNwPacket* pPacket, int iPacketType, bool bFlush, uint32_t nIgnored, int iTimeToLive)
{
    TUT_ASSERT(pPacket != NULL);
    TUT_ASSERT(iPacketType >= 0 && iPacketType < CHANNEL_COUNT);
    pPacket->SetPacketType(uint8_t(iPacketType));
    // A packet that is not a system packet is deleted when the socket is not connected, so the
    // caller must not touch it after a failed Send. System packets queue even then.
    if (iPacketType != PT_SYSTEM_PACKET && m_iState != STATE_CONNECTED)
    {
        delete pPacket;
        return TNW_FAILED;
    }
    _QueueInChannel(pPacket, iPacketType, iTimeToLive, m_nQueueSizeArgument);
    if (bFlush)
        _Send();
    return 0;
}

int TNwTCPSocket::SendPacket(TNwPacket* pPacket, uint8_t btFlag, int iOffset)
{
    TUT_ASSERT(pPacket != NULL);
    int iLength = pPacket->Length();
    TUT_ASSERT(iOffset >= 0 && iOffset < iLength);
    // Numbered and enciphered once: a packet continued after a partial write
    // keeps its bytes.
    if (!pPacket->IsPrepared() && pPacket->Sequence() == 0)
    {
        pPacket->SetSequence(uint16_t(NextSequence()));
        pPacket->Encrypt(*m_pSendEncryptor);
        pPacket->SetCheckSum();
        pPacket->SetPrepared(true);
    }
    else if (pPacket->CheckSum() == 0)
    {
        pPacket->SetCheckSum();
    }
    int r = m_pSocket->Send(pPacket->Buffer() + iOffset, iLength - iOffset);
    pPacket->Stamp();
    // Every call counts the packet's whole length, including calls that continue it after a
    // partial write.
    _CountSent(iLength);
    return r;
}

int TNwTCPSocket::_Send()
{
    return _FlushChannels(m_aiChannelBudgets, false, "TNwTCPSocket");
}

int TNwTCPSocket::QueuedGuaranteedPackets() const
{
    // Adds the first three send channels only; the other four are not counted.
    return m_apSendChannels[0]->Count() + m_apSendChannels[1]->Count() + m_apSendChannels[2]->Count();
}

// ---------------------------------------------------------------------------
// Receiving

int TNwTCPSocket::_Receive()
{
    TNwSocketSource source(*m_pSocket);
    return _ReceiveFrom(source);
}

int TNwTCPSocket::_ReceiveFrom(TNwStreamSource& source)
{
    return _ReceiveStream(m_streamQueue, source, m_pReceiveEncryptor.get(), m_nPacketsPerPump,
                          "TNwTCPSocket::_Receive() error !");
}

TNwPacket* TNwTCPSocket::ReceivePacket(bool bPull)
{
    // A closed socket has nothing more to read, but still hands out what it
    // received before the close.
    if (bPull && m_iState == STATE_CONNECTED && _Receive() != 0)
        return nullptr;
    return _TakeInRotation(m_iReceiveIndex);
}

// ---------------------------------------------------------------------------
// Poll

int TNwTCPSocket::PollAll(bool bSend, bool bReceive)
{
    // Released sockets are deleted here, on the poll after they were released.
    _PollList(Registry(), bSend, bReceive);
    return TNW_OK;
}
