// The graphics object as the engine sees it: the render-state controller
// (states, camera, matrices, bindings, draws) and the resource manager
// (initialisation, frame bracket, named techniques, materials, textures,
// shaders and fonts, buffers and render targets), joined in IGraphics with the
// class identity and the settings of a "Graphics" document node.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxClass.h"
#include "basic/NxMatrix.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class TreeNode;
class ILight;
class ITechnique;
// The graphics object's resources; each header comes with its first user.
class IMaterial;
class ITexture;
class IShader;
class IFont;
class IVBO;
class IRenderTarget;

NX_CLASS_NAME(CLASS_GRAPHICS, "Graphics");

class IGraphicsController
{
public:
    // Render states. Modes: lighting LightingMode, blending BlendMode,
    // culling CullMode (render/NxVertexTypes.h).
    virtual void SetFog(bool bOn) = 0;
    virtual void SetDepthWrite(bool bOn) = 0;
    virtual void SetDepthTest(bool bOn) = 0;
    virtual void SetColorWrite(bool bOn) = 0;
    virtual void SetAlphaTest(bool bOn) = 0;
    virtual void SetStencilTest(bool bOn) = 0;
    virtual void SetWireframe(bool bOn) = 0;
    virtual void SetLighting(uint32_t uMode) = 0;
    virtual void SetBlending(uint32_t uMode) = 0;
    virtual void SetCulling(uint32_t uMode) = 0;
    virtual void SetADT(float fThreshold) = 0;
    virtual void SetThickness(float fThickness) = 0;
    virtual void SetNormalize(bool bOn) = 0;
    virtual void SetDepthOffset(bool bOn) = 0;
    virtual void SetViewport(const Vector2i& size) = 0;
    virtual void SetFogRange(const Vector2f& range) = 0;
    virtual void SetBackgroundColor(const Color4f& color) = 0;
    virtual void SetDefaultAF(uint32_t uLevel) = 0;
    // The direction is a view direction, not a target point.
    virtual void SetCameraOrientation(const Vector3f& position, const Vector3f& direction,
                                      const Vector3f& up) = 0;
    // (near, far, field of view in degrees).
    virtual void SetCameraRange(const Vector3f& range) = 0;

    virtual bool GetFog() const = 0;
    virtual bool GetDepthWrite() const = 0;
    virtual bool GetDepthTest() const = 0;
    virtual bool GetAlphaTest() const = 0;
    virtual bool GetStencilTest() const = 0;
    virtual bool GetWireframe() const = 0;
    virtual uint32_t GetLighting() const = 0;
    virtual uint32_t GetBlending() const = 0;
    virtual uint32_t GetCulling() const = 0;
    virtual float GetADT() const = 0;
    virtual float GetThickness() const = 0;
    virtual bool GetNormalize() const = 0;
    virtual bool GetDepthOffset() const = 0;
    virtual uint32_t GetDefaultAF() const = 0;

    virtual Vector2i GetViewport() const = 0;
    virtual const Vector2f& GetFogRange() const = 0;
    virtual const Color4f& GetBackgroundColor() const = 0;
    virtual ITexture* GetSkybox() const = 0;
    virtual ITechnique* GetCurrentTechnique() const = 0;
    // The bound render target's size, else the viewport.
    virtual Vector2i GetTargetSize() const = 0;
    virtual const Vector3f& GetCameraPosition() const = 0;
    virtual const Vector3f& GetCameraDirection() const = 0;
    virtual const Vector3f& GetCameraUp() const = 0;
    // (near, far).
    virtual const Vector2f& GetCameraRange() const = 0;
    virtual float GetFieldOfView() const = 0;

    // The matrices are brought up to date before they are given.
    virtual const Matrix44& GetWorldMatrix() = 0;
    virtual const Matrix44& GetViewMatrix() = 0;
    virtual const Matrix44& GetProjectionMatrix() = 0;
    virtual const Matrix44& GetViewProjectionMatrix() = 0;
    virtual const Matrix44& GetInverseViewMatrix() = 0;
    virtual const Matrix44& GetInverseProjectionMatrix() = 0;
    virtual const Matrix44& GetInverseViewProjectionMatrix() = 0;
    virtual void SetWorldMatrix(const Matrix44& world) = 0;
    virtual void ResetWorldMatrix() = 0;
    virtual void LoadModelView(const Matrix44& modelView) = 0;
    virtual void ApplyViewMatrix() = 0;

    // Null draws into the window.
    virtual void SetRenderTarget(IRenderTarget* pTarget) = 0;
    // Null forgets the current technique; flipping exchanges front and back culling.
    virtual void SetTechnique(ITechnique* pTechnique, bool bFlipCulling) = 0;
    // One texture on unit 0, the other units cleared; true for a valid texture.
    virtual bool SetTexture(ITexture* pTexture) = 0;
    virtual bool SetMaterial(IMaterial* pMaterial) = 0;
    // The shader's bind result, 0 when unbinding.
    virtual uint32_t SetShader(IShader* pShader, bool bFlag) = 0;
    virtual void SetSkybox(ITexture* pTexture) = 0;
    virtual void SetColor(const ColorPair& color) = 0;
    // Non-zero: the camera projection; 0: pixels with a top-left origin.
    virtual void Set3DMode(uint32_t uMode) = 0;
    // Kind 1 vertex data, 2 index data; null unbinds the kind.
    virtual void BindBuffer(IVBO* pBuffer, uint32_t uKind) = 0;
    virtual void SetTexture(uint32_t uUnit, ITexture* pTexture) = 0;
    // Null switches the light of that index off.
    virtual void SetLight(uint32_t uIndex, ILight* pLight) = 0;
    virtual void SetDepthFunc(uint32_t uFunction) = 0;
    virtual void SetStencilFunc(uint32_t uFunction, int32_t iReference, uint32_t uMask) = 0;
    virtual void SetStencilOp(uint32_t uFail, uint32_t uDepthFail, uint32_t uPass) = 0;

    // Attribute 0 to 15 (VertexAttribute). The offset is a byte offset into the buffer or, with a
    // null buffer, a client-memory pointer; a null buffer with a null offset
    // disables the attribute.
    virtual void SetVertexStream(uint32_t uAttribute, IVBO* pBuffer, const void* pOffset, uint32_t uType,
                                 uint32_t uSize, uint32_t uStride) = 0;
    // Each draw gives the number of primitives drawn.
    virtual uint32_t DrawArrays(uint32_t uPrimitive, uint32_t uCount) = 0;
    virtual uint32_t DrawIndexed(const uint16_t* pIndices, uint32_t uPrimitive, uint32_t uCount) = 0;
    virtual uint32_t DrawIndexed(IVBO* pIndices, uint32_t uPrimitive, uint32_t uCount) = 0;

protected:
    ~IGraphicsController() {}
};

class IGraphicsManager
{
public:
    // A call queued for the next BeginScene, with its argument.
    typedef fastdelegate::FastDelegate<void(uint32_t)> FrameCallback;

    // Occlusion test of one world point.
    virtual bool IsVisible(const Vector3f& point) = 0;
    // The world point under a screen pixel (through the depth buffer).
    virtual Vector3f ConvertTo3D(const Vector2i& screenPoint) = 0;
    virtual Vector2i ConvertTo2D(const Vector3f& worldPoint) = 0;
    // Once a context is current; true once initialised.
    virtual bool Initialize() = 0;
    // Deletes every resource and runs the pending frame callbacks.
    virtual void ReleaseResources() = 0;
    virtual void AddFrameCallback(const FrameCallback& callback, uint32_t uArgument) = 0;
    virtual void Clear(bool bColor, bool bDepth, bool bStencil) = 0;
    // Runs and empties the frame-callback queue.
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    // Keeps a copy of the window's frame as drawn so far; false when it
    // cannot (nothing is kept then). The default keeps nothing.
    virtual bool KeepFrame() { return false; }
    // Draws the kept frame over the window's frame in one copy, when nothing
    // the frame was drawn from changed in this object since it was kept
    // (resources, viewport, clear colour, skybox, render target, deferred
    // calls); otherwise draws nothing and answers false.
    virtual bool PresentKeptFrame() { return false; }
    // Debug geometry of a HelperKind; the number of primitives drawn.
    virtual uint32_t DrawHelper(uint32_t uKind) = 0;
    // The lists themselves, for callers that walk them under their locks.
    virtual ResourceArray<ITechnique>& GetTechniques() = 0;
    virtual ResourceArray<IMaterial>& GetMaterials() = 0;
    virtual ResourceArray<ITexture>& GetTextures() = 0;
    virtual ResourceArray<IShader>& GetShaders() = 0;
    virtual ResourceArray<IFont>& GetFonts() = 0;
    virtual bool SupportsVBO() = 0;
    // The largest texture width or height the driver takes; 0 before a
    // context has been checked.
    virtual uint32_t GetMaxTextureSize() const = 0;
    // The driver's renderer name as it gives it; empty without a context.
    virtual String GetRendererName() const = 0;
    // Never null.
    virtual IVBO* CreateVBO() = 0;
    // Null when the driver cannot draw into a target.
    virtual IRenderTarget* CreateRenderTarget() = 0;
    virtual void ReleaseVBO(IVBO* pBuffer) = 0;
    virtual void ReleaseRenderTarget(IRenderTarget* pTarget) = 0;
    // By name without regard to case, created on request; an empty name gives null.
    virtual ITechnique* GetTechnique(const String& sName, bool bCreate) = 0;
    virtual IMaterial* GetMaterial(const String& sName, bool bCreate) = 0;
    virtual ITexture* GetTexture(const String& sName, bool bCreate) = 0;
    virtual IShader* GetShader(const String& sName, bool bCreate) = 0;
    // Null when the font cannot be created.
    virtual IFont* GetFont(const String& sName, bool bCreate) = 0;

protected:
    ~IGraphicsManager() {}
};

class IGraphics : public IGraphicsController, public IGraphicsManager
{
public:
    virtual ClassID GetClassID() const = 0;
    virtual bool IsOfClass(ClassID id) const = 0;
    virtual ~IGraphics() {}
    // Reads a "Graphics" node; the overwrite flag goes to every resource's Load.
    virtual bool LoadSettings(const TreeNode& node, bool bOverwrite) = 0;
    // Appends a "Graphics" node to the parent. Always true.
    virtual bool SaveSettings(TreeNode& parent) = 0;
};
} // namespace Nx
