// The process's one random draw. Everything that draws (the maths random helpers,
// the process helpers) goes through TUtRand15 so that each draw stays in 0..32767
// whatever the C library's rand() range is, and so that tests can stub the
// generator in one place. The generator itself stays the C library's: seed it with
// srand (the start-up does, with the current time in seconds).
#pragma once

// One draw of the generator reduced to 0..32767: (rand() >> 16) & 0x7FFF.
// glibc's rand() yields 31 bits; its high bits are the better ones.
int TUtRand15();

// Test seam: pfnSource stands in for rand() (its result is reduced the same way,
// so a stub that wants the draw k returns k << 16). NULL restores rand().
void TUtSetRandSource(int (*pfnSource)());
