// The skin tests' fixture: a small skin image of plain regions in a scratch
// folder, the keys that cut and place it, and a key reader over a map.
#pragma once

#include "GuiTestSupport.h"

#include "skin/PellorSkin.h"

#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace skintest
{
typedef std::map<std::string, std::string> Keys;

inline SkinKeyReader Reader(const Keys& keys)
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
inline void Put(Keys& k, const std::string& sFamily, int x, int y, int w, int h,
                const std::string& sPrefix = "")
{
    k[sPrefix + sFamily + "X"] = std::to_string(x);
    k[sPrefix + sFamily + "Y"] = std::to_string(y);
    k[sPrefix + sFamily + "W"] = std::to_string(w);
    k[sPrefix + sFamily + "H"] = std::to_string(h);
}

// The fill keys of the examples: cw 200, lw = rw = 10.
inline void PutFill(Keys& k, const std::string& sPrefix = "")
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

inline void PrintTo(const Box& b, std::ostream* os)
{
    *os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

inline Box RectOf(CPellorSkin& skin, uint32_t nId)
{
    CGUIBase* p = skin.Find(nId);
    EXPECT_NE(p, nullptr) << nId;
    return p ? Box{(int)p->m_fX, (int)p->m_fY, p->m_nWidth, p->m_nHeight} : Box{-1, -1, -1, -1};
}

// A 64 x 48 skin image: the background blue, then on the bottom rows the bar
// background grey, the middle piece green and the two caps yellow and magenta.
const uint32_t kBackground = 0xFF0000FFu, kBarBg = 0xFF404040u, kChunk = 0xFF00FF00u, kLeft = 0xFFFFFF00u,
               kRight = 0xFFFF00FFu;

inline uint32_t SkinPixel(int x, int y)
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

// The keys that cut the fixture image (named sImage) and place its pieces.
inline Keys FixtureKeys(const std::string& sImage)
{
    Keys k;
    k["Background"] = sImage;
    Put(k, "Background_Src_", 0, 0, 64, 40);
    Put(k, "ProgressBarBG_Src_", 0, 40, 16, 8);
    Put(k, "ProgressBar_Chunk_Src_", 16, 40, 4, 8);
    Put(k, "ProgressBar_ChunkLeft_Src_", 20, 40, 2, 8);
    Put(k, "ProgressBar_ChunkRight_Src_", 22, 40, 2, 8);
    Put(k, "ProgressBarPanel_", 4, 30, 56, 8);
    Put(k, "SubProgressBarPanel_", 4, 20, 56, 8);
    Put(k, "ProgressBar_Chunk_", 2, 0, 40, 8);
    Put(k, "ProgressBar_ChunkLeft_", 0, 0, 2, 8);
    k["ProgressBar_ChunkRight_Y"] = "0";
    k["ProgressBar_ChunkRight_W"] = "2";
    k["ProgressBar_ChunkRight_H"] = "8";
    Put(k, "UpdateingLabel_", 1, 2, 50, 12);
    Put(k, "CheckingUpdateLabel_", 3, 4, 60, 14);
    Put(k, "TotalProgressLabel_", 5, 6, 40, 16);
    k["TotalProgressLabel_R"] = "300";
    k["TotalProgressLabel_G"] = "0";
    k["TotalProgressLabel_B"] = "0";
    k["UpdateingLabel_Alignment"] = "2";
    k["UpdateingLabel_FontSize"] = "11";
    return k;
}

class Skin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dvtest::PutFile(m_folder / "lobby.png", guitest::MakePng(64, 48, &SkinPixel)));
        m_keys = FixtureKeys(m_folder / "lobby.png");
    }

    dvtest::ScratchFolder m_folder{"dv_skin"};
    Keys m_keys;
    GuiManager m_manager;
};
} // namespace skintest
