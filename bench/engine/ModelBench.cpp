// Meshes, skeletons and models, each beside a baseline in the same run:
// loading a 20,000-vertex mesh that derives its normals against the same mesh
// with stored normals; CPU skinning of 50,000 vertices with four influences
// against a plain loop doing the same matrix products; loading 5,000 keys in
// reverse frame order against the same keys in order; the animation step of
// 100 models of 60 bones playing two layers of 100-key clips (the upper one
// covering the lower) against the same sampling and composing in a plain loop.
#include "basic/NxPlatform.h"
#include "basic/NxRandom.h"
#include "basic/NxTreeNode.h"
#include "platform/Clock.h"
#include "scene/NxMesh.h"
#include "scene/NxModel.h"
#include "scene/NxSkeleton.h"

#include "testkit/BenchPair.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
using namespace Nx;

// A grid of quads, two triangles each, with shared corners duplicated as a
// textured mesh has them; normals stored on request.
void GridMesh(TreeNode& node, uint32_t uQuads, bool bNormals)
{
    node.Name() = "Mesh";
    node.Value().SetString("grid");
    Array<Vector3f>& vertices = node.AddChild("Vertices")->Value().Float3Array();
    Array<Vector2f>& tex = node.AddChild("TexCoords 0")->Value().Float2Array();
    Array<uint16_t>& indices = node.AddChild("Triangles")->Value().UShortArray();
    const uint32_t uSide = 71;
    for (uint32_t q = 0; q < uQuads; ++q)
    {
        float x = float(q % uSide), y = float(q / uSide);
        uint16_t base = uint16_t(vertices.Count());
        const float aCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : aCorners)
        {
            vertices.Push(Vector3f(x + c[0], y + c[1], float((q * 7) % 5) * 0.1f));
            tex.Push(Vector2f(c[0], c[1]));
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            indices.Push(uint16_t(base + i));
    }
    if (bNormals)
    {
        Array<Vector3f>& normals = node.AddChild("Normals")->Value().Float3Array();
        for (uint32_t v = 0; v < vertices.Count(); ++v)
            normals.Push(Vector3f(0, 0, 1));
    }
}

void LoadMesh(benchmark::State& state, bool bNormals)
{
    TreeNode node;
    GridMesh(node, 5000, bNormals); // 20,000 vertices
    for (auto _ : state)
    {
        Mesh mesh("grid");
        mesh.Load(node, true);
        benchmark::DoNotOptimize(mesh.GetNormals().Data());
    }
}
void BM_MeshLoadStoredNormals(benchmark::State& state)
{
    LoadMesh(state, true);
}
void BM_MeshLoadDerivedNormals(benchmark::State& state)
{
    LoadMesh(state, false);
}
BENCHMARK(BM_MeshLoadStoredNormals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshLoadDerivedNormals)->Unit(benchmark::kMillisecond);

const uint32_t kSkinned = 50000;

void SkinnedNode(TreeNode& node)
{
    node.Name() = "Mesh";
    node.Value().SetString("skin");
    Random random(3);
    Array<Vector3f>& vertices = node.AddChild("Vertices")->Value().Float3Array();
    Array<Vector3f>& normals = node.AddChild("Normals")->Value().Float3Array();
    Array<Color4f>& weights = node.AddChild("Bone Weights")->Value().Float4Array();
    Array<Color4ub>& bones = node.AddChild("Bone Indices")->Value().ColorArray();
    for (uint32_t v = 0; v < kSkinned; ++v)
    {
        vertices.Push(Vector3f(float(v % 100), float(v / 100), 1));
        normals.Push(Vector3f(0, 0, 1));
        weights.Push(Color4f(0.4f, 0.3f, 0.2f, 0.1f));
        bones.Push(Color4ub(uint8_t(random.Next() % 32), uint8_t(random.Next() % 32),
                            uint8_t(random.Next() % 32), uint8_t(random.Next() % 32)));
    }
    node.AddChild("Points")->Value().UShortArray().Push(0);
}

void Palette(Array<Matrix43>& palette)
{
    palette.Resize(32);
    for (uint32_t i = 0; i < 32; ++i)
    {
        palette[i] = Matrix43(Quaternion(Vector3f(0, 0, 1), 0.05f * float(i)));
        palette[i].m[12] = float(i);
    }
}

void BM_SkinFourInfluences(benchmark::State& state)
{
    TreeNode node;
    SkinnedNode(node);
    Mesh mesh("skin");
    mesh.Load(node, false);
    Array<Matrix43> palette;
    Palette(palette);
    for (auto _ : state)
    {
        mesh.Skin(nullptr, palette, 1);
        benchmark::DoNotOptimize(mesh.GetSkinnedVertices().Data());
    }
    state.SetItemsProcessed(state.iterations() * kSkinned);
}
BENCHMARK(BM_SkinFourInfluences)->Unit(benchmark::kMillisecond);

// The same products over flat arrays: four weighted point and direction transforms a vertex.
struct SkinLoop
{
    TreeNode node;
    const Array<Vector3f>* pP;
    const Array<Vector3f>* pN;
    const Array<Color4f>* pW;
    const Array<Color4ub>* pB;
    Array<Matrix43> palette;
    std::vector<Vector3f> outP, outN;

    SkinLoop() : outP(kSkinned), outN(kSkinned)
    {
        SkinnedNode(node);
        pP = &node.FindChild("Vertices")->Value().Float3Array();
        pN = &node.FindChild("Normals")->Value().Float3Array();
        pW = &node.FindChild("Bone Weights")->Value().Float4Array();
        pB = &node.FindChild("Bone Indices")->Value().ColorArray();
        Palette(palette);
    }
    void Run()
    {
        const Array<Vector3f>& p = *pP;
        const Array<Vector3f>& n = *pN;
        const Array<Color4f>& w = *pW;
        const Array<Color4ub>& b = *pB;
        for (uint32_t v = 0; v < kSkinned; ++v)
        {
            const float aw[4] = {w[v].r, w[v].g, w[v].b, w[v].a};
            const uint8_t ab[4] = {b[v].r, b[v].g, b[v].b, b[v].a};
            Vector3f sp, sn;
            for (int k = 0; k < 4; ++k)
            {
                const float* m = palette[ab[k]].m;
                sp += Vector3f(m[0] * p[v].x + m[4] * p[v].y + m[8] * p[v].z + m[12],
                               m[1] * p[v].x + m[5] * p[v].y + m[9] * p[v].z + m[13],
                               m[2] * p[v].x + m[6] * p[v].y + m[10] * p[v].z + m[14]) *
                      aw[k];
                sn += Vector3f(m[0] * n[v].x + m[4] * n[v].y + m[8] * n[v].z,
                               m[1] * n[v].x + m[5] * n[v].y + m[9] * n[v].z,
                               m[2] * n[v].x + m[6] * n[v].y + m[10] * n[v].z) *
                      aw[k];
            }
            sn.Normalize();
            outP[v] = sp;
            outN[v] = sn;
        }
        benchmark::DoNotOptimize(outP.data());
        benchmark::DoNotOptimize(outN.data());
    }
};

void BM_SkinBaselineLoop(benchmark::State& state)
{
    SkinLoop loop;
    for (auto _ : state)
        loop.Run();
    state.SetItemsProcessed(state.iterations() * kSkinned);
}
BENCHMARK(BM_SkinBaselineLoop)->Unit(benchmark::kMillisecond);

// Both in every iteration: ms per skinning of each and the ratio (at most 1.5).
void BM_SkinVsLoop(benchmark::State& state)
{
    TreeNode node;
    SkinnedNode(node);
    Mesh mesh("skin");
    mesh.Load(node, false);
    Array<Matrix43> palette;
    Palette(palette);
    SkinLoop loop;
    dvbench::PairTimer timer;
    for (auto _ : state)
    {
        state.SetIterationTime(timer.Both([&] { mesh.Skin(nullptr, palette, 1); }, [&] { loop.Run(); }));
        benchmark::DoNotOptimize(mesh.GetSkinnedVertices().Data());
    }
    timer.Report(state, 1, "ms");
}
BENCHMARK(BM_SkinVsLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

void LoadKeys(benchmark::State& state, bool bReverse)
{
    TreeNode entry;
    TreeNode* pBone = entry.AddChild("Bone");
    pBone->Value().SetUInt(0);
    TreeNode* pPos = pBone->AddChild("Position");
    pPos->Value().SetFloat3(Vector3f());
    Array<uint16_t>& frames = pPos->AddChild("Frames")->Value().UShortArray();
    Array<Vector3f>& values = pPos->AddChild("Values")->Value().Float3Array();
    for (uint32_t i = 0; i < 5000; ++i)
    {
        frames.Push(uint16_t(bReverse ? 5000 - i : i));
        values.Push(Vector3f(float(i), 0, 0));
    }
    for (auto _ : state)
    {
        Skeleton skeleton("keys");
        skeleton.Load(entry, false);
        benchmark::DoNotOptimize(skeleton.GetBone(0));
    }
}
void BM_KeysInOrder(benchmark::State& state)
{
    LoadKeys(state, false);
}
void BM_KeysReversed(benchmark::State& state)
{
    LoadKeys(state, true);
}
BENCHMARK(BM_KeysInOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeysReversed)->Unit(benchmark::kMicrosecond);

const uint32_t kModels = 100, kBones = 60, kKeys = 100;

// 60 bones in a chain, every bone keyed at 100 frames; two looping clips over
// all of them in layers 0 and 1.
struct Rig
{
    Skeleton skeleton{"rig"};
    Animation* apClips[2];
    Rig()
    {
        Random random(5);
        for (uint32_t b = 0; b < kBones; ++b)
        {
            Bone* pBone = skeleton.GetBone(b, true);
            pBone->parent = int32_t(b) - 1;
            pBone->position = Vector3f(0, 0, 1);
            for (uint32_t k = 0; k < kKeys; ++k)
            {
                pBone->FindPositionKey(k, true)->value = Vector3f(float(random.Next() % 100) * 0.01f, 0, 1);
                pBone->FindRotationKey(k, true)->value =
                    Quaternion(Vector3f(0, 0, 1), float(random.Next() % 100) * 0.01f);
            }
        }
        for (uint32_t c = 0; c < 2; ++c)
        {
            Animation* pClip = skeleton.FindAnimation(c ? "wave" : "walk", true);
            pClip->SetFrames(0, int16_t(kKeys - 1));
            pClip->duration[1] = 1.0f + float(c);
            pClip->looping = true;
            pClip->layer = c;
            pClip->BuildTracks(skeleton.GetBones());
            apClips[c] = pClip;
        }
    }
};

// The fixture of the animation benchmarks: the engine clock on a manual
// clock started at zero, the rig, and kModels models of its skeleton each
// playing every clip of the rig, stepped once. The clock is reset when it goes.
struct PlayingModels
{
    static bool StartClock()
    {
        ResetClock();
        UpdateClock();
        return true;
    }
    PlayingModels()
    {
        for (uint32_t m = 0; m < kModels; ++m)
        {
            models.emplace_back(new Model("model"));
            models.back()->SetSkeleton(&rig.skeleton);
            models.back()->AddInstance();
            for (Animation* pClip : rig.apClips)
                models.back()->Play(pClip, Model::Callback());
            models.back()->UpdateAnimation();
        }
    }
    ~PlayingModels() { ResetClock(); }
    // One frame of 16 ms on the engine clock.
    void Advance()
    {
        clock.AdvanceNanoseconds(16000000);
        UpdateClock();
    }

    plat::ManualClock clock;
    plat::ScopedClockSource source{clock};
    bool bClockStarted = StartClock();
    Rig rig;
    std::vector<std::unique_ptr<Model>> models;
};

// Microseconds per model: the time of an iteration over 100.
void BM_UpdateAnimation(benchmark::State& state)
{
    PlayingModels playing;
    std::vector<std::unique_ptr<Model>>& models = playing.models;
    for (auto _ : state)
    {
        playing.Advance();
        for (auto& pModel : models)
            pModel->UpdateAnimation();
        benchmark::DoNotOptimize(models.back()->GetPalette().Data());
    }
    state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_UpdateAnimation)->Unit(benchmark::kMicrosecond);

// The same job done the plain way: the model's upper clip covers every bone
// at full weight, so its step samples that clip alone (the lower layer is
// covered) and composes the pose and the palette; so does this loop: every
// bone's curve of the upper clip sampled at a moving phase, composed with
// its parent, and its palette matrix built around the bind pose, into flat
// arrays.
struct PlainAnimation
{
    struct Pose
    {
        Vector3f position;
        Quaternion rotation;
    };
    Animation* pTop;
    std::vector<Pose> bind, world;
    std::vector<Matrix43> palette;
    float fPhase = 0;

    explicit PlainAnimation(Rig& rig) : pTop(rig.apClips[1]), bind(kBones), world(kBones), palette(kBones)
    {
        for (uint32_t b = 0; b < kBones; ++b)
        {
            const Bone* pBone = rig.skeleton.GetBone(b);
            world[b] = b > 0 ? Pose{pBone->position * world[b - 1].rotation + world[b - 1].position,
                                    world[b - 1].rotation * pBone->rotation}
                             : Pose{pBone->position, pBone->rotation};
            bind[b] = Pose{Vector3f() - world[b].position, world[b].rotation.Conjugate()};
        }
    }
    void Run()
    {
        for (uint32_t m = 0; m < kModels; ++m)
        {
            fPhase = fPhase + 0.0001f < 1.0f ? fPhase + 0.0001f : 0.0f;
            for (uint32_t b = 0; b < kBones; ++b)
            {
                Pose local;
                pTop->Sample(b, fPhase, local.position, local.rotation);
                world[b] = b > 0 ? Pose{local.position * world[b - 1].rotation + world[b - 1].position,
                                        world[b - 1].rotation * local.rotation}
                                 : local;
                Matrix44 matrix;
                matrix.ComposeWithPivot(bind[b].position, world[b].position, bind[b].rotation,
                                        world[b].rotation);
                std::memcpy(palette[b].m, matrix.m, sizeof(palette[b].m));
            }
            benchmark::DoNotOptimize(palette.data());
        }
    }
};

void BM_SampleBaseline(benchmark::State& state)
{
    Rig rig;
    PlainAnimation plain(rig);
    for (auto _ : state)
        plain.Run();
    state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_SampleBaseline)->Unit(benchmark::kMicrosecond);

// Both in every iteration: us per 100 models of each and the ratio.
void BM_AnimationVsPlain(benchmark::State& state)
{
    PlayingModels playing;
    std::vector<std::unique_ptr<Model>>& models = playing.models;
    PlainAnimation plain(playing.rig);
    dvbench::PairTimer timer;
    for (auto _ : state)
    {
        playing.Advance();
        state.SetIterationTime(timer.Both(
            [&]
            {
                for (auto& pModel : models)
                    pModel->UpdateAnimation();
            },
            [&] { plain.Run(); }));
        benchmark::DoNotOptimize(models.back()->GetPalette().Data());
    }
    timer.Report(state, 1, "us");
}
BENCHMARK(BM_AnimationVsPlain)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
