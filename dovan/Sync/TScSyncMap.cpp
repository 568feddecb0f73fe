/*
 * Keeps the containers of a synchronised map and tells each peer's map view which ids were
 * inserted, changed or erased, then advances the change count so that the views get queued.
 * Containers link back to the map, so a container that changes or is destroyed reaches the map by
 * itself. The map clears that link before it deletes, replaces or detaches one, so the container's
 * destructor does not call back. On a proxy, the owner's records build, update and erase
 * containers without notifying anyone, so nothing is echoed back. Whether containers and the
 * container map are deleted depends on two ownership flags.
 */
#include "Sync/TScSyncMap.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScMsg.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtAssert.h"

#include <atomic>

namespace
{
// The number of sync maps currently alive, as returned by GetLiveMapCount.
std::atomic<int> g_iLiveSyncMaps{0};
} // namespace

TScContainer::~TScContainer()
{
    // A container whose link was cleared by the map skips this call, which prevents a second
    // removal.
    if (m_pSyncMap != nullptr)
        m_pSyncMap->_OnContainerDestroyed(this);
}

void TScContainer::Changed()
{
    // A container outside any map changes silently.
    if (m_pSyncMap != nullptr)
        m_pSyncMap->ContainerChanged(this);
}

// The map never deletes a container through the safe map itself: it clears
// the container's link first, so that its destructor does not detach it again.
TScSyncMap::TScSyncMap(bool bOwnsContainers, TScSyncSystemIf* pSyncSystem)
    : TScSyncBase(pSyncSystem), m_pContainers(new ContainerMap(false)), m_bOwnsContainers(bOwnsContainers)
{
    ++g_iLiveSyncMaps;
}

TScSyncMap::~TScSyncMap()
{
    // This disconnects and unregisters while this class's SendDisconnectMsg is still reachable,
    // and leaves the type-id at 0 for the base destructor.
    ClearSyncTypeID();
    // An owned container map goes with its containers (when they are owned).
    SetContainerMap(nullptr, false);
    --g_iLiveSyncMaps;
}

int TScSyncMap::GetLiveMapCount()
{
    return g_iLiveSyncMaps;
}

bool TScSyncMap::SendConnectMsg(TDsStub* pStub)
{
    if (pStub == nullptr)
        return false;
    TScMapMsgConnect msg;
    msg.m_uSyncTypeID = uint32_t(SyncTypeID());
    msg.m_uChangeCounter = GetChangeCount();
    if (!pStub->SendMsg(&msg, true))
        return false;
    // A proxy builds its containers through CreateContainer in ReadInsertRecord, so _Dispose and
    // SetContainerMap must delete them.
    m_bOwnsContainers = true;
    return true;
}

bool TScSyncMap::SendDisconnectMsg(TDsStub* pStub)
{
    if (m_pSyncSystem == nullptr || pStub == nullptr)
        return false;
    TScMapMsgDisconnect msg;
    msg.m_uSyncTypeID = uint32_t(SyncTypeID());
    msg.m_uChangeCounter = GetChangeCount();
    return pStub->SendMsg(&msg, true);
}

TScSyncMap::ContainerMap* TScSyncMap::SetContainerMap(ContainerMap* pNewMap, bool bOwnMap)
{
    ContainerMap* pOld = m_pContainers;
    m_pContainers = pNewMap;
    const bool bOwnedOld = m_bOwnsContainerMap;
    m_bOwnsContainerMap = bOwnMap;
    // An old map that was not owned is handed back untouched, with its containers still linked to
    // this map.
    if (!bOwnedOld)
        return pOld;
    int iHandle = -1;
    for (TScContainer* p = pOld->GetFirst(iHandle); p != nullptr; p = pOld->GetNext(iHandle))
    {
        // Links are cleared before deletion, so each destructor leaves the map being deleted
        // alone.
        p->m_pSyncMap = nullptr;
        if (m_bOwnsContainers)
            delete p;
    }
    pOld->CloseGet(iHandle);
    delete pOld;
    return nullptr;
}

void TScSyncMap::InsertContainer(int32_t iContainerID, TScContainer* pContainer)
{
    TUT_ASSERT(pContainer);
    TUT_ASSERT(iContainerID);
    if (IsProxy())
        return;
    _InsertContainer(iContainerID, pContainer, true);
}

void TScSyncMap::_InsertContainer(int32_t iContainerID, TScContainer* pContainer, bool bNotify)
{
    // A container replaced under its id must not detach its successor when it goes.
    if (TScContainer* pOld = m_pContainers->Find(iContainerID); pOld != nullptr && pOld != pContainer)
    {
        pOld->m_pSyncMap = nullptr;
        m_pContainers->Insert(iContainerID, pContainer);
        // The new container is already under the id when the old one goes, so a delete here cannot
        // disturb the entry.
        _Dispose(pOld);
    }
    else
    {
        m_pContainers->Insert(iContainerID, pContainer);
    }
    pContainer->m_iContainerID = iContainerID;
    pContainer->m_pSyncMap = this;
    if (bNotify)
        NotifyInserted(iContainerID);
}

void TScSyncMap::EraseContainer(int32_t iContainerID)
{
    if (iContainerID == 0 || IsProxy())
        return;
    _EraseContainer(iContainerID);
}

void TScSyncMap::EraseContainer(TScContainer* pContainer)
{
    TUT_ASSERT(pContainer);
    const int32_t iContainerID = pContainer->m_iContainerID;
    if (IsProxy() || pContainer->m_pSyncMap != this)
        return;
    // Clearing the link first means the erase below does not rely on the map's entry to find this
    // container.
    pContainer->m_pSyncMap = nullptr;
    EraseContainer(iContainerID);
}

void TScSyncMap::_EraseContainer(int32_t iContainerID, bool bNotify)
{
    TScContainer* pContainer = m_pContainers->Take(iContainerID);
    if (pContainer == nullptr)
        return;
    pContainer->m_pSyncMap = nullptr;
    // The link is cleared before _Dispose, so a deleted container's destructor does not touch the
    // map.
    _Dispose(pContainer);
    if (bNotify)
        NotifyErased(iContainerID);
}

void TScSyncMap::_Dispose(TScContainer* pContainer)
{
    if (m_bOwnsContainers)
        delete pContainer;
}

void TScSyncMap::DetachContainer(int32_t iContainerID)
{
    if (iContainerID == 0 || IsProxy())
        return;
    if (TScContainer* p = m_pContainers->Find(iContainerID))
        p->m_pSyncMap = nullptr;
    _DetachContainer(iContainerID);
}

void TScSyncMap::DetachContainer(TScContainer* pContainer)
{
    TUT_ASSERT(pContainer);
    if (pContainer->m_iContainerID == 0 || IsProxy())
        return;
    pContainer->m_pSyncMap = nullptr;
    _DetachContainer(pContainer->m_iContainerID);
}

void TScSyncMap::_DetachContainer(int32_t iContainerID)
{
    // An id the map does not hold causes no notice and no change-count step.
    if (m_pContainers->Take(iContainerID) != nullptr)
        NotifyErased(iContainerID);
}

void TScSyncMap::_OnContainerDestroyed(TScContainer* pContainer)
{
    // Only its own entry goes; on a proxy without telling anyone.
    if (m_pContainers->Find(pContainer->m_iContainerID) != pContainer)
        return;
    m_pContainers->Take(pContainer->m_iContainerID);
    if (!IsProxy())
        NotifyErased(pContainer->m_iContainerID);
}

void TScSyncMap::ContainerChanged(TScContainer* pContainer)
{
    // Marking the id as inserted makes each peer receive the whole body again.
    NotifyInserted(pContainer->m_iContainerID);
    OnContainerChanged(pContainer);
}

void TScSyncMap::_Notify(int32_t iContainerID, bool bInserted)
{
    // A map without a sync system has no peers: only its count moves.
    if (m_pSyncSystem != nullptr)
        for (const TUtIntTypeIntID& pair : m_pSyncSystem->PeersOf(this))
            if (auto* pView =
                    static_cast<TScConnectedSyncMap*>(m_pSyncSystem->FindConnectedSyncBase(pair, this)))
            {
                if (bInserted)
                    pView->AddInserted(iContainerID);
                else
                    pView->AddErased(iContainerID);
            }
    // AdvanceSyncChangeCount also queues the linked send views.
    AdvanceSyncChangeCount();
}

void TScSyncMap::NotifyInserted(int32_t iContainerID)
{
    _Notify(iContainerID, true);
}

void TScSyncMap::NotifyErased(int32_t iContainerID)
{
    _Notify(iContainerID, false);
}

bool TScSyncMap::ReadInsertRecord(int32_t iContainerID, TUtMemoryStream& stream)
{
    if (TScContainer* pKnown = m_pContainers->Find(iContainerID))
    {
        if (GetConnectionState() != CON_STATE_CONNECTED)
        {
            // The body is consumed all the same, so the records after it can be read.
            TScContainer* pScratch = CreateContainer();
            if (pScratch != nullptr)
                pScratch->SerializeFrom(stream);
            delete pScratch;
            return false;
        }
        if (!pKnown->SerializeFrom(stream))
            return false;
        // A connected proxy updates the known container in place.
        OnContainerUpdated(pKnown);
        return true;
    }
    TScContainer* pNew = CreateContainer();
    if (pNew == nullptr)
        return false;
    if (!pNew->SerializeFrom(stream))
    {
        delete pNew;
        return false;
    }
    // bNotify is false so the peers are not told. The hook runs only once the map is connected,
    // even though the container has already been inserted.
    _InsertContainer(iContainerID, pNew, false);
    if (GetConnectionState() == CON_STATE_CONNECTED)
        OnContainerInserted(pNew);
    return true;
}

void TScSyncMap::ApplyEraseRecord(int32_t iContainerID)
{
    TScContainer* pContainer = m_pContainers->Find(iContainerID);
    if (pContainer == nullptr)
        return;
    // The hook sees the container while it is still alive. After the erase it may be deleted, so
    // only the id is passed to OnContainerErased.
    OnContainerErasing(pContainer);
    _EraseContainer(iContainerID, false);
    OnContainerErased(iContainerID);
}
