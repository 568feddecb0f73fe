// TEMPORARY until the lobby stage lands: removed at rebase.
#pragma once
#include "core/CtStage.h"
namespace Nx
{
class CtLobbyStage : public CtStage
{
public:
    CtLobbyStage() : CtStage(3) {}
    bool RequestEnterRegion(int) { return false; }
    int FindRegionState(int) const { return 0; }
    void CallOnDownloadUpdate(int, int) {}
};
} // namespace Nx
