// Fakes of the graphics resources for the controller's tests: a technique with
// every state settable, a light, textures, a material, a render target, a
// shader, a client-memory buffer, and a controller whose manager half does
// nothing.
#pragma once

#include "gl/NxGLCapabilities.h"
#include "gl/NxGLController.h"
#include "gl/NxGlRecorder.h"
#include "render/NxILight.h"
#include "render/NxIMaterial.h"
#include "render/NxIRenderTarget.h"
#include "render/NxIShader.h"
#include "render/NxITechnique.h"
#include "render/NxITexture.h"
#include "render/NxIVBO.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace GfxTest
{
using Nx::String;

// Defaults for StateTechnique: depth write, depth test, colour write and alpha test on, fog and
// wireframe off. The three byte values are passed through as numbers.
struct States
{
    bool bFog = false, bDepthWrite = true, bDepthTest = true, bColorWrite = true, bAlphaTest = true,
         bWireframe = false;
    uint8_t uLighting = 1, uBlending = 1, uCulling = 2;
};

// A technique whose state getters and setters all read and write m_s, so a test can build any
// combination and see what the controller changes. Sorting reads 0 and ignores writes, and the
// mask is 1. Load succeeds without reading anything, and Save fails.
class StateTechnique : public Nx::ITechnique
{
public:
    explicit StateTechnique(const States& s = States()) : m_s(s), m_sName("Test") {}
    // Public so a test can read or change states directly as well as through the setters.
    States m_s;

    Nx::ClassID GetClassID() const override { return Nx::CLASS_TECHNIQUE; }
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
    uint8_t GetSorting() const override { return 0; }
    void SetFog(bool b) override { m_s.bFog = b; }
    void SetDepthWrite(bool b) override { m_s.bDepthWrite = b; }
    void SetDepthTest(bool b) override { m_s.bDepthTest = b; }
    void SetColorWrite(bool b) override { m_s.bColorWrite = b; }
    void SetAlphaTest(bool b) override { m_s.bAlphaTest = b; }
    void SetWireframe(bool b) override { m_s.bWireframe = b; }
    void SetLighting(uint8_t u) override { m_s.uLighting = u; }
    void SetBlending(uint8_t u) override { m_s.uBlending = u; }
    void SetCulling(uint8_t u) override { m_s.uCulling = u; }
    void SetSorting(uint8_t) override {}
    bool IsSerializable() const override { return false; }
    void SetSerializable(bool) override {}
    bool Load(const Nx::TreeNode&, bool) override { return true; }
    bool Save(Nx::TreeNode&) const override { return false; }

private:
    String m_sName;
};

// A light whose values are public fields returned by address, so a change to a field shows in the
// next read.
class FakeLight : public Nx::ILight
{
public:
    Nx::Color4f ambient, diffuse, specular;
    Nx::Vector3f position, direction, attenuation;
    bool bPositional = false;

    // Type 1 when positional, 0 otherwise. Only a positional light reports attenuation; the other
    // kind gives null. No light has a spot.
    uint32_t GetType() const override { return bPositional ? 1 : 0; }
    const Nx::Color4f* GetAmbient() const override { return &ambient; }
    const Nx::Color4f* GetDiffuse() const override { return &diffuse; }
    const Nx::Color4f* GetSpecular() const override { return &specular; }
    const Nx::Vector3f* GetPosition() const override { return &position; }
    const Nx::Vector3f* GetDirection() const override { return &direction; }
    const Nx::Vector3f* GetAttenuation() const override { return bPositional ? &attenuation : nullptr; }
    const Nx::LightSpot* GetSpot() const override { return nullptr; }
};

// A texture with no image: size 1 by 1, depth 1, and every load, creation and update fails. Built
// invalid, it reads 0 for handle, format and type, and Prepare returns 0, so there is nothing to
// bind.
class FakeTexture : public Nx::ITexture
{
public:
    // Defaults to a valid 2D texture.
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
    uint32_t GetFormat() const override { return m_bValid ? 5 : 0; }
    uint32_t GetFiltering() const override { return 0; }
    uint32_t GetWrapMode() const override { return 0; }
    uint32_t GetSizeInMemory() const override { return 0; }
    uint32_t GetMaxSize() const override { return 0; }
    // The handle only when valid; Prepare returns the same value.
    uint32_t GetHandle() const override { return m_bValid ? m_uHandle : 0; }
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
    // Never set in this class; both GetName and GetSource return it.
    String m_sName;
    uint32_t m_uHandle, m_uType;
    bool m_bValid;
};

// Bind answers the light count it was given; the calls go to the GL log as
// pseudo-calls so that their order against OpenGL shows.
class FakeShader : public Nx::IShader
{
public:
    Nx::ClassID GetClassID() const override { return Nx::CLASS_SHADER; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_SHADER; }
    const String& GetName() const override { return m_sName; }
    void Release() override {}
    bool IsValid() const override { return true; }
    // Returns the light count plus 100, e.g. 3 lights give 103. Both arguments are noted in order
    // with the GL calls.
    uint32_t Bind(uint32_t uLights, bool bForce) override
    {
        // Needs an active recorder, as do Unbind and the render target's Bind and Unbind.
        Nx::GlRecorder::Active()->Note("Shader.Bind", uLights, bForce);
        return uLights + 100;
    }
    void Unbind() override { Nx::GlRecorder::Active()->Note("Shader.Unbind"); }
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

// A material with colours, glow and ADT given at construction and rendering methods added by the
// test. Getters return what was given or last set.
class FakeMaterial : public Nx::IMaterial
{
public:
    FakeMaterial(const Nx::Color4f& diffuse, const Nx::Color4f& specular, float fGlow, float fADT)
        : m_diffuse(diffuse), m_specular(specular), m_fGlow(fGlow), m_fADT(fADT)
    {
    }
    // Each method's texture list is freed before the method list that holds them, since the lists
    // live inside the methods. The textures themselves are not released here.
    ~FakeMaterial() override
    {
        for (RenderingMethod& m : m_methods)
            m.textures.Free();
        m_methods.Free();
    }
    // The method drawn with under the technique.
    RenderingMethod* AddMethod(Nx::ITechnique* pTechnique, Nx::IShader* pShader,
                               std::vector<Nx::ITexture*> textures)
    {
        // Appends a method for the technique with the textures pushed in the given order, and
        // returns it so the test can adjust it.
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
    // The mask is 1 once any method is added and 0 while there are none.
    uint32_t GetTechniqueMask() const override { return m_methods.IsEmpty() ? 0 : 1; }
    Nx::Array<RenderingMethod>& GetRenderingMethods() override { return m_methods; }
    // The first method added for that technique, or null when there is none; the flag is ignored.
    RenderingMethod* GetRenderingMethod(Nx::ITechnique* pTechnique, bool) override
    {
        for (RenderingMethod& m : m_methods)
            if (m.pTechnique == pTechnique)
                return &m;
        return nullptr;
    }
    RenderingMethod* FindRenderingMethod(Nx::ITechnique* pTechnique) override
    {
        // Only a material whose packed diffuse alpha is non-zero finds its methods. With alpha 0,
        // every lookup answers null even when a method exists.
        return m_diffuse.packed.a ? GetRenderingMethod(pTechnique, false) : nullptr;
    }
    const RenderingMethod* FindRenderingMethod(Nx::ITechnique* pTechnique) const override
    {
        // The const lookup runs the same search, so both always agree.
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

// A render target of a given size that notes Bind and Unbind. Attaching any texture fails, while
// the attachment flags come from the constructor.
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
    // Resizing always succeeds and only stores the size.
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
    // The handle defaults to 0.
    explicit FakeVBO(uint32_t uKind, uint32_t uHandle = 0) : m_uKind(uKind), m_uHandle(uHandle) {}
    uint32_t GetHandle() const override { return m_uHandle; }
    uint32_t GetType() const override { return m_uKind; }
    // The size is that of the 64-byte array. GetData hands out its address, so bytes a test writes
    // into m_ab are what a reader gets, while SetData and Map fail.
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
    unsigned char m_ab[64] = {};

private:
    uint32_t m_uKind, m_uHandle;
};

// The controller with its manager half doing nothing.
class TestController : public Nx::GLController
{
public:
    using Nx::GLController::UpdateMatrices;
    // Every point reads as hidden, and both conversions return zero vectors.
    bool IsVisible(const Nx::Vector3f&) override { return false; }
    Nx::Vector3f ConvertTo3D(const Nx::Vector2i&) override { return Nx::Vector3f(); }
    Nx::Vector2i ConvertTo2D(const Nx::Vector3f&) override { return Nx::Vector2i(); }
    bool Initialize() override { return true; }
    void ReleaseResources() override {}
    void AddFrameCallback(const FrameCallback& callback, uint32_t uArgument) override
    {
        // Callbacks are kept with their argument until the next BeginScene.
        m_callbacks.push_back({callback, uArgument});
    }
    void Clear(bool, bool, bool) override {}
    // Runs and empties the frame callbacks.
    void BeginScene() override
    {
        std::vector<std::pair<FrameCallback, uint32_t>> run;
        // Swapping first empties the list before any callback runs. A callback added from inside
        // one waits for the following BeginScene instead of changing the list being walked.
        run.swap(m_callbacks);
        for (auto& k : run)
            k.first(k.second);
    }
    // Callbacks still waiting, e.g. 1 after one AddFrameCallback and 0 after BeginScene.
    size_t PendingCallbacks() const { return m_callbacks.size(); }
    void EndScene() override {}
    uint32_t DrawHelper(uint32_t) override { return 0; }
    Nx::ResourceArray<Nx::ITechnique>& GetTechniques() override { return *m_pTechniques; }
    Nx::ResourceArray<Nx::IMaterial>& GetMaterials() override { return *m_pMaterials; }
    Nx::ResourceArray<Nx::ITexture>& GetTextures() override { return *m_pTextures; }
    Nx::ResourceArray<Nx::IShader>& GetShaders() override { return *m_pShaders; }
    Nx::ResourceArray<Nx::IFont>& GetFonts() override { return *m_pFonts; }
    // Follows the capability flag, so GlFixture's level decides it.
    bool SupportsVBO() override { return Nx::g_glCaps.bBufferObjects; }
    Nx::IVBO* CreateVBO() override { return nullptr; }
    Nx::IRenderTarget* CreateRenderTarget() override { return nullptr; }
    void ReleaseVBO(Nx::IVBO*) override {}
    void ReleaseRenderTarget(Nx::IRenderTarget*) override {}
    // Every named lookup returns null, whether or not creation is asked for.
    Nx::ITechnique* GetTechnique(const String&, bool) override { return nullptr; }
    Nx::IMaterial* GetMaterial(const String&, bool) override { return nullptr; }
    Nx::ITexture* GetTexture(const String&, bool) override { return nullptr; }
    Nx::IShader* GetShader(const String&, bool) override { return nullptr; }
    Nx::IFont* GetFont(const String&, bool) override { return nullptr; }
    Nx::ClassID GetClassID() const override { return Nx::CLASS_GRAPHICS; }
    bool IsOfClass(Nx::ClassID id) const override { return id == Nx::CLASS_GRAPHICS; }
    bool LoadSettings(const Nx::TreeNode&, bool) override { return true; }
    bool SaveSettings(Nx::TreeNode&) override { return true; }

private:
    std::vector<std::pair<FrameCallback, uint32_t>> m_callbacks;
    // Never used by these tests.
    Nx::ResourceArray<Nx::ITechnique>* m_pTechniques = nullptr;
    Nx::ResourceArray<Nx::IMaterial>* m_pMaterials = nullptr;
    Nx::ResourceArray<Nx::ITexture>* m_pTextures = nullptr;
    Nx::ResourceArray<Nx::IShader>* m_pShaders = nullptr;
    Nx::ResourceArray<Nx::IFont>* m_pFonts = nullptr;
};

// A recorder with a scripted 8-light driver, the capability check run at
// level 1.0, and the controller's log emptied.
struct GlFixture
{
    // Scripted before the capability check and cleared after it.
    Nx::GlRecorder rec;
    // Level 1.3 on a "1.4" driver loads the entry points (mipmap generation...);
    // level 2.0 on a "2.1" driver adds buffer and framebuffer objects, draw
    // buffers, packed depth-stencil, four colour attachments and shader programs.
    explicit GlFixture(float fLevel = 1.0f)
    {
        // Reset first so a previous fixture's level cannot carry over; the destructor resets again
        // for the next test.
        Nx::ResetCapabilitiesForTests();
        // The level picks the driver version: 2.0 and above gets "2.1 Test", 1.3 up to 2.0 gets
        // "1.4 Test", and anything below gets "1.1 Test". For example, 1.5 gets "1.4 Test" with
        // only the depth texture extension.
        rec.SetString(GL_VERSION, fLevel >= 2.0f ? "2.1 Test" : fLevel >= 1.3f ? "1.4 Test" : "1.1 Test");
        rec.SetString(GL_EXTENSIONS, fLevel >= 2.0f   ? "GL_ARB_depth_texture GL_EXT_framebuffer_object "
                                                        "GL_ARB_vertex_buffer_object GL_ARB_draw_buffers "
                                                        "GL_EXT_packed_depth_stencil GL_ARB_shader_objects "
                                                        "GL_ARB_fragment_shader GL_ARB_vertex_shader"
                                     : fLevel >= 1.3f ? "GL_ARB_depth_texture"
                                                      : "");
        // Only the 2.0 driver reports a shading language version and a colour attachment count.
        if (fLevel >= 2.0f)
        {
            rec.SetString(GL_SHADING_LANGUAGE_VERSION, "1.20");
            rec.SetInteger(GL_MAX_COLOR_ATTACHMENTS_EXT, 4);
        }
        // Every level reports 8 lights and textures up to 2048.
        rec.SetInteger(GL_MAX_LIGHTS, 8);
        rec.SetInteger(GL_MAX_TEXTURE_SIZE, 2048);
        Nx::CheckCapabilities(fLevel);
        // Clears the check's own calls, so Take returns only the test's.
        rec.Clear();
    }
    ~GlFixture() { Nx::ResetCapabilitiesForTests(); }
    std::vector<std::string> Take() { return rec.Take(); }
};

using Calls = std::vector<std::string>;
using Nx::GlCall;

// The calls whose text starts with one of the prefixes, in order.
inline Calls OnlyCalls(const Calls& calls, std::initializer_list<const char*> prefixes)
{
    Calls out;
    for (const std::string& s : calls)
        for (const char* pc : prefixes)
            if (s.compare(0, std::strlen(pc), pc) == 0)
            {
                out.push_back(s);
                break;
            }
    return out;
}
} // namespace GfxTest
