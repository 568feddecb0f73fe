// Sprites and animations: the frame grid, the play modes, GIF and list
// animations, the free functions, and drawing read back from an off-screen surface.
#include "GuiTestSupport.h"

#include "gui/GuiManager.h"

#include <gtest/gtest.h>

#include <memory>

using guitest::Canvas;
using guitest::Coord;

namespace
{
// A texture made from PNG bytes.
std::unique_ptr<GuiTexture> Texture(const std::string& sBytes)
{
    // The load is checked with EXPECT rather than ASSERT, so a failed decode still returns the
    // texture and the test goes on to report what follows.
    std::unique_ptr<GuiTexture> p(new GuiTexture);
    EXPECT_TRUE(p->LoadFromMemory(reinterpret_cast<const uint8_t*>(sBytes.data()), sBytes.size()));
    return p;
}

// Each pixel encodes its own position through Coord, so a drawn pixel shows which source pixel it
// came from.
std::unique_ptr<GuiTexture> CoordTexture(int w, int h)
{
    return Texture(guitest::MakePng(w, h, Coord));
}

struct Rect
{
    int x, y, w, h;
    bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Reads back the region of the texture that the sprite currently shows.
Rect Source(const hgeSprite& s)
{
    Rect r;
    s.GetSourceRect(r.x, r.y, r.w, r.h);
    return r;
}

// gtest finds this overload by argument lookup and uses it to print a Rect in failure messages.
void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

// Turns the canvas's exclusive right and bottom edges into a width and height; an empty canvas
// gives all zeros.
Rect Covered(const Canvas& c)
{
    int x1, y1, x2, y2;
    c.Covered(x1, y1, x2, y2);
    return Rect{x1, y1, x2 - x1, y2 - y1};
}
} // namespace

TEST(GuiAnimation, FramesContinueOnTheFollowingRows)
{
    auto pTex = CoordTexture(128, 64);
    // With 8 frames of 32 x 32 on a 128-wide texture, four frames fit in a row and frame n lies at
    // column n % 4 and row n / 4.
    hgeAnimation a(pTex.get(), 8, 4.0f, 0, 0, 32, 32);
    const struct
    {
        int nSet, nShown;
        Rect source;
    } cases[] = {
        {5, 5, {32, 32, 32, 32}},
        {3, 3, {96, 0, 32, 32}},
        {-1, 7, {96, 32, 32, 32}},
        {9, 1, {32, 0, 32, 32}},
    };
    // Worked cases: frame 5 is column 1, row 1, so (32, 32); -1 shows the last frame, 7, at (96,
    // 32); 9 shows frame 1, at (32, 0).
    for (const auto& c : cases)
    {
        a.SetFrame(c.nSet);
        EXPECT_EQ(a.GetCurrentFrame(), c.nShown) << c.nSet;
        EXPECT_EQ(Source(a), c.source) << c.nSet;
    }
    // 8 frames at 4 frames per second give 2 seconds.
    EXPECT_FLOAT_EQ(a.GetLength(), 2.0f) << "seconds: frames / fps";

    // The grid divides by the frame count and the width: such animations stay put.
    hgeAnimation none(pTex.get(), 0, 4.0f, 0, 0, 32, 32);
    none.SetFrame(3);
    EXPECT_EQ(none.GetCurrentFrame(), 0);
    hgeAnimation thin(pTex.get(), 4, 4.0f, 0, 0, 0.5f, 32);
    thin.SetFrame(2);
    EXPECT_EQ(thin.GetCurrentFrame(), 0);
}

TEST(GuiAnimation, PlayModesStepStopAndTurn)
{
    auto pTex = CoordTexture(128, 32);
    // At 4 fps each frame lasts 0.25 s, and the first 0.25 s step still shows frame 0.
    hgeAnimation once(pTex.get(), 4, 4.0f, 0, 0, 32, 32);
    int nFinished = 0;
    once.SetOnFinished([&] { ++nFinished; });
    once.SetPlayMode(0);
    once.Play();
    std::vector<int> shown;
    // Six quarter-second steps show 0, 1, 2, 3 and then stay on 3, and the finished callback fires
    // once.
    for (int i = 0; i < 6; ++i)
    {
        once.Update(0.25f);
        shown.push_back(once.GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3, 3}));
    EXPECT_FALSE(once.IsPlaying());
    EXPECT_EQ(nFinished, 1);

    // Update(0.0f) starts the timing. After that, each quarter-second step shows the frames
    // turning at both ends without repeating an end frame: 0, 1, 2, 1, 0, 1.
    hgeAnimation pingPong(pTex.get(), 3, 4.0f, 0, 0, 32, 32);
    pingPong.SetPlayMode(6);
    pingPong.Play();
    shown.assign(1, pingPong.GetCurrentFrame());
    pingPong.Update(0.0f);
    for (int i = 0; i < 5; ++i)
    {
        pingPong.Update(0.25f);
        shown.push_back(pingPong.GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 1, 0, 1}));

    hgeAnimation reverse(pTex.get(), 4, 4.0f, 0, 0, 32, 32);
    // Setting the mode alone moves the animation to its last frame, 3, without starting playback.
    reverse.SetPlayMode(hgeSprite::MODE_REV | hgeSprite::MODE_LOOP);
    EXPECT_EQ(reverse.GetCurrentFrame(), 3) << "a reverse mode starts on the last frame";
    EXPECT_FALSE(reverse.IsPlaying());

    // Absurd rates neither hang nor step backwards in time.
    for (float fFps : {1e9f, -4.0f, 0.0f})
    {
        hgeAnimation odd(pTex.get(), 4, fFps, 0, 0, 32, 32);
        odd.Play();
        odd.Update(0.0f);
        odd.Update(0.2f);
        odd.Update(1e30f);
        EXPECT_GE(odd.GetCurrentFrame(), 0) << fFps;
    }
}

TEST(GuiAnimation, AFrameChangeIsToldToTheOwner)
{
    auto pTex = CoordTexture(128, 32);
    hgeAnimation a(pTex.get(), 4, 4.0f, 0, 0, 32, 32);
    int nChanges = 0;
    a.SetOnFrameChanged([&] { ++nChanges; });
    // Setting the frame the animation already shows raises no callback; moving from 0 to 2 raises
    // one.
    a.SetFrame(0);
    EXPECT_EQ(nChanges, 0);
    a.SetFrame(2);
    EXPECT_EQ(nChanges, 1);
}

TEST(GuiAnimation, GifFramesTakeTheirOwnTime)
{
    using guitest::GifFrame;
    // Delays of 10 and 20 hundredths are reported as 100 and 200 ms, so the whole animation lasts
    // 0.3 s.
    const std::string sGif = guitest::MakeGif(
        2, 2,
        {{0, 0, 2, 2, std::vector<uint8_t>(4, 1), 10, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR},
         {0, 0, 2, 2, std::vector<uint8_t>(4, 2), 20, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR}});
    auto pTex = Texture(sGif);
    hgeGifAnimation gif(pTex.get(), 0, 0, 2, 2);
    ASSERT_EQ(gif.GetFrameCount(), 2);
    EXPECT_EQ(gif.GetFrameDelay(0), 100);
    EXPECT_EQ(gif.GetFrameDelay(1), 200);
    EXPECT_FLOAT_EQ(gif.GetLength(), 0.3f);

    gif.Play();
    // The zero step starts timing. 0.099 s stays under the first frame's 0.1 s; 0.002 s more
    // passes it and shows frame 1.
    gif.Update(0.0f);
    gif.Update(0.099f);
    EXPECT_EQ(gif.GetCurrentFrame(), 0);
    gif.Update(0.002f);
    EXPECT_EQ(gif.GetCurrentFrame(), 1);
    EXPECT_TRUE(gif.FrameChanged());
    // The texture shows the selected frame.
    Canvas c(2, 2);
    gif.Render(c.Cr(), 0, 0);
    // Frame 1 is palette index 2, opaque green, and the texture now holds that frame.
    EXPECT_EQ(c.At(1, 1), 0xFF00FF00u);
    // 0.15 s more stays inside frame 1's 200 ms; another 0.06 s passes it and the animation wraps
    // back to frame 0.
    gif.Update(0.15f);
    EXPECT_EQ(gif.GetCurrentFrame(), 1) << "the second frame lasts 200 ms";
    gif.Update(0.06f);
    EXPECT_EQ(gif.GetCurrentFrame(), 0);

    // A GIF with one frame reports a length of 0 and stays on frame 0 however long it is updated.
    auto pStill = Texture(guitest::MakeGif(
        2, 2, {{0, 0, 2, 2, std::vector<uint8_t>(4, 3), 10, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR}}));
    hgeGifAnimation still(pStill.get(), 0, 0, 2, 2);
    still.Play();
    still.Update(0.0f);
    still.Update(5.0f);
    EXPECT_EQ(still.GetCurrentFrame(), 0);
    EXPECT_FLOAT_EQ(still.GetLength(), 0.0f);
}

TEST(GuiAnimation, ListAnimationsShowNothingAndNullSpritesAreHarmless)
{
    GuiManager manager;
    // The test expects SpriteAddFrame to leave this animation with a frame count of 0 and nothing
    // drawn, even though it still counts as an animation.
    hgeDiyAnimation* pDiy = manager.CreateDiyAnimation();
    auto pTex = CoordTexture(8, 8);
    SpriteAddFrame(pDiy, pTex.get(), 0, 0, 8, 8, 100);
    SpritePlay(pDiy);
    SpriteUpdate(pDiy, 0.0f);
    SpriteUpdate(pDiy, 1.0f);
    EXPECT_EQ(SpriteGetFrameCount(pDiy), 0);
    EXPECT_EQ(SpriteIsAnimation(pDiy), 1);
    Canvas c(16, 16);
    pDiy->Render(c.Cr(), 4, 4);
    EXPECT_EQ(Covered(c), (Rect{0, 0, 0, 0}));

    // Every free function accepts a null sprite and returns a neutral value: 0, 0.0f, or -1 for
    // the play mode.
    hgeSprite* pNull = nullptr;
    SpritePlay(pNull);
    SpriteUpdate(pNull, 1.0f);
    SpriteSetFrame(pNull, 3);
    SpriteAddFrame(pNull, pTex.get(), 0, 0, 1, 1, 1);
    EXPECT_EQ(SpriteIsAnimation(pNull), 0);
    EXPECT_EQ(SpriteIsPlaying(pNull), 0);
    EXPECT_EQ(SpriteGetPlayMode(pNull), -1);
    EXPECT_EQ(SpriteGetCurrentFrame(pNull), 0);
    EXPECT_EQ(SpriteGetFrameCount(pNull), 0);
    EXPECT_EQ(SpriteGetFps(pNull), 0.0f);
    EXPECT_EQ(SpriteGetLength(pNull), 0.0f);
    EXPECT_EQ(SpriteReserved3(pNull, 1, 2), 0);
    EXPECT_EQ(SpriteReserved6(pNull, 1, 2, 3, 4, 5), 0);
}

TEST(GuiSpriteDrawing, ARegionLandsAroundItsHotSpot)
{
    auto pTex = CoordTexture(64, 64);
    // A 32 x 32 region with its hot spot at (16, 16) drawn at (100, 100) starts at (84, 84).
    // Canvas pixel (100, 90) is therefore source pixel (16, 6).
    hgeSprite s(pTex.get(), 0, 0, 32, 32);
    s.SetHotSpot(16, 16);
    Canvas c(200, 200);
    s.Render(c.Cr(), 100, 100);
    EXPECT_EQ(Covered(c), (Rect{84, 84, 32, 32}));
    EXPECT_EQ(c.At(84, 84), Coord(0, 0)) << "a 1:1 draw copies pixels";
    EXPECT_EQ(c.At(115, 115), Coord(31, 31));
    EXPECT_EQ(c.At(100, 90), Coord(16, 6));

    Canvas flipped(200, 200);
    // After a horizontal flip the left column shows source column 31, and canvas x 115 shows
    // column 0.
    s.ApplyFlip(true, false, false);
    s.Render(flipped.Cr(), 100, 100);
    EXPECT_EQ(Covered(flipped), (Rect{84, 84, 32, 32}));
    EXPECT_EQ(flipped.At(84, 84), Coord(31, 0));
    EXPECT_EQ(flipped.At(115, 100), Coord(0, 16));
}

TEST(GuiSpriteDrawing, StretchedAndTiledDrawsCoverTheirRectangles)
{
    auto pTex = CoordTexture(64, 64);
    hgeSprite s(pTex.get(), 0, 0, 32, 32);
    Canvas stretched(120, 80);
    // The covered box is 64 x 32, so RenderStretched's last two arguments are the right and bottom
    // edges (74, 42), not a size.
    s.RenderStretched(stretched.Cr(), 10, 10, 74, 42);
    EXPECT_EQ(Covered(stretched), (Rect{10, 10, 64, 32}));
    EXPECT_EQ(stretched.At(10, 10) >> 24, 0xFFu);
    EXPECT_EQ(stretched.At(73, 41) >> 24, 0xFFu);

    // Here the covered box is 70 x 50, so RenderTiled's last two arguments are a width and height.
    hgeSprite tile(pTex.get(), 8, 8, 16, 16);
    Canvas tiled(120, 100);
    tile.RenderTiled(tiled.Cr(), 30, 40, 70, 50);
    EXPECT_EQ(Covered(tiled), (Rect{30, 40, 70, 50}));
    EXPECT_EQ(tiled.At(30, 40), Coord(8, 8)) << "the pattern starts at the rectangle's corner";
    // 16 pixels to the right the 16-pixel tile repeats. (47, 57) is 17 pixels in each way, which
    // wraps to tile offset 1 and source pixel (9, 9).
    EXPECT_EQ(tiled.At(46, 40), tiled.At(30, 40));
    EXPECT_EQ(tiled.At(47, 57), Coord(9, 9));
}

TEST(GuiSpriteDrawing, AMissingTextureDrawsNothing)
{
    GuiTexture failed;
    // Two bytes are no image, so the load fails and the texture stays empty.
    EXPECT_FALSE(failed.LoadFromMemory(reinterpret_cast<const uint8_t*>("xx"), 2));
    hgeSprite none(nullptr, 0, 0, 16, 16), empty(&failed, 0, 0, 16, 16);
    Canvas c(40, 40);
    none.Render(c.Cr(), 10, 10);
    empty.Render(c.Cr(), 10, 10);
    empty.RenderTiled(c.Cr(), 0, 0, 40, 40);
    // A null drawing context is accepted too.
    none.RenderStretched(nullptr, 0, 0, 10, 10);
    EXPECT_EQ(Covered(c), (Rect{0, 0, 0, 0}));
}
