// What the server's applications share: the loopback host, the back-end
// links' stub and connection classes, and small queries on stubs.
#pragma once

#include "Distributed/TDsBase.h"
#include "Distributed/TDsStdStubManager.h"
#include "Distributed/TDsStub.h"
#include "Network/TDsTransportLayerLink.h"
#include "Server.h"
#include "Stubs/VSvStub.h"

namespace platformserver
{
namespace parts
{
inline const char* const kHost = "127.0.0.1";
// The back-ends' stubs to the server manager.
inline const int kServerManagerStub = VSV_SERVER_MANAGER_STUB;

// How the server manager knows a back-end kind: a stub class of that type.
template <int Type> class BackendStub : public VSvStdStub
{
public:
    const char* GetStubName() const override { return VSvGetStubTypeName(Type); }
    int GetStubType() const override { return Type; }
};

// A link of a back-end kind: the server manager accepts with the kind's stubs,
// the back-end connects with a server-manager stub.
template <int ClassID, int StubType> class BackendLink : public LinkConnection
{
public:
    int GetClassID() const override { return ClassID; }
    TUtString GetName() const override { return "BackendLink"; }
    TDsAcceptorStdStubManager* _CreateAcceptorManager() override
    {
        return new TDsAcceptorStdStubManagerT<BackendStub<StubType>>;
    }
    TDsConnectorStdStubManager* _CreateConnectorManager() override
    {
        return new TDsConnectorStdStubManagerT<VSvServerManagerStub>;
    }
};

typedef BackendLink<GAMEBASE_LINK_CLASS, GAMEBASE_STUB> GamebaseLink;
typedef BackendLink<REGION_LINK_CLASS, REGION_STUB> RegionLink;
typedef BackendLink<COMMUNITY_LINK_CLASS, COMMUNITY_STUB> CommunityLink;

inline LinkConnection* NewLink(int iClassID)
{
    switch (iClassID)
    {
    case GAMEBASE_LINK_CLASS:
        return new GamebaseLink;
    case REGION_LINK_CLASS:
        return new RegionLink;
    default:
        return new CommunityLink;
    }
}

inline VSvVirtualConnection* NewClientConnection(int iClientClass)
{
    switch (iClientClass)
    {
    case VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION:
        return new VSvGamebaseFromClientVirConnection;
    case VSV_REGION_FROM_CLIENT_VIR_CONNECTION:
        return new VSvRegionFromClientVirConnection;
    default:
        return new VSvCommunityFromClientVirConnection;
    }
}

inline int ListenPort(TDsAcceptorStdStubManager* pAcceptor)
{
    return pAcceptor && pAcceptor->GetListenLink() ? pAcceptor->GetListenLink()->GetLocalAddress().GetPort()
                                                   : 0;
}

inline bool Running(TDsStub* pStub)
{
    return pStub && pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING;
}
} // namespace parts
} // namespace platformserver
