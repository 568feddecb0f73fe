// The plain body of a call-stack file (.er), as the crash reporter's loader and
// the viewer meet it once the file layer has unpacked it: string items, the fault
// record and context, frame marks and frame records. Nothing may crash, hang, or
// allocate more than the bytes present allow.
#include "Utility/TUtCrashReport.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "testkit/MemoryFile.h"
#include "testkit/QuietReports.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
// The bytes as one compressed block of the file layer, behind a descriptor.
FILE* PackedStream(const uint8_t* pData, size_t size)
{
    uLongf packed = compressBound(size);
    std::vector<uint8_t> block(packed + 8);
    if (compress2(block.data() + 4, &packed, pData, size, Z_DEFAULT_COMPRESSION) != Z_OK)
        return nullptr;
    for (int i = 0; i < 4; ++i)
    {
        block[i] = static_cast<uint8_t>(packed >> (8 * i));
        block[4 + packed + i] = static_cast<uint8_t>(size >> (8 * i));
    }
    return dvtest::MemoryFile(block.data(), packed + 8).Stream();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = []
    {
        TUtSetReportHook(&dvtest::QuietReport);
        debug_out.SetConsoleOutput(false);
        debug_out.SetFileOutput(false, true);
        debug_out.SetDisplayHandler(nullptr);
        return true;
    }();
    (void)s_bQuiet;
    FILE* pFile = PackedStream(pData, size);
    if (!pFile)
        return 0;
    TUtFile file(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, true);
    _TUtBugReport report;
    if (!report.Load(file, "fuzz.er"))
        return 0;
    TUtString sText, sReport;
    for (int i = 0; i < _TUtBugReport::MAX_FRAMES && report.GetFrame(i); ++i)
    {
        char acLine[_TUtBugReport::STACK_TEXT_SIZE];
        _TUtBugReport::GetFrameText(report.GetFrame(i), acLine, sizeof(acLine));
        sText += acLine;
    }
    _TUtBugReport::BuildReport(report.GetAssertion().GetBuffer(), nullptr, nullptr, nullptr,
                               sText.GetBuffer(), report.GetLogTail().GetBuffer(), sReport, false, false,
                               false);
    return 0;
}
