// The entity bases: a synchronised object or map that carries an entity type
// and id and is registered, by type, in its application's VSvEnSyncSystem.
// Both start without a sync system; the owner's code gives them one, then
// registers them under an id. They unregister when destroyed.
#pragma once

#include "Entities/VSvEnSyncSystem.h"
#include "Sync/TScSyncMap.h"
#include "Sync/TScSyncObj.h"

class VSvEnObjEntity : public TScSyncObj
{
public:
    VSvEnObjEntity() : TScSyncObj(nullptr) {}
    ~VSvEnObjEntity() override;

    // 1..255, the type the entity registers under.
    virtual int GetEntityType() const = 0;

    // Null when the entity has no sync system or one of another kind.
    VSvEnSyncSystem* GetSyncSystem() const;
    // Needs a sync system and a type in 1..255 (asserted). An entity already
    // registered under the same type and id is replaced in the table (with
    // the container warning) and keeps its own sync type-id.
    void Register(int iEntityID);
    // Clears the sync type-id (disconnecting the peers) and leaves the
    // table; an entity never registered changes nothing.
    void Unregister();

    int GetEntityID() const { return m_iEntityID; }
    int GetRegisteredEntityType() const { return m_iRegisteredEntityType; }

private:
    int m_iEntityID = 0;
    int m_iRegisteredEntityType = 0;
};

// Its container table does not own the containers unless a derived map says so.
class VSvEnMapEntity : public TScSyncMap
{
public:
    explicit VSvEnMapEntity(bool bOwnsContainers = false) : TScSyncMap(bOwnsContainers, nullptr) {}
    ~VSvEnMapEntity() override;

    virtual int GetEntityType() const = 0;

    VSvEnSyncSystem* GetSyncSystem() const;
    void Register(int iEntityID);
    void Unregister();

    int GetEntityID() const { return m_iEntityID; }
    int GetRegisteredEntityType() const { return m_iRegisteredEntityType; }

private:
    int m_iEntityID = 0;
    int m_iRegisteredEntityType = 0;
};
