// The two table registrations in a stage's script state over the sample
// tables (with rows of the tests' own): what each class carries once both
// have run, table walks and their four positions, the rules of the lookups,
// region rows that scripts make, the id-to-text tables, and the players'
// buff values as the first registration passes them.
#include "BareLua.h"
#include "RegionTestSupport.h"

#include "features/MatchBindings.h"
#include "player/NetEntity.h"
#include "player/PlayerKinds.h"
#include "script/CtScript.h"
#include "tables/TableBindings.h"
#include "tables/TableCenter.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

extern "C"
{
#include <lua.h>
}
#include <tolua++.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using ClientTest::BareLua;

// Prefix that Run returns when the one-line chunk named "test" raises an error; each expected
// error below appends the message that follows it.
const std::string kTableRaised = "error: [string \"test\"]:1: ";

// Award 7 in two runs broken by award 8; award 9 opens upwards from rank 3.
const std::vector<std::vector<std::string>> kTableAwardRows = {
    {"1", "7", "1,1", "a", "0.5", "1", "2", "3", "101,2", "n", "d", "i"},
    {"2", "7", "2,3", "b", "0.25", "0", "0", "0", "", "n", "d", "i"},
    {"3", "8", "1,5", "c", "0", "0", "0", "0", "", "n", "d", "i"},
    {"4", "7", "4,9", "d", "0", "0", "0", "0", "", "n", "d", "i"},
    {"5", "9", "3,0", "e", "0", "0", "0", "0", "", "n", "d", "i"},
};

// The script's count of functions of a class: names that are not the
// runtime's own ("__index", ".get").
const char* const kTableCountFunctions =
    "function count(c) local n = 0 for k, v in pairs(c) do "
    "if type(v) == 'function' and not k:find('^[_.]') then n = n + 1 end "
    "end return n end ";

// Writes the sample tables into a scratch folder, replaces the award rows and adds two match rows,
// loads the folder into m_kTables, and exposes that centre to a stage script state as the global
// "tc". Every TEST_F chunk runs in that one state, so globals and open walk positions carry from
// one Run to the next within a test.
class TableBindingsTest : public ::testing::Test
{
protected:
    // The order matters: every file must be written before Load reads the folder, and the
    // directory scope is set just before loading.
    void SetUp() override
    {
        const std::string sTables = m_kDir / "table";
        ASSERT_TRUE(ClientTest::MakeTableFolder(DV_SOURCE_DIR "/data/table", sTables, {}, {}));
        // Every award row has 12 cells: id, award, rank range, rank text, fee rate, money, game
        // money, experience, item cell, notice, description and item list, as the "award row
        // values" case reads them back.
        ASSERT_TRUE(ClientTest::WriteRows(sTables + "/matchaward.tab", kTableAwardRows, 12));
        // A match whose first game parameter is 0, and one without any.
        auto kMatches = ClientTest::ReadRows(sTables + "/matchlist.tab");
        // Both added rows are copies of the first match row, so that row must exist; only the
        // cells changed below differ from it.
        ASSERT_FALSE(kMatches.empty());
        std::vector<std::string> kRow = kMatches.front();
        kRow[0] = "3001";
        // Cell 51 is the parameter list that GetParam reads: "0;5" makes GetParam(0) give 0 and
        // GetParam(1) give 5 for row 3001.
        kRow[51] = "0;5";
        kMatches.push_back(kRow);
        kRow[0] = "3002";
        kRow[51] = "";
        // Row 3002 has no parameters, and cell 22 set to 0 is what makes its ViewGroup() 0 and its
        // isViewGroupRoot() false in the lookup cases.
        kRow[22] = "0";
        kMatches.push_back(kRow);
        // kRow.size() is the column count, which is the same for every row because both added rows
        // copy the first.
        ASSERT_TRUE(ClientTest::WriteRows(sTables + "/matchlist.tab", kMatches, kRow.size()));
        // The scope is held by pointer so it can be made here, after the files exist. Members are
        // destroyed in reverse order, so the scope outlives both the table centre and the script.
        m_pTableDirectory.reset(new ClientTest::ScopedTableDirectory(sTables + "/"));
        ASSERT_TRUE(m_kTables.Load(sTables.c_str(), 0));
        // The centre is a fixture member pushed without registering it for collection, so Lua
        // never deletes it.
        Push(&m_kTables, "CtTableCenter", "tc");
    }
    // Binds a C++ pointer to a global under the tolua class name; setglobal pops the pushed value,
    // so the stack is left as it was found.
    void Push(void* p, const char* pcClass, const char* pcGlobal)
    {
        tolua_pushusertype(L(), p, pcClass);
        lua_setglobal(L(), pcGlobal);
    }
    lua_State* L() { return m_kScript.GetLuaState(); }
    // Gives back the chunk's results joined by ", ", or an error text that begins with "error: ",
    // so the expected values below can be compared as plain text.
    std::string Run(const std::string& sChunk) { return BareLua::RunIn(L(), sChunk); }

    // Declared first, so it is built before the other members and destroyed after them.
    FileReports m_kQuiet;
    dvtest::ScratchFolder m_kDir{"table_bindings"};
    std::unique_ptr<ClientTest::ScopedTableDirectory> m_pTableDirectory;
    Nx::CtTableCenter m_kTables;
    // Declared after m_kTables, so the script state is destroyed before the tables its globals
    // point to.
    Nx::CtScript m_kScript;
};

// Whether Lua owns the object (its collector deletes it).
bool TableOwnedByLua(lua_State* L, void* p)
{
    // tolua's registry table "tolua_gc" is keyed by the object's address for every object the
    // collector will delete. A raw lookup avoids metamethods, and the pop removes both the value
    // and the table.
    lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
    lua_pushlightuserdata(L, p);
    lua_rawget(L, -2);
    const bool bOwned = !lua_isnil(L, -1);
    lua_pop(L, 2);
    return bOwned;
}

// Entries 12 and 13 of the registration array are the two table packages. Each class is then
// counted twice: in a bare state opened with the first package only, and in a full stage state.
TEST(TableBindingsRegistration, SlotsThirteenAndFourteenAndWhatEachClassCarries)
{
    const Nx::ScriptRegistration* pAll = Nx::GetScriptRegistrations();
    EXPECT_STREQ("TablesPackage", pAll[12].pcName);
    EXPECT_EQ(&tolua_TablesPackage_open, pAll[12].pfnOpen);
    EXPECT_STREQ("Tables2Package", pAll[13].pcName);
    EXPECT_EQ(&tolua_Tables2Package_open, pAll[13].pfnOpen);

    struct Case
    {
        const char* pcClass;
        int iFirst; // the first registration alone; -1: not registered
        // The count once every registration of a stage has run, e.g. AppEntry grows from 29 to 33
        // and ExpEntry from absent to 1.
        int iBoth;
    } aCases[] = {
        {"TUtTableEntry", 1, 1},
        {"TUtTableLoader", 4, 4},
        {"CtIconTable", 1, 1},
        {"CtModelTable", 1, 1},
        {"CtTextTable", 1, 1},
        {"CtUrlTable", 1, 1},
        {"CtShowTable", 1, 1},
        {"CtFlagTable", 1, 1},
        {"AppEntry", 29, 33},
        {"AppTable", 1, 1},
        {"MatchEntry", 61, 62},
        {"MatchTable", 1, 1},
        {"RegionTable", 4, 4},
        {"CtGameShowTable", 4, 6},
        {"CtWroldShowTable", 4, 6},
        {"AppLevelTable", 1, 1},
        {"MatchAwardTable", 6, 6},
        {"ExpTable", -1, 1},
        {"CtWroldShowTableEntry", 6, 7},
        {"CtGameShowTableEntry", 2, 5},
        {"AppLevelEntry", 6, 6},
        {"MatchAwardEntry", 13, 13},
        {"MatchStageEntry", 21, 27},
        {"MatchRuleTable", 2, 2},
        {"ExpEntry", -1, 1},
        {"CtTableCenter", 15, 16},
        {"AppScoreItem", 20, 20},
        {"CtMatchInstance", 41, 41},
        {"CtMainPlayer", 0, 0},
        {"CtPlayer", 1, 1},
        // Six functions and the two constructions (the class call is a metamethod).
        {"RegionEntry", 8, 8},
    };
    // kFirst holds only the first package, and kStage is a complete script state, so a difference
    // between iFirst and iBoth is what the later registrations add.
    BareLua kFirst;
    ASSERT_TRUE(kFirst.Open(tolua_TablesPackage_open));
    Nx::CtScript kStage;
    for (const Case& c : aCases)
    {
        // The chunk returns -1 when the class global is missing; otherwise it returns the function
        // count, and both are compared as text.
        const std::string sCount = std::string(kTableCountFunctions) + "if not " + c.pcClass +
                                   " then return -1 end return count(" + c.pcClass + ")";
        EXPECT_EQ(std::to_string(c.iFirst), kFirst.Run(sCount)) << c.pcClass;
        EXPECT_EQ(std::to_string(c.iBoth), BareLua::RunIn(kStage.GetLuaState(), sCount)) << c.pcClass;
    }
    // The first carries 105 player names; the players keep all 129.
    EXPECT_EQ("105", kFirst.Run(std::string(kTableCountFunctions) + "return count(Player)"));
    // The stage's Player has 24 more names than the first package gives it, among them SetReady
    // and IsBuffPig.
    EXPECT_EQ("129, function, function",
              BareLua::RunIn(kStage.GetLuaState(), std::string(kTableCountFunctions) +
                                                       "return count(Player), type(Player.SetReady), "
                                                       "type(Player.IsBuffPig)"));
    // The two status enums are numbered from 0 on their own, so APPUSERSTATUS_DEFAULT is 0 again
    // after APPSTATUS_COMPLETED's 3.
    EXPECT_EQ("0, 1, 2, 3, 0, 1, 2, 3, 4, 5",
              BareLua::RunIn(kStage.GetLuaState(),
                             "return APPSTATUS_DEFAULT, APPSTATUS_REGISTER, APPSTATUS_RUNNING, "
                             "APPSTATUS_COMPLETED, APPUSERSTATUS_DEFAULT, APPUSERSTATUS_REGISTER, "
                             "APPUSERSTATUS_WAITING, APPUSERSTATUS_RUNNING, APPUSERSTATUS_COMPLETED, "
                             "APPUSERSTATUS_OUT"));
    // The opaque types have no class table.
    EXPECT_EQ("nil, nil", BareLua::RunIn(kStage.GetLuaState(), "return TUtString, VSV_ENTER_REQ_RSLT"));
}

TEST_F(TableBindingsTest, WalksTakeOneOfFourPositionsUntilClosed)
{
    // An ExpTable made here and never loaded has no rows, so its walks test positions alone.
    Nx::ExpTable kEmpty;
    Push(&kEmpty, "ExpTable", "empty");
    // Positions are numbered 0 to 3, and only four can be open per table. A fifth GetFirstEntry
    // gives nil and -1, and closing an already-closed or invalid position gives false.
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        const char* pcResult;
    } aCases[] = {
        {"an empty table still takes a position",
         "local r, h = empty:GetFirstEntry(0) return r, h, empty:CloseGetEntry(h), empty:CloseGetEntry(h)",
         "nil, 0, true, false"},
        {"a fifth walk gets none",
         "local hs = {} for i = 1, 4 do local _, h = empty:GetFirstEntry(0) hs[i] = h end "
         "local r, h = empty:GetFirstEntry(0) local c = empty:CloseGetEntry(-1) "
         "for i = 1, 4 do empty:CloseGetEntry(hs[i]) end return hs[1], hs[4], r, h, c",
         "0, 3, nil, -1, false"},
        {"the handle's value is not used but must be a number", "return empty:GetFirstEntry('x')",
         "error: [string \"test\"]:1: error in function 'GetFirstEntry'.\n     argument #2 is 'string'; "
         "'number' expected.\n"},
        {"the end keeps nil and the position",
         "local t = tc:GetExpTable() local r, h = t:GetFirstEntry(0) local n = 0 "
         "while r do n = n + 1 r = t:GetNextEntry(h) end "
         "return n, t:GetNextEntry(h), t:GetNextEntry(h), t:CloseGetEntry(h), t:GetNextEntry(h)",
         "10, nil, nil, true, nil"},
        {"rows come in key order, typed by the base",
         "local t = tc:GetExpTable() local r, h = t:GetFirstEntry(0) local a = r:EntryID() "
         "local b = t:GetNextEntry(h):EntryID() t:CloseGetEntry(h) return tolua.type(r), a, b",
         "TUtTableEntry, 1, 2"},
        {"a typed walk gives its own rows",
         "local t = tc:GetMatchAwardTable(0) local r, h = t:GetFirstEntry(0) local s = tolua.type(r) "
         "t:CloseGetEntry(h) return s, r:AwardID(), t:FindEntry(4):EntryID()",
         "MatchAwardEntry, 7, 4"},
    };
    // The cases share the fixture's state and each table has only four positions, so each chunk
    // closes the positions it opened.
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcResult, Run(c.pcChunk)) << c.pcWhat;
}

// The app-level and experience tables hand their rows out by the base class;
// the checked cast gives a row its own class and refuses any other, and a
// row gone with its table is refused, not read.
TEST_F(TableBindingsTest, RowsCastToTheirOwnClassAndNoOther)
{
    // FindEntry hands out the base class, so the test casts to read the expected values from the
    // same row the script will read.
    const auto* pLevel = static_cast<const Nx::AppLevelEntry*>(m_kTables.GetAppLevelTable()->FindEntry(2));
    const Nx::ExpEntry* pExp = m_kTables.GetExpTable()->GetEntry(1);
    ASSERT_NE(nullptr, pLevel);
    ASSERT_NE(nullptr, pExp);
    // The refusal text ends with the quoted class name, which each refusing case appends.
    const std::string sRefused = kTableRaised + "tolua.cast refused a pointer that is not a live ";
    // Expected results are std::string because several are built from values of the loaded rows.
    struct Case
    {
        const char* pcWhat;
        std::string sChunk;
        std::string sResult;
    } aCases[] = {
        {"an app-level row found by id",
         "local r = tolua.cast(tc:GetAppLevelTable():FindEntry(2), 'AppLevelEntry') "
         "return tolua.type(r), r:EntryID(), r:GetAppID(), r:GetLevel(), r:GetMinValue(), r:GetMaxValue(), "
         "r:GetIconID(), tolua.type(r:GetLevelName())",
         "AppLevelEntry, 2, " + std::to_string(pLevel->GetAppID()) + ", " +
             std::to_string(pLevel->GetLevel()) + ", " + std::to_string(pLevel->GetMinValue()) + ", " +
             std::to_string(pLevel->GetMaxValue()) + ", " + std::to_string(pLevel->GetIconID()) +
             ", TUtString"},
        {"an experience row from a walk",
         "local t = tc:GetExpTable() local r, h = t:GetFirstEntry(0) t:CloseGetEntry(h) "
         "local e = tolua.cast(r, 'ExpEntry') return tolua.type(e), e:EntryID(), e:NextExp()",
         "ExpEntry, 1, " + std::to_string(pExp->NextExp())},
        {"every app-level row of a walk casts",
         "local t = tc:GetAppLevelTable() local r, h = t:GetFirstEntry(0) local n = 0 "
         "while r do n = n + (tolua.cast(r, 'AppLevelEntry'):GetLevel() > 0 and 1 or 0) "
         "r = t:GetNextEntry(h) end t:CloseGetEntry(h) return n",
         std::to_string(m_kTables.GetAppLevelTable()->GetEntryCount())},
        {"an app-level row is no experience row",
         "return tolua.cast(tc:GetAppLevelTable():FindEntry(2), 'ExpEntry')", sRefused + "'ExpEntry'"},
        {"an experience row is no app-level row",
         "return tolua.cast(tc:GetExpTable():FindEntry(1), 'AppLevelEntry')", sRefused + "'AppLevelEntry'"},
        {"an award row is neither",
         "return tolua.cast(tc:GetMatchAwardTable(0):FindEntry(1), 'AppLevelEntry')",
         sRefused + "'AppLevelEntry'"},
        {"nil stays nil", "return tolua.cast(tc:GetExpTable():FindEntry(99999), 'ExpEntry')", "nil"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.sChunk)) << c.pcWhat;

    // A row a script holds outlives the row itself: its calls and casts are refused.
    std::unique_ptr<Nx::ExpEntry> pGone(new Nx::ExpEntry);
    pGone->EntryID = 77;
    // Pushed by the base class, the way tables hand rows to scripts.
    Push(static_cast<TUtTableEntry*>(pGone.get()), "TUtTableEntry", "gone");
    // "held" keeps the typed pointer in a global. A freshly made row reads 77 and 0.
    EXPECT_EQ("77, 0", Run("held = tolua.cast(gone, 'ExpEntry') return held:EntryID(), held:NextExp()"));
    // Deletes the row while both "gone" and "held" still refer to it.
    pGone.reset();
    EXPECT_EQ(sRefused + "'ExpEntry'", Run("return tolua.cast(gone, 'ExpEntry')"));
    // Only the error prefix is checked, since the rest of the message is not fixed here.
    EXPECT_EQ(0u, Run("return held:NextExp()").find("error: ")) << "a deleted row is not read";
}

TEST_F(TableBindingsTest, AwardLookupsFindNothingWhileScriptsHoldEveryPosition)
{
    // all() reports, for awards 7, 8 and 9, whether a row for rank 3 is found and the rank count,
    // using the global t.
    const std::string sLookups = "local function all() local r = {} for _, a in ipairs({7, 8, 9}) do "
                                 "r[#r + 1] = tostring(t:FindRankEntry(a, 3) ~= nil) "
                                 "r[#r + 1] = t:GetRankCount(a) end return table.concat(r, ' ') end ";
    // While all four positions are open, every lookup finds nothing ("false 0"). Freeing one makes
    // them work: award 7's first run is rows 1 and 2 (ranks 1 to 3), giving 3; award 8's single
    // row ends at 5; award 9's open-ended row finds rank 3 but counts 0.
    EXPECT_EQ("false 0 false 0 false 0, true 3 true 5 true 0",
              Run("t = tc:GetMatchAwardTable(0) " + sLookups +
                  "local hs = {} for i = 1, 4 do local _, h = t:GetFirstEntry(0) hs[i] = h end "
                  "local held = all() t:CloseGetEntry(hs[2]) local freed = all() "
                  "for i = 1, 4 do t:CloseGetEntry(hs[i]) end return held, freed"));
    // The lookups gave their position back.
    EXPECT_EQ("0, 3", Run("local _, a = t:GetFirstEntry(0) for i = 1, 3 do _, b = t:GetFirstEntry(0) end "
                          "for i = 0, 3 do t:CloseGetEntry(i) end return a, b"));
}

TEST_F(TableBindingsTest, RegionRowsComeWholeFromTheirTable)
{
    Nx::RegionTable* pWorld = m_kTables.GetRegionTable();
    ASSERT_NE(nullptr, pWorld);
    int iHandle = -1;
    // The position is closed before the assert, so a failed assert leaves no walk open.
    Nx::RegionEntry* pFirst = Nx::RegionTable::FromEntry(pWorld->GetFirstEntry(iHandle));
    pWorld->CloseGetEntry(iHandle);
    ASSERT_NE(nullptr, pFirst);
    const std::string sID = std::to_string(pFirst->RegionID());
    // ScriptText turns the row's C++ text into the form the script prints. An id of -5 finds no
    // row.
    EXPECT_EQ("RegionEntry, " + sID + ", " + sID + ", " + Nx::ScriptText(pFirst->AIFile()) + ", nil",
              Run("local e = tc:GetRegionTable():FindEntry(" + sID +
                  ") return tolua.type(e), e:RegionID(), e:EntryID(), e:AIFile(), "
                  "tc:GetRegionTable():FindEntry(-5)"));
    // For every region row, EntryID() and RegionID() agree.
    EXPECT_EQ("true", Run("local t = tc:GetRegionTable() local r, h = t:GetFirstEntry(0) local ok = true "
                          "while r do ok = ok and r:EntryID() == r:RegionID() r = t:GetNextEntry(h) end "
                          "t:CloseGetEntry(h) return ok"));
}

TEST_F(TableBindingsTest, LookupRulesAsScriptsSeeThem)
{
    // 1001 is a match id of the sample tables; its app row supplies the expected values for the
    // app cases.
    Nx::MatchEntry* pMatch = m_kTables.GetMatchList()->GetEntry(1001);
    ASSERT_NE(nullptr, pMatch);
    Nx::AppEntry* pApp = m_kTables.GetAppTable()->GetEntry(pMatch->AppID());
    ASSERT_NE(nullptr, pApp);
    // The table hands its rows out by their base class: the test gives one its own.
    Push(m_kTables.GetAppLevelTable()->FindEntry(2), "AppLevelEntry", "level");
    // Sets the globals m, a, aw and rule that the cases use; the chunk returns nothing.
    Run("m = tc:GetMatchEntry(1001) a = tc:GetAppTable():GetEntry(m:AppID()) "
        "aw = tc:GetMatchAwardTable(0) rule = tc:GetMatchRuleTable()");
    // Award cases follow kTableAwardRows. For example, rank 5 of award 7 falls in row 4's range 4
    // to 9, while rank 10 is in no range, so the lookup gives nil. The numeric defaults and
    // arguments come back truncated to integers: GameParam(2, 7.9) gives 7, and
    // VisableMinGameLevel(3.7, -2.5) gives 3 and -2.
    struct Case
    {
        const char* pcWhat;
        std::string sChunk;
        std::string sResult;
    } aCases[] = {
        {"an unknown app's level", "return tc:GetAppLevelTable():LevelName(99, 5, 7, 'x')", "0, -"},
        {"the band holding the value", "return tc:GetAppLevelTable():LevelName(1, 500, 0, '')", "102, 高手"},
        {"an open band", "return tc:GetAppLevelTable():LevelName(1, 99999, 0, '')", "103, 大师"},
        {"a rank range open upwards",
         "local e = aw:GetEntry(5) return e:InRank(2), e:InRank(3), e:InRank(1000)", "false, true, true"},
        {"a closed rank range",
         "local e = aw:GetEntry(2) return e:InRank(1), e:InRank(2), e:InRank(3), e:InRank(4)",
         "false, true, true, false"},
        {"only the first unbroken run counts",
         "return aw:GetRankCount(7), aw:GetRankCount(8), aw:GetRankCount(1)", "3, 5, 0"},
        {"the first row whose range holds the rank",
         "return aw:FindRankEntry(7, 5):EntryID(), aw:FindRankEntry(7, 10)", "4, nil"},
        {"award row values",
         "local e = aw:GetEntry(1) return e:GetRankBegin(), e:GetRankEnd(), "
         "e:GetAwardRegFeeRate(), e:GetAwardMoney(), e:GetAwardGameMoney(), e:GetAwardExp(), "
         "e:GetAwardItemCount(), e:RankExplain(), e:Notice(), e:Description(), e:ItemList()",
         "1, 1, 0.5, 1, 2, 3, 1, a, n, d, i"},
        {"parameters out of the list",
         "local p = tc:GetMatchEntry(3001) local a, b = p:GetParam(-1, 7) local c, d = p:GetParam(2, 7) "
         "return a, b, c, d, p:GameParam(2, 7.9)",
         "false, 7, false, 7, false, 7"},
        {"a first parameter of 0 is found",
         "local p = tc:GetMatchEntry(3001) local a, b = p:GetParam(0, 7) local c, d = p:GameParam(0, 7) "
         "return a, b, c, d, p:GetParam(1, 7)",
         "true, 0, true, 0, true, 5"},
        {"no parameters", "return tc:GetMatchEntry(3002):GetParam(0, 7)", "false, 7"},
        {"stage parameters",
         "local s = rule:GetStageEntry(2, 1) local a, b = s:GetParam(0, 9) local c, d = s:GetParam(2, 9) "
         "return a, b, c, d, tc:GetMatchRuleTable():GetStageEntry(1, 1):GetParam(0, 9)",
         "true, 1, false, 9, false, 9"},
        {"stages of a rule",
         "return rule:GetStageCount(2), rule:GetStageCount(5), rule:GetStageEntry(2, 2):EntryID(), "
         "rule:GetStageEntry(2, 3)",
         "2, 0, 3, nil"},
        {"island stages without records",
         "local s = rule:GetStageEntry(1, 1) return s:GetIsLandStageCount(), s:GetIsLandStageIndex(0), "
         "s:GetIsLandStageIndex(4), s:GetIsLandStageInfoBegin(1), s:GetIsLandStageInfoTimes(3)",
         "0, 1, 0, 0, 0"},
        {"island stage info without records gives back its arguments",
         "return rule:GetStageEntry(1, 1):GetIsLandStageInfo(5, 1, 2.5, 3)", "1, 2, 3"},
        {"island stages with records",
         "local s = rule:GetStageEntry(2, 1) return s:GetIsLandStageCount(), s:GetIsLandStageIndex(0), "
         "s:GetIsLandStageIndex(3), s:GetIsLandStageIndex(40), s:GetIsLandStageInfo(7, 0, 0, 0)",
         "2, 1, 1, 2, 6, 0, 1"},
        {"a turn beyond every record gives the count",
         "local s = rule:GetStageEntry(2, 2) return s:GetIsLandStageIndex(10), s:GetIsLandStageInfoEnd(0), "
         "s:GetIsLandStageInfoTimes(9)",
         "1, 3, 1"},
        {"experience of a missing level", "local t = tc:GetExpTable() return t:NextExp(99999), t:NextExp(1)",
         "2147483647, " + std::to_string(m_kTables.GetExpTable()->NextExp(1))},
        {"fixed answers",
         "local a, b = m:VisableMinGameLevel(3.7, -2.5) return a, b, m:GetItemCount(5), m:IsValidIP(0), "
         "m:IsForbiddenIP(1), m:IsValidClub(3), m:InVisableTime(), m:VisableOnlyRegister(), m:NeedPwd()",
         "3, -2, 0, true, false, true, true, false, false"},
        {"a stored view group of 1 is the row's own id",
         "return m:ViewGroup() == m:EntryID(), m:isViewGroupRoot(), tc:GetMatchEntry(3002):ViewGroup(), "
         "tc:GetMatchEntry(3002):isViewGroupRoot()",
         "true, true, 0, false"},
        {"the VIP fee whatever its argument",
         "return a:VipFeeValue() == a:VipFeeValue(1), "
         "a:VipFeeValue(9) == a:VipFeeValue(1), a:VipFeeValue()",
         "true, true, " + std::to_string(pApp->VipFeeValue())},
        {"the level name is a box",
         "return type(level:GetLevelName()), tolua.type(level:GetLevelName()), "
         "level:GetIconID(), level:GetMinValue(), level:GetMaxValue()",
         "userdata, TUtString, 102, 101, 1000"},
        {"one award table whatever the number",
         "return tc:GetMatchAwardTable(0) == tc:GetMatchAwardTable(99)", "true"},
        {"the default match table is the loaded one, nil names none",
         "return tc:GetMatchTable() == tc:GetMatchTable('matchlist'), tc:GetMatchTable():GetEntry(1001) == "
         "m, "
         "tc:GetMatchTable(nil), tc:GetMatchTable('no_such_table')",
         "true, true, nil, nil"},
        {"match row texts and numbers",
         "return m:Name() == m:Text(), m:BgSceneFile(), m:SceneAIFile(), m:PlayerPanelUIFile(), "
         "m:BaseScore() == m:AppMoneyTimes(), m:WinTax() > 0.049 and m:WinTax() < 0.051",
         "true, scene/lobby.cs, , , true, true"},
        {"app row",
         "return a:EntryID(), a:GameID(), a:Text() == '" + Nx::ScriptText(pApp->Text()) +
             "', a:InRegTime(), a:InRunTime(), a:NeedRegister(), a:ScoreVisable()",
         std::to_string(pApp->EntryID) + ", " + std::to_string(pApp->GameID()) + ", true, " +
             (pApp->InRegTime() ? "true" : "false") + ", " + (pApp->InRunTime() ? "true" : "false") + ", " +
             (pApp->NeedRegister() ? "true" : "false") + ", " + (pApp->ScoreVisable() ? "true" : "false")},
    };
    // The cases share state only through the globals set above.
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.sChunk)) << c.pcWhat;
    // Every row: the base score is the money times.
    int iHandle = -1;
    Nx::MatchTable* pList = m_kTables.GetMatchList();
    int iRows = 0;
    // iRows grows in the loop's step, so it counts each row reached before the walk ends.
    for (TUtTableEntry* pRow = pList->GetFirstEntry(iHandle); pRow;
         pRow = pList->GetNextEntry(iHandle), ++iRows)
        EXPECT_EQ("true", Run("local e = tc:GetMatchEntry(" + std::to_string(pRow->EntryID) +
                              ") return e:BaseScore() == e:AppMoneyTimes()"))
            << pRow->EntryID;
    // Closes the C++ walk's position after the last row.
    pList->CloseGetEntry(iHandle);
    // Five rows: the sample rows plus 3001 and 3002 added by SetUp.
    EXPECT_EQ(5, iRows);
}

TEST_F(TableBindingsTest, ShowListsAndIdTexts)
{
    // Reports made from here on are read back at the end of the test.
    FileReports kReports;
    Nx::CtIconTable* pIcons = m_kTables.GetIconTable();
    ASSERT_NE(nullptr, pIcons);
    int iHandle = -1;
    // Uses whatever icon comes first, so the cases do not rest on a fixed id. The position is
    // closed at once.
    TUtTableEntry* pIcon = pIcons->GetFirstEntry(iHandle);
    pIcons->CloseGetEntry(iHandle);
    ASSERT_NE(nullptr, pIcon);
    const std::string sIconID = std::to_string(pIcon->EntryID);
    // The nil-self case calls GetIcon with '.', so no table is passed as self and the binding
    // raises its own error.
    struct Case
    {
        const char* pcWhat;
        std::string sChunk;
        std::string sResult;
    } aCases[] = {
        {"an icon by id", "return tc:GetIconTable():GetIcon(" + sIconID + ")",
         Nx::ScriptText(pIcons->GetIcon(pIcon->EntryID))},
        {"an unknown id gives an empty text and the script goes on",
         "local s = tc:GetIconTable():GetIcon(987654) return s, #tc:GetIconTable():GetIcon(" + sIconID +
             ") > 0",
         ", true"},
        {"a wrong argument names the function", "return tc:GetIconTable():GetIcon('a')",
         kTableRaised + "error in function 'GetIcon'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"a nil self", "return tc:GetIconTable().GetIcon(nil, 1)",
         kTableRaised + "invalid 'self' in function 'GetIcon'"},
        {"each show list counts its sp numbers",
         "local g, w = tc:GetGameShowTable(), tc:GetWorldShowTable() "
         "return g:GetEntryCount(g:GetFirstSpNumber()) > 0, g:GetEntryCount(-77), "
         "w:GetEntryCount(w:GetFirstSpNumber()) > 0, w:GetEntryCount(-77)",
         "true, 0, true, 0"},
        {"show rows by their own class",
         "local r, h = tc:GetWorldShowTable():GetFirstEntry(0) tc:GetWorldShowTable():CloseGetEntry(h) "
         "local g, k = tc:GetGameShowTable():GetFirstEntry(0) tc:GetGameShowTable():CloseGetEntry(k) "
         "return tolua.type(r), r:GetSpNumber() == tc:GetWorldShowTable():GetFirstSpNumber(), tolua.type(g), "
         "type(g:Icon()), g:GetRootID() == tc:GetGameShowTable():FindEntry(g:EntryID()):GetRootID()",
         "CtWroldShowTableEntry, true, CtGameShowTableEntry, string, true"},
        {"a flag pair that no row has", "return tc:GetFlagTable():GetFile(-1, -2)", ""},
        {"the tables the centre holds",
         "return tolua.type(tc:GetModelTable()), tolua.type(tc:GetTextTable()), "
         "tolua.type(tc:GetUrlTable()), "
         "tolua.type(tc:GetShowTable()), tolua.type(tc:GetExpTable()), tolua.type(tc:GetAppLevelTable())",
         "CtModelTable, CtTextTable, CtUrlTable, CtShowTable, ExpTable, AppLevelTable"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.sChunk)) << c.pcWhat;
    // The missing id is logged once.
    size_t uMissing = 0;
    for (const FileReport& r : kReports.All())
        uMissing += r.sTitle == "CtIconTable::GetIcon Error !";
    EXPECT_EQ(1u, uMissing) << kReports.Dump();
}

TEST_F(TableBindingsTest, ScriptMadeRegionRowsAndWhoCollectsThem)
{
    // Calling the class constructs a zeroed row with an empty name.
    EXPECT_EQ("RegionEntry, 0, , 0",
              Run("local e = RegionEntry() return tolua.type(e), e:RegionID(), e:Name(), "
                  "e:EntryID()"));
    // Construction takes no arguments, so a number as argument 2 is refused by the binding's
    // check.
    EXPECT_EQ(kTableRaised +
                  "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n",
              Run("return RegionEntry:new_local(5)"));
    // The call and new_local() register their rows for collection; new() does not.
    ASSERT_EQ("", Run("called = RegionEntry() made = RegionEntry:new_local() kept = RegionEntry:new()"));
    void* apMade[3] = {};
    const char* apcNames[3] = {"called", "made", "kept"};
    for (int i = 0; i < 3; ++i)
    {
        // Reads each global's pointer back without a type check, so the registry can be looked up
        // by address.
        lua_getglobal(L(), apcNames[i]);
        apMade[i] = tolua_tousertype(L(), -1, nullptr);
        lua_pop(L(), 1);
        ASSERT_NE(nullptr, apMade[i]);
    }
    EXPECT_TRUE(TableOwnedByLua(L(), apMade[0]));
    EXPECT_TRUE(TableOwnedByLua(L(), apMade[1]));
    EXPECT_FALSE(TableOwnedByLua(L(), apMade[2]));
    // With all three globals cleared, the collector can free the two registered rows.
    EXPECT_EQ("0", Run("called, made, kept = nil, nil, nil collectgarbage() collectgarbage() return 0"));
    // Lua's collector has deleted its two; the third is the client's to delete.
    EXPECT_FALSE(TableOwnedByLua(L(), apMade[0]));
    EXPECT_FALSE(TableOwnedByLua(L(), apMade[1]));
    // Not registered for collection, the row from new() is still live and zeroed, and the test
    // deletes it as its owner.
    auto* pKept = static_cast<Nx::RegionEntry*>(apMade[2]);
    EXPECT_EQ(0, pKept->RegionID());
    delete pKept;
}

// A player that keeps any buff value, as the model's range check would not.
class TableAnyBuffPlayer : public Nx::CtPlayer
{
public:
    // Built with null pointers, so only the overridden buff calls are used.
    TableAnyBuffPlayer() : Nx::CtPlayer(nullptr, nullptr) {}
    // Masking with 15 maps any slot into the 16 stored values, e.g. slot -1 to 15 and slot 16 to
    // 0, and the value is stored unchecked.
    void SetBuff(int iSlot, int iValue) override { m_aiBuff[iSlot & 15] = iValue; }
    int GetBuff(int iSlot) const override { return m_aiBuff[iSlot & 15]; }

private:
    int m_aiBuff[16] = {};
};

TEST_F(TableBindingsTest, BuffValuesPassThroughAFloat)
{
    FileReports kReports;
    // The player is backed by a NetEntity, whose SetBuff checks slots and values.
    Nx::NetEntity kEntity{7};
    Nx::CtPlayer kPlayer{nullptr, &kEntity};
    Push(&kPlayer, "CtPlayer", "p");
    // Slots -1 and 16 are refused and read back 0, slot 15 keeps 7, and 2^24 + 1 is stored as
    // 1000000.
    EXPECT_EQ("0, 0, 7, 1000000",
              Run("p:SetBuff(-1, 5) p:SetBuff(16, 5) p:SetBuff(15, 7) p:SetBuff(1, 2^24 + 1) "
                  "return p:GetBuff(-1), p:GetBuff(16), p:GetBuff(15), p:GetBuff(1)"));
    // The two refused slots each give one warning; the oversized value in slot 1 gives none.
    size_t uWarnings = 0;
    for (const FileReport& r : kReports.All())
        uWarnings += r.sTitle == "NetEntity::SetBuff Warning !";
    EXPECT_EQ(2u, uWarnings) << kReports.Dump();
    // Slot 15, which holds 7, is left out, so every checked slot but slot 1 is 0.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(i == 1 ? 1000000 : 0, kPlayer.GetBuff(i)) << i;

    TableAnyBuffPlayer kAny;
    Push(&kAny, "CtPlayer", "any");
    // With no range check, the script's numbers arrive as a float: 2^24 + 1 and 2^24 + 0.9 both
    // become 16777216, since a float holds whole numbers exactly only up to 2^24. Also, 7.9
    // truncates to 7, and 2^31 comes back as -2147483648.
    EXPECT_EQ(
        "16777216, 16777216, 7, -2147483648",
        Run("any:SetBuff(1, 2^24 + 1) any:SetBuff(2, 2^24 + 0.9) any:SetBuff(4, 7.9) any:SetBuff(5, 2^31) "
            "return any:GetBuff(1), any:GetBuff(2), any:GetBuff(4), any:GetBuff(5)"));
    // Set from C++, the slot holds 16777217 exactly, yet the script reads 16777216, so the value
    // also passes through a float on its way back out.
    kAny.SetBuff(3, (1 << 24) + 1);
    EXPECT_EQ("16777216", Run("return any:GetBuff(3)"));
    EXPECT_EQ(16777217, kAny.GetBuff(3));
}
} // namespace
