// The skin of a stock install: the enciphered configuration the build ships,
// read as the patcher reads it, must give the built-in skin a size, and both
// bars, their fills and the texts must lie inside it.
#include "SkinTestSupport.h"

#include "Utility/PatcherConfig.h"
#include "skin/PellorSkin.h"

#include "platform/KeyFile.h"
#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace skintest;

namespace
{
class ShippedSkin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plat::SetInstallFolder(DV_INSTALL_DIR);
        PatcherConfig().Clear();
        const bool bRead = PatcherConfig()._Parse(DV_INSTALL_DIR "/config/Updater.bcc");
        plat::SetInstallFolder(".");
        ASSERT_TRUE(bRead);
    }
    void TearDown() override { PatcherConfig().Clear(); }

    static SkinKeyReader ConfigReader()
    {
        SkinKeyReader keys;
        keys.fnText = &GetConfigText;
        keys.fnInt = &GetConfigInt;
        return keys;
    }
    static bool Inside(const Box& inner, int w, int h)
    {
        return inner.x >= 0 && inner.y >= 0 && inner.w > 0 && inner.h > 0 && inner.x + inner.w <= w &&
               inner.y + inner.h <= h;
    }

    GuiManager m_manager;
};

TEST_F(ShippedSkin, TheBuiltInSkinHasItsSizeAndEverythingLiesInside)
{
    dvtest::QuietReports quiet; // the stock install names no skin image
    CPellorSkin skin(m_manager, nullptr, ConfigReader());
    skin.BuildSkin();
    ASSERT_TRUE(skin.IsDefaultSkin());
    ASSERT_EQ(skin.GetSkinWidth(), 320);
    ASSERT_EQ(skin.GetSkinHeight(), 160);

    const Box main = RectOf(skin, SKIN_MAIN_PANEL), sub = RectOf(skin, SKIN_SUB_PANEL);
    for (uint32_t nId :
         {SKIN_MAIN_PANEL, SKIN_SUB_PANEL, SKIN_UPDATING_LABEL, SKIN_TOTAL_LABEL, SKIN_CHECKING_LABEL})
        EXPECT_TRUE(Inside(RectOf(skin, nId), 320, 160)) << nId;
    EXPECT_TRUE(main.y >= sub.y + sub.h || sub.y >= main.y + main.h) << "the bars overlap";

    // Full bars: every piece shows and stays in its panel, filling most of it.
    skin.UpdateSkinProgress(100, 100, "a.dat");
    for (uint32_t nChunk : {SKIN_MAIN_CHUNK, SKIN_SUB_CHUNK})
    {
        const Box panel = nChunk == SKIN_MAIN_CHUNK ? main : sub;
        int iEnd = 0;
        for (uint32_t i = 0; i < 3; ++i)
        {
            const Box piece = RectOf(skin, nChunk + i);
            EXPECT_TRUE(Inside(piece, panel.w, panel.h)) << nChunk + i;
            iEnd = std::max(iEnd, piece.x + piece.w);
        }
        EXPECT_GE(iEnd, panel.w * 9 / 10) << nChunk;
    }

    // The picture: the bars' area holds the pieces over the background.
    skin.ShowCheckingLabel(false);
    cairo_surface_t* p = skin.Paint();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(cairo_image_surface_get_width(p), 320);
    ASSERT_EQ(cairo_image_surface_get_height(p), 160);
    const int iMidY = main.y + main.h / 2, iSubY = sub.y + sub.h / 2;
    const uint32_t uBackMain = guitest::Canvas::Pixel(p, main.x + main.w / 2, iMidY);
    const uint32_t uBackSub = guitest::Canvas::Pixel(p, sub.x + sub.w / 2, iSubY);
    skin.ShowProgressWidgets(true);
    p = skin.Paint();
    ASSERT_NE(p, nullptr);
    EXPECT_NE(guitest::Canvas::Pixel(p, main.x + main.w / 2, iMidY), uBackMain);
    EXPECT_NE(guitest::Canvas::Pixel(p, sub.x + sub.w / 2, iSubY), uBackSub);
}
} // namespace
