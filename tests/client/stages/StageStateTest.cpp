// The complete script state of a stage: every registration in its place,
// and the later of two registrations of a class winning on the names both
// carry.
#include "BareLua.h"

#include "features/MatchBindings.h"
#include "player/PlayerBindings.h"
#include "script/CtScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using ClientTest::BareLua;

// The handler a state holds under a class's function name; null when none.
lua_CFunction StageStateHandler(lua_State* L, const char* pcClass, const char* pcFunction)
{
    lua_getglobal(L, pcClass);
    lua_CFunction pfn = nullptr;
    if (lua_istable(L, -1))
    {
        lua_getfield(L, -1, pcFunction);
        pfn = lua_tocfunction(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return pfn;
}

TEST(StageState, LaterRegistrationsWinOnTheNamesTheyShare)
{
    BareLua player, tables;
    ASSERT_TRUE(player.Open(tolua_PlayerPackage_open));
    ASSERT_TRUE(tables.Open(tolua_TablesPackage_open));
    Nx::CtScript script;
    lua_State* L = script.GetLuaState();

    // The first table registration replaces the player package's buff setter...
    const lua_CFunction pfnSetBuff = StageStateHandler(L, "Player", "SetBuff");
    ASSERT_NE(nullptr, pfnSetBuff);
    EXPECT_EQ(StageStateHandler(tables.L(), "Player", "SetBuff"), pfnSetBuff);
    EXPECT_NE(StageStateHandler(player.L(), "Player", "SetBuff"), pfnSetBuff);
    // ...and leaves the names it does not carry to it.
    const lua_CFunction pfnSetReady = StageStateHandler(L, "Player", "SetReady");
    ASSERT_NE(nullptr, pfnSetReady);
    EXPECT_EQ(nullptr, StageStateHandler(tables.L(), "Player", "SetReady"));
    EXPECT_EQ(StageStateHandler(player.L(), "Player", "SetReady"), pfnSetReady);

    // The UI package's classes are all there.
    for (const char* pcClass :
         {"UIAnchor",   "UIRegion",   "UISkin",       "UIFace",    "UIArea",      "UIFrame",
          "UIWindow",   "UIButton",   "UILabel",      "UISlider",  "IFont",       "UIInput",
          "UITextArea", "UICheckbox", "UISubPicture", "UIPicture", "UIMovieClip", "CtUISystem",
          "CtUIRoom",   "CtUIFriend", "CtUIChat",     "CtUIBank",  "CtUIMail"})
    {
        lua_getglobal(L, pcClass);
        EXPECT_TRUE(lua_istable(L, -1)) << pcClass;
        lua_pop(L, 1);
    }
    // The item bag is a type without a class table.
    lua_getglobal(L, "CtUIItemBag");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}
TEST(StageState, EveryRegistrationInItsPlace)
{
    const char* const apcOrder[] = {"Utility",       "MathsPackage",    "AudioPackage",      "ObjectPackage",
                                    "SfxPackage",    "GraphicsPackage", "GameObjectPackage", "UIPackage",
                                    "PlayerPackage", "ClientPackage",   "MsgBoxPackage",     "Nx_MsgBox",
                                    "TablesPackage", "Tables2Package"};
    ASSERT_EQ(sizeof(apcOrder) / sizeof(apcOrder[0]), size_t(Nx::SCRIPT_REGISTRATION_COUNT));
    const Nx::ScriptRegistration* pAll = Nx::GetScriptRegistrations();
    for (size_t i = 0; i < Nx::SCRIPT_REGISTRATION_COUNT; ++i)
    {
        EXPECT_STREQ(apcOrder[i], pAll[i].pcName) << i;
        EXPECT_NE(nullptr, pAll[i].pfnOpen) << pAll[i].pcName << " has no bindings";
    }
    // A fresh state holds what each of them registers.
    Nx::CtScript script;
    lua_State* L = script.GetLuaState();
    for (const char* pcGlobal :
         {"Utility", "Vector3f", "IAudio", "DebugCamera", "CtSfxSystem", "IWindow", "GameObject", "UIWindow",
          "CtMainPlayer", "CtClient", "Nx_HorScrollMsg", "Nx_MsgBox", "AppEntry", "MatchEntry"})
    {
        lua_getglobal(L, pcGlobal);
        EXPECT_FALSE(lua_isnil(L, -1)) << pcGlobal;
        lua_pop(L, 1);
    }
}
} // namespace
