// What a message link talks to instead of a socket: one implementation per
// link, over a TCP packet socket or a twin socket (TCP paired with a UDP
// port). The implementation creates its socket when the link first listens or
// connects, hands packets over and takes them back, and passes the socket's
// state and counters through. Sockets are never deleted here: a released
// socket is marked for deletion and the socket poll (RunAll) deletes it.
#pragma once

#include "Network/TDsAddress.h"

class TNwPacket;
class TNwTCPSocket;
class TNwTwinDomain;
class TNwTwinSocket;

// A link's protocol. UDP alone is not provided.
enum
{
    TDSLINKPROTOCOL_TCP = 1,
    TDSLINKPROTOCOL_UDP = 2,
    TDSLINKPROTOCOL_TWIN = 3,
};

// A link's role: it listens for connections, or it connects (or was accepted).
enum
{
    TDS_TRANSPORT_LINKTYPE_ACCEPTOR = 1,
    TDS_TRANSPORT_LINKTYPE_CONNECTOR = 2,
};

class TDsTransportLayerLinkImpl
{
public:
    TDsTransportLayerLinkImpl() {}
    virtual ~TDsTransportLayerLinkImpl() {}
    TDsTransportLayerLinkImpl(const TDsTransportLayerLinkImpl&) = delete;
    TDsTransportLayerLinkImpl& operator=(const TDsTransportLayerLinkImpl&) = delete;

    // A new implementation without socket for TDSLINKPROTOCOL_TCP or _TWIN.
    // Any other protocol is a programming error: logged, then asserted.
    static TDsTransportLayerLinkImpl* Construct(int iProtocol);
    // The socket poll of the network step: every TCP packet socket (sending
    // and receiving), then every twin socket. The arguments are not used.
    static bool RunAll(int iTimeStamp, float fElapsed);

    // Hands a packet to the socket (which owns it from then on) and flushes.
    // False without socket or connection: the packet stays the caller's.
    virtual bool Send(TNwPacket* pPacket, int iPacketType) = 0;
    // The next received packet (the caller owns it), or null. Does not read
    // the wire; the poll does. After a failure closed the socket, the packets
    // that arrived before it still come out.
    virtual TNwPacket* Recv() = 0;
    // The first call makes a listening socket (the result is that of the
    // bind); later calls only set address reuse and return true. An
    // unassigned address is a programming error (logged, then asserted).
    virtual bool BindAndListen(const TDsAddress& addr) = 0;
    // Polled until it returns true: the first call starts connecting, later
    // ones report the progress; a failed attempt releases the socket and the
    // call after that starts a new one.
    virtual bool Connect(const TDsAddress& addr, bool bAsync, float fTimeOut, bool bReport,
                         bool bCheckAddr) = 0;
    virtual void Disconnect() = 0;
    // A new implementation around a waiting connection, or null.
    virtual TDsTransportLayerLinkImpl* Accept() = 0;
    virtual bool IsConnected() = 0;
    // Drops the connection at once (no orderly close); the socket stays.
    virtual void Reset() = 0;
    // From the socket's names, second port 65535; unassigned without socket.
    virtual TDsAddress GetPeerAddress() = 0;
    virtual TDsAddress GetLocalAddress() = 0;
    // A per-socket flag the links keep for their owners (set at first).
    virtual void SetSocketFlag(bool b) = 0;
    virtual bool GetSocketFlag() = 0;
    virtual int GetSentPackets() = 0;
    // Packets sent, send-buffer-full events and the spare counter back to 0.
    virtual void ResetSentCounters() = 0;
    virtual int GetSendBufferFullEvents() = 0;
    // A counter that nothing advances (0).
    virtual int GetSpareCounter() = 0;
    virtual bool IsAnySendBufferFull() = 0;
    virtual int GetQueuedSendPackets() = 0;
    virtual int GetQueuedReceivedPackets() = 0;
};

// The operations both implementations share, over their socket type. TImpl
// is the implementation that an accepted socket is wrapped in.
template <class TSocket, class TImpl> class TDsTransportLayerLinkSocketImpl : public TDsTransportLayerLinkImpl
{
public:
    // Releases the socket if there is one.
    ~TDsTransportLayerLinkSocketImpl() override;

    bool Send(TNwPacket* pPacket, int iPacketType) override;
    TNwPacket* Recv() override;
    bool BindAndListen(const TDsAddress& addr) override;
    bool Connect(const TDsAddress& addr, bool bAsync, float fTimeOut, bool bReport, bool bCheckAddr) override;
    void Disconnect() override;
    TDsTransportLayerLinkImpl* Accept() override;
    bool IsConnected() override;
    void Reset() override;
    TDsAddress GetPeerAddress() override;
    TDsAddress GetLocalAddress() override;
    void SetSocketFlag(bool b) override;
    bool GetSocketFlag() override;
    int GetSentPackets() override;
    void ResetSentCounters() override;
    int GetSendBufferFullEvents() override;
    int GetSpareCounter() override;
    bool IsAnySendBufferFull() override;
    int GetQueuedSendPackets() override;
    int GetQueuedReceivedPackets() override;

    // The socket, null when there is none.
    TSocket* GetSocket() const { return m_pSocket; }

protected:
    // Takes the socket (null: none yet); pcName names the class in log lines.
    TDsTransportLayerLinkSocketImpl(TSocket* pSocket, const char* pcName);

private:
    void _ReleaseSocket();

    TSocket* m_pSocket;
    const char* m_pcName;
};

class TDsTransportLayerLinkTCPImpl
    : public TDsTransportLayerLinkSocketImpl<TNwTCPSocket, TDsTransportLayerLinkTCPImpl>
{
public:
    // Without socket, or around an accepted connection (owned from here).
    explicit TDsTransportLayerLinkTCPImpl(TNwTCPSocket* pSocket = nullptr);
};

class TDsTransportLayerLinkTwinImpl
    : public TDsTransportLayerLinkSocketImpl<TNwTwinSocket, TDsTransportLayerLinkTwinImpl>
{
public:
    // The socket it makes joins the domain (null: an accepted socket's, else
    // the process's own, which RunAll polls; tests play a second process with
    // another).
    explicit TDsTransportLayerLinkTwinImpl(TNwTwinSocket* pSocket = nullptr,
                                           TNwTwinDomain* pDomain = nullptr);

    TNwTwinDomain* GetDomain() const { return m_pDomain; }

private:
    TNwTwinDomain* m_pDomain;
};
