/*
 * Thin wrappers that check their pointer arguments before forwarding to the CtSfxSystem PlaySfx
 * overloads. Each converts the script's signed active time to the unsigned form the system takes.
 */
#include "script/SfxBindings.h"

#include "script/IGameObject.h"

namespace Nx
{
bool CtSfx_IsActive(const CtSfx* self)
{
    // Any nonzero active time counts as active.
    return self->GetActiveTime() != 0;
}

CtSfx* CtSfxSystem_PlayBetweenObjects(CtSfxSystem* self, const char* pcKind, IGameObject* pSource,
                                      IGameObject* pTarget, int iActiveTime)
{
    if (!pcKind || !pSource || !pTarget)
        return nullptr;
    // The conversion wraps negatives: -1 becomes 4294967295 and -2 becomes 4294967294.
    return self->PlaySfx(pcKind, pSource, pTarget, uint32_t(iActiveTime));
}

CtSfx* CtSfxSystem_PlayBetweenPoints(CtSfxSystem* self, const char* pcKind, const Vector3f& from,
                                     const Vector3f& to, int iActiveTime)
{
    // The points arrive by reference, so only the kind can be null here.
    if (!pcKind)
        return nullptr;
    return self->PlaySfx(pcKind, from, to, uint32_t(iActiveTime));
}

CtSfx* CtSfxSystem_PlayOnObject(CtSfxSystem* self, const char* pcKind, IGameObject* pObject, int iActiveTime)
{
    if (!pcKind || !pObject)
        return nullptr;
    return self->PlaySfx(pcKind, pObject, uint32_t(iActiveTime));
}

CtSfx* CtSfxSystem_PlayAtPoint(CtSfxSystem* self, const char* pcKind, const Vector3f& position,
                               int iActiveTime)
{
    if (!pcKind)
        return nullptr;
    return self->PlaySfx(pcKind, position, uint32_t(iActiveTime));
}
} // namespace Nx
