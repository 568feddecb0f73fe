// The graphics script package on the engine's OpenGL graphics object over a
// recording GL table: what reaches the controller, what it makes of it, and
// the texture lookup of the manager part.
#include "BareLua.h"

#include "script/GraphicsBindings.h"
#include "script/MathsBindings.h"
#include "script/ScriptPointers.h"

#include "gl/NxGLGraphics.h"
#include "gl/NxGlRecorder.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <string>
#include <vector>

namespace
{
using ClientTest::BareLua;

// Lua's prefix for a text raised by a chunk named test on its first line; each expected error here
// is this prefix followed by the binding's own message.
const std::string kGraphicsRaised = "error: [string \"test\"]:1: ";

// Notes the values the bindings hand to two of the controller's operations.
class WatchedGraphics : public Nx::GLGraphics
{
public:
    // Records each mode as the binding converted it, before the base class acts on it, so a test
    // can compare the uint32_t received with the number the script passed.
    void SetLighting(uint32_t uMode) override
    {
        m_lighting.push_back(uMode);
        GLGraphics::SetLighting(uMode);
    }
    // Records the thickness the script passed, before the base class applies it, so the value
    // received can differ from the one the controller keeps.
    void SetThickness(float fThickness) override
    {
        m_thickness.push_back(fThickness);
        GLGraphics::SetThickness(fThickness);
    }

    std::vector<uint32_t> m_lighting;
    std::vector<float> m_thickness;
};

class GraphicsBindings : public testing::Test
{
protected:
    // The maths package opens first so the vector types the graphics calls take exist; the object
    // is pushed under IGraphics, the type name the bindings check.
    void SetUp() override
    {
        ASSERT_TRUE(m_lua.Open(tolua_MathsPackage_open));
        ASSERT_TRUE(m_lua.Open(tolua_GraphicsPackage_open));
        tolua_pushusertype(m_lua.L(), static_cast<Nx::IGraphics*>(&m_graphics), "IGraphics");
        lua_setglobal(m_lua.L(), "graphics");
    }
    // The GL calls a chunk makes.
    std::vector<std::string> CallsOf(const std::string& sChunk)
    {
        // Clearing first makes Take return only this chunk's calls; a failing chunk is reported
        // with its text and still yields what it recorded.
        m_recorder.Clear();
        EXPECT_EQ("", m_lua.Run(sChunk)) << sChunk;
        return m_recorder.Take();
    }

    Nx::GlRecorder m_recorder;
    // Declared before m_live and m_lua, so it is built before it is entered, and the Lua state
    // closes and the entry is left before it is destroyed.
    WatchedGraphics m_graphics;
    // The program enters its graphics object while it lives.
    Nx::ScopedScriptPointer m_live{static_cast<Nx::IGraphics*>(&m_graphics), Nx::SCRIPT_CLASS_GRAPHICS};
    BareLua m_lua;
};

TEST_F(GraphicsBindings, UnsignedModesArriveModulo32Bits)
{
    // Mode 2 must produce GL calls; -1 wraps to 2^32 - 1 = 4294967295, and its calls must match
    // these, with mode 0 set in between so both follow a different mode.
    const std::vector<std::string> twoSided = CallsOf("graphics:SetLighting(2)");
    ASSERT_FALSE(twoSided.empty());
    CallsOf("graphics:SetLighting(0)");
    EXPECT_EQ(twoSided, CallsOf("graphics:SetLighting(-1)"));
    EXPECT_EQ((std::vector<uint32_t>{2, 0, 4294967295u}), m_graphics.m_lighting);

    // 0.5 reaches the controller, yet the thickness read back stays 1.0, while 4 is kept as given.
    EXPECT_EQ("", m_lua.Run("graphics:SetThickness(0.5)"));
    EXPECT_EQ((std::vector<float>{0.5f}), m_graphics.m_thickness);
    EXPECT_EQ(1.0f, m_graphics.GetThickness());
    EXPECT_EQ("", m_lua.Run("graphics:SetThickness(4)"));
    EXPECT_EQ(4.0f, m_graphics.GetThickness());
}

TEST_F(GraphicsBindings, TheControllerThroughTheGraphicsObject)
{
    struct Case
    {
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        // Fog needs a range; scripts make a Vector2f only by converting a Vector3f (normalised).
        {"local v = Vector3f(1, 2, 0) graphics:SetFogRange(v['.Vector2f'](v)) graphics:SetFog(true) "
         "graphics:SetWireframe(true) graphics:SetBlending(2) graphics:SetCulling(7)",
         ""},
        {"graphics:SetViewport(nil)",
         kGraphicsRaised +
             "error in function 'SetViewport'.\n     argument #2 is 'nil'; 'value' expected.\n"},
        {"graphics:SetFogRange(Vector2i(1, 2))",
         kGraphicsRaised +
             "error in function 'SetFogRange'.\n     argument #2 is 'Vector2i'; 'const Vector2f' "
             "expected.\n"},
        {"IGraphicsController.SetFog(nil, true)", kGraphicsRaised + "invalid 'self' in function 'SetFog'"},
    };
    // All chunks act on one object, so the state checked below is what the first chunk left; the
    // refused chunks must not have changed it.
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, m_lua.Run(c.pcChunk)) << c.pcChunk;
    EXPECT_TRUE(m_graphics.GetFog());
    EXPECT_TRUE(m_graphics.GetWireframe());
    EXPECT_EQ(2u, m_graphics.GetBlending());
    EXPECT_EQ(7u, m_graphics.GetCulling());
    EXPECT_EQ("", m_lua.Run("graphics:SetViewport(Vector2i(64, 32))"));
    EXPECT_EQ(Nx::Vector2i(64, 32), m_graphics.GetViewport());
}

TEST_F(GraphicsBindings, TexturesByName)
{
    const uint32_t uBefore = m_graphics.GetTextures().Count();
    // With false, an unknown name yields nil and adds nothing; without it, a texture of that name
    // is made, not valid until loaded, and a later lookup returns that same object.
    EXPECT_EQ("nil", m_lua.Run("return graphics:GetTexture('bindings-unknown', false)"));
    EXPECT_EQ(uBefore, m_graphics.GetTextures().Count());
    EXPECT_EQ("bindings-made, false",
              m_lua.Run("local t = graphics:GetTexture('bindings-made') return t:GetName(), t:IsValid()"));
    EXPECT_EQ(uBefore + 1, m_graphics.GetTextures().Count());
    EXPECT_EQ("true, false",
              m_lua.Run("local t = graphics:GetTexture('bindings-made', false) "
                        "return t == graphics:GetTexture('bindings-made'), t:Load('no-such.png')"));
    EXPECT_EQ(uBefore + 1, m_graphics.GetTextures().Count());
}

// Once the program let its graphics object go, scripts that kept it are refused.
TEST_F(GraphicsBindings, AGoneGraphicsObjectIsRefused)
{
    // The global still holds the object, but once it has left, every call through it raises
    // invalid self and the fog stays off.
    Nx::ScriptPointers::Leave(static_cast<Nx::IGraphics*>(&m_graphics), Nx::SCRIPT_CLASS_GRAPHICS);
    EXPECT_EQ(kGraphicsRaised + "invalid 'self' in function 'SetFog'", m_lua.Run("graphics:SetFog(true)"));
    EXPECT_EQ(kGraphicsRaised + "invalid 'self' in function 'GetTexture'",
              m_lua.Run("graphics:GetTexture('x')"));
    EXPECT_FALSE(m_graphics.GetFog());
    // Entering again restores the entry m_live made, so the fixture ends as it began.
    Nx::ScriptPointers::Enter(static_cast<Nx::IGraphics*>(&m_graphics), Nx::SCRIPT_CLASS_GRAPHICS);
}
} // namespace
