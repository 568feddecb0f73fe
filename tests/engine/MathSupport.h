// Comparisons of the engine's maths values for the tests.
#pragma once

#include "basic/NxVector.h"

#include <gtest/gtest.h>

namespace NxTest
{
inline void ExpectNear(const Nx::Vector3f& a, const Nx::Vector3f& b, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
} // namespace NxTest
