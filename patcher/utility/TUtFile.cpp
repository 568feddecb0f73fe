/*
 * Wraps a stdio stream that is either read and written directly or, with MODE_COMPRESS, handled as
 * a compressed body through the TUtBody* calls on _Body(). Pending body data is stored as a block
 * by Flush, by SetCompress(false) and by Close. The name constructor resolves and opens the path
 * in _Open and then sets up the body in _SetUp. The stream constructor only runs _SetUp. Locks
 * nest on one thread: public calls take the per-object mutex, and helpers such as _StoreBlock take
 * it again. The plain-size limit is shared by every object.
 */
#include "Utility/TUtFile.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The upper bound SetPlainSizeLimit accepts: 2^30 bytes.
const uint32_t kMaxPlainSizeLimit = 1u << 30;

// Read when rules are built and when bytes are appended. Being atomic, it can be set without
// holding any file's mutex.
std::atomic<uint32_t> s_uPlainSizeLimit{TUtFile::DEFAULT_PLAIN_SIZE_LIMIT};

// The patcher's revision: smaller blocks, a plain-size limit that can be set, a
// block may claim 64 plain bytes beyond what deflate can give, and big bodies are
// reported.
TUtBodyRules BodyRules()
{
    // Built on each call, so a new limit takes effect at the next body open or store of any file.
    return TUtBodyRules{TUtFile::MAX_PACKED_SIZE,
                        TUtFile::GetPlainSizeLimit(),
                        64,
                        TUtFile::BIG_PLAIN_SIZE,
                        TUT_REPORT_KIND_NONE,
                        "TUtFile::_InitCompressData() error !",
                        "TUtFile::_CompressData() error !"};
}

} // namespace

// ---------------------------------------------------------------- life

TUtFile::TUtFile(const TUtString& sName, uint32_t uMode, int32_t iCompressLevel)
    : m_sName(sName), m_pFile(nullptr), m_bOwns(true), m_ulMode(uMode), m_ulPosition(0), m_ulBufSize(0),
      m_iCompressLevel(iCompressLevel), m_pBuffer(nullptr), m_pMutex(TUtCreateMutex()),
      m_bCompressAllowed(true)
{
    TUT_ASSERT(m_pMutex);
    // _Open sets the mode bits and m_pFile, which _SetUp then depends on.
    _Open();
    _SetUp();
}

TUtFile::TUtFile(FILE* pfile, uint32_t uMode, bool bOwnsFile, int32_t iCompressLevel)
    : m_pFile(pfile), m_bOwns(bOwnsFile), m_ulMode(uMode), m_ulPosition(0), m_ulBufSize(0),
      m_iCompressLevel(iCompressLevel), m_pBuffer(nullptr), m_pMutex(TUtCreateMutex()),
      m_bCompressAllowed(true)
{
    TUT_ASSERT(pfile);
    TUT_ASSERT(m_pMutex);
    // A stream not opened for writing is marked as read. The stream is closed on Close only when
    // bOwnsFile was given.
    if (!_IsWriting())
        m_ulMode |= MODE_READ;
    _SetUp();
}

TUtFile::~TUtFile()
{
    // Close runs first because it locks the mutex and may store a final block from the buffer.
    Close();
    std::free(m_pBuffer);
    delete m_pMutex;
}

void TUtFile::_Open()
{
    // Append takes precedence over write. "a+" keeps existing contents, while "w+" truncates them.
    std::string sMode = "r";
    if ((m_ulMode & MODE_APPEND) == MODE_APPEND)
        sMode = "a+";
    else if (_IsWriting())
        sMode = "w+";
    else
        m_ulMode |= MODE_READ;
    if (IsBinary())
        sMode += 'b';
    else
        m_ulMode |= MODE_TEXT;
    // With no name, no stream is opened. _SetUp then does nothing, and every call behaves as on a
    // closed file.
    if (m_sName.IsEmpty())
        return;

    const TUtString sPath = TUtResolveDataPath(m_sName);
    m_pFile = plat::OpenStream(sPath.GetBuffer(), sMode.c_str());
    if (!m_pFile)
    {
        // Whatever the mode: a missing folder is made, and the open tried once more.
        const TUtPath path(sPath, true);
        if (!path.GetDir().IsEmpty())
        {
            TUtCreateFile(path.GetDirectory(), true);
            m_pFile = plat::OpenStream(sPath.GetBuffer(), sMode.c_str());
        }
    }
    if (!m_pFile)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TUtFile::TUtFile()", "open file %s Fail!",
                  m_sName.GetBuffer());
        // Compression is dropped so the mode does not describe a body that was never opened.
        m_ulMode &= ~uint32_t(MODE_COMPRESS);
    }
}

void TUtFile::_SetUp()
{
    // If the body cannot be set up, the stream is closed when owned and forgotten otherwise, so
    // the object acts as not open.
    if (!m_pFile || _InitCompressData())
        return;
    _SetMutex lock(m_pMutex);
    if (m_bOwns)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    _FreeBuffer();
}

void TUtFile::_FreeBuffer()
{
    TUtBodyFree(_Body());
}

void TUtFile::Close()
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile)
        return;
    if (m_bOwns || _IsWriting())
    {
        // A block the disk refuses is reported; only running out of memory while
        // compressing is a fault of the program.
        const bool bOK = _StoreBlock(true) != TUT_STORE_COMPRESS_FAILED;
        TUT_ASSERT(bOK);
    }
    if (m_bOwns)
        std::fclose(m_pFile);
    else if (_IsWriting())
        std::fflush(m_pFile);
    m_pFile = nullptr;
    _FreeBuffer();
}

void TUtFile::SetPlainSizeLimit(uint32_t uLimit)
{
    // Out-of-range values are clamped. For example, 0 becomes BIG_PLAIN_SIZE + 1 and 2^31 becomes
    // 2^30.
    s_uPlainSizeLimit.store(std::clamp<uint32_t>(uLimit, BIG_PLAIN_SIZE + 1, kMaxPlainSizeLimit));
}

uint32_t TUtFile::GetPlainSizeLimit()
{
    return s_uPlainSizeLimit.load();
}

// ---------------------------------------------------------------- compressed body

bool TUtFile::_InitCompressData()
{
    _SetMutex lock(m_pMutex);
    // Plain files need no body. For compressed ones, TUtBodyOpen prepares the body in the reading
    // or writing direction.
    return !_IsCompressed() || TUtBodyOpen(_Body(), m_pFile, IsBinary(), _IsWriting(), BodyRules());
}

bool TUtFile::_CompressData(bool bFinal)
{
    // Only TUT_STORE_OK counts as success here.
    return _StoreBlock(bFinal) == TUT_STORE_OK;
}

TUtStoreResult TUtFile::_StoreBlock(bool bFinal)
{
    _SetMutex lock(m_pMutex);
    // This is a no-op that reports success for closed, reading or uncompressed files, so Close and
    // Flush can call it without checking.
    if (!m_pFile || !_IsWriting() || !_IsCompressed())
        return TUT_STORE_OK;
    return TUtBodyStore(_Body(), m_pFile, bFinal, m_iCompressLevel, BodyRules(), m_sName.GetBuffer());
}

int64_t TUtFile::_BytesLeft()
{
    _SetMutex lock(m_pMutex);
    if (_IsReadingBody())
        return int64_t(m_ulBufSize) - m_ulPosition;
    return _StreamBytesLeft();
}

int64_t TUtFile::_StreamBytesLeft()
{
    if (!m_pFile)
        return 0;
    // The flush sends stdio's buffered writes to the file before it is measured.
    if (_IsWriting())
        std::fflush(m_pFile);
    return plat::StreamBytesLeft(m_pFile);
}

// ---------------------------------------------------------------- bytes

uint32_t TUtFile::Read(void* pBuffer, uint32_t uSize)
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile || uSize == 0)
        return 0;
    if (!_IsCompressed())
        return static_cast<uint32_t>(std::fread(pBuffer, 1, uSize, m_pFile));
    // No partial reads; a body being written is not read.
    return _IsWriting() ? 0 : TUtBodyTake(_Body(), pBuffer, uSize);
}

uint32_t TUtFile::Write(const void* pBuffer, uint32_t uSize)
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile || uSize == 0)
        return 0;
    if (!_IsCompressed())
        return static_cast<uint32_t>(std::fwrite(pBuffer, 1, uSize, m_pFile));
    // Writes to a compressed body go to memory within the current plain-size limit. A compressed
    // file opened for reading takes no writes.
    return _IsWriting() ? TUtBodyAppend(_Body(), pBuffer, uSize, GetPlainSizeLimit()) : 0;
}

// ---------------------------------------------------------------- other operations

bool TUtFile::IsEOF() const
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile)
        return true;
    // For a body being read, end of file is reached when the position reaches the buffered size,
    // not at the stream's end.
    if (_IsReadingBody())
        return m_ulPosition >= m_ulBufSize;
    return std::feof(m_pFile) != 0;
}

bool TUtFile::Flush()
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile)
        return false;
    const TUtStoreResult stored = _StoreBlock(false);
    const bool bCompressOK = stored != TUT_STORE_COMPRESS_FAILED;
    TUT_ASSERT(bCompressOK);
    // True only when both the block store and the stdio flush succeed.
    return std::fflush(m_pFile) == 0 && stored == TUT_STORE_OK;
}

bool TUtFile::SetCompress(bool bOn)
{
    _SetMutex lock(m_pMutex);
    // Text files and closed files cannot change their compression.
    if ((m_ulMode & MODE_TEXT) == MODE_TEXT || !m_pFile)
        return false;
    if (bOn && !_IsCompressed())
    {
        if (!m_bCompressAllowed)
            return false;
        m_ulMode |= MODE_COMPRESS;
        const bool bInitCompressOK = _InitCompressData();
        if (!bInitCompressOK)
        {
            // A block that cannot be read leaves the file as it was.
            m_ulMode &= ~uint32_t(MODE_COMPRESS);
            _FreeBuffer();
        }
        return bInitCompressOK;
    }
    if (!bOn && _IsCompressed())
    {
        // Turning compression off stores the final block, then frees the buffer and clears the
        // flag even if the store failed. The result reports the store.
        const TUtStoreResult stored = _StoreBlock(true);
        const bool bCompressOK = stored != TUT_STORE_COMPRESS_FAILED;
        TUT_ASSERT(bCompressOK);
        _FreeBuffer();
        m_ulMode &= ~uint32_t(MODE_COMPRESS);
        return stored == TUT_STORE_OK;
    }
    return true;
}

bool TUtFile::SeekBegin(int32_t iOffset)
{
    _SetMutex lock(m_pMutex);
    // Seeks move only the stdio stream. A body's read position m_ulPosition is left as it is.
    return m_pFile && std::fseek(m_pFile, iOffset, SEEK_SET) == 0;
}

bool TUtFile::SeekCurrent(int32_t iOffset)
{
    _SetMutex lock(m_pMutex);
    return m_pFile && std::fseek(m_pFile, iOffset, SEEK_CUR) == 0;
}

bool TUtFile::SeekEnd(int32_t iOffset)
{
    _SetMutex lock(m_pMutex);
    return m_pFile && std::fseek(m_pFile, iOffset, SEEK_END) == 0;
}

uint32_t TUtFile::GetFileSize() const
{
    _SetMutex lock(m_pMutex);
    // 0xFFFFFFFF means "no size". Real sizes are capped at 0xFFFFFFFE so they never equal it; a 5
    // GiB file reports 0xFFFFFFFE.
    if (!m_pFile)
        return 0xFFFFFFFFu;
    struct stat st;
    const int fd = ::fileno(m_pFile);
    if (fd < 0 || ::fstat(fd, &st) != 0)
    {
        g_Out << "Get filesize error\n";
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFEu));
}

void TUtFile::SkipBlanks()
{
    _SetMutex lock(m_pMutex);
    if (m_pFile)
        TUtSkipBlanks(m_pFile);
}

void TUtFile::Printf(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    // Formatting goes through TUtWriteFormatted on this object; Printf itself takes no lock.
    TUtWriteFormatted(*this, pcFormat, args);
    va_end(args);
}

// ---------------------------------------------------------------- value stream

void TUtFile::_WriteText(const char* p, size_t n)
{
    _SetMutex lock(m_pMutex);
    // Text is written straight to the stream, bypassing any compressed body.
    if (m_pFile && n > 0)
        std::fwrite(p, 1, n, m_pFile);
}

bool TUtFile::_ReadWord(std::string& s)
{
    _SetMutex lock(m_pMutex);
    return m_pFile && TUtReadWord(m_pFile, s);
}

int TUtFile::_ReadChar()
{
    _SetMutex lock(m_pMutex);
    return m_pFile ? std::fgetc(m_pFile) : EOF;
}
