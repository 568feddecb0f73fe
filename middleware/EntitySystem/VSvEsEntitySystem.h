// The entity system (system 104, "EntitySystem") through which a region
// server makes its scene visible. VSvEsEntitySystem is the middleware's base:
// it registers the scene messages, receives the notifications entities and
// maps raise and sends the authority messages. VSvCtEntitySystem is the
// client's: it turns a create-map into a replica map, makes a replica object
// for every container the map lists, connects them (the first ones five per
// step from its delay-load list) and reports to its listener.
//
// The sync system is the application's system 118, a VSvEnSyncSystem.
#pragma once

#include "Scene/VSvScMsg.h"
#include "Systems/VSvSystem.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtIntTypeIntID.h"

#include <deque>
#include <set>

class TDsStub;
class VSvEnObjEntity;
class VSvEnSyncSystem;
class VSvGameMapEntity;
class VSvGameMeContainer;
class VSvGameObjEntity;

class VSvEsEntitySystem : public VSvSystem
{
public:
    TUtString GetName() const override { return "EntitySystem"; }
    int GetSystemID() const override { return VSV_ENTITY_SYSTEM_ID; }
    // The 13 scene messages.
    bool RegisterFactoryEntries() override;

    // What the entities raise; empty here.
    virtual void OnObjEntityConnected(VSvGameObjEntity* pEntity) {}
    virtual void OnObjEntityDisconnected(VSvGameObjEntity* pEntity) {}
    virtual void OnObjEntityChanged(VSvGameObjEntity* pEntity, uint16_t uNotifyTag) {}
    virtual void OnObjEntityRoleSwitched(VSvGameObjEntity* pEntity) {}
    virtual void OnMapEntityInserted(VSvGameMeContainer* pContainer) {}
    virtual void OnMapEntityErased(VSvGameMeContainer* pContainer) {}
    virtual void OnMapEntityConnected(VSvGameMapEntity* pMap) {}

    // The application's system 118 when it is a VSvEnSyncSystem, else null.
    virtual VSvEnSyncSystem* GetSyncSystem() const;

    // A VSvScMsgAuthor / VSvScMsgQueryAuthor with the entity's type and id,
    // guaranteed, through the stub; false without a stub.
    bool SendAuthor(VSvEnObjEntity* pEntity, TDsStub* pStub);
    bool SendQueryAuthor(VSvEnObjEntity* pEntity, TDsStub* pStub);
};

// What the client's stages hear of the scene; every operation is optional.
class VSvCtEntityEvent
{
public:
    virtual ~VSvCtEntityEvent() = default;
    virtual void OnMapEntityInserted(VSvGameMeContainer* pContainer) {}
    virtual void OnMapEntityConnected(VSvGameMapEntity* pMap) {}
    virtual void OnObjEntityConnected(VSvGameObjEntity* pEntity) {}
    // The entity is about to be deleted.
    virtual void OnObjEntityRemoved(VSvGameObjEntity* pEntity) {}
    // The entity is about to send its connect request: sync levels go here.
    virtual void OnObjEntityConnecting(VSvGameObjEntity* pEntity) {}
    // A new entity of the type (its type element set to it), or null.
    virtual VSvGameObjEntity* CreateGameEntity(int iEntityType, int iContainerKey) { return nullptr; }
};

class VSvCtEntitySystem : public VSvEsEntitySystem
{
    TDS_DECLARE_MSG_MAP(VSvCtEntitySystem, VSvEsEntitySystem)
public:
    VSvCtEntitySystem();
    // As Clear.
    ~VSvCtEntitySystem() override;

    void OnObjEntityConnected(VSvGameObjEntity* pEntity) override;
    void OnMapEntityInserted(VSvGameMeContainer* pContainer) override;
    void OnMapEntityErased(VSvGameMeContainer* pContainer) override;
    void OnMapEntityConnected(VSvGameMapEntity* pMap) override;

    // Create-maps are taken only from stubs of the types named here (the
    // client names its region stub); others are logged and dropped.
    void AddCreateMapStubType(int iStubType) { m_kCreateMapStubTypes.insert(iStubType); }
    bool IsCreateMapStubType(int iStubType) const { return m_kCreateMapStubTypes.count(iStubType) != 0; }

    void SetListener(VSvCtEntityEvent* pListener) { m_pListener = pListener; }
    VSvCtEntityEvent* GetListener() const { return m_pListener; }

    // Connects up to iCount entities from the front of the delay-load list.
    void RunDelayLoadList(int iCount);
    // Empties the delay-load list, forgets the current map, deletes every
    // map and then every object entity. The listener stays.
    void Clear();

    // The entity under the key type << 24 plus id.
    VSvGameObjEntity* FindObjEntity(int iEntityType, int iEntityID) const;
    VSvGameObjEntity* FindObjEntityByKey(int iKey) const { return m_kObjEntities.Find(iKey); }
    VSvGameMapEntity* FindMapEntity(int iMapType) const { return m_kGameMaps.Find(iMapType); }
    int GetObjEntityCount() const { return m_kObjEntities.Count(); }
    int GetMapEntityCount() const { return m_kGameMaps.Count(); }
    // Entities whose player element is non-zero, and those whose is zero.
    int CountPlayerEntities() const;
    int CountNpcEntities() const;
    int GetDelayLoadCount() const { return int(m_kDelayLoad.size()); }
    VSvGameMapEntity* GetCurrentMap() const { return m_pCurrentMap; }

    // A VSvScMsgCreateObject filled from the entity under the given id, guaranteed.
    bool SendCreateObject(int iEntityID, VSvGameObjEntity* pEntity, TDsStub* pStub);

    void OnRecvCreateMap(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvCreateEntityResult(TDsMsg* pMsg, TDsStub* pStub);

protected:
    void RegisterMsgFunctions() override;
    // A new registered entity for the container, or null (logged) when the
    // type is out of range or nobody can make it.
    VSvGameObjEntity* _CreateObjEntity(int iEntityType, int iContainerKey);
    // The process-wide creator, then the listener; null (logged) when neither makes one.
    VSvGameObjEntity* _NewGameEntity(int iEntityType, int iContainerKey);

private:
    void ConnectEntity(VSvGameObjEntity* pEntity, const TUtIntTypeIntID& kStubPair);
    // The existing entity of the container, else a new one; null when none can be made.
    VSvGameObjEntity* EntityFor(VSvGameMeContainer* pContainer);
    void RemoveObjEntity(int iKey);
    void DropFromDelayLoad(VSvGameObjEntity* pEntity);
    // The map is about to go: nothing may wait on it any longer.
    void ForgetMap(VSvGameMapEntity* pMap);

    TUtSafePtrMap<int, VSvGameMapEntity> m_kGameMaps{true};
    TUtSafePtrMap<int, VSvGameObjEntity> m_kObjEntities{true};
    VSvCtEntityEvent* m_pListener = nullptr;
    std::deque<VSvGameObjEntity*> m_kDelayLoad;
    VSvGameMapEntity* m_pCurrentMap = nullptr;
    std::set<int> m_kCreateMapStubTypes;
};
