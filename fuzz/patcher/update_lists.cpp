// Outside input of the update client: the text of client.ini (before the first
// NUL byte) and a server patch list (the rest) as the list build meets them, and
// the same bytes as a received command payload. Planned keys must be sound
// relative paths that the list holds with another digest than the index, the
// count must match the plan, and a command read back must rebuild to the bytes
// it was read from.
#include "update/TSvCommandAgent.h"
#include "update/TUsListFile.h"
#include "update/TUsLog.h"
#include "update/TUsPatcherData.h"

#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <ftw.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{
void QuietLog(int, const char*, const char*) {}

std::string s_sDir;

int Remove(const char* pcPath, const struct stat*, int, struct FTW* pFtw)
{
    if (pFtw->level > 0)
        ::remove(pcPath);
    return 0;
}

void CheckCommand(const uint8_t* pcData, size_t nSize)
{
    TSvCommandReader reader(pcData, int(nSize));
    uint32_t an[3];
    TUtString sText;
    if (!reader.Word(an[0]) || !reader.Word(an[1]) || !reader.Word(an[2]) || !reader.Text(sText))
        return;
    std::unique_ptr<TNwPacket> pBuilt(TSvBuildCommand(an, 3, sText.GetBuffer()));
    if (!pBuilt)
        std::abort();
    // The rebuilt payload is the read prefix with the NUL's three zero bytes.
    const size_t nRead = size_t(12 + sText.GetLength() + 1);
    if (std::memcmp(pBuilt->Payload(), pcData, nRead) != 0)
        std::abort();
    TSvCommandReader again(*pBuilt);
    uint32_t n;
    TUtString s;
    if (!again.Word(n) || n != an[0] || !again.Word(n) || !again.Word(n) || !again.Text(s) || !(s == sText) ||
        again.Left() != 0)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TUtSetReportHook(&dvtest::QuietReport);
    TUsSetLogHook(&QuietLog);
    static dvtest::ScratchFolder s_scratch("dv_fuzz_lists"); // removed when the run ends
    if (s_scratch.Path().empty())
        std::abort();
    s_sDir = s_scratch.Path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pcData, size_t nSize)
{
    const uint8_t* pNul = static_cast<const uint8_t*>(std::memchr(pcData, 0, nSize));
    const size_t nIni = pNul ? size_t(pNul - pcData) : nSize;
    const std::string sIni(reinterpret_cast<const char*>(pcData), nIni);
    const int iSp = TUsSpnumberOf(sIni);
    if (iSp != TUsSpnumberOf(sIni))
        std::abort();

    // The list build works in the current folder: the scratch one for this input
    // (the fuzzer's own paths and artifacts stay relative to where it started).
    char acOld[4096];
    if (!::getcwd(acOld, sizeof(acOld)) || ::chdir(s_sDir.c_str()) != 0)
        std::abort();
    const std::string sList =
        pNul ? std::string(reinterpret_cast<const char*>(pNul + 1), nSize - nIni - 1) : sIni;
    if (FILE* pFile = std::fopen("nupdate.log", "wb"))
    {
        std::fwrite(sList.data(), 1, sList.size(), pFile);
        std::fclose(pFile);
    }
    TUsPatcherData data;
    data.m_sGameId = (iSp & 1) ? "1000" : "";
    data.m_bForceUpdateGames = (iSp & 2) != 0;
    data.m_iPlannedClass = (iSp & 4) ? 1 : 0;
    data.m_index.SetValue("a.txt", "00000000000000000000000000000000,0");
    data.BuildDownloadList();
    if (data.m_iPlannedCount != int(data.m_downloadList.size()))
        std::abort();
    for (const TUtString& sKey : data.m_downloadList)
    {
        if (plat::CheckRelativePath(sKey.GetBuffer()) != plat::PathFault::None)
            std::abort();
        // A label without a value is planned too: its empty digest is not the index's.
        if (!data.m_serverList.SelectLabel(sKey) ||
            TUsValueDigest(data.m_serverList.GetValue(sKey)) == TUsValueDigest(data.m_index.GetValue(sKey)))
            std::abort();
    }
    // Nothing is made outside the scratch folder: it is emptied for the next input.
    ::nftw(s_sDir.c_str(), &Remove, 16, FTW_DEPTH | FTW_PHYS);
    if (::chdir(acOld) != 0)
        std::abort();

    CheckCommand(pcData, nSize);
    return 0;
}
