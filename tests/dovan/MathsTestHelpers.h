// Comparison helpers of the maths tests: every float of a vector, quaternion or
// matrix record within a stated absolute tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

// Values built from exact inputs (sums, products, small integers).
constexpr float kExact = 1e-6f;
// Values that pass through sine, cosine, square roots or an inverse.
constexpr float kTrig = 2e-6f;

constexpr float kPi = 3.14159265358979f;

template <class T>::testing::AssertionResult AllNear(const T& actual, const T& expected, float fTol)
{
    const int n = static_cast<int>(sizeof(T) / sizeof(float));
    const float* pfA = actual.Data();
    const float* pfE = expected.Data();
    for (int i = 0; i < n; ++i)
    {
        const bool bSameNan = std::isnan(pfA[i]) && std::isnan(pfE[i]);
        if (!bSameNan && !(std::fabs(pfA[i] - pfE[i]) <= fTol))
        {
            std::ostringstream os;
            os << "float " << i << " is " << pfA[i] << ", expected " << pfE[i] << " (tolerance " << fTol
               << ")\n  actual:  ";
            for (int j = 0; j < n; ++j)
                os << pfA[j] << ' ';
            os << "\n  expected: ";
            for (int j = 0; j < n; ++j)
                os << pfE[j] << ' ';
            return ::testing::AssertionFailure() << os.str();
        }
    }
    return ::testing::AssertionSuccess();
}
