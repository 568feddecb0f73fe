// The rules every generated script package follows, on a small class of the
// tests' own (ConventionProbe.h): argument checks and conversions, overload
// chains, the raised texts, ownership and collection, const objects, a second
// registration of a class and the script's own keys on an object.
#include "BareLua.h"
#include "ConventionProbe.h"

#include "script/BindingSupport.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <cmath>
#include <cstdint>
#include <limits>

// Entry points of the probe package: the plain opener, a second opener that registers Probe again
// with some of its functions replaced, and the luaopen_ form that Lua's loaders call.
int tolua_ConventionProbe_open(lua_State* L);
int tolua_ConventionProbeAgain_open(lua_State* L);
int luaopen_ConventionProbe(lua_State* L);

namespace
{
using ClientTest::BareLua;

// Lua puts the place of the call before a raised text.
const std::string kRaised = "error: [string \"test\"]:1: ";

// Each test gets a state with the probe package and the global p, bound to the fixture's own
// Probe.
class BindingConventions : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_lua.Open(tolua_ConventionProbe_open));
        // An engine-owned object, as the packages hand them out: not owned.
        tolua_pushusertype(m_lua.L(), &m_probe, "Probe");
        lua_setglobal(m_lua.L(), "p");
        // The counters are zeroed after m_probe is constructed, so they count only objects made
        // during the test.
        Probe::s_iBuilt = 0;
        Probe::s_iDestroyed = 0;
    }

    // Declared before the state, so the state closes first and p never outlives its native object.
    Probe m_probe;
    BareLua m_lua;
};

TEST_F(BindingConventions, ArgumentChecksByParameterType)
{
    // Cases run in order in one state, so p.x set to 5 in one case stays 5 for later ones.
    // Refusals number arguments with self as #1, and an absent argument shows as '[no object]'.
    // TakeDefault gives 307 without its second argument and 304 with 4, so the default fills that
    // place.
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"nil for a pointer gives null", "return p:TakePointer(nil)", "-1"},
        {"an object for a pointer", "p.x = 5 return p:TakePointer(p)", "5"},
        {"nil for a reference is refused", "return p:TakeReference(nil)",
         kRaised + "error in function 'TakeReference'.\n     argument #2 is 'nil'; 'value' expected.\n"},
        {"a number for a reference is refused", "return p:TakeReference(3)",
         kRaised +
             "error in function 'TakeReference'.\n     argument #2 is 'number'; 'const Probe' expected.\n"},
        {"a numeric string passes as an integer", "return p:TakeInteger('12')", "12"},
        {"a non-numeric string is refused as an integer", "return p:TakeInteger('twelve')",
         kRaised + "error in function 'TakeInteger'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"an integer is truncated toward zero", "return p:TakeInteger(-2.9)", "-2"},
        {"a number passes as text", "return p:TakeText(12)", "12"},
        {"nil for a C string gives null", "return p:TakeText(nil)", "(null)"},
        {"nil for a text object gives an empty text", "return p:TakeString(nil)", "[]"},
        {"a table is refused as text", "return p:TakeString({})",
         kRaised + "error in function 'TakeString'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"nil for a bool gives false", "return p:TakeBool(nil)", "false"},
        {"a bool is Lua truth", "return p:TakeBool(true)", "true"},
        {"a number is refused as a bool", "return p:TakeBool(1)",
         kRaised + "error in function 'TakeBool'.\n     argument #2 is 'number'; 'boolean' expected.\n"},
        {"an absent default", "return p:TakeDefault(3)", "307"},
        {"a given default", "return p:TakeDefault(3, 4)", "304"},
        {"an extra argument fails the signature", "return p:TakeInteger(1, 2)",
         kRaised +
             "error in function 'TakeInteger'.\n     argument #3 is 'number'; '[no object]' expected.\n"},
        {"a missing argument", "return p:TakeInteger()",
         kRaised +
             "error in function 'TakeInteger'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"a pointer result is the same script object", "return rawequal(p:Self(), p)", "true"},
        {"a null pointer result is nil", "return p:Nothing()", "nil"},
        {"a constant of the class", "return Probe.KIND_SMALL", "3"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, m_lua.Run(c.pcChunk)) << c.pcWhat;
}

TEST_F(BindingConventions, RaisedTextsInFull)
{
    // An argument failure names the Lua function, '.add' for the operator, while a null self of
    // that operator is reported as 'operator+'.
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        const char* pcError;
        bool bPlaced = true; // Lua names the place of a call, not of an assignment
    } aCases[] = {
        // Both overloads fail; the oldest one's first failed argument is named.
        {"overload chain", "p:Set('a', 1)",
         "error in function 'Set'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"overload chain, second argument", "p:Set(1, 'b')",
         "error in function 'Set'.\n     argument #3 is 'string'; 'number' expected.\n"},
        {"operator by its event name", "return Probe['.add'](p, 1)",
         "error in function '.add'.\n     argument #2 is 'number'; 'const Probe' expected.\n"},
        {"null self of a method", "return Probe.Peek(nil)", "invalid 'self' in function 'Peek'"},
        {"null self of an operator", "return Probe['.add'](nil, p)",
         "invalid 'self' in function 'operator+'"},
        {"null self of a field", "return Probe['.get'].x(nil)", "invalid 'self' in accessing variable 'x'"},
        {"null self of a field setter", "return Probe['.set'].x(nil, 1)",
         "invalid 'self' in accessing variable 'x'"},
        {"wrong value in a field", "p.x = 'abc'",
         "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n", false},
        {"nil in a field", "p.f = nil",
         "invalid type in variable assignment.\n     value is 'nil'; 'number' expected.\n", false},
    };
    // Assignment errors carry only "error: ", with no place of the call.
    for (const Case& c : aCases)
        EXPECT_EQ((c.bPlaced ? kRaised : "error: ") + c.pcError, m_lua.Run(c.pcChunk)) << c.pcWhat;
    // A refused field value leaves the field as it was.
    m_probe.x = 9;
    m_lua.Run("p.x = 'abc'");
    EXPECT_EQ(9, m_probe.x);
}

TEST_F(BindingConventions, OwnedObjectsAreCollectedAndOthersNever)
{
    // Every case but one makes a script-owned object, which must be gone after collection. The
    // pointer result is p itself and must not be destroyed either, so each difference is 0.
    struct Case
    {
        const char* pcWhat;
        const char* pcMake; // makes one object and drops every reference to it
        int iLive;          // objects still alive after collection
    } aCases[] = {
        {"class call", "local o = Probe(1)", 0},
        {"new_local", "local o = Probe:new_local(1)", 0},
        {"new_local without arguments", "local o = Probe:new_local()", 0},
        {"by-value result", "local o = p:Frozen()", 0},
        {"operator result", "local o = p + p", 0},
        {"pointer result", "local o = p:Self()", 0},
    };
    for (const Case& c : aCases)
    {
        // Collecting first keeps garbage from earlier cases out of the before-and-after
        // difference.
        m_lua.Run("collectgarbage()");
        const int iLiveBefore = Probe::Live();
        // do ... end closes the local's scope, so the object is unreachable before the two
        // collections.
        EXPECT_EQ("", m_lua.Run(std::string("do ") + c.pcMake + " end collectgarbage() collectgarbage()"))
            << c.pcWhat;
        EXPECT_EQ(c.iLive, Probe::Live() - iLiveBefore) << c.pcWhat;
    }
    // An object from new is never collected: it lives until delete.
    const int iLiveBefore = Probe::Live();
    lua_State* L = m_lua.L();
    // luaL_dostring leaves the returned object on the stack, where it can be taken as a native
    // pointer.
    ASSERT_EQ(0, luaL_dostring(L, "return Probe:new(4)"));
    Probe* pMade = static_cast<Probe*>(tolua_tousertype(L, -1, nullptr));
    // Emptying the stack drops the state's last reference, so only a collector could still destroy
    // the object.
    lua_settop(L, 0);
    EXPECT_EQ("", m_lua.Run("collectgarbage() collectgarbage()"));
    EXPECT_EQ(iLiveBefore + 1, Probe::Live());
    EXPECT_EQ(4, pMade->x);
    delete pMade;
    // delete called from the script destroys the object at once, bringing the count back to its
    // earlier level.
    EXPECT_EQ("", m_lua.Run("local o = Probe:new(4) o:delete() collectgarbage()"));
    EXPECT_EQ(iLiveBefore, Probe::Live());
    // The engine's object pushed not owned survives the state's collection.
    EXPECT_EQ("", m_lua.Run("p = nil collectgarbage()"));
    // The fixture's probe still works after its script object is collected.
    EXPECT_EQ(7, m_probe.TakeDefault(0, 7));
}

TEST_F(BindingConventions, ConstByValueResultRefusesNonConstMethods)
{
    m_probe.x = 5;
    EXPECT_EQ("5", m_lua.Run("frozen = p:Frozen() return frozen:Peek()"));
    // Touch and Set need a non-const self, so the const copy fails the check on argument #1, its
    // self.
    EXPECT_EQ(kRaised + "error in function 'Touch'.\n     argument #1 is 'const Probe'; 'Probe' expected.\n",
              m_lua.Run("frozen:Touch()"));
    EXPECT_EQ(kRaised + "error in function 'Set'.\n     argument #1 is 'const Probe'; 'Probe' expected.\n",
              m_lua.Run("frozen:Set(1, 2)"));
    // A plain object is accepted where the const type is asked.
    EXPECT_EQ("10", m_lua.Run("return (p + p):Peek()"));
    // Touch took x from 5 to 6 on the plain object.
    EXPECT_EQ("6", m_lua.Run("p:Touch() return p.x"));
}

TEST_F(BindingConventions, OverloadsAreTriedNewestFirst)
{
    // The two-number overload makes 7 from 3 and 4; a temporary Probe and a named one both reach
    // the one-object overload.
    EXPECT_EQ("7", m_lua.Run("p:Set(3, 4) return p.x"));
    EXPECT_EQ("12", m_lua.Run("p:Set(Probe(12)) return p.x"));
    EXPECT_EQ("9", m_lua.Run("local o = Probe(9) p:Set(o) return p.x"));
}

TEST_F(BindingConventions, SecondRegistrationReplacesOnlyWhatItRegisters)
{
    m_probe.x = 21;
    EXPECT_EQ("21", m_lua.Run("return p:Peek()"));
    // Opening the second registration on the live state changes Peek, which now reads 42 with x at
    // 21, while Set and the + operator still give their old results.
    ASSERT_TRUE(m_lua.Open(tolua_ConventionProbeAgain_open));
    EXPECT_EQ("42", m_lua.Run("return p:Peek()"));
    EXPECT_EQ("7", m_lua.Run("p:Set(3, 4) return p.x"));
    EXPECT_EQ("14", m_lua.Run("return (p + p).x"));
    // The class keeps its collector.
    m_lua.Run("collectgarbage()");
    const int iLive = Probe::Live();
    EXPECT_EQ("", m_lua.Run("do local o = Probe(1) end collectgarbage()"));
    // The count returns to its earlier value, so an object made after re-registration is still
    // destroyed.
    EXPECT_EQ(iLive, Probe::Live());
}

TEST_F(BindingConventions, UnknownKeysLiveOnTheObjectsOwnTable)
{
    // A key the class lacks is stored on p alone; another Probe reads nil for it.
    EXPECT_EQ("5, nil", m_lua.Run("p.mine = 5 local other = Probe(1) return p.mine, other.mine"));
    // The same address gives the same script object, with its keys.
    EXPECT_EQ("5", m_lua.Run("return p:Self().mine"));
    // A field without a setter keeps its native value; the script sees its own.
    EXPECT_EQ("42", m_lua.Run("return p.id"));
    // Writing id stores a script key that shadows the getter for later reads, while the native id
    // stays 42.
    EXPECT_EQ("7", m_lua.Run("p.id = 7 return p.id"));
    EXPECT_EQ(42, m_probe.id);
    // Functions and fields of the class are found behind the object's keys.
    EXPECT_EQ("function", m_lua.Run("return type(p.Peek)"));
}

TEST_F(BindingConventions, SecondEntryPointOpensThePackage)
{
    // A separate state, opened through luaopen_ alone, gets the class.
    BareLua other;
    ASSERT_TRUE(other.Open(luaopen_ConventionProbe));
    EXPECT_EQ("3", other.Run("return Probe(3).x"));
}

// Numbers reach integer fields and parameters truncated, with their low bits.
TEST_F(BindingConventions, NumbersConvertByTruncationAndLowBits)
{
    // Each field is written, then read back. 70000 into s gives 70000 - 65536 = 4464, 32768 gives
    // -32768, 256.9 into b truncates to 256 with low byte 0, -1 into u gives 2^32 - 1, and 2^64 +
    // 2^12 into x keeps 4096. NaN, the infinities and 1e300 give x 0. f rounds 0.1 to the nearest
    // float, read back as 0.10000000149012, and 1e300 overflows to inf.
    struct Case
    {
        const char* pcField;
        const char* pcValue;
        const char* pcRead;
    } aCases[] = {
        {"s", "70000", "4464"},
        {"s", "-70000", "-4464"},
        {"s", "32768", "-32768"},
        {"b", "511", "255"},
        {"b", "-1", "255"},
        {"b", "256.9", "0"},
        {"u", "-1", "4294967295"},
        {"u", "4294967296 + 5", "5"},
        {"x", "2^31", "-2147483648"},
        {"x", "-2.9", "-2"},
        {"x", "0/0", "0"},
        {"x", "1/0", "0"},
        {"x", "-1/0", "0"},
        {"x", "1e300", "0"},
        {"x", "2^64 + 2^12", "4096"},
        {"x", "-(2^64) - 2^12", "-4096"},
        {"x", "'17'", "17"},
        {"f", "0.1", "0.10000000149012"},
        {"f", "1e300", "inf"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcRead,
                  m_lua.Run(std::string("p.") + c.pcField + " = " + c.pcValue + " return p." + c.pcField))
            << c.pcField << " = " << c.pcValue;
}

TEST(BindingConversion, IntegerConversionTable)
{
    // In direct calls, 2^63 wraps to INT64_MIN, -2048 becomes 2^64 - 2048 as uint64, and added
    // multiples of 2^64 or 2^32 leave only the low bits. NaN and the infinities give 0, -3.99
    // truncates to -3 even for const int, and 2 reads as true.
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const double dInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(4464, Nx::LuaToNative<int16_t>(70000));
    EXPECT_EQ(0u, Nx::LuaToNative<uint32_t>(dNaN));
    EXPECT_EQ(0, Nx::LuaToNative<int>(dInf));
    EXPECT_EQ(0, Nx::LuaToNative<int>(-dInf));
    EXPECT_EQ(INT64_MIN, Nx::LuaToNative<int64_t>(9223372036854775808.0));
    EXPECT_EQ(UINT64_MAX - 2047, Nx::LuaToNative<uint64_t>(-2048.0));
    EXPECT_EQ(8388608u, Nx::LuaToNative<uint64_t>(18446744073709551616.0 + 8388608.0));
    EXPECT_EQ(0x44332211u, Nx::LuaToNative<uint32_t>(0x44332211 + 3 * 4294967296.0));
    EXPECT_EQ(-3, Nx::LuaToNative<const int>(-3.99));
    EXPECT_EQ(0.5f, Nx::LuaToNative<float>(0.5));
    EXPECT_TRUE(Nx::LuaToNative<bool>(2));
}
} // namespace
