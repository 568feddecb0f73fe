/*
 * Implements the OpenGL graphics back end. It keeps named resources (techniques, materials,
 * textures, shaders and fonts) and unnamed buffers and render targets in lists guarded by spin
 * locks. It sets the fixed-function defaults of a fresh context, draws helper geometry, and loads
 * and saves the settings tree. It can also keep a finished frame in a texture held in the
 * per-context GLState, so that PresentKeptFrame puts the same picture back when nothing that would
 * change it has happened since KeepFrame. The picture is blitted through a framebuffer object
 * where the driver allows this, and drawn as a textured quad otherwise. Initialize must run first:
 * until it sets the thread id, ReleaseResources does nothing and KeepFrame and LoadSettings return
 * false.
 */
#include "gl/NxGLGraphics.h"

#include "basic/NxLog.h"
#include "basic/NxMath.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "font/NxFontFiles.h"
#include "font/NxIFont.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGLFBO.h"
#include "gl/NxGLMaterial.h"
#include "gl/NxGLShader.h"
#include "gl/NxGLTechnique.h"
#include "gl/NxGLTexture.h"
#include "gl/NxGLVBO.h"
#include "gl/NxGlApi.h"
#include "render/NxIRenderTarget.h"
#include "render/NxVertexTypes.h"

#include "platform/KeyFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Nx
{
// GetShader pairs entry i of this table with entry i of its provider table, so the two must keep
// the same order and length.
const char* const GLGraphics::s_apcAutomaticUniforms[AUTOMATIC_UNIFORM_COUNT] = {
    "Nx_timeFactor",         "Nx_worldEyePosition",          "Nx_pixelSize",
    "Nx_clipRange",          "Nx_projectionMatrix",          "Nx_inverseViewMatrix",
    "Nx_inverseProjMatrix",  "Nx_inverseViewRotationMatrix", "Nx_worldTransformMatrix",
    "Nx_worldRotationMatrix"};

namespace
{
// Eight corners of three floats each; DrawSkybox reads them with a stride of 12 bytes.
const float s_afSkyboxCorners[24] = {10,  10, 10, 10,  10, -10, 10,  -10, 10, 10,  -10, -10,
                                     -10, 10, 10, -10, 10, -10, -10, -10, 10, -10, -10, -10};
// The 36 indices DrawSkybox draws from those corners; it reports one primitive for every three, so
// 12.
const uint16_t s_auSkyboxIndices[36] = {0, 1, 3, 0, 3, 2, 4, 7, 5, 4, 6, 7, 0, 2, 6, 0, 6, 4,
                                        1, 7, 3, 1, 5, 7, 0, 5, 1, 0, 4, 5, 2, 3, 7, 2, 7, 6};

// Fills a uniform with n floats.
void SetFloats(UniformValue& value, const float* pf, uint8_t n)
{
    // The payload must hold at least n floats. The float count doubles as the value's type, so
    // callers pass 1, 2, 3, 4, 9 or 16 to match the shape they fill.
    std::memcpy(value.afPayload, pf, n * sizeof(float));
    value.uType = n;
}

// Whether the extension string names pcName as a whole word; a miss is not
// logged (the caller has a fallback).
bool ListsExtension(const char* pcName)
{
    // The list is read from the driver once per context and cached in GLState. A null reply is
    // stored as empty, so the driver is asked again on the next call.
    String& sList = GLState().sExtensions;
    if (sList.IsEmpty())
    {
        const GLubyte* pcRead = gl.glGetString(GL_EXTENSIONS);
        sList = pcRead ? reinterpret_cast<const char*>(pcRead) : "";
    }
    const size_t uLength = std::strlen(pcName);
    // strstr alone would also match a name that is the start or end of a longer one. A hit counts
    // only with the list start or a space before it and a space or the end after it; otherwise the
    // search goes on past the hit.
    for (const char* pc = sList.c_str(); (pc = std::strstr(pc, pcName)) != nullptr; pc += uLength)
        if ((pc == sList.c_str() || pc[-1] == ' ') && (pc[uLength] == ' ' || pc[uLength] == 0))
            return true;
    return false;
}

// What a blit between the window and the kept picture sets aside and puts
// back as it was: the framebuffer bindings, and the scissor test, the colour
// mask and the sRGB write switch, none of which may change what is copied.
class KeptFrameBlitState
{
public:
    // Records everything first, then switches off only what was on, so the destructor undoes
    // exactly what changed.
    explicit KeptFrameBlitState(const GLContextState& state)
    {
        gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &m_iRead);
        gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &m_iDraw);
        m_bScissor = gl.glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
        // The sRGB switch is only queried, and so only restored, when AttachKeptFrame found one of
        // the two sRGB extensions.
        m_bSrgb = state.bKeptFrameSrgbSwitch && gl.glIsEnabled(GL_FRAMEBUFFER_SRGB_EXT) != GL_FALSE;
        gl.glGetIntegerv(GL_COLOR_WRITEMASK, m_aiMask);
        // A mask such as {1,1,1,0} counts as masked: all four channels are written during the copy
        // and the old mask goes back afterwards.
        m_bMasked = !m_aiMask[0] || !m_aiMask[1] || !m_aiMask[2] || !m_aiMask[3];
        if (m_bScissor)
            gl.glDisable(GL_SCISSOR_TEST);
        if (m_bSrgb)
            gl.glDisable(GL_FRAMEBUFFER_SRGB_EXT);
        if (m_bMasked)
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // Both bindings are restored unconditionally, because every copy that runs inside this scope
    // rebinds the read and draw framebuffers.
    ~KeptFrameBlitState()
    {
        gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(m_iRead));
        gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GLuint(m_iDraw));
        if (m_bScissor)
            gl.glEnable(GL_SCISSOR_TEST);
        if (m_bSrgb)
            gl.glEnable(GL_FRAMEBUFFER_SRGB_EXT);
        if (m_bMasked)
            gl.glColorMask(GLboolean(m_aiMask[0] != 0), GLboolean(m_aiMask[1] != 0),
                           GLboolean(m_aiMask[2] != 0), GLboolean(m_aiMask[3] != 0));
    }
    // Copying is barred, because a copy would restore the same state a second time.
    KeptFrameBlitState(const KeptFrameBlitState&) = delete;
    KeptFrameBlitState& operator=(const KeptFrameBlitState&) = delete;

private:
    GLint m_iRead = 0;
    GLint m_iDraw = 0;
    bool m_bScissor = false;
    bool m_bSrgb = false;
    bool m_bMasked = false;
    // All-on, so that it agrees with m_bMasked being false.
    GLint m_aiMask[4] = {1, 1, 1, 1};
};

// Copies the lower left corner of one framebuffer to the other, upside down:
// the picture kept turned over is turned back by the copy that presents it.
// A driver that holds the window's rows top first (Mesa) then copies rows as
// plain memory both ways, where a straight copy would draw each pixel.
void CopyTurned(GLuint uFrom, GLuint uTo, const Vector2i& size)
{
    gl.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, uFrom);
    gl.glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, uTo);
    // The destination rows run from size.y down to 0. For a 640×480 viewport, source row 0 lands
    // on row 479 and row 479 on row 0. The same call is used in both directions, so keeping and
    // presenting together give the original orientation.
    gl.glBlitFramebufferEXT(0, 0, size.x, size.y, 0, size.y, size.x, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Gives the bound kept texture storage of uSide and a framebuffer object of
// its own, which blits copy to and from the window: only where the driver
// blits, the window has one sample a pixel and the object is complete with
// channels no narrower than the window's. Any doubt leaves no object (false)
// and the texture to be drawn as a quad. The capability level does not stand
// in the way: the picture is the same either way.
bool AttachKeptFrame(GLContextState& state, uint32_t uSide)
{
    // All three are needed. If any is missing, nothing is allocated here and KeepFrame gives the
    // texture sized RGBA8 storage itself.
    if (!ListsExtension("GL_EXT_framebuffer_object") || !ListsExtension("GL_EXT_framebuffer_blit") ||
        !GlLoadFramebufferBlit())
        return false;
    // Stored in state so that KeptFrameBlitState knows whether the sRGB switch may be queried and
    // touched.
    state.bKeptFrameSrgbSwitch =
        ListsExtension("GL_ARB_framebuffer_sRGB") || ListsExtension("GL_EXT_framebuffer_sRGB");
    // Unsized, with pixels in the window's byte order: the driver may then
    // store it as the window is stored (Mesa does), which lets the copies be
    // plain memory. The channel sizes it took are checked below.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(uSide), GLsizei(uSide), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                    nullptr);
    bool bUsable = false;
    {
        // The scope restores the caller's bindings at its closing brace, before a failed object is
        // deleted below.
        KeptFrameBlitState kept(state);
        // With framebuffer 0 bound, the channel-bit queries describe the window.
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        const GLenum aeChannels[4] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS};
        int32_t aiWindow[4];
        for (int i = 0; i < 4; ++i)
            aiWindow[i] = GetGLInteger(aeChannels[i]);
        // A window with sample buffers leaves bUsable false, so an object made earlier is deleted
        // below.
        if (GetGLInteger(GL_SAMPLE_BUFFERS) == 0)
        {
            // The name is made once per context and reused each time the texture grows.
            if (!state.uKeptFrameFramebuffer)
            {
                GLuint uName = 0;
                gl.glGenFramebuffersEXT(1, &uName);
                state.uKeptFrameFramebuffer = uName;
            }
            gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, state.uKeptFrameFramebuffer);
            gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                         state.uKeptFrameTexture, 0);
            bUsable = gl.glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
            // These queries now describe the kept object. For example, a window of 8,8,8,8 bits
            // against a texture that got 8,8,8,0 fails on alpha.
            for (int i = 0; i < 4; ++i)
                bUsable = bUsable && GetGLInteger(aeChannels[i]) >= aiWindow[i];
        }
    }
    // A zero framebuffer name in state is what sends KeepFrame and PresentKeptFrame down the quad
    // path, so every failure leaves it zero.
    if (!bUsable && state.uKeptFrameFramebuffer)
    {
        GLuint uName = state.uKeptFrameFramebuffer;
        gl.glDeleteFramebuffersEXT(1, &uName);
        state.uKeptFrameFramebuffer = 0;
    }
    return bUsable;
}

// Deletes the first entry equal to p and leaves a null hole for PlaceIn to reuse, so the positions
// of other entries stay the same. If p is not in the list, nothing is deleted and false is
// returned.
template <typename T, typename Array> bool ReleaseFrom(Array& list, T* p)
{
    SpinGuard guard(list.LockWordRef());
    for (T*& pEntry : list)
        if (pEntry == p)
        {
            delete pEntry;
            pEntry = nullptr;
            return true;
        }
    return false;
}

// The first empty entry, else a new one at the end.
template <typename T, typename Array> T* PlaceIn(Array& list, T* p)
{
    // The lock is held across both the scan and the push, so two callers cannot claim the same
    // hole.
    SpinGuard guard(list.LockWordRef());
    for (T*& pEntry : list)
        if (!pEntry)
            return pEntry = p;
    list.Push(p);
    return p;
}
} // namespace

GLGraphics::GLGraphics() {}

GLGraphics::~GLGraphics()
{
    ReleaseResources();
    // Unlike ReleaseResources, the destructor ends every list whether or not
    // Initialize ran.
    m_pSkyboxVertices = m_pSkyboxIndices = nullptr;
    m_fonts.Release();
    m_shaders.Release();
    m_textures.Release();
    m_materials.Release();
    m_techniques.Release();
    // Callbacks still queued run once here, before their list is freed.
    RunFrameCallbacks();
    m_frameCallbacks.Free();
    m_renderTargets.Release();
    m_bufferObjects.Release();
    m_clientBuffers.Release();
}

IShader* GLGraphics::NewShader(const String& sName)
{
    return new GLShader(sName);
}

IFont* GLGraphics::NewFont(const String& sName)
{
    return CreateFont(sName, this);
}

IRenderTarget* GLGraphics::NewRenderTarget()
{
    return new GLFBO(this);
}

// ---- initialisation and the frame ----

float GLGraphics::ReadCapabilityLevel(const std::string& sPath)
{
    plat::KeyFile settings;
    std::string sText;
    // A missing file or key gives 1.0 without a warning.
    if (!settings.Load(sPath) || !settings.GetText("GraphicsLevel", sText))
        return 1.0f;
    char* pcEnd = nullptr;
    float fLevel = std::strtof(sText.c_str(), &pcEnd);
    // "1.5" gives 1.5. "1.5x" leaves pcEnd on the x and is refused. "2.5" fails the range test,
    // and so does "nan", because NaN fails every comparison. For empty text, strtof parses nothing
    // and pcEnd points at the terminator, which is why emptiness is tested on its own.
    if (sText.empty() || *pcEnd || !(fLevel >= 1.0f && fLevel <= 2.0f))
    {
        LogPrintf("[WARNING] %s: GraphicsLevel '%s' is not a level from 1.0 to 2.0; 1.0 is used\n",
                  sPath.c_str(), sText.c_str());
        return 1.0f;
    }
    return fLevel;
}

bool GLGraphics::Initialize()
{
    // A context of its own (another window) is checked even when this object
    // is initialised already; a context checked once is not checked again.
    CheckCapabilities(m_fLevel);
    // Everything below runs once per object; a later call returns here after the capability check.
    if (m_uThread)
        return true;
    // A thread id of zero would read as "not initialised", so 1 is used in its place.
    m_uThread = GetThreadId();
    if (!m_uThread)
        m_uThread = 1;
    // Defaults for a fresh context: depth write and depth test on, alpha test on with a threshold
    // of 1/255 (about 0.0039), fog on from 30 to 75, and the camera range set to (0.3, 100, 90).
    SetDepthWrite(true);
    SetDepthTest(true);
    SetAlphaTest(true);
    SetADT(1.0f / 255.0f);
    SetBlending(1);
    SetFog(true);
    SetCulling(2);
    SetFogRange(Vector2f(30, 75));
    SetCameraRange(Vector3f(0.3f, 100, 90));
    gl.glFogi(GL_FOG_MODE, GL_LINEAR);
    gl.glHint(GL_FOG_HINT, GL_FASTEST);
    // Specular light is added after texturing, so a dark texture does not dim highlights.
    gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    const GLfloat afAmbient[4] = {0, 0, 0, 1};
    // A black global ambient: ambient light then comes only from the lights themselves.
    gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, afAmbient);
    // An interval of 0 turns off waiting for vertical sync, where the driver provides the entry
    // point.
    if (gl.SwapIntervalEXT)
        gl.SwapIntervalEXT(0);
    return true;
}

void GLGraphics::RunFrameCallbacks()
{
    // Null callbacks are skipped. Clearing afterwards means a callback queued once fires once.
    for (const DelegateEntry& e : m_frameCallbacks)
        if (e.callback)
            e.callback(e.uArgument);
    m_frameCallbacks.Clear();
}

void GLGraphics::ReleaseResources()
{
    if (!m_uThread)
        return;
    ForgetResources();
    // The kept texture and framebuffer are deleted while the context that owns them is still
    // current.
    ForgetKeptFrame();
    // The skybox is cleared before the textures are deleted, so the controller is not left holding
    // a deleted texture.
    for (ITexture* p : m_textures)
        if (p == GetSkybox())
            SetSkybox(nullptr);
    // The skybox buffers were made through CreateVBO, so they sit in the buffer lists and are
    // deleted with them. Nulling the pointers makes DrawSkybox build them again later.
    m_pSkyboxVertices = m_pSkyboxIndices = nullptr;
    m_fonts.Release();
    m_shaders.Release();
    m_textures.Release();
    m_materials.Release();
    m_techniques.Release();
    m_renderTargets.Release();
    m_bufferObjects.Release();
    m_clientBuffers.Release();
    RunFrameCallbacks();
    m_frameCallbacks.Free();
}

void GLGraphics::AddFrameCallback(const FrameCallback& callback, uint32_t uArgument)
{
    // Uses the same lock that BeginScene holds while it runs and clears the list.
    SpinGuard guard(m_frameCallbacks.LockWordRef());
    DelegateEntry* p = m_frameCallbacks.Append();
    p->callback = callback;
    p->uArgument = uArgument;
}

void GLGraphics::BeginScene()
{
    // The unlocked check avoids taking the lock on frames with nothing queued.
    if (m_frameCallbacks.IsEmpty())
        return;
    // What the calls do is not known: the next frame is drawn afresh.
    m_kept.bHeld = false;
    SpinGuard guard(m_frameCallbacks.LockWordRef());
    RunFrameCallbacks();
}

bool GLGraphics::KeepFrame()
{
    // Cleared first, so that any refusal below leaves nothing for PresentKeptFrame to show.
    m_kept.bHeld = false;
    const Vector2i size = GetViewport();
    // A skybox clears through the camera: such frames are never the same.
    if (!m_uThread || GetRenderTarget() || GetSkybox() || size.x <= 0 || size.y <= 0)
        return false;
    // The smallest power of two at least as large as the longer side: 800×600 gives 1024, 1024×768
    // gives 1024, and 1025×10 gives 2048.
    uint32_t uSide = 1;
    while (uSide < uint32_t(std::max(size.x, size.y)))
        uSide *= 2;
    if (uSide > GetMaxTextureSize())
        return false;
    // The texture binding and the sampler state go back as they were, so the
    // controller's copies stay true.
    GLContextState& state = GLState();
    gl.glPushAttrib(GL_TEXTURE_BIT);
    // The texture only ever grows. A smaller viewport reuses the larger texture, and only its
    // lower left size.x×size.y corner holds the picture.
    if (state.uKeptFrameSide < uSide)
    {
        if (!state.uKeptFrameTexture)
        {
            GLuint uName = 0;
            gl.glGenTextures(1, &uName);
            state.uKeptFrameTexture = uName;
        }
        gl.glBindTexture(GL_TEXTURE_2D, state.uKeptFrameTexture);
        // One texel to one pixel, never blended with a neighbour.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        // On false, sized RGBA8 storage is given for the quad path; on true, AttachKeptFrame has
        // already allocated the storage.
        if (!AttachKeptFrame(state, uSide))
            gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(uSide), GLsizei(uSide), 0, GL_RGBA,
                            GL_UNSIGNED_BYTE, nullptr);
        state.uKeptFrameSide = uSide;
    }
    else
        gl.glBindTexture(GL_TEXTURE_2D, state.uKeptFrameTexture);
    // The blit path stores the picture upside down and PresentKeptFrame turns it back. The copy
    // path stores it the right way up, matching the quad's texture coordinates.
    if (state.uKeptFrameFramebuffer)
    {
        KeptFrameBlitState kept(state);
        CopyTurned(0, state.uKeptFrameFramebuffer, size);
    }
    else
        gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.x, size.y);
    gl.glPopAttrib();
    // These are what PresentKeptFrame compares against, to be sure the frame would come out the
    // same.
    m_kept.uTexture = state.uKeptFrameTexture;
    m_kept.size = size;
    m_kept.background = GetBackgroundColor();
    // Taken after the copy, which counts as a change itself.
    m_kept.uContentChanges = GlContentChanges();
    m_kept.bHeld = true;
    return true;
}

bool GLGraphics::PresentKeptFrame()
{
    const Color4f& background = GetBackgroundColor();
    // A cube or 3D texture left enabled would win over the 2D one drawn here.
    const uint32_t uTarget = GetUnitTarget(0);
    const GLContextState& state = GLState();
    // Another context (a window made again) has its own names.
    if (!m_kept.bHeld || !m_uThread || state.uKeptFrameTexture != m_kept.uTexture || GetRenderTarget() ||
        GetSkybox() || GetCurrentShader() || (uTarget != 0 && uTarget != GL_TEXTURE_2D) ||
        GetViewport() != m_kept.size || background.r != m_kept.background.r ||
        background.g != m_kept.background.g || background.b != m_kept.background.b ||
        background.a != m_kept.background.a || GlContentChanges() != m_kept.uContentChanges)
        return false;
    // The blit touches only the state KeptFrameBlitState saves and restores, so no attribute push
    // is needed.
    if (state.uKeptFrameFramebuffer)
    {
        KeptFrameBlitState kept(state);
        CopyTurned(state.uKeptFrameFramebuffer, 0, m_kept.size);
        return true;
    }
    // Every state touched here goes back as it was: the controller's copies
    // stay true.
    gl.glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Each of these could change the texels on their way to the window: lighting, fog, blending,
    // the tests, culling, offsets, logic ops and texture coordinate generation.
    for (GLenum uCap :
         {GL_LIGHTING, GL_FOG, GL_BLEND, GL_ALPHA_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE,
          GL_SCISSOR_TEST, GL_POLYGON_OFFSET_FILL, GL_COLOR_LOGIC_OP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T,
          GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q, GL_TEXTURE_1D})
        gl.glDisable(uCap);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The viewport the picture was kept from, whatever the caller set since.
    gl.glViewport(0, 0, m_kept.size.x, m_kept.size.y);
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glBindTexture(GL_TEXTURE_2D, m_kept.uTexture);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // With identity matrices, the quad's corners at -1 and 1 cover clip space exactly. Each stack
    // is pushed here and popped after the draw.
    for (GLenum uMode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW})
    {
        gl.glMatrixMode(uMode);
        gl.glPushMatrix();
        gl.glLoadIdentity();
    }
    // The whole viewport; pixel centres fall on texel centres.
    const float fRight = float(m_kept.size.x) / float(state.uKeptFrameSide);
    const float fTop = float(m_kept.size.y) / float(state.uKeptFrameSide);
    gl.glBegin(GL_QUADS);
    gl.glTexCoord2f(0, 0);
    gl.glVertex3f(-1, -1, 0);
    gl.glTexCoord2f(fRight, 0);
    gl.glVertex3f(1, -1, 0);
    gl.glTexCoord2f(fRight, fTop);
    gl.glVertex3f(1, 1, 0);
    gl.glTexCoord2f(0, fTop);
    gl.glVertex3f(-1, 1, 0);
    gl.glEnd();
    for (GLenum uMode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW})
    {
        gl.glMatrixMode(uMode);
        gl.glPopMatrix();
    }
    gl.glPopAttrib();
    return true;
}

void GLGraphics::ForgetKeptFrame()
{
    GLContextState& state = GLState();
    // The names are deleted only when they are the current context's and this object recorded
    // them. Otherwise the record is simply dropped.
    if (state.uKeptFrameTexture && state.uKeptFrameTexture == m_kept.uTexture)
    {
        if (state.uKeptFrameFramebuffer)
        {
            GLuint uFramebuffer = state.uKeptFrameFramebuffer;
            gl.glDeleteFramebuffersEXT(1, &uFramebuffer);
        }
        GLuint uName = state.uKeptFrameTexture;
        gl.glDeleteTextures(1, &uName);
        // Zeroing makes the next KeepFrame allocate afresh, and it makes AttachKeptFrame check the
        // sRGB extensions again.
        state.uKeptFrameTexture = state.uKeptFrameSide = state.uKeptFrameFramebuffer = 0;
        state.bKeptFrameSrgbSwitch = false;
    }
    m_kept = KeptFrame();
}

void GLGraphics::Clear(bool bColor, bool bDepth, bool bStencil)
{
    if (!bColor && !bDepth && !bStencil)
        return;
    IRenderTarget* pTarget = GetRenderTarget();
    if (pTarget)
    {
        // With a render target, buffers it lacks are dropped from the request. If none remain, the
        // mask stays 0 and glClear is not called.
        bColor = bColor && pTarget->ColorAttached();
        bDepth = bDepth && pTarget->DepthAttached();
        bStencil = bStencil && pTarget->StencilAttached();
    }
    ITexture* pSkybox = GetSkybox();
    // The skybox replaces the colour clear only for a cube texture, in 3D mode 1, and, when a
    // render target is bound, only if it uses the skybox.
    bool bSkybox = pSkybox && pSkybox->GetType() == ITexture::TYPE_CUBE && Get3DMode() == 1 &&
                   (!pTarget || pTarget->UsesSkybox());
    // Saved so that the masks and tests switched on to make the clear work can be put back
    // afterwards.
    bool bColorWrite = GetColorWrite(), bDepthWrite = GetDepthWrite(), bDepthTest = GetDepthTest();
    GLbitfield uMask = 0;
    if (bDepth)
    {
        uMask |= GL_DEPTH_BUFFER_BIT;
        // glClear honours the depth write mask, so depth writing must be on for the depth clear to
        // happen. The same holds for the colour mask below.
        SetDepthWrite(true);
    }
    if (bStencil)
        uMask |= GL_STENCIL_BUFFER_BIT;
    if (bColor && !bSkybox)
    {
        uMask |= GL_COLOR_BUFFER_BIT;
        SetColorWrite(true);
        const Color4f& c = pTarget ? pTarget->GetClearColor() : GetBackgroundColor();
        gl.glClearColor(c.r, c.g, c.b, c.a);
    }
    if (uMask)
        gl.glClear(uMask);
    // The skybox is drawn after the depth clear. DrawSkybox leaves fog, depth test, depth write,
    // alpha test and lighting off and its own texture bound.
    if (bColor && bSkybox)
        DrawHelper(HELPER_SKYBOX);
    if (bColor && GetColorWrite() != bColorWrite)
        SetColorWrite(bColorWrite);
    if (bDepth)
    {
        if (GetDepthWrite() != bDepthWrite)
            SetDepthWrite(bDepthWrite);
        if (GetDepthTest() != bDepthTest)
            SetDepthTest(bDepthTest);
    }
}

// ---- screen and world ----

Vector3f GLGraphics::ConvertTo3D(const Vector2i& screenPoint)
{
    Vector2i size = GetTargetSize();
    // Screen rows count from the top and GL rows from the bottom. With a height of 600, screen y
    // 10 reads row 590.
    int32_t iX = screenPoint.x, iY = size.y - screenPoint.y;
    GLfloat fDepth = 0;
    // A point outside the target keeps depth 0 and reads nothing.
    if (iX >= 0 && iX < size.x && iY >= 0 && iY < size.y)
        gl.glReadPixels(iX, iY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &fDepth);
    // A zero-sized side gives 0, not a division by zero.
    Vector2f normalised(size.x ? float(iX) / float(size.x) : 0.0f, size.y ? float(iY) / float(size.y) : 0.0f);
    return GetInverseViewProjectionMatrix().Unproject(normalised, fDepth);
}

Vector2i GLGraphics::ConvertTo2D(const Vector3f& worldPoint)
{
    Vector2i size = GetTargetSize();
    Vector2f p = GetViewProjectionMatrix().Project(worldPoint);
    int16_t iX = int16_t(RoundToInt(p.x * size.x));
    int16_t iY = int16_t(RoundToInt(p.y * size.y));
    // Rows are flipped back to counting from the top, the reverse of the flip in ConvertTo3D.
    return Vector2i(iX, int16_t(size.y - iY));
}

// ---- buffers and render targets ----

bool GLGraphics::SupportsVBO()
{
    return GLState().caps.bBufferObjects;
}

uint32_t GLGraphics::GetMaxTextureSize() const
{
    return GLState().caps.uMaxTextureSize;
}

String GLGraphics::GetRendererName() const
{
    // Asked of the driver each time: the capability check may not have run.
    const GLubyte* pcRenderer = gl.glGetString(GL_RENDERER);
    return pcRenderer ? String(reinterpret_cast<const char*>(pcRenderer)) : String();
}

IVBO* GLGraphics::CreateVBO()
{
    // Buffer objects where supported, otherwise client-side arrays in a list of their own. Either
    // way the first hole is filled.
    if (SupportsVBO())
        return PlaceIn(m_bufferObjects, new GLVBO(this));
    return PlaceIn(m_clientBuffers, new GLVAO(this));
}

IRenderTarget* GLGraphics::CreateRenderTarget()
{
    // Without the draw-buffers capability no target is made and null is returned.
    if (!GLState().caps.bDrawBuffers)
        return nullptr;
    IRenderTarget* p = NewRenderTarget();
    return p ? PlaceIn(m_renderTargets, p) : nullptr;
}

void GLGraphics::ReleaseVBO(IVBO* pBuffer)
{
    if (!pBuffer)
        return;
    if (SupportsVBO())
        ReleaseFrom(m_bufferObjects, static_cast<GLVBO*>(pBuffer));
    else
        ReleaseFrom(m_clientBuffers, static_cast<GLVAO*>(pBuffer));
}

void GLGraphics::ReleaseRenderTarget(IRenderTarget* pTarget)
{
    if (!pTarget)
        return;
    // Unbound while it still exists: the controller keeps no pointer to it.
    if (pTarget == GetRenderTarget())
        SetRenderTarget(nullptr);
    ReleaseFrom(m_renderTargets, pTarget);
}

// ---- resources by name ----

template <typename T, typename Make>
T* GLGraphics::GetOrCreate(ResourceArray<T>& list, const String& sName, bool bCreate, Make make)
{
    // An empty name is never found and never created.
    if (sName.IsEmpty())
        return nullptr;
    // The lock covers the lookup, make() and the push, so two callers cannot create the same name
    // twice. Null holes are skipped by the search.
    SpinGuard guard(list.LockWordRef());
    for (T* p : list)
        if (p && p->GetName() == sName)
            return p;
    if (!bCreate)
        return nullptr;
    T* p = make();
    // A null result from make() is not stored, and null is returned.
    if (p)
        list.Push(p);
    return p;
}

ITechnique* GLGraphics::GetTechnique(const String& sName, bool bCreate)
{
    return GetOrCreate(m_techniques, sName, bCreate,
                       [&]() -> ITechnique*
                       {
                           GLTechnique* p = new GLTechnique(sName);
                           // A technique made on demand starts with its preset and is marked not
                           // serializable. LoadResource decides whether loading may change that.
                           p->ApplyPreset();
                           p->SetSerializable(false);
                           return p;
                       });
}

IMaterial* GLGraphics::GetMaterial(const String& sName, bool bCreate)
{
    return GetOrCreate(m_materials, sName, bCreate,
                       [&]() -> IMaterial*
                       {
                           GLMaterial* p = new GLMaterial(sName);
                           p->SetGraphics(this);
                           return p;
                       });
}

ITexture* GLGraphics::GetTexture(const String& sName, bool bCreate)
{
    return GetOrCreate(m_textures, sName, bCreate, [&]() -> ITexture* { return new GLTexture(sName, this); });
}

IShader* GLGraphics::GetShader(const String& sName, bool bCreate)
{
    typedef void (GLGraphics::*Provider)(const String&, UniformValue&);
    // Indexed the same way as s_apcAutomaticUniforms; it is static, so it is built once for all
    // objects.
    static const Provider s_apProviders[AUTOMATIC_UNIFORM_COUNT] = {
        &GLGraphics::UniformTimeFactor,        &GLGraphics::UniformEyePosition,
        &GLGraphics::UniformPixelSize,         &GLGraphics::UniformClipRange,
        &GLGraphics::UniformProjection,        &GLGraphics::UniformInverseView,
        &GLGraphics::UniformInverseProjection, &GLGraphics::UniformInverseViewRotation,
        &GLGraphics::UniformWorldTransform,    &GLGraphics::UniformWorldRotation};
    return GetOrCreate(m_shaders, sName, bCreate,
                       [&]() -> IShader*
                       {
                           IShader* p = NewShader(sName);
                           // Each new shader gets every automatic uniform, bound to this object's
                           // provider for it.
                           if (p)
                               for (uint32_t i = 0; i < AUTOMATIC_UNIFORM_COUNT; ++i)
                                   p->AddUniform(String(s_apcAutomaticUniforms[i]),
                                                 IShader::UniformProvider(this, s_apProviders[i]), 0);
                           return p;
                       });
}

IFont* GLGraphics::GetFont(const String& sName, bool bCreate)
{
    return GetOrCreate(m_fonts, sName, bCreate, [&]() { return NewFont(sName); });
}

// ---- automatic uniforms ----

void GLGraphics::UniformTimeFactor(const String&, UniformValue& value)
{
    float f = GetElapsedSeconds();
    SetFloats(value, &f, 1);
}

void GLGraphics::UniformEyePosition(const String&, UniformValue& value)
{
    const Vector3f& p = GetCameraPosition();
    const float af[3] = {p.x, p.y, p.z};
    SetFloats(value, af, 3);
}

void GLGraphics::UniformPixelSize(const String&, UniformValue& value)
{
    Vector2i size = GetTargetSize();
    // The size of one pixel in 0..1 units: a target 800 wide gives 0.00125. A zero side gives 0.
    const float af[2] = {size.x ? 1.0f / size.x : 0.0f, size.y ? 1.0f / size.y : 0.0f};
    SetFloats(value, af, 2);
}

void GLGraphics::UniformClipRange(const String&, UniformValue& value)
{
    const Vector2f& r = GetCameraRange();
    // For a range of (0.3, 100), this gives 0.3, 100, 30 and 99.7.
    const float af[4] = {r.x, r.y, r.x * r.y, r.y - r.x};
    SetFloats(value, af, 4);
}

void GLGraphics::UniformProjection(const String&, UniformValue& value)
{
    SetFloats(value, GetProjectionMatrix().m, 16);
}

void GLGraphics::UniformInverseView(const String&, UniformValue& value)
{
    SetFloats(value, GetInverseViewMatrix().m, 16);
}

void GLGraphics::UniformInverseProjection(const String&, UniformValue& value)
{
    SetFloats(value, GetInverseProjectionMatrix().m, 16);
}

void GLGraphics::UniformInverseViewRotation(const String&, UniformValue& value)
{
    const float* m = GetStoredViewMatrix().m;
    // The upper 3×3 of the view matrix, transposed. When that block is a pure rotation, its
    // transpose is its inverse.
    const float af[9] = {m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]};
    SetFloats(value, af, 9);
}

void GLGraphics::UniformWorldTransform(const String&, UniformValue& value)
{
    SetFloats(value, GetWorldMatrix().m, 16);
}

void GLGraphics::UniformWorldRotation(const String&, UniformValue& value)
{
    const float* m = GetWorldMatrix().m;
    // The same 3×3 block of the world matrix, kept in stored order, with the elements outside it
    // left out.
    const float af[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    SetFloats(value, af, 9);
}

// ---- debug drawing and occlusion ----

uint32_t GLGraphics::DrawHelper(uint32_t uKind)
{
    // Each helper returns the count of primitives it drew; an unknown kind draws nothing and
    // returns 0.
    switch (uKind)
    {
    case HELPER_SKYBOX:
        return DrawSkybox();
    case HELPER_SCREEN_QUAD:
    case HELPER_SCREEN_QUAD_FLIPPED:
        return DrawScreenQuad(uKind == HELPER_SCREEN_QUAD_FLIPPED);
    case HELPER_UNIT_QUAD:
        return DrawUnitQuad();
    case HELPER_GRID:
    case HELPER_AXES:
        return DrawGuideLines(uKind == HELPER_GRID);
    default:
        return 0;
    }
}

uint32_t GLGraphics::DrawSkybox()
{
    ITexture* pSkybox = GetSkybox();
    if (!pSkybox)
        return 0;
    // The buffers are built on first use and kept until ReleaseResources drops them.
    if (!m_pSkyboxVertices)
    {
        m_pSkyboxVertices = CreateVBO();
        m_pSkyboxVertices->Lock();
        // If Map returns null, the copy is skipped.
        if (void* p = m_pSkyboxVertices->Map(sizeof s_afSkyboxCorners, IVBO::KIND_VERTEX, false))
            std::memcpy(p, s_afSkyboxCorners, sizeof s_afSkyboxCorners);
        m_pSkyboxVertices->Unlock();
        m_pSkyboxIndices = CreateVBO();
        m_pSkyboxIndices->Lock();
        m_pSkyboxIndices->SetData(s_auSkyboxIndices, sizeof s_auSkyboxIndices, IVBO::KIND_INDEX, false);
        m_pSkyboxIndices->Unlock();
    }
    // Depth test and depth write are off, so anything drawn later lands in front of the sky.
    SetFog(false);
    SetDepthTest(false);
    SetDepthWrite(false);
    SetAlphaTest(false);
    SetColorWrite(true);
    SetLighting(0);
    SetBlending(1);
    SetTexture(pSkybox);
    SetShader(nullptr, false);
    SetColor(ColorPair(Color4f(1, 1, 1, 1))); // also switches colour-material tracking on
    Matrix44 world;
    // Centred on the eye, so moving the camera never brings the box nearer.
    world.Translate(GetCameraPosition());
    SetWorldMatrix(world);
    static const uint32_t s_auOff[] = {2, 3, 1, 7, 6, 9};
    // These streams are unbound so that no array left by an earlier draw is read.
    for (uint32_t u : s_auOff)
        SetVertexStream(u, nullptr, nullptr, 0, 0, 0);
    // A stride of 12 is three floats per corner. The same corners feed both streams.
    SetVertexStream(8, m_pSkyboxVertices, nullptr, GL_FLOAT, 3, 12);
    SetVertexStream(0, m_pSkyboxVertices, nullptr, GL_FLOAT, 3, 12);
    DrawIndexed(m_pSkyboxIndices, 2, 36);
    // The world matrix is reset so the camera translation does not carry over to later draws.
    ResetWorldMatrix();
    return 12;
}

uint32_t GLGraphics::DrawScreenQuad(bool bFlipped)
{
    Vector2i size = GetTargetSize();
    // The corners are in target pixels, from 0 to w and 0 to h, so the quad covers the target only
    // when the current matrices map pixels onto it.
    const float w = size.x, h = size.y;
    // Texture t at corner (x, y); flipped turns the texture upside down.
    const float afCorners[4][2] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
    const float afTex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    gl.glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
    {
        // Flipping sets v to 1−v: corner (0, h) then takes v = 0 instead of 1.
        gl.glTexCoord2f(afTex[i][0], bFlipped ? 1 - afTex[i][1] : afTex[i][1]);
        gl.glVertex3f(afCorners[i][0], afCorners[i][1], 0);
    }
    gl.glEnd();
    return 2;
}

uint32_t GLGraphics::DrawUnitQuad()
{
    const float afTex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // v runs against y: the corner at (0, 1) takes v = 0.
    const float afCorners[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    gl.glBegin(GL_QUADS);
    // Gives the lit quad a normal facing +z.
    gl.glNormal3f(0, 0, 1);
    for (int i = 0; i < 4; ++i)
    {
        gl.glTexCoord2f(afTex[i][0], afTex[i][1]);
        gl.glVertex3f(afCorners[i][0], afCorners[i][1], 0);
    }
    gl.glEnd();
    return 2;
}

namespace
{
// The ground grid: ten lines each way on both sides, then the red and green
// axes through it.
void EmitGrid()
{
    gl.glColor4ub(50, 50, 50, 255);
    // For each i, four 20-unit lines at ±i, two along each axis: 40 lines in all. The lines
    // through 0 are the coloured axes below, whose positive ends reach 11.
    for (int i = 1; i <= 10; ++i)
    {
        const float f = float(i);
        const float afLines[4][4] = {{f, 10, f, -10}, {-f, 10, -f, -10}, {10, f, -10, f}, {10, -f, -10, -f}};
        for (const auto& l : afLines)
        {
            gl.glVertex3f(l[0], l[1], 0);
            gl.glVertex3f(l[2], l[3], 0);
        }
    }
    gl.glColor4ub(255, 0, 0, 255);
    gl.glVertex3f(11, 0, 0);
    gl.glVertex3f(-10, 0, 0);
    gl.glColor4ub(0, 255, 0, 255);
    gl.glVertex3f(0, 11, 0);
    gl.glVertex3f(0, -10, 0);
}

// The three unit axes in red, green and blue.
void EmitAxes()
{
    for (int i = 0; i < 3; ++i)
    {
        gl.glColor4ub(i == 0 ? 255 : 0, i == 1 ? 255 : 0, i == 2 ? 255 : 0, 255);
        gl.glVertex3f(0, 0, 0);
        // Each bool becomes 0 or 1, so the ends are (1,0,0), (0,1,0) and (0,0,1).
        gl.glVertex3f(i == 0, i == 1, i == 2);
    }
}
} // namespace

uint32_t GLGraphics::DrawGuideLines(bool bGrid)
{
    // Only the lighting mode is saved and restored; the other states set here stay as they are
    // left.
    uint32_t uLighting = GetLighting();
    SetFog(true);
    SetDepthTest(true);
    SetDepthWrite(true);
    SetAlphaTest(false);
    SetColorWrite(true);
    SetLighting(0);
    SetBlending(1);
    // With no material, the glColor4ub colours show as given.
    SetMaterial(nullptr);
    gl.glBegin(GL_LINES);
    if (bGrid)
        EmitGrid();
    else
        EmitAxes();
    // White is restored before glEnd, so later draws are not tinted with the last line colour.
    gl.glColor4ub(255, 255, 255, 255);
    gl.glEnd();
    if (uLighting != 0)
        SetLighting(uLighting);
    // 40 grid lines and 2 axes, or 3 axes.
    return bGrid ? 42 : 3;
}

bool GLGraphics::IsVisible(const Vector3f& point)
{
    Vector2i screen = ConvertTo2D(point);
    Vector2i viewport = GetViewport();
    // The cheap screen test runs first; a point off the viewport is not visible.
    if (screen.x < 0 || screen.y < 0 || screen.x >= viewport.x || screen.y >= viewport.y)
        return false;
    // Without occlusion queries the point is reported as not visible.
    if (!GLState().caps.bOcclusionQueries || !gl.glGenQueriesARB)
        return false;
    // One query name per object, made on first use and reused.
    if (!m_uQuery)
        gl.glGenQueriesARB(1, &m_uQuery);
    // bEnabled means the depth test was off. It is switched on for the query, since without it
    // every sample passes, and switched off again afterwards.
    bool bEnabled = !GetDepthTest();
    if (bEnabled)
        gl.glEnable(GL_DEPTH_TEST);
    gl.glBeginQueryARB(GL_SAMPLES_PASSED, m_uQuery);
    gl.glBegin(GL_POINTS);
    gl.glVertex3f(point.x, point.y, point.z);
    gl.glEnd();
    gl.glEndQueryARB(GL_SAMPLES_PASSED);
    if (bEnabled)
        gl.glDisable(GL_DEPTH_TEST);
    GLuint uCount = 0;
    // Asking for GL_QUERY_RESULT waits until the query finishes. Any sample that passed the depth
    // test makes the point visible.
    gl.glGetQueryObjectuivARB(m_uQuery, GL_QUERY_RESULT, &uCount);
    return uCount != 0;
}

// ---- settings ----

template <typename T>
void GLGraphics::LoadResource(T* pResource, const TreeNode& child, bool bOverwrite, bool bSerializable)
{
    if (!pResource)
        return;
    // If the resource was not serializable before loading and Serializable is false at this point,
    // it stays not serializable whatever Load set. Otherwise whatever Load left stands.
    bool bWas = pResource->IsSerializable();
    pResource->Load(child, bOverwrite);
    if (!bWas && !bSerializable)
        pResource->SetSerializable(false);
}

bool GLGraphics::LoadSettings(const TreeNode& node, bool bOverwrite)
{
    if (!m_uThread)
        return false;
    bool bSerializable = true;
    String sSkybox;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        const TreeValue& value = child.Value();
        uint32_t u;
        float f;
        Color4f color;
        Vector2f range;
        Vector2i shortRange;
        String sName;
        value.ToString(sName);
        // A nested Graphics node is read in place of this one: the return ends the loop, so later
        // keys at this level and the skybox are not handled.
        if (sKey.IsEqualNoCase("Graphics"))
            return LoadSettings(child, bOverwrite);
        else if (sKey.IsEqualNoCase("Serializable"))
        {
            // This only affects resources that come after it in the node.
            bool b;
            if (value.GetBool(b))
                bSerializable = b;
        }
        else if (sKey.IsEqualNoCase("Default AF") || sKey.IsEqualNoCase("Anisotropic Filter"))
        {
            if (value.GetUInt(u))
                SetDefaultAF(u);
        }
        else if (sKey.IsEqualNoCase("Thickness"))
        {
            if (value.GetFloat(f))
                SetThickness(f);
        }
        else if (sKey.IsEqualNoCase("Background Color"))
        {
            if (value.GetColor4f(color))
                SetBackgroundColor(color);
        }
        else if (sKey.IsEqualNoCase("Fog Range"))
        {
            // A float pair is tried first, then a short pair.
            if (value.GetFloat2(range))
                SetFogRange(range);
            else if (value.GetShort2(shortRange))
                SetFogRange(Vector2f(shortRange.x, shortRange.y));
        }
        else if (sKey.IsEqualNoCase("Skybox"))
            sSkybox = sName;
        else if (sKey.IsEqualNoCase(CLASS_TECHNIQUE))
            LoadResource(GetTechnique(sName, true), child, bOverwrite, bSerializable);
        else if (sKey.IsEqualNoCase(CLASS_TEXTURE))
            LoadResource(GetTexture(sName, true), child, bOverwrite, bSerializable);
        else if (sKey.IsEqualNoCase(CLASS_MATERIAL))
            LoadResource(GetMaterial(sName, true), child, bOverwrite, bSerializable);
        else if (sKey.IsEqualNoCase(CLASS_FONT) || sKey.IsEqualNoCase("FTFont"))
            LoadResource(GetFont(sName, true), child, bOverwrite, bSerializable);
        else if (sKey.IsEqualNoCase(CLASS_SHADER))
            LoadResource(GetShader(sName, true), child, bOverwrite, bSerializable);
    }
    if (!sSkybox.IsEmpty())
        SetSkybox(GetTexture(sSkybox, true));
    return true;
}

bool GLGraphics::SaveSettings(TreeNode& parent)
{
    TreeNode* pNode = parent.AddChild(CLASS_GRAPHICS);
    pNode->AddChild("Default AF")->Value().SetUInt(GetDefaultAF());
    pNode->AddChild("Background Color")->Value().SetFloat4(GetBackgroundColor());
    pNode->AddChild("Fog Range")->Value().SetFloat2(GetFogRange());
    ITexture* pSkybox = GetSkybox();
    // Only a cube texture is saved as the skybox, the same test Clear uses.
    if (pSkybox && pSkybox->GetType() == ITexture::TYPE_CUBE)
        pNode->AddChild("Skybox")->Value().SetString(pSkybox->GetName());
    // Walks each list under its lock, skips null holes, and lets each resource write itself under
    // the Graphics node.
    auto saveAll = [pNode](auto& list)
    {
        SpinGuard guard(list.LockWordRef());
        for (auto* p : list)
            if (p)
                p->Save(*pNode);
    };
    saveAll(m_techniques);
    saveAll(m_textures);
    saveAll(m_materials);
    saveAll(m_fonts);
    saveAll(m_shaders);
    return true;
}
} // namespace Nx
