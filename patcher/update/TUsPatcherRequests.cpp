// The update run's request state machine: one step of Run, the requests of the
// special files and of the planned files.
#include "update/TUsPatcher.h"

#include "update/TUsLabels.h"
#include "update/TUsLog.h"
#include "update/TUsPatcherParts.h"

#include "Network/TNwSocket.h"

using namespace TUsRun;

// One step of the update run. A finished state goes to the finish. Otherwise it checks the
// connection and the result code, sends whatever the state has due, polls the sockets and
// dispatches the received packets. -1 ends the run.
int32_t TUsPatcher::Run()
{
    if (m_iState == STATE_FINISHED)
        return _RunFinished();
    if (!_CheckConnection())
        return -1;
    if (m_iResultCode != RESULT_RUNNING)
        return -1;
    _SendDue();
    TNwTCPSocket::PollAll(true, true);
    if (!m_pAgent)
        return -1;
    return _DrainPackets();
}

// Without a planned self-update it sets the finished result, finishes the lobby or the game run
// and returns 0. With one, it drops the socket, starts the launcher and returns -1 whether or not
// the launcher started.
int32_t TUsPatcher::_RunFinished()
{
    if (!IsSelfUpdatePlanned())
    {
        m_iResultCode = RESULT_FINISHED;
        if (m_sGameId.IsEmpty() || m_sGameId == "1000")
            _FinishLobby();
        else
            _FinishGame();
        return 0;
    }
    _DropSocket();
    StartLauncher();
    m_iResultCode = RESULT_FINISHED;
    return -1;
}

bool TUsPatcher::_CheckConnection()
{
    // A connection with nothing heard for m_dInactivityLimit or longer is dropped; the log line
    // reports the limit in seconds.
    const bool bSilent = m_pSocket && m_fnNow() - m_dLastHeard >= m_dInactivityLimit;
    if (bSilent)
    {
        TUsLogLine("TUsPatcher: Nothing heard from the server for %d seconds.\n", int(m_dInactivityLimit));
        _DropSocket();
    }
    if (m_pSocket && m_pSocket->IsConnected())
        return true;
    // An earlier status text is kept unless the cut came from silence. In STATE_PROTOCOL a lost
    // connection is shown with the VersionMotMatch text.
    if (!m_bStatusChanged || bSilent)
    {
        const TUsLabel& label =
            m_iState == STATE_PROTOCOL ? TUsLabels::VersionMotMatch : TUsLabels::YouHaveBeenDisconnect;
        m_sStatusText = GetLabel(label.pcKey, label.pcDefault) + "\n";
        m_bStatusChanged = 1;
    }
    m_iResultCode = RESULT_DISCONNECTED;
    return false;
}

void TUsPatcher::_SendDue()
{
    switch (m_iState)
    {
    // Game runs skip the version query and go straight to the protocol handshake, leaving
    // s_bVersionQueryDue set. Lobby runs send the query and clear the flag, so it goes out only
    // while the flag is set.
    case STATE_START:
        if (s_bVersionQueryDue && m_pAgent)
        {
            if (!m_sGameId.IsEmpty() && m_sGameId != "1000")
            {
                m_pAgent->SendIntStr(CMD_PROTOCOL, kProtocol, PT_GUARANTEED_ORDERED);
                m_iState = STATE_PROTOCOL;
            }
            else
            {
                m_pAgent->SendIntStr(CMD_VERSION_QUERY, "VERSION", PT_GUARANTEED_ORDERED);
                m_iState = STATE_VERSION;
                s_bVersionQueryDue = false;
            }
        }
        break;
    // Each special state resets its status text on every step. _RequestSpecial sends the request
    // only when none is pending.
    case STATE_LAUNCHER:
        _RequestSpecial("Launcher\n", m_sLauncherPath);
        break;
    case STATE_CONFIG:
        _RequestSpecial("Patcher config\n", m_sPatcherConfigName);
        break;
    case STATE_PATCHER:
        _RequestSpecial("Patcher\n", m_sPatcherPath);
        break;
    case STATE_ANNOUNCE:
        _RequestSpecial("Announce\n", m_sAnnounceName);
        break;
    case STATE_LICENCE:
        _RequestSpecial("Licence\n", m_sLicenceName);
        break;
    // The next file is requested only after the previous one was installed. An empty list finishes
    // the run.
    case STATE_FILES:
        if (!m_bRequestPending)
        {
            if (m_downloadList.empty())
                m_iState = STATE_FINISHED;
            else
                _RequestNextFile();
        }
        break;
    default:
        break;
    }
}

// Each packet refreshes the last-heard time. A handler may drop the agent, which stops the loop.
// The first false dispatch ends the run with RESULT_FAILED and keeps any status text a handler
// set.
int32_t TUsPatcher::_DrainPackets()
{
    while (std::unique_ptr<TNwPacket> pPacket{m_pAgent->Receive(false)})
    {
        m_dLastHeard = m_fnNow();
        if (Dispatch(pPacket->Payload(), pPacket->PayloadSize()))
        {
            if (!m_pAgent)
                return -1;
            continue;
        }
        // Reads the command word again only for the log line.
        TSvCommandReader reader(*pPacket);
        uint32_t nCommand = 0;
        reader.Word(nCommand);
        TUsLogLine("TUsPatcher::Run() Received an unknown command (%u) !\n", nCommand);
        m_bStatusChanged = 1;
        if (m_sStatusText.IsEmpty())
            m_sStatusText =
                GetLabel(TUsLabels::DataTransmitError.pcKey, TUsLabels::DataTransmitError.pcDefault);
        m_iResultCode = RESULT_FAILED;
        return -1;
    }
    return 0;
}

void TUsPatcher::_RequestSpecial(const char* pcWhat, const TUtString& sName)
{
    m_sStatusText = GetLabel(TUsLabels::ReceivingKey, TUsLabels::ReceivingSpecialDefault) + pcWhat;
    m_bStatusChanged = 1;
    if (!m_bRequestPending && m_pAgent)
    {
        m_pAgent->SendIntStr(CMD_REQUEST, sName.GetBuffer(), PT_GUARANTEED_ORDERED);
        m_bRequestPending = 1;
    }
}

// The count is taken before the pop. With 10 planned and 10 waiting it shows "(0/10)" and 0%; the
// next request shows 1/10.
void TUsPatcher::_RequestNextFile()
{
    const TUtString sKey = m_downloadList.front();
    m_pAgent->SendIntStr(CMD_REQUEST, sKey.GetBuffer(), PT_GUARANTEED_ORDERED);
    const int iDone = m_iPlannedCount - int(m_downloadList.size());
    m_iTotalPercent = m_iPlannedCount > 0 ? iDone * 100 / m_iPlannedCount : 0;
    m_sStatusText = GetLabel(TUsLabels::ReceivingKey, TUsLabels::ReceivingPlannedDefault) +
                    FileNamePart(sKey) + "(" + TUtString(iDone) + "/" + TUtString(m_iPlannedCount) + ")\n";
    m_downloadList.pop_front();
    m_bStatusChanged = 1;
    m_bRequestPending = 1;
}
