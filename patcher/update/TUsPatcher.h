// The update client: one run per patcher process. It connects to an update
// server, asks for its data version and its list, requests every file that
// differs from the local index, installs and verifies each file as it arrives
// and records it in update.log at once, so a run broken off at any moment goes
// on where it stopped. The dialog steps it with Run every 50 ms.
//
// Payloads are outside input: every word, text and piece is bounds-checked, a
// received name must be a sound relative path, and a file's pieces never go past
// its announced size.
#pragma once

#include "update/TSvCommandAgent.h"
#include "update/TUsPatcherData.h"

#include "Network/TNwTCPSocket.h"
#include "Utility/TUtFileSystem.h"

#include <cstdint>
#include <functional>
#include <memory>

class TUsPatcher : public TUsPatcherData
{
public:
    // Commands of the conversation.
    enum
    {
        CMD_VERSION_QUERY = 1001,
        CMD_PARAMETER = 1002,
        CMD_REQUEST = 1003,
        CMD_FOUND = 1004,
        CMD_FILE_INFO = 1005,
        CMD_FILE_DATA = 1006,
        CMD_NO_LIMIT = 1010,
        CMD_PROTOCOL = 1011,
        CMD_PROTOCOL_REPLY = 1012,
        CMD_BEGIN = 1014,
        CMD_BYE = 1100,
    };
    // Run states.
    enum
    {
        STATE_START = 0,
        STATE_VERSION = 1,
        STATE_PROTOCOL = 2,
        STATE_LIST = 3,
        STATE_FILES = 5,
        STATE_PATCHER = 6,
        STATE_LAUNCHER = 7,
        STATE_ANNOUNCE = 8,
        STATE_LICENCE = 9,
        STATE_CONFIG = 10,
        STATE_FINISHED = 1111,
    };
    enum
    {
        MAX_RETRIES = 11,
        DEFAULT_INACTIVITY_SECONDS = 60,
    };
    typedef TSvCommandAgent<TNwTCPSocket> Agent;

    explicit TUsPatcher(const TUtString& sConfigPath);
    TUsPatcher(const TUtString& sConfigPath, const TUtString& sParam);
    TUsPatcher(const TUtString& sConfigPath, const TUtString& sParam, const TUtString& sGameId);
    ~TUsPatcher() override;

    virtual bool Dispatch(const uint8_t* pcPayload, int iLength);
    // One step: 0 go on, -1 the run has ended (see the result code).
    virtual int32_t Run();
    virtual bool OnParameter(const uint8_t* pcPayload, int iLength);
    virtual bool OnFileFound(const uint8_t* pcPayload, int iLength);
    virtual bool OnFileInfo(const uint8_t* pcPayload, int iLength);
    virtual bool OnFileData(const uint8_t* pcPayload, int iLength);
    virtual bool OnProtocolVersion(const uint8_t* pcPayload, int iLength);
    virtual bool OnBeginTransfer(const uint8_t* pcPayload, int iLength);
    virtual bool OnDisconnect(const uint8_t* pcPayload, int iLength);

    int32_t GetFilePercent() const { return m_iFilePercent; }
    int32_t GetTotalPercent() const { return m_iTotalPercent; }
    bool IsFinished() const { return m_iState == STATE_FINISHED; }
    int32_t GetServerPort() const { return m_iServerPort; }
    const TUtString& GetFileText() const { return m_sFileText; }
    const TUtString& GetStatusText() const { return m_sStatusText; }
    const TUtString& GetAnnounceFile() const { return m_sAnnounceName; }
    const TUtString& GetLicenceFile() const { return m_sLicenceName; }
    const TUtString& GetLicencePath() const { return m_sLicenceName; }
    bool IsAnnounceReceived() const { return m_bAnnounceReceived; }
    bool IsLicenceReceived() const { return m_bLicenceReceived; }
    void SetFileTextChanged(bool b) { m_bFileTextChanged = b; }
    bool IsFileTextChanged() const { return m_bFileTextChanged; }
    void SetStatusChanged(bool b) { m_bStatusChanged = b; }
    bool IsStatusChanged() const { return m_bStatusChanged; }
    bool HasOptionalFiles() const { return m_bOptionalFilesExist; }
    bool IsSelfUpdatePlanned() const { return m_bLauncherPlanned || m_bPatcherPlanned || m_bConfigPlanned; }
    bool GetShowRegister() const { return m_bShowRegister; }
    const TUtString& GetWebURL() const { return m_sWebURL; }
    const TUtString& GetRegisterURL() const { return m_sRegisterURL; }
    void GetDownloadList(std::list<TUtString>& out) const { out = m_plannedList; }
    int32_t GetResultCode() const { return m_iResultCode; }
    void SetResultCode(int32_t i) { m_iResultCode = i; }
    int32_t GetState() const { return m_iState; }
    const TUtString& GetLauncherArgument() const { return m_sLauncherArgument; }
    bool IsGameNeedsUpdate() const { return m_bGameNeedsUpdate; }
    // The run's socket, null when not connected.
    const TNwTCPSocket* GetSocket() const { return m_pSocket; }
    uint32_t GetReceiveSize() const { return m_nReceiveSize; }
    uint32_t GetReceivedBytes() const { return m_nReceivedBytes; }

    bool StartLauncher();
    // text: the patcher's "-P" value, or null.
    bool StartApplication(const char* pcText);
    void ProcessFullDownload();
    void SendNoLimit();
    bool Disconnect();

    bool CalcFileChecksum(const TUtString& sFile, TUtString& sOut);
    bool VerifyFileChecksum(const TUtString& sLocalFile, const TUtString& sKey);

    // The process-wide permission for one 1001 (tests run several lobby runs).
    static void ResetVersionQuery();
    // Seconds of a monotonic clock (tests inject one); a connected run that hears
    // nothing for the inactivity limit (the configuration's InactivitySeconds, 60
    // without it) ends as disconnected.
    void SetClock(std::function<double()> fnNow);
    void SetInactivityLimit(double dSeconds) { m_dInactivityLimit = dSeconds; }
    // How programs start (tests record instead): program, argument list with the
    // program first; true when it started.
    typedef std::function<bool(const std::string&, const std::vector<std::string>&)> Starter;
    void SetStarter(Starter fn) { m_fnStart = std::move(fn); }
    // Which of the configured servers is tried first (tests fix it; null: random).
    static void SetFirstServerChooser(std::function<int(int)> fn);
    // The addresses tried, in order, by the last Connect.
    const std::vector<TUtString>& GetTriedHosts() const { return m_triedHosts; }

protected:
    int32_t Initialize(const TUtString& sConfigPath);
    // Places the run in a state directly (fuzzing reaches each state's handlers).
    void _SetState(int32_t iState) { m_iState = iState; }
    bool Connect();

private:
    // Run's parts: the finished state's step, the connection's check (false: the
    // run has ended as disconnected), the request the state asks for, the
    // received packets handed to Dispatch.
    int32_t _RunFinished();
    bool _CheckConnection();
    void _SendDue();
    int32_t _DrainPackets();
    bool _Failure(const char* pcLog, const TUtString& sStatus);
    bool _ProtocolError(const char* pcWhat);
    void _RequestNextFile();
    void _RequestSpecial(const char* pcWhat, const TUtString& sName);
    bool _InstallList(const TUtString& sTemp);
    bool _InstallFile(const TUtString& sTemp);
    // _InstallFile's steps: the installed file against the list (the digest
    // taken while unpacking, when it was); a failed file queued again (false at
    // the retry that is one too many); the special states' next state.
    bool _VerifyInstalled(const TUtString& sKey, const uint8_t acDigest[16]);
    bool _QueueRetry(const TUtString& sRequest);
    void _AfterInstall(bool bPassed);
    // The server-list key under which the received name is listed, or empty.
    TUtString _FindListKey(const TUtString& sName) const;
    bool _MustVerify(const TUtString& sKey, const TUtString& sFile) const;
    // The file's digest against the list's value for the key.
    bool _MatchesList(const TUtString& sDigest, const TUtString& sLocalFile, const TUtString& sKey) const;
    // The finish texts and percent, once; false when done before.
    bool _Finish();
    void _FinishLobby();
    void _FinishGame();
    void _DropSocket();
    bool _Start(const std::string& sProgram, const std::vector<std::string>& args);
    void _Connected(int32_t iState);

    TNwTCPSocket* m_pSocket;
    std::unique_ptr<Agent> m_pAgent;
    int32_t m_iState;
    int32_t m_bRequestPending;
    std::unique_ptr<TUtFileEx> m_pReceiveFile;
    TUtString m_sReceiveName; // '/' separators
    uint32_t m_nReceiveSize, m_nReceivedBytes, m_nReceiveTime;
    int32_t m_iFilePercent, m_iTotalPercent;
    TUtString m_sFileText;
    int32_t m_bFileTextChanged;
    int32_t m_iRetryCount;
    int32_t m_bAnnounceReceived, m_bLicenceReceived;
    TUtString m_sLauncherArgument;
    bool m_bFinishDone;

    std::function<double()> m_fnNow;
    double m_dLastHeard;
    double m_dInactivityLimit;
    Starter m_fnStart;
    std::vector<TUtString> m_triedHosts;

    // Allows the one 1001 of a process.
    static bool s_bVersionQueryDue;
};
