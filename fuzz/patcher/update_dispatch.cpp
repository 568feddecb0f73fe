// Received command payloads as the update run dispatches them, in every state:
// the first byte picks the state, then each payload is a 16-bit length and its
// bytes. A refused payload leaves the state as it was, a file's bytes never pass
// its announced size, and nothing is made outside the scratch folder.
#include "update/TUsLog.h"
#include "update/TUsPatcher.h"

#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void QuietLog(int, const char*, const char*) {}

std::string s_sDir;

class FuzzRun : public TUsPatcher
{
public:
    // No configuration: no connection is tried.
    FuzzRun() : TUsPatcher(TUtString("./no_such.cfg")) {}
    using TUsPatcher::_SetState;
};

const int32_t kStates[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 1111};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TUtSetReportHook(&dvtest::QuietReport);
    TUsSetLogHook(&QuietLog);
    static dvtest::ScratchFolder s_scratch("dv_fuzz_dispatch");
    if (s_scratch.Path().empty())
        std::abort();
    s_sDir = s_scratch.Path() + "/inst";
    if (::mkdir(s_sDir.c_str(), 0700) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pcData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    char acOld[4096];
    if (!::getcwd(acOld, sizeof(acOld)) || ::chdir(s_sDir.c_str()) != 0)
        std::abort();
    {
        FuzzRun run;
        run.m_serverList.SetValue("a.txt", "0CC175B9C0F1B6A831C399E269772661,0");
        run.m_serverList.SetValue("d/b.txt", "short,0");
        run._SetState(kStates[pcData[0] % (sizeof kStates / sizeof kStates[0])]);
        size_t i = 1;
        while (i + 2 <= nSize)
        {
            const size_t n = std::min<size_t>(pcData[i] | (pcData[i + 1] << 8), nSize - i - 2);
            const int32_t iBefore = run.GetState();
            const bool bGoOn = run.Dispatch(pcData + i + 2, int(n));
            if (!bGoOn && run.GetState() != iBefore)
                std::abort();
            if (run.GetReceivedBytes() > run.GetReceiveSize())
                std::abort();
            i += 2 + n;
        }
    }
    // Anything made stays below inst/: beside it the scratch folder holds nothing.
    if (::chdir(acOld) != 0)
        std::abort();
    dvtest::RemoveTree(s_sDir);
    if (::mkdir(s_sDir.c_str(), 0700) != 0)
        std::abort();
    std::vector<plat::DirEntry> entries;
    if (!plat::ListDirectory(s_sDir.substr(0, s_sDir.rfind('/')), entries) || entries.size() != 1)
        std::abort();
    return 0;
}
