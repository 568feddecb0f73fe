// Graphics objects that draw nothing, for the engine's benchmarks that need
// the graphics interface but measure something else: a technique that only
// holds its states, the resource-manager half doing nothing over any render
// half (the real controller, or nothing at all), and a whole graphics object
// that does nothing.
#pragma once

#include "font/NxIFont.h"
#include "render/NxIGraphics.h"
#include "render/NxIMaterial.h"
#include "render/NxIShader.h"
#include "render/NxITechnique.h"
#include "render/NxITexture.h"

#include <cstdint>

namespace NxBench
{
// Default states for a PlainTechnique: fog and wireframe off, depth write, depth test, colour
// write and alpha test on, and the four byte settings at 1, 1, 2 and 0. Callers copy it, change
// fields and pass it to the constructor.
struct TechniqueStates
{
    bool bFog = false, bDepthWrite = true, bDepthTest = true, bColorWrite = true, bAlphaTest = true,
         bWireframe = false;
    uint8_t uLighting = 1, uBlending = 1, uCulling = 2, uSorting = 0;
};

// Each getter reads back exactly what the matching setter last wrote into m_s, so a technique
// keeps any states set on it and nothing else reacts to them. Loading leaves the states as they
// are and reports success, saving writes nothing and reports failure, and the technique never
// counts as serializable.
class PlainTechnique : public Nx::ITechnique
{
public:
    // The states are copied into m_s, so later changes to the caller's struct do not reach this
    // technique.
    PlainTechnique(const char* pcName, const TechniqueStates& states) : m_s(states), m_sName(pcName) {}
    // Public, so the whole set can be read or replaced at once without going through the getters
    // and setters.
    TechniqueStates m_s;

    Nx::ClassID GetClassID() const override { return Nx::CLASS_TECHNIQUE; }
    // Matches CLASS_TECHNIQUE alone; any other id gives false.
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_TECHNIQUE; }
    const Nx::String& GetName() const override { return m_sName; }
    // The mask is 1 whatever the states are.
    uint32_t GetMask() const override { return 1; }
    bool GetFog() const override { return m_s.bFog; }
    bool GetDepthWrite() const override { return m_s.bDepthWrite; }
    bool GetDepthTest() const override { return m_s.bDepthTest; }
    bool GetColorWrite() const override { return m_s.bColorWrite; }
    bool GetAlphaTest() const override { return m_s.bAlphaTest; }
    bool GetWireframe() const override { return m_s.bWireframe; }
    uint8_t GetLighting() const override { return m_s.uLighting; }
    uint8_t GetBlending() const override { return m_s.uBlending; }
    uint8_t GetCulling() const override { return m_s.uCulling; }
    uint8_t GetSorting() const override { return m_s.uSorting; }
    void SetFog(bool b) override { m_s.bFog = b; }
    void SetDepthWrite(bool b) override { m_s.bDepthWrite = b; }
    void SetDepthTest(bool b) override { m_s.bDepthTest = b; }
    void SetColorWrite(bool b) override { m_s.bColorWrite = b; }
    void SetAlphaTest(bool b) override { m_s.bAlphaTest = b; }
    void SetWireframe(bool b) override { m_s.bWireframe = b; }
    void SetLighting(uint8_t u) override { m_s.uLighting = u; }
    void SetBlending(uint8_t u) override { m_s.uBlending = u; }
    void SetCulling(uint8_t u) override { m_s.uCulling = u; }
    void SetSorting(uint8_t u) override { m_s.uSorting = u; }
    // Reports false whatever SetSerializable was given, since that setter stores nothing.
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    // Returns true without reading the node, so a load keeps the states from the constructor and
    // setters.
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    // Reports failure and leaves the node untouched.
    bool Save(Nx::TreeNode&) const override { return false; }

private:
    Nx::String m_sName;
};

// The manager half over Base: the lists are kept but nothing is made; a
// technique is found by name among those put in GetTechniques().
template <typename Base> class NullManager : public Base
{
public:
    using FrameCallback = typename Base::FrameCallback;
    // Every point counts as not visible, so a caller deciding by this call draws nothing.
    bool IsVisible(const Nx::Vector3f&) override { return false; }
    // Both conversions return a default-constructed vector whatever the input.
    Nx::Vector3f ConvertTo3D(const Nx::Vector2i&) override { return Nx::Vector3f(); }
    Nx::Vector2i ConvertTo2D(const Nx::Vector3f&) override { return Nx::Vector2i(); }
    // Reports success so setup code that checks the result carries on.
    bool Initialize() override { return true; }
    void ReleaseResources() override {}
    void AddFrameCallback(const FrameCallback&, uint32_t) override {}
    void Clear(bool, bool, bool) override {}
    void BeginScene() override {}
    void EndScene() override {}
    // Nothing is drawn, so the count is 0.
    uint32_t DrawHelper(uint32_t) override { return 0; }
    // Each list getter returns a reference to a member array, so entries pushed through it stay
    // for the manager's lifetime; only the technique list is searched by a lookup below.
    Nx::ResourceArray<Nx::ITechnique>& GetTechniques() override { return m_techniques; }
    Nx::ResourceArray<Nx::IMaterial>& GetMaterials() override { return m_materials; }
    Nx::ResourceArray<Nx::ITexture>& GetTextures() override { return m_textures; }
    Nx::ResourceArray<Nx::IShader>& GetShaders() override { return m_shaders; }
    Nx::ResourceArray<Nx::IFont>& GetFonts() override { return m_fonts; }
    // With no VBO support the create calls return nullptr, so callers must cope with a null buffer
    // or target.
    bool SupportsVBO() override { return false; }
    Nx::IVBO* CreateVBO() override { return nullptr; }
    Nx::IRenderTarget* CreateRenderTarget() override { return nullptr; }
    void ReleaseVBO(Nx::IVBO*) override {}
    void ReleaseRenderTarget(Nx::IRenderTarget*) override {}
    // Linear search over the techniques in push order with exact name equality; with duplicate
    // names the first pushed wins, and a missing name gives nullptr because the bool is ignored
    // and nothing is loaded or made.
    Nx::ITechnique* GetTechnique(const Nx::String& sName, bool) override
    {
        for (Nx::ITechnique* p : m_techniques)
            if (p->GetName() == sName)
                return p;
        return nullptr;
    }
    // These lookups always give nullptr, even for an entry pushed into the matching list through
    // its getter.
    Nx::IMaterial* GetMaterial(const Nx::String&, bool) override { return nullptr; }
    Nx::ITexture* GetTexture(const Nx::String&, bool) override { return nullptr; }
    Nx::IShader* GetShader(const Nx::String&, bool) override { return nullptr; }
    Nx::IFont* GetFont(const Nx::String&, bool) override { return nullptr; }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_GRAPHICS; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_GRAPHICS; }
    // Both settings calls report success without touching the node, unlike PlainTechnique::Save,
    // which reports failure.
    bool LoadSettings(const Nx::TreeNode&, bool) override { return true; }
    bool SaveSettings(Nx::TreeNode&) override { return true; }

private:
    // Default-constructed and changed only through the list getters above.
    Nx::ResourceArray<Nx::ITechnique> m_techniques;
    Nx::ResourceArray<Nx::IMaterial> m_materials;
    Nx::ResourceArray<Nx::ITexture> m_textures;
    Nx::ResourceArray<Nx::IShader> m_shaders;
    Nx::ResourceArray<Nx::IFont> m_fonts;
};

// Every operation does nothing; the target is 800 x 600 and every matrix the
// identity.
class NullGraphics : public NullManager<Nx::IGraphics>
{
public:
    // The setters store nothing, so the getters below give fixed values: after SetFog(true),
    // GetFog() still returns false.
    void SetFog(bool) override {}
    void SetDepthWrite(bool) override {}
    void SetDepthTest(bool) override {}
    void SetColorWrite(bool) override {}
    void SetAlphaTest(bool) override {}
    void SetStencilTest(bool) override {}
    void SetWireframe(bool) override {}
    void SetLighting(uint32_t) override {}
    void SetBlending(uint32_t) override {}
    void SetCulling(uint32_t) override {}
    void SetADT(float) override {}
    void SetThickness(float) override {}
    void SetNormalize(bool) override {}
    void SetDepthOffset(bool) override {}
    void SetViewport(const Nx::Vector2i&) override {}
    void SetFogRange(const Nx::Vector2f&) override {}
    void SetBackgroundColor(const Nx::Color4f&) override {}
    void SetDefaultAF(uint32_t) override {}
    void SetCameraOrientation(const Nx::Vector3f&, const Nx::Vector3f&, const Nx::Vector3f&) override {}
    void SetCameraRange(const Nx::Vector3f&) override {}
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
    // Viewport and target size are both built fresh as 800 by 600 on each call, whatever
    // SetViewport or SetRenderTarget received.
    Nx::Vector2i GetViewport() const override { return Nx::Vector2i(800, 600); }
    // Fog range and camera range share m_vector2, and the three camera vectors share m_vector3;
    // all are default-constructed and never written, so the returned references stay valid and
    // unchanged while the object lives.
    const Nx::Vector2f& GetFogRange() const override { return m_vector2; }
    const Nx::Color4f& GetBackgroundColor() const override { return m_color; }
    Nx::ITexture* GetSkybox() const override { return nullptr; }
    Nx::ITechnique* GetCurrentTechnique() const override { return nullptr; }
    Nx::Vector2i GetTargetSize() const override { return Nx::Vector2i(800, 600); }
    const Nx::Vector3f& GetCameraPosition() const override { return m_vector3; }
    const Nx::Vector3f& GetCameraDirection() const override { return m_vector3; }
    const Nx::Vector3f& GetCameraUp() const override { return m_vector3; }
    const Nx::Vector2f& GetCameraRange() const override { return m_vector2; }
    float GetFieldOfView() const override { return 0; }
    // All seven matrix getters hand back the same m_matrix, so a view matrix and its inverse, for
    // example, are one and the same object.
    const Nx::Matrix44& GetWorldMatrix() override { return m_matrix; }
    const Nx::Matrix44& GetViewMatrix() override { return m_matrix; }
    const Nx::Matrix44& GetProjectionMatrix() override { return m_matrix; }
    const Nx::Matrix44& GetViewProjectionMatrix() override { return m_matrix; }
    const Nx::Matrix44& GetInverseViewMatrix() override { return m_matrix; }
    const Nx::Matrix44& GetInverseProjectionMatrix() override { return m_matrix; }
    const Nx::Matrix44& GetInverseViewProjectionMatrix() override { return m_matrix; }
    void SetWorldMatrix(const Nx::Matrix44&) override {}
    void ResetWorldMatrix() override {}
    void LoadModelView(const Nx::Matrix44&) override {}
    void ApplyViewMatrix() override {}
    void SetRenderTarget(Nx::IRenderTarget*) override {}
    void SetTechnique(Nx::ITechnique*, bool) override {}
    // The binding calls report false or 0, as nothing is bound.
    bool SetTexture(Nx::ITexture*) override { return false; }
    bool SetMaterial(Nx::IMaterial*) override { return false; }
    uint32_t SetShader(Nx::IShader*, bool) override { return 0; }
    void SetSkybox(Nx::ITexture*) override {}
    void SetColor(const Nx::ColorPair&) override {}
    void Set3DMode(uint32_t) override {}
    void BindBuffer(Nx::IVBO*, uint32_t) override {}
    void SetTexture(uint32_t, Nx::ITexture*) override {}
    void SetLight(uint32_t, Nx::ILight*) override {}
    void SetDepthFunc(uint32_t) override {}
    void SetStencilFunc(uint32_t, int32_t, uint32_t) override {}
    void SetStencilOp(uint32_t, uint32_t, uint32_t) override {}
    void SetVertexStream(uint32_t, Nx::IVBO*, const void*, uint32_t, uint32_t, uint32_t) override {}
    // Every draw returns 0 whatever it is given.
    uint32_t DrawArrays(uint32_t, uint32_t) override { return 0; }
    uint32_t DrawIndexed(const uint16_t*, uint32_t, uint32_t) override { return 0; }
    uint32_t DrawIndexed(Nx::IVBO*, uint32_t, uint32_t) override { return 0; }

private:
    Nx::Vector2f m_vector2;
    Nx::Vector3f m_vector3;
    Nx::Color4f m_color;
    Nx::Matrix44 m_matrix;
};
} // namespace NxBench
