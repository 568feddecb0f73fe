// Images for textures: finding an image file under a name, removing the
// ".opf" wrapping, and decoding JPEG, PNG and Radiance HDR data through a
// registry of decoders into a tightly packed pixel block, bottom row first.
// PNG and JPEG are decoded by the shared decoder (imaging/Image.h) with its
// limits; Radiance files here.
//
// Images arrive with game data from outside: every decoder refuses damaged
// data with a failure (never a crash or a read past the data), and refuses
// images above MAX_IMAGE_SIDE pixels a side before it allocates anything.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxByteBuffer.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
enum : uint32_t
{
    MAX_IMAGE_SIDE = 16384
};

struct ImageData
{
    ByteBuffer pixels;
    uint32_t uWidth = 0, uHeight = 0, uDepth = 0;
    uint32_t uFormat = 0; // a texture format code; 0 no image

    // Frees the pixels; size and format become 0.
    void Reset();
    // Frees, then sizes a zero-filled block of width x height x depth pixels of
    // the format's source size and sets the size and format; null when that
    // size is 0 or a side is above MAX_IMAGE_SIDE.
    uint8_t* Allocate(uint32_t uWidth, uint32_t uHeight, uint32_t uDepth, uint32_t uFormat);
};

class Image
{
public:
    String m_sSource;  // the name it was loaded from, as asked for
    String m_sPending; // the name being loaded, for messages
    ImageData m_data;

    bool HasPixels() const { return m_data.uFormat != 0 && m_data.pixels.Size() != 0; }
    void FreePixels() { m_data.Reset(); }
    uint8_t* Allocate(uint32_t uWidth, uint32_t uHeight, uint32_t uDepth, uint32_t uFormat)
    {
        return m_data.Allocate(uWidth, uHeight, uDepth, uFormat);
    }
};

namespace Codec
{
// (data, size, extension of the name being loaded, image to fill) -> bool.
typedef fastdelegate::FastDelegate<bool(const uint8_t*, uint32_t, const String&, ImageData&)> Decoder;

struct RegisteredCodec
{
    String sName;
    Decoder decoder;
};
} // namespace Codec
NX_BITWISE_MOVABLE(Codec::RegisteredCodec);

// Finds, reads, unwraps and decodes: the name, then name and stem with
// ".opf", ".png" and ".jpg". False when no file opens or nothing decodes.
bool LoadImage(Image& image, const char* pcName);
// Decodes a block with the registered codecs, in order; logs the "[IMAGE]"
// lines when none takes it.
bool DecodeImage(Image& image, const uint8_t* pData, uint32_t uSize);

// Replaces the decoder of that name (any case) or appends a codec.
void RegisterCodec(const String& sName, const Codec::Decoder& decoder);
Codec::Decoder FindCodec(const String& sName);
void ListCodecs(Array<String>& names);

bool DecodeJPG(const uint8_t* pData, uint32_t uSize, const String& sExtension, ImageData& image);
bool DecodePNG(const uint8_t* pData, uint32_t uSize, const String& sExtension, ImageData& image);
bool DecodeHDR(const uint8_t* pData, uint32_t uSize, const String& sExtension, ImageData& image);

// ".opf" wrapping. The variant (1 to 3) of a wrapped file: 0 when the first
// word is none of the install's three image signatures (or they are missing).
uint32_t WrappedVariant(const uint8_t* pData, uint32_t uSize);
// The header length of a variant (0 for another value).
uint32_t WrappedHeaderLength(uint32_t uVariant);
// Scrambles or unscrambles a wrapped file's stretch in place (the scrambler
// undoes itself), only as far as the data goes. False for data shorter than
// its header or without the key words.
bool ToggleWrappedStretch(uint8_t* pData, uint32_t uSize, uint32_t uVariant);
// Wraps plain image data as a variant: the signature, a zero header, the
// data, the stretch scrambled. False without the key words.
bool WrapImageData(const uint8_t* pData, uint32_t uSize, uint32_t uVariant, ByteBuffer& out);

// A normal map from a height field (one float per pixel, row by row): one
// colour per pixel, the packed normal in r, g, b and the height in alpha.
void MakeNormalMap(const float* pHeights, uint32_t uWidth, uint32_t uHeight, Array<Color4ub>& colors,
                   bool bWrap, const Vector3f& scale);
} // namespace Nx
