// The scene's frame work over 10,000 objects (the update pass with every
// transform rebuilt, the cull with frustum tests and the queue sort, and the
// five passes) against a graphics object that does nothing, beside a baseline
// doing the same transforms, frustum tests and stable sort over flat arrays.
#include "basic/NxBounds.h"
#include "core/NxCore.h"
#include "scene/NxScene.h"

#include "testkit/engine/GraphicsFakes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using namespace Nx;

// 100 groups of 100 give the 10,000 child objects; the 100 group objects carry the moving parent
// transform and are not counted in items processed.
const uint32_t kGroups = 100;
const uint32_t kPerGroup = 100;
const char* const kPasses[] = {"Opaque", "Transparent", "Particle", "Glow", "Glare"};

// Every operation does nothing; the passes' techniques are kept by name.
class PassGraphics : public NxTest::NullGraphics
{
public:
    PassGraphics()
    {
        // One states value is reused for all five techniques: fog on and lighting 0 for all, with
        // sorting set again on every pass of the loop so only Transparent gets 2 and the others 0.
        NxTest::TechniqueStates states;
        states.bFog = true;
        states.uLighting = 0;
        for (const char* pc : kPasses)
        {
            states.uSorting = String(pc) == "Transparent" ? 2 : 0;
            GetTechniques().Push(new NxTest::FakeTechnique(states, pc));
        }
    }
    // Looks up by pass name one of the techniques pushed in the constructor; BM_SceneFrame does
    // this once, outside the timed loop.
    ITechnique* Pass(const char* pcName) { return GetTechnique(pcName, false); }
};

// Tests its bounding sphere and queues itself; draws as one.
class BenchObject : public Object
{
public:
    // Copied into each Renderable this object queues, beside its squared distance from the camera.
    int32_t iGroup = 0;
    uint32_t uBatch = 0;
    // Fails without a frustum test when the parent was not visible; otherwise a sphere of radius 1
    // at the world position decides. A visible object still reports true when bEnqueue is off, and
    // the distance stays squared, saving a square root.
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override
    {
        if (!bParentVisible || !pContext->pFrustum->TestSphere(m_worldPosition, 1.0f))
            return false;
        if (bEnqueue)
            pContext->pRenderables->Push(Renderable{
                this, iGroup, uBatch, (m_worldPosition - *pContext->pCameraPosition).MagnitudeSquared()});
        return true;
    }
    // One per call, so summing Render results counts draws.
    uint32_t Render(IGraphics*, ITechnique*, bool) override { return 1; }
};

// Coordinates span x -20..20, y 2..54 and z -14..14; i = 45 gives (-16, 47, 2). As 41, 53 and 29
// are coprime, the remainders repeat only every 63,017 indices, so all 10,000 positions differ.
Vector3f Spot(uint32_t i)
{
    return Vector3f(float(int(i % 41) - 20), float(i % 53) + 2.0f, float(int(i % 29) - 14));
}

Matrix44 ViewProjection()
{
    Matrix44 view, projection, viewProjection;
    view.SetLookAt(Vector3f(0, -10, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    projection.SetPerspective(90, 4.0f / 3.0f, 0.3f, 100);
    view.Multiply(projection, viewProjection);
    return viewProjection;
}

// graphics is declared before pCore, so it is built first and destroyed after the core that holds
// its address.
struct SceneField
{
    PassGraphics graphics;
    std::unique_ptr<Core> pCore;
    std::vector<Object*> groups;
    Frustum frustum;

    SceneField() : pCore(new Core(nullptr, &graphics, nullptr, nullptr))
    {
        frustum.SetFromMatrix(ViewProjection());
        Scene* pScene = pCore->GetScene();
        for (uint32_t g = 0; g < kGroups; ++g)
        {
            BenchObject* pGroup = new BenchObject;
            pGroup->SetParent(pScene);
            groups.push_back(pGroup);
            for (uint32_t k = 0; k < kPerGroup; ++k)
            {
                BenchObject* p = new BenchObject;
                // i runs 0..9,999 across all groups, so every child gets its own Spot; i = 10
                // gives group 1 and batch 3.
                uint32_t i = g * kPerGroup + k;
                p->iGroup = int32_t(i % 3);
                p->uBatch = i % 7;
                p->SetRelativePosition(Spot(i));
                p->SetParent(pGroup);
            }
        }
    }
};

void BM_SceneFrame(benchmark::State& state)
{
    SceneField field;
    Scene* pScene = field.pCore->GetScene();
    ITechnique* apPasses[5];
    for (int i = 0; i < 5; ++i)
        apPasses[i] = field.graphics.Pass(kPasses[i]);
    uint32_t uDrawn = 0;
    float fPhase = 0;
    for (auto _ : state)
    {
        // The phase grows each iteration, so every group moves and its children's world positions
        // change from frame to frame.
        fPhase += 0.001f;
        for (Object* pGroup : field.groups)
            pGroup->SetRelativePosition(Vector3f(fPhase, 0, 0));
        pScene->UpdateScene();
        pScene->Cull(field.frustum);
        // Reset each iteration, so the counter reports the last frame's total over all five
        // passes.
        uDrawn = 0;
        for (ITechnique* pPass : apPasses)
            uDrawn += pScene->Render(&field.graphics, pPass, false);
        benchmark::DoNotOptimize(uDrawn);
    }
    state.counters["drawn"] = double(uDrawn);
    state.SetItemsProcessed(int64_t(state.iterations()) * kGroups * kPerGroup);
}
BENCHMARK(BM_SceneFrame)->Unit(benchmark::kMicrosecond);

// The same work over flat arrays: transforms, sphere tests, a stable sort
// and five walks over the sorted entries.
void BM_FlatBaseline(benchmark::State& state)
{
    const uint32_t n = kGroups * kPerGroup;
    Frustum frustum;
    frustum.SetFromMatrix(ViewProjection());
    std::vector<Vector3f> local(n), world(n);
    std::vector<Quaternion> worldRotation(n);
    std::vector<float> worldScale(n);
    std::vector<std::unique_ptr<BenchObject>> objects;
    for (uint32_t i = 0; i < n; ++i)
    {
        local[i] = Spot(i);
        objects.emplace_back(new BenchObject);
    }
    std::vector<Object::Renderable> queue;
    queue.reserve(n);
    const Vector3f camera;
    const Quaternion parentRotation;
    uint32_t uDrawn = 0;
    float fPhase = 0;
    for (auto _ : state)
    {
        fPhase += 0.001f;
        const Vector3f parent(fPhase, 0, 0);
        for (uint32_t i = 0; i < n; ++i)
        {
            // A parent offset, unit scale and a default-constructed rotation applied to each local
            // position; the rotation and scale arrays are written only so the work is done, and
            // DoNotOptimize below keeps them.
            world[i] = parent + (local[i] * 1.0f) * parentRotation;
            worldRotation[i] = parentRotation * Quaternion();
            worldScale[i] = 1.0f;
        }
        // clear keeps the capacity reserved above, so the timed loop does not allocate for the
        // queue.
        queue.clear();
        for (uint32_t i = 0; i < n; ++i)
            if (frustum.TestSphere(world[i], 1.0f))
                queue.push_back(Object::Renderable{objects[i].get(), int32_t(i % 3), i % 7,
                                                   (world[i] - camera).MagnitudeSquared()});
        // stable_sort keeps ties in index order, with Scene::OrdersBefore as the rule.
        std::stable_sort(queue.begin(), queue.end(), &Scene::OrdersBefore);
        uDrawn = 0;
        // Render returns 1, so uDrawn is five times the queue length; 2,000 queued entries give
        // 10,000.
        for (int iPass = 0; iPass < 5; ++iPass)
            for (const Object::Renderable& entry : queue)
                uDrawn += entry.pObject->Render(nullptr, nullptr, false);
        benchmark::DoNotOptimize(uDrawn);
        benchmark::DoNotOptimize(worldRotation.data());
        benchmark::DoNotOptimize(worldScale.data());
    }
    state.counters["drawn"] = double(uDrawn);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_FlatBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
