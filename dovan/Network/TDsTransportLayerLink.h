// One endpoint of a network connection as the stubs see it.
#pragma once

#include <cstdint>

class TDsTransportLayer;

class TDsTransportLayerLink
{
public:
    // Links are made by TDsTransportLayer::CreateLink and by an accept.
    TDsTransportLayerLink(TDsTransportLayer* pTransportLayer, int iProtocol);
    virtual ~TDsTransportLayerLink();
    TDsTransportLayerLink(const TDsTransportLayerLink&) = delete;
    TDsTransportLayerLink& operator=(const TDsTransportLayerLink&) = delete;

    TDsTransportLayer* GetTransportLayer() const { return m_pTransportLayer; }
    int GetProtocol() const { return m_iProtocol; }
    int GetLinkType() const { return m_iLinkType; }

    // The socket poll of the network step: every TCP packet socket, then every
    // twin socket. Both arguments are passed along unused. True.
    static bool RunAll(int iTimeStamp, float fElapsed);
    // Replaces the poll (tests); null restores it. Returns the hook set before.
    typedef bool (*RunAllHook)(int iTimeStamp, float fElapsed);
    static RunAllHook SetRunAllHook(RunAllHook pfnHook);

private:
    TDsTransportLayer* m_pTransportLayer;
    int32_t m_iLinkType = 0;
    int32_t m_iProtocol;
};
