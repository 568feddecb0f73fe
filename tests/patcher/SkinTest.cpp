// The main window's skin: the tree it builds from the configuration's keys, the
// bar fill as the rectangles of the pieces, the built-in image with the "Def"
// keys, and the composed picture read back.
#include "SkinTestSupport.h"

#include "skin/PellorSkin.h"

#include "testkit/FileReports.h"
#include "testkit/QuietReports.h"

#include <gtest/gtest.h>

using guitest::Canvas;

using namespace skintest;

// The fixture's keys place a 64 × 40 background, two bar panels, three labels and each bar's
// pieces; since its Background image loads, the skin is not the built-in one.
TEST_F(Skin, BuildsTheTreeFromTheKeys)
{
    CPellorSkin skin(m_manager, nullptr, Reader(m_keys));
    skin.BuildSkin();
    EXPECT_FALSE(skin.IsDefaultSkin());
    EXPECT_EQ(skin.GetSkinWidth(), 64);
    EXPECT_EQ(skin.GetSkinHeight(), 40);
    GuiWindow* pWindow = skin.GetGuiWindow();
    ASSERT_EQ(pWindow->m_widgets.size(), 1u);
    // The window holds only the root; every other widget in the table hangs below it, images in a
    // parent's back list and panels and labels in its child list.
    CGUIBase* pRoot = pWindow->m_widgets.front();
    EXPECT_EQ(pRoot->m_nId, SKIN_ROOT);

    // Which list of which parent each widget is in, and its draw mode for images.
    const struct
    {
        // 1001 is the background; 1002 and 1007 are the main and sub panels from ProgressBarPanel_
        // and SubProgressBarPanel_, each with its bar background and three pieces of zero size
        // until a bar is filled; 1012 to 1014 are the updating, total and checking labels.
        uint32_t nId, nParent;
        bool bBack;
        int nMode; // -1 for widgets that are no image
        Box rect;
    } tree[] = {
        {1001, 1000, true, 1, {0, 0, 64, 40}},   {1002, 1000, false, -1, {4, 30, 56, 8}},
        {1003, 1002, true, 1, {0, 0, 56, 8}},    {1004, 1002, true, 3, {0, 0, 0, 0}},
        {1005, 1002, true, 3, {0, 0, 0, 0}},     {1006, 1002, true, 3, {0, 0, 0, 0}},
        {1007, 1000, false, -1, {4, 20, 56, 8}}, {1008, 1007, true, 1, {0, 0, 56, 8}},
        {1009, 1007, true, 3, {0, 0, 0, 0}},     {1010, 1007, true, 3, {0, 0, 0, 0}},
        {1011, 1007, true, 3, {0, 0, 0, 0}},     {1012, 1000, false, -1, {1, 2, 50, 12}},
        {1013, 1000, false, -1, {5, 6, 40, 16}}, {1014, 1000, false, -1, {3, 4, 60, 14}},
    };
    // The root takes its size from Background_Src_W and _H.
    EXPECT_EQ(RectOf(skin, 1000), (Box{0, 0, 64, 40}));
    for (const auto& t : tree)
    {
        CGUIBase* p = skin.Find(t.nId);
        ASSERT_NE(p, nullptr) << t.nId;
        CGUIBase* pParent = skin.Find(t.nParent);
        ASSERT_EQ(p->m_pParent, pParent) << t.nId;
        // The row chooses the list, so a widget in the wrong list of the right parent fails here.
        const std::list<CGUIBase*>& list = t.bBack ? pParent->m_backChildren : pParent->m_children;
        EXPECT_NE(std::find(list.begin(), list.end(), p), list.end()) << t.nId;
        CGuiImage* pImage = dynamic_cast<CGuiImage*>(p);
        EXPECT_EQ(pImage ? pImage->m_nDrawMode : -1, t.nMode) << t.nId;
        if (pImage)
        {
            // Every image must carry a sprite cut from the skin image.
            EXPECT_NE(pImage->m_pSprite, nullptr) << t.nId;
        }
        EXPECT_EQ(RectOf(skin, t.nId), t.rect) << t.nId;
    }

    // Labels: texts, colours taken modulo 256, missing alignment and size as 0.
    auto label = [&](uint32_t nId) { return dynamic_cast<CGuiCtrlButton*>(skin.Find(nId)); };
    // The fixture gives no text keys, so these captions are the ones the skin supplies itself.
    EXPECT_STREQ(label(1012)->m_strCaption.GetBuffer(), "正在下载: ");
    EXPECT_STREQ(label(1013)->m_strCaption.GetBuffer(), "总进度: ");
    EXPECT_STREQ(label(1014)->m_strCaption.GetBuffer(), "正在检查更新，请稍后......");
    // TotalProgressLabel_R is 300, taken modulo 256: 300 − 256 = 44 = 0x2C in the red byte, with
    // full alpha; a label without colour keys is opaque black.
    EXPECT_EQ(label(1013)->m_crText, 0xFF2C0000u);
    EXPECT_EQ(label(1014)->m_crText, 0xFF000000u);
    EXPECT_EQ(label(1012)->m_nAlign, 2);
    EXPECT_EQ(label(1012)->m_nFontSize, 11);
    EXPECT_EQ(label(1013)->m_nAlign, 0);
    EXPECT_EQ(label(1013)->m_nFontSize, 0);

    // The checking text shows; the progress waits.
    EXPECT_TRUE(skin.Find(1014)->IsVisible());
    // After BuildSkin only the checking text shows; both bars and both progress labels stay hidden
    // until the two calls below swap the groups.
    for (uint32_t nId : {1002u, 1007u, 1012u, 1013u})
        EXPECT_FALSE(skin.Find(nId)->IsVisible()) << nId;
    skin.ShowCheckingLabel(false);
    skin.ShowProgressWidgets(true);
    EXPECT_FALSE(skin.Find(1014)->IsVisible());
    EXPECT_TRUE(skin.Find(1002)->IsVisible());
}

TEST_F(Skin, BarsFillTheirPiecesByPercentage)
{
    PutFill(m_keys);
    CPellorSkin skin(m_manager, nullptr, Reader(m_keys));
    skin.BuildSkin();
    // PutFill overrides the fill keys: the middle at x 10 and 200 wide, and each cap 10 wide. The
    // main middle is 200 × p / 100 − 20, so at 50% it is 100 − 20 = 80, and the right cap starts
    // at 10 + 80 = 90.
    const struct
    {
        // At 0% all three pieces are 0 wide at x 0; at 1% the middle stays 0 wide, since 2 − 20 is
        // below zero, while both caps show, the right one at x 10.
        int nPercent;
        // At the same percentage the sub bar's middle is wider: 90 against 80 at 50%, 200 against
        // 180 at 100%.
        bool bSub;
        Box middle, left, right;
    } cases[] = {
        {0, false, {10, 2, 0, 8}, {0, 1, 0, 9}, {0, 3, 0, 7}},
        {1, false, {10, 2, 0, 8}, {0, 1, 10, 9}, {10, 3, 10, 7}},
        {50, false, {10, 2, 80, 8}, {0, 1, 10, 9}, {90, 3, 10, 7}},
        {100, false, {10, 2, 180, 8}, {0, 1, 10, 9}, {190, 3, 10, 7}},
        {50, true, {10, 2, 90, 8}, {0, 1, 10, 9}, {100, 3, 10, 7}},
        {100, true, {10, 2, 200, 8}, {0, 1, 10, 9}, {210, 3, 10, 7}},
        {0, true, {10, 2, 0, 8}, {0, 1, 0, 9}, {0, 3, 0, 7}},
    };
    for (const auto& c : cases)
    {
        // Each bar's pieces are three ids in a row from its chunk id: middle, left cap, right cap.
        const uint32_t nChunk = c.bSub ? SKIN_SUB_CHUNK : SKIN_MAIN_CHUNK;
        if (c.bSub)
            skin.UpdateSubBar(c.nPercent, "a.dat");
        else
            skin.UpdateMainBar(c.nPercent);
        EXPECT_EQ(RectOf(skin, nChunk), c.middle) << c.nPercent << (c.bSub ? " sub" : " main");
        EXPECT_EQ(RectOf(skin, nChunk + 1), c.left) << c.nPercent << (c.bSub ? " sub" : " main");
        EXPECT_EQ(RectOf(skin, nChunk + 2), c.right) << c.nPercent << (c.bSub ? " sub" : " main");
    }
    // UpdateSubBar appends the file name to the updating label's caption.
    EXPECT_STREQ(dynamic_cast<CGuiCtrlButton*>(skin.Find(1012))->m_strCaption.GetBuffer(), "正在下载: a.dat");
}

// Without a Background key the built-in image is used and every key is read with the Def prefix,
// so the plain fill keys and the middle width of 999 must have no effect.
TEST_F(Skin, WithoutABackgroundKeyTheBuiltInImageAndTheDefKeysServe)
{
    Keys keys;
    Put(keys, "Background_Src_", 0, 0, 320, 160, "Def");
    Put(keys, "ProgressBarPanel_", 10, 140, 200, 14, "Def");
    PutFill(keys, "Def");
    PutFill(keys); // the plain keys must not be read
    keys["ProgressBar_Chunk_W"] = "999";
    FileReports reports;
    CPellorSkin skin(m_manager, nullptr, Reader(keys));
    skin.BuildSkin();
    EXPECT_TRUE(skin.IsDefaultSkin());
    // The usual install names no image: an information line, no warning.
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].iKind, TUT_REPORT_KIND_NONE);
    EXPECT_EQ(reports.LastText(), "no skin image named: the built-in skin is used");
    // A named image that does not load is worth a warning.
    keys["Background"] = "nothere.png";
    reports.Clear();
    CPellorSkin named(m_manager, nullptr, Reader(keys));
    named.BuildSkin();
    EXPECT_TRUE(named.IsDefaultSkin());
    ASSERT_FALSE(reports.All().empty());
    EXPECT_EQ(reports.All().back().iKind, TUT_REPORT_KIND_WARNING);
    EXPECT_EQ(reports.LastText(), "cannot load the skin image nothere.png; the built-in skin is used");
    // These checks return to the first skin: its size comes from the Def background source and its
    // main panel from the Def ProgressBarPanel_ keys.
    EXPECT_EQ(skin.GetSkinWidth(), 320);
    EXPECT_EQ(skin.GetSkinHeight(), 160);
    EXPECT_EQ(RectOf(skin, 1002), (Box{10, 140, 200, 14}));
    skin.UpdateMainBar(50);
    // At 50%: 200 × 50 / 100 − 20 = 80, taken from the Def fill keys and not from 999.
    EXPECT_EQ(RectOf(skin, 1004), (Box{10, 2, 80, 8})) << "the fill reads the Def keys too";

    cairo_surface_t* p = skin.Paint();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(p), 320);
    // The top byte is alpha: the built-in background's centre is more than half opaque.
    EXPECT_GT(Canvas::Pixel(p, 160, 80) >> 24, 0x80u) << "the built-in background";
}

// With the checking label hidden and the progress shown, pixels are sampled at y 33, three rows
// into the main panel at y 30.
TEST_F(Skin, ThePictureShowsTheMiddlePieceOverTheBarBackground)
{
    CPellorSkin skin(m_manager, nullptr, Reader(m_keys));
    skin.BuildSkin();
    skin.ShowCheckingLabel(false);
    skin.ShowProgressWidgets(true);
    // Main bar: panel at (4, 30), middle at x 2 + fill 20 - caps 4 = 16 wide.
    skin.UpdateSkinProgress(50, 0, "");
    cairo_surface_t* p = skin.Paint();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Canvas::Pixel(p, 1, 1), kBackground);
    // The left cap sits at panel x 4 + 1, the middle runs from 4 + 2 for 16 pixels, and the right
    // cap follows right after it.
    EXPECT_EQ(Canvas::Pixel(p, 4 + 1, 33), kLeft);
    EXPECT_EQ(Canvas::Pixel(p, 4 + 2 + 8, 33), kChunk);
    EXPECT_EQ(Canvas::Pixel(p, 4 + 2 + 16 + 1, 33), kRight) << "the right cap at the end of the middle";
    EXPECT_EQ(Canvas::Pixel(p, 4 + 40, 33), kBarBg) << "the bar background beyond the fill";
    // The sub panel lies at y 20, and at 0% only its bar background shows.
    EXPECT_EQ(Canvas::Pixel(p, 4 + 8, 23), kBarBg) << "the empty sub bar";

    // Painting again starts from a clear picture.
    skin.ShowProgressWidgets(false);
    p = skin.Paint();
    // Hidden bars leave the skin background at that spot, so the earlier fill does not linger.
    EXPECT_EQ(Canvas::Pixel(p, 4 + 8, 33), kBackground);
}

TEST_F(Skin, AnOversizedSkinIsCut)
{
    m_keys["Background_Src_W"] = "100000";
    dvtest::QuietReports quiet;
    CPellorSkin skin(m_manager, nullptr, Reader(m_keys));
    skin.BuildSkin();
    // A source width of 100000 is cut to 4096.
    EXPECT_EQ(skin.GetSkinWidth(), 4096);
}
