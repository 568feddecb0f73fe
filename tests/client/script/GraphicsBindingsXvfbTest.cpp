// The graphics script package on the program's real window under Xvfb: the
// window's sizes and its handle as scripts read them.
#include "BareLua.h"
#include "ClientXvfb.h"

#include "script/GraphicsBindings.h"
#include "script/MathsBindings.h"

#include <tolua++.h>

namespace
{
class GraphicsBindingsXvfb : public ClientXvfbTest::ClientXvfb
{
};

TEST_F(GraphicsBindingsXvfb, WindowSizesAndHandle)
{
    ClientTest::BareLua lua;
    ASSERT_TRUE(lua.Open(tolua_MathsPackage_open));
    ASSERT_TRUE(lua.Open(tolua_GraphicsPackage_open));
    tolua_pushusertype(lua.L(), static_cast<Nx::IWindow*>(&Window()), "IWindow");
    lua_setglobal(lua.L(), "window");
    EXPECT_EQ("800, 600, true", lua.Run("local w, h = window:GetSize():Get(0, 0) "
                                        "local w2, h2 = window:GetSize(true):Get(0, 0) "
                                        "return w, h, w == w2 and h == h2"));
    // The outer size is the window layer's whole rectangle, frame included.
    const plat::WindowRect outer = Window().GetNativeWindow()->GetWindowRect();
    EXPECT_EQ(std::to_string(outer.Width()) + ", " + std::to_string(outer.Height()),
              lua.Run("return window:GetSize(false):Get(0, 0)"));
    EXPECT_GE(outer.Width(), 800);
    const uint32_t uId = Window().GetNativeWindow()->GetNativeId();
    EXPECT_NE(0u, uId);
    EXPECT_EQ(std::to_string(uId), lua.Run("return window:GetHandle()"));
    EXPECT_EQ("Game", lua.Run("return window:GetTitle()"));
}
} // namespace
