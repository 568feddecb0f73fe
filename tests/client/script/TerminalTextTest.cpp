// The scripts' print writes in the terminal's character set, whichever UI
// runs (the conversion itself: tests/platform/TerminalTextTest.cpp).
#include "PanelBench.h"

#include "script/CLuaScript.h"
#include "script/CtScript.h"
#include "script/TerminalText.h"
#include "stages/HeadlessUI.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <string>

namespace
{
// "玩家" as the client holds it.
const std::string kGbkPlayer = "\xCD\xE6\xBC\xD2";

// The scripts' print joins its values with tabs, as Lua's own, and writes one
// converted line.
TEST(TerminalText, PrintWritesOneConvertedLine)
{
    Nx::CLuaScript kScript;
    lua_State* L = kScript.GetLuaState();
    lua_register(L, "print", &Nx::TerminalPrint);
    const std::string sChunk = "print('lobby player', '" + kGbkPlayer + "', 500, nil, true) print()";
    testing::internal::CaptureStdout();
    const int iResult = luaL_dostring(L, sChunk.c_str());
    const std::string sOut = testing::internal::GetCapturedStdout();
    ASSERT_EQ(0, iResult) << lua_tostring(L, -1);
    EXPECT_EQ("lobby player\t" + plat::TerminalText(kGbkPlayer) + "\t500\tnil\ttrue\n\n", sOut);
    // A value tostring cannot turn into a string is an error, not a line.
    testing::internal::CaptureStdout();
    EXPECT_NE(0, luaL_dostring(L, "tostring = function() return {} end print(1)"));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

class TerminalTextUIs : public PanelTest::PanelBench
{
protected:
    static bool PrintIsTheTerminals(Nx::CLuaScript& kScript)
    {
        lua_State* L = kScript.GetLuaState();
        lua_getglobal(L, "print");
        const bool bSame = lua_tocfunction(L, -1) == &Nx::TerminalPrint;
        lua_pop(L, 1);
        return bSame;
    }
};

// The window's UI gives its stage scripts the same print as the headless one.
TEST_F(TerminalTextUIs, BothUIsGiveScriptsTheTerminalsPrint)
{
    Nx::CLuaScript kWindowed;
    ASSERT_FALSE(PrintIsTheTerminals(kWindowed));
    m_pUI->SetScriptState(&kWindowed);
    EXPECT_TRUE(PrintIsTheTerminals(kWindowed));
    m_pUI->SetScriptState(nullptr);

    Nx::CLuaScript kHeadless;
    Nx::HeadlessUI kHeadlessUI(nullptr, -1);
    kHeadlessUI.SetScriptState(&kHeadless);
    EXPECT_TRUE(PrintIsTheTerminals(kHeadless));
    kHeadlessUI.SetScriptState(nullptr);

    // A stage's own state prints so from its first chunk, before any UI has it.
    Nx::CtScript kStage;
    EXPECT_TRUE(PrintIsTheTerminals(kStage));
}
} // namespace
