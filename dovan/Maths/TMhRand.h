// Random draws from a range, uniform or favouring a focus value. Every draw is one
// TUtRand15() (0..32767), so the results and the number of draws per call are the
// same on every platform for a given seed.
#pragma once

// An integer in [iMin, iMax]; iMax < iMin gives iMin without a draw. Only
// iMin .. iMin + 32767 can occur.
int TMhRand(int iMin, int iMax);

// As above, but when iFocus lies in [iMin, iMax] a first draw decides (with
// iPercent percent chance) to draw instead from a window of (range size / iSpread)
// values centred on the focus. The window result is not clamped to the range.
int TMhRand(int iMin, int iMax, int iFocus, int iPercent, int iSpread);

// A float on the grid fMin + k / 10000 in [fMin, fMax); an empty range or one
// narrower than a grid step gives fMin without a draw.
float TMhRandFloat(float fMin, float fMax);

// As above on a grid of iResolution points per unit, with the focus window of the
// integer form.
float TMhRandFloat(float fMin, float fMax, float fFocus, int iResolution, int iPercent, int iSpread);

// Prints ten samples of each helper but the two-argument integer one to standard
// output, for a developer to look at.
void TMhRandSelfTest();
