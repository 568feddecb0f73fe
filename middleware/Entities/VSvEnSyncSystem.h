// The sync system of a middleware application: the core's sync system with
// per-type tables of the registered entities, so that an object or a map can
// be found by entity type and id. An entity's sync type-id is its entity
// type << 24 plus its entity id.
#pragma once

#include "Sync/TScSyncSystem.h"
#include "Utility/TUtContainer.h"

class VSvEnObjEntity;
class VSvEnMapEntity;

enum
{
    VSV_MIN_ENTITY_TYPE = 1,
    VSV_MAX_ENTITY_TYPE = 255,
    VSV_ENTITY_TYPE_SLOTS = 256,
};

class VSvEnSyncSystem : public TScSyncSystem
{
public:
    typedef TUtSafePtrMap<int, VSvEnObjEntity> ObjEntityMap;
    typedef TUtSafePtrMap<int, VSvEnMapEntity> MapEntityMap;

    explicit VSvEnSyncSystem(float fUpdatePeriod);
    // Deletes the tables; the entities live on and unregister when they go.
    ~VSvEnSyncSystem() override;

    // The table of the type, made (empty, not owning) on first use. A type
    // outside 0..255 is a programming error.
    ObjEntityMap* GetObjEntityMap(int iEntityType);
    MapEntityMap* GetMapEntityMap(int iEntityType);
    // Null for a type outside 0..255 or without a table yet.
    ObjEntityMap* FindObjEntityMap(int iEntityType) const;
    MapEntityMap* FindMapEntityMap(int iEntityType) const;

    // Null when not registered (or the type is out of range).
    VSvEnObjEntity* FindObjEntity(int iEntityType, int iEntityID) const;
    // By sync type-id: the type is its top 8 bits, taken unsigned.
    VSvEnObjEntity* FindObjEntity(int iSyncTypeID) const;
    VSvEnMapEntity* FindMapEntity(int iEntityType, int iEntityID) const;

private:
    ObjEntityMap* m_apObjEntityMaps[VSV_ENTITY_TYPE_SLOTS] = {};
    MapEntityMap* m_apMapEntityMaps[VSV_ENTITY_TYPE_SLOTS] = {};
};
