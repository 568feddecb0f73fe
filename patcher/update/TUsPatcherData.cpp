/*
 * Reads the patcher configuration, works out which server-list files this run must fetch, and
 * keeps the local version files. Settings come first: ReadConfiguration fills the server, path and
 * mode members that the other methods read. BuildPlan then compares the server list with the local
 * index (m_index), drops entries already present in local patch folders, copies those in, and
 * dates or expires the pack folders under ./pack1. Relative "./" paths resolve against the
 * WorkingPath that ReadConfiguration enters. WriteGameVersions hashes the entries of each game
 * folder into gameversion.log, which _NeedUpdateGame later reads back.
 */
#include "update/TUsPatcherData.h"

#include "Utility/TUtFileSystem.h"
#include "Utility/TUtPath.h"
#include "update/TUsLabels.h"
#include "update/TUsListFile.h"
#include "update/TUsLog.h"
#include "update/TUsUpdateTool.h"

#include "platform/FileSystem.h"

#include <algorithm>

namespace
{
// Used by LoadVersionLog as the local data version when version.log has no DataVersion entry.
const char* const kZeroVersion = "00000000000000000000000000000000";
const char* const kVersionLog = "./version.log";
const char* const kPackRoot = "./pack1";
const char* const kGamesPrefix = "games/";

bool IsSoundPath(const TUtString& sPath)
{
    // Every configured path, list key and game folder goes through this check before it is used as
    // a file name.
    return plat::CheckRelativePath(sPath.GetBuffer()) == plat::PathFault::None;
}

const char* FaultOf(const TUtString& sPath)
{
    return plat::PathFaultText(plat::CheckRelativePath(sPath.GetBuffer()));
}

bool StartsWith(const TUtString& s, const TUtString& sPrefix)
{
    // The length test comes first, so Mid is never asked for more characters than the string
    // holds.
    return s.GetLength() >= sPrefix.GetLength() && s.Mid(0, sPrefix.GetLength()) == sPrefix;
}

// The text behind the first ',' of the value, or the entry's second value when a
// list wrote the pair unquoted; empty when there is no class.
TUtString ClassText(const TUtConfiguration::Values& values)
{
    if (values.empty())
        return TUtString();
    const TUtString& sValue = values.front();
    // With a value such as "<digest>,2" the class is "2"; a value with no comma falls back to the
    // entry's second value.
    const int iComma = sValue.FindChar(',');
    if (iComma >= 0)
        return sValue.Mid(iComma + 1, sValue.GetLength() - iComma - 1);
    return values.size() > 1 ? values[1] : TUtString();
}

// The folder part of a key, or empty.
TUtString FolderOf(const TUtString& sKey)
{
    // Searches backwards from the last character. "data/sub/a.bin" gives "data/sub"; a key with no
    // slash, or whose only slash is at index 0, gives empty.
    const int iSlash = sKey.FindChar('/', sKey.GetLength() - 1, true);
    return iSlash > 0 ? sKey.Mid(0, iSlash) : TUtString();
}

} // namespace

// Defaults until ReadConfiguration runs: the server list is nupdate.log, the index is update.log,
// the planned class is 0, compression and checksum checks are on, and the result is still running.
TUsPatcherData::TUsPatcherData()
    : m_iServerPort(0), m_iServerCount(0), m_iConnectTimeout(5), m_bForceUpdateGames(0),
      m_sListFileName("nupdate.log"), m_sIndexFileName("update.log"), m_index(false), m_serverList(false),
      m_settings(false), m_bLauncherPlanned(0), m_bConfigPlanned(0), m_bPatcherPlanned(0),
      m_bAnnouncePlanned(0), m_bLicencePlanned(0), m_bShowRegister(1), m_sAnnounceName("announce.htm"),
      m_iPlannedClass(0), m_iResultCode(RESULT_RUNNING), m_bStatusChanged(0), m_bOptionalFilesExist(0),
      m_iPlannedCount(0), m_bGameNeedsUpdate(0), m_bCompressMode(1), m_iVerifyChecksum(1), m_iVerifyOnCopy(0)
{
}

TUsPatcherData::~TUsPatcherData() {}

TUtString TUsPatcherData::GetLabel(const char* pcKey, const char* pcDefault) const
{
    return TUsGetLabel(&m_settings, pcKey, pcDefault);
}

// Always returns false, so a reader can return the call directly when a required key is missing.
bool TUsPatcherData::_ConfigFailure(const TUtString& sConfigPath, const char* pcKey)
{
    m_bStatusChanged = 1;
    m_sStatusText = TUsGetLabel(&m_settings, TUsLabels::CanNotReadConfigFile_) + sConfigPath + "\n";
    TUsLogLine("TUsPatcher: Can not get parameter %s !\n", pcKey);
    return false;
}

bool TUsPatcherData::_CheckConfiguredPath(const TUtString& sConfigPath, const char* pcKey,
                                          const TUtString& sPath)
{
    // A refused path leaves the same status text as a missing key; the log line also records which
    // check failed.
    if (IsSoundPath(sPath))
        return true;
    m_bStatusChanged = 1;
    m_sStatusText = TUsGetLabel(&m_settings, TUsLabels::CanNotReadConfigFile_) + sConfigPath + "\n";
    TUsLogLine("TUsPatcher: parameter %s refused: '%s' (%s) !\n", pcKey, sPath.GetBuffer(), FaultOf(sPath));
    return false;
}

bool TUsPatcherData::ReadConfiguration(const TUtString& sConfigPath)
{
    // Clearing first means a second read cannot keep labels from the first; the same happens
    // before the "./patcher" fallback.
    m_settings.Clear();
    bool bLoaded = m_settings._Parse(sConfigPath.GetBuffer());
    if (!bLoaded)
    {
        m_settings.Clear();
        bLoaded = m_settings._Parse("./patcher");
    }
    if (!bLoaded)
    {
        m_settings.Clear();
        m_bStatusChanged = 1;
        // The settings failed to load, so the label comes from the built-in default rather than
        // from m_settings.
        m_sStatusText = TUsGetLabel(nullptr, TUsLabels::CanNotReadConfigFile_) + sConfigPath + "\n";
        TUsLogLine("TUsPatcher: Can not retrive data from %s !\n", sConfigPath.GetBuffer());
        return false;
    }

    // CalculateCheckSum's first value turns verification on or off; its optional second value does
    // the same for local copies.
    if (m_settings.SelectLabel("CalculateCheckSum"))
    {
        if (const TUtString* p = m_settings.FirstValue())
            m_iVerifyChecksum = p->ToInt();
        if (const TUtString* p = m_settings.NextValue())
            m_iVerifyOnCopy = p->ToInt();
    }

    TUtString sValue;
    // A key named after the running spnumber replaces the whole numbered list with that single
    // server.
    const TUtString sSpKey = TUtString("UpdateServerIP_") + TUtString(TUsReadSpnumber());
    if (m_settings.GetValue(sSpKey, sValue))
    {
        m_asServers[0] = m_sHost = sValue;
        m_iServerCount = 1;
    }
    else
    {
        // UpdateServerIP0 is required and becomes the first host. The loop then reads
        // UpdateServerIP0, 1, 2 … into m_asServers and stops at the first gap or at MAX_SERVERS.
        if (!m_settings.GetValue("UpdateServerIP0", m_sHost))
            return _ConfigFailure(sConfigPath, "UpdateServerIP");
        m_iServerCount = 0;
        while (m_iServerCount < MAX_SERVERS &&
               m_settings.GetValue(TUtString("UpdateServerIP") + TUtString(m_iServerCount),
                                   m_asServers[m_iServerCount]))
            ++m_iServerCount;
    }

    if (!m_settings.GetValue("UpdateServerPort", sValue))
        return _ConfigFailure(sConfigPath, "UpdateServerPort");
    m_iServerPort = sValue.ToInt();
    if (!m_settings.GetValue("Launcher", m_sLauncherPath))
        return _ConfigFailure(sConfigPath, "Launcher");
    if (!_CheckConfiguredPath(sConfigPath, "Launcher", m_sLauncherPath))
        return false;
    if (m_settings.GetValue("ConnectTimeout", sValue))
        m_iConnectTimeout = sValue.ToInt();
    if (m_settings.GetValue("ForceUpdateGames", sValue))
        m_bForceUpdateGames = sValue.ToInt() == 1;
    // The emergency keys are read after the normal ones, so they override the host or port, and
    // each also sets the server count to zero.
    if (m_settings.GetValue("EmergencyUpdateServerIP", sValue))
    {
        m_sHost = sValue;
        m_iServerCount = 0;
    }
    if (m_settings.GetValue("EmergencyUpdateServerPort", sValue))
    {
        m_iServerPort = sValue.ToInt();
        m_iServerCount = 0;
    }
    if (!m_settings.GetValue("Patcher", m_sPatcherPath))
        return _ConfigFailure(sConfigPath, "Patcher");
    if (!_CheckConfiguredPath(sConfigPath, "Patcher", m_sPatcherPath))
        return false;
    if (!m_settings.GetValue("Application", m_sApplicationPath))
        return _ConfigFailure(sConfigPath, "Application");
    if (!_CheckConfiguredPath(sConfigPath, "Application", m_sApplicationPath))
        return false;

    if (m_settings.GetValue("DebugMode", m_sDebugMode))
    {
        if (!m_sDebugMode.IsEmpty())
        {
            // Everything from the first ".exe" onward is replaced. Application "bin/game.exe" with
            // DebugMode "D" gives "bin/gameD.exe"; without ".exe" the result is just "D.exe".
            const int iExe = m_sApplicationPath.Find(".exe");
            m_sDebugApplicationPath =
                (iExe < 0 ? TUtString() : m_sApplicationPath.Mid(0, iExe)) + m_sDebugMode + ".exe";
            if (!_CheckConfiguredPath(sConfigPath, "DebugMode", m_sDebugApplicationPath))
                return false;
        }
    }
    else
        TUsLogLine("TUsPatcher: Can not get parameter DebugMode !\n");

    if (!m_settings.GetValue("Licence", m_sLicenceName))
        m_sLicenceName = "license.txt";
    else if (!_CheckConfiguredPath(sConfigPath, "Licence", m_sLicenceName))
        return false;
    // The default names the file this reader was given; a downloaded value is checked.
    if (!m_settings.GetValue("PatcherCFG", m_sPatcherConfigName))
        m_sPatcherConfigName = sConfigPath;
    else if (!_CheckConfiguredPath(sConfigPath, "PatcherCFG", m_sPatcherConfigName))
        return false;
    if (!m_settings.GetValue("WebURL", m_sWebURL))
        m_sWebURL = "http://www.example.com/";
    if (!m_settings.GetValue("RegisterURL", m_sRegisterURL))
        m_sRegisterURL = "http://www.example.com/member/reg_formquor.php?online=quor";
    if (m_settings.GetValue("CompressMode", sValue))
        m_bCompressMode = sValue.ToInt() > 0;
    else
    {
        TUsLogLine("TUsPatcher: Can't get parameter CompressMode, set to default value: TRUE  !\n");
        m_bCompressMode = 1;
    }

    // WorkingPath is read last: the configuration itself has already been loaded, and every later
    // "./" file is relative to this folder.
    TUtString sWorkingPath;
    if (m_settings.GetValue("WorkingPath", sWorkingPath))
    {
        if (!_CheckConfiguredPath(sConfigPath, "WorkingPath", sWorkingPath))
            return false;
        // The folder is created first, so the directory change also succeeds on a fresh
        // installation.
        TUtCreateFile(sWorkingPath, true);
        if (!TUtSetCurrentDirectory(sWorkingPath))
        {
            TUsLogLine("TUsPatcher: Can not enter WorkingPath %s !\n", sWorkingPath.GetBuffer());
            m_bStatusChanged = 1;
            m_sStatusText = TUsGetLabel(&m_settings, TUsLabels::CanNotReadConfigFile_) + sConfigPath + "\n";
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the plan

void TUsPatcherData::BuildPlan()
{
    // The order matters. MergePatchLogs reads m_downloadList as built here, CopyLocalFiles
    // consumes what MergePatchLogs queued, and only then is the index saved.
    BuildDownloadList();
    MergePatchLogs();
    CopyLocalFiles();
    ExpirePacks();
}

bool TUsPatcherData::_IsPlannedKey(const TUtString& sKey) const
{
    // Game id "1000" takes every entry outside games/, and games/ entries as well when
    // ForceUpdateGames is set.
    if (m_sGameId == "1000")
        return m_bForceUpdateGames || !StartsWith(sKey, kGamesPrefix);
    if (m_sGameId.IsEmpty())
        return true;
    if (m_sGameId.IsNumber())
    {
        // The game's folder as a whole path element: games/12345/ is another game.
        const TUtString sFolder = TUtString(kGamesPrefix) + m_sGameId;
        const int iLength = sFolder.GetLength();
        // For id "1234", "games/1234/a.dat" is taken, but "games/12345/a.dat" is not, because
        // character 10 is '5' and not a separator.
        return StartsWith(sKey, sFolder) && sKey.GetLength() > iLength &&
               (sKey.GetAt(iLength) == '/' || sKey.GetAt(iLength) == '\\');
    }
    // A non-numeric, non-empty id restricts nothing.
    return true;
}

void TUsPatcherData::BuildDownloadList()
{
    m_serverList.Clear();
    if (m_bCompressMode)
    {
        // In compress mode only nupdate.log is read; a failed parse leaves an empty list, so
        // nothing is planned.
        if (!m_serverList._Parse("./nupdate.log", TUtConfiguration::KIND_NAMED, nullptr))
            TUsLogLine("Load patch file list fail !!(file:%s, compressMode:1)\n", "nupdate.log");
    }
    else
    {
        // A plain list received as "nupdate.log" is read there; it stays, as the
        // game versions are written from it.
        if (plat::PathExists("./nupdate_.log"))
        {
            if (!m_serverList._Parse("./nupdate_.log", TUtConfiguration::KIND_NAMED, nullptr))
                TUsLogLine("Load patch file list fail !!(file:%s, compressMode:0)\n", "nupdate_.log");
            // The plain list is made writable and deleted once read, so a later run falls back to
            // nupdate.log.
            plat::AddOwnerReadWrite("./nupdate_.log");
            TUtDeleteFile("./nupdate_.log", true, true);
        }
        else if (!m_serverList._Parse("./nupdate.log", TUtConfiguration::KIND_NAMED, nullptr))
            TUsLogLine("Load patch file list fail !!(file:%s, compressMode:0)\n", "nupdate.log");
    }
    // The plan starts empty on every call. The Planned flags and m_bOptionalFilesExist are only
    // ever set here, never cleared.
    m_downloadList.clear();
    m_iPlannedCount = 0;
    if (m_serverList.LabelCount() == 0)
        return;

    std::vector<TUtString> folders;
    TUtString sKey;
    for (const TUtConfiguration::Values* pValues = m_serverList.FirstEntry(sKey); pValues;
         pValues = m_serverList.NextEntry(sKey))
    {
        if (!_IsPlannedKey(sKey))
            continue;
        if (!IsSoundPath(sKey))
        {
            TUsLogLine("TUsPatcher: list key refused: '%s' (%s)\n", sKey.GetBuffer(), FaultOf(sKey));
            continue;
        }
        // The server digest is the first 32 characters of the entry's first value. An entry whose
        // digest already matches the local index is up to date and is skipped.
        const TUtString sServer = pValues->empty() ? TUtString() : pValues->front().Mid(0, 32);
        if (TUsValueDigest(m_index.GetValue(sKey)) == sServer)
            continue;
        const TUtString sClass = ClassText(*pValues);
        int iClass = 0;
        if (sClass.IsNumber())
            iClass = sClass.ToInt();
        else if (!sClass.IsEmpty())
            TUsLogLine("TUsPatcher: class '%s' of %s is no number, taken as 0\n", sClass.GetBuffer(),
                       sKey.GetBuffer());
        // A file of another class is not fetched; it only marks that optional files exist.
        if (iClass != m_iPlannedClass)
        {
            m_bOptionalFilesExist = 1;
            continue;
        }
        m_downloadList.push_back(sKey);
        ++m_iPlannedCount;
        // Each distinct folder is collected once and created after the loop, so arriving files
        // have a place to be written.
        const TUtString sFolder = FolderOf(sKey);
        if (!sFolder.IsEmpty() && std::find(folders.begin(), folders.end(), sFolder) == folders.end())
            folders.push_back(sFolder);
        // The self-update and special-file flags are set only in compress mode.
        if (!m_bCompressMode)
            continue;
        if (sKey == m_sPatcherPath)
            m_bPatcherPlanned = 1;
        if (sKey == m_sPatcherConfigName)
            m_bConfigPlanned = 1;
        if (sKey == m_sLauncherPath)
            m_bLauncherPlanned = 1;
        // The announcement and the licence are fetched by their own states.
        if (sKey == m_sAnnounceName || sKey == m_sLicenceName)
        {
            (sKey == m_sAnnounceName ? m_bAnnouncePlanned : m_bLicencePlanned) = 1;
            // The announcement and the licence are taken back out of the list and the count, but
            // their Planned flags stay set.
            m_downloadList.pop_back();
            --m_iPlannedCount;
        }
    }
    for (const TUtString& sFolder : folders)
        TUtCreateFile(sFolder, true);
    // The copy keeps the full plan for GetDownloadList after m_downloadList shrinks in
    // MergePatchLogs.
    m_plannedList = m_downloadList;
}

void TUsPatcherData::MergePatchLogs()
{
    if (m_localPatchDirs.empty())
        return;
    // Each patch folder's patch.log is parsed into the same configuration object; a folder without
    // one is passed over silently.
    TUtConfiguration logs(false);
    for (const TUtString& sDir : m_localPatchDirs)
        logs._Parse((sDir + "/patch.log").GetBuffer(), TUtConfiguration::KIND_NAMED, nullptr);
    for (auto it = m_downloadList.begin(); it != m_downloadList.end();)
    {
        const TUtString* pServer = m_serverList.GetValue(*it);
        const TUtString sDigest = TUsValueDigest(pServer);
        // A file whose server digest matches a patch.log digest moves from the download list to
        // the copy list. Its source is always in the first patch folder.
        if (!sDigest.IsEmpty() && TUsValueDigest(logs.GetValue(*it)) == sDigest)
        {
            m_localCopyList.push_back(LocalCopy{m_localPatchDirs.front() + "/" + *it, *it, *pServer});
            it = m_downloadList.erase(it);
        }
        else
            ++it;
    }
}

void TUsPatcherData::CopyLocalFiles()
{
    // The index takes the server value only when the copy succeeds. A failed copy is neither
    // downloaded nor indexed in this run, so the next run plans it again.
    for (const LocalCopy& copy : m_localCopyList)
        if (TUtCopyFile(copy.sSource, copy.sTarget, true))
            m_index.SetValue(copy.sTarget, copy.sValue);
    m_localCopyList.clear();
    // The index is saved even when nothing was copied.
    SaveIndex();
}

bool TUsPatcherData::SaveIndex()
{
    return TUsSaveList(m_index, TUtString("./") + m_sIndexFileName);
}

TUtString TUsPatcherData::DateText(int iYear, int iMonth, int iDay)
{
    TUtString s;
    // Four-digit year, underscore, then two-digit month and day. The fixed widths make string
    // comparison follow date order.
    s.Format("%04d_%02d%02d", iYear, iMonth, iDay);
    return s;
}

std::tm TUsPatcherData::_Today() const
{
    // An injected day source replaces the system clock.
    if (m_fnToday)
        return m_fnToday();
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    return today;
}

void TUsPatcherData::ExpirePacks()
{
    const std::tm today = _Today();
    const int iYear = today.tm_year + 1900;
    const int iMonth = today.tm_mon + 1;
    const TUtString sToday = DateText(iYear, iMonth, today.tm_mday);
    // The expiry date is two months ahead; month 11 wraps to month 1 of the next year. The day is
    // capped at 28 so that it exists in every month.
    int iNewMonth = iMonth + 2, iNewYear = iYear;
    if (iNewMonth > 12)
    {
        iNewMonth -= 12;
        ++iNewYear;
    }
    const TUtString sExpiry = DateText(iNewYear, iNewMonth, std::min(today.tm_mday, 28));

    TUtFileFinder finder;
    finder.FindAll(kPackRoot);
    const TUtString sRoot = TUtString(TUtFileFinder::Root(kPackRoot)) + "/";
    for (const TUtString& sDir : finder.GetDirs())
    {
        // The pack folders directly under the root.
        const TUtString sBelow = sDir.Mid(sRoot.GetLength(), sDir.GetLength() - sRoot.GetLength());
        // Only folders directly under the root are packs; any deeper folder has a '/' in sBelow.
        if (!StartsWith(sDir, sRoot) || sBelow.IsEmpty() || sBelow.FindChar('/') >= 0)
            continue;
        TUtConfiguration dates(true);
        const TUtString sFile = sDir + "/expiredate.log";
        const bool bLoaded = dates._Parse(sFile.GetBuffer(), TUtConfiguration::KIND_NAMED, nullptr);
        const TUtString* pDate = bLoaded ? dates.GetValue("__DATE__") : nullptr;
        if (pDate)
        {
            // A pack with a date earlier than today is queued for expiry; one dated today or later
            // is kept.
            if (*pDate < sToday)
                m_expiredPacks.push_back(sDir);
            continue;
        }
        // A pack without a readable date gets one, which starts its expiry period from this run.
        dates.SetValue("__DATE__", sExpiry);
        TUsSaveList(dates, sFile);
    }
}

void TUsPatcherData::ClearSupplementPacks()
{
    TUtFileFinder finder;
    finder.FindAll(kPackRoot);
    // Files are deleted first, so each folder can be removed once empty.
    for (const TUtString& sFile : finder.GetFiles())
        TUtDeleteFile(sFile, false, true);
    std::vector<TUtString> dirs = finder.GetDirs();
    // Longer paths come first, so children are removed before their parents; the stable sort keeps
    // the finder's order among paths of equal length.
    std::stable_sort(dirs.begin(), dirs.end(),
                     [](const TUtString& a, const TUtString& b) { return a.GetLength() > b.GetLength(); });
    for (const TUtString& sDir : dirs)
        TUtFileEx::_DeleteDir(sDir, true, false);
    TUtFileEx::_DeleteDir(kPackRoot, true, false);
}

// ---------------------------------------------------------------- version files

bool TUsPatcherData::LoadVersionLog()
{
    TUtConfiguration version(false);
    // A missing version.log is not fatal: the status text is set, the local version keeps its
    // previous value, and true is returned.
    if (!version._Parse(kVersionLog, TUtConfiguration::KIND_NAMED, nullptr))
    {
        m_bStatusChanged = 1;
        m_sStatusText =
            GetLabel(TUsLabels::CanNotReadConfigFile_.pcKey, TUsLabels::CanNotReadConfigFile_.pcDefault) +
            "version.log";
        TUsLogLine("TUsPatcher: Warning: Can't open original %s\n", "version.log");
        return true;
    }
    if (!version.GetValue("DataVersion", m_sLocalDataVersion))
    {
        TUsLogLine("TUsPatcher: Can not get parameter DataVersion.\n");
        m_sLocalDataVersion = kZeroVersion;
    }
    TUtString sShow;
    if (!version.GetValue("ShowRegister", sShow))
    {
        TUsLogLine("TUsPatcher: Can not get parameter ShowRegister.\n");
        sShow = "1";
    }
    // Any value other than "0" keeps the register page shown.
    m_bShowRegister = sShow != "0";
    return true;
}

bool TUsPatcherData::SaveVersionLog()
{
    // After any other result the file is left alone, so a broken run does not claim the server's
    // data version.
    if (m_iResultCode != RESULT_RUNNING && m_iResultCode != RESULT_FINISHED)
    {
        TUsLogLine("abort saving version.log cuz the patcher exit unnormally...\n");
        return false;
    }
    TUtConfiguration version(false);
    version.SetValue("DataVersion", m_sServerDataVersion);
    version.SetValue("ShowRegister", m_bShowRegister ? "1" : "0");
    return TUsSaveList(version, kVersionLog);
}

void TUsPatcherData::SetShowRegister(bool bShow)
{
    m_bShowRegister = bShow;
    TUtConfiguration version(false);
    // Re-reading keeps the existing DataVersion. If the parse fails, the file is rewritten holding
    // only ShowRegister.
    version._Parse(kVersionLog, TUtConfiguration::KIND_NAMED, nullptr);
    version.SetValue("ShowRegister", bShow ? "1" : "0");
    TUsSaveList(version, kVersionLog);
}

bool TUsPatcherData::_NeedUpdateGame(const TUtString& sGameId)
{
    // The lobby and the empty id always report an update, without touching m_bGameNeedsUpdate.
    if (sGameId.IsEmpty() || sGameId == "1000")
        return true;
    const TUtString sGameVersion = TUtString(kGamesPrefix) + sGameId + "/version.log";
    // The id is checked as part of its version path, so an id containing separators or parent
    // steps is refused here.
    if (!IsSoundPath(sGameVersion))
    {
        TUsLogLine("TUsPatcher: game id refused: '%s' (%s)\n", sGameId.GetBuffer(), FaultOf(sGameVersion));
        m_bGameNeedsUpdate = 1;
        return true;
    }
    TUtConfiguration versions(false);
    if (!versions._Parse("./gameversion.log", TUtConfiguration::KIND_NAMED, nullptr))
    {
        TUsLogError("ERROR", "Can not append games new version file !!!");
        m_bGameNeedsUpdate = 1;
        return true;
    }
    // The new version is the first 32 characters of the game's entry, written by
    // WriteGameVersions.
    if (const TUtString* p = versions.GetValue(TUtString(kGamesPrefix) + sGameId))
        m_sGameNewVersion = p->Mid(0, 32);
    TUtConfiguration current(false);
    if (!plat::PathExists(TUtResolveDataPath(sGameVersion).GetBuffer()))
    {
        // A game not installed yet: nothing is wrong.
        TUsLogLine("TUsPatcher: %s does not exist yet: game %s is installed whole.\n",
                   sGameVersion.GetBuffer(), sGameId.GetBuffer());
        m_bGameNeedsUpdate = 1;
        return true;
    }
    if (!current._Parse(("./" + sGameVersion).GetBuffer(), TUtConfiguration::KIND_NAMED, nullptr))
    {
        TUsLogWarning("WARNING", "Can not append games current version file !!!");
        m_bGameNeedsUpdate = 1;
        return true;
    }
    current.GetValue("DataVersion", m_sGameCurrentVersion);
    // Both versions must be exactly 32 characters long and equal; any other combination asks for
    // an update.
    if (m_sGameCurrentVersion.GetLength() == 32 && m_sGameNewVersion.GetLength() == 32 &&
        m_sGameCurrentVersion == m_sGameNewVersion)
    {
        TUsLogLine("===================== _NeedUpdateGame(): don't need update.\n");
        m_bGameNeedsUpdate = 0;
        return false;
    }
    TUsLogLine("===================== _NeedUpdateGame(): need update.\n");
    m_bGameNeedsUpdate = 1;
    return true;
}

// ---------------------------------------------------------------- game versions

namespace
{
const char* const kTempPatch = "./__tmppatch";

// Hashes one game's entries into gameversion.log (and its own version.log).
void FinishGame(TUsUpdateTool& tool, const TUtString& sId, TUtConfiguration& entries,
                TUtConfiguration& versions, bool bWriteGameFiles)
{
    // The temporary list is removed before and after, so the version is computed only over this
    // game's entries.
    TUtDeleteFile(kTempPatch, true, true);
    entries.SaveAs(kTempPatch, TUtConfiguration::KIND_NAMED);
    TUtString sVersion;
    tool.ComputeDataVersion(sVersion, "__tmppatch");
    versions.SetValue(TUtString(kGamesPrefix) + sId, sVersion);
    if (bWriteGameFiles)
    {
        TUtConfiguration game(false);
        game.SetValue("DataVersion", sVersion);
        // The game's own version.log is written only when the caller asks for it.
        TUsSaveList(game, TUtString("./") + kGamesPrefix + sId + "/version.log");
    }
    TUtDeleteFile(kTempPatch, true, true);
}
} // namespace

bool WriteGameVersions(const TUtString& sListFile)
{
    TUtConfiguration list(false);
    if (!list._Parse(("./" + sListFile).GetBuffer(), TUtConfiguration::KIND_NAMED, nullptr))
    {
        TUsLogLine("WriteGameVersions: can't load %s\n", sListFile.GetBuffer());
        return false;
    }
    // Only a pass over the index writes the per-game version.log files and removes abandoned game
    // folders.
    const bool bFromIndex = sListFile == "update.log";
    TUsUpdateTool tool;
    TUtConfiguration versions(false);
    TUtConfiguration entries(false);
    TUtString sCurrent;
    TUtString sKey;
    for (const TUtConfiguration::Values* pValues = list.FirstEntry(sKey); pValues;
         pValues = list.NextEntry(sKey))
    {
        if (!StartsWith(sKey, kGamesPrefix))
            continue;
        // Characters 6 to 9 form the id. In "games/1234/a.dat" the id is "1234" and character 10
        // is '/'.
        const TUtString sId = sKey.Mid(6, 4);
        // games/<4 characters>/...: anything else names no game.
        if (sKey.GetLength() < 12 || sKey.GetAt(10) != '/' || sId.FindChar('/') >= 0 ||
            sId.FindChar('\\') >= 0 || !IsSoundPath(sKey))
        {
            TUsLogLine("WriteGameVersions: %s names no game\n", sKey.GetBuffer());
            continue;
        }
        // Entries are grouped by id as they appear. If a game's entries are not consecutive, that
        // game is hashed once for each group, and each later result replaces the earlier one in
        // versions.
        if (sId != sCurrent && !sCurrent.IsEmpty())
        {
            FinishGame(tool, sCurrent, entries, versions, bFromIndex);
            entries.Clear();
        }
        sCurrent = sId;
        // Only the 32-character digest is kept, so the game's version depends only on its files'
        // digests.
        entries.SetValue(sKey, pValues->empty() ? TUtString() : pValues->front().Mid(0, 32));
    }
    if (!sCurrent.IsEmpty())
        FinishGame(tool, sCurrent, entries, versions, bFromIndex);
    const bool bOK = TUsSaveList(versions, "./gameversion.log");

    if (bFromIndex)
    {
        // A game folder whose tree holds nothing but its version file lost its game.
        TUtFileFinder finder;
        finder.FindAll("./games");
        for (const TUtString& sDir : finder.GetDirs())
        {
            const TUtString sPrefix = sDir + "/";
            std::vector<const TUtString*> files;
            // Files are matched by prefix, so those in deeper subfolders count toward this folder
            // too.
            for (const TUtString& sFile : finder.GetFiles())
                if (StartsWith(sFile, sPrefix))
                    files.push_back(&sFile);
            // A folder whose whole tree holds exactly one file, and that file is a version.log,
            // loses that file.
            if (files.size() == 1 && files.front()->Find("version.log") > 0)
                TUtDeleteFile(*files.front(), true, true);
        }
    }
    return bOK;
}
