// Bytes from a file as the file layer meets them: a compressed body (through a
// descriptor, where sizes are checked against the file's length), binary strings and
// a header on a stream in memory, text words, and the same strings through the file
// cipher. Nothing may crash, hang, or allocate more than the bytes present allow.
#include "Utility/TUtCryptFile.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtReport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
void Quiet(int, int, const char*, const char*) {}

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
    const int fd = memfd_create("file_body", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (write(fd, pData, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0)
    {
        close(fd);
        return nullptr;
    }
    FILE* pFile = fdopen(fd, "rb");
    if (!pFile)
        close(fd);
    return pFile;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = (TUtSetReportHook(&Quiet), true);
    (void)s_bQuiet;
    if (size == 0)
        return 0;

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
