#include "Utility/TUtFile.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtCriticalSection.h"
#include "Utility/TUtOut.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <sys/stat.h>

#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{

// The header masks: constants of the format (see TUtFile.h).
const uint8_t kNameMask[32] = {0x5A, 0xC3, 0x17, 0x8E, 0x2B, 0xF4, 0x69, 0xD0, 0x3C, 0xA5, 0x71,
                               0x0E, 0x96, 0x4F, 0xE2, 0x1B, 0x87, 0x38, 0xCD, 0x52, 0xB9, 0x06,
                               0x6F, 0xE4, 0x2D, 0x93, 0x48, 0xFA, 0x15, 0x7C, 0xA1, 0x5E};
const uint8_t kReservedMask[24] = {0xC6, 0x39, 0x8D, 0x74, 0x1A, 0xEF, 0x53, 0xB2, 0x0B, 0x9E, 0x65, 0xD8,
                                   0x27, 0x4C, 0xF1, 0x80, 0x3F, 0xA9, 0x16, 0x7B, 0xE5, 0x42, 0x9C, 0x33};
const uint32_t kVersionMask = 0x3C5AA5C3u;
const uint32_t kTagSize = 4, kNameSize = 32, kReservedSize = 24;

// deflate never packs more than 1032 plain bytes into one byte: a plain size beyond
// that is a damaged or hostile block.
const uint64_t kMaxInflateRatio = 1032;

const uint32_t kInitialBufSize = 1024;
const uint32_t kKeepBufSize = 16384;

const char* const kInitTitle = "TUtFile::_InitCompressData() error !";
const char* const kCompressTitle = "TUtFile::_CompressData() error !";

enum StoreResult
{
    STORE_OK,
    STORE_COMPRESS_FAILED, // only when memory runs out: a programming-level fault
    STORE_WRITE_FAILED,    // the disk refused the block
};

void ReportInit(const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kInitTitle, "%s", pcText);
}

void PutU32(uint8_t* p, uint32_t u)
{
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\n' || c == '\r';
}

std::string_view View(const TUtString& s)
{
    return std::string_view(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

} // namespace

// ---------------------------------------------------------------- lock

_SetCriticalSection::_SetCriticalSection(TUtCriticalSection* pSection) : m_pSection(pSection)
{
    m_pSection->Lock();
}

_SetCriticalSection::~_SetCriticalSection()
{
    m_pSection->Unlock();
}

// ---------------------------------------------------------------- life

TUtFile::TUtFile(const TUtString& sName, uint32_t uMode, int32_t iCompressLevel)
    : m_sName(sName), m_pFile(nullptr), m_bOwns(true), m_ulMode(uMode), m_ulPosition(0), m_ulBufSize(0),
      m_iCompressLevel(iCompressLevel), m_pBuffer(nullptr), m_pCriticalSection(new TUtCriticalSection),
      m_bCompressAllowed(true)
{
    _Open(sName);
}

TUtFile::TUtFile(FILE* pStream, uint32_t uMode, bool bOwns, int32_t iCompressLevel)
    : m_pFile(pStream), m_bOwns(bOwns), m_ulMode(uMode), m_ulPosition(0), m_ulBufSize(0),
      m_iCompressLevel(iCompressLevel), m_pBuffer(nullptr), m_pCriticalSection(new TUtCriticalSection),
      m_bCompressAllowed(true)
{
    TUT_ASSERT(pStream != NULL);
    if ((m_ulMode & MODE_WRITE) != MODE_WRITE)
        m_ulMode |= MODE_READ;
    _AfterOpen();
}

TUtFile::~TUtFile()
{
    {
        _SetCriticalSection lock(m_pCriticalSection);
        _Close();
        _FreeBuffer();
    }
    delete m_pCriticalSection;
}

void TUtFile::_Open(const TUtString& sName)
{
    std::string sMode;
    if ((m_ulMode & MODE_APPEND) == MODE_APPEND)
        sMode = "a+";
    else if ((m_ulMode & MODE_WRITE) == MODE_WRITE)
        sMode = "w+";
    else
    {
        sMode = "r";
        m_ulMode |= MODE_READ;
    }
    if (IsBinary())
        sMode += "b";
    else
        m_ulMode |= MODE_TEXT;
    if (sName.GetLength() == 0)
        return; // the mode bits only

    const std::string sPath = plat::ResolveDataPath(View(sName));
    m_pFile = plat::OpenStream(sPath.c_str(), sMode.c_str());
    if (!m_pFile && _IsWriting())
    {
        const TUtPath path(TUtString(sPath), true);
        if (path.GetDirectory().GetLength() > 0)
        {
            TUtCreateFile(path.GetDirectory().GetBuffer(), true);
            m_pFile = plat::OpenStream(sPath.c_str(), sMode.c_str());
        }
        if (!m_pFile)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TUtFile::TUtFile()", "open file %s Fail!",
                      sName.GetBuffer());
            m_ulMode &= ~static_cast<uint32_t>(MODE_COMPRESS);
        }
    }
    _AfterOpen();
}

void TUtFile::_AfterOpen()
{
    if (!m_pFile || _InitCompressData())
        return;
    // A body that cannot be read is no body: the file stays closed.
    _SetCriticalSection lock(m_pCriticalSection);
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

void TUtFile::_Close()
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile)
        return;
    if (m_bOwns || _IsWriting())
    {
        // A disk that refuses the block is reported; only running out of memory
        // while compressing is fatal.
        const bool bOK = _StoreBlock(true) != STORE_COMPRESS_FAILED;
        TUT_ASSERT(bOK);
    }
    if (m_bOwns)
        std::fclose(m_pFile);
    else if (_IsWriting())
        std::fflush(m_pFile);
    m_pFile = nullptr;
}

void TUtFile::_ForbidCompress()
{
    m_bCompressAllowed = false;
}

// ---------------------------------------------------------------- compressed body

bool TUtFile::_InitCompressData()
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!_IsCompressed())
        return true;
    if (!IsBinary())
    {
        ReportInit("Compress mode must with binary mode !");
        return false;
    }
    if (!m_pFile)
        return false;
    _FreeBuffer();
    if (_IsWriting())
    {
        m_pBuffer = static_cast<uint8_t*>(std::malloc(kInitialBufSize));
        if (!m_pBuffer)
            return false;
        m_ulBufSize = kInitialBufSize;
        return true;
    }

    const int64_t left = _StreamBytesLeft();
    uint8_t acSize[4];
    const size_t got = std::fread(acSize, 1, 4, m_pFile);
    if (got == 0 && std::feof(m_pFile))
        return true; // an empty file: an empty body
    if (got != 4)
    {
        ReportInit("read src. buffer fail !");
        return false;
    }
    const uint32_t packed = GetU32(acSize);
    if (packed >= MAX_PACKED_SIZE)
    {
        ReportInit("data too huge!! perhaps the data is wrong !!");
        return false;
    }
    // The packed bytes and the plain size must be there before anything is allocated.
    if (left >= 0 && static_cast<uint64_t>(packed) + 8 > static_cast<uint64_t>(left))
    {
        ReportInit("read src. buffer fail !");
        return false;
    }
    std::vector<uint8_t> src;
    if (packed == 0 || !plat::ReadStreamBytes(m_pFile, src, packed) || std::fread(acSize, 1, 4, m_pFile) != 4)
    {
        ReportInit("read src. buffer fail !");
        return false;
    }
    const uint32_t plain = GetU32(acSize);
    if (plain > MAX_BODY_SIZE || plain > static_cast<uint64_t>(packed) * kMaxInflateRatio + 1024)
    {
        ReportInit("data too huge!! perhaps the data is wrong !!");
        return false;
    }
    uint8_t* pDest = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(plain) + 20));
    if (!pDest)
    {
        ReportInit("Uncompress Data fail !");
        return false;
    }
    uLongf destLen = plain;
    if (uncompress(pDest, &destLen, src.data(), packed) != Z_OK)
    {
        ReportInit("Uncompress Data fail !");
        std::free(pDest);
        return false;
    }
    if (destLen != plain)
    {
        ReportInit("Uncompress Data inconsistant !!");
        std::free(pDest);
        return false;
    }
    m_pBuffer = pDest;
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
    _SetCriticalSection lock(m_pCriticalSection);
    if (!_IsWriting() || !_IsCompressed() || !m_pFile)
        return STORE_OK;
    if (m_ulPosition == 0)
        return STORE_OK;
    // Room for the block's two sizes around the packed bytes: one write stores it.
    uLongf destLen = compressBound(m_ulPosition);
    std::unique_ptr<uint8_t[]> dest(new (std::nothrow) uint8_t[destLen + 8]);
    int rc = Z_MEM_ERROR;
    if (dest)
        rc = compress2(dest.get() + 4, &destLen, m_pBuffer, m_ulPosition, m_iCompressLevel);
    if (rc != Z_OK)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kCompressTitle, "Compress Data fail !");
        return STORE_COMPRESS_FAILED;
    }
    // One write of the whole block: packed size, packed bytes, plain size.
    PutU32(dest.get(), static_cast<uint32_t>(destLen));
    PutU32(dest.get() + 4 + destLen, m_ulPosition);
    const size_t blockSize = destLen + 8;
    const bool bWritten = std::fwrite(dest.get(), 1, blockSize, m_pFile) == blockSize;

    if (bFinal)
        _FreeBuffer();
    else
    {
        m_ulPosition = 0;
        if (m_ulBufSize > kKeepBufSize)
        {
            // Long-lived files do not keep their peak memory.
            uint8_t* pFresh = static_cast<uint8_t*>(std::malloc(kInitialBufSize));
            if (pFresh)
            {
                std::free(m_pBuffer);
                m_pBuffer = pFresh;
                m_ulBufSize = kInitialBufSize;
            }
        }
    }
    if (!bWritten)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kCompressTitle, "Write Data fail ! file: %s",
                  m_sName.GetBuffer());
        return STORE_WRITE_FAILED;
    }
    return STORE_OK;
}

int64_t TUtFile::_BytesLeft()
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (_IsCompressed() && !_IsWriting())
        return static_cast<int64_t>(m_ulBufSize) - m_ulPosition;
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
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile || uSize == 0)
        return 0;
    if (_IsCompressed())
    {
        // Reads come from a body that was read; no partial read.
        if (_IsWriting() || static_cast<uint64_t>(m_ulPosition) + uSize > m_ulBufSize)
            return 0;
        std::memcpy(pBuffer, m_pBuffer + m_ulPosition, uSize);
        m_ulPosition += uSize;
        return uSize;
    }
    return static_cast<uint32_t>(std::fread(pBuffer, 1, uSize, m_pFile));
}

uint32_t TUtFile::Write(const void* pBuffer, uint32_t uSize)
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile || uSize == 0)
        return 0;
    if (_IsCompressed())
    {
        if (!_IsWriting())
            return 0;
        const uint64_t need = static_cast<uint64_t>(m_ulPosition) + uSize;
        if (need > MAX_BODY_SIZE)
            return 0;
        if (need > m_ulBufSize || !m_pBuffer)
        {
            // Geometric growth: appending n bytes costs O(n) copies in all.
            const uint64_t cap =
                std::min<uint64_t>(std::max<uint64_t>(need, uint64_t(m_ulBufSize) * 2), MAX_BODY_SIZE);
            uint8_t* pGrown = static_cast<uint8_t*>(std::realloc(m_pBuffer, static_cast<size_t>(cap)));
            if (!pGrown)
                return 0;
            m_pBuffer = pGrown;
            m_ulBufSize = static_cast<uint32_t>(cap);
        }
        std::memcpy(m_pBuffer + m_ulPosition, pBuffer, uSize);
        m_ulPosition += uSize;
        return uSize;
    }
    return static_cast<uint32_t>(std::fwrite(pBuffer, 1, uSize, m_pFile));
}

// ---------------------------------------------------------------- other operations

bool TUtFile::IsEOF() const
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile)
        return true;
    if (_IsCompressed() && !_IsWriting())
        return m_ulPosition >= m_ulBufSize;
    return std::feof(m_pFile) != 0;
}

bool TUtFile::Flush()
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile)
        return false;
    int iStored = STORE_OK;
    if (_IsCompressed())
    {
        iStored = _StoreBlock(false);
        const bool bCompressOK = iStored != STORE_COMPRESS_FAILED;
        TUT_ASSERT(bCompressOK);
    }
    return std::fflush(m_pFile) == 0 && iStored == STORE_OK;
}

bool TUtFile::SetCompress(bool bOn)
{
    _SetCriticalSection lock(m_pCriticalSection);
    if ((m_ulMode & MODE_TEXT) == MODE_TEXT || !m_pFile)
        return false;
    if (bOn && !_IsCompressed())
    {
        if (!m_bCompressAllowed)
            return false;
        m_ulMode |= MODE_COMPRESS;
        if (_InitCompressData())
            return true;
        m_ulMode &= ~static_cast<uint32_t>(MODE_COMPRESS);
        _FreeBuffer();
        return false;
    }
    if (!bOn && _IsCompressed())
    {
        const int iStored = _StoreBlock(true);
        const bool bCompressOK = iStored != STORE_COMPRESS_FAILED;
        TUT_ASSERT(bCompressOK);
        _FreeBuffer();
        m_ulMode &= ~static_cast<uint32_t>(MODE_COMPRESS);
        return iStored == STORE_OK;
    }
    return true;
}

bool TUtFile::Seek(int32_t iOffset)
{
    _SetCriticalSection lock(m_pCriticalSection);
    return m_pFile && std::fseek(m_pFile, iOffset, SEEK_SET) == 0;
}

bool TUtFile::SeekCurrent(int32_t iOffset)
{
    _SetCriticalSection lock(m_pCriticalSection);
    return m_pFile && std::fseek(m_pFile, iOffset, SEEK_CUR) == 0;
}

bool TUtFile::SeekEnd(int32_t iOffset)
{
    _SetCriticalSection lock(m_pCriticalSection);
    return m_pFile && std::fseek(m_pFile, iOffset, SEEK_END) == 0;
}

uint32_t TUtFile::GetFileSize() const
{
    if (!m_pFile)
        return 0xFFFFFFFFu;
    struct stat st;
    const int fd = ::fileno(m_pFile);
    const bool bOK =
        fd >= 0 ? ::fstat(fd, &st) == 0 : ::stat(plat::ResolveDataPath(View(m_sName)).c_str(), &st) == 0;
    if (!bOK)
    {
        g_Out << "Get filesize error\n";
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFEu));
}

void TUtFile::SkipBlanks()
{
    _SetCriticalSection lock(m_pCriticalSection);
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
    char acBuffer[256];
    va_list args;
    va_start(args, pcFormat);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(acBuffer, sizeof(acBuffer), pcFormat, args);
    va_end(args);
    if (n < 0)
    {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(n) < sizeof(acBuffer))
        *this << acBuffer;
    else
    {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), pcFormat, copy);
        *this << text.data();
    }
    va_end(copy);
}

// ---------------------------------------------------------------- header

bool TUtFile::WriteHeader(const TUtString& sTag, const TUtString& sName, uint32_t uVersion)
{
    uint8_t acTag[kTagSize];
    for (uint32_t i = 0; i < kTagSize; ++i)
        acTag[i] =
            static_cast<uint8_t>((static_cast<int>(i) < sTag.GetLength() ? sTag.GetAt(i) : 0) ^ kNameMask[i]);
    if (Write(acTag, kTagSize) != kTagSize)
        return false;
    *this << (uVersion ^ kVersionMask);
    uint8_t acName[kNameSize];
    for (uint32_t i = 0; i < kNameSize; ++i)
        acName[i] = static_cast<uint8_t>(
            (i < kNameSize - 1 && static_cast<int>(i) < sName.GetLength() ? sName.GetAt(i) : 0) ^
            kNameMask[i]);
    if (Write(acName, kNameSize) != kNameSize)
        return false;
    return Write(kReservedMask, kReservedSize) == kReservedSize; // zeros, masked
}

bool TUtFile::ReadHeader(const TUtString& sTag, const TUtString& sName, uint32_t uVersion,
                         uint32_t* pVersionRead)
{
    uint8_t acTag[kTagSize], acName[kNameSize], acReserved[kReservedSize];
    uint32_t uRead = 0;
    bool bRead = Read(acTag, kTagSize) == kTagSize;
    if (bRead)
    {
        if (IsBinary())
            bRead = _ReadU32(uRead);
        else
            *this >> uRead;
    }
    bRead = bRead && Read(acName, kNameSize) == kNameSize && Read(acReserved, kReservedSize) == kReservedSize;
    for (uint32_t i = 0; i < kTagSize; ++i)
        acTag[i] ^= kNameMask[i];
    for (uint32_t i = 0; i < kNameSize; ++i)
        acName[i] ^= kNameMask[i];
    acName[kNameSize - 1] = 0;
    uRead ^= kVersionMask;

    bool bTagOK = bRead;
    for (uint32_t i = 0; i < kTagSize && bTagOK; ++i)
        bTagOK = acTag[i] == static_cast<uint8_t>(static_cast<int>(i) < sTag.GetLength() ? sTag.GetAt(i) : 0);
    if (!bTagOK)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TUtFile::ReadHeader() error!",
                  "%s file format error !", sName.GetBuffer());
        return false;
    }
    if (!pVersionRead && uRead != uVersion)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "CSceneObjLoader::_ReadHeader() error!",
                  "%s file format error !", sName.GetBuffer());
        return false;
    }
    if (pVersionRead)
        *pVersionRead = uRead;
    // The file holds at most 31 bytes of the name: compare those.
    TUtString sStored(reinterpret_cast<const char*>(acName));
    TUtString sWanted(std::string(View(sName).substr(0, kNameSize - 1)));
    if (sStored.GetUpper() != sWanted.GetUpper())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "CSceneObjLoader::_ReadHeader() error!",
                  "%s file name error !", sName.GetBuffer());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- typed values

bool TUtFile::_ReadU32(uint32_t& u)
{
    uint8_t ac[4];
    if (!_ReadBytes(ac, 4))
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
    _SetCriticalSection lock(m_pCriticalSection);
    if (m_pFile && n > 0)
        std::fwrite(p, 1, n, m_pFile);
}

void TUtFile::_WriteBinaryString(const char* p, uint32_t n)
{
    _WriteU32(n);
    if (n > 0)
        Write(p, n);
}

bool TUtFile::_ReadBinaryString(std::string& s)
{
    s.clear();
    uint32_t uLength;
    if (!_ReadU32(uLength))
        return false;
    if (uLength == 0)
        return true;
    const int64_t left = _BytesLeft();
    if (left >= 0 && uLength > static_cast<uint64_t>(left))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtFile::operator>>() error !",
                  "string length %u exceeds the %lld bytes left in %s", uLength, static_cast<long long>(left),
                  m_sName.GetBuffer());
        return false;
    }
    if (uLength < 256)
    {
        char acScratch[256];
        if (!_ReadBytes(acScratch, uLength))
            return false;
        s.assign(acScratch, uLength);
        return true;
    }
    // Long strings in pieces: a stream whose end is unknown cannot make a length
    // from the file allocate more than what actually arrives.
    const uint32_t kPiece = 1u << 16;
    while (s.size() < uLength)
    {
        const size_t old = s.size();
        const uint32_t n = std::min<uint32_t>(kPiece, uLength - static_cast<uint32_t>(old));
        s.resize(old + n);
        if (!_ReadBytes(&s[old], n))
        {
            s.clear();
            return false;
        }
    }
    return true;
}

bool TUtFile::_ReadWord(std::string& s)
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile || std::feof(m_pFile))
        return false;
    SkipBlanks();
    s.clear();
    for (;;)
    {
        const int c = std::fgetc(m_pFile);
        if (c == EOF || IsBlank(c) || c == '\t')
            break;
        s += static_cast<char>(c);
    }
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
    {
        const TUtString s(i);
        _WriteText(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
    }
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
    if (IsBinary())
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        _WriteU32(u);
    }
    else
    {
        const TUtString s(f);
        _WriteText(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
    }
    return *this;
}

TUtFile& TUtFile::operator<<(const char* pcText)
{
    const size_t n = pcText ? std::strlen(pcText) : 0;
    if (IsBinary())
        _WriteBinaryString(pcText, static_cast<uint32_t>(n));
    else
        _WriteText(pcText, n);
    return *this;
}

TUtFile& TUtFile::operator<<(const TUtString& s)
{
    if (IsBinary())
        _WriteBinaryString(s.GetBuffer(), static_cast<uint32_t>(s.GetLength()));
    else
        _WriteText(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
    return *this;
}

TUtFile& TUtFile::operator<<(const std::string& s)
{
    if (IsBinary())
        _WriteBinaryString(s.data(), static_cast<uint32_t>(s.size()));
    else
        _WriteText(s.data(), s.size());
    return *this;
}

TUtFile& TUtFile::operator>>(char& c)
{
    if (IsBinary())
    {
        Read(&c, 1);
        return *this;
    }
    _SetCriticalSection lock(m_pCriticalSection);
    if (m_pFile && !std::feof(m_pFile))
    {
        const int i = std::fgetc(m_pFile);
        if (i != EOF)
            c = static_cast<char>(i);
    }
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
    if (IsBinary())
    {
        uint32_t u;
        if (_ReadU32(u))
            i = static_cast<int32_t>(u);
        return *this;
    }
    std::string sWord;
    if (_ReadWord(sWord))
        i = TUtString(sWord).ToInt();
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
    if (IsBinary())
    {
        uint32_t u;
        if (_ReadU32(u))
            std::memcpy(&f, &u, 4);
        return *this;
    }
    std::string sWord;
    if (_ReadWord(sWord))
        f = TUtString(sWord).ToFloat();
    return *this;
}

TUtFile& TUtFile::operator>>(TUtString& s)
{
    std::string sBytes;
    if (IsBinary())
    {
        s.Empty();
        _ReadBinaryString(sBytes);
        s = sBytes.c_str(); // the text ends at its first zero byte
    }
    else if (_ReadWord(sBytes))
        s = sBytes.c_str();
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
