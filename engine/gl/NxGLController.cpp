/*
 * Keeps a cached copy of the fixed-function OpenGL state and issues a GL call only when a
 * requested value differs from the cache. A technique applies a batch of render states at once.
 * Every setter that changes one of those states clears m_pTechnique, so the next SetTechnique
 * re-applies the whole batch. Camera values only mark the view or projection dirty; UpdateMatrices
 * and the matrix getters rebuild the matrices lazily, along with their products and inverses.
 * Materials set texture units, shader, colours and alpha threshold. Vertex streams and draws read
 * the current context's capabilities from GLState() to choose between buffer objects and client
 * memory.
 */
#include "gl/NxGLController.h"

#include "basic/NxMath.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGlApi.h"
#include "render/NxILight.h"
#include "render/NxIMaterial.h"
#include "render/NxIRenderTarget.h"
#include "render/NxIShader.h"
#include "render/NxITechnique.h"
#include "render/NxITexture.h"
#include "render/NxIVBO.h"
#include "render/NxVertexTypes.h"

#include <cmath>

namespace Nx
{
// An all-ones address, distinct from null and from any material passed to SetMaterial, so a
// comparison with it never matches and the next material is applied in full.
IMaterial* const GLController::MATERIAL_UNKNOWN = reinterpret_cast<IMaterial*>(~uintptr_t(0));

namespace
{
// Indexed by the engine's comparison number 0..7; SetDepthFunc and SetStencilFunc drop any index
// of 8 or more.
const GLenum s_aeCompare[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                               GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
// Indexed by the engine's stencil operation number 0..5; SetStencilOp drops the whole call if any
// index is 6 or more.
const GLenum s_aeStencilOp[6] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
// Tolerance for Differs: 1.0f against 1.0000005f counts as equal and skips the GL call.
const float NX_EPSILON = 1e-6f;

void Toggle(GLenum eCap, bool bOn)
{
    if (bOn)
        gl.glEnable(eCap);
    else
        gl.glDisable(eCap);
}

bool Differs(float a, float b)
{
    return FloatAbs(a - b) > NX_EPSILON;
}

bool Differs(const Vector3f& a, const Vector3f& b)
{
    return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z);
}

// The fixed array of an attribute, or 0 for a generic attribute.
GLenum FixedArray(uint32_t uAttribute)
{
    switch (uAttribute)
    {
    case ATTRIBUTE_POSITION:
        return GL_VERTEX_ARRAY;
    case ATTRIBUTE_NORMAL:
        return GL_NORMAL_ARRAY;
    case ATTRIBUTE_COLOR:
        return GL_COLOR_ARRAY;
    case ATTRIBUTE_TEXCOORD0:
        return GL_TEXTURE_COORD_ARRAY;
    default:
        return 0;
    }
}

GLenum TargetOfType(uint32_t uType)
{
    switch (uType)
    {
    case ITexture::TYPE_1D:
        return GL_TEXTURE_1D;
    case ITexture::TYPE_2D:
        return GL_TEXTURE_2D;
    case ITexture::TYPE_3D:
        return GL_TEXTURE_3D;
    case ITexture::TYPE_CUBE:
        return GL_TEXTURE_CUBE_MAP;
    default:
        return 0;
    }
}
} // namespace

// The all-ones offset matches no real offset, so the first enabled SetVertexStream on each stream
// always sees a change and specifies the array.
GLController::GLController()
{
    for (VertexStream& s : m_aStreams)
    {
        s.pBuffer = nullptr;
        s.pOffset = reinterpret_cast<const void*>(~uintptr_t(0));
        s.uName = 0;
        s.bEnabled = false;
    }
}

GLController::~GLController()
{
    m_textureUnits.Free();
    m_lightFlags.Free();
}

// ---- render states ----

void GLController::SetFog(bool bOn)
{
    // An empty range (start equal to end) cannot fog anything, so fog is forced off; this also
    // keeps m_bFog false until SetFogRange gives a real span.
    if (m_fogRange.x == m_fogRange.y)
        bOn = false;
    if (bOn == m_bFog)
        return;
    m_pTechnique = nullptr;
    m_bFog = bOn;
    if (bOn)
    {
        gl.glEnable(GL_FOG);
        gl.glFogf(GL_FOG_START, m_fogRange.x);
        gl.glFogf(GL_FOG_END, m_fogRange.y);
    }
    else
    {
        // Start and end both go to the camera's far distance before disabling, so the range left
        // in OpenGL has no span. SetFog(true) writes the real range again.
        gl.glFogf(GL_FOG_START, m_cameraRange.y);
        gl.glFogf(GL_FOG_END, m_cameraRange.y);
        gl.glDisable(GL_FOG);
    }
}

void GLController::SetDepthWrite(bool bOn)
{
    // A render target without a depth attachment cannot take depth writes; the request is turned
    // off so the cache matches what can actually be written.
    if (bOn && m_pTarget && !m_pTarget->DepthAttached())
        bOn = false;
    if (bOn == m_bDepthWrite)
        return;
    m_pTechnique = nullptr;
    m_bDepthWrite = bOn;
    gl.glDepthMask(bOn ? GL_TRUE : GL_FALSE);
}

void GLController::SetDepthTest(bool bOn)
{
    if (bOn == m_bDepthTest)
        return;
    m_pTechnique = nullptr;
    m_bDepthTest = bOn;
    Toggle(GL_DEPTH_TEST, bOn);
}

void GLController::SetColorWrite(bool bOn)
{
    // The same rule as depth writes: a target with no colour attachment forces colour writes off.
    if (bOn && m_pTarget && !m_pTarget->ColorAttached())
        bOn = false;
    if (bOn == m_bColorWrite)
        return;
    m_pTechnique = nullptr;
    m_bColorWrite = bOn;
    GLboolean b = bOn ? GL_TRUE : GL_FALSE;
    gl.glColorMask(b, b, b, b);
}

void GLController::SetAlphaTest(bool bOn)
{
    if (bOn == m_bAlphaTest)
        return;
    m_pTechnique = nullptr;
    m_bAlphaTest = bOn;
    Toggle(GL_ALPHA_TEST, bOn);
}

void GLController::SetStencilTest(bool bOn)
{
    if (bOn == m_bStencilTest)
        return;
    m_bStencilTest = bOn;
    Toggle(GL_STENCIL_TEST, bOn);
}

void GLController::SetWireframe(bool bOn)
{
    if (bOn == m_bWireframe)
        return;
    m_pTechnique = nullptr;
    m_bWireframe = bOn;
    gl.glPolygonMode(GL_FRONT_AND_BACK, bOn ? GL_LINE : GL_FILL);
}

void GLController::SetLighting(uint32_t uMode)
{
    if (uMode == m_uLighting)
        return;
    m_pTechnique = nullptr;
    // The previous mode is kept because GL_LIGHTING only needs enabling when coming from mode 0;
    // switching between 1 and 2 only changes the two-sided setting.
    uint8_t uPrevious = m_uLighting;
    m_uLighting = uint8_t(uMode);
    if (uMode == 0)
    {
        gl.glDisable(GL_LIGHTING);
        return;
    }
    // Mode 1 is one-sided lighting. Any other non-zero mode is two-sided, for both the fixed
    // pipeline and vertex programs.
    if (uMode == 1)
    {
        gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        gl.glDisable(GL_VERTEX_PROGRAM_TWO_SIDE);
    }
    else
    {
        gl.glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        gl.glEnable(GL_VERTEX_PROGRAM_TWO_SIDE);
    }
    if (uPrevious == 0)
        gl.glEnable(GL_LIGHTING);
}

void GLController::SetBlending(uint32_t uMode)
{
    if (uMode == m_uBlending)
        return;
    m_pTechnique = nullptr;
    m_uBlending = uint8_t(uMode);
    // 1 is alpha blending, 2 additive, 3 darkens by the inverse source colour, 4 multiplies by the
    // destination. Any other non-zero value is recorded but keeps the previous blend function.
    switch (uMode)
    {
    case 0:
        gl.glDisable(GL_BLEND);
        return;
    case 1:
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        gl.glBlendFunc(GL_ONE, GL_ONE);
        break;
    case 3:
        gl.glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
        break;
    case 4:
        gl.glBlendFunc(GL_DST_COLOR, GL_ZERO);
        break;
    default:
        break; // only enables, keeping the blend function in force
    }
    gl.glEnable(GL_BLEND);
}

void GLController::SetCulling(uint32_t uMode)
{
    if (uMode == m_uCulling)
        return;
    m_pTechnique = nullptr;
    m_uCulling = uint8_t(uMode);
    if (uMode == 0)
    {
        gl.glDisable(GL_CULL_FACE);
        return;
    }
    // 1 culls front faces and any other non-zero value culls back faces. SetTechnique's flip turns
    // 1 into 2 and 2 into 1.
    gl.glCullFace(uMode == 1 ? GL_FRONT : GL_BACK);
    gl.glEnable(GL_CULL_FACE);
}

void GLController::SetADT(float fThreshold)
{
    // The threshold is only pushed while alpha testing is on. A change made while it is off stays
    // unrecorded, so the next call after SetAlphaTest(true) still compares against the old value.
    if (!m_bAlphaTest || !Differs(fThreshold, m_fADT))
        return;
    InvalidateMaterial();
    m_fADT = fThreshold;
    gl.glAlphaFunc(GL_GREATER, fThreshold);
}

void GLController::SetThickness(float fThickness)
{
    // Clamped to 1..10 so that, for example, 0.5 becomes 1 and 12 becomes 10; smoothing is
    // switched on only for sizes above 1.
    float t = ClampFloat(fThickness, 1.0f, 10.0f);
    if (t == m_fThickness)
        return;
    m_fThickness = t;
    gl.glPointSize(t);
    gl.glLineWidth(t);
    if (t == 1.0f)
    {
        gl.glDisable(GL_POINT_SMOOTH);
        gl.glDisable(GL_LINE_SMOOTH);
    }
    else
    {
        gl.glEnable(GL_POINT_SMOOTH);
        gl.glEnable(GL_LINE_SMOOTH);
        gl.glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        gl.glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    }
}

void GLController::SetNormalize(bool bOn)
{
    if (bOn == m_bNormalize)
        return;
    m_bNormalize = bOn;
    Toggle(GL_RESCALE_NORMAL, bOn);
}

void GLController::SetDepthOffset(bool bOn)
{
    if (bOn == m_bDepthOffset)
        return;
    m_bDepthOffset = bOn;
    if (bOn)
    {
        gl.glEnable(GL_POLYGON_OFFSET_FILL);
        // Units of -1 pull the filled polygons one depth step toward the viewer, so coplanar
        // overlays win the depth test.
        gl.glPolygonOffset(0.0f, -1.0f);
    }
    else
        gl.glDisable(GL_POLYGON_OFFSET_FILL);
}

void GLController::SetFogRange(const Vector2f& range)
{
    // Written to OpenGL even while fog is off; SetFog(false) overwrites it, and SetFog(true)
    // writes it again.
    m_fogRange = range;
    gl.glFogf(GL_FOG_START, range.x);
    gl.glFogf(GL_FOG_END, range.y);
}

void GLController::SetBackgroundColor(const Color4f& color)
{
    m_background = color;
    const GLfloat af[4] = {color.r, color.g, color.b, color.a};
    gl.glFogfv(GL_FOG_COLOR, af);
}

void GLController::SetDefaultAF(uint32_t uLevel)
{
    m_uDefaultAF = uLevel;
    SetDefaultAnisotropy(uLevel);
}

void GLController::SetColor(const ColorPair& color)
{
    // Plain colours drive the material through GL_COLOR_MATERIAL. SetMaterial turns it off and
    // reloads every material value on the next material.
    if (!m_bColorMaterial)
    {
        m_bColorMaterial = true;
        gl.glEnable(GL_COLOR_MATERIAL);
    }
    // Compared by packed value, so repeating the same colour issues no GL call.
    if (color.packed == m_diffuseCache.packed)
        return;
    InvalidateMaterial();
    m_diffuseCache = color;
    const GLfloat af[4] = {color.r, color.g, color.b, color.a};
    gl.glColor4fv(af);
}

// Comparison indices outside the table come only from a caller's fault; they
// are dropped rather than read past the table.
void GLController::SetDepthFunc(uint32_t uFunction)
{
    if (uFunction < 8)
        gl.glDepthFunc(s_aeCompare[uFunction]);
}

void GLController::SetStencilFunc(uint32_t uFunction, int32_t iReference, uint32_t uMask)
{
    if (uFunction < 8)
        gl.glStencilFunc(s_aeCompare[uFunction], iReference, uMask);
}

void GLController::SetStencilOp(uint32_t uFail, uint32_t uDepthFail, uint32_t uPass)
{
    if (uFail >= 6 || uDepthFail >= 6 || uPass >= 6)
        return;
    gl.glStencilOp(s_aeStencilOp[uFail], s_aeStencilOp[uDepthFail], s_aeStencilOp[uPass]);
}

void GLController::SetTechnique(ITechnique* pTechnique, bool bFlipCulling)
{
    if (!pTechnique)
    {
        m_pTechnique = nullptr;
        return;
    }
    uint32_t uCulling = pTechnique->GetCulling();
    // 3 - u swaps front (1) and back (2) culling for mirrored objects; modes 0 and 3 and above are
    // left unchanged.
    if (bFlipCulling && (uCulling == 1 || uCulling == 2))
        uCulling = 3 - uCulling;
    if (pTechnique == m_pTechnique)
    {
        // Flipped culling belongs to the same technique: it stays current, so
        // objects drawn alternately with and without the flip re-apply nothing else.
        if (uCulling != m_uCulling)
        {
            SetCulling(uCulling);
            // SetCulling has just cleared m_pTechnique, so it is set back to keep the technique
            // current.
            m_pTechnique = pTechnique;
        }
        return;
    }
    // Every setter compares with its own cache. Only the states that really differ from the last
    // technique reach OpenGL.
    SetFog(pTechnique->GetFog());
    SetDepthWrite(pTechnique->GetDepthWrite());
    SetDepthTest(pTechnique->GetDepthTest());
    SetColorWrite(pTechnique->GetColorWrite());
    SetAlphaTest(pTechnique->GetAlphaTest());
    SetWireframe(pTechnique->GetWireframe());
    SetLighting(pTechnique->GetLighting());
    SetBlending(pTechnique->GetBlending());
    SetCulling(uCulling);
    // The material's rendering method depends on the technique, so the material is applied afresh
    // under the new one.
    InvalidateMaterial();
    m_pTechnique = pTechnique;
}

// ---- viewport, camera and matrices ----

Vector2i GLController::GetTargetSize() const
{
    // With no render target the window viewport stands for the size.
    return m_pTarget ? m_pTarget->GetSize() : m_viewport;
}

void GLController::SetViewport(const Vector2i& size)
{
    if (size == m_viewport)
        return;
    m_viewport = size;
    gl.glViewport(0, 0, size.x, size.y);
    // The aspect ratio comes from this size, so the projection must be rebuilt.
    m_bProjectionDirty = true;
}

void GLController::SetCameraOrientation(const Vector3f& position, const Vector3f& direction,
                                        const Vector3f& up)
{
    if (!Differs(position, m_cameraPosition) && !Differs(direction, m_cameraDirection) &&
        !Differs(up, m_cameraUp))
        return;
    m_cameraPosition = position;
    m_cameraDirection = direction;
    m_cameraUp = up;
    m_bViewDirty = true;
}

void GLController::SetCameraRange(const Vector3f& range)
{
    float fFar = range.y;
    // A far distance of 1 or less is ignored, keeping the last near and far. Near is held at
    // far/10000 or more: far 1000 with near 0.01 gives near 0.1, which bounds depth precision.
    if (fFar > 1.0f)
    {
        float fNear = range.x;
        if (fNear < fFar * 0.0001f)
            fNear = fFar * 0.0001f;
        if (Differs(fNear, m_cameraRange.x) || Differs(fFar, m_cameraRange.y))
        {
            m_cameraRange.Set(fNear, fFar);
            m_bProjectionDirty = true;
        }
    }
    // Field of view in degrees, clamped to 1..180; this is checked even when the range is
    // rejected.
    float fFov = ClampFloat(range.z, 1.0f, 180.0f);
    if (Differs(fFov, m_fFieldOfView))
    {
        m_fFieldOfView = fFov;
        m_bProjectionDirty = true;
    }
}

void GLController::UpdateMatrices(bool bLoad)
{
    // Mode 0 draws in target pixels: identity model-view and a 2D orthographic projection of the
    // target size. They are loaded only on request, since nothing here marks them dirty.
    if (m_u3DMode == 0)
    {
        if (!bLoad)
            return;
        Vector2i size = GetTargetSize();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        Matrix44 ortho;
        ortho.SetOrtho2D(float(size.x), float(size.y));
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadMatrixf(ortho.m);
        return;
    }
    // The dirty flags are captured before clearing them, since they also decide which matrices
    // must reach OpenGL.
    bool bViewWasDirty = m_bViewDirty;
    bool bProjectionWasDirty = m_bProjectionDirty;
    if (m_bViewDirty)
    {
        // Any change of view or projection invalidates the cached product and the inverses; the
        // getters rebuild them on demand.
        m_bViewProjectionDirty = true;
        m_bInverseViewDirty = true;
        m_view.SetLookAt(m_cameraPosition, m_cameraDirection, m_cameraUp);
    }
    if (m_bProjectionDirty)
    {
        m_bViewProjectionDirty = true;
        m_bInverseProjectionDirty = true;
        Vector2i size = GetTargetSize();
        // A window of height 0 (minimised) would give an infinite aspect and
        // matrices of NaN that stay in OpenGL: take a square then.
        float fAspect = size.y != 0 ? float(size.x) / float(size.y) : 1.0f;
        m_projection.SetPerspective(m_fFieldOfView, fAspect, m_cameraRange.x, m_cameraRange.y);
    }
    if (bLoad || bProjectionWasDirty)
    {
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadMatrixf(m_projection.m);
    }
    // Ends with GL_MODELVIEW as the matrix mode whenever anything was loaded, because
    // SetWorldMatrix, LoadModelView and ApplyViewMatrix call glLoadMatrixf without selecting a
    // mode.
    if (bLoad || bViewWasDirty)
    {
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadMatrixf(m_view.m);
        m_bModelViewIsView = true;
    }
    else if (bProjectionWasDirty)
        gl.glMatrixMode(GL_MODELVIEW);
    m_bViewDirty = false;
    m_bProjectionDirty = false;
}

void GLController::Set3DMode(uint32_t uMode)
{
    if (uMode != m_u3DMode)
    {
        m_u3DMode = uMode;
        // Leaving mode 0 is not special-cased; entering it disables stream 2.
        if (uMode == 0)
            SetVertexStream(2, nullptr, nullptr, 0, 0, 0);
    }
    // Always loads, even with no mode change, so calling it re-establishes both GL matrices.
    UpdateMatrices(true);
}

// Brings the matrix up to date without loading it into OpenGL.
const Matrix44& GLController::GetViewMatrix()
{
    UpdateMatrices(false);
    return m_view;
}

const Matrix44& GLController::GetProjectionMatrix()
{
    UpdateMatrices(false);
    return m_projection;
}

const Matrix44& GLController::GetViewProjectionMatrix()
{
    UpdateMatrices(false);
    if (m_bViewProjectionDirty)
    {
        m_bViewProjectionDirty = false;
        m_bInverseViewProjectionDirty = true;
        // The product is rebuilt only when view or projection changed. Its inverse is then marked
        // dirty for GetInverseViewProjectionMatrix.
        m_view.Multiply(m_projection, m_viewProjection);
    }
    return m_viewProjection;
}

const Matrix44& GLController::GetInverseViewMatrix()
{
    const Matrix44& view = GetViewMatrix();
    if (m_bInverseViewDirty)
    {
        m_bInverseViewDirty = false;
        m_inverseView = view;
        // The view is a rotation with a translation, so the cheaper affine inverse is used; the
        // projection and the product need the general Invert.
        m_inverseView.InvertAffine();
    }
    return m_inverseView;
}

const Matrix44& GLController::GetInverseProjectionMatrix()
{
    const Matrix44& projection = GetProjectionMatrix();
    if (m_bInverseProjectionDirty)
    {
        m_bInverseProjectionDirty = false;
        m_inverseProjection = projection;
        m_inverseProjection.Invert();
    }
    return m_inverseProjection;
}

const Matrix44& GLController::GetInverseViewProjectionMatrix()
{
    const Matrix44& viewProjection = GetViewProjectionMatrix();
    if (m_bInverseViewProjectionDirty)
    {
        m_bInverseViewProjectionDirty = false;
        m_inverseViewProjection = viewProjection;
        m_inverseViewProjection.Invert();
    }
    return m_inverseViewProjection;
}

void GLController::SetWorldMatrix(const Matrix44& world)
{
    // Both flags are cleared so ApplyViewMatrix later restores the plain view and an identity
    // world.
    m_bModelViewIsView = false;
    m_bWorldIsIdentity = false;
    m_world = world;
    Matrix43 view, object, modelView;
    // Only the view and world taken from the stored matrices are combined. The view must already
    // be current (UpdateMatrices) or the product uses a stale view.
    for (int i = 0; i < 16; ++i)
    {
        view.m[i] = m_view.m[i];
        object.m[i] = world.m[i];
    }
    object.Multiply(view, modelView);
    // Replaces the current matrix, which UpdateMatrices has left as the model-view.
    gl.glLoadMatrixf(modelView.m);
}

void GLController::LoadModelView(const Matrix44& modelView)
{
    m_bModelViewIsView = false;
    gl.glLoadMatrixf(modelView.m);
}

void GLController::ApplyViewMatrix()
{
    // Resetting the world and reloading the view are each skipped when already in place, so
    // repeated calls cost no GL traffic.
    if (!m_bWorldIsIdentity)
    {
        m_world.SetIdentity();
        m_bWorldIsIdentity = true;
    }
    if (!m_bModelViewIsView)
    {
        gl.glLoadMatrixf(m_view.m);
        m_bModelViewIsView = true;
    }
}

void GLController::SetRenderTarget(IRenderTarget* pTarget)
{
    if (pTarget == m_pTarget)
        return;
    if (pTarget)
    {
        // The viewport and projection change only when the sizes differ. Switching between two
        // targets of the same size keeps the projection.
        Vector2i oldSize = m_pTarget ? m_pTarget->GetSize() : m_viewport;
        Vector2i newSize = pTarget->GetSize();
        pTarget->Bind();
        if (newSize != oldSize)
        {
            gl.glViewport(0, 0, newSize.x, newSize.y);
            m_bProjectionDirty = true;
        }
    }
    else
    {
        // Reached only while a target is bound, because a null-to-null call returns at the start.
        m_pTarget->Unbind();
        // Going back to the window restores its own viewport m_viewport, which SetRenderTarget
        // never overwrites.
        if (m_viewport != m_pTarget->GetSize())
        {
            gl.glViewport(0, 0, m_viewport.x, m_viewport.y);
            m_bProjectionDirty = true;
        }
    }
    m_pTarget = pTarget;
}

void GLController::ForgetResources()
{
    // Unbinding the target and shader first leaves OpenGL on the window framebuffer with no
    // program before objects are deleted.
    SetRenderTarget(nullptr);
    SetShader(nullptr, false);
    // Textures and buffers are deleted next: no unit or stream may keep one,
    // lest a new one made at the same address under a reused name be taken
    // for it. A disabled stream is specified afresh when enabled again.
    for (uint32_t u = 0; u < m_textureUnits.Count(); ++u)
        SetTexture(u, nullptr);
    // All sixteen streams are disabled and lose their buffer pointers.
    for (uint32_t u = 0; u < 16; ++u)
        SetVertexStream(u, nullptr, nullptr, 0, 0, 0);
    m_pTechnique = nullptr;
    InvalidateMaterial();
}

// ---- textures, shaders, materials and lights ----

uint32_t GLController::GetTextureUnitCount()
{
    // Made lazily with a single empty unit, so the count is never 0 and loops over units may start
    // at count - 1.
    if (m_textureUnits.IsEmpty())
    {
        m_textureUnits.Resize(1);
        m_textureUnits[0].uTarget = 0;
        m_textureUnits[0].pTexture = nullptr;
        m_textureUnits[0].uName = 0;
    }
    return m_textureUnits.Count();
}

bool GLController::ActivateTextureUnit(uint32_t uUnit)
{
    // Without the multitexture entry points there is nothing to switch: the call reports success
    // and everything works on the one unit.
    if (!gl.glActiveTextureARB || !gl.glClientActiveTextureARB)
        return true;
    if (uUnit >= GetTextureUnitCount())
        return false;
    // Holds the GL enum (GL_TEXTURE0 + unit), not the index, and is switched only on change.
    if (GL_TEXTURE0 + uUnit != m_uActiveTextureUnit)
    {
        m_uActiveTextureUnit = GL_TEXTURE0 + uUnit;
        gl.glActiveTextureARB(m_uActiveTextureUnit);
    }
    return true;
}

void GLController::SetTexture(uint32_t uUnit, ITexture* pTexture)
{
    if (uUnit >= GetTextureUnitCount())
        return;
    InvalidateMaterial();
    // An invalid texture or an unknown type gives target 0, which is treated as clearing the unit.
    GLenum eTarget = pTexture && pTexture->IsValid() ? TargetOfType(pTexture->GetType()) : 0;
    TextureUnit& unit = m_textureUnits[uUnit];
    // Same target: the unit stays enabled and at most the binding changes. A different target
    // first unbinds and disables the old one, then enables the new one.
    if (unit.uTarget == eTarget)
    {
        if (eTarget == 0 || !ActivateTextureUnit(uUnit))
            return;
        // The same texture may have been released or reloaded under a new
        // name since it was bound: its name decides, not the pointer.
        bool bSame = unit.pTexture == pTexture;
        unit.pTexture = pTexture;
        // Prepare supplies the current GL name, which may differ from the name recorded when the
        // texture was bound.
        uint32_t uName = pTexture->Prepare();
        if (!bSame || uName != unit.uName)
        {
            unit.uName = uName;
            gl.glBindTexture(eTarget, uName);
        }
        return;
    }
    if (!ActivateTextureUnit(uUnit))
        return;
    if (unit.uTarget != 0)
    {
        gl.glBindTexture(unit.uTarget, 0);
        gl.glDisable(unit.uTarget);
        unit.uTarget = 0;
        unit.pTexture = nullptr;
        unit.uName = 0;
    }
    if (eTarget != 0)
    {
        unit.pTexture = pTexture;
        unit.uTarget = eTarget;
        gl.glEnable(eTarget);
        unit.uName = pTexture->Prepare();
        gl.glBindTexture(eTarget, unit.uName);
    }
    else if (uUnit < 8 && m_aStreams[8 + uUnit].bEnabled)
        SetVertexStream(8 + uUnit, nullptr, nullptr, 0, 0, 0);
}

// Called after another piece of code has bound uName to uTarget on the active unit, for example
// during a texture upload, so the unit's recorded binding holds again.
void GLController::RestoreTextureBinding(uint32_t uTarget, const ITexture* pBound, uint32_t uName)
{
    // Unit 0 until one was selected: OpenGL starts there.
    uint32_t uUnit = m_uActiveTextureUnit >= GL_TEXTURE0 ? m_uActiveTextureUnit - GL_TEXTURE0 : 0;
    if (uUnit >= GetTextureUnitCount())
        return;
    TextureUnit& unit = m_textureUnits[uUnit];
    // A target the unit does not draw with is bound afresh when it is enabled.
    if (unit.uTarget != uTarget)
        return;
    // When the bound texture is the unit's own, the new name is simply recorded; otherwise the
    // unit's own texture is bound back.
    if (unit.pTexture == pBound)
        unit.uName = uName;
    else
        gl.glBindTexture(uTarget, unit.uName);
}

bool GLController::SetTexture(ITexture* pTexture)
{
    // Clears units from the top down to unit 1, then puts the texture on unit 0. Unit count 1
    // skips the loop.
    for (uint32_t u = GetTextureUnitCount() - 1; u >= 1; --u)
        SetTexture(u, nullptr);
    SetTexture(0u, pTexture);
    InvalidateMaterial();
    return pTexture && pTexture->IsValid();
}

uint32_t GLController::SetShader(IShader* pShader, bool bFlag)
{
    if (pShader)
    {
        InvalidateMaterial();
        m_pShader = pShader;
        // The shader is told how many lights are enabled. Its return value is passed straight to
        // the caller.
        return pShader->Bind(m_uActiveLights, bFlag);
    }
    if (m_pShader)
    {
        m_pShader->Unbind();
        m_pShader = nullptr;
        InvalidateMaterial();
    }
    return 0;
}

bool GLController::SetMaterial(IMaterial* pMaterial)
{
    if (pMaterial == m_pMaterial)
        return true;
    IMaterial::RenderingMethod* pMethod =
        pMaterial && m_pTechnique ? pMaterial->FindRenderingMethod(m_pTechnique) : nullptr;
    if (!pMethod)
    {
        for (uint32_t u = GetTextureUnitCount(); u-- > 0;)
            SetTexture(u, nullptr);
        // Fallback: no textures, alpha threshold 1/255 (drops only fully transparent pixels), no
        // shader and white colour. m_pMaterial is left unset here.
        SetADT(1.0f / 255.0f);
        SetShader(nullptr, false);
        SetColor(ColorPair(Color4f(1, 1, 1, 1)));
        return false;
    }
    const ColorPair& diffuse = pMaterial->GetDiffuse();
    const ColorPair& specular = pMaterial->GetSpecular();
    float fGlow = pMaterial->GetGlow();
    // Specular alpha maps to shininess 1..128: alpha 0.5 gives 64 and alpha 0 gives 1.
    int32_t iShininess = RoundToInt(specular.a * 128.0f);
    iShininess = iShininess < 1 ? 1 : iShininess > 128 ? 128 : iShininess;
    const GLfloat afDiffuse[4] = {diffuse.r, diffuse.g, diffuse.b, diffuse.a};
    const GLfloat afSpecular[4] = {specular.r, specular.g, specular.b, specular.a};
    // Emission is the diffuse colour scaled by glow, with glow itself as alpha: diffuse (1, 0.5,
    // 0) and glow 0.2 give (0.2, 0.1, 0, 0.2).
    const GLfloat afEmission[4] = {diffuse.r * fGlow, diffuse.g * fGlow, diffuse.b * fGlow, fGlow};
    // Coming from plain colours, the cached values say nothing about the GL material, so all four
    // values are written and the caches reset.
    if (m_bColorMaterial)
    {
        m_bColorMaterial = false;
        gl.glDisable(GL_COLOR_MATERIAL);
        m_diffuseCache = diffuse;
        m_specularCache = specular;
        m_fGlowCache = fGlow;
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afDiffuse);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);
        gl.glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, iShininess);
    }
    else
    {
        // Emission depends on diffuse, so a diffuse change rewrites both. A glow change alone
        // rewrites only emission.
        if (diffuse.packed != m_diffuseCache.packed)
        {
            m_diffuseCache = diffuse;
            m_fGlowCache = fGlow;
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, afDiffuse);
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);
        }
        else if (Differs(fGlow, m_fGlowCache))
        {
            m_fGlowCache = fGlow;
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, afEmission);
        }
        if (specular.packed != m_specularCache.packed)
        {
            m_specularCache = specular;
            gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, afSpecular);
            gl.glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, iShininess);
        }
    }
    // The threshold scales with the material's alpha: alpha 0.5 and ADT 0.2 give 0.1. It takes
    // effect only while alpha testing is on.
    SetADT(diffuse.a * pMaterial->GetADT());
    {
        Array<ITexture const*>& textures = pMethod->textures;
        // The method's texture list is held locked while read, so it cannot change during the
        // loop.
        SpinGuard guard(textures.LockWordRef());
        uint32_t uUnits = GetTextureUnitCount();
        uint32_t n = textures.Count() < uUnits ? textures.Count() : uUnits;
        // Top down: textures beyond the list or beyond the unit count are cleared, and list
        // entries past the unit count are ignored.
        for (uint32_t u = uUnits; u-- > 0;)
            SetTexture(u, u < n ? const_cast<ITexture*>(textures[u]) : nullptr);
    }
    SetShader(pMethod->pShader, false);
    m_pMaterial = pMaterial;
    return true;
}

void GLController::SetLight(uint32_t uIndex, ILight* pLight)
{
    // The flags are sized lazily to the driver's light count, known only after the capability
    // check. Before then every index is out of range and ignored.
    const uint32_t uMaxLights = GLState().caps.uMaxLights;
    if (m_lightFlags.IsEmpty() && uMaxLights > 0)
    {
        m_lightFlags.Resize(uMaxLights);
        for (bool& b : m_lightFlags)
            b = false;
    }
    if (uIndex >= m_lightFlags.Count())
        return;
    GLenum eLight = GL_LIGHT0 + uIndex;
    if (!pLight)
    {
        if (m_lightFlags[uIndex])
        {
            // The active count is changed only on a real switch, so it always equals the number of
            // flags set; SetShader passes it to the shader.
            --m_uActiveLights;
            m_lightFlags[uIndex] = false;
            gl.glDisable(eLight);
        }
        return;
    }
    if (!m_lightFlags[uIndex])
    {
        ++m_uActiveLights;
        m_lightFlags[uIndex] = true;
        gl.glEnable(eLight);
    }
    // A light with attenuation is a point light (w = 1); one without is directional (w = 0).
    if (const Vector3f* pAttenuation = pLight->GetAttenuation())
    {
        Vector3f p = *pLight->GetPosition();
        // In mode 0 the position is passed through the view matrix before reaching OpenGL.
        if (m_u3DMode == 0)
            p = p * GetViewMatrix();
        const GLfloat afPosition[4] = {p.x, p.y, p.z, 1.0f};
        gl.glLightfv(eLight, GL_POSITION, afPosition);
        // No light of this engine carries a spot cone (GetSpot is always null).
        gl.glLightf(eLight, GL_SPOT_CUTOFF, 180.0f);
        gl.glLightf(eLight, GL_CONSTANT_ATTENUATION, pAttenuation->x);
        gl.glLightf(eLight, GL_LINEAR_ATTENUATION, pAttenuation->y);
        gl.glLightf(eLight, GL_QUADRATIC_ATTENUATION, pAttenuation->z);
    }
    else
    {
        Vector3f d = *pLight->GetDirection();
        if (m_u3DMode == 0)
        {
            const float* m = GetViewMatrix().m;
            // Directions use only the 3x3 part of the view matrix, so translation does not move
            // them.
            d = Vector3f(m[0] * d.x + m[4] * d.y + m[8] * d.z, m[1] * d.x + m[5] * d.y + m[9] * d.z,
                         m[2] * d.x + m[6] * d.y + m[10] * d.z);
        }
        // OpenGL takes the direction toward the light, so the light's travel direction is negated.
        const GLfloat afPosition[4] = {-d.x, -d.y, -d.z, 0.0f};
        gl.glLightfv(eLight, GL_POSITION, afPosition);
    }
    const Color4f* apColors[3] = {pLight->GetAmbient(), pLight->GetDiffuse(), pLight->GetSpecular()};
    const GLenum aeNames[3] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR};
    for (int i = 0; i < 3; ++i)
    {
        const GLfloat af[4] = {apColors[i]->r, apColors[i]->g, apColors[i]->b, apColors[i]->a};
        gl.glLightfv(eLight, aeNames[i], af);
    }
}

// ---- vertex streams and draws ----

void GLController::BindBuffer(IVBO* pBuffer, uint32_t uKind)
{
    // A buffer binds to its own type; without one, the name 0 unbinds the kind the caller gives.
    if (pBuffer)
        BindBufferObject(pBuffer->GetHandle(), pBuffer->GetType());
    else
        BindBufferObject(0, uKind);
}

void GLController::SetVertexStream(uint32_t uAttribute, IVBO* pBuffer, const void* pOffset, uint32_t uType,
                                   uint32_t uSize, uint32_t uStride)
{
    if (uAttribute >= 16)
        return;
    VertexStream& s = m_aStreams[uAttribute];
    GLenum eArray = FixedArray(uAttribute);
    // No offset and no usable buffer means the stream is off; only a stream that is on issues a
    // disable.
    if (!pOffset && (!pBuffer || !pBuffer->IsValid()))
    {
        if (s.bEnabled)
        {
            s.bEnabled = false;
            if (eArray)
                gl.glDisableClientState(eArray);
            else if (gl.glDisableVertexAttribArrayARB)
                gl.glDisableVertexAttribArrayARB(uAttribute);
        }
        return;
    }
    bool bChanged;
    // Enabling always counts as a change, so the pointer is specified afresh even when buffer and
    // offset are unchanged.
    if (!s.bEnabled)
    {
        if (eArray)
            gl.glEnableClientState(eArray);
        else if (gl.glEnableVertexAttribArrayARB && gl.glVertexAttribPointerARB)
            gl.glEnableVertexAttribArrayARB(uAttribute);
        else
            return;
        bChanged = true;
    }
    else
        // A buffer given a new OpenGL name (released and filled again) is
        // the same object but must be bound again.
        bChanged = pBuffer != s.pBuffer || pOffset != s.pOffset ||
                   (GLState().caps.bBufferObjects && pBuffer && pBuffer->GetHandle() != s.uName);
    if (!bChanged)
        return;
    s.bEnabled = true;
    // With buffer objects the offset stays relative to the bound buffer. Without them it is added
    // to the buffer's client memory: data at 0x1000 and offset 12 give 0x100C.
    if (GLState().caps.bBufferObjects)
    {
        s.pBuffer = pBuffer;
        s.uName = pBuffer ? pBuffer->GetHandle() : 0;
        BindBuffer(pBuffer, IVBO::KIND_VERTEX);
    }
    else if (pBuffer && pBuffer->IsValid())
    {
        const void* pData = nullptr;
        pBuffer->GetData(pData);
        pOffset = static_cast<const char*>(pData) + reinterpret_cast<uintptr_t>(pOffset);
    }
    s.pOffset = pOffset;
    // Indices 0, 2, 3 and 8 use the fixed-function pointer calls; every other index uses the
    // generic attribute pointer, not normalised.
    switch (uAttribute)
    {
    case 0:
        gl.glVertexPointer(uSize, uType, uStride, pOffset);
        break;
    case 2:
        gl.glNormalPointer(uType, uStride, pOffset);
        break;
    case 3:
        gl.glColorPointer(uSize, uType, uStride, pOffset);
        break;
    case 8:
        gl.glTexCoordPointer(uSize, uType, uStride, pOffset);
        break;
    default:
        gl.glVertexAttribPointerARB(uAttribute, uSize, uType, GL_FALSE, uStride, pOffset);
        break;
    }
}

void GLController::PrimitiveInfo(uint32_t uPrimitive, uint32_t n, uint32_t& uMode, uint32_t& uPrimitives)
{
    static const GLenum s_aeModes[8] = {GL_LINES,        GL_LINE_STRIP, GL_TRIANGLES,  GL_TRIANGLE_STRIP,
                                        GL_TRIANGLE_FAN, GL_QUADS,      GL_QUAD_STRIP, GL_POINTS};
    // An index of 8 or more gives mode 0 and zero primitives, so the draw calls skip it.
    uMode = uPrimitive < 8 ? s_aeModes[uPrimitive] : 0;
    switch (uPrimitive)
    {
    // Lines pair vertices (5 give 2); a line strip of n gives n - 1; triangles take n / 3.
    case 0:
        uPrimitives = n / 2;
        break;
    case 1:
        uPrimitives = n > 0 ? n - 1 : 0;
        break;
    case 2:
        uPrimitives = n / 3;
        break;
    case 3:
    case 4:
    case 6:
        // Strips and fans share the first two vertices: 5 vertices of a triangle strip give 3
        // triangles, and fewer than 2 give none.
        uPrimitives = n >= 2 ? n - 2 : 0;
        break;
    case 5:
        uPrimitives = n / 2;
        break;
    case 7:
        uPrimitives = n;
        break;
    default:
        uPrimitives = 0;
        break;
    }
}

uint32_t GLController::DrawArrays(uint32_t uPrimitive, uint32_t uCount)
{
    uint32_t uMode, uPrimitives;
    PrimitiveInfo(uPrimitive, uCount, uMode, uPrimitives);
    // A count too small for one primitive draws nothing and reports 0.
    if (uPrimitives == 0)
        return 0;
    gl.glDrawArrays(uMode, 0, uCount);
    return uPrimitives;
}

uint32_t GLController::DrawIndexed(const uint16_t* pIndices, uint32_t uPrimitive, uint32_t uCount)
{
    uint32_t uMode, uPrimitives;
    PrimitiveInfo(uPrimitive, uCount, uMode, uPrimitives);
    if (uPrimitives == 0)
        return 0;
    // The element buffer is unbound so pIndices is read as client memory, not as an offset into a
    // bound buffer.
    if (GLState().caps.bBufferObjects)
        BindBuffer(nullptr, IVBO::KIND_INDEX);
    gl.glDrawElements(uMode, uCount, GL_UNSIGNED_SHORT, pIndices);
    return uPrimitives;
}

uint32_t GLController::DrawIndexed(IVBO* pIndices, uint32_t uPrimitive, uint32_t uCount)
{
    uint32_t uMode, uPrimitives;
    PrimitiveInfo(uPrimitive, uCount, uMode, uPrimitives);
    // Without indices OpenGL would read from address 0.
    if (uPrimitives == 0 || !pIndices || !pIndices->IsValid())
        return 0;
    // With buffer objects the pointer stays null, meaning offset 0 into the just-bound index
    // buffer; without them it is the buffer's client data.
    const void* pPointer = nullptr;
    if (GLState().caps.bBufferObjects)
        BindBuffer(pIndices, IVBO::KIND_INDEX);
    else if (!pIndices->GetData(pPointer) || !pPointer)
        return 0;
    gl.glDrawElements(uMode, uCount, GL_UNSIGNED_SHORT, pPointer);
    return uPrimitives;
}
} // namespace Nx
