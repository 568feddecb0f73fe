// Fuzz input read as a run of messages: the bytes after the input's first
// (which the targets keep for their own switches) as an exact-size copy, so
// that the sanitizer sees any read past them, and each message unserialised
// from it in turn through a factory.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtMemoryStream.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace dvtest
{
class FuzzMessageInput
{
public:
    // data[1..size) as the stream's bytes, read from bit uStart on.
    FuzzMessageInput(const uint8_t* data, size_t size, uint32_t uStart = 0)
        : m_uBytes(size > 1 ? size - 1 : 0), m_pBytes(new uint8_t[m_uBytes > 0 ? m_uBytes : 1])
    {
        // A memory stream holds at least one byte: without bytes there is none.
        if (m_uBytes == 0)
            return;
        std::memcpy(m_pBytes.get(), data + 1, m_uBytes);
        m_pStream.reset(new TUtMemoryStream(m_pBytes.get(), int32_t(m_uBytes), 0, uint32_t(m_uBytes * 8)));
        m_pStream->SetBitPos(uStart);
    }

    bool Empty() const { return m_uBytes == 0; }
    const uint8_t* Bytes() const { return m_pBytes.get(); }
    // Only when not Empty().
    TUtMemoryStream& Stream() { return *m_pStream; }

    // Unserialises up to iMax messages, handing each to fnEach(pMsg, uKeyBit)
    // (uKeyBit: where its key began, on a byte) until the stream ends, a
    // message is refused or fnEach answers false. A new message (bNew) is
    // deleted after fnEach; a shared prototype is not. Answers false when a
    // message was refused without the error flag, which is a fault.
    template <class Each> bool ForEach(TDsSerializableFactory& factory, bool bNew, int iMax, Each fnEach)
    {
        if (!m_pStream)
            return true;
        TUtMemoryStream& in = *m_pStream;
        for (int i = 0; i < iMax && in.GetPos() >= 0 && uint32_t(in.GetPos()) < in.GetCapacity(); ++i)
        {
            const uint32_t uFrom = (uint32_t(in.GetPos()) + 7) & ~7u;
            bool bError = false;
            TDsMsg* pMsg = TDsMsg::UnSerialize(in, factory, bNew, bError);
            if (pMsg == nullptr)
                return bError;
            const bool bGoOn = fnEach(pMsg, uFrom);
            if (bNew)
                delete pMsg;
            if (!bGoOn)
                break;
        }
        return true;
    }

private:
    size_t m_uBytes;
    std::unique_ptr<uint8_t[]> m_pBytes;
    std::unique_ptr<TUtMemoryStream> m_pStream;
};
} // namespace dvtest
