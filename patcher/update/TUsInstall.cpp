/*
 * Installs a file through a staging copy beside the target. The source is copied or unpacked into
 * the staging name, marked runnable, synced to disk and then renamed over the target. The first
 * step that fails names itself in the log line. The staging file is then removed, so the target
 * keeps its old contents.
 */
#include "update/TUsInstall.h"

#include "update/TUsLog.h"

#include "Utility/TUtCompress.h"
#include "Utility/TUtFileSystem.h"
#include "Utility/TUtPath.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{
// Writes the file's bytes through to the disk: after a crash of the machine the
// rename never shows a name whose bytes were lost.
bool FlushToDisk(const std::string& sPath)
{
    const int fd = plat::OpenFile(sPath.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    const int iError = errno;
    ::close(fd);
    // errno is restored after close, so the caller's strerror reports the fsync error and not one
    // that close may have set.
    errno = iError;
    return rc == 0;
}
} // namespace

TUtString TUsStagingName(const TUtString& sTarget)
{
    const std::string s = sTarget.GetBuffer();
    const size_t i = s.find_last_of("/\\");
    // Example: "data/a.bin" becomes "data/__a.bin.new", and a bare "a.bin" becomes "__a.bin.new".
    const size_t nName = i == std::string::npos ? 0 : i + 1;
    return TUtString((s.substr(0, nName) + "__" + s.substr(nName) + ".new").c_str());
}

bool TUsInstallFile(const TUtString& sSource, const TUtString& sTarget, bool bCompressed, uint8_t* pDigest)
{
    const TUtString sStage = TUsStagingName(sTarget);
    // A staging file a killed run left behind is overwritten.
    const std::string sStagePath = TUtResolveDataPath(sStage).GetBuffer();
    // Owner read and write bits are added first, so a read-only staging file left from an earlier
    // run can still be overwritten.
    plat::AddOwnerReadWrite(sStagePath.c_str());
    const bool bWritten = !bCompressed ? TUtCopyFile(sSource, sStage, true)
                          : pDigest    ? TUtCompress::UnCompressFileDigest(sSource, sStage, pDigest)
                                       : TUtCompress::UnCompressFile(sSource, sStage);
    const char* pcFailed = nullptr;
    if (!bWritten)
        pcFailed = bCompressed ? "unpack" : "copy";
    else
    {
        plat::MarkProgramRunnable(sStagePath.c_str());
        if (!FlushToDisk(sStagePath))
            pcFailed = "flush";
        else if (plat::RenamePath(sStagePath.c_str(), TUtResolveDataPath(sTarget).GetBuffer()) != 0)
            pcFailed = "rename";
    }
    if (!pcFailed)
        return true;
    // The errno text is added only when the bytes were written, that is for a flush or rename
    // failure, where errno comes from those calls.
    const std::string sWhy = bWritten ? std::string(" (") + std::strerror(errno) + ")" : std::string();
    TUsLogLine("TUsPatcher: can't %s %s%s; %s stays as it was.\n", pcFailed, sStage.GetBuffer(), sWhy.c_str(),
               sTarget.GetBuffer());
    // The write bit is granted again before removal, because MarkProgramRunnable may have run on
    // the staging file.
    plat::AddOwnerReadWrite(sStagePath.c_str());
    plat::RemoveFile(sStagePath.c_str());
    return false;
}
