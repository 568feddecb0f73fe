// The bit stream of every network message: values packed at bit granularity
// over a byte buffer, each with the bit count its field declares.
//
// Wire format: stream bit i lives in byte i / 8 at bit i % 8 (bit 0 is the
// byte's least significant bit), and an n-bit value is stored least
// significant bit first from the position upward. In typed mode every value
// is framed by a 3-bit type tag, for numbers a 7-bit bit count, and a 3-bit
// end mark; strings and nested streams start on a byte boundary.
//
// Nothing read or written ever leaves the buffer: a field that does not fit
// the capacity is not written or read, the last error becomes 1 and the
// operation answers false. A stream that holds bits that arrived (a buffer
// given with its size, or the target of ReadStream) reads no further than its
// size: the bytes behind it are a previous message's or none at all.
#pragma once

#include "Utility/TUtStream.h"

#include <cstdint>

// Bits needed for v: 0 for 0, otherwise the smallest k with 2^k > v
// (32 for values from 2^31).
constexpr uint32_t TUtBitsNeeded(uint32_t v)
{
    uint32_t k = 0;
    while (k < 32 && (uint64_t(1) << k) <= v)
        ++k;
    return k;
}

// The same in 64 bits: 0 for 0, 64 for negative values.
constexpr uint32_t TUtBitsNeeded64(long long v)
{
    if (v < 0)
        return 64;
    uint32_t k = 0;
    while (k < 63 && (uint64_t(1) << k) <= uint64_t(v))
        ++k;
    return k;
}

class TUtMemoryStream : public TUtStream
{
public:
    // Typed framing.
    static constexpr uint32_t m_iTypeInt = 0; // int, bool and long long values
    static constexpr uint32_t m_iTypeFloat = 2;
    static constexpr uint32_t m_iTypeStr = 3;
    static constexpr uint32_t m_iTypeMStm = 4; // nested memory stream
    static constexpr uint32_t m_iEndMark = 6;
    static constexpr uint32_t m_iTypeBitCnt = 3;
    static constexpr uint32_t m_iCountBitCnt = 7;
    static constexpr uint32_t m_iEndMarkBitCnt = 3;

    // Longest string, its terminating NUL included, and the widest nested stream.
    static constexpr uint32_t m_iMaxStrLen = 1024;
    static constexpr uint32_t m_iMaxStmBits = 524288;
    static constexpr uint32_t m_iStrLenBitCnt = TUtBitsNeeded(m_iMaxStrLen);   // 11
    static constexpr uint32_t m_iStmSizeBitCnt = TUtBitsNeeded(m_iMaxStmBits); // 20

    // iByteSize > 0 allocates a zero-filled buffer of that many bytes; 0 leaves
    // none. A buffer the stream allocates is always its own and is freed with
    // it; bFreeBuffer also hands the stream a buffer attached later.
    explicit TUtMemoryStream(int32_t iByteSize = 0, bool bFreeBuffer = true);
    // A stream over the caller's buffer, never freed by the stream. A size
    // above 0 is the bits that arrived: reads stop there.
    TUtMemoryStream(uint8_t* pcBuf, int32_t iByteSize, uint32_t uPos = 0, uint32_t uSize = 0);
    ~TUtMemoryStream() override;

    // Buffer. Buffers that the stream frees are released with delete[]: the
    // head when one is set (the start of a larger block), else the buffer.
    void AllocBuffer(int32_t iByteSize); // zero-filled; position and size stay
    void FreeBuffer();
    // As the constructor: a size above 0 bounds the reads, 0 lets them run to
    // the capacity.
    void AttachBuffer(uint8_t* pcBuf, int32_t iByteSize, uint32_t uPos = 0, uint32_t uSize = 0,
                      uint8_t* pcHead = nullptr);
    uint8_t* Detach(); // the buffer, which the stream no longer holds
    uint8_t* GetBuffer() const { return m_pcBuf; }
    uint8_t* GetBufferHead() const { return m_pcBufHead; }
    bool GetFreeBuffer() const { return m_bFreeBuf; }

    uint32_t GetCapacity() const { return m_nCapacityInBit; }
    uint32_t GetBitSize() const { return m_nSizeInBit; }
    uint32_t GetByteSize() const { return uint32_t((uint64_t(m_nSizeInBit) + 7) / 8); }
    // Where reads stop: the size once the stream holds bits that arrived
    // (writes raise it), else the capacity.
    uint32_t GetReadLimit() const
    {
        return m_bReceived && m_nSizeInBit < m_nCapacityInBit ? m_nSizeInBit : m_nCapacityInBit;
    }
    // The bits a reader may still take from the position (0 past the limit).
    uint32_t GetBitsLeftToRead() const
    {
        const uint32_t uLimit = GetReadLimit();
        return m_nPosInBit < uLimit ? uLimit - m_nPosInBit : 0;
    }
    // The bit position, or -1 when it lies beyond the capacity.
    int32_t GetPos() const { return m_nPosInBit > m_nCapacityInBit ? -1 : int32_t(m_nPosInBit); }
    void SetBitPos(uint32_t uPos, bool bAlsoSize = false);
    void Reset() override; // position and size 0; the bytes stay

    // Rounds the position up to a byte boundary and answers its byte index;
    // -1 (and no move) when that passes the capacity.
    int32_t AlignToByte();
    void GetAlignedPos(uint32_t& uBits, uint32_t& uBytes) const;
    uint8_t* GetCurrentPtr() const; // the buffer at the rounded-up position
    bool IsAllZero() const;         // every whole byte of the size is 0

    // Bit access without framing or typed mode; uBits <= 32.
    bool _WriteInt(uint32_t uValue, uint32_t uBits);
    // Inline: the synchronised values read every field through it.
    bool _ReadInt(uint32_t& uValue, uint32_t uBits)
    {
        if (__builtin_expect(uBits <= 32 && FitsRead(uBits), 1))
        {
            uValue = uint32_t(Peek(uBits));
            m_nPosInBit += uBits;
            return true;
        }
        return _ReadIntFailed(uBits);
    }
    bool _WriteBit(bool bBit);
    bool _ReadBit(bool& bBit);
    // A second bit order that no message uses: stream bit i at bit 7 - i % 8,
    // the value's most significant bit first. The writer ORs into the current
    // partial byte, so it expects a zero-filled buffer.
    bool WriteBitsMsbFirst(uint32_t uValue, uint32_t uBits);
    bool ReadBitsMsbFirst(uint32_t& uValue, uint32_t uBits);

    // Values. Int: 0..32 bits; the value must fit them, and be negative only at
    // 32 bits. Long long: 0..64 bits, negative only at 64. Float: 32 bits hold
    // the IEEE pattern; 10..31 bits hold sign, exponent + 128 in 8 bits and a
    // truncated mantissa. Reduced floats saturate: an infinity or a magnitude of
    // 2^127 and above is written as the largest magnitude with its sign, a NaN
    // as 0, and magnitudes below 2^-128 keep exponent field 0 with a smaller
    // mantissa (down to a signed zero).
    bool WriteLongLong(const long long& llValue, int iBits) override;
    bool WriteBool(bool bValue) override;
    bool WriteString(const TUtString& sText, int iWidth = 32) override;
    bool WriteInt(int iValue, int iBits) override;
    bool WriteFloat(float fValue, int iBits) override;
    // Reads leave the target unchanged unless they succeed, and a read that runs
    // past the read limit leaves the position where it began. (A nested block is
    // copied into its target before its end mark is checked.)
    bool ReadLongLong(long long& llValue, int iBits) override;
    bool ReadBool(bool& bValue) override;
    // A length field above m_iMaxStrLen is refused as a mismatch is
    // (ERROR_STRING_LENGTH): no writer sends one.
    bool ReadString(TUtString& sText, int iWidth = 32) override;
    bool ReadInt(int& iValue, int iBits) override;
    bool ReadFloat(float& fValue, int iBits) override;

    // A nested block of iBits bits from the start of pBuffer, with its size in
    // 20 bits when bWithSize, from the next byte boundary.
    virtual bool WriteStream(const void* pBuffer, int iBits, bool bWithSize);
    // The same from source's buffer: iBits below 0 or above its size mean all of it.
    virtual bool WriteStream(const TUtMemoryStream& source, int iBits = -1, bool bWithSize = true);
    // Reads a nested block into the empty target: iBits -1 reads the 20-bit
    // size first. bCountsFill: iBits includes the filler bits up to the boundary.
    // The target's size is the block's, and its reads stop there.
    virtual bool ReadStream(TUtMemoryStream& target, int iBits = -1, bool bCountsFill = false);
    // Appends this stream's bits at the target's byte-aligned position.
    virtual bool CopyTo(TUtStream* pTarget);
    // Copies the source's bits to the start of this buffer.
    virtual bool CopyFrom(const TUtMemoryStream* pSource);

private:
    bool Fits(uint32_t uBits) const
    {
        return uBits <= m_nCapacityInBit && m_nPosInBit <= m_nCapacityInBit - uBits;
    }
    bool FitsRead(uint32_t uBits) const
    {
        const uint32_t uLimit = GetReadLimit();
        return uBits <= uLimit && m_nPosInBit <= uLimit - uBits;
    }
    void RaiseSize()
    {
        if (m_nPosInBit > m_nSizeInBit)
            m_nSizeInBit = m_nPosInBit;
    }
    bool Overflow(const char* pcTitle, const char* pcText);
    bool ReadOverflow(const char* pcTitle, const char* pcText);
    // More than 32 bits (asserted), or past the capacity (reported).
    bool _ReadIntFailed(uint32_t uBits);
    // Unchecked: the caller has made sure the bits fit; uBits <= 57.
    void Put(uint64_t ulValue, uint32_t uBits);
    uint64_t Peek(uint32_t uBits) const;
    // Field by field, stopping at the first that does not fit.
    bool WriteField(uint64_t ulValue, uint32_t uBits);
    bool ReadField(uint64_t& ulValue, uint32_t uBits);
    bool WriteHead(uint32_t uTag, uint32_t uCount);
    bool WriteEnd() { return !GetCheckedMode() || _WriteInt(m_iEndMark, m_iEndMarkBitCnt); }
    bool ReadTag(uint32_t& uTag);
    bool ReadTypeOrLog(uint32_t uTag, const char* pcUnmatched);
    bool ReadIntHead(int nTotalBitCnt, int iMaxBits);
    bool ReadEnd(int iMode, int iKind, const char* pcTitle, const char* pcText);
    bool WriteReducedFloat(float fValue, uint32_t uBits);
    bool ReadReducedFloat(float& fValue, uint32_t uBits);
    // A read that runs past the capacity goes back to where it began.
    uint32_t BeginRead();
    bool EndRead(uint32_t uStart, bool bOk);
    void ReleaseBuffer();

    uint32_t m_nPosInBit = 0;
    uint32_t m_nSizeInBit = 0;
    uint32_t m_nCapacityInBit = 0;
    bool m_bFreeBuf = false;
    bool m_bOwnBuf = false;       // the buffer is one the stream allocated
    bool m_bReadOverflow = false; // a read of the current operation ran past the read limit
    bool m_bReceived = false;     // the size is the bits that arrived: reads stop there
    uint8_t* m_pcBuf = nullptr;
    uint8_t* m_pcBufHead = nullptr;
};
