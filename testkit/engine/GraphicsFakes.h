// The engine's graphics test doubles, shared by its tests and benchmarks: a
// technique with every state settable, a light, textures, a material, a
// render target, a shader, a client-memory buffer; the resource-manager half
// doing nothing over any render half, a graphics object doing nothing at all,
// the controller whose manager half does nothing with its frame callbacks,
// and the recording OpenGL table set up as a driver of a given level.
#pragma once

#include "font/NxIFont.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGLController.h"
#include "gl/NxGlRecorder.h"
#include "render/NxIGraphics.h"
#include "render/NxILight.h"
#include "render/NxIMaterial.h"
#include "render/NxIRenderTarget.h"
#include "render/NxIShader.h"
#include "render/NxITechnique.h"
#include "render/NxITexture.h"
#include "render/NxIVBO.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace NxTest
{
using Nx::String;

// The states a FakeTechnique reports and stores. By default depth write, depth test, colour write
// and alpha test are on and fog and wireframe are off; lighting and blending are 1, culling 2 and
// sorting 0.
struct TechniqueStates
{
    bool bFog = false, bDepthWrite = true, bDepthTest = true, bColorWrite = true, bAlphaTest = true,
         bWireframe = false;
    uint8_t uLighting = 1, uBlending = 1, uCulling = 2, uSorting = 0;
};

// Every getter reads m_s and every setter writes it, so a state a test sets is the one the
// renderer reads back. GetMask is always 1, Load succeeds, Save fails, and nothing is read or
// written.
class FakeTechnique : public Nx::ITechnique
{
public:
    explicit FakeTechnique(const TechniqueStates& s = TechniqueStates(), const char* pcName = "Test")
        : m_s(s), m_sName(pcName)
    {
    }
    // As the built-in pass techniques are: fog on, the given lighting and sorting.
    FakeTechnique(const char* pcName, uint8_t uLighting, uint8_t uSorting = 0)
        : m_s(PassStates(uLighting, uSorting)), m_sName(pcName)
    {
    }
    // Fog on, with lighting 0 and sorting 0.
    explicit FakeTechnique(const char* pcName) : FakeTechnique(pcName, 0, 0) {}
    // Public, so a test can change a state without going through the setters.
    TechniqueStates m_s;

    Nx::ClassID GetClassID() const override { return Nx::CLASS_TECHNIQUE; }
    // Matches only CLASS_TECHNIQUE itself, not any other class id.
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_TECHNIQUE; }
    const String& GetName() const override { return m_sName; }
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
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    bool Save(Nx::TreeNode&) const override { return false; }

private:
    // Starts from the defaults, so only fog, lighting and sorting differ: ("Pass", 2, 1) gives fog
    // on, lighting 2 and sorting 1, with culling still 2 and depth write still on.
    static TechniqueStates PassStates(uint8_t uLighting, uint8_t uSorting)
    {
        TechniqueStates s;
        s.bFog = true;
        s.uLighting = uLighting;
        s.uSorting = uSorting;
        return s;
    }
    // The name given at construction; GetName returns it.
    String m_sName;
};

// Its public fields are handed out by address, so a change a test makes after the light is passed
// in shows on the next read. It is directional (type 0) unless bPositional is set, which gives
// type 1 and exposes the attenuation; there is never a spot.
class FakeLight : public Nx::ILight
{
public:
    Nx::Color4f ambient, diffuse, specular;
    Nx::Vector3f position, direction, attenuation;
    bool bPositional = false;

    uint32_t GetType() const override { return bPositional ? 1 : 0; }
    const Nx::Color4f* GetAmbient() const override { return &ambient; }
    const Nx::Color4f* GetDiffuse() const override { return &diffuse; }
    const Nx::Color4f* GetSpecular() const override { return &specular; }
    const Nx::Vector3f* GetPosition() const override { return &position; }
    const Nx::Vector3f* GetDirection() const override { return &direction; }
    // A directional light answers null here, so code that reads attenuation must check for it.
    const Nx::Vector3f* GetAttenuation() const override { return bPositional ? &attenuation : nullptr; }
    const Nx::LightSpot* GetSpot() const override { return nullptr; }
};

// Reports 1 x 1, depth 1 and no filtering or wrap mode whatever it stands for. When made invalid
// it answers 0 for handle, type and format, and every load, create and update call fails.
class FakeTexture : public Nx::ITexture
{
public:
    FakeTexture(uint32_t uHandle, uint32_t uType = TYPE_2D, bool bValid = true)
        : m_uHandle(uHandle), m_uType(uType), m_bValid(bValid)
    {
    }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_TEXTURE; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_TEXTURE; }
    void Release() override {}
    const String& GetName() const override { return m_sName; }
    Nx::Vector2i GetSize() const override { return Nx::Vector2i(1, 1); }
    bool IsValid() override { return m_bValid; }
    uint32_t GetDepth() const override { return 1; }
    // 5 for a valid texture and 0 for an invalid one; nothing else sets the format.
    uint32_t GetFormat() const override { return m_bValid ? 5 : 0; }
    uint32_t GetFiltering() const override { return 0; }
    uint32_t GetWrapMode() const override { return 0; }
    uint32_t GetSizeInMemory() const override { return 0; }
    uint32_t GetMaxSize() const override { return 0; }
    uint32_t GetHandle() const override { return m_bValid ? m_uHandle : 0; }
    // Goes through GetHandle, so an invalid texture prepares to handle 0.
    uint32_t Prepare() override { return GetHandle(); }
    uint32_t GetType() const override { return m_bValid ? m_uType : 0; }
    uint32_t GetLastUsedTime() const override { return 0; }
    const String& GetSource(uint32_t) const override { return m_sName; }
    void SetWrapMode(uint32_t) override {}
    void SetFiltering(uint32_t) override {}
    void InvalidateMipmaps() override {}
    bool LoadCube(const String&, const String&, const String&, const String&, const String&, const String&,
                  uint32_t) override
    {
        return false;
    }
    bool Load(const String&, uint32_t) override { return false; }
    bool Create(const void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    bool Update(const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return false; }
    bool Save(Nx::TreeNode&) override { return false; }

private:
    // Never set, so the name and every source are the empty String.
    String m_sName;
    uint32_t m_uHandle, m_uType;
    bool m_bValid;
};

// Bind answers the light count it was given; the calls go to the GL log as
// pseudo-calls so that their order against OpenGL shows.
class FakeShader : public Nx::IShader
{
public:
    // Matches only CLASS_SHADER.
    Nx::ClassID GetClassID() const override { return Nx::CLASS_SHADER; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_SHADER; }
    const String& GetName() const override { return m_sName; }
    void Release() override {}
    bool IsValid() const override { return true; }
    // Writes into whatever recorder GlRecorder::Active() returns. Bind(3, false) notes
    // "Shader.Bind" with 3 and false and returns 103.
    uint32_t Bind(uint32_t uLights, bool bForce) override
    {
        Nx::GlRecorder::Active()->Note("Shader.Bind", uLights, bForce);
        return uLights + 100;
    }
    void Unbind() override { Nx::GlRecorder::Active()->Note("Shader.Unbind"); }
    // No uniform is applied or stored; the source setters change nothing, and the source getters
    // return the empty name.
    bool ApplyUniform(uint32_t, const UniformProvider&) override { return false; }
    void AddUniform(const String&, const UniformProvider&, uint32_t) override {}
    void SetSource(const String&, bool) override {}
    bool LoadSourceFile(const String&, bool) override { return false; }
    const String& GetSourceFile(bool) const override { return m_sName; }
    const String& GetSource(bool) const override { return m_sName; }
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    bool Save(Nx::TreeNode&) override { return true; }

private:
    String m_sName;
};

// Holds its colours, glow, ADT and rendering methods. It frees the methods' texture arrays but not
// the techniques, shaders or textures they point to, which the test keeps alive. SetName, Reset,
// RemoveRenderingMethod and ClearRenderingMethods change nothing.
class FakeMaterial : public Nx::IMaterial
{
public:
    FakeMaterial(const Nx::Color4f& diffuse, const Nx::Color4f& specular, float fGlow, float fADT)
        : m_diffuse(diffuse), m_specular(specular), m_fGlow(fGlow), m_fADT(fADT)
    {
    }
    ~FakeMaterial() override
    {
        // Each method's texture array is freed before the array of methods that holds it.
        for (RenderingMethod& m : m_methods)
            m.textures.Free();
        m_methods.Free();
    }
    // The method drawn with under the technique.
    RenderingMethod* AddMethod(Nx::ITechnique* pTechnique, Nx::IShader* pShader,
                               std::vector<Nx::ITexture*> textures)
    {
        // The textures are pushed in the order given; the method is returned so that a test can
        // change it further.
        RenderingMethod* p = m_methods.Append();
        p->pTechnique = pTechnique;
        p->pShader = pShader;
        for (Nx::ITexture* t : textures)
            p->textures.Push(t);
        return p;
    }

    Nx::ClassID GetClassID() const override { return Nx::CLASS_MATERIAL; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_MATERIAL; }
    void Reset() override {}
    const String& GetName() const override { return m_sName; }
    const Nx::ColorPair& GetDiffuse() const override { return m_diffuse; }
    const Nx::ColorPair& GetSpecular() const override { return m_specular; }
    float GetGlow() const override { return m_fGlow; }
    float GetADT() const override { return m_fADT; }
    void SetName(const String&) override {}
    void SetDiffuse(const Nx::ColorPair& c) override { m_diffuse = c; }
    void SetSpecular(const Nx::ColorPair& c) override { m_specular = c; }
    void SetGlow(float f) override { m_fGlow = f; }
    void SetADT(float f) override { m_fADT = f; }
    // 1 as soon as any method has been added, 0 before.
    uint32_t GetTechniqueMask() const override { return m_methods.IsEmpty() ? 0 : 1; }
    Nx::Array<RenderingMethod>& GetRenderingMethods() override { return m_methods; }
    // First method whose technique pointer matches, by linear search; the bool is ignored; null
    // when none matches.
    RenderingMethod* GetRenderingMethod(Nx::ITechnique* pTechnique, bool) override
    {
        for (RenderingMethod& m : m_methods)
            if (m.pTechnique == pTechnique)
                return &m;
        return nullptr;
    }
    RenderingMethod* FindRenderingMethod(Nx::ITechnique* pTechnique) override
    {
        // A diffuse colour whose packed alpha is 0 finds nothing, even when a method for that
        // technique exists; any other alpha does the plain lookup.
        return m_diffuse.packed.a ? GetRenderingMethod(pTechnique, false) : nullptr;
    }
    const RenderingMethod* FindRenderingMethod(Nx::ITechnique* pTechnique) const override
    {
        // Casts away const only to share the lookup, which changes nothing.
        return const_cast<FakeMaterial*>(this)->FindRenderingMethod(pTechnique);
    }
    void RemoveRenderingMethod(Nx::ITechnique*) override {}
    void ClearRenderingMethods() override {}
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    bool Save(Nx::TreeNode&) const override { return true; }

private:
    String m_sName;
    Nx::ColorPair m_diffuse, m_specular;
    float m_fGlow, m_fADT;
    Nx::Array<RenderingMethod> m_methods;
};

// The size can be set and the clear colour kept; which attachments it has is fixed at
// construction, and every attach call fails. Bind and Unbind note pseudo-calls in the active
// recorder, so their order against OpenGL calls shows in the log.
class FakeRenderTarget : public Nx::IRenderTarget
{
public:
    FakeRenderTarget(Nx::Vector2i size, bool bColor = true, bool bDepth = true)
        : m_size(size), m_bColor(bColor), m_bDepth(bDepth)
    {
    }
    void Release() override {}
    uint32_t GetMaxColorAttachments() const override { return 1; }
    bool PackedDepthStencil() const override { return false; }
    Nx::Vector2i GetSize() const override { return m_size; }
    bool SetSize(const Nx::Vector2i& size) override
    {
        m_size = size;
        return true;
    }
    const Nx::Color4f& GetClearColor() const override { return m_clear; }
    void SetClearColor(const Nx::Color4f& c) override { m_clear = c; }
    bool UsesSkybox() const override { return false; }
    void SetUsesSkybox(bool) override {}
    bool SetColorAttachment(uint32_t, Nx::ITexture*, uint32_t) override { return false; }
    bool SetDepthTexture(Nx::ITexture*) override { return false; }
    bool SetStencilTexture(Nx::ITexture*) override { return false; }
    bool ColorAttached() const override { return m_bColor; }
    bool DepthAttached() const override { return m_bDepth; }
    bool StencilAttached() const override { return false; }
    void Bind() override { Nx::GlRecorder::Active()->Note("Target.Bind"); }
    void Unbind() override { Nx::GlRecorder::Active()->Note("Target.Unbind"); }

private:
    Nx::Vector2i m_size;
    Nx::Color4f m_clear;
    bool m_bColor, m_bDepth;
};

// Client memory, or a buffer object name when given one.
class FakeVBO : public Nx::IVBO
{
public:
    // uKind is answered as the type; a handle of 0 is the client-memory case.
    explicit FakeVBO(uint32_t uKind, uint32_t uHandle = 0) : m_uKind(uKind), m_uHandle(uHandle) {}
    uint32_t GetHandle() const override { return m_uHandle; }
    uint32_t GetType() const override { return m_uKind; }
    // Always 64 bytes, the size of m_ab, which GetData hands out. SetData, Map and MapForReading
    // fail, so the contents change only through m_ab itself.
    uint32_t GetSize() const override { return sizeof m_ab; }
    bool IsValid() const override { return true; }
    void Release() override {}
    void Lock() override {}
    bool MapForReading(const void*&, uint32_t&, uint32_t&) override { return false; }
    bool GetData(const void*& p) const override
    {
        p = m_ab;
        return true;
    }
    bool SetData(const void*, uint32_t, uint32_t, bool) override { return false; }
    void* Map(uint32_t, uint32_t, bool) override { return nullptr; }
    void Unlock() override {}
    // Public, so a test fills in the bytes that draw calls read.
    unsigned char m_ab[64] = {};

private:
    uint32_t m_uKind, m_uHandle;
};

// The manager half over Base: the lists are kept but nothing is made; a
// technique is found by name among those put in GetTechniques().
template <typename Base> class NullManager : public Base
{
public:
    using FrameCallback = typename Base::FrameCallback;
    // Nothing is visible and both conversions give zero vectors; Initialize always succeeds.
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
    // The lists are returned by reference; the tests fill them, and GetTechnique searches the
    // technique list.
    Nx::ResourceArray<Nx::ITechnique>& GetTechniques() override { return m_techniques; }
    Nx::ResourceArray<Nx::IMaterial>& GetMaterials() override { return m_materials; }
    Nx::ResourceArray<Nx::ITexture>& GetTextures() override { return m_textures; }
    Nx::ResourceArray<Nx::IShader>& GetShaders() override { return m_shaders; }
    Nx::ResourceArray<Nx::IFont>& GetFonts() override { return m_fonts; }
    // No buffer objects; TestController answers from the capability check instead.
    bool SupportsVBO() override { return false; }
    // No driver behind it.
    uint32_t GetMaxTextureSize() const override { return 0; }
    String GetRendererName() const override { return String(); }
    // Nothing is ever made: callers get null and must cope with it.
    Nx::IVBO* CreateVBO() override { return nullptr; }
    Nx::IRenderTarget* CreateRenderTarget() override { return nullptr; }
    void ReleaseVBO(Nx::IVBO*) override {}
    void ReleaseRenderTarget(Nx::IRenderTarget*) override {}
    // First technique with that name, by linear search; the bool is ignored. The other lookups
    // below always give null, whatever their lists hold.
    Nx::ITechnique* GetTechnique(const String& sName, bool) override
    {
        for (Nx::ITechnique* p : m_techniques)
            if (p->GetName() == sName)
                return p;
        return nullptr;
    }
    Nx::IMaterial* GetMaterial(const String&, bool) override { return nullptr; }
    Nx::ITexture* GetTexture(const String&, bool) override { return nullptr; }
    Nx::IShader* GetShader(const String&, bool) override { return nullptr; }
    Nx::IFont* GetFont(const String&, bool) override { return nullptr; }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_GRAPHICS; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_GRAPHICS; }
    bool LoadSettings(const Nx::TreeNode&, bool) override { return true; }
    bool SaveSettings(Nx::TreeNode&) override { return true; }

private:
    // Empty at construction and filled only through the Get*s() accessors.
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
    // Fixed at 800 x 600 whatever SetViewport was given; GetTargetSize gives the same.
    Nx::Vector2i GetViewport() const override { return Nx::Vector2i(800, 600); }
    // Default-built members answer for the fog range, camera range, position, direction and up,
    // and the background colour; no setter changes them.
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
    // Every matrix getter returns the same member, so world, view, projection and all the inverses
    // compare equal.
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
    // Binding reports failure or 0, and every draw reports 0.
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
    uint32_t DrawArrays(uint32_t, uint32_t) override { return 0; }
    uint32_t DrawIndexed(const uint16_t*, uint32_t, uint32_t) override { return 0; }
    uint32_t DrawIndexed(Nx::IVBO*, uint32_t, uint32_t) override { return 0; }

private:
    // Never written after construction.
    Nx::Vector2f m_vector2;
    Nx::Vector3f m_vector3;
    Nx::Color4f m_color;
    Nx::Matrix44 m_matrix;
};

// The OpenGL controller with its manager half doing nothing but keep the
// frame callbacks, which BeginScene runs; buffer objects as the capability
// check found them.
class TestController : public NullManager<Nx::GLController>
{
public:
    using Nx::GLController::UpdateMatrices;
    // Kept with its argument until the next BeginScene.
    void AddFrameCallback(const FrameCallback& callback, uint32_t uArgument) override
    {
        m_callbacks.push_back({callback, uArgument});
    }
    // Runs and empties the frame callbacks.
    void BeginScene() override
    {
        // Swapping first leaves m_callbacks empty during the run, so a callback that adds another
        // puts it in place for the next BeginScene instead of growing the vector being walked.
        std::vector<std::pair<FrameCallback, uint32_t>> run;
        run.swap(m_callbacks);
        for (auto& k : run)
            k.first(k.second);
    }
    // The callbacks that will run at the next BeginScene.
    size_t PendingCallbacks() const { return m_callbacks.size(); }
    // Whatever the last capability check stored, so at level 2.0 buffer-object paths run and at
    // lower levels they don't.
    bool SupportsVBO() override { return Nx::GLState().caps.bBufferObjects; }

private:
    std::vector<std::pair<FrameCallback, uint32_t>> m_callbacks;
};

// A recorder with a scripted 8-light driver, the capability check run at
// level 1.0, and the controller's log emptied.
struct GlFixture
{
    // Scripted by the constructor with the driver's answers and emptied after the capability
    // check.
    Nx::GlRecorder rec;
    // Level 1.3 on a "1.4" driver loads the entry points (mipmap generation...);
    // level 2.0 on a "2.1" driver adds buffer and framebuffer objects, draw
    // buffers, packed depth-stencil, four colour attachments and shader programs.
    explicit GlFixture(float fLevel = 1.0f);
    // Clears the capability state, so the next test does not inherit this level's check.
    ~GlFixture();
    // The calls recorded since construction or the last Take, as rec.Take returns them.
    std::vector<std::string> Take() { return rec.Take(); }
};

using Calls = std::vector<std::string>;
using Nx::GlCall;

// The calls whose text starts with one of the prefixes, in order.
Calls OnlyCalls(const Calls& calls, std::initializer_list<const char*> prefixes);
} // namespace NxTest
