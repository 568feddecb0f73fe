// What the stub layer asks of its application's router system (system 119):
// the standard stub that leads to an addressed stub, the notice that a stub
// got its stub id, the relay flag, and the notice that a stub is going away.
#pragma once

class TDsStub;
class TDsVirAddress;

#define TDS_ROUTER_SYSTEM_ID 119

class TDsRouterInterface
{
public:
    virtual ~TDsRouterInterface() = default;

    // The standard stub through which a message for the address's stub part
    // leaves, or null when no route is known.
    virtual TDsStub* GetRouteStub(const TDsVirAddress& kAddress) = 0;
    // The stub has just been given its stub id.
    virtual void OnStubIDSet(TDsStub* pStub) = 0;
    // Only a relay forwards messages addressed to other stubs.
    virtual bool IsRelayMode() const = 0;
    // The stub is being destroyed: nothing may keep pointing at it.
    virtual void OnStubDestroyed(TDsStub* pStub) {}
};
