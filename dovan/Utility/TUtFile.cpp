/*
 * Implements TUtFile as a stdio stream with an optional compressed body, guarded by its own
 * critical section. Opening resolves the data path and, for a failed write, creates missing
 * folders; the body is then readied, and a body that cannot be readied closes the file again. Read
 * and Write go straight to the stream for a plain file and to the in-memory body for a compressed
 * one. The body is stored to the stream on Flush, on SetCompress(false) and on close. WriteHeader
 * and ReadHeader frame a file with a masked tag, version and name.
 */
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
// Written as it stands for the reserved field, which is 24 zero bytes masked; ReadHeader reads
// these bytes but checks nothing in them.
const uint8_t kReservedMask[24] = {0xC6, 0x39, 0x8D, 0x74, 0x1A, 0xEF, 0x53, 0xB2, 0x0B, 0x9E, 0x65, 0xD8,
                                   0x27, 0x4C, 0xF1, 0x80, 0x3F, 0xA9, 0x16, 0x7B, 0xE5, 0x42, 0x9C, 0x33};
const uint32_t kVersionMask = 0x3C5AA5C3u;
const uint32_t kTagSize = 4, kNameSize = 32, kReservedSize = 24;

// The client's revision: a block may claim up to 1024 plain bytes beyond what
// deflate can give, and its reports are errors.
TUtBodyRules BodyRules()
{
    return TUtBodyRules{TUtFile::MAX_PACKED_SIZE,
                        TUtFile::MAX_BODY_SIZE,
                        1024,
                        0,
                        TUT_REPORT_KIND_ERROR,
                        "TUtFile::_InitCompressData() error !",
                        "TUtFile::_CompressData() error !"};
}

// Views the string's bytes by its length rather than up to a terminator, for the path resolver.
std::string_view FileView(const TUtString& s)
{
    return std::string_view(s.GetBuffer(), static_cast<size_t>(s.GetLength()));
}

} // namespace

// ---------------------------------------------------------------- lock

_SetCriticalSection::_SetCriticalSection(TUtCriticalSection* pSection) : m_pSection(pSection)
{
    // A scoped lock: it is taken in the constructor and released in the destructor, so every early
    // return below unlocks.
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
        // _Close and _FreeBuffer run under the lock; the section itself is deleted only after the
        // lock object has released it.
        _SetCriticalSection lock(m_pCriticalSection);
        _Close();
        _FreeBuffer();
    }
    delete m_pCriticalSection;
}

void TUtFile::_Open(const TUtString& sName)
{
    std::string sMode;
    // Append wins over write: MODE_APPEND opens "a+" even with MODE_WRITE set, and a mode with
    // neither opens "r" and gains MODE_READ.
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
    // An empty name only sets the mode bits; m_pFile stays null, so every operation returns its
    // empty result.
    if (sName.GetLength() == 0)
        return; // the mode bits only

    const std::string sPath = plat::ResolveDataPath(FileView(sName));
    m_pFile = plat::OpenStream(sPath.c_str(), sMode.c_str());
    // A write may fail because its folder is missing, so the directory part is created and the
    // open is tried once more; a path with no directory part is not retried.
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
    // Nothing to undo when there is no stream or when the body opened, which always holds for an
    // uncompressed file.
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
    TUtBodyFree(_Body());
}

void TUtFile::_Close()
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile)
        return;
    // The final block is stored for an owned stream or for any writing one; _StoreBlock returns OK
    // without writing unless the file is both writing and compressed.
    if (m_bOwns || _IsWriting())
    {
        // A disk that refuses the block is reported; only running out of memory
        // while compressing is fatal.
        const bool bOK = _StoreBlock(true) != TUT_STORE_COMPRESS_FAILED;
        TUT_ASSERT(bOK);
    }
    // An owned stream is closed; a borrowed stream that was written is only flushed, so its caller
    // sees the data.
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
    // Only a compressed file has a body; for a plain file this succeeds at once.
    return !_IsCompressed() || TUtBodyOpen(_Body(), m_pFile, IsBinary(), _IsWriting(), BodyRules());
}

bool TUtFile::_CompressData(bool bFinal)
{
    return _StoreBlock(bFinal) == TUT_STORE_OK;
}

TUtStoreResult TUtFile::_StoreBlock(bool bFinal)
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!_IsWriting() || !_IsCompressed() || !m_pFile)
        return TUT_STORE_OK;
    return TUtBodyStore(_Body(), m_pFile, bFinal, m_iCompressLevel, BodyRules(), m_sName.GetBuffer());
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
        return _IsWriting() ? 0 : TUtBodyTake(_Body(), pBuffer, uSize); // a body being written is not read
    return static_cast<uint32_t>(std::fread(pBuffer, 1, uSize, m_pFile));
}

uint32_t TUtFile::Write(const void* pBuffer, uint32_t uSize)
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile || uSize == 0)
        return 0;
    if (_IsCompressed())
        return _IsWriting() ? TUtBodyAppend(_Body(), pBuffer, uSize, MAX_BODY_SIZE) : 0;
    return static_cast<uint32_t>(std::fwrite(pBuffer, 1, uSize, m_pFile));
}

// ---------------------------------------------------------------- other operations

bool TUtFile::IsEOF() const
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile)
        return true;
    // A body being read ends when the position reaches the body size; otherwise the stream's
    // end-of-file flag decides.
    if (_IsCompressed() && !_IsWriting())
        return m_ulPosition >= m_ulBufSize;
    return std::feof(m_pFile) != 0;
}

bool TUtFile::Flush()
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (!m_pFile)
        return false;
    TUtStoreResult stored = TUT_STORE_OK;
    // A compressed file first stores its pending block as a non-final one. A compression failure
    // asserts, while a disk failure only makes the result false.
    if (_IsCompressed())
    {
        stored = _StoreBlock(false);
        const bool bCompressOK = stored != TUT_STORE_COMPRESS_FAILED;
        TUT_ASSERT(bCompressOK);
    }
    return std::fflush(m_pFile) == 0 && stored == TUT_STORE_OK;
}

bool TUtFile::SetCompress(bool bOn)
{
    _SetCriticalSection lock(m_pCriticalSection);
    // A text file never compresses, and a closed file cannot change mode.
    if ((m_ulMode & MODE_TEXT) == MODE_TEXT || !m_pFile)
        return false;
    if (bOn && !_IsCompressed())
    {
        // Refused when a subclass has forbidden compression, as the cipher file does. Otherwise a
        // body is readied, and the mode and buffer are rolled back if that fails.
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
        // Turning compression off writes the final block, frees the body and returns to plain
        // stream access; the result is false when the store did not succeed.
        const TUtStoreResult stored = _StoreBlock(true);
        const bool bCompressOK = stored != TUT_STORE_COMPRESS_FAILED;
        TUT_ASSERT(bCompressOK);
        _FreeBuffer();
        m_ulMode &= ~static_cast<uint32_t>(MODE_COMPRESS);
        return stored == TUT_STORE_OK;
    }
    return true;
}

bool TUtFile::Seek(int32_t iOffset)
{
    _SetCriticalSection lock(m_pCriticalSection);
    // Seeks move only the underlying stream; the position within a compressed body is not changed.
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
    // Uses the open descriptor when there is one; otherwise the resolved path is checked by name.
    const bool bOK =
        fd >= 0 ? ::fstat(fd, &st) == 0 : ::stat(plat::ResolveDataPath(FileView(m_sName)).c_str(), &st) == 0;
    if (!bOK)
    {
        g_Out << "Get filesize error\n";
        return 0xFFFFFFFFu;
    }
    // The size is capped at 0xFFFFFFFE so that a real size never reads as the error value; a 5 GB
    // file reports 0xFFFFFFFE.
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFEu));
}

void TUtFile::SkipBlanks()
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (m_pFile)
        TUtSkipBlanks(m_pFile);
}

void TUtFile::Printf(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    TUtWriteFormatted(*this, pcFormat, args);
    va_end(args);
}

// ---------------------------------------------------------------- header

bool TUtFile::WriteHeader(const TUtString& sTag, const TUtString& sName, uint32_t uVersion)
{
    uint8_t acTag[kTagSize];
    // Tag bytes past the end of the given tag are zeros, and each tag byte is masked with the
    // matching leading byte of the name mask.
    for (uint32_t i = 0; i < kTagSize; ++i)
        acTag[i] =
            static_cast<uint8_t>((static_cast<int>(i) < sTag.GetLength() ? sTag.GetAt(i) : 0) ^ kNameMask[i]);
    if (Write(acTag, kTagSize) != kTagSize)
        return false;
    *this << (uVersion ^ kVersionMask);
    uint8_t acName[kNameSize];
    // The name takes at most 31 bytes; the last slot is always a masked zero, so the decoded name
    // is terminated.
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
        // In a binary file the version is four raw bytes decoded by TUtGetU32; a text file reads
        // it back as a number.
        if (IsBinary())
        {
            uint8_t acVersion[4] = {};
            bRead = Read(acVersion, 4) == 4;
            uRead = TUtGetU32(acVersion);
        }
        else
            *this >> uRead;
    }
    // The name and reserved blocks are read only when the tag and version came. Unmasking runs
    // either way, and bRead decides afterwards.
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
    // Without pVersionRead the version must match exactly; with it, any version is accepted and
    // handed back to the caller.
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
    // The names are compared case-insensitively on their first 31 bytes, so a 40-byte name matches
    // a file that holds its first 31.
    TUtString sWanted(std::string(FileView(sName).substr(0, kNameSize - 1)));
    if (sStored.GetUpper() != sWanted.GetUpper())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "CSceneObjLoader::_ReadHeader() error!",
                  "%s file name error !", sName.GetBuffer());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- value stream

void TUtFile::_WriteText(const char* p, size_t n)
{
    _SetCriticalSection lock(m_pCriticalSection);
    if (m_pFile && n > 0)
        std::fwrite(p, 1, n, m_pFile);
}

bool TUtFile::_ReadWord(std::string& s)
{
    _SetCriticalSection lock(m_pCriticalSection);
    return m_pFile && TUtReadWord(m_pFile, s);
}

int TUtFile::_ReadChar()
{
    _SetCriticalSection lock(m_pCriticalSection);
    // Returns EOF when there is no stream or once the end flag is set; otherwise the next byte.
    return m_pFile && !std::feof(m_pFile) ? std::fgetc(m_pFile) : EOF;
}
