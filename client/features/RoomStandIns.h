// The program's room systems until their own arrive: registered under their
// names and ids, they accept every call and do nothing.
#pragma once

#include "base/RoomSystems.h"

namespace Nx
{
class StandInPetitionSystem : public PetitionSystem
{
public:
    void Update(int, float) override {}
};
} // namespace Nx
