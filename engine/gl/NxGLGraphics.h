// The engine's one graphics object: the render-state controller of its base
// and the resource manager. It owns every OpenGL resource (techniques,
// materials, textures, shaders, fonts, buffers, render targets), hands them out
// by name, initialises the context's state, clears frames (through the skybox
// where one applies), runs deferred calls at the start of each scene, converts
// points between screen and world, draws the debug helpers and reads and
// writes the "Graphics" settings node.
//
// Shaders, fonts and render targets come from three creation functions, which
// tests may replace with fakes. Fonts come from the font factory
// (font/NxFontFiles.h).
#pragma once

#include "gl/NxGLController.h"
#include "render/NxIShader.h"

#include <cstdint>
#include <string>

namespace Nx
{
class GLVBO;
class GLVAO;

class GLGraphics : public GLController
{
public:
    static constexpr uint32_t AUTOMATIC_UNIFORM_COUNT = 10;

    GLGraphics();
    ~GLGraphics() override;

    // The capability level Initialize checks (default 1.0, plain OpenGL 1.1).
    // Set before Initialize: the settings document is read after it.
    void SetCapabilityLevel(float fLevel) { m_fLevel = fLevel; }
    float GetCapabilityLevel() const { return m_fLevel; }
    // "GraphicsLevel" of an engine settings file (label = value lines, the
    // install's "config/engine.cfg"), read before the window is made: 1.0
    // without the file or the label; a value that is no number from 1.0 to
    // 2.0 is logged and read as 1.0.
    static float ReadCapabilityLevel(const std::string& sPath);
    bool IsInitialized() const { return m_uThread != 0; }

    // IGraphicsManager
    bool IsVisible(const Vector3f& point) override;
    Vector3f ConvertTo3D(const Vector2i& screenPoint) override;
    Vector2i ConvertTo2D(const Vector3f& worldPoint) override;
    bool Initialize() override;
    void ReleaseResources() override;
    void AddFrameCallback(const FrameCallback& callback, uint32_t uArgument) override;
    void Clear(bool bColor, bool bDepth, bool bStencil) override;
    void BeginScene() override;
    void EndScene() override {}
    bool KeepFrame() override;
    bool PresentKeptFrame() override;
    uint32_t DrawHelper(uint32_t uKind) override;
    ResourceArray<ITechnique>& GetTechniques() override { return m_techniques; }
    ResourceArray<IMaterial>& GetMaterials() override { return m_materials; }
    ResourceArray<ITexture>& GetTextures() override { return m_textures; }
    ResourceArray<IShader>& GetShaders() override { return m_shaders; }
    ResourceArray<IFont>& GetFonts() override { return m_fonts; }
    bool SupportsVBO() override;
    uint32_t GetMaxTextureSize() const override;
    String GetRendererName() const override;
    IVBO* CreateVBO() override;
    IRenderTarget* CreateRenderTarget() override;
    void ReleaseVBO(IVBO* pBuffer) override;
    void ReleaseRenderTarget(IRenderTarget* pTarget) override;
    ITechnique* GetTechnique(const String& sName, bool bCreate) override;
    IMaterial* GetMaterial(const String& sName, bool bCreate) override;
    ITexture* GetTexture(const String& sName, bool bCreate) override;
    IShader* GetShader(const String& sName, bool bCreate) override;
    IFont* GetFont(const String& sName, bool bCreate) override;

    // IGraphics
    ClassID GetClassID() const override { return CLASS_GRAPHICS; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_GRAPHICS; }
    bool LoadSettings(const TreeNode& node, bool bOverwrite) override;
    bool SaveSettings(TreeNode& parent) override;

    // The names of the automatic uniforms every new shader gets, in order.
    static const char* const s_apcAutomaticUniforms[AUTOMATIC_UNIFORM_COUNT];

    struct DelegateEntry
    {
        FrameCallback callback;
        uint32_t uArgument;
    };

protected:
    // The creation functions of shaders (GLShader), fonts and render targets (GLFBO).
    virtual IShader* NewShader(const String& sName);
    virtual IFont* NewFont(const String& sName);
    virtual IRenderTarget* NewRenderTarget();

private:
    template <typename T, typename Make>
    T* GetOrCreate(ResourceArray<T>& list, const String& sName, bool bCreate, Make make);
    template <typename T>
    void LoadResource(T* pResource, const TreeNode& child, bool bOverwrite, bool bSerializable);
    void RunFrameCallbacks();
    void ForgetKeptFrame();

    // The debug helpers DrawHelper draws; each answers its triangle or line
    // count.
    uint32_t DrawSkybox();
    uint32_t DrawScreenQuad(bool bFlipped);
    uint32_t DrawUnitQuad();
    uint32_t DrawGuideLines(bool bGrid);

    // Automatic uniform providers.
    void UniformTimeFactor(const String& sName, UniformValue& value);
    void UniformEyePosition(const String& sName, UniformValue& value);
    void UniformPixelSize(const String& sName, UniformValue& value);
    void UniformClipRange(const String& sName, UniformValue& value);
    void UniformProjection(const String& sName, UniformValue& value);
    void UniformInverseView(const String& sName, UniformValue& value);
    void UniformInverseProjection(const String& sName, UniformValue& value);
    void UniformInverseViewRotation(const String& sName, UniformValue& value);
    void UniformWorldTransform(const String& sName, UniformValue& value);
    void UniformWorldRotation(const String& sName, UniformValue& value);

protected:
    // The buffer and render-target lists may hold holes (null) that the next creation fills.
    PointerArray<GLVAO> m_clientBuffers;
    PointerArray<GLVBO> m_bufferObjects;
    PointerArray<IRenderTarget> m_renderTargets;

private:
    uint32_t m_uThread = 0;
    float m_fLevel = 1.0f;
    IVBO* m_pSkyboxVertices = nullptr;
    IVBO* m_pSkyboxIndices = nullptr;
    uint32_t m_uQuery = 0;
    Array<DelegateEntry> m_frameCallbacks;
    // The kept frame, in a texture of the context (GLContextState) of a
    // power-of-two side that holds it in its lower left corner, and what it
    // was drawn with.
    struct KeptFrame
    {
        uint32_t uTexture = 0;
        bool bHeld = false;
        Vector2i size;
        Color4f background;
        uint64_t uContentChanges = 0;
    } m_kept;
    ResourceArray<ITechnique> m_techniques;
    ResourceArray<IMaterial> m_materials;
    ResourceArray<ITexture> m_textures;
    ResourceArray<IShader> m_shaders;
    ResourceArray<IFont> m_fonts;
};
} // namespace Nx
