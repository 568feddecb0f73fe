// The skin's window: a borderless presented window of the skin's size, on the
// fake desktop and under a real X server with its pixels read back.
#include "SkinTestSupport.h"

#include "skin/SkinWindow.h"

#include "testkit/FakeWindowSystem.h"
#include "testkit/LeakProbe.h"
#include "testkit/MesaPreload.h"
#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace skintest;

namespace
{
// The pixel of the rows at (x, y), opaque.
uint32_t At(const std::vector<uint32_t>& v, int32_t w, int x, int y)
{
    // Rows of w pixels, indexed y × w + x; the top byte is forced opaque so the comparison ignores
    // whatever alpha the read-back gives.
    return v[(size_t)y * w + x] | 0xFF000000u;
}
} // namespace

TEST_F(Skin, TheWindowIsABorderlessCentredImageThatAsksItsOwner)
{
    // The fake window system records each window's description, presents, queued messages and
    // waits, so no display is needed.
    FakeWindowSystem system;
    std::unique_ptr<CSkinWindow> pWindow = CSkinWindow::Create(system, 64, 40, "Patcher");
    ASSERT_NE(pWindow, nullptr);
    FakeWindow* pFake = system.Fake(0);
    EXPECT_EQ(pFake->Desc().style, plat::WSTYLE_POPUP);
    EXPECT_TRUE(pFake->Desc().bPresented);
    // Centred on the fake screen: (SCREEN_WIDTH − 64) / 2.
    EXPECT_EQ(pFake->Desc().x, (FakeWindow::SCREEN_WIDTH - 64) / 2);
    EXPECT_TRUE(pFake->m_bDragAnywhere) << "the whole window drags";

    CPellorSkin skin(m_manager, pWindow->GetWindow(), Reader(m_keys));
    skin.BuildSkin();
    ASSERT_TRUE(pWindow->Present(skin.Paint()));
    EXPECT_EQ(At(pFake->m_vecPresented, 64, 1, 1), kBackground);
    pFake->m_bMinimized = true;
    // Present refuses while the window is minimised, so the present count stays at the first one.
    EXPECT_FALSE(pWindow->Present(skin.Paint())) << "a minimised window is not painted";
    EXPECT_EQ(pFake->m_iPresents, 1);

    int iPaints = 0, iCloses = 0;
    pWindow->SetPaintHandler([&] { ++iPaints; });
    pWindow->SetCloseHandler([&] { ++iCloses; });
    system.Queue(pWindow->GetWindow(), plat::WMSG_PAINT);
    system.Queue(pWindow->GetWindow(), plat::WMSG_CLOSE);
    // Wait hands both queued messages to the handlers and returns false here; the fake records the
    // timeout it was given.
    EXPECT_FALSE(pWindow->Wait(50));
    EXPECT_EQ(iPaints, 1);
    EXPECT_EQ(iCloses, 1);
    EXPECT_FALSE(pWindow->GetWindow()->IsDestroyed()) << "closing is the owner's decision";
    EXPECT_EQ(system.m_vecWaits, std::vector<uint32_t>{50});

    // With m_bRefuse the fake cannot make a window, so Create returns null.
    system.m_bRefuse = true;
    dvtest::QuietReports quiet;
    EXPECT_EQ(CSkinWindow::Create(system, 64, 40, "Patcher"), nullptr);
}

TEST_F(Skin, SkinWindowXvfbShowsTheMiddlePieceOverTheBar)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "No X display: this test runs under xvfb-run (ctest's test_patcher_xvfb)";
    // SDL's window surface loads Mesa and unloads it again; kept mapped, the
    // blocks Mesa keeps are named in the leak check's report.
    dvtest::PreloadMesa();
    std::string sError;
    std::unique_ptr<plat::WindowSystem> pSystem = plat::OpenSdlWindowSystem(&sError);
    ASSERT_NE(pSystem, nullptr) << sError;
    {
        std::unique_ptr<CSkinWindow> pWindow = CSkinWindow::Create(*pSystem, 64, 40, "Patcher");
        ASSERT_NE(pWindow, nullptr);
        EXPECT_NE(pWindow->GetPresentMode(), plat::PRESENT_NONE);
        CPellorSkin skin(m_manager, pWindow->GetWindow(), Reader(m_keys));
        skin.BuildSkin();
        skin.ShowCheckingLabel(false);
        skin.ShowProgressWidgets(true);
        skin.UpdateSkinProgress(50, 0, "");
        pWindow->Show();
        ASSERT_TRUE(pWindow->Present(skin.Paint()));
        // Wait(0) lets the window handle what is pending before its pixels are read back.
        pWindow->Wait(0);
        std::vector<uint32_t> pixels;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(pWindow->GetWindow()->ReadScreenPixels(pixels, w, h));
        EXPECT_EQ(w, skin.GetSkinWidth()) << "the background's source size";
        EXPECT_EQ(h, skin.GetSkinHeight());
        EXPECT_EQ(At(pixels, w, 1, 1), kBackground);
        // The same offsets as the canvas test: panel x 4, middle from 2 and 8 pixels in, y 33
        // inside the main panel.
        EXPECT_EQ(At(pixels, w, 4 + 2 + 8, 33), kChunk) << "the middle piece";
        EXPECT_EQ(At(pixels, w, 4 + 40, 33), kBarBg) << "over the bar background";
    }
}
