/*
 * Builds, compares, prints and serialises virtual addresses. The stub part holds either a stub id
 * or an inner id, and m_bUseInnerID alone decides which of the two counts; the field not chosen
 * keeps whatever value it last had. Presence on the wire is derived from the type fields: a zero
 * stub type or zero channel type writes that part as absent. Reading checks that a part marked
 * present carries a non-zero type, so what is read back matches what a writer could have sent.
 */
#include "Distributed/TDsVirAddress.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtStream.h"

TDsVirChannelType::TDsVirChannelType(int32_t iVirChannelType) : m_iType(iVirChannelType)
{
    // Only the upper bound is checked; negative types pass.
    TUT_ASSERT(iVirChannelType <= TDS_MAX_VIR_CHANNEL_TYPE);
}

TDsVirAddress::TDsVirAddress(int32_t iStubType, int32_t iStubID, int32_t iVirChannelType)
{
    TUT_ASSERT(iVirChannelType <= TDS_MAX_VIR_CHANNEL_TYPE);
    SetStub(iStubType, iStubID);
    m_VirChannel.m_iType = iVirChannelType;
}

TDsVirAddress::TDsVirAddress(int32_t iStubType, const TUtIntTypeIntID& innerID, int32_t iVirChannelType)
{
    TUT_ASSERT(iVirChannelType <= TDS_MAX_VIR_CHANNEL_TYPE);
    SetStub(iStubType, innerID);
    m_VirChannel.m_iType = iVirChannelType;
}

// No range check is needed here: TDsVirChannelType checked the type when it was constructed.
TDsVirAddress::TDsVirAddress(int32_t iStubType, int32_t iStubID, const TDsVirChannelType& channelType)
{
    SetStub(iStubType, iStubID);
    m_VirChannel.m_iType = channelType.GetType();
}

TDsVirAddress::TDsVirAddress(int32_t iStubType, const TUtIntTypeIntID& innerID,
                             const TDsVirChannelType& channelType)
{
    SetStub(iStubType, innerID);
    m_VirChannel.m_iType = channelType.GetType();
}

// m_InnerID is left as it was; clearing the flag is what makes Equal, operator< and SerializeTo
// use the stub id.
void TDsVirAddress::SetStub(int32_t iStubType, int32_t iStubID)
{
    TUT_ASSERT(iStubType <= TDS_MAX_STUB_TYPE);
    m_iStubType = iStubType;
    m_iStubID = iStubID;
    m_bUseInnerID = false;
}

// m_iStubID is left as it was; setting the flag makes the inner id the one that counts.
void TDsVirAddress::SetStub(int32_t iStubType, const TUtIntTypeIntID& innerID)
{
    TUT_ASSERT(iStubType <= TDS_MAX_STUB_TYPE);
    m_iStubType = iStubType;
    m_InnerID = innerID;
    m_bUseInnerID = true;
}

void TDsVirAddress::SetChannel(int32_t iVirChannelType, int32_t iVirChannelID)
{
    TUT_ASSERT(iVirChannelType <= TDS_MAX_VIR_CHANNEL_TYPE);
    m_VirChannel = TUtIntTypeIntID(iVirChannelType, iVirChannelID);
}

void TDsVirAddress::ClearStub()
{
    m_iStubType = 0;
    m_InnerID = TUtIntTypeIntID();
    m_bUseInnerID = false;
}

// The channel id survives, but with type 0 SerializeTo writes no channel part, so the id is not
// sent.
void TDsVirAddress::Reset()
{
    ClearStub();
    SetChannel(0, m_VirChannel.m_iID);
}

bool TDsVirAddress::Equal(const TDsVirAddress& o, bool bWithChannelId) const
{
    if (m_bUseInnerID != o.m_bUseInnerID || m_iStubType != o.m_iStubType)
        return false;
    if (m_bUseInnerID ? m_InnerID != o.m_InnerID : m_iStubID != o.m_iStubID)
        return false;
    if (m_VirChannel.m_iType != o.m_VirChannel.m_iType)
        return false;
    return !bWithChannelId || m_VirChannel.m_iID == o.m_VirChannel.m_iID;
}

// The order follows the same fields as Equal. Every stub-id address sorts before every inner-id
// address, whatever their stub types. The guaranteed flag is ignored here too, so addresses that
// differ only in it are equivalent under this ordering.
bool TDsVirAddress::operator<(const TDsVirAddress& o) const
{
    if (m_bUseInnerID != o.m_bUseInnerID)
        return !m_bUseInnerID;
    if (m_iStubType != o.m_iStubType)
        return m_iStubType < o.m_iStubType;
    if (m_bUseInnerID)
    {
        if (m_InnerID != o.m_InnerID)
            return m_InnerID < o.m_InnerID;
    }
    else if (m_iStubID != o.m_iStubID)
    {
        return m_iStubID < o.m_iStubID;
    }
    return m_VirChannel < o.m_VirChannel;
}

bool TDsVirAddress::IsAssigned(bool bWithChannelId) const
{
    // A zero stub type is unassigned whatever the ids hold.
    if (m_iStubType == 0)
        return false;
    // This test looks at both the stub id and the inner id, whatever the flag says, so either one
    // being set passes.
    if (m_iStubID == 0 && m_InnerID.IsNull())
        return false;
    // Without bWithChannelId only the channel type counts; a channel id left from Reset does not
    // make the address assigned.
    return bWithChannelId ? !m_VirChannel.IsNull() : m_VirChannel.m_iType != 0;
}

TUtString TDsVirAddress::ToString() const
{
    TUtString s;
    // Both words of the inner id are printed in hex, cast to unsigned so negative words print
    // without a sign.
    if (m_bUseInnerID)
        s.Format("%d.(%x:%x).%d.%d", m_iStubType, unsigned(m_InnerID.m_iType), unsigned(m_InnerID.m_iID),
                 m_VirChannel.m_iType, m_VirChannel.m_iID);
    else
        s.Format("%d.%d.%d.%d", m_iStubType, m_iStubID, m_VirChannel.m_iType, m_VirChannel.m_iID);
    return s;
}

bool TDsVirAddress::SerializeTo(TUtStream& s) const
{
    // The guaranteed flag travels only inside the stub part. An address with stub type 0 does not
    // send it, and the reader then keeps its own flag.
    const bool bStub = m_iStubType != 0;
    if (!s.WriteBool(bStub))
        return false;
    if (bStub)
    {
        if (!s.WriteBool(m_bGuaranteed) || !s.WriteInt(m_iStubType, 8) || !s.WriteBool(m_bUseInnerID))
            return false;
        // Only the id chosen by the flag is written; the other stays off the wire.
        if (m_bUseInnerID ? !(s.WriteInt(m_InnerID.m_iType, 32) && s.WriteInt(m_InnerID.m_iID, 32))
                          : !s.WriteInt(m_iStubID, 32))
            return false;
    }
    const bool bChannel = m_VirChannel.m_iType != 0;
    if (!s.WriteBool(bChannel))
        return false;
    // Channel type and id are written in 16 bits each, so only their low 16 bits can travel.
    return !bChannel || (s.WriteInt(m_VirChannel.m_iType, 16) && s.WriteInt(m_VirChannel.m_iID, 16));
}

namespace
{
// Logs the refusal and returns false, so a caller can return its result directly.
bool RefusePart(const char* pcPart)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TDsVirAddress::SerializeFrom() error !",
              "the %s part is marked present with type 0", pcPart);
    return false;
}
} // namespace

// Each part is read into locals and stored only once all its fields have been read. A short stream
// therefore leaves that part unchanged. A failure in the channel part still leaves an already-read
// stub part in place.
bool TDsVirAddress::SerializeFrom(TUtStream& s)
{
    bool bStub = false;
    if (!s.ReadBool(bStub))
        return false;
    if (bStub)
    {
        bool bGuaranteed = true, bUseInner = false;
        int iStubType = 0;
        if (!s.ReadBool(bGuaranteed) || !s.ReadInt(iStubType, 8) || !s.ReadBool(bUseInner))
            return false;
        // A present part has a type: no writer sends one of type 0, which would
        // read back as absent.
        if (iStubType == 0)
            return RefusePart("stub");
        // With an inner id, m_iStubID keeps its earlier value, and the other way round.
        if (bUseInner)
        {
            int iType = 0, iID = 0;
            if (!s.ReadInt(iType, 32) || !s.ReadInt(iID, 32))
                return false;
            m_InnerID = TUtIntTypeIntID(iType, iID);
        }
        else
        {
            int iStubID = 0;
            if (!s.ReadInt(iStubID, 32))
                return false;
            m_iStubID = iStubID;
        }
        m_bGuaranteed = bGuaranteed;
        m_iStubType = iStubType;
        m_bUseInnerID = bUseInner;
    }
    bool bChannel = false;
    if (!s.ReadBool(bChannel))
        return false;
    if (bChannel)
    {
        int iType = 0, iID = 0;
        if (!s.ReadInt(iType, 16) || !s.ReadInt(iID, 16))
            return false;
        // The check comes after both words are read; a refused channel leaves m_VirChannel as it
        // was.
        if (iType == 0)
            return RefusePart("channel");
        m_VirChannel = TUtIntTypeIntID(iType, iID);
    }
    return true;
}
