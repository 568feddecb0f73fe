// Bytes from a file as the patcher's file layer meets them: a compressed body
// (through a descriptor, where sizes are checked against the file's length, and
// through a stream in memory), then the same bytes as a received patch file that is
// decompressed, compressed and compared. Nothing may crash, hang, or allocate more
// than the bytes present allow; what decompresses must compare equal to its source.
#include "Utility/TUtCompress.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtReport.h"

#include <fcntl.h>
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
        int i = 0;
        char ac[16];
        file >> s >> i;
        file.Read(ac, sizeof(ac));
    }
}

// A file in memory, named by its descriptor so that the name-taking functions open it.
class MemFile
{
public:
    MemFile(const uint8_t* pData, size_t size) : m_fd(memfd_create("patcher_files", MFD_CLOEXEC))
    {
        if (m_fd >= 0 && size > 0 && write(m_fd, pData, size) != static_cast<ssize_t>(size))
            Close();
    }
    ~MemFile() { Close(); }
    bool IsOpen() const { return m_fd >= 0; }
    TUtString Name() const { return TUtString(("/proc/self/fd/" + std::to_string(m_fd)).c_str()); }
    FILE* Stream() const
    {
        const int fd = open(Name().GetBuffer(), O_RDONLY | O_CLOEXEC);
        FILE* pFile = fd >= 0 ? fdopen(fd, "rb") : nullptr;
        if (fd >= 0 && !pFile)
            close(fd);
        return pFile;
    }
    // Starts with the gzip magic: reading it through gzip would unpack it again.
    bool LooksGzipped() const
    {
        uint8_t ac[2] = {0, 0};
        return pread(m_fd, ac, 2, 0) == 2 && ac[0] == 0x1F && ac[1] == 0x8B;
    }

private:
    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    int m_fd;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = (TUtSetReportHook(&Quiet), freopen("/dev/null", "w", stdout), true);
    (void)s_bQuiet;

    MemFile source(pData, size);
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

    MemFile plain(nullptr, 0);
    if (TUtCompress::UnCompressFile(source.Name(), plain.Name()) && !plain.LooksGzipped() &&
        !TUtFileCompareEx(source.Name(), plain.Name()))
        __builtin_trap(); // decompressed bytes that differ from their source
    MemFile packed(nullptr, 0);
    if (TUtCompress::CompressFile(source.Name(), packed.Name()) &&
        !TUtFileCompareEx(source.Name(), packed.Name()))
        __builtin_trap();
    return 0;
}
