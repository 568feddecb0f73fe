// The quicker method lookup of bound objects: each script runs on a state
// with the package runtime's own lookup and on one with the table lookup, and
// both must answer alike (values and error texts), including after the cases
// that send a class back to the runtime's lookup.
#include "BareLua.h"
#include "GameObjectScene.h"

#include "script/CtScript.h"
#include "script/MathsBindings.h"
#include "script/ObjectBindings.h"
#include "script/ScriptMethodIndex.h"
#include "script/ScriptPointers.h"
#include "script/SfxBindings.h"
#include "script/ToluaSafety.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <memory>
#include <string>

namespace
{
using ClientTest::BareLua;

// Prefix of the error texts expected from chunks that raise at their first line: Run's "error: "
// marker, then the position Lua gives a chunk named "test". Texts that carry no position, such as
// the setpeer refusal, are written out in full instead.
const std::string kIndexRaised = "error: [string \"test\"]:1: ";

// Each test makes its own states around one shared GameObject, so the stock state and the
// table-lookup state see the same object and can be compared answer for answer.
class ScriptMethodIndex : public testing::Test
{
protected:
    // The object has ID 12, which is what GetID answers in the cases below. The cases also expect
    // GetType to answer 1 and IsSelected to answer false for it.
    void SetUp() override { m_pCard = m_scene.Make(12, Nx::OBJECT_SCENE); }

    // A state as the client's: the packages open, the tolua table
    // restricted, and with bFast the table lookup installed.
    std::unique_ptr<BareLua> MakeState(bool bFast)
    {
        // EXPECT_TRUE is used rather than ASSERT_TRUE because this helper returns a value, and
        // ASSERT_* only compiles in functions that return void.
        auto pLua = std::make_unique<BareLua>();
        for (lua_CFunction pfnOpen :
             {tolua_MathsPackage_open, tolua_ObjectPackage_open, tolua_GameObjectPackage_open})
            EXPECT_TRUE(pLua->Open(pfnOpen));
        // The packages are opened before the restriction and the install. The install looks at the
        // classes registered at that moment: the Board test shows that a class added later is only
        // judged when InstallMethodIndex runs again.
        Nx::RestrictToluaTable(pLua->L());
        if (bFast)
            Nx::InstallMethodIndex(pLua->L());
        // The object is pushed after the install, so scripts only ever meet it under whichever
        // lookup the state ended up with.
        tolua_pushusertype(pLua->L(), m_pCard.get(), "GameObject");
        lua_setglobal(pLua->L(), "card");
        return pLua;
    }

    ClientTest::GameObjectScene m_scene;
    std::unique_ptr<GameObject> m_pCard;
};

// HasMethodIndex is asked by class name. "const GameObject" is a name of its own and qualifies
// together with GameObject. Object is refused because other classes derive from it, Text because
// it derives from Object, and Vector3f and Quaternion because they have variables.
TEST_F(ScriptMethodIndex, OnlyRootClassesWithoutVariablesOrDerivedClassesQualify)
{
    auto pFast = MakeState(true);
    struct Case
    {
        const char* pcClass;
        bool bTable;
    } aCases[] = {
        {"GameObject", true}, {"const GameObject", true},
        {"Random", true},     {"Object", false}, // DebugCamera, Text... derive from it
        {"Text", false},                         // derived
        {"Vector3f", false},                     // variables
        {"Quaternion", false}                    // variables
    };
    // Each failure message names the class, so a wrong answer for one class is reported apart from
    // the rest.
    for (const Case& c : aCases)
        EXPECT_EQ(c.bTable, Nx::HasMethodIndex(pFast->L(), c.pcClass)) << c.pcClass;
    // Installing again changes nothing.
    Nx::InstallMethodIndex(pFast->L());
    // A second install on the same state must keep the table lookup that GameObject already has.
    EXPECT_TRUE(Nx::HasMethodIndex(pFast->L(), "GameObject"));
    // The client's own state has it.
    Nx::CtScript script;
    // CtScript builds its own state in its constructor, and that state must already carry the
    // table lookup for GameObject.
    EXPECT_TRUE(Nx::HasMethodIndex(script.GetLuaState(), "GameObject"));
}

// Each chunk on a fresh pair of states; bKept: whether the fast state still
// has the table lookup for GameObject afterwards.
TEST_F(ScriptMethodIndex, ScriptsSeeWhatTheRuntimesLookupGives)
{
    // sResult empty means only stock and fast must agree: the pairs count depends on the class
    // table's contents, and a chunk with no return answers nothing. bKept false marks the chunks
    // that must send GameObject back to the runtime's lookup.
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        std::string sResult;
        bool bKept;
    } aCases[] = {
        {"own methods", "return card:GetID(), card:GetType(), card:IsSelected()", "12, 1, false", true},
        {"missing fields, number keys, number texts",
         "return card.NoSuch, card[1], card['1'], card.nan, card[true]", "nil, nil, nil, nil, nil", true},
        {"a missing method", "return card:NoSuch()",
         kIndexRaised + "attempt to call method 'NoSuch' (a nil value)", true},
        {"the runtime's fields", "return type(card.__gc), type(card.tolua_ubox), type(card.__eq)",
         "function, table, function", true},
        {"another class's object as self", "card:GetID() return GameObject.GetID(card:GetText('label'))",
         "error: [string \"test\"]:1: error in function 'GetID'.\n     argument #1 is 'Text'; 'const "
         "GameObject' "
         "expected.\n",
         true},
        {"the const form",
         "local c = tolua.cast(card, 'const GameObject') return c:GetID(), c.NoSuch, tolua.type(c)",
         "12, nil, GameObject", true},
        {"a setter through the const form",
         "tolua.cast(card, 'const GameObject'):SetGUID(3) return card:GetGUID()", "3", true},
        {"a checked cast",
         "return tolua.cast(card, 'GameObject'):GetID(), tolua.cast(card, 'GameObject') == card", "12, true",
         true},
        {"a returned object of a derived class",
         "local t = card:GetText('label') t:SetText('hi') return tolua.type(t), t:GetText(), t:GetName()",
         "Text, hi, label", true},
        {"variables of another class", "local v = Vector3f(1, 2, 3) v.x = 5 return v.x, v.y, v.w",
         "5, 2, nil", true},
        {"class table reads", "return type(GameObject.GetID), GameObject.NoSuch, type(GameObject.tolua_ubox)",
         "function, nil, table", true},
        {"a class's method replaced",
         "local old = GameObject.GetID GameObject.GetID = function(self) return old(self) + 1 end "
         "return card:GetID(), tolua.cast(card, 'const GameObject'):GetID()",
         "13, 13", true},
        {"the keys of the class table",
         "local n = 0 for k in pairs(GameObject) do n = n + 1 end return n > 20, n", "", true},
        {"a new field on the class table", "GameObject.Extra = 1", "", true},
        {"a field stored on an object", "card.mark = 5 return card.mark, card:GetID(), card.NoSuch",
         "5, 12, nil", false},
        {"a stored field hides a method", "card.GetID = function() return 99 end return card:GetID()", "99",
         false},
        {"a stored field on the const form",
         "local c = tolua.cast(card, 'const GameObject') c.mark = 1 return c.mark, card.mark", "1, 1", false},
        {"tolua.setpeer",
         "tolua.setpeer(card, {GetID = function() return 7 end}) return card:GetID(), card:GetType()", "7, 1",
         false},
        {"tolua.setpeer with a bad argument", "tolua.setpeer(1, {})",
         "error: Invalid argument #1 to setpeer: userdata expected.", true},
        {"debug.setfenv",
         "debug.setfenv(card, {GetType = function() return 'own' end}) return card:GetType()", "own", false},
        {"debug.setfenv of a table", "debug.setfenv({}, {})",
         kIndexRaised + "'setfenv' cannot change environment of given object", true},
        {"debug.setfenv without a table", "debug.setfenv(card)",
         kIndexRaised + "bad argument #2 to 'setfenv' (table expected, got no value)", true},
        {"a table with the class table as metatable",
         "local t = setmetatable({}, GameObject) return t.GetID, t.NoSuch, getmetatable(t) == GameObject",
         "nil, nil, true", false},
        {"setmetatable's own errors", "setmetatable(1, GameObject)",
         kIndexRaised + "bad argument #1 to 'setmetatable' (table expected, got number)", true},
        {"setmetatable's second argument", "setmetatable({}, 1)",
         kIndexRaised + "bad argument #2 to 'setmetatable' (nil or table expected)", true},
        {"setmetatable of a protected metatable", "setmetatable(setmetatable({}, {__metatable = 1}), {})",
         kIndexRaised + "cannot change a protected metatable", true},
        {"setmetatable of plain tables",
         "local t = setmetatable({}, {__index = {a = 1}}) return t.a, card:GetID()", "1, 12", true},
        {"debug.setmetatable", "local t = {} debug.setmetatable(t, GameObject) return t.GetID, card:GetID()",
         "nil, 12", false},
        {"debug.setmetatable's own error", "debug.setmetatable({}, 1)",
         kIndexRaised + "bad argument #2 to 'setmetatable' (nil or table expected)", true},
    };
    // A fresh pair of states per case keeps a case that sends the class back from changing the
    // lookup seen by the cases after it.
    for (const Case& c : aCases)
    {
        auto pStock = MakeState(false);
        auto pFast = MakeState(true);
        const std::string sStock = pStock->Run(c.pcChunk);
        const std::string sFast = pFast->Run(c.pcChunk);
        // Stock and fast must give the same text, errors included, before the expected value is
        // checked at all.
        EXPECT_EQ(sStock, sFast) << c.pcWhat;
        if (!c.sResult.empty())
        {
            EXPECT_EQ(c.sResult, sFast) << c.pcWhat;
        }
        // The plain and const names are checked together: a case that gives back one must give
        // back the other.
        EXPECT_EQ(c.bKept, Nx::HasMethodIndex(pFast->L(), "GameObject")) << c.pcWhat;
        EXPECT_EQ(c.bKept, Nx::HasMethodIndex(pFast->L(), "const GameObject")) << c.pcWhat;
        // Once given back, the answers stay those of the runtime.
        const char* pcAfter = "return card:GetID(), card.mark, card.NoSuch, pcall(card.NoSuch, card)";
        // pcall(card.NoSuch, card) calls a nil value, so both states must also raise the same
        // error text after the case, not only give the same values.
        EXPECT_EQ(pStock->Run(pcAfter), pFast->Run(pcAfter)) << c.pcWhat;
    }
}

// The self check answers from its last answer until an object leaves the
// live-object list: the same object, gone, is refused at once.
TEST_F(ScriptMethodIndex, AnObjectGoneIsRefusedAfterCallsThatFoundItLive)
{
    auto pFast = MakeState(true);
    // The second GetID call on the same object may be answered from the remembered self check,
    // since nothing has left the live list in between.
    EXPECT_EQ("12, 12", pFast->Run("kept = card return kept:GetID(), kept:GetID()"));
    // Destroying the object takes it off the live list, so the remembered answer no longer stands
    // and the kept userdata must be refused on its very next call.
    m_pCard.reset();
    EXPECT_EQ(kIndexRaised + "invalid 'self' in function 'GetID'", pFast->Run("return kept:GetID()"));
    // A checked cast consults the same live list and refuses the gone object with its own message.
    EXPECT_EQ(kIndexRaised + "tolua.cast refused a pointer that is not a live 'GameObject'",
              pFast->Run("return tolua.cast(kept, 'GameObject')"));
    // Another object left alone keeps answering.
    auto pOther = m_scene.Make(13, Nx::OBJECT_SCENE);
    // other is pushed as a GameObject after the install, like card, so it is looked up through the
    // table.
    tolua_pushusertype(pFast->L(), pOther.get(), "GameObject");
    lua_setglobal(pFast->L(), "other");
    EXPECT_EQ("13", pFast->Run("return other:GetID()"));
    // Entering and leaving an unrelated pointer raises the generation, as ScriptPointersTest
    // shows. other must then be checked again and still be found live.
    Nx::ScriptPointers::Enter(&m_scene, "Unrelated");
    Nx::ScriptPointers::Leave(&m_scene, "Unrelated");
    EXPECT_EQ("13", pFast->Run("return other:GetID()"));
}

// A class that gains a derived class or a variable after the lookup was
// installed goes back to the runtime's lookup when it is installed again.
TEST_F(ScriptMethodIndex, InstallingAgainGivesBackClassesThatNoLongerQualify)
{
    auto pStock = MakeState(false);
    auto pFast = MakeState(true);
    for (lua_State* L : {pStock->L(), pFast->L()})
    {
        // The same derived class is registered in both states: Board, based on GameObject, opened
        // in the global module with no collector function.
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_usertype(L, "Board");
        tolua_cclass(L, "Board", "Board", "GameObject", nullptr);
        tolua_endmodule(L);
    }
    // After the reinstall GameObject has a derived class, so it goes back to the runtime's lookup.
    // Board is not a root class, so it never gets the table.
    Nx::InstallMethodIndex(pFast->L());
    EXPECT_FALSE(Nx::HasMethodIndex(pFast->L(), "GameObject"));
    EXPECT_FALSE(Nx::HasMethodIndex(pFast->L(), "Board"));
    // The chunk reads an inherited method through Board's class table and casts card to Board, so
    // the inheritance must work the same way in both states.
    const char* pcChunk = "return Board.GetID, Board.NoSuch, card:GetID(), tolua.cast(card, 'Board'), "
                          "type(GameObject.GetID)";
    EXPECT_EQ(pStock->Run(pcChunk), pFast->Run(pcChunk));
}
} // namespace
