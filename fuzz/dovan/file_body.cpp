// Bytes from a file as the file layer meets them: a compressed body (through a
// descriptor, where sizes are checked against the file's length), binary strings and
// a header on a stream in memory, text words, and the same strings through the file
// cipher. Nothing may crash, hang, or allocate more than the bytes present allow,
// and a compressed body reads back exactly what its first block holds (zlib's own
// reading of it), or nothing with a logged failure.
#include "Utility/TUtCryptFile.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtFormat.h"
#include "Utility/TUtReport.h"
#include "testkit/MemoryFile.h"
#include "testkit/QuietReports.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
int g_iReports = 0;
void Count(int, int, const char*, const char*)
{
    ++g_iReports;
}

void Check(bool b)
{
    if (!b)
        __builtin_trap();
}

// The plain bytes of the first block: u32 packed size, zlib bytes, u32 plain
// size. False when the block is cut short or does not inflate to its size.
bool FirstBlock(const uint8_t* pData, size_t size, std::vector<uint8_t>& plain)
{
    if (size < 4)
        return false;
    const uint32_t uPacked = TUtGetU32(pData);
    if (uPacked == 0 || uint64_t(uPacked) + 8 > size)
        return false;
    const uint32_t uPlain = TUtGetU32(pData + 4 + uPacked);
    if (uPlain > (1u << 24))
        return false;
    plain.assign(uPlain + 1, 0);
    uLongf destLen = uPlain;
    return uncompress(plain.data(), &destLen, pData + 4, uPacked) == Z_OK && destLen == uPlain &&
           (plain.resize(uPlain), true);
}

// Every byte the body gives through Read (a compressed body reads no part of a
// request that passes its end, so the requests shrink towards the end).
std::vector<uint8_t> ReadAll(TUtFile& file)
{
    std::vector<uint8_t> bytes;
    uint8_t ac[4096];
    for (uint32_t uWant = sizeof ac; uWant > 0 && bytes.size() < (1u << 25);)
    {
        if (file.Read(ac, uWant) == uWant)
            bytes.insert(bytes.end(), ac, ac + uWant);
        else
            uWant /= 2;
    }
    return bytes;
}

const int kMaxValues = 64;

// Typed reads until the end; each one consumes bytes or meets the end.
void ReadValues(TUtFile& file)
{
    for (int n = 0; n < kMaxValues && !file.IsEOF(); ++n)
    {
        TUtString s;
        std::string s2;
        int i = 0;
        float f = 0;
        file >> s >> i >> s2 >> f;
    }
}

FILE* MemoryStream(const uint8_t* pData, size_t size)
{
    return fmemopen(const_cast<uint8_t*>(pData), size, "rb");
}

// A stream over a real descriptor holding the bytes.
FILE* DescriptorStream(const uint8_t* pData, size_t size)
{
    return dvtest::MemoryFile(pData, size).Stream();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = (TUtSetReportHook(&Count), true);
    (void)s_bQuiet;
    if (size == 0)
        return 0;

    if (FILE* pFile = DescriptorStream(pData, size))
    {
        g_iReports = 0;
        TUtFile body(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, true);
        const std::vector<uint8_t> read = ReadAll(body);
        std::vector<uint8_t> plain;
        if (g_iReports == 0)
            Check(FirstBlock(pData, size, plain) && read == plain);
        else
            Check(read.empty());
    }
    if (FILE* pFile = DescriptorStream(pData, size))
    {
        TUtFile body(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, true);
        ReadValues(body);
    }
    if (FILE* pFile = MemoryStream(pData, size))
    {
        TUtFile body(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS, true);
        ReadValues(body);
    }
    if (FILE* pFile = MemoryStream(pData, size))
    {
        TUtFile plain(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_READ, true);
        uint32_t uVersion = 0;
        plain.ReadHeader("SCNE", "Lobby", 3, &uVersion);
        ReadValues(plain);
    }
    if (FILE* pFile = MemoryStream(pData, size))
    {
        TUtFile text(pFile, TUtFile::MODE_TEXT | TUtFile::MODE_READ, true);
        ReadValues(text);
    }
    if (FILE* pFile = MemoryStream(pData, size))
    {
        TUtCryptFile crypt("Qm7Pz!rTw9", pFile, TUtFile::MODE_READ, true);
        ReadValues(crypt);
    }
    return 0;
}
