// The matrix records. Vectors are row vectors (v' = v M) and A x B applies A
// first. TMhMatrix33 is three rows of three; TMhMatrix43 holds three rotation
// and scale rows and a translation row and acts as a 4x4 matrix whose last column
// is (0, 0, 0, 1); TMhMatrix44 is four rows of four with the translation in row 3.
// No other fields, so a float array of the size may stand for a matrix.
#pragma once

#include <type_traits>

class TMhMatrix43;

class TMhMatrix33
{
public:
    float m[3][3];

    TMhMatrix33(); // identity
    // The rotation rows (the first nine floats) of a 4x3 matrix.
    explicit TMhMatrix33(const TMhMatrix43& m43);

    float* Data() { return &m[0][0]; }
    const float* Data() const { return &m[0][0]; }
};

class TMhMatrix43
{
public:
    float m[4][3];

    TMhMatrix43(); // identity
    // Identity when the flag is true, all zeros otherwise.
    explicit TMhMatrix43(bool bIdentity);
    TMhMatrix43(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                float m22, float m30, float m31, float m32);
    explicit TMhMatrix43(const float* pf);

    float* Data() { return &m[0][0]; }
    const float* Data() const { return &m[0][0]; }
};

class TMhMatrix44
{
public:
    float m[4][4];

    TMhMatrix44(); // identity
    // Identity when the flag is true, all zeros otherwise.
    explicit TMhMatrix44(bool bIdentity);
    TMhMatrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
    explicit TMhMatrix44(const float* pf);

    float* Data() { return &m[0][0]; }
    const float* Data() const { return &m[0][0]; }
};

static_assert(sizeof(TMhMatrix33) == 36 && sizeof(TMhMatrix43) == 48 && sizeof(TMhMatrix44) == 64,
              "matrices are plain float runs");
static_assert(std::is_standard_layout<TMhMatrix43>::value && std::is_trivially_copyable<TMhMatrix44>::value,
              "a matrix's address is the address of its first float");
