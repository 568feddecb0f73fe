// The render-state half of the graphics object on OpenGL 1.x: it keeps a copy
// of every state, matrix and binding it sets and calls OpenGL only when a
// requested value differs from its copy, so that draw code may set every
// state before every draw. The copies start from the constructor's values,
// whatever the context holds. Render thread only.
//
// GLGraphics derives from it and adds the resource manager.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxMatrix.h"
#include "basic/NxVector.h"
#include "render/NxIGraphics.h"

#include <cstdint>

namespace Nx
{
class GLController : public IGraphics
{
public:
    GLController();
    ~GLController() override;

    // Render states.
    void SetFog(bool bOn) override;
    void SetDepthWrite(bool bOn) override;
    void SetDepthTest(bool bOn) override;
    void SetColorWrite(bool bOn) override;
    void SetAlphaTest(bool bOn) override;
    void SetStencilTest(bool bOn) override;
    void SetWireframe(bool bOn) override;
    void SetLighting(uint32_t uMode) override;
    void SetBlending(uint32_t uMode) override;
    void SetCulling(uint32_t uMode) override;
    void SetADT(float fThreshold) override;
    void SetThickness(float fThickness) override;
    void SetNormalize(bool bOn) override;
    void SetDepthOffset(bool bOn) override;
    void SetViewport(const Vector2i& size) override;
    void SetFogRange(const Vector2f& range) override;
    void SetBackgroundColor(const Color4f& color) override;
    void SetDefaultAF(uint32_t uLevel) override;
    void SetCameraOrientation(const Vector3f& position, const Vector3f& direction,
                              const Vector3f& up) override;
    void SetCameraRange(const Vector3f& range) override;

    bool GetFog() const override { return m_bFog; }
    bool GetDepthWrite() const override { return m_bDepthWrite; }
    bool GetDepthTest() const override { return m_bDepthTest; }
    bool GetAlphaTest() const override { return m_bAlphaTest; }
    bool GetStencilTest() const override { return m_bStencilTest; }
    bool GetWireframe() const override { return m_bWireframe; }
    uint32_t GetLighting() const override { return m_uLighting; }
    uint32_t GetBlending() const override { return m_uBlending; }
    uint32_t GetCulling() const override { return m_uCulling; }
    float GetADT() const override { return m_fADT; }
    float GetThickness() const override { return m_fThickness; }
    bool GetNormalize() const override { return m_bNormalize; }
    bool GetDepthOffset() const override { return m_bDepthOffset; }
    uint32_t GetDefaultAF() const override { return m_uDefaultAF; }
    bool GetColorWrite() const { return m_bColorWrite; }

    Vector2i GetViewport() const override { return m_viewport; }
    const Vector2f& GetFogRange() const override { return m_fogRange; }
    const Color4f& GetBackgroundColor() const override { return m_background; }
    ITexture* GetSkybox() const override { return m_pSkybox; }
    ITechnique* GetCurrentTechnique() const override { return m_pTechnique; }
    Vector2i GetTargetSize() const override;
    const Vector3f& GetCameraPosition() const override { return m_cameraPosition; }
    const Vector3f& GetCameraDirection() const override { return m_cameraDirection; }
    const Vector3f& GetCameraUp() const override { return m_cameraUp; }
    const Vector2f& GetCameraRange() const override { return m_cameraRange; }
    float GetFieldOfView() const override { return m_fFieldOfView; }

    const Matrix44& GetWorldMatrix() override { return m_world; }
    const Matrix44& GetViewMatrix() override;
    const Matrix44& GetProjectionMatrix() override;
    const Matrix44& GetViewProjectionMatrix() override;
    const Matrix44& GetInverseViewMatrix() override;
    const Matrix44& GetInverseProjectionMatrix() override;
    const Matrix44& GetInverseViewProjectionMatrix() override;
    void SetWorldMatrix(const Matrix44& world) override;
    void ResetWorldMatrix() override { ApplyViewMatrix(); }
    void LoadModelView(const Matrix44& modelView) override;
    void ApplyViewMatrix() override;

    void SetRenderTarget(IRenderTarget* pTarget) override;
    void SetTechnique(ITechnique* pTechnique, bool bFlipCulling) override;
    bool SetTexture(ITexture* pTexture) override;
    bool SetMaterial(IMaterial* pMaterial) override;
    uint32_t SetShader(IShader* pShader, bool bFlag) override;
    void SetSkybox(ITexture* pTexture) override { m_pSkybox = pTexture; }
    void SetColor(const ColorPair& color) override;
    void Set3DMode(uint32_t uMode) override;
    void BindBuffer(IVBO* pBuffer, uint32_t uKind) override;
    void SetTexture(uint32_t uUnit, ITexture* pTexture) override;
    void SetLight(uint32_t uIndex, ILight* pLight) override;
    void SetDepthFunc(uint32_t uFunction) override;
    void SetStencilFunc(uint32_t uFunction, int32_t iReference, uint32_t uMask) override;
    void SetStencilOp(uint32_t uFail, uint32_t uDepthFail, uint32_t uPass) override;

    void SetVertexStream(uint32_t uAttribute, IVBO* pBuffer, const void* pOffset, uint32_t uType,
                         uint32_t uSize, uint32_t uStride) override;
    uint32_t DrawArrays(uint32_t uPrimitive, uint32_t uCount) override;
    uint32_t DrawIndexed(const uint16_t* pIndices, uint32_t uPrimitive, uint32_t uCount) override;
    uint32_t DrawIndexed(IVBO* pIndices, uint32_t uPrimitive, uint32_t uCount) override;

    // Always 1: the controller drives one texture unit.
    uint32_t GetTextureUnitCount();
    // True without the multitexture entry points (nothing to select).
    bool ActivateTextureUnit(uint32_t uUnit);
    // A texture bound itself on the active unit (lazy upload, sampler state,
    // sub-image update): puts back what this controller bound there on that
    // target, without asking OpenGL, so that its cache stays true. Nothing
    // when that texture is the one the unit holds; its name is then taken as
    // given.
    void RestoreTextureBinding(uint32_t uTarget, const ITexture* pBound, uint32_t uName);
    // The OpenGL target enabled on a unit as this controller set it; 0 none.
    uint32_t GetUnitTarget(uint32_t uUnit) const
    {
        return uUnit < m_textureUnits.Count() ? m_textureUnits[uUnit].uTarget : 0;
    }
    uint32_t GetActiveLightCount() const { return m_uActiveLights; }
    uint32_t Get3DMode() const { return m_u3DMode; }
    // The material last applied; null when none was, MATERIAL_UNKNOWN when a
    // later change may have overridden it.
    IMaterial* GetCurrentMaterial() const { return m_pMaterial; }
    IShader* GetCurrentShader() const { return m_pShader; }
    IRenderTarget* GetRenderTarget() const { return m_pTarget; }
    // The view matrix as last computed, without bringing it up to date.
    const Matrix44& GetStoredViewMatrix() const { return m_view; }
    static IMaterial* const MATERIAL_UNKNOWN;

    // OpenGL mode and primitive count of a draw of n vertices or indices;
    // count 0 for an unknown code or too few vertices.
    static void PrimitiveInfo(uint32_t uPrimitive, uint32_t uCount, uint32_t& uMode, uint32_t& uPrimitives);

    struct TextureUnit
    {
        uint32_t uTarget;   // OpenGL target enabled on the unit; 0 none
        ITexture* pTexture; // bound texture; null none
        uint32_t uName;     // its OpenGL name as bound
    };
    struct VertexStream
    {
        IVBO* pBuffer;
        const void* pOffset; // byte offset into the buffer, or a client-memory address
        uint32_t uName;      // the buffer's OpenGL name when it was bound
        bool bEnabled;
    };

protected:
    void InvalidateMaterial() { m_pMaterial = MATERIAL_UNKNOWN; }
    // Unbinds the render target, the shader and every texture unit, disables
    // every vertex stream and drops the technique and material, before the
    // manager deletes every resource: nothing may reach or be mistaken for a
    // deleted object later.
    void ForgetResources();
    void UpdateMatrices(bool bLoad);

private:
    // Render states.
    bool m_bFog = false;
    bool m_bDepthWrite = false;
    bool m_bDepthTest = false;
    bool m_bColorWrite = true;
    bool m_bAlphaTest = true;
    bool m_bStencilTest = false;
    bool m_bWireframe = false;
    uint8_t m_uLighting = 0;
    uint8_t m_uBlending = 0;
    uint8_t m_uCulling = 0;
    float m_fADT = 0;
    float m_fThickness = 1.0f;
    bool m_bNormalize = false;
    bool m_bDepthOffset = false;
    Vector2i m_viewport;
    Vector2f m_fogRange;
    Vector2f m_cameraRange;
    float m_fFieldOfView = 0;
    uint32_t m_uDefaultAF = 0;
    Color4f m_background;
    bool m_bColorMaterial = false;

    // Camera and matrices.
    uint32_t m_uActiveLights = 0;
    uint32_t m_u3DMode = 0;
    Vector3f m_cameraPosition, m_cameraDirection, m_cameraUp;
    Matrix44 m_world, m_view, m_projection, m_viewProjection, m_inverseView, m_inverseProjection,
        m_inverseViewProjection;
    bool m_bViewDirty = true;
    bool m_bProjectionDirty = true;
    bool m_bViewProjectionDirty = true;
    bool m_bInverseViewDirty = true;
    bool m_bInverseProjectionDirty = true;
    bool m_bInverseViewProjectionDirty = true;
    bool m_bModelViewIsView = true;
    bool m_bWorldIsIdentity = true;

    // Bindings.
    ColorPair m_diffuseCache, m_specularCache;
    float m_fGlowCache = 0;
    IRenderTarget* m_pTarget = nullptr;
    ITechnique* m_pTechnique = nullptr;
    IMaterial* m_pMaterial = nullptr;
    IShader* m_pShader = nullptr;
    ITexture* m_pSkybox = nullptr;
    Array<TextureUnit> m_textureUnits;
    Array<bool> m_lightFlags;
    uint32_t m_uActiveTextureUnit = 0;
    VertexStream m_aStreams[16];
};
} // namespace Nx
