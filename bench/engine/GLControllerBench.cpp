// The render-state controller on a counting OpenGL table: a frame of 500
// draws over 5 techniques and 20 materials (calls per frame reported and
// checked against the state changes the frame really makes), and a repeated
// setter beside a plain compare-and-branch (ns per call of both, their ratio).
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLController.h"
#include "gl/NxGlRecorder.h"
#include "render/NxIMaterial.h"

#include "testkit/engine/GraphicsFakes.h"
#include "testkit/BenchPair.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class Technique : public NxTest::FakeTechnique
{
public:
    Technique(uint8_t uBlending, uint8_t uCulling, bool bDepthWrite)
        : NxTest::FakeTechnique(States(uBlending, uCulling, bDepthWrite), "")
    {
    }

private:
    static NxTest::TechniqueStates States(uint8_t uBlending, uint8_t uCulling, bool bDepthWrite)
    {
        NxTest::TechniqueStates s;
        s.uBlending = uBlending;
        s.uCulling = uCulling;
        s.bDepthWrite = bDepthWrite;
        return s;
    }
};

// One rendering method for every technique, no texture, no shader.
class Material : public Nx::IMaterial
{
public:
    Material(float fRed, const std::vector<std::unique_ptr<Technique>>& techniques)
        : m_diffuse(Nx::Color4f(fRed, 0.5f, 0.5f, 1)), m_specular(Nx::Color4f(0.1f, 0.1f, 0.1f, 0.25f))
    {
        for (const auto& t : techniques)
            m_methods.Append()->pTechnique = t.get();
    }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_MATERIAL; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_MATERIAL; }
    void Reset() override {}
    const Nx::String& GetName() const override { return m_sName; }
    const Nx::ColorPair& GetDiffuse() const override { return m_diffuse; }
    const Nx::ColorPair& GetSpecular() const override { return m_specular; }
    float GetGlow() const override { return 0; }
    float GetADT() const override { return 0.5f; }
    void SetName(const Nx::String&) override {}
    void SetDiffuse(const Nx::ColorPair&) override {}
    void SetSpecular(const Nx::ColorPair&) override {}
    void SetGlow(float) override {}
    void SetADT(float) override {}
    uint32_t GetTechniqueMask() const override { return 1; }
    Nx::Array<RenderingMethod>& GetRenderingMethods() override { return m_methods; }
    RenderingMethod* GetRenderingMethod(Nx::ITechnique* pTechnique, bool) override
    {
        for (RenderingMethod& m : m_methods)
            if (m.pTechnique == pTechnique)
                return &m;
        return nullptr;
    }
    RenderingMethod* FindRenderingMethod(Nx::ITechnique* pTechnique) override
    {
        return GetRenderingMethod(pTechnique, false);
    }
    const RenderingMethod* FindRenderingMethod(Nx::ITechnique* pTechnique) const override
    {
        return const_cast<Material*>(this)->GetRenderingMethod(pTechnique, false);
    }
    void RemoveRenderingMethod(Nx::ITechnique*) override {}
    void ClearRenderingMethods() override {}
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    bool Save(Nx::TreeNode&) const override { return true; }

private:
    Nx::String m_sName;
    Nx::ColorPair m_diffuse, m_specular;
    Nx::Array<RenderingMethod> m_methods;
};

using Controller = NxTest::NullManager<Nx::GLController>;

struct Scene
{
    std::vector<std::unique_ptr<Technique>> techniques;
    std::vector<std::unique_ptr<Material>> materials;
    float afVertices[9] = {};

    Scene()
    {
        for (uint8_t u = 0; u < 5; ++u)
            techniques.emplace_back(new Technique(u, uint8_t(u % 3), u < 2));
        for (int i = 0; i < 20; ++i)
            materials.emplace_back(new Material(float(i) / 20, techniques));
    }

    // The scene's order: pass by pass, objects sorted by material; 100 draws a pass.
    void Frame(Controller& c)
    {
        Nx::Matrix44 world;
        for (const auto& t : techniques)
        {
            c.SetTechnique(t.get(), false);
            for (int i = 0; i < 100; ++i)
            {
                c.SetMaterial(materials[i / 5].get());
                world.m[12] = float(i);
                c.SetWorldMatrix(world);
                c.SetVertexStream(0, nullptr, afVertices, GL_FLOAT, 3, 12);
                c.DrawArrays(2, 3);
            }
            c.ResetWorldMatrix();
        }
    }
};

// The calls a frame must make once the states of the last pass are in place:
// 19 for the five techniques' changed depth writes, blendings and cullings;
// per pass 20 materials of two calls (diffuse and emission: their colours
// differ, their specular and threshold do not), 100 draws of two (world
// matrix and draw) and the view once: 19 + 5 x (40 + 200 + 1) = 1224.
const uint64_t FRAME_CALLS = 1224;
void BM_FrameOf500Draws(benchmark::State& state)
{
    Nx::GlRecorder rec;
    rec.SetString(GL_VERSION, "1.1");
    rec.SetInteger(GL_MAX_LIGHTS, 8);
    Nx::ResetCapabilitiesForTests();
    Nx::CheckCapabilities(1.0f);
    Controller c;
    Scene scene;
    scene.Frame(c); // the first frame sets everything
    rec.Clear();
    scene.Frame(c);
    uint64_t uPerFrame = rec.Calls().size();
    if (uPerFrame != FRAME_CALLS)
        state.SkipWithError("the frame's OpenGL calls are not its state changes");
    rec.SetRecording(false);
    for (auto _ : state)
        scene.Frame(c);
    state.counters["gl_calls_per_frame"] = double(uPerFrame);
    state.counters["draws_per_frame"] = 500;
    state.SetItemsProcessed(state.iterations() * 500);
    Nx::ResetCapabilitiesForTests();
}
BENCHMARK(BM_FrameOf500Draws);

// A setter called again with the state it already holds: the controller must
// compare and return without reaching OpenGL. Beside it, the floor: a cached
// byte compared through an out-of-line call. Both take their values from
// memory the compiler cannot see through (the values the states already
// hold), call through a pointer it cannot follow, and clobber memory after every call, so no call is folded
// away or hoisted out of the loop. 1024 calls an iteration; ns per call of both.
const int kSetterCalls = 1024;

// The floor.
struct Cache
{
    uint8_t uBlending = 1;
    uint8_t uCulling = 0;
    __attribute__((noinline)) void Set(uint32_t uBlendingNew, uint32_t uCullingNew)
    {
        if (uBlendingNew != uBlending)
        {
            uBlending = uint8_t(uBlendingNew);
            benchmark::DoNotOptimize(uBlending);
        }
        if (uCullingNew != uCulling)
        {
            uCulling = uint8_t(uCullingNew);
            benchmark::DoNotOptimize(uCulling);
        }
    }
};

void BM_RepeatedSetter(benchmark::State& state)
{
    Nx::GlRecorder rec;
    rec.SetRecording(false);
    Controller c;
    Nx::IGraphicsController* p = &c;
    p->SetBlending(1);
    p->SetCulling(0);
    const uint64_t uCallsBefore = rec.GetCallCount();
    // The held states again, read from memory: 1 for blending, 0 for culling.
    std::vector<uint8_t> values(kSetterCalls * 2);
    for (int i = 0; i < kSetterCalls; ++i)
        values[size_t(2 * i)] = 1;
    Cache cache;
    Cache* pCache = &cache;
    dvbench::PairTimer timer;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(values.data());
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(pCache);
        const uint8_t* pValues = values.data();
        timer.Both(
            [&]
            {
                for (int i = 0; i < kSetterCalls; ++i)
                {
                    p->SetBlending(pValues[2 * i]);
                    p->SetCulling(pValues[2 * i + 1]);
                    benchmark::ClobberMemory();
                }
            },
            [&]
            {
                for (int i = 0; i < kSetterCalls; ++i)
                {
                    pCache->Set(pValues[2 * i], pValues[2 * i + 1]);
                    benchmark::ClobberMemory();
                }
            });
    }
    if (rec.GetCallCount() != uCallsBefore)
        state.SkipWithError("a repeated setter reached OpenGL");
    // One call here is a pair of setters (blending and culling) on each side.
    timer.Report(state, kSetterCalls, "ns");
}
BENCHMARK(BM_RepeatedSetter);
} // namespace
