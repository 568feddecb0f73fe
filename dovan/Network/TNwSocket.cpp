/*
 * Wraps IPv4 addresses and one TCP or UDP handle for callers that poll instead of waiting. A
 * socket is built with its options, which _Create applies to a fresh handle, and is then bound and
 * listened on, or connected through repeated Connect calls. After that it sends and receives, and
 * a zero-time-out _Probe guards each call when the socket is non-blocking. Every failed system
 * call goes through KeepErrno into a thread-local WinSock-style code, which GetErrorText then
 * writes to the log. Failures of sends and receives move the socket to STATE_FAILED and return
 * _CheckReset's TNW_FAILED.
 */
#include "Network/TNwSocket.h"

#include "Network/TNwNetwork.h"
#include "Network/TNwResult.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Each thread sees only its own code, so a failure on one thread never overwrites the code another
// thread is about to log; GetLastError and SetLastError read and write it.
thread_local int t_iLastError = 0;

// Every log line in this file goes through TUtReport in log mode; the kind picks the severity and
// the title heads the line.
#define TNW_LOG(kind, title, ...) TUtReport(TUT_REPORT_MODE_LOG, kind, title, __VA_ARGS__)

// Keeps errno as a WinSock code before logging can change it.
void KeepErrno()
{
    TNwSocket::SetLastError(TNwSocket::MapErrno(errno));
}

// EINTR counts as well, so an interrupted call returns 0 ("nothing now") and the caller simply
// tries again on its next poll instead of failing the socket.
bool WouldBlock(int iErrno)
{
    return iErrno == EAGAIN || iErrno == EWOULDBLOCK || iErrno == EINTR;
}
} // namespace

// ---------------------------------------------------------------------------
// TNwSockAddr

TNwSockAddr::TNwSockAddr()
{
    // Zeroing clears the port and the sin_zero padding, so the default address is INADDR_ANY with
    // port 0.
    std::memset(&m_addr, 0, sizeof(m_addr));
    m_addr.sin_family = AF_INET;
    m_addr.sin_addr.s_addr = htonl(INADDR_ANY);
}

TNwSockAddr::TNwSockAddr(const char* pcIP, int iPort) : TNwSockAddr()
{
    // The port is set before any early return, so a null or unresolved text still carries it.
    m_addr.sin_port = htons(uint16_t(iPort));
    if (!pcIP)
        return;
    if (TNwNetwork::IsHostName(pcIP))
    {
        TUtString sIP = TNwNetwork::GetHostIP(pcIP);
        if (!sIP.IsEmpty())
            m_addr.sin_addr.s_addr = inet_addr(sIP.GetBuffer());
        return;
    }
    m_addr.sin_addr.s_addr = inet_addr(pcIP);
}

uint16_t TNwSockAddr::Port() const
{
    return ntohs(m_addr.sin_port);
}

TUtString TNwSockAddr::IPText() const
{
    // INET_ADDRSTRLEN holds the longest dotted quad with its terminator; the buffer starts empty
    // so a failed conversion gives empty text.
    char acText[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &m_addr.sin_addr, acText, sizeof(acText));
    return TUtString(acText);
}

bool TNwSockAddr::Equals(const TNwSockAddr& other) const
{
    // Ports are compared first, so the two addresses are turned into text only when the ports
    // agree.
    return Port() == other.Port() && IPText() == other.IPText();
}

TUtString TNwSockAddr::ToString() const
{
    TUtString s;
    s.Format("%s:%d", IPText().GetBuffer(), int(Port()));
    return s;
}

// ---------------------------------------------------------------------------
// Error codes and texts

int TNwSocket::GetLastError()
{
    return t_iLastError;
}

void TNwSocket::SetLastError(int iCode)
{
    t_iLastError = iCode;
}

// Several errno values share one code (EACCES and EPERM both give 10013). Values with no case come
// back unchanged as their small errno number, which ErrorText then reports as "Undefined error."
int TNwSocket::MapErrno(int iErrno)
{
    switch (iErrno)
    {
    case 0:
        return 0;
    case EINTR:
        return TNW_E_INTERRUPTED;
    case EACCES:
    case EPERM:
        return TNW_E_ACCESS;
    case EFAULT:
        return TNW_E_FAULT;
    case EINVAL:
        return TNW_E_INVALID;
    case EMFILE:
    case ENFILE:
        return TNW_E_TOO_MANY_OPEN;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS: // a non-blocking connect under way is "would block" there
        return TNW_E_WOULD_BLOCK;
    case EALREADY:
        return TNW_E_ALREADY;
    case ENOTSOCK:
    case EBADF:
        return TNW_E_NOT_SOCKET;
    case EDESTADDRREQ:
        return TNW_E_DEST_ADDRESS_REQUIRED;
    case EMSGSIZE:
        return TNW_E_MESSAGE_SIZE;
    case EPROTOTYPE:
        return TNW_E_PROTOCOL_TYPE;
    case ENOPROTOOPT:
        return TNW_E_NO_PROTOCOL_OPTION;
    case EPROTONOSUPPORT:
        return TNW_E_PROTOCOL_NOT_SUPPORTED;
    case EOPNOTSUPP:
        return TNW_E_OPERATION_NOT_SUPPORTED;
    case EAFNOSUPPORT:
        return TNW_E_FAMILY_NOT_SUPPORTED;
    case EADDRINUSE:
        return TNW_E_ADDRESS_IN_USE;
    case EADDRNOTAVAIL:
        return TNW_E_ADDRESS_NOT_AVAILABLE;
    case ENETDOWN:
        return TNW_E_NETWORK_DOWN;
    case ENETUNREACH:
        return TNW_E_NETWORK_UNREACHABLE;
    case ENETRESET:
        return TNW_E_NETWORK_RESET;
    case ECONNABORTED:
    case EPIPE: // writing to a connection the peer has torn down
        return TNW_E_CONNECTION_ABORTED;
    case ECONNRESET:
        return TNW_E_CONNECTION_RESET;
    case ENOBUFS:
    case ENOMEM:
        return TNW_E_NO_BUFFERS;
    case EISCONN:
        return TNW_E_IS_CONNECTED;
    case ENOTCONN:
        return TNW_E_NOT_CONNECTED;
    case ESHUTDOWN:
        return TNW_E_SHUT_DOWN;
    case ETIMEDOUT:
        return TNW_E_TIMED_OUT;
    case ECONNREFUSED:
        return TNW_E_CONNECTION_REFUSED;
    case EHOSTDOWN:
        return TNW_E_HOST_DOWN;
    case EHOSTUNREACH:
        return TNW_E_HOST_UNREACHABLE;
    default:
        return iErrno;
    }
}

// Codes with no case here, such as TNW_E_ADDRESS_IN_USE, TNW_E_TOO_MANY_OPEN or the negative
// packet codes, get the default text.
const char* TNwSocket::ErrorText(int iCode)
{
    switch (iCode)
    {
    case TNW_E_INTERRUPTED:
        return "The (blocking) call was canceled through WSACancelBlockingCall.";
    case TNW_E_ACCESS:
        return "The requested address is a broadcast address, but the appropriate flag was not set.";
    case TNW_E_FAULT:
        return "The buf parameter is not totally contained in a valid part of the user address space.";
    case TNW_E_INVALID:
        return "The socket has not been bound with bind, or an unknown flag was specified.";
    case TNW_E_WOULD_BLOCK:
        return "The socket is marked as nonblocking and the requested operation would block.";
    case TNW_E_IN_PROGRESS:
        return "A blocking Windows Sockets 1.1 call is in progress, or the service provider is still "
               "processing a "
               "callback function.";
    case TNW_E_NOT_SOCKET:
        return "The descriptor is not a socket.";
    case TNW_E_MESSAGE_SIZE:
        return "The message was too large to fit into the specified buffer and was truncated.";
    case TNW_E_OPERATION_NOT_SUPPORTED:
        return "MSG_OOB was specified, but the socket is not stream style such as type SOCK_STREAM, "
               "out-of-band "
               "data is not supported in the communication domain associated with this socket, or the socket "
               "is "
               "unidirectional and supports only receive operations.";
    case TNW_E_NETWORK_DOWN:
        return "The network subsystem has failed.";
    case TNW_E_NETWORK_RESET:
        return "The connection has been broken due to the remote host resetting.";
    case TNW_E_CONNECTION_ABORTED:
        return "The virtual circuit was terminated due to a time-out or other failure. The application "
               "should "
               "close the socket as it is no longer usable.";
    case TNW_E_CONNECTION_RESET:
        return "The virtual circuit was reset by the remote side executing a 'hard' or 'abortive' close. For "
               "UDP "
               "sockets, the remote host was unable to deliver a previously sent UDP datagram and responded "
               "with "
               "a 'Port Unreachable' ICMP packet. The application should close the socket as it is no longer "
               "usable.";
    case TNW_E_NO_BUFFERS:
        return "No buffer space is available.";
    case TNW_E_NOT_CONNECTED:
        return "The socket is not connected.";
    case TNW_E_SHUT_DOWN:
        return "The socket has been shut down; it is not possible to recv on a socket after shutdown has "
               "been "
               "invoked with how set to SD_RECEIVE or SD_BOTH.";
    case TNW_E_TIMED_OUT:
        return "Attempt to connect timed out without establishing a connection.";
    case TNW_E_CONNECTION_REFUSED:
        return "The attempt to connect was forcefully rejected.";
    case TNW_E_HOST_UNREACHABLE:
        return "The remote host cannot be reached from this host at this time.";
    case TNW_E_NOT_INITIALISED:
        return "A successful WSAStartup must occur before using this function.";
    default:
        return "Undefined error.";
    }
}

// It logs the thread's current code rather than a parameter, so it must follow KeepErrno or
// SetLastError before any other call changes the code.
void TNwSocket::GetErrorText()
{
    int iCode = GetLastError();
    TNW_LOG(TUT_REPORT_KIND_WARNING, "TNwSocket:", "Error(%d):", iCode);
    TNW_LOG(TUT_REPORT_KIND_WARNING, "", "%s", ErrorText(iCode));
}

// It always returns TNW_FAILED, so callers can return its result directly. Only 10052, 10053 and
// 10054 are logged as a reset; for example, a send after the peer tore down fails with EPIPE,
// which maps to 10053 and is logged as "Connection has been reset".
int TNwSocket::_CheckReset()
{
    int iCode = GetLastError();
    if (iCode == TNW_E_NETWORK_RESET || iCode == TNW_E_CONNECTION_ABORTED || iCode == TNW_E_CONNECTION_RESET)
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket:", "Connection has been reset");
    else
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket:", "Undefined error code %d", iCode);
    return TNW_FAILED;
}

// ---------------------------------------------------------------------------
// TNwSocket

TNwSocket::TNwSocket(bool bStream, bool bBlocking, bool bReuseAddress)
    : m_iHandle(-1), m_nOptions((bStream ? OPTION_STREAM : 0) | (bBlocking ? OPTION_BLOCKING : 0) |
                                (bReuseAddress ? OPTION_REUSE_ADDRESS : 0)),
      m_nType(bStream ? TYPE_STREAM : TYPE_DATAGRAM), m_nState(STATE_OPEN), m_iConnectProbes(0),
      m_iConnectError(0)
{
    // The assertion fires only when the network is not started; creation is still attempted
    // afterwards.
    if (!TNwNetwork::IsInitialized())
    {
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::TNwSocket() error!",
                "TNwNetwork is still not initialized !");
        TUT_ASSERT(TNwNetwork::IsInitialized());
    }
    // When _Create fails the handle stays -1 and the options below are skipped; later calls then
    // fail on the bad handle.
    if (!_Create())
        return;
    if (bReuseAddress)
        SetReuseAddress();
    // A handle from socket() starts blocking, so a call is needed only for non-blocking mode.
    if (!bBlocking)
        SetBlocking(false);
}

TNwSocket::TNwSocket(int iHandle, uint32_t nOptions)
    : m_iHandle(iHandle), m_nOptions(nOptions & ~uint32_t(OPTION_REUSE_ADDRESS)),
      m_nType((nOptions & OPTION_STREAM) ? TYPE_STREAM : TYPE_DATAGRAM), m_nState(STATE_CONNECTED),
      m_iConnectProbes(0), m_iConnectError(0)
{
    // The names are read at once so GetLocalAddress and GetPeerAddress are valid as soon as Accept
    // returns.
    _GetSockName();
    _GetPeerName();
    // The accepted handle has its own TCP_NODELAY setting, so the send-at-once option carried in
    // nOptions is applied to it here.
    _ApplySendAtOnce();
    // accept4 was given no SOCK_NONBLOCK, so the handle starts blocking and is switched here.
    if (!(m_nOptions & OPTION_BLOCKING))
        SetBlocking(false);
}

TNwSocket::~TNwSocket()
{
    // Deleting the object releases the handle, which includes every socket Accept returned.
    Close();
}

// A new handle with the 64 KB buffers. The handle is not inherited by the
// programs this one starts.
bool TNwSocket::_Create()
{
    // SOCK_CLOEXEC sets the no-inherit flag in the same call that creates the handle.
    int iType = (m_nType == TYPE_STREAM ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
    m_iHandle = ::socket(AF_INET, iType, 0);
    if (m_iHandle < 0)
    {
        KeepErrno();
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::TNwSocket() error!", "socket() fail !");
        GetErrorText();
        return false;
    }
    // 0.5 * 0x20000 is 65536, the same as BUFFER_SIZE. The results of setsockopt are not checked,
    // so the system's own sizes stay if it refuses.
    int iSize = int(0.5 * 0x20000);
    setsockopt(m_iHandle, SOL_SOCKET, SO_SNDBUF, &iSize, sizeof(iSize));
    setsockopt(m_iHandle, SOL_SOCKET, SO_RCVBUF, &iSize, sizeof(iSize));
    // Applying TCP_NODELAY here is what keeps the send-at-once option on the fresh handle that
    // Reset makes.
    _ApplySendAtOnce();
    return true;
}

void TNwSocket::SetSendAtOnce()
{
    m_nOptions |= OPTION_SEND_AT_ONCE;
    _ApplySendAtOnce();
}

void TNwSocket::_ApplySendAtOnce()
{
    // Only a live stream handle with the option set is touched; a failure is only a warning and
    // leaves the option bit set.
    if (m_iHandle < 0 || m_nType != TYPE_STREAM || !(m_nOptions & OPTION_SEND_AT_ONCE))
        return;
    const int iOn = 1;
    if (setsockopt(m_iHandle, IPPROTO_TCP, TCP_NODELAY, &iOn, sizeof(iOn)) != 0)
    {
        KeepErrno();
        TNW_LOG(TUT_REPORT_KIND_WARNING, "TNwSocket::SetSendAtOnce()", "%s", "TCP_NODELAY not set");
    }
}

void TNwSocket::Close()
{
    // Close can be called twice: a second call finds STATE_CLOSED and only resets the fields, and
    // the -1 guard skips a handle that was never created.
    if (m_nState != STATE_CLOSED && m_iHandle >= 0)
    {
        if (::close(m_iHandle) != 0)
        {
            KeepErrno();
            TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Close() error!", "%s", "");
            GetErrorText();
        }
    }
    m_iHandle = -1;
    m_nState = STATE_CLOSED;
}

void TNwSocket::Reset()
{
    // Reset refuses to act while a connect is in progress, which is why Connect moves the state
    // back to STATE_OPEN before it calls Reset.
    if (m_nState == STATE_CONNECTING)
        return;
    if (m_nState != STATE_CLOSED && m_iHandle >= 0)
    {
        if (::close(m_iHandle) != 0)
        {
            KeepErrno();
            TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Reset() error !", "Reset error!");
            GetErrorText();
        }
    }
    m_iHandle = -1;
    // The fresh handle is blocking and its state is back to 0, so BOUND and CONNECTED are gone;
    // Bind and Connect must be repeated, and Connect reapplies the blocking option.
    _Create();
    m_nState = STATE_OPEN;
}

int TNwSocket::Bind(const TNwSockAddr& addr)
{
    if (::bind(m_iHandle, reinterpret_cast<const sockaddr*>(&addr.Raw()), sizeof(sockaddr_in)) != 0)
    {
        KeepErrno();
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Bind error!", "Bind %s:%d fail !",
                addr.IPText().GetBuffer(), int(addr.Port()));
        GetErrorText();
        return TNW_FAILED;
    }
    // Accept checks the BOUND bit; reading the local name records the port the system chose when
    // Bind was given port 0.
    m_nState |= STATE_BOUND;
    _GetSockName();
    return 0;
}

int TNwSocket::Listen(int iBacklog)
{
    // A datagram socket gets -1 without any system call, so the last error code is left as it was.
    if (m_nType != TYPE_STREAM)
        return TNW_FAILED;
    if (::listen(m_iHandle, iBacklog) != 0)
    {
        KeepErrno();
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Listen() error!", "%s", "");
        GetErrorText();
        return TNW_FAILED;
    }
    return 0;
}

int TNwSocket::_Probe(short nEvents)
{
    pollfd fd;
    fd.fd = m_iHandle;
    fd.events = nEvents;
    fd.revents = 0;
    int r;
    // A zero time-out makes poll return at once; only an interrupted poll is repeated.
    do
        r = ::poll(&fd, 1, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
    {
        KeepErrno();
        return TNW_FAILED;
    }
    if (r == 0)
        return 0;
    // A handle that poll rejects as invalid is reported as EBADF, that is 10038.
    if (fd.revents & POLLNVAL)
    {
        SetLastError(MapErrno(EBADF));
        return TNW_FAILED;
    }
    // An error or a hang-up is "ready": the call that follows reports it.
    return (fd.revents & (nEvents | POLLERR | POLLHUP)) ? 1 : 0;
}

TNwSocket* TNwSocket::Accept()
{
    // Accept needs a stream socket with the BOUND bit, so a socket that has been Reset and not
    // bound again returns null.
    if (m_nType != TYPE_STREAM || !(m_nState & STATE_BOUND))
        return nullptr;
    if (!(m_nOptions & OPTION_BLOCKING))
    {
        int r = _Probe(POLLIN);
        if (r < 0)
        {
            TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Accept()", "select error !");
            GetErrorText();
            return nullptr;
        }
        if (r == 0)
            return nullptr;
    }
    sockaddr_in peer;
    std::memset(&peer, 0, sizeof(peer));
    socklen_t nLength = sizeof(peer);
    int iHandle = ::accept4(m_iHandle, reinterpret_cast<sockaddr*>(&peer), &nLength, SOCK_CLOEXEC);
    if (iHandle < 0)
        KeepErrno();
    TNwSockAddr peerAddr(peer);
    TNW_LOG(TUT_REPORT_KIND_NONE, "TNwSocket::Accept()", "accept socket %s:%d", peerAddr.IPText().GetBuffer(),
            int(peerAddr.Port()));
    if (iHandle < 0)
        return nullptr;
    // The caller owns the new socket. m_nOptions is passed so the blocking and send-at-once bits
    // carry over, and the constructor drops the reuse bit.
    return new TNwSocket(iHandle, m_nOptions);
}

int TNwSocket::Connect(const TNwSockAddr& addr, bool bReportFailure)
{
    // Any state other than STATE_CONNECTING starts a new connect; while a connect is in progress,
    // calls only probe it.
    if (m_nState != STATE_CONNECTING)
    {
        // This reapplies the blocking option, because a handle recreated by Reset starts out
        // blocking.
        SetBlocking((m_nOptions & OPTION_BLOCKING) != 0);
        if (::connect(m_iHandle, reinterpret_cast<const sockaddr*>(&addr.Raw()), sizeof(sockaddr_in)) == 0)
        {
            // The OR keeps the BOUND bit of a socket that was bound before it connected.
            m_nState |= STATE_CONNECTED;
            m_iConnectProbes = 0;
            _GetSockName();
            _GetPeerName();
            return 0;
        }
        int iErrno = errno;
        KeepErrno();
        m_nState = STATE_CONNECTING;
        // A connect that failed outright (a blocking one, or a refusal known at
        // once) is not probed for a connection later.
        bool bUnderWay = iErrno == EINPROGRESS || iErrno == EAGAIN || iErrno == EALREADY || iErrno == EINTR;
        // For example, a refusal reported at once by ECONNREFUSED stores 10061, so the probe below
        // is skipped and every later call reports 10061.
        m_iConnectError = bUnderWay ? 0 : MapErrno(iErrno);
    }

    // Connected once the handle is writable with no pending error and has a
    // peer. A refused connect is writable too and its error is read only once:
    // it is kept so that every later probe reports it.
    if (m_iConnectError == 0 && _Probe(POLLOUT) > 0)
    {
        int iError = 0;
        socklen_t nLength = sizeof(iError);
        // If getsockopt itself fails, its own errno stands in as the connect error.
        if (getsockopt(m_iHandle, SOL_SOCKET, SO_ERROR, &iError, &nLength) != 0)
            iError = errno;
        if (iError != 0)
        {
            m_iConnectError = MapErrno(iError);
        }
        else
        {
            sockaddr_in peer;
            socklen_t nPeer = sizeof(peer);
            // getpeername confirms a peer exists; if it fails with ENOTCONN, 10057 is kept as the
            // connect error.
            if (getpeername(m_iHandle, reinterpret_cast<sockaddr*>(&peer), &nPeer) == 0)
            {
                m_nState = STATE_CONNECTED;
                m_iConnectProbes = 0;
                _GetSockName();
                _GetPeerName();
                return 0;
            }
            m_iConnectError = MapErrno(errno);
        }
    }
    // The stored error is written again on each probe because other calls on this thread may have
    // changed the code in between.
    if (m_iConnectError != 0)
        SetLastError(m_iConnectError);

    // The first call that does not connect at once counts 1; with MAX_CONNECT_PROBES 5, the sixth
    // unsuccessful call reaches 6 and recreates the handle, so the next call starts a fresh
    // connect.
    if (++m_iConnectProbes > MAX_CONNECT_PROBES)
    {
        // The state must leave STATE_CONNECTING first, since Reset does nothing in that state.
        m_nState = STATE_OPEN;
        m_iConnectProbes = 0;
        // A failing close inside Reset can overwrite the thread's code, so the connect failure is
        // saved and restored for the caller.
        int iKept = GetLastError();
        Reset();
        SetLastError(iKept);
    }
    // The log is optional so that callers probing on each poll can stay quiet until they give up.
    if (bReportFailure)
    {
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket:", "Connect to %s:%d fail!", addr.IPText().GetBuffer(),
                int(addr.Port()));
        GetErrorText();
    }
    return TNW_FAILED;
}

void TNwSocket::_Fail()
{
    // All state bits are replaced by STATE_FAILED, including BOUND and CONNECTED.
    m_nState = STATE_FAILED;
}

int TNwSocket::Send(const void* pData, int iCount)
{
    if (!(m_nOptions & OPTION_BLOCKING))
    {
        // A socket not writable now returns 0 so the caller keeps its bytes for the next poll; a
        // failed poll does not mark the socket failed.
        int r = _Probe(POLLOUT);
        if (r == 0)
            return 0;
        if (r < 0)
        {
            TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Send() error!", "Select error !");
            return _CheckReset();
        }
    }
    // A negative count is sent as 0 bytes. MSG_NOSIGNAL makes a send to a torn-down peer fail with
    // EPIPE (code 10053) instead of raising SIGPIPE.
    ssize_t n = ::send(m_iHandle, pData, size_t(iCount > 0 ? iCount : 0), MSG_NOSIGNAL);
    if (n < 0)
    {
        if (WouldBlock(errno))
            return 0;
        KeepErrno();
        _Fail();
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Send() error!", "%s", "");
        GetErrorText();
        return _CheckReset();
    }
    // The count may be partial, and the caller must send the rest later.
    return int(n);
}

int TNwSocket::SendTo(const void* pData, int iCount, const TNwSockAddr& addr)
{
    if (!(m_nOptions & OPTION_BLOCKING))
    {
        int r = _Probe(POLLOUT);
        if (r < 0)
        {
            TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::SendTo():", "Select error !");
            return _CheckReset();
        }
        // Unlike Send, a datagram socket that is not writable now returns TNW_FAILED, as the
        // header states.
        if (r == 0)
            return TNW_FAILED;
    }
    ssize_t n = ::sendto(m_iHandle, pData, size_t(iCount > 0 ? iCount : 0), MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&addr.Raw()), sizeof(sockaddr_in));
    // Every sendto failure, would-block included, puts the socket in STATE_FAILED.
    if (n < 0)
    {
        KeepErrno();
        _Fail();
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::SendTo() error!", "%s", "");
        GetErrorText();
        return _CheckReset();
    }
    return int(n);
}

int TNwSocket::Receive(void* pBuffer, int iSize)
{
    if (!(m_nOptions & OPTION_BLOCKING))
    {
        int r = _Probe(POLLIN);
        if (r < 0)
        {
            TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Receive()", "Select error !");
            GetErrorText();
            return TNW_FAILED;
        }
        if (r == 0)
            return 0;
    }
    ssize_t n = ::recv(m_iHandle, pBuffer, size_t(iSize > 0 ? iSize : 0), 0);
    // The size check matters because a request of 0 bytes also gets 0 from recv; for example,
    // Receive(buf, 0) returns 0 and is not taken as a close.
    if (n == 0 && iSize > 0)
    {
        // An orderly close by the peer: the normal end of a conversation, no
        // error (and no error code to report).
        SetLastError(0);
        _Fail();
        TNW_LOG(TUT_REPORT_KIND_NONE, "TNwSocket::Receive", "the peer closed the connection");
        return TNW_PEER_CLOSED;
    }
    if (n < 0)
    {
        if (WouldBlock(errno))
            return 0;
        KeepErrno();
        _Fail();
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::Receive() error!", "%s", "");
        GetErrorText();
        return _CheckReset();
    }
    return int(n);
}

int TNwSocket::ReceiveFrom(void* pBuffer, int iSize, TNwSockAddr& addr)
{
    if (!(m_nOptions & OPTION_BLOCKING))
    {
        int r = _Probe(POLLIN);
        if (r < 0)
        {
            TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::ReceiveFrom()", "Select error !");
            GetErrorText();
            return TNW_FAILED;
        }
        if (r == 0)
            return 0;
    }
    sockaddr_in from;
    std::memset(&from, 0, sizeof(from));
    socklen_t nLength = sizeof(from);
    size_t nSize = size_t(iSize > 0 ? iSize : 0);
    // MSG_TRUNC gives the datagram's real size: a datagram that did not fit is
    // an error, as it is for WinSock, not a silently cut packet.
    ssize_t n =
        ::recvfrom(m_iHandle, pBuffer, nSize, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &nLength);
    // Would-block is tested first because errno has meaning only when recvfrom returned a negative
    // count.
    if (n < 0 && WouldBlock(errno))
        return 0;
    // For example, a 600-byte datagram read into 512 bytes returns n = 600, which becomes
    // EMSGSIZE, that is 10040. The datagram has already left the queue.
    if (n >= 0 && size_t(n) > nSize)
    {
        errno = EMSGSIZE;
        n = -1;
    }
    if (n < 0)
    {
        KeepErrno();
        _Fail();
        TNW_LOG(TUT_REPORT_KIND_ERROR, "TNwSocket::ReceiveFrom() error!", "%s", "");
        GetErrorText();
        return _CheckReset();
    }
    // The sender is stored only on success, so addr keeps its old value after a failure or when
    // nothing was ready.
    addr = TNwSockAddr(from);
    return int(n);
}

int TNwSocket::Shutdown()
{
    // Both directions are shut, but the handle stays open and Close is still needed; a failure
    // sets the code but writes nothing to the log.
    if (::shutdown(m_iHandle, SHUT_RDWR) != 0)
    {
        KeepErrno();
        return TNW_FAILED;
    }
    return 0;
}

void TNwSocket::SetReuseAddress()
{
    int iOn = 1;
    // The result is not checked, so a refused option leaves no error code.
    setsockopt(m_iHandle, SOL_SOCKET, SO_REUSEADDR, &iOn, sizeof(iOn));
}

void TNwSocket::SetBlocking(bool bBlocking)
{
    // The flags are read first so every other flag survives; if they cannot be read, the mode
    // stays as it was and no error is kept.
    int iFlags = fcntl(m_iHandle, F_GETFL, 0);
    if (iFlags < 0)
        return;
    fcntl(m_iHandle, F_SETFL, bBlocking ? (iFlags & ~O_NONBLOCK) : (iFlags | O_NONBLOCK));
}

namespace
{
// getsockname or getpeername into an address; a failure is logged under the title.
void ReadName(int iHandle, int (*pfnGet)(int, sockaddr*, socklen_t*), const char* pcTitle, TNwSockAddr& out)
{
    sockaddr_in addr;
    socklen_t nLength = sizeof(addr);
    // On failure out keeps its previous value, which is INADDR_ANY with port 0 for a socket whose
    // name was never read.
    if (pfnGet(iHandle, reinterpret_cast<sockaddr*>(&addr), &nLength) != 0)
    {
        KeepErrno();
        TNW_LOG(TUT_REPORT_KIND_ERROR, pcTitle, "%s", "");
        TNwSocket::GetErrorText();
        return;
    }
    out = TNwSockAddr(addr);
}
} // namespace

void TNwSocket::_GetSockName()
{
    ReadName(m_iHandle, &::getsockname, "TNwSocket::_GetSockName() error!", m_localAddr);
}

void TNwSocket::_GetPeerName()
{
    ReadName(m_iHandle, &::getpeername, "TNwSocket::_GetPeerName() error!", m_peerAddr);
}
