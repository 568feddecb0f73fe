/*
 * Writes and reads the route messages' fields as plain bits. Every method first switches the
 * stream's checked mode off, so nothing it writes after the key is typed. Query and response carry
 * no fields. A link carries both identities, then the operation and the flag. A quest carries one
 * identity, and a quest entity carries its flag and operation before the identity. Each reader
 * follows its writer's order exactly.
 */
#include "Distributed/TDsRouteMsg.h"

#include "Utility/TUtStream.h"

bool TDsMsgRouteQuery::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return true;
}

bool TDsMsgRouteQuery::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return true;
}

bool TDsMsgRouteResponse::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return true;
}

bool TDsMsgRouteResponse::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return true;
}

TDsMsgRouteLink TDsMsgRouteLink::Make(const TDsRouteIdentifyInfo& kA, const TDsRouteIdentifyInfo& kB,
                                      int iLinkOp, bool bUseInner)
{
    // Copies the fields as they are given. An empty B stays empty here; the receiver's OnLink
    // replaces it with the identity of the stub the link came from.
    TDsMsgRouteLink kLink;
    kLink.m_A = kA;
    kLink.m_B = kB;
    kLink.m_iLinkOp = iLinkOp;
    kLink.m_bUseInner = bUseInner;
    return kLink;
}

bool TDsMsgRouteLink::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    // Stops at the first refused field. Two stub-id identities take 41 + 41 + 32 + 1 = 115 bits.
    return m_A.SerializeTo(stream) && m_B.SerializeTo(stream) && stream.WriteInt(m_iLinkOp, 32) &&
           stream.WriteBool(m_bUseInner);
}

bool TDsMsgRouteLink::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    // If a later read fails, m_A may already have been overwritten.
    return m_A.SerializeFrom(stream) && m_B.SerializeFrom(stream) && stream.ReadInt(m_iLinkOp, 32) &&
           stream.ReadBool(m_bUseInner);
}

bool TDsMsgRouteQuest::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return m_Identity.SerializeTo(stream);
}

bool TDsMsgRouteQuest::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return m_Identity.SerializeFrom(stream);
}

bool TDsMsgRouteQuestEntity::SerializeTo(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    // With an inner-id identity this is 1 + 32 + 73 = 106 bits.
    return stream.WriteBool(m_bUseInner) && stream.WriteInt(m_iLinkOp, 32) && m_Identity.SerializeTo(stream);
}

bool TDsMsgRouteQuestEntity::SerializeFrom(TUtStream& stream)
{
    stream.SetCheckedMode(false);
    return stream.ReadBool(m_bUseInner) && stream.ReadInt(m_iLinkOp, 32) && m_Identity.SerializeFrom(stream);
}
