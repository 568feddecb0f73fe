// Table text files as they come: any bytes. Nothing may crash, hang or allocate
// by a declared size alone. A file that reads and can be written as text must
// read back to the same tables.
#include "Utility/TUtReport.h"
#include "table_same.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = dvtest::SilenceReports();
    (void)s_bQuiet;
    if (size == 0)
        return 0;
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), size, "r");
    if (!pIn)
        return 0;
    TUtTable table;
    const bool bRead = table.ReadText(pIn);
    std::fclose(pIn);
    if (!bRead)
        return 0;

    char* pcText = nullptr;
    size_t textSize = 0;
    FILE* pOut = open_memstream(&pcText, &textSize);
    const bool bWritten = table.WriteText(pOut);
    std::fclose(pOut);
    if (bWritten && textSize > 0)
    {
        FILE* pBack = fmemopen(pcText, textSize, "r");
        TUtTable back;
        TableCheck(back.ReadText(pBack));
        std::fclose(pBack);
        TableCheckSame(table, back);
    }
    std::free(pcText);
    return 0;
}
