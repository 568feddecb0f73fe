// The computed edges of a UI region and its point test.
#include "ui/NxUIRegion.h"

#include <gtest/gtest.h>

namespace
{
// A new region starts changed and not visible, with its right anchor's relative part at 1.
TEST(UIRegion, ContainsTakesEveryEdgeInclusively)
{
    Nx::UIRegion region;
    EXPECT_TRUE(region.mChanged);
    EXPECT_FALSE(region.mVisible);
    EXPECT_FLOAT_EQ(1.0f, region.mRight.mRelative);
    // The rect holds left, right, top and bottom, so width is 20 - (-10.5) = 30.5 and height is
    // 40.25 - 5 = 35.25.
    const float afRect[4] = {-10.5f, 20.0f, 5.0f, 40.25f}; // left, right, top, bottom
    std::copy(afRect, afRect + 4, region.mRect);
    EXPECT_FLOAT_EQ(30.5f, region.GetWidth());
    EXPECT_FLOAT_EQ(35.25f, region.GetHeight());
    struct Case
    {
        int16_t x, y;
        bool bInside;
    } aCases[] = {
        {-10, 5, true},  {20, 40, true}, {0, 20, true},  {-11, 20, false},
        {21, 20, false}, {0, 4, false},  {0, 41, false}, {-32768, -32768, false},
    };
    // Points on an edge count as inside, e.g. (20, 40) on the right and bottom edges. One step
    // past any edge, such as x = 21 or y = 4, is outside.
    for (const Case& k : aCases)
        EXPECT_EQ(k.bInside, region.Contains(Nx::Vector2i(k.x, k.y))) << k.x << "," << k.y;
}
} // namespace
