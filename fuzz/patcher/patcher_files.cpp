// Bytes from a file as the patcher's file layer meets them: a compressed body
// (through a descriptor, where sizes are checked against the file's length, and
// through a stream in memory), then the same bytes as a received patch file that is
// decompressed, compressed and compared. Nothing may crash, hang, or allocate more
// than the bytes present allow; what decompresses must compare equal to its source.
#include "Utility/TUtCompress.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtReport.h"
#include "testkit/MemoryFile.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
const int kMaxValues = 64;

// Typed reads until the end; each one consumes bytes or meets the end.
void ReadValues(TUtFile& file)
{
    for (int n = 0; n < kMaxValues && !file.IsEOF(); ++n)
    {
        TUtString s;
        int i = 0;
        char ac[16];
        file >> s >> i;
        file.Read(ac, sizeof(ac));
    }
}

// The name that opens a file in memory, as the name-taking functions want it.
TUtString NameOf(const dvtest::MemoryFile& file)
{
    return TUtString(file.Name().c_str());
}

// Starts with the gzip magic: reading it through gzip would unpack it again.
bool LooksGzipped(const dvtest::MemoryFile& file)
{
    return file.StartsWith("\x1F\x8B", 2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = (TUtSetReportHook(&dvtest::QuietReport), freopen("/dev/null", "w", stdout), true);
    (void)s_bQuiet;

    dvtest::MemoryFile source(pData, size);
    if (!source.IsOpen())
        return 0;
    if (FILE* pFile = source.Stream())
    {
        TUtFile body(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, true);
        ReadValues(body);
    }
    if (size > 0)
        if (FILE* pFile = fmemopen(const_cast<uint8_t*>(pData), size, "rb"))
        {
            TUtFile body(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, true);
            ReadValues(body);
        }

    dvtest::MemoryFile plain(nullptr, 0);
    if (TUtCompress::UnCompressFile(NameOf(source), NameOf(plain)) && !LooksGzipped(plain) &&
        !TUtFileCompareEx(NameOf(source), NameOf(plain)))
        __builtin_trap(); // decompressed bytes that differ from their source
    dvtest::MemoryFile packed(nullptr, 0);
    if (TUtCompress::CompressFile(NameOf(source), NameOf(packed)) &&
        !TUtFileCompareEx(NameOf(source), NameOf(packed)))
        __builtin_trap();
    return 0;
}
