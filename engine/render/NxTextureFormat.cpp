/*
 * Maps texture format, filtering and wrap mode codes to names and back, and gives each format's
 * bits per source pixel, by a linear search over three constant tables. Format rows also carry a
 * source size, so they have their own row type and lookup; filterings and wrap modes share a plain
 * value/name pair and two templates. Name lookups ignore case and give 0 for an unknown or null
 * name, and code lookups give "Default" for a code that has no row.
 */
#include "render/NxTextureFormat.h"

#include <strings.h>

namespace Nx
{
namespace
{
struct FormatRow
{
    uint32_t uCode;
    const char* pcName;
    // Bits of one source pixel: 0 for Default, and under 8 for DXT1, where a value such as 4 means
    // less than one byte per pixel.
    uint32_t uSourceBits;
};

const FormatRow s_aFormats[] = {
    {TF_DEFAULT, "Default", 0},  {TF_ALPHA, "Alpha", 8},     {TF_LUMINANCE, "Luminance", 16},
    {TF_RGB, "RGB", 24},         {TF_RGBA, "RGBA", 32},      {TF_RGB30A2, "RGB30A2", 32},
    {TF_DXT1, "DXT1", 4},        {TF_DXT3, "DXT3", 8},       {TF_DXTN, "DXTN", 8},
    {TF_DXT5, "DXT5", 8},        {TF_FLOAT, "Float", 32},    {TF_RGB16F, "RGB16F", 48},
    {TF_RGBA16F, "RGBA16F", 64}, {TF_RGB32F, "RGB32F", 96},  {TF_RGBA32F, "RGBA32F", 128},
    {TF_DEPTH, "Depth", 24},     {TF_STENCIL, "Stencil", 8}, {TF_DEPTHSTENCIL, "DepthStencil", 32},
};

// Each code appears in only one row, so the first match is the only one; an unlisted code gives
// null.
const FormatRow* FindFormat(uint32_t uCode)
{
    for (const FormatRow& r : s_aFormats)
        if (r.uCode == uCode)
            return &r;
    return nullptr;
}

struct NamedValue
{
    uint32_t uValue;
    const char* pcName;
};
const NamedValue s_aFilterings[] = {
    {TFILTER_DEFAULT, "Default"}, {TFILTER_NEAREST, "Nearest"},         {TFILTER_LINEAR, "Linear"},
    {TFILTER_MIPMAP, "Mipmap"},   {TFILTER_ANISOTROPIC, "Anisotropic"},
};
const NamedValue s_aWrapModes[] = {
    {TWRAP_DEFAULT, "Default"},
    {TWRAP_REPEAT, "Repeat"},
    {TWRAP_MIRROR, "Mirror"},
    {TWRAP_CLAMP_TO_EDGE, "Clamp to Edge"},
    {TWRAP_CLAMP_TO_ZERO, "Clamp to Zero"},
    {TWRAP_CLAMP_TO_ONE, "Clamp to One"},
};

// The null test sits inside the loop, so a null name runs the whole table and gives 0, just like
// an unknown name; 0 is also the value of "Default".
template <size_t N> uint32_t ValueOf(const NamedValue (&table)[N], const char* pcName)
{
    for (const NamedValue& k : table)
        if (pcName && strcasecmp(k.pcName, pcName) == 0)
            return k.uValue;
    return 0;
}
// An unknown value gives "Default", which ValueOf turns back into 0, so a value not in the table
// becomes 0 after a round trip.
template <size_t N> const char* NameOf(const NamedValue (&table)[N], uint32_t uValue)
{
    for (const NamedValue& k : table)
        if (k.uValue == uValue)
            return k.pcName;
    return "Default";
}
} // namespace

// For example TF_RGBA gives 32 and TF_DXT1 gives 4, while an unlisted code such as 2 gives 0.
uint32_t TextureSourceBits(uint32_t uFormat)
{
    const FormatRow* p = FindFormat(uFormat);
    return p ? p->uSourceBits : 0;
}

// For example "rgba" gives TF_RGBA (5), and "Default" gives 0, the same result as a name that is
// not in the table.
uint32_t TextureFormatFromName(const char* pcName)
{
    for (const FormatRow& r : s_aFormats)
        if (pcName && strcasecmp(r.pcName, pcName) == 0)
            return r.uCode;
    return 0;
}

const char* TextureFormatName(uint32_t uFormat)
{
    const FormatRow* p = FindFormat(uFormat);
    return p ? p->pcName : "Default";
}

uint32_t TextureFilteringFromName(const char* pcName)
{
    return ValueOf(s_aFilterings, pcName);
}
const char* TextureFilteringName(uint32_t uFiltering)
{
    return NameOf(s_aFilterings, uFiltering);
}
uint32_t TextureWrapModeFromName(const char* pcName)
{
    return ValueOf(s_aWrapModes, pcName);
}
const char* TextureWrapModeName(uint32_t uMode)
{
    return NameOf(s_aWrapModes, uMode);
}
} // namespace Nx
