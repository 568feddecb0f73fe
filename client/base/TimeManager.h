// The client's world clock: one for the whole program, made by the first
// stage's Initialize and shared by every later stage (never deleted). The
// scripts read it in whole seconds through the client.
#pragma once

#include "World/VSvTimeManager.h"

#include <string>
#include <vector>

namespace Nx
{
class TimeManager : public VSvTimeManager
{
public:
    // Seconds x 10000, truncated (0.5 s: 5000 ticks).
    int64_t ToTicks(float fSeconds) const override { return VSvTimeManager::ToTicks(fSeconds); }

    // The program's one clock, made on the first call.
    static TimeManager* Shared();

private:
    // Kept for the record's layout; nothing fills them.
    std::vector<std::string> m_kLists[3];
};
} // namespace Nx
