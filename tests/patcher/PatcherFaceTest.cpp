// The patcher dialog's face: which mode gets a window, the message boxes, the
// skin on its window as the dialog drives it, on the fake desktop and under a
// real X server.
#include "PatcherAppSupport.h"
#include "SkinTestSupport.h"

#include "skin/PatcherSkinFace.h"

#include "Utility/PatcherConfig.h"
#include "app/PellorDlg.h"

#include "testkit/FakeWindowSystem.h"
#include "testkit/MesaPreload.h"
#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace skintest;

namespace
{
// The lobby command line that every Start passes to OnInitDialog.
const char* const kFaceLobby[] = {"zr/game", "-id", "1000"};

// The configuration text of the skin keys.
std::string FaceConfigText(const skintest::Keys& keys)
{
    std::string s;
    for (const auto& k : keys)
    {
        // A value made only of digits and minus signs is written bare and any other value is
        // quoted, so a value 64 gives "Key = 64;" and lobby.png gives "Key = "lobby.png";".
        const bool bNumber = k.second.find_first_not_of("-0123456789") == std::string::npos;
        s += k.first + " = " + (bNumber ? k.second : "\"" + k.second + "\"") + ";\n";
    }
    return s;
}

// Reads pixel (x, y) from a row-major buffer of width w and forces the top byte to 0xFF so
// comparisons ignore alpha; with w = 64 and (14, 33) the index is 33 * 64 + 14 = 2126.
uint32_t At(const std::vector<uint32_t>& v, int32_t w, int x, int y)
{
    return v[(size_t)y * w + x] | 0xFF000000u;
}
} // namespace

class PatcherFace : public PatcherInstallDir
{
protected:
    void SetUp() override
    {
        PatcherInstallDir::SetUp();
        // An update log with one entry for a.txt, so the dialog has a file to report progress for.
        Write("update.log", "a.txt = \"0CC175B9C0F1B6A831C399E269772661,0\";\n");
        // The 64 by 48 background painted by SkinPixel, which the skin keys from FixtureKeys point
        // at.
        Write("lobby.png", guitest::MakePng(64, 48, &SkinPixel));
        m_keys = FixtureKeys("lobby.png");
    }
    void TearDown() override
    {
        // The dialog, and the face it owns, are destroyed before the base teardown runs.
        m_pDlg.reset();
        PatcherInstallDir::TearDown();
    }

    // A lobby dialog whose face opens the given desktop; true when it started.
    bool Start(std::function<std::unique_ptr<plat::WindowSystem>(std::string*)> fnOpen)
    {
        // The configuration is rewritten at each Start, so keys a test changes after SetUp still
        // take effect.
        WriteConfig(FaceConfigText(m_keys));
        CPellorDlg::Environment env;
        // Each face gets the test's opener, and its desktop-hook installs are recorded in
        // m_installs rather than performed.
        env.fnCreateSkin = [this, fnOpen](CPellorDlg& dlg, bool bLobby)
        {
            PatcherFaceEnvironment face;
            face.fnOpenWindowSystem = fnOpen;
            face.fnInstallDesktopHooks = [this](bool bBoxes) { m_installs.push_back(bBoxes); };
            return CreatePatcherFace(dlg, bLobby, face);
        };
        m_pDlg.reset(new CPellorDlg(env));
        // True only when OnInitDialog reports that the dialog started.
        return m_pDlg->OnInitDialog({std::begin(kFaceLobby), std::end(kFaceLobby)});
    }

    skintest::Keys m_keys;
    BoxRecorder m_boxes;
    std::unique_ptr<CPellorDlg> m_pDlg;
    // One entry per desktop-hook install, holding the bBoxes flag it was asked for.
    std::vector<bool> m_installs;
};

TEST_F(PatcherFace, GameModeAndNoDisplayShowNothing)
{
    int iOpens = 0;
    PatcherFaceEnvironment env;
    env.fnOpenWindowSystem = [&](std::string*)
    {
        ++iOpens;
        return std::unique_ptr<plat::WindowSystem>(new FakeWindowSystem());
    };
    CPellorDlg dlg;
    // With bLobby false the face is null and the opener is never called.
    EXPECT_EQ(CreatePatcherFace(dlg, false, env), nullptr);
    EXPECT_EQ(iOpens, 0) << "a game patcher opens no window";

    // Stays in scope for the rest of the test, which covers the failing open below.
    dvtest::QuietReports quiet;
    // This opener fails by filling the error text and returning an empty pointer.
    env.fnOpenWindowSystem = [&](std::string* ps)
    {
        *ps = "no display";
        return std::unique_ptr<plat::WindowSystem>();
    };
    bool bInstalled = false;
    env.fnInstallDesktopHooks = [&](bool) { bInstalled = true; };
    EXPECT_EQ(CreatePatcherFace(dlg, true, env), nullptr);
    EXPECT_FALSE(bInstalled) << "without a display the boxes stay logged";
}

TEST_F(PatcherFace, TheDesktopsBoxesNeedADisplayAndTheSetting)
{
    // Without a display the answer is false whatever the setting.
    EXPECT_FALSE(UseDesktopMessageBoxes(false));
    ::PatcherConfig().Clear();
    EXPECT_FALSE(UseDesktopMessageBoxes(true)) << "off by default";
    ASSERT_TRUE(::PatcherConfig().ParseText("MessageBoxes = 1;"));
    EXPECT_TRUE(UseDesktopMessageBoxes(true));

    // Without the desktop's box a message is written and answered by default.
    plat::SetMessageBoxHook(nullptr);
    plat::SetQuestionHook(nullptr);
    EXPECT_TRUE(plat::AskYesNo("Ask for sure...", "Rebuild?", true));
    EXPECT_FALSE(plat::AskYesNo("Ask for sure...", "Rebuild?", false));
}

TEST_F(PatcherFace, TheLobbyWindowShowsTheSkinAndClosingIsCancel)
{
    FakeWindowSystem* pSystem = nullptr;
    ASSERT_TRUE(Start(
        [&](std::string*)
        {
            pSystem = new FakeWindowSystem();
            return std::unique_ptr<plat::WindowSystem>(pSystem);
        }));
    ASSERT_NE(pSystem, nullptr);
    // Exactly one install happened, and its flag is false because MessageBoxes is not set.
    EXPECT_EQ(m_installs, std::vector<bool>{false}) << "the setting is off";
    FakeWindow* pWindow = pSystem->Fake(0);
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->Desc().width, 64) << "the background's source size";
    EXPECT_EQ(pWindow->Desc().height, 40);
    EXPECT_TRUE(pWindow->m_bVisible);
    EXPECT_EQ(pWindow->m_iPresents, 1) << "painted at the start";

    IPatcherSkin* pSkin = m_pDlg->GetSkin();
    pSkin->ShowCheckingLabel(false);
    pSkin->ShowProgressWidgets(true);
    pSkin->UpdateSkinProgress(50, 0, "a.txt");
    pSkin->Invalidate();
    pSkin->Wait(0);
    EXPECT_EQ(pWindow->m_iPresents, 2) << "an invalidated window paints at the next wait";
    // At 50 percent the pixel at x 14 of row 33 is a filled chunk, while x 44 is still bar
    // background.
    EXPECT_EQ(At(pWindow->m_vecPresented, 64, 4 + 2 + 8, 33), kChunk);
    EXPECT_EQ(At(pWindow->m_vecPresented, 64, 4 + 40, 33), kBarBg);

    // A queued paint message stands for an expose and must trigger another present.
    pSystem->Queue(pWindow, plat::WMSG_PAINT);
    pSkin->Wait(10);
    EXPECT_EQ(pWindow->m_iPresents, 3) << "an exposed window paints again";
    pSystem->Queue(pWindow, plat::WMSG_CLOSE);
    pSkin->Wait(10);
    EXPECT_TRUE(m_pDlg->IsClosePosted()) << "closing the window is IDCANCEL";
}

TEST_F(PatcherFace, TheRebuildWindowFollowsItsPercent)
{
    FakeWindowSystem* pSystem = nullptr;
    ASSERT_TRUE(Start(
        [&](std::string*)
        {
            pSystem = new FakeWindowSystem();
            return std::unique_ptr<plat::WindowSystem>(pSystem);
        }));
    CMD5LogMFCDlg rebuild;
    rebuild.OnInitDialog(nullptr);
    IPatcherSkin* pSkin = m_pDlg->GetSkin();
    pSkin->ShowRebuild(rebuild, true);
    // The rebuild window is the one most recently created.
    const int iWindow = pSystem->GetWindowCount() - 1;
    FakeWindow* pWindow = pSystem->Fake(iWindow);
    ASSERT_EQ(pWindow->m_iPresents, 1);
    // Progress reported while no rebuild is running must not present the window.
    CMD5LogMFCDlg::OnRebuildProgress(100);
    EXPECT_EQ(pWindow->m_iPresents, 1) << "only the rebuild in progress moves the bar";
    ASSERT_TRUE(rebuild.RunRebuild());
    EXPECT_GT(pWindow->m_iPresents, 1) << "each step paints the window itself";
    const int32_t w = pWindow->Desc().width;
    // A pixel near the bar's left end and one near its right end differ once the rebuild has run.
    EXPECT_NE(At(pWindow->m_vecPresented, w, 14, 44), At(pWindow->m_vecPresented, w, w - 5, 44))
        << "the bar filled";
    // Hiding the rebuild destroys its window.
    pSkin->ShowRebuild(rebuild, false);
    EXPECT_TRUE(pWindow->IsDestroyed());
}

TEST_F(PatcherFace, PatcherFaceXvfbShowsTheSkinOnTheScreen)
{
    // Needs a real X server, so the test is skipped when DISPLAY is unset.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "No X display: this test runs under xvfb-run (ctest's test_patcher_xvfb)";
    plat::WindowSystem* pSystem = nullptr;
    ASSERT_TRUE(Start(
        [&](std::string* ps)
        {
            // Mesa is preloaded before the SDL window system is opened.
            dvtest::PreloadMesa();
            std::unique_ptr<plat::WindowSystem> p = plat::OpenSdlWindowSystem(ps);
            pSystem = p.get();
            return p;
        }));
    ASSERT_NE(pSystem, nullptr);
    IPatcherSkin* pSkin = m_pDlg->GetSkin();
    pSkin->ShowCheckingLabel(false);
    pSkin->ShowProgressWidgets(true);
    pSkin->UpdateSkinProgress(50, 0, "");
    pSkin->Invalidate();
    pSkin->Wait(0);
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    // Reads back the pixels actually shown on screen, not the presented buffer.
    ASSERT_TRUE(pSystem->GetWindow(0)->ReadScreenPixels(pixels, w, h));
    EXPECT_EQ(w, 64) << "the background's source size";
    EXPECT_EQ(h, 40);
    EXPECT_EQ(At(pixels, w, 1, 1), kBackground);
    EXPECT_EQ(At(pixels, w, 4 + 2 + 8, 33), kChunk) << "the middle piece";
    EXPECT_EQ(At(pixels, w, 4 + 40, 33), kBarBg) << "over the bar background";
    // The dialog is destroyed here, inside the test, rather than being left to TearDown.
    m_pDlg.reset();
}
