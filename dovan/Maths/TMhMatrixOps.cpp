/*
 * Implements the matrix free functions over row-major float records of three or four columns and
 * four rows, row 3 holding the translation. Most operations copy the input into a Wide of doubles
 * with Load, work there and round back with Store, so every input is read before the output is
 * written and the output may be an input. Loading a 4x3, or loading with bAffine, supplies the
 * fourth column (0, 0, 0, 1), so a 4x3 acts as an affine 4x4. Vector products go through RowTimes,
 * which sums in double into a temporary. A macro generates the element-wise arithmetic for the 12
 * and 16 float shapes.
 */
#include "Maths/TMhMatrixOps.h"

#include "Maths/TMhMatrix.h"
#include "Maths/TMhScalar.h"
#include "Maths/TMhVector.h"

#include <cstring>

namespace
{
// A matrix in double as its 4x4 form; a 4x3 one gets the last column (0, 0, 0, 1).
struct Wide
{
    // Row-major like the stored records: a[r][c] is row r, column c.
    double a[4][4];
};

// C is the number of columns stored (3 or 4). With bAffine the fourth column is
// taken as (0, 0, 0, 1) whatever is stored.
Wide Load(const float* pf, int C, bool bAffine)
{
    Wide w;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
            w.a[r][c] = pf[r * C + c];
        // Example: with C = 3, row 3 loads as (tx, ty, tz, 1) and rows 0 to 2 get 0 in column 3;
        // with C = 4 and bAffine false, the stored fourth column is kept.
        w.a[r][3] = (bAffine || C == 3) ? (r == 3 ? 1.0 : 0.0) : pf[r * C + 3];
    }
    return w;
}

// Rounds the first C columns into pf.
void Store(const Wide& w, float* pf, int C)
{
    // Only the first C columns are written, so storing into three columns drops column 3; pf must
    // hold 4 * C floats.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < C; ++c)
            pf[r * C + c] = static_cast<float>(w.a[r][c]);
}

Wide Product(const Wide& x, const Wide& y)
{
    Wide w;
    // Row-vector order: a point row p gives (p x) y, so the result applies x first, then y.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            w.a[r][c] =
                x.a[r][0] * y.a[0][c] + x.a[r][1] * y.a[1][c] + x.a[r][2] * y.a[2][c] + x.a[r][3] * y.a[3][c];
    return w;
}

void Multiply(float* pfOut, const float* pfA, const float* pfB, int C)
{
    // Both operands are copied into doubles before Store writes, so pfOut may be pfA or pfB. With
    // C = 3 both fourth columns are (0, 0, 0, 1), and so is the product's, which Store then drops.
    Store(Product(Load(pfA, C, false), Load(pfB, C, false)), pfOut, C);
}

// General inverse of the 4x4 form into C columns of pfOut; false (pfOut
// untouched) when the determinant, rounded to float, lies inside (-1e-5, 1e-5).
bool Invert(const Wide& in, float* pfOut, int C)
{
    const double(*a)[4] = in.a;
    // 2x2 minors of the top two rows (s) and of the bottom two rows (c).
    const double s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const double s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const double s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const double s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const double s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const double s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const double c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const double c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const double c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const double c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const double c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const double c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];

    // The adjugate (transposed cofactors).
    Wide adj;
    double(*b)[4] = adj.a;
    // Each b[r][c] is the cofactor of a[c][r], formed from one row of a against the complementary
    // 2x2 minors above, so no 3x3 determinant is built.
    b[0][0] = a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3;
    b[0][1] = -a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3;
    b[0][2] = a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3;
    b[0][3] = -a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3;
    b[1][0] = -a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1;
    b[1][1] = a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1;
    b[1][2] = -a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1;
    b[1][3] = a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1;
    b[2][0] = a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0;
    b[2][1] = -a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0;
    b[2][2] = a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0;
    b[2][3] = -a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0;
    b[3][0] = -a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0;
    b[3][1] = a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0;
    b[3][2] = -a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0;
    b[3][3] = a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0;

    // Expansion along the first row: its cofactors are the first column of adj.
    const float fDet =
        static_cast<float>(a[0][0] * b[0][0] + a[0][1] * b[1][0] + a[0][2] * b[2][0] + a[0][3] * b[3][0]);
    // The test is made after rounding to float. Example: diag(0.01, 0.01, 0.01, 1) has determinant
    // 1e-6, takes this exit, and pfOut keeps its old values.
    if (fDet > -TMH_EPSILON && fDet < TMH_EPSILON)
        return false;
    // The reciprocal is rounded to float before it scales the double adjugate. Example: diag(2, 2,
    // 2, 1) gives adj diag(4, 4, 4, 8) and det 8, so times 0.125 gives diag(0.5, 0.5, 0.5, 1).
    const float fInv = static_cast<float>(1.0 / fDet);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            b[r][c] *= fInv;
    Store(adj, pfOut, C);
    return true;
}

// Transposed 3x3 part, translation t'[c] = -(t . row c).
void RigidInverse(float* pfOut, int Cout, const float* pfIn, int Cin)
{
    // Because bAffine is true, the input's fourth column is never read, and a projective column
    // has no effect.
    Wide in = Load(pfIn, Cin, true);
    Wide out;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.a[r][c] = in.a[c][r];
        out.a[r][3] = 0.0;
    }
    // For row vectors p' = p R + t, so p = p' R^T - t R^T, and (t R^T)[c] is t . row c of R.
    // Example: an identity rotation with translation (1, 2, 3) gives (-1, -2, -3).
    for (int c = 0; c < 3; ++c)
        out.a[3][c] = -(in.a[3][0] * in.a[c][0] + in.a[3][1] * in.a[c][1] + in.a[3][2] * in.a[c][2]);
    out.a[3][3] = 1.0;
    Store(out, pfOut, Cout);
}

// out[c] = v . column c over the first iRows rows, for iCols columns of a matrix
// with C stored columns. Formed in a temporary: out may be v.
void RowTimes(float* pfOut, const float* pfV, int iRows, const float* pfM, int C, int iCols)
{
    // Room for four results, so iCols must not exceed 4.
    float af[4];
    for (int c = 0; c < iCols; ++c)
    {
        double d = 0.0;
        for (int r = 0; r < iRows; ++r)
            d += static_cast<double>(pfV[r]) * pfM[r * C + c];
        af[c] = static_cast<float>(d);
    }
    // Copied only after every sum is formed, so pfV is never read after pfOut changes; elements of
    // pfOut past iCols are left untouched.
    std::memcpy(pfOut, af, iCols * sizeof(float));
}

// A point: the rotation rows, then the translation row added.
void PointTimes(TMhVector3* pOut, const TMhVector3* pP, const float* pfM, int C)
{
    // w = 1 brings in row 3, the translation; with iCols 3 the 4x4 fourth column is never read.
    // Example: a 4x3 identity with translation (5, 0, 0) maps (1, 2, 3) to (6, 2, 3).
    const float afP[4] = {pP->x, pP->y, pP->z, 1.0f};
    RowTimes(pOut->Data(), afP, 4, pfM, C, 3);
}

void Identity(float* pf, int R, int C)
{
    for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
            pf[r * C + c] = (r == c) ? 1.0f : 0.0f;
}

void ScaleAxes(float* pf, int C, float sx, float sy, float sz)
{
    const float afS[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pf[r * C + c] *= afS[c];
}

template <int N> bool Equal(const float* pfA, const float* pfB)
{
    for (int i = 0; i < N; ++i)
        if (!(pfA[i] == pfB[i]))
            return false;
    return true;
}
} // namespace

void TMhTransform(TMhVector3* pOut, const TMhVector3* pV, const TMhMatrix33* pM)
{
    RowTimes(pOut->Data(), pV->Data(), 3, pM->Data(), 3, 3);
}

void TMhTransformPoint(TMhVector3* pOut, const TMhVector3* pP, const TMhMatrix43* pM)
{
    PointTimes(pOut, pP, pM->Data(), 3);
}

void TMhTransformPoint(TMhVector3* pOut, const TMhVector3* pP, const TMhMatrix44* pM)
{
    PointTimes(pOut, pP, pM->Data(), 4);
}

void TMhTransform(TMhVector4* pOut, const TMhVector4* pV, const TMhMatrix43* pM)
{
    // RowTimes writes only x, y and z, so w is saved first and put back after. The output then
    // gets pV's w whether or not it is the same vector. Example: w = 0 leaves out the translation,
    // w = 1 adds it.
    const float fW = pV->w;
    RowTimes(pOut->Data(), pV->Data(), 4, pM->Data(), 3, 3);
    pOut->w = fW;
}

void TMhTransform(TMhVector4* pOut, const TMhVector4* pV, const TMhMatrix44* pM)
{
    // All four columns, so the output w is v dotted with the matrix's fourth column.
    RowTimes(pOut->Data(), pV->Data(), 4, pM->Data(), 4, 4);
}

void TMhIdentity(TMhMatrix33* pM)
{
    Identity(pM->Data(), 3, 3);
}

void TMhIdentity(TMhMatrix43* pM)
{
    Identity(pM->Data(), 4, 3);
}

void TMhIdentity(TMhMatrix44* pM)
{
    Identity(pM->Data(), 4, 4);
}

void TMhIdentityRotation(TMhMatrix44* pM)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pM->m[r][c] = (r == c) ? 1.0f : 0.0f;
}

void TMhZero(TMhMatrix43* pM)
{
    // sizeof(pM->m) spans the whole m array, 12 or 16 floats.
    std::memset(pM->Data(), 0, sizeof(pM->m));
}

void TMhZero(TMhMatrix44* pM)
{
    std::memset(pM->Data(), 0, sizeof(pM->m));
}

void TMhCopy(TMhMatrix43* pOut, const TMhMatrix43* pIn)
{
    *pOut = *pIn;
}

void TMhCopy(TMhMatrix44* pOut, const TMhMatrix44* pIn)
{
    *pOut = *pIn;
}

void TMhToMatrix43(TMhMatrix43* pOut, const TMhMatrix44* pIn)
{
    // Load with bAffine true and a three-column Store: the input's fourth column is neither read
    // nor kept.
    Store(Load(pIn->Data(), 4, true), pOut->Data(), 3);
}

void TMhToMatrix44(TMhMatrix44* pOut, const TMhMatrix43* pIn)
{
    // Loading the 4x3 supplies column 3 as (0, 0, 0, 1), which the four-column Store writes out.
    Store(Load(pIn->Data(), 3, true), pOut->Data(), 4);
}

void TMhMultiply(TMhMatrix43* pOut, const TMhMatrix43* pA, const TMhMatrix43* pB)
{
    Multiply(pOut->Data(), pA->Data(), pB->Data(), 3);
}

void TMhMultiply(TMhMatrix44* pOut, const TMhMatrix44* pA, const TMhMatrix44* pB)
{
    Multiply(pOut->Data(), pA->Data(), pB->Data(), 4);
}

// The element-wise arithmetic is the vectors' over 12 or 16 floats.
#define TMH_MATRIX_ELEMENTWISE(M, N)                                                                         \
    void TMhScale(M* pOut, const M* pIn, float s)                                                            \
    {                                                                                                        \
        for (int i = 0; i < N; ++i)                                                                          \
            pOut->Data()[i] = pIn->Data()[i] * s;                                                            \
    }                                                                                                        \
    void TMhDivide(M* pOut, const M* pIn, float s)                                                           \
    {                                                                                                        \
        for (int i = 0; i < N; ++i)                                                                          \
            pOut->Data()[i] = pIn->Data()[i] / s;                                                            \
    }                                                                                                        \
    void TMhAdd(M* pOut, const M* pA, const M* pB)                                                           \
    {                                                                                                        \
        for (int i = 0; i < N; ++i)                                                                          \
            pOut->Data()[i] = pA->Data()[i] + pB->Data()[i];                                                 \
    }                                                                                                        \
    void TMhSub(M* pOut, const M* pA, const M* pB)                                                           \
    {                                                                                                        \
        for (int i = 0; i < N; ++i)                                                                          \
            pOut->Data()[i] = pA->Data()[i] - pB->Data()[i];                                                 \
    }                                                                                                        \
    bool TMhEqual(const M* pA, const M* pB)                                                                  \
    {                                                                                                        \
        return Equal<N>(pA->Data(), pB->Data());                                                             \
    }

// Each element is read before its own write, so the output may be either input.
TMH_MATRIX_ELEMENTWISE(TMhMatrix43, 12)
TMH_MATRIX_ELEMENTWISE(TMhMatrix44, 16)
#undef TMH_MATRIX_ELEMENTWISE

void TMhScaleAxes(TMhMatrix43* pM, float sx, float sy, float sz)
{
    ScaleAxes(pM->Data(), 3, sx, sy, sz);
}

void TMhScaleAxes(TMhMatrix44* pM, float sx, float sy, float sz)
{
    ScaleAxes(pM->Data(), 4, sx, sy, sz);
}

void TMhInverse(TMhMatrix43* pOut, const TMhMatrix43* pIn)
{
    // Inverted as its affine 4x4, whose determinant equals that of the 3x3 part because the fourth
    // column is (0, 0, 0, 1).
    Invert(Load(pIn->Data(), 3, true), pOut->Data(), 3);
}

void TMhInverse(TMhMatrix44* pOut, const TMhMatrix44* pIn)
{
    // With bAffine false the fourth column takes part, so the full 4x4 is inverted.
    Invert(Load(pIn->Data(), 4, false), pOut->Data(), 4);
}

void TMhInverse(TMhMatrix43* pOut, const TMhMatrix44* pIn)
{
    // The input's fourth column is replaced by (0, 0, 0, 1) before inverting, so the result can
    // differ from the full 4x4 inverse.
    Invert(Load(pIn->Data(), 4, true), pOut->Data(), 3);
}

void TMhInverse(TMhMatrix44* pOut, const TMhMatrix43* pIn)
{
    Invert(Load(pIn->Data(), 3, true), pOut->Data(), 4);
}

void TMhRigidInverse(TMhMatrix43* pOut, const TMhMatrix43* pIn)
{
    RigidInverse(pOut->Data(), 3, pIn->Data(), 3);
}

void TMhRigidInverse(TMhMatrix44* pOut, const TMhMatrix44* pIn)
{
    RigidInverse(pOut->Data(), 4, pIn->Data(), 4);
}

void TMhRigidInverse(TMhMatrix43* pOut, const TMhMatrix44* pIn)
{
    RigidInverse(pOut->Data(), 3, pIn->Data(), 4);
}

void TMhRigidInverse(TMhMatrix44* pOut, const TMhMatrix43* pIn)
{
    RigidInverse(pOut->Data(), 4, pIn->Data(), 3);
}
