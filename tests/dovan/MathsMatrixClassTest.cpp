/*
 * Unit tests for the 4x3 and 4x4 matrix classes, covering construction, conversion between the two
 * sizes, row and column access, arithmetic, rotation, translation, scale, inversion,
 * transposition, orthonormalisation and projection setup. Each test builds matrices from known
 * entries and compares them exactly with EXPECT_EQ, or within a tolerance with AllNear. The
 * comparisons fix the conventions the tests rely on: vectors are rows multiplied on the left, and
 * the translation lives in row 3.
 */
#include "Maths/TMhMatrix.h"
#include "Maths/TMhQuaternion.h"

#include "MathsTestHelpers.h"

#include <cmath>
#include <type_traits>

namespace
{
// Half of kPi, a quarter turn; the rotation and projection cases use it as 90 degrees.
const float kQuarter = kPi / 2;

// The entries are 1 to 12 in row order, so every entry shows where it came from after a copy,
// conversion or transposition; for example, At(3, 1) reads 11.
TMhMatrix43 Numbered43()
{
    return TMhMatrix43(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
}

// Same numbering for the 4x4 class, 1 to 16, so the dropped fourth column (4, 8, 12, 16) is easy
// to spot when narrowing to 4x3.
TMhMatrix44 Numbered44()
{
    return TMhMatrix44(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
}
} // namespace

TEST(MathsMatrixClass, ConstructionAndConversion)
{
    // The bool constructor picks identity on true and zero on false; the default constructor gives
    // the identity.
    EXPECT_EQ(TMhMatrix43(true), TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));
    EXPECT_EQ(TMhMatrix43(), TMhMatrix43(true));
    EXPECT_EQ(TMhMatrix43(false), TMhMatrix43(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(TMhMatrix44(false), TMhMatrix44().Zero());

    const TMhMatrix43 a = Numbered43();
    EXPECT_EQ(TMhMatrix43(a.Data()), a);
    TMhMatrix43 b;
    b.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    EXPECT_EQ(b, a);
    b.Identity();
    b.Set(a.Data());
    EXPECT_EQ(b, a);
    b = TMhMatrix43();
    EXPECT_EQ(&(b = a.Data()), &b);
    EXPECT_EQ(b, a);
    EXPECT_EQ(b.At(3, 1), 11.0f);

    // Widening appends the column (0, 0, 0, 1): 0 for the three axis rows and 1 for the
    // translation row.
    const TMhMatrix44 wide(a);
    EXPECT_EQ(wide, TMhMatrix44(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1));
    // Narrowing drops column 3, so row 1 (5, 6, 7, 8) becomes (5, 6, 7), and so on down the rows.
    EXPECT_EQ(TMhMatrix43(Numbered44()), TMhMatrix43(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15));
    TMhMatrix44 c;
    c = a;
    EXPECT_EQ(c, wide);
    b = Numbered44();
    EXPECT_EQ(b, TMhMatrix43(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15));
    a.ToMatrix44(c);
    EXPECT_EQ(c, wide);
    Numbered44().ToMatrix43(b);
    EXPECT_EQ(b, TMhMatrix43(Numbered44()));
    TMhMatrix43 copy;
    a.CopyTo(copy);
    EXPECT_EQ(copy, a);
    float af[16] = {};
    Numbered44().CopyTo(af);
    EXPECT_EQ(af[15], 16.0f);
    TMhMatrix44 d;
    d.Set(af);
    EXPECT_EQ(d, Numbered44());
}

TEST(MathsMatrixClass, ConstructionFromAxisRows)
{
    const TMhVector3 y(0, 1, 0), z(0, 0, 1);
    // Only two rows are given, so row 0 comes from their cross product: (0, 1, 0) x (0, 0, 1) =
    // (1, 0, 0).
    EXPECT_EQ(TMhMatrix43(y, z), TMhMatrix43()) << "x = y cross z";

    const TMhVector3 longY(0, 2, 0), longZ(0, 0, 3), x(5, 0, 0), t(7, 8, 9), s(2, 3, 4);
    // The supplied x (5, 0, 0) comes out as (1, 0, 0) and the lengths 2 and 3 drop to 1, while t
    // goes into row 3 unchanged.
    EXPECT_EQ(TMhMatrix43(longY, longZ, &x, &t), TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9))
        << "rows normalised, translation kept";
    // The optional scale vector multiplies the normalised rows: row 0 by 2, row 1 by 3 and row 2
    // by 4.
    EXPECT_EQ(TMhMatrix43(longY, longZ, &x, &t, &s), TMhMatrix43(2, 0, 0, 0, 3, 0, 0, 0, 4, 7, 8, 9));
    EXPECT_EQ(TMhMatrix44(longY, longZ, &x, &t), TMhMatrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1));

    // A zero row leaves the identity rotation; the translation stays.
    const TMhVector3 zero, tilted(1, 1, 0);
    // tilted is passed as the x row here, but the zero y row still yields the identity rotation.
    EXPECT_EQ(TMhMatrix43(zero, z, &tilted, &t), TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9));
    EXPECT_EQ(TMhMatrix43(y, y, nullptr, &t), TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 8, 9))
        << "parallel rows: x = y cross y is zero";

    // Rows are only normalised, not made perpendicular.
    const TMhMatrix43 skew(tilted, z);
    const float h = std::sqrt(0.5f);
    // With y = (1, 1, 0) normalised to (h, h, 0), x = y x z = (1, -1, 0) normalised to (h, -h, 0);
    // the two rows meet at 90 degrees only because of this particular input.
    EXPECT_TRUE(AllNear(skew, TMhMatrix43(h, -h, 0, h, h, 0, 0, 0, 1, 0, 0, 0), kExact));
}

TEST(MathsMatrixClass, ConstructionFromAQuaternion)
{
    TMhQuaternion q;
    q.SetAxisAngle(TMhVector3(0, 0, 1), kQuarter);
    const TMhVector3 t(1, 2, 3);
    TMhMatrix43 expected;
    TMhRotationZ(&expected, kQuarter);
    expected.SetRow(3, t);
    // The quaternion for a quarter turn about z must give the same rows as TMhRotationZ, with t
    // placed in row 3.
    EXPECT_TRUE(AllNear(TMhMatrix43(q, t), expected, kTrig));
    EXPECT_TRUE(AllNear(TMhMatrix44(q, t), TMhMatrix44(expected), kTrig));

    TMhMatrix43 m = Numbered43();
    // Numbered43 holds translation (10, 11, 12); SetRotation replaces rows 0 to 2 and also clears
    // row 3, so expected drops its translation.
    m.SetRotation(q);
    expected.SetRow(3, TMhVector3());
    EXPECT_TRUE(AllNear(m, expected, kTrig));
    TMhMatrix44 m44 = Numbered44();
    m44.SetRotation(q);
    EXPECT_TRUE(AllNear(m44, TMhMatrix44(expected), kTrig)) << "row 3 and the last column (0, 0, 0, 1)";
}

TEST(MathsMatrixClass, RowsAndColumns)
{
    TMhMatrix43 m = Numbered43();
    TMhVector3 v;
    m.GetRow(3, v);
    EXPECT_EQ(v, TMhVector3(10, 11, 12));
    float af[3] = {};
    m.GetRow(1, af);
    EXPECT_EQ(TMhVector3(af), TMhVector3(4, 5, 6));
    m.SetRow(0, TMhVector3(-1, -2, -3));
    const float afRow[3] = {-7, -8, -9};
    m.SetRow(2, afRow);
    EXPECT_EQ(m, TMhMatrix43(-1, -2, -3, 4, 5, 6, -7, -8, -9, 10, 11, 12));
    const TMhMatrix43 before = m;
    // Row index 4 and -1, column 3 and column -1 all fall outside the 4x3 storage; the next check
    // shows none of them writes anything.
    m.SetRow(4, TMhVector3(99, 99, 99));
    m.SetRow(-1, TMhVector3(99, 99, 99));
    m.SetColumn(3, TMhVector3(99, 99, 99));
    m.SetColumn4(-1, TMhVector4(99, 99, 99, 99));
    EXPECT_EQ(m, before) << "indices outside the matrix do nothing";
    v.Set(5, 5, 5);
    // An out-of-range GetRow also leaves the output untouched, so v keeps its earlier (5, 5, 5).
    m.GetRow(7, v);
    EXPECT_EQ(v, TMhVector3(5, 5, 5));

    TMhVector4 v4;
    // GetRow4 on a 4x3 adds the implied fourth column: 0 for the axis rows, 1 for the translation
    // row 3.
    m.GetRow4(1, v4);
    EXPECT_EQ(v4, TMhVector4(4, 5, 6, 0));
    m.GetRow4(3, v4);
    EXPECT_EQ(v4, TMhVector4(10, 11, 12, 1));

    m = Numbered43();
    m.GetColumn(1, v);
    EXPECT_EQ(v, TMhVector3(2, 5, 8));
    // Column reads on the 4x3 class include the translation row, so column 2 is (3, 6, 9, 12).
    m.GetColumn4(2, v4);
    EXPECT_EQ(v4, TMhVector4(3, 6, 9, 12));
    m.SetColumn(0, TMhVector3(-1, -4, -7));
    m.SetColumn4(2, TMhVector4(-3, -6, -9, -12));
    EXPECT_EQ(m, TMhMatrix43(-1, 2, -3, -4, 5, -6, -7, 8, -9, 10, 11, -12));

    TMhVector3 r0, r3;
    // Null pointers skip those rows, so only rows 0 and 3 are read here and only rows 1 and 3 are
    // written below.
    m.GetRows(&r0, nullptr, nullptr, &r3);
    EXPECT_EQ(r0, TMhVector3(-1, 2, -3));
    EXPECT_EQ(r3, TMhVector3(10, 11, -12));
    const TMhVector3 one(1, 1, 1);
    m.SetRows(nullptr, &one, nullptr, &one);
    EXPECT_EQ(m, TMhMatrix43(-1, 2, -3, 1, 1, 1, -7, 8, -9, 1, 1, 1));

    // The 4x4 class sets the last column with the three-float rows.
    TMhMatrix44 w = Numbered44();
    w.SetRow(1, TMhVector3(0, 0, 0));
    w.SetRow(3, TMhVector3(7, 7, 7));
    // Row 1 gets 0 in the last column and row 3 gets 1, which overwrites the original 8 and 16.
    EXPECT_EQ(w, TMhMatrix44(1, 2, 3, 4, 0, 0, 0, 0, 9, 10, 11, 12, 7, 7, 7, 1));
    w = Numbered44();
    w.SetRows(&one, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, TMhMatrix44(1, 1, 1, 0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    w = Numbered44();
    w.GetRow4(2, v4);
    EXPECT_EQ(v4, TMhVector4(9, 10, 11, 12));
    w.SetRow4(0, TMhVector4(-1, -2, -3, -4));
    w.GetColumn(3, v);
    // GetColumn on the 4x4 returns the first three entries of column 3, after SetRow4 put -4 at
    // the top.
    EXPECT_EQ(v, TMhVector3(-4, 8, 12));
    w.GetColumn4(3, v4);
    EXPECT_EQ(v4, TMhVector4(-4, 8, 12, 16));
    TMhVector4 a4, d4;
    w.GetRows4(&a4, nullptr, nullptr, &d4);
    EXPECT_EQ(a4, TMhVector4(-1, -2, -3, -4));
    EXPECT_EQ(d4, TMhVector4(13, 14, 15, 16));
    const TMhVector4 ones4(1, 1, 1, 1);
    w.SetRows4(nullptr, nullptr, &ones4, nullptr);
    EXPECT_EQ(w, TMhMatrix44(-1, -2, -3, -4, 5, 6, 7, 8, 1, 1, 1, 1, 13, 14, 15, 16));
}

TEST(MathsMatrixClass, Operators)
{
    const TMhMatrix43 a = Numbered43(), t(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0);
    TMhMatrix43 r;
    TMhRotationZ(&r, kQuarter);
    // Scalar multiply and divide reach every entry, including the translation row (10, 11, 12).
    EXPECT_EQ(a + a, a * 2.0f);
    EXPECT_EQ(a + a.Data(), a * 2.0f);
    EXPECT_EQ(a - a, TMhMatrix43(false));
    EXPECT_EQ(a - a.Data(), TMhMatrix43(false));
    EXPECT_EQ(a / 2.0f, TMhMatrix43(0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6))
        << "translation too";
    // The origin first moves by t to (1, 0, 0), and r then turns that to (0, 1, 0), so in a * b
    // the left operand acts first.
    EXPECT_TRUE(AllNear(TMhVector3() * (t * r), TMhVector3(0, 1, 0), kTrig)) << "this applied first";
    EXPECT_TRUE(AllNear(TMhVector3() * (t * r.Data()), TMhVector3(0, 1, 0), kTrig));

    TMhMatrix43 m = a;
    EXPECT_EQ(&(m += a), &m);
    EXPECT_EQ(&(m -= a.Data()), &m);
    EXPECT_EQ(m, a);
    m = t;
    EXPECT_EQ(&(m *= r), &m);
    // A tolerance of 0 shows that *= produces exactly the same floats as the binary product.
    EXPECT_TRUE(AllNear(m, t * r, 0.0f));
    m = t;
    m *= r.Data();
    EXPECT_TRUE(AllNear(m, t * r, 0.0f));

    // Scalar *= and /= return by value, unlike += and the other compound operators checked above,
    // which return the object itself.
    static_assert(!std::is_reference<decltype(m *= 2.0f)>::value, "a copy, not a reference");
    static_assert(!std::is_reference<decltype(m /= 2.0f)>::value, "a copy, not a reference");
    m = a;
    TMhMatrix43 copy = (m *= 2.0f);
    EXPECT_EQ(m, a * 2.0f);
    copy.m[0][0] = 100.0f;
    // m holds Numbered43 doubled, so m[0][0] is 2; writing into copy leaves m alone.
    EXPECT_EQ(m.m[0][0], 2.0f) << "the returned copy is independent";
    copy = (m /= 2.0f);
    EXPECT_EQ(m, a);
    EXPECT_EQ(copy, a);

    EXPECT_TRUE(a == a.Data());
    EXPECT_FALSE(a != a);
    m = a;
    // Nudging one entry by a single float step is enough to make != true, so equality does not
    // allow for rounding.
    m.m[2][1] = std::nextafter(8.0f, 9.0f);
    EXPECT_TRUE(m != a) << "exact comparison";

    const TMhMatrix44 w = Numbered44();
    EXPECT_EQ(w * TMhMatrix44(), w);
    EXPECT_EQ(w - w, TMhMatrix44(false));
    TMhMatrix44 ww = w;
    ww *= TMhMatrix44();
    EXPECT_EQ(ww, w);
}

TEST(MathsMatrixClass, RotationsTranslationAndScale)
{
    TMhMatrix43 m(false), expected;
    // m starts as zero, so matching TMhRotationZ shows SetRotationZ writes all 12 entries.
    m.SetRotationZ(kQuarter);
    TMhRotationZ(&expected, kQuarter);
    EXPECT_EQ(m, expected);
    m.DegSetRotationX(30.0f);
    TMhRotationX(&expected, TMhDegToRad(30.0f));
    EXPECT_EQ(m, expected);
    m.SetRotationY(0.2f);
    // Each Set call replaces the whole matrix; the earlier radians call leaves no trace, and the
    // result equals one Y rotation of 0.2.
    m.DegSetRotationY(TMhRadToDeg(0.2f));
    TMhRotationY(&expected, 0.2f);
    EXPECT_TRUE(AllNear(m, expected, kTrig));
    m.DegSetRotationZ(90);
    m.SetRotationX(0.5f);
    TMhRotationX(&expected, 0.5f);
    EXPECT_EQ(m, expected);

    m = TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0);
    // The true flag also turns the translation row: (1, 0, 0) swings to (0, 1, 0) under a quarter
    // turn about z.
    m.RotateZ(kQuarter, true);
    EXPECT_TRUE(AllNear(TMhVector3(m.m[3]), TMhVector3(0, 1, 0), kTrig));
    m = TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0);
    // With false, only the axis rows turn and the translation stays at (1, 0, 0).
    m.DegRotateZ(90, false);
    EXPECT_EQ(TMhVector3(m.m[3]), TMhVector3(1, 0, 0));
    m.RotateX(0.3f, false);
    // Each X and Y rotation is undone by the same angle negated through the degree form, so only
    // the earlier Z quarter turn is left.
    m.DegRotateX(TMhRadToDeg(-0.3f), false);
    m.RotateY(0.3f, true);
    m.DegRotateY(TMhRadToDeg(-0.3f), true);
    TMhRotationZ(&expected, kQuarter);
    expected.SetRow(3, TMhVector3(1, 0, 0));
    EXPECT_TRUE(AllNear(m, expected, kTrig)) << "turning back and forth";

    // RotateAxis keeps the library's minus sign.
    m.Identity();
    m.RotateAxis(TMhVector3(0, 0, 1), kQuarter, false);
    EXPECT_TRUE(AllNear(TMhVector3(1, 0, 0) * m, TMhVector3(0, -1, 0), kTrig));
    // Turning back by -90 degrees about the same axis returns to the identity.
    m.DegRotateAxis(TMhVector3(0, 0, 1), -90, true);
    EXPECT_TRUE(AllNear(m, TMhMatrix43(), kTrig));

    // Translate: world along the parent's x, otherwise along the own (turned) x.
    TMhMatrix43 turned;
    turned.SetRotationZ(kQuarter);
    m = turned;
    m.Translate(1, 0, 0, true);
    // turned has its own x axis along world y (row 0 is (0, 1, 0)), so the world and own moves of
    // (1, 0, 0) end up at different places.
    EXPECT_TRUE(AllNear(TMhVector3(m.m[3]), TMhVector3(1, 0, 0), kTrig));
    m = turned;
    m.Translate(1, 0, 0, false);
    EXPECT_TRUE(AllNear(TMhVector3(m.m[3]), TMhVector3(0, 1, 0), kTrig));
    m = turned;
    m.ScaleAxes(2, 2, 2);
    m.Translate(0, 0, 1, false);
    // After ScaleAxes(2, 2, 2), row 2 is (0, 0, 2), so one unit along the own z moves the
    // translation by 2.
    EXPECT_TRUE(AllNear(TMhVector3(m.m[3]), TMhVector3(0, 0, 2), kTrig)) << "the own axes carry the scale";

    m.Identity();
    m.MoveZ(0.0f);
    EXPECT_EQ(m, TMhMatrix43());
    m.MoveZ(2.0f);
    EXPECT_EQ(TMhVector3(m.m[3]), TMhVector3(0, 0, 2));
    m = turned;
    m.MoveX(3.0f);
    m.MoveY(1.0f);
    // In turned, row 0 is (0, 1, 0) and row 1 is (-1, 0, 0); 3 times row 0 plus 1 times row 1
    // gives (-1, 3, 0).
    EXPECT_TRUE(AllNear(TMhVector3(m.m[3]), TMhVector3(-1, 3, 0), kTrig));

    m = Numbered43();
    m.Scale(TMhVector3(2, 3, 4));
    // Scale multiplies each column of rows 0 to 2, so row 1 (4, 5, 6) becomes (8, 15, 24), and the
    // translation row is not scaled.
    EXPECT_EQ(m, TMhMatrix43(2, 6, 12, 8, 15, 24, 14, 24, 36, 10, 11, 12));
    TMhMatrix44 w = Numbered44();
    w.ScaleAxes(0, 1, 1);
    // On the 4x4, a factor 0 for x clears column 0 of rows 0 to 2 but leaves row 3 and the last
    // column as they were.
    EXPECT_EQ(w, TMhMatrix44(0, 2, 3, 4, 0, 6, 7, 8, 0, 10, 11, 12, 13, 14, 15, 16));
    w.Identity();
    w.Translate(1, 2, 3, false);
    w.MoveX(1);
    // Translate(1, 2, 3) followed by MoveX(1) along the identity x axis adds up to translation (2,
    // 2, 3).
    EXPECT_EQ(w, TMhMatrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 2, 3, 1));
}

TEST(MathsMatrixClass, Inverses)
{
    // Singular: GetInverse gives the identity, Invert changes nothing.
    const TMhMatrix43 flat(1, 0, 0, 0, 1, 0, 0, 0, 0, 4, 5, 6);
    EXPECT_EQ(flat.GetInverse(), TMhMatrix43());
    TMhMatrix43 m = flat;
    m.Invert();
    EXPECT_EQ(m, flat);
    const TMhMatrix44 flat44(flat);
    EXPECT_EQ(flat44.GetInverse(), TMhMatrix44());
    EXPECT_EQ(flat44.GetRigidInverse(), TMhMatrix44()) << "4x4 'rigid' is the general inverse";
    EXPECT_EQ(flat.GetInverse44(), TMhMatrix44());
    EXPECT_EQ(flat44.GetInverse43(), TMhMatrix43());

    // Scaled: the general inverse undoes it, the 4x3 rigid one only transposes.
    TMhMatrix43 scaled;
    scaled.SetRotationZ(kQuarter);
    scaled.ScaleAxes(2, 2, 2);
    scaled.SetRow(3, TMhVector3(1, 2, 3));
    EXPECT_TRUE(AllNear(scaled * scaled.GetInverse(), TMhMatrix43(), 1e-6f));
    // The rows have length 2, so a plain transpose leaves a factor of 4 on the diagonal of the
    // product, which is far outside 1e-3.
    EXPECT_FALSE(AllNear(scaled * scaled.GetRigidInverse(), TMhMatrix43(), 1e-3f));
    const TMhMatrix44 scaled44(scaled);
    EXPECT_TRUE(AllNear(scaled44 * scaled44.GetRigidInverse(), TMhMatrix44(), 1e-6f));
    m = scaled;
    m.Invert();
    EXPECT_TRUE(AllNear(m, scaled.GetInverse(), 0.0f));
    TMhMatrix44 w = scaled44;
    w.RigidInvert();
    EXPECT_TRUE(AllNear(w, scaled44.GetInverse(), 0.0f));

    // Rigid: rotation plus translation.
    TMhMatrix43 rigid;
    rigid.SetRotationZ(kQuarter);
    rigid.SetRow(3, TMhVector3(1, 2, 3));
    // The rotation rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) transpose to these; the new translation
    // is -(1, 2, 3) times the transposed rotation, which is (-2, 1, -3).
    const TMhMatrix43 expected(0, -1, 0, 1, 0, 0, 0, 0, 1, -2, 1, -3);
    EXPECT_TRUE(AllNear(rigid.GetRigidInverse(), expected, kTrig));
    m = rigid;
    m.RigidInvert();
    EXPECT_TRUE(AllNear(m, expected, kTrig));
    EXPECT_TRUE(AllNear(rigid.GetRigidInverse44(), TMhMatrix44(expected), kTrig));
    EXPECT_TRUE(AllNear(rigid.GetInverse44(), TMhMatrix44(expected), kTrig));
    EXPECT_TRUE(AllNear(TMhMatrix44(rigid).GetRigidInverse43(), expected, kTrig));
    EXPECT_TRUE(AllNear(TMhMatrix44(rigid).GetInverse43(), expected, kTrig));
}

TEST(MathsMatrixClass, Transposition)
{
    EXPECT_EQ(Numbered43().GetTransposed44(), TMhMatrix44(1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0, 0, 0, 1));
    const TMhMatrix44 t(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16);
    EXPECT_EQ(Numbered44().GetTransposed(), t);
    TMhMatrix44 w = Numbered44();
    w.Transpose();
    EXPECT_EQ(w, t);
    w.Transpose();
    EXPECT_EQ(w, Numbered44());
}

TEST(MathsMatrixClass, OrthonormalizeOnlyNormalisesRows)
{
    // Row lengths 2, 3 and 4 fail the unit-length test; after normalising they become the
    // identity, and the translation (1, 2, 3) stays.
    TMhMatrix43 m(2, 0, 0, 0, 3, 0, 0, 0, 4, 1, 2, 3);
    EXPECT_FALSE(m.IsOrthonormal());
    m.Orthonormalize();
    EXPECT_EQ(m, TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3));
    EXPECT_TRUE(m.IsOrthonormal());

    // An all-zero row overwrites the rows already normalised with the identity.
    m = TMhMatrix43(0, 5, 0, 0, 0, 0, 0, 0, 7, 1, 2, 3);
    m.Orthonormalize();
    EXPECT_EQ(m, TMhMatrix43(1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3));

    // A short but non-zero row is left as it is.
    m = TMhMatrix43(1e-6f, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0);
    m.Orthonormalize();
    // A row of length 1e-6 stays as it is, while the rows of length 2 are still normalised.
    EXPECT_EQ(m, TMhMatrix43(1e-6f, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0));

    // The 4x4 class counts the last column in.
    TMhMatrix44 w(3, 0, 0, 4, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    w.Orthonormalize();
    // The 4x4 rows are normalised over four entries: (3, 0, 0, 4) has length 5, giving (0.6, 0, 0,
    // 0.8).
    EXPECT_TRUE(AllNear(w, TMhMatrix44(0.6f, 0, 0, 0.8f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), kExact));
    w = TMhMatrix44(0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 9, 9, 9, 9);
    w.Orthonormalize();
    EXPECT_EQ(w, TMhMatrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 9, 9, 9));
    EXPECT_FALSE(TMhMatrix44(1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).IsOrthonormal());

    struct Case
    {
        float fScale;
        bool bOrthonormal;
    };
    // These cases place the length tolerance of IsOrthonormal between 1.04 and 1.1 above 1, and
    // between 0.9 and 0.95 below it.
    const Case aCases[] = {{1.0f, true}, {1.04f, true}, {1.1f, false}, {0.95f, true}, {0.9f, false}};
    for (const Case& c : aCases)
    {
        TMhMatrix43 s;
        s.ScaleAxes(c.fScale, 1, 1);
        EXPECT_EQ(s.IsOrthonormal(), c.bOrthonormal) << c.fScale;
    }
    TMhMatrix43 perpendicularity;
    // Row 1 is set equal to row 0, so two rows are parallel, yet every row still has unit length.
    perpendicularity.SetRow(1, TMhVector3(1, 0, 0));
    EXPECT_TRUE(perpendicularity.IsOrthonormal()) << "perpendicularity is not tested";
}

TEST(MathsMatrixClass, Projections)
{
    // Depth of a camera-space point after the divide by w.
    auto depth = [](const TMhMatrix44& p, float z)
    {
        // The point is a row vector with w = 1; dividing z by w then gives its depth after
        // projection.
        const TMhVector4 v = TMhVector4(0, 0, z, 1) * p;
        return v.z / v.w;
    };

    TMhMatrix44 p(false);
    p.SetPerspective(kQuarter, 1, 1, 100);
    // For a 90-degree field of view, 1 / tan(45 degrees) = 1 on both axes; with near 1 and far
    // 100, z scales by -far / (far - near) = -100/99, and the offset is -near * far / (far -
    // near), also -100/99.
    EXPECT_TRUE(AllNear(p, TMhMatrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -100.0f / 99, -1, 0, 0, -100.0f / 99, 0),
                        kTrig));
    EXPECT_NEAR(depth(p, -1), 0.0f, kTrig);
    // At z = -100 the point gives z' = 10000/99 - 100/99 = 100 and w = 100, so the depth is 1; at
    // the near plane it is 0.
    EXPECT_NEAR(depth(p, -100), 1.0f, kTrig);
    TMhMatrix44 d;
    d.DegSetPerspective(90, 1, 1, 100);
    EXPECT_TRUE(AllNear(d, p, kTrig));
    d.SetPerspective(kQuarter, 2, 1, 100);
    EXPECT_NEAR(d.m[0][0], 0.5f, kTrig) << "aspect divides x";

    TMhMatrix44 off(false);
    off.SetPerspectiveOffCenter(-1, 1, -1, 1, 1, 100);
    EXPECT_TRUE(AllNear(off, p, kTrig)) << "centred: the same as the field-of-view form";
    off.SetPerspectiveOffCenter(0, 2, -1, 3, 2, 10);
    EXPECT_TRUE(
        AllNear(off, TMhMatrix44(2, 0, 0, 0, 0, 1, 0, 0, 1, 0.5f, -1.25f, -1, 0, 0, -2.5f, 0), kExact));

    TMhMatrix44 o(false);
    o.SetOrtho(4, 2, 1, 11);
    // Width 4 and height 2 give 2/4 and 2/2; depth runs from 1 to 11, so both the z scale and the
    // offset are -1/10.
    EXPECT_TRUE(AllNear(o, TMhMatrix44(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.1f, 0, 0, 0, -0.1f, 1), kExact));
    EXPECT_NEAR(depth(o, -1), 0.0f, kExact);
    EXPECT_NEAR(depth(o, -11), 1.0f, kExact);

    o.SetOrthoOffCenter(0, 4, 0, 2, 1, 11);
    // The corners (0, 0, near) and (4, 2, far) map to (-1, -1, 0) and (1, 1, 1), with w staying 1
    // throughout.
    EXPECT_TRUE(AllNear(TMhVector4(0, 0, -1, 1) * o, TMhVector4(-1, -1, 0, 1), kExact));
    EXPECT_TRUE(AllNear(TMhVector4(4, 2, -11, 1) * o, TMhVector4(1, 1, 1, 1), kExact));
}
