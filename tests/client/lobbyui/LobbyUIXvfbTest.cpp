// The lobby's UI drawn for real (Mesa under Xvfb) with the program's engine
// objects: a modal message box from the install's common widgets, answered
// by a click pushed as SDL events; the debug panel's camera window read from
// the install's layout; the screen's size through the program's utility
// host; and a frame left open on purpose. The frames are saved as
// lobbyui_msgbox.png and lobbyui_debugpanel.png in the working folder the
// test program started in.
#include "ClientXvfb.h"

#include "lobbyui/CtDebugPanel.h"
#include "stages/CtControl.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include "testkit/SdlInput.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace
{
using ClientXvfbTest::ClientXvfb;
using Nx::Color4ub;
using Nx::Vector2i;

int Brightness(const Color4ub& c)
{
    return c.r + c.g + c.b;
}

class LobbyUIXvfb : public ClientXvfb
{
protected:
    // Where the screenshots go: the folder the test program started in.
    std::string Shot(const char* pcName) const { return m_sStartFolder + "/" + pcName; }
    void PushClick(const Vector2i& at)
    {
        dvtest::PushClick(dvtest::WindowIdOf(Window().GetHandle()), at.x, at.y);
    }
    static Vector2i Centre(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        return Vector2i(int16_t((r.GetLeft() + r.GetRight()) / 2), int16_t((r.GetTop() + r.GetBottom()) / 2));
    }

    void BeforeRelease() override
    {
        m_pControl.reset();
        Nx::CtDebugPanel::ResetRunState();
    }

    std::string m_sStartFolder = StartFolder();
    std::unique_ptr<Nx::CtControl> m_pControl;

private:
    static std::string StartFolder()
    {
        char ac[4096];
        return getcwd(ac, sizeof ac) ? ac : ".";
    }
};

TEST_F(LobbyUIXvfb, AModalBoxIsDrawnOverAShadeAndAnsweredByAClick)
{
    // A light backdrop (a frame draws what lies in it), so that the shade shows.
    ASSERT_TRUE(UI().LoadLayout("ui/lobby_skin"));
    Nx::UISubPicture* pBackdrop = UI().AddSubPicture(UI().AddFrame(nullptr, "Backdrop"), "Face");
    ASSERT_NE(nullptr, pBackdrop);
    pBackdrop->Set(UI().GetSkin(Nx::String("Lobby")), Nx::String("Window: Background"), true);
    Frames(3);
    OpenFrame();
    const Color4ub backdrop = Pixel(20, 20);
    CloseFrame();
    EXPECT_GT(Brightness(backdrop), 500);

    std::vector<std::pair<int, int>> vecAnswers;
    Nx::MsgBoxRequest kBox;
    kBox.sContent = "A modal box with OK and Cancel.";
    kBox.sTitle = "Lobby";
    kBox.bModal = true;
    kBox.iKey = -1;
    kBox.iButtons = 1 | 2;
    kBox.iIcon = 2;
    kBox.fnCallback = [&](int iBox, int iBit) { vecAnswers.push_back({iBox, iBit}); };
    ASSERT_EQ(0, UI().ShowMsgBox(kBox));
    Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
    ASSERT_NE(nullptr, pBox);
    ASSERT_TRUE(pBox->IsActive()) << m_kReports.LastText();
    Frames(3);

    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(Shot("lobbyui_msgbox.png")));
    // Outside the window: the backdrop under the shade.
    const Color4ub shaded = Pixel(20, 20);
    EXPECT_LT(Brightness(shaded) + 100, Brightness(backdrop));
    EXPECT_GT(Brightness(shaded), 100);
    // The window's face, clear of its parts, at the bottom left.
    Nx::UIWindow* pWindow = pBox->GetWindow();
    const Nx::UIRegion& r = pWindow->mRegion;
    EXPECT_NEAR(400, (r.GetLeft() + r.GetRight()) / 2, 1);
    const Color4ub face = Pixel(int(r.GetLeft()) + 20, int(r.GetBottom()) - 12);
    EXPECT_NEAR(236, face.r, 12);
    EXPECT_NEAR(216, face.b, 12);
    // The information icon: blue.
    const Vector2i icon = Centre(pBox->GetIcon());
    const Color4ub blue = Pixel(icon.x + 6, icon.y);
    EXPECT_GT(blue.b, 150);
    EXPECT_LT(blue.r, 100);
    CloseFrame();

    // Cancel clicked through the window's own events.
    PushClick(Centre(pBox->GetButton(1)));
    Frames(3);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 2}}), vecAnswers);
    EXPECT_FALSE(pBox->IsActive());
    EXPECT_FLOAT_EQ(0.0f, pWindow->mRegion.mComputedAlpha);
    OpenFrame();
    EXPECT_EQ(Brightness(backdrop), Brightness(Pixel(20, 20)));
}

TEST_F(LobbyUIXvfb, F1ShowsTheDebugPanelsCameraWindowLegibly)
{
    Nx::CtDebugPanel::ResetRunState();
    Nx::CtControl::Engine kEngine;
    kEngine.pCore = &Core();
    kEngine.pUI = &UI();
    kEngine.pWindow = &Window();
    kEngine.pGraphics = &Graphics();
    Nx::CtControl::Client kClient;
    kClient.fnDebug = [] { return true; };
    kClient.fnCloseRequest = [] {};
    kClient.fnScene = []() -> Nx::CtScene* { return nullptr; };
    kClient.fnEffects = []() -> Nx::CtSfxSystem* { return nullptr; };
    kClient.fnMakePanel = &Nx::MakeDebugPanel;
    m_pControl.reset(new Nx::CtControl(kEngine, kClient));
    ASSERT_NE(nullptr, m_pControl->GetPanel());

    Click(Vector2i(790, 590), 59); // F1 (key code 59 in the engine's set)
    Frames(15);
    Nx::UIWindow* pCamera =
        static_cast<Nx::CtDebugPanel*>(m_pControl->GetPanel())->GetWindow(Nx::CtDebugPanel::WINDOW_CAMERA);
    ASSERT_NE(nullptr, pCamera);
    EXPECT_FLOAT_EQ(1.0f, pCamera->mRegion.mComputedAlpha);
    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(Shot("lobbyui_debugpanel.png")));
    // The window's face and dark caption text on it.
    const Nx::UIRegion& r = pCamera->mRegion;
    EXPECT_GT(Brightness(Pixel(int(r.GetLeft()) + 3, int(r.GetBottom()) - 3)), 300);
    int iDark = 0;
    for (int y = int(r.GetTop()) + 24; y < int(r.GetTop()) + 44; ++y)
        for (int x = int(r.GetLeft()) + 8; x < int(r.GetLeft()) + 90; ++x)
            iDark += Brightness(Pixel(x, y)) < 200;
    EXPECT_GT(iDark, 20) << "the caption \"Position\" is drawn";
}

TEST_F(LobbyUIXvfb, AFrameLeftOpenIsEndedBeforeTheNext)
{
    OpenFrame();
    ASSERT_TRUE(IsInFrame());
    // Left open as a failed assertion would leave it: the next frame runs.
    Frames(1);
    EXPECT_FALSE(IsInFrame());
    OpenFrame();
}

TEST_F(LobbyUIXvfb, TheProgramsEngineHandsItsWindowToTheUtilities)
{
    Frames(1);
    const Nx::UtilityHost kHost = Nx::GetUtilityHost();
    EXPECT_EQ(m_pSystem.get(), kHost.pWindows);
    EXPECT_EQ(Window().GetNativeWindow(), kHost.pMainWindow);
    // The window's hand-over keeps the graphics object that names the adapter.
    ASSERT_NE(nullptr, kHost.pGraphics);
    EXPECT_FALSE(kHost.pGraphics->GetRendererName().IsEmpty());
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    Nx::OpenUtilityLibrary(L);
    ASSERT_EQ(0, luaL_dostring(L, "return Utility.GetScreenDots()"));
    const int iWidth = int(lua_tonumber(L, -2)), iHeight = int(lua_tonumber(L, -1));
    lua_close(L);
    int iScreenWidth = 1024, iScreenHeight = 768;
    if (const char* pcScreen = std::getenv("DV_XVFB_SCREEN"))
        std::sscanf(pcScreen, "%dx%d", &iScreenWidth, &iScreenHeight);
    EXPECT_EQ(iScreenWidth, iWidth);
    EXPECT_EQ(iScreenHeight, iHeight);
}
} // namespace
