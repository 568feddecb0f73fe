// The render-state controller on a counting OpenGL table: a frame of 500
// draws over 5 techniques and 20 materials (calls per frame reported and
// checked against the state changes the frame really makes), and a repeated
// setter beside a plain compare-and-branch.
#include "graphics/NxGLCapabilities.h"
#include "graphics/NxGLController.h"
#include "graphics/NxGlRecorder.h"
#include "graphics/NxIFont.h"
#include "graphics/NxIMaterial.h"
#include "graphics/NxIShader.h"
#include "graphics/NxITechnique.h"
#include "graphics/NxITexture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
class Technique : public Nx::ITechnique
{
public:
    Technique(uint8_t uBlending, uint8_t uCulling, bool bDepthWrite)
        : m_uBlending(uBlending), m_uCulling(uCulling), m_bDepthWrite(bDepthWrite)
    {
    }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_TECHNIQUE; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_TECHNIQUE; }
    const Nx::String& GetName() const override { return m_sName; }
    uint32_t GetMask() const override { return 1; }
    bool GetFog() const override { return false; }
    bool GetDepthWrite() const override { return m_bDepthWrite; }
    bool GetDepthTest() const override { return true; }
    bool GetColorWrite() const override { return true; }
    bool GetAlphaTest() const override { return true; }
    bool GetWireframe() const override { return false; }
    uint8_t GetLighting() const override { return 1; }
    uint8_t GetBlending() const override { return m_uBlending; }
    uint8_t GetCulling() const override { return m_uCulling; }
    uint8_t GetSorting() const override { return 0; }
    void SetFog(bool) override {}
    void SetDepthWrite(bool) override {}
    void SetDepthTest(bool) override {}
    void SetColorWrite(bool) override {}
    void SetAlphaTest(bool) override {}
    void SetWireframe(bool) override {}
    void SetLighting(uint8_t) override {}
    void SetBlending(uint8_t) override {}
    void SetCulling(uint8_t) override {}
    void SetSorting(uint8_t) override {}
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    bool Save(Nx::TreeNode&) const override { return false; }

private:
    Nx::String m_sName;
    uint8_t m_uBlending, m_uCulling;
    bool m_bDepthWrite;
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

class Controller : public Nx::GLController
{
public:
    bool IsVisible(const Nx::Vector3f&) override { return false; }
    Nx::Vector3f ConvertTo3D(const Nx::Vector2i&) override { return Nx::Vector3f(); }
    Nx::Vector2i ConvertTo2D(const Nx::Vector3f&) override { return Nx::Vector2i(); }
    bool Initialize() override { return true; }
    void ReleaseResources() override {}
    void AddFrameCallback(const FrameCallback&, uint32_t) override {}
    void Clear(bool, bool, bool) override {}
    void BeginScene() override {}
    void EndScene() override {}
    uint32_t DrawHelper(uint32_t) override { return 0; }
    Nx::ResourceArray<Nx::ITechnique>& GetTechniques() override { return m_techniques; }
    Nx::ResourceArray<Nx::IMaterial>& GetMaterials() override { return m_materials; }
    Nx::ResourceArray<Nx::ITexture>& GetTextures() override { return m_textures; }
    Nx::ResourceArray<Nx::IShader>& GetShaders() override { return m_shaders; }
    Nx::ResourceArray<Nx::IFont>& GetFonts() override { return m_fonts; }
    bool SupportsVBO() override { return false; }
    Nx::IVBO* CreateVBO() override { return nullptr; }
    Nx::IRenderTarget* CreateRenderTarget() override { return nullptr; }
    void ReleaseVBO(Nx::IVBO*) override {}
    void ReleaseRenderTarget(Nx::IRenderTarget*) override {}
    Nx::ITechnique* GetTechnique(const Nx::String&, bool) override { return nullptr; }
    Nx::IMaterial* GetMaterial(const Nx::String&, bool) override { return nullptr; }
    Nx::ITexture* GetTexture(const Nx::String&, bool) override { return nullptr; }
    Nx::IShader* GetShader(const Nx::String&, bool) override { return nullptr; }
    Nx::IFont* GetFont(const Nx::String&, bool) override { return nullptr; }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_GRAPHICS; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_GRAPHICS; }
    bool LoadSettings(const Nx::TreeNode&, bool) override { return true; }
    bool SaveSettings(Nx::TreeNode&) override { return true; }

private:
    Nx::ResourceArray<Nx::ITechnique> m_techniques;
    Nx::ResourceArray<Nx::IMaterial> m_materials;
    Nx::ResourceArray<Nx::ITexture> m_textures;
    Nx::ResourceArray<Nx::IShader> m_shaders;
    Nx::ResourceArray<Nx::IFont> m_fonts;
};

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
