/*
 * Builds and reads the little-endian command payloads. TSvBuildCommand writes each word byte by
 * byte and copies the text with its NUL into a zero-filled packet. The reader moves one position
 * forward through a payload, and every method refuses once any earlier read has failed.
 */
#include "update/TSvCommandAgent.h"

#include "Utility/TUtFormat.h"

#include <cstring>

TNwPacket* TSvBuildCommand(const uint32_t* pnWords, int iWords, const char* pcText)
{
    const size_t nText = pcText ? std::strlen(pcText) : 0;
    // Example: 3 words and a 5-byte text give 12 + 5 + 4 = 21 bytes, that is the words, the text,
    // its NUL and three zero bytes.
    const size_t nLength = size_t(iWords) * 4 + (pcText ? nText + 4 : 0);
    if (nLength > size_t(TSV_MAX_PAYLOAD))
        return nullptr;
    // The packet's buffer starts zero-filled: the three bytes behind the NUL stay zero.
    TNwPacket* pPacket = new TNwPacket(int(nLength));
    uint8_t* pc = pPacket->Payload();
    for (int i = 0; i < iWords; ++i)
        for (int b = 0; b < 4; ++b)
            *pc++ = uint8_t(pnWords[i] >> (8 * b));
    if (pcText)
        std::memcpy(pc, pcText, nText + 1);
    return pPacket;
}

bool TSvCommandReader::Word(uint32_t& n)
{
    n = 0;
    // Failure is sticky: a reader that has failed once fails every later read and sets n to zero.
    if (m_bFailed || Left() < 4)
    {
        m_bFailed = true;
        return false;
    }
    n = TUtGetU32(m_pc + m_iPos);
    m_iPos += 4;
    return true;
}

bool TSvCommandReader::Text(TUtString& s)
{
    s.Empty();
    // The search is bounded by Left, so it never runs past the payload's end; a reader that has
    // already failed skips the search and fails.
    const void* pNul = m_bFailed ? nullptr : std::memchr(m_pc + m_iPos, 0, size_t(Left()));
    if (!pNul)
    {
        m_bFailed = true;
        return false;
    }
    const int iText = int(static_cast<const uint8_t*>(pNul) - (m_pc + m_iPos));
    s = TUtString(std::string(reinterpret_cast<const char*>(m_pc + m_iPos), size_t(iText)));
    m_iPos += iText + 1;
    // Skips at most three padding bytes and never past the end, so a text whose padding was cut
    // off still reads, leaving Left at zero.
    m_iPos += Left() < 3 ? Left() : 3;
    return true;
}

bool TSvCommandReader::Bytes(int iCount, const uint8_t*& pc)
{
    pc = nullptr;
    if (m_bFailed || iCount < 0 || iCount > Left())
    {
        m_bFailed = true;
        return false;
    }
    pc = m_pc + m_iPos;
    m_iPos += iCount;
    return true;
}
