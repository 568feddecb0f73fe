/*
 * Serves release files to patchers over packet sockets, and can break its own replies on purpose
 * through configured faults. Start reads the release list (update.log) and DataVersion
 * (version.log), opens the transcript, checks the cipher words and listens. Run then loops: it
 * accepts connections, reads and answers their commands (1001 gets the data version, 1011 the
 * protocol text, 1003 a file), and pumps queued file transfers out in pieces. Each fault is
 * matched by kind and by file name or command number, counts down as it fires, and every event is
 * written to the transcript as a line tagged with its connection.
 */
#include "UpdateServer.h"

#include "Network/TNwEncryptor.h"
#include "Network/TNwSocket.h"
#include "Utility/TUtPath.h"
#include "update/TUsGzip.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/KeyFile.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Of these numbers the server only reads 1001, 1003, 1010 and 1011; the rest it sends.
enum : uint32_t
{
    CMD_VERSION_QUERY = 1001,
    CMD_VERSION = 1002,
    CMD_REQUEST = 1003,
    CMD_FOUND = 1004,
    CMD_FILE_INFO = 1005,
    CMD_FILE_DATA = 1006,
    CMD_NO_LIMIT = 1010,
    CMD_PROTOCOL_QUERY = 1011,
    CMD_PROTOCOL = 1012,
    CMD_BEGIN = 1014,
    CMD_BYE = 1100,
};

// Sent in 1012 unless a "version" fault names other text.
const char* const kProtocol = "1.2";
// Indexed by a fault's form, which Parse masks to 0..3, so these four entries cover every index.
const char* const kUnsafeNames[] = {"../x", "/abs/x", "a/../../x", "..\\..\\x"};

// Seconds on the monotonic clock; the throttle measures a transfer's elapsed time with it.
double Now()
{
    return double(plat::MonotonicNanoseconds()) / 1e9;
}

// Appends the whole file to out in 64 KiB reads; false only when it cannot be opened.
bool ReadFile(const std::string& sPath, std::string& out)
{
    FILE* pFile = plat::OpenStream(sPath.c_str(), "rb");
    if (!pFile)
        return false;
    char ac[65536];
    size_t n;
    while ((n = std::fread(ac, 1, sizeof(ac), pFile)) > 0)
        out.append(ac, n);
    std::fclose(pFile);
    return true;
}

// Backslashes become slashes, so "a\b" and "a/b" look up the same list key.
std::string Slashes(const TUtString& s)
{
    std::string out = s.GetBuffer();
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}
} // namespace

// ---------------------------------------------------------------- faults

bool UpdateFault::Parse(const std::string& sSpec, UpdateFault& out, std::string& sError)
{
    // The spec reads "kind:key=value,key=value", e.g. "disconnect:file=a.bin,after=4096" gives
    // kind disconnect, file a.bin, nAfter 4096; any kind not listed here is refused.
    static const char* const kKinds[] = {
        "wrongdigest", "othername", "unlistedname", "unsafename", "disconnect", "exit",
        "silence",     "shortdata", "nonul",        "tiny",       "oversize",   "notfound",
        "version",     "begin",     "bye",          "throttle",   "protocol"};
    // Reset first, so nothing from an earlier parse into the same object survives.
    out = UpdateFault();
    // Without a colon the whole spec is the kind and there are no settings.
    const size_t nColon = sSpec.find(':');
    out.sKind = sSpec.substr(0, nColon);
    if (std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* pc) { return out.sKind == pc; }) ==
        std::end(kKinds))
    {
        sError = "unknown fault kind '" + out.sKind + "'";
        return false;
    }
    std::string sRest = nColon == std::string::npos ? std::string() : sSpec.substr(nColon + 1);
    // Each pass takes the text up to the next comma; a trailing comma simply ends the loop, while
    // an empty pair between two commas fails for lacking '='.
    while (!sRest.empty())
    {
        const size_t nComma = sRest.find(',');
        const std::string sPair = sRest.substr(0, nComma);
        sRest = nComma == std::string::npos ? std::string() : sRest.substr(nComma + 1);
        const size_t nEq = sPair.find('=');
        if (nEq == std::string::npos)
        {
            sError = "fault setting without '=': " + sPair;
            return false;
        }
        // Numbers go through atoi, atoll and strtoul, so a value that is not a number becomes 0
        // without an error.
        const std::string sKey = sPair.substr(0, nEq), sValue = sPair.substr(nEq + 1);
        if (sKey == "file")
            out.sFile = sValue;
        else if (sKey == "count")
            out.iCount = std::atoi(sValue.c_str());
        else if (sKey == "after")
            out.nAfter = std::atoll(sValue.c_str());
        else if (sKey == "command")
            out.nCommand = uint32_t(std::strtoul(sValue.c_str(), nullptr, 10));
        else if (sKey == "form")
            out.iForm = std::atoi(sValue.c_str()) & 3;
        else if (sKey == "text")
            out.sText = sValue;
        else if (sKey == "rate")
            out.nRate = std::atoll(sValue.c_str());
        else
        {
            sError = "unknown fault setting '" + sKey + "'";
            return false;
        }
    }
    // The check looks for "text=" anywhere in the spec, not just as a key.
    if (out.sKind == "protocol" && sSpec.find("text=") == std::string::npos)
        out.sText = kProtocol; // an unasked 1012 that would otherwise be welcome
    // Set after the settings loop, so it overrides any command= given.
    if (out.sKind == "version")
        out.nCommand = CMD_PROTOCOL_QUERY; // it answers 1011 and nothing else
    return true;
}

// A count of zero is spent; a negative count is never decremented by _Fire or _FireCommand, so it
// fires every time. An empty file setting matches every name.
bool UpdateFault::Applies(const std::string& sWhat, const std::string& sName) const
{
    return iCount != 0 && sKind == sWhat && (sFile.empty() || sFile == sName);
}

// ---------------------------------------------------------------- the server

UpdateServer::UpdateServer(const UpdateServerOptions& options) : m_options(options), m_list(false) {}

// Connections are dropped before the transcript closes, so their "closed" lines are still written.
UpdateServer::~UpdateServer()
{
    for (auto& p : m_connections)
        _Drop(*p);
    if (m_pTranscript)
        std::fclose(m_pTranscript);
}

// Each step must succeed before the next; any failure returns false and Run should not be called.
bool UpdateServer::Start()
{
    const std::string sIndex = m_options.sRelease + "/update.log";
    // The entry labels of update.log are the names a patcher may request (see _IsListed).
    if (!m_list._Parse(sIndex.c_str(), TUtConfiguration::KIND_NAMED, nullptr))
    {
        std::fprintf(stderr, "updateserver: no release list %s\n", sIndex.c_str());
        return false;
    }
    TUtConfiguration version(false);
    const std::string sVersion = m_options.sRelease + "/version.log";
    TUtString sData;
    if (!version._Parse(sVersion.c_str(), TUtConfiguration::KIND_NAMED, nullptr) ||
        !version.GetValue("DataVersion", sData))
    {
        std::fprintf(stderr, "updateserver: no DataVersion in %s\n", sVersion.c_str());
        return false;
    }
    m_sDataVersion = sData.GetBuffer();
    // The transcript is opened with "w", so an existing one is emptied.
    if (!m_options.sTranscript.empty() && !(m_pTranscript = std::fopen(m_options.sTranscript.c_str(), "w")))
    {
        std::fprintf(stderr, "updateserver: can't write %s\n", m_options.sTranscript.c_str());
        return false;
    }
    // Without its cipher words the listener cannot be made; say so here rather
    // than as a failure to listen.
    TNwCipherWords words;
    if (!TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, words))
    {
        std::fprintf(stderr, "updateserver: no cipher words in %s (--install names the install folder)\n",
                     plat::GetKeyFilePath().c_str());
        return false;
    }
    // The port is read back from the bound socket below, not taken from the options, so the
    // printed number is the one actually in use.
    m_pListener = new TNwTCPSocket();
    if (!m_pListener->Bind(m_options.sBind.c_str(), m_options.iPort) || m_pListener->Listen() != 0)
    {
        std::fprintf(stderr, "updateserver: can't listen on %s:%d\n", m_options.sBind.c_str(),
                     m_options.iPort);
        return false;
    }
    const int iPort = m_pListener->GetSocket()->GetLocalAddress().Port();
    std::printf("port %d\n", iPort);
    std::fflush(stdout);
    if (!m_options.sPortFile.empty())
    {
        // Written aside and renamed: a reader never sees half a number.
        const std::string sTemp = m_options.sPortFile + ".tmp";
        FILE* pFile = std::fopen(sTemp.c_str(), "w");
        // A port file that cannot be written fails Start without a message.
        if (!pFile)
            return false;
        std::fprintf(pFile, "%d\n", iPort);
        std::fclose(pFile);
        if (std::rename(sTemp.c_str(), m_options.sPortFile.c_str()) != 0)
            return false;
    }
    return true;
}

// Loops until the flag is set from outside; it returns 0 in every case.
int UpdateServer::Run(volatile std::sig_atomic_t& rbStop)
{
    while (!rbStop)
    {
        // Sockets are polled after accepting so new connections take part in this turn.
        _Accept();
        TNwTCPSocket::PollAll(true, true);
        bool bBusy = false, bSent = false;
        std::vector<pollfd> fds;
        fds.push_back(pollfd{m_pListener->GetSocket()->GetHandle(), POLLIN, 0});
        for (auto& p : m_connections)
        {
            Connection& c = *p;
            // Every packet already received is handled before the connection is pumped, so
            // requests queue their transfers first.
            while (!c.bClose)
            {
                std::unique_ptr<TNwPacket> pPacket(c.pSocket->ReceivePacket(false));
                if (!pPacket)
                    break;
                // _Handle returns false only for a malformed packet, and the connection is then
                // closed.
                if (!_Handle(c, *pPacket))
                    c.bClose = true;
            }
            if (!c.bClose && !c.pSocket->IsConnected())
            {
                _Transcript(c, "closed by the peer");
                c.bClose = true;
            }
            if (!c.bClose)
            {
                // A closed connection is neither pumped nor polled, only dropped below.
                const int iPumped = _Pump(c);
                bBusy = bBusy || iPumped != PUMP_IDLE;
                bSent = bSent || iPumped == PUMP_SENT;
            }
            // POLLOUT is asked for only while guaranteed packets are queued; otherwise a writable
            // socket would wake poll at once on every turn.
            if (!c.bClose)
                fds.push_back(pollfd{c.pSocket->GetSocket()->GetHandle(),
                                     short(POLLIN | (c.pSocket->QueuedGuaranteedPackets() ? POLLOUT : 0)),
                                     0});
        }
        // Dropping happens after the pass so erasing does not disturb the loop over m_connections.
        for (size_t i = 0; i < m_connections.size();)
            if (m_connections[i]->bClose)
            {
                _Drop(*m_connections[i]);
                m_connections.erase(m_connections.begin() + long(i));
            }
            else
                ++i;
        // Idle: sleep until a peer speaks; waiting on a full queue or the
        // throttle: a short wait; pieces went out: straight on.
        ::poll(fds.data(), nfds_t(fds.size()), bSent ? 0 : bBusy ? 1 : 20);
    }
    return 0;
}

// Takes every pending connection, until Accept returns none.
void UpdateServer::_Accept()
{
    while (TNwTCPSocket* pSocket = m_pListener->Accept())
    {
        // Room for a few hundred pieces in the kernel: the server waits less often
        // for a patcher that reads in bursts.
        int iBytes = 4 << 20;
        ::setsockopt(pSocket->GetSocket()->GetHandle(), SOL_SOCKET, SO_SNDBUF, &iBytes, sizeof(iBytes));
        // A reply is several small packets (1004, 1005, the first 1006): held
        // back for the patcher's delayed acknowledgement, each file would wait
        // some 40 ms.
        int iNoDelay = 1;
        ::setsockopt(pSocket->GetSocket()->GetHandle(), IPPROTO_TCP, TCP_NODELAY, &iNoDelay,
                     sizeof(iNoDelay));
        // Ids count up from m_iNextId; the transcript tags lines "c<id>".
        auto c = std::make_unique<Connection>();
        c->iId = m_iNextId++;
        c->pSocket = pSocket;
        c->pAgent.reset(new TSvCommandAgent<TNwTCPSocket>(pSocket));
        _Transcript(*c, "connected");
        m_connections.push_back(std::move(c));
    }
}

// Closes the files of unfinished transfers; the socket is only marked for deletion, and clearing
// pSocket makes a second call (as the destructor may make after Run) do nothing further.
void UpdateServer::_Drop(Connection& c)
{
    for (Transfer& t : c.transfers)
        if (t.pFile)
            std::fclose(t.pFile);
    c.transfers.clear();
    if (c.pSocket)
    {
        c.pSocket->Close(true);
        c.pSocket->SetDeleteFlag(true);
        c.pSocket = nullptr;
        _Transcript(c, "closed");
    }
}

// Flushed per line, so the transcript can be read while the server runs.
void UpdateServer::_Transcript(const Connection& c, const std::string& sLine)
{
    if (!m_pTranscript)
        return;
    std::fprintf(m_pTranscript, "c%d %s\n", c.iId, sLine.c_str());
    std::fflush(m_pTranscript);
}

bool UpdateServer::_IsListed(const std::string& sKey) const
{
    return m_list.GetValue(TUtString(sKey.c_str())) != nullptr;
}

// Returns the first list label other than sKey; with no other entry it falls back to
// "nupdate.log".
std::string UpdateServer::_OtherKey(const std::string& sKey) const
{
    TUtConfiguration& list = const_cast<TUtConfiguration&>(m_list);
    TUtString sLabel;
    for (const auto* p = list.FirstEntry(sLabel); p; p = list.NextEntry(sLabel))
        if (sKey != sLabel.GetBuffer())
            return sLabel.GetBuffer();
    return "nupdate.log";
}

// Only faults with no command number fire here. With count=2 it fires on two matching requests,
// then Applies rejects it. The pointer is into m_options.faults.
UpdateFault* UpdateServer::_Fire(Connection& c, const char* pcKind, const std::string& sFile)
{
    for (UpdateFault& f : m_options.faults)
        if (f.Applies(pcKind, sFile) && f.nCommand == 0)
        {
            if (f.iCount > 0)
                --f.iCount;
            _Transcript(c, std::string("fault ") + pcKind + " " + sFile);
            return &f;
        }
    return nullptr;
}

// Matches on the command number instead of a file name; for "version" faults Parse always sets
// 1011.
UpdateFault* UpdateServer::_FireCommand(Connection& c, const char* pcKind, uint32_t nCommand)
{
    for (UpdateFault& f : m_options.faults)
        if (f.iCount != 0 && f.sKind == pcKind && f.nCommand == nCommand)
        {
            if (f.iCount > 0)
                --f.iCount;
            _Transcript(c, std::string("fault ") + pcKind + " " + std::to_string(nCommand));
            return &f;
        }
    return nullptr;
}

// Takes ownership of the packet: on a silenced connection it is deleted unsent and false returned,
// so after a "silence" fault every later reply is dropped.
bool UpdateServer::_SendRaw(Connection& c, TNwPacket* pPacket, const std::string& sLog)
{
    if (c.bSilent || !pPacket)
    {
        delete pPacket;
        return false;
    }
    _Transcript(c, "send " + sLog);
    return c.pAgent->SendPacket(pPacket, PT_GUARANTEED_ORDERED, false);
}

bool UpdateServer::_SendText(Connection& c, uint32_t nCommand, const std::string& sText)
{
    return _SendRaw(c, TSvBuildCommand(&nCommand, 1, sText.c_str()), std::to_string(nCommand) + " " + sText);
}

// The logged form of {1004, 1} is "1004 1", followed by the text when there is one.
bool UpdateServer::_SendWords(Connection& c, const std::vector<uint32_t>& words, const std::string& sText)
{
    std::string sLog;
    for (uint32_t n : words)
        sLog += (sLog.empty() ? "" : " ") + std::to_string(n);
    return _SendRaw(c,
                    TSvBuildCommand(words.data(), int(words.size()), sText.empty() ? nullptr : sText.c_str()),
                    sText.empty() ? sLog : sLog + " " + sText);
}

// The first word is the command; 1001, 1011 and 1003 must carry NUL-ended text. Returning false
// closes the connection.
bool UpdateServer::_Handle(Connection& c, const TNwPacket& packet)
{
    TSvCommandReader reader(packet);
    uint32_t nCommand = 0;
    if (!reader.Word(nCommand))
    {
        _Transcript(c, "recv short payload of " + std::to_string(packet.PayloadSize()) + " bytes, closing");
        std::fprintf(stderr, "updateserver: c%d short payload, closing\n", c.iId);
        return false;
    }
    const bool bText =
        nCommand == CMD_VERSION_QUERY || nCommand == CMD_PROTOCOL_QUERY || nCommand == CMD_REQUEST;
    TUtString sText;
    if (bText && !reader.Text(sText))
    {
        _Transcript(c, "recv " + std::to_string(nCommand) + " text without NUL, closing");
        std::fprintf(stderr, "updateserver: c%d text without NUL, closing\n", c.iId);
        return false;
    }
    // 1010 is accepted but answered with nothing; it only reaches the fault checks below.
    if (!bText && nCommand != CMD_NO_LIMIT)
    {
        _Transcript(c, "recv " + std::to_string(nCommand) + " unknown, ignored");
        return true;
    }
    _Transcript(c, "recv " + std::to_string(nCommand) + (bText ? std::string(" ") + sText.GetBuffer() : ""));
    // Silence takes effect before the reply, so the reply to this very command is already
    // suppressed.
    if (_FireCommand(c, "silence", nCommand))
        c.bSilent = true;
    switch (nCommand)
    {
    case CMD_VERSION_QUERY:
        _SendText(c, CMD_VERSION, m_sDataVersion);
        break;
    case CMD_PROTOCOL_QUERY:
    {
        const UpdateFault* pFault = _FireCommand(c, "version", CMD_PROTOCOL_QUERY);
        _SendText(c, CMD_PROTOCOL, pFault ? pFault->sText : kProtocol);
        break;
    }
    case CMD_REQUEST:
        _Request(c, sText);
        break;
    default:
        break;
    }
    // These come after the reply so the injected packets follow it on the ordered stream.
    if (const UpdateFault* f = _FireCommand(c, "protocol", nCommand))
        _SendText(c, CMD_PROTOCOL, f->sText);
    if (_FireCommand(c, "begin", nCommand))
        _SendText(c, CMD_BEGIN, "");
    if (_FireCommand(c, "bye", nCommand))
        _SendWords(c, {CMD_BYE}, "");
    return true;
}

// A request is answered "1004 0" (not found) or "1004 1" then 1005 (size, modification time,
// name), and the content is queued for _Pump.
void UpdateServer::_Request(Connection& c, const TUtString& sRequested)
{
    const std::string sKey = Slashes(sRequested);
    const std::string sName = sRequested.GetBuffer();
    std::string sPath;
    // A name that ResolveUnderRoot faults is answered as not found, with the reason in the
    // transcript.
    const plat::PathFault fault = plat::ResolveUnderRoot(m_options.sRelease, sKey, sPath);
    if (fault != plat::PathFault::None)
    {
        _Transcript(c, "refused name " + sName + " (" + plat::PathFaultText(fault) + ")");
        _SendWords(c, {CMD_FOUND, 0}, "");
        return;
    }
    // nupdate.log is served even when the list does not name it.
    if ((sKey != "nupdate.log" && !_IsListed(sKey)) || _Fire(c, "notfound", sKey))
    {
        _SendWords(c, {CMD_FOUND, 0}, "");
        return;
    }
    // Two bytes are fewer than the four-byte command word, so the patcher gets a payload too short
    // to read.
    if (_Fire(c, "tiny", sKey))
    {
        TNwPacket* p = new TNwPacket(2);
        p->Payload()[0] = 0xEC;
        p->Payload()[1] = 0x03;
        _SendRaw(c, p, "tiny payload");
        return;
    }
    Transfer t;
    t.sName = sName;
    struct stat st
    {
    };
    if (::stat(sPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        _Transcript(c, "missing release file " + sPath);
        _SendWords(c, {CMD_FOUND, 0}, "");
        return;
    }
    // The release file is unzipped, text appended and zipped again, so size and content differ
    // from the listed file; this transfer is sent from memory.
    if (_Fire(c, "wrongdigest", sKey))
    {
        std::string sGzip, sPlain;
        ReadFile(sPath, sGzip);
        TUsGunzipBytes(sGzip, sPlain);
        t.sMemory = TUsGzipBytes(sPlain + " (not the listed content)");
        t.nSize = int64_t(t.sMemory.size());
    }
    else
    {
        t.pFile = plat::OpenStream(sPath.c_str(), "rb");
        t.nSize = int64_t(st.st_size);
        if (!t.pFile)
        {
            _SendWords(c, {CMD_FOUND, 0}, "");
            return;
        }
    }
    // In _Pump an after value below zero leaves that cut off; these faults set it from the fault's
    // after setting.
    if (const UpdateFault* f = _Fire(c, "disconnect", sKey))
        t.nDisconnectAfter = f->nAfter;
    if (const UpdateFault* f = _Fire(c, "exit", sKey))
        t.nExitAfter = f->nAfter;
    if (const UpdateFault* f = _Fire(c, "throttle", sKey))
        t.nRate = f->nRate;
    // Only the transfer's first piece then carries a length word that overstates it.
    t.bShortData = _Fire(c, "shortdata", sKey) != nullptr;
    // The transfer runs 1000 bytes past the file, filled with 'x'.
    if (_Fire(c, "oversize", sKey))
        t.nExtra = 1000;

    _SendWords(c, {CMD_FOUND, 1}, "");
    std::string sAnnounced = sName;
    // Only one name fault applies per request, othername first; a fault after the one that fired
    // is not consumed.
    if (_Fire(c, "othername", sKey))
        sAnnounced = _OtherKey(sKey);
    else if (_Fire(c, "unlistedname", sKey))
        sAnnounced = "not_in_the_list.bin";
    else if (const UpdateFault* f = _Fire(c, "unsafename", sKey))
        sAnnounced = kUnsafeNames[f->iForm];
    // Size and modification time go out as 32-bit words.
    const std::vector<uint32_t> info = {CMD_FILE_INFO, uint32_t(t.nSize), uint32_t(st.st_mtime)};
    // The 12 bytes are the three 32-bit words of info.
    if (_Fire(c, "nonul", sKey))
    {
        // The name fills the payload to its end: no NUL anywhere.
        TNwPacket* p = new TNwPacket(int(12 + sAnnounced.size()));
        TNwPacket* pWords = TSvBuildCommand(info.data(), 3, nullptr);
        std::memcpy(p->Payload(), pWords->Payload(), 12);
        delete pWords;
        std::memcpy(p->Payload() + 12, sAnnounced.data(), sAnnounced.size());
        _SendRaw(c, p, "1005 without NUL " + sAnnounced);
    }
    else
        _SendWords(c, info, sAnnounced);
    // The throttle measures from here, after the replies are queued.
    t.dStart = Now();
    // Transfers go out in request order; _Pump sends only from the front one.
    c.transfers.push_back(std::move(t));
}

// Returns PUMP_SENT when a piece went out, PUMP_WAITING when held by the queue limit or the
// throttle, PUMP_IDLE otherwise.
int UpdateServer::_Pump(Connection& c)
{
    int iPieces = 0;
    while (!c.transfers.empty() && !c.bSilent)
    {
        // A few pieces a turn: connections take turns on the wire.
        if (iPieces == PIECES_PER_TURN)
            return PUMP_SENT;
        Transfer& t = c.transfers.front();
        // nExtra counts, so an oversize transfer goes on past the file's end.
        const int64_t nLeft = t.nSize + t.nExtra - t.nSent;
        if (nLeft <= 0)
        {
            _FinishTransfer(c, t);
            c.transfers.pop_front();
            continue;
        }
        // A full send queue ends the turn; the caller's poll waits for POLLOUT or a short timeout.
        if (c.pSocket->QueuedGuaranteedPackets() >= QUEUE_LIMIT)
            return iPieces ? PUMP_SENT : PUMP_WAITING;
        int64_t n = std::min<int64_t>(PIECE_SIZE, nLeft);
        // A piece that would pass the cut point is shortened to end on it: at 4096 sent with
        // after=5000 it becomes 904 bytes, and the next turn finds n zero.
        if (t.nDisconnectAfter >= 0 && t.nSent + n > t.nDisconnectAfter)
            n = t.nDisconnectAfter - t.nSent;
        if (t.nExitAfter >= 0 && t.nSent + n > t.nExitAfter)
            n = t.nExitAfter - t.nSent;
        // With nLeft above zero, n can only reach zero here through the two cut points.
        if (n <= 0)
        {
            if (t.nExitAfter >= 0 && t.nSent >= t.nExitAfter)
            {
                // Gone mid-file, as a crashed server would be (what is queued is lost).
                _Transcript(c, "exit after " + std::to_string(t.nSent) + " bytes of " + t.sName);
                std::_Exit(3);
            }
            _Transcript(c, "disconnect after " + std::to_string(t.nSent) + " bytes of " + t.sName);
            TNwTCPSocket::PollAll(true, false); // what was sent leaves first
            c.bClose = true;
            return PUMP_IDLE;
        }
        if (t.nRate > 0)
        {
            // Bytes earned so far minus bytes sent: at 10000 bytes/s, 0.5 s in and 3000 sent, 2000
            // are allowed; less than min(n, 1024) means wait.
            const int64_t nAllowed = int64_t(double(t.nRate) * (Now() - t.dStart)) - t.nSent;
            if (nAllowed < std::min<int64_t>(n, 1024))
                return iPieces ? PUMP_SENT : PUMP_WAITING;
            n = std::min(n, nAllowed);
        }
        // The payload is 1006, the length word, then n bytes.
        TNwPacket* p = new TNwPacket(int(8 + n));
        uint8_t* pc = p->Payload();
        // The overstated word is used once, then the flag is cleared.
        const uint32_t nWord = uint32_t(t.bShortData ? n + 100 : n);
        t.bShortData = false;
        const uint32_t words[2] = {CMD_FILE_DATA, nWord};
        // Each word is written low byte first.
        for (int i = 0; i < 8; ++i)
            pc[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
        // Bytes still inside the real content; whatever lies past nSize is oversize filler.
        int64_t nFromFile = std::max<int64_t>(0, std::min(n, t.nSize - t.nSent));
        if (t.pFile)
        {
            // A short read counts as none, so that piece goes out as 'x' filler.
            if (std::fread(pc + 8, 1, size_t(nFromFile), t.pFile) != size_t(nFromFile))
                nFromFile = 0;
        }
        else if (nFromFile > 0)
            std::memcpy(pc + 8, t.sMemory.data() + t.nSent, size_t(nFromFile));
        std::memset(pc + 8 + nFromFile, 'x', size_t(n - nFromFile)); // oversize bytes
        _SendRaw(c, p, "1006 " + std::to_string(nWord));
        // nSent counts filler too, which is what lets nLeft reach zero.
        t.nSent += n;
        ++iPieces;
    }
    return iPieces ? PUMP_SENT : PUMP_IDLE;
}

// Called once the front transfer has nothing left; begin and bye faults keyed to the file fire
// after its last piece is queued.
void UpdateServer::_FinishTransfer(Connection& c, Transfer& t)
{
    if (t.pFile)
        std::fclose(t.pFile);
    t.pFile = nullptr;
    // The key is rebuilt with slashes so file faults match as they did in _Request.
    const std::string sKey = Slashes(TUtString(t.sName.c_str()));
    if (_Fire(c, "begin", sKey))
        _SendText(c, CMD_BEGIN, "");
    if (_Fire(c, "bye", sKey))
        _SendWords(c, {CMD_BYE}, "");
}
