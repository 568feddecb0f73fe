/*
 * Keeps an OpenGL texture and, until it is uploaded, up to six CPU-side face images taken from
 * files, raw data or a tree node, together with the size, format and type they imply. Content
 * changes (Load, LoadCube, Create and reading a node) drop what was held and run under m_uLock.
 * The upload waits for the first Prepare, which creates the GL texture and frees the images.
 * Prepare then applies filtering, anisotropy, wrap mode and mipmaps, each only when it differs
 * from what was last applied, binding the texture at most once and handing the unit back to the
 * controller. Uploaded bytes are added to and taken from a shared count.
 */
#include "gl/NxGLTexture.h"

#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGLController.h"
#include "gl/NxGLTextureFormat.h"
#include "gl/NxGlApi.h"
#include "render/NxTextureFormat.h"

#include <strings.h>
#include <cstring>

namespace Nx
{
namespace
{
// Takes the name by value so it can serve as a frame callback that receives the handle later.
void DeleteTextureName(uint32_t uName)
{
    gl.glDeleteTextures(1, &uName);
}

GLenum TextureTarget(uint32_t uType)
{
    // The type indexes the table. Type 0, or any type from 5 up, gives target 0, which Upload
    // treats as nothing it can upload.
    static const GLenum s_aeTargets[5] = {0, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D,
                                          GL_TEXTURE_CUBE_MAP};
    return uType < 5 ? s_aeTargets[uType] : 0;
}

// 2, 4, 8, ...: 0 and 1 are not.
bool IsPowerOfTwo(uint32_t u)
{
    // A power of two has exactly one bit set, so clearing its lowest set bit leaves 0: 8 & 7 is 0,
    // while 6 & 5 is 4.
    return u >= 2 && (u & (u - 1)) == 0;
}

// The pixel layout of source data of a format; false when it has none.
bool SourceLayout(uint32_t uFormat, GLenum& eLayout, GLenum& eType)
{
    // Byte formats are tried first with unsigned bytes, then the float formats. On false, eType is
    // left as GL_FLOAT and eLayout is untouched.
    eType = GL_UNSIGNED_BYTE;
    switch (uFormat)
    {
    case TF_ALPHA:
        eLayout = GL_ALPHA;
        return true;
    case TF_LUMINANCE:
        eLayout = GL_LUMINANCE_ALPHA;
        return true;
    case TF_RGB:
        eLayout = GL_RGB;
        return true;
    case TF_RGBA:
        eLayout = GL_RGBA;
        return true;
    default:
        break;
    }
    eType = GL_FLOAT;
    switch (uFormat)
    {
    case TF_FLOAT:
        eLayout = GL_LUMINANCE;
        return true;
    case TF_RGB32F:
        eLayout = GL_RGB;
        return true;
    case TF_RGBA32F:
        eLayout = GL_RGBA;
        return true;
    default:
        return false;
    }
}

bool ContainsNoCase(const char* pcText, const char* pcWord)
{
    // Tries the word at each start position of the text. strncasecmp stops at the end of the text,
    // so a match never reads past it.
    size_t n = std::strlen(pcWord);
    for (const char* p = pcText; *p; ++p)
        if (strncasecmp(p, pcWord, n) == 0)
            return true;
    return false;
}

// Listed in cube-map face-target order, so face i uploads to GL_TEXTURE_CUBE_MAP_POSITIVE_X + i
// and is saved under key i.
const char* const s_apcFaceKeys[6] = {"Positive X", "Negative X", "Positive Y",
                                      "Negative Y", "Positive Z", "Negative Z"};

void WarnCubeSizes(const String& sName)
{
    String sText(0, "Width and height parameters didn't match on a potential cube map texture '%s'",
                 sName.c_str());
    LogPrintf("[WARNING] %s", sText.c_str());
}
} // namespace

// The controller is null when the graphics object is not a GLController; restoring the binding is
// then skipped.
GLTexture::GLTexture(const String& sName, IGraphics* pGraphics)
    : m_sName(sName), m_pGraphics(pGraphics), m_pController(dynamic_cast<GLController*>(pGraphics))
{
    m_uLastUsed = GetCurTime();
}

GLTexture::~GLTexture()
{
    // Deletes the name at once rather than through a frame callback.
    Drop(false);
}

void GLTexture::Drop(bool bDeferred)
{
    // Gives back the counted bytes and resets every field, including the record of applied
    // settings. Setting m_bPending lets the next IsValid try to load the texture by its own name.
    // With bDeferred and a graphics object, the name is deleted by a frame callback instead of
    // now.
    SubTextureBytes(m_uSizeInMemory);
    if (m_uHandle)
    {
        if (bDeferred && m_pGraphics)
            m_pGraphics->AddFrameCallback(IGraphicsManager::FrameCallback(&DeleteTextureName), m_uHandle);
        else
            DeleteTextureName(m_uHandle);
        m_uHandle = 0;
    }
    for (Image& face : m_aFaces)
        face.FreePixels();
    m_bPending = true;
    m_uType = m_uTarget = m_uFormat = m_uRequestedFormat = 0;
    m_size = Vector2i();
    m_uDepth = 0;
    m_uSizeInMemory = 0;
    m_uWrapMode = 0;
    m_uFiltering = TFILTER_LINEAR;
    m_uAppliedWrapMode = m_uAppliedFiltering = 0;
    m_bMipmapsMade = m_bMipmapsDirty = false;
    m_uAppliedAnisotropy = 0;
    m_bSerializable = true;
    m_bUploadFailed = false;
}

void GLTexture::Release()
{
    SpinGuard guard(m_uLock);
    Drop(true);
}

uint32_t GLTexture::GetMaxSize() const
{
    return GLState().caps.uMaxTextureSize;
}

const String& GLTexture::GetSource(uint32_t uFace) const
{
    // A face index past 5 reads face 0.
    return m_aFaces[uFace < 6 ? uFace : 0].m_sSource;
}

bool GLTexture::IsSerializable() const
{
    // Saving needs a source path on face 0, whatever the flag says.
    return m_bSerializable && m_aFaces[0].m_sSource.IsNotEmpty();
}

bool GLTexture::IsValid()
{
    if (m_bPending)
    {
        // Only the first call after a Drop tries to load. m_bPending is cleared before the
        // attempt, so a name that does not load is not retried.
        m_bPending = false;
        Image& face = m_aFaces[0];
        if (LoadImage(face, m_sName.c_str()))
        {
            // A texture loaded from its own name has nothing to save.
            m_bSerializable = false;
            m_size.Set(int16_t(face.m_data.uWidth), int16_t(face.m_data.uHeight));
            m_uDepth = face.m_data.uDepth;
            m_uFormat = face.m_data.uFormat;
            m_uType = m_uDepth > 1 ? TYPE_3D : TYPE_2D;
            // Photographs are compressed by the driver; the name as asked for decides.
            if (ContainsNoCase(face.m_sSource.c_str(), ".jpg"))
                m_uFormat = m_uRequestedFormat = TF_DXT3;
        }
    }
    // Valid means a format is known; every failure leaves the format at 0.
    return m_uFormat != 0;
}

bool GLTexture::Load(const String& sSource, uint32_t uFormat)
{
    SpinGuard guard(m_uLock);
    // Drop runs before the load. On failure the texture is empty, and with m_bPending cleared it
    // stays invalid instead of falling back to its name.
    Drop(true);
    Image& face = m_aFaces[0];
    bool bOk = LoadImage(face, sSource.c_str());
    if (bOk)
    {
        m_uRequestedFormat = uFormat;
        m_size.Set(int16_t(face.m_data.uWidth), int16_t(face.m_data.uHeight));
        m_uDepth = face.m_data.uDepth;
        m_uType = m_uDepth > 1 ? TYPE_3D : TYPE_2D;
        m_uTarget = TextureTarget(m_uType);
        // A format of 0 keeps the image's own format. m_uRequestedFormat still keeps the 0, and
        // that 0 is what Save writes.
        m_uFormat = uFormat ? uFormat : face.m_data.uFormat;
    }
    m_bPending = false;
    return bOk;
}

bool GLTexture::LoadCube(const String& sPositiveZ, const String& sNegativeZ, const String& sPositiveY,
                         const String& sPositiveX, const String& sNegativeY, const String& sNegativeX,
                         uint32_t uFormat)
{
    SpinGuard guard(m_uLock);
    Drop(true);
    // The parameters arrive in +Z, -Z, +Y, +X, -Y, -X order and are rearranged into face-key
    // order.
    const String* apSources[6] = {&sPositiveX, &sNegativeX, &sPositiveY,
                                  &sNegativeY, &sPositiveZ, &sNegativeZ};
    bool bOk = true;
    // Loading stops at the first face that fails.
    for (int i = 0; i < 6 && bOk; ++i)
        bOk = LoadImage(m_aFaces[i], apSources[i]->c_str());
    const ImageData& first = m_aFaces[0].m_data;
    if (bOk)
        bOk = first.uWidth == first.uHeight && first.uDepth == 1;
    // Every other face must match the first. For example, one 256x128 face beside 256x256 faces
    // logs the warning and fails.
    for (int i = 1; i < 6 && bOk; ++i)
    {
        const ImageData& d = m_aFaces[i].m_data;
        if (d.uWidth != first.uWidth || d.uHeight != first.uHeight || d.uDepth != 1)
        {
            WarnCubeSizes(m_sName);
            bOk = false;
        }
    }
    if (!bOk)
    {
        // Frees the faces already loaded. m_bPending, which Drop sets, is cleared again so the
        // texture's own name is not loaded in their place.
        Drop(true);
        m_bPending = false;
        return false;
    }
    m_uRequestedFormat = uFormat;
    m_size.Set(int16_t(first.uWidth), int16_t(first.uHeight));
    m_uDepth = 1;
    m_uType = TYPE_CUBE;
    m_uTarget = GL_TEXTURE_CUBE_MAP;
    m_uFormat = uFormat ? uFormat : first.uFormat;
    m_bPending = false;
    return true;
}

bool GLTexture::Create(const void* pData, uint32_t uWidth, uint32_t uHeight, uint32_t uDepth,
                       uint32_t uSourceFormat, uint32_t uFormat)
{
    SpinGuard guard(m_uLock);
    Drop(true);
    bool bOk;
    if (pData)
    {
        GLenum eLayout, eType;
        // Float data requested as RGBA is packed into a single-layer RGBA image, one float per
        // four bytes. Filtering is set to nearest so each sample reads one packed value whole.
        if (uSourceFormat == TF_FLOAT && uFormat == TF_RGBA)
        {
            uint8_t* p = m_aFaces[0].Allocate(uWidth, uHeight, 1, TF_RGBA);
            bOk = p != nullptr;
            const float* pf = static_cast<const float*>(pData);
            for (uint32_t i = 0; bOk && i < uWidth * uHeight; ++i)
            {
                Color4ub c;
                c.PackFloat(pf[i]);
                std::memcpy(p + 4 * i, &c, 4);
            }
            uSourceFormat = TF_RGBA;
            m_uFiltering = TFILTER_NEAREST;
        }
        else if (!SourceLayout(uSourceFormat, eLayout, eType))
            bOk = false; // no upload layout: the data could not be sent as it is
        else if (uint8_t* p = m_aFaces[0].Allocate(uWidth, uHeight, uDepth, uSourceFormat))
        {
            // Copies the whole allocation, whose size Allocate derived from the dimensions and the
            // source format, so pData must hold at least that many bytes.
            std::memcpy(p, pData, m_aFaces[0].m_data.pixels.Size());
            bOk = true;
        }
        else
            bOk = false;
    }
    else
    {
        // With no data the texture only gets storage. The driver's size limit is read once into
        // the shared state, where 0 means not yet read. 32767 bounds the int16 size, so a width of
        // 40000 fails even where the driver allows it.
        uint32_t& uLimit = GLState().uTextureSizeLimit;
        if (uLimit == 0)
            uLimit = uint32_t(GetGLInteger(GL_MAX_TEXTURE_SIZE));
        bOk = uWidth != 0 && uHeight != 0 && uWidth <= uLimit && uHeight <= uLimit && uDepth <= uLimit &&
              uWidth <= 32767 && uHeight <= 32767;
    }
    if (!bOk)
    {
        // Pixels may have been allocated before the failure; apart from that, the texture stays as
        // Drop left it.
        m_aFaces[0].FreePixels();
        return false;
    }
    m_size.Set(int16_t(uWidth), int16_t(uHeight));
    m_uDepth = uDepth;
    m_bPending = false;
    m_uRequestedFormat = uFormat;
    m_uType = uDepth > 1 ? TYPE_3D : TYPE_2D;
    // The target is left for Upload to derive from the type.
    m_uFormat = uFormat ? uFormat : uSourceFormat;
    return true;
}

bool GLTexture::Update(const uint8_t* pAlpha, uint32_t uX, uint32_t uY, uint32_t uWidth, uint32_t uHeight)
{
    SpinGuard guard(m_uLock);
    // Before the first upload there is nothing to patch, and the call counts as done.
    if (!m_uHandle)
        return true;
    // Another kind would not bind on the 2D target, and the rectangle would
    // land in whatever texture is bound there.
    if (m_uTarget != GL_TEXTURE_2D)
        return false;
    // The pixel-store state is saved, set for tightly packed single-byte rows and then restored,
    // so other uploads keep their settings.
    gl.glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    gl.glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glBindTexture(GL_TEXTURE_2D, m_uHandle);
    gl.glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(uX), GLint(uY), GLsizei(uWidth), GLsizei(uHeight), GL_ALPHA,
                       GL_UNSIGNED_BYTE, pAlpha);
    // The controller knows what its unit held: asking OpenGL would stall.
    if (m_pController)
        m_pController->RestoreTextureBinding(GL_TEXTURE_2D, this, m_uHandle);
    gl.glPopClientAttrib();
    return true;
}

void GLTexture::FailUpload()
{
    // Drop runs first because it resets m_bPending and m_bUploadFailed; setting them afterwards
    // keeps Prepare from retrying.
    Drop(false);
    // Remembered until the content is replaced: no reload, no warning, every frame.
    m_bPending = false;
    m_bUploadFailed = true;
}

bool GLTexture::Upload()
{
    // The name is created and bound before any check, so each failure below has to delete it again
    // through FailUpload.
    gl.glGenTextures(1, &m_uHandle);
    m_uTarget = TextureTarget(m_uType);
    gl.glBindTexture(m_uTarget, m_uHandle);
    Image& first = m_aFaces[0];
    GLenum eLayout, eType;
    if (first.HasPixels())
    {
        // Pixels in a format with no upload layout cannot be sent.
        if (!SourceLayout(first.m_data.uFormat, eLayout, eType))
        {
            FailUpload();
            return false;
        }
    }
    else
    {
        // With no pixels only storage is made, and the depth and depth-stencil formats get layouts
        // that match those internal formats for the null upload.
        eType = GL_UNSIGNED_BYTE;
        eLayout = GL_RGB;
        if (m_uFormat == TF_DEPTH)
            eLayout = GL_DEPTH_COMPONENT;
        else if (m_uFormat == TF_DEPTHSTENCIL)
        {
            eLayout = GL_DEPTH_STENCIL_EXT;
            eType = GL_UNSIGNED_INT_24_8_EXT;
        }
    }
    GLint iInternal = GLint(TextureInternalFormat(m_uFormat));
    uint64_t uBits = TextureBitsPerPixel(m_uFormat);
    uint64_t uWidth = uint64_t(m_size.x), uHeight = uint64_t(m_size.y);
    const uint8_t* pPixels = first.m_data.pixels.Data();
    if (m_uTarget == GL_TEXTURE_2D)
    {
        ByteBuffer rearranged;
        // Example: the RGB pixel (10, 20, 30) becomes (10, 20, 0, 30), and the reordered buffer is
        // uploaded as RGBA.
        if (m_uFormat == TF_DXTN && pPixels && (eLayout == GL_RGB || eLayout == GL_RGBA) &&
            eType == GL_UNSIGNED_BYTE)
        {
            // (R, G, 0, B) from RGB, (R, G, A, B) from RGBA.
            uint64_t uCount = uWidth * uHeight;
            uint8_t* p = rearranged.Grow(uint32_t(uCount * 4));
            uint32_t uStep = eLayout == GL_RGB ? 3 : 4;
            for (uint64_t i = 0; i < uCount; ++i)
            {
                const uint8_t* s = pPixels + i * uStep;
                p[4 * i] = s[0];
                p[4 * i + 1] = s[1];
                p[4 * i + 2] = uStep == 4 ? s[3] : 0;
                p[4 * i + 3] = s[2];
            }
            pPixels = p;
            eLayout = GL_RGBA;
        }
        gl.glTexImage2D(GL_TEXTURE_2D, 0, iInternal, GLsizei(uWidth), GLsizei(uHeight), 0, eLayout, eType,
                        pPixels);
        // Counted bytes: a 256x256 texture at 32 bits gives 256*256*32/8 = 262144.
        m_uSizeInMemory = uint32_t((uWidth * uHeight * uBits) >> 3);
    }
    else if (m_uTarget == GL_TEXTURE_CUBE_MAP)
    {
        // Each face uploads its own pixels, which are null when only storage is made.
        for (uint32_t i = 0; i < 6; ++i)
            gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, 0, iInternal, GLsizei(uWidth),
                            GLsizei(uHeight), 0, eLayout, eType, m_aFaces[i].m_data.pixels.Data());
        m_uSizeInMemory = uint32_t(((uWidth * uHeight * uBits) >> 3) * 6);
    }
    else if (m_uTarget == GL_TEXTURE_3D && gl.glTexImage3DEXT)
    {
        // The volume uses the image's dimensions rather than m_size.
        gl.glTexImage3DEXT(GL_TEXTURE_3D, 0, GLenum(iInternal), GLsizei(first.m_data.uWidth),
                           GLsizei(first.m_data.uHeight), GLsizei(first.m_data.uDepth), 0, eLayout, eType,
                           pPixels);
        m_uSizeInMemory = uint32_t((uWidth * uHeight * m_uDepth * uBits) >> 3);
    }
    else
    {
        // No target, or a volume without its upload entry point.
        FailUpload();
        return false;
    }
    // CheckGLError returns text only when there is an error. The size is zeroed before FailUpload
    // because nothing has been added to the count yet, and Drop would otherwise subtract it.
    if (const char* pcError = CheckGLError())
    {
        String sText(0, "glTexImage returned: '%s'", pcError);
        LogPrintf("[WARNING] %s", sText.c_str());
        m_uSizeInMemory = 0;
        FailUpload();
        return false;
    }
    AddTextureBytes(m_uSizeInMemory);
    // From here on the GL texture holds the only copy of the pixels.
    for (Image& face : m_aFaces)
        face.FreePixels();
    return true;
}

uint32_t GLTexture::Prepare()
{
    // bBound records whether the texture is bound on its target. The steps below therefore bind it
    // at most once, and the controller's binding is restored only if one of them did.
    bool bBound = UploadOnFirstUse();
    if (m_uHandle)
    {
        // Sizes that are not powers of two steer the default filtering and wrap choices.
        bool bPowers = IsPowerOfTwo(uint32_t(m_size.x)) && IsPowerOfTwo(uint32_t(m_size.y));
        ApplyFiltering(bPowers, bBound);
        ApplyAnisotropy(bBound);
        ApplyWrapMode(bPowers, bBound);
        UpdateMipmaps(bBound);
        if (bBound)
            RestoreBinding();
    }
    // The returned handle is 0 while nothing is uploaded and after a failed upload.
    m_uLastUsed = GetCurTime();
    return m_uHandle;
}

bool GLTexture::UploadOnFirstUse()
{
    // Skipped once uploaded or after a failure. IsValid may first load the image named by the
    // texture.
    if (m_uHandle || m_bUploadFailed || !IsValid())
        return false;
    bool bBound;
    {
        // Only the upload itself holds the lock.
        SpinGuard guard(m_uLock);
        bBound = Upload();
    }
    // A failed upload bound its name too, before deleting it.
    if (!bBound)
        RestoreBinding();
    return bBound;
}

void GLTexture::BindOnce(bool& bBound)
{
    if (!bBound)
        gl.glBindTexture(m_uTarget, m_uHandle);
    bBound = true;
}

bool GLTexture::WantsMipmaps() const
{
    return (m_uFiltering & TFILTER_MIPMAP) != 0;
}

bool GLTexture::CanMipmap() const
{
    // Mipmaps need their generation entry point; without it a mipmapped
    // filtering would leave the texture incomplete, so it samples linearly.
    return WantsMipmaps() && gl.glGenerateMipmapEXT;
}

void GLTexture::ApplyFiltering(bool bPowers, bool& bBound)
{
    // A default filtering is resolved once and stored. Power-of-two sizes give linear for float
    // formats and anisotropic otherwise; other sizes give nearest.
    if (m_uFiltering == TFILTER_DEFAULT)
        m_uFiltering =
            bPowers ? (IsFloatFormat(m_uFormat) ? TFILTER_LINEAR : TFILTER_ANISOTROPIC) : TFILTER_NEAREST;
    if (m_uAppliedFiltering == m_uFiltering)
        return;
    BindOnce(bBound);
    m_uAppliedFiltering = m_uFiltering;
    GLint iMin = GL_NEAREST, iMag = GL_NEAREST;
    // Mipmapped filterings sample linearly within the nearest level. Without mipmaps, a mipmapped
    // or linear filtering samples linearly, and any other filtering samples nearest.
    if (CanMipmap())
    {
        iMin = GL_LINEAR_MIPMAP_NEAREST;
        iMag = GL_LINEAR;
    }
    else if (WantsMipmaps() || m_uFiltering == TFILTER_LINEAR)
        iMin = iMag = GL_LINEAR;
    gl.glTexParameteri(m_uTarget, GL_TEXTURE_MIN_FILTER, iMin);
    gl.glTexParameteri(m_uTarget, GL_TEXTURE_MAG_FILTER, iMag);
}

void GLTexture::ApplyAnisotropy(bool& bBound)
{
    // Anisotropy only where the driver has the extension.
    uint32_t uAnisotropy = WantsMipmaps() ? GetDefaultAnisotropy() : 1;
    // Non-mipmapped filterings ask for 1. A default of 0, or a driver maximum of 0, sends nothing.
    // The applied value starts at 0, so the first Prepare sends 1 wherever the extension exists.
    if (uAnisotropy == m_uAppliedAnisotropy || uAnisotropy == 0 || GLState().caps.uMaxAnisotropy == 0)
        return;
    BindOnce(bBound);
    m_uAppliedAnisotropy = uAnisotropy;
    gl.glTexParameterf(m_uTarget, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(uAnisotropy));
}

void GLTexture::ApplyWrapMode(bool bPowers, bool& bBound)
{
    // A default wrap mode is resolved once. Depth formats clamp to a border of 1, power-of-two
    // non-float textures other than cubes repeat, and everything else clamps to the edge.
    if (m_uWrapMode == TWRAP_DEFAULT)
    {
        if (IsDepthFormat(m_uFormat))
            m_uWrapMode = TWRAP_CLAMP_TO_ONE;
        else if (!IsFloatFormat(m_uFormat) && bPowers && m_uType != TYPE_CUBE)
            m_uWrapMode = TWRAP_REPEAT;
        else
            m_uWrapMode = TWRAP_CLAMP_TO_EDGE;
    }
    if (m_uAppliedWrapMode == m_uWrapMode)
        return;
    BindOnce(bBound);
    m_uAppliedWrapMode = m_uWrapMode;
    GLint iWrap = GL_REPEAT;
    const GLfloat afZero[4] = {0, 0, 0, 0}, afOne[4] = {1, 1, 1, 1};
    const GLfloat* pBorder = nullptr;
    // Modes without a case, repeat among them, use GL_REPEAT. Only the two border clamps set a
    // border colour.
    switch (m_uWrapMode)
    {
    case TWRAP_MIRROR:
        iWrap = GL_MIRRORED_REPEAT;
        break;
    case TWRAP_CLAMP_TO_EDGE:
        iWrap = GL_CLAMP_TO_EDGE;
        break;
    case TWRAP_CLAMP_TO_ZERO:
        iWrap = GL_CLAMP_TO_BORDER;
        pBorder = afZero;
        break;
    case TWRAP_CLAMP_TO_ONE:
        iWrap = GL_CLAMP_TO_BORDER;
        pBorder = afOne;
        break;
    default:
        break;
    }
    gl.glTexParameteri(m_uTarget, GL_TEXTURE_WRAP_S, iWrap);
    gl.glTexParameteri(m_uTarget, GL_TEXTURE_WRAP_T, iWrap);
    // R is set for every target, including 2D ones.
    gl.glTexParameteri(m_uTarget, GL_TEXTURE_WRAP_R, iWrap);
    if (pBorder)
        gl.glTexParameterfv(m_uTarget, GL_TEXTURE_BORDER_COLOR, pBorder);
}

void GLTexture::UpdateMipmaps(bool& bBound)
{
    if (!CanMipmap())
        return;
    // The first generation replaces the counted bytes with those of the whole chain. Later
    // generations run only while the mipmaps are marked dirty.
    if (!m_bMipmapsMade)
    {
        BindOnce(bBound);
        gl.glGenerateMipmapEXT(m_uTarget);
        SubTextureBytes(m_uSizeInMemory);
        m_uSizeInMemory = MipmappedSize();
        AddTextureBytes(m_uSizeInMemory);
    }
    else if (m_bMipmapsDirty)
    {
        BindOnce(bBound);
        gl.glGenerateMipmapEXT(m_uTarget);
    }
    m_bMipmapsMade = true;
    m_bMipmapsDirty = false;
}

uint32_t GLTexture::MipmappedSize() const
{
    uint64_t uBits = TextureBitsPerPixel(m_uFormat);
    uint64_t w = uint64_t(m_size.x), h = uint64_t(m_size.y), d = m_uDepth ? m_uDepth : 1;
    uint64_t uTotal = 0;
    for (;;)
    {
        // Each level counts at least one byte. Example: 4x4 at 32 bits gives 64 + 16 + 4 = 84
        // bytes, and a cube counts six times that.
        uint64_t uLevel = (w * h * d * uBits) >> 3;
        uTotal += uLevel ? uLevel : 1;
        if (w == 1 && h == 1 && d == 1)
            break;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        d = d > 1 ? d / 2 : 1;
    }
    if (m_uType == TYPE_CUBE)
        uTotal *= 6;
    return uint32_t(uTotal);
}

void GLTexture::RestoreBinding()
{
    // Without a controller or a target there is nothing to restore.
    if (m_pController && m_uTarget)
        m_pController->RestoreTextureBinding(m_uTarget, this, m_uHandle);
}

void GLTexture::SetWrapMode(uint32_t uMode)
{
    // The new mode reaches OpenGL at the next Prepare, since it no longer matches the applied one.
    // Only a texture with a source path becomes serializable.
    if (uMode == m_uWrapMode)
        return;
    m_uWrapMode = uMode;
    if (m_aFaces[0].m_sSource.IsNotEmpty())
        m_bSerializable = true;
}

void GLTexture::SetFiltering(uint32_t uFiltering)
{
    if (uFiltering == m_uFiltering)
        return;
    m_uFiltering = uFiltering;
    // Leaving mipmapped filtering invalidates the mipmaps.
    if (!(uFiltering & TFILTER_MIPMAP))
        InvalidateMipmaps();
    if (m_aFaces[0].m_sSource.IsNotEmpty())
        m_bSerializable = true;
}

bool GLTexture::Load(const TreeNode& node, bool bOverwrite)
{
    // An uploaded texture ignores the node unless overwriting. Without a handle nothing is
    // dropped, so any face images still held are kept and counted below.
    if (m_uHandle && !bOverwrite)
        return true;
    SpinGuard guard(m_uLock);
    // A reading replaces what the texture held, as Load and LoadCube do.
    if (m_uHandle)
        Drop(true);
    m_bSerializable = true;
    m_bUploadFailed = false;
    String asNames[6];
    // Starts from the current format, so a node without "Format" keeps it.
    uint32_t uFormat = m_uFormat;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        const TreeValue& value = child.Value();
        // Keys are matched with case, and "Source" and "Positive X" both fill face 0. A face's
        // value is converted to text whatever its kind.
        int iFace = sKey == String("Source") ? 0 : -1;
        for (int f = 0; f < 6 && iFace < 0; ++f)
            if (sKey == String(s_apcFaceKeys[f]))
                iFace = f;
        if (iFace >= 0)
        {
            value.ToString(asNames[iFace]);
            continue;
        }
        const String* psText = value.GetString();
        if (sKey == String("Serializable"))
        {
            bool b;
            if (value.GetBool(b))
                m_bSerializable = b;
        }
        else if (sKey == String("Format") && psText)
            uFormat = TextureFormatFromName(psText->c_str());
        else if (sKey == String("Filtering") && psText)
            m_uFiltering = TextureFilteringFromName(psText->c_str());
        else if (sKey == String("Wrap Mode") && psText)
            m_uWrapMode = TextureWrapModeFromName(psText->c_str());
    }
    uint32_t uCounted = 0;
    const ImageData& first = m_aFaces[0].m_data;
    for (int f = 0; f < 6; ++f)
    {
        Image& face = m_aFaces[f];
        // A face that already holds pixels is counted without reloading.
        if (face.HasPixels())
        {
            ++uCounted;
            continue;
        }
        if (asNames[f].IsEmpty() || !LoadImage(face, asNames[f].c_str()))
            continue;
        // Face 0 is taken as it is. The other faces must match its width and height and have depth
        // 1; otherwise the warning is logged and the face freed.
        if (f == 0 || (face.m_data.uWidth == first.uWidth && face.m_data.uHeight == first.uHeight &&
                       face.m_data.uDepth == 1))
        {
            ++uCounted;
            continue;
        }
        WarnCubeSizes(m_sName);
        face.FreePixels();
    }
    if (uCounted > 0)
    {
        m_bPending = false;
        m_uRequestedFormat = uFormat;
        m_size.Set(int16_t(first.uWidth), int16_t(first.uHeight));
        m_uDepth = first.uDepth;
        m_uFormat = uFormat ? uFormat : first.uFormat;
        // Six faces make a cube. For example, loading only "Source" gives a count of 1 and a 2D
        // texture, or a 3D one when the depth is 2 or more.
        m_uType = uCounted == 6 ? TYPE_CUBE : m_uDepth >= 2 ? TYPE_3D : TYPE_2D;
    }
    // With nothing loaded, the result depends on the format held before the read.
    return m_uFormat != 0;
}

bool GLTexture::Save(TreeNode& parent)
{
    // Textures loaded from their own name or made from data have no source path, so they are not
    // saved.
    if (m_uFormat == 0 || m_sName.IsEmpty() || m_aFaces[0].m_sSource.IsEmpty() || !m_bSerializable)
        return false;
    SpinGuard guard(m_uLock);
    TreeNode* pNode = parent.AddChild("Texture");
    pNode->Value().SetString(m_sName);
    if (m_uType == TYPE_CUBE)
        for (int f = 0; f < 6; ++f)
            pNode->AddChild(s_apcFaceKeys[f])->Value().SetString(m_aFaces[f].m_sSource);
    else
        pNode->AddChild("Source")->Value().SetString(m_aFaces[0].m_sSource);
    // The requested format is written, which is 0 when the image's own format was used, so reading
    // it back asks for the same thing.
    pNode->AddChild("Format")->Value().SetString(TextureFormatName(m_uRequestedFormat));
    pNode->AddChild("Filtering")->Value().SetString(TextureFilteringName(m_uFiltering));
    pNode->AddChild("Wrap Mode")->Value().SetString(TextureWrapModeName(m_uWrapMode));
    return true;
}
} // namespace Nx
