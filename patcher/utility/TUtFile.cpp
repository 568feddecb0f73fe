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

// deflate packs at most 1032 plain bytes into one byte; beyond that (and a
// little for the stream's own bytes) a plain size is a lie.
const uint64_t kMaxInflateRatio = 1032;
const uint64_t kInflateSlack = 64;
const uint32_t kMaxPlainSizeLimit = 1u << 30;

const uint32_t kInitialBufSize = 1024;
const uint32_t kKeepBufSize = 16384;

std::atomic<uint32_t> s_uPlainSizeLimit{TUtFile::DEFAULT_PLAIN_SIZE_LIMIT};

enum
{
    STORE_OK,
    STORE_COMPRESS_FAILED,
    STORE_FAILED,
};

void ReportBody(const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TUtFile::_InitCompressData() error !", "%s",
              pcText);
}

void ReportStore(const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TUtFile::_CompressData() error !", "%s", pcText);
}

void PutU32(uint8_t* p, uint32_t u)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\n' || c == '\r';
}

} // namespace

// ---------------------------------------------------------------- life

TUtFile::TUtFile(const TUtString& sName, uint32_t uMode, int32_t iCompressLevel)
    : m_sName(sName), m_pFile(nullptr), m_bOwns(true), m_ulMode(uMode), m_ulPosition(0), m_ulBufSize(0),
      m_iCompressLevel(iCompressLevel), m_pBuffer(nullptr), m_pMutex(TUtCreateMutex()),
      m_bCompressAllowed(true)
{
    TUT_ASSERT(m_pMutex);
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
    if (!_IsWriting())
        m_ulMode |= MODE_READ;
    _SetUp();
}

TUtFile::~TUtFile()
{
    Close();
    std::free(m_pBuffer);
    delete m_pMutex;
}

void TUtFile::_Open()
{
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
        m_ulMode &= ~uint32_t(MODE_COMPRESS);
    }
}

void TUtFile::_SetUp()
{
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
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_ulPosition = 0;
    m_ulBufSize = 0;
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
        const bool bOK = _StoreBlock(true) != STORE_COMPRESS_FAILED;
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
    if (!_IsCompressed())
        return true;
    if (!IsBinary())
    {
        ReportBody("Compress mode must with binary mode !");
        return false;
    }
    if (!m_pFile)
        return false;
    _FreeBuffer();
    if (_IsWriting())
    {
        m_pBuffer = static_cast<uint8_t*>(std::malloc(kInitialBufSize));
        m_ulBufSize = m_pBuffer ? kInitialBufSize : 0;
        return m_pBuffer != nullptr;
    }

    const int64_t left = _StreamBytesLeft();
    uint8_t acSize[4];
    const size_t got = std::fread(acSize, 1, 4, m_pFile);
    if (got == 0 && std::feof(m_pFile))
        return true; // an empty file: an empty body
    if (got != 4)
    {
        ReportBody("read src. buffer fail !");
        return false;
    }
    const uint32_t packed = GetU32(acSize);
    if (packed >= MAX_PACKED_SIZE)
    {
        ReportBody("data too huge!! perhaps the data is wrong !!");
        return false;
    }
    // The packed bytes and the plain size must be there before anything is allocated.
    std::vector<uint8_t> src;
    if (packed == 0 || (left >= 0 && uint64_t(packed) + 8 > uint64_t(left)) ||
        !plat::ReadStreamBytes(m_pFile, src, packed) || std::fread(acSize, 1, 4, m_pFile) != 4)
    {
        ReportBody("read src. buffer fail !");
        return false;
    }
    const uint32_t plain = GetU32(acSize);
    if (plain > packed * kMaxInflateRatio + kInflateSlack || plain > GetPlainSizeLimit())
    {
        ReportBody("data too huge!! perhaps the data is wrong !!");
        return false;
    }
    uint8_t* pPlain = static_cast<uint8_t*>(std::malloc(size_t(plain) + 20));
    uLongf plainLen = uLongf(plain) + 20;
    if (!pPlain || uncompress(pPlain, &plainLen, src.data(), packed) != Z_OK)
    {
        ReportBody("Uncompress Data fail !");
        std::free(pPlain);
        return false;
    }
    if (plain > BIG_PLAIN_SIZE)
        ReportBody("Uncompress Data to big !!");
    if (plainLen != plain)
    {
        ReportBody("Uncompress Data inconsistant !!");
        std::free(pPlain);
        return false;
    }
    m_pBuffer = pPlain;
    m_ulBufSize = plain;
    m_ulPosition = 0;
    return true;
}

bool TUtFile::_CompressData(bool bFinal)
{
    return _StoreBlock(bFinal) == STORE_OK;
}

int TUtFile::_StoreBlock(bool bFinal)
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile || !_IsWriting() || !_IsCompressed() || m_ulPosition == 0)
        return STORE_OK;
    // The block in one piece: packed size, packed bytes, plain size.
    uLongf packed = compressBound(m_ulPosition);
    std::vector<uint8_t> block;
    int rc = Z_MEM_ERROR;
    try
    {
        block.resize(packed + 8);
        rc = compress2(block.data() + 4, &packed, m_pBuffer, m_ulPosition, m_iCompressLevel);
    }
    catch (const std::bad_alloc&)
    {
    }
    if (rc != Z_OK)
    {
        ReportStore("Compress Data fail !");
        return STORE_COMPRESS_FAILED;
    }
    const uint32_t plain = m_ulPosition;
    if (bFinal)
        _FreeBuffer();
    else
    {
        m_ulPosition = 0;
        // Long-lived files do not keep their peak memory.
        uint8_t* pFresh =
            m_ulBufSize > kKeepBufSize ? static_cast<uint8_t*>(std::malloc(kInitialBufSize)) : nullptr;
        if (pFresh)
        {
            std::free(m_pBuffer);
            m_pBuffer = pFresh;
            m_ulBufSize = kInitialBufSize;
        }
    }
    // A block no reader would take is not written.
    if (packed >= MAX_PACKED_SIZE)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TUtFile::_CompressData() error !",
                  "block of %s too big: %lu packed bytes", m_sName.GetBuffer(),
                  static_cast<unsigned long>(packed));
        return STORE_FAILED;
    }
    PutU32(block.data(), static_cast<uint32_t>(packed));
    PutU32(block.data() + 4 + packed, plain);
    if (std::fwrite(block.data(), 1, packed + 8, m_pFile) != packed + 8)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TUtFile::_CompressData() error !",
                  "Write Data fail ! file: %s", m_sName.GetBuffer());
        return STORE_FAILED;
    }
    return STORE_OK;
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
    if (_IsWriting() || uint64_t(m_ulPosition) + uSize > m_ulBufSize)
        return 0;
    std::memcpy(pBuffer, m_pBuffer + m_ulPosition, uSize);
    m_ulPosition += uSize;
    return uSize;
}

uint32_t TUtFile::Write(const void* pBuffer, uint32_t uSize)
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile || uSize == 0)
        return 0;
    if (!_IsCompressed())
        return static_cast<uint32_t>(std::fwrite(pBuffer, 1, uSize, m_pFile));
    const uint64_t need = uint64_t(m_ulPosition) + uSize;
    if (!_IsWriting() || need > GetPlainSizeLimit())
        return 0;
    if (need > m_ulBufSize)
    {
        // Doubling: n appended bytes cost O(n) copies in all.
        const uint64_t cap =
            std::min<uint64_t>(std::max<uint64_t>(need, uint64_t(m_ulBufSize) * 2), GetPlainSizeLimit());
        uint8_t* pGrown = static_cast<uint8_t*>(std::realloc(m_pBuffer, size_t(cap)));
        if (!pGrown)
            return 0;
        m_pBuffer = pGrown;
        m_ulBufSize = static_cast<uint32_t>(cap);
    }
    std::memcpy(m_pBuffer + m_ulPosition, pBuffer, uSize);
    m_ulPosition += uSize;
    return uSize;
}

// ---------------------------------------------------------------- other operations

bool TUtFile::IsEOF() const
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile)
        return true;
    if (_IsReadingBody())
        return m_ulPosition >= m_ulBufSize;
    return std::feof(m_pFile) != 0;
}

bool TUtFile::Flush()
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile)
        return false;
    const int iStored = _StoreBlock(false);
    const bool bCompressOK = iStored != STORE_COMPRESS_FAILED;
    TUT_ASSERT(bCompressOK);
    return std::fflush(m_pFile) == 0 && iStored == STORE_OK;
}

bool TUtFile::SetCompress(bool bOn)
{
    _SetMutex lock(m_pMutex);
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
        const int iStored = _StoreBlock(true);
        const bool bCompressOK = iStored != STORE_COMPRESS_FAILED;
        TUT_ASSERT(bCompressOK);
        _FreeBuffer();
        m_ulMode &= ~uint32_t(MODE_COMPRESS);
        return iStored == STORE_OK;
    }
    return true;
}

bool TUtFile::SeekBegin(int32_t iOffset)
{
    _SetMutex lock(m_pMutex);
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
    if (!m_pFile || std::feof(m_pFile))
        return;
    int c;
    do
        c = std::fgetc(m_pFile);
    while (IsBlank(c));
    if (c != EOF)
        std::ungetc(c, m_pFile);
}

void TUtFile::Printf(const char* pcFormat, ...)
{
    // Measured first: text of any length, never cut at a fixed buffer.
    va_list args, again;
    va_start(args, pcFormat);
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, pcFormat, args);
    std::string sText(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&sText[0], sText.size() + 1, pcFormat, again);
    va_end(again);
    va_end(args);
    *this << sText.c_str();
}

// ---------------------------------------------------------------- typed values

bool TUtFile::_ReadU32(uint32_t& u)
{
    uint8_t ac[4];
    if (Read(ac, 4) != 4)
        return false;
    u = GetU32(ac);
    return true;
}

void TUtFile::_WriteU32(uint32_t u)
{
    uint8_t ac[4];
    PutU32(ac, u);
    Write(ac, 4);
}

void TUtFile::_WriteText(const char* p, size_t n)
{
    _SetMutex lock(m_pMutex);
    if (m_pFile && n > 0)
        std::fwrite(p, 1, n, m_pFile);
}

void TUtFile::_WriteString(const char* p, size_t n)
{
    if (!IsBinary())
        return _WriteText(p, n);
    _WriteU32(static_cast<uint32_t>(n));
    if (n > 0)
        Write(p, static_cast<uint32_t>(n));
}

bool TUtFile::_ReadBinaryString(std::string& s)
{
    s.clear();
    uint32_t uLength;
    if (!_ReadU32(uLength))
        return false;
    const int64_t left = _BytesLeft();
    if (left >= 0 && uLength > uint64_t(left))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtFile::operator>>() error !",
                  "string length %u exceeds the %lld bytes left in %s", uLength, static_cast<long long>(left),
                  m_sName.GetBuffer());
        return false;
    }
    // In pieces: a stream whose end is unknown cannot make a length from the file
    // allocate more than what arrives.
    const uint32_t kPiece = 1u << 16;
    while (s.size() < uLength)
    {
        const size_t old = s.size();
        const uint32_t n = std::min<uint32_t>(kPiece, uLength - static_cast<uint32_t>(old));
        s.resize(old + n);
        if (Read(&s[old], n) != n)
        {
            s.clear();
            return false;
        }
    }
    return true;
}

bool TUtFile::_ReadWord(std::string& s)
{
    _SetMutex lock(m_pMutex);
    if (!m_pFile || std::feof(m_pFile))
        return false;
    SkipBlanks();
    s.clear();
    for (int c = std::fgetc(m_pFile); c != EOF && !IsBlank(c) && c != '\t'; c = std::fgetc(m_pFile))
        s += static_cast<char>(c);
    return true;
}

TUtFile& TUtFile::operator<<(char c)
{
    if (IsBinary())
        Write(&c, 1);
    else
        _WriteText(&c, 1);
    return *this;
}

TUtFile& TUtFile::operator<<(unsigned char c)
{
    return *this << static_cast<char>(c);
}

TUtFile& TUtFile::operator<<(bool b)
{
    return *this << static_cast<char>(b ? 1 : 0);
}

TUtFile& TUtFile::operator<<(int i)
{
    if (IsBinary())
        _WriteU32(static_cast<uint32_t>(i));
    else
        *this << TUtString(i).GetBuffer();
    return *this;
}

TUtFile& TUtFile::operator<<(unsigned int u)
{
    // Text: the signed decimal of the same 32 bits, which >> reads back.
    return *this << static_cast<int>(u);
}

TUtFile& TUtFile::operator<<(long l)
{
    return *this << static_cast<int>(static_cast<int32_t>(l));
}

TUtFile& TUtFile::operator<<(unsigned long ul)
{
    return *this << static_cast<int>(static_cast<uint32_t>(ul));
}

TUtFile& TUtFile::operator<<(float f)
{
    if (!IsBinary())
        return *this << TUtString(f).GetBuffer();
    uint32_t u;
    std::memcpy(&u, &f, 4);
    _WriteU32(u);
    return *this;
}

TUtFile& TUtFile::operator<<(const char* pcText)
{
    _WriteString(pcText, pcText ? std::strlen(pcText) : 0);
    return *this;
}

TUtFile& TUtFile::operator<<(const TUtString& s)
{
    _WriteString(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
    return *this;
}

TUtFile& TUtFile::operator<<(const std::string& s)
{
    _WriteString(s.data(), s.size());
    return *this;
}

TUtFile& TUtFile::operator>>(char& c)
{
    if (IsBinary())
    {
        Read(&c, 1);
        return *this;
    }
    _SetMutex lock(m_pMutex);
    const int i = m_pFile ? std::fgetc(m_pFile) : EOF;
    if (i != EOF)
        c = static_cast<char>(i);
    return *this;
}

TUtFile& TUtFile::operator>>(unsigned char& c)
{
    char ch = static_cast<char>(c);
    *this >> ch;
    c = static_cast<unsigned char>(ch);
    return *this;
}

TUtFile& TUtFile::operator>>(bool& b)
{
    char c = b ? 1 : 0;
    *this >> c;
    b = c != 0;
    return *this;
}

TUtFile& TUtFile::operator>>(int& i)
{
    uint32_t u;
    std::string sWord;
    if (IsBinary() ? _ReadU32(u) : _ReadWord(sWord))
        i = IsBinary() ? static_cast<int32_t>(u) : TUtString(sWord).ToInt();
    return *this;
}

TUtFile& TUtFile::operator>>(unsigned int& u)
{
    int i = static_cast<int>(u);
    *this >> i;
    u = static_cast<unsigned int>(i);
    return *this;
}

TUtFile& TUtFile::operator>>(long& l)
{
    int i = static_cast<int>(l);
    *this >> i;
    l = i;
    return *this;
}

TUtFile& TUtFile::operator>>(unsigned long& ul)
{
    int i = static_cast<int>(ul);
    *this >> i;
    ul = static_cast<uint32_t>(i);
    return *this;
}

TUtFile& TUtFile::operator>>(float& f)
{
    uint32_t u;
    std::string sWord;
    if (IsBinary() && _ReadU32(u))
        std::memcpy(&f, &u, 4);
    else if (!IsBinary() && _ReadWord(sWord))
        f = TUtString(sWord).ToFloat();
    return *this;
}

TUtFile& TUtFile::operator>>(TUtString& s)
{
    std::string sBytes;
    if (IsBinary())
        _ReadBinaryString(sBytes);
    else if (!_ReadWord(sBytes))
        return *this;
    s = sBytes.c_str(); // the text ends at its first zero byte
    return *this;
}

TUtFile& TUtFile::operator>>(std::string& s)
{
    if (IsBinary())
        _ReadBinaryString(s);
    else
        _ReadWord(s);
    return *this;
}
