/*
 * Holds pixel storage for decoded images, a process-wide table of named decoders, loading of image
 * files by name, a wrapped layout with a signature word and a header, and normal-map building from
 * heights. LoadImage reads the first candidate file it finds. When the file's first word matches a
 * signature, it passes the bytes after the header through ToggleWrappedStretch. It then hands the
 * data to DecodeImage, which tries each registered codec in table order until one succeeds. The
 * table starts with JPG, PNG and HDR, added on first use under a spin lock that every registry
 * function takes. Image::m_sPending names the file during a decode and moves to m_sSource only on
 * success.
 */
#include "image/NxImage.h"

#include "basic/NxKeys.h"
#include "basic/NxLock.h"
#include "basic/NxLog.h"
#include "basic/NxMath.h"
#include "basic/NxRandom.h"
#include "render/NxTextureFormat.h"

#include <cstring>

namespace Nx
{
// Frees the pixels and zeroes every size and the format, so a failed decode leaves an empty image.
void ImageData::Reset()
{
    pixels.Free();
    uWidth = uHeight = uDepth = uFormat = 0;
}

uint8_t* ImageData::Allocate(uint32_t uW, uint32_t uH, uint32_t uD, uint32_t uF)
{
    // Resetting first means any refusal below leaves an empty image; on success the buffer is
    // zero-filled and sizes and format are set together.
    Reset();
    if (uW > MAX_IMAGE_SIDE || uH > MAX_IMAGE_SIDE || uD > MAX_IMAGE_SIDE)
        return nullptr;
    // 64 bits: three sides of 16384 and 128 source bits would wrap in 32.
    uint64_t uBytes = uint64_t(uW) * uH * uD * TextureSourceBits(uF) / 8;
    // Zero bytes, from a zero side or a format with no source bits, are refused, as are sizes
    // above MAX_BUFFER_FILE_BYTES.
    if (uBytes == 0 || uBytes > MAX_BUFFER_FILE_BYTES)
        return nullptr;
    uint8_t* p = pixels.Grow(uint32_t(uBytes));
    std::memset(p, 0, size_t(uBytes));
    uWidth = uW;
    uHeight = uH;
    uDepth = uD;
    uFormat = uF;
    return p;
}

namespace
{
// The named decoders in the order DecodeImage tries them; bFilled makes the built-in three enter
// once, and uLock guards every access.
struct Registry
{
    Array<Codec::RegisteredCodec> codecs;
    bool bFilled = false;
    LockWord uLock = 0;

    // Under the lock.
    void Fill()
    {
        if (bFilled)
            return;
        bFilled = true;
        const char* apcNames[3] = {"JPG", "PNG", "HDR"};
        Codec::Decoder aDecoders[3] = {Codec::Decoder(&DecodeJPG), Codec::Decoder(&DecodePNG),
                                       Codec::Decoder(&DecodeHDR)};
        for (int i = 0; i < 3; ++i)
        {
            Codec::RegisteredCodec codec;
            codec.sName = apcNames[i];
            codec.decoder = aDecoders[i];
            codecs.Push(codec);
        }
    }
    // Linear search by exact name, returning the first match.
    Codec::RegisteredCodec* Find(const String& sName)
    {
        for (Codec::RegisteredCodec& c : codecs)
            if (c.sName == sName)
                return &c;
        return nullptr;
    }
};

// Lives to the end of the program (textures may decode in static teardown).
Registry& TheRegistry()
{
    static Registry* s_pRegistry = new Registry;
    return *s_pRegistry;
}

// Little-endian: byte 0 lands in the low bits, so 0x89 'P' 'N' 'G' gives 0x474E5089; with fewer
// than four bytes the missing high bytes stay zero.
uint32_t FirstWord(const uint8_t* p, uint32_t uSize)
{
    uint32_t u = 0;
    for (uint32_t i = 0; i < 4 && i < uSize; ++i)
        u |= uint32_t(p[i]) << (8 * i);
    return u;
}

// The stem: the name up to its last '.', unless that is its first character.
String StemOf(const String& sName)
{
    // strrchr finds the last dot: "a.b.png" gives "a.b", and ".png" stays whole since its dot
    // comes first.
    const char* pc = sName.c_str();
    const char* pcDot = std::strrchr(pc, '.');
    if (!pcDot || pcDot == pc)
        return sName;
    return String(pc, uint32_t(pcDot - pc));
}

String ExtensionOf(const String& sName)
{
    // Everything after the last dot, so "rock.png" gives "png"; a name without a dot gives an
    // empty extension.
    const char* pcDot = std::strrchr(sName.c_str(), '.');
    return pcDot ? String(pcDot + 1) : String();
}

struct Variant
{
    // Per variant: header length before the data, the most bytes after the header that
    // ToggleWrappedStretch passes to ScrambleBuffer, and the last argument of that call.
    uint32_t uHeader, uStretch, uKey;
};
const Variant s_aVariants[3] = {{34, 2000, 64}, {21, 6000, 128}, {16, 1000, 45}};
} // namespace

uint32_t WrappedVariant(const uint8_t* pData, uint32_t uSize)
{
    uint32_t auSignatures[3];
    // Returns the 1-based index of the signature equal to the data's first little-endian word, or
    // 0 for short data, unavailable signatures or no match.
    if (!pData || uSize < 4 || !GetImageSignatures(auSignatures))
        return 0;
    uint32_t uWord = FirstWord(pData, uSize);
    for (uint32_t i = 0; i < 3; ++i)
        if (uWord == auSignatures[i])
            return i + 1;
    return 0;
}

uint32_t WrappedHeaderLength(uint32_t uVariant)
{
    return uVariant >= 1 && uVariant <= 3 ? s_aVariants[uVariant - 1].uHeader : 0;
}

bool ToggleWrappedStretch(uint8_t* pData, uint32_t uSize, uint32_t uVariant)
{
    uint32_t auSignatures[3];
    if (uVariant < 1 || uVariant > 3 || !GetImageSignatures(auSignatures))
        return false;
    const Variant& v = s_aVariants[uVariant - 1];
    if (uSize < v.uHeader)
        return false;
    // The stretch ends uStretch bytes past the header or at the end of the data: variant 1 with a
    // 1000-byte buffer gives min(966, 2000) = 966 bytes.
    uint32_t uLength = uSize - v.uHeader < v.uStretch ? uSize - v.uHeader : v.uStretch;
    // An empty stretch needs no call and counts as success.
    return uLength == 0 || ScrambleBuffer(pData + v.uHeader, uLength, auSignatures[uVariant - 1], v.uKey);
}

bool WrapImageData(const uint8_t* pData, uint32_t uSize, uint32_t uVariant, ByteBuffer& out)
{
    uint32_t auSignatures[3];
    if (uVariant < 1 || uVariant > 3 || !GetImageSignatures(auSignatures))
        return false;
    uint32_t uHeader = s_aVariants[uVariant - 1].uHeader;
    // Summed in 64 bits so a size near the uint32_t limit cannot wrap past the check.
    if (uint64_t(uSize) + uHeader > MAX_BUFFER_FILE_BYTES)
        return false;
    out.Free();
    uint8_t* p = out.Grow(uHeader + uSize);
    // The header is zeros except its first four bytes, the variant's signature in the
    // little-endian order WrappedVariant reads back.
    std::memset(p, 0, uHeader);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(auSignatures[uVariant - 1] >> (8 * i));
    if (uSize)
        std::memcpy(p + uHeader, pData, uSize);
    // The same call LoadImage makes before decoding is applied to the data stretch here.
    return ToggleWrappedStretch(p, uHeader + uSize, uVariant);
}

bool DecodeImage(Image& image, const uint8_t* pData, uint32_t uSize)
{
    // Cleared before anything else, so every false return leaves no pixels and no source name.
    image.FreePixels();
    image.m_sSource = "";
    if (!pData || uSize == 0)
        return false;
    // The extension of the requested name goes to each codec; the built-in three ignore it and go
    // by the leading bytes.
    String sExtension = ExtensionOf(image.m_sPending);
    Registry& r = TheRegistry();
    {
        // The codecs run with the registry lock held; returning from inside the loop releases it
        // through the guard.
        SpinGuard guard(r.uLock);
        r.Fill();
        for (Codec::RegisteredCodec& c : r.codecs)
        {
            if (!c.decoder)
                continue;
            if (c.decoder(pData, uSize, sExtension, image.m_data))
                return true;
            image.m_data.Reset(); // a codec that gave up leaves nothing behind
        }
    }
    if (image.m_sPending.IsNotEmpty())
    {
        LogPrintf("[IMAGE]   ERROR! No registered codec was able to parse this file");
        LogPrintf("    Filename: %s", image.m_sPending.c_str());
    }
    else
        LogPrintf("[IMAGE]   ERROR! No registered codec was able to parse the specified memory buffer");
    // The first word, built little-endian as FirstWord does, shows which leading bytes no codec
    // accepted.
    LogPrintf("    Header: 0x%x", FirstWord(pData, uSize));
    return false;
}

bool LoadImage(Image& image, const char* pcName)
{
    if (!pcName || !*pcName)
        return false;
    String sName(pcName);
    String sStem = StemOf(sName);
    // Tried in this order, first found wins: "rock.tga" tries rock.tga, rock.tga.opf, rock.opf,
    // rock.tga.png, rock.png, rock.tga.jpg, rock.jpg.
    const String asCandidates[7] = {sName,
                                    String(sName, ".opf"),
                                    String(sStem, ".opf"),
                                    String(sName, ".png"),
                                    String(sStem, ".png"),
                                    String(sName, ".jpg"),
                                    String(sStem, ".jpg")};
    ByteBuffer file;
    bool bFound = false;
    for (const String& s : asCandidates)
        if ((bFound = LoadFileToBuffer(file, s.c_str())))
            break;
    if (!bFound)
        return false;
    // The requested name, not the candidate that was found, becomes the pending and later the
    // source name.
    image.m_sPending = sName;
    uint8_t* p = file.Data();
    uint32_t uSize = file.Size();
    bool bOk;
    if (uint32_t uVariant = WrappedVariant(p, uSize))
    {
        // Unscrambled only as far as the file goes; one shorter than its
        // header holds no image.
        uint32_t uHeader = WrappedHeaderLength(uVariant);
        // The && keeps the order safe: ToggleWrappedStretch fails for a buffer shorter than the
        // header, so uSize - uHeader is only computed when it cannot wrap.
        bOk = ToggleWrappedStretch(p, uSize, uVariant) && DecodeImage(image, p + uHeader, uSize - uHeader);
    }
    else
        bOk = DecodeImage(image, p, uSize);
    if (!bOk)
        return false;
    image.m_sSource = image.m_sPending;
    image.m_sPending = "";
    return true;
}

void RegisterCodec(const String& sName, const Codec::Decoder& decoder)
{
    Registry& r = TheRegistry();
    SpinGuard guard(r.uLock);
    // Filling first puts the built-ins in place, so registering "PNG" replaces the built-in
    // decoder at its position instead of a duplicate appearing later; new names go to the end and
    // are tried last.
    r.Fill();
    if (Codec::RegisteredCodec* p = r.Find(sName))
    {
        p->decoder = decoder;
        return;
    }
    Codec::RegisteredCodec codec;
    codec.sName = sName;
    codec.decoder = decoder;
    r.codecs.Push(codec);
}

Codec::Decoder FindCodec(const String& sName)
{
    Registry& r = TheRegistry();
    SpinGuard guard(r.uLock);
    r.Fill();
    Codec::RegisteredCodec* p = r.Find(sName);
    // An unknown name gives an empty Decoder.
    return p ? p->decoder : Codec::Decoder();
}

void ListCodecs(Array<String>& names)
{
    names.Clear();
    Registry& r = TheRegistry();
    SpinGuard guard(r.uLock);
    r.Fill();
    // Only entries with both a name and a decoder are listed.
    for (Codec::RegisteredCodec& c : r.codecs)
        if (c.sName.IsNotEmpty() && c.decoder)
            names.Push(c.sName);
}

void MakeNormalMap(const float* pHeights, uint32_t uWidth, uint32_t uHeight, Array<Color4ub>& colors,
                   bool bWrap, const Vector3f& scale)
{
    colors.Clear();
    if (!pHeights || uWidth == 0 || uHeight == 0)
        return;
    // Neighbour indices either wrap around or clamp at the edge: with width 4, column(-1) is 3
    // when wrapping and 0 otherwise, and column(4) is 0 or 3.
    auto column = [&](int32_t x) -> uint32_t
    {
        if (bWrap)
            return uint32_t((x + int32_t(uWidth)) % int32_t(uWidth));
        return uint32_t(x < 0 ? 0 : x >= int32_t(uWidth) ? int32_t(uWidth) - 1 : x);
    };
    auto row = [&](int32_t y) -> uint32_t
    {
        if (bWrap)
            return uint32_t((y + int32_t(uHeight)) % int32_t(uHeight));
        return uint32_t(y < 0 ? 0 : y >= int32_t(uHeight) ? int32_t(uHeight) - 1 : y);
    };
    auto height = [&](uint32_t x, uint32_t y) { return pHeights[size_t(y) * uWidth + x]; };
    // Slopes are scaled by the sample spacing and the z term by both spacings over scale.z, so a
    // larger scale.z makes kz smaller and tilts the normals more.
    float kx = scale.x / float(uWidth);
    float ky = scale.y / float(uHeight);
    float kz = kx * ky * 6.0f / scale.z;
    colors.Reserve(uWidth * uHeight);
    for (uint32_t y = 0; y < uHeight; ++y)
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            uint32_t x0 = column(int32_t(x) - 1), x1 = column(int32_t(x) + 1);
            uint32_t y0 = row(int32_t(y) - 1), y1 = row(int32_t(y) + 1);
            // Sums of the three samples on each side of the 3x3 neighbourhood; on flat ground L
            // equals R and T equals B, leaving n = (0,0,kz), which normalizes to straight up when
            // kz is positive.
            float L = height(x0, y0) + height(x0, y) + height(x0, y1);
            float R = height(x1, y0) + height(x1, y) + height(x1, y1);
            float T = height(x0, y0) + height(x, y0) + height(x1, y0);
            float B = height(x0, y1) + height(x, y1) + height(x1, y1);
            Vector3f n((L - R) * ky, (T - B) * kx, kz);
            n.Normalize();
            Color4ub c(n);
            // Alpha carries the height itself, heights 0..1 mapping onto 0..255 and anything
            // outside clamped; 0.2 gives 51.
            int32_t iAlpha = RoundToInt(height(x, y) * 255.0f);
            c.a = uint8_t(iAlpha < 0 ? 0 : iAlpha > 255 ? 255 : iAlpha);
            // Colors are pushed row by row, in the same order as the heights.
            colors.Push(c);
        }
}
} // namespace Nx
