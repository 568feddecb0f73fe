// The Lua 5.1 layer under the client's scripts: a state with the standard
// libraries as the client changes them (ScriptEnvironment.h), the global
// "ErrorHandler", a panic box and a message sink; tagged script
// values; registry references that keep a value alive; handles on script
// functions that call them under protection and keep their results.
//
// Every call into a script has a budget of time (SetCallBudget; the settings
// script sets it): a count hook looks at a steady clock every few thousand
// instructions, and past the budget the call is ended with an error naming
// the script and the function, as a script error ends it, so a script that
// never returns cannot hang the client. Time spent in native functions is
// counted but not interrupted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace Nx
{
class CLuaState;

// Receives one message line: a compile error or a failed call's error text.
class CLuaEventHandler
{
public:
    virtual ~CLuaEventHandler() {}
    virtual void OnMessage(const char* pcText) = 0;
};

// Writes each message and an end of line to standard output.
class CLuaEventHandlerDefault : public CLuaEventHandler
{
public:
    void OnMessage(const char* pcText) override;
};

// A value kept in the Lua registry under the reference's own address: the
// reference must not move, and a copy gets an entry of its own.
class CLuaRef
{
public:
    // A reference to the value at that stack index; the stack is left as found.
    CLuaRef(CLuaState* pOwner, int iIndex);
    CLuaRef(const CLuaRef& other);
    CLuaRef& operator=(const CLuaRef&) = delete;
    ~CLuaRef();

    // Pushes the value; the new stack height.
    int Push();
    // Drops the registry entry.
    void Release();
    int GetType() const { return m_iType; }
    CLuaState* GetOwner() const { return m_pOwner; }

private:
    CLuaState* m_pOwner;
    int m_iType = -1;
    int m_iTop = 0;
};

// Keeps a referenced value on the stack for the length of a block.
class CLuaStackValue
{
public:
    CLuaStackValue(CLuaState* pOwner, CLuaRef& ref, bool bOwns);
    CLuaStackValue(const CLuaStackValue&) = delete;
    CLuaStackValue& operator=(const CLuaStackValue&) = delete;
    // Removes exactly the slot it pushed, when it owns it.
    ~CLuaStackValue();
    int GetType() const { return m_iType; }
    int GetIndex() const { return m_iIndex; }

private:
    CLuaState* m_pOwner;
    int m_iType;
    int m_iIndex;
    bool m_bOwns;
};

// A tagged script value. Strings are owned copies, tables owned references;
// functions, userdata and threads keep only their type and stack index.
class CLuaValue
{
public:
    enum
    {
        TYPE_NONE = -1,
        TYPE_NIL = 0,
        TYPE_BOOLEAN = 1,
        TYPE_LIGHTUSERDATA = 2,
        TYPE_NUMBER = 3,
        TYPE_STRING = 4,
        TYPE_TABLE = 5,
        TYPE_FUNCTION = 6,
        TYPE_USERDATA = 7,
        TYPE_THREAD = 8,
    };

    CLuaValue() {}
    CLuaValue(void* p) { *this = p; }
    CLuaValue(int i) { *this = i; }
    CLuaValue(const CLuaValue& other) { CopyFrom(other); }
    CLuaValue& operator=(const CLuaValue& other);
    ~CLuaValue() { Free(); }

    // Frees the payload; nil afterwards.
    void Clear();
    CLuaValue& operator=(void* p);
    CLuaValue& operator=(const char* pc);
    CLuaValue& operator=(float f);
    CLuaValue& operator=(double d);
    CLuaValue& operator=(uint32_t u);
    CLuaValue& operator=(int i);
    CLuaValue& operator=(uint16_t u);
    CLuaValue& operator=(int16_t i);
    CLuaValue& operator=(bool b);

    int GetType() const { return m_iType; }
    int GetIndex() const { return m_iIndex; }
    // True with the flag when the value is a boolean.
    bool GetBool(bool& rbOut) const;
    void* GetPointer() const { return m_iType == TYPE_LIGHTUSERDATA ? m_payload.p : nullptr; }
    double GetNumber() const { return m_iType == TYPE_NUMBER ? m_payload.d : 0.0; }
    // Empty for anything but a string.
    const char* GetString() const { return m_iType == TYPE_STRING ? m_pString->c_str() : ""; }
    CLuaRef* GetRef() const { return m_iType == TYPE_TABLE ? m_pRef.get() : nullptr; }

private:
    friend class CLuaState;
    void Free()
    {
        m_pString.reset();
        m_pRef.reset();
        m_payload = Payload{};
    }
    void CopyFrom(const CLuaValue& other);
    void SetNumber(double d);

    int m_iType = TYPE_NONE;
    int m_iIndex = 0;
    union Payload
    {
        bool b;
        void* p;
        double d;
    } m_payload = {};
    // The owned payloads, beside the union: set only for their type.
    std::unique_ptr<std::string> m_pString;
    std::unique_ptr<CLuaRef> m_pRef;
};

typedef std::vector<CLuaValue> CLuaValueList;

// A handle on a script function: a protected call with the global
// "ErrorHandler" as message handler, all results kept.
class CLuaFunction : public CLuaRef
{
public:
    enum
    {
        RESULT_SLOTS = 10,
        LUA_NOREF_SLOT = -2,
    };

    CLuaFunction(CLuaState* pOwner, int iIndex);
    CLuaFunction(const CLuaFunction&) = delete;
    ~CLuaFunction();

    // The number of values the call left (1, its error value, after a failure;
    // only the first RESULT_SLOTS are kept). The error text goes to the sink as
    // "Lua Err Message: ..." / "Lua Err Number: %f"; the stack is left as found.
    int Call(const CLuaValueList& arguments);
    int CallNoArgs() { return Call(CLuaValueList()); }
    const CLuaValueList& GetResults() const { return m_results; }
    int GetResultCount() const { return m_iResultCount; }
    // The last call raised an error: its one result is the error value.
    bool Failed() const { return m_bFailed; }
    // The name the handle was taken by ("Update", "table.key", "main chunk"),
    // which a call ended by its budget names.
    const std::string& GetName() const { return m_sName; }

private:
    friend class CLuaState;
    // The function once more under an integer key, which a call reaches
    // faster than the entry under the handle's address.
    int m_iSlot = LUA_NOREF_SLOT;
    int m_iResultCount = 0;
    bool m_bFailed = false;
    CLuaValueList m_results = CLuaValueList(RESULT_SLOTS);
    std::string m_sName;
};

class CLuaState
{
public:
    CLuaState();
    CLuaState(const CLuaState&) = delete;
    CLuaState& operator=(const CLuaState&) = delete;
    ~CLuaState();

    lua_State* GetLuaState() const { return m_pState; }
    void ReportMessage(const char* pcText);
    // Replaces the sink with one the caller keeps alive while the state
    // reports (null: no sink), or with one the state owns.
    void SetMessageSink(CLuaEventHandler* pSink);
    void SetMessageSink(std::unique_ptr<CLuaEventHandler> pSink);
    // The new stack height.
    int Pop(int n);
    int GetTop() const;
    int RegisterFunction(const char* pcName, int (*pfnFunction)(lua_State*));

    void GetValue(int iIndex, CLuaValue& rValue);
    void PushValue(const CLuaValue& value);
    void PushValues(const CLuaValueList& values);
    // Each leaves the value read on the stack and gives the stack height. A
    // metamethod of the globals that raises is caught: the read gives nil, the
    // write does not happen, and the error goes to the sink.
    int GetGlobal(const char* pcName, CLuaValue& rValue);
    int SetGlobal(const char* pcName, const CLuaValue& value);
    // A global that is not a table gives nil rather than a Lua error.
    int GetTableField(const char* pcTable, const char* pcKey, CLuaValue& rValue);
    // A new handle, or null; the stack is left as found.
    std::unique_ptr<CLuaFunction> GetFunction(const char* pcName);
    // New handles owned by the caller, or null. Null also when the global is
    // not a table (where indexing it would end the process from Lua's panic
    // handler).
    std::unique_ptr<CLuaFunction> GetTableFunction(const char* pcTable, const char* pcKey);
    // Compiles the text up to its first zero byte; a failure's message goes to
    // standard error (no line end) and the sink. Precompiled chunks are refused
    // unless the script-file settings allow them (ScriptFile.h).
    std::unique_ptr<CLuaFunction> LoadBuffer(const char* pcChunkName, const char* pcText);
    // The state that owns the Lua state, or null.
    static CLuaState* FromLuaState(lua_State* pState);
    // The global "ErrorHandler", read raw through a name interned once: a
    // call pushes it every time.
    void PushErrorHandler();

    // The time one call into a script of any state may take, nested calls
    // included, before it is ended; 0 or less for no limit.
    static constexpr double DEFAULT_CALL_BUDGET = 5.0;
    static void SetCallBudget(double dSeconds);
    static double GetCallBudget();

private:
    friend class CLuaFunction;
    std::unique_ptr<CLuaFunction> FunctionOnTop(const char* pcName);
    // GetValue for an index known to be absolute.
    void ReadValue(int iAbsolute, CLuaValue& rValue);
    // PushValue that tells how many values it pushed (none and threads: 0).
    int PushArgument(const CLuaValue& value);
    // Pushes the global, or nil when reading it raised (reported).
    void PushGlobal(const char* pcName);
    // Replaces the table on top by its field, or nil when indexing raised (reported).
    void IndexTop(const char* pcKey);
    // Reports the error value on top as "Lua Err Message: ..." and pops it.
    void ReportProtectedError();

    lua_State* m_pState = nullptr;
    // The sink reported to: the owned one or a lent one.
    CLuaEventHandler* m_pSink = nullptr;
    std::unique_ptr<CLuaEventHandler> m_pOwnedSink;
    int m_iHandlerName = 0;
};
} // namespace Nx
