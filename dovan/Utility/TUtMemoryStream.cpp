/*
 * Implements a bit-level memory stream. Most values are packed least significant bit first at a
 * bit position inside a byte buffer, which the stream either allocates and owns or borrows from
 * the caller. In checked mode a typed value is framed by a type tag, a bit count or length, and an
 * end mark, and reads check the framing they expect; unchecked, only payload bits are written.
 * Writers test the room before the unchecked Put, and readers bracket their work with BeginRead
 * and EndRead so that running past the data puts the position back. Strings and nested streams are
 * stored byte-aligned after a length field.
 */
#include "Utility/TUtMemoryStream.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Logged when a typed read meets another tag; kUnmatchedFloat32 serves the 32-bit float path and
// kUnmatchedFloat the reduced one.
const char kUnmatchedInt[] = "Unmatched data type! Received data format is not of integer.";
const char kUnmatchedStr[] = "Unmatched data type! Received data format is not of string.";
const char kUnmatchedFloat32[] = "Unmatched data type! Received data format is not of float.";
const char kUnmatchedFloat[] = "Unmatched data type! Received data format is not of Float.";
const char kUnmatchedStream[] = "Unmatched data type! Received data format is not of memory stream.";

// Buffers up to this size keep every bit position within a positive int.
const int32_t kMaxByteSize = 0x0FFFFFFF;

// The text passes through "%s", so a percent sign in it is printed rather than read as a format
// directive.
void Report(int iMode, int iKind, const char* pcTitle, const char* pcText)
{
    TUtReport(iMode, iKind, pcTitle, "%s", pcText);
}

void Warn(const char* pcTitle, const char* pcText)
{
    Report(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, pcText);
}

// A plain line appended to the log (no title, no kind).
void LogLine(const char* pcText)
{
    Report(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", pcText);
}

// Shifting a 64-bit value by 64 is undefined in C++, so 64 bits and more map to all ones;
// LowMask(5) is 0x1F.
uint64_t LowMask(uint32_t uBits)
{
    return uBits >= 64 ? ~uint64_t(0) : (uint64_t(1) << uBits) - 1;
}

// memcpy reads 8 bytes from any alignment; on big-endian hosts the swap keeps the byte at p as the
// lowest, so bit positions mean the same on every host.
uint64_t LoadLE(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v));
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

void StoreLE(uint8_t* p, uint64_t v)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    std::memcpy(p, &v, sizeof(v));
}

// Example: 13 gives 16 and 16 stays 16; the 64-bit result keeps a position near UINT32_MAX from
// wrapping to 0.
uint64_t RoundUpToByte(uint32_t uBits)
{
    return (uint64_t(uBits) + 7) & ~uint64_t(7);
}
} // namespace

// ---------------------------------------------------------------- buffer

TUtMemoryStream::TUtMemoryStream(int32_t iByteSize, bool bFreeBuffer)
    : TUtStream(STREAM_MEMORY), m_bFreeBuf(bFreeBuffer)
{
    // A size of 0 leaves the stream without a buffer; a negative size is only logged.
    if (iByteSize > 0)
        AllocBuffer(iByteSize);
    else if (iByteSize < 0)
        LogLine("TUtMemoryStream: creating a bitstream with size < 0\n");
}

TUtMemoryStream::TUtMemoryStream(uint8_t* pcBuf, int32_t iByteSize, uint32_t uPos, uint32_t uSize)
    : TUtStream(STREAM_MEMORY)
{
    if (pcBuf == nullptr)
        TUtAssert("\"TUtMemoryStream::TUtMemoryStream(): Attaching a stream with buffer NULL\\n\"");
    if (iByteSize <= 0)
        TUtAssert("\"TUtMemoryStream::TUtMemoryStream(): Byte size must > 0\\n\"");
    TUT_ASSERT(iByteSize <= kMaxByteSize);
    // The caller keeps the memory; uPos and uSize are bit counts, and a nonzero size marks the
    // buffer as already holding received data.
    m_pcBuf = pcBuf;
    m_nCapacityInBit = uint32_t(iByteSize) * 8;
    m_nPosInBit = uPos;
    m_nSizeInBit = uSize;
    m_bReceived = uSize > 0;
}

TUtMemoryStream::~TUtMemoryStream()
{
    // m_bFreeBuf makes the stream delete even a buffer it did not allocate.
    if (m_bOwnBuf || m_bFreeBuf)
        FreeBuffer();
}

void TUtMemoryStream::FreeBuffer()
{
    // When a head pointer is set, it is what delete[] gets, since AttachBuffer requires it to lie
    // before the data pointer; whichever pointer is deleted must come from new[].
    delete[](m_pcBufHead ? m_pcBufHead : m_pcBuf);
    m_pcBuf = nullptr;
    m_pcBufHead = nullptr;
    m_bOwnBuf = false;
    // Nothing may be written into a buffer that is gone.
    m_nCapacityInBit = 0;
}

// Gives up the current buffer: freed when the stream owns it, else dropped.
void TUtMemoryStream::ReleaseBuffer()
{
    // Unlike FreeBuffer, this clears the pointers and capacity even when the buffer is only
    // dropped.
    if (m_bOwnBuf || m_bFreeBuf)
        FreeBuffer();
    m_pcBuf = nullptr;
    m_pcBufHead = nullptr;
    m_bOwnBuf = false;
    m_nCapacityInBit = 0;
}

void TUtMemoryStream::AllocBuffer(int32_t iByteSize)
{
    TUT_ASSERT(iByteSize <= kMaxByteSize);
    // The old buffer goes first, so a failed allocation leaves no buffer and capacity 0; position
    // and size are not reset.
    ReleaseBuffer();
    if (iByteSize <= 0)
        return;
    // The trailing () zero-fills the bytes, which WriteBitsMsbFirst relies on, since it ORs into
    // the first byte it touches.
    m_pcBuf = new (std::nothrow) uint8_t[size_t(iByteSize)]();
    if (m_pcBuf == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtMemoryStream::AllocBuffer() error !",
                  "can't allocate %d bytes", int(iByteSize));
        return;
    }
    m_bOwnBuf = true;
    m_nCapacityInBit = uint32_t(iByteSize) * 8;
}

void TUtMemoryStream::AttachBuffer(uint8_t* pcBuf, int32_t iByteSize, uint32_t uPos, uint32_t uSize,
                                   uint8_t* pcHead)
{
    if (pcBuf == nullptr)
        TUtAssert("\"TUtMemoryStream::AttachBuffer(): Attaching a stream with buffer NULL\\n\"");
    if (iByteSize < 1)
        TUtAssert("\"TUtMemoryStream::AttachBuffer(): Buffer size must > 0\"");
    TUT_ASSERT(iByteSize <= kMaxByteSize);
    TUT_ASSERT(pcHead == nullptr || pcHead < pcBuf);
    if (m_pcBuf != nullptr)
    {
        LogLine("TUtMemoryStream: warning, attach buffer with current buffer non-null\n");
        // A buffer the stream allocated itself is freed rather than leaked; a
        // buffer attached before is simply dropped.
        if (m_bOwnBuf && m_pcBuf != pcBuf)
            FreeBuffer();
    }
    // The new buffer is borrowed: m_bOwnBuf is cleared whatever it was, though m_bFreeBuf may
    // still make the destructor free it.
    m_bOwnBuf = false;
    m_pcBuf = pcBuf;
    m_pcBufHead = pcHead;
    m_nCapacityInBit = uint32_t(iByteSize) * 8;
    m_nPosInBit = uPos;
    m_nSizeInBit = uSize;
    m_bReceived = uSize > 0;
}

uint8_t* TUtMemoryStream::Detach()
{
    // Hands the buffer to the caller without freeing it and leaves the stream empty; a head
    // pointer set by AttachBuffer is forgotten, not returned.
    uint8_t* pcBuf = m_pcBuf;
    m_pcBuf = nullptr;
    m_pcBufHead = nullptr;
    m_bOwnBuf = false;
    m_nPosInBit = 0;
    m_nSizeInBit = 0;
    m_nCapacityInBit = 0;
    m_bReceived = false;
    return pcBuf;
}

void TUtMemoryStream::SetBitPos(uint32_t uPos, bool bAlsoSize)
{
    // The position is taken as given; with bAlsoSize the size is cut or extended to match it.
    m_nPosInBit = uPos;
    if (bAlsoSize)
        m_nSizeInBit = uPos;
}

void TUtMemoryStream::Reset()
{
    m_nPosInBit = 0;
    m_nSizeInBit = 0;
}

int32_t TUtMemoryStream::AlignToByte()
{
    // Example: position 13 moves to 16 and the call returns byte 2; when 16 would pass the
    // capacity, the position stays and -1 comes back.
    const uint64_t ulAligned = RoundUpToByte(m_nPosInBit);
    if (ulAligned > m_nCapacityInBit)
        return -1;
    m_nPosInBit = uint32_t(ulAligned);
    return int32_t(ulAligned / 8);
}

void TUtMemoryStream::GetAlignedPos(uint32_t& uBits, uint32_t& uBytes) const
{
    // Rounds up without moving the position: 13 gives 16 bits and byte 2.
    uBits = (m_nPosInBit + 7) & ~uint32_t(7);
    uBytes = uBits / 8;
}

uint8_t* TUtMemoryStream::GetCurrentPtr() const
{
    uint32_t uBits, uBytes;
    GetAlignedPos(uBits, uBytes);
    // Points at the next whole byte, where byte-aligned strings and blocks start; null when no
    // buffer is set.
    return m_pcBuf ? m_pcBuf + uBytes : nullptr;
}

bool TUtMemoryStream::IsAllZero() const
{
    // Only whole bytes of the written size are checked, so with 13 bits just byte 0 is; a stream
    // without a buffer has capacity 0 and counts as all zero.
    const uint32_t uBytes = std::min(m_nSizeInBit, m_nCapacityInBit) / 8;
    for (uint32_t i = 0; i < uBytes; ++i)
        if (m_pcBuf[i] != 0)
            return false;
    return true;
}

// ---------------------------------------------------------------- bits

// A field or block that does not fit: reported, error 1, false.
bool TUtMemoryStream::Overflow(const char* pcTitle, const char* pcText)
{
    // The position is not touched here, so bits already written by earlier fields of the same
    // value stay in the buffer.
    Warn(pcTitle, pcText);
    SetLastError(ERROR_OVERFLOW, false);
    return false;
}

bool TUtMemoryStream::ReadOverflow(const char* pcTitle, const char* pcText)
{
    // This flag is what EndRead tests; mismatches reported elsewhere leave it clear and so do not
    // rewind.
    m_bReadOverflow = true;
    return Overflow(pcTitle, pcText);
}

// Replaces uBits bits at the position by the low bits of ulValue. Within the
// buffer's last 8 bytes it works byte by byte, elsewhere on one 64-bit word.
void TUtMemoryStream::Put(uint64_t ulValue, uint32_t uBits)
{
    // Example: position 13 and 5 bits give byte 1, shift 5 and mask 0x1F << 5, so the field takes
    // bits 5..7 of byte 1 and 0..1 of byte 2. No bounds are checked here, so callers check the
    // room first, and uShift + uBits must stay within 64 or the top of the mask is lost.
    const uint32_t uByte = m_nPosInBit >> 3;
    const uint32_t uShift = m_nPosInBit & 7;
    const uint64_t ulMask = LowMask(uBits) << uShift;
    const uint64_t ulBits = (ulValue << uShift) & ulMask;
    uint8_t* p = m_pcBuf + uByte;
    // The word path needs all 8 bytes from uByte inside the buffer; near the end only the (uShift
    // + uBits + 7) / 8 bytes touched are read and written, 2 in the example.
    if (uByte + 8 <= (m_nCapacityInBit >> 3))
    {
        StoreLE(p, (LoadLE(p) & ~ulMask) | ulBits);
    }
    else
    {
        const uint32_t uBytes = (uShift + uBits + 7) >> 3;
        for (uint32_t i = 0; i < uBytes; ++i)
        {
            const uint8_t cMask = uint8_t(ulMask >> (8 * i));
            p[i] = uint8_t((p[i] & ~cMask) | uint8_t(ulBits >> (8 * i)));
        }
    }
    m_nPosInBit += uBits;
    RaiseSize();
}

uint64_t TUtMemoryStream::Peek(uint32_t uBits) const
{
    const uint32_t uByte = m_nPosInBit >> 3;
    const uint32_t uShift = m_nPosInBit & 7;
    const uint8_t* p = m_pcBuf + uByte;
    uint64_t ulWord = 0;
    // The fast path loads 8 bytes even for one bit, hence the same room test as Put; the byte path
    // reads only the bytes holding the field.
    if (uByte + 8 <= (m_nCapacityInBit >> 3))
    {
        ulWord = LoadLE(p);
    }
    else
    {
        const uint32_t uBytes = (uShift + uBits + 7) >> 3;
        for (uint32_t i = 0; i < uBytes; ++i)
            ulWord |= uint64_t(p[i]) << (8 * i);
    }
    return (ulWord >> uShift) & LowMask(uBits);
}

bool TUtMemoryStream::_WriteInt(uint32_t uValue, uint32_t uBits)
{
    TUT_ASSERT(uBits <= 32);
    // A field that does not fit is not written at all.
    if (!Fits(uBits))
        return Overflow("_WriteInt() warning", "WriteInt overflow!");
    Put(uValue, uBits);
    return true;
}

bool TUtMemoryStream::_ReadIntFailed(uint32_t uBits)
{
    TUT_ASSERT(uBits <= 32);
    return ReadOverflow("_ReadInt() warning", "ReadInt overflow!");
}

bool TUtMemoryStream::_WriteBit(bool bBit)
{
    if (!Fits(1))
        return Overflow("_WriteBit() warning", "WriteBit overflow!");
    Put(bBit ? 1 : 0, 1);
    return true;
}

bool TUtMemoryStream::_ReadBit(bool& bBit)
{
    if (!FitsRead(1))
        return ReadOverflow("_ReadBit() error", "ReadBit overflow!");
    bBit = Peek(1) != 0;
    m_nPosInBit += 1;
    return true;
}

// Bits go from the value's top bit down and fill each byte from bit 7 downward, the reverse of
// Put: 3 bits of 0b101 at position 0 make byte 0 0xA0. The position advances inside the loop, one
// bit per step.
bool TUtMemoryStream::WriteBitsMsbFirst(uint32_t uValue, uint32_t uBits)
{
    TUT_ASSERT(uBits <= 32);
    if (!Fits(uBits))
        return Overflow("WriteBitsMsbFirst() warning", "WriteBitsMsbFirst overflow!");
    const uint32_t uFirstByte = m_nPosInBit >> 3;
    for (uint32_t i = 0; i < uBits; ++i, ++m_nPosInBit)
    {
        const uint32_t uByte = m_nPosInBit >> 3;
        const uint8_t cBit = uint8_t(((uValue >> (uBits - 1 - i)) & 1) << (7 - (m_nPosInBit & 7)));
        // The partial byte the write starts in is ORed into; every byte after
        // it is stored from its first bit on.
        if (uByte == uFirstByte || (m_nPosInBit & 7) != 0)
            m_pcBuf[uByte] |= cBit;
        else
            m_pcBuf[uByte] = cBit;
    }
    RaiseSize();
    return true;
}

bool TUtMemoryStream::ReadBitsMsbFirst(uint32_t& uValue, uint32_t uBits)
{
    TUT_ASSERT(uBits <= 32);
    if (!FitsRead(uBits))
        return Overflow("ReadBitsMsbFirst() warning", "ReadBitsMsbFirst overflow!");
    uint32_t uResult = 0;
    for (uint32_t i = 0; i < uBits; ++i, ++m_nPosInBit)
        uResult = (uResult << 1) | ((m_pcBuf[m_nPosInBit >> 3] >> (7 - (m_nPosInBit & 7))) & 1);
    uValue = uResult;
    return true;
}

// A field of up to 64 bits as the stream writes wider values: the first
// uBits - 32 bits, then 32 more.
bool TUtMemoryStream::WriteField(uint64_t ulValue, uint32_t uBits)
{
    // Example for 40 bits: the low 8 bits go first, then ulValue >> 8 in 32 bits.
    if (uBits <= 32)
        return _WriteInt(uint32_t(ulValue), uBits);
    return _WriteInt(uint32_t(ulValue & LowMask(uBits - 32)), uBits - 32) &&
           _WriteInt(uint32_t(ulValue >> (uBits - 32)), 32);
}

bool TUtMemoryStream::ReadField(uint64_t& ulValue, uint32_t uBits)
{
    uint32_t uLow = 0, uHigh = 0;
    if (uBits <= 32)
    {
        if (!_ReadInt(uLow, uBits))
            return false;
        ulValue = uLow;
        return true;
    }
    if (!_ReadInt(uLow, uBits - 32) || !_ReadInt(uHigh, 32))
        return false;
    // The first field read is the low part and the second goes above it, matching WriteField.
    ulValue = uLow | (uint64_t(uHigh) << (uBits - 32));
    return true;
}

uint32_t TUtMemoryStream::BeginRead()
{
    // Clearing the flag lets EndRead tell an overflow in this read from one in an earlier read.
    m_bReadOverflow = false;
    return m_nPosInBit;
}

bool TUtMemoryStream::EndRead(uint32_t uStart, bool bOk)
{
    // Only an overflow rewinds; after a tag or end-mark mismatch the position stays past the
    // fields already read.
    if (!bOk && m_bReadOverflow)
        m_nPosInBit = uStart;
    return bOk;
}

// ---------------------------------------------------------------- framing

bool TUtMemoryStream::WriteHead(uint32_t uTag, uint32_t uCount)
{
    // Unchecked streams carry no framing, so the head is skipped and counts as written.
    if (!GetCheckedMode())
        return true;
    // Tag and count are adjacent fields: one 10-bit write when both fit.
    if (Fits(m_iTypeBitCnt + m_iCountBitCnt))
    {
        // The tag sits in the low bits and the count above it, the same order the two separate
        // writes below produce.
        Put(uTag | (uCount << m_iTypeBitCnt), m_iTypeBitCnt + m_iCountBitCnt);
        return true;
    }
    return _WriteInt(uTag, m_iTypeBitCnt) && _WriteInt(uCount, m_iCountBitCnt);
}

bool TUtMemoryStream::ReadTag(uint32_t& uTag)
{
    return _ReadInt(uTag, m_iTypeBitCnt);
}

// Typed: the tag must be uTag, else the line is logged and the read fails.
bool TUtMemoryStream::ReadTypeOrLog(uint32_t uTag, const char* pcUnmatched)
{
    // Unchecked, there is no tag to read and any type is accepted.
    if (!GetCheckedMode())
        return true;
    uint32_t uRead = 0;
    if (!ReadTag(uRead))
        return false;
    if (uRead != uTag)
    {
        LogLine(pcUnmatched);
        return false;
    }
    return true;
}

// The end mark of a typed value; pcTitle NULL fails without a report.
bool TUtMemoryStream::ReadEnd(int iMode, int iKind, const char* pcTitle, const char* pcText)
{
    if (!GetCheckedMode())
        return true;
    uint32_t uMark = 0;
    if (!_ReadInt(uMark, m_iEndMarkBitCnt))
        return false;
    // A wrong mark is not an overflow, so EndRead leaves the position after it.
    if (uMark != m_iEndMark)
    {
        if (pcTitle)
            Report(iMode, iKind, pcTitle, pcText);
        return false;
    }
    return true;
}

// Tag, bit-count limit and count of int and long long reads.
bool TUtMemoryStream::ReadIntHead(int nTotalBitCnt, int iMaxBits)
{
    // Order matters: the tag comes first, then the requested width is checked against iMaxBits in
    // either mode, and only then the stored count, which must equal that width.
    if (GetCheckedMode())
    {
        uint32_t uTag = 0;
        if (!ReadTag(uTag))
            return false;
        if (uTag != m_iTypeInt)
        {
            LogLine(kUnmatchedInt);
            Report(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Read Error!", kUnmatchedInt);
            return false;
        }
    }
    if (nTotalBitCnt < 0 || nTotalBitCnt > iMaxBits)
    {
        Report(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Read Error!",
               "The Total bitcnt is large then 32");
        return false;
    }
    if (GetCheckedMode())
    {
        uint32_t uCount = 0;
        if (!_ReadInt(uCount, m_iCountBitCnt))
            return false;
        if (uCount != uint32_t(nTotalBitCnt))
        {
            Report(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Read Error!",
                   "The iBitCnt is not equal to nTotalBitCnt");
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- ints

bool TUtMemoryStream::WriteInt(int iValue, int nTotalBitCnt)
{
    TUT_ASSERT(nTotalBitCnt <= 32);
    TUT_ASSERT(nTotalBitCnt >= 0);
    const uint32_t uValue = uint32_t(iValue);
    // Below 32 bits negative values are refused, and so is any set bit above the field: 300 in 8
    // bits fails since 300 >> 8 is 1. At 32 bits every int passes, negatives as their
    // two's-complement pattern.
    if (nTotalBitCnt < 32 && (iValue < 0 || (uValue >> nTotalBitCnt) != 0))
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Integer writing error",
                  "%d bits is insufficient for writing %d \n", nTotalBitCnt, iValue);
        SetLastError(ERROR_VALUE_RANGE, false);
        return false;
    }
    if (!GetCheckedMode())
        return _WriteInt(uValue, uint32_t(nTotalBitCnt));
    // The whole framed value in one write when it fits; else field by field,
    // so that what fits stays written as the fields come.
    const uint32_t uBits = uint32_t(nTotalBitCnt);
    const uint32_t uFramed = m_iTypeBitCnt + m_iCountBitCnt + uBits + m_iEndMarkBitCnt;
    if (Fits(uFramed))
    {
        // One word laid out from the low end: tag, count, value, end mark, the order the fallback
        // below writes and the order ReadInt's fast path unpacks.
        Put(m_iTypeInt | (uint64_t(uBits) << m_iTypeBitCnt) |
                (uint64_t(uValue) << (m_iTypeBitCnt + m_iCountBitCnt)) |
                (uint64_t(m_iEndMark) << (m_iTypeBitCnt + m_iCountBitCnt + uBits)),
            uFramed);
        return true;
    }
    return WriteHead(m_iTypeInt, uBits) && _WriteInt(uValue, uBits) && WriteEnd();
}

bool TUtMemoryStream::ReadInt(int& iValue, int nTotalBitCnt)
{
    // The common case in one read: the field fits and, typed, its framing is
    // right. Anything else takes the field-by-field path below.
    const uint32_t uBits = uint32_t(nTotalBitCnt);
    if (uBits <= 32)
    {
        if (!GetCheckedMode())
        {
            if (FitsRead(uBits))
            {
                iValue = int(uint32_t(Peek(uBits)));
                m_nPosInBit += uBits;
                return true;
            }
        }
        else
        {
            const uint32_t uHead = m_iTypeBitCnt + m_iCountBitCnt;
            const uint32_t uFramed = uHead + uBits + m_iEndMarkBitCnt;
            if (FitsRead(uFramed))
            {
                const uint64_t ulField = Peek(uFramed);
                // Peek returned exactly uFramed bits, so everything above the value is the
                // end-mark field; a mismatch is not reported here but left to the slow path, which
                // reads again and reports it.
                if ((ulField & LowMask(uHead)) == (m_iTypeInt | (uBits << m_iTypeBitCnt)) &&
                    (ulField >> (uHead + uBits)) == m_iEndMark)
                {
                    iValue = int(uint32_t((ulField >> uHead) & LowMask(uBits)));
                    m_nPosInBit += uFramed;
                    return true;
                }
            }
        }
    }
    const uint32_t uStart = BeginRead();
    uint32_t uValue = 0;
    const bool bOk = ReadIntHead(nTotalBitCnt, 32) && _ReadInt(uValue, uint32_t(nTotalBitCnt)) &&
                     ReadEnd(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Read Error!",
                             "The iEndMark is not equal to m_iEndMark");
    if (bOk)
        iValue = int(uValue);
    // A failed read leaves iValue unchanged.
    return EndRead(uStart, bOk);
}

bool TUtMemoryStream::WriteBool(bool bValue)
{
    // A bool travels as a framed 1-bit int, so it reads back through ReadInt with width 1.
    return WriteInt(bValue ? 1 : 0, 1);
}

bool TUtMemoryStream::ReadBool(bool& bValue)
{
    int iValue = 0;
    if (!ReadInt(iValue, 1))
        return false;
    bValue = iValue != 0;
    return true;
}

bool TUtMemoryStream::WriteLongLong(const long long& llValue, int nTotalBitCnt)
{
    TUT_ASSERT(nTotalBitCnt <= 64);
    TUT_ASSERT(nTotalBitCnt >= 0);
    // A negative value's sign bits fill the top of the word, so only a 64-bit field holds it.
    if (llValue < 0 && nTotalBitCnt != 64)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "LONGLONG writing error",
                  "must be 64 bit when the value less then zero..\n");
        SetLastError(ERROR_VALUE_RANGE, false);
        return false;
    }
    if (TUtBitsNeeded64(llValue) > uint32_t(nTotalBitCnt))
    {
        // "%d" shows the value's low word, as it always has.
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "LONGLONG writing error",
                  "%d bits is insufficient for writing a longlong %d \n", nTotalBitCnt,
                  int(uint32_t(llValue)));
        SetLastError(ERROR_VALUE_RANGE, false);
        return false;
    }
    const uint32_t uBits = uint32_t(nTotalBitCnt);
    const uint64_t ulValue = uint64_t(llValue);
    // Wire order: the high word in uBits - 32 bits, then the low word.
    const uint64_t ulField =
        uBits > 32 ? (ulValue >> 32) | ((ulValue & 0xFFFFFFFFu) << (uBits - 32)) : ulValue;
    // Example with 40 bits and 0x1234567890: ulField is 0x12 | 0x34567890 << 8, and WriteField
    // sends 0x12 in 8 bits, then 0x34567890 in 32. Unlike WriteInt there is no single-write path;
    // head, field and end mark go one after another.
    return WriteHead(m_iTypeInt, uBits) && WriteField(ulField, uBits) && WriteEnd();
}

bool TUtMemoryStream::ReadLongLong(long long& llValue, int nTotalBitCnt)
{
    const uint32_t uStart = BeginRead();
    uint64_t ulField = 0;
    const bool bOk = ReadIntHead(nTotalBitCnt, 64) && ReadField(ulField, uint32_t(nTotalBitCnt)) &&
                     ReadEnd(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Read Error!",
                             "The iEndMark is not equal to m_iEndMark");
    if (bOk)
    {
        const uint32_t uBits = uint32_t(nTotalBitCnt);
        // Undoes the swap in WriteLongLong: in the 40-bit example ulField & 0xFF is the high byte
        // 0x12, moved to bits 32..39, and ulField >> 8 is the low word 0x34567890.
        const uint64_t ulValue =
            uBits > 32 ? ((ulField & LowMask(uBits - 32)) << 32) | (ulField >> (uBits - 32)) : ulField;
        llValue = (long long)ulValue;
    }
    return EndRead(uStart, bOk);
}

// ---------------------------------------------------------------- floats

bool TUtMemoryStream::WriteFloat(float fValue, int nTotalBitCnt)
{
    // A width outside 10..32 is reported and flagged, yet the write goes ahead with the nearest
    // valid width: 8 becomes 10 and 40 becomes 32.
    if (nTotalBitCnt < 10 || nTotalBitCnt > 32)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Float writing error!",
                  "Incorrect number of bits for storing Float! Value: %f Bits: %d.", double(fValue),
                  nTotalBitCnt);
        SetLastError(ERROR_VALUE_RANGE, false);
        nTotalBitCnt = nTotalBitCnt < 10 ? 10 : 32;
    }
    if (nTotalBitCnt < 32)
        return WriteReducedFloat(fValue, uint32_t(nTotalBitCnt));
    uint32_t uPattern;
    // At 32 bits the raw IEEE pattern is sent, so the value reads back bit for bit.
    std::memcpy(&uPattern, &fValue, sizeof(uPattern));
    return WriteHead(m_iTypeFloat, 32) && _WriteInt(uPattern, 32) && WriteEnd();
}

bool TUtMemoryStream::ReadFloat(float& fValue, int nTotalBitCnt)
{
    if (nTotalBitCnt < 10 || nTotalBitCnt > 32)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Float reading error!",
                  "Incorrect number of bits for reading Float! Value: %f Bits: %d.", double(fValue),
                  nTotalBitCnt);
        // The read clamps the same way as the write but sets no error, so both sides use the same
        // width.
        nTotalBitCnt = nTotalBitCnt < 10 ? 10 : 32;
    }
    const uint32_t uStart = BeginRead();
    if (nTotalBitCnt < 32)
        return EndRead(uStart, ReadReducedFloat(fValue, uint32_t(nTotalBitCnt)));

    bool bOk = true;
    // Each step runs only while bOk holds, so after a wrong tag neither the count nor the value is
    // read.
    if (GetCheckedMode())
    {
        uint32_t uTag = 0, uCount = 0;
        bOk = ReadTag(uTag);
        if (bOk && uTag != m_iTypeFloat)
        {
            Report(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Float reading error!", kUnmatchedFloat32);
            bOk = false;
        }
        bOk = bOk && _ReadInt(uCount, m_iCountBitCnt);
        if (bOk && uCount != 32)
        {
            Report(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Float reading error!",
                   "iBitCnt != nTotalBitCnt");
            bOk = false;
        }
    }
    uint32_t uPattern = 0;
    bOk = bOk && _ReadInt(uPattern, 32) &&
          ReadEnd(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Float reading error!",
                  "iEndMark != m_iEndMark");
    if (bOk)
        std::memcpy(&fValue, &uPattern, sizeof(fValue));
    return EndRead(uStart, bOk);
}

// Sign, exponent + 128 in 8 bits, and the frexp mantissa truncated to
// uBits - 9 bits. What the 8-bit exponent cannot hold saturates.
bool TUtMemoryStream::WriteReducedFloat(float fValue, uint32_t uBits)
{
    // uBits is 10 to 31 here, so the mantissa has 1 to 22 bits. Example: 3.0f in 16 bits: frexp
    // gives 0.75 and exponent 2, so the exponent field is 130 and the 7-bit mantissa 0.75 * 128 =
    // 96; the reader turns 96 / 128 back into 0.75 and scales it by 2^2.
    const uint32_t uMantBits = uBits - 9;
    const uint32_t uMantMax = uint32_t(LowMask(uMantBits));
    uint32_t uSign = fValue < 0 ? 1 : 0; // a NaN is not negative
    // Zero keeps field 128 and mantissa 0, which decodes as 0 * 2^0; a NaN is written the same way
    // and reads back as 0, and -0.0 loses its sign since it is not below 0.
    uint32_t uExpField = 128;
    uint32_t uMant = 0;
    if (std::isnan(fValue))
    {
        uSign = 0;
    }
    else if (fValue != 0)
    {
        int iExp = 0;
        const float fMant = std::frexp(std::fabs(fValue), &iExp);
        if (std::isinf(fValue) || iExp > 127)
        {
            // Infinity and huge values read back as the largest number this width encodes, a
            // finite value near 2^127.
            uExpField = 255;
            uMant = uMantMax;
        }
        else if (iExp < -128)
        {
            // Below the smallest exponent the mantissa takes the rest of the
            // scale, down to zero.
            uExpField = 0;
            // Example: exponent -130 with 7 mantissa bits scales by 2^5 instead of 2^7, and the
            // reader's 2^-128 brings the value back near fMant * 2^-130.
            uMant = uint32_t(std::ldexp(double(fMant), int(uMantBits) + iExp + 128));
        }
        else
        {
            uExpField = uint32_t(iExp + 128);
            // The conversion truncates toward zero; the frexp mantissa is below 1, so the result
            // stays below 2^uMantBits.
            uMant = uint32_t(std::ldexp(double(fMant), int(uMantBits)));
        }
    }
    return WriteHead(m_iTypeFloat, uBits) && _WriteInt(uSign, 1) && _WriteInt(uExpField, 8) &&
           _WriteInt(uMant, uMantBits) && WriteEnd();
}

bool TUtMemoryStream::ReadReducedFloat(float& fValue, uint32_t uBits)
{
    if (GetCheckedMode())
    {
        uint32_t uCount = 0;
        // Tag and stored count must both match the width asked for, or the read fails.
        if (!ReadTypeOrLog(m_iTypeFloat, kUnmatchedFloat) || !_ReadInt(uCount, m_iCountBitCnt) ||
            uCount != uBits)
            return false;
    }
    const uint32_t uMantBits = uBits - 9;
    uint32_t uSign = 0, uExpField = 0, uMant = 0;
    if (!_ReadInt(uSign, 1) || !_ReadInt(uExpField, 8))
        return false;
    if (!_ReadInt(uMant, uMantBits))
    {
        Report(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "Floating reading error!",
               "Error occurs when reading data bits");
        return false;
    }
    if (!ReadEnd(0, 0, nullptr, nullptr))
        return false;
    // A mantissa of at most 22 bits converts to float exactly.
    const float fMant = float(uMant) / float(uint32_t(1) << uMantBits);
    float fResult = std::ldexp(fMant, int(uExpField) - 128);
    fValue = uSign ? -fResult : fResult;
    return true;
}

// ---------------------------------------------------------------- strings

bool TUtMemoryStream::WriteString(const TUtString& sText, int)
{
    // The tag is written before the length is checked, so on overflow it remains in the buffer.
    if (GetCheckedMode() && !_WriteInt(m_iTypeStr, m_iTypeBitCnt))
        return false;
    // The length counts the terminating NUL: "abc" is sent as 4.
    uint32_t uLength = uint32_t(sText.GetLength()) + 1;
    if (uLength > m_iMaxStrLen)
    {
        Warn("String write warning", "String too long");
        SetLastError(ERROR_STRING_CUT, false);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "cut the String to %d", int(m_iMaxStrLen));
        // A cut string keeps uLength - 1 characters plus the NUL stored below.
        uLength = m_iMaxStrLen;
    }
    // The bytes start at the next boundary; strictly less keeps the copy in.
    if (uint64_t(m_nPosInBit) + 8 * uint64_t(uLength) + m_iStrLenBitCnt < m_nCapacityInBit)
    {
        // The length field goes at the bit position; the bytes follow from the next byte boundary.
        Put(uLength, m_iStrLenBitCnt);
        AlignToByte();
        uint8_t* p = m_pcBuf + m_nPosInBit / 8;
        std::memcpy(p, sText.GetBuffer(), uLength - 1);
        p[uLength - 1] = 0;
        m_nPosInBit += 8 * uLength;
        RaiseSize();
        return WriteEnd();
    }
    return Overflow("String write warning", "WriteString overflow");
}

bool TUtMemoryStream::ReadString(TUtString& sText, int)
{
    const uint32_t uStart = BeginRead();
    if (!ReadTypeOrLog(m_iTypeStr, kUnmatchedStr))
        return EndRead(uStart, false);
    uint32_t uLength = 0;
    if (!_ReadInt(uLength, m_iStrLenBitCnt))
        return EndRead(uStart, false);
    // The NUL must close exactly uLength bytes, all inside the read limit: the
    // search never looks past it. No writer sends more than m_iMaxStrLen
    // bytes, and readers format texts into buffers of that size: a longer
    // length field is refused like a mismatch.
    const uint32_t uLimit = GetReadLimit();
    const uint64_t ulText = RoundUpToByte(m_nPosInBit);
    const uint8_t* pcText = nullptr;
    // Example: length 4 with "abc\0" finds the NUL at offset 3 and passes; "a\0bc" finds it at 1
    // and fails, as do a length of 0 and a text cut short by the limit.
    if (uLength >= 1 && uLength <= m_iMaxStrLen && ulText < uLimit)
    {
        pcText = m_pcBuf + ulText / 8;
        const uint64_t ulAvail = (uLimit - ulText) / 8;
        const void* pNul = std::memchr(pcText, 0, size_t(std::min<uint64_t>(uLength, ulAvail)));
        if (pNul != pcText + uLength - 1)
            pcText = nullptr;
    }
    // These failures return without EndRead, so the position stays after the length field.
    if (pcText == nullptr)
    {
        Warn("string read warning", uLength > m_iMaxStrLen ? "string too long" : "string length mismatch");
        SetLastError(ERROR_STRING_LENGTH, false);
        return false;
    }
    // The position jumps over the text to the end mark.
    m_nPosInBit = uint32_t(ulText) + 8 * uLength;
    if (!ReadEnd(0, 0, nullptr, nullptr))
        return EndRead(uStart, false);
    // The text is copied out only after the end mark checks out, so a failed read leaves sText
    // unchanged.
    sText = reinterpret_cast<const char*>(pcText);
    return true;
}

// ---------------------------------------------------------------- nested streams

bool TUtMemoryStream::WriteStream(const void* pBuffer, int iBits, bool bWithSize)
{
    // A null buffer is accepted only for an empty block.
    TUT_ASSERT(pBuffer != nullptr || iBits <= 0);
    if (GetCheckedMode() && !_WriteInt(m_iTypeMStm, m_iTypeBitCnt))
        return false;
    // The +8 leaves room for the up to 7 padding bits AlignToByte may add.
    const uint64_t ulLimit = std::min(m_nCapacityInBit, m_iMaxStmBits);
    if (iBits >= 0 && uint64_t(m_nPosInBit) + uint64_t(iBits) + m_iStmSizeBitCnt + 8 <= ulLimit)
    {
        // Without bWithSize the reader must know the width already and pass it to ReadStream.
        if (bWithSize)
            Put(uint32_t(iBits), m_iStmSizeBitCnt);
        AlignToByte();
        // Whole bytes are copied, 2 for 13 bits, but the position advances by 13 only, so the last
        // byte's spare bits lie past it; memmove allows a source inside this same buffer.
        const size_t uBytes = (size_t(iBits) + 7) / 8;
        if (uBytes > 0)
            std::memmove(m_pcBuf + m_nPosInBit / 8, pBuffer, uBytes);
        m_nPosInBit += uint32_t(iBits);
        RaiseSize();
        return WriteEnd();
    }
    return Overflow("TUtMemoryStream write warning", "TUtMemoryStream WriteStream overflow");
}

bool TUtMemoryStream::WriteStream(const TUtMemoryStream& source, int iBits, bool bWithSize)
{
    // Example: a source of 100 bits sends 40 when iBits is 40, and all 100 when iBits is -1 or
    // 200.
    uint32_t uBits = source.m_nSizeInBit;
    if (iBits >= 0 && uint32_t(iBits) <= uBits)
        uBits = uint32_t(iBits);
    // Never more than the source's buffer holds; such a block overflows like any
    // other that is too large.
    if (uBits > source.m_nCapacityInBit)
        uBits = UINT32_MAX;
    return WriteStream(source.m_pcBuf, int(std::min<uint32_t>(uBits, INT_MAX)), bWithSize);
}

bool TUtMemoryStream::ReadStream(TUtMemoryStream& target, int iBits, bool bCountsFill)
{
    TUtMemoryStream& s = target;
    // The target must be empty, since the block is copied to its byte 0.
    TUT_ASSERT(s.GetPos() == 0);
    TUT_ASSERT(s.GetBitSize() == 0);
    const uint32_t uStart = BeginRead();
    if (!ReadTypeOrLog(m_iTypeMStm, kUnmatchedStream))
        return EndRead(uStart, false);
    int64_t llBits = iBits;
    // A width of -1 means the size is read from the stream itself.
    if (iBits == -1)
    {
        uint32_t uSize = 0;
        if (!_ReadInt(uSize, m_iStmSizeBitCnt))
            return EndRead(uStart, false);
        llBits = uSize;
    }
    // The block must fit the target, and lie inside what this stream may
    // read: the size may come from a peer.
    const uint32_t uLimit = GetReadLimit();
    const uint64_t ulAligned = RoundUpToByte(m_nPosInBit);
    if (bCountsFill)
        llBits = std::max<int64_t>(0, llBits - int64_t(ulAligned - m_nPosInBit));
    if (llBits < 0 || uint64_t(llBits) > target.m_nCapacityInBit || ulAligned > uLimit ||
        uint64_t(llBits) > uLimit - ulAligned)
    {
        // Rewound here directly, because Overflow does not set the flag EndRead tests.
        m_nPosInBit = uStart;
        return Overflow("MemoryStream Read warning", "TUtMemoryStream ReadStream overflow");
    }
    const uint32_t uBits = uint32_t(llBits);
    const size_t uBytes = (size_t(uBits) + 7) / 8;
    if (uBytes > 0)
        std::memmove(target.m_pcBuf, m_pcBuf + ulAligned / 8, uBytes);
    m_nPosInBit = uint32_t(ulAligned) + uBits;
    // The target's position is left at its end, equal to its size, so reading from it needs the
    // position moved back first.
    target.m_nPosInBit = uBits;
    target.m_nSizeInBit = uBits;
    target.m_bReceived = true;
    // A wrong end mark is not an overflow, so the position is not rewound and the target keeps the
    // copied block.
    return EndRead(uStart, ReadEnd(0, 0, nullptr, nullptr));
}

// ---------------------------------------------------------------- whole-stream copies

bool TUtMemoryStream::CopyTo(TUtStream* pStream)
{
    // The type check comes before the static_cast that relies on it.
    TUT_ASSERT(pStream != nullptr);
    TUT_ASSERT(pStream->StreamType() == StreamType());
    TUtMemoryStream* pMStream = static_cast<TUtMemoryStream*>(pStream);
    // The expression is logged as written.
    // clang-format off
    TUT_ASSERT(( pMStream->m_nPosInBit % 8 ) == 0);
    // clang-format on
    const uint64_t ulBytes = (uint64_t(m_nSizeInBit) + 7) / 8;
    if (ulBytes == 0)
        return true;
    // Whole bytes are moved but the target advances by the bit size, so with 13 bits 2 bytes land
    // and its position moves by 13.
    if (m_nSizeInBit <= m_nCapacityInBit && pMStream->Fits(m_nSizeInBit))
    {
        std::memmove(pMStream->m_pcBuf + pMStream->m_nPosInBit / 8, m_pcBuf, size_t(ulBytes));
        pMStream->m_nPosInBit += m_nSizeInBit;
        pMStream->RaiseSize();
        return true;
    }
    return Overflow("CopyTo() warning !", "TUtMemoryStream::CopyTo(), memory overflow");
}

bool TUtMemoryStream::CopyFrom(const TUtMemoryStream* pSource)
{
    TUT_ASSERT(pSource != nullptr);
    const uint64_t ulBytes = (uint64_t(pSource->m_nSizeInBit) + 7) / 8;
    if (ulBytes == 0)
        return true;
    if (pSource->m_nSizeInBit <= pSource->m_nCapacityInBit && pSource->m_nSizeInBit <= m_nCapacityInBit)
    {
        // The bytes land at the start of this buffer, while the position moves forward by the
        // source size from wherever it was.
        std::memmove(m_pcBuf, pSource->m_pcBuf, size_t(ulBytes));
        m_nPosInBit += pSource->m_nSizeInBit;
        RaiseSize();
        return true;
    }
    return Overflow("CopyFrom() warning !", "TUtMemoryStream::CopyFrom(), memory overflow");
}
