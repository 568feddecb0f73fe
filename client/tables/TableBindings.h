// What the table script packages reach beyond the tables' own functions:
// texts as script strings, row ids, the typed rows of the iterable tables,
// and the lookups scripts make over a whole table.
//
// A whole-table lookup made from a script walks the rows through one of the
// table's four walk positions and frees it before it returns, as a script's
// own walk would; while scripts hold all four open it finds no row.
#pragma once

#include "tables/AppTable.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/MatchAwardTable.h"
#include "tables/MatchTable.h"
#include "tables/RegionTable.h"
#include "tables/TableCenter.h"

#include "Utility/TUtString.h"
#include "Utility/TUtTableLoader.h"

#include <cstdint>
#include <string>

struct lua_State;

namespace Nx
{
inline std::string ScriptText(const TUtString& s)
{
    return std::string(s.GetBuffer(), size_t(s.GetLength()));
}

// The id of a row scripts reach without a row base.
inline int TableRow_EntryID(const TUtTableEntry* self)
{
    return self->EntryID;
}
// The row base's id: a region row keeps its table-row part apart from the
// start of the object, so the value at stack index 1 tells which it is.
int TableEntry_EntryID(TUtTableEntry* self, lua_State* L);

// Walks the rows in key order through one walk position, handing each to
// visit until it answers true; false when no position was free.
template <class Row, class Visit> bool ScriptWalkRows(TUtTableLoader& table, Visit visit)
{
    int iHandle = -1;
    TUtTableEntry* pRow = table.GetFirstEntry(iHandle);
    if (iHandle < 0)
        return false;
    for (; pRow; pRow = table.GetNextEntry(iHandle))
        if (visit(*static_cast<Row*>(pRow)))
            break;
    table.CloseGetEntry(iHandle);
    return true;
}

// The typed walks of a table whose rows scripts know by their own class.
template <class Row> Row* ScriptRowOf(TUtTableEntry* pRow)
{
    return static_cast<Row*>(pRow);
}
#define NX_SCRIPT_ROW_WALK(Table, Row)                                                                       \
    inline Row* Table##_GetFirstEntry(Table* self, int& iHandle)                                             \
    {                                                                                                        \
        return ScriptRowOf<Row>(self->GetFirstEntry(iHandle));                                               \
    }                                                                                                        \
    inline Row* Table##_GetNextEntry(Table* self, int iHandle)                                               \
    {                                                                                                        \
        return ScriptRowOf<Row>(self->GetNextEntry(iHandle));                                                \
    }                                                                                                        \
    inline Row* Table##_FindEntry(Table* self, int iID)                                                      \
    {                                                                                                        \
        return ScriptRowOf<Row>(self->FindEntry(iID));                                                       \
    }
NX_SCRIPT_ROW_WALK(RegionTable, RegionEntry)
NX_SCRIPT_ROW_WALK(CtGameShowTable, CtGameShowTableEntry)
NX_SCRIPT_ROW_WALK(CtWroldShowTable, CtWroldShowTableEntry)
NX_SCRIPT_ROW_WALK(MatchAwardTable, MatchAwardEntry)
#undef NX_SCRIPT_ROW_WALK

// A getter of the row's text as a script string.
#define NX_SCRIPT_TEXT(Class, Getter)                                                                        \
    inline std::string Class##_##Getter(const Class* self)                                                   \
    {                                                                                                        \
        return ScriptText(self->Getter());                                                                   \
    }
NX_SCRIPT_TEXT(AppEntry, Text)
NX_SCRIPT_TEXT(AppEntry, ScoreName)
NX_SCRIPT_TEXT(AppEntry, RegCondDesc)
NX_SCRIPT_TEXT(AppEntry, RegFeeDesc)
NX_SCRIPT_TEXT(AppEntry, MatchLogo)
NX_SCRIPT_TEXT(AppEntry, MatchDesc)
NX_SCRIPT_TEXT(AppEntry, BussDesc)
NX_SCRIPT_TEXT(MatchEntry, Name)
NX_SCRIPT_TEXT(MatchEntry, Text)
NX_SCRIPT_TEXT(MatchEntry, BgSceneFile)
NX_SCRIPT_TEXT(MatchEntry, SceneAIFile)
NX_SCRIPT_TEXT(MatchEntry, SceneUIModel)
NX_SCRIPT_TEXT(MatchEntry, PlayerPanelUIFile)
NX_SCRIPT_TEXT(RegionEntry, Name)
NX_SCRIPT_TEXT(RegionEntry, SceneFile)
NX_SCRIPT_TEXT(RegionEntry, AIFile)
NX_SCRIPT_TEXT(RegionEntry, MatchFile)
NX_SCRIPT_TEXT(CtWroldShowTableEntry, GetName)
NX_SCRIPT_TEXT(CtWroldShowTableEntry, GetLogoName)
NX_SCRIPT_TEXT(CtWroldShowTableEntry, GetText)
NX_SCRIPT_TEXT(CtGameShowTableEntry, Name)
NX_SCRIPT_TEXT(CtGameShowTableEntry, Icon)
NX_SCRIPT_TEXT(MatchAwardEntry, RankExplain)
NX_SCRIPT_TEXT(MatchAwardEntry, Notice)
NX_SCRIPT_TEXT(MatchAwardEntry, Description)
NX_SCRIPT_TEXT(MatchAwardEntry, ItemList)
NX_SCRIPT_TEXT(MatchStageEntry, Name)
NX_SCRIPT_TEXT(MatchStageEntry, StageText)
#undef NX_SCRIPT_TEXT

// The id-to-text tables: an id without a row answers "" (logged once).
#define NX_SCRIPT_ID_TEXT(Class, Getter)                                                                     \
    inline std::string Class##_##Getter(const Class* self, int iID)                                          \
    {                                                                                                        \
        return ScriptText(self->Getter(iID));                                                                \
    }
NX_SCRIPT_ID_TEXT(CtIconTable, GetIcon)
NX_SCRIPT_ID_TEXT(CtModelTable, GetModel)
NX_SCRIPT_ID_TEXT(CtTextTable, GetText)
NX_SCRIPT_ID_TEXT(CtUrlTable, GetUrl)
NX_SCRIPT_ID_TEXT(CtShowTable, GetFile)
#undef NX_SCRIPT_ID_TEXT

// The file of the first row with both keys; "" without one.
std::string CtFlagTable_GetFile(CtFlagTable* self, int iFirst, int iSecond);

// The fee a VIP pays; the argument is not used.
inline int AppEntry_VipFeeValue(const AppEntry* self, int /*iKind*/)
{
    return self->VipFeeValue();
}

// Both arguments come back as they were passed.
inline void MatchEntry_VisableMinGameLevel(const MatchEntry* self, int& iMin, int& iMax)
{
    self->VisableMinGameLevel(iMin, iMax);
}

// The level's icon and name; 0 and "-" when no band of the app holds the
// value. The icon and name passed in are not used.
void AppLevelTable_LevelName(AppLevelTable* self, int iApp, int iValue, int& iIcon, std::string& sName);

MatchAwardEntry* MatchAwardTable_FindRankEntry(MatchAwardTable* self, int iAward, int iRank);
// The last rank of the first unbroken run of the award's rows (in key
// order); 0 when no row has the award.
int MatchAwardTable_GetRankCount(MatchAwardTable* self, int iAward);

MatchStageEntry* MatchRuleTable_GetStageEntry(MatchRuleTable* self, int iRule, int iStage);
int MatchRuleTable_GetStageCount(MatchRuleTable* self, int iRule);

int CtGameShowTable_GetEntryCount(CtGameShowTable* self, int iSpNumber);
int CtWroldShowTable_GetEntryCount(CtWroldShowTable* self, int iSpNumber);

// A null name is the empty one.
inline MatchTable* CtTableCenter_GetMatchTable(CtTableCenter* self, const char* pcName)
{
    return self->GetMatchTable(pcName ? pcName : "");
}
} // namespace Nx
