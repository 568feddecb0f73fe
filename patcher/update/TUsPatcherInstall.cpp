// The update run's received files: reception into a temporary file, the
// install of the list and of each file, the digest check and the record.
#include "update/TUsPatcher.h"

#include "update/TUsInstall.h"
#include "update/TUsLabels.h"
#include "update/TUsListFile.h"
#include "update/TUsLog.h"
#include "update/TUsPatcherParts.h"

#include "Utility/TUtCompress.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtPath.h"
#include "platform/FileSystem.h"

#include <fcntl.h>

#include <ctime>

using namespace TUsRun;

namespace
{
// Returns a copy of s with every cFrom replaced by cTo.
TUtString Swapped(const TUtString& s, char cFrom, char cTo)
{
    TUtString out = s;
    out.ReplaceChar(cFrom, cTo);
    return out;
}

// Compares the two paths after both are converted to slashes, so "a\\b" equals "a/b".
bool SamePath(const TUtString& a, const TUtString& b)
{
    return plat::ToSlashes(a.GetBuffer()) == plat::ToSlashes(b.GetBuffer());
}
} // namespace

// Starts receiving one file. It records the announced size and time, resets the byte count and
// opens a truncated temporary file "__<name>" beside the target. It still returns true when the
// temporary cannot be opened; the next data packet then fails on the missing file.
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
    // The announced time is taken as seconds since the epoch and logged in UTC.
    const std::time_t t = std::time_t(nTime);
    char acTime[64] = {};
    std::strftime(acTime, sizeof acTime, "%a %b %d %H:%M:%S %Y", std::gmtime(&t));
    TUsLogLine("TUsPatcher: File time: %s.\n", acTime);

    // Folders on disk, never a backslash inside a name; the name must stay below
    // the install folder before anything is made.
    m_sReceiveName = Swapped(sName, '\\', '/');
    // Empty names and names ending in '/' are refused as well; they are logged as "a folder" when
    // the path check itself passed. The name is cleared so that no later step installs under it.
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
    // For example, "games/x/a.dat" gives the folder "games/x/" and the temporary
    // "games/x/__a.dat". A bare "a.dat" gives "__a.dat" in the current folder.
    const std::string sReceived = m_sReceiveName.GetBuffer();
    const size_t nSlash = sReceived.rfind('/');
    const TUtString sDir =
        nSlash == std::string::npos ? TUtString() : TUtString(sReceived.substr(0, nSlash + 1));
    const TUtString sTemp = sDir + "__" + FileNamePart(m_sReceiveName);
    if (!sDir.IsEmpty())
        TUtCreateFile(sDir, true);
    // Owner read and write are added on both the target and the temporary, so that existing
    // read-only files at those paths can be written.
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
    // The length word is checked against the bytes left in the packet before reading, so a length
    // larger than the packet fails as a protocol error.
    if (nLength > uint32_t(reader.Left()) || !reader.Bytes(int(nLength), pcBytes))
        return _ProtocolError("1006 length beyond its bytes");
    // This unsigned subtraction cannot wrap, because m_nReceivedBytes only grows by chunks that
    // pass this check and is reset with each new announced size.
    if (nLength > m_nReceiveSize - m_nReceivedBytes)
        return _ProtocolError("1006 beyond the announced size");
    if (nLength && m_pReceiveFile->Write(pcBytes, nLength) != int32_t(nLength))
        return _Failure("TUsPatcher: Can not write data to file.\n",
                        GetLabel(TUsLabels::CanNotWriteToDisk.pcKey, TUsLabels::CanNotWriteToDisk.pcDefault));
    m_nReceivedBytes += nLength;
    // The 64-bit product keeps sizes above about 42 MB from overflowing; 3000 of 12000 bytes gives
    // 25. An announced size of zero shows 100, and it completes on a data packet of length 0.
    m_iFilePercent = m_nReceiveSize ? int32_t(uint64_t(m_nReceivedBytes) * 100 / m_nReceiveSize) : 100;
    m_sFileText = FileNamePart(m_sReceiveName) + " (" + TUtString(m_iFilePercent) + "%)";
    m_bFileTextChanged = 1;
    if (m_nReceivedBytes < m_nReceiveSize)
        return true;

    TUsLogLine("TUsPatcher: Receive file %s OK.\n", m_sReceiveName.GetBuffer());
    // The name is taken before reset() closes the temporary file.
    const TUtString sTemp = m_pReceiveFile->GetName();
    m_pReceiveFile.reset();
    // Only the list file received while in STATE_LIST goes to _InstallList. Any other file,
    // including the list name in a later state, is installed as a planned file.
    if (m_iState == STATE_LIST && m_sReceiveName == m_sListFileName)
        return _InstallList(sTemp);
    return _InstallFile(sTemp);
}

// Unpacks the list onto its name, deletes the temporary, builds the plan, then picks the first
// state in this order: launcher, config, patcher, announce, licence, files. A planned launcher
// also cancels the patcher step.
bool TUsPatcher::_InstallList(const TUtString& sTemp)
{
    const TUtString& sName = m_sReceiveName;
    // The gzip reader passes a plain list through unchanged.
    if (!TUsInstallFile(sTemp, sName, true, nullptr))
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

// Tries the name as given, then with every '/' turned into '\\', then the reverse, and returns the
// first form that the server list holds, or empty. For example, "a/b.dat" is also looked up as
// "a\\b.dat".
TUtString TUsPatcher::_FindListKey(const TUtString& sName) const
{
    for (const TUtString& s : {sName, Swapped(sName, '/', '\\'), Swapped(sName, '\\', '/')})
        if (m_serverList.GetValue(s))
            return s;
    return TUtString();
}

// The launcher, the patcher and the patcher configuration, compared by path with either separator,
// always need a check. Otherwise the platform's program-file test decides.
bool TUsPatcher::_MustVerify(const TUtString& sKey, const TUtString& sFile) const
{
    // What runs, or chooses what runs, is checked whatever the configuration says.
    if (SamePath(sKey, m_sLauncherPath) || SamePath(sKey, m_sPatcherPath) ||
        SamePath(sKey, m_sPatcherConfigName))
        return true;
    return plat::IsProgramFile(sFile.GetBuffer());
}

// Looks up the server-list key for the received name, unpacks or copies the temporary onto the
// name, checks the digest when required, records a passing file in the index, saves the index and
// advances the special-file state.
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
    // Digested while unpacked: the installed file is not read back to be checked.
    uint8_t acDigest[16] = {};
    // The digest is filled only in compress mode. The other paths of _VerifyInstalled do not read
    // it.
    if (!TUsInstallFile(sTemp, sName, m_bCompressMode != 0, m_bCompressMode ? acDigest : nullptr))
    {
        TUsLogLine("TUsPatcher: %s file error:  %s.\n", m_bCompressMode ? "UnCompress" : "Copy",
                   sName.GetBuffer());
        m_bStatusChanged = 1;
        m_sStatusText =
            GetLabel(TUsLabels::CanNotWriteFile_.pcKey, TUsLabels::CanNotWriteFile_.pcDefault) + sName;
        return false;
    }
    bool bPassed = true;
    // A file is checked when the configuration asks for it or when _MustVerify requires it. On a
    // failed check the file is queued again. Once MAX_RETRIES is reached the temporary is removed
    // and the run stops with false.
    if (m_iVerifyChecksum || _MustVerify(sKey, sName))
    {
        bPassed = _VerifyInstalled(sKey, acDigest);
        // Asked again by the received name in the protocol's form.
        if (!bPassed && !_QueueRetry(Swapped(sName, '/', '\\')))
        {
            TUtDeleteFile(sTemp, true, true);
            return false;
        }
    }
    TUtDeleteFile(sTemp, true, true);
    // Only a passing file gets its server-list value copied into the index. The index is saved
    // either way, and the result of the save is not checked.
    if (bPassed)
        m_index.SetValue(sKey, *m_serverList.GetValue(sKey));
    SaveIndex();
    _AfterInstall(bPassed);
    m_bRequestPending = 0;
    return true;
}

// Picks one of three checks. Compress mode without verify-on-copy compares the digest taken while
// unpacking. Verify-on-copy unpacks the installed file to "<name>__", digests that copy and
// deletes it. Otherwise the installed file itself is digested.
bool TUsPatcher::_VerifyInstalled(const TUtString& sKey, const uint8_t acDigest[16])
{
    const TUtString& sName = m_sReceiveName;
    bool bPassed;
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
    return bPassed;
}

// Appends the request again at the end of the download list. The counter grows with each retry
// queued; the request is still appended on the call that reaches MAX_RETRIES and returns false.
bool TUsPatcher::_QueueRetry(const TUtString& sRequest)
{
    m_downloadList.push_back(sRequest);
    if (++m_iRetryCount < MAX_RETRIES)
        return true;
    TUsLogError("TUsPatcher Error!!", "re-patch too many files !!");
    return false;
}

// In the launcher, config or patcher state, the matching special file finishes the run only if it
// passed. An announce or licence file needs no pass: it clears its planned flag, then moves to the
// other of the two if it is still planned, else to the files.
void TUsPatcher::_AfterInstall(bool bPassed)
{
    const TUtString& sName = m_sReceiveName;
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

// The local file is digested only when the key is in the list. Otherwise _MatchesList fails it for
// the missing key.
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

// An empty expected digest never matches, so a list entry without a digest always fails the check.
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
