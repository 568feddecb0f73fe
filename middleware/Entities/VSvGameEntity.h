// The scene's entities on the client: VSvGameObjEntity, the replica of one
// object of the scene (the base of the client's player and NPC entities),
// VSvGameMapEntity, the replica of the scene map, and VSvGameMeContainer,
// the map's record naming one object by key and entity type. They report to
// the entity system they were given.
//
// A game object also takes part in the authority hand-over between peers:
// messages for it that arrive while it waits for the authority are buffered
// and handled once it has it.
#pragma once

#include "Entities/VSvEnEntity.h"
#include "Sync/TScInteger.h"
#include "Utility/TUtIntTypeIntID.h"

#include <deque>
#include <memory>

class TDsMsg;
class TDsStub;
class VSvBufferedMessage;
class VSvEsEntitySystem;

class VSvGameObjEntity : public VSvEnObjEntity
{
public:
    enum
    {
        DEFAULT_ENTITY_TYPE = 249,
        ELEMENT_ID_TYPE = 1,
        ELEMENT_ID_PLAYER = 2,
        ELEMENT_ID_3 = 3,
        ELEMENT_SYNC_LEVEL = 10,
    };

    // Elements in list order: type (id 1), element 3 (id 3), player (id 2).
    explicit VSvGameObjEntity(VSvEsEntitySystem* pSystem = nullptr);
    ~VSvGameObjEntity() override;

    // Each raises its notification on the entity system, when there is one.
    void OnSyncConnected() override;
    // Also logs "Game Object Disconnected.." (with the count of sync stubs
    // that still have the entity, when it has an entity system).
    void OnSyncDisconnected(int iReason) override;
    void OnSyncNotify(uint16_t uNotifyTag) override;
    void OnSyncRoleSwitched() override;
    // The type element's value.
    int GetEntityType() const override { return m_kType.GetValue(); }

    // Null is ignored; otherwise the sync system comes from the entity system.
    void SetEntitySystem(VSvEsEntitySystem* pSystem);
    VSvEsEntitySystem* GetEntitySystem() const { return m_pSystem; }

    void SetEntityTypeValue(int iType) { m_kType = iType; }
    void SetPlayer(int iPlayer) { m_kPlayer = iPlayer; }
    int GetPlayer() const { return m_kPlayer.GetValue(); }
    bool IsPlayer() const { return m_kPlayer.GetValue() != 0; }
    void SetElement3(int iValue) { m_kElement3 = iValue; }
    int GetElement3() const { return m_kElement3.GetValue(); }

    // Authority hand-over (the entity system must be set for the two
    // handlers, asserted "m_pSystem"). Stubs are found by their pair through
    // the sync system; a stub that is gone is skipped.
    // Appends the pair unless it waits already; (0, 0) is this entity's own request.
    void QueueStub(int iStubType, int iStubID);
    void OnQueryAuthor(TDsStub* pStub);
    // Whether the caller may handle the message now; false when it was buffered.
    bool AcceptMessage(TDsMsg* pMsg, TDsStub* pStub);
    void OnAuthor(TDsStub* pStub);
    void SetAuthority(bool bAuthority);
    // Whether messages for the entity are handled at once (not buffered).
    void SetDirect(bool bDirect) { m_bDirect = bDirect; }
    // Hands every buffered message whose stub is still there to the
    // application, drops them all, then sends the entity's pending updates.
    void FlushBufferedMessages();

    bool HasAuthority() const { return m_bAuthority; }
    bool IsDirect() const { return m_bDirect; }
    const std::deque<TUtIntTypeIntID>& GetWaitingStubs() const { return m_kWaitingStubs; }
    int GetBufferedMessageCount() const { return int(m_kBufferedMessages.size()); }

private:
    TDsStub* FindStub(const TUtIntTypeIntID& kPair) const;

    TScInteger m_kElement3{1};
    TScInteger m_kType{DEFAULT_ENTITY_TYPE};
    TScInteger m_kPlayer{0};
    bool m_bAuthority = false;
    VSvEsEntitySystem* m_pSystem = nullptr;
    bool m_bDirect = true;
    std::deque<TUtIntTypeIntID> m_kWaitingStubs;
    std::deque<std::unique_ptr<VSvBufferedMessage>> m_kBufferedMessages;
};

// One object of the scene: its key is the object's sync type-id (entity type
// << 24 plus entity id). Wire form: u32 key, u32 entity type.
class VSvGameMeContainer : public TScContainer
{
public:
    VSvGameMeContainer() = default;
    VSvGameMeContainer(int iKey, int iEntityType) : m_iKey(iKey), m_iEntityType(iEntityType) {}

    bool SerializeTo(TUtMemoryStream& stream) override;
    bool SerializeFrom(TUtMemoryStream& stream) override;

    // The map's key for it while it is in a map, else the key it was given or read.
    int GetKey() const { return GetContainerID() != 0 ? GetContainerID() : m_iKey; }
    int GetEntityType() const { return m_iEntityType; }

private:
    int m_iKey = 0;
    int m_iEntityType = 0;
};

// The replica of a scene map; it owns its containers.
class VSvGameMapEntity : public VSvEnMapEntity
{
public:
    enum
    {
        DEFAULT_ENTITY_TYPE = 250,
    };
    explicit VSvGameMapEntity(VSvEsEntitySystem* pSystem = nullptr);

    // Raises the entity system's OnMapEntityConnected.
    void OnSyncConnected() override;
    void OnSyncDisconnected(int iReason) override {}
    TScContainer* CreateContainer() override { return new VSvGameMeContainer(); }
    // Only once connected: the first content is read in OnMapEntityConnected.
    void OnContainerInserted(TScContainer* pContainer) override;
    void OnContainerErasing(TScContainer* pContainer) override;
    int GetEntityType() const override { return m_iEntityType; }

    void SetEntityType(int iType) { m_iEntityType = iType; }
    VSvEsEntitySystem* GetEntitySystem() const { return m_pSystem; }

private:
    VSvEsEntitySystem* m_pSystem;
    int m_iEntityType = DEFAULT_ENTITY_TYPE;
};
