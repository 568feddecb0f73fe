/*
 * Checks the engine's column-major Matrix44 and Matrix43, the axis-aligned BoundingBox and the
 * six-plane Frustum against hand-worked elements and transformed points. Points multiply on the
 * left (p * m), so a product that applies a and then b is checked as (p * a) * b. SomeTransform
 * supplies one rotated, scaled and translated matrix that the inverse and product checks share,
 * and ExpectMatrixNear compares all sixteen elements. The frustum tests take their planes from a
 * look-at view multiplied by a perspective projection, the same chain the projection test
 * round-trips through Project and Unproject.
 */
#include "basic/NxBounds.h"
#include "basic/NxMatrix.h"

#include "MathSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Nx;
using NxTest::ExpectNear;

namespace
{
// Compares each of the sixteen stored floats; a tolerance of 0 demands exact equality, as the
// fourth-row check in InversesAndProducts uses.
void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, float fTolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], fTolerance) << "element " << i;
}

// A general transform: translation (1, -2, 3), rotation 0.9 about (0.48, 0.6, 0.64), which is
// already unit length (0.2304 + 0.36 + 0.4096 = 1), and uniform scale 1.5, so its determinant is
// 1.5³.
Matrix44 SomeTransform()
{
    Matrix44 m;
    m.Compose(Vector3f(1, -2, 3), Quaternion(Vector3f(0.48f, 0.6f, 0.64f), 0.9f), 1.5f);
    return m;
}
} // namespace

TEST(Matrix, ColumnMajorComposeAndScale)
{
    Matrix44 m;
    EXPECT_TRUE(m.IsIdentity());
    // A quarter turn about Z sends X to Y and Y to -X, so point (1, 0, 0) lands at (0, 1, 0) + (5,
    // 6, 7) = (5, 7, 7).
    m.Compose(Vector3f(5, 6, 7), Quaternion(Vector3f(0, 0, 1), NX_PI / 2), 1);
    // Columns: the images of the axes, then the translation.
    ExpectNear(Vector3f(m.m[0], m.m[1], m.m[2]), Vector3f(0, 1, 0));
    ExpectNear(Vector3f(m.m[4], m.m[5], m.m[6]), Vector3f(-1, 0, 0));
    EXPECT_EQ(Vector3f(m.m[12], m.m[13], m.m[14]), Vector3f(5, 6, 7));
    EXPECT_EQ(m.m[15], 1);
    ExpectNear(Vector3f(1, 0, 0) * m, Vector3f(5, 7, 7));

    Matrix44 scaled;
    scaled.Compose(Vector3f(5, 6, 7), Quaternion(Vector3f(0, 0, 1), NX_PI / 2), 2);
    // Compose's scale reaches only the upper 3x3 (elements 0-2, 4-6, 8-10); the translation column
    // 12-14 is unchanged.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_FLOAT_EQ(scaled.m[i], 2 * m.m[i]);
    for (int i : {12, 13, 14})
        EXPECT_EQ(scaled.m[i], m.m[i]);

    Matrix44 t;
    // Worked: (1, 1, 1) * 4 + (1, 2, 3) = (5, 6, 7).
    t.SetScaleTranslation(Vector3f(1, 2, 3), 4);
    ExpectNear(Vector3f(1, 1, 1) * t, Vector3f(5, 6, 7));
    // Scale multiplies the translation as well: (5, 6, 7) halves to (2.5, 3, 3.5).
    t.Scale(0.5f);
    ExpectNear(Vector3f(1, 1, 1) * t, Vector3f(2.5f, 3, 3.5f));
    // ScaleRows scales each output component, translation included, so x doubles from 2.5 to 5.
    t.ScaleRows(Vector3f(2, 1, 1));
    ExpectNear(Vector3f(1, 1, 1) * t, Vector3f(5, 3, 3.5f));
    // Only the linear part of y goes to zero; y falls from 3 to the translation's 1, so
    // ScaleColumns leaves the translation alone.
    t.ScaleColumns(Vector3f(1, 0, 1));
    ExpectNear(Vector3f(1, 1, 1) * t, Vector3f(5, 1, 3.5f));
    // The 3x3 becomes identity and the translation (1, 1, 1.5) stays, so (1, 1, 1) maps to (2, 2,
    // 2.5).
    t.ResetRotation();
    ExpectNear(Vector3f(1, 1, 1) * t, Vector3f(2, 2, 2.5f));
    // Translate adds to the translation column, so the origin now maps to (1, 1, 1.5) + (1, 0, 0).
    t.Translate(Vector3f(1, 0, 0));
    ExpectNear(Vector3f(0, 0, 0) * t, Vector3f(2, 1, 1.5f));

    Matrix44 pivot;
    Quaternion a(Vector3f(0, 0, 1), NX_PI / 2), b(Vector3f(1, 0, 0), NX_PI / 2);
    // Worked: a turns the pivot (1, 0, 0) to (0, 1, 0), b turns that to (0, 0, 1), and adding (10,
    // 0, 0) gives (10, 0, 1).
    pivot.ComposeWithPivot(Vector3f(1, 0, 0), Vector3f(10, 0, 0), a, b);
    // The pivot turned by b·a, plus the position.
    ExpectNear(Vector3f(0, 0, 0) * pivot, Vector3f(10, 0, 1));
    EXPECT_EQ(pivot.m[15], 1);
    EXPECT_EQ(pivot.m[3], 0);

    Matrix44 r = SomeTransform(), copy = r;
    // RotateAxis acts after the existing transform, so the result equals rotating the already
    // transformed point about world Y.
    r.RotateAxis(Vector3f(0, 1, 0), 0.7f);
    Vector3f p(1, 2, 3), expected = p * copy;
    expected.Rotate(Vector3f(0, 1, 0), 0.7f);
    ExpectNear(p * r, expected);

    Matrix44 n;
    for (int k = 0; k < 16; ++k)
        n.m[k] = float(k);
    // Only the upper 3x3 is mirrored across its diagonal (elements 1 and 4 swap, for example); the
    // fourth row 3, 7, 11, 15 and the translation 12-14 keep their places.
    n.Transpose3x3();
    const float afTransposed[16] = {0, 4, 8, 3, 1, 5, 9, 7, 2, 6, 10, 11, 12, 13, 14, 15};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(n.m[k], afTransposed[k]) << k;
}

TEST(Matrix, ProjectionsAndView)
{
    Matrix44 p;
    p.SetPerspective(90, 1, 0.3f, 100);
    // 2.4142 is 1/tan(22.5°); m[10] and m[14] follow (f + n)/(n - f) and 2fn/(n - f), and m[11] =
    // -1 copies -z into w.
    EXPECT_NEAR(p.m[0], 2.4142f, 1e-4f);
    EXPECT_NEAR(p.m[5], 2.4142f, 1e-4f);
    EXPECT_EQ(p.m[11], -1);
    EXPECT_EQ(p.m[15], 0);
    EXPECT_FLOAT_EQ(p.m[10], (100 + 0.3f) / (0.3f - 100));
    EXPECT_FLOAT_EQ(p.m[14], 2 * 100 * 0.3f / (0.3f - 100));

    Matrix44 o;
    o.SetOrtho2D(800, 600);
    // The mapping puts pixel (400, 300) at the centre and flips y, so the top-left corner goes to
    // (-1, 1); z passes through unchanged.
    ExpectNear(Vector3f(400, 300, 0) * o, Vector3f(0, 0, 0));
    ExpectNear(Vector3f(0, 0, 0.5f) * o, Vector3f(-1, 1, 0.5f));
    ExpectNear(Vector3f(800, 600, 0) * o, Vector3f(1, -1, 0));

    Matrix44 view;
    view.SetLookAt(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    // The view looks down -Z, so a point 5 units ahead of the camera has view z = -5.
    ExpectNear(Vector3f(0, 5, 0) * view, Vector3f(0, 0, -5));
    Matrix44 moved;
    moved.SetLookAt(Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    ExpectNear(Vector3f(1, 7, 3) * moved, Vector3f(0, 0, -5));

    // Projection and back: screen points of the view-projection round-trip.
    Matrix44 viewProjection;
    // The output applies moved first and then p, as the point products below assume.
    moved.Multiply(p, viewProjection);
    Matrix44 inverse = viewProjection;
    inverse.Invert();
    Vector3f world(1.5f, 9, 3.7f);
    Vector2f screen = viewProjection.Project(world);
    Vector3f clip = world * viewProjection;
    // clip.z * 0.5 + 0.5 remaps -1..1 onto 0..1 for the depth argument, and the 2e-3 tolerance
    // absorbs the float error of inverting the full chain.
    ExpectNear(inverse.Unproject(screen, clip.z * 0.5f + 0.5f), world, 2e-3f);
    // A point in the camera plane (w = 0) lands at the centre.
    Vector2f centre = viewProjection.Project(Vector3f(5, 2, 3));
    EXPECT_EQ(centre.x, 0.5f);
    EXPECT_EQ(centre.y, 0.5f);
}

TEST(Matrix, InversesAndProducts)
{
    Matrix44 m = SomeTransform(), inverse = m;
    inverse.Invert();
    Matrix44 product = m;
    // inverse · m must be the identity within 1e-4.
    product.PreMultiply(inverse);
    ExpectMatrixNear(product, Matrix44());
    Matrix44 affine = m;
    // On a matrix whose bottom row is (0, 0, 0, 1), the affine shortcut must agree with the
    // general inverse.
    affine.InvertAffine();
    ExpectMatrixNear(affine, inverse);
    // The rotation contributes determinant 1, so only the uniform scale counts: 1.5³ = 3.375.
    EXPECT_NEAR(m.Determinant(), 1.5f * 1.5f * 1.5f, 1e-4f);

    Matrix44 singular = m;
    // Zeroing the first column makes the determinant zero, and Invert must then leave every
    // element as it was.
    singular.m[0] = singular.m[1] = singular.m[2] = singular.m[3] = 0;
    Matrix44 before = singular;
    singular.Invert();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(singular.m[i], before.m[i]);

    // Multiply ignores this matrix's fourth row.
    Matrix44 view;
    view.SetLookAt(Vector3f(1, 2, 3), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    Matrix44 garbage = view;
    garbage.m[3] = 7;
    garbage.m[7] = -3;
    garbage.m[11] = 2;
    garbage.m[15] = 9;
    Matrix44 projection, clean, dirty;
    projection.SetPerspective(60, 1.5f, 1, 50);
    view.Multiply(projection, clean);
    garbage.Multiply(projection, dirty);
    // With tolerance 0 the two results must be identical, so elements 3, 7, 11 and 15 of the left
    // operand are never read.
    ExpectMatrixNear(clean, dirty, 0);

    // Products agree with applying one transform after the other.
    Matrix44 a = SomeTransform(), b;
    b.Compose(Vector3f(-4, 0, 2), Quaternion(Vector3f(1, 0, 0), 0.3f), 0.5f);
    Vector3f p(0.5f, -1, 2);
    Matrix44 ab;
    a.MultiplyByAffine(b, ab); // b x a
    ExpectNear(p * ab, (p * a) * b);
    Matrix44 pre = a;
    // The in-place form must produce the same matrix as a.MultiplyByAffine(b, ab).
    pre.PreMultiplyAffine(b);
    ExpectMatrixNear(pre, ab);
    Matrix43 a3(Quaternion(Vector3f(0, 0, 1), 0.5f)), b3(Quaternion(Vector3f(0, 1, 0), 0.25f)), ab3;
    // m[12] and m[14] add x and z translations, so the products are checked with translation
    // present.
    a3.m[12] = 1;
    b3.m[14] = -2;
    a3.Multiply(b3, ab3);
    ExpectNear(p * ab3, (p * a3) * b3);
    EXPECT_EQ(ab3.m[15], 1);
    // The in-place PreMultiply leaves in a3 the same product that Multiply wrote to ab3.
    a3.PreMultiply(b3);
    ExpectNear(p * a3, p * ab3);
}

TEST(BoundingBox, PointsSpheresAndContainment)
{
    BoundingBox box;
    // A default box is invalid, and an invalid box contains no point at all.
    EXPECT_FALSE(box.IsValid());
    EXPECT_FALSE(box.Contains(Vector3f()));
    // The first point added to an invalid box sets both corners, so the centre is that point and
    // the radius is 0.
    box.AddPoint(Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetMin(), Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetMax(), Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetCenter(), Vector3f(1, 2, 3));
    EXPECT_EQ(box.GetRadius(), 0);

    box.Set(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    EXPECT_EQ(box.GetCenter(), Vector3f(1, 1, 1));
    // Worked: the extent (2, 2, 2) gives √(4 + 4 + 4) = √12.
    EXPECT_FLOAT_EQ(box.GetRadius(), std::sqrt(12.0f)) << "the whole diagonal";
    EXPECT_TRUE(box.Contains(Vector3f(1, 1, 1)));
    // Contains is strict, so a point at x = 0 on the min face fails.
    EXPECT_FALSE(box.Contains(Vector3f(0, 1, 1))) << "a point on a face is outside";
    // (4, -1, 1) stretches max x to 4 and min y to -1, giving centre (2, 0.5, 1).
    box.AddPoint(Vector3f(4, -1, 1));
    EXPECT_EQ(box.GetCenter(), Vector3f(2, 0.5f, 1)) << "the sphere follows the box";

    BoundingBox sphere;
    // A radius of √3 yields a half-extent of 1 per axis, that is r / √3, the cube whose corners
    // lie on the sphere.
    sphere.AddSphere(Vector3f(0, 0, 0), std::sqrt(3.0f));
    ExpectNear(sphere.GetMin(), Vector3f(-1, -1, -1), 1e-5f);
    ExpectNear(sphere.GetMax(), Vector3f(1, 1, 1), 1e-5f);

    BoundingBox merged, invalid;
    // Merging an invalid box changes nothing; the first valid merge makes the box valid.
    merged.Merge(invalid);
    EXPECT_FALSE(merged.IsValid());
    merged.Merge(sphere);
    EXPECT_TRUE(merged.IsValid());
    merged.Merge(box);
    EXPECT_EQ(merged.GetMax(), Vector3f(4, 2, 2));
    // Clear only marks the box invalid; the old corners stay readable, as the next check shows.
    merged.Clear();
    EXPECT_FALSE(merged.IsValid());
    EXPECT_EQ(merged.GetMax(), Vector3f(4, 2, 2));
}

TEST(BoundingBox, Transform)
{
    BoundingBox box;
    box.Set(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // Worked: scale 2 takes ±1 to ±2, the quarter turn about Z keeps a cube's extents, and +10 in
    // x gives 8..12.
    box.Transform(Vector3f(10, 0, 0), Quaternion(Vector3f(0, 0, 1), NX_PI / 2), 2);
    ExpectNear(box.GetMin(), Vector3f(8, -2, -2));
    ExpectNear(box.GetMax(), Vector3f(12, 2, 2));

    BoundingBox plain;
    plain.Set(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    // With an identity rotation the corners map exactly: (0, 0, 0)·2 + 1 = (1, 1, 1) and (1, 2,
    // 3)·2 + 1 = (3, 5, 7).
    plain.Transform(Vector3f(1, 1, 1), Quaternion(), 2);
    EXPECT_EQ(plain.GetMin(), Vector3f(1, 1, 1));
    EXPECT_EQ(plain.GetMax(), Vector3f(3, 5, 7));
    EXPECT_EQ(plain.GetCenter(), Vector3f(2, 3, 4));

    BoundingBox invalid;
    // Transforming an invalid box keeps it invalid rather than creating corners.
    invalid.Transform(Vector3f(1, 1, 1), Quaternion(), 2);
    EXPECT_FALSE(invalid.IsValid());
}

TEST(Frustum, PlanesAndTests)
{
    Frustum zero;
    EXPECT_TRUE(zero.TestSphere(Vector3f(1e6f, 0, 0), 0)) << "an all-zero frustum passes everything";
    // All-zero planes give every point distance 0, so nothing is rejected, yet TestBounds still
    // refuses an invalid box.
    EXPECT_TRUE(zero.TestBox(Vector3f(5, 5, 5), Vector3f(6, 6, 6)));
    BoundingBox none;
    EXPECT_FALSE(zero.TestBounds(none));

    // A sphere at distance -2 from the left plane.
    Frustum f;
    f.SetPlane(Frustum::PLANE_LEFT, 1, 0, 0, 0);
    // The plane (1, 0, 0, 0) gives distance x = -2; a radius of exactly 2 touches the plane and
    // passes, so the test includes equality.
    EXPECT_TRUE(f.TestSphere(Vector3f(-2, 0, 0), 2));
    EXPECT_FALSE(f.TestSphere(Vector3f(-2, 0, 0), 1.99f));

    // The frustum of a camera at the origin looking down +Y.
    Matrix44 view, projection, viewProjection;
    view.SetLookAt(Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    projection.SetPerspective(90, 1, 1, 100);
    view.Multiply(projection, viewProjection);
    Frustum camera;
    camera.SetFromMatrix(viewProjection);
    for (int i = 0; i < Frustum::PLANE_COUNT; ++i)
    {
        const float* q = camera.GetPlane(i);
        // SetFromMatrix normalises each plane, so the distances it yields are in world units.
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 1.0f, 1e-5f) << i;
    }
    const float* pNear = camera.GetPlane(Frustum::PLANE_NEAR);
    EXPECT_NEAR(pNear[1], 1, 1e-5f) << "near plane faces the view direction";
    // Near plane y - 1 = 0 matches the near distance 1 passed to SetPerspective.
    EXPECT_NEAR(pNear[3], -1, 1e-4f);

    EXPECT_TRUE(camera.TestSphere(Vector3f(0, 10, 0), 0.1f));
    // The rejections below cover behind the camera, past the far distance of 100, and off to the
    // side.
    EXPECT_FALSE(camera.TestSphere(Vector3f(0, -10, 0), 0.1f));
    EXPECT_FALSE(camera.TestSphere(Vector3f(0, 200, 0), 1));
    EXPECT_FALSE(camera.TestSphere(Vector3f(50, 10, 0), 1)) << "outside the 45 degree opening";
    EXPECT_TRUE(camera.TestBox(Vector3f(-1, 5, -1), Vector3f(1, 6, 1)));
    EXPECT_FALSE(camera.TestBox(Vector3f(-1, -6, -1), Vector3f(1, -5, 1)));

    BoundingBox box;
    box.Set(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    // The box is placed by position, rotation and scale before it is tested; an invalid box never
    // passes.
    EXPECT_TRUE(camera.TestPlacedBounds(box, Vector3f(0, 20, 0), Quaternion(), 1));
    EXPECT_FALSE(camera.TestPlacedBounds(box, Vector3f(0, -20, 0), Quaternion(), 1));
    EXPECT_TRUE(camera.TestPlacedBounds(box, Vector3f(0, 20, 0), Quaternion(Vector3f(0, 0, 1), 1), 2));
    EXPECT_FALSE(camera.TestPlacedBounds(none, Vector3f(0, 20, 0), Quaternion(), 1));

    BoundingBox collector;
    // On a pass the placed box merges into collector: ±1·2 + (0, 20, 0) gives (-2, 18, -2)..(2,
    // 22, 2).
    EXPECT_TRUE(camera.CollectPlacedBounds(box, Vector3f(0, 20, 0), Quaternion(), 2, collector));
    EXPECT_EQ(collector.GetMin(), Vector3f(-2, 18, -2));
    EXPECT_EQ(collector.GetMax(), Vector3f(2, 22, 2));
    // A rejected box leaves the collector untouched.
    EXPECT_FALSE(camera.CollectPlacedBounds(box, Vector3f(0, -20, 0), Quaternion(), 2, collector));
    EXPECT_EQ(collector.GetMin(), Vector3f(-2, 18, -2));
    BoundingBox rotated;
    EXPECT_TRUE(
        camera.CollectPlacedBounds(box, Vector3f(0, 20, 0), Quaternion(Vector3f(0, 0, 1), 1), 1, rotated));
    // Grown by the sphere of radius |max - min| = sqrt(12).
    EXPECT_NEAR(rotated.GetMax().x, 0.5773503f * std::sqrt(12.0f), 1e-4f);
}
