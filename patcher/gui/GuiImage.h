// An image of the GUI toolkit: the frames of a decoded file (one for PNG and
// JPEG, every composited frame of a GIF with its delay) as Cairo ARGB32
// surfaces (premultiplied). The files are decoded by the shared decoder
// (imaging/Image.h), with its limits and refusals.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// Decodes the bytes (PNG, JPEG or GIF, told by their first bytes); null with
// the reason in rsError when they are not a whole, sound image of a known
// format within the decoder's limits.
GuiImage* GuiDecodeImage(const uint8_t* pData, size_t nSize, std::string& rsError);
