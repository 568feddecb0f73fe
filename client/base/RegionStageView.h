// What the lobby stage reads of the region stage it follows when the user
// comes back from a room: the room the lobby is to enter on its own, and
// the region's main player, whose values the lobby player takes over. The
// region stage implements it; tests use a recording stage.
#pragma once

namespace Nx
{
class Player;

class RegionStageView
{
public:
    virtual ~RegionStageView() = default;
    // The region id ChangeRegion left for the lobby; 0 (or less) for none.
    virtual int GetChangeToRegion() const = 0;
    // The region player system's main player, or null.
    virtual Player* GetRegionMainPlayer() const = 0;
};
} // namespace Nx
