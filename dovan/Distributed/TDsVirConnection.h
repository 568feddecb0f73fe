// A connection whose stubs are virtual stubs riding on the standard stubs of
// another connection of the same application, its carrier connection. The
// client reaches the gamebase, region and community servers this way, with
// the server-manager connection as carrier.
#pragma once

#include "Distributed/TDsConnection.h"
#include "Distributed/TDsVirAddress.h"
#include "Distributed/TDsVirStub.h"

class TDsVirConnection
    : public TDsConnectionT<TDsConnectorVirStubManager, TDsAcceptorVirStubManager, TDsVirAddress>
{
public:
    int GetConnectionKind() const override { return 1; }
    // The managers register in the carrier's connecting manager (else its
    // accepting one). Connect mode answers true before any route is known;
    // the acceptor runs whatever Listen answered.
    virtual bool Go(TDsStdConnection* pStdConnection, const TDsGoOptions& kOptions)
    {
        TUT_ASSERT(_CheckInit(false));
        TUT_ASSERT(pStdConnection);
        TDsStdStubManager* pHost = pStdConnection->GetConnectorManager(false);
        if (pHost == nullptr)
            pHost = pStdConnection->GetAcceptorManager(false);
        if (pHost == nullptr)
            TUtAssert("pStdConnection->GetAcceptor()");
        TDsConnectorVirStubManager* pConnector = GetConnectorManager(false);
        TDsAcceptorVirStubManager* pAcceptor = GetAcceptorManager(false);
        if (pConnector == nullptr && pAcceptor && TDsIsDefaultAcceptAddr(GetAcceptInfo()->GetAddr()))
            TUtAssert("GetAcceptInfo()->GetAddr() != TDsVirAddress()");
        const TDsConnectOptions kConnect = kOptions.ConnectOptions();
        return _Go([&](const TDsVirAddress& addr)
                   { pConnector->Connect(addr, pHost, kConnect, GetStubChoice()); },
                   [&](const TDsVirAddress& addr) { return pAcceptor->Listen(addr, pHost, false); },
                   kOptions.bLog, true);
    }
    // The same choices in the options' order.
    bool Go(TDsStdConnection* pStdConnection, bool bReconnect, bool bRetryConnect, bool bLog,
            bool bLinkOption)
    {
        return Go(pStdConnection, TDsGoOptions{bReconnect, bRetryConnect, bLog, bLinkOption});
    }
};
