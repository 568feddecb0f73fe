/*
 * Builds the update index for a folder tree. Each file under the working folder gets a digest and,
 * when it is new or differs from its destination copy, is recorded as "<digest>,0" and compressed
 * into the destination if asked. The index is saved as update.log plus a plain list, which is then
 * compressed into nupdate.log, and version.log gets a DataVersion digest of update.log; a set log
 * name replaces that whole output with a single file. CMD5LogMFCDlg runs the same rebuild with
 * default settings and forwards progress through a static pointer, so only one window at a time
 * receives the reports.
 */
#include "update/TUsUpdateTool.h"

#include "Utility/TUtCompress.h"
#include "Utility/TUtFileSystem.h"
#include "Utility/TUtPath.h"
#include "update/TUsLabels.h"
#include "update/TUsListFile.h"
#include "update/TUsLog.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <string>

namespace
{
const char* const kIndexName = "update.log";
const char* const kListName = "nupdate.log";
const char* const kPlainListName = "nupdate_.log";
const char* const kVersionName = "version.log";
const char* const kDataVersion = "DataVersion";

// The last component of a path (either separator).
TUtString LastPart(const TUtString& sPath)
{
    // FindChar searches backwards from the end and gives a negative result when the character is
    // absent. The larger position wins, so "a/b\\c.dat" gives "c.dat".
    const int iSlash = std::max(sPath.FindChar('/', sPath.GetLength() - 1, true),
                                sPath.FindChar('\\', sPath.GetLength() - 1, true));
    return iSlash < 0 ? sPath : sPath.Mid(iSlash + 1, sPath.GetLength() - iSlash - 1);
}

TUtString Root(const TUtString& sDir)
{
    return TUtString(TUtFileFinder::Root(sDir));
}

TUtString Join(const TUtString& sFolder, const TUtString& sName)
{
    // Avoids a double slash when the folder is the root "/".
    return sFolder == "/" ? sFolder + sName : sFolder + "/" + sName;
}

// A key the list's text form cannot hold, or that is no sound relative path,
// gets no entry: it would break the list for every later reader.
bool IsStorableKey(const TUtString& sKey)
{
    // The key must pass the relative-path check and must hold no space, tab, quote, '#', ',', ';',
    // '=' or control character.
    if (plat::CheckRelativePath(sKey.GetBuffer()) != plat::PathFault::None)
        return false;
    for (const char* pc = sKey.GetBuffer(); *pc; ++pc)
        if (*pc == ' ' || *pc == '\t' || *pc == '"' || *pc == '#' || *pc == ',' || *pc == ';' || *pc == '=' ||
            static_cast<unsigned char>(*pc) < 0x20)
            return false;
    return true;
}

} // namespace

TUsUpdateTool::TUsUpdateTool()
    : m_sWorkingDir("."), m_sDestDir("."), m_currentLog(false), m_versionConf(false), m_iTotalCount(0),
      m_iDoneCount(0), m_iPercent(0), m_bChanged(0), m_bLowerCase(0), m_pfnProgress(nullptr)
{
}

// lower_case turns on renaming to lower case when it is nonzero. A missing working_dir or dest_dir
// is logged and falls back to ".".
TUsUpdateTool::TUsUpdateTool(const TUtString& sConfigFile) : TUsUpdateTool()
{
    TUtConfiguration config(false);
    config._Parse(sConfigFile.GetBuffer());
    if (const TUtString* p = config.GetValue("lower_case"))
        m_bLowerCase = p->ToInt() != 0;
    if (!config.GetValue("working_dir", m_sWorkingDir))
    {
        TUsLogLine("TUsUpdateTool: Cannot read config file option WORKING_DIR\n");
        m_sWorkingDir = ".";
    }
    if (!config.GetValue("dest_dir", m_sDestDir))
    {
        TUsLogLine("TUsUpdateTool: Cannot read config file option DEST_DIR\n");
        m_sDestDir = ".";
    }
}

TUsUpdateTool::~TUsUpdateTool() {}

// These are the files this tool and the patcher write themselves, with their ".tmp" forms; they
// never get an index entry.
bool TUsUpdateTool::IsSkippedName(const TUtString& sFileName)
{
    static const char* const kNames[] = {"nupdate.log", "update.log",    "version.log",
                                         "patcher.log", "debug_out.log", "updatetool.log"};
    for (const char* pc : kNames)
        if (sFileName == pc || sFileName == TUtString(pc) + ".tmp")
            return true;
    // What a save of this tool left behind when it was killed.
    return sFileName == "nupdate_.log.tmp";
}

TUtString TUsUpdateTool::_InDest(const TUtString& sName) const
{
    return Join(Root(m_sDestDir), sName);
}

// Returns the part of sPath below "<working root>/", or empty when sPath lies outside that folder
// or equals the prefix.
TUtString TUsUpdateTool::_Relative(const TUtString& sPath) const
{
    const TUtString sPrefix = Join(Root(m_sWorkingDir), "");
    if (sPath.GetLength() <= sPrefix.GetLength() || sPath.Mid(0, sPrefix.GetLength()) != sPrefix)
        return TUtString();
    return sPath.Mid(sPrefix.GetLength(), sPath.GetLength() - sPrefix.GetLength());
}

// Renames only the last component to lower case, because parent folders were renamed earlier. For
// example, "Data/Sub/File.DAT" becomes "data/sub/file.dat" by renaming "data/sub/File.DAT". When
// the rename fails it returns the old path, so the file is still processed under its current name.
TUtString TUsUpdateTool::_LowerName(const TUtString& sPath) const
{
    // The folders above were renamed before (shortest first).
    const TUtString sRelative = _Relative(sPath);
    if (sRelative.IsEmpty())
        return sPath;
    const TUtString sLast = LastPart(sRelative);
    const TUtString sParent = sRelative.Mid(0, sRelative.GetLength() - sLast.GetLength());
    const TUtString sOld = Join(Root(m_sWorkingDir), sParent.GetLower() + sLast);
    const TUtString sNew = Join(Root(m_sWorkingDir), sRelative.GetLower());
    if (sOld != sNew && plat::RenamePath(sOld.GetBuffer(), sNew.GetBuffer()) != 0)
    {
        TUsLogLine("TUtUpdateTool::Rename %sto %sfail\n", sOld.GetBuffer(), sNew.GetBuffer());
        return sOld;
    }
    return sNew;
}

// Stores the digest of a file under the working root as DataVersion. On failure sOut is left empty
// and nothing is stored.
TUtString& TUsUpdateTool::ComputeDataVersion(TUtString& sOut, const TUtString& sName)
{
    sOut.Empty();
    if (!TUsFileDigest(Join(Root(m_sWorkingDir), sName), sOut, "TUsUpdateTool::"))
        return sOut;
    m_versionConf.SetValue(kDataVersion, sOut);
    TUsLogLine("Setting DataVersion to: %s\n", sOut.GetBuffer());
    return sOut;
}

// Runs the whole rebuild. Success needs every list and version save and the compressed list; the
// processing of single files does not affect the result.
bool TUsUpdateTool::Update(bool bSourceCompressed, bool bCompressTarget, bool bRemoveDestination,
                           const TUtString& sSelectionList, const TUtString& sPrefix, bool bCheckNames)
{
    // The old index is read only when a selection list is given. Without one the index starts
    // empty, so every file gets a new entry.
    if (!sSelectionList.IsEmpty())
    {
        TUsLogLine("TUtUpdateTool: read origin CurLog file - %s\n", kIndexName);
        if (!m_currentLog._Parse(_InDest(kIndexName).GetBuffer(), TUtConfiguration::KIND_NAMED, nullptr))
            TUsLogLine("TUtUpdateTool: Can't open file: %s, system will create a new one.\n", kIndexName);
    }
    // The old list and version files are deleted from the current folder, not from the
    // destination.
    for (const char* pc : {kIndexName, kListName, kVersionName, "update_.log", kPlainListName})
        TUtDeleteFile(TUtString("./") + pc, true, true);

    TUsLogLine("\n\nTUsUpdateTool: Start update ! \n");
    TUsLogLine("Source: '%s'\n", m_sWorkingDir.GetBuffer());
    TUsLogLine("Dest: '%s'\n", m_sDestDir.GetBuffer());
    TUsLogLine("User Specify update list: '%s' pre-dir: '%s'\n\n", sSelectionList.GetBuffer(),
               sPrefix.GetBuffer());

    if (bRemoveDestination)
        TUtFileEx::DeleteDir(Root(m_sDestDir), true, true, true, false);
    TUtCreateFile(Root(m_sDestDir), true);
    TUtConfiguration selection(false);
    const bool bSelection = !sSelectionList.IsEmpty();
    if (bSelection)
        selection._Parse(sSelectionList.GetBuffer(), TUtConfiguration::KIND_NAMED, nullptr);

    TUtFileFinder finder;
    finder.FindAll(Root(m_sWorkingDir));
    const std::vector<TUtString> files = finder.GetFiles();
    if (bCheckNames && !_CheckFileNameLegalization(files))
        return false;
    CreateDirectories(finder.GetDirs());
    m_iTotalCount = int(files.size());
    m_iDoneCount = 0;
    m_iPercent = 0;

    for (const TUtString& sFile : files)
    {
        // The selection is keyed by the prefix followed by the relative path, with separators as
        // the finder gives them.
        if (bSelection && !selection.GetValue(sPrefix + _Relative(sFile)))
            continue;
        ProcessFile(sFile, bSourceCompressed, bCompressTarget);
        ++m_iDoneCount;
        // m_iTotalCount includes the files that the selection skips, so with a selection the
        // percent may stay below 100. An empty tree never reaches this division.
        m_iPercent = int(int64_t(m_iDoneCount) * 100 / m_iTotalCount);
        if (m_pfnProgress)
            m_pfnProgress(m_iPercent);
    }

    bool bOK = true;
    if (!m_sLogName.IsEmpty())
        bOK = TUsSaveList(m_currentLog, _InDest(m_sLogName));
    else
        bOK = TUsSaveList(m_currentLog, _InDest(kPlainListName)) &&
              TUsSaveList(m_currentLog, _InDest(kIndexName));

    // DataVersion is recomputed when none is set yet or any entry changed, from update.log in the
    // destination.
    if (!m_versionConf.GetValue(kDataVersion) || m_bChanged)
    {
        TUtString sDigest;
        if (TUsFileDigest(_InDest(kIndexName), sDigest, "TUsUpdateTool::"))
        {
            m_versionConf.SetValue(kDataVersion, sDigest);
            TUsLogLine("Setting DataVersion to: %s\n", sDigest.GetBuffer());
        }
    }
    // With a log name set, version.log is removed instead of written.
    if (!m_sLogName.IsEmpty())
        TUtDeleteFile(_InDest(kVersionName), true, true);
    else
        bOK = TUsSaveList(m_versionConf, _InDest(kVersionName)) && bOK;

    if (m_sLogName.IsEmpty())
    {
        // Compressed beside the name, then renamed over it: never a cut list.
        const TUtString sTemp = _InDest(kListName) + ".tmp";
        // The list is compressed to "<name>.tmp" and then renamed over nupdate.log, so a failed
        // compression leaves the old list in place and the temporary is deleted.
        const bool bListed = TUtCompress::CompressFile(_InDest(kPlainListName), sTemp) &&
                             plat::RenamePath(TUtResolveDataPath(sTemp).GetBuffer(),
                                              TUtResolveDataPath(_InDest(kListName)).GetBuffer()) == 0;
        if (!bListed)
        {
            TUsLogLine("TUsUpdateTool: can't write %s\n", _InDest(kListName).GetBuffer());
            TUtDeleteFile(sTemp, true, false);
            bOK = false;
        }
    }
    // The plain list is deleted in every case.
    TUtDeleteFile(_InDest(kPlainListName), true, true);
    TUsLogLine("\n\nTUsUpdateTool: update Finishd ! \n");
    return bOK;
}

void TUsUpdateTool::ProcessFile(const TUtString& sListed, bool bSourceCompressed, bool bCompressTarget)
{
    // In lower-case mode the file is first renamed on disk, and its new name is what gets
    // processed.
    const TUtString sFile = m_bLowerCase ? _LowerName(sListed) : sListed;
    if (IsSkippedName(LastPart(sFile)))
        return;
    const TUtString sRelative = _Relative(sFile);
    if (sRelative.IsEmpty())
        return;
    TUsLogLine("Processing %s\n", sRelative.GetBuffer());
    const TUtString sTarget = _InDest(sRelative);
    TUtString sKey = sRelative;
    sKey.ReplaceChar('\\', '/');
    // A file is skipped only when the index already holds its key and its destination copy
    // compares equal.
    if (m_currentLog.GetValue(sKey) && TUtFileCompareEx(sFile, sTarget))
        return;
    UpdateEntry(sFile, sTarget, sKey, bSourceCompressed, bCompressTarget);
}

void TUsUpdateTool::UpdateEntry(const TUtString& sFile, const TUtString& sTarget, const TUtString& sKey,
                                bool bSourceCompressed, bool bCompressTarget)
{
    if (bCompressTarget)
    {
        // Compressing a file onto itself would empty it.
        if (TUtResolveDataPath(sFile) == TUtResolveDataPath(sTarget))
            TUsLogLine("TUsUpdateTool: %s is its own target, not compressed\n", sFile.GetBuffer());
        else
            TUtCompress::CompressFile(sFile, sTarget);
    }
    TUtString sDigest;
    bool bDigest;
    if (bSourceCompressed)
    {
        const TUtString sPlain = sFile + "__";
        bDigest =
            TUtCompress::UnCompressFile(sFile, sPlain) && TUsFileDigest(sPlain, sDigest, "TUsUpdateTool::");
        TUtDeleteFile(sPlain, true, false);
    }
    else
        bDigest = TUsFileDigest(sFile, sDigest, "TUsUpdateTool::");
    // A failed digest leaves no entry and does not count as a change.
    if (!bDigest)
        return;
    if (IsStorableKey(sKey))
        m_currentLog.SetValue(sKey, sDigest + "," + "0");
    else
        TUsLogLine("TUsUpdateTool: %s can't be a list key, no entry\n", sKey.GetBuffer());
    TUsLogLine("Updating %s, version set to %s\n", sKey.GetBuffer(), sDigest.GetBuffer());
    m_bChanged = 1;
}

void TUsUpdateTool::CreateDirectories(const std::vector<TUtString>& dirs)
{
    std::vector<TUtString> relative;
    for (const TUtString& sDir : dirs)
    {
        const TUtString s = _Relative(sDir);
        if (!s.IsEmpty())
            relative.push_back(s);
    }
    // Shortest paths come first, so each parent is created and renamed before its children. The
    // stable sort keeps the finder's order among paths of equal length.
    std::stable_sort(relative.begin(), relative.end(),
                     [](const TUtString& a, const TUtString& b) { return a.GetLength() < b.GetLength(); });
    for (TUtString& s : relative)
    {
        if (m_bLowerCase)
            s = _Relative(_LowerName(Join(Root(m_sWorkingDir), s)));
        TUtCreateFile(_InDest(s), true);
    }
}

// Only the last component is checked for a space. The first offender fails the whole update before
// any folder is created.
bool TUsUpdateTool::_CheckFileNameLegalization(const std::vector<TUtString>& files)
{
    for (const TUtString& sFile : files)
    {
        const TUtString sName = LastPart(sFile);
        if (sName.FindChar(' ') >= 0)
        {
            TUsLogLine(
                "TUsUpdateTool::_CheckFileNameLegalization() Error, file [ %s ] contain SPACE in filename.\n",
                sName.GetBuffer());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the rebuild window

namespace
{
// Static, because the progress callback is a plain function and can reach the window only through
// this pointer.
CMD5LogMFCDlg* s_pRebuildWindow = nullptr;
}

CMD5LogMFCDlg::CMD5LogMFCDlg() : m_iPercent(0), m_bShown(false), m_pfnObserver(nullptr) {}

CMD5LogMFCDlg::~CMD5LogMFCDlg()
{
    if (s_pRebuildWindow == this)
        s_pRebuildWindow = nullptr;
}

void CMD5LogMFCDlg::OnInitDialog(const TUtConfiguration* pConfig)
{
    m_sText = TUsGetLabel(pConfig, TUsLabels::IndexRebuilding);
    m_iPercent = 0;
}

// Runs a full rebuild with the default folders ".", no compression, no selection and no name
// check. The pointer is set only for the length of the call, so progress reaches this window only
// during it.
bool CMD5LogMFCDlg::RunRebuild()
{
    s_pRebuildWindow = this;
    TUsUpdateTool* pTool = new TUsUpdateTool();
    pTool->SetProgressCallback(&CMD5LogMFCDlg::OnRebuildProgress);
    const bool bOK = pTool->Update(false, false, false, TUtString(), TUtString(), false);
    delete pTool;
    s_pRebuildWindow = nullptr;
    return bOK;
}

// Progress that arrives while no rebuild window is set is dropped. Otherwise it marks the window
// shown and passes the percent to the observer.
void CMD5LogMFCDlg::OnRebuildProgress(int iPercent)
{
    CMD5LogMFCDlg* p = s_pRebuildWindow;
    if (!p)
        return;
    p->m_bShown = true;
    p->m_iPercent = iPercent;
    if (p->m_pfnObserver)
        p->m_pfnObserver(iPercent);
}
