/*
 * Bodies of the link registry and the network step. Links enter the list through CreateLink or
 * AddLink and leave it only through RecycleLink, which is also where they are deleted. The list
 * holds raw pointers and is not checked for duplicates. Run decides from the accumulated time
 * whether this call polls the sockets through TDsTransportLayerLink::RunAll.
 */
#include "Network/TDsTransportLayer.h"

#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwDebug.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtSingleton.h"

#include <algorithm>
#include <cmath>

namespace
{
TUtSingleton<TDsTransportLayer> s_TransportLayerHolder;
} // namespace

TDsTransportLayer::TDsTransportLayer() = default;

TDsTransportLayer::~TDsTransportLayer() = default;

TDsTransportLayer* TDsTransportLayer::Instance()
{
    return TUtSingleton<TDsTransportLayer>::Instance();
}

TDsTransportLayerLink* TDsTransportLayer::CreateLink(int iProtocol)
{
    TDsTransportLayerLink* pLink = new TDsTransportLayerLink(this, iProtocol);
    m_Links.push_back(pLink);
    return pLink;
}

void TDsTransportLayer::AddLink(TDsTransportLayerLink* pLink)
{
    m_Links.push_back(pLink);
}

void TDsTransportLayer::RecycleLink(TDsTransportLayerLink* pLink)
{
    if (pLink == nullptr)
        return;
    // This is a linear search that erases one entry per call. A link listed twice stays listed
    // once after one recycle.
    auto it = std::find(m_Links.begin(), m_Links.end(), pLink);
    if (it == m_Links.end())
    {
        TNwDebugLine(TNW_LINE_KEEP_LEVEL,
                     "Warning, TDsTransportLayer::RecycleLink(), cannot find link in list\n");
        return;
    }
    m_Links.erase(it);
    delete pLink;
}

bool TDsTransportLayer::HasLink(const TDsTransportLayerLink* pLink) const
{
    return std::find(m_Links.begin(), m_Links.end(), pLink) != m_Links.end();
}

void TDsTransportLayer::Run(int iTimeStamp, float fElapsed)
{
    // For example, with an interval of 1.0 and steps of 0.4, the sum goes 0.4, 0.8, 1.2, and the
    // fourth call polls and resets. Polling happens on the call after the sum reaches the
    // interval.
    if (m_fAccumulatedTime >= m_fRunInterval)
    {
        TDsTransportLayerLink::RunAll(iTimeStamp, fElapsed);
        m_fAccumulatedTime = 0.0f;
        return;
    }
    // One NaN would make the sum NaN for good, and the sockets would never be
    // polled again.
    if (std::isnan(fElapsed))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TDsTransportLayer::Run() warning !",
                  "elapsed time is not a number, ignored");
        return;
    }
    m_fAccumulatedTime += fElapsed;
}

const char* GetDisconnectReasonName(int iReason)
{
    static const char* const s_apcNames[] = {
        "Unknown",
        "Connect Timeout",
        "Connecting Timeout",
        "Type ID mismatch",
        "Disconnect count down",
        "Remote request",
        "Can't route",
        "Stub lost",
    };
    // The bound comes from the array's size, so adding a name widens the accepted range.
    if (iReason < 0 || iReason >= int(sizeof(s_apcNames) / sizeof(s_apcNames[0])))
        return "Undefined";
    return s_apcNames[iReason];
}
