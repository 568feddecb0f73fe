/*
 * Reads and writes single bits, fixed-width integers, strings and raw bytes at a bit cursor
 * m_uPosition in a byte buffer whose capacity is counted in bits. Bit p is bit p%8 of byte p/8,
 * counted from the least significant bit. Strings and byte runs start at the byte given by
 * _NextByte and leave the cursor on a byte boundary. A call that would pass the capacity writes a
 * line to the log and returns false without moving the cursor. TUtBitArray keeps one uint32_t for
 * each bit at an index.
 */
#include "Utility/TUtBitStream.h"

#include "Utility/TUtReport.h"

#include <cstring>

namespace
{
// One line on the program log, as written.
void Note(const char* pcLine)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", "%s", pcLine);
}

bool Overflow(const char* pcLine)
{
    Note(pcLine);
    return false;
}

constexpr uint32_t kAttachAllBits = 524288;
} // namespace

TUtBitStream::TUtBitStream(int32_t iSizeInBytes, bool bOwnsBuffer) : m_bOwnsBuffer(bOwnsBuffer)
{
    // A negative size makes no buffer and leaves the capacity as it was.
    if (iSizeInBytes < 0)
    {
        Note("TUtBitStream: creating a bitstream with size < 0");
        return;
    }
    if (iSizeInBytes > 0)
    {
        m_pBuffer = new uint8_t[static_cast<size_t>(iSizeInBytes)]();
        m_uCapacity = 8u * static_cast<uint32_t>(iSizeInBytes);
        // A stream that makes its buffer is the only one that can free it.
        m_bOwnsBuffer = true;
    }
}

TUtBitStream::~TUtBitStream()
{
    if (m_bOwnsBuffer)
        delete[] m_pBuffer;
}

void TUtBitStream::Attach(uint8_t* pBuffer, int32_t iSizeInBytes)
{
    if (m_pBuffer)
    {
        Note("TUtBitStream: warning, attach buffer with current buffer non-null");
        if (m_bOwnsBuffer)
            delete[] m_pBuffer;
    }
    m_pBuffer = pBuffer;
    // An attached buffer is never owned, so the destructor never frees it. A previously owned
    // buffer is freed above.
    m_bOwnsBuffer = false;
    m_uPosition = 0;
    m_uEnd = 0;
    // A size of -1 gives a fixed capacity of kAttachAllBits. A null buffer or a size of zero or
    // less gives zero capacity, so every access overflows.
    if (iSizeInBytes == -1)
        m_uCapacity = kAttachAllBits;
    else
        m_uCapacity = iSizeInBytes > 0 && pBuffer ? 8u * static_cast<uint32_t>(iSizeInBytes) : 0;
}

uint8_t* TUtBitStream::Detach()
{
    uint8_t* pBuffer = m_pBuffer;
    m_pBuffer = nullptr;
    m_uPosition = m_uEnd = m_uCapacity = 0;
    m_bOwnsBuffer = false;
    return pBuffer;
}

bool TUtBitStream::IsEmpty() const
{
    // Only whole bytes below m_uEnd are checked. Example: m_uEnd 12 checks byte 0 only.
    for (uint32_t i = 0; i < m_uEnd / 8 && i < m_uCapacity / 8; ++i)
    {
        if (m_pBuffer[i] != 0)
            return false;
    }
    return true;
}

bool TUtBitStream::WriteBit(uint32_t uValue)
{
    if (m_uPosition >= m_uCapacity)
        return Overflow("Error, TUtBitStream WriteBit overflow");
    const uint8_t mask = static_cast<uint8_t>(1u << (m_uPosition % 8));
    // A zero clears the bit, where OrBit would leave it as it was.
    if (uValue)
        m_pBuffer[m_uPosition / 8] |= mask;
    else
        m_pBuffer[m_uPosition / 8] &= static_cast<uint8_t>(~mask);
    ++m_uPosition;
    _Reached();
    return true;
}

bool TUtBitStream::ReadBit(uint32_t& uOut)
{
    if (m_uPosition >= m_uCapacity)
        return Overflow("Error, TUtBitStream ReadBit overflow");
    uOut = (m_pBuffer[m_uPosition / 8] >> (m_uPosition % 8)) & 1u;
    ++m_uPosition;
    _Reached();
    return true;
}

bool TUtBitStream::ReadBit(bool& bOut)
{
    uint32_t u = 0;
    if (!ReadBit(u))
        return false;
    bOut = u != 0;
    return true;
}

bool TUtBitStream::OrBit(uint32_t uValue)
{
    if (m_uPosition >= m_uCapacity)
        return Overflow("Error, TUtBitStream OrBit overflow");
    if (uValue)
        m_pBuffer[m_uPosition / 8] |= static_cast<uint8_t>(1u << (m_uPosition % 8));
    ++m_uPosition;
    _Reached();
    return true;
}

bool TUtBitStream::WriteInt(uint32_t uValue, uint32_t uBits)
{
    if (uBits > 32 || uBits > _Room())
        return Overflow("Error, TUtBitStream WriteInt overflow");
    uint32_t uDone = 0;
    while (uDone < uBits)
    {
        const uint32_t uShift = m_uPosition % 8;
        // Fills at most the rest of the current byte in each pass. Example: value 11 (binary 1011)
        // in 4 bits at position 5 puts its low three bits 011 into bits 5 to 7, then bit 1 into
        // bit 0 of the next byte.
        const uint32_t uTake = (8 - uShift) < (uBits - uDone) ? (8 - uShift) : (uBits - uDone);
        const uint32_t uMask = ((1u << uTake) - 1u) << uShift;
        const uint32_t uPart = ((uValue >> uDone) << uShift) & uMask;
        uint8_t& rByte = m_pBuffer[m_uPosition / 8];
        rByte = static_cast<uint8_t>((rByte & ~uMask) | uPart);
        m_uPosition += uTake;
        uDone += uTake;
    }
    _Reached();
    return true;
}

bool TUtBitStream::ReadInt(uint32_t& uOut, uint32_t uBits)
{
    // Reaching the capacity exactly counts as an overflow for reads.
    if (uBits > 32 || uBits >= _Room())
        return Overflow("Error, TUtBitStream ReadInt overflow");
    uint64_t uValue = 0;
    uint32_t uDone = 0;
    while (uDone < uBits)
    {
        const uint32_t uShift = m_uPosition % 8;
        const uint32_t uTake = (8 - uShift) < (uBits - uDone) ? (8 - uShift) : (uBits - uDone);
        // Bits are gathered in a 64-bit value, so shifting a part by up to 31 bits cannot
        // overflow.
        const uint64_t uPart = (m_pBuffer[m_uPosition / 8] >> uShift) & ((1u << uTake) - 1u);
        uValue |= uPart << uDone;
        m_uPosition += uTake;
        uDone += uTake;
    }
    uOut = static_cast<uint32_t>(uValue);
    return true;
}

bool TUtBitStream::ReadInt(int32_t& iOut, uint32_t uBits)
{
    uint32_t u = 0;
    if (!ReadInt(u, uBits))
        return false;
    iOut = static_cast<int32_t>(u);
    return true;
}

bool TUtBitStream::WriteString(const char* pcText)
{
    const uint64_t uLength = pcText ? std::strlen(pcText) : 0;
    // The text and its terminator must end strictly below the capacity. Example: at position 0
    // with 64 bits, six characters fit and seven do not. A null text writes an empty string.
    if (uint64_t(m_uPosition) + 8 * (uLength + 1) >= m_uCapacity)
        return Overflow("Error, TUtBitStream WriteString overflow");
    const uint32_t uByte = _NextByte();
    if (uLength)
        std::memcpy(m_pBuffer + uByte, pcText, uLength);
    m_pBuffer[uByte + uLength] = 0;
    m_uPosition = 8 * (uByte + static_cast<uint32_t>(uLength) + 1);
    _Reached();
    return true;
}

bool TUtBitStream::ReadString(TUtString& sOut)
{
    // Refuses when the cursor plus eight bits per byte of sOut's current length, plus eight more,
    // reaches the capacity.
    if (uint64_t(m_uPosition) + 8 + 8 * uint64_t(sOut.GetLength()) >= m_uCapacity)
        return Overflow("Error, TUtBitStream ReadString overflow");
    // The terminator must lie inside the buffer.
    const uint32_t uByte = _NextByte();
    const uint32_t uBytes = m_uCapacity / 8;
    const void* pEnd = uByte < uBytes ? std::memchr(m_pBuffer + uByte, 0, uBytes - uByte) : nullptr;
    if (!pEnd)
        return Overflow("Error, TUtBitStream ReadString overflow");
    const uint32_t uLength = static_cast<uint32_t>(static_cast<const uint8_t*>(pEnd) - (m_pBuffer + uByte));
    sOut = reinterpret_cast<const char*>(m_pBuffer + uByte);
    m_uPosition = 8 * (uByte + uLength + 1);
    return true;
}

bool TUtBitStream::WriteBytes(const void* pData, uint32_t uCount)
{
    if (uint64_t(m_uPosition) + 8 * uint64_t(uCount) >= m_uCapacity)
        return Overflow("Error, TUtBitStream WriteString overflow");
    const uint32_t uByte = _NextByte();
    // Checked against the byte index from _NextByte as well as the cursor.
    if (uByte + uint64_t(uCount) > m_uCapacity / 8)
        return Overflow("Error, TUtBitStream WriteString overflow");
    if (uCount)
        std::memcpy(m_pBuffer + uByte, pData, uCount);
    m_uPosition = 8 * (uByte + uCount);
    _Reached();
    return true;
}

bool TUtBitStream::ReadBytes(void* pData, uint32_t uCount)
{
    if (uint64_t(m_uPosition) + 8 * uint64_t(uCount) >= m_uCapacity)
        return Overflow("Error, TUtBitStream ReadString overflow");
    const uint32_t uByte = _NextByte();
    if (uByte + uint64_t(uCount) > m_uCapacity / 8)
        return Overflow("Error, TUtBitStream ReadString overflow");
    if (uCount)
        std::memcpy(pData, m_pBuffer + uByte, uCount);
    m_uPosition = 8 * (uByte + uCount);
    return true;
}

bool TUtBitStream::AppendBits(TUtBitStream& kSource, int32_t iCount)
{
    uint64_t uBits;
    if (iCount >= 1)
    {
        // Copies at most the bits the source holds between its cursor and its m_uEnd, and fails
        // before copying if they would not fit.
        const uint64_t uHeld =
            kSource.m_uEnd > kSource.m_uPosition ? kSource.m_uEnd - kSource.m_uPosition : 0;
        uBits = uHeld < uint64_t(iCount) ? uHeld : uint64_t(iCount);
        if (uBits > _Room())
            return Overflow("Error, TUtBitStream WriteBit overflow");
    }
    else
    {
        uBits = kSource.m_uCapacity > m_uPosition ? kSource.m_uCapacity - m_uPosition : 0;
        uBits = uBits < _Room() ? uBits : _Room();
    }
    for (uint64_t i = 0; i < uBits; ++i)
    {
        uint32_t uBit = 0;
        // Bits are moved one at a time, so a failure part-way leaves the bits already copied in
        // place.
        if (!kSource.ReadBit(uBit) || !WriteBit(uBit))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------

TUtBitArray::TUtBitArray(int32_t iSize) : m_iSize(iSize)
{
    if (iSize > 0)
        m_puElements = new uint32_t[static_cast<size_t>(iSize)]();
}

TUtBitArray::~TUtBitArray()
{
    delete[] m_puElements;
}

bool TUtBitArray::WriteBit(uint32_t uValue)
{
    // The unsigned cast also turns a negative index into an overflow.
    if (static_cast<uint32_t>(m_iIndex) >= static_cast<uint32_t>(m_iSize))
        return Overflow("Error, TUtBitArray WriteBit overflow");
    if (m_iIndex >= m_iSize || m_iIndex < 0)
        return Overflow("TUtBitArray::WriteBit(), index overflow");
    m_puElements[m_iIndex++] = uValue;
    return true;
}

bool TUtBitArray::ReadBit(uint32_t& uOut)
{
    if (m_iIndex < 0 || m_iIndex >= m_iSize)
        return Overflow("TUtBitArray::ReadBit(), index overflow");
    uOut = m_puElements[m_iIndex++];
    return true;
}

void TUtBitArray::Clear()
{
    for (int32_t i = 0; i < m_iSize; ++i)
        m_puElements[i] = 0;
}

bool TUtBitArray::IsEmpty() const
{
    for (int32_t i = 0; i < m_iSize; ++i)
    {
        // Only an element equal to exactly 1 counts as set.
        if (m_puElements[i] == 1)
            return false;
    }
    return true;
}
