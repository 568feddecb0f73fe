// Fuzz input as a message body behind its key, the way a receiver meets it:
// the 16-bit key little-endian, then the bytes, in an exact-size copy so
// that the sanitizer sees any read past them. The stream holds all of it.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Utility/TUtMemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace dvtest
{
class KeyedBody
{
public:
    KeyedBody(int iKey, const uint8_t* pBody, size_t uSize)
        : m_uBytes(2 + uSize), m_pBuffer(new uint8_t[m_uBytes]),
          m_kIn(m_pBuffer.get(), int32_t(m_uBytes), 0, uint32_t(m_uBytes * 8))
    {
        m_pBuffer[0] = uint8_t(iKey);
        m_pBuffer[1] = uint8_t(iKey >> 8);
        if (uSize > 0)
            std::memcpy(m_pBuffer.get() + 2, pBody, uSize);
    }
    KeyedBody(const KeyedBody&) = delete;
    KeyedBody& operator=(const KeyedBody&) = delete;

    // The message built from the key and body (TDsMsg::UnSerialize): null
    // with bError set when refused.
    TDsMsg* Read(TDsSerializableFactory& factory, bool bNew, bool& bError)
    {
        bError = false;
        return TDsMsg::UnSerialize(m_kIn, factory, bNew, bError);
    }
    // The body's bytes, behind the key.
    const uint8_t* Body() const { return m_pBuffer.get() + 2; }
    TUtMemoryStream& Stream() { return m_kIn; }

private:
    size_t m_uBytes;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    TUtMemoryStream m_kIn;
};
} // namespace dvtest
