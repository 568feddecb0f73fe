/*
 * Keeps the registered entities in two arrays of 256 table slots, one for objects and one for
 * maps, indexed by entity type. The Get functions make a table on first use, while the Find
 * functions only look and return null. The tables do not own the entities, so the destructor
 * deletes the tables alone.
 */
#include "Entities/VSvEnSyncSystem.h"

#include "Entities/VSvEnEntity.h"
#include "Utility/TUtAssert.h"

namespace
{
// 0 counts as in range because slot 0 exists, even though registration asserts types from 1.
bool InRange(int iEntityType)
{
    return iEntityType >= 0 && iEntityType <= VSV_MAX_ENTITY_TYPE;
}

// The table is made with false, not owning, so deleting it later leaves the entities alive.
template <class Map> Map* GetOrMake(Map* (&apMaps)[VSV_ENTITY_TYPE_SLOTS], int iEntityType)
{
    TUT_ASSERT(iEntityType >= 0 && iEntityType <= VSV_MAX_ENTITY_TYPE);
    if (!apMaps[iEntityType])
        apMaps[iEntityType] = new Map(false);
    return apMaps[iEntityType];
}

template <class Map> void DeleteAll(Map* (&apMaps)[VSV_ENTITY_TYPE_SLOTS])
{
    for (Map*& pMap : apMaps)
    {
        // Each slot is reset to null after the delete, so no slot is left holding a freed table.
        delete pMap;
        pMap = nullptr;
    }
}
} // namespace

VSvEnSyncSystem::VSvEnSyncSystem(float fUpdatePeriod) : TScSyncSystem(fUpdatePeriod) {}

VSvEnSyncSystem::~VSvEnSyncSystem()
{
    DeleteAll(m_apObjEntityMaps);
    DeleteAll(m_apMapEntityMaps);
}

VSvEnSyncSystem::ObjEntityMap* VSvEnSyncSystem::GetObjEntityMap(int iEntityType)
{
    return GetOrMake(m_apObjEntityMaps, iEntityType);
}

VSvEnSyncSystem::MapEntityMap* VSvEnSyncSystem::GetMapEntityMap(int iEntityType)
{
    return GetOrMake(m_apMapEntityMaps, iEntityType);
}

VSvEnSyncSystem::ObjEntityMap* VSvEnSyncSystem::FindObjEntityMap(int iEntityType) const
{
    return InRange(iEntityType) ? m_apObjEntityMaps[iEntityType] : nullptr;
}

VSvEnSyncSystem::MapEntityMap* VSvEnSyncSystem::FindMapEntityMap(int iEntityType) const
{
    return InRange(iEntityType) ? m_apMapEntityMaps[iEntityType] : nullptr;
}

// Looks only, so asking about a type with no table never creates one.
VSvEnObjEntity* VSvEnSyncSystem::FindObjEntity(int iEntityType, int iEntityID) const
{
    ObjEntityMap* pMap = FindObjEntityMap(iEntityType);
    return pMap ? pMap->Find(iEntityID) : nullptr;
}

// For example, type 250 with id 7 is 0xFA000007, a negative int. The unsigned shift gives 250,
// while a signed shift would give a negative type that fails InRange. The mask gives 7, so ids
// above 24 bits cannot be found this way.
VSvEnObjEntity* VSvEnSyncSystem::FindObjEntity(int iSyncTypeID) const
{
    // Unsigned: the types in use (246..254) have the top bit set.
    return FindObjEntity(int(uint32_t(iSyncTypeID) >> 24), iSyncTypeID & 0xFFFFFF);
}

VSvEnMapEntity* VSvEnSyncSystem::FindMapEntity(int iEntityType, int iEntityID) const
{
    MapEntityMap* pMap = FindMapEntityMap(iEntityType);
    return pMap ? pMap->Find(iEntityID) : nullptr;
}
