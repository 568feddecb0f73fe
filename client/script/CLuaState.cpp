/*
 * Wraps one Lua 5.1 state with C++ handles on its values. CLuaRef keeps a value alive in the
 * registry under the handle's own address, and CLuaFunction adds an integer registry slot for its
 * function. CLuaValue is a copy of a stack value: numbers, booleans, pointers and strings by
 * value, tables through a CLuaRef, and other types only by the stack index they were read from.
 * CLuaFunction::Call pushes the error handler, the function and the arguments, runs a protected
 * call under a per-thread time budget enforced by a count hook, reads back up to RESULT_SLOTS
 * results, reports failures to the state's message sink and restores the stack. Global reads and
 * writes go through protected calls whenever the globals table has a metatable.
 */
#include "script/CLuaState.h"

#include "script/ScriptEnvironment.h"
#include "script/ScriptFile.h"

#include "Utility/TUtReport.h"
#include "platform/MessageBox.h"

// The Lua 5.1 headers carry no C linkage guard of their own, so without this block the C++ names
// would not match the library's symbols.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace Nx
{
namespace
{
// The name under which ErrorHandler is registered as a global; the constructor also interns it in
// the registry so each call fetches the handler by an integer slot.
const char* const ERROR_HANDLER = "ErrorHandler";

// Gives back the error value it was handed, so a failed call reports exactly
// what was raised.
int ErrorHandler(lua_State* L)
{
    // Drops anything but the error value, which becomes the one value the failed pcall leaves in
    // place of the function.
    lua_settop(L, 1);
    return 1;
}

// An error raised outside every protected call. Lua ends the process with
// exit code 1 after this returns.
int Panic(lua_State*)
{
    plat::ShowMessageBox("Lua", "Lua operate error");
    return 0;
}

// Indexes the table (argument 1) with the key (argument 2) under a protected
// call, so a raising __index metamethod cannot reach the panic handler.
int IndexTable(lua_State* L)
{
    lua_gettable(L, 1);
    return 1;
}

// table (1)[key (2)] = value (3), under a protected call for a raising __newindex.
int AssignTable(lua_State* L)
{
    lua_settable(L, 1);
    return 0;
}

// Pushes the global whose interned name sits in the registry under iNameRef,
// without metamethods.
inline void PushRawGlobal(lua_State* L, int iNameRef)
{
    // Both steps are raw: the name string comes from its registry slot and is replaced by the
    // global's value, so no metamethod on the globals table runs.
    lua_rawgeti(L, LUA_REGISTRYINDEX, iNameRef);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

int AbsoluteIndex(lua_State* L, int iIndex)
{
    // Pseudo-indices (registry, globals) are at or below LUA_REGISTRYINDEX and stay as they are;
    // with a top of 5, index -1 becomes 5 and -2 becomes 4.
    return (iIndex < 0 && iIndex > LUA_REGISTRYINDEX) ? lua_gettop(L) + iIndex + 1 : iIndex;
}
} // namespace

void CLuaEventHandlerDefault::OnMessage(const char* pcText)
{
    std::cout << pcText << std::endl;
}

// ---- CLuaRef

CLuaRef::CLuaRef(CLuaState* pOwner, int iIndex) : m_pOwner(pOwner)
{
    // The handle's address is its registry key, so each CLuaRef owns one entry; the value stays
    // reachable until Release clears it, and the stack is left as it was.
    lua_State* L = pOwner->GetLuaState();
    const int iAbsolute = AbsoluteIndex(L, iIndex);
    lua_pushlightuserdata(L, this);
    lua_pushvalue(L, iAbsolute);
    m_iType = lua_type(L, -1);
    lua_settable(L, LUA_REGISTRYINDEX);
}

// The copy gets its own entry, under its own address, holding the same value as the other's entry;
// for a table both entries refer to the one table.
CLuaRef::CLuaRef(const CLuaRef& other) : m_pOwner(other.m_pOwner)
{
    lua_State* L = m_pOwner->GetLuaState();
    lua_pushlightuserdata(L, this);
    lua_pushlightuserdata(L, const_cast<CLuaRef*>(&other));
    lua_gettable(L, LUA_REGISTRYINDEX);
    m_iType = lua_type(L, -1);
    lua_settable(L, LUA_REGISTRYINDEX);
}

CLuaRef::~CLuaRef()
{
    Release();
}

// Leaves the referenced value on top of the stack; the caller must pop it. m_iTop records the slot
// it landed in.
int CLuaRef::Push()
{
    lua_State* L = m_pOwner->GetLuaState();
    lua_pushlightuserdata(L, this);
    lua_rawget(L, LUA_REGISTRYINDEX);
    m_iTop = lua_gettop(L);
    return m_iTop;
}

// Setting the entry to nil lets the collector take the value; repeating it does no harm.
void CLuaRef::Release()
{
    lua_State* L = m_pOwner->GetLuaState();
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_settable(L, LUA_REGISTRYINDEX);
}

// ---- CLuaStackValue

CLuaStackValue::CLuaStackValue(CLuaState* pOwner, CLuaRef& ref, bool bOwns)
    : m_pOwner(pOwner), m_iIndex(ref.Push()), m_bOwns(bOwns)
{
    // The value was pushed by ref.Push, so m_iIndex is its stack slot; an owning value removes
    // that slot when destroyed, which moves every slot above it down by one.
    m_iType = lua_type(pOwner->GetLuaState(), m_iIndex);
}

CLuaStackValue::~CLuaStackValue()
{
    if (m_bOwns)
        lua_remove(m_pOwner->GetLuaState(), m_iIndex);
}

// ---- CLuaValue

void CLuaValue::CopyFrom(const CLuaValue& other)
{
    // Strings and tables get their own copies (a new string, a new registry entry); every other
    // type shares the payload union. The stack index is carried over as well.
    m_iType = other.m_iType;
    m_iIndex = other.m_iIndex;
    if (m_iType == TYPE_STRING)
        m_pString = std::make_unique<std::string>(*other.m_pString);
    else if (m_iType == TYPE_TABLE)
        m_pRef = std::make_unique<CLuaRef>(*other.m_pRef);
    else
        m_payload = other.m_payload;
}

CLuaValue& CLuaValue::operator=(const CLuaValue& other)
{
    // Without the guard Free would destroy the string or reference that CopyFrom is about to read.
    if (this != &other)
    {
        Free();
        CopyFrom(other);
    }
    return *this;
}

void CLuaValue::Clear()
{
    Free();
    m_iType = TYPE_NIL;
    m_iIndex = 0;
}

CLuaValue& CLuaValue::operator=(void* p)
{
    Clear();
    m_iType = TYPE_LIGHTUSERDATA;
    m_payload.p = p;
    return *this;
}

CLuaValue& CLuaValue::operator=(const char* pc)
{
    Clear();
    m_iType = TYPE_STRING;
    // A null text is stored as an empty string.
    m_pString = std::make_unique<std::string>(pc ? pc : "");
    return *this;
}

void CLuaValue::SetNumber(double d)
{
    Clear();
    m_iType = TYPE_NUMBER;
    m_payload.d = d;
}

CLuaValue& CLuaValue::operator=(float f)
{
    SetNumber(f);
    return *this;
}

CLuaValue& CLuaValue::operator=(double d)
{
    SetNumber(d);
    return *this;
}

// Every number overload stores a double; int, uint32_t and the 16-bit types convert to it exactly.
CLuaValue& CLuaValue::operator=(uint32_t u)
{
    SetNumber(u);
    return *this;
}

CLuaValue& CLuaValue::operator=(int i)
{
    SetNumber(i);
    return *this;
}

CLuaValue& CLuaValue::operator=(uint16_t u)
{
    SetNumber(u);
    return *this;
}

CLuaValue& CLuaValue::operator=(int16_t i)
{
    SetNumber(i);
    return *this;
}

CLuaValue& CLuaValue::operator=(bool b)
{
    Clear();
    m_iType = TYPE_BOOLEAN;
    m_payload.b = b;
    return *this;
}

bool CLuaValue::GetBool(bool& rbOut) const
{
    // Only a boolean answers: a number 1 gives false and leaves rbOut as it was.
    if (m_iType != TYPE_BOOLEAN)
        return false;
    rbOut = m_payload.b;
    return true;
}

// ---- CLuaFunction

CLuaFunction::CLuaFunction(CLuaState* pOwner, int iIndex) : CLuaRef(pOwner, iIndex)
{
    // Besides the base's address-keyed entry, the function is held in a luaL_ref slot whose
    // integer Call and the budget messages use; the base constructor's push and store leave the
    // stack unchanged, so iIndex still points at the function.
    lua_State* L = pOwner->GetLuaState();
    lua_pushvalue(L, AbsoluteIndex(L, iIndex));
    m_iSlot = luaL_ref(L, LUA_REGISTRYINDEX);
}

CLuaFunction::~CLuaFunction()
{
    // Frees the integer slot; the base destructor then clears the address-keyed entry.
    luaL_unref(GetOwner()->GetLuaState(), LUA_REGISTRYINDEX, m_iSlot);
}

inline void CLuaState::ReadValue(int iAbsolute, CLuaValue& rValue)
{
    lua_State* L = m_pState;
    // Free drops any string or reference the value held before.
    rValue.Free();
    // The slot is kept so PushArgument can later push a table, function or userdata from where it
    // was read.
    rValue.m_iIndex = iAbsolute;
    rValue.m_iType = lua_type(L, iAbsolute);
    switch (rValue.m_iType)
    {
    case LUA_TBOOLEAN:
        rValue.m_payload.b = lua_toboolean(L, rValue.m_iIndex) != 0;
        break;
    case LUA_TLIGHTUSERDATA:
        rValue.m_payload.p = lua_touserdata(L, rValue.m_iIndex);
        break;
    case LUA_TNUMBER:
        rValue.m_payload.d = lua_tonumber(L, rValue.m_iIndex);
        break;
    case LUA_TSTRING:
        // The text is copied because Lua's pointer stays valid only while the string is reachable.
        rValue.m_pString = std::make_unique<std::string>(lua_tostring(L, rValue.m_iIndex));
        break;
    case LUA_TTABLE:
        // A table gets a registry reference so it stays reachable after the stack slot is popped.
        rValue.m_pRef = std::make_unique<CLuaRef>(this, rValue.m_iIndex);
        break;
    // Nil, functions, full userdata and threads keep only their type and slot.
    default:
        break;
    }
}

namespace
{
// Instructions between two looks at the clock: about a tenth of a
// millisecond of a busy script.
constexpr int BUDGET_HOOK_COUNT = 4096;

// Seconds per outermost call, shared by every state and thread; 0 turns timing off.
std::atomic<double> g_dCallBudget{CLuaState::DEFAULT_CALL_BUDGET};

// The outermost script call running on this thread, whatever its state:
// nested calls run within its budget.
struct CallBudget
{
    std::chrono::steady_clock::time_point deadline;
    const CLuaFunction* pFunction = nullptr;
    int iSlot = 0; // the function's registry slot
    lua_State* pMain = nullptr;
};
// Points at the budget inside the CallBudgetScope of the outermost timed call on this thread, or
// null when none is timed.
thread_local CallBudget* t_pCallBudget = nullptr;

// The "script <source>, function <name>" of a budget's function.
std::string NameOfCall(lua_State* L, const CallBudget& budget)
{
    std::string sScript = "?";
    // With ">" lua_getinfo pops the function it inspects; the other branch pops the pushed value
    // itself.
    lua_rawgeti(L, LUA_REGISTRYINDEX, budget.iSlot);
    lua_Debug ar;
    // Only a leading '@' or '=' marker is dropped from the source name.
    if (lua_isfunction(L, -1) && lua_getinfo(L, ">S", &ar) && ar.source)
        sScript = ar.source[0] == '@' || ar.source[0] == '=' ? ar.source + 1 : ar.source;
    else
        lua_pop(L, 1);
    // A 200-character name becomes its first 117 characters plus "...", 120 in all.
    if (sScript.size() > 120)
        sScript = sScript.substr(0, 117) + "...";
    const std::string& sName = budget.pFunction->GetName();
    return "script " + sScript + ", function " + (sName.empty() ? "?" : sName);
}

// The count hook of every state (coroutines take it from the thread that
// makes them). Once the call's budget is spent it raises at every
// instruction, so a script that catches the error with pcall still ends.
void BudgetHook(lua_State* L, lua_Debug*)
{
    CallBudget* pBudget = t_pCallBudget;
    if (!pBudget)
    {
        if (lua_gethookcount(L) != BUDGET_HOOK_COUNT)
            lua_sethook(L, BudgetHook, LUA_MASKCOUNT, BUDGET_HOOK_COUNT);
        return;
    }
    if (std::chrono::steady_clock::now() < pBudget->deadline)
        return;
    // From here on the hook fires at every instruction, so each later instruction raises again.
    lua_sethook(L, BudgetHook, LUA_MASKCOUNT, 1);
    {
        // The text is pushed before the error is raised: lua_error jumps over
        // the destructors of whatever is alive here.
        char acBudget[32];
        // "%g" prints a budget of 2.5 as "2.5" and of 10 as "10".
        std::snprintf(acBudget, sizeof acBudget, "%g", g_dCallBudget.load());
        const std::string sText = NameOfCall(L, *pBudget) + ": ended past its budget of " + acBudget + " s";
        lua_pushstring(L, sText.c_str());
    }
    lua_error(L);
}

// Times the call when no other call is running on the thread, and puts the
// hook back to its usual count afterwards.
class CallBudgetScope
{
public:
    CallBudgetScope(lua_State* L, const CLuaFunction* pFunction, int iSlot)
    {
        const double dBudget = g_dCallBudget.load(std::memory_order_relaxed);
        // A nested call, or a budget of 0 or less, times nothing; the destructor then sees a
        // budget that is not its own and leaves everything alone.
        if (t_pCallBudget || dBudget <= 0)
            return;
        // The budget in seconds as a double becomes a steady_clock duration: 0.5 gives half a
        // second from now.
        m_budget.deadline = std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(dBudget));
        m_budget.pFunction = pFunction;
        m_budget.iSlot = iSlot;
        // Kept so the destructor can restore the hook count on this state.
        m_budget.pMain = L;
        t_pCallBudget = &m_budget;
    }
    CallBudgetScope(const CallBudgetScope&) = delete;
    CallBudgetScope& operator=(const CallBudgetScope&) = delete;
    ~CallBudgetScope()
    {
        if (t_pCallBudget != &m_budget)
            return;
        t_pCallBudget = nullptr;
        // Only the main state is restored here; a coroutine still at count 1 is put back by
        // BudgetHook the next time it fires with no call timed.
        if (lua_gethookcount(m_budget.pMain) != BUDGET_HOOK_COUNT)
            lua_sethook(m_budget.pMain, BudgetHook, LUA_MASKCOUNT, BUDGET_HOOK_COUNT);
    }

private:
    CallBudget m_budget;
};

// Reports the error line of a failed call: its string and number values, in
// order. Kept out of line so the call's usual path stays small.
__attribute__((noinline, cold)) void ReportCallError(CLuaState* pState, int iFirst, int iCount)
{
    lua_State* L = pState->GetLuaState();
    std::string sText;
    for (int i = 0; i < iCount; ++i)
    {
        const int iIndex = iFirst + i;
        const int iType = lua_type(L, iIndex);
        // Other error values, such as a table, add nothing; if none is a string or number, no line
        // is reported.
        if (iType != LUA_TSTRING && iType != LUA_TNUMBER)
            continue;
        if (!sText.empty())
            sText += "; ";
        if (iType == LUA_TSTRING)
            sText.append("Lua Err Message: ").append(lua_tostring(L, iIndex));
        else
        {
            char ac[64];
            // "%f" prints 3 as "Lua Err Number: 3.000000".
            std::snprintf(ac, sizeof ac, "Lua Err Number: %f", lua_tonumber(L, iIndex));
            sText += ac;
        }
    }
    if (!sText.empty())
        pState->ReportMessage(sText.c_str());
}
} // namespace

int CLuaFunction::Call(const CLuaValueList& arguments)
{
    CLuaState* pState = GetOwner();
    lua_State* L = pState->GetLuaState();
    // Reset first so the early return below reads as a failed call with no results.
    m_iResultCount = 0;
    m_bFailed = true;
    const int iBase = lua_gettop(L) + 1;
    // Lua keeps LUA_MINSTACK slots above the base of every frame, so only a
    // deep stack or a long argument list needs the check.
    const size_t uNeeded = arguments.size() + 2;
    // The first test skips lua_checkstack whenever the current depth plus the handler, the
    // function and the arguments fits in the guaranteed slots.
    if (size_t(iBase - 1) + uNeeded > size_t(LUA_MINSTACK) &&
        (uNeeded > size_t(LUAI_MAXCSTACK) || !lua_checkstack(L, int(uNeeded))))
    {
        pState->ReportMessage("Lua Err Message: too many arguments for the stack");
        return 0;
    }
    // The handler lands at iBase and the function at iBase + 1; lua_pcall's last argument points
    // at the handler.
    PushRawGlobal(L, pState->m_iHandlerName);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_iSlot);
    // Counted here rather than read back: none and thread values push nothing.
    int iArguments = 0;
    for (const CLuaValue& argument : arguments)
        if (argument.GetType() == CLuaValue::TYPE_LIGHTUSERDATA)
        {
            lua_pushlightuserdata(L, argument.GetPointer()); // the effects' usual case
            ++iArguments;
        }
        else
            iArguments += pState->PushArgument(argument);
    int iStatus;
    {
        CallBudgetScope budget(L, this, m_iSlot);
        iStatus = lua_pcall(L, iArguments, LUA_MULTRET, iBase);
    }
    m_bFailed = iStatus != 0;
    // Results start where the function was: with iBase 4 and three returned values the top is 7,
    // giving 3; a failure leaves the handler's single value, giving 1.
    m_iResultCount = lua_gettop(L) - iBase;
    const int iKept = m_iResultCount < RESULT_SLOTS ? m_iResultCount : int(RESULT_SLOTS);
    for (int i = 0; i < iKept; ++i)
        pState->ReadValue(iBase + 1 + i, m_results[size_t(i)]);
    if (iStatus != 0)
        ReportCallError(pState, iBase + 1, m_iResultCount);
    // Removes the handler and every result, leaving the stack as it was before the call.
    lua_settop(L, iBase - 1);
    return m_iResultCount;
}

// ---- CLuaState

CLuaState::CLuaState()
{
    m_pState = luaL_newstate();
    lua_atpanic(m_pState, Panic);
    SetScriptPlatform(m_pState);
    luaL_openlibs(m_pState);
    OpenScriptLoaders(m_pState);
    // Maps the raw state to this object in the registry so FromLuaState can find it from a C
    // function that only has the lua_State.
    lua_pushlightuserdata(m_pState, m_pState);
    lua_pushlightuserdata(m_pState, this);
    lua_settable(m_pState, LUA_REGISTRYINDEX);
    RegisterFunction(ERROR_HANDLER, ErrorHandler);
    lua_pushstring(m_pState, ERROR_HANDLER);
    // The interned name lets Call fetch the handler with two raw gets instead of a lookup by C
    // string.
    m_iHandlerName = luaL_ref(m_pState, LUA_REGISTRYINDEX);
    m_pOwnedSink = std::make_unique<CLuaEventHandlerDefault>();
    m_pSink = m_pOwnedSink.get();
    // Every state gets the hook from its start, so a timed call can be stopped at any later point.
    lua_sethook(m_pState, BudgetHook, LUA_MASKCOUNT, BUDGET_HOOK_COUNT);
}

void CLuaState::SetCallBudget(double dSeconds)
{
    // Zero, negative and NaN budgets are all stored as 0, which turns timing off; the value is
    // read at the start of each outermost call.
    g_dCallBudget.store(dSeconds > 0 ? dSeconds : 0);
}

double CLuaState::GetCallBudget()
{
    return g_dCallBudget.load();
}

void CLuaState::PushErrorHandler()
{
    PushRawGlobal(m_pState, m_iHandlerName);
}

CLuaState::~CLuaState()
{
    // No report reaches the sink once the state is closing.
    m_pSink = nullptr;
    m_pOwnedSink.reset();
    lua_close(m_pState);
}

void CLuaState::ReportMessage(const char* pcText)
{
    if (m_pSink)
        m_pSink->OnMessage(pcText);
}

void CLuaState::SetMessageSink(CLuaEventHandler* pSink)
{
    // The caller keeps ownership of a sink passed this way; an owned sink is released unless it is
    // this same one, and null silences reports.
    m_pSink = pSink;
    if (m_pOwnedSink.get() != pSink)
        m_pOwnedSink.reset();
}

void CLuaState::SetMessageSink(std::unique_ptr<CLuaEventHandler> pSink)
{
    m_pOwnedSink = std::move(pSink);
    m_pSink = m_pOwnedSink.get();
}

int CLuaState::Pop(int n)
{
    // Returns the top after popping.
    lua_pop(m_pState, n);
    return lua_gettop(m_pState);
}

int CLuaState::GetTop() const
{
    return lua_gettop(m_pState);
}

int CLuaState::RegisterFunction(const char* pcName, int (*pfnFunction)(lua_State*))
{
    lua_pushcfunction(m_pState, pfnFunction);
    lua_setglobal(m_pState, pcName);
    // lua_setglobal pops the function, so the returned top is the one before the call.
    return lua_gettop(m_pState);
}

void CLuaState::GetValue(int iIndex, CLuaValue& rValue)
{
    ReadValue(AbsoluteIndex(m_pState, iIndex), rValue);
}

void CLuaState::PushValue(const CLuaValue& value)
{
    PushArgument(value);
}

int CLuaState::PushArgument(const CLuaValue& value)
{
    lua_State* L = m_pState;
    // Returns how many values were pushed; the type codes are Lua's own, so none and thread values
    // fall to the default and push nothing.
    switch (value.m_iType)
    {
    case CLuaValue::TYPE_LIGHTUSERDATA:
        lua_pushlightuserdata(L, value.m_payload.p);
        return 1;
    case CLuaValue::TYPE_NIL:
        lua_pushnil(L);
        return 1;
    case CLuaValue::TYPE_BOOLEAN:
        lua_pushboolean(L, value.m_payload.b);
        return 1;
    case CLuaValue::TYPE_NUMBER:
        lua_pushnumber(L, value.m_payload.d);
        return 1;
    case CLuaValue::TYPE_STRING:
        lua_pushstring(L, value.m_pString->c_str());
        return 1;
    case CLuaValue::TYPE_TABLE:
    case CLuaValue::TYPE_FUNCTION:
    case CLuaValue::TYPE_USERDATA:
        // The slot it was read from; a slot that is gone gives nil, never
        // whatever lies below the stack.
        if (value.m_iIndex > 0 && value.m_iIndex <= lua_gettop(L))
            lua_pushvalue(L, value.m_iIndex);
        else
            lua_pushnil(L);
        return 1;
    default:
        return 0;
    }
}

void CLuaState::PushValues(const CLuaValueList& values)
{
    for (const CLuaValue& value : values)
        PushValue(value);
}

void CLuaState::ReportProtectedError()
{
    lua_State* L = m_pState;
    // A non-string error value, such as a table, is reported with empty text; the value is popped
    // either way.
    const char* pcText = lua_tostring(L, -1);
    ReportMessage((std::string("Lua Err Message: ") + (pcText ? pcText : "")).c_str());
    lua_pop(L, 1);
}

void CLuaState::IndexTop(const char* pcKey)
{
    lua_State* L = m_pState;
    // The table on top is moved under IndexTable, and the key goes above it, so the protected call
    // leaves one value: the field, or the error.
    lua_pushcfunction(L, IndexTable);
    lua_insert(L, -2);
    lua_pushstring(L, pcKey);
    if (lua_pcall(L, 2, 1, 0) != 0)
    {
        ReportProtectedError();
        // Nil replaces the popped error, so the caller always finds exactly one value on top.
        lua_pushnil(L);
    }
}

void CLuaState::PushGlobal(const char* pcName)
{
    lua_State* L = m_pState;
    // Without a metatable on the globals the read cannot raise.
    if (!lua_getmetatable(L, LUA_GLOBALSINDEX))
    {
        lua_getfield(L, LUA_GLOBALSINDEX, pcName);
        return;
    }
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    IndexTop(pcName);
}

int CLuaState::GetGlobal(const char* pcName, CLuaValue& rValue)
{
    PushGlobal(pcName);
    GetValue(-1, rValue);
    return lua_gettop(m_pState);
}

int CLuaState::SetGlobal(const char* pcName, const CLuaValue& value)
{
    lua_State* L = m_pState;
    // With a metatable the stack becomes AssignTable, the globals, the name and the value,
    // consumed by a protected call; without one lua_setfield pops the value. Both paths return the
    // top from before.
    const bool bGuarded = lua_getmetatable(L, LUA_GLOBALSINDEX) != 0;
    if (bGuarded)
    {
        lua_pop(L, 1);
        lua_pushcfunction(L, AssignTable);
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_pushstring(L, pcName);
    }
    const int iBefore = lua_gettop(L);
    PushValue(value);
    if (lua_gettop(L) == iBefore)
        lua_pushnil(L); // none pushes nothing
    if (!bGuarded)
        lua_setfield(L, LUA_GLOBALSINDEX, pcName);
    else if (lua_pcall(L, 3, 0, 0) != 0)
        ReportProtectedError();
    return lua_gettop(L);
}

int CLuaState::GetTableField(const char* pcTable, const char* pcKey, CLuaValue& rValue)
{
    lua_State* L = m_pState;
    PushGlobal(pcTable);
    // A global that is not a table yields nil without being indexed.
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    else
        IndexTop(pcKey);
    // The value stays on top of the stack; the returned top lets the caller pop it, as GetGlobal's
    // callers must too.
    GetValue(-1, rValue);
    return lua_gettop(L);
}

std::unique_ptr<CLuaFunction> CLuaState::FunctionOnTop(const char* pcName)
{
    // The top is popped whether or not it is a function; a non-function yields null.
    std::unique_ptr<CLuaFunction> pFunction =
        lua_isfunction(m_pState, -1) ? std::make_unique<CLuaFunction>(this, -1) : nullptr;
    lua_pop(m_pState, 1);
    if (pFunction && pcName)
        pFunction->m_sName = pcName;
    return pFunction;
}

std::unique_ptr<CLuaFunction> CLuaState::GetFunction(const char* pcName)
{
    PushGlobal(pcName);
    return FunctionOnTop(pcName);
}

std::unique_ptr<CLuaFunction> CLuaState::GetTableFunction(const char* pcTable, const char* pcKey)
{
    CLuaValue field;
    GetTableField(pcTable, pcKey, field);
    // FunctionOnTop pops the field GetTableField left; null parts of the name show as "?".
    return FunctionOnTop((std::string(pcTable ? pcTable : "?") + "." + (pcKey ? pcKey : "?")).c_str());
}

std::unique_ptr<CLuaFunction> CLuaState::LoadBuffer(const char* pcChunkName, const char* pcText)
{
    lua_State* L = m_pState;
    if (!pcText)
        pcText = "";
    std::string sMessage;
    // Both the check and the load see the text only up to its first zero byte.
    if (IsPrecompiledChunk(pcText, std::strlen(pcText)) && !GetScriptFileSettings().bAllowPrecompiled)
    {
        // Lua 5.1 does not check precompiled chunks: a crafted one breaks memory safety.
        sMessage = std::string("cannot load ") + (pcChunkName ? pcChunkName : "?") +
                   ": precompiled chunks are not allowed";
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CLuaState::LoadBuffer", "%s",
                  sMessage.c_str());
        std::fprintf(stderr, "%s", sMessage.c_str());
        ReportMessage(sMessage.c_str());
        return nullptr;
    }
    // On success the compiled chunk is on top and becomes a function named "main chunk"; on
    // failure the message is there instead, printed, reported to the sink and popped.
    if (luaL_loadbuffer(L, pcText, std::strlen(pcText), pcChunkName) == 0)
        return FunctionOnTop("main chunk");
    const char* pcMessage = lua_tostring(L, -1);
    sMessage = pcMessage ? pcMessage : "";
    std::fprintf(stderr, "%s", sMessage.c_str());
    ReportMessage(sMessage.c_str());
    lua_pop(L, 1);
    return nullptr;
}

CLuaState* CLuaState::FromLuaState(lua_State* pState)
{
    lua_pushlightuserdata(pState, pState);
    lua_gettable(pState, LUA_REGISTRYINDEX);
    // Any lua_State not registered by a CLuaState constructor, a coroutine's included, finds nil
    // here and gives null.
    CLuaState* pOwner = static_cast<CLuaState*>(lua_touserdata(pState, -1));
    lua_pop(pState, 1);
    return pOwner;
}
} // namespace Nx
