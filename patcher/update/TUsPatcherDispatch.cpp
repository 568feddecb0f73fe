// The update run's wire dispatch: each command of the server to its handler, and
// the handlers of the conversation's own commands.
#include "update/TUsPatcher.h"

#include "update/TUsLabels.h"
#include "update/TUsLog.h"
#include "update/TUsPatcherParts.h"

#include "Network/TNwSocket.h"

using namespace TUsRun;

// Reads the leading 32-bit command word, then gives each handler the payload with those four bytes
// skipped. An unknown command returns false. Any false return, from here or from a handler, makes
// _DrainPackets stop and mark the run failed.
bool TUsPatcher::Dispatch(const uint8_t* pcPayload, int iLength)
{
    TSvCommandReader reader(pcPayload, iLength);
    uint32_t nCommand = 0;
    if (!reader.Word(nCommand))
        return _ProtocolError("a payload without a command");
    // Moves past the four bytes of the command word that Word has just read, so each handler's
    // reader starts at its own fields.
    pcPayload += 4;
    iLength -= 4;
    switch (nCommand)
    {
    case CMD_PARAMETER:
        return OnParameter(pcPayload, iLength);
    case CMD_FOUND:
        return OnFileFound(pcPayload, iLength);
    case CMD_FILE_INFO:
        return OnFileInfo(pcPayload, iLength);
    case CMD_FILE_DATA:
        return OnFileData(pcPayload, iLength);
    case CMD_PROTOCOL_REPLY:
        return OnProtocolVersion(pcPayload, iLength);
    case CMD_BEGIN:
        return OnBeginTransfer(pcPayload, iLength);
    case CMD_BYE:
        return OnDisconnect(pcPayload, iLength);
    default:
        return false;
    }
}

// Logs what was wrong and sets the generic transmit-error status text. It always returns false, so
// a handler can return its result directly.
bool TUsPatcher::_ProtocolError(const char* pcWhat)
{
    TUsLogLine("TUsPatcher: Protocol error: %s.\n", pcWhat);
    m_bStatusChanged = 1;
    m_sStatusText = GetLabel(TUsLabels::DataTransmitError.pcKey, TUsLabels::DataTransmitError.pcDefault);
    return false;
}

// Works like _ProtocolError, but with the caller's own log line and status text.
bool TUsPatcher::_Failure(const char* pcLog, const TUtString& sStatus)
{
    TUsLogLine("%s", pcLog);
    m_bStatusChanged = 1;
    m_sStatusText = sStatus;
    return false;
}

// The text matters only in STATE_VERSION, where it is the server's data version. A version that
// differs from the local one, or any debug mode, starts the protocol handshake. An equal version
// finishes the run without requesting anything. In other states the parameter is only logged.
bool TUsPatcher::OnParameter(const uint8_t* pcPayload, int iLength)
{
    TSvCommandReader reader(pcPayload, iLength);
    TUtString sText;
    if (!reader.Text(sText))
        return _ProtocolError("1002 without its text");
    TUsLogLine("TUsPatcher: Receive parameter \"%s\".\n", sText.GetBuffer());
    if (m_iState == STATE_VERSION)
    {
        m_sServerDataVersion = sText;
        if (m_sServerDataVersion != m_sLocalDataVersion || !m_sDebugMode.IsEmpty())
        {
            if (m_pAgent)
                m_pAgent->SendIntStr(CMD_PROTOCOL, kProtocol, PT_GUARANTEED_ORDERED);
            m_iState = STATE_PROTOCOL;
        }
        else
            m_iState = STATE_FINISHED;
    }
    return true;
}

// Only valid in STATE_PROTOCOL. The server's text must equal kProtocol exactly. On a match the
// list file is requested and the request is marked pending; _InstallList clears that mark once the
// list is installed.
bool TUsPatcher::OnProtocolVersion(const uint8_t* pcPayload, int iLength)
{
    TSvCommandReader reader(pcPayload, iLength);
    TUtString sText;
    if (!reader.Text(sText))
        return _ProtocolError("1012 without its text");
    if (m_iState != STATE_PROTOCOL)
        return false;
    if (sText != kProtocol)
    {
        TUsLogError("TUsPatcher error !", "portocol version not match !! (patcher:%s, updateserver:%s)",
                    kProtocol, sText.GetBuffer());
        return false;
    }
    if (m_pAgent)
        m_pAgent->SendIntStr(CMD_REQUEST, m_sListFileName.GetBuffer(), PT_GUARANTEED_ORDERED);
    m_iState = STATE_LIST;
    m_bRequestPending = 1;
    return true;
}

// A nonzero word is only logged. A zero word fails with the not-found status.
bool TUsPatcher::OnFileFound(const uint8_t* pcPayload, int iLength)
{
    TSvCommandReader reader(pcPayload, iLength);
    uint32_t nFound = 0;
    if (!reader.Word(nFound))
        return _ProtocolError("1004 without its word");
    if (nFound)
    {
        TUsLogLine("TUsPatcher: File is found on server.\n");
        return true;
    }
    return _Failure(
        "TUsPatcher: File is not found on server!\n",
        GetLabel(TUsLabels::NotNewPatchFileInServer.pcKey, TUsLabels::NotNewPatchFileInServer.pcDefault));
}

bool TUsPatcher::OnBeginTransfer(const uint8_t*, int)
{
    m_iState = STATE_FILES;
    return true;
}

// Closes the socket and returns false. _DrainPackets then logs the command as unknown and sets
// RESULT_FAILED.
bool TUsPatcher::OnDisconnect(const uint8_t*, int)
{
    if (m_pSocket)
        m_pSocket->Close(true);
    return false;
}
