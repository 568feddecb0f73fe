// Meshes: loading and derivation, broken files, skinning into arrays and into
// the shared buffer, and drawing through the recording table at levels 1.0
// (client memory) and 2.0 (buffer objects).
#include "testkit/engine/GraphicsFakes.h"
#include "TestSupport.h"

#include "basic/NxRandom.h"
#include "basic/NxTreeNode.h"
#include "gl/NxGLGraphics.h"
#include "scene/NxMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

using namespace NxTest;
using Nx::Mesh;
using Nx::TreeNode;
using Nx::Vector2f;
using Nx::Vector3f;

namespace
{
// Records the mesh's stream settings and draws, then lets the controller run them.
class StreamGraphics : public Nx::GLGraphics
{
public:
    // Logs one line per attribute: "off" when both buffer and offset are null, otherwise the
    // buffer's label with offset, count and stride, or "memory" for client arrays. It then
    // forwards to GLGraphics so the recorder still sees the real calls.
    void SetVertexStream(uint32_t uAttribute, Nx::IVBO* pBuffer, const void* pOffset, uint32_t uType,
                         uint32_t uSize, uint32_t uStride) override
    {
        std::ostringstream s;
        s << uAttribute;
        if (!pBuffer && !pOffset)
            s << " off";
        else if (pBuffer)
            s << " buffer " << Label(pBuffer) << "+" << uintptr_t(pOffset) << " x" << uSize << " /"
              << uStride;
        else
            s << " memory x" << uSize << " /" << uStride;
        streams.push_back(s.str());
        GLGraphics::SetVertexStream(uAttribute, pBuffer, pOffset, uType, uSize, uStride);
    }
    // The two DrawIndexed overloads tell index data in client memory apart from index data in a
    // buffer object.
    uint32_t DrawIndexed(const uint16_t* pIndices, uint32_t uPrimitive, uint32_t uCount) override
    {
        streams.push_back("draw memory " + std::to_string(uCount));
        return GLGraphics::DrawIndexed(pIndices, uPrimitive, uCount);
    }
    uint32_t DrawIndexed(Nx::IVBO* pIndices, uint32_t uPrimitive, uint32_t uCount) override
    {
        streams.push_back("draw buffer " + std::to_string(uCount));
        return GLGraphics::DrawIndexed(pIndices, uPrimitive, uCount);
    }
    // Buffers by creation order: B0, B1, ...
    Nx::IVBO* CreateVBO() override
    {
        // iCreated lets a test show that a second Draw creates no further buffers.
        ++iCreated;
        created.push_back(GLGraphics::CreateVBO());
        return created.back();
    }
    // Labels come from the creation order; a buffer not made through this object prints "?".
    std::string Label(Nx::IVBO* pBuffer) const
    {
        for (size_t i = 0; i < created.size(); ++i)
            if (created[i] == pBuffer)
                return "B" + std::to_string(i);
        return "?";
    }
    void ReleaseVBO(Nx::IVBO* pBuffer) override
    {
        // Tests zero iReleased just before a mesh is destroyed, so the count then covers only the
        // destructor's releases.
        ++iReleased;
        GLGraphics::ReleaseVBO(pBuffer);
    }
    std::vector<std::string> streams;
    std::vector<Nx::IVBO*> created;
    int iCreated = 0, iReleased = 0;
};

struct MeshFixture
{
    explicit MeshFixture(float fLevel)
    {
        // Seeds the recorder with driver strings, an extension list and integer limits before
        // g.Initialize(), and points glMapBuffer at aBlock so mapped writes land where tests can
        // read them. Clearing afterwards leaves only calls made by the test itself.
        Nx::ResetCapabilitiesForTests();
        rec.SetString(GL_VENDOR, "Mesa");
        rec.SetString(GL_RENDERER, "llvmpipe");
        rec.SetString(GL_VERSION, "4.5 (Compatibility Profile) Mesa 22.3.6");
        rec.SetString(
            GL_EXTENSIONS,
            "GL_ARB_depth_texture GL_EXT_framebuffer_object GL_ARB_vertex_buffer_object "
            "GL_ARB_draw_buffers GL_EXT_packed_depth_stencil GL_ARB_half_float_pixel GL_ARB_texture_float "
            "GL_ARB_occlusion_query GL_ARB_shader_objects GL_ARB_fragment_shader GL_ARB_vertex_shader");
        rec.SetInteger(GL_MAX_COLOR_ATTACHMENTS_EXT, 8);
        rec.SetInteger(GL_MAX_TEXTURE_UNITS, 8);
        rec.SetInteger(GL_MAX_TEXTURE_SIZE, 4096);
        rec.SetInteger(GL_MAX_LIGHTS, 8);
        rec.SetAnswer("glMapBuffer", intptr_t(aBlock));
        g.SetCapabilityLevel(fLevel);
        EXPECT_TRUE(g.Initialize());
        rec.Clear();
    }
    // Resetting again keeps this fixture's capability level from leaking into later tests.
    ~MeshFixture() { Nx::ResetCapabilitiesForTests(); }
    // Members are built in declaration order, so rec and log exist before g and are destroyed
    // after it.
    Nx::GlRecorder rec;
    NxTest::LogCapture log;
    StreamGraphics g;
    // The 4096-byte zeroed block is the memory glMapBuffer hands out at level 2.
    alignas(16) uint8_t aBlock[4096] = {};
};

// A "Mesh" node from streams; empty streams are left out.
struct Doc
{
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> texCoords;
    std::vector<Nx::Color4f> weights;
    std::vector<Nx::Color4ub> bones;
    std::vector<uint16_t> indices;
    const char* pcPrimitive = "Triangles";

    // Builds a node named "Mesh" with one child per non-empty stream; the indices go under a child
    // named by pcPrimitive, so tests can choose the primitive by name.
    void Fill(TreeNode& node) const
    {
        node.Name() = "Mesh";
        node.Value().SetString("m");
        // pfn picks which typed-array accessor of the child's value receives the elements, and an
        // empty source adds no child, which is how a missing stream is modelled.
        auto add = [&](const char* pcKey, const auto& source, auto& (Nx::TreeValue::*pfn)())
        {
            if (source.empty())
                return;
            auto& out = (node.AddChild(pcKey)->Value().*pfn)();
            for (const auto& e : source)
                out.Push(e);
        };
        add("Vertices", vertices, &Nx::TreeValue::Float3Array);
        add("Normals", normals, &Nx::TreeValue::Float3Array);
        add("TexCoords 0", texCoords, &Nx::TreeValue::Float2Array);
        add("Bone Weights", weights, &Nx::TreeValue::Float4Array);
        add("Bone Indices", bones, &Nx::TreeValue::ColorArray);
        add(pcPrimitive, indices, &Nx::TreeValue::UShortArray);
    }
    void Load(Mesh& mesh, bool bForce = false) const
    {
        TreeNode node;
        Fill(node);
        // Load reports true even for an unforced reload that keeps the old data, as
        // LoadingAgainNeedsForceAndForceStartsFromZero relies on.
        EXPECT_TRUE(mesh.Load(node, bForce));
    }
};

void ExpectVector(const Vector3f& v, float x, float y, float z, const char* pcWhat = "")
{
    EXPECT_NEAR(v.x, x, 1e-5f) << pcWhat;
    EXPECT_NEAR(v.y, y, 1e-5f) << pcWhat;
    EXPECT_NEAR(v.z, z, 1e-5f) << pcWhat;
}

// A unit cube of 24 vertices, four a face, two triangles a face.
Doc Cube()
{
    Doc d;
    const int aFaces[6][3] = {{0, 1, 2}, {0, -1, 2}, {1, 2, 0}, {1, -2, 0}, {2, 0, 1}, {2, -0, 1}};
    (void)aFaces;
    // Each face: the axis, its sign and two in-plane axes in right-handed order.
    const Vector3f aNormal[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        Vector3f n = aNormal[f];
        // Worked for +X: u = (0, 1, 0), v = n × u = (0, 0, 1), and corner (-1, -1) gives vertex 0
        // at (0.5, -0.5, -0.5).
        Vector3f u = std::fabs(n.x) > 0 ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
        Vector3f v;
        Vector3f::Cross(n, u, v);
        uint16_t base = uint16_t(d.vertices.size());
        const float aCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : aCorner)
        {
            d.vertices.push_back(n * 0.5f + u * (0.5f * c[0]) + v * (0.5f * c[1]));
            // Maps corner signs -1..1 onto texture coordinates 0..1.
            d.texCoords.push_back(Vector2f((c[0] + 1) / 2, (c[1] + 1) / 2));
        }
        // Both triangles share the diagonal 0-2, so those two corners receive the face normal
        // twice.
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            d.indices.push_back(uint16_t(base + i));
    }
    return d;
}

// A strip along X: bone 0 holds x = 0, bone 1 x = 2, the middle pair is shared.
Doc TwoBoneStrip()
{
    Doc d;
    d.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}};
    d.normals.assign(6, Vector3f(1, 0, 0));
    d.texCoords = {{0, 0}, {0, 1}, {0.5f, 0}, {0.5f, 1}, {1, 0}, {1, 1}};
    // The middle pair is split 0.5/0.5 between bones 0 and 1; vertices 4 and 5 are fully on bone 1
    // through index pair {1, 0}.
    d.weights = {{1, 0, 0, 0},       {1, 0, 0, 0}, {0.5f, 0.5f, 0, 0},
                 {0.5f, 0.5f, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    d.bones = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    d.indices = {0, 1, 2, 3, 4, 5};
    d.pcPrimitive = "Triangle Strip";
    return d;
}

// Bone 0 stays, bone 1 turns 90 degrees about Z.
const Nx::Array<Nx::Matrix43>& Palette()
{
    // Built once and cached; the count check makes later calls return the same palette.
    static Nx::Array<Nx::Matrix43> palette;
    if (palette.Count() == 2)
        return palette;
    palette.Resize(2);
    palette[0] = Nx::Matrix43();
    palette[1] = Nx::Matrix43();
    float* m = palette[1].m;
    // Column-major: X goes to (0, 1, 0) and Y to (-1, 0, 0), so vertex 4 at (2, 0, 0) skins to (0,
    // 2, 0).
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    return palette;
}

// Golden skinned strip: positions and normals from the last vertex to the first.
void ExpectSkinnedStrip(const Vector3f* pPositions, const Vector3f* pNormals, size_t uStride)
{
    // at() steps uStride bytes, so one check serves tight arrays (stride 12) and the interleaved
    // buffer (stride 36, normals at +12).
    auto at = [&](const Vector3f* p, int i)
    { return *reinterpret_cast<const Vector3f*>(reinterpret_cast<const uint8_t*>(p) + i * uStride); };
    const float aPos[6][3] = {{0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}, {0, 1, 0}, {0, 2, 0}, {-1, 2, 0}};
    // Vertex 2's normal blends (1, 0, 0) and (0, 1, 0) half and half, which normalises to (h, h,
    // 0) with h = √0.5.
    const float h = std::sqrt(0.5f);
    const float aNrm[6][3] = {{1, 0, 0}, {1, 0, 0}, {h, h, 0}, {h, h, 0}, {0, 1, 0}, {0, 1, 0}};
    for (int i = 0; i < 6; ++i)
    {
        ExpectVector(at(pPositions, i), aPos[i][0], aPos[i][1], aPos[i][2], "position");
        ExpectVector(at(pNormals, i), aNrm[i][0], aNrm[i][1], aNrm[i][2], "normal");
    }
}
} // namespace

TEST(MeshTest, CubeGetsWeldedCornerNormalsAndTriangleItsFaceNormal)
{
    Mesh cube("cube");
    Cube().Load(cube);
    ASSERT_EQ(cube.GetNormals().Count(), 24u);
    EXPECT_TRUE(cube.HasDerivedNormals());
    // Every corner sums the faces meeting there (a face's two triangles
    // weighted by area), so all corners point outwards along the diagonal.
    for (uint32_t v = 0; v < 24; ++v)
    {
        const Vector3f& p = cube.GetVertices()[v];
        const Vector3f& n = cube.GetNormals()[v];
        EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-5f);
        EXPECT_GT(n.x * p.x, 0);
        EXPECT_GT(n.y * p.y, 0);
        EXPECT_GT(n.z * p.z, 0);
        for (uint32_t u = 0; u < 24; ++u)
        {
            if (cube.GetVertices()[u] == p)
            {
                EXPECT_EQ(cube.GetNormals()[u], n);
            }
        }
        EXPECT_NEAR(cube.GetTangents()[v].Magnitude(), 1.0f, 1e-5f);
    }
    // Golden corners: a face's two shared diagonal vertices count its normal twice.
    const float t = 1.0f / 3, r = 0.408248f, q = 0.816497f;
    ExpectVector(cube.GetNormals()[0], 2 * t, -t, -2 * t);
    ExpectVector(cube.GetNormals()[5], -r, q, r);
    ExpectVector(cube.GetNormals()[10], r, q, -r);
    ExpectVector(cube.GetNormals()[15], -2 * t, -t, 2 * t);
    ExpectVector(cube.GetNormals()[20], -2 * t, t, -2 * t);
    // 44 bytes = position 12 + normal 12 + texture coordinates 8 + tangent 12; skinned vertices
    // use three 12-byte vectors.
    EXPECT_EQ(cube.GetStride(), 44u);
    EXPECT_EQ(cube.GetSkinnedStride(), 36u);
    // 36 triangle-list indices / 3 = 12.
    EXPECT_EQ(cube.GetPrimitiveCount(), 12u);

    Doc tri;
    // Worked: e1 = (2, 0, 0), e2 = (0, 0, -3), e1 × e2 = (0, 6, 0), which normalises to (0, 1, 0).
    tri.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 0, -3}};
    tri.texCoords = {{0, 0}, {1, 0}, {0, 1}};
    tri.indices = {0, 1, 2};
    Mesh one("tri");
    tri.Load(one);
    for (uint32_t v = 0; v < 3; ++v)
        ExpectVector(one.GetNormals()[v], 0, 1, 0, "e1 x e2 normalised");
}

TEST(MeshTest, WhatIsNotDerived)
{
    Doc d = Cube();
    d.texCoords.clear();
    Mesh bare("bare");
    d.Load(bare);
    // Without texture coordinates neither normals nor tangents are derived, leaving a
    // position-only stride of 12.
    EXPECT_TRUE(bare.GetNormals().IsEmpty());
    EXPECT_TRUE(bare.GetTangents().IsEmpty());
    EXPECT_EQ(bare.GetStride(), 12u);

    Doc strip = Cube();
    strip.pcPrimitive = "Triangle Strip";
    Mesh s("strip");
    strip.Load(s);
    // A strip still gets 24 normals and tangents, but each is the constant (0, 0, 1) rather than a
    // face-derived value.
    ASSERT_EQ(s.GetNormals().Count(), 24u);
    for (uint32_t v = 0; v < 24; ++v)
    {
        ExpectVector(s.GetNormals()[v], 0, 0, 1);
        ExpectVector(s.GetTangents()[v], 0, 0, 1);
    }
}

TEST(MeshTest, LoadingAgainNeedsForceAndForceStartsFromZero)
{
    Doc d = Cube();
    Mesh mesh("cube");
    d.Load(mesh);
    std::vector<Vector3f> first(mesh.GetNormals().begin(), mesh.GetNormals().end());
    Doc other = d;
    for (Vector3f& p : other.vertices)
        p.z *= 3;
    // Without force the second load is ignored; with force the mesh starts from empty, so the
    // derived normals match the first run exactly.
    other.Load(mesh);
    EXPECT_EQ(mesh.GetVertices()[0], d.vertices[0]) << "without force the first data stays";
    d.Load(mesh, true);
    for (uint32_t v = 0; v < 24; ++v)
        EXPECT_EQ(mesh.GetNormals()[v], first[v]) << "derived afresh, not added to the old normals";
    other.Load(mesh, true);
    EXPECT_EQ(mesh.GetVertices()[0], other.vertices[0]);
}

TEST(MeshTest, InfluencesAndPrimitiveCounts)
{
    Doc d = TwoBoneStrip();
    d.weights[0] = {0.2f, 0.2f, 0.2f, 0.4f};
    Mesh four("four");
    d.Load(four);
    // Four non-zero weights on vertex 0 raise the influence count to 4.
    EXPECT_EQ(four.GetInfluenceCount(), 4u);

    Doc zero = TwoBoneStrip();
    zero.weights.assign(6, Nx::Color4f(0, 0, 0, 0));
    Mesh none("none");
    zero.Load(none);
    EXPECT_EQ(none.GetInfluenceCount(), 0u);
    TreeNode saved;
    // With no influences Save leaves out both bone streams, and Skin with null graphics produces
    // no skinned arrays.
    ASSERT_TRUE(none.Save(saved));
    EXPECT_EQ(saved.ElementAt(0)->FindChild("Bone Weights"), nullptr);
    EXPECT_EQ(saved.ElementAt(0)->FindChild("Bone Indices"), nullptr);
    none.Skin(nullptr, Palette(), 1);
    EXPECT_TRUE(none.GetSkinnedVertices().IsEmpty()) << "the bind pose is drawn";

    const struct
    {
        uint32_t uCode, uIndices, uPrimitives;
    } aCases[] = {{5, 8, 4}, {1, 0, 0}, {1, 5, 4}, {0, 7, 3}, {2, 7, 2},
                  {3, 1, 0}, {4, 5, 3}, {6, 6, 4}, {7, 5, 5}, {8, 9, 0}};
    // Code 2 is the triangle list (the cube's "Triangles" loads as 2): 7 indices make floor(7/3) =
    // 2.
    for (const auto& c : aCases)
        EXPECT_EQ(Nx::PrimitiveCount(c.uCode, c.uIndices), c.uPrimitives) << c.uCode << " " << c.uIndices;
    EXPECT_STREQ(Nx::PrimitiveTypeName(9), "Unknown");
    EXPECT_EQ(Nx::PrimitiveTypeFromName("quad strip"), 6u);
    EXPECT_EQ(Nx::PrimitiveTypeFromName("Unknown"), 0xFFFFFFFFu);

    TreeNode node;
    Cube().Fill(node);
    // A child whose name is not a primitive is ignored, so the triangle list and its 36 indices
    // survive.
    node.AddChild("Unknown")->Value().UShortArray().Push(1);
    Mesh cube("cube");
    cube.Load(node, false);
    EXPECT_EQ(cube.GetPrimitive(), 2u);
    EXPECT_EQ(cube.GetIndices().Count(), 36u);
}

TEST(MeshTest, SaveThenLoadGivesTheSameMesh)
{
    Doc d = TwoBoneStrip();
    d.pcPrimitive = "Triangles";
    d.indices = {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5};
    Mesh mesh("strip");
    d.Load(mesh);
    TreeNode first;
    first.Name() = "Core";
    // Save adds the mesh as a child of the given node, read back with ElementAt(0); byte-equal
    // binaries mean nothing was lost or reordered.
    ASSERT_TRUE(mesh.Save(first));
    Mesh copy("strip");
    copy.Load(*first.ElementAt(0), false);
    TreeNode second;
    second.Name() = "Core";
    ASSERT_TRUE(copy.Save(second));
    Nx::ByteBuffer a, b;
    first.WriteBinary(a);
    second.WriteBinary(b);
    ASSERT_EQ(a.Size(), b.Size());
    EXPECT_EQ(0, std::memcmp(a.Data(), b.Data(), a.Size()));
    for (uint32_t v = 0; v < 6; ++v)
        EXPECT_EQ(copy.GetTangents()[v], mesh.GetTangents()[v]);
    EXPECT_EQ(copy.GetInfluenceCount(), 2u);

    Mesh empty("empty");
    TreeNode none;
    // An empty mesh refuses to save and adds no child.
    EXPECT_FALSE(empty.Save(none));
    EXPECT_EQ(none.Count(), 0u);
}

TEST(MeshTest, BrokenInvariantsAreDroppedWithALogLine)
{
    NxTest::LogCapture log;
    Doc d = Cube();
    // Index 24 is out of range for 24 vertices, so the whole index list is dropped.
    d.indices.push_back(24);
    d.indices.push_back(0);
    d.indices.push_back(1);
    // 23 normals and 3 weights do not match 24 vertices; each stream is dropped, and the normals
    // are then derived afresh.
    d.normals.assign(23, Vector3f(0, 1, 0));
    d.weights.assign(3, Nx::Color4f(1, 0, 0, 0));
    Mesh mesh("broken");
    d.Load(mesh);
    EXPECT_TRUE(mesh.GetIndices().IsEmpty());
    EXPECT_TRUE(mesh.HasDerivedNormals()) << "the short normals were dropped";
    EXPECT_EQ(mesh.GetNormals().Count(), 24u);
    EXPECT_TRUE(mesh.GetBoneWeights().IsEmpty());
    std::string sLog = log.Text();
    EXPECT_NE(sLog.find("index 24 for 24 vertices"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("23 normals for 24 vertices"), std::string::npos) << sLog;

    Doc big;
    // MAX_VERTICES + 1 vertices, logged as 65537, is too many, so the mesh keeps no geometry.
    big.vertices.assign(Mesh::MAX_VERTICES + 1, Vector3f());
    big.indices = {0, 1, 2};
    Mesh huge("huge");
    big.Load(huge);
    EXPECT_FALSE(huge.HasGeometry());
    EXPECT_NE(log.Text().find("65537 vertices"), std::string::npos);
    MeshFixture f(1.0f);
    // A mesh without indices draws nothing and reports 0 primitives.
    EXPECT_EQ(mesh.Draw(&f.g), 0u);
}

TEST(MeshTest, GridWeldingMatchesThePairwiseSearch)
{
    // The fixed seed keeps all 20 rounds reproducible.
    Nx::Random random(7);
    for (int iRound = 0; iRound < 20; ++iRound)
    {
        const uint32_t n = 50 + random.Next() % 150;
        // Odd rounds put the spots on the grid's cell edges, in every axis.
        const float fEdge = iRound % 2 ? 0.5e-4f : 0.0f;
        std::vector<Vector3f> positions(n), a(n), b(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            // Few distinct spots, many near-duplicates around and across 1e-6.
            float fx = float(random.Next() % 4) * 1e-4f + fEdge, fy = float(random.Next() % 3) + fEdge;
            positions[i] = Vector3f(fx, fy, 0.25f + fEdge);
            // One NaN coordinate per round checks that both searches treat an unorderable position
            // the same way.
            if (i == n / 2)
                positions[i].y = NAN;
            if (i > 0 && random.Next() % 2)
            {
                positions[i] = positions[random.Next() % i];
                // Offsets (k - 20)·1e-7 with k in 0..40 span -2e-6..2e-6, inside and outside the
                // welding distance.
                positions[i].x += (float(random.Next() % 41) - 20.0f) * 1e-7f;
                positions[i].z += (float(random.Next() % 41) - 20.0f) * 1e-7f;
            }
            // Integer-valued components keep every sum exact in float, so the exact comparisons do
            // not depend on summation order.
            a[i] = b[i] = Vector3f(float(random.Next() % 7) - 3, float(random.Next() % 5) - 2, 1);
        }
        Nx::WeldNormals(positions.data(), a.data(), n);
        Nx::WeldNormalsQuadratic(positions.data(), b.data(), n);
        for (uint32_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(a[i].x, b[i].x) << iRound << " " << i;
            ASSERT_EQ(a[i].y, b[i].y);
            ASSERT_EQ(a[i].z, b[i].z);
        }
    }
}

TEST(MeshTest, SkinningTheTwoBoneStrip)
{
    for (float fLevel : {1.0f, 2.0f})
    {
        SCOPED_TRACE(fLevel);
        MeshFixture f(fLevel);
        Mesh mesh("strip");
        TwoBoneStrip().Load(mesh);
        ASSERT_EQ(mesh.GetInfluenceCount(), 2u);
        // One instance: into the arrays.
        mesh.Skin(&f.g, Palette(), 1);
        ASSERT_EQ(mesh.GetSkinnedVertices().Count(), 6u);
        ExpectSkinnedStrip(mesh.GetSkinnedVertices().Data(), mesh.GetSkinnedNormals().Data(), 12);
        EXPECT_EQ(mesh.GetSkinnedBuffer(), nullptr);

        // Two instances: into the shared buffer, again every frame.
        for (int iFrame = 0; iFrame < 2; ++iFrame)
        {
            // At level 2 the buffer is mapped onto aBlock, so the output is read there; at level 1
            // it is read back through GetData.
            mesh.Skin(&f.g, Palette(), 2);
            ASSERT_NE(mesh.GetSkinnedBuffer(), nullptr);
            EXPECT_TRUE(mesh.GetSkinnedVertices().IsEmpty());
            const uint8_t* p = f.aBlock;
            if (fLevel < 2.0f)
            {
                const void* pData = nullptr;
                ASSERT_TRUE(mesh.GetSkinnedBuffer()->GetData(pData));
                p = static_cast<const uint8_t*>(pData);
            }
            ExpectSkinnedStrip(reinterpret_cast<const Vector3f*>(p),
                               reinterpret_cast<const Vector3f*>(p + 12), 36);
        }
    }
}

TEST(MeshTest, SkinningSkipsBonesBeyondThePalette)
{
    Doc d = TwoBoneStrip();
    // Bone 9 is outside the two-entry palette, and vertex 3 puts both of its weights on bone 1.
    d.bones[4] = {9, 0, 0, 0};
    d.weights[3] = {0.7f, 0.3f, 0, 0};
    d.weights[4] = {0.7f, 0.3f, 0, 0};
    d.bones[3] = {1, 1, 0, 0};
    Mesh mesh("strip");
    d.Load(mesh);
    mesh.Skin(nullptr, Palette(), 1);
    // Worked: only bone 0's 0.3 counts, 0.3 · (2, 0, 0) = (0.6, 0, 0); the skipped weight is not
    // redistributed.
    ExpectVector(mesh.GetSkinnedVertices()[4], 0.6f, 0, 0, "bone 9 skipped, bone 0 at 0.3");
    ExpectVector(mesh.GetSkinnedVertices()[0], 0, 0, 0);
    // (0.7, 0.3): two influences, normal normalised; (1, 0, 0, 0): one, not normalised.
    ExpectVector(mesh.GetSkinnedNormals()[3], 0, 1, 0);
    // Both weights on bone 1 sum to 1, so (1, 1, 0) turns fully to (-1, 1, 0).
    ExpectVector(mesh.GetSkinnedVertices()[3], -1, 1, 0);
}

TEST(MeshTest, DrawingAtBothLevels)
{
    for (float fLevel : {1.0f, 2.0f})
    {
        SCOPED_TRACE(fLevel);
        MeshFixture f(fLevel);
        {
            Mesh mesh("strip");
            TwoBoneStrip().Load(mesh);
            // Draw returns the primitive count: 6 strip indices make 4 triangles.
            EXPECT_EQ(mesh.Draw(&f.g), 4u);
            std::vector<std::string> expected;
            if (fLevel < 2.0f)
            {
                EXPECT_EQ(mesh.GetVertexBuffer(), nullptr);
                EXPECT_EQ(mesh.GetIndexBuffer(), nullptr);
                expected = {"3 off",           "9 off",           "2 memory x3 /12",
                            "1 memory x3 /12", "8 memory x2 /8",  "6 memory x4 /16",
                            "7 memory x4 /4",  "0 memory x3 /12", "draw memory 6"};
            }
            else
            {
                ASSERT_NE(mesh.GetVertexBuffer(), nullptr);
                ASSERT_NE(mesh.GetIndexBuffer(), nullptr);
                // One interleaved 64-byte vertex: position 0, normal 12, tangent 24, texture
                // coordinates 36, bone indices 44 (4 bytes) and weights 48 (16 bytes).
                expected = {"3 off",
                            "9 off",
                            "2 buffer B0+12 x3 /64",
                            "1 buffer B0+24 x3 /64",
                            "8 buffer B0+36 x2 /64",
                            "6 buffer B0+48 x4 /64",
                            "7 buffer B0+44 x4 /64",
                            "0 buffer B0+0 x3 /64",
                            "draw buffer 6"};
                // The interleaved upload: vertex 1's normal and texture coordinates.
                float aNormal[3], aTex[2];
                // Vertex 1 starts at byte 64; its normal x is 1 and its texture v is 1, as
                // TwoBoneStrip sets them.
                std::memcpy(aNormal, f.aBlock + 64 + 12, 12);
                std::memcpy(aTex, f.aBlock + 64 + 36, 8);
                EXPECT_EQ(aNormal[0], 1.0f);
                EXPECT_EQ(aTex[1], 1.0f);
            }
            EXPECT_EQ(f.g.streams, expected);
            int iCreated = f.g.iCreated;
            f.rec.Clear();
            f.g.streams.clear();
            mesh.Draw(&f.g);
            // The second draw reuses the uploaded buffers and issues no glBufferData.
            EXPECT_EQ(f.g.iCreated, iCreated) << "uploaded once";
            for (const std::string& s : f.rec.Calls())
                EXPECT_EQ(s.find("glBufferData"), std::string::npos) << s;

            // Skinned for two instances: positions and normals from the shared buffer.
            mesh.Skin(&f.g, Palette(), 2);
            f.g.streams.clear();
            mesh.Draw(&f.g);
            // At level 1 the mesh owns no buffers, so the skinned buffer is B0; at level 2 it
            // follows the vertex and index buffers as B2.
            const std::string sSkinned = fLevel < 2.0f ? "B0" : "B2";
            EXPECT_EQ(f.g.streams[2], "2 buffer " + sSkinned + "+12 x3 /36");
            EXPECT_EQ(f.g.streams[7], "0 buffer " + sSkinned + "+0 x3 /36");
            mesh.DropSkinnedData();
            f.g.streams.clear();
            mesh.Draw(&f.g);
            // After DropSkinnedData the draw returns to the bind-pose streams.
            EXPECT_EQ(f.g.streams[7], fLevel < 2.0f ? "0 memory x3 /12" : "0 buffer B0+0 x3 /64");
            f.g.iReleased = 0;
        }
        // Level 1 releases only the skinned buffer; level 2 also releases the vertex and index
        // buffers.
        EXPECT_EQ(f.g.iReleased, fLevel < 2.0f ? 1 : 3) << "the destructor releases its buffers";
        // A mesh without geometry returns 0 even with null graphics.
        EXPECT_EQ(Mesh("none").Draw(nullptr), 0u);
    }
}

TEST(MeshTest, WithoutTexCoordsTheDrawDisablesNormalsAndTangents)
{
    MeshFixture f(1.0f);
    Doc d = Cube();
    // 10 texture coordinates for 24 vertices are dropped, so nothing is derived and the draw
    // switches attributes 2, 1 and 8 off.
    d.texCoords.resize(10);
    Mesh mesh("cube");
    d.Load(mesh);
    EXPECT_TRUE(mesh.GetNormals().IsEmpty());
    mesh.Draw(&f.g);
    ASSERT_GE(f.g.streams.size(), 4u);
    EXPECT_EQ(f.g.streams[2], "2 off");
    EXPECT_EQ(f.g.streams[3], "1 off");
    EXPECT_EQ(f.g.streams[4], "8 off");
}
