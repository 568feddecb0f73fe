// A message whose payload is a bit stream of its own: the sender fills the
// send stream, the receiver reads the receive stream. On the wire (typed mode
// off): the payload's length in bits in 20 bits, fill bits up to a byte
// boundary, then the payload's bytes.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Utility/TUtMemoryStream.h"

#include <cstdint>

// The parts of every stream message that do not depend on its capacity.
class TDsStreamMsgBase : public TDsMsg
{
public:
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;
    // Both streams empty (position and size 0).
    void Reset() override;
    TUtMemoryStream* GetSendStream() override { return &m_SendStream; }
    TUtMemoryStream* GetRecvStream() override { return &m_RecvStream; }

    // Bits of the payload to send: -1 (or more than the stream holds) for all.
    void SetSendLength(int32_t iBits) { m_iSendLength = iBits; }
    int32_t GetSendLength() const { return m_iSendLength; }
    // Bits to receive: -1 reads the 20-bit length from the wire first.
    void SetRecvLength(int32_t iBits) { m_iRecvLength = iBits; }
    int32_t GetRecvLength() const { return m_iRecvLength; }
    // Whether the length is written in front of the payload.
    void SetWithLength(bool bWithLength) { m_cWithLength = bWithLength ? 1 : 0; }
    bool GetWithLength() const { return m_cWithLength != 0; }

protected:
    // iByteSize 0: the streams start without a buffer, and the receive stream
    // is sized to what arrives (route messages).
    explicit TDsStreamMsgBase(int32_t iByteSize);
    TDsStreamMsgBase(const TDsStreamMsgBase& other);
    TDsStreamMsgBase& operator=(const TDsStreamMsgBase& other);

private:
    bool _CheckMemoryStream(TUtStream& stream, const char* pcLine) const;

    TUtMemoryStream m_SendStream;
    TUtMemoryStream m_RecvStream;
    int32_t m_iSendLength = -1;
    int32_t m_iRecvLength = -1;
    uint8_t m_cWithLength = 1;
    const bool m_bGrows;
};

// N: the byte capacity of both streams (0: sized on demand).
template <int N> class TDsStreamMsgT : public TDsStreamMsgBase
{
    static_assert(N >= 0 && N <= TDS_MAXIMUM_MSG_DATA_SIZE, "iMaxSize <= TDS_MAXIMUM_MSG_DATA_SIZE");

public:
    TDsStreamMsgT() : TDsStreamMsgBase(N) {}
    TDsStreamMsgT(const TDsStreamMsgT&) = default;
    TDsStreamMsgT& operator=(const TDsStreamMsgT&) = default;
};
