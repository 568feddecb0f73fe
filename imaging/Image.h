// The image file decoder shared by the engine's textures and the patcher's
// skin: PNG (libpng), JPEG (libjpeg) and GIF (giflib, every frame composited by
// its disposal method, its delay kept), told apart by their first bytes, never
// by a name. Images come from the update server and from game data, so every
// size is checked before pixel memory is taken: at most kMaxSide pixels a side,
// kMaxPixels over all frames, kMaxGifFrames frames, and never more pixels than
// the bytes could encode. A refusal leaves the image empty with its reason.
// No colour management: embedded profiles and gamma are not applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imaging
{
constexpr int kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 16u << 20;
constexpr int kMaxGifFrames = 4096;

enum class Format
{
    Unknown,
    Png,
    Jpeg,
    Gif,
};

// One whole picture: 8-bit samples, rows top first, tightly packed.
struct Frame
{
    std::vector<uint8_t> pixels;
    int nDelay = 0; // hundredths of a second, as the file gives them (0 for still images)
};

struct Image
{
    Format eFormat = Format::Unknown;
    int nWidth = 0;
    int nHeight = 0;
    // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA (alpha not premultiplied). PNG
    // keeps its own layout (a palette becomes RGB, or RGBA with transparency),
    // JPEG gives grey or RGB, GIF always RGBA.
    int nChannels = 0;
    std::vector<Frame> frames; // one for PNG and JPEG

    size_t RowBytes() const { return size_t(nWidth) * size_t(nChannels); }
    void Clear() { *this = Image(); }
};

// What a decode has to say: the reason of a refusal ("PNG: ...") and the
// warnings libpng gave on the way (damaged ancillary chunks it skipped; the
// first 64).
struct Notes
{
    std::string sError;
    std::vector<std::string> warnings;
};

// The format the first bytes announce.
Format Sniff(const uint8_t* pData, size_t nSize);

// The file-level entry: sniffs, then decodes with that format's decoder. False,
// the image empty and the reason in the notes, when the bytes are not a whole,
// sound image of a known format within the limits.
bool DecodeImage(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes);

// What a JPEG must hold right after its start of image. Any valid JPEG is read
// by default, as a platform's decoder reads it (a baseline file may begin with
// its tables, FF D8 FF DB); the engine's texture codec takes only files whose
// start of image is followed by a JFIF APP0 segment (FF D8 FF E0) and asks for
// that rule.
enum class JpegStart
{
    AnyMarker,
    App0,
};

// The single decoders, each refusing bytes of another format.
bool DecodePng(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes);
bool DecodeJpeg(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes,
                JpegStart eStart = JpegStart::AnyMarker);

// Where a still image's rows go, for a caller that keeps pixels in memory of
// its own: Place is called once the header passed every check, with the size
// and layout (no frames), and gives a block of nHeight rows of RowBytes()
// each, or null to refuse. Rows are written bottom first when bBottomUp.
struct RowTarget
{
    std::function<uint8_t*(const Image&)> place;
    bool bBottomUp = false;
};
// DecodePng and DecodeJpeg into the caller's block: rHeader gets the size and
// layout and no frames. On a refusal the block's content is undefined.
bool DecodePngInto(const uint8_t* pData, size_t nSize, const RowTarget& target, Image& rHeader,
                   Notes& rNotes);
bool DecodeJpegInto(const uint8_t* pData, size_t nSize, const RowTarget& target, Image& rHeader,
                    Notes& rNotes, JpegStart eStart = JpegStart::AnyMarker);
bool DecodeGif(const uint8_t* pData, size_t nSize, Image& rImage, Notes& rNotes);
} // namespace imaging
