#include "Utility/TUtCompress.h"

#include "Utility/TUtMD5.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtPath.h"
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace
{

const unsigned kBlockSize = 65536;
const unsigned kCompareSize = 1024;

// A gzip stream over a descriptor opened through the file layer (close-on-exec,
// failure seam); closed at the end of its scope unless Close was called.
class GzFile
{
public:
    GzFile(const TUtString& sName, int iFlags, const char* pcMode)
    {
        const std::string sPath = TUtResolveDataPath(sName).GetBuffer();
        if (iFlags & O_WRONLY)
            plat::AddOwnerReadWrite(sPath.c_str());
        const int fd = plat::OpenFile(sPath.c_str(), iFlags, 0666);
        if (fd >= 0 && !(m_gz = gzdopen(fd, pcMode)))
            ::close(fd);
    }
    ~GzFile() { Close(); }
    GzFile(const GzFile&) = delete;
    GzFile& operator=(const GzFile&) = delete;

    explicit operator bool() const { return m_gz != nullptr; }
    gzFile Get() const { return m_gz; }
    // gzread; -1 on an error, a stream cut short included (zlib's reader lets that
    // pass as an end, but a patch file cut short is a damaged one).
    int Read(void* pBuffer, unsigned uSize)
    {
        const int n = gzread(m_gz, pBuffer, uSize);
        int err = Z_OK;
        gzerror(m_gz, &err);
        return err == Z_OK ? n : -1;
    }
    // gzclose's result; Z_OK when nothing was open.
    int Close()
    {
        const int rc = m_gz ? gzclose(m_gz) : Z_OK;
        m_gz = nullptr;
        return rc;
    }

private:
    gzFile m_gz = nullptr;
};

void ReportOpenFailure(const TUtString& sName)
{
    g_Out << "TUtFileCompareEx: gzopen fail for file: " << sName.GetBuffer() << "\n";
}

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Moves the source's plain bytes to the sink in 65536-byte steps; the texts name
// the function that reports.
template <typename Sink>
bool Pump(GzFile& source, const char* pcReadError, const char* pcFinished, Sink write)
{
    std::unique_ptr<char[]> block(new char[kBlockSize]);
    for (;;)
    {
        const int n = source.Read(block.get(), kBlockSize);
        if (n < 0)
        {
            g_Out << pcReadError;
            return false;
        }
        if (n == 0)
        {
            g_Out << pcFinished;
            return true;
        }
        if (!write(block.get(), static_cast<unsigned>(n)))
        {
            g_Out << "TUtCompress::CompressFile: write error!\n";
            return false;
        }
    }
}

} // namespace

bool TUtCompress::CompressFile(const TUtString& sSource, const TUtString& sTarget, bool bBinary)
{
    GzFile source(sSource, O_RDONLY, bBinary ? "rb" : "r");
    if (!source)
    {
        ReportOpenFailure(sSource);
        return false;
    }
    GzFile target(sTarget, O_WRONLY | O_CREAT | O_TRUNC, bBinary ? "wb" : "w");
    if (!target)
    {
        ReportOpenFailure(sTarget);
        return false;
    }
    bool bResult =
        Pump(source, "TUtCompress::CompressFile: gzread error\n ",
             "TUtCompress::CompressFile: compress finished\n",
             [&](const char* p, unsigned n) { return gzwrite(target.Get(), p, n) == static_cast<int>(n); });
    source.Close();
    // The writer's last bytes go out at closing: a failure there is a failed file.
    if (target.Close() != Z_OK && bResult)
    {
        g_Out << "TUtCompress, calling gzclose error\n";
        bResult = false;
    }
    return bResult;
}

namespace
{
// UnCompressFile, digesting the plain bytes on the way when a context is given.
bool UnCompressInto(const TUtString& sSource, const TUtString& sTarget, bool bBinary, TUtMd5Context* pMd5)
{
    GzFile source(sSource, O_RDONLY, bBinary ? "rb" : "r");
    if (!source)
    {
        ReportOpenFailure(sSource);
        return false;
    }
    const std::string sPath = TUtResolveDataPath(sTarget).GetBuffer();
    // Writable again (the descriptor file class makes files read-only); an existing
    // target keeps its other permission bits, its run bits among them.
    plat::AddOwnerReadWrite(sPath.c_str());
    const int fd = plat::OpenFile(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
    {
        ReportOpenFailure(sTarget);
        return false;
    }
    bool bResult = Pump(source, "TUtCompress::UnCompressFile: gzread error\n ",
                        "TUtCompress::UnCompressFile: uncompress finished\n",
                        [fd, pMd5](const char* p, unsigned n)
                        {
                            if (pMd5)
                                TUtMd5Update(pMd5, p, n);
                            return WriteAll(fd, p, n);
                        });
    if (source.Close() != Z_OK)
        g_Out << "TUtCompress, calling gzclose error\n";
    if (::close(fd) != 0 && bResult)
    {
        g_Out << "TUtCompress::CompressFile: write error!\n";
        bResult = false;
    }
    return bResult;
}
} // namespace

bool TUtCompress::UnCompressFile(const TUtString& sSource, const TUtString& sTarget, bool bBinary)
{
    return UnCompressInto(sSource, sTarget, bBinary, nullptr);
}

bool TUtCompress::UnCompressFileDigest(const TUtString& sSource, const TUtString& sTarget,
                                       uint8_t acDigest[16])
{
    TUtMd5Context md5;
    TUtMd5Init(&md5);
    if (!UnCompressInto(sSource, sTarget, true, &md5))
        return false;
    TUtMd5Final(acDigest, &md5);
    return true;
}

bool TUtCompress::Compress(uint8_t* pDest, uint32_t* pDestLength, const uint8_t* pSource,
                           uint32_t uSourceLength)
{
    uLongf destLength = *pDestLength;
    const bool bOK = compress(pDest, &destLength, pSource, uSourceLength) == Z_OK;
    *pDestLength = static_cast<uint32_t>(destLength);
    return bOK;
}

bool TUtCompress::UnCompress(uint8_t* pDest, uint32_t* pDestLength, const uint8_t* pSource,
                             uint32_t uSourceLength)
{
    uLongf destLength = *pDestLength;
    const bool bOK = uncompress(pDest, &destLength, pSource, uSourceLength) == Z_OK;
    *pDestLength = static_cast<uint32_t>(destLength);
    return bOK;
}

bool TUtFileCompareEx(const TUtString& sFirst, const TUtString& sSecond, int /*iFlag*/)
{
    GzFile first(sFirst, O_RDONLY, "rb");
    if (!first)
    {
        ReportOpenFailure(sFirst);
        return false;
    }
    GzFile second(sSecond, O_RDONLY, "rb");
    if (!second)
    {
        ReportOpenFailure(sSecond);
        return false;
    }
    // Per call: two comparisons may run at once.
    char ac1[kCompareSize], ac2[kCompareSize];
    for (;;)
    {
        const int n1 = first.Read(ac1, kCompareSize);
        const int n2 = second.Read(ac2, kCompareSize);
        if (n1 < 0 || n2 < 0)
        {
            g_Out << "TUtFileCompareEx: gzread error\n ";
            return false;
        }
        if (n1 != n2)
        {
            g_Out << "TUtFileCompareEx: file " << sFirst.GetBuffer() << " and file " << sSecond.GetBuffer()
                  << "Size mismatch\n";
            return false;
        }
        if (n1 == 0)
        {
            g_Out << "TUtFileCompareEx: compare finished\n";
            return true;
        }
        if (std::memcmp(ac1, ac2, static_cast<size_t>(n1)) != 0)
            return false;
    }
}
