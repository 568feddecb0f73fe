/*
 * Implements the script lookups that walk a whole table through ScriptWalkRows, and the row-id
 * getter that tells a region row from a plain row by the Lua value's metatable. Each lookup hands
 * the walk a visitor that answers true to stop it; the counting ones always answer false so every
 * row is seen. Found rows come back as pointers into the table, texts as std::string copies.
 */
#include "tables/TableBindings.h"

extern "C"
{
#include <lua.h>
}

#include <cstring>

namespace Nx
{
namespace
{
// Whether the value at the index is a userdata of the class (or its const form).
bool TableBindingValueIs(lua_State* L, int iIndex, const char* pcClass)
{
    // When there is no metatable nothing was pushed; otherwise rawget swaps it for its registry
    // entry, and the single pop below leaves the stack as it was.
    if (!lua_getmetatable(L, iIndex))
        return false;
    // The package runtime keeps each class's name under its metatable.
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* pcName = lua_tostring(L, -1);
    bool bSame = false;
    if (pcName)
    {
        // Dropping the prefix lets const and non-const values of the class both match.
        if (std::strncmp(pcName, "const ", 6) == 0)
            pcName += 6;
        bSame = std::strcmp(pcName, pcClass) == 0;
    }
    lua_pop(L, 1);
    return bSame;
}
} // namespace

int TableEntry_EntryID(TUtTableEntry* self, lua_State* L)
{
    // The value holds the whole region row (the address tolua handed over as
    // this class's is the region's); its row part lies further in.
    if (TableBindingValueIs(L, 1, "RegionEntry"))
    {
        // Going through void* takes self as the region object's address, and the cast back to the
        // row base then moves to where that part lies inside the region.
        RegionEntry* pRegion = static_cast<RegionEntry*>(static_cast<void*>(self));
        return static_cast<TUtTableEntry*>(pRegion)->EntryID;
    }
    return self->EntryID;
}

std::string CtFlagTable_GetFile(CtFlagTable* self, int iFirst, int iSecond)
{
    const CtFlagTableEntry* pFound = nullptr;
    const bool bWalked =
        ScriptWalkRows<CtFlagTableEntry>(*self,
                                         [&](const CtFlagTableEntry& row)
                                         {
                                             if (row.GetFirstKey() != iFirst || row.GetSecondKey() != iSecond)
                                                 return false;
                                             pFound = &row;
                                             return true;
                                         });
    // A row found in the walk wins; when the walk found none the table's GetFile is still asked,
    // but when no walk position was free the answer is empty without it.
    if (pFound)
        return ScriptText(pFound->GetFile());
    // The table's own lookup logs the missing pair (once) and answers "".
    return bWalked ? ScriptText(self->GetFile(iFirst, iSecond)) : std::string();
}

void AppLevelTable_LevelName(AppLevelTable* self, int iApp, int iValue, int& iIcon, std::string& sName)
{
    // Set before walking, so an app without a matching band, or a walk that found no free
    // position, leaves 0 and "-".
    iIcon = 0;
    sName = "-";
    ScriptWalkRows<AppLevelEntry>(*self,
                                  [&](const AppLevelEntry& row)
                                  {
                                      // A maximum of 0 means no upper bound: band 100 to 0 holds
                                      // 5000, band 100 to 200 does not hold 250; the first holding
                                      // band in key order wins.
                                      if (row.GetAppID() != iApp || row.GetMinValue() > iValue ||
                                          (row.GetMaxValue() != 0 && row.GetMaxValue() < iValue))
                                          return false;
                                      iIcon = row.GetIconID();
                                      sName = ScriptText(row.GetLevelName());
                                      return true;
                                  });
}

MatchAwardEntry* MatchAwardTable_FindRankEntry(MatchAwardTable* self, int iAward, int iRank)
{
    MatchAwardEntry* pFound = nullptr;
    ScriptWalkRows<MatchAwardEntry>(*self,
                                    [&](MatchAwardEntry& row)
                                    {
                                        // Stops at the first row in key order of that award whose
                                        // rank test accepts iRank.
                                        if (row.AwardID() != iAward || !row.InRank(iRank))
                                            return false;
                                        pFound = &row;
                                        return true;
                                    });
    return pFound;
}

int MatchAwardTable_GetRankCount(MatchAwardTable* self, int iAward)
{
    int iCount = 0;
    bool bInRun = false;
    ScriptWalkRows<MatchAwardEntry>(*self,
                                    [&](const MatchAwardEntry& row)
                                    {
                                        // Rows before the award's run continue the walk; once the
                                        // run has begun, the first other row stops it. Each row of
                                        // the run overwrites the count, so awards 2, 2, 3, 2 with
                                        // rank ends 3, 8, 5, 10 give 8 for award 2.
                                        if (row.AwardID() != iAward)
                                            return bInRun;
                                        bInRun = true;
                                        iCount = row.GetRankEnd();
                                        return false;
                                    });
    return iCount;
}

MatchStageEntry* MatchRuleTable_GetStageEntry(MatchRuleTable* self, int iRule, int iStage)
{
    MatchStageEntry* pFound = nullptr;
    ScriptWalkRows<MatchStageEntry>(*self,
                                    [&](MatchStageEntry& row)
                                    {
                                        if (row.RuleID() != iRule || row.StageIndex() != iStage)
                                            return false;
                                        pFound = &row;
                                        return true;
                                    });
    return pFound;
}

namespace
{
// Never stops early, so every row is tested; when no walk position is free it returns 0, the same
// as no match.
template <class Row, class Test> int TableBindingCount(TUtTableLoader& table, Test test)
{
    int iCount = 0;
    ScriptWalkRows<Row>(table,
                        [&](const Row& row)
                        {
                            iCount += test(row) ? 1 : 0;
                            return false;
                        });
    return iCount;
}
} // namespace

int MatchRuleTable_GetStageCount(MatchRuleTable* self, int iRule)
{
    return TableBindingCount<MatchStageEntry>(*self, [&](const MatchStageEntry& row)
                                              { return row.RuleID() == iRule; });
}

int CtGameShowTable_GetEntryCount(CtGameShowTable* self, int iSpNumber)
{
    return TableBindingCount<CtGameShowTableEntry>(*self, [&](const CtGameShowTableEntry& row)
                                                   { return row.GetSpNumber() == iSpNumber; });
}

int CtWroldShowTable_GetEntryCount(CtWroldShowTable* self, int iSpNumber)
{
    return TableBindingCount<CtWroldShowTableEntry>(*self, [&](const CtWroldShowTableEntry& row)
                                                    { return row.GetSpNumber() == iSpNumber; });
}
} // namespace Nx
