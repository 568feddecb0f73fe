// A route identity: a stub type with either a stub id or an inner id (the
// use-inner flag says which). Key of the route tables and field of the route
// messages.
//
// Wire form, plain bits: stub type 8, use-inner 1, then inner id type and id
// 32 + 32 (41 + 32 = 73 bits) or the stub id 32 (41 bits).
#pragma once

#include "Utility/TUtIntTypeIntID.h"
#include "Utility/TUtString.h"

#include <cstdint>

class TDsStub;
class TDsVirAddress;
class TUtStream;

class TDsRouteIdentifyInfo
{
public:
    enum
    {
        STUB_ID_BITS = 41,
        INNER_ID_BITS = 73,
    };

    // Empty, by stub id.
    TDsRouteIdentifyInfo() = default;
    TDsRouteIdentifyInfo(int32_t iStubType, int32_t iStubID);
    TDsRouteIdentifyInfo(int32_t iStubType, const TUtIntTypeIntID& innerID);
    // By inner id when the address uses one, else by stub id.
    explicit TDsRouteIdentifyInfo(const TDsVirAddress& addr);
    // The stub's type with its inner id (bUseInner) or its stub id; a null
    // stub gives the empty identity of that kind.
    TDsRouteIdentifyInfo(const TDsStub* pStub, bool bUseInner);
    virtual ~TDsRouteIdentifyInfo() = default;
    TDsRouteIdentifyInfo(const TDsRouteIdentifyInfo&) = default;
    TDsRouteIdentifyInfo& operator=(const TDsRouteIdentifyInfo&) = default;

    // An empty identity of the kind.
    static TDsRouteIdentifyInfo Empty(bool bUseInner);

    int32_t GetStubType() const { return m_iStubType; }
    int32_t GetStubID() const { return m_iStubID; }
    const TUtIntTypeIntID& GetInnerID() const { return m_InnerID; }
    bool UseInner() const { return m_bUseInner; }

    bool IsEmpty() const;
    // Same kind and type, and the same id of that kind.
    bool operator==(const TDsRouteIdentifyInfo& other) const;
    bool operator!=(const TDsRouteIdentifyInfo& other) const { return !(*this == other); }
    // By stub id before by inner id, then type, then id.
    bool operator<(const TDsRouteIdentifyInfo& other) const;

    // "241.7", or by inner id "232.(a:14)".
    TUtString ToString() const;

    virtual bool SerializeTo(TUtStream& stream) const;
    virtual bool SerializeFrom(TUtStream& stream);

private:
    int32_t m_iStubType = 0;
    int32_t m_iStubID = 0;
    TUtIntTypeIntID m_InnerID;
    bool m_bUseInner = false;
};
