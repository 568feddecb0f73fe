/*
 * Builds route identities from raw values, virtual addresses or stubs, compares and orders them,
 * prints them and moves them through a bit stream. The use-inner flag picks which id field counts:
 * only that field takes part in emptiness, equality, ordering, text and the wire form.
 */
#include "Distributed/TDsRouteIdentifyInfo.h"

#include "Distributed/TDsStub.h"
#include "Distributed/TDsVirAddress.h"
#include "Utility/TUtStream.h"

TDsRouteIdentifyInfo::TDsRouteIdentifyInfo(int32_t iStubType, int32_t iStubID)
    : m_iStubType(iStubType), m_iStubID(iStubID)
{
}

TDsRouteIdentifyInfo::TDsRouteIdentifyInfo(int32_t iStubType, const TUtIntTypeIntID& innerID)
    : m_iStubType(iStubType), m_InnerID(innerID), m_bUseInner(true)
{
}

TDsRouteIdentifyInfo::TDsRouteIdentifyInfo(const TDsVirAddress& addr)
    : m_iStubType(addr.GetStubType()), m_bUseInner(addr.IsUseInnerID())
{
    if (m_bUseInner)
        m_InnerID = addr.GetInnerID();
    else
        m_iStubID = addr.GetStubID();
}

TDsRouteIdentifyInfo::TDsRouteIdentifyInfo(const TDsStub* pStub, bool bUseInner) : m_bUseInner(bUseInner)
{
    // A null stub leaves the type and both ids at their defaults; only the kind flag is set.
    if (pStub == nullptr)
        return;
    m_iStubType = pStub->GetStubType();
    if (bUseInner)
        m_InnerID = pStub->StubInnerID();
    else
        m_iStubID = pStub->StubID();
}

TDsRouteIdentifyInfo TDsRouteIdentifyInfo::Empty(bool bUseInner)
{
    return bUseInner ? TDsRouteIdentifyInfo(0, TUtIntTypeIntID()) : TDsRouteIdentifyInfo();
}

bool TDsRouteIdentifyInfo::IsEmpty() const
{
    // Empty needs a zero type and an empty id of the identity's own kind; the unused id field is
    // ignored.
    return m_iStubType == 0 && (m_bUseInner ? m_InnerID.IsNull() : m_iStubID == 0);
}

bool TDsRouteIdentifyInfo::operator==(const TDsRouteIdentifyInfo& other) const
{
    // Identities of different kinds never compare equal, even when their type and id values match.
    if (m_bUseInner != other.m_bUseInner || m_iStubType != other.m_iStubType)
        return false;
    return m_bUseInner ? m_InnerID == other.m_InnerID : m_iStubID == other.m_iStubID;
}

bool TDsRouteIdentifyInfo::operator<(const TDsRouteIdentifyInfo& other) const
{
    // Stub-id identities sort first: with this by stub id and other by inner id, the answer is
    // true whatever the types are.
    if (m_bUseInner != other.m_bUseInner)
        return !m_bUseInner;
    if (m_iStubType != other.m_iStubType)
        return m_iStubType < other.m_iStubType;
    return m_bUseInner ? m_InnerID < other.m_InnerID : m_iStubID < other.m_iStubID;
}

TUtString TDsRouteIdentifyInfo::ToString() const
{
    TUtString s;
    // Inner ids print in hex and stub ids in decimal, so the two forms cannot be confused.
    if (m_bUseInner)
        s.Format("%d.(%x:%x)", int(m_iStubType), unsigned(m_InnerID.m_iType), unsigned(m_InnerID.m_iID));
    else
        s.Format("%d.%d", int(m_iStubType), int(m_iStubID));
    return s;
}

bool TDsRouteIdentifyInfo::SerializeTo(TUtStream& stream) const
{
    // Only the low 8 bits of the type are written, so a type of 300 reads back as 44 and 256 reads
    // back as 0.
    if (!stream.WriteInt(m_iStubType & 0xFF, 8) || !stream.WriteBool(m_bUseInner))
        return false;
    if (m_bUseInner)
        return stream.WriteInt(m_InnerID.m_iType, 32) && stream.WriteInt(m_InnerID.m_iID, 32);
    return stream.WriteInt(m_iStubID, 32);
}

bool TDsRouteIdentifyInfo::SerializeFrom(TUtStream& stream)
{
    int32_t iType = 0;
    bool bUseInner = false;
    if (!stream.ReadInt(iType, 8) || !stream.ReadBool(bUseInner))
        return false;
    // The fields are read into locals and copied in only after every read succeeds, so a failed
    // read leaves this identity unchanged.
    TDsRouteIdentifyInfo kRead;
    if (bUseInner)
    {
        TUtIntTypeIntID innerID;
        if (!stream.ReadInt(innerID.m_iType, 32) || !stream.ReadInt(innerID.m_iID, 32))
            return false;
        kRead = TDsRouteIdentifyInfo(iType, innerID);
    }
    else
    {
        int32_t iStubID = 0;
        if (!stream.ReadInt(iStubID, 32))
            return false;
        kRead = TDsRouteIdentifyInfo(iType, iStubID);
    }
    *this = kRead;
    return true;
}
