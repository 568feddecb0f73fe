// The update run's connection and life: construction, configuration and index,
// the servers tried in turn, the socket's end.
#include "update/TUsPatcher.h"

#include "update/TUsLabels.h"
#include "update/TUsLog.h"
#include "update/TUsPatcherParts.h"

#include "Network/TNwSocket.h"
#include "platform/Clock.h"

#include <cstdlib>
#include <ctime>

using namespace TUsRun;

// Static, so all patcher objects share it; ResetVersionQuery sets it true again.
bool TUsPatcher::s_bVersionQueryDue = true;

namespace
{
// When set through SetFirstServerChooser, it picks the first server instead of the time-seeded
// random choice; its result is taken modulo the server count.
std::function<int(int)> s_fnChooseFirst;

double MonotonicSeconds()
{
    // Monotonic nanoseconds turned into seconds, so inactivity timing does not jump when the wall
    // clock is changed.
    return double(plat::MonotonicNanoseconds()) / 1e9;
}
} // namespace

void TUsPatcher::ResetVersionQuery()
{
    s_bVersionQueryDue = true;
}

void TUsPatcher::SetFirstServerChooser(std::function<int(int)> fn)
{
    s_fnChooseFirst = std::move(fn);
}

TUsPatcher::TUsPatcher(const TUtString& sConfigPath) : TUsPatcher(sConfigPath, TUtString(), TUtString())
{
    // With an empty parameter, the delegated constructor would set -p "" after a successful
    // Initialize; this form clears it so that no launcher argument is passed.
    m_sLauncherArgument.Empty();
}

TUsPatcher::TUsPatcher(const TUtString& sConfigPath, const TUtString& sParam)
    : TUsPatcher(sConfigPath, sParam, TUtString())
{
}

TUsPatcher::TUsPatcher(const TUtString& sConfigPath, const TUtString& sParam, const TUtString& sGameId)
    : m_pSocket(nullptr), m_iState(STATE_START), m_bRequestPending(0), m_nReceiveSize(0), m_nReceivedBytes(0),
      m_nReceiveTime(0), m_iFilePercent(0), m_iTotalPercent(0), m_bFileTextChanged(0), m_iRetryCount(0),
      m_bAnnounceReceived(0), m_bLicenceReceived(0), m_bFinishDone(false), m_fnNow(MonotonicSeconds),
      m_dLastHeard(0), m_dInactivityLimit(DEFAULT_INACTIVITY_SECONDS)
{
    TUsLogLine("TUsPatcher: Protocol version %d.%d\n", kMajor, kMinor);
    m_sGameId = sGameId;
    if (Initialize(sConfigPath) == 0)
    {
        TUtString sQuoted = sParam;
        // Inner quotes are escaped. Example: a"b becomes -p "a\"b" followed by a space. The
        // argument is set only when Initialize returned 0.
        sQuoted.Replace("\"", "\\\"");
        m_sLauncherArgument = TUtString("-p \"") + sQuoted + "\" ";
    }
    // A silent server is given up on after this many seconds.
    if (const TUtString* p = m_settings.GetValue("InactivitySeconds"))
        if (p->ToInt() > 0)
            m_dInactivityLimit = p->ToInt();
    // The inactivity clock starts at construction; SetClock restarts it so the baseline comes from
    // the same clock that later readings use.
    m_dLastHeard = m_fnNow();
}

TUsPatcher::~TUsPatcher()
{
    // The index is saved only when it holds labels, so a run that never loaded it does not write
    // an empty file over it.
    if (m_index.LabelCount() > 0)
        SaveIndex();
    m_pReceiveFile.reset();
    _DropSocket();
}

void TUsPatcher::SetClock(std::function<double()> fnNow)
{
    m_fnNow = std::move(fnNow);
    m_dLastHeard = m_fnNow();
}

void TUsPatcher::_DropSocket()
{
    // The agent is dropped first because it holds the socket pointer. The socket is then closed
    // and flagged, and PollAll deletes it.
    m_pAgent.reset();
    if (m_pSocket)
    {
        m_pSocket->Close(true);
        m_pSocket->SetDeleteFlag(true);
        m_pSocket = nullptr;
        TNwTCPSocket::PollAll(false, false); // frees it
    }
}

int32_t TUsPatcher::Initialize(const TUtString& sConfigPath)
{
    // An empty game id or "1000" skips this check. For any other id, a game that needs no update
    // returns -5 before the configuration is read.
    if (!m_sGameId.IsEmpty() && m_sGameId != "1000")
    {
        m_bGameNeedsUpdate = _NeedUpdateGame(m_sGameId);
        if (!m_bGameNeedsUpdate)
            return -5;
    }
    if (!ReadConfiguration(sConfigPath))
    {
        m_iResultCode = RESULT_FAILED;
        return -1;
    }
    m_index.Clear();
    // A missing or unreadable index aborts with -2 and logs that the index must be rebuilt.
    if (!m_index._Parse((TUtString("./") + m_sIndexFileName).GetBuffer(), TUtConfiguration::KIND_NAMED,
                        nullptr))
    {
        m_index.Clear();
        TUsLogError("TUsPatcher Error!!", "Load current patch log fail, please rebuild file index !!");
        m_iResultCode = RESULT_FAILED;
        return -2;
    }
    LoadVersionLog();
    // Connect leaves -3 with the server-offline text: nothing was reached.
    if (!Connect())
        return -4;
    return 0;
}

bool TUsPatcher::Connect()
{
    TUsLogLine("(type:%s): connect to server...\n", m_sGameId.GetBuffer());
    m_triedHosts.clear();
    m_sStatusText = GetLabel(TUsLabels::ConnectToServer.pcKey, TUsLabels::ConnectToServer.pcDefault) + "\n";
    m_bStatusChanged = 1;
    int iStart = 0;
    // With one server there is nothing to choose; with none, m_sHost keeps whatever value it
    // already held.
    if (m_iServerCount >= 2)
    {
        if (s_fnChooseFirst)
            iStart = s_fnChooseFirst(m_iServerCount) % m_iServerCount;
        else
        {
            std::srand(unsigned(std::time(nullptr)));
            iStart = std::rand() % m_iServerCount;
        }
    }
    if (m_iServerCount >= 1)
        m_sHost = m_asServers[iStart];
    int i = iStart;
    while (true)
    {
        // Each attempt makes a new socket, and a failed one is dropped before the next host is
        // tried.
        m_pSocket = new TNwTCPSocket(false, false, 500000);
        m_triedHosts.push_back(m_sHost);
        if (m_pSocket->Connect(m_sHost.GetBuffer(), m_iServerPort, float(m_iConnectTimeout), true, false) ==
                0 &&
            m_pSocket->IsConnected())
            break;
        _DropSocket();
        if (m_iServerCount >= 2)
        {
            i = (i + 1) % m_iServerCount;
            // Wrap-around example: 3 servers starting at 2 try hosts 2, 0 and 1, then stop when i
            // comes back to 2.
            if (i != iStart)
            {
                m_sHost = m_asServers[i];
                continue;
            }
        }
        TUsLogLine("TUsPatcher: Can not connect to update server %s:%d .\n", m_sHost.GetBuffer(),
                   m_iServerPort);
        m_sStatusText = GetLabel(TUsLabels::ServerOffLine.pcKey, TUsLabels::ServerOffLine.pcDefault) + "\n";
        m_bStatusChanged = 1;
        m_iResultCode = RESULT_DISCONNECTED;
        return false;
    }
    // The agent exists only after a successful connect, so a null m_pAgent means there is no
    // connection.
    m_pSocket->SetPacketsPerPump(128);
    m_pAgent.reset(new Agent(m_pSocket));
    return true;
}

bool TUsPatcher::Disconnect()
{
    _DropSocket();
    m_iResultCode = RESULT_DISCONNECTED;
    return true;
}

void TUsPatcher::SendNoLimit()
{
    // Without a connection nothing is sent and the call does nothing.
    if (m_pAgent)
        m_pAgent->SendInt(CMD_NO_LIMIT, PT_GUARANTEED_ORDERED);
}
