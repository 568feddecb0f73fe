// The virtual address of a stub, and the header of every message: a stub part
// (stub type with a stub id or an inner id) that addresses a routed message's
// final stub, and a virtual channel that addresses a virtual stub behind the
// receiving standard stub.
//
// Wire form, in the stream's current mode (untyped in a link's packets):
//   1 bit stub part present (stub type not 0); when present: 1 bit guaranteed,
//   8 bits stub type, 1 bit use-inner-id, then the inner id's two words in
//   32 + 32 bits or the stub id in 32 bits;
//   1 bit channel present (channel type not 0); when present: 16 bits channel
//   type, 16 bits channel id.
// An empty address takes 2 bits, a stub id without channel 44, an inner id
// with a channel 108.
#pragma once

#include "Distributed/TDsDefines.h"
#include "Utility/TUtIntTypeIntID.h"
#include "Utility/TUtString.h"

#include <cstdint>

class TUtStream;

// A channel type that is known to be in range (0..TDS_MAX_VIR_CHANNEL_TYPE).
class TDsVirChannelType
{
public:
    explicit TDsVirChannelType(int32_t iVirChannelType);
    int32_t GetType() const { return m_iType; }

private:
    int32_t m_iType;
};

class TDsVirAddress
{
public:
    enum
    {
        EMPTY_BITS = 2,
        STUB_ID_BITS = 44,
        INNER_ID_CHANNEL_BITS = 108,
    };

    // All numbers 0, guaranteed, no inner id.
    TDsVirAddress() = default;
    TDsVirAddress(const TDsVirAddress&) = default;
    TDsVirAddress& operator=(const TDsVirAddress&) = default;
    TDsVirAddress(int32_t iStubType, int32_t iStubID, int32_t iVirChannelType = 0);
    TDsVirAddress(int32_t iStubType, const TUtIntTypeIntID& innerID, int32_t iVirChannelType = 0);
    TDsVirAddress(int32_t iStubType, int32_t iStubID, const TDsVirChannelType& channelType);
    TDsVirAddress(int32_t iStubType, const TUtIntTypeIntID& innerID, const TDsVirChannelType& channelType);

    // The stub part with a stub id (use-inner-id off) or with an inner id (on).
    void SetStub(int32_t iStubType, int32_t iStubID);
    void SetStub(int32_t iStubType, const TUtIntTypeIntID& innerID);
    void SetChannel(int32_t iVirChannelType, int32_t iVirChannelID);
    // Stub type 0, inner id (0, 0), use-inner-id off; the stub id stays.
    void ClearStub();
    // ClearStub and channel type 0.
    void Reset();
    void SetGuaranteed(bool bGuaranteed) { m_bGuaranteed = bGuaranteed; }

    int32_t GetStubType() const { return m_iStubType; }
    int32_t GetStubID() const { return m_iStubID; }
    const TUtIntTypeIntID& GetInnerID() const { return m_InnerID; }
    const TUtIntTypeIntID& GetChannel() const { return m_VirChannel; }
    int32_t GetChannelType() const { return m_VirChannel.m_iType; }
    int32_t GetChannelID() const { return m_VirChannel.m_iID; }
    bool IsGuaranteed() const { return m_bGuaranteed; }
    bool IsUseInnerID() const { return m_bUseInnerID; }

    // Same use-inner-id flag, stub type, inner id or stub id (by the flag) and
    // channel type; with bWithChannelId the channel id too. The guaranteed
    // flag never counts.
    bool Equal(const TDsVirAddress& other, bool bWithChannelId) const;
    bool operator==(const TDsVirAddress& other) const { return Equal(other, true); }
    bool operator!=(const TDsVirAddress& other) const { return !Equal(other, true); }
    // Addresses without inner id first, then stub type, inner id or stub id, channel.
    bool operator<(const TDsVirAddress& other) const;
    bool operator>(const TDsVirAddress& other) const { return other < *this; }

    // A stub type, a stub id or inner id, and a channel (type, or with
    // bWithChannelId type or id).
    bool IsAssigned(bool bWithChannelId) const;

    // "231.4.5.2", or with an inner id "231.(12:1f).5.2".
    TUtString ToString() const;

    bool SerializeTo(TUtStream& stream) const;
    // Overwrites only the parts present on the wire. A part marked present
    // with type 0 (which no writer sends) is logged and fails the read.
    bool SerializeFrom(TUtStream& stream);

private:
    int32_t m_iStubType = 0;
    int32_t m_iStubID = 0;
    TUtIntTypeIntID m_InnerID;
    TUtIntTypeIntID m_VirChannel;
    bool m_bGuaranteed = true;
    bool m_bUseInnerID = false;
};
