// The player entity's element list is a wire layout shared with the server:
// every element's position, id, level, initial value, range and clamp flag is
// checked here against a literal table, and so is the table both ends build from.
#include "player/NetEntity.h"
#include "player/PlayerElements.h"

#include "Sync/TScInteger.h"
#include "Sync/TScString.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using Nx::NetEntity;

namespace
{
// One expected row for each element in the entity's list. The fields are its position, wire id,
// sync level, initial value, integer min and max, and clamp flag. For the name row (index 13),
// only the id, level and clamp flag are compared; its integer columns are never read.
struct EntityGolden
{
    int iIndex;
    int iID;
    int iLevel;
    int iInitial;
    int iMin;
    int iMax;
    bool bClamp;
};

// An unranged element reports the full int range as its min and max, so these two values stand for
// "no range".
const int kLo = INT_MIN, kHi = INT_MAX;

// Index 0 holds the type the entity was built with (7 below); 13 is the name.
std::vector<EntityGolden> GoldenRows()
{
    // Rows 0..45 are listed by hand. Several levels are negative (11, 22, 23) and are compared as
    // they stand. The only 1..99 row (14) matches the clamp that RangedSettersClamp expects from
    // SetLevel.
    std::vector<EntityGolden> rows = {
        {0, 1, 10, 7, kLo, kHi, false},    {1, 3, 10, 1, kLo, kHi, false},
        {2, 2, 10, 0, kLo, kHi, false},    {3, 4, 35, 0, kLo, kHi, false},
        {4, 6, 35, 0, kLo, kHi, false},    {5, 7, 35, 0, kLo, kHi, false},
        {6, 9, 35, 0, 0, 1000000, true},   {7, 10, 35, 0, 0, 1000000, true},
        {8, 11, 35, 0, 0, 1000, true},     {9, 12, 35, 0, 0, 100, true},
        {10, 14, 35, 0, 0, 10000, true},   {11, 13, -35, 0, 0, 15, true},
        {12, 16, 35, 0, 0, 9999999, true}, {13, 5, 35, 0, 0, 0, false},
        {14, 8, 35, 1, 1, 99, true},       {15, 21, 35, 0, 0, 2, true},
        {16, 43, 35, 0, 0, 9999, true},    {17, 24, 35, 0, 0, 15, true},
        {18, 44, 75, 0, kLo, kHi, false},  {19, 26, 75, 0, kLo, kHi, false},
        {20, 27, 35, 0, kLo, kHi, false},  {21, 28, 75, 0, 0, 7, true},
        {22, 29, -35, 0, kLo, kHi, false}, {23, 30, -35, 0, 0, 1, true},
        {24, 15, 35, 0, 0, 7, true},       {25, 31, 35, 0, 0, 15, true},
        {26, 36, 35, 0, kLo, kHi, false},  {27, 37, 35, 0, kLo, kHi, false},
        {28, 38, 35, 0, kLo, kHi, false},  {29, 39, 35, 0, kLo, kHi, false},
        {30, 40, 35, 0, kLo, kHi, false},  {31, 41, 35, 0, kLo, kHi, false},
        {32, 20, 35, 0, kLo, kHi, false},  {33, 22, 35, 0, kLo, kHi, false},
        {34, 23, 35, 0, kLo, kHi, false},  {35, 18, 35, 0, kLo, kHi, false},
        {36, 19, 35, 0, 0, 255, true},     {37, 25, 35, 0, kLo, kHi, false},
        {38, 32, 35, 0, kLo, kHi, false},  {39, 33, 35, 0, kLo, kHi, false},
        {40, 34, 35, 0, kLo, kHi, false},  {41, 35, 35, 0, kLo, kHi, false},
        {42, 42, 35, 1, 0, 1, true},       {43, 17, 35, 0, 0, 15, true},
        {44, 77, 35, 0, kLo, kHi, false},  {45, 78, 35, 0, kLo, kHi, false},
    };
    // Builds rows 46..77 as sixteen pairs. The even index is buff slot i, with id 45+i and a clamp
    // of 0..1000000. The odd index is that slot's frame, with id 61+i and no range. For example,
    // i=0 gives 46/id 45 and 47/id 61, and i=15 gives 76/id 60 and 77/id 76, for 78 rows in all.
    for (int i = 0; i < 16; ++i)
    {
        rows.push_back({46 + 2 * i, 45 + i, 35, 0, 0, 1000000, true});
        rows.push_back({47 + 2 * i, 61 + i, 35, 0, kLo, kHi, false});
    }
    return rows;
}

// Only call this for an integer element. On the name element the dynamic_cast yields null before
// the dereference.
TScInteger& Integer(NetEntity& entity, int iIndex)
{
    return *dynamic_cast<TScInteger*>(entity.GetElementAt(iIndex));
}
} // namespace

TEST(NetEntityTest, ElementListMatchesTheGoldenTable)
{
    // The entity is built with type 7, so element 0 starts at 7; the shared table below expects 1
    // for that row instead.
    NetEntity entity(7);
    const std::vector<EntityGolden> rows = GoldenRows();
    // The table and the entity must both hold 78 entries before the per-row loop, so that
    // positions line up one to one.
    ASSERT_EQ(rows.size(), 78u);
    ASSERT_EQ(entity.GetSyncElementCount(), 78);
    std::vector<int> ids;
    for (const EntityGolden& row : rows)
    {
        // Every failure in this iteration is tagged with the row's index.
        SCOPED_TRACE(row.iIndex);
        TScElement* pElement = entity.GetElementAt(row.iIndex);
        ASSERT_NE(pElement, nullptr);
        ids.push_back(pElement->GetElementID());
        EXPECT_EQ(pElement->GetElementID(), row.iID);
        EXPECT_EQ(pElement->GetSyncLevel(), row.iLevel);
        EXPECT_EQ(pElement->GetAutoClamp(), row.bClamp);
        // The name is the one string element. It starts empty and is capped at 1024 characters.
        // The continue also skips the shared-table comparison for it.
        if (row.iIndex == Nx::PLAYER_INDEX_PLAYER_NAME)
        {
            auto* pName = dynamic_cast<TScString*>(pElement);
            ASSERT_NE(pName, nullptr);
            EXPECT_STREQ(pName->GetValue().GetBuffer(), "");
            EXPECT_EQ(pName->GetMaxLength(), 1024);
            continue;
        }
        auto* pInt = dynamic_cast<TScInteger*>(pElement);
        ASSERT_NE(pInt, nullptr);
        EXPECT_EQ(pInt->GetValue(), row.iInitial);
        EXPECT_EQ(pInt->GetMin(), row.iMin);
        EXPECT_EQ(pInt->GetMax(), row.iMax);

        // The shared table says the same (its entity type is the player's).
        const Nx::PlayerElement& kRow = Nx::kPlayerElements[size_t(row.iIndex)];
        EXPECT_EQ(kRow.iIndex, row.iIndex);
        EXPECT_EQ(kRow.iElementID, row.iID);
        EXPECT_EQ(kRow.iSyncLevel, row.iLevel);
        EXPECT_EQ(kRow.iInitial, row.iIndex == 0 ? 1 : row.iInitial);
        EXPECT_EQ(kRow.bRanged, row.bClamp);
        // Min and max are compared only for ranged rows; an unranged shared row may hold anything
        // there.
        if (kRow.bRanged)
        {
            EXPECT_EQ(kRow.iMin, row.iMin);
            EXPECT_EQ(kRow.iMax, row.iMax);
        }
    }
    // Entries 46 and 47 are the first pair produced by the loop in GoldenRows: slot 0's buff and
    // its frame.
    EXPECT_STREQ(Nx::kPlayerElements[46].pcName, "Buff");
    EXPECT_EQ(Nx::kPlayerElements[46].iSlot, 0);
    EXPECT_STREQ(Nx::kPlayerElements[47].pcName, "BuffFrame");
    EXPECT_EQ(Nx::kPlayerElements[47].iSlot, 0);
    // Every id once: 1..78, Mode taking the one that was free.
    std::sort(ids.begin(), ids.end());
    // After sorting, the ids must be exactly 1..78, so a duplicate or a gap fails. The loop's ids
    // 45..76 and the literal 77 and 78 fill the top.
    for (int i = 0; i < 78; ++i)
        EXPECT_EQ(ids[size_t(i)], i + 1);
    EXPECT_EQ(entity.GetEntityType(), 7);
    // An entity built on its own is attached to no player.
    EXPECT_EQ(entity.GetPlayer(), nullptr);
}

TEST(NetEntityTest, BuffSlotsInterleaveFromIndex46)
{
    NetEntity entity(1);
    // SetBuff(slot) writes index 46+2*slot and SetBuffFrame(slot) writes 47+2*slot, so slot 15
    // lands on 76 and 77.
    entity.SetBuff(0, 3);
    entity.SetBuffFrame(0, 60);
    entity.SetBuff(15, 9);
    entity.SetBuffFrame(15, 11);
    EXPECT_EQ(Integer(entity, 46).GetValue(), 3);
    EXPECT_EQ(Integer(entity, 47).GetValue(), 60);
    EXPECT_EQ(Integer(entity, 76).GetValue(), 9);
    EXPECT_EQ(Integer(entity, 77).GetValue(), 11);
}

TEST(NetEntityTest, RangedSettersClamp)
{
    struct Case
    {
        const char* pcWhat;
        void (NetEntity::*pfnSet)(int);
        int (NetEntity::*pfnGet)() const;
        int iIn, iOut;
    };
    // Each case uses a fresh entity, so one clamp cannot leak into the next. Level clamps to 1..99
    // (0→1, 150→99), status type to ≤100, state to ≥0, bag size to ≤255 and online to ≤1. Money
    // has no range, so -5 is kept.
    const Case cases[] = {
        {"level 0", &NetEntity::SetLevel, &NetEntity::GetLevel, 0, 1},
        {"level 150", &NetEntity::SetLevel, &NetEntity::GetLevel, 150, 99},
        {"level 42", &NetEntity::SetLevel, &NetEntity::GetLevel, 42, 42},
        {"status type 500", &NetEntity::SetGameStatusType, &NetEntity::GetGameStatusType, 500, 100},
        {"state -3", &NetEntity::SetState, &NetEntity::GetState, -3, 0},
        {"bag 300", &NetEntity::SetBagSize, &NetEntity::GetBagSize, 300, 255},
        {"money unranged", &NetEntity::SetMoney, &NetEntity::GetMoney, -5, -5},
        {"online 9", &NetEntity::SetOnline, &NetEntity::GetOnline, 9, 1},
    };
    // This collects the reports raised while it lives; the closing check needs it to have seen
    // none.
    FileReports reports;
    for (const Case& c : cases)
    {
        NetEntity entity(1);
        (entity.*c.pfnSet)(c.iIn);
        EXPECT_EQ((entity.*c.pfnGet)(), c.iOut) << c.pcWhat;
    }
    NetEntity entity(1);
    // Buff kinds clamp at 1000000, while frames are unranged and keep 2000000.
    entity.SetBuff(0, 2000000);
    EXPECT_EQ(entity.GetBuff(0), 1000000);
    entity.SetBuffFrame(0, 2000000);
    EXPECT_EQ(entity.GetBuffFrame(0), 2000000);
    // A clamp is silent.
    EXPECT_EQ(reports.Count(), 0u);
}

TEST(NetEntityTest, FlagsAndNames)
{
    NetEntity entity(1);
    entity.EnableDebugMode(true);
    EXPECT_EQ(Integer(entity, Nx::PLAYER_INDEX_DEBUG_MODE).GetValue(), 1);
    EXPECT_TRUE(entity.IsOnDebugMode());
    entity.SetPartyLeader(true);
    EXPECT_TRUE(entity.IsPartyLeader());
    entity.SetAccountID(1001);
    EXPECT_EQ(entity.GetAccountID(), 1001);
    EXPECT_EQ(Integer(entity, Nx::PLAYER_INDEX_ACCOUNT_ID).GetValue(), 1001);

    std::string sName = "stale";
    entity.SetPlayerName("Bob");
    entity.GetPlayerName(sName);
    EXPECT_EQ(sName, "Bob");
    entity.SetPlayerName(nullptr);
    entity.GetPlayerName(sName);
    EXPECT_EQ(sName, "");
    const std::string sLong(2000, 'x');
    entity.SetPlayerName(sLong.c_str());
    entity.GetPlayerName(sName);
    EXPECT_EQ(sName, sLong.substr(0, 1024));
}

TEST(NetEntityTest, RangesGivenAgainResetTheirAttributes)
{
    NetEntity entity(1);
    entity.SetStatus(9);
    entity.SetBlackOptions(8);
    entity.SetClubID(77);
    entity.SetClubMemberClass(5);
    entity.SetPartyID(6);
    entity.SetPartyLeader(true);
    entity.SetPartyLight(4);
    entity.SetMode(3);
    entity.SetMoney(500);
    entity.SetLevel(40);
    // SetAttributeRanges puts these eight attributes back to 0, but money and level keep the
    // values set above.
    entity.SetAttributeRanges();
    EXPECT_EQ(entity.GetStatus(), 0);
    EXPECT_EQ(entity.GetBlackOptions(), 0);
    EXPECT_EQ(entity.GetClubID(), 0);
    EXPECT_EQ(entity.GetClubMemberClass(), 0);
    EXPECT_EQ(entity.GetPartyID(), 0);
    EXPECT_FALSE(entity.IsPartyLeader());
    EXPECT_EQ(entity.GetPartyLight(), 0);
    EXPECT_EQ(entity.GetMode(), 0);
    // Others keep their values.
    EXPECT_EQ(entity.GetMoney(), 500);
    EXPECT_EQ(entity.GetLevel(), 40);
}

TEST(NetEntityTest, TimedEffectsAnswerForTheirKind)
{
    NetEntity entity(1);
    entity.SetBuff(0, 3);
    entity.SetBuffFrame(0, 60);
    // GetVIPTimeLen(kind) gives slot 0's frame only when slot 0 holds that kind, so kind 2 reads
    // 0. A negative frame (-5) makes IsVIP false even for the right kind.
    EXPECT_EQ(entity.GetVIPTimeLen(3), 60);
    EXPECT_TRUE(entity.IsVIP(3));
    EXPECT_EQ(entity.GetVIPTimeLen(2), 0);
    EXPECT_FALSE(entity.IsVIP(2));
    entity.SetBuffFrame(0, -5);
    EXPECT_FALSE(entity.IsVIP(3));

    // Each effect reads its own slot.
    struct Effect
    {
        int iSlot;
        int (NetEntity::*pfnLen)(int) const;
        bool (NetEntity::*pfnIs)(int) const;
    };
    // Pig, noentry, shutup and godbless read slots 1..4. Each entry runs on a fresh entity. Asking
    // with kind 1 gives 0, and the VIP reading (slot 0) stays 0.
    const Effect effects[] = {
        {1, &NetEntity::GetBufferPigTimeLen, &NetEntity::IsBuffPig},
        {2, &NetEntity::GetBufferNoentryTimeLen, &NetEntity::IsBufferNoentry},
        {3, &NetEntity::GetBufferShutupTimeLen, &NetEntity::IsBufferShutup},
        {4, &NetEntity::GetBufferGodblessTimeLen, &NetEntity::IsBufferGodbless},
    };
    for (const Effect& e : effects)
    {
        NetEntity one(1);
        one.SetBuff(e.iSlot, 2);
        one.SetBuffFrame(e.iSlot, 30 + e.iSlot);
        EXPECT_EQ((one.*e.pfnLen)(2), 30 + e.iSlot) << e.iSlot;
        EXPECT_TRUE((one.*e.pfnIs)(2)) << e.iSlot;
        EXPECT_EQ((one.*e.pfnLen)(1), 0) << e.iSlot;
        EXPECT_EQ(one.GetVIPTimeLen(2), 0) << e.iSlot;
    }
}

TEST(NetEntityTest, BuffSlotsOutsideTheArraysAreRefused)
{
    NetEntity entity(1);
    FileReports reports;
    // Each bad slot is refused by both setters and reads 0 from both getters. Four slots times two
    // setters give eight warnings, so the getters add none. The first report comes from
    // SetBuff(-1).
    for (int iSlot : {-1, 16, INT_MIN, INT_MAX})
    {
        entity.SetBuff(iSlot, 5);
        entity.SetBuffFrame(iSlot, 5);
        EXPECT_EQ(entity.GetBuff(iSlot), 0);
        EXPECT_EQ(entity.GetBuffFrame(iSlot), 0);
    }
    EXPECT_EQ(reports.Count(), 8u);
    EXPECT_EQ(reports.All()[0].iKind, TUT_REPORT_KIND_WARNING);
    EXPECT_EQ(reports.All()[0].sTitle, "NetEntity::SetBuff Warning !");
    EXPECT_EQ(reports.All()[0].sText, "buff slot -1 is not in 0..15");
    // Nothing else moved.
    for (int i = 46; i < 78; ++i)
        EXPECT_EQ(Integer(entity, i).GetValue(), 0) << i;
}

TEST(NetEntityTest, FactoryTakesTypesOneToSix)
{
    FileReports reports;
    // Types 1..6 yield an entity. The other four (-1, 0, 7, 8) yield null and one report each,
    // which is why four reports are expected.
    for (int iType = -1; iType <= 8; ++iType)
    {
        // The unique_ptr owns whatever the factory returns and deletes it at the end of each
        // iteration.
        std::unique_ptr<NetEntity> pEntity(Nx::CreateNetEntity(iType));
        const bool bInRange = iType >= 1 && iType <= 6;
        EXPECT_EQ(pEntity != nullptr, bInRange) << iType;
        if (pEntity)
        {
            EXPECT_EQ(pEntity->GetEntityType(), iType);
            // A created entity starts with no entity system attached.
            EXPECT_EQ(pEntity->GetEntitySystem(), nullptr);
        }
    }
    ASSERT_EQ(reports.Count(), 4u);
    EXPECT_EQ(reports.All()[0].sText, "entity type -1 is not in 1..6");
    EXPECT_EQ(reports.All()[3].sText, "entity type 8 is not in 1..6");
}
