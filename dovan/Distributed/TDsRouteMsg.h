// The route messages of system 119: plain bit fields (typed mode off).
//   1 query, 2 response: no fields;
//   3 link: identity A, identity B, operation 32 bits (0 add, 1 remove), use-inner 1 bit;
//   4 quest: identity;
//   5 quest entity: use-inner 1 bit, operation 32 bits, identity.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsRouteIdentifyInfo.h"
#include "Distributed/TDsRouterInterface.h"

#include <cstdint>

// Ids within the router system. GetKey shifts the system id left by 9 bits, so an id must stay
// below 512 to keep clear of the system bits.
enum
{
    ID_OF_TDsMsgRouteQuery = 1,
    ID_OF_TDsMsgRouteResponse = 2,
    ID_OF_TDsMsgRouteLink = 3,
    ID_OF_TDsMsgRouteQuest = 4,
    ID_OF_TDsMsgRouteQuestEntity = 5,
};

// The values of the 32-bit operation field. TDsRouter::OnLink acts on only these two values; any
// other value changes nothing and is not forwarded.
enum
{
    TDS_ROUTE_LINK_ADD = 0,
    TDS_ROUTE_LINK_REMOVE = 1,
};

// The common base: system 119.
class TDsRouteSystemMsg : public TDsMsg
{
public:
    // Sets the type that GetType, and through it GetKey, reports for every route message.
    TDsRouteSystemMsg() { SetBaseType(TDS_ROUTER_SYSTEM_ID); }
};

class TDsMsgRouteQuery : public TDsRouteSystemMsg
{
    // The macro ends in a public section, so these overrides and the fields below are public even
    // though class access defaults to private.
    TDS_MSG_CLASS(TDsMsgRouteQuery, ID_OF_TDsMsgRouteQuery)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;
};

class TDsMsgRouteResponse : public TDsRouteSystemMsg
{
    TDS_MSG_CLASS(TDsMsgRouteResponse, ID_OF_TDsMsgRouteResponse)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;
};

class TDsMsgRouteLink : public TDsRouteSystemMsg
{
    TDS_MSG_CLASS(TDsMsgRouteLink, ID_OF_TDsMsgRouteLink)
    static TDsMsgRouteLink Make(const TDsRouteIdentifyInfo& kA, const TDsRouteIdentifyInfo& kB, int iLinkOp,
                                bool bUseInner);
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    // The two ends of a link. The router stores each link on both ends, and replaces an empty B
    // with the identity of the stub the link arrived from.
    TDsRouteIdentifyInfo m_A;
    TDsRouteIdentifyInfo m_B;
    int32_t m_iLinkOp = TDS_ROUTE_LINK_ADD;
    // The kind OnLink uses when it builds the identity that replaces an empty B.
    bool m_bUseInner = true;
};

class TDsMsgRouteQuest : public TDsRouteSystemMsg
{
    TDS_MSG_CLASS(TDsMsgRouteQuest, ID_OF_TDsMsgRouteQuest)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    // The identity a stub asks about. The receiver remembers the question and answers at once if
    // it already knows that identity.
    TDsRouteIdentifyInfo m_Identity;
};

class TDsMsgRouteQuestEntity : public TDsRouteSystemMsg
{
    TDS_MSG_CLASS(TDsMsgRouteQuestEntity, ID_OF_TDsMsgRouteQuestEntity)
    bool SerializeTo(TUtStream& stream) override;
    bool SerializeFrom(TUtStream& stream) override;

    // OnQuestEntity builds its link with the receiving router's own kind, not with this flag.
    bool m_bUseInner = true;
    int32_t m_iLinkOp = TDS_ROUTE_LINK_ADD;
    TDsRouteIdentifyInfo m_Identity;
};
