// The system's file object: a stdio stream with its own re-entrant lock, a mode
// word of bits, typed << and >> that write raw little-endian values in binary mode
// and printed text in text mode, and a compressed mode in which the whole body is
// held in memory and stored as zlib blocks.
//
// Compressed body (every MODE_COMPRESS file; little-endian), one block per store
// (Flush, SetCompress(false), closing); nothing is written for an empty buffer:
//   u32 packed size   count of zlib bytes that follow (a reader accepts < 100000000)
//   packed bytes      one zlib stream (RFC 1950) of the plain bytes
//   u32 plain size    count of plain bytes
// Opening for reading takes the first block at the current position; an empty file
// is an empty body.
//
// Binary header (ReadHeader, WriteHeader), 64 bytes through Write:
//   tag       4 bytes   first four characters of the kind of file, zero-padded
//   version   u32       the caller's version number
//   name      32 bytes  up to 31 characters of the name, the rest zero
//   reserved  24 bytes  written as zeros, not read
// Each byte of tag and name is XORed with the name mask at its position within the
// field, each reserved byte with the reserved mask, and the version with the
// version mask. These values are part of the format:
//   name mask     5A C3 17 8E 2B F4 69 D0 3C A5 71 0E 96 4F E2 1B
//                 87 38 CD 52 B9 06 6F E4 2D 93 48 FA 15 7C A1 5E
//   reserved mask C6 39 8D 74 1A EF 53 B2 0B 9E 65 D8 27 4C F1 80
//                 3F A9 16 7B E5 42 9C 33
//   version mask  0x3C5AA5C3
//
// Typed values in binary mode: char, unsigned char and bool 1 byte; int, unsigned
// int, long and unsigned long 4 bytes (a long field is 32 bits in these files, so a
// Linux long is cut to its low 32 bits); float 4 bytes IEEE; strings a u32 length
// then the bytes, no terminator. In text mode numbers are decimal text ("%f" for
// floats) and strings their bytes; reading takes one word. Text mode does not
// translate line ends: '\n' is written as it is, and readers see a '\r' of a
// Windows text file (words end at it).
//
// Sizes read from a file (block sizes, string lengths) are checked against the
// bytes present before anything is allocated for them. The body and the typed
// values are the shared file-format core's (Utility/TUtFormat.h); << and >> are
// its operators.
#pragma once

#include "Utility/TUtFormat.h"
#include "Utility/TUtString.h"
#include "Utility/TUtStringValue.h"

#include <cstdint>
#include <cstdio>
#include <string>

class TUtCriticalSection;

// Holds a critical section for its own lifetime.
class _SetCriticalSection
{
public:
    explicit _SetCriticalSection(TUtCriticalSection* pSection);
    virtual ~_SetCriticalSection();
    _SetCriticalSection(const _SetCriticalSection&) = delete;
    _SetCriticalSection& operator=(const _SetCriticalSection&) = delete;

private:
    TUtCriticalSection* m_pSection;
};

class TUtFile : public TUtValueStream
{
public:
    // A group of bits counts as present when all of its bits are set.
    enum : uint32_t
    {
        MODE_TEXT = 1,
        MODE_BINARY = 2,
        MODE_READ = 4,
        MODE_WRITE = 12,  // "w+", truncating; holds MODE_READ's bit
        MODE_APPEND = 28, // "a+"; holds MODE_WRITE's bits
        MODE_COMPRESS = 32,
    };
    enum : uint32_t
    {
        HEADER_SIZE = 64,
        // A block's packed size must stay below this.
        MAX_PACKED_SIZE = 100000000,
        // Largest compressed body held in memory, written or read.
        MAX_BODY_SIZE = 1u << 30,
    };
    static constexpr const char* STRING_REPORT_TITLE = "TUtFile::operator>>() error !";

    // Opens the named file (a data name: either separator, any case). A write open
    // that fails creates the missing folders and tries once more; when it still
    // fails, "open file %s Fail!" is reported and MODE_COMPRESS cleared. A failed
    // read open is silent. MODE_TEXT is added unless MODE_BINARY is given, and
    // MODE_READ unless a write group is. A compressed body that cannot be read is
    // reported and leaves the file closed.
    TUtFile(const TUtString& sName, uint32_t uMode, int32_t iCompressLevel = -1);
    // Over an open stream (not null); closed at destruction only when owned.
    TUtFile(FILE* pStream, uint32_t uMode, bool bOwns, int32_t iCompressLevel = -1);
    // Stores pending compressed bytes, then closes an owned stream (or flushes one
    // that is not owned and written).
    virtual ~TUtFile();
    TUtFile(const TUtFile&) = delete;
    TUtFile& operator=(const TUtFile&) = delete;

    // Bytes in and out. In compressed mode they come from and go to the body in
    // memory: a read past its end delivers nothing and returns 0.
    uint32_t Read(void* pBuffer, uint32_t uSize) override;
    uint32_t Write(const void* pBuffer, uint32_t uSize) override;

    bool IsOpen() const { return m_pFile != nullptr; }
    bool IsBinary() const override { return (m_ulMode & MODE_BINARY) == MODE_BINARY; }
    // No stream, the stream at its end, or a compressed body read to its end.
    bool IsEOF() const;
    const TUtString& GetName() const { return m_sName; }
    const char* _ReportName() const override { return m_sName.GetBuffer(); }
    uint32_t GetMode() const { return m_ulMode; }

    // Stores pending compressed bytes as a block, then fflush.
    bool Flush();
    // false in text mode. On: reads one block at the current position (reading) or
    // starts an empty body (writing). Off: stores the pending bytes.
    bool SetCompress(bool bOn);
    // Move the stream only, never the position in a compressed body.
    bool Seek(int32_t iOffset);
    bool SeekCurrent(int32_t iOffset);
    bool SeekEnd(int32_t iOffset);
    // Size on disk (unflushed bytes not counted); 0xFFFFFFFF after writing
    // "Get filesize error\n" to g_Out.
    uint32_t GetFileSize() const;
    // Skips blanks, line feeds and carriage returns (not tabs).
    void SkipBlanks();
    // printf into the file as a C string is written (any length).
    void Printf(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));

    // See the header format above. With a null pVersionRead the version must equal
    // uVersion; otherwise any version is accepted and stored there. Names compare
    // without regard to ASCII case.
    bool ReadHeader(const TUtString& sTag, const TUtString& sName, uint32_t uVersion, uint32_t* pVersionRead);
    bool WriteHeader(const TUtString& sTag, const TUtString& sName, uint32_t uVersion);

protected:
    bool _InitCompressData();
    bool _CompressData(bool bFinal);
    // Bytes between the read position and the end; -1 when the stream cannot tell.
    int64_t _BytesLeft() override;
    // The same for the stream itself.
    int64_t _StreamBytesLeft();
    // Closing, under the lock: store pending bytes, then close or flush.
    void _Close();

    // For classes whose bytes cannot go through the compressed body.
    void _ForbidCompress();

    // The file's own lock, for derived classes that reach the stream themselves
    // (the patcher's revision of this class has another lock type).
    typedef _SetCriticalSection _ScopedLock;
    TUtCriticalSection* _LockObject() const { return m_pCriticalSection; }

    TUtString m_sName;
    FILE* m_pFile;
    bool m_bOwns;
    uint32_t m_ulMode;
    uint32_t m_ulPosition;
    uint32_t m_ulBufSize;
    int32_t m_iCompressLevel;
    uint8_t* m_pBuffer;
    TUtCriticalSection* m_pCriticalSection;

private:
    bool _IsWriting() const { return (m_ulMode & MODE_WRITE) == MODE_WRITE; }
    bool _IsCompressed() const { return (m_ulMode & MODE_COMPRESS) == MODE_COMPRESS; }
    void _FreeBuffer();
    TUtBody _Body() { return TUtBody{m_pBuffer, m_ulPosition, m_ulBufSize}; }
    // _CompressData's work.
    TUtStoreResult _StoreBlock(bool bFinal);
    void _Open(const TUtString& sName);
    void _AfterOpen();
    // The value stream's text mode.
    void _WriteText(const char* p, size_t n) override;
    bool _ReadWord(std::string& s) override;
    int _ReadChar() override;

    bool m_bCompressAllowed;
};
