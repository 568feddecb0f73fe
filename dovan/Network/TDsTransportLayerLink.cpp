#include "Network/TDsTransportLayerLink.h"

#include "Network/TNwTCPSocket.h"
#include "Network/TNwTwinSocket.h"

namespace
{
TDsTransportLayerLink::RunAllHook s_pfnRunAllHook = nullptr;
} // namespace

TDsTransportLayerLink::TDsTransportLayerLink(TDsTransportLayer* pTransportLayer, int iProtocol)
    : m_pTransportLayer(pTransportLayer), m_iProtocol(iProtocol)
{
}

TDsTransportLayerLink::~TDsTransportLayerLink() = default;

bool TDsTransportLayerLink::RunAll(int iTimeStamp, float fElapsed)
{
    if (s_pfnRunAllHook)
        return s_pfnRunAllHook(iTimeStamp, fElapsed);
    TNwTCPSocket::PollAll(true, true);
    TNwTwinSocket::PollAll();
    return true;
}

TDsTransportLayerLink::RunAllHook TDsTransportLayerLink::SetRunAllHook(RunAllHook pfnHook)
{
    RunAllHook pfnOld = s_pfnRunAllHook;
    s_pfnRunAllHook = pfnHook;
    return pfnOld;
}
