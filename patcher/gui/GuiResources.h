// Resources compiled into the program: byte arrays made from files of data/ at
// build time, found by numeric id and type text.
#pragma once

#include <cstddef>
#include <cstdint>

struct GuiResource
{
    int nId;
    const char* pcType;
    const uint8_t* pData;
    size_t nSize;
};

// The built-in skin image: a PNG.
constexpr int kGuiSkinResourceId = 1023;

// The resource of that id and type (type compared without regard to letter case),
// or null.
const GuiResource* GuiFindResource(int nId, const char* pcType);
