// The render-state controller on a counting OpenGL table: a frame of 500
// draws over 5 techniques and 20 materials (calls per frame reported and
// checked against the state changes the frame really makes), and a repeated
// setter beside a plain compare-and-branch.
#include "gl/NxGLCapabilities.h"
#include "gl/NxGLController.h"
#include "gl/NxGlRecorder.h"
#include "render/NxIMaterial.h"

#include "NullGraphics.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class Technique : public NxBench::PlainTechnique
{
public:
    Technique(uint8_t uBlending, uint8_t uCulling, bool bDepthWrite)
        : NxBench::PlainTechnique("", States(uBlending, uCulling, bDepthWrite))
    {
    }

private:
    static NxBench::TechniqueStates States(uint8_t uBlending, uint8_t uCulling, bool bDepthWrite)
    {
        NxBench::TechniqueStates s;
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

using Controller = NxBench::NullManager<Nx::GLController>;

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

void BM_RepeatedSetter(benchmark::State& state)
{
    Nx::GlRecorder rec;
    rec.SetRecording(false);
    Controller c;
    Nx::IGraphicsController* p = &c;
    p->SetBlending(1);
    for (auto _ : state)
    {
        p->SetBlending(1);
        benchmark::ClobberMemory();
    }
    if (rec.GetCallCount() != 2)
        state.SkipWithError("a repeated setter reached OpenGL");
}
BENCHMARK(BM_RepeatedSetter);

// The floor: a cached byte compared through an out-of-line call.
struct Cache
{
    uint8_t uBlending = 1;
    __attribute__((noinline)) void Set(uint32_t u)
    {
        if (u == uBlending)
            return;
        uBlending = uint8_t(u);
        benchmark::DoNotOptimize(uBlending);
    }
};

void BM_CompareAndBranchBaseline(benchmark::State& state)
{
    Cache cache;
    for (auto _ : state)
    {
        cache.Set(1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CompareAndBranchBaseline);
} // namespace
