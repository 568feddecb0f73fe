/*
 * Implements copying and wire reading and writing for stream messages. A copy takes each stream's
 * bytes, bit size and read position through CopyStream, bounded by the destination's buffer unless
 * the message grows. SerializeTo writes the receive stream for a received message and the send
 * stream otherwise. SerializeFrom reads into the receive stream, first sizing its buffer when the
 * message grows, and then rewinds that stream for reading.
 */
#include "Distributed/TDsStreamMsg.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtLog.h"

#include <algorithm>
#include <cstring>

namespace
{
// The bytes, size and position of src in dst; a growing dst takes a buffer
// large enough first.
void CopyStream(TUtMemoryStream& dst, const TUtMemoryStream& src, bool bGrows)
{
    // Capacities are in bits, hence the division by 8. Example: the source holds 40 bytes with a
    // bit size of 317; a fixed 32-byte destination copies 32 bytes, and its size becomes min(317,
    // 256) = 256 bits.
    const uint32_t uBytes = std::min(src.GetByteSize(), src.GetCapacity() / 8);
    if (bGrows && dst.GetCapacity() / 8 < uBytes)
        dst.AllocBuffer(int32_t(uBytes));
    const uint32_t uCopy = std::min(uBytes, dst.GetCapacity() / 8);
    if (uCopy > 0)
        std::memcpy(dst.GetBuffer(), src.GetBuffer(), uCopy);
    const uint32_t uSize = std::min(src.GetBitSize(), uCopy * 8);
    dst.SetBitPos(uSize, true);
    const int32_t iPos = src.GetPos();
    // A negative source position is taken as the end; any other position is clamped to the copied
    // size.
    dst.SetBitPos(iPos < 0 ? uSize : std::min(uint32_t(iPos), uSize));
}
} // namespace

TDsStreamMsgBase::TDsStreamMsgBase(int32_t iByteSize)
    : m_SendStream(iByteSize), m_RecvStream(iByteSize), m_bGrows(iByteSize == 0)
{
}

// The streams are first made with the source's capacities, then assignment copies their contents
// into them.
TDsStreamMsgBase::TDsStreamMsgBase(const TDsStreamMsgBase& other)
    : TDsMsg(other), m_SendStream(int32_t(other.m_SendStream.GetCapacity() / 8)),
      m_RecvStream(int32_t(other.m_RecvStream.GetCapacity() / 8)), m_bGrows(other.m_bGrows)
{
    *this = other;
}

TDsStreamMsgBase& TDsStreamMsgBase::operator=(const TDsStreamMsgBase& other)
{
    if (this == &other)
        return *this;
    TDsMsg::operator=(other);
    // The destination's own m_bGrows decides growth; that flag is const and is never copied.
    CopyStream(m_SendStream, other.m_SendStream, m_bGrows);
    CopyStream(m_RecvStream, other.m_RecvStream, m_bGrows);
    m_iSendLength = other.m_iSendLength;
    m_iRecvLength = other.m_iRecvLength;
    m_cWithLength = other.m_cWithLength;
    return *this;
}

bool TDsStreamMsgBase::_CheckMemoryStream(TUtStream& stream, const char* pcLine) const
{
    if (stream.StreamType() == TUtStream::STREAM_MEMORY)
        return true;
    debug_out << pcLine;
    TUtAssert("0");
}

bool TDsStreamMsgBase::SerializeTo(TUtStream& stream)
{
    _CheckMemoryStream(stream,
                       "TDsMStreamMsg::SerializeTo(), only memory stream is supported, msg ignored\n");
    TUtMemoryStream& target = static_cast<TUtMemoryStream&>(stream);
    target.SetCheckedMode(false);
    // A received message that is sent on carries the payload it arrived with.
    const TUtMemoryStream& payload = IsReceived() ? m_RecvStream : m_SendStream;
    // The send length -1 writes the whole payload, and m_cWithLength decides whether the length
    // goes in front.
    return target.WriteStream(payload, m_iSendLength, m_cWithLength != 0);
}

bool TDsStreamMsgBase::SerializeFrom(TUtStream& stream)
{
    _CheckMemoryStream(stream,
                       "TDsMStreamMsg::SerializeFrom(), only memory stream is supported, msg ignored\n");
    TUtMemoryStream& source = static_cast<TUtMemoryStream&>(stream);
    source.SetCheckedMode(false);
    // A message read again (the factory's prototype) starts from an empty stream.
    m_RecvStream.Reset();
    if (m_bGrows)
    {
        // Size the buffer to the payload, but never beyond the bits the source
        // still holds: the length may come from a peer.
        const int32_t iStart = source.GetPos();
        // A negative position fails without reading anything.
        if (iStart < 0)
            return false;
        int64_t llBits = m_iRecvLength;
        if (llBits < 0)
        {
            uint32_t uLength = 0;
            // The length is read ahead only to size the buffer; restoring iStart below lets
            // ReadStream read it again itself.
            if (!source._ReadInt(uLength, TUtMemoryStream::m_iStmSizeBitCnt))
                return false;
            llBits = uLength;
        }
        uint32_t uAligned = 0, uBytes = 0;
        source.GetAlignedPos(uAligned, uBytes);
        source.SetBitPos(uint32_t(iStart));
        // Example: read limit 1000 bits, aligned position 24, length 900: since 900 <= 976,
        // (900+7)/8 = 113 bytes are allocated. A length of 5000 leaves the buffer as it is.
        if (llBits <= int64_t(source.GetReadLimit()) - int64_t(uAligned))
        {
            const int32_t iBytes = int32_t((llBits + 7) / 8);
            if (int64_t(m_RecvStream.GetCapacity()) < int64_t(iBytes) * 8)
                m_RecvStream.AllocBuffer(iBytes);
        }
    }
    const bool bOk = source.ReadStream(m_RecvStream, m_iRecvLength, false);
    // Rewinds the stream so the receiver reads from the first bit.
    m_RecvStream.SetBitPos(0);
    return bOk;
}

void TDsStreamMsgBase::Reset()
{
    m_SendStream.Reset();
    m_RecvStream.Reset();
}
