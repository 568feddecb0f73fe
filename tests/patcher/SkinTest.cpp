// The main window's skin: the tree it builds from the configuration's keys, the
// bar fill as the rectangles of the pieces, the built-in image with the "Def"
// keys, and the composed picture read back.
#include "GuiTestSupport.h"

#include "skin/PellorSkin.h"

#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

using guitest::Canvas;

namespace
{
typedef std::map<std::string, std::string> Keys;

SkinKeyReader Reader(const Keys& keys)
{
    SkinKeyReader r;
    r.fnText = [&keys](const char* pcKey, const char* pcDefault)
    {
        auto it = keys.find(pcKey);
        return TUtString(it == keys.end() ? pcDefault : it->second.c_str());
    };
    r.fnInt = [&keys](const char* pcKey, int32_t iDefault)
    {
        auto it = keys.find(pcKey);
        return it == keys.end() ? iDefault : (int32_t)std::atoi(it->second.c_str());
    };
    return r;
}

// Four numbers into a key family: prefix + X, Y, W, H.
void Put(Keys& k, const std::string& sFamily, int x, int y, int w, int h, const std::string& sPrefix = "")
{
    k[sPrefix + sFamily + "X"] = std::to_string(x);
    k[sPrefix + sFamily + "Y"] = std::to_string(y);
    k[sPrefix + sFamily + "W"] = std::to_string(w);
    k[sPrefix + sFamily + "H"] = std::to_string(h);
}

// The fill keys of the examples: cw 200, lw = rw = 10.
void PutFill(Keys& k, const std::string& sPrefix = "")
{
    Put(k, "ProgressBar_Chunk_", 10, 2, 200, 8, sPrefix);
    Put(k, "ProgressBar_ChunkLeft_", 0, 1, 10, 9, sPrefix);
    k[sPrefix + "ProgressBar_ChunkRight_Y"] = "3";
    k[sPrefix + "ProgressBar_ChunkRight_W"] = "10";
    k[sPrefix + "ProgressBar_ChunkRight_H"] = "7";
}

struct Box
{
    int x, y, w, h;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

void PrintTo(const Box& b, std::ostream* os)
{
    *os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

Box RectOf(CPellorSkin& skin, uint32_t nId)
{
    CGUIBase* p = skin.Find(nId);
    EXPECT_NE(p, nullptr) << nId;
    return p ? Box{(int)p->m_fX, (int)p->m_fY, p->m_nWidth, p->m_nHeight} : Box{-1, -1, -1, -1};
}

// A 64 x 48 skin image: the background blue, then on the bottom rows the bar
// background grey, the middle piece green and the two caps yellow and magenta.
const uint32_t kBackground = 0xFF0000FFu, kBarBg = 0xFF404040u, kChunk = 0xFF00FF00u, kLeft = 0xFFFFFF00u,
               kRight = 0xFFFF00FFu;

uint32_t SkinPixel(int x, int y)
{
    if (y < 40)
        return kBackground;
    if (x < 16)
        return kBarBg;
    if (x < 20)
        return kChunk;
    if (x < 22)
        return kLeft;
    return kRight;
}

class Skin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dvtest::PutFile(m_folder / "lobby.png", guitest::MakePng(64, 48, &SkinPixel)));
        m_keys["Background"] = m_folder / "lobby.png";
        Put(m_keys, "Background_Src_", 0, 0, 64, 40);
        Put(m_keys, "ProgressBarBG_Src_", 0, 40, 16, 8);
        Put(m_keys, "ProgressBar_Chunk_Src_", 16, 40, 4, 8);
        Put(m_keys, "ProgressBar_ChunkLeft_Src_", 20, 40, 2, 8);
        Put(m_keys, "ProgressBar_ChunkRight_Src_", 22, 40, 2, 8);
        Put(m_keys, "ProgressBarPanel_", 4, 30, 56, 8);
        Put(m_keys, "SubProgressBarPanel_", 4, 20, 56, 8);
        Put(m_keys, "ProgressBar_Chunk_", 2, 0, 40, 8);
        Put(m_keys, "ProgressBar_ChunkLeft_", 0, 0, 2, 8);
        m_keys["ProgressBar_ChunkRight_Y"] = "0";
        m_keys["ProgressBar_ChunkRight_W"] = "2";
        m_keys["ProgressBar_ChunkRight_H"] = "8";
        Put(m_keys, "UpdateingLabel_", 1, 2, 50, 12);
        Put(m_keys, "CheckingUpdateLabel_", 3, 4, 60, 14);
        Put(m_keys, "TotalProgressLabel_", 5, 6, 40, 16);
        m_keys["TotalProgressLabel_R"] = "300";
        m_keys["TotalProgressLabel_G"] = "0";
        m_keys["TotalProgressLabel_B"] = "0";
        m_keys["UpdateingLabel_Alignment"] = "2";
        m_keys["UpdateingLabel_FontSize"] = "11";
    }

    dvtest::ScratchFolder m_folder{"dv_skin"};
    Keys m_keys;
    GuiManager m_manager;
};
} // namespace

TEST_F(Skin, BuildsTheTreeFromTheKeys)
{
    CPellorSkin skin(m_manager, nullptr, Reader(m_keys));
    skin.BuildSkin();
    EXPECT_FALSE(skin.IsDefaultSkin());
    EXPECT_EQ(skin.GetSkinWidth(), 64);
    EXPECT_EQ(skin.GetSkinHeight(), 40);
    GuiWindow* pWindow = skin.GetGuiWindow();
    ASSERT_EQ(pWindow->m_widgets.size(), 1u);
    CGUIBase* pRoot = pWindow->m_widgets.front();
    EXPECT_EQ(pRoot->m_nId, SKIN_ROOT);

    // Which list of which parent each widget is in, and its draw mode for images.
    const struct
    {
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
    EXPECT_EQ(RectOf(skin, 1000), (Box{0, 0, 64, 40}));
    for (const auto& t : tree)
    {
        CGUIBase* p = skin.Find(t.nId);
        ASSERT_NE(p, nullptr) << t.nId;
        CGUIBase* pParent = skin.Find(t.nParent);
        ASSERT_EQ(p->m_pParent, pParent) << t.nId;
        const std::list<CGUIBase*>& list = t.bBack ? pParent->m_backChildren : pParent->m_children;
        EXPECT_NE(std::find(list.begin(), list.end(), p), list.end()) << t.nId;
        CGuiImage* pImage = dynamic_cast<CGuiImage*>(p);
        EXPECT_EQ(pImage ? pImage->m_nDrawMode : -1, t.nMode) << t.nId;
        if (pImage)
        {
            EXPECT_NE(pImage->m_pSprite, nullptr) << t.nId;
        }
        EXPECT_EQ(RectOf(skin, t.nId), t.rect) << t.nId;
    }

    // Labels: texts, colours taken modulo 256, missing alignment and size as 0.
    auto label = [&](uint32_t nId) { return dynamic_cast<CGuiCtrlButton*>(skin.Find(nId)); };
    EXPECT_STREQ(label(1012)->m_strCaption.GetBuffer(), "正在下载: ");
    EXPECT_STREQ(label(1013)->m_strCaption.GetBuffer(), "总进度: ");
    EXPECT_STREQ(label(1014)->m_strCaption.GetBuffer(), "正在检查更新，请稍后......");
    EXPECT_EQ(label(1013)->m_crText, 0xFF2C0000u);
    EXPECT_EQ(label(1014)->m_crText, 0xFF000000u);
    EXPECT_EQ(label(1012)->m_nAlign, 2);
    EXPECT_EQ(label(1012)->m_nFontSize, 11);
    EXPECT_EQ(label(1013)->m_nAlign, 0);
    EXPECT_EQ(label(1013)->m_nFontSize, 0);

    // The checking text shows; the progress waits.
    EXPECT_TRUE(skin.Find(1014)->IsVisible());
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
    const struct
    {
        int nPercent;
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
        const uint32_t nChunk = c.bSub ? SKIN_SUB_CHUNK : SKIN_MAIN_CHUNK;
        if (c.bSub)
            skin.UpdateSubBar(c.nPercent, "a.dat");
        else
            skin.UpdateMainBar(c.nPercent);
        EXPECT_EQ(RectOf(skin, nChunk), c.middle) << c.nPercent << (c.bSub ? " sub" : " main");
        EXPECT_EQ(RectOf(skin, nChunk + 1), c.left) << c.nPercent << (c.bSub ? " sub" : " main");
        EXPECT_EQ(RectOf(skin, nChunk + 2), c.right) << c.nPercent << (c.bSub ? " sub" : " main");
    }
    EXPECT_STREQ(dynamic_cast<CGuiCtrlButton*>(skin.Find(1012))->m_strCaption.GetBuffer(), "正在下载: a.dat");
}

TEST_F(Skin, WithoutABackgroundKeyTheBuiltInImageAndTheDefKeysServe)
{
    Keys keys;
    Put(keys, "Background_Src_", 0, 0, 320, 160, "Def");
    Put(keys, "ProgressBarPanel_", 10, 140, 200, 14, "Def");
    PutFill(keys, "Def");
    PutFill(keys); // the plain keys must not be read
    keys["ProgressBar_Chunk_W"] = "999";
    dvtest::QuietReports quiet;
    CPellorSkin skin(m_manager, nullptr, Reader(keys));
    skin.BuildSkin();
    EXPECT_TRUE(skin.IsDefaultSkin());
    EXPECT_EQ(skin.GetSkinWidth(), 320);
    EXPECT_EQ(skin.GetSkinHeight(), 160);
    EXPECT_EQ(RectOf(skin, 1002), (Box{10, 140, 200, 14}));
    skin.UpdateMainBar(50);
    EXPECT_EQ(RectOf(skin, 1004), (Box{10, 2, 80, 8})) << "the fill reads the Def keys too";

    cairo_surface_t* p = skin.Paint();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(p), 320);
    EXPECT_GT(Canvas::Pixel(p, 160, 80) >> 24, 0x80u) << "the built-in background";
}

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
    EXPECT_EQ(Canvas::Pixel(p, 4 + 1, 33), kLeft);
    EXPECT_EQ(Canvas::Pixel(p, 4 + 2 + 8, 33), kChunk);
    EXPECT_EQ(Canvas::Pixel(p, 4 + 2 + 16 + 1, 33), kRight) << "the right cap at the end of the middle";
    EXPECT_EQ(Canvas::Pixel(p, 4 + 40, 33), kBarBg) << "the bar background beyond the fill";
    EXPECT_EQ(Canvas::Pixel(p, 4 + 8, 23), kBarBg) << "the empty sub bar";

    // Painting again starts from a clear picture.
    skin.ShowProgressWidgets(false);
    p = skin.Paint();
    EXPECT_EQ(Canvas::Pixel(p, 4 + 8, 33), kBackground);
}

TEST_F(Skin, AnOversizedSkinIsCut)
{
    m_keys["Background_Src_W"] = "100000";
    dvtest::QuietReports quiet;
    CPellorSkin skin(m_manager, nullptr, Reader(m_keys));
    skin.BuildSkin();
    EXPECT_EQ(skin.GetSkinWidth(), 4096);
}
