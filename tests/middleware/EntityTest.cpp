// The entity bases: registration by type and id in the middleware's sync
// system, the look-ups by pair and by sync type-id, and what a replaced or
// never registered entity leaves behind.
#include "Entities/VSvEnEntity.h"
#include "Entities/VSvEnSyncSystem.h"

#include "testkit/DebugOutCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <string>

namespace
{
class TypedObj : public VSvEnObjEntity
{
public:
    // The entity type is chosen at construction so tests can register at the type limits. The sync
    // system is set before Register.
    explicit TypedObj(VSvEnSyncSystem* pSync, int iType = 6) : m_iType(iType) { SetSyncSystem(pSync); }
    int GetEntityType() const override { return m_iType; }
    int m_iType;
};

class TypedMap : public VSvEnMapEntity
{
public:
    explicit TypedMap(VSvEnSyncSystem* pSync, int iType = 250) : m_iType(iType) { SetSyncSystem(pSync); }
    int GetEntityType() const override { return m_iType; }
    TScContainer* CreateContainer() override { return nullptr; }
    int m_iType;
};

// The type goes in the top 8 bits and the id in the low 24: (6, 17) gives 0x06000011. (254,
// 0xFFFFFF) uses the largest id that fits.
int TypeID(int iType, int iID)
{
    return int((uint32_t(iType) << 24) + uint32_t(iID));
}
} // namespace

TEST(EntityTest, ARegisteredObjectIsFoundByPairAndByTypeID)
{
    VSvEnSyncSystem kSync(0.2f);
    const struct
    {
        int iType, iID;
    } kCases[] = {{6, 17}, {1, 1}, {246, 5}, {254, 0xFFFFFF}, {255, 2}};
    std::vector<std::unique_ptr<TypedObj>> kObjs;
    for (const auto& c : kCases)
    {
        kObjs.push_back(std::make_unique<TypedObj>(&kSync, c.iType));
        kObjs.back()->Register(c.iID);
        EXPECT_EQ(TypeID(c.iType, c.iID), kObjs.back()->SyncTypeID());
        EXPECT_EQ(c.iType, kObjs.back()->GetRegisteredEntityType());
        EXPECT_EQ(c.iID, kObjs.back()->GetEntityID());
        EXPECT_EQ(kObjs.back().get(), kSync.FindObjEntity(c.iType, c.iID)) << c.iType;
        EXPECT_EQ(kObjs.back().get(), kSync.FindObjEntity(TypeID(c.iType, c.iID))) << c.iType;
        EXPECT_EQ(kObjs.back().get(), kSync.FindSyncBase(TypeID(c.iType, c.iID), TScSyncBase::SYNC_KIND_OBJ));
    }
    EXPECT_EQ(nullptr, kSync.FindObjEntity(6, 18));
    EXPECT_EQ(nullptr, kSync.FindObjEntity(7, 17));
    // Look-ups of types -1 and 256 return null, while GetObjEntityMap with 256 dies, as the death
    // test shows.
    EXPECT_EQ(nullptr, kSync.FindObjEntity(-1, 17));
    EXPECT_EQ(nullptr, kSync.FindObjEntity(256, 17));
    EXPECT_EQ(nullptr, kSync.FindMapEntity(6, 17));

    // Destroying the first object removes it from the pair look-up, from its type table and from
    // the sync bases.
    kObjs.erase(kObjs.begin());
    EXPECT_EQ(nullptr, kSync.FindObjEntity(6, 17));
    EXPECT_EQ(0, kSync.GetObjEntityMap(6)->Count());
    EXPECT_EQ(nullptr, kSync.FindSyncBase(TypeID(6, 17), TScSyncBase::SYNC_KIND_OBJ));
}

TEST(EntityTest, MapsHaveTablesOfTheirOwn)
{
    VSvEnSyncSystem kSync(0.2f);
    // A map and an object with the same type 250 live in separate tables, so neither is found
    // through the other's look-up.
    TypedMap kMap(&kSync, 250);
    TypedObj kObj(&kSync, 250);
    kMap.Register(3);
    kObj.Register(4);
    EXPECT_EQ(&kMap, kSync.FindMapEntity(250, 3));
    EXPECT_EQ(nullptr, kSync.FindMapEntity(250, 4));
    EXPECT_EQ(&kObj, kSync.FindObjEntity(250, 4));
    EXPECT_EQ(nullptr, kSync.FindObjEntity(250, 3));
    EXPECT_FALSE(kMap.OwnsContainers());
    // Unregister sets the sync type-id and the registered type back to 0.
    kMap.Unregister();
    EXPECT_EQ(nullptr, kSync.FindMapEntity(250, 3));
    EXPECT_EQ(0, kMap.SyncTypeID());
    EXPECT_EQ(0, kMap.GetRegisteredEntityType());
}

TEST(EntityTest, UnregisteringWhatWasNeverRegisteredChangesNothing)
{
    VSvEnSyncSystem kSync(0.2f);
    TypedObj kRegistered(&kSync);
    kRegistered.Register(1);
    const int iBases = kSync.GetSyncBaseCount();
    {
        // Unregistering entities that never registered, including one without a sync system,
        // leaves the base count unchanged. Type 0 never gets a table.
        TypedObj kLoose(&kSync);
        kLoose.Unregister();
        TypedMap kLooseMap(nullptr);
        kLooseMap.Unregister();
    }
    EXPECT_EQ(iBases, kSync.GetSyncBaseCount());
    EXPECT_EQ(nullptr, kSync.FindObjEntityMap(0));
    EXPECT_EQ(1, kSync.GetObjEntityMap(6)->Count());
    EXPECT_EQ(&kRegistered, kSync.FindObjEntity(6, 1));
}

TEST(EntityTest, AReplacedEntityLeavesItsSuccessorRegistered)
{
    VSvEnSyncSystem kSync(0.2f);
    auto pFirst = std::make_unique<TypedObj>(&kSync);
    pFirst->Register(17);
    TypedObj kSecond(&kSync);
    {
        DebugOutCapture kLog;
        // Registering under a taken type and id replaces the first entity in the table. The first
        // entity keeps its own sync type-id.
        kSecond.Register(17);
        EXPECT_TRUE(kLog.Contains("inserting an obj with duplicated key"));
    }
    EXPECT_EQ(&kSecond, kSync.FindObjEntity(6, 17));
    EXPECT_EQ(TypeID(6, 17), pFirst->SyncTypeID());
    // Destroying the replaced entity does not remove its successor from the table or the sync
    // bases.
    pFirst.reset();
    EXPECT_EQ(&kSecond, kSync.FindObjEntity(6, 17));
    EXPECT_EQ(&kSecond, kSync.FindSyncBase(TypeID(6, 17), TScSyncBase::SYNC_KIND_OBJ));
}

TEST(EntityTest, RegisteringAgainMovesTheEntityToItsNewId)
{
    VSvEnSyncSystem kSync(0.2f);
    TypedObj kObj(&kSync);
    kObj.Register(1);
    // Registering again under id 2 removes the entry for id 1, so the type table still holds one
    // entity.
    kObj.Register(2);
    EXPECT_EQ(nullptr, kSync.FindObjEntity(6, 1));
    EXPECT_EQ(&kObj, kSync.FindObjEntity(6, 2));
    EXPECT_EQ(1, kSync.GetObjEntityMap(6)->Count());
}

TEST(EntityTest, EntitiesOutliveTheirSyncSystem)
{
    auto pSync = std::make_unique<VSvEnSyncSystem>(0.2f);
    TypedObj kObj(pSync.get());
    TypedMap kMap(pSync.get());
    kObj.Register(9);
    kMap.Register(9);
    // Destroying the sync system clears the entity's pointer to it. The later Unregister still
    // sets the id to 0.
    pSync.reset();
    EXPECT_EQ(nullptr, kObj.GetSyncSystem());
    kObj.Unregister();
    EXPECT_EQ(0, kObj.GetEntityID());
}

TEST(EntityDeathTest, RegistrationNeedsASyncSystemAndATypeInRange)
{
    VSvEnSyncSystem kSync(0.2f);
    // Register dies without a sync system or with types 0 or 256. The type tables accept 0 up to
    // VSV_MAX_ENTITY_TYPE, so 256 and -1 die.
    EXPECT_DEATH(TypedObj(nullptr).Register(1), "pSyncSystem");
    EXPECT_DEATH(TypedObj(&kSync, 0).Register(1),
                 "iType >= VSV_MIN_ENTITY_TYPE && iType <= VSV_MAX_ENTITY_TYPE");
    EXPECT_DEATH(TypedMap(&kSync, 256).Register(1),
                 "iType >= VSV_MIN_ENTITY_TYPE && iType <= VSV_MAX_ENTITY_TYPE");
    EXPECT_DEATH(kSync.GetObjEntityMap(256), "iEntityType >= 0 && iEntityType <= VSV_MAX_ENTITY_TYPE");
    EXPECT_DEATH(kSync.GetMapEntityMap(-1), "iEntityType >= 0 && iEntityType <= VSV_MAX_ENTITY_TYPE");
}
