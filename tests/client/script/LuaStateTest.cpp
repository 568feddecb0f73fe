// The Lua layer on a real Lua 5.1 state: protected calls with their results
// and error lines, the stack left as found, function lookups in global
// tables (also of globals that are no table), values and references.
#include "LineSink.h"

#include "script/CLuaState.h"
#include "script/ScriptEnvironment.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::CLuaFunction;
using Nx::CLuaState;
using Nx::CLuaValue;
using Nx::CLuaValueList;

using ClientTest::LineSink;

class LuaStateTest : public testing::Test
{
protected:
    LuaStateTest() { m_state.SetMessageSink(&m_sink); }
    void Run(const char* pcText)
    {
        std::unique_ptr<CLuaFunction> pChunk(m_state.LoadBuffer("test", pcText));
        ASSERT_NE(nullptr, pChunk);
        pChunk->CallNoArgs();
        ASSERT_TRUE(m_sink.lines.empty()) << m_sink.lines[0];
    }

    LineSink m_sink;
    CLuaState m_state;
};

TEST_F(LuaStateTest, CallKeepsEveryResultAndLeavesTheStack)
{
    Run("function three(a, b) return a + 1, b, 'x' end  function none() end");
    std::unique_ptr<CLuaFunction> pThree(m_state.GetFunction("three"));
    ASSERT_NE(nullptr, pThree);
    lua_pushinteger(m_state.GetLuaState(), 7); // something already on the stack
    const int iTop = m_state.GetTop();

    CLuaValueList arguments(2);
    arguments[0] = 41;
    arguments[1] = "two";
    EXPECT_EQ(3, pThree->Call(arguments));
    EXPECT_EQ(iTop, m_state.GetTop());
    const CLuaValueList& results = pThree->GetResults();
    ASSERT_EQ(10u, results.size());
    EXPECT_EQ(42.0, results[0].GetNumber());
    EXPECT_STREQ("two", results[1].GetString());
    EXPECT_STREQ("x", results[2].GetString());
    EXPECT_EQ(CLuaValue::TYPE_NONE, results[3].GetType());

    // No results, no error.
    std::unique_ptr<CLuaFunction> pNone(m_state.GetFunction("none"));
    ASSERT_NE(nullptr, pNone);
    EXPECT_EQ(0, pNone->CallNoArgs());
    EXPECT_EQ(iTop, m_state.GetTop());
}

TEST_F(LuaStateTest, FailedCallsReportTheirErrorValue)
{
    Run("function text() error('boom', 0) end\n"
        "function number() error(42, 0) end\n"
        "function tbl() error({}) end\n");
    const int iTop = m_state.GetTop();
    struct Case
    {
        const char* pcFunction;
        std::vector<std::string> lines;
    } aCases[] = {
        {"text", {"Lua Err Message: boom"}},
        {"number", {"Lua Err Number: 42.000000"}},
        {"tbl", {}}, // neither text nor number: nothing to say
    };
    for (const Case& c : aCases)
    {
        m_sink.lines.clear();
        std::unique_ptr<CLuaFunction> p(m_state.GetFunction(c.pcFunction));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(1, p->CallNoArgs()) << c.pcFunction;
        EXPECT_EQ(c.lines, m_sink.lines) << c.pcFunction;
        EXPECT_EQ(iTop, m_state.GetTop()) << c.pcFunction;
        bool b = true;
        EXPECT_FALSE(p->GetResults()[0].GetBool(b));
    }
}

// The stack only grows when the call needs more than Lua keeps free; deep
// stacks and long argument lists still get every argument and come back level.
TEST_F(LuaStateTest, CallsOnDeepStacksAndWithLongArgumentLists)
{
    Run("function count(...) local n = select('#', ...) return n, n > 0 and (select(n, ...)) or nil end");
    std::unique_ptr<CLuaFunction> pCount(m_state.GetFunction("count"));
    ASSERT_NE(nullptr, pCount);
    lua_State* L = m_state.GetLuaState();
    struct Case
    {
        int iDepth; // values already on the stack
        int iArguments;
    } aCases[] = {{0, 0}, {0, 1}, {17, 1}, {18, 1}, {0, 18}, {0, 19}, {0, 300}, {100, 2}, {500, 300}};
    for (const Case& c : aCases)
    {
        for (int i = 0; i < c.iDepth; ++i)
            lua_pushinteger(L, -1);
        const int iTop = m_state.GetTop();
        CLuaValueList arguments;
        for (int i = 1; i <= c.iArguments; ++i)
            arguments.push_back(CLuaValue(i));
        ASSERT_EQ(2, pCount->Call(arguments)) << c.iDepth << "/" << c.iArguments;
        EXPECT_EQ(double(c.iArguments), pCount->GetResults()[0].GetNumber());
        if (c.iArguments > 0)
        {
            EXPECT_EQ(double(c.iArguments), pCount->GetResults()[1].GetNumber());
        }
        EXPECT_EQ(iTop, m_state.GetTop()) << c.iDepth << "/" << c.iArguments;
        m_state.Pop(c.iDepth);
    }

    // None values push nothing, so the script sees only the others.
    CLuaValueList withNone(3);
    withNone[0] = 1;
    withNone[2] = 3;
    ASSERT_EQ(2, pCount->Call(withNone));
    EXPECT_EQ(2.0, pCount->GetResults()[0].GetNumber());
    EXPECT_EQ(3.0, pCount->GetResults()[1].GetNumber());

    // More arguments than a stack may hold: refused with a line, no call.
    const int iTop = m_state.GetTop();
    EXPECT_EQ(0, pCount->Call(CLuaValueList(9000, CLuaValue(1))));
    EXPECT_EQ(0, pCount->GetResultCount());
    EXPECT_EQ((std::vector<std::string>{"Lua Err Message: too many arguments for the stack"}), m_sink.lines);
    EXPECT_EQ(iTop, m_state.GetTop());
}

// The handler is whatever the global "ErrorHandler" holds at the time of the
// call, so a script may replace it; many calls, failed or not, leave the stack level.
TEST_F(LuaStateTest, CallsUseTheCurrentGlobalErrorHandler)
{
    Run("function fail(n) if n % 2 == 1 then error('odd ' .. n, 0) end return n end");
    std::unique_ptr<CLuaFunction> pFail(m_state.GetFunction("fail"));
    ASSERT_NE(nullptr, pFail);
    const int iTop = m_state.GetTop();
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ(1, pFail->Call(CLuaValueList{CLuaValue(i)}));
        ASSERT_EQ(iTop, m_state.GetTop()) << i;
    }
    EXPECT_EQ(100u, m_sink.lines.size());
    EXPECT_EQ("Lua Err Message: odd 199", m_sink.lines.back());

    struct Case
    {
        const char* pcHandler;
        const char* pcLine;
    } aCases[] = {
        {"ErrorHandler = function(e) return 'caught: ' .. e end", "Lua Err Message: caught: odd 1"},
        {"ErrorHandler = function(e) return 7 end", "Lua Err Number: 7.000000"},
        {"ErrorHandler = nil", "Lua Err Message: error in error handling"},
    };
    for (const Case& c : aCases)
    {
        m_sink.lines.clear();
        Run(c.pcHandler);
        EXPECT_EQ(1, pFail->Call(CLuaValueList{CLuaValue(1)})) << c.pcHandler;
        EXPECT_EQ(std::vector<std::string>{c.pcLine}, m_sink.lines) << c.pcHandler;
        EXPECT_EQ(iTop, m_state.GetTop()) << c.pcHandler;
    }
}

TEST_F(LuaStateTest, TableFunctionsOnlyFromTablesAndOnlyFunctions)
{
    Run("sfx = { Init = function() return 1 end, Count = 3 }  notable = 5  text = 'abc'");
    const int iTop = m_state.GetTop();
    struct Case
    {
        const char* pcTable;
        const char* pcKey;
        bool bFound;
    } aCases[] = {
        {"sfx", "Init", true},      {"sfx", "Count", false}, {"sfx", "Missing", false},
        {"notable", "Init", false}, {"text", "len", false},  {"nothing", "Init", false},
    };
    for (const Case& c : aCases)
    {
        std::unique_ptr<CLuaFunction> p(m_state.GetTableFunction(c.pcTable, c.pcKey));
        EXPECT_EQ(c.bFound, p != nullptr) << c.pcTable << "." << c.pcKey;
        EXPECT_EQ(iTop, m_state.GetTop()) << c.pcTable << "." << c.pcKey;
    }
    EXPECT_EQ(nullptr, m_state.GetFunction("notable"));
    EXPECT_EQ(iTop, m_state.GetTop());

    // A raising __index is caught, not left to the panic handler.
    Run("trap = setmetatable({}, { __index = function() error('no', 0) end })");
    EXPECT_EQ(nullptr, m_state.GetTableFunction("trap", "x").get());
    EXPECT_EQ((std::vector<std::string>{"Lua Err Message: no"}), m_sink.lines);
    EXPECT_EQ(iTop, m_state.GetTop());
}

TEST_F(LuaStateTest, ValuesStringsAndTableReferences)
{
    lua_State* L = m_state.GetLuaState();
    lua_pushlstring(L, "ab\0cd", 5);
    lua_setglobal(L, "zero");
    CLuaValue text;
    m_state.GetGlobal("zero", text);
    EXPECT_EQ(std::string("ab"), text.GetString()); // up to the zero byte
    m_state.Pop(1);

    Run("t = { n = 5 }");
    std::unique_ptr<CLuaValue> pFirst(new CLuaValue);
    m_state.GetGlobal("t", *pFirst);
    m_state.Pop(1);
    ASSERT_EQ(CLuaValue::TYPE_TABLE, pFirst->GetType());
    CLuaValue copy(*pFirst);
    ASSERT_NE(pFirst->GetRef(), copy.GetRef()); // an entry of its own
    pFirst.reset();
    Run("t = nil collectgarbage('collect')");
    copy.GetRef()->Push();
    lua_getfield(L, -1, "n");
    EXPECT_EQ(5, lua_tointeger(L, -1)); // alive through the copy
    lua_pop(L, 2);

    // A table read from a call's results cannot be pushed once its slot is gone.
    Run("function maketable() return {} end");
    std::unique_ptr<CLuaFunction> pMake(m_state.GetFunction("maketable"));
    ASSERT_EQ(1, pMake->CallNoArgs());
    const int iTop = m_state.GetTop();
    m_state.PushValue(pMake->GetResults()[0]);
    EXPECT_TRUE(lua_isnil(L, -1));
    m_state.Pop(1);
    EXPECT_EQ(iTop, m_state.GetTop());

    CLuaValue number;
    number = uint16_t(9);
    m_state.SetGlobal("nine", number);
    CLuaValue back;
    m_state.GetGlobal("nine", back);
    m_state.Pop(1);
    EXPECT_EQ(9.0, back.GetNumber());
    EXPECT_EQ(&m_state, CLuaState::FromLuaState(L));
}

TEST_F(LuaStateTest, CompileErrorsGiveNoHandleAndALine)
{
    EXPECT_EQ(nullptr, m_state.LoadBuffer("broken", "function (").get());
    ASSERT_EQ(1u, m_sink.lines.size());
    EXPECT_NE(std::string::npos, m_sink.lines[0].find("broken"));
}

// Light userdata reach a C function as the very pointers.
std::vector<void*> s_seen;
int Seen(lua_State* L)
{
    for (int i = 1; i <= lua_gettop(L); ++i)
        s_seen.push_back(lua_islightuserdata(L, i) ? lua_touserdata(L, i) : nullptr);
    return 0;
}

TEST_F(LuaStateTest, PointersArriveAsLightUserdata)
{
    m_state.RegisterFunction("Seen", Seen);
    Run("function pass(a, b) Seen(a, b) end");
    int i = 0, j = 0;
    std::unique_ptr<CLuaFunction> p(m_state.GetFunction("pass"));
    s_seen.clear();
    p->Call(CLuaValueList{CLuaValue(&i), CLuaValue(&j)});
    EXPECT_EQ((std::vector<void*>{&i, &j}), s_seen);
}

// Every call has a budget of time: a script that never returns is ended with
// one line naming the script and the function, the call fails as a script
// error does, and the state goes on serving calls.
class LuaCallBudget : public LuaStateTest
{
protected:
    void SetUp() override { CLuaState::SetCallBudget(0.2); }
    void TearDown() override { CLuaState::SetCallBudget(CLuaState::DEFAULT_CALL_BUDGET); }
    void Load(const char* pcText)
    {
        std::unique_ptr<CLuaFunction> pChunk(m_state.LoadBuffer("budget_test.es", pcText));
        ASSERT_NE(nullptr, pChunk);
        pChunk->CallNoArgs();
        ASSERT_TRUE(m_sink.lines.empty()) << m_sink.lines[0];
    }
};

TEST_F(LuaCallBudget, EndlessCallsEndWithALineNamingScriptAndFunction)
{
    Load("function spin(a) while true do end end\n"
         "function stubborn() while true do pcall(function() while true do end end) end end\n"
         "function inner() local co = coroutine.create(function() while true do end end)\n"
         "  while true do coroutine.resume(co) end end\n"
         "function fresh() while true do coroutine.resume(coroutine.create(function() while true do end "
         "end)) end end\n"
         "function ok(a) local n = 0 for i = 1, 1000 do n = n + i end return a + n end\n"
         "T = { spin = spin }");
    const char* const apcNames[] = {"spin", "stubborn", "inner", "fresh"};
    std::unique_ptr<CLuaFunction> pOk = m_state.GetFunction("ok");
    ASSERT_NE(nullptr, pOk);
    const int iTop = m_state.GetTop();
    for (const char* pcName : apcNames)
    {
        m_sink.lines.clear();
        std::unique_ptr<CLuaFunction> p = m_state.GetFunction(pcName);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(1, p->Call(CLuaValueList{CLuaValue(1)})) << pcName;
        EXPECT_TRUE(p->Failed()) << pcName;
        ASSERT_EQ(1u, m_sink.lines.size()) << pcName;
        EXPECT_EQ("Lua Err Message: script budget_test.es, function " + std::string(pcName) +
                      ": ended past its budget of 0.2 s",
                  m_sink.lines[0]);
        EXPECT_EQ(iTop, m_state.GetTop()) << pcName;
        // The state serves the next call as before.
        EXPECT_EQ(1, pOk->Call(CLuaValueList{CLuaValue(2)})) << pcName;
        EXPECT_FALSE(pOk->Failed()) << pcName;
        EXPECT_EQ(500502.0, pOk->GetResults()[0].GetNumber()) << pcName;
    }
    // A handle taken from a table names itself by both.
    m_sink.lines.clear();
    std::unique_ptr<CLuaFunction> pTable(m_state.GetTableFunction("T", "spin"));
    ASSERT_NE(nullptr, pTable);
    pTable->CallNoArgs();
    ASSERT_EQ(1u, m_sink.lines.size());
    EXPECT_NE(std::string::npos, m_sink.lines[0].find("function T.spin: ended")) << m_sink.lines[0];
}

// A script's main chunk has the budget too.
TEST_F(LuaCallBudget, EndlessMainChunkIsEnded)
{
    std::unique_ptr<CLuaFunction> pChunk(m_state.LoadBuffer("@room.es", "x = 1 while true do end"));
    ASSERT_NE(nullptr, pChunk);
    pChunk->CallNoArgs();
    EXPECT_TRUE(pChunk->Failed());
    ASSERT_EQ(1u, m_sink.lines.size());
    EXPECT_EQ("Lua Err Message: script room.es, function main chunk: ended past its budget of 0.2 s",
              m_sink.lines[0]);
}

// A call made by a native function from within a script runs in the budget of
// the outermost call, which both lines name; both calls fail.
CLuaState* s_pNested = nullptr;
bool s_bInnerFailed = false;
int CallSpin(lua_State*)
{
    std::unique_ptr<CLuaFunction> p = s_pNested->GetFunction("spin");
    p->CallNoArgs();
    s_bInnerFailed = p->Failed();
    return 0;
}

TEST_F(LuaCallBudget, NestedCallsShareTheOutermostBudget)
{
    s_pNested = &m_state;
    m_state.RegisterFunction("CallSpin", CallSpin);
    Load("function spin() while true do end end\n"
         "function outer() CallSpin() while true do end end");
    std::unique_ptr<CLuaFunction> p = m_state.GetFunction("outer");
    s_bInnerFailed = false;
    p->CallNoArgs();
    EXPECT_TRUE(s_bInnerFailed);
    EXPECT_TRUE(p->Failed());
    ASSERT_EQ(2u, m_sink.lines.size());
    for (const std::string& sLine : m_sink.lines)
        EXPECT_EQ("Lua Err Message: script budget_test.es, function outer: ended past its budget of 0.2 s",
                  sLine);
}

// No budget: 0 or less; a stage state cannot replace the hook that keeps it.
TEST_F(LuaCallBudget, ZeroMeansNoLimitAndStagesCannotUnhook)
{
    CLuaState::SetCallBudget(-3);
    EXPECT_EQ(0.0, CLuaState::GetCallBudget());
    CLuaState::SetCallBudget(2.5);
    EXPECT_EQ(2.5, CLuaState::GetCallBudget());
    Load("assert(type(debug.sethook) == 'function')");
    Nx::OpenStageSafety(m_state.GetLuaState());
    Load("assert(debug.sethook == nil) assert(debug.gethook ~= nil)");
}
} // namespace
