// One TCP or UDP socket (IPv4) for the packet sockets, built for a polled
// single-threaded design: unless blocking was asked, every send, receive and
// accept first asks with a zero time-out whether it can proceed, so no call
// waits. Failures go to the log with the WinSock-style code and its text.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <netinet/in.h>

// An IPv4 socket address: family, port and address in network order, 8 zero bytes.
class TNwSockAddr
{
public:
    // INADDR_ANY:0.
    TNwSockAddr();
    // A null text is INADDR_ANY; a text that begins with a letter is resolved
    // (INADDR_ANY when that fails); anything else is read as a dotted quad.
    TNwSockAddr(const char* pcIP, int iPort);
    explicit TNwSockAddr(const sockaddr_in& addr) : m_addr(addr) {}

    uint16_t Port() const;
    TUtString IPText() const;
    // Same port and same address text.
    bool Equals(const TNwSockAddr& other) const;
    // "ip:port".
    TUtString ToString() const;

    const sockaddr_in& Raw() const { return m_addr; }
    sockaddr_in& Raw() { return m_addr; }

private:
    sockaddr_in m_addr;
};

class TNwSocket
{
public:
    enum
    {
        OPTION_STREAM = 1,
        OPTION_BLOCKING = 2,
        OPTION_REUSE_ADDRESS = 4,
        // TCP: each write leaves at once (TCP_NODELAY), kept across Reset
        // and passed to the handles Accept returns.
        OPTION_SEND_AT_ONCE = 8,
    };
    enum
    {
        TYPE_STREAM = 1,
        TYPE_DATAGRAM = 2,
    };
    // State bits.
    enum
    {
        STATE_OPEN = 0,
        STATE_BOUND = 1,
        STATE_CONNECTED = 2,
        STATE_CLOSED = 4,
        STATE_FAILED = 8,
        STATE_CONNECTING = 16,
    };
    // Probes of a connect in progress before the handle is recreated.
    enum
    {
        MAX_CONNECT_PROBES = 5,
        BUFFER_SIZE = 65536,
    };

    // The network must have been started (an assertion otherwise).
    TNwSocket(bool bStream, bool bBlocking, bool bReuseAddress);
    // Wraps a handle that accept returned: connected, non-blocking unless the
    // blocking option is set; the reuse option is dropped.
    TNwSocket(int iHandle, uint32_t nOptions);
    virtual ~TNwSocket();

    TNwSocket(const TNwSocket&) = delete;
    TNwSocket& operator=(const TNwSocket&) = delete;

    void Close();
    // A fresh handle of the same type in state 0; nothing while a connect is in progress.
    void Reset();
    int Bind(const TNwSockAddr& addr);
    int Listen(int iBacklog);
    // A connected socket, or null when none is waiting.
    TNwSocket* Accept();
    // 0 connected, -1 not (yet). Call again to probe a connect in progress.
    int Connect(const TNwSockAddr& addr, bool bReportFailure);
    // Bytes accepted, 0 when the socket cannot take any now, -1 on an error.
    int Send(const void* pData, int iCount);
    // Bytes sent, -1 when not writable now or on an error.
    int SendTo(const void* pData, int iCount, const TNwSockAddr& addr);
    // Bytes received, 0 when nothing is ready, -3 when the peer closed, -1 on an error.
    int Receive(void* pBuffer, int iSize);
    // Bytes received, 0 when nothing is ready, -1 on an error; the sender in addr.
    int ReceiveFrom(void* pBuffer, int iSize, TNwSockAddr& addr);
    int Shutdown();
    void SetReuseAddress();
    void SetBlocking(bool bBlocking);

    int GetHandle() const { return m_iHandle; }
    uint32_t GetOptions() const { return m_nOptions; }
    // A stream socket's small writes are not held back until the peer has
    // acknowledged the last one (Nagle's algorithm): a packet of a frame
    // leaves when it is written. The bytes sent stay the same.
    void SetSendAtOnce();
    int GetType() const { return m_nType; }
    uint32_t GetState() const { return m_nState; }
    const TNwSockAddr& GetLocalAddress() const { return m_localAddr; }
    const TNwSockAddr& GetPeerAddress() const { return m_peerAddr; }
    int GetConnectProbes() const { return m_iConnectProbes; }

    // The code of the last failed socket call on this thread, in WinSock's
    // numbering (10035 would block, 10054 reset by the peer, ...).
    static int GetLastError();
    static void SetLastError(int iCode);
    // The WinSock code for an errno value.
    static int MapErrno(int iErrno);
    // The fixed text of a code ("Undefined error." for the others).
    static const char* ErrorText(int iCode);
    // Writes "Error(code):" and the code's text to the log.
    static void GetErrorText();

private:
    bool _Create();
    void _ApplySendAtOnce();
    // Zero-time-out readiness probe: 1 ready, 0 not, -1 failed.
    int _Probe(short nEvents);
    int _CheckReset();
    void _Fail();
    void _GetSockName();
    void _GetPeerName();

    int m_iHandle;
    uint32_t m_nOptions;
    int m_nType;
    uint32_t m_nState;
    TNwSockAddr m_localAddr;
    TNwSockAddr m_peerAddr;
    int m_iConnectProbes;
    int m_iConnectError; // the failure of the connect in progress, once seen
};
