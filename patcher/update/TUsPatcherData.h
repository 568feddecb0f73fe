// The update client's record: the fields that reading the patcher configuration,
// building the download plan from the patch lists and keeping the version files
// touch, with those operations. The update client owns one and keeps these names.
//
// All list and version files are plain configuration files relative to the
// current folder; keys are compared as bytes. Keys and configured paths are
// outside input (the configuration itself is downloadable): each passes the
// relative-path check before it names a file or a folder.
#pragma once

#include "Utility/TUtConfig.h"
#include "Utility/TUtString.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <vector>

class TUsPatcherData
{
public:
    enum
    {
        MAX_SERVERS = 10,
    };
    // resultCode
    enum
    {
        RESULT_RUNNING = 0,
        RESULT_FAILED = -1,
        RESULT_DISCONNECTED = -3,
        RESULT_FINISHED = -4,
    };
    // A file that a local copy satisfies.
    struct LocalCopy
    {
        TUtString sSource;
        TUtString sTarget;
        TUtString sValue;
    };

    TUsPatcherData();
    virtual ~TUsPatcherData();
    TUsPatcherData(const TUsPatcherData&) = delete;
    TUsPatcherData& operator=(const TUsPatcherData&) = delete;

    // ---- configuration
    // Loads configPath (or else "patcher") into settings and reads the keys; false
    // with the status text and a log line naming the missing or refused key.
    bool ReadConfiguration(const TUtString& sConfigPath);
    // The key's value in settings, else the default.
    TUtString GetLabel(const char* pcKey, const char* pcDefault) const;

    // ---- the plan, in the order the update run builds it
    void BuildPlan();
    void BuildDownloadList();
    void MergePatchLogs();
    void CopyLocalFiles();
    void ExpirePacks();
    void ClearSupplementPacks();

    // ---- version files
    bool LoadVersionLog();
    bool SaveVersionLog();
    void SetShowRegister(bool bShow);
    // Game runs: whether the game's version differs from gameversion.log's (or a
    // file is missing). "" and "1000" answer true and touch nothing.
    bool _NeedUpdateGame(const TUtString& sGameId);

    // Saves index as update.log (whole or not at all); virtual so that a
    // benchmark can time the save of each received file.
    virtual bool SaveIndex();
    // Today as the calendar record (local time unless a test sets it).
    void SetToday(std::function<std::tm()> fnToday) { m_fnToday = std::move(fnToday); }
    // "<year>_<mm><dd>"
    static TUtString DateText(int iYear, int iMonth, int iDay);

    // configuration
    TUtString m_sHost;
    TUtString m_asServers[MAX_SERVERS];
    int32_t m_iServerPort;
    int32_t m_iServerCount;
    int32_t m_iConnectTimeout;
    int32_t m_bForceUpdateGames;
    // versions and lists
    TUtString m_sServerDataVersion;
    TUtString m_sLocalDataVersion;
    TUtString m_sListFileName;
    TUtString m_sIndexFileName;
    TUtConfiguration m_index;
    TUtConfiguration m_serverList;
    TUtConfiguration m_settings;
    // special entries the list build found
    int32_t m_bLauncherPlanned, m_bConfigPlanned, m_bPatcherPlanned, m_bAnnouncePlanned, m_bLicencePlanned;
    int32_t m_bShowRegister;
    TUtString m_sLauncherPath, m_sPatcherConfigName, m_sPatcherPath, m_sAnnounceName, m_sLicenceName,
        m_sApplicationPath, m_sDebugApplicationPath, m_sWebURL, m_sRegisterURL;
    std::list<TUtString> m_downloadList;
    std::vector<LocalCopy> m_localCopyList;
    std::list<TUtString> m_plannedList;
    std::vector<TUtString> m_expiredPacks;
    int32_t m_iPlannedClass;
    int32_t m_iResultCode;
    TUtString m_sStatusText;
    int32_t m_bStatusChanged;
    int32_t m_bOptionalFilesExist;
    int32_t m_iPlannedCount;
    TUtString m_sDebugMode;
    TUtString m_sGameId;
    TUtString m_sGameCurrentVersion, m_sGameNewVersion;
    int32_t m_bGameNeedsUpdate;
    int32_t m_bCompressMode;
    int32_t m_iVerifyChecksum, m_iVerifyOnCopy;
    // The folders whose patch.log a local copy may satisfy planned keys from
    // (none in this system).
    std::vector<TUtString> m_localPatchDirs;

private:
    // A required key's failure: status text and log line; false.
    bool _ConfigFailure(const TUtString& sConfigPath, const char* pcKey);
    // A configured path that is no sound relative path fails the configuration.
    bool _CheckConfiguredPath(const TUtString& sConfigPath, const char* pcKey, const TUtString& sPath);
    bool _IsPlannedKey(const TUtString& sKey) const;
    std::tm _Today() const;

    std::function<std::tm()> m_fnToday;
};

// Writes gameversion.log from a list file ("update.log" after an index rebuild,
// "nupdate.log" when the lobby starts): per game of the list the MD5 of its
// entries; from update.log also each game's games/<id>/version.log.
bool WriteGameVersions(const TUtString& sListFile);
