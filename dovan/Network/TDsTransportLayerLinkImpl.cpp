/*
 * Builds the socket-backed implementations behind a transport layer link. Construct picks a TCP or
 * twin implementation by protocol; both share one class template that holds a socket pointer and
 * passes connect, bind, accept, send, receive and counter calls on to it. The free overloads in
 * the anonymous namespace supply what differs between the two socket types, chosen by the pointer
 * type. Connect is meant to be polled: the first call creates the socket and starts connecting,
 * and later calls report the state. A socket is released by the destructor or by a Connect that
 * finds it neither connected nor connecting.
 */
#include "Network/TDsTransportLayerLinkImpl.h"

#include "Network/TNwDebug.h"
#include "Network/TNwPacket.h"
#include "Network/TNwSocket.h"
#include "Network/TNwTCPSocket.h"
#include "Network/TNwTwinSocket.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <cstdio>

namespace
{
// Fixed values handed to every socket Send call made by Send below.
enum
{
    SEND_IGNORED_ARGUMENT = 1,
    SEND_TIME_TO_LIVE = 255,
};

// What differs between the two socket types, by overload.

TNwTCPSocket* NewSocket(const TDsTransportLayerLinkTCPImpl*)
{
    // The impl argument only selects this overload; every TCP socket is made with both flags false
    // and the default flush budget.
    return new TNwTCPSocket(false, false, TNwTCPSocket::DEFAULT_FLUSH_BUDGET);
}

TNwTwinSocket* NewSocket(const TDsTransportLayerLinkTwinImpl* pImpl)
{
    // The twin socket is created in the implementation's domain, which the constructor at the end
    // of this file fixes.
    return TNwTwinSocket::Create(pImpl->GetDomain());
}

// Marked for the poll to delete, idle, its handle closed, its count ended
// (the last end deletes every socket of the kind at once).
void ReleaseSocket(TNwTCPSocket* pSocket)
{
    pSocket->SetDeleteFlag(true);
    pSocket->SetState(_TNwSocketBase::STATE_IDLE);
    pSocket->GetSocket()->Close();
    TNwTCPSocket::End();
}

void ReleaseSocket(TNwTwinSocket* pSocket)
{
    // A twin socket releases itself in one call, where a TCP socket needs the four steps above.
    pSocket->Release();
}

TNwSocket* HandleOf(const TNwTCPSocket* pSocket)
{
    return pSocket->GetSocket();
}

TNwSocket* HandleOf(const TNwTwinSocket* pSocket)
{
    return pSocket->GetTcpSocket();
}

void CloseNow(TNwTCPSocket* pSocket)
{
    pSocket->Close(false);
}

void CloseNow(TNwTwinSocket* pSocket)
{
    pSocket->Close();
}

bool IsConnecting(const TNwTCPSocket* pSocket)
{
    return pSocket->GetState() == _TNwSocketBase::STATE_CONNECTING;
}

bool IsConnecting(const TNwTwinSocket* pSocket)
{
    return pSocket->IsConnecting();
}

// The twin connection needs the peer's UDP port as well.
bool IsConnectAddrAssigned(const TDsAddress& addr, const TNwTCPSocket*)
{
    return addr.IsAssigned(false);
}

bool IsConnectAddrAssigned(const TDsAddress& addr, const TNwTwinSocket*)
{
    // IsAssigned(true) also demands the second port, so an address with only the TCP port fails
    // here.
    return addr.IsAssigned(true);
}

void StartConnect(TNwTCPSocket* pSocket, const TDsAddress& addr, bool bAsync, float fTimeOut, bool bReport)
{
    // The socket receives the inverse of bAsync in that argument.
    pSocket->Connect(addr.GetIP().GetBuffer(), addr.GetPort(), fTimeOut, !bAsync, bReport);
}

void StartConnect(TNwTwinSocket* pSocket, const TDsAddress& addr, bool bAsync, float fTimeOut, bool bReport)
{
    // Same call as for TCP plus the address's second port.
    pSocket->Connect(addr.GetIP().GetBuffer(), addr.GetPort(), addr.GetSecondPort(), fTimeOut, !bAsync,
                     bReport);
}

void SetReuse(TNwTCPSocket* pSocket)
{
    // Address reuse is set on the underlying handle, not on the packet socket.
    pSocket->GetSocket()->SetReuseAddress();
}

void SetReuse(TNwTwinSocket* pSocket)
{
    pSocket->GetTcpSocket()->SetReuseAddress();
}

// The result is the bind's; a listen that fails shows as a socket that never
// accepts.
bool BindListen(TNwTCPSocket* pSocket, const TDsAddress& addr)
{
    // TCP binds the IP text, unlike the twin overload, which binds the host.
    bool bBound = pSocket->Bind(addr.GetIP().GetBuffer(), addr.GetPort());
    pSocket->Listen();
    return bBound;
}

// The twin socket binds the host as given (a name is resolved by the bind).
bool BindListen(TNwTwinSocket* pSocket, const TDsAddress& addr)
{
    bool bBound = pSocket->Bind(addr.GetHost().GetBuffer(), addr.GetPort(), addr.GetSecondPort());
    pSocket->Listen();
    return bBound;
}

TDsAddress AddressOf(const TNwSockAddr& name)
{
    // A socket name carries one port, so the second port stays unassigned.
    return TDsAddress(name.IPText().GetBuffer(), name.Port(), TDsAddress::UNASSIGNED_PORT);
}

void ReportFatal(const char* pcText)
{
    // The text is shown before the assert so it is seen even where the assert stops the program.
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "Assertion Info.", "\"%s\"", pcText);
    TUT_ASSERT(0);
}
} // namespace

// ---------------------------------------------------------------------------
// TDsTransportLayerLinkImpl

TDsTransportLayerLinkImpl* TDsTransportLayerLinkImpl::Construct(int iProtocol)
{
    // UDP and unknown protocols both report a fatal error and yield null, so callers must handle a
    // missing implementation.
    switch (iProtocol)
    {
    case TDSLINKPROTOCOL_TCP:
        return new TDsTransportLayerLinkTCPImpl();
    case TDSLINKPROTOCOL_TWIN:
        return new TDsTransportLayerLinkTwinImpl();
    case TDSLINKPROTOCOL_UDP:
        ReportFatal(
            "Fatal, TDsTransportLayerLinkImpl::Construct(), protocol TDSLINKPROTOCOL_UDP not implemented");
        return nullptr;
    default:
        ReportFatal("Fatal, TDsTransportLayerLinkImpl::Construct(), cannot find protocol suite.");
        return nullptr;
    }
}

bool TDsTransportLayerLinkImpl::RunAll(int /*iTimeStamp*/, float /*fElapsed*/)
{
    // TCP sockets are polled before twin sockets on every call; the time arguments are not used.
    TNwTCPSocket::PollAll(true, true);
    TNwTwinSocket::PollAll();
    return true;
}

// ---------------------------------------------------------------------------
// TDsTransportLayerLinkSocketImpl

template <class TSocket, class TImpl>
TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::TDsTransportLayerLinkSocketImpl(TSocket* pSocket,
                                                                                 const char* pcName)
    : m_pSocket(pSocket), m_pcName(pcName)
{
}

// Releasing here means a link's socket goes away with its implementation.
template <class TSocket, class TImpl>
TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::~TDsTransportLayerLinkSocketImpl()
{
    _ReleaseSocket();
}

template <class TSocket, class TImpl> void TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::_ReleaseSocket()
{
    // Clearing m_pSocket before the release makes a second call, such as the destructor after a
    // failed Connect, a no-op.
    if (!m_pSocket)
        return;
    TSocket* pSocket = m_pSocket;
    m_pSocket = nullptr;
    ReleaseSocket(pSocket);
}

template <class TSocket, class TImpl>
bool TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::Send(TNwPacket* pPacket, int iPacketType)
{
    // Checks run in order: missing socket, not connected, then a bad packet or type; each logs and
    // returns false.
    if (!m_pSocket)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "%s::Send(), socket is null\n", m_pcName);
        return false;
    }
    if (m_pSocket->GetState() != _TNwSocketBase::STATE_CONNECTED)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "%s::Send(), socket hasn't been connected\n", m_pcName);
        return false;
    }
    // The packet type is a channel index in [0, CHANNEL_COUNT); for example -1 or CHANNEL_COUNT
    // itself is refused.
    if (!pPacket || iPacketType < 0 || iPacketType >= _TNwSocketBase::CHANNEL_COUNT)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "%s::Send(), no packet or bad packet type %d\n", m_pcName,
                     iPacketType);
        return false;
    }
    // True means the packet was handed to the socket; the socket's own result is not examined.
    m_pSocket->Send(pPacket, iPacketType, true, SEND_IGNORED_ARGUMENT, SEND_TIME_TO_LIVE);
    return true;
}

template <class TSocket, class TImpl> TNwPacket* TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::Recv()
{
    if (!m_pSocket)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "%s::Recv(), socket is null\n", m_pcName);
        return nullptr;
    }
    // A socket closed by a failure still holds what arrived before it.
    TNwPacket* pPacket = m_pSocket->ReceivePacket(false);
    // The log is written only when nothing arrived and the socket is not connected, so queued
    // packets are still returned after a close.
    if (pPacket == nullptr && m_pSocket->GetState() != _TNwSocketBase::STATE_CONNECTED)
        TNwDebugLine(TNW_LINE_KEEP_LEVEL, "%s::Recv(), socket hasn't been connected\n", m_pcName);
    return pPacket;
}

template <class TSocket, class TImpl>
bool TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::BindAndListen(const TDsAddress& addr)
{
    // An unassigned address is reported and asserted before any socket is touched.
    if (!addr.IsAssigned(false))
    {
        char acTitle[96];
        snprintf(acTitle, sizeof(acTitle), "%s::BindAndListen() error !", m_pcName);
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, acTitle,
                  "Addr is not assigned when call BindAndListen (addr:%s)", addr.ToString().GetBuffer());
        TUT_ASSERT(0);
        return false;
    }
    // A socket that already exists is only given reuse again and counted as bound; no second bind
    // happens.
    if (m_pSocket)
    {
        SetReuse(m_pSocket);
        return true;
    }
    // The cast to TImpl picks the NewSocket overload, and for twin links gives it access to the
    // domain.
    m_pSocket = NewSocket(static_cast<TImpl*>(this));
    SetReuse(m_pSocket);
    return BindListen(m_pSocket, addr);
}

template <class TSocket, class TImpl>
bool TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::Connect(const TDsAddress& addr, bool bAsync,
                                                              float fTimeOut, bool bReport, bool bCheckAddr)
{
    // m_pSocket only selects the overload by its type here and may be null.
    if (bCheckAddr && !IsConnectAddrAssigned(addr, m_pSocket))
        return false;
    // Polling: connected gives true, still connecting gives false, and anything else drops the
    // socket so the next call starts over.
    if (m_pSocket)
    {
        if (m_pSocket->GetState() == _TNwSocketBase::STATE_CONNECTED)
            return true;
        if (!IsConnecting(m_pSocket))
            _ReleaseSocket(); // idle or failed: the next call starts again
        return false;
    }
    // Even a synchronous start returns false; for example call one creates and starts, call two
    // sees connecting, call three sees connected and returns true.
    m_pSocket = NewSocket(static_cast<TImpl*>(this));
    StartConnect(m_pSocket, addr, bAsync, fTimeOut, bReport);
    return false;
}

template <class TSocket, class TImpl> void TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::Disconnect()
{
    // The socket object is kept, so counters and addresses stay readable afterwards.
    if (m_pSocket)
        m_pSocket->Disconnect();
}

template <class TSocket, class TImpl>
TDsTransportLayerLinkImpl* TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::Accept()
{
    if (!m_pSocket)
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                     "%s::Accept(), You should call BindAndListen before calling Accept\n", m_pcName);
        return nullptr;
    }
    TSocket* pAccepted = m_pSocket->Accept();
    // The accepted socket is owned by a new implementation of the same kind; null when nothing is
    // waiting.
    return pAccepted ? new TImpl(pAccepted) : nullptr;
}

template <class TSocket, class TImpl> bool TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::IsConnected()
{
    return m_pSocket && m_pSocket->GetState() == _TNwSocketBase::STATE_CONNECTED;
}

template <class TSocket, class TImpl> void TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::Reset()
{
    // Closes at once but keeps the pointer; TCP passes false to its Close.
    if (m_pSocket)
        CloseNow(m_pSocket);
}

template <class TSocket, class TImpl>
TDsAddress TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetPeerAddress()
{
    // Read from the underlying handle (the twin socket's TCP part); an empty address without a
    // socket.
    return m_pSocket ? AddressOf(HandleOf(m_pSocket)->GetPeerAddress()) : TDsAddress();
}

template <class TSocket, class TImpl>
TDsAddress TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetLocalAddress()
{
    return m_pSocket ? AddressOf(HandleOf(m_pSocket)->GetLocalAddress()) : TDsAddress();
}

template <class TSocket, class TImpl>
void TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::SetSocketFlag(bool b)
{
    if (m_pSocket)
        m_pSocket->SetOptionByte(b ? 1 : 0);
}

template <class TSocket, class TImpl> bool TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetSocketFlag()
{
    return m_pSocket && m_pSocket->GetOptionByte() != 0;
}

template <class TSocket, class TImpl> int TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetSentPackets()
{
    return m_pSocket ? m_pSocket->GetPacketsSent() : 0;
}

template <class TSocket, class TImpl>
void TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::ResetSentCounters()
{
    if (m_pSocket)
        m_pSocket->ResetSentCounters();
}

template <class TSocket, class TImpl>
int TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetSendBufferFullEvents()
{
    return m_pSocket ? m_pSocket->GetSendBufferFullCount() : 0;
}

template <class TSocket, class TImpl> int TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetSpareCounter()
{
    return m_pSocket ? m_pSocket->GetSpareCounter() : 0;
}

template <class TSocket, class TImpl>
bool TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::IsAnySendBufferFull()
{
    return m_pSocket && m_pSocket->IsAnySendBufferFull();
}

template <class TSocket, class TImpl>
int TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetQueuedSendPackets()
{
    return m_pSocket ? m_pSocket->QueuedSendPackets() : 0;
}

template <class TSocket, class TImpl>
int TDsTransportLayerLinkSocketImpl<TSocket, TImpl>::GetQueuedReceivedPackets()
{
    return m_pSocket ? m_pSocket->QueuedReceivedPackets() : 0;
}

// The template's members are defined in this file, so both used combinations are instantiated
// here.
template class TDsTransportLayerLinkSocketImpl<TNwTCPSocket, TDsTransportLayerLinkTCPImpl>;
template class TDsTransportLayerLinkSocketImpl<TNwTwinSocket, TDsTransportLayerLinkTwinImpl>;

// ---------------------------------------------------------------------------
// The two implementations

TDsTransportLayerLinkTCPImpl::TDsTransportLayerLinkTCPImpl(TNwTCPSocket* pSocket)
    : TDsTransportLayerLinkSocketImpl(pSocket, "TDsTransportLayerLinkTCPImpl")
{
}

TDsTransportLayerLinkTwinImpl::TDsTransportLayerLinkTwinImpl(TNwTwinSocket* pSocket, TNwTwinDomain* pDomain)
    : TDsTransportLayerLinkSocketImpl(pSocket, "TDsTransportLayerLinkTwinImpl"),
      m_pDomain(pDomain || !pSocket ? pDomain : &pSocket->GetDomain())
{
}
