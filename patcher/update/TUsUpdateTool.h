// The index rebuild tool: walks a folder tree, takes the MD5 of every file and
// writes the patch list update.log, its gzip copy nupdate.log and version.log,
// whose DataVersion is the MD5 of the list. The same files serve as the local
// index of an install and as the list an update server hands out.
//
// A list entry: key = path below the working folder with '/' separators, value
// = 32 upper-case hexadecimal digits, "," and the class "0".
#pragma once

#include "Utility/TUtConfig.h"
#include "Utility/TUtString.h"

#include <cstdint>
#include <vector>

// Called with the percent done after every file.
typedef void (*TUsProgressCallback)(int iPercent);

class TUsUpdateTool
{
public:
    TUsUpdateTool();
    // Roots and the lower-case switch from a configuration file ("working_dir",
    // "dest_dir", "lower_case").
    explicit TUsUpdateTool(const TUtString& sConfigFile);
    virtual ~TUsUpdateTool();
    TUsUpdateTool(const TUsUpdateTool&) = delete;
    TUsUpdateTool& operator=(const TUsUpdateTool&) = delete;

    void SetProgressCallback(TUsProgressCallback pfnCallback) { m_pfnProgress = pfnCallback; }
    void SetWorkingDir(const TUtString& sDir) { m_sWorkingDir = sDir; }
    void SetDestDir(const TUtString& sDir) { m_sDestDir = sDir; }
    void SetLogName(const TUtString& sName) { m_sLogName = sName; }
    void SetLowerCase(bool bOn) { m_bLowerCase = bOn; }

    // The rebuild. removeDestination empties destDir first (no shell); a
    // selection list limits the walk to its keys (prefix + relative path).
    bool Update(bool bSourceCompressed, bool bCompressTarget, bool bRemoveDestination,
                const TUtString& sSelectionList, const TUtString& sPrefix, bool bCheckNames);
    // The MD5 of workingDir/name as 32 upper-case digits, also stored as the
    // DataVersion of the version file being built; empty when it cannot be read.
    TUtString& ComputeDataVersion(TUtString& sOut, const TUtString& sName);

    int GetDoneCount() const { return m_iDoneCount; }
    int GetTotalCount() const { return m_iTotalCount; }
    int GetPercent() const { return m_iPercent; }
    const TUtConfiguration& GetCurrentLog() const { return m_currentLog; }
    const TUtConfiguration& GetVersionConf() const { return m_versionConf; }

    // True for the names the walk never lists: the tool's own files and logs.
    static bool IsSkippedName(const TUtString& sFileName);

protected:
    void ProcessFile(const TUtString& sFile, bool bSourceCompressed, bool bCompressTarget);
    void UpdateEntry(const TUtString& sFile, const TUtString& sTarget, const TUtString& sKey,
                     bool bSourceCompressed, bool bCompressTarget);
    void CreateDirectories(const std::vector<TUtString>& dirs);
    bool _CheckFileNameLegalization(const std::vector<TUtString>& files);

private:
    // The path below the working folder; empty when the path is not below it.
    TUtString _Relative(const TUtString& sPath) const;
    TUtString _InDest(const TUtString& sName) const;
    // Gives the last component its lower-case name on disk; the path to use.
    TUtString _LowerName(const TUtString& sPath) const;

    TUtString m_sWorkingDir;
    TUtString m_sDestDir;
    TUtString m_sLogName;
    TUtConfiguration m_currentLog;
    TUtConfiguration m_versionConf;
    int32_t m_iTotalCount;
    int32_t m_iDoneCount;
    int32_t m_iPercent;
    int32_t m_bChanged;
    int32_t m_bLowerCase;
    TUsProgressCallback m_pfnProgress;
};

// The index rebuild window as a model without a window: its text, the percent
// its bar shows, and whether the progress made it show itself.
class CMD5LogMFCDlg
{
public:
    CMD5LogMFCDlg();
    ~CMD5LogMFCDlg();
    CMD5LogMFCDlg(const CMD5LogMFCDlg&) = delete;
    CMD5LogMFCDlg& operator=(const CMD5LogMFCDlg&) = delete;

    // The text is the label IndexRebuilding of the configuration (when given) or
    // its built-in default; the bar starts at 0.
    void OnInitDialog(const TUtConfiguration* pConfig);
    // Rebuilds the index of the current folder with a new tool; this window is the
    // current rebuild window meanwhile.
    bool RunRebuild();
    // The tool's callback: moves the current rebuild window's bar.
    static void OnRebuildProgress(int iPercent);

    const TUtString& GetText() const { return m_sText; }
    int GetPercent() const { return m_iPercent; }
    bool IsShown() const { return m_bShown; }
    // Told every percent (the window repaints its bar).
    void SetProgressObserver(TUsProgressCallback pfnObserver) { m_pfnObserver = pfnObserver; }

private:
    TUtString m_sText;
    int32_t m_iPercent;
    bool m_bShown;
    TUsProgressCallback m_pfnObserver;
};
