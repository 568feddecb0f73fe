#include "update/TUsPatcher.h"

#include "update/TUsLabels.h"
#include "update/TUsListFile.h"
#include "update/TUsLog.h"

#include "Network/TNwSocket.h"
#include "Utility/TUtCompress.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtPath.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"

#include <fcntl.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
const int kMajor = 1, kMinor = 2;
const char* const kProtocol = "1.2";

// Allows the one 1001 of a process.
bool s_bVersionQueryDue = true;
std::function<int(int)> s_fnChooseFirst;

double MonotonicSeconds()
{
    return double(plat::MonotonicNanoseconds()) / 1e9;
}

TUtString Swapped(const TUtString& s, char cFrom, char cTo)
{
    TUtString out = s;
    out.ReplaceChar(cFrom, cTo);
    return out;
}

// The part behind the last separator.
TUtString FileNamePart(const TUtString& s)
{
    const std::string str = s.GetBuffer();
    const size_t i = str.find_last_of("/\\");
    return i == std::string::npos ? s : TUtString(str.substr(i + 1));
}

bool SamePath(const TUtString& a, const TUtString& b)
{
    return plat::ToSlashes(a.GetBuffer()) == plat::ToSlashes(b.GetBuffer());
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
        sQuoted.Replace("\"", "\\\"");
        m_sLauncherArgument = TUtString("-p \"") + sQuoted + "\" ";
    }
    // A silent server is given up on after this many seconds.
    if (const TUtString* p = m_settings.GetValue("InactivitySeconds"))
        if (p->ToInt() > 0)
            m_dInactivityLimit = p->ToInt();
    m_dLastHeard = m_fnNow();
}

TUsPatcher::~TUsPatcher()
{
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
    if (m_pAgent)
        m_pAgent->SendInt(CMD_NO_LIMIT, PT_GUARANTEED_ORDERED);
}

int32_t TUsPatcher::Run()
{
    if (m_iState == STATE_FINISHED)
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
    const bool bSilent = m_pSocket && m_fnNow() - m_dLastHeard >= m_dInactivityLimit;
    if (bSilent)
    {
        TUsLogLine("TUsPatcher: Nothing heard from the server for %d seconds.\n", int(m_dInactivityLimit));
        _DropSocket();
    }
    if (!m_pSocket || !m_pSocket->IsConnected())
    {
        if (!m_bStatusChanged || bSilent)
        {
            const TUsLabel& label =
                m_iState == STATE_PROTOCOL ? TUsLabels::VersionMotMatch : TUsLabels::YouHaveBeenDisconnect;
            m_sStatusText = GetLabel(label.pcKey, label.pcDefault) + "\n";
            m_bStatusChanged = 1;
        }
        m_iResultCode = RESULT_DISCONNECTED;
        return -1;
    }
    if (m_iResultCode != RESULT_RUNNING)
        return -1;

    switch (m_iState)
    {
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

    TNwTCPSocket::PollAll(true, true);
    if (!m_pAgent)
        return -1;
    while (std::unique_ptr<TNwPacket> pPacket{m_pAgent->Receive(false)})
    {
        m_dLastHeard = m_fnNow();
        if (Dispatch(pPacket->Payload(), pPacket->PayloadSize()))
        {
            if (!m_pAgent)
                return -1;
            continue;
        }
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

bool TUsPatcher::Dispatch(const uint8_t* pcPayload, int iLength)
{
    TSvCommandReader reader(pcPayload, iLength);
    uint32_t nCommand = 0;
    if (!reader.Word(nCommand))
        return _ProtocolError("a payload without a command");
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

bool TUsPatcher::_ProtocolError(const char* pcWhat)
{
    TUsLogLine("TUsPatcher: Protocol error: %s.\n", pcWhat);
    m_bStatusChanged = 1;
    m_sStatusText = GetLabel(TUsLabels::DataTransmitError.pcKey, TUsLabels::DataTransmitError.pcDefault);
    return false;
}

bool TUsPatcher::_Failure(const char* pcLog, const TUtString& sStatus)
{
    TUsLogLine("%s", pcLog);
    m_bStatusChanged = 1;
    m_sStatusText = sStatus;
    return false;
}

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

bool TUsPatcher::OnDisconnect(const uint8_t*, int)
{
    if (m_pSocket)
        m_pSocket->Close(true);
    return false;
}

bool TUsPatcher::OnFileInfo(const uint8_t* pcPayload, int iLength)
{
    TSvCommandReader reader(pcPayload, iLength);
    uint32_t nSize = 0, nTime = 0;
    TUtString sName;
    if (!reader.Word(nSize) || !reader.Word(nTime) || !reader.Text(sName))
        return _ProtocolError("1005 cut short");
    m_nReceiveSize = nSize;
    m_nReceiveTime = nTime;
    m_nReceivedBytes = 0;
    m_pReceiveFile.reset();
    TUsLogLine("TUsPatcher: Receive file info.\n");
    TUsLogLine("TUsPatcher: File name: %s.\n", sName.GetBuffer());
    TUsLogLine("TUsPatcher: File size: %u bytes.\n", nSize);
    const std::time_t t = std::time_t(nTime);
    char acTime[64] = {};
    std::strftime(acTime, sizeof acTime, "%a %b %d %H:%M:%S %Y", std::gmtime(&t));
    TUsLogLine("TUsPatcher: File time: %s.\n", acTime);

    // Folders on disk, never a backslash inside a name; the name must stay below
    // the install folder before anything is made.
    m_sReceiveName = Swapped(sName, '\\', '/');
    const plat::PathFault fault = plat::CheckRelativePath(m_sReceiveName.GetBuffer());
    if (fault != plat::PathFault::None || m_sReceiveName.IsEmpty() ||
        m_sReceiveName.GetAt(m_sReceiveName.GetLength() - 1) == '/')
    {
        TUsLogLine("TUsPatcher: Error: Refused the file name %s (%s).\n", sName.GetBuffer(),
                   fault == plat::PathFault::None ? "a folder" : plat::PathFaultText(fault));
        m_bStatusChanged = 1;
        m_sStatusText =
            GetLabel(TUsLabels::ReceiveUnExpectFile_.pcKey, TUsLabels::ReceiveUnExpectFile_.pcDefault) +
            sName;
        m_sReceiveName.Empty();
        return false;
    }
    const std::string sReceived = m_sReceiveName.GetBuffer();
    const size_t nSlash = sReceived.rfind('/');
    const TUtString sDir =
        nSlash == std::string::npos ? TUtString() : TUtString(sReceived.substr(0, nSlash + 1));
    const TUtString sTemp = sDir + "__" + FileNamePart(m_sReceiveName);
    if (!sDir.IsEmpty())
        TUtCreateFile(sDir, true);
    plat::AddOwnerReadWrite(m_sReceiveName.GetBuffer());
    plat::AddOwnerReadWrite(sTemp.GetBuffer());
    m_pReceiveFile.reset(new TUtFileEx(sTemp, O_RDWR | O_CREAT | O_TRUNC));
    if (!m_pReceiveFile->IsOpen())
    {
        m_pReceiveFile.reset();
        TUsLogLine("TUsPatcher: Can not open file %s for receiving.\n", sTemp.GetBuffer());
        m_bStatusChanged = 1;
        m_sStatusText =
            GetLabel(TUsLabels::CanNotOpenFile_.pcKey, TUsLabels::CanNotOpenFile_.pcDefault) + m_sReceiveName;
    }
    return true;
}

bool TUsPatcher::OnFileData(const uint8_t* pcPayload, int iLength)
{
    TSvCommandReader reader(pcPayload, iLength);
    uint32_t nLength = 0;
    const uint8_t* pcBytes = nullptr;
    if (!reader.Word(nLength))
        return _ProtocolError("1006 without its length");
    TUsLogLine("TUsPatcher: Receive file data %u bytes.\n", nLength);
    if (!m_pReceiveFile)
        return _Failure("TUsPatcher: File is not opened correctly.\n",
                        GetLabel(TUsLabels::CanNotOpenFile_.pcKey, TUsLabels::CanNotOpenFile_.pcDefault));
    if (nLength > uint32_t(reader.Left()) || !reader.Bytes(int(nLength), pcBytes))
        return _ProtocolError("1006 length beyond its bytes");
    if (nLength > m_nReceiveSize - m_nReceivedBytes)
        return _ProtocolError("1006 beyond the announced size");
    if (nLength && m_pReceiveFile->Write(pcBytes, nLength) != int32_t(nLength))
        return _Failure("TUsPatcher: Can not write data to file.\n",
                        GetLabel(TUsLabels::CanNotWriteToDisk.pcKey, TUsLabels::CanNotWriteToDisk.pcDefault));
    m_nReceivedBytes += nLength;
    m_iFilePercent = m_nReceiveSize ? int32_t(uint64_t(m_nReceivedBytes) * 100 / m_nReceiveSize) : 100;
    m_sFileText = FileNamePart(m_sReceiveName) + " (" + TUtString(m_iFilePercent) + "%)";
    m_bFileTextChanged = 1;
    if (m_nReceivedBytes < m_nReceiveSize)
        return true;

    TUsLogLine("TUsPatcher: Receive file %s OK.\n", m_sReceiveName.GetBuffer());
    const TUtString sTemp = m_pReceiveFile->GetName();
    m_pReceiveFile.reset();
    if (m_iState == STATE_LIST && m_sReceiveName == m_sListFileName)
        return _InstallList(sTemp);
    return _InstallFile(sTemp);
}

bool TUsPatcher::_InstallList(const TUtString& sTemp)
{
    const TUtString& sName = m_sReceiveName;
    TUtDeleteFile(sName, true, true);
    if (!TUtCompress::UnCompressFile(sTemp, sName))
    {
        TUsLogLine("TUsPatcher: UnCompress file error:  %s.\n", sName.GetBuffer());
        m_bStatusChanged = 1;
        m_sStatusText =
            GetLabel(TUsLabels::CanNotWriteFile_.pcKey, TUsLabels::CanNotWriteFile_.pcDefault) + sName;
        return false;
    }
    TUtDeleteFile(sTemp, true, true);
    BuildPlan();
    if (m_bLauncherPlanned)
    {
        m_iState = STATE_LAUNCHER;
        m_bPatcherPlanned = 0;
    }
    else if (m_bConfigPlanned)
        m_iState = STATE_CONFIG;
    else if (m_bPatcherPlanned)
        m_iState = STATE_PATCHER;
    else if (m_bAnnouncePlanned)
        m_iState = STATE_ANNOUNCE;
    else if (m_bLicencePlanned)
        m_iState = STATE_LICENCE;
    else
        m_iState = STATE_FILES;
    m_bRequestPending = 0;
    return true;
}

TUtString TUsPatcher::_FindListKey(const TUtString& sName) const
{
    for (const TUtString& s : {sName, Swapped(sName, '/', '\\'), Swapped(sName, '\\', '/')})
        if (m_serverList.GetValue(s))
            return s;
    return TUtString();
}

bool TUsPatcher::_MustVerify(const TUtString& sKey, const TUtString& sFile) const
{
    // What runs, or chooses what runs, is checked whatever the configuration says.
    if (SamePath(sKey, m_sLauncherPath) || SamePath(sKey, m_sPatcherPath) ||
        SamePath(sKey, m_sPatcherConfigName))
        return true;
    return plat::IsProgramFile(sFile.GetBuffer());
}

bool TUsPatcher::_InstallFile(const TUtString& sTemp)
{
    const TUtString& sName = m_sReceiveName;
    const TUtString sKey = _FindListKey(sName);
    if (sKey.IsEmpty())
    {
        // Nothing further would be requested in this run: end it.
        return _Failure(
            (std::string("TUsPatcher: Error: Receive an unexpect file ") + sName.GetBuffer() + ".\n").c_str(),
            GetLabel(TUsLabels::ReceiveUnExpectFile_.pcKey, TUsLabels::ReceiveUnExpectFile_.pcDefault) +
                sName);
    }
    bool bInstalled;
    // Digested while unpacked: the installed file is not read back to be checked.
    uint8_t acDigest[16];
    if (m_bCompressMode)
    {
        TUtDeleteFile(sName, true, true);
        bInstalled = TUtCompress::UnCompressFileDigest(sTemp, sName, acDigest);
    }
    else
        bInstalled = TUtCopyFile(sTemp, sName, true);
    if (!bInstalled)
    {
        TUsLogLine("TUsPatcher: %s file error:  %s.\n", m_bCompressMode ? "UnCompress" : "Copy",
                   sName.GetBuffer());
        m_bStatusChanged = 1;
        m_sStatusText =
            GetLabel(TUsLabels::CanNotWriteFile_.pcKey, TUsLabels::CanNotWriteFile_.pcDefault) + sName;
        return false;
    }
    plat::MarkProgramRunnable(sName.GetBuffer());

    bool bPassed = true;
    if (m_iVerifyChecksum || _MustVerify(sKey, sName))
    {
        if (m_bCompressMode && !m_iVerifyOnCopy)
            bPassed = _MatchesList(TUsDigestText(acDigest), sName, sKey);
        else if (m_iVerifyOnCopy)
        {
            const TUtString sCopy = sName + "__";
            TUtCompress::UnCompressFile(sName, sCopy);
            bPassed = VerifyFileChecksum(sCopy, sKey);
            TUtDeleteFile(sCopy, true, true);
        }
        else
            bPassed = VerifyFileChecksum(sName, sKey);
        if (bPassed)
            TUsLogLine("TUsPatcher :file : %s checksum ok !!\n", sName.GetBuffer());
        else
        {
            // Asked again by the received name in the protocol's form.
            m_downloadList.push_back(Swapped(sName, '/', '\\'));
            if (++m_iRetryCount >= MAX_RETRIES)
            {
                TUsLogError("TUsPatcher Error!!", "re-patch too many files !!");
                TUtDeleteFile(sTemp, true, true);
                return false;
            }
        }
    }
    TUtDeleteFile(sTemp, true, true);
    if (bPassed)
        m_index.SetValue(sKey, *m_serverList.GetValue(sKey));
    SaveIndex();

    switch (m_iState)
    {
    case STATE_LAUNCHER:
    case STATE_CONFIG:
    case STATE_PATCHER:
    {
        const TUtString& sSpecial = m_iState == STATE_LAUNCHER ? m_sLauncherPath
                                    : m_iState == STATE_CONFIG ? m_sPatcherConfigName
                                                               : m_sPatcherPath;
        if (bPassed && SamePath(sName, sSpecial))
            m_iState = STATE_FINISHED;
        break;
    }
    case STATE_ANNOUNCE:
        if (SamePath(sName, m_sAnnounceName))
        {
            m_bAnnouncePlanned = 0;
            m_bAnnounceReceived = 1;
            m_iState = m_bLicencePlanned ? STATE_LICENCE : STATE_FILES;
        }
        break;
    case STATE_LICENCE:
        if (SamePath(sName, m_sLicenceName))
        {
            m_bLicencePlanned = 0;
            m_bLicenceReceived = 1;
            m_iState = m_bAnnouncePlanned ? STATE_ANNOUNCE : STATE_FILES;
        }
        break;
    default:
        break;
    }
    m_bRequestPending = 0;
    return true;
}

bool TUsPatcher::CalcFileChecksum(const TUtString& sFile, TUtString& sOut)
{
    sOut.Empty();
    if (!TUsFileDigest(sFile, sOut, "TUsPatcher"))
    {
        TUsLogLine("TUsPatcher:: Unable to caculate file checksum: %s\n", sFile.GetBuffer());
        return false;
    }
    return true;
}

bool TUsPatcher::VerifyFileChecksum(const TUtString& sLocalFile, const TUtString& sKey)
{
    TUtString sDigest;
    if (!_FindListKey(sKey).IsEmpty() && !CalcFileChecksum(sLocalFile, sDigest))
    {
        TUsLogLine("TUsPatcher: Error: Calculate received file %s's checksum fail !\n",
                   sLocalFile.GetBuffer());
        return false;
    }
    return _MatchesList(sDigest, sLocalFile, sKey);
}

bool TUsPatcher::_MatchesList(const TUtString& sDigest, const TUtString& sLocalFile,
                              const TUtString& sKey) const
{
    const TUtString sFound = _FindListKey(sKey);
    if (sFound.IsEmpty())
    {
        TUsLogLine("TUsPatcher: Error: Can't find %s's checksum in server\n", sLocalFile.GetBuffer());
        return false;
    }
    const TUtString sExpected = TUsValueDigest(m_serverList.GetValue(sFound));
    if (!sExpected.IsEmpty() && sExpected == sDigest)
        return true;
    TUsLogLine("TUsPatcher: Error: Checksum not match !(file:%s), re-patch this file later!\n",
               sLocalFile.GetBuffer());
    return false;
}

bool TUsPatcher::_Finish()
{
    if (m_bFinishDone)
        return false;
    m_bFinishDone = true;
    const int iDone = m_iPlannedCount - int(m_downloadList.size());
    m_iTotalPercent = m_iPlannedCount > 0 ? iDone * 100 / m_iPlannedCount : 100;
    m_sStatusText = GetLabel(TUsLabels::PatchFinished.pcKey, TUsLabels::PatchFinished.pcDefault);
    m_bStatusChanged = 1;
    return true;
}

void TUsPatcher::_FinishLobby()
{
    if (_Finish())
        SaveVersionLog();
}

void TUsPatcher::_FinishGame()
{
    if (!_Finish() || !m_bGameNeedsUpdate)
        return;
    TUtConfiguration version(false);
    version.SetValue("DataVersion", m_sGameNewVersion);
    const TUtString sDir = TUtString("games/") + m_sGameId;
    TUtCreateFile(sDir, true);
    TUsSaveList(version, sDir + "/version.log");
}

void TUsPatcher::ProcessFullDownload()
{
    m_iPlannedClass = 1;
    BuildPlan();
    m_iState = STATE_FILES;
}

bool TUsPatcher::_Start(const std::string& sProgram, const std::vector<std::string>& args)
{
    if (m_fnStart)
        return m_fnStart(sProgram, args);
    return plat::SpawnJoined(sProgram, args, nullptr) != 0;
}

bool TUsPatcher::StartLauncher()
{
    std::vector<std::string> args = {m_sLauncherPath.GetBuffer()};
    if (!m_sLauncherArgument.IsEmpty())
        args.push_back(m_sLauncherArgument.GetBuffer());
    if (_Start(m_sLauncherPath.GetBuffer(), args))
        return true;
    TUsLogLine("TUsPatcher: Can not execute launcher (%s).\n", m_sLauncherPath.GetBuffer());
    const TUtString sText =
        GetLabel(TUsLabels::CanNotExecuteLauncher.pcKey, TUsLabels::CanNotExecuteLauncher.pcDefault);
    TUsLogError("error", "%s", sText.GetBuffer());
    m_bStatusChanged = 1;
    m_sStatusText = sText;
    return false;
}

bool TUsPatcher::StartApplication(const char* pcText)
{
    const TUtString& sFirst = m_sDebugMode.IsEmpty() ? m_sApplicationPath : m_sDebugApplicationPath;
    for (const TUtString* p : {&sFirst, static_cast<const TUtString*>(&m_sApplicationPath)})
    {
        std::vector<std::string> args = {p->GetBuffer(), "zr/game"};
        if (pcText)
            args.push_back(pcText);
        if (_Start(p->GetBuffer(), args))
            return true;
        TUsLogLine("TUsPatcher: Can not execute application (%s).\n", p->GetBuffer());
    }
    m_bStatusChanged = 1;
    m_sStatusText = GetLabel(TUsLabels::CanNotExecuteGameAP.pcKey, TUsLabels::CanNotExecuteGameAP.pcDefault);
    return false;
}
