// screenshot SCREEN PNG [--watch] [--colours IMAGE X Y W H]... [X Y W H]...
// screenshot --probe PNG X Y
//
// Reads SCREEN, an X window dump of 32-bit pixels (what a virtual X server
// keeps its screen in) or a PNG (a frame saved before), and checks each area
// X Y W H: it counts as drawn when at least half its pixels differ from the
// row's pixel just left of the area (the window's background there, which runs
// top to bottom). Saves the frame as PNG and prints one line per area.
//
// With --colours the opaque pixels of the rectangle X Y W H of the PNG IMAGE
// (the pieces of a skin image that an area is drawn with; the option may be
// given once per piece) are the areas' own colours: an area then counts as
// drawn only when at least half its pixels are also of those colours, so that
// whatever else comes to be drawn in the same place does not pass.
//
// With --watch the screen is read again and again until SIGTERM or SIGINT:
// the last frame whose areas were all drawn is the one saved (the last frame
// read when none was). Exit status: 0 when the saved frame's areas are all
// drawn (without areas: when the frame was saved), 1 when not, 2 on
// unreadable input or bad arguments.
//
// With --probe it prints the colour of one pixel of a PNG (a window's shot)
// as RRGGBB, alpha left out (grey gives its level three times), and exits 0;
// 2 when the file is no readable PNG or the point lies outside it.
#include "imaging/Image.h"

#include <cairo.h>

#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Area
{
    int x, y, w, h;
};

struct Frame
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB
};

volatile sig_atomic_t g_bStop = 0;

void OnStop(int)
{
    g_bStop = 1;
}

uint32_t Big32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Where a mask's lowest set bit lies, to move its channel down to 0..255.
int Shift(uint32_t uMask)
{
    int i = 0;
    while (i < 32 && !(uMask & (1u << i)))
        ++i;
    return i;
}

bool ReadAll(const char* pcPath, std::vector<unsigned char>& rBytes)
{
    FILE* f = std::fopen(pcPath, "rb");
    if (!f)
        return false;
    rBytes.clear();
    unsigned char acBuffer[65536];
    size_t n;
    while ((n = std::fread(acBuffer, 1, sizeof(acBuffer), f)) > 0)
        rBytes.insert(rBytes.end(), acBuffer, acBuffer + n);
    std::fclose(f);
    return true;
}

// An X window dump: a header of big-endian 32-bit fields, the window's name,
// the colour map (12 bytes an entry), then the rows.
bool ParseDump(const std::vector<unsigned char>& bytes, Frame& rFrame, std::string& rsError)
{
    enum
    {
        XWD_HEADER_SIZE,
        XWD_VERSION,
        XWD_FORMAT,
        XWD_DEPTH,
        XWD_WIDTH,
        XWD_HEIGHT,
        XWD_XOFFSET,
        XWD_BYTE_ORDER,
        XWD_BITMAP_UNIT,
        XWD_BIT_ORDER,
        XWD_PAD,
        XWD_BITS_PER_PIXEL,
        XWD_BYTES_PER_LINE,
        XWD_VISUAL_CLASS,
        XWD_RED_MASK,
        XWD_GREEN_MASK,
        XWD_BLUE_MASK,
        XWD_BITS_PER_RGB,
        XWD_COLORMAP_ENTRIES,
        XWD_NCOLORS,
        XWD_FIELDS = 25
    };
    if (bytes.size() < XWD_FIELDS * 4)
    {
        rsError = "shorter than a window dump's header";
        return false;
    }
    uint32_t h[XWD_FIELDS];
    for (int i = 0; i < XWD_FIELDS; ++i)
        h[i] = Big32(&bytes[size_t(i) * 4]);
    if (h[XWD_VERSION] != 7 || h[XWD_FORMAT] != 2 || h[XWD_BITS_PER_PIXEL] != 32)
    {
        rsError = "not a window dump of 32-bit pixels";
        return false;
    }
    const uint64_t uWidth = h[XWD_WIDTH], uHeight = h[XWD_HEIGHT], uLine = h[XWD_BYTES_PER_LINE];
    const uint64_t uStart = uint64_t(h[XWD_HEADER_SIZE]) + uint64_t(h[XWD_NCOLORS]) * 12;
    if (uWidth == 0 || uHeight == 0 || uWidth > 16384 || uHeight > 16384 || uLine < uWidth * 4 ||
        uStart + uLine * uHeight > bytes.size())
    {
        rsError = "the dump's size fields do not match the file";
        return false;
    }
    const uint32_t uMasks[3] = {h[XWD_RED_MASK], h[XWD_GREEN_MASK], h[XWD_BLUE_MASK]};
    int aiShift[3];
    for (int c = 0; c < 3; ++c)
        aiShift[c] = Shift(uMasks[c]);
    const bool bBig = h[XWD_BYTE_ORDER] != 0;
    rFrame.width = int(uWidth);
    rFrame.height = int(uHeight);
    rFrame.pixels.resize(size_t(uWidth * uHeight));
    for (uint64_t y = 0; y < uHeight; ++y)
    {
        const unsigned char* pRow = &bytes[size_t(uStart + y * uLine)];
        for (uint64_t x = 0; x < uWidth; ++x)
        {
            const unsigned char* p = pRow + x * 4;
            const uint32_t v =
                bBig ? Big32(p)
                     : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
            uint32_t rgb = 0;
            for (int c = 0; c < 3; ++c)
                rgb = (rgb << 8) | (((v & uMasks[c]) >> aiShift[c]) & 0xFF);
            rFrame.pixels[size_t(y * uWidth + x)] = rgb;
        }
    }
    return true;
}

// A PNG's pixel at byte offset u as 0x00RRGGBB (grey gives its level three
// times), and whether it is opaque.
uint32_t PngPixel(const imaging::Image& image, size_t u, bool* pbOpaque)
{
    const uint8_t* p = &image.frames[0].pixels[u];
    const bool bGrey = image.nChannels < 3;
    if (pbOpaque)
        *pbOpaque = image.nChannels % 2 == 1 || p[image.nChannels - 1] == 0xFF;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[bGrey ? 0 : 1]) << 8) | p[bGrey ? 0 : 2];
}

bool DecodePngFile(const char* pcPath, imaging::Image& rImage, std::string& rsError)
{
    std::vector<unsigned char> bytes;
    if (!ReadAll(pcPath, bytes))
    {
        rsError = std::string("cannot read ") + pcPath;
        return false;
    }
    imaging::Notes notes;
    if (!imaging::DecodePng(bytes.data(), bytes.size(), rImage, notes))
    {
        rsError = std::string(pcPath) + ": " + notes.sError;
        return false;
    }
    return true;
}

// A frame from a window dump, or from a PNG (told apart by its signature).
bool ParseFrame(const std::vector<unsigned char>& bytes, Frame& rFrame, std::string& rsError)
{
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < sizeof(kPng) || std::memcmp(bytes.data(), kPng, sizeof(kPng)) != 0)
        return ParseDump(bytes, rFrame, rsError);
    imaging::Image image;
    imaging::Notes notes;
    if (!imaging::DecodePng(bytes.data(), bytes.size(), image, notes))
    {
        rsError = notes.sError;
        return false;
    }
    rFrame.width = image.nWidth;
    rFrame.height = image.nHeight;
    rFrame.pixels.resize(size_t(image.nWidth) * size_t(image.nHeight));
    for (size_t u = 0; u < rFrame.pixels.size(); ++u)
        rFrame.pixels[u] = PngPixel(image, u * size_t(image.nChannels), nullptr);
    return true;
}

bool Differs(uint32_t a, uint32_t b)
{
    for (int s = 0; s < 24; s += 8)
    {
        const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
        if (d > 8 || d < -8)
            return true;
    }
    return false;
}

// What an area holds: how many of its pixels differ from their row's
// background, and how many are of the areas' own colours.
struct Count
{
    long nDrawn = -1; // -1: the area does not lie on the screen with a column left of it
    long nOwn = 0;
};

bool OfColours(uint32_t u, const std::vector<uint32_t>& colours)
{
    for (uint32_t c : colours)
        if (!Differs(u, c))
            return true;
    return false;
}

Count CountPixels(const Frame& frame, const Area& a, const std::vector<uint32_t>& colours)
{
    Count count;
    if (a.x < 1 || a.y < 0 || a.w <= 0 || a.h <= 0 || a.x + a.w > frame.width || a.y + a.h > frame.height)
        return count;
    count.nDrawn = 0;
    for (int y = a.y; y < a.y + a.h; ++y)
    {
        const uint32_t* pRow = &frame.pixels[size_t(y) * size_t(frame.width)];
        const uint32_t uBack = pRow[a.x - 1];
        for (int x = a.x; x < a.x + a.w; ++x)
        {
            count.nDrawn += Differs(pRow[x], uBack) ? 1 : 0;
            if (!colours.empty())
                count.nOwn += OfColours(pRow[x], colours) ? 1 : 0;
        }
    }
    return count;
}

bool AllDrawn(const Frame& frame, const std::vector<Area>& areas, const std::vector<uint32_t>& colours)
{
    for (const Area& a : areas)
    {
        const Count count = CountPixels(frame, a, colours);
        const long nHalf = (long(a.w) * a.h + 1) / 2;
        if (count.nDrawn < nHalf || (!colours.empty() && count.nOwn < nHalf))
            return false;
    }
    // No areas asked for: the frame is all that was wanted.
    return true;
}

bool SavePng(const Frame& frame, const char* pcPath)
{
    cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame.width, frame.height);
    cairo_surface_flush(p);
    unsigned char* pData = cairo_image_surface_get_data(p);
    const int iStride = cairo_image_surface_get_stride(p);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(pData + size_t(y) * size_t(iStride), &frame.pixels[size_t(y) * size_t(frame.width)],
                    size_t(frame.width) * 4);
    cairo_surface_mark_dirty(p);
    const bool bOk = cairo_surface_write_to_png(p, pcPath) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(p);
    return bOk;
}

bool ParseInt(const char* pc, int& ri)
{
    char* pEnd = nullptr;
    const long v = std::strtol(pc, &pEnd, 10);
    if (!*pc || *pEnd || v < -100000 || v > 100000)
        return false;
    ri = int(v);
    return true;
}

int Probe(const char* pcPath, const char* pcX, const char* pcY)
{
    int x = 0, y = 0;
    if (!ParseInt(pcX, x) || !ParseInt(pcY, y))
    {
        std::fprintf(stderr, "screenshot: a point is two whole numbers\n");
        return 2;
    }
    imaging::Image image;
    std::string sError;
    if (!DecodePngFile(pcPath, image, sError))
    {
        std::fprintf(stderr, "screenshot: %s\n", sError.c_str());
        return 2;
    }
    if (x < 0 || y < 0 || x >= image.nWidth || y >= image.nHeight)
    {
        std::fprintf(stderr, "screenshot: %d,%d lies outside the %dx%d picture %s\n", x, y, image.nWidth,
                     image.nHeight, pcPath);
        return 2;
    }
    std::printf("%06X\n",
                PngPixel(image, size_t(y) * image.RowBytes() + size_t(x) * size_t(image.nChannels), nullptr));
    return 0;
}

bool ParseArea(const char* const* ppc, Area& ra)
{
    return ParseInt(ppc[0], ra.x) && ParseInt(ppc[1], ra.y) && ParseInt(ppc[2], ra.w) &&
           ParseInt(ppc[3], ra.h);
}

// The opaque pixels' colours of a rectangle of a PNG, added to rColours.
bool AddColours(const char* pcPath, const Area& a, std::vector<uint32_t>& rColours)
{
    imaging::Image image;
    std::string sError;
    if (!DecodePngFile(pcPath, image, sError))
    {
        std::fprintf(stderr, "screenshot: %s\n", sError.c_str());
        return false;
    }
    if (a.x < 0 || a.y < 0 || a.w <= 0 || a.h <= 0 || a.x + a.w > image.nWidth || a.y + a.h > image.nHeight)
    {
        std::fprintf(stderr, "screenshot: %d,%d %dx%d does not lie inside the %dx%d picture %s\n", a.x, a.y,
                     a.w, a.h, image.nWidth, image.nHeight, pcPath);
        return false;
    }
    long nOpaque = 0;
    for (int y = a.y; y < a.y + a.h; ++y)
        for (int x = a.x; x < a.x + a.w; ++x)
        {
            bool bOpaque = false;
            const uint32_t u =
                PngPixel(image, size_t(y) * image.RowBytes() + size_t(x) * size_t(image.nChannels), &bOpaque);
            nOpaque += bOpaque ? 1 : 0;
            if (bOpaque && std::find(rColours.begin(), rColours.end(), u) == rColours.end())
                rColours.push_back(u);
        }
    if (nOpaque == 0)
    {
        std::fprintf(stderr, "screenshot: %d,%d %dx%d of %s holds no opaque pixel\n", a.x, a.y, a.w, a.h,
                     pcPath);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> args(argv + 1, argv + argc);
    if (!args.empty() && std::strcmp(args[0], "--probe") == 0)
    {
        if (args.size() != 4)
        {
            std::fprintf(stderr, "usage: screenshot --probe PNG X Y\n");
            return 2;
        }
        return Probe(args[1], args[2], args[3]);
    }
    const char* const pcUsage =
        "usage: screenshot SCREEN PNG [--watch] [--colours IMAGE X Y W H]... [X Y W H]...\n"
        "       screenshot --probe PNG X Y\n";
    if (args.size() < 2)
    {
        std::fprintf(stderr, "%s", pcUsage);
        return 2;
    }
    bool bWatch = false;
    std::vector<uint32_t> colours;
    std::vector<Area> areas;
    for (size_t i = 2; i < args.size();)
    {
        Area a;
        if (std::strcmp(args[i], "--watch") == 0)
        {
            bWatch = true;
            ++i;
        }
        else if (std::strcmp(args[i], "--colours") == 0)
        {
            if (args.size() - i < 6)
            {
                std::fprintf(stderr, "%s", pcUsage);
                return 2;
            }
            if (!ParseArea(&args[i + 2], a))
            {
                std::fprintf(stderr, "screenshot: a rectangle is four whole numbers\n");
                return 2;
            }
            if (!AddColours(args[i + 1], a, colours))
                return 2;
            i += 6;
        }
        else if (args.size() - i < 4)
        {
            std::fprintf(stderr, "%s", pcUsage);
            return 2;
        }
        else if (!ParseArea(&args[i], a))
        {
            std::fprintf(stderr, "screenshot: an area is four whole numbers\n");
            return 2;
        }
        else
        {
            areas.push_back(a);
            i += 4;
        }
    }

    struct sigaction stop = {};
    stop.sa_handler = &OnStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    Frame kept, frame;
    bool bKeptDrawn = false, bAny = false;
    std::vector<unsigned char> bytes;
    std::string sError;
    do
    {
        if (ReadAll(args[0], bytes) && ParseFrame(bytes, frame, sError))
        {
            const bool bDrawn = AllDrawn(frame, areas, colours);
            if (bDrawn || !bKeptDrawn)
            {
                kept = frame;
                bKeptDrawn = bDrawn;
                bAny = true;
            }
        }
        if (bWatch && !g_bStop)
        {
            const timespec wait = {0, 10 * 1000 * 1000};
            nanosleep(&wait, nullptr);
        }
    } while (bWatch && !g_bStop);

    if (!bAny)
    {
        std::fprintf(stderr, "screenshot: cannot read %s%s%s\n", args[0], sError.empty() ? "" : ": ",
                     sError.c_str());
        return 2;
    }
    if (!SavePng(kept, args[1]))
    {
        std::fprintf(stderr, "screenshot: cannot write %s\n", args[1]);
        return 2;
    }
    for (const Area& a : areas)
    {
        const Count count = CountPixels(kept, a, colours);
        std::printf("area %d,%d %dx%d: %ld of %d pixels drawn", a.x, a.y, a.w, a.h, count.nDrawn, a.w * a.h);
        if (!colours.empty())
            std::printf(", %ld of its own colours", count.nOwn);
        std::printf("\n");
    }
    return bKeptDrawn ? 0 : 1;
}
