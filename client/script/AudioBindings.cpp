/*
 * Forwards each script-side audio call to the engine's sound interfaces, adapting the name to a C
 * string, the constness of the validity query, the source size and the effect flag.
 */
#include "script/AudioBindings.h"

namespace Nx
{
const char* ISound_GetName(const ISound* self)
{
    return self->GetName().c_str();
}

bool ISound_IsValid(const ISound* self)
{
    return const_cast<ISound*>(self)->IsValid();
}

bool ISound_SetSourceData(ISound* self, unsigned char& rValue, int iSize)
{
    const uint32_t uSize = iSize <= 0 ? 0 : 1;
    return self->SetSourceData(&rValue, uSize);
}

void ISoundInstance_SetEffect(ISoundInstance* self, int)
{
    self->SetEffect();
}

int ISoundInstance_GetEffect(const ISoundInstance* self)
{
    return self->GetEffect() ? 1 : 0;
}
} // namespace Nx
