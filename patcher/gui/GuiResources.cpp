/*
 * Looks up resources compiled into the program by scanning a fixed table, matching the id exactly
 * and the type text without regard to letter case; the one entry points at embedded PNG bytes.
 */
#include "gui/GuiResources.h"

#include <strings.h>

// Made at build time from data/skin/default.png (cmake/EmbedFile.cmake).
extern const uint8_t kGuiSkinPng[];
extern const size_t kGuiSkinPngSize;

const GuiResource* GuiFindResource(int nId, const char* pcType)
{
    static const GuiResource kTable[] = {
        {kGuiSkinResourceId, "png", kGuiSkinPng, kGuiSkinPngSize},
    };
    // A null type finds nothing, so strcasecmp never sees a null pointer.
    if (!pcType)
        return nullptr;
    for (const GuiResource& r : kTable)
        if (r.nId == nId && strcasecmp(r.pcType, pcType) == 0)
            return &r;
    return nullptr;
}
