// A bit-addressed stream over a byte buffer, and an array of bit values with
// one index for reading and writing.
//
// Bit n of the stream is bit (n mod 8), counted from the least significant,
// of byte (n div 8); an integer of w bits is stored least significant bit
// first from the position on. Every overflow is reported on the program log
// and answers false; nothing reads or writes outside the buffer.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

class TUtBitStream
{
public:
    // A stream of iSizeInBytes zero bytes (none for a size of 0).
    explicit TUtBitStream(int32_t iSizeInBytes = 0, bool bOwnsBuffer = true);
    ~TUtBitStream();
    TUtBitStream(const TUtBitStream&) = delete;
    TUtBitStream& operator=(const TUtBitStream&) = delete;

    // Takes a foreign buffer, which stays the caller's; -1 means 65536 bytes.
    void Attach(uint8_t* pBuffer, int32_t iSizeInBytes);
    // Gives the buffer back and empties the stream.
    uint8_t* Detach();

    // Every whole byte below the end position is 0.
    bool IsEmpty() const;

    bool WriteBit(uint32_t uValue);
    bool ReadBit(uint32_t& uOut);
    bool WriteInt(uint32_t uValue, uint32_t uBits);
    bool ReadInt(uint32_t& uOut, uint32_t uBits);
    // Strings and byte blocks start at the next byte boundary.
    bool WriteString(const char* pcText);
    bool ReadString(TUtString& sOut);
    bool WriteBytes(const void* pData, uint32_t uCount);
    bool ReadBytes(void* pData, uint32_t uCount);
    // Sets the bit for a non-zero value; a zero value leaves it as it is.
    bool OrBit(uint32_t uValue);
    // Copies bits from the source's position on; see the source for the count rules.
    bool AppendBits(TUtBitStream& kSource, int32_t iCount);

    bool WriteBit(bool bValue) { return WriteBit(static_cast<uint32_t>(bValue ? 1 : 0)); }
    bool ReadBit(bool& bOut);
    bool WriteInt(int32_t iValue, uint32_t uBits) { return WriteInt(static_cast<uint32_t>(iValue), uBits); }
    bool ReadInt(int32_t& iOut, uint32_t uBits);

    uint32_t GetPosition() const { return m_uPosition; }
    void SetPosition(uint32_t uPosition) { m_uPosition = uPosition; }
    uint32_t GetEnd() const { return m_uEnd; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }

private:
    // Bits from the position on that fit before the capacity.
    uint64_t _Room() const { return m_uCapacity > m_uPosition ? m_uCapacity - m_uPosition : 0; }
    uint32_t _NextByte() const { return (m_uPosition + 7) / 8; }
    void _Reached() { m_uEnd = m_uPosition > m_uEnd ? m_uPosition : m_uEnd; }

    uint32_t m_uPosition = 0;
    uint32_t m_uEnd = 0;
    uint32_t m_uCapacity = 0;
    bool m_bOwnsBuffer = true;
    uint8_t* m_pBuffer = nullptr;
};

class TUtBitArray
{
public:
    explicit TUtBitArray(int32_t iSize = 0);
    ~TUtBitArray();
    TUtBitArray(const TUtBitArray&) = delete;
    TUtBitArray& operator=(const TUtBitArray&) = delete;

    bool WriteBit(uint32_t uValue);
    bool ReadBit(uint32_t& uOut);
    void Clear();
    // No element equals 1.
    bool IsEmpty() const;

    int32_t GetIndex() const { return m_iIndex; }
    void SetIndex(int32_t iIndex) { m_iIndex = iIndex; }
    int32_t GetSize() const { return m_iSize; }

private:
    int32_t m_iIndex = 0;
    int32_t m_iSize = 0;
    uint32_t* m_puElements = nullptr;
};
