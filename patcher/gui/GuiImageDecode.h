// Image decoding of the GUI toolkit: PNG (libpng), JPEG (libjpeg) and GIF
// (giflib, every frame composited by its disposal method, its delay kept), told
// apart by their first bytes, never by a name. Frames come out as Cairo ARGB32
// surfaces (premultiplied). Sizes are checked before any pixel memory is taken:
// at most kGuiMaxImageSide pixels a side, kGuiMaxImagePixels over all frames,
// kGuiMaxGifFrames frames, and never more pixels than the bytes could encode.
// No colour management: embedded profiles and gamma are not applied.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kGuiMaxImageSide = 16384;
constexpr uint64_t kGuiMaxImagePixels = 16u << 20;
constexpr int kGuiMaxGifFrames = 4096;

// One decoded image: its frames (one for PNG and JPEG), each the whole image.
class GuiImage
{
public:
    GuiImage() = default;
    ~GuiImage();
    GuiImage(const GuiImage&) = delete;
    GuiImage& operator=(const GuiImage&) = delete;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
    // Hundredths of a second, as the file gives them (0 for still images).
    int GetFrameDelay(int nFrame) const;
    // The frame that drawing shows; out-of-range frames are refused.
    bool SelectFrame(int nFrame);
    int GetSelectedFrame() const { return m_nSelected; }
    // The selected frame's surface (null without frames).
    cairo_surface_t* GetSurface() const;
    cairo_surface_t* GetFrame(int nFrame) const;

    // Takes a surface of the image's size (ARGB32) and its delay.
    void AddFrame(cairo_surface_t* pSurface, int nDelay);
    void SetSize(int nWidth, int nHeight)
    {
        m_nWidth = nWidth;
        m_nHeight = nHeight;
    }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nSelected = 0;
    std::vector<cairo_surface_t*> m_frames;
    std::vector<int> m_delays;
};

enum class GuiImageFormat
{
    Unknown,
    Png,
    Jpeg,
    Gif,
};

// The format the first bytes announce.
GuiImageFormat GuiSniffImage(const uint8_t* pData, size_t nSize);

// Decodes the bytes; null with the reason in rsError when they are not a whole,
// sound image of a known format within the limits.
GuiImage* GuiDecodeImage(const uint8_t* pData, size_t nSize, std::string& rsError);

// The single decoders, for tests and the fuzz target.
GuiImage* GuiDecodePng(const uint8_t* pData, size_t nSize, std::string& rsError);
GuiImage* GuiDecodeJpeg(const uint8_t* pData, size_t nSize, std::string& rsError);
GuiImage* GuiDecodeGif(const uint8_t* pData, size_t nSize, std::string& rsError);
