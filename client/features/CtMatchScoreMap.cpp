/*
 * Forwards the region's synchronised score records to the owning match. Each record present at
 * connection, and each one inserted or updated, goes through Take to OnScoreInfo. A record being
 * erased goes to OnScoreRecordRemoved by its player id.
 */
#include "features/CtMatchScoreMap.h"

#include "features/CtMatchInstance.h"

namespace Nx
{
CtEnScoreMap::~CtEnScoreMap()
{
    Unregister();
}

void CtEnScoreMap::OnSyncConnected()
{
    ContainerMap* pContainers = GetContainerMap();
    if (pContainers == nullptr)
        return;
    int iHandle = -1;
    for (TScContainer* p = pContainers->GetFirst(iHandle); p; p = pContainers->GetNext(iHandle))
        Take(p);
    pContainers->CloseGet(iHandle);
}

void CtEnScoreMap::OnContainerInserted(TScContainer* pContainer)
{
    Take(pContainer);
}

void CtEnScoreMap::OnContainerUpdated(TScContainer* pContainer)
{
    Take(pContainer);
}

void CtEnScoreMap::OnContainerErasing(TScContainer* pContainer)
{
    // Containers of any other type are ignored, here and in Take.
    if (auto* pInfo = dynamic_cast<VSvEnScoreInfo*>(pContainer))
        m_pInstance->OnScoreRecordRemoved(pInfo->GetPlayerID());
}

void CtEnScoreMap::Take(TScContainer* pContainer)
{
    if (auto* pInfo = dynamic_cast<VSvEnScoreInfo*>(pContainer))
        m_pInstance->OnScoreInfo(*pInfo);
}
} // namespace Nx
