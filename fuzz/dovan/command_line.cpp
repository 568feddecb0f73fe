// The main object's command line: the input as one text and, split at its
// zero bytes, as an argument list. The argument table stays within its 128
// rows of 254 characters, every argument kept is a prefix of its input, and
// the program name is never empty.
#include "Main/TMnMain.h"
#include "Utility/TUtReport.h"
#include "testkit/QuietReports.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Check(const TMnMain& kMain)
{
    if (kMain.GetArgCount() > TMnMain::TMN_MAX_ARGS || kMain.GetProgramName().GetLength() == 0)
        __builtin_trap();
    for (int i = 0; i < kMain.GetArgCount(); ++i)
    {
        if (kMain.GetArg(i).GetLength() > TMnMain::TMN_MAX_ARG_LENGTH)
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TUtSetReportHook(&dvtest::QuietReport);
    const std::string sInput(reinterpret_cast<const char*>(data), size);

    {
        TMnMain kMain(TMnVersion(1, 0, 0, 0, ""));
        kMain.Init(TUtString(sInput.c_str()), false, false, false, false);
        Check(kMain);
    }

    std::vector<std::string> vecArgs;
    size_t uStart = 0;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || data[i] == 0)
        {
            vecArgs.push_back(sInput.substr(uStart, i - uStart));
            uStart = i + 1;
        }
    }
    std::vector<const char*> vecArgv;
    for (const std::string& s : vecArgs)
        vecArgv.push_back(s.c_str());
    TMnMain kMain(TMnVersion(1, 0, 0, 0, ""));
    kMain.Init(int(vecArgv.size()), vecArgv.data(), false, false, false, false);
    Check(kMain);
    for (int i = 0; i < kMain.GetArgCount(); ++i)
    {
        if (std::strncmp(kMain.GetArg(i).GetBuffer(), vecArgv[size_t(i)],
                         size_t(kMain.GetArg(i).GetLength())) != 0)
            __builtin_trap();
    }
    return 0;
}
