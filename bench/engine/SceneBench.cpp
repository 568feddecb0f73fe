// The scene's frame work over 10,000 objects (the update pass with every
// transform rebuilt, the cull with frustum tests and the queue sort, and the
// five passes) against a graphics object that does nothing, beside a baseline
// doing the same transforms, frustum tests and stable sort over flat arrays.
#include "basic/NxBounds.h"
#include "graphics/NxIFont.h"
#include "graphics/NxIGraphics.h"
#include "graphics/NxIMaterial.h"
#include "graphics/NxIShader.h"
#include "graphics/NxITechnique.h"
#include "graphics/NxITexture.h"
#include "scene/NxCore.h"
#include "scene/NxScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
using namespace Nx;

const uint32_t kGroups = 100;
const uint32_t kPerGroup = 100;
const char* const kPasses[] = {"Opaque", "Transparent", "Particle", "Glow", "Glare"};

class BenchTechnique : public ITechnique
{
public:
    BenchTechnique(const char* pcName, uint8_t uSorting) : m_sName(pcName), m_uSorting(uSorting) {}
    ClassID GetClassID() const override { return CLASS_TECHNIQUE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_TECHNIQUE; }
    const String& GetName() const override { return m_sName; }
    uint32_t GetMask() const override { return 1; }
    bool GetFog() const override { return true; }
    bool GetDepthWrite() const override { return true; }
    bool GetDepthTest() const override { return true; }
    bool GetColorWrite() const override { return true; }
    bool GetAlphaTest() const override { return true; }
    bool GetWireframe() const override { return false; }
    uint8_t GetLighting() const override { return 0; }
    uint8_t GetBlending() const override { return 1; }
    uint8_t GetCulling() const override { return 2; }
    uint8_t GetSorting() const override { return m_uSorting; }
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
    bool Load(const TreeNode&, bool) override { return true; }
    bool Save(TreeNode&) const override { return false; }

private:
    String m_sName;
    uint8_t m_uSorting;
};

// Every operation does nothing; the passes' techniques are kept by name.
class NullGraphics : public IGraphics
{
public:
    NullGraphics()
    {
        for (const char* pc : kPasses)
            m_techniques.Push(new BenchTechnique(pc, String(pc) == "Transparent" ? 2 : 0));
    }
    ITechnique* Pass(const String& sName)
    {
        for (ITechnique* p : m_techniques)
            if (p->GetName() == sName)
                return p;
        return nullptr;
    }
    ResourceArray<IFont>& Fonts() { return m_fonts; }

    void SetFog(bool bOn) override {}
    void SetDepthWrite(bool bOn) override {}
    void SetDepthTest(bool bOn) override {}
    void SetColorWrite(bool bOn) override {}
    void SetAlphaTest(bool bOn) override {}
    void SetStencilTest(bool bOn) override {}
    void SetWireframe(bool bOn) override {}
    void SetLighting(uint32_t uMode) override {}
    void SetBlending(uint32_t uMode) override {}
    void SetCulling(uint32_t uMode) override {}
    void SetADT(float fThreshold) override {}
    void SetThickness(float fThickness) override {}
    void SetNormalize(bool bOn) override {}
    void SetDepthOffset(bool bOn) override {}
    void SetViewport(const Vector2i& size) override {}
    void SetFogRange(const Vector2f& range) override {}
    void SetBackgroundColor(const Color4f& color) override {}
    void SetDefaultAF(uint32_t uLevel) override {}
    void SetCameraOrientation(const Vector3f& position, const Vector3f& direction,
                              const Vector3f& up) override
    {
    }
    void SetCameraRange(const Vector3f& range) override {}
    bool GetFog() const override { return false; }
    bool GetDepthWrite() const override { return false; }
    bool GetDepthTest() const override { return false; }
    bool GetAlphaTest() const override { return false; }
    bool GetStencilTest() const override { return false; }
    bool GetWireframe() const override { return false; }
    uint32_t GetLighting() const override { return 0; }
    uint32_t GetBlending() const override { return 0; }
    uint32_t GetCulling() const override { return 0; }
    float GetADT() const override { return 0; }
    float GetThickness() const override { return 0; }
    bool GetNormalize() const override { return false; }
    bool GetDepthOffset() const override { return false; }
    uint32_t GetDefaultAF() const override { return 0; }
    Vector2i GetViewport() const override { return Vector2i(800, 600); }
    const Vector2f& GetFogRange() const override { return m_vector2; }
    const Color4f& GetBackgroundColor() const override { return m_color; }
    ITexture* GetSkybox() const override { return nullptr; }
    ITechnique* GetCurrentTechnique() const override { return nullptr; }
    Vector2i GetTargetSize() const override { return Vector2i(800, 600); }
    const Vector3f& GetCameraPosition() const override { return m_vector3; }
    const Vector3f& GetCameraDirection() const override { return m_vector3; }
    const Vector3f& GetCameraUp() const override { return m_vector3; }
    const Vector2f& GetCameraRange() const override { return m_vector2; }
    float GetFieldOfView() const override { return 0; }
    const Matrix44& GetWorldMatrix() override { return m_matrix; }
    const Matrix44& GetViewMatrix() override { return m_matrix; }
    const Matrix44& GetProjectionMatrix() override { return m_matrix; }
    const Matrix44& GetViewProjectionMatrix() override { return m_viewProjection; }
    const Matrix44& GetInverseViewMatrix() override { return m_matrix; }
    const Matrix44& GetInverseProjectionMatrix() override { return m_matrix; }
    const Matrix44& GetInverseViewProjectionMatrix() override { return m_matrix; }
    void SetWorldMatrix(const Matrix44& world) override {}
    void ResetWorldMatrix() override {}
    void LoadModelView(const Matrix44& modelView) override {}
    void ApplyViewMatrix() override {}
    void SetRenderTarget(IRenderTarget* pTarget) override {}
    void SetTechnique(ITechnique* pTechnique, bool bFlipCulling) override {}
    bool SetTexture(ITexture* pTexture) override { return false; }
    bool SetMaterial(IMaterial* pMaterial) override { return false; }
    uint32_t SetShader(IShader* pShader, bool bFlag) override { return 0; }
    void SetSkybox(ITexture* pTexture) override {}
    void SetColor(const ColorPair& color) override {}
    void Set3DMode(uint32_t uMode) override {}
    void BindBuffer(IVBO* pBuffer, uint32_t uKind) override {}
    void SetTexture(uint32_t uUnit, ITexture* pTexture) override {}
    void SetLight(uint32_t uIndex, ILight* pLight) override {}
    void SetDepthFunc(uint32_t uFunction) override {}
    void SetStencilFunc(uint32_t uFunction, int32_t iReference, uint32_t uMask) override {}
    void SetStencilOp(uint32_t uFail, uint32_t uDepthFail, uint32_t uPass) override {}
    void SetVertexStream(uint32_t uAttribute, IVBO* pBuffer, const void* pOffset, uint32_t uType,
                         uint32_t uSize, uint32_t uStride) override
    {
    }
    uint32_t DrawArrays(uint32_t uPrimitive, uint32_t uCount) override { return 0; }
    uint32_t DrawIndexed(const uint16_t* pIndices, uint32_t uPrimitive, uint32_t uCount) override
    {
        return 0;
    }
    uint32_t DrawIndexed(IVBO* pIndices, uint32_t uPrimitive, uint32_t uCount) override { return 0; }
    bool IsVisible(const Vector3f& point) override { return false; }
    Vector3f ConvertTo3D(const Vector2i& screenPoint) override { return Vector3f(); }
    Vector2i ConvertTo2D(const Vector3f& worldPoint) override { return Vector2i(); }
    bool Initialize() override { return false; }
    void ReleaseResources() override {}
    void AddFrameCallback(const FrameCallback& callback, uint32_t uArgument) override {}
    void Clear(bool bColor, bool bDepth, bool bStencil) override {}
    void BeginScene() override {}
    void EndScene() override {}
    uint32_t DrawHelper(uint32_t uKind) override { return 0; }
    ResourceArray<ITechnique>& GetTechniques() override { return m_techniques; }
    ResourceArray<IMaterial>& GetMaterials() override { return m_materials; }
    ResourceArray<ITexture>& GetTextures() override { return m_textures; }
    ResourceArray<IShader>& GetShaders() override { return m_shaders; }
    ResourceArray<IFont>& GetFonts() override { return Fonts(); }
    bool SupportsVBO() override { return false; }
    IVBO* CreateVBO() override { return nullptr; }
    IRenderTarget* CreateRenderTarget() override { return nullptr; }
    void ReleaseVBO(IVBO* pBuffer) override {}
    void ReleaseRenderTarget(IRenderTarget* pTarget) override {}
    ITechnique* GetTechnique(const String& sName, bool bCreate) override { return Pass(sName); }
    IMaterial* GetMaterial(const String& sName, bool bCreate) override { return nullptr; }
    ITexture* GetTexture(const String& sName, bool bCreate) override { return nullptr; }
    IShader* GetShader(const String& sName, bool bCreate) override { return nullptr; }
    IFont* GetFont(const String& sName, bool bCreate) override { return nullptr; }
    ClassID GetClassID() const override { return CLASS_GRAPHICS; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_GRAPHICS; }
    bool LoadSettings(const TreeNode& node, bool bOverwrite) override { return false; }
    bool SaveSettings(TreeNode& parent) override { return false; }

private:
    Vector2f m_vector2;
    Vector3f m_vector3;
    Color4f m_color;
    Matrix44 m_matrix, m_viewProjection;
    ResourceArray<ITechnique> m_techniques;
    ResourceArray<IMaterial> m_materials;
    ResourceArray<ITexture> m_textures;
    ResourceArray<IShader> m_shaders;
    ResourceArray<IFont> m_fonts;
};

// Tests its bounding sphere and queues itself; draws as one.
class BenchObject : public Object
{
public:
    int32_t iGroup = 0;
    uint32_t uBatch = 0;
    bool Cull(CullContext* pContext, bool bParentVisible, bool bEnqueue) override
    {
        if (!bParentVisible || !pContext->pFrustum->TestSphere(m_worldPosition, 1.0f))
            return false;
        if (bEnqueue)
            pContext->pRenderables->Push(Renderable{
                this, iGroup, uBatch, (m_worldPosition - *pContext->pCameraPosition).MagnitudeSquared()});
        return true;
    }
    uint32_t Render(IGraphics*, ITechnique*, bool) override { return 1; }
};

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

struct SceneField
{
    NullGraphics graphics;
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
        fPhase += 0.001f;
        for (Object* pGroup : field.groups)
            pGroup->SetRelativePosition(Vector3f(fPhase, 0, 0));
        pScene->UpdateScene();
        pScene->Cull(field.frustum);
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
            world[i] = parent + (local[i] * 1.0f) * parentRotation;
            worldRotation[i] = parentRotation * Quaternion();
            worldScale[i] = 1.0f;
        }
        queue.clear();
        for (uint32_t i = 0; i < n; ++i)
            if (frustum.TestSphere(world[i], 1.0f))
                queue.push_back(Object::Renderable{objects[i].get(), int32_t(i % 3), i % 7,
                                                   (world[i] - camera).MagnitudeSquared()});
        std::stable_sort(queue.begin(), queue.end(), &Scene::OrdersBefore);
        uDrawn = 0;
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
