// The package runtime's tolua table in stage states: no takeownership, and a
// cast only of pointers live under the class asked for.
#include "BareLua.h"

#include "script/BindingSupport.h"
#include "script/CtScript.h"
#include "script/MathsBindings.h"
#include "script/ScriptPointers.h"
#include "script/ToluaSafety.h"

#include <gtest/gtest.h>
#include <tolua++.h>

namespace
{
using ClientTest::BareLua;

// Opens the maths package in a bare state, restricts its tolua table, and hands m_vector's address
// to scripts as the global "handed".
class ToluaSafety : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lua.Open(tolua_MathsPackage_open));
        // This must come after the package is opened, because opening it is what sets up the tolua
        // table.
        Nx::RestrictToluaTable(m_lua.L());
        // A light userdata carries no class, so only the ScriptPointers entries decide whether a
        // cast accepts it.
        lua_pushlightuserdata(m_lua.L(), &m_vector);
        lua_setglobal(m_lua.L(), "handed");
    }

    // Its components give the expected "2" for .y and "3" for .z.
    Nx::Vector3f m_vector{1, 2, 3};
    BareLua m_lua;
};

TEST_F(ToluaSafety, TakeOwnershipIsGone)
{
    // Run joins the results with ", ", and "or nil" turns a missing takeownership into nil.
    EXPECT_EQ("nil, function",
              m_lua.Run("return type(tolua.takeownership) == 'function' or nil, type(tolua.cast)"));
}

TEST_F(ToluaSafety, CastOnlyOfLivePointersOfThatClass)
{
    struct Case
    {
        const char* pcWhat;
        const char* pcClass; // entered under it, or null
        const char* pcChunk;
        // Run's text for the results, or "error: " followed by the message.
        std::string sResult;
    } aCases[] = {
        {"a live pointer of the class", "Vector3f", "return tolua.cast(handed, 'Vector3f').y", "2"},
        {"the const class", "Vector3f", "return tolua.cast(handed, 'const Vector3f').z", "3"},
        {"nil stays nil", nullptr, "return tolua.cast(nil, 'Vector3f')", "nil"},
        {"a pointer never entered", nullptr, "return tolua.cast(handed, 'Vector3f')",
         "error: [string \"test\"]:1: tolua.cast refused a pointer that is not a live 'Vector3f'"},
        {"a live pointer of another class", "Color4ub", "return tolua.cast(handed, 'Vector3f')",
         "error: [string \"test\"]:1: tolua.cast refused a pointer that is not a live 'Vector3f'"},
        {"a script's own object", "Vector3f", "return tolua.cast(Vector3f(1, 2, 3), 'Color4ub')",
         "error: [string \"test\"]:1: tolua.cast refused a pointer that is not a live 'Color4ub'"},
        {"a number", nullptr, "return tolua.cast(12, 'Vector3f')",
         "error: [string \"test\"]:1: bad argument #1 to 'cast' (an object or a light userdata expected)"},
        {"no class", nullptr, "return tolua.cast(handed)",
         "error: [string \"test\"]:1: bad argument #2 to 'cast' (string expected, got no value)"},
    };
    // Each case enters m_vector under its class only while its chunk runs, so no case affects the
    // next; the script-made Vector3f is refused as Color4ub whatever m_vector is entered as.
    for (const Case& c : aCases)
    {
        if (c.pcClass)
            Nx::ScriptPointers::Enter(&m_vector, c.pcClass);
        EXPECT_EQ(c.sResult, m_lua.Run(c.pcChunk)) << c.pcWhat;
        if (c.pcClass)
            Nx::ScriptPointers::Leave(&m_vector, c.pcClass);
    }
    // Once it has left, the same pointer is refused.
    EXPECT_EQ(0u, m_lua.Run("return tolua.cast(handed, 'Vector3f')").find("error: "));
}

// The bound functions' quick class check answers as tolua's own for every kind
// of value, with and without a default.
TEST_F(ToluaSafety, QuickClassCheckAnswersAsToluaDoes)
{
    // Entered so that "handed" casts, and so the value made by the cast can be built.
    Nx::ScriptPointers::Enter(&m_vector, "Vector3f");
    // The values cover nil, a number, a table, a light userdata, a script-made object, a cast
    // result, another class, the class table itself, and a table sharing an object's metatable.
    const char* const apcValues[] = {"nil",
                                     "12",
                                     "{}",
                                     "handed",
                                     "Vector3f(1, 2, 3)",
                                     "tolua.cast(handed, 'const Vector3f')",
                                     "Color4ub(1, 2, 3, 4)",
                                     "Vector3f",
                                     "setmetatable({}, getmetatable(Vector3f(1, 2, 3)))"};
    const char* const apcTypes[] = {"Vector3f", "const Vector3f", "Color4ub", "const Color4ub"};
    lua_State* L = m_lua.L();
    for (const char* pcValue : apcValues)
    {
        // Each value is made by running a return chunk, which leaves it on top of the stack.
        ASSERT_EQ(0, luaL_dostring(L, (std::string("return ") + pcValue).c_str())) << pcValue;
        for (const char* pcType : apcTypes)
            for (int iDefault = 0; iDefault < 2; ++iDefault)
            {
                // Both start zeroed, so the index comparison means something even when neither
                // check sets it.
                tolua_Error quick{}, plain{};
                const int iTop = lua_gettop(L);
                EXPECT_EQ(tolua_isusertype(L, iTop, pcType, iDefault, &plain),
                          Nx::ScriptIsUserType(L, iTop, pcType, iDefault, &quick))
                    << pcValue << " as " << pcType;
                // The quick check must leave the stack as it found it.
                EXPECT_EQ(iTop, lua_gettop(L));
                EXPECT_EQ(plain.index, quick.index) << pcValue << " as " << pcType;
            }
        lua_settop(L, 0);
    }
    Nx::ScriptPointers::Leave(&m_vector, "Vector3f");
}

// Its quick answer leaves the value's plain class for the self check; an
// answer of tolua's own leaves none, so the self check looks it up.
TEST_F(ToluaSafety, QuickClassCheckLeavesTheClassItFound)
{
    struct Case
    {
        const char* pcValue;
        const char* pcType;
        const char* pcFound;
    };
    const Case aCases[] = {{"Vector3f(1, 2, 3)", "const Vector3f", "Vector3f"},
                           {"Vector3f(1, 2, 3)", "Vector3f", "Vector3f"},
                           {"tolua.cast(handed, 'const Vector3f')", "const Vector3f", "Vector3f"},
                           {"nil", "Vector3f", nullptr}};
    Nx::ScriptPointers::Enter(&m_vector, "Vector3f");
    lua_State* L = m_lua.L();
    for (const Case& c : aCases)
    {
        ASSERT_EQ(0, luaL_dostring(L, (std::string("return ") + c.pcValue).c_str())) << c.pcValue;
        tolua_Error err{};
        // Preset so the check shows whether it overwrote the field: a class name when it found
        // one, null for nil.
        err.type = "before";
        // With default 1, nil is accepted as well.
        EXPECT_EQ(1, Nx::ScriptIsUserType(L, lua_gettop(L), c.pcType, 1, &err)) << c.pcValue;
        if (c.pcFound)
            EXPECT_STREQ(c.pcFound, err.type) << c.pcValue << " as " << c.pcType;
        else
            EXPECT_EQ(nullptr, err.type) << c.pcValue << " as " << c.pcType;
        lua_settop(L, 0);
    }
    Nx::ScriptPointers::Leave(&m_vector, "Vector3f");
}

TEST(ToluaSafetyStage, StageStatesHaveTheRestrictedTable)
{
    // A stage state applies the restriction when it is built, without any explicit call.
    Nx::CtScript script;
    lua_State* L = script.GetLuaState();
    ASSERT_EQ(0, luaL_dostring(L, "return tolua.takeownership == nil and type(tolua.cast) == 'function'"));
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_settop(L, 0);
    // Even a script's own fresh Vector3f is refused as the source of a cast.
    ASSERT_NE(0, luaL_dostring(L, "return tolua.cast(Vector3f(), 'Vector3f')"));
    EXPECT_NE(std::string::npos, std::string(lua_tostring(L, -1)).find("tolua.cast refused"))
        << lua_tostring(L, -1);
    lua_settop(L, 0);
}
} // namespace
