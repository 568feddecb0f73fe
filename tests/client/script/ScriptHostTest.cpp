// The script host: script files run with Execute and through the library's own
// loaders, global functions called by name, a fresh state's environment,
// the client's script state with its registrations, and the panic box.
#include "ScriptTestSupport.h"

#include "script/CtScript.h"
#include "script/ScriptEnvironment.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace
{
using ClientTest::LineSink;
using ClientTest::ScriptInstallTest;
using Nx::CLuaScript;
using Nx::CLuaValue;
using Nx::CLuaValueList;

class ScriptHostTest : public ScriptInstallTest
{
protected:
    ScriptHostTest() { m_script.SetMessageSink(&m_sink); }
    using ScriptInstallTest::Run;
    // The using-declaration keeps the base overloads visible beside this form, which runs text on
    // the fixture's script and sink.
    std::string Run(const std::string& sText) { return ScriptInstallTest::Run(m_script, m_sink, sText); }
    // GetGlobal leaves the value on the stack, so it is popped here. A missing, nil or numeric
    // global gives "(not a string)", which never equals a real string result.
    std::string Global(const char* pcName)
    {
        CLuaValue value;
        m_script.GetGlobal(pcName, value);
        m_script.Pop(1);
        return value.GetType() == CLuaValue::TYPE_STRING ? value.GetString() : "(not a string)";
    }

    // The sink is declared before the script, so it is destroyed after it and outlives every
    // message the script can send.
    LineSink m_sink;
    Nx::CtScript m_script;
};

// Each way in reads the plain file and its scrambled twin alike.
TEST_F(ScriptHostTest, EveryLoaderReadsPlainAndScrambledFiles)
{
    struct Case
    {
        const char* pcForm;
        const char* pcFile;
        const char* pcRun; // null: Execute on the file's path
    } aCases[] = {
        {"Execute", "mod.es", nullptr},
        {"require", "mod.es", "require 'mod'"},
        {"require .lua", "mod.lua", "require 'mod'"},
        {"require dotted", "pack/mod.es", "require 'pack.mod'"},
        {"dofile", "mod.es", "dofile('mod.es')"},
        {"dofile ./", "mod.es", "dofile('./mod.es')"},
        {"dofile .\\", "mod.es", "dofile('.\\\\mod.es')"},
        {"dofile fallback", "mod.es", "dofile('mod.lua')"},
        {"loadfile", "mod.lua", "assert(loadfile('mod.es'))()"},
        {"loadfile bare", "mod.es", "assert(loadfile('mod'))()"},
    };
    // Each case runs twice, plain and scrambled, in a new install folder with a new script, so no
    // globals or package.loaded entries carry over from an earlier run.
    for (const Case& c : aCases)
        for (bool bScrambled : {false, true})
        {
            dvtest::ScratchFolder install("dv_script_loaders");
            plat::SetInstallFolder(install.Path());
            MkDir(install / "pack");
            // "name = ..." takes whatever arguments the loader passes to the chunk. Only "answer"
            // is checked.
            const std::string sText = "answer = 42 name = ...";
            dvtest::PutFile(install / c.pcFile,
                            bScrambled ? Nx::ScrambleScript(sText, ClientTest::TestScriptKeys()) : sText);
            LineSink sink;
            Nx::CtScript script;
            script.SetMessageSink(&sink);
            const std::string sWhat = std::string(c.pcForm) + (bScrambled ? " scrambled" : " plain");
            if (c.pcRun)
                EXPECT_EQ("", Run(script, sink, c.pcRun)) << sWhat;
            else
                EXPECT_EQ(0, script.Execute((install / c.pcFile).c_str())) << sWhat;
            // A number comes back formatted with six decimals, so 42 reads "42.000000".
            EXPECT_EQ("42.000000", Run(script, sink, "return answer")) << sWhat;
            // An empty sink shows that no loader reported an error for either form.
            EXPECT_TRUE(sink.lines.empty()) << sWhat;
        }
}

TEST_F(ScriptHostTest, ExecuteResults)
{
    PutScript("good.es", "ran = 'yes'");
    PutScript("broken.es", "function (");
    PutScript("raises.es", "ran = 'before' error('boom')");
    // The explicit length of 37 keeps the embedded zero byte. "ran" ends as 'zero' and no error
    // line appears, so nothing after the zero runs.
    Put(P("zero.es"), std::string("ran = 'zero'\0 error('after the zero')", 37));
    PutScript("scrambled.es", "ran = 'scrambled'", true);
    struct Case
    {
        const char* pcFile;
        int iResult;
        const char* pcRan;
        std::vector<std::string> lines; // at the sink
        const char* pcLog;              // the text of the one log line, or null
    } aCases[] = {
        {"good.es", 0, "yes", {}, nullptr},
        {"scrambled.es", 0, "scrambled", {}, nullptr},
        {"zero.es", 0, "zero", {}, nullptr},
        {"raises.es", 0, "before", {"Lua Err Message: [string \"" + P("raises.es") + "\"]:1: boom"}, nullptr},
        {"missing.es", -1, "", {}, "fail to open script file "},
        {"broken.es",
         -2,
         "",
         {"[string \"" + P("broken.es") + "\"]:1: '<name>' expected near '('"},
         "fail to parse script file "},
    };
    for (const Case& c : aCases)
    {
        // "ran" is reset for each case, so the missing and broken files show that nothing ran at
        // all.
        Run("ran = ''");
        m_sink.lines.clear();
        m_reports.Clear();
        // The stack height is taken before Execute and compared after it, for every outcome,
        // including a raised error and a parse failure.
        const int iTop = m_script.GetTop();
        testing::internal::CaptureStderr();
        // The results are 0 when the chunk was loaded and run, even if it raised (the message then
        // goes to the sink), -1 when the file can't be opened and -2 when it can't be parsed.
        EXPECT_EQ(c.iResult, m_script.Execute(P(c.pcFile).c_str())) << c.pcFile;
        const std::string sStderr = testing::internal::GetCapturedStderr();
        EXPECT_EQ(iTop, m_script.GetTop()) << c.pcFile;
        EXPECT_EQ(c.lines, m_sink.lines) << c.pcFile;
        EXPECT_EQ(c.pcRan, Global("ran")) << c.pcFile;
        if (c.pcLog)
        {
            ASSERT_EQ(1u, m_reports.Count()) << c.pcFile;
            EXPECT_EQ("CLuaScript::Execute", m_reports.All()[0].sTitle);
            EXPECT_EQ(1, m_reports.All()[0].iKind);
            // Each log text is the fixed prefix followed by the path asked for.
            EXPECT_EQ(c.pcLog + P(c.pcFile), m_reports.All()[0].sText);
        }
        else
        {
            EXPECT_EQ(0u, m_reports.Count()) << c.pcFile << ": " << m_reports.LastText();
        }
        // A compile error goes to standard error as it is, without a line end.
        EXPECT_EQ(c.iResult == -2 ? c.lines[0] : "", sStderr) << c.pcFile;
    }
}

// Precompiled chunks load nowhere by default. With the setting, the loaders
// take them whole; Execute still stops at the first zero byte.
TEST_F(ScriptHostTest, PrecompiledChunks)
{
    // The chunk is compiled and dumped into a string. The writer returns 0 to tell lua_dump that
    // the write succeeded, and the function is popped afterwards.
    lua_State* L = m_script.GetLuaState();
    ASSERT_EQ(0, luaL_loadstring(L, "compiled = 'yes'"));
    std::string sDump;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* pOut)
        {
            static_cast<std::string*>(pOut)->append(static_cast<const char*>(p), n);
            return 0;
        },
        &sDump);
    lua_pop(L, 1);
    // A binary chunk starts with the ESC "Lua" signature, which proves that the dump is a
    // precompiled chunk and not source text.
    ASSERT_EQ(std::string("\033Lua"), sDump.substr(0, 4));
    Put(P("dumped.es"), sDump);
    Put(P("dumped2.es"), Nx::ScrambleScript(sDump, ClientTest::TestScriptKeys()));

    const char* const apcLoads[] = {"dofile('dumped.es')", "dofile('dumped2.es')", "require 'dumped'",
                                    "assert(loadfile('dumped.es'))()"};
    // With the default settings every loader refuses both the plain dump and its scrambled twin
    // with the same message.
    for (const char* pcLoad : apcLoads)
    {
        const std::string sResult = Run(pcLoad);
        EXPECT_NE(std::string::npos, sResult.find("precompiled chunks are not allowed"))
            << pcLoad << ": " << sResult;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(-2, m_script.Execute(P("dumped.es").c_str()));
    testing::internal::GetCapturedStderr();
    // The failed Execute left the global unset.
    EXPECT_EQ("(not a string)", Global("compiled"));

    // Only bAllowPrecompiled changes here; the other settings keep their defaults.
    Nx::ScriptFileSettings settings;
    settings.bAllowPrecompiled = true;
    Nx::SetScriptFileSettings(settings);
    for (const char* pcLoad : apcLoads)
    {
        // package.loaded.dumped is cleared so that require loads the file again instead of
        // returning the cached module.
        Run("compiled = nil package.loaded.dumped = nil");
        EXPECT_EQ("", Run(pcLoad)) << pcLoad;
        EXPECT_EQ("yes", Global("compiled")) << pcLoad;
    }
    testing::internal::CaptureStderr();
    // Even with the setting on, Execute still returns -2 on the dump.
    EXPECT_EQ(-2, m_script.Execute(P("dumped.es").c_str()));
    testing::internal::GetCapturedStderr();
}

TEST_F(ScriptHostTest, ExecuteFunctionResults)
{
    Run("function three(a) return a, 'two', true end\n"
        "function many() return 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 end\n"
        "function fails() error(42, 0) end\n"
        "number = 5");
    // The marker 7 fills every slot, so the entries a call doesn't write stay visible as 7.
    const CLuaValue marker(7);
    struct Case
    {
        const char* pcName;
        int iResult;
        std::vector<double> numbers; // entries 0.. read as numbers (7: untouched)
        std::vector<std::string> lines;
        const char* pcLog;
    } aCases[] = {
        {"three", 3, {1, 0, 0, 7, 7, 7, 7, 7, 7, 7}, {}, nullptr},
        {"many", 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, nullptr},
        {"fails", 1, {42, 7, 7, 7, 7, 7, 7, 7, 7, 7}, {"Lua Err Number: 42.000000"}, nullptr},
        {"missing", -1, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, {}, "can't find the function missing"},
        {"number", -1, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}, {}, "can't find the function number"},
    };
    const int iTop = m_script.GetTop();
    for (const Case& c : aCases)
    {
        m_sink.lines.clear();
        m_reports.Clear();
        CLuaValueList results(10, marker);
        EXPECT_EQ(c.iResult, m_script.ExecuteFunction(c.pcName, CLuaValueList{CLuaValue(1)}, results))
            << c.pcName;
        // The list stays at ten entries even when the function returns twelve values.
        ASSERT_EQ(10u, results.size());
        for (size_t i = 0; i < 10; ++i)
            EXPECT_EQ(c.numbers[i], results[i].GetNumber()) << c.pcName << " entry " << i;
        EXPECT_EQ(c.lines, m_sink.lines) << c.pcName;
        EXPECT_EQ(iTop, m_script.GetTop()) << c.pcName;
        if (c.pcLog)
        {
            ASSERT_EQ(1u, m_reports.Count()) << c.pcName;
            EXPECT_EQ("CLuaScript::ExecuteFunction", m_reports.All()[0].sTitle);
            EXPECT_EQ(2, m_reports.All()[0].iKind);
            EXPECT_EQ(c.pcLog, m_reports.All()[0].sText);
        }
        // The shorter forms give the same count.
        EXPECT_EQ(c.iResult, m_script.ExecuteFunction(c.pcName, CLuaValueList{CLuaValue(1)})) << c.pcName;
    }
    CLuaValueList results;
    EXPECT_EQ(3, m_script.ExecuteFunction("three", CLuaValueList{CLuaValue(5)}, results));
    // An empty result list is grown to ten entries, and the non-number values are kept with their
    // own types.
    ASSERT_EQ(10u, results.size()); // grown to ten
    EXPECT_STREQ("two", results[1].GetString());
    bool b = false;
    EXPECT_TRUE(results[2].GetBool(b) && b);
    EXPECT_EQ(3, m_script.ExecuteFunction("three"));
}

// Lookups of globals never raise outside a protected call: a raising metamethod
// of the globals gives nil (or no write) and a sink line.
TEST_F(ScriptHostTest, GlobalLookupsSurviveRaisingMetamethods)
{
    // The globals get a metatable that raises on any read or write of a missing name. Raw hits,
    // such as f and t, never reach it.
    Run("function f() return 1 end  t = { g = function() return 2 end }\n"
        "setmetatable(_G, { __index = function(_, k) error('no global ' .. k, 0) end,\n"
        "                   __newindex = function(_, k) error('no new global ' .. k, 0) end })");
    const int iTop = m_script.GetTop();
    struct Case
    {
        const char* pcName;
        int iResult;
        std::vector<std::string> lines;
    } aCases[] = {
        {"f", 1, {}},
        {"missing", -1, {"Lua Err Message: no global missing"}},
    };
    for (const Case& c : aCases)
    {
        m_sink.lines.clear();
        EXPECT_EQ(c.iResult, m_script.ExecuteFunction(c.pcName)) << c.pcName;
        EXPECT_EQ(c.lines, m_sink.lines) << c.pcName;
        // A missing name gives -1 and the raised message at the sink, and the stack stays level.
        EXPECT_EQ(iTop, m_script.GetTop()) << c.pcName;
    }
    m_sink.lines.clear();
    // A raising lookup of the table global gives a null function and one sink line, not an
    // unprotected error.
    std::unique_ptr<Nx::CLuaFunction> p(m_script.GetTableFunction("nothing", "g"));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(std::vector<std::string>{"Lua Err Message: no global nothing"}, m_sink.lines);
    p = m_script.GetTableFunction("t", "g");
    EXPECT_NE(nullptr, p);
    CLuaValue value;
    value = 3;
    m_sink.lines.clear();
    // The new name triggers __newindex, so the write is refused with a sink line and the stack
    // stays level.
    m_script.SetGlobal("fresh", value);
    EXPECT_EQ(std::vector<std::string>{"Lua Err Message: no new global fresh"}, m_sink.lines);
    EXPECT_EQ(iTop, m_script.GetTop());
    value = 4;
    m_sink.lines.clear();
    m_script.SetGlobal("f", value); // exists: no metamethod
    EXPECT_TRUE(m_sink.lines.empty());
    EXPECT_EQ(iTop, m_script.GetTop());
}

TEST_F(ScriptHostTest, FreshStateEnvironment)
{
    EXPECT_EQ("Windows", Run("return QV_PLATFORM"));
    EXPECT_EQ("mine", Run("QV_PLATFORM = 'mine' return QV_PLATFORM"));
    const std::string sPath = Run("return package.path");
    // The path is the stored string as it stands, 80 characters long; '!' stays literal, and ".es"
    // is tried before ".lua" in each folder.
    EXPECT_EQ(80u, sPath.size());
    EXPECT_EQ(".\\?.es;.\\?.lua;!\\lua\\?.es;!\\lua\\?.lua;!\\lua\\?\\init.es;!\\?.es;!\\?.lua;!\\?\\init.es",
              sPath);
    EXPECT_EQ(".\\?.dll;!\\?.dll;!\\loadall.dll", Run("return package.cpath"));

    // The environment replaces the defaults, ";;" standing for them.
    struct Case
    {
        const char* pcVariable;
        const char* pcValue;
        const char* pcField;
        std::string sExpected;
    } aCases[] = {
        {"LUA_PATH", "x;;", "path", std::string("x;") + Nx::SCRIPT_DEFAULT_PATH + ";"},
        {"LUA_PATH", "only", "path", "only"},
        {"LUA_CPATH", ";;y", "cpath", std::string(";") + Nx::SCRIPT_DEFAULT_CPATH + ";y"},
    };
    for (const Case& c : aCases)
    {
        // The variable is set just before the state is built and removed just after, so only this
        // state reads it. For example, "x;;" becomes "x;" plus the default path plus ";".
        ASSERT_EQ(0, setenv(c.pcVariable, c.pcValue, 1));
        Nx::CLuaState state;
        unsetenv(c.pcVariable);
        LineSink sink;
        state.SetMessageSink(&sink);
        EXPECT_EQ(c.sExpected, Run(state, sink, std::string("return package.") + c.pcField)) << c.pcValue;
    }

    // No native modules, found or not.
    Put(P("m.dll"), "not a library");
    Put(P("r.dll"), "not a library");
    const std::string sNative = Nx::SCRIPT_NO_NATIVE_MODULES;
    // require finds the .dll on the cpath but refuses to load it. For the dotted 'r.s' the
    // searcher tries the root file r.dll.
    EXPECT_EQ("error loading module 'm' from file '.\\m.dll':\n\t" + sNative,
              Run("local ok, e = pcall(require, 'm') return e"));
    EXPECT_EQ("error loading module 'r.s' from file '.\\r.dll':\n\t" + sNative,
              Run("local ok, e = pcall(require, 'r.s') return e"));
    // loadlib returns nil, the same message and 'absent' as its third value.
    EXPECT_EQ("nil|" + sNative + "|absent", Run("local f, e, w = package.loadlib('m.dll', 'luaopen_m')\n"
                                                "return tostring(f) .. '|' .. e .. '|' .. w"));
    const std::string sMissing = Run("local ok, e = pcall(require, 'nothing') return e");
    // A name that is not found lists each tried file, from both the .es path and the native
    // search.
    EXPECT_NE(std::string::npos, sMissing.find("no file '.\\nothing.es'")) << sMissing;
    EXPECT_NE(std::string::npos, sMissing.find("no file '!\\loadall.dll'")) << sMissing;

    // Without a file name nothing reads standard input.
    EXPECT_EQ("nil|cannot open standard input: scripts load files by name",
              Run("local f, e = loadfile() return tostring(f) .. '|' .. e"));
    EXPECT_EQ("false|cannot open standard input: scripts load files by name",
              Run("local ok, e = pcall(dofile) return tostring(ok) .. '|' .. e"));

    // No "#" first line is skipped, and chunks carry the bare name.
    PutScript("hash.es", "#!/bin/lua\nx = 1");
    PutScript("raise.es", "error('here')");
    EXPECT_EQ("nil|[string \"hash.es\"]:1: unexpected symbol near '#'",
              Run("local f, e = loadfile('hash.es') return tostring(f) .. '|' .. e"));
    EXPECT_EQ("[string \"raise.es\"]:1: here", Run("local ok, e = pcall(dofile, 'raise.es') return e"));
    PutScript("two.es", "return 1, 2, 3");
    // dofile passes on all three values of the chunk.
    EXPECT_EQ("3.000000", Run("return select('#', dofile('two.es'))"));

    // Two client states share nothing.
    Nx::CtScript other;
    LineSink otherSink;
    other.SetMessageSink(&otherSink);
    Run("shared = 'first'");
    // A global set in the fixture's script is nil in the second one.
    EXPECT_EQ("nil", Run(other, otherSink, "return shared"));
}

TEST_F(ScriptHostTest, RegistrationsOpenInOrderUnderProtection)
{
    const Nx::ScriptRegistration* pAll = Nx::GetScriptRegistrations();
    const char* const apcOrder[] = {"Utility",       "MathsPackage",    "AudioPackage",      "ObjectPackage",
                                    "SfxPackage",    "GraphicsPackage", "GameObjectPackage", "UIPackage",
                                    "PlayerPackage", "ClientPackage",   "MsgBoxPackage",     "Nx_MsgBox",
                                    "TablesPackage", "Tables2Package"};
    // The registration count must match this list exactly, so adding a package means updating
    // both.
    ASSERT_EQ(size_t(Nx::SCRIPT_REGISTRATION_COUNT), sizeof apcOrder / sizeof apcOrder[0]);
    for (size_t i = 0; i < Nx::SCRIPT_REGISTRATION_COUNT; ++i)
    {
        EXPECT_STREQ(apcOrder[i], pAll[i].pcName);
        // A null open function in the real table counts as an empty slot and fails the test.
        EXPECT_NE(nullptr, pAll[i].pfnOpen) << "an empty slot: " << apcOrder[i];
    }

    // Later registrations replace what earlier ones set; a raising one stops
    // the opening with its name and message, and the stack stays level.
    static std::vector<int> s_opened;
    s_opened.clear();
    // "Empty" has no open function and is skipped. Second's return value of 1 doesn't stop the
    // opening, and "Never" sits after the raising entry.
    const Nx::ScriptRegistration aTest[] = {
        {"First",
         [](lua_State* L)
         {
             s_opened.push_back(1);
             lua_pushinteger(L, 1);
             lua_setglobal(L, "which");
             return 0;
         }},
        {"Empty", nullptr},
        {"Second",
         [](lua_State* L)
         {
             s_opened.push_back(2);
             lua_pushinteger(L, 2);
             lua_setglobal(L, "which");
             return 1;
         }},
        {"Raises",
         [](lua_State* L)
         {
             s_opened.push_back(3);
             return luaL_error(L, "cannot open");
         }},
        {"Never",
         [](lua_State*)
         {
             s_opened.push_back(4);
             return 0;
         }},
    };
    Nx::CLuaState state;
    std::string sError;
    // A count of 3 reaches First, Empty and Second only, so 1 and 2 run, and "which" ends as 2
    // because the later registration overwrites the earlier one.
    EXPECT_TRUE(Nx::OpenScriptRegistrations(state.GetLuaState(), aTest, 3, &sError));
    EXPECT_EQ((std::vector<int>{1, 2}), s_opened);
    CLuaValue which;
    state.GetGlobal("which", which);
    state.Pop(1);
    EXPECT_EQ(2.0, which.GetNumber());
    // A count of 5 runs 1, 2 and 3 again and stops at Raises, so Never's 4 is never recorded. The
    // error names the registration, and the stack is back at 0.
    EXPECT_FALSE(Nx::OpenScriptRegistrations(state.GetLuaState(), aTest, 5, &sError));
    EXPECT_EQ((std::vector<int>{1, 2, 1, 2, 3}), s_opened);
    EXPECT_EQ("script registration Raises failed: cannot open", sError);
    EXPECT_EQ(0, state.GetTop());
}

// An error raised outside every protected call shows the box and ends the
// process with exit code 1.
TEST(ScriptPanicDeathTest, ShowsTheBoxAndExits)
{
    // lua_error is raised with no protected call around it, so the state's panic path runs. The
    // child must exit with code 1 and print a line that matches "Lua: Lua operate error" on
    // standard error.
    EXPECT_EXIT(
        {
            Nx::CLuaState state;
            lua_pushliteral(state.GetLuaState(), "raised");
            lua_error(state.GetLuaState());
        },
        testing::ExitedWithCode(1), "Lua: Lua operate error");
}
} // namespace
