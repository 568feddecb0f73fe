// A synchronised map: containers keyed by a 32-bit id, kept in step between
// an owner and its proxies. The owner's inserts, changes and erases mark the
// ids in every peer's map view; the peer's sync stub sends them later. A
// proxy builds, updates and erases its containers as the owner's records
// arrive, through the hooks of the deriving class, and ignores local changes.
#pragma once

#include "Sync/TScSyncBase.h"
#include "Utility/TUtContainer.h"

#include <cstdint>

class TScSyncMap;
class TUtMemoryStream;

class TScContainer
{
public:
    TScContainer() = default;
    // Still in a map: leaves it (the peers are told on an owner).
    virtual ~TScContainer();
    TScContainer(const TScContainer&) = delete;
    TScContainer& operator=(const TScContainer&) = delete;

    virtual bool SerializeTo(TUtMemoryStream& stream) = 0;
    virtual bool SerializeFrom(TUtMemoryStream& stream) = 0;

    // Marks the container as inserted in every view: the peers get its body again.
    void Changed();
    TScSyncMap* GetSyncMap() const { return m_pSyncMap; }
    int32_t GetContainerID() const { return m_iContainerID; }

private:
    friend class TScSyncMap;
    TScSyncMap* m_pSyncMap = nullptr;
    int32_t m_iContainerID = 0;
};

class TScSyncMap : public TScSyncBase
{
public:
    typedef TUtSafePtrMap<int32_t, TScContainer> ContainerMap;

    explicit TScSyncMap(bool bOwnsContainers = true, TScSyncSystemIf* pSyncSystem = nullptr);
    ~TScSyncMap() override;

    int GetSyncKind() const override { return SYNC_KIND_MAP; }
    void OnSyncConnected() override {}
    void OnSyncDisconnected(int iReason) override {}
    // On success the map owns the containers it will build.
    bool SendConnectMsg(TDsStub* pStub) override;
    bool SendDisconnectMsg(TDsStub* pStub) override;
    virtual TScContainer* CreateContainer() = 0;
    virtual void OnContainerChanged(TScContainer* pContainer) {}
    virtual void OnContainerInserted(TScContainer* pContainer) {}
    virtual void OnContainerUpdated(TScContainer* pContainer) {}
    virtual void OnContainerErasing(TScContainer* pContainer) {}
    virtual void OnContainerErased(int32_t iContainerID) {}

    // The new map takes over the owning of containers; an old map this sync
    // map owned is deleted (null returned), else handed back.
    ContainerMap* SetContainerMap(ContainerMap* pNewMap, bool bOwnMap);
    ContainerMap* GetContainerMap() const { return m_pContainers; }
    bool OwnsContainers() const { return m_bOwnsContainers; }

    // Owner side (a proxy ignores them). A null container or id 0 is asserted.
    void InsertContainer(int32_t iContainerID, TScContainer* pContainer);
    void _InsertContainer(int32_t iContainerID, TScContainer* pContainer, bool bNotify);
    void EraseContainer(int32_t iContainerID);
    void EraseContainer(TScContainer* pContainer);
    void _EraseContainer(int32_t iContainerID, bool bNotify = true);
    void DetachContainer(int32_t iContainerID);
    void DetachContainer(TScContainer* pContainer);
    void _DetachContainer(int32_t iContainerID);
    void ContainerChanged(TScContainer* pContainer);
    TScContainer* FindContainer(int32_t iContainerID) const { return m_pContainers->Find(iContainerID); }
    int GetContainerCount() const { return m_pContainers->Count(); }

    // Every peer view marks the id; then the change count advances.
    void NotifyInserted(int32_t iContainerID);
    void NotifyErased(int32_t iContainerID);

    // Proxy side, one per record of the owner's messages. What a proxy takes
    // from its owner is never recorded as its own change, so nothing of it
    // goes back. False when the body could not be read, or for a known id
    // before the map is connected (the body is consumed, the container keeps
    // its own).
    bool ReadInsertRecord(int32_t iContainerID, TUtMemoryStream& stream);
    // Ids the map does not hold are ignored.
    void ApplyEraseRecord(int32_t iContainerID);

    static int GetLiveMapCount();

private:
    friend class TScContainer;
    // A container that goes while in the map.
    void _OnContainerDestroyed(TScContainer* pContainer);
    // Deletes a container taken out of the map when the map owns them.
    void _Dispose(TScContainer* pContainer);
    void _Notify(int32_t iContainerID, bool bInserted);

    ContainerMap* m_pContainers;
    bool m_bOwnsContainers;
    bool m_bOwnsContainerMap = true;
};
