// Bytes from a file as a string list loads them (tagged binary or lines). What
// loads must save in binary form and load back as the same texts.
#include "Utility/TUtStringList.h"
#include "testkit/MemoryFile.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstring>

namespace
{
bool Same(const TUtStringList& a, const TUtStringList& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        if (a.Get(i).GetLength() != b.Get(i).GetLength() ||
            memcmp(a.Get(i).GetBuffer(), b.Get(i).GetBuffer(), static_cast<size_t>(a.Get(i).GetLength())) !=
                0)
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = dvtest::SilenceReports();
    (void)s_bQuiet;

    dvtest::MemoryFile source(pData, size);
    if (!source.IsOpen())
        return 0;
    TUtStringList list;
    if (!list.Load(source.Name().c_str()))
        __builtin_trap(); // Load succeeds whatever it reads
    // No text can take more bytes than the file had.
    if (static_cast<size_t>(list.GetCount()) > size)
        __builtin_trap();

    dvtest::MemoryFile saved(nullptr, 0);
    list.Save(saved.Name().c_str(), true);
    TUtStringList back;
    back.Load(saved.Name().c_str());
    if (!Same(list, back))
        __builtin_trap();
    return 0;
}
