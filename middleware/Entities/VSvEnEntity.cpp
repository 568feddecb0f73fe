/*
 * Registers object and map entities in their sync system's per-type tables and removes them again.
 * Two templates carry the shared steps, and member-function pointers choose the object or the map
 * tables. A registered type of 0 means not registered. Registering again drops the old entry
 * first, and each destructor unregisters.
 */
#include "Entities/VSvEnEntity.h"

#include "Utility/TUtAssert.h"

namespace
{
// The steps the object and map bases share; Entity is either base, Map its
// table type, and pfnGet the sync system's table getter for it.
template <class Entity, class Map>
void UnregisterEntity(Entity* pEntity, int& iType, int& iID, Map* (VSvEnSyncSystem::*pfnFind)(int) const);

// pfnGet makes the table on first use. pfnFind is used only for the old entry, so removing it
// never creates a table.
template <class Entity, class Map>
void RegisterEntity(Entity* pEntity, int iEntityID, int& iTypeOut, int& iIDOut,
                    Map* (VSvEnSyncSystem::*pfnGet)(int), Map* (VSvEnSyncSystem::*pfnFind)(int) const)
{
    // Registered before: the old entry goes first.
    if (iTypeOut != 0)
        UnregisterEntity(pEntity, iTypeOut, iIDOut, pfnFind);
    VSvEnSyncSystem* pSyncSystem = pEntity->GetSyncSystem();
    TUT_ASSERT(pSyncSystem);
    const int iType = pEntity->GetEntityType();
    TUT_ASSERT(iType >= VSV_MIN_ENTITY_TYPE && iType <= VSV_MAX_ENTITY_TYPE);
    // The fields are set before the insert, and the sync type-id after it, so the entity carries
    // its type and id by the time it is in the table.
    iTypeOut = iType;
    iIDOut = iEntityID;
    (pSyncSystem->*pfnGet)(iType)->Insert(iEntityID, pEntity);
    pEntity->SetSyncTypeID(iType, iEntityID);
}

template <class Entity, class Map>
void UnregisterEntity(Entity* pEntity, int& iType, int& iID, Map* (VSvEnSyncSystem::*pfnFind)(int) const)
{
    // Unlike registration this allows 0, the value of an entity never registered.
    TUT_ASSERT(iType >= 0 && iType <= VSV_MAX_ENTITY_TYPE);
    pEntity->ClearSyncTypeID();
    VSvEnSyncSystem* pSyncSystem = pEntity->GetSyncSystem();
    // With no sync system or no table, the entry is not removed, but the fields are still reset
    // below.
    Map* pMap = pSyncSystem && iType != 0 ? (pSyncSystem->*pfnFind)(iType) : nullptr;
    // An entity replaced under its id leaves its successor's entry alone.
    if (pMap && pMap->Find(iID) == pEntity)
        pMap->Remove(iID);
    // After the reset a second call, such as the destructor after an explicit Unregister, finds
    // type 0 and touches no table.
    iType = 0;
    iID = 0;
}
} // namespace

// The table drops its entry before the object goes, as long as that entry still points at this
// entity.
VSvEnObjEntity::~VSvEnObjEntity()
{
    Unregister();
}

VSvEnSyncSystem* VSvEnObjEntity::GetSyncSystem() const
{
    // The dynamic_cast gives null for a sync system that is not a VSvEnSyncSystem, and Register
    // then fails its assertion.
    return dynamic_cast<VSvEnSyncSystem*>(TScSyncObj::GetSyncSystem());
}

void VSvEnObjEntity::Register(int iEntityID)
{
    RegisterEntity(this, iEntityID, m_iRegisteredEntityType, m_iEntityID, &VSvEnSyncSystem::GetObjEntityMap,
                   &VSvEnSyncSystem::FindObjEntityMap);
}

void VSvEnObjEntity::Unregister()
{
    UnregisterEntity(this, m_iRegisteredEntityType, m_iEntityID, &VSvEnSyncSystem::FindObjEntityMap);
}

VSvEnMapEntity::~VSvEnMapEntity()
{
    Unregister();
}

VSvEnSyncSystem* VSvEnMapEntity::GetSyncSystem() const
{
    return dynamic_cast<VSvEnSyncSystem*>(TScSyncMap::GetSyncSystem());
}

void VSvEnMapEntity::Register(int iEntityID)
{
    RegisterEntity(this, iEntityID, m_iRegisteredEntityType, m_iEntityID, &VSvEnSyncSystem::GetMapEntityMap,
                   &VSvEnSyncSystem::FindMapEntityMap);
}

void VSvEnMapEntity::Unregister()
{
    UnregisterEntity(this, m_iRegisteredEntityType, m_iEntityID, &VSvEnSyncSystem::FindMapEntityMap);
}
