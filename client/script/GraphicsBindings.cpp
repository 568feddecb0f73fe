/*
 * Wrappers that let the graphics script package call window and texture members using types
 * scripts can hold.
 */
#include "script/GraphicsBindings.h"

namespace Nx
{
unsigned int IWindow_GetHandle(const IWindow* self)
{
    return self->GetHandleNumber();
}

std::string IWindow_GetTitle(const IWindow* self)
{
    // The title's characters are copied into a std::string that the script layer keeps.
    return self->GetTitle().c_str();
}

const char* ITexture_GetName(const ITexture* self)
{
    return self->GetName().c_str();
}

const Vector2i ITexture_GetSize(const ITexture* self)
{
    return self->GetSize();
}

bool ITexture_Load(ITexture* self, const char* pcSource)
{
    return self->Load(String(pcSource), 0);
}
} // namespace Nx
