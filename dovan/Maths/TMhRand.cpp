#include "Maths/TMhRand.h"

#include "Utility/TUtRand.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
// The range size is kept in 64 bits: a range wider than 32 bits would otherwise
// overflow, and since a draw never exceeds 32767 the remainder is the draw itself
// for every size above that.
int64_t UniformOffset(int64_t llSize)
{
    return TUtRand15() % llSize;
}

// The focus window of both biased forms; returns false when the window is not
// taken (the caller then draws uniformly). Draws the percent value.
bool FocusWindow(int64_t llSize, int iPercent, int iSpread, int64_t* pllOffset)
{
    if (TUtRand15() % 100 >= iPercent)
        return false;
    // A spread of 0 has no window; the uniform draw is the safe answer.
    if (iSpread == 0)
        return false;
    const int64_t llWidth = llSize / iSpread;
    if (llWidth == 0)
        return false;
    *pllOffset = TUtRand15() % llWidth - llWidth / 2;
    return true;
}

// Grid size of a float range: truncated toward zero to 32 bits. Sizes beyond 32
// bits are pinned to the 32-bit limits (every draw is below them anyway).
int64_t GridSize(float fMin, float fMax, double dResolution)
{
    const double dSize = (static_cast<double>(fMax) - static_cast<double>(fMin)) * dResolution;
    if (std::isnan(dSize))
        return 0;
    if (dSize >= 2147483647.0)
        return INT32_MAX;
    if (dSize <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int64_t>(dSize);
}

void PrintBlock(const char* pcHeader, float fMin, float fMax, float (*pfnDraw)(float, float))
{
    std::printf("%s", pcHeader);
    for (int i = 10; i >= 1; --i)
        std::printf("%d, %5.5f~%5.5f  %5.5f\n", i, fMin, fMax, pfnDraw(fMin, fMax));
}
} // namespace

int TMhRand(int iMin, int iMax)
{
    if (iMax < iMin)
        return iMin;
    const int64_t llSize = static_cast<int64_t>(iMax) - iMin + 1;
    return static_cast<int>(UniformOffset(llSize) + iMin);
}

int TMhRand(int iMin, int iMax, int iFocus, int iPercent, int iSpread)
{
    if (iMax < iMin)
        return iMin;
    const int64_t llSize = static_cast<int64_t>(iMax) - iMin + 1;
    if (iFocus < iMin || iFocus > iMax)
        return static_cast<int>(UniformOffset(llSize) + iMin);
    int64_t llOffset = 0;
    if (!FocusWindow(llSize, iPercent, iSpread, &llOffset))
        return static_cast<int>(UniformOffset(llSize) + iMin);
    return static_cast<int>(iFocus + llOffset);
}

float TMhRandFloat(float fMin, float fMax)
{
    if (!(fMin < fMax))
        return fMin;
    const int64_t llSize = GridSize(fMin, fMax, 10000.0);
    if (llSize == 0)
        return fMin;
    return static_cast<float>(UniformOffset(llSize) / 10000.0 + fMin);
}

float TMhRandFloat(float fMin, float fMax, float fFocus, int iResolution, int iPercent, int iSpread)
{
    if (!(fMin < fMax))
        return fMin;
    const int64_t llSize = GridSize(fMin, fMax, iResolution);
    if (llSize == 0)
        return fMin;
    const double dResolution = iResolution;
    if (fFocus < fMin || fFocus > fMax)
        return static_cast<float>(UniformOffset(llSize) / dResolution + fMin);
    int64_t llOffset = 0;
    if (!FocusWindow(llSize, iPercent, iSpread, &llOffset))
        return static_cast<float>(UniformOffset(llSize) / dResolution + fMin);
    return static_cast<float>(llOffset / dResolution + fFocus);
}

void TMhRandSelfTest()
{
    const float fMin = -300.0f;
    const float fMax = 400.0f;
    PrintBlock("TMhRandFloaf--------------------------\n", fMin, fMax,
               [](float a, float b) { return TMhRandFloat(a, b); });
    PrintBlock("TMhRandFloat--------------------------\n", fMin, fMax,
               [](float a, float b) { return TMhRandFloat(a, b, a - 10.0f, 10000, 60, 5); });
    PrintBlock("TMhRand--------------------------\n", fMin, fMax,
               [](float a, float b)
               {
                   return static_cast<float>(
                       TMhRand(static_cast<int>(a), static_cast<int>(b), static_cast<int>(a - 10.0f), 60, 5));
               });
    std::fflush(stdout);
}
