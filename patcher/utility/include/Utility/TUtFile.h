// The file object of the patcher and the launcher: a stdio stream guarded by a
// lock object of its own (Utility/TUtMutex.h), a mode word of bits, typed << and >>
// that move raw little-endian values in binary mode and printed text in text mode,
// and a compressed mode in which the whole body is held in memory and stored as
// zlib blocks. The core sources that the patcher shares with the client (logs,
// configuration files, tables, the enciphered file) are built on this revision.
//
// Compressed body (every MODE_COMPRESS file; little-endian), one block per store
// (Flush, SetCompress(false), closing); nothing is written for an empty buffer:
//   u32 packed size   count of zlib bytes that follow, below 10000000
//   packed bytes      one zlib stream (RFC 1950) of the plain bytes
//   u32 plain size    count of plain bytes
// Opening for reading takes the first block at the current position; an empty
// file is an empty body. The block is refused, reported, and the file left closed
// when its packed size is 10000000 or more, when its bytes are not all there, when
// its plain size is more than deflate can give for the packed bytes (packed x 1032
// + 64) or more than the plain-size limit, or when it does not inflate to exactly
// its plain size. A plain size above 5000000 is reported ("Uncompress Data to
// big !!") and read all the same.
//
// Typed values in binary mode: char and unsigned char (and bool) 1 byte; int,
// unsigned int, long and unsigned long 4 bytes (a long field is 32 bits in these
// files); float 4 bytes IEEE; strings a u32 length then the bytes, no terminator.
// They go through the virtual Read and Write, so a derived class sees every byte.
// In text mode numbers are decimal text ("%f" for floats) with nothing between
// them, strings their bytes; reading takes one word. Line ends are not translated.
// The body and the typed values are the shared file-format core's
// (Utility/TUtFormat.h); << and >> are its operators.
#pragma once

#include "Utility/TUtFormat.h"
#include "Utility/TUtMutex.h"
#include "Utility/TUtString.h"
#include "Utility/TUtStringValue.h"

#include <cstdint>
#include <cstdio>
#include <string>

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
        // A block's packed size must stay below this.
        MAX_PACKED_SIZE = 10000000,
        // Plain sizes above this are reported as big.
        BIG_PLAIN_SIZE = 5000000,
        // The plain-size limit until SetPlainSizeLimit changes it.
        DEFAULT_PLAIN_SIZE_LIMIT = 128u << 20,
    };
    static constexpr const char* STRING_REPORT_TITLE = "TUtFile::operator>>() error !";

    // Opens the named file (a data name: either separator, any case). An open that
    // fails, in any mode, creates the missing folders of the name and tries once
    // more; when it still fails, "open file %s Fail!" is logged and MODE_COMPRESS
    // cleared. MODE_TEXT is added unless MODE_BINARY is given, and MODE_READ
    // unless a write group is. A compressed body that cannot be read is reported
    // and leaves the file closed.
    TUtFile(const TUtString& sName, uint32_t uMode, int32_t iCompressLevel = -1);
    // Over an open stream (not null); closed at destruction only when owned.
    TUtFile(FILE* pStream, uint32_t uMode, bool bOwnsFile, int32_t iCompressLevel = -1);
    virtual ~TUtFile();
    TUtFile(const TUtFile&) = delete;
    TUtFile& operator=(const TUtFile&) = delete;

    // Bytes in and out (0 when closed). In compressed mode they come from and go to
    // the body in memory: a read past its end delivers nothing and returns 0.
    uint32_t Read(void* pBuffer, uint32_t uSize) override;
    uint32_t Write(const void* pBuffer, uint32_t uSize) override;

    bool IsOpen() const { return m_pFile != nullptr; }
    bool IsBinary() const override { return (m_ulMode & MODE_BINARY) == MODE_BINARY; }
    // No stream, the stream at its end, or a compressed body read to its end.
    bool IsEOF() const;
    const TUtString& GetName() const { return m_sName; }
    const char* _ReportName() const override { return m_sName.GetBuffer(); }
    uint32_t GetMode() const { return m_ulMode; }

    // Stores the final compressed block, then closes an owned stream (or flushes
    // one that is not owned and written). The destructor runs it.
    void Close();
    // Stores pending compressed bytes as a block, then fflush.
    bool Flush();
    // false in text mode. On: reads one block at the current position (reading) or
    // starts an empty body (writing). Off: stores the pending bytes.
    bool SetCompress(bool bOn);
    // Move the stream only, never the position in a compressed body.
    bool SeekBegin(int32_t iOffset);
    bool SeekCurrent(int32_t iOffset);
    bool SeekEnd(int32_t iOffset);
    bool Seek(int32_t iOffset) { return SeekBegin(iOffset); }
    // Size on disk (unflushed bytes not counted); 0xFFFFFFFF (-1) without a stream,
    // or after writing "Get filesize error\n" to g_Out.
    uint32_t GetFileSize() const;
    // Skips blanks, line feeds and carriage returns (not tabs).
    void SkipBlanks();
    // printf into the file as a C string is written (any length).
    void Printf(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));

    // The largest plain size a compressed body may have, for every file (at least
    // BIG_PLAIN_SIZE + 1, at most 1 GiB). Writing stops there as well.
    static void SetPlainSizeLimit(uint32_t uLimit);
    static uint32_t GetPlainSizeLimit();

protected:
    bool _InitCompressData();
    bool _CompressData(bool bFinal);
    // For classes whose bytes cannot go through the compressed body.
    void _ForbidCompress() { m_bCompressAllowed = false; }

    // The file's own lock, for derived classes that reach the stream themselves.
    typedef _SetMutex _ScopedLock;
    TUtMutexBase* _LockObject() const { return m_pMutex; }

    TUtString m_sName;
    FILE* m_pFile;
    bool m_bOwns;
    uint32_t m_ulMode;
    uint32_t m_ulPosition;
    uint32_t m_ulBufSize;
    int32_t m_iCompressLevel;
    uint8_t* m_pBuffer;
    TUtMutexBase* m_pMutex;

private:
    bool _IsWriting() const { return (m_ulMode & MODE_WRITE) == MODE_WRITE; }
    bool _IsCompressed() const { return (m_ulMode & MODE_COMPRESS) == MODE_COMPRESS; }
    bool _IsReadingBody() const { return _IsCompressed() && !_IsWriting(); }
    void _Open();
    // A body that cannot be read is no body: the file closes.
    void _SetUp();
    void _FreeBuffer();
    TUtBody _Body() { return TUtBody{m_pBuffer, m_ulPosition, m_ulBufSize}; }
    // _CompressData's work.
    TUtStoreResult _StoreBlock(bool bFinal);
    // Bytes between the read position and the end; -1 when the stream cannot tell.
    int64_t _BytesLeft() override;
    int64_t _StreamBytesLeft();

    // The value stream's text mode.
    void _WriteText(const char* p, size_t n) override;
    bool _ReadWord(std::string& s) override;
    int _ReadChar() override;

    bool m_bCompressAllowed;
};
