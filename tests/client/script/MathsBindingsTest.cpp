// The maths script package: the engine's vectors, colours, quaternion and
// generator as scripts build and combine them.
#include "BareLua.h"

#include "script/MathsBindings.h"

#include "basic/NxKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ClientTest::BareLua;

// Rounds every number to four decimals, so that float results read plainly.
const char* const kPrelude = "local function r4(...) local t = {...} "
                             "for i = 1, select('#', ...) do local v = t[i] "
                             "if type(v) == 'number' then t[i] = math.floor(v * 1e4 + 0.5) / 1e4 end end "
                             "return unpack(t, 1, select('#', ...)) end\n";

// Each test gets a fresh state holding only the maths package.
class MathsBindings : public testing::Test
{
protected:
    // A package that fails to open stops the test before any chunk runs.
    void SetUp() override { ASSERT_TRUE(m_lua.Open(tolua_MathsPackage_open)); }
    std::string Run(const std::string& sChunk) { return m_lua.Run(kPrelude + sChunk); }

    BareLua m_lua;
};

// Lua puts the place of the call before a raised text.
const std::string kRaised = "error: [string \"test\"]:";

TEST_F(MathsBindings, EdgeCases)
{
    // Wrapping cases, worked: Color4ub(511) splits 511 = 255 + 1 * 256 into channels 255 and 1;
    // 2^32 + 258 wraps to 258, giving 2 and 1; 16 * 16 = 256 keeps 0; 200 * 1.5 = 300 keeps 300 -
    // 256 = 44; Vector2i keeps 70000 - 65536 = 4464, and 32768 reads back as -32768.
    struct Case
    {
        // Named in every failure message; the tolerance cases place vector equality between 1e-7
        // and 1e-5 per component, and IsZero already counts 2e-6 as non-zero.
        const char* pcWhat;
        // The Vector2f conversion normalises x and y, so (3, 4) becomes (0.6, 0.8), and (1, 1, 5)
        // minus it gives (0.4, 0.2, 5); a black colour becomes (-0.5774, -0.5774, -0.5774), as
        // 1/√3 ≈ 0.5774.
        const char* pcChunk;
        // Empty means the chunk only has to raise; otherwise the joined results must match
        // exactly. Hex 'ff10' with length 4 covers two channels, 255 and 16; SetAlpha(0.5) stores
        // 128, read back as 128 / 255 ≈ 0.502.
        std::string sResult;
    } aCases[] = {
        {"two-number Set keeps z", "local v = Vector3f(1, 2, 3) v:Set(5, 6) return v.x, v.y, v.z", "5, 6, 3"},
        {"three-number Set", "local v = Vector3f(1, 2, 3) v:Set(5, 6, 7) return v.x, v.y, v.z", "5, 6, 7"},
        {".Vector2f normalises",
         "local v = Vector3f(3, 4, 9) local w = v['.Vector2f'](v) "
         "local r = Vector3f() + w return r4(r.x, r.y, r.z)",
         "0.6, 0.8, 0"},
        {".Vector2f of a zero (x, y)",
         "local v = Vector3f(0, 0, 7) local r = Vector3f() + v['.Vector2f'](v) "
         "return r4(r.x, r.y)",
         "0, 1"},
        {"Vector2f Dot takes no argument",
         "local w = Vector3f(3, 4, 0)['.Vector2f'](Vector3f(3, 4, 0)) "
         "return r4(w:Dot(), w:Magnitude())",
         "1, 1"},
        {"Color4ub from 511", "local c = Color4ub(511) return c[0], c[1], c[2], c[3], c:GetRGB()",
         "255, 1, 0, 0, 511"},
        {"Color4ub from a number modulo 2^32", "local c = Color4ub(2^32 + 258) return c[0], c[1], c:GetRGB()",
         "2, 1, 258"},
        {"a colour squared keeps 8 bits",
         "local c = Color4ub(16, 16, 16, 16) local d = c * c "
         "return d[0], d[1], d[2], d[3]",
         "0, 0, 0, 0"},
        {"a colour times a number", "local d = Color4ub(10, 20, 200, 7) * 1.5 return d[0], d[1], d[2], d[3]",
         "15, 30, 44, 255"},
        {"channels from numbers keep 8 bits",
         "local c = Color4ub(256, 257, -1, 511.9) "
         "return c[0], c[1], c[2], c[3]",
         "0, 1, 255, 255"},
        {"1e-7 apart is equal", "return Vector3f(1, 2, 3) == Vector3f(1 + 1e-7, 2 + 1e-7, 3 + 1e-7)", "true"},
        {"1e-5 apart is not", "return Vector3f(1, 2, 3) == Vector3f(1 + 1e-5, 2, 3)", "false"},
        {".lt is not lexicographic",
         "return Vector3f(1, 2, 3) < Vector3f(2, 3, 3), "
         "Vector3f(1, 2, 3) < Vector3f(2, 3, 4)",
         "false, true"},
        {"Vector3f from a black colour", "local v = Vector3f(Color4ub(0, 0, 0, 0)) return r4(v.x, v.y, v.z)",
         "-0.5774, -0.5774, -0.5774"},
        {"Vector3f from a white colour",
         "local v = Vector3f(Color4ub(255, 255, 255, 0)) "
         "return r4(v.x, v.y, v.z)",
         "0.5774, 0.5774, 0.5774"},
        {"Vector2i keeps 16 bits", "return Vector2i(70000, -1):Get(0, 0)", "4464, -1"},
        {"Vector2i Set", "local v = Vector2i(0, 0) v:Set(-70000, 32768) return v:Get(1, 1)", "-4464, -32768"},
        {"Vector2i Get without numbers", "return Vector2i(1, 2):Get()",
         kRaised + "2: error in function 'Get'.\n     argument #2 is '[no object]'; 'number' expected.\n"},
        {"Color3f from one number", "local c, n = Color3f:new_local(0.5) return r4(c.r, c.g, c.b, n)",
         "0.5, 0, 0, 0.5"},
        {"the class call gives one result", "local c, n = Color3f(0.5) return r4(c.r, c.g, c.b, n)",
         "0.5, 0, 0, nil"},
        {"Color3f copy and channels",
         "local c = Color3f(Color3f(0.25, 0.5, 2)) c:LimitToLDR() "
         "return r4(c.r, c.g, c.b)",
         "0.25, 0.5, 1"},
        {"Color4ub index 4 is refused", "local c = Color4ub(1, 2, 3, 4) return c[4]",
         "error: Color4ub index 4 is outside 0 to 3"},
        {"Color4ub index -1 is refused when set", "local c = Color4ub(1, 2, 3, 4) c[-1] = 9",
         "error: Color4ub index -1 is outside 0 to 3"},
        {"Color4ub set keeps 8 bits",
         "local c = Color4ub(1, 2, 3, 4) c[1] = 300 return c[0], c[1], c[2], c[3]", "1, 44, 3, 4"},
        {"a number as a 32-bit word",
         "local c = Color4ub(1, 2, 3, 4) return c['.eq'](c, 0x04030201), "
         "c['.eq'](c, 0x04030201 + 2^32), c == Color4ub(1, 2, 3, 4)",
         "true, true, true"},
        {"hex text sets the channels its length covers",
         "local c = Color4ub(1, 2, 3, 4) "
         "c:SetByHexString('ff10', 4) return c[0], c[1], c[2], c[3]",
         "255, 16, 3, 4"},
        {"a length past the text reads nothing more",
         "local c = Color4ub(1, 2, 3, 4) "
         "c:SetByHexString('ff', 8) return c[0], c[1], c[2], c[3]",
         "255, 2, 3, 4"},
        {"alpha as a unit", "local c = Color4ub() c:SetAlpha(0.5) return c[3], r4(c:GetAlpha())",
         "128, 0.502"},
        {"vector plus a number", "local v = Vector3f(1, 2, 3) + 1 return v.x, v.y, v.z", "2, 3, 4"},
        {"vector minus a Vector2f keeps z",
         "local w = Vector3f(3, 4, 0)['.Vector2f'](Vector3f(3, 4, 0)) local v = Vector3f(1, 1, 5) - w "
         "return r4(v.x, v.y, v.z)",
         "0.4, 0.2, 5"},
        {"unary minus by an explicit call",
         "local v = Vector3f(1, 2, 3) local n = v['.sub'](v) return n.x, n.y, n.z", "-1, -2, -3"},
        {"componentwise product and quotient",
         "local a = Vector3f(2, 3, 4) * Vector3f(5, 6, 7) "
         "local b = Vector3f(8, 9, 10) / Vector3f(2, 3, 4) "
         "return a.x, a.y, a.z, b.x, b.y, b.z",
         "10, 18, 28, 4, 3, 2.5"},
        {"division by zero gives infinity", "local v = Vector3f(1, -1, 0) / 0 return v.x, v.y, v.z ~= v.z",
         "inf, -inf, true"},
        {"dot with itself and with another",
         "local v = Vector3f(1, 2, 3) return v:Dot(), v:Dot(Vector3f(1, 0, 1))", "14, 4"},
        {"distances",
         "local v = Vector3f(1, 2, 3) return v:GetDistanceTo(4, 6, 3), v:GetDistanceTo(Vector3f(1, 2, 4))",
         "5, 1"},
        {"cross in place", "local v = Vector3f(1, 0, 0) v:Cross(Vector3f(0, 1, 0)) return v.x, v.y, v.z",
         "0, 0, 1"},
        {"Add in place", "local v = Vector3f(1, 2, 3) v:Add(1, 1, 1) return v.x, v.y, v.z", "2, 3, 4"},
        {"IsZero and .bool",
         "local a, b = Vector3f(), Vector3f(0, 2e-6, 0) "
         "return a:IsZero(), a['.bool'](a), b:IsZero(), b['.bool'](b)",
         "true, false, false, true"},
        {"Interpolation",
         "local v = Vector3f() v:Interpolation(Vector3f(0, 0, 0), Vector3f(2, 4, 6), 0.5) "
         "return v.x, v.y, v.z",
         "1, 2, 3"},
        {"quaternion about an axis",
         "local q = Quaternion(Vector3f(0, 0, 1), math.pi) return r4(q.x, q.y, q.z, q.w)", "0, 0, 1, 0"},
        {"vector rotated by a quaternion",
         "local v = Vector3f(1, 0, 0) * Quaternion(Vector3f(0, 0, 1), math.pi / 2) "
         "return r4(v.x, v.y, v.z)",
         "0, 1, 0"},
        {"a number plus a vector is not bound", "return 1 + Vector3f()", ""},
        {"overload error names the oldest overload's argument", "return Vector3f() + 'a'",
         "error: error in function '.add'.\n     argument #2 is 'string'; 'number' expected.\n"},
        {"a field needs a number", "local v = Vector3f() v.x = 'a'",
         "error: invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n"},
    };
    // In the .lt case, (1, 2, 3) < (2, 3, 3) is false because z is equal on both sides, while
    // raising z to 4 makes it true.
    for (const Case& c : aCases)
    {
        const std::string sResult = Run(c.pcChunk);
        // find must return 0, so the text begins with error:, not merely contains it.
        if (c.sResult.empty())
            EXPECT_EQ(0u, sResult.find("error: ")) << c.pcWhat << ": " << sResult;
        else
            EXPECT_EQ(c.sResult, sResult) << c.pcWhat;
    }
}

// Each constructor picks the overload matching its arguments; '7' reaches the one-number overload
// through Lua's string-to-number coercion, giving 7, 7, 7.
TEST_F(MathsBindings, OverloadsAreTriedNewestFirst)
{
    struct Case
    {
        // Color4ub(Color3f(1, 0, 0.5), 0.5) gives 0.5 * 255 = 127.5, stored as 128 for blue and
        // alpha; from Vector3f(1, -1, 0) the components map -1 to 0, 0 to 128 and 1 to 255.
        const char* pcChunk;
        const char* pcResult;
    } aCases[] = {
        {"local v = Vector3f() return v.x, v.y, v.z", "0, 0, 0"},
        {"local v = Vector3f(2) return v.x, v.y, v.z", "2, 2, 2"},
        {"local v = Vector3f(1, 2, 3) return v.x, v.y, v.z", "1, 2, 3"},
        {"local v = Vector3f(Vector3f(4, 5, 6)) return v.x, v.y, v.z", "4, 5, 6"},
        {"local v = Vector3f('7') return v.x, v.y, v.z", "7, 7, 7"},
        {"local c = Color4ub(Color4ub(9, 8, 7, 6)) return c[0], c[3]", "9, 6"},
        {"local c = Color4ub(Color3f(1, 0, 0.5), 0.5) return c[0], c[1], c[2], c[3]", "255, 0, 128, 128"},
        {"local c = Color4ub(Vector3f(1, -1, 0)) return c[0], c[1], c[2], c[3]", "255, 0, 128, 255"},
        {"local c = Color3f(1, 2, 3) return c.r, c.g, c.b", "1, 2, 3"},
        {"local c = Color3f() return c.r, c.g, c.b", "0, 0, 0"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcResult, Run(c.pcChunk)) << c.pcChunk;
}

TEST_F(MathsBindings, FrozenXorshiftSequence)
{
    // The published xorshift128 start words, so that the sequence is the published one.
    const uint32_t auWords[3] = {362436069u, 521288629u, 88675123u};
    // The words are set before any Random is made, so every generator here starts from them; the
    // checks are EXPECTs, so a mismatch still reaches ResetEngineKeys.
    Nx::SetKeyWords(Nx::KEY_RANDOM_WORDS, 3, auWords);
    // Six draws from seed 123456789 must equal these numbers exactly.
    EXPECT_EQ("3701687786, 458299110, 2500872618, 3633119408, 516391518, 2377269574",
              Run("local r = Random(123456789) return r:GenerateUint(), r:GenerateUint(), r:GenerateUint(), "
                  "r:GenerateUint(), r:GenerateUint(), r:GenerateUint()"));
    // Equal seeds give equal sequences, checked over 100 draws.
    EXPECT_EQ("true", Run("local a, b = Random(5), Random(5) for i = 1, 100 do "
                          "if a:GenerateUint() ~= b:GenerateUint() then return false end end return true"));
    // Over 1000 draws, GenerateFloat stays within 0 to 1 and GenerateRangeFloat within -1 to 1,
    // bounds included.
    EXPECT_EQ("true", Run("local r = Random(7) for i = 1, 1000 do local f, g = r:GenerateFloat(), "
                          "r:GenerateRangeFloat() if f < 0 or f > 1 or g < -1 or g > 1 then return false end "
                          "end return true"));
    // Restores the engine keys so later tests do not run with these words.
    Nx::ResetEngineKeys();
}
} // namespace
